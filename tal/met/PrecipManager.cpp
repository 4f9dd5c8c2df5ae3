// PrecipManager: the model's method, entries, evapotranspiration and compute.
#include "tal/met/PrecipManager.h"
#include "tal/met/WeightedGages.h"
#include "tal/met/InverseDistance.h"

#include "tal/basin/Element.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/core/UnitValue.h"

#include <algorithm>
#include <cctype>

namespace tal {

namespace {

// Subbasin names compare without regard to the case of ASCII letters.
std::string nameKey(const std::string &name) {
    // The copy is folded byte by byte and only 'A' to 'Z' change, so "Sub1A" and "SUB1a" both give
    // "sub1a", while any other byte, non-ASCII letters included, passes through unchanged.
    std::string key = name;
    for (char &c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// Refreshes the model's views when a subbasin or zone finishes.
class PrecipProgressObserver : public ProgressObserver {
public:
    // The reference is held, not owned: the model must outlive the observer, which compute ensures
    // by keeping its observers only for the length of the call.
    PrecipProgressObserver(ProgressSubject *subject, PrecipManager &model)
        : ProgressObserver(subject), model_(model) {}
    void stateChanged(int state) override {
        // Only state 1 reaches the model, and only while a subject is attached; every other state
        // is ignored.
        if (state == 1 && subject())
            model_.progressUpdated(subject()->name());
    }

private:
    PrecipManager &model_;
};

} // namespace

std::unique_ptr<PrecipSubbasin> MeteorologySubbasin::copyPrecipSubbasin(const PrecipSubbasin &precip,
                                                                        PrecipMethod *method,
                                                                        PrecipGageList *list) {
    // Codes outside the storm-subbasin range give null, so the copied entry ends up with no
    // precipitation object.
    const int code = precip.precipSubbasinCode();
    if (code < kFrequencyStormSubbasin || code > kSCSStormSubbasin)
        return nullptr;
    // The gage-based kinds draw on the copy's own gages.
    if (auto *weighted = dynamic_cast<const WeightedGagesSubbasin *>(&precip))
        return std::make_unique<WeightedGagesSubbasin>(
            *weighted, dynamic_cast<WeightedGagesMethod *>(method), list);
    if (auto *distance = dynamic_cast<const InverseDistanceSubbasin *>(&precip))
        return std::make_unique<InverseDistanceSubbasin>(*distance, list);
    // Kinds with no gage list of their own are copied by the object's own clone.
    return precip.clone();
}

template <class F> void PrecipManager::tellListeners(F notice) {
    // The walk runs over a copy, so a listener that adds or removes listeners while being told
    // does not disturb it; listeners that are not PrecipManagerObserver are skipped.
    const auto copy = listeners();
    for (ComponentObserver *listener : copy)
        if (auto *told = dynamic_cast<PrecipManagerObserver *>(listener))
            notice(*told);
}

// ---- making ----

PrecipManager::PrecipManager(const std::string &name, const DefaultAttributes &attributes)
    : ProjectComponent(name), attributes_(attributes),
      gages_(std::make_unique<PrecipGageList>(nullptr)) {
    // This runs before any method exists, so only the gage list takes the unit system here; the
    // method made next starts from it.
    setUnitSystem(attributes.metUnitSystem);
    createPrecipMethod(attributes.precipCode);
}

PrecipManager::PrecipManager(const PrecipManager &other)
    : ProjectComponent(other), attributes_(other.attributes_),
      gages_(std::make_unique<PrecipGageList>(*other.gages_)), gageManager_(other.gageManager_) {
    if (other.method_) {
        // The clone is owned by this model, so its walks over entries reach this model's entries
        // and not those of the source.
        method_ = other.method_->clone(this);
        method_->bindGageList(gages_.get());
        method_->setGageManager(gageManager_);
    }
    // Only a monthly evaporation method is carried over; with any other kind the copy has no
    // evapotranspiration method.
    if (other.et_ && other.et_->methodKind() == kMonthlyEvaporation)
        et_ = other.et_->clone();
    for (const auto &entry : other.entries_) {
        auto copy = std::make_unique<MeteorologySubbasin>(entry->name());
        copy->setZoneName(entry->zoneName());
        copy->setMadeForBasin(entry->madeForBasin());
        // Entries are rebuilt after the method, so each copied object is bound to the new method
        // and gage list, not to those of the source.
        if (entry->precipSubbasin())
            copy->setPrecipSubbasin(MeteorologySubbasin::copyPrecipSubbasin(
                *entry->precipSubbasin(), method_.get(), gages_.get()));
        // Entries are appended in the source's order, so between names that differ only in case,
        // the same one keeps the name in the index.
        appendEntry(std::move(copy));
    }
}

PrecipManager::~PrecipManager() {
    // The compute list holds raw pointers to the entries' objects, so it is emptied before any of
    // them is destroyed.
    computeList_.clear();
    // The entries' objects go before the method they belong to, the last made first: each
    // leaves the lists of the gages and managers it follows at their end.
    entryIndex_.clear();
    while (!entries_.empty())
        entries_.pop_back();
    method_.reset();
    et_.reset();
}

// ---- component operations ----

void PrecipManager::setName(const std::string &name) {
    // Renaming to the same name returns early and leaves both dirty flags as they were.
    if (name == this->name())
        return;
    ProjectComponent::setName(name);
    computeDirty_ = modelDirty_ = 1;
}

int PrecipManager::setUnitSystem(int unitSystem) {
    // The method, the gages and the evapotranspiration method are updated and flagged dirty only
    // on a real change; the stored system and the listener notice follow in every case, so
    // listeners hear even an unchanged value.
    if (unitSystem != metUnitSystem()) {
        if (method_)
            method_->setUnitSystem(unitSystem);
        gages_->setUnitSystem(unitSystem);
        if (et_)
            et_->setUnitSystem(unitSystem);
        computeDirty_ = modelDirty_ = 1;
    }
    setMetUnitSystem(unitSystem);
    tellListeners([&](PrecipManagerObserver &o) { o.unitSystemChanged(unitSystem); });
    return 0;
}

// This version reaches every entry's object through the method; the list version further down
// reaches only the listed ones.
void PrecipManager::setComputeDirty(int flag) {
    computeDirty_ = flag;
    if (method_)
        method_->setComputeDirty(flag);
    if (et_)
        et_->setComputeDirty(flag);
}

void PrecipManager::setModelDirty(int flag) {
    modelDirty_ = flag;
    if (method_)
        method_->setModified(flag);
    if (et_)
        et_->setModified(flag);
}

int PrecipManager::isModelDirty() const {
    // Asking the method can set its own modified flag for good, because PrecipMethod::isModified
    // records a modified subbasin it finds.
    return modelDirty_ || (method_ && method_->isModified()) || (et_ && et_->isModified()) ? 1
                                                                                           : 0;
}

int PrecipManager::isComputeDirty() const {
    return computeDirty_ || (method_ && method_->isComputeDirty()) ||
                   (et_ && et_->isComputeDirty())
               ? 1
               : 0;
}

int PrecipManager::componentCount() const {
    if (!method_)
        return 0;
    // The method's step count comes from selectAllPrecipSubbasins, so this call also refills the
    // compute list and makes objects for entries that lack one. Three subbasins and two zones give
    // 5.
    return method_->progressStepCount() + (et_ ? et_->zoneCount() : 0);
}

void PrecipManager::progressUpdated(const std::string &) {
    // Unlike tellListeners, every listener is told here, whatever its class.
    const auto copy = listeners();
    for (ComponentObserver *listener : copy)
        listener->componentChanged();
}

// ---- methods and switches ----

PrecipMethod *PrecipManager::createPrecipMethod(int code) {
    // Asking again for the current code keeps the method and every entry's object as they are.
    if (method_ && method_->methodCode() == code)
        return method_.get();
    PrecipMethod *method = adoptPrecipMethod(makePrecipMethod(code, this));
    // A new "no precipitation" method leaves nothing to compute, so the compute flag is cleared; a
    // null method, for a code with no build, leaves the model without a method.
    if (method && code == kNoPrecipMethod)
        computeDirty_ = 0;
    return method;
}

PrecipMethod *PrecipManager::adoptPrecipMethod(std::unique_ptr<PrecipMethod> method) {
    // The compute list is emptied and the entries' objects are dropped while the old method still
    // exists, so no pointer outlives what it points to.
    computeList_.clear();
    for (const auto &entry : entries_)
        entry->setPrecipSubbasin(nullptr);
    method_ = std::move(method);
    if (!method_)
        return nullptr;
    // The new method gets the model's gage list and gage manager, the same binding the copy
    // constructor gives a clone.
    method_->bindGageList(gages_.get());
    method_->setGageManager(gageManager_);
    return method_.get();
}

int PrecipManager::precipMethodCode() const { return method_ ? method_->methodCode() : kNoMethod; }

ETMethod *PrecipManager::setETMethod(int kind) {
    // The old method and its zones are always dropped; any kind other than monthly evaporation
    // leaves none in their place.
    et_.reset();
    if (kind == kMonthlyEvaporation)
        et_ = std::make_unique<MonthlyEvaporationMethod>();
    return et_.get();
}

void PrecipManager::setEnableEvapotranspiration(int flag) {
    attributes_.enableEvapotranspiration = flag;
    // Turning the switch off drops the method and its zones; turning it on does not make one,
    // since that takes setETMethod.
    if (flag == 0)
        et_.reset();
    computeDirty_ = modelDirty_ = 1;
    tellListeners([&](PrecipManagerObserver &o) { o.evapotranspirationSwitched(flag); });
}

void PrecipManager::setGageManager(GageManager *manager) {
    gageManager_ = manager;
    if (method_)
        method_->setGageManager(manager);
    // The manager is not owned; the method and the gage list are given the same pointer as the
    // model.
    gages_->setGageManager(manager);
}

void PrecipManager::setPrecipRatio(double ratio) {
    if (method_)
        method_->setPrecipRatio(ratio == kMissingValue ? 1.0 : ratio);
}

void PrecipManager::timeWindowChanged() {
    if (method_)
        method_->timeWindowChanged();
    // Gage results belong to the old window, so they are cleared along with those of the methods.
    gages_->clearResults();
    if (et_)
        et_->timeWindowChanged();
}

void PrecipManager::setComputeDirty(const PrecipSubbasinList &list, int flag) {
    computeDirty_ = flag;
    if (method_)
        method_->setComputeDirty(list, flag);
    if (et_)
        et_->setComputeDirty(flag);
}

void PrecipManager::setComputed(int state) {
    if (method_)
        method_->setComputed(state);
    if (et_)
        et_->setComputed(state);
}

// ---- entries ----

MeteorologySubbasin *PrecipManager::appendEntry(std::unique_ptr<MeteorologySubbasin> entry) {
    MeteorologySubbasin *added = entry.get();
    entries_.push_back(std::move(entry));
    // Should two names differ only in case, the first keeps the name, as a walk would find it.
    entryIndex_.emplace(nameKey(added->name()), added);
    return added;
}

// One hash lookup on the folded name: "BASIN" finds an entry made as "Basin".
MeteorologySubbasin *PrecipManager::findMeteorologySubbasin(const std::string &name) const {
    const auto found = entryIndex_.find(nameKey(name));
    return found == entryIndex_.end() ? nullptr : found->second;
}

MeteorologySubbasin *PrecipManager::createMeteorologySubbasin(const std::string &name) {
    // The check ignores case, so "Basin" cannot be made while "basin" exists.
    if (findMeteorologySubbasin(name)) {
        postMessage1("Cannot create meteorology subbasin;  Name, %s, is already used", name,
                     kSeverityError, kMessageNotice);
        return nullptr;
    }
    MeteorologySubbasin *entry = appendEntry(std::make_unique<MeteorologySubbasin>(name));
    // Without a method, the entry is made with no precipitation object.
    if (method_)
        entry->setPrecipSubbasin(method_->createPrecipSubbasin(*entry));
    return entry;
}

PrecipSubbasin *PrecipManager::meteorologySubbasin(const std::string &name) {
    MeteorologySubbasin *entry = findMeteorologySubbasin(name);
    if (!entry) {
        // Unlike createMeteorologySubbasin, a missing name is added without a message and is
        // marked as made for the basin.
        entry = appendEntry(std::make_unique<MeteorologySubbasin>(name));
        entry->setMadeForBasin(1);
    }
    // Any old object leaves the compute list before it is replaced, so the list never keeps a
    // pointer to a freed object.
    if (PrecipSubbasin *old = entry->precipSubbasin())
        computeList_.erase(std::remove(computeList_.begin(), computeList_.end(), old),
                           computeList_.end());
    entry->setPrecipSubbasin(method_ ? method_->createPrecipSubbasin(*entry) : nullptr);
    // Made for the basin being computed, not edited: the model stays as modified as it was.
    if (PrecipSubbasin *made = entry->precipSubbasin())
        made->setModified(method_->modifiedFlag());
    return entry->precipSubbasin();
}

int PrecipManager::deleteMeteorologySubbasin(const std::string &name) {
    // The method asks the model to release the object, which also removes it from the compute
    // list, before the entry itself is erased.
    if (method_)
        method_->removePrecipSubbasin(name);
    MeteorologySubbasin *entry = findMeteorologySubbasin(name);
    if (!entry)
        return -1;
    const std::string key = nameKey(name);
    entryIndex_.erase(key);
    // The index and the list stay in step, so the entry found in the index is also in the list.
    entries_.erase(std::find_if(entries_.begin(), entries_.end(),
                                [&](const auto &e) { return e.get() == entry; }));
    // Another entry of the same name in another case takes the name over.
    for (const auto &e : entries_)
        if (nameKey(e->name()) == key) {
            entryIndex_.emplace(key, e.get());
            break;
        }
    return 0;
}

PrecipSubbasin *PrecipManager::createPrecipSubbasin(const std::string &name) {
    return method_ ? method_->addPrecipSubbasin(name) : nullptr;
}

int PrecipManager::releasePrecipSubbasin(const std::string &name) {
    MeteorologySubbasin *entry = findMeteorologySubbasin(name);
    if (!entry)
        return -1;
    // Only the object is dropped; the entry stays, and a later select makes a new object for it.
    if (PrecipSubbasin *old = entry->precipSubbasin())
        computeList_.erase(std::remove(computeList_.begin(), computeList_.end(), old),
                           computeList_.end());
    entry->setPrecipSubbasin(nullptr);
    return 0;
}

void PrecipManager::releaseAllPrecipSubbasins() {
    computeList_.clear();
    for (const auto &entry : entries_)
        entry->setPrecipSubbasin(nullptr);
}

const PrecipSubbasinList &PrecipManager::selectAllPrecipSubbasins() {
    computeList_.clear();
    for (const auto &entry : entries_) {
        // Each new object takes the method's modified flag, so making it does not by itself mark
        // the model modified. Entries still without an object are left out of the list.
        if (!entry->precipSubbasin() && method_) {
            entry->setPrecipSubbasin(method_->createPrecipSubbasin(*entry));
            if (PrecipSubbasin *made = entry->precipSubbasin())
                made->setModified(method_->modifiedFlag());
        }
        if (entry->precipSubbasin())
            computeList_.push_back(entry->precipSubbasin());
    }
    return computeList_;
}

const PrecipSubbasinList &PrecipManager::selectPrecipSubbasins(const std::vector<Element *> &elements) {
    computeList_.clear();
    for (Element *element : elements) {
        // Only subbasin and gridded-subbasin elements count, and any without an entry are skipped;
        // the list follows the order of the elements, so an element given twice appears twice.
        if (element->kind() != kElementSubbasin && element->kind() != kElementGriddedSubbasin)
            continue;
        MeteorologySubbasin *entry = findMeteorologySubbasin(element->name());
        if (!entry)
            continue;
        if (!entry->precipSubbasin() && method_) {
            entry->setPrecipSubbasin(method_->createPrecipSubbasin(*entry));
            if (PrecipSubbasin *made = entry->precipSubbasin())
                made->setModified(method_->modifiedFlag());
        }
        if (entry->precipSubbasin())
            computeList_.push_back(entry->precipSubbasin());
    }
    return computeList_;
}

TimeSeriesRecord *PrecipManager::evapotranspirationRecord(const std::string &subbasin) const {
    const MeteorologySubbasin *entry = findMeteorologySubbasin(subbasin);
    // Null when the name has no entry, the entry has no zone, or there is no evapotranspiration
    // method.
    if (!entry || entry->zoneName().empty() || !et_)
        return nullptr;
    return et_->zoneRecord(entry->zoneName());
}

// ---- zones ----

ETZone *PrecipManager::createETZone(const std::string &name) {
    if (!et_)
        return nullptr;
    ETZone *zone = et_->createZone(name);
    // Listeners are told only when a zone was actually made.
    if (zone)
        tellListeners([&](PrecipManagerObserver &o) { o.zoneAdded(name); });
    return zone;
}

ETZone *PrecipManager::copyETZone(const std::string &from, const std::string &name) {
    if (!et_)
        return nullptr;
    ETZone *zone = et_->copyZone(from, name);
    if (zone)
        tellListeners([&](PrecipManagerObserver &o) { o.zoneAdded(name); });
    return zone;
}

int PrecipManager::deleteETZone(const std::string &name) {
    if (!et_)
        return 0;
    const int result = et_->deleteZone(name);
    // Listeners are told of the deletion whatever the result was.
    tellListeners([&](PrecipManagerObserver &o) { o.zoneDeleted(name); });
    return result;
}

// ---- compute ----

int PrecipManager::compute(const std::vector<Element *> *elements, int force) {
    if (!method_)
        return -1;
    // A copy, since the compute list is cleared by any later select, including through
    // PrecipMethod::precipSubbasins.
    const PrecipSubbasinList list =
        elements ? selectPrecipSubbasins(*elements) : selectAllPrecipSubbasins();
    int errors = method_->validate(list);
    if (et_)
        errors += et_->validate();
    // A nonzero error sum returns before anything is flagged or computed.
    if (errors != 0)
        return errors;
    if (force == 1)
        setComputeDirty(list, 1);
    std::vector<std::unique_ptr<PrecipProgressObserver>> observers;
    for (PrecipSubbasin *p : list)
        observers.push_back(std::make_unique<PrecipProgressObserver>(p, *this));
    if (et_)
        for (const auto &zone : et_->zones())
            observers.push_back(std::make_unique<PrecipProgressObserver>(zone.get(), *this));
    int result = method_->compute(list);
    // Evapotranspiration runs only after every precipitation subbasin succeeds, and the dirty flag
    // is cleared only if both succeed.
    if (result == 0 && et_)
        result = et_->compute();
    if (result == 0)
        computeDirty_ = 0;
    return result;
}

int PrecipManager::isComputeNeededFor(const std::vector<Element *> &elements) {
    if (computeDirty_)
        return 1;
    // The select call refills the compute list and makes missing objects as it goes.
    if (method_ && method_->isComputeDirty(selectPrecipSubbasins(elements)))
        return 1;
    return et_ && et_->isComputeDirty() ? 1 : 0;
}

} // namespace tal
