// Curves over irregular x data (plain, stepped, filled) and scatter symbols.
#include "platform/draw/Kit.h"

#include <algorithm>
#include <cmath>

namespace plat::agx {

using namespace detail;

namespace {

constexpr int kSets = 4;

bool validSet(int set) {
    // fail runs for its effect, and the comma operator then yields false.
    if (set < 1 || set >= kSets) return fail(kAgxBadArgument, "x data set is 1..3"), false;
    return true;
}

// Checks a y array against the x data of a set; the count is checked before anything is read.
bool checkCurve(const float* y, int count, int set) {
    if (!validCount(count, 0, kMaxPoints, "curve")) return false;
    if (!validSet(set)) return false;
    if (count > 0 && !y) return fail(kAgxBadArgument, "no y values"), false;
    // Each y value pairs with the x value at the same index, so the set must hold at least count x
    // values. Fewer y values than x values is allowed.
    if (count > static_cast<int>(kit().chartX[set].size()))
        return fail(kAgxBadArgument, "more y values than x values"), false;
    return true;
}

Stroke chartStroke() {
    const Kit& k = kit();
    return strokeOf(k.chartLineColour, k.chartLineWidth, k.lineStyle);
}

// Runs of defined points, each as mm points built by the given step rule.
using Runs = std::vector<std::vector<Pt>>;

// A missing x or y ends the current run, so gaps in the data become breaks in the line. stepped 1
// holds each value from the previous x up to its own, stepped 0 holds it from its own x up to the
// next, and any other value joins the points directly. In data units, x = {0, 1, 2} with y = {5,
// 7, 6} gives (0,5) (1,5) (1,7) (2,7) (2,6) under rule 0, and (0,5) (0,7) (1,7) (1,6) (2,6) under
// rule 1.
Runs runsOf(const float* y, int count, int set, int stepped, bool forFill) {
    const std::vector<float>& x = kit().chartX[set];
    Runs runs;
    std::vector<Pt> cur;
    // Moving from cur leaves it valid but unspecified, so it is cleared before it is reused.
    auto flush = [&] {
        if (!cur.empty()) runs.push_back(std::move(cur));
        cur.clear();
    };
    for (int i = 0; i < count; ++i) {
        if (isMissing(y[i]) || isMissing(x[i])) {
            flush();
            continue;
        }
        double xi = x[i], yi = y[i];
        if (stepped == 1) {
            // The value holds from the previous x up to its own.
            if (i > 0 && !isMissing(x[i - 1])) {
                if (!cur.empty()) cur.push_back(toMm(x[i - 1], yi));
                else cur.push_back(toMm(x[i - 1], yi));
            }
            cur.push_back(toMm(xi, yi));
        } else if (stepped == 0) {
            cur.push_back(toMm(xi, yi));
            // The step to the next x is drawn even when the next y is missing, because only the
            // next x is tested.
            bool next = i + 1 < count && !isMissing(x[i + 1]);
            if (next) cur.push_back(toMm(x[i + 1], yi));
        } else {
            cur.push_back(toMm(xi, yi));
        }
    }
    flush();
    (void)forFill;
    return runs;
}

bool gThinning = true;

}  // namespace

// A run with more points than pixel columns keeps, of each column, its first, lowest, highest
// and last point in their order: the line drawn through them covers the same pixels, as the
// dropped points lay between the kept ones in that column.
void detail::thinRun(std::vector<Pt>& run, double columnMm) {
    // The run is left untouched when thinning is switched off, when the column width is not
    // positive or is NaN, or when the run has fewer than 64 points.
    if (!gThinning || !(columnMm > 0) || run.size() < 64) return;
    double lo = run.front().x, hi = run.front().x;
    for (const Pt& p : run) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
    double columns = (hi - lo) / columnMm + 1;
    // Columns of the device's own pixel grid.
    lo = 0.0;
    // At most four points survive per column, so thinning only pays off above four per column. A
    // 100 mm span at 0.25 mm columns gives 401 columns, and runs of up to 1604 points stay whole.
    if (static_cast<double>(run.size()) <= 4 * columns) return;
    std::vector<Pt> out;
    out.reserve(static_cast<size_t>(4 * columns) + 4);
    size_t i = 0, n = run.size();
    while (i < n) {
        // A group is a stretch of consecutive points in the same column. A column that the line
        // leaves and enters again later starts a new group.
        long column = static_cast<long>(std::floor((run[i].x - lo) / columnMm));
        size_t first = i, low = i, high = i, last = i;
        while (last + 1 < n && static_cast<long>(std::floor((run[last + 1].x - lo) / columnMm)) == column) {
            ++last;
            if (run[last].y < run[low].y) low = last;
            if (run[last].y > run[high].y) high = last;
        }
        // Ordering low and high keeps the four indices ascending, so duplicates sit side by side
        // and a comparison with the previous entry drops them. A column holding one point yields
        // one point.
        size_t keep[4] = {first, std::min(low, high), std::max(low, high), last};
        for (int k = 0; k < 4; ++k)
            if (k == 0 || keep[k] != keep[k - 1]) out.push_back(run[keep[k]]);
        i = last + 1;
    }
    run.swap(out);
}

namespace {

void thin(std::vector<Pt>& run, double columnMm) { thinRun(run, columnMm); }

int drawLines(const float* y, int count, int set, int stepped) {
    Device* d = currentDevice();
    if (!d) return fail(kAgxNotOpen, "no device");
    Stroke s = chartStroke();
    Clip clip = currentClip();
    // Only runs that still have two or more points after thinning are drawn, so an isolated
    // defined point between missing values leaves no mark.
    for (auto& run : runsOf(y, count, set, stepped, false)) {
        thin(run, d->thinningColumnMm());
        if (run.size() >= 2) d->polyline(run, s, clip);
    }
    return kAgxOk;
}

int drawFill(double base, const float* y, int count, int set, int stepped) {
    Device* d = currentDevice();
    if (!d) return fail(kAgxNotOpen, "no device");
    Kit& k = kit();
    Rgb fill = colourRgb(k.chartFillColour);
    Clip clip = currentClip();
    for (auto& run : runsOf(y, count, set, stepped, true)) {
        thin(run, d->thinningColumnMm());
        if (run.size() < 2) continue;
        // The run's ends are turned back into data units to get their x. The run is then joined
        // down to the base value at both ends, which closes the area between the curve and y =
        // base.
        Pt first = fromMm(run.front().x, run.front().y), last = fromMm(run.back().x, run.back().y);
        run.push_back(toMm(last.x, base));
        run.insert(run.begin(), toMm(first.x, base));
        d->polygon(run, &fill, k.chartFillColour, nullptr, clip);
    }
    return kAgxOk;
}

}  // namespace

// A global switch that thinRun reads for every device.
void setCurveThinning(bool on) { gThinning = on; }

namespace detail {
void resetCharts() {
    // Every x set is emptied.
    for (auto& x : kit().chartX) x.clear();
}
}  // namespace detail

int XuChartLineColor(int colour) {
    // Every entry point records the call first, so rejected calls are recorded too.
    record("XuChartLineColor", colour);
    kit().chartLineColour = colour;
    return kAgxOk;
}
int XuChartLineWidth(double width) {
    record("XuChartLineWidth", width);
    // Only finite widths up to 100 in magnitude are accepted; the value stored is what widthMm
    // returns for them.
    if (!std::isfinite(width) || std::fabs(width) > 100) return fail(kAgxBadArgument, "line width out of range");
    kit().chartLineWidth = widthMm(width);
    return kAgxOk;
}
int XuChartFillColor(int colour, int pattern) {
    record("XuChartFillColor", colour, pattern);
    kit().chartFillColour = colour;
    return kAgxOk;
}
int XuChartXDataIrr(int set, const float* x, int count) {
    record("XuChartXDataIrr", set, FloatArray{x, count}, count);
    if (!validSet(set) || !validCount(count, 0, kMaxPoints, "x data")) return kAgxBadArgument;
    if (count > 0 && !x) return fail(kAgxBadArgument, "no x values");
    // The set's x values are replaced as a whole. A count of 0 empties the set, after which only
    // zero-length curves pass checkCurve.
    kit().chartX[set].assign(x, x + count);
    return kAgxOk;
}
int XuCurveDraw(const float* y, int count, int mode, int set) {
    record("XuCurveDraw", FloatArray{y, count}, count, mode, set);
    if (!checkCurve(y, count, set)) return kAgxBadArgument;
    // mode is only recorded. Passing -1 makes runsOf join the points directly.
    return drawLines(y, count, set, -1);
}
int XuCurveSteppedDraw(const float* y, int count, int mode, int set) {
    record("XuCurveSteppedDraw", FloatArray{y, count}, count, mode, set);
    if (!checkCurve(y, count, set)) return kAgxBadArgument;
    // Mode 1 or -1 holds each value from the previous x (rule 1); any other mode holds it from its
    // own x onward (rule 0).
    return drawLines(y, count, set, mode == 1 || mode == -1 ? 1 : 0);
}
int XuCurveFillDraw(double base, const float* y, int count, int a, int b) {
    record("XuCurveFillDraw", base, FloatArray{y, count}, count, a, b);
    // Fills always use x set 1; a and b are recorded but not read.
    if (!checkCurve(y, count, 1)) return kAgxBadArgument;
    return drawFill(base, y, count, 1, -1);
}
int XuCurveFillSteppedDraw(double base, const float* y, int count, int a, int mode) {
    record("XuCurveFillSteppedDraw", base, FloatArray{y, count}, count, a, mode);
    if (!checkCurve(y, count, 1)) return kAgxBadArgument;
    // As in XuCurveSteppedDraw, mode 1 or -1 selects rule 1 and any other mode selects rule 0; a
    // is only recorded.
    return drawFill(base, y, count, 1, mode == 1 || mode == -1 ? 1 : 0);
}
int XuScatterSymbolColor(int colour) {
    record("XuScatterSymbolColor", colour);
    kit().symbolColour = colour;
    return kAgxOk;
}
int XuScatterSymbolBold(int boldness) {
    record("XuScatterSymbolBold", boldness);
    kit().symbolBold = boldness;
    return kAgxOk;
}
int XuScatterDraw(int kind, int set, const float* y, int count, double size, int step) {
    record("XuScatterDraw", kind, set, FloatArray{y, count}, count, size, step);
    if (!checkCurve(y, count, set)) return kAgxBadArgument;
    // A default or non-positive step draws every point; step 3 draws points 0, 3, 6 and so on.
    if (isDefault(step) || step < 1) step = 1;
    if (kind < 0 || kind > 1000) return fail(kAgxBadArgument, "symbol kind out of range");
    // The default symbol size is 2 mm. Explicit sizes must be finite, above zero and at most 1000.
    double mm = isDefault(size) ? 2.0 : size;
    if (!std::isfinite(mm) || mm <= 0 || mm > 1000) return fail(kAgxBadArgument, "symbol size out of range");
    Device* d = currentDevice();
    if (!d) return fail(kAgxNotOpen, "no device");
    Kit& k = kit();
    const std::vector<float>& x = k.chartX[set];
    Rgb rgb = colourRgb(k.symbolColour);
    Clip clip = currentClip();
    for (int i = 0; i < count; i += step) {
        if (isMissing(y[i]) || isMissing(x[i])) continue;
        Pt p = toMm(x[i], y[i]);
        d->marker(kind, p.x, p.y, mm, rgb, k.symbolColour, k.symbolBold, clip);
    }
    return kAgxOk;
}

}  // namespace plat::agx
