// The grid-cell file and grid cells: loading a subbasin's cells, the storm cell offsets, column
// orders and the precipitation a cell takes from a gridded record.
#include "GridTestSupport.h"

#include "tal/core/Messages.h"
#include "tal/core/TimeSeries.h"
#include "tal/met/GridCells.h"
#include "tal/methods/GriddedSCSLoss.h"
#include "tal/methods/LossRateMethod.h"
#include "tal/methods/MethodOwner.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace tal;

// Grid offsets, the missing-record action and the message list are shared settings that loading
// and cellPrecipitation read or write, so each test starts and ends with them reset.
class GridCellFile : public ::testing::Test {
protected:
    void SetUp() override {
        clearMessages();
        setGridOffsets(0, 0);
        setMissingRecordAction(0);
    }
    void TearDown() override {
        setGridOffsets(0, 0);
        setMissingRecordAction(0);
        clearMessages();
    }
    int load(const std::string &text, const std::string &subbasin) {
        std::istringstream in(text);
        // GridLoader fills the fixture's cell list, count, longest travel length, total area and
        // lowest and highest coordinates; it returns 0 on success and -1 on a refused file.
        return GridLoader(in, subbasin, cells, count, longest, areaTotal, lowest, highest);
    }
    bool lastMessageHas(const std::string &text) const {
        // Only the newest message is checked, so a case's own message must be the last one logged.
        return !messageList().empty() && messageList().back().find(text) != std::string::npos;
    }

    GridCellList cells;
    int count = -1;
    double longest = -1, areaTotal = -1;
    GridCoordinate lowest, highest;
};

// By default the columns are x, y, travel length, area and an optional curve number; North has
// three cells and South one.
const char *const kTwoSubbasins = "Subbasin: North\n"
                                  "     GridCell: 10 20 4.5 1.25 80\n"
                                  "     GridCell: 11 20 7.0 0.75\n"
                                  "     GridCell: 12 22 2.0 2.0 75\n"
                                  "End:\n\n"
                                  "Subbasin: South\n"
                                  "     GridCell: 3 4 1.0 1.0\n"
                                  "End:\n";

TEST_F(GridCellFile, LoadsTheCellsOfTheWantedSubbasin) {
    // The subbasin name is matched without regard to case, so "NORTH" finds "North".
    ASSERT_EQ(load(kTwoSubbasins, "NORTH"), 0);
    ASSERT_EQ(count, 3);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0]->x, 10);
    EXPECT_EQ(cells[0]->y, 20);
    EXPECT_DOUBLE_EQ(cells[0]->travelLength(), 4.5);
    EXPECT_DOUBLE_EQ(cells[0]->area(), 1.25);
    EXPECT_DOUBLE_EQ(cells[0]->curveNumber(), 80.0);
    // A cell line without a fifth value leaves the curve number at kMissingValue.
    EXPECT_EQ(cells[1]->curveNumber(), kMissingValue);
    EXPECT_DOUBLE_EQ(longest, 7.0);
    // Areas 1.25 + 0.75 + 2.0 = 4.0; the longest travel length is the second cell's 7.0, and
    // lowest and highest are taken per axis, (10, 20) and (12, 22).
    EXPECT_DOUBLE_EQ(areaTotal, 4.0);
    EXPECT_EQ(lowest.x, 10);
    EXPECT_EQ(lowest.y, 20);
    EXPECT_EQ(highest.x, 12);
    EXPECT_EQ(highest.y, 22);

    // Read again for the other subbasin: the same stream from its start.
    ASSERT_EQ(load(kTwoSubbasins, "South"), 0);
    // The second load replaces the first: one cell whose area 1.0 is the whole total.
    EXPECT_EQ(count, 1);
    EXPECT_DOUBLE_EQ(areaTotal, 1.0);
}

TEST_F(GridCellFile, RefusesBadFilesWithTheirMessages) {
    // In order: a subbasin missing from the file, a Reach block, a storm cell with one number, a
    // basin cell with one number, grid cells under a storm cell with no basin cell, a three-label
    // order, an unknown label, six labels, a three-value cell line, a six-value one, and five
    // values against a four-label order.
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"Subbasin: B\n GridCell: 1 2 3 4\nEnd:\n", "Subbasin A is not in basin grid cell file"},
        {"Reach: R\nEnd:\nSubbasin: A\nEnd:\n", "Invalid basin cell file"},
        {"StormCell: 105\nEnd:\nSubbasin: A\nEnd:\n", "Invalid Storm Cell entry"},
        {"StormCell: 105 230\nBasinCell: 100\nEnd:\nSubbasin: A\nEnd:\n",
         "Invalid basin cell entry"},
        {"StormCell: 105 230\nEnd:\nSubbasin: A\n GridCell: 1 2 3 4\nEnd:\n",
         "Basin cell coordinates must be defined to use storm cell option"},
        {"ParameterOrder: xCoord yCoord Area\nEnd:\nSubbasin: A\nEnd:\n",
         "Invalid parameter order entry"},
        {"ParameterOrder: xCoord yCoord Area Depth\nEnd:\nSubbasin: A\nEnd:\n",
         "Unknown parameter label"},
        // Only five values of a line are kept: a sixth column could never be honoured.
        {"ParameterOrder: xCoord yCoord TravelLength Area ScsCN SmaUnit\nEnd:\n"
         "Subbasin: A\n GridCell: 1 2 3 4 50 unit1\nEnd:\n",
         "Too many labels on parameter order entry"},
        {"Subbasin: A\n GridCell: 3 4 0.25\nEnd:\n",
         "Invalid grid cell entry in basin grid cell file for subbasin A"},
        {"Subbasin: A\n GridCell: 3 4 0.25 1 2 3\nEnd:\n", "Invalid grid cell entry"},
        {"ParameterOrder: xCoord yCoord Area TravelLength\nEnd:\n"
         "Subbasin: A\n GridCell: 3 4 0.25 12.0 80\nEnd:\n",
         "Invalid grid cell entry"},
    };
    // Clearing per case makes errorCount count that case's errors alone, which must be exactly
    // one.
    for (const Case &c : cases) {
        clearMessages();
        EXPECT_EQ(load(c.text, "A"), -1) << c.text;
        EXPECT_TRUE(lastMessageHas(c.message)) << c.text;
        EXPECT_EQ(errorCount(), 1) << c.text;
    }
}

TEST_F(GridCellFile, ColumnOrderAndStormCell) {
    // ParameterOrder moves area to the third column and travel length to the fourth.
    ASSERT_EQ(load("ParameterOrder: xCoord yCoord Area TravelLength\nEnd:\n"
                   "StormCell: 105 230\nBasinCell: 100 200\nEnd:\n"
                   "Subbasin: A\n GridCell: 3 4 0.25 12.0\nEnd:\n",
                   "A"),
              0);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_DOUBLE_EQ(cells[0]->area(), 0.25);
    EXPECT_DOUBLE_EQ(cells[0]->travelLength(), 12.0);
    // Offsets are the storm cell less the basin cell: 105 − 100 = 5 and 230 − 200 = 30.
    EXPECT_EQ(gridOffsetX(), 5);
    EXPECT_EQ(gridOffsetY(), 30);

    // SmaUnit reads its column as text, the soil-moisture unit, and x and y may come in either
    // order.
    ASSERT_EQ(load("ParameterOrder: SmaUnit yCoord xCoord Area\nEnd:\n"
                   "Subbasin: A\n GridCell: unitA 4 3 0.5\nEnd:\n",
                   "A"),
              0);
    EXPECT_EQ(cells[0]->soilMoistureUnit(), "unitA");
    EXPECT_EQ(cells[0]->x, 3);
    EXPECT_EQ(cells[0]->y, 4);
    // The storm cell of the earlier file does not carry to this one.
    EXPECT_EQ(gridOffsetX(), 0);
    EXPECT_EQ(gridOffsetY(), 0);
}

TEST_F(GridCellFile, CellPrecipitationFollowsOffsetsAndMissingAction) {
    // A 3 by 2 grid from (100, 200); one missing cell.
    const float missing = static_cast<float>(kMissingValue);
    // Row by row from (100, 200): (100,200)=1, (101,200)=2, (102,200)=3, then (100,201)=4,
    // (101,201) missing, (102,201)=6.
    const auto image =
        grid_test::makeGrid(63, 100, 200, 3, 2, {1.0f, 2.0f, 3.0f, 4.0f, missing, 6.0f});
    GriddedRecord record;
    ASSERT_EQ(record.takeRecord(image.header.data(), 63, 63, image.data.data(),
                                static_cast<int>(image.data.size())),
              0);
    // Storm cell (102, 201) less basin cell (2, 1) gives offsets (100, 200), added to each cell's
    // x and y; cell (1, 1) lands on the missing value and (5, 5) at (105, 205), off the grid.
    ASSERT_EQ(load("StormCell: 102 201\nBasinCell: 2 1\nEnd:\n"
                   "Subbasin: A\n GridCell: 0 0 1 1\n GridCell: 2 0 1 1\n"
                   " GridCell: 1 1 1 1\n GridCell: 5 5 1 1\nEnd:\n",
                   "A"),
              0);
    const DateTime t("01Mar2001", "0100", kGranularityMinute);
    double p = -1;
    int missingCount = 0;
    // Cell (0, 0) is looked up at (100, 200), cell (2, 0) at (102, 200).
    ASSERT_EQ(cells[0]->cellPrecipitation(record, t, p, missingCount), 0);
    EXPECT_DOUBLE_EQ(p, 1.0);
    ASSERT_EQ(cells[1]->cellPrecipitation(record, t, p, missingCount), 0);
    EXPECT_DOUBLE_EQ(p, 3.0);

    // A missing cell and a cell off the grid are errors unless missing data are set to zero.
    clearMessages();
    EXPECT_EQ(cells[2]->cellPrecipitation(record, t, p, missingCount), -1);
    EXPECT_TRUE(lastMessageHas("Invalid or missing precipitation data for grid cell: 1, 1"));
    EXPECT_EQ(cells[3]->cellPrecipitation(record, t, p, missingCount), -1);
    setMissingRecordAction(kMissingRecordSetZero);
    ASSERT_EQ(cells[2]->cellPrecipitation(record, t, p, missingCount), 0);
    EXPECT_EQ(p, 0.0);
    ASSERT_EQ(cells[3]->cellPrecipitation(record, t, p, missingCount), 0);
    // missingCount is the caller's running total across calls; after the four calls on the missing
    // and off-grid cells it stands at 2.
    EXPECT_EQ(missingCount, 2);
    // A record without data gives zero but is not counted per cell.
    GriddedRecord empty;
    // A GriddedRecord with no data gives 0 precipitation for any cell and leaves the count alone.
    ASSERT_EQ(cells[0]->cellPrecipitation(empty, t, p, missingCount), 0);
    EXPECT_EQ(p, 0.0);
    EXPECT_EQ(missingCount, 2);
}

// A subbasin loss method that only answers its code, and a cell loss that records its set-up.
struct Owner : MethodOwner {
    // Owner with a fixed name "A", 1 km2 and not computed; the change callbacks do nothing and
    // ownerOutflowRecord hands out its own member.
    std::string ownerName() const override { return "A"; }
    double ownerAreaKm2() const override { return 1.0; }
    int ownerIsComputed() const override { return 0; }
    TimeSeriesRecord &ownerOutflowRecord() override { return outflow; }
    void lossRateChanged() override {}
    void transformChanged() override {}
    void baseflowChanged() override {}
    TimeSeriesRecord outflow;
};

TEST_F(GridCellFile, CellLossByTheSubbasinMethod) {
    // Cell (3, 4) has curve number 0 and cell (5, 6) has 72.5.
    ASSERT_EQ(load("Subbasin: A\n GridCell: 3 4 1 1 0\n GridCell: 5 6 1 1 72.5\nEnd:\n", "A"), 0);
    Owner owner;
    GriddedSCSLoss gridded(owner);
    // Code 201 gives a loss method that is not GriddedSCSLoss, and createLoss refuses it.
    auto other = makeLossRateMethod(201, owner);
    ASSERT_NE(other, nullptr);

    EXPECT_EQ(cells[0]->createLoss(*other, 60), -1);
    EXPECT_TRUE(lastMessageHas("Invalid loss rate method for BasinGridCell"));
    EXPECT_EQ(cells[0]->createLoss(gridded, 60), -1);
    // With the gridded SCS method a curve number of 0 is refused, and the message names the cell
    // by x,y.
    EXPECT_TRUE(lastMessageHas("Invalid curve number for cell 3,4"));

    // The gridded curve number takes the cell's own curve number (ratio 0.2, scale 1 unset).
    ASSERT_EQ(cells[1]->createLoss(gridded, 60), 0);
    auto *scs = dynamic_cast<GridCellSCSLoss *>(cells[1]->loss());
    ASSERT_NE(scs, nullptr);
    EXPECT_NEAR(scs->curveNumber(), 72.5, 1e-9);
    // 1000 / 72.5 − 10 = 3.7931 inches of storage; times 0.2 is 0.7586 inches, and times 25.4
    // gives about 19.27 mm.
    EXPECT_NEAR(scs->initialAbstraction(), 0.2 * (1000.0 / 72.5 - 10.0) * 25.4, 1e-9);
    // Asked again, the cell keeps its SCS loss object.
    ASSERT_EQ(cells[1]->createLoss(gridded, 60), 0);
    EXPECT_EQ(cells[1]->loss(), scs);
    ASSERT_EQ(cells[1]->createLoss(*other, 60), -1);
    // Asking with a method it refuses drops the loss the cell had, leaving nullptr.
    EXPECT_EQ(cells[1]->loss(), nullptr);
}

} // namespace
