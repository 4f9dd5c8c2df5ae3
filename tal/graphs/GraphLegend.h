// The legend item of one curve: a line sample or a marker, and the curve's legend text fitted
// into its box.
#pragma once

#include "tal/graphs/GraphLine.h"
#include "tal/graphs/GraphText.h"

namespace tal {

class GraphCurve;

class GraphLegend : public GraphObject {
public:
    explicit GraphLegend(GraphCurve* curve = nullptr);

    int render() override;
    // Draws the item in the box (x, y, width, height) of the current units.
    int draw(const Viewport& box) override;
    bool isA(int code) const override { return code == kGraphLegendType; }
    int typeCode() const override { return kGraphLegendType; }
    double distance() const override { return kMissingValue; }

    // The text height that fits the label into the box: from the box height down in steps of
    // 0.9 while the label is wider than 3/4 of the box, but never below a third of the height.
    double fitText(const Viewport& box);

    GraphLine sample;
    GraphText label;
    double factor = 0.05;
    GraphCurve* curve() const { return curve_; }

private:
    GraphCurve* curve_;
};

}  // namespace tal
