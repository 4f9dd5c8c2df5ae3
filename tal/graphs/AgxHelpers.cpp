// Drawing helpers over the kit.
#include "tal/graphs/AgxHelpers.h"

#include "platform/draw/Agx.h"

#include <algorithm>

namespace tal {

using namespace plat::agx;

namespace {
// One buffer for the whole program, started as 1024 NULs; assign grows it for longer texts, so
// each agxText call overwrites the text that the call before it handed out.
std::string& textBuffer() {
    static std::string buffer(1024, '\0');
    return buffer;
}

// A zero or negative size becomes 0.01, so the kit never gets an empty viewport. The workbox is
// scaled by the shorter side: a 0.6 by 0.3 viewport gives m 0.3 and a workbox of 2 by 1, so the
// shorter side is always 1.
void viewportAndWorkbox(const Viewport& v, double depth) {
    double w = v.width > 0 ? v.width : 0.01;
    double h = v.height > 0 ? v.height : 0.01;
    XuViewport(v.x, v.y, w, h);
    double m = std::min(w, h);
    XuViewWorkbox(w / m, h / m, depth);
}
}  // namespace

char* agxText(const std::string& text) {
    std::string& b = textBuffer();
    b.assign(text);
    return b.data();
}

// The box is queried with the text placed at x 0, so the x of its third corner serves as the
// width; a failed query gives 0.
double textWidth(const std::string& text) {
    double xs[4], ys[4];
    if (XuTextBoxQuery(text.c_str(), 0.0, 0.0, xs, ys) != kAgxOk) return 0.0;
    return xs[2];
}

void drawRectangle(const Viewport& v, int colour, int pattern, double frameWidth) {
    XuRectangleDraw(v.x, v.y, v.x + v.width, v.y + v.height, colour, pattern, frameWidth);
}

// The inner viewport is in fractions of the outer one: outer x 10 width 100 with inner x 0.1 width
// 0.5 draws from 20 to 70.
void drawInnerRectangle(const Viewport& o, const Viewport& i, int colour, int pattern, double frameWidth) {
    XuRectangleDraw(o.x + i.x * o.width, o.y + i.y * o.height, o.x + o.width * (i.x + i.width),
                    o.y + o.height * (i.y + i.height), colour, pattern, frameWidth);
}

void setUnitView(const Viewport& v) {
    XuViewWorldLimits(0, 1, 0, 1, 0, 0);
    viewportAndWorkbox(v, 0);
    XuClip(1);
}

void setViewportWorkbox(const Viewport& v) { viewportAndWorkbox(v, 0); }
void setViewportWorkbox3D(const Viewport& v) { viewportAndWorkbox(v, 0.3); }

// The point goes through pixels: it is mapped to a pixel in world units, then the kit is switched
// to millimetres before mapping back, so the order of these calls matters.
void worldToMillimetres(double x, double y, double& outX, double& outY) {
    double px, py;
    XuViewWorld();
    XuViewWorldToPixel(x, y, &px, &py);
    XuViewMM();
    XuViewPixelToWorld(px, py, &outX, &outY);
}

// For example, 8 points give 8 × 0.3528 × 0.72, about 2.03 mm.
double textHeightOfPoints(double points) {
    // A point is 1/72 inch; a capital of the kit's fonts is 0.72 of the type size.
    constexpr double kMmPerPoint = 25.4 / 72.0;
    constexpr double kCapitalOfTypeSize = 0.72;
    return points * kMmPerPoint * kCapitalOfTypeSize;
}

}  // namespace tal
