// Kinematic-wave routing of a reach: inflow and lateral inflow through a prismatic channel.
#include "libHydro/KinematicWaveReach.h"

#include "libHydro/KinematicWave.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace hydro {

namespace {

// Message numbers of the routing and their texts: 1 to 10 are warnings, 11 and above errors.
enum ReachMessage : int32_t {
    kReachNoFlow = 1,
    // Numbers from 11 up are fatal: routeReach stops after the first call that sets one, and
    // RouteKinematicWave reports them with error severity.
    kReachNoMemory = 11,
    kReachBadInterval = 12,
};
constexpr const char* kNoFlowText = "No flow to route in channel; outflow is zero.";
constexpr const char *kReachNoMemoryText = "Cannot allocate memory for dynamic arrays.";

// The lateral inflow as a cumulative volume per metre of reach, at the interval.
struct LateralInflow {
    std::vector<double> cumulative, steps; // m3 per m, s
    double end = 0.0;                      // time after the last lateral inflow, s
};

// Builds the lateral series as cumulative m3 per metre by the trapezoid rule, all at the interval.
// The first point takes lateral[0] as it is; each later point adds half a step times the sum of
// two rates. end is k·dt of the last point whose cumulative volume is positive. Example: dt = 60
// and lateral {0, 2, 2} give {0, 60, 180} and end = 180.
LateralInflow cumulativeLateral(const KWaveReachRequest& r, int n, double dt)
{
    LateralInflow lateral;
    lateral.cumulative.assign(n, 0.0);
    lateral.steps.assign(n, dt);
    // The first point sits at time zero, so its step is 0; the guard keeps an empty series from
    // being indexed.
    if (n > 0)
        lateral.steps[0] = 0.0;
    std::vector<double>& c = lateral.cumulative;
    for (int k = 1; k <= n; ++k) {
        c[k - 1] = k == 1 ? r.lateral[0]
                          : c[k - 2] + 0.5 * dt * (r.lateral[k - 2] + r.lateral[k - 1]);
        if (c[k - 1] > 0.0)
            lateral.end = k * dt;
    }
    return lateral;
}

// One component of the transform's parameter table holding the channel, with its flow law
// in rows 9 and 10; number receives the law's message.
std::vector<double> channelTable(const KWaveReachRequest& r, double& alpha, double& m,
                                 int32_t& number, TextField message)
{
    // Only component 1 is filled; row 4 and the others stay 0. Row 12 is not written here, so the
    // distance step read back later comes from a call that receives the table.
    std::vector<double> table(kKWaveComponents * kKWaveRows, 0.0);
    kwaveParam(table.data(), 1, 1) = r.length;
    kwaveParam(table.data(), 1, 2) = r.slope;
    kwaveParam(table.data(), 1, 3) = r.manningN;
    kwaveParam(table.data(), 1, 5) = r.minIncrements;
    kwaveParam(table.data(), 1, 6) = r.widthOrDiameter;
    kwaveParam(table.data(), 1, 7) = r.sideSlope;
    // The law starts from the caller's alpha and m; KWaveAlphaM derives both from the shape and
    // section and may set a message that the caller checks before going on.
    KWaveFlowLaw law{alpha, m};
    KWaveAlphaM({r.slope, r.manningN, r.shape, r.widthOrDiameter, r.sideSlope}, law, number,
                message);
    alpha = law.alpha;
    m = law.m;
    kwaveParam(table.data(), 1, 9) = alpha;
    kwaveParam(table.data(), 1, 10) = m;
    return table;
}

// The routing once the series are known to carry flow: grid, router and the outflow at the
// interval.
void routeReach(const KWaveReachRequest& r, const LateralInflow& lateral, int n, double dt,
                KWaveReachResult& result, int32_t& number, TextField message)
{
    double alpha = 0.0, m = 0.0;
    std::vector<double> table = channelTable(r, alpha, m, number, message);
    if (number >= 11)
        return;
    // Time of the last ordinate; the router runs from 0 to here and records the end profile at the
    // same time.
    const double endTime = (n - 1) * dt;
    const KWaveSeries lateralSeries{lateral.cumulative.data(), lateral.steps.data(), n};
    // Inflow shares the lateral step array, so both series are at the interval with a zero first
    // step.
    const KWaveSeries upstream{r.inflow, lateral.steps.data(), n};
    KWaveGrid grid{dt, 0};
    // The grid call receives the inflow volume already summed by RouteKinematicWave, so that sum
    // must come first.
    KWaveFlowGrid({.timeStep = dt,
                   .lateral = lateralSeries,
                   .lateralEnd = lateral.end,
                   .upstream = upstream,
                   .upstreamVolume = result.inflowVolume,
                   .startProfile = r.startProfile,
                   .profilePoints = r.profilePoints,
                   .keepGrid = r.keepGrid,
                   .table = table.data(),
                   .component = 1},
                  grid, number, message);
    if (number >= 11)
        return;
    const double gridStep = grid.timeStep;
    const int32_t nodes = grid.nodes;

    // Room for the router's variable-step outflow: the larger of one point per grid step over the
    // series plus slack, and 2.5 points per ordinate. Example: n = 10, dt = 60 and grid step 15
    // give max(41, 25) = 41.
    const int capacity = static_cast<int>(
        std::max(std::floor(n * dt / gridStep + 1.5), std::floor(5.0 * n / 2.0)));
    std::vector<double> routed(capacity), routedSteps(capacity);
    // Start storage uses the first inflow ordinate and the starting profile on the node count the
    // grid chose.
    result.startStorage = kwaveStartStorage(nodes, r.inflow[0], r.profilePoints, r.startProfile,
                                            alpha, m, r.length);
    KWaveRouterResult routing;
    KWaveFiniteDiffRouter({.maxStep = dt,
                           .nodes = nodes,
                           .outflow = routed.data(),
                           .outSteps = routedSteps.data(),
                           .capacity = capacity,
                           .lateral = lateralSeries,
                           .upstream = upstream,
                           .endTime = endTime,
                           .lateralEnd = lateral.end,
                           .followUpstream = 1,
                           .alpha = alpha,
                           .m = m,
                           .length = r.length,
                           .profilePoints = r.profilePoints,
                           .startProfile = r.startProfile,
                           .endProfile = r.endProfile,
                           .profileTime = endTime},
                          routing, number, message);
    if (number >= 11)
        return;
    // Row 11 keeps the smallest step in minutes; the result keeps it in seconds.
    kwaveParam(table.data(), 1, 11) = routing.minStep / 60.0;
    result.minStep = routing.minStep;
    result.distanceStep = kwaveParam(table.data(), 1, 12);
    result.peak = routing.peak;
    result.peakTime = routing.peakTime;
    result.maxCelerity = routing.maxCelerity;
    result.endStorage = routing.endStorage;
    result.outflowVolume = routing.volume;
    // The router's points at variable steps are resampled onto the n constant-interval outflow
    // ordinates.
    KWaveVariableToConstantInterval(dt, n, {routed.data(), routedSteps.data(), routing.points},
                                    r.outflow);
}

} // namespace

void RouteKinematicWave(const KWaveReachRequest& r, KWaveReachResult& result, int32_t& code,
                        TextField message)
{
    int32_t number = 0;
    // A non-positive interval is fatal with number 12; nothing is routed and the outputs keep
    // their values.
    if (r.interval <= 0) {
        number = kReachBadInterval;
        AppendIntegerToString(kBadIntervalText, r.interval, "", message);
    } else {
        // A negative count is treated as an empty series; the interval turns from minutes to
        // seconds.
        const int n = std::max(r.count, 0);
        const double dt = 60.0 * r.interval;
        try {
            const LateralInflow lateral = cumulativeLateral(r, n, dt);
            result.inflowVolume = 0.0;
            // Inflow volume by the trapezoid rule over n - 1 steps. Example: inflow {0, 10, 10}
            // and dt = 60 give 300 + 600 = 900 m3.
            for (int k = 2; k <= n; ++k)
                result.inflowVolume += 0.5 * (r.inflow[k - 2] + r.inflow[k - 1]) * dt;
            // With n < 1 the short-circuit keeps the last cumulative lateral from being read. Flow
            // counts as absent only when both the lateral total and the inflow volume fall below
            // the threshold; then the warning is set, the outflow is zeroed and minStep,
            // distanceStep and maxCelerity keep their values.
            if (n < 1 ||
                (lateral.cumulative[n - 1] < f32(1e-5f) && result.inflowVolume < f32(1e-5f))) {
                number = kReachNoFlow;
                message.assign(kNoFlowText);
                std::fill(r.outflow, r.outflow + n, 0.0);
                result.peak = result.peakTime = result.startStorage = result.endStorage =
                    result.outflowVolume = 0.0;
            } else {
                routeReach(r, lateral, n, dt, result, number, message);
            }
        } catch (const std::bad_alloc&) {
            number = kReachNoMemory;
            message.assign(kReachNoMemoryText);
        }
    }
    // 0 is success, 1 to 10 are warnings, 11 and up are errors.
    const int32_t severity = number >= 11 ? kError : (number >= 1 ? kWarning : 0);
    EncodeErrorCode(routine::RouteKinematicWave, number, severity, code);
}

} // namespace hydro

extern "C" void routekinematicwave_(
    const int32_t* interval, const double* length, const double* slope, const double* manningN,
    const char* shape, const double* widthOrDiameter, const double* sideSlope,
    const int32_t* minIncrements, const int32_t* profilePoints, const int32_t* keepGrid,
    const double* startProfile, double* endProfile, const int32_t* count, const double* inflow,
    const double* lateral, double* outflow, double* minStep, double* distanceStep, double* peak,
    double* peakTime, double* maxCelerity, double* startStorage, double* endStorage,
    double* inflowVolume, double* outflowVolume, int32_t* code, char* message,
    int32_t shapeLength, int32_t messageLength)
{
    // Only the characters the caller gives are read.
    const std::string_view shapeText(shape,
                                     shape ? static_cast<size_t>(std::max(shapeLength, 0)) : 0);
    // Outputs the routing does not reach keep what the caller had in them.
    hydro::KWaveReachResult result{*minStep,      *distanceStep, *peak,
                                   *peakTime,     *maxCelerity,  *startStorage,
                                   *endStorage,   *inflowVolume, *outflowVolume};
    hydro::RouteKinematicWave({.interval = *interval,
                               .length = *length,
                               .slope = *slope,
                               .manningN = *manningN,
                               .shape = shapeText,
                               .widthOrDiameter = *widthOrDiameter,
                               .sideSlope = *sideSlope,
                               .minIncrements = *minIncrements,
                               .profilePoints = *profilePoints,
                               .keepGrid = *keepGrid,
                               .startProfile = startProfile,
                               .endProfile = endProfile,
                               .count = *count,
                               .inflow = inflow,
                               .lateral = lateral,
                               .outflow = outflow},
                              result, *code, hydro::stubField(message, messageLength));
    *minStep = result.minStep;
    *distanceStep = result.distanceStep;
    *peak = result.peak;
    *peakTime = result.peakTime;
    *maxCelerity = result.maxCelerity;
    *startStorage = result.startStorage;
    *endStorage = result.endStorage;
    *inflowVolume = result.inflowVolume;
    *outflowVolume = result.outflowVolume;
}
