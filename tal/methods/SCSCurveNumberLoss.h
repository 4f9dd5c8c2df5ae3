// SCSCurveNumberLoss: excess from cumulative precipitation by the SCS curve-number relation.
#pragma once

#include "tal/methods/LossRateMethod.h"

namespace tal {

// Holds the curve number and an optional initial abstraction as parameters. It carries cumulative
// precipitation from block to block and through saved state.
class SCSCurveNumberLoss : public LossRateMethod {
public:
    static constexpr int kCode = 204;

    explicit SCSCurveNumberLoss(MethodOwner &owner);
    SCSCurveNumberLoss(const SCSCurveNumberLoss &other, MethodOwner &owner);

    int type() const override { return kCode; }
    std::unique_ptr<LossRateMethod> clone(MethodOwner &owner) const override;
    static Table parameterTable();
    Table parameters() const override { return parameterTable(); }
    // The method counts as having parameters when any entry of its table is set.
    int hasParameters() const override { return anyParameterSet(); }
    int initialise(int &startFromState) override;
    void saveState(std::ostream &os) override;
    int loadState(StateTokens &tokens) override;
    int beginBlocks() override;
    int computeBlock(const double *precipitation, int count, double *excess) override;

    int setCurveNumber(const std::string &text);
    int setInitialAbstraction(const std::string &text);
    int setCurveNumberValue(const PrecisionNumber &number);
    int setInitialAbstractionValue(const PrecisionNumber &number);
    const ParameterValue &curveNumber() const { return curveNumber_; }
    const ParameterValue &initialAbstraction() const { return initialAbstraction_; }
    // Millimetres of precipitation since the start of the event.
    double cumulativePrecipitation() const { return cumulative_; }
    // The initial abstraction the compute in hand uses, in millimetres.
    double abstractionInUse() const { return abstractionMm_; }

private:
    ParameterValue curveNumber_;
    ParameterValue initialAbstraction_;
    // This holds a missing value until initialise sets it to 0 or to the loaded state.
    double cumulative_ = kMissingValue;
    ParameterValue savedCumulative_;
    // beginBlocks recomputes this before each run, either from the given abstraction or from 0.2
    // of retention.
    double abstractionMm_ = 0.0;
};

} // namespace tal
