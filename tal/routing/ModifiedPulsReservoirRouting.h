// Storage-indication (Modified Puls) routing through a reservoir's storage-outflow relation.
#pragma once

#include "tal/core/MissingValue.h"
#include "tal/routing/ReservoirRouting.h"

namespace tal {

// Holds the carried storage between blocks and a storage read from a state line. initialCondition
// must run before route, since it sets which start route uses.
class ModifiedPulsReservoirRouting : public ReservoirRouting {
public:
    ModifiedPulsReservoirRouting(ReservoirHost *reservoir, TimeSeriesRecord &inflow,
                                 TimeSeriesRecord &outflow);
    ModifiedPulsReservoirRouting(const ModifiedPulsReservoirRouting &other,
                                 ReservoirHost *reservoir, TimeSeriesRecord &inflow,
                                 TimeSeriesRecord &outflow);

    std::unique_ptr<ReservoirRouting> clone(ReservoirHost *reservoir, TimeSeriesRecord &inflow,
                                            TimeSeriesRecord &outflow) const override;
    void setUnitSystem(int system) override;
    int kind() const override { return kReservoirRouteModifiedPuls; }
    int initialCondition(int useSavedState) override;
    int route() override;
    void copyFrom(const ReservoirRouting &other) override;
    void saveState(std::ostream &out) override;
    int loadState(std::istream &in) override;
    int readTables() override;
    void readKeys(KeywordList &keys) override;

    // Storage at the end of the last routed block, 1000 m3.
    double stateStorage() const { return stateStorage_; }

private:
    // Starts as kMissingValue. It is set by initialCondition or by route, which writes it at the
    // end of every block.
    double stateStorage_ = kMissingValue;
    // Filled only by loadState, and read by initialCondition when it is asked to use saved state.
    ParameterValue savedStorage_;
};

} // namespace tal
