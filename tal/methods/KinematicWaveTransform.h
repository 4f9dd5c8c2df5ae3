// KinematicWaveTransform: excess routed by the kinematic wave over up to two overland planes,
// then through up to two collector channels and a main channel, which can also carry the
// flow of the elements upstream. Its state is the flow profile of every plane and channel.
#pragma once

#include "tal/core/ParameterValue.h"
#include "tal/methods/TransformMethod.h"

#include <array>
#include <memory>

namespace tal {

struct KinematicWavePlane {
    PrecisionNumber length, slope, roughness, percentOfArea;
    int increments = 5;
};

struct KinematicWaveChannel {
    PrecisionNumber length, slope, manningsN;
    int shape = 0; // 0 trapezoid, 1 deep, 2 circular, 3 eight point
    PrecisionNumber width, sideSlope, contributingArea;
    int increments = 2;
};

class KinematicWaveTransform : public TransformMethod {
public:
    static constexpr int kCode = 307;
    static constexpr int kComponents = 5;
    // Points of each component's saved flow profile.
    static constexpr int kProfilePoints = 21;

    explicit KinematicWaveTransform(MethodOwner &owner);
    KinematicWaveTransform(const KinematicWaveTransform &other, MethodOwner &owner);
    ~KinematicWaveTransform() override;

    int type() const override { return kCode; }
    std::unique_ptr<TransformMethod> clone(MethodOwner &owner) const override;
    // The optimiser's figures: a plane's roughness (part 0 and 1) or the main channel's
    // Manning's n (part 2), and the factor on every n.
    static Table parameterTable();
    Table parameters() const override { return parameterTable(); }
    void setUnitSystem(int unitSystem) override;
    int validate() override;
    int compute() override;
    // Dry planes and channels, or (startFromState 1) the profiles of the loaded state.
    int initialise(int &startFromState) override;
    int copyParameters(const TransformMethod &other) override;
    void writeParameters(std::ostream &os) override;
    void saveState(std::ostream &os) override;
    int loadState(StateTokens &tokens) override;
    void readKeys(KeywordList &lines) override;

    // One block on plain arrays: count values of each excess (mm, the first at the block's
    // start), of the upstream inflow and of the runoff (m3/s); excess2 and upstream may be
    // null. The profiles move on to the block's end. -1 for an error (posted).
    int computeBlock(const double *excess1, const double *excess2, int count,
                     const double *upstream, double *runoff, double *combinedExcess = nullptr);

    int setPlane(int index, const KinematicWavePlane &plane, int defined);
    int setChannel(int index, const KinematicWaveChannel &channel, int defined);
    int getPlane(int index, KinematicWavePlane &plane) const;
    int getChannel(int index, KinematicWaveChannel &channel) const;
    int planeDefined(int index) const;
    int channelDefined(int index) const;
    void setRouteUpstream(int flag);
    void setRouteWithMuskingumCunge(int flag);
    int routeUpstream() const { return routeUpstream_; }
    int routeWithMuskingumCunge() const { return muskingumCunge_; }
    int setLeftOverbankManningsN(const std::string &text);
    int setMainChannelManningsN(const std::string &text);
    int setRightOverbankManningsN(const std::string &text);
    int setManningsNFactor(const PrecisionNumber &number);
    int setCrossSection(PrecisionNumberArray &stations, PrecisionNumberArray &elevations);
    int getCrossSection(PrecisionNumberArray &stations, PrecisionNumberArray &elevations) const;
    const ParameterValue &manningsNFactor() const { return factor_; }
    // The 8-point main channel's Manning's n: left overbank, channel, right overbank.
    const ParameterValue &leftOverbankN() const { return overbankN_[0]; }
    const ParameterValue &mainChannelN() const { return overbankN_[1]; }
    const ParameterValue &rightOverbankN() const { return overbankN_[2]; }

    // The flow profiles (m3/s), component-fastest, kProfilePoints each.
    const std::vector<double> &profiles() const { return profiles_; }

private:
    struct Plane {
        ParameterValue length, slope, roughness, percent;
        int increments = 5;
        int defined = 0;
    };
    struct Channel {
        ParameterValue length, slope, manningsN, width, sideSlope, area;
        int shape = 0;
        int increments = 2;
        int defined = 0;
    };
    void postNotes(const std::vector<double> &table, const double *balance);

    std::unique_ptr<TimeSeriesRecord> secondExcess_;
    std::array<Plane, 2> planes_;
    std::array<Channel, 3> channels_;
    int routeUpstream_ = 0;
    int muskingumCunge_ = 0;
    std::array<ParameterValue, 3> overbankN_; // left, main, right
    std::array<ParameterValue, 8> stations_;
    std::array<ParameterValue, 8> elevations_;
    ParameterValue factor_;
    std::vector<double> profiles_;
    std::vector<double> savedProfiles_;
};

} // namespace tal
