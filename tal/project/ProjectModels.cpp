// The project's three model lists and their open models: open, create, copy, rename, close,
// save and delete basin models, meteorologic models and control specifications. The three kinds
// share one algorithm; ModelKindTraits holds what differs between them.
#include "tal/basin/BasinFile.h"
#include "tal/basin/BasinManager.h"
#include "tal/core/FilePaths.h"
#include "tal/core/FileCopy.h"
#include "tal/core/FileReplace.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/UnitValue.h"
#include "tal/met/GageManager.h"
#include "tal/met/MetFile.h"
#include "tal/met/PrecipManager.h"
#include "tal/met/PrecipMethod.h"
#include "tal/project/BasinStates.h"
#include "tal/project/OptimizationService.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectPaths.h"

#include "platform/text/Text.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tal {

namespace {

// Removes a file of the project directory; true when it is gone (or was never there).
bool removeProjectFile(const std::string &path) {
    // Uses the error_code overload, so nothing here throws; a path that does not exist counts as
    // removed.
    std::error_code error;
    std::filesystem::remove(path, error);
    return !error || error == std::errc::no_such_file_or_directory;
}

// The texts of one kind; severities of the messages that differ between kinds are here too.
struct KindTexts {
    // File extension for this kind; makeFileName joins it to a model name, both for new list
    // entries and for the file clash test in isNewName.
    const char *extension;
    // printf-style pattern that defaultName fills with a number from 1 to 998 to make a free
    // default name.
    const char *defaultFormat;
    const char *emptyList;
    // Message kind passed with emptyList; like the other int fields it is a per-kind choice passed
    // straight to postMessage.
    int emptyListKind;
    const char *notFound;
    int notFoundKind;
    const char *openLog;
    const char *loadError;
    const char *nameUsed;
    const char *usingDefault;
    // Severity and kind for usingDefault, which only copyModel posts, when a requested copy name
    // is taken and a default name replaces it.
    int usingDefaultSeverity;
    int usingDefaultKind;
    const char *renameFailed;
    const char *currentNotFound;
    const char *notOnList;
    // Severity and kind of the notice deleteModel posts when the model's file cannot be removed;
    // the delete still goes on.
    int removeFailedSeverity;
    int removeFailedKind;
    const char *descriptionNotFound;
    const char *noRun;
    const char *noNameInRun;
};

} // namespace

// Only declared: each model type the generic code is used with needs a full specialization here,
// and any other type fails to compile.
template <class Model> struct ModelKindTraits;

template <> struct ModelKindTraits<BasinManager> {
    // Aggregate initialization is positional, so these strings and ints must stay in the exact
    // field order of KindTexts.
    static constexpr KindTexts texts{
        ".basin", "Basin %d",
        "No basin list to search, could not find selected basin model", kMessageList,
        "Could not find basin model: %s", kMessageList, "Open basin model: ",
        "Error loading basin model: %s", "Basin model name is already used: %s",
        "Using default basin model name: %s", kSeverityError, kMessageNotice,
        "Unable to rename basin model from %s to %s", "Could not find current basin model: %s",
        "Basin model not on project list: %s", kSeverityWarning, kMessageList,
        "Could not find basin model %s", "No run specified, could not open basin model",
        "No basin model specified in selected run"};
    // The list, open-model and new-flag accessors return references into the Project, so the
    // generic helpers read and replace these members in place.
    static std::vector<ModelListEntry> &list(Project &p) { return p.basins_; }
    static std::unique_ptr<BasinManager> &model(Project &p) { return p.basin_; }
    static int &newFlag(Project &p) { return p.newBasin_; }
    static const std::string &runName(const Run &run) { return run.basinName(); }
    // A basin is built with the project defaults; its file name is set later through takeFileName.
    static std::unique_ptr<BasinManager> make(Project &p, const std::string &name) {
        return std::make_unique<BasinManager>(name, p.defaults_);
    }
    // Called only by newModel, before make; opened models do not reset the unit system.
    static void beforeCreate(Project &p) { setBasinUnitSystem(p.defaults_.basinUnitSystem); }
    // Only basins keep their file name; the other two kinds leave this empty.
    static void takeFileName(BasinManager &model, const std::string &file) {
        model.setFileName(file);
    }
    // Any negative reader result becomes -1 and everything else 0, which is what openModel tests
    // against.
    static int read(Project &, const std::string &path, BasinManager &model) {
        BasinFileReader reader;
        return reader.read(path, model) < 0 ? -1 : 0;
    }
    static int write(BasinManager &model, const std::string &path) {
        return model.writeBasinFile(path);
    }
    // A model just read matches its file, so it is not model-dirty, but it still needs computing
    // and has no computed results yet.
    static void opened(Project &p, BasinManager &model) {
        model.setModelDirty(0);
        model.setComputeDirty(1);
        model.setComputedAll(0);
        p.notifyBasinOpened();
    }
    // The project is dirty because the list may have gained an entry; the model is dirty because
    // its file has not been written.
    static void created(Project &p, BasinManager &model) {
        p.setModelDirty(1);
        model.setModelDirty(1);
        model.setComputeDirty(1);
        p.notifyBasinOpened();
    }
    // Called after copyModel has already made the copy model-dirty; here only project flags change
    // and observers hear of an open basin.
    static void copied(Project &p) {
        p.setModelDirty(1);
        p.setComputeDirty(1);
        p.notifyBasinOpened();
    }
    // Runs before the basin is destroyed in closeModel, so loaded state is dropped while it can
    // still refer to the old basin.
    static void closed(Project &p) {
        if (p.states_)
            p.states_->forgetLoadedState();
        p.notifyBasinClosed();
    }
    static void deleted(Project &p, const std::string &name) { p.notifyBasinDeleted(name); }
    static void deleteRuns(RunManager &runs, const std::string &name) {
        runs.deleteRunsOfBasin(name);
    }
    static void renameInRuns(RunManager &runs, const std::string &from, const std::string &to) {
        runs.renameBasinInRuns(from, to);
    }
    static void deleteOptimizationRuns(OptimizationService &o, const std::string &name) {
        o.deleteRunsOfBasin(name);
    }
    static void renameInOptimizationRuns(OptimizationService &o, const std::string &from,
                                         const std::string &to) {
        o.renameBasinInRuns(from, to);
    }
    static bool usedByOptimization(OptimizationService &o, const std::string &name) {
        return o.usesBasin(name);
    }
};

// Meteorologic models are PrecipManager objects; they take the unit system from metUnitSystem and
// never store a file name.
template <> struct ModelKindTraits<PrecipManager> {
    static constexpr KindTexts texts{
        ".met", "Met %d",
        "No meteorologic list to search, could not find selected meteorologic model",
        kMessageNotice, "Could not find meteorologic model: %s", kMessageNotice,
        "Open meteorologic model: ", "Error loading meteorologic model: %s",
        "Meteorologic model name is already used: %s",
        "Using default meteorologic model name: %s", kSeverityNote, kMessageList,
        "Unable to rename meteorologic model from %s to %s",
        "Current meteorologic model not found: %s", "Meteorologic model not on project list: %s",
        kSeverityError, kMessageNotice, "Could not find meteteorologic model %s",
        "No run specified, could not open meteorologic model",
        "No meteorologic model specified in selected run"};
    static std::vector<ModelListEntry> &list(Project &p) { return p.mets_; }
    static std::unique_ptr<PrecipManager> &model(Project &p) { return p.met_; }
    static int &newFlag(Project &p) { return p.newMet_; }
    static const std::string &runName(const Run &run) { return run.metName(); }
    // Every meteorologic model, including the "None" model, is tied to whatever gage manager is
    // current when it is made.
    static std::unique_ptr<PrecipManager> make(Project &p, const std::string &name) {
        auto model = std::make_unique<PrecipManager>(name, p.defaults_);
        model->setGageManager(currentGageManager());
        return model;
    }
    static void beforeCreate(Project &p) { setMetUnitSystem(p.defaults_.metUnitSystem); }
    static void takeFileName(PrecipManager &, const std::string &) {}
    static int read(Project &, const std::string &path, PrecipManager &model) {
        MetFileReader reader;
        return reader.read(path, model) < 0 ? -1 : 0;
    }
    static int write(PrecipManager &model, const std::string &path) {
        return writeMetFile(model, path);
    }
    // Unlike a basin, only the dirty flags are set and no computed-all flag is cleared.
    static void opened(Project &p, PrecipManager &model) {
        model.setModelDirty(0);
        model.setComputeDirty(1);
        p.notifyMetOpened();
    }
    static void created(Project &p, PrecipManager &model) {
        p.setModelDirty(1);
        model.setModelDirty(1);
        p.notifyMetOpened();
    }
    static void copied(Project &p) {
        p.setModelDirty(1);
        p.setComputeDirty(1);
        p.notifyMetOpened();
    }
    // Clears the gridded method of the project so it does not outlive the meteorologic model being
    // closed.
    static void closed(Project &p) {
        p.gridded_.setGriddedMethod(nullptr);
        p.notifyMetClosed();
    }
    static void deleted(Project &p, const std::string &name) { p.notifyMetDeleted(name); }
    static void deleteRuns(RunManager &runs, const std::string &name) {
        runs.deleteRunsOfMet(name);
    }
    static void renameInRuns(RunManager &runs, const std::string &from, const std::string &to) {
        runs.renameMetInRuns(from, to);
    }
    static void deleteOptimizationRuns(OptimizationService &o, const std::string &name) {
        o.deleteRunsOfMet(name);
    }
    static void renameInOptimizationRuns(OptimizationService &o, const std::string &from,
                                         const std::string &to) {
        o.renameMetInRuns(from, to);
    }
    static bool usedByOptimization(OptimizationService &o, const std::string &name) {
        return o.usesMet(name);
    }
};

// Control specifications are made from the name alone, without project defaults, and have no unit
// system to set before creation.
template <> struct ModelKindTraits<ControlManager> {
    static constexpr KindTexts texts{
        ".control", "Control %d",
        "No control list to search, could not find selected control specifications",
        kMessageNotice, "Could not find control specifications: %s", kMessageNotice,
        "Open control specifications: ", "Error loading control specifications: %s",
        "Control specifications name is already used: %s", "Using a default name of %s",
        kSeverityNote, kMessageList, "Unable to rename control specifications from %s to %s",
        "Current control specifications not found: %s",
        "Control specifications not on project list: %s", kSeverityError, kMessageNotice,
        "Could not find control specifications %s",
        "No run specified, could not open control specifications",
        "No control specifications specified in selected run"};
    static std::vector<ModelListEntry> &list(Project &p) { return p.controls_; }
    static std::unique_ptr<ControlManager> &model(Project &p) { return p.control_; }
    static int &newFlag(Project &p) { return p.newControl_; }
    static const std::string &runName(const Run &run) { return run.controlName(); }
    static std::unique_ptr<ControlManager> make(Project &, const std::string &name) {
        return std::make_unique<ControlManager>(name);
    }
    static void beforeCreate(Project &) {}
    static void takeFileName(ControlManager &, const std::string &) {}
    static int read(Project &, const std::string &path, ControlManager &model) {
        return readControlFile(path, model) < 0 ? -1 : 0;
    }
    static int write(ControlManager &model, const std::string &path) {
        return model.writeFile(path);
    }
    // After a read, the project applies the control window from the newly opened specifications
    // before observers are told.
    static void opened(Project &p, ControlManager &model) {
        model.setModelDirty(0);
        p.applyControlWindow();
        p.notifyControlOpened();
    }
    static void created(Project &p, ControlManager &model) {
        p.setModelDirty(1);
        p.setComputeDirty(1);
        model.setModelDirty(1);
        p.notifyControlOpened();
    }
    static void copied(Project &p) {
        p.setModelDirty(1);
        p.setComputeDirty(1);
        p.notifyControlOpened();
    }
    // Drops the control window that opened() applied, so no window is left from closed
    // specifications.
    static void closed(Project &p) {
        p.controlWindow_.reset();
        p.notifyControlClosed();
    }
    static void deleted(Project &p, const std::string &name) { p.notifyControlDeleted(name); }
    static void deleteRuns(RunManager &runs, const std::string &name) {
        runs.deleteRunsOfControl(name);
    }
    static void renameInRuns(RunManager &runs, const std::string &from, const std::string &to) {
        runs.renameControlInRuns(from, to);
    }
    static void deleteOptimizationRuns(OptimizationService &o, const std::string &name) {
        o.deleteRunsOfControl(name);
    }
    static void renameInOptimizationRuns(OptimizationService &o, const std::string &from,
                                         const std::string &to) {
        o.renameControlInRuns(from, to);
    }
    static bool usedByOptimization(OptimizationService &o, const std::string &name) {
        return o.usesControl(name);
    }
};

namespace {

// Shorthand used by the helpers below; each helper is written once and instantiated for the three
// kinds.
template <class Model> using Kind = ModelKindTraits<Model>;

// Returns the first match, case-sensitive when exact is set and case-insensitive otherwise; the
// pointer goes stale once the vector is pushed to or erased from.
ModelListEntry *findInList(std::vector<ModelListEntry> &list, const std::string &name,
                           bool exact) {
    for (ModelListEntry &entry : list)
        if (exact ? entry.name == name : plat::text::equalsNoCase(entry.name, name))
            return &entry;
    return nullptr;
}

// A name is taken if any entry matches it case-insensitively or if an entry already uses the file
// the name would produce, so two different names that map to one file name clash.
template <class Model> int isNewName(Project &p, const std::string &name) {
    const std::string file = makeFileName(name, Kind<Model>::texts.extension);
    for (const ModelListEntry &entry : Kind<Model>::list(p))
        if (plat::text::equalsNoCase(entry.name, name) || entry.fileName == file)
            return 0;
    return 1;
}

// Tries numbers in order and returns the first free name; with "Basin 1" and "basin 2" on the list
// the answer is "Basin 3". It returns empty only when all 998 names are taken.
template <class Model> std::string defaultName(Project &p) {
    for (int number = 1; number <= 998; ++number) {
        const std::string name = formatMessage(Kind<Model>::texts.defaultFormat, {number});
        if (isNewName<Model>(p, name))
            return name;
    }
    return std::string();
}

// Does nothing without an open model, not even the kind's closed hook. Otherwise it writes the
// model's description back to its list entry, runs the hook, clears the new flag and destroys the
// model.
template <class Model> void closeModel(Project &p) {
    auto &model = Kind<Model>::model(p);
    if (!model)
        return;
    // The entry is found by exact name; a description that differs marks the project dirty so the
    // list is saved with it.
    if (ModelListEntry *entry = findInList(Kind<Model>::list(p), model->name(), true))
        if (entry->description != model->description()) {
            entry->description = model->description();
            p.setModelDirty(1);
        }
    Kind<Model>::closed(p);
    Kind<Model>::newFlag(p) = 0;
    model.reset();
}

// The entry's file as it stands in the project directory; empty (with an error) for a name
// that would lead outside it.
template <class Model> std::string entryPath(Project &p, const ModelListEntry &entry) {
    // Every path built from a list entry goes through here, so an entry can only reach files in
    // the project directory.
    if (!isBareFileName(entry.fileName)) {
        postMessage1("Model file must be a file of the project directory: %s", entry.fileName,
                     kSeverityError, kMessageNotice);
        return std::string();
    }
    return joinPath(p.projectDirectory(), entry.fileName);
}

// An entry whose file still has the old ".precip" extension gets a ".met" copy; the old file
// goes once the copy is made.
void convertPrecipFile(Project &p, ModelListEntry &entry) {
    // Checks the last seven characters without regard to case, so "Storm.PRECIP" becomes
    // "Storm.met". If the copy fails, the entry keeps its old name and the caller reads the old
    // file.
    const std::string &file = entry.fileName;
    if (file.size() < 7 || plat::text::lower(file.substr(file.size() - 7)) != ".precip")
        return;
    const std::string newFile = file.substr(0, file.size() - 7) + ".met";
    const std::string from = joinPath(p.projectDirectory(), file);
    const std::string to = joinPath(p.projectDirectory(), newFile);
    if (copyFile(from, to) != 0) {
        postMessage1("Error updating precipitation model: %s", entry.name, kSeverityWarning,
                     kMessageList);
        return;
    }
    // A file that cannot be removed only gets a warning; the entry still moves to the new file and
    // the project file is written again.
    if (!removeProjectFile(from))
        postMessage1("Could not remove file: %s", from, kSeverityWarning, kMessageList);
    entry.fileName = newFile;
    p.writeProjectFile();
}

// An exact match with the open model returns it without a reread. Any other name closes the open
// model first, so a failed open leaves none of this kind open.
template <class Model> Model *openModel(Project &p, const std::string &name) {
    auto &model = Kind<Model>::model(p);
    const KindTexts &t = Kind<Model>::texts;
    if (model && model->name() == name)
        return model.get();
    closeModel<Model>(p);
    if constexpr (std::is_same_v<Model, PrecipManager>) {
        // "none" in any case gives a "None" model with no precipitation method, no list entry and
        // no file.
        if (plat::text::equalsNoCase(name, "none")) {
            model = Kind<Model>::make(p, "None");
            model->setPrecipMethod(kNoPrecipMethod);
            model->setModelDirty(0);
            p.notifyMetOpened();
            return model.get();
        }
    }
    auto &list = Kind<Model>::list(p);
    if (list.empty()) {
        postMessage(t.emptyList, kSeverityError, t.emptyListKind);
        return nullptr;
    }
    // The search ignores case, and the model takes entry->name, so the stored spelling wins:
    // asking for "basin 1" opens "Basin 1".
    ModelListEntry *entry = findInList(list, name, false);
    if (!entry) {
        postMessage1(t.notFound, name, kSeverityError, t.notFoundKind);
        return nullptr;
    }
    if constexpr (std::is_same_v<Model, PrecipManager>)
        convertPrecipFile(p, *entry);
    const std::string path = entryPath<Model>(p, *entry);
    auto made = Kind<Model>::make(p, entry->name);
    made->setDescription(entry->description);
    Kind<Model>::takeFileName(*made, entry->fileName);
    if (std::ostream *log = p.projectLog()) {
        *log << t.openLog << entry->name << '\n';
        p.flushLog();
    }
    // A path rejected by entryPath and a failed read both end here; the half-built model is
    // dropped and the slot stays empty.
    if (path.empty() || Kind<Model>::read(p, path, *made) != 0) {
        postMessage1(t.loadError, name, kSeverityError, kMessageList);
        return nullptr;
    }
    // Stored only after a good read, so opened() never sees a partly loaded model.
    model = std::move(made);
    Kind<Model>::opened(p, *model);
    return model.get();
}

// An empty name always counts as new and gets a default name. A taken name fails unless overwrite
// is set; then the existing entry and its file are reused. The new model is not written to disk
// here.
template <class Model>
Model *newModel(Project &p, const std::string &given, const std::string &description,
                int overwrite) {
    const KindTexts &t = Kind<Model>::texts;
    closeModel<Model>(p);
    const bool isNew = given.empty() || isNewName<Model>(p, given);
    if (!isNew && !overwrite) {
        postMessage1(t.nameUsed, given, kSeverityError, kMessageNotice);
        return nullptr;
    }
    const std::string name = given.empty() ? defaultName<Model>(p) : given;
    // Empty only when defaultName has run out of its 998 numbers; the open model was already
    // closed above.
    if (name.empty())
        return nullptr;
    Kind<Model>::beforeCreate(p);
    auto &model = Kind<Model>::model(p);
    model = Kind<Model>::make(p, name);
    model->setDescription(description);
    const std::string file = makeFileName(name, t.extension);
    // Only a brand-new entry sets the new flag. An overwritten entry keeps its old file name and
    // description, though the model itself takes the new description.
    if (isNew) {
        Kind<Model>::list(p).push_back({name, description, file});
        Kind<Model>::newFlag(p) = 1;
        Kind<Model>::takeFileName(*model, file);
    } else if (ModelListEntry *entry = findInList(Kind<Model>::list(p), name, false)) {
        Kind<Model>::takeFileName(*model, entry->fileName);
    }
    Kind<Model>::created(p, *model);
    return model.get();
}

// The open model is copied before closeModel destroys it, and closeModel still saves its
// description to the old entry. Without a model it returns null.
template <class Model> Model *copyModel(Project &p, const std::string &given, int overwrite) {
    const KindTexts &t = Kind<Model>::texts;
    auto &model = Kind<Model>::model(p);
    if (!model)
        return nullptr;
    auto copy = std::make_unique<Model>(*model);
    closeModel<Model>(p);
    std::string name = given;
    if (given.empty()) {
        name = defaultName<Model>(p);
    } else if (!overwrite && !isNewName<Model>(p, given)) {
        postMessage1(t.nameUsed, given, kSeverityError, kMessageNotice);
        name = defaultName<Model>(p);
        postMessage1(t.usingDefault, name, t.usingDefaultSeverity, t.usingDefaultKind);
    }
    // The copy gets the new name and file but nothing is written; the file appears only on
    // saveModel, which the model-dirty flag below points to.
    copy->setName(name);
    const std::string file = makeFileName(name, t.extension);
    // An overwritten name keeps its one entry: two entries of one name would share one file.
    if (ModelListEntry *entry = findInList(Kind<Model>::list(p), name, false)) {
        entry->name = name;
        entry->description = copy->description();
        entry->fileName = file;
    } else {
        Kind<Model>::list(p).push_back({name, copy->description(), file});
    }
    Kind<Model>::takeFileName(*copy, file);
    model = std::move(copy);
    model->setModelDirty(1);
    Kind<Model>::copied(p);
    return model.get();
}

// The new name must be free under isNewName, so a change of case alone is refused: "Basin 1" to
// "basin 1" matches its own entry.
template <class Model> int renameModel(Project &p, const std::string &newName) {
    const KindTexts &t = Kind<Model>::texts;
    auto &model = Kind<Model>::model(p);
    if (!model)
        return -1;
    if (!isNewName<Model>(p, newName)) {
        postMessage1(t.nameUsed, newName, kSeverityError, kMessageNotice);
        return -1;
    }
    // The current model's entry is found by exact name, as in closeModel and saveModel.
    ModelListEntry *entry = findInList(Kind<Model>::list(p), model->name(), true);
    if (!entry) {
        postMessage1(t.currentNotFound, model->name(), kSeverityError, kMessageNotice);
        return -1;
    }
    const std::string oldName = entry->name;
    const std::string newFile = makeFileName(newName, t.extension);
    const std::string from = entryPath<Model>(p, *entry);
    const std::string to = joinPath(p.projectDirectory(), newFile);
    if (from.empty())
        return -1;
    // A model whose file was never written only has its names changed; an existing file is moved
    // first.
    if (fileState(from) != FileState::Missing) {
        // Never over another file, and a failed move leaves the model as it was.
        std::error_code error;
        const bool taken = fileState(to) != FileState::Missing;
        if (!taken)
            std::filesystem::rename(from, to, error);
        if (taken || error) {
            postMessage2(t.renameFailed, from, to, kSeverityError, kMessageNotice);
            return -1;
        }
    }
    // Runs and optimization runs are renamed only after the file is in place, using the entry's
    // old name.
    Kind<Model>::renameInRuns(p.runManager(), oldName, newName);
    if (OptimizationService *optimizer = p.existingOptimizationManager())
        Kind<Model>::renameInOptimizationRuns(*optimizer, oldName, newName);
    entry->name = newName;
    entry->fileName = newFile;
    model->setName(newName);
    Kind<Model>::takeFileName(*model, newFile);
    // The list entry changed, so the project is marked dirty to get the new name into the project
    // file.
    p.setModelDirty(1);
    return 0;
}

// Without an open model, or when its exact name is not on the list, nothing changes and -1 is
// returned.
template <class Model> int setModelDescription(Project &p, const std::string &text) {
    auto &model = Kind<Model>::model(p);
    if (!model)
        return -1;
    ModelListEntry *entry = findInList(Kind<Model>::list(p), model->name(), true);
    if (!entry) {
        postMessage1(Kind<Model>::texts.currentNotFound, model->name(), kSeverityError,
                     kMessageList);
        return -1;
    }
    entry->description = text;
    model->setDescription(text);
    p.setModelDirty(1);
    return 0;
}

// The model is written to its entry's file; the project file is written too only when the project
// is dirty. The result is the model write's, or the project write's when that runs.
template <class Model> int saveModel(Project &p) {
    auto &model = Kind<Model>::model(p);
    if (!model)
        return -1;
    ModelListEntry *entry = findInList(Kind<Model>::list(p), model->name(), true);
    if (!entry) {
        postMessage1("Cannot generate file name from name: %s", model->name(), kSeverityError,
                     kMessageNotice);
        return -1;
    }
    const std::string path = entryPath<Model>(p, *entry);
    if (path.empty())
        return -1;
    // The new flag is cleared before the write, whatever the write returns.
    Kind<Model>::newFlag(p) = 0;
    int result = Kind<Model>::write(*model, path);
    if (result == 0) {
        model->setModelDirty(0);
        if (p.isModelDirty())
            result = p.writeProjectFile();
    }
    return result;
}

// Order: the current run of the model, its other runs, optimization runs, the open model, the
// file, then the list entry. A file that cannot be removed only gets a message, and 0 is still
// returned.
template <class Model> int deleteModel(Project &p, const std::string &name) {
    const KindTexts &t = Kind<Model>::texts;
    auto &list = Kind<Model>::list(p);
    ModelListEntry *entry = findInList(list, name, false);
    if (!entry) {
        postMessage1(t.notOnList, name, kSeverityError, kMessageNotice);
        return -1;
    }
    // A current run of the model goes with its runs; it must not be left pointing at one.
    if (Run *run = p.currentRun();
        run && plat::text::equalsNoCase(Kind<Model>::runName(*run), name))
        p.deleteRun(run->name());
    // Removes the runs that name this model, after the current run was handled above.
    Kind<Model>::deleteRuns(p.runManager(), name);
    if (OptimizationService *optimizer = p.optimizationManager())
        Kind<Model>::deleteOptimizationRuns(*optimizer, name);
    auto &model = Kind<Model>::model(p);
    // Names are compared without case, matching the lookup of the entry above.
    if (model && plat::text::equalsNoCase(model->name(), name))
        closeModel<Model>(p);
    const std::string path = entryPath<Model>(p, *entry);
    if (!path.empty() && !removeProjectFile(path))
        postMessage1("Could not remove file: %s", path, t.removeFailedSeverity,
                     t.removeFailedKind);
    // The name is copied first because erasing makes entry point at freed storage.
    const std::string removed = entry->name;
    // The pointer's distance from data() is its index, so exactly this entry is erased.
    list.erase(list.begin() + (entry - list.data()));
    p.setModelDirty(1);
    Kind<Model>::deleted(p, removed);
    return 0;
}

// Exact match only. An unknown name gets a message and a reference to the project's empty text, so
// callers always get a valid reference back.
template <class Model> const std::string &modelDescription(Project &p, const std::string &name) {
    if (ModelListEntry *entry = findInList(Kind<Model>::list(p), name, true))
        return entry->description;
    postMessage1(Kind<Model>::texts.descriptionNotFound, name, kSeverityError, kMessageNotice);
    return p.emptyText();
}

// Case-insensitive, like the run cleanup in deleteModel.
template <class Model> bool usedByRuns(Project &p, const std::string &name) {
    for (const auto &run : p.runManager().runs())
        if (plat::text::equalsNoCase(Kind<Model>::runName(*run), name))
            return true;
    return false;
}

// False when the project has no optimization manager.
template <class Model> bool usedByOptimizationRuns(Project &p, const std::string &name) {
    OptimizationService *optimizer = p.optimizationManager();
    return optimizer && Kind<Model>::usedByOptimization(*optimizer, name);
}

// Opens the model named by the current run through openModel, so an open model of the same exact
// name is reused.
template <class Model> Model *openRunModel(Project &p) {
    const KindTexts &t = Kind<Model>::texts;
    Run *run = p.currentRun();
    if (!run) {
        postMessage(t.noRun, kSeverityError, kMessageNotice);
        return nullptr;
    }
    const std::string &name = Kind<Model>::runName(*run);
    if (name.empty()) {
        postMessage(t.noNameInRun, kSeverityError, kMessageNotice);
        return nullptr;
    }
    return openModel<Model>(p, name);
}

} // namespace

// ---- basin models ----

BasinManager *Project::openBasinModel(const std::string &name) {
    // The public Project methods only forward to the templates above with the matching model type.
    return openModel<BasinManager>(*this, name);
}
BasinManager *Project::newBasinModel(const std::string &name, const std::string &description,
                                     int overwrite) {
    return newModel<BasinManager>(*this, name, description, overwrite);
}
BasinManager *Project::copyBasinModel(const std::string &newName, int overwrite) {
    return copyModel<BasinManager>(*this, newName, overwrite);
}
int Project::renameBasinModel(const std::string &newName) {
    return renameModel<BasinManager>(*this, newName);
}
int Project::setBasinModelDescription(const std::string &text) {
    return setModelDescription<BasinManager>(*this, text);
}
void Project::closeBasinModel() { closeModel<BasinManager>(*this); }
int Project::saveBasinModel() { return saveModel<BasinManager>(*this); }
int Project::deleteBasinModel(const std::string &name) {
    return deleteModel<BasinManager>(*this, name);
}
// The helpers take a non-const Project; isNewName and defaultName only read it.
int Project::isNewBasinModelName(const std::string &name) const {
    return isNewName<BasinManager>(const_cast<Project &>(*this), name);
}
std::string Project::defaultBasinModelName() const {
    return defaultName<BasinManager>(const_cast<Project &>(*this));
}
const std::string &Project::basinModelDescription(const std::string &name) {
    return modelDescription<BasinManager>(*this, name);
}
bool Project::isBasinModelUsedByRuns(const std::string &name) {
    return usedByRuns<BasinManager>(*this, name);
}
bool Project::isBasinModelUsedByOptimizationRuns(const std::string &name) {
    return usedByOptimizationRuns<BasinManager>(*this, name);
}
// 0 when no basin model is open.
int Project::isBasinModelModified() const { return basin_ ? basin_->isModelDirty() : 0; }
BasinManager *Project::openRunBasinModel() { return openRunModel<BasinManager>(*this); }

// Uses the open basin when its name matches exactly; otherwise it reads the model's file into a
// temporary basin that is freed on return. Open "Basin 1" and asked for "basin 1", it reads the
// saved file, not the open model.
std::unique_ptr<std::vector<std::string>>
Project::elementNamesOfBasinModel(const std::string &basinName, int kind, int otherKind) {
    std::unique_ptr<BasinManager> temporary;
    BasinManager *basin = basin_.get();
    if (!basin || basin->name() != basinName) {
        ModelListEntry *entry = findInList(basins_, basinName, false);
        if (!entry)
            return nullptr;
        const std::string path = entryPath<BasinManager>(*this, *entry);
        temporary = std::make_unique<BasinManager>(entry->name, defaults_);
        BasinFileReader reader;
        // Null for a name not on the list, a rejected path or a failed read; otherwise the caller
        // owns the vector of names.
        if (path.empty() || reader.read(path, *temporary) < 0)
            return nullptr;
        basin = temporary.get();
    }
    auto names = std::make_unique<std::vector<std::string>>();
    for (HydrologicElement *element : basin->getElementsOfKinds(kind, otherKind))
        names->push_back(element->name());
    return names;
}

// ---- meteorologic models ----

PrecipManager *Project::openMetModel(const std::string &name) {
    return openModel<PrecipManager>(*this, name);
}
PrecipManager *Project::newMetModel(const std::string &name, const std::string &description,
                                    int overwrite) {
    return newModel<PrecipManager>(*this, name, description, overwrite);
}
PrecipManager *Project::copyMetModel(const std::string &newName, int overwrite) {
    return copyModel<PrecipManager>(*this, newName, overwrite);
}
int Project::renameMetModel(const std::string &newName) {
    return renameModel<PrecipManager>(*this, newName);
}
int Project::setMetModelDescription(const std::string &text) {
    return setModelDescription<PrecipManager>(*this, text);
}
void Project::closeMetModel() { closeModel<PrecipManager>(*this); }
int Project::saveMetModel() { return saveModel<PrecipManager>(*this); }
int Project::deleteMetModel(const std::string &name) {
    return deleteModel<PrecipManager>(*this, name);
}
int Project::isNewMetModelName(const std::string &name) const {
    return isNewName<PrecipManager>(const_cast<Project &>(*this), name);
}
std::string Project::defaultMetModelName() const {
    return defaultName<PrecipManager>(const_cast<Project &>(*this));
}
const std::string &Project::metModelDescription(const std::string &name) {
    return modelDescription<PrecipManager>(*this, name);
}
bool Project::isMetModelUsedByRuns(const std::string &name) {
    return usedByRuns<PrecipManager>(*this, name);
}
bool Project::isMetModelUsedByOptimizationRuns(const std::string &name) {
    return usedByOptimizationRuns<PrecipManager>(*this, name);
}
// 0 when no meteorologic model is open.
int Project::isMetModelModified() const { return met_ ? met_->isModelDirty() : 0; }
PrecipManager *Project::openRunMetModel() { return openRunModel<PrecipManager>(*this); }

// ---- control specifications ----

ControlManager *Project::openControlSpecs(const std::string &name) {
    // Reading the file also sets the project's control window through opened().
    return openModel<ControlManager>(*this, name);
}
ControlManager *Project::newControlSpecs(const std::string &name,
                                         const std::string &description, int overwrite) {
    return newModel<ControlManager>(*this, name, description, overwrite);
}
ControlManager *Project::copyControlSpecs(const std::string &newName, int overwrite) {
    return copyModel<ControlManager>(*this, newName, overwrite);
}
int Project::renameControlSpecs(const std::string &newName) {
    return renameModel<ControlManager>(*this, newName);
}
int Project::setControlSpecsDescription(const std::string &text) {
    return setModelDescription<ControlManager>(*this, text);
}
void Project::closeControlSpecs() { closeModel<ControlManager>(*this); }
int Project::saveControlSpecs() { return saveModel<ControlManager>(*this); }
int Project::deleteControlSpecs(const std::string &name) {
    return deleteModel<ControlManager>(*this, name);
}
int Project::isNewControlSpecsName(const std::string &name) const {
    return isNewName<ControlManager>(const_cast<Project &>(*this), name);
}
std::string Project::defaultControlSpecsName() const {
    return defaultName<ControlManager>(const_cast<Project &>(*this));
}
const std::string &Project::controlSpecsDescription(const std::string &name) {
    return modelDescription<ControlManager>(*this, name);
}
bool Project::isControlSpecsUsedByRuns(const std::string &name) {
    return usedByRuns<ControlManager>(*this, name);
}
bool Project::isControlSpecsUsedByOptimizationRuns(const std::string &name) {
    return usedByOptimizationRuns<ControlManager>(*this, name);
}
// 0 when no control specifications are open.
int Project::isControlSpecsModified() const { return control_ ? control_->isModelDirty() : 0; }
ControlManager *Project::openRunControlSpecs() { return openRunModel<ControlManager>(*this); }

} // namespace tal
