// A point of a graph: two floats, unset (-1e38) until given.
#pragma once

namespace tal {

inline constexpr float kGraphUnset = -1e38f;

struct GraphPoint {
    float x = kGraphUnset;
    float y = kGraphUnset;
    GraphPoint() = default;
    GraphPoint(float px, float py) : x(px), y(py) {}
    GraphPoint(double px, double py) : x(static_cast<float>(px)), y(static_cast<float>(py)) {}
    bool isSet() const { return x != kGraphUnset && y != kGraphUnset; }
};

}  // namespace tal
