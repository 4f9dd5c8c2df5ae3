// MonthlyConstantBaseflow: a constant baseflow for each calendar month.
#pragma once

#include "tal/methods/BaseflowMethod.h"

namespace tal {

// Baseflow taken from a per-month flow table, added to the direct runoff ordinate by ordinate.
class MonthlyConstantBaseflow : public BaseflowMethod {
public:
    static constexpr int kCode = 403;

    explicit MonthlyConstantBaseflow(MethodOwner &owner);
    MonthlyConstantBaseflow(const MonthlyConstantBaseflow &other, MethodOwner &owner);

    int type() const override { return kCode; }
    std::unique_ptr<BaseflowMethod> clone(MethodOwner &owner) const override;
    void setUnitSystem(int unitSystem) override;
    int validate() override;
    // There is no state: a run from a saved state computes the same as a fresh one.
    int initialise(int &) override { return 0; }
    int copyParameters(const BaseflowMethod &other) override;
    void writeParameters(std::ostream &os) override;
    void readKeys(KeywordList &lines) override;
    int computeBlock(const double *direct, int count, const DateTime &firstTime, int step,
                     double *baseflow, double *total) override;

    int setMonthlyFlows(PrecisionNumberArray &flows);
    void getMonthlyFlows(PrecisionNumberArray &flows) const;
    // This is read access to the flows themselves, without the copy that getMonthlyFlows makes.
    const MonthlyValues &monthlyFlows() const { return flows_; }

private:
    // Copied whole by the copy constructor and copyParameters, and indexed by month in
    // computeBlock.
    MonthlyValues flows_;
};

} // namespace tal
