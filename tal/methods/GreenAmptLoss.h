// GreenAmptLoss: an initial loss, then Green and Ampt infiltration with ponding.
#pragma once

#include "tal/methods/LossRateMethod.h"

namespace tal {

// Keeps the four parameters, the running state carried from block to block, and a separate saved
// state. loadState fills the saved state, and initialise copies it into the running state only
// when resuming.
class GreenAmptLoss : public LossRateMethod {
public:
    // Returned by type(). loadState compares a state line's method kind with it, and
    // createCellLoss uses it to choose the cell class.
    static constexpr int kCode = 205;

    explicit GreenAmptLoss(MethodOwner &owner);
    // Builds a copy that reports to a different owner; clone uses it.
    GreenAmptLoss(const GreenAmptLoss &other, MethodOwner &owner);

    int type() const override { return kCode; }
    std::unique_ptr<LossRateMethod> clone(MethodOwner &owner) const override;
    static Table parameterTable();
    Table parameters() const override { return parameterTable(); }
    int hasParameters() const override { return anyParameterSet(); }
    int initialise(int &startFromState) override;
    void saveState(std::ostream &os) override;
    int loadState(StateTokens &tokens) override;
    int beginBlocks() override;
    int computeBlock(const double *precipitation, int count, double *excess) override;

    int setInitialLoss(const std::string &text);
    int setMoistureDeficit(const std::string &text);
    int setWettingFrontSuction(const std::string &text);
    int setHydraulicConductivity(const std::string &text);
    int setInitialLossValue(const PrecisionNumber &number);
    int setMoistureDeficitValue(const PrecisionNumber &number);
    int setWettingFrontSuctionValue(const PrecisionNumber &number);
    int setHydraulicConductivityValue(const PrecisionNumber &number);
    const ParameterValue &initialLoss() const { return initialLoss_; }
    const ParameterValue &moistureDeficit() const { return deficit_; }
    const ParameterValue &wettingFrontSuction() const { return suction_; }
    const ParameterValue &hydraulicConductivity() const { return conductivity_; }
    // Millimetres of the initial loss not yet filled, and infiltrated since it was filled.
    double remainingInitialLoss() const { return remaining_; }
    double cumulativeInfiltration() const { return infiltration_; }

private:
    ParameterValue initialLoss_;
    ParameterValue deficit_;
    ParameterValue suction_;
    ParameterValue conductivity_;
    // Both stay kMissingValue until initialise gives them their starting values.
    double remaining_ = kMissingValue;
    double infiltration_ = kMissingValue;
    // Metric values read from a state file. They are used only when initialise is asked to resume.
    ParameterValue savedRemaining_;
    ParameterValue savedInfiltration_;
    // Of the compute in hand.
    int step_ = 0;
};

} // namespace tal
