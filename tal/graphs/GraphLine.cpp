// Graph polylines.
#include "tal/graphs/GraphLine.h"

#include "platform/draw/Agx.h"

namespace tal {

// Replaces every point with these two and marks the cached arrays stale.
void GraphLine::setEnds(const GraphPoint& a, const GraphPoint& b) {
    points_ = {a, b};
    dirty_ = true;
}

void GraphLine::addPoint(const GraphPoint& p) {
    points_.push_back(p);
    dirty_ = true;
}

// Clearing an empty line keeps the cache valid, so it is not rebuilt for nothing.
void GraphLine::clear() {
    if (points_.empty()) return;
    points_.clear();
    dirty_ = true;
}

int GraphLine::drawArrays() {
    // Empty arrays are passed as null pointers with a count of 0.
    const float* x = xs_.empty() ? nullptr : xs_.data();
    const float* y = ys_.empty() ? nullptr : ys_.data();
    plat::agx::XuLineDraw(x, y, static_cast<int>(xs_.size()));
    return 0;
}

// Render and draw share one cache and dirty flag, so whichever runs first after a change fills xs_
// and ys_.
int GraphLine::render() {
    LinedObject::render();
    if (dirty_) {
        xs_.clear();
        ys_.clear();
        for (const GraphPoint& p : points_) {
            xs_.push_back(p.x);
            ys_.push_back(p.y);
        }
        dirty_ = false;
    }
    return drawArrays();
}

int GraphLine::draw(const Viewport& v) {
    LinedObject::render();
    if (dirty_) {
        xs_.clear();
        ys_.clear();
        for (const GraphPoint& p : points_) {
            // Each coordinate is shifted by 1 and then scaled. The point (0.5, 0) with v.x 10 and
            // v.y 4 becomes (15, 4).
            xs_.push_back((p.x + 1) * v.x);
            ys_.push_back((p.y + 1) * v.y);
        }
        dirty_ = false;
    }
    return drawArrays();
}

}  // namespace tal
