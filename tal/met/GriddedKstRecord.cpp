// GriddedRecord: reading one gridded record and checking its header against what was read.
#include "tal/met/GriddedKstRecord.h"

#include "QorLib42/KST/KstRecords.h"
#include "tal/core/GriddedRecord.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace tal {

namespace {

// cellValue detects a missing cell by exact equality with this float value.
constexpr float kMissingFloat = static_cast<float>(kMissingValue);

// Reinterprets the header word's bits as a float. memcpy avoids pointer aliasing.
float realOf(std::int32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// A stored INT32_MIN leaves the time as constructed, without setting its units.
DateTime minutesToTime(std::int32_t minutes) {
    DateTime time(kGranularityMinute);
    if (minutes != INT32_MIN)
        time.setUnits(minutes);
    return time;
}

} // namespace

// The header's float values stay at the missing value until setHeader fills them in.
GriddedRecord::GriddedRecord()
    : cellSize_(kMissingFloat), scale_(kMissingFloat), base_(kMissingFloat),
      largest_(kMissingFloat), smallest_(kMissingFloat), mean_(kMissingFloat) {}

// Returns -1 and leaves both parts unchanged if either time is undefined.
int GriddedRecord::setTimes(const DateTime &start, const DateTime &end) {
    if (!start.isDefined() || !end.isDefined())
        return -1;
    std::string partD = start.dateText(kDateStyleRecord) + ":" + start.timeTextHHMM();
    if (start.timeTextHHMM() == "2400") {
        // Midnight as the end of a day names the record by the day that begins.
        const DateTime next = start + 30;
        partD = next.dateText(kDateStyleRecord) + ":0000";
    }
    setPartD(partD);
    setPartE(end.dateText(kDateStyleRecord) + ":" + end.timeTextHHMM());
    return 0;
}

// Turns the header's size in bytes into a count of 4-byte words. An unknown kind gives 0, which
// griddedData turns into -1.
int GriddedRecord::headerWordsOfKind(int kind) {
    switch (kind) {
    case kKindNone:
    case kKindGrid1:
        return 252 / 4;
    case kKindGrid2:
        return 264 / 4;
    case kKindGrid3:
        return 300 / 4;
    default:
        return 0;
    }
}

// Returns 1 when the record or its file is absent, -1 for an unknown kind, -2 for damage, and
// otherwise the result of takeRecord.
int GriddedRecord::griddedData() {
    const int recordKindFound = recordKind();
    if (!recordExists)
        return 1;
    const int headerWords = headerWordsOfKind(recordKindFound);
    if (headerWords == 0)
        return -1;
    KstFileEntry *entry = fileEntry();
    if (!entry || !entry->isOpen)
        return 1;

    // A header of the kind's size with its defaults, and room for the data as stored.
    GridInfo defaults;
    std::vector<std::int32_t> header(static_cast<std::size_t>(headerWords), 0);
    for (int i = 0; i < GridInfo::kWords && i < headerWords; ++i)
        header[static_cast<std::size_t>(i)] = defaults.intWord(i);
    // Word 0 holds the header's length in bytes.
    header[0] = headerWords * 4;
    // A stored length beyond the file itself is damage, not a size to allocate.
    std::error_code ec;
    const auto fileBytes = std::filesystem::file_size(entry->fileName, ec);
    // For example, a 4000-byte file allows at most 1001 words, so a stored length of 2000 words is
    // refused before anything is allocated.
    if (!ec && static_cast<std::uintmax_t>(recordSize) > fileBytes / 4 + 1) {
        postMessage2("Error in griddedData: damaged gridded record (%s);  Path %s", "data length",
                     fullPathname, kSeverityError, kMessageList);
        return -2;
    }
    // At least one word is allocated, so the read always has a buffer to write into.
    const std::int32_t dataCapacity = recordSize > 0 ? recordSize : 1;
    std::vector<std::int32_t> data(static_cast<std::size_t>(dataCapacity), 0);

    // Only the user header and the data are wanted.
    qor::kst::RecordRead request;
    request.userHeader = {header.data(), headerWords};
    request.data = {data.data(), dataCapacity};
    qor::kst::RecordReadResult read;
    qor::kst::ZREADX(entry->fileTable.data(), fullPathname, request, read);
    if (!read.found)
        return 1;
    const std::int32_t nuh = read.stored.nuhead, ndata = read.stored.ndata;
    const std::int32_t kdata = dataCapacity;
    if (nuh != headerWords) {
        postMessage1("Error in griddedData: Header size does not match needed;  Path %s",
                     fullPathname, kSeverityError, kMessageList);
        return -2;
    }
    // The library gives the stored length; only what fitted in the array was read.
    const int dataRead = ndata < 0 ? 0 : (ndata < kdata ? ndata : kdata);
    return takeRecord(header.data(), nuh, headerWords, data.data(), dataRead);
}

void GriddedRecord::setHeader(const std::int32_t *words, int count) {
    // A word beyond count falls back to the default header's word, and beyond that to 0.
    auto word = [&](int i) -> std::int32_t {
        static const GridInfo defaults;
        return (words && i < count) ? words[i] : (i < GridInfo::kWords ? defaults.intWord(i) : 0);
    };
    for (int i = 0; i < 3; ++i)
        headerInts_[i] = word(i + 1);
    start_ = minutesToTime(word(4));
    end_ = minutesToTime(word(5));
    char units[13] = {};
    for (int i = 0; i < 3; ++i) {
        const std::int32_t w = word(6 + i);
        std::memcpy(units + 4 * i, &w, 4);
    }
    // The units occupy three words, 12 bytes in all, and end at the first NUL.
    dataUnits_.assign(units, strnlen(units, 12));
    dataType_ = word(9);
    lowestX_ = word(10);
    lowestY_ = word(11);
    cellsX_ = word(12);
    cellsY_ = word(13);
    cellSize_ = realOf(word(14));
    compression_ = word(15);
    compressedSize_ = word(16);
    scale_ = realOf(word(17));
    base_ = realOf(word(18));
    largest_ = realOf(word(19));
    smallest_ = realOf(word(20));
    mean_ = realOf(word(21));
    rangeCount_ = word(22);
    rangeLimits_.clear();
    rangeCounts_.clear();
    // A range count outside what the header holds keeps no ranges; takeRecord refuses it.
    if (rangeCount_ > 0 && rangeCount_ <= kMaxRanges) {
        for (int i = 0; i < rangeCount_; ++i) {
            rangeLimits_.push_back(word(23 + i));
            rangeCounts_.push_back(word(43 + i));
        }
    }
}

// Returns the name of the first fault found, or an empty string when the header is usable.
std::string GriddedRecord::headerFault(int dataWords) const {
    if (cellsX_ <= 0 || cellsY_ <= 0)
        return "number of cells";
    if (lowestX_ == INT32_MIN || lowestY_ == INT32_MIN)
        return "lowest cell";
    // The last cell's position must be a number too.
    if (static_cast<std::int64_t>(lowestX_) + cellsX_ > INT32_MAX ||
        static_cast<std::int64_t>(lowestY_) + cellsY_ > INT32_MAX)
        return "lowest cell";
    if (rangeCount_ < 0 || rangeCount_ > kMaxRanges)
        return "number of ranges";
    // The compressed size is in bytes. For example, 100 data words allow up to 400 bytes.
    if (compressedSize_ < 0 ||
        static_cast<std::int64_t>(compressedSize_) > static_cast<std::int64_t>(dataWords) * 4)
        return "compressed size";
    // Each packed 16-bit value stands for at most 0x3FFF cells.
    const std::int64_t cells = static_cast<std::int64_t>(cellsX_) * cellsY_;
    // For example, a compressed size of 400 bytes gives 200 packed values, which cover at most 200
    // × 0x3FFF cells.
    if (cells > static_cast<std::int64_t>(compressedSize_ / 2) * 0x3FFF)
        return "number of cells";
    if (compressedSize_ > 0 && (!std::isfinite(scale_) || scale_ == 0.0f || !std::isfinite(base_)))
        return "scale factor";
    return std::string();
}

int GriddedRecord::takeRecord(const std::int32_t *header, int headerWords, int neededWords,
                              const std::int32_t *data, int dataWords) {
    // Cleared first, so after any failure the record has no values and cellValue reports -3.
    values_.clear();
    if (!header || headerWords != neededWords || neededWords < GridInfo::kWords) {
        postMessage1("Error in griddedData: Header size does not match needed;  Path %s",
                     fullPathname, kSeverityError, kMessageList);
        return -2;
    }
    setHeader(header, headerWords);
    if (!data)
        dataWords = 0;
    std::string fault = headerFault(dataWords);
    if (fault.empty()) {
        std::vector<float> cells(static_cast<std::size_t>(cellsX_) *
                                 static_cast<std::size_t>(cellsY_));
        int count = 0;
        const int status =
            unpackGriddedShorts(reinterpret_cast<const std::uint32_t *>(data), compressedSize_,
                                scale_, base_, cells.data(), static_cast<int>(cells.size()), count);
        // The unpacking must fill every cell exactly; a partial result counts as damaged data.
        if (status != 0 || count != static_cast<int>(cells.size()))
            fault = "packed data";
        else
            values_ = std::move(cells);
    }
    if (!fault.empty()) {
        postMessage2("Error in griddedData: damaged gridded record (%s);  Path %s", fault,
                     fullPathname, kSeverityError, kMessageList);
        return -2;
    }
    return 0;
}

// status is -3 when there are no values, -2 when the position lies outside the grid, -1 for a
// missing value, and 0 otherwise.
float GriddedRecord::cellValue(int x, int y, int &status) const {
    if (values_.empty()) {
        status = -3;
        return kMissingFloat;
    }
    const std::int64_t i = static_cast<std::int64_t>(x) - lowestX_;
    const std::int64_t j = static_cast<std::int64_t>(y) - lowestY_;
    if (i < 0 || i >= cellsX_ || j < 0 || j >= cellsY_) {
        status = -2;
        return kMissingFloat;
    }
    // Values are stored row by row. For example, with the lowest cell at (10,20) and 5 cells
    // across, cell (12,21) gives i=2, j=1 and index 7.
    const float value = values_[static_cast<std::size_t>(i + j * cellsX_)];
    if (value == kMissingFloat) {
        status = -1;
        return kMissingFloat;
    }
    status = 0;
    return value;
}

} // namespace tal
