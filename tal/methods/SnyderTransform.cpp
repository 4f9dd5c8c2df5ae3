// Snyder transform: parameters, messages, file lines, and the fitted Clark unit graph.
#include "tal/methods/SnyderTransform.h"

#include "tal/methods/UnitGraphSupport.h"

namespace tal {

namespace {
constexpr int kTpCode = 18;
constexpr int kCpCode = 19;
constexpr const char *kSizeError = "Error in computing Snyder Unit Hydrograph for %s";
} // namespace

SnyderTransform::SnyderTransform(MethodOwner &owner)
    : TransformMethod(owner), tp_(kTpCode, kBasinModelKind), cp_(kCpCode, kBasinModelKind) {}

SnyderTransform::SnyderTransform(const SnyderTransform &other, MethodOwner &owner)
    : TransformMethod(other, owner), tp_(other.tp_), cp_(other.cp_) {}

std::unique_ptr<TransformMethod> SnyderTransform::clone(MethodOwner &owner) const {
    return std::make_unique<SnyderTransform>(*this, owner);
}

void SnyderTransform::setUnitSystem(int unitSystem) {
    tp_.setUnitSystem(unitSystem);
    cp_.setUnitSystem(unitSystem);
}

int SnyderTransform::validate() {
    const std::string name = owner_->ownerName();
    return validateParameter(tp_, "No Snyder Tp set for subbasin %s",
                             "Invalid Snyder Tp for subbasin %s", name) +
           validateParameter(cp_, "No Snyder Cp set for subbasin %s",
                             "Invalid Snyder Cp for subbasin %s", name);
}

int SnyderTransform::ordinateLimit() const {
    return unitGraphOrdinateLimit("SNYDER", tp_, cp_);
}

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

int SnyderTransform::copyParameters(const TransformMethod &other) {
    if (other.type() != kCode)
        return other.type();
    const auto &source = static_cast<const SnyderTransform &>(other);
    tp_ = source.tp_;
    cp_ = source.cp_;
    return 0;
}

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

void SnyderTransform::writeParameters(std::ostream &os) {
    TransformMethod::writeParameters(os);
    writeParameterLine(os, "SnyderTp", tp_);
    writeParameterLine(os, "SnyderCp", cp_);
}

void SnyderTransform::readKeys(KeywordList &lines) {
    readMethodKeys(lines, [this](const KeywordLine &line) {
        if (line.key == "snydertp")
            setTp(line.value);
        else if (line.key == "snydercp")
            setCp(line.value);
        else
            return false;
        return true;
    });
}

} // namespace tal
