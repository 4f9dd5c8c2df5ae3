// The generic graph: a grid of rows by columns of components (plot panels), each in a grid
// cell or a viewport of its own. Panels of one column share their side axis spaces and x range,
// panels of one row their top and bottom spaces (and, when asked, their y range), so that
// stacked panels line up; a panel laid over another takes its plot area.
#pragma once

#include "tal/graphs/GraphComponent.h"

#include <memory>
#include <vector>

namespace tal {

class GraphCurve;
class PlotPanel;
class TimeSeriesRecord;

struct ComponentEntry {
    std::unique_ptr<GraphObject> component;
    Viewport viewport;   // fractions of the graph
    int slot = -1;
    int kind = 0;
    ComponentEntry* overlayNext = nullptr;
    int isOverlay = 0;
    PlotPanel* panel() const;
};

class GenGraph : public GraphComponent {
public:
    GenGraph(int rows, int columns, GraphPage* page);
    ~GenGraph() override;

    int initialize() override;
    virtual void layoutTitle() {}
    virtual int addPanelAtSlot(std::unique_ptr<PlotPanel> panel, int slot = -1);
    virtual int addPanelWithViewport(std::unique_ptr<PlotPanel> panel, const Viewport& viewport, int slot = -1);
    virtual GraphObject* component(int index) const;
    virtual GraphCurve* addCurve(TimeSeriesRecord& record, int panelIndex, int unitSystem);
    virtual int addComponentAt(int slot, const Viewport& viewport, std::unique_ptr<GraphObject> component);
    virtual int addComponent(int slot, std::unique_ptr<GraphObject> component);
    virtual void registerCurve(PlotPanel* panel, GraphCurve* curve);

    int draw(const Viewport& viewport) override;
    bool isA(int code) const override { return code == kGenGraphType; }
    int typeCode() const override { return kGenGraphType; }
    // Not offered by a graph: says so on the error stream and answers -1 (no hit); the program
    // goes on.
    double distance() const override;

    Viewport cellViewport(int slot) const;
    // The entry leaves the graph, which no longer owns or draws its component.
    std::unique_ptr<GraphObject> removeComponent(int index);
    ComponentEntry* entry(int index) const;
    int componentCount() const { return componentCount_; }
    int curveCount() const { return curveCount_; }
    double timeOrigin() const { return timeOrigin_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    int linkRowYRange = 0;
    int linkColumnXRange = 1;
    int alignRowTopBottom = 1;
    int alignColumnSides = 1;

protected:
    ComponentEntry* entryAtSlot(int slot) const;
    void linkColumns(const Viewport& viewport);
    void linkRows(const Viewport& viewport);
    void linkOverlays();
    int addEntry(int slot, const Viewport& viewport, std::unique_ptr<GraphObject> component);

    std::vector<std::unique_ptr<ComponentEntry>> entries_;
    int colour_ = 29;
    int background_ = 34;
    double timeOrigin_ = -1e38;
    int curveCount_ = 0;
    int componentCount_ = 0;
    int rows_, columns_;
};

}  // namespace tal
