// The unit list: creation, copies and removal of units, and the ".smu" file.
#include "tal/methods/SoilMoistureUnitList.h"

#include "platform/text/Text.h"
#include "tal/core/FilePaths.h"
#include "tal/core/FileReplace.h"
#include "tal/core/Messages.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/UnitValue.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace tal {

namespace {

// The list registered by setCurrentSoilMoistureUnits; the destructor clears it when that list goes
// away, so findCurrentSoilMoistureUnit returns null rather than reaching a destroyed list.
SoilMoistureUnitList *gCurrentList = nullptr;

// Names compare without regard to letter case, so "Loam" and "loam" are one unit for find,
// createUnit, copyUnit and removeUnit.
bool sameName(const std::string &a, const std::string &b) {
    return plat::text::lower(a) == plat::text::lower(b);
}

// The value of the last line with the key, marked taken; empty when none.
std::string takeLastValue(KeywordList &block, const char *key) {
    // Every line with the key is marked used, and a later line overwrites the value from an
    // earlier one; for example, two "Soil Moisture Unit" lines in one block give the second name.
    std::string value;
    for (KeywordLine &line : block)
        if (line.key == key) {
            value = line.value;
            line.used = 1;
        }
    return value;
}

} // namespace

// A null list leaves the observer unattached, and it is never called.
SoilMoistureUnitListObserver::SoilMoistureUnitListObserver(SoilMoistureUnitList *list)
    : list_(list) {
    if (list_)
        list_->attach(this);
}

// The list's destructor sets list_ to null for its observers, so an observer that outlives its
// list skips the detach here.
SoilMoistureUnitListObserver::~SoilMoistureUnitListObserver() {
    if (list_)
        list_->detach(this);
}

SoilMoistureUnitList::SoilMoistureUnitList(const std::string &projectName, int readFile,
                                           const std::string &directory)
    : projectName_(projectName), directory_(directory) {
    // The units are in the basin unit system of the project until their file says otherwise,
    // so that the file's "Unit System" line always names the system its numbers are in.
    unitSystem_ = basinUnitSystem();
    // Reading needs unitSystem_ set first: units created while reading take the list's system in
    // createUnit.
    if (readFile)
        read();
}

// Observers are not called here; only their back pointers are cleared, so their later destruction
// does not touch this list.
SoilMoistureUnitList::~SoilMoistureUnitList() {
    if (isChanged())
        save();
    for (SoilMoistureUnitListObserver *observer : observers_)
        observer->list_ = nullptr;
    if (gCurrentList == this)
        gCurrentList = nullptr;
}

SoilMoistureUnit *SoilMoistureUnitList::unit(int index) const {
    // Out-of-range indices, negative or past the end, give null instead of indexing units_.
    if (index < 0 || index >= unitCount())
        return nullptr;
    return units_[static_cast<std::size_t>(index)].get();
}

SoilMoistureUnit *SoilMoistureUnitList::find(const std::string &name) const {
    // The first unit whose name matches in any letter case is returned.
    for (const auto &unit : units_)
        if (sameName(unit->name(), name))
            return unit.get();
    return nullptr;
}

SoilMoistureUnit *SoilMoistureUnitList::createUnit(const std::string &name) {
    // An empty name is refused with a posted error and null, before any lookup.
    if (name.empty()) {
        postMessage("Cannot create soil moisture unit with no name", kSeverityError,
                    kMessageNotice);
        return nullptr;
    }
    // An existing name returns that unit unchanged: nothing is marked changed and no observer is
    // told.
    if (SoilMoistureUnit *existing = find(name))
        return existing;
    auto unit = std::make_unique<SoilMoistureUnit>();
    unit->setName(name);
    // Its values (none yet) are taken and read in the list's system, whatever the program's
    // common one is.
    if (unitSystem_ != kUnitSystemNone)
        unit->setUnitSystem(unitSystem_);
    return adopt(std::move(unit));
}

SoilMoistureUnit *SoilMoistureUnitList::adopt(std::unique_ptr<SoilMoistureUnit> unit) {
    // The list owns the unit from here; unitsMade_ turning true is what later lets write put out a
    // file.
    units_.push_back(std::move(unit));
    unitsMade_ = true;
    changed_ = 1;
    SoilMoistureUnit *added = units_.back().get();
    // Observers are called over a copy, so one that attaches or detaches during unitAdded does not
    // invalidate the loop.
    const auto observers = observers_;
    for (SoilMoistureUnitListObserver *observer : observers)
        observer->unitAdded(*added);
    return added;
}

SoilMoistureUnit *SoilMoistureUnitList::copyUnit(const std::string &sourceName,
                                                 const std::string &newName) {
    const char *refusal = nullptr;
    std::string argument;
    SoilMoistureUnit *source = nullptr;
    // Checks run in this order: empty new name, empty source name, new name already taken (in any
    // letter case), source not found; the first that applies is posted, with the offending name
    // where the format has %s.
    if (newName.empty())
        refusal = "Cannot copy a soil moisture unit with no name";
    else if (sourceName.empty())
        refusal = "No soil moisture unit specified to copy";
    else if (find(newName))
        refusal = "Soil moisture unit %s already exists", argument = newName;
    else if (!(source = find(sourceName)))
        refusal = "Cannot copy from soil moisture unit %s", argument = sourceName;
    if (refusal) {
        postMessage1(refusal, argument, kSeverityError, kMessageNotice);
        return nullptr;
    }
    // The copy has the source's name, parameters, layers and flags, is marked changed and has no
    // observers; it is renamed before the list takes it.
    auto copy = std::make_unique<SoilMoistureUnit>(*source);
    copy->setName(newName);
    return adopt(std::move(copy));
}

std::unique_ptr<SoilMoistureUnit> SoilMoistureUnitList::removeUnit(const std::string &name) {
    auto it = std::find_if(units_.begin(), units_.end(),
                           [&](const auto &unit) { return sameName(unit->name(), name); });
    if (it == units_.end())
        return nullptr;
    // Observers hear unitRemoved while the unit is still in units_ and alive; only then does
    // ownership pass to the caller.
    const auto observers = observers_;
    for (SoilMoistureUnitListObserver *observer : observers)
        observer->unitRemoved(**it);
    std::unique_ptr<SoilMoistureUnit> removed = std::move(*it);
    units_.erase(it);
    changed_ = 1;
    return removed;
}

int SoilMoistureUnitList::isChanged() const {
    // A list that never held a unit reports unchanged even though changed_ starts at 1, so a
    // project without units never gets a file.
    if (!unitsMade_)
        return 0;
    if (changed_)
        return 1;
    for (const auto &unit : units_)
        if (unit->isChanged())
            return 1;
    return 0;
}

// Clearing after a write or read must reach every unit, or isChanged would still see a unit's own
// flag.
void SoilMoistureUnitList::setChanged(int flag) {
    changed_ = flag;
    for (auto &unit : units_)
        unit->setChanged(flag);
}

void SoilMoistureUnitList::setUnitSystem(int system) {
    // Setting the current system again does nothing and tells no observer.
    if (system == unitSystem_)
        return;
    for (auto &unit : units_)
        unit->setUnitSystem(system);
    unitSystem_ = system;
    const auto observers = observers_;
    for (SoilMoistureUnitListObserver *observer : observers)
        observer->unitSystemChanged(system);
}

void SoilMoistureUnitList::setUnitSystemFromText(const std::string &text) {
    // Matching is by substring: any text containing "english" picks English first, and any other
    // text containing "si" or "metric" picks Metric; text with neither leaves the system as it
    // was.
    const std::string t = plat::text::lower(text);
    if (t.find("english") != std::string::npos)
        setUnitSystem(kUnitSystemEnglish);
    else if (t.find("si") != std::string::npos || t.find("metric") != std::string::npos)
        setUnitSystem(kUnitSystemMetric);
}

std::string SoilMoistureUnitList::path() const {
    // The file is the project name plus ".smu", in directory_ or, when that is empty, the current
    // project directory at the time of the call.
    const std::string directory = directory_.empty() ? currentProjectDirectory() : directory_;
    return joinPath(directory, makeFileName(projectName_, ".smu"));
}

int SoilMoistureUnitList::save() {
    // An unchanged list writes nothing and returns 0; otherwise write's 0 or -1 is returned.
    return isChanged() ? write(path()) : 0;
}

int SoilMoistureUnitList::write(const std::string &filePath) {
    // The same guard as save, so a direct write of an unchanged or never-populated list also
    // returns 0 without touching the file.
    if (!unitsMade_ || !isChanged())
        return 0;
    // A file that is there but cannot be read may hold units we never saw: never replace it.
    if (fileState(filePath) == FileState::Unreadable) {
        postMessage1("Cannot write to file %s", filePath, kSeverityError, kMessageNotice);
        return -1;
    }
    // The new time is kept in a local and stored in lastModified_ only after the file is replaced,
    // so a failed write keeps the old time.
    DateTime modified = lastModified_;
    modified.setCurrent();
    std::ostringstream os;
    os << "Soil Moisture Unit List:\n";
    os << "     Last Modified Date: " << modified.dateText(kDateStyleDayMonthYear) << "\n";
    os << "     Last Modified Time: " << modified.timeTextHHMM() << "\n";
    os << "     Tal Version: 1.0\n";
    // Every system other than English, including none, is written as "Metric".
    os << "     Unit System: " << (unitSystem_ == kUnitSystemEnglish ? "English" : "Metric")
       << "\n";
    os << "End:\n";
    for (const auto &unit : units_)
        unit->write(os);
    // The whole file is built in memory first; a stream error stops before the file on disk is
    // touched.
    if (!os) {
        postMessage1("Error during write to file %s", filePath, kSeverityError, kMessageNotice);
        return -1;
    }
    std::string error;
    if (!replaceFile(filePath, os.str(), &error)) {
        postMessage1("Cannot write to file %s", filePath, kSeverityError, kMessageNotice);
        return -1;
    }
    // Only a successful replace clears the changed flags, so after a failure the destructor's save
    // tries again.
    lastModified_ = modified;
    setChanged(0);
    return 0;
}

int SoilMoistureUnitList::read() {
    const std::string filePath = path();
    std::ifstream in(filePath);
    // A missing or unopenable file is not an error: the list stays empty and 0 is returned.
    if (!in)
        return 0;
    KeywordList block;
    auto invalid = [&] {
        postMessage1("Invalid soil moisture unit file: %s\n", filePath, kSeverityWarning,
                     kMessageNotice);
        return -1;
    };
    if (readKeywordBlock(in, block) <= 0)
        return invalid();
    const std::string first = block.front().key;
    // A file may start with the list header or directly with a unit block; anything else is
    // reported invalid.
    if (first != "soilmoistureunitlist" && first != "soilmoistureunit")
        return invalid();
    bool more = true;
    if (first == "soilmoistureunitlist") {
        for (KeywordLine &line : block)
            if (line.key == "unitsystem")
                setUnitSystemFromText(line.value);
        more = readKeywordBlock(in, block) > 0;
    }
    while (more) {
        // Each following block is one unit: its last "Soil Moisture Unit" line names it and its
        // "End" line is marked used.
        const std::string name = takeLastValue(block, "soilmoistureunit");
        takeLastValue(block, "end");
        if (!name.empty()) {
            // A name already in the list returns that unit, so a second block with the same name
            // reads into the first unit.
            if (SoilMoistureUnit *unit = createUnit(name)) {
                unit->read(block);
                // The unit is put into the list's system after reading its values.
                if (unitSystem_ != 0)
                    unit->setUnitSystem(unitSystem_);
            }
        }
        more = readKeywordBlock(in, block) > 0;
    }
    // Reading marks units changed through createUnit; clearing here keeps a plain load from
    // writing the file back.
    setChanged(0);
    return 0;
}

void SoilMoistureUnitList::attach(SoilMoistureUnitListObserver *observer) {
    // There is no duplicate check; an observer attached twice is called twice and detach removes
    // both entries.
    observers_.push_back(observer);
}

void SoilMoistureUnitList::detach(SoilMoistureUnitListObserver *observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void setCurrentSoilMoistureUnits(SoilMoistureUnitList *list) {
    gCurrentList = list;
}
SoilMoistureUnitList *currentSoilMoistureUnits() {
    return gCurrentList;
}
SoilMoistureUnit *findCurrentSoilMoistureUnit(const std::string &name) {
    // Null when no list is registered, or when the registered list has no unit of that name.
    return gCurrentList ? gCurrentList->find(name) : nullptr;
}

} // namespace tal
