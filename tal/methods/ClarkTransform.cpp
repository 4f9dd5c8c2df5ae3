// Clark transform: parameters, messages, file lines and the Clark unit graph.
#include "tal/methods/ClarkTransform.h"

#include "tal/methods/UnitGraphSupport.h"

namespace tal {

namespace {
constexpr int kTcCode = 20;
constexpr int kStorageCode = 21;
constexpr const char *kError = "Error in computing Clark Unit Hydrograph for %s";
} // namespace

ClarkTransform::ClarkTransform(MethodOwner &owner)
    : TransformMethod(owner), tc_(kTcCode, kBasinModelKind), r_(kStorageCode, kBasinModelKind) {}

ClarkTransform::ClarkTransform(const ClarkTransform &other, MethodOwner &owner)
    : TransformMethod(other, owner), tc_(other.tc_), r_(other.r_) {}

std::unique_ptr<TransformMethod> ClarkTransform::clone(MethodOwner &owner) const {
    return std::make_unique<ClarkTransform>(*this, owner);
}

void ClarkTransform::setUnitSystem(int unitSystem) {
    tc_.setUnitSystem(unitSystem);
    r_.setUnitSystem(unitSystem);
}

int ClarkTransform::validate() {
    const std::string name = owner_->ownerName();
    return validateParameter(tc_, "Time of concentration is not set for subbasin %s",
                             "Invalid time of concentration for subbasin %s", name) +
           validateParameter(r_, "Storage coefficient is not set for subbasin %s",
                             "Invalid storage coefficient for subbasin %s", name);
}

int ClarkTransform::ordinateLimit() const {
    return unitGraphOrdinateLimit("CLARK", tc_, r_);
}

int ClarkTransform::initialise(int &startFromState) {
    std::vector<double> u;
    if (!makeSyntheticUnitGraph("CLARK", tc_.value(), r_.value(), owner_->ownerAreaKm2(),
                                owner_->ownerName(), kError, kError, u)) {
        clearOrdinates();
        return -1;
    }
    setOrdinates(std::move(u));
    return initCarryOver(startFromState);
}

int ClarkTransform::copyParameters(const TransformMethod &other) {
    if (other.type() != kCode)
        return other.type();
    const auto &source = static_cast<const ClarkTransform &>(other);
    tc_ = source.tc_;
    r_ = source.r_;
    return 0;
}

int ClarkTransform::setTimeOfConcentration(const std::string &text) {
    return setParameterText(tc_, text, [this] { changed(); });
}
int ClarkTransform::setStorageCoefficient(const std::string &text) {
    return setParameterText(r_, text, [this] { changed(); });
}
int ClarkTransform::setTimeOfConcentration(const PrecisionNumber &number) {
    return setParameterNumber(tc_, number, [this] { changed(); });
}
int ClarkTransform::setStorageCoefficient(const PrecisionNumber &number) {
    return setParameterNumber(r_, number, [this] { changed(); });
}

void ClarkTransform::writeParameters(std::ostream &os) {
    TransformMethod::writeParameters(os);
    writeParameterLine(os, "Time of Concentration", tc_);
    writeParameterLine(os, "Storage Coefficient", r_);
}

void ClarkTransform::readKeys(KeywordList &lines) {
    readMethodKeys(lines, [this](const KeywordLine &line) {
        if (line.key == "timeofconcentration")
            setTimeOfConcentration(line.value);
        else if (line.key == "storagecoefficient")
            setStorageCoefficient(line.value);
        else
            return false;
        return true;
    });
}

} // namespace tal
