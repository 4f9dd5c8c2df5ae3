/*
 * Computes how much water spills over a dam crest, using the weir formula C·L·H^1.5 with metric
 * values. DamTop holds the overflow coefficient that both crest kinds share, and it reads, writes
 * and checks that coefficient. LevelDamTop treats the crest as one length at one elevation.
 * NonLevelDamTop builds horizontal strips from a distance-elevation profile and adds up the flow
 * over each strip. An attached DamBreach takes its width away from the flowing length. With a
 * tailwater table, outflow passes the free flow to the base class's tailwater handling, which uses
 * outflowAt to scale it by submergence.
 */
#include "tal/routing/DamTop.h"

#include "platform/text/Text.h"
#include "tal/core/Messages.h"
#include "tal/paireddata/PairedDataManager.h"
#include "tal/routing/DamBreach.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tal {

namespace {

// Upper-cases a copy and looks for "FEET" or "FT" anywhere in it, so "ft", "Feet" and "feet" all
// count as feet.
bool unitsAreFeet(const std::string &units) {
    std::string u = units;
    for (auto &c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u.find("FEET") != std::string::npos || u.find("FT") != std::string::npos;
}

} // namespace

DamTop::DamTop(ReservoirHost *reservoir)
    : ReservoirOutlet(reservoir), coefficient_(63, kBasinModelKind) {}

int DamTop::setOverflowCoefficient(const std::string &text) {
    return set(coefficient_, text);
}

void DamTop::setUnitSystem(int system) {
    coefficient_.setUnitSystem(system);
}

// Returns the error count from checkValue; the derived validate methods add their own counts to
// it.
int DamTop::validate() {
    return checkValue(coefficient_, "Dam overflow coefficient is not set for reservoir %s",
                      "Invalid dam overflow coefficient for reservoir %s");
}

// Accepts either dam-top kind, so the coefficient can be copied between a level and a non-level
// crest; the static_cast is valid because both derive from DamTop, and any other outlet kind
// leaves the coefficient unchanged.
void DamTop::copyFrom(const ReservoirOutlet &other) {
    if (other.kind() == kOutletLevelDamTop || other.kind() == kOutletNonLevelDamTop)
        coefficient_.copyFrom(static_cast<const DamTop &>(other).coefficient_);
}

void DamTop::write(std::ostream &out) {
    // kind() is virtual, so this header names the concrete crest kind even when a derived write
    // calls it.
    out << '\n' << "     Dam Top: " << outletKindName(kind()) << '\n';
    writeValue(out, "Overflow Coefficient", coefficient_);
}

// Skips lines another reader has already taken and takes "overflowcoefficient" and "end"; every
// other key stays unused for the derived readers that run after this one, which then never see
// "end". A value that fails to parse is still marked used.
void DamTop::readKeywords(KeywordList &keywords) {
    for (auto &line : keywords) {
        if (line.used)
            continue;
        if (line.key == "overflowcoefficient")
            setOverflowCoefficient(line.value);
        else if (line.key != "end")
            continue;
        line.used = 1;
    }
}

LevelDamTop::LevelDamTop(ReservoirHost *reservoir)
    : DamTop(reservoir), length_(61, kBasinModelKind), elevation_(62, kBasinModelKind) {}

// The copy carries every member, including coefficientSet_; it is then bound to the new reservoir
// and its breach pointer is cleared, so the clone does not narrow its crest by the original's
// breach.
std::unique_ptr<ReservoirOutlet> LevelDamTop::clone(ReservoirHost *reservoir) const {
    auto copy = std::make_unique<LevelDamTop>(*this);
    copy->setReservoir(reservoir);
    copy->setDamBreach(nullptr);
    return copy;
}

// coefficientSet_ has to switch unit system too, because prepare and outflow feed it these values.
void LevelDamTop::setUnitSystem(int system) {
    DamTop::setUnitSystem(system);
    length_.setUnitSystem(system);
    elevation_.setUnitSystem(system);
    coefficientSet_.setUnitSystem(system);
}

// All three checks run on every call, so each missing or invalid value posts its own message; the
// result is the total error count.
int LevelDamTop::validate() {
    return DamTop::validate() +
           checkValue(length_, "Dam top length is not set for reservoir %s",
                      "Invalid dam top length for reservoir %s") +
           checkValue(elevation_, "Dam top elevation is not set for reservoir %s",
                      "Invalid dam top elevation for reservoir %s");
}

// Loads the coefficient, crest elevation and full crest length into coefficientSet_; the
// saved-state flag is not used.
int LevelDamTop::prepare(int) {
    coefficientSet_.setCoefficient(coefficient_);
    coefficientSet_.setElevation(elevation_);
    coefficientSet_.setLength(length_);
    return 0;
}

// Example: C = 1.7, L = 100 m, reservoir 2 m above the crest gives q = 1.7·100·2^1.5 ≈ 480.8; a
// breach 30 m wide at the crest cuts L to 70 and q to about 336.6. A head of zero or less returns
// 0.
double LevelDamTop::outflow(double elevation, double otherOutflow, RatingTable *tailwater) {
    const double top = controlElevation();
    const double head = elevation - top;
    if (head <= 0.0)
        return 0.0;
    double length = length_.metricValue().value();
    // The breach width is taken at the crest elevation and is clamped at zero, so a breach wider
    // than the crest leaves no weir flow over the crest.
    if (breach_) {
        length = std::max(length - breach_->widthAt(top), 0.0);
        // The shortened length is built in metric units, so coefficientSet_ gets the same metres
        // that go into q.
        ParameterValue shortened(61, kBasinModelKind);
        shortened.setUnitSystem(kUnitSystemMetric);
        shortened.set(length, 3);
        coefficientSet_.setLength(shortened);
    }
    double q = coefficientMetric() * length * std::pow(head, 1.5);
    // The tailwater handling gets the free flow q and the other outlets' flow; this method itself
    // returns q.
    if (tailwater)
        outflowWithTailwater(elevation, q, otherOutflow, tailwater);
    return q;
}

// Scales the free outflow held by the base class by the submergence factor for this tailwater,
// measured against the reservoir elevation and the crest.
double LevelDamTop::outflowAt(double tailwater) {
    return freeOutflow_ * submergenceFactor(reservoirElevation_, controlElevation(), tailwater);
}

// Copies only from another level crest; from a non-level crest nothing is copied, not even the
// coefficient that DamTop::copyFrom would accept.
void LevelDamTop::copyFrom(const ReservoirOutlet &other) {
    if (other.kind() != kOutletLevelDamTop)
        return;
    DamTop::copyFrom(other);
    const auto &o = static_cast<const LevelDamTop &>(other);
    length_.copyFrom(o.length_);
    elevation_.copyFrom(o.elevation_);
}

void LevelDamTop::write(std::ostream &out) {
    DamTop::write(out);
    writeValue(out, "Top Length", length_);
    writeValue(out, "Top Elevation", elevation_);
}

// The base reader runs first and takes the coefficient and "end"; this loop then takes the length
// and the elevation.
void LevelDamTop::readKeywords(KeywordList &keywords) {
    DamTop::readKeywords(keywords);
    for (auto &line : keywords) {
        if (line.used)
            continue;
        if (line.key == "toplength")
            setTopLength(line.value);
        else if (line.key == "topelevation")
            setTopElevation(line.value);
        else if (line.key != "end")
            continue;
        line.used = 1;
    }
}

// There are no levels until buildLevels runs, so until then controlElevation returns 0 and
// stripSum returns 0.
NonLevelDamTop::NonLevelDamTop(ReservoirHost *reservoir) : DamTop(reservoir) {}

std::unique_ptr<ReservoirOutlet> NonLevelDamTop::clone(ReservoirHost *reservoir) const {
    auto copy = std::make_unique<NonLevelDamTop>(*this);
    copy->setReservoir(reservoir);
    copy->setDamBreach(nullptr);
    return copy;
}

// A name that differs only in case counts as unchanged and raises no change notice; otherwise the
// name is stored exactly as given.
void NonLevelDamTop::setTopCrossSection(const std::string &name) {
    if (plat::text::lower(name) == plat::text::lower(crossSection_))
        return;
    crossSection_ = name;
    changed();
}

void NonLevelDamTop::setUnitSystem(int system) {
    DamTop::setUnitSystem(system);
    coefficientSet_.setUnitSystem(system);
}

// With no cross-section set, it returns early and builds no levels. Otherwise the levels are
// rebuilt from the table on every validate, and a failed build adds one error.
int NonLevelDamTop::validate() {
    int errors = DamTop::validate();
    if (crossSection_.empty()) {
        postMessage1("Dam cross-section is not set for reservoir %s", reservoirName(),
                     kSeverityError, kMessageList);
        return errors + 1;
    }
    return errors + (buildLevels() != 0 ? 1 : 0);
}

// Returns -1 if the table cannot be found or has no points, posting a message in both cases;
// otherwise it fills the levels and returns 0.
int NonLevelDamTop::buildLevels() {
    PairedDataTable *table = findCurrentDistanceElevationTable(crossSection_);
    if (!table) {
        postMessage1("Cannot read dam cross-section for reservoir %s", reservoirName(),
                     kSeverityError, kMessageList);
        return -1;
    }
    PrecisionNumberArray xs;
    PrecisionNumberArray ys;
    const int n = table->readTable(xs, ys);
    if (n <= 0) {
        postMessage1("No points for dam cross-section %s", crossSection_, kSeverityError,
                     kMessageList);
        return -1;
    }
    // The factor comes from the y units alone but is applied to both distances and elevations; for
    // example, 10 ft becomes 3.048 m.
    const double factor = unitsAreFeet(table->yUnits()) ? 0.3048 : 1.0;
    std::vector<double> x;
    std::vector<double> y;
    for (int i = 0; i < n; ++i) {
        x.push_back(xs.at(i).value() * factor);
        y.push_back(ys.at(i).value() * factor);
    }
    buildLevels(x, y);
    return 0;
}

// The sorted distinct elevations become the levels, with the lowest one repeated first so that
// index 0 has zero length. Example: x {0,10,20}, y {5,3,5} gives levels {3,3,5} and lengths
// {0,0,20}. Empty input leaves the single level {0}.
void NonLevelDamTop::buildLevels(const std::vector<double> &x, const std::vector<double> &y) {
    std::vector<double> unique(y.begin(), y.end());
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    levelElevations_.assign(1, unique.empty() ? 0.0 : unique.front());
    levelElevations_.insert(levelElevations_.end(), unique.begin(), unique.end());
    levelLengths_.assign(levelElevations_.size(), 0.0);
    for (std::size_t k = 1; k < levelElevations_.size(); ++k) {
        const double level = levelElevations_[k];
        double length = 0.0;
        // For each segment, the crest length at or below the level is counted: the whole dx if
        // both ends are at or below it, or a linear share if only the lower end is. A flat segment
        // never reaches the division, because either hi ≤ level or lo ≥ level holds.
        for (std::size_t u = 1; u < x.size(); ++u) {
            const double dx = x[u] - x[u - 1];
            const double lo = std::min(y[u], y[u - 1]);
            const double hi = std::max(y[u], y[u - 1]);
            if (hi <= level)
                length += dx;
            else if (lo < level)
                length += dx * (level - lo) / (hi - lo);
        }
        levelLengths_[k] = length;
    }
}

// Only the coefficient is passed on here; the levels come from validate or buildLevels.
int NonLevelDamTop::prepare(int) {
    coefficientSet_.setCoefficient(coefficient_);
    return 0;
}

// Each strip lies between two neighbouring levels and uses its middle elevation as its crest; its
// width is how much the length grows across it. Continuing the example: at elevation 6, the strip
// with middle 4 has head 2 and width 20, so it adds C·20·2^1.5.
double NonLevelDamTop::stripSum(double elevation, double tailwater, bool submerged) const {
    double q = 0.0;
    for (std::size_t k = 1; k < levelElevations_.size(); ++k) {
        const double mid = (levelElevations_[k - 1] + levelElevations_[k]) / 2.0;
        const double head = elevation - mid;
        if (head <= 0.0)
            continue;
        double width = levelLengths_[k] - levelLengths_[k - 1];
        if (breach_) {
            // The breach opening in a strip is the breach width at the strip's middle minus the
            // crest length that lies below the strip. Only a positive opening narrows the strip,
            // and the width is clamped at zero.
            const double opening = breach_->widthAt(mid) - levelLengths_[k - 1];
            if (opening > 0.0)
                width = std::max(width - opening, 0.0);
        }
        double term = coefficientMetric() * width * std::pow(head, 1.5);
        if (submerged)
            term *= submergenceFactor(elevation, mid, tailwater);
        q += term;
    }
    return q;
}

double NonLevelDamTop::outflow(double elevation, double otherOutflow, RatingTable *tailwater) {
    // Tailwater 0 with submerged false gives the free flow only; submergence is applied later
    // through outflowAt.
    double q = stripSum(elevation, 0.0, false);
    if (q > 0.0 && tailwater)
        outflowWithTailwater(elevation, q, otherOutflow, tailwater);
    return q;
}

double NonLevelDamTop::outflowAt(double tailwater) {
    // Before any discharge with tailwater there is no reservoir elevation to work from.
    if (reservoirElevation_ <= -1e37)
        return 0.0;
    return stripSum(reservoirElevation_, tailwater, true);
}

// Returns the lowest crest elevation, or 0 before any levels are built.
double NonLevelDamTop::controlElevation() {
    return levelElevations_.empty() ? 0.0 : levelElevations_.front();
}

// Copies the coefficient and the cross-section name but not the levels, which are rebuilt from the
// named table at the next validate.
void NonLevelDamTop::copyFrom(const ReservoirOutlet &other) {
    if (other.kind() != kOutletNonLevelDamTop)
        return;
    DamTop::copyFrom(other);
    crossSection_ = static_cast<const NonLevelDamTop &>(other).crossSection_;
}

void NonLevelDamTop::write(std::ostream &out) {
    DamTop::write(out);
    out << "     Top Cross-Section: " << crossSection_ << '\n';
}

// Only "topcross-section" is read here, because the base reader has already taken "end".
void NonLevelDamTop::readKeywords(KeywordList &keywords) {
    DamTop::readKeywords(keywords);
    for (auto &line : keywords) {
        if (!line.used && line.key == "topcross-section") {
            setTopCrossSection(line.value);
            line.used = 1;
        }
    }
}

} // namespace tal
