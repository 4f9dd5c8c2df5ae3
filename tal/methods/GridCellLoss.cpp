// The grid-cell losses: one step of each loss method for one cell, with the cell's own state.
#include "tal/methods/GridCellLoss.h"

#include "libHydro/HydroFrame.h"
#include "libHydro/LossRates.h"
#include "tal/core/Messages.h"
#include "tal/core/TimeSeries.h"
#include "tal/core/UnitValue.h"
#include "tal/methods/GriddedSCSLoss.h"
#include "tal/methods/InitialConstantLoss.h"
#include "tal/methods/SCSCurveNumberLoss.h"
#include "tal/methods/DeficitConstantLoss.h"
#include "tal/methods/GreenAmptLoss.h"
#include "tal/methods/GriddedSMALoss.h"
#include "tal/methods/MethodOwner.h"
#include "tal/methods/SMALoss.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

namespace tal {

namespace {

// The value of a state section of the given name: false when the line holds another section.
bool takeSection(StateTokens &tokens, const char *section) {
    // Example: for " SCSLoss: 12.5" the text before ':' trims to "SCSLoss"; if that matches, the
    // ':' is skipped and the caller reads 12.5 next.
    std::string name = tokens.upTo(':');
    const auto first = name.find_first_not_of(' ');
    const auto last = name.find_last_not_of(' ');
    // A name made only of spaces becomes empty, which avoids calling substr with npos.
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    if (name != section)
        return false;
    tokens.word(); // the ":"
    return true;
}

// A code of 0 means the routine succeeded. Otherwise the library message is posted, and the step
// fails only when posting reports a negative result; if posting returns 0 or more, the step goes
// on and its results are used.
int routineFailure(const char *format, const char *argument, const hydro::MessageBuffer &message,
                   int32_t code) {
    if (code == 0)
        return 0;
    return postLibraryError(format, argument, message.str(), code) < 0 ? -1 : 0;
}

} // namespace

// Every cell class's setUp calls this first to record the subbasin's impervious fraction and the
// step length in minutes.
int GridCellLoss::setUp(const LossRateMethod &loss, int stepMinutes) {
    imperviousFraction_ = loss.imperviousFraction();
    step_ = stepMinutes;
    return 0;
}

// ---- initial and constant ----

int GridCellInitialConstantLoss::setUp(const LossRateMethod &loss, int stepMinutes) {
    // Returns -1 when the subbasin's loss is of another method. The cell keeps millimetre values
    // and starts with its initial loss unfilled.
    const auto *lumped = dynamic_cast<const InitialConstantLoss *>(&loss);
    if (!lumped)
        return -1;
    GridCellLoss::setUp(loss, stepMinutes);
    initialLoss_ = lumped->initialLoss().metricValue().value();
    remaining_ = initialLoss_;
    rate_ = lumped->constantLossRate().metricValue().value();
    return 0;
}

// Resumes only when asked to and when loadState actually read a value; otherwise it starts with
// the full initial loss.
int GridCellInitialConstantLoss::initialise(int startFromState) {
    remaining_ = startFromState == 1 && savedRemaining_ != kMissingValue ? savedRemaining_
                                                                          : initialLoss_;
    return 0;
}

// Runs one step by calling the routine with a count of 1; the time is not needed. remaining_
// changes only when the call succeeds.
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

// The leading space and the section name let several cells' sections share one line, and
// takeSection picks them out again.
void GridCellInitialConstantLoss::saveState(std::ostream &os) {
    os << " Initial+Constant: " << remaining_;
}

// A line holding another section returns 0 without reading anything. Text that atof cannot parse
// loads as 0.
int GridCellInitialConstantLoss::loadState(StateTokens &tokens) {
    if (takeSection(tokens, "Initial+Constant"))
        savedRemaining_ = std::atof(tokens.word().c_str());
    return 0;
}

// ---- SCS curve number ----

int GridCellSCSLoss::setUp(const LossRateMethod &loss, int stepMinutes) {
    // A curve number that is missing or not positive gives -1, which keeps the division below away
    // from zero.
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

// The initial abstraction uses the cell's unscaled retention, while the curve number is rebuilt
// from the scaled retention. Example: a cell curve number of 80 gives 63.5 mm of retention and
// 12.7 mm of abstraction at the default ratio of 0.2. With a scale of 2 the retention becomes 127
// mm, and 1000 / (127 / 25.4 + 10) gives a curve number of about 66.7.
int GridCellSCSLoss::setUpGridded(const GriddedSCSLoss &loss, int stepMinutes,
                                  double cellCurveNumber) {
    // The negated comparison also rejects NaN.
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

// Resumes the cumulative precipitation only when a saved value was loaded; otherwise it starts at
// 0.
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

// A line holding another section leaves the saved value as it was.
int GridCellSCSLoss::loadState(StateTokens &tokens) {
    if (takeSection(tokens, "SCSLoss"))
        savedCumulative_ = std::atof(tokens.word().c_str());
    return 0;
}

// ---- Green and Ampt ----

int GridCellGreenAmptLoss::setUp(const LossRateMethod &loss, int stepMinutes) {
    // Parameters that are not defined become 0 here instead of failing setUp.
    const auto *lumped = dynamic_cast<const GreenAmptLoss *>(&loss);
    if (!lumped)
        return -1;
    GridCellLoss::setUp(loss, stepMinutes);
    auto metric = [](const ParameterValue &p) {
        return p.isDefined() ? p.metricValue().value() : 0.0;
    };
    initialLoss_ = metric(lumped->initialLoss());
    deficit_ = metric(lumped->moistureDeficit());
    suction_ = metric(lumped->wettingFrontSuction());
    conductivity_ = metric(lumped->hydraulicConductivity());
    remaining_ = initialLoss_;
    infiltration_ = 0.0;
    return 0;
}

// Both saved values must have been loaded to resume. If only one is present, the cell starts
// afresh.
int GridCellGreenAmptLoss::initialise(int startFromState) {
    const bool saved = startFromState == 1 && savedRemaining_ != kMissingValue &&
                       savedInfiltration_ != kMissingValue;
    remaining_ = saved ? savedRemaining_ : initialLoss_;
    infiltration_ = saved ? savedInfiltration_ : 0.0;
    return 0;
}

// Mirrors the subbasin's block computation with a count of 1. The end state is seeded with the
// current state, and it is copied back only when the call succeeds.
int GridCellGreenAmptLoss::compute(double precipitation, const DateTime &, double &excess) {
    hydro::GreenAmptRequest request;
    double out = 0.0;
    request.interval = step_;
    request.initialLossIn = remaining_;
    request.moistureDeficit = deficit_;
    request.suction = suction_;
    request.conductivity = conductivity_;
    request.infiltrationIn = infiltration_;
    request.imperviousRatio = imperviousFraction_;
    request.count = 1;
    request.precipitation = &precipitation;
    request.excess = &out;
    hydro::GreenAmptState after{remaining_, infiltration_};
    int32_t code = 0;
    hydro::MessageBuffer message;
    hydro::LossGreenAmpt(request, after, code, message);
    if (routineFailure("Error in computing Green Ampt loss %s", "", message, code) < 0)
        return -1;
    remaining_ = after.initialLossOut;
    infiltration_ = after.infiltrationOut;
    excess = out;
    return 0;
}

void GridCellGreenAmptLoss::saveState(std::ostream &os) {
    os << " GreenAmpt: " << remaining_ << " " << infiltration_;
}

int GridCellGreenAmptLoss::loadState(StateTokens &tokens) {
    if (takeSection(tokens, "GreenAmpt")) {
        savedRemaining_ = std::atof(tokens.word().c_str());
        savedInfiltration_ = std::atof(tokens.word().c_str());
    }
    return 0;
}

// ---- deficit and constant ----

namespace {
// The parameter code of cellDeficit_. It is also the only code that setValue and setCellValue act
// on.
constexpr int kCellDeficitCode = 13;

// Seventeen significant digits let a double survive the trip through text unchanged. The value is
// always stored as metric.
void setMetric(ParameterValue &p, double millimetres) {
    std::ostringstream text;
    text.precision(17);
    text << millimetres;
    p.setText(text.str(), kUnitSystemMetric);
}
} // namespace

GridCellDeficitConstantLoss::GridCellDeficitConstantLoss()
    : cellDeficit_(kCellDeficitCode, kBasinModelKind) {
    // Kept in millimetres: the state and the cell values are metric whatever the basin's units.
    cellDeficit_.setUnitSystem(kUnitSystemMetric);
}

// The cell keeps no parameters of its own. Each step calls the subbasin's step with this cell's
// deficit, so the rates and monthly recovery come from the subbasin.
int GridCellDeficitConstantLoss::setUp(const LossRateMethod &loss, int stepMinutes) {
    const auto *lumped = dynamic_cast<const DeficitConstantLoss *>(&loss);
    if (!lumped)
        return -1;
    GridCellLoss::setUp(loss, stepMinutes);
    // The subbasin's loss is a live object the cells share: a cell's setValue changes its
    // increment for every cell.
    loss_ = const_cast<DeficitConstantLoss *>(lumped);
    return 0;
}

// The starting deficit comes from the cell's loaded deficit when resuming, otherwise the initial
// deficit, otherwise the maximum. The increment is then subtracted, and the result is clamped to
// between 0 and the maximum. Example: a maximum of 100, no initial deficit and an increment of 30
// give 70; an increment of 130 gives 0.
int GridCellDeficitConstantLoss::initialise(int startFromState) {
    if (!loss_)
        return -1;
    auto metric = [](const ParameterValue &p) {
        return p.isDefined() ? p.metricValue().value() : kMissingValue;
    };
    const double maximum = metric(loss_->maximumDeficit());
    double d = kMissingValue;
    if (startFromState == 1 && cellDeficit_.isDefined())
        d = cellDeficit_.metricValue().value();
    else if (loss_->initialDeficit().isDefined())
        d = metric(loss_->initialDeficit());
    else
        d = maximum;
    if (loss_->initialMoistureIncrement().isDefined() && d != kMissingValue)
        d -= metric(loss_->initialMoistureIncrement());
    // A missing deficit also ends up as 0.
    if (d == kMissingValue || d < 0.0)
        d = 0.0;
    else if (maximum != kMissingValue && d > maximum)
        d = maximum;
    deficit_ = d;
    return 0;
}

// step updates deficit_ in place. The step's infiltration and recovered deficit are not kept.
int GridCellDeficitConstantLoss::compute(double precipitation, const DateTime &time,
                                         double &excess) {
    if (!loss_)
        return -1;
    double infiltration = 0.0, recovered = 0.0, out = 0.0;
    loss_->step(time, step_, precipitation, deficit_, infiltration, recovered, out);
    excess = out;
    return 0;
}

void GridCellDeficitConstantLoss::saveState(std::ostream &os) {
    os << " DeficitConstant: " << deficit_;
}

// The loaded deficit is read only by initialise, and only when resuming.
int GridCellDeficitConstantLoss::loadState(StateTokens &tokens) {
    if (takeSection(tokens, "DeficitConstant")) {
        // The state is metric whatever the basin's units.
        setMetric(cellDeficit_, std::atof(tokens.word().c_str()));
    }
    return 0;
}

// Other codes are ignored, and the result is always 0. The new increment reaches a deficit only at
// the next initialise, where it is subtracted.
int GridCellDeficitConstantLoss::setValue(int code, double value) {
    if (code == kCellDeficitCode && loss_)
        loss_->setInitialMoistureIncrementValue(PrecisionNumber(value, -1));
    return 0;
}

// The value is taken as moisture present, so the deficit becomes the maximum minus the value,
// clamped to between 0 and the maximum. Example: with a maximum of 80, a value of 30 gives 50 and
// a value of 100 gives 0. Nothing happens while the maximum is undefined.
int GridCellDeficitConstantLoss::setCellValue(int code, double value) {
    if (code != kCellDeficitCode || !loss_ || !loss_->maximumDeficit().isDefined())
        return 0;
    const double maximum = loss_->maximumDeficit().metricValue().value();
    setMetric(cellDeficit_, std::clamp(maximum - value, 0.0, std::max(maximum, 0.0)));
    return 0;
}

// ---- soil moisture accounting ----

// The owner of a cell's copy: the subbasin's name and area for messages, and no change
// notices (the copy is the cell's, not a parameter of the subbasin).
class GridCellSMALoss::QuietOwner : public MethodOwner {
public:
    explicit QuietOwner(MethodOwner &owner) : owner_(owner) {}
    std::string ownerName() const override { return owner_.ownerName(); }
    double ownerAreaKm2() const override { return owner_.ownerAreaKm2(); }
    int ownerIsComputed() const override { return owner_.ownerIsComputed(); }
    // Always answers SMALoss::kCode, even when the subbasin's method is the gridded one.
    int ownerLossKind() const override { return SMALoss::kCode; }
    // Outflow goes to a record held here, not to the subbasin's record.
    TimeSeriesRecord &ownerOutflowRecord() override { return outflow_; }
    void lossRateChanged() override {}
    void transformChanged() override {}
    void baseflowChanged() override {}

private:
    MethodOwner &owner_;
    TimeSeriesRecord outflow_;
};

// The snapshot stays missing until the first compute.
GridCellSMALoss::GridCellSMALoss() { state_.fill(kMissingValue); }

GridCellSMALoss::~GridCellSMALoss() = default;

int GridCellSMALoss::setUp(const LossRateMethod &loss, int stepMinutes) {
    return setUpWithUnit(loss, stepMinutes, std::string());
}

// copy_ is released before owner_ is replaced, so the old copy is gone before the owner it was
// built with. When resolveUnit does not return 0, the layer buffers stay empty and compute passes
// null pointers.
int GridCellSMALoss::setUpWithUnit(const LossRateMethod &loss, int stepMinutes,
                                   const std::string &unit) {
    const auto *lumped = dynamic_cast<const SMALoss *>(&loss);
    if (!lumped)
        return -1;
    GridCellLoss::setUp(loss, stepMinutes);
    copy_.reset();
    owner_ = std::make_unique<QuietOwner>(loss.owner());
    copy_ = std::make_unique<SMALoss>(*lumped, *owner_);
    // The cell's soil-moisture unit applies only to the gridded method.
    if (loss.type() == GriddedSMALoss::kCode)
        copy_->setSoilMoistureUnit(unit);
    percolation_.clear();
    outflow_.clear();
    if (copy_->resolveUnit() == 0) {
        copy_->prepareLayers();
        const auto layers = static_cast<std::size_t>(std::max(copy_->groundwaterLayerCount(), 0));
        percolation_.assign(layers, 0.0);
        outflow_.assign(layers, 0.0);
    }
    state_.fill(kMissingValue);
    return 0;
}

// The flag goes through a local because the copy's initialise takes it by reference. The layer
// buffers are resized afterwards because the groundwater layer count is read again after
// initialising, and the snapshot is cleared.
int GridCellSMALoss::initialise(int startFromState) {
    if (!copy_)
        return -1;
    int flag = startFromState;
    const int result = copy_->initialise(flag);
    const auto layers = static_cast<std::size_t>(std::max(copy_->groundwaterLayerCount(), 0));
    percolation_.assign(layers, 0.0);
    outflow_.assign(layers, 0.0);
    state_.fill(kMissingValue);
    return result;
}

// Clears the layer buffers and runs one interval of the private copy. It then takes a snapshot of
// fifteen values: fluxes, the percolation, outflow and storage of the first two groundwater
// layers, the three storages and the three evapotranspiration values. A groundwater layer that
// does not exist reads kMissingValue.
int GridCellSMALoss::compute(double precipitation, const DateTime &, double &excess) {
    if (!copy_)
        return -1;
    std::fill(percolation_.begin(), percolation_.end(), 0.0);
    std::fill(outflow_.begin(), outflow_.end(), 0.0);
    SMAIntervalFluxes fluxes;
    fluxes.groundwaterPercolation = percolation_.empty() ? nullptr : percolation_.data();
    fluxes.groundwaterOutflow = outflow_.empty() ? nullptr : outflow_.data();
    if (copy_->computeInterval(step_, precipitation, et_, fluxes) < 0)
        return -1;
    // The surface excess, as the lumped loss answers it.
    excess = fluxes.surfaceExcess;
    const int layers = static_cast<int>(percolation_.size());
    auto layer = [&](const std::vector<double> &v, int n) {
        return n < layers ? v[static_cast<std::size_t>(n)] : kMissingValue;
    };
    auto storage = [&](int n) {
        // groundwaterLayer counts from 1, so entry n asks for layer n + 1.
        SMAGroundwaterStorage *g = n < layers ? copy_->groundwaterLayer(n + 1) : nullptr;
        return g ? g->storage : kMissingValue;
    };
    state_ = {fluxes.canopyExcess,
              fluxes.infiltration,
              fluxes.soilPercolation,
              layer(percolation_, 0),
              layer(percolation_, 1),
              layer(outflow_, 0),
              layer(outflow_, 1),
              copy_->canopy().storage,
              copy_->surface().storage,
              copy_->soil().storage,
              storage(0),
              storage(1),
              fluxes.canopyEt,
              fluxes.surfaceEt,
              fluxes.soilEt};
    return 0;
}

// Gives the snapshot from the last compute, which is all missing before the first compute after
// setUp or initialise.
int GridCellSMALoss::getState(SmaCellState &state) {
    if (!copy_)
        return -1;
    state = state_;
    return 0;
}

// Writes " SMA: " followed by the copy's state values. If the copy's line lacks the expected head,
// the section is written empty.
void GridCellSMALoss::saveState(std::ostream &os) {
    if (!copy_)
        return;
    // The copy's own state line without its head: the layers, the groundwater count and the
    // groundwater layers.
    std::ostringstream line;
    copy_->saveState(line);
    std::string text = line.str();
    const std::string head = "Soil Moisture Account: ";
    const auto at = text.find(head);
    text = at == std::string::npos ? std::string() : text.substr(at + head.size());
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    os << " SMA: " << text;
}

// Rebuilds a full state line for the copy from the text after the current position. Afterwards the
// original tokens are advanced past three layer values, a count and that many values.
int GridCellSMALoss::loadState(StateTokens &tokens) {
    if (!copy_ || !takeSection(tokens, "SMA"))
        return 0;
    const std::string &text = tokens.text();
    StateTokens values("Soil Moisture Account: " +
                       text.substr(std::min(text.size(), tokens.position())));
    if (copy_->loadState(values) < 0)
        return -1;
    // Past the section's values (three layers, the groundwater count and its layers), so
    // that what follows on the line reaches its reader.
    for (int i = 0; i < 3; ++i)
        tokens.word();
    int count = 0;
    // The number of values to skip is read from the next token.
    parseStateCount(tokens.word(), SMALoss::kMaxStateLayers, count);
    for (int i = 0; i < count; ++i)
        tokens.word();
    return 0;
}

// ---- making a cell's loss ----

int createCellLoss(std::unique_ptr<GridCellLoss> &cell, const LossRateMethod &loss,
                   int stepMinutes, double cellCurveNumber, int column, int row,
                   const std::string &cellUnit) {
    // Gridded codes map to the cell class of their lumped method. An existing cell is reused when
    // its type matches, otherwise it is replaced. A reused cell keeps its loaded state, because
    // setUp does not touch the saved fields. Gridded SCS uses the cell's own curve number, gridded
    // SMA uses the cell's unit, and every other method uses the plain setUp.
    const int code = loss.type();
    // The gridded methods are computed by the cells of their lumped counterparts.
    const int cellType = code == GriddedSCSLoss::kCode   ? SCSCurveNumberLoss::kCode
                         : code == GriddedSMALoss::kCode ? SMALoss::kCode
                                                         : code;
    if (cell && cell->type() != cellType)
        cell.reset();
    if (!cell) {
        switch (cellType) {
        case InitialConstantLoss::kCode:
            cell = std::make_unique<GridCellInitialConstantLoss>();
            break;
        case SCSCurveNumberLoss::kCode:
            cell = std::make_unique<GridCellSCSLoss>();
            break;
        case GreenAmptLoss::kCode:
            cell = std::make_unique<GridCellGreenAmptLoss>();
            break;
        case DeficitConstantLoss::kCode:
            cell = std::make_unique<GridCellDeficitConstantLoss>();
            break;
        case SMALoss::kCode:
            cell = std::make_unique<GridCellSMALoss>();
            break;
        // If an existing cell was reset above, it stays empty here.
        default:
            postMessage("Invalid loss rate method for BasinGridCell", kSeverityError,
                        kMessageList);
            return -1;
        }
    }
    if (code == GriddedSCSLoss::kCode) {
        // The cell is a GridCellSCSLoss here, because the gridded code maps to the SCS code and a
        // cell of any other type was replaced above.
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
    if (code == GriddedSMALoss::kCode)
        return static_cast<GridCellSMALoss &>(*cell).setUpWithUnit(loss, stepMinutes, cellUnit);
    return cell->setUp(loss, stepMinutes);
}

} // namespace tal
