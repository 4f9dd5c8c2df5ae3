// NoLoss: the loss method "None", whose excess is the precipitation.
#pragma once

#include "tal/methods/LossRateMethod.h"

namespace tal {

class NoLoss : public LossRateMethod {
public:
    static constexpr int kCode = 201;

    // The inherited percent impervious is rebuilt as a new value that keeps only its parameter
    // code.
    explicit NoLoss(MethodOwner &owner);
    NoLoss(const NoLoss &other, MethodOwner &owner) : LossRateMethod(other, owner) {}

    int type() const override { return kCode; }
    std::unique_ptr<LossRateMethod> clone(MethodOwner &owner) const override;
    int validate() override { return 0; }
    int initialise(int &) override { return 0; }
    int copyParameters(const LossRateMethod &other) override;
    // No keys are read, so none of the element block's lines are marked taken.
    void readKeys(KeywordList &) override {}
    // The precipitation is copied ordinate for ordinate into the excess, missing values included.
    int computeBlock(const double *precipitation, int count, double *excess) override;
};

} // namespace tal
