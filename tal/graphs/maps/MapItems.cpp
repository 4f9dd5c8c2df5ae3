// Map items, value layers, grid cells and background maps.
#include "tal/graphs/maps/MapItems.h"

#include "platform/draw/Agx.h"
#include "tal/graphs/AgxHelpers.h"
#include "tal/met/StandardGridProjection.h"

#include <algorithm>
#include <cmath>

namespace tal {

using namespace plat::agx;

// Fails for unset degrees, a nonzero status from latLongToGrid, or a non-finite or unset result; x
// and y are written only on success.
bool projectToGrid(double longitude, double latitude, float& x, float& y) {
    if (longitude == kGraphUnset || latitude == kGraphUnset) return false;
    float px = kGraphUnset, py = kGraphUnset;
    if (latLongToGrid(&longitude, &latitude, &px, &py, 1) != 0) return false;
    if (!std::isfinite(px) || !std::isfinite(py) || px == kGraphUnset || py == kGraphUnset) return false;
    x = px, y = py;
    return true;
}

namespace {

// Where an item is drawn: its location as it is, or projected from degrees. Unset when the
// item has no location or it cannot be projected.
GraphPoint planarPosition(const MapItem& item) {
    if (!item.location.isSet()) return GraphPoint();
    // Planar locations are used as they are; others are taken as longitude and latitude in
    // degrees.
    if (item.locationKind == kPlanarLocation) return item.location;
    float x, y;
    if (!projectToGrid(item.location.x, item.location.y, x, y)) return GraphPoint();
    return GraphPoint(x, y);
}

void drawBox(const double xs[4], const double ys[4], int colour) {
    float fx[4], fy[4];
    // The box corners from the text box queries are narrowed to float for the polygon call.
    for (int i = 0; i < 4; ++i) fx[i] = static_cast<float>(xs[i]), fy[i] = static_cast<float>(ys[i]);
    XuPolygonDraw(fx, fy, 4, colour, 0, 0);
}

// A segment's points, with the first again when it is closed; nothing for fewer than 2.
void appendSegment(const MapSegment& s, std::vector<float>& xs, std::vector<float>& ys) {
    if (s.points.size() < 2) return;
    for (const auto& p : s.points) xs.push_back(static_cast<float>(p.first)), ys.push_back(static_cast<float>(p.second));
    // A closed segment repeats its first point, e.g. 3 points give 4, so the line returns to its
    // start.
    if (s.closed) xs.push_back(static_cast<float>(s.points[0].first)), ys.push_back(static_cast<float>(s.points[0].second));
}

}  // namespace

// ---- labels ----------------------------------------------------------------------------------

ValueLabel::ValueLabel() {
    // Default text height 5 and colour 32.
    text.height = 5.0;
    text.colour = 32;
}

int ValueLabel::render() {
    // Every path returns 1, drawn or not.
    if (!gridPosition.isSet()) return 1;   // nowhere to draw it
    // Scaled labels are capped at height 3: scale 0.5 by size 4 gives 2, scale 2 by size 4 gives
    // 3.
    if (scaleFlag) text.setHeight(std::min(labelScale * labelSize, 3.0));
    // An empty text takes the name, and keeps it for later draws.
    text.text = text.text.empty() ? name : text.text;
    text.apply();
    // Highlighting swaps the box and text colours.
    const int boxColour = highlight ? 32 : 33;
    const int textColour = highlight ? 33 : 32;
    // Missing wins over highlighted for the marker.
    const char marker = missing ? 'X' : highlight ? 'o' : '*';
    // Stores what this draw chose, for reading afterwards.
    lastMarker = marker, lastTextColour = textColour, lastBoxColour = boxColour, lastTextHeight = text.height;
    const double x = gridPosition.x;
    // labelY, when set (by the 3D map), lifts the label above its position.
    const double y = labelY != kGraphUnset ? labelY : gridPosition.y;
    if (wallHeight != kGraphUnset) XuViewWall(1, 3, 2, wallHeight);
    XuTextColor(textColour, textColour);
    XuTextJustification(justification, 5);
    XuTextSpacingFac(0);
    double xs[4], ys[4];
    if (showName) {
        // The box is drawn only when the size query succeeds; the text is drawn either way.
        if (boxFlag && XuTextBoxQuery(text.text.c_str(), x, y, xs, ys) == kAgxOk) drawBox(xs, ys, boxColour);
        XuTextColor(textColour, textColour);
        XuTextDraw(text.text.c_str(), x, y);
    }
    // The value box needs the box flag and, like the value itself, a value that isn't missing.
    if (boxFlag && showValue && hasValue() && !missing) {
        XuTextJustification(justification, 7);
        if (XuTextBoxFloatQuery(value, decimals(), x, y, xs, ys) == kAgxOk) drawBox(xs, ys, boxColour);
    }
    if (hasValue() && !missing && showValue) {
        XuTextJustification(justification, 7);
        XuTextColor(textColour, textColour);
        XuTextFloatDraw(value, decimals(), x, y);
    }
    if (showMarker) {
        // The marker goes on the opposite side: justification 0 becomes 2 and any other becomes 0;
        // it is 1.25 times the text height.
        XuTextJustification(justification == 0 ? 2 : 0, 6);
        XuTextHeight(text.height * 1.25);
        const char m[2] = {marker, 0};
        XuTextColor(textColour, textColour);
        XuTextDraw(m, x, y);
    }
    return 1;
}

void ValuePolygon::buildOutline() {
    xs_.clear(), ys_.clear();
    size_t size = 0;
    // Reserves one extra point per segment for a possible closing point.
    for (const MapSegment* s : outline) size += s->points.size() + 1;
    xs_.reserve(size), ys_.reserve(size);
    for (const MapSegment* s : outline) appendSegment(*s, xs_, ys_);
    // Built once; the outline is not rebuilt on later renders.
    built_ = 1;
}

int ValuePolygon::render() {
    if (!built_) buildOutline();
    XuColorTableActivate(2);
    // Only a present, non-highlighted value with at least 3 outline points is filled; the colour
    // comes from the value on table 2 when colourByValue is set.
    if (hasValue() && !missing && !highlight && xs_.size() >= 3) {
        if (colourByValue) fillColour = XuValueToColor(value);
        if (fillFlag) XuPolygonDraw(xs_.data(), ys_.data(), static_cast<int>(xs_.size()), fillColour, 0, 0);
    }
    XuColorTableActivate(1);
    // The label is drawn over the fill.
    return ValueLabel::render();
}

// ---- the set ---------------------------------------------------------------------------------

MapItem* MapItemSet::add(std::unique_ptr<MapItem> item) {
    items_.push_back(std::move(item));
    // The returned pointer stays owned by the set.
    return items_.back().get();
}

void MapItemSet::attachOutlines() {
    attached_ = 1;
    // Only subbasin sets get outlines; each polygon takes every boundary segment whose name equals
    // its own, and a second call appends them again. The pointers refer to segments inside maps_.
    if (kind_ != kSubbasins) return;
    for (const auto& item : items_) {
        auto* polygon = dynamic_cast<ValuePolygon*>(item.get());
        if (!polygon) continue;
        for (const MapGeo& map : maps_) {
            if (map.kind != MapGeo::kBoundary) continue;
            for (const MapSegment& s : map.segments)
                if (s.name == polygon->name) polygon->outline.push_back(&s);
        }
    }
}

// ---- value layer -----------------------------------------------------------------------------

int ValueLabelLayer::setSource(MapItemSet* set) {
    set_ = set;
    // Marks the statistics stale so the next query recomputes them.
    computed_ = 0;
    return 0;
}

void ValueLabelLayer::setSizes(double width, double height, double scale) {
    width_ = width, height_ = height, scale_ = scale;
    // Explicit sizes switch off the automatic scale in draw.
    automaticSize = 0;
}

void ValueLabelLayer::computeStatistics() {
    computed_ = 1;
    x_.clear(), y_.clear(), px_.clear(), py_.clear(), pv_.clear();
    max_ = -1e8, min_ = 1e8, mean_ = kGraphUnset, counted_ = 0;
    if (!set_) return;
    double sum = 0;
    for (const auto& item : set_->items()) {
        // Also writes each item's gridPosition, which labels and the 3D map draw from.
        item->gridPosition = planarPosition(*item);
        // x_ and y_ hold every item, unset positions included, so they line up with items().
        x_.push_back(item->gridPosition.x);
        y_.push_back(item->gridPosition.y);
        // Items both missing and highlighted take no part in the statistics.
        if (item->missing && item->highlight) continue;
        if (!item->hasValue()) continue;
        const double v = item->layerValue();
        max_ = std::max(max_, v);
        min_ = std::min(min_, v);
        sum += v;
        ++counted_;
        // A point without a place has nowhere to stand in the grid.
        if (item->gridPosition.isSet()) {
            px_.push_back(item->gridPosition.x);
            py_.push_back(item->gridPosition.y);
            pv_.push_back(static_cast<float>(v));
        }
    }
    // With no counted value min_ stays 1e8, max_ -1e8 and mean_ unset; e.g. values 2, 4 and an
    // unlocated 6 give min 2, max 6, mean 4 and 2 grid points.
    if (counted_ > 0) mean_ = sum / counted_;
}

double ValueLabelLayer::mean() {
    if (!computed_) computeStatistics();
    return mean_;
}
double ValueLabelLayer::maximum() {
    if (!computed_) computeStatistics();
    return max_;
}
double ValueLabelLayer::minimum() {
    if (!computed_) computeStatistics();
    return min_;
}
const float* ValueLabelLayer::xArray() {
    if (!computed_) computeStatistics();
    return x_.data();
}
const float* ValueLabelLayer::yArray() {
    if (!computed_) computeStatistics();
    return y_.data();
}
const std::vector<float>& ValueLabelLayer::pointX() {
    if (!computed_) computeStatistics();
    return px_;
}
const std::vector<float>& ValueLabelLayer::pointY() {
    if (!computed_) computeStatistics();
    return py_;
}
const std::vector<float>& ValueLabelLayer::pointValue() {
    if (!computed_) computeStatistics();
    return pv_;
}
// Counts only located points with a value, which may be fewer than the counted values.
int ValueLabelLayer::pointCount() { return static_cast<int>(pointX().size()); }

int ValueLabelLayer::draw(const Viewport& viewport) {
    pushViewState();
    XuClip(1);
    setViewport(viewport);
    if (!computed_) computeStatistics();
    // The automatic scale is the mean viewport side, e.g. 100 by 60 gives 80.
    if (automaticSize) scale_ = (viewport.width + viewport.height) / 2.0;
    XuViewWorld();
    if (set_) {
        // Pass 1 fills polygons only, skipping plain labels; pass 2 draws names, values and
        // markers unfilled, so all text lies over all fills. Each label's flags and scale are
        // overwritten.
        for (int pass = 1; pass <= 2; ++pass) {
            for (const auto& item : set_->items()) {
                auto* label = dynamic_cast<ValueLabel*>(item.get());
                if (!label) continue;
                label->showValue = pass == 1 ? 0 : showValue;
                label->showName = pass == 1 ? 0 : showName;
                label->showMarker = pass == 1 ? 0 : showMarker;
                label->labelScale = scale_;
                label->scaleFlag = 1;
                if (auto* polygon = dynamic_cast<ValuePolygon*>(label)) polygon->fillFlag = pass == 1 ? 1 : 0;
                else if (pass == 1) continue;
                label->render();
            }
        }
    }
    popViewState();
    return 0;
}

// ---- grid cells ------------------------------------------------------------------------------

void GridCellMap::computeStatistics() {
    valid_ = 1;
    max_ = -1e8, min_ = 1e8, count_ = 0, mean_ = kGraphUnset;
    double sum = 0;
    for (Cell& c : cells_) {
        float x = c.x, y = c.y;
        // Corners that are not planar are projected; a failed projection leaves the cell unplaced.
        if (locationKind_ != kPlanarLocation && !projectToGrid(c.x, c.y, x, y)) x = y = kGraphUnset;
        c.x1 = x, c.y1 = y;
        // The cell spans its corner plus the width and height, e.g. corner (10, 20) with size 5
        // gives (10, 20) to (15, 25).
        c.x2 = x == kGraphUnset ? x : x + width_;
        c.y2 = y == kGraphUnset ? y : y + height_;
        // Cells without a value keep their rectangle but take no part in the statistics; with
        // none, min_ stays 1e8 and max_ -1e8.
        if (c.value == kGraphUnset) continue;
        max_ = std::max(max_, static_cast<double>(c.value));
        min_ = std::min(min_, static_cast<double>(c.value));
        sum += c.value;
        ++count_;
    }
    if (count_ > 0) mean_ = sum / count_;
}

double GridCellMap::mean() {
    if (!valid_) computeStatistics();
    return mean_;
}
double GridCellMap::maximum() {
    if (!valid_) computeStatistics();
    return max_;
}
double GridCellMap::minimum() {
    if (!valid_) computeStatistics();
    return min_;
}

int GridCellMap::draw(const Viewport& viewport) {
    pushViewState();
    XuClip(1);
    setViewport(viewport);
    if (!valid_) computeStatistics();
    XuColorTableActivate(2);
    XuViewWorld();
    for (const Cell& c : cells_) {
        // Unplaced or valueless cells are skipped; the colour comes from the value on table 2.
        if (c.x1 == kGraphUnset || c.y1 == kGraphUnset || c.value == kGraphUnset) continue;
        XuRectangleDraw(c.x1, c.y1, c.x2, c.y2, XuValueToColor(c.value), 0, 0);
    }
    XuColorTableActivate(1);
    popViewState();
    return 0;
}

// ---- background maps -------------------------------------------------------------------------

BasinMapLayer::BasinMapLayer(const std::vector<MapGeo>& maps) {
    // With no maps everything stays empty and hasMaps_ unset.
    if (maps.empty()) return;
    maps_ = maps;
    bool first = true;
    for (const MapGeo& m : maps_) {
        std::array<double, 4> box;
        // Maps without a bounding box add nothing; bounds_ is the union, minima in 0 and 1 and
        // maxima in 2 and 3, which setWorld reads as the lower and upper corners.
        if (!m.boundingBox(box)) continue;
        if (first) {
            for (int i = 0; i < 4; ++i) bounds_[i] = box[i];
            first = false;
        } else {
            bounds_[0] = std::min(bounds_[0], box[0]);
            bounds_[1] = std::min(bounds_[1], box[1]);
            bounds_[2] = std::max(bounds_[2], box[2]);
            bounds_[3] = std::max(bounds_[3], box[3]);
        }
    }
    // hasMaps_ is 0 when no map gave a box, even if maps exist.
    hasMaps_ = first ? 0 : 1;
}

int BasinMapLayer::render() {
    XuColor(35, 0, 58, 0);
    XuColor(36, 202, 74, 92);
    for (const MapGeo& m : maps_) {
        // Boundaries are drawn solid in colour 35, other maps in colour 27 with line style 18.
        if (m.kind == MapGeo::kBoundary) {
            XuWidthColor(-2, 35);
            XuLineStyle(0);
        } else {
            XuWidthColor(-2, 27);
            XuLineStyle(18);
        }
        for (const MapSegment& s : m.segments) {
            std::vector<float> xs, ys;
            appendSegment(s, xs, ys);
            if (xs.size() >= 2) XuLineDraw(xs.data(), ys.data(), static_cast<int>(xs.size()));
        }
    }
    // Restores the solid line style for later drawing.
    XuLineStyle(0);
    return 1;
}

void BasinMapLayer::buildBoundary() {
    built_ = 1;
    // All boundary segments are joined into one point list, built once.
    for (const MapGeo& m : maps_)
        if (m.kind == MapGeo::kBoundary)
            for (const MapSegment& s : m.segments) appendSegment(s, bx_, by_);
}

int BasinMapLayer::boundaryCount() {
    // 0 without maps; boundaryX and boundaryY then return null.
    if (!hasMaps_) return 0;
    if (!built_) buildBoundary();
    return static_cast<int>(bx_.size());
}
const float* BasinMapLayer::boundaryX() { return boundaryCount() ? bx_.data() : nullptr; }
const float* BasinMapLayer::boundaryY() { return boundaryCount() ? by_.data() : nullptr; }

}  // namespace tal
