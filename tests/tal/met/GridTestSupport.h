// Gridded records for the tests: packing a grid the way the store keeps it and writing it.
#pragma once

#include "QorLib42/KST/KstRecords.h"
#include "tal/core/GriddedRecord.h"
#include "tal/core/MissingValue.h"
#include "tal/met/GriddedKstRecord.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace grid_test {

// Packed 16-bit values: zero runs 0x8000|n, missing runs 0xC000|n, others (v - base) * scale.
inline std::vector<std::uint16_t> packCells(const std::vector<float> &cells, float scale,
                                            float base) {
    std::vector<std::uint16_t> shorts;
    for (float v : cells) {
        if (v == static_cast<float>(tal::kMissingValue))
            shorts.push_back(0xC001);
        else if (v == base)
            shorts.push_back(0x8001);
        else
            shorts.push_back(static_cast<std::uint16_t>(std::lround((v - base) * scale)));
    }
    return shorts;
}

// Two values per word, high half first.
inline std::vector<std::int32_t> wordsOf(const std::vector<std::uint16_t> &shorts) {
    std::vector<std::int32_t> words((shorts.size() + 1) / 2, 0);
    for (std::size_t i = 0; i < shorts.size(); ++i) {
        std::uint32_t w = static_cast<std::uint32_t>(words[i / 2]);
        w |= (i % 2 == 0) ? (static_cast<std::uint32_t>(shorts[i]) << 16) : shorts[i];
        words[i / 2] = static_cast<std::int32_t>(w);
    }
    return words;
}

struct GridRecordImage {
    std::vector<std::int32_t> header;
    std::vector<std::int32_t> data;
};

// A record of nx by ny cells (row by row) whose first cell is at (lowX, lowY).
inline GridRecordImage makeGrid(int headerWords, int lowX, int lowY, int nx, int ny,
                                const std::vector<float> &cells, float scale = 100.0f,
                                float base = 0.0f) {
    tal::GridInfo info;
    GridRecordImage image;
    info.setIntWord(10, lowX);
    info.setIntWord(11, lowY);
    info.setIntWord(12, nx);
    info.setIntWord(13, ny);
    info.setIntWord(15, 1);
    info.setRealWord(17, scale);
    info.setRealWord(18, base);
    info.setIntWord(22, 0);
    const auto shorts = packCells(cells, scale, base);
    info.setIntWord(16, static_cast<std::int32_t>(shorts.size() * 2));
    image.header.assign(static_cast<std::size_t>(headerWords), 0);
    for (int i = 0; i < tal::GridInfo::kWords; ++i)
        image.header[static_cast<std::size_t>(i)] = info.intWord(i);
    image.header[0] = headerWords * 4;
    image.data = wordsOf(shorts);
    return image;
}

// Writes the image as a record of the given type (400, 410, 420 for grids) in the record's
// open file; the store's status.
inline int writeGrid(tal::GriddedRecord &record, const std::string &path,
                     const GridRecordImage &image, int type = 410) {
    std::vector<std::int32_t> header = image.header;
    return qor::kst::writeRecord(record.fileEntry()->fileTable.data(),
                                 {.path = path,
                                  .userHeader = header.data(),
                                  .data = image.data.data(),
                                  .areas = {.nuhead = static_cast<std::int32_t>(header.size()),
                                            .ndata = static_cast<std::int32_t>(image.data.size())},
                                  .stamp = {.type = type}})
        .status;
}

} // namespace grid_test
