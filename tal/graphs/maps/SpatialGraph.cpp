// The spatial map frame and the spatial graph.
#include "tal/graphs/maps/SpatialGraph.h"

#include "platform/draw/Agx.h"
#include "tal/graphs/AgxHelpers.h"
#include "tal/graphs/maps/ContourMap.h"
#include "tal/graphs/maps/MapItems.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tal {

using namespace plat::agx;

namespace {
// Shrinking stops here even when a text never fits its box.
constexpr int kMostShrinks = 200;
// The right-hand column's share of the graph's width: a fifth, widened for long texts up to
// two fifths.
constexpr double kNarrowestColumn = 0.2;
constexpr double kWidestColumn = 0.4;

// Measures a text at the current text attributes. Corners 0 and 2 of the query's box are taken as
// opposite, so width and height are the absolute differences of their coordinates. Both stay 0
// when the query fails, so a text that cannot be measured always passes the "fits its box" tests
// below.
void textBox(const std::string& text, double& width, double& height) {
    double xs[4], ys[4];
    width = height = 0;
    if (XuTextBoxQuery(text.c_str(), 0, 0, xs, ys) != kAgxOk) return;
    width = std::fabs(xs[2] - xs[0]);
    height = std::fabs(ys[2] - ys[0]);
}
// Width only, in the world units of the current view. Under the unit view of a graph a width of
// 0.25 is a quarter of the graph's width.
double textWidthOf(const std::string& text) {
    double w, h;
    textBox(text, w, h);
    return w;
}
}  // namespace

// ---- frame -----------------------------------------------------------------------------------

SpatialMapFrame::SpatialMapFrame(int rows, int columns, GraphPage* page)
    : GraphComponent(page), rows_(std::max(rows, 1)), columns_(std::max(columns, 1)) {}
SpatialMapFrame::~SpatialMapFrame() = default;

// Cells are numbered row by row from the top, and y grows upwards. With 2 rows and 3 columns, cell
// 4 has w = 1/3 and h = 0.5, so x = 1/3 and y = 0.5 - 0.5 * 1 = 0: the middle of the bottom row.
// An index past rows * columns gives a y below zero.
Viewport SpatialMapFrame::cellViewport(int i) const {
    const double w = 1.0 / columns_, h = 1.0 / rows_;
    return Viewport((i % columns_) * w, (rows_ - 1) * h - h * (i / columns_), w, h);
}

// A null object adds nothing and returns -1 without taking an index. Otherwise the index is count_
// before the increment. While nothing fails, the indexes run 0, 1, 2 in the order of adding and
// match the positions in cells_ that mapAt reads.
int SpatialMapFrame::addItemWithViewport(const Viewport& viewport, std::unique_ptr<GraphObject> object) {
    if (!object) return -1;
    Cell c;
    c.type = object->typeCode();
    c.index = count_++;
    // Contour maps are initialised as they are added; other objects are stored as they come.
    if (auto* map = dynamic_cast<ContourMap*>(object.get())) map->initialize();
    c.viewport = viewport;
    c.object = std::move(object);
    cells_.push_back(std::move(c));
    return cells_.back().index;
}

// The object takes the cell's share of the frame, as cellViewport lays it out.
int SpatialMapFrame::addItem(int cell, std::unique_ptr<GraphObject> object) {
    return addItemWithViewport(cellViewport(cell), std::move(object));
}

// With a negative cell the map goes to the next free cell, count_. Since count_ equals the size of
// cells_, the returned cell is also the record index that mapAt and addValueLayer expect. With an
// explicit cell the two can differ.
int SpatialMapFrame::addMap(std::unique_ptr<ContourMap> map, int cell) {
    if (cell < 0) cell = count_;
    addItem(cell, std::move(map));
    return cell;
}

int SpatialMapFrame::addMapWithViewport(std::unique_ptr<ContourMap> map, const Viewport& viewport) {
    return addItemWithViewport(viewport, std::move(map));
}

// record is a position in cells_, not a cell number. Out of range gives null.
GraphObject* SpatialMapFrame::mapAt(int record) const {
    return record >= 0 && record < static_cast<int>(cells_.size()) ? cells_[record].object.get() : nullptr;
}

// Null when the record holds no contour map. Ownership of the layer passes to the map; the
// returned pointer only refers to it.
ValueLabelLayer* SpatialMapFrame::addValueLayer(MapItemSet* set, int record) {
    auto* map = dynamic_cast<ContourMap*>(mapAt(record));
    if (!map) return nullptr;
    auto layer = std::make_unique<ValueLabelLayer>();
    layer->setSource(set);
    ValueLabelLayer* out = layer.get();
    map->addLayer(std::move(layer));
    return out;
}

// Switches prepareRange from the maps' own values to this fixed range. prepareRange reads it only
// once, at the first draw.
void SpatialMapFrame::setValueRange(double minimum, double maximum) {
    fixedMin_ = static_cast<float>(minimum);
    fixedMax_ = static_cast<float>(maximum);
    automaticRange_ = 0;
}

// Each cell's viewport is a fraction of the frame. It is composed into drawViewport_, so the cells
// scale with whatever area the frame is drawn in. The view state popped at the end is not pushed
// in this method.
int SpatialMapFrame::drawFrame(const Viewport& viewport) {
    GraphComponent::draw(viewport);
    for (Cell& c : cells_) {
        XuViewWorld();
        c.object->draw(drawViewport_.compose(c.viewport));
    }
    popViewState();
    return 0;
}

// The plain frame draws only its cells; SpatialGraph overrides this to add the column.
int SpatialMapFrame::draw(const Viewport& viewport) { return drawFrame(viewport); }

// ---- graph -----------------------------------------------------------------------------------

SpatialGraph::SpatialGraph(int rows, int columns, GraphPage* page) : SpatialMapFrame(rows, columns, page) {}
SpatialGraph::~SpatialGraph() = default;

// Returns at once when already initialised. It builds the outline lines and the program mark's
// text settings; the column is placed at its narrowest until the first draw measures the texts.
int SpatialGraph::initialize() {
    if (initialised_) return 0;
    GraphComponent::initialize();
    auto line = [this](GraphLine& l, std::initializer_list<GraphPoint> points, int colour) {
        l.clear();
        for (const GraphPoint& p : points) l.addPoint(p);
        l.setLineColour(colour);
    };
    // c_ runs up the left edge and along the top; d_ runs down the right edge and back along the
    // bottom, in colour 33.
    line(c_, {GraphPoint(0.0f, 0.0f), GraphPoint(0.0f, 1.0f), GraphPoint(1.0f, 1.0f)}, lineColour_);
    line(d_, {GraphPoint(1.0f, 1.0f), GraphPoint(1.0f, 0.0f), GraphPoint(0.0f, 0.0f)}, 33);
    placeColumn(kNarrowestColumn);
    mark_.text = "QOR-TAL";
    mark_.setFont("TRIP");
    mark_.fontNumber = 0;
    mark_.colour = 2;
    mark_.horizontal = 1;
    mark_.vertical = 6;
    mark_.spacingMode = 1;
    return 0;
}

// Splits the column, from x = 1 - share to 1, into three stacked boxes whose heights add to 1. For
// share 0.2: v1_ (mark) is (0.8, 0, 0.2, 0.07), v3_ (legend) is (0.8, 0.07, 0.2, 0.55) and v2_
// (title and lines) is (0.8, 0.62, 0.2, 0.38). a_ separates the column from the maps and b_ tops
// the mark box.
void SpatialGraph::placeColumn(double share) {
    const float left = static_cast<float>(1.0 - share);
    a_.clear();
    a_.addPoint(GraphPoint(left, 0.0f));
    a_.addPoint(GraphPoint(left, 1.0f));
    a_.setLineColour(lineColour_);
    b_.clear();
    b_.addPoint(GraphPoint(left, 0.07f));
    b_.addPoint(GraphPoint(1.0f, 0.07f));
    b_.setLineColour(lineColour_);
    v1_ = Viewport(1.0 - share, 0.0, share, 0.07);
    v2_ = Viewport(1.0 - share, 0.62, share, 0.38);
    v3_ = Viewport(1.0 - share, 0.07, share, 0.55);
    columnShare_ = share;
}

// Measures under the unit view of the whole graph, so widths come out as shares of its width. A
// title of width 0.24 needs 0.24 / 0.96 = 0.25. A line of width 0.57 needs 0.6, which is clamped
// to 0.4. The view state is restored before returning.
double SpatialGraph::columnNeeded(const Viewport& v) {
    if (texts_.empty()) return kNarrowestColumn;
    pushViewState();
    setUnitView(v);
    XuViewWorld();
    const double readable = readableTextHeight();
    // The title at the readable size in 96 % of the column; the header lines from 3 % of it
    // to 98 %.
    XuTextBoldness(0);
    texts_[0]->apply();
    // The spacing factors match those draw uses (0 for the title, -0.2 for the lines), so measured
    // widths are the widths drawn.
    XuTextSpacingFac(0);
    XuTextHeight(readable);
    double need = textWidthOf(texts_[0]->text) / 0.96;
    if (texts_.size() >= 2) {
        texts_[1]->apply();
        XuTextSpacingFac(-0.2);
        XuTextHeight(readable);
        for (size_t i = 1; i < texts_.size(); ++i) need = std::max(need, textWidthOf(texts_[i]->text) / 0.95);
    }
    // Spacing goes back to 0 so later text is not drawn tightened.
    XuTextSpacingFac(0);
    popViewState();
    return std::clamp(need, kNarrowestColumn, kWidestColumn);
}

// The first text added becomes the title and every later one a header line, whichever of addTitle
// or addLine added it.
void SpatialGraph::addTitle(const std::string& text) {
    auto t = std::make_unique<GraphText>();
    t->text = text;
    t->colour = 32;
    t->horizontal = 0, t->vertical = 5;
    texts_.push_back(std::move(t));
}

// A header line differs from the title text only in its spacing mode.
void SpatialGraph::addLine(const std::string& text) {
    addTitle(text);
    texts_.back()->spacingMode = 1;
}

// The layers hold raw pointers to their sets, so the graph keeps the sets alive as long as it
// lives.
void SpatialGraph::keepItemSet(std::unique_ptr<MapItemSet> set) { sets_.push_back(std::move(set)); }

// Runs once per graph; later draws reuse the first range.
void SpatialGraph::prepareRange() {
    if (prepared_) return;
    double minimum, maximum;
    if (automaticRange_) {
        maximum = 0;
        minimum = std::numeric_limits<double>::infinity();
        for (Cell& c : cells_)
            if (auto* map = dynamic_cast<ContourMap*>(c.object.get())) {
                // The maximum starts at 0, not at minus infinity, so the automatic range always
                // reaches up to at least 0. Maps with values -5 to -2 give -5 to 0.
                maximum = std::max(maximum, map->maxValue());
                minimum = std::min(minimum, map->minValue());
            }
        // Maps without a single value have no range: the legend stays empty.
        if (!std::isfinite(minimum) || minimum > maximum || minimum >= 1e8 || maximum >= 1e300)
            minimum = maximum = kGraphUnset;
    } else {
        // Without a call to setValueRange both ends are kGraphUnset.
        minimum = fixedMin_, maximum = fixedMax_;
    }
    rangeMin_ = minimum, rangeMax_ = maximum;
    legend_.setRange(minimum, maximum);
    legend_.defineClasses();
    // Only the first cell's map is handed the legend, and only when it is a contour map.
    if (!cells_.empty())
        if (auto* map = dynamic_cast<ContourMap*>(cells_[0].object.get())) map->setLegend(&legend_);
    prepared_ = 1;
}

// The order matters. The column's width is settled before the map area is cut from the graph, and
// the range is prepared before the maps draw so the first map has its legend. The column is then
// drawn over the whole graph. The record of what was drawn is reset on each call.
int SpatialGraph::draw(const Viewport& v) {
    if (!initialised_) initialize();
    drawnLines_.clear();
    legendDrawn_ = false;
    const double fh = v.height;
    // The column takes the width its texts need at the readable size, within bounds that keep
    // the maps the larger part of the graph.
    placeColumn(columnNeeded(v));
    Viewport mapArea = v;
    // The maps take the rest of the width: with a column share of 0.25 they get 75 % of it.
    mapArea.width = v.width * static_cast<float>(1.0 - columnShare_);
    prepareRange();
    drawFrame(mapArea);

    // The right-hand column on the whole graph, world 0..1 both ways.
    pushViewState();
    drawViewport_ = v;
    setUnitView(v);
    XuViewWorld();
    // Colour 34 means no background fill.
    if (background_ != 34) XuRectangleDraw(0, 0, 1, 1, background_, 0, 0);
    // An unset text scale counts as 1 and any scale is capped at 500. A scale of 5 gives outlines
    // 0.001 wide.
    const double ts = std::min(textScale_ == kGraphUnset ? 1.0 : textScale_, 500.0);
    for (GraphLine* l : {&a_, &b_, &c_, &d_}) l->setLineWidth(0.0002 * ts);

    // Program mark.
    double h = fh * v1_.height * 0.98;
    XuTextBoldness(0);
    mark_.setHeight(h);
    mark_.apply();
    XuTextSpacingFac(-0.4);
    XuViewWorld();
    // Each pass shrinks the mark by a tenth and re-measures until it fits 96 % of its box, for at
    // most 200 passes.
    for (int i = 0; i < kMostShrinks && v1_.width * 0.96 < textWidthOf(mark_.text); ++i) {
        h *= 0.9;
        XuTextHeight(h);
    }
    XuTextDraw(mark_.text.c_str(), v1_.x + v1_.width / 2, v1_.y + v1_.height / 2);
    XuTextSpacingFac(0);

    // Title.
    GraphText noTitle;
    noTitle.text = "No Title";
    // With no texts a local "No Title" is drawn. The title's colour and alignment are reset on
    // every draw whatever addTitle set.
    GraphText& title = texts_.empty() ? noTitle : *texts_[0];
    title.colour = 32, title.horizontal = 0, title.vertical = 5;
    const double readable = readableTextHeight();
    // With fh 600 the title box is 228 high, so the title starts at 34.2 unless the readable size
    // is larger.
    double th = std::max(0.15 * v2_.height * fh, readable);
    // A smaller title (never below the readable size) where the header lines would not all fit
    // under it at the readable size.
    if (texts_.size() > 2)
        th = std::max(std::min(th, (v2_.height * fh - 1.8 * readable * static_cast<double>(texts_.size() - 2)) / 2.4),
                      readable);
    XuTextBoldness(0);
    title.setHeight(th);
    title.apply();
    XuTextSpacingFac(0);
    // A title still too wide at the readable size is drawn at that size, wider than its box.
    for (int i = 0; i < kMostShrinks && v2_.width * 0.96 < textWidthOf(title.text) && th > readable; ++i) {
        th = std::max(th * 0.9, readable);
        XuTextHeight(th);
    }
    double tw, k;
    // k is the title's drawn height. The title is anchored k below the top of its box, 2.5 % in
    // from its left.
    textBox(title.text, tw, k);
    XuTextDraw(title.text.c_str(), v2_.x + 0.025 * v2_.width, v2_.y + v2_.height - k);
    drawnTitle_ = title.text;

    // Header lines, as many as fit above the legend box.
    if (texts_.size() >= 2) {
        texts_[1]->apply();
        // Header lines are never taller than the title nor than 15 % of the box, and never below
        // the readable size.
        double lh = std::max(std::min(0.15 * v2_.height * fh, th), readable);
        XuTextSpacingFac(-0.2);
        XuTextHeight(lh);
        // The widest line on the page (not the one of most letters) sets the size of all.
        std::string longest;
        double widest = -1;
        for (size_t i = 1; i < texts_.size(); ++i) {
            // Only the first 255 characters of each line take part in choosing the widest.
            const std::string line = texts_[i]->text.substr(0, 255);
            const double w = textWidthOf(line);
            if (w > widest) widest = w, longest = line;
        }
        // Shrinks in steps of 5 %, re-measuring the widest line, down to the readable size at
        // most.
        for (int i = 0; i < kMostShrinks && textWidthOf(longest) > 0.95 * v2_.width && lh > readable; ++i) {
            lh = std::max(lh * 0.95, readable);
            XuTextHeight(lh);
        }
        const double x = v2_.x + 0.03 * v2_.width;
        // The title is centred on its line: the first header line starts below it.
        double y = v2_.y + v2_.height - 2.2 * k;
        // Smaller lines (never below the readable size) when all would not fit above the
        // legend at this size.
        // Lines closer together (down to 1.6 heights apart from 2) before one is left out.
        double pitch = 2.0;
        if (texts_.size() > 2) {
            const double room = 0.999 * (y - (v3_.y + v3_.height)) * fh / static_cast<double>(texts_.size() - 2);
            if (room < pitch * lh) {
                lh = std::max(room / pitch, readable);
                pitch = std::clamp(room / lh, 1.6, 2.0);
                XuTextHeight(lh);
            }
        }
        for (size_t i = 1; i < texts_.size(); ++i) {
            // Lines that would start at or below the legend's top are left out, along with all
            // after them, so drawnLines_ lists only the lines actually drawn.
            if (!(y > v3_.y + v3_.height)) break;
            XuTextDraw(texts_[i]->text.c_str(), x, y);
            drawnLines_.push_back(texts_[i]->text);
            // The step is in graph units; dividing by fh turns it into the world's 0..1.
            y -= pitch * lh / fh;
        }
    }

    // Legend.
    legend_.selectScale();
    if (fh >= 40) {
        legend_.draw(v.compose(v3_));
        legendDrawn_ = legend_.valid() != 0;
    }
    XuViewWorld();
    XuClip(1);
    XuClip(0);
    for (GraphLine* l : {&a_, &b_, &c_, &d_}) l->render();
    XuClip(1);
    XuTextSpacingFac(0);
    // Pairs with the pushViewState at the start of the column.
    popViewState();
    return 0;
}

}  // namespace tal
