// The objective-function base (window, evaluation with the constraint penalty) and its kinds.
#include "tal/optimizer/ObjectiveFunction.h"

#include "tal/core/TimeSeries.h"
#include "tal/core/UnitValue.h"
#include "tal/optimizer/Optimizer.h"

#include <cmath>

namespace tal {

const std::vector<OptimizerKindName> &objectiveFunctionNames() {
    static const std::vector<OptimizerKindName> names{
        {kObjectivePeakWeightedRms, "Peak-Weighted RMS Error"},
        {kObjectiveSumSquaredResiduals, "Sum of Squared Residuals"},
        {kObjectiveSumAbsoluteResiduals, "Sum of Absolute Residuals"},
        {kObjectivePercentErrorPeak, "Percent Error in Peak Flow"},
        {kObjectivePercentErrorVolume, "Percent Error in Volume"},
        {kObjectiveTimeWeightedRms, "Time-Weighted RMS Error"},
    };
    return names;
}

// Kind 0 and any code missing from the table give "Unspecified".
std::string objectiveFunctionKindName(int kind) {
    for (const auto &[code, name] : objectiveFunctionNames())
        if (code == kind)
            return name;
    return "Unspecified";
}

// A record and a memory series exclude each other. Setting one clears the other, so window always
// reads from the one set last.
void ObjectiveFunction::setSimulated(TimeSeriesRecord *record) {
    record_ = record;
    memoryValues_ = nullptr;
    memoryCount_ = 0;
}

void ObjectiveFunction::setSimulatedValues(const double *values, int count,
                                           const DateTime &seriesStart, int intervalMinutes) {
    record_ = nullptr;
    // Only the pointer is kept, so the owner's array must stay alive and unchanged for every later
    // value call.
    memoryValues_ = values;
    memoryCount_ = count;
    memoryStart_ = seriesStart;
    memoryInterval_ = intervalMinutes;
}

namespace {

// Index of a time in a series of interval dt starting at t0, truncated toward zero.
long long indexOf(const DateTime &time, const DateTime &t0, int dt) {
    // Example: with t0 at 06:00, a time of 07:30 and dt of 15, the index is 90 / 15 = 6. Integer
    // division truncates, so a time 10 units before t0 gives 0 and one 20 units before gives -1.
    return (time.units() - t0.units()) / dt;
}

} // namespace

bool ObjectiveFunction::window(ObjectiveWindow &w) {
    DateTime t0(kGranularityMinute);
    if (record_) {
        record_->timesChanged();
        const double *values = nullptr;
        const int got = record_->retrieve(values, basinUnitSystem());
        // A result of -1 or -2 is treated as in LocalFlowPattern: the count comes from the data
        // block. Zero or any other negative result means no series.
        if (got == -1 || got == -2)
            w.count = record_->dataBlock().count;
        else if (got > 0)
            w.count = got;
        else
            return false;
        w.simulated = values;
        w.intervalMinutes = record_->interval();
        t0 = record_->startTime();
    } else if (memoryValues_) {
        w.simulated = memoryValues_;
        w.count = memoryCount_;
        w.intervalMinutes = memoryInterval_;
        t0 = memoryStart_;
    } else {
        return false;
    }
    if (w.count <= 0 || !w.simulated)
        return false;
    w.observed = observed_;
    // An interval of zero or less counts as 1, so indexOf never divides by zero.
    const int dt = w.intervalMinutes > 0 ? w.intervalMinutes : 1;
    long long first = 0;
    long long last = w.count - 1;
    // An undefined window end stands for the whole series.
    if (start_.isDefined() && t0.isDefined())
        first = indexOf(start_, t0, dt);
    if (end_.isDefined() && t0.isDefined())
        last = indexOf(end_, t0, dt);
    // Example: count 10, dt 60, start 2 hours before t0 and end 3 hours after give first -2,
    // clamped to 0, and last 3. A window wholly before the series makes last negative, and it is
    // held at -1. A start past the end leaves first above last. In both cases the kinds' loops run
    // zero times.
    if (first < 0)
        first = 0;
    if (last > w.count - 1)
        last = w.count - 1;
    w.first = static_cast<int>(first);
    w.last = static_cast<int>(last < -1 ? -1 : last);
    return true;
}

double ObjectiveFunction::value() {
    ObjectiveWindow w;
    if (!window(w))
        return kMissingValue;
    return valueOver(w);
}

double ObjectiveFunction::evaluate(const OptimizerValue *values, int count) {
    // The penalty starts at 1 and setParameters may change it. A nonzero return skips the value
    // and records no iteration. Without an optimizer the penalty stays 1.
    double penalty = 1.0;
    if (optimizer_ && optimizer_->setParameters(values, count, penalty) != 0)
        return kMissingValue;
    // The values are visible only while value runs, and are cleared again before returning.
    currentValues_ = values;
    currentCount_ = count;
    const double v = value();
    // A missing value stays missing: scaled by a penalty it would pass for a very good fit.
    const double result = isMissingObjective(v) ? kMissingValue : v * penalty;
    if (optimizer_)
        optimizer_->recordIteration(result);
    currentValues_ = nullptr;
    currentCount_ = 0;
    return result;
}

// Only ordinates with a known observed value count. Example: with mean 10, an observed 30 weighs
// its squared residual by (30 + 10) / 20 = 2, and an observed 0 by 0.5.
double PeakWeightedRMSError::valueOver(const ObjectiveWindow &w) const {
    int n = 0;
    double sum = 0.0;
    for (int i = w.first; i <= w.last; ++i)
        if (w.valid(i)) {
            ++n;
            sum += w.observedAt(i);
        }
    if (n < 1)
        return kMissingValue;
    const double mean = sum / n;
    // The weights (o + m) / 2m have no meaning for a mean of zero.
    if (mean == 0.0)
        return kMissingValue;
    double s = 0.0;
    for (int i = w.first; i <= w.last; ++i)
        if (w.valid(i)) {
            const double o = w.observedAt(i);
            const double r = w.simulated[i] - o;
            s += r * r * (o + mean) / (2.0 * mean);
        }
    return std::sqrt(s / n);
}

// With no valid ordinate the sum is 0, not missing.
double SumSquaredResiduals::valueOver(const ObjectiveWindow &w) const {
    double s = 0.0;
    for (int i = w.first; i <= w.last; ++i)
        if (w.valid(i)) {
            const double r = w.simulated[i] - w.observedAt(i);
            s += r * r;
        }
    return s;
}

double SumAbsoluteResiduals::valueOver(const ObjectiveWindow &w) const {
    double s = 0.0;
    for (int i = w.first; i <= w.last; ++i)
        if (w.valid(i))
            s += std::fabs(w.simulated[i] - w.observedAt(i));
    return s;
}

double PercentErrorPeak::valueOver(const ObjectiveWindow &w) const {
    if (w.last < w.first)
        return kMissingValue;
    // The simulated peak is taken over every ordinate of the window, whatever the observed value.
    // The observed peak starts from the first ordinate even if that is missing, and only valid
    // later ordinates replace it. Example: peaks of 120 simulated and 100 observed give 20
    // percent.
    double ps = w.simulated[w.first];
    double po = w.observedAt(w.first);
    for (int i = w.first + 1; i <= w.last; ++i) {
        if (w.simulated[i] > ps)
            ps = w.simulated[i];
        if (w.valid(i) && w.observedAt(i) > po)
            po = w.observedAt(i);
    }
    if (!(po > 0.0))
        return kMissingValue;
    return std::fabs(ps - po) / po * 100.0;
}

double PercentErrorVolume::valueOver(const ObjectiveWindow &w) const {
    double observed = 0.0;
    double simulated = 0.0;
    const double dt = w.intervalMinutes;
    // The volumes are trapezoids of width dt. Dt cancels in the percentage. Example: observed 10
    // then 20 with dt 60 adds 900.
    for (int i = w.first + 1; i <= w.last; ++i) {
        // A step with a missing end at either side has no trapezoid to add.
        if (!w.valid(i) || !w.valid(i - 1))
            continue;
        observed += dt * (w.observedAt(i) + w.observedAt(i - 1)) * 0.5;
        simulated += dt * (w.simulated[i] + w.simulated[i - 1]) * 0.5;
    }
    if (!(observed > 0.0))
        return kMissingValue;
    return std::fabs(simulated - observed) / observed * 100.0;
}

double TimeWeightedRMSError::valueOver(const ObjectiveWindow &w) const {
    int n = 0;
    for (int i = w.first; i <= w.last; ++i)
        if (w.valid(i))
            ++n;
    if (n == 0)
        return kMissingValue;
    double s = 0.0;
    for (int i = w.first; i <= w.last; ++i)
        if (w.valid(i)) {
            // One valid ordinate has no spread of times to weigh by: it weighs 1.
            const double weight = n > 1 ? static_cast<double>(i) / (n - 1) : 1.0;
            const double r = w.simulated[i] - w.observedAt(i);
            s += weight * weight * r * r;
        }
    return std::sqrt(s / n);
}

std::unique_ptr<ObjectiveFunction> makeObjectiveFunction(int kind) {
    switch (kind) {
    case kObjectivePeakWeightedRms:
        return std::make_unique<PeakWeightedRMSError>();
    case kObjectiveSumSquaredResiduals:
        return std::make_unique<SumSquaredResiduals>();
    case kObjectiveSumAbsoluteResiduals:
        return std::make_unique<SumAbsoluteResiduals>();
    case kObjectivePercentErrorPeak:
        return std::make_unique<PercentErrorPeak>();
    case kObjectivePercentErrorVolume:
        return std::make_unique<PercentErrorVolume>();
    case kObjectiveTimeWeightedRms:
        return std::make_unique<TimeWeightedRMSError>();
    default:
        return nullptr;
    }
}

} // namespace tal
