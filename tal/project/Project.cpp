/*
 * Opens, copies, saves and closes a project: a directory holding a project file that lists basin,
 * meteorologic and control models, plus a run file, a log, a storage file and three
 * subdirectories. Opening a project follows a fixed order: the log, the run manager, the project
 * file, the unit systems, then activate(). activate() points the program-wide current directories
 * and storage defaults at this project and opens the KST output. closeProject() undoes this: it
 * drops unsaved new models, writes the runs, releases every model and clears the current project.
 * The log is kept in memory, and each logged line rewrites the whole log file.
 */
#include "tal/project/Project.h"

#include "tal/basin/BasinManager.h"
#include "tal/core/EndLine.h"
#include "tal/core/FilePaths.h"
#include "tal/core/FileReplace.h"
#include "tal/core/KeywordBlock.h"
#include "tal/core/Messages.h"
#include "tal/met/MetFile.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/OptimizationService.h"
#include "tal/project/BasinStates.h"
#include "tal/project/ControlManager.h"
#include "tal/project/ProjectAccess.h"
#include "tal/project/ProjectFiles.h"
#include "tal/project/ProjectPaths.h"
#include "tal/project/RunSummary.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/TimeSeries.h"
#include "tal/core/UnitValue.h"
#include "QorLib42/KST/Kst.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace tal {

namespace {

// The list is taken by reference, so the open model's newer description is stored back into the
// entry as well as written. Later writes and look-ups then agree with the open model.
void writeModelList(std::ostream &out, const char *header, std::vector<ModelListEntry> &list,
                    const ProjectComponent *open) {
    for (ModelListEntry &entry : list) {
        // The open model's description may be newer than the list's.
        if (open && entry.name == open->name())
            entry.description = open->description();
        // Each entry becomes one keyword block: header with name, FileName, Description, "End:"
        // and a blank line. This is the block shape that readProjectFile's model loop takes apart.
        out << header << entry.name;
        endLine(out);
        out << "     FileName: " << entry.fileName;
        endLine(out);
        out << "     Description: " << entry.description;
        endLine(out);
        out << "End:";
        endLine(out);
        endLine(out);
    }
}

} // namespace

// Project files carry the same version text as model files.
std::string projectFileVersion() {
    return modelFileVersion();
}

Project::Project(const std::string &name, const std::string &projectFile,
                 const std::string &description, const DefaultAttributes &defaults)
    : ProjectComponent(name), defaults_(defaults) {
    // directory_ comes from the joined path, so the project directory is wherever the project file
    // lies.
    projectFile_ = joinPath(projectsHomeDirectory(), projectFile);
    std::string fileName;
    splitPath(projectFile_, directory_, fileName);
    description_ = description;
    // The project log becomes the message log stream before the project file is read.
    openLog();
    runs_ = std::make_unique<RunManager>(runFile());
    // readProjectFile may set kstFile_. activate() fills in the default only when it is still
    // empty, so the storage file is handed to the runs only after activate().
    readProjectFile();
    takeUnitSystems();
    activate();
    runs_->setStorageFile(kstFile_);
    states_ = std::make_unique<BasinStates>(currentStatesDirectory(), name_);
    // Reading the file may call setName or setDescription, but a freshly opened project starts
    // clean.
    setModelDirty(0);
}

Project::Project(Project &source, const std::string &newName, const std::string &newDirectory,
                 const std::string &description)
    : ProjectComponent(newName), basins_(source.basins_), mets_(source.mets_),
      controls_(source.controls_), defaults_(source.defaults_) {
    // The source's storage file is captured before setLocation changes this object's name and
    // directory.
    const std::string sourceKst = source.kstFile_;
    const std::string sourceDefaultKst =
        joinPath(source.directory_, makeFileName(source.name(), ".kst"));
    setLocation(newName, newDirectory);
    touch();
    setComputeDirty(1);
    setModelDirty(1);
    description_ = description.empty() ? source.description() : description;
    // A source using its default storage file, or none, gives the copy its own. Example: source
    // "A" in /p with /p/A.kst, copied as "B" into /q, gets /q/B.kst. A custom path is kept as it
    // is.
    kstFile_ = sourceKst == sourceDefaultKst || sourceKst.empty()
                   ? joinPath(directory_, makeFileName(newName, ".kst"))
                   : sourceKst;
    runs_ = std::make_unique<RunManager>(runFile());
    // runs_ exists by now, so writeProjectFile writes the copy's run file alongside the new
    // project file. activate() follows so the copy becomes the current project.
    writeProjectFile();
    activate();
    runs_->setStorageFile(kstFile_);
    states_ = std::make_unique<BasinStates>(currentStatesDirectory(), name_);
}

Project::~Project() {
    closeProject();
}

void Project::closeProject() {
    // A model made since the project was opened and never saved does not outlive an unsaved
    // project; its runs go with it before the run file is written.
    if (isModelDirty()) {
        // The newX_ flags mark models created since opening. Only those are deleted, together with
        // their runs.
        if (basin_ && newBasin_)
            deleteBasinModel(basin_->name());
        if (met_ && newMet_)
            deleteMetModel(met_->name());
        if (control_ && newControl_)
            deleteControlSpecs(control_->name());
        // Written after the deletions so the saved lists no longer name the dropped models.
        writeProjectFile();
    }
    // The optimizer is saved before the run file is written.
    closeOptimizationManager();
    if (runs_) {
        runs_->writeRunFile(runFile(), 0);
        // currentRun_ points into the run manager that is about to be destroyed.
        currentRun_ = nullptr;
        runs_.reset();
    }
    states_.reset();
    closeBasinModel();
    closeMetModel();
    closeControlSpecs();
    basins_.clear();
    mets_.clear();
    controls_.clear();
    clearCurrentProject(this);
    QorDataManager::freeDataBlockCache();
    qor::kst::closeKstOutput();
    if (logOpen_) {
        // The closing line is written and flushed before the log stops being the message stream.
        logLine("Close TAL project: ", name(), ";  ");
        setMessageLogStream(nullptr);
        flushLog();
        logOpen_ = 0;
    }
}

ProjectObserver::ProjectObserver(Project *project) : ComponentObserver(project) {}

void ControlWindowObserver::startChanged(const DateTime &start) {
    QorDataManager::setDefaultStartTime(start);
}
void ControlWindowObserver::endChanged(const DateTime &end) {
    QorDataManager::setDefaultEndTime(end);
}
void ControlWindowObserver::intervalChanged(int minutes) {
    TimeSeriesBase::setDefaultInterval(minutes);
}

std::string Project::runFile() const {
    return joinPath(directory_, makeFileName(name(), ".run"));
}

std::string Project::logFilePath() const {
    return joinPath(directory_, makeFileName(name(), ".log"));
}

void Project::setDefaultAttributes(const DefaultAttributes &defaults) {
    defaults_ = defaults;
    setModelDirty(1);
}

// Always returns 0.
int Project::setUnitSystem(int unitSystem) {
    if (basin_)
        basin_->setUnitSystem(unitSystem);
    else
        setBasinUnitSystem(unitSystem);
    if (met_)
        met_->setUnitSystem(unitSystem);
    else
        setMetUnitSystem(unitSystem);
    return 0;
}

void Project::setLocation(const std::string &name, const std::string &directory) {
    // openLog builds its path from name() and directory_, so both must be set before it runs.
    setName(name);
    directory_ = directory;
    projectFile_ = joinPath(directory_, makeFileName(name, ".tal"));
    openLog();
    setName(name);
}

namespace {

// A directory of the project: made when missing; an error only when a part of the path above
// it is missing too.
void makeProjectSubdirectory(const std::string &path) {
    // The error_code overload does not throw. An already existing directory yields no error.
    std::error_code error;
    std::filesystem::create_directory(path, error);
    if (error && error == std::errc::no_such_file_or_directory)
        postMessage1("Unable to access or create directory: %s", path, kSeverityError,
                     kMessageNotice);
}

// True only when the file exists but lacks the mode. A missing file is not reported because it
// will be created. For example, a read-only existing log gives true for R_OK | W_OK.
bool lacksAccess(const std::string &path, int mode) {
    return ::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), mode) != 0;
}

} // namespace

void Project::takeUnitSystems() {
    // The unit systems are one setting of the whole program: a project opened or created
    // starts from its own defaults, never from the project before it, and before anything of
    // it (its soil-moisture units) is read. A model opened later sets its own.
    resetUnitSystems();
    // kUnitSystemNone leaves the default that resetUnitSystems established.
    if (defaults_.basinUnitSystem != kUnitSystemNone)
        setBasinUnitSystem(defaults_.basinUnitSystem);
    if (defaults_.metUnitSystem != kUnitSystemNone)
        setMetUnitSystem(defaults_.metUnitSystem);
}

// Sets program-wide state: the current project, optimizer, states and scripts directories, and the
// storage defaults. Any previously active project stops being current.
void Project::activate() {
    setCurrentProjectDirectory(directory_);
    const std::string optimizer = joinPath(directory_, "optimizer");
    setCurrentOptimizerDirectory(optimizer);
    makeProjectSubdirectory(optimizer);
    const std::string states = joinPath(directory_, "basinStates");
    setCurrentStatesDirectory(states);
    makeProjectSubdirectory(states);
    const std::string scripts = joinPath(directory_, "scripts");
    setCurrentScriptsDirectory(scripts);
    makeProjectSubdirectory(scripts);
    QorDataManager::setDefaultDirectory(directory_);
    // The default storage file is the project name with ".kst" in the project directory. Its
    // permissions are checked only when that default is chosen here.
    if (kstFile_.empty()) {
        kstFile_ = joinPath(directory_, makeFileName(name(), ".kst"));
        if (lacksAccess(kstFile_, R_OK | W_OK))
            postMessage1("Project KST file, %s, does not have read and write permission",
                         kstFile_, kSeverityError, kMessageNotice);
    }
    QorDataManager::setDefaultFileName(kstFile_);
    QorDataManager::setDefaultPartA("");
    // The default interval stays undefined unless control specifications are open. In that case
    // the window and interval come from them.
    TimeSeriesBase::setDefaultInterval(kUndefinedInterval);
    if (control_) {
        QorDataManager::setDefaultStartTime(control_->start());
        QorDataManager::setDefaultEndTime(control_->end());
        TimeSeriesBase::setDefaultInterval(control_->timeInterval());
    }
    const std::string out = joinPath(directory_, makeFileName(name(), ".out"));
    if (lacksAccess(out, W_OK))
        postMessage1("KST output file, %s, does not have write permission", out, kSeverityError,
                     kMessageNotice);
    std::int32_t status = 0;
    qor::kst::openKstOutput(out, status);
    // setCurrentProject is called only after every default above is in place.
    setCurrentProject(this);
}

void Project::openLog() {
    // A previous log is detached and flushed before the buffer is emptied. clear() resets the
    // stream's state flags.
    if (logOpen_) {
        setMessageLogStream(nullptr);
        flushLog();
        logOpen_ = 0;
    }
    log_.str("");
    log_.clear();
    const std::string path = logFilePath();
    if (lacksAccess(path, R_OK | W_OK))
        postMessage1("Log file, %s, does not have read and write permission", path,
                     kSeverityError, kMessageNotice);
    // The log file is emptied at each open. If it cannot be replaced, logOpen_ stays 0 and
    // projectLog() returns null.
    if (!replaceFile(path, ""))
        return;
    logOpen_ = 1;
    setMessageLogStream(&log_);
    logLine("Open TAL project: ", name(), ";  ");
}

void Project::flushLog() {
    // The whole text is rewritten each time, so the file always holds everything logged since the
    // log was opened.
    if (logOpen_)
        replaceFile(logFilePath(), log_.str());
}

// With a null separator no time is written. Example: "Open TAL project: Upper;  " is followed by
// the current time in log style.
void Project::logLine(const std::string &what, const std::string &name, const char *separator) {
    if (!logOpen_)
        return;
    DateTime now(kGranularitySecond);
    now.setCurrent();
    log_ << what << name;
    if (separator)
        log_ << separator << now.dateTimeText(kDateStyleLog);
    endLine(log_);
    flushLog();
}

OptimizationService *Project::optimizationManager() {
    // Without a registered maker the result is null. A later call tries again, so a maker
    // registered afterwards still takes effect.
    if (!optimizer_ && optimizationServiceMaker())
        optimizer_ = optimizationServiceMaker()(*this);
    return optimizer_.get();
}

void Project::closeOptimizationManager() {
    if (optimizer_) {
        // The optimizer saves its state before it is destroyed.
        optimizer_->save();
        optimizer_.reset();
    }
    optimizing_ = 0;
    // The storage default part F goes back to the current run's name.
    if (currentRun_)
        QorDataManager::setDefaultPartF(currentRun_->name());
}

SnapshotAlbum *Project::snapshotAlbum() {
    return states_ ? states_->snapshotAlbum() : nullptr;
}

std::string Project::loadedState() const {
    return states_ ? states_->loadedStateName() : std::string();
}

int Project::writeSnapshot(Run &run) {
    // Returns -1 without saved states or an open basin model.
    if (!states_ || !basin_)
        return -1;
    return states_->writeSnapshot(run, *basin_, TimeSeriesRecord().endTime());
}

int Project::loadStartState(Run &run) {
    if (!states_)
        return -1;
    // The states open a basin model by name through the project's own openBasinModel.
    return states_->loadStartState(run, basin_.get(),
                                   [this](const std::string &name) { return openBasinModel(name); });
}

int Project::writeSummaryFile(std::string &path) {
    RunSummaryInputs inputs;
    inputs.projectName = name();
    inputs.projectDirectory = directory_;
    // Any of these pointers may be null. The summary writer receives them as they are.
    inputs.run = currentRun_;
    inputs.control = control_.get();
    inputs.basin = basin_.get();
    inputs.met = met_.get();
    inputs.optimizing = optimizing_;
    return tal::writeSummaryFile(inputs, path);
}

std::vector<std::string> Project::projectFiles(int includeStorage) {
    return tal::projectFiles(*this, includeStorage);
}

int Project::copyFiles(const std::string &newName, const std::string &newDirectory) {
    ProjectFileServices services;
    services.states = states_.get();
    // The optimizer is made if possible so that its files are included.
    services.optimizer = optimizationManager();
    // The KST output is closed before its file is copied.
    qor::kst::closeKstOutput();
    return copyProjectFiles(*this, services, newName, newDirectory);
}

int Project::deleteFiles(int all) {
    ProjectFileServices services;
    services.states = states_.get();
    services.optimizer = optimizationManager();
    qor::kst::closeKstOutput();
    const int failures = deleteProjectFiles(*this, services, all);
    // The optimizer is closed after its files are gone.
    closeOptimizationManager();
    return failures;
}

// Stops at the first nonzero result. For example, if saveMetModel returns -1, the control
// specifications, gages, paired data, soil-moisture units and runs are not saved.
int Project::save() {
    int result = 0;
    if (isModelDirty())
        result = writeProjectFile();
    if (result == 0 && basin_ && basin_->isModelDirty())
        result = saveBasinModel();
    if (result == 0 && met_ && met_->isModelDirty())
        result = saveMetModel();
    if (result == 0 && control_ && control_->isModelDirty())
        result = saveControlSpecs();
    if (result == 0)
        result = saveGages();
    if (result == 0)
        result = savePairedData();
    if (result == 0)
        result = saveSoilMoistureUnits();
    if (result == 0 && runs_ && runs_->isModified())
        result = runs_->writeRunFile(runFile(), 0);
    return result;
}

// Only the open model of each kind is deleted. Files are removed only when a flag equals exactly
// 1.
int Project::deleteModels(int deleteFilesFlag, int all) {
    if (basin_)
        deleteBasinModel(basin_->name());
    if (met_)
        deleteMetModel(met_->name());
    if (control_)
        deleteControlSpecs(control_->name());
    if (deleteFilesFlag == 1 || all == 1)
        return deleteFiles(all);
    return 0;
}

std::string Project::storageFileText() const {
    // Named from the project directory, so that the project can be copied or moved as a folder.
    std::string directory, fileName;
    splitPath(kstFile_, directory, fileName);
    // With directory_ /p, the file /p/A.kst is written as "A.kst" and /q/A.kst as the full path.
    // An empty name stays empty.
    return !kstFile_.empty() && joinPath(directory_, fileName) == kstFile_ ? fileName : kstFile_;
}

int Project::writeProjectFile() {
    // A file that exists but could not be read is never overwritten.
    if (unreadable_) {
        postMessage1("Cannot write to project file %s", projectFile_, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    std::ostringstream out;
    out << "Project: " << name();
    endLine(out);
    out << "     Description: " << description();
    endLine(out);
    out << "     Version: " << projectFileVersion();
    endLine(out);
    out << "     Default KST File Name: " << storageFileText();
    endLine(out);
    out << "End:";
    endLine(out);
    endLine(out);
    // The order is precipitation, basin and control lists, then the default attributes.
    writeModelList(out, "Precipitation: ", mets_, met_.get());
    writeModelList(out, "Basin: ", basins_, basin_.get());
    writeModelList(out, "Control: ", controls_, control_.get());
    defaults_.write(out);
    // The whole text is built first and written in one replacement. A failed stream or replacement
    // leaves the old file in place.
    if (!out || !replaceFile(projectFile_, out.str())) {
        postMessage1("Cannot write to project file %s", projectFile_, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    // The run file is rewritten too; its result does not affect the return value.
    if (runs_)
        runs_->writeRunFile(runFile(), 0);
    // The project is marked clean only after a successful write.
    setModelDirty(0);
    return 0;
}

void Project::readProjectFile() {
    FileState state = fileState(projectFile_);
    // A missing file leaves every list empty and no storage file named.
    if (state == FileState::Missing)
        return;
    std::ifstream in(projectFile_);
    if (state == FileState::Unreadable || !in) {
        // Not missing: the file is there and must be kept as it is.
        unreadable_ = 1;
        postMessage1("Project file, %s, cannot be read", projectFile_, kSeverityError,
                     kMessageNotice);
        return;
    }
    KeywordList block;
    // The count check comes first, so front() is only read from a non-empty block.
    if (readKeywordBlock(in, block) <= 0 || block.front().key != "project") {
        unreadable_ = 1;
        postMessage1("Invalid project file: %s", projectFile_, kSeverityError, kMessageNotice);
        return;
    }
    for (KeywordLine &line : block) {
        if (line.key == "project") {
            if (line.value != name())
                setName(line.value);
        } else if (line.key == "description") {
            if (line.value != description())
                setDescription(line.value);
        } else if (line.key == "defaultkstfilename") {
            // The storage file is a file of the project directory, named alone or with the
            // project directory in front; any other path is refused.
            std::string directory, fileName;
            splitPath(line.value, directory, fileName);
            if (line.value.empty()) {
                kstFile_.clear();
            } else if (isBareFileName(line.value)) {
                kstFile_ = joinPath(directory_, line.value);
            } else if (isBareFileName(fileName) && joinPath(directory_, fileName) == line.value) {
                kstFile_ = line.value;
            } else {
                // The project goes on with its own storage file: a warning that says so.
                postMessage1("Storage file must be a file of the project directory: %s; the "
                             "project's own storage file is used",
                             line.value, kSeverityWarning, kMessageNotice);
            }
        }
    }
    // Each later block describes one model entry, or carries default attributes.
    while (readKeywordBlock(in, block) > 0) {
        enum { kNone, kBasin, kMet, kControl } kind = kNone;
        ModelListEntry entry;
        for (KeywordLine &line : block) {
            // Lines already marked as used are skipped.
            if (line.used)
                continue;
            const std::string &key = line.key;
            line.used = 1;
            if (key == "basin" || key == "precipitation" || key == "control") {
                entry.name = line.value;
                kind = key == "basin" ? kBasin : key == "precipitation" ? kMet : kControl;
            } else if (key == "description") {
                // Several description lines are joined with spaces: "a" and "b" give "a b".
                if (!entry.description.empty())
                    entry.description += ' ';
                entry.description += line.value;
            } else if (key == "filename") {
                // A path that is not a bare file name leaves the entry with an empty file name,
                // but the entry is still listed.
                if (isBareFileName(line.value))
                    entry.fileName = line.value;
                else
                    postMessage1("Model file must be a file of the project directory: %s",
                                 line.value, kSeverityError, kMessageNotice);
            } else if (key == "end") {
            } else if (key == "defaultattributes" || key == "defaultmethods") {
                // The line is left unmarked, and the whole block goes to the defaults reader.
                line.used = 0;
                defaults_.read(block);
            } else {
                line.used = 0;
            }
        }
        // Any line still unmarked here is reported as a warning.
        for (const KeywordLine &line : block)
            if (!line.used)
                postMessage2("Unrecognized line in project file: %s: %s", line.key, line.value,
                             kSeverityWarning, kMessageList);
        // The last model key seen decides the list. A block without one, such as a defaults block,
        // adds no entry.
        if (kind == kBasin)
            basins_.push_back(entry);
        else if (kind == kMet)
            mets_.push_back(entry);
        else if (kind == kControl)
            controls_.push_back(entry);
    }
}

} // namespace tal
