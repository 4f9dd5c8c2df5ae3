// User-specified S-graph: the unit graph's points, its one unit volume, the missing start,
// the saved carry-over and the file lines.
#include "TableTransformTestSupport.h"

#include "tal/methods/SGraphTransform.h"

#include <numeric>

using namespace tal;
using namespace tal::test;

namespace {

// Fixture whose helper names an S-graph and sets its lag, both as text.
class SGraphTest : public TableTransformTest {
protected:
    std::unique_ptr<SGraphTransform> sg(const char *name, const char *lag) {
        auto t = std::make_unique<SGraphTransform>(owner);
        t->setSGraphName(name);
        t->setLag(lag);
        return t;
    }
};

TEST_F(SGraphTest, OrdinatesAreTheIncrementsOfTheCurveAndCarryOneUnitVolume) {
    // Lag 1 hour, last x 500 percent, 60 minutes: S at 0, 60, 120, 180, 240 minutes
    // (x = 0 .. 400 percent), then 1 since the curve ends below 100 percent.
    sGraph("Valley", {0, 100, 200, 300, 400, 500}, {0, 20, 50, 80, 95, 99});
    auto t = sg("Valley", "1");
    EXPECT_EQ(t->validate(), 0);
    int fresh = 0;
    ASSERT_EQ(t->initialise(fresh), 0);
    // 1 mm over the area in km2 is area x 1000 m3; per hour that is area x 1000 / 3600 m3/s.
    const double c = owner.area * 1000.0 / 3600.0;
    // Increments of 0, 20, 50, 80, 95 and the closing 100 percent: 0, 0.2, 0.3, 0.3, 0.15, 0.05.
    const std::vector<double> expected{0, 0.2 * c, 0.3 * c, 0.3 * c, 0.15 * c, 0.05 * c};
    ASSERT_EQ(t->ordinates().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(t->ordinates()[i], expected[i], 1e-9) << i;
    const double volume =
        std::accumulate(t->ordinates().begin(), t->ordinates().end(), 0.0) * 3600.0;
    // Summed over 3600-second intervals the ordinates hold exactly 1 mm of excess.
    EXPECT_NEAR(volume, owner.area * 1000.0, 1e-6);

    // A curve that reaches 100 percent inside the duration gets no extra point; at 15
    // minutes a lag of 0.5 hours: T = 300 x 30 / 100 = 90 minutes, S at 0 .. 75 minutes.
    TimeSeriesBase::setDefaultInterval(15);
    sGraph("Steep", {0, 50, 150, 300}, {0, 60, 100, 100});
    auto steep = sg("Steep", "0.5");
    ASSERT_EQ(steep->initialise(fresh), 0);
    // At 75 minutes x is 250 percent, between 150 and 300 where S is already 100, so six ordinates
    // reach the full volume.
    EXPECT_EQ(steep->ordinates().size(), 6u);
    const double volume15 =
        std::accumulate(steep->ordinates().begin(), steep->ordinates().end(), 0.0) * 900.0;
    EXPECT_NEAR(volume15, owner.area * 1000.0, 1e-6);
}

TEST_F(SGraphTest, MissingTablesLagsAndStartsAreReported) {
    auto unnamed = sg("", "");
    // An empty name and an empty lag are two problems.
    EXPECT_EQ(unnamed->validate(), 2);
    EXPECT_TRUE(listed("S-graph identifier is not set for subbasin Sub-1"));
    EXPECT_TRUE(listed("S-graph lag is not set for subbasin Sub-1"));
    clearMessages();
    auto missing = sg("Nowhere", "900");
    // An unknown name and a lag of 900 are two problems.
    EXPECT_EQ(missing->validate(), 2);
    EXPECT_TRUE(listed("S-graph, Nowhere, is not defined for subbasin Sub-1"));
    EXPECT_TRUE(listed("Invalid S-graph lag for subbasin Sub-1"));
    int fresh = 0;
    // With no table the start fails and reports that it could not get the data.
    EXPECT_EQ(missing->initialise(fresh), -1);
    EXPECT_TRUE(listed("Could not retrieve s-graph data for subbasin Sub-1"));

    clearMessages();
    // A curve whose first x is 10 rather than 0 is refused and leaves no ordinates.
    sGraph("Late", {10, 100, 200}, {0, 50, 100});
    auto late = sg("Late", "1");
    EXPECT_EQ(late->initialise(fresh), -1);
    EXPECT_TRUE(listed("S-graph is not defined for subbasin Sub-1"));
    EXPECT_TRUE(late->ordinates().empty());
}

TEST_F(SGraphTest, CarryOverIsSavedAndLoaded) {
    sGraph("Valley", {0, 100, 200, 300, 400, 500}, {0, 20, 50, 80, 95, 100});
    const std::vector<double> excess{0.0, 1.3, 7.7, 12.1, 3.0, 0.25, 0.0, 4.4, 1.0 / 3.0, 0.0};
    for (std::size_t cut : {1u, 4u, 8u}) {
        // Three fresh transforms for each cut, so no run's state reaches the next.
        auto whole = sg("Valley", "1.7"), a = sg("Valley", "1.7"), b = sg("Valley", "1.7");
        expectSplitEqualsWhole(*whole, *a, *b, excess, cut);
    }
}

TEST_F(SGraphTest, FileLinesAndCopies) {
    auto t = sg("Valley", "2.5");
    std::ostringstream os;
    t->writeParameters(os);
    EXPECT_EQ(os.str(), "     Transform: User-Specified S-Graph\n     S-graph: Valley\n"
                        "     Lag: 2.5\n");
    std::istringstream in("Subbasin: Sub-1\n" + os.str() + "End:\n");
    KeywordList lines;
    readKeywordBlock(in, lines);
    // Only the subbasin and transform keys are marked as taken, leaving the S-graph lines for the
    // method.
    for (KeywordLine &line : lines)
        if (line.key == "subbasin" || line.key == "transform")
            line.used = 1;
    SGraphTransform read(owner);
    read.readKeys(lines);
    EXPECT_EQ(read.sGraphName(), "Valley");
    EXPECT_EQ(read.lag().value(), 2.5);

    SGraphTransform copy(owner);
    EXPECT_EQ(copy.copyParameters(read), 0);
    EXPECT_EQ(copy.lag().value(), 2.5);
    // Copying takes the lag but not the S-graph name.
    EXPECT_EQ(copy.sGraphName(), ""); // the lag only
    // The copy constructor keeps the name too.
    SGraphTransform whole(read, owner);
    EXPECT_EQ(whole.sGraphName(), "Valley");
    auto made = makeTransformMethod(SGraphTransform::kCode, owner);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name(), "User-Specified S-Graph");
}

} // namespace
