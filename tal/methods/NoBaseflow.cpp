// The none baseflow: zero baseflow, outflow equal to the direct runoff.
#include "tal/methods/NoBaseflow.h"

namespace tal {

std::unique_ptr<BaseflowMethod> NoBaseflow::clone(MethodOwner &owner) const {
    return std::make_unique<NoBaseflow>(*this, owner);
}

int NoBaseflow::copyParameters(const BaseflowMethod &other) {
    return other.type() == kCode ? 0 : other.type();
}

int NoBaseflow::computeBlock(const double *direct, int count, const DateTime &, int,
                             double *baseflow, double *total) {
    for (int i = 0; i < count; ++i) {
        baseflow[i] = isMissing(direct[i]) ? kMissingValue : 0.0;
        total[i] = direct[i];
    }
    return 0;
}

} // namespace tal
