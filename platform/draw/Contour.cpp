// Contours of a grid: shaded cells, filled bands, isolines with labels, their three-dimensional
// forms, and the regions that limit where they are drawn.
#include "platform/draw/Kit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace plat::agx {

using namespace detail;

namespace {

// These settings are shared by XuIsolineDraw and XuIsoline3DDraw and changed by the XuIsoline*
// setters; resetContours restores these defaults.
struct IsolineSettings {
    std::vector<int> colours = {32};
    double feather = 0.5;
    double smoothing = 0.0;
    double labelHeight = 0.0;   // 0: no labels
    // Labels go on every n-th level: with every = 2, levels 0, 2, 4 and so on are labelled.
    int every = 1;
    // The distance in millimetres between label positions along a line; the first label sits at
    // half this distance.
    double spacing = 80.0;
    int decimals = 2;
} gIso;

// Values sit at cell centres. With the world x range 0..10 split into 5 columns, dx is 2 and x(i)
// gives 1, 3, 5, 7, 9.
struct Grid {
    const float* values;
    int columns, rows;
    double x0, dx, y0, dy;
    double x(int i) const { return x0 + (i + 0.5) * dx; }
    double y(int j) const { return y0 + (j + 0.5) * dy; }
    // Rows are stored one after another, with the column index varying fastest. The index is
    // computed in size_t so that large grids do not overflow int.
    float at(int i, int j) const { return values[static_cast<size_t>(j) * columns + i]; }
    // The corners of the cell whose lower left node is (i, j), anticlockwise from there;
    // false when any of them is missing.
    bool cell(int i, int j, float v[4]) const {
        // The numbering 0 to 3 fixes the bit each corner gets in the marching-squares code in
        // isolines.
        v[0] = at(i, j);
        v[1] = at(i + 1, j);
        v[2] = at(i + 1, j + 1);
        v[3] = at(i, j + 1);
        return !(isMissing(v[0]) || isMissing(v[1]) || isMissing(v[2]) || isMissing(v[3]));
    }
};

// Returns kAgxOk or a failure status, and callers return any nonzero result unchanged. Each side
// needs two nodes so that at least one cell exists, and the product is taken in 64 bits so that it
// cannot overflow before the comparison.
int checkGrid(const char* what, const float* grid, int columns, int rows) {
    if (!validCount(columns, 2, kMaxGridNodes, "grid columns") || !validCount(rows, 2, kMaxGridNodes, "grid rows"))
        return kAgxBadArgument;
    if (static_cast<std::int64_t>(columns) * rows > kMaxGridNodes) return fail(kAgxBadArgument, "grid too large");
    if (!grid) return fail(kAgxBadArgument, std::string(what) + ": no grid");
    if (!currentDevice()) return fail(kAgxNotOpen, "no device");
    return kAgxOk;
}

Grid gridOf(const float* values, int columns, int rows) {
    const View& v = kit().view;
    // The grid fills the current view's world box exactly, with one cell per value.
    return Grid{values, columns, rows, v.world[0], (v.world[1] - v.world[0]) / columns, v.world[2],
                (v.world[3] - v.world[2]) / rows};
}

// Missing values are skipped. When every value is missing, lo stays above hi, and levels treats
// that as having no range.
void range(const Grid& g, double& lo, double& hi) {
    lo = 1e300;
    hi = -1e300;
    for (int j = 0; j < g.rows; ++j)
        for (int i = 0; i < g.columns; ++i)
            if (!isMissing(g.at(i, j))) {
                lo = std::min(lo, static_cast<double>(g.at(i, j)));
                hi = std::max(hi, static_cast<double>(g.at(i, j)));
            }
}

// Contour levels: the limits of the current shading scale inside the grid's range, else ten
// even steps.
std::vector<double> levels(const Grid& g) {
    double lo, hi;
    range(g, lo, hi);
    std::vector<double> out;
    // A grid with one value throughout, or with none defined, has no levels: isolines then draw
    // nothing, and XuContourDraw makes a single band.
    if (!(hi > lo)) return out;
    for (float l : currentScaleLimits())
        if (l > lo && l < hi) out.push_back(l);
    if (out.empty())
        for (int k = 1; k < 10; ++k) out.push_back(lo + (hi - lo) * k / 10.0);
    return out;
}

// A value that the shading scale maps to a palette entry at or above kShadingBase takes that
// entry's colour and index. Otherwise index becomes -1 and the colour is blended by position in
// lo..hi, from (0, 0.3, 1) at lo to (1, 0.3, 0) at hi; a flat range gives the middle.
Rgb bandColour(double value, double lo, double hi, int& index) {
    index = valueToColour(value);
    if (index >= kShadingBase) return colourRgb(index);
    double f = hi > lo ? std::clamp((value - lo) / (hi - lo), 0.0, 1.0) : 0.5;
    index = -1;
    return Rgb{f, 0.3, 1.0 - f};
}

// ---- isolines: marching squares with chained segments -------------------------------------
using Polyline = std::vector<Pt>;   // world coordinates

std::vector<Polyline> isolines(const Grid& g, double level) {
    // Crossing point on an edge, keyed by the edge: 2 x node + 0 (to the right) or 1 (upwards).
    auto key = [&](int i, int j, int up) { return 2 * (static_cast<std::int64_t>(j) * g.columns + i) + up; };
    std::unordered_map<std::int64_t, Pt> points;
    std::unordered_multimap<std::int64_t, std::int64_t> links;
    auto cross = [&](int i, int j, int up) {
        std::int64_t k = key(i, j, up);
        if (!points.count(k)) {
            double a = g.at(i, j), b = up ? g.at(i, j + 1) : g.at(i + 1, j);
            // Only edges whose two nodes lie on opposite sides of the level are crossed, so b
            // differs from a. With a = 1, b = 3 and level 2, t is 0.5 and the point lies halfway
            // along the edge.
            double t = (level - a) / (b - a);
            points[k] = up ? Pt{g.x(i), g.y(j) + t * g.dy} : Pt{g.x(i) + t * g.dx, g.y(j)};
        }
        return k;
    };
    for (int j = 0; j + 1 < g.rows; ++j)
        for (int i = 0; i + 1 < g.columns; ++i) {
            float v[4];
            if (!g.cell(i, j, v)) continue;
            int code = 0;
            for (int c = 0; c < 4; ++c)
                if (v[c] > level) code |= 1 << c;
            // Codes 0 and 15 mean the whole cell lies on one side of the level, so no line passes
            // through it.
            if (code == 0 || code == 15) continue;
            // Edges: 0 bottom, 1 right, 2 top, 3 left.
            auto edge = [&](int e) {
                switch (e) {
                case 0: return cross(i, j, 0);
                case 1: return cross(i + 1, j, 1);
                case 2: return cross(i, j + 1, 0);
                default: return cross(i, j, 1);
                }
            };
            auto link = [&](int a, int b) {
                std::int64_t ka = edge(a), kb = edge(b);
                links.emplace(ka, kb);
                links.emplace(kb, ka);
            };
            // Codes 5 and 10 are saddles, where opposite corners lie above the level. The mean of
            // the four corners decides whether the corners above are joined through the centre, so
            // both segments of the cell are chosen consistently.
            double centre = (v[0] + v[1] + v[2] + v[3]) / 4;
            switch (code) {
            case 1: case 14: link(3, 0); break;
            case 2: case 13: link(0, 1); break;
            case 3: case 12: link(3, 1); break;
            case 4: case 11: link(1, 2); break;
            case 6: case 9: link(0, 2); break;
            case 7: case 8: link(3, 2); break;
            case 5:
                if (centre > level) link(3, 2), link(0, 1);
                else link(3, 0), link(1, 2);
                break;
            case 10:
                if (centre > level) link(3, 0), link(1, 2);
                else link(3, 2), link(0, 1);
                break;
            default: break;
            }
        }
    // Chain the segments, starting from open ends first so that open lines stay whole.
    std::vector<Polyline> out;
    std::unordered_map<std::int64_t, int> degree;
    // An end is counted once for each segment touching it. A degree of 1 therefore marks an open
    // end at the grid border or next to a missing cell, while inner points have degree 2.
    for (const auto& [a, b] : links) degree[a]++;
    // Walks from start and removes each segment in both directions as it goes, stopping when no
    // segment is left at the current point. A closed loop returns to its start and so repeats its
    // first point, which smoothLine uses to recognise it.
    auto take = [&](std::int64_t start) {
        Polyline line{points[start]};
        std::int64_t cur = start;
        while (true) {
            auto it = links.find(cur);
            if (it == links.end()) break;
            std::int64_t next = it->second;
            links.erase(it);
            auto range = links.equal_range(next);
            for (auto r = range.first; r != range.second; ++r)
                if (r->second == cur) {
                    links.erase(r);
                    break;
                }
            line.push_back(points[next]);
            cur = next;
        }
        if (line.size() >= 2) out.push_back(std::move(line));
    };
    for (const auto& [k, d] : degree)
        if (d == 1 && links.count(k)) take(k);
    while (!links.empty()) take(links.begin()->first);
    return out;
}

// A Catmull-Rom spline through the line's points with the given number of pieces per segment:
// the smoothed line still passes through every crossing the grid gave.
std::vector<Pt> smoothLine(const std::vector<Pt>& p, double smoothing) {
    // The factor is rounded and held to 1..16 pieces, so 0 or 1 leaves the line as it is.
    int pieces = std::clamp(static_cast<int>(std::lround(smoothing)), 1, 16);
    if (pieces <= 1 || p.size() < 3) return p;
    // A closed loop's first point is repeated at its end. Such loops wrap around, so the curve
    // shows no kink where it began.
    bool closed = std::hypot(p.front().x - p.back().x, p.front().y - p.back().y) < 1e-12;
    size_t n = p.size();
    auto at = [&](long i) {
        if (closed) {
            long m = static_cast<long>(n) - 1;   // the last point repeats the first
            // The index wraps over the n - 1 distinct points; for open lines the end points are
            // repeated instead.
            return p[static_cast<size_t>(((i % m) + m) % m)];
        }
        return p[static_cast<size_t>(std::clamp<long>(i, 0, static_cast<long>(n) - 1))];
    };
    std::vector<Pt> out;
    for (size_t i = 0; i + 1 < n; ++i) {
        Pt p0 = at(static_cast<long>(i) - 1), p1 = at(static_cast<long>(i)), p2 = at(static_cast<long>(i) + 1),
           p3 = at(static_cast<long>(i) + 2);
        // At t = 0 the blend gives p1 itself, so every original point is kept, followed by pieces
        // - 1 points in between. Five points with 4 pieces give 4 x 4 + 1 = 17 points.
        for (int k = 0; k < pieces; ++k) {
            double t = static_cast<double>(k) / pieces, t2 = t * t, t3 = t2 * t;
            auto blend = [&](double a, double b, double c, double d) {
                return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
            };
            out.push_back(Pt{blend(p0.x, p1.x, p2.x, p3.x), blend(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    out.push_back(p.back());
    return out;
}

// Draws one isoline in mm with gaps and labels every `spacing` millimetres.
void drawIsoline(Device& d, const std::vector<Pt>& mm, const Stroke& s, const std::string& label, const Clip& clip) {
    std::vector<double> along(mm.size(), 0.0);
    // The arc length in millimetres up to each point; total is the length of the whole line.
    for (size_t i = 1; i < mm.size(); ++i) along[i] = along[i - 1] + std::hypot(mm[i].x - mm[i - 1].x, mm[i].y - mm[i - 1].y);
    double total = along.back();
    std::vector<std::pair<double, double>> gaps;
    std::vector<std::pair<double, double>> labels;   // position along, angle
    if (gIso.labelHeight > 0 && !label.empty()) {
        FontSpec f = currentFont();
        f.height = gIso.labelHeight;
        // Each gap reaches, on either side of the label's position, half the label width plus
        // feather times the label height.
        double half = textWidthMm(f, label) / 2 + gIso.feather * gIso.labelHeight;
        // Labels sit at spacing/2 and then every spacing, but only where the whole gap lies inside
        // the line. With spacing 80, a 200 mm line and a half gap of 6, they land at 40 mm and 120
        // mm.
        for (double pos = gIso.spacing / 2; pos + half < total && pos - half > 0; pos += gIso.spacing) {
            gaps.push_back({pos - half, pos + half});
            labels.push_back({pos, 0.0});
        }
    }
    auto pointAt = [&](double pos, double* angle) {
        // Finds the segment holding pos and interpolates along it, giving that segment's direction
        // in degrees when asked. The clamp keeps positions before the start, or past the end, on
        // the first or last segment.
        size_t i = static_cast<size_t>(std::upper_bound(along.begin(), along.end(), pos) - along.begin());
        i = std::clamp<size_t>(i, 1, mm.size() - 1);
        double seg = along[i] - along[i - 1];
        double t = seg > 0 ? (pos - along[i - 1]) / seg : 0.0;
        if (angle) *angle = std::atan2(mm[i].y - mm[i - 1].y, mm[i].x - mm[i - 1].x) * 180 / M_PI;
        return Pt{mm[i - 1].x + t * (mm[i].x - mm[i - 1].x), mm[i - 1].y + t * (mm[i].y - mm[i - 1].y)};
    };
    // The pieces of the line between the gaps.
    std::vector<Pt> piece;
    size_t g = 0;
    for (size_t i = 0; i < mm.size(); ++i) {
        // Gaps lie in increasing order, so once a point lies past a gap's end, that gap is done
        // for good.
        while (g < gaps.size() && along[i] > gaps[g].second) {
            ++g;
        }
        if (g < gaps.size() && along[i] >= gaps[g].first) {
            // A point inside a gap ends the current piece exactly at the gap's start, so the line
            // stops at the edge of the gap rather than at the last vertex before it.
            if (!piece.empty()) {
                piece.push_back(pointAt(gaps[g].first, nullptr));
                if (piece.size() >= 2) d.polyline(piece, s, clip);
                piece.clear();
            }
            continue;
        }
        // The first point after a gap starts its piece at the gap's end, which mirrors the cut
        // above.
        if (piece.empty() && i > 0 && g > 0 && along[i - 1] <= gaps[g - 1].second) piece.push_back(pointAt(gaps[g - 1].second, nullptr));
        piece.push_back(mm[i]);
    }
    if (piece.size() >= 2) d.polyline(piece, s, clip);
    // The label text settings are changed on the shared kit and restored afterwards, so text drawn
    // later keeps the caller's settings.
    TextSettings saved = kit().text;
    kit().text.height = gIso.labelHeight;
    kit().text.hj = 1;
    kit().text.vj = 5;
    for (auto& [pos, unused] : labels) {
        double angle;
        Pt p = pointAt(pos, &angle);
        // Angles are folded into -90..90 so that labels never read upside down; a line running at
        // 150 degrees gets a label at -30.
        if (angle > 90) angle -= 180;
        if (angle < -90) angle += 180;
        kit().text.angle = angle;
        drawTextMm(label, p.x, p.y);
    }
    kit().text = saved;
}

// Clips a polygon with values at its corners to value >= lo (sign 1) or value < hi (sign -1).
struct VPt {
    double x, y, v;
};
// One pass of polygon clipping against a value threshold. Corners inside are kept, and each edge
// that crosses the limit adds the interpolated point, whose value is the limit. With sign -1, a
// corner exactly at the limit still counts as inside.
std::vector<VPt> clipValue(const std::vector<VPt>& poly, double limit, int sign) {
    std::vector<VPt> out;
    for (size_t i = 0; i < poly.size(); ++i) {
        const VPt& a = poly[i];
        const VPt& b = poly[(i + 1) % poly.size()];
        bool ina = sign * (a.v - limit) >= 0, inb = sign * (b.v - limit) >= 0;
        if (ina) out.push_back(a);
        if (ina != inb) {
            // Here ina differs from inb, so the two values straddle the limit and b.v differs from
            // a.v. With values 2 and 6 and a limit of 3, t is 0.25.
            double t = (limit - a.v) / (b.v - a.v);
            out.push_back(VPt{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), limit});
        }
    }
    return out;
}

// The line of the n-th level: the isoline colours in turn, at the current line width.
Stroke isolineStroke(size_t n) {
    // Colours cycle by level index, so with three colours the fourth level reuses the first. The
    // style is 0 here, and XuIsolineDraw replaces it with the kit's line style.
    return strokeOf(gIso.colours[n % gIso.colours.size()], kit().lineWidth, 0);
}

}  // namespace

namespace detail {
void resetContours() {
    gIso = IsolineSettings{};
    // Regions are cleared together with the isoline settings.
    kit().regions.clear();
}
}  // namespace detail

int XuContourQuickDraw(const float* grid, int columns, int rows) {
    record("XuContourQuickDraw", columns, rows);
    if (int s = checkGrid("XuContourQuickDraw", grid, columns, rows)) return s;
    Grid g = gridOf(grid, columns, rows);
    double lo, hi;
    range(g, lo, hi);
    Device& d = *currentDevice();
    Clip clip = currentClip();
    // Each node gets its own filled rectangle covering its cell, coloured by the node's value
    // without interpolation.
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            if (isMissing(g.at(i, j))) continue;
            int index;
            Rgb c = bandColour(g.at(i, j), lo, hi, index);
            // This is the cell's lower-left corner; the node's value belongs to x(i), half a cell
            // further in.
            double x = g.x0 + i * g.dx, y = g.y0 + j * g.dy;
            d.polygon({toMm(x, y), toMm(x + g.dx, y), toMm(x + g.dx, y + g.dy), toMm(x, y + g.dy)}, &c, index, nullptr,
                      clip);
        }
    return kAgxOk;
}

int XuContourDraw(const float* grid, int columns, int rows) {
    record("XuContourDraw", columns, rows);
    if (int s = checkGrid("XuContourDraw", grid, columns, rows)) return s;
    Grid g = gridOf(grid, columns, rows);
    double lo, hi;
    range(g, lo, hi);
    std::vector<double> ls = levels(g);
    // The sentinels turn the levels into band limits: n levels give n + 1 bands, with the first
    // and last open-ended.
    std::vector<double> bounds = {-1e300};
    bounds.insert(bounds.end(), ls.begin(), ls.end());
    bounds.push_back(1e300);
    // The values stand at the cell centres; the outer half cells take the value of the nearest
    // centre, so that the bands reach the edge of the grid's box instead of stopping half a
    // cell short of it.
    auto latticeX = [&](int i) { return i == 0 ? g.x0 : i == columns + 1 ? g.x0 + columns * g.dx : g.x(i - 1); };
    auto latticeY = [&](int j) { return j == 0 ? g.y0 : j == rows + 1 ? g.y0 + rows * g.dy : g.y(j - 1); };
    auto latticeV = [&](int i, int j) { return g.at(std::clamp(i - 1, 0, columns - 1), std::clamp(j - 1, 0, rows - 1)); };
    // The pieces of one band are filled as one shape: pieces filled one by one leave a faint
    // line of the background along every shared edge where their antialiased edges meet.
    std::vector<std::vector<std::vector<Pt>>> bands(bounds.size() - 1);
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= columns; ++i) {
            // The lattice has columns + 2 by rows + 2 points, so its cells run from 0 to columns
            // and from 0 to rows. A cell with any missing corner is left out.
            float v[4] = {latticeV(i, j), latticeV(i + 1, j), latticeV(i + 1, j + 1), latticeV(i, j + 1)};
            if (isMissing(v[0]) || isMissing(v[1]) || isMissing(v[2]) || isMissing(v[3])) continue;
            double x0 = latticeX(i), x1 = latticeX(i + 1), y0 = latticeY(j), y1 = latticeY(j + 1);
            // A cell of zero width or height has no area and is skipped.
            if (!(x1 != x0) || !(y1 != y0)) continue;
            VPt c[4] = {{x0, y0, v[0]}, {x1, y0, v[1]}, {x1, y1, v[2]}, {x0, y1, v[3]}};
            // Splitting each cell into two triangles makes the value linear across each piece.
            // Clipping at the band limits then gives straight band edges that meet across
            // triangles without gaps.
            for (auto tri : {std::vector<VPt>{c[0], c[1], c[2]}, std::vector<VPt>{c[0], c[2], c[3]}}) {
                for (size_t b = 0; b + 1 < bounds.size(); ++b) {
                    // Band b keeps the part of the triangle whose values run from bounds[b] up to
                    // bounds[b + 1].
                    std::vector<VPt> piece = clipValue(clipValue(tri, bounds[b], 1), bounds[b + 1], -1);
                    if (piece.size() < 3) continue;
                    std::vector<Pt> mm;
                    for (const VPt& p : piece) mm.push_back(toMm(p.x, p.y));
                    bands[b].push_back(std::move(mm));
                }
            }
        }
    Device& d = *currentDevice();
    Clip clip = currentClip();
    for (size_t b = 0; b < bands.size(); ++b) {
        if (bands[b].empty()) continue;
        double mid = b == 0 ? lo : (b + 1 == bounds.size() - 1 ? hi : (bounds[b] + bounds[b + 1]) / 2);
        int index;
        // Each band is coloured by its lower limit. The lowest band's lower limit is a sentinel,
        // so it takes the smaller of lo and the first level, less a tiny amount so that it falls
        // below that level.
        Rgb colour = bandColour(b == 0 ? std::min(mid, bounds[1]) - 1e-9 : bounds[b], lo, hi, index);
        d.polygons(bands[b], colour, index, clip);
    }
    return kAgxOk;
}

int XuIsolineColors(const int* colours, int count) {
    record("XuIsolineColors", IntArray{colours, count}, count);
    // One to 1024 colours are accepted, and they replace the current list.
    if (!validCount(count, 1, 1024, "isoline colours")) return kAgxBadArgument;
    if (!colours) return fail(kAgxBadArgument, "no colours");
    gIso.colours.assign(colours, colours + count);
    return kAgxOk;
}
int XuIsolineFeathering(double a, double b) {
    record("XuIsolineFeathering", a, b);
    // Only the first value is used; b is recorded but ignored.
    if (!std::isfinite(a) || a < 0 || a > 10) return fail(kAgxBadArgument, "feathering 0..10");
    gIso.feather = a;
    return kAgxOk;
}
int XuIsolineSplineSmoothing(double factor) {
    record("XuIsolineSplineSmoothing", factor);
    if (!std::isfinite(factor) || factor < 0) return fail(kAgxBadArgument, "smoothing is not negative");
    gIso.smoothing = factor;   // pieces per segment of the spline through the crossings
    return kAgxOk;
}
int XuIsolineLabel(double height, int every, double spacing, int decimals) {
    record("XuIsolineLabel", height, every, spacing, decimals);
    // A height of 0 turns labels off, because drawIsoline labels only when the height is positive.
    if (!std::isfinite(height) || height < 0 || height > 100 || !(spacing > 0) || every < 1 || decimals < 0 || decimals > 12)
        return fail(kAgxBadArgument, "isoline label settings out of range");
    gIso.labelHeight = height;
    gIso.every = every;
    gIso.spacing = spacing;
    gIso.decimals = decimals;
    return kAgxOk;
}

int XuIsolineDraw(const float* grid, int columns, int rows) {
    record("XuIsolineDraw", columns, rows);
    if (int s = checkGrid("XuIsolineDraw", grid, columns, rows)) return s;
    Grid g = gridOf(grid, columns, rows);
    Device& d = *currentDevice();
    Clip clip = currentClip();
    Kit& k = kit();
    std::vector<double> ls = levels(g);
    for (size_t n = 0; n < ls.size(); ++n) {
        Stroke s = isolineStroke(n);
        s.style = k.lineStyle;
        // Only levels whose index is a multiple of every get a label. An empty label also means
        // that no gaps are cut.
        std::string label = n % static_cast<size_t>(gIso.every) == 0 ? formatNumber(ls[n], gIso.decimals) : "";
        for (const Polyline& line : isolines(g, ls[n])) {
            std::vector<Pt> mm;
            // Smoothing works in world coordinates, before the conversion to millimetres.
            for (const Pt& p : smoothLine(line, gIso.smoothing)) mm.push_back(toMm(p.x, p.y));
            drawIsoline(d, mm, s, label, clip);
        }
    }
    return kAgxOk;
}

int XuGrid3DDraw(const float* grid, int columns, int rows) {
    record("XuGrid3DDraw", columns, rows);
    if (int s = checkGrid("XuGrid3DDraw", grid, columns, rows)) return s;
    Grid g = gridOf(grid, columns, rows);
    Device& d = *currentDevice();
    Stroke s = currentStroke();
    // A default Clip is passed here and in the other 3D calls instead of currentClip.
    Clip clip;
    for (int j = 0; j < rows; ++j) {
        std::vector<Pt> line;
        // Each row, and then each column, of nodes is drawn as a polyline through their projected
        // positions, forming a wire mesh whose height comes from the values.
        for (int i = 0; i < columns; ++i) line.push_back(toMm3D(g.x(i), g.y(j), g.at(i, j)));
        d.polyline(line, s, clip);
    }
    for (int i = 0; i < columns; ++i) {
        std::vector<Pt> line;
        for (int j = 0; j < rows; ++j) line.push_back(toMm3D(g.x(i), g.y(j), g.at(i, j)));
        d.polyline(line, s, clip);
    }
    return kAgxOk;
}

int XuContour3DDraw(const float* grid, int columns, int rows) {
    record("XuContour3DDraw", columns, rows);
    if (int s = checkGrid("XuContour3DDraw", grid, columns, rows)) return s;
    Grid g = gridOf(grid, columns, rows);
    double lo, hi;
    range(g, lo, hi);
    Device& d = *currentDevice();
    Clip clip;
    // Far rows first, so nearer cells cover them.
    for (int j = rows - 2; j >= 0; --j)
        for (int i = 0; i + 1 < columns; ++i) {
            float v[4];
            if (!g.cell(i, j, v)) continue;
            int index;
            // Each cell is coloured by the mean of its four corners.
            Rgb c = bandColour((v[0] + v[1] + v[2] + v[3]) / 4, lo, hi, index);
            d.polygon({toMm3D(g.x(i), g.y(j), v[0]), toMm3D(g.x(i + 1), g.y(j), v[1]),
                       toMm3D(g.x(i + 1), g.y(j + 1), v[2]), toMm3D(g.x(i), g.y(j + 1), v[3])},
                      &c, index, nullptr, clip);
        }
    return kAgxOk;
}

int XuIsoline3DDraw(const float* grid, int columns, int rows) {
    record("XuIsoline3DDraw", columns, rows);
    if (int s = checkGrid("XuIsoline3DDraw", grid, columns, rows)) return s;
    Grid g = gridOf(grid, columns, rows);
    Device& d = *currentDevice();
    Clip clip;
    std::vector<double> ls = levels(g);
    for (size_t n = 0; n < ls.size(); ++n) {
        Stroke s = isolineStroke(n);
        for (const Polyline& line : isolines(g, ls[n])) {
            std::vector<Pt> mm;
            // Each isoline is lifted to the height of its level. The 3D form applies no smoothing
            // and no labels, and the line style stays 0.
            for (const Pt& p : line) mm.push_back(toMm3D(p.x, p.y, ls[n]));
            d.polyline(mm, s, clip);
        }
    }
    return kAgxOk;
}

// ---- Regions ------------------------------------------------------------------------------
namespace {
// Sorts by x, then y, and builds the lower hull and then the upper hull, popping any point that
// does not make a left turn. Collinear and repeated points are dropped, so three identical points
// give a two-point result, which XuRegionCreate rejects. Fewer than three points come back sorted.
std::vector<Pt> convexHull(std::vector<Pt> p) {
    std::sort(p.begin(), p.end(), [](const Pt& a, const Pt& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (p.size() < 3) return p;
    std::vector<Pt> h(2 * p.size());
    size_t k = 0;
    auto cross = [](const Pt& o, const Pt& a, const Pt& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // t is the lower hull's size plus one, so the upper pass never pops into the lower hull.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    // The last point added repeats the first, so it is removed.
    h.resize(k - 1);
    return h;
}
}  // namespace

int XuRegionCountQuery(int* count) {
    record("XuRegionCountQuery");
    if (!count) return fail(kAgxBadArgument, "no result");
    *count = static_cast<int>(kit().regions.size());
    return kAgxOk;
}
int XuRegionState(int region, int state) {
    record("XuRegionState", region, state);
    Kit& k = kit();
    if (region == 0) {
        // Region 0 addresses every region: a state above zero turns them all on and any other
        // state turns them off, so 0 here deletes nothing.
        for (auto& [id, r] : k.regions) r.on = state > 0;
        return kAgxOk;
    }
    auto it = k.regions.find(region);
    if (it == k.regions.end()) return fail(kAgxBadArgument, "no region " + std::to_string(region));
    if (state == 0) k.regions.erase(it);   // state 0 deletes the region
    else it->second.on = state > 0;
    return kAgxOk;
}
int XuRegionBorder(int on) {
    record("XuRegionBorder", on);
    kit().regionBorder = on;
    return kAgxOk;
}
int XuRegionCreateSweepFactor(double factor) {
    record("XuRegionCreateSweepFactor", factor);
    if (!std::isfinite(factor) || factor <= 0) return fail(kAgxBadArgument, "sweep factor must be positive");
    kit().sweepFactor = factor;
    return kAgxOk;
}
int XuRegionCreateSweepAngle(double degrees) {
    record("XuRegionCreateSweepAngle", degrees);
    if (!std::isfinite(degrees) || degrees <= 0 || degrees > 180) return fail(kAgxBadArgument, "sweep angle 0..180");
    kit().sweepAngle = degrees;
    return kAgxOk;
}
// A region is the polygon through the points when they trace an outline (a sweep factor of 10
// or more follows every point), else the convex hull around scattered points, widened by the
// sweep factor times 2 % of its size.
int XuRegionCreate(const float* x, const float* y, int count, int region) {
    record("XuRegionCreate", FloatArray{x, count}, FloatArray{y, count}, count, region);
    if (!validCount(count, 1, kMaxPoints, "region points")) return kAgxBadArgument;
    if (!x || !y) return fail(kAgxBadArgument, "no region points");
    if (region < 1) return fail(kAgxBadArgument, "region identifiers start at 1");
    Kit& k = kit();
    std::vector<Pt> pts;
    for (int i = 0; i < count; ++i)
        if (!isMissing(x[i]) && !isMissing(y[i])) pts.push_back(toMm(x[i], y[i]));
    // Points are stored in millimetres. A factor of 5 scales by 1.1 around the mean of the hull's
    // vertices, so a vertex 20 mm from it moves to 22 mm. A factor of 10 or more keeps the points
    // in their given order.
    if (k.sweepFactor < 10) {
        pts = convexHull(pts);
        double cx = 0, cy = 0;
        for (const Pt& p : pts) cx += p.x, cy += p.y;
        if (!pts.empty()) cx /= pts.size(), cy /= pts.size();
        for (Pt& p : pts) {
            double f = 1.0 + 0.02 * k.sweepFactor;
            p = Pt{cx + (p.x - cx) * f, cy + (p.y - cy) * f};
        }
    }
    // Missing points are dropped before this check, so it counts only the points that remain.
    if (pts.size() < 3) return fail(kAgxBadArgument, "a region needs three distinct points");
    // Creating a region with an existing identifier replaces that region, and a new region starts
    // switched on.
    k.regions[region] = Region{pts, true};
    // The border is drawn as a closed line only when borders are on and a device is open; the
    // region is stored either way.
    if (k.regionBorder) {
        if (Device* d = currentDevice()) {
            std::vector<Pt> closed = pts;
            closed.push_back(pts.front());
            d->polyline(closed, currentStroke(), Clip{});
        }
    }
    return kAgxOk;
}

}  // namespace plat::agx
