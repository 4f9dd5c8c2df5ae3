// NoRouting: the routing "None", whose outflow is its inflow.
#pragma once

#include "tal/routing/RoutingMethod.h"

namespace tal {

// Passes inflow straight through: routeBlock copies each block, while prepare and copyFrom do
// nothing because there are no parameters or curves to set up.
class NoRouting : public RoutingMethod {
public:
    explicit NoRouting(RoutingHost *owner) : RoutingMethod(owner) {}
    NoRouting(const NoRouting &other, RoutingHost *owner) : RoutingMethod(other, owner) {}

    int kind() const override { return kRouteNone; }
    int prepare(int &) override { return 0; }
    void copyFrom(const RoutingMethod &) override {}
    std::unique_ptr<RoutingMethod> clone(RoutingHost *owner) const override {
        return std::make_unique<NoRouting>(*this, owner);
    }
    // saveState and loadState still write and consume one line, so a state file keeps one line for
    // each element.
    void saveState(std::ostream &out) override;
    int loadState(std::istream &in) override;

protected:
    int routeBlock(const double *inflow, int count, double *outflow) override;
    // Negative inflows pass through unchanged.
    bool clipsNegativeInflows() const override { return false; }
};

} // namespace tal
