// Grid-cell losses: one cell computes what the lumped method computes for the same depths, the
// gridded SCS loss scales the cells' retention, cell state travels through a state line, and a
// routine error is an error, not an excess.
#include "tal/methods/GridCellLoss.h"
#include "tal/methods/GriddedSCSLoss.h"
#include "tal/methods/InitialConstantLoss.h"
#include "tal/methods/NoLoss.h"
#include "tal/methods/SCSCurveNumberLoss.h"

#include "MethodTestSupport.h"

#include <cmath>

namespace {

using namespace tal;
using tal::test::MethodTest;

// SCS runoff of a cumulative depth P with retention S and abstraction Ia (all mm).
double scsRunoff(double p, double s, double ia) {
    return p > ia ? (p - ia) * (p - ia) / (p - ia + s) : 0.0;
}

class GridCellLossTest : public MethodTest {
protected:
    const DateTime time{"01JAN2000", "0100", kGranularityMinute};
    double step(GridCellLoss &cell, double p) {
        double excess = -99.0;
        EXPECT_EQ(cell.compute(p, time, excess), 0);
        return excess;
    }
};

TEST_F(GridCellLossTest, ScsCellTakesTheLumpedAbstractionAndMatchesTheClosedForm) {
    SCSCurveNumberLoss lumped(owner);
    lumped.setCurveNumber("80");
    std::unique_ptr<GridCellLoss> cell;
    ASSERT_EQ(createCellLoss(cell, lumped, 60, kMissingValue, 1, 1), 0);
    const double s = 25400.0 / 80.0 - 254.0; // 63.5 mm
    ASSERT_EQ(cell->initialise(0), 0);
    EXPECT_NEAR(step(*cell, 50.0), scsRunoff(50.0, s, 0.2 * s), 1e-9);
    EXPECT_NEAR(step(*cell, 30.0), scsRunoff(80.0, s, 0.2 * s) - scsRunoff(50.0, s, 0.2 * s),
                1e-9);

    // An abstraction of 0 is 0 in the cell as in the lumped loss, not the default 0.2 S.
    lumped.setInitialAbstraction("0");
    ASSERT_EQ(createCellLoss(cell, lumped, 60, kMissingValue, 1, 1), 0);
    cell->initialise(0);
    const double cellExcess = step(*cell, 50.0);
    EXPECT_NEAR(cellExcess, 2500.0 / 113.5, 1e-9);
    int fresh = 0;
    lumped.initialise(fresh);
    lumped.beginBlocks();
    double p = 50.0, lumpedExcess = 0.0;
    ASSERT_EQ(lumped.computeBlock(&p, 1, &lumpedExcess), 0);
    EXPECT_NEAR(cellExcess, lumpedExcess, 1e-9);
}

TEST_F(GridCellLossTest, GriddedScsUsesTheCellCurveNumberAndScalesItsRetention) {
    GriddedSCSLoss gridded(owner);
    std::unique_ptr<GridCellLoss> cell;
    const double s = 25400.0 / 80.0 - 254.0;
    // Built-in scale 1 and ratio 0.2: the lumped relation with the cell's own curve number.
    ASSERT_EQ(createCellLoss(cell, gridded, 60, 80.0, 2, 3), 0);
    cell->initialise(0);
    EXPECT_NEAR(step(*cell, 50.0), scsRunoff(50.0, s, 0.2 * s), 1e-9);
    // Scale 2: the retention of the runoff relation doubles, the abstraction does not.
    gridded.setPotentialRetentionScaleFactor("2");
    ASSERT_EQ(createCellLoss(cell, gridded, 60, 80.0, 2, 3), 0);
    cell->initialise(0);
    EXPECT_NEAR(step(*cell, 50.0), scsRunoff(50.0, 2.0 * s, 0.2 * s), 1e-9);

    for (double bad : {kMissingValue, 0.0, -5.0}) {
        clearMessages();
        EXPECT_EQ(createCellLoss(cell, gridded, 60, bad, 2, 3), -1);
        EXPECT_TRUE(listed("Invalid curve number for cell 2,3"));
    }
}

TEST_F(GridCellLossTest, InitialConstantCellFillsItsInitialLossThenLosesAtTheRate) {
    InitialConstantLoss lumped(owner);
    lumped.setInitialLoss("10");
    lumped.setConstantLossRate("2");
    std::unique_ptr<GridCellLoss> cell;
    ASSERT_EQ(createCellLoss(cell, lumped, 60, kMissingValue, 1, 1), 0);
    cell->initialise(0);
    EXPECT_DOUBLE_EQ(step(*cell, 4.0), 0.0);
    // 6 mm left of the initial loss; of 15 mm the last 9 fall after it, losing 9/15 of 2 mm.
    EXPECT_NEAR(step(*cell, 15.0), 9.0 - 9.0 / 15.0 * 2.0, 1e-12);
    EXPECT_NEAR(step(*cell, 5.0), 3.0, 1e-12);
}

TEST_F(GridCellLossTest, CellStateSavesAndLoadsAndStartsTheNextRun) {
    InitialConstantLoss lumped(owner);
    lumped.setInitialLoss("10");
    lumped.setConstantLossRate("1");
    std::unique_ptr<GridCellLoss> first, second;
    createCellLoss(first, lumped, 60, kMissingValue, 1, 1);
    first->initialise(0);
    step(*first, 4.0);
    std::ostringstream state;
    first->saveState(state);
    EXPECT_EQ(state.str(), " Initial+Constant: 6");
    createCellLoss(second, lumped, 60, kMissingValue, 1, 1);
    StateTokens other(" SCSLoss: 3");
    EXPECT_EQ(second->loadState(other), 0); // another cell's section: nothing taken
    StateTokens tokens(state.str());
    ASSERT_EQ(second->loadState(tokens), 0);
    second->initialise(1);
    EXPECT_DOUBLE_EQ(static_cast<GridCellInitialConstantLoss &>(*second).remainingInitialLoss(),
                     6.0);
    second->initialise(0);
    EXPECT_DOUBLE_EQ(static_cast<GridCellInitialConstantLoss &>(*second).remainingInitialLoss(),
                     10.0);

    SCSCurveNumberLoss scs(owner);
    scs.setCurveNumber("70");
    std::unique_ptr<GridCellLoss> a, b;
    createCellLoss(a, scs, 60, kMissingValue, 1, 1);
    a->initialise(0);
    step(*a, 12.5);
    std::ostringstream scsState;
    a->saveState(scsState);
    createCellLoss(b, scs, 60, kMissingValue, 1, 1);
    StateTokens scsTokens(scsState.str());
    b->loadState(scsTokens);
    b->initialise(1);
    EXPECT_DOUBLE_EQ(static_cast<GridCellSCSLoss &>(*b).cumulativePrecipitation(), 12.5);
}

TEST_F(GridCellLossTest, RoutineErrorIsAnErrorNotAnExcess) {
    InitialConstantLoss lumped(owner);
    lumped.setInitialLoss("0");
    lumped.setConstantLossRate("1");
    lumped.setPercentImperviousArea("150"); // kept outside its limits, refused by the routine
    std::unique_ptr<GridCellLoss> cell;
    ASSERT_EQ(createCellLoss(cell, lumped, 60, kMissingValue, 1, 1), 0);
    cell->initialise(0);
    double excess = 42.0;
    EXPECT_LT(cell->compute(10.0, time, excess), 0);
    EXPECT_EQ(excess, 42.0);
    EXPECT_GT(errorCount(), 0);
}

TEST_F(GridCellLossTest, UnsupportedLossCodesAreRefusedAndCellsOfAnotherTypeReplaced) {
    NoLoss none(owner);
    std::unique_ptr<GridCellLoss> cell;
    EXPECT_EQ(createCellLoss(cell, none, 60, kMissingValue, 1, 1), -1);
    EXPECT_TRUE(listed("Invalid loss rate method for BasinGridCell"));

    SCSCurveNumberLoss scs(owner);
    scs.setCurveNumber("80");
    InitialConstantLoss ic(owner);
    ic.setInitialLoss("1");
    ic.setConstantLossRate("1");
    ASSERT_EQ(createCellLoss(cell, scs, 60, kMissingValue, 1, 1), 0);
    EXPECT_EQ(cell->type(), 204);
    ASSERT_EQ(createCellLoss(cell, ic, 60, kMissingValue, 1, 1), 0);
    EXPECT_EQ(cell->type(), 203);
}

TEST_F(GridCellLossTest, GriddedScsLossLinesAndChecks) {
    GriddedSCSLoss loss(owner);
    EXPECT_EQ(loss.validate(), 0);
    loss.setPotentialRetentionScaleFactor("12");
    loss.setInitialAbstractionRatio("1.5");
    EXPECT_EQ(loss.validate(), 2);
    EXPECT_EQ(loss.compute(), -1);
    std::ostringstream lines;
    loss.writeParameters(lines);
    EXPECT_NE(lines.str().find("     LossRate: Gridded SCS\n"), std::string::npos);
    EXPECT_NE(lines.str().find("     Potential Retention Scale Factor: 12\n"), std::string::npos);
    KeywordList keys = {{"potentialabstractionscalefactor", "3", 0},
                        {"initialabstractionfactor", "0.1", 0}};
    GriddedSCSLoss read(owner);
    read.readKeys(keys);
    EXPECT_DOUBLE_EQ(read.potentialRetentionScaleFactor().value(), 3.0);
    EXPECT_DOUBLE_EQ(read.initialAbstractionRatio().value(), 0.1);
}

} // namespace
