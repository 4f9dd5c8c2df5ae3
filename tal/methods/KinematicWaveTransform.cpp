// Kinematic-wave transform: planes and channels, their checks, file lines, the routine call
// block by block with the flow profiles carried between blocks, and the saved profiles.
#include "tal/methods/KinematicWaveTransform.h"

#include "libHydro/HydroFrame.h"
#include "libHydro/KinematicWaveTransform.h"
#include "libHydro/UnitConversion.h"
#include "platform/text/Text.h"
#include "tal/core/Messages.h"
#include "tal/core/ParameterValue.h"
#include "tal/core/UnitValue.h"
#include "tal/methods/UnitGraphSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tal {

namespace {

// These are the parameter codes the constructor gives each plane and channel value. The length
// code also serves the cross-section stations and elevations.
constexpr int kLengthCode = 32, kSlopeCode = 33, kRoughnessCode = 38, kPlanePercentCode = 4;
constexpr int kWidthCode = 34, kSideSlopeCode = 35, kKinWaveFactorCode = 39;
// Rows per component in the routine's table. computeBlock writes inputs into rows 1 to 7, and
// after the call it reads back rows 9 and 10 as alpha and m.
constexpr int kRows = 16;
// The largest point count accepted in a saved state section. loadState also requires the count to
// equal exactly kProfilePoints.
constexpr int kMaxStatePoints = 10000;
// Shape indices 0 to 3 pick these names for the basin file and the four-letter kinds for the
// routine. Every use clamps the index into 0..3 first.
constexpr const char *kShapeNames[4] = {"Trapezoid", "Deep", "Circular", "Eight Point"};
constexpr const char *kShapeKinds[4] = {"TRAP", "DEEP", "CIRC", "8PNT"};

// The routine's table: parameter row (1..16) of component (1..5).
double &cell(std::vector<double> &table, int component, int row) {
    // The table is laid out row by row: row r of component k sits at index (r-1)*kComponents +
    // (k-1). For example, with five components, row 2 of component 3 is at index 1*5 + 2 = 7.
    return table[static_cast<std::size_t>((row - 1) * KinematicWaveTransform::kComponents +
                                          (component - 1))];
}

bool saysYes(const std::string &value) {
    // Any value that contains "yes" in any case counts as yes, so "Yes" and "YES" both match. Any
    // other text counts as no.
    return plat::text::lower(value).find("yes") != std::string::npos;
}

double metric(const ParameterValue &p) {
    // An unset value goes into the routine's table as 0, not as the missing marker.
    return p.isDefined() ? p.metricValue().value() : 0.0;
}

// Assigns when the number differs (compared as text); true when something changed.
bool assignIfDifferent(ParameterValue &p, const PrecisionNumber &number, int &result) {
    // When the texts are equal, nothing is assigned. Otherwise the number is assigned, any nonzero
    // validation answer is recorded in result, and the function returns true.
    if (p.text() == number.text())
        return false;
    const int answer = p.assignValidated(number);
    if (answer != 0)
        result = answer;
    return true;
}

} // namespace

namespace {

// The main channel is the third of the element's parts.
constexpr int kMainChannelPart = 2;

// Parts 0 and 1 are planes 1 and 2. Part 2 reads the Manning's n of channel 3, the main channel.
PrecisionNumber getRoughness(const TransformMethod &method, int part) {
    const auto &wave = static_cast<const KinematicWaveTransform &>(method);
    if (part == kMainChannelPart) {
        KinematicWaveChannel channel;
        wave.getChannel(part + 1, channel);
        return channel.manningsN;
    }
    KinematicWavePlane plane;
    wave.getPlane(part + 1, plane);
    return plane.roughness;
}

// Reads the whole plane or channel, replaces only its roughness, and writes it back with its
// current defined flag. This function returns 0 in both branches.
int setRoughness(TransformMethod &method, int part, const PrecisionNumber &number) {
    auto &wave = static_cast<KinematicWaveTransform &>(method);
    if (part == kMainChannelPart) {
        KinematicWaveChannel channel;
        wave.getChannel(part + 1, channel);
        channel.manningsN = number;
        wave.setChannel(part + 1, channel, wave.channelDefined(part + 1));
        return 0;
    }
    KinematicWavePlane plane;
    wave.getPlane(part + 1, plane);
    plane.roughness = number;
    wave.setPlane(part + 1, plane, wave.planeDefined(part + 1));
    return 0;
}

} // namespace

TransformMethod::Table KinematicWaveTransform::parameterTable() {
    using K = KinematicWaveTransform;
    // The factor entry names the main channel part and is not offered. Its get and set go through
    // manningsNFactor and setManningsNFactor.
    static const Parameter kTable[] = {
        {.code = kParamManningsN,
         .optimiserName = "Manning's n",
         .get = getRoughness,
         .set = setRoughness},
        {.code = kParamRoughnessFactor,
         .optimiserName = "n-value Factor",
         .get = getThrough<TransformMethod, K, &K::manningsNFactor>,
         .set = setThrough<TransformMethod, K, &K::setManningsNFactor>,
         .namedPart = kMainChannelPart,
         .offered = false},
    };
    return kTable;
}

// Every plane, channel, overbank and cross-section value gets its parameter code here. The factor
// starts at 1.0, and the profiles start at zero, sized for every component's points.
KinematicWaveTransform::KinematicWaveTransform(MethodOwner &owner)
    : TransformMethod(owner), factor_(kKinWaveFactorCode, kBasinModelKind),
      profiles_(kComponents * kProfilePoints, 0.0) {
    for (Plane &plane : planes_) {
        plane.length.setParameter(kLengthCode, kBasinModelKind);
        plane.slope.setParameter(kSlopeCode, kBasinModelKind);
        plane.roughness.setParameter(kRoughnessCode, kBasinModelKind);
        plane.percent.setParameter(kPlanePercentCode, kBasinModelKind);
    }
    for (Channel &channel : channels_) {
        channel.length.setParameter(kLengthCode, kBasinModelKind);
        channel.slope.setParameter(kSlopeCode, kBasinModelKind);
        channel.manningsN.setParameter(kRoughnessCode, kBasinModelKind);
        channel.width.setParameter(kWidthCode, kBasinModelKind);
        channel.sideSlope.setParameter(kSideSlopeCode, kBasinModelKind);
        channel.area.setParameter(kAreaParameter, kBasinModelKind);
    }
    for (ParameterValue &n : overbankN_)
        n.setParameter(kRoughnessCode, kBasinModelKind);
    for (ParameterValue &s : stations_)
        s.setParameter(kLengthCode, kBasinModelKind);
    for (ParameterValue &e : elevations_)
        e.setParameter(kLengthCode, kBasinModelKind);
    factor_.set(1.0, 2);
}

// Parameters and flags are copied, but the profiles start at zero and no saved profiles or second
// excess record are copied, so a clone begins without carried flow.
KinematicWaveTransform::KinematicWaveTransform(const KinematicWaveTransform &other,
                                               MethodOwner &owner)
    : TransformMethod(other, owner), planes_(other.planes_), channels_(other.channels_),
      routeUpstream_(other.routeUpstream_), muskingumCunge_(other.muskingumCunge_),
      overbankN_(other.overbankN_), stations_(other.stations_),
      elevations_(other.elevations_), factor_(other.factor_),
      profiles_(kComponents * kProfilePoints, 0.0) {}

KinematicWaveTransform::~KinematicWaveTransform() = default;

std::unique_ptr<TransformMethod> KinematicWaveTransform::clone(MethodOwner &owner) const {
    return std::make_unique<KinematicWaveTransform>(*this, owner);
}

// The plane, channel, overbank and cross-section values take the new system. Only these values are
// passed the system here.
void KinematicWaveTransform::setUnitSystem(int unitSystem) {
    for (Plane &p : planes_)
        for (ParameterValue *v : {&p.length, &p.slope, &p.roughness, &p.percent})
            v->setUnitSystem(unitSystem);
    for (Channel &c : channels_)
        for (ParameterValue *v :
             {&c.length, &c.slope, &c.manningsN, &c.width, &c.sideSlope, &c.area})
            v->setUnitSystem(unitSystem);
    for (ParameterValue &n : overbankN_)
        n.setUnitSystem(unitSystem);
    for (std::size_t i = 0; i < 8; ++i) {
        stations_[i].setUnitSystem(unitSystem);
        elevations_[i].setUnitSystem(unitSystem);
    }
}

// ---- parameters ----

int KinematicWaveTransform::setPlane(int index, const KinematicWavePlane &plane, int defined) {
    // Planes are numbered 1 and 2. Any other index returns -1 and changes nothing.
    if (index < 1 || index > 2)
        return -1;
    Plane &p = planes_[static_cast<std::size_t>(index - 1)];
    // When every text and the increment count already match, nothing is assigned and changed is
    // not called. The defined flag is not part of this comparison.
    if (p.length.text() == plane.length.text() && p.slope.text() == plane.slope.text() &&
        p.roughness.text() == plane.roughness.text() &&
        p.percent.text() == plane.percentOfArea.text() && p.increments == plane.increments)
        return 0;
    int result = 0;
    assignIfDifferent(p.length, plane.length, result);
    assignIfDifferent(p.slope, plane.slope, result);
    assignIfDifferent(p.roughness, plane.roughness, result);
    assignIfDifferent(p.percent, plane.percentOfArea, result);
    // Once any field differs, the increments, the defined flag and the change mark are all set.
    p.increments = plane.increments;
    p.defined = defined;
    changed();
    return 0;
}

int KinematicWaveTransform::setChannel(int index, const KinematicWaveChannel &channel,
                                       int defined) {
    // Channels are numbered 1 to 3, and channel 3 is the main channel that validate requires.
    if (index < 1 || index > 3)
        return -1;
    Channel &c = channels_[static_cast<std::size_t>(index - 1)];
    if (c.length.text() == channel.length.text() && c.slope.text() == channel.slope.text() &&
        c.manningsN.text() == channel.manningsN.text() && c.shape == channel.shape &&
        c.width.text() == channel.width.text() &&
        c.sideSlope.text() == channel.sideSlope.text() &&
        c.area.text() == channel.contributingArea.text() &&
        c.increments == channel.increments)
        return 0;
    int result = 0;
    assignIfDifferent(c.length, channel.length, result);
    assignIfDifferent(c.slope, channel.slope, result);
    assignIfDifferent(c.manningsN, channel.manningsN, result);
    assignIfDifferent(c.width, channel.width, result);
    assignIfDifferent(c.sideSlope, channel.sideSlope, result);
    assignIfDifferent(c.area, channel.contributingArea, result);
    c.shape = channel.shape;
    c.increments = channel.increments;
    c.defined = defined;
    changed();
    return 0;
}

// Copies the values but not the defined flag, which callers read through planeDefined.
int KinematicWaveTransform::getPlane(int index, KinematicWavePlane &plane) const {
    if (index < 1 || index > 2)
        return -1;
    const Plane &p = planes_[static_cast<std::size_t>(index - 1)];
    plane.length = p.length;
    plane.slope = p.slope;
    plane.roughness = p.roughness;
    plane.percentOfArea = p.percent;
    plane.increments = p.increments;
    return 0;
}

int KinematicWaveTransform::getChannel(int index, KinematicWaveChannel &channel) const {
    if (index < 1 || index > 3)
        return -1;
    const Channel &c = channels_[static_cast<std::size_t>(index - 1)];
    channel.length = c.length;
    channel.slope = c.slope;
    channel.manningsN = c.manningsN;
    channel.shape = c.shape;
    channel.width = c.width;
    channel.sideSlope = c.sideSlope;
    channel.contributingArea = c.area;
    channel.increments = c.increments;
    return 0;
}

// An index outside 1..2 gives 0, the same answer as an undefined plane.
int KinematicWaveTransform::planeDefined(int index) const {
    return index >= 1 && index <= 2 ? planes_[static_cast<std::size_t>(index - 1)].defined : 0;
}

// An index outside 1..3 gives 0.
int KinematicWaveTransform::channelDefined(int index) const {
    return index >= 1 && index <= 3 ? channels_[static_cast<std::size_t>(index - 1)].defined
                                    : 0;
}

// changed is called only on a real change, so setting the same flag again does not mark the method
// as edited.
void KinematicWaveTransform::setRouteUpstream(int flag) {
    if (flag != routeUpstream_) {
        routeUpstream_ = flag;
        changed();
    }
}

void KinematicWaveTransform::setRouteWithMuskingumCunge(int flag) {
    if (flag != muskingumCunge_) {
        muskingumCunge_ = flag;
        changed();
    }
}

int KinematicWaveTransform::setLeftOverbankManningsN(const std::string &text) {
    return setParameterText(overbankN_[0], text, [this] { changed(); });
}
int KinematicWaveTransform::setMainChannelManningsN(const std::string &text) {
    return setParameterText(overbankN_[1], text, [this] { changed(); });
}
int KinematicWaveTransform::setRightOverbankManningsN(const std::string &text) {
    return setParameterText(overbankN_[2], text, [this] { changed(); });
}
int KinematicWaveTransform::setManningsNFactor(const PrecisionNumber &number) {
    return setParameterNumber(factor_, number, [this] { changed(); });
}

// The eight station and elevation pairs are compared as text. If any pair differs, all eight are
// reassigned, and the last nonzero validation answer, with elevation read after station, is
// returned.
int KinematicWaveTransform::setCrossSection(PrecisionNumberArray &stations,
                                            PrecisionNumberArray &elevations) {
    bool same = true;
    for (int i = 0; i < 8 && same; ++i)
        same = stations_[static_cast<std::size_t>(i)].text() == stations.at(i).text() &&
               elevations_[static_cast<std::size_t>(i)].text() == elevations.at(i).text();
    if (same)
        return 0;
    int result = 0;
    for (int i = 0; i < 8; ++i) {
        const int s = stations_[static_cast<std::size_t>(i)].assignValidated(stations.at(i));
        const int e =
            elevations_[static_cast<std::size_t>(i)].assignValidated(elevations.at(i));
        if (s != 0)
            result = s;
        if (e != 0)
            result = e;
    }
    changed();
    return result;
}

// Always resizes both arrays to eight entries and returns 8 as the count.
int KinematicWaveTransform::getCrossSection(PrecisionNumberArray &stations,
                                            PrecisionNumberArray &elevations) const {
    stations.setSize(8);
    elevations.setSize(8);
    for (int i = 0; i < 8; ++i) {
        stations.at(i) = stations_[static_cast<std::size_t>(i)];
        elevations.at(i) = elevations_[static_cast<std::size_t>(i)];
    }
    return 8;
}

// Takes everything from another kinematic wave transform except each plane's and channel's defined
// flag, which stays this method's own, and the n-value factor. A different kind returns its type
// code and copies nothing.
int KinematicWaveTransform::copyParameters(const TransformMethod &other) {
    if (other.type() != kCode)
        return other.type();
    const auto &source = static_cast<const KinematicWaveTransform &>(other);
    for (std::size_t i = 0; i < planes_.size(); ++i) {
        const int defined = planes_[i].defined;
        planes_[i] = source.planes_[i];
        planes_[i].defined = defined;
    }
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        const int defined = channels_[i].defined;
        channels_[i] = source.channels_[i];
        channels_[i].defined = defined;
    }
    routeUpstream_ = source.routeUpstream_;
    muskingumCunge_ = source.muskingumCunge_;
    overbankN_ = source.overbankN_;
    stations_ = source.stations_;
    elevations_ = source.elevations_;
    return 0;
}

// ---- validation ----

int KinematicWaveTransform::validate() {
    // error posts one message with the subbasin name and counts it. check tells an unset value
    // apart from an out-of-range one.
    const std::string name = owner_->ownerName();
    int errors = 0;
    auto error = [&](const char *format) {
        postMessage1(format, name, kSeverityError, kMessageList);
        ++errors;
    };
    auto check = [&](const ParameterValue &p, const char *unset, const char *outside) {
        if (!p.isDefined())
            error(unset);
        else if (p.validate() != 0)
            error(outside);
    };
    // A second plane needs a second loss that has parameters. A second loss without a second plane
    // only draws a warning.
    const int secondLoss = owner_->ownerSecondLossHasParameters();
    if (planes_[1].defined && !secondLoss)
        error("No second loss rate for second kinematic wave plane for subbasin %s");
    if (!planes_[1].defined && secondLoss)
        postMessage1("Two loss rate objects for one kinematic wave plane for subbasin %s", name,
                     kSeverityWarning, kMessageList);
    if (!planes_[0].defined)
        error("No kinematic wave plane defined for subbasin %s");
    if (!channels_[2].defined)
        error("No kinematic wave channel defined for subbasin %s");
    // With two planes, the percents must total exactly 100 as doubles: 60 + 40 passes, but 60 +
    // 39.9 fails. With one plane, its percent is set to 100 with a warning, so validate can change
    // the method.
    if (planes_[1].defined) {
        if (planes_[0].percent.value() + planes_[1].percent.value() != 100.0)
            error("Percent area for kinematic wave planes does not total 100%% for %s");
    } else if (planes_[0].defined && planes_[0].percent.value() != 100.0) {
        planes_[0].percent.set(100.0, 0);
        postMessage1("Percent area for first kinematic wave plane set to 100%% for %s", name,
                     kSeverityWarning, kMessageList);
    }
    // Only defined planes are checked, and a negative increment count is an error.
    for (const Plane &p : planes_) {
        if (!p.defined)
            continue;
        check(p.length, "No length defined for kinematic wave plane for subbasin %s",
              "Invalid kinematic wave length for subbasin %s");
        check(p.slope, "No slope defined for kinematic wave plane for subbasin %s",
              "Invalid kinematic wave slope for subbasin %s");
        check(p.roughness, "No mannings N defined for kinematic wave plane for subbasin %s",
              "Invalid kinematic wave mannings N for subbasin %s");
        check(p.percent, "No percent area defined for kinematic wave plane for subbasin %s",
              "Invalid kinematic wave area for subbasin %s");
        if (p.increments < 0)
            error("Invalid kinematic wave number of increments for subbasin %s");
    }
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        const Channel &c = channels_[i];
        if (!c.defined)
            continue;
        check(c.length, "No length defined for kinematic wave channel for subbasin %s",
              "Invalid kinematic wave length for subbasin %s");
        check(c.slope, "No slope defined for kinematic wave channel for subbasin %s",
              "Invalid kinematic wave slope for subbasin %s");
        // A contributing area is optional on the main channel (index 2) but required on channels 1
        // and 2. When it is given, it must be in range.
        if (c.area.isDefined()) {
            if (c.area.validate() != 0)
                error("Invalid kinematic wave contributing area for subbasin %s");
        } else if (i < 2) {
            error("No contributing area defined for kinematic wave channel for subbasin %s");
        }
        if (c.increments < 0)
            error("Invalid kinematic wave number of increments for subbasin %s");
        // Shapes 0 to 2 (trapezoid, deep, circular) need a Manning's n and a width. Only the
        // trapezoid also needs a side slope. The eight-point shape needs none of these here.
        if (c.shape <= 2) {
            check(c.manningsN, "No mannings N defined for kinematic wave channel for subbasin %s",
                  "Invalid kinematic wave mannings N for subbasin %s");
            check(c.width, "No width defined for kinematic wave channel for subbasin %s",
                  "Invalid kinematic wave width for subbasin %s");
        }
        if (c.shape == 0)
            check(c.sideSlope, "No side slope defined for kinematic wave channel for subbasin %s",
                  "Invalid kinematic wave side slope for subbasin %s");
    }
    // The overbank n values and the cross section are checked only when Muskingum-Cunge is on and
    // the main channel is eight-point.
    if (muskingumCunge_ && channels_[2].shape == 3) {
        check(overbankN_[0], "No left overbank Mannings n set for subbasin %s",
              "Invalid left overbank Mannings N for subbasin %s");
        check(overbankN_[1], "No main channel Mannings n set for subbasin %s",
              "Invalid main channel Mannings N for subbasin %s");
        check(overbankN_[2], "No right overbank Mannings n set for subbasin %s",
              "Invalid right overbank Mannings N for subbasin %s");
        bool bad = false;
        // bad is set by the first unset or invalid point and stays set, and one error covers all
        // eight points.
        for (std::size_t i = 0; i < 8; ++i)
            bad = bad || !stations_[i].isDefined() || stations_[i].validate() != 0 ||
                  !elevations_[i].isDefined() || elevations_[i].validate() != 0;
        if (bad)
            error("Invalid 8 point cross section for subbasin %s");
    }
    return errors;
}

// ---- compute ----

int KinematicWaveTransform::initialise(int &startFromState) {
    // The profiles are reset to zero. Saved profiles replace them only when startFromState is
    // nonzero and the saved vector has exactly the same size, so a missing or short state starts
    // from zero.
    profiles_.assign(kComponents * kProfilePoints, 0.0);
    if (startFromState && savedProfiles_.size() == profiles_.size())
        profiles_ = savedProfiles_;
    return 0;
}

// Builds the routine's table, runs the routine over count values, carries the end profiles into
// the next block, and posts the alpha and m values the routine wrote back. Returns -1 after a
// posted routine error.
int KinematicWaveTransform::computeBlock(const double *excess1, const double *excess2,
                                         int count, const double *upstream, double *runoff,
                                         double *combinedExcess) {
    const std::string name = owner_->ownerName();
    std::vector<double> table(kComponents * kRows, 0.0);
    // Starts with eight blanks, and each defined channel appends its four-letter kind, so the
    // kinds follow the channels' table columns in order.
    std::string kinds = "        ";
    // Components 1 and 2 are always the planes, even when plane 2 is undefined, in which case its
    // column stays zero. Channels take component 3 onward. For example, with channels 2 and 3
    // defined they become components 3 and 4, and channelOf is {2, 3}.
    int components = 2;
    for (int k = 0; k < 2; ++k) {
        const Plane &p = planes_[static_cast<std::size_t>(k)];
        if (!p.defined)
            continue;
        cell(table, k + 1, 1) = metric(p.length);
        cell(table, k + 1, 2) = metric(p.slope);
        cell(table, k + 1, 3) = metric(p.roughness);
        cell(table, k + 1, 4) = metric(p.percent);
        cell(table, k + 1, 5) = p.increments;
    }
    std::vector<int> channelOf; // channel number of each channel component
    for (int i = 0; i < 3; ++i) {
        const Channel &c = channels_[static_cast<std::size_t>(i)];
        if (!c.defined)
            continue;
        const int e = ++components;
        channelOf.push_back(i + 1);
        cell(table, e, 1) = metric(c.length);
        cell(table, e, 2) = metric(c.slope);
        cell(table, e, 3) = metric(c.manningsN);
        // The main channel's contributing area goes into the table as 0.
        cell(table, e, 4) = i == 2 ? 0.0 : metric(c.area);
        cell(table, e, 5) = c.increments;
        cell(table, e, 6) = metric(c.width);
        // A deep channel (shape 1) gets a side slope of 0.
        cell(table, e, 7) = c.shape == 1 ? 0.0 : metric(c.sideSlope);
        kinds += kShapeKinds[std::clamp(c.shape, 0, 3)];
    }
    std::array<double, 8> stations{}, elevations{};
    std::array<double, 3> n{};
    // The cross section and the overbank n values are filled only for Muskingum-Cunge; otherwise
    // they stay zero. Each n is multiplied by the n-value factor.
    if (muskingumCunge_) {
        for (std::size_t i = 0; i < 8; ++i) {
            stations[i] = metric(stations_[i]);
            elevations[i] = metric(elevations_[i]);
        }
        for (std::size_t i = 0; i < 3; ++i)
            n[i] = metric(overbankN_[i]) * factor_.value();
    }
    // These zeros are passed as the second excess and the upstream flow when the caller gives
    // none.
    const std::vector<double> zeros(static_cast<std::size_t>(count), 0.0);
    std::vector<double> weighted(static_cast<std::size_t>(count), 0.0);
    std::vector<double> end(profiles_.size(), 0.0);
    std::array<int32_t, kComponents> counts;
    counts.fill(kProfilePoints);
    std::array<double, 4> summary{};
    std::array<double, 5> balance{};
    double totalArea = 0.0;
    int32_t code = 0;
    hydro::MessageBuffer message;
    hydro::KWaveTransformRequest request;
    request.interval = runIntervalMinutes();
    request.area = owner_->ownerAreaKm2();
    request.componentCount = components;
    request.table = table.data();
    request.shapes = kinds;
    request.muskingumCunge = muskingumCunge_;
    request.stations = stations.data();
    request.elevations = elevations.data();
    request.manningN = n.data();
    request.excessCount = count;
    request.excess1 = excess1;
    request.excess2 = excess2 ? excess2 : zeros.data();
    request.weightedExcess = weighted.data();
    // With no upstream flow, both upstream routing and the upstream area are off.
    request.routeUpstream = upstream ? routeUpstream_ : 0;
    request.upstreamArea = upstream ? owner_->ownerUpstreamAreaKm2() : 0.0;
    request.profileCounts = counts.data();
    request.keepGrid = 0;
    request.startProfiles = profiles_.data();
    request.endProfiles = end.data();
    request.count = count;
    request.upstream = upstream ? upstream : zeros.data();
    request.outflow = runoff;
    request.summary = summary.data();
    request.balance = balance.data();
    hydro::KWaveRunoffTransform(request, totalArea, code, message);
    // Only a nonzero code is posted. A negative result from the post ends the block with -1 and
    // leaves profiles_ as it was before the block.
    if (code != 0 && postLibraryError("Error in computing kinematic wave for subbasin %s", name,
                                      message.str(), code) < 0)
        return -1;
    // The next block starts from the flows on the planes and in the channels now.
    profiles_ = end;
    if (combinedExcess)
        std::copy(weighted.begin(), weighted.end(), combinedExcess);

    std::string note = "Kinematic wave parameters for subbasin %s";
    char line[128];
    // Alpha and m are read from rows 9 and 10 of each plane's column, which the routine fills.
    for (int k = 0; k < 2; ++k)
        if (planes_[static_cast<std::size_t>(k)].defined) {
            std::snprintf(line, sizeof line, "\n     %s %d   alpha = %8.4f,  m = %6.3f",
                          "  Plane", k + 1, cell(table, k + 1, 9), cell(table, k + 1, 10));
            note += line;
        }
    // Channel coefficients are reported only when Muskingum-Cunge is off.
    if (!muskingumCunge_)
        for (std::size_t i = 0; i < channelOf.size(); ++i) {
            // Channel components start at 3, in the same order as channelOf.
            const int e = 3 + static_cast<int>(i);
            std::snprintf(line, sizeof line, "\n     %s %d   alpha = %8.4f,  m = %6.3f",
                          "Channel", channelOf[i], cell(table, e, 9), cell(table, e, 10));
            note += line;
        }
    postMessage1(note, name, kSeverityNote, kMessageList);
    postNotes(table, balance.data());
    return 0;
}

void KinematicWaveTransform::postNotes(const std::vector<double> &, const double *balance) {
    const bool metricBasin = basinUnitSystem() == kUnitSystemMetric;
    // The balance is in cubic metres. For an English basin, each value is divided by 0.028316847
    // cubic metres per cubic foot.
    const double f = metricBasin ? 1.0 : 1.0 / 0.028316847;
    const char *unit = metricBasin ? "cu m" : "cu ft";
    char text[512];
    // Entries 0 to 3 are the inflow, the excess, the outflow and the basin storage, and entry 4 is
    // the percent error in volume, which is not converted.
    std::snprintf(text, sizeof text,
                  "\n      Inflow = %8.0f %s    Precip Excess = %8.0f %s"
                  "\n     Outflow = %8.0f %s    Basin Storage = %8.0f %s"
                  "\n     Percent Error in Volume = %5.1f",
                  balance[0] * f, unit, balance[1] * f, unit, balance[2] * f, unit,
                  balance[3] * f, unit, balance[4]);
    postMessage1(std::string("Kinematic wave volume check for subbasin %s") + text,
                 owner_->ownerName(), kSeverityNote, kMessageList);
}

// Reads the excess record block by block, along with the second plane's excess and the upstream
// inflow when they exist, and calls computeBlock. It stores the runoff and, for two planes, the
// combined excess. Returns 0 when the excess has no more values, and a negative value on failure.
int KinematicWaveTransform::compute() {
    const std::string name = owner_->ownerName();
    const int basin = basinUnitSystem();
    excessRecord_.setPartB(name + "-1");
    excessRecord_.setPartC("PRECIP-EXCESS");
    // Excess starts one interval after the window start, while runoff starts at the window start,
    // so each block of runoff has one more value than its excess.
    excessRecord_.setStartTime(defaultWindowStart() + excessRecord_.interval());
    excessRecord_.setEndTime(defaultWindowEnd());
    excessRecord_.timesChanged();
    if (planes_[1].defined) {
        // The second excess record is made once by copying the first one, and it is kept for later
        // computes.
        if (!secondExcess_)
            secondExcess_ = std::make_unique<TimeSeriesRecord>(excessRecord_);
        secondExcess_->setPartB(name + "-2");
        secondExcess_->setPartC("PRECIP-EXCESS");
        secondExcess_->setPartF(excessRecord_.partF());
        secondExcess_->setStartTime(excessRecord_.startTime());
        secondExcess_->setEndTime(defaultWindowEnd());
        secondExcess_->timesChanged();
    }
    runoffRecord_.setPartB(name);
    runoffRecord_.setPartC("FLOW-DIRECT");
    runoffRecord_.setUnitSystem(basin);
    runoffRecord_.setStartTime(defaultWindowStart());
    runoffRecord_.setEndTime(defaultWindowEnd());
    runoffRecord_.timesChanged();
    // Inflow is used only when the subbasin has upstream elements, and its window is reset before
    // the loop.
    TimeSeriesRecord *inflow = owner_->ownerUpstreamCount() > 0 ? owner_->ownerInflowRecord()
                                                                : nullptr;
    if (inflow)
        inflow->resetWindow();
    std::unique_ptr<TimeSeriesRecord> combined;
    for (;;) {
        const double *values = nullptr;
        const int n = excessRecord_.retrieve(values, kUnitSystemNone);
        if (n < 0) {
            postMessage2("Cannot retrieve excess precipitation data for subbasin %s\n     Data "
                         "set name: %s\n",
                         name, excessRecord_.pathname(), kSeverityError, kMessageList);
            return n;
        }
        if (n == 0)
            return 0;
        // Each block is shifted one slot to the right behind a leading 0, so the excess lines up
        // with runoff's n + 1 values. For example, n = 3 gives {0, v0, v1, v2}. English depths are
        // converted from inches to mm.
        auto block = [](const double *v, int count, int system) {
            std::vector<double> e(static_cast<std::size_t>(count) + 1, 0.0);
            std::copy(v, v + count, e.begin() + 1);
            if (system != kUnitSystemMetric)
                hydro::englishToMetric(e.data() + 1, count, hydro::units::INCHES,
                                       hydro::units::MM);
            return e;
        };
        std::vector<double> e1 = block(values, n, excessRecord_.unitSystem());
        std::vector<double> e2;
        if (secondExcess_) {
            const double *second = nullptr;
            int m = secondExcess_->retrieve(second, kUnitSystemNone);
            // A -1 from the second record is taken as its time count, which must still equal n.
            if (m == -1)
                m = secondExcess_->timeCount();
            if (m != n) {
                postMessage2("Cannot retrieve excess precipitation data for subbasin %s\n     "
                             "Pathname: %s",
                             name, secondExcess_->pathname(), kSeverityError, kMessageList);
                return -1;
            }
            e2 = block(second, n, secondExcess_->unitSystem());
        }
        std::vector<double> up;
        if (inflow) {
            const double *flow = nullptr;
            const int m = inflow->retrieve(flow, kUnitSystemNone);
            // Upstream flow must have n + 1 values to match the runoff. English flow is converted
            // from cubic feet to cubic metres.
            if (m != n + 1) {
                postMessage1("Cannot retrieve flow for upstream object; subbasin %s", name,
                             kSeverityError, kMessageList);
                return -1;
            }
            up.assign(flow, flow + m);
            if (inflow->unitSystem() == kUnitSystemEnglish)
                hydro::englishToMetric(up.data(), m, hydro::units::FT3, hydro::units::M3);
        }
        std::vector<double> runoff(static_cast<std::size_t>(n) + 1, 0.0);
        std::vector<double> weighted(static_cast<std::size_t>(n) + 1, 0.0);
        // The count passed is n + 1, which includes the leading slot.
        if (computeBlock(e1.data(), e2.empty() ? nullptr : e2.data(), n + 1,
                         inflow ? up.data() : nullptr, runoff.data(), weighted.data()) < 0)
            return -1;
        // For a non-metric basin, runoff is converted to cubic feet before it is stored.
        if (basin != kUnitSystemMetric)
            hydro::metricToEnglish(runoff.data(), n + 1, hydro::units::M3, hydro::units::FT3);
        const int stored = runoffRecord_.store(runoff.data(), n + 1, 1);
        if (stored < 0)
            return stored;
        // The combined excess skips the leading slot and stores n values in the basin's units, in
        // a record made once per compute.
        if (secondExcess_) {
            if (!combined) {
                combined = std::make_unique<TimeSeriesRecord>(excessRecord_);
                combined->setPartB(name);
                combined->setUnitSystem(basin);
                combined->setStartTime(excessRecord_.startTime());
                combined->setEndTime(defaultWindowEnd());
                combined->timesChanged();
            }
            if (basin != kUnitSystemMetric)
                hydro::metricToEnglish(weighted.data() + 1, n, hydro::units::MM,
                                       hydro::units::INCHES);
            const int written = combined->store(weighted.data() + 1, n, 1);
            if (written < 0)
                return written;
        }
    }
}

// ---- state ----

void KinematicWaveTransform::saveState(std::ostream &os) {
    // Writes the point count and then every component's profile values, so loadState can check the
    // count before reading kComponents times that many values.
    os << "  Transform: " << name() << ": " << kProfilePoints;
    for (double value : profiles_) {
        os << ' ';
        writeStateValue(os, value);
    }
    os << "\n";
}

int KinematicWaveTransform::loadState(StateTokens &tokens) {
    const std::string stateName = takeStateName(tokens);
    // A section that belongs to another transform kind returns 0 without reading any values.
    if (methodKindFromKeyword(transformRegistry(), stateName, TransformMethod::kCode) != kCode)
        return 0;
    int points = 0;
    // The count must parse within kMaxStatePoints and equal kProfilePoints. Reading stops at the
    // first value that fails to parse.
    bool good = parseStateCount(tokens.word(), kMaxStatePoints, points) &&
                points == kProfilePoints;
    std::vector<double> values;
    for (int i = 0; good && i < kComponents * points; ++i) {
        double value = 0.0;
        good = parseStateValue(tokens.word(), value);
        values.push_back(value);
    }
    if (!good) {
        postMessage2("Invalid %s transform state for subbasin %s", name(), owner_->ownerName(),
                     kSeverityError, kMessageList);
        return -1;
    }
    // Only a section read in full replaces the saved profiles, which initialise copies in when
    // starting from state.
    savedProfiles_ = std::move(values);
    return 0;
}

// ---- basin file ----

void KinematicWaveTransform::writeParameters(std::ostream &os) {
    // Undefined planes and channels are skipped, and increments are written only when positive.
    TransformMethod::writeParameters(os);
    for (int k = 0; k < 2; ++k) {
        const Plane &p = planes_[static_cast<std::size_t>(k)];
        if (!p.defined)
            continue;
        os << "\n     Plane: " << k + 1 << "\n";
        writeParameterLine(os, "Length", p.length);
        writeParameterLine(os, "Slope", p.slope);
        writeParameterLine(os, "Mannings N", p.roughness);
        writeParameterLine(os, "Percent of Area", p.percent);
        if (p.increments > 0)
            os << "     Number of Increments: " << p.increments << "\n";
    }
    for (int i = 0; i < 3; ++i) {
        const Channel &c = channels_[static_cast<std::size_t>(i)];
        if (!c.defined)
            continue;
        // Channel 3 is written as "Main", which readKeys maps back to 3.
        os << "\n     Channel: " << (i == 2 ? std::string("Main") : std::to_string(i + 1))
           << "\n";
        writeParameterLine(os, "Length", c.length);
        writeParameterLine(os, "Slope", c.slope);
        writeParameterLine(os, "Mannings N", c.manningsN);
        os << "     Shape: " << kShapeNames[std::clamp(c.shape, 0, 3)] << "\n";
        writeParameterLine(os, "Width", c.width);
        writeParameterLine(os, "Side Slope", c.sideSlope);
        writeParameterLine(os, "Contributing Area", c.area);
        if (c.increments > 0)
            os << "     Number of Increments: " << c.increments << "\n";
    }
    // Flags are written only when they equal 1. When a flag is absent on reading, readKeys leaves
    // the current setting unchanged.
    if (routeUpstream_ == 1)
        os << "     Route Upstream: Yes\n";
    if (muskingumCunge_ == 1) {
        os << "\n     Route with Muskingum Cunge: Yes\n";
        writeParameterLine(os, "Left Overbank Mannings n", overbankN_[0]);
        writeParameterLine(os, "Main Channel Mannings n", overbankN_[1]);
        writeParameterLine(os, "Right Overbank Mannings n", overbankN_[2]);
        for (std::size_t i = 0; i < 8; ++i) {
            writeParameterLine(os, "Station", stations_[i]);
            writeParameterLine(os, "Elevation", elevations_[i]);
        }
    }
}

// Plane and channel keys apply to whichever plane or channel was named last. A length, slope or
// similar key that comes before any Plane or Channel key is dropped.
void KinematicWaveTransform::readKeys(KeywordList &lines) {
    // Read into copies of the current planes and channels; they are applied at the end.
    std::array<KinematicWavePlane, 2> planes;
    std::array<KinematicWaveChannel, 3> channels;
    std::array<bool, 2> planeRead{};
    std::array<bool, 3> channelRead{};
    // Starting from the current values means that a named plane or channel keeps any field its
    // keys do not give.
    for (int k = 0; k < 2; ++k)
        getPlane(k + 1, planes[static_cast<std::size_t>(k)]);
    for (int i = 0; i < 3; ++i)
        getChannel(i + 1, channels[static_cast<std::size_t>(i)]);
    PrecisionNumberArray stations, elevations;
    getCrossSection(stations, elevations);
    int stationCount = 0, elevationCount = 0;
    int plane = 0, channel = 0;
    bool stopped = false;
    const std::string name = owner_->ownerName();
    auto post2 = [&](const char *format, const std::string &value) {
        postMessage2(format, value, name, kSeverityError, kMessageNotice);
    };
    readMethodKeys(lines, [&](const KeywordLine &line) {
        if (stopped)
            return false;
        const std::string &key = line.key;
        const std::string &value = line.value;
        KinematicWavePlane *p = plane ? &planes[static_cast<std::size_t>(plane - 1)] : nullptr;
        KinematicWaveChannel *c =
            channel ? &channels[static_cast<std::size_t>(channel - 1)] : nullptr;
        if (key == "plane") {
            const int index = std::atoi(value.c_str());
            if (index != 1 && index != 2) {
                postMessage1("Invalid KinematicWave plane specified: %s", value, kSeverityError,
                             kMessageNotice);
                stopped = true;
                return true;
            }
            plane = index;
            channel = 0;
            planeRead[static_cast<std::size_t>(index - 1)] = true;
        } else if (key == "channel") {
            // Any value that contains "main" in any case is channel 3. Otherwise atoi decides, and
            // text it cannot read gives 0, which is rejected.
            int index = plat::text::lower(value).find("main") != std::string::npos
                            ? 3
                            : std::atoi(value.c_str());
            if (index < 1 || index > 3) {
                post2("Invalid Kinematic Wave channel specified: %s for:%s", value);
                stopped = true;
                return true;
            }
            channel = index;
            plane = 0;
            channelRead[static_cast<std::size_t>(index - 1)] = true;
        } else if (key == "length" || key == "slope" || key == "manningsn") {
            PrecisionNumber number;
            number = value;
            if (p)
                (key == "length" ? p->length : key == "slope" ? p->slope : p->roughness) = number;
            else if (c)
                (key == "length" ? c->length : key == "slope" ? c->slope : c->manningsN) = number;
        } else if (key == "percentofarea") {
            if (p)
                p->percentOfArea = value;
        } else if (key == "numberofincrements") {
            const int n = std::atoi(value.c_str());
            // A zero or negative count is reported and not taken. A valid count given before any
            // plane or channel is named is dropped.
            if (n <= 0)
                post2("Invalid number of increments: %s for:%s", value);
            else if (p)
                p->increments = n;
            else if (c)
                c->increments = n;
        } else if (key == "shape") {
            const std::string v = plat::text::lower(value);
            // The shape is matched on a fragment found anywhere in the lowercased value. For
            // example, "Eight Point" contains "eigh" and gives 3. A shape key that comes before
            // any channel is named is dropped.
            const int shape = v.find("trap") != std::string::npos   ? 0
                              : v.find("deep") != std::string::npos ? 1
                              : v.find("circ") != std::string::npos ? 2
                              : v.find("eigh") != std::string::npos ? 3
                                                                    : -1;
            if (shape < 0)
                post2("Invalid channel shape: %s for:%s", value);
            else if (c)
                c->shape = shape;
        } else if (key == "width" || key == "sideslope" || key == "contributingarea") {
            if (c)
                (key == "width" ? c->width : key == "sideslope" ? c->sideSlope
                                                                : c->contributingArea) = value;
        } else if (key == "routeupstream") {
            // Route flags and overbank n values take effect at once, not at the end as planes and
            // channels do.
            setRouteUpstream(saysYes(value) ? 1 : 0);
        } else if (key == "routewithmuskingumcunge") {
            setRouteWithMuskingumCunge(saysYes(value) ? 1 : 0);
        } else if (key == "leftoverbankmanningsn") {
            setLeftOverbankManningsN(value);
        } else if (key == "mainchannelmanningsn") {
            setMainChannelManningsN(value);
        } else if (key == "rightoverbankmanningsn") {
            setRightOverbankManningsN(value);
        } else if (key == "station") {
            // Stations past the eighth are counted but not kept, and the same holds for
            // elevations.
            if (stationCount < 8)
                stations.at(stationCount) = value;
            ++stationCount;
        } else if (key == "elevation") {
            if (elevationCount < 8)
                elevations.at(elevationCount) = value;
            ++elevationCount;
        } else {
            return false;
        }
        return true;
    });
    // A bad plane or channel key ends the reading; what was read before it is kept.
    for (int k = 0; k < 2; ++k)
        if (planeRead[static_cast<std::size_t>(k)])
            setPlane(k + 1, planes[static_cast<std::size_t>(k)], 1);
    for (int i = 0; i < 3; ++i)
        if (channelRead[static_cast<std::size_t>(i)])
            setChannel(i + 1, channels[static_cast<std::size_t>(i)], 1);
    // The cross section is set only when some station or elevation was read. Because the arrays
    // started from the current section, a partial list keeps the other points.
    if (stationCount > 0 || elevationCount > 0)
        setCrossSection(stations, elevations);
}

} // namespace tal
