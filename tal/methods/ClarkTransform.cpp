// Clark transform: parameters, messages, file lines and the Clark unit graph.
#include "tal/methods/ClarkTransform.h"

#include "tal/methods/UnitGraphSupport.h"

namespace tal {

namespace {
// The same message is passed for both failure messages that makeSyntheticUnitGraph takes.
constexpr const char *kError = "Error in computing Clark Unit Hydrograph for %s";
} // namespace

// Each row gives the code, the label, the optimiser name, the unset and invalid messages, and a
// member pointer. The static array outlives every call, so the returned Table can refer to it.
TransformMethod::Table ClarkTransform::parameterTable() {
    static const Parameter kTable[] = {
        {kParamTimeOfConcentration, "Time of Concentration", "Time of Concentration",
         "Time of concentration is not set for subbasin %s",
         "Invalid time of concentration for subbasin %s",
         parameterMember<TransformMethod>(&ClarkTransform::tc_)},
        {kParamStorageCoefficient, "Storage Coefficient", "Clark Storage Coefficient",
         "Storage coefficient is not set for subbasin %s",
         "Invalid storage coefficient for subbasin %s",
         parameterMember<TransformMethod>(&ClarkTransform::r_)},
    };
    return kTable;
}

// The parameters are prepared from the rows of parameterTable().
ClarkTransform::ClarkTransform(MethodOwner &owner) : TransformMethod(owner) {
    initialiseParameters();
}

// The base copy binds the new owner, and copyParameterValues then takes the tc_ and r_ values from
// the other method.
ClarkTransform::ClarkTransform(const ClarkTransform &other, MethodOwner &owner)
    : TransformMethod(other, owner) {
    copyParameterValues(other);
}

std::unique_ptr<TransformMethod> ClarkTransform::clone(MethodOwner &owner) const {
    return std::make_unique<ClarkTransform>(*this, owner);
}

// The ordinate limit comes from tc_ and r_ alone.
int ClarkTransform::ordinateLimit() const {
    return unitGraphOrdinateLimit("CLARK", tc_, r_);
}

// The unit graph is built from tc_, r_ and the owner's area in km². On failure the ordinates are
// cleared and -1 is returned, so no graph from an earlier initialise is left behind. On success
// the ordinates are stored and the carry-over is set up with startFromState.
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

// Each setter goes through the shared text or number setter and passes changed() as the callback.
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

} // namespace tal
