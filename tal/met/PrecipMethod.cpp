// PrecipMethod and PrecipSubbasin: flags passed down, the series of a run window, the compute
// of every listed subbasin.
#include "tal/met/PrecipMethod.h"

#include "platform/text/Text.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/core/UnitValue.h"
#include "tal/met/MetSeries.h"
#include "tal/met/PrecipGage.h"
#include "tal/met/PrecipManager.h"

namespace tal {

namespace {

// Indexed by code minus kFrequencyStormMethod, so the order must follow the codes.
const char *const kMethodNames[] = {"Frequency Based Hypothetical", "Standard Project Storm",
                                    "Weighted Gages",               "Inverse Distance Squared",
                                    "Specified Average",            "Gridded Precipitation",
                                    "No Precipitation",             "SCS Storm"};

using plat::text::lower;

} // namespace

std::string precipMethodName(int code) {
    if (code < kFrequencyStormMethod || code > kSCSStormMethod)
        return "Unknown";
    return kMethodNames[code - kFrequencyStormMethod];
}

int precipMethodFromName(const std::string &name) {
    // Matching ignores case: "weighted gages" gives kFrequencyStormMethod + 2. A name that matches
    // none gives kNoMethod.
    const std::string folded = lower(name);
    for (int code = kFrequencyStormMethod; code <= kSCSStormMethod; ++code)
        if (folded == lower(kMethodNames[code - kFrequencyStormMethod]))
            return code;
    return kNoMethod;
}

// ---- PrecipSubbasin ----

PrecipSubbasin::PrecipSubbasin(const std::string &name) : ProgressSubject(name) {}

// The copy shares the gage manager and takes the values, but not the series object.
PrecipSubbasin::PrecipSubbasin(const PrecipSubbasin &other)
    : ProgressSubject(other), gageManager_(other.gageManager_), values_(other.values_) {}

int PrecipSubbasin::prepareSeries() {
    notifyAll();
    const RunWindow run = currentRunWindow();
    // Each value is stamped at the end of its interval, so the series starts one interval after
    // the window start.
    DateTime first = run.start;
    first += run.interval;
    resetMetSeries(series_, values_, name(), "PRECIP-INC", first, run.end);
    // Truncated whole intervals: a span of 1440 units with an interval of 60 gives 24; a shorter
    // span, a zero interval or an undefined end gives an error and -1.
    const int count = run.interval > 0 && run.start.isDefined() && run.end.isDefined()
                          ? static_cast<int>((run.end.units() - run.start.units()) / run.interval)
                          : 0;
    if (count < 1) {
        postMessage1("Cannot determine number of time intervals in time window for subbasin %s",
                     name(), kSeverityError, kMessageNotice);
        return -1;
    }
    values_.assign(static_cast<std::size_t>(count), 0.0);
    return 0;
}

int PrecipSubbasin::storeSeries() { return storeMetSeries(*this, series_, values_); }

int PrecipSubbasin::setPrecipitation(const double *values, int count) {
    notifyAll();
    const int prepared = prepareSeries();
    if (prepared < 0)
        return prepared;
    for (std::size_t i = 0; i < values_.size(); ++i)
        values_[i] = static_cast<int>(i) < count - 1 ? values[i + 1] : 0.0;
    return storeSeries();
}

// ---- PrecipMethod ----

PrecipMethod::PrecipMethod(PrecipManager *owner) : owner_(owner) {}

// Ratio and gage manager go to the copy, but it belongs to the new owner.
PrecipMethod::PrecipMethod(const PrecipMethod &other, PrecipManager *owner)
    : owner_(owner), gageManager_(other.gageManager_), ratio_(other.ratio_) {}

const PrecipSubbasinList &PrecipMethod::precipSubbasins() {
    static const PrecipSubbasinList none;
    // The owner's select makes missing objects and refills its compute list; without an owner a
    // shared empty list is returned.
    return owner_ ? owner_->selectAllPrecipSubbasins() : none;
}

PrecipSubbasin *PrecipMethod::findPrecipSubbasin(const std::string &name) {
    if (!owner_)
        return nullptr;
    MeteorologySubbasin *entry = owner_->findMeteorologySubbasin(name);
    return entry ? entry->precipSubbasin() : nullptr;
}

void PrecipMethod::setModified(int flag) {
    modified_ = flag;
    if (owner_)
        for (const auto &entry : owner_->entries())
            if (PrecipSubbasin *p = entry->precipSubbasin())
                p->setModified(flag);
}

void PrecipMethod::setComputeDirty(const PrecipSubbasinList &list, int flag) {
    computeDirty_ = flag;
    for (PrecipSubbasin *p : list)
        p->setComputeDirty(flag);
}

void PrecipMethod::setComputeDirty(int flag) {
    computeDirty_ = flag;
    if (owner_)
        for (const auto &entry : owner_->entries())
            if (PrecipSubbasin *p = entry->precipSubbasin())
                p->setComputeDirty(flag);
}

void PrecipMethod::setUnitSystem(int unitSystem) {
    if (owner_)
        for (const auto &entry : owner_->entries())
            if (PrecipSubbasin *p = entry->precipSubbasin())
                p->setUnitSystem(unitSystem);
}

void PrecipMethod::setComputed(int state) {
    if (owner_)
        for (const auto &entry : owner_->entries())
            if (PrecipSubbasin *p = entry->precipSubbasin())
                p->setValue(state);
}

int PrecipMethod::isComputeDirty(const PrecipSubbasinList &list) {
    if (computeDirty_)
        return 1;
    // The flag sticks: once a listed subbasin is found dirty, the method stays dirty until compute
    // succeeds or the flag is set to 0.
    for (PrecipSubbasin *p : list)
        if (p->isComputeDirty())
            return computeDirty_ = 1;
    return computeDirty_;
}

int PrecipMethod::isComputeDirty() {
    // The list is built straight from the entries, so, unlike precipSubbasins, no object is made.
    PrecipSubbasinList all;
    if (owner_)
        for (const auto &entry : owner_->entries())
            if (PrecipSubbasin *p = entry->precipSubbasin())
                all.push_back(p);
    return isComputeDirty(all);
}

int PrecipMethod::isModified() {
    if (modified_)
        return 1;
    if (owner_)
        for (const auto &entry : owner_->entries())
            if (PrecipSubbasin *p = entry->precipSubbasin(); p && p->isModified())
                return modified_ = 1;
    return modified_;
}

int PrecipMethod::hasComputedResults() {
    if (owner_)
        for (const auto &entry : owner_->entries())
            if (PrecipSubbasin *p = entry->precipSubbasin(); p && p->value() == 1)
                return 1;
    return 0;
}

int PrecipMethod::progressStepCount() {
    return static_cast<int>(precipSubbasins().size());
}

void PrecipMethod::removePrecipSubbasin(const std::string &name) {
    if (owner_)
        owner_->releasePrecipSubbasin(name);
}

int PrecipMethod::compute(const PrecipSubbasinList &list) {
    for (PrecipSubbasin *p : list) {
        // The first nonzero result stops the run and is returned; subbasins already computed keep
        // their results, and the dirty flag stays set.
        const int result = p->computePrecip(ratio_);
        if (result != 0)
            return result;
    }
    computeDirty_ = 0;
    return 0;
}

int PrecipMethod::validate(const PrecipSubbasinList &list) {
    int errors = 0;
    for (PrecipSubbasin *p : list)
        errors += p->validate();
    return errors;
}

// Nothing is written here; printing only clears the modified flag.
void PrecipMethod::print(std::ostream &) { modified_ = 0; }

PrecipSubbasin *PrecipMethod::addThroughOwner(const std::string &name, const char *takenFormat,
                                              int kind) {
    // A name that hasPrecipSubbasin reports is refused with the caller's message; any other name
    // goes through the owner, which makes the entry when missing and a fresh object for it.
    if (hasPrecipSubbasin(name)) {
        postMessage1(takenFormat, name, kSeverityError, kind);
        return nullptr;
    }
    return owner_ ? owner_->meteorologySubbasin(name) : nullptr;
}

} // namespace tal
