// User-specified S-graph: the unit graph from percent of volume against percent of lag.
#include "tal/methods/SGraphTransform.h"

#include "platform/text/Text.h"
#include "tal/core/Messages.h"
#include "tal/methods/UnitGraphSupport.h"
#include "tal/paireddata/PairedDataManager.h"

namespace tal {

namespace {
// The lag is constructed with this parameter code.
constexpr int kLagCode = 23;

} // namespace

SGraphTransform::SGraphTransform(MethodOwner &owner)
    : TransformMethod(owner), lag_(kLagCode, kBasinModelKind) {}

SGraphTransform::SGraphTransform(const SGraphTransform &other, MethodOwner &owner)
    : TransformMethod(other, owner), name_(other.name_), lag_(other.lag_) {}

std::unique_ptr<TransformMethod> SGraphTransform::clone(MethodOwner &owner) const {
    return std::make_unique<SGraphTransform>(*this, owner);
}

void SGraphTransform::setUnitSystem(int unitSystem) { lag_.setUnitSystem(unitSystem); }

// Errors are counted rather than stopping at the first. There is one for a missing or unknown
// S-graph, plus those from validating the lag.
int SGraphTransform::validate() {
    const std::string subbasin = owner_->ownerName();
    int errors = 0;
    if (name_.empty()) {
        postMessage1("S-graph identifier is not set for subbasin %s", subbasin, kSeverityError,
                     kMessageList);
        ++errors;
    } else if (!findCurrentSGraph(name_)) {
        postMessage2("S-graph, %s, is not defined for subbasin %s", name_, subbasin,
                     kSeverityError, kMessageList);
        ++errors;
    }
    errors += validateParameter(lag_, "S-graph lag is not set for subbasin %s",
                                "Invalid S-graph lag for subbasin %s", subbasin);
    return errors;
}

int SGraphTransform::initialise(int &startFromState) {
    const std::string subbasin = owner_->ownerName();
    clearOrdinates();
    const double dt = runIntervalMinutes();
    // The lag is held in hours, so 2 h gives 120 min.
    const double lagMinutes = 60.0 * lag_.value();
    PairedDataTable *table = findCurrentSGraph(name_);
    const double xMax = table ? table->maximumX() : kMissingValue;
    // The negated comparisons also reject a NaN lag or interval. A missing table has no maximum
    // and also fails here.
    if (xMax == kMissingValue || !lag_.isDefined() || !(lagMinutes > 0.0) || !(dt > 0.0)) {
        postMessage1("Could not retrieve s-graph data for subbasin %s", subbasin,
                     kSeverityError, kMessageList);
        return -1;
    }
    // The graph's x axis is percent of lag. With xMax 200 and lag 120 min, the graph spans 240
    // min.
    const double duration = xMax * lagMinutes * 0.01;
    const double y0 = table->interpolate(0.0);
    if (y0 == kMissingValue) {
        postMessage1("S-graph is not defined for subbasin %s", subbasin, kSeverityError,
                     kMessageList);
        return -1;
    }
    std::vector<double> s;
    s.reserve(static_cast<std::size_t>(duration / dt) + 3);
    s.push_back(y0 * 0.01);
    // Samples are taken at each interval strictly before the end. At 30 min steps these are 0, 30
    // … 210, each read at t / lag × 100 percent.
    for (double t = dt; t < duration; t += dt) {
        const double y = table->interpolate(t / lagMinutes * 100.0);
        // A point the table cannot interpolate repeats the previous fraction, so its ordinate is
        // 0.
        s.push_back(y == kMissingValue ? s.back() : y * 0.01);
    }
    // Ending at full volume makes the ordinates sum to c when the graph stops short of 100
    // percent.
    if (s.back() < 1.0)
        s.push_back(1.0);
    // c converts one millimetre over the area in one interval into cms: km² × 1000 gives m³ per
    // mm, divided by the interval in seconds. For example, 10 km² at 30 min gives 10000 / 1800 ≈
    // 5.56.
    const double c = owner_->ownerAreaKm2() * 1000.0 / (dt * 60.0);
    std::vector<double> u(s.size());
    // Each ordinate is the increase in the S-curve fraction over one interval, times c.
    u[0] = s[0] * c;
    for (std::size_t k = 1; k < s.size(); ++k)
        u[k] = (s[k] - s[k - 1]) * c;
    setOrdinates(std::move(u));
    return initCarryOver(startFromState);
}

int SGraphTransform::copyParameters(const TransformMethod &other) {
    // On a kind mismatch the other method's type code is returned.
    if (other.type() != kCode)
        return other.type();
    // Only the lag is copied; the S-graph name stays as it was.
    lag_ = static_cast<const SGraphTransform &>(other).lag_;
    return 0;
}

int SGraphTransform::setSGraphName(const std::string &name) {
    // Names are compared without regard to case, so a change of case alone keeps the old spelling
    // and does not call changed().
    if (!plat::text::equalsNoCase(name, name_)) {
        name_ = name;
        changed();
    }
    return 0;
}

int SGraphTransform::setLag(const std::string &text) {
    return setParameterText(lag_, text, [this] { changed(); });
}

void SGraphTransform::writeParameters(std::ostream &os) {
    TransformMethod::writeParameters(os);
    if (!name_.empty())
        os << "     S-graph: " << name_ << "\n";
    writeParameterLine(os, "Lag", lag_);
}

void SGraphTransform::readKeys(KeywordList &lines) {
    readMethodKeys(lines, [this](const KeywordLine &line) {
        if (line.key == "s-graph")
            setSGraphName(line.value);
        else if (line.key == "lag")
            setLag(line.value);
        else
            return false;
        return true;
    });
}

} // namespace tal
