// Green and Ampt loss through the routine library, block by block.
#include "tal/methods/GreenAmptLoss.h"

#include "libHydro/HydroFrame.h"
#include "libHydro/LossRates.h"
#include "tal/core/Messages.h"

namespace tal {

// Returns one fixed table. The first four entries each tie a parameter code to a member of this
// class, with names and message templates for a value that is missing or invalid. The last four
// carry only an optimiser name and factorOfAll, and no member.
LossRateMethod::Table GreenAmptLoss::parameterTable() {
    // Static, so the entries are built once, on the first call, and stay alive for the rest of the
    // program.
    static const Parameter kTable[] = {
        {kParamLossDepth, "Initial Loss", "Initial Loss",
         "No Green and Ampt initial loss set for subbasin %s",
         "Invalid Green and Ampt initial loss for subbasin %s",
         parameterMember<LossRateMethod>(&GreenAmptLoss::initialLoss_)},
        {kParamMoistureDeficit, "Moisture Deficit", "Moisture Deficit",
         "No Green and Ampt moisture deficit set for subbasin %s",
         "Invalid Green and Ampt moisture deficit for subbasin %s",
         parameterMember<LossRateMethod>(&GreenAmptLoss::deficit_)},
        {kParamSuction, "Wetting Front Suction", "Wetting Front Suction",
         "No Green and Ampt wetting front suction set for subbasin %s",
         "Invalid Green and Ampt wetting front suction for subbasin %s",
         parameterMember<LossRateMethod>(&GreenAmptLoss::suction_)},
        {kParamConductivity, "Hydraulic Conductivity", "Hydraulic Conductivity",
         "No Green and Ampt hydraulic conductivity set for subbasin %s",
         "Invalid Green and Ampt hydraulic conductivity for subbasin %s",
         parameterMember<LossRateMethod>(&GreenAmptLoss::conductivity_)},
        // Factors a trial offers for every subbasin; the method keeps none, so none takes.
        {.code = kParamScaleFactor, .optimiserName = "Init Loss Scale Factor", .factorOfAll = true},
        {.code = kParamScaleFactor,
         .optimiserName = "Moist Deficit Scale Factor",
         .factorOfAll = true},
        {.code = kParamScaleFactor,
         .optimiserName = "WetFront Suct Scale Factor",
         .factorOfAll = true},
        {.code = kParamScaleFactor, .optimiserName = "Hydr Cond Scale Factor", .factorOfAll = true},
    };
    return kTable;
}

// The saved state is kept in metric units because loadState stores plain millimetre numbers and
// initialise reads them back through metricValue.
GreenAmptLoss::GreenAmptLoss(MethodOwner &owner)
    : LossRateMethod(owner), savedRemaining_(kParamLossDepth, kBasinModelKind),
      savedInfiltration_(kParamLossDepth, kBasinModelKind) {
    initialiseParameters();
    savedRemaining_.setUnitSystem(kUnitSystemMetric);
    savedInfiltration_.setUnitSystem(kUnitSystemMetric);
}

// Used by clone. It copies the running state and the state loaded from a file along with the
// parameter values, so the copy resumes exactly where the original stands.
GreenAmptLoss::GreenAmptLoss(const GreenAmptLoss &other, MethodOwner &owner)
    : LossRateMethod(other, owner), remaining_(other.remaining_),
      infiltration_(other.infiltration_), savedRemaining_(other.savedRemaining_),
      savedInfiltration_(other.savedInfiltration_) {
    copyParameterValues(other);
}

std::unique_ptr<LossRateMethod> GreenAmptLoss::clone(MethodOwner &owner) const {
    return std::make_unique<GreenAmptLoss>(*this, owner);
}

// A startFromState of 1 resumes from the values loadState stored. Any other value starts afresh
// with the whole initial loss unfilled and no infiltration. The flag itself is left unchanged.
int GreenAmptLoss::initialise(int &startFromState) {
    if (startFromState == 1) {
        remaining_ = savedRemaining_.metricValue().value();
        infiltration_ = savedInfiltration_.metricValue().value();
    } else {
        remaining_ = initialLoss_.metricValue().value();
        infiltration_ = 0.0;
    }
    return 0;
}

// Each setter below stores into its own member through the shared helper and passes changed() as
// the callback. The text setters and the number setters follow the same pattern.
int GreenAmptLoss::setInitialLoss(const std::string &text) {
    return setParameterText(initialLoss_, text, [this] { changed(); });
}
int GreenAmptLoss::setMoistureDeficit(const std::string &text) {
    return setParameterText(deficit_, text, [this] { changed(); });
}
int GreenAmptLoss::setWettingFrontSuction(const std::string &text) {
    return setParameterText(suction_, text, [this] { changed(); });
}
int GreenAmptLoss::setHydraulicConductivity(const std::string &text) {
    return setParameterText(conductivity_, text, [this] { changed(); });
}
int GreenAmptLoss::setInitialLossValue(const PrecisionNumber &number) {
    return setParameterNumber(initialLoss_, number, [this] { changed(); });
}
int GreenAmptLoss::setMoistureDeficitValue(const PrecisionNumber &number) {
    return setParameterNumber(deficit_, number, [this] { changed(); });
}
int GreenAmptLoss::setWettingFrontSuctionValue(const PrecisionNumber &number) {
    return setParameterNumber(suction_, number, [this] { changed(); });
}
int GreenAmptLoss::setHydraulicConductivityValue(const PrecisionNumber &number) {
    return setParameterNumber(conductivity_, number, [this] { changed(); });
}

// Writes one line: the head, then the remaining initial loss and the cumulative infiltration,
// separated by a space. This is the order loadState reads them back.
void GreenAmptLoss::saveState(std::ostream &os) {
    writeStateHead(os);
    writeStateValue(os, remaining_);
    os << " ";
    writeStateValue(os, infiltration_);
    os << "\n";
}

// A state line whose keyword names another loss method returns 0 without reading any values, so
// that line is left to its own method. The two numbers go to the saved fields, not the running
// ones, and take effect only when initialise is called with 1. A value that does not parse posts
// an error and returns -1.
int GreenAmptLoss::loadState(StateTokens &tokens) {
    const std::string name = takeStateName(tokens);
    if (methodKindFromKeyword(lossRateRegistry(), name, LossRateMethod::kCode) != kCode)
        return 0;
    double remaining = 0.0, infiltration = 0.0;
    if (!parseStateValue(tokens.word(), remaining) ||
        !parseStateValue(tokens.word(), infiltration)) {
        postMessage2("Invalid %s loss state for subbasin %s", this->name(), owner_->ownerName(),
                     kSeverityError, kMessageList);
        return -1;
    }
    savedRemaining_.set(remaining, -1);
    savedInfiltration_.set(infiltration, -1);
    return 0;
}

// The step length in minutes comes from the precipitation record's interval. When that interval is
// 0 or less, the library default is used instead.
int GreenAmptLoss::beginBlocks() {
    step_ = precipRecord_.interval();
    if (step_ <= 0)
        step_ = TimeSeriesBase::defaultInterval();
    return 0;
}

// Hands the routine the parameters in metric units, the running state and the caller's buffers,
// and it fills count excess values. On failure it returns -1 and leaves remaining_ and
// infiltration_ untouched. On success the end state carries into the next block, so consecutive
// blocks chain.
int GreenAmptLoss::computeBlock(const double *precipitation, int count, double *excess) {
    hydro::GreenAmptRequest request;
    request.interval = step_;
    request.initialLossIn = remaining_;
    // This is the moisture-deficit parameter, not running state. It is the same for every block.
    request.moistureDeficit = deficit_.metricValue().value();
    request.suction = suction_.metricValue().value();
    request.conductivity = conductivity_.metricValue().value();
    request.infiltrationIn = infiltration_;
    request.imperviousRatio = imperviousFraction();
    request.count = count;
    request.precipitation = precipitation;
    request.excess = excess;
    // A field the routine does not reach (the infiltration of the constant-rate fallback)
    // keeps its value.
    hydro::GreenAmptState after{remaining_, infiltration_};
    int32_t code = 0;
    hydro::MessageBuffer message;
    hydro::LossGreenAmpt(request, after, code, message);
    // A negative result from posting the routine's message means the computation failed.
    if (postRoutineError("Error in computing Green and Ampt loss for %s", message.str(), code) < 0)
        return -1;
    remaining_ = after.initialLossOut;
    infiltration_ = after.infiltrationOut;
    return 0;
}

} // namespace tal
