// A polyline of a graph drawn with its line attributes.
#pragma once

#include "tal/graphs/LineAttributes.h"

#include <vector>

namespace tal {

class GraphLine : public LinedObject {
public:
    GraphLine() : LinedObject(kNoColour, kMissingValue, 0) {}

    void setEnds(const GraphPoint& a, const GraphPoint& b);
    void addPoint(const GraphPoint& p);
    void addPoint(double x, double y) { addPoint(GraphPoint(x, y)); }
    void clear();
    const std::vector<GraphPoint>& points() const { return points_; }

    // In the current view, point coordinates as they are.
    int render() override;
    int draw(const Viewport& viewport) override;
    bool isA(int code) const override { return code == kGraphLineType; }
    int typeCode() const override { return kGraphLineType; }
    double distance() const override { return 0.0; }

private:
    int drawArrays();
    std::vector<GraphPoint> points_;
    std::vector<float> xs_, ys_;
    bool dirty_ = true;
};

}  // namespace tal
