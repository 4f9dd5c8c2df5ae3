// Normal depth, conveyance and celerity of prismatic, circular and eight-point channels.
#include "libHydro/ChannelDepth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace hydro;

namespace {

// Manning's flow of a trapezoid, written out independently of the routine.
double manningTrapezoid(double s, double n, double b, double z, double y)
{
    // a is the wet area and p the wetted perimeter; Q = sqrt(s) / n * A * R^(2/3) with R = a / p.
    // For b = 10, z = 2, y = 1: a = 12 and p is about 14.47.
    const double a = (b + z * y) * y;
    const double p = b + 2.0 * y * std::sqrt(1.0 + z * z);
    return std::sqrt(s) / n * a * std::pow(a / p, 2.0 / 3.0);
}

// Root of an increasing function by bisection, far tighter than the routines' tolerances.
double bisect(const std::function<double(double)>& f, double lo, double hi)
{
    // 200 halvings narrow any of the ranges used here far below double precision; this assumes f
    // is negative at lo and positive at hi.
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (f(mid) > 0.0 ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}

struct PrismCase {
    double slope, n, b, z, q, start;
};

} // namespace

TEST(ChannelDepthPrism, NormalDepthSolvesManningsEquation)
{
    // A start of 0 lets the routine make its own first depth estimate.
    const PrismCase cases[] = {
        {0.001, 0.035, 10.0, 2.0, 50.0, 0.0},   // trapezoid, own first estimate
        {0.0005, 0.03, 5.0, 0.0, 12.0, 2.0},    // rectangle from a given start
        {0.002, 0.04, 0.0, 1.5, 3.0, 0.0},      // triangle
        {0.01, 0.05, 40.0, 3.0, 800.0, 0.0},    // large flow
        {0.0001, 0.025, 2.0, 1.0, 0.05, 0.0},   // small flow
    };
    for (const PrismCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "b=" << c.b << " z=" << c.z << " Q=" << c.q);
        ChannelDepthResult r;
        // The bindings are references into r, so they show what the call wrote.
        auto& [depth, area, top, celerity] = r;
        int32_t code = -1;
        MessageBuffer message;
        ChannelDepthPrism({c.slope, c.n, c.b, c.z, c.q, c.start}, r, code, message);
        EXPECT_EQ(code, 0);
        // The expected depth comes from the independent formula solved on 0 to 100, and the
        // routine must match it within 1e-3.
        const double expected = bisect(
            [&](double y) { return manningTrapezoid(c.slope, c.n, c.b, c.z, y) - c.q; }, 0.0, 100.0);
        EXPECT_NEAR(depth, expected, 1e-3);
        // Area and top width must follow exactly from the returned depth.
        EXPECT_NEAR(area, (c.b + c.z * depth) * depth, 1e-9);
        EXPECT_NEAR(top, c.b + 2.0 * c.z * depth, 1e-9);
    }
}

TEST(ChannelDepthPrism, CelerityIsFiveThirdsOrFourThirdsOfVelocity)
{
    // Celerity over mean velocity is 5/3 when R is close to the depth and 4/3 for a triangle. b =
    // 2000 only comes close to an infinitely wide channel, so its tolerance is looser.
    struct {
        double b, z, ratio, tolerance;
    } const cases[] = {
        {2000.0, 0.0, 5.0 / 3.0, 2e-3}, // wide rectangle
        {0.0, 1.0, 4.0 / 3.0, 1e-6},    // triangle
        {0.0, 4.0, 4.0 / 3.0, 1e-6},
    };
    for (const auto& c : cases) {
        ChannelDepthResult r;
        auto& [depth, area, top, celerity] = r;
        int32_t code;
        MessageBuffer message;
        ChannelDepthPrism({0.001, 0.03, c.b, c.z, 100.0, 0.0}, r, code, message);
        ASSERT_EQ(code, 0);
        EXPECT_NEAR(celerity / (100.0 / area), c.ratio, c.tolerance) << "b=" << c.b;
    }
}

TEST(ChannelDepthPrism, NoFlowSkipsChecksAndBadParametersAreErrors)
{
    // Filled with 9s so the check below shows every output was rewritten.
    ChannelDepthResult r{9, 9, 9, 9};
    auto& [depth, area, top, celerity] = r;
    int32_t code = -1;
    MessageBuffer message;
    // With no flow, the zero slope, zero n and negative side slope give no error: depth 0, top
    // width equal to the bottom width 7.5, celerity 0.
    ChannelDepthPrism({0.0, 0.0, 7.5, -1.0, 0.0, 0.0}, r, code, message);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(depth, 0.0);
    EXPECT_EQ(top, 7.5);
    EXPECT_EQ(celerity, 0.0);

    struct {
        double slope, n, z;
        int32_t number;
        std::string text;
    } const cases[] = {
        {0.001, 0.0, 1.0, 11, "Manning's n is zero or negative: 0.0"},
        {0.001, 0.03, -0.5, 12, "Channel side slope is negative: -0.5"},
        {-0.002, 0.03, 1.0, 13, "Channel slope is zero or negative: -0.002"},
    };
    // Each bad parameter gives its own error number and message, and all four outputs become
    // kUndefined.
    for (const auto& c : cases) {
        MessageBuffer msg;
        ChannelDepthPrism({c.slope, c.n, 5.0, c.z, 10.0, 0.0}, r, code, msg);
        EXPECT_EQ(code, encodeErrorCode(routine::ChannelDepthPrism, c.number, kError));
        EXPECT_EQ(msg.str(), c.text);
        EXPECT_EQ(depth, kUndefined);
        EXPECT_EQ(area, kUndefined);
        EXPECT_EQ(top, kUndefined);
        EXPECT_EQ(celerity, kUndefined);
    }
}

TEST(ChannelDepthCircle, PartFullDepthMatchesSegmentArea)
{
    // With r = 1 and h = r - depth, the distance from centre to water surface, the segment area is
    // r^2 acos(h/r) - h sqrt(r^2 - h^2); the routine must agree within 2%.
    const double d = 2.0, r = 1.0;
    for (double q : {0.2, 1.0, 2.5}) {
        ChannelDepthResult out;
        auto& [depth, area, top, celerity] = out;
        int32_t code;
        MessageBuffer message;
        ChannelDepthCircle({0.002, 0.015, d, q}, out, code, message);
        ASSERT_EQ(code, 0) << q;
        const double h = r - depth;
        const double segment = r * r * std::acos(h / r) - h * std::sqrt(r * r - h * h);
        EXPECT_NEAR(segment, area, 0.02 * area) << q;
        EXPECT_NEAR(top, 2.0 * std::sqrt((d - depth) * depth), 1e-12);
        // The routine's own area-flow relation: area = (Q / a)^0.8, which is Q = a * area^1.25.
        const double a = 0.503 * std::pow(d, 1.0 / 6.0) * std::sqrt(0.002) / 0.015;
        EXPECT_NEAR(area, std::pow(q / a, 0.8), 1e-6 * area);
    }
}

TEST(ChannelDepthCircle, FullConduitWarnsAndHoldsDepth)
{
    ChannelDepthResult r;
    auto& [depth, area, top, celerity] = r;
    int32_t code;
    MessageBuffer message;
    // Fifty units of flow in a conduit of diameter 1 is more than the message's 0.65 *
    // diameter-squared area allows, so the result is a warning and the depth is held at 0.771 with
    // the chord width at that depth.
    ChannelDepthCircle({0.01, 0.013, 1.0, 50.0}, r, code, message);
    EXPECT_EQ(code, encodeErrorCode(routine::ChannelDepthCircle, 2, kWarning));
    EXPECT_DOUBLE_EQ(depth, 0.771);
    EXPECT_DOUBLE_EQ(top, 2.0 * std::sqrt((1.0 - 0.771) * 0.771));
    EXPECT_EQ(message.str(), "Flow area is greater than 0.65 * diameter-squared.\n"
                             "Depth and top width are assumed to be constant.");

    MessageBuffer bad;
    // A diameter of 0 is an error, and the depth becomes kUndefined.
    ChannelDepthCircle({0.01, 0.013, 0.0, 5.0}, r, code, bad);
    EXPECT_EQ(code, encodeErrorCode(routine::ChannelDepthCircle, 12, kError));
    EXPECT_EQ(bad.str(), "Channel diameter is zero or negative: 0.0");
    EXPECT_EQ(depth, kUndefined);
}

namespace {
// A 10 m wide rectangular main channel 3 m deep between flat overbanks.
const double kX[8] = {0, 50, 100, 100, 110, 110, 160, 210};
// Points 4 and 5, at stations 100 and 110, are the bed at 0; the other six points lie at 3, so the
// overbanks run from 0 to 100 and from 110 to 210.
const double kZ[8] = {3, 3, 3, 0, 0, 3, 3, 3};
// The n values of the left overbank, the main channel and the right overbank.
const double kN[3] = {0.06, 0.03, 0.06};
} // namespace

TEST(Conveyance8Point, DryWetAndOverbankStages)
{
    SectionConveyance cr;
    auto& [area, k, top] = cr;
    int32_t code = -1;
    MessageBuffer message;
    // A stage below the bed gives zero area, conveyance and top width, with no error.
    Conveyance8Point(-1.0, {kX, kZ, kN}, cr, code, message);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(area, 0.0);
    EXPECT_EQ(k, 0.0);
    EXPECT_EQ(top, 0.0);

    // Water in the main channel only: the overbanks' n is never looked at.
    const double nBadBanks[3] = {0.0, 0.03, -1.0};
    Conveyance8Point(2.0, {kX, kZ, nBadBanks}, cr, code, message);
    EXPECT_EQ(code, 0);
    EXPECT_DOUBLE_EQ(area, 20.0);
    EXPECT_DOUBLE_EQ(top, 10.0);
    // K = A R^(2/3) / n with A = 10 * 2 = 20 and P = 10 + 2 + 2 = 14.
    EXPECT_NEAR(k, 20.0 * std::pow(20.0 / 14.0, 2.0 / 3.0) / 0.03, 1e-4 * k);

    // Above the banks every subsection carries water.
    Conveyance8Point(4.0, {kX, kZ, kN}, cr, code, message);
    EXPECT_EQ(code, 0);
    // At stage 4 the channel holds 10 * 4 = 40 and each 100-wide overbank holds 100 * 1; the top
    // width is the whole span of 210.
    EXPECT_DOUBLE_EQ(area, 40.0 + 2 * 100.0);
    EXPECT_DOUBLE_EQ(top, 210.0);
    // Once the overbanks are wet, their bad n values are read, giving error 11 and an undefined
    // conveyance.
    Conveyance8Point(4.0, {kX, kZ, nBadBanks}, cr, code, message);
    EXPECT_EQ(code, encodeErrorCode(routine::Conveyance8Point, 11, kError));
    EXPECT_EQ(k, kUndefined);
}

TEST(Conveyance8Point, StationsOutOfOrderStop)
{
    // Station 15 follows 20, and the message prints both as "20., 15.".
    const double x[8] = {0, 10, 20, 15, 30, 40, 50, 60};
    SectionConveyance cr;
    auto& [area, k, top] = cr;
    int32_t code;
    MessageBuffer message;
    Conveyance8Point(5.0, {x, kZ, kN}, cr, code, message);
    EXPECT_EQ(code, encodeErrorCode(routine::Conveyance8Point, 12, kError));
    EXPECT_EQ(message.str(), "Cross-section stations are out of order: 20., 15.");
    EXPECT_EQ(area, kUndefined);
    EXPECT_EQ(k, kUndefined);
    EXPECT_EQ(top, kUndefined);
}

TEST(ChannelDepth8Point, InBankFlowMatchesRectangle)
{
    // In-bank flows stay below 3, so the section acts as the rectangle with b = 10 and n = 0.03:
    // depth within 0.01, area exactly 10 * depth, celerity within 5%.
    for (double q : {5.0, 20.0, 40.0}) {
        ChannelDepthResult r;
        auto& [depth, area, top, celerity] = r;
        int32_t code;
        MessageBuffer message;
        ChannelDepth8Point({0.001, {kX, kZ, kN}, q, 0.0}, r, code, message);
        ASSERT_EQ(code, 0) << q;
        ChannelDepthResult prism;
        auto& [yp, ap, tp, cp] = prism;
        int32_t pc;
        ChannelDepthPrism({0.001, 0.03, 10.0, 0.0, q, 0.0}, prism, pc, message);
        EXPECT_NEAR(depth, yp, 0.01) << q;
        EXPECT_NEAR(area, 10.0 * depth, 1e-9);
        EXPECT_NEAR(celerity, cp, 0.05 * cp) << q;
    }
}

TEST(ChannelDepth8Point, SectionWithoutMainChannelWidthStillSolves)
{
    // Points 3 to 6 share one station: the first estimate must not divide by their zero width.
    const double x[8] = {0, 10, 20, 20, 20, 20, 30, 40};
    // A V-shaped section whose four middle points form a bed of zero width at elevation 0.
    const double z[8] = {4, 2, 0, 0, 0, 0, 2, 4};
    ChannelDepthResult r;
    auto& [depth, area, top, celerity] = r;
    int32_t code;
    MessageBuffer message;
    ChannelDepth8Point({0.001, {x, z, kN}, 8.0, 0.0}, r, code, message);
    // Severity 0 means neither a warning nor an error.
    EXPECT_EQ(severityOf(code), 0);
    ASSERT_TRUE(std::isfinite(depth));
    // The expected depth solves sqrt(S) * K = Q, with K taken from Conveyance8Point on the same
    // section between 0 and 4.
    const double expected = bisect(
        [&](double y) {
            SectionConveyance cr;
            // A reference into cr, so it reads the conveyance the call writes.
            const auto& k = cr.conveyance;
            int32_t c;
            MessageBuffer m;
            Conveyance8Point(y, {x, z, kN}, cr, c, m);
            return std::sqrt(0.001) * k - 8.0;
        },
        0.0, 4.0);
    EXPECT_NEAR(depth, expected, 0.01);
    EXPECT_TRUE(std::isfinite(celerity));
    EXPECT_GT(celerity, 0.0);
}

TEST(ChannelDepth8Point, ChecksAndCelerityStepNearASectionPoint)
{
    ChannelDepthResult r;
    auto& [depth, area, top, celerity] = r;
    int32_t code;
    MessageBuffer message;
    // A main channel n of zero is the error, with message number 11.
    const double nBad[3] = {0.05, 0.0, 0.05};
    ChannelDepth8Point({0.001, {kX, kZ, nBad}, 5.0, 0.0}, r, code, message);
    EXPECT_EQ(code, encodeErrorCode(routine::ChannelDepth8Point, 11, kError));
    EXPECT_EQ(message.str(), "Manning's n is zero or negative: 0.0");
    EXPECT_EQ(celerity, kUndefined);

    // The flow that fills the channel to 0.005 below its banks: an upward difference step
    // would spill onto the overbanks and give a far smaller celerity than the channel's own.
    const double bankfull = manningTrapezoid(0.001, 0.03, 10.0, 0.0, 2.995);
    MessageBuffer m2;
    // Giving the known depth 2.995 as the start makes the solve begin 0.005 below the bank points
    // at elevation 3.
    ChannelDepth8Point({0.001, {kX, kZ, kN}, bankfull, 2.995}, r, code, m2);
    ASSERT_EQ(code, 0);
    ChannelDepthResult prism;
    auto& [yp, ap, tp, cp] = prism;
    int32_t pc;
    ChannelDepthPrism({0.001, 0.03, 10.0, 0.0, bankfull, 0.0}, prism, pc, m2);
    // The celerity must be within 5% of the rectangle's value, the channel's own.
    EXPECT_NEAR(celerity, cp, 0.05 * cp);
}
