// Fuzz target: a damaged gridded record (header words and packed cells) handed to the reader.
// Input: one byte choosing the record kind's header size, then the header words, then the data.
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/met/GriddedKstRecord.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
    if (size < 1)
        return 0;
    // The messages of damaged records would flood the output; the log goes nowhere.
    static std::ostream quiet(nullptr);
    static const bool logSet = (tal::setMessageLogStream(&quiet), true);
    (void)logSet;
    static const int kinds[] = {tal::QorDataManager::kKindGrid1, tal::QorDataManager::kKindGrid2,
                                tal::QorDataManager::kKindGrid3};
    const int needed = tal::GriddedRecord::headerWordsOfKind(kinds[bytes[0] % 3]);
    ++bytes;
    --size;

    // The header takes the words it needs, or what there is (a short header must be refused).
    const std::size_t headerBytes = std::min(size, static_cast<std::size_t>(needed) * 4);
    std::vector<std::int32_t> header(headerBytes / 4);
    if (!header.empty())
        std::memcpy(header.data(), bytes, header.size() * 4);
    const std::size_t rest = size - headerBytes;
    // Exactly as many data words as the input holds, so any read past them is caught.
    std::vector<std::int32_t> data(rest / 4);
    if (!data.empty())
        std::memcpy(data.data(), bytes + headerBytes, data.size() * 4);

    tal::GriddedRecord record;
    const int result =
        record.takeRecord(header.data(), static_cast<int>(header.size()), needed,
                          data.empty() ? nullptr : data.data(), static_cast<int>(data.size()));
    if (result == 0) {
        if (record.values().size() != static_cast<std::size_t>(record.cellCountX()) *
                                          static_cast<std::size_t>(record.cellCountY()))
            std::abort();
        int status = 0;
        const int xs[] = {record.lowestCellX() - 1, record.lowestCellX(),
                          record.lowestCellX() + record.cellCountX() - 1,
                          record.lowestCellX() + record.cellCountX()};
        for (int x : xs)
            for (int y : {record.lowestCellY(), record.lowestCellY() + record.cellCountY() - 1,
                          record.lowestCellY() + record.cellCountY()})
                (void)record.cellValue(x, y, status);
    } else if (record.hasValues()) {
        std::abort();
    }
    tal::clearMessages();
    return 0;
}
