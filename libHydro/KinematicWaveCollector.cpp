// Collector, subcollector and main channels of the kinematic-wave runoff transform.
#include "libHydro/KinematicWaveCollector.h"

#include "libHydro/MuskingumCunge.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace hydro {

namespace {

// Message numbers of the channel routing: 1 (nothing flows) and 2 (a channel's
// Muskingum-Cunge routing did not converge) are warnings.
enum CollectorMessage : int32_t { kNothingFlows = 1, kChannelNotConverged = 2 };
// The number messageOf returns for a routing that did not converge; it is turned into this file's
// warning kChannelNotConverged rather than passed on.
constexpr int32_t kMuskingumCungeNotConverged = 1; // the routing's own number for it

// Threshold for "nothing flows": a level whose lateral sum and inflow volume both fall below it is
// not routed.
const double kNoFlowVolume = f32(1e-5f);

// Same component-fastest, 1-based layout as kwaveParam, indexed by profile point instead of row;
// used on the end-profile table.
double& profileAt(double* table, int component, int point)
{
    return table[(point - 1) * kKWaveComponents + (component - 1)];
}

// Gathers one component's column of the start-profile table. A profile count of 0 still yields one
// point, so the routers always get at least one profile value. Example: component 3 with 2 points
// reads indices 2 and 7.
std::vector<double> startProfileOf(const KWaveChannels& ch, int component)
{
    const int points = std::max(ch.profileCounts[component - 1], 1);
    std::vector<double> profile(points);
    for (int p = 1; p <= points; ++p)
        profile[p - 1] = ch.startProfiles[(p - 1) * kKWaveComponents + (component - 1)];
    return profile;
}

// Writes as many points as the profile holds back into the component's column of endProfiles.
void storeEndProfile(KWaveChannels& ch, int component, const std::vector<double>& profile)
{
    for (size_t p = 1; p <= profile.size(); ++p)
        profileAt(ch.endProfiles, component, static_cast<int>(p)) = profile[p - 1];
}

// Area drained by one channel of a level: its contributing area, or the whole subbasin.
double channelArea(const KWaveChannels& ch, int component)
{
    // Row 4 holds the area drained by one channel of the level; the main channel, or a level with
    // no positive area, drains the whole subbasin. Callers divide ch.area by this to get the
    // number of channels in the level.
    const double a = kwaveParam(ch.table, component, 4);
    return (a <= 0.0 || component == ch.componentCount) ? ch.area : a;
}

// Trapezoid integral of the upstream hydrograph at the constant step. Example: upstream 0, 2, 4
// with timeStep 60 gives 0.5*(0+2)*60 + 0.5*(2+4)*60 = 240.
double upstreamVolume(const KWaveChannels& ch)
{
    double v = 0.0;
    for (int k = 2; k <= ch.count; ++k)
        v += 0.5 * (ch.upstream[k - 2] + ch.upstream[k - 1]) * ch.timeStep;
    return v;
}

// Nothing reaches the main channel: the subbasin's outflow is zero.
void noFlow(KWaveChannels& ch, int32_t& messageNumber, TextField message)
{
    messageNumber = kNothingFlows;
    message.assign("No flow to route in main channel; outflow is zero.");
    std::fill(ch.outflow, ch.outflow + ch.count, 0.0);
    // Clears peak, peak time, volume and celerity (rows 13 to 16) of every level from component 3
    // on, levels already routed included.
    for (int c = 3; c <= ch.componentCount; ++c)
        for (int row = 13; row <= 16; ++row)
            kwaveParam(ch.table, c, row) = 0.0;
}

// An empty collector level in front of a main channel that still has upstream inflow to carry:
// the level is passed over with a warning and the upstream hydrograph is routed on.
void emptyLevel(KWaveChannels& ch, int component, int32_t& messageNumber, TextField message)
{
    messageNumber = kNothingFlows;
    message.assign("No flow to route in collector channel; upstream inflow is routed through "
                   "the main channel.");
    // The skipped level reports zero results and keeps its start profile as its end profile.
    for (int row = 13; row <= 16; ++row)
        kwaveParam(ch.table, component, row) = 0.0;
    storeEndProfile(ch, component, startProfileOf(ch, component));
}

// Only the main channel with upstream routing switched on receives the upstream hydrograph; every
// other level gets zeros. Its volume is added to inflowVolume, so this must run before
// levelIsEmpty checks that volume.
std::vector<double> upstreamOf(KWaveChannels& ch, bool main)
{
    std::vector<double> up(ch.count, 0.0);
    if (main && ch.routeUpstream) {
        std::copy(ch.upstream, ch.upstream + ch.count, up.begin());
        ch.inflowVolume += upstreamVolume(ch);
    }
    return up;
}

// True when the level has nothing to route; handles both outcomes.
bool levelIsEmpty(KWaveChannels& ch, int component, double lateralSum, int32_t& messageNumber,
                  TextField message, bool& stop)
{
    stop = false;
    // A level is routed when either the lateral sum or the accumulated inflow volume reaches the
    // threshold.
    if (!(lateralSum < kNoFlowVolume && ch.inflowVolume < kNoFlowVolume))
        return false;
    const bool main = component == ch.componentCount;
    // A collector level may be passed over only if the main channel still has upstream inflow to
    // carry. Otherwise routing stops with a zero outflow, and stop tells the caller to return.
    if (!main && ch.routeUpstream && upstreamVolume(ch) >= kNoFlowVolume) {
        emptyLevel(ch, component, messageNumber, message);
        return true;
    }
    noFlow(ch, messageNumber, message);
    stop = true;
    return true;
}

} // namespace

// Routes levels 3 to componentCount in order. Each collector level's outflow becomes the
// cumulative lateral inflow of the next level. The main channel's outflow is resampled onto the
// constant step in ch.outflow. Any message of 11 or above returns at once; lower numbers are
// warnings.
void KWaveCollectorRouteKWave(KWaveChannels& ch, double lateralEnd, std::vector<double> lateral,
                              std::vector<double> lateralSteps, int32_t& messageNumber,
                              TextField message)
{
    const double dt = ch.timeStep;
    const int N = ch.count;
    // Constant-step time steps for the series, with steps[0] = 0 as KWaveSeries requires.
    std::vector<double> upSteps(N, dt);
    if (N > 0)
        upSteps[0] = 0.0;

    for (int c = 3; c <= ch.componentCount; ++c) {
        const bool main = c == ch.componentCount;
        std::vector<double> up = upstreamOf(ch, main);
        const double upVolume = main && ch.routeUpstream ? upstreamVolume(ch) : 0.0;

        bool stop = false;
        const double lateralSum = std::accumulate(lateral.begin(), lateral.end(), 0.0);
        if (levelIsEmpty(ch, c, lateralSum, messageNumber, message, stop)) {
            if (stop)
                return;
            // The next level receives nothing from this one.
            lateral.assign(N, 0.0);
            // The next level gets a zero lateral series on the constant steps, with no lateral
            // inflow time.
            lateralSteps = upSteps;
            lateralEnd = 0.0;
            continue;
        }

        const double length = kwaveParam(ch.table, c, 1);
        KWaveFlowLaw law;
        // The slice start is clamped to the end of shapes so that substr does not throw when
        // shapes holds fewer than c*4 characters. Rows 2, 3, 6 and 7 are slope, Manning's n, width
        // or diameter, and side slope.
        KWaveAlphaM({kwaveParam(ch.table, c, 2), kwaveParam(ch.table, c, 3),
                     ch.shapes.substr(std::min<size_t>((c - 1) * 4, ch.shapes.size()), 4),
                     kwaveParam(ch.table, c, 6), kwaveParam(ch.table, c, 7)},
                    law, messageNumber, message);
        if (messageNumber >= 11)
            return;
        const double alpha = law.alpha, m = law.m;
        // KWaveFlowGrid reads alpha and m from rows 9 and 10, so they must be stored before that
        // call.
        kwaveParam(ch.table, c, 9) = alpha;
        kwaveParam(ch.table, c, 10) = m;

        const std::vector<double> profile = startProfileOf(ch, c);
        const int points = static_cast<int>(profile.size());
        const KWaveSeries lateralSeries{lateral.data(), lateralSteps.data(),
                                        static_cast<int32_t>(lateral.size())};
        const KWaveSeries upstream{up.data(), upSteps.data(), N};
        KWaveGrid grid{dt, 0};
        KWaveFlowGrid({.timeStep = dt,
                       .lateral = lateralSeries,
                       .lateralEnd = lateralEnd,
                       .upstream = upstream,
                       .upstreamVolume = upVolume,
                       .startProfile = profile.data(),
                       .profilePoints = points,
                       .keepGrid = ch.keepGrid,
                       .table = ch.table,
                       .component = c},
                      grid, messageNumber, message);
        if (messageNumber >= 11)
            return;
        const double gridStep = grid.timeStep;
        const int32_t nodes = grid.nodes;

        // Outflow buffer size: the larger of the grid steps spanning the series (rounded, plus
        // one) and 2.5 N. Example: N = 100, dt = 60, gridStep = 30 gives max(201, 250) = 250.
        const int capacity = static_cast<int>(
            std::max(std::floor(N * dt / gridStep + 1.5), std::floor(5.0 * N / 2.0)));
        // Computed from the same profile and first upstream value the router starts from, so
        // initial and final storage are comparable.
        const double startStorage =
            kwaveStartStorage(nodes, up.empty() ? 0.0 : up[0], points, profile.data(), alpha, m, length);

        std::vector<double> q(capacity), steps(capacity), endProfile(points);
        KWaveRouterResult r;
        KWaveFiniteDiffRouter({.maxStep = dt,
                               .nodes = nodes,
                               .outflow = q.data(),
                               .outSteps = steps.data(),
                               .capacity = capacity,
                               .lateral = lateralSeries,
                               .upstream = upstream,
                               .endTime = ch.endTime,
                               .lateralEnd = lateralEnd,
                               .followUpstream = main && ch.routeUpstream ? 1 : 0,
                               .alpha = alpha,
                               .m = m,
                               .length = length,
                               .profilePoints = points,
                               .startProfile = profile.data(),
                               .endProfile = endProfile.data(),
                               .profileTime = ch.profileTime},
                              r, messageNumber, message);
        if (messageNumber >= 11)
            return;
        storeEndProfile(ch, c, endProfile);

        const double area = channelArea(ch, c);
        // Results of one channel are scaled up to the whole level. Example: ch.area 10 and channel
        // area 2.5 give 4 channels, so peak and storages are multiplied by 4.
        const double channels = ch.area / area;
        kwaveParam(ch.table, c, 11) = r.minStep / 60.0;
        kwaveParam(ch.table, c, 16) = r.maxCelerity;
        kwaveParam(ch.table, c, 13) = channels * r.peak;
        kwaveParam(ch.table, c, 14) = r.peakTime;
        // Outflow volume divided by area*1e6, times 1000. Example: volume 5000 over area 2 gives
        // 5000/2e6*1000 = 2.5.
        kwaveParam(ch.table, c, 15) = r.volume / (area * 1e6) * 1000.0;
        ch.finalStorage += channels * r.endStorage;
        ch.initialStorage += channels * startStorage;

        if (!main) {
            // The outflow of all channels of this level, spread along one channel of the next.
            const double scale =
                channelArea(ch, c + 1) / (kwaveParam(ch.table, c + 1, 1) * area);
            lateral.assign(r.points, 0.0);
            lateralSteps.assign(steps.begin(), steps.begin() + r.points);
            lateral[0] = q[0];
            lateralEnd = 0.0;
            // Trapezoid accumulation makes the series cumulative, as the router's lateral input
            // expects. lateralEnd ends at the time of the last outflow point.
            for (int k = 2; k <= r.points; ++k) {
                lateral[k - 1] = lateral[k - 2] + 0.5 * (q[k - 2] + q[k - 1]) * steps[k - 1] * scale;
                lateralEnd += steps[k - 1];
            }
        } else {
            // The main channel's variable-step outflow is resampled onto N points at dt.
            KWaveVariableToConstantInterval(dt, N, {q.data(), steps.data(), r.points}, ch.outflow);
        }
    }
}

// Same level-by-level cascade as the kinematic-wave path, but each level is routed by
// Muskingum-Cunge on constant steps. The plane flow is resampled once, and lateral inflow stays a
// flow series rather than a cumulative one.
void KWaveCollectorRouteMCunge(KWaveChannels& ch, KWaveSeries planeFlow, int32_t& messageNumber,
                               TextField message)
{
    // Whole minutes of the time step, passed as the routing interval.
    const int32_t interval = static_cast<int32_t>(std::floor(ch.timeStep / 60.0));
    const int N = ch.count;
    std::vector<double> lateral(N);
    KWaveVariableToConstantInterval(ch.timeStep, N, planeFlow, lateral.data());

    for (int c = 3; c <= ch.componentCount; ++c) {
        const bool main = c == ch.componentCount;
        std::vector<double> up = upstreamOf(ch, main);
        bool stop = false;
        const double lateralSum = std::accumulate(lateral.begin(), lateral.end(), 0.0);
        if (levelIsEmpty(ch, c, lateralSum, messageNumber, message, stop)) {
            if (stop)
                return;
            lateral.assign(N, 0.0);
            continue;
        }

        std::vector<double> profile = startProfileOf(ch, c);
        const int32_t points = static_cast<int32_t>(profile.size());
        std::vector<double> endProfile(points), out(N);
        MuskingumCungeResult r;
        int32_t code = 0;
        const std::string_view shape =
            ch.shapes.substr(std::min<size_t>((c - 1) * 4, ch.shapes.size()), 4);
        MuskingumCungeRun run;
        run.interval = interval;
        run.length = kwaveParam(ch.table, c, 1);
        run.profilePoints = points;
        run.useProfileSpacing = ch.keepGrid;
        run.startProfile = profile.data();
        run.endProfile = endProfile.data();
        run.count = N;
        run.upstream = up.data();
        run.lateral = lateral.data();
        run.outflow = out.data();
        const double slope = kwaveParam(ch.table, c, 2);
        // Only the main channel, given an "8PNT" shape and station data, uses the eight-point
        // cross-section. Every other case routes a prismatic channel from the table rows.
        if (main && kwaveShapeIs(shape, "8PNT") && ch.stations) {
            RouteMuskingumCunge8Point({slope, ch.stations, ch.elevations, ch.manningN}, run, r,
                                      code, message);
        } else {
            RouteMuskingumCungePrism({slope, kwaveParam(ch.table, c, 3), shape,
                                      kwaveParam(ch.table, c, 6), kwaveParam(ch.table, c, 7)},
                                     run, r, code, message);
        }
        const int32_t number = messageOf(code);
        // Numbers above 10 are fatal and end the routing; a non-converged routing is recorded as a
        // warning and routing goes on.
        if (number > 10) {
            messageNumber = number;
            return;
        }
        if (number == kMuskingumCungeNotConverged)
            messageNumber = kChannelNotConverged;
        storeEndProfile(ch, c, endProfile);

        const double area = channelArea(ch, c);
        const double channels = ch.area / area;
        // There is no single flow law on this path, so alpha and m are marked undefined; the
        // distance step comes from the routing itself.
        kwaveParam(ch.table, c, 9) = kUndefined;
        kwaveParam(ch.table, c, 10) = kUndefined;
        kwaveParam(ch.table, c, 11) = r.timeStep / 60.0;
        kwaveParam(ch.table, c, 12) = r.distanceStep;
        kwaveParam(ch.table, c, 13) = channels * r.peak;
        kwaveParam(ch.table, c, 14) = r.peakTime;
        kwaveParam(ch.table, c, 15) = r.outflowVolume / (area * 1e6) * 1000.0;
        kwaveParam(ch.table, c, 16) = r.maxCelerity;
        ch.initialStorage += channels * r.startStorage;
        ch.finalStorage += channels * r.endStorage;

        if (!main) {
            const double scale = channelArea(ch, c + 1) / (kwaveParam(ch.table, c + 1, 1) * area);
            // Each flow after the first is scaled as in the kinematic-wave path and kept as a rate
            // on the constant steps, without accumulation.
            for (int k = 0; k < N; ++k)
                lateral[k] = k == 0 ? out[0] : out[k] * scale;
        } else {
            // The main channel's output is already on the constant step, so it is copied straight
            // to ch.outflow.
            std::copy(out.begin(), out.end(), ch.outflow);
        }
    }
}

} // namespace hydro
