// The soil-moisture-accounting plot: for one computed subbasin whose loss is soil-moisture
// accounting, its precipitation and loss, its flows, and the water in the five layers of its
// soil-moisture unit stacked on each other, each a band between the capacities below it. A
// menu chooses the subbasin, a second one the length of the time window, and a slider pages
// the window through the run. The dialog holds its subbasin by name and closes with its basin
// model.
#pragma once

#include "tal/graphs/ElementPlots.h"
#include "tal/graphs/GraphicsWindowNT.h"

#include <memory>
#include <string>
#include <vector>

namespace tal {

class PanelGraph;
class PlotWatch;
class TalControlOptionMenu;
class TimeAxisSlider;

struct TimeScale {
    std::string name;
    double window;   // minutes; 0 ends the table
    double step;     // minutes
};

// The time scales, "6 hours" to "1 year", and the end marker.
const std::vector<TimeScale>& timeScales();
// The scale for a run of that many minutes: the first whose window exceeds it, the longest
// for runs of a year or more.
int chooseTimeScale(double minutes);

// The window of a new time scale (window and step in minutes) chosen while the slider shows
// (a, b): centred on the old one, its start on a whole step, and, when it is shorter than the
// old one, moved back inside the data range (first, last).
struct SmaScaleWindow {
    double start, end;
};
SmaScaleWindow scaleWindow(double a, double b, double window, double step, double first, double last);

class SmaPlotDialog : public TalPlotDialog {
    Q_OBJECT
public:
    explicit SmaPlotDialog(QWidget* leader = nullptr);
    ~SmaPlotDialog() override;

    // Shows the basin model's soil-moisture subbasins of the run; opens on the first.
    void open() override;
    void close() override;
    void setSource(const PlotSource& source) { source_ = source; }

    void fillSubbasinMenu();
    // Builds the graph of the subbasin chosen in "SubbasinMenu"; "Result not available." and
    // the dialog closed when it has no outflow or no storage.
    void build();
    void initTimeScale();
    void timeScaleChanged();
    void applyTimeWindow();

    const std::string& subbasin() const { return subbasin_; }
    PanelGraph* graph() const { return graph_; }
    TimeAxisSlider* slider() const { return slider_; }
    double firstX() const { return firstX_; }
    double lastX() const { return lastX_; }

private:
    void addPrecipitationPanel(HydrologicElement& e, const Viewport& v);
    bool addFlowPanel(HydrologicElement& e, const Viewport& v);
    bool addStoragePanel(HydrologicElement& e, const Viewport& v, bool& hasUnit);
    void notAvailable();

    PlotSource source_;
    std::unique_ptr<PlotWatch> watch_;
    std::string subbasin_;
    TimeAxisSlider* slider_ = nullptr;
    TalControlOptionMenu* subbasinMenu_ = nullptr;
    TalControlOptionMenu* scaleMenu_ = nullptr;
    PanelGraph* graph_ = nullptr;
    int precipAt_ = -1, flowAt_ = -1, storageAt_ = -1;
    double firstX_ = 0, lastX_ = 0;
    bool closing_ = false;
};

// Opens the plot on the current project's open basin model for a run (made current when it is
// not); an open one is raised instead. Null when it opens nothing.
SmaPlotDialog* openSmaPlot(const std::string& run = "", QWidget* leader = nullptr);

}  // namespace tal
