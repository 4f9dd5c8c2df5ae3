// The generic graph layout: grid cells, shared axis spaces and ranges, overlays.
#include "tal/graphs/GenGraph.h"

#include "platform/draw/Agx.h"
#include "tal/core/MissingValue.h"
#include "tal/graphs/GraphCurve.h"
#include "tal/graphs/PlotPanel.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace tal {

using namespace plat::agx;

namespace {} // namespace

// Gives null for any component that is not a plot panel.
PlotPanel* ComponentEntry::panel() const { return dynamic_cast<PlotPanel*>(component.get()); }

GenGraph::GenGraph(int rows, int columns, GraphPage* page) : GraphComponent(page), rows_(rows), columns_(columns) {}
GenGraph::~GenGraph() = default;

// The base initialisation runs only while initialised_ is unset. The result is 0 either way.
int GenGraph::initialize() {
    if (!initialised_) GraphComponent::initialize();
    return 0;
}

double GenGraph::distance() const {
    std::fputs("GenGraph::distance() not implemented\n", stderr);
    return -1.0;
}

// Slots are numbered row by row from the top left, and y is measured from the bottom, so row 0
// sits highest. For 2 rows by 1 column, slot 0 gives (0, 0.5, 1, 0.5) and slot 1 gives (0, 0, 1,
// 0.5). A non-positive grid gives the whole graph.
Viewport GenGraph::cellViewport(int slot) const {
    if (rows_ <= 0 || columns_ <= 0) return Viewport(0.0, 0.0, 1.0, 1.0);
    int row = slot / columns_, column = slot % columns_;
    double r = rows_, c = columns_;
    return Viewport(column / c, (r - 1) / r - row / r, 1.0 / c, 1.0 / r);
}

// A null component is refused with -1. A negative slot becomes the current count, so appended
// components take consecutive slots. Slots are not checked for duplicates; entryAtSlot takes the
// first match.
int GenGraph::addEntry(int slot, const Viewport& viewport, std::unique_ptr<GraphObject> component) {
    if (!component) return -1;
    if (slot < 0) slot = componentCount_;
    auto e = std::make_unique<ComponentEntry>();
    e->kind = component->typeCode();
    if (auto* g = dynamic_cast<GraphComponent*>(component.get())) g->initialize();
    if (auto* p = dynamic_cast<PlotPanel*>(component.get())) p->initialize();
    e->component = std::move(component);
    e->viewport = viewport;
    e->slot = slot;
    ++componentCount_;
    entries_.push_back(std::move(e));
    return slot;
}

int GenGraph::addComponentAt(int slot, const Viewport& viewport, std::unique_ptr<GraphObject> component) {
    return addEntry(slot, viewport, std::move(component));
}

// The viewport comes from the slot's grid cell. A negative slot is turned into the next count here
// so that the cell and the stored slot agree.
int GenGraph::addComponent(int slot, std::unique_ptr<GraphObject> component) {
    if (slot < 0) slot = componentCount_;
    return addEntry(slot, cellViewport(slot), std::move(component));
}

// Curves already in the panel are registered before it is added, so the first loaded curve can set
// the graph's time origin.
int GenGraph::addPanelAtSlot(std::unique_ptr<PlotPanel> panel, int slot) {
    if (!panel) return -1;
    for (const auto& c : panel->curves()) registerCurve(panel.get(), c.get());
    return addComponent(slot, std::move(panel));
}

int GenGraph::addPanelWithViewport(std::unique_ptr<PlotPanel> panel, const Viewport& viewport, int slot) {
    if (!panel) return -1;
    for (const auto& c : panel->curves()) registerCurve(panel.get(), c.get());
    return addComponentAt(slot, viewport, std::move(panel));
}

ComponentEntry* GenGraph::entry(int index) const {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return nullptr;
    return entries_[static_cast<size_t>(index)].get();
}

GraphObject* GenGraph::component(int index) const {
    ComponentEntry* e = entry(index);
    return e ? e->component.get() : nullptr;
}

// index is a position in entries_, not a slot. Overlay links that point at the removed entry are
// bridged to its successor, so no chain is left pointing at the freed entry.
std::unique_ptr<GraphObject> GenGraph::removeComponent(int index) {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return nullptr;
    ComponentEntry* gone = entries_[static_cast<size_t>(index)].get();
    for (auto& e : entries_)
        if (e->overlayNext == gone) e->overlayNext = gone->overlayNext;
    std::unique_ptr<GraphObject> c = std::move(gone->component);
    entries_.erase(entries_.begin() + index);
    --componentCount_;
    return c;
}

// Only loaded curves count. Each curve first takes the current origin. The first counted curve,
// unless it is kOtherData, then sets the graph's origin. XY panels always use 0, and other panels
// use 0 while the graph origin is missing.
void GenGraph::registerCurve(PlotPanel* panel, GraphCurve* curve) {
    if (!curve || !curve->loaded()) return;
    curve->setTimeOrigin(timeOrigin_);
    ++curveCount_;
    if (curveCount_ == 1 && curve->dataType() != kOtherData) timeOrigin_ = curve->timeOrigin();
    if (!panel) return;
    if (panel->typeCode() == kXYPanelType) panel->setTimeOrigin(0.0);
    else
        panel->setTimeOrigin(!isMissing(timeOrigin_) ? timeOrigin_ : 0.0);
}

// panelIndex is a position in entries_. The same first-curve origin rule applies as in
// registerCurve. The panel takes ownership, and the returned pointer stays valid only while the
// panel lives.
GraphCurve* GenGraph::addCurve(TimeSeriesRecord& record, int panelIndex, int unitSystem) {
    ComponentEntry* e = entry(panelIndex);
    PlotPanel* panel = e ? e->panel() : nullptr;
    if (!panel) return nullptr;
    auto curve = GraphCurve::fromRecord(record, timeOrigin_, unitSystem);
    if (!curve) return nullptr;
    ++curveCount_;
    if (curveCount_ == 1 && curve->dataType() != kOtherData) timeOrigin_ = curve->timeOrigin();
    panel->setTimeOrigin(e->kind == kXYPanelType || isMissing(timeOrigin_) ? 0.0 : timeOrigin_);
    GraphCurve* c = curve.get();
    panel->addCurve(std::move(curve));
    return c;
}

ComponentEntry* GenGraph::entryAtSlot(int slot) const {
    for (const auto& e : entries_)
        if (e->slot == slot) return e.get();
    return nullptr;
}

namespace {
// Spaces start at -1 so any real space replaces them. The range starts inverted, so minimum <=
// maximum holds only after at least one known value; that check skips the range otherwise.
struct Gathered {
    double first = -1.0, second = -1.0;   // left and right, or top and bottom, spaces
    double minimum = std::numeric_limits<double>::max();
    double maximum = std::numeric_limits<double>::lowest();
    std::vector<PlotPanel*> panels;
};
}  // namespace

// Panels without curves take no part. For example, two stacked panels with x data [0,10] and
// [5,20] both get [0,20] and the larger of their left and right spaces.
void GenGraph::linkColumns(const Viewport& v) {
    for (int column = 0; column < columns_; ++column) {
        Gathered g;
        for (int row = 0; row < rows_; ++row) {
            ComponentEntry* e = entryAtSlot(row * columns_ + column);
            PlotPanel* p = e ? e->panel() : nullptr;
            if (!p || p->curves().empty()) continue;
            g.panels.push_back(p);
            g.first = std::max(g.first, p->leftAxisSpace(v, textScale_));
            g.second = std::max(g.second, p->rightAxisSpace(v, textScale_));
            double lo, hi;
            p->xDataRange(lo, hi);
            if (!isMissing(lo))
                g.minimum = std::min(g.minimum, lo);
            if (!isMissing(hi))
                g.maximum = std::max(g.maximum, hi);
        }
        for (PlotPanel* p : g.panels) {
            if (alignColumnSides) {
                p->setLeftSpace(g.first);
                p->setRightSpace(g.second);
            }
            if (linkColumnXRange && g.minimum <= g.maximum) p->setXRange(g.minimum, g.maximum);
        }
    }
}

// linkRowYRange starts at 0, so by default a row shares only its top and bottom spaces, not its y
// range.
void GenGraph::linkRows(const Viewport& v) {
    for (int row = 0; row < rows_; ++row) {
        Gathered g;
        for (int column = 0; column < columns_; ++column) {
            ComponentEntry* e = entryAtSlot(row * columns_ + column);
            PlotPanel* p = e ? e->panel() : nullptr;
            if (!p || p->curves().empty()) continue;
            g.panels.push_back(p);
            g.first = std::max(g.first, p->topAxisSpace(v, textScale_));
            g.second = std::max(g.second, p->bottomAxisSpace(v, textScale_));
            double lo, hi;
            p->yDataRange(lo, hi);
            if (!isMissing(lo))
                g.minimum = std::min(g.minimum, lo);
            if (!isMissing(hi))
                g.maximum = std::max(g.maximum, hi);
        }
        for (PlotPanel* p : g.panels) {
            if (alignRowTopBottom) {
                p->setTopSpace(g.first);
                p->setBottomSpace(g.second);
            }
            if (linkRowYRange && g.minimum <= g.maximum) p->setYRange(g.minimum, g.maximum);
        }
    }
}

// Each chain head that is not itself an overlay passes its data ranges and plot spaces to every
// panel along overlayNext. The walk stops at null, on returning to the head, or after 1000 steps,
// so a cycle that misses the head still ends.
void GenGraph::linkOverlays() {
    for (const auto& base : entries_) {
        if (base->isOverlay || !base->overlayNext) continue;
        PlotPanel* b = base->panel();
        if (!b) continue;
        int guard = 0;
        for (ComponentEntry* e = base->overlayNext; e && e != base.get() && guard < 1000; e = e->overlayNext, ++guard) {
            PlotPanel* p = e->panel();
            if (!p) continue;
            double lo, hi;
            if (linkRowYRange) b->yDataRange(lo, hi), p->setYRange(lo, hi);
            if (linkColumnXRange) b->xDataRange(lo, hi), p->setXRange(lo, hi);
            if (alignRowTopBottom) p->setTopSpace(b->topSpace()), p->setBottomSpace(b->bottomSpace());
            if (alignColumnSides) p->setLeftSpace(b->leftSpace()), p->setRightSpace(b->rightSpace());
        }
    }
}

// All linking runs before any entry is drawn, so spaces and ranges are settled first. Each entry's
// viewport is composed inside the graph's own, and the world view is reset for each entry.
int GenGraph::draw(const Viewport& v) {
    GraphComponent::draw(v);
    if (rows_ > 0 && columns_ > 0) {
        if (linkColumnXRange || alignColumnSides) linkColumns(v);
        if (linkRowYRange || alignRowTopBottom) linkRows(v);
    }
    linkOverlays();
    for (const auto& e : entries_) {
        XuViewWorld();
        e->component->draw(drawViewport_.compose(e->viewport));
    }
    popViewState();
    return 0;
}

}  // namespace tal
