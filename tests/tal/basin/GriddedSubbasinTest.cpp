// The gridded subbasin: cells scaled to the subbasin's area, cell losses made from the
// subbasin's loss method, and the area-weighted precipitation, its spread and the excess.
#include "tal/basin/BasinFile.h"
#include "tal/basin/BasinManager.h"
#include "tal/basin/GriddedSubbasin.h"
#include "tal/methods/ClarkTransform.h"
#include "tal/methods/InitialConstantLoss.h"
#include "tal/methods/ModClarkTransform.h"
#include "tal/methods/MonthlyConstantBaseflow.h"
#include "tal/methods/SMALoss.h"
#include "tal/methods/SoilMoistureUnitList.h"
#include "tal/methods/SCSCurveNumberLoss.h"

#include "BasinTestSupport.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using namespace tal;
using basintest::BasinTest;

// Checks GriddedSubbasin, the subbasin whose precipitation arrives per grid cell. loadGridCells
// scales the cells' areas to the subbasin area and builds a loss for each cell from the subbasin's
// loss method. prepareCells or prepareCompute readies the cells, with 1 meaning start from state
// that was read in. prepareGriddedCompute comes next, then one computeInterval per interval with
// one depth per cell, and finishGriddedCompute stores the series; only after that does compute()
// succeed. cell() uses the column as the travel length, so routing delays grow with the column.
SubbasinGridCell cell(int column, int row, double area, double curveNumber = kMissingValue) {
    SubbasinGridCell c;
    c.column = column;
    c.row = row;
    c.area = area;
    c.travelLength = column * 1.0;
    c.curveNumber = curveNumber;
    return c;
}

class GriddedSubbasinTest : public BasinTest {
protected:
    // Each subbasin built here has a modified Clark transform set through setClark, with Tc 2 and
    // R 1 unless the test changes them.
    std::unique_ptr<GriddedSubbasin> make(const char *area, int lossCode) {
        DefaultAttributes defaults;
        defaults.lossCode = lossCode;
        auto sub = std::make_unique<GriddedSubbasin>("Grid-1", 0, 0, 0, 0, defaults);
        sub->setArea(area);
        setClark(*sub, "2", "1");
        return sub;
    }
    static void setClark(GriddedSubbasin &sub, const char *tc, const char *r) {
        // The cast relies on a gridded subbasin always holding a modified Clark transform, as the
        // last transform test shows.
        auto *t = static_cast<ModClarkTransform *>(sub.transform());
        t->setTimeOfConcentration(tc);
        t->setStorageCoefficient(r);
    }
    bool listHas(const std::string &text) {
        for (const std::string &message : messageList())
            if (message.find(text) != std::string::npos)
                return true;
        return false;
    }
    // A fixed interval time, for tests that do not step through the window.
    const DateTime time{"01JAN2000", "0100", kGranularityMinute};
};

TEST_F(GriddedSubbasinTest, MeanAndSpreadOfTheCellsPrecipitation) {
    // A three-hour window gives three intervals, so the fourth call below must fail.
    setRun("01JAN2000", "0000", "01JAN2000", "0300", 60);
    auto sub = make("8", InitialConstantLoss::kCode);
    auto *loss = static_cast<InitialConstantLoss *>(sub->lossRate());
    loss->setInitialLoss("0");
    loss->setConstantLossRate("4");
    std::vector<SubbasinGridCell> cells;
    cells.push_back(cell(1, 1, 2.0));
    cells.push_back(cell(2, 1, 6.0));
    // The cells total 8, which equals the area, so no scaling happens.
    ASSERT_EQ(sub->loadGridCells(std::move(cells)), 0);
    ASSERT_EQ(sub->prepareCells(0), 0);
    ASSERT_EQ(sub->prepareGriddedCompute(), 0);
    ASSERT_EQ(sub->computeInterval({10.0, 20.0}, time, 1.0), 0);
    // Area-weighted mean: (2 x 10 + 6 x 20) / 8 = 17.5. The spread is the weighted mean square (2
    // x 100 + 6 x 400) / 8 = 325, less 17.5 squared, under a square root.
    EXPECT_DOUBLE_EQ(sub->meanPrecipitation()[0], 17.5);
    EXPECT_NEAR(sub->precipitationDeviation()[0], std::sqrt(325.0 - 306.25), 1e-9); // 4.33
    // Excess 6 and 16 mm (4 mm lost in the hour), weighted 2 : 6.
    EXPECT_DOUBLE_EQ(sub->meanExcess()[0], (2.0 * 6.0 + 6.0 * 16.0) / 8.0);
    // Equal depths: no spread. A missing cell counts as zero, with a warning.
    ASSERT_EQ(sub->computeInterval({5.0, 5.0}, time, 1.0), 0);
    EXPECT_EQ(sub->precipitationDeviation()[1], 0.0);
    ASSERT_EQ(sub->computeInterval({kMissingValue, 8.0}, time, 0.5), 0);
    // The expected mean, 6 x 4 / 8 = 3, takes the missing cell as zero and the second cell as 4 mm
    // under the 0.5 passed as the last argument.
    EXPECT_DOUBLE_EQ(sub->meanPrecipitation()[2], 6.0 * 4.0 / 8.0);
    EXPECT_TRUE(listHas("Missing precipitation for 1 cells set to zero at "));
    EXPECT_LT(sub->computeInterval({1.0, 1.0}, time, 1.0), 0); // past the window
}

TEST_F(GriddedSubbasinTest, CellsAreScaledToTheSubbasinArea) {
    const struct {
        const char *area;
        double ratio;
        bool warned;
    } cases[] = {{"10", 1.25, true}, {"9", 9.0 / 8.0, false}, {"6.4", 0.8, true}};
    for (const auto &c : cases) {
        // Messages are cleared for each case, so the warning check sees only that case.
        clearMessages();
        auto sub = make(c.area, InitialConstantLoss::kCode);
        std::vector<SubbasinGridCell> cells;
        cells.push_back(cell(1, 1, 3.0));
        cells.push_back(cell(1, 2, 5.0));
        ASSERT_EQ(sub->loadGridCells(std::move(cells)), 0);
        EXPECT_NEAR(sub->gridCells()[0].area, 3.0 * c.ratio, 1e-12) << c.area;
        EXPECT_NEAR(sub->totalCellArea(), 8.0 * c.ratio, 1e-12) << c.area;
        EXPECT_EQ(listHas("Adjusting grid cell area to match subbasin area for subbasin Grid-1"),
                  c.warned)
            << c.area;
    }
}

TEST_F(GriddedSubbasinTest, CellLossFailuresAreADataErrorOfTheSubbasin) {
    DefaultAttributes defaults;
    auto sub = std::make_unique<GriddedSubbasin>("Grid-2", 0, 0, 0, 0, defaults);
    sub->setArea("8");
    setClark(*sub, "2", "1");
    sub->setLossRateMethod(207); // gridded SCS needs each cell's curve number
    std::vector<SubbasinGridCell> cells;
    cells.push_back(cell(4, 5, 4.0, 75.0));
    cells.push_back(cell(4, 6, 4.0)); // none
    // A cell without a curve number does not fail the load. It lists the errors and flags the
    // subbasin, so prepareCells fails later.
    EXPECT_EQ(sub->loadGridCells(std::move(cells)), 0);
    EXPECT_TRUE(listHas("Invalid curve number for cell 4,6"));
    EXPECT_TRUE(listHas("Data error in subbasin Grid-2"));
    EXPECT_TRUE(sub->flagsSet());
    EXPECT_EQ(sub->prepareCells(0), -1);
    EXPECT_EQ(sub->setGridCellParameter(13, 1.0), 0);
    // An empty cell list is refused.
    EXPECT_EQ(sub->loadGridCells({}), -1);
}

TEST_F(GriddedSubbasinTest, CellStatesTravelThroughTheStateLines) {
    auto makeCells = [] {
        std::vector<SubbasinGridCell> cells;
        cells.push_back(cell(1, 1, 4.0));
        cells.push_back(cell(2, 1, 4.0));
        cells.push_back(cell(3, 1, 4.0));
        return cells;
    };
    auto first = make("12", InitialConstantLoss::kCode);
    static_cast<InitialConstantLoss *>(first->lossRate())->setInitialLoss("3");
    static_cast<InitialConstantLoss *>(first->lossRate())->setConstantLossRate("0");
    ASSERT_EQ(first->loadGridCells(makeCells()), 0);
    ASSERT_EQ(first->prepareCells(0), 0);
    ASSERT_EQ(first->prepareGriddedCompute(), 0);
    // Excess 0, 1 and 3 mm; travel times 40, 80 and 120 minutes (Tc 2 h, lengths 1 to 3).
    ASSERT_EQ(first->computeInterval({2.0, 4.0, 6.0}, time, 1.0), 0);
    ASSERT_EQ(first->computeInterval({0.0, 0.0, 0.0}, time, 1.0), 0);
    ASSERT_EQ(first->computeInterval({0.0, 0.0, 0.0}, time, 1.0), 0);
    auto flow = [](const GriddedSubbasin &sub, int i) {
        return sub.gridCells()[i].routing->currentFlow();
    };
    // After three hours, the second and third cells are still releasing routed flow.
    ASSERT_GT(flow(*first, 1), 0.0);
    ASSERT_GT(flow(*first, 2), 0.0);
    std::ostringstream out;
    first->writeState(out);
    // The first cell's line carries its remaining initial loss of 1.
    EXPECT_NE(out.str().find("  GridCell: 1 1 Initial+Constant: 1 ModClark: 2 0 0\n"),
              std::string::npos)
        << out.str();

    // The second cell's line names another cell: skipped; the others load.
    std::string text = out.str();
    // The 13 characters replaced are exactly "GridCell: 2 1", so the second cell's line names a
    // cell that does not exist.
    text.replace(text.find("GridCell: 2 1"), 13, "GridCell: 9 9");
    auto second = make("12", InitialConstantLoss::kCode);
    static_cast<InitialConstantLoss *>(second->lossRate())->setInitialLoss("3");
    static_cast<InitialConstantLoss *>(second->lossRate())->setConstantLossRate("0");
    ASSERT_EQ(second->loadGridCells(makeCells()), 0);
    // The first line of the written state is dropped, so readState starts at the lines after it.
    std::istringstream in(text.substr(text.find('\n', 1) + 1));
    ASSERT_EQ(second->readState(in), 0);
    // With 1, the cells start from the state just read; the second cell, whose line was skipped,
    // starts fresh with its full 3 mm and no flow.
    ASSERT_EQ(second->prepareCells(1), 0);
    auto remaining = [&](int i) {
        return static_cast<GridCellInitialConstantLoss &>(*second->gridCells()[i].loss)
            .remainingInitialLoss();
    };
    EXPECT_DOUBLE_EQ(remaining(0), 1.0);
    EXPECT_DOUBLE_EQ(remaining(1), 3.0);
    EXPECT_DOUBLE_EQ(remaining(2), 0.0);
    EXPECT_EQ(flow(*second, 1), 0.0);
    EXPECT_EQ(flow(*second, 2), flow(*first, 2));
    // The runoff at the window's start is what the cells release from their saved state.
    ASSERT_EQ(second->prepareGriddedCompute(), 0);
    // Only the third cell still has flow, so the first direct runoff equals it.
    EXPECT_EQ(second->directRunoff()[0], flow(*first, 2));
}

// One cell whose travel length is the largest: its excess goes through a linear reservoir
// (R = 1 h, dt = 1 h: c = 2 dt / (dt + 2R) = 2/3) and then waits Tc = 1 h. A 3 mm excess in
// the first hour on 4 km2 is an inflow of 3 / 60 x 4 x 16.667 = 3.3334 m3/s during that hour;
// the reservoir lets out c q, then (1 - c) of what it let out before, each an hour later.
TEST_F(GriddedSubbasinTest, OneCellIsALinearReservoirAndATranslation) {
    setRun("01JAN2000", "0000", "01JAN2000", "0600", 60);
    auto sub = make("4", InitialConstantLoss::kCode);
    setClark(*sub, "1", "1");
    auto *loss = static_cast<InitialConstantLoss *>(sub->lossRate());
    loss->setInitialLoss("0");
    loss->setConstantLossRate("0");
    // Monthly constant baseflow of 0.5 every month, so outflow is always direct plus 0.5.
    auto *base = static_cast<MonthlyConstantBaseflow *>(sub->setBaseflowMethod(403));
    ASSERT_NE(base, nullptr);
    PrecisionNumberArray months;
    months.setSize(12);
    for (int m = 0; m < 12; ++m)
        months.at(m).set(0.5, 1);
    base->setMonthlyFlows(months);
    std::vector<SubbasinGridCell> cells;
    cells.push_back(cell(3, 7, 4.0));
    // The only cell has the largest travel length, so its travel time is the full Tc of 60
    // minutes.
    cells[0].travelLength = 12.5;
    ASSERT_EQ(sub->loadGridCells(std::move(cells)), 0);
    EXPECT_EQ(sub->validate(), 0);
    int fresh = 0;
    ASSERT_EQ(sub->prepareCompute(fresh), 0);
    ASSERT_EQ(sub->gridCells()[0].routing->travelTime(), 60);
    ASSERT_EQ(sub->prepareGriddedCompute(), 0);
    const std::vector<double> rain{3.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    DateTime t = start_;
    for (double p : rain) {
        // The time is advanced before each call, so each interval is given its end time.
        t += 60;
        ASSERT_EQ(sub->computeInterval({p}, t, 1.0), 0);
    }
    ASSERT_EQ(sub->finishGriddedCompute(), 0);
    // Worked by hand: 0 at the start, 0 while the first outflow travels, then
    // 2/3 q, 2/9 q, 2/27 q, 2/81 q, 2/243 q with q = 3.3334.
    const std::vector<double> direct{0.0,       0.0,       2.222267,  0.7407556,
                                     0.2469185, 0.0823062, 0.0274354};
    ASSERT_EQ(sub->directRunoff().size(), direct.size());
    for (std::size_t i = 0; i < direct.size(); ++i)
        EXPECT_NEAR(sub->directRunoff()[i], direct[i], 1e-6) << i;

    // Stored as the lumped subbasin's series are, under the same pathnames.
    const auto stored = readSeries("Grid-1", "FLOW-DIRECT", "");
    const auto baseflow = readSeries("Grid-1", "FLOW-BASE", "");
    const auto outflow = readSeries("Grid-1", "FLOW", "");
    const auto excess = readSeries("Grid-1", "PRECIP-EXCESS", "");
    const auto precipitation = readSeries("Grid-1", "PRECIP-INC", "");
    const auto deviation = readSeries("Grid-1", "PRECIP-STAND DEV", "");
    ASSERT_EQ(stored.size(), direct.size());
    ASSERT_EQ(outflow.size(), direct.size());
    ASSERT_EQ(baseflow.size(), direct.size());
    for (std::size_t i = 0; i < direct.size(); ++i) {
        EXPECT_NEAR(stored[i], direct[i], 1e-5) << i;
        EXPECT_NEAR(baseflow[i], 0.5, 1e-6) << i;
        EXPECT_NEAR(outflow[i], direct[i] + 0.5, 1e-5) << i;
    }
    // Depths of an interval stand at its end: the window's start has none.
    ASSERT_EQ(precipitation.size(), rain.size() + 1);
    ASSERT_EQ(excess.size(), rain.size() + 1);
    ASSERT_EQ(deviation.size(), rain.size() + 1);
    for (std::size_t i = 0; i < rain.size(); ++i) {
        EXPECT_NEAR(precipitation[i + 1], rain[i], 1e-6) << i;
        EXPECT_NEAR(excess[i + 1], rain[i], 1e-6) << i;
        EXPECT_EQ(deviation[i + 1], 0.0) << i;
    }
    // The element compute then finds it computed.
    EXPECT_EQ(sub->compute(), 0);
    EXPECT_TRUE(sub->isComputed());
    EXPECT_FALSE(sub->isComputeDirty());
    SubbasinVolumeSummary summary;
    ASSERT_EQ(sub->getVolumeSummary(summary), 0);
    // The summary depths are the totals over the window: 3 mm of rain, all of it excess.
    EXPECT_NEAR(summary.precipitationDepth.value(), 3.0, 1e-6);
    EXPECT_NEAR(summary.excessDepth.value(), 3.0, 1e-6);
}

// An English basin stores inches and cubic feet per second: 25.4 mm over 1 square mile
// (2.589988 km2) in an hour, c = 2/3, lag one hour: 2/3 x 25.4 / 60 x 2.589988 x 16.667
// = 12.1827 m3/s, that is 430.225 cfs.
TEST_F(GriddedSubbasinTest, AnEnglishBasinStoresInchesAndCubicFeetPerSecond) {
    setBasinUnitSystem(kUnitSystemEnglish);
    setRun("01JAN2000", "0000", "01JAN2000", "0300", 60);
    auto sub = make("1", InitialConstantLoss::kCode);
    setClark(*sub, "1", "1");
    static_cast<InitialConstantLoss *>(sub->lossRate())->setInitialLoss("0");
    static_cast<InitialConstantLoss *>(sub->lossRate())->setConstantLossRate("0");
    auto *base = static_cast<MonthlyConstantBaseflow *>(sub->setBaseflowMethod(403));
    PrecisionNumberArray months;
    months.setSize(12);
    for (int m = 0; m < 12; ++m)
        months.at(m).set(0.0, 1);
    base->setMonthlyFlows(months);
    std::vector<SubbasinGridCell> cells;
    cells.push_back(cell(1, 1, 2.589988));
    ASSERT_EQ(sub->loadGridCells(std::move(cells)), 0);
    int fresh = 0;
    ASSERT_EQ(sub->prepareCompute(fresh), 0);
    ASSERT_EQ(sub->prepareGriddedCompute(), 0);
    DateTime t = start_;
    for (double p : {25.4, 0.0, 0.0}) {
        t += 60;
        ASSERT_EQ(sub->computeInterval({p}, t, 1.0), 0);
    }
    ASSERT_EQ(sub->finishGriddedCompute(), 0);
    auto asStored = [&](const char *partC, const DateTime &first) {
        // The cache is purged, and retrieval uses kUnitSystemNone, so the values come back exactly
        // as stored, without conversion.
        QorDataManager::purgeDataBlockCache();
        TimeSeriesRecord record;
        record.setPartB("Grid-1");
        record.setPartC(partC);
        record.setStartTime(first);
        record.setEndTime(end_);
        const double *values = nullptr;
        const int n = record.retrieve(values, kUnitSystemNone);
        return n > 0 ? std::vector<double>(values, values + n) : std::vector<double>{};
    };
    // Depth series start one interval after the window; flow series start at the window's start.
    const auto precipitation = asStored("PRECIP-INC", start_ + 60);
    ASSERT_EQ(precipitation.size(), 3u);
    EXPECT_NEAR(precipitation[0], 1.0, 1e-6);
    const auto excess = asStored("PRECIP-EXCESS", start_ + 60);
    ASSERT_EQ(excess.size(), 3u);
    EXPECT_NEAR(excess[0], 1.0, 1e-6);
    const auto direct = asStored("FLOW-DIRECT", start_);
    ASSERT_EQ(direct.size(), 4u);
    EXPECT_EQ(direct[1], 0.0);
    // Baseflow is zero here, so the outflow equals the direct runoff.
    EXPECT_NEAR(direct[2], 430.225, 0.01);
    const auto outflow = asStored("FLOW", start_);
    ASSERT_EQ(outflow.size(), 4u);
    EXPECT_NEAR(outflow[2], 430.225, 0.01);
}

// Gridded soil moisture accounting: each cell accounts with the unit the grid-cell file gives
// it, and the subbasin stores the area-weighted storages and fluxes.
TEST_F(GriddedSubbasinTest, SoilMoistureCellsAccountWithTheirOwnUnits) {
    // The list is local to this test and is made current, so cells can find their units by name.
    SoilMoistureUnitList units("P", 0, dir_);
    setCurrentSoilMoistureUnits(&units);
    for (const char *name : {"Loam", "Sand"}) {
        SoilMoistureUnit *unit = units.createUnit(name);
        const bool sand = std::string(name) == "Sand";
        unit->setSoilParameter(SoilMoistureUnit::kCanopyCapacity, "5");
        unit->setSoilParameter(SoilMoistureUnit::kSurfaceCapacity, "2");
        unit->setSoilParameter(SoilMoistureUnit::kSoilCapacity, sand ? "60" : "100");
        unit->setSoilParameter(SoilMoistureUnit::kTensionCapacity, "40");
        unit->setSoilParameter(SoilMoistureUnit::kInfiltrationRate, sand ? "20" : "8");
        unit->setSoilParameter(SoilMoistureUnit::kPercolationRate, "4");
    }
    DefaultAttributes defaults;
    defaults.lossCode = 209;
    defaults.baseflowCode = 403;
    GriddedSubbasin sub("Grid-1", 0, 0, 0, 0, defaults);
    sub.setArea("8");
    setClark(sub, "1", "1");
    auto *loss = static_cast<SMALoss *>(sub.lossRate());
    ASSERT_EQ(loss->type(), 209);
    loss->setInitialCanopyStorage("0");
    loss->setInitialSurfaceStorage("0");
    // Initial storages are percentages of capacity: 50 here is 50 mm of the loam's 100 and 30 mm
    // of the sand's 60.
    loss->setInitialSoilStorage("50");
    PrecisionNumberArray months;
    months.setSize(12);
    for (int m = 0; m < 12; ++m)
        months.at(m).set(0.0, 1);
    static_cast<MonthlyConstantBaseflow *>(sub.baseflow())->setMonthlyFlows(months);
    std::vector<SubbasinGridCell> cells;
    cells.push_back(cell(1, 1, 2.0));
    cells.push_back(cell(2, 1, 6.0));
    cells[0].soilMoistureUnit = "Loam";
    cells[1].soilMoistureUnit = "Sand";
    ASSERT_EQ(sub.loadGridCells(std::move(cells)), 0);
    // prepareCellLosses builds each cell's accounting from its own unit before prepareCompute.
    sub.prepareCellLosses();
    int fresh = 0;
    ASSERT_EQ(sub.prepareCompute(fresh), 0);
    ASSERT_EQ(sub.prepareGriddedCompute(), 0);
    DateTime t = start_;
    // A storm that the sand's infiltration cannot take in its second hour.
    for (double p : {10.0, 40.0, 0.0, 0.0, 0.0}) {
        t += 60;
        ASSERT_EQ(sub.computeInterval({p, p}, t, 1.0), 0);
    }
    // The soil starts half full (50 and 30 mm) and takes the 10 mm that the empty canopy
    // and surface pass on: (2 x 60 + 6 x 40) / 8 = 45 mm after the first hour, less what
    // percolates; never more.
    const auto &summary = sub.smaSummary();
    // Row 9 holds the area-weighted soil storage, one column per interval. Column 4 is after the
    // fifth hour and column 0 after the first.
    ASSERT_EQ(summary.size(), 15u);
    const double loam = static_cast<GridCellSMALoss &>(*sub.gridCells()[0].loss)
                            .accounting()->soil().storage;
    const double sand = static_cast<GridCellSMALoss &>(*sub.gridCells()[1].loss)
                            .accounting()->soil().storage;
    EXPECT_NEAR(summary[9][4], (2.0 * loam + 6.0 * sand) / 8.0, 1e-12);
    EXPECT_LE(summary[9][0], 45.0 + 1e-9);
    EXPECT_GT(summary[9][0], 30.0);
    EXPECT_NE(loam, sand);
    // No groundwater in either unit: those members stay unset.
    EXPECT_TRUE(isMissing(summary[10][0]));
    // The cells' accounting and routing both travel through the state lines.
    std::ostringstream state;
    sub.writeState(state);
    GriddedSubbasin next("Grid-1", 0, 0, 0, 0, defaults);
    next.setArea("8");
    setClark(next, "1", "1");
    std::vector<SubbasinGridCell> same;
    same.push_back(cell(1, 1, 2.0));
    same.push_back(cell(2, 1, 6.0));
    same[0].soilMoistureUnit = "Loam";
    same[1].soilMoistureUnit = "Sand";
    ASSERT_EQ(next.loadGridCells(std::move(same)), 0);
    const std::string text = state.str();
    // As in the earlier state test, the first written line is dropped before readState.
    std::istringstream in(text.substr(text.find('\n', 1) + 1));
    ASSERT_EQ(next.readState(in), 0);
    // Reading with 1 restores each cell's soil storage and routed flow exactly.
    ASSERT_EQ(next.prepareCells(1), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(static_cast<GridCellSMALoss &>(*next.gridCells()[i].loss)
                      .accounting()->soil().storage,
                  static_cast<GridCellSMALoss &>(*sub.gridCells()[i].loss)
                      .accounting()->soil().storage)
            << i;
        EXPECT_EQ(next.gridCells()[i].routing->currentFlow(),
                  sub.gridCells()[i].routing->currentFlow())
            << i;
    }
    EXPECT_GT(sub.gridCells()[1].routing->currentFlow(), 0.0);

    ASSERT_EQ(sub.finishGriddedCompute(), 0);
    const auto stored = readSeries("Grid-1", "STORAGE-SOIL", "");
    // The stored soil series has the window's start plus five interval ends; its last value
    // matches the final weighted storage.
    ASSERT_EQ(stored.size(), 6u);
    EXPECT_NEAR(stored[5], summary[9][4], 1e-4);
    // Members that stay missing are not stored at all.
    EXPECT_TRUE(readSeries("Grid-1", "STORAGE-GW-1", "").empty());
    units.setChanged(0);
    // The current pointer is cleared because units goes out of scope at the end of the test.
    setCurrentSoilMoistureUnits(nullptr);
}

TEST_F(GriddedSubbasinTest, AnElementComputeWithoutTheGriddedComputeIsAnError) {
    auto sub = make("4", InitialConstantLoss::kCode);
    // An element compute without a prior gridded compute fails with its message.
    EXPECT_EQ(sub->compute(), -1);
    EXPECT_TRUE(listHas("Gridded subbasin Grid-1 was not computed from gridded precipitation"));
    // Without loaded cells, the gridded preparation fails.
    EXPECT_EQ(sub->prepareGriddedCompute(), -1);
    EXPECT_TRUE(listHas("No grid cells for subbasin Grid-1"));
}

TEST_F(GriddedSubbasinTest, SubbasinsTurnGriddedAndBackKeepingWhatCarriesOver) {
    BasinManager basin("B", DefaultAttributes{});
    auto *up = basin.addElement("Up", kElementSource, 0, 0, 0, 0);
    auto *plain = static_cast<Subbasin *>(basin.addElement("Sub", kElementSubbasin, 0, 0, 0, 0));
    auto *out = basin.addElement("Out", kElementSink, 0, 0, 0, 0);
    ASSERT_EQ(basin.linkElements("Sub", "Out"), 0);
    plain->setArea("12");
    plain->setFlowRatio("0.9");
    // 303 is the Clark transform, and 306, checked below, is the modified Clark transform.
    auto *clark = static_cast<ClarkTransform *>(plain->setTransformMethod(303));
    clark->setTimeOfConcentration("3.5");
    clark->setStorageCoefficient("2.25");
    auto *loss = static_cast<InitialConstantLoss *>(plain->setLossRateMethod(203));
    loss->setInitialLoss("7");
    plain->setBaseflowMethod(403);

    // Clark's Tc and R carry over; the loss, baseflow, area, ratio and links stay.
    auto *gridded = static_cast<GriddedSubbasin *>(
        basin.changeSubbasinKind(plain, kElementGriddedSubbasin));
    ASSERT_NE(gridded, nullptr);
    EXPECT_EQ(gridded->kind(), kElementGriddedSubbasin);
    EXPECT_EQ(basin.getElement("Sub"), gridded);
    ASSERT_EQ(gridded->getTransformType(), 306);
    auto *modClark = static_cast<ModClarkTransform *>(gridded->transform());
    EXPECT_EQ(modClark->timeOfConcentration().text(), "3.5");
    EXPECT_EQ(modClark->storageCoefficient().text(), "2.25");
    EXPECT_EQ(gridded->getLossRateType(), 203);
    EXPECT_EQ(static_cast<InitialConstantLoss *>(gridded->lossRate())->initialLoss().text(), "7");
    EXPECT_EQ(gridded->getBaseflowType(), 403);
    EXPECT_EQ(gridded->area().text(), "12");
    EXPECT_EQ(gridded->flowRatio().text(), "0.9");
    EXPECT_EQ(gridded->downstreamElement(), out);

    // Back: the modified Clark parameters become Clark's.
    auto *back = static_cast<Subbasin *>(basin.changeSubbasinKind(gridded, kElementSubbasin));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->kind(), kElementSubbasin);
    ASSERT_EQ(back->getTransformType(), 303);
    EXPECT_EQ(static_cast<ClarkTransform *>(back->transform())->storageCoefficient().text(),
              "2.25");
    EXPECT_EQ(back->downstreamElement(), out);

    // Any other transform gives a modified Clark transform without parameters.
    back->setTransformMethod(304);
    auto *again = static_cast<GriddedSubbasin *>(
        basin.changeSubbasinKind(back, kElementGriddedSubbasin));
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->getTransformType(), 306);
    EXPECT_FALSE(static_cast<ModClarkTransform *>(again->transform())
                     ->timeOfConcentration()
                     .isDefined());
    // Asking a gridded subbasin for another transform still gives it the modified Clark one.
    EXPECT_EQ(again->setTransformMethod(304)->type(), 306);
    // A copy keeps its modified Clark transform too.
    GriddedSubbasin copy(*again);
    EXPECT_EQ(copy.getTransformType(), 306);
    // A source is not a subbasin, so its kind cannot change.
    EXPECT_EQ(basin.changeSubbasinKind(up, kElementSubbasin), nullptr);
}

TEST_F(GriddedSubbasinTest, TheGriddedScsLossNeedsTheModifiedClarkTransform) {
    DefaultAttributes defaults;
    defaults.lossCode = 207;
    defaults.transformCode = 304;
    Subbasin plain("Plain", 0, 0, 0, 0, defaults);
    plain.setArea("3");
    // The gridded SCS loss (207) paired with the SCS transform (304) counts as at least one
    // validation problem in a plain subbasin.
    EXPECT_GE(plain.validate(), 1);
    EXPECT_TRUE(listHas("Gridded SCS Loss cannot be used with SCS transform for Subbasin Plain"));
    clearMessages();
    GriddedSubbasin gridded("Grid-9", 0, 0, 0, 0, defaults);
    gridded.setArea("3");
    setClark(gridded, "2", "1");
    gridded.validate();
    // A gridded subbasin always has the modified Clark transform, so the pairing complaint does
    // not arise.
    EXPECT_FALSE(listHas("Gridded SCS Loss cannot be used"));
}

TEST_F(GriddedSubbasinTest, BasinFileBlocksMakeGriddedSubbasins) {
    const std::string path = dir_ + "/g.basin";
    // The file's first block is the basin's own; the "Gridded Subbasin:" block that follows makes
    // the gridded element.
    std::ofstream(path) << "Basin: G\nEnd:\nGridded Subbasin: Grid-3\n     Area: 4\n"
                           "     LossRate: Gridded SCS\n"
                           "     Initial Abstraction Ratio: 0.15\nEnd:\n";
    BasinManager basin("G", DefaultAttributes{});
    BasinFileReader reader;
    ASSERT_EQ(reader.read(path, basin), 0);
    HydrologicElement *element = basin.getElement("Grid-3");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->kind(), kElementGriddedSubbasin);
    const std::string text = basinFileText(basin);
    EXPECT_NE(text.find("Gridded Subbasin: Grid-3\n"), std::string::npos);
    // Writing the basin back keeps the block keyword and the gridded SCS parameter line.
    EXPECT_NE(text.find("     Initial Abstraction Ratio: 0.15\n"), std::string::npos);
}

} // namespace
