// The concrete plot panels: the generic panel whose axes the caller supplies, the time-series
// panel, the x-y panel, and the scatter panels (values against values or against time).
#pragma once

#include "tal/core/DateTime.h"
#include "tal/core/PrecisionNumber.h"
#include "tal/graphs/PlotPanel.h"

#include <string>

namespace tal {

// The panel kinds shared by the four panels that make their own axes.
class StandardPanel : public PlotPanel {
public:
    StandardPanel(GraphComponent* graph, std::string panelLabel) : PlotPanel(graph), label(std::move(panelLabel)) {}
    int initialize() override;
    void addCurve(std::unique_ptr<GraphCurve> curve) override;
    int layout() override;
    void setRanges() override;
    int draw(const Viewport& viewport) override;
    GraphCurve* loadCurve(TimeSeriesRecord& record, int unitSystem) override;

    std::string label;

protected:
    // True only for TimeSeriesPanel and TimeScatterPanel; XYPanel and ScatterPanel answer false.
    virtual bool timeAxes() const = 0;
    virtual bool originZero() const = 0;   // x values plotted as they are
    // Given the curve units, each kind builds its own title: XYPanel gives "label units",
    // ScatterPanel and TimeScatterPanel give "label (units)".
    virtual std::string leftTitle(const std::string& units) const = 0;
    // Defaults to true; TimeSeriesPanel is the only panel kind here that returns false.
    virtual bool rightTitleIsUnits() const { return true; }
    // XYPanel and ScatterPanel override this; TimeScatterPanel calls this base version directly,
    // so it gets the standard grids and not the scatter ones.
    virtual void setGrids();
    void setCurveDefaults(GraphCurve* curve);
};

// The caller supplies the four axes through the setters. GenPlot derives from PlotPanel and not
// StandardPanel, so it has none of the title, grid or curve-default hooks.
class GenPlot : public PlotPanel {
public:
    explicit GenPlot(GraphComponent* graph) : PlotPanel(graph) {}
    void setLeftAxis(std::unique_ptr<GraphAxis> axis);
    void setRightAxis(std::unique_ptr<GraphAxis> axis);
    void setTopAxis(std::unique_ptr<GraphAxis> axis);
    void setBottomAxis(std::unique_ptr<GraphAxis> axis);

    void addCurve(std::unique_ptr<GraphCurve> curve) override;
    int layout() override;
    void setRanges() override;
    int draw(const Viewport& viewport) override;
    bool isA(int code) const override { return code == kGenPlotType; }
    int typeCode() const override { return kGenPlotType; }

    // GenPlot's own label, separate from StandardPanel::label.
    std::string label = "GEN";
};

class TimeSeriesPanel : public StandardPanel {
public:
    explicit TimeSeriesPanel(GraphComponent* graph) : StandardPanel(graph, "Flow ") {}
    // Both isA and typeCode give kGenPlotType, the code GenPlot also answers to, so a check by
    // code matches either class.
    bool isA(int code) const override { return code == kGenPlotType; }
    int typeCode() const override { return kGenPlotType; }

protected:
    bool timeAxes() const override { return true; }
    bool originZero() const override { return false; }
    std::string leftTitle(const std::string& units) const override;
    bool rightTitleIsUnits() const override { return false; }
};

class XYPanel : public StandardPanel {
public:
    explicit XYPanel(GraphComponent* graph) : StandardPanel(graph, "???") {}
    bool isA(int code) const override { return code == kXYPanelType; }
    int typeCode() const override { return kXYPanelType; }

protected:
    bool timeAxes() const override { return false; }
    bool originZero() const override { return true; }
    std::string leftTitle(const std::string& units) const override { return label + " " + units; }
    void setGrids() override;
};

// Reference lines of the scatter panels.
inline constexpr int kNoReferenceLine = 0;
inline constexpr int kZeroLine = 1;
inline constexpr int kFallingDiagonal = 3;
inline constexpr int kOneToOneLine = 4;

class ScatterPanel : public StandardPanel {
public:
    // The body sets fillFirst_ to 0 after both base constructors have run, so every scatter panel
    // starts from that value.
    explicit ScatterPanel(GraphComponent* graph) : StandardPanel(graph, "???") { fillFirst_ = 0; }
    bool isA(int code) const override { return code == kScatterPanelType; }
    int typeCode() const override { return kScatterPanelType; }
    int draw(const Viewport& viewport) override;
    // Takes one of the reference-line constants above and keeps it in referenceLine_ for draw.
    void setReferenceLine(int kind) { referenceLine_ = kind; }

    PrecisionNumberArray xValues, yValues;

protected:
    bool timeAxes() const override { return false; }
    bool originZero() const override { return true; }
    std::string leftTitle(const std::string& units) const override { return label + " (" + units + ")"; }
    void setGrids() override;
    // Stays kNoReferenceLine until setReferenceLine is called.
    int referenceLine_ = kNoReferenceLine;
};

// Keeps ScatterPanel's draw, reference line and titles, but switches to time axes and the standard
// grids.
class TimeScatterPanel : public ScatterPanel {
public:
    explicit TimeScatterPanel(GraphComponent* graph) : ScatterPanel(graph) {}
    bool isA(int code) const override { return code == kTimeScatterPanelType; }
    int typeCode() const override { return kTimeScatterPanelType; }

    DateTime time;

protected:
    bool timeAxes() const override { return true; }
    // Skips ScatterPanel::setGrids by naming StandardPanel explicitly.
    void setGrids() override { StandardPanel::setGrids(); }
};

}  // namespace tal
