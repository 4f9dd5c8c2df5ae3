// Rating tables: flows and stages turned into each other, units, storage in a stage-flow table
// or the older storage, and look-ups that follow edits.
#include "PairedDataTestSupport.h"

#include "tal/paireddata/RatingTable.h"
#include "tal/core/MissingValue.h"

using namespace tal;

namespace {

// This converts cfs into m3/s. The English-table checks compare against it with a tolerance.
constexpr double kCfsToCms = 0.028316846592; // (0.3048 m)^3 per cubic foot

class RatingTableTest : public PairedDataTest {
protected:
    // Each test gets a current manager, because rating tables that are given a name are stored as
    // stage-flow tables and looked up through manager_.
    void SetUp() override {
        PairedDataTest::SetUp();
        manager_ = openManager();
        setBasinUnitSystem(kUnitSystemMetric);
    }
    void TearDown() override {
        // The manager is released before the base TearDown clears the current-manager pointer and
        // the scratch project.
        manager_.reset();
        PairedDataTest::TearDown();
    }

    // Stages 1, 2, 4 m with flows 0, 10, 50 m3/s.
    static void fill(RatingTable &table) {
        table.setStages(numbers({1, 2, 4}));
        table.setFlows(numbers({0, 10, 50}));
    }

    std::unique_ptr<PairedDataManager> manager_;
};

TEST_F(RatingTableTest, LooksUpInsideTheTable) {
    RatingTable table("Outlet");
    fill(table);
    // 3 m lies halfway between 2 and 4, so the flow is 10 + 0.5 × 40 = 30. For 5 m3/s, halfway
    // between 0 and 10, the stage is 1.5.
    EXPECT_DOUBLE_EQ(table.flowFromStage(3.0), 30.0);
    EXPECT_DOUBLE_EQ(table.flowFromStage(4.0), 50.0);
    EXPECT_DOUBLE_EQ(table.stageFromFlow(5.0), 1.5);
    EXPECT_DOUBLE_EQ(table.stageFromFlow(30.0), 3.0);
    // Below the lowest stage the lowest flow holds, without a message.
    EXPECT_DOUBLE_EQ(table.flowFromStage(0.2), 0.0);
    EXPECT_EQ(errorCount(), 0);

    // Above the top stage there is no clamping: the answer is kMissingValue and one message is
    // listed. A flow below the lowest flow is also an error.
    EXPECT_EQ(table.flowFromStage(4.5), kMissingValue);
    EXPECT_EQ(listedCount("Error in interpolating flow from stage for Outlet"), 1);
    EXPECT_EQ(table.stageFromFlow(-1.0), kMissingValue);
    EXPECT_EQ(listedCount("Error in interpolating stage from flow for Outlet"), 1);

    const double flows[] = {0.0, 25.0, 50.0};
    double stages[3] = {};
    // 25 lies between the flows 10 and 50, so the stage is 2 + 15/40 × 2 = 2.75.
    ASSERT_EQ(table.stagesFromFlows(3, flows, stages), 0);
    EXPECT_DOUBLE_EQ(stages[1], 2.75);
    EXPECT_DOUBLE_EQ(stages[2], 4.0);
    const double tooHigh[] = {60.0};
    // A single flow outside the table fails the whole call, with one message.
    EXPECT_EQ(table.stagesFromFlows(1, tooHigh, stages), -1);
    EXPECT_EQ(listedCount("Error in interpolating stages for Outlet"), 1);
}

TEST_F(RatingTableTest, AnEnglishTableAnswersInMetricUnits) {
    setBasinUnitSystem(kUnitSystemEnglish);
    RatingTable table("Gage");
    table.setStages(numbers({0, 10}));
    table.setFlows(numbers({0, 1000}));
    EXPECT_EQ(table.unitSystem(), kUnitSystemEnglish);
    // 5 ft = 1.524 m; 500 cfs.
    EXPECT_NEAR(table.flowFromStage(1.524), 500.0 * kCfsToCms, 1e-9);
    // 250 cfs is a quarter of 1000, which gives 2.5 ft, returned in metres.
    EXPECT_NEAR(table.stageFromFlow(250.0 * kCfsToCms), 2.5 * 0.3048, 1e-9);

    // In a metric basin the table itself turns metric.
    setBasinUnitSystem(kUnitSystemMetric);
    PrecisionNumberArray flows;
    // getFlows returns the count. Afterwards the table reports metric units and holds its flows in
    // m3/s.
    ASSERT_EQ(table.getFlows(flows), 2);
    EXPECT_EQ(table.unitSystem(), kUnitSystemMetric);
    EXPECT_NEAR(flows.at(1).value(), 1000.0 * kCfsToCms, 1e-6);
    const double metricFlows[] = {500.0 * kCfsToCms};
    double stage = 0.0;
    ASSERT_EQ(table.stagesFromFlows(1, metricFlows, &stage), 0);
    EXPECT_NEAR(stage, 1.524, 1e-6);
}

TEST_F(RatingTableTest, EqualArraysChangeNothingAndCopiesHaveNoName) {
    RatingTable table("Outlet");
    fill(table);
    table.setName("Outlet rating");
    // Writing clears the modified flag and marks the table as stored.
    ASSERT_EQ(table.write(), 0);
    EXPECT_EQ(table.isModified(), 0);
    EXPECT_EQ(table.inKst(), 1);
    // Identical values, with the same precision, count as no change.
    table.setStages(numbers({1, 2, 4}));
    EXPECT_EQ(table.isModified(), 0);
    EXPECT_EQ(table.inKst(), 1);
    table.setStages(numbers({1, 2, 4}, 1)); // 1.0 is not 1.00
    // Different precision counts as an edit. It marks the table modified and no longer stored.
    EXPECT_EQ(table.isModified(), 1);
    EXPECT_EQ(table.inKst(), 0);

    // A copy keeps the values but not the name.
    RatingTable copy(table);
    EXPECT_EQ(copy.name(), "");
    EXPECT_DOUBLE_EQ(copy.flowFromStage(3.0), 30.0);
}

TEST_F(RatingTableTest, CountsThatDifferAreAnError) {
    RatingTable table("Weir");
    table.setStages(numbers({1, 2}));
    const double flows[] = {1.0};
    double stages[1] = {};
    // Two stages and no flows make the counts differ, so the call returns -1 with a message.
    EXPECT_EQ(table.stagesFromFlows(1, flows, stages), -1);
    EXPECT_EQ(listedCount("Invalid number of values in stage-discharge table for Weir"), 1);
    // A lookup in a table whose counts differ gives kMissingValue.
    EXPECT_EQ(table.flowFromStage(1.5), kMissingValue);
    // No table at all: nothing to give, nothing to say.
    RatingTable none("None");
    EXPECT_EQ(none.stagesFromFlows(1, flows, stages), 0);
}

TEST_F(RatingTableTest, LookUpsFollowEditsOfTheValuesAndOfTheirTable) {
    RatingTable table("Outlet");
    fill(table);
    table.setName("Outlet rating");
    EXPECT_EQ(errorCount(), 0); // naming a table to be made keeps the values typed
    ASSERT_EQ(table.write(), 0);
    EXPECT_DOUBLE_EQ(table.flowFromStage(3.0), 30.0);
    EXPECT_DOUBLE_EQ(table.stageFromFlow(30.0), 3.0);

    // Edited through the element: the next look-up sees the new flows.
    table.setFlows(numbers({0, 20, 100}));
    // 3 m lies halfway between the new flows 20 and 100 at 2 m and 4 m, so the flow is 60.
    EXPECT_DOUBLE_EQ(table.flowFromStage(3.0), 60.0);
    ASSERT_EQ(table.write(), 0);

    // Edited in the project's table (a paired-data editor): the rating follows.
    PairedDataTable *stored = manager_->getTable("outlet rating", kStageFlowTable);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->writePairedData(numbers({1, 2, 4}), numbers({0, 5, 25})), 0);
    // With flows 5 and 25 at stages 2 and 4, stage 3 gives 15. The flow 5 then gives stage 2.
    EXPECT_DOUBLE_EQ(table.flowFromStage(3.0), 15.0);
    EXPECT_DOUBLE_EQ(table.stageFromFlow(15.0), 3.0);
    const double flows[] = {5.0};
    double stage = 0.0;
    ASSERT_EQ(table.stagesFromFlows(1, flows, &stage), 0);
    EXPECT_DOUBLE_EQ(stage, 2.0);
}

TEST_F(RatingTableTest, StoredUnderItsTableNameAndReadBack) {
    setBasinUnitSystem(kUnitSystemEnglish);
    RatingTable table("Reach-1");
    table.setStages(numbers({0, 10}));
    table.setFlows(numbers({0, 1000}));
    table.setName("Reach rating");
    std::ostringstream lines;
    // A named rating table prints only its name and the in-KST flag.
    table.print(lines);
    EXPECT_EQ(lines.str(), "     Rating Table Name: Reach rating\n"
                           "     Rating Table in KST: Yes\n");
    PairedDataTable *stored = manager_->getTable("Reach rating", kStageFlowTable);
    ASSERT_NE(stored, nullptr);
    // Written in an English basin, the stored units are FEET and CFS.
    EXPECT_EQ(stored->xUnits(), "FEET");
    EXPECT_EQ(stored->yUnits(), "CFS");

    setBasinUnitSystem(kUnitSystemMetric);
    RatingTable back("Reach-1");
    back.setName("Reach rating");
    // Loading by name takes the unit system of the stored table, not the basin's, and does not
    // mark the rating modified.
    EXPECT_EQ(back.unitSystem(), kUnitSystemEnglish);
    EXPECT_EQ(back.isModified(), 0);
    EXPECT_NEAR(back.flowFromStage(1.524), 500.0 * kCfsToCms, 1e-9);
    PrecisionNumberArray stages;
    ASSERT_EQ(back.getStages(stages), 2);
    // The stored 10 ft comes back as 3.048 m.
    EXPECT_NEAR(stages.at(1).value(), 3.048, 1e-9);
}

TEST_F(RatingTableTest, TheOlderStorageMovesIntoAStageFlowTable) {
    // Without a table name the values go under the element's own pathname.
    setBasinUnitSystem(kUnitSystemEnglish);
    {
        RatingTable old("Junction-2");
        old.setStages(numbers({0, 4}));
        old.setFlows(numbers({0, 200}));
        // With no name, the values are stored under a pathname built from the element, whose F
        // part is BASIN 1.
        ASSERT_EQ(old.write(), 0);
    }
    PairedDataRecord record;
    record.setPathname("//JUNCTION-2/STAGE-FLOW///BASIN 1/");
    PrecisionNumberArray x, y;
    ASSERT_EQ(record.retrieveCurves(x, y), 2);
    // Only the CFS prefix of the stored unit is checked.
    EXPECT_EQ(record.yUnits().substr(0, 3), "CFS");

    RatingTable table("Junction-2");
    // The values are moved into a stage-flow table. It is named after the element, with the F part
    // in parentheses.
    table.setInKst(1);
    EXPECT_EQ(table.name(), "Junction-2(Basin 1)");
    EXPECT_EQ(table.unitSystem(), kUnitSystemEnglish);
    PairedDataTable *moved = manager_->getTable("Junction-2(Basin 1)", kStageFlowTable);
    ASSERT_NE(moved, nullptr);
    // 2 lies halfway between 0 and 4, so the flow is 100 cfs.
    EXPECT_DOUBLE_EQ(moved->interpolate(2.0), 100.0);
    std::ostringstream lines;
    table.print(lines);
    EXPECT_NE(lines.str().find("     Rating Table Name: Junction-2(Basin 1)\n"),
              std::string::npos);

    RatingTable missing("Nowhere");
    // No record exists under this element's pathname, so read fails with a message.
    EXPECT_EQ(missing.read(), -1);
    EXPECT_EQ(listedCount("Cannot read stage-discharge table for Nowhere"), 1);
}

} // namespace
