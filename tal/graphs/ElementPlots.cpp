// The results graphs of one element.
#include "tal/graphs/ElementPlots.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/CurrentProject.h"
#include "tal/basin/Diversion.h"
#include "tal/basin/Reservoir.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/TimeSeries.h"
#include "tal/graphs/GraphPage.h"
#include "tal/graphs/GraphicsWindowNT.h"
#include "tal/graphs/PanelGraph.h"
#include "tal/graphs/PlotPanels.h"
#include "tal/graphs/TimeAxis.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/project/Run.h"
#include "tal/widgets/talGlobal.h"

namespace tal {

namespace {

// Colour indices looked up by curve role, as curveColor does; the role is the index.
constexpr int kRoleColours[23] = {4, 5, 4, 16, 2, 16, 14, 19, 8, 23, 25, 7, 4, 22, 24, 23, 4, 4, 3, 10, 20, 32, 29};

// A window of the element's name with an empty page of the given graph, not yet shown.
struct PlotWindow {
    // Made by newPlotWindow; the window is shown only later, by show.
    GraphicsWindowNT* window = nullptr;
    // Not owning: the window holds the page once setPage has run, and this pointer stays on it so
    // the page can be drawn into.
    GraphPage* page = nullptr;
};

// The raw page pointer is taken before the page is moved into the window, because after the move
// the unique_ptr is empty. The page draws offscreen into the window's box.
PlotWindow newPlotWindow(const std::string& title, QWidget* leader) {
    PlotWindow w;
    w.window = GraphicsWindowNT::create(title, leader);
    w.window->setSize(500, 400);
    w.window->setPosition(300, 300);
    auto page = std::make_unique<GraphPage>(w.window->box());
    page->setOutputMode(kPageOffscreen);
    w.page = page.get();
    w.window->setPage(std::move(page));
    return w;
}

// Null when the window's open() fails; otherwise the dialog that holds the window.
QorDialog* show(PlotWindow& w) {
    if (!w.window->open()) return nullptr;
    return w.window->dialog();
}

// One flag switches both the tick labels and the axis label, so a panel shows its time labels
// fully or not at all.
std::unique_ptr<TimeAxis> timeAxis(int code, int side, int labels) {
    auto a = std::make_unique<TimeAxis>(code);
    a->setSide(side);
    a->setTickLabelsVisible(labels);
    a->setAxisLabelVisible(labels);
    return a;
}

// Always a vertical, linear axis whose tick labels are shown; only the side, axis code and label
// vary.
std::unique_ptr<ValueAxis> valueAxis(int code, int side, const std::string& label) {
    auto a = std::make_unique<ValueAxis>(kVertical, kLinearScale, code);
    a->setSide(side);
    a->setTickLabelsVisible(1);
    a->setAxisLabel(label);
    return a;
}

}  // namespace

// Negative roles are clamped to 0, and roles past the table's 23 entries take entry 18. For
// example, role -3 reads entry 0, role 12 reads entry 12, and role 30 reads entry 18.
int curveColor(int role) {
    if (role < 0) role = 0;
    return role < 23 ? kRoleColours[role] : kRoleColours[18];
}

// The window field stays empty, so plotWindowTitle falls back to the element's name.
PlotSource plotSourceOf(const BasinManager& basin, const std::string& run) {
    return PlotSource{basin.name(), run, basin.unitSystem(), {}};
}

std::string plotWindowTitle(const HydrologicElement& element, const PlotSource& source) {
    return source.window.empty() ? element.name() : source.window;
}

// The time line is the moment of plotting, read at minute granularity as a short date, then ", "
// and HH:MM. It is not a time of the run.
void setPlotHeader(TitledGraph& graph, const PlotSource& source, const std::string& title) {
    DateTime now(kGranularityMinute);
    now.setCurrent();
    graph.setHeader(source.basin, source.run, now.dateText(kDateStyleShort) + ", " + now.timeTextHHMM());
    graph.setText1(title);
}

// Takes null so callers can pass straight in what an add call returned, which is null when no
// curve was made. The fill colour is set only for filled curves and then matches the line colour.
void styleCurve(GraphCurve* curve, int role, int fill, const std::string& legend) {
    if (!curve) return;
    curve->setLineColour(curveColor(role));
    curve->setFilled(fill);
    if (fill) curve->setFillColour(curveColor(role));
    curve->setLegendText(legend);
}

// The reader copies the record without its data. When both ends of the element's outflow window
// are defined, the reader is narrowed to that window and timesChanged is called after the new
// times. Otherwise it keeps the record's own window.
TimeSeriesRecord seriesReader(HydrologicElement& element, TimeSeriesRecord& record) {
    TimeSeriesRecord reader(record, WithoutData{});
    TimeSeriesRecord& out = element.outflowRecord();
    if (out.startTime().isDefined() && out.endTime().isDefined()) {
        reader.setStartTime(out.startTime());
        reader.setEndTime(out.endTime());
        reader.timesChanged();
    }
    return reader;
}

// Requires hasObservedGage to be exactly 1 and a gage of that name in the current project. The
// reader is overwritten only when true is returned.
bool observedReader(HydrologicElement& element, TimeSeriesRecord& reader) {
    if (element.hasObservedGage() != 1) return false;
    FlowGage* gage = findCurrentFlowGage(element.observedGageName());
    if (!gage) return false;
    reader = seriesReader(element, gage->seriesRecord());
    return true;
}

// Null for an element that is not a Subbasin and for a subbasin without a loss-rate method.
TimeSeriesRecord* precipitationRecordOf(HydrologicElement& element) {
    auto* sub = dynamic_cast<Subbasin*>(&element);
    LossRateMethod* loss = sub ? sub->lossRate() : nullptr;
    return loss ? &loss->precipitationRecord() : nullptr;
}

// Unlike the precipitation, the loss is only offered once the subbasin reports it has been
// computed.
TimeSeriesRecord* lossRecordOf(HydrologicElement& element) {
    auto* sub = dynamic_cast<Subbasin*>(&element);
    LossRateMethod* loss = sub && sub->isComputed() ? sub->lossRate() : nullptr;
    return loss ? &loss->precipLossSeries() : nullptr;
}

TimeSeriesRecord* baseflowRecordOf(HydrologicElement& element) {
    auto* sub = dynamic_cast<Subbasin*>(&element);
    // "None" is a method object too, but it gives no baseflow to show.
    BaseflowMethod* base = sub && sub->baseflowCode() > 401 ? sub->baseflow() : nullptr;
    return base ? &base->baseflowRecord() : nullptr;
}

// Null when there is no record. Every other record is read through seriesReader, so all curves of
// a graph share the outflow's window.
GraphCurve* addElementCurve(PanelGraph& graph, HydrologicElement& element, TimeSeriesRecord* record, int panel,
                      int unitSystem) {
    if (!record) return nullptr;
    // The loss is kept in memory only, over the precipitation's own window: read it there.
    if (record->partC() == "PRECIP-LOSS") {
        // The copy carries no data; resetWindow after timesChanged puts it back on the record's
        // own window rather than the outflow's.
        TimeSeriesRecord held(*record, WithoutData{});
        held.timesChanged();
        held.resetWindow();
        return graph.addRecordCurve(held, panel, unitSystem);
    }
    TimeSeriesRecord reader = seriesReader(element, *record);
    return graph.addRecordCurve(reader, panel, unitSystem);
}

// Either curve may be missing, for example the loss before a compute; styleCurve then does nothing
// for it.
void addPrecipitationCurves(PanelGraph& graph, HydrologicElement& element, int panel, int unitSystem) {
    styleCurve(addElementCurve(graph, element, precipitationRecordOf(element), panel, unitSystem), 0, 1,
               "Total Precipitation");
    styleCurve(addElementCurve(graph, element, lossRecordOf(element), panel, unitSystem), 1, 1, "Loss");
}

// Null when the element has no observed gage or the gage cannot be found.
GraphCurve* addObservedCurve(PanelGraph& graph, HydrologicElement& element, int panel, int unitSystem) {
    TimeSeriesRecord reader;
    if (!observedReader(element, reader)) return nullptr;
    return graph.addRecordCurve(reader, panel, unitSystem);
}

// The role counter rises only when a curve is made, so the upstream colours stay consecutive. For
// example, with three upstream elements where the second yields no curve, the made curves take
// roles 5 and 6 and the result is 3. Null upstream entries are skipped.
int addOutflowCurves(SelectionGraph& graph, HydrologicElement& element, int unitSystem, bool upstream) {
    int made = 0;
    TimeSeriesRecord out = seriesReader(element, element.outflowRecord());
    GraphCurve* own = graph.addCurve(out, unitSystem);
    styleCurve(own, 12, 0, element.name());
    made += own != nullptr;
    if (upstream) {
        int role = 5;
        for (HydrologicElement* up : element.upstreamElements(1)) {
            if (!up) continue;
            TimeSeriesRecord reader = seriesReader(*up, up->outflowRecord());
            if (GraphCurve* c = graph.addCurve(reader, unitSystem)) {
                styleCurve(c, role++, 0, up->name());
                ++made;
            }
        }
    }
    // The observed curve is styled but not counted in the result.
    TimeSeriesRecord observed;
    if (observedReader(element, observed)) styleCurve(graph.addCurve(observed, unitSystem), 4, 0, "Observed");
    return made;
}

namespace {

// Precipitation and loss go in the upper panel. Outflow (role 2), observed (role 4) and baseflow
// (role 3) go in the lower panel, so any of them may be absent without changing the layout.
void drawSubbasin(GraphPage& page, HydrologicElement& element, const PlotSource& source) {
    auto *g = addPageGraph<PanelGraph>(page, 2, 1);
    int precip = g->addPanel(kPrecipPanelKind, kPlotUpperPrecip);
    int flow = g->addPanel(kTimeSeriesPanelKind, kPlotLowerFlow);
    const int units = source.unitSystem;
    addPrecipitationCurves(*g, element, precip, units);
    styleCurve(addElementCurve(*g, element, &element.outflowRecord(), flow, units), 2, 0, element.name());
    styleCurve(addObservedCurve(*g, element, flow, units), 4, 0, "Observed");
    styleCurve(addElementCurve(*g, element, baseflowRecordOf(element), flow, units), 3, 0, "Baseflow");
    setPlotHeader(*g, source, element.name());
}

// Two time-series panels are stacked, diverted flow above and outflow, inflow and observed below.
void drawDiversion(GraphPage& page, HydrologicElement& element, const PlotSource& source) {
    auto *g = addPageGraph<PanelGraph>(page, 2, 1);
    int upper = g->addPanel(kTimeSeriesPanelKind, Viewport(0.0, 0.69, 1.0, 0.32));
    int lower = g->addPanel(kTimeSeriesPanelKind, Viewport(0.0, 0.025, 1.0, 0.65));
    // The upper panel is initialised before its bottom axis is reached. Its time labels are hidden
    // so that only the lower panel labels the shared time axis.
    if (PlotPanel* p = g->panel(upper)) {
        p->ensureInitialised();
        if (GraphAxis* a = p->bottomAxis()) {
            a->setTickLabelsVisible(0);
            a->setAxisLabelVisible(0);
        }
    }
    const int units = source.unitSystem;
    styleCurve(addElementCurve(*g, element, element.divertedFlowRecord(), upper, units), 15, 0, "Diverted Flow");
    styleCurve(addElementCurve(*g, element, &element.outflowRecord(), lower, units), 12, 0, element.name());
    // Only an InflowElement has an inflow record; for other elements the null record yields no
    // curve.
    auto* inflow = dynamic_cast<InflowElement*>(&element);
    styleCurve(addElementCurve(*g, element, inflow ? &inflow->inflowRecord() : nullptr, lower, units), 5, 0, "Inflow");
    styleCurve(addObservedCurve(*g, element, lower, units), 4, 0, "Observed");
    setPlotHeader(*g, source, element.name());
}

}  // namespace

QorDialog* plotSubbasinResults(HydrologicElement& element, const PlotSource& source, QWidget* leader) {
    PlotWindow w = newPlotWindow(plotWindowTitle(element, source), leader);
    drawSubbasin(*w.page, element, source);
    return show(w);
}

QorDialog* plotDiversionResults(HydrologicElement& element, const PlotSource& source, QWidget* leader) {
    PlotWindow w = newPlotWindow(plotWindowTitle(element, source), leader);
    drawDiversion(*w.page, element, source);
    return show(w);
}

// Storage and elevation are built as two panels on the same upper area; after the curves are
// added, they are overlaid or one is removed. When both curves exist, the storage entry links to
// the elevation entry as an overlay and storage takes the top axis. When elevation is missing
// (including when both are missing), the elevation panel is removed and storage gets a second axis
// on the right. When only storage is missing, the storage panel is removed and elevation gets a
// left axis.
PlotPanel* buildReservoirPanels(PanelGraph& g, HydrologicElement& element, const PlotSource& source) {
    const Viewport upperArea{0.0, 0.671, 1.0, 0.33};
    const Viewport lowerArea{0.0, 0.025, 1.0, 0.67};
    auto* res = dynamic_cast<Reservoir*>(&element);
    const int units = source.unitSystem;

    auto storagePanel = std::make_unique<GenPlot>(&g);
    // The raw pointers are taken before ownership moves into the graph and are used afterwards to
    // set axes and labels.
    GenPlot* storage = storagePanel.get();
    {
        auto bottom = timeAxis(kPrimaryAxis, 1, 0);
        auto left = valueAxis(kPrimaryAxis, 1, "Storage");
        bottom->setMajorGrid(1);
        bottom->setGridLine(32, 1);
        left->setMajorGrid(1);
        left->setGridLine(32, 1);
        // The bottom and left axes are linked to each other as cross axes.
        bottom->setCrossAxis(left.get());
        left->setCrossAxis(bottom.get());
        storage->setBottomAxis(std::move(bottom));
        storage->setLeftAxis(std::move(left));
        storage->setTopSpace(0);
    }
    auto elevationPanel = std::make_unique<GenPlot>(&g);
    GenPlot* elevation = elevationPanel.get();
    {
        auto bottom = timeAxis(kPrimaryAxis, 1, 1);
        auto right = valueAxis(kPrimaryAxis, 2, "Elevation");
        elevation->setBottomAxis(std::move(bottom));
        elevation->setRightAxis(std::move(right));
        elevation->setTopSpace(0);
        elevation->bottomAxis()->setTickLabelsVisible(0);
        elevation->bottomAxis()->setAxisLabelVisible(0);
    }
    int storageAt = g.addPanelWithViewport(std::move(storagePanel), upperArea);
    int elevationAt = g.addPanelWithViewport(std::move(elevationPanel), upperArea);
    auto flowPanel = std::make_unique<TimeSeriesPanel>(&g);
    PlotPanel* flowShown = flowPanel.get();
    int flowAt = g.addPanelWithViewport(std::move(flowPanel), lowerArea);
    // Marks the flow panel's entry with the time-series kind.
    if (ComponentEntry* e = g.entry(flowAt)) e->kind = kTimeSeriesPanelKind;

    InflowElement* in = dynamic_cast<InflowElement*>(&element);
    styleCurve(addElementCurve(g, element, in ? &in->inflowRecord() : nullptr, flowAt, units), 5, 0, "Inflow");
    styleCurve(addElementCurve(g, element, &element.outflowRecord(), flowAt, units), 12, 0, "Outflow");
    styleCurve(addObservedCurve(g, element, flowAt, units), 4, 0, "Observed");
    GraphCurve* s = addElementCurve(g, element, res ? res->getStorageRecord() : nullptr, storageAt, units);
    styleCurve(s, 13, 0, "Storage");
    GraphCurve* el = addElementCurve(g, element, res ? res->getElevationRecord() : nullptr, elevationAt, units);
    styleCurve(el, 14, 0, "Elevation");
    // Empty unit text when the curve is missing, so a label reads "Storage()" in that case.
    const std::string storageUnits = s ? s->yUnits() : "";
    const std::string elevationUnits = el ? el->yUnits() : "";

    if (PlotPanel* flow = g.panel(flowAt)) {
        flow->ensureInitialised();
        // The flow panel's right axis shows tick labels but no axis label.
        if (GraphAxis* r = flow->rightAxis()) {
            r->setTickLabelsVisible(1);
            r->setAxisLabelVisible(0);
        }
    }
    // Made before the branch and moved into whichever panel stays, so each layout gets exactly one
    // top axis.
    auto top = timeAxis(kSecondaryAxis, 1, 0);
    if (s && el) {
        ComponentEntry* se = g.entry(storageAt);
        ComponentEntry* ee = g.entry(elevationAt);
        se->overlayNext = ee;
        ee->isOverlay = 1;
        storage->setTopAxis(std::move(top));
        storage->leftAxis()->setAxisLabel("Storage(" + storageUnits + ")");
        elevation->rightAxis()->setAxisLabel("Elevation(" + elevationUnits + ")");
    } else if (!el) {
        g.removeComponent(elevationAt);
        storage->leftAxis()->setAxisLabel("Storage(" + storageUnits + ")");
        storage->setRightAxis(valueAxis(kSecondaryAxis, 2, "Storage(" + storageUnits + ")"));
        storage->setTopAxis(std::move(top));
    } else {
        g.removeComponent(storageAt);
        elevation->setLeftAxis(valueAxis(kSecondaryAxis, 1, "Elevation(" + elevationUnits + ")"));
        elevation->setTopAxis(std::move(top));
    }
    return flowShown;
}

namespace {

void drawReservoir(GraphPage& page, HydrologicElement& element, const PlotSource& source) {
    auto *g = addPageGraph<PanelGraph>(page, 3, 1);
    buildReservoirPanels(*g, element, source);
    setPlotHeader(*g, source, element.name());
}

// Upstream outflows are drawn only when more than one element lies upstream. A sink fed by a
// single element shows just its own outflow and the observed flow.
void drawSink(GraphPage& page, HydrologicElement& element, const PlotSource& source) {
    auto *g = addPageGraph<SelectionGraph>(page);
    addOutflowCurves(*g, element, source.unitSystem, element.upstreamElements(1).size() > 1);
    setPlotHeader(*g, source, element.name());
}

// Junctions, reaches and sources always list the outflows above them.
void drawOutflow(GraphPage& page, HydrologicElement& element, const PlotSource& source) {
    auto *g = addPageGraph<SelectionGraph>(page);
    addOutflowCurves(*g, element, source.unitSystem, true);
    setPlotHeader(*g, source, element.name());
}

// What draws the page of the element's kind into an empty page; null for a kind without one.
using PageDrawer = void (*)(GraphPage&, HydrologicElement&, const PlotSource&);
// The kinds here must stay in step with viewElementResults and resultsGraphDialogName. A kind
// missing here makes redrawElementResults return -1 even for a graph that is open.
PageDrawer drawerOf(int kind) {
    switch (kind) {
    case kElementSubbasin:
    case kElementGriddedSubbasin: return drawSubbasin;
    case kElementJunction:
    case kElementReach:
    case kElementSource: return drawOutflow;
    case kElementReservoir: return drawReservoir;
    case kElementDiversion: return drawDiversion;
    case kElementSink: return drawSink;
    default: return nullptr;
    }
}

}  // namespace

QorDialog* plotReservoirResults(HydrologicElement& element, const PlotSource& source, QWidget* leader) {
    PlotWindow w = newPlotWindow(plotWindowTitle(element, source), leader);
    drawReservoir(*w.page, element, source);
    return show(w);
}

QorDialog* plotSinkResults(HydrologicElement& element, const PlotSource& source, QWidget* leader) {
    PlotWindow w = newPlotWindow(plotWindowTitle(element, source), leader);
    drawSink(*w.page, element, source);
    return show(w);
}

// Uses a TalPlotDialog with a canvas rather than a GraphicsWindowNT. Its object name and key match
// what viewElementResults searches for, so a second request raises this dialog. Without a canvas,
// the dialog is scheduled for deletion and null is returned. The dialog is opened before it is
// drawn, and the canvas is refreshed last.
QorDialog* plotElementOutflow(HydrologicElement& element, const PlotSource& source, QWidget* leader) {
    auto* dialog = new TalPlotDialog(leader);
    dialog->setObjectName(QStringLiteral("PlotDialog"));
    dialog->setInstanceKey(plotWindowTitle(element, source));
    PlotCanvas* canvas = dialog->canvas();
    if (!canvas) {
        dialog->deleteLater();
        return nullptr;
    }
    canvas->setSize(500, 400);
    canvas->setPosition(300, 300);
    dialog->open();
    dialog->setTitle(plotWindowTitle(element, source));
    drawOutflow(*canvas->page(), element, source);
    canvas->refresh();
    return dialog;
}

// Handles both dialog types the makers open. A PlotDialog gets a fresh offscreen page in place of
// its old one, and a TalPlotDialog canvas has its page reset before drawing. Returns -1 for a kind
// without a drawer, a missing window, box or canvas, or another dialog type.
int redrawElementResults(QorDialog& graph, HydrologicElement& element, const PlotSource& source) {
    const PageDrawer draw = drawerOf(element.kind());
    if (!draw) return -1;
    if (auto* plot = qobject_cast<PlotDialog*>(&graph)) {
        GraphicsWindowNT* window = plot->window();
        if (!window || !window->box()) return -1;
        auto page = std::make_unique<GraphPage>(window->box());
        page->setOutputMode(kPageOffscreen);
        draw(*page, element, source);
        window->setPage(std::move(page));
        window->redraw();
        return 0;
    }
    if (auto* plot = qobject_cast<TalPlotDialog*>(&graph)) {
        PlotCanvas* canvas = plot->canvas();
        if (!canvas) return -1;
        canvas->resetPage();
        draw(*canvas->page(), element, source);
        canvas->refresh();
        return 0;
    }
    return -1;
}

QorDialog* viewElementResults(HydrologicElement& element, const PlotSource& source, QWidget* leader) {
    // Looks for an open dialog by name and title only. A graph of the same title from another run
    // is raised rather than redrawn.
    if (QorDialog* open = findOpenDialog("PlotDialog", plotWindowTitle(element, source), 0)) {
        open->showNormal();
        open->raise();
        open->activateWindow();
        return open;
    }
    switch (element.kind()) {
    case kElementSubbasin:
    case kElementGriddedSubbasin: return plotSubbasinResults(element, source, leader);
    case kElementJunction:
    case kElementReach:
    case kElementSource: return plotElementOutflow(element, source, leader);
    case kElementReservoir: return plotReservoirResults(element, source, leader);
    case kElementDiversion: return plotDiversionResults(element, source, leader);
    case kElementSink: return plotSinkResults(element, source, leader);
    default: return nullptr;
    }
}

std::string resultsGraphDialogName(int kind) {
    switch (kind) {
    case kElementSubbasin:
    case kElementGriddedSubbasin:
    case kElementJunction:
    case kElementReach:
    case kElementSource:
    case kElementReservoir:
    case kElementDiversion:
    case kElementSink: return "PlotDialog";
    default: return "";
    }
}

// An empty run name means the current run. A named run is selected only when it is not already
// current, and a nonzero result from selectRun gives null. An empty basin name accepts whatever
// basin model is current. The source is filled before the lookup, so it is set even when no
// element of that name exists.
HydrologicElement* resultsElement(const std::string& basinName, const std::string& elementName,
                                  const std::string& runName, PlotSource& source) {
    Project* project = currentProject();
    if (!project) return nullptr;
    std::string run = runName;
    if (run.empty() && project->currentRun()) run = project->currentRun()->name();
    if (!run.empty() && (!project->currentRun() || project->currentRun()->name() != run) &&
        project->selectRun(run) != 0)
        return nullptr;
    BasinManager* basin = project->currentBasinModel();
    if (!basin || (!basinName.empty() && basin->name() != basinName)) {
        // This note is also posted when there is no current basin model at all, and it then names
        // the basin that was asked for.
        postMessage1("Basin model %s is not the one of the run.", basinName, kSeverityNote, kMessageNotice);
        return nullptr;
    }
    source = plotSourceOf(*basin, run);
    return basin->getElement(elementName);
}

// Null when the run, basin model or element cannot be resolved, or when the element's kind has no
// graph.
QorDialog* openElementResultsGraph(const std::string& basinName, const std::string& elementName,
                                   const std::string& runName, QWidget* leader) {
    PlotSource source;
    HydrologicElement* element = resultsElement(basinName, elementName, runName, source);
    return element ? viewElementResults(*element, source, leader) : nullptr;
}

}  // namespace tal
