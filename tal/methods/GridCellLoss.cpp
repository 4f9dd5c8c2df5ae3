#include "tal/methods/GridCellLoss.h"

#include "libHydro/HydroFrame.h"
#include "libHydro/LossRates.h"
#include "tal/core/Messages.h"
#include "tal/methods/GriddedSCSLoss.h"
#include "tal/methods/InitialConstantLoss.h"
#include "tal/methods/SCSCurveNumberLoss.h"

#include <cstdlib>
#include <string>

namespace tal {

namespace {

// The value of a state section of the given name: false when the line holds another section.
bool takeSection(StateTokens &tokens, const char *section) {
    std::string name = tokens.upTo(':');
    const auto first = name.find_first_not_of(' ');
    const auto last = name.find_last_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    if (name != section)
        return false;
    tokens.word(); // the ":"
    return true;
}

int routineFailure(const char *format, const char *argument, const hydro::MessageBuffer &message,
                   int32_t code) {
    if (code == 0)
        return 0;
    return postLibraryError(format, argument, message.str(), code) < 0 ? -1 : 0;
}

} // namespace

int GridCellLoss::setUp(const LossRateMethod &loss, int stepMinutes) {
    imperviousFraction_ = loss.imperviousFraction();
    step_ = stepMinutes;
    return 0;
}

// ---- initial and constant ----

int GridCellInitialConstantLoss::setUp(const LossRateMethod &loss, int stepMinutes) {
    const auto *lumped = dynamic_cast<const InitialConstantLoss *>(&loss);
    if (!lumped)
        return -1;
    GridCellLoss::setUp(loss, stepMinutes);
    initialLoss_ = lumped->initialLoss().metricValue().value();
    remaining_ = initialLoss_;
    rate_ = lumped->constantLossRate().metricValue().value();
    return 0;
}

int GridCellInitialConstantLoss::initialise(int startFromState) {
    remaining_ = startFromState == 1 && savedRemaining_ != kMissingValue ? savedRemaining_
                                                                          : initialLoss_;
    return 0;
}

int GridCellInitialConstantLoss::compute(double precipitation, const DateTime &, double &excess) {
    const int32_t step = step_, count = 1;
    double end = remaining_, out = 0.0;
    int32_t code = 0;
    hydro::MessageBuffer message;
    hydro::LossInitialConstant(
        {step, remaining_, rate_, imperviousFraction_, count, &precipitation, &out}, end, code,
        message);
    if (routineFailure("Error in computing initial/constant loss %s", " ", message, code) < 0)
        return -1;
    remaining_ = end;
    excess = out;
    return 0;
}

void GridCellInitialConstantLoss::saveState(std::ostream &os) {
    os << " Initial+Constant: " << remaining_;
}

int GridCellInitialConstantLoss::loadState(StateTokens &tokens) {
    if (takeSection(tokens, "Initial+Constant"))
        savedRemaining_ = std::atof(tokens.word().c_str());
    return 0;
}

// ---- SCS curve number ----

int GridCellSCSLoss::setUp(const LossRateMethod &loss, int stepMinutes) {
    const auto *lumped = dynamic_cast<const SCSCurveNumberLoss *>(&loss);
    if (!lumped || !lumped->curveNumber().isDefined() || lumped->curveNumber().value() <= 0.0)
        return -1;
    GridCellLoss::setUp(loss, stepMinutes);
    curveNumber_ = lumped->curveNumber().value();
    // The same abstraction the lumped loss computes with, so a cell and its subbasin agree.
    if (lumped->initialAbstraction().isDefined())
        initialAbstraction_ = lumped->initialAbstraction().metricValue().value();
    else
        initialAbstraction_ = (1000.0 / curveNumber_ - 10.0) * 5.08;
    cumulative_ = 0.0;
    return 0;
}

int GridCellSCSLoss::setUpGridded(const GriddedSCSLoss &loss, int stepMinutes,
                                  double cellCurveNumber) {
    if (cellCurveNumber == kMissingValue || !(cellCurveNumber > 0.0))
        return -1;
    GridCellLoss::setUp(loss, stepMinutes);
    const double retention = (1000.0 / cellCurveNumber - 10.0) * 25.4;
    const double ratio = loss.initialAbstractionRatio().isDefined()
                             ? loss.initialAbstractionRatio().value()
                             : 0.2;
    const double scale = loss.potentialRetentionScaleFactor().isDefined()
                             ? loss.potentialRetentionScaleFactor().value()
                             : 1.0;
    initialAbstraction_ = retention * ratio;
    curveNumber_ = 1000.0 / (retention * scale / 25.4 + 10.0);
    cumulative_ = 0.0;
    return 0;
}

int GridCellSCSLoss::initialise(int startFromState) {
    cumulative_ =
        startFromState == 1 && savedCumulative_ != kMissingValue ? savedCumulative_ : 0.0;
    return 0;
}

int GridCellSCSLoss::compute(double precipitation, const DateTime &, double &excess) {
    const int32_t count = 1;
    double end = cumulative_, out = 0.0;
    int32_t code = 0;
    hydro::MessageBuffer message;
    hydro::LossSCSCurveNumber({curveNumber_, initialAbstraction_, cumulative_, imperviousFraction_,
                               count, &precipitation, &out},
                              end, code, message);
    if (routineFailure("Error in computing SCS loss %s", " ", message, code) < 0)
        return -1;
    cumulative_ = end;
    excess = out;
    return 0;
}

void GridCellSCSLoss::saveState(std::ostream &os) {
    os << " SCSLoss: " << cumulative_;
}

int GridCellSCSLoss::loadState(StateTokens &tokens) {
    if (takeSection(tokens, "SCSLoss"))
        savedCumulative_ = std::atof(tokens.word().c_str());
    return 0;
}

// ---- making a cell's loss ----

int createCellLoss(std::unique_ptr<GridCellLoss> &cell, const LossRateMethod &loss,
                   int stepMinutes, double cellCurveNumber, int column, int row) {
    const int code = loss.type();
    const int cellType = code == GriddedSCSLoss::kCode ? SCSCurveNumberLoss::kCode : code;
    if (cell && cell->type() != cellType)
        cell.reset();
    if (!cell) {
        if (code == InitialConstantLoss::kCode)
            cell = std::make_unique<GridCellInitialConstantLoss>();
        else if (code == SCSCurveNumberLoss::kCode || code == GriddedSCSLoss::kCode)
            cell = std::make_unique<GridCellSCSLoss>();
        else {
            // Green and Ampt, deficit-constant and soil-moisture cells come with their methods.
            postMessage("Invalid loss rate method for BasinGridCell", kSeverityError,
                        kMessageList);
            return -1;
        }
    }
    if (code == GriddedSCSLoss::kCode) {
        auto &scs = static_cast<GridCellSCSLoss &>(*cell);
        if (scs.setUpGridded(static_cast<const GriddedSCSLoss &>(loss), stepMinutes,
                             cellCurveNumber) < 0) {
            postMessage1("Invalid curve number for cell %s",
                         std::to_string(column) + "," + std::to_string(row), kSeverityError,
                         kMessageList);
            return -1;
        }
        return 0;
    }
    return cell->setUp(loss, stepMinutes);
}

} // namespace tal
