// PairedDataManager: tables by type and name, adding and deleting them, the .pdata file.
#include "tal/paireddata/PairedDataManager.h"

#include "tal/core/FileReplace.h"
#include "tal/core/KeywordBlock.h"
#include "tal/core/Messages.h"
#include "tal/core/FilePaths.h"
#include "tal/core/SeriesNames.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace tal {

namespace {

// Function-local static that holds the current project's manager. It is returned by reference so
// that setCurrentPairedDataManager and the destructor can assign it. It starts null and never owns
// the manager.
PairedDataManager *&currentManager() {
    static PairedDataManager *manager = nullptr;
    return manager;
}

// Sizes are compared first so that std::equal never reads past b. Each char goes through unsigned
// char because std::tolower is undefined for negative values other than EOF. For example, "Table
// 1" and "TABLE 1" are equal.
bool sameIgnoringCase(const std::string &a, const std::string &b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

PairedDataManagerObserver::PairedDataManagerObserver(PairedDataManager *manager)
    : ComponentObserver(manager) {}

// ---- making and finding ----

PairedDataManager::PairedDataManager(const ProjectComponent *project)
    : ProjectComponent(""), project_(project) {
    // project_ is set in the initializer list before the body runs, so readFile can already build
    // filePath. When the file cannot be read, readFile records its path in unreadPath_, and
    // writeFile will not replace that file later.
    readFile();
}

PairedDataManager::~PairedDataManager() {
    if (isModified())
        write();
    // The pointer is cleared only when it still points here. A manager destroyed after another one
    // became current leaves the newer one in place.
    if (currentManager() == this)
        currentManager() = nullptr;
}

std::string PairedDataManager::typeText(int type) {
    static const char *const kTexts[] = {"unit hydrograph",  "S-graph",
                                         "stage-flow",       "storage-outflow",
                                         "elevation-area",   "elevation-storage",
                                         "inflow-diversion", "elevation-conveyance",
                                         "distance_elevation"};
    if (type < 1 || type > kPairedDataTypeCount)
        return "";
    return kTexts[type - 1];
}

// Types are 1-based while tables_ is 0-based, so type 3 maps to tables_[2]. Any type outside
// 1..kPairedDataTypeCount gives null, which every caller checks.
PairedDataTableList *PairedDataManager::listOf(int type) {
    if (type < 1 || type > kPairedDataTypeCount)
        return nullptr;
    return &tables_[static_cast<std::size_t>(type - 1)];
}

const PairedDataTableList *PairedDataManager::listOf(int type) const {
    if (type < 1 || type > kPairedDataTypeCount)
        return nullptr;
    return &tables_[static_cast<std::size_t>(type - 1)];
}

const PairedDataTableList *PairedDataManager::tablesOfType(int type, std::string &text) const {
    const PairedDataTableList *list = listOf(type);
    if (!list) {
        postMessage("Unknown paired data type", kSeverityError, kMessageNotice);
        text.clear();
        return nullptr;
    }
    text = typeText(type);
    return list;
}

PairedDataTable *PairedDataManager::getTable(const std::string &name, int type) const {
    const PairedDataTableList *list = listOf(type);
    if (!list)
        return nullptr;
    // This is a linear search that returns the first table whose name matches ignoring case. An
    // unknown type gives null without a notice.
    for (const auto &table : *list)
        if (sameIgnoringCase(table->name(), name))
            return table.get();
    return nullptr;
}

PairedDataTable *PairedDataManager::addTable(const std::string &name, int type) {
    PairedDataTableList *list = listOf(type);
    if (!list) {
        postMessage("Unknown paired data type", kSeverityError, kMessageNotice);
        return nullptr;
    }
    // The checks run in order: unknown type, empty name, then a duplicate ignoring case. Each
    // failure posts its own error and adds nothing.
    if (name.empty()) {
        postMessage("Cannot add a paired data with no name", kSeverityError, kMessageNotice);
        return nullptr;
    }
    if (getTable(name, type)) {
        postMessage2("Cannot add %s %s. Name is already used", typeText(type), name,
                     kSeverityError, kMessageNotice);
        return nullptr;
    }
    list->push_back(std::make_unique<PairedDataTable>(name, type));
    PairedDataTable *table = list->back().get();
    setModelDirty(1);
    // Observers are told from a copy of the listener list, so one that detaches while it is told
    // does not disturb the loop.
    const auto observers = listeners();
    for (ComponentObserver *observer : observers)
        if (auto *told = dynamic_cast<PairedDataManagerObserver *>(observer))
            told->tableAdded(table);
    return table;
}

int PairedDataManager::deleteTable(const std::string &name, int type) {
    PairedDataTableList *list = listOf(type);
    // getTable also covers an unknown type, since it returns null when listOf does. So list is
    // non-null whenever table is.
    PairedDataTable *table = getTable(name, type);
    if (!table) {
        postMessage2("Could not delete %s %s", typeText(type), name, kSeverityNote,
                     kMessageNotice);
        return -1;
    }
    // Records kept in an external KST file are left alone. Otherwise deleteRecords removes only
    // the record that still carries the table's own name.
    if (!table->useExternalKstFile())
        table->deleteRecords();
    // Observers hear of the deletion while the table is still alive. The erase below destroys it
    // through its unique_ptr, and the table's destructor then nulls the table_ of each observer
    // still attached.
    const auto observers = listeners();
    for (ComponentObserver *observer : observers)
        if (auto *told = dynamic_cast<PairedDataManagerObserver *>(observer))
            told->tableDeleting(table);
    list->erase(std::find_if(list->begin(), list->end(),
                             [&](const auto &entry) { return entry.get() == table; }));
    setModelDirty(1);
    return 0;
}

std::string PairedDataManager::makeUniqueName(int type) const {
    // The search uses getTable, so it ignores case. For example, with "Table 1" and "table 2"
    // present, the result is "Table 3".
    for (int n = 1; n <= 998; ++n) {
        const std::string name = "Table " + std::to_string(n);
        if (!getTable(name, type))
            return name;
    }
    return "";
}

int PairedDataManager::isModified() const {
    // The manager is modified when its own flag is set or when any table's modified_ is set.
    if (modelDirty_)
        return 1;
    for (const auto &list : tables_)
        for (const auto &table : list)
            if (table->isModified())
                return 1;
    return 0;
}

std::string PairedDataManager::filePath() const {
    const std::string name = project_ ? project_->name() : "";
    return joinPath(currentProjectDirectory(), makeFileName(name, ".pdata"));
}

// ---- the file ----

int PairedDataManager::write() {
    // write skips the disk entirely when nothing changed, so an untouched project never rewrites
    // its .pdata file.
    if (!isModified())
        return 0;
    return writeFile(filePath());
}

bool PairedDataManager::mayReplace(const std::string &path) const {
    // Replacing is refused only for the exact path that readFile failed on. When no read failed,
    // unreadPath_ is empty and any path is allowed.
    return unreadPath_.empty() || unreadPath_ != path;
}

int PairedDataManager::writeFile(const std::string &path) {
    if (!isModified())
        return 0;
    std::ostringstream out;
    // The whole text is built in memory, type 1 first, so the file is replaced only with a
    // complete contents. Each table's write also clears that table's own modified_.
    for (int type = 1; type <= kPairedDataTypeCount; ++type)
        for (const auto &table : *listOf(type))
            table->write(out);
    if (!out) {
        postMessage1("Error during write to file %s", path, kSeverityError, kMessageNotice);
        return -1;
    }
    std::string why;
    if (!mayReplace(path) || !replaceFile(path, out.str(), &why)) {
        postMessage1("Cannot write to file %s", path, kSeverityError, kMessageNotice);
        // The tables were not saved: they still differ from the file.
        setModelDirty(1);
        return -1;
    }
    setModelDirty(0);
    return 0;
}

int PairedDataManager::readFile() {
    const std::string path = filePath();
    const FileState state = fileState(path);
    if (state == FileState::Missing)
        return 0;
    // Both read and write permission are required. Recording the path stops writeFile from
    // overwriting a file that may still hold the user's tables.
    if (state == FileState::Unreadable || ::access(path.c_str(), R_OK | W_OK) != 0) {
        postMessage1("Paired data file, %s, does not have read and write permission", path,
                     kSeverityError, kMessageNotice);
        unreadPath_ = path;
        return -1;
    }
    std::ifstream in(path);
    // If the stream fails to open here, the read counts as successful with no tables, and
    // unreadPath_ is not set.
    if (!in)
        return 0;
    KeywordBlock block;
    // The first block must exist and must start with a "table" line. Otherwise the whole file is
    // rejected and kept from being replaced.
    if (block.readBlock(in) <= 0 || block.lines().front().key != "table") {
        postMessage1("Invalid paired data file: %s\n", path, kSeverityWarning, kMessageNotice);
        unreadPath_ = path;
        return -1;
    }
    do {
        std::string name, typeWord;
        int type = kPairedDataUnknown;
        for (KeywordLine &line : block.lines()) {
            // Within a block, the last "table" or "tabletype" line wins. The remaining keys are
            // left for PairedDataTable::readKeys.
            if (line.key == "table") {
                name = line.value;
                line.used = 1;
            } else if (line.key == "tabletype") {
                type = PairedDataTable::typeFromKeyword(line.value);
                typeWord = line.value;
                line.used = 1;
            } else if (line.key == "end") {
                line.used = 1;
            }
        }
        // A table the file holds but the project cannot take is named, with what is used.
        if (!name.empty() && type == kPairedDataUnknown) {
            postMessage2("Paired data table %s has an unknown table type, %s; the table is not "
                         "read",
                         name, typeWord, kSeverityWarning, kMessageList);
        } else if (!name.empty() && getTable(name, type)) {
            // A later block with the same name and type (ignoring case) is skipped, so the first
            // one read stays.
            postMessage2("Cannot add %s %s. Name is already used; the first table is used",
                         typeText(type), name, kSeverityWarning, kMessageNotice);
        } else if (!name.empty()) {
            // A block with no name is skipped without a message. addTable marks the manager dirty
            // and notifies observers. readKeys' setters may set the table's modified_, but
            // readKeys clears it again at its end.
            if (PairedDataTable *table = addTable(name, type))
                table->readKeys(block);
        }
    } while (block.readBlock(in) > 0);
    // A freshly read file counts as unmodified even though addTable set the flag for every table.
    setModelDirty(0);
    return 0;
}

// ---- the current project's tables ----

PairedDataManager *currentPairedDataManager() { return currentManager(); }

void setCurrentPairedDataManager(PairedDataManager *manager) { currentManager() = manager; }

PairedDataTable *findCurrentTable(const std::string &name, int type) {
    PairedDataManager *manager = currentManager();
    return manager ? manager->getTable(name, type) : nullptr;
}

PairedDataTable *findCurrentUnitHydrograph(const std::string &name) {
    return findCurrentTable(name, kUnitHydrographTable);
}
PairedDataTable *findCurrentSGraph(const std::string &name) {
    return findCurrentTable(name, kSGraphTable);
}
PairedDataTable *findCurrentStageFlowTable(const std::string &name) {
    return findCurrentTable(name, kStageFlowTable);
}
PairedDataTable *findCurrentStorageOutflowTable(const std::string &name) {
    return findCurrentTable(name, kStorageOutflowTable);
}
PairedDataTable *findCurrentElevationAreaTable(const std::string &name) {
    return findCurrentTable(name, kElevationAreaTable);
}
PairedDataTable *findCurrentElevationStorageTable(const std::string &name) {
    return findCurrentTable(name, kElevationStorageTable);
}
PairedDataTable *findCurrentInflowDiversionTable(const std::string &name) {
    return findCurrentTable(name, kInflowDiversionTable);
}
PairedDataTable *findCurrentDistanceElevationTable(const std::string &name) {
    return findCurrentTable(name, kDistanceElevationTable);
}

// When no table matches, addTable can still refuse an empty name or an unknown type, and then the
// result is null.
PairedDataTable *findOrAddCurrentTable(const std::string &name, int type) {
    PairedDataManager *manager = currentManager();
    if (!manager)
        return nullptr;
    if (PairedDataTable *table = manager->getTable(name, type))
        return table;
    return manager->addTable(name, type);
}

} // namespace tal
