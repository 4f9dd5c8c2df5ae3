// Initial and constant loss through the routine library, block by block.
#include "tal/methods/InitialConstantLoss.h"

#include "libHydro/HydroFrame.h"
#include "libHydro/LossRates.h"
#include "tal/core/Messages.h"

namespace tal {

LossRateMethod::Table InitialConstantLoss::parameterTable() {
    // The first two entries bind the initial loss and the constant rate to their members, with
    // their file names and messages. The two factor entries are offered for every subbasin and
    // bind no member.
    static const Parameter kTable[] = {
        {kParamLossDepth, "Initial Loss", "Initial Loss", "No initial loss set for subbasin %s",
         "Initial loss exceeds range for subbasin %s",
         parameterMember<LossRateMethod>(&InitialConstantLoss::initialLoss_)},
        {kParamLossRate, "Constant Loss Rate", "Constant Loss Rate",
         "No constant loss rate set for subbasin %s",
         "Constant loss rate exceeds range for subbasin %s",
         parameterMember<LossRateMethod>(&InitialConstantLoss::constantRate_)},
        // Factors a trial offers for every subbasin; the method keeps none, so none takes.
        {.code = kParamScaleFactor, .optimiserName = "Init Loss Scale Factor", .factorOfAll = true},
        {.code = kParamScaleFactor, .optimiserName = "Const Rate Scale Factor", .factorOfAll = true},
    };
    return kTable;
}

// The initial loss and the constant rate are set up by initialiseParameters. The saved depth gets
// its own parameter code here.
InitialConstantLoss::InitialConstantLoss(MethodOwner &owner)
    : LossRateMethod(owner), savedInitialLoss_(kParamLossDepth, kBasinModelKind) {
    initialiseParameters();
    // The saved depth is held in metric: loadState stores millimetres taken straight from the
    // state text, and initialise reads it back as a metric value.
    savedInitialLoss_.setUnitSystem(kUnitSystemMetric);
}

// The remaining depth and the saved depth are both copied, so a clone continues from the same
// state. copyParameterValues then takes the values bound in the table.
InitialConstantLoss::InitialConstantLoss(const InitialConstantLoss &other, MethodOwner &owner)
    : LossRateMethod(other, owner), remaining_(other.remaining_),
      savedInitialLoss_(other.savedInitialLoss_) {
    copyParameterValues(other);
}

std::unique_ptr<LossRateMethod> InitialConstantLoss::clone(MethodOwner &owner) const {
    return std::make_unique<InitialConstantLoss>(*this, owner);
}

// A startFromState of 1 restarts from the depth loaded from the state file. Any other value
// restarts from the full initial loss. This must run before any block, because remaining_ starts
// out missing.
int InitialConstantLoss::initialise(int &startFromState) {
    if (startFromState == 1)
        remaining_ = savedInitialLoss_.metricValue().value();
    else
        remaining_ = initialLoss_.metricValue().value();
    return 0;
}

int InitialConstantLoss::setInitialLoss(const std::string &text) {
    return setParameterText(initialLoss_, text, [this] { changed(); });
}
int InitialConstantLoss::setConstantLossRate(const std::string &text) {
    return setParameterText(constantRate_, text, [this] { changed(); });
}
int InitialConstantLoss::setInitialLossValue(const PrecisionNumber &number) {
    return setParameterNumber(initialLoss_, number, [this] { changed(); });
}
int InitialConstantLoss::setConstantLossRateValue(const PrecisionNumber &number) {
    return setParameterNumber(constantRate_, number, [this] { changed(); });
}

void InitialConstantLoss::saveState(std::ostream &os) {
    writeStateHead(os);
    writeStateValue(os, remaining_);
    os << "\n";
}

// Only a section that yields exactly one value replaces the saved depth. A section with no value
// keeps the old saved depth and still returns 0. Only a read failure returns -1.
int InitialConstantLoss::loadState(StateTokens &tokens) {
    double value = 0.0;
    const int read = readOneStateValue(tokens, value);
    if (read == 1)
        savedInitialLoss_.set(value, -1);
    return read < 0 ? -1 : 0;
}

// A precipitation interval of 0 or less falls back to the default interval. The rate is read once
// here, in mm per hour, so every block of the compute uses the same value.
int InitialConstantLoss::beginBlocks() {
    step_ = precipRecord_.interval();
    if (step_ <= 0)
        step_ = TimeSeriesBase::defaultInterval();
    rateMmPerHour_ = constantRate_.metricValue().value();
    return 0;
}

// The routine receives the remaining depth at the start of the block and writes the remaining
// depth at the end into end. remaining_ is replaced only after no error was posted, so a failed
// block leaves the state unchanged.
int InitialConstantLoss::computeBlock(const double *precipitation, int count, double *excess) {
    const int32_t step = step_, n = count;
    const double fraction = imperviousFraction();
    double end = remaining_;
    int32_t code = 0;
    hydro::MessageBuffer message;
    hydro::LossInitialConstant(
        {step, remaining_, rateMmPerHour_, fraction, n, precipitation, excess}, end, code, message);
    // A negative result from posting the routine's error ends the block with -1, before end is
    // taken.
    if (postRoutineError("Error in computing initial/constant loss for %s", message.str(),
                         code) < 0)
        return -1;
    remaining_ = end;
    return 0;
}

} // namespace tal
