// Reservoir routing through its outlets: at every step the elevation is found at which the
// change of storage balances the inflow and the outlets' discharge.
#pragma once

#include "tal/core/MissingValue.h"
#include "tal/routing/ReservoirOutlet.h"
#include "tal/routing/ReservoirRouting.h"

#include <memory>
#include <vector>

namespace tal {

class DamBreach;
class DamTop;

class ControlledOutflowRouting : public ReservoirRouting {
public:
    ControlledOutflowRouting(ReservoirHost *reservoir, TimeSeriesRecord &inflow,
                             TimeSeriesRecord &outflow);
    // A copy owns copies of the other's outlets.
    ControlledOutflowRouting(const ControlledOutflowRouting &other, ReservoirHost *reservoir,
                             TimeSeriesRecord &inflow, TimeSeriesRecord &outflow);

    std::unique_ptr<ReservoirRouting> clone(ReservoirHost *reservoir, TimeSeriesRecord &inflow,
                                            TimeSeriesRecord &outflow) const override;
    void setUnitSystem(int system) override;
    int kind() const override { return kReservoirRouteControlledOutflow; }
    int validate() override;
    int initialCondition(int useSavedState) override;
    int route() override;
    void copyFrom(const ReservoirRouting &other) override;
    void write(std::ostream &out) override;
    void saveState(std::ostream &out) override;
    int loadState(std::istream &in) override;
    int readTables() override;
    void readKeys(KeywordList &keys) override;

    ReservoirOutlet *setConduit(const std::string &keyword);
    ReservoirOutlet *setSpillway(const std::string &keyword);
    ReservoirOutlet *setDamTop(const std::string &keyword);
    DamBreach *damBreach();
    ReservoirOutlet *conduit() const { return conduit_; }
    ReservoirOutlet *spillway() const { return spillway_; }
    ReservoirOutlet *damTop() const { return damTop_; }
    DamBreach *existingDamBreach() const { return breach_; }
    int outletCount() const { return static_cast<int>(outlets_.size()); }

    // Total discharge of the outlets at a reservoir elevation (m), m3/s.
    double totalOutflow(double elevation);
    // Storage at an elevation, m3 (never below 0).
    double storageAt(double elevation);
    // Elevation at the end of the last routed block, m.
    double stateElevation() const { return stateElevation_; }
    // Step lengths (s) of the last route, in order, for the callers that check them.
    const std::vector<int> &stepLengths() const { return stepLengths_; }

private:
    ReservoirOutlet *replace(ReservoirOutlet *held, std::unique_ptr<ReservoirOutlet> made);
    void relink();
    double continuityResidual(double elevation);
    double solveElevation(bool continuity, double start, double target);
    void advanceBreach(double elevation, double seconds);
    RatingTable *tailwaterTable() const;

    std::vector<std::unique_ptr<ReservoirOutlet>> outlets_;
    ReservoirOutlet *conduit_ = nullptr;
    ReservoirOutlet *spillway_ = nullptr;
    ReservoirOutlet *damTop_ = nullptr;
    DamBreach *breach_ = nullptr;
    double stateElevation_ = kMissingValue;
    ParameterValue savedElevation_;
    int stepSeconds_ = 0;
    double startOutflow_ = 0.0;
    double startStorage_ = 0.0;
    double trialOutflow_ = 0.0;
    double trialStorage_ = 0.0;
    double meanInflow_ = 0.0;
    double clockSeconds_ = 0.0;
    std::vector<int> stepLengths_;
};

} // namespace tal
