// Gridded records: unpacking their run-length coded cells; the header of the smallest kind.
#include "tal/core/GriddedRecord.h"

#include "tal/core/MissingValue.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace tal {

// Each 16-bit value is either a single cell (high bit clear), stored as base + v / scale, or a run
// (high bit set): the low 14 bits give the count, and bit 0x4000 chooses missing cells over zero
// cells. For example, v = 10 with scale 2 and base 1 gives 6; 0x8003 gives three cells of base;
// 0xC002 gives two kMissingValue cells.
int unpackGriddedShorts(const std::uint32_t *words, int length, float scale, float base,
                        float *cells, int capacity, int &cellCount) {
    cellCount = 0;
    int result = 0;
    // Two values per four bytes of length; a negative length reads nothing.
    const int valueCount = std::max(length, 0) / 2;
    for (int i = 0; i < valueCount; ++i) {
        // Value i lives in word i / 2, with the even value in the high half.
        const std::uint32_t word = words[i / 2];
        const std::uint16_t v = (i % 2 == 0) ? static_cast<std::uint16_t>(word >> 16)
                                             : static_cast<std::uint16_t>(word & 0xFFFFu);
        int run = 1;
        float cell = static_cast<float>(v);
        if (v & 0x8000u) {
            run = v & 0x3FFF;
            cell = (v & 0x4000u) ? -1.0f : 0.0f;
        }
        for (int r = 0; r < run; ++r) {
            // The record says how many cells it has; the array says how many fit.
            if (cellCount < capacity)
                cells[cellCount] = cell < 0.0f ? static_cast<float>(kMissingValue)
                                               : base + cell / scale;
            else
                result = -1;
            // Counted even past capacity, so the caller learns how many cells the record really
            // holds.
            ++cellCount;
        }
    }
    return result;
}

// Every word starts at 0. The listed integer words then get INT32_MIN and the listed real words
// kMissingValue, which mark them as unset.
GridInfo::GridInfo() {
    words.fill(0);
    words[0] = 252;
    for (int i : {1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 15, 16})
        setIntWord(i, INT32_MIN);
    for (int i : {14, 17, 18, 19, 20, 21})
        setRealWord(i, static_cast<float>(kMissingValue));
}

std::int32_t GridInfo::intWord(int index) const {
    return static_cast<std::int32_t>(words.at(static_cast<std::size_t>(index)));
}

// memcpy reinterprets the stored bits as a float. at() throws std::out_of_range for an index
// outside 0 to 62.
float GridInfo::realWord(int index) const {
    float value;
    const std::uint32_t word = words.at(static_cast<std::size_t>(index));
    std::memcpy(&value, &word, sizeof value);
    return value;
}

void GridInfo::setIntWord(int index, std::int32_t value) {
    words.at(static_cast<std::size_t>(index)) = static_cast<std::uint32_t>(value);
}

void GridInfo::setRealWord(int index, float value) {
    std::uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    words.at(static_cast<std::size_t>(index)) = word;
}

} // namespace tal
