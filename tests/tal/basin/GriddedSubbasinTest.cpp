// The gridded subbasin: cells scaled to the subbasin's area, cell losses made from the
// subbasin's loss method, and the area-weighted precipitation, its spread and the excess.
#include "tal/basin/BasinFile.h"
#include "tal/basin/BasinManager.h"
#include "tal/basin/GriddedSubbasin.h"
#include "tal/methods/InitialConstantLoss.h"
#include "tal/methods/SCSCurveNumberLoss.h"

#include "BasinTestSupport.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using namespace tal;
using basintest::BasinTest;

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
    std::unique_ptr<GriddedSubbasin> make(const char *area, int lossCode) {
        DefaultAttributes defaults;
        defaults.lossCode = lossCode;
        auto sub = std::make_unique<GriddedSubbasin>("Grid-1", 0, 0, 0, 0, defaults);
        sub->setArea(area);
        return sub;
    }
    bool listHas(const std::string &text) {
        for (const std::string &message : messageList())
            if (message.find(text) != std::string::npos)
                return true;
        return false;
    }
    const DateTime time{"01JAN2000", "0100", kGranularityMinute};
};

TEST_F(GriddedSubbasinTest, MeanAndSpreadOfTheCellsPrecipitation) {
    auto sub = make("8", InitialConstantLoss::kCode);
    auto *loss = static_cast<InitialConstantLoss *>(sub->lossRate());
    loss->setInitialLoss("0");
    loss->setConstantLossRate("4");
    std::vector<SubbasinGridCell> cells;
    cells.push_back(cell(1, 1, 2.0));
    cells.push_back(cell(2, 1, 6.0));
    ASSERT_EQ(sub->loadGridCells(std::move(cells)), 0);
    ASSERT_EQ(sub->prepareCells(0), 0);
    ASSERT_EQ(sub->prepareGriddedCompute(3), 0);
    ASSERT_EQ(sub->computeInterval({10.0, 20.0}, time, 1.0), 0);
    EXPECT_DOUBLE_EQ(sub->meanPrecipitation()[0], 17.5);
    EXPECT_NEAR(sub->precipitationDeviation()[0], std::sqrt(325.0 - 306.25), 1e-9); // 4.33
    // Excess 6 and 16 mm (4 mm lost in the hour), weighted 2 : 6.
    EXPECT_DOUBLE_EQ(sub->meanExcess()[0], (2.0 * 6.0 + 6.0 * 16.0) / 8.0);
    // Equal depths: no spread. A missing cell counts as zero, with a warning.
    ASSERT_EQ(sub->computeInterval({5.0, 5.0}, time, 1.0), 0);
    EXPECT_EQ(sub->precipitationDeviation()[1], 0.0);
    ASSERT_EQ(sub->computeInterval({kMissingValue, 8.0}, time, 0.5), 0);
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
    sub->setLossRateMethod(207); // gridded SCS needs each cell's curve number
    std::vector<SubbasinGridCell> cells;
    cells.push_back(cell(4, 5, 4.0, 75.0));
    cells.push_back(cell(4, 6, 4.0)); // none
    EXPECT_EQ(sub->loadGridCells(std::move(cells)), 0);
    EXPECT_TRUE(listHas("Invalid curve number for cell 4,6"));
    EXPECT_TRUE(listHas("Data error in subbasin Grid-2"));
    EXPECT_TRUE(sub->flagsSet());
    EXPECT_EQ(sub->prepareCells(0), -1);
    EXPECT_EQ(sub->setGridCellParameter(13, 1.0), 0);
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
    static_cast<InitialConstantLoss *>(first->lossRate())->setInitialLoss("10");
    static_cast<InitialConstantLoss *>(first->lossRate())->setConstantLossRate("1");
    ASSERT_EQ(first->loadGridCells(makeCells()), 0);
    ASSERT_EQ(first->prepareCells(0), 0);
    first->prepareGriddedCompute(1);
    ASSERT_EQ(first->computeInterval({2.0, 4.0, 6.0}, time, 1.0), 0);
    std::ostringstream out;
    first->writeState(out);
    EXPECT_NE(out.str().find("  GridCell: 2 1 Initial+Constant: 6\n"), std::string::npos);

    // The second cell's line names another cell: skipped; the others load.
    std::string text = out.str();
    text.replace(text.find("GridCell: 2 1"), 13, "GridCell: 9 9");
    auto second = make("12", InitialConstantLoss::kCode);
    static_cast<InitialConstantLoss *>(second->lossRate())->setInitialLoss("10");
    static_cast<InitialConstantLoss *>(second->lossRate())->setConstantLossRate("1");
    ASSERT_EQ(second->loadGridCells(makeCells()), 0);
    std::istringstream in(text.substr(text.find('\n', 1) + 1));
    ASSERT_EQ(second->readState(in), 0);
    ASSERT_EQ(second->prepareCells(1), 0);
    auto remaining = [&](int i) {
        return static_cast<GridCellInitialConstantLoss &>(*second->gridCells()[i].loss)
            .remainingInitialLoss();
    };
    EXPECT_DOUBLE_EQ(remaining(0), 8.0);
    EXPECT_DOUBLE_EQ(remaining(1), 10.0);
    EXPECT_DOUBLE_EQ(remaining(2), 4.0);
}

TEST_F(GriddedSubbasinTest, BasinFileBlocksMakeGriddedSubbasins) {
    const std::string path = dir_ + "/g.basin";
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
    EXPECT_NE(text.find("     Initial Abstraction Ratio: 0.15\n"), std::string::npos);
}

} // namespace
