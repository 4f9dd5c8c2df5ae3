// The map of one cell of a spatial graph: it fits the basin's extent into its viewport and
// draws, by its mode, gridded values as shaded contours or isolines (mode 0), coloured grid
// cells (mode 1) or labels with filled subbasin outlines (mode 2), with the background maps
// and the labels on top. The three-dimensional map shows mode 0 as a surface.
#pragma once

#include "tal/basin/BasinMap.h"
#include "tal/graphs/GraphObject.h"
#include "tal/graphs/maps/MapItems.h"
#include "tal/graphs/maps/MapShading.h"

#include <memory>
#include <vector>

namespace tal {

class GraphComponent;

inline constexpr int kContourQuick = 0;
inline constexpr int kContourIsolines = 1;
inline constexpr int kContourShaded = 2;

inline constexpr int kRegionNone = 0;
inline constexpr int kRegionHull = 1;
inline constexpr int kRegionBoundary = 2;

inline constexpr int kMapContours = 0;
inline constexpr int kMapGridCells = 1;
inline constexpr int kMapLabels = 2;

class ContourMap : public GraphObject {
public:
    ContourMap(int mode, GraphComponent* owner);
    ~ContourMap() override;
    int draw(const Viewport& viewport) override;
    bool isA(int code) const override { return code == kContourMapType; }
    int typeCode() const override { return kContourMapType; }
    double distance() const override { return 0.0; }

    virtual int initialize();
    virtual void setGridCellMap(std::unique_ptr<GridCellMap> cells);
    virtual void addLayer(std::unique_ptr<ValueLabelLayer> layer);
    virtual ValueLabelLayer* addNewLayer();
    virtual void passTextScale();
    virtual void computeRange();

    void setMaps(const std::vector<MapGeo>& maps);
    void setExtent(const GraphPoint& p1, const GraphPoint& p2);
    void setLegend(ShadingLegend* legend) { legend_ = legend; }
    double minValue();
    double maxValue();
    int setWorld();
    // The world rectangle the last draw used: origin and size.
    const float* world() const { return world_; }
    int layerCount() const { return count_; }
    ValueLabelLayer* layer(int i) const { return i >= 0 && i < static_cast<int>(layers_.size()) ? layers_[i].get() : nullptr; }
    GridCellMap* gridCells() const { return cells_.get(); }
    BasinMapLayer* mapLayer() const { return mapLayer_.get(); }
    Gridder* gridder() const { return gridder_.get(); }
    const float* grid() const { return grid_; }
    int gridOk() const { return gridOk_; }
    int mode() const { return mode_; }
    // Raises the regrid counter: the next draw grids again.
    void requestRegrid() { ++regridCounter_; }

    int contourStyle = kContourShaded;
    int regionMode = kRegionNone;
    int griddingMethod = 2;
    int gridSize = 40;

protected:
    void drawContours();
    void drawGridCells();
    void drawLabels();
    void updateRegion(int flag);
    void gridFirstLayer();

    std::vector<std::unique_ptr<ValueLabelLayer>> layers_;
    int count_ = 0;
    std::unique_ptr<GridCellMap> cells_;
    Viewport drawViewport_;
    float world_[4] = {0, 0, 0, 0};
    GraphComponent* owner_;
    int regrid_ = 1;
    int regridCounter_ = 0;
    std::vector<MapGeo> maps_;
    std::unique_ptr<BasinMapLayer> mapLayer_;
    int useMapBounds_ = 1;
    int extentTaken_ = 0;
    GraphPoint p1_, p2_;
    double min_ = kGraphUnset, max_ = kGraphUnset, mean_ = kGraphUnset;
    double textScale_ = 1.0;
    ShadingLegend* legend_ = nullptr;
    std::unique_ptr<Gridder> gridder_;
    const float* grid_ = nullptr;
    int gridOk_ = 0;
    int region_ = -2147483647 - 1;
    int mode_;
    ShadingLegend ownLegend_;   // used until the graph hands its legend over
};

class ContourMap3D : public ContourMap {
public:
    explicit ContourMap3D(GraphComponent* owner) : ContourMap(kMapContours, owner) {}
    int draw(const Viewport& viewport) override;
    bool isA(int code) const override { return code == kContourMap3DType; }
    int typeCode() const override { return kContourMap3DType; }
    int setWorld3D();
    double surfaceHeight(float x, float y) const;
    double zTop() const { return zTop_; }

private:
    double zBottom_ = 0, zTop_ = 0;
};

} // namespace tal
