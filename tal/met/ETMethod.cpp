// Evapotranspiration: zones of monthly pan evaporation and coefficients, computed per interval.
#include "tal/met/ETMethod.h"

#include "platform/text/Text.h"
#include "tal/core/EndLine.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/core/UnitValue.h"
#include "tal/met/MetSeries.h"
#include "tal/met/PrecipGage.h"

#include <algorithm>

namespace tal {

namespace {

constexpr int kPanParameter = 56;
constexpr int kCoefficientParameter = 57;

using plat::text::lower;

} // namespace

// Only the monthly evaporation kind has a name; any other kind returns "Unknown".
std::string etMethodName(int kind) {
    return kind == kMonthlyEvaporation ? "Monthly Evaporation" : "Unknown";
}

int etMethodFromName(const std::string &name) {
    // The name match ignores case; any other name returns 1.
    return lower(name) == "monthly evaporation" ? kMonthlyEvaporation : 1;
}

// Returns whole-month lengths in minutes under the Gregorian leap rule. For example, February 2000
// gives 29*1440 = 41760, February 1900 gives 40320, and a 31-day month gives 44640.
int minutesInMonth(const DateTime &time) {
    switch (time.month()) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 43200;
    case 2: {
        const int y = time.year();
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        return leap ? 41760 : 40320;
    }
    default:
        return 44640;
    }
}

// ---- zones ----

ETZone::ETZone(const std::string &name) : ProgressSubject(name) {}

ETZone::ETZone(const ETZone &other) : ProgressSubject(other) {}

// Resets the zone's potential ET series to the current run window and zero-fills values_ to its
// interval count. It returns -1 with an error when the window yields no intervals.
int ETZone::prepareSeries() {
    notifyAll();
    const RunWindow run = currentRunWindow();
    resetMetSeries(series_, values_, name(), "ET-POTENTIAL", run.start, run.end);
    const int count = series_.timeCount();
    if (count < 1) {
        postMessage1("Cannot determine number of time intervals in time window for "
                     "evapotranspiration zone %s",
                     name(), kSeverityError, kMessageNotice);
        return -1;
    }
    // compute writes every value by index, so the array must match the series length exactly.
    values_.assign(static_cast<std::size_t>(count), 0.0);
    return 0;
}

int ETZone::storeSeries() { return storeMetSeries(*this, series_, values_); }

MonthlyEvaporationZone::MonthlyEvaporationZone(const std::string &name) : ETZone(name) {
    for (auto &v : pan_)
        v.setParameter(kPanParameter, kMetModelKind);
    for (auto &v : coefficient_)
        v.setParameter(kCoefficientParameter, kMetModelKind);
}

std::unique_ptr<ETZone> MonthlyEvaporationZone::clone() const {
    return std::make_unique<MonthlyEvaporationZone>(*this);
}

int MonthlyEvaporationZone::setMonths(std::array<ParameterValue, 12> &months,
                                      const std::vector<std::string> &texts, const char *what) {
    // Twelve numbers or nothing: a year must never mix old months with new ones.
    bool whole = texts.size() == 12;
    // Any missing, extra or non-numeric entry rejects the whole set, leaving the stored months
    // unchanged and returning -1.
    for (const std::string &text : texts)
        whole = whole && isNumericText(text);
    if (!whole) {
        postMessage2("Evapotranspiration zone %s needs twelve monthly %s values", name(), what,
                     kSeverityError, kMessageList);
        return -1;
    }
    for (std::size_t i = 0; i < 12; ++i)
        months[i].setTextValidated(texts[i]);
    // A successful set marks the zone both modified and in need of recomputation.
    setModified(1);
    setComputeDirty(1);
    return 0;
}

int MonthlyEvaporationZone::setPanEvaporation(const std::vector<std::string> &texts) {
    return setMonths(pan_, texts, "pan evaporation");
}

int MonthlyEvaporationZone::setCoefficients(const std::vector<std::string> &texts) {
    return setMonths(coefficient_, texts, "coefficient");
}

int MonthlyEvaporationZone::panEvaporation(std::array<ParameterValue, 12> &out) const {
    out = pan_;
    // Always copies all twelve months and returns 12.
    return 12;
}

int MonthlyEvaporationZone::coefficients(std::array<ParameterValue, 12> &out) const {
    out = coefficient_;
    return 12;
}

void MonthlyEvaporationZone::setUnitSystem(int unitSystem) {
    // Only pan values receive the unit system; coefficients are left as they are.
    for (auto &v : pan_)
        v.setUnitSystem(unitSystem);
}

// Returns the number of failed checks, at most 2 per zone: one for any undefined pan month and one
// for any undefined coefficient month.
int MonthlyEvaporationZone::validate() {
    int errors = 0;
    if (std::any_of(pan_.begin(), pan_.end(), [](const auto &v) { return !v.isDefined(); })) {
        postMessage1("Pan evaporation is not defined for zone %s", name(), kSeverityError,
                     kMessageList);
        ++errors;
    }
    if (std::any_of(coefficient_.begin(), coefficient_.end(),
                    [](const auto &v) { return !v.isDefined(); })) {
        postMessage1("Evapotranspiration coefficient is not defined for zone %s", name(),
                     kSeverityError, kMessageList);
        ++errors;
    }
    return errors;
}

int MonthlyEvaporationZone::compute() {
    if (prepareSeries() != 0)
        return -1;
    const RunWindow run = currentRunWindow();
    // Each interval time is run.start plus i intervals, and its month selects the pan and
    // coefficient.
    for (std::size_t i = 0; i < values_.size(); ++i) {
        DateTime t = run.start;
        t += static_cast<std::int64_t>(i) * run.interval;
        const int m = t.month() - 1;
        if (m < 0 || m > 11) {
            values_[i] = kMissingValue;
            continue;
        }
        const double pan = pan_[static_cast<std::size_t>(m)].metricValue().value();
        const double c = coefficient_[static_cast<std::size_t>(m)].value();
        // The monthly pan depth is spread evenly over the month, so run.interval must be in
        // minutes. For example, June pan 150 with coefficient 0.7 at 60 minutes gives
        // 150*0.7*60/43200 ≈ 0.1458.
        values_[i] = pan * c * run.interval / minutesInMonth(t);
    }
    return storeSeries();
}

void MonthlyEvaporationZone::print(std::ostream &out) {
    out << "Evapotranspiration Zone: " << name();
    endLine(out);
    for (const auto &v : pan_) {
        out << "     Pan Evaporation: " << v;
        endLine(out);
    }
    for (const auto &v : coefficient_) {
        out << "     Evapotranspiration Coefficient: " << v;
        endLine(out);
    }
    out << "End:";
    endLine(out);
    // Writing the zone counts as saving it, so the modified flag is cleared.
    setModified(0);
}

void MonthlyEvaporationZone::readKeys(KeywordList &lines) {
    std::vector<std::string> pans, coefficients;
    for (KeywordLine &line : lines) {
        if (line.used)
            continue;
        // Only unused pan and coefficient lines are collected; "end" is consumed and any other key
        // is left for other readers.
        std::vector<std::string> *into = line.key == "panevaporation" ? &pans
                                         : line.key == "evapotranspirationcoefficient"
                                             ? &coefficients
                                             : nullptr;
        if (line.key == "end") {
            line.used = 1;
            continue;
        }
        if (!into)
            continue;
        line.used = 1;
        // Lines past the twelfth of a kind are consumed with a warning and not stored.
        if (into->size() >= 12) {
            postMessage(" More than 12 Evapotranspiration Coefficients", kSeverityWarning,
                        kMessageList);
            continue;
        }
        into->push_back(line.value);
    }
    // Both setters insist on exactly twelve values, so a short list posts an error and keeps that
    // array's previous months.
    setPanEvaporation(pans);
    setCoefficients(coefficients);
}

// ---- the method ----

ETMethod::ETMethod(const ETMethod &other) {
    // Each zone is cloned, so the copy owns separate zones of the same concrete type.
    for (const auto &zone : other.zones_)
        zones_.push_back(zone->clone());
}

void ETMethod::setModified(int flag) {
    modified_ = flag;
    for (const auto &zone : zones_)
        zone->setModified(flag);
}

void ETMethod::setComputeDirty(int flag) {
    computeDirty_ = flag;
    for (const auto &zone : zones_)
        zone->setComputeDirty(flag);
}

void ETMethod::setUnitSystem(int unitSystem) {
    for (const auto &zone : zones_)
        zone->setUnitSystem(unitSystem);
}

void ETMethod::setComputed(int state) {
    for (const auto &zone : zones_)
        zone->setValue(state);
}

// The method flag is sticky. A dirty zone sets it, but only a successful compute or
// setComputeDirty clears it; isModified works the same way with print and setModified.
int ETMethod::isComputeDirty() {
    for (const auto &zone : zones_)
        if (zone->isComputeDirty())
            computeDirty_ = 1;
    return computeDirty_;
}

int ETMethod::isModified() {
    for (const auto &zone : zones_)
        if (zone->isModified())
            modified_ = 1;
    return modified_;
}

int ETMethod::hasComputedResults() {
    // A zone counts as having results only when its value is exactly 1, as set through
    // setComputed.
    for (const auto &zone : zones_)
        if (zone->value() == 1)
            return 1;
    return 0;
}

int ETMethod::deleteZone(ETZone *zone) {
    // Zones are matched by pointer identity. Erasing destroys the zone, so any pointer to it, or
    // to its series from zoneRecord, stops being valid.
    const auto it = std::find_if(zones_.begin(), zones_.end(),
                                 [&](const auto &z) { return z.get() == zone; });
    if (it == zones_.end())
        return -1;
    zones_.erase(it);
    return 0;
}

int ETMethod::deleteZone(const std::string &name) {
    ETZone *zone = findZone(name);
    return zone ? deleteZone(zone) : -1;
}

int ETMethod::compute() {
    for (const auto &zone : zones_) {
        // The first failing zone's code is returned at once; later zones are skipped and
        // computeDirty_ stays set.
        const int result = zone->compute();
        if (result != 0)
            return result;
    }
    computeDirty_ = 0;
    return 0;
}

int ETMethod::validate() {
    int errors = 0;
    for (const auto &zone : zones_)
        errors += zone->validate();
    return errors;
}

void ETMethod::print(std::ostream &out) {
    for (const auto &zone : zones_) {
        // Printing stops once the stream fails, yet modified_ is still cleared.
        if (!out)
            break;
        endLine(out);
        zone->print(out);
    }
    modified_ = 0;
}

ETZone *ETMethod::findZone(const std::string &name) const {
    for (const auto &zone : zones_)
        if (zone->name() == name)
            return zone.get();
    return nullptr;
}

TimeSeriesRecord *ETMethod::zoneRecord(const std::string &name) const {
    ETZone *zone = findZone(name);
    return zone ? &zone->series() : nullptr;
}

std::unique_ptr<ETMethod> MonthlyEvaporationMethod::clone() const {
    return std::make_unique<MonthlyEvaporationMethod>(*this);
}

ETZone *MonthlyEvaporationMethod::createZone(const std::string &name) {
    // Duplicate names are rejected with an error; a new zone marks the method modified and dirty.
    if (hasZone(name)) {
        postMessage1("Cannot create evapotranspiration zone;  Name already used: %s", name,
                     kSeverityError, kMessageNotice);
        return nullptr;
    }
    zones_.push_back(std::make_unique<MonthlyEvaporationZone>(name));
    modified_ = computeDirty_ = 1;
    return zones_.back().get();
}

ETZone *MonthlyEvaporationMethod::copyZone(const std::string &from, const std::string &name) {
    if (hasZone(name)) {
        postMessage1("Cannot create evapotranspiration zone;  Name already used: %s", name,
                     kSeverityError, kMessageNotice);
        return nullptr;
    }
    ETZone *source = findZone(from);
    if (!source) {
        postMessage1("Cannot copy from evapotranspiration zone %s", from, kSeverityError,
                     kMessageNotice);
        return nullptr;
    }
    // The clone carries the source zone's monthly values, and only the name changes.
    std::unique_ptr<ETZone> copy = source->clone();
    copy->setName(name);
    zones_.push_back(std::move(copy));
    modified_ = computeDirty_ = 1;
    return zones_.back().get();
}

} // namespace tal
