// Axes: the settings the caller prepares and the drawing of axle, ticks, tick labels, units
// text, axis label and grid lines in one call; the axes of the three-dimensional box.
#include "platform/draw/Kit.h"

#include <algorithm>
#include <cmath>

namespace plat::agx {

using namespace detail;

namespace {

// Settings for one class of ticks: length in mm, stored as its absolute value. A direction of
// kDefaultInt lets XuAxisDraw pick the side, which is 2 for side 1 and 0 for side 2.
struct TickSet {
    double length = 2.0;   // mm
    int colour = 32;
    double width = 0.2;
    int direction = kDefaultInt;
};

// Text settings of one axis element, indexed by element number 4 to 6. A default height,
// justification or angle lets XuAxisDraw choose; text is only used by elements 5 and 6.
struct AxisText {
    std::string font = "SIMP";
    int fontNumber = 0;
    int colour = 32;
    double height = kDefaultDouble;
    int hj = kDefaultInt, vj = kDefaultInt;
    double angle = kDefaultDouble;
    std::string text;
};

// Line settings of the grid elements, indexed by element number 7 and 8.
struct GridLine {
    int colour = 15;
    double width = 0.1;
    int style = 0;
};

// Every axis setting; it persists across calls until XuAxisReset. The arrays are sized 9 so they
// are indexed directly by element number, leaving index 0 unused. By default elements 1 to 6 are
// on and the grid elements 7 and 8 are off.
struct AxisState {
    int scaleType = 1;
    int axleColour = 32;
    int axleStyle = 0;
    double axleWidth = 0.25;
    bool on[9] = {false, true, true, true, true, true, true, false, false};
    int decimals = kDefaultInt;
    double gap = kDefaultDouble;
    double labelScale = 1.0;
    TickSet major, minor{1.0, 32, 0.15, kDefaultInt};
    int minorCount = 0;
    int logPattern = 6;
    AxisText texts[9];
    bool layoutSet = false;
    double minimum = 0, maximum = 1, step = kDefaultDouble;
    GridLine grids[9];
};

// The single shared axis state, so each setting call affects every later XuAxisDraw and
// XuAxisSystem3DDraw.
AxisState gAxis;

// Aims for about five intervals and rounds to 1, 2, 5 or 10 times a power of ten. A span of 37
// gives raw 7.4, m 7.4, so a step of 10; a span of 12 gives raw 2.4, so 2. A zero, negative or NaN
// span gives 1.
double autoStep(double span) {
    if (!(span > 0)) return 1.0;
    double raw = span / 5.0;
    double p = std::pow(10.0, std::floor(std::log10(raw)));
    double m = raw / p;
    return (m < 1.5 ? 1 : m < 3 ? 2 : m < 7 ? 5 : 10) * p;
}

// Finds the fewest decimals, at most 6, that show the step exactly within a relative tolerance.
// For a step of 0.25: d 0 gives 0.25 and d 1 gives 2.5, both not whole, so d 2 gives 25 and the
// result is 2.
int decimalsFor(double step) {
    int d = 0;
    while (d < 6) {
        double v = step * std::pow(10.0, d);
        if (std::fabs(v - std::round(v)) < 1e-6 * std::max(1.0, std::fabs(v))) break;
        ++d;
    }
    return d;
}

// The value is a decade exponent. A fractional decade prints 10^decade with 2 decimals. Exponents
// 0..6 print with none, for example 3 gives 1000. Exponents -1..-4 print with -e decimals. Any
// other exponent prints as "1E" plus the exponent, such as "1E8" or "1E-5".
std::string logLabel(double decade) {
    double r = std::round(decade);
    if (std::fabs(decade - r) > 1e-6) return formatNumber(std::pow(10.0, decade), 2);
    int e = static_cast<int>(r);
    if (e >= 0 && e <= 6) return formatNumber(std::pow(10.0, e), 0);
    if (e < 0 && e >= -4) return formatNumber(std::pow(10.0, e), -e);
    return "1E" + std::to_string(e);
}

// Holds the value in axis units, a decade exponent on a log scale. major selects the major tick
// settings, labels and grid element 7.
struct Tick {
    double value;
    bool major;
};

// Returns the ticks from lo to hi in drawing order. An empty or reversed range gives none. The
// loops stop at 10000 ticks.
std::vector<Tick> ticks(double lo, double hi) {
    std::vector<Tick> out;
    if (!(hi > lo)) return out;
    if (gAxis.scaleType == 2) {
        // Rows are minor-tick factors within a decade and kCounts gives each row's length.
        // Patterns 0, 3, 4 and 6 add no minor ticks.
        static const double kPatterns[7][9] = {{}, {2, 3, 4, 5, 6, 7, 8, 9}, {2, 4, 6, 8}, {}, {}, {5}, {}};
        static const int kCounts[7] = {0, 8, 4, 0, 0, 1, 0};
        int p = (gAxis.logPattern >= 0 && gAxis.logPattern < 7) ? gAxis.logPattern : 6;
        // Subtracting 1e-9 keeps a lo that is a hair above a whole decade on that decade. For
        // example 1.0000000001 still starts at 1.
        for (double d = std::ceil(lo - 1e-9); d <= hi + 1e-9 && out.size() < 10000; d += 1) {
            out.push_back({d, true});
            // No minor ticks are added after the last whole decade within the range.
            if (d + 1 > hi + 1e-9) break;
            if (gAxis.on[3])
                for (int i = 0; i < kCounts[p]; ++i) out.push_back({d + std::log10(kPatterns[p][i]), false});
        }
        return out;
    }
    // A laid-out positive step wins; otherwise autoStep picks one from the span.
    double step = isDefault(gAxis.step) || !(gAxis.step > 0) ? autoStep(hi - lo) : gAxis.step;
    // Refuse a step that would make an absurd number of ticks.
    if ((hi - lo) / step > 10000) step = autoStep(hi - lo);
    int k = std::max(0, gAxis.minorCount);
    double v = lo;
    // Computing lo + i*step avoids accumulated drift. The 0.1*step margin stops a regular tick
    // from landing almost on hi, which is appended next.
    for (int i = 0; v < hi - 0.1 * step && i < 10000; ++i, v = lo + i * step) {
        out.push_back({v, true});
        for (int j = 1; j <= k; ++j) out.push_back({v + j * step / (k + 1), false});
    }
    // hi is always a major tick, even off the step grid. lo 0, hi 9, step 2 gives 0, 2, 4, 6, 8,
    // 9. lo 0, hi 10, step 2 with one minor tick gives majors 0 to 8 with minors 1 to 9 between
    // them, then 10.
    out.push_back({hi, true});
    return out;
}

// Copies the kit's text settings on construction and writes them back on destruction. The caller's
// text state therefore survives the axis drawing, on every return path.
struct SavedText {
    TextSettings t;
    SavedText() : t(kit().text) {}
    ~SavedText() { kit().text = t; }
};

// Overwrites the kit text settings for one axis element. The element's own justification and angle
// win unless they are defaults, in which case the passed values apply. Boldness, spacing and line
// break are reset so the caller's text settings cannot leak into labels.
void textFor(const AxisText& a, double height, int hj, int vj, double angle) {
    TextSettings& t = kit().text;
    t.font = a.font;
    t.fontNumber = a.fontNumber;
    t.colour = a.colour;
    t.height = height;
    t.hj = isDefault(a.hj) ? hj : a.hj;
    t.vj = isDefault(a.vj) ? vj : a.vj;
    t.angle = isDefault(a.angle) ? angle : a.angle;
    t.boldness = 0;
    t.spacingFactor = 0;
    t.lineBreak.clear();
}

// Draws one straight segment through the device's polyline.
void line(Device& d, Pt a, Pt b, int colour, double width, int style, const Clip& clip) {
    d.polyline({a, b}, strokeOf(colour, width, style), clip);
}

}  // namespace

namespace detail {
// Restores the defaults the same way XuAxisReset does, without recording a call.
void resetAxis() { gAxis = AxisState{}; }
}  // namespace detail

int XuAxisReset() {
    record("XuAxisReset");
    gAxis = AxisState{};
    return kAgxOk;
}
// Each argument is applied only when it is not the kit default. The scale type is checked before
// anything is stored, so a refused call changes nothing.
int XuAxisAxle(int scaleType, int colour, int style, double width) {
    record("XuAxisAxle", scaleType, colour, style, width);
    if (!isDefault(scaleType)) {
        if (scaleType != 1 && scaleType != 2) return fail(kAgxBadArgument, "scale type is 1 or 2");
        gAxis.scaleType = scaleType;
    }
    if (!isDefault(colour)) gAxis.axleColour = colour;
    if (!isDefault(style)) gAxis.axleStyle = style;
    if (!isDefault(width)) gAxis.axleWidth = widthMm(width);
    return kAgxOk;
}
// option is ignored; index 0 of on is never set.
int XuAxisDrawOptions(int element, int on, int option) {
    record("XuAxisDrawOptions", element, on, option);
    if (element < 1 || element > 8) return fail(kAgxBadArgument, "axis element is 1..8");
    gAxis.on[element] = on != 0;
    return kAgxOk;
}
// decimals is stored even when it is 9999, so passing the default brings back automatic decimals.
// exponent, a and b are ignored.
int XuAxisLabelFormat(int decimals, int exponent, int a, int b) {
    record("XuAxisLabelFormat", decimals, exponent, a, b);
    if (!isDefault(decimals) && (decimals < 0 || decimals > 12)) return fail(kAgxBadArgument, "decimals 0..12");
    gAxis.decimals = decimals;
    return kAgxOk;
}
// Stored unchecked; the default makes XuAxisDraw use half the label height.
int XuAxisLabelGap(double gap) {
    record("XuAxisLabelGap", gap);
    gAxis.gap = gap;
    return kAgxOk;
}
// Multiplies only linear label values, not tick positions. A scale of 1000 labels a tick at 0.5 as
// 500. Zero is refused.
int XuAxisLabelScale(double scale) {
    record("XuAxisLabelScale", scale);
    if (!isDefault(scale)) {
        if (!std::isfinite(scale) || scale == 0) return fail(kAgxBadArgument, "label scale must be finite and not 0");
        gAxis.labelScale = scale;
    }
    return kAgxOk;
}
namespace {
// Each value is stored only when not default, except direction. Direction is stored even as 9999,
// which restores the automatic outward direction.
int setTicks(TickSet& t, double length, int colour, double width, int direction) {
    if (!isDefault(length)) t.length = std::fabs(length);
    if (!isDefault(colour)) t.colour = colour;
    if (!isDefault(width)) t.width = widthMm(width);
    if (!isDefault(direction) && (direction < 0 || direction > 2)) return fail(kAgxBadArgument, "tick direction 0..2");
    t.direction = direction;
    return kAgxOk;
}
}  // namespace
int XuAxisMinorTick(double length, int colour, double width, int direction) {
    record("XuAxisMinorTick", length, colour, width, direction);
    return setTicks(gAxis.minor, length, colour, width, direction);
}
int XuAxisTick(double length, int colour, double width, int direction) {
    record("XuAxisTick", length, colour, width, direction);
    return setTicks(gAxis.major, length, colour, width, direction);
}
// The count is the number of minor ticks between two majors on a linear axis.
int XuAxisMinorTickCount(int count) {
    record("XuAxisMinorTickCount", count);
    if (!validCount(count, 0, 100, "minor ticks")) return kAgxBadArgument;
    gAxis.minorCount = count;
    return kAgxOk;
}
// option is ignored. Log scales use the pattern index directly as the row of kPatterns.
int XuAxisLogPattern(int pattern, int option) {
    record("XuAxisLogPattern", pattern, option);
    if (pattern < 1 || pattern > 6) return fail(kAgxBadArgument, "log pattern 1..6");
    gAxis.logPattern = pattern;
    return kAgxOk;
}
// Only tick labels, the units text and the axis label (elements 4..6) carry fonts.
int XuAxisFont(int element, const char* font, int number) {
    record("XuAxisFont", element, font, number);
    if (element < 4 || element > 6 || !font) return fail(kAgxBadArgument, "axis font element 4..6");
    gAxis.texts[element].font = font;
    gAxis.texts[element].fontNumber = number;
    return kAgxOk;
}
// Height, justification and angle are stored as given, so defaults hand the choice back to
// XuAxisDraw. Colour is kept when default, and shadow is ignored.
int XuAxisTextColor(int element, int colour, int shadow, double height, int horizontal, int vertical,
                    double angle) {
    record("XuAxisTextColor", element, colour, shadow, height, horizontal, vertical, angle);
    if (element < 4 || element > 6) return fail(kAgxBadArgument, "axis text element 4..6");
    AxisText& a = gAxis.texts[element];
    if (!isDefault(colour)) a.colour = colour;
    a.height = height;
    a.hj = horizontal;
    a.vj = vertical;
    a.angle = angle;
    return kAgxOk;
}
// An empty text keeps its element from being drawn.
int XuAxisText(int element, const char* text, double x, double y, double height) {
    record("XuAxisText", element, text, x, y, height);
    if (element < 5 || element > 6 || !text) return fail(kAgxBadArgument, "axis text element 5..6");
    gAxis.texts[element].text = text;
    if (!isDefault(height)) gAxis.texts[element].height = height;
    return kAgxOk;
}
// mode is ignored. The limits are sorted, so their order does not matter. Once set, they replace
// the world limits in every later XuAxisDraw, in both directions, until a reset. A default or
// non-positive step falls back to autoStep.
int XuAxisTickLayout(int mode, double minimum, double maximum, double step) {
    record("XuAxisTickLayout", mode, minimum, maximum, step);
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || minimum == maximum)
        return fail(kAgxBadArgument, "tick layout needs two different finite limits");
    gAxis.layoutSet = true;
    gAxis.minimum = std::min(minimum, maximum);
    gAxis.maximum = std::max(minimum, maximum);
    gAxis.step = step;
    return kAgxOk;
}
int XuAxisTickline(int element, int colour, double width, int style) {
    record("XuAxisTickline", element, colour, width, style);
    if (element != 7 && element != 8) return fail(kAgxBadArgument, "tick lines are elements 7 and 8");
    GridLine& g = gAxis.grids[element];
    if (!isDefault(colour)) g.colour = colour;
    if (!isDefault(width)) g.width = widthMm(width);
    if (!isDefault(style)) g.style = style;
    return kAgxOk;
}

// direction 1 is horizontal and 2 vertical; position is the world coordinate across the axis. Side
// 1 puts ticks and labels towards smaller coordinates (below or left). Drawing order is grid
// lines, axle, ticks, tick labels, units, then axis label. Each later text is offset past the
// extent of the earlier ones.
int XuAxisDraw(int direction, double position, double labelHeight, int side) {
    record("XuAxisDraw", direction, position, labelHeight, side);
    if (direction != 1 && direction != 2) return fail(kAgxBadArgument, "axis direction is 1 or 2");
    if (isDefault(side)) side = 1;
    if (side != 1 && side != 2) return fail(kAgxBadArgument, "axis side is 1 or 2");
    Device* d = currentDevice();
    if (!d) return fail(kAgxNotOpen, "no device");
    const View& v = kit().view;
    bool horizontal = direction == 1;
    double lo, hi;
    if (gAxis.layoutSet) {
        lo = gAxis.minimum;
        hi = gAxis.maximum;
    } else {
        // The world limits are x in 0..1 and y in 2..3. They are sorted so reversed world limits
        // still give an increasing range.
        lo = std::min(horizontal ? v.world[0] : v.world[2], horizontal ? v.world[1] : v.world[3]);
        hi = std::max(horizontal ? v.world[0] : v.world[2], horizontal ? v.world[1] : v.world[3]);
    }
    // The default label height is 2.5 mm.
    double h = isDefault(labelHeight) || !(labelHeight > 0) ? 2.5 : labelHeight;
    // By default the gap is half the label height, for example 1.25 mm for 2.5 mm labels.
    double gap = isDefault(gAxis.gap) ? 0.5 * h : gAxis.gap;
    // Points along the axis in mm; the outward normal points to the side of the labels.
    auto at = [&](double value) { return horizontal ? toMm(value, position) : toMm(position, value); };
    double outward = side == 1 ? -1.0 : 1.0;
    auto across = [&](Pt p, double mm) { return horizontal ? Pt{p.x, p.y + mm} : Pt{p.x + mm, p.y}; };
    Clip clip;   // axes draw outside the world box
    std::vector<Tick> list = ticks(lo, hi);

    // Grid lines across the world window.
    for (int element : {8, 7}) {
        if (!gAxis.on[element]) continue;
        const GridLine& g = gAxis.grids[element];
        for (const Tick& t : list) {
            if (t.major != (element == 7)) continue;
            // Grid lines span the whole opposite world range and use the current clip, unlike the
            // rest of the axis.
            Pt a = horizontal ? toMm(t.value, v.world[2]) : toMm(v.world[0], t.value);
            Pt b = horizontal ? toMm(t.value, v.world[3]) : toMm(v.world[1], t.value);
            line(*d, a, b, g.colour, g.width, g.style, currentClip());
        }
    }
    if (gAxis.on[1]) line(*d, at(lo), at(hi), gAxis.axleColour, gAxis.axleWidth, gAxis.axleStyle, clip);

    // Gives the tick's offsets across the axis for direction 0, 1 or 2. For example, length 2
    // centred gives -1..1.
    auto tickSpan = [&](const TickSet& t, double& from, double& to) {
        int dir = isDefault(t.direction) ? (side == 1 ? 2 : 0) : t.direction;
        if (dir == 1) from = -t.length / 2, to = t.length / 2;
        else if (dir == 2) from = -t.length, to = 0;
        else from = 0, to = t.length;
    };
    // outExtent is how far ticks reach on the label side. With side 1, direction 2 and length 2,
    // the span is -2..0, so outExtent becomes 2.
    double outExtent = 0;
    for (const Tick& t : list) {
        const TickSet& ts = t.major ? gAxis.major : gAxis.minor;
        if (!gAxis.on[t.major ? 2 : 3]) continue;
        double from, to;
        tickSpan(ts, from, to);
        Pt p = at(t.value);
        line(*d, across(p, from), across(p, to), ts.colour, ts.width, 0, clip);
        outExtent = std::max(outExtent, std::max(outward * from, outward * to));
    }

    // The caller's text settings come back when the function returns.
    SavedText saved;
    double labelsExtent = 0;
    // Decimals follow the labelled step. Step 0.25 gives 2 decimals, but with a label scale of 100
    // it gives 25, so 0.
    double labelStep = (isDefault(gAxis.step) || !(gAxis.step > 0) ? autoStep(hi - lo) : gAxis.step) * gAxis.labelScale;
    int decimals = isDefault(gAxis.decimals) ? decimalsFor(std::fabs(labelStep)) : gAxis.decimals;
    if (gAxis.on[4]) {
        const AxisText& a = gAxis.texts[4];
        double th = isDefault(a.height) ? h : a.height;
        int hj = horizontal ? 1 : (side == 1 ? 2 : 0);
        int vj = horizontal ? (side == 1 ? 4 : 0) : 5;
        textFor(a, th, hj, vj, 0.0);
        for (const Tick& t : list) {
            if (!t.major) continue;
            // Log labels come from the decade itself; labelScale does not apply to them.
            std::string label = gAxis.scaleType == 2 ? logLabel(t.value) : formatNumber(t.value * gAxis.labelScale, decimals);
            Pt p = across(at(t.value), outward * (outExtent + gap));
            drawTextMm(label, p.x, p.y);
            // For a horizontal axis this is 1.25 times the text height; for a vertical one it is
            // the widest label. The axis label is placed beyond this extent.
            labelsExtent = std::max(labelsExtent, horizontal ? th * 1.25 : textWidthMm(currentFont(), label));
        }
    }
    // The units text sits one gap past the hi end, along the axis.
    if (gAxis.on[5] && !gAxis.texts[5].text.empty()) {
        const AxisText& a = gAxis.texts[5];
        double th = isDefault(a.height) ? h : a.height;
        textFor(a, th, horizontal ? 0 : 1, horizontal ? 5 : 0, 0.0);
        Pt p = at(hi);
        p = horizontal ? Pt{p.x + gap, p.y} : Pt{p.x, p.y + gap};
        drawTextMm(a.text, p.x, p.y);
    }
    if (gAxis.on[6] && !gAxis.texts[6].text.empty()) {
        const AxisText& a = gAxis.texts[6];
        double th = isDefault(a.height) ? h : a.height;
        Pt mid = at((lo + hi) / 2);
        // For example, ticks of 2 mm, a gap of 1.25 and horizontal labels of 2.5 mm (extent 3.125)
        // put the label 7.625 mm outward.
        double off = outward * (outExtent + gap + labelsExtent + gap);
        // Beside a vertical axis the label reads upwards; its top faces away from the panel.
        textFor(a, th, 1, side == 1 ? (horizontal ? 4 : 0) : (horizontal ? 0 : 4), horizontal ? 0.0 : 90.0);
        Pt p = across(mid, off);
        drawTextMm(a.text, p.x, p.y);
    }
    return kAgxOk;
}

// Draws three axes from the world minimum corner along x, y and z. Each has ticks at multiples of
// autoStep, labels 1.5 mm below each tick and a title below its middle. It ignores the on flags,
// the tick layout and a, b, c. Labels use element 4's text settings and titles use element 6's.
int XuAxisSystem3DDraw(double height1, double height2, double height3, const char* title1, const char* title2,
                       const char* title3, int a, int b, int c) {
    record("XuAxisSystem3DDraw", height1, height2, height3, title1, title2, title3, a, b, c);
    Device* d = currentDevice();
    if (!d) return fail(kAgxNotOpen, "no device");
    const View& v = kit().view;
    SavedText saved;
    // Null titles are drawn as empty texts.
    const char* titles[3] = {title1 ? title1 : "", title2 ? title2 : "", title3 ? title3 : ""};
    double heights[3] = {height1, height2, height3};
    Clip clip;
    for (int axis = 0; axis < 3; ++axis) {
        // The world limits run x in 0..1, y in 2..3 and z in 4..5.
        double lo = v.world[2 * axis], hi = v.world[2 * axis + 1];
        // Projects the minimum corner, with only this axis's coordinate replaced, onto the drawing
        // area.
        auto point = [&](double value) {
            double p[3] = {v.world[0], v.world[2], v.world[4]};
            p[axis] = value;
            double x, y;
            XuViewWorld3DTo2D(p[0], p[1], p[2], &x, &y);
            return Pt{x, y};
        };
        // The axle is drawn even for an empty or reversed range; ticks are then skipped.
        line(*d, point(lo), point(hi), gAxis.axleColour, gAxis.axleWidth, 0, clip);
        if (!(hi > lo)) continue;
        double step = autoStep(hi - lo);
        // A non-positive or default height gives 2.5 mm.
        double th = heights[axis] > 0 && !isDefault(heights[axis]) ? heights[axis] : 2.5;
        textFor(gAxis.texts[4], th, 1, 4, 0.0);
        // Starts at the first step multiple at or above lo, and the tolerance keeps hi. lo 0.3, hi
        // 10 gives step 2 and ticks 2, 4, 6, 8, 10.
        for (double t = std::ceil(lo / step) * step; t <= hi + 1e-9 * step; t += step) {
            Pt p = point(t);
            line(*d, p, Pt{p.x, p.y - 1.0}, gAxis.major.colour, gAxis.major.width, 0, clip);
            drawTextMm(formatNumber(t * gAxis.labelScale, decimalsFor(step * gAxis.labelScale)), p.x, p.y - 1.5);
        }
        Pt mid = point((lo + hi) / 2);
        textFor(gAxis.texts[6], th, 1, 4, 0.0);
        drawTextMm(titles[axis], mid.x, mid.y - 2.5 - 1.6 * th);
    }
    return kAgxOk;
}

}  // namespace plat::agx
