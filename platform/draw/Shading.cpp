// Shading scales (value classes and their colours), the value-to-colour mapping and the
// shading legend.
#include "platform/draw/Kit.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace plat::agx {

using namespace detail;

namespace {

// A scale's colours: [0] below the first limit, [1..count] the classes, [count + 1] above the
// last limit, [count + 2] undefined values.
struct Scale {
    // Rising class boundaries. A loaded scale has at least two, so a scale of n limits has n - 1
    // classes and n + 2 colours.
    std::vector<float> limits;
    std::vector<Rgb> colours;
};

// Staging area filled by XuClasses, XuColorHLSLoad, XuShadingScaleChange and
// XuShadingScaleDistribution, and read by XuShadingScaleLoad. Loading does not clear it, so one
// set of limits and colours can load several scales.
struct Pending {
    std::vector<float> limits;
    std::vector<Rgb> ramp;      // from the HLS load
    std::vector<Rgb> changed;   // from a change table
    int distribution = 1;
} gPending;

// Scales by number 1..99, filled by XuShadingScaleLoad. gCurrentScale may name a number that is
// not loaded yet, and current() then gives null.
std::map<int, Scale> gScales;
int gCurrentScale = 1;

// The label order is below, above, undefined, as parsed by XuShadingLegendOptions and read by
// legendRows.
struct LegendOptions {
    std::vector<std::string> labels = {"Below", "Above", "Undef"};
    double height = 2.5;
    int decimals = 2;
    int columns = 2;
} gLegend;

// Hue is in degrees, wrapped into 0..360; lightness and saturation are in percent. c is the
// chroma, x the middle component and m the amount added to all three, and the 60-degree sector
// picks which components get c and x. Example: hls(120, 50, 100) gives c = 1, x = 0, m = 0 and
// sector 2, so pure green (0, 1, 0).
Rgb hls(double h, double l, double s) {
    h = std::fmod(h, 360.0);
    if (h < 0) h += 360.0;
    l /= 100.0;
    s /= 100.0;
    double c = (1 - std::fabs(2 * l - 1)) * s;
    double x = c * (1 - std::fabs(std::fmod(h / 60.0, 2.0) - 1));
    double m = l - c / 2;
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h / 60.0) % 6) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
    }
    return Rgb{r + m, g + m, b + m};
}

Scale* current() {
    auto it = gScales.find(gCurrentScale);
    return it == gScales.end() ? nullptr : &it->second;
}

// Precondition: s.limits is not empty, which loading guarantees. Example with limits {0, 10, 20}
// (n = 2): -1 gives 0, 5 gives 1, 10 gives 2 because upper_bound skips an equal limit, 20 gives 3
// (above) and a missing value gives 4.
int classOf(const Scale& s, double value) {
    int n = static_cast<int>(s.limits.size()) - 1;   // classes between limits
    if (n < 1) n = 1;
    if (isMissing(static_cast<float>(value))) return n + 2;
    if (value < s.limits.front()) return 0;
    if (value >= s.limits.back()) return n + 1;
    auto it = std::upper_bound(s.limits.begin(), s.limits.end(), static_cast<float>(value));
    return static_cast<int>(it - s.limits.begin());   // 1..n
}

}  // namespace

namespace detail {
void resetShading() {
    // Returns all shading state to its start: no scales, scale 1 current, nothing pending and the
    // default legend labels.
    gPending = Pending{};
    gScales.clear();
    gCurrentScale = 1;
    gLegend = LegendOptions{};
}
bool shadingColour(int index, Rgb& rgb) {
    // Undoes the encoding of valueToColour, kShadingBase + scale * 1000 + class, so 103002 gives
    // scale 3, colour 2. Indices below kShadingBase give a negative k and are rejected, as are
    // unloaded scales and classes past the scale's colours.
    int scale = (index - kShadingBase) / 1000, k = (index - kShadingBase) % 1000;
    auto it = gScales.find(scale);
    if (it == gScales.end() || k < 0 || k >= static_cast<int>(it->second.colours.size())) return false;
    rgb = it->second.colours[static_cast<size_t>(k)];
    return true;
}
int valueToColour(double value) {
    Scale* s = current();
    // Without a loaded current scale, every value maps to colour index 32.
    if (!s) return 32;
    return kShadingBase + gCurrentScale * 1000 + classOf(*s, value);
}
std::vector<float> currentScaleLimits() {
    Scale* s = current();
    return s ? s->limits : std::vector<float>{};
}
}  // namespace detail

int XuColorHLSLoad(double hue1, double light1, double sat1, double hue2, double light2, double sat2, int first,
                   int count) {
    // Every call is recorded before its arguments are checked, so rejected calls also appear in a
    // recording.
    record("XuColorHLSLoad", hue1, light1, sat1, hue2, light2, sat2, first, count);
    if (!validCount(count, 1, kMaxColourTableSize, "HLS colours") || !validCount(first, 0, kMaxColourTableSize, "first HLS colour"))
        return kAgxBadArgument;
    gPending.ramp.clear();
    for (int i = 0; i < count; ++i) {
        // Hue, lightness and saturation each run linearly from the first triple to the second, and
        // a single colour takes the first triple. Example: count 3 with hues 0 and 240 gives hues
        // 0, 120 and 240.
        double f = count > 1 ? static_cast<double>(i) / (count - 1) : 0.0;
        gPending.ramp.push_back(hls(hue1 + f * (hue2 - hue1), light1 + f * (light2 - light1), sat1 + f * (sat2 - sat1)));
    }
    // Clearing the change table makes this ramp the source for the next load.
    gPending.changed.clear();
    return kAgxOk;
}

int XuClasses(const float* limits, int count) {
    record("XuClasses", FloatArray{limits, count}, count);
    if (!validCount(count, 1, kMaxColourTableSize, "class limits")) return kAgxBadArgument;
    if (!limits) return fail(kAgxBadArgument, "no class limits");
    // The negated test also rejects NaN limits, since every comparison with NaN is false.
    for (int i = 1; i < count; ++i)
        if (!(limits[i] > limits[i - 1])) return fail(kAgxBadArgument, "class limits must rise");
    gPending.limits.assign(limits, limits + count);
    return kAgxOk;
}

int XuShadingScaleDistribution(int mode) {
    record("XuShadingScaleDistribution", mode);
    gPending.distribution = mode;
    return kAgxOk;
}

// Rows of (count, red, green, blue): each row adds count colours that run from the previous
// row's colour to its own.
int XuShadingScaleChange(int entries, const float* table, int count, int mode, int option, double maximum) {
    // The table holds count rows of four values each.
    record("XuShadingScaleChange", entries, FloatArray{table, count * 4}, count, mode, option, maximum);
    if (!validCount(count, 1, 256, "colour-change rows") || !validCount(entries, count, 256, "colour-change entries"))
        return kAgxBadArgument;
    if (!table) return fail(kAgxBadArgument, "no colour-change table");
    if (!(maximum > 0)) return fail(kAgxBadArgument, "colour maximum must be positive");
    std::vector<Rgb> colours;
    // The first row's run starts from white.
    Rgb previous{1, 1, 1};
    for (int r = 0; r < count; ++r) {
        // A row with 0 steps adds no colour but still moves the start of the next run to its
        // colour.
        int steps = static_cast<int>(table[4 * r]);
        if (!validCount(steps, 0, kMaxColourTableSize, "colour-change steps")) return kAgxBadArgument;
        // Components are divided by maximum and clamped to 0..1.
        Rgb target{std::clamp(table[4 * r + 1] / maximum, 0.0, 1.0), std::clamp(table[4 * r + 2] / maximum, 0.0, 1.0),
                   std::clamp(table[4 * r + 3] / maximum, 0.0, 1.0)};
        // Each run leaves out its start and ends exactly on the row's colour. Example from white
        // with rows (2, 0, 0, max) and (1, max, 0, 0): (0.5, 0.5, 1), (0, 0, 1), then (1, 0, 0).
        for (int s = 1; s <= steps; ++s) {
            double f = static_cast<double>(s) / steps;
            colours.push_back(Rgb{previous.r + f * (target.r - previous.r), previous.g + f * (target.g - previous.g),
                                  previous.b + f * (target.b - previous.b)});
        }
        previous = target;
    }
    gPending.changed = std::move(colours);
    return kAgxOk;
}

int XuShadingScale(int scale) {
    record("XuShadingScale", scale);
    // Only selects the number. The scale need not be loaded yet, and valueToColour falls back
    // until it is.
    if (scale < 1 || scale > 99) return fail(kAgxBadArgument, "shading scale 1..99");
    gCurrentScale = scale;
    return kAgxOk;
}

// The scale takes the pending class limits and colours (a change table before an HLS ramp);
// first skips that many colours of the ramp.
int XuShadingScaleLoad(int scale, int table, int first, int count) {
    record("XuShadingScaleLoad", scale, table, first, count);
    if (scale < 1 || scale > 99) return fail(kAgxBadArgument, "shading scale 1..99");
    if (!validCount(count, 1, kMaxColourTableSize, "shading classes") ||
        !validCount(first, 0, kMaxColourTableSize, "first shading colour"))
        return kAgxBadArgument;
    // At least two limits are needed to make one class.
    if (gPending.limits.size() < 2) return fail(kAgxBadArgument, "no class limits loaded");
    Scale s;
    s.limits = gPending.limits;
    int classes = static_cast<int>(s.limits.size()) - 1;
    // A reference into gPending: the change table wins over the HLS ramp whenever it is not empty.
    const std::vector<Rgb>& source = gPending.changed.empty() ? gPending.ramp : gPending.changed;
    auto pick = [&](int k) {
        // Without any pending colours the scale gets a grey ramp rising from black. Otherwise
        // index first + k is capped at the last colour, so a short source repeats its last entry.
        if (source.empty()) return Rgb{k / double(classes + 1), k / double(classes + 1), k / double(classes + 1)};
        size_t i = std::min(source.size() - 1, static_cast<size_t>(first + k));
        return source[i];
    };
    // With a change table its first colour is "below" and its last "above"; a ramp spans the
    // classes and the outer colours repeat its ends.
    if (!gPending.changed.empty()) {
        for (int k = 0; k <= classes + 1; ++k) s.colours.push_back(pick(k));
    } else {
        s.colours.push_back(pick(0));
        // Example: limits {0, 10, 20} with a ramp and first 1 give ramp[1] (below), ramp[1],
        // ramp[2], ramp[2] (above), then the undefined grey.
        for (int k = 0; k < classes; ++k) s.colours.push_back(pick(k));
        s.colours.push_back(pick(classes - 1));
    }
    s.colours.push_back(Rgb{0.75, 0.75, 0.75});   // undefined
    // Replaces any scale already loaded under this number.
    gScales[scale] = std::move(s);
    return kAgxOk;
}

int XuValueToColor(double value) {
    record("XuValueToColor", value);
    return valueToColour(value);
}

int XuShadingLegendOptions(const char* labels, int labelWidth, double textHeight, int decimals, int a, int b,
                           int columns) {
    record("XuShadingLegendOptions", labels, labelWidth, textHeight, decimals, a, b, columns);
    // labels holds three fixed-width fields of labelWidth characters each.
    if (!labels || !validCount(labelWidth, 1, 256, "legend label width") || !validCount(columns, 1, 16, "legend columns"))
        return kAgxBadArgument;
    if (!(textHeight > 0) || textHeight > 100) return fail(kAgxBadArgument, "legend text height out of range");
    std::string all = labels;
    gLegend.labels.clear();
    for (size_t i = 0; i < 3; ++i) {
        // Slots past the end of the string become empty, and trailing blanks are trimmed. Example
        // with labelWidth 5: "Low  High Undef" gives "Low", "High" and "Undef".
        std::string slot = i * labelWidth < all.size() ? all.substr(i * labelWidth, labelWidth) : "";
        while (!slot.empty() && slot.back() == ' ') slot.pop_back();
        gLegend.labels.push_back(slot);
    }
    gLegend.height = textHeight;
    // decimals is stored unchecked; formatNumber falls back to a general format for negative
    // values.
    gLegend.decimals = decimals;
    gLegend.columns = columns;
    return kAgxOk;
}

namespace {
// Rows of the legend: one per colour of the current scale, top to bottom: above, the classes
// from high to low, below, undefined.
std::vector<std::pair<int, std::string>> legendRows(const Scale& s) {
    std::vector<std::pair<int, std::string>> rows;
    int classes = static_cast<int>(s.limits.size()) - 1;
    rows.push_back({classes + 1, gLegend.labels[1]});
    // Each class row is labelled with its lower limit. Example with limits {0, 10, 20} and two
    // decimals: Above, 10.00, 0.00, Below, Undef.
    for (int k = classes; k >= 1; --k) rows.push_back({k, formatNumber(s.limits[k - 1], gLegend.decimals)});
    rows.push_back({0, gLegend.labels[0]});
    rows.push_back({classes + 2, gLegend.labels[2]});
    return rows;
}
void legendSize(const Scale& s, double& w, double& h, double& columnWidth, int& perColumn) {
    auto rows = legendRows(s);
    FontSpec f = currentFont();
    f.height = gLegend.height;
    double label = 0;
    for (const auto& r : rows) label = std::max(label, textWidthMm(f, r.second));
    double t = gLegend.height;
    // Rows fill columns top to bottom, ceil(rows / columns) per column. A column holds a 2t
    // swatch, a 0.6t gap, the widest label and t of margin, and each row is 1.5t high. Example:
    // five rows in two columns at t = 2.5 give three rows per column and a height of 11.25 mm.
    perColumn = (static_cast<int>(rows.size()) + gLegend.columns - 1) / gLegend.columns;
    columnWidth = 2.0 * t + 0.6 * t + label + t;
    w = columnWidth * gLegend.columns;
    h = perColumn * 1.5 * t;
}
}  // namespace

int XuShadingLegendSizeQuery(double* width, double* height, int option) {
    record("XuShadingLegendSizeQuery", option);
    if (!width || !height) return fail(kAgxBadArgument, "no result");
    Scale* s = current();
    if (!s) return fail(kAgxBadArgument, "no shading scale loaded");
    double cw;
    int per;
    // The results are the legend's size in millimetres, not in the current units.
    legendSize(*s, *width, *height, cw, per);
    return kAgxOk;
}

int XuShadingLegendDraw(double x, double y, int option) {
    record("XuShadingLegendDraw", x, y, option);
    Device* d = currentDevice();
    if (!d) return fail(kAgxNotOpen, "no device");
    Scale* s = current();
    if (!s) return fail(kAgxBadArgument, "no shading scale loaded");
    double w, h, cw;
    int per;
    legendSize(*s, w, h, cw, per);
    // (x, y) is the legend's lower-left corner in the current units.
    Pt origin = toMm(x, y);
    auto rows = legendRows(*s);
    double t = gLegend.height;
    // drawTextMm reads the kit's text settings, so they are replaced for the labels and restored
    // afterwards. The labels are left aligned, and vertical mode 5 makes layoutText centre them on
    // the anchor.
    TextSettings saved = kit().text;
    kit().text.height = t;
    kit().text.hj = 0;
    kit().text.vj = 5;
    kit().text.angle = 0;
    Clip clip = currentClip();
    Stroke edge;
    edge.rgb = colourRgb(32);
    edge.colour = 32;
    edge.width = 0.1;
    for (size_t r = 0; r < rows.size(); ++r) {
        // The row index r runs down one column and then on to the next column to the right.
        int column = static_cast<int>(r) / per, row = static_cast<int>(r) % per;
        double cx = origin.x + column * cw, cy = origin.y + h - (row + 1) * 1.5 * t;
        Rgb fill = s->colours[static_cast<size_t>(rows[r].first)];
        // The fill index uses the same encoding as valueToColour, so a device can tell shading
        // colours apart.
        d->polygon({{cx, cy}, {cx + 2 * t, cy}, {cx + 2 * t, cy + 1.5 * t}, {cx, cy + 1.5 * t}}, &fill,
                   kShadingBase + gCurrentScale * 1000 + rows[r].first, &edge, clip);
        // Labels sit 0.6t to the right of the swatch, vertically centred on it.
        drawTextMm(rows[r].second, cx + 2.6 * t, cy + 0.75 * t);
    }
    kit().text = saved;
    return kAgxOk;
}

}  // namespace plat::agx
