// Muskingum-Cunge through an eight-point section, by the library's eight-point depth routine.
#include "tal/routing/MuskingumCunge8PointRouting.h"

#include "tal/core/Messages.h"
#include "libHydro/ChannelDepth.h"

namespace tal {

// Each n, station and elevation gets its parameter code, so it validates and converts as that
// kind. The factor starts at 1.0 with two decimals, so n is used unscaled until the factor is set.
MuskingumCunge8PointRouting::MuskingumCunge8PointRouting(RoutingHost *owner)
    : MuskingumCungeRouting(owner) {
    for (auto &n : n_)
        n.setParameter(38, kBasinModelKind);
    for (auto &s : stations_)
        s.setParameter(36, kBasinModelKind);
    for (auto &e : elevations_)
        e.setParameter(37, kBasinModelKind);
    nFactor_.assignValidated(PrecisionNumber(1.0, 2));
}

// The work arrays are copied as well, so a clone can compute hydraulics from the same prepared
// section.
MuskingumCunge8PointRouting::MuskingumCunge8PointRouting(const MuskingumCunge8PointRouting &other,
                                                         RoutingHost *owner)
    : MuskingumCungeRouting(other, owner), n_(other.n_), stations_(other.stations_),
      elevations_(other.elevations_), nFactor_(other.nFactor_), workN_(other.workN_),
      workStations_(other.workStations_), workElevations_(other.workElevations_) {}

// The factor is left unconverted, while every n and each station and elevation converts.
void MuskingumCunge8PointRouting::setUnitSystem(int unitSystem) {
    MuskingumCungeRouting::setUnitSystem(unitSystem);
    for (auto &n : n_)
        n.setUnitSystem(unitSystem);
    for (int i = 0; i < kPoints; ++i) {
        stations_[static_cast<std::size_t>(i)].setUnitSystem(unitSystem);
        elevations_[static_cast<std::size_t>(i)].setUnitSystem(unitSystem);
    }
}

// Base errors plus one for each missing or invalid n. The section check stops at the first bad
// station or elevation, adding one error and returning, with the station checked first at each
// point.
int MuskingumCunge8PointRouting::validate() {
    int errors = MuskingumCungeRouting::validate();
    static const char *const kMissing[3] = {"No left overbank Mannings n set for reach %s",
                                            "No main channel Mannings n set for reach %s",
                                            "No right overbank Mannings n set for reach %s"};
    static const char *const kInvalid[3] = {"Invalid left overbank Mannings N for reach %s",
                                            "Invalid main channel Mannings N for reach %s",
                                            "Invalid right overbank Mannings N for reach %s"};
    for (int i = 0; i < 3; ++i) {
        const ParameterValue &n = n_[static_cast<std::size_t>(i)];
        errors += validateParameter(n, kMissing[i], kInvalid[i]);
    }
    for (int i = 0; i < kPoints; ++i) {
        const ParameterValue &s = stations_[static_cast<std::size_t>(i)];
        const ParameterValue &e = elevations_[static_cast<std::size_t>(i)];
        if (s.validate() != 0) {
            postMessage2("Invalid cross section station for reach %s; value: %s", ownerName(),
                         s.text(), kSeverityError, kMessageList);
            return errors + 1;
        }
        if (e.validate() != 0) {
            postMessage2("Invalid cross section elevation for reach %s; value: %s", ownerName(),
                         e.text(), kSeverityError, kMessageList);
            return errors + 1;
        }
    }
    return errors;
}

// Other kinds are ignored. The shared settings come through copyCommon, then the section and the n
// values.
void MuskingumCunge8PointRouting::copyFrom(const RoutingMethod &other) {
    if (other.kind() != kind())
        return;
    const auto &o = static_cast<const MuskingumCunge8PointRouting &>(other);
    copyCommon(o);
    n_ = o.n_;
    nFactor_ = o.nFactor_;
    stations_ = o.stations_;
    elevations_ = o.elevations_;
}

// Positions past either array's count are compared and assigned as empty numbers, so shorter
// arrays clear the remaining points. An unchanged section returns 0 without marking a change.
int MuskingumCunge8PointRouting::setCrossSection(PrecisionNumberArray &stations,
                                                 PrecisionNumberArray &elevations) {
    auto itemOf = [](PrecisionNumberArray &a, int i) {
        return i < a.count() ? a.at(i) : PrecisionNumber();
    };
    bool same = true;
    for (int i = 0; i < kPoints && same; ++i)
        same = stations_[static_cast<std::size_t>(i)] == itemOf(stations, i) &&
               elevations_[static_cast<std::size_t>(i)] == itemOf(elevations, i);
    if (same)
        return 0;
    // The last nonzero code wins, and at one point the elevation's code beats the station's. A bad
    // station at point 2 and a bad elevation at point 5 return point 5's code.
    int answer = 0;
    for (int i = 0; i < kPoints; ++i) {
        const int s = stations_[static_cast<std::size_t>(i)].assignValidated(itemOf(stations, i));
        const int e =
            elevations_[static_cast<std::size_t>(i)].assignValidated(itemOf(elevations, i));
        if (e != 0)
            answer = e;
        else if (s != 0)
            answer = s;
    }
    changed();
    return answer;
}

int MuskingumCunge8PointRouting::getCrossSection(PrecisionNumberArray &stations,
                                                 PrecisionNumberArray &elevations) const {
    // The arrays are always resized to kPoints, and empty points come back undefined.
    stations.setSize(kPoints);
    elevations.setSize(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        stations.at(i) = stations_[static_cast<std::size_t>(i)];
        elevations.at(i) = elevations_[static_cast<std::size_t>(i)];
    }
    return kPoints;
}

void MuskingumCunge8PointRouting::write(std::ostream &out) {
    RoutingMethod::write(out);
    writeCommon(out);
    static const char *const kLabels[3] = {"     Left Overbank Mannings n: ",
                                           "     Main Channel Mannings n: ",
                                           "     Right Overbank Mannings n: "};
    for (int i = 0; i < 3; ++i)
        if (n_[static_cast<std::size_t>(i)].isDefined())
            out << kLabels[i] << n_[static_cast<std::size_t>(i)].text() << "\n";
    // Only defined values are written. Each point's station comes before its elevation, and
    // readKeys pairs them by their order.
    for (int i = 0; i < kPoints; ++i) {
        if (stations_[static_cast<std::size_t>(i)].isDefined())
            out << "     Station: " << stations_[static_cast<std::size_t>(i)].text() << "\n";
        if (elevations_[static_cast<std::size_t>(i)].isDefined())
            out << "     Elevation: " << elevations_[static_cast<std::size_t>(i)].text() << "\n";
    }
}

// Stations and elevations are gathered by order of appearance. A section is set only when either
// kind is present, so a file with stations alone clears the elevations.
void MuskingumCunge8PointRouting::readKeys(KeywordList &lines) {
    PrecisionNumberArray stations, elevations;
    int stationCount = 0, elevationCount = 0;
    for (auto &line : lines) {
        if (readCommonKey(line))
            continue;
        if (line.key == "leftoverbankmanningsn")
            setLeftOverbankN(line.value);
        else if (line.key == "mainchannelmanningsn")
            setMainChannelN(line.value);
        else if (line.key == "rightoverbankmanningsn")
            setRightOverbankN(line.value);
        else if (line.key == "station")
            stations.at(stationCount++) = PrecisionNumber(line.value);
        else if (line.key == "elevation")
            elevations.at(elevationCount++) = PrecisionNumber(line.value);
        else
            continue;
        line.used = 1;
    }
    if (stationCount + elevationCount > 0)
        setCrossSection(stations, elevations);
}

// Fills the work arrays that channelHydraulics passes to the library. Each n is multiplied by the
// factor, so an n of 0.05 with a factor of 1.2 routes as 0.06.
void MuskingumCunge8PointRouting::prepareSection() {
    for (int i = 0; i < kPoints; ++i) {
        workStations_[static_cast<std::size_t>(i)] =
            stations_[static_cast<std::size_t>(i)].metricValue().value();
        workElevations_[static_cast<std::size_t>(i)] =
            elevations_[static_cast<std::size_t>(i)].metricValue().value();
    }
    for (int i = 0; i < 3; ++i)
        workN_[static_cast<std::size_t>(i)] =
            (static_cast<const PrecisionNumber &>(nFactor_) *
             static_cast<const PrecisionNumber &>(n_[static_cast<std::size_t>(i)]))
                .value();
}

// The library solves depth, area, top width and celerity for flow, starting from depthGuess with
// the reach slope. Outputs are assigned even when a code is set, and -1 is returned only when
// hydraulicsError returns nonzero.
int MuskingumCunge8PointRouting::channelHydraulics(double flow, double depthGuess,
                                                   double &depth, double &area,
                                                   double &topWidth, double &celerity) {
    int32_t code = 0;
    hydro::MessageBuffer message;
    hydro::ChannelDepthResult result;
    hydro::ChannelDepth8Point(
        {slope_.value(), {workStations_.data(), workElevations_.data(), workN_.data()}, flow,
         depthGuess},
        result, code, message.field());
    depth = result.depth, area = result.area, topWidth = result.topWidth;
    celerity = result.celerity;
    if (code != 0 && hydraulicsError(code, message.str()) != 0)
        return -1;
    return 0;
}

// The optimiser's figures; the method files and checks its values itself.
RoutingMethod::Table MuskingumCunge8PointRouting::parameterTable() {
    using M = MuskingumCunge8PointRouting;
    // The optimiser sets the factor without reading it: a trial starts it unset.
    static const Parameter kTable[] = {
        {.code = kParamRoughnessFactor,
         .optimiserName = "n-value Factor",
         .set = [](RoutingMethod &m, int,
                   const PrecisionNumber &n) { return static_cast<M &>(m).setNFactor(n); },
         .offered = false},
    };
    return kTable;
}

void registerMuskingumCunge8PointRouting() {
    // Registers the kind code, display name, lowercase keyword, factory and parameter table
    // together.
    registerRoutingKind(
        {kRouteMuskingumCunge8Point, "Muskingum Cunge 8 Point", "muskingum cunge 8 point",
         [](RoutingHost *owner) { return std::make_unique<MuskingumCunge8PointRouting>(owner); },
         MuskingumCunge8PointRouting::parameterTable});
}

} // namespace tal
