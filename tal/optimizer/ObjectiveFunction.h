// ObjectiveFunction and its six kinds: how far a simulated hydrograph lies from the observed
// one over a trial's objective window.
#pragma once

#include "tal/optimizer/OptimizerKindName.h"

#include "tal/core/DateTime.h"
#include "tal/core/MissingValue.h"
#include "tal/core/ParameterValue.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tal {

class Optimizer;
class TimeSeriesRecord;

enum ObjectiveKind {
    kObjectiveUnspecified = 0,
    kObjectivePeakWeightedRms = 1,
    kObjectiveSumSquaredResiduals = 2,
    kObjectiveSumAbsoluteResiduals = 3,
    kObjectivePercentErrorPeak = 4,
    kObjectivePercentErrorVolume = 5,
    kObjectiveTimeWeightedRms = 6,
};

// The program-wide name table of objective functions, codes 1 to 6 in order.
const std::vector<OptimizerKindName> &objectiveFunctionNames();
std::string objectiveFunctionKindName(int kind);

// True for the missing value (and anything a penalty might have made of it).
inline bool isMissingObjective(double v) {
    return v <= kMissingValue * 0.1;
}

// The series and indexes one value is computed over.
struct ObjectiveWindow {
    const double *simulated = nullptr; // s[0..count-1]
    int count = 0;
    const std::vector<double> *observed = nullptr; // o[i]; missing beyond its end
    int first = 0;                                 // i1
    int last = -1;                                 // i2
    int intervalMinutes = 0;                       // Δ

    double observedAt(int i) const {
        return observed && i >= 0 && i < static_cast<int>(observed->size())
                   ? (*observed)[static_cast<std::size_t>(i)]
                   : kMissingValue;
    }
    bool valid(int i) const { return observedAt(i) != kMissingValue; }
};

class ObjectiveFunction {
public:
    ObjectiveFunction() = default;
    ObjectiveFunction(const ObjectiveFunction &) = delete;
    ObjectiveFunction &operator=(const ObjectiveFunction &) = delete;
    virtual ~ObjectiveFunction() = default;

    void setStartTime(const DateTime &time) { start_ = time; }
    void setEndTime(const DateTime &time) { end_ = time; }
    const DateTime &startTime() const { return start_; }
    const DateTime &endTime() const { return end_; }
    // The simulated series read from its record at every value.
    void setSimulated(TimeSeriesRecord *record);
    // A simulated series held in memory by its owner (a trial's combined flow, a test's).
    void setSimulatedValues(const double *values, int count, const DateTime &seriesStart,
                            int intervalMinutes);
    void setObserved(const std::vector<double> *observed) { observed_ = observed; }
    void setOptimizer(Optimizer *optimizer) { optimizer_ = optimizer; }
    Optimizer *optimizer() const { return optimizer_; }

    // Hands the values to the trial (which recomputes the model and gives the constraint
    // penalty), computes the value and records it. -1e38 for a failed recompute.
    double evaluate(const OptimizerValue *values, int count);
    // The value on the current simulated series; -1e38 when it cannot be computed.
    virtual double value();

    virtual int kind() const { return kObjectiveUnspecified; }
    std::string kindName() const { return objectiveFunctionKindName(kind()); }

    // The values of the evaluation in progress; null outside evaluate.
    const OptimizerValue *currentValues() const { return currentValues_; }
    int currentCount() const { return currentCount_; }

    // The kind's measure over the window's indexes.
    virtual double valueOver(const ObjectiveWindow &window) const { return kMissingValue; }

protected:
    // The window as indexes into the simulated series; false when there is no series.
    bool window(ObjectiveWindow &w);

private:
    DateTime start_{kGranularityMinute};
    DateTime end_{kGranularityMinute};
    TimeSeriesRecord *record_ = nullptr;
    const double *memoryValues_ = nullptr;
    int memoryCount_ = 0;
    DateTime memoryStart_{kGranularityMinute};
    int memoryInterval_ = 0;
    const std::vector<double> *observed_ = nullptr;
    Optimizer *optimizer_ = nullptr;
    const OptimizerValue *currentValues_ = nullptr;
    int currentCount_ = 0;
};

class PeakWeightedRMSError : public ObjectiveFunction {
public:
    int kind() const override { return kObjectivePeakWeightedRms; }
    double valueOver(const ObjectiveWindow &w) const override;
};

class SumSquaredResiduals : public ObjectiveFunction {
public:
    int kind() const override { return kObjectiveSumSquaredResiduals; }
    double valueOver(const ObjectiveWindow &w) const override;
};

class SumAbsoluteResiduals : public ObjectiveFunction {
public:
    int kind() const override { return kObjectiveSumAbsoluteResiduals; }
    double valueOver(const ObjectiveWindow &w) const override;
};

class PercentErrorPeak : public ObjectiveFunction {
public:
    int kind() const override { return kObjectivePercentErrorPeak; }
    double valueOver(const ObjectiveWindow &w) const override;
};

class PercentErrorVolume : public ObjectiveFunction {
public:
    int kind() const override { return kObjectivePercentErrorVolume; }
    double valueOver(const ObjectiveWindow &w) const override;
};

class TimeWeightedRMSError : public ObjectiveFunction {
public:
    int kind() const override { return kObjectiveTimeWeightedRms; }
    double valueOver(const ObjectiveWindow &w) const override;
};

// A new function of the kind; null for a kind outside 1 to 6.
std::unique_ptr<ObjectiveFunction> makeObjectiveFunction(int kind);

} // namespace tal
