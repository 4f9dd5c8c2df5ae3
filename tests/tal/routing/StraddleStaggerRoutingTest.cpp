// Straddle-stagger routing: the window's geometry and average against the trapezoid rule,
// a duration of 0, short blocks and copies.
#include "RoutingTestSupport.h"

#include "tal/routing/LagRouting.h"
#include "tal/routing/StraddleStaggerRouting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tal;
using namespace tal::test;

namespace {

class StraddleStaggerRoutingTest : public MetricBasinTest {
protected:
    ArrayHost host;
};

TEST_F(StraddleStaggerRoutingTest, WindowGeometry) {
    StraddleWindow w;
    w.setDuration(120, 60);
    EXPECT_EQ(w.size(), 5);
    EXPECT_EQ(w.partialWidth(), 0);
    w.setDuration(90, 60);
    EXPECT_EQ(w.size(), 3);
    EXPECT_EQ(w.partialWidth(), 45);
    EXPECT_DOUBLE_EQ(w.partialFraction(), 0.75);
}

// Lag 0: 120 minutes average the interval before and after: (a + 2b + c) / 4; 90 minutes
// average 45 minutes each side of b: b + 0.1875 (a + c - 2b).
TEST_F(StraddleStaggerRoutingTest, TheAverageIsTheTrapezoidAverageOverTheDuration) {
    struct Case {
        const char *duration;
        double wSide, wMiddle;
    };
    const Case cases[] = {{"120", 0.25, 0.5}, {"90", 0.1875, 0.625}};
    for (const auto &c : cases) {
        ArrayHost h;
        h.inflow = {10, 20, 40, 80, 40, 20, 10};
        StraddleStaggerRouting s(&h);
        s.setLag("0");
        s.setStraddleDuration(c.duration);
        ASSERT_EQ(routeAll(s), 0);
        for (std::size_t i = 1; i + 1 < h.inflow.size(); ++i)
            EXPECT_NEAR(h.outflow[i],
                        c.wSide * (h.inflow[i - 1] + h.inflow[i + 1]) + c.wMiddle * h.inflow[i],
                        1e-12)
                << c.duration << " at " << i;
    }
}

TEST_F(StraddleStaggerRoutingTest, ADurationOfZeroIsRefusedByValidation) {
    StraddleStaggerRouting s(&host);
    s.setLag("60");
    s.setStraddleDuration("0");
    EXPECT_EQ(s.validate(), 1);
    EXPECT_TRUE(messagesContain("Invalid straddle duration for reach Reach-1"));
    // Routed anyway, the outflow is the lagged inflow and never a division by zero.
    host.inflow = {10, 20, 30};
    ASSERT_EQ(routeAll(s), 0);
    EXPECT_EQ(host.outflow, (std::vector<double>{10, 10, 20}));
}

// Blocks shorter than half the window: nothing past a block's end is read (the sanitizer
// build would see it), and the blocks route like one.
TEST_F(StraddleStaggerRoutingTest, BlocksShorterThanTheWindowRouteLikeOneBlock) {
    StraddleStaggerRouting whole(&host);
    whole.setLag("60");
    whole.setStraddleDuration("360"); // N = 9
    host.inflow = {10, 30, 60, 30, 20, 10, 10, 10};
    ASSERT_EQ(routeAll(whole), 0);
    const auto expected = host.outflow;
    host.blockSize = 2;
    ASSERT_EQ(routeAll(whole), 0);
    EXPECT_EQ(host.outflow, expected);
    for (double v : expected)
        EXPECT_TRUE(std::isfinite(v));
    // The last outflow averages over inflow that does not exist yet: the last inflow stands
    // for it.
    host.inflow = {10};
    host.blockSize = 0;
    ASSERT_EQ(routeAll(whole), 0);
    EXPECT_EQ(host.outflow, std::vector<double>{10});
}

TEST_F(StraddleStaggerRoutingTest, ACopyKeepsTheMethodItsParametersAndItsState) {
    StraddleStaggerRouting s(&host);
    s.setLag("120");
    s.setStraddleDuration("120");
    s.setShowTimeInHours(1);
    host.inflow = floodHydrograph(12);
    ASSERT_EQ(routeAll(s), 0);
    ArrayHost other;
    auto copy = s.clone(&other);
    ASSERT_EQ(copy->kind(), kRouteStraddleStagger);
    std::ostringstream a, b, stateA, stateB;
    s.write(a);
    copy->write(b);
    EXPECT_EQ(a.str(), b.str());
    s.saveState(stateA);
    copy->saveState(stateB);
    EXPECT_EQ(stateA.str(), stateB.str());
}

TEST_F(StraddleStaggerRoutingTest, FileLinesAndEitherFlagKey) {
    StraddleStaggerRouting s(&host);
    s.setLag("30");
    s.setStraddleDuration("120");
    std::ostringstream out;
    s.write(out);
    EXPECT_EQ(out.str(),
              "\n     Route: Straddle Stagger\n     Lag: 30\n     Straddle Duration: 120\n");
    std::istringstream in("Reach: R\n     Show lag in hours: Yes\n     Lag: 15\nEnd:\n");
    KeywordList lines;
    readKeywordBlock(in, lines);
    StraddleStaggerRouting back(&host);
    back.readKeys(lines);
    EXPECT_EQ(back.showTimeInHours(), 1);
    EXPECT_EQ(back.lag().text(), "15");
}

TEST_F(StraddleStaggerRoutingTest, AStateForAnotherWindowIsRefused) {
    StraddleStaggerRouting s(&host);
    s.setLag("120");
    s.setStraddleDuration("120");
    std::istringstream in("  Straddle Stagger: 2 1 2 3 1 2 3\n");
    ASSERT_EQ(s.loadState(in), 0);
    int fromState = 1;
    EXPECT_EQ(s.prepare(fromState), -1);
    EXPECT_TRUE(messagesContain("Saved state of Straddle Stagger for reach Reach-1 refused"));
}

} // namespace
