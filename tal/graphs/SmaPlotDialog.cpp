// The soil-moisture-accounting plot dialog.
#include "tal/graphs/SmaPlotDialog.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/Messages.h"
#include "tal/graphs/PanelGraph.h"
#include "tal/graphs/PlotPanels.h"
#include "tal/graphs/PlotWatch.h"
#include "tal/graphs/TimeAxisSlider.h"
#include "tal/methods/SMALayers.h"
#include "tal/methods/SMALoss.h"
#include "tal/methods/SoilMoistureUnit.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/project/Run.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/talGlobal.h"

#include <cmath>

namespace tal {

namespace {

// The loss-rate code passed to getSubbasinsWithLossRate to list the subbasins the menu offers.
constexpr int kSmaLossCode = 208;

// Rounds toward zero, so for a negative value it moves up: -2.5 gives -2.
double truncated(double x) { return std::trunc(x); }

}  // namespace

// Each row is a name, a window length in minutes and a step in minutes. The final row with window
// 0 ends the table; its step 43200 is still read, because initTimeScale rounds with the step of
// the row after the chosen one.
const std::vector<TimeScale>& timeScales() {
    static const std::vector<TimeScale> table = {
        {"6 hours", 360, 60},        {"12 hours", 720, 120},     {"24 hours", 1440, 120},
        {"2 days", 2880, 360},       {"4 days", 5760, 720},      {"7 days", 10080, 1440},
        {"15 days", 21600, 1440},    {"30 days", 43200, 7200},   {"60 days", 86400, 7200},
        {"90 days", 129600, 14400},  {"180 days", 259200, 43200}, {"1 year", 525600, 43200},
        {"", 0, 43200},
    };
    return table;
}

int chooseTimeScale(double minutes) {
    const auto& t = timeScales();
    int k = 0;
    // A run of a year or more stays on the longest scale: the end marker is not a scale.
    while (t[static_cast<size_t>(k)].window <= minutes && t[static_cast<size_t>(k) + 1].window != 0) ++k;
    return k;
}

SmaScaleWindow scaleWindow(double a, double b, double window, double step, double first, double last) {
    // The new window is centred on the middle of the old one.
    double s = (a + b) / 2 - window / 2;
    // A zero step skips the snap to whole steps.
    if (step != 0) s = truncated(s / step) * step;
    double e = s + window;
    // Only a scale shorter than the shown window is pulled back inside (first, last); a longer one
    // keeps its centre even if it reaches past the data.
    if (b - a > window) {
        if (last < e) {
            // Example: a=8000, b=20000, window 1440, step 120, last 14000. s=13280 snaps to 13200,
            // e=14640 lies past last, so the window becomes (12560, 14000).
            s = last - window;
            e = last;
        } else if (first > s) {
            s = first;
            e = first + window;
        }
    }
    return {s, e};
}

SmaPlotDialog::SmaPlotDialog(QWidget* leader)
    : TalPlotDialog(leader, QStringLiteral("SmaPlotDialog"), [](TalPlotDialog* d) {
          // The three controls are created by name here; the constructor then finds them by the
          // same names, and each may still be null, so every later use checks first.
          newNamedItem<TimeAxisSlider>(d, QStringLiteral("TimeScaleScrollBar"));
          newTalControlOptionMenu(d, QStringLiteral("SubbasinMenu"));
          newTalControlOptionMenu(d, QStringLiteral("TimeScaleMenu"));
      }) {
    setCategoryFlags(kCategoryBasin);
    setTitle("Soil Moisture Accounting");
    slider_ = qobject_cast<TimeAxisSlider*>(findItem(QStringLiteral("TimeScaleScrollBar")));
    subbasinMenu_ = qobject_cast<TalControlOptionMenu*>(findItem(QStringLiteral("SubbasinMenu")));
    scaleMenu_ = qobject_cast<TalControlOptionMenu*>(findItem(QStringLiteral("TimeScaleMenu")));
    if (slider_) {
        // 0 to 1000 is only a start; initTimeScale later sets the run's rounded range.
        slider_->setRange(0, 1000);
        slider_->setWindow(0, 1000);
        slider_->setWindowChanged([this] { applyTimeWindow(); });
    }
    if (subbasinMenu_)
        connect(subbasinMenu_, &QComboBox::activated, this, [this](int) {
            // A new subbasin rebuilds the panels, and the current slider window is applied again
            // because the new panels start with their own x ranges.
            build();
            applyTimeWindow();
        });
    if (scaleMenu_) connect(scaleMenu_, &QComboBox::activated, this, [this](int) { timeScaleChanged(); });
}

SmaPlotDialog::~SmaPlotDialog() = default;

void SmaPlotDialog::open() {
    if (!canvas()) return;
    // The watch may call close from a timer after this dialog is gone; the QPointer makes that
    // call do nothing then.
    QPointer<SmaPlotDialog> self(this);
    // The watch must exist before fillSubbasinMenu and build, which read the basin model through
    // it.
    watch_ = std::make_unique<PlotWatch>([self] {
        if (self) self->close();
    });
    canvas()->setSize(560, 560);
    canvas()->setPosition(300, 300);
    TalPlotDialog::open();
    fillSubbasinMenu();
    setEnabled(false);
    build();
    // build can close the dialog through notAvailable, which sets closing_; the time scale is then
    // skipped, but the dialog is still enabled again below.
    if (!closing_) initTimeScale();
    setEnabled(true);
}

void SmaPlotDialog::close() {
    // Set first so build and any later call stop early.
    closing_ = true;
    // The graph belongs to the canvas page, so only the pointer is cleared; resetting the watch
    // stops further notices.
    graph_ = nullptr;
    watch_.reset();
    TalPlotDialog::close();
}

void SmaPlotDialog::fillSubbasinMenu() {
    if (!subbasinMenu_) return;
    subbasinMenu_->clear();
    // Without a watched model the menu stays empty.
    BasinManager* basin = watch_ ? watch_->basin() : nullptr;
    std::string first;
    if (basin)
        for (HydrologicElement* e : basin->getSubbasinsWithLossRate(kSmaLossCode)) {
            // Only computed subbasins are offered.
            if (!e->isComputed()) continue;
            subbasinMenu_->addItem(e->name());
            if (first.empty()) first = e->name();
        }
    // A name already chosen is kept; otherwise the first listed subbasin is used, or "" when there
    // is none.
    if (subbasin_.empty()) subbasin_ = first;
    subbasinMenu_->selectText(subbasin_);
}

void SmaPlotDialog::notAvailable() {
    postMessage("Result not available.", kSeverityNote, kMessageNotice);
    close();
}

void SmaPlotDialog::build() {
    if (closing_ || !canvas()) return;
    // The menu's choice wins; an empty selection keeps the stored name.
    if (subbasinMenu_ && !subbasinMenu_->selectedText().empty()) subbasin_ = subbasinMenu_->selectedText();
    // The element is looked up by name on each build, so a deleted subbasin gives null and the
    // dialog closes below.
    HydrologicElement* e = watch_ ? watch_->element(subbasin_) : nullptr;
    // resetPage drops the old page together with the old graph, so graph_ must be reset before any
    // use.
    canvas()->resetPage();
    GraphPage* page = canvas()->page();
    auto graph = std::make_unique<PanelGraph>(3, 1, page);
    graph_ = graph.get();
    // The slider sets the panels' time range: the graph must not widen it to the data's.
    graph_->linkColumnXRange = 0;
    page->addGraph(std::move(graph));
    page->initGraphs();
    // Panels that are not made stay at -1.
    precipAt_ = flowAt_ = storageAt_ = -1;
    // Viewports are x, y, width, height: precipitation at the top from 0.75, flow from 0.45,
    // storage from 0.005 up to about 0.485.
    if (e) addPrecipitationPanel(*e, Viewport(0.0, 0.75, 1.0, 0.25));
    if (!e || !addFlowPanel(*e, Viewport(0.0, 0.45, 1.0, 0.35))) {
        notAvailable();
        return;
    }
    bool hasUnit = false;
    // A subbasin without a soil-moisture unit just loses the storage panel; a unit that yields no
    // curve closes the dialog.
    if (!addStoragePanel(*e, Viewport(0.0, 0.005, 1.0, 0.48), hasUnit) && hasUnit) {
        notAvailable();
        return;
    }
    setPlotHeader(*graph_, source_, subbasin_);
    canvas()->redraw();
}

void SmaPlotDialog::addPrecipitationPanel(HydrologicElement& e, const Viewport& v) {
    precipAt_ = graph_->addPanel(kPrecipPanelKind, v);
    addPrecipitationCurves(*graph_, e, precipAt_, source_.unitSystem);
    if (PlotPanel* p = graph_->panel(precipAt_))
        if (GraphAxis* top = p->topAxis()) {
            top->setTickLabelsVisible(0);
            top->setAxisLabelVisible(0);
            top->majorTick.direction = 2;
            top->minorTick.direction = 2;
        }
}

bool SmaPlotDialog::addFlowPanel(HydrologicElement& e, const Viewport& v) {
    flowAt_ = graph_->addPanel(kTimeSeriesPanelKind, v);
    const int units = source_.unitSystem;
    GraphCurve* out = addElementCurve(*graph_, e, &e.outflowRecord(), flowAt_, units);
    styleCurve(out, 2, 0, e.name());
    styleCurve(addObservedCurve(*graph_, e, flowAt_, units), 4, 0, "Observed");
    styleCurve(addElementCurve(*graph_, e, baseflowRecordOf(e), flowAt_, units), 3, 0, "Baseflow");
    // Only the outflow curve decides success; the observed and baseflow curves are added and
    // styled first whether or not they exist.
    if (!out) return false;
    if (PlotPanel* p = graph_->panel(flowAt_))
        if (GraphAxis* bottom = p->bottomAxis()) {
            bottom->setTickLabelsVisible(0);
            bottom->setAxisLabelVisible(0);
            bottom->majorTick.direction = 0;
            bottom->minorTick.direction = 0;
        }
    return true;
}

bool SmaPlotDialog::addStoragePanel(HydrologicElement& e, const Viewport& v, bool& hasUnit) {
    // Any failed cast or missing unit along this chain leaves unit null and no panel is added.
    auto* sub = dynamic_cast<Subbasin*>(&e);
    auto* sma = sub ? dynamic_cast<SMALoss*>(sub->lossRate()) : nullptr;
    SoilMoistureUnit* unit = sma ? sma->soilMoistureUnit() : nullptr;
    hasUnit = unit != nullptr;
    if (!unit) return false;
    storageAt_ = graph_->addPanel(kTimeSeriesPanelKind, v);
    PlotPanel* panel = graph_->panel(storageAt_);
    // 2 stays metric; any other value, 0 included, is read as 1.
    const int system = source_.unitSystem == 2 ? 2 : 1;
    // An undefined capacity counts as 0, so that layer adds no height to the stack.
    auto capacity = [&](const ParameterValue& p) { return p.isDefined() ? p.valueIn(system).value() : 0.0; };
    struct Layer {
        TimeSeriesRecord* series;
        const char* legend;
        double capacity;
        const char* label;
    };
    SMAGroundwaterStorage* gw1 = sma->groundwaterLayer(1);
    SMAGroundwaterStorage* gw2 = sma->groundwaterLayer(2);
    // Ordered bottom up: GW2, GW1, soil, surface, canopy. Each layer is raised by the sum of the
    // capacities of the layers drawn below it.
    const Layer layers[] = {
        {gw2 ? &gw2->storageSeries : nullptr, "GW2 Storage",
         unit->groundwaterLayerCount() >= 2 ? capacity(unit->groundwaterStorageCapacity(2)) : 0.0, ""},
        {gw1 ? &gw1->storageSeries : nullptr, "GW1 Storage",
         unit->groundwaterLayerCount() >= 1 ? capacity(unit->groundwaterStorageCapacity(1)) : 0.0, ""},
        {&sma->series(6), "Soil Storage", capacity(unit->soilStorageCapacity()), "Soil"},
        {&sma->series(3), "Surface Storage", capacity(unit->surfaceStorageCapacity()), "Surface"},
        {&sma->series(0), "Canopy Storage", capacity(unit->canopyStorageCapacity()), "Canopy"},
    };
    const double tension = capacity(unit->soilTensionStorageCapacity());
    double top = 0.0;
    int made = 0;
    for (const Layer& layer : layers) {
        if (!layer.series) continue;
        DateTimeArray times;
        PrecisionNumberArray values;
        // The series window is reset on both sides of the read, so the read and any later reader
        // both see it reset.
        layer.series->resetWindow();
        const int n = layer.series->retrieveNumbersWithTimes(times, values, system);
        layer.series->resetWindow();
        // A layer with fewer than two defined values is skipped and its capacity is not stacked.
        if (n <= 0 || values.definedCount() < 2) continue;
        for (int i = 0; i < values.count(); ++i)
            if (values.at(i).isDefined()) values.at(i).set(values.at(i).value() + top, values.at(i).decimals());
        GraphCurve* c = graph_->addArrayCurve(times, values, 0, storageAt_, 0);
        if (!c) continue;
        ++made;
        styleCurve(c, 2, 1, layer.legend);
        // Filling down to the top of the layers below makes each curve a band.
        c->setFillBase(top);
        const double before = top;
        // Example: GW2 capacity 2, GW1 3, soil 5, tension 1.5. Lines fall at 2, 5 and 10, the
        // tension line at 6.5, and the soil label at 7.5.
        top += layer.capacity;
        auto line = std::make_unique<LegendEntry>(top, std::string(layer.label));
        LegendEntry* labelled = line.get();
        line->setHidden(0);
        panel->addOverlay(std::move(line));
        // The soil layer is recognised by its legend text.
        if (std::string(layer.legend) == "Soil Storage") {
            auto tensionLine = std::make_unique<LegendEntry>(before + tension, std::string(layer.label));
            tensionLine->setLineStyle(7);
            labelled = tensionLine.get();
            panel->addOverlay(std::move(tensionLine));
        }
        // The groundwater layers have empty labels and get no position; soil's label goes on its
        // tension line.
        if (*layer.label) labelled->setLabelPosition(kMissingValue, (before + top) / 2);
    }
    if (made == 0) return false;
    if (GraphAxis* left = panel->leftAxis()) left->setAxisLabel(system == 2 ? "Storage (mm)" : "Storage (inches)");
    // With no capacities at all the y range is left to the panel.
    if (top > 0) panel->setYRange(0.0, top);
    return true;
}

void SmaPlotDialog::initTimeScale() {
    // The data range is taken from the flow panel, so nothing happens without it.
    if (!graph_ || flowAt_ < 0) return;
    PlotPanel* flow = graph_->panel(flowAt_);
    flow->xDataRange(firstX_, lastX_);
    const auto& t = timeScales();
    if (scaleMenu_) {
        scaleMenu_->clear();
        for (const TimeScale& s : t)
            if (s.window != 0) scaleMenu_->addItem(s.name);
    }
    const int k = chooseTimeScale(lastX_ - firstX_);
    // Rounding uses the next row's step. Example: span 1000 gives k=2 and u=360; firstX 1000.5
    // becomes 720 and lastX 2000.5 becomes 2160. lastX always moves up by a step, even when
    // already on one.
    const double u = t[static_cast<size_t>(k) + 1].step;
    if (u != 0) {
        firstX_ = truncated(firstX_ / u) * u;
        lastX_ = (truncated(lastX_ / u) + 1) * u;
    }
    if (scaleMenu_) scaleMenu_->selectText(t[static_cast<size_t>(k)].name);
    if (slider_) {
        slider_->setRange(firstX_, lastX_);
        // The slider steps by the chosen scale's own step, not the rounding step.
        slider_->setStep(t[static_cast<size_t>(k)].step);
        // The first window shows the whole rounded range.
        slider_->setWindow(firstX_, lastX_);
    }
    applyTimeWindow();
}

void SmaPlotDialog::timeScaleChanged() {
    if (!scaleMenu_ || !slider_) return;
    const int k = scaleMenu_->currentIndex();
    const auto& t = timeScales();
    // Rejects no selection and the end marker's index.
    if (k < 0 || k >= static_cast<int>(t.size()) - 1) return;
    const SmaScaleWindow w = scaleWindow(slider_->windowStart(), slider_->windowEnd(), t[static_cast<size_t>(k)].window,
                                         t[static_cast<size_t>(k)].step, firstX_, lastX_);
    slider_->setRange(firstX_, lastX_);
    slider_->setStep(t[static_cast<size_t>(k)].step);
    slider_->setWindow(w.start, w.end);
    applyTimeWindow();
}

void SmaPlotDialog::applyTimeWindow() {
    if (!graph_ || !slider_ || !canvas()) return;
    const double a = slider_->windowStart(), b = slider_->windowEnd();
    // Only panels that panel() returns are ranged, so a panel not built is passed over.
    for (int at : {precipAt_, flowAt_, storageAt_})
        if (PlotPanel* p = graph_->panel(at)) {
            p->setXRange(a, b);
            // setRanges follows setXRange so the axes take the new window; the graph does not
            // widen it because linkColumnXRange is 0.
            p->setRanges();
        }
    canvas()->redraw();
}

SmaPlotDialog* openSmaPlot(const std::string& runName, QWidget* leader) {
    // At most one dialog is opened this way: one that is open is raised and returned.
    if (QorDialog* open = findOpenDialog("SmaPlotDialog", " ", 0)) {
        open->showNormal();
        open->raise();
        return qobject_cast<SmaPlotDialog*>(open);
    }
    Project* project = currentProject();
    if (!project) return nullptr;
    std::string run = runName;
    if (run.empty() && project->currentRun()) run = project->currentRun()->name();
    // The run is switched only when it differs from the current one; a failed selectRun opens
    // nothing.
    if (!run.empty() && (!project->currentRun() || project->currentRun()->name() != run) &&
        project->selectRun(run) != 0)
        return nullptr;
    BasinManager* basin = project->currentBasinModel();
    if (!basin) return nullptr;
    auto* d = new SmaPlotDialog(leader);
    // The source must be set before open, because build reads its unit system and header.
    d->setSource(plotSourceOf(*basin, run));
    QPointer<SmaPlotDialog> alive(d);
    d->open();
    // open can close the dialog when there is nothing to show; the QPointer also covers its
    // deletion, and null is returned then.
    return alive && alive->isOpen() ? d : nullptr;
}

}  // namespace tal
