// The basin side of gridded precipitation.
#include "tal/met/GriddedBasinPrecip.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/GriddedSubbasin.h"
#include "tal/core/KindCodes.h"
#include "tal/core/ComputeStop.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/core/TimeSeries.h"
#include "tal/met/GridCells.h"
#include "tal/met/GriddedKstRecord.h"
#include "tal/met/GriddedPrecip.h"

#include <algorithm>
#include <fstream>

namespace tal {

GriddedSubbasinLink::GriddedSubbasinLink(GriddedSubbasin &subbasin)
    : subbasin_(subbasin), watch_(&subbasin), name_(subbasin.name()) {}

GriddedSubbasin *GriddedSubbasinLink::subbasin() const {
    return watch_.element() ? &subbasin_ : nullptr;
}

// Every subbasin reads its cells from the same stream in turn, so this read starts wherever the
// previous subbasin's read left the stream.
int GriddedSubbasinLink::loadGridCells(std::istream &in) {
    GriddedSubbasin *sub = subbasin();
    if (!sub)
        return 0;
    int count = 0;
    double longest = 0.0, total = 0.0;
    GridCoordinate lowest, highest;
    const int loaded = GridLoader(in, sub->name(), cells_, count, longest, total, lowest, highest);
    if (loaded != 0)
        return loaded;
    // The cells are copied field by field into the subbasin's own cell records. cells_ keeps the
    // BasinGridCell objects, because griddedStep asks them for their precipitation.
    std::vector<SubbasinGridCell> cells;
    cells.reserve(cells_.size());
    for (const auto &cell : cells_) {
        SubbasinGridCell c;
        c.column = cell->x;
        c.row = cell->y;
        c.travelLength = cell->travelLength();
        c.area = cell->area();
        c.curveNumber = cell->curveNumber();
        c.soilMoistureUnit = cell->soilMoistureUnit();
        cells.push_back(std::move(c));
    }
    return sub->loadGridCells(std::move(cells));
}

void GriddedSubbasinLink::adjustCellAreas() {
    if (GriddedSubbasin *sub = subbasin())
        sub->adjustGridCells();
}

int GriddedSubbasinLink::prepareGriddedCompute() {
    GriddedSubbasin *sub = subbasin();
    return sub ? sub->prepareGriddedCompute() : 0;
}

int GriddedSubbasinLink::griddedStep(const GriddedRecord &record, const DateTime &time,
                                     double ratio) {
    GriddedSubbasin *sub = subbasin();
    if (!sub)
        return 0;
    // The precipitation is indexed in cells_ order, so the subbasin must hold its cells in the
    // same order in which they were loaded. If any cell fails, the interval ends with -1 before
    // the subbasin computes anything.
    std::vector<double> precipitation(cells_.size(), 0.0);
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        int missing = 0;
        if (cells_[i]->cellPrecipitation(record, time, precipitation[i], missing) < 0)
            return -1;
        // Missing data set to zero: the subbasin counts the cell and warns.
        if (missing > 0)
            precipitation[i] = kMissingValue;
    }
    return sub->computeInterval(precipitation, time, ratio);
}

int GriddedSubbasinLink::finishGriddedCompute() {
    GriddedSubbasin *sub = subbasin();
    return sub ? sub->finishGriddedCompute() : 0;
}

void GriddedPrecip::setTimeWindow(const DateTime &start, const DateTime &end) {
    start_ = start;
    end_ = end;
}

int GriddedPrecip::readGridCellFile(const std::vector<GriddedCellSubbasin *> &subbasins,
                                    const std::string &fileName) {
    if (!fileToRead_) {
        for (GriddedCellSubbasin *s : subbasins)
            s->adjustCellAreas();
        return 0;
    }
    std::ifstream in(fileName);
    if (!in) {
        postMessage1("Cannot open grid cell file: %s", fileName, kSeverityError, kMessageList);
        return -1;
    }
    // subbasins_ is rebuilt from the given list. A subbasin is added before its cells are read.
    subbasins_.clear();
    for (GriddedCellSubbasin *s : subbasins) {
        subbasins_.push_back(s);
        const int loaded = s->loadGridCells(in);
        if (loaded != 0) {
            postMessage1("Error in grid cell file: %s", fileName, kSeverityError, kMessageList);
            return loaded;
        }
    }
    // Copies the method's missing-record setting into the program-wide setting, which the cells
    // consult when a value is missing.
    if (method_)
        setMissingRecordAction(method_->missingRecordAction());
    // Cleared only after every subbasin has loaded, so after a failure the file is read again at
    // the next call.
    fileToRead_ = 0;
    return static_cast<int>(subbasins_.size());
}

int GriddedPrecip::readBasinGridCells(BasinManager &basin, const std::string &path) {
    // subbasins_ holds raw pointers to the links, so it is cleared before clearing links_ destroys
    // them.
    subbasins_.clear();
    links_.clear();
    std::vector<GriddedCellSubbasin *> subbasins;
    for (HydrologicElement *element : basin.getElementsOfKind(kElementGriddedSubbasin)) {
        links_.push_back(std::make_unique<GriddedSubbasinLink>(
            static_cast<GriddedSubbasin &>(*element)));
        subbasins.push_back(links_.back().get());
    }
    if (links_.empty())
        return 0;
    // The links are new: the file is read for them whatever was read before.
    fileToRead_ = 1;
    const int read = readGridCellFile(subbasins, path);
    if (read < 0)
        return read;
    // Links whose subbasin has been deleted are skipped.
    for (const auto &link : links_)
        if (GriddedSubbasin *sub = link->subbasin())
            sub->prepareCellLosses();
    return read;
}

void GriddedPrecip::removeSubbasin(GriddedCellSubbasin *subbasin) {
    // Removes every occurrence of the pointer. The link itself stays owned by links_.
    subbasins_.erase(std::remove(subbasins_.begin(), subbasins_.end(), subbasin), subbasins_.end());
}

int GriddedPrecip::stepCount() const {
    const int interval = TimeSeriesBase::defaultInterval();
    if (!start_.isDefined() || !end_.isDefined() || interval <= 0)
        return 0;
    // For example, a window from 0 to 1440 units at an interval of 60 gives 24 steps, which
    // matches the number of times compute's loop runs.
    return static_cast<int>((end_.units() - start_.units()) / interval);
}

void GriddedPrecip::addObserver(GriddedPrecipObserver *observer) {
    // Duplicates are ignored, so each observer is told only once per grid.
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void GriddedPrecip::removeObserver(GriddedPrecipObserver *observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

GridProgressObserver::GridProgressObserver(GriddedPrecip &gridded, BasinManager *target)
    : gridded_(gridded), target_(target) {
    // The observer registers on construction and unregisters in its destructor, so gridded_ never
    // keeps a pointer to a destroyed observer.
    gridded_.addObserver(this);
}

GridProgressObserver::~GridProgressObserver() { gridded_.removeObserver(this); }

void GridProgressObserver::gridProcessed(const DateTime &time) {
    if (target_)
        target_->elementComputed(time.dateText(kDateStyleDayMonthYear) + ",  " + time.timeText());
}

int GriddedPrecip::step(const DateTime &t, int interval) {
    // Loops over a copy, so an observer may add or remove observers while it is being notified
    // without invalidating the loop.
    for (GriddedPrecipObserver *o : std::vector<GriddedPrecipObserver *>(observers_))
        o->gridStarting(t);
    GriddedRecord record;
    const int read = method_->readIntervalRecord(record, t, interval);
    if (read < 0)
        return read;
    // A result of 1 means no record was found for t. The empty record is then passed on to the
    // subbasins only when missing data are to be set to zero.
    if (read == 1) {
        if (method_->missingRecordAction() != kMissingRecordSetZero) {
            postMessage1("Gridded precipitation record not found: %s", record.pathname(),
                         kSeverityError, kMessageList);
            return -1;
        }
        postMessage1("No gridded precipitation record found for time %s; Precipitation set to "
                     "zero.",
                     t.dateTimeText(kDateStyleDayMonthYear), kSeverityWarning, kMessageList);
    } else {
        // found_ counts only the records actually found. compute fails when the whole window found
        // none.
        ++found_;
    }
    for (GriddedCellSubbasin *s : subbasins_) {
        const int result = s->griddedStep(record, t, method_->precipRatio());
        if (result != 0)
            return result;
    }
    for (GriddedPrecipObserver *o : std::vector<GriddedPrecipObserver *>(observers_))
        o->gridProcessed(t);
    // The stop request is checked only after an interval's grid has been fully processed by every
    // subbasin.
    if (computeStopFlag() != 0) {
        postMessage("Compute stopped by user", kSeverityNote, kMessageList);
        return -1;
    }
    return 0;
}

int GriddedPrecip::compute() {
    const int interval = TimeSeriesBase::defaultInterval();
    if (!start_.isDefined() || !end_.isDefined() || interval <= 0) {
        postMessage("Time window not defined for gridded precip", kSeverityError, kMessageList);
        return -2;
    }
    // The run refuses gridded subbasins without the gridded method; never step without it.
    if (!method_) {
        postMessage("Gridded precipitation method not defined for gridded subbasins",
                    kSeverityError, kMessageList);
        return -1;
    }
    // Each subbasin is prepared before the first step, and the first failure ends the compute.
    for (GriddedCellSubbasin *s : subbasins_) {
        const int prepared = s->prepareGriddedCompute();
        if (prepared != 0)
            return prepared;
    }
    found_ = 0;
    // Each step is named by its end time. For example, with a start of 00:00, an interval of 60
    // and an end of 03:00, the steps fall at 01:00, 02:00 and 03:00.
    for (DateTime t = start_ + interval; t <= end_; t += interval)
        if (step(t, interval) < 0)
            return -1;
    if (found_ == 0) {
        postMessage1("No gridded data records found in data file: %s", method_->griddedPrecipFile(),
                     kSeverityError, kMessageList);
        return -2;
    }
    // Finishing runs only after every step has succeeded.
    for (GriddedCellSubbasin *s : subbasins_) {
        const int finished = s->finishGriddedCompute();
        if (finished != 0)
            return finished;
    }
    return 0;
}

} // namespace tal
