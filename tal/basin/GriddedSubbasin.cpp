#include "tal/basin/GriddedSubbasin.h"

#include "tal/basin/ElementFactory.h"
#include "tal/core/Messages.h"
#include "tal/core/NumberText.h"
#include "tal/core/TimeSeries.h"
#include "tal/core/UnitValue.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace tal {

namespace {


} // namespace

GriddedSubbasin::GriddedSubbasin(const std::string &name, double canvasX, double canvasY,
                                 double fromCanvasX, double fromCanvasY,
                                 const DefaultAttributes &defaults)
    : Subbasin(name, canvasX, canvasY, fromCanvasX, fromCanvasY, defaults) {
    setTransformMethod(kModClarkCode);
}

GriddedSubbasin::GriddedSubbasin(const GriddedSubbasin &other) : Subbasin(other) {}

int GriddedSubbasin::loadGridCells(std::vector<SubbasinGridCell> cells) {
    double total = 0.0, largest = 0.0;
    for (const SubbasinGridCell &cell : cells) {
        total += cell.area;
        largest = std::max(largest, cell.travelLength);
    }
    if (cells.empty() || total == 0.0)
        return -1;
    cells_ = std::move(cells);
    totalCellArea_ = total;
    largestTravelLength_ = largest;
    lowerColumn_ = upperColumn_ = cells_.front().column;
    lowerRow_ = upperRow_ = cells_.front().row;
    for (const SubbasinGridCell &cell : cells_) {
        lowerColumn_ = std::min(lowerColumn_, cell.column);
        upperColumn_ = std::max(upperColumn_, cell.column);
        lowerRow_ = std::min(lowerRow_, cell.row);
        upperRow_ = std::max(upperRow_, cell.row);
    }
    areaChanged_ = lossChanged_ = transformChanged_ = 1;
    adjustGridCells();
    return 0;
}

int GriddedSubbasin::adjustGridCells() {
    const double areaKm2 = ownerAreaKm2();
    if (area().isDefined() && area().value() == 0.0) {
        areaRatio_ = PrecisionNumber(1.0, 0);
        return 0;
    }
    if (totalCellArea_ == kMissingValue || totalCellArea_ == 0.0)
        return -1;
    // Without an area the cells stand as the file gives them; validation reports the area.
    const double ratio = areaKm2 == kMissingValue ? 1.0 : areaKm2 / totalCellArea_;
    areaRatio_ = PrecisionNumber(ratio, 3);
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
    totalCellArea_ *= ratio;
    step_ = TimeSeriesBase::defaultInterval();
    int errors = 0;
    for (SubbasinGridCell &cell : cells_) {
        if (areaChanged_)
            cell.area *= ratio;
        if (lossChanged_) {
            if (!lossRate() || createCellLoss(cell.loss, *lossRate(), step_, cell.curveNumber,
                                              cell.column, cell.row) != 0)
                ++errors;
        }
    }
    if (errors > 0) {
        postMessage1("Data error in subbasin %s", name(), kSeverityError, kMessageList);
        return -1;
    }
    areaChanged_ = lossChanged_ = transformChanged_ = 0;
    return 0;
}

int GriddedSubbasin::prepareCells(int startFromState) {
    if (flagsSet() && adjustGridCells() < 0)
        return -1;
    for (SubbasinGridCell &cell : cells_) {
        if (!cell.loss)
            return -1;
        const int result = cell.loss->initialise(startFromState);
        if (result < 0)
            return result;
    }
    return 0;
}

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
    HydrologicElement::writeState(out);
    for (SubbasinGridCell &cell : cells_) {
        out << "  GridCell: " << cell.column << ' ' << cell.row;
        if (cell.loss)
            cell.loss->saveState(out);
        out << '\n';
    }
    if (baseflow())
        baseflow()->saveState(out);
    out << "End:\n";
}

int GriddedSubbasin::readState(std::istream &in) {
    std::size_t next = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "End:")
            break;
        if (first == "GridCell:") {
            const std::size_t index = next++;
            int column = 0, row = 0;
            if (index >= cells_.size() || !(words >> column >> row) ||
                column != cells_[index].column || row != cells_[index].row ||
                !cells_[index].loss)
                continue;
            std::string rest;
            std::getline(words, rest);
            StateTokens tokens(rest);
            cells_[index].loss->loadState(tokens);
        } else if (first == "Baseflow:" && baseflow()) {
            std::string rest;
            std::getline(words, rest);
            StateTokens tokens(rest);
            baseflow()->loadState(tokens);
        }
    }
    return 0;
}

void GriddedSubbasin::areaChanged() {
    areaChanged_ = 1;
    Subbasin::areaChanged();
}

void GriddedSubbasin::lossRateChanged() {
    lossChanged_ = 1;
    Subbasin::lossRateChanged();
}

void GriddedSubbasin::transformChanged() {
    transformChanged_ = 1;
    Subbasin::transformChanged();
}

int GriddedSubbasin::prepareGriddedCompute(int intervalCount) {
    const std::size_t n = intervalCount > 0 ? static_cast<std::size_t>(intervalCount) : 0;
    mean_.assign(n, kMissingValue);
    deviation_.assign(n, kMissingValue);
    excess_.assign(n, kMissingValue);
    k_ = 0;
    return 0;
}

int GriddedSubbasin::computeInterval(const std::vector<double> &cellPrecipitation,
                                     const DateTime &time, double factor) {
    const std::size_t k = k_;
    if (k >= mean_.size() || cellPrecipitation.size() < cells_.size() || cells_.empty())
        return -1;
    double p1 = 0.0, p2 = 0.0, e = 0.0;
    int missing = 0;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        SubbasinGridCell &cell = cells_[i];
        double p = cellPrecipitation[i];
        if (p == kMissingValue) {
            p = 0.0;
            ++missing;
        } else {
            p *= factor;
        }
        double cellExcess = 0.0;
        if (!cell.loss || cell.loss->compute(p, time, cellExcess) < 0)
            return -1;
        p1 += cell.area * p;
        p2 += cell.area * p * p;
        e += cell.area * cellExcess;
    }
    if (missing > 0)
        postMessage(formatMessage("Missing precipitation for %d cells set to zero at %s, for "
                                  "subbasin %s",
                                  {missing, time.dateText(2) + " " + time.timeText(), name()}),
                    kSeverityWarning, kMessageList);
    const double a = totalCellArea_;
    const double variance = p2 / a - (p1 / a) * (p1 / a);
    deviation_[k] = variance > 1e-6 ? std::sqrt(variance) : 0.0;
    mean_[k] = p1 / a;
    excess_[k] = e / a;
    ++k_;
    return 0;
}

} // namespace tal
