// GriddedSubbasin: a subbasin divided into the cells of the precipitation grid; each cell
// computes its own excess with its own loss state, and the subbasin keeps the area-weighted
// means.
#pragma once

#include "tal/basin/Subbasin.h"
#include "tal/methods/GridCellLoss.h"

#include <memory>
#include <string>
#include <vector>

namespace tal {

// One cell of a gridded subbasin as the grid-cell file gives it.
struct SubbasinGridCell {
    int column = 0;
    int row = 0;
    double travelLength = 0.0;
    double area = 0.0;                 // km2
    double curveNumber = kMissingValue; // for the gridded SCS loss
    std::string soilMoistureUnit;
    std::unique_ptr<GridCellLoss> loss;
};

class GriddedSubbasin : public Subbasin {
public:
    static constexpr int kModClarkCode = 306;
    GriddedSubbasin(const std::string &name, double canvasX, double canvasY, double fromCanvasX,
                    double fromCanvasY, const DefaultAttributes &defaults);
    // No cells: they come from the grid-cell file again.
    GriddedSubbasin(const GriddedSubbasin &other);
    int kind() const override { return kElementGriddedSubbasin; }

    // The cells of the grid-cell file's block of this subbasin: 0, or -1 when there are none
    // or their total area is 0.
    int loadGridCells(std::vector<SubbasinGridCell> cells);
    // Scales the cells to the subbasin's area and makes their losses: 0, or -1 with
    // "Data error in subbasin %s" (the flags then stay set).
    int adjustGridCells();
    // The cells' part of a compute's preparation: adjusts when something changed, then starts
    // every cell's loss; the first negative result.
    int prepareCells(int startFromState);
    int setGridCellParameter(int code, double value) override;
    // One "  GridCell: column row" line per cell with its loss state, then the baseflow's.
    void writeState(std::ostream &out) override;
    // Cell lines go to the cells in order; a line whose indices are not those of the cell at
    // its place, or beyond the last cell, is skipped. 0.
    int readState(std::istream &in) override;
    void areaChanged() override;
    void lossRateChanged() override;
    void transformChanged() override;

    // The run: intervals of the window, then one call per interval with the precipitation of
    // every cell in order (mm, missing -1e38) already in place.
    int prepareGriddedCompute(int intervalCount);
    int computeInterval(const std::vector<double> &cellPrecipitation, const DateTime &time,
                        double factor);

    const std::vector<SubbasinGridCell> &gridCells() const { return cells_; }
    double totalCellArea() const { return totalCellArea_; }
    double largestTravelLength() const { return largestTravelLength_; }
    const PrecisionNumber &areaRatio() const { return areaRatio_; }
    // Per interval of the run: area-weighted mean precipitation, its standard deviation over
    // the cells, and the area-weighted mean excess (mm).
    const std::vector<double> &meanPrecipitation() const { return mean_; }
    const std::vector<double> &precipitationDeviation() const { return deviation_; }
    const std::vector<double> &meanExcess() const { return excess_; }
    int flagsSet() const { return areaChanged_ || lossChanged_ || transformChanged_; }

private:
    std::vector<SubbasinGridCell> cells_;
    PrecisionNumber areaRatio_;
    int lowerColumn_ = 0, lowerRow_ = 0, upperColumn_ = 0, upperRow_ = 0;
    int areaChanged_ = 1;
    int lossChanged_ = 1;
    int transformChanged_ = 1;
    double largestTravelLength_ = kMissingValue;
    double totalCellArea_ = kMissingValue;
    int step_ = 0;
    std::size_t k_ = 0;
    std::vector<double> mean_;
    std::vector<double> deviation_;
    std::vector<double> excess_;
};


} // namespace tal
