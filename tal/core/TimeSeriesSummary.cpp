// Evaluations of a time-series record: summary statistics, the value at a time and the amount
// or change over a period.
#include "tal/core/TimeSeries.h"

#include "QorLib42/GEN/Dates.h"
#include "platform/text/Text.h"
#include "tal/core/RecordSupport.h"

#include <algorithm>

namespace tal {

namespace {

enum class SeriesType { Instantaneous, Period, PerCum, PerAver, Other };

// Type labels are compared with trailing blanks removed, so a blank-padded label such as "PER-CUM
// " still matches.
std::string trimRight(const std::string &text) { return plat::text::stripTrailing(text, ' '); }

// Both INST-VAL and INST-CUM count as instantaneous: they are interpolated linearly between
// points.
bool isInstantaneous(const std::string &type) {
    const std::string t = trimRight(type);
    return t == "INST-VAL" || t == "INST-CUM";
}
bool isPerCum(const std::string &type) { return trimRight(type) == "PER-CUM"; }
bool isPerAver(const std::string &type) { return trimRight(type) == "PER-AVER"; }

// First index whose time is at or after t, or the last index.
int indexFor(const KstDataBlock &block, const DateTime &t) {
    // The search covers only entries that have both a count slot and a time. An empty block gives
    // -1.
    const int n = std::min(block.count, static_cast<int>(block.times.size()));
    if (n <= 0)
        return -1;
    // Example: with times 10:00, 11:00 and 12:00, a t of 10:30 gives index 1. A t of 13:00 gives
    // index 3 from lower_bound, which is clamped to 2, the last index.
    auto it = std::lower_bound(block.times.begin(), block.times.begin() + n, t,
                               [](const DateTime &a, const DateTime &b) { return a < b; });
    const int k = static_cast<int>(it - block.times.begin());
    return std::min(k, n - 1);
}

// A default Point, with an undefined minute time and the missing value, stands for "no point".
struct Point {
    DateTime time{kGranularityMinute};
    double value = kMissingValue;
};

// The last point of a block that has been read (started), with its times; none otherwise.
Point lastPointOf(const KstDataBlock &block, bool started) {
    Point last;
    // The block must hold a time for every counted value, otherwise the empty point is returned.
    if (started && block.count > 0 && static_cast<int>(block.times.size()) >= block.count) {
        last.time = block.times[static_cast<std::size_t>(block.count - 1)];
        last.value = block.values[static_cast<std::size_t>(block.count - 1)];
    }
    return last;
}

// The value at t between the previous point and point k by the rules of an instantaneous or
// period series; false when it has none.
bool interpolate(const std::string &type, const Point &previous, const DateTime &tk, double vk,
                 const DateTime &t, double &value) {
    // Example: previous point 10:00 with value 4, next point 11:00 with value 10, t = 10:15, so a
    // = 15 and b = 60. PER-CUM gives 10*15/60 = 2.5, the share of the period's amount reached by
    // t. Instantaneous gives 4 + 6*0.25 = 5.5. PER-AVER gives 10.
    if (vk == kMissingValue || !previous.time.isDefined())
        return false;
    const double a = static_cast<double>(minutesOf(t) - minutesOf(previous.time));
    const double b = static_cast<double>(minutesOf(tk) - minutesOf(previous.time));
    // A time before the previous point has nothing to interpolate from.
    if (b <= 0.0 || a < 0.0)
        return false;
    // PER-CUM uses only the previous point's time, so a missing previous value does not block it.
    if (isPerCum(type)) {
        value = vk * a / b;
        return true;
    }
    if (isInstantaneous(type)) {
        if (previous.value == kMissingValue)
            return false;
        value = previous.value + (vk - previous.value) * a / b;
        return true;
    }
    if (isPerAver(type)) {
        value = vk;
        return true;
    }
    return false;
}

} // namespace

int TimeSeriesRecord::summary(double &minimum, DateTime &minimumTime, double &maximum,
                              DateTime &maximumTime, double &mean, DateTime &centroid, int &count,
                              int &missingCount) {
    // All outputs are reset first, so every early return leaves them missing or undefined.
    minimum = maximum = mean = kMissingValue;
    minimumTime.setUndefined();
    maximumTime.setUndefined();
    centroid.setUndefined();
    missingCount = 0;
    count = 0;
    // A changed record rereads its block in unit system 0. Only errors below -2 stop the summary;
    // after -1 or -2 it goes on with whatever the block holds.
    if (isChanged()) {
        const double *values = nullptr;
        const int result = retrieve(values, 0);
        if (result < -2) {
            missingCount = dataBlock().count;
            return result;
        }
    }
    const KstDataBlock &block = dataBlock();
    const int n = std::min(block.count, static_cast<int>(block.values.size()));
    count = n;
    const std::vector<double> &v = block.values;
    int f = 0;
    // Leading missing values are counted and skipped. If every value is missing, or there are
    // none, the result is -2.
    while (f < n && v[static_cast<std::size_t>(f)] == kMissingValue) {
        ++missingCount;
        ++f;
    }
    if (f >= n)
        return -2;
    int minIndex = f, maxIndex = f;
    minimum = maximum = v[static_cast<std::size_t>(f)];
    const bool instantaneous = isInstantaneous(block.typeLabel);
    const bool period = isPerCum(block.typeLabel) || isPerAver(block.typeLabel);
    const bool regular = kind == kKindRegular;
    // An irregular series needs a time for each value, otherwise the result is -3.
    const bool haveTimes = static_cast<int>(block.times.size()) >= n;
    if (!regular && !haveTimes)
        return -3;
    const double step = interval();
    double sum = 0.0, moment = 0.0, divisor = 0.0;
    // The first present value enters only the minimum and the maximum; the sums start with the
    // value after it.
    for (int i = f + 1; i < n; ++i) {
        const double value = v[static_cast<std::size_t>(i)];
        if (value == kMissingValue) {
            ++missingCount;
            continue;
        }
        if (value > maximum) {
            maximum = value;
            maxIndex = i;
        }
        if (value < minimum) {
            minimum = value;
            minIndex = i;
        }
        // This is the raw prior value and may be missing. Instantaneous pieces skip a pair whose
        // earlier end is missing.
        const double previous = v[static_cast<std::size_t>(i - 1)];
        if (regular) {
            if (instantaneous) {
                if (previous == kMissingValue)
                    continue;
                // The regular instantaneous piece is the trapezoid mean of the two ends, weighted
                // 1, and sits at the interval midpoint (i - 0.5) steps from the block start.
                // Example: with step 60 and values 2 and 4 at indexes 0 and 1, the piece is 3 and
                // the moment is 3*60*0.5 = 90.
                const double piece = (previous + value) / 2.0;
                sum += piece;
                divisor += 1.0;
                moment += piece * step * (i - 0.5);
            } else if (period) {
                sum += value;
                divisor += 1.0;
                moment += value * step * (i - 0.5);
            } else {
                sum += value;
                divisor += 1.0;
                moment += value * step * i;
            }
        } else {
            // d is the gap in minutes to the previous point and o is the previous point's offset
            // from the block start. Moments are taken at o + d/2, the middle of the gap.
            const double d = static_cast<double>(
                minutesOf(block.times[static_cast<std::size_t>(i)]) -
                minutesOf(block.times[static_cast<std::size_t>(i - 1)]));
            const double o = static_cast<double>(
                minutesOf(block.times[static_cast<std::size_t>(i - 1)]) - minutesOf(block.start));
            if (instantaneous) {
                if (previous == kMissingValue)
                    continue;
                const double piece = (previous + value) / 2.0 * d;
                sum += piece;
                divisor += d;
                moment += piece * (o + d / 2.0);
            } else {
                // Each value holds over its period: weighted by the period's length, so the
                // mean is a mean over time like that of an instantaneous series.
                sum += value * d;
                divisor += d;
                moment += value * d * (o + d / 2.0);
            }
        }
    }
    // If no piece was weighted (a divisor under 1, for example a single present value), the mean
    // falls back to the midpoint of the minimum and maximum.
    mean = divisor < 1.0 ? (maximum + minimum) / 2.0 : sum / divisor;
    // The centroid is the sum-weighted mean offset in minutes, truncated to a whole minute. It
    // stays undefined unless the sum is positive.
    if (sum > 0.0)
        centroid = plusMinutes(block.start, static_cast<std::int64_t>(moment / sum));
    // A regular series derives the extreme times from index times step. An irregular series reads
    // them from the block's times.
    if (regular) {
        maximumTime = plusMinutes(block.start, static_cast<std::int64_t>(step) * maxIndex);
        minimumTime = plusMinutes(block.start, static_cast<std::int64_t>(step) * minIndex);
    } else {
        maximumTime = block.times[static_cast<std::size_t>(maxIndex)];
        minimumTime = block.times[static_cast<std::size_t>(minIndex)];
    }
    return 0;
}

int TimeSeriesRecord::resolveWindowFor(const DateTime &time) {
    int type = 0, year = 0, month = 0, day = 0;
    // blockStartOf gives the start date of the block holding the time's day. That date, written in
    // record date style, becomes part D, and the window is then resolved from it. Failure gives
    // -1.
    if (blockStartOf(time.julian(), type, year, month, day) != 0)
        return -1;
    DateTime date(kGranularityMinute);
    date.set(qor::gen::IYMDJL(year, month, day), 0, 0);
    setPartD(date.dateText(kDateStyleRecord));
    return resolveWindow();
}

int TimeSeriesRecord::readNextBlockWithTimes() {
    const DateTime *times = nullptr;
    const double *values = nullptr;
    // The arrays are not kept, since the block read stays available through dataBlock().
    return retrieveWithTimes(times, values, dataUnitSystem);
}

bool TimeSeriesRecord::beginEvaluation(const DateTime &t, int &status,
                                       std::optional<int> &firstRead) {
    // firstRead is cleared so that callers see only a read made by this call.
    firstRead.reset();
    KstFileEntry *entry = ensureOpenFile();
    if (!entry || !entry->isOpen) {
        status = -3;
        return false;
    }
    status = -1;
    // A part D longer than six characters with no start time needs a window. Part D is tried
    // first, then the block holding t. If both fail, the result is false with status -1.
    if (partD_.size() > 6 && !startTime().isDefined() && resolveWindow() != 0 &&
        resolveWindowFor(t) != 0)
        return false;
    // A changed record, or a block without times, is reread from the start of its window.
    if (isChanged() || dataBlock().times.empty()) {
        resetWindow();
        const DateTime *times = nullptr;
        const double *values = nullptr;
        firstRead = retrieveWithTimes(times, values, unitSystem());
    }
    return true;
}

double TimeSeriesRecord::valueAt(const DateTime &t, int &status) {
    std::optional<int> firstRead;
    if (!beginEvaluation(t, status, firstRead))
        return kMissingValue;
    // Any negative first read, including -1 (some values missing), gives the missing value with
    // status left at -1.
    if (firstRead && *firstRead < 0)
        return kMissingValue;
    // A t before the block in hand restarts the window, so that reading forward can reach t.
    if (blockStart.isDefined() && t < blockStart)
        resetWindow();
    const int step = interval();
    Point previous;
    // Until a block has been read, the previous point lies one step before the block start with a
    // missing value. For the first value, therefore, only PER-CUM and PER-AVER can interpolate.
    previous.time = plusMinutes(blockStart, -step);
    while (!blockEnd.isDefined() || t > blockEnd) {
        // The last point of this block stays the previous point of the next one.
        const Point last = lastPointOf(dataBlock(), blockStart.isDefined());
        // Reading stops with the missing value once a read yields nothing and the block is empty.
        if (readNextBlockWithTimes() <= 0 && dataBlock().count <= 0)
            return kMissingValue;
        if (!blockEnd.isDefined() || !blockStart.isDefined())
            return kMissingValue;
        previous = last.time.isDefined() ? last : Point{plusMinutes(blockStart, -step)};
    }
    const KstDataBlock &block = dataBlock();
    const int k = indexFor(block, t);
    if (k < 0)
        return kMissingValue;
    if (k > 0) {
        previous.time = block.times[static_cast<std::size_t>(k - 1)];
        previous.value = block.values[static_cast<std::size_t>(k - 1)];
    }
    const DateTime &tk = block.times[static_cast<std::size_t>(k)];
    const double vk = block.values[static_cast<std::size_t>(k)];
    if (vk == kMissingValue)
        return kMissingValue;
    if (t == tk) {
        status = 0;
        return vk;
    }
    // t lies after tk only when the index was clamped to the last value, so t is past the data.
    if (t > tk)
        return kMissingValue;
    double value = kMissingValue;
    if (!interpolate(block.typeLabel, previous, tk, vk, t, value))
        return kMissingValue;
    status = 0;
    return value;
}

double TimeSeriesRecord::periodValue(const DateTime &t1, const DateTime &t2, int &status) {
    std::optional<int> firstRead;
    if (!beginEvaluation(t1, status, firstRead))
        return kMissingValue;
    // A first read is accepted if it returned a count or -1 (some values missing). A result of 0,
    // -2 or -3 gives the missing value.
    if (firstRead && !(*firstRead > 0 || *firstRead == -1))
        return kMissingValue;
    const std::string type = dataBlock().typeLabel;
    const bool perCum = isPerCum(type);
    const int step = interval();
    // The first PER-CUM value covers the step before the block start, so for PER-CUM a t1 within
    // that step still counts as inside the block.
    auto beforeBlock = [&](const DateTime &t) {
        if (!blockStart.isDefined())
            return false;
        return perCum ? t < plusMinutes(blockStart, -step) : t < blockStart;
    };
    if (beforeBlock(t1))
        resetWindow();
    if (t1 < plusMinutes(startTime(), -step))
        return kMissingValue;

    Point previous;
    previous.time = plusMinutes(blockStart, -step);
    auto readOn = [&]() {
        const Point last = lastPointOf(dataBlock(), blockStart.isDefined());
        if (readNextBlockWithTimes() <= 0 && dataBlock().count <= 0)
            return false;
        if (!blockStart.isDefined() || !blockEnd.isDefined() || dataBlock().count <= 0)
            return false;
        previous = last.time.isDefined() ? last : Point{plusMinutes(blockStart, -step)};
        return true;
    };
    // For PER-CUM, a t1 equal to the block end also reads on, because the amount after t1 lies in
    // the next block.
    while (!blockEnd.isDefined() || t1 > blockEnd || (perCum && t1 == blockEnd))
        if (!readOn())
            return kMissingValue;
    if (beforeBlock(t1))
        return kMissingValue;

    int k = indexFor(dataBlock(), t1);
    if (k < 0)
        return kMissingValue;
    if (k > 0) {
        previous.time = dataBlock().times[static_cast<std::size_t>(k - 1)];
        previous.value = dataBlock().values[static_cast<std::size_t>(k - 1)];
    }
    // These lambdas reread dataBlock() on each call, because readOn replaces the block's contents.
    auto timeK = [&]() { return dataBlock().times[static_cast<std::size_t>(k)]; };
    auto valueK = [&]() { return dataBlock().values[static_cast<std::size_t>(k)]; };
    // Moves to the next value, reading on past the end of the block.
    auto next = [&]() {
        previous.time = timeK();
        previous.value = valueK();
        ++k;
        if (k >= dataBlock().count) {
            if (!readOn())
                return false;
            k = 0;
        }
        return true;
    };

    if (perCum) {
        double q = 0.0;
        // q starts with the share of value k from t1 up to the earlier of t2 and timeK. Example:
        // previous point 10:00, timeK 11:00 with value 6, t1 = 10:30 and t2 = 12:00. The span is
        // 60 and e is 11:00, so q = 6*30/60 = 3.
        if (t1 != timeK()) {
            if (valueK() == kMissingValue || !previous.time.isDefined())
                return kMissingValue;
            const DateTime e = t2 < timeK() ? t2 : timeK();
            const double span =
                static_cast<double>(minutesOf(timeK()) - minutesOf(previous.time));
            if (span <= 0.0)
                return kMissingValue;
            q = valueK() * static_cast<double>(minutesOf(e) - minutesOf(t1)) / span;
        }
        previous.time = timeK();
        // Whole values whose times lie before t2 are added. The first value at or after t2 adds
        // only the fraction (t2 - previous)/(timeK - previous). Continuing the example, a value of
        // 4 at 12:00 adds 4*60/60, so q = 7.
        while (timeK() < t2) {
            if (!next())
                return kMissingValue;
            if (timeK() < t2) {
                if (valueK() == kMissingValue)
                    return kMissingValue;
                q += valueK();
            }
        }
        if (previous.time < timeK()) {
            if (valueK() == kMissingValue)
                return kMissingValue;
            q += valueK() * static_cast<double>(minutesOf(t2) - minutesOf(previous.time)) /
                 static_cast<double>(minutesOf(timeK()) - minutesOf(previous.time));
        }
        status = 0;
        return q;
    }
    // The change for an instantaneous series is the value at t2 minus the value at t1, each exact
    // or interpolated. Any other type, such as PER-AVER, gives the missing value.
    if (isInstantaneous(type)) {
        auto valueAtPoint = [&](const DateTime &t, double &value) {
            if (t == timeK()) {
                value = valueK();
                return value != kMissingValue;
            }
            return interpolate(type, previous, timeK(), valueK(), t, value);
        };
        double x = kMissingValue, y = kMissingValue;
        if (!valueAtPoint(t1, x))
            return kMissingValue;
        while (timeK() < t2)
            if (!next())
                return kMissingValue;
        if (!valueAtPoint(t2, y))
            return kMissingValue;
        status = 0;
        return y - x;
    }
    return kMissingValue;
}

} // namespace tal
