// What every reach routing must keep: blocks and a split at a saved state change nothing, a
// constant inflow flows out unchanged, and the volume of a flood comes out again.
#include "RoutingTestSupport.h"

#include "tal/routing/KinematicWaveRouting.h"
#include "tal/routing/LagRouting.h"
#include "tal/routing/ModifiedPulsRouting.h"
#include "tal/routing/MuskingumCunge8PointRouting.h"
#include "tal/routing/MuskingumCungeStandardRouting.h"
#include "tal/routing/MuskingumRouting.h"
#include "tal/routing/StraddleStaggerRouting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace tal;
using namespace tal::test;

namespace {

// Each case gives a code, a setup for the method the factory makes for it, and two tolerances. The
// label names the instantiated tests.
struct RoutingCase {
    const char *label;
    int code;
    Configure configure;
    // The split tolerance is used as 200 × tolerance + 1e-9 against the peak of 200. For None it
    // is 0, which leaves only the 1e-9 slack.
    double splitTolerance; // relative to the peak inflow
    double massTolerance;  // relative to the inflow volume
};

// The table is a linear reservoir with 101 rows and outflows from 0 to 1000 in steps of 10.
// Storage in 1000 m3 is o × K hours × 3600 / 1000. For K = 2 and o = 100 that is 720, which is
// 720000 m3.
StorageOutflowTable linearTable(double kHours) {
    StorageOutflowTable table;
    table.unitSystem = kUnitSystemMetric;
    for (int i = 0; i <= 100; ++i) {
        const double o = 10.0 * i;
        table.outflows.at(i) = PrecisionNumber(o, 3);
        table.storages.at(i) = PrecisionNumber(o * kHours * 3.6, 3); // 1000 m3
    }
    return table;
}

const RoutingCase kCases[] = {
    {"None", kRouteNone, [](RoutingMethod &) {}, 0.0, 1e-12},
    {"Muskingum", kRouteMuskingum,
     [](RoutingMethod &m) {
         // The cast relies on the factory returning a Muskingum method for kRouteMuskingum. The
         // same holds for each case's cast below.
         auto &r = static_cast<MuskingumRouting &>(m);
         r.setK("3");
         r.setX("0.2");
         r.setStepsValue(3);
     },
     1e-12, 1e-3},
    {"Lag", kRouteLag, [](RoutingMethod &m) { static_cast<LagRouting &>(m).setLag("90"); },
     1e-12, 1e-12},
    {"StraddleStagger", kRouteStraddleStagger,
     [](RoutingMethod &m) {
         auto &r = static_cast<StraddleStaggerRouting &>(m);
         r.setLag("240");
         r.setStraddleDuration("120");
     },
     1e-12, 1e-12},
    {"MuskingumCungeStandard", kRouteMuskingumCungeStandard,
     [](RoutingMethod &m) {
         auto &r = static_cast<MuskingumCungeStandardRouting &>(m);
         r.setLength("20000");
         r.setEnergySlope("0.001");
         r.setManningN("0.035");
         r.setWidth("20");
         r.setSideSlope("2");
         r.setShape("Trapezoid");
         r.setIndexFlow("100");
     },
     1e-9, 5e-3},
    {"MuskingumCunge8Point", kRouteMuskingumCunge8Point,
     [](RoutingMethod &m) {
         auto &r = static_cast<MuskingumCunge8PointRouting &>(m);
         r.setLength("20000");
         r.setEnergySlope("0.001");
         r.setLeftOverbankN("0.06");
         r.setMainChannelN("0.035");
         r.setRightOverbankN("0.06");
         PrecisionNumberArray s, e;
         // Eight station/elevation pairs make the cross-section. The low points at stations 45 and
         // 65, at elevation 2, form the main channel between the overbanks.
         const double st[8] = {0, 20, 40, 45, 65, 70, 90, 110};
         const double el[8] = {10, 7, 6, 2, 2, 6, 7, 10};
         for (int i = 0; i < 8; ++i) {
             s.at(i) = PrecisionNumber(st[i], 1);
             e.at(i) = PrecisionNumber(el[i], 1);
         }
         r.setCrossSection(s, e);
         r.setIndexFlow("100");
     },
     1e-9, 5e-3},
    {"ModifiedPuls", kRouteModifiedPuls,
     [](RoutingMethod &m) {
         auto &r = static_cast<ModifiedPulsRouting &>(m);
         r.setSubreaches(2);
         // This name matches the table that make() adds to every host.
         r.setTableName("Reach table");
     },
     1e-12, 1e-3},
    {"KinematicWave", kRouteKinematicWave,
     [](RoutingMethod &m) {
         auto &r = static_cast<KinematicWaveRouting &>(m);
         r.setShape("Trapezoid");
         r.setLength("8000");
         r.setEnergySlope("0.004");
         r.setManningN("0.035");
         r.setWidth("20");
         r.setSideSlope("1");
         r.setIncrements(4);
     },
     2e-4, 1e-2}, // the library picks its grid from the flow it is given
};

class RoutingProperties : public MetricBasinFixture<::testing::TestWithParam<RoutingCase>> {
protected:
    std::unique_ptr<RoutingMethod> make(ArrayHost &host) {
        // The table is stored before the factory runs, for every case, but only the Modified Puls
        // case names it.
        host.tables["Reach table"] = linearTable(2.0);
        auto method = makeRoutingMethod(GetParam().code, &host);
        EXPECT_NE(method, nullptr);
        GetParam().configure(*method);
        return method;
    }

    std::vector<double> routed(const std::vector<double> &inflow, int blockSize) {
        // Each call builds a fresh host and method, so two runs share no state.
        ArrayHost host;
        host.inflow = inflow;
        host.blockSize = blockSize;
        auto method = make(host);
        // On failure the last message is shown, as it is the likeliest to explain the status.
        EXPECT_EQ(method->validate(), 0) << (messageList().empty() ? "" : messageList().back());
        EXPECT_EQ(routeAll(*method), 0) << (messageList().empty() ? "" : messageList().back());
        return host.outflow;
    }
};

TEST_P(RoutingProperties, BlocksOfAnySizeRouteLikeOneBlock) {
    const auto inflow = floodHydrograph();
    const auto whole = routed(inflow, 0);
    // Blocks of 7 split the 96 ordinates into 13 full blocks and a last block of 5. Each split
    // must match the single-block run.
    const auto blocks = routed(inflow, 7);
    ASSERT_EQ(whole.size(), inflow.size());
    ASSERT_EQ(blocks.size(), inflow.size());
    for (std::size_t i = 0; i < whole.size(); ++i)
        ASSERT_NEAR(blocks[i], whole[i], 200.0 * GetParam().splitTolerance + 1e-9) << "at " << i;
}

TEST_P(RoutingProperties, ASplitAtASavedStateRoutesLikeTheWholeWindow) {
    const auto inflow = floodHydrograph();
    const auto whole = routed(inflow, 0);
    // At ordinate 9 the inflow is 10 + 190 × 5 / 6 ≈ 168.3.
    const std::size_t save = 9; // on the rising limb

    ArrayHost first;
    // The first part takes ordinates 0 to 9.
    first.inflow.assign(inflow.begin(), inflow.begin() + save + 1);
    auto method1 = make(first);
    ASSERT_EQ(routeAll(*method1), 0);
    std::stringstream state;
    method1->saveState(state);

    ArrayHost second;
    // The second part starts at ordinate 9 again, so the saved ordinate is routed in both parts
    // and checked in both loops.
    second.inflow.assign(inflow.begin() + save, inflow.end());
    auto method2 = make(second);
    ASSERT_EQ(method2->loadState(state), 0) << state.str();
    // The 1 asks prepare to start from the loaded state.
    ASSERT_EQ(routeAll(*method2, 1), 0) << (messageList().empty() ? "" : messageList().back());

    const double tolerance = 200.0 * GetParam().splitTolerance + 1e-9;
    for (std::size_t i = 0; i < first.outflow.size(); ++i)
        ASSERT_NEAR(first.outflow[i], whole[i], tolerance) << "first part at " << i;
    for (std::size_t i = 0; i < second.outflow.size(); ++i)
        ASSERT_NEAR(second.outflow[i], whole[save + i], tolerance) << "second part at " << i;
}

TEST_P(RoutingProperties, AConstantInflowFlowsOutUnchanged) {
    // Forty-eight values of 50 must each come out within 5e-5.
    const auto out = routed(std::vector<double>(48, 50.0), 0);
    ASSERT_EQ(out.size(), 48u);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], 50.0, 1e-6 * 50.0) << "at " << i;
}

TEST_P(RoutingProperties, TheFloodVolumeComesOutAgain) {
    // The inflow's flood ends at ordinate 22, so 144 ordinates leave a long tail of base flow
    // after it.
    const auto inflow = floodHydrograph(144);
    const auto out = routed(inflow, 0);
    // The trapezoid sums of the two hydrographs, less the base flow that both carry.
    auto volume = [](const std::vector<double> &q) {
        double v = 0.0;
        for (std::size_t i = 1; i < q.size(); ++i)
            v += 0.5 * (q[i - 1] + q[i]) - 10.0;
        return v;
    };
    EXPECT_NEAR(volume(out), volume(inflow), GetParam().massTolerance * volume(inflow));
}

// A gap in the inflow stops the route with its place named, and no volume of the missing
// mark is ever reported.
TEST_P(RoutingProperties, AGapInTheInflowStopsTheRouteAndIsNamed) {
    auto inflow = floodHydrograph(24);
    // Both -1e38 values mark missing ordinates.
    inflow[5] = -1e38;
    inflow[6] = -1e38;
    ArrayHost host;
    host.inflow = inflow;
    auto method = make(host);
    EXPECT_EQ(routeAll(*method), -1);
    EXPECT_TRUE(host.outflow.empty());
    // Index 5 is named ordinate 6 because inflowTimeText adds 1 to the block start plus the index.
    // The count of missing values is 2.
    EXPECT_TRUE(messagesContain("Inflow to reach Reach-1 is missing from ordinate 6 (2 missing values)"));
    // Missing marks are not clipped as negative inflows.
    EXPECT_FALSE(messagesContain("negative inflows"));
    for (const auto &m : messageList())
        EXPECT_EQ(m.find("00000000000000000000"), std::string::npos) << m;
}

// Each case's label ends the test name, so a failure names its routing.
INSTANTIATE_TEST_SUITE_P(EveryReachRouting, RoutingProperties, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.label); });

} // namespace
