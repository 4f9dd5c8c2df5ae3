// GriddedSubbasin: a subbasin divided into the cells of the precipitation grid; each cell
// computes its own excess with its own loss state and routes it through its own modified Clark
// reservoir and lag; the subbasin keeps the area-weighted means and the summed runoff.
#pragma once

#include "tal/basin/Subbasin.h"
#include "tal/methods/GridCellLoss.h"
#include "tal/methods/ModClarkTransform.h"
#include "tal/methods/SMALoss.h"

#include <array>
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
    std::unique_ptr<ModClarkCell> routing;
};

class GriddedSubbasin : public Subbasin {
public:
    static constexpr int kModClarkCode = 306;
    GriddedSubbasin(const std::string &name, double canvasX, double canvasY, double fromCanvasX,
                    double fromCanvasY, const DefaultAttributes &defaults);
    // No cells: they come from the grid-cell file again.
    GriddedSubbasin(const GriddedSubbasin &other);
    // From a plain subbasin: its common part, flow ratio and methods; a Clark transform's
    // Tc and R carry over to the modified Clark transform, any other transform leaves them
    // unset.
    explicit GriddedSubbasin(const Subbasin &plain);
    int kind() const override { return kElementGriddedSubbasin; }

    // The cells of the grid-cell file's block of this subbasin: 0, or -1 when there are none
    // or their total area is 0.
    int loadGridCells(std::vector<SubbasinGridCell> cells);
    // Scales the cells to the subbasin's area, makes their losses and their routing: 0, or -1
    // with "Data error in subbasin %s" (the flags then stay set).
    int adjustGridCells();
    // The cells' part of a compute's preparation: adjusts when something changed, then starts
    // every cell's loss and routing; the first negative result.
    int prepareCells(int startFromState);
    // The cells, then the baseflow; the subbasin's own loss and transform do not compute.
    int prepareCompute(int &startState) override;
    // The subbasin's checks, and the cells' travel lengths once there are cells.
    int validate() override;
    // Finds the subbasin computed by the gridded precipitation; an error when it was not.
    int compute() override;
    void clearResults() override;
    int setGridCellParameter(int code, double value) override;
    // One "  GridCell: column row" line per cell with its loss and routing state, then the
    // baseflow's.
    void writeState(std::ostream &out) override;
    // Cell lines go to the cells in order; a line whose indices are not those of the cell at
    // its place, or beyond the last cell, is skipped. 0.
    int readState(std::istream &in) override;
    void areaChanged() override;
    void lossRateChanged() override;
    void transformChanged() override;

    // The run, driven by the gridded precipitation: the series and arrays of the window; then
    // one call per interval with the precipitation of every cell in order (mm, missing
    // -1e38, counted and taken as 0); then the stores, the baseflow, the flow ratios and the
    // blending. Each answers 0 or a negative failure.
    int prepareGriddedCompute();
    int computeInterval(const std::vector<double> &cellPrecipitation, const DateTime &time,
                        double factor);
    int finishGriddedCompute();

    const std::vector<SubbasinGridCell> &gridCells() const { return cells_; }
    double totalCellArea() const { return totalCellArea_; }
    double largestTravelLength() const { return largestTravelLength_; }
    const PrecisionNumber &areaRatio() const { return areaRatio_; }
    // Per interval of the run: area-weighted mean precipitation, its standard deviation over
    // the cells, and the area-weighted mean excess (mm); the direct runoff (m3/s) has one
    // value more, the first being the flow at the window's start.
    const std::vector<double> &meanPrecipitation() const { return mean_; }
    const std::vector<double> &precipitationDeviation() const { return deviation_; }
    const std::vector<double> &meanExcess() const { return excess_; }
    const std::vector<double> &directRunoff() const { return runoff_; }
    int flagsSet() const { return areaChanged_ || lossChanged_ || transformChanged_; }
    // With soil moisture accounting: the subbasin's loss binds its unit (208) and every cell
    // makes its accounting afresh from its unit at the next preparation (208, 209).
    void prepareCellLosses();
    // The area-weighted storages and fluxes of the soil moisture accounting per interval, in
    // the order of SmaCellState; empty without it.
    const std::vector<std::vector<double>> &smaSummary() const { return summary_; }

private:
    int storeGriddedResults();
    int storeDepthSeries(TimeSeriesRecord &record, const std::vector<double> &values);
    int storeSummarySeries(const std::vector<double> &values, const std::string &partC,
                           const std::string &type);
    void storeSummary();
    SMALoss *smaLoss() const;
    // Drops the cells' losses when the subbasin's loss object is not the one they were made
    // for (a deficit-constant cell reads its subbasin's loss at every step).
    void dropStaleCellLosses();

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
    // 1 from a finished gridded compute until the next preparation or clearing of results.
    int griddedComputed_ = 0;
    TimeSeriesRecord meanRecord_;
    TimeSeriesRecord deviationRecord_;
    std::vector<double> mean_;
    std::vector<double> deviation_;
    std::vector<double> excess_;
    std::vector<double> runoff_;
    std::vector<std::vector<double>> summary_;
    const LossRateMethod *cellLossSource_ = nullptr;
    int cellLossSourceType_ = 0;
};


} // namespace tal
