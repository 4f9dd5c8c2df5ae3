// The drawable pieces of a spatial map: located value labels (and their variant that fills a
// subbasin's outline), the set of items handed to one layer, the layer that draws a set and
// computes its statistics, the layer of coloured grid cells and the layer of the basin's
// background maps. They draw in the world coordinates their contour map has set up: planar x
// and y of the standard grid or of the schematic's canvas.
#pragma once

#include "tal/basin/BasinMap.h"
#include "tal/graphs/GraphObject.h"
#include "tal/graphs/GraphText.h"

#include <memory>
#include <string>
#include <vector>

namespace tal {

// Kinds of a map item's location.
inline constexpr int kPlanarLocation = 10;
inline constexpr int kGeographicLocation = 11;

// A value at a place of the basin.
class MapItem : public GraphObject {
public:
    int draw(const Viewport&) override { return 1; }
    double distance() const override { return 0.0; }
    // The value a layer counts; the time window is not looked at.
    virtual double layerValue() const { return value; }
    // Decimals of the drawn value: 2 for value kinds 1 and 2, else 1.
    int decimals() const { return valueKind == 1 || valueKind == 2 ? 2 : 1; }
    bool hasValue() const { return value != kGraphUnset; }

    std::string name = "UNDEF";
    GraphPoint location;
    float labelY = kGraphUnset;
    float wallHeight = kGraphUnset;
    GraphPoint gridPosition;
    int locationKind = kPlanarLocation;
    float value = kGraphUnset;
    int missing = 0;
    int highlight = 0;
    int valueKind = 0;
};

class ValueLabel : public MapItem {
public:
    ValueLabel();
    int render() override;
    bool isA(int code) const override { return code == kValueLabelType; }
    int typeCode() const override { return kValueLabelType; }

    GraphText text;
    double labelSize = 0.0175;
    int boxFlag = 1;
    int showName = 1, showValue = 1, showMarker = 1;
    int justification = 0;
    double labelScale = kGraphUnset;
    int scaleFlag = 0;
    // What the last render used (tests read them): marker character, text and box colours,
    // text height.
    char lastMarker = 0;
    int lastTextColour = 0, lastBoxColour = 0;
    double lastTextHeight = 0.0;
};

class ValuePolygon : public ValueLabel {
public:
    int render() override;
    bool isA(int code) const override { return code == kValuePolygonType; }
    int typeCode() const override { return kValuePolygonType; }
    // The outline's points, segment by segment; a closed segment ends with its first point.
    void buildOutline();
    const std::vector<float>& outlineX() const { return xs_; }
    const std::vector<float>& outlineY() const { return ys_; }

    std::vector<const MapSegment*> outline;
    int fillColour = 0;
    int colourByValue = 1;
    int fillFlag = 1;

private:
    std::vector<float> xs_, ys_;
    int built_ = 0;
};

// The items of one layer (owned) and the background maps their outlines come from (copied).
class MapItemSet {
public:
    static constexpr int kGages = 0;
    static constexpr int kSubbasins = 1;
    explicit MapItemSet(int kind) : kind_(kind) {}
    MapItemSet(const MapItemSet&) = delete;
    MapItemSet& operator=(const MapItemSet&) = delete;

    MapItem* add(std::unique_ptr<MapItem> item);
    const std::vector<std::unique_ptr<MapItem>>& items() const { return items_; }
    void setMaps(const std::vector<MapGeo>& maps) { maps_ = maps; }
    const std::vector<MapGeo>& maps() const { return maps_; }
    // Subbasin sets: every boundary segment named exactly as an item joins that item's outline.
    void attachOutlines();
    int kind() const { return kind_; }
    int outlinesAttached() const { return attached_; }

private:
    std::vector<std::unique_ptr<MapItem>> items_;
    std::vector<MapGeo> maps_;
    int kind_;
    int attached_ = 0;
};

// Draws the labels of one set in two passes (outline fills under every label) and answers
// their statistics. Only items with a planar position and a value are points to grid.
class ValueLabelLayer : public GraphObject {
public:
    int draw(const Viewport& viewport) override;
    bool isA(int code) const override { return code == kGridCellMapType; }
    int typeCode() const override { return kGridCellMapType; }
    double distance() const override { return 0.0; }

    int setSource(MapItemSet* set);
    void setSizes(double width, double height, double scale);
    void computeStatistics();
    double mean();
    double maximum();
    double minimum();
    // One entry per item in list order (x and y unset where an item has no planar position).
    const float* xArray();
    const float* yArray();
    int itemCount() const { return set_ ? static_cast<int>(set_->items().size()) : 0; }
    // The points that can be gridded: located items with a value.
    const std::vector<float>& pointX();
    const std::vector<float>& pointY();
    const std::vector<float>& pointValue();
    int pointCount();
    MapItemSet* source() const { return set_; }
    double labelScale() const { return scale_; }

    int showValue = 1, showName = 1, showMarker = 1;
    int automaticSize = 1;

private:
    MapItemSet* set_ = nullptr;
    double mean_ = kGraphUnset, max_ = -1e8, min_ = 1e8;
    int counted_ = 0;
    int computed_ = 0;
    double width_ = 0, height_ = 0, scale_ = 0;
    std::vector<float> x_, y_;
    std::vector<float> px_, py_, pv_;
};

// Cells of a value grid, each a coloured rectangle.
class GridCellMap : public GraphObject {
public:
    struct Cell {
        float x = 0, y = 0;
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        float value = kGraphUnset;
    };
    explicit GridCellMap(int locationKind = kPlanarLocation) : locationKind_(locationKind) {}
    int draw(const Viewport& viewport) override;
    bool isA(int code) const override { return code == kGridCellMapType; }
    int typeCode() const override { return kGridCellMapType; }
    double distance() const override { return 0.0; }

    void addCell(float x, float y, float value) {
        Cell c;
        c.x = x, c.y = y, c.value = value;
        cells_.push_back(c);
    }
    void setCellSize(const GraphPoint& size) { width_ = size.x, height_ = size.y; }
    void setSizes(double, double, double) { automaticSize_ = 0; }
    void computeStatistics();
    double mean();
    double maximum();
    double minimum();
    const std::vector<Cell>& cells() const { return cells_; }

private:
    int locationKind_;
    int valid_ = 0, automaticSize_ = 1;
    double mean_ = kGraphUnset, max_ = -1e8, min_ = 1e8;
    int count_ = 0;
    float width_ = 0, height_ = 0;
    std::vector<Cell> cells_;
};

// The basin's boundary and river maps drawn as lines.
class BasinMapLayer : public GraphObject {
public:
    explicit BasinMapLayer(const std::vector<MapGeo>& maps);
    int render() override;
    int draw(const Viewport&) override { return render(); }
    bool isA(int code) const override { return code == kBasinMapLayerType; }
    int typeCode() const override { return kBasinMapLayerType; }
    double distance() const override { return 0.0; }

    // Minimum x, minimum y, maximum x, maximum y of every map.
    const double* bounds() const { return bounds_; }
    int hasMaps() const { return hasMaps_; }
    int boundaryCount();
    const float* boundaryX();
    const float* boundaryY();

private:
    void buildBoundary();
    std::vector<MapGeo> maps_;
    int hasMaps_ = 0;
    double bounds_[4] = {0, 0, 0, 0};
    int built_ = 0;
    std::vector<float> bx_, by_;
};

// Longitude and latitude in decimal degrees to standard-grid metres; false when they cannot
// be projected.
bool projectToGrid(double longitude, double latitude, float& x, float& y);

} // namespace tal
