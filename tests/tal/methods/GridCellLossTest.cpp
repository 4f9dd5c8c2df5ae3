// Grid-cell losses: one cell computes what the lumped method computes for the same depths, the
// gridded SCS loss scales the cells' retention, cell state travels through a state line, and a
// routine error is an error, not an excess.
#include "tal/methods/DeficitConstantLoss.h"
#include "tal/methods/GreenAmptLoss.h"
#include "tal/methods/GridCellLoss.h"
#include "tal/methods/GriddedSMALoss.h"
#include "tal/methods/SoilMoistureUnitList.h"
#include "tal/methods/GriddedSCSLoss.h"
#include "tal/methods/InitialConstantLoss.h"
#include "tal/methods/NoLoss.h"
#include "tal/methods/SCSCurveNumberLoss.h"

#include "MethodTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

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

namespace {

using namespace tal;
using tal::test::MethodTest;

class MoreCellLossTest : public MethodTest {
protected:
    const DateTime time{"01JAN2000", "0100", kGranularityMinute};
    std::vector<double> run(GridCellLoss &cell, const std::vector<double> &precipitation) {
        std::vector<double> excess;
        for (double p : precipitation) {
            double e = -99.0;
            EXPECT_EQ(cell.compute(p, time, e), 0);
            excess.push_back(e);
        }
        return excess;
    }
};

// Cumulative infiltration of a soil ponded from time 0: the root of
// F - s ln(1 + F / s) = K t, s = suction x deficit, by bisection.
double gridCellLossPondedInfiltration(double s, double k, double hours) {
    double lo = 0.0, hi = 1e6;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (mid - s * std::log(1.0 + mid / s) < k * hours)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}

TEST_F(MoreCellLossTest, GreenAmptCellFollowsTheClosedFormsAndItsState) {
    GreenAmptLoss lumped(owner);
    lumped.setInitialLoss("0");
    lumped.setMoistureDeficit("0.3");
    lumped.setWettingFrontSuction("110.1");
    lumped.setHydraulicConductivity("10.9");
    std::unique_ptr<GridCellLoss> cell;
    ASSERT_EQ(createCellLoss(cell, lumped, 60, kMissingValue, 1, 1), 0);
    ASSERT_EQ(cell->type(), 205);
    cell->initialise(0);
    // 200 mm an hour keeps the soil ponded: infiltration is the implicit solution.
    double infiltrated = 0.0;
    for (int hour = 1; hour <= 12; ++hour) {
        infiltrated += 200.0 - run(*cell, {200.0})[0];
        const double expected = gridCellLossPondedInfiltration(110.1 * 0.3, 10.9, hour);
        EXPECT_NEAR(infiltrated, expected, 0.005 * expected) << hour;
    }
    auto &ga = static_cast<GridCellGreenAmptLoss &>(*cell);
    EXPECT_NEAR(ga.cumulativeInfiltration(), infiltrated, 1e-9);

    // No deficit: an initial loss, then the conductivity as a constant rate.
    lumped.setInitialLoss("7.5");
    lumped.setMoistureDeficit("0");
    lumped.setHydraulicConductivity("2.25");
    InitialConstantLoss ic(owner);
    ic.setInitialLoss("7.5");
    ic.setConstantLossRate("2.25");
    std::unique_ptr<GridCellLoss> constant;
    ASSERT_EQ(createCellLoss(cell, lumped, 60, kMissingValue, 1, 1), 0);
    ASSERT_EQ(createCellLoss(constant, ic, 60, kMissingValue, 1, 1), 0);
    cell->initialise(0);
    constant->initialise(0);
    const std::vector<double> p{3.0, 6.0, 0.0, 9.5, 1.0, 4.0};
    EXPECT_EQ(run(*cell, p), run(*constant, p));

    // A routine error is the cell's error, and its state stays as it was.
    lumped.setPercentImperviousArea("150");
    std::unique_ptr<GridCellLoss> refused;
    ASSERT_EQ(createCellLoss(refused, lumped, 60, kMissingValue, 1, 1), 0);
    refused->initialise(0);
    double kept = 42.0;
    EXPECT_LT(refused->compute(10.0, time, kept), 0);
    EXPECT_EQ(kept, 42.0);
    EXPECT_EQ(static_cast<GridCellGreenAmptLoss &>(*refused).remainingInitialLoss(), 7.5);
    EXPECT_TRUE(listed("Error in computing Green Ampt loss"));
    lumped.setPercentImperviousArea("");

    // The state line carries both values into the next run.
    cell->initialise(0);
    run(*cell, {3.0, 2.0});
    std::ostringstream state;
    cell->saveState(state);
    EXPECT_EQ(state.str(), " GreenAmpt: 2.5 0");
    std::unique_ptr<GridCellLoss> next;
    ASSERT_EQ(createCellLoss(next, lumped, 60, kMissingValue, 1, 1), 0);
    StateTokens tokens(state.str());
    ASSERT_EQ(next->loadState(tokens), 0);
    next->initialise(1);
    EXPECT_EQ(static_cast<GridCellGreenAmptLoss &>(*next).remainingInitialLoss(), 2.5);
}

TEST_F(MoreCellLossTest, DeficitConstantCellStartsWhereTheLumpedLossStarts) {
    DeficitConstantLoss lumped(owner);
    lumped.setMaximumDeficit("20");
    lumped.setConstantLossRate("2");
    // Starting deficits: the lumped loss's own (the maximum when no initial deficit is
    // given), less the increment, kept between 0 and the maximum.
    struct Case {
        const char *initial, *increment;
        double start;
    };
    for (const Case c : {Case{"", "", 20.0}, Case{"", "5", 15.0}, Case{"8", "5", 3.0},
                         Case{"8", "9", 0.0}, Case{"8", "-30", 20.0}}) {
        lumped.setInitialDeficit(c.initial);
        lumped.setInitialMoistureIncrement(c.increment);
        std::unique_ptr<GridCellLoss> cell;
        ASSERT_EQ(createCellLoss(cell, lumped, 60, kMissingValue, 1, 1), 0);
        cell->initialise(0);
        int fresh = 0;
        lumped.initialise(fresh);
        EXPECT_EQ(static_cast<GridCellDeficitConstantLoss &>(*cell).moistureDeficit(), c.start)
            << c.initial << " " << c.increment;
        EXPECT_EQ(lumped.moistureDeficit(), c.start);
    }

    // 10 mm deficit: 6 mm fill it partly; of 10 mm, 4 fill it and the rest loses 2 x 6/10;
    // then the whole rate for the hour.
    lumped.setInitialDeficit("10");
    lumped.setInitialMoistureIncrement("");
    std::unique_ptr<GridCellLoss> cell;
    ASSERT_EQ(createCellLoss(cell, lumped, 60, kMissingValue, 1, 1), 0);
    cell->initialise(0);
    const std::vector<double> e = run(*cell, {6.0, 10.0, 5.0});
    EXPECT_EQ(e[0], 0.0);
    EXPECT_NEAR(e[1], 4.8, 1e-12);
    EXPECT_NEAR(e[2], 3.0, 1e-12);

    // The increment belongs to the subbasin's loss: setting it through one cell moves every
    // cell's start.
    std::unique_ptr<GridCellLoss> other;
    ASSERT_EQ(createCellLoss(other, lumped, 60, kMissingValue, 2, 1), 0);
    EXPECT_EQ(cell->setValue(13, 4.0), 0);
    other->initialise(0);
    EXPECT_EQ(static_cast<GridCellDeficitConstantLoss &>(*other).moistureDeficit(), 6.0);
    // A cell value is the cell's own saved deficit: the maximum less the value.
    EXPECT_EQ(other->setCellValue(13, 5.0), 0);
    other->initialise(1);
    EXPECT_EQ(static_cast<GridCellDeficitConstantLoss &>(*other).moistureDeficit(), 11.0);
    // And the state line restores it.
    std::ostringstream state;
    cell->saveState(state);
    EXPECT_EQ(state.str(), " DeficitConstant: 0");
    StateTokens tokens(" DeficitConstant: 12.5");
    ASSERT_EQ(other->loadState(tokens), 0);
    other->initialise(1);
    EXPECT_EQ(static_cast<GridCellDeficitConstantLoss &>(*other).moistureDeficit(), 12.5 - 4.0);
}

} // namespace

namespace {

using namespace tal;

// Cells that account soil moisture: each keeps its own storages and computes what the lumped
// loss computes for its unit.
class SmaCellTest : public tal::test::MethodTest {
protected:
    void SetUp() override {
        MethodTest::SetUp();
        std::string templ =
            (std::filesystem::temp_directory_path() / "sma-cell-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
        list = std::make_unique<SoilMoistureUnitList>("P", 0, dir);
        setCurrentSoilMoistureUnits(list.get());
        for (const char *name : {"Loam", "Sand"}) {
            SoilMoistureUnit *unit = list->createUnit(name);
            const bool sand = std::string(name) == "Sand";
            unit->setSoilParameter(SoilMoistureUnit::kCanopyCapacity, "5");
            unit->setSoilParameter(SoilMoistureUnit::kSurfaceCapacity, sand ? "2" : "10");
            unit->setSoilParameter(SoilMoistureUnit::kSoilCapacity, "100");
            unit->setSoilParameter(SoilMoistureUnit::kTensionCapacity, "40");
            unit->setSoilParameter(SoilMoistureUnit::kInfiltrationRate, sand ? "20" : "8");
            unit->setSoilParameter(SoilMoistureUnit::kPercolationRate, "4");
            for (int layer : {1, 2}) {
                unit->setGroundwaterStorageCapacity(layer, layer == 1 ? "50" : "80");
                unit->setGroundwaterPercolationRate(layer, layer == 1 ? "2" : "0.5");
                unit->setGroundwaterStorageCoefficient(layer, layer == 1 ? "20" : "150");
            }
        }
    }
    void TearDown() override {
        list->setChanged(0);
        setCurrentSoilMoistureUnits(nullptr);
        list.reset();
        std::filesystem::remove_all(dir);
        MethodTest::TearDown();
    }
    template <class Loss> void setInitial(Loss &loss) {
        for (auto set : {&SMALoss::setInitialCanopyStorage, &SMALoss::setInitialSurfaceStorage,
                         &SMALoss::setInitialSoilStorage, &SMALoss::setInitialGroundwater1Storage,
                         &SMALoss::setInitialGroundwater2Storage})
            (loss.*set)("30");
    }
    // The lumped loss's excess of the whole series, with the unit named.
    std::vector<double> lumpedExcess(const char *unit) {
        SMALoss lumped(owner);
        setInitial(lumped);
        lumped.setSoilMoistureUnit(unit);
        int fresh = 0;
        lumped.initialise(fresh);
        lumped.beginBlocks();
        std::vector<double> excess(p.size());
        lumped.computeBlockWithEt(p.data(), et.data(), static_cast<int>(p.size()),
                                  excess.data());
        return excess;
    }
    std::vector<double> cellExcess(GridCellLoss &cell, std::size_t from, std::size_t to) {
        std::vector<double> excess;
        for (std::size_t i = from; i < to; ++i) {
            cell.setPotentialEvapotranspiration(et[i]);
            double e = -99.0;
            EXPECT_EQ(cell.compute(p[i], time, e), 0);
            excess.push_back(e);
        }
        return excess;
    }

    const DateTime time{"01JAN2000", "0100", kGranularityMinute};
    const std::vector<double> p = {0, 3, 9, 14, 2, 0, 0, 0, 20, 6, 0, 0, 0, 0, 1, 0};
    const std::vector<double> et = std::vector<double>(16, 0.4);
    std::string dir;
    std::unique_ptr<SoilMoistureUnitList> list;
};

TEST_F(SmaCellTest, ACellAccountsAsTheLumpedLossOfItsUnit) {
    SMALoss lumped(owner);
    setInitial(lumped);
    lumped.setSoilMoistureUnit("Loam");
    std::unique_ptr<GridCellLoss> cell;
    ASSERT_EQ(createCellLoss(cell, lumped, 60, kMissingValue, 1, 1, "Sand"), 0);
    ASSERT_EQ(cell->type(), 208);
    ASSERT_EQ(cell->initialise(0), 0);
    // The lumped method's unit; a cell's own unit counts only with the gridded method.
    const std::vector<double> loam = lumpedExcess("Loam");
    EXPECT_EQ(cellExcess(*cell, 0, p.size()), loam);
    EXPECT_GT(loam[9], 0.0);

    GriddedSMALoss gridded(owner);
    setInitial(gridded);
    EXPECT_EQ(gridded.soilMoistureUnitName(), "");
    ASSERT_EQ(createCellLoss(cell, gridded, 60, kMissingValue, 1, 1, "Sand"), 0);
    ASSERT_EQ(cell->type(), 208);
    ASSERT_EQ(cell->initialise(0), 0);
    const std::vector<double> sand = lumpedExcess("Sand");
    EXPECT_NE(sand, loam);
    EXPECT_EQ(cellExcess(*cell, 0, p.size()), sand);
    // The cell's storages for the subbasin's summary.
    SmaCellState state{};
    ASSERT_EQ(static_cast<GridCellSMALoss &>(*cell).getState(state), 0);
    SMALoss *copy = static_cast<GridCellSMALoss &>(*cell).accounting();
    EXPECT_EQ(state[9], copy->soil().storage);
    EXPECT_EQ(state[11], copy->groundwaterLayer(2)->storage);
}

TEST_F(SmaCellTest, ACellStateWithTwoGroundwaterLayersContinuesTheRun) {
    GriddedSMALoss gridded(owner);
    setInitial(gridded);
    std::unique_ptr<GridCellLoss> whole, first, second;
    for (auto *cell : {&whole, &first, &second})
        ASSERT_EQ(createCellLoss(*cell, gridded, 60, kMissingValue, 1, 1, "Loam"), 0);
    whole->initialise(0);
    first->initialise(0);
    const std::vector<double> all = cellExcess(*whole, 0, p.size());
    const std::size_t cut = 7;
    std::vector<double> split = cellExcess(*first, 0, cut);
    std::ostringstream state;
    first->saveState(state);
    EXPECT_EQ(state.str().rfind(" SMA: ", 0), 0u) << state.str();
    // The cell's routing follows on the same line: the loss leaves it to its reader.
    StateTokens tokens(state.str() + " ModClark: 2 0 0");
    ASSERT_EQ(second->loadState(tokens), 0);
    EXPECT_EQ(tokens.word(), "ModClark:");
    ASSERT_EQ(second->initialise(1), 0);
    const std::vector<double> rest = cellExcess(*second, cut, p.size());
    split.insert(split.end(), rest.begin(), rest.end());
    EXPECT_EQ(split, all);
    EXPECT_EQ(static_cast<GridCellSMALoss &>(*second).accounting()->groundwaterLayer(2)->storage,
              static_cast<GridCellSMALoss &>(*whole).accounting()->groundwaterLayer(2)->storage);

    // A unit the project does not have leaves the cell without layers; the set-up still
    // answers 0 and the subbasin's checks report it.
    std::unique_ptr<GridCellLoss> lost;
    EXPECT_EQ(createCellLoss(lost, gridded, 60, kMissingValue, 1, 1, "Clay"), 0);
    EXPECT_EQ(static_cast<GridCellSMALoss &>(*lost).accounting()->groundwaterLayerCount(), 0);
}

TEST_F(SmaCellTest, TheGriddedMethodKeepsNoUnitOfItsOwn) {
    GriddedSMALoss gridded(owner);
    setInitial(gridded);
    std::ostringstream out;
    gridded.writeParameters(out);
    EXPECT_EQ(out.str().find("Soil Moisture Unit"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("     Initial Gw2 Storage Percent: 30\n"), std::string::npos);
    EXPECT_EQ(gridded.validate(), 0);
    gridded.setInitialSoilStorage("130");
    EXPECT_EQ(gridded.validate(), 1);
    EXPECT_TRUE(listed("Initial soil storage exceeds range for subbasin Sub-1"));
    EXPECT_EQ(gridded.compute(), -1);
    auto made = makeLossRateMethod(209, owner);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type(), 209);
    EXPECT_EQ(made->name(), "Gridded Soil Moisture Account");
}

} // namespace
