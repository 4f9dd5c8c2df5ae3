// The shading legend of a spatial graph (41 equal value classes over its range, with the texts
// "Below", "Above" and "Undef") and the gridder that turns a layer's scattered values into a
// regular grid within the point limits of its method.
#pragma once

#include "tal/graphs/GraphObject.h"

#include <string>
#include <vector>

namespace tal {

class ValueLabelLayer;

inline constexpr int kShadingClasses = 41;

class ShadingLegend : public GraphObject {
public:
    int draw(const Viewport& viewport) override;
    bool isA(int code) const override { return code == kShadingLegendType; }
    int typeCode() const override { return kShadingLegendType; }
    double distance() const override { return 0.0; }

    void setRange(double minimum, double maximum) {
        rangeMin_ = static_cast<float>(minimum);
        rangeMax_ = static_cast<float>(maximum);
    }
    void defineClasses();
    void selectScale() const;
    void setScale(int scale);
    int scale() const { return scale_; }
    int valid() const { return valid_; }
    int classCount() const { return classCount_; }
    const float* limits() const { return limits_; }
    // Decimals of the class texts for the legend maximum and the decimals mode.
    int decimals() const;
    // The text height and columns the last draw settled on (0 columns: given up).
    double lastTextHeight() const { return lastTextHeight_; }
    int lastColumns() const { return lastColumns_; }

    int frame = 0;
    int automaticSize = 1;
    int decimalsMode = 0;   // 5: whole-number class texts
    int frameColour = 2;

private:
    float rangeMin_ = kGraphUnset, rangeMax_ = kGraphUnset;
    float legendMax_ = 0;
    int defined_ = 0, valid_ = 0;
    int classCount_ = -2147483647 - 1;
    float limits_[kShadingClasses + 1] = {};
    int scale_ = 7;
    double width_ = 0, height_ = 0, smaller_ = 0;
    double lastTextHeight_ = 0;
    int lastColumns_ = 0;
};

// Names of the gridding methods by index: "SPLINE", "TRIANGULATION", "LOCALFIT",
// "FASTLOCALFIT", "LEASTSQUARES".
const char* griddingMethodName(int index);
inline constexpr int kGriddingMostPoints = 400;
int griddingLeastPoints(int index);

class Gridder {
public:
    explicit Gridder(int method = 0) : method_(method) {}
    void setMethod(int method) { method_ = method; }
    void setSource(ValueLabelLayer* layer) { source_ = layer; }
    void setSize(int columns, int rows) { columns_ = columns, rows_ = rows; }
    // Grids the source's points over the current world limits; the grid held afterwards (an
    // earlier one when this gridding was refused), null before any gridding succeeded.
    const float* computeGrid();
    const std::string& errorText() const { return error_; }
    int status() const { return status_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    const std::string& lastMethod() const { return lastMethod_; }

private:
    int reportPointCount(bool exceeds, int n);
    int method_;
    ValueLabelLayer* source_ = nullptr;
    int columns_ = 30, rows_ = 30;
    std::vector<float> grid_;
    bool hasGrid_ = false;
    std::string error_ = "NO ERROR";
    int status_ = 3;
    std::string lastMethod_;
};

} // namespace tal
