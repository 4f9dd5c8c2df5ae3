// Project: a named directory with lists of basin models, meteorologic models and
// control specifications, its runs, its storage file, its logs and its default attributes;
// the open models of each kind, the project file and the compute of a run.
#pragma once

#include "tal/core/DateTime.h"
#include "tal/core/ProjectComponent.h"
#include "tal/met/GriddedBasinPrecip.h"
#include "tal/project/ControlManager.h"
#include "tal/project/ProjectDefaults.h"
#include "tal/project/Run.h"

#include <sstream>
#include <memory>
#include <string>
#include <vector>

namespace tal {

class BasinManager;
class GriddedPrecipMethod;
class OptimizationService;
class PrecipManager;
class Project;
class BasinStates;
class SnapshotAlbum;

// A model of one of the project's lists; the file lies in the project directory.
struct ModelListEntry {
    std::string name;
    std::string description;
    std::string fileName;
};

// A listener of a project: the component notices, then the project's own in this order.
class ProjectObserver : public ComponentObserver {
public:
    explicit ProjectObserver(Project *project);

    virtual void basinClosed() {}
    virtual void basinOpened(BasinManager *basin) {}
    virtual void basinDeleted(const std::string &name) {}
    virtual void metClosed() {}
    virtual void metOpened(PrecipManager *met) {}
    virtual void metDeleted(const std::string &name) {}
    virtual void controlClosed() {}
    virtual void controlOpened(ControlManager *control) {}
    virtual void controlDeleted(const std::string &name) {}
    virtual void runsChanged(RunManager *runs) {}
    virtual void currentRunChanged(Run *run) {}
    virtual void runComputed(Run *run) {}
    // percent from 0 to 100; steps done so far.
    virtual void computeProgress(double percent, int steps) {}
};

// Follows the current control specifications: a new start, end or interval becomes the default
// window of new time-series records at once.
class ControlWindowObserver : public ControlObserver {
public:
    explicit ControlWindowObserver(ControlManager *control) : ControlObserver(control) {}
    void startChanged(const DateTime &start) override;
    void endChanged(const DateTime &end) override;
    void intervalChanged(int minutes) override;
};

// Attached to the model being computed for one model compute: each part of the model that
// finishes counts one step of the project's compute.
class ComputeStepObserver : public ComponentObserver {
public:
    ComputeStepObserver(ProjectComponent *model, Project *project)
        : ComponentObserver(model), project_(project) {}
    void componentChanged() override;

private:
    Project *project_;
};

class Project : public ProjectComponent {
public:
    // Opens the project at projectFile (a full path, or a name in the projects home directory):
    // the log, the run file, the project file; then the project becomes the current project.
    Project(const std::string &name, const std::string &projectFile,
            const std::string &description, const DefaultAttributes &defaults);
    // The project saved under another name or in another directory. The caller copies the
    // files first (copyFiles), so that a failed copy is reported before anything changes; no
    // model is current in the copy.
    Project(Project &source, const std::string &newName, const std::string &newDirectory,
            const std::string &description);
    // Closes the project (runs, album and models; the log's last line).
    ~Project() override;

    // ---- ProjectComponent ----
    // Gives the unit system to the open basin and meteorologic models; for a kind without an
    // open model the program-wide default of new models of that kind is set.
    int setUnitSystem(int unitSystem) override;
    int writeFile(const std::string &, const std::string &) override { return 0; }

    // ---- location, activation, log ----
    void setLocation(const std::string &name, const std::string &directory);
    void takeUnitSystems();
    void activate();
    void openLog();
    // The project log, or null when it could not be opened.
    std::ostream *projectLog() { return logOpen_ ? &log_ : nullptr; }
    std::string logFilePath() const;
    // Writes the project log's text so far to its file.
    void flushLog();

    // ---- the project file ----
    // The storage file as the project file names it: relative to the project directory.
    std::string storageFileText() const;
    // 0, or -1 after a notice when the file cannot be written (or could not be read: a file
    // that exists but was unreadable is never replaced).
    int writeProjectFile();
    void readProjectFile();
    // 1 when the project file exists but could not be read.
    int isProjectFileUnreadable() const { return unreadable_; }

    const std::string &projectFile() const { return projectFile_; }
    const std::string &projectDirectory() const { return directory_; }
    const std::string &defaultKstFile() const { return kstFile_; }
    void setDefaultKstFile(const std::string &path) { kstFile_ = path; }
    std::vector<ModelListEntry> &basinList() { return basins_; }
    std::vector<ModelListEntry> &metList() { return mets_; }
    std::vector<ModelListEntry> &controlList() { return controls_; }
    RunManager &runManager() { return *runs_; }
    // The run file: the project name with ".run" in the project directory.
    std::string runFile() const;

    ProjectDefaults defaultAttributes() const { return defaults_; }
    void setDefaultAttributes(const DefaultAttributes &defaults);

    // ---- basin models ----
    BasinManager *openBasinModel(const std::string &name);
    BasinManager *newBasinModel(const std::string &name, const std::string &description,
                                int overwrite);
    BasinManager *copyBasinModel(const std::string &newName, int overwrite);
    int renameBasinModel(const std::string &newName);
    int setBasinModelDescription(const std::string &text);
    void closeBasinModel();
    int saveBasinModel();
    int deleteBasinModel(const std::string &name);
    int isNewBasinModelName(const std::string &name) const;
    std::string defaultBasinModelName() const;
    const std::string &basinModelDescription(const std::string &name);
    bool isBasinModelUsedByRuns(const std::string &name);
    bool isBasinModelUsedByOptimizationRuns(const std::string &name);
    int isBasinModelModified() const;
    BasinManager *currentBasinModel() const { return basin_.get(); }
    BasinManager *openRunBasinModel();
    // Names of the elements of the two kinds in the named basin model; null on failure.
    std::unique_ptr<std::vector<std::string>> elementNamesOfBasinModel(const std::string &basin,
                                                                      int kind, int otherKind);

    // ---- meteorologic models ----
    PrecipManager *openMetModel(const std::string &name);
    PrecipManager *newMetModel(const std::string &name, const std::string &description,
                               int overwrite);
    PrecipManager *copyMetModel(const std::string &newName, int overwrite);
    int renameMetModel(const std::string &newName);
    int setMetModelDescription(const std::string &text);
    void closeMetModel();
    int saveMetModel();
    int deleteMetModel(const std::string &name);
    int isNewMetModelName(const std::string &name) const;
    std::string defaultMetModelName() const;
    const std::string &metModelDescription(const std::string &name);
    bool isMetModelUsedByRuns(const std::string &name);
    bool isMetModelUsedByOptimizationRuns(const std::string &name);
    int isMetModelModified() const;
    PrecipManager *currentMetModel() const { return met_.get(); }
    PrecipManager *openRunMetModel();

    // ---- control specifications ----
    ControlManager *openControlSpecs(const std::string &name);
    ControlManager *newControlSpecs(const std::string &name, const std::string &description,
                                    int overwrite);
    ControlManager *copyControlSpecs(const std::string &newName, int overwrite);
    int renameControlSpecs(const std::string &newName);
    int setControlSpecsDescription(const std::string &text);
    void closeControlSpecs();
    int saveControlSpecs();
    int deleteControlSpecs(const std::string &name);
    int isNewControlSpecsName(const std::string &name) const;
    std::string defaultControlSpecsName() const;
    const std::string &controlSpecsDescription(const std::string &name);
    bool isControlSpecsUsedByRuns(const std::string &name);
    bool isControlSpecsUsedByOptimizationRuns(const std::string &name);
    int isControlSpecsModified() const;
    ControlManager *currentControlSpecs() const { return control_.get(); }
    ControlManager *openRunControlSpecs();

    // ---- runs ----
    // Makes the named run current and opens its models: 0, or -1.
    int selectRun(const std::string &name);
    // 0, or -1 when the run manager refused the run; the new run is selected.
    int addRun(Run &run);
    int deleteRun(const std::string &name);
    std::string newRunName();
    Run *currentRun() const { return currentRun_; }

    // ---- the compute of a run ----
    // Computes the current run (the optimisation manager's run configuration in optimisation
    // mode), then tells the listeners: 0 on success.
    int computeRun(int force);
    int computeRunSteps(int force, int computeMet, int computeBasin);
    int prepareRunControl(Run *run);
    int prepareRunMetModel(Run *run);
    int prepareRunBasinModel(Run *run);
    int validateMetAgainstBasin();
    int computeMet(int force, Run &run);
    int computeBasin(int force, Run &run);
    void applyControlWindow();
    void setComputeWindow(const DateTime &start, const DateTime &end);
    void stepCompleted();
    int totalSteps() const { return totalSteps_; }
    int stepsDone() const { return stepsDone_; }
    // The basin model's gridded precipitation (its gridded subbasins and their grid cells).
    GriddedPrecip &griddedPrecip() { return gridded_; }

    // ---- optimisation ----
    void setOptimizationMode(int flag) { optimizing_ = flag; }
    int optimizationMode() const { return optimizing_; }
    // Made on first use; null when the program has no optimisation layer.
    OptimizationService *optimizationManager();
    OptimizationService *existingOptimizationManager() const { return optimizer_.get(); }
    void closeOptimizationManager();

    // ---- basin states and snapshots ----
    // The project's saved states (made with the project).
    BasinStates &basinStates() { return *states_; }
    // The album of saved states, made on first use; null when it cannot be read.
    SnapshotAlbum *snapshotAlbum();
    // Name of the saved state the current basin model holds since it was loaded; empty when
    // the basin model was opened, closed or changed since.
    std::string loadedState() const;
    // Saves the current basin model's state as the run's save state, at the end of the
    // compute window just computed: 0, or -1 with an error.
    int writeSnapshot(Run &run);
    // Loads the run's start state into the current basin model: 0, or -1 with an error.
    int loadStartState(Run &run);

    // ---- summary file ----
    // Writes the current run's ".sum" file (not in optimisation mode): 0, -1 when the results
    // are not there, -2 when the file cannot be written.
    int writeSummaryFile(std::string &path);

    // ---- project files ----
    // Full paths of the project's files, the storage file when includeStorage is 1.
    std::vector<std::string> projectFiles(int includeStorage);
    int copyFiles(const std::string &newName, const std::string &newDirectory);
    int deleteFiles(int all);

    // ---- the whole project ----
    int save();
    int deleteModels(int deleteFiles, int all);
    int areResultsCurrent();
    int saveGages();
    int savePairedData();
    int saveSoilMoistureUnits();

    // ---- notifications ----
    void notifyBasinOpened();
    void notifyBasinClosed();
    void notifyBasinDeleted(const std::string &name);
    void notifyMetOpened();
    void notifyMetClosed();
    void notifyMetDeleted(const std::string &name);
    void notifyControlOpened();
    void notifyControlClosed();
    void notifyControlDeleted(const std::string &name);
    void notifyRunsChanged();
    void notifyCurrentRun();

    // Texts returned by look-ups that find nothing.
    const std::string &emptyText() const { return empty_; }

    // ---- import of a card-image input file ----
    // Replaces the current models by three new ones (named by the given names, or by the file
    // name without directory) filled from the file; the importer's result, or -1 when a model
    // cannot be created or no importer is registered.
    int importQor1(const std::string &fileName, const std::string &basinName,
                   const std::string &metName, const std::string &controlName);

private:
    template <class Model> friend struct ModelKindTraits;
    template <typename F> void tell(F f);
    // Writes "<what><name>;  <time>" to the project log when it is open.
    void logLine(const std::string &what, const std::string &name, const char *separator);
    void endRunLog(Run &run, const char *runLogText, const char *projectLogText);
    int computeBasinPhases(int force, Run &run);
    // True when the basin has gridded subbasins and the meteorologic model is gridded.
    bool usesGriddedPrecip() const;
    void closeProject();
    ModelListEntry *findEntry(std::vector<ModelListEntry> &list, const std::string &name,
                              bool exact);

    std::string projectFile_;
    std::string directory_;
    std::string kstFile_;
    std::vector<ModelListEntry> basins_, mets_, controls_;
    ProjectDefaults defaults_;
    std::unique_ptr<RunManager> runs_;
    std::unique_ptr<BasinManager> basin_;
    std::unique_ptr<PrecipManager> met_;
    std::unique_ptr<ControlManager> control_;
    std::unique_ptr<ControlWindowObserver> controlWindow_;
    GriddedPrecip gridded_;
    std::unique_ptr<BasinStates> states_;
    int newBasin_ = 0, newMet_ = 0, newControl_ = 0;
    int optimizing_ = 0;
    Run *currentRun_ = nullptr;
    // The logs are kept as text and written whole through the file-replacing helper.
    std::ostringstream log_;
    int logOpen_ = 0;
    std::ostringstream runLog_;
    std::string runLogPath_;
    int totalSteps_ = 0;
    int stepsDone_ = 0;
    std::unique_ptr<OptimizationService> optimizer_;
    std::string empty_;
    int unreadable_ = 0;
};

template <typename F> void Project::tell(F f) {
    const std::vector<ComponentObserver *> snapshot = listeners();
    for (ComponentObserver *listener : snapshot)
        if (auto *observer = dynamic_cast<ProjectObserver *>(listener))
            f(*observer);
}

// The text the program writes as its version into model and project files.
std::string projectFileVersion();

} // namespace tal
