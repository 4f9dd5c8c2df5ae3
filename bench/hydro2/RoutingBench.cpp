// Times a year of hourly inflow through a 20 km reach by Muskingum-Cunge (eight-point) and by
// kinematic wave, per grid node and computation step, beside one Manning normal-depth solve.
#include "libHydro/ChannelDepth.h"
#include "libHydro/KinematicWaveReach.h"
#include "libHydro/MuskingumCunge.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace hydro;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// A year of hourly flow: base flow with a storm every ten days.
std::vector<double> yearOfInflow()
{
    // 8760 hourly values on a base flow of 5.
    std::vector<double> q(8760, 5.0);
    for (size_t i = 0; i < q.size(); ++i) {
        // t is the hour within each 240-hour cycle. For its first 36 hours a half-sine storm is
        // added, peaking at 120 times a factor that drifts between 0 and 1 over the year.
        const double t = std::fmod(static_cast<double>(i), 240.0);
        if (t < 36.0)
            q[i] += 120.0 * std::sin(M_PI * t / 36.0) * (0.5 + 0.5 * std::sin(i * 0.001));
    }
    return q;
}

} // namespace

int main()
{
    const std::vector<double> inflow = yearOfInflow();
    const int n = static_cast<int>(inflow.size());
    const std::vector<double> lateral(n, 0.0);
    std::vector<double> outflow(n);
    const double length = 20000.0, slope = 0.0008;

    // Manning normal depth: the depth call at the heart of every grid point.
    const int manningCalls = 200000;
    // An eight-point cross section, given as stations x and elevations z, with three roughness
    // values in nn.
    const double x[8] = {0, 60, 120, 125, 145, 150, 210, 270};
    const double z[8] = {6, 4.5, 4, 0, 0, 4, 4.5, 6};
    const double nn[3] = {0.07, 0.035, 0.07};
    ChannelDepthResult normal;
    double sink = 0.0;
    int32_t code;
    MessageBuffer msg;
    auto t0 = Clock::now();
    for (int i = 0; i < manningCalls; ++i) {
        // The flow cycles through 1 to 200 so successive solves differ, and each depth is added to
        // sink so the results are used.
        ChannelDepthPrism({slope, 0.035, 20.0, 2.0, 1.0 + (i % 200), 0.0}, normal, code, msg);
        sink += normal.depth;
    }
    auto t1 = Clock::now();
    const double prismNs = seconds(t0, t1) / manningCalls * 1e9;
    t0 = Clock::now();
    // The eight-point solve runs a tenth as many times, and its time is divided by that smaller
    // count.
    for (int i = 0; i < manningCalls / 10; ++i) {
        ChannelDepth8Point({slope, {x, z, nn}, 1.0 + (i % 200), 0.0}, normal, code, msg);
        sink += normal.depth;
    }
    t1 = Clock::now();
    const double eightNs = seconds(t0, t1) / (manningCalls / 10) * 1e9;

    // Muskingum-Cunge through the eight-point reach.
    std::vector<double> profile{5.0}, endProfile(1);
    double dt, dx, s0, s1, vin, vout;
    MuskingumCungeRun run;
    run.interval = 60;
    run.length = length;
    // One starting profile point at 5.0, the same as the inflow's base flow.
    run.profilePoints = 1;
    run.startProfile = profile.data();
    run.endProfile = endProfile.data();
    run.count = n;
    run.upstream = inflow.data();
    run.lateral = lateral.data();
    run.outflow = outflow.data();
    MuskingumCungeResult mc;
    t0 = Clock::now();
    RouteMuskingumCunge8Point({slope, x, z, nn}, run, mc, code, msg);
    t1 = Clock::now();
    const double mcSeconds = seconds(t0, t1);
    dt = mc.timeStep;
    dx = mc.distanceStep;
    s0 = mc.startStorage;
    s1 = mc.endStorage;
    vin = mc.inflowVolume;
    vout = mc.outflowVolume;
    // The number of time steps of dt seconds spanning the n − 1 hours, plus the first; for dt =
    // 300 s that is 8759 × 12 + 1 = 105,109.
    const double mcSteps = std::floor((n - 1) * 3600.0 / dt + 1.0);
    // The reach count is the length divided by the router's distance step.
    const double mcNodes = std::round(length / dx);
    const double mcNs = mcSeconds / (mcSteps * mcNodes) * 1e9;
    std::printf("Muskingum-Cunge 8-point: code %d, %.0f steps x %.0f reaches, %.3f s, "
                "%.0f ns per node-step (balance %.2f%%)\n",
                code, mcSteps, mcNodes, mcSeconds, mcNs, 100.0 * (vin + s0 - vout - s1) / vin);

    // Kinematic wave through a trapezoid of similar size.
    std::vector<double> kwProfile(11, 5.0), kwEnd(11);
    double minStep;
    t0 = Clock::now();
    KWaveReachResult kw;
    RouteKinematicWave({.interval = 60,
                        .length = length,
                        .slope = slope,
                        .manningN = 0.035,
                        .shape = "TRAP",
                        .widthOrDiameter = 20.0,
                        .sideSlope = 2.0,
                        .minIncrements = 10,
                        .profilePoints = 11,
                        .keepGrid = 0,
                        .startProfile = kwProfile.data(),
                        .endProfile = kwEnd.data(),
                        .count = n,
                        .inflow = inflow.data(),
                        .lateral = lateral.data(),
                        .outflow = outflow.data()},
                       kw, code, msg);
    t1 = Clock::now();
    const double kwSeconds = seconds(t0, t1);
    minStep = kw.minStep;
    dx = kw.distanceStep;
    s0 = kw.startStorage;
    s1 = kw.endStorage;
    vin = kw.inflowVolume;
    vout = kw.outflowVolume;
    // With the step count bounded from above, the printed time per node-step is a lower bound.
    const double kwNodes = std::round(length / dx);
    // The router's steps vary; the smallest bounds their count from above.
    const double kwStepsMax = (n - 1) * 3600.0 / minStep;
    std::printf("Kinematic wave trapezoid: code %d, %.0f reaches, smallest step %.0f s, %.3f s, "
                "at least %.1f ns per node-step (balance %.2f%%)\n",
                code, kwNodes, minStep, kwSeconds, kwSeconds / (kwStepsMax * kwNodes) * 1e9,
                100.0 * (vin + s0 - vout - s1) / vin);

    std::printf("Manning normal depth: trapezoid %.0f ns, eight-point %.0f ns per solve\n", prismNs,
                eightNs);
    std::printf("Muskingum-Cunge node-step / eight-point solve: %.2f\n", mcNs / eightNs);
    // The exit status is 1 only when the summed depths are not positive; using sink also keeps the
    // solve loops from being dropped.
    return sink > 0.0 ? 0 : 1;
}
