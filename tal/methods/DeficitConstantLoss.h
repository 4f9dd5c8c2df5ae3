// DeficitConstantLoss: a soil moisture deficit absorbs rain until it is filled, then rain is
// lost at a constant rate; in dry steps the deficit recovers at a monthly rate.
#pragma once

#include "tal/core/TimeSeries.h"
#include "tal/methods/LossRateMethod.h"

#include <array>

namespace tal {

class DeficitConstantLoss : public LossRateMethod {
public:
    static constexpr int kCode = 206;

    explicit DeficitConstantLoss(MethodOwner &owner);
    DeficitConstantLoss(const DeficitConstantLoss &other, MethodOwner &owner);

    int type() const override { return kCode; }
    std::unique_ptr<LossRateMethod> clone(MethodOwner &owner) const override;
    void setUnitSystem(int unitSystem) override;
    static Table parameterTable();
    Table parameters() const override { return parameterTable(); }
    int hasParameters() const override { return anyParameterSet(); }
    int validate() override;
    int initialise(int &startFromState) override;
    // The common frame, writing the deficit, infiltration and recovered-deficit series too.
    int compute() override;
    int copyParameters(const LossRateMethod &other) override;
    void writeParameters(std::ostream &os) override;
    void saveState(std::ostream &os) override;
    int loadState(StateTokens &tokens) override;
    void readKeys(KeywordList &lines) override;
    int beginBlocks() override;
    int computeBlock(const double *precipitation, int count, double *excess) override;

    // One step ending at time: updates deficit (mm) and fills the step's infiltration,
    // recovered deficit and excess (mm). Grid cells call it with their own deficit.
    void step(const DateTime &time, int minutes, double precipitation, double &deficit,
              double &infiltration, double &recovered, double &excess) const;

    int setInitialDeficit(const std::string &text);
    int setMaximumDeficit(const std::string &text);
    int setConstantLossRate(const std::string &text);
    int setRecoveryFactor(const std::string &text);
    int setInitialMoistureIncrement(const std::string &text);
    int setInitialDeficitValue(const PrecisionNumber &number);
    int setMaximumDeficitValue(const PrecisionNumber &number);
    int setConstantLossRateValue(const PrecisionNumber &number);
    int setRecoveryFactorValue(const PrecisionNumber &number);
    int setInitialMoistureIncrementValue(const PrecisionNumber &number);
    // The first count (at most 12) monthly rates, January first; 0.
    int setRecoveryRates(const std::string *texts, int count);
    int getRecoveryRates(PrecisionNumberArray &rates) const;

    const ParameterValue &initialDeficit() const { return initialDeficit_; }
    const ParameterValue &maximumDeficit() const { return maximumDeficit_; }
    const ParameterValue &constantLossRate() const { return constantRate_; }
    const ParameterValue &recoveryFactor() const { return recoveryFactor_; }
    const ParameterValue &recoveryRate(int month) const { return rates_.at(month); }
    const ParameterValue &initialMoistureIncrement() const { return increment_; }
    // The current deficit, mm.
    double moistureDeficit() const { return deficit_; }
    // Of the last block computed: the deficit at its start and after each step (count + 1),
    // and each step's infiltration and recovered deficit (mm).
    const std::vector<double> &blockDeficits() const { return deficits_; }
    const std::vector<double> &blockInfiltration() const { return infiltration_; }
    const std::vector<double> &blockRecovered() const { return recovered_; }
    TimeSeriesRecord &deficitRecord() { return deficitRecord_; }

protected:
    bool takeKey(const KeywordLine &line) override;

private:
    TimeSeriesRecord deficitRecord_;
    ParameterValue constantRate_;
    ParameterValue initialDeficit_;
    ParameterValue maximumDeficit_;
    ParameterValue recoveryFactor_;
    std::array<ParameterValue, 12> rates_;
    double deficit_ = kMissingValue;
    ParameterValue savedDeficit_;
    ParameterValue increment_;
    // Of the compute in hand.
    int step_ = 0;
    DateTime nextTime_;
    std::vector<double> deficits_, infiltration_, recovered_;
};

} // namespace tal
