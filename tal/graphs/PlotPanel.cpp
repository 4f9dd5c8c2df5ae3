// The plot-panel base (frame, layout, ranges, drawing order) and the precipitation panel.
#include "tal/graphs/PlotPanel.h"

#include "platform/draw/Agx.h"
#include "tal/core/TimeSeries.h"
#include "tal/graphs/AgxHelpers.h"
#include "tal/graphs/GraphComponent.h"
#include "tal/graphs/GraphLine.h"
#include "tal/graphs/TimeAxis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tal {

using namespace plat::agx;

namespace {} // namespace

PlotPanel::PlotPanel(GraphComponent* graph) : graph_(graph) {}
PlotPanel::~PlotPanel() = default;

// The base only marks itself initialised; the panel kinds build their axes in their own
// initialize.
int PlotPanel::initialize() {
    initialised_ = 1;
    return 0;
}

// axes_ holds raw pointers to the four owned slots. The old axis is removed from it before the
// slot releases that axis, so axes_ keeps no pointer to a destroyed axis. A null axis just empties
// the slot.
void PlotPanel::setAxis(std::unique_ptr<GraphAxis>& slot, std::unique_ptr<GraphAxis> axis) {
    if (slot) axes_.erase(std::remove(axes_.begin(), axes_.end(), slot.get()), axes_.end());
    slot = std::move(axis);
    if (slot) axes_.push_back(slot.get());
}

// Inserts before the first curve whose key is smaller, so curves run from the largest key down and
// the larger ones are drawn first. The key is the maximum y when curveOrder_ is 1 and the mean y
// otherwise. For example, keys 9, 5, 2 and a new 6 give 9, 6, 5, 2. Equal keys keep their arrival
// order. A missing key never wins a comparison, so such a curve goes to the end.
void PlotPanel::addCurve(std::unique_ptr<GraphCurve> curve) {
    if (!curve) return;
    GraphCurve* c = curve.get();
    auto at = curves_.end();
    for (auto it = curves_.begin(); it != curves_.end(); ++it) {
        double mine = curveOrder_ == 1 ? c->yMaximum() : c->meanY();
        double theirs = curveOrder_ == 1 ? (*it)->yMaximum() : (*it)->meanY();
        if (!isMissing(mine) && !isMissing(theirs) && theirs < mine) {
            at = it;
            break;
        }
    }
    curves_.insert(at, std::move(curve));
    ++curveCount_;
    lastCurve_ = c;
    rangesPending_ = 1;
}

// The overlay is bound to the bottom and left axes that exist when it is added.
void PlotPanel::addOverlay(std::unique_ptr<LegendEntry> overlay) {
    if (!overlay) return;
    overlay->setAxes(bottom_.get(), left_.get());
    ++overlayCount_;
    lastOverlay_ = overlay.get();
    overlays_.push_back(std::move(overlay));
}

GraphCurve* PlotPanel::addNewCurve() {
    auto curve = std::make_unique<GraphCurve>();
    GraphCurve* c = curve.get();
    addCurve(std::move(curve));
    lastCurve_ = c;
    return c;
}

// The curve is read against the panel's time origin. While that origin is missing, the first curve
// read supplies it, and later curves share it.
GraphCurve* PlotPanel::loadCurve(TimeSeriesRecord& record, int unitSystem) {
    auto curve = GraphCurve::fromRecord(record, timeOrigin_, unitSystem);
    if (!curve) return nullptr;
    if (isMissing(timeOrigin_))
        timeOrigin_ = curve->timeOrigin();
    GraphCurve* c = curve.get();
    addCurve(std::move(curve));
    return c;
}

// Fixing a range turns off the automatic range for that direction. Ranges are marked pending only
// when a bound actually changes.
void PlotPanel::setXRange(double minimum, double maximum) {
    if (minimum != xMin_ || maximum != xMax_) rangesPending_ = 1;
    xMin_ = minimum, xMax_ = maximum, autoXRange_ = 0;
}

void PlotPanel::setYRange(double minimum, double maximum) {
    if (minimum != yMin_ || maximum != yMax_) rangesPending_ = 1;
    yMin_ = minimum, yMax_ = maximum, autoYRange_ = 0;
}

void PlotPanel::xDataRange(double& minimum, double& maximum) const {
    minimum = maximum = kMissingValue;
    for (const auto& c : curves_) {
        if (!isMissing(c->xFirst()) && (isMissing(minimum) || c->xFirst() < minimum))
            minimum = c->xFirst();
        if (!isMissing(c->xLast()) && (isMissing(maximum) || c->xLast() > maximum))
            maximum = c->xLast();
    }
}

// Works like xDataRange, but over the curves' y minima and maxima.
void PlotPanel::yDataRange(double& minimum, double& maximum) const {
    minimum = maximum = kMissingValue;
    for (const auto& c : curves_) {
        if (!isMissing(c->yMinimum()) && (isMissing(minimum) || c->yMinimum() < minimum))
            minimum = c->yMinimum();
        if (!isMissing(c->yMaximum()) && (isMissing(maximum) || c->yMaximum() > maximum))
            maximum = c->yMaximum();
    }
}

// The x axis and the left axis are ranged from the stored bounds. The opposite axes then copy the
// limits and major step those two end up with, with the last argument 0 instead of 1.
void PlotPanel::placeAxes(GraphAxis& x, GraphAxis& oppositeX) {
    const double origin = !isMissing(timeOrigin_) ? timeOrigin_ : 0.0;
    x.setRange(xMin_, xMax_, 0, 1);
    left_->setRange(yMin_, yMax_, 0, 1);
    right_->setRange(left_->minimum(), left_->maximum(), left_->majorStep(), 0);
    oppositeX.setRange(x.minimum(), x.maximum(), x.majorStep(), 0);
    // Vertical axes are placed in world x, which is time minus the origin, matching the world
    // window that layout builds. Horizontal axes are placed at plain y values.
    x.setPosition(left_->minimum());
    left_->setPosition(x.minimum() - origin);
    right_->setPosition(x.maximum() - origin);
    oppositeX.setPosition(left_->maximum());
}

void PlotPanel::rangeFromCurves() {
    if (autoXRange_) xDataRange(xMin_, xMax_);
    if (autoYRange_) yDataRange(yMin_, yMax_);
}

void PlotPanel::shareTimeOrigin() {
    // A missing origin is passed as 0.
    for (GraphAxis* a : axes_)
        if (a->isA(kTimeAxisType))
            static_cast<TimeAxis *>(a)->setTimeOrigin(!isMissing(timeOrigin_) ? timeOrigin_ : 0.0);
}

namespace {
// The axis is scaled to the viewport before its label space is asked for. A side with no axis
// needs no space.
double spaceOf(GraphAxis* axis, const Viewport& v, double textScale) {
    if (!axis) return 0.0;
    axis->setScale(v.width, v.height, textScale);
    return axis->labelSpace();
}
}  // namespace

double PlotPanel::leftAxisSpace(const Viewport& v, double ts) { return spaceOf(left_.get(), v, ts); }
double PlotPanel::rightAxisSpace(const Viewport& v, double ts) { return spaceOf(right_.get(), v, ts); }
double PlotPanel::topAxisSpace(const Viewport& v, double ts) { return spaceOf(top_.get(), v, ts); }
double PlotPanel::bottomAxisSpace(const Viewport& v, double ts) { return spaceOf(bottom_.get(), v, ts); }

// A panel without a graph, or a missing text scale, falls back to 100. The axes scale to the outer
// viewport's size.
void PlotPanel::applyTextScale() {
    textScale_ = graph_ ? graph_->textScale() : 100.0;
    if (isMissing(textScale_))
        textScale_ = 100.0;
    for (GraphAxis* a : axes_) a->setScale(outer_.width, outer_.height, textScale_);
    for (auto& c : curves_) c->setScale(textScale_);
    for (auto& o : overlays_) o->setScale(textScale_);
}

int PlotPanel::layout() {
    GraphAxis* sides[4] = {left_.get(), right_.get(), top_.get(), bottom_.get()};
    double* spaces[4] = {&leftSpace_, &rightSpace_, &topSpace_, &bottomSpace_};
    // Only sides still flagged measure their axis's label space. Sides fixed by a setter or by
    // initialize keep their stored space.
    for (int i = 0; i < 4; ++i)
        if (spaceFlags_[i] && sides[i]) *spaces[i] = sides[i]->labelSpace();
    plotArea_ = Viewport(outer_.x + leftSpace_, outer_.y + bottomSpace_, outer_.width - rightSpace_ - leftSpace_,
                         outer_.height - topSpace_ - bottomSpace_);
    double origin = !isMissing(timeOrigin_) ? timeOrigin_ : 0.0;
    // Bottom is the x axis only when it is primary; otherwise top is used, and top may be absent.
    // The same holds for left and right.
    GraphAxis* xAxis = bottom_ && bottom_->axisCode() == kPrimaryAxis ? bottom_.get() : top_.get();
    GraphAxis* yAxis = left_ && left_->axisCode() == kPrimaryAxis ? left_.get() : right_.get();
    // The world window is x min, y min, x max, y max, with x shifted by the time origin; for
    // example, axis 100..160 with origin 100 gives 0..60.
    for (float& w : world_) w = kGraphUnset;
    if (xAxis && !isMissing(xAxis->minimum()) && !isMissing(xAxis->maximum())) {
        world_[0] = static_cast<float>(xAxis->minimum() - origin);
        world_[2] = static_cast<float>(xAxis->maximum() - origin);
    }
    if (yAxis && !isMissing(yAxis->minimum()) && !isMissing(yAxis->maximum())) {
        world_[1] = static_cast<float>(yAxis->minimum());
        world_[3] = static_cast<float>(yAxis->maximum());
    }
    // Returns 1 and leaves the viewport untouched when the plot area is empty, a limit is unknown,
    // or a span is zero.
    if (plotArea_.width <= 0 || plotArea_.height <= 0) return 1;
    for (float w : world_)
        if (w == kGraphUnset) return 1;
    if (world_[0] == world_[2] || world_[1] == world_[3]) return 1;
    setViewportWorkbox(plotArea_);
    return 0;
}

// The fallback drawing when a panel cannot lay out: the border alone, stroked only on sides that
// have an axis, plus an optional fill. The line width grows with the text scale, capped at 500;
// for example, scale 100 gives 0.02.
void PlotPanel::drawFrame() {
    textScale_ = graph_ ? graph_->textScale() : 100.0;
    if (isMissing(textScale_))
        textScale_ = 100.0;
    // Shrinks the outer viewport to its middle 90%, with a 5% margin on each side. draw resets
    // outer_ before every call, so the shrink does not build up.
    outer_ = outer_.compose(Viewport(0.05, 0.05, 0.9, 0.9));
    GraphLine line;
    line.setLineWidth(0.0002 * std::min(textScale_, 500.0));
    line.setLineColour(kDefaultColour);
    XuViewMM();
    double x0 = outer_.x, y0 = outer_.y, x1 = outer_.x + outer_.width, y1 = outer_.y + outer_.height;
    struct Side {
        GraphAxis* axis;
        double ax, ay, bx, by;
    } sides[] = {{left_.get(), x0, y0, x0, y1}, {top_.get(), x0, y1, x1, y1},
                 {right_.get(), x1, y1, x1, y0}, {bottom_.get(), x1, y0, x0, y0}};
    for (const Side& s : sides) {
        if (!s.axis) continue;
        line.setEnds(GraphPoint(s.ax, s.ay), GraphPoint(s.bx, s.by));
        line.render();
        line.clear();
    }
    XuViewMM();
    if (fillPlotArea_) XuRectangleDraw(x0, y0, x1, y1, fillColour_, 0, 0);
}

// Pushes view state for the panel kinds' draw to pop on every path. Missing ranges or a failed
// layout draw only the frame and return 1.
int PlotPanel::draw(const Viewport& v) {
    outer_ = v;
    pushViewState();
    if (isMissing(xMin_) || isMissing(xMax_) || isMissing(yMin_) || isMissing(yMax_)) {
        drawFrame();
        return 1;
    }
    ensureInitialised();
    applyTextScale();
    if (layout() == 1) {
        drawFrame();
        return 1;
    }
    if (fillPlotArea_) {
        XuViewMM();
        XuRectangleDraw(plotArea_.x, plotArea_.y, plotArea_.x + plotArea_.width, plotArea_.y + plotArea_.height,
                        fillColour_, 0, 0);
    }
    XuClip(0);
    XuViewWorld();
    // Fills go under the grid, then come thin curve lines, axes and overlays, so the overlays end
    // up on top.
    if (fillFirst_)
        for (auto& c : curves_) c->drawFilled(outer_);
    for (GraphAxis* a : axes_) a->drawGrid(plotArea_);
    for (auto& c : curves_) c->drawThin(outer_);
    for (GraphAxis* a : axes_) a->draw(plotArea_);
    for (auto& o : overlays_) o->drawThin(outer_);
    return 0;
}

// ---- Precipitation panel -------------------------------------------------------------------

int PrecipPanel::initialize() {
    // Axes are built once, and a later call keeps them. The top time axis is the labelled primary
    // x with a grid, while the bottom time axis and right axis are secondary and unlabelled. The
    // bottom margin is fixed at 0 because nothing is labelled there.
    if (initialised_ && left_) return 0;
    PlotPanel::initialize();
    auto left = std::make_unique<ValueAxis>(kVertical, kLinearScale, kPrimaryAxis);
    left->setMajorGrid(0);
    auto top = std::make_unique<TimeAxis>(kPrimaryAxis);
    top->setSide(2);
    top->setMajorGrid(1);
    auto right = std::make_unique<ValueAxis>(kVertical, kLinearScale, kSecondaryAxis);
    right->setSide(2);
    right->setTickLabelsVisible(0);
    right->setAxisLabelVisible(0);
    auto bottom = std::make_unique<TimeAxis>(kSecondaryAxis);
    bottom->setSide(2);
    bottom->setTickLabelsVisible(0);
    bottom->setAxisLabelVisible(0);
    setAxis(left_, std::move(left));
    setAxis(top_, std::move(top));
    setAxis(right_, std::move(right));
    setAxis(bottom_, std::move(bottom));
    bottomSpace_ = 0;
    spaceFlags_[3] = 0;
    return 0;
}

int PrecipPanel::layout() {
    // A failed base layout returns 1 before any world limits are set.
    if (PlotPanel::layout() == 1) return 1;
    // The y axis points down: the precipitation hangs from the time axis at the top.
    XuViewWorldLimits(world_[0], world_[2], world_[3], world_[1], 0, 0);
    return 0;
}

// Pending is cleared before recomputing. The top axis takes the data x range and the bottom copies
// it. Left and top then get grid lines and cross each other.
void PrecipPanel::setRanges() {
    ensureInitialised();
    rangesPending_ = 0;
    shareTimeOrigin();
    rangeFromCurves();
    placeAxes(*top_, *bottom_);
    for (GraphAxis* a : {left_.get(), top_.get()}) {
        a->setMajorGrid(1);
        a->setGridLine(kDefaultColour, 1);
    }
    left_->setCrossAxis(top_.get());
    top_->setCrossAxis(left_.get());
}

// After the base insert, the curve is bound to the top time axis and the left axis. The left title
// takes this curve's units, e.g. "Precip (mm)", so the most recently added curve names the axis.
// Ranges are recomputed at once.
void PrecipPanel::addCurve(std::unique_ptr<GraphCurve> curve) {
    if (!curve) return;
    ensureInitialised();
    GraphCurve* c = curve.get();
    PlotPanel::addCurve(std::move(curve));
    c->setAxes(top_.get(), left_.get());
    left_->setAxisLabel(c->yUnits().empty() ? label : label + " (" + c->yUnits() + ")");
    setRanges();
}

GraphCurve* PrecipPanel::loadCurve(TimeSeriesRecord& record, int unitSystem) {
    auto curve = GraphCurve::fromRecord(record, timeOrigin_, unitSystem);
    if (!curve) return nullptr;
    // Unlike the base, the origin is also retaken whenever the panel has no curves yet.
    if (curves_.empty() || isMissing(timeOrigin_))
        timeOrigin_ = curve->timeOrigin();
    // Colours are picked by the count before insertion, so the first curve is number 0. A fixed
    // style keeps the curve's own colours.
    int n = curveCount_;
    if (!fixedStyle_ && graph_) {
        curve->setLineColour(graph_->defaultLineColour(n, this));
        curve->setFillColour(graph_->defaultFillColour(n, this));
    }
    curve->markerSetA().setMarkerColour(2);
    curve->pointMarkers().setMarkerColour(kDefaultColour);
    curve->setMarkerColour(7);
    GraphCurve* c = curve.get();
    addCurve(std::move(curve));
    return c;
}

// Recomputes pending ranges before drawing, then pops the view state that PlotPanel::draw pushed.
int PrecipPanel::draw(const Viewport& v) {
    ensureInitialised();
    if (rangesPending_) setRanges();
    int r = PlotPanel::draw(v);
    popViewState();
    return r;
}

}  // namespace tal
