// The optimisation commands of batch scripts.
#include "tal/script/ScriptCommands.h"

#include "tal/core/Messages.h"

namespace tal {

namespace {

// This build has no optimisation layer yet: every optimisation command says so and fails.
int unavailable(const char *command) {
    postMessage1("%s: parameter optimisation is not available in this program", command,
                 kSeverityError, kMessageList);
    return -1;
}

} // namespace

int scriptSelectOptimizationTrial(const std::string &, const std::string &, int) {
    return unavailable("SelectOptimizationTrial");
}
int scriptSetParameterLock(const std::string &, const std::string &, const std::string &) {
    return unavailable("SetParameterLock");
}
int scriptSetPercentMissingAllowed(double) { return unavailable("SetPercentMissingAllowed"); }
int scriptSetObjectiveFunctionTime(const std::string &, const std::string &,
                                   const std::string &) {
    return unavailable("SetObjectiveFunctionTime");
}
int scriptOptimize(const std::optional<std::string> &, const std::optional<std::string> &, int) {
    return unavailable("Optimize");
}
int scriptUseOptimizerTrialResults(const std::string &, const std::string &, int) {
    return unavailable("UseOptimizerTrialResults");
}

} // namespace tal
