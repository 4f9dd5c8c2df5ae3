// Snyder transform: parameters, messages, file lines, and the fitted Clark unit graph.
#include "tal/methods/SnyderTransform.h"

#include "tal/methods/UnitGraphSupport.h"

namespace tal {

namespace {
// The subbasin's name fills the %s when the unit graph cannot be computed.
constexpr const char *kSizeError = "Error in computing Snyder Unit Hydrograph for %s";
} // namespace

// Two rows, Tp then Cp, each tying a parameter kind, a file key, a label and the unset and invalid
// messages (filled with the subbasin name) to the member it reads and writes; every call returns
// the same static array.
TransformMethod::Table SnyderTransform::parameterTable() {
    static const Parameter kTable[] = {
        {kParamSnyderLag, "SnyderTp", "Snyder Lag", "No Snyder Tp set for subbasin %s",
         "Invalid Snyder Tp for subbasin %s",
         parameterMember<TransformMethod>(&SnyderTransform::tp_)},
        {kParamPeakingCoefficient, "SnyderCp", "Snyder Cp", "No Snyder Cp set for subbasin %s",
         "Invalid Snyder Cp for subbasin %s",
         parameterMember<TransformMethod>(&SnyderTransform::cp_)},
    };
    return kTable;
}

SnyderTransform::SnyderTransform(MethodOwner &owner) : TransformMethod(owner) {
    initialiseParameters();
}

SnyderTransform::SnyderTransform(const SnyderTransform &other, MethodOwner &owner)
    : TransformMethod(other, owner) {
    copyParameterValues(other);
}

std::unique_ptr<TransformMethod> SnyderTransform::clone(MethodOwner &owner) const {
    return std::make_unique<SnyderTransform>(*this, owner);
}

// The ordinate limit is taken from the same lag and peaking coefficient that initialise fits.
int SnyderTransform::ordinateLimit() const {
    return unitGraphOrdinateLimit("SNYDER", tp_, cp_);
}

// The ordinates come from Tp, Cp and the owner's area in km2; on failure they are cleared and -1
// is returned, so no ordinates from an earlier initialise are left for compute. On success they
// are handed over before the carry-over setup, which takes startFromState.
int SnyderTransform::initialise(int &startFromState) {
    std::vector<double> u;
    if (!makeSyntheticUnitGraph("SNYDER", tp_.value(), cp_.value(), owner_->ownerAreaKm2(),
                                owner_->ownerName(), kSizeError,
                                "Error in computing Snyder Unit Hydrograph for %s ", u)) {
        clearOrdinates();
        return -1;
    }
    setOrdinates(std::move(u));
    return initCarryOver(startFromState);
}

// Each setter goes through the shared helper and passes changed() as the callback it runs.
int SnyderTransform::setTp(const std::string &text) {
    return setParameterText(tp_, text, [this] { changed(); });
}
int SnyderTransform::setCp(const std::string &text) {
    return setParameterText(cp_, text, [this] { changed(); });
}
int SnyderTransform::setTp(const PrecisionNumber &number) {
    return setParameterNumber(tp_, number, [this] { changed(); });
}
int SnyderTransform::setCp(const PrecisionNumber &number) {
    return setParameterNumber(cp_, number, [this] { changed(); });
}

} // namespace tal
