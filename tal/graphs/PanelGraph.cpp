// Panel graphs and selection graphs: panels by kind, curve colours, fills and markers.
#include "tal/graphs/PanelGraph.h"

#include "platform/draw/Agx.h"
#include "tal/core/MissingValue.h"
#include "tal/graphs/GraphCurve.h"
#include "tal/graphs/PlotPanels.h"

namespace tal {

using namespace plat::agx;

namespace {
// Colour and marker cycles indexed by a 1-based curve number: colours repeat every four curves and
// markers every seven.
constexpr int kLineColours[4] = {25, 4, 26, 13};
constexpr int kScatterLineColours[4] = {22, 4, 3, 13};
constexpr int kFillColours[4] = {2, 24, 23, 20};
constexpr int kMarkers[7] = {9, 3, 11, 6, 17, 92, 92};
} // namespace

int scatterMarker(int n) {
    // A number below 1 counts as 1, so 0 and 1 both give the first marker, and 8 gives it again.
    if (n < 1) n = 1;
    return kMarkers[(n - 1) % 7];
}

// The background is colour 34, the same index as kNoColour.
PanelGraph::PanelGraph(int rows, int columns, GraphPage* page) : TitledGraph(rows, columns, page) {
    componentCount_ = 0;
    linkRowYRange = 0;
    linkColumnXRange = 1;
    frameColour_ = 29;
    background_ = 34;
}

int PanelGraph::initialize() {
    // The title is laid out only on the first call, while initialised_ is unset.
    if (!initialised_) {
        TitledGraph::initialize();
        layoutTitle();
    }
    return 0;
}

int PanelGraph::makePanel(int slot, const Viewport& viewport, int kind) {
    std::unique_ptr<PlotPanel> p;
    switch (kind) {
    case kPrecipPanelKind: p = std::make_unique<PrecipPanel>(this); break;
    case kTimeSeriesPanelKind: p = std::make_unique<TimeSeriesPanel>(this); break;
    case kXYPanelKind: p = std::make_unique<XYPanel>(this); break;
    case kScatterPanelKind: p = std::make_unique<ScatterPanel>(this); break;
    case kTimeScatterPanelKind: p = std::make_unique<TimeScatterPanel>(this); break;
    default: return -1;   // no panel of that kind: an error for the caller, nothing else
    }
    // The index is the entry count before the add, which names the new panel when it is appended;
    // a failed add gives -1.
    int at = static_cast<int>(entries_.size());
    if (addComponentAt(slot, viewport, std::move(p)) < 0) return -1;
    return at;
}

int PanelGraph::addPanel(int kind, const Viewport& viewport) {
    int index = makePanel(-1, viewport, kind);
    if (index < 0) return -1;
    // The kind stored on the entry later decides how placeCurve colours each curve of this panel.
    entries_[static_cast<size_t>(index)]->kind = kind;
    return index;
}

PlotPanel* PanelGraph::panel(int index) const {
    ComponentEntry* e = entry(index);
    return e ? e->panel() : nullptr;
}

int PanelGraph::curveColour(int n, int kind) const {
    if (n < 1) n = 1;
    // Example: the fifth curve of a kind-0 panel takes (5 − 1) % 4 = 0, the first colour again;
    // kinds other than 0–2 and 4–5 get 34.
    if (kind == 0 || kind == 1 || kind == 2) return kLineColours[(n - 1) % 4];
    if (kind == 4 || kind == 5) return kScatterLineColours[(n - 1) % 4];
    return 34;
}

int PanelGraph::curveFillColour(int n, int kind) const {
    if (n < 1) n = 1;
    if (kind == 0 || kind == 1 || kind == 2 || kind == 4 || kind == 5) return kFillColours[(n - 1) % 4];
    return 34;
}

GraphCurve* PanelGraph::placeCurve(std::unique_ptr<GraphCurve> curve, int panelIndex) {
    ComponentEntry* e = entry(panelIndex);
    PlotPanel* p = e ? e->panel() : nullptr;
    if (!curve || !p) return nullptr;
    GraphCurve* c = curve.get();
    // The graph's time origin comes from the first curve, because callers count each curve before
    // placing it, unless that curve holds other data.
    if (curveCount_ == 1 && c->dataType() != kOtherData) timeOrigin_ = c->timeOrigin();
    int kind = e->kind;
    if (kind == 0 || kind == 1 || kind == 2) {
        // Counters are kept per panel kind, so curves in panels of the same kind share one colour
        // sequence. Line kinds are filled, while scatter kinds are unfilled with markers that
        // cycle along with the colour.
        int n = ++counters_[kind];
        c->setFilled(1);
        c->setFillColour(curveFillColour(n, kind));
        c->setLineColour(curveColour(n, kind));
    } else if (kind == 4 || kind == 5) {
        int n = ++counters_[kind];
        c->setFilled(0);
        int colour = curveColour(n, kind);
        c->setLineColour(colour);
        c->setMarkerSizeFactor(0.012);
        c->setMarkerKind(scatterMarker(n));
        c->pointMarkers().setMarkerKind(scatterMarker(n));
        c->pointMarkers().setMarkerColour(colour);
        c->pointMarkers().setMarkerSizeFactor(0.02);
    }
    // XY panels always use time origin 0; other panels use the graph's origin, or 0 while it is
    // missing.
    p->setTimeOrigin(kind == kXYPanelKind ? 0.0 : (!isMissing(timeOrigin_) ? timeOrigin_ : 0.0));
    c->markerSetA().setMarkerColour(33);
    addCurveLegend(c);
    p->addCurve(std::move(curve));
    return c;
}

GraphCurve* PanelGraph::addRecordCurve(TimeSeriesRecord& record, int panelIndex, int unitSystem) {
    if (!panel(panelIndex)) return nullptr;
    auto curve = GraphCurve::fromRecord(record, timeOrigin_, unitSystem);
    if (!curve) return nullptr;
    // Here the count rises only after the curve was built, so a failed build leaves it unchanged.
    ++curveCount_;
    return placeCurve(std::move(curve), panelIndex);
}

GraphCurve* PanelGraph::addPointCurve(PrecisionNumberArray& x, PrecisionNumberArray& y, int panelIndex) {
    if (!panel(panelIndex)) return nullptr;
    // Counting before the load lets placeCurve see 1 for the first curve; a failed load takes the
    // count back.
    ++curveCount_;
    auto curve = std::make_unique<GraphCurve>();
    curve->setTimeOrigin(timeOrigin_);
    if (curve->loadPoints(x, y) != 0) {
        --curveCount_;
        return nullptr;
    }
    return placeCurve(std::move(curve), panelIndex);
}

// The two unnamed arguments are ignored.
GraphCurve* PanelGraph::addArrayCurve(DateTimeArray& times, PrecisionNumberArray& values, int, int panelIndex, int) {
    if (!panel(panelIndex)) return nullptr;
    ++curveCount_;
    auto curve = std::make_unique<GraphCurve>();
    curve->setTimeOrigin(timeOrigin_);
    if (curve->loadArrays(times, values, times.count()) != 0) {
        --curveCount_;
        return nullptr;
    }
    return placeCurve(std::move(curve), panelIndex);
}

GraphCurve* PanelGraph::addSeriesCurve(const std::vector<double>& minutes, const std::vector<double>& values,
                                       int dataType, int panelIndex, const std::string& legend,
                                       const std::string& units) {
    if (!panel(panelIndex)) return nullptr;
    ++curveCount_;
    auto curve = std::make_unique<GraphCurve>();
    curve->setTimeOrigin(timeOrigin_);
    curve->setLegendText(legend);
    if (curve->loadSeries(minutes, values, dataType) != 0) {
        --curveCount_;
        return nullptr;
    }
    curve->setYUnits(units);
    return placeCurve(std::move(curve), panelIndex);
}

int PanelGraph::addExistingCurve(std::unique_ptr<GraphCurve> curve, int panelIndex) {
    if (!curve || !panel(panelIndex)) return -1;
    ++curveCount_;
    // On success this returns the panel index, not the curve.
    return placeCurve(std::move(curve), panelIndex) ? panelIndex : -1;
}

// ---- Selection graph -----------------------------------------------------------------------

namespace {
constexpr int kSelectionLines[4] = {25, 4, 26, 13};
constexpr int kSelectionFills[4] = {2, 24, 23, 12};
}  // namespace

SelectionGraph::SelectionGraph(GraphPage* page) : TitledGraph(1, 1, page) {}

int SelectionGraph::initialize() {
    // Unlike PanelGraph::initialize, this one sets initialised_ itself, so the panel is made once
    // and every adder and draw may call it freely.
    if (initialised_) return 0;
    TitledGraph::initialize();
    panel_ = std::make_unique<TimeSeriesPanel>(this);
    panel_->initialize();
    layoutTitle();
    initialised_ = 1;
    return 0;
}

PlotPanel* SelectionGraph::panel() const { return panel_.get(); }

// The same 1-based cycle of four as the panel graph, for both lines and fills.
int SelectionGraph::colourFor(int n, GraphObject*) const { return kSelectionLines[((n < 1 ? 1 : n) - 1) % 4]; }
int SelectionGraph::fillColourFor(int n, GraphObject*) const { return kSelectionFills[((n < 1 ? 1 : n) - 1) % 4]; }

GraphCurve* SelectionGraph::place(std::unique_ptr<GraphCurve> curve, bool loaded) {
    // The caller counted the curve before loading; a failed load takes that back but still
    // refreshes the panel's time origin. The origin comes from the first curve that loaded.
    if (!loaded) --count_;
    if (loaded && count_ == 1) origin_ = curve->timeOrigin();
    panel_->setTimeOrigin(!isMissing(origin_) ? origin_ : 0.0);
    if (!loaded) return nullptr;
    GraphCurve* c = curve.get();
    // Colours follow the count of loaded curves, so a failed load does not skip a colour.
    c->setLineColour(colourFor(count_));
    c->setFillColour(fillColourFor(count_));
    c->markerSetA().setMarkerColour(33);
    addCurveLegend(c);
    panel_->addCurve(std::move(curve));
    return c;
}

GraphCurve* SelectionGraph::addCurve(TimeSeriesRecord& record, int unitSystem, const std::string& legend) {
    initialize();
    ++count_;
    auto curve = std::make_unique<GraphCurve>();
    curve->setTimeOrigin(origin_);
    curve->setLegendText(legend);
    bool ok = curve->load(record, unitSystem) == 0;
    return place(std::move(curve), ok);
}

GraphCurve* SelectionGraph::addSeriesCurve(const std::vector<double>& minutes, const std::vector<double>& values,
                                           int dataType, const std::string& legend, const std::string& units) {
    initialize();
    ++count_;
    auto curve = std::make_unique<GraphCurve>();
    curve->setTimeOrigin(origin_);
    curve->setLegendText(legend);
    bool ok = curve->loadSeries(minutes, values, dataType) == 0;
    // Units are set even when loading failed; place then drops the curve.
    curve->setYUnits(units);
    return place(std::move(curve), ok);
}

int SelectionGraph::draw(const Viewport& v) {
    // Initialising first means that drawing before any curve is added still has a panel to draw,
    // placed at the panel viewport within the drawing viewport.
    initialize();
    TitledGraph::draw(v);
    XuViewWorld();
    if (panel_) panel_->draw(drawViewport_.compose(panelViewport_));
    return 0;
}

}  // namespace tal
