// Contour maps in two and three dimensions.
#include "tal/graphs/maps/ContourMap.h"

#include "platform/draw/Agx.h"
#include "tal/core/Messages.h"
#include "tal/graphs/AgxHelpers.h"
#include "tal/graphs/GraphComponent.h"
#include "tal/graphs/GraphLine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tal {

using namespace plat::agx;

namespace {
// Every map has its own region of the kit.
int nextRegion() {
    // The counter is shared by every map and never reset, so the first call returns 1 and each
    // later call the next number.
    static int last = 0;
    return ++last;
}

// The extent widened to the viewport's proportions, with margins of 5 per cent. Works on
// copies: a map drawn again starts from its extent as it was given.
void fitExtent(GraphPoint& p1, GraphPoint& p2, double vw, double vh, bool threeD) {
    // Sizes below 0.01 are raised to 0.01 so the ratios below never divide by zero.
    vw = std::max(vw, 0.01), vh = std::max(vh, 0.01);
    double dx = p2.x - p1.x, dy = p2.y - p1.y;
    // Only when both spans are zero; e.g. a point at (3, 4) becomes the box 2.5..3.5 by 3.5..4.5.
    if (dx == 0 && dy == 0) {
        // One point: a unit box around it.
        p1.x -= 0.5f, p2.x += 0.5f, p1.y -= 0.5f, p2.y += 0.5f;
        dx = dy = 1;
    }
    // Both forms of the test are true when the extent is wider, relative to its height, than the
    // viewport; e.g. dx 10, dy 5 in a square viewport gives 10/4 > 5/4, so the y range is the one
    // widened.
    const bool widenY = threeD ? std::fabs(dx) / vw > std::fabs(dy) / vh : std::fabs(dy) / vh < std::fabs(dx) / vw;
    if (threeD) {
        // The surface's box takes its proportions from the work box, not from the viewport.
        if (widenY) {
            // e is the height the y range lacks to match the viewport: with dx 10, dy 5 in a
            // square viewport, e is 5, y grows by 2.5 on each side and x then gets 0.5 (5 per cent
            // of the new height 10) on each side.
            const double e = dx * vh / vw - dy;
            p1.y = static_cast<float>(p1.y - e / 2), p2.y = static_cast<float>(p2.y + e / 2);
            const double h = dy + e;
            p1.x = static_cast<float>(p1.x - 0.05 * h), p2.x = static_cast<float>(p2.x + 0.05 * h);
        } else {
            // e is dy minus dx·vh/vw, the amount added to the x range; with dx 5, dy 10 in a
            // square viewport x grows by 2.5 on each side and y then gets 0.5 on each side.
            const double e = (vw * dy - vh * dx) / vw;
            p1.x = static_cast<float>(p1.x - e / 2), p2.x = static_cast<float>(p2.x + e / 2);
            const double w = dx + e;
            p1.y = static_cast<float>(p1.y - 0.05 * w), p2.y = static_cast<float>(p2.y + 0.05 * w);
        }
        return;
    }
    // A map keeps the basin's shape: one axis is widened to the viewport's proportions, then
    // both get the same share of margin, so that a unit is as long across as upwards.
    double w = dx, h = dy;
    // Only one of w and h changes, so that w/h then equals vw/vh.
    if (widenY) {
        h = dx * vh / vw;
    } else {
        w = dy * vw / vh;
    }
    // The centre is summed in double; the factor 0.55 is half the span plus 5 per cent, e.g. w = h
    // = 10 around (0, 0) gives -5.5..5.5 on both axes.
    const double cx = (static_cast<double>(p1.x) + p2.x) / 2, cy = (static_cast<double>(p1.y) + p2.y) / 2;
    p1.x = static_cast<float>(cx - 0.55 * w), p2.x = static_cast<float>(cx + 0.55 * w);
    p1.y = static_cast<float>(cy - 0.55 * h), p2.y = static_cast<float>(cy + 0.55 * h);
}

// Settings that the following isoline draw calls take, shared by the flat and the
// three-dimensional maps; it also sets the text colour for what is drawn after them.
void isolineSettings() {
    const int colours[1] = {32};
    XuIsolineColors(colours, 1);
    XuIsolineFeathering(0.5, 0.0);
    XuIsolineSplineSmoothing(6.0);
    XuIsolineLabel(1.5, 1, 80.0, 3);
    XuTextColor(32, 32);
}
}  // namespace

// owner_ may be null; passTextScale then uses a scale of 1.
ContourMap::ContourMap(int mode, GraphComponent* owner) : owner_(owner), mode_(mode) {}
ContourMap::~ContourMap() = default;

// Grid cell maps need no gridder. The map layer is built here from maps_, so it exists whatever
// the order of setMaps and initialize, since setMaps rebuilds it only when it already exists.
int ContourMap::initialize() {
    if (mode_ != kMapGridCells && !gridder_) gridder_ = std::make_unique<Gridder>(0);
    mapLayer_ = std::make_unique<BasinMapLayer>(maps_);
    return 0;
}

void ContourMap::setMaps(const std::vector<MapGeo>& maps) {
    maps_ = maps;
    if (mapLayer_) mapLayer_ = std::make_unique<BasinMapLayer>(maps_);
}

// A given extent wins over the map bounds: setWorld takes those only while extentTaken_ is 0 and
// useMapBounds_ is 1.
void ContourMap::setExtent(const GraphPoint& p1, const GraphPoint& p2) {
    p1_ = p1, p2_ = p2;
    extentTaken_ = 1;
    useMapBounds_ = 0;
}

void ContourMap::setGridCellMap(std::unique_ptr<GridCellMap> cells) {
    cells_ = std::move(cells);
    // count_ counts every call, replacements included; draw does nothing while it is 0.
    ++count_;
}

void ContourMap::addLayer(std::unique_ptr<ValueLabelLayer> layer) {
    layers_.push_back(std::move(layer));
    ++count_;
}

ValueLabelLayer* ContourMap::addNewLayer() {
    // Grid cell maps take no value layers. The returned layer stays owned by the map.
    if (mode_ == kMapGridCells) return nullptr;
    addLayer(std::make_unique<ValueLabelLayer>());
    return layers_.back().get();
}

void ContourMap::passTextScale() {
    textScale_ = owner_ ? owner_->textScale() : 1.0;
    // Falls back to 1 for an unset, zero, negative or NaN scale (NaN fails the > 0 test). Each
    // layer gets width and height 0, which also turns its automatic sizing off.
    if (textScale_ == kGraphUnset || !(textScale_ > 0)) textScale_ = 1.0;
    for (auto& l : layers_) l->setSizes(0, 0, textScale_);
}

void ContourMap::computeRange() {
    if (mode_ == kMapGridCells) {
        // Without a cell map the previous range is kept.
        if (cells_) min_ = cells_->minimum(), max_ = cells_->maximum(), mean_ = cells_->mean();
        return;
    }
    // The range is the union of every layer's range; with no layers min_ stays DBL_MAX and max_
    // DBL_MIN, the value setWorld3D tests for. A mean exists only for exactly one layer.
    min_ = DBL_MAX, max_ = DBL_MIN;
    for (auto& l : layers_) {
        min_ = std::min(min_, l->minimum());
        max_ = std::max(max_, l->maximum());
    }
    mean_ = layers_.size() == 1 ? layers_[0]->mean() : kGraphUnset;
}

// Each call recomputes the range from the layers.
double ContourMap::minValue() {
    computeRange();
    return min_;
}

double ContourMap::maxValue() {
    computeRange();
    return max_;
}

int ContourMap::setWorld() {
    XuViewWorld();
    // The union of the map bounds is taken on the first call when no extent was given;
    // extentTaken_ then keeps it for later draws.
    if (!extentTaken_ && useMapBounds_ && mapLayer_ && mapLayer_->hasMaps()) {
        const double* b = mapLayer_->bounds();
        p1_ = GraphPoint(b[0], b[1]);
        p2_ = GraphPoint(b[2], b[3]);
        extentTaken_ = 1;
    }
    // An unset corner falls back to the unit square; fitExtent changes only these copies, so p1_
    // and p2_ stay as given.
    GraphPoint p1 = p1_.isSet() ? p1_ : GraphPoint(0.0f, 0.0f);
    GraphPoint p2 = p2_.isSet() ? p2_ : GraphPoint(1.0f, 1.0f);
    fitExtent(p1, p2, drawViewport_.width, drawViewport_.height, false);
    // world_ holds origin and size; the 3D map's surfaceHeight reads it.
    world_[0] = p1.x, world_[1] = p1.y, world_[2] = p2.x - p1.x, world_[3] = p2.y - p1.y;
    XuViewWorldLimits(p1.x, p2.x, p1.y, p2.y, 0, 0);
    // Depends on drawViewport_, so draw must assign it before calling here.
    setViewportWorkbox(drawViewport_);
    XuViewWorld();
    return 0;
}

int ContourMap::draw(const Viewport& viewport) {
    // Returns 1 before touching any view state when nothing was added.
    if (count_ == 0) return 1;
    drawViewport_ = viewport;
    setViewport(viewport);
    // Every path from here reaches popViewState, so the view state is left as it was found.
    pushViewState();
    passTextScale();
    setWorld();
    if (mode_ == kMapContours) drawContours();
    else if (mode_ == kMapGridCells) drawGridCells();
    else drawLabels();
    popViewState();
    return 0;
}

void ContourMap::gridFirstLayer() {
    computeRange();
    if (!gridder_) gridder_ = std::make_unique<Gridder>(0);
    gridder_->setMethod(griddingMethod);
    gridder_->setSource(layers_.empty() ? nullptr : layers_[0].get());
    gridder_->setSize(gridSize, gridSize);
    grid_ = gridder_->computeGrid();
}

void ContourMap::drawContours() {
    // kept is regrid_ as it was before a regrid request forces it to 1; updateRegion rebuilds the
    // region only when kept is set.
    const int kept = regrid_;
    if (regridCounter_ > 0) regrid_ = 1;
    XuViewWorld();
    if (regrid_) {
        regridCounter_ = 0;
        gridFirstLayer();
    }
    updateRegion(kept);
    if (grid_) {
        gridOk_ = 1;
    } else {
        // The gridder's error is posted once per run of failures: gridOk_ -1 mutes repeats until a
        // grid succeeds and sets it back to 1.
        if (gridOk_ != -1 && gridder_) postMessage(gridder_->errorText(), kSeverityWarning, kMessageNotice);
        gridOk_ = -1;   // told once; still no grid
    }
    // The graph's legend, once handed over, chooses the colour scale; otherwise the map's own
    // does.
    ShadingLegend* legend = legend_ ? legend_ : &ownLegend_;
    legend->selectScale();
    const int n = gridSize;
    if (gridOk_ == 1) {
        // Colour table 2 is used for the values and table 1 restored afterwards.
        XuColorTableActivate(2);
        if (contourStyle == kContourQuick) XuContourQuickDraw(grid_, n, n);
        else if (contourStyle == kContourIsolines) {
            isolineSettings();
            XuIsolineDraw(grid_, n, n);
        } else XuContourDraw(grid_, n, n);
        XuColorTableActivate(1);
    }
    XuRegionState(0, -1);   // the maps and labels are drawn whole
    if (mapLayer_) mapLayer_->render();
    if (!layers_.empty()) {
        // The label layer is sized by the viewport, with the width as its text scale, and drawn
        // over the contours and maps.
        layers_[0]->setSizes(drawViewport_.width, drawViewport_.height, drawViewport_.width);
        layers_[0]->draw(drawViewport_);
    }
}

// Unlike the contour path, this only recomputes the range; cells are drawn first and the maps over
// them.
void ContourMap::drawGridCells() {
    if (regridCounter_ > 0) regrid_ = 1;
    XuViewWorld();
    if (regrid_) {
        regridCounter_ = 0;
        computeRange();
    }
    (legend_ ? legend_ : &ownLegend_)->selectScale();
    if (cells_) {
        cells_->setSizes(drawViewport_.width, drawViewport_.height, drawViewport_.width);
        cells_->draw(drawViewport_);
    }
    if (mapLayer_) mapLayer_->render();
}

// Labels and filled outlines are drawn first, the maps over them.
void ContourMap::drawLabels() {
    if (regridCounter_ > 0) regrid_ = 1;
    XuViewWorld();
    if (regrid_) {
        regridCounter_ = 0;
        computeRange();
    }
    (legend_ ? legend_ : &ownLegend_)->selectScale();
    if (!layers_.empty()) {
        layers_[0]->setSizes(drawViewport_.width, drawViewport_.height, drawViewport_.width);
        layers_[0]->draw(drawViewport_);
    }
    if (mapLayer_) mapLayer_->render();
}

void ContourMap::updateRegion(int flag) {
    // Any active region is switched off first, so with no region mode nothing is clipped.
    int regions = 0;
    XuRegionCountQuery(&regions);
    if (regions > 0) XuRegionState(0, -1);
    // With flag set the region is built anew; without it, an existing region is only switched back
    // on.
    if (flag) {
        XuRegionBorder(1);
        if (regionMode == kRegionHull) {
            ValueLabelLayer* first = layers_.empty() ? nullptr : layers_[0].get();
            // A hull needs at least 3 located points; with fewer the mode falls back to none for
            // all later draws.
            if (!first || first->pointCount() < 3) {
                regionMode = kRegionNone;
                return;
            }
            // The region number is taken once per map, on first use, and reused after that.
            if (region_ < 0) region_ = nextRegion();
            XuRegionCreateSweepFactor(1.0);
            XuRegionCreateSweepAngle(45.0);
            XuRegionCreate(first->pointX().data(), first->pointY().data(), first->pointCount(), region_);
        } else if (regionMode == kRegionBoundary) {
            // The boundary likewise needs at least 3 points, else the mode falls back to none.
            if (!mapLayer_ || mapLayer_->boundaryCount() < 3) {
                regionMode = kRegionNone;
                return;
            }
            if (region_ < 0) region_ = nextRegion();
            XuRegionCreateSweepAngle(90.0);
            XuRegionCreateSweepFactor(50.0);
            XuRegionCreate(mapLayer_->boundaryX(), mapLayer_->boundaryY(), mapLayer_->boundaryCount(), region_);
        } else {
            return;
        }
    } else if (regionMode != kRegionHull && regionMode != kRegionBoundary) {
        return;
    }
    // region_ starts at the lowest int, so a negative value means no region was created yet.
    if (region_ < 0) return;
    XuRegionState(0, -1);
    XuRegionState(region_, 1);
}

// ---- three dimensions ------------------------------------------------------------------------

int ContourMap3D::setWorld3D() {
    XuViewWorld();
    if (!extentTaken_ && useMapBounds_ && mapLayer_ && mapLayer_->hasMaps()) {
        const double* b = mapLayer_->bounds();
        p1_ = GraphPoint(b[0], b[1]);
        p2_ = GraphPoint(b[2], b[3]);
        extentTaken_ = 1;
    }
    GraphPoint p1 = p1_.isSet() ? p1_ : GraphPoint(0.0f, 0.0f);
    GraphPoint p2 = p2_.isSet() ? p2_ : GraphPoint(1.0f, 1.0f);
    fitExtent(p1, p2, drawViewport_.width, drawViewport_.height, true);
    world_[0] = p1.x, world_[1] = p1.y, world_[2] = p2.x - p1.x, world_[3] = p2.y - p1.y;
    zBottom_ = 0;
    // The z range runs from 0 up to 15 per cent above the maximum, e.g. 20 gives 23; it is 1 when
    // the maximum is not positive or still DBL_MIN from an empty range.
    zTop_ = max_ > 0 && max_ != DBL_MIN ? max_ * 1.15 : 1.0;
    XuViewWorldLimits(p1.x, p2.x, p1.y, p2.y, zBottom_, zTop_);
    setViewportWorkbox3D(drawViewport_);
    XuViewPoint(-6.0, -3.0, 5.0);
    XuViewPoint(-1.5, -1.7, 1.25);
    XuViewUpVector(2);
    XuViewWorld();
    return 0;
}

double ContourMap3D::surfaceHeight(float x, float y) const {
    // 0 without a grid or with an empty world.
    if (!grid_ || gridSize <= 0 || world_[2] == 0 || world_[3] == 0) return 0.0;
    const double cw = world_[2] / gridSize, ch = world_[3] / gridSize;
    // The cell index is the distance from the world origin over the cell size, clamped into the
    // grid; e.g. origin x 100, width 400 and 40 cells give cells 10 wide, so x 125 is column 2.
    // The grid is stored row by row, j times gridSize plus i.
    int i = static_cast<int>(std::floor(std::fabs(world_[0] - x) / cw));
    int j = static_cast<int>(std::floor(std::fabs(world_[1] - y) / ch));
    i = std::clamp(i, 0, gridSize - 1);
    j = std::clamp(j, 0, gridSize - 1);
    return grid_[static_cast<size_t>(gridSize) * j + i];
}

int ContourMap3D::draw(const Viewport& viewport) {
    if (count_ == 0) return 1;
    drawViewport_ = viewport;
    setViewport(viewport);
    pushViewState();
    passTextScale();
    // t is the base text height: 2.5 per cent of the text scale.
    const double t = textScale_ * 0.025;
    // kept is regrid_ on entry; regrid_ is then cleared, so a request recomputes the range, but
    // the grid is built only when regrid_ was already set on entry.
    const int kept = regrid_;
    if (regridCounter_ > 0) regrid_ = 1;
    if (regrid_) {
        regrid_ = 0;
        regridCounter_ = 0;
        computeRange();
    }
    // After computeRange so that zTop_ uses the new maximum, and before gridding so that world_ is
    // current.
    setWorld3D();
    if (kept) gridFirstLayer();
    updateRegion(kept);
    if (grid_) {
        gridOk_ = 1;
    } else {
        if (gridOk_ != -1 && gridder_) postMessage(gridder_->errorText(), kSeverityWarning, kMessageNotice);
        gridOk_ = -1;
    }
    (legend_ ? legend_ : &ownLegend_)->selectScale();
    const int n = gridSize;
    if (gridOk_ == 1) {
        XuAxisReset();
        XuAxisFont(4, "CENB", 9999);
        XuAxisFont(6, "CENB", 9999);
        XuAxisTickline(7, 32, 999.999, 9999);
        XuAxisTickline(8, 32, 999.999, 9999);
        for (int e = 4; e <= 6; ++e) XuAxisTextColor(e, 32, 32, 999.999, 9999, 9999, 999.999);
        for (int o : {3, 6, 7}) XuAxisDrawOptions(o, 1, 9999);
        XuAxisLabelFormat(9999, 9999, 9999, 9999);
        XuAxisMinorTickCount(4);
        // Axis labels are scaled by 0.001 for this draw and the scale is set back to 1 for later
        // text.
        XuAxisLabelScale(0.001);
        XuAxisSystem3DDraw(0.8 * t, t, t, "Meters(x10^4)", "BAR", "FOO", 9999, 9999, 9999);
        XuAxisLabelScale(1.0);
        XuColorTableActivate(2);
        if (contourStyle == kContourQuick) XuGrid3DDraw(grid_, n, n);
        else if (contourStyle == kContourIsolines) {
            isolineSettings();
            XuIsoline3DDraw(grid_, n, n);
        } else XuContour3DDraw(grid_, n, n);
        XuColorTableActivate(1);
    }
    XuRegionState(0, -1);
    ValueLabelLayer* first = layers_.empty() ? nullptr : layers_[0].get();
    // Draws a vertical stem at (x, y) between two heights: both ends are projected to 2D, the line
    // is drawn in millimetres, then the world view is restored.
    auto stem = [&](float x, float y, double z1, double z2) {
        double ax, ay, bx, by;
        XuViewWorld3DTo2D(x, y, z1, &ax, &ay);
        XuViewWorld3DTo2D(x, y, z2, &bx, &by);
        XuViewMM();
        const float lx[2] = {static_cast<float>(ax), static_cast<float>(bx)};
        const float ly[2] = {static_cast<float>(ay), static_cast<float>(by)};
        XuLineDraw(lx, ly, 2);
        XuViewWorld();
    };
    XuWidthColor(-1, 32);
    XuTextJustification(1, 6);
    XuTextColor(33, 33);
    if (first && first->source()) {
        for (const auto& item : first->source()->items()) {
            // Items without a grid position, with no location or a failed projection, are skipped.
            if (!item->gridPosition.isSet()) continue;
            const float x = item->gridPosition.x, y = item->gridPosition.y;
            const double z = surfaceHeight(x, y);
            // Each item's label is lifted to 1.3 times the top, e.g. 29.9 for a top of 23, and
            // placed on the wall at its y, which ValueLabel::render applies.
            item->labelY = static_cast<float>(1.3 * zTop_);
            item->wallHeight = y;
            // A star marks the surface height, with a stem up to the top plane.
            XuViewWall(1, 2, 3, z);
            XuTextHeight(1.5 * t);
            XuTextDraw("*", x, y);
            stem(x, y, z, zTop_);
        }
    }
    if (mapLayer_ && mapLayer_->hasMaps()) {
        // The maps are drawn on the top plane with a frame round the world rectangle; the fifth
        // point closes the frame.
        XuClip(1);
        XuViewWall(1, 2, 3, zTop_);
        mapLayer_->render();
        GraphLine frame;
        frame.setLineColour(32);
        frame.addPoint(world_[0], world_[1]);
        frame.addPoint(world_[0] + world_[2], world_[1]);
        frame.addPoint(world_[0] + world_[2], world_[1] + world_[3]);
        frame.addPoint(world_[0], world_[1] + world_[3]);
        frame.addPoint(world_[0], world_[1]);
        frame.render();
    }
    XuWidthColor(-1, 32);
    if (first && first->source()) {
        // Second pass: a star on the top plane and a stem up to the label height.
        for (const auto& item : first->source()->items()) {
            if (!item->gridPosition.isSet()) continue;
            const float x = item->gridPosition.x, y = item->gridPosition.y;
            XuViewWall(1, 2, 3, zTop_);
            XuTextHeight(1.5 * t);
            XuTextDraw("*", x, y);
            stem(x, y, zTop_, 1.3 * zTop_);
        }
        // Overwrites the layer's flags: names and values shown, markers off, then draws it with
        // text scale 1.5 times the width.
        first->showValue = 1, first->showName = 1, first->showMarker = 0;
        first->setSizes(drawViewport_.width, drawViewport_.height, 1.5 * drawViewport_.width);
        first->draw(drawViewport_);
    }
    popViewState();
    return 0;
}

}  // namespace tal
