// GriddedSMALoss: soil moisture accounting of a gridded subbasin. Each grid cell accounts with
// its own soil moisture unit (named in the grid-cell file); the method holds only the initial
// storages and the impervious area that every cell starts from.
#pragma once

#include "tal/methods/SMALoss.h"

namespace tal {

class GriddedSMALoss : public SMALoss {
public:
    static constexpr int kCode = 209;
    explicit GriddedSMALoss(MethodOwner &owner);
    GriddedSMALoss(const GriddedSMALoss &other, MethodOwner &owner);
    int type() const override { return kCode; }
    std::unique_ptr<LossRateMethod> clone(MethodOwner &owner) const override;
    // The initial storages and the impervious area; the units are the cells'.
    int validate() override;
    // The cells compute; called on the method itself it is an error.
    int compute() override;
    // From another gridded SMA loss: the initial storages and the impervious area.
    int copyParameters(const LossRateMethod &other) override;
    void writeParameters(std::ostream &os) override;

protected:
    // Every key of the SMA loss but the soil moisture unit.
    bool takeKey(const KeywordLine &line) override;
};

} // namespace tal
