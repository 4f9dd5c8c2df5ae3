// A text placed in a graph: its text attributes, a placement box, and the graph-object part.
#pragma once

#include "tal/graphs/GraphObject.h"
#include "tal/graphs/TextAttributes.h"

namespace tal {

class GraphText : public TextAttributes, public GraphObject {
public:
    GraphText() = default;
    GraphText(const std::string& text, const GraphPoint& at, double height);

    void setHeight(double height) override;
    void setPlacement(double x, double y) {
        boxX = static_cast<float>(x);
        boxY = static_cast<float>(y);
    }

    // At the placement point in the current world units.
    int render() override;
    // At the placement point taken as fractions of the viewport; a frame behind the text
    // when the frame colour is not 0.
    int draw(const Viewport& viewport) override;
    bool isA(int code) const override { return code == kGraphTextType; }
    int typeCode() const override { return kGraphTextType; }
    int pick(const GraphPoint& point) override;   // 1 when the point lies in the placement box
    double distance() const override { return 0.0; }

    float boxX = kGraphUnset, boxY = kGraphUnset, boxHeight = kGraphUnset;
    double boxMargin = 0.05, boxFill = 0.9;

private:
    float boxWidth_ = kGraphUnset;
    double measure();
};

}  // namespace tal
