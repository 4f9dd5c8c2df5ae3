// The gridded subbasin: its cells, their losses and routing, the per-interval compute driven by
// the gridded precipitation, and the stored results.
#include "tal/basin/GriddedSubbasin.h"

#include "tal/basin/ElementFactory.h"
#include "tal/core/Messages.h"
#include "tal/core/NumberText.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/TimeSeries.h"
#include "tal/core/UnitValue.h"
#include "libHydro/UnitConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace tal {

namespace {

// The plain part is made without the modified Clark code, which a plain subbasin refuses; the
// gridded subbasin then takes its transform itself.
DefaultAttributes plainPartDefaults(const DefaultAttributes &defaults) {
    // Copies the defaults and clears only the transform code, so the plain part is built with
    // every other default unchanged.
    DefaultAttributes plain = defaults;
    plain.transformCode = kTransformUnspecified;
    return plain;
}

} // namespace

GriddedSubbasin::GriddedSubbasin(const std::string &name, double canvasX, double canvasY,
                                 double fromCanvasX, double fromCanvasY,
                                 const DefaultAttributes &defaults)
    : Subbasin(name, canvasX, canvasY, fromCanvasX, fromCanvasY, plainPartDefaults(defaults)) {
    // The modified Clark transform is set after the plain constructor has run, because the plain
    // part would refuse this code.
    setTransformMethod(kModClarkCode);
}

// The copy's member list names no cells, so the copy starts with none.
GriddedSubbasin::GriddedSubbasin(const GriddedSubbasin &other) : Subbasin(other) {
    // The plain part copied the transform as a plain subbasin would.
    if (other.transform())
        copyTransformElement(*other.transform());
}

// Converts a plain subbasin: its transform is copied, or a fresh modified Clark one is set when it
// had none.
GriddedSubbasin::GriddedSubbasin(const Subbasin &plain) : Subbasin(plain) {
    // Removes the second loss, which the gridded subbasin does not carry over.
    dropSecondLoss();
    if (plain.transform())
        copyTransformElement(*plain.transform());
    else
        setTransformMethod(kModClarkCode);
}

// Totals the cell areas and finds the largest travel length before anything is kept. On failure
// the subbasin's current cells stay as they were.
int GriddedSubbasin::loadGridCells(std::vector<SubbasinGridCell> cells) {
    double total = 0.0, largest = 0.0;
    for (const SubbasinGridCell &cell : cells) {
        total += cell.area;
        largest = std::max(largest, cell.travelLength);
    }
    // An empty list, or cells whose areas sum to 0, leave nothing to scale the subbasin's area
    // against.
    if (cells.empty() || total == 0.0)
        return -1;
    cells_ = std::move(cells);
    totalCellArea_ = total;
    largestTravelLength_ = largest;
    // Starts the column and row bounds at the first cell and widens them over every cell, giving
    // the grid's bounding box.
    lowerColumn_ = upperColumn_ = cells_.front().column;
    lowerRow_ = upperRow_ = cells_.front().row;
    for (const SubbasinGridCell &cell : cells_) {
        lowerColumn_ = std::min(lowerColumn_, cell.column);
        upperColumn_ = std::max(upperColumn_, cell.column);
        lowerRow_ = std::min(lowerRow_, cell.row);
        upperRow_ = std::max(upperRow_, cell.row);
    }
    // Raises all three flags so adjustGridCells scales the new cells and builds every loss and
    // routing.
    areaChanged_ = lossChanged_ = transformChanged_ = 1;
    // The result of the adjustment is not passed on; a data error leaves the flags set, so
    // prepareCells tries again.
    adjustGridCells();
    return 0;
}

// Each step runs only for the flags that are set: an area change rescales the cells and rebuilds
// their routing, a loss change rebuilds the losses, and a transform change rebuilds the routing.
int GriddedSubbasin::adjustGridCells() {
    const double areaKm2 = ownerAreaKm2();
    // A subbasin area given as 0 keeps a ratio of 1 and returns before any cell is touched,
    // leaving the change flags set.
    if (area().isDefined() && area().value() == 0.0) {
        areaRatio_ = PrecisionNumber(1.0, 0);
        return 0;
    }
    if (totalCellArea_ == kMissingValue || totalCellArea_ == 0.0)
        return -1;
    // Without an area the cells stand as the file gives them; validation reports the area.
    const double ratio = areaKm2 == kMissingValue ? 1.0 : areaKm2 / totalCellArea_;
    areaRatio_ = PrecisionNumber(ratio, 3);
    // A ratio beyond 15 percent either way, like the 1.25 above, is reported as a warning, but the
    // cells are scaled anyway.
    if (ratio > 1.15 || ratio < 0.85) {
        char cellArea[40];
        std::snprintf(cellArea, sizeof cellArea, "   Grid cell area: %8.3f", totalCellArea_);
        postMessage(formatMessage("Adjusting grid cell area to match subbasin area for "
                                  "subbasin %s",
                                  {name()}) +
                        formatMessage("\n     Subbasin area: %s", {formatNumber(areaKm2, 3)}) +
                        cellArea,
                    kSeverityWarning, kMessageList);
    }
    // After scaling, the total equals the subbasin area, so a later call with no area change finds
    // a ratio of 1.
    totalCellArea_ *= ratio;
    // The cells' losses and routing are built for the basin's default interval, kept in step_.
    step_ = TimeSeriesBase::defaultInterval();
    // A transform that is not modified Clark yields null here, and every cell whose routing is
    // rebuilt then counts an error.
    const auto *modClark = dynamic_cast<const ModClarkTransform *>(transform());
    int errors = 0;
    for (SubbasinGridCell &cell : cells_) {
        if (areaChanged_)
            cell.area *= ratio;
        if (lossChanged_) {
            if (!lossRate() || createCellLoss(cell.loss, *lossRate(), step_, cell.curveNumber,
                                              cell.column, cell.row,
                                              cell.soilMoistureUnit) != 0)
                ++errors;
        }
        if (transformChanged_ || areaChanged_) {
            // The routing is always made afresh. It is dropped again when setup fails, so
            // prepareCells finds it missing and stops.
            cell.routing = std::make_unique<ModClarkCell>();
            if (!modClark || cell.routing->setup(*modClark, cell.travelLength,
                                                 largestTravelLength_, cell.area, step_) != 0) {
                cell.routing.reset();
                ++errors;
            }
        }
    }
    // Records which loss object, and which of its types, the cell losses were built from, so
    // dropStaleCellLosses can tell later whether they still match.
    if (lossChanged_) {
        cellLossSource_ = lossRate();
        cellLossSourceType_ = lossRate() ? lossRate()->type() : 0;
    }
    if (errors > 0) {
        postMessage1("Data error in subbasin %s", name(), kSeverityError, kMessageList);
        return -1;
    }
    // The flags are cleared only after every cell succeeded, so a failed adjustment is repeated at
    // the next preparation.
    areaChanged_ = lossChanged_ = transformChanged_ = 0;
    return 0;
}

int GriddedSubbasin::prepareCells(int startFromState) {
    // Rebuilds the cells only when a change flag is up.
    if (flagsSet() && adjustGridCells() < 0)
        return -1;
    for (SubbasinGridCell &cell : cells_) {
        // A cell without a loss or a routing means the last adjustment failed for it, so the
        // compute cannot start.
        if (!cell.loss || !cell.routing)
            return -1;
        int result = cell.loss->initialise(startFromState);
        if (result < 0)
            return result;
        int fromState = startFromState;
        result = cell.routing->initialise(fromState);
        if (result < 0)
            return result;
    }
    return 0;
}

// Clears the gridded-computed mark first, so compute() does not take an earlier run as this one's.
int GriddedSubbasin::prepareCompute(int &startState) {
    griddedComputed_ = 0;
    const int prepared = prepareCells(startState);
    if (prepared < 0)
        return prepared;
    // Only the baseflow is started here beyond the cells. The baseflow receives the same start
    // flag the cells used.
    if (!baseflow())
        return -1;
    return baseflow()->initialise(startState);
}

int GriddedSubbasin::validate() {
    int errors = Subbasin::validate();
    // Adds to the plain subbasin's error count the modified Clark check of every cell's travel
    // length. This check runs only when there are cells and the transform is modified Clark.
    const auto *modClark = dynamic_cast<const ModClarkTransform *>(transform());
    if (modClark && !cells_.empty()) {
        std::vector<double> lengths;
        for (const SubbasinGridCell &cell : cells_)
            lengths.push_back(cell.travelLength);
        errors += modClark->validateTravelLengths(lengths);
    }
    return errors;
}

int GriddedSubbasin::compute() {
    // finishGriddedCompute sets this mark once the cells have computed, so the network pass only
    // completes the compute and clears the mark for the next run.
    if (griddedComputed_) {
        // Computed cell by cell before the network: only the notice that ends every compute.
        griddedComputed_ = 0;
        return completeCompute(0);
    }
    // A subbasin already clean has nothing to recompute and reports success with 1.
    if (!isComputeDirty()) {
        computeFinished(1);
        return 1;
    }
    postMessage1("Gridded subbasin %s was not computed from gridded precipitation", name(),
                 kSeverityError, kMessageList);
    computeFinished(0);
    return -1;
}

void GriddedSubbasin::clearResults() {
    // Clears the gridded mark before the plain results, so a later compute() cannot finish on
    // results that are gone.
    griddedComputed_ = 0;
    Subbasin::clearResults();
}

// Sets the parameter on every cell that has a loss. It stops at the first negative result and
// otherwise returns the last cell's result, which is 0 when no cell has a loss.
int GriddedSubbasin::setGridCellParameter(int code, double value) {
    int result = 0;
    for (SubbasinGridCell &cell : cells_) {
        if (!cell.loss)
            continue;
        result = cell.loss->setValue(code, value);
        if (result < 0)
            return result;
    }
    return result;
}

void GriddedSubbasin::writeState(std::ostream &out) {
    // Only the element's header line comes from HydrologicElement; the cells and the baseflow
    // carry the state below it.
    HydrologicElement::writeState(out);
    for (SubbasinGridCell &cell : cells_) {
        out << "  GridCell: " << cell.column << ' ' << cell.row;
        if (cell.loss)
            cell.loss->saveState(out);
        if (cell.routing)
            cell.routing->saveState(out);
        out << '\n';
    }
    if (baseflow())
        baseflow()->saveState(out);
    out << "End:\n";
}

int GriddedSubbasin::readState(std::istream &in) {
    // Counts GridCell lines in file order, matching the n-th line to the n-th cell.
    std::size_t next = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "End:")
            break;
        if (first == "GridCell:") {
            // The position advances even for a line that is then skipped, so one bad line does not
            // shift later lines onto the wrong cells.
            const std::size_t index = next++;
            int column = 0, row = 0;
            if (index >= cells_.size() || !(words >> column >> row) ||
                column != cells_[index].column || row != cells_[index].row ||
                !cells_[index].loss)
                continue;
            std::string rest;
            std::getline(words, rest);
            // The loss takes its section; the routing's section follows it on the line.
            StateTokens tokens(rest);
            if (cells_[index].loss->loadState(tokens) < 0 || !cells_[index].routing)
                continue;
            // The routing's section is located by its " ModClark:" tag within the rest of the
            // line; without it the cell keeps only its loss state.
            const std::size_t at = rest.find(" ModClark:");
            if (at == std::string::npos)
                continue;
            std::istringstream routing(rest.substr(at));
            cells_[index].routing->loadState(routing);
        } else if (first == "Baseflow:" && baseflow()) {
            std::string rest;
            std::getline(words, rest);
            StateTokens tokens(rest);
            baseflow()->loadState(tokens);
        }
    }
    // Always 0: unmatched lines and failed loads are passed over, not reported.
    return 0;
}

void GriddedSubbasin::areaChanged() {
    // The flag makes the next preparation rescale the cells and rebuild their routing.
    areaChanged_ = 1;
    Subbasin::areaChanged();
}

// The cell losses are kept only when the subbasin's loss object and its type both match those
// recorded when the cells were built.
void GriddedSubbasin::dropStaleCellLosses() {
    const LossRateMethod *loss = lossRate();
    // With no loss before and none now, nothing is dropped.
    if (loss == cellLossSource_ && (!loss || loss->type() == cellLossSourceType_))
        return;
    for (SubbasinGridCell &cell : cells_)
        cell.loss.reset();
    // With the record cleared, the cells are rebuilt from whatever loss the subbasin holds at the
    // next adjustment.
    cellLossSource_ = nullptr;
    cellLossSourceType_ = 0;
}

void GriddedSubbasin::lossRateChanged() {
    // Raises the flag, then drops any cell losses made for a different loss object, before the
    // plain subbasin's own handling.
    lossChanged_ = 1;
    dropStaleCellLosses();
    Subbasin::lossRateChanged();
}

SMALoss *GriddedSubbasin::smaLoss() const {
    LossRateMethod *loss = lossRate();
    // Returns the loss only when its type is SMALoss::kCode or 209; any other loss, or none, gives
    // null.
    if (!loss || (loss->type() != SMALoss::kCode && loss->type() != 209))
        return nullptr;
    return static_cast<SMALoss *>(loss);
}

void GriddedSubbasin::prepareCellLosses() {
    SMALoss *sma = smaLoss();
    if (!sma)
        return;
    // Only the SMALoss::kCode type has its unit resolved, but both accepted types raise the loss
    // flag so every cell's loss is rebuilt.
    if (sma->type() == SMALoss::kCode)
        sma->resolveUnit();
    lossChanged_ = 1;
}

void GriddedSubbasin::transformChanged() {
    // The flag makes the next adjustment rebuild every cell's routing.
    transformChanged_ = 1;
    Subbasin::transformChanged();
}

// Must follow prepareCompute, which starts the cells. It sizes the arrays for the run's window and
// resets the interval counter that computeInterval advances.
int GriddedSubbasin::prepareGriddedCompute() {
    griddedComputed_ = 0;
    if (cells_.empty()) {
        postMessage1("No grid cells for subbasin %s", name(), kSeverityError, kMessageList);
        return -1;
    }
    if (!lossRate() || !transform())
        return -1;
    // The mean record takes its name parts from the loss method's precipitation record before
    // parts B and C are renamed.
    lossRate()->prepareCompute();
    // The mean is the precipitation the loss method names; the deviation sits beside it.
    meanRecord_ = lossRate()->precipitationRecord();
    meanRecord_.setPartB(name());
    meanRecord_.setPartC(kPrecipIncName);
    // Depth values are stamped at the end of each interval, so the series starts one interval
    // after the window start. Example: hourly intervals over 00:00 to 24:00 give 01:00 to 24:00,
    // which is 24 values.
    meanRecord_.setStartTime(defaultWindowStart() + meanRecord_.interval());
    meanRecord_.setEndTime(defaultWindowEnd());
    meanRecord_.timesChanged();
    meanRecord_.resetWindow();
    // The deviation record shares the mean record's times and name, except for part C.
    deviationRecord_ = meanRecord_;
    deviationRecord_.setPartC("PRECIP-STAND DEV");
    deviationRecord_.timesChanged();
    const int n = meanRecord_.timeCount();
    if (n < 1) {
        postMessage1("Cannot determine number of time intervals in time window for subbasin %s",
                     name(), kSeverityError, kMessageList);
        return -1;
    }
    const auto count = static_cast<std::size_t>(n);
    mean_.assign(count, kMissingValue);
    deviation_.assign(count, kMissingValue);
    excess_.assign(count, kMissingValue);
    // The runoff array has one more value than the depth arrays because it also holds the window's
    // starting flow. In the example above it has 25 values against 24.
    runoff_.assign(count + 1, kMissingValue);

    // The direct runoff record spans the whole window from its start, matching the extra first
    // runoff value.
    TimeSeriesRecord &runoff = transform()->directRunoffRecord();
    transform()->setPathnames();
    runoff.setUnitSystem(basinUnitSystem());
    runoff.setStartTime(defaultWindowStart());
    runoff.setEndTime(defaultWindowEnd());
    runoff.timesChanged();
    runoff.resetWindow();
    // The flow each cell releases at the window's start: 0, or what the saved state holds.
    double start = 0.0;
    for (const SubbasinGridCell &cell : cells_)
        if (cell.routing)
            start += cell.routing->currentFlow();
    runoff_[0] = start;
    summary_.clear();
    // A soil moisture accounting loss adds a summary table with one row per SmaCellState member
    // and one column per interval, filled with zeros. Its ET record starts one interval in, like
    // the mean record.
    if (SMALoss *sma = smaLoss()) {
        if (TimeSeriesRecord *et = sma->getEvapotranspirationRecord()) {
            et->setStartTime(defaultWindowStart() + meanRecord_.interval());
            et->resetWindow();
        }
        summary_.assign(std::tuple_size_v<SmaCellState>, std::vector<double>(count, 0.0));
    }
    k_ = 0;
    return 0;
}

int GriddedSubbasin::computeInterval(const std::vector<double> &cellPrecipitation,
                                     const DateTime &time, double factor) {
    // Writes column k_ of every array. Fails when the window is already full, when fewer
    // precipitation values than cells are given, or when there are no cells.
    const std::size_t k = k_;
    if (k >= mean_.size() || cellPrecipitation.size() < cells_.size() || cells_.empty())
        return -1;
    double p1 = 0.0, p2 = 0.0, e = 0.0, q = 0.0;
    int missing = 0;
    // The soil moisture steps run only when prepareGriddedCompute made the summary table.
    SMALoss *sma = summary_.empty() ? nullptr : smaLoss();
    if (sma) {
        // One potential evapotranspiration value for the interval is given to every cell's loss
        // before any cell computes.
        const double et = sma->potentialEvapotranspiration(time, meanRecord_.interval());
        for (SubbasinGridCell &cell : cells_)
            if (cell.loss)
                cell.loss->setPotentialEvapotranspiration(et);
    }
    SmaCellState sums{};
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        SubbasinGridCell &cell = cells_[i];
        double p = cellPrecipitation[i];
        if (p == kMissingValue) {
            p = 0.0;
            ++missing;
        } else {
            // The factor scales only given precipitation; a missing value stays 0.
            p *= factor;
        }
        double cellExcess = 0.0;
        // A failing cell stops the interval at once, and k_ is not advanced.
        if (!cell.loss || !cell.routing || cell.loss->compute(p, time, cellExcess) < 0)
            return -1;
        p1 += cell.area * p;
        p2 += cell.area * p * p;
        e += cell.area * cellExcess;
        // Cell flows are summed unweighted, since each cell's routing was set up with its own
        // area.
        q += cell.routing->step(cellExcess);
        if (sma) {
            SmaCellState state{};
            // A cell whose loss is not the gridded accounting kind, or whose state is not
            // readable, counts as missing in every member.
            auto *smaCell = dynamic_cast<GridCellSMALoss *>(cell.loss.get());
            if (!smaCell || smaCell->getState(state) < 0)
                state.fill(kMissingValue);
            // An unset member of any cell leaves the subbasin's member unset.
            for (std::size_t j = 0; j < sums.size(); ++j)
                sums[j] = isMissing(sums[j]) || isMissing(state[j])
                              ? kMissingValue
                              : sums[j] + cell.area * state[j];
        }
    }
    if (missing > 0)
        postMessage(
            formatMessage(
                "Missing precipitation for %d cells set to zero at %s, for "
                "subbasin %s",
                {missing, time.dateText(kDateStyleDayMonthYear) + " " + time.timeText(), name()}),
            kSeverityWarning, kMessageList);
    const double a = totalCellArea_;
    // Area-weighted variance as the mean of p squared less the squared mean. Example: two cells of
    // 1 km2 with 2 and 4 mm give 20/2 - 3*3 = 1, so the deviation is 1.
    const double variance = p2 / a - (p1 / a) * (p1 / a);
    // Variances of 1e-6 or below, including small negative ones from rounding, give a deviation of
    // 0.
    deviation_[k] = variance > 1e-6 ? std::sqrt(variance) : 0.0;
    mean_[k] = p1 / a;
    excess_[k] = e / a;
    // The loss method receives each interval's mean excess at its own index.
    lossRate()->setExcessOrdinate(excess_[k], static_cast<int>(k));
    // Slot k+1 holds the flow at the end of interval k; slot 0 holds the start flow.
    runoff_[k + 1] = q;
    if (sma)
        for (std::size_t j = 0; j < summary_.size(); ++j)
            summary_[j][k] = isMissing(sums[j]) ? kMissingValue : sums[j] / a;
    ++k_;
    return 0;
}

// Stores the first k_ values, which are the intervals computed so far.
int GriddedSubbasin::storeDepthSeries(TimeSeriesRecord &record, const std::vector<double> &values) {
    const int system = basinUnitSystem();
    // Depths are computed in millimetres and converted to inches only for an English basin.
    std::vector<double> depths(values.begin(), values.begin() + static_cast<long>(k_));
    if (system == kUnitSystemEnglish)
        hydro::metricToEnglish(depths.data(), static_cast<int>(depths.size()), hydro::units::MM,
                               hydro::units::INCHES);
    record.setUnitSystem(system == kUnitSystemEnglish ? kUnitSystemEnglish : kUnitSystemMetric);
    record.setUnitsLabel(system == kUnitSystemEnglish ? "INCHES" : "MM");
    record.setDataTypeLabel(kPerCumType);
    const int stored = record.store(depths.data(), static_cast<int>(depths.size()), 1);
    return stored < 0 ? stored : 0;
}

int GriddedSubbasin::storeGriddedResults() {
    // With no interval computed, nothing is stored and the call succeeds.
    if (k_ < 1)
        return 0;
    int result = storeDepthSeries(meanRecord_, mean_);
    if (result < 0)
        return result;
    result = storeDepthSeries(deviationRecord_, deviation_);
    if (result < 0)
        return result;
    const int system = basinUnitSystem();
    // Takes k_+1 flows, the start flow included. Cubic metres are converted to cubic feet, since
    // the series is labelled in per-second units.
    std::vector<double> flows(runoff_.begin(), runoff_.begin() + static_cast<long>(k_) + 1);
    if (system == kUnitSystemEnglish)
        hydro::metricToEnglish(flows.data(), static_cast<int>(flows.size()), hydro::units::M3,
                               hydro::units::FT3);
    TimeSeriesRecord &runoff = transform()->directRunoffRecord();
    runoff.setUnitSystem(system == kUnitSystemEnglish ? kUnitSystemEnglish : kUnitSystemMetric);
    runoff.setUnitsLabel(system == kUnitSystemEnglish ? "CFS" : "M3/S");
    runoff.setDataTypeLabel(kInstValType);
    result = runoff.store(flows.data(), static_cast<int>(flows.size()), 1);
    if (result < 0)
        return result;
    // The summary is stored last, and its results do not affect this call's return value.
    storeSummary();
    return 0;
}

int GriddedSubbasin::storeSummarySeries(const std::vector<double> &values,
                                        const std::string &partC, const std::string &type) {
    // Looks at no more than k_ values. A series with no defined value among them, or with none
    // computed, is not stored at all.
    const auto end = values.begin() + static_cast<long>(std::min(k_, values.size()));
    if (std::all_of(values.begin(), end, [](double v) { return isMissing(v); }))
        return 0;
    // Copies the mean record so the summary series has the same times and name, with only part C
    // changed.
    TimeSeriesRecord record = meanRecord_;
    record.setPartC(partC);
    record.timesChanged();
    record.resetWindow();
    std::vector<double> depths(values.begin(), end);
    const int system = basinUnitSystem();
    // Millimetres are divided by 25.4 for inches, and missing values are left untouched.
    if (system == kUnitSystemEnglish)
        for (double &v : depths)
            if (!isMissing(v))
                v /= 25.4;
    record.setUnitSystem(system == kUnitSystemEnglish ? kUnitSystemEnglish : kUnitSystemMetric);
    record.setUnitsLabel(system == kUnitSystemEnglish ? "INCHES" : "MM");
    record.setDataTypeLabel(type);
    const int stored = record.store(depths.data(), static_cast<int>(depths.size()), 1);
    return stored < 0 ? stored : 0;
}

void GriddedSubbasin::storeSummary() {
    // Runs only when the summary table was made with one row per SmaCellState member, which
    // happens only with soil moisture accounting.
    if (summary_.size() != std::tuple_size_v<SmaCellState>)
        return;
    // The indices follow the member order of SmaCellState.
    enum {
        kCanopyExcess, kInfiltration, kSoilPercolation, kGw1Percolation, kGw2Percolation,
        kGw1Outflow, kGw2Outflow, kCanopyStorage, kSurfaceStorage, kSoilStorage, kGw1Storage,
        kGw2Storage, kCanopyEt, kSurfaceEt, kSoilEt
    };
    // A member counts as defined when any of its first k_ values is not missing.
    auto defined = [&](int j) {
        const auto &v = summary_[static_cast<std::size_t>(j)];
        return std::any_of(v.begin(), v.begin() + static_cast<long>(std::min(k_, v.size())),
                           [](double x) { return !isMissing(x); });
    };
    auto store = [&](int j, const std::string &partC, const std::string &type) {
        storeSummarySeries(summary_[static_cast<std::size_t>(j)], partC, type);
    };
    // The results of these stores are not examined: the summary is a by-product of the run.
    store(kCanopyExcess, kExcessCanopyName, kPerCumType);
    store(kInfiltration, kInfiltrationName, kPerCumType);
    store(kCanopyStorage, kStorageCanopyName, kInstValType);
    store(kSurfaceStorage, kStorageSurfaceName, kInstValType);
    store(kSoilStorage, kStorageSoilName, kInstValType);
    store(kCanopyEt, kEtCanopyName, kPerCumType);
    store(kSurfaceEt, kEtSurfaceName, kPerCumType);
    store(kSoilEt, kEtSoilName, kPerCumType);
    store(kGw1Outflow, kOutflowGwName + "-1", kPerCumType);
    store(kGw2Outflow, kOutflowGwName + "-2", kPerCumType);
    store(kGw1Storage, kStorageGwName + "-1", kInstValType);
    store(kGw2Storage, kStorageGwName + "-2", kInstValType);
    // The soil percolation series takes the soil member when it is defined, and otherwise the
    // second groundwater member.
    store(defined(kSoilPercolation) ? kSoilPercolation : kGw2Percolation, kPercSoilName,
          kPerCumType);
    // With both groundwater percolations defined, they are stored as -1 and -2. Otherwise the
    // second is stored alone, under -1.
    if (defined(kGw1Percolation)) {
        store(kGw1Percolation, kPercGwName + "-1", kPerCumType);
        store(kGw2Percolation, kPercGwName + "-2", kPerCumType);
    } else {
        store(kGw2Percolation, kPercGwName + "-1", kPerCumType);
    }
}

// Called after the last interval. It stores the gridded series, then computes the baseflow and
// applies ratios, blending and stage, in that order.
int GriddedSubbasin::finishGriddedCompute() {
    if (!lossRate())
        return -1;
    if (!baseflow()) {
        postMessage1("No baseflow for %s", name(), kSeverityError, kMessageList);
        return -1;
    }
    int result = storeGriddedResults();
    if (result < 0)
        return result;
    result = lossRate()->storeExcessBlock(mean_.data(), kUnitSystemMetric);
    if (result < 0)
        return result;
    // The baseflow is computed only after the direct runoff is stored.
    result = baseflow()->compute();
    if (result < 0)
        return result;
    // The element's flow ratio is applied first, then the run's ratio when it is set, so both
    // apply when both are given.
    if (flowRatio().isDefined())
        if (int r = applyFlowRatio(flowRatio().value()); r != 0)
            return r;
    if (!isMissing(runFlowRatio()))
        if (int r = applyFlowRatio(runFlowRatio()); r != 0)
            return r;
    if (int blended = blendOutflow(); blended < 0)
        return blended;
    if (int staged = stageIfRated(); staged < 0)
        return staged;
    // The subbasin is marked clean and the downstream element dirty. The mark is then set, so the
    // network's call to compute() only completes the compute.
    setComputeDirty(0);
    if (HydrologicElement *down = downstreamElement())
        down->setComputeDirty(1);
    griddedComputed_ = 1;
    return 0;
}

} // namespace tal
