// Graph texts.
#include "tal/graphs/GraphText.h"

#include "platform/draw/Agx.h"

#include <cmath>

namespace tal {

using namespace plat::agx;

GraphText::GraphText(const std::string& t, const GraphPoint& at, double h)
    : TextAttributes(t, h, "SIMP", 0, 2, 0, 1, 0, 0.0, 0) {
    boxX = at.x;
    boxY = at.y;
    boxHeight = static_cast<float>(h);
}

void GraphText::setHeight(double h) {
    height = std::fabs(h);
    boxHeight = static_cast<float>(height);
}

// Queries the text's box at the origin. Corners 0 and 2 give width and height. On failure it
// returns 0 and leaves the stored width as it was.
double GraphText::measure() {
    double xs[4], ys[4];
    if (XuTextBoxQuery(text.c_str(), 0, 0, xs, ys) != kAgxOk) return 0.0;
    boxWidth_ = static_cast<float>(xs[2] - xs[0]);
    return ys[2] - ys[0];
}

int GraphText::render() {
    apply();
    // The box height becomes the height measured at this draw, which pick then uses.
    boxHeight = static_cast<float>(measure());
    XuTextDraw(text.c_str(), boxX, boxY);
    return 0;
}

int GraphText::draw(const Viewport& v) {
    setViewport(v);
    XuViewWorld();
    apply();
    boxHeight = static_cast<float>(measure());
    // Placement fractions scale into the viewport: boxX 0.5 with x 100 and width 400 gives 300.
    double x = boxX * v.width + v.x, y = boxY * v.height + v.y;
    if (frameColour != 0) {
        double xs[4], ys[4];
        if (XuTextBoxQuery(text.c_str(), x, y, xs, ys) == kAgxOk)
            XuRectangleDraw(xs[0], ys[0], xs[2], ys[2], frameColour, -1, -1);
    }
    XuTextDraw(text.c_str(), x, y);
    return 0;
}

int GraphText::pick(const GraphPoint& p) {
    // Before the first successful measure the width is unset, so nothing is picked.
    if (boxX == kGraphUnset || boxY == kGraphUnset || boxWidth_ == kGraphUnset) return 0;
    Viewport box(boxX, boxY, boxWidth_, boxHeight);
    return box.contains(p.x, p.y) ? 1 : 0;
}

}  // namespace tal
