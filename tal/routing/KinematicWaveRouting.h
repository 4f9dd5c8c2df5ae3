// KinematicWaveRouting: the inflow as a kinematic wave through a trapezoidal, deep or circular
// channel, with a volume check of every routed block.
#pragma once

#include "tal/routing/RoutingMethod.h"

#include <vector>

namespace tal {

// Keeps the channel geometry and a flow profile of nodeCount_ points that carries over between
// routed blocks and across saved runs.
class KinematicWaveRouting : public RoutingMethod {
public:
    // The shape codes index the three-letter code table and the write lines, in this order.
    static constexpr int kTrapezoid = 0;
    static constexpr int kDeep = 1;
    static constexpr int kCircular = 2;
    // The state of a channel cut into at most this many increments is accepted.
    static constexpr int kMaxNodes = 100001;

    explicit KinematicWaveRouting(RoutingHost *owner) : RoutingMethod(owner) {}
    KinematicWaveRouting(const KinematicWaveRouting &other, RoutingHost *owner);

    int kind() const override { return kRouteKinematicWave; }
    void setUnitSystem(int unitSystem) override;
    int validate() override;
    int prepare(int &startFromState) override;
    void copyFrom(const RoutingMethod &other) override;
    std::unique_ptr<RoutingMethod> clone(RoutingHost *owner) const override {
        return std::make_unique<KinematicWaveRouting>(*this, owner);
    }
    void write(std::ostream &out) override;
    void readKeys(KeywordList &lines) override;
    void saveState(std::ostream &out) override;
    int loadState(std::istream &in) override;

    int setLength(const std::string &text) { return setParameterText(length_, text); }
    int setEnergySlope(const std::string &text) { return setParameterText(slope_, text); }
    int setWidth(const std::string &text) { return setParameterText(width_, text); }
    int setSideSlope(const std::string &text) { return setParameterText(sideSlope_, text); }
    int setManningN(const std::string &text) { return setParameterText(manningN_, text); }
    int setShape(const std::string &text);
    int setIncrements(const std::string &text);
    int setIncrements(int increments);

    int shape() const { return shape_; }
    int increments() const { return increments_; }
    const ParameterValue &length() const { return length_; }
    const ParameterValue &energySlope() const { return slope_; }
    const ParameterValue &width() const { return width_; }
    const ParameterValue &sideSlope() const { return sideSlope_; }
    const ParameterValue &manningN() const { return manningN_; }
    int nodeCount() const { return nodeCount_; }
    const std::vector<double> &state() const { return state_; }

protected:
    // Each block continues from the profile left by the block before it.
    int routeBlock(const double *inflow, int count, double *outflow) override {
        return routeContinuing(inflow, count, outflow);
    }
    int routeFromState(const double *inflow, int count, double *outflow) override;
    // The library's routine chooses its grid and time step from the peak of what it is given.
    bool routesWholeWindow() const override { return true; }
    std::string retrievalErrorFormat() const override {
        return "Cannot retrieve flow data for reach %s\n     Data set name: %s";
    }

private:
    void postVolumeCheck(double inflow, double initial, double outflow, double final) const;

    // One of kTrapezoid, kDeep or kCircular; setShape never stores another value.
    int shape_ = kTrapezoid;
    ParameterValue length_{32, kBasinModelKind};
    ParameterValue slope_{33, kBasinModelKind};
    ParameterValue width_{34, kBasinModelKind};
    ParameterValue sideSlope_{35, kBasinModelKind};
    ParameterValue manningN_{38, kBasinModelKind};
    // Number of channel increments; prepare raises a value of zero or less to 2.
    int increments_ = 2;
    // Profile points: increments+1, or the size of a loaded state.
    int nodeCount_ = 0;
    std::vector<double> state_;
    // 1 means the next route fills the whole profile with its first inflow and then clears this
    // flag.
    int startFromInflow_ = 1;
    // Flows read by loadState; prepare uses them only when starting from state.
    std::vector<double> saved_;
};

} // namespace tal
