// The concrete plot panels: their axes, axis titles, ranges, grids and reference lines.
#include "tal/graphs/PlotPanels.h"

#include "platform/draw/Agx.h"
#include "tal/graphs/TimeAxis.h"

#include <algorithm>

namespace tal {

using namespace plat::agx;

namespace {} // namespace

// ---- Panels that make their own axes -------------------------------------------------------

int StandardPanel::initialize() {
    // Axes are built once. The left and right axes are value axes; bottom and top are time axes
    // when timeAxes() holds and value axes otherwise. Right and top are secondary and hide their
    // labels, and the top margin is fixed at 0 instead of measured.
    if (initialised_ && left_) return 0;
    PlotPanel::initialize();
    auto horizontal = [&](int code) -> std::unique_ptr<GraphAxis> {
        if (timeAxes()) return std::make_unique<TimeAxis>(code);
        return std::make_unique<ValueAxis>(kHorizontal, kLinearScale, code);
    };
    auto left = std::make_unique<ValueAxis>(kVertical, kLinearScale, kPrimaryAxis);
    auto bottom = horizontal(kPrimaryAxis);
    bottom->setSide(1);
    auto right = std::make_unique<ValueAxis>(kVertical, kLinearScale, kSecondaryAxis);
    right->setSide(2);
    auto top = horizontal(kSecondaryAxis);
    top->setSide(1);
    for (GraphAxis* a : {static_cast<GraphAxis*>(right.get()), top.get()}) {
        a->setTickLabelsVisible(0);
        a->setAxisLabelVisible(0);
    }
    setAxis(left_, std::move(left));
    setAxis(bottom_, std::move(bottom));
    setAxis(right_, std::move(right));
    setAxis(top_, std::move(top));
    spaceFlags_[2] = 0;
    topSpace_ = 0;
    return 0;
}

// Every curve loaded into a standard panel gets these same colours, whatever its position among
// the curves.
void StandardPanel::setCurveDefaults(GraphCurve* c) {
    c->setLineColour(3);
    c->setFillColour(23);
    c->markerSetA().setMarkerColour(2);
    c->pointMarkers().setMarkerColour(kDefaultColour);
    c->setMarkerColour(7);
}

GraphCurve* StandardPanel::loadCurve(TimeSeriesRecord& record, int unitSystem) {
    // With originZero() the origin is forced to 0 before reading, so curves keep absolute times.
    // Otherwise the first curve, or any curve while the panel is empty, sets the origin.
    if (originZero()) timeOrigin_ = 0;
    auto curve = GraphCurve::fromRecord(record, timeOrigin_, unitSystem);
    if (!curve) return nullptr;
    if (isMissing(timeOrigin_) || curves_.empty())
        timeOrigin_ = originZero() ? 0.0 : curve->timeOrigin();
    setCurveDefaults(curve.get());
    GraphCurve* c = curve.get();
    addCurve(std::move(curve));
    return c;
}

// After insertion, the curve is bound to the bottom and left axes. The left title is built from
// this curve's units, and the right title too when rightTitleIsUnits() holds, so the last curve's
// units win. Ranges are recomputed at once.
void StandardPanel::addCurve(std::unique_ptr<GraphCurve> curve) {
    if (!curve) return;
    ensureInitialised();
    GraphCurve* c = curve.get();
    PlotPanel::addCurve(std::move(curve));
    c->setAxes(bottom_.get(), left_.get());
    left_->setAxisLabel(leftTitle(c->yUnits()));
    if (rightTitleIsUnits()) right_->setAxisLabel(c->yUnits());
    setRanges();
}

std::string TimeSeriesPanel::leftTitle(const std::string& units) const {
    // For example, a label of Flow with units m3/s gives "Flow(m3/s)" with no space; without units
    // the bare label is used.
    return units.empty() ? label : label + "(" + units + ")";
}

void StandardPanel::setGrids() {
    // A dotted grid at the crossings of the left and bottom ticks.
    for (GraphAxis* a : {left_.get(), bottom_.get()}) {
        a->setMajorGrid(1);
        a->setGridLine(kDefaultColour, 1);
    }
    left_->setCrossAxis(bottom_.get());
    bottom_->setCrossAxis(left_.get());
}

namespace {
// A dot at every crossing of a bottom tick, major or minor, with a left tick; crosses at the
// major ones.
void xyGrid(GraphAxis* left, GraphAxis* bottom) {
    // Only the bottom axis carries grid lines, major and minor, crossed with the left axis. The
    // left axis draws no major grid of its own.
    bottom->setMajorGrid(1);
    bottom->setGridLine(kDefaultColour, 101);
    bottom->setMinorGrid(1);
    bottom->setCrossAxis(left);
    left->setMajorGrid(0);
    left->majorGrid.setLineColour(kDefaultColour);
}
}  // namespace

void XYPanel::setGrids() { xyGrid(left_.get(), bottom_.get()); }
void ScatterPanel::setGrids() { xyGrid(left_.get(), bottom_.get()); }

// The time origin is shared only when the horizontal axes are time axes. Bottom is ranged from the
// data and top copies it, then the kind's grid is set.
void StandardPanel::setRanges() {
    ensureInitialised();
    rangesPending_ = 0;
    if (timeAxes()) shareTimeOrigin();
    rangeFromCurves();
    placeAxes(*bottom_, *top_);
    setGrids();
}

int StandardPanel::layout() {
    if (PlotPanel::layout() == 1) return 1;
    // The y limits are passed upright, unlike the precipitation panel, which swaps them.
    XuViewWorldLimits(world_[0], world_[2], world_[1], world_[3], 0, 0);
    return 0;
}

// Recomputes pending ranges before drawing, then pops the view state that PlotPanel::draw pushed.
int StandardPanel::draw(const Viewport& v) {
    ensureInitialised();
    if (rangesPending_) setRanges();
    int r = PlotPanel::draw(v);
    popViewState();
    return r;
}

// ---- Scatter panels ------------------------------------------------------------------------

int ScatterPanel::draw(const Viewport& v) {
    ensureInitialised();
    if (rangesPending_) setRanges();
    int r = PlotPanel::draw(v);
    // A reference line is drawn only after a successful draw, in world units across the bottom
    // axis's limits. The zero line appears only when 0 lies inside the left range, e.g. -2..5. The
    // falling diagonal runs from the top-left corner to the bottom-right one, and the one-to-one
    // line draws y = x.
    if (r == 0 && referenceLine_ != kNoReferenceLine) {
        XuLineStyle(0);
        XuWidthColor(-1, kDefaultColour);
        double bx0 = bottom_->niceMinimum(), bx1 = bottom_->niceMaximum();
        double ly0 = left_->niceMinimum(), ly1 = left_->niceMaximum();
        int clip = 0;
        if (referenceLine_ == kZeroLine) {
            if (std::min(ly0, ly1) <= 0 && std::max(ly0, ly1) >= 0) {
                float x[2] = {static_cast<float>(bx0), static_cast<float>(bx1)}, y[2] = {0, 0};
                XuLineDraw(x, y, 2);
            }
        } else if (referenceLine_ == kFallingDiagonal || referenceLine_ == kOneToOneLine) {
            // Clipping is switched on so a diagonal leaving the y range is cut at the plot area,
            // and the caller's clip state is restored afterwards.
            XuClipQuery(&clip);
            XuClip(1);
            float x[2] = {static_cast<float>(bx0), static_cast<float>(bx1)};
            float y[2];
            if (referenceLine_ == kFallingDiagonal) y[0] = static_cast<float>(ly1), y[1] = static_cast<float>(ly0);
            else y[0] = x[0], y[1] = x[1];
            XuLineDraw(x, y, 2);
            XuClip(clip);
        }
    }
    popViewState();
    return r;
}

// ---- Generic panel -------------------------------------------------------------------------

void GenPlot::setLeftAxis(std::unique_ptr<GraphAxis> a) { setAxis(left_, std::move(a)), rangesPending_ = 1; }
// Replacing any axis marks the ranges pending, so the new axis is ranged on the next draw.
void GenPlot::setRightAxis(std::unique_ptr<GraphAxis> a) { setAxis(right_, std::move(a)), rangesPending_ = 1; }
void GenPlot::setTopAxis(std::unique_ptr<GraphAxis> a) { setAxis(top_, std::move(a)), rangesPending_ = 1; }
void GenPlot::setBottomAxis(std::unique_ptr<GraphAxis> a) { setAxis(bottom_, std::move(a)), rangesPending_ = 1; }

void GenPlot::addCurve(std::unique_ptr<GraphCurve> curve) {
    if (!curve) return;
    GraphCurve* c = curve.get();
    PlotPanel::addCurve(std::move(curve));
    // The curve is bound to bottom, or top if bottom is absent, and to left, or right if left is
    // absent.
    c->setAxes(bottom_ ? bottom_.get() : top_.get(), left_ ? left_.get() : right_.get());
    setRanges();
}

// Handles any subset of axes. Where both axes of a direction exist, top or left is ranged from the
// data and its partner copies it; a lone axis is ranged by itself. Each axis is then placed at the
// edge of the axes across it.
void GenPlot::setRanges() {
    rangesPending_ = 0;
    shareTimeOrigin();
    rangeFromCurves();
    double origin = !isMissing(timeOrigin_) ? timeOrigin_ : 0.0;
    if (top_ && bottom_) {
        top_->setRange(xMin_, xMax_, 0, 1);
        bottom_->setRange(top_->minimum(), top_->maximum(), top_->majorStep(), 0);
    } else if (top_ || bottom_) {
        (top_ ? top_ : bottom_)->setRange(xMin_, xMax_, 0, 1);
    }
    if (left_ && right_) {
        left_->setRange(yMin_, yMax_, 0, 1);
        right_->setRange(left_->minimum(), left_->maximum(), left_->majorStep(), 0);
    } else if (left_ || right_) {
        (left_ ? left_ : right_)->setRange(yMin_, yMax_, 0, 1);
    }
    GraphAxis* x = bottom_ ? bottom_.get() : top_.get();
    GraphAxis* y = left_ ? left_.get() : right_.get();
    if (bottom_ && y) bottom_->setPosition(y->minimum());
    if (left_ && x) left_->setPosition(x->minimum() - origin);
    if (right_ && x) right_->setPosition(x->maximum() - origin);
    if (top_ && y) top_->setPosition(y->maximum());
}

int GenPlot::layout() {
    if (PlotPanel::layout() == 1) return 1;
    XuViewWorldLimits(world_[0], world_[2], world_[1], world_[3], 0, 0);
    return 0;
}

// There is no ensureInitialised here: a generic panel has only the axes handed to it.
int GenPlot::draw(const Viewport& v) {
    if (rangesPending_) setRanges();
    int r = PlotPanel::draw(v);
    popViewState();
    return r;
}

}  // namespace tal
