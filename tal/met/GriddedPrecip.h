// Gridded precipitation of a meteorologic model: per subbasin, the area-weighted mean of its
// grid cells' precipitation and its standard deviation, read interval by interval from gridded
// records in a KST file.
#pragma once

#include "tal/core/MissingValue.h"
#include "tal/core/TimeSeries.h"
#include "tal/met/GridCells.h"
#include "tal/met/PrecipMethod.h"

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tal {

class BasinManager;
class GriddedRecord;

class GriddedPrecipSubbasin : public PrecipSubbasin {
public:
    explicit GriddedPrecipSubbasin(const std::string &name);
    // Area and name; the cells are read again from the grid-cell file.
    GriddedPrecipSubbasin(const GriddedPrecipSubbasin &other);
    int precipSubbasinCode() const override { return kGriddedPrecipSubbasin; }
    std::unique_ptr<PrecipSubbasin> clone() const override;
    // Gridded precipitation is computed interval by interval by its method, never alone.
    int computePrecip(double ratio) override;

    // The subbasin's area in square kilometres, copied from the basin's subbasin.
    void setSubbasinArea(double squareKilometres) { subbasinArea_ = squareKilometres; }
    double subbasinArea() const { return subbasinArea_; }
    // Reads the subbasin's cells and scales their areas to the subbasin's; 0 or -1.
    int loadCells(std::istream &in);
    const GridCellList &cells() const { return cells_; }
    double areaFactor() const { return areaFactor_; }
    double cellAreaTotal() const { return cellAreaTotal_; }
    const GridCoordinate &lowestCell() const { return lowest_; }
    const GridCoordinate &highestCell() const { return highest_; }

    // Readies both series and their buffers for the run window; 0 or -1.
    int prepareGriddedSeries();
    // Takes the mean and deviation of one interval from the record; 0 or the cells' failure.
    int step(const GriddedRecord &record, const DateTime &time, double ratio, int &missingCount);
    // Stores the buffered values; 0 or the store's failure.
    int writeValues();

    const std::vector<double> &meanValues() const { return mean_; }
    const std::vector<double> &deviationValues() const { return deviation_; }
    TimeSeriesRecord &meanSeries() { return meanSeries_; }
    TimeSeriesRecord &deviationSeries() { return deviationSeries_; }

private:
    GridCellList cells_;
    int cellCount_ = 0;
    double areaFactor_ = 1.0;
    double subbasinArea_ = 0.0;
    GridCoordinate lowest_, highest_;
    double cellAreaTotal_ = kMissingValue;
    TimeSeriesRecord meanSeries_;
    TimeSeriesRecord deviationSeries_;
    std::vector<double> mean_, deviation_;
    int intervalCount_ = 0;
    int position_ = 0;
};

class GriddedPrecipMethod : public PrecipMethod {
public:
    using PrecipMethod::PrecipMethod;
    GriddedPrecipMethod(const GriddedPrecipMethod &other, PrecipManager *owner);
    std::unique_ptr<PrecipMethod> clone(PrecipManager *owner) const override;
    int methodCode() const override { return kGriddedPrecipMethod; }
    PrecipSubbasin *addPrecipSubbasin(const std::string &name) override;
    std::unique_ptr<PrecipSubbasin> createPrecipSubbasin(MeteorologySubbasin &entry) override;
    int progressStepCount() override;
    int compute(const PrecipSubbasinList &list) override;
    void print(std::ostream &out) override;

    void setGriddedPrecipFile(const std::string &name);
    const std::string &griddedPrecipFile() const { return file_; }
    // Keeps parts A, B, C and F of a pathname; the split's status.
    int setGriddedPrecipPath(const std::string &pathname);
    // Parts A, B, C and F as they are (an editor's fields; empty parts stay empty).
    void setPathnameParts(const std::string &a, const std::string &b, const std::string &c,
                          const std::string &f);
    const std::string &partA() const { return partA_; }
    const std::string &partB() const { return partB_; }
    const std::string &partC() const { return partC_; }
    const std::string &partF() const { return partF_; }
    // Also the program-wide setting that the grid cells follow.
    void setMissingRecordAction(int action);
    int missingRecordAction() const { return missingAction_; }
    void setTimeShift(int minutes);
    // A decimal integer; -1 (an error posted) for the value -1.
    int setTimeShift(const std::string &text);
    int timeShift() const { return timeShift_; }
    // Opens the gridded precipitation file and reads the grid of the interval that ends at t
    // (shifted by the time shift): -1 (an error posted) when the file cannot be opened, else
    // GriddedRecord::griddedData's result.
    int readIntervalRecord(GriddedRecord &record, const DateTime &t, int interval) const;
    void setGridCellFileName(const std::string &name);
    const std::string &gridCellFileName() const { return gridCellFile_; }
    int gridCellFileRead() const { return gridCellFileRead_; }

    // Renews the model's entry of every subbasin of the basin with the subbasin's area, and
    // takes the basin's grid-cell file; the cells are read again at the next compute.
    void setSubbasins(BasinManager &basin);
    // Reads every listed subbasin's cells from the grid-cell file; 0 or -1.
    int readGridCellFile(const PrecipSubbasinList &list);

private:
    // One interval ending at t; 0 or negative.
    int step(const DateTime &t, int interval, const PrecipSubbasinList &list, int &found);

    std::string file_;
    int timeShift_ = 0;
    int missingAction_ = 0;
    std::string partA_, partB_, partC_, partF_;
    std::string gridCellFile_;
    int gridCellFileRead_ = 0;
    GridCoordinate lowest_, highest_;
};

} // namespace tal
