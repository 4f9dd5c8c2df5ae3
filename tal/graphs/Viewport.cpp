// Viewport arithmetic.
#include "tal/graphs/Viewport.h"

namespace tal {

Viewport::Viewport(float px, float py, float w, float h) : x(px), y(py), width(w), height(h) {}
// The double values are narrowed to float, so they keep only float precision.
Viewport::Viewport(double px, double py, double w, double h)
    : x(static_cast<float>(px)), y(static_cast<float>(py)), width(static_cast<float>(w)), height(static_cast<float>(h)) {}

// Exact float comparison of all four fields, with no tolerance.
bool Viewport::equals(const Viewport& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
}

bool Viewport::contains(double px, double py) const {
    return x <= px && px <= x + width && y <= py && py <= y + height;
}

// Scales the child's fractions by this size and offsets them by this origin, e.g. this (0.1, 0.2,
// 0.5, 0.4) with child (0.5, 0.5, 0.5, 0.5) gives (0.35, 0.4, 0.25, 0.2).
Viewport Viewport::compose(const Viewport& c) const {
    return Viewport(c.x * width + x, c.y * height + y, width * c.width, height * c.height);
}

bool Viewport::isSet() const {
    return x != kGraphUnset && y != kGraphUnset && width != kGraphUnset && height != kGraphUnset;
}

}  // namespace tal
