// MuskingumCunge8PointRouting: Muskingum-Cunge through a section of eight station-elevation
// points with left overbank, main channel and right overbank roughness.
#pragma once

#include "tal/routing/MuskingumCungeRouting.h"

#include <array>

namespace tal {

// Supplies the section for the Muskingum-Cunge scheme: the base calls prepareSection once in
// beginRoute before any routing, then calls channelHydraulics from chooseSteps and from every node
// pass in routeNodes.
class MuskingumCunge8PointRouting : public MuskingumCungeRouting {
public:
    // Sets the length of both the station array and the elevation array, whether held as
    // parameters or as working numbers.
    static constexpr int kPoints = 8;

    explicit MuskingumCunge8PointRouting(RoutingHost *owner);
    MuskingumCunge8PointRouting(const MuskingumCunge8PointRouting &other, RoutingHost *owner);

    int kind() const override { return kRouteMuskingumCunge8Point; }
    static Table parameterTable();
    Table parameters() const override { return parameterTable(); }
    void setUnitSystem(int unitSystem) override;
    int validate() override;
    void copyFrom(const RoutingMethod &other) override;
    std::unique_ptr<RoutingMethod> clone(RoutingHost *owner) const override {
        return std::make_unique<MuskingumCunge8PointRouting>(*this, owner);
    }
    void write(std::ostream &out) override;
    void readKeys(KeywordList &lines) override;
    void prepareSection() override;
    int channelHydraulics(double flow, double depthGuess, double &depth, double &area,
                          double &topWidth, double &celerity) override;

    // n_ keeps its order across these setters: 0 is the left overbank, 1 the main channel, 2 the
    // right overbank.
    int setLeftOverbankN(const std::string &text) { return setParameterText(n_[0], text); }
    int setMainChannelN(const std::string &text) { return setParameterText(n_[1], text); }
    int setRightOverbankN(const std::string &text) { return setParameterText(n_[2], text); }
    int setNFactor(const PrecisionNumber &factor) { return setParameterNumber(nFactor_, factor); }
    int setCrossSection(PrecisionNumberArray &stations, PrecisionNumberArray &elevations);
    int getCrossSection(PrecisionNumberArray &stations, PrecisionNumberArray &elevations) const;
    // which takes the same indices the setters use (0 left overbank, 1 main channel, 2 right
    // overbank), since n_ holds exactly three values.
    const ParameterValue &manningN(int which) const { return n_[static_cast<std::size_t>(which)]; }

private:
    // Manning's n in the order left overbank, main channel, right overbank.
    std::array<ParameterValue, 3> n_;
    std::array<ParameterValue, kPoints> stations_;
    std::array<ParameterValue, kPoints> elevations_;
    ParameterValue nFactor_{39, kBasinModelKind};
    // Plain-number arrays sized like n_, stations_ and elevations_; value-initialisation starts
    // them at zero.
    std::array<double, 3> workN_{};
    std::array<double, kPoints> workStations_{};
    std::array<double, kPoints> workElevations_{};
};

} // namespace tal
