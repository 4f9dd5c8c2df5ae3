// A whole network made by kind through the basin model and computed end to end: sources,
// a reach without routing, a junction and a sink, with every outflow read back.
#include "BasinTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/Reach.h"
#include "tal/basin/Source.h"
#include "tal/core/KindCodes.h"

using namespace tal;
using namespace basintest;

namespace {

class NetworkComputeTest : public BasinTest {};

TEST_F(NetworkComputeTest, SourcesThroughAReachWithoutRoutingIntoASink) {
    BasinManager basin("Basin", DefaultAttributes{});
    auto *upper = static_cast<Source *>(basin.addElement("Upper", kElementSource, 0, 0, 0, 0));
    auto *reach = dynamic_cast<Reach *>(basin.addElement("Reach-1", kElementReach, 0, 0, 0, 0));
    auto *side = static_cast<Source *>(basin.addElement("Side", kElementSource, 0, 0, 0, 0));
    basin.addElement("Junction-1", kElementJunction, 0, 0, 0, 0);
    basin.addElement("Outlet", kElementSink, 0, 0, 0, 0);
    ASSERT_NE(reach, nullptr);
    ASSERT_NE(reach->setRoutingMethod(501), nullptr);
    EXPECT_EQ(basin.getReachesWithRouting(501).size(), 1u);
    EXPECT_TRUE(basin.getReachesWithRouting(502).empty());
    upper->setConstantValue("20");
    side->setConstantValue("1.5");
    ASSERT_EQ(basin.linkElements("Upper", "Reach-1"), 0);
    ASSERT_EQ(basin.linkElements("Reach-1", "Junction-1"), 0);
    ASSERT_EQ(basin.linkElements("Side", "Junction-1"), 0);
    ASSERT_EQ(basin.linkElements("Junction-1", "Outlet"), 0);

    int startState = 0;
    ASSERT_EQ(basin.prepareCompute(startState), 0);
    basin.setRunWindow(start_, end_, "RUN");
    ASSERT_EQ(basin.computeFlows(0), 0) << (messageList().empty() ? "" : messageList().back());
    EXPECT_EQ(readSeries("REACH-1", "FLOW"), std::vector<double>(6, 20.0));
    EXPECT_EQ(readSeries("JUNCTION-1", "FLOW"), std::vector<double>(6, 21.5));
    EXPECT_EQ(readSeries("OUTLET", "FLOW"), std::vector<double>(6, 21.5));

    // Changing the side source leaves the reach alone.
    struct Starts : ElementObserver {
        using ElementObserver::ElementObserver;
        void computeStarting() override { ++n; }
        int n = 0;
    } reachStarts(reach), outletStarts(basin.getElement("Outlet"));
    side->setConstantValue("3");
    ASSERT_EQ(basin.computeFlows(0), 0);
    EXPECT_EQ(reachStarts.n, 0);
    EXPECT_EQ(outletStarts.n, 1);
    EXPECT_EQ(readSeries("OUTLET", "FLOW"), std::vector<double>(6, 23.0));
}

TEST_F(NetworkComputeTest, SubbasinsAreFoundByTheirMethods) {
    BasinManager basin("Basin", DefaultAttributes{});
    ASSERT_NE(basin.addElement("Sub", kElementSubbasin, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(basin.getSubbasinsWithLossRate(kLossUnspecified).size(), 1u);
    EXPECT_EQ(basin.getSubbasinsWithTransform(kTransformUnspecified).size(), 1u);
    EXPECT_TRUE(basin.getSubbasinsWithBaseflow(kBaseflowUnspecified + 1).empty());
}

} // namespace
