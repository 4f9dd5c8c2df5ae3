// One framed plotting area of a graph: four axes around a plot area, the world window they
// span, the curves drawn in it and the overlays drawn last. The common base of every panel
// kind, and the precipitation panel that hangs its bars from a time axis at the top.
#pragma once

#include "tal/graphs/GraphAxis.h"
#include "tal/graphs/GraphCurve.h"
#include "tal/graphs/LegendEntry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tal {

class GraphComponent;
class TimeAxis;
class TimeSeriesRecord;

class PlotPanel : public GraphObject {
public:
    explicit PlotPanel(GraphComponent* graph);
    ~PlotPanel() override;

    virtual int initialize();
    // Initialises the panel on its first use.
    void ensureInitialised() {
        if (!initialised_) {
            initialize();
            initialised_ = 1;
        }
    }
    virtual void addCurve(std::unique_ptr<GraphCurve> curve);
    virtual void addOverlay(std::unique_ptr<LegendEntry> overlay);
    virtual GraphCurve* addNewCurve();
    virtual void drawFrame();
    // 1 when nothing can be drawn.
    virtual int layout();
    virtual void applyTextScale();
    virtual void setRanges() {}
    // Loads a new curve from a record; none when the record yields nothing.
    virtual GraphCurve* loadCurve(TimeSeriesRecord& record, int unitSystem);

    int render() override { return 1; }
    int draw(const Viewport& viewport) override;
    bool isA(int code) const override { return code == kPlotPanelType; }
    int typeCode() const override { return kPlotPanelType; }
    double distance() const override { return -1.0; }

    double leftAxisSpace(const Viewport& v, double textScale);
    double rightAxisSpace(const Viewport& v, double textScale);
    double topAxisSpace(const Viewport& v, double textScale);
    double bottomAxisSpace(const Viewport& v, double textScale);
    void xDataRange(double& minimum, double& maximum) const;
    void yDataRange(double& minimum, double& maximum) const;
    void setLeftSpace(double s) { leftSpace_ = s, spaceFlags_[0] = 0; }
    void setRightSpace(double s) { rightSpace_ = s, spaceFlags_[1] = 0; }
    void setTopSpace(double s) { topSpace_ = s, spaceFlags_[2] = 0; }
    void setBottomSpace(double s) { bottomSpace_ = s, spaceFlags_[3] = 0; }
    void setXRange(double minimum, double maximum);
    void setYRange(double minimum, double maximum);
    double leftSpace() const { return leftSpace_; }
    double rightSpace() const { return rightSpace_; }
    double topSpace() const { return topSpace_; }
    double bottomSpace() const { return bottomSpace_; }

    void setTimeOrigin(double origin) { timeOrigin_ = origin; }
    double timeOrigin() const { return timeOrigin_; }
    const std::vector<std::unique_ptr<GraphCurve>>& curves() const { return curves_; }
    const std::vector<std::unique_ptr<LegendEntry>>& overlays() const { return overlays_; }
    GraphAxis* leftAxis() const { return left_.get(); }
    GraphAxis* rightAxis() const { return right_.get(); }
    GraphAxis* topAxis() const { return top_.get(); }
    GraphAxis* bottomAxis() const { return bottom_.get(); }
    const Viewport& plotArea() const { return plotArea_; }
    const Viewport& outerViewport() const { return outer_; }
    const float* worldWindow() const { return world_; }
    int curveCount() const { return curveCount_; }
    void setFillPlotArea(int on, int colour = 33) {
        fillPlotArea_ = on;
        fillColour_ = colour;
    }
    void setFixedStyle(int on) { fixedStyle_ = on; }
    void setCurveOrder(int order) { curveOrder_ = order; }
    double xMin() const { return xMin_; }
    double xMax() const { return xMax_; }
    double yMin() const { return yMin_; }
    double yMax() const { return yMax_; }
    GraphComponent* graph() const { return graph_; }

protected:
    // Ranges from the curves where the automatic flags ask for them.
    void rangeFromCurves();
    // Ranges the x axis and the left axis from the curves; the opposite axes take their scales,
    // and each axis stands at the edge of the ones across it.
    void placeAxes(GraphAxis& x, GraphAxis& oppositeX);
    void setAxis(std::unique_ptr<GraphAxis>& slot, std::unique_ptr<GraphAxis> axis);
    // Every time axis of the panel takes the panel's time origin.
    void shareTimeOrigin();

    std::vector<std::unique_ptr<GraphCurve>> curves_;
    std::vector<GraphAxis*> axes_;
    std::vector<std::unique_ptr<LegendEntry>> overlays_;
    Viewport outer_;
    Viewport plotArea_;
    float world_[4] = {kGraphUnset, kGraphUnset, kGraphUnset, kGraphUnset};
    GraphComponent* graph_;
    int curveOrder_ = 1;
    std::int16_t curveCount_ = 0;
    int fillFirst_ = 1;
    int initialised_ = 0;
    std::unique_ptr<GraphAxis> left_, right_, top_, bottom_;
    int spaceFlags_[4] = {1, 1, 1, 1};   // left, right, top, bottom
    int autoXRange_ = 1, autoYRange_ = 1;
    int fixedStyle_ = 0;
    GraphCurve* lastCurve_ = nullptr;
    int overlayCount_ = 0;
    LegendEntry* lastOverlay_ = nullptr;
    double leftSpace_ = 0, rightSpace_ = 0, topSpace_ = 0, bottomSpace_ = 0;
    double timeOrigin_ = kMissingValue;
    int fillColour_ = 33;
    int fillPlotArea_ = 0;
    double xMin_ = kMissingValue, xMax_ = kMissingValue, yMin_ = kMissingValue, yMax_ = kMissingValue;
    double textScale_ = kMissingValue;
    int rangesPending_ = 1;
};

class PrecipPanel : public PlotPanel {
public:
    explicit PrecipPanel(GraphComponent* graph) : PlotPanel(graph) {}

    int initialize() override;
    void addCurve(std::unique_ptr<GraphCurve> curve) override;
    int layout() override;
    void setRanges() override;
    int draw(const Viewport& viewport) override;
    GraphCurve* loadCurve(TimeSeriesRecord& record, int unitSystem) override;
    bool isA(int code) const override { return code == kPrecipPanelType; }
    int typeCode() const override { return kPrecipPanelType; }

    std::string label = "Precip";
};

}  // namespace tal
