// Kinematic-wave runoff transform: overland flow planes draining into collector and main channels.
#include "libHydro/KinematicWaveTransform.h"

#include "libHydro/KinematicWave.h"
#include "libHydro/KinematicWaveCollector.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace hydro {

namespace {

// Message numbers of the transform and their texts: 1 to 10 are warnings, 11 and above
// errors. The router's and the channels' numbers pass through unchanged.
enum TransformMessage : int32_t {
    kNoExcess = 1,
    // Number 6 is a warning: the combined plane outflow is cut short but the transform goes on.
    kPlanesTruncated = 6,
    kTransformNoMemory = 11,
    kTransformBadInterval = 12,
    kUndefinedExcess = 13,
    kBadPlane = 15,
    // The plane and channel length checks both report 15; their texts tell them apart.
    kBadChannelLength = 15,
};
constexpr const char* kNoExcessText = "Rainfall excess is zero.";
constexpr const char* kUndefinedExcessText = "Rainfall excess contains undefined values.";
constexpr const char *kTransformNoMemoryText = "Cannot allocate memory for dynamic arrays.";
constexpr const char* kBadChannelLengthText = "Channel length is zero or negative:";

// Exponent m of every plane's flow law q = alpha·h^m, written to row 10.
const double kPlaneM = f32(5.0f / 3.0f);
// A plane-1 share above this fraction makes plane 1 take the whole subbasin.
const double kOnePlane = f32(0.995f);
// Turns excess depths in mm into metres.
const double kMillimetre = f32(0.001f);
// Two plane times closer than this, in seconds, count as one common time.
const double kSameTime = f32(1e-10f);

// Profiles are stored component-fastest with 1-based component and point: point p of component c
// sits at (p - 1)·kKWaveComponents + c - 1.
double profilePoint(const double* profiles, int component, int point)
{
    return profiles[(point - 1) * kKWaveComponents + (component - 1)];
}

std::vector<double> profileOf(const double* profiles, const int32_t* counts, int component)
{
    // At least one point is read even when the stored count is 0 or negative.
    const int points = std::max(counts[component - 1], 1);
    std::vector<double> p(points);
    for (int k = 1; k <= points; ++k)
        p[k - 1] = profilePoint(profiles, component, k);
    return p;
}

// Running sum of steps into times. Example: steps {0, 60, 30} give times {0, 60, 90}.
std::vector<double> toTimes(const std::vector<double>& steps)
{
    std::vector<double> t(steps.size());
    double sum = 0.0;
    for (size_t k = 0; k < steps.size(); ++k)
        t[k] = (sum += steps[k]);
    return t;
}

} // namespace

void KWaveRunoffGrid(const KWaveRunoffGridRequest& request, KWaveRunoffGridResult& grid,
                     int32_t& messageNumber, TextField message)
{
    const double timeStep = request.timeStep;
    double* table = request.table;
    const int32_t excessCount = request.excessCount;
    const double* excess1 = request.excess1;
    const double* excess2 = request.excess2;
    const int32_t* profileCounts = request.profileCounts;
    const int32_t keepGrid = request.keepGrid;
    const double* startProfiles = request.startProfiles;
    int32_t& nodes1 = grid.nodes1;
    int32_t& nodes2 = grid.nodes2;
    double& gridStep = grid.gridStep;
    // Row 4 holds each plane's share in percent; plane 2 is checked only when its share is
    // positive.
    const double share1 = kwaveParam(table, 1, 4), share2 = kwaveParam(table, 2, 4);
    const bool second = share2 > 0.0;
    // Sets fatal number 15, with both planes' values in the message, when a row is not positive on
    // plane 1, or on plane 2 when it takes part.
    auto check = [&](int row, const char* text) {
        const double v1 = kwaveParam(table, 1, row), v2 = kwaveParam(table, 2, row);
        if (v1 <= 0.0 || (second && v2 <= 0.0)) {
            messageNumber = kBadPlane;
            AppendDoubleToString(text, v1, "", message);
            AppendDoubleToString(message.trimmed(), v2, "", message);
        }
    };
    check(1, "Length is zero or negative for overland flow plane:");
    check(2, "Slope is zero or negative for overland flow plane:");
    check(3, "Manning's n is zero or negative for overland flow plane:");
    // Also returns on a fatal number set before the call; the grid outputs and table rows 9 to 12
    // are then left as they were.
    if (messageNumber >= 11)
        return;

    double alpha[2];
    for (int k = 0; k < 2; ++k) {
        const double s = kwaveParam(table, k + 1, 2), n = kwaveParam(table, k + 1, 3);
        // alpha = sqrt(slope)/n for a plane, or 0 when either is not positive. Rows 9 and 10 are
        // written for both planes whether or not plane 2 takes part.
        alpha[k] = (n > 0.0 && s > 0.0) ? std::sqrt(s) / n : 0.0;
        kwaveParam(table, k + 1, 9) = alpha[k];
        kwaveParam(table, k + 1, 10) = kPlaneM;
    }
    const double m = kPlaneM;
    // Plane 2 takes part only with a positive share while plane 1 is at most 99.5 percent, the
    // same cut planeShares makes.
    const bool twoPlanes = second && share1 <= 99.5;

    // Undefined excess on a plane that takes part would spread through every result.
    double peakExcess[2] = {0.0, 0.0};
    // Any undefined excess on a plane that takes part is fatal at once; otherwise each plane's
    // peak excess is kept for the depth below.
    for (int k = 0; k < 2; ++k) {
        if (k == 1 && !twoPlanes)
            continue;
        const double* e = k == 0 ? excess1 : excess2;
        for (int i = 0; i < excessCount; ++i) {
            if (isUndefinedDbl(e[i])) {
                messageNumber = kUndefinedExcess;
                message.assign(kUndefinedExcessText);
                return;
            }
            peakExcess[k] = std::max(peakExcess[k], e[i]);
        }
    }
    // No excess is only a warning: the grid is still built, since water on the planes at the start
    // may still drain.
    if (peakExcess[0] + peakExcess[1] <= 0.0) {
        messageNumber = kNoExcess;
        message.assign(kNoExcessText);
    }

    double depth[2], intensity[2];
    for (int k = 0; k < 2; ++k) {
        double q0 = 0.0;
        if (k == 0 || twoPlanes) {
            const std::vector<double> p = profileOf(startProfiles, profileCounts, k + 1);
            q0 = *std::max_element(p.begin(), p.end());
        }
        // Reference depth: the depth of the largest starting flow under the flow law, plus the
        // peak excess in metres. Example: no starting flow, a peak of 12 mm and dt = 600 s give
        // 0.012 m and an intensity of 2e-5 m/s.
        depth[k] = (alpha[k] > 0.0 ? std::pow(std::max(q0, 0.0) / alpha[k], 1.0 / m) : 0.0) +
                   0.001 * peakExcess[k];
        intensity[k] = depth[k] / timeStep;
    }
    // No water anywhere: each plane gets one distance step of its whole length and two nodes, and
    // the grid step is the interval.
    if (intensity[0] + intensity[1] <= 0.0) {
        gridStep = timeStep;
        nodes1 = nodes2 = 2;
        kwaveParam(table, 1, 12) = kwaveParam(table, 1, 1);
        kwaveParam(table, 2, 12) = kwaveParam(table, 2, 1);
        return;
    }

    int32_t* nodes[2] = {&nodes1, &nodes2};
    // Plane 2 keeps two nodes when it does not take part.
    nodes2 = 2;
    for (int k = 0; k < (twoPlanes ? 2 : 1); ++k) {
        const double length = kwaveParam(table, k + 1, 1);
        const double i = intensity[k];
        long long increments = 1;
        if (i > 0.0) {
            // tc is the plane's time of concentration at rate i and tau the lesser of a third of
            // it and the interval; travelled is the distance covered in that step, and the
            // increments are the length over it, rounded and capped at 100000.
            const double tc = std::pow(length * std::pow(i, 1.0 - m) / alpha[k], 1.0 / m);
            const double tau = std::min(f32(0.333f) * tc, timeStep);
            const double h = std::pow(0.5 * length * i, 1.0 / m);
            const double travelled = alpha[k] * (std::pow(h + i * tau, m) - std::pow(h, m)) / i;
            increments = std::min(std::llround(length / travelled), 100000LL);
        }
        // A kept grid takes its increments from the stored profile count; otherwise row 5 sets the
        // fewest. Example: length 100 m, travelled 20 m and row 5 = 10 give 10 increments, a
        // distance step of 10 m in row 12 and 11 nodes.
        if (keepGrid)
            increments = profileCounts[k] - 1;
        else
            increments = std::max<long long>(increments, std::llround(kwaveParam(table, k + 1, 5)));
        increments = std::max<long long>(increments, 1);
        kwaveParam(table, k + 1, 12) = length / increments;
        *nodes[k] = static_cast<int32_t>(increments + 1);
    }

    // Grid step of a plane: its distance step over the wave celerity alpha·m·depth^(m-1), or the
    // interval when that celerity is not positive; with two planes the smaller step wins.
    auto stepOf = [&](int k) {
        const double c = alpha[k] * m * std::pow(depth[k], m - 1.0);
        return c > 0.0 ? kwaveParam(table, k + 1, 12) / c : timeStep;
    };
    gridStep = stepOf(0);
    if (twoPlanes)
        gridStep = std::min(gridStep, stepOf(1));
}

// Interpolates flow linearly at each common time, which must ascend because k only moves forward.
// Common times past the series end get 0; a time at or before the current point, or at the last
// point, takes that point's value. The result is then scaled so its trapezoid volume equals
// volume, and a matched volume of zero leaves it unscaled. Example: flow {0, 2} at {0, 60} sampled
// at {0, 30, 60} gives {0, 1, 2} with volume 60.
void KWaveMatchTime(const std::vector<double>& flow, const std::vector<double>& times,
                    const std::vector<double>& commonTimes, double volume,
                    std::vector<double>& result)
{
    result.assign(commonTimes.size(), 0.0);
    size_t k = 0;
    for (size_t j = 0; j < commonTimes.size(); ++j) {
        const double t = commonTimes[j];
        if (times.empty() || t > times.back())
            continue;
        while (k + 1 < times.size() && times[k + 1] < t)
            ++k;
        if (k + 1 >= times.size() || t <= times[k]) {
            result[j] = flow[k];
            continue;
        }
        const double span = times[k + 1] - times[k];
        // Equal neighbouring times take the later value rather than dividing by zero.
        result[j] = span > 0.0 ? flow[k] + (flow[k + 1] - flow[k]) * (t - times[k]) / span
                               : flow[k + 1];
    }
    double matched = 0.0;
    for (size_t j = 1; j < result.size(); ++j)
        matched += 0.5 * (result[j - 1] + result[j]) * (commonTimes[j] - commonTimes[j - 1]);
    const double factor = matched > 0.0 ? volume / matched : 1.0;
    for (double& v : result)
        v *= factor;
}

// Merges the two planes' time bases into one, resamples both flows on it with their volumes kept,
// and gives both planes the same steps. Times within kSameTime of each other merge; a time within
// half of minStep of the end becomes the end and closes the list.
void KWaveCombineTime(double minStep, int32_t capacity, KWavePlaneFlow& plane1,
                      KWavePlaneFlow& plane2, int32_t& messageNumber, TextField message)
{
    std::vector<double>& flow1 = plane1.flow;
    std::vector<double>& steps1 = plane1.steps;
    std::vector<double>& flow2 = plane2.flow;
    std::vector<double>& steps2 = plane2.steps;
    const double volume1 = plane1.volume, volume2 = plane2.volume;
    const std::vector<double> t1 = toTimes(steps1), t2 = toTimes(steps2);
    const double end = std::max(t1.empty() ? 0.0 : t1.back(), t2.empty() ? 0.0 : t2.back());
    std::vector<double> common{0.0};
    bool truncated = false;
    auto add = [&](double t) {
        // Stops at capacity and marks the hydrograph as truncated; common already holds time 0.
        if (static_cast<int32_t>(common.size()) >= capacity) {
            truncated = true;
            return false;
        }
        common.push_back(t);
        if (end - t <= 0.5 * minStep) {
            common.back() = end;
            return false;
        }
        return true;
    };
    size_t i = 1, j = 1;
    bool open = true;
    while (open && i < t1.size() && j < t2.size()) {
        if (std::fabs(t1[i] - t2[j]) <= kSameTime) {
            open = add(t1[i]);
            ++i;
            ++j;
        } else if (t1[i] < t2[j]) {
            open = add(t1[i++]);
        } else {
            open = add(t2[j++]);
        }
    }
    // Once one series runs out, the other's remaining times join unless they lie less than minStep
    // after their own predecessor; the last common time is then set to that series' end so skipped
    // final points do not shorten it.
    if (open) {
        const std::vector<double>& rest = i < t1.size() ? t1 : t2;
        size_t k = i < t1.size() ? i : j;
        if (k < rest.size()) {
            for (; open && k < rest.size(); ++k) {
                if (rest[k] - rest[k - 1] < minStep)
                    continue;
                open = add(rest[k]);
            }
            if (!truncated)
                common.back() = rest.back();
        }
    }
    if (truncated) {
        messageNumber = kPlanesTruncated;
        AppendLineToString("Programmer Error: Array is too small for combined overland flow "
                           "hydrographs.",
                           "Resulting overland flow hydrograph is truncated.", message);
    }

    std::vector<double> q1, q2;
    KWaveMatchTime(flow1, t1, common, volume1, q1);
    KWaveMatchTime(flow2, t2, common, volume2, q2);

    std::vector<double> steps{0.0};
    for (size_t k = 1; k < common.size(); ++k) {
        const double s = common[k] - common[k - 1];
        // A step that is not positive, NaN included, ends the series; both flows are cut to the
        // same length.
        if (!(s > 0.0))
            break;
        steps.push_back(s);
    }
    q1.resize(steps.size());
    q2.resize(steps.size());
    flow1 = std::move(q1);
    flow2 = std::move(q2);
    // Both planes get the same steps so their flows can be summed point by point.
    steps1 = steps;
    steps2 = std::move(steps);
}

namespace {

// The planes' outflow on one time base, per metre of the first channel's plane width.
struct PlaneOutflow {
    std::vector<double> flow, steps; // m2/s and s
    double width = 1.0;              // W: turns the flow into the channel's, m
    double totalExcess = 0.0;        // sum of the weighted excess, mm
    double lastExcessTime = 0.0;     // s
};

// One transform: the request, the plane grid and the storages and volumes it accumulates.
class RunoffTransform {
public:
    // Counts below zero become 0 and the component count is held between 2 and kKWaveComponents.
    // The plane series run over the longer of the excess and outflow series; endTime is the time
    // of the last outflow ordinate.
    RunoffTransform(const KWaveTransformRequest& request, double& totalArea, int32_t& number,
                    TextField message)
        : r_(request), table_(request.table), totalArea_(totalArea), number_(number),
          message_(message), N_(std::max(request.count, 0)),
          ne_(std::max(request.excessCount, 0)),
          components_(std::clamp(request.componentCount, 2, kKWaveComponents)),
          dt_(60.0 * request.interval), nStar_(std::max(N_, ne_)), endTime_((N_ - 1) * dt_)
    {
    }

    // False when a fatal message ends the transform.
    bool run();
    int components() const { return components_; }

private:
    void clearResultRows();
    void planeShares();
    double planeStartStorage();
    int outputCapacity() const;
    KWaveChannels channels() const;
    void nothingOnPlanes(PlaneOutflow& planes) const;
    void bookExcess(PlaneOutflow& planes, std::vector<double> (&cumulative)[2],
                    double (&lastPlane)[2]) const;
    bool routePlane(int k, const std::vector<double>& cumulative, double lastExcess,
                    int capacity, KWavePlaneFlow& plane);
    bool routePlanes(PlaneOutflow& planes, int capacity);
    void combinePlanes(PlaneOutflow& planes, KWavePlaneFlow (&plane)[2], int capacity);
    bool routeChannels(KWaveChannels& ch, const PlaneOutflow& planes);
    double drainPlanesOnly(const PlaneOutflow& planes) const;
    void summarise(const KWaveChannels& ch, double outflowVolume, double totalExcess);

    // The request, its arrays and the referenced outputs must outlive the transform.
    const KWaveTransformRequest& r_;
    double* const table_;
    double& totalArea_;
    int32_t& number_;
    TextField message_;
    const int N_, ne_, components_;
    const double dt_;    // s
    const int nStar_;    // points of the plane series
    const double endTime_; // s
    // Built in run before any plane is routed: a zero upstream series and interval steps with a
    // zero first step.
    std::vector<double> zeros_, intervalSteps_;
    // Two nodes until KWaveRunoffGrid sets the grid.
    int32_t planeNodes_[2] = {2, 2};
    double gridStep_ = 0.0;     // s
    double f_[2] = {0.0, 0.0};  // shares of the planes
    bool twoPlanes_ = false;
    double planeWidth_[2] = {0.0, 0.0}; // over the whole subbasin, m
    double initialStorage_ = 0.0, finalStorage_ = 0.0; // m3
};

// Stage 1: result rows 8 to 16 of every component start at 0.
void RunoffTransform::clearResultRows()
{
    // Clears rows 8 to 16 of every component in the table, including those beyond componentCount.
    for (int c = 1; c <= kKWaveComponents; ++c)
        for (int row = 8; row <= 16; ++row)
            kwaveParam(table_, c, row) = 0.0;
}

// Stage 3: the planes' shares of the subbasin; above 99.5 percent plane 1 takes it all.
void RunoffTransform::planeShares()
{
    // Shares in percent become fractions. Example: 99.7 percent gives 0.997, above the cut, so f1
    // = 1 and f2 = 0 whatever plane 2's row says.
    double f1 = kwaveParam(table_, 1, 4) / 100.0, f2 = kwaveParam(table_, 2, 4) / 100.0;
    if (f1 > kOnePlane) {
        f1 = 1.0;
        f2 = 0.0;
    }
    f_[0] = f1;
    f_[1] = f2;
    twoPlanes_ = f2 > 0.0;
}

// Stage 4: the water on the planes at the start, m3; sets the planes' widths.
double RunoffTransform::planeStartStorage()
{
    double storage = 0.0;
    for (int k = 0; k < (twoPlanes_ ? 2 : 1); ++k) {
        const double length = kwaveParam(table_, k + 1, 1);
        // Needs the nodes and row 9 from KWaveRunoffGrid. The width is plane area over plane
        // length; for example 2 km2, share 0.6 and length 300 m give 4000 m. Storage per metre of
        // width times width gives m3.
        planeWidth_[k] = r_.area * 1e6 * f_[k] / length;
        const std::vector<double> p = profileOf(r_.startProfiles, r_.profileCounts, k + 1);
        storage += planeWidth_[k] *
                   kwaveStartStorage(planeNodes_[k], 0.0, static_cast<int32_t>(p.size()),
                                     p.data(), kwaveParam(table_, k + 1, 9), kPlaneM, length);
    }
    return storage;
}

int RunoffTransform::outputCapacity() const
{
    // Room for a plane's variable-step outflow, needing gridStep_ from the grid. Example: nStar
    // 10, dt 600 s and grid step 60 s give max(151, 25) = 151.
    return static_cast<int>(std::max(std::floor(1.5 * nStar_ * dt_ / gridStep_ + 1.5),
                                     std::floor(5.0 * nStar_ / 2.0)));
}

KWaveChannels RunoffTransform::channels() const
{
    // Copies the request's pointers and the interval into the channels' parameters; the storage
    // and volume accounts start at 0.
    KWaveChannels ch;
    ch.timeStep = dt_;
    ch.area = r_.area;
    ch.componentCount = components_;
    ch.table = table_;
    ch.shapes = r_.shapes;
    ch.routeUpstream = r_.routeUpstream;
    ch.upstream = r_.upstream;
    ch.profileCounts = r_.profileCounts;
    ch.keepGrid = r_.keepGrid;
    ch.startProfiles = r_.startProfiles;
    ch.endProfiles = r_.endProfiles;
    ch.count = N_;
    ch.outflow = r_.outflow;
    ch.endTime = endTime_;
    ch.profileTime = endTime_;
    ch.stations = r_.stations;
    ch.elevations = r_.elevations;
    ch.manningN = r_.manningN;
    return ch;
}

// Stage 5a: nothing on the planes: only upstream inflow may still flow.
void RunoffTransform::nothingOnPlanes(PlaneOutflow& planes) const
{
    // Weighted excess is zeroed and the plane outflow is a flat zero at the interval with width
    // left at 1; both planes get the grid step in row 11 and zero in rows 13 to 16.
    std::fill(r_.weightedExcess, r_.weightedExcess + ne_, 0.0);
    planes.flow.assign(nStar_, 0.0);
    planes.steps = intervalSteps_;
    for (int k = 1; k <= 2; ++k) {
        kwaveParam(table_, k, 11) = gridStep_ / 60.0;
        for (int row = 13; row <= 16; ++row)
            kwaveParam(table_, k, row) = 0.0;
    }
}

// Stage 5b: the weighted excess, its total and last time, and the cumulative lateral depth
// of each plane (m).
void RunoffTransform::bookExcess(PlaneOutflow& planes, std::vector<double> (&cumulative)[2],
                                 double (&lastPlane)[2]) const
{
    // The first weighted excess is stored but neither added to the total nor to the cumulative
    // depths, which start at 0. Later points add their excess, and the last times record the
    // latest point with positive excess. Example: excess1 {0, 5, 3} mm gives cumulative {0, 0.005,
    // 0.008} m and last time 2·dt.
    const double f1 = f_[0], f2 = f_[1];
    cumulative[0].assign(ne_, 0.0);
    cumulative[1].assign(ne_, 0.0);
    if (ne_ > 0)
        r_.weightedExcess[0] = f1 * r_.excess1[0] + (twoPlanes_ ? f2 * r_.excess2[0] : 0.0);
    for (int k = 2; k <= ne_; ++k) {
        const double e2 = twoPlanes_ ? r_.excess2[k - 1] : 0.0;
        r_.weightedExcess[k - 1] = f1 * r_.excess1[k - 1] + f2 * e2;
        planes.totalExcess += r_.weightedExcess[k - 1];
        const double t = (k - 1) * dt_;
        if (r_.weightedExcess[k - 1] > 0.0)
            planes.lastExcessTime = t;
        if (r_.excess1[k - 1] > 0.0)
            lastPlane[0] = t;
        if (e2 > 0.0)
            lastPlane[1] = t;
        cumulative[0][k - 1] = cumulative[0][k - 2] + kMillimetre * r_.excess1[k - 1];
        cumulative[1][k - 1] = cumulative[1][k - 2] + kMillimetre * e2;
    }
}

// Stage 6: one plane through the router; its results go to rows 8, 11 and 13 to 16.
bool RunoffTransform::routePlane(int k, const std::vector<double>& cumulative,
                                 double lastExcess, int capacity, KWavePlaneFlow& plane)
{
    std::vector<double>& q = plane.flow;
    std::vector<double>& s = plane.steps;
    const int c = k + 1;
    const double length = kwaveParam(table_, c, 1);
    std::vector<double> p = profileOf(r_.startProfiles, r_.profileCounts, c);
    std::vector<double> endProfile(p.size());
    // Buffers sized to capacity; the router reports how many points it filled and the series are
    // cut to that count.
    q.assign(capacity, 0.0);
    s.assign(capacity, 0.0);
    KWaveRouterResult r;
    KWaveFiniteDiffRouter({.maxStep = dt_,
                           .nodes = planeNodes_[k],
                           .outflow = q.data(),
                           .outSteps = s.data(),
                           .capacity = capacity,
                           .lateral = {cumulative.data(), intervalSteps_.data(), ne_},
                           .upstream = {zeros_.data(), intervalSteps_.data(), nStar_},
                           .endTime = endTime_,
                           .lateralEnd = lastExcess,
                           .followUpstream = 0,
                           .alpha = kwaveParam(table_, c, 9),
                           .m = kPlaneM,
                           .length = length,
                           .profilePoints = static_cast<int32_t>(p.size()),
                           .startProfile = p.data(),
                           .endProfile = endProfile.data(),
                           .profileTime = endTime_},
                          r, number_, message_);
    if (number_ >= 11)
        return false;
    // The plane's end profile goes into its own component column of the shared end profiles.
    for (size_t i = 1; i <= endProfile.size(); ++i)
        r_.endProfiles[(i - 1) * kKWaveComponents + (c - 1)] = endProfile[i - 1];
    q.resize(r.points);
    s.resize(r.points);
    plane.volume = r.volume;
    // Plane width from the raw share in row 4, turning the peak per metre into m3/s for row 13.
    const double w = r_.area * 1e6 * kwaveParam(table_, c, 4) / (100.0 * length);
    kwaveParam(table_, c, 8) = q.back();
    kwaveParam(table_, c, 11) = r.minStep / 60.0;
    kwaveParam(table_, c, 16) = r.maxCelerity;
    // Row 15 is runoff depth in mm: volume per metre of width over length. Example: 0.3 m3/m over
    // 300 m gives 1 mm.
    kwaveParam(table_, c, 15) = 1000.0 * r.volume / length;
    kwaveParam(table_, c, 13) = w * r.peak;
    kwaveParam(table_, c, 14) = r.peakTime;
    // End storage per metre of width times width adds to the transform's final storage.
    finalStorage_ += planeWidth_[k] * r.endStorage;
    return true;
}

// Stage 7: both planes into one lateral inflow for the first channel.
void RunoffTransform::combinePlanes(PlaneOutflow& planes, KWavePlaneFlow (&plane)[2],
                                    int capacity)
{
    const double f1 = f_[0], f2 = f_[1];
    // The first channel's area comes from component 3's row 4 only when more channels follow and
    // it is positive; otherwise the subbasin area is used, in m2.
    double a1 = components_ >= 3 ? kwaveParam(table_, 3, 4) : 0.0;
    if (a1 <= 0.0 || components_ <= 3)
        a1 = r_.area;
    a1 *= 1e6;
    const double v1 = a1 * f1 / kwaveParam(table_, 1, 1);
    // With one plane the combined flow is plane 1's, per metre of its width v1.
    if (!twoPlanes_) {
        planes.width = v1;
        planes.flow = plane[0].flow;
        planes.steps = plane[0].steps;
        return;
    }
    // Plane 2 drains what plane 1 leaves of that area. Example: 1e6 m2, f1 = 0.6, f2 = 0.4 and
    // lengths 200 and 100 m give v1 = 3000, v2 = 4000 and W = 3400; the flows become (q1·v1 +
    // q2·v2)/W.
    const double v2 = (a1 - a1 * f1) / kwaveParam(table_, 2, 1);
    planes.width = f1 * v1 + f2 * v2;
    // The common time base uses the smaller of the planes' minimum steps from row 11, in seconds,
    // so routePlane must have written both rows.
    const double minStep = std::min(kwaveParam(table_, 1, 11), kwaveParam(table_, 2, 11)) * 60.0;
    KWaveCombineTime(minStep, capacity, plane[0], plane[1], number_, message_);
    const std::vector<double>& q1 = plane[0].flow;
    const std::vector<double>& q2 = plane[1].flow;
    planes.flow.assign(q1.size(), 0.0);
    for (size_t k = 0; k < planes.flow.size(); ++k)
        planes.flow[k] = q1[k] * v1 / planes.width + q2[k] * v2 / planes.width;
    planes.steps = plane[0].steps;
}

bool RunoffTransform::routePlanes(PlaneOutflow& planes, int capacity)
{
    double lastPlane[2] = {0.0, 0.0};
    std::vector<double> cumulative[2];
    bookExcess(planes, cumulative, lastPlane);
    KWavePlaneFlow plane[2];
    // Stops at the first plane whose routing sets a fatal number, before any combining.
    for (int k = 0; k < (twoPlanes_ ? 2 : 1); ++k)
        if (!routePlane(k, cumulative[k], lastPlane[k], capacity, plane[k]))
            return false;
    combinePlanes(planes, plane, capacity);
    return true;
}

// Stage 8: the channels, every one with a length, by Muskingum-Cunge or the kinematic wave.
bool RunoffTransform::routeChannels(KWaveChannels& ch, const PlaneOutflow& planes)
{
    // Every channel needs a positive length before any routing; the first bad one is fatal with
    // number 15.
    for (int c = 3; c <= components_; ++c) {
        if (kwaveParam(table_, c, 1) <= 0.0) {
            number_ = kBadChannelLength;
            AppendDoubleToString(kBadChannelLengthText, kwaveParam(table_, c, 1), "", message_);
            return false;
        }
    }
    const std::vector<double>& combined = planes.flow;
    const std::vector<double>& combinedSteps = planes.steps;
    const double firstLength = kwaveParam(table_, 3, 1);
    // Scale turns the plane flow per metre of W into flow per metre of the first channel.
    const double scale = planes.width / firstLength;
    // The channel routers start from the transform's current number, and their number becomes the
    // transform's.
    int32_t channelMessage = number_;
    if (r_.muskingumCunge) {
        std::vector<double> rate(combined.size());
        for (size_t k = 0; k < rate.size(); ++k)
            rate[k] = combined[k] * scale;
        KWaveCollectorRouteMCunge(
            ch, {rate.data(), combinedSteps.data(), static_cast<int32_t>(rate.size())},
            channelMessage, message_);
    } else {
        // The kinematic wave takes cumulative volume per metre by the trapezoid rule. Example:
        // flow {0, 0.002}, steps {0, 60} and scale 2 give {0, 0.12}.
        std::vector<double> lateral(combined.size(), 0.0);
        for (size_t k = 1; k < lateral.size(); ++k)
            lateral[k] =
                lateral[k - 1] + 0.5 * (combined[k - 1] + combined[k]) * combinedSteps[k] * scale;
        KWaveCollectorRouteKWave(ch, planes.lastExcessTime, lateral, combinedSteps,
                                 channelMessage, message_);
    }
    number_ = channelMessage;
    if (number_ >= 11)
        return false;
    // Channel storages join the plane storages for the volume balance.
    initialStorage_ += ch.initialStorage;
    finalStorage_ += ch.finalStorage;
    return true;
}

// Stage 8 without channels: the planes drain the subbasin directly; W times their flow is
// m3/s. The outflow volume, m3.
double RunoffTransform::drainPlanesOnly(const PlaneOutflow& planes) const
{
    // W times the plane flow is the subbasin outflow in m3/s; it is resampled onto N_ interval
    // ordinates and its trapezoid volume returned.
    std::vector<double> flow(planes.flow.size());
    for (size_t k = 0; k < flow.size(); ++k)
        flow[k] = planes.flow[k] * planes.width;
    KWaveVariableToConstantInterval(
        dt_, N_, {flow.data(), planes.steps.data(), static_cast<int32_t>(flow.size())},
        r_.outflow);
    double outflowVolume = 0.0;
    for (size_t k = 1; k < flow.size(); ++k)
        outflowVolume += 0.5 * (flow[k - 1] + flow[k]) * planes.steps[k];
    return outflowVolume;
}

// Stage 9: total area, the main channel's runoff depth, summary and volume balance.
void RunoffTransform::summarise(const KWaveChannels& ch, double outflowVolume,
                                double totalExcess)
{
    const double area = r_.area;
    // Upstream area counts only when upstream inflow is routed.
    totalArea_ = r_.routeUpstream ? area + r_.upstreamArea : area;
    if (components_ >= 3) {
        double& row15 = kwaveParam(table_, components_, 15);
        // The last channel's row 15 depth is spread over the total area, and the outflow volume
        // follows from it: 1 mm over 1 km2 is 1000 m3. A non-positive total area makes both
        // undefined.
        row15 = totalArea_ > 0.0 ? row15 * area / totalArea_ : kUndefined;
        outflowVolume = isUndefinedDbl(row15) ? kUndefined : row15 * totalArea_ * 1000.0;
    }

    double* summary = r_.summary;
    summary[0] = r_.interval;
    summary[1] = 0.0;
    summary[2] = 0.0;
    double sum = 0.0;
    // The peak starts at 0 and scans points 2 to N, so the first ordinate never sets it; its time
    // is in minutes.
    for (int k = 2; k <= N_; ++k) {
        if (r_.outflow[k - 1] > summary[1]) {
            summary[1] = r_.outflow[k - 1];
            summary[2] = (k - 1) * dt_ / 60.0;
        }
        sum += r_.outflow[k - 2] + r_.outflow[k - 1];
    }
    // Runoff depth in mm: the trapezoid volume 0.5·dt·sum over the area in m2, times 1000.
    summary[3] = totalArea_ > 0.0 ? 500.0 * dt_ * sum / (totalArea_ * 1e6) : kUndefined;

    // Excess volume in m3 from km2 times mm; the inflow volume stays 0 when no channel was routed.
    const double excessVolume = area * totalExcess * 1000.0;
    const double inflowVolume = ch.inflowVolume;
    const double storageChange = finalStorage_ - initialStorage_;
    double* balance = r_.balance;
    balance[0] = inflowVolume;
    balance[1] = excessVolume;
    balance[2] = outflowVolume;
    balance[3] = storageChange;
    // Percent balance error. Example: excess 1000 m3, no inflow, outflow 900 m3 and a storage
    // change of 50 m3 give 100·(1 - 950/1000) = 5.
    if (isUndefinedDbl(outflowVolume))
        balance[4] = kUndefined;
    else if (excessVolume + inflowVolume > 0.0)
        balance[4] =
            100.0 * (1.0 - (outflowVolume + storageChange) / (excessVolume + inflowVolume));
    else
        balance[4] = 0.0;
}

bool RunoffTransform::run()
{
    clearResultRows();
    // Planes take no upstream inflow: a series of zeros at the interval.
    zeros_.assign(nStar_, 0.0);
    intervalSteps_.assign(nStar_, dt_);
    intervalSteps_[0] = 0.0;

    // Defaults that stand when KWaveRunoffGrid returns early; its values are copied back into the
    // members below.
    gridStep_ = dt_;
    KWaveRunoffGridResult grid{planeNodes_[0], planeNodes_[1], gridStep_};
    KWaveRunoffGrid({.timeStep = dt_,
                     .table = table_,
                     .excessCount = ne_,
                     .excess1 = r_.excess1,
                     .excess2 = r_.excess2,
                     .profileCounts = r_.profileCounts,
                     .keepGrid = r_.keepGrid,
                     .startProfiles = r_.startProfiles},
                    grid, number_, message_);
    planeNodes_[0] = grid.nodes1;
    planeNodes_[1] = grid.nodes2;
    gridStep_ = grid.gridStep;
    if (number_ >= 11)
        return false;
    planeShares();
    // Order matters: shares before widths, and the grid's nodes, alpha rows and step before
    // storage and capacity.
    initialStorage_ = planeStartStorage();
    const int capacity = outputCapacity();
    KWaveChannels ch = channels();

    PlaneOutflow planes;
    // Only a no-excess warning with no water on the planes skips plane routing; a fatal number has
    // already returned.
    if (number_ == kNoExcess && initialStorage_ <= 0.0)
        nothingOnPlanes(planes);
    else if (!routePlanes(planes, capacity))
        return false;

    double outflowVolume = 0.0;
    // With no channel components the planes drain the subbasin directly.
    if (components_ >= 3) {
        if (!routeChannels(ch, planes))
            return false;
    } else {
        outflowVolume = drainPlanesOnly(planes);
    }
    summarise(ch, outflowVolume, planes.totalExcess);
    return true;
}

// The fatal exit: the first outflow point from the main channel's starting profile, every
// other point and every final profile undefined.
void failTransform(const KWaveTransformRequest& r, int components, int32_t number,
                   TextField message)
{
    // The end profiles are cleared over the largest stored point count, at least one.
    int maxPoints = 1;
    for (int c = 0; c < kKWaveComponents; ++c)
        maxPoints = std::max(maxPoints, r.profileCounts[c]);
    const int N = std::max(r.count, 0);
    if (N > 0)
        r.outflow[0] = profilePoint(r.startProfiles, components, 1);
    for (int k = 1; k < N; ++k)
        r.outflow[k] = kUndefined;
    for (int k = 0; k < kKWaveComponents * maxPoints; ++k)
        r.endProfiles[k] = kUndefined;
    // Only the memory error's text is set here.
    if (number == kTransformNoMemory)
        message.assign(kTransformNoMemoryText);
}

} // namespace

void KWaveRunoffTransform(const KWaveTransformRequest& request, double& totalArea,
                          int32_t& code, TextField message)
{
    int32_t number = 0;
    // Built before the interval check so failTransform can read the clamped component count on
    // every path.
    RunoffTransform transform(request, totalArea, number, message);
    if (request.interval <= 0) {
        number = kTransformBadInterval;
        AppendIntegerToString(kBadIntervalText, request.interval, "", message);
    } else {
        try {
            transform.run();
        } catch (const std::bad_alloc&) {
            // An allocation failure anywhere in the run is fatal; failTransform sets its text.
            number = kTransformNoMemory;
        }
    }
    if (number >= 11)
        failTransform(request, transform.components(), number, message);
    const int32_t severity = number >= 11 ? kError : (number >= 1 ? kWarning : 0);
    EncodeErrorCode(routine::KWaveRunoffTransform, number, severity, code);
}

} // namespace hydro

extern "C" void kwaverunofftransform_(
    const int32_t* interval, const double* area, const int32_t* componentCount, double* table,
    const char* shapes, const int32_t* muskingumCunge, const double* stations,
    const double* elevations, const double* manningN, const int32_t* excessCount,
    const double* excess1, const double* excess2, double* weightedExcess,
    const int32_t* routeUpstream, const double* upstreamArea, double* totalArea,
    const int32_t* profileCounts, const int32_t* keepGrid, const double* startProfiles,
    double* endProfiles, const int32_t* count, const double* upstream, double* outflow,
    double* summary, double* balance, int32_t* code, char* message, int32_t shapesLength,
    int32_t messageLength)
{
    // Only the characters the caller gives are read.
    const std::string_view shapeText(shapes,
                                     shapes ? static_cast<size_t>(std::max(shapesLength, 0)) : 0);
    hydro::KWaveRunoffTransform({.interval = *interval,
                                 .area = *area,
                                 .componentCount = *componentCount,
                                 .table = table,
                                 .shapes = shapeText,
                                 .muskingumCunge = *muskingumCunge,
                                 .stations = stations,
                                 .elevations = elevations,
                                 .manningN = manningN,
                                 .excessCount = *excessCount,
                                 .excess1 = excess1,
                                 .excess2 = excess2,
                                 .weightedExcess = weightedExcess,
                                 .routeUpstream = *routeUpstream,
                                 .upstreamArea = *upstreamArea,
                                 .profileCounts = profileCounts,
                                 .keepGrid = *keepGrid,
                                 .startProfiles = startProfiles,
                                 .endProfiles = endProfiles,
                                 .count = *count,
                                 .upstream = upstream,
                                 .outflow = outflow,
                                 .summary = summary,
                                 .balance = balance},
                                *totalArea, *code, hydro::stubField(message, messageLength));
}
