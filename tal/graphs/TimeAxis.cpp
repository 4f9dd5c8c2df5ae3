// Time axes: calendar ticks through the calendar engine, drawn tick by tick with two label rows.
#include "tal/graphs/TimeAxis.h"

#include "platform/draw/Agx.h"

#include <algorithm>
#include <cmath>

namespace tal {

using namespace plat::agx;

namespace {
// Times on this axis are minutes since day 0; calendarOf splits them into whole days and a minute
// of the day, and timeAxisMinutesOf joins them again.
constexpr double kDayMinutes = 1440.0;

// Floors rather than truncates, so a negative time gets an earlier day and a minute within
// 0..1440: -30 gives d = floor(-30 / 1440) = -1 and minute lround(-30 + 1440) = 1410, so {-1,
// 1410}.
CalendarTime calendarOf(double minutes) {
    // Far outside any calendar (or no number): a time the calendar refuses.
    if (!std::isfinite(minutes) || std::fabs(minutes) > 1e12) return {0, -1};
    double d = std::floor(minutes / kDayMinutes);
    return {static_cast<std::int32_t>(d), static_cast<std::int32_t>(std::lround(minutes - d * kDayMinutes))};
}
// Inverse of calendarOf: {-1, 1410} gives -1440 + 1410 = -30.
double timeAxisMinutesOf(const CalendarTime &t) {
    return t.day * kDayMinutes + t.minute;
}
// Puts a DateTime on the same minute scale, counting days by its julian() number, so markers can
// be placed among the ticks.
double timeAxisMinutesOf(const DateTime &t) {
    return t.julian() * kDayMinutes + t.minutesOfDay();
}

// Width of the text under the kit's current text settings, from the x of corners 0 and 2 of its
// box; 0 when the query fails, so unmeasurable text counts as fitting.
double boxWidth(const std::string& text) {
    double xs[4], ys[4];
    if (XuTextBoxQuery(text.c_str(), 0, 0, xs, ys) != kAgxOk) return 0.0;
    return std::fabs(xs[2] - xs[0]);
}
}  // namespace

// The base class is built first, so axisLabel already holds its settings; period labels copy its
// font and colour and then get their own justification.
TimeAxis::TimeAxis(int axisCode) : GraphAxis(kHorizontal, axisCode) {
    tickLabel.horizontal = 1;
    tickLabel.vertical = 0;
    periodLabel = axisLabel;
    periodLabel.horizontal = 1;
    periodLabel.vertical = 1;
}

// drawGrid draws the window only when both ends are defined, and a set window also keeps drawGrid
// from returning early when no grid is visible.
void TimeAxis::setOptimisationWindow(const DateTime& start, const DateTime& end) {
    optimisationStart_ = start;
    optimisationEnd_ = end;
    windowFlag_ = start.isDefined() && end.isDefined() ? 1 : 0;
}

// Mode 1 asks the calendar engine only to widen the ends to calendar boundaries, without ticks.
// Returns 1 and leaves both outputs untouched when the engine refuses, 0 otherwise.
int TimeAxis::niceRange(double first, double last, double& outFirst, double& outLast) {
    CalendarTime s = calendarOf(first), e = calendarOf(last);
    if (calendarAxis(s, e, 1, nullptr) != kCalendarOk) return 1;
    outFirst = timeAxisMinutesOf(s);
    outLast = timeAxisMinutesOf(e);
    return 0;
}

// Ignores the values passed in and overwrites them with the widened form of the axis's stored
// start and end.
int TimeAxis::adjustRange(double& first, double& last) {
    return niceRange(timeAxisMinutesOf(start_), timeAxisMinutesOf(end_), first, last);
}

void TimeAxis::setRange(double first, double last, double step, int autoRange) {
    if (isMissing(first) || isMissing(last))
        return;
    // With autoRange the engine may move both ends; without it the ends are taken as given and the
    // step is stored, though computeTicks later replaces it with the spacing it finds.
    if (autoRange) {
        CalendarTime s = calendarOf(first), e = calendarOf(last);
        // A refused range keeps the axis's previous one.
        if (calendarAxis(s, e, 1, nullptr) != kCalendarOk) {
            // With no earlier range there is nothing to fall back on, so the axis stays without
            // one; otherwise the stored ends are kept and the limits below are rebuilt from them.
            if (!rangeSet_) return;
        } else {
            start_ = s, end_ = e;
        }
    } else {
        start_ = calendarOf(first), end_ = calendarOf(last);
        majorTick.step = step;
    }
    minimum_ = timeAxisMinutesOf(start_);
    maximum_ = timeAxisMinutesOf(end_);
    // Until computeTicks fixes an origin, positions are measured from 0.
    double origin = !isMissing(timeOrigin_) ? timeOrigin_ : 0.0;
    niceMin_ = minimum_ - origin;
    niceMax_ = maximum_ - origin;
    rangeSet_ = 1;
    // Ticks are rebuilt lazily at the next prepare, draw or drawGrid.
    ticksComputed_ = 0;
}

void TimeAxis::computeTicks() {
    // Set before the checks, so a missing range or a refused calendar does not retry on every
    // draw; the earlier positions and labels then stay.
    ticksComputed_ = 1;
    if (!rangeSet_) return;
    CalendarTime s = start_, e = end_;
    CalendarTicks t;
    // Mode 0 asks for the tick lists; the engine may also move the ends, which are copied back.
    if (calendarAxis(s, e, 0, &t) != kCalendarOk) return;
    start_ = s, end_ = e;
    minimum_ = timeAxisMinutesOf(s);
    maximum_ = timeAxisMinutesOf(e);
    // The first computation fixes the origin at the axis start. Positions are kept as float, which
    // holds whole minutes exactly only up to 2^24 (about 16.7 million), so storing offsets from
    // the origin keeps them exact where full minutes since day 0 would not.
    if (isMissing(timeOrigin_))
        timeOrigin_ = minimum_;
    niceMin_ = minimum_ - timeOrigin_;
    niceMax_ = maximum_ - timeOrigin_;
    minorPositions_.clear();
    majorPositions_.clear();
    periodStarts_.clear();
    for (const CalendarTime &c : t.minor)
        minorPositions_.push_back(static_cast<float>(timeAxisMinutesOf(c) - timeOrigin_));
    for (const CalendarTime &c : t.major)
        majorPositions_.push_back(static_cast<float>(timeAxisMinutesOf(c) - timeOrigin_));
    for (const CalendarTime &c : t.periods)
        periodStarts_.push_back(static_cast<int>(timeAxisMinutesOf(c) - timeOrigin_));
    tickLabels_ = t.majorLabels;
    periodLabels_ = t.periodLabels;
    // Steps are the spacing of the first two ticks, missing when there are fewer than two.
    majorTick.step = majorPositions_.size() > 1 ? majorPositions_[1] - majorPositions_[0] : kMissingValue;
    minorTick.step = minorPositions_.size() > 1 ? minorPositions_[1] - minorPositions_[0] : kMissingValue;
    ticks_.clear();
    // ticks_ feeds drawGrid's drawTickLines: every major and minor position but the last of each
    // list, majors flagged 0 and minors 1.
    for (size_t i = 0; i + 1 < majorPositions_.size(); ++i) ticks_.push_back({majorPositions_[i], 0});
    for (size_t i = 0; i + 1 < minorPositions_.size(); ++i) ticks_.push_back({minorPositions_[i], 1});
}

void TimeAxis::prepare(const Viewport& v) {
    setViewport(v);
    if (!ticksComputed_) computeTicks();
}

// Side 1 counts as -1 and other sides as +1; a world whose y runs downward flips the sign so the
// result still points away from the panel on screen.
double TimeAxis::outward() const {
    double away = side_ == 1 ? -1.0 : 1.0;
    return reversed_ ? -away : away;
}

void TimeAxis::drawTicks(const TickAttributes& tick, double lengthMm, double width, const std::vector<float>& at,
                         bool skipAtMajors) {
    XuWidthColor(width, tick.lineColour());
    XuLineStyle(0);
    int dir = tick.direction;
    // The value 9999 is replaced by 0 or 2, depending on whether direction_ being 1 and side_
    // being 1 differ. Direction 1 centres a tick on the axle, 2 runs it from -L to 0, 0 from 0 to
    // L.
    if (dir == 9999) dir = ((direction_ == 1) != (side_ == 1)) ? 0 : 2;
    // In a reversed world 0 and 2 swap, so ticks keep their side on screen; centred ticks stay as
    // they are.
    if (reversed_ && dir != 1) dir = 2 - dir;
    double L = lengthMm * worldPerMm_;
    double from = dir == 1 ? -L / 2 : dir == 2 ? -L : 0.0;
    double to = dir == 1 ? L / 2 : dir == 2 ? 0.0 : L;
    double pos = !isMissing(position_) ? position_ : 0.0;
    for (float x : at) {
        // Exact float comparison works here because minor and major positions come from the same
        // conversion of the same calendar times.
        if (skipAtMajors &&
            std::find(majorPositions_.begin(), majorPositions_.end(), x) != majorPositions_.end())
            continue;
        float xs[2] = {x, x}, ys[2] = {static_cast<float>(pos + from), static_cast<float>(pos + to)};
        XuLineDraw(xs, ys, 2);
    }
}

void TimeAxis::drawTickLabels(const AxisSizes& sz) {
    // D is a gap of 0.4 tick-label heights. Hidden labels still set rowOffset_ and rowEnd_, which
    // drawPeriodLabels reads to place its row.
    double D = 0.4 * tickLabelHeight_;
    double pos = !isMissing(position_) ? position_ : 0.0;
    double out = outward();
    if (!tickLabelsVisible_) {
        rowOffset_ = D * worldPerMm_;
        rowEnd_ = (tickLabelHeight_ + D) * worldPerMm_;
        return;
    }
    int vj = side_ == 1 ? 4 : 0;
    XuTextBoldness(0);
    tickLabel.apply();
    XuTextHeight(tickLabelHeight_);
    XuTextJustification(1, vj);
    // The row sits beyond labelOffset_, which draw sets from the tick length before calling this,
    // plus the gap.
    double y = pos + out * (labelOffset_ + D * worldPerMm_);
    rowOffset_ = labelOffset_ + D * worldPerMm_;
    rowEnd_ = tickLabelHeight_ * worldPerMm_ + labelOffset_ + D * worldPerMm_;
    if (majorPositions_.empty() || tickLabels_.empty()) return;
    double spacing = majorPositions_.size() > 1 ? std::fabs(majorPositions_[1] - majorPositions_[0]) : 0.0;
    // Majors more than a day apart with no minor ticks label the interval: each label is centred
    // between its tick and the next, and the last major gets none.
    bool between = spacing > kDayMinutes && minorPositions_.empty();
    double w = boxWidth(tickLabels_.front());
    // Only the first label is measured. With a spacing of 1440 and a width of 2000: 2000 > 0.8 ×
    // 1440 = 1152 but not > 1.6 × 1440 = 2304, so every second label is drawn.
    labelEvery_ = spacing > 0 && w > 1.6 * spacing ? 4 : spacing > 0 && w > 0.8 * spacing ? 2 : 1;
    size_t n = std::min(majorPositions_.size(), tickLabels_.size());
    for (size_t i = 0; i < n; i += static_cast<size_t>(labelEvery_)) {
        double x = majorPositions_[i];
        if (between) {
            if (i + 1 >= majorPositions_.size()) break;
            x = (majorPositions_[i] + majorPositions_[i + 1]) / 2;
        }
        XuTextDraw(tickLabels_[i].c_str(), x, y);
    }
    (void)sz;
}

void TimeAxis::drawPeriodLabels(const AxisSizes& sz) {
    if (!axisLabelVisible_ || periodStarts_.empty()) return;
    // The period row lies beyond the tick-label row by E = 0.75 axis-label heights; each stroke
    // runs 1.75 axis-label heights further out.
    double E = 0.75 * sz.axisLabelHeight;
    labelGap = E;
    double pos = !isMissing(position_) ? position_ : 0.0;
    double out = outward();
    XuWidthColor(sz.majorWidth, minorTick.lineColour());
    XuLineStyle(0);
    XuTextBoldness(0);
    periodLabel.apply();
    XuTextHeight(sz.axisLabelHeight);
    XuTextJustification(1, side_ == 1 ? 4 : 0);
    double inner = pos + out * (tickLabelHeight_ * worldPerMm_ + rowEnd_ + E * worldPerMm_);
    double outer = inner + out * 1.75 * sz.axisLabelHeight * worldPerMm_;
    auto stroke = [&](double x) {
        float xs[2] = {static_cast<float>(x), static_cast<float>(x)};
        float ys[2] = {static_cast<float>(inner), static_cast<float>(outer)};
        XuLineDraw(xs, ys, 2);
    };
    // Strokes mark the first major tick, the end of each period and the axis end.
    if (!majorPositions_.empty()) stroke(majorPositions_.front());
    for (size_t i = 0; i < periodStarts_.size() && i < periodLabels_.size(); ++i) {
        // A period starting before the axis start is clamped to niceMin_, and the last period ends
        // at niceMax_, so each label is centred on the visible part of its period.
        double from = std::max<double>(periodStarts_[i], niceMin_);
        double to = i + 1 < periodStarts_.size() ? periodStarts_[i + 1] : niceMax_;
        double length = to - from;
        // A label is drawn only when it is narrower than 90% of its period: with length 1440, a
        // 1400-wide label fails (1400 ≥ 1296) and only the strokes show.
        if (boxWidth(periodLabels_[i]) < 0.9 * length)
            XuTextDraw(periodLabels_[i].c_str(), (from + to) / 2, inner);
        stroke(to);
    }
    stroke(niceMax_);
}

int TimeAxis::draw(const Viewport& v) {
    setViewport(v);
    double vp[4], world[6];
    XuViewportQuery(vp);
    XuViewWorldLimitsQuery(world);
    reversed_ = world[3] < world[2] ? 1 : 0;
    // Millimetres are converted to world units from the world's vertical extent over the viewport
    // height, falling back to 1 when the height is 0.
    worldPerMm_ = vp[3] > 0 ? std::fabs(world[3] - world[2]) / vp[3] : 1.0;
    mmPerWorld_ = worldPerMm_ > 0 ? 1.0 / worldPerMm_ : 1.0;
    XuViewWorld();
    if (!ticksComputed_) computeTicks();
    XuAxisReset();
    AxisSizes sz = computeSizes();
    tickLabelHeight_ = sz.tickLabelHeight;
    XuAxisAxle(1, lineColour_, lineStyle_, sz.axleWidth);
    // The kit's axis is drawn with elements 3, 2, 4 and 5 switched off (and 1 when the axle is
    // hidden); this class then draws the ticks and both label rows itself.
    for (int element : {3, 2, 4, 5}) XuAxisDrawOptions(element, 0, 9999);
    if (!axleVisible_) XuAxisDrawOptions(1, 0, 9999);
    XuAxisDraw(direction_, !isMissing(position_) ? position_ : 0.0, tickLabelHeight_, side_);

    if (minorTick.visible) drawTicks(minorTick, sz.minorLength, sz.minorWidth, minorPositions_, !majorTick.visible);
    double L = sz.majorLength * worldPerMm_;
    if (majorTick.visible) drawTicks(majorTick, sz.majorLength, sz.majorWidth, majorPositions_, false);
    int dir = majorTick.direction;
    if (dir == 9999) dir = ((direction_ == 1) != (side_ == 1)) ? 0 : 2;
    // With L = 3, the offset is 1.5 for centred ticks, 0.75 for directions 2 on side 2 or 0 on
    // side 1 in an unreversed world, and 3 otherwise. It must be set before drawTickLabels, which
    // must run before drawPeriodLabels because that reads rowEnd_.
    labelOffset_ = L;
    if (dir == 1) labelOffset_ = L / 2;
    else if (((dir == 2 && side_ == 2) || (dir == 0 && side_ == 1)) && !reversed_) labelOffset_ = L / 4;
    drawTickLabels(sz);
    drawPeriodLabels(sz);
    return 0;
}

double TimeAxis::labelSpace() {
    AxisSizes sz = computeSizes();
    // Example: 2 + 3 + 2.5 = 7.5 gives 17.625; each hidden row takes 0.35 of that (6.16875), so
    // with both hidden 5.2875 remains. The result is also cached in labelSpace_.
    double s = (sz.majorLength + sz.axisLabelHeight + sz.tickLabelHeight) * 2.35;
    double space = s;
    if (!tickLabelsVisible_) space -= 0.35 * s;
    if (!axisLabelVisible_) space -= 0.35 * s;
    return labelSpace_ = space;
}

void TimeAxis::marker(const DateTime& time, int colour, int style, const std::string& text) {
    double world[6];
    XuViewWorldLimitsQuery(world);
    // Draws a line across the whole world height at the time's offset from the origin, with a
    // width from the major grid factor times the text scale (100 when unset, at most 500).
    double x = timeAxisMinutesOf(time) - (!isMissing(timeOrigin_) ? timeOrigin_ : 0.0);
    AxisSizes sz = computeSizes();
    XuWidthColor(majorGrid.widthFactor() *
                     std::min(!isMissing(textScale_) ? textScale_ : 100.0, 500.0),
                 colour);
    XuLineStyle(style);
    float xs[2] = {static_cast<float>(x), static_cast<float>(x)};
    float ys[2] = {static_cast<float>(world[2]), static_cast<float>(world[3])};
    XuLineDraw(xs, ys, 2);
    XuLineStyle(0);
    (void)sz;
    (void)text;
}

int TimeAxis::drawGrid(const Viewport& v) {
    setViewport(v);
    XuViewWorld();
    // Returns before computing ticks when there is no grid to draw and no window set.
    if (!majorGridVisible_ && !minorGridVisible_ && !windowFlag_) return 0;
    if (!ticksComputed_) computeTicks();
    AxisSizes sz = computeSizes();
    int style = majorGrid.lineStyle();
    // Styles 1, 100 and 101 on a crossed axis are drawn as dots; otherwise minor grid lines go
    // down before major ones so the majors lie on top.
    if ((style == 1 || style == 100 || style == 101) && crossAxis_) {
        drawDotGrid(style);
    } else {
        if (minorGridVisible_) drawTickLines(minorGrid, ticks_, 1, sz.minorGridWidth);
        if (majorGridVisible_) drawTickLines(majorGrid, ticks_, 0, sz.majorGridWidth);
    }
    double origin = !isMissing(timeOrigin_) ? timeOrigin_ : 0.0;
    auto textAt = [&](const std::string& s, int colour) {
        // Marker labels are turned by 90 degrees and take the tick-label height without its sign.
        TextAttributes t(s, std::fabs(sz.tickLabelHeight));
        t.colour = colour;
        t.horizontal = 2;
        t.vertical = 1;
        t.angle = 90;
        return t;
    };
    if (windowFlag_) {
        marker(optimisationStart_, 23, 0, "");
        marker(optimisationEnd_, 23, 0, "");
        std::vector<TextAttributes> texts{textAt("Opt. Start", 23), textAt("Opt. End", 23)};
        drawTexts(texts, {timeAxisMinutesOf(optimisationStart_) - origin,
                          timeAxisMinutesOf(optimisationEnd_) - origin});
    }
    if (observedPeak_.isDefined()) {
        marker(observedPeak_, 24, 7, "");
        std::vector<TextAttributes> texts{textAt("Obs. Peak", 24)};
        drawTexts(texts, {timeAxisMinutesOf(observedPeak_) - origin});
    }
    return 0;
}

void TimeAxis::drawTexts(std::vector<TextAttributes>& texts, const std::vector<double>& positions) {
    double world[6], vp[4];
    XuViewWorldLimitsQuery(world);
    XuViewportQuery(vp);
    // Offsets from the line and from the top of the panel, in millimetres, whatever the
    // panel's world units.
    double xPerMm = vp[2] > 0 ? std::fabs(world[1] - world[0]) / vp[2] : 1.0;
    // Text heights are in millimetres, so offsets are turned into world units separately along x
    // and y.
    double yPerMm = vp[3] > 0 ? (world[3] - world[2]) / vp[3] : 1.0;
    for (size_t i = 0; i < texts.size() && i < positions.size(); ++i) {
        XuTextBoldness(0);
        texts[i].apply();
        double h = texts[i].height;
        double x = positions[i] - 0.4 * h * xPerMm;
        // Each label sits 0.4 heights left of its line, except that the first of several goes 1.4
        // heights right, so a pair of labels faces away from each other; all hang 1.5 mm below
        // world[3].
        if (i == 0 && texts.size() >= 2) x = positions[i] + 1.4 * h * xPerMm;
        double y = world[3] - 1.5 * yPerMm;
        XuTextDraw(texts[i].text.c_str(), x, y);
    }
}

}  // namespace tal
