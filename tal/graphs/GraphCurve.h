// One data series of a plot panel: loaded from a time-series record or from arrays, kept as
// floats relative to a time origin, drawn as a plain or stepped line, a filled area, point
// markers or markers spaced along the line. Interior missing values are filled (period data in
// steps down to 0, other data on a straight line); leading and trailing ones are gaps.
#pragma once

#include "tal/graphs/GraphLegend.h"
#include "tal/graphs/LineAttributes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tal {

class DateTimeArray;
class GraphAxis;
class PrecisionNumberArray;
class TimeSeriesRecord;

// Data-type classes of a record's data-type text.
inline constexpr int kPeriodAverage = 0;
inline constexpr int kPeriodCumulative = 1;
inline constexpr int kInstantaneousValue = 2;
inline constexpr int kInstantaneousCumulative = 3;
inline constexpr int kFrequency = 4;
inline constexpr int kOtherData = 5;
int dataTypeClass(const std::string& typeText);

// Line modes.
inline constexpr int kSteppedLine = -1;
inline constexpr int kPlainLine = 2;
inline constexpr int kMarkersOnly = 3;

class GraphCurve : public LineAttributes, public GraphObject {
public:
    using Transform = std::function<double(double, int&)>;

    GraphCurve();
    ~GraphCurve() override;

    // 0 loaded, 1 nothing to draw (no values, or a transform failed). unitSystem: 1 English,
    // 2 metric, 0 as stored.
    int load(TimeSeriesRecord& record, int unitSystem);
    // A curve of the record's values on that time origin; null when the record cannot be read.
    static std::unique_ptr<GraphCurve> fromRecord(TimeSeriesRecord& record, double timeOrigin,
                                                  int unitSystem);
    int loadArrays(DateTimeArray& times, PrecisionNumberArray& values, int count);
    // Minutes since day 0 and values (missing -1e38).
    int loadSeries(const std::vector<double>& minutes, const std::vector<double>& values, int dataType);
    int loadPoints(PrecisionNumberArray& x, PrecisionNumberArray& y);
    void setLegendText(const std::string& text);
    const std::string& legendText() const { return legendText_; }
    GraphLegend* legend();

    int drawFilled(const Viewport& viewport);
    int drawThin(const Viewport& viewport);
    int draw(const Viewport& viewport) override;
    bool isA(int code) const override { return code == kGraphCurveType; }
    int typeCode() const override { return kGraphCurveType; }
    double distance() const override { return 0.0; }

    void setAxes(GraphAxis* x, GraphAxis* y) {
        xAxis_ = x;
        yAxis_ = y;
    }
    // The panel's text scale; the curve no longer takes its scale from its viewport.
    void setScale(double scale) {
        scale_ = scale;
        scaleFlag_ = 0;
    }
    void setTimeOrigin(double origin) { timeOrigin_ = origin; }
    double timeOrigin() const { return timeOrigin_; }
    void setFilled(int on) { fill_ = on; }
    int filled() const { return fill_; }
    void setFillColour(int colour) { fillColour_ = colour; }
    int fillColour() const { return fillColour_; }
    int effectiveFillColour() const { return fillColour_ == kNoColour ? lineColour_ : fillColour_; }
    void setFillBase(double base) { fillBase_ = static_cast<float>(base); }
    void setLineMode(int mode) { lineMode_ = mode; }
    int lineMode() const { return lineMode_; }
    void setTransforms(Transform x, Transform y) {
        xTransform_ = std::move(x);
        yTransform_ = std::move(y);
    }

    int loaded() const { return loaded_; }
    int count() const { return count_; }
    int dataType() const { return dataType_; }
    int missingCount() const { return missingCount_; }
    double xFirst() const { return xFirst_; }
    double xLast() const { return xLast_; }
    double yMinimum() const { return yMin_; }
    double yMaximum() const { return yMax_; }
    double meanY() const { return meanY_; }
    const std::string& yUnits() const { return yLabel_; }
    void setYUnits(const std::string& units) { yLabel_ = units; }
    const std::string& xLabel() const { return xLabel_; }
    const std::vector<float>& xValues() const { return x_; }
    const std::vector<float>& yValues() const { return y_; }
    double markerSizeNow() const { return markerSize_; }
    const std::vector<float>& alongLineX() const { return alongX_; }
    const std::vector<float>& alongLineY() const { return alongY_; }

    MarkerAttributes& markerSetA() { return markerA_; }
    MarkerAttributes& pointMarkers() { return markerB_; }
    const MarkerAttributes& pointMarkers() const { return markerB_; }

private:
    int finishLoad(std::vector<double>& times, std::vector<double>& values, int dataType, bool takeSummary);
    void fillGaps();
    double boundedScale(double low, double high) const;
    int markerThinningStep(const Viewport& v) const;
    void drawLine(const Viewport& v);
    void drawPointMarkers(const Viewport& v);
    void drawAlongLineMarkers();

    Viewport drawViewport_;
    int fill_ = 0;
    int fillColour_ = kNoColour;
    std::uint16_t fillPattern_ = 32767;
    float fillBase_ = kGraphUnset;
    int count_ = 0;
    int dataType_ = 1;
    int sourceKind_ = 0;
    int lineMode_ = 1;
    double xFirst_ = kMissingValue, xLast_ = kMissingValue, meanX_ = kMissingValue;
    double yMax_ = kMissingValue, yMin_ = kMissingValue, meanY_ = kMissingValue;
    std::vector<float> y_, x_;
    std::vector<int> filledPoints_;
    std::vector<float> filledValues_;
    int missingCount_ = 0;
    int loaded_ = 0;
    int trimEnds_ = 1;
    GraphAxis* xAxis_ = nullptr;
    GraphAxis* yAxis_ = nullptr;
    int scaleFlag_ = 1;
    double scale_ = kMissingValue;
    int periodFlag_ = 0;
    int interpolated_ = 0;
    int thinA_ = 1, thinB_ = 0;
    int steppedDrawing_ = 1;
    MarkerAttributes markerA_, markerB_;
    std::vector<float> alongX_, alongY_;
    double timeOrigin_ = kMissingValue;
    std::string xLabel_, yLabel_;
    std::string legendText_ = "No Legend Str";
    std::unique_ptr<GraphLegend> legend_;
    Transform xTransform_, yTransform_;
};

}  // namespace tal
