// The trial base (window, kinds, iteration list, change flags) and its parameters.
#include "tal/optimizer/Optimizer.h"

#include "tal/core/TimeSeries.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace tal {

namespace {

// The storage layer's class-wide default window.
struct DefaultWindow : TimeSeriesRecord {
    using QorDataManager::defaultEnd;
    using QorDataManager::defaultStart;
};

// Erase-remove drops every copy of item, so one detach undoes repeated attaches of the same
// observer; an item not in the list leaves it unchanged.
template <typename T> void detachFrom(std::vector<T *> &list, T *item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

// ---- OptimizerParameter ----

OptimizerParameter::OptimizerParameter(const OptimizerParameter &other)
    : optimizer_(other.optimizer_), initial_(other.initial_), minimum_(other.minimum_),
      maximum_(other.maximum_), optimized_(other.optimized_), partial_(other.partial_),
      sensitivity_(other.sensitivity_), locked_(other.locked_), integer_(other.integer_) {}

int OptimizerParameter::saveValues(std::ostream &) {
    std::cerr << "no code for OptimizerParameter::saveValues\n";
    return -1;
}

// Leaves non-integer parameters and undefined values untouched; otherwise stores the rounded value
// with 0 decimals.
void OptimizerParameter::roundIfInteger(ParameterValue &value) const {
    if (!integer_ || !value.isDefined())
        return;
    const double v = value.storedValue();
    // Halves go away from zero: 2.5 gives floor(3.0) = 3, -2.5 gives ceil(-3.0) = -3, and 2.4
    // gives floor(2.9) = 2.
    const double r = v >= 0.0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
    value.set(r, 0);
}

void OptimizerParameter::markOptimizerChanged() {
    if (optimizer_)
        optimizer_->markChanged();
}

// After a good parse, a defined optimised value is kept one decimal finer than the initial one:
// initial at 3 decimals and optimised at 2 gives optimised 4 decimals. Rounding, the notice and
// the change mark run even when the parse failed.
int OptimizerParameter::setInitialValue(const std::string &text) {
    const int result = initial_.PrecisionNumber::setText(text);
    // An unset optimised value stays unset: it only takes decimals once it has a number.
    if (result == 0 && optimized_.isDefined() && initial_.decimals() >= optimized_.decimals())
        optimized_.setDecimals(initial_.decimals() + 1);
    roundIfInteger(initial_);
    notify([&](OptimizerParameterObserver &o) { o.initialValueChanged(initial_); });
    markOptimizerChanged();
    return result;
}

int OptimizerParameter::setMinimum(const std::string &text) {
    const int result = minimum_.PrecisionNumber::setText(text);
    roundIfInteger(minimum_);
    notify([&](OptimizerParameterObserver &o) { o.minimumChanged(minimum_); });
    markOptimizerChanged();
    return result;
}

int OptimizerParameter::setMaximum(const std::string &text) {
    const int result = maximum_.PrecisionNumber::setText(text);
    roundIfInteger(maximum_);
    notify([&](OptimizerParameterObserver &o) { o.maximumChanged(maximum_); });
    markOptimizerChanged();
    return result;
}

// Takes value and decimals as given, with no integer rounding and no markOptimizerChanged, so
// storing a result does not flag the trial for saving.
void OptimizerParameter::setOptimizedValue(const ParameterValue &value) {
    optimized_.set(value.storedValue(), value.decimals());
    notify([&](OptimizerParameterObserver &o) { o.optimizedValueChanged(optimized_); });
}

int OptimizerParameter::setOptimizedValue(const std::string &text) {
    const int result = optimized_.PrecisionNumber::setText(text);
    roundIfInteger(optimized_);
    notify([&](OptimizerParameterObserver &o) { o.optimizedValueChanged(optimized_); });
    return result;
}

int OptimizerParameter::setPartialDerivative(const std::string &text) {
    const int result = partial_.PrecisionNumber::setText(text);
    notify([&](OptimizerParameterObserver &o) { o.partialDerivativeChanged(partial_); });
    return result;
}

void OptimizerParameter::setSensitivity(const ParameterValue &value) {
    sensitivity_.set(value.storedValue(), value.decimals());
    notify([&](OptimizerParameterObserver &o) { o.sensitivityChanged(sensitivity_); });
}

int OptimizerParameter::setSensitivity(const std::string &text) {
    const int result = sensitivity_.PrecisionNumber::setText(text);
    notify([&](OptimizerParameterObserver &o) { o.sensitivityChanged(sensitivity_); });
    return result;
}

// Only a flag of exactly 1 clears the result values to the missing marker; lockedChanged is sent
// and the trial is marked changed for any flag.
void OptimizerParameter::setLocked(int flag) {
    locked_ = flag;
    if (flag == 1) {
        optimized_.set(kMissingValue, -2);
        partial_.set(kMissingValue, -2);
        sensitivity_.set(kMissingValue, -2);
        notify([&](OptimizerParameterObserver &o) {
            o.optimizedValueChanged(optimized_);
            o.partialDerivativeChanged(partial_);
            o.sensitivityChanged(sensitivity_);
        });
    }
    notify([&](OptimizerParameterObserver &o) { o.lockedChanged(locked_); });
    markOptimizerChanged();
}

// Worked case with no limits: v = 10 gives h = 0.05 and probes 9.95 and 10.05; objectives 100 and
// 102 give a sensitivity of (102 - 100) / 100 * 100 = 2 at 1 decimal.
void OptimizerParameter::computeSensitivity(ObjectiveFunction &objective,
                                            const OptimizerValue &v) {
    const double value = v.storedValue();
    // The step is a size: taken from |v|, so a negative value is probed below and above it
    // like a positive one and the sensitivity keeps its sign.
    double h = 0.005 * std::fabs(value);
    const bool hasMin = minimum_.isDefined() != 0;
    const bool hasMax = maximum_.isDefined() != 0;
    const double lo_limit = minimum_.storedValue();
    const double hi_limit = maximum_.storedValue();
    // A zero value has no relative step: it is given up as missing unless a minimum exists and the
    // value is at or below it, in which case a fixed step of 0.005 is used; value 0 with minimum 0
    // probes 0 and 0.01.
    if (h == 0.0) {
        if (!hasMin || value > lo_limit) {
            sensitivity_.set(kMissingValue, -2);
            return;
        }
        h = 0.005;
    }
    double low, high;
    // The probe pair keeps width 2h but is slid inside the limits: value 1, h 0.005 and maximum
    // 1.002 give 0.992 and 1.002. The minimum is tested first, and that branch does not look at
    // the maximum.
    if (hasMin && value - h < lo_limit) {
        low = lo_limit;
        high = lo_limit + 2.0 * h;
    } else {
        low = value - h;
        if (hasMax && value + h > hi_limit) {
            high = hi_limit;
            low = hi_limit - 2.0 * h;
        } else {
            high = value + h;
        }
    }
    OptimizerValue point(v);
    // The probe is a copy of v with only its position changed; decimals of -2 are stored as -1 for
    // the probe.
    point.set(low, v.decimals() == -2 ? -1 : v.decimals());
    const double fLow = objective.evaluate(&point, 1);
    point.set(high, v.decimals() == -2 ? -1 : v.decimals());
    const double fHigh = objective.evaluate(&point, 1);
    // A missing result at either probe leaves the sensitivity missing rather than computing from
    // it.
    if (isMissingObjective(fLow) || isMissingObjective(fHigh)) {
        sensitivity_.set(kMissingValue, -2);
        return;
    }
    // A zero objective at the low probe cannot be divided by: both zero gives 0, otherwise 1e10
    // carrying the sign of fHigh.
    if (fLow != 0.0)
        sensitivity_.set((fHigh - fLow) / fLow * 100.0, 1);
    else if (fHigh == 0.0)
        sensitivity_.set(0.0, 0);
    else
        sensitivity_.set(fHigh > 0.0 ? 1e10 : -1e10, 0);
}

// There is no duplicate check; the same observer attached twice is notified twice per change.
void OptimizerParameter::attach(OptimizerParameterObserver *observer) {
    observers_.push_back(observer);
}

void OptimizerParameter::detach(OptimizerParameterObserver *observer) {
    detachFrom(observers_, observer);
}

// ---- Optimizer ----

Optimizer::Optimizer()
    : start_(DefaultWindow::defaultStart()), end_(DefaultWindow::defaultEnd()) {
    // Room for 30 iteration values up front, so short searches do not reallocate while recording.
    iterations_.reserve(30);
}

// A copy starts with both flags set, so it counts as unsaved with stale results; objective
// function and search method are fresh objects made from the source's kinds, and observers are not
// copied.
Optimizer::Optimizer(const Optimizer &other)
    : name_(other.name_), start_(other.start_), end_(other.end_),
      objectiveValue_(other.objectiveValue_), resultsOutOfDate_(1), needsSaving_(1) {
    if (other.objective_)
        objective_ = makeObjectiveFunction(other.objective_->kind());
    if (other.search_)
        search_ = makeSearchMethod(other.search_->kind());
    iterations_.reserve(30);
}

Optimizer::~Optimizer() = default;

int Optimizer::saveValues(std::ostream &, int) {
    std::cerr << "no code for Optimizer::saveValues\n";
    return -1;
}

// Replaces the previous search method, so any pointer obtained earlier from searchMethod() no
// longer points to a live object.
void Optimizer::setSearchMethod(int kind) {
    search_ = makeSearchMethod(kind);
    markChanged();
}

void Optimizer::setSearchMethodByName(const std::string &name) {
    // A name with no kind is ignored, with no change and no markChanged.
    if (const std::optional<int> kind = kindOfName(searchMethodNames(), name))
        setSearchMethod(*kind);
}

void Optimizer::setObjectiveFunction(int kind) {
    objective_ = makeObjectiveFunction(kind);
    markChanged();
}

void Optimizer::setObjectiveFunctionByName(const std::string &name) {
    if (const std::optional<int> kind = kindOfName(objectiveFunctionNames(), name))
        setObjectiveFunction(*kind);
}

void Optimizer::setStartTime(const DateTime &time) {
    start_ = time;
    markChanged();
}

void Optimizer::setEndTime(const DateTime &time) {
    end_ = time;
    markChanged();
}

int Optimizer::setObjectiveFunctionValue(const std::string &text) {
    return objectiveValue_.setText(text);
}

// Both flags are set before observers are told, so an observer reading needsSaving or
// resultsOutOfDate during trialChanged sees 1; observers are called over a copy of the list.
void Optimizer::markChanged() {
    needsSaving_ = resultsOutOfDate_ = 1;
    const auto snapshot = observers_;
    for (TrialObserver *o : snapshot)
        o->trialChanged();
}

void Optimizer::markParameterListChanged() {
    needsSaving_ = resultsOutOfDate_ = 1;
    const auto snapshot = observers_;
    for (TrialObserver *o : snapshot)
        o->parameterListChanged();
}

void Optimizer::attach(TrialObserver *observer) {
    observers_.push_back(observer);
}

void Optimizer::detach(TrialObserver *observer) {
    detachFrom(observers_, observer);
}

} // namespace tal
