// The none loss: excess equals precipitation; no impervious area and no state.
#include "tal/methods/NoLoss.h"

#include <algorithm>

namespace tal {

NoLoss::NoLoss(MethodOwner &owner) : LossRateMethod(owner) {
    percentImpervious_ = ParameterValue(percentImpervious_.parameterCode(), kBasinModelKind);
}

std::unique_ptr<LossRateMethod> NoLoss::clone(MethodOwner &owner) const {
    return std::make_unique<NoLoss>(*this, owner);
}

int NoLoss::copyParameters(const LossRateMethod &other) {
    return other.type() == kCode ? 0 : other.type();
}

int NoLoss::computeBlock(const double *precipitation, int count, double *excess) {
    std::copy(precipitation, precipitation + count, excess);
    return 0;
}

} // namespace tal
