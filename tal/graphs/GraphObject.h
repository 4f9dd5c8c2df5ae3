// The root of every drawable of a graph: its place in the parent, its flag, the stack of saved
// kit view states, and the type code of every graph class.
#pragma once

#include "tal/graphs/GraphPoint.h"
#include "tal/graphs/Viewport.h"

#include <cstddef>
#include <vector>

namespace tal {

// Type codes of the graph classes; isA tests the class's own code only.
enum GraphTypeCode : int {
    kGraphAxisType = 0,
    kGraphCurveType = 1,
    kGraphTextType = 3,
    kGraphLegendType = 5,
    kLegendEntryType = 6,
    kPrecipPanelType = 7,
    kValueAxisType = 8,
    kGraphLineType = 10,
    kGraphPageType = 12,
    kPlotPanelType = 13,
    kGenPlotType = 14,   // also TimeSeriesPanel
    kGraphComponentType = 15,
    kGenGraphType = 16,  // also PanelGraph, SelectionGraph
    kTimeAxisType = 17,
    kXYPanelType = 18,
    kGridCellMapType = 20,   // also ValueLabelLayer
    kContourMapType = 21,
    kSpatialMapFrameType = 22,
    kSpatialGraphType = 23,
    kShadingLegendType = 25,
    kBasinMapLayerType = 26,
    kValueLabelType = 27,
    kValuePolygonType = 28,
    kContourMap3DType = 29,
    kScatterPanelType = 30,
    kTimeScatterPanelType = 31,
};

// The kit's view as a graph object found it: restored exactly when the object is done.
struct SavedViewState {
    double viewport[4] = {0, 0, 0, 0};
    double world[6] = {0, 0, 0, 0, 0, 0};
    double workbox[3] = {0, 0, 0};
    int clip = 0;
};

class GraphObject {
public:
    GraphObject() = default;
    GraphObject(const GraphObject&) = default;
    GraphObject& operator=(const GraphObject&) = default;

    // The virtual operations, in their fixed order.
    virtual ~GraphObject();
    virtual int render();                                  // draw in the current view: 1, nothing
    virtual int draw(const Viewport& viewport) = 0;        // draw in a viewport
    virtual bool isA(int code) const = 0;
    virtual int typeCode() const = 0;
    virtual int pick(const GraphPoint& point);             // 0 unless a class answers a hit
    virtual double distance() const = 0;
    virtual void flush();                                  // show buffered output: nothing
    virtual void setViewport(const Viewport& viewport);
    virtual Viewport viewport() const;
    virtual void setFlag(int flag);
    virtual int flag() const;

    void pushViewState();
    // Restores the last pushed state; a pop without a push is ignored.
    void popViewState();
    std::size_t savedViewStates() const { return viewStates_.size(); }

private:
    int flag_ = 1;
    Viewport viewport_;
    std::vector<SavedViewState> viewStates_;
};

}  // namespace tal
