/*
 * Checks the table of element-window openers, one slot per ElementWindow kind:
 * setElementWindowOpener fills or clears a kind's slot, hasElementWindowOpener reports whether it
 * is filled, and openElementWindow passes the request's basin model, element and run names to that
 * kind's callback, returning false when the slot is empty. Slots outlive a test, so the fixture
 * empties each kind the tests fill.
 */
#include "tal/widgets/ElementWindows.h"

#include <gtest/gtest.h>

namespace tal {
namespace {

struct ElementWindowsTest : ::testing::Test {
    void TearDown() override {
        // The first test and every later one expect these kinds to start with no opener.
        setElementWindowOpener(ElementWindow::SummaryTable, {});
        setElementWindowOpener(ElementWindow::ObservedFlow, {});
    }
};

TEST_F(ElementWindowsTest, WithoutOpenerNothingOpensAndTheCommandIsGrey) {
    EXPECT_FALSE(hasElementWindowOpener(ElementWindow::SummaryTable));
    EXPECT_FALSE(openElementWindow(ElementWindow::SummaryTable, {"Cedar", "Outlet", "Run 1"}));
}

TEST_F(ElementWindowsTest, OpenerGetsTheNamesAndOnlyItsKindCallsIt) {
    ElementWindowRequest seen;
    setElementWindowOpener(ElementWindow::SummaryTable,
                           [&](const ElementWindowRequest &r) { seen = r; });
    EXPECT_FALSE(openElementWindow(ElementWindow::TimeSeriesTable, {"Cedar", "Outlet", "Run 1"}));
    EXPECT_TRUE(seen.element.empty());
    ASSERT_TRUE(openElementWindow(ElementWindow::SummaryTable, {"Cedar", "Outlet", "Run 1"}));
    EXPECT_EQ(seen.basinModel, "Cedar");
    EXPECT_EQ(seen.element, "Outlet");
    EXPECT_EQ(seen.run, "Run 1");
}

TEST_F(ElementWindowsTest, TheLastKindHasItsOwnPlaceInTheTable) {
    int calls = 0;
    setElementWindowOpener(ElementWindow::ObservedFlow, [&](const ElementWindowRequest &) { ++calls; });
    EXPECT_FALSE(hasElementWindowOpener(ElementWindow::SummaryTable));
    EXPECT_TRUE(openElementWindow(ElementWindow::ObservedFlow, {"Cedar", "Outlet", ""}));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(hasElementWindowOpener(ElementWindow::Count));
}

TEST_F(ElementWindowsTest, AnOpenerMayRemoveItselfWhileItRuns) {
    int calls = 0;
    setElementWindowOpener(ElementWindow::SummaryTable, [&](const ElementWindowRequest &) {
        // Clearing its own slot while the opener runs must not cut the call short: it still counts
        // once.
        setElementWindowOpener(ElementWindow::SummaryTable, {});
        ++calls;
    });
    EXPECT_TRUE(openElementWindow(ElementWindow::SummaryTable, {"Cedar", "Outlet", ""}));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(hasElementWindowOpener(ElementWindow::SummaryTable));
}

} // namespace
} // namespace tal
