// Gridded precipitation of a meteorologic model.
#include "tal/met/GriddedPrecip.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/ComputeStop.h"
#include "tal/core/EndLine.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/UnitValue.h"
#include "tal/met/GriddedKstRecord.h"
#include "tal/met/PrecipGage.h"
#include "tal/met/PrecipManager.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace tal {

namespace {
// Warning text that loadCells posts when the subbasin area and the summed cell area differ by more
// than 15 percent either way; %s takes the subbasin's name.
constexpr char kInconsistentArea[] =
    "Area of grid cells in subbasin is inconsistent with specified subbasin area for %s";
} // namespace

// ---- GriddedPrecipSubbasin ----

GriddedPrecipSubbasin::GriddedPrecipSubbasin(const std::string &name) : PrecipSubbasin(name) {}

// Only the base and the subbasin area are copied; cells, series and buffers start at their
// defaults, so the copy needs its cells loaded before it can be stepped.
GriddedPrecipSubbasin::GriddedPrecipSubbasin(const GriddedPrecipSubbasin &other)
    : PrecipSubbasin(other), subbasinArea_(other.subbasinArea_) {}

std::unique_ptr<PrecipSubbasin> GriddedPrecipSubbasin::clone() const {
    return std::make_unique<GriddedPrecipSubbasin>(*this);
}

// Always fails with -1 and an error: gridded values come only from GriddedPrecipMethod::compute,
// which calls step once per interval for every subbasin.
int GriddedPrecipSubbasin::computePrecip(double) {
    postMessage1("Gridded precipitation is computed by its method: %s", name(), kSeverityError,
                 kMessageList);
    return -1;
}

// GridLoader reads from the stream as it is given; readGridCellFile passes one stream to every
// subbasin in list order.
int GriddedPrecipSubbasin::loadCells(std::istream &in) {
    double longest = 0.0, total = 0.0;
    const int loaded =
        GridLoader(in, name(), cells_, cellCount_, longest, total, lowest_, highest_);
    if (loaded != 0)
        return loaded;
    // A zero total cell area leaves nothing to weight the cells by, so the load fails.
    if (total == 0.0)
        return -1;
    cellAreaTotal_ = total;
    // With no known subbasin area the cells keep their own areas. Example: a 120 km² subbasin over
    // cells totalling 100 km² gives a factor of 1.2, outside 0.85 to 1.15, so the warning posts,
    // but the cells are still scaled.
    if (subbasinArea_ == 0.0 || subbasinArea_ == kMissingValue) {
        areaFactor_ = 1.0;
    } else {
        areaFactor_ = subbasinArea_ / total;
        if (areaFactor_ > 1.15 || areaFactor_ < 0.85)
            postMessage1(kInconsistentArea, name(), kSeverityWarning, kMessageList);
    }
    // After scaling, cellAreaTotal_ equals the subbasin's area whenever one is known, so the
    // weights in step add up to that area.
    cellAreaTotal_ *= areaFactor_;
    for (auto &cell : cells_)
        cell->setArea(cell->area() * areaFactor_);
    return 0;
}

int GriddedPrecipSubbasin::prepareGriddedSeries() {
    // The series start one interval after the run start because each value stands for the interval
    // ending at its time: a run from 00:00 to 06:00 at 60 minutes gives 01:00 to 06:00.
    const RunWindow run = currentRunWindow();
    DateTime first = run.start;
    first += run.interval;
    auto prepare = [&](TimeSeriesRecord &series, const char *partC) {
        series = TimeSeriesRecord();
        series.setPartB(name());
        series.setPartC(partC);
        series.setStartTime(first);
        series.setEndTime(run.end);
        series.timesChanged();
        series.resetWindow();
    };
    prepare(meanSeries_, "PRECIP-INC");
    prepare(deviationSeries_, "PRECIP-STAND DEV");
    // Whole intervals in the window; the example above gives 360 / 60 = 6 buffer slots. An
    // undefined window or a nonpositive interval gives 0 and fails below.
    intervalCount_ = run.interval > 0 && run.start.isDefined() && run.end.isDefined()
                         ? static_cast<int>((run.end.units() - run.start.units()) / run.interval)
                         : 0;
    if (intervalCount_ < 1) {
        postMessage1("Cannot determine number of time intervals in time window for subbasin %s",
                     name(), kSeverityError, kMessageList);
        return -1;
    }
    mean_.assign(static_cast<std::size_t>(intervalCount_), 0.0);
    deviation_.assign(static_cast<std::size_t>(intervalCount_), 0.0);
    // position_ is the next slot that step fills; it restarts at 0 each time the series are
    // prepared.
    position_ = 0;
    return 0;
}

int GriddedPrecipSubbasin::step(const GriddedRecord &record, const DateTime &time, double ratio,
                                int &missingCount) {
    // s1 and s2 are area-weighted sums of p and p squared, so mean = s1 / A and variance = s2 / A
    // - mean squared. Example: two 1 km² cells with 2 and 4 mm give s1 = 6, s2 = 20, A = 2, mean
    // 3, variance 1, deviation 1.
    double s1 = 0.0, s2 = 0.0;
    for (const auto &cell : cells_) {
        double p = 0.0;
        const int result = cell->cellPrecipitation(record, time, p, missingCount);
        // A negative result from any cell ends the interval before anything is stored.
        if (result < 0)
            return result;
        p *= ratio;
        s1 += cell->area() * p;
        s2 += cell->area() * p * p;
    }
    // A nonpositive total falls back to 1 so the divisions stay defined.
    const double a = cellAreaTotal_ > 0.0 ? cellAreaTotal_ : 1.0;
    const double mean = s1 / a;
    const double variance = s2 / a - mean * mean;
    // A step past the prepared interval count fails rather than writing beyond the buffers.
    if (position_ >= intervalCount_)
        return -1;
    mean_[static_cast<std::size_t>(position_)] = mean;
    // Variances at or below 1e-6, including small negative ones from rounding, give a deviation of
    // 0, so sqrt is never given a negative value.
    deviation_[static_cast<std::size_t>(position_)] = variance > 1e-6 ? std::sqrt(variance) : 0.0;
    ++position_;
    // A full buffer is written at once; writeValues resets position_, so compute's later
    // writeValues returns 0 without storing again.
    if (position_ == intervalCount_)
        return writeValues();
    return 0;
}

int GriddedPrecipSubbasin::writeValues() {
    // Nothing buffered means nothing to store, the usual case once step has written a full buffer.
    if (position_ == 0)
        return 0;
    const int system = basinUnitSystem();
    const std::string units = system == kUnitSystemMetric ? "MM" : "INCHES";
    // Only the filled part of each buffer is copied, so a partial run stores position_ values. The
    // buffers hold millimetres; the English system divides by millimetres per inch.
    std::vector<double> mean(mean_.begin(), mean_.begin() + position_);
    std::vector<double> deviation(deviation_.begin(), deviation_.begin() + position_);
    if (system == kUnitSystemEnglish) {
        for (double &v : mean)
            v /= kMillimetresPerInch;
        for (double &v : deviation)
            v /= kMillimetresPerInch;
    }
    // position_ is reset before the stores, so a failing store still leaves the buffers counted as
    // written.
    position_ = 0;
    for (auto *pair : {&meanSeries_, &deviationSeries_}) {
        pair->setUnitSystem(system == kUnitSystemMetric ? kUnitSystemMetric : kUnitSystemEnglish);
        pair->setUnitsLabel(units);
        // The same data-type text, with its blank, that every reader of the series compares.
        pair->setDataTypeLabel(kPerCumType);
    }
    int stored = meanSeries_.store(mean.data(), static_cast<int>(mean.size()), 1);
    if (stored < 0)
        return stored;
    stored = deviationSeries_.store(deviation.data(), static_cast<int>(deviation.size()), 1);
    if (stored < 0)
        return stored;
    setState(1);
    return 0;
}

// ---- GriddedPrecipMethod ----

GriddedPrecipMethod::GriddedPrecipMethod(const GriddedPrecipMethod &other, PrecipManager *owner)
    : PrecipMethod(other, owner), file_(other.file_), timeShift_(other.timeShift_),
      missingAction_(other.missingAction_), partA_(other.partA_), partB_(other.partB_),
      partC_(other.partC_), partF_(other.partF_), gridCellFile_(other.gridCellFile_) {}

std::unique_ptr<PrecipMethod> GriddedPrecipMethod::clone(PrecipManager *owner) const {
    return std::make_unique<GriddedPrecipMethod>(*this, owner);
}

PrecipSubbasin *GriddedPrecipMethod::addPrecipSubbasin(const std::string &name) {
    return addThroughOwner(name, "Unable to create precip subbasin;  Name already used: %s",
                           kMessageList);
}

std::unique_ptr<PrecipSubbasin>
GriddedPrecipMethod::createPrecipSubbasin(MeteorologySubbasin &entry) {
    // A new subbasin has no cells yet, so clearing the flag makes the next compute read the
    // grid-cell file again.
    gridCellFileRead_ = 0;
    return std::make_unique<GriddedPrecipSubbasin>(entry.name());
}

// The same whole-interval count that prepareGriddedSeries uses; 0 when the window is undefined.
int GriddedPrecipMethod::progressStepCount() {
    const RunWindow run = currentRunWindow();
    if (!run.start.isDefined() || !run.end.isDefined() || run.interval <= 0)
        return 0;
    return static_cast<int>((run.end.units() - run.start.units()) / run.interval);
}

void GriddedPrecipMethod::setGriddedPrecipFile(const std::string &name) {
    file_ = name;
    setModified(1);
    setComputeDirty(1);
}

// Parts D and E are dropped because readIntervalRecord sets each interval's times. The parts are
// kept even when the split reports a failure status.
int GriddedPrecipMethod::setGriddedPrecipPath(const std::string &pathname) {
    std::string a, b, c, d, e, f;
    const int status = splitPathname(a, b, c, d, e, f, pathname);
    partA_ = a;
    partB_ = b;
    partC_ = c;
    partF_ = f;
    setModified(1);
    setComputeDirty(1);
    return status;
}

void GriddedPrecipMethod::setPathnameParts(const std::string &a, const std::string &b,
                                           const std::string &c, const std::string &f) {
    partA_ = a;
    partB_ = b;
    partC_ = c;
    partF_ = f;
    setModified(1);
    setComputeDirty(1);
}

// Sets both this method's own action, which readGridCellFile applies again, and the program-wide
// one.
void GriddedPrecipMethod::setMissingRecordAction(int action) {
    missingAction_ = action;
    tal::setMissingRecordAction(action);
    setModified(1);
    setComputeDirty(1);
}

void GriddedPrecipMethod::setTimeShift(int minutes) {
    timeShift_ = minutes;
    setModified(1);
    setComputeDirty(1);
}

// strtol gives 0 for text without digits, so "abc" sets a shift of 0; only the value -1 is
// refused.
int GriddedPrecipMethod::setTimeShift(const std::string &text) {
    const int value = static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
    if (value == -1) {
        postMessage1("Invalid time shift: %s", text, kSeverityError, kMessageList);
        return -1;
    }
    setTimeShift(value);
    return 0;
}

// Only a change of name clears the read flag; the same name keeps the cells already read.
void GriddedPrecipMethod::setGridCellFileName(const std::string &name) {
    if (name != gridCellFile_)
        gridCellFileRead_ = 0;
    gridCellFile_ = name;
}

// The flag is cleared both before and after, since setGridCellFileName keeps it when the name is
// unchanged. Areas reach only elements whose model entry is a gridded precipitation subbasin; the
// rest are skipped.
void GriddedPrecipMethod::setSubbasins(BasinManager &basin) {
    gridCellFileRead_ = 0;
    if (owner_) {
        owner_->releaseAllPrecipSubbasins();
        for (HydrologicElement *element :
             basin.getElementsOfKinds(kElementSubbasin, kElementGriddedSubbasin)) {
            auto *subbasin = dynamic_cast<Subbasin *>(element);
            if (!subbasin)
                continue;
            auto *precip =
                dynamic_cast<GriddedPrecipSubbasin *>(owner_->meteorologySubbasin(element->name()));
            if (precip)
                precip->setSubbasinArea(subbasin->ownerAreaKm2());
        }
    }
    setGridCellFileName(basin.gridCellFileName());
    gridCellFileRead_ = 0;
}

int GriddedPrecipMethod::readGridCellFile(const PrecipSubbasinList &list) {
    std::ifstream in(gridCellFile_);
    if (!in) {
        postMessage1("Cannot open grid file: %s", gridCellFile_, kSeverityError, kMessageList);
        gridCellFileRead_ = 0;
        return -1;
    }
    // The extents restart as undefined and widen over each subbasin's cell range. Example:
    // subbasins spanning x 10 to 20 and 15 to 30 give 10 to 30.
    lowest_ = GridCoordinate();
    highest_ = GridCoordinate();
    for (PrecipSubbasin *p : list) {
        auto *subbasin = dynamic_cast<GriddedPrecipSubbasin *>(p);
        // A listed subbasin that is not gridded counts as a failed load of -1.
        const int loaded = subbasin ? subbasin->loadCells(in) : -1;
        if (loaded != 0) {
            postMessage1("Error in grid cell file: %s", gridCellFile_, kSeverityError,
                         kMessageList);
            gridCellFileRead_ = 0;
            return loaded;
        }
        const GridCoordinate &low = subbasin->lowestCell(), &high = subbasin->highestCell();
        // A subbasin whose lowest cell is undefined leaves the extents unchanged.
        if (low.isDefined()) {
            if (!lowest_.isDefined() || low.x < lowest_.x)
                lowest_.x = low.x;
            if (lowest_.y == GridCoordinate::kUndefined || low.y < lowest_.y)
                lowest_.y = low.y;
            if (!highest_.isDefined() || high.x > highest_.x)
                highest_.x = high.x;
            if (highest_.y == GridCoordinate::kUndefined || high.y > highest_.y)
                highest_.y = high.y;
        }
    }
    // The method's missing-record action is set program-wide again before any cell is read in
    // step.
    tal::setMissingRecordAction(missingAction_);
    gridCellFileRead_ = 1;
    return 0;
}

int GriddedPrecipMethod::readIntervalRecord(GriddedRecord &record, const DateTime &t,
                                            int interval) const {
    if (record.openFile(file_, 1) != 0) {
        postMessage1("KST file is not accessible: %s", file_, kSeverityError, kMessageList);
        return -1;
    }
    record.setPartA(partA_);
    record.setPartB(partB_);
    record.setPartC(partC_);
    record.setPartF(partF_);
    // The record's interval ends at t plus the time shift and starts one interval earlier.
    // Example: t 06:00, shift 30 and interval 60 give 05:30 to 06:30.
    const DateTime end = t + timeShift_;
    record.setTimes(end - interval, end);
    return record.griddedData();
}

int GriddedPrecipMethod::step(const DateTime &t, int interval, const PrecipSubbasinList &list,
                              int &found) {
    GriddedRecord record;
    const int read = readIntervalRecord(record, t, interval);
    if (read < 0)
        return read;
    // Result 1 means no record for the interval; only the set-zero action lets the run go on,
    // passing the same empty record to every subbasin.
    if (read == 1) {
        if (missingAction_ != kMissingRecordSetZero) {
            postMessage1("CRITICAL ERROR: Gridded data pathname not found: %s", record.pathname(),
                         kSeverityError, kMessageList);
            return -1;
        }
        postMessage1("No gridded precip found for time %s; Precip set to ZERO.",
                     t.dateTimeText(kDateStyleDayMonthYear), kSeverityNote, kMessageList);
    } else {
        // found counts intervals that had a record; compute fails when it stays 0.
        ++found;
    }
    for (PrecipSubbasin *p : list) {
        int missing = 0;
        // The static_cast holds because compute checked every entry with dynamic_cast.
        const int result =
            static_cast<GriddedPrecipSubbasin *>(p)->step(record, t, ratio_, missing);
        if (result != 0)
            return result;
    }
    // The stop flag is checked after each full interval; a stopped run never writes its partly
    // filled buffers.
    if (computeStopFlag() != 0) {
        postMessage("Compute stopped by user", kSeverityNote, kMessageList);
        return -1;
    }
    return 0;
}

int GriddedPrecipMethod::compute(const PrecipSubbasinList &list) {
    if (list.empty())
        return 0;
    for (PrecipSubbasin *p : list) {
        if (!dynamic_cast<GriddedPrecipSubbasin *>(p)) {
            postMessage1("Subbasin requires gridded precipitation: %s", p->name(), kSeverityError,
                         kMessageList);
            return -1;
        }
    }
    // Cells are read once and reused until a new subbasin, a changed file name or setSubbasins
    // clears the flag.
    if (!gridCellFileRead_) {
        const int read = readGridCellFile(list);
        if (read != 0)
            return read;
    }
    const RunWindow run = currentRunWindow();
    if (!run.start.isDefined() || !run.end.isDefined() || run.interval <= 0) {
        postMessage("Time window not defined for gridded precip", kSeverityError, kMessageList);
        return -2;
    }
    // Every subbasin's series are prepared before the first step, since step writes into those
    // buffers.
    for (PrecipSubbasin *p : list) {
        const int prepared = static_cast<GriddedPrecipSubbasin *>(p)->prepareGriddedSeries();
        if (prepared != 0)
            return prepared;
    }
    int found = 0;
    int result = 0;
    // t runs from one interval after the start up to the end inclusive, matching
    // prepareGriddedSeries's count when the interval divides the window.
    for (DateTime t = run.start + run.interval; t <= run.end; t += run.interval) {
        result = step(t, run.interval, list, found);
        // Any negative step result is returned as -1, whatever its own value.
        if (result < 0)
            return -1;
    }
    if (found == 0) {
        postMessage1("No gridded data records found in data file: %s", file_, kSeverityError,
                     kMessageList);
        return -2;
    }
    // Stores any values that step has not yet written; after a full run step has already written
    // them, so this returns 0.
    for (PrecipSubbasin *p : list) {
        const int written = static_cast<GriddedPrecipSubbasin *>(p)->writeValues();
        if (written < 0)
            return written;
        p->setComputeDirty(0);
    }
    computeDirty_ = 0;
    return result;
}

void GriddedPrecipMethod::print(std::ostream &out) {
    endLine(out);
    out << "Method Parameters: Gridded Precipitation";
    endLine(out);
    out << "     Gridded Precip File Name: " << file_;
    endLine(out);
    out << "     Gridded Precip Path:"
        << " A=" << partA_ << " B=" << partB_ << " C=" << partC_ << " F=" << partF_;
    endLine(out);
    // Only the set-zero action has a name; every other value prints as "Undefined".
    out << "     MissingRecordAction: "
        << (missingAction_ == kMissingRecordSetZero ? "Set data to zero" : "Undefined");
    endLine(out);
    // The time shift line is written only when the shift is not 0.
    if (timeShift_ != 0) {
        out << "     Time Shift: " << timeShift_;
        endLine(out);
    }
    out << "End:";
    endLine(out);
    modified_ = 0;
}

} // namespace tal
