// LagRouting: the inflow delayed by a lag time, interpolated between the inflows around it.
#pragma once

#include "tal/core/RingBuffer.h"
#include "tal/routing/RoutingMethod.h"

#include <vector>

namespace tal {

class LagRouting : public RoutingMethod {
public:
    explicit LagRouting(RoutingHost *owner);
    LagRouting(const LagRouting &other, RoutingHost *owner);

    int kind() const override { return kRouteLag; }
    static Table parameterTable();
    Table parameters() const override { return parameterTable(); }
    int prepare(int &startFromState) override;
    std::unique_ptr<RoutingMethod> clone(RoutingHost *owner) const override {
        return std::make_unique<LagRouting>(*this, owner);
    }
    void write(std::ostream &out) override;
    void readKeys(KeywordList &lines) override;
    void saveState(std::ostream &out) override;
    int loadState(std::istream &in) override;

    int setLag(const std::string &text) { return setParameterText(lag_, text); }
    int setLag(const PrecisionNumber &number) { return setParameterNumber(lag_, number); }
    void setShowLagInHours(int flag);
    const ParameterValue &lag() const { return lag_; }
    int showLagInHours() const { return showLagInHours_; }

protected:
    int routeBlock(const double *inflow, int count, double *outflow) override;

private:
    ParameterValue lag_;
    int showLagInHours_ = 0;
    RingBuffer ring_;
    // The slots read from a state line, oldest first: the lagged outflow at the saved time
    // comes from them, since the first inflow of a restarted run was pushed before the save.
    std::vector<double> savedSlots_;
    int startFromInflow_ = 1;
    int restartPending_ = 0;
};

// The lagged value at the newest of the slots (oldest first) of a lag ring for lag minutes.
double laggedFromSlots(const std::vector<double> &slots, int lag, int interval);

} // namespace tal
