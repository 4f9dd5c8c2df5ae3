// Muskingum-Cunge routing: coefficients, resampling, volume conservation, the step bound and
// the diffusion of a small wave.
#include "libHydro/MuskingumCunge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace hydro;

TEST(ChangeTimeInterval, ResamplesByStraightLinesAndKeepsTheLastValue)
{
    struct {
        double oldStep, newStep;
        std::vector<double> in, expected;
    } const cases[] = {
        {60, 30, {0, 60}, {0, 30, 60}},
        {60, 30, {0, kUndefined, 20}, {0, kUndefined, kUndefined, kUndefined, 20}},
        {30, 60, {0, 10, 20, 30, 40}, {0, 20, 40}},
        {60, 45, {0, 60, 120}, {0, 45, 90, 120}}, // last value is the last old value
        {60, 60, {5}, {5}},
    };
    for (const auto& c : cases) {
        std::vector<double> out(c.expected.size(), -7.0);
        ChangeTimeInterval(c.oldStep, c.newStep, static_cast<int32_t>(c.in.size()),
                           static_cast<int32_t>(out.size()), c.in.data(), out.data());
        EXPECT_EQ(out, c.expected) << c.oldStep << " -> " << c.newStep;
    }
}

TEST(MuskingumCunge, CoefficientsSumToOne)
{
    const double cases[][2] = {{1, 1}, {0.2, 0.3}, {2.5, 0.1}, {0.1, 5.0}, {0.05, 0.05}, {4, 4}};
    for (const auto& c : cases) {
        const MuskingumCungeCoefficients k = muskingumCungeCoefficients(c[0], c[1]);
        EXPECT_NEAR(k.c1 + k.c2 + k.c3, 1.0, 1e-12) << c[0] << ", " << c[1];
        EXPECT_GE(k.c2, 0.0);
    }
    const MuskingumCungeCoefficients still = muskingumCungeCoefficients(1.0, 1.0);
    EXPECT_DOUBLE_EQ(still.c1, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(still.c2, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(still.c3, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(still.c4, 2.0 / 3.0);
}

namespace {

// A flood wave on a base flow at an hourly interval.
std::vector<double> floodWave(int count, double base, double peak)
{
    std::vector<double> q(count, base);
    for (int i = 0; i < count; ++i) {
        const double t = i - 10.0;
        if (t > 0 && t < 24)
            q[i] = base + (peak - base) * std::sin(M_PI * t / 24.0);
    }
    return q;
}

struct Routed {
    std::vector<double> outflow, profile;
    double dt = 0, dx = 0, peak = 0, peakTime = -1, celerity = 0, s0 = 0, s1 = 0, vin = 0,
           vout = 0;
    int32_t code = -1;
    std::string message;
};

// The series of a routing over the given arrays, which must outlive it.
MuskingumCungeRun runOf(int interval, double length, const std::vector<double>& inflow,
                        const std::vector<double>& lateral, std::vector<double>& outflow,
                        const std::vector<double>& profile, std::vector<double>& endProfile,
                        int flag)
{
    MuskingumCungeRun run;
    run.interval = interval;
    run.length = length;
    run.profilePoints = static_cast<int32_t>(profile.size());
    run.useProfileSpacing = flag;
    run.startProfile = profile.data();
    run.endProfile = endProfile.data();
    run.count = static_cast<int32_t>(inflow.size());
    run.upstream = inflow.data();
    run.lateral = lateral.data();
    run.outflow = outflow.data();
    return run;
}

void copyResult(const MuskingumCungeResult& from, Routed& r)
{
    r.dt = from.timeStep;
    r.dx = from.distanceStep;
    r.peak = from.peak;
    r.peakTime = from.peakTime;
    r.celerity = from.maxCelerity;
    r.s0 = from.startStorage;
    r.s1 = from.endStorage;
    r.vin = from.inflowVolume;
    r.vout = from.outflowVolume;
}

Routed routePrism(const std::string& shape, double width, double side, double length,
                  const std::vector<double>& inflow, std::vector<double> profile, int flag = 0,
                  int interval = 60)
{
    Routed r;
    const int n = static_cast<int>(inflow.size());
    std::vector<double> lateral(n, 0.0);
    r.outflow.assign(n, 0.0);
    r.profile.assign(profile.size(), 0.0);
    MessageBuffer msg;
    MuskingumCungeResult result;
    result.peakTime = -1; // shows whether the routing wrote it
    RouteMuskingumCungePrism({0.001, 0.035, shape, width, side},
                             runOf(interval, length, inflow, lateral, r.outflow, profile,
                                   r.profile, flag),
                             result, r.code, msg);
    copyResult(result, r);
    r.message = msg.str();
    return r;
}

} // namespace

TEST(MuskingumCunge, LongReachesConserveVolume)
{
    const std::vector<double> inflow = floodWave(120, 5.0, 150.0);
    struct {
        const char* shape;
        double width, side, length;
    } const cases[] = {
        {"TRAP", 20.0, 2.0, 30000.0},
        {"TRAP", 10.0, 0.0, 60000.0},
        {"CIRC", 12.0, 0.0, 8000.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        const Routed r = routePrism(c.shape, c.width, c.side, c.length, inflow, {5.0, 5.0, 5.0});
        ASSERT_EQ(severityOf(r.code), 0) << r.message;
        const double balance = r.vin + r.s0 - r.vout - r.s1;
        EXPECT_LT(std::fabs(balance), 0.03 * r.vin) << balance / r.vin;
        EXPECT_LT(r.peak, 150.0); // attenuated
        EXPECT_GT(r.peakTime, 10 * 60.0);
        EXPECT_EQ(r.outflow.front(), 5.0);
        EXPECT_NEAR(r.outflow.back(), 5.0, 0.05);
    }
}

TEST(MuskingumCunge, EightPointReachConservesVolume)
{
    const double x[8] = {0, 50, 100, 100, 110, 110, 160, 210};
    const double z[8] = {3, 3, 3, 0, 0, 3, 3, 3};
    const double n[3] = {0.06, 0.035, 0.06};
    const std::vector<double> inflow = floodWave(96, 2.0, 40.0);
    std::vector<double> lateral(inflow.size(), 0.0), outflow(inflow.size()), profile{2.0},
        endProfile(1);
    MuskingumCungeResult r;
    int32_t code;
    MessageBuffer msg;
    RouteMuskingumCunge8Point({0.001, x, z, n},
                              runOf(60, 20000.0, inflow, lateral, outflow, profile, endProfile, 0),
                              r, code, msg);
    ASSERT_EQ(severityOf(code), 0) << msg.str();
    EXPECT_LT(std::fabs(r.inflowVolume + r.startStorage - r.outflowVolume - r.endStorage),
              0.01 * r.inflowVolume);
    EXPECT_LT(r.peak, 40.0);
}

TEST(MuskingumCunge, ProfileSpacingSetsTheGrid)
{
    const std::vector<double> inflow = floodWave(60, 5.0, 50.0);
    const Routed r = routePrism("TRAP", 20.0, 2.0, 12000.0, inflow, {5, 5, 5, 5, 5}, 1);
    ASSERT_EQ(severityOf(r.code), 0) << r.message;
    EXPECT_DOUBLE_EQ(r.dx, 3000.0);
    EXPECT_EQ(r.profile.back(), r.outflow.back());

    // Without the flag a very long reach is still cut into at most 200 reaches.
    const Routed longReach = routePrism("TRAP", 20.0, 2.0, 2.0e6, inflow, {5.0}, 0);
    EXPECT_GE(longReach.dx, 2.0e6 / 200 - 1e-6);
}

TEST(MuskingumCunge, ZeroFlowStaysZero)
{
    const Routed r = routePrism("TRAP", 20.0, 2.0, 10000.0, std::vector<double>(30, 0.0), {0.0});
    EXPECT_EQ(r.code, 0);
    for (double q : r.outflow)
        EXPECT_EQ(q, 0.0);
    EXPECT_EQ(r.peak, 0.0);
    EXPECT_EQ(r.peakTime, -1); // no peak, so its time is not written
}

TEST(MuskingumCunge, FailuresLeaveOutputsUndefined)
{
    const std::vector<double> ramp = [] {
        std::vector<double> q(20000);
        for (size_t i = 0; i < q.size(); ++i)
            q[i] = 1.0 + 0.01 * i;
        return q;
    }();
    struct {
        double length;
        int interval;
        double width;
        int32_t number;
        std::string start;
    } const cases[] = {
        // A 1 m reach at a daily interval needs hundreds of millions of steps.
        {1.0, 1440, 20.0, 12, "Muskingum-Cunge routing needs too many time steps:"},
        {1000.0, 60, -1.0, 11, "Manning's n"}, // replaced below by a bad n
        {0.0, 60, 20.0, 13, "Reach length is zero or negative:"},
        {1000.0, 0, 20.0, 14, "Time interval is zero or negative:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        Routed r;
        r.outflow.assign(ramp.size(), 0.0);
        std::vector<double> lateral(ramp.size(), 0.0), profile{1.0}, endProfile(1);
        MessageBuffer msg;
        const double n = c.number == 11 ? 0.0 : 0.035;
        MuskingumCungeResult result;
        RouteMuskingumCungePrism(
            {0.001, n, "TRAP", c.width, 1.0},
            runOf(c.interval, c.length, ramp, lateral, r.outflow, profile, endProfile, 0), result,
            r.code, msg);
        copyResult(result, r);
        EXPECT_EQ(r.code, encodeErrorCode(routine::RouteMuskingumCungePrism, c.number, kError));
        EXPECT_EQ(msg.str().rfind(c.start, 0), 0u) << msg.str();
        EXPECT_EQ(r.outflow.front(), kUndefined);
        EXPECT_EQ(r.outflow.back(), kUndefined);
        EXPECT_EQ(r.vout, kUndefined);
        EXPECT_EQ(r.s1, kUndefined);
    }
}

namespace {

// Manning flow (m3/s) of a rectangular channel at depth y (m).
double rectangleFlow(double width, double n, double slope, double y)
{
    const double area = width * y;
    return area * std::pow(area / (width + 2.0 * y), 2.0 / 3.0) * std::sqrt(slope) / n;
}

// Kinematic wave speed dQ/dA (m/s) of a rectangular channel at flow q, from the normal depth
// found by bisection and a central difference of the flow in the depth.
double rectangleCelerity(double width, double n, double slope, double q)
{
    double lo = 0.0, hi = 100.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (rectangleFlow(width, n, slope, mid) < q ? lo : hi) = mid;
    }
    const double y = 0.5 * (lo + hi), h = 1e-4 * y;
    return (rectangleFlow(width, n, slope, y + h) - rectangleFlow(width, n, slope, y - h)) /
           (2.0 * h * width);
}

} // namespace

TEST(MuskingumCunge, CourantOneWithoutDiffusionTranslatesByTheTravelTime)
{
    // One reach (profile spacing with two points) crossed in one step: C = c dt / dx = 1, and
    // a steep, wide channel makes D = Q / (S B c dx) nearly 0. A slow ramp of inflow then
    // leaves the reach as the same ramp, late by the travel time L / c.
    struct {
        double width, n, slope, length; // m, -, -, m
    } const cases[] = {
        {50.0, 0.035, 0.01, 10000.0},
        {80.0, 0.03, 0.02, 15000.0},
        {30.0, 0.05, 0.005, 6000.0},
    };
    const int interval = 120, count = 31;
    const double base = 100.0, risePerStep = 0.1; // m3/s, m3/s per interval
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "L=" << c.length << " B=" << c.width);
        std::vector<double> inflow(count), lateral(count, 0.0), outflow(count);
        for (int i = 0; i < count; ++i)
            inflow[i] = base + risePerStep * i;
        std::vector<double> profile{base, base}, endProfile(2);
        MuskingumCungeResult r;
        int32_t code;
        MessageBuffer msg;
        RouteMuskingumCungePrism(
            {c.slope, c.n, "TRAP", c.width, 0.0},
            runOf(interval, c.length, inflow, lateral, outflow, profile, endProfile, 1), r, code,
            msg);
        ASSERT_EQ(code, 0) << msg.str();
        const double reference = base + 0.5 * risePerStep * (count - 1);
        const double travel = c.length / rectangleCelerity(c.width, c.n, c.slope, reference);
        ASSERT_LT(travel, 60.0 * interval); // the step is the travel time, not the interval
        EXPECT_DOUBLE_EQ(r.distanceStep, c.length);
        EXPECT_NEAR(r.timeStep, travel, 0.01 * travel);
        const double ratePerSecond = risePerStep / (60.0 * interval);
        // The last ordinate is the last computed one, taken wherever its step fell.
        for (int i = 2; i < count - 1; ++i) {
            const double lag = (inflow[i] - outflow[i]) / ratePerSecond; // s
            EXPECT_NEAR(lag, travel, 0.03 * travel) << "at interval " << i;
        }
    }
}

TEST(MuskingumCunge, AttenuatesASmallWaveAsTheDiffusionWaveDoes)
{
    // Cunge (1969): with K = dx / c and X = 1/2 (1 - Q / (B S c dx)) the Muskingum scheme
    // solves the diffusion wave dQ/dt + c dQ/dx = D d2Q/dx2 with D = Q / (2 B S). A small
    // wave on a steady flow then travels at c, and the linear diffusion wave adds 2 D L / c^3
    // to its variance in time (the second moment of its solution at distance L), so a
    // Gaussian wave of deviation s0 keeps its volume and its peak falls by s0 / s.
    struct {
        double width, n, slope, length, base; // m, -, -, m, m3/s
    } const cases[] = {
        {20.0, 0.035, 0.001, 20000.0, 50.0},
        {40.0, 0.04, 0.0005, 30000.0, 120.0},
    };
    const int interval = 15, count = 4 * 60 + 1; // 60 h of 15-minute steps
    const double rise = 0.02, s0 = 2.0 * 3600.0, centre = 16.0 * 3600.0; // of the base; s; s
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "L=" << c.length << " B=" << c.width);
        const double step = 60.0 * interval, height = rise * c.base;
        std::vector<double> inflow(count), lateral(count, 0.0), outflow(count);
        for (int i = 0; i < count; ++i) {
            const double z = (i * step - centre) / s0;
            inflow[i] = c.base + height * std::exp(-0.5 * z * z);
        }
        std::vector<double> profile{c.base}, endProfile(1);
        MuskingumCungeResult r;
        int32_t code;
        MessageBuffer msg;
        RouteMuskingumCungePrism({c.slope, c.n, "TRAP", c.width, 0.0},
                                 runOf(interval, c.length, inflow, lateral, outflow, profile,
                                       endProfile, 0),
                                 r, code, msg);
        ASSERT_EQ(code, 0) << msg.str();

        // Volume, mean time and variance of the wave above the base flow.
        auto moments = [&](const std::vector<double>& q) {
            double m0 = 0, m1 = 0, m2 = 0;
            for (int i = 0; i < count; ++i) {
                const double w = q[i] - c.base, t = i * step;
                m0 += w;
                m1 += w * t;
                m2 += w * t * t;
            }
            m1 /= m0;
            return std::array<double, 3>{m0, m1, m2 / m0 - m1 * m1};
        };
        const auto in = moments(inflow), out = moments(outflow);
        const double celerity = rectangleCelerity(c.width, c.n, c.slope, c.base);
        const double diffusivity = c.base / (2.0 * c.width * c.slope);
        const double spread = 2.0 * diffusivity * c.length / std::pow(celerity, 3);
        EXPECT_NEAR(out[0] / in[0], 1.0, 0.01);
        EXPECT_NEAR(out[1] - in[1], c.length / celerity, 0.01 * c.length / celerity);
        EXPECT_NEAR((out[2] - in[2]) / spread, 1.0, 0.02);
        const double peak = *std::max_element(outflow.begin(), outflow.end()) - c.base;
        EXPECT_NEAR(peak / height, s0 / std::sqrt(s0 * s0 + spread), 0.01);
    }
}
