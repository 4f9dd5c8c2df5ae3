// GriddedSCSLoss: the SCS curve-number loss of a gridded subbasin, whose cells bring their own
// curve numbers; the method scales the cells' potential retention and sets their abstraction.
#pragma once

#include "tal/methods/LossRateMethod.h"

namespace tal {

class GriddedSCSLoss : public LossRateMethod {
public:
    static constexpr int kCode = 207;
    explicit GriddedSCSLoss(MethodOwner &owner);
    GriddedSCSLoss(const GriddedSCSLoss &other, MethodOwner &owner);
    int type() const override { return kCode; }
    std::unique_ptr<LossRateMethod> clone(MethodOwner &owner) const override;
    static Table parameterTable();
    Table parameters() const override { return parameterTable(); }
    void setUnitSystem(int unitSystem) override;
    int hasParameters() const override;
    int validate() override;
    int initialise(int &) override { return 0; }
    // The cells compute; called on the method itself it is an error.
    int compute() override;
    int copyParameters(const LossRateMethod &other) override;
    void writeParameters(std::ostream &os) override;
    void saveState(std::ostream &os) override;
    int computeBlock(const double *, int, double *) override { return compute(); }

    int setPotentialRetentionScaleFactor(const std::string &text);
    int setInitialAbstractionRatio(const std::string &text);
    const ParameterValue &potentialRetentionScaleFactor() const { return scaleFactor_; }
    const ParameterValue &initialAbstractionRatio() const { return abstractionRatio_; }

protected:
    bool takeKey(const KeywordLine &line) override;

private:
    ParameterValue scaleFactor_;
    ParameterValue abstractionRatio_;
};

} // namespace tal
