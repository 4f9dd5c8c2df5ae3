// Optimizer, the base of an optimisation trial, and OptimizerParameter, one parameter that a
// trial may vary.
#pragma once

#include "tal/core/DateTime.h"
#include "tal/core/ParameterValue.h"
#include "tal/core/PrecisionNumber.h"
#include "tal/optimizer/ObjectiveFunction.h"
#include "tal/optimizer/SearchMethod.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tal {

class Optimizer;

// Told of every change of a parameter, with the changed value.
class OptimizerParameterObserver {
public:
    virtual ~OptimizerParameterObserver() = default;
    virtual void initialValueChanged(const ParameterValue &) {}
    virtual void minimumChanged(const ParameterValue &) {}
    virtual void maximumChanged(const ParameterValue &) {}
    virtual void optimizedValueChanged(const ParameterValue &) {}
    virtual void partialDerivativeChanged(const ParameterValue &) {}
    virtual void sensitivityChanged(const ParameterValue &) {}
    virtual void lockedChanged(int) {}
};

class OptimizerParameter {
public:
    OptimizerParameter() = default;
    // The values and flags; no observers, the same optimizer.
    OptimizerParameter(const OptimizerParameter &other);
    OptimizerParameter &operator=(const OptimizerParameter &) = delete;
    virtual ~OptimizerParameter() = default;

    virtual int saveValues(std::ostream &out);

    void setOptimizer(Optimizer *optimizer) { optimizer_ = optimizer; }
    Optimizer *optimizer() const { return optimizer_; }

    // Text setters return the parse result (0 when the text was taken).
    int setInitialValue(const std::string &text);
    int setMinimum(const std::string &text);
    int setMaximum(const std::string &text);
    void setOptimizedValue(const ParameterValue &value);
    int setOptimizedValue(const std::string &text);
    int setPartialDerivative(const std::string &text);
    void setSensitivity(const ParameterValue &value);
    int setSensitivity(const std::string &text);
    void setLocked(int flag);
    void setIntegerValued(int flag) { integer_ = flag; }

    const ParameterValue &initialValue() const { return initial_; }
    const ParameterValue &minimum() const { return minimum_; }
    const ParameterValue &maximum() const { return maximum_; }
    const ParameterValue &optimizedValue() const { return optimized_; }
    const ParameterValue &partialDerivative() const { return partial_; }
    const ParameterValue &sensitivity() const { return sensitivity_; }
    int isLocked() const { return locked_; }
    int isIntegerValued() const { return integer_; }

    // The percent change of the objective across a small step around v (evaluated through the
    // objective with a one-value array).
    void computeSensitivity(ObjectiveFunction &objective, const OptimizerValue &v);

    void attach(OptimizerParameterObserver *observer);
    void detach(OptimizerParameterObserver *observer);

protected:
    // Rounds halves away from zero and keeps 0 decimals.
    void roundIfInteger(ParameterValue &value) const;
    void markOptimizerChanged();
    template <typename F> void notify(F f) {
        const auto snapshot = observers_;
        for (OptimizerParameterObserver *o : snapshot)
            f(*o);
    }

    Optimizer *optimizer_ = nullptr;
    ParameterValue initial_;
    ParameterValue minimum_;
    ParameterValue maximum_;
    ParameterValue optimized_;
    ParameterValue partial_;
    ParameterValue sensitivity_;
    int locked_ = 0;
    int integer_ = 0;
    std::vector<OptimizerParameterObserver *> observers_;
};

// Windows that show a trial.
class TrialObserver {
public:
    virtual ~TrialObserver() = default;
    virtual void trialChanged() {}
    virtual void parameterListChanged() {}
};

class Optimizer {
public:
    Optimizer();
    // Name, window and objective value; both flags set; new function and method of the same
    // kinds; no parameters (the derived class copies them) and no iterations.
    Optimizer(const Optimizer &other);
    Optimizer &operator=(const Optimizer &) = delete;
    virtual ~Optimizer();

    // Sets up and runs the optimisation: 0 for success.
    virtual int prepare() { return -1; }
    // Puts the values into the model and recomputes it; 0 when it was recomputed.
    virtual int setParameters(const OptimizerValue *values, int count, double &penalty) {
        return -1;
    }
    virtual int saveValues(std::ostream &out, int withResults);

    const std::string &name() const { return name_; }
    void setName(const std::string &name) { name_ = name; }

    void setSearchMethod(int kind);
    void setSearchMethodByName(const std::string &name);
    void setObjectiveFunction(int kind);
    void setObjectiveFunctionByName(const std::string &name);
    SearchMethod *searchMethod() const { return search_.get(); }
    ObjectiveFunction *objectiveFunction() const { return objective_.get(); }
    void setStartTime(const DateTime &time);
    void setEndTime(const DateTime &time);
    const DateTime &startTime() const { return start_; }
    const DateTime &endTime() const { return end_; }

    int setObjectiveFunctionValue(const std::string &text);
    const PrecisionNumber &objectiveFunctionValue() const { return objectiveValue_; }
    void setSaveNeeded(int flag) { needsSaving_ = flag; }
    void setResultsOutOfDate(int flag) { resultsOutOfDate_ = flag; }
    int needsSaving() const { return needsSaving_; }
    int resultsOutOfDate() const { return resultsOutOfDate_; }
    void markChanged();
    void markParameterListChanged();

    void recordIteration(double value) { iterations_.push_back(value); }
    int iterationCount() const { return static_cast<int>(iterations_.size()); }
    const std::vector<double> &iterationValues() const { return iterations_; }
    std::size_t iterationCapacity() const { return iterations_.capacity(); }

    int parameterCount() const { return static_cast<int>(parameters_.size()); }
    OptimizerParameter *parameter(int index) const {
        return parameters_[static_cast<std::size_t>(index)].get();
    }
    int optimizedCount() const { return static_cast<int>(optimized_.size()); }
    // Deletes every parameter (the manager dialog builds them again from its table).
    void deleteParameters();

    void attach(TrialObserver *observer);
    void detach(TrialObserver *observer);

protected:
    std::string name_;
    DateTime start_{kGranularityMinute};
    DateTime end_{kGranularityMinute};
    std::vector<std::unique_ptr<OptimizerParameter>> parameters_;
    // The values a search varies and the parameter each belongs to, in the same order.
    std::vector<OptimizerValue> working_;
    std::vector<OptimizerParameter *> optimized_;
    std::unique_ptr<ObjectiveFunction> objective_;
    std::unique_ptr<SearchMethod> search_;
    // One value per evaluation; a vector grows by doubling, so long searches copy little.
    std::vector<double> iterations_;
    PrecisionNumber objectiveValue_;
    int resultsOutOfDate_ = 0;
    int needsSaving_ = 0;
    std::vector<TrialObserver *> observers_;
};

} // namespace tal
