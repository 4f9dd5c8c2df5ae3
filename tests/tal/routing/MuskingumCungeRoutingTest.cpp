// Muskingum-Cunge routing: the library's hydraulics against Manning's equation, the rise time,
// the step choice, shapes, validation of both sections and the saved state.
#include "RoutingTestSupport.h"

#include "tal/routing/MuskingumCunge8PointRouting.h"
#include "tal/routing/MuskingumCungeStandardRouting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tal;
using namespace tal::test;

namespace {

class MuskingumCungeRoutingTest : public MetricBasinTest {
protected:
    // Side slope 0 makes the trapezoid a 10 m rectangle, so top width, area and wetted perimeter
    // have closed forms; slope 0.001 and n 0.03 go into Manning's equation below.
    void rectangle(MuskingumCungeStandardRouting &m, const char *length) {
        m.setLength(length);
        m.setEnergySlope("0.001");
        m.setManningN("0.03");
        m.setWidth("10");
        m.setSideSlope("0");
    }
    ArrayHost host;
};

TEST_F(MuskingumCungeRoutingTest, TheHydraulicsSatisfyManningsEquation) {
    MuskingumCungeStandardRouting m(&host);
    rectangle(m, "1000");
    double depth = 0, area = 0, top = 0, c = 0;
    // For a flow of 50 the call fills depth, area, top width and celerity, and returns 0 on this
    // channel.
    ASSERT_EQ(m.channelHydraulics(50.0, 2.0, depth, area, top, c), 0);
    EXPECT_DOUBLE_EQ(top, 10.0);
    EXPECT_NEAR(area, 10.0 * depth, 1e-9);
    // The rectangle's wetted perimeter is the bottom plus both walls, 10 + 2 x depth.
    const double r = area / (10.0 + 2.0 * depth);
    const double q = area * std::pow(r, 2.0 / 3.0) * std::sqrt(0.001) / 0.03;
    // The flow Manning gives at the library's depth must match 50 m3/s within 2%.
    EXPECT_NEAR(q, 50.0, 0.02 * 50.0);
    EXPECT_GT(c, 50.0 / area); // the kinematic celerity exceeds the mean velocity
}

TEST_F(MuskingumCungeRoutingTest, AHydraulicsErrorEndsTheRouteWithTheFamilysWords) {
    MuskingumCungeStandardRouting m(&host);
    rectangle(m, "1000");
    // With n at zero the route returns -1 and the message starts with the family's words and the
    // reach name.
    m.setManningN("0"); // refused by the library
    host.inflow = floodHydrograph(10);
    EXPECT_EQ(routeAll(m), -1);
    EXPECT_TRUE(messagesContain("Unable to route for Reach-1 "));
}

// a: a rise of 2 intervals (0 to 10); the one from 3 to 8 ends with a fall from its peak and
// is not counted. b: the same first rise and one of 3 intervals (3 to 12) at the end.
TEST_F(MuskingumCungeRoutingTest, TheMeanRiseTimeAveragesTheRises) {
    const double a[] = {0, 5, 10, 4, 3, 8, 1};
    // meanRiseTime takes flows, their count and the interval in minutes and answers in minutes: 2
    // intervals x 60 = 120; b's rises of 120 and 180 average 150; a flat series has no rise and
    // gives 0.
    EXPECT_EQ(MuskingumCungeRouting::meanRiseTime(a, 7, 60), 120);
    const double b[] = {0, 5, 10, 4, 3, 8, 9, 12};
    EXPECT_EQ(MuskingumCungeRouting::meanRiseTime(b, 8, 60), (120 + 180) / 2);
    const double flat[] = {5, 5, 5};
    EXPECT_EQ(MuskingumCungeRouting::meanRiseTime(flat, 3, 60), 0);
}

TEST_F(MuskingumCungeRoutingTest, TheStepsAreBoundedAndDivideTheInterval) {
    struct Case {
        const char *length;
        int nodes;
    };
    // At a one-minute interval a wave moves some 100 m a step: 200 km would need 2000 steps.
    for (const Case &c : {Case{"200000", 201}, Case{"1", 2}}) {
        MuskingumCungeStandardRouting m(&host);
        rectangle(m, c.length);
        // The interval is given in seconds here: 60 s, and 3600 s below.
        ASSERT_EQ(m.chooseSteps(50.0, 0, 60.0), 0);
        // 200 km gets 201 nodes, far fewer than the 2000 steps, so the node count is bounded; a 1
        // m reach gets 2.
        EXPECT_EQ(m.nodeCount(), c.nodes) << c.length;
        // Steps per interval must be whole, e.g. a 30 s step fits twice into 60 s.
        const double perInterval = 60.0 / m.computationStep();
        EXPECT_NEAR(perInterval, std::round(perInterval), 1e-9) << c.length;
    }
    // A travel time of a fifth of the interval: steps of 720 seconds or less.
    MuskingumCungeStandardRouting m(&host);
    rectangle(m, "1000");
    double depth = 0, area = 0, top = 0, c = 0;
    ASSERT_EQ(m.channelHydraulics(50.0, 2.0, depth, area, top, c), 0);
    // With c from the hydraulics at the same flow, a length of 720 x c has a travel time of 720 s,
    // one fifth of 3600.
    m.setLength(std::to_string(720.0 * c));
    ASSERT_EQ(m.chooseSteps(50.0, 0, 3600.0), 0);
    EXPECT_LE(m.computationStep(), 720.0 + 1e-9);
}

TEST_F(MuskingumCungeRoutingTest, ShapesAreNamedByTheirWords) {
    MuskingumCungeStandardRouting m(&host);
    EXPECT_EQ(m.setShape("Trapezoid"), 0);
    // The words map to the library's shape names; a refused word leaves the shape as it was, and
    // after the three calls the change count is 3.
    EXPECT_EQ(m.shape(), "PRISM");
    EXPECT_EQ(m.setShape("Circular"), 0);
    EXPECT_EQ(m.shape(), "CIRCLE");
    EXPECT_EQ(m.setShape("Square"), -1);
    EXPECT_EQ(m.shape(), "CIRCLE");
    EXPECT_EQ(host.changes, 3);
    // A circle needs no side slope.
    m.setLength("1000");
    m.setEnergySlope("0.001");
    m.setManningN("0.03");
    m.setWidth("3");
    // Length, slope, n and width alone pass for the circle.
    EXPECT_EQ(m.validate(), 0);
}

TEST_F(MuskingumCungeRoutingTest, TheEightPointCheckStopsAtTheFirstBadPoint) {
    MuskingumCunge8PointRouting m(&host);
    m.setLength("1000");
    m.setEnergySlope("0.0001"); // valid, with a warning
    m.setLeftOverbankN("0.06");
    m.setMainChannelN("0.035");
    PrecisionNumberArray s, e;
    for (int i = 0; i < 8; ++i) {
        if (i != 6)
            s.at(i) = PrecisionNumber(10.0 * i, 1);
        e.at(i) = PrecisionNumber(i == 3 || i == 4 ? 1.0 : 5.0, 1);
    }
    e.at(5) = PrecisionNumber(-3.0, 1); // a later bad point is not reached
    e.at(5) = PrecisionNumber(5.0, 1);
    // The last elevation is negative but lies after the unset station at index 6, so the check
    // never reaches it.
    e.at(7) = PrecisionNumber(-1.0, 1);
    m.setCrossSection(s, e);
    EXPECT_EQ(m.validate(), 2);
    // The right overbank n was never set, one error; station 6 left unset is the second.
    EXPECT_TRUE(messagesContain("No right overbank Mannings n set for reach Reach-1"));
    EXPECT_TRUE(messagesContain("Invalid cross section station for reach Reach-1; value: "));
    EXPECT_FALSE(messagesContain("Invalid cross section elevation"));
    // 0.0001 is under 0.0004, a warning that adds nothing to the count.
    EXPECT_TRUE(messagesContain("Muskingum-Cunge routing may not be accurate when energy slope is "
                                "less than 0.0004; Reach Reach-1"));
}

TEST_F(MuskingumCungeRoutingTest, EightPointFileLinesReadBackWithTheirSection) {
    MuskingumCunge8PointRouting m(&host);
    m.setLength("1000");
    m.setMainChannelN("0.035");
    PrecisionNumberArray s, e;
    for (int i = 0; i < 8; ++i) {
        s.at(i) = PrecisionNumber(10.0 * i, 1);
        e.at(i) = PrecisionNumber(i == 3 || i == 4 ? 1.0 : 5.0, 1);
    }
    m.setCrossSection(s, e);
    std::ostringstream out;
    m.write(out);
    std::istringstream in("Reach: R\n" + out.str() + "End:\n");
    KeywordList lines;
    readKeywordBlock(in, lines);
    MuskingumCunge8PointRouting back(&host);
    back.readKeys(lines);
    std::ostringstream again;
    back.write(again);
    // A second write matching the first shows every line read back into the same parameters.
    EXPECT_EQ(again.str(), out.str());
    PrecisionNumberArray s2, e2;
    EXPECT_EQ(back.getCrossSection(s2, e2), 8);
    // Point texts keep the one decimal they were made with.
    EXPECT_EQ(s2.at(7).text(), "70.0");
}

TEST_F(MuskingumCungeRoutingTest, ASavedStateCarriesTheStepAndTheNodes) {
    MuskingumCungeStandardRouting m(&host);
    rectangle(m, "5000");
    // Step 900 s, 3 nodes and a flow of 20 at each; a steady inflow of 20 then leaves the outflow
    // at 20, and the route keeps the saved step and nodes instead of choosing its own.
    std::istringstream in("  Muskingum Cunge Standard: 900 3 20 20 20\n");
    ASSERT_EQ(m.loadState(in), 0);
    host.inflow = std::vector<double>(10, 20.0);
    ASSERT_EQ(routeAll(m, 1), 0);
    EXPECT_EQ(m.nodeCount(), 3);
    EXPECT_EQ(m.computationStep(), 900.0);
    for (double q : host.outflow)
        EXPECT_NEAR(q, 20.0, 1e-9);
    struct Case {
        const char *line;
        int load, prepare;
    };
    // One node loads but prepare refuses it; 500 nodes with one value, or a step that is not a
    // number, fail at loadState, and prepare then returns 0.
    for (const Case &c : {Case{"  Muskingum Cunge Standard: 900 1 20\n", 0, -1},
                          Case{"  Muskingum Cunge Standard: 900 500 1\n", -1, 0},
                          Case{"  Muskingum Cunge Standard: x 2 1 1\n", -1, 0}}) {
        MuskingumCungeStandardRouting fresh(&host);
        std::istringstream line(c.line);
        EXPECT_EQ(fresh.loadState(line), c.load) << c.line;
        int fromState = 1;
        EXPECT_EQ(fresh.prepare(fromState), c.prepare) << c.line;
    }
    EXPECT_TRUE(messagesContain("Saved state of Muskingum Cunge Standard for reach Reach-1 refused"));
}

TEST_F(MuskingumCungeRoutingTest, ParametersCopyOnlyWithinTheirOwnSection) {
    MuskingumCungeStandardRouting standard(&host);
    rectangle(standard, "1000");
    MuskingumCunge8PointRouting eight(&host);
    // Across sections nothing is copied: the eight-point routing's length stays undefined.
    eight.copyFrom(standard);
    EXPECT_FALSE(eight.length().isDefined());
    MuskingumCungeStandardRouting other(&host);
    other.copyFrom(standard);
    EXPECT_EQ(other.length().text(), "1000");
    EXPECT_EQ(other.manningN().text(), "0.03");
}

} // namespace
