// Gridded precipitation of a meteorologic model: area-weighted mean and deviation over the grid
// cells, the missing-record action, the time shift, area scaling and the model-file block.
#include "GridTestSupport.h"
#include "MetTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/GriddedSubbasin.h"
#include "tal/core/TimeSeries.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/SeriesNames.h"
#include "tal/met/GridCells.h"
#include "tal/met/GriddedBasinPrecip.h"
#include "tal/met/GriddedPrecip.h"
#include "tal/met/PrecipManager.h"
#include "tal/methods/InitialConstantLoss.h"
#include "tal/methods/ModClarkTransform.h"
#include "tal/methods/MonthlyConstantBaseflow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using namespace tal;

class GriddedPrecipTest : public MetTest {
protected:
    void SetUp() override {
        MetTest::SetUp();
        // The default run window is 00:00 to 03:00 on 1 March 2001 at 60 minutes: three steps
        // ending 01:00, 02:00 and 03:00.
        QorDataManager::setDefaultStartTime(at("01MAR2001", "0000"));
        QorDataManager::setDefaultEndTime(at("01MAR2001", "0300"));
        TimeSeriesBase::setDefaultInterval(60);
        setMissingRecordAction(0);
        // Grids are read from grids.kst in the test directory under parts A SHG, B BASIN, C PRECIP
        // and F RADAR.
        method.setGriddedPrecipFile(gridFile());
        method.setGriddedPrecipPath("A=SHG B=BASIN C=PRECIP F=RADAR");
        // North's two cells: (0, 0) with travel length 1 and 1 km2, (1, 0) with travel length 2
        // and 3 km2, 4 km2 in all.
        writeText(dir_ + "/cells.grid", "Subbasin: North\n"
                                        "     GridCell: 0 0 1.0 1.0\n"
                                        "     GridCell: 1 0 2.0 3.0\n"
                                        "End:\n");
        method.setGridCellFileName(dir_ + "/cells.grid");
    }
    void TearDown() override {
        // The missing-record action is a shared setting, so it is reset after each test as well as
        // before.
        setMissingRecordAction(0);
        MetTest::TearDown();
    }
    std::string gridFile() const { return dir_ + "/grids.kst"; }

    // A 2 by 1 grid from (0, 0) for the interval ending at the given hour of 1 March.
    void writeHour(int hour, float west, float east) {
        GriddedRecord record;
        ASSERT_EQ(record.openFile(gridFile(), 0), 0);
        record.setPartA("SHG");
        record.setPartB("BASIN");
        record.setPartC("PRECIP");
        record.setPartF("RADAR");
        // The D and E parts are the interval from hour − 1 to hour, so hour 2 is stored as
        // "/SHG/BASIN/PRECIP/01MAR2001:0100/01MAR2001:0200/RADAR/".
        const DateTime end = at("01MAR2001", "0000") + 60 * hour;
        record.setTimes(end - 60, end);
        // A 63-word header and a 2 by 1 grid put the west value at (0, 0) and the east at (1, 0);
        // values are packed at a scale of 100, so they keep two decimals.
        ASSERT_EQ(grid_test::writeGrid(record, record.pathname(),
                                       grid_test::makeGrid(63, 0, 0, 2, 1, {west, east}), 400),
                  0);
    }
    std::vector<double> stored(const char *partC, std::string *type = nullptr) {
        // Reads North's series for the given C part over 01:00 to 03:00 in metric units, one value
        // per hour; the optional type receives the stored data-type label.
        TimeSeriesRecord record;
        record.setPartB("North");
        record.setPartC(partC);
        record.setStartTime(at("01MAR2001", "0100"));
        record.setEndTime(at("01MAR2001", "0300"));
        PrecisionNumberArray numbers;
        record.retrieveNumbers(numbers, kUnitSystemMetric);
        if (type)
            *type = record.dataBlock().typeLabel;
        std::vector<double> values;
        for (int i = 0; i < numbers.count(); ++i)
            values.push_back(numbers.at(i).value());
        return values;
    }

    GriddedPrecipMethod method{nullptr};
    GriddedPrecipSubbasin north{"North"};
    // The list holds a pointer to north, which is declared first so it exists when the list is
    // built.
    PrecipSubbasinList list{&north};
};

TEST_F(GriddedPrecipTest, AreaWeightedMeanAndDeviation) {
    // Cells of 1 and 3 km2. Mean = sum(a p) / A, deviation = sqrt(sum(a p^2) / A - mean^2).
    writeHour(1, 2.0f, 6.0f); // mean (2 + 18) / 4 = 5, variance (4 + 108) / 4 - 25 = 3
    writeHour(2, 4.0f, 4.0f); // equal cells: deviation 0
    writeHour(3, 0.0f, 8.0f); // mean 6, variance 192 / 4 - 36 = 12
    // compute reads the three hourly grids, keeps the means on north and stores the mean under
    // PRECIP-INC and the deviation under PRECIP-STAND DEV.
    ASSERT_EQ(method.compute(list), 0);
    ASSERT_EQ(north.meanValues().size(), 3u);
    std::string type;
    const auto mean = stored("PRECIP-INC", &type);
    const auto deviation = stored("PRECIP-STAND DEV");
    ASSERT_EQ(mean.size(), 3u);
    ASSERT_EQ(deviation.size(), 3u);
    EXPECT_NEAR(mean[0], 5.0, 1e-4);
    EXPECT_NEAR(deviation[0], std::sqrt(3.0), 1e-4);
    EXPECT_NEAR(mean[1], 4.0, 1e-4);
    EXPECT_EQ(deviation[1], 0.0);
    EXPECT_NEAR(mean[2], 6.0, 1e-4);
    EXPECT_NEAR(deviation[2], std::sqrt(12.0), 1e-4);
    EXPECT_EQ(type, kPerCumType);

    // The precipitation ratio scales every cell before the moments are taken.
    method.setPrecipRatio(0.5);
    ASSERT_EQ(method.compute(list), 0);
    EXPECT_NEAR(stored("PRECIP-INC")[0], 2.5, 1e-4);
    EXPECT_NEAR(stored("PRECIP-STAND DEV")[0], std::sqrt(3.0) / 2, 1e-4);
}

TEST_F(GriddedPrecipTest, MissingHourFollowsTheMissingRecordAction) {
    writeHour(1, 2.0f, 2.0f);
    writeHour(3, 8.0f, 8.0f);
    clearMessages();
    // Hour 2 was never written; with action 0 the compute stops at -1 and a critical error names
    // the missing pathname.
    EXPECT_EQ(method.compute(list), -1);
    EXPECT_EQ(listedCount("CRITICAL ERROR: Gridded data pathname not found: "
                          "/SHG/BASIN/PRECIP/01MAR2001:0100/01MAR2001:0200/RADAR/"),
              1);

    method.setMissingRecordAction(kMissingRecordSetZero);
    clearMessages();
    // Under set-zero the missing hour becomes 0 mm with one notice that is not counted as an
    // error; hours 1 and 3 keep 2 and 8.
    ASSERT_EQ(method.compute(list), 0);
    EXPECT_EQ(listedCount("No gridded precip found for time"), 1);
    EXPECT_EQ(errorCount(), 0);
    const auto mean = stored("PRECIP-INC");
    ASSERT_EQ(mean.size(), 3u);
    EXPECT_NEAR(mean[0], 2.0, 1e-4);
    EXPECT_EQ(mean[1], 0.0);
    EXPECT_NEAR(mean[2], 8.0, 1e-4);
}

TEST_F(GriddedPrecipTest, TimeShiftAndMissingData) {
    // With a shift of 60 minutes the interval ending 01:00 reads the record ending 02:00.
    writeHour(2, 1.0f, 1.0f);
    writeHour(3, 2.0f, 2.0f);
    writeHour(4, 3.0f, 3.0f);
    // The interval ending 03:00 likewise reads the record ending 04:00, so the three means are 1,
    // 2 and 3.
    method.setTimeShift(60);
    ASSERT_EQ(method.compute(list), 0);
    const auto mean = stored("PRECIP-INC");
    ASSERT_EQ(mean.size(), 3u);
    EXPECT_NEAR(mean[0], 1.0, 1e-4);
    EXPECT_NEAR(mean[2], 3.0, 1e-4);
    // The text setter refuses a shift of -1 with a message, while the integer setter used later
    // takes -30.
    EXPECT_EQ(method.setTimeShift(std::string("-1")), -1);
    EXPECT_EQ(listedCount("Invalid time shift: -1"), 1);

    // A window without any record.
    method.setTimeShift(600);
    method.setMissingRecordAction(kMissingRecordSetZero);
    clearMessages();
    EXPECT_EQ(method.compute(list), -2);
    EXPECT_EQ(listedCount("No gridded data records found in data file: " + gridFile()), 1);

    // No run window.
    QorDataManager::setDefaultEndTime(DateTime());
    EXPECT_EQ(method.compute(list), -2);
    EXPECT_EQ(listedCount("Time window not defined for gridded precip"), 1);
}

TEST_F(GriddedPrecipTest, CellAreasAreScaledToTheSubbasin) {
    struct Case {
        // Each case splits its cell total a third and two thirds over two cells; the factor is
        // subbasin area over cell total, such as 100 / 93 or 115.1 / 100, and a subbasin area of 0
        // keeps the factor at 1.
        double subbasin, cells, factor;
        bool warned;
    } cases[] = {{100.0, 93.0, 100.0 / 93.0, false},
                 {80.0, 93.0, 80.0 / 93.0, false},
                 {115.1, 100.0, 1.151, true},
                 {0.0, 93.0, 1.0, false}};
    for (const Case &c : cases) {
        std::istringstream in("Subbasin: S\n GridCell: 0 0 1 " + std::to_string(c.cells / 3) +
                              "\n GridCell: 1 0 1 " + std::to_string(2 * c.cells / 3) + "\nEnd:\n");
        GriddedPrecipSubbasin s("S");
        s.setSubbasinArea(c.subbasin);
        clearMessages();
        ASSERT_EQ(s.loadCells(in), 0);
        // Cell areas are multiplied by the factor, so the cell total comes out equal to the
        // subbasin area; of the four cases only 115.1 against 100 warns.
        EXPECT_NEAR(s.areaFactor(), c.factor, 1e-6);
        EXPECT_NEAR(s.cellAreaTotal(), c.subbasin == 0.0 ? c.cells : c.subbasin, 1e-6);
        EXPECT_NEAR(s.cells()[0]->area(), c.cells / 3 * c.factor, 1e-6);
        EXPECT_EQ(listedCount("Area of grid cells in subbasin is inconsistent with specified "
                              "subbasin area for S"),
                  c.warned ? 1 : 0);
    }
    // A subbasin that is not in the file, named in both messages.
    GriddedPrecipSubbasin south("South");
    PrecipSubbasinList other{&south};
    clearMessages();
    // The read fails with -1, logs both the subbasin's message and the general one, and the method
    // still reports its file as not read.
    EXPECT_EQ(method.readGridCellFile(other), -1);
    EXPECT_EQ(listedCount("Subbasin South is not in basin grid cell file"), 1);
    EXPECT_EQ(listedCount("Error in grid cell file: "), 1);
    EXPECT_EQ(method.gridCellFileRead(), 0);
}

TEST_F(GriddedPrecipTest, ModelFileBlock) {
    method.setMissingRecordAction(kMissingRecordSetZero);
    std::ostringstream out;
    // The block lists the file, the path and the missing-record action in words; with no shift set
    // there is no Time Shift line.
    method.print(out);
    EXPECT_EQ(out.str(), "\nMethod Parameters: Gridded Precipitation\n"
                         "     Gridded Precip File Name: " +
                             gridFile() +
                             "\n"
                             "     Gridded Precip Path: A=SHG B=BASIN C=PRECIP F=RADAR\n"
                             "     MissingRecordAction: Set data to zero\n"
                             "End:\n");
    // A nonzero shift adds a Time Shift line right after the action, which now prints as
    // Undefined.
    method.setTimeShift(-30);
    method.setMissingRecordAction(0);
    std::ostringstream shifted;
    method.print(shifted);
    EXPECT_NE(shifted.str().find("     MissingRecordAction: Undefined\n     Time Shift: -30\n"),
              std::string::npos);
}

// A gridded subbasin that keeps, per interval, the volume its cells received (mm km2).
struct VolumeSubbasin : GriddedCellSubbasin {
    std::string griddedName() const override { return "North"; }
    // Loads North's cells with GridLoader and drops the count, travel length, area total and
    // bounds it also returns.
    int loadGridCells(std::istream &in) override {
        int count = 0;
        double longest = 0, total = 0;
        GridCoordinate low, high;
        return GridLoader(in, "North", cells, count, longest, total, low, high);
    }
    // Counts calls so the test can see how often the cell areas were scaled.
    void adjustCellAreas() override { ++adjusted; }
    // Clears the volumes at the start of each compute so repeated computes do not pile up.
    int prepareGriddedCompute() override {
        volumes.clear();
        return 0;
    }
    // The volume is the sum of area × precipitation × ratio over the cells, and the step fails as
    // a whole if any one cell fails.
    int griddedStep(const GriddedRecord &record, const DateTime &time, double ratio) override {
        double volume = 0;
        for (const auto &cell : cells) {
            double p = 0;
            int missing = 0;
            if (cell->cellPrecipitation(record, time, p, missing) != 0)
                return -1;
            volume += cell->area() * p * ratio;
        }
        volumes.push_back(volume);
        return 0;
    }
    int finishGriddedCompute() override {
        // Stays 0 after a compute that fails, which the test checks.
        finished = 1;
        return 0;
    }
    GridCellList cells;
    std::vector<double> volumes;
    int adjusted = 0;
    int finished = 0;
};

TEST_F(GriddedPrecipTest, GriddedSubbasinsComputeFromGriddedRecords) {
    // Hour 2 is left out so the missing-record action decides the middle step.
    writeHour(1, 2.0f, 6.0f);
    writeHour(3, 1.0f, 1.0f);
    VolumeSubbasin sub;
    GriddedPrecip basin;
    basin.setGriddedMethod(&method);
    basin.setTimeWindow(at("01MAR2001", "0000"), at("01MAR2001", "0300"));
    // Three 60-minute steps fit the three-hour window.
    EXPECT_EQ(basin.stepCount(), 3);
    // A file that cannot be opened gives -1; the first successful read returns 1.
    EXPECT_EQ(basin.readGridCellFile({&sub}, dir_ + "/missing.grid"), -1);
    EXPECT_EQ(listedCount("Cannot open grid cell file: "), 1);
    ASSERT_EQ(basin.readGridCellFile({&sub}, dir_ + "/cells.grid"), 1);
    // Read once; later calls only scale the cells again.
    EXPECT_EQ(basin.readGridCellFile({&sub}, dir_ + "/cells.grid"), 0);
    // After the two successful reads adjustCellAreas has run once.
    EXPECT_EQ(sub.adjusted, 1);

    clearMessages();
    // With action 0 the missing hour stops the compute at -1, naming the pathname, and
    // finishGriddedCompute is not reached.
    EXPECT_EQ(basin.compute(), -1);
    EXPECT_EQ(listedCount("Gridded precipitation record not found: "
                          "/SHG/BASIN/PRECIP/01MAR2001:0100/01MAR2001:0200/RADAR/"),
              1);
    EXPECT_EQ(sub.finished, 0);

    method.setMissingRecordAction(kMissingRecordSetZero);
    clearMessages();
    // Under set-zero the missing hour gives one warning and a zero volume, and recordsFound counts
    // the two grids read.
    ASSERT_EQ(basin.compute(), 0);
    EXPECT_EQ(listedCount("No gridded precipitation record found for time"), 1);
    EXPECT_EQ(warningCount(), 1);
    EXPECT_EQ(basin.recordsFound(), 2);
    ASSERT_EQ(sub.volumes.size(), 3u);
    // Volumes 1 × 2 + 3 × 6 = 20, then 0, then 1 × 1 + 3 × 1 = 4, so the ratio passed here is 1.
    EXPECT_NEAR(sub.volumes[0], 1.0 * 2.0 + 3.0 * 6.0, 1e-4);
    EXPECT_EQ(sub.volumes[1], 0.0);
    EXPECT_NEAR(sub.volumes[2], 4.0, 1e-4);
    EXPECT_EQ(sub.finished, 1);
}

TEST_F(GriddedPrecipTest, SubbasinsComeFromTheBasinModel) {
    DefaultAttributes attributes;
    // The gridded precipitation code makes PrecipManager build a GriddedPrecipMethod.
    attributes.precipCode = kGriddedPrecipMethod;
    PrecipManager met("Radar", attributes);
    auto *gridded = dynamic_cast<GriddedPrecipMethod *>(met.precipMethod());
    ASSERT_NE(gridded, nullptr);
    BasinManager basin("Basin 1", attributes);
    HydrologicElement *north = basin.addElement("North", kElementSubbasin, 0, 0, 0, 0);
    ASSERT_NE(north, nullptr);
    ASSERT_EQ(north->setArea("4"), 0);
    ASSERT_NE(basin.addElement("Outlet", kElementJunction, 0, 0, 0, 0), nullptr);
    basin.setGridCellFileName(dir_ + "/cells.grid");

    // setSubbasins takes the basin's grid-cell file name and makes one meteorologic entry, for
    // North only, carrying its 4 km2; the junction gets none.
    gridded->setSubbasins(basin);
    EXPECT_EQ(gridded->gridCellFileName(), dir_ + "/cells.grid");
    EXPECT_EQ(met.entries().size(), 1u);
    auto *precip = dynamic_cast<GriddedPrecipSubbasin *>(
        met.findMeteorologySubbasin("North")->precipSubbasin());
    ASSERT_NE(precip, nullptr);
    EXPECT_DOUBLE_EQ(precip->subbasinArea(), 4.0);

    // The model computes its subbasins from the grid.
    gridded->setGriddedPrecipFile(gridFile());
    gridded->setGriddedPrecipPath("A=SHG B=BASIN C=PRECIP F=RADAR");
    writeHour(1, 2.0f, 6.0f);
    writeHour(2, 1.0f, 1.0f);
    writeHour(3, 1.0f, 1.0f);
    ASSERT_EQ(gridded->compute(met.selectAllPrecipSubbasins()), 0);
    // North's first hour averages to 5, as in the mean-and-deviation case.
    EXPECT_NEAR(stored("PRECIP-INC")[0], 5.0, 1e-4);
}

TEST_F(GriddedPrecipTest, TheBasinsGriddedSubbasinComputesFromTheRecords) {
    writeText(dir_ + "/cells.grid", "Subbasin: North\n"
                                    "     GridCell: 0 0 1.0 1.0 80\n"
                                    "     GridCell: 1 0 2.0 3.0 80\n"
                                    "End:\n");
    writeHour(1, 2.0f, 6.0f);
    writeHour(2, 4.0f, 4.0f);
    writeHour(3, 0.0f, 8.0f);
    DefaultAttributes attributes;
    attributes.baseflowCode = 403;
    auto owned = std::make_unique<GriddedSubbasin>("North", 0, 0, 0, 0, attributes);
    GriddedSubbasin *north = owned.get();
    ASSERT_EQ(north->setArea("4"), 0);
    ASSERT_NE(north->setLossRateMethod(207), nullptr);
    PrecisionNumberArray months;
    months.setSize(12);
    // Monthly flows of 0 keep baseflow out of the results.
    for (int m = 0; m < 12; ++m)
        months.at(m).set(0.0, 1);
    static_cast<MonthlyConstantBaseflow *>(north->baseflow())->setMonthlyFlows(months);
    auto *transform = static_cast<ModClarkTransform *>(north->transform());
    transform->setTimeOfConcentration("2");
    transform->setStorageCoefficient("1");

    // The link lets readGridCellFile hand the cells to the basin's GriddedSubbasin.
    GriddedSubbasinLink link(*north);
    GriddedPrecip gridded;
    gridded.setGriddedMethod(&method);
    gridded.setTimeWindow(at("01MAR2001", "0000"), at("01MAR2001", "0300"));
    ASSERT_EQ(gridded.readGridCellFile({&link}, dir_ + "/cells.grid"), 1);
    ASSERT_EQ(north->gridCells().size(), 2u);
    // The cells are prepared before the gridded compute runs through them.
    ASSERT_EQ(north->prepareCells(0), 0);
    ASSERT_EQ(gridded.compute(), 0) << (messageList().empty() ? "" : messageList().back());
    // The same closed forms as on the meteorologic side: mean 5, 4, 6 and deviation
    // sqrt(3), 0, sqrt(12).
    const auto &mean = north->meanPrecipitation();
    const auto &deviation = north->precipitationDeviation();
    ASSERT_EQ(mean.size(), 3u);
    EXPECT_NEAR(mean[0], 5.0, 1e-4);
    EXPECT_NEAR(mean[1], 4.0, 1e-4);
    EXPECT_NEAR(mean[2], 6.0, 1e-4);
    EXPECT_NEAR(deviation[0], std::sqrt(3.0), 1e-4);
    EXPECT_EQ(deviation[1], 0.0);
    EXPECT_NEAR(deviation[2], std::sqrt(12.0), 1e-4);
    // A curve number of 80 holds back the first 12.7 mm: no excess in three hours of 15 mm.
    EXPECT_EQ(north->meanExcess()[0], 0.0);
}

// The meteorologic model's grid cells route through the modified Clark cell registered as
// their routing: the west cell (travel length 1 of 2, 1 km2, Tc 2 h, R 1 h) passes 2/3 of an
// hour's inflow one hour later.
TEST_F(GriddedPrecipTest, GridCellsRouteThroughTheModifiedClarkCell) {
    // Only hour 1 is written; readIntervalRecord below reads it.
    writeHour(1, 2.0f, 6.0f);
    DefaultAttributes attributes;
    attributes.lossCode = 203;
    GriddedSubbasin owner("North", 0, 0, 0, 0, attributes);
    // Zero initial loss and zero constant rate make all precipitation excess.
    static_cast<InitialConstantLoss *>(owner.lossRate())->setInitialLoss("0");
    static_cast<InitialConstantLoss *>(owner.lossRate())->setConstantLossRate("0");
    auto *transform = static_cast<ModClarkTransform *>(owner.transform());
    transform->setTimeOfConcentration("2");
    transform->setStorageCoefficient("1");
    std::ifstream in(dir_ + "/cells.grid");
    GridCellList cells;
    int count = 0;
    double longest = 0, total = 0;
    GridCoordinate low, high;
    ASSERT_EQ(GridLoader(in, "North", cells, count, longest, total, low, high), 0);
    BasinGridCell &west = *cells[0];
    // Loss and routing are built per cell from the subbasin's methods at 60 minutes; routing also
    // takes the file's longest travel length, 2.
    ASSERT_EQ(west.createLoss(*owner.lossRate(), 60), 0);
    ASSERT_EQ(west.createRouting(*transform, longest, 60), 0);
    ASSERT_EQ(west.setStartState(0), 0);
    GriddedRecord record;
    ASSERT_EQ(method.readIntervalRecord(record, at("01MAR2001", "0100"), 60), 0);
    double p = 0, e = 0, q = -1;
    int missing = 0;
    // Ratio 1 takes the west cell's 2 mm as excess; the reservoir gives no outflow in the first
    // hour.
    ASSERT_EQ(west.computeStep(record, at("01MAR2001", "0100"), 1.0, p, e, q, missing), 0);
    EXPECT_NEAR(e, 2.0, 1e-4);
    EXPECT_EQ(q, 0.0);
    EXPECT_NEAR(west.routedOutflow(), 0.0, 1e-12);
    // A second step at ratio 0 adds no rain; q is 2/3 of the first hour's inflow, 2 mm / 60 min ×
    // 1 km2 × 16.667 = 0.55557 m3/s, so 0.37038; 16.667 is 1000 m3 per mm on a km2 spread over 60
    // seconds.
    ASSERT_EQ(west.computeStep(record, at("01MAR2001", "0100"), 0.0, p, e, q, missing), 0);
    EXPECT_NEAR(q, 2.0 / 3.0 * (2.0 / 60.0 * 1.0 * 16.667), 1e-5);
    std::ostringstream state;
    west.print(state);
    // The printed state opens with the cell's coordinates and its loss and routing entries.
    EXPECT_EQ(state.str().rfind("  GridCell: 0 0 Initial+Constant: 0 ModClark: 3 ", 0), 0u)
        << state.str();
    // Without a routing maker createRouting fails with -1; the maker is put back because it is a
    // shared setting.
    setGridCellRoutingMaker(nullptr);
    EXPECT_EQ(west.createRouting(*transform, longest, 60), -1);
    setGridCellRoutingMaker(&makeModClarkCellRouting);
}

// The whole road of a gridded subbasin: cells from the grid-cell file, precipitation from the
// gridded records, each cell's excess through its reservoir and lag, the baseflow, the stored
// outflow, and the element compute that finds the subbasin computed.
//
// Tc 2 h, R 1 h, steps of 1 h: c = 2/3; the west cell (travel length 1 of 2, 1 km2) waits
// 60 minutes, the east cell (2 of 2, 3 km2) 120. The first hour brings 2 and 6 mm, all excess:
// inflows 2/60 x 1 x 16.667 = 0.55557 and 6/60 x 3 x 16.667 = 5.0001 m3/s. Direct runoff at
// 1 h: 0; at 2 h: the west cell's 2/3 x 0.55557 = 0.370378; at 3 h: a third of that,
// 0.123459, plus the east cell's 2/3 x 5.0001 = 3.333400.
TEST_F(GriddedPrecipTest, GriddedSubbasinRunsEndToEnd) {
    writeHour(1, 2.0f, 6.0f);
    // Hours 2 and 3 are dry, so the runoff after hour 1 comes only from routing.
    writeHour(2, 0.0f, 0.0f);
    writeHour(3, 0.0f, 0.0f);
    DefaultAttributes attributes;
    attributes.lossCode = 203;
    attributes.baseflowCode = 403;
    auto owned = std::make_unique<GriddedSubbasin>("North", 0, 0, 0, 0, attributes);
    GriddedSubbasin &north = *owned;
    ASSERT_EQ(north.setArea("4"), 0);
    auto *loss = static_cast<InitialConstantLoss *>(north.lossRate());
    loss->setInitialLoss("0");
    loss->setConstantLossRate("0");
    auto *transform = static_cast<ModClarkTransform *>(north.transform());
    transform->setTimeOfConcentration("2");
    transform->setStorageCoefficient("1");
    PrecisionNumberArray months;
    months.setSize(12);
    for (int m = 0; m < 12; ++m)
        months.at(m).set(1.5, 1);
    static_cast<MonthlyConstantBaseflow *>(north.baseflow())->setMonthlyFlows(months);

    GriddedSubbasinLink link(north);
    GriddedPrecip gridded;
    gridded.setGriddedMethod(&method);
    gridded.setTimeWindow(at("01MAR2001", "0000"), at("01MAR2001", "0300"));
    ASSERT_EQ(gridded.readGridCellFile({&link}, dir_ + "/cells.grid"), 1);
    clearMessages();
    // validate must pass and prepareCompute must set up the cells before the gridded compute fills
    // the direct runoff.
    EXPECT_EQ(north.validate(), 0) << (messageList().empty() ? "" : messageList().back());
    int fresh = 0;
    ASSERT_EQ(north.prepareCompute(fresh), 0);
    ASSERT_EQ(gridded.compute(), 0) << (messageList().empty() ? "" : messageList().back());
    // Four entries: the start of the window and the ends of the three steps.
    const std::vector<double> direct{0.0, 0.0, 0.370378, 0.123459 + 3.333400};
    ASSERT_EQ(north.directRunoff().size(), direct.size());
    for (std::size_t i = 0; i < direct.size(); ++i)
        EXPECT_NEAR(north.directRunoff()[i], direct[i], 1e-5) << i;

    // The element compute finds the subbasin already computed by the gridded pass and stores its
    // series.
    EXPECT_EQ(north.compute(), 0);
    EXPECT_EQ(north.isComputed(), 1);
    const auto outflow = stored("FLOW");
    const auto base = stored("FLOW-BASE");
    const auto excess = stored("PRECIP-EXCESS");
    ASSERT_EQ(outflow.size(), 3u);
    ASSERT_EQ(base.size(), 3u);
    ASSERT_EQ(excess.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Stored outflow leaves out the start entry, so step i matches direct runoff i + 1 plus
        // the 1.5 baseflow.
        EXPECT_NEAR(outflow[i], direct[i + 1] + 1.5, 1e-4) << i;
        EXPECT_NEAR(base[i], 1.5, 1e-6) << i;
    }
    EXPECT_NEAR(excess[0], 5.0, 1e-4); // (1 x 2 + 3 x 6) / 4
    EXPECT_EQ(excess[1], 0.0);
}

// The same gridded subbasin in a basin model, computed as a run computes: its cells read for
// the basin, the basin prepared, the gridded precipitation computed, then the network, whose
// sink takes the subbasin's outflow.
TEST_F(GriddedPrecipTest, ABasinsGriddedSubbasinFeedsTheNetwork) {
    // The same grids and parameters as the end-to-end case, but with zero baseflow so the sink
    // sees only direct runoff.
    writeHour(1, 2.0f, 6.0f);
    writeHour(2, 0.0f, 0.0f);
    writeHour(3, 0.0f, 0.0f);
    DefaultAttributes attributes;
    attributes.lossCode = 203;
    attributes.transformCode = 306;
    attributes.baseflowCode = 403;
    BasinManager basin("Basin 1", attributes);
    auto *north = dynamic_cast<GriddedSubbasin *>(
        basin.addElement("North", kElementSubbasin, 0, 0, 0, 0));
    ASSERT_NE(north, nullptr);
    ASSERT_NE(basin.addElement("Outlet", kElementSink, 0, 0, 0, 0), nullptr);
    ASSERT_EQ(basin.linkElements("North", "Outlet"), 0);
    ASSERT_EQ(north->setArea("4"), 0);
    static_cast<InitialConstantLoss *>(north->lossRate())->setInitialLoss("0");
    static_cast<InitialConstantLoss *>(north->lossRate())->setConstantLossRate("0");
    static_cast<ModClarkTransform *>(north->transform())->setTimeOfConcentration("2");
    static_cast<ModClarkTransform *>(north->transform())->setStorageCoefficient("1");
    PrecisionNumberArray months;
    months.setSize(12);
    for (int m = 0; m < 12; ++m)
        months.at(m).set(0.0, 1);
    static_cast<MonthlyConstantBaseflow *>(north->baseflow())->setMonthlyFlows(months);

    GriddedPrecip gridded;
    gridded.setGriddedMethod(&method);
    gridded.setTimeWindow(at("01MAR2001", "0000"), at("01MAR2001", "0300"));
    // A missing cell file gives -1; the real one returns 1.
    EXPECT_EQ(gridded.readBasinGridCells(basin, dir_ + "/missing.grid"), -1);
    ASSERT_EQ(gridded.readBasinGridCells(basin, dir_ + "/cells.grid"), 1);
    int fresh = 0;
    // The order follows a run: cells read, basin prepared, gridded precipitation computed, then
    // flows through the network.
    ASSERT_EQ(basin.prepareCompute(fresh), 0)
        << (messageList().empty() ? "" : messageList().back());
    ASSERT_EQ(gridded.compute(), 0) << (messageList().empty() ? "" : messageList().back());
    ASSERT_EQ(basin.computeFlows(1), 0) << (messageList().empty() ? "" : messageList().back());
    EXPECT_EQ(north->isComputed(), 1);
    TimeSeriesRecord sink;
    sink.setPartB("Outlet");
    sink.setPartC("FLOW");
    sink.setStartTime(at("01MAR2001", "0100"));
    sink.setEndTime(at("01MAR2001", "0300"));
    PrecisionNumberArray values;
    sink.retrieveNumbers(values, kUnitSystemMetric);
    // The sink's flow has one value per hour ending 01:00, 02:00 and 03:00.
    ASSERT_EQ(values.count(), 3);
    // The closed form of the end-to-end test above.
    EXPECT_NEAR(values.at(0).value(), 0.0, 1e-6);
    EXPECT_NEAR(values.at(1).value(), 0.370378, 1e-5);
    EXPECT_NEAR(values.at(2).value(), 0.123459 + 3.333400, 1e-5);

    // A gridded subbasin deleted from the basin after its cells were read is never reached.
    ASSERT_EQ(basin.deleteElement(north), 0);
    // With the subbasin gone the gridded compute still returns 0.
    ASSERT_EQ(gridded.compute(), 0);
}

} // namespace
