// RecessionBaseflow: an initial baseflow that recedes exponentially; below a threshold after
// a peak the total flow itself recedes.
#pragma once

#include "tal/methods/BaseflowMethod.h"

namespace tal {

class RecessionBaseflow : public BaseflowMethod {
public:
    static constexpr int kCode = 402;
    // Forms of the initial flow and of the threshold.
    static constexpr int kGiven = 0, kPerArea = 1, kNotChosen = 2;
    static constexpr int kThresholdFlow = 0, kRatioToPeak = 1;

    explicit RecessionBaseflow(MethodOwner &owner);
    RecessionBaseflow(const RecessionBaseflow &other, MethodOwner &owner);

    int type() const override { return kCode; }
    static Table parameterTable();
    Table parameters() const override { return parameterTable(); }
    std::unique_ptr<BaseflowMethod> clone(MethodOwner &owner) const override;
    void setUnitSystem(int unitSystem) override;
    int validate() override;
    int initialise(int &startFromState) override;
    int copyParameters(const BaseflowMethod &other) override;
    void writeParameters(std::ostream &os) override;
    void saveState(std::ostream &os) override;
    int loadState(StateTokens &tokens) override;
    void readKeys(KeywordList &lines) override;
    int beginBlocks() override;
    int computeBlock(const double *direct, int count, const DateTime &firstTime, int step,
                     double *baseflow, double *total) override;

    int setRecessionFactor(const std::string &text);
    int setInitialFlow(const std::string &text);
    int setFlowAreaRatio(const std::string &text);
    int setThresholdFlow(const std::string &text);
    int setFlowToPeakRatio(const std::string &text);
    int setRecessionFactorValue(const PrecisionNumber &number);
    int setInitialFlowValue(const PrecisionNumber &number);
    int setFlowAreaRatioValue(const PrecisionNumber &number);
    int setThresholdFlowValue(const PrecisionNumber &number);
    int setFlowToPeakRatioValue(const PrecisionNumber &number);

    const ParameterValue &recessionFactor() const { return factor_; }
    const ParameterValue &initialFlow() const { return initialFlow_; }
    const ParameterValue &flowAreaRatio() const { return flowPerArea_; }
    const ParameterValue &thresholdFlow() const { return threshold_; }
    const ParameterValue &flowToPeakRatio() const { return ratioToPeak_; }
    int initialFlowForm() const { return initialForm_; }
    int thresholdForm() const { return thresholdForm_; }
    // The receding flow (cms) carried from block to block and into the state.
    double recessionFlow() const { return recessionFlow_; }

protected:
    // One error per unset or out-of-range recession factor and initial flow.
    int validateFactorAndInitialFlow();
    bool takeCommonKey(const KeywordLine &line);
    // The start flow of a run that does not start from a state, in cms.
    double initialFlowCms() const;
    int setWithForm(ParameterValue &p, const std::string &text, int &form, int value);
    int setWithForm(ParameterValue &p, const PrecisionNumber &number, int &form, int value);
    void copyRecessionFields(const RecessionBaseflow &other);

    ParameterValue factor_;
    ParameterValue initialFlow_;
    ParameterValue flowPerArea_;
    ParameterValue threshold_;
    ParameterValue ratioToPeak_;
    int initialForm_ = kNotChosen;
    int thresholdForm_ = kNotChosen;
    double recessionFlow_ = kMissingValue;
    ParameterValue savedRecessionFlow_;
    // The largest total flow since the direct runoff was last not positive (cms).
    double peak_ = 0.0;
    double savedPeak_ = 0.0;
};

} // namespace tal
