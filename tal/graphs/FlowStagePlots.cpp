// The flow and stage plot dialogs.
#include "tal/graphs/FlowStagePlots.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/ElementResults.h"
#include "tal/basin/Reservoir.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/graphs/GraphPage.h"
#include "tal/graphs/PanelGraph.h"
#include "tal/graphs/PlotPanels.h"
#include "tal/graphs/PlotWatch.h"
#include "tal/methods/KinematicWaveTransform.h"
#include "tal/widgets/talGlobal.h"

#include <QGroupBox>
#include <QRadioButton>

namespace tal {

namespace {

// Only a StandardPanel gets the stage label. Any other panel type is left as it is, and so is a
// null panel, because dynamic_cast on null gives null.
void labelStage(PlotPanel* panel) {
    if (auto* p = dynamic_cast<StandardPanel*>(panel)) p->label = "Stage ";
}

}  // namespace

// The group and both radio buttons are looked up by object name. Any that cannot be found stays
// null, and every later use checks for that.
FlowElevSelectionPlotDialog::FlowElevSelectionPlotDialog(QWidget* leader)
    : TalPlotDialog(leader, QStringLiteral("SelectionPlotDialog"), {}) {
    setCategoryFlags(kCategoryBasin);
    group_ = qobject_cast<QGroupBox*>(findItem(QStringLiteral("PlotSelectionGroup")));
    flow_ = qobject_cast<QRadioButton*>(findItem(QStringLiteral("Selection1")));
    stage_ = qobject_cast<QRadioButton*>(findItem(QStringLiteral("Selection2")));
    // Each button redraws only on the toggle that turns it on. A switch from one button to the
    // other emits toggled twice, once off and once on, so the view is drawn only once.
    for (QRadioButton* b : {flow_, stage_})
        if (b)
            connect(b, &QRadioButton::toggled, this, [this](bool on) {
                if (on) selectionChanged();
            });
}

FlowElevSelectionPlotDialog::~FlowElevSelectionPlotDialog() = default;

// Only the name and source are stored here, and nothing is drawn until open(). The name is also
// the instance key, and findOpenDialog in viewFlowStagePlot matches on it to reuse a dialog for
// the same element.
void FlowElevSelectionPlotDialog::setElement(const std::string& name, const PlotSource& source) {
    elementName_ = name;
    source_ = source;
    setInstanceKey(name);
}

// The element is looked up by name on every call. Before open() there is no watch, and after
// close() the watch is reset, so in both cases this answers null; newPage relies on that check.
HydrologicElement* FlowElevSelectionPlotDialog::element() const {
    return watch_ ? watch_->element(elementName_) : nullptr;
}

// With no canvas nothing is opened. The watch must exist before element() is called below. Its
// callback holds a QPointer, so if the dialog has already been destroyed when the watch fires, the
// callback does nothing.
void FlowElevSelectionPlotDialog::open() {
    if (!canvas()) return;
    QPointer<FlowElevSelectionPlotDialog> self(this);
    watch_ = std::make_unique<PlotWatch>([self] {
        if (self) self->close();
    });
    watch_->setWatchedElement(elementName_);
    canvas()->setSize(500, 440);
    canvas()->setPosition(300, 300);
    TalPlotDialog::open();
    if (flow_) flow_->setText(QStringLiteral("Flow"));
    if (stage_) stage_->setText(QStringLiteral("Stage"));
    HydrologicElement* e = element();
    // The Flow/Stage group is shown only when the element exists and its rating table flag is 1.
    // stageRecord applies the same test.
    if (group_) group_->setVisible(e && e->ratingTableFlag() == 1);
    if (e) setTitle(e->name());
    // The flow button is checked with its signals blocked, so no extra draw is triggered. plotFlow
    // is then called directly, so a dialog always opens on the flow view.
    if (flow_) {
        const QSignalBlocker quiet(flow_);
        flow_->setChecked(true);
    }
    plotFlow();
}

// Dropping the watch first makes element() null from here on, so any view drawn after closing
// finds no element and draws nothing.
void FlowElevSelectionPlotDialog::close() {
    watch_.reset();
    TalPlotDialog::close();
}

// The flow view is drawn in every case except a checked stage button, including when either button
// is missing.
void FlowElevSelectionPlotDialog::selectionChanged() {
    if (stage_ && stage_->isChecked())
        plotStage();
    else
        plotFlow();
}

// Resetting the page discards the previous view's graph, so each switch of view starts on an empty
// page. A null return means the caller draws nothing.
GraphPage* FlowElevSelectionPlotDialog::newPage() {
    if (!canvas() || !element()) return nullptr;
    canvas()->resetPage();
    return canvas()->page();
}

// needed is the number of curves that make the view worth showing. Below 1, the notice is posted
// and the dialog closes itself. For example, a reach whose outflow gives no curve has needed 0 and
// is closed.
int FlowElevSelectionPlotDialog::finishView(TitledGraph* graph, int needed) {
    if (needed < 1) {
        postMessage("Result not available.", kSeverityNote, kMessageNotice);
        close();
        return 1;
    }
    setPlotHeader(*graph, source_, elementName_);
    canvas()->redraw();
    return 0;
}

// Returns null unless the rating table flag is 1; otherwise it returns whatever getStageRecord
// gives. The more-than-one-value check happens later, in stageCurve.
TimeSeriesRecord* FlowElevSelectionPlotDialog::stageRecord(HydrologicElement& e) {
    return e.ratingTableFlag() == 1 ? getStageRecord(e) : nullptr;
}

namespace {
// A stage curve counts only with more than one value.
int stageCurve(GraphCurve* c) {
    // The style is applied before the count, and a null curve counts 0. A stage record with a
    // single value therefore also gives 0, and finishView then closes the dialog.
    styleCurve(c, 14, 0, "");
    return c && c->count() > 1 ? 1 : 0;
}
}  // namespace

// ---- reach, junction, source (and sink) ----------------------------------------------------

void FlowPlotDialog::plotFlow() {
    // newPage already returns null when element() is null, so the dereference two lines below
    // cannot see a missing element.
    GraphPage* page = newPage();
    if (!page) return;
    HydrologicElement& e = *element();
    auto *g = addPageGraph<SelectionGraph>(*page);
    // addOutflowCurves returns the number of curves it added, and that number is the count
    // finishView checks.
    int made = addOutflowCurves(*g, e, source_.unitSystem, true);
    finishView(g, made);
}

void FlowPlotDialog::plotStage() {
    GraphPage* page = newPage();
    if (!page) return;
    HydrologicElement& e = *element();
    auto *g = addPageGraph<SelectionGraph>(*page);
    // The panel is labelled for stage before its one curve is added. When there is no stage
    // record, the labelled panel stays empty and the dialog closes.
    labelStage(g->panel());
    int made = 0;
    if (TimeSeriesRecord* stage = stageRecord(e)) {
        // The stage record is read through seriesReader. The curve's legend is the element's name.
        TimeSeriesRecord reader = seriesReader(e, *stage);
        GraphCurve* c = g->addCurve(reader, source_.unitSystem);
        made = stageCurve(c);
        if (c) c->setLegendText(e.name());
    }
    finishView(g, made);
}

// ---- subbasin --------------------------------------------------------------------------------

PanelGraph* SubbasinPlotDialog::precipitationOverLower(HydrologicElement& e, int& lower) {
    // Builds a two-row graph with precipitation above and a time-series panel below. The lower
    // panel's index goes back through lower, so the flow and stage views share the same
    // precipitation panel.
    GraphPage* page = newPage();
    if (!page) return nullptr;
    auto *g = addPageGraph<PanelGraph>(*page, 2, 1);
    int precip = g->addPanel(kPrecipPanelKind, kPlotUpperPrecip);
    lower = g->addPanel(kTimeSeriesPanelKind, kPlotLowerFlow);
    addPrecipitationCurves(*g, e, precip, source_.unitSystem);
    return g;
}

void SubbasinPlotDialog::plotFlow() {
    HydrologicElement* e = element();
    int lower = -1;
    PanelGraph* g = e ? precipitationOverLower(*e, lower) : nullptr;
    if (!g) return;
    const int units = source_.unitSystem;
    int made = 0;
    // Each curve is styled with its role and legend. Only curves that were actually added count.
    // For example, outflow and observed present with no baseflow gives made 2; the observed curve
    // counts here too.
    auto count = [&made](GraphCurve* c, int role, const std::string& legend) {
        styleCurve(c, role, 0, legend);
        made += c != nullptr;
    };
    count(addElementCurve(*g, *e, &e->outflowRecord(), lower, units), 2, e->name());
    count(addObservedCurve(*g, *e, lower, units), 4, "Observed");
    // For an element that is not a Subbasin, sub is null, so the Upstream curve below is skipped.
    auto* sub = dynamic_cast<Subbasin*>(e);
    count(addElementCurve(*g, *e, baseflowRecordOf(*e), lower, units), 3, "Baseflow");
    auto* kinematic = sub ? dynamic_cast<KinematicWaveTransform*>(sub->transform()) : nullptr;
    // The Upstream curve is added only when all three hold: the kinematic wave code is set, the
    // transform object really is a KinematicWaveTransform, and it routes upstream.
    if (sub && sub->getTransformType() == Subbasin::kKinematicWaveCode && kinematic && kinematic->routeUpstream())
        count(addElementCurve(*g, *e, &sub->inflowRecord(), lower, units), 5, "Upstream");
    finishView(g, made);
}

void SubbasinPlotDialog::plotStage() {
    HydrologicElement* e = element();
    int lower = -1;
    PanelGraph* g = e ? precipitationOverLower(*e, lower) : nullptr;
    if (!g) return;
    // Only the lower panel takes the stage label; the precipitation panel above is drawn
    // unchanged.
    labelStage(g->panel(lower));
    int made = 0;
    if (TimeSeriesRecord* stage = stageRecord(*e)) {
        GraphCurve* c = addElementCurve(*g, *e, stage, lower, source_.unitSystem);
        made = stageCurve(c);
        if (c) c->setLegendText(e->name());
    }
    finishView(g, made);
}

// ---- diversion -------------------------------------------------------------------------------

PanelGraph* DiversionPlotDialog::divertedOverLower(HydrologicElement& e, int& lower, int& diverted) {
    // Viewports are given as (x, y, width, height). The upper panel spans heights 0.69 to 1.01,
    // and the lower panel spans 0.025 to 0.675. The upper panel's bottom axis has its tick labels
    // and axis label hidden.
    GraphPage* page = newPage();
    if (!page) return nullptr;
    auto *g = addPageGraph<PanelGraph>(*page, 2, 1);
    int upper = g->addPanel(kTimeSeriesPanelKind, Viewport(0.0, 0.69, 1.0, 0.32));
    lower = g->addPanel(kTimeSeriesPanelKind, Viewport(0.0, 0.025, 1.0, 0.65));
    if (PlotPanel* p = g->panel(upper))
        if (GraphAxis* a = p->bottomAxis()) {
            a->setTickLabelsVisible(0);
            a->setAxisLabelVisible(0);
        }
    GraphCurve* c = addElementCurve(*g, e, e.divertedFlowRecord(), upper, source_.unitSystem);
    styleCurve(c, 15, 0, "Diverted Flow");
    // diverted is 1 only when the diverted-flow curve was added. Both views of this dialog require
    // it.
    diverted = c != nullptr;
    return g;
}

void DiversionPlotDialog::plotFlow() {
    HydrologicElement* e = element();
    int lower = -1, diverted = 0;
    PanelGraph* g = e ? divertedOverLower(*e, lower, diverted) : nullptr;
    if (!g) return;
    const int units = source_.unitSystem;
    GraphCurve* out = addElementCurve(*g, *e, &e->outflowRecord(), lower, units);
    styleCurve(out, 12, 0, e->name());
    auto* in = dynamic_cast<InflowElement*>(e);
    GraphCurve* inflow = addElementCurve(*g, *e, in ? &in->inflowRecord() : nullptr, lower, units);
    styleCurve(inflow, 5, 0, "Inflow");
    styleCurve(addObservedCurve(*g, *e, lower, units), 4, 0, "Observed");
    // The flow view counts as available only with the diverted curve plus an outflow or inflow
    // curve. The observed curve never counts.
    finishView(g, diverted && (out || inflow) ? 1 : 0);
}

void DiversionPlotDialog::plotStage() {
    HydrologicElement* e = element();
    int lower = -1, diverted = 0;
    PanelGraph* g = e ? divertedOverLower(*e, lower, diverted) : nullptr;
    if (!g) return;
    labelStage(g->panel(lower));
    int made = 0;
    if (TimeSeriesRecord* stage = stageRecord(*e)) {
        GraphCurve* c = addElementCurve(*g, *e, stage, lower, source_.unitSystem);
        made = stageCurve(c);
        if (c) c->setLegendText(e->name());
    }
    // The stage view likewise needs both the diverted curve and a stage curve with at least two
    // values.
    finishView(g, diverted && made ? 1 : 0);
}

// ---- reservoir -------------------------------------------------------------------------------

void ResPlotDialog::plotFlow() {
    GraphPage* page = newPage();
    if (!page) return;
    HydrologicElement& e = *element();
    auto *g = addPageGraph<PanelGraph>(*page, 3, 1);
    auto* res = dynamic_cast<Reservoir*>(&e);
    // type is 0 when the element is not a Reservoir or has no routing, which sends it to the
    // simple inflow/outflow layout below.
    const int type = res && res->routing() ? res->getRoutingCurveType() : 0;
    int made = 0;
    // For routing curve types 1 to 3, buildReservoirPanels builds the panels. Only curves of the
    // flow panel whose legend is not "Observed" are counted. For example, inflow, outflow and
    // observed give 2.
    if (type >= 1 && type <= 3) {
        PlotPanel* flows = buildReservoirPanels(*g, e, source_);
        if (flows)
            for (const auto& c : flows->curves()) made += c->legendText() != "Observed";
    } else {
        // This single time-series panel spans heights 0.025 to 0.695. It holds inflow, outflow and
        // observed, and only inflow and outflow are counted.
        int lower = g->addPanel(kTimeSeriesPanelKind, Viewport(0.0, 0.025, 1.0, 0.67));
        auto* in = dynamic_cast<InflowElement*>(&e);
        GraphCurve* inflow = addElementCurve(*g, e, in ? &in->inflowRecord() : nullptr, lower, source_.unitSystem);
        styleCurve(inflow, 5, 0, "Inflow");
        GraphCurve* out = addElementCurve(*g, e, &e.outflowRecord(), lower, source_.unitSystem);
        styleCurve(out, 12, 0, e.name());
        styleCurve(addObservedCurve(*g, e, lower, source_.unitSystem), 4, 0, "Observed");
        made = (inflow != nullptr) + (out != nullptr);
    }
    // ResPlotDialog does not override plotStage, so choosing Stage runs the base's empty view and
    // leaves the current drawing as it is.
    finishView(g, made);
}

// ---- openers ---------------------------------------------------------------------------------

FlowElevSelectionPlotDialog* viewFlowStagePlot(HydrologicElement& element, const PlotSource& source,
                                               QWidget* leader) {
    // An open dialog for this element's name is restored, raised and returned instead of a new
    // one. qobject_cast gives null if the found dialog is not of this class.
    if (QorDialog* open = findOpenDialog("SelectionPlotDialog", element.name(), 0)) {
        open->showNormal();
        open->raise();
        open->activateWindow();
        return qobject_cast<FlowElevSelectionPlotDialog*>(open);
    }
    FlowElevSelectionPlotDialog* d = nullptr;
    // The subclass is picked by element kind. Any other kind returns null before anything is
    // created.
    switch (element.kind()) {
    case kElementSubbasin:
    case kElementGriddedSubbasin: d = new SubbasinPlotDialog(leader); break;
    case kElementReach:
    case kElementJunction:
    case kElementSource:
    case kElementSink: d = new FlowPlotDialog(leader); break;
    case kElementDiversion: d = new DiversionPlotDialog(leader); break;
    case kElementReservoir: d = new ResPlotDialog(leader); break;
    default: return nullptr;
    }
    d->setElement(element.name(), source);
    // open() can close the dialog through finishView when no result is available. The QPointer
    // also goes null if the dialog is deleted, so null is returned unless the dialog is still
    // alive and open.
    QPointer<FlowElevSelectionPlotDialog> alive(d);
    d->open();
    return alive && alive->isOpen() ? d : nullptr;
}

FlowElevSelectionPlotDialog* openFlowStagePlot(const std::string& basin, const std::string& elementName,
                                               const std::string& run, QWidget* leader) {
    PlotSource source;
    // resultsElement fills source as it finds the element. When no element is found, nothing is
    // opened.
    HydrologicElement* element = resultsElement(basin, elementName, run, source);
    return element ? viewFlowStagePlot(*element, source, leader) : nullptr;
}

}  // namespace tal
