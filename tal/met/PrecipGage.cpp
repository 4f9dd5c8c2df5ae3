// PrecipGage: binding to a project gage, the run-interval series of a recording gage, totals,
// validation and the gage blocks of the meteorologic model file; PrecipGageList.
#include "tal/met/PrecipGage.h"

#include "libHydro/IrregularToRegular.h"

#include "tal/core/EndLine.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/core/ParameterValue.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/RecordSupport.h"
#include "tal/core/UnitValue.h"

#include <algorithm>
#include <cmath>

namespace tal {

namespace {

// A value counts as missing only when it equals kMissingValue exactly; every other number,
// negative ones included, counts as defined.
bool defined(double v) { return v != kMissingValue; }

// Returns a shifted copy and leaves time unchanged; callers pass multiples of the run interval,
// negative to step back.
DateTime plus(const DateTime &time, std::int64_t minutes) {
    DateTime t = time;
    t += minutes;
    return t;
}

// Only warns, so the record is used whatever its type label. The labels are compared as whole
// strings, so the trailing blank of the first one is part of the match.
void warnUnknownType(TimeSeriesRecord &record, const std::string &gageName) {
    const std::string &type = record.dataBlock().typeLabel;
    if (type != "PER-CUM " && type != "INST-CUM")
        postMessage2("Unrecognized type, %s, in KST header for gage %s", type, gageName,
                     kSeverityWarning, kMessageList);
}

// Scales depths in place and leaves missing values and kInvalidPrecipMark as they are, so markers
// survive a unit change.
void convertDepths(std::vector<double> &values, double factor) {
    for (double &v : values)
        if (defined(v) && v != kInvalidPrecipMark)
            v *= factor;
}

} // namespace

// Reads the window from a default-constructed record and the interval from the class-wide default,
// so it follows whatever those defaults hold at the call.
RunWindow currentRunWindow() {
    RunWindow run;
    TimeSeriesRecord defaults;
    run.start = defaults.startTime();
    run.end = defaults.endTime();
    run.interval = TimeSeriesBase::defaultInterval();
    return run;
}

// Period j covers start + j*interval to start + (j+1)*interval and gets the curve's rise over it.
// Example: readings 0, 3, 5 at minutes 0, 60, 120, start 0, interval 30, count 4: the curve at 30,
// 60, 90, 120 is 1.5, 3, 4, 5, giving 1.5, 1.5, 1, 1.
std::vector<double> cumulativeToPeriods(const std::vector<std::int64_t> &times,
                                        const std::vector<double> &cumulative,
                                        std::int64_t start, int interval, int count) {
    // Only pairs present in both vectors are used, and times must be ascending for the binary
    // search below.
    const std::size_t n = std::min(times.size(), cumulative.size());
    // The curve at t; before or after the readings: 0 at the start, else the last accepted F.
    auto curveAt = [&](std::int64_t t, double accepted, bool atStart) {
        if (n == 0 || t < times[0] || t > times[n - 1])
            return atStart ? 0.0 : accepted;
        // t lies within the readings here, so lower_bound finds the first time not before t. An
        // exact match returns that reading, even a missing one.
        const auto it = std::lower_bound(times.begin(), times.begin() + static_cast<long>(n), t);
        const std::size_t i = static_cast<std::size_t>(it - times.begin());
        if (times[i] == t)
            return cumulative[i];
        // Here i is at least 1 because t > times[0]. The value is linear between the two
        // neighbours, and missing if either neighbour is missing or both share a time.
        const double a = cumulative[i - 1], b = cumulative[i];
        if (!defined(a) || !defined(b) || times[i] == times[i - 1])
            return kMissingValue;
        return a + (b - a) * static_cast<double>(t - times[i - 1]) /
                       static_cast<double>(times[i] - times[i - 1]);
    };
    // Periods that are never accepted stay missing, and a negative count gives an empty vector.
    std::vector<double> out(static_cast<std::size_t>(std::max(count, 0)), kMissingValue);
    // p is the curve at the start of the current period and accepted is the highest level already
    // handed out. Output is measured from accepted, not from p.
    double p = curveAt(start, 0.0, true);
    double accepted = defined(p) ? p : 0.0;
    for (int j = 0; j < count; ++j) {
        const double w = curveAt(start + static_cast<std::int64_t>(j + 1) * interval, accepted,
                                 false);
        // A period counts only when the curve is defined at both ends, does not fall across it and
        // is not below accepted at its start. Otherwise it stays missing, and any rise above
        // accepted is absorbed with no output. Example: hourly readings 0, 4, 3, 6 with an hourly
        // interval give 4, then missing (the curve falls to 3), then missing again (3 is below
        // accepted 4) while accepted moves to 6.
        if (defined(w) && defined(p) && w >= p && p >= accepted) {
            out[static_cast<std::size_t>(j)] = w - accepted;
            accepted = w;
        } else if (defined(w) && w > accepted) {
            accepted = w;
        }
        // The end of this period is the start of the next, whether or not the period was accepted.
        p = w;
    }
    return out;
}

// ---- following the project gage ----

class PrecipGage::Follower : public GageObserver {
public:
    // Observes the bound project gage for owner_. The owner holds it in follower_, so it lives
    // exactly as long as that binding.
    Follower(Gage *gage, PrecipGage &owner) : GageObserver(gage), owner_(owner) {}
    // A new KST file or pathname makes the cached series stale, so it is reread on the next
    // request.
    void kstFileChanged(const std::string &) override { owner_.dropValues(); }
    void pathnameChanged(const std::string &) override { owner_.dropValues(); }
    // Only defined angles that differ are copied, so an undefined location on the project gage
    // never clears the element's own.
    void locationChanged(const DmsAngle &latitude, const DmsAngle &longitude) override {
        if (latitude.isDefined() && latitude != owner_.latitude())
            owner_.setLatitude(latitude);
        if (longitude.isDefined() && longitude != owner_.longitude())
            owner_.setLongitude(longitude);
    }

private:
    // Not owned. The follower is owned by this gage, so the reference cannot outlive it.
    PrecipGage &owner_;
};

// ---- making ----

PrecipGage::PrecipGage(const std::string &name)
    : Element(name, 0, 0, 0, 0), index_(kPrecipDepthParameter, kMetModelKind),
      total_(kPrecipDepthParameter, kMetModelKind) {}

// Copies the element and both parameters but not values_. Rebinding through setGage gives the copy
// its own follower and marks it dirty.
PrecipGage::PrecipGage(const PrecipGage &other)
    : Element(other), index_(other.index_), total_(other.total_) {
    if (other.gage())
        setGage(other.gage());
}

PrecipGage::~PrecipGage() = default;

std::unique_ptr<PrecipGage> PrecipGage::clone() const {
    return std::make_unique<PrecipGage>(*this);
}

// gage_ and record_ are raw pointers. The follower created below is the one that gage() and
// record() consult.
void PrecipGage::setGage(Gage *gage) {
    gage_ = gage;
    record_ = gage ? &gage->record() : nullptr;
    if (gage && gage->latitude().isDefined())
        setLatitude(gage->latitude());
    if (gage && gage->longitude().isDefined())
        setLongitude(gage->longitude());
    // Assigning follower_ destroys any previous follower before the values tied to the old binding
    // are dropped.
    follower_ = gage ? std::make_unique<Follower>(gage, *this) : nullptr;
    // A new binding makes the cached series, the model and the computed results all stale.
    dropValues();
    setModelDirty(1);
    setComputeDirty(1);
}

// Asks the follower rather than gage_, so a gage that was never bound, or was bound to null, reads
// as null.
Gage *PrecipGage::gage() const { return follower_ ? follower_->gage() : nullptr; }

// record_ is handed out only while gage() is non-null.
TimeSeriesRecord *PrecipGage::record() const { return gage() ? record_ : nullptr; }

// Pulls the bound gage's latitude into the element before returning it. That is why this method is
// not const: it may change the element's location.
const DmsAngle &PrecipGage::gageLatitude() {
    Gage *bound = follower_ ? follower_->gage() : nullptr;
    if (bound && bound->latitude().isDefined() && bound->latitude() != latitude())
        setLatitude(bound->latitude());
    return latitude();
}

const DmsAngle &PrecipGage::gageLongitude() {
    Gage *bound = follower_ ? follower_->gage() : nullptr;
    if (bound && bound->longitude().isDefined() && bound->longitude() != longitude())
        setLongitude(bound->longitude());
    return longitude();
}

// Returns 0 and leaves the dirty flags alone when the text is unchanged. Otherwise both flags are
// set even when validation rejects the text, and the validation result is returned.
int PrecipGage::setParameter(ParameterValue &value, const std::string &text) {
    if (value.equalsText(text))
        return 0;
    const int result = value.setTextValidated(text);
    setModelDirty(1);
    setComputeDirty(1);
    return result;
}

// A seriesFlag_ of -1 matches neither retrieveSeries setting nor the periodValues mark 2, so every
// cache check fails until the values are rebuilt.
void PrecipGage::dropValues() {
    values_.clear();
    seriesFlag_ = -1;
    valuesStart_.setUndefined();
}

// Besides the element's results, drops the cached values and resets the bound record's window so
// the next read starts fresh.
void PrecipGage::clearResults() {
    Element::clearResults();
    dropValues();
    if (record_ && follower_ && follower_->gage())
        record_->resetWindow();
}

// ---- values of a recording gage ----

int PrecipGage::retrieveSeries(int missingToZero, std::vector<double> &values) {
    // The cache answers only when values_ is non-empty, was built by retrieveSeries with the same
    // missingToZero setting, the gage is still bound and its record reports no change.
    Gage *bound = follower_ ? follower_->gage() : nullptr;
    if (!values_.empty() && seriesFlag_ == (missingToZero ? 1 : 0) && bound &&
        !record_->isChanged()) {
        values = values_;
        return static_cast<int>(values_.size());
    }
    // Of the error returns, only the one for refused data hands values back to the caller.
    values.clear();
    if (!bound) {
        postMessage1("Precipitation has not been defined for gage %s", name(), kSeverityError,
                     kMessageList);
        return -1;
    }
    // Rebuilding starts from nothing, so a retrieval that fails midway leaves the cache empty with
    // seriesFlag_ at -1.
    dropValues();
    TimeSeriesRecord &record = *record_;
    record.resetWindow();
    const DateTime start = record.startTime();
    DateTimeArray times;
    PrecisionNumberArray numbers;
    int read = record.retrieveNumbersWithTimes(times, numbers, 0);
    warnUnknownType(record, name());
    // A -3 from the retrieval is passed straight on after the type warning, with no values.
    if (read == -3)
        return -3;
    if (read < 0)
        read = numbers.count();
    const RunWindow run = currentRunWindow();
    std::vector<double> readings(static_cast<std::size_t>(numbers.count()));
    for (int i = 0; i < numbers.count(); ++i)
        readings[static_cast<std::size_t>(i)] = numbers.at(i).value();

    // An incremental record that already has the run interval and starts at the run start is used
    // as it is. Any other record goes through the cumulative curve.
    const int type = bound->precipitationType();
    if (type == kPrecipIncremental && record.interval() == run.interval && start == run.start) {
        // The first reading belongs to the period that ends at the start.
        if (!readings.empty())
            values_.assign(readings.begin() + 1, readings.end());
    } else if (run.interval > 0) {
        std::vector<std::int64_t> minutes(static_cast<std::size_t>(times.count()));
        for (int i = 0; i < times.count(); ++i)
            minutes[static_cast<std::size_t>(i)] = minutesOf(times.at(i));
        // Incremental readings become a running sum. Missing readings stay missing and do not
        // reset the sum; for example 1, missing, 2 becomes 1, missing, 3.
        if (type == kPrecipIncremental) {
            double sum = 0.0;
            for (double &v : readings)
                if (defined(v)) {
                    sum += v;
                    v = sum;
                }
        }
        // One value per interval from the record start to the run end inclusive; for example start
        // 0, end 120 and interval 60 give 3.
        const int count =
            static_cast<int>((minutesOf(run.end) - minutesOf(start)) / run.interval + 1);
        values_ = cumulativeToPeriods(minutes, readings, minutesOf(start), run.interval, count);
    }

    int invalid = 0;
    // Every negative value counts as invalid. Missing values are negative, so they are counted and
    // zeroed here too.
    for (double &v : values_)
        if (v < 0.0) {
            v = 0.0;
            ++invalid;
        }
    seriesFlag_ = missingToZero ? 1 : 0;
    if (invalid > 0) {
        // The data is refused when every value was invalid, or when any was and the caller does
        // not accept zeros for missing. The first value then carries kInvalidPrecipMark and the
        // cache is marked unusable, so the next call retrieves again.
        if (invalid == static_cast<int>(values_.size()) || !missingToZero) {
            postMessage1("Invalid precipitation data for gage %s", name(), kSeverityError,
                         kMessageList);
            values_.front() = kInvalidPrecipMark;
            values = values_;
            seriesFlag_ = -1;
            return -3;
        }
        // With missingToZero set, partial gaps are reported as a note and the zeroed series is
        // kept.
        postMessage2("%s missing or invalid precipitation value(s) set to zero for gage %s",
                     std::to_string(invalid), name(), kSeverityNote, kMessageList);
    }
    // unitMark_ records the unit of the values as read, so metricSeries and setUnitSystem know
    // whether to convert.
    unitMark_ = record.unitSystem();
    values = values_;
    return static_cast<int>(values_.size());
}

// Converts values_ in place and moves unitMark_ to metric, so a cached series read again is not
// converted twice. The caller's copy is refreshed afterward.
int PrecipGage::metricSeries(int missingToZero, std::vector<double> &values) {
    const int count = retrieveSeries(missingToZero, values);
    if (count > 0 && unitMark_ == kUnitSystemEnglish) {
        convertDepths(values_, kMillimetresPerInch);
        unitMark_ = kUnitSystemMetric;
        values = values_;
    }
    return count;
}

int PrecipGage::readPeriods(int n, const DateTime &start) {
    // The cache answers only for an earlier call with the same count and start. A series from
    // retrieveSeries never matches mark 2.
    if (seriesFlag_ == 2 && static_cast<int>(values_.size()) == n && valuesStart_ == start)
        return 0;
    Gage *bound = follower_ ? follower_->gage() : nullptr;
    if (!bound) {
        postMessage1("Precipitation has not been defined for gage %s", name(), kSeverityError,
                     kMessageList);
        return -1;
    }
    const int interval = currentRunWindow().interval;
    // Works on a copy of the bound record, narrowed to the requested periods, so record_'s own
    // window stays as it was.
    TimeSeriesRecord record(*record_);
    // The window opens one interval before start because value 0 is the period that ends at start.
    record.setStartTime(plus(start, -interval));
    record.setEndTime(plus(start, static_cast<std::int64_t>(n - 1) * interval));
    record.timesChanged();
    record.resetWindow();
    // Each value starts missing and is replaced only when the record gives a defined period value
    // with a non-negative status.
    values_.assign(static_cast<std::size_t>(std::max(n, 0)), kMissingValue);
    bool any = false;
    for (int k = 0; k < n; ++k) {
        int status = 0;
        // Value k covers start + (k-1) intervals to start + k intervals; for example, with a
        // 60-minute interval value 2 runs from start + 60 to start + 120.
        const double v = record.periodValue(plus(start, static_cast<std::int64_t>(k - 1) * interval),
                                            plus(start, static_cast<std::int64_t>(k) * interval),
                                            status);
        if (status >= 0 && defined(v)) {
            values_[static_cast<std::size_t>(k)] = v;
            any = true;
        }
    }
    // An all-missing result still returns 0 with a warning, and callers see the gaps through
    // valueAt.
    if (!any)
        postMessage1("No valid data for gage %s", name(), kSeverityWarning, kMessageList);
    warnUnknownType(record, name());
    unitMark_ = record.unitSystem();
    // These values are always kept metric, unlike retrieveSeries, which keeps the record's units
    // until asked.
    if (unitMark_ == kUnitSystemEnglish) {
        convertDepths(values_, kMillimetresPerInch);
        unitMark_ = kUnitSystemMetric;
    }
    valuesStart_ = start;
    // Mark 2 tells this cache apart from the retrieveSeries ones.
    seriesFlag_ = 2;
    return 0;
}

int PrecipGage::periodValues(int n, const DateTime &start) { return readPeriods(n, start); }

// Any index outside values_ gives missing, so callers may ask for periods a gage never filled.
double PrecipGage::valueAt(int index) const {
    if (index < 0 || index >= static_cast<int>(values_.size()))
        return kMissingValue;
    return values_[static_cast<std::size_t>(index)];
}

// Returns missing when there is no usable series. Any negative value left in the series also makes
// the whole total missing rather than entering the sum.
double PrecipGage::seriesTotal(int missingToZero) {
    std::vector<double> values;
    if (retrieveSeries(missingToZero, values) <= 0)
        return kMissingValue;
    double sum = 0.0;
    for (double v : values) {
        if (v < 0.0)
            return kMissingValue;
        sum += v;
    }
    return sum;
}

double PrecipGage::metricSeriesTotal(int missingToZero) {
    const double total = seriesTotal(missingToZero);
    // Converts according to unitMark_, so a series that metricSeries has already made metric is
    // not scaled again.
    return defined(total) && unitMark_ == kUnitSystemEnglish ? total * kMillimetresPerInch
                                                             : total;
}

// A defined total parameter takes precedence over the series.
double PrecipGage::totalPrecipitation(int missingToZero) {
    return total_.isDefined() ? total_.value() : seriesTotal(missingToZero);
}

double PrecipGage::metricTotalPrecipitation(int missingToZero) {
    return total_.isDefined() ? total_.metricValue().value() : metricSeriesTotal(missingToZero);
}

// 0 when the gage is unbound, otherwise the kind the bound record reports.
int PrecipGage::seriesKind() {
    return record_ && follower_ && follower_->gage() ? record_->recordKind() : 0;
}

void PrecipGage::setUnitSystem(int unitSystem) {
    index_.setUnitSystem(unitSystem);
    total_.setUnitSystem(unitSystem);
    // Cached values are converted only when their unit is known (non-zero) and differs from the
    // new one, so a cache with unit 0 is left alone.
    if (!values_.empty() && unitMark_ != 0 && unitMark_ != unitSystem) {
        convertDepths(values_, unitSystem == kUnitSystemMetric ? kMillimetresPerInch
                                                               : 1.0 / kMillimetresPerInch);
        unitMark_ = unitSystem;
    }
}

// ---- checks and file ----

int PrecipGage::validate() {
    // Each failed check posts its own error. The return is the number of failures, 0 when all
    // checks pass.
    int errors = 0;
    auto fail = [&](const char *format) {
        postMessage1(format, name(), kSeverityError, kMessageList);
        ++errors;
    };
    if (index_.isDefined() && index_.validate() > 0)
        fail("Invalid index precipitation for gage %s");
    if (total_.isDefined() && total_.validate() > 0)
        fail("Invalid total precipitation for gage %s");
    const DmsAngle &lat = latitude(), &lon = longitude();
    // The checks apply only to defined angles. A magnitude above 90 degrees of latitude or 180
    // degrees of longitude fails.
    if (lat.isDefined() && std::fabs(lat.degrees()) > 90.0)
        fail("Invalid latitude for gage %s");
    if (lon.isDefined() && std::fabs(lon.degrees()) > 180.0)
        fail("Invalid longitude for gage %s");
    return errors;
}

void PrecipGage::write(std::ostream &out) {
    static const char *const kWords[] = {"Recording", "Non Recording", "Total Storm"};
    out << "Gage: " << name();
    endLine(out);
    // gageKind is clamped to 1..3 so the index stays within the three words.
    out << "     Type: " << kWords[std::clamp(gageKind(), 1, 3) - 1];
    endLine(out);
    if (index_.isDefined()) {
        out << "     Gage Index: " << index_;
        endLine(out);
    }
    if (total_.isDefined()) {
        out << "     Total Precipitation: " << total_;
        endLine(out);
    }
    out << "End:";
    endLine(out);
}

// ---- the other kinds ----

NonRecordingPrecipGage::NonRecordingPrecipGage(const std::string &name, PrecipGageList *list)
    : PrecipGage(name), list_(list) {}

std::unique_ptr<PrecipGage> NonRecordingPrecipGage::clone() const {
    return std::make_unique<NonRecordingPrecipGage>(*this);
}

namespace {

// A piecewise-linear curve over equally spaced times t0 + k * step (k = 0 .. n).
struct Pattern {
    // t0 is in minutes and step is the run interval in minutes. values holds n + 1 points, missing
    // where unknown.
    std::int64_t t0 = 0;
    int step = 1;
    std::vector<double> values;

    std::int64_t timeAt(int k) const { return t0 + static_cast<std::int64_t>(k) * step; }
    // The value at a time: equal to a pattern time, or between two defined neighbours.
    double at(std::int64_t t) const {
        // Missing outside t0..t0 + n*step. Example: t0 0, step 60, values 0, 2, 8: at(90) is 2 +
        // 6*30/60 = 5.
        const int n = static_cast<int>(values.size()) - 1;
        if (n < 0 || t < t0 || t > timeAt(n))
            return kMissingValue;
        const std::int64_t offset = t - t0;
        const int k = static_cast<int>(offset / step);
        // An exact pattern time returns its value even when missing; only interpolation needs both
        // neighbours defined.
        if (offset % step == 0)
            return values[static_cast<std::size_t>(k)];
        const double a = values[static_cast<std::size_t>(k)],
                     b = values[static_cast<std::size_t>(k + 1)];
        if (!defined(a) || !defined(b))
            return kMissingValue;
        return a + (b - a) * static_cast<double>(offset - static_cast<std::int64_t>(k) * step) /
                       static_cast<double>(step);
    }
};

// Spreads cumulative readings g at times t over the pattern times: the cumulative output at
// every pattern time, -1e38 where it cannot be had.
std::vector<double> spreadByPattern(const std::vector<std::int64_t> &t,
                                    const std::vector<double> &g, const Pattern &pattern) {
    // Walks the pattern times and the reading segments together. Within a segment t[j-1]..t[j],
    // the gage's rise gb - ga is shared among the pattern steps in proportion to the pattern's
    // rise pb - pa. Example: readings 0 at 0 and 10 at 120 with pattern 0, 2, 8 at 0, 60, 120 give
    // outputs 0, 10/8*2 = 2.5, then 2.5 + 10/8*6 = 10.
    const int n = static_cast<int>(pattern.values.size()) - 1;
    std::vector<double> c(static_cast<std::size_t>(n + 1), kMissingValue);
    if (t.empty() || n < 0)
        return c;
    const std::size_t last = t.size() - 1;
    int i = 0;
    // Pattern times before the first reading stay missing.
    while (i <= n && pattern.timeAt(i) < t[0])
        ++i;
    // A pattern time that falls on the first reading becomes the zero of the output curve.
    if (i <= n && pattern.timeAt(i) == t[0]) {
        if (defined(g[0]) && defined(pattern.values[static_cast<std::size_t>(i)]))
            c[static_cast<std::size_t>(i)] = 0.0;
        ++i;
    }
    // A single reading gives no segment, so nothing beyond that zero is spread.
    if (last == 0)
        return c;
    std::size_t j = 1;
    double pa = pattern.at(t[0]), pb = pattern.at(t[1]);
    double ga = g[0], gb = g[1];
    // lastPositive is the last positive reading. base adds up the rises between positive readings
    // and is the level running returns to when a segment is passed.
    double lastPositive = defined(g[0]) && g[0] > 0.0 ? g[0] : 0.0;
    double base = 0.0, running = 0.0;
    bool first = true;
    double pPrev = kMissingValue;
    while (i <= n) {
        const std::int64_t ti = pattern.timeAt(i);
        // A pattern time past the segment end moves on to the next segment without advancing i.
        // Past the last reading the walk stops, and later times stay missing.
        if (ti > t[j]) {
            if (j == last)
                break;
            // Only a positive reading advances base. When the pattern rose over the finished
            // segment, running is set to base so the next segment starts from the readings' own
            // level.
            if (defined(g[j]) && g[j] > 0.0) {
                base += g[j] - lastPositive;
                if (defined(pa) && defined(pb) && pb > pa)
                    running = base;
                lastPositive = g[j];
            }
            // A missing reading is replaced by lastPositive as the start of the next segment.
            ga = defined(gb) ? gb : lastPositive;
            ++j;
            gb = g[j];
            pa = pb;
            pb = pattern.at(t[j]);
            continue;
        }
        // On the first step pPrev is taken from the point before i, or from point 0 when i is 0.
        if (first)
            pPrev = i > 0 ? pattern.values[static_cast<std::size_t>(i - 1)] : pattern.values[0];
        const double pi = pattern.values[static_cast<std::size_t>(i)];
        const std::int64_t previousTime = ti - pattern.step;
        double &ci = c[static_cast<std::size_t>(i)];
        // Spreading needs the pattern step, the pattern across the segment and the gage readings
        // all to be defined and non-decreasing.
        if (defined(pPrev) && defined(pi) && pi >= pPrev && defined(pa) && defined(pb) &&
            pb >= pa && defined(ga) && defined(gb) && gb >= ga) {
            if (pb > pa) {
                // When the previous pattern time falls before the segment start, only the
                // pattern's rise since that start counts.
                const double d = previousTime < t[j - 1] ? pi - pa : pi - pPrev;
                running += (gb - ga) / (pb - pa) * d;
                ci = running;
            } else {
                // A flat pattern can carry no rise. The level holds if the gage also stayed level;
                // otherwise the point is missing.
                ci = gb <= ga ? running : kMissingValue;
            }
        } else if (ti == t[j] && defined(gb) && lastPositive <= gb && defined(pi)) {
            // Otherwise, a pattern time exactly on a reading sets running to base plus that
            // reading's rise over lastPositive.
            running = base - lastPositive + gb;
            ci = running;
        }
        pPrev = pi;
        first = false;
        ++i;
    }
    // No later value may lie below an earlier one.
    double later = 1e10;
    // Walking backwards, each defined value is capped at the next defined one so the curve never
    // falls; missing points are skipped.
    for (int k = n; k >= 0; --k) {
        double &v = c[static_cast<std::size_t>(k)];
        if (!defined(v))
            continue;
        if (v > later)
            v = later;
        later = v;
    }
    return c;
}

// Period values between successive cumulative values; a non-recording gage also takes a
// value that only stays above the last accepted one.
std::vector<double> periodsOfCumulative(const std::vector<double> &c, bool lenient) {
    // c has n + 1 points and the output has n periods. Period k is the rise to point k + 1,
    // measured from accepted.
    const int n = static_cast<int>(c.size()) - 1;
    std::vector<double> out(static_cast<std::size_t>(std::max(n, 0)), kMissingValue);
    int k = 0;
    // Leading missing points give missing periods, and an all-missing curve gives all missing
    // periods.
    while (k <= n && !defined(c[static_cast<std::size_t>(k)]))
        ++k;
    if (k > n)
        return out;
    double accepted = c[static_cast<std::size_t>(k)];
    for (; k < n; ++k) {
        const double now = c[static_cast<std::size_t>(k)], next = c[static_cast<std::size_t>(k + 1)];
        // A strict period needs both ends defined, no fall and no drop below accepted, while
        // lenient takes any next at or above accepted. Example: for c = 0, missing, 5, lenient
        // gives missing, 5; strict gives missing, missing and moves accepted to 5.
        const bool rising = defined(now) && next >= now && now >= accepted;
        if (defined(next) && (rising || (lenient && next >= accepted))) {
            out[static_cast<std::size_t>(k)] = next - accepted;
            accepted = next;
        } else if (defined(next) && next > accepted) {
            accepted = next;
        }
    }
    return out;
}

} // namespace

// Builds a pattern curve from the nearest recording gages, spreads the gage's own cumulative
// readings along it and turns the result into n periods, laid out as readPeriods lays them out.
int NonRecordingPrecipGage::periodValues(int n, const DateTime &start) {
    if (seriesFlag_ == 2 && static_cast<int>(values_.size()) == n && valuesStart_ == start)
        return 0;
    Gage *bound = gage();
    if (!bound) {
        postMessage1("Precipitation has not been defined for gage %s", name(), kSeverityError,
                     kMessageList);
        return -1;
    }
    const int interval = currentRunWindow().interval;
    // Unlike readPeriods, a non-positive interval or count is an error here.
    if (interval <= 0 || n <= 0)
        return -1;
    // t0 is the start of period 0, so pattern point k is the end of period k - 1, at t0 + k
    // intervals.
    const DateTime t0 = plus(start, -interval);

    // The gage's own readings as a cumulative curve.
    TimeSeriesRecord record(*record_);
    record.setStartTime(t0);
    record.setEndTime(plus(t0, static_cast<std::int64_t>(n) * interval));
    record.timesChanged();
    record.resetWindow();
    DateTimeArray times;
    PrecisionNumberArray numbers;
    // A retrieval that returns -3 or lower fails, while -1 and -2 go on with whatever was read.
    if (record.retrieveNumbersWithTimes(times, numbers, 0) < -2)
        return -1;
    warnUnknownType(record, name());
    std::vector<std::int64_t> readingTimes;
    std::vector<double> readings;
    const bool incremental = bound->precipitationType() == kPrecipIncremental;
    // An incremental record whose first reading is not at t0 gets a missing point at t0, so the
    // curve has a point at the window start.
    if (incremental && (times.count() == 0 || minutesOf(times.at(0)) != minutesOf(t0))) {
        readingTimes.push_back(minutesOf(t0));
        readings.push_back(kMissingValue);
    }
    double sum = 0.0;
    // Pairs are taken only up to the shorter array. Incremental values become a running sum, as in
    // retrieveSeries.
    for (int i = 0; i < numbers.count() && i < times.count(); ++i) {
        double v = numbers.at(i).value();
        if (incremental && defined(v)) {
            sum += v;
            v = sum;
        }
        readingTimes.push_back(minutesOf(times.at(i)));
        readings.push_back(v);
    }

    // The pattern: for each period the nearest recording gage that has a value for it.
    std::vector<PrecipGage *> recording;
    // Without a list there are no recording gages, and the pattern comes only from the gage's own
    // record.
    if (list_)
        for (const auto &gage : list_->gages())
            if (gage->gageKind() == kRecordingGage)
                recording.push_back(gage.get());
    // The distances are used only to order the gages.
    const double lat = gageLatitude().radians(), lon = gageLongitude().radians();
    std::vector<std::pair<double, PrecipGage *>> byDistance;
    for (PrecipGage *gage : recording) {
        double distance = 0.0;
        const double glat = gage->gageLatitude().radians(), glon = gage->gageLongitude().radians();
        hydro::EarthDistance(lat, lon, glat, glon, distance);
        byDistance.emplace_back(distance, gage);
        // Each recording gage is filled for the same n and start, so valueAt(k - 1) below refers
        // to the same period for every gage.
        gage->periodValues(n, start);
    }
    // stable_sort keeps list order among gages at an equal distance.
    std::stable_sort(byDistance.begin(), byDistance.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    Pattern pattern;
    pattern.t0 = minutesOf(t0);
    pattern.step = interval;
    pattern.values.assign(static_cast<std::size_t>(n + 1), kMissingValue);
    double running = 0.0;
    // Period k takes the nearest gage with a defined value, or else the gage's own period value
    // when its status is 0. The pattern is the running sum. A start point left missing is filled
    // with the sum so far, so a single gap reads as a flat step; for example, periods 1, none, 2
    // give points 0, 1, 1, 3.
    for (int k = 1; k <= n; ++k) {
        double value = kMissingValue;
        for (const auto &entry : byDistance) {
            const double v = entry.second->valueAt(k - 1);
            if (defined(v)) {
                value = v;
                break;
            }
        }
        if (!defined(value)) {
            int status = 0;
            const double own =
                record.periodValue(plus(t0, static_cast<std::int64_t>(k - 1) * interval),
                                   plus(t0, static_cast<std::int64_t>(k) * interval), status);
            if (status == 0)
                value = own;
        }
        if (!defined(value))
            continue;
        if (!defined(pattern.values[static_cast<std::size_t>(k - 1)]))
            pattern.values[static_cast<std::size_t>(k - 1)] = running;
        running += value;
        pattern.values[static_cast<std::size_t>(k)] = running;
    }

    // The lenient conversion lets a reading that follows a missing point still land in the period
    // it closes.
    const std::vector<double> cumulative = spreadByPattern(readingTimes, readings, pattern);
    values_ = periodsOfCumulative(cumulative, true);
    valuesStart_ = start;
    seriesFlag_ = 2;
    return 0;
}

std::unique_ptr<PrecipGage> TotalStormPrecipGage::clone() const {
    return std::make_unique<TotalStormPrecipGage>(*this);
}

// A total-storm gage has no series, so the count is 0 and values is emptied.
int TotalStormPrecipGage::retrieveSeries(int, std::vector<double> &values) {
    values.clear();
    return 0;
}

// n missing values, so valueAt reports missing for each period; seriesFlag_ is left as it was.
int TotalStormPrecipGage::periodValues(int n, const DateTime &start) {
    values_.assign(static_cast<std::size_t>(std::max(n, 0)), kMissingValue);
    valuesStart_ = start;
    return 0;
}

double TotalStormPrecipGage::totalPrecipitation(int) { return total_.value(); }

// Missing when no total is set; there is no series to fall back on.
double TotalStormPrecipGage::metricTotalPrecipitation(int) {
    return total_.isDefined() ? total_.metricValue().value() : kMissingValue;
}

int TotalStormPrecipGage::seriesKind() { return total_.isDefined() ? 7 : 0; }

// ---- the list ----

PrecipGageListObserver::PrecipGageListObserver(PrecipGageList *list) : list_(list) {
    // Registers here and unregisters in the destructor. A list destroyed first nulls list_, so the
    // destructor then skips removal.
    if (list_)
        list_->addObserver(this);
}

PrecipGageListObserver::~PrecipGageListObserver() {
    if (list_)
        list_->removeObserver(this);
}

class PrecipGageList::ManagerFollower : public GageManagerObserver {
public:
    ManagerFollower(GageManager *manager, PrecipGageList &list)
        : GageManagerObserver(manager), list_(list) {}
    // Only deletions of precipitation gages reach the list, which drops its gage of the same name
    // and tells its observers.
    void gageDeleted(Gage *gage) override {
        if (gage->type() == kPrecipitationGage)
            list_.deleteGage(gage->name());
    }

private:
    PrecipGageList &list_;
};

PrecipGageList::PrecipGageList(GageManager *gageManager) { setGageManager(gageManager); }

// Observers are not copied, and the copy gets its own manager follower.
PrecipGageList::PrecipGageList(const PrecipGageList &other)
    : kstFile_(other.kstFile_), kstPath_(other.kstPath_) {
    setGageManager(other.gageManager_);
    for (const auto &gage : other.gages_) {
        gages_.push_back(gage->clone());
        // Each non-recording clone is pointed at this list, so its pattern draws on the copied
        // gages and not the original's.
        if (auto *spread = dynamic_cast<NonRecordingPrecipGage *>(gages_.back().get()))
            spread->setList(this);
    }
}

// Observers that outlive the list are detached, so their destructors do not call back into it.
PrecipGageList::~PrecipGageList() {
    for (PrecipGageListObserver *observer : observers_)
        observer->list_ = nullptr;
}

void PrecipGageList::addObserver(PrecipGageListObserver *observer) {
    observers_.push_back(observer);
}

// Removes only the first match and ignores an observer that is not registered.
void PrecipGageList::removeObserver(PrecipGageListObserver *observer) {
    const auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it != observers_.end())
        observers_.erase(it);
}

void PrecipGageList::setGageManager(GageManager *manager) {
    gageManager_ = manager;
    // Assigning follower_ destroys the previous manager follower.
    follower_ = manager ? std::make_unique<ManagerFollower>(manager, *this) : nullptr;
}

PrecipGage *PrecipGageList::append(std::unique_ptr<PrecipGage> gage, bool needsProjectGage) {
    // Names must be unique, and a duplicate is refused before any binding.
    if (findGage(gage->name())) {
        postMessage1("Cannot create gage;  gage already exists: %s", gage->name(),
                     kSeverityError, kMessageList);
        return nullptr;
    }
    if (needsProjectGage) {
        // The project lookup runs only while follower_ exists and reports a component. Otherwise
        // project is null and the gage is refused.
        Gage *project = (follower_ && follower_->component())
                            ? gageManager_->findGage(gage->name(), kPrecipitationGage)
                            : nullptr;
        if (!project) {
            postMessage1("Precipitation gage %s is not in gage list", gage->name(),
                         kSeverityError, kMessageList);
            return nullptr;
        }
        gage->setGage(project);
    }
    // The list owns the gage; the returned pointer stays valid until the gage is deleted or the
    // list is destroyed.
    gages_.push_back(std::move(gage));
    return gages_.back().get();
}

PrecipGage *PrecipGageList::createGage(const std::string &name) {
    return append(std::make_unique<PrecipGage>(name), true);
}

// Kinds other than 2 and 3 make a recording gage, and only total-storm gages skip the project
// lookup.
PrecipGage *PrecipGageList::addGage(const std::string &name, int kind) {
    if (kind == kNonRecordingGage)
        return append(std::make_unique<NonRecordingPrecipGage>(name, this), true);
    if (kind == kTotalStormGage)
        return append(std::make_unique<TotalStormPrecipGage>(name), false);
    return createGage(name);
}

PrecipGage *PrecipGageList::findGage(const std::string &name) const {
    for (const auto &gage : gages_)
        if (gage->name() == name)
            return gage.get();
    return nullptr;
}

int PrecipGageList::deleteGage(const std::string &name) {
    const auto it = std::find_if(gages_.begin(), gages_.end(),
                                 [&](const auto &gage) { return gage->name() == name; });
    if (it == gages_.end())
        return -1;
    // The gage is moved out before erasing, so it is still alive while observers are told. It is
    // destroyed on return.
    std::unique_ptr<PrecipGage> gone = std::move(*it);
    gages_.erase(it);
    // Observers are notified from a copy, so one that unregisters during gageRemoved does not
    // disturb the loop.
    const auto observers = observers_;
    for (PrecipGageListObserver *observer : observers)
        observer->gageRemoved(gone.get());
    return 0;
}

// Sets the flag on the list and pushes it down to every gage.
void PrecipGageList::setComputeDirty(int flag) {
    computeDirty_ = flag;
    for (const auto &gage : gages_)
        gage->setComputeDirty(flag);
}

void PrecipGageList::setModelDirty(int flag) {
    modelDirty_ = flag;
    for (const auto &gage : gages_)
        gage->setModelDirty(flag);
}

// Sticky: a dirty gage sets the list's flag, but clean gages never clear it; only setComputeDirty
// does.
int PrecipGageList::isComputeDirty() {
    for (const auto &gage : gages_)
        if (gage->isComputeDirty())
            computeDirty_ = 1;
    return computeDirty_;
}

int PrecipGageList::isModelDirty() {
    for (const auto &gage : gages_)
        if (gage->isModelDirty())
            modelDirty_ = 1;
    return modelDirty_;
}

// Unbound gages have no record and are skipped.
void PrecipGageList::setStartTime(const DateTime &time) {
    for (const auto &gage : gages_)
        if (gage->record())
            gage->record()->setStartTime(time);
}

void PrecipGageList::setEndTime(const DateTime &time) {
    for (const auto &gage : gages_)
        if (gage->record())
            gage->record()->setEndTime(time);
}

void PrecipGageList::setUnitSystem(int unitSystem) {
    for (const auto &gage : gages_)
        gage->setUnitSystem(unitSystem);
}

void PrecipGageList::clearResults() {
    for (const auto &gage : gages_)
        gage->clearResults();
}

// Sums each gage's error count and adds one more when the list has no recording gage, an empty
// list included.
int PrecipGageList::validate() {
    int errors = 0;
    bool recording = false;
    for (const auto &gage : gages_) {
        errors += gage->validate();
        recording = recording || gage->gageKind() == kRecordingGage;
    }
    if (!recording) {
        postMessage("No recording precipitation gages have been defined", kSeverityError,
                    kMessageList);
        ++errors;
    }
    return errors;
}

void PrecipGageList::write(std::ostream &out) {
    if (!kstFile_.empty()) {
        out << "     KST File: " << kstFile_;
        endLine(out);
    }
    if (!kstPath_.empty()) {
        out << "     KST Path: " << kstPath_;
        endLine(out);
    }
    out << "End:";
    endLine(out);
    for (const auto &gage : gages_) {
        // Writing stops at the first stream failure, and each gage block is preceded by a blank
        // line.
        if (!out)
            break;
        endLine(out);
        gage->write(out);
    }
}

} // namespace tal
