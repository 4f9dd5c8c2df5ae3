// Lag routing: the delay and its interpolation, whole minutes, validation and the file lines.
#include "RoutingTestSupport.h"

#include "tal/routing/LagRouting.h"

#include <gtest/gtest.h>

using namespace tal;
using namespace tal::test;

namespace {

class LagRoutingTest : public MetricBasinTest {
protected:
    ArrayHost host;
};

TEST_F(LagRoutingTest, TheOutflowIsTheInflowDelayedAndInterpolated) {
    // Each case names the interval and the weights that the expected outflow gives the inflow now
    // and one and two intervals back.
    struct Case {
        const char *lag;
        int interval;
        // out[i] = wOne * in[i - 1] + wTwo * in[i - 2] + wNow * in[i]
        double wNow, wOne, wTwo;
    };
    // The weights follow from the lag in minutes over the interval: 90 of 60 lies halfway between
    // one and two intervals back, 0.5 each; 45 of 60 puts 0.75 on one interval back and 0.25 on
    // the present.
    const Case cases[] = {
        {"0", 60, 1.0, 0.0, 0.0},
        {"60", 60, 0.0, 1.0, 0.0},
        {"90", 60, 0.0, 0.5, 0.5},
        {"45.9", 60, 0.25, 0.75, 0.0}, // used as 45 minutes
    };
    for (const auto &c : cases) {
        // A host per case, so the interval set here stays out of the fixture's host.
        ArrayHost h;
        h.interval = c.interval;
        h.inflow = {10, 20, 40, 80, 40, 20, 10};
        LagRouting lag(&h);
        lag.setLag(c.lag);
        ASSERT_EQ(routeAll(lag), 0);
        // Starting at 2 keeps in[i - 2] in range; the first values depend on the start condition
        // tested next.
        for (std::size_t i = 2; i < h.inflow.size(); ++i)
            EXPECT_NEAR(h.outflow[i],
                        c.wNow * h.inflow[i] + c.wOne * h.inflow[i - 1] + c.wTwo * h.inflow[i - 2],
                        1e-12)
                << c.lag << " at " << i;
    }
}

TEST_F(LagRoutingTest, ARunFromInflowHoldsTheFirstInflowUntilTheLagHasPassed) {
    LagRouting lag(&host);
    lag.setLag("180");
    host.inflow = {5, 50, 100, 150, 200};
    ASSERT_EQ(routeAll(lag), 0);
    // Outflow[4] is inflow[1], a delay of three 60-minute intervals; until the lag has passed, the
    // first inflow, 5, is repeated.
    EXPECT_EQ(host.outflow, (std::vector<double>{5, 5, 5, 5, 50}));
}

TEST_F(LagRoutingTest, ValidationAndFileLines) {
    LagRouting lag(&host);
    EXPECT_EQ(lag.validate(), 1);
    EXPECT_TRUE(messagesContain("No lag set for reach Reach-1"));
    // 40000 minutes is set without complaint and only validate reports it as invalid.
    lag.setLag("40000");
    EXPECT_EQ(lag.validate(), 1);
    EXPECT_TRUE(messagesContain("Invalid lag for reach Reach-1"));
    lag.setLag("90");
    lag.setShowLagInHours(1);
    EXPECT_EQ(lag.validate(), 0);
    std::ostringstream out;
    lag.write(out);
    // A set show-in-hours flag is written as Yes and read back as 1.
    EXPECT_EQ(out.str(), "\n     Route: Lag\n     Lag: 90\n     Show lag in hours: Yes\n");
    std::istringstream in("Reach: R\n" + out.str() + "End:\n");
    KeywordList lines;
    readKeywordBlock(in, lines);
    LagRouting back(&host);
    back.readKeys(lines);
    EXPECT_EQ(back.lag().text(), "90");
    EXPECT_EQ(back.showLagInHours(), 1);
}

TEST_F(LagRoutingTest, SavedSlotsForAnotherLagAreRefused) {
    LagRouting lag(&host);
    lag.setLag("120"); // three intervals: 4 slots
    // A count of 3 with three values loads, but the lag set here needs a different count, so
    // prepare from state refuses it.
    std::istringstream in("  Lag: 3 1 2 3\n");
    ASSERT_EQ(lag.loadState(in), 0);
    int fromState = 1;
    EXPECT_EQ(lag.prepare(fromState), -1);
    EXPECT_TRUE(messagesContain("Saved state of Lag for reach Reach-1 refused"));
}

} // namespace
