// What a project and its compute ask of the optimisation manager. The manager itself lives in a
// layer above the project (it computes the project's runs), so the project reaches it only
// through this interface and a maker that the upper layer registers.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tal {

class BasinManager;
class GriddedPrecipMethod;
class PrecipManager;
class Project;
class Run;

class OptimizationService {
public:
    virtual ~OptimizationService() = default;

    // The run configuration computed in optimisation mode; null when none is set up.
    virtual Run *currentRunConfiguration() = 0;
    // Estimated number of element computations of the whole optimisation (the basin's steps).
    virtual int estimateSteps() = 0;
    // Hand the meteorologic model and the gridded precipitation method to the current trial.
    virtual void setMetModel(PrecipManager *met) = 0;
    virtual void setGriddedPrecipMethod(GriddedPrecipMethod *method) = 0;
    // Runs the optimisation of the current trial, computing the basin repeatedly; 0 or an error.
    virtual int optimize() = 0;
    // Writes the run-configuration file and the trial file; 0 or an error count.
    virtual int save() = 0;
    // Delete every optimisation run configuration that uses the model (names without regard
    // to case), with its trials.
    virtual void deleteRunsOfBasin(const std::string &name) = 0;
    virtual void deleteRunsOfMet(const std::string &name) = 0;
    virtual void deleteRunsOfControl(const std::string &name) = 0;
    // Renames the model in every optimisation run configuration that uses it (old name without
    // regard to case). The default does nothing: a manager without run configurations.
    virtual void renameBasinInRuns(const std::string &oldName, const std::string &newName) {}
    virtual void renameMetInRuns(const std::string &oldName, const std::string &newName) {}
    virtual void renameControlInRuns(const std::string &oldName, const std::string &newName) {}
    // True when a run configuration uses the model (name without regard to case).
    virtual bool usesBasin(const std::string &name) { return false; }
    virtual bool usesMet(const std::string &name) { return false; }
    virtual bool usesControl(const std::string &name) { return false; }
    // Copies the manager's files into the optimizer directory of a new project place; returns
    // the number of failed copies.
    virtual int copyToOptimizerDirectory(const std::string &newProjectName,
                                         const std::string &newProjectDirectory) = 0;
    // Deletes the manager's files; returns the number of failures.
    virtual int deleteFiles() = 0;
};

using OptimizationServiceMaker = std::function<std::unique_ptr<OptimizationService>(Project &)>;

// The optimisation layer registers its maker once at start-up; a project makes its manager
// with it on first use. Without a registered maker a project has no optimisation manager.
void setOptimizationServiceMaker(OptimizationServiceMaker maker);
const OptimizationServiceMaker &optimizationServiceMaker();

} // namespace tal
