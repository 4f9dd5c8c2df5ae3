// SCS curve-number loss: potential retention, initial abstraction and its ratio message, and
// the block arithmetic of the routine library.
#include "tal/methods/SCSCurveNumberLoss.h"

#include "libHydro/HydroFrame.h"
#include "libHydro/LossRates.h"
#include "tal/core/Messages.h"
#include "tal/core/NumberText.h"

namespace tal {

// The table is a function-local static, built once and returned on every call. The abstraction
// entry is positional, so its fields follow the order in which Parameter declares them. Its unset
// message is null because beginBlocks supplies a value when the abstraction is not set.
LossRateMethod::Table SCSCurveNumberLoss::parameterTable() {
    // A trial lists the abstraction first.
    static const Parameter kTable[] = {
        {.code = kParamCurveNumber,
         .label = "Curve Number",
         .optimiserName = "Curve Number",
         .unsetMessage = "No SCS curve number set for subbasin %s",
         .outsideMessage = "Invalid SCS curve number for subbasin %s",
         .value = parameterMember<LossRateMethod>(&SCSCurveNumberLoss::curveNumber_),
         .offerPlace = 1},
        // Unset, the abstraction is 0.2 of the potential retention.
        {kParamAbstraction, "Initial Abstraction", "Initial Abstraction", nullptr,
         "Invalid initial abstraction for subbasin %s",
         parameterMember<LossRateMethod>(&SCSCurveNumberLoss::initialAbstraction_)},
        // Factors a trial offers for every subbasin; the method keeps none, so none takes.
        {.code = kParamScaleFactor,
         .optimiserName = "Init Abstract Scale Factor",
         .factorOfAll = true},
        {.code = kParamRetentionScale,
         .optimiserName = "Pot Retention Scale Factor",
         .factorOfAll = true},
    };
    return kTable;
}

// savedCumulative_ reuses the abstraction's parameter code so that it is handled as a depth.
SCSCurveNumberLoss::SCSCurveNumberLoss(MethodOwner &owner)
    : LossRateMethod(owner), savedCumulative_(kParamAbstraction, kBasinModelKind) {
    initialiseParameters();
    // The saved cumulative is kept in metric so that the raw millimetres stored by loadState and
    // the metricValue read by initialise agree.
    savedCumulative_.setUnitSystem(kUnitSystemMetric);
}

// A copy carries the running cumulative precipitation and the loaded state as well as the
// parameter values.
SCSCurveNumberLoss::SCSCurveNumberLoss(const SCSCurveNumberLoss &other, MethodOwner &owner)
    : LossRateMethod(other, owner), cumulative_(other.cumulative_),
      savedCumulative_(other.savedCumulative_) {
    copyParameterValues(other);
}

std::unique_ptr<LossRateMethod> SCSCurveNumberLoss::clone(MethodOwner &owner) const {
    return std::make_unique<SCSCurveNumberLoss>(*this, owner);
}

int SCSCurveNumberLoss::initialise(int &startFromState) {
    // Only startFromState equal to 1 resumes from the loaded cumulative; any other value starts
    // the event at 0 mm.
    cumulative_ = startFromState == 1 ? savedCumulative_.metricValue().value() : 0.0;
    return 0;
}

int SCSCurveNumberLoss::setCurveNumber(const std::string &text) {
    // Each text and number setter hands changed() to the base helper as its change notification.
    return setParameterText(curveNumber_, text, [this] { changed(); });
}
int SCSCurveNumberLoss::setInitialAbstraction(const std::string &text) {
    return setParameterText(initialAbstraction_, text, [this] { changed(); });
}
int SCSCurveNumberLoss::setCurveNumberValue(const PrecisionNumber &number) {
    return setParameterNumber(curveNumber_, number, [this] { changed(); });
}
int SCSCurveNumberLoss::setInitialAbstractionValue(const PrecisionNumber &number) {
    return setParameterNumber(initialAbstraction_, number, [this] { changed(); });
}

// The state line is the common head followed by the cumulative precipitation in millimetres.
void SCSCurveNumberLoss::saveState(std::ostream &os) {
    writeStateHead(os);
    writeStateValue(os, cumulative_);
    os << "\n";
}

int SCSCurveNumberLoss::loadState(StateTokens &tokens) {
    double value = 0.0;
    // A read of exactly one value is stored. A negative read fails the load. A read of zero values
    // leaves the saved value as it was and still returns 0.
    const int read = readOneStateValue(tokens, value);
    if (read == 1)
        savedCumulative_.set(value, -1);
    return read < 0 ? -1 : 0;
}

int SCSCurveNumberLoss::beginBlocks() {
    const double cn = curveNumber_.value();
    // Potential retention in inches is 1000/CN − 10. For example, CN 80 gives (1000 − 800) / 80 =
    // 2.5 in.
    const double retentionInches = (1000.0 - 10.0 * cn) / cn;
    if (initialAbstraction_.isDefined()) {
        abstractionMm_ = initialAbstraction_.metricValue().value();
        // The ratio compares the given abstraction with retention, both in inches. For example,
        // 12.7 mm with CN 80 gives 12.7 / 25.4 / 2.5 = 0.2, inside 0.095–0.38, so it is posted as
        // a note; outside that range it is posted as a warning.
        const double ratio = abstractionMm_ / 25.4 / retentionInches;
        const bool usual = ratio >= 0.095 && ratio <= 0.38;
        postMessage2("Initial abstraction ratio for subbasin %s is %s", owner_->ownerName(),
                     formatNumber(ratio, 3), usual ? kSeverityNote : kSeverityWarning, kMessageList);
    } else {
        // With CN 80 the default is 0.2 × 2.5 × 25.4 = 12.7 mm.
        abstractionMm_ = 0.2 * retentionInches * 25.4;
    }
    return 0;
}

int SCSCurveNumberLoss::computeBlock(const double *precipitation, int count, double *excess) {
    const int32_t n = count;
    const double cn = curveNumber_.value(), fraction = imperviousFraction();
    double end = cumulative_;
    int32_t code = 0;
    hydro::MessageBuffer message;
    // The library receives the cumulative at the block's start and returns the cumulative at its
    // end through end.
    hydro::LossSCSCurveNumber({cn, abstractionMm_, cumulative_, fraction, n, precipitation, excess},
                              end, code, message);
    // When the error post returns negative, the block fails and cumulative_ keeps its starting
    // value, so the event total does not advance.
    if (postRoutineError("Error in computing SCS losses for %s", message.str(), code) < 0)
        return -1;
    cumulative_ = end;
    return 0;
}

} // namespace tal
