// A labelled horizontal reference line drawn across a panel at a value (storage capacities and
// the like), taken by a panel as an overlay.
#pragma once

#include "tal/graphs/LineAttributes.h"

#include <string>

namespace tal {

class GraphAxis;

class LegendEntry : public LinedObject {
public:
    explicit LegendEntry(double value = 0.0, const std::string& label = "");

    int draw(const Viewport& viewport) override;
    int drawThin(const Viewport& viewport) { return draw(viewport); }
    bool isA(int code) const override { return code == kLegendEntryType; }
    int typeCode() const override { return kLegendEntryType; }
    double distance() const override { return 0.0; }

    void setAxes(GraphAxis* x, GraphAxis* y) {
        xAxis_ = x;
        yAxis_ = y;
    }
    void setScale(double scale) {
        scale_ = scale;
        scaleFlag_ = 0;
    }
    void setHidden(int hidden) { hidden_ = hidden; }
    void setLabelPosition(double x, double y) {
        labelX_ = x;
        labelY_ = y;
    }
    double value() const { return value_; }
    const std::string& label() const { return label_; }

    std::string legendText = "No Legend Str";

private:
    double value_;
    int hidden_ = 0;
    double labelX_ = kMissingValue, labelY_ = kMissingValue;
    GraphAxis* xAxis_ = nullptr;
    GraphAxis* yAxis_ = nullptr;
    int scaleFlag_ = 1;
    double scale_ = kMissingValue;
    std::string label_;
};

}  // namespace tal
