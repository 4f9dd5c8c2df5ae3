// A rectangle in fractions of a parent (graph objects) or in pixels or millimetres (pages).
#pragma once

#include "tal/graphs/GraphPoint.h"

namespace tal {

class Viewport {
public:
    Viewport() = default;
    Viewport(float x, float y, float width, float height);
    Viewport(double x, double y, double width, double height);
    Viewport(const Viewport&) = default;
    Viewport& operator=(const Viewport&) = default;
    virtual ~Viewport() = default;

    bool equals(const Viewport& other) const;
    // True on the edges too.
    bool contains(double px, double py) const;
    // The child placed inside this rectangle.
    Viewport compose(const Viewport& child) const;
    bool isSet() const;

    float x = kGraphUnset;
    float y = kGraphUnset;
    float width = kGraphUnset;
    float height = kGraphUnset;
};

// Where the plot windows put their graphs on a page: one graph over the whole page, or a
// precipitation graph above a flow graph.
inline const Viewport kPlotWholePage{0.0, 0.025, 1.0, 0.94};
inline const Viewport kPlotUpperPrecip{0.0, 0.71, 1.0, 0.3};
inline const Viewport kPlotLowerFlow{0.0, 0.025, 1.0, 0.7};

}  // namespace tal
