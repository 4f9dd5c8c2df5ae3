// The graph the result plots are built on: a generic graph whose lower tenth holds a title
// block with the program mark, the legend items of the plotted curves in up to three columns
// of three, and three header lines (run, time, basin) or one centred text.
#pragma once

#include "tal/graphs/GenGraph.h"
#include "tal/graphs/GraphLegend.h"
#include "tal/graphs/GraphLine.h"
#include "tal/graphs/GraphText.h"

#include <memory>
#include <vector>

namespace tal {

class GraphCurve;

class TitledGraph : public GenGraph {
public:
    TitledGraph(int rows, int columns, GraphPage* page);

    int render() override { return 1; }
    int draw(const Viewport& viewport) override;
    double distance() const override { return -1.0; }

    int initialize() override;
    int defaultFillColour(int, GraphObject*) override { return 32; }
    int defaultLineColour(int, GraphObject*) override { return 32; }
    void layoutTitle() override;
    virtual void drawHeaderLines(const Viewport& viewport);
    virtual void drawCentredText(const Viewport& viewport);

    void setHeader(const std::string& location, const std::string& runName, const std::string& runTime);
    void addCurveLegend(GraphCurve* curve);
    void addLegend(GraphLegend* legend);
    // A legend item of text alone, kept by the graph.
    void addTextLegend(const std::string& text);
    void setCentredText(const std::string& text) { centred_.text = text; }
    // The graph's title: the name of what it shows.
    void setText1(const std::string& text) { text1_.text = text; }
    const std::string& text1() const { return text1_.text; }
    const std::string& centredText() const { return centred_.text; }

    const std::vector<GraphLegend*>& legends() const { return legends_; }
    const std::string& runLine() const { return runLine_.text; }
    const std::string& timeLine() const { return timeLine_.text; }
    const std::string& locationLine() const { return locationLine_.text; }
    // What the last draw did: the header-line height, the legend columns and the items drawn.
    double headerHeight() const { return headerHeight_; }
    int legendColumns() const { return legendColumns_; }
    const std::vector<Viewport>& legendBoxes() const { return legendBoxes_; }
    double markHeight() const { return markHeight_; }
    void setFrameColour(int colour) { frameColour_ = colour; }
    void setBackground(int colour) { background_ = colour; }

protected:
    std::vector<GraphLegend*> legends_;
    std::vector<std::unique_ptr<GraphLegend>> textLegends_;
    GraphText text1_, mark_, runLine_, timeLine_, locationLine_, centred_;
    GraphLine markSeparator_, legendSeparator_, topEdge_, frameA_, frameB_;
    Viewport markBox_, legendBox_, infoBox_, spareBox_;
    double maxLegendHeight_ = 6.0;
    int frameColour_ = 29;
    std::string runPrefix_ = "Run:   ", timePrefix_ = "Time:  ", basinPrefix_ = "Basin: ";

private:
    // The boxes of the title block over the graph's lower `share` of its height (world 0..1
    // over the graph).
    void placeTitleBoxes(double share);
    void drawMark(const Viewport& v);
    void drawLegend(const Viewport& v);
    int titleLaidOut_ = 0;
    double headerHeight_ = 0.0;
    int legendColumns_ = 0;
    std::vector<Viewport> legendBoxes_;
    double markHeight_ = 0.0;
};

}  // namespace tal
