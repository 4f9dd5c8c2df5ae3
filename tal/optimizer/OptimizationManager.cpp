// The project's optimisation manager: runs, trials, selection, the optimisation compute and
// the optimisation files.
#include "tal/optimizer/OptimizationManager.h"

#include "tal/basin/BasinManager.h"
#include "tal/core/FileCopy.h"
#include "tal/core/FilePaths.h"
#include "tal/core/FileReplace.h"
#include "tal/core/KeywordBlock.h"
#include "tal/core/Messages.h"
#include "tal/core/PairedDataRecord.h"
#include "tal/core/QorDataManager.h"
#include "tal/met/PrecipManager.h"
#include "tal/met/PrecipMethod.h"
#include "tal/project/ControlManager.h"
#include "tal/project/ProjectPaths.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tal {

namespace fs = std::filesystem;

namespace {

// Part C of the paired-data record that holds a trial's objective-function value per iteration.
// writeIterationLog stores under it and readIterationLog retrieves under it.
constexpr const char *kIterationPartC = "ITERATION-OBJECTIVE FUNCTION";

// Lower-cases byte by byte for the case-insensitive comparisons of part F and model names. The
// cast to unsigned char keeps bytes above 127 a valid argument to std::tolower.
std::string lower(std::string text) {
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Part F of a pathname "/A/B/C/D/E/F/"; empty when it has fewer parts.
std::string partF(const std::string &pathname) {
    // Skips six slashes, so `at` ends on the first character of part F. For "/A/B/C/D/E/F/" the
    // slashes sit at 0, 2, 4, 6, 8 and 10, so `at` becomes 11. The next slash is at 12, which
    // gives substr(11, 1) = "F". Without the closing seventh slash the result is empty too.
    std::size_t at = 0;
    for (int slash = 0; slash < 6; ++slash) {
        at = pathname.find('/', at);
        if (at == std::string::npos)
            return std::string();
        ++at;
    }
    const std::size_t end = pathname.find('/', at);
    return end == std::string::npos ? std::string() : pathname.substr(at, end - at);
}

// A trial id that names exactly one trial's records: an empty or wildcard id would select
// every record of the file.
bool isSpecificTrialId(const std::string &id) {
    // Accepts "Run1_3", but rejects "", "   " and any id containing '*' or '@'. A rejected id
    // makes deleteTrialFiles delete no records at all.
    return !id.empty() && id.find_first_of("*@") == std::string::npos &&
           id.find_first_not_of(' ') != std::string::npos;
}

} // namespace

// Hears the project close its basin model: the trials made for it are dropped.
class OptimizationManager::ProjectWatcher : public ProjectObserver {
public:
    // The project reference goes to the ProjectObserver base. The manager reference is kept so the
    // notification can be forwarded.
    ProjectWatcher(Project &project, OptimizationManager &manager)
        : ProjectObserver(&project), manager_(manager) {}
    // Forwards to basinModelClosing, which drops every loaded trial and tells observers. Those
    // trials were built on the closing model's elements.
    void basinClosed() override { manager_.basinModelClosing(); }

private:
    // The manager owns this watcher through watcher_, so the reference never outlives the manager.
    OptimizationManager &manager_;
};

// The permission checks only post a message, and construction goes on either way. runs_ is built
// before trials_ because the lookup lambda given to trials_ reads runs_. It reads runs_ when
// called, not when captured, so it also sees the empty RunManager that deleteFiles puts in its
// place.
OptimizationManager::OptimizationManager(Project &project) : project_(project) {
    checkPermission(runFilePath(), "Optimizer run file, %s, does not have read and write permission");
    runs_ = std::make_unique<RunManager>(runFilePath());
    runs_->setBaseName("Opt");
    checkPermission(trialFilePath(),
                    "Optimizer trial file, %s, does not have read and write permission");
    trials_ = std::make_unique<TrialList>(trialFilePath());
    trials_->setOptimizerDirectory(optimizerDirectory());
    trials_->setRunBasinLookup([this](const std::string &runName) {
        Run *run = runs_->findRun(runName);
        return run ? run->basinName() : std::string();
    });
    // Built last, so a basin-closed notification can only reach a manager whose runs and trials
    // already exist.
    watcher_ = std::make_unique<ProjectWatcher>(project, *this);
}

// Observers are sent managerClosing from a copy of the list, cleared first. An observer that calls
// detach inside the callback then does not disturb the loop.
OptimizationManager::~OptimizationManager() {
    // The windows that still watch the manager let go of it and of its trials.
    const auto watching = observers_;
    observers_.clear();
    for (OptimizationManagerObserver *o : watching)
        o->managerClosing();
    // The watcher goes first so no basinClosed arrives mid-teardown. trial_ and entry_ point into
    // objects owned by trials_, so they are nulled before trials_ is destroyed.
    watcher_.reset();
    trial_ = nullptr;
    entry_ = nullptr;
    trials_.reset();
    runs_.reset();
}

// Reports only a file that exists but cannot be both read and written. A missing file is normal
// for a new project and passes silently, and the error_code keeps fs::exists from throwing.
void OptimizationManager::checkPermission(const std::string &path, const char *format) {
    std::error_code ec;
    if (fs::exists(path, ec) && ::access(path.c_str(), R_OK | W_OK) != 0)
        postMessage1(format, path, kSeverityError, kMessageNotice);
}

// ---- names ----

std::string OptimizationManager::optimizerDirectory() const {
    // Every optimisation file of the project lives in this one subdirectory of the project
    // directory.
    return joinPath(project_.projectDirectory(), "optimizer");
}

std::string OptimizationManager::runFilePath() const {
    // The run file is named after the project, so a renamed or copied project needs the renaming
    // done in copyToOptimizerDirectory.
    return joinPath(optimizerDirectory(), makeFileName(project_.name(), ".optrun"));
}

std::string OptimizationManager::trialFilePath() const {
    return joinPath(optimizerDirectory(), makeFileName(project_.name(), ".trial"));
}

// Joins the run name and the trial number. Run "Run1" with number 3 gives "Run1_3". It is empty
// with no run or a number of zero or below. The id is used as part F of the trial's data records.
std::string OptimizationManager::trialId() const {
    if (!run_ || number_ <= 0)
        return std::string();
    return run_->name() + "_" + std::to_string(number_);
}

// Location plus trial id, e.g. "Gage2_Run1_3". With no run selected this gives "Gage2_", and with
// no location it gives "Unknown".
std::string OptimizationManager::trialName() const {
    if (location_.empty())
        return "Unknown";
    return location_ + "_" + trialId();
}

// Only a bare file name is joined onto the optimizer directory. Anything else yields an empty
// path, which the readers, writers and deleters treat as "no file".
std::string OptimizationManager::trialFilePathOf(const TrialEntry &entry) const {
    if (!isBareFileName(entry.optimizerFile))
        return std::string();
    return joinPath(optimizerDirectory(), entry.optimizerFile);
}

// Creates the directory first so a first save can succeed. Returns the number of files that failed
// to write, 0 to 2.
int OptimizationManager::saveRunsAndTrials() {
    std::error_code ec;
    fs::create_directories(optimizerDirectory(), ec);
    int errors = 0;
    if (runs_->isModified() && runs_->writeRunFile(runFilePath(), 0) != 0)
        ++errors;
    // The trial list's modified flag is cleared here only after a successful write, so a failed
    // write is retried by the next save.
    if (trials_->isModified()) {
        if (trials_->writeFile() != 0)
            ++errors;
        else
            trials_->setModified(0);
    }
    return errors;
}

// ---- observers ----

void OptimizationManager::attach(OptimizationManagerObserver *observer) {
    // No duplicate check: an observer attached twice is told twice. detach removes every copy.
    observers_.push_back(observer);
}

void OptimizationManager::detach(OptimizationManagerObserver *observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer),
                     observers_.end());
}

// ---- selection ----

void OptimizationManager::rebuildLocations() {
    // The candidate locations are the open basin model's elements with an observed gage. With no
    // basin open the list is empty.
    BasinManager *basin = project_.currentBasinModel();
    locations_ = basin ? basin->getObservedGageElements() : std::vector<std::string>{};
}

void OptimizationManager::rebuildTrialNumbers() {
    // The numbers are kept in trial-list order, so the callers' numbers_.back() is the last-listed
    // trial of this location and run. The list is empty when no run is selected.
    numbers_.clear();
    if (!run_)
        return;
    for (const auto &e : trials_->entries())
        if (e->location == location_ && e->run == run_->name())
            numbers_.push_back(e->number);
}

// Frees every entry's BasinOptimizer but keeps the entries, so a later loadTrial rebuilds from the
// optimizer file. entry_ is left in place.
void OptimizationManager::dropLoadedTrials(bool tellClosing) {
    for (const auto &e : trials_->entries()) {
        if (!e->trial)
            continue;
        // Every trial dropped is told, not only the current one: windows may show another.
        if (tellClosing)
            tell([&](OptimizationManagerObserver &o) { o.trialClosing(e->trial.get()); });
        if (e->trial.get() == trial_)
            trial_ = nullptr;
        e->trial.reset();
    }
    // Cleared unconditionally, because no loaded trial remains for trial_ to name.
    trial_ = nullptr;
}

// On failure run_ is left null, so later calls see no run selected.
int OptimizationManager::selectRun(const std::string &name) {
    run_ = runs_->findRun(name);
    if (!run_) {
        postMessage1("Cannot find optimization run configuration: %s", name, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    BasinManager *basin = project_.currentBasinModel();
    // Trials built on the previous basin model hold its elements, so they are released before
    // another model is opened.
    if (!basin || basin->name() != run_->basinName()) {
        dropLoadedTrials(true);
        project_.openBasinModel(run_->basinName());
    }
    // Checked after the open attempt, because openBasinModel may fail to produce a model.
    if (!project_.currentBasinModel()) {
        postMessage1("Basin %s was not successfully opened", run_->basinName(), kSeverityError,
                     kMessageNotice);
        return -1;
    }
    rebuildLocations();
    ControlManager *control = project_.currentControlSpecs();
    // A control specification opened here sets controlReopened_. selectBasin later uses that flag
    // to copy the control window into a newly made trial.
    if (!control || control->name() != run_->controlName()) {
        project_.openControlSpecs(run_->controlName());
        controlReopened_ = 1;
    }
    run_->readLog(optimizerDirectory());
    return 0;
}

// Keeps the current location if the run's basin has it, and otherwise takes the first observed
// location. It then loads the last-listed trial there, or makes a new one when none exists.
int OptimizationManager::selectBasin(const std::string &runName) {
    if (const int r = selectRun(runName); r != 0)
        return r;
    if (std::find(locations_.begin(), locations_.end(), location_) == locations_.end()) {
        if (locations_.empty()) {
            postMessage1("No components with observed hydrograph available for basin %s",
                         project_.currentBasinModel()->name(), kSeverityError, kMessageNotice);
            return -1;
        }
        location_ = locations_.front();
    }
    rebuildTrialNumbers();
    if (!numbers_.empty()) {
        number_ = numbers_.back();
        return loadTrial();
    }
    const int made = newTrial();
    // Only a trial made here takes the control window as its objective window. The flag is
    // consumed only when that happens.
    if (controlReopened_ && trial_ && project_.currentControlSpecs()) {
        trial_->setStartTime(project_.currentControlSpecs()->start());
        trial_->setEndTime(project_.currentControlSpecs()->end());
        controlReopened_ = 0;
    }
    return made;
}

// The name is not checked against locations_. A location without trials for the current run gets a
// new one.
int OptimizationManager::selectLocation(const std::string &name) {
    location_ = name;
    rebuildTrialNumbers();
    if (numbers_.empty())
        return newTrial();
    number_ = numbers_.back();
    return loadTrial();
}

// loadTrial finds the entry for (location_, run_, number) or appends a new one.
int OptimizationManager::selectTrialNumber(int number) {
    number_ = number;
    return loadTrial();
}

// Observers let go of the outgoing trial before anything changes. A null entry clears the whole
// selection and announces that no trial is current.
int OptimizationManager::selectTrial(TrialEntry *entry) {
    if (entry_ && entry_->trial)
        tell([&](OptimizationManagerObserver &o) { o.trialClosing(entry_->trial.get()); });
    if (!entry) {
        entry_ = nullptr;
        trial_ = nullptr;
        location_.clear();
        run_ = nullptr;
        number_ = 0;
        tell([&](OptimizationManagerObserver &o) { o.currentTrialChanged(nullptr); });
        return 0;
    }
    entry_ = entry;
    location_ = entry->location;
    number_ = entry->number;
    // Opens the entry's basin model and control specifications if needed. This may release every
    // loaded trial, including this entry's.
    selectRun(entry->run);
    if (!entry->trial)
        if (BasinManager *basin = project_.currentBasinModel())
            if (HydrologicElement *e = basin->getElement(location_))
                entry->trial = std::make_unique<BasinOptimizer>(*basin, *e);
    trial_ = entry->trial.get();
    int result = 0;
    // A parameter count of zero marks a trial whose optimizer file has not been read yet. A trial
    // already read keeps its in-memory edits.
    if (trial_ && trial_->parameterCount() == 0) {
        const std::string path = trialFilePathOf(*entry);
        checkPermission(path, "Optimizer file, %s, does not have read and write permission");
        result = readTrialFile(path);
    }
    if (trial_) {
        trial_->setReloadResults(trial_->isOptimized());
        if (ControlManager *c = project_.currentControlSpecs())
            trial_->setElementWindows(c->start(), c->end(), entry->trialId);
    }
    tell([&](OptimizationManagerObserver &o) { o.currentTrialChanged(entry_); });
    return result;
}

// Picks a selection lazily on first use. With a run selected it loads that run's trial. Otherwise
// it takes the first trial whose run uses the open basin model, and failing that the first run.
// When still no entry exists, it loads or makes a trial at the first observed location.
TrialEntry *OptimizationManager::currentTrialEntry() {
    if (!entry_) {
        if (run_) {
            loadTrial();
        } else {
            if (BasinManager *basin = project_.currentBasinModel()) {
                for (const auto &e : trials_->entries()) {
                    Run *run = runs_->findRun(e->run);
                    if (run && run->basinName() == basin->name()) {
                        selectTrial(e.get());
                        break;
                    }
                }
            } else if (!runs_->runs().empty()) {
                run_ = runs_->runs().front().get();
            }
            // selectRun may open the run's basin model and control specifications. Its success is
            // what makes the basin-name lookup in the message below valid.
            if (run_ && !entry_ && selectRun(run_->name()) == 0) {
                if (location_.empty() && !locations_.empty())
                    location_ = locations_.front();
                if (!location_.empty()) {
                    rebuildTrialNumbers();
                    if (numbers_.empty()) {
                        newTrial();
                    } else {
                        number_ = numbers_.back();
                        loadTrial();
                    }
                } else {
                    postMessage1("No components with observed hydrograph available for basin %s",
                                 project_.currentBasinModel()->name(), kSeverityError,
                                 kMessageNotice);
                }
            }
        }
    }
    return entry_;
}

// May have side effects: selecting a run, opening models, or even making and appending a new
// trial.
BasinOptimizer *OptimizationManager::currentTrial() {
    currentTrialEntry();
    return trial_;
}

// ---- trials ----

int OptimizationManager::loadTrial() {
    // Finds or appends the entry for (location_, run_, number_). An existing entry gets its id
    // refreshed, since a run rename changes trialId().
    if (entry_ && entry_->trial)
        tell([&](OptimizationManagerObserver &o) { o.trialClosing(entry_->trial.get()); });
    if (!run_) {
        postMessage("Run configuration is not defined", kSeverityError, kMessageNotice);
        return -1;
    }
    TrialEntry *entry = trials_->find(location_, run_->name(), number_);
    if (entry) {
        entry->trialId = trialId();
    } else {
        auto made = std::make_unique<TrialEntry>();
        made->location = location_;
        made->run = run_->name();
        made->number = number_;
        made->name = trialName();
        made->optimizerFile = makeFileName(made->name, ".optim");
        made->trialId = trialId();
        entry = trials_->append(std::move(made));
    }
    entry_ = entry;
    // Records the project computes from now on take the trial id as part F. For example, run
    // "Run1" number 2 gives "Run1_2".
    QorDataManager::setDefaultPartF(entry_->trialId);
    if (entry_->trial) {
        trial_ = entry_->trial.get();
    } else {
        BasinManager *basin = project_.currentBasinModel();
        HydrologicElement *element = basin ? basin->getElement(location_) : nullptr;
        // Without the element there is nothing to optimise. The entry stays in the list, but no
        // trial is current.
        if (!element) {
            postMessage2("Cannot find location %s in basin model %s", location_,
                         basin ? basin->name() : std::string(), kSeverityError, kMessageNotice);
            trial_ = nullptr;
            return -1;
        }
        entry_->trial = std::make_unique<BasinOptimizer>(*basin, *element);
        trial_ = entry_->trial.get();
    }
    int result = 0;
    // Only a trial that has not read its file yet reads it. A new trial with no file yet reads
    // nothing and returns 0.
    if (trial_->parameterCount() == 0) {
        const std::string path = trialFilePathOf(*entry_);
        checkPermission(path, "Optimizer file, %s, does not have read and write permission");
        result = readTrialFile(path);
    }
    trial_->setReloadResults(trial_->isOptimized());
    if (ControlManager *c = project_.currentControlSpecs())
        trial_->setElementWindows(c->start(), c->end(), entry_->trialId);
    tell([&](OptimizationManagerObserver &o) { o.currentTrialChanged(entry_); });
    return result;
}

// The number is one more than the largest number of this run at any location, so numbers are
// unique per run. For example, with Run1 trials 1 at GageA and 3 at GageB, the next is 4 at
// either.
int OptimizationManager::newTrial() {
    if (!run_) {
        postMessage("Run configuration is not defined", kSeverityError, kMessageNotice);
        return -1;
    }
    int largest = 0;
    for (const auto &e : trials_->entries())
        if (e->run == run_->name())
            largest = std::max(largest, e->number);
    number_ = largest + 1;
    // Appended directly so selectors see the new number without a rebuild.
    numbers_.push_back(number_);
    auto made = std::make_unique<TrialEntry>();
    made->location = location_;
    made->run = run_->name();
    made->number = number_;
    // A new trial at the same location starts as a copy of the current trial's settings.
    // Elsewhere, loadTrial builds a fresh one from the basin element.
    if (trial_ && trial_->location() && trial_->location()->name() == location_)
        made->trial = std::make_unique<BasinOptimizer>(*trial_);
    made->name = trialName();
    made->optimizerFile = makeFileName(made->name, ".optim");
    made->trialId = trialId();
    entry_ = trials_->append(std::move(made));
    trial_ = entry_->trial.get();
    QorDataManager::setDefaultPartF(entry_->trialId);
    // Finds the entry just appended under the same (location, run, number). It builds the
    // optimizer if none was copied, reads any file, sets the element windows and announces the
    // trial.
    loadTrial();
    trials_->markIndexStale();
    tell([&](OptimizationManagerObserver &o) {
        o.trialsChanged(trials_.get());
        o.currentTrialChanged(entry_);
    });
    return 0;
}

// entry_ is cleared before the entry leaves the list so it never names a removed entry. The files
// are deleted first because that step reads the entry's fields.
void OptimizationManager::removeEntry(TrialEntry *entry) {
    if (entry == entry_) {
        entry_ = nullptr;
    }
    deleteTrialFiles(*entry);
    trials_->remove(entry);
}

// Returns -1 when no such trial exists. When the deleted trial was current, the next one comes
// from the same location and run, then the same location, then the first trial in the list, and
// otherwise nothing.
int OptimizationManager::deleteTrial(const std::string &location, const std::string &runName,
                                     int number) {
    TrialEntry *entry = trials_->find(location, runName, number);
    if (!entry)
        return -1;
    removeEntry(entry);
    if (!entry_) {
        TrialEntry *next = nullptr;
        for (const auto &e : trials_->entries())
            if (e->location == location && e->run == runName) {
                next = e.get();
                break;
            }
        if (!next)
            for (const auto &e : trials_->entries())
                if (e->location == location) {
                    next = e.get();
                    break;
                }
        if (next) {
            selectTrial(next);
        } else {
            // Cleared so that the next selection starts from the chosen entry's own run.
            run_ = nullptr;
            if (!trials_->entries().empty())
                selectTrial(trials_->entries().front().get());
            else
                selectTrial(nullptr);
        }
    }
    rebuildTrialNumbers();
    trials_->markIndexStale();
    tell([&](OptimizationManagerObserver &o) { o.trialsChanged(trials_.get()); });
    return 0;
}

// A file that is already gone is not an error. Any other removal failure is logged as a note and
// makes the result -1, but record deletion still goes ahead.
int OptimizationManager::deleteTrialFiles(TrialEntry &entry) {
    int status = 0;
    const std::string path = trialFilePathOf(entry);
    if (!path.empty()) {
        std::error_code ec;
        if (!fs::remove(path, ec) && ec && ec != std::errc::no_such_file_or_directory) {
            postMessage1("Cannot delete file: %s", path, kSeverityNote, kMessageLog);
            status = -1;
        }
    }
    // Every record of this trial, and only of this trial: the part F must be the id itself.
    const std::string id = entry.trialId;
    // Every pathname the catalogue returns is compared with the id case-insensitively on part F.
    // So id "Run1_2" also matches records with part F "run1_2".
    if (isSpecificTrialId(id) && !project_.defaultKstFile().empty()) {
        QorDataManager store;
        if (store.openFile(project_.defaultKstFile(), 1) == 0) {
            const std::string wanted = lower(id);
            for (const std::string &pathname : store.catalogue("", "", "", "", "", ""))
                if (lower(partF(pathname)) == wanted)
                    store.deleteRecord(pathname);
        }
    }
    // Observers are told while the object still exists, then the pointer is released. trial_ is
    // nulled if it named this trial.
    if (entry.trial) {
        // The windows of a trial that is not the current one hold it too: all are told.
        tell([&](OptimizationManagerObserver &o) { o.trialClosing(entry.trial.get()); });
        if (entry.trial.get() == trial_)
            trial_ = nullptr;
        entry.trial.reset();
    }
    return status;
}

// The description lives in the trial list and in the optimizer file header, so both are marked for
// saving.
void OptimizationManager::setTrialDescription(const std::string &text) {
    if (!entry_)
        return;
    entry_->description = text;
    trials_->setModified(1);
    if (trial_)
        trial_->setSaveNeeded(1);
}

// Clearing the manager's flag also clears the trial's save-needed flag.
void OptimizationManager::setModified(int flag) {
    modified_ = flag;
    if (trial_)
        trial_->setSaveNeeded(flag);
}

// Sticky: once the trial needs saving, modified_ stays 1 until setModified(0), even after the
// trial's own flag is cleared.
int OptimizationManager::isModified() {
    if (trial_ && trial_->needsSaving())
        modified_ = 1;
    return modified_;
}

void OptimizationManager::setResultsOutOfDate(int flag) {
    if (trial_)
        trial_->setResultsOutOfDate(flag);
}

// Prefers the stored entry's name and id over the derived ones. The block ends with "End:" and is
// read back by the header branch of readTrialFile.
void OptimizationManager::writeTrialHeader(std::ostream &out) {
    out << "Trial Name: " << (entry_ ? entry_->name : trialName()) << '\n';
    out << "     Trial ID: " << (entry_ ? entry_->trialId : trialId()) << '\n';
    out << "     Optimization Run: " << (run_ ? run_->name() : std::string()) << '\n';
    out << "     Location: " << location_ << '\n';
    out << "     Trial Number: " << number_ << '\n';
    out << "     Description: " << (entry_ ? entry_->description : std::string()) << '\n';
    out << "End: \n";
}

// Builds the whole file in memory and writes it in one replaceFile call, so a failed parameter
// save leaves the old file untouched. Every failure sets save-needed again, so the trial stays
// dirty.
int OptimizationManager::writeTrialFile(bool withResults) {
    if (!trial_ || !entry_)
        return -1;
    const std::string path = trialFilePathOf(*entry_);
    if (path.empty()) {
        postMessage1("Cannot write optimizer file for trial %s", entry_->name, kSeverityError,
                     kMessageNotice);
        return -1;
    }
    checkPermission(path, "Optimizer file, %s, does not have read and write permission");
    std::ostringstream out;
    writeTrialHeader(out);
    if (const int r = trial_->saveValues(out, withResults ? 1 : 0); r != 0) {
        trial_->setSaveNeeded(1);
        return r;
    }
    std::error_code ec;
    fs::create_directories(optimizerDirectory(), ec);
    if (!replaceFile(path, out.str())) {
        trial_->setSaveNeeded(1);
        postMessage1("Cannot write optimizer file: %s", path, kSeverityError, kMessageNotice);
        return -1;
    }
    return 0;
}

// Writes nothing unless the trial needs saving. Results are included only when they are not out of
// date. The return value sums the error results of both writes.
int OptimizationManager::saveTrial() {
    if (!trial_ || !trial_->needsSaving())
        return 0;
    int result = writeTrialFile(!trial_->resultsOutOfDate());
    if (trials_->isModified()) {
        const int written = trials_->writeFile();
        if (written == 0)
            trials_->setModified(0);
        result += written;
    }
    return result;
}

// Forces save-needed so the file is written with results. Only on success are the results marked
// current and the modified flags cleared.
int OptimizationManager::saveTrialResults() {
    if (!trial_)
        return -1;
    trial_->setSaveNeeded(1);
    const int result = writeTrialFile(true);
    if (result == 0) {
        trial_->setResultsOutOfDate(0);
        setModified(0);
    }
    return result;
}

// A missing path or an unopenable file gives 0, since a new trial has no file yet. Unrecognised
// lines are reported and make the result -1, but what was read is kept.
int OptimizationManager::readTrialFile(const std::string &path) {
    if (path.empty())
        return 0;
    std::ifstream in(path);
    if (!in)
        return 0;
    int reported = 0;
    bool found = false;
    KeywordList block;
    while (readKeywordBlock(in, block) > 0) {
        KeywordLine &head = block.front();
        if (head.key == "optimizelocation") {
            head.used = 1;
            // The location block can also carry result keys. Only once its parameters were read
            // are later "results" blocks accepted.
            if (trial_ && trial_->readParameterKeys(block) == 0) {
                trial_->readResultKeys(block);
                found = true;
            }
        } else if (head.key == "results") {
            if (found) {
                head.used = 1;
                trial_->readResultKeys(block);
            }
        } else {
            // Any other block is treated as the header: the description is taken and the header
            // keys are marked used. Everything else in it is reported below.
            for (KeywordLine &line : block) {
                static const char *kAccepted[] = {"trialname", "optimizationrun", "location",
                                                  "trialnumber", "trialid", "end"};
                if (line.key == "description") {
                    line.used = 1;
                    if (entry_)
                        entry_->description = line.value;
                    if (trial_)
                        trial_->setSaveNeeded(1);
                } else if (std::find(std::begin(kAccepted), std::end(kAccepted), line.key) !=
                           std::end(kAccepted)) {
                    line.used = 1;
                }
            }
        }
        for (const KeywordLine &line : block)
            if (!line.used) {
                postMessage2("Unrecognized parameter for %s;  %s", head.value,
                             line.key + ": " + line.value, kSeverityListLine, kMessageList);
                ++reported;
            }
    }
    return reported ? -1 : 0;
}

// ---- runs ----

int OptimizationManager::addRun(Run &run) {
    // Observers hear of the run list only when validateRun reports success.
    const int result = runs_->validateRun(run);
    if (result == 0)
        tell([&](OptimizationManagerObserver &o) { o.runsChanged(runs_.get()); });
    return result;
}

// Rescans from the start after each removal because removeEntry changes the list. Ends when no
// trial of the run is left.
int OptimizationManager::deleteRun(const std::string &name) {
    for (;;) {
        TrialEntry *entry = nullptr;
        for (const auto &e : trials_->entries())
            if (e->run == name) {
                entry = e.get();
                break;
            }
        if (!entry)
            break;
        removeEntry(entry);
    }
    // Cleared so run_ never names the run that runs_->deleteRun removes below.
    if (run_ && run_->name() == name)
        run_ = nullptr;
    if (!entry_) {
        run_ = nullptr;
        if (!trials_->entries().empty())
            selectTrial(trials_->entries().front().get());
    }
    const int result = runs_->deleteRun(name);
    tell([&](OptimizationManagerObserver &o) {
        o.runsChanged(runs_.get());
        o.trialsChanged(trials_.get());
    });
    return result;
}

namespace {

// Returns the first run whose chosen name field matches case-insensitively, or null.
template <typename Field>
Run *runWhere(RunManager &runs, const std::string &name, Field field) {
    const std::string wanted = lower(name);
    for (const auto &run : runs.runs())
        if (lower(field(*run)) == wanted)
            return run.get();
    return nullptr;
}

} // namespace

// A model renamed in the project keeps its optimisation runs; the run list is written with the
// manager's other files.
void OptimizationManager::renameBasinInRuns(const std::string &oldName,
                                            const std::string &newName) {
    // The rename is passed to the run manager. Nothing is written here.
    runs_->renameBasinInRuns(oldName, newName);
}
void OptimizationManager::renameMetInRuns(const std::string &oldName, const std::string &newName) {
    runs_->renameMetInRuns(oldName, newName);
}
void OptimizationManager::renameControlInRuns(const std::string &oldName,
                                              const std::string &newName) {
    runs_->renameControlInRuns(oldName, newName);
}

// True when any run names this basin model, ignoring case.
bool OptimizationManager::usesBasin(const std::string &name) {
    return runWhere(*runs_, name, [](Run &r) { return r.basinName(); }) != nullptr;
}
bool OptimizationManager::usesMet(const std::string &name) {
    return runWhere(*runs_, name, [](Run &r) { return r.metName(); }) != nullptr;
}
bool OptimizationManager::usesControl(const std::string &name) {
    return runWhere(*runs_, name, [](Run &r) { return r.controlName(); }) != nullptr;
}

// The name is copied before deleteRun because the Run it comes from is destroyed during the call.
// The lookup repeats until no run matches, and the result is always 0.
int OptimizationManager::deleteRunsOfBasinModel(const std::string &name) {
    while (Run *run = runWhere(*runs_, name, [](Run &r) { return r.basinName(); }))
        deleteRun(std::string(run->name()));
    return 0;
}

int OptimizationManager::deleteRunsOfMetModel(const std::string &name) {
    while (Run *run = runWhere(*runs_, name, [](Run &r) { return r.metName(); }))
        deleteRun(std::string(run->name()));
    return 0;
}

int OptimizationManager::deleteRunsOfControlSpecs(const std::string &name) {
    while (Run *run = runWhere(*runs_, name, [](Run &r) { return r.controlName(); }))
        deleteRun(std::string(run->name()));
    return 0;
}

std::string OptimizationManager::newRunName() {
    return runs_->uniqueRunName();
}

// ---- the optimisation compute ----

int OptimizationManager::computeTrial() {
    // The trial id is set as the default part F so the compute's records belong to this trial.
    // Optimization mode is turned off again whatever computeRun returns.
    if (!run_) {
        postMessage("Could not find run configuration", kSeverityError, kMessageNotice);
        return -1;
    }
    if (entry_)
        QorDataManager::setDefaultPartF(entry_->trialId);
    project_.setOptimizationMode(1);
    const int result = project_.computeRun(1);
    project_.setOptimizationMode(0);
    return result;
}

// The met model is always handed to the trial; the gridded method is only cleared.
void OptimizationManager::setTrialMetModel(PrecipManager *met) {
    if (!trial_)
        return;
    trial_->setMetModel(met);
    // A meteorologic model without gridded precipitation leaves the trial none of an earlier
    // one.
    if (!met || met->precipMethodCode() != kGriddedPrecipMethod)
        trial_->setGriddedPrecipMethod(nullptr, std::string());
}

// An empty grid-cell file name is passed on as an empty path, not as the project directory.
void OptimizationManager::setGriddedPrecipMethod(GriddedPrecipMethod *method) {
    // The trial's gridded subbasins read their cells from the basin model's grid-cell file,
    // a file of the project directory, when the search starts.
    BasinManager *basin = project_.currentBasinModel();
    if (!trial_ || !basin)
        return;
    const std::string &cells = basin->gridCellFileName();
    trial_->setGriddedPrecipMethod(
        method, cells.empty() ? std::string() : joinPath(project_.projectDirectory(), cells));
}

// Zero with no current trial.
int OptimizationManager::estimatedComputeCount() {
    return trial_ ? trial_->estimatedComputeCount() : 0;
}

// Counts the problems found and returns 1 when there is no trial. For example, a start after the
// end that is also before the control start gives 2, plus whatever validatePercentMissing adds.
int OptimizationManager::validateObjectiveWindow() {
    if (!trial_)
        return 1;
    int count = 0;
    const DateTime &start = trial_->startTime();
    const DateTime &end = trial_->endTime();
    if (start > end) {
        postMessage("Objective function start time is after objective function end time",
                    kSeverityError, kMessageList);
        ++count;
    }
    if (ControlManager *control = project_.currentControlSpecs()) {
        if (start < control->start()) {
            postMessage("Objective function start time is before control specifications start "
                        "time",
                        kSeverityError, kMessageList);
            ++count;
        }
        if (end > control->end()) {
            postMessage("Objective function end time is after control specifications end time",
                        kSeverityError, kMessageList);
            ++count;
        }
    } else {
        postMessage("Control specifications are not open; the objective window cannot be checked",
                    kSeverityError, kMessageList);
        ++count;
    }
    return count + trial_->validatePercentMissing();
}

// The x values number the iterations from 1, so three stored values get x = 1, 2, 3. No values
// means nothing is stored and 0 is returned.
int OptimizationManager::writeIterationLog() {
    if (!trial_)
        return -1;
    const std::vector<double> &y = trial_->iterationValues();
    const int n = static_cast<int>(y.size());
    if (n <= 0)
        return 0;
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] = i + 1;
    PairedDataRecord record;
    record.setPartB(trial_->name());
    record.setPartC(kIterationPartC);
    record.setXType("UNT");
    record.setXUnits("");
    record.setYType("UNT");
    record.setYUnits("");
    const int stored = record.store(x.data(), y.data(), n, 1);
    if (stored != 0)
        postMessage1("Cannot write the iteration log of trial %s", trialName(), kSeverityError,
                     kMessageList);
    return stored;
}

// Both vectors are emptied first and filled only when retrieve gives a positive count and both
// arrays. The count is returned either way.
int OptimizationManager::readIterationLog(std::vector<double> &x, std::vector<double> &y) {
    x.clear();
    y.clear();
    PairedDataRecord record;
    record.setPartB(location_);
    record.setPartC(kIterationPartC);
    const double *xs = nullptr;
    const double *ys = nullptr;
    const int n = record.retrieve(xs, ys);
    if (n > 0 && xs && ys) {
        x.assign(xs, xs + n);
        y.assign(ys, ys + n);
    }
    return n;
}

// Runs in order: refresh the trial from the basin, reset the windows, validate, attach progress
// reporters and run prepare. On success it writes the iteration log, computes sensitivities,
// applies the optimised values and saves. A failed validation returns its error count.
int OptimizationManager::optimize() {
    if (!trial_) {
        postMessage("Could not find optimization manager", kSeverityError, kMessageNotice);
        return -1;
    }
    if (BasinManager *basin = project_.currentBasinModel())
        trial_->updateFromBasin(*basin);
    // Taking over the basin's data resets the copies' windows: the trial's run window again.
    if (ControlManager *c = project_.currentControlSpecs())
        trial_->setElementWindows(c->start(), c->end(), entry_ ? entry_->trialId : trialId());
    if (const int errors = validateObjectiveWindow(); errors != 0)
        return errors;
    // The copies report their computes to the basin model as its own elements do.
    std::vector<std::unique_ptr<ElementProgressObserver>> progress;
    // The reporters live only until optimize returns, which covers the whole search.
    for (const auto &e : trial_->elements())
        progress.push_back(std::make_unique<ElementProgressObserver>(e.get(), &trial_->basin()));
    int result = trial_->prepare();
    // Marked stale whatever prepare returned.
    trials_->markIndexStale();
    if (result == 0) {
        writeIterationLog();
        trial_->computeSensitivities();
        trial_->applyOptimizedValues();
        // Results that could not be saved are a failed optimisation for the user.
        result = saveTrialResults();
    }
    return result;
}

// ---- locations ----

int OptimizationManager::addLocation(const std::string &name) {
    if (std::find(locations_.begin(), locations_.end(), name) != locations_.end())
        return 0;
    BasinManager *basin = project_.currentBasinModel();
    HydrologicElement *element = basin ? basin->getElement(name) : nullptr;
    if (!element || !element->hasObservedGage())
        return -1;
    locations_.push_back(name);
    if (location_.empty())
        selectLocation(name);
    tell([](OptimizationManagerObserver &o) { o.locationsChanged(); });
    return 0;
}

// An unknown name gives 0 silently. Every trial at the location is removed, files and records
// included. If the current one went, the first remaining trial is selected.
int OptimizationManager::removeLocation(const std::string &name) {
    const auto it = std::find(locations_.begin(), locations_.end(), name);
    if (it == locations_.end())
        return 0;
    locations_.erase(it);
    for (;;) {
        TrialEntry *entry = nullptr;
        for (const auto &e : trials_->entries())
            if (e->location == name) {
                entry = e.get();
                break;
            }
        if (!entry)
            break;
        removeEntry(entry);
    }
    if (!entry_) {
        location_.clear();
        if (!trials_->entries().empty())
            selectTrial(trials_->entries().front().get());
    }
    tell([&](OptimizationManagerObserver &o) {
        o.locationsChanged();
        o.trialsChanged(trials_.get());
    });
    return 0;
}

// Called through ProjectWatcher when the project closes its basin model.
void OptimizationManager::basinModelClosing() {
    dropLoadedTrials(true);
}

// ---- the project's optimisation files ----

std::vector<std::string> OptimizationManager::fileList() const {
    std::vector<std::string> files;
    const std::string dir = optimizerDirectory();
    for (const auto &e : trials_->entries())
        if (isBareFileName(e->optimizerFile))
            files.push_back(joinPath(dir, e->optimizerFile));
    for (const auto &run : runs_->runs()) {
        const std::string &log = run->logFileField();
        if (isBareFileName(log))
            files.push_back(joinPath(dir, log));
    }
    files.push_back(trialFilePath());
    files.push_back(runFilePath());
    return files;
}

// Files already missing are not counted as failures. Every modified flag is cleared afterwards, so
// a later save cannot recreate the deleted files.
int OptimizationManager::deleteFiles() {
    int failures = 0;
    for (const std::string &path : fileList()) {
        std::error_code ec;
        if (!fs::remove(path, ec) && ec && ec != std::errc::no_such_file_or_directory) {
            postMessage1("Cannot delete file: %s", path, kSeverityNote, kMessageLog);
            ++failures;
        }
    }
    for (const auto &run : runs_->runs())
        run->setModified(0);
    trials_->setModified(0);
    setModified(0);
    // The runs' own flag is only cleared by a write: write nothing, but to nowhere.
    runs_ = std::make_unique<RunManager>(std::string());
    runs_->setBaseName("Opt");
    // The old Run objects went with the replaced RunManager, so run_ is cleared.
    run_ = nullptr;
    return failures;
}

// Copies into the new project's optimizer directory. The trial list and run file are renamed after
// the new project, optimizer files keep their names and logs are skipped. Returns the failure
// count, or -1 once more than ten copies have failed.
int OptimizationManager::copyToOptimizerDirectory(const std::string &newProjectName,
                                                  const std::string &newProjectDirectory) {
    if (trials_->entries().empty() && runs_->runs().empty())
        return 0;
    const std::string target = joinPath(newProjectDirectory, "optimizer");
    std::error_code ec;
    fs::create_directories(target, ec);
    // A directory that cannot be made is reported, but copying is still attempted.
    if (ec && !fs::is_directory(target))
        postMessage1("Unable to access or create directory: %s", target, kSeverityError,
                     kMessageNotice);
    int failed = 0;
    for (const std::string &source : fileList()) {
        std::string directory, name;
        splitPath(source, directory, name);
        std::string destinationName = name;
        if (name.find(".trial") != std::string::npos)
            destinationName = makeFileName(newProjectName, ".trial");
        else if (name.find(".optrun") != std::string::npos)
            destinationName = makeFileName(newProjectName, ".optrun");
        else if (name.find(".log") != std::string::npos)
            continue;
        const std::string destination = joinPath(target, destinationName);
        // Sources that do not exist, such as a trial never saved, are skipped without counting.
        if (!fs::exists(source, ec))
            continue;
        const int copied = copyFile(source, destination);
        if (copied == 0)
            continue;
        ++failed;
        postMessage2(copied == 28 ? "Insufficient disk space to copy file %s to %s"
                                  : "Cannot copy file %s to %s",
                     source, destination, kSeverityNote, kMessageNotice);
        if (failed > 10) {
            postMessage1("Unable to copy project files to directory %s", target,
                         kSeverityError, kMessageNotice);
            return -1;
        }
    }
    return failed;
}

// Registers a factory that builds one OptimizationManager for each project it is given.
void registerOptimization() {
    setOptimizationServiceMaker(
        [](Project &project) { return std::make_unique<OptimizationManager>(project); });
}

} // namespace tal
