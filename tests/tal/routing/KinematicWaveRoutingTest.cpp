// Kinematic-wave reach routing: the volume check, shapes, increments from the file and copies.
#include "RoutingTestSupport.h"

#include "tal/routing/KinematicWaveRouting.h"
#include "tal/routing/MuskingumCungeStandardRouting.h"

#include <gtest/gtest.h>

using namespace tal;
using namespace tal::test;

namespace {

// Each test builds its routing objects on the one ArrayHost member, whose inflow, outflow and
// change count the assertions read back.
class KinematicWaveRoutingTest : public MetricBasinTest {
protected:
    // A complete trapezoid channel: slope 0.004 clears the 0.002 limit whose warning is tested
    // below, and a side slope is given, so validate has nothing to count.
    void channel(KinematicWaveRouting &m) {
        m.setLength("5000");
        m.setEnergySlope("0.004");
        m.setManningN("0.035");
        m.setWidth("15");
        m.setSideSlope("1");
    }
    ArrayHost host;
};

TEST_F(KinematicWaveRoutingTest, EveryRouteChecksItsVolume) {
    KinematicWaveRouting m(&host);
    channel(m);
    ASSERT_EQ(m.validate(), 0);
    host.inflow = floodHydrograph(72);
    ASSERT_EQ(routeAll(m), 0);
    // The report is matched in three separate fragments; "   0." after the percent label only
    // passes when the printed error lies from 0 up to 1.
    EXPECT_TRUE(messagesContain("Kinematic wave volume check for reach Reach-1\n      Inflow = "));
    EXPECT_TRUE(messagesContain(" cu m    Initial Storage = "));
    EXPECT_TRUE(messagesContain("Percent Error in Volume =   0."));
    // The peak is attenuated and comes later.
    const auto inPeak = std::max_element(host.inflow.begin(), host.inflow.end());
    const auto outPeak = std::max_element(host.outflow.begin(), host.outflow.end());
    // The iterator offsets compare positions: max_element returns the first of equal maxima, so
    // the outflow's first peak may not come before the inflow's first peak.
    EXPECT_LE(*outPeak, *inPeak);
    EXPECT_GE(outPeak - host.outflow.begin(), inPeak - host.inflow.begin());
}

TEST_F(KinematicWaveRoutingTest, NoFlowAndNoStorageLeaveOutThePercentLine) {
    KinematicWaveRouting m(&host);
    channel(m);
    // Ten zero inflows give zero inflow volume, and with no storage either the percent line is
    // dropped while the heading stays.
    host.inflow = std::vector<double>(10, 0.0);
    ASSERT_EQ(routeAll(m), 0);
    EXPECT_TRUE(messagesContain("Kinematic wave volume check for reach Reach-1"));
    EXPECT_FALSE(messagesContain("Percent Error"));
}

TEST_F(KinematicWaveRoutingTest, ShapesNeedTheirOwnDimensionsOnly) {
    for (const char *shape : {"Circular", "Deep"}) {
        // Messages are cleared each pass so the slope warning found belongs to this shape.
        clearMessages();
        KinematicWaveRouting m(&host);
        m.setLength("5000");
        m.setEnergySlope("0.001"); // valid, with a warning
        m.setManningN("0.035");
        m.setWidth("3");
        m.setShape(shape);
        // Neither shape has a side slope set, yet both validate without error, and the slope under
        // 0.002 counts as a warning only.
        EXPECT_EQ(m.validate(), 0) << shape;
        EXPECT_TRUE(messagesContain("Kinematic wave routing may not be accurate when energy slope "
                                    "is less than 0.002; Reach Reach-1"));
    }
    KinematicWaveRouting trapezoid(&host);
    trapezoid.setLength("5000");
    trapezoid.setEnergySlope("0.004");
    trapezoid.setManningN("0.035");
    trapezoid.setWidth("3");
    // The same channel left at the default shape, which the no-change setShape("Trapezoid") below
    // shows is the trapezoid, does need the side slope.
    EXPECT_EQ(trapezoid.validate(), 1);
    EXPECT_TRUE(messagesContain("No side slope set for reach Reach-1"));
}

TEST_F(KinematicWaveRoutingTest, FileLinesShapeAndIncrements) {
    KinematicWaveRouting m(&host);
    const int before = host.changes;
    EXPECT_EQ(m.setShape("Trapezoid"), 0);
    EXPECT_EQ(host.changes, before); // the present shape changes nothing
    // The block is bracketed by a Reach header and an End line for readKeywordBlock; messages
    // still name the host's Reach-1, not R.
    std::istringstream in("Reach: R\n     Shape: Circular\n     Number of Increments: 0\n"
                          "     Length: 100\nEnd:\n");
    KeywordList lines;
    readKeywordBlock(in, lines);
    m.readKeys(lines);
    EXPECT_EQ(m.shape(), KinematicWaveRouting::kCircular);
    // The zero on the file line is refused with a message and the count stays at 2.
    EXPECT_EQ(m.increments(), 2);
    EXPECT_TRUE(messagesContain("Invalid number of increments: 0 for:Reach-1"));
    std::ostringstream out;
    // Lines come out in the routing's own order, shape then length then increments, not the order
    // they were read in.
    m.write(out);
    EXPECT_EQ(out.str(), "\n     Route: Kinematic Wave\n     Shape: Circular\n     Length: 100\n"
                         "     Number of Increments: 2\n");
}

TEST_F(KinematicWaveRoutingTest, ParametersCopyOnlyFromTheSameMethod) {
    MuskingumCungeStandardRouting cunge(&host);
    cunge.setLength("1000");
    KinematicWaveRouting m(&host);
    // A routing of another method gives nothing: no Length line follows.
    m.copyFrom(cunge);
    std::ostringstream blank;
    m.write(blank);
    EXPECT_EQ(blank.str().find("Length"), std::string::npos);
    KinematicWaveRouting other(&host);
    channel(other);
    other.setIncrements(7);
    m.copyFrom(other);
    EXPECT_EQ(m.increments(), 2); // increments are not copied
    std::ostringstream copied;
    m.write(copied);
    EXPECT_NE(copied.str().find("     Width: 15\n"), std::string::npos);
}

TEST_F(KinematicWaveRoutingTest, ASavedStateOfOneFlowIsRefused) {
    KinematicWaveRouting m(&host);
    channel(m);
    // A saved line holds a count and then values; one flow loads, but prepare from state refuses
    // it, while a count of 999999999 is refused already by loadState.
    std::istringstream in("  Kinematic Wave: 1 5\n");
    ASSERT_EQ(m.loadState(in), 0);
    int fromState = 1;
    EXPECT_EQ(m.prepare(fromState), -1);
    std::istringstream huge("  Kinematic Wave: 999999999 5\n");
    EXPECT_EQ(m.loadState(huge), -1);
}

} // namespace
