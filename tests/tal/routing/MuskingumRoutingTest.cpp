// Muskingum routing: the coefficients against their closed form, translation, validation,
// the file lines and the saved state.
#include "RoutingTestSupport.h"

#include "tal/routing/MuskingumRouting.h"

#include <gtest/gtest.h>

using namespace tal;
using namespace tal::test;

namespace {

class MuskingumRoutingTest : public MetricBasinTest {
protected:
    ArrayHost host;
};

TEST_F(MuskingumRoutingTest, XOfOneHalfAndKOfOneIntervalTranslatesByExactlyOneInterval) {
    MuskingumRouting m(&host);
    // With K 1 h, X 0.5 and a 60-minute interval, D = 2K(1 - X) + dt = 2, C0 = (dt - 2KX) / D = 0,
    // C1 = (dt + 2KX) / D = 1 and C2 = (2K(1 - X) - dt) / D = 0, so each outflow is the previous
    // inflow.
    m.setK("1");
    m.setX("0.5");
    host.inflow = floodHydrograph(30);
    ASSERT_EQ(routeAll(m), 0);
    ASSERT_EQ(host.outflow.size(), host.inflow.size());
    // The first outflow starts at the first inflow.
    EXPECT_EQ(host.outflow[0], host.inflow[0]);
    for (std::size_t i = 1; i < host.inflow.size(); ++i)
        EXPECT_DOUBLE_EQ(host.outflow[i], host.inflow[i - 1]) << i;
}

// K = 1 h, X = 0.2, dt = 1 h: D = 2.6, C0 = 0.6 / 2.6, C1 = 1.4 / 2.6, C2 = 0.6 / 2.6.
TEST_F(MuskingumRoutingTest, AStepInflowFollowsTheClosedFormCoefficients) {
    MuskingumRouting m(&host);
    m.setK("1");
    m.setX("0.2");
    host.inflow = {0.0, 10.0, 10.0, 10.0};
    ASSERT_EQ(routeAll(m), 0);
    const double c0 = 0.6 / 2.6, c1 = 1.4 / 2.6, c2 = 0.6 / 2.6;
    // O1 = C0 I1 + C1 I0 + C2 O0, with I0 and O0 both zero.
    const double o1 = c0 * 10.0;
    const double o2 = c0 * 10.0 + c1 * 10.0 + c2 * o1;
    EXPECT_DOUBLE_EQ(host.outflow[0], 0.0);
    EXPECT_NEAR(host.outflow[1], o1, 1e-12);
    EXPECT_NEAR(host.outflow[2], o2, 1e-12);
}

TEST_F(MuskingumRoutingTest, AnIntervalLongerThanKIsWarnedAboutAndRoutedAnyway) {
    MuskingumRouting m(&host);
    // With K 0.5 h, D = 1.8 and C2 = (0.8 - 1) / 1.8 is negative, the instability warned about;
    // the route still returns 0 and fills all three outflows.
    m.setK("0.5");
    m.setX("0.2");
    host.inflow = {5.0, 10.0, 5.0};
    EXPECT_EQ(routeAll(m), 0);
    EXPECT_TRUE(messagesContain("Error in routing for Reach-1\n     Control specifications time "
                                "interval exceeds Muskingum k for reach Reach-1"));
    EXPECT_TRUE(messagesContain("Muskingum routing is unstable with the given parameters."));
    EXPECT_EQ(host.outflow.size(), 3u);
}

TEST_F(MuskingumRoutingTest, ValidationNamesEachProblem) {
    struct Case {
        const char *k, *x;
        int steps;
        int errors;
        const char *message;
    };
    // 1000 steps is the largest accepted; k 200 and x 0.6 lie out of range, and kStepsUnset gets
    // its own message apart from a bad count.
    const Case cases[] = {
        {"1", "0.2", 1000, 0, nullptr},
        {"", "0.2", 1, 1, "No Muskingum k set for reach Reach-1"},
        {"200", "0.2", 1, 1, "Invalid Muskingum k for reach Reach-1"},
        {"1", "", 1, 1, "No Muskingum x set for reach Reach-1"},
        {"1", "0.6", 1, 1, "Invalid Muskingum x for reach Reach-1"},
        {"1", "0.2", 1001, 1, "Invalid number of Muskingum steps for reach Reach-1"},
        {"1", "0.2", MuskingumRouting::kStepsUnset, 1,
         "The number of steps is not set for reach Reach-1"},
    };
    for (const auto &c : cases) {
        // Cleared per case so a message found came from this case.
        clearMessages();
        MuskingumRouting m(&host);
        m.setK(c.k);
        m.setX(c.x);
        m.setStepsValue(c.steps);
        EXPECT_EQ(m.validate(), c.errors) << c.k << " " << c.x << " " << c.steps;
        if (c.message) {
            EXPECT_TRUE(messagesContain(c.message)) << c.message;
        }
    }
}

TEST_F(MuskingumRoutingTest, FileLinesReadBackToTheSameMethod) {
    MuskingumRouting blank(&host);
    std::ostringstream empty;
    blank.write(empty);
    // Unset values are left out, and the steps line shows its default of 1.
    EXPECT_EQ(empty.str(), "\n     Route: Muskingum\n     Muskingum Steps: 1\n");

    MuskingumRouting m(&host);
    m.setK("2.5");
    m.setX("0.25");
    m.setStepsValue(4);
    std::ostringstream out;
    m.write(out);
    std::istringstream in("Reach: R\n" + out.str() + "End:\n");
    KeywordList lines;
    readKeywordBlock(in, lines);
    MuskingumRouting back(&host);
    back.readKeys(lines);
    EXPECT_EQ(back.k().text(), "2.5");
    EXPECT_EQ(back.x().text(), "0.25");
    EXPECT_EQ(back.steps(), 4);
}

TEST_F(MuskingumRoutingTest, ASavedStateStartsEverySubreachFromItsFlow) {
    MuskingumRouting m(&host);
    m.setK("2");
    m.setX("0.2");
    m.setStepsValue(2);
    // Count 2 and a flow for each of two subreaches; started from state, the first outflow is the
    // last saved flow, 11.25, not the inflow 20.
    std::istringstream in("  Muskingum: 2 10.5 11.25\n");
    ASSERT_EQ(m.loadState(in), 0);
    host.inflow = {20.0, 20.0};
    ASSERT_EQ(routeAll(m, 1), 0);
    EXPECT_EQ(host.outflow[0], 11.25);
}

TEST_F(MuskingumRoutingTest, ASavedStateThatDoesNotFitTheStepsIsRefused) {
    struct Case {
        const char *line;
        int loadAnswer;
        int prepareAnswer;
    };
    // A count that differs from the 3 steps loads but is refused by prepare; a line the loader
    // cannot read is refused by loadState; every case leaves the refusal message.
    const Case cases[] = {
        {"  Muskingum: 2 10.5 11.25\n", 0, -1},     // shorter than 3 steps
        {"  Muskingum: 4 1 2 3 4\n", 0, -1},         // longer than 3 steps
        {"  Muskingum: 3 1 2\n", -1, 0},             // fewer values than the count
        {"  Muskingum: 5000000 1 2 3\n", -1, 0},     // a count beyond any number of steps
        {"  Muskingum: x 1\n", -1, 0},
    };
    for (const auto &c : cases) {
        clearMessages();
        MuskingumRouting m(&host);
        m.setStepsValue(3);
        std::istringstream in(c.line);
        EXPECT_EQ(m.loadState(in), c.loadAnswer) << c.line;
        int fromState = 1;
        EXPECT_EQ(m.prepare(fromState), c.prepareAnswer) << c.line;
        EXPECT_TRUE(messagesContain("Saved state of Muskingum for reach Reach-1 refused")) << c.line;
    }
}

TEST_F(MuskingumRoutingTest, StepsOfZeroEndTheRouteAtOnce) {
    MuskingumRouting m(&host);
    m.setK("1");
    m.setX("0.2");
    m.setStepsValue(0);
    host.inflow = {1.0, 2.0};
    int fresh = 0;
    // The answer of prepare is not checked; route itself ends with -1 and writes no outflow.
    m.prepare(fresh);
    EXPECT_EQ(m.route(), -1);
    EXPECT_TRUE(host.outflow.empty());
}

} // namespace
