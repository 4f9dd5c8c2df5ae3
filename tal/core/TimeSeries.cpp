// Time-series records: intervals of part E, windows, and block reads and writes of series.
#include "tal/core/TimeSeries.h"

#include "QorLib42/GEN/Dates.h"
#include "QorLib42/GEN/Intervals.h"
#include "QorLib42/KST/Kst.h"
#include "QorLib42/KST/KstIrregular.h"
#include "QorLib42/KST/KstTimeSeries.h"
#include "QorLib42/KST/KstTimeSeriesStart.h"
#include "platform/text/Text.h"
#include "tal/core/Messages.h"
#include "tal/core/RecordSupport.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/UnitValue.h"

#include <algorithm>
#include <cctype>
#include <span>

namespace tal {

namespace {

// The program-wide default interval in minutes. It is used by interval(), timeCount(),
// defaultTimeCount() and resolveWindow() for records with no interval of their own, and it starts
// undefined.
int &defaultIntervalValue() {
    static int value = kUndefinedInterval;
    return value;
}

using plat::text::upper;

// A part counts as irregular when it contains "IR-" in any letter case.
bool isIrregularPart(const std::string &part) { return upper(part).find("IR-") != std::string::npos; }

} // namespace

// ---- TimeSeriesBase ----

int intervalName(int minutes, std::string &name) {
    // Mode 2 asks ZGINTL for the name of m minutes. Any mode other than 0 on return is taken as
    // failure and gives -3.
    std::string text(33, ' ');
    std::int32_t m = minutes, perBlock = 0, mode = 2;
    qor::gen::ZGINTL(m, text, perBlock, mode);
    if (mode != 0)
        return -3;
    // The name is cut to 32 characters and its trailing blanks are dropped.
    text.resize(32, ' ');
    name = plat::text::stripTrailing(text, ' ');
    return 0;
}

// Names longer than 32 characters are refused before the call. The name is upper-cased, so letter
// case never changes the minutes found.
int intervalFromName(const std::string &name) {
    if (name.size() > 32)
        return -3;
    std::string text = upper(name);
    std::int32_t minutes = 0, perBlock = 0, mode = 1;
    qor::gen::ZGINTL(minutes, text, perBlock, mode);
    return mode == 0 ? minutes : -3;
}

// The stored default changes even when the minutes have no name. In that case the default part E
// keeps its old text and -3 is returned.
int TimeSeriesBase::setDefaultInterval(int minutes) {
    defaultIntervalValue() = minutes;
    std::string name;
    if (intervalName(minutes, name) != 0)
        return -3;
    defaultPart(4) = name;
    return 0;
}

int TimeSeriesBase::defaultInterval() { return defaultIntervalValue(); }

// An irregular part E is left as it stands. Otherwise part E, the minutes and the stale flag
// change together, and only when the minutes have a name.
int TimeSeriesBase::setInterval(int minutes) {
    if (isIrregularPart(partE_))
        return 0;
    std::string name;
    if (intervalName(minutes, name) != 0)
        return -3;
    partE_ = name;
    pathnameStale = 1;
    intervalMinutes = minutes;
    return 0;
}

int TimeSeriesBase::interval() const {
    return intervalMinutes != kUndefinedInterval ? intervalMinutes : defaultIntervalValue();
}

// A regular part E must name an interval, and its minutes are kept before the base class stores
// the part. An irregular part keeps the current minutes.
int TimeSeriesBase::setPartE(const std::string &part) {
    if (!isIrregularPart(part)) {
        const int minutes = intervalFromName(part);
        if (minutes == -3)
            return -3;
        intervalMinutes = minutes;
    }
    return QorDataManager::setPartE(part);
}

// After a successful parse, a part E of three or more characters is rechecked so that
// intervalMinutes matches it. A -3 from that check replaces the base result.
int TimeSeriesBase::setPathname(const std::string &pathname) {
    const int result = QorDataManager::setPathname(pathname);
    if (result == 0 && partE_.size() >= 3)
        return setPartE(partE_);
    return result;
}

// A failed parse restores the old part E and returns -3. Only a part E that changed is upper-cased
// and rechecked.
int TimeSeriesBase::setPathnameParts(const std::string &parts) {
    const std::string oldE = partE_;
    if (QorDataManager::setPathnameParts(parts) != 0) {
        partE_ = oldE;
        return -3;
    }
    if (partE_ != oldE) {
        partE_ = upper(partE_);
        return setPartE(partE_);
    }
    return 0;
}

void TimeSeriesBase::setUnitsLabel(const std::string &label) { dataBlock().unitsLabel = label; }
void TimeSeriesBase::setDataTypeLabel(const std::string &label) { dataBlock().typeLabel = label; }

// Only empty labels are filled, using the units and type that part C names in the record's unit
// system.
void TimeSeriesBase::fillDefaultLabels(KstDataBlock &block) {
    if (!block.unitsLabel.empty() && !block.typeLabel.empty())
        return;
    std::string units, type;
    unitsAndTypeForPartC(units, type);
    if (block.unitsLabel.empty())
        block.unitsLabel = units;
    if (block.typeLabel.empty())
        block.typeLabel = type;
}

// A block fresh from the store is marked valid, written and mirrored, and takes the store's
// precision.
void TimeSeriesBase::takeReadBlock(KstDataBlock &block, int count, const std::string &units,
                                   const std::string &type) {
    block.count = count;
    block.unitsLabel = units;
    block.typeLabel = type;
    block.valid = 1;
    block.written = 1;
    block.mirror = 1;
    block.precision = readPrecision();
    // The labels just read tell the unit system of the values.
    unitSystem();
}

// The record's own unit system wins over the default one, and its own part C over the default part
// C.
int TimeSeriesBase::unitsAndTypeForPartC(std::string &units, std::string &type) {
    const int system = dataUnitSystem != 0 ? dataUnitSystem : defaultUnitSystem();
    const std::string &c = partC_.empty() ? defaultPart(2) : partC_;
    return tal::unitsAndTypeForPartC(c, system, units, type);
}

// ---- TimeSeriesRecord: window and blocks ----

int TimeSeriesRecord::setPathname(const std::string &pathname) {
    // Part D is dropped after every pathname change, so resolveWindow will not take a start from
    // an earlier part D.
    const int result = TimeSeriesBase::setPathname(pathname);
    partD_.clear();
    return result;
}

int TimeSeriesRecord::setPathnameParts(const std::string &parts) {
    const int result = TimeSeriesBase::setPathnameParts(parts);
    partD_.clear();
    return result;
}

// The count is inclusive of both ends. A default window from 00:00 to 06:00 at 60 minutes gives 7.
// It is 0 when the default interval or either default time is undefined.
int TimeSeriesRecord::defaultTimeCount() {
    const int step = defaultIntervalValue();
    if (step <= 0 || !defaultStart().isDefined() || !defaultEnd().isDefined())
        return 0;
    return static_cast<int>((minutesOf(defaultEnd()) - minutesOf(defaultStart())) / step + 1);
}

// dataChanged is cleared only by a read or write that reaches the end of its block.
void TimeSeriesRecord::setStartTime(const DateTime &time) {
    windowStart = time;
    dataChanged = 1;
}

void TimeSeriesRecord::setEndTime(const DateTime &time) {
    windowEnd = time;
    dataChanged = 1;
}

// Data is dropped only when this record owns the block and heldElsewhere() reports true. The
// window then restarts.
void TimeSeriesRecord::releaseValues() {
    KstDataBlock &block = dataBlock();
    if (block.owner != this || !block.heldElsewhere())
        return;
    block.dropData();
    timesChanged();
}

void TimeSeriesRecord::timesChanged() {
    resetWindow();
    pathnameStale = 1;
}

// The window ends just before the start: one interval earlier for a regular series, one minute
// earlier otherwise. The first advanceBlock or placeBlock then lands exactly on the start; with
// start 12:00 and interval 60, blockEnd is 11:00 and the next blockStart is 12:00.
void TimeSeriesRecord::resetWindow() {
    blockStart.setUndefined();
    const DateTime start = startTime();
    if (!start.isDefined())
        blockEnd.setUndefined();
    else if (kind == kKindRegular && interval() > 0)
        blockEnd = plusMinutes(start, -static_cast<std::int64_t>(interval()));
    else
        blockEnd = plusMinutes(start, -1);
    dataChanged = 1;
}

// Unlike defaultTimeCount, this prefers the record's own interval and uses the default only when
// its own is not positive.
int TimeSeriesRecord::timeCount() const {
    int step = 0;
    if (intervalMinutes > 0)
        step = intervalMinutes;
    else if (defaultIntervalValue() > 0)
        step = defaultIntervalValue();
    if (step <= 0 || !startTime().isDefined() || !endTime().isDefined())
        return 0;
    return static_cast<int>((minutesOf(endTime()) - minutesOf(startTime())) / step + 1);
}

// Nothing is resolved when the window and a positive interval are already known.
int TimeSeriesRecord::resolveWindow() {
    if (startTime().isDefined() && endTime().isDefined() && interval() > 0 &&
        interval() != kUndefinedInterval)
        return 0;
    // With no interval, part E (or the default part E) is parsed. Mode -1 fails the window. Mode 0
    // gives the minutes. Mode 1 takes the default interval if set, else 10 for IR-DAY, 60 for
    // IR-MONTH and 1440 for other parts.
    if (interval() == kUndefinedInterval) {
        const std::string e = partE_.empty() ? defaultPart(4) : partE_;
        if (e.find_first_not_of(' ') != std::string::npos) {
            std::string text = upper(e);
            std::int32_t minutes = 0, perBlock = 0, mode = 1;
            qor::gen::ZGINTL(minutes, text, perBlock, mode);
            if (mode == -1)
                return -1;
            if (mode == 0) {
                intervalMinutes = minutes;
            } else if (mode == 1) {
                if (defaultIntervalValue() != kUndefinedInterval)
                    intervalMinutes = defaultIntervalValue();
                else if (upper(e).rfind("IR-DAY", 0) == 0)
                    intervalMinutes = 10;
                else if (upper(e).rfind("IR-MONTH", 0) == 0)
                    intervalMinutes = 60;
                else
                    intervalMinutes = 1440;
            }
        }
    }
    if (!startTime().isDefined() || !endTime().isDefined()) {
        // A part D longer than 6 characters gives the start date at time "0001". That time is
        // passed through ZOFSET in mode 1 with the interval before it becomes windowStart. A date
        // that does not parse gives -2.
        if (partD_.size() > 6 && !startTime().isDefined()) {
            DateTime start(kGranularityMinute);
            start.setDateAndTime(partD_, "0001");
            if (!start.isDefined())
                return -2;
            std::int32_t day = start.julian(), minutes = start.minutesOfDay(), offset = 0;
            qor::gen::ZOFSET(day, minutes, interval(), 1, offset);
            windowStart.set(day, minutes, 0);
        }
        // Without an end, the end comes from the block holding the start. blockStartOf gives that
        // block's first date, ZINCBK moves the date by the block type, and windowEnd is set at
        // minute 0 of the resulting day.
        if (!endTime().isDefined()) {
            if (!startTime().isDefined())
                return -1;
            int type = 0, year = 0, month = 0, day = 0;
            const int result = blockStartOf(startTime().julian(), type, year, month, day);
            if (result != 0)
                return result;
            std::int32_t julian = 0, y = year, m = month, d = day;
            julian = qor::gen::IYMDJL(y, m, d);
            qor::gen::ZINCBK(type, julian, y, m, d);
            julian = qor::gen::IYMDJL(y, m, d);
            windowEnd.set(julian, 0, 0);
        }
    }
    // Returns -3 when the start, the end or the interval is still unknown.
    return (startTime().isDefined() && endTime().isDefined() &&
            interval() != kUndefinedInterval)
               ? 0
               : -3;
}

// Regular records read the file's "FVER" value and pass it to ZBEGDT. Irregular records give part
// E to ZIRBEG. A negative block type, or any other kind of record, returns -3 and leaves the
// outputs untouched.
int TimeSeriesRecord::blockStartOf(std::int32_t day, int &blockType, int &year, int &month,
                                   int &dayOfMonth) {
    const int k = recordKind();
    std::int32_t julian = day, y = 0, m = 0, d = 0, type = 0;
    if (k == kKindRegular && interval() > 0) {
        std::int32_t version = 0;
        std::string text(8, ' ');
        qor::kst::ZINQIR(fileEntry()->fileTable.data(), "FVER", text, version);
        qor::gen::ZBEGDT(julian, interval(), y, m, d, type, version);
    } else if (k == kKindIrregular) {
        const std::string e = partE_.empty() ? defaultPart(4) : partE_;
        qor::gen::IrregularBlock irregular{0, 0, 0, 0, 0, 0};
        qor::gen::ZIRBEG(std::span<const std::int32_t>(fileEntry()->fileTable.data(), 400), julian,
                         e, irregular);
        y = irregular.year, m = irregular.month, d = irregular.day, type = irregular.blockType;
        if (type < 0)
            return -3;
    } else {
        return -3;
    }
    blockType = type;
    year = y;
    month = m;
    dayOfMonth = d;
    return 0;
}

// Regular: the window in minutes divided by the interval, plus 1; 24 hours at 60 gives 25.
// Irregular: an estimate of 1.5 times the points at the interval (or hourly), computed only while
// the count is still negative. For example, 600 minutes at 60 gives 11, then 16. Any other kind
// gives -1.
int TimeSeriesRecord::expectedCount() {
    recordKind();
    const std::int64_t window = minutesOf(endTime()) - minutesOf(startTime());
    if (kind == kKindRegular && interval() > 0) {
        expectedValues = static_cast<int>(window / interval() + 1);
    } else if (kind == kKindIrregular) {
        if (expectedValues < 0) {
            const std::int64_t n = interval() >= 1 ? window / interval() + 1 : window / 60 + 1;
            expectedValues = static_cast<int>(n + n / 2);
        }
    } else {
        expectedValues = -1;
    }
    return expectedValues;
}

// A regular block starts one step after the last one, holds up to expectedValues points and is
// clipped at the window end. For example, with blockEnd 11:00, step 60, 25 expected and end 18:00,
// it runs 12:00 to 18:00 with 7 points. An irregular block runs from one minute after the last to
// the window end.
int TimeSeriesRecord::advanceBlock() {
    if (kind == kKindRegular) {
        const int step = interval();
        blockStart = plusMinutes(blockEnd, step);
        blockEnd = plusMinutes(blockStart, static_cast<std::int64_t>(step) * (expectedValues - 1));
        if (blockEnd > endTime())
            blockEnd = endTime();
        return static_cast<int>((minutesOf(blockEnd) - minutesOf(blockStart)) / step + 1);
    }
    blockStart = plusMinutes(blockEnd, 1);
    blockEnd = endTime();
    return expectedValues;
}

// Like advanceBlock, but sized by count and not clipped, so a regular write may reach past the
// window end.
int TimeSeriesRecord::placeBlock(int count) {
    if (kind == kKindRegular) {
        const int step = interval();
        blockStart = plusMinutes(blockEnd, step);
        blockEnd = plusMinutes(blockStart, static_cast<std::int64_t>(step) * (count - 1));
        return count;
    }
    blockStart = plusMinutes(blockEnd, 1);
    blockEnd = endTime();
    return count;
}

// ---- reading ----

namespace {

// A conversion that fails leaves the values in the other system: the read must fail too.
int convertForRead(TimeSeriesRecord &record, int wanted, int result) {
    // Results 0 and -2 from the conversion keep the read's own result. Anything else posts an
    // error and fails the read with -3.
    const int converted = record.convertDataUnits(wanted);
    if (converted == 0 || converted == -2)
        return result;
    postMessage2("Cannot convert units \"%s\" of %s", record.dataBlock().unitsLabel,
                 record.fullPathname, kSeverityError, kMessageList);
    return -3;
}

} // namespace

namespace {

// What a block fresh from the store reads as: the count when every value is present, -1 when
// some are missing, -2 when all are or none came, -3 for a failed read.
int freshReadResult(int status, int missing, int count) {
    // Missing values decide before status. 3 of 10 missing gives -1, and 10 of 10 gives -2.
    if (missing != 0)
        return missing < count ? -1 : -2;
    if (status == 0)
        return count;
    if (status >= 1 && status <= 3)
        return -1;
    if (status == 4 || status == 5)
        return -2;
    return -3;
}

} // namespace

// The first read after a change resolves the window and sizes the blocks. Each later call reads
// the next block. Once the last block reaches the window end, the window resets and 0 is returned,
// so the next call starts over from the start.
int TimeSeriesRecord::read(int wantedSystem) {
    if (isChanged()) {
        pathnameStale = 1;
        recordKind();
        if (resolveWindow() != 0 || expectedCount() < 0)
            return -3;
        resetWindow();
    }
    if (blockEnd.isDefined() && blockEnd >= endTime()) {
        resetWindow();
        return 0;
    }
    blockCount = advanceBlock();
    const int prepared = retrieveDataBlock();
    if (prepared != 0)
        return prepared;
    KstDataBlock &block = dataBlock();
    // A block already held in memory is served without reading the store.
    if (block.valid)
        return readBlockInHand(wantedSystem);

    // A block of another size is emptied, so its old values cannot mix with the new ones.
    if (blockCount != block.count) {
        block.values.clear();
        block.times.clear();
    }
    if (wantTimes == 0)
        block.times.clear();
    int status = 0;
    int missing = 0;
    if (kind == kKindRegular) {
        if (readRegularBlock(status, missing) != 0)
            return -3;
    } else if (kind == kKindIrregular) {
        // A positive return means no data was found; read turns it into 0, which ends the series.
        const int read = readIrregularBlock(status, missing);
        if (read != 0)
            return read < 0 ? -3 : 0;
    } else {
        postMessage1("Unknown data type for %s", fullPathname, kSeverityError, kMessageList);
        status = -3;
    }
    dataChanged = 0;
    int result = freshReadResult(status, missing, block.count);
    // Units are converted only when a system is asked for and the read did not fail.
    if (wantedSystem != 0 && status >= 0 && result >= -2)
        result = convertForRead(*this, wantedSystem, result);
    return result;
}

int TimeSeriesRecord::readBlockInHand(int wantedSystem) {
    KstDataBlock &block = dataBlock();
    const int step = interval();
    // A cached regular block longer than the current block is cut back to it.
    if (kind == kKindRegular && blockEnd < block.end) {
        block.end = blockEnd;
        block.count = blockCount;
    }
    if (wantTimes == 1 && block.times.empty() && kind == kKindRegular) {
        block.times.resize(static_cast<std::size_t>(std::max(block.count, 0)));
        for (int i = 0; i < block.count; ++i)
            block.times[static_cast<std::size_t>(i)] =
                plusMinutes(blockStart, static_cast<std::int64_t>(step) * i);
    }
    const int n = std::min(expectedValues, block.count);
    int missing = 0;
    for (int i = 0; i < n; ++i)
        if (block.values[static_cast<std::size_t>(i)] == kMissingValue)
            ++missing;
    dataChanged = 0;
    // Counted over the first n values: 2 of 5 missing gives -1, 5 of 5 gives -2, and none missing
    // gives 5.
    int result = missing == 0 ? n : (missing == n ? -2 : -1);
    if (wantedSystem != 0 && result >= -1)
        result = convertForRead(*this, wantedSystem, result);
    return result;
}

int TimeSeriesRecord::readRegularBlock(int &status, int &missing) {
    KstDataBlock &block = dataBlock();
    const int step = interval();
    // The store's single-precision values land in a buffer kept for the next read.
    thread_local std::vector<float> buffer;
    // Each thread reuses its own buffer, kept at least one slot long.
    buffer.resize(static_cast<std::size_t>(std::max(blockCount, 1)));
    qor::kst::TsRetrieve request;
    request.capacity = blockCount;
    request.values = buffer.data();
    qor::kst::TsRetrieved read;
    // A read that fails before it starts leaves the labels blank and the offset at 0.
    read.units = std::string(8, ' '), read.type = std::string(8, ' ');
    std::string path = fullPathname; // the store folds the D part in place
    qor::kst::ZRRTSX(fileEntry()->fileTable.data(), path, request,
                     {blockStart.julian(), blockStart.minutesOfDay()}, read);
    const std::string units = label8(read.units), type = label8(read.type);
    const std::int32_t offset = read.offset;
    status = read.status;
    // A status above 5 fails the read. From 1 to 5, some values may carry a stored missing flag,
    // so both flags are checked. At 0 the values are copied straight.
    if (status > 5) {
        postMessage1("Error in reading data: %s", fullPathname, kSeverityError, kMessageList);
        reportLibraryError();
        return -3;
    }
    block.values.resize(static_cast<std::size_t>(blockCount));
    double *out = block.values.data();
    const float *in = buffer.data();
    if (status >= 1) {
        for (int i = 0; i < blockCount; ++i) {
            const float v = in[i];
            if (v == kStoredMissing || v == kStoredAbsent) {
                out[i] = kMissingValue;
                ++missing;
            } else {
                out[i] = v;
            }
        }
    } else {
        std::copy(in, in + blockCount, out);
    }
    // The store may have begun the block elsewhere; the window follows it.
    std::int32_t day = blockStart.julian(), minutes = blockStart.minutesOfDay(),
                 storedOffset = offset;
    // ZOFSET in mode 2 applies the store's offset with the step to give the block's actual start.
    // The end is then count - 1 steps later.
    qor::gen::ZOFSET(day, minutes, step, 2, storedOffset);
    blockStart.set(day, minutes, 0);
    blockEnd = plusMinutes(blockStart, static_cast<std::int64_t>(blockCount - 1) * step);
    if (wantTimes == 1) {
        block.times.resize(static_cast<std::size_t>(blockCount));
        for (int i = 0; i < blockCount; ++i)
            block.times[static_cast<std::size_t>(i)] =
                plusMinutes(blockStart, static_cast<std::int64_t>(step) * i);
    }
    block.start = blockStart;
    block.end = blockEnd;
    takeReadBlock(block, blockCount, units, type);
    return 0;
}

int TimeSeriesRecord::readIrregularBlock(int &status, int &missing) {
    KstDataBlock &block = dataBlock();
    // At least one slot, so the buffers exist even for an empty block.
    const std::size_t capacity = static_cast<std::size_t>(std::max(blockCount, 1));
    std::vector<std::int32_t> times(capacity);
    std::vector<float> buffer(capacity);
    qor::kst::IrrRetrieve request;
    request.path = fullPathname;
    request.startDay = blockStart.julian(), request.startMinutes = blockStart.minutesOfDay();
    request.endDay = blockEnd.julian(), request.endMinutes = blockEnd.minutesOfDay();
    request.times = times.data(), request.values = buffer.data();
    const std::int32_t kvals = static_cast<std::int32_t>(capacity);
    request.capacity = kvals;
    request.quiet = true; // the reader handles a short buffer itself
    qor::kst::IrrRetrieved read;
    read.units = std::string(8, ' '), read.type = std::string(8, ' ');
    qor::kst::ZRITSX(fileEntry()->fileTable.data(), request, read);
    const std::string units = label8(read.units), type = label8(read.type);
    std::int32_t nvals = read.nvalue;
    const std::int32_t baseDay = read.baseDay;
    status = read.status;
    if (status > 4) {
        postMessage1("Error in reading data: %s", fullPathname, kSeverityError, kMessageList);
        reportLibraryError();
        return -3;
    }
    // With no values, an error is posted only when the first block of the window is empty. The
    // window is reset and 1 is returned.
    if (nvals <= 0) {
        if (blockStart == startTime())
            postMessage1("No data available for %s", fullPathname, kSeverityError, kMessageList);
        resetWindow();
        return 1;
    }
    // The count is clipped to the buffer capacity.
    nvals = std::min(nvals, kvals);
    block.values.resize(static_cast<std::size_t>(nvals));
    block.times.resize(static_cast<std::size_t>(nvals));
    for (int i = 0; i < nvals; ++i) {
        const float v = buffer[static_cast<std::size_t>(i)];
        if (v == kStoredMissing) {
            block.values[static_cast<std::size_t>(i)] = kMissingValue;
            ++missing;
        } else {
            block.values[static_cast<std::size_t>(i)] = v;
        }
        DateTime t(kGranularityMinute);
        // Each time is the base day in minutes plus the stored minute offset. For example, base
        // day 2 and offset 30 give 2910 minutes.
        t.setUnits(static_cast<std::int64_t>(baseDay) * 1440 +
                   times[static_cast<std::size_t>(i)]);
        block.times[static_cast<std::size_t>(i)] = t;
    }
    blockCount = nvals;
    // Status 1 ends the block at the last time read, so the next block starts one minute after it.
    if (status == 1)
        blockEnd = block.times.back();
    block.start = blockStart;
    block.end = blockEnd;
    takeReadBlock(block, nvals, units, type);
    return 0;
}

int TimeSeriesRecord::retrieve(const double *&values, int unitSystem) {
    wantTimes = 0;
    const int result = read(unitSystem);
    // The pointer refers to the block's own storage, so it is valid only until the block changes.
    values = dataBlock().values.data();
    return result;
}

int TimeSeriesRecord::retrieveWithTimes(const DateTime *&times, const double *&values,
                                        int unitSystem) {
    wantTimes = 1;
    const int result = read(unitSystem);
    times = dataBlock().times.data();
    values = dataBlock().values.data();
    return result;
}

int TimeSeriesRecord::retrieveNumbers(PrecisionNumberArray &numbers, int unitSystem) {
    const int result = read(unitSystem);
    const KstDataBlock &block = dataBlock();
    // The array is filled only for a result that is neither 0 nor -3 and a block with values.
    // Missing values get precision -2, and a block precision of 0 or less becomes -1.
    if (result != 0 && result != -3 && block.count > 0) {
        numbers.setSize(block.count);
        for (int i = 0; i < block.count; ++i) {
            const double v = block.values[static_cast<std::size_t>(i)];
            if (v == kMissingValue)
                numbers.at(i).set(kMissingValue, -2);
            else
                numbers.at(i).set(v, block.precision > 0 ? block.precision : -1);
        }
    } else {
        numbers.setSize(0);
    }
    return result;
}

int TimeSeriesRecord::retrieveNumbersWithTimes(DateTimeArray &times, PrecisionNumberArray &numbers,
                                               int unitSystem) {
    wantTimes = 1;
    const int result = retrieveNumbers(numbers, unitSystem);
    const KstDataBlock &block = dataBlock();
    // Times are copied only when the block has at least one per number. Otherwise both arrays are
    // emptied.
    if (numbers.count() > 0 && static_cast<int>(block.times.size()) >= numbers.count()) {
        times.setSize(numbers.count());
        for (int i = 0; i < numbers.count(); ++i)
            times.at(i) = block.times[static_cast<std::size_t>(i)];
    } else {
        times.setSize(0);
        numbers.setSize(0);
    }
    return result;
}

// ---- writing ----

int TimeSeriesRecord::write(const double *values, const DateTime *times, int count,
                            int writeFlag, std::vector<double> *take) {
    // On a changed record whose window will not resolve, an irregular write takes its window from
    // the first and last given times. A regular write fails with -2.
    if (isChanged()) {
        pathnameStale = 1;
        recordKind();
        if (resolveWindow() != 0) {
            if (kind == kKindRegular || !times || count <= 0)
                return -2;
            windowStart = times[0];
            windowEnd = times[count - 1];
        }
        const int expected = expectedCount();
        if (expected < 0)
            return expected;
        resetWindow();
    }
    // With no values and the window finished, the window resets and 0 is returned.
    if (blockEnd.isDefined() && blockEnd >= endTime() && count <= 0) {
        resetWindow();
        return 0;
    }
    // Given values place a block of exactly count points; with none, the next block follows the
    // window.
    blockCount = count > 0 ? placeBlock(count) : advanceBlock();
    const int prepared = cacheDataBlock();
    if (prepared != 0)
        return prepared;
    KstDataBlock &block = dataBlock();
    if (blockCount != block.count) {
        block.values.clear();
        block.times.clear();
    }
    if (wantTimes == 0)
        block.times.clear();
    const std::size_t n = static_cast<std::size_t>(std::max(blockCount, 0));
    // Only as many values as both count and the block hold are copied. The rest of the block is
    // set missing.
    const std::size_t given = values ? std::min(n, static_cast<std::size_t>(std::max(count, 0))) : 0;
    // The swap needs the caller's vector to be exactly the block's size, with every value given.
    if (take && given == n && take->size() == n) {
        // The caller's buffer becomes the block; the block's old storage goes back for reuse.
        block.values.swap(*take);
    } else {
        block.values.assign(values, values + given);
        block.values.resize(n, kMissingValue);
    }
    if (wantTimes == 1) {
        // Times past count keep the default minute-granularity DateTime.
        block.times.assign(n, DateTime(kGranularityMinute));
        if (times)
            for (std::size_t i = 0; i < n && i < static_cast<std::size_t>(count); ++i)
                block.times[i] = times[i];
    }
    block.count = blockCount;
    block.start = blockStart;
    block.end = blockEnd;
    block.valid = 1;
    fillDefaultLabels(block);
    int status = 0;
    if (writeFlag == 1) {
        // The store's single-precision copy, in a buffer kept for the next write.
        thread_local std::vector<float> buffer;
        buffer.resize(std::max<std::size_t>(n, 1));
        // The block keeps what the file keeps, so that a reader gets the same values whether
        // it finds them here or in the file, and a series can leave memory at any time.
        for (std::size_t i = 0; i < n; ++i) {
            // Each present value is replaced by its stored single-precision form. Missing values
            // stay missing.
            double &v = block.values[i];
            buffer[i] = toStoredValue(v);
            if (v != kMissingValue)
                v = buffer[i];
        }
        KstFileEntry *entry = fileEntry();
        setWritePrecision(block.precision);
        const std::string units = label8(block.unitsLabel), type = label8(block.typeLabel);
        std::int32_t libraryStatus = 0, nvals = blockCount;
        if (kind == kKindRegular) {
            qor::kst::TsStore request;
            request.path = fullPathname;
            request.nvals = nvals;
            request.run.values = buffer.data();
            request.units = units, request.type = type;
            qor::kst::ZSRTSX(entry->fileTable.data(), request,
                             {blockStart.julian(), blockStart.minutesOfDay()}, libraryStatus);
        } else if (kind == kKindIrregular) {
            // An irregular block with no times fails with -2 before anything is stored.
            if (block.times.empty()) {
                postMessage1("No times set to write irregular interval data to kst.  Path: %s",
                             fullPathname, kSeverityError, kMessageList);
                return -2;
            }
            std::vector<std::int32_t> minutes(n);
            // Times go to the store as minutes counted from base day 0.
            for (std::size_t i = 0; i < n; ++i)
                minutes[i] = static_cast<std::int32_t>(block.times[i].units());
            qor::kst::IrrStore request;
            request.path = fullPathname;
            request.times = minutes.data(), request.nvalue = nvals, request.baseDay = 0;
            request.run.values = buffer.data();
            request.units = units, request.type = type, request.inflag = 1;
            qor::kst::ZSITSX(entry->fileTable.data(), request, libraryStatus);
        }
        status = libraryStatus;
        block.written = 1;
    } else {
        // Any writeFlag other than 1 only keeps the block in memory; written = 0 marks it as not
        // yet in the file.
        block.written = 0;
    }
    // Library statuses up to 6 are accepted.
    if (status > 6) {
        // The library's text names the file; this names the record.
        postMessage1("Error in writing data: %s", fullPathname, kSeverityError, kMessageList);
        reportLibraryError();
        return -3;
    }
    dataChanged = 0;
    return blockCount;
}

int TimeSeriesRecord::store(const double *values, int count, int writeFlag) {
    wantTimes = 0;
    return write(values, nullptr, count, writeFlag);
}

int TimeSeriesRecord::storeTaking(std::vector<double> &values, int writeFlag) {
    wantTimes = 0;
    // On return, the vector may hold the block's old storage instead of the values given.
    return write(values.data(), nullptr, static_cast<int>(values.size()), writeFlag, &values);
}

int TimeSeriesRecord::storeWithTimes(const DateTime *times, const double *values, int count,
                                     int writeFlag) {
    wantTimes = 1;
    return write(values, times, count, writeFlag);
}

int TimeSeriesRecord::storeNumbers(PrecisionNumberArray &numbers, int writeFlag) {
    wantTimes = 0;
    // An empty array is refused with -1 before the block is touched.
    if (numbers.count() == 0)
        return -1;
    std::vector<double> buffer;
    valuesAndPrecision(numbers, buffer, dataBlock());
    return write(buffer.data(), nullptr, numbers.count(), writeFlag);
}

} // namespace tal
