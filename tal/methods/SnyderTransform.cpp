// Snyder transform: parameters, messages, file lines, and the fitted Clark unit graph.
#include "tal/methods/SnyderTransform.h"

#include "libHydro/HydroFrame.h"
#include "libHydro/Unitgraph.h"
#include "tal/core/Messages.h"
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
    return validateTransformParameter(tp_, "No Snyder Tp set for subbasin %s",
                                      "Invalid Snyder Tp for subbasin %s", name) +
           validateTransformParameter(cp_, "No Snyder Cp set for subbasin %s",
                                      "Invalid Snyder Cp for subbasin %s", name);
}

int SnyderTransform::ordinateLimit() const {
    if (!tp_.isDefined() || !cp_.isDefined())
        return 0;
    int ignored = 0;
    return unitGraphSize("SNYDER", tp_.value(), cp_.value(), nullptr, "", ignored);
}

int SnyderTransform::initialise(int &startFromState) {
    const std::string name = owner_->ownerName();
    int posted = 0;
    const int32_t size = unitGraphSize("SNYDER", tp_.value(), cp_.value(), kSizeError, name, posted);
    if (posted < 0 || size <= 0) {
        clearOrdinates();
        return -1;
    }
    std::vector<double> u(static_cast<std::size_t>(size));
    const int32_t interval = runIntervalMinutes(), shape = 1, tableSize = 0;
    const double table[1] = {0.0};
    const double area = owner_->ownerAreaKm2();
    int32_t count = 0, code = 0;
    double tc = 0.0, r = 0.0;
    hydro::MessageBuffer message;
    hydro::UnitgraphSnyder(interval, tp_.value(), cp_.value(), area, shape, tableSize, table, size,
                           count, u.data(), tc, r, code, message);
    if (code != 0 && postLibraryError("Error in computing Snyder Unit Hydrograph for %s ", name,
                                      message.str(), code) < 0) {
        clearOrdinates();
        return -1;
    }
    u.resize(static_cast<std::size_t>(count > 0 ? count : 0));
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
