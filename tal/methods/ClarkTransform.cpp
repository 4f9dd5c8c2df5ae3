// Clark transform: parameters, messages, file lines and the Clark unit graph.
#include "tal/methods/ClarkTransform.h"

#include "libHydro/HydroFrame.h"
#include "libHydro/Unitgraph.h"
#include "tal/core/Messages.h"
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
    return validateTransformParameter(tc_, "Time of concentration is not set for subbasin %s",
                                      "Invalid time of concentration for subbasin %s", name) +
           validateTransformParameter(r_, "Storage coefficient is not set for subbasin %s",
                                      "Invalid storage coefficient for subbasin %s", name);
}

int ClarkTransform::ordinateLimit() const {
    if (!tc_.isDefined() || !r_.isDefined())
        return 0;
    int ignored = 0;
    return unitGraphSize("CLARK", tc_.value(), r_.value(), nullptr, "", ignored);
}

int ClarkTransform::initialise(int &startFromState) {
    const std::string name = owner_->ownerName();
    int posted = 0;
    const int32_t size = unitGraphSize("CLARK", tc_.value(), r_.value(), kError, name, posted);
    if (posted < 0 || size <= 0) {
        clearOrdinates();
        return -1;
    }
    std::vector<double> u(static_cast<std::size_t>(size));
    const int32_t interval = runIntervalMinutes(), shape = 1, tableSize = 0;
    const double table[1] = {0.0};
    const double area = owner_->ownerAreaKm2();
    int32_t count = 0, code = 0;
    hydro::MessageBuffer message;
    hydro::UnitgraphClark(interval, tc_.value(), r_.value(), area, shape, tableSize, table, size,
                          count, u.data(), code, message);
    if (code != 0 && postLibraryError(kError, name, message.str(), code) < 0) {
        clearOrdinates();
        return -1;
    }
    u.resize(static_cast<std::size_t>(count > 0 ? count : 0));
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
