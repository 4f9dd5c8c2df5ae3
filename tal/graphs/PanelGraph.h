// The graph of stacked plot panels of the result plots, plot dialogs and optimiser plots: a
// titled graph whose panels come from a panel factory by kind, and whose curves take colours,
// fills and markers by panel kind and by their number within that kind.
#pragma once

#include "tal/graphs/PlotPanel.h"
#include "tal/graphs/TitledGraph.h"

#include <memory>
#include <vector>

namespace tal {

class DateTimeArray;
class PrecisionNumberArray;

// Panel kinds.
inline constexpr int kPrecipPanelKind = 0;
inline constexpr int kTimeSeriesPanelKind = 1;
inline constexpr int kXYPanelKind = 2;
inline constexpr int kScatterPanelKind = 4;
inline constexpr int kTimeScatterPanelKind = 5;

// The point marker of the n-th scatter curve (n from 1); the table of seven wraps.
int scatterMarker(int n);

class PanelGraph : public TitledGraph {
public:
    PanelGraph(int rows, int columns, GraphPage* page);

    // The panel index the curve operations take, or -1 for a kind that has no panel.
    int addPanel(int kind, const Viewport& viewport);
    int makePanel(int slot, const Viewport& viewport, int kind);

    bool isA(int code) const override { return code == kGenGraphType; }
    int typeCode() const override { return kGenGraphType; }
    int initialize() override;
    void layoutTitle() override { TitledGraph::layoutTitle(); }
    virtual GraphCurve* addRecordCurve(TimeSeriesRecord& record, int panelIndex, int unitSystem);
    virtual int curveColour(int n, int kind) const;
    virtual int curveFillColour(int n, int kind) const;
    virtual GraphCurve* addPointCurve(PrecisionNumberArray& x, PrecisionNumberArray& y, int panelIndex);
    virtual int addExistingCurve(std::unique_ptr<GraphCurve> curve, int panelIndex);
    GraphCurve* addArrayCurve(DateTimeArray& times, PrecisionNumberArray& values, int option, int panelIndex,
                              int secondOption);
    // Minutes since day 0 and values (missing -1e38) of the given data-type class.
    GraphCurve* addSeriesCurve(const std::vector<double>& minutes, const std::vector<double>& values, int dataType,
                               int panelIndex, const std::string& legend, const std::string& units = "");
    PlotPanel* panel(int index) const;
    int kindCount(int kind) const { return kind >= 0 && kind < 6 ? counters_[kind] : 0; }

private:
    GraphCurve* placeCurve(std::unique_ptr<GraphCurve> curve, int panelIndex);
    int counters_[6] = {0, 0, 0, 0, 0, 0};
};

class SelectionGraph : public TitledGraph {
public:
    explicit SelectionGraph(GraphPage* page);

    bool isA(int code) const override { return code == kGenGraphType; }
    int typeCode() const override { return kGenGraphType; }
    int initialize() override;
    int defaultFillColour(int n, GraphObject* panel) override { return fillColourFor(n, panel); }
    int defaultLineColour(int n, GraphObject* panel) override { return colourFor(n, panel); }
    void layoutTitle() override { TitledGraph::layoutTitle(); }
    int draw(const Viewport& viewport) override;

    // The new curve, or none when the record cannot be read. An empty legend names the
    // record's parts B and C.
    GraphCurve* addCurve(TimeSeriesRecord& record, int unitSystem, const std::string& legend = "");
    GraphCurve* addSeriesCurve(const std::vector<double>& minutes, const std::vector<double>& values, int dataType,
                               const std::string& legend, const std::string& units = "");
    int colourFor(int n, GraphObject* panel = nullptr) const;
    int fillColourFor(int n, GraphObject* panel = nullptr) const;
    PlotPanel* panel() const;
    double timeOrigin() const { return origin_; }
    int curveCount() const { return count_; }

private:
    GraphCurve* place(std::unique_ptr<GraphCurve> curve, bool loaded);
    std::unique_ptr<PlotPanel> panel_;
    double origin_ = -1e38;
    Viewport panelViewport_{0.0, 0.025, 1.0, 0.94};
    int count_ = 0;
};

}  // namespace tal
