// Kinematic-wave runoff transform: planes, collector and main channels, volume balance.
#include "libHydro/KinematicWaveTransform.h"

#include "libHydro/KinematicWave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace hydro;

namespace {

// Gathers every input and output of one KWaveRunoffTransform call. Parameters go into an 80-value
// table addressed through kwaveParam(table, component, slot). The shape string gives four
// characters per component: the first two blank and the rest TRAP.
struct Subbasin {
    int interval = 60; // min
    double area = 4.0; // km2
    int components = 3;
    std::vector<double> table = std::vector<double>(80, 0.0);
    std::string shapes = "        TRAPTRAPTRAP";
    int mc = 0;
    int routeUpstream = 0;
    std::vector<double> excess1, excess2, upstream;
    int count = 0;

    // Results.
    std::vector<double> outflow, weighted, endProfiles;
    double summary[4] = {}, balance[5] = {}, totalArea = 0;
    int32_t code = -1;
    std::string message;

    // count = hours + 1 ordinates. Excess1 holds mmPerHour at indices 1 to rainHours and 0 at
    // index 0; for example, Subbasin(4, 4, 20) gives {0, 20, 20, 20, 20}. Plane 1 takes 100% of
    // the area, and component 3 is the channel.
    Subbasin(int hours, int rainHours, double mmPerHour)
    {
        count = hours + 1;
        excess1.assign(count, 0.0);
        for (int k = 1; k <= rainHours && k < count; ++k)
            excess1[k] = mmPerHour;
        excess2.assign(count, 0.0);
        upstream.assign(count, 0.0);
        plane(1, 150.0, 0.02, 0.15, 100.0);
        channel(3, 2000.0, 0.005, 0.04, 0.0, 5.0, 1.5);
    }
    // Writes slots 1 to 5 of component c, which are length, slope, n and share, with the fifth
    // fixed at 2.
    void plane(int c, double length, double slope, double n, double share)
    {
        kwaveParam(table.data(), c, 1) = length;
        kwaveParam(table.data(), c, 2) = slope;
        kwaveParam(table.data(), c, 3) = n;
        kwaveParam(table.data(), c, 4) = share;
        kwaveParam(table.data(), c, 5) = 2;
    }
    // Reuses the plane slots, so the area argument lands in slot 4, then adds bottom width and
    // side slope in slots 6 and 7.
    void channel(int c, double length, double slope, double n, double area, double width,
                 double side)
    {
        plane(c, length, slope, n, area);
        kwaveParam(table.data(), c, 6) = width;
        kwaveParam(table.data(), c, 7) = side;
    }
    void run()
    {
        // Each component has a one-point profile starting at zero; the cross-section arrays are
        // all zero and the upstream area is 10.
        const int32_t counts[5] = {1, 1, 1, 1, 1};
        std::vector<double> start(5, 0.0);
        // Outputs are prefilled with -3 so unwritten slots show.
        endProfiles.assign(5, -3.0);
        outflow.assign(count, -3.0);
        weighted.assign(count, -3.0);
        const double x[8] = {}, z[8] = {}, n[3] = {};
        MessageBuffer msg;
        KWaveRunoffTransform({.interval = interval,
                              .area = area,
                              .componentCount = components,
                              .table = table.data(),
                              .shapes = shapes,
                              .muskingumCunge = mc,
                              .stations = x,
                              .elevations = z,
                              .manningN = n,
                              .excessCount = count,
                              .excess1 = excess1.data(),
                              .excess2 = excess2.data(),
                              .weightedExcess = weighted.data(),
                              .routeUpstream = routeUpstream,
                              .upstreamArea = 10.0,
                              .profileCounts = counts,
                              .keepGrid = 0,
                              .startProfiles = start.data(),
                              .endProfiles = endProfiles.data(),
                              .count = count,
                              .upstream = upstream.data(),
                              .outflow = outflow.data(),
                              .summary = summary,
                              .balance = balance},
                             totalArea, code, msg);
        message = msg.str();
    }
};

} // namespace

TEST(KWaveRunoffTransform, VolumeBalanceIsTrueWhileWaterIsStillStored)
{
    struct {
        const char* name;
        int hours, components, mc;
        double share2;
    } const cases[] = {
        {"one plane, main channel, stopped mid-storm", 4, 3, 0, 0.0},
        {"two planes, collector and main", 6, 4, 0, 40.0},
        {"one plane, Muskingum-Cunge channel", 6, 3, 1, 0.0},
        {"complete recession", 48, 3, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Subbasin s(c.hours, 4, 20.0);
        s.components = c.components;
        s.mc = c.mc;
        if (c.share2 > 0.0) {
            // A second plane takes share2 percent, plane 1 keeps the rest, and both get the same
            // excess.
            kwaveParam(s.table.data(), 1, 4) = 100.0 - c.share2;
            s.plane(2, 80.0, 0.04, 0.2, c.share2);
            s.excess2 = s.excess1;
        }
        if (c.components == 4) {
            // With four components, component 3 is redefined as the collector and component 4 as
            // the main channel.
            s.channel(3, 400.0, 0.01, 0.05, 0.5, 1.0, 1.0); // collectors of 0.5 km2 each
            s.channel(4, 2500.0, 0.004, 0.04, 0.0, 6.0, 2.0);
        }
        s.run();
        ASSERT_LT(severityOf(s.code), kError) << s.message;
        // 4 km² is 4·10⁶ m², and four hours at 20 mm is 0.08 m, so the excess is 4·1000·20·4 =
        // 320000 m³.
        const double excess = s.area * 1000.0 * 20.0 * 4; // m3
        EXPECT_NEAR(s.balance[1], excess, 1e-6 * excess);
        if (c.hours == 4) { // stopped as the storm ends: much of its water is still stored
            EXPECT_GT(s.balance[3], 0.1 * excess);
        }
        EXPECT_LT(std::fabs(s.balance[4]), 3.0);
        // balance[4] is the percent error 100·(1 − (balance[2] + balance[3]) / (balance[0] +
        // balance[1])) and must stay under 3.
        EXPECT_NEAR(s.balance[4],
                    100.0 * (1.0 - (s.balance[2] + s.balance[3]) / (s.balance[0] + s.balance[1])),
                    1e-9);
        EXPECT_GT(s.summary[1], 0.0);
    }
}

TEST(KWaveRunoffTransform, ZeroExcessWithoutUpstreamGivesZeroOutflow)
{
    Subbasin s(12, 0, 0.0);
    s.run();
    // With no excess and no upstream flow the routine warns with number 1 and writes zeros.
    EXPECT_EQ(s.code, encodeErrorCode(routine::KWaveRunoffTransform, 1, kWarning));
    EXPECT_EQ(s.message, "No flow to route in main channel; outflow is zero.");
    for (double q : s.outflow)
        EXPECT_EQ(q, 0.0);
}

TEST(KWaveRunoffTransform, UpstreamInflowPassesEmptyChannels)
{
    for (int components : {3, 4}) {
        for (int mc : {0, 1}) {
            SCOPED_TRACE(testing::Message() << components << " components, mc " << mc);
            Subbasin s(36, 0, 0.0);
            s.components = components;
            s.mc = mc;
            s.routeUpstream = 1;
            if (components == 4) {
                s.channel(3, 400.0, 0.01, 0.05, 0.5, 1.0, 1.0);
                s.channel(4, 2500.0, 0.004, 0.04, 0.0, 6.0, 2.0);
            }
            for (int k = 0; k < s.count; ++k)
                s.upstream[k] = 1.0 + (k > 2 && k < 12 ? 20.0 * std::sin(M_PI * (k - 2) / 10.0) : 0.0);
            s.run();
            ASSERT_LT(severityOf(s.code), kError) << s.message;
            EXPECT_GT(s.summary[1], 10.0); // the upstream flood comes through
            // Upstream inflow must come out as outflow plus storage, within 3%.
            EXPECT_NEAR(s.balance[0], s.balance[2] + s.balance[3], 0.03 * s.balance[0]);
            // The total area is the subbasin's 4 km² plus the upstream area of 10.
            EXPECT_DOUBLE_EQ(s.totalArea, 14.0);
        }
    }
}

TEST(KWaveRunoffTransform, UndefinedExcessIsAnError)
{
    Subbasin s(12, 3, 10.0);
    s.excess1[5] = kUndefined;
    s.run();
    // A single undefined excess value gives error 13. The outflow keeps its starting 0 and is
    // undefined after that, and the main channel's end profile, component 3, is undefined.
    EXPECT_EQ(s.code, encodeErrorCode(routine::KWaveRunoffTransform, 13, kError));
    EXPECT_EQ(s.message, "Rainfall excess contains undefined values.");
    EXPECT_EQ(s.outflow[0], 0.0); // the main channel's starting flow
    for (int k = 1; k < s.count; ++k)
        EXPECT_EQ(s.outflow[k], kUndefined);
    EXPECT_EQ(s.endProfiles[2], kUndefined);
}

TEST(KWaveRunoffTransform, PlaneRisingLimbIsAlphaTimesDepthToTheM)
{
    // Constant excess i on an empty plane: until the wave from the top edge arrives (the time
    // of concentration), the depth at the outlet is i t and the flow per metre of width is
    // alpha (i t)^m with alpha = sqrt(S) / n and m = 5/3 (Manning, wide plane). With the
    // planes alone (two components) the subbasin's outflow is that flow times the plane's
    // width, area / length.
    struct {
        double length, slope, n, mmPerHour;
    } const cases[] = {
        {300.0, 0.01, 0.3, 10.0},
        {200.0, 0.02, 0.15, 30.0},
        {500.0, 0.005, 0.4, 5.0},
    };
    const int interval = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "L=" << c.length << " i=" << c.mmPerHour);
        const double rate = c.mmPerHour / 1000.0 / 3600.0; // m/s
        const double alpha = std::sqrt(c.slope) / c.n, m = 5.0 / 3.0;
        // The same time of concentration as for the finite-difference plane: tc = (L /
        // (alpha·i^(m-1)))^(1/m).
        const double tc = std::pow(c.length / (alpha * std::pow(rate, m - 1.0)), 1.0 / m);
        // The run stops at 90% of tc, so only the rising limb is compared, and it must contain at
        // least eight points.
        const int count = static_cast<int>(0.9 * tc / (60.0 * interval)) + 1;
        ASSERT_GE(count, 8);

        // The rate is converted to mm per interval, and it rains in every interval after the
        // first.
        Subbasin s(count - 1, count - 1, c.mmPerHour * interval / 60.0);
        s.area = 1.0;
        s.components = 2;
        s.plane(1, c.length, c.slope, c.n, 100.0);
        s.interval = interval;
        s.run();
        ASSERT_LT(severityOf(s.code), kError) << s.message;
        // The plane's width is its area in m² divided by its length.
        const double width = s.area * 1e6 / c.length;
        // The explicit scheme needs a few steps to settle; from half the time of
        // concentration on the outflow follows the closed form closely.
        for (int k = 1; k < count; ++k) {
            const double t = k * 60.0 * interval;
            if (t < 0.5 * tc)
                continue;
            const double expected = width * alpha * std::pow(rate * t, m);
            EXPECT_NEAR(s.outflow[k], expected, 0.01 * expected) << "at " << t / 60 << " min";
        }
    }
}
