// Kinematic-wave router, channel coefficients and reach routing.
#include "libHydro/KinematicWave.h"
#include "libHydro/KinematicWaveReach.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace hydro;

TEST(KWaveAlphaM, ClosedFormsOfRectangleTriangleAndCircle)
{
    // Slope 0.004 and Manning's n 0.04 are shared by every shape; the expected alpha for each case
    // is written out in closed form beside it.
    const double s = 0.004, n = 0.04;
    struct {
        const char* shape;
        double width, side, m, alpha;
    } const cases[] = {
        {"TRAP", 50.0, 0.0, 5.0 / 3.0, std::sqrt(s) / (n * std::pow(50.0, 2.0 / 3.0))},
        {"TRAP", 0.0, 2.0, 4.0 / 3.0, 0.63 * std::sqrt(s) / n * std::cbrt(2.0 / 5.0)},
        {"DEEP", 3.0, 0.0, 4.0 / 3.0, 0.48 * std::sqrt(s) / n},
        {"CIRC", 2.0, 5.0, 1.25, 0.503 * std::sqrt(s) * std::pow(2.0, 1.0 / 6.0) / n},
        {"8PNT", 50.0, 0.0, 5.0 / 3.0, std::sqrt(s) / (n * std::pow(50.0, 2.0 / 3.0))},
    };
    for (const auto& c : cases) {
        KWaveFlowLaw law;
        // The references point into law, so alpha and m hold what KWaveAlphaM wrote.
        auto& [alpha, m] = law;
        int32_t number = 0;
        MessageBuffer msg;
        KWaveAlphaM({s, n, c.shape, c.width, c.side}, law, number, msg);
        EXPECT_EQ(number, 0) << c.shape;
        EXPECT_DOUBLE_EQ(m, c.m) << c.shape;
        EXPECT_NEAR(alpha, c.alpha, 1e-12) << c.shape;
    }
}

TEST(KWaveAlphaM, WideRectangleFollowsManning)
{
    // Q = sqrt(S)/n * b * y^(5/3) for a wide rectangle is the law alpha * A^m.
    KWaveFlowLaw law;
    auto& [alpha, m] = law;
    int32_t number = 0;
    MessageBuffer msg;
    KWaveAlphaM({0.001, 0.03, "TRAP", 200.0, 0.0}, law, number, msg);
    for (double y : {0.1, 0.5, 1.0}) {
        const double manning = std::sqrt(0.001) / 0.03 * 200.0 * std::pow(y, 5.0 / 3.0);
        // For the wide rectangle the area is A = b·y, so alpha·(b·y)^m must reproduce Manning's
        // flow to a relative 1e-9 at each depth.
        EXPECT_NEAR(alpha * std::pow(200.0 * y, m), manning, 1e-9 * manning);
    }
    // A fitted trapezoid passes through Manning's flow at its upper fitting depth.
    KWaveAlphaM({0.001, 0.03, "TRAP", 10.0, 2.0}, law, number, msg);
    // At depth 1.5 m with bottom width 10 and side slope 2, the area is (10 + 2·1.5)·1.5 = 19.5
    // and the wetted perimeter is 10 + 2·1.5·sqrt(1 + 2²) = 10 + 3·sqrt(5).
    const double a2 = (10.0 + 1.5 * 2.0) * 1.5, p2 = 10.0 + 3.0 * std::sqrt(5.0);
    const double manning = std::sqrt(0.001) / 0.03 * a2 * std::pow(a2 / p2, 2.0 / 3.0);
    EXPECT_NEAR(alpha * std::pow(a2, m), manning, 1e-4 * manning);
    // The fitted exponent lies between the triangle's 4/3 and the rectangle's 5/3.
    EXPECT_GT(m, 4.0 / 3.0);
    EXPECT_LT(m, 5.0 / 3.0);
}

TEST(KWaveAlphaM, ChecksNameTheBadValue)
{
    struct {
        double slope, n, width;
        const char* shape;
        std::string text;
    } const cases[] = {
        {0.0, 0.03, 5.0, "TRAP", "Channel slope is zero or negative: 0.0"},
        {0.01, -0.03, 5.0, "TRAP", "Manning's n is zero or negative: -0.03"},
        {0.01, 0.03, 0.0, "CIRC", "Channel diameter is zero or negative: 0.0"},
    };
    for (const auto& c : cases) {
        KWaveFlowLaw law;
        int32_t number = 0;
        MessageBuffer msg;
        // Every case fails with number 15, and the message quotes the offending value; for CIRC
        // the value is the width, read as the diameter.
        KWaveAlphaM({c.slope, c.n, c.shape, c.width, 1.0}, law, number, msg);
        EXPECT_EQ(number, 15);
        EXPECT_EQ(msg.str(), c.text);
    }
}

TEST(KWaveSeriesReaders, CursorMovesForwardAndEndsAsDocumented)
{
    const double values[] = {0, 10, 20, 5};
    const double steps[] = {0, 60, 60, 60};
    // Step 0 is zero, so the points sit at t = 0, 60, 120 and 180.
    const KWaveSeries s{values, steps, 4};
    KWaveCursor cumulative, instant;
    double largest;
    const double times[] = {0, 30, 60, 150, 180, 500};
    const double cumulativeExpected[] = {0, 5, 10, 12.5, 5, 5};
    const double instantExpected[] = {0, 5, 10, 12.5, 5, 0};
    // One cursor per reader is reused across calls with rising times. Both readers interpolate
    // linearly, so t = 150 lies halfway between 20 at 120 and 5 at 180 and gives 12.5. Past the
    // end, the cumulative reader holds the last value 5 and the instantaneous reader gives 0.
    for (int i = 0; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(KWaveGetCumulativeValueAtTime(times[i], s, cumulative), cumulativeExpected[i]);
        EXPECT_DOUBLE_EQ(KWaveGetInstantValueAtTime(times[i], s, instant, largest), instantExpected[i]);
    }
    KWaveCursor fresh;
    // A fresh cursor sent straight to t = 150 steps over the point at 120, and that point's value
    // 20 is reported as the largest.
    KWaveGetInstantValueAtTime(150.0, s, fresh, largest);
    EXPECT_DOUBLE_EQ(largest, 20.0); // the point passed on the way

    // A series shorter than the interval writes its first point and then zeros.
    double out[3] = {-1, -1, -1};
    // Ordinate k is the value at time k·600; the first is 0 and the later ones lie past the
    // 180-second series.
    KWaveVariableToConstantInterval(600.0, 3, s, out);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 0.0);
    EXPECT_EQ(out[2], 0.0);
    // With a 30-second interval, ordinates 1 and 2 are the values at 30 and 60.
    KWaveVariableToConstantInterval(30.0, 3, s, out);
    EXPECT_DOUBLE_EQ(out[1], 5.0);
    EXPECT_DOUBLE_EQ(out[2], 10.0);
}

TEST(KWaveFiniteDiffRouter, PlaneReachesEquilibriumUnderConstantExcess)
{
    struct {
        double length, slope, n, mmPerHour;
    } const cases[] = {
        {100.0, 0.01, 0.1, 10.0},
        {300.0, 0.005, 0.2, 25.0},
        {50.0, 0.05, 0.05, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "L=" << c.length << " i=" << c.mmPerHour);
        const double dt = 300.0, hours = 12.0;
        // Twelve hours in 300-second steps gives 145 points, with the first step zero.
        const int count = static_cast<int>(hours * 3600 / dt) + 1;
        std::vector<double> cumulative(count), steps(count, dt), zeros(count, 0.0);
        steps[0] = 0.0;
        // mm/h is divided by 1000 for metres and by 3600 for seconds.
        const double rate = c.mmPerHour / 1000.0 / 3600.0; // m/s
        for (int k = 0; k < count; ++k)
            cumulative[k] = rate * k * dt;
        const double alpha = std::sqrt(c.slope) / c.n, m = 5.0 / 3.0;
        // At equilibrium the outflow per unit width equals the excess rate times the plane length.
        const double equilibrium = rate * c.length;
        // The time of concentration solves L = alpha·i^(m-1)·tc^m for tc; the run must last at
        // least twice that long.
        const double tc = std::pow(c.length / (alpha * std::pow(rate, m - 1.0)), 1.0 / m);
        ASSERT_LT(2.0 * tc, hours * 3600);

        const int capacity = 20000;
        std::vector<double> q(capacity), s(capacity), profile{0.0}, endProfile(1);
        KWaveRouterResult r;
        int32_t number = 0;
        MessageBuffer msg;
        KWaveFiniteDiffRouter({.maxStep = dt,
                               .nodes = 21,
                               .outflow = q.data(),
                               .outSteps = s.data(),
                               .capacity = capacity,
                               .lateral = {cumulative.data(), steps.data(), count},
                               .upstream = {zeros.data(), steps.data(), count},
                               .endTime = (count - 1) * dt,
                               .lateralEnd = (count - 1) * dt,
                               .followUpstream = 0,
                               .alpha = alpha,
                               .m = m,
                               .length = c.length,
                               .profilePoints = 1,
                               .startProfile = profile.data(),
                               .endProfile = endProfile.data(),
                               .profileTime = (count - 1) * dt},
                              r, number, msg);
        // The run must report a number below 11 before its results are checked.
        ASSERT_LT(number, 11) << msg.str();
        EXPECT_NEAR(q[r.points - 1], equilibrium, 0.01 * equilibrium);
        EXPECT_NEAR(endProfile[0], equilibrium, 0.01 * equilibrium);
        // Rising limb: at tc/2 the outflow is still well below equilibrium.
        double t = 0.0;
        // s holds each output step's length, so summing it gives the time of point k.
        for (int k = 1; k < r.points; ++k) {
            t += s[k];
            if (t >= 0.5 * tc) {
                EXPECT_LT(q[k], 0.8 * equilibrium);
                break;
            }
        }
        // What fell is what left plus what the plane still holds.
        const double fallen = cumulative.back();
        // Per unit width, the fallen depth times the length must equal the routed volume plus the
        // end storage, within 2%.
        EXPECT_NEAR(r.volume + r.endStorage, fallen * c.length, 0.02 * fallen * c.length);
    }
}

namespace {

struct ReachRun {
    std::vector<double> outflow, profile;
    double minStep = 0, dx = 0, peak = 0, peakTime = 0, celerity = 0, s0 = 0, s1 = 0, vin = 0,
           vout = 0;
    int32_t code = -1;
    std::string message;
};

// Fixes the interval at 60, slope at 0.002 and n at 0.035, with zero lateral inflow, and prefills
// the outflow with -5 so unwritten slots show. The result fields are copied into ReachRun after
// the call.
ReachRun routeReach(const std::string& shape, double width, double side, double length,
                    const std::vector<double>& inflow, std::vector<double> profile,
                    int minIncrements = 2)
{
    ReachRun r;
    const int n = static_cast<int>(inflow.size());
    std::vector<double> lateral(n, 0.0);
    r.outflow.assign(n, -5.0);
    r.profile.assign(profile.size(), 0.0);
    MessageBuffer msg;
    KWaveReachResult result{r.minStep, r.dx, r.peak, r.peakTime, r.celerity,
                            r.s0,      r.s1, r.vin,  r.vout};
    RouteKinematicWave({.interval = 60,
                        .length = length,
                        .slope = 0.002,
                        .manningN = 0.035,
                        .shape = shape,
                        .widthOrDiameter = width,
                        .sideSlope = side,
                        .minIncrements = minIncrements,
                        .profilePoints = static_cast<int32_t>(profile.size()),
                        .keepGrid = 0,
                        .startProfile = profile.data(),
                        .endProfile = r.profile.data(),
                        .count = n,
                        .inflow = inflow.data(),
                        .lateral = lateral.data(),
                        .outflow = r.outflow.data()},
                       result, r.code, msg);
    r.minStep = result.minStep;
    r.dx = result.distanceStep;
    r.peak = result.peak;
    r.peakTime = result.peakTime;
    r.celerity = result.maxCelerity;
    r.s0 = result.startStorage;
    r.s1 = result.endStorage;
    r.vin = result.inflowVolume;
    r.vout = result.outflowVolume;
    r.message = msg.str();
    return r;
}

// Base flow with a half-sine pulse over indices 6 to 24, peaking at index 15; for example,
// hydrograph(72, 2, 60) rises from 2 to 60 and is back at 2 by index 25.
std::vector<double> hydrograph(int count, double base, double peak)
{
    std::vector<double> q(count, base);
    for (int i = 0; i < count; ++i) {
        const double t = i - 5.0;
        if (t > 0 && t < 20)
            q[i] = base + (peak - base) * std::sin(M_PI * t / 20.0);
    }
    return q;
}

} // namespace

TEST(RouteKinematicWave, LongReachConservesVolume)
{
    struct {
        const char* shape;
        double width, side, length;
    } const cases[] = {
        {"TRAP", 15.0, 2.0, 20000.0},
        {"TRAP", 0.0, 3.0, 10000.0},
        {"DEEP", 4.0, 0.0, 8000.0},
        {"CIRC", 5.0, 0.0, 5000.0},
    };
    const std::vector<double> inflow = hydrograph(72, 2.0, 60.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        // A six-point starting profile at 2.0 gives the reach positive starting storage.
        std::vector<double> profile(6, 2.0);
        const ReachRun r = routeReach(c.shape, c.width, c.side, c.length, inflow, profile);
        ASSERT_LT(severityOf(r.code), kError) << r.message;
        EXPECT_GT(r.s0, 0.0);
        // Inflow volume plus starting storage must equal outflow volume plus end storage, within
        // 2% of the inflow volume.
        EXPECT_LT(std::fabs(r.vin + r.s0 - r.vout - r.s1), 0.02 * r.vin);
        // The routed peak may not exceed the inflow peak of 60 by more than 0.1%, and by the end
        // of the 72 steps the flow must be back near base.
        EXPECT_LE(r.peak, 60.0 * 1.001);
        EXPECT_NEAR(r.outflow.back(), 2.0, 0.1);
    }
}

TEST(RouteKinematicWave, NoFlowAndBadChannels)
{
    // All-zero inflow and a zero profile give warning 1 and an outflow of exactly zero.
    const ReachRun dry = routeReach("TRAP", 10.0, 1.0, 1000.0, std::vector<double>(24, 0.0), {0.0});
    EXPECT_EQ(dry.code, encodeErrorCode(routine::RouteKinematicWave, 1, kWarning));
    EXPECT_EQ(dry.message, "No flow to route in channel; outflow is zero.");
    for (double q : dry.outflow)
        EXPECT_EQ(q, 0.0);

    // A zero pipe diameter is caught with the same number 15 and message that KWaveAlphaM
    // produces.
    const ReachRun pipe = routeReach("CIRC", 0.0, 1.0, 1000.0, hydrograph(24, 1, 5), {1.0});
    EXPECT_EQ(pipe.code, encodeErrorCode(routine::RouteKinematicWave, 15, kError));
    EXPECT_EQ(pipe.message, "Channel diameter is zero or negative: 0.0");
}

TEST(RouteKinematicWave, MinimumIncrementsAreHonoured)
{
    // Twelve increments over 1200 m give a distance step of 100 m.
    const ReachRun r = routeReach("TRAP", 15.0, 2.0, 1200.0, hydrograph(24, 1.0, 3.0), {1.0}, 12);
    ASSERT_LT(severityOf(r.code), kError) << r.message;
    EXPECT_DOUBLE_EQ(r.dx, 100.0);
}

TEST(RouteKinematicWave, StubReadsOnlyTheShapeCharactersGiven)
{
    // The caller hands three characters; nothing past them may be read, and "CIR" is the circle.
    auto shape = std::make_unique<char[]>(3);
    std::memcpy(shape.get(), "CIR", 3);
    const int32_t interval = 60, minIncrements = 2, points = 1, keep = 0, count = 12;
    const double length = 1000, slope = 0.002, n = 0.03, diameter = 0.0, side = 0;
    std::vector<double> profile{1.0}, endProfile(1), inflow(count, 1.0), lateral(count, 0.0),
        outflow(count);
    double minStep, dx, peak, peakTime, celerity, s0, s1, vin, vout;
    int32_t code;
    char message[199];
    // The trailing 3 is the shape's length, matching the three copied characters. With the zero
    // diameter, reading "CIR" as the circle leads to error 15.
    routekinematicwave_(&interval, &length, &slope, &n, shape.get(), &diameter, &side,
                        &minIncrements, &points, &keep, profile.data(), endProfile.data(), &count,
                        inflow.data(), lateral.data(), outflow.data(), &minStep, &dx, &peak,
                        &peakTime, &celerity, &s0, &s1, &vin, &vout, &code, message, 3, 199);
    EXPECT_EQ(code, encodeErrorCode(routine::RouteKinematicWave, 15, kError));
}
