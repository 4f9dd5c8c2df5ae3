// The basin side of gridded precipitation: every gridded subbasin of the basin model takes, at
// each interval, the precipitation of each of its grid cells from one shared gridded record.
#pragma once

#include "tal/basin/ElementObserver.h"
#include "tal/core/DateTime.h"
#include "tal/met/GridCells.h"

#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace tal {

class BasinManager;
class GriddedPrecipMethod;
class GriddedRecord;
class GriddedSubbasin;

// What a gridded subbasin of the basin model offers the gridded compute. The basin model's
// gridded subbasin answers it (through an adapter where it cannot derive from it).
class GriddedCellSubbasin {
public:
    virtual ~GriddedCellSubbasin() = default;
    virtual std::string griddedName() const = 0;
    // Reads the subbasin's cells from the grid-cell file and scales them to its area; 0 or
    // negative.
    virtual int loadGridCells(std::istream &in) = 0;
    // Scales the cells already read to the subbasin's area again.
    virtual void adjustCellAreas() = 0;
    virtual int prepareGriddedCompute() = 0;
    // Each cell's precipitation from the record (times the ratio), its loss and its transform.
    virtual int griddedStep(const GriddedRecord &record, const DateTime &time, double ratio) = 0;
    virtual int finishGriddedCompute() = 0;
};

// A gridded subbasin of the basin model as the gridded compute sees it: its cells come from
// the grid-cell file, and each interval hands it every cell's precipitation from the record.
class GriddedSubbasinLink : public GriddedCellSubbasin {
public:
    explicit GriddedSubbasinLink(GriddedSubbasin &subbasin);
    std::string griddedName() const override { return name_; }
    // Each answers 0 and does nothing once the subbasin has been deleted from its basin.
    int loadGridCells(std::istream &in) override;
    void adjustCellAreas() override;
    int prepareGriddedCompute() override;
    int griddedStep(const GriddedRecord &record, const DateTime &time, double ratio) override;
    int finishGriddedCompute() override;
    // Null once the subbasin is gone.
    GriddedSubbasin *subbasin() const;

private:
    // Tells the link when its subbasin is destroyed, so that it never reaches a deleted one.
    class Watch : public ElementObserver {
    public:
        using ElementObserver::ElementObserver;
    };
    GriddedSubbasin &subbasin_;
    Watch watch_;
    std::string name_;
    GridCellList cells_;
};

// Told of every grid a gridded compute takes in: when it starts on the grid of a time and when
// that grid is done.
class GriddedPrecipObserver {
public:
    virtual ~GriddedPrecipObserver() = default;
    virtual void gridStarting(const DateTime &time) {}
    virtual void gridProcessed(const DateTime &time) {}
};

class GriddedPrecip {
public:
    void addObserver(GriddedPrecipObserver *observer);
    void removeObserver(GriddedPrecipObserver *observer);

    void setGriddedMethod(GriddedPrecipMethod *method) { method_ = method; }
    GriddedPrecipMethod *griddedMethod() const { return method_; }
    void setTimeWindow(const DateTime &start, const DateTime &end);
    // The file is read again at the next compute (after the basin changed).
    void setGridCellFileToRead() { fileToRead_ = 1; }
    int gridCellFileToRead() const { return fileToRead_; }

    // When the file is to be read: reads every subbasin's cells and answers their count, or the
    // failure. Otherwise the subbasins only scale their cells again; 0.
    int readGridCellFile(const std::vector<GriddedCellSubbasin *> &subbasins,
                         const std::string &fileName);
    // The gridded part of a basin compute's preparation: every gridded subbasin of the basin
    // reads its cells from the grid-cell file at path and readies its cell losses, and is
    // computed by the next compute(). The basin's element preparation follows, then
    // compute(), then the basin's computeFlows, which finds the gridded subbasins computed.
    // The count of gridded subbasins, or the failure of the file.
    int readBasinGridCells(BasinManager &basin, const std::string &path);
    int griddedSubbasinCount() const { return static_cast<int>(subbasins_.size()); }
    void removeSubbasin(GriddedCellSubbasin *subbasin);
    // Intervals of the window at the run interval; 0 when it is not defined.
    int stepCount() const;
    int recordsFound() const { return found_; }
    // 0, -1 for a failed step, -2 for no window or no record at all.
    int compute();

private:
    int step(const DateTime &t, int interval);

    int fileToRead_ = 1;
    DateTime start_{kGranularityMinute};
    DateTime end_{kGranularityMinute};
    int found_ = 0;
    std::vector<GriddedCellSubbasin *> subbasins_;
    // The links to the basin's gridded subbasins made by readBasinGridCells.
    std::vector<std::unique_ptr<GriddedSubbasinLink>> links_;
    GriddedPrecipMethod *method_ = nullptr;
    std::vector<GriddedPrecipObserver *> observers_;
};

// Turns the grid steps of a gridded compute into progress of the basin model, as the elements'
// computes are: each grid done is one step of the run's compute. Attached for its lifetime.
class GridProgressObserver : public GriddedPrecipObserver {
public:
    GridProgressObserver(GriddedPrecip &gridded, BasinManager *target);
    ~GridProgressObserver() override;
    GridProgressObserver(const GridProgressObserver &) = delete;
    GridProgressObserver &operator=(const GridProgressObserver &) = delete;
    void gridProcessed(const DateTime &time) override;

private:
    GriddedPrecip &gridded_;
    BasinManager *target_;
};

} // namespace tal
