// MuskingumCungeRouting: the base of the Muskingum-Cunge reach routings (the numerical scheme,
// the choice of time and distance steps, the state); the methods supply the channel hydraulics.
#pragma once

#include "tal/core/MissingValue.h"
#include "tal/routing/RoutingMethod.h"

#include <vector>

namespace tal {

class MuskingumCungeRouting : public RoutingMethod {
public:
    static constexpr int kMaxDistanceSteps = 200;

    explicit MuskingumCungeRouting(RoutingHost *owner) : RoutingMethod(owner) {}
    MuskingumCungeRouting(const MuskingumCungeRouting &other, RoutingHost *owner);

    void setUnitSystem(int unitSystem) override;
    int validate() override;
    int prepare(int &startFromState) override;
    void copyFrom(const RoutingMethod &other) override;
    void write(std::ostream &out) override;
    void readKeys(KeywordList &lines) override;
    void saveState(std::ostream &out) override;
    int loadState(std::istream &in) override;

    // Once at the start of every route: the section in working units.
    virtual void prepareSection() {}
    // Depth (m), flow area (m2), top width (m) and wave celerity (m/s) at a flow (m3/s) from a
    // depth guess (m); 0, or -1 when the library reports an error.
    virtual int channelHydraulics(double flow, double depthGuess, double &depth, double &area,
                                  double &topWidth, double &celerity) = 0;

    int setLength(const std::string &text) { return setParameterText(length_, text); }
    int setEnergySlope(const std::string &text) { return setParameterText(slope_, text); }
    int setIndexFlow(const std::string &text) { return setParameterText(indexFlow_, text); }
    const ParameterValue &length() const { return length_; }
    const ParameterValue &energySlope() const { return slope_; }
    const ParameterValue &indexFlow() const { return indexFlow_; }
    int nodeCount() const { return nodeCount_; }
    double computationStep() const { return step_; }
    const std::vector<double> &state() const { return state_; }

    // Mean duration (minutes) of the rises of a hydrograph.
    static int meanRiseTime(const double *values, int count, int intervalMinutes);
    // Node count and computation step for an index flow (m3/s) and a rise time (minutes), for
    // an inflow interval of dt0 seconds; 0 or -1.
    int chooseSteps(double indexFlow, int riseMinutes, double dt0);
    // Routes nt values at step dt (s) through the nodes' state; 0 or -1.
    int routeNodes(double dt, int nt, const double *inflow, const double *lateral,
                   double *outflow);

protected:
    int routeBlock(const double *inflow, int count, double *outflow) override {
        return routeContinuing(inflow, count, outflow);
    }
    int routeFromState(const double *inflow, int count, double *outflow) override;
    int beginRoute() override;
    // The base's lines before and after the method's own.
    void writeCommon(std::ostream &out);
    bool readCommonKey(KeywordLine &line);
    void copyCommon(const MuskingumCungeRouting &other);
    // Posts a library error in the family's words; -1 for an error, 0 for a warning.
    int hydraulicsError(int code, const std::string &message) const;

    ParameterValue length_{32, kBasinModelKind};
    ParameterValue slope_{33, kBasinModelKind};
    ParameterValue indexFlow_{27, kBasinModelKind};

private:
    int nodeCount_ = 0;
    std::vector<double> state_;
    double step_ = kMissingValue;
    int savedNodeCount_ = 0;
    std::vector<double> savedFlows_;
};

} // namespace tal
