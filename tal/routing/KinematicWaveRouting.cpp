// Kinematic-wave reach routing by the library's kinematic-wave routine.
#include "tal/routing/KinematicWaveRouting.h"

#include "libHydro/KinematicWaveReach.h"
#include "libHydro/UnitConversion.h"
#include "platform/text/Text.h"
#include "tal/core/Messages.h"
#include "tal/core/UnitValue.h"

#include <cctype>
#include <cstdlib>

namespace tal {

namespace {

} // namespace

// Copies the channel profile, the fresh-start flag and the loaded state as well, so a clone
// continues from the same channel condition.
KinematicWaveRouting::KinematicWaveRouting(const KinematicWaveRouting &other, RoutingHost *owner)
    : RoutingMethod(other, owner), shape_(other.shape_), length_(other.length_),
      slope_(other.slope_), width_(other.width_), sideSlope_(other.sideSlope_),
      manningN_(other.manningN_), increments_(other.increments_), nodeCount_(other.nodeCount_),
      state_(other.state_), startFromInflow_(other.startFromInflow_), saved_(other.saved_) {}

// Shape and increment count are plain codes, so they have no unit system to set.
void KinematicWaveRouting::setUnitSystem(int unitSystem) {
    length_.setUnitSystem(unitSystem);
    slope_.setUnitSystem(unitSystem);
    width_.setUnitSystem(unitSystem);
    sideSlope_.setUnitSystem(unitSystem);
    manningN_.setUnitSystem(unitSystem);
}

// Returns the total error count. The energy slope check has a 0.002 threshold with its own
// accuracy message, the side slope is checked only for a trapezoid, and an unknown shape code adds
// one error.
int KinematicWaveRouting::validate() {
    int errors = 0;
    errors += validateParameter(length_, "No length set for reach %s",
                                "Invalid reach length for reach %s");
    errors += validateEnergySlope(slope_, 0.002,
                                  "Kinematic wave routing may not be accurate when energy "
                                  "slope is less than 0.002; Reach %s");
    errors += validateParameter(manningN_, "No Mannings n set for reach %s",
                                "Invalid Mannings N for reach %s");
    errors += validateParameter(width_, "No width set for reach %s", "Invalid width for reach %s");
    if (shape_ == kTrapezoid) {
        errors += validateParameter(sideSlope_, "No side slope set for reach %s",
                                    "Invalid side slope for reach %s");
    }
    if (shape_ != kTrapezoid && shape_ != kDeep && shape_ != kCircular)
        errors += postError("Invalid shape for reach %s");
    return errors;
}

// A loaded state with at least two flows becomes the profile and sets the node count, and it is
// not overwritten by the first inflow. Otherwise the profile has increments+1 points, for example
// 4 increments give 5 zeroed nodes, which the first routed block then fills with its first inflow.
int KinematicWaveRouting::prepare(int &startFromState) {
    state_.clear();
    if (startFromState != 0 && !saved_.empty()) {
        if (saved_.size() < 2)
            return refuseSavedState("it holds fewer than two channel flows");
        state_ = saved_;
        nodeCount_ = static_cast<int>(saved_.size());
        startFromInflow_ = 0;
        return 0;
    }
    if (increments_ <= 0) {
        increments_ = 2;
        postMessage1("Minimum number of routing increments set to 2 for %s", ownerName(),
                     kSeverityNote, kMessageLog);
    }
    nodeCount_ = increments_ + 1;
    state_.assign(static_cast<std::size_t>(nodeCount_), 0.0);
    startFromInflow_ = 1;
    return 0;
}

// For non-metric basins all four volumes are converted to cubic feet in one call. The percent
// error is skipped when inflow plus initial storage is not positive, which avoids dividing by
// zero. Example: inflow 1000, initial 200, outflow 1100, final 90 gives 100·10/1200 ≈ 0.8 %.
void KinematicWaveRouting::postVolumeCheck(double inflow, double initial, double outflow,
                                           double final) const {
    std::string unit = "cu m";
    if (basinUnitSystem() != kUnitSystemMetric) {
        double volumes[4] = {inflow, initial, outflow, final};
        hydro::metricToEnglish(volumes, 4, hydro::units::M3, hydro::units::FT3);
        inflow = volumes[0];
        initial = volumes[1];
        outflow = volumes[2];
        final = volumes[3];
        unit = "cu ft";
    }
    std::string text = formatMessage("Kinematic wave volume check for reach %s", {ownerName()});
    text += formatMessage("\n      Inflow = %8.0f %s    Initial Storage = %8.0f %s",
                          {inflow, unit, initial, unit});
    text += formatMessage("\n     Outflow = %8.0f %s      Final Storage = %8.0f %s",
                          {outflow, unit, final, unit});
    if (inflow + initial > 0.0)
        text += formatMessage("\n     Percent Error in Volume = %5.1f",
                              {100.0 * ((inflow + initial) - (outflow + final)) /
                               (inflow + initial)});
    postMessage(text, kSeverityNote, kMessageList);
}

int KinematicWaveRouting::routeFromState(const double *inflow, int count, double *outflow) {
    // If the profile does not match the node count, for example when routing starts without
    // prepare, a fresh prepare is run.
    if (nodeCount_ < 1 || static_cast<int>(state_.size()) != nodeCount_) {
        int fresh = 0;
        prepare(fresh);
    }
    // On a fresh start the whole channel is set to the first inflow, so routing begins from steady
    // flow.
    if (startFromInflow_ == 1) {
        std::fill(state_.begin(), state_.end(), inflow[0]);
        startFromInflow_ = 0;
    }
    static const char *const kShapes[3] = {"TRAP", "DEEP", "CIRC"};
    // The shape index picks a three-letter code; an index outside 0 to 2 passes three blanks after
    // substr.
    const std::string shape = shape_ >= 0 && shape_ <= 2 ? kShapes[shape_] : "    ";
    // Lateral inflow is zero for every step; the library gets it only because its interface
    // expects it.
    std::vector<double> lateral(static_cast<std::size_t>(count), 0.0);
    std::vector<double> final(state_.size());
    hydro::KWaveReachResult result;
    int32_t code = 0;
    hydro::MessageBuffer message;
    hydro::RouteKinematicWave({.interval = intervalMinutes(),
                               .length = length_.metricValue().value(),
                               .slope = slope_.value(),
                               .manningN = manningN_.value(),
                               .shape = std::string_view(shape).substr(0, 3),
                               .widthOrDiameter = width_.metricValue().value(),
                               .sideSlope = sideSlope_.value(),
                               .minIncrements = increments_,
                               .profilePoints = nodeCount_,
                               .keepGrid = 0,
                               .startProfile = state_.data(),
                               .endProfile = final.data(),
                               .count = count,
                               .inflow = inflow,
                               .lateral = lateral.data(),
                               .outflow = outflow},
                              result, code, message);
    // A nonzero library code stops the block with -1 only when postLibraryError returns nonzero;
    // otherwise the volume check and the state update still run.
    if (code != 0 && postLibraryError("Reach %s", ownerName(), message.str(), code) != 0)
        return -1;
    postVolumeCheck(result.inflowVolume, result.startStorage, result.outflowVolume,
                    result.endStorage);
    // The end profile becomes the start of the next block.
    state_ = final;
    return 0;
}

// Copies only the geometry, roughness and slope; the increment count and the profile are left as
// they are.
void KinematicWaveRouting::copyFrom(const RoutingMethod &other) {
    if (other.kind() != kind())
        return;
    const auto &o = static_cast<const KinematicWaveRouting &>(other);
    length_ = o.length_;
    slope_ = o.slope_;
    manningN_ = o.manningN_;
    shape_ = o.shape_;
    sideSlope_ = o.sideSlope_;
    width_ = o.width_;
}

// If the current shape matches and the text contains its full name, it returns 0 without a change
// notice. Otherwise the shape is matched by the prefixes TRAP, DEEP and CIR. Text that matches
// none of them keeps the old shape and returns -1, and changed() runs in both of these cases.
int KinematicWaveRouting::setShape(const std::string &text) {
    const std::string t = plat::text::upper(text);
    if ((shape_ == kTrapezoid && t.find("TRAPEZOID") != std::string::npos) ||
        (shape_ == kDeep && t.find("DEEP") != std::string::npos) ||
        (shape_ == kCircular && t.find("CIRCULAR") != std::string::npos))
        return 0;
    int answer = 0;
    if (t.find("TRAP") != std::string::npos)
        shape_ = kTrapezoid;
    else if (t.find("DEEP") != std::string::npos)
        shape_ = kDeep;
    else if (t.find("CIR") != std::string::npos)
        shape_ = kCircular;
    else
        answer = -1;
    changed();
    return answer;
}

// atoi turns non-numeric text into 0, which the int overload rejects.
int KinematicWaveRouting::setIncrements(const std::string &text) {
    return setIncrements(std::atoi(text.c_str()));
}

// The equality test comes before the range check, so passing the current value returns 0 whatever
// it is.
int KinematicWaveRouting::setIncrements(int increments) {
    if (increments == increments_)
        return 0;
    if (increments <= 0)
        return -1;
    increments_ = increments;
    changed();
    return 0;
}

// Writes only defined values, and the shape line only for a known shape index.
void KinematicWaveRouting::write(std::ostream &out) {
    RoutingMethod::write(out);
    static const char *const kShapeLines[3] = {"     Shape: Trapezoid\n", "     Shape: Deep\n",
                                               "     Shape: Circular\n"};
    if (shape_ >= 0 && shape_ <= 2)
        out << kShapeLines[shape_];
    if (length_.isDefined())
        out << "     Length: " << length_.text() << "\n";
    if (slope_.isDefined())
        out << "     Energy Slope: " << slope_.text() << "\n";
    if (width_.isDefined())
        out << "     Width: " << width_.text() << "\n";
    if (sideSlope_.isDefined())
        out << "     Side Slope: " << sideSlope_.text() << "\n";
    if (manningN_.isDefined())
        out << "     Mannings n: " << manningN_.text() << "\n";
    if (increments_ > 0)
        out << "     Number of Increments: " << increments_ << "\n";
}

// Already-used lines are read again, and unknown keys are left unused. An invalid increment count
// posts an error, and its line is still marked used.
void KinematicWaveRouting::readKeys(KeywordList &lines) {
    for (auto &line : lines) {
        if (line.key == "length") {
            setLength(line.value);
        } else if (line.key == "energyslope") {
            setEnergySlope(line.value);
        } else if (line.key == "manningsn") {
            setManningN(line.value);
        } else if (line.key == "shape") {
            setShape(line.value);
        } else if (line.key == "width") {
            setWidth(line.value);
        } else if (line.key == "sideslope") {
            setSideSlope(line.value);
        } else if (line.key == "numberofincrements") {
            const int n = std::atoi(line.value.c_str());
            if (n <= 0)
                postMessage2("Invalid number of increments: %s for:%s", line.value, ownerName(),
                             kSeverityError, kMessageList);
            else
                setIncrements(n);
        } else {
            continue;
        }
        line.used = 1;
    }
}

void KinematicWaveRouting::saveState(std::ostream &out) {
    saveValueListState(out, state_);
}

// Loads into saved_, accepting at most kMaxNodes values; prepare turns them into the profile when
// starting from state.
int KinematicWaveRouting::loadState(std::istream &in) {
    return loadValueListState(in, kMaxNodes, saved_);
}

void registerKinematicWaveRouting() {
    registerRoutingKind({kRouteKinematicWave, "Kinematic Wave", "kinematic wave",
                         [](RoutingHost *owner) {
                             return std::make_unique<KinematicWaveRouting>(owner);
                         }});
}

} // namespace tal
