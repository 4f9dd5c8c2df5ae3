// Green and Ampt loss through the routine library, block by block.
#include "tal/methods/GreenAmptLoss.h"

#include "libHydro/HydroFrame.h"
#include "libHydro/LossRates.h"
#include "tal/core/Messages.h"

namespace tal {

namespace {
constexpr int kInitialLossCode = 2;
constexpr int kDeficitCode = 6;
constexpr int kSuctionCode = 7;
constexpr int kConductivityCode = 8;
} // namespace

GreenAmptLoss::GreenAmptLoss(MethodOwner &owner)
    : LossRateMethod(owner), initialLoss_(kInitialLossCode, kBasinModelKind),
      deficit_(kDeficitCode, kBasinModelKind), suction_(kSuctionCode, kBasinModelKind),
      conductivity_(kConductivityCode, kBasinModelKind),
      savedRemaining_(kInitialLossCode, kBasinModelKind),
      savedInfiltration_(kInitialLossCode, kBasinModelKind) {
    savedRemaining_.setUnitSystem(kUnitSystemMetric);
    savedInfiltration_.setUnitSystem(kUnitSystemMetric);
}

GreenAmptLoss::GreenAmptLoss(const GreenAmptLoss &other, MethodOwner &owner)
    : LossRateMethod(other, owner), initialLoss_(other.initialLoss_), deficit_(other.deficit_),
      suction_(other.suction_), conductivity_(other.conductivity_), remaining_(other.remaining_),
      infiltration_(other.infiltration_), savedRemaining_(other.savedRemaining_),
      savedInfiltration_(other.savedInfiltration_) {}

std::unique_ptr<LossRateMethod> GreenAmptLoss::clone(MethodOwner &owner) const {
    return std::make_unique<GreenAmptLoss>(*this, owner);
}

void GreenAmptLoss::setUnitSystem(int unitSystem) {
    initialLoss_.setUnitSystem(unitSystem);
    deficit_.setUnitSystem(unitSystem);
    suction_.setUnitSystem(unitSystem);
    conductivity_.setUnitSystem(unitSystem);
    // The saved state stays metric: it is what the state file holds.
    LossRateMethod::setUnitSystem(unitSystem);
}

int GreenAmptLoss::hasParameters() const {
    return initialLoss_.isDefined() || deficit_.isDefined() || suction_.isDefined() ||
                   conductivity_.isDefined()
               ? 1
               : 0;
}

int GreenAmptLoss::validate() {
    int errors = LossRateMethod::validate();
    const std::string name = owner_->ownerName();
    auto check = [&](const ParameterValue &p, const char *unset, const char *outside) {
        errors += validateParameter(p, unset, outside, name);
    };
    check(initialLoss_, "No Green and Ampt initial loss set for subbasin %s",
          "Invalid Green and Ampt initial loss for subbasin %s");
    check(deficit_, "No Green and Ampt moisture deficit set for subbasin %s",
          "Invalid Green and Ampt moisture deficit for subbasin %s");
    check(suction_, "No Green and Ampt wetting front suction set for subbasin %s",
          "Invalid Green and Ampt wetting front suction for subbasin %s");
    check(conductivity_, "No Green and Ampt hydraulic conductivity set for subbasin %s",
          "Invalid Green and Ampt hydraulic conductivity for subbasin %s");
    return errors;
}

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

int GreenAmptLoss::copyParameters(const LossRateMethod &other) {
    if (other.type() != kCode)
        return other.type();
    const auto &source = static_cast<const GreenAmptLoss &>(other);
    initialLoss_ = source.initialLoss_;
    deficit_ = source.deficit_;
    suction_ = source.suction_;
    conductivity_ = source.conductivity_;
    copyImpervious(source);
    return 0;
}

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

void GreenAmptLoss::writeParameters(std::ostream &os) {
    LossRateMethod::writeParameters(os);
    writeParameterLine(os, "Initial Loss", initialLoss_);
    writeParameterLine(os, "Moisture Deficit", deficit_);
    writeParameterLine(os, "Wetting Front Suction", suction_);
    writeParameterLine(os, "Hydraulic Conductivity", conductivity_);
}

void GreenAmptLoss::saveState(std::ostream &os) {
    writeStateHead(os);
    writeStateValue(os, remaining_);
    os << " ";
    writeStateValue(os, infiltration_);
    os << "\n";
}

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

bool GreenAmptLoss::takeKey(const KeywordLine &line) {
    if (line.key == "initialloss")
        setInitialLoss(line.value);
    else if (line.key == "moisturedeficit")
        setMoistureDeficit(line.value);
    else if (line.key == "wettingfrontsuction")
        setWettingFrontSuction(line.value);
    else if (line.key == "hydraulicconductivity")
        setHydraulicConductivity(line.value);
    else
        return LossRateMethod::takeKey(line);
    return true;
}

int GreenAmptLoss::beginBlocks() {
    step_ = precipRecord_.interval();
    if (step_ <= 0)
        step_ = TimeSeriesBase::defaultInterval();
    return 0;
}

int GreenAmptLoss::computeBlock(const double *precipitation, int count, double *excess) {
    hydro::GreenAmptRequest request;
    request.interval = step_;
    request.initialLossIn = remaining_;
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
    if (postRoutineError("Error in computing Green and Ampt loss for %s", message.str(), code) < 0)
        return -1;
    remaining_ = after.initialLossOut;
    infiltration_ = after.infiltrationOut;
    return 0;
}

} // namespace tal
