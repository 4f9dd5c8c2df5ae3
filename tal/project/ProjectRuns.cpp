// The project's runs: selecting, adding and deleting them, the current run, and the notices the
// project sends its listeners.
#include "tal/basin/BasinManager.h"
#include "tal/core/Messages.h"
#include "tal/core/QorDataManager.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/Project.h"

namespace tal {

// Selects a run by exact name and opens the basin, met and control models it names when the open
// ones differ; returns 0, or -1 when there is no run manager or no such run.
int Project::selectRun(const std::string &name) {
    if (!runs_)
        return -1;
    // Reselecting the current run changes nothing and sends no notice.
    if (currentRun_ && currentRun_->name() == name)
        return 0;
    // findRun also moves the run to the front of the recently used list.
    currentRun_ = runs_->findRun(name);
    if (!currentRun_) {
        postMessage1("No run exists for run %s", name, kSeverityError, kMessageList);
        notifyCurrentRun();
        return -1;
    }
    // Opening a model tells the listeners, which may forget the run: keep it in hand.
    Run *run = currentRun_;
    QorDataManager::setDefaultPartF(run->name());
    if (!basin_ || basin_->name() != run->basinName())
        openBasinModel(run->basinName());
    if (!met_ || met_->name() != run->metName())
        openMetModel(run->metName());
    if (!control_ || control_->name() != run->controlName())
        openControlSpecs(run->controlName());
    // An opened model's notice clears the current run when its name does not match the run's; the
    // run is put back before the final notice reports it.
    currentRun_ = run;
    if (basin_) {
        basin_->setReloadResults(1);
        if (control_)
            basin_->setRunWindow(control_->start(), control_->end(), run->name());
    }
    // The run's messages are replaced by the lines of its log file in the project directory.
    run->readLog(directory_);
    notifyCurrentRun();
    return 0;
}

// validateRun stores a copy of run, not run itself, so the selection finds the stored copy; -1
// when there is no manager or the run is refused.
int Project::addRun(Run &run) {
    if (!runs_ || runs_->validateRun(run) != 0)
        return -1;
    notifyRunsChanged();
    return selectRun(run.name());
}

int Project::deleteRun(const std::string &name) {
    if (!runs_)
        return -1;
    // The manager frees the Run on delete, so the current run pointer is cleared first, and its
    // notice follows the runs-changed notice.
    const bool forgotten = currentRun_ && currentRun_->name() == name;
    if (forgotten)
        currentRun_ = nullptr;
    runs_->deleteRun(name);
    notifyRunsChanged();
    if (forgotten)
        notifyCurrentRun();
    return 1;
}

std::string Project::newRunName() {
    return runs_ ? runs_->uniqueRunName() : std::string();
}

// ---- notices ----

void Project::notifyBasinOpened() {
    BasinManager *basin = basin_.get();
    tell([&](ProjectObserver &o) { o.basinOpened(basin); });
    // A current run that names another basin no longer matches the open models, so it is dropped
    // and listeners are told.
    if (currentRun_ && basin_ && currentRun_->basinName() != basin_->name()) {
        currentRun_ = nullptr;
        notifyCurrentRun();
    }
}

void Project::notifyBasinClosed() {
    tell([&](ProjectObserver &o) { o.basinClosed(); });
}

void Project::notifyBasinDeleted(const std::string &name) {
    tell([&](ProjectObserver &o) { o.basinDeleted(name); });
}

void Project::notifyMetOpened() {
    PrecipManager *met = met_.get();
    tell([&](ProjectObserver &o) { o.metOpened(met); });
    if (currentRun_ && met_ && currentRun_->metName() != met_->name()) {
        currentRun_ = nullptr;
        notifyCurrentRun();
    }
}

void Project::notifyMetClosed() {
    tell([&](ProjectObserver &o) { o.metClosed(); });
}

void Project::notifyMetDeleted(const std::string &name) {
    tell([&](ProjectObserver &o) { o.metDeleted(name); });
}

void Project::notifyControlOpened() {
    ControlManager *control = control_.get();
    // The window observer follows the newly opened control, or is removed when none is open.
    controlWindow_ = control ? std::make_unique<ControlWindowObserver>(control) : nullptr;
    tell([&](ProjectObserver &o) { o.controlOpened(control); });
    if (currentRun_ && control_ && currentRun_->controlName() != control_->name()) {
        currentRun_ = nullptr;
        notifyCurrentRun();
    }
}

void Project::notifyControlClosed() {
    tell([&](ProjectObserver &o) { o.controlClosed(); });
}

void Project::notifyControlDeleted(const std::string &name) {
    tell([&](ProjectObserver &o) { o.controlDeleted(name); });
}

void Project::notifyRunsChanged() {
    RunManager *runs = runs_.get();
    tell([&](ProjectObserver &o) { o.runsChanged(runs); });
}

void Project::notifyCurrentRun() {
    // Results are rechecked first, so the computed flags are updated before listeners hear of the
    // run.
    if (basin_)
        areResultsCurrent();
    Run *run = currentRun_;
    tell([&](ProjectObserver &o) { o.currentRunChanged(run); });
}

namespace {
// Last modified before the run's compute; a model never written counts as before.
bool before(const DateTime &modified, const DateTime &computed) {
    return !modified.isDefined() || modified < computed;
}
} // namespace

// Returns 1 only when the current run's basin compute is newer than every model change and no
// model is dirty; on the way it sets the met's and the basin's computed flags.
int Project::areResultsCurrent() {
    Run *run = currentRun_;
    if (!run)
        return 0;
    // Models the run needs that are not open are opened here; their notices may drop the current
    // run, which is checked below.
    if (!control_)
        openRunControlSpecs();
    if (!basin_)
        openRunBasinModel();
    if (!met_)
        openRunMetModel();
    if (currentRun_ != run)
        return 0;
    if (control_ && met_) {
        // For example, a precipitation compute at 10:00 with the met model last modified at 10:05
        // leaves the met marked not computed.
        const DateTime &metRun = run->precipLastExecution();
        const bool computed = metRun.isDefined() && before(control_->lastModified(), metRun) &&
                              before(met_->lastModified(), metRun) && !control_->isModelDirty() &&
                              !met_->isModelDirty();
        met_->setComputed(computed ? 1 : 0);
    }
    if (!control_ || !met_ || !basin_)
        return 0;
    const DateTime &basinRun = run->basinLastExecution();
    const bool current = basinRun.isDefined() && before(control_->lastModified(), basinRun) &&
                         before(met_->lastModified(), basinRun) &&
                         before(basin_->lastModified(), basinRun) &&
                         !control_->isModelDirty() && !met_->isModelDirty() &&
                         !basin_->isModelDirty();
    basin_->setComputedAll(current ? 1 : 0);
    return current ? 1 : 0;
}

} // namespace tal
