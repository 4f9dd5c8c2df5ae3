// BasinOptimizer: an optimisation trial of a basin model at one location, working on its own
// copies of the location and of every element upstream of it.
#pragma once

#include "tal/core/KeywordBlock.h"
#include "tal/core/ParameterValue.h"
#include "tal/optimizer/BasinOptimizerParameter.h"
#include "tal/optimizer/LocalFlowPattern.h"
#include "tal/optimizer/Optimizer.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tal {

class BasinManager;
class ElementObserver;
class HydrologicElement;
class PrecipManager;

// The figures of a trial's results block.
struct TrialSummary {
    PrecisionNumber objectiveValue;
    PrecisionNumber simulatedPeak, observedPeak;
    DateTime simulatedPeakTime{kGranularityMinute}, observedPeakTime{kGranularityMinute};
    PrecisionNumber simulatedVolume, observedVolume;
};

class BasinOptimizer : public Optimizer {
public:
    BasinOptimizer(BasinManager &basin, HydrologicElement &location);
    // A new trial that starts from another: same kinds, window, loss kind, percent missing
    // and parameters (bound to this trial's own copies), and a local flow pattern of its own.
    BasinOptimizer(const BasinOptimizer &other);
    ~BasinOptimizer() override;

    int prepare() override;
    int setParameters(const OptimizerValue *values, int count, double &penalty) override;
    int saveValues(std::ostream &out, int withResults) override;

    BasinManager &basin() const { return *basin_; }
    std::string basinName() const;
    HydrologicElement *location() const { return location_; }
    const std::vector<std::unique_ptr<HydrologicElement>> &elements() const { return elements_; }
    std::vector<HydrologicElement *> elementList() const;
    HydrologicElement *element(const std::string &name) const;

    std::vector<std::string> componentNames() const;
    // The names that fit the component; empty when there are none.
    std::vector<std::string> parameterNames(const std::string &component);
    BasinOptimizerParameter *addParameter(const std::string &component, const std::string &name);
    BasinOptimizerParameter *basinParameter(int index) const;

    int setPercentMissing(const std::string &text);
    int setPercentMissing(const PrecisionNumber &number);
    const ParameterValue &percentMissing() const { return percentMissing_; }
    int validatePercentMissing();
    int estimatedComputeCount() const;

    int updateFromBasin(BasinManager &basin);
    int elementMethodChanged(HydrologicElement &basinElement);
    void dropInvalidParameters(HydrologicElement &copy);
    int isOptimized();
    int optimizedFlag() const { return optimisedFlag_; }
    void setReloadResults(int flag);
    void setElementWindows(const DateTime &start, const DateTime &end, const std::string &id);
    void setMetModel(PrecipManager *met);

    int computeSensitivities();
    int applyOptimizedValues();
    int fillSummary(TrialSummary &summary);

    // Readers of the trial's block in its ".optim" file; -1 when a parameter could not be
    // bound (the rest of the block is then not read).
    int readParameterKeys(KeywordList &lines);
    void readResultKeys(KeywordList &lines);

    LocalFlowPattern *createLocalFlowPattern();
    LocalFlowPattern *localFlowPattern() const { return pattern_.get(); }
    int commonLossKind() const { return commonLossKind_; }
    // The observed flow read by the last prepare.
    const std::vector<double> &observedFlows() const { return observed_; }

private:
    void copyNetwork();
    // Recomputes the copies from the preparation on: 0, or the first failure.
    int recompute();
    // Hands the simulated series (the outflow, or the combined flow) to the objective.
    int bindSimulated();
    int searchWithSteps(BasinOptimizerParameter &step, SearchMethod &method);
    int stepOnlySearch(BasinOptimizerParameter &step);
    void putValue(BasinOptimizerParameter &p, const PrecisionNumber &value);
    void resetSoilMoistureStates();
    int firstSubbasinLossKind() const;

    BasinManager *basin_;
    std::string locationName_;
    std::vector<std::unique_ptr<HydrologicElement>> elements_;
    // On the basin model's own elements of the copies: their method notices reach
    // elementMethodChanged.
    std::vector<std::unique_ptr<ElementObserver>> observers_;
    HydrologicElement *location_ = nullptr;
    int optimisedFlag_ = 0;
    std::unique_ptr<LocalFlowPattern> pattern_;
    int commonLossKind_ = 200;
    ParameterValue percentMissing_{74, kBasinModelKind};
    std::vector<double> observed_;
    DateTime windowStart_{kGranularityMinute};
    DateTime windowEnd_{kGranularityMinute};
    std::string windowId_;
};

} // namespace tal
