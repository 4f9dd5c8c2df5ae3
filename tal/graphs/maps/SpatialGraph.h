// The spatial graph: a frame of map cells (one contour map in each) with a right-hand column
// holding the title and header lines, the shading legend and the program mark, and the value
// range that the legend and the maps' colours share.
#pragma once

#include "tal/graphs/GraphComponent.h"
#include "tal/graphs/GraphLine.h"
#include "tal/graphs/GraphText.h"
#include "tal/graphs/maps/MapShading.h"

#include <memory>
#include <string>
#include <vector>

namespace tal {

class ContourMap;
class MapItemSet;
class ValueLabelLayer;

class SpatialMapFrame : public GraphComponent {
public:
    SpatialMapFrame(int rows, int columns, GraphPage* page);
    ~SpatialMapFrame() override;
    int draw(const Viewport& viewport) override;
    bool isA(int code) const override { return code == kSpatialMapFrameType; }
    int typeCode() const override { return kSpatialMapFrameType; }

    Viewport cellViewport(int index) const;
    int addItem(int cell, std::unique_ptr<GraphObject> object);
    int addItemWithViewport(const Viewport& viewport, std::unique_ptr<GraphObject> object);
    // The map in the cell (-1: the next cell); the cell index.
    int addMap(std::unique_ptr<ContourMap> map, int cell = -1);
    int addMapWithViewport(std::unique_ptr<ContourMap> map, const Viewport& viewport);
    GraphObject* mapAt(int record) const;
    // A layer bound to the set, added to the map of that record.
    ValueLabelLayer* addValueLayer(MapItemSet* set, int record);
    void setValueRange(double minimum, double maximum);
    int objectCount() const { return count_; }
    int automaticRange() const { return automaticRange_; }

protected:
    struct Cell {
        std::unique_ptr<GraphObject> object;
        Viewport viewport;
        int index = 0;
        int type = 0;
    };
    int drawFrame(const Viewport& viewport);
    std::vector<Cell> cells_;
    int background_ = 34;
    int count_ = 0;
    int rows_, columns_;
    float fixedMax_ = kGraphUnset, fixedMin_ = kGraphUnset;
    int automaticRange_ = 1;
};

class SpatialGraph : public SpatialMapFrame {
public:
    SpatialGraph(int rows, int columns, GraphPage* page);
    ~SpatialGraph() override;
    int draw(const Viewport& viewport) override;
    bool isA(int code) const override { return code == kSpatialGraphType; }
    int typeCode() const override { return kSpatialGraphType; }
    int initialize() override;

    void addTitle(const std::string& text);
    void addLine(const std::string& text);
    void prepareRange();
    // The graph keeps the item sets its layers draw.
    void keepItemSet(std::unique_ptr<MapItemSet> set);
    ShadingLegend& legend() { return legend_; }
    const std::vector<std::unique_ptr<GraphText>>& texts() const { return texts_; }
    // What the last draw showed: the title, the header lines drawn, whether the legend was
    // drawn, the range handed to the legend.
    const std::string& drawnTitle() const { return drawnTitle_; }
    const std::vector<std::string>& drawnLines() const { return drawnLines_; }
    bool legendDrawn() const { return legendDrawn_; }
    double rangeMinimum() const { return rangeMin_; }
    double rangeMaximum() const { return rangeMax_; }
    // The right-hand column's share of the graph's width at the last draw.
    double columnShare() const { return columnShare_; }

private:
    // Places the column's boxes and separators for that share of the graph's width.
    void placeColumn(double share);
    // The share of the graph's width the title and header lines need at the readable size.
    double columnNeeded(const Viewport& v);
    double columnShare_ = 0.2;
    int prepared_ = 0;
    GraphLine a_, b_, c_, d_;
    Viewport v1_, v2_, v3_;
    GraphText mark_;
    int lineColour_ = 29;
    ShadingLegend legend_;
    std::vector<std::unique_ptr<GraphText>> texts_;
    std::vector<std::unique_ptr<MapItemSet>> sets_;
    std::string drawnTitle_;
    std::vector<std::string> drawnLines_;
    bool legendDrawn_ = false;
    double rangeMin_ = kGraphUnset, rangeMax_ = kGraphUnset;
};

} // namespace tal
