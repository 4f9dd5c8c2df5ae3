// NoBaseflow: the baseflow method "None"; the outflow is the direct runoff.
#pragma once

#include "tal/methods/BaseflowMethod.h"

namespace tal {

// Baseflow is 0 except where the direct runoff is missing, where it is missing too. The total is
// the direct runoff itself, missing values included.
class NoBaseflow : public BaseflowMethod {
public:
    static constexpr int kCode = 401;

    explicit NoBaseflow(MethodOwner &owner) : BaseflowMethod(owner) {}
    NoBaseflow(const NoBaseflow &other, MethodOwner &owner) : BaseflowMethod(other, owner) {}

    int type() const override { return kCode; }
    std::unique_ptr<BaseflowMethod> clone(MethodOwner &owner) const override;
    int initialise(int &) override { return 0; }
    // A same-type source answers 0 with nothing to copy. Any other source answers its own type
    // code.
    int copyParameters(const BaseflowMethod &other) override;
    int computeBlock(const double *direct, int count, const DateTime &firstTime, int step,
                     double *baseflow, double *total) override;
};

} // namespace tal
