// The routing base: the registry, the route frame's conversions and warnings, state lines,
// copies and the none routing.
#include "RoutingTestSupport.h"

#include "tal/core/KindCodes.h"
#include "tal/routing/LagRouting.h"
#include "tal/routing/MuskingumRouting.h"
#include "tal/routing/NoRouting.h"
#include "tal/routing/StraddleStaggerRouting.h"

#include <gtest/gtest.h>

using namespace tal;
using namespace tal::test;

namespace {

class RoutingMethodTest : public MetricBasinTest {};

TEST_F(RoutingMethodTest, TheRegistryAgreesWithTheModelsCodeTable) {
    // Codes 500 to 511 are checked against the model's table, so each code's name must match
    // there. The keyword round trip is only checked for rows that exist and carry a keyword.
    for (int code = 500; code <= 511; ++code) {
        EXPECT_EQ(routingName(code), routeKindName(code)) << code;
        const RoutingKind *row = findRoutingKind(code);
        if (row && !row->keyword.empty()) {
            EXPECT_EQ(routingCodeFromKeyword(row->keyword), code);
            EXPECT_EQ(routeKindFromKeyword(row->keyword), code);
        }
    }
    EXPECT_EQ(routingCodeFromKeyword("MODIFIED PULS"), kRouteModifiedPuls);
    EXPECT_EQ(routingCodeFromKeyword(" muskingum"), 500); // no trimming
    // An unknown keyword falls back to 500, the same answer the untrimmed keyword above gets.
    EXPECT_EQ(routingCodeFromKeyword("unknown"), 500);
}

TEST_F(RoutingMethodTest, TheFactoryMakesEveryReachMethodAndNothingElse) {
    ArrayHost host;
    // These are the codes the factory builds. Each one must clone into a method of the same code.
    for (int code : {501, 503, 504, 505, 506, 507, 508, 510}) {
        auto method = makeRoutingMethod(code, &host);
        ASSERT_NE(method, nullptr) << code;
        EXPECT_EQ(method->kind(), code);
        EXPECT_EQ(method->name(), routeKindName(code));
        // A copied reach keeps its routing, straddle-stagger included.
        auto copy = method->clone(&host);
        ASSERT_NE(copy, nullptr) << code;
        EXPECT_EQ(copy->kind(), code);
    }
    // These codes have no reach method, so the factory answers null.
    for (int code : {500, 502, 509, 511})
        EXPECT_EQ(makeRoutingMethod(code, &host), nullptr) << code;
}

TEST_F(RoutingMethodTest, NegativeInflowsAreClippedWithTheirVolume) {
    ArrayHost host;
    LagRouting lag(&host);
    lag.setLag("0");
    // With a lag of 0 the outflow is the clipped inflow. The three negatives sum to -6 m3/s, and
    // over the 60-minute interval that is -6 × 3600 = -21600 m3, the volume the message reports.
    host.inflow = {-1.0, -2.0, -3.0, 4.0};
    ASSERT_EQ(routeAll(lag), 0);
    EXPECT_EQ(host.outflow, (std::vector<double>{0.0, 0.0, 0.0, 4.0}));
    EXPECT_TRUE(messagesContain(
        "3 negative inflows to Reach Reach-1 were set to zero.\n     Total volume is -21600 cu m"));
}

TEST_F(RoutingMethodTest, AnEnglishBasinReportsTheClippedVolumeInCubicFeet) {
    setBasinUnitSystem(kUnitSystemEnglish);
    ArrayHost host;
    LagRouting lag(&host);
    double values[3] = {-1.0, -2.0, -3.0};
    // The answer is the number of values clipped, here all three.
    EXPECT_EQ(lag.clipNegativeInflows(values, 3, 60), 3);
    // -6 m3/s for an hour is -21600 m3, 762797 cubic feet.
    EXPECT_TRUE(messagesContain("Total volume is -762797 cu ft"));
}

TEST_F(RoutingMethodTest, NoRoutingPassesEvenNegativeInflowThrough) {
    ArrayHost host;
    NoRouting none(&host);
    // The -5 comes out unchanged, and no clipping message is written.
    host.inflow = {3.0, -5.0, 7.5};
    ASSERT_EQ(routeAll(none), 0);
    EXPECT_EQ(host.outflow, host.inflow);
    EXPECT_FALSE(messagesContain("negative inflows"));
}

TEST_F(RoutingMethodTest, EnglishInflowIsRoutedInMetricAndStoredInTheBasinUnits) {
    setBasinUnitSystem(kUnitSystemEnglish);
    ArrayHost host;
    host.inflowUnitSystem = kUnitSystemEnglish;
    // The inflow is read as English and the basin is English too. The values go to metric for
    // routing and back for storing, so outflow matches inflow to a relative 1e-9.
    host.inflow = {100.0, 250.0, 35.3};
    NoRouting none(&host);
    ASSERT_EQ(routeAll(none), 0);
    ASSERT_EQ(host.outflow.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(host.outflow[i], host.inflow[i], 1e-9 * host.inflow[i]);
}

TEST_F(RoutingMethodTest, AZeroInflowTotalIsAWarningOnly) {
    ArrayHost host;
    // An all-zero inflow still routes with status 0 and passes through, and the warning is its
    // only trace.
    host.inflow = {0.0, 0.0, 0.0};
    NoRouting none(&host);
    EXPECT_EQ(routeAll(none), 0);
    EXPECT_TRUE(messagesContain("Total inflow to reach Reach-1 is zero."));
    EXPECT_EQ(host.outflow, host.inflow);
}

TEST_F(RoutingMethodTest, AnUnreadableInflowIsReportedWithItsPathname) {
    ArrayHost host;
    host.inflow = {1.0, 2.0};
    // With blocks of one value, the two reads hand out the inflow. The third read finds nothing
    // left and answers readStatus, and the route returns that -3.
    host.blockSize = 1;
    host.readStatus = -3;
    NoRouting none(&host);
    EXPECT_EQ(routeAll(none), -3);
    EXPECT_TRUE(messagesContain(
        "Cannot retrieve flow data for Reach-1\n     Data set name: //Reach-1/FLOW-COMBINE/////"));
    EXPECT_EQ(host.outflow.size(), 2u); // the blocks before stay stored
}

TEST_F(RoutingMethodTest, AStateLineOfAnotherMethodIsReadAndIgnored) {
    ArrayHost host;
    MuskingumRouting muskingum(&host);
    // The stream holds a Lag line and then a Muskingum line, and each loadState consumes one line.
    std::istringstream in("  Lag:  3 1 2 3\n  Muskingum: 1 5\n");
    EXPECT_EQ(muskingum.loadState(in), 0);
    int fromState = 1;
    ASSERT_EQ(muskingum.prepare(fromState), 0);
    // The Lag line gives Muskingum no state, so prepare leaves the state empty or zero.
    EXPECT_TRUE(muskingum.state().empty() || muskingum.state()[0] == 0.0);
    // The next line is still there for the next reader.
    EXPECT_EQ(muskingum.loadState(in), 0);
    ASSERT_EQ(muskingum.prepare(fromState), 0);
    // Only the second line, which belongs to Muskingum, yields the one-value state {5}.
    EXPECT_EQ(muskingum.state(), std::vector<double>{5.0});
}

TEST_F(RoutingMethodTest, NoneWritesItsStateOnALineOfItsOwnAndReadsItBack) {
    ArrayHost host;
    NoRouting none(&host);
    std::stringstream state;
    none.saveState(state);
    state << "  Muskingum: 1 7\n";
    // None writes its keyword with no values, and that still takes a whole line.
    EXPECT_EQ(state.str(), "  None: \n  Muskingum: 1 7\n");
    // None's load consumes only its own line, which leaves the Muskingum line for the next method.
    EXPECT_EQ(none.loadState(state), 0);
    MuskingumRouting next(&host);
    EXPECT_EQ(next.loadState(state), 0);
    int fromState = 1;
    ASSERT_EQ(next.prepare(fromState), 0);
    EXPECT_EQ(next.state(), std::vector<double>{7.0});
}

TEST_F(RoutingMethodTest, CopyingBetweenMethodsOfDifferentCodesChangesNothing) {
    ArrayHost host;
    LagRouting lag(&host);
    lag.setLag("120");
    StraddleStaggerRouting straddle(&host);
    // Lag and straddle-stagger both have a lag, yet a copy across codes leaves the straddle lag
    // undefined.
    straddle.copyFrom(lag);
    EXPECT_FALSE(straddle.lag().isDefined());
    LagRouting other(&host);
    // A copy between two methods of the same code carries the lag text.
    other.copyFrom(lag);
    EXPECT_EQ(other.lag().text(), "120");
}

TEST_F(RoutingMethodTest, EveryParameterChangeTellsTheOwnerOnce) {
    ArrayHost host;
    MuskingumRouting m(&host);
    EXPECT_EQ(m.setK("2.5"), 0);
    EXPECT_EQ(m.setK("2.5"), 0); // the same text changes nothing
    EXPECT_EQ(m.setX("0.7"), 2); // above the maximum, kept
    EXPECT_EQ(m.setX("abc"), -1);
    EXPECT_EQ(m.setStepsValue(0), -1);
    // The total of 4 is one notice for each call except the repeated text, and the calls refused
    // with -1 are included.
    EXPECT_EQ(host.changes, 4);
}

} // namespace
