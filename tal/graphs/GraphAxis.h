// The axes of a plot panel: the common base that holds range, position, ticks, grids and
// texts and sizes them from the panel, and the numeric value axis with its nice scale.
#pragma once

#include "tal/graphs/LineAttributes.h"
#include "tal/graphs/TextAttributes.h"

#include <vector>

namespace tal {

inline constexpr int kPrimaryAxis = 104;     // bottom and left: gives the panel its range
inline constexpr int kSecondaryAxis = 105;   // top and right
inline constexpr int kHorizontal = 1;
inline constexpr int kVertical = 2;
inline constexpr int kLinearScale = 1;
inline constexpr int kLogScale = 2;

struct AxisTick {
    float position;
    int minor;   // 0 major, 1 minor
};

// The sizes of an axis's parts in millimetres for the current panel and text scale.
struct AxisSizes {
    double majorLength = 0, minorLength = 0;
    double majorWidth = 0, minorWidth = 0;
    double majorGridWidth = 0, minorGridWidth = 0;
    double axleWidth = 0;
    double tickLabelHeight = 0, unitsHeight = 0, axisLabelHeight = 0;
};

class GraphAxis : public LinedObject {
public:
    GraphAxis(int direction, int axisCode);

    virtual void assignAxis(const GraphAxis& other) { *this = other; }
    virtual int drawGrid(const Viewport& viewport) = 0;
    virtual double labelSpace() = 0;
    virtual void setScale(double width, double height, double textScale);
    virtual int adjustRange(double& minimum, double& maximum) = 0;
    virtual int niceRange(double minimum, double maximum, double& outMinimum, double& outMaximum) = 0;
    virtual void setPosition(double position) { position_ = position; }
    virtual void setRange(double minimum, double maximum, double step, int autoRange) = 0;
    virtual AxisSizes computeSizes() const;
    virtual void drawDotGrid(int style);
    virtual void drawTickLines(const LineAttributes& line, const std::vector<AxisTick>& ticks, int minorFlag,
                               double width);
    virtual void prepare(const Viewport& viewport) = 0;

    bool isA(int code) const override { return code == kGraphAxisType; }
    int typeCode() const override { return kGraphAxisType; }
    double distance() const override { return 0.0; }

    int axisCode() const { return axisCode_; }
    int direction() const { return direction_; }
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    double niceMinimum() const { return niceMin_; }
    double niceMaximum() const { return niceMax_; }
    double position() const { return position_; }
    double majorStep() const { return majorTick.step; }
    const std::vector<AxisTick>& ticks() const { return ticks_; }

    void setSide(int side) { side_ = side; }
    int side() const { return side_; }
    void setMajorGrid(int visible) { majorGridVisible_ = visible; }
    void setMinorGrid(int visible) { minorGridVisible_ = visible; }
    int majorGridVisible() const { return majorGridVisible_; }
    int minorGridVisible() const { return minorGridVisible_; }
    void setTickLabelsVisible(int visible) { tickLabelsVisible_ = visible; }
    void setAxisLabelVisible(int visible) { axisLabelVisible_ = visible; }
    int tickLabelsVisible() const { return tickLabelsVisible_; }
    int axisLabelVisible() const { return axisLabelVisible_; }
    void setAxisLabel(const std::string& text) { axisLabel.text = text; }
    const std::string& axisLabelText() const { return axisLabel.text; }
    void setCrossAxis(GraphAxis* axis) { crossAxis_ = axis; }
    GraphAxis* crossAxis() const { return crossAxis_; }
    void setGridLine(int colour, int style) {
        majorGrid.setLineColour(colour);
        majorGrid.setLineStyle(style);
    }
    double textScale() const { return textScale_; }
    double panelWidth() const { return panelWidth_; }
    double panelHeight() const { return panelHeight_; }

    LineAttributes majorGrid{kDefaultColour, kMissingValue, 0};
    LineAttributes minorGrid{kDefaultColour, kMissingValue, 0};
    TickAttributes majorTick{0.014, 0.001};
    TickAttributes minorTick{0.007, 0.001};
    TextAttributes tickLabel;
    TextAttributes unitsText;
    TextAttributes axisLabel;
    int labelFormat[4] = {9999, 9999, 9999, 9999};
    double labelGap = 999.999;

protected:
    int axisCode_;
    double minimum_ = kMissingValue, maximum_ = kMissingValue;
    double niceMin_ = kMissingValue, niceMax_ = kMissingValue;
    double position_ = kMissingValue;
    int direction_;
    int side_ = 1;
    int axleVisible_ = 1;
    int majorGridVisible_ = 0;
    int minorGridVisible_ = 0;
    std::vector<AxisTick> ticks_;
    int tickLabelsVisible_ = 1;
    int unitsVisible_ = 0;
    int axisLabelVisible_ = 1;
    double panelWidth_ = kMissingValue, panelHeight_ = kMissingValue, textScale_ = kMissingValue;
    double labelSpace_ = 0.0;
    GraphAxis* crossAxis_ = nullptr;
};

// The nice scale of a value axis: the range widened to whole steps of 1, 2, 5 or 10 times a
// power of ten, about `target` intervals. False when an end is unset.
bool niceScale(double a, double b, int target, bool logarithmic, double& lower, double& upper, double& step);
// Minor ticks per major interval for an interval of the given length (millimetres).
int minorTickCount(double intervalLength);
// The tick-label height after the limit to 6 per cent of the axis length and to 2.0 .. half
// the view height.
double limitTickLabelHeight(double height, double axisLength, double viewHeight);

class ValueAxis : public GraphAxis {
public:
    ValueAxis(int direction, int scaleType, int axisCode);

    int draw(const Viewport& viewport) override;
    bool isA(int code) const override { return code == kValueAxisType; }
    int typeCode() const override { return kValueAxisType; }

    int drawGrid(const Viewport& viewport) override;
    double labelSpace() override;
    int adjustRange(double& minimum, double& maximum) override;
    int niceRange(double minimum, double maximum, double& outMinimum, double& outMaximum) override;
    void setRange(double minimum, double maximum, double step, int autoRange) override;
    void prepare(const Viewport& viewport) override;

    int scaleType() const { return scaleType_; }
    int minorCount() const { return minorCount_; }
    int rangeSet() const { return rangeSet_; }

private:
    void buildTicks();
    int minorCount_ = 0;
    int minorTicksOn_ = 1;
    double tickLabelHeight_ = 2.0;
    int rangeSet_ = 0;
    double labelScale_ = kMissingValue;
    int scaleType_;
    int targetIntervals_ = 5;
    double maxLabelFraction_ = 0.06;
};

}  // namespace tal
