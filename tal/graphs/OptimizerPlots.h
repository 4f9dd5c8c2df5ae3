// The four plots of an optimisation trial: the residual of the flow at the trial's location
// over time, its hydrograph with precipitation, loss, baseflow, computed and observed flow,
// the objective function by iteration, and observed against simulated flow split at the
// observed peak. Each opens a window of its own that keeps no link to the trial.
#pragma once

#include <string>

class QWidget;

namespace tal {

class BasinOptimizer;
class OptimizationManager;
class QorDialog;

enum class OptimizerPlot { Residual, Hydrograph, ObjectiveFunction, ObsVsSim };

// The dialog name of each plot ("ResidualPlot", "HydrographPlot", "ObjectiveFunctionPlot",
// "ObsVsSimPlot").
const char* optimizerPlotName(OptimizerPlot plot);

// The makers; each returns its window's dialog, or null when it opened nothing.
QorDialog* plotResidual(BasinOptimizer& trial, QWidget* leader = nullptr);
QorDialog* plotOptimizerHydrograph(BasinOptimizer& trial, QWidget* leader = nullptr);
QorDialog* plotObjectiveFunction(OptimizationManager& manager, QWidget* leader = nullptr);
// Nothing opens without observed flow at the location; a note says so.
QorDialog* plotObsVsSim(BasinOptimizer& trial, QWidget* leader = nullptr);

// The plot of the current project's trial of that name (made the current trial when it is
// not): an open plot of that kind at the trial's location is raised instead; a trial without
// computed results opens nothing and says so.
QorDialog* openOptimizerPlot(OptimizerPlot plot, const std::string& trialName, QWidget* leader = nullptr);

}  // namespace tal
