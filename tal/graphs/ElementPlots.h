// The results graphs of one computed element: five makers by element kind (a subbasin's
// precipitation over its flows, a reservoir's storage and elevation over its flows, a
// diversion's diverted flow over its flows, a sink's and any other element's outflow with the
// outflows above it), the shared colour table of curve roles, and the header lines of a graph.
#pragma once

#include <string>

class QWidget;

namespace tal {

class BasinManager;
class GraphCurve;
class PanelGraph;
class PlotPanel;
class SelectionGraph;
class HydrologicElement;
class QorDialog;
class TimeSeriesRecord;
class TitledGraph;

// The colour index of a curve role (0 precipitation, 1 loss, 2 subbasin outflow, 3 baseflow,
// 4 observed, 5.. inflow and upstream outflows, 12 element outflow, 13 storage, 14 elevation
// and stage, 15 diverted flow); roles past the table take the colour of role 18.
int curveColor(int role);

// What a graph says about where its series come from.
struct PlotSource {
    std::string basin;    // the basin model's name
    std::string run;      // the run whose results are drawn
    int unitSystem = 0;   // the basin model's: 1 English, 2 metric
    std::string window;   // the window's title and key; the element's name when empty
};

// The title and key of the element's results graph for the source.
std::string plotWindowTitle(const HydrologicElement& element, const PlotSource& source);

// The basin model's source for a run.
PlotSource plotSourceOf(const BasinManager& basin, const std::string& run);

// The three header lines ("Basin: ", "Run:   ", "Time:  " with the moment of plotting) and the
// element's name as the graph's title.
void setPlotHeader(TitledGraph& graph, const PlotSource& source, const std::string& title);

// Colour, fill and legend of a curve that was made; nothing for one that was not.
void styleCurve(GraphCurve* curve, int role, int fill, const std::string& legend);

// Readers of an element's series over its outflow's window, apart from the records the model
// computes with: a graph reads its values afresh from the run's storage file.
TimeSeriesRecord seriesReader(HydrologicElement& element, TimeSeriesRecord& record);
// The observed flow of the element's gage over the outflow's window; false without one.
bool observedReader(HydrologicElement& element, TimeSeriesRecord& reader);

// A subbasin's series: its loss method's precipitation and the loss it computed (held by the
// method, not stored), and its baseflow (none for a subbasin without a baseflow method).
TimeSeriesRecord* precipitationRecordOf(HydrologicElement& element);
TimeSeriesRecord* lossRecordOf(HydrologicElement& element);
TimeSeriesRecord* baseflowRecordOf(HydrologicElement& element);

// Curves of the element's series (read over its outflow's window); none when it cannot be read.
GraphCurve* addElementCurve(PanelGraph& graph, HydrologicElement& element, TimeSeriesRecord* record, int panel,
                            int unitSystem);
// "Total Precipitation" (role 0) and "Loss" (role 1), both filled.
void addPrecipitationCurves(PanelGraph& graph, HydrologicElement& element, int panel, int unitSystem);
GraphCurve* addObservedCurve(PanelGraph& graph, HydrologicElement& element, int panel, int unitSystem);
// The outflow (role 12), with upstream the outflows above it (roles from 5 up, one per curve
// made), and the observed flow (role 4); the count of outflow curves made (observed aside).
int addOutflowCurves(SelectionGraph& graph, HydrologicElement& element, int unitSystem, bool upstream);
// The reservoir's storage and elevation panels laid over each other above its flows (inflow,
// outflow, observed); the flow panel.
PlotPanel* buildReservoirPanels(PanelGraph& graph, HydrologicElement& reservoir, const PlotSource& source);

// The makers: each opens a window of its own named "PlotDialog" with the element's name as
// its title and key, and returns its dialog (null when one of that title was open already and
// has been raised instead).
QorDialog* plotSubbasinResults(HydrologicElement& subbasin, const PlotSource& source, QWidget* leader = nullptr);
QorDialog* plotReservoirResults(HydrologicElement& reservoir, const PlotSource& source, QWidget* leader = nullptr);
QorDialog* plotDiversionResults(HydrologicElement& diversion, const PlotSource& source, QWidget* leader = nullptr);
QorDialog* plotSinkResults(HydrologicElement& sink, const PlotSource& source, QWidget* leader = nullptr);
QorDialog* plotElementOutflow(HydrologicElement& element, const PlotSource& source, QWidget* leader = nullptr);

// The maker of the element's kind; an open results graph of the element is raised instead.
// Null for a kind without one.
QorDialog* viewElementResults(HydrologicElement& element, const PlotSource& source, QWidget* leader = nullptr);

// Draws the element's results graph afresh in an open graph window (one the makers opened),
// reading its series again: the window stays where it is and shows the records as they are
// now. -1 for a window or kind that has no such graph.
int redrawElementResults(QorDialog& graph, HydrologicElement& element, const PlotSource& source);

// "PlotDialog" for the kinds that have a results graph, "" for the others.
std::string resultsGraphDialogName(int kind);

// The element of the basin model for a run: the run is made current when it is not, and its
// basin model must be the one named (a note says so otherwise). Null when there is none.
HydrologicElement* resultsElement(const std::string& basin, const std::string& element, const std::string& run,
                                  PlotSource& source);

// The results graph by names, as the program's menus and windows ask for it: the run is made
// current when it is not (its basin model must be the one named); a note says why nothing
// opens otherwise.
QorDialog* openElementResultsGraph(const std::string& basin, const std::string& element, const std::string& run,
                                   QWidget* leader = nullptr);

}  // namespace tal
