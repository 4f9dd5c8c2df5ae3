// Time-series records: TimeSeriesBase (the interval of part E) and TimeSeriesRecord, which
// reads and writes regular and irregular series in blocks through the store.
#pragma once

#include "tal/core/DateTime.h"
#include "tal/core/PrecisionNumber.h"
#include "tal/core/QorDataManager.h"

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace tal {

inline constexpr int kUndefinedInterval = INT_MIN;

class TimeSeriesBase : public QorDataManager {
public:
    TimeSeriesBase() = default;
    TimeSeriesBase(const TimeSeriesBase &) = default;
    TimeSeriesBase(const TimeSeriesBase &other, WithoutData)
        : QorDataManager(other, WithoutData{}), intervalMinutes(other.intervalMinutes) {}
    TimeSeriesBase &operator=(const TimeSeriesBase &) = default;
    ~TimeSeriesBase() override = default;

    int setPathname(const std::string &pathname) override;
    int setPartE(const std::string &part) override;
    int setPathnameParts(const std::string &parts) override;
    // Gives the block the units and data type of its part C where it has none.
    void fillDefaultLabels(KstDataBlock &block);

    // The class-wide interval and its E part; -3 when the store has no name for it.
    static int setDefaultInterval(int minutes);
    static int defaultInterval();
    int setInterval(int minutes);
    int interval() const;
    void setUnitsLabel(const std::string &label);
    void setDataTypeLabel(const std::string &label);
    // Units and data type of a new series named by part C, in the record's unit system.
    int unitsAndTypeForPartC(std::string &units, std::string &type);

    int intervalMinutes = kUndefinedInterval;

protected:
    // Marks a block just read from the store valid and written, with its count, its labels and
    // the store's precision, and takes the unit system of its labels.
    void takeReadBlock(KstDataBlock &block, int count, const std::string &units,
                       const std::string &type);
};

// The E part of an interval in minutes: 0, or -3 when the store has none.
int intervalName(int minutes, std::string &name);
// Minutes of a regular E part; -3 for an irregular or unknown one.
int intervalFromName(const std::string &name);

class TimeSeriesRecord : public TimeSeriesBase {
public:
    TimeSeriesRecord() = default;
    TimeSeriesRecord(const TimeSeriesRecord &) = default;
    TimeSeriesRecord(const TimeSeriesRecord &other, WithoutData)
        : TimeSeriesBase(other, WithoutData{}), wantTimes(other.wantTimes) {}
    TimeSeriesRecord &operator=(const TimeSeriesRecord &) = default;
    ~TimeSeriesRecord() override = default;

    int setPathname(const std::string &pathname) override;
    int setPathnameParts(const std::string &parts) override;
    virtual int resolveWindow();
    virtual int expectedCount();
    virtual int advanceBlock();

    static int defaultTimeCount();
    void setStartTime(const DateTime &time);
    void setEndTime(const DateTime &time);
    void timesChanged();
    // Lets go of the values once the compute has no further use for them, where nothing is
    // lost: the file (the record read them or wrote them) or another record's block holds them
    // too. Values the record holds alone are kept. A later read finds them where they are held.
    void releaseValues();
    void resetWindow();
    int timeCount() const;

    // Reads: a count (all present), 0 (window exhausted), -1 (some missing), -2 (all missing or
    // none), -3 (error). The arrays belong to the record's block until its next read or write.
    int retrieve(const double *&values, int unitSystem);
    int retrieveWithTimes(const DateTime *&times, const double *&values, int unitSystem);
    int retrieveNumbers(PrecisionNumberArray &numbers, int unitSystem);
    int retrieveNumbersWithTimes(DateTimeArray &times, PrecisionNumberArray &numbers,
                                 int unitSystem);
    // Writes: the count written, or -1, -2, -3. Write flag 1 writes the file; any other value
    // keeps the values in memory for other records of the same pathname.
    int store(const double *values, int count, int writeFlag);
    int storeWithTimes(const DateTime *times, const double *values, int count, int writeFlag);
    int storeNumbers(PrecisionNumberArray &numbers, int writeFlag);
    // As store, with the whole of values as the block: a vector of exactly the block's count is
    // taken over without a copy and values is left holding the block's former storage (its
    // contents unspecified); any other size is copied as store would.
    int storeTaking(std::vector<double> &values, int writeFlag);
    int blockStartOf(std::int32_t day, int &blockType, int &year, int &month, int &dayOfMonth);

    // Minimum and maximum with their times, mean, centroid time, count and missing count.
    int summary(double &minimum, DateTime &minimumTime, double &maximum, DateTime &maximumTime,
                double &mean, DateTime &centroid, int &count, int &missingCount);
    // The series' value at a time by the rules of its data type; status 0, -1 or -3.
    double valueAt(const DateTime &time, int &status);
    // The amount between, or the change across, two times; status 0, -1 or -3.
    double periodValue(const DateTime &start, const DateTime &end, int &status);

    int wantTimes = 0;

protected:
    int read(int unitSystem);
    int write(const double *values, const DateTime *times, int count, int writeFlag,
              std::vector<double> *take = nullptr);
    int placeBlock(int count);

private:
    // The opening of an evaluation at time t: false, with status -3 (no open file) or -1 (no
    // window), when it cannot start. firstRead holds the result of reading the first block, or
    // nothing when the block in hand serves.
    bool beginEvaluation(const DateTime &t, int &status, std::optional<int> &firstRead);
    // Part D turned into the block that holds a time, for records named by a block date.
    int resolveWindowFor(const DateTime &time);
    int readNextBlockWithTimes();
    // Stages of read. The block in hand, already valid: the read's result for it.
    int readBlockInHand(int unitSystem);
    // One block from the store into the record's block; status receives the store's status
    // and missing the count of missing values. 0 read; -3 failed (posted); for an irregular
    // series 1 when the window holds no more values (the window is reset).
    int readRegularBlock(int &status, int &missing);
    int readIrregularBlock(int &status, int &missing);
};

} // namespace tal
