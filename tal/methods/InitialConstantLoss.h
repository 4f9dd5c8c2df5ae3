// InitialConstantLoss: rain fills an initial loss, then loses at a constant rate.
#pragma once

#include "tal/methods/LossRateMethod.h"

namespace tal {

// Each block fills the remaining initial loss first and then loses at the rate fixed by
// beginBlocks. The remaining depth carries over from one block to the next.
class InitialConstantLoss : public LossRateMethod {
public:
    static constexpr int kCode = 203;

    explicit InitialConstantLoss(MethodOwner &owner);
    InitialConstantLoss(const InitialConstantLoss &other, MethodOwner &owner);

    int type() const override { return kCode; }
    std::unique_ptr<LossRateMethod> clone(MethodOwner &owner) const override;
    static Table parameterTable();
    Table parameters() const override { return parameterTable(); }
    int hasParameters() const override { return anyParameterSet(); }
    // A startFromState of 1 starts from savedInitialLoss; any other value starts from the full
    // initial loss.
    int initialise(int &startFromState) override;
    void saveState(std::ostream &os) override;
    // Fills savedInitialLoss from one state section, and initialise uses it later.
    int loadState(StateTokens &tokens) override;
    int beginBlocks() override;
    // beginBlocks must run first, because it sets the step and the rate this method uses.
    int computeBlock(const double *precipitation, int count, double *excess) override;

    int setInitialLoss(const std::string &text);
    int setConstantLossRate(const std::string &text);
    int setInitialLossValue(const PrecisionNumber &number);
    int setConstantLossRateValue(const PrecisionNumber &number);
    const ParameterValue &initialLoss() const { return initialLoss_; }
    const ParameterValue &constantLossRate() const { return constantRate_; }
    // Millimetres of the initial loss not yet filled.
    double remainingInitialLoss() const { return remaining_; }
    const ParameterValue &savedInitialLoss() const { return savedInitialLoss_; }

private:
    ParameterValue constantRate_;
    ParameterValue initialLoss_;
    // Missing until initialise runs; after that, each successful block sets it to the depth left
    // at the block's end.
    double remaining_ = kMissingValue;
    // Held in metric; written by loadState and read by initialise when startFromState is 1.
    ParameterValue savedInitialLoss_;
    // Of the compute in hand.
    int step_ = 0;
    // The metric constant rate, fixed by beginBlocks for the whole compute.
    double rateMmPerHour_ = 0.0;
};

} // namespace tal
