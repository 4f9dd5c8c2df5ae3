// The work of the batch-script commands, apart from the interpreter: each takes its parsed
// arguments, works on the script project manager's current project and answers 0 when it
// succeeded or -1 after posting its messages to the compute's message list.
#pragma once

#include <optional>
#include <string>

namespace tal {

int scriptOpenProject(const std::string &name, const std::string &directory);
int scriptOpenBasinModel(const std::string &name);
int scriptOpenControlModel(const std::string &name);
int scriptOpenMetModel(const std::string &name);
// Checks that a project and its three models are open; CreateRun asks this before it reads its
// arguments.
int scriptCanCreateRun();
int scriptCreateRun(const std::string &name, const std::optional<std::string> &description);
int scriptCompute(const std::string &runName);
int scriptDeleteBasinModel(const std::string &name);
int scriptSaveBasinModelAs(const std::string &name);
int scriptSetBasinUnitSystem(const std::string &text);
int scriptSetBaseflowMethod(const std::string &subbasin, const std::string &method);
int scriptSetBlendMethod(const std::string &element, const std::string &method,
                         const std::optional<std::string> &taperDuration);
int scriptSetBaseflowValue(const std::string &subbasin, const std::string &parameter,
                           const std::string &value);
int scriptSetLossRateValue(const std::string &subbasin, const std::string &parameter,
                           const std::string &value);
int scriptSetSubbasinValue(const std::string &subbasin, const std::string &variable,
                           const std::string &value);

// The optimisation commands.
int scriptSelectOptimizationTrial(const std::string &runName, const std::string &location,
                                  int trialNumber);
int scriptSetParameterLock(const std::string &component, const std::string &parameter,
                           const std::string &lock);
int scriptSetPercentMissingAllowed(double percent);
int scriptSetObjectiveFunctionTime(const std::string &which, const std::string &date,
                                   const std::string &time);
int scriptOptimize(const std::optional<std::string> &runName,
                   const std::optional<std::string> &location, int trialNumber);
int scriptUseOptimizerTrialResults(const std::string &runName, const std::string &location,
                                   int trialNumber);

// The code of a SetSubbasinValue variable name; 0 for a name it does not know.
int scriptSubbasinVariableCode(const std::string &name);

} // namespace tal
