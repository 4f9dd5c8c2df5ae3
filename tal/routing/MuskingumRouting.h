// MuskingumRouting: the reach's inflow through equal Muskingum subreaches of travel time K.
#pragma once

#include "tal/routing/RoutingMethod.h"

#include <climits>
#include <vector>

namespace tal {

// Every block goes through routeContinuing, inherited from RoutingMethod, so routing carries on
// from whatever state the previous block left instead of starting over. clone builds the copy
// through the two-argument constructor, which takes this object's settings and binds them to the
// new owner.
class MuskingumRouting : public RoutingMethod {
public:
    // INT_MIN lies below every possible count of subreaches, so it can never be mistaken for a
    // count that was actually given.
    static constexpr int kStepsUnset = INT_MIN;
    static constexpr int kMaxSteps = 1000;

    explicit MuskingumRouting(RoutingHost *owner);
    MuskingumRouting(const MuskingumRouting &other, RoutingHost *owner);

    int kind() const override { return kRouteMuskingum; }
    static Table parameterTable();
    Table parameters() const override { return parameterTable(); }
    int validate() override;
    int prepare(int &startFromState) override;
    void copyFrom(const RoutingMethod &other) override;
    std::unique_ptr<RoutingMethod> clone(RoutingHost *owner) const override {
        return std::make_unique<MuskingumRouting>(*this, owner);
    }
    void write(std::ostream &out) override;
    void readKeys(KeywordList &lines) override;
    void saveState(std::ostream &out) override;
    int loadState(std::istream &in) override;

    int setK(const std::string &text) { return setParameterText(k_, text); }
    // Each K and X setter takes either text or a parsed number and answers the status code
    // returned by setParameterText or setParameterNumber.
    int setK(const PrecisionNumber &number) { return setParameterNumber(k_, number); }
    int setX(const std::string &text) { return setParameterText(x_, text); }
    int setX(const PrecisionNumber &number) { return setParameterNumber(x_, number); }
    int setSteps(const std::string &text);
    int setStepsValue(int steps);

    const ParameterValue &k() const { return k_; }
    const ParameterValue &x() const { return x_; }
    int steps() const { return steps_; }
    const std::vector<double> &state() const { return state_; }

protected:
    int beginRoute() override;
    int routeBlock(const double *inflow, int count, double *outflow) override {
        return routeContinuing(inflow, count, outflow);
    }
    int routeFromState(const double *inflow, int count, double *outflow) override;

private:
    ParameterValue k_;
    ParameterValue x_;
    // The reach has one subreach until a count is set, so by default it is routed as a single
    // segment.
    int steps_ = 1;
    std::vector<double> state_;
    std::vector<double> saved_;
    int startFromInflow_ = 1;
};

} // namespace tal
