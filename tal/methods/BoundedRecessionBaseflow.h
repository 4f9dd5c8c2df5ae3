// BoundedRecessionBaseflow: an exponentially receding baseflow bounded by a monthly limit.
#pragma once

#include "tal/methods/RecessionBaseflow.h"

namespace tal {

class BoundedRecessionBaseflow : public RecessionBaseflow {
public:
    static constexpr int kCode = 405;

    explicit BoundedRecessionBaseflow(MethodOwner &owner);
    BoundedRecessionBaseflow(const BoundedRecessionBaseflow &other, MethodOwner &owner);

    int type() const override { return kCode; }
    static Table parameterTable();
    Table parameters() const override { return parameterTable(); }
    std::unique_ptr<BaseflowMethod> clone(MethodOwner &owner) const override;
    void setUnitSystem(int unitSystem) override;
    int validate() override;
    int copyParameters(const BaseflowMethod &other) override;
    void writeParameters(std::ostream &os) override;
    void saveState(std::ostream &os) override;
    void readKeys(KeywordList &lines) override;
    int beginBlocks() override;
    int computeBlock(const double *direct, int count, const DateTime &firstTime, int step,
                     double *baseflow, double *total) override;

    int setMonthlyLimits(PrecisionNumberArray &limits);
    void getMonthlyLimits(PrecisionNumberArray &limits) const;
    const MonthlyValues &monthlyLimits() const { return limits_; }

private:
    MonthlyValues limits_;
    // The first ordinate of a compute takes the start flow; each later one recedes from it.
    bool atFirstOrdinate_ = true;
};

} // namespace tal
