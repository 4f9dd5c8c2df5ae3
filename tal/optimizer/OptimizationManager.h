// OptimizationManager: a project's optimisation runs, trials and current selection, the
// optimisation compute and every optimisation file of the project.
#pragma once

#include "tal/optimizer/BasinOptimizer.h"
#include "tal/optimizer/TrialList.h"
#include "tal/project/OptimizationService.h"
#include "tal/project/Project.h"
#include "tal/project/Run.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tal {

class OptimizationManager;

// The optimiser's windows; all notifications are empty by default.
class OptimizationManagerObserver {
public:
    OptimizationManagerObserver() = default;
    // Copying is deleted: the manager keeps observers as raw pointers in observers_ and attach and
    // detach match them by address, so a copy would be a second object the manager never knows of.
    OptimizationManagerObserver(const OptimizationManagerObserver &) = delete;
    OptimizationManagerObserver &operator=(const OptimizationManagerObserver &) = delete;
    virtual ~OptimizationManagerObserver() = default;
    virtual void runsChanged(RunManager *runs) {}
    virtual void secondNotice() {}
    virtual void trialsChanged(TrialList *trials) {}
    virtual void currentTrialChanged(TrialEntry *entry) {}
    virtual void trialClosing(BasinOptimizer *trial) {}
    virtual void locationsChanged() {}
    // The manager is being destroyed: the observer must not call it again (it is detached
    // already).
    virtual void managerClosing() {}
};

// Implements the project's OptimizationService; most overrides in the first group forward straight
// to a public member below (estimateSteps to estimatedComputeCount, save to saveRunsAndTrials,
// each deleteRunsOf override to its deleteRunsOf member), so a change in behaviour belongs in
// those members.
class OptimizationManager : public OptimizationService {
public:
    explicit OptimizationManager(Project &project);
    OptimizationManager(const OptimizationManager &) = delete;
    OptimizationManager &operator=(const OptimizationManager &) = delete;
    // Declared without a body because watcher_ is a unique_ptr to ProjectWatcher, which is
    // incomplete in this header; its deleter needs the complete type wherever this destructor is
    // defined.
    ~OptimizationManager() override;

    // ---- what the project asks ----
    Run *currentRunConfiguration() override { return run_; }
    int estimateSteps() override { return estimatedComputeCount(); }
    void setMetModel(PrecipManager *met) override { setTrialMetModel(met); }
    void setGriddedPrecipMethod(GriddedPrecipMethod *method) override;
    int optimize() override;
    int save() override { return saveRunsAndTrials(); }
    void deleteRunsOfBasin(const std::string &name) override { deleteRunsOfBasinModel(name); }
    void deleteRunsOfMet(const std::string &name) override { deleteRunsOfMetModel(name); }
    void deleteRunsOfControl(const std::string &name) override {
        deleteRunsOfControlSpecs(name);
    }
    void renameBasinInRuns(const std::string &oldName, const std::string &newName) override;
    void renameMetInRuns(const std::string &oldName, const std::string &newName) override;
    void renameControlInRuns(const std::string &oldName, const std::string &newName) override;
    bool usesBasin(const std::string &name) override;
    bool usesMet(const std::string &name) override;
    bool usesControl(const std::string &name) override;
    int copyToOptimizerDirectory(const std::string &newProjectName,
                                 const std::string &newProjectDirectory) override;
    int deleteFiles() override;

    // ---- files and names ----
    std::string optimizerDirectory() const;
    std::string runFilePath() const;
    std::string trialFilePath() const;
    std::string trialId() const;
    std::string trialName() const;
    std::string trialFilePathOf(const TrialEntry &entry) const;
    int saveRunsAndTrials();
    std::vector<std::string> fileList() const;

    // ---- selection ----
    int selectRun(const std::string &name);
    int selectBasin(const std::string &runName);
    int selectLocation(const std::string &name);
    int selectTrialNumber(int number);
    int selectTrial(TrialEntry *entry);
    TrialEntry *currentTrialEntry();
    BasinOptimizer *currentTrial();
    Run *currentRun() const { return run_; }
    const std::string &location() const { return location_; }
    int trialNumber() const { return number_; }
    const std::vector<std::string> &locations() const { return locations_; }
    const std::vector<int> &trialNumbers() const { return numbers_; }

    // ---- trials ----
    int newTrial();
    int loadTrial();
    // A trial is identified by its location, run name and number together, the same three things
    // the selection fields location_, run_ and number_ hold.
    int deleteTrial(const std::string &location, const std::string &runName, int number);
    void setTrialDescription(const std::string &text);
    void setModified(int flag);
    int isModified();
    void setResultsOutOfDate(int flag);
    // Dereferences trials_ without a check, as trialList() does; both require trials_ to be
    // non-null.
    void setTrialListModified(int flag) { trials_->setModified(flag); }
    int saveTrial();
    int saveTrialResults();
    int deleteTrialFiles(TrialEntry &entry);
    TrialList &trialList() { return *trials_; }

    // ---- runs ----
    int addRun(Run &run);
    int deleteRun(const std::string &name);
    int deleteRunsOfBasinModel(const std::string &name);
    int deleteRunsOfMetModel(const std::string &name);
    int deleteRunsOfControlSpecs(const std::string &name);
    std::string newRunName();
    // Returns a reference to the manager's own RunManager; it must not be used after the manager
    // is destroyed.
    RunManager &runs() { return *runs_; }

    // ---- the optimisation compute ----
    int computeTrial();
    int validateObjectiveWindow();
    void setTrialMetModel(PrecipManager *met);
    int estimatedComputeCount();
    int readIterationLog(std::vector<double> &x, std::vector<double> &y);
    int writeIterationLog();

    // ---- keeping in step with the basin model ----
    int addLocation(const std::string &name);
    int removeLocation(const std::string &name);
    void basinModelClosing();

    // ---- the ".optim" file ----
    void writeTrialHeader(std::ostream &out);
    int readTrialFile(const std::string &path);

    void attach(OptimizationManagerObserver *observer);
    void detach(OptimizationManagerObserver *observer);

private:
    class ProjectWatcher;
    void rebuildTrialNumbers();
    void rebuildLocations();
    void dropLoadedTrials(bool tellClosing);
    void removeEntry(TrialEntry *entry);
    int writeTrialFile(bool withResults);
    void checkPermission(const std::string &path, const char *format);
    // Iterates over a copy of observers_, so an observer may attach or detach during a notice
    // without breaking the loop; one detached mid-loop is still called in that round, and one
    // attached mid-loop is not.
    template <typename F> void tell(F f) {
        const auto snapshot = observers_;
        for (OptimizationManagerObserver *o : snapshot)
            f(*o);
    }

    // A reference, so the manager must not outlive the project it was built with.
    Project &project_;
    std::unique_ptr<RunManager> runs_;
    std::unique_ptr<TrialList> trials_;
    // Both start null; being raw pointers, nothing is freed when they are overwritten.
    TrialEntry *entry_ = nullptr;
    BasinOptimizer *trial_ = nullptr;
    std::string location_;
    Run *run_ = nullptr;
    int number_ = 0;
    // locations() and trialNumbers() hand out references to these vectors, so a caller holding one
    // sees any later change to their contents.
    std::vector<std::string> locations_;
    std::vector<int> numbers_;
    int modified_ = 0;
    int controlReopened_ = 0;
    std::unique_ptr<ProjectWatcher> watcher_;
    // Observers are not owned; attach and detach edit this list, and tell iterates a copy of it.
    std::vector<OptimizationManagerObserver *> observers_;
};

// Registers the optimisation manager's maker with the project layer; the program calls it
// once at start-up.
void registerOptimization();

} // namespace tal
