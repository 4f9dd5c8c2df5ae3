// The axis base (sizes, grids, tick lines, dotted grids) and the value axis.
#include "tal/graphs/GraphAxis.h"

#include "platform/draw/Agx.h"

#include <algorithm>
#include <cmath>

namespace tal {

using namespace plat::agx;

namespace {
// Caps the text scale used for sizes: 500 for line widths, 200 (0.4 of it) for text heights, and
// 250 for the axle.
constexpr double kWidthBound = 500.0;
constexpr double kDefaultTextHeight = 0.0175;   // the second text size, -1.75, as a factor

// Both the missing marker and non-finite values such as NaN or infinity fall back.
double valueOr(double v, double fallback) {
    return !isMissing(v) && std::isfinite(v) ? v : fallback;
}
}  // namespace

GraphAxis::GraphAxis(int direction, int axisCode)
    : LinedObject(kDefaultColour, kMissingValue, 0), axisCode_(axisCode), direction_(direction) {
    widthFactor_ = 0.001;
    majorGrid.setWidthFactor(0.0002);
    minorGrid.setWidthFactor(0.001);
    for (TextAttributes* t : {&tickLabel, &unitsText, &axisLabel}) {
        t->heightFactor = kDefaultTextHeight;
        t->colour = kDefaultColour;
    }
    tickLabel.horizontal = 9999;
    tickLabel.vertical = 9999;
    unitsText.text = "FOO UNITS";
    axisLabel.text = "BAR LABEL";
}

void GraphAxis::setScale(double width, double height, double textScale) {
    panelWidth_ = width;
    panelHeight_ = height;
    textScale_ = textScale;
}

// Tick lengths scale with the mean of panel width and height; widths and text heights scale with
// the capped text scale. For example, text scale 300 gives axleWidth 0.001 × 250 = 0.25 and
// tickLabelHeight 0.0175 × 200 = 3.5. Missing inputs count as 100.
AxisSizes GraphAxis::computeSizes() const {
    double ts = valueOr(textScale_, 100.0);
    double pw = valueOr(panelWidth_, 100.0), ph = valueOr(panelHeight_, 100.0);
    double m = std::min(ts, kWidthBound), t = std::min(ts, 0.4 * kWidthBound);
    AxisSizes s;
    s.majorLength = (pw + ph) / 2 * majorTick.lengthFactor_;
    s.minorLength = (pw + ph) / 2 * minorTick.lengthFactor_;
    s.majorWidth = majorTick.widthFactor() * m;
    s.minorWidth = minorTick.widthFactor() * m;
    s.majorGridWidth = majorGrid.widthFactor() * m;
    s.minorGridWidth = minorGrid.widthFactor() * m;
    s.axleWidth = widthFactor_ * std::min(ts, static_cast<double>(static_cast<int>(kWidthBound) / 2));
    s.tickLabelHeight = valueOr(tickLabel.heightFactor, kDefaultTextHeight) * t;
    s.unitsHeight = valueOr(unitsText.heightFactor, kDefaultTextHeight) * t;
    s.axisLabelHeight = valueOr(axisLabel.heightFactor, kDefaultTextHeight) * t;
    return s;
}

// World limits are read as x at indices 0 and 1 and y at 2 and 3. Each tick line runs from the
// axis position to whichever world edge across the axis lies farther away. A missing position
// starts at the low edge.
void GraphAxis::drawTickLines(const LineAttributes& line, const std::vector<AxisTick>& ticks, int minorFlag,
                              double width) {
    double world[6];
    XuViewWorldLimitsQuery(world);
    XuWidthColor(width, line.lineColour());
    XuLineStyle(line.lineStyle());
    double pos = valueOr(position_, direction_ == kHorizontal ? world[2] : world[0]);
    double far = direction_ == kHorizontal ? (std::fabs(world[3] - pos) > std::fabs(world[2] - pos) ? world[3] : world[2])
                                           : (std::fabs(world[1] - pos) > std::fabs(world[0] - pos) ? world[1] : world[0]);
    for (const AxisTick& t : ticks) {
        if (t.minor != minorFlag) continue;
        float x[2], y[2];
        if (direction_ == kHorizontal) {
            x[0] = x[1] = t.position;
            y[0] = static_cast<float>(pos);
            y[1] = static_cast<float>(far);
        } else {
            y[0] = y[1] = t.position;
            x[0] = static_cast<float>(pos);
            x[1] = static_cast<float>(far);
        }
        XuLineDraw(x, y, 2);
    }
}

namespace {
// The ticks of an axis beyond a position: from the first one above it when the position is
// not below the axis's nice minimum, else from the first one below it.
std::vector<AxisTick> ticksBeyond(const GraphAxis& axis, double position) {
    std::vector<AxisTick> out;
    const auto& ticks = axis.ticks();
    bool upward = isMissing(position) || !(position < axis.niceMinimum());
    for (const AxisTick& t : ticks)
        if (isMissing(position) || (upward ? t.position > position : t.position < position))
            out.push_back(t);
    return out;
}
}  // namespace

// Marks the crossings of this axis's ticks with the cross axis's ticks, each taken beyond the
// other's position. The cross axis is prepared first so its ticks match the current viewport. Its
// last tick is dropped when it is major.
void GraphAxis::drawDotGrid(int style) {
    if (!crossAxis_) return;
    crossAxis_->prepare(viewport());
    double width = majorGrid.widthFactor() * std::min(valueOr(textScale_, 100.0), kWidthBound);
    XuWidthColor(width, majorGrid.lineColour());
    XuLineStyle(0);
    std::vector<AxisTick> mine = ticksBeyond(*this, crossAxis_->position());
    std::vector<AxisTick> theirs = ticksBeyond(*crossAxis_, position_);
    if (!theirs.empty() && theirs.back().minor == 0) theirs.pop_back();
    double vp[4], world[6];
    XuViewportQuery(vp);
    XuViewWorldLimitsQuery(world);
    // The cross arms are half-lengths in world units, converted through each axis's
    // world-per-viewport ratio. That way a cross keeps the same on-screen size in x and y.
    double hx = width * (std::fabs(world[1] - world[0]) / std::max(vp[2], 1e-9)) * 25;
    double hy = width * (std::fabs(world[3] - world[2]) / std::max(vp[3], 1e-9)) * 25;
    std::vector<float> dx, dy;
    for (const AxisTick& a : mine) {
        if (!minorGridVisible_ && a.minor) continue;
        for (const AxisTick& b : theirs) {
            float x = direction_ == kHorizontal ? a.position : b.position;
            float y = direction_ == kHorizontal ? b.position : a.position;
            if (x == kGraphUnset || y == kGraphUnset) continue;
            // Crosses are drawn only while the minor grid is hidden: style 100 at every crossing,
            // style 101 only where the cross tick is major. All other crossings are gathered and
            // drawn as dots in one call.
            bool cross = !minorGridVisible_ && (style == 100 || (style == 101 && b.minor == 0));
            if (cross) {
                float vx[2] = {x, x}, vy[2] = {static_cast<float>(y - hy), static_cast<float>(y + hy)};
                XuLineDraw(vx, vy, 2);
                float hxs[2] = {static_cast<float>(x - hx), static_cast<float>(x + hx)}, hys[2] = {y, y};
                XuLineDraw(hxs, hys, 2);
            } else {
                dx.push_back(x);
                dy.push_back(y);
            }
        }
    }
    if (!dx.empty()) XuDotsDraw(dx.data(), dy.data(), static_cast<int>(dx.size()));
}

// ---- Nice scales ---------------------------------------------------------------------------

bool niceScale(double a, double b, int n, bool logarithmic, double& lower, double& upper, double& step) {
    // For example, a=0, b=97, n=5: hi becomes 97.97 and r is 19.594. e is int(0.79) = 0, and r ≥
    // 7.5 gives f=10, so step is 10. lower is 0, and upper rounds 90 up to 100. Equal bounds, or a
    // range under 0.1% of hi, are widened by 5 each side. Reversed input gives reversed bounds.
    if (isMissing(a) || isMissing(b) || !std::isfinite(a) || !std::isfinite(b) || n <= 0)
        return false;
    double lo = std::min(a, b), hi = std::max(a, b);
    if (!(hi > lo) || hi - lo < 0.001 * hi) {
        lo -= 5;
        hi += 5;
    }
    if (!logarithmic) hi += std::fabs(hi - lo) * 0.01;
    double r = (hi - lo) / n;
    int e = static_cast<int>(std::log10(r) - 0.5);
    r *= std::pow(10.0, -e);
    double f = r < 1.5 ? 1 : r < 2.7 ? 2 : r < 7.5 ? 5 : 10;
    step = f * std::pow(10.0, e);
    // When step is too small to change lo in floating point, it is doubled until it does, for at
    // most 2000 rounds.
    for (int guard = 0; lo + step == lo && guard < 2000; ++guard) step *= 2;
    lower = step * std::trunc(lo / step);
    if (lo < lower) lower -= step;
    upper = step * std::trunc(hi / step);
    if (hi > upper) upper += step;
    if (a > b) std::swap(lower, upper);
    return true;
}

// x is the length of one major interval. 9, 4 and 1 minor ticks split it into 10, 5 and 2 parts.
// For example, 20 gives 4.
int minorTickCount(double x) {
    if (x > 25) return 9;
    if (x > 15) return 4;
    if (x > 7.5) return 1;
    return 0;
}

// The height shrinks by 10% until it is at most 6% of the axis length. For example, h=5 and
// length=50 stop at about 2.95. The 2.0 floor is applied before the cap at half the view height,
// so the cap wins.
double limitTickLabelHeight(double h, double length, double viewHeight) {
    if (length > 0)
        for (int guard = 0; h / length > 0.06 && guard < 500; ++guard) h *= 0.9;
    if (h < 2.0) h = 2.0;
    if (h > viewHeight / 2) h = viewHeight / 2 - 0.01;
    return h;
}

// ---- Value axis ----------------------------------------------------------------------------

ValueAxis::ValueAxis(int direction, int scaleType, int axisCode)
    : GraphAxis(direction, axisCode), scaleType_(scaleType) {}

// On a log scale the bounds are widened to whole decades and put in increasing order. The result
// is 0 on success and 1 when niceScale refuses.
int ValueAxis::niceRange(double a, double b, double& lo, double& hi) {
    double step;
    bool log = scaleType_ == kLogScale;
    if (log && !isMissing(a) && !isMissing(b)) {
        double l = std::min(a, b), h = std::max(a, b);
        a = std::floor(l), b = std::ceil(h);
    }
    return niceScale(a, b, targetIntervals_, log, lo, hi, step) ? 0 : 1;
}

int ValueAxis::adjustRange(double& lo, double& hi) { return niceRange(minimum_, maximum_, lo, hi); }

// A missing bound leaves the axis unchanged. An automatic range uses niceScale, and a log axis
// then steps one decade. A manual range takes the bounds and step as given. Either way, minimum_
// and maximum_ become the nice bounds.
void ValueAxis::setRange(double a, double b, double step, int autoRange) {
    if (isMissing(a) || isMissing(b))
        return;
    if (autoRange) {
        bool log = scaleType_ == kLogScale;
        if (log) {
            double l = std::min(a, b), h = std::max(a, b);
            a = std::floor(l), b = std::ceil(h);
        }
        double lo, hi, s;
        if (!niceScale(a, b, targetIntervals_, log, lo, hi, s)) return;
        niceMin_ = lo, niceMax_ = hi, majorTick.step = log ? 1.0 : s;
    } else {
        niceMin_ = a, niceMax_ = b, majorTick.step = step;
    }
    minimum_ = niceMin_;
    maximum_ = niceMax_;
    rangeSet_ = 1;
}

// minorTicksOn_ and minorCount_ are set by prepare, which calls this at its end. On a log axis,
// k=4 puts minors at log10 of 2, 4, 6 and 8 in each decade, and k=1 at log10 5.
void ValueAxis::buildTicks() {
    ticks_.clear();
    double step = majorTick.step;
    if (isMissing(niceMin_) || isMissing(niceMax_))
        return;
    double lo = std::min(niceMin_, niceMax_), hi = std::max(niceMin_, niceMax_);
    int k = minorTicksOn_ ? minorCount_ : 0;
    if (scaleType_ == kLogScale) {
        double factor = k == 1 ? 5 : k == 4 ? 2 : 1;
        for (double d = lo; d <= hi - 1 + 1e-9 && ticks_.size() < 100000; d += 1) {
            ticks_.push_back({static_cast<float>(d), 0});
            for (int i = 1; i <= k; ++i)
                ticks_.push_back({static_cast<float>(d + std::log10(i * factor)), 1});
        }
        ticks_.push_back({static_cast<float>(hi), 0});
        return;
    }
    // A bad step, or more than 100000 intervals, leaves no linear ticks.
    if (isMissing(step) || !(step > 0) || (hi - lo) / step > 100000)
        return;
    double minorStep = k > 0 ? step / (k + 1) : 0;
    // Stopping a tenth of a step short of hi means the closing hi tick is not doubled. For
    // example, 0 to 100 by 20 with k=1 gives majors 0 to 80, minors 10 to 90, then 100.
    for (double v = lo; v < hi - 0.1 * step; v += step) {
        ticks_.push_back({static_cast<float>(v), 0});
        for (int j = 1; j <= k; ++j) ticks_.push_back({static_cast<float>(v + j * minorStep), 1});
    }
    ticks_.push_back({static_cast<float>(hi), 0});
}

// Resets the drawing layer's shared axis state and configures it fully. draw, drawGrid and
// drawDotGrid's cross axis all run this first.
void ValueAxis::prepare(const Viewport& v) {
    XuAxisReset();
    setViewport(v);
    AxisSizes s = computeSizes();
    XuAxisAxle(scaleType_, lineColour_, lineStyle_, s.axleWidth);
    if (!axleVisible_) XuAxisDrawOptions(1, 0, 9999);
    XuAxisDrawOptions(3, minorTick.visible, 9999);
    if (!majorTick.visible) XuAxisDrawOptions(2, 0, 9999);
    XuAxisDrawOptions(7, 0, 9999);
    XuAxisDrawOptions(8, 0, 9999);
    XuAxisLabelFormat(labelFormat[0], 0, labelFormat[2], labelFormat[3]);
    XuAxisLabelGap(labelGap);
    if (!isMissing(labelScale_))
        XuAxisLabelScale(labelScale_);
    XuAxisMinorTick(s.minorLength, minorTick.lineColour(), s.minorWidth, minorTick.direction);
    XuAxisTick(s.majorLength, majorTick.lineColour(), s.majorWidth, majorTick.direction);
    if (tickLabelsVisible_) {
        XuAxisFont(4, tickLabel.font.c_str(), tickLabel.fontNumber);
        XuAxisTextColor(4, tickLabel.colour, tickLabel.colour, 999.999, tickLabel.horizontal, tickLabel.vertical,
                        999.999);
    } else {
        XuAxisDrawOptions(4, 0, 9999);
    }
    if (unitsVisible_) {
        XuAxisFont(5, unitsText.font.c_str(), tickLabel.fontNumber);
        XuAxisTextColor(5, unitsText.colour, unitsText.colour, 999.999, unitsText.horizontal, unitsText.vertical,
                        999.999);
        XuAxisText(5, unitsText.text.c_str(), 999.999, 999.999, limitTextHeight(s.unitsHeight));
    } else {
        XuAxisDrawOptions(5, 0, 9999);
    }
    if (axisLabelVisible_) {
        XuAxisFont(6, axisLabel.font.c_str(), axisLabel.fontNumber);
        XuAxisTextColor(6, axisLabel.colour, axisLabel.colour, 999.999, 9999, 9999, 999.999);
        XuAxisText(6, axisLabel.text.c_str(), 999.999, 999.999, limitTextHeight(s.axisLabelHeight));
        XuAxisDrawOptions(6, 1, 9999);
    } else {
        XuAxisDrawOptions(6, 0, 9999);
    }
    // The tick layout is set only for known, distinct bounds.
    if (!isMissing(niceMin_) && !isMissing(niceMax_) && niceMin_ != niceMax_)
        XuAxisTickLayout(9999, niceMin_, niceMax_, majorTick.step);

    // Minor ticks from the length of one major interval.
    double vp[4];
    XuViewportQuery(vp);
    // length is measured along the axis in viewport units. For example, length 100 over 0 to 100
    // by 20 gives 5 intervals of 20, so 4 minor ticks.
    double length = direction_ == kHorizontal ? vp[2] : vp[3];
    minorCount_ = 0;
    minorTicksOn_ = minorTick.visible;
    if (minorTick.visible && !isMissing(niceMin_) && !isMissing(niceMax_) &&
        !isMissing(majorTick.step) && majorTick.step > 0) {
        double intervals = std::fabs(niceMax_ - niceMin_) / majorTick.step;
        if (intervals > 0) minorCount_ = minorTickCount(length / intervals);
    }
    if (scaleType_ == kLogScale) {
        // Log axes accept only 0, 1, 4 or 9 minor ticks. The pattern is applied only when 10^max −
        // 10^min is at least 10.
        if (minorCount_ != 0 && minorCount_ != 1 && minorCount_ != 4) minorCount_ = 9;
        int pattern = minorCount_ == 0 ? 6 : minorCount_ == 1 ? 5 : minorCount_ == 4 ? 2 : 1;
        if (std::pow(10.0, niceMax_) - std::pow(10.0, niceMin_) >= 10) XuAxisLogPattern(pattern, 0);
    } else if (minorCount_ > 0) {
        XuAxisMinorTickCount(minorCount_);
        minorTick.step = majorTick.step / (minorCount_ + 1);
    } else {
        // With no minor ticks, minor drawing is switched off and the minor step is made missing.
        XuAxisDrawOptions(3, 0, 9999);
        minorTick.step = kMissingValue;
    }
    buildTicks();

    tickLabelHeight_ = limitTickLabelHeight(s.tickLabelHeight, length, vp[3]);

    XuTextBoldness(0);
    axisLabel.apply();
    XuTextHeight(limitTextHeight(s.axisLabelHeight));
    // The axis label's extent is measured with the view in millimetres, and the world view is
    // restored afterwards. A label longer than 1.5 times the axis length is hidden.
    XuViewMM();
    double xs[4], ys[4];
    double labelLength = 0;
    if (XuTextBoxQuery(axisLabel.text.c_str(), 0, 0, xs, ys) == kAgxOk) labelLength = xs[2] - xs[0];
    XuViewWorld();
    if (axisLabelVisible_ && labelLength > 1.5 * length) XuAxisDrawOptions(6, 0, 9999);
}

int ValueAxis::draw(const Viewport& v) {
    prepare(v);
    // A missing position draws the axis at 0.
    XuAxisDraw(direction_, !isMissing(position_) ? position_ : 0.0, tickLabelHeight_, side_);
    return 0;
}

// The base s is 2.8 × (major tick length + axis label height + tick label height). Each hidden
// label type removes 30% of s. Magnitudes of 10000 or more remove 5%, and 100000 or more another
// 5%. A fractional minimum or step adds 10%. For example, s=10 with big 50000 and whole values
// gives 9.5. A missing range gives 0.
double ValueAxis::labelSpace() {
    AxisSizes sz = computeSizes();
    double s = (sz.majorLength + sz.axisLabelHeight + sz.tickLabelHeight) * 2.8;
    if (isMissing(minimum_) || isMissing(maximum_))
        return labelSpace_ = 0.0;
    double space = s;
    if (!tickLabelsVisible_) space -= 0.3 * s;
    if (!axisLabelVisible_) space -= 0.3 * s;
    double big = std::max(std::fabs(minimum_), std::fabs(maximum_));
    if (big >= 100000) space -= 0.05 * s;
    if (big >= 10000) space -= 0.05 * s;
    bool wholeMin = minimum_ == std::trunc(minimum_);
    bool wholeStep = !isMissing(majorTick.step) && majorTick.step == std::trunc(majorTick.step);
    if (!wholeMin || !wholeStep) space += 0.1 * s;
    else labelFormat[0] = 0;
    return labelSpace_ = space;
}

// The viewport is stored even when no grid is visible.
int ValueAxis::drawGrid(const Viewport& v) {
    setViewport(v);
    if (!majorGridVisible_ && !minorGridVisible_) return 0;
    prepare(v);
    // After prepare, elements 2 to 8 are switched off, so only the grid lines enabled below are
    // drawn.
    for (int element = 2; element <= 8; ++element) XuAxisDrawOptions(element, 0, 9999);
    int style = majorGrid.lineStyle();
    double m = std::min(valueOr(textScale_, 100.0), kWidthBound);
    // Styles 1, 100 and 101 draw as dots or crosses through the cross axis. Without a cross axis
    // they fall through to ordinary tick lines.
    if ((style == 1 || style == 100 || style == 101) && crossAxis_) {
        majorGrid.setLineWidth(majorGrid.widthFactor() * m);
        drawDotGrid(style);
        return 0;
    }
    if (majorGridVisible_) {
        XuAxisDrawOptions(7, 1, 9999);
        XuAxisTickline(7, majorGrid.lineColour(), majorGrid.widthFactor() * m, style);
    }
    if (minorGridVisible_) {
        XuAxisDrawOptions(8, 1, 9999);
        XuAxisTickline(8, minorGrid.lineColour(), minorGrid.widthFactor() * m, minorGrid.lineStyle());
    }
    XuAxisDraw(direction_, !isMissing(position_) ? position_ : 0.0, tickLabelHeight_, side_);
    return 0;
}

}  // namespace tal
