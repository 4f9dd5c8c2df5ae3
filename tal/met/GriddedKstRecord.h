// GriddedRecord: one interval of a precipitation grid read from a KST file, with the value of any
// of its cells.
#pragma once

#include "tal/core/QorDataManager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tal {

class GriddedRecord : public QorDataManager {
public:
    // Most value ranges a grid header holds (limits from word 23, counts from word 43).
    static constexpr int kMaxRanges = 20;

    GriddedRecord();
    ~GriddedRecord() override = default;

    // Sets parts D and E for the interval from start to end; -1 when either is undefined.
    int setTimes(const DateTime &start, const DateTime &end);
    // 0 read, 1 not found, -1 a record kind without a grid header, -2 header error.
    int griddedData();
    // The value of cell (x, y); status 0 found, -1 missing, -2 outside the grid, -3 no values.
    float cellValue(int x, int y, int &status) const;

    // Header words in the order they are stored; words past the count stay at their defaults.
    void setHeader(const std::int32_t *words, int count);
    // Takes a header of the expected number of words and the packed data as read, checking
    // every size in the header against what was read: 0, or -2 (with an error posted) when the
    // record is damaged. The values are dropped on failure.
    int takeRecord(const std::int32_t *header, int headerWords, int neededWords,
                   const std::int32_t *data, int dataWords);

    // The header words of a record kind (63, 66 or 75); 0 for a kind without a grid header.
    static int headerWordsOfKind(int kind);

    int hasValues() const { return values_.empty() ? 0 : 1; }
    const std::vector<float> &values() const { return values_; }
    const DateTime &gridStart() const { return start_; }
    const DateTime &gridEnd() const { return end_; }
    const std::string &dataUnits() const { return dataUnits_; }
    int dataType() const { return dataType_; }
    int lowestCellX() const { return lowestX_; }
    int lowestCellY() const { return lowestY_; }
    int cellCountX() const { return cellsX_; }
    int cellCountY() const { return cellsY_; }
    float cellSize() const { return cellSize_; }
    int compressionMethod() const { return compression_; }
    int compressedSize() const { return compressedSize_; }
    float scaleFactor() const { return scale_; }
    float baseValue() const { return base_; }
    float largestValue() const { return largest_; }
    float smallestValue() const { return smallest_; }
    float meanValue() const { return mean_; }
    int rangeCount() const { return rangeCount_; }
    const std::vector<int> &rangeLimits() const { return rangeLimits_; }
    const std::vector<int> &rangeCounts() const { return rangeCounts_; }
    const std::int32_t *headerIntegers() const { return headerInts_; }

private:
    // The header's sizes against the data read; the first fault's text, empty when sound.
    std::string headerFault(int dataWords) const;

    std::vector<float> values_;
    std::int32_t headerInts_[3] = {0, 0, 0};
    DateTime start_{kGranularityMinute};
    DateTime end_{kGranularityMinute};
    std::string dataUnits_;
    int dataType_ = 0;
    int lowestX_ = INT32_MIN;
    int lowestY_ = INT32_MIN;
    int cellsX_ = INT32_MIN;
    int cellsY_ = INT32_MIN;
    float cellSize_;
    int compression_ = 0;
    int compressedSize_ = INT32_MIN;
    float scale_;
    float base_;
    float largest_;
    float smallest_;
    float mean_;
    int rangeCount_ = 0;
    std::vector<int> rangeLimits_;
    std::vector<int> rangeCounts_;
};

} // namespace tal
