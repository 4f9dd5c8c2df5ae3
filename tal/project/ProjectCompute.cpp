// The compute of a run: the run's models made current, the run log, the checks of the models
// against each other, the meteorologic compute, the basin compute (split at a saved state),
// progress, and the optimisation mode in which the optimisation manager computes the basin.
#include "tal/basin/BasinManager.h"
#include "tal/basin/CurrentProject.h"
#include "tal/basin/GriddedSubbasin.h"
#include "tal/core/ComputeStop.h"
#include "tal/core/EndLine.h"
#include "tal/core/FilePaths.h"
#include "tal/core/FileReplace.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/TimeSeries.h"
#include "tal/met/FrequencyStorm.h"
#include "tal/met/GriddedPrecip.h"
#include "tal/met/PrecipManager.h"
#include "tal/met/SCSStorm.h"
#include "tal/project/BasinStates.h"
#include "tal/project/OptimizationService.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectPaths.h"

#include <algorithm>
#include <climits>
#include <unistd.h>

namespace tal {

namespace {

// A time as the run log writes it: date style 2, a comma, two blanks and the time; the date
// alone for a time of day granularity.
std::string logTime(const DateTime &time) {
    if (time.granularity() == kGranularityDay)
        return time.dateText(kDateStyleDayMonthYear);
    return time.dateText(kDateStyleDayMonthYear) + ",  " + time.timeText();
}

DateTime clockNow() {
    DateTime now(kGranularitySecond);
    now.setCurrent();
    return now;
}

std::vector<Element *> subbasinsOf(const BasinManager &basin) {
    std::vector<Element *> list;
    for (HydrologicElement *element : basin.getElementsOfKind(kElementSubbasin))
        list.push_back(element);
    return list;
}

// A window whose series would not fit in the machine's memory is refused before anything is
// computed: the compute would otherwise grow until the system ends the program, results and
// log half written. Each element keeps a few series of doubles over the window (inflow,
// outflow, precipitation and losses): four per element is the estimate.
int refuseOversizedWindow(const ControlManager &control, const BasinManager *basin,
                          const PrecipManager *met) {
    long long components = 1;
    if (basin)
        components += basin->componentCount();
    if (met)
        components += met->componentCount();
    const ControlManager::WindowMemory m = control.memoryFor(components * 4);
    if (m.fits)
        return 0;
    postMessage(formatMessage("Control specifications %s ask for %s time steps; the run would "
                              "need about %s MB of memory, more than the %s MB of this machine",
                              {control.name(), std::to_string(m.steps),
                               std::to_string(m.neededMegabytes()),
                               std::to_string(m.availableMegabytes())}),
                kSeverityError, kMessageList);
    return -1;
}

} // namespace

void ComputeStepObserver::componentChanged() {
    project_->stepCompleted();
}

// ---- making the run's models current ----

int Project::prepareRunControl(Run *run) {
    if (!run) {
        postMessage("No run specified, could not open control specifications", kSeverityError,
                    kMessageNotice);
        return -1;
    }
    if (run->controlName().empty()) {
        postMessage("No control specifications specified in selected run", kSeverityError,
                    kMessageNotice);
        return -1;
    }
    if (!control_ || control_->name() != run->controlName())
        openControlSpecs(run->controlName());
    if (!control_)
        return -1;
    if (control_->validate() != 0)
        return -1;
    if (control_->isComputeDirty())
        applyControlWindow();
    return 0;
}

int Project::prepareRunMetModel(Run *run) {
    if (!run) {
        postMessage("No run specified, could not open meteorologic model", kSeverityError,
                    kMessageNotice);
        return -1;
    }
    const auto openRunBasin = [&]() {
        if (!basin_ || basin_->name() != run->basinName())
            openBasinModel(run->basinName());
        return basin_ != nullptr;
    };
    if (run->metName().empty()) {
        if (!run->basinName().empty())
            openRunBasin();
        if (!basin_ || basin_->countOfKinds(kElementSubbasin, kElementGriddedSubbasin) > 0) {
            postMessage("No run specified, could not open meteorologic model", kSeverityError,
                        kMessageNotice);
            return -1;
        }
        closeMetModel();
        return 0;
    }
    if (!met_ || met_->name() != run->metName())
        openMetModel(run->metName());
    if (!met_)
        return -1;
    if (run->basinName().empty())
        return 0;
    if (!openRunBasin())
        return -1;
    // Design storms are made per subbasin of the basin; gridded precipitation follows the
    // basin's grid-cell file.
    PrecipMethod *method = met_->precipMethod();
    if (auto *frequency = dynamic_cast<FrequencyStormMethod *>(method))
        frequency->setSubbasins(subbasinsOf(*basin_));
    else if (auto *scs = dynamic_cast<SCSStormMethod *>(method))
        scs->setSubbasins(subbasinsOf(*basin_));
    else if (auto *gridded = dynamic_cast<GriddedPrecipMethod *>(method))
        gridded->setSubbasins(*basin_);
    if (met_->isComputeDirty())
        basin_->setComputeDirty(1);
    return 0;
}

int Project::prepareRunBasinModel(Run *run) {
    if (!run || run->basinName().empty()) {
        postMessage("No basin model specified in selected run", kSeverityError, kMessageNotice);
        return -1;
    }
    if (!basin_ || basin_->name() != run->basinName())
        openBasinModel(run->basinName());
    return basin_ ? 0 : -1;
}

// ---- time windows ----

void Project::applyControlWindow() {
    if (!control_)
        return;
    QorDataManager::setDefaultStartTime(control_->start());
    QorDataManager::setDefaultEndTime(control_->end());
    TimeSeriesBase::setDefaultInterval(control_->timeInterval());
    if (met_) {
        met_->setComputeDirty(1);
        met_->timeWindowChanged();
    }
    if (basin_) {
        basin_->setComputeDirty(1);
        basin_->clearResults();
    }
    control_->setComputeDirty(0);
}

void Project::setComputeWindow(const DateTime &start, const DateTime &end) {
    if (!control_)
        return;
    QorDataManager::setDefaultStartTime(start);
    QorDataManager::setDefaultEndTime(end);
    TimeSeriesBase::setDefaultInterval(control_->timeInterval());
    if (basin_) {
        gridded_.setTimeWindow(start, end);
        basin_->setComputeDirty(1);
        basin_->setTimeWindow(start, end);
    }
}

// ---- progress ----

void Project::stepCompleted() {
    ++stepsDone_;
    double percent = totalSteps_ > 0 ? 100.0 * stepsDone_ / totalSteps_ : 0.0;
    percent = std::min(percent, 100.0);
    const int steps = stepsDone_;
    tell([&](ProjectObserver &o) { o.computeProgress(percent, steps); });
}

// ---- checks ----

int Project::validateMetAgainstBasin() {
    if (!met_)
        return 0;
    int missing = 0;
    if (basin_) {
        // Every subbasin the model does not list is named in the run log. A design storm has
        // made its entry on the way and covers it like any other: the warning is enough. A
        // method without an entry has no precipitation for it: the subbasin would compute
        // nothing and the run would look computed, so the compute stops.
        for (HydrologicElement *subbasin : basin_->getElementsOfKind(kElementSubbasin)) {
            const MeteorologySubbasin *entry = met_->findMeteorologySubbasin(subbasin->name());
            if (entry && !entry->madeForBasin())
                continue;
            if (entry) {
                postMessage1("Subbasin in basin model missing from meteorologic model: %s",
                             subbasin->name(), kSeverityWarning, kMessageLog);
            } else {
                postMessage1("Subbasin in basin model missing from meteorologic model: %s",
                             subbasin->name(), kSeverityError, kMessageList);
                ++missing;
            }
        }
    }
    if (basin_) {
        // A subbasin that only the meteorologic model lists gets no precipitation computed; a
        // misspelt name here is otherwise a subbasin of the basin computed without it.
        const auto subbasins = basin_->getElementsOfKinds(kElementSubbasin, kElementGriddedSubbasin);
        for (const auto &entry : met_->entries()) {
            if (entry->madeForBasin())
                continue;
            const bool found = std::any_of(
                subbasins.begin(), subbasins.end(), [&](const HydrologicElement *subbasin) {
                    return met_->findMeteorologySubbasin(subbasin->name()) == entry.get();
                });
            if (!found)
                postMessage1("Subbasin in meteorologic model missing from basin model: %s",
                             entry->name(), kSeverityWarning, kMessageLog);
        }
    }
    if (missing > 0)
        return -1;
    if (met_->precipMethodCode() == kGriddedPrecipMethod) {
        auto *method = dynamic_cast<GriddedPrecipMethod *>(met_->precipMethod());
        gridded_.setGriddedMethod(method);
        if (optimizing_)
            if (OptimizationService *optimizer = optimizationManager())
                optimizer->setGriddedPrecipMethod(method);
        return 0;
    }
    if (basin_) {
        const auto gridded = basin_->getElementsOfKind(kElementGriddedSubbasin);
        for (HydrologicElement *subbasin : gridded)
            postMessage1("Subbasin requires gridded precipitation: %s", subbasin->name(),
                         kSeverityError, kMessageList);
        if (!gridded.empty())
            return -1;
    }
    return 0;
}

bool Project::usesGriddedPrecip() const {
    return basin_ && met_ && gridded_.griddedMethod() &&
           gridded_.griddedMethod() == met_->precipMethod() &&
           basin_->countOfKind(kElementGriddedSubbasin) > 0;
}

// ---- the two model computes ----

int Project::computeMet(int force, Run &run) {
    if (!met_)
        return 0;
    ComputeStepObserver steps(met_.get(), this);
    met_->setPrecipRatio(run.ratioType() == kRatioPrecip ? run.ratio().value() : 1.0);
    int result = 0;
    if (basin_) {
        const int plain = basin_->countOfKind(kElementSubbasin);
        const int griddedCount = basin_->countOfKind(kElementGriddedSubbasin);
        if ((plain > 0 || griddedCount > 0) && met_->precipMethodCode() == kNoPrecipMethod) {
            postMessage("\"No Precipitation\" method cannot be used for a basin model "
                        "containing subbasins",
                        kSeverityError, kMessageNotice);
            result = -1;
        } else if (plain > 0) {
            const std::vector<Element *> subbasins = subbasinsOf(*basin_);
            result = met_->compute(&subbasins, force);
        } else if (griddedCount > 0) {
            // Gridded subbasins take their precipitation inside the basin compute.
            met_->setComputeDirty(0);
        }
    } else {
        result = met_->computeAll(force);
    }
    if (result == 0)
        run.stampMetExecution();
    return result;
}

int Project::computeBasin(int force, Run &run) {
    if (!basin_)
        return -1;
    const int subbasinCount = basin_->countOfKinds(kElementSubbasin, kElementGriddedSubbasin);
    if (met_ && subbasinCount > 0 && met_->precipMethodCode() != kGriddedPrecipMethod) {
        const std::vector<Element *> subbasins = subbasinsOf(*basin_);
        // Only the basin's subbasins count: an entry the basin lacks is never computed.
        if (met_->isComputeNeededFor(subbasins))
            postMessage1("meteorologic model needs to be computed: %s", met_->name(),
                         kSeverityNote, kMessageList);
    }
    ComputeStepObserver steps(basin_.get(), this);
    int result = 0;
    if (optimizing_) {
        OptimizationService *optimizer = optimizationManager();
        if (!optimizer)
            return -1;
        optimizer->setMetModel(met_.get());
        result = optimizer->optimize();
    } else {
        if (run.ratioType() != kRatioFlow) {
            basin_->setSubbasinFlowRatios(kMissingValue);
            basin_->setSourceFlowRatios(kMissingValue);
        } else {
            const double ratio = run.ratio().value();
            if (run.useFlowRatioForSubbasins())
                basin_->setSubbasinFlowRatios(ratio);
            if (run.useFlowRatioForSources())
                basin_->setSourceFlowRatios(ratio);
        }
        basin_->setMeteorologicModel(met_.get());
        // Gridded subbasins take their precipitation cell by cell before the network computes.
        if (usesGriddedPrecip()) {
            // Each grid is a step of the compute's progress, as each element is.
            GridProgressObserver gridSteps(gridded_, basin_.get());
            result = gridded_.compute();
        }
        if (result == 0)
            result = basin_->computeFlows(force);
    }
    // The methods' states have moved on: a start state must be read again next time.
    if (states_)
        states_->forgetLoadedState();
    if (result == 0 && !optimizing_) {
        // An observed hydrograph that cannot be read is named: the comparison the user looks
        // for would otherwise be missing without a word.
        for (HydrologicElement *element : basin_->getElements()) {
            if (!element->hasObservedGage())
                continue;
            std::vector<double> observed;
            const int errorsBefore = errorCount();
            const int count = element->getObservedFlows(observed);
            const bool damaged = errorCount() != errorsBefore;
            // A record the file lacks reads as a window of missing values.
            if (!damaged && count > 0 &&
                !std::all_of(observed.begin(), observed.end(),
                             [](double v) { return isMissing(v); }))
                continue;
            FlowGage *gage = findCurrentFlowGage(element->observedGageName());
            const std::string file = gage ? gage->seriesRecord().fileName() : std::string();
            const std::string text = formatMessage(
                "Observed flow of gage %s for element %s cannot be read",
                {element->observedGageName(), element->name()});
            // A file that fails its reads (cut short, overwritten) fails the run: what it
            // holds cannot be told from data.
            if (damaged) {
                postMessage(text + (file.empty() ? "" : " from file " + file) +
                                "; the file is damaged",
                            kSeverityError, kMessageList);
                result = -1;
            } else {
                postMessage(text + (file.empty() ? "" : " from file " + file), kSeverityWarning,
                            kMessageList);
            }
        }
    }
    if (result == 0) {
        run.stampBasinExecution();
        if (!met_ || !met_->isComputeNeededFor(subbasinsOf(*basin_)))
            setComputeDirty(0);
    }
    return result;
}

// ---- the run log ----

void Project::endRunLog(Run &run, const char *runLogText, const char *projectLogText) {
    runLog_ << runLogText << run.name() << ";  " << logTime(clockNow());
    endLine(runLog_);
    setMessageLogStream(nullptr);
    if (!replaceFile(runLogPath_, runLog_.str()))
        postMessage1("Cannot write to log file: %s", runLogPath_, kSeverityError,
                     kMessageNotice);
    runLog_.str("");
    if (logOpen_) {
        setMessageLogStream(&log_);
        logLine(projectLogText, run.name(), "; ");
    }
}

// ---- the compute ----

int Project::computeBasinPhases(int force, Run &run) {
    const DateTime controlStart = control_->start();
    const DateTime controlEnd = control_->end();
    DateTime start = controlStart;
    int result = 0;
    int startState = run.usesStartState() ? 1 : 0;
    if (startState) {
        start = run.startStateTime();
        result = loadStartState(run);
    }
    if (result == 0 && !optimizing_ && usesGriddedPrecip()) {
        // The cells come from the basin's grid-cell file, a file of the project directory.
        const std::string &cells = basin_->gridCellFileName();
        if (cells.empty()) {
            postMessage1("No grid cell file for basin model %s", basin_->name(), kSeverityError,
                         kMessageList);
            result = -1;
        } else if (gridded_.readBasinGridCells(*basin_, joinPath(directory_, cells)) < 0) {
            result = -1;
        }
    }
    if (result == 0 && !optimizing_)
        result = basin_->prepareCompute(startState);
    if (result == 0) {
        const DateTime &saveTime = run.saveStateTime();
        const bool saves = !optimizing_ && run.savesState();
        if (saves && saveTime.isDefined() && start < saveTime && saveTime < controlEnd) {
            // Compute up to the save time, save the state there, then compute the rest.
            totalSteps_ += basin_->componentCount();
            setComputeWindow(start, saveTime);
            result = computeBasin(force, run);
            if (result == 0)
                result = writeSnapshot(run);
            if (result == 0) {
                setComputeWindow(saveTime, controlEnd);
                result = computeBasin(force, run);
            }
        } else {
            setComputeWindow(start, controlEnd);
            result = computeBasin(force, run);
            if (result == 0 && saves)
                result = writeSnapshot(run);
        }
    }
    const bool startMoved = run.usesStartState() && run.startStateTime() != controlStart;
    const bool saveMoved = run.savesState() && run.saveStateTime() != controlEnd;
    if ((startMoved || saveMoved) && basin_) {
        QorDataManager::setDefaultStartTime(controlStart);
        QorDataManager::setDefaultEndTime(controlEnd);
        basin_->setTimeWindow(controlStart, controlEnd);
    }
    // The store may still hold results it has not written out; a file whose records did not
    // all reach the disk (a full disk) leaves this run's results incomplete.
    if (result == 0 && !optimizing_ && QorDataManager::closeOpenFiles() != 0)
        result = -1;
    // The summary reads the results back from storage: once, for the whole window.
    // A summary left from an earlier compute would be read as the results of this one: one
    // that cannot be written fails the run. An optimisation writes none of its own.
    if (result == 0 && !optimizing_ && met_) {
        std::string path;
        const int written = writeSummaryFile(path);
        if (written == -2) {
            postMessage1("Cannot write summary file: %s", path, kSeverityError, kMessageList);
            result = -1;
        } else if (written != 0) {
            postMessage1("Cannot write the summary of run %s: the results of the compute are "
                         "not complete",
                         run.name(), kSeverityError, kMessageList);
            result = -1;
        }
    }
    return result;
}

int Project::computeRunSteps(int force, int computeMetFlag, int computeBasinFlag) {
    QorDataManager::purgeDataBlockCache();
    stepsDone_ = 0;
    totalSteps_ = 0;
    setComputeStop(0);

    Run *run = nullptr;
    std::string directory;
    if (optimizing_) {
        OptimizationService *optimizer = optimizationManager();
        run = optimizer ? optimizer->currentRunConfiguration() : nullptr;
        directory = joinPath(directory_, "optimizer");
    } else {
        run = currentRun_;
        directory = directory_;
    }
    if (!run) {
        postMessage("Compute failed; Run has not been selected", kSeverityError, kMessageNotice);
        return -1;
    }
    if (!optimizing_)
        QorDataManager::setDefaultPartF(run->name());

    int result = prepareRunControl(run);
    if (result == 0 && computeMetFlag == 1)
        result = prepareRunMetModel(run);
    if (result == 0 && computeBasinFlag == 1)
        result = prepareRunBasinModel(run);
    if (result != 0)
        return result;
    if (refuseOversizedWindow(*control_, basin_.get(), met_.get()) != 0)
        return -1;

    const std::string logName = run->logFile();
    if (logName.empty()) {
        postMessage1("Cannot generate log file name: %s", run->logFileField(), kSeverityError,
                     kMessageNotice);
        return -1;
    }
    runLogPath_ = joinPath(directory, logName);
    if (!isBareFileName(logName) || !replaceFile(runLogPath_, "")) {
        postMessage1("Cannot write to log file: %s", runLogPath_, kSeverityError,
                     kMessageNotice);
        return -1;
    }

    const DateTime begin = clockNow();
    logLine("Begin execution of run: ", run->name() + "; " + begin.dateTimeText(kDateStyleLog),
            nullptr);
    runLog_.str("");
    runLog_ << "Begin execution of run: " << run->name() << "; " << logTime(begin);
    endLine(runLog_);
    runLog_ << "     Basin Model: " << (basin_ ? basin_->name() : std::string())
            << "; Meteorologic Model: " << (met_ ? met_->name() : std::string())
            << "; Control Specifications: " << control_->name();
    endLine(runLog_);
    setMessageLogStream(&runLog_);

    if (run->usesStartState() && control_->start() != run->startStateTime()) {
        const DateTime &state = run->startStateTime();
        postMessage2("Simulation and start states do not match\n"
                     "     Control specification start time: %s\n"
                     "     Start state start time: %s",
                     control_->start().dateText(kDateStyleDayMonthYear) + " " +
                         control_->start().timeText(),
                     state.dateText(kDateStyleDayMonthYear) + " " + state.timeText(),
                     kSeverityError, kMessageList);
        endRunLog(*run, "Aborted Run: ", "Aborted run: ");
        return -1;
    }
    if (computeBasinFlag == 1) {
        result = validateMetAgainstBasin();
        if (result != 0) {
            endRunLog(*run, "Aborted Run: ", "Aborted run: ");
            return result;
        }
    }

    if (met_ && computeMetFlag == 1)
        totalSteps_ = met_->componentCount();
    if (basin_ && computeBasinFlag == 1) {
        if (optimizing_) {
            OptimizationService *optimizer = optimizationManager();
            totalSteps_ += optimizer ? optimizer->estimateSteps() : 0;
        } else {
            totalSteps_ += basin_->componentCount();
            if (basin_->countOfKind(kElementGriddedSubbasin) > 0 &&
                basin_->countOfKind(kElementSubbasin) == 0)
                totalSteps_ += gridded_.stepCount();
        }
    }

    const DateTime precipExecuted = run->precipLastExecution();
    const DateTime basinExecuted = run->basinLastExecution();
    result = computeMetFlag == 1 ? computeMet(force, *run) : 0;
    if (result == 0 && computeBasinFlag == 1)
        result = computeBasinPhases(force, *run);
    // A run whose compute failed has no complete results: its log must not read as if it
    // had ended normally, nor its execution times as if it had computed (a summary that
    // could not be written fails the run after the compute stamped them), and the next
    // compute must not take what was stored as up to date.
    if (result != 0) {
        run->setPrecipLastExecution(precipExecuted);
        run->setBasinLastExecution(basinExecuted);
        setComputeDirty(1);
        if (basin_)
            basin_->setComputeDirty(1);
        endRunLog(*run, "Aborted Run: ", "Aborted run: ");
    } else
        endRunLog(*run, "End execution of run: ", "End execution of run: ");
    return result;
}

int Project::computeRun(int force) {
    const int result = computeRunSteps(force, 1, 1);
    Run *run = currentRun_;
    const int steps = stepsDone_;
    tell([&](ProjectObserver &o) {
        o.runComputed(run);
        if (result == 0)
            o.computeProgress(100.0, steps);
    });
    return result;
}

} // namespace tal
