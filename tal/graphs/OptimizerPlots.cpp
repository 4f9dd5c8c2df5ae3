// The plots of an optimisation trial.
#include "tal/graphs/OptimizerPlots.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/ElementResults.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/Messages.h"
#include "tal/core/TimeSeries.h"
#include "tal/graphs/ElementPlots.h"
#include "tal/graphs/GraphicsWindowNT.h"
#include "tal/graphs/PanelGraph.h"
#include "tal/graphs/PlotPanels.h"
#include "tal/graphs/TimeAxis.h"
#include "tal/optimizer/BasinOptimizer.h"
#include "tal/optimizer/ObjectiveFunction.h"
#include "tal/optimizer/OptimizationManager.h"
#include "tal/optimizer/SearchMethod.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/widgets/talGlobal.h"

#include <algorithm>

namespace tal {

namespace {

// Both pointers are borrowed: the window belongs to its dialog once created, and the panel graph
// belongs to the page.
struct Frame {
    GraphicsWindowNT* window = nullptr;
    PanelGraph* graph = nullptr;
};

// Window, page and panel graph of one optimiser plot, titled with the location's name.
Frame newFrame(OptimizerPlot plot, const std::string& title, int rows, QWidget* leader) {
    // Every optimiser plot starts as a 500 by 400 window at 300,300 holding an off-screen page
    // with one panel graph of the given rows and one column. The graph pointer is taken before the
    // page takes ownership, and the graphs are initialised before the page moves into the window.
    Frame f;
    f.window = GraphicsWindowNT::create(title, leader);
    f.window->setDialogName(optimizerPlotName(plot));
    f.window->setCategory(kCategoryOptimizer);
    f.window->setSize(500, 400);
    f.window->setPosition(300, 300);
    auto page = std::make_unique<GraphPage>(f.window->box());
    page->setOutputMode(kPageOffscreen);
    auto graph = std::make_unique<PanelGraph>(rows, 1, page.get());
    f.graph = graph.get();
    page->addGraph(std::move(graph));
    page->initGraphs();
    f.window->setPage(std::move(page));
    return f;
}

PlotSource sourceOf(BasinOptimizer& trial) {
    // The run name is part F of the location's outflow record, or empty when the trial has no
    // location.
    PlotSource s;
    s.basin = trial.basinName();
    s.run = trial.location() ? trial.location()->outflowRecord().partF() : "";
    s.unitSystem = trial.basin().unitSystem();
    return s;
}

QorDialog* finish(Frame& f, const PlotSource& source, const std::string& title) {
    // The header is set before opening; when an open window already shows this title, open fails
    // and the caller gets null rather than the window that was raised.
    setPlotHeader(*f.graph, source, title);
    if (!f.window->open()) return nullptr;
    return f.window->dialog();
}

// Minutes since day 0 of each value of the element's outflow window.
std::vector<double> outflowMinutes(HydrologicElement& e, int count) {
    std::vector<double> minutes;
    TimeSeriesRecord& out = e.outflowRecord();
    const DateTime& start = out.startTime();
    // A non-positive interval falls back to 60 minutes. Example: day 100 at 01:00 with a 15-minute
    // interval and count 3 gives 144060, 144075 and 144090.
    const int step = out.interval() > 0 ? out.interval() : 60;
    const double first = start.julian() * 1440.0 + start.secondsOfDay() / 60;
    for (int i = 0; i < count; ++i) minutes.push_back(first + static_cast<double>(i) * step);
    return minutes;
}

// Unit system 2 gives CMS; any other value gives CFS.
std::string flowUnits(int unitSystem) { return unitSystem == 2 ? "CMS" : "CFS"; }

TimeAxis* timeAxisOf(PlotPanel* panel) { return panel ? dynamic_cast<TimeAxis*>(panel->bottomAxis()) : nullptr; }

// Returns the earliest index of the largest non-missing value, since only a strictly larger value
// moves it: {missing, 5, 8, 8} gives 2, and all missing or empty gives -1.
int peakIndex(const std::vector<double>& values) {
    int at = -1;
    for (int i = 0; i < static_cast<int>(values.size()); ++i)
        if (values[static_cast<size_t>(i)] != kMissingValue &&
            (at < 0 || values[static_cast<size_t>(i)] > values[static_cast<size_t>(at)]))
            at = i;
    return at;
}

}  // namespace

const char* optimizerPlotName(OptimizerPlot plot) {
    switch (plot) {
    case OptimizerPlot::Residual: return "ResidualPlot";
    case OptimizerPlot::Hydrograph: return "HydrographPlot";
    case OptimizerPlot::ObjectiveFunction: return "ObjectiveFunctionPlot";
    case OptimizerPlot::ObsVsSim: return "ObsVsSimPlot";
    }
    // Reached only for a value outside the four named plots.
    return "";
}

QorDialog* plotResidual(BasinOptimizer& trial, QWidget* leader) {
    HydrologicElement* e = trial.location();
    if (!e) return nullptr;
    const PlotSource source = sourceOf(trial);
    Frame f = newFrame(OptimizerPlot::Residual, e->name(), 1, leader);
    int panel = f.graph->addPanel(kTimeScatterPanelKind, kPlotWholePage);
    std::vector<double> residuals;
    // The residual curve is added only when there are residual values, and it is drawn as markers;
    // without it the left axis reads "Residual " with no units.
    const int n = getResidualValues(*e, residuals);
    GraphCurve* c = nullptr;
    if (n > 0) {
        c = f.graph->addSeriesCurve(outflowMinutes(*e, n), residuals, kInstantaneousValue, panel,
                                    "Simulated - Observed", flowUnits(source.unitSystem));
        if (c) c->setLineMode(kMarkersOnly);
    }
    if (auto* p = dynamic_cast<ScatterPanel*>(f.graph->panel(panel))) {
        p->setReferenceLine(kZeroLine);
        p->label = "Residual";
        if (GraphAxis* left = p->leftAxis()) left->setAxisLabel("Residual " + (c ? c->yUnits() : std::string()));
    }
    if (TimeAxis* t = timeAxisOf(f.graph->panel(panel))) {
        t->setOptimisationWindow(trial.startTime(), trial.endTime());
        std::vector<double> observed;
        e->getObservedFlows(observed);
        // The peak time is the outflow window's minute at the observed peak's index, split into
        // day and minute of day: 144060 becomes day 100, minute 60.
        if (int at = peakIndex(observed); at >= 0) {
            const std::vector<double> minutes = outflowMinutes(*e, at + 1);
            DateTime peak(kGranularityMinute);
            peak.set(static_cast<std::int32_t>(minutes.back() / 1440), static_cast<int>(minutes.back()) % 1440, 0);
            t->setObservedPeak(peak);
        }
    }
    return finish(f, source, e->name());
}

QorDialog* plotOptimizerHydrograph(BasinOptimizer& trial, QWidget* leader) {
    HydrologicElement* e = trial.location();
    if (!e) return nullptr;
    const PlotSource source = sourceOf(trial);
    const int units = source.unitSystem;
    auto* sub = dynamic_cast<Subbasin*>(e);
    // A subbasin gets two rows, a precipitation panel and a flow panel with baseflow; any other
    // element gets one flow panel over the whole page.
    Frame f = newFrame(OptimizerPlot::Hydrograph, e->name(), sub ? 2 : 1, leader);
    int flow = -1;
    if (sub) {
        int precip = f.graph->addPanel(kPrecipPanelKind, Viewport(0.0, 0.71, 1.0, 0.3));
        flow = f.graph->addPanel(kTimeSeriesPanelKind, Viewport(0.0, 0.025, 1.0, 0.7));
        addPrecipitationCurves(*f.graph, *e, precip, units);
        styleCurve(addElementCurve(*f.graph, *e, baseflowRecordOf(*e), flow, units), 3, 0, "Baseflow");
    } else {
        flow = f.graph->addPanel(kTimeSeriesPanelKind, kPlotWholePage);
    }
    styleCurve(addElementCurve(*f.graph, *e, &e->outflowRecord(), flow, units), 2, 0, e->name());
    styleCurve(addObservedCurve(*f.graph, *e, flow, units), 4, 0, "Observed");
    // The optimisation window is marked only when the flow panel's bottom axis is a time axis.
    if (TimeAxis* t = timeAxisOf(f.graph->panel(flow))) t->setOptimisationWindow(trial.startTime(), trial.endTime());
    return finish(f, source, e->name());
}

QorDialog* plotObjectiveFunction(OptimizationManager& manager, QWidget* leader) {
    BasinOptimizer* trial = manager.currentTrial();
    HydrologicElement* e = trial ? trial->location() : nullptr;
    if (!e) return nullptr;
    Frame f = newFrame(OptimizerPlot::ObjectiveFunction, e->name(), 1, leader);
    int panel = f.graph->addPanel(kXYPanelKind, kPlotWholePage);
    std::vector<double> x, y;
    // Iteration numbers get precision 0 and objective values precision 6. The two text legends are
    // added even when the log gives no points, with an empty kind name when the trial has no
    // function or method.
    const int n = manager.readIterationLog(x, y);
    if (n > 0) {
        PrecisionNumberArray xs, ys;
        for (int i = 0; i < n; ++i) {
            xs.at(i).set(x[static_cast<size_t>(i)], 0);
            ys.at(i).set(y[static_cast<size_t>(i)], 6);
        }
        GraphCurve* c = f.graph->addPointCurve(xs, ys, panel);
        if (c) {
            c->setFilled(0);
            c->setLineColour(curveColor(21));
            c->setLegendText("Objective Function");
        }
    }
    f.graph->addTextLegend("Objective Function: " +
                           (trial->objectiveFunction() ? trial->objectiveFunction()->kindName() : std::string()));
    f.graph->addTextLegend("Search Method: " +
                           (trial->searchMethod() ? trial->searchMethod()->kindName() : std::string()));
    if (PlotPanel* p = f.graph->panel(panel)) {
        if (p->leftAxis()) p->leftAxis()->setAxisLabel("Objective Function");
        if (p->bottomAxis()) p->bottomAxis()->setAxisLabel("Iteration");
    }
    return finish(f, sourceOf(*trial), e->name());
}

QorDialog* plotObsVsSim(BasinOptimizer& trial, QWidget* leader) {
    HydrologicElement* e = trial.location();
    if (!e) return nullptr;
    std::vector<double> observed;
    e->getObservedFlows(observed);
    // With no non-missing observed value there is no peak, so a note is posted and no window
    // opens.
    const int p = peakIndex(observed);
    if (p < 0) {
        postMessage1("No observed flow at %s to compare with.", e->name(), kSeverityNote, kMessageNotice);
        return nullptr;
    }
    PrecisionNumberArray computed;
    // Pairs run only as far as the shorter of the computed and observed flows.
    const int n = std::min(e->getOutflowValues(computed), static_cast<int>(observed.size()));
    const PlotSource source = sourceOf(trial);
    Frame f = newFrame(OptimizerPlot::ObsVsSim, e->name(), 1, leader);
    int panel = f.graph->addPanel(kScatterPanelKind, kPlotWholePage);
    auto part = [&](int from, int to, const std::string& legend) {
        PrecisionNumberArray xs, ys;
        int k = 0;
        for (int i = from; i < to; ++i, ++k) {
            double o = observed[static_cast<size_t>(i)];
            xs.at(k) = o == kMissingValue ? PrecisionNumber() : PrecisionNumber(o, 2);
            ys.at(k) = computed.at(i);
        }
        GraphCurve* c = k > 0 ? f.graph->addPointCurve(xs, ys, panel) : nullptr;
        if (c) {
            c->setFilled(0);
            c->setLegendText(legend);
        }
    };
    // The peak itself starts the After Peak set: with peak 5 and 20 pairs, indices 0–4 go before
    // and 5–19 after. A peak at or beyond the pair count leaves After Peak empty, and an empty set
    // adds no curve. Missing observed values become empty numbers.
    part(0, std::min(p, n), "Before Peak");
    part(std::min(p, n), n, "After Peak");
    // Axis labels use the lower-case unit name.
    const std::string units = flowUnits(source.unitSystem) == "CMS" ? "cms" : "cfs";
    if (auto* sp = dynamic_cast<ScatterPanel*>(f.graph->panel(panel))) {
        sp->setReferenceLine(kOneToOneLine);
        if (sp->leftAxis()) sp->leftAxis()->setAxisLabel("Simulated Flow (" + units + ")");
        if (sp->bottomAxis()) sp->bottomAxis()->setAxisLabel("Observed Flow (" + units + ")");
    }
    return finish(f, source, e->name());
}

QorDialog* openOptimizerPlot(OptimizerPlot plot, const std::string& trialName, QWidget* leader) {
    Project* project = currentProject();
    auto* manager = project ? dynamic_cast<OptimizationManager*>(project->optimizationManager()) : nullptr;
    if (!manager) return nullptr;
    TrialEntry* entry = nullptr;
    // The loop does not stop at a match, so with duplicate names the last trial wins.
    for (const auto& t : manager->trialList().entries())
        if (t->name == trialName) entry = t.get();
    if (!entry) {
        postMessage1("Cannot find optimization trial: %s", trialName, kSeverityNote, kMessageNotice);
        return nullptr;
    }
    // Selecting is skipped when the trial is already current; a failed selection returns null
    // without a message.
    if (manager->currentTrialEntry() != entry && manager->selectTrial(entry) != 0) return nullptr;
    BasinOptimizer* trial = manager->currentTrial();
    // Only an isOptimized value of exactly 1 counts as computed results.
    if (!trial || !trial->location() || trial->isOptimized() != 1) {
        postMessage("No Computed Results currently available.", kSeverityNote, kMessageNotice);
        return nullptr;
    }
    // An open plot of this kind at this location is restored and raised, and returned in place of
    // a new one.
    if (QorDialog* open = findOpenDialog(optimizerPlotName(plot), trial->location()->name(), 0)) {
        open->showNormal();
        open->raise();
        return open;
    }
    switch (plot) {
    case OptimizerPlot::Residual: return plotResidual(*trial, leader);
    case OptimizerPlot::Hydrograph: return plotOptimizerHydrograph(*trial, leader);
    // The objective function plot reads the manager's iteration log, so it takes the manager
    // rather than the trial.
    case OptimizerPlot::ObjectiveFunction: return plotObjectiveFunction(*manager, leader);
    case OptimizerPlot::ObsVsSim: return plotObsVsSim(*trial, leader);
    }
    return nullptr;
}

}  // namespace tal
