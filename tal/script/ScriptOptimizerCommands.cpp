// The optimisation commands of batch scripts: they select and set up the project's current
// trial, optimise it, and put its optimised values into the basin model.
#include "tal/script/ScriptCommands.h"
#include "tal/script/ScriptCommandSupport.h"

#include "platform/text/Text.h"
#include "tal/basin/BasinManager.h"
#include "tal/core/DateTime.h"
#include "tal/core/Messages.h"
#include "tal/core/PrecisionNumber.h"
#include "tal/optimizer/BasinOptimizer.h"
#include "tal/optimizer/BasinOptimizerParameter.h"
#include "tal/optimizer/OptimizationManager.h"
#include "tal/project/ProjectManager.h"
#include "tal/script/ScriptRunner.h"

#include <memory>
#include <vector>

namespace tal {

namespace {

using namespace script_support;

// The project's optimisation manager (made on first use), or null after a message.
OptimizationManager *managerOrFail() {
    Project *p = project();
    if (!p) {
        fail("No Project Specified");
        return nullptr;
    }
    auto *manager = dynamic_cast<OptimizationManager *>(p->optimizationManager());
    if (!manager)
        fail("Parameter optimisation is not available for this project");
    return manager;
}

// The manager's current trial (set up when there is none yet), or null after a message.
BasinOptimizer *trialOrFail() {
    Project *p = project();
    auto *manager = p ? dynamic_cast<OptimizationManager *>(p->optimizationManager()) : nullptr;
    BasinOptimizer *trial = manager ? manager->currentTrial() : nullptr;
    if (!trial)
        fail("Optimization trial has not been selected");
    return trial;
}

// Run, location and trial number, each only when the one before it did not fail; a name that
// is not given and a trial number of 0 are left as they are.
int select(OptimizationManager &manager, const std::optional<std::string> &runName,
           const std::optional<std::string> &location, int trialNumber) {
    if (runName && manager.selectBasin(*runName) < 0)
        return kFailed;
    if (location && manager.selectLocation(*location) < 0)
        return kFailed;
    if (trialNumber != 0 && manager.selectTrialNumber(trialNumber) < 0)
        return kFailed;
    return 0;
}

int selectAll(OptimizationManager &manager, const std::string &runName, const std::string &location,
              int trialNumber) {
    if (manager.selectBasin(runName) < 0 || manager.selectLocation(location) < 0 ||
        manager.selectTrialNumber(trialNumber) < 0)
        return kFailed;
    return 0;
}

} // namespace

int scriptSelectOptimizationTrial(const std::string &runName, const std::string &location,
                                  int trialNumber) {
    OptimizationManager *manager = managerOrFail();
    if (!manager)
        return kFailed;
    return selectAll(*manager, runName, location, trialNumber);
}

int scriptSetParameterLock(const std::string &component, const std::string &parameter,
                           const std::string &lock) {
    clearList();
    if (!project())
        return fail("No Project Specified");
    BasinOptimizer *trial = trialOrFail();
    if (!trial)
        return kFailed;
    const int locked = plat::text::lower(lock) == "yes" ? 1 : 0;
    for (int i = 0; i < trial->parameterCount(); ++i) {
        BasinOptimizerParameter *p = trial->basinParameter(i);
        if (p && plat::text::equalsNoCase(p->componentName(), component) &&
            plat::text::equalsNoCase(p->parameterName(), parameter))
            p->setLocked(locked);
    }
    return 0;
}

int scriptSetPercentMissingAllowed(double percent) {
    clearList();
    BasinOptimizer *trial = trialOrFail();
    if (!trial)
        return kFailed;
    PrecisionNumber number;
    number.set(percent, 2);
    return trial->setPercentMissing(number) < 0 ? kFailed : 0;
}

int scriptSetObjectiveFunctionTime(const std::string &which, const std::string &date,
                                   const std::string &time) {
    BasinOptimizer *trial = trialOrFail();
    if (!trial)
        return kFailed;
    const bool start = plat::text::equalsNoCase(which, "start");
    if (!start && !plat::text::equalsNoCase(which, "end"))
        return fail(formatMessage("Time type: %s is not 'Start' or 'End'", {which}));
    // The two texts are the date and the time of one moment; a first text that holds both
    // may stand alone.
    DateTime moment(kGranularityMinute);
    const int read =
        plat::text::isAllBlank(time) ? moment.setText(date) : moment.setDateAndTime(date, time);
    if (read != 0 || !moment.isDefined())
        return fail(formatMessage("Objective function %s time is not a date and time: %s %s",
                                  {which, date, time}));
    if (start)
        trial->setStartTime(moment);
    else
        trial->setEndTime(moment);
    return 0;
}

int scriptOptimize(const std::optional<std::string> &runName,
                   const std::optional<std::string> &location, int trialNumber) {
    clearList();
    OptimizationManager *manager = managerOrFail();
    if (!manager)
        return kFailed;
    if (select(*manager, runName, location, trialNumber) != 0)
        return kFailed;
    // The trial is computed as a run of the project: the meteorologic model first, under the
    // trial's id, so that the trial's subbasins find their precipitation; then the search.
    // Any result but 0 is a failure (the objective window's check answers an error count).
    return manager->computeTrial() != 0 ? kFailed : 0;
}

int scriptUseOptimizerTrialResults(const std::string &runName, const std::string &location,
                                   int trialNumber) {
    OptimizationManager *manager = managerOrFail();
    if (!manager)
        return kFailed;
    if (selectAll(*manager, runName, location, trialNumber) != 0)
        return kFailed;
    BasinManager *basin = project()->currentBasinModel();
    if (!basin)
        return fail("No Basin Manager Specified");
    BasinOptimizer *trial = trialOrFail();
    if (!trial)
        return kFailed;

    // Every optimised value is bound to its element first: the basin model takes all of them
    // or, when one cannot be placed, none.
    std::vector<std::unique_ptr<BasinOptimizerParameter>> bindings;
    std::vector<const ParameterValue *> values;
    for (int i = 0; i < trial->parameterCount(); ++i) {
        BasinOptimizerParameter *p = trial->basinParameter(i);
        if (!p || !p->optimizedValue().isDefined())
            continue;
        HydrologicElement *element = basin->getElement(p->componentName());
        if (!element) {
            postMessage2("UseOptimizerTrialResults: Basin element %s is not in basin model %s",
                         p->componentName(), basin->name(), kSeverityError, kMessageList);
            return kFailed;
        }
        auto binding = std::make_unique<BasinOptimizerParameter>();
        binding->setElement(element);
        if (binding->setParameterByName(p->parameterName()) != 0) {
            postMessage2("UseOptimizerTrialResults: %s is not a parameter of basin element %s",
                         p->parameterName(), p->componentName(), kSeverityError, kMessageList);
            return kFailed;
        }
        bindings.push_back(std::move(binding));
        values.push_back(&p->optimizedValue());
    }
    for (std::size_t i = 0; i < bindings.size(); ++i)
        if (bindings[i]->setBaseParameterValue(*values[i]) < 0)
            return kFailed;
    return 0;
}

} // namespace tal
