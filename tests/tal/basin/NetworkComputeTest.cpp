// A whole network made by kind through the basin model and computed end to end: sources,
// a reach without routing, a junction and a sink, with every outflow read back.
#include "BasinTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/InflowElement.h"
#include "tal/basin/Reach.h"
#include "tal/basin/Source.h"
#include "tal/core/KindCodes.h"

using namespace tal;
using namespace basintest;

namespace {

class NetworkComputeTest : public BasinTest {
protected:
    // Two sources, one through a reach without routing, meeting at a junction.
    struct Network {
        Source *upper = nullptr, *side = nullptr;
        Reach *reach = nullptr;
        InflowElement *junction = nullptr;
    };
    static Network twoSourcesToAJunction(BasinManager &basin, const char *upperFlow,
                                         const char *sideFlow) {
        Network n;
        n.upper = static_cast<Source *>(basin.addElement("Upper", kElementSource, 0, 0, 0, 0));
        n.reach = dynamic_cast<Reach *>(basin.addElement("Reach-1", kElementReach, 0, 0, 0, 0));
        n.side = static_cast<Source *>(basin.addElement("Side", kElementSource, 0, 0, 0, 0));
        n.junction = dynamic_cast<InflowElement *>(
            basin.addElement("Junction-1", kElementJunction, 0, 0, 0, 0));
        if (!n.reach || !n.junction || !n.reach->setRoutingMethod(501))
            return Network{};
        n.upper->setConstantValue(upperFlow);
        n.side->setConstantValue(sideFlow);
        if (basin.linkElements("Upper", "Reach-1") != 0 ||
            basin.linkElements("Reach-1", "Junction-1") != 0 ||
            basin.linkElements("Side", "Junction-1") != 0)
            return Network{};
        return n;
    }
};

TEST_F(NetworkComputeTest, SourcesThroughAReachWithoutRoutingIntoASink) {
    BasinManager basin("Basin", DefaultAttributes{});
    const Network net = twoSourcesToAJunction(basin, "20", "1.5");
    ASSERT_NE(net.reach, nullptr);
    Reach *reach = net.reach;
    Source *side = net.side;
    basin.addElement("Outlet", kElementSink, 0, 0, 0, 0);
    EXPECT_EQ(basin.getReachesWithRouting(501).size(), 1u);
    EXPECT_TRUE(basin.getReachesWithRouting(502).empty());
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

// A series leaves memory once its one reader has computed, and holds what the file holds
// from the moment it is written: a reader gets the same values from memory or from the file,
// so a compute of part of the network equals a compute of the whole.
TEST_F(NetworkComputeTest, SpentSeriesLeaveMemoryAndReadersGetWhatTheFileKeeps) {
    BasinManager basin("Basin", DefaultAttributes{});
    const Network net = twoSourcesToAJunction(basin, "0.1", "0.2");
    ASSERT_NE(net.reach, nullptr);
    Source *upper = net.upper, *side = net.side;
    Reach *reach = net.reach;
    InflowElement *junction = net.junction;
    int startState = 0;
    ASSERT_EQ(basin.prepareCompute(startState), 0);
    basin.setRunWindow(start_, end_, "RUN");
    ASSERT_EQ(basin.computeFlows(0), 0) << (messageList().empty() ? "" : messageList().back());

    auto readAll = [](TimeSeriesRecord record) {
        record.timesChanged();
        const double *values = nullptr;
        const int n = record.retrieve(values, 0);
        return n > 0 ? std::vector<double>(values, values + n) : std::vector<double>();
    };
    // Values a float cannot hold: each is kept as the file keeps it, and so is their sum.
    const double upperFlow = static_cast<float>(0.1), sideFlow = static_cast<float>(0.2);
    const double sum = static_cast<float>(upperFlow + sideFlow);
    ASSERT_NE(upperFlow, 0.1);
    EXPECT_EQ(readAll(reach->outflowRecord()), std::vector<double>(6, upperFlow));
    EXPECT_EQ(readAll(junction->outflowRecord()), std::vector<double>(6, sum));
    // The junction read the reach and the side source: neither holds its values any more.
    // The junction drains nowhere, so its outflow stays.
    EXPECT_TRUE(reach->outflowRecord().dataBlock().values.empty());
    EXPECT_TRUE(side->outflowRecord().dataBlock().values.empty());
    EXPECT_TRUE(upper->outflowRecord().dataBlock().values.empty());
    EXPECT_TRUE(junction->inflowRecord().dataBlock().values.empty());

    // Only the side source and the junction compute again; the reach's outflow now comes from
    // the file, and the sum is the same to the last bit.
    side->setConstantValue("0.2");
    ASSERT_EQ(basin.computeFlows(0), 0);
    EXPECT_EQ(readAll(junction->outflowRecord()), std::vector<double>(6, sum));
}

TEST_F(NetworkComputeTest, SubbasinsAreFoundByTheirMethods) {
    BasinManager basin("Basin", DefaultAttributes{});
    ASSERT_NE(basin.addElement("Sub", kElementSubbasin, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(basin.getSubbasinsWithLossRate(kLossUnspecified).size(), 1u);
    EXPECT_EQ(basin.getSubbasinsWithTransform(kTransformUnspecified).size(), 1u);
    EXPECT_TRUE(basin.getSubbasinsWithBaseflow(kBaseflowUnspecified + 1).empty());
}

} // namespace
