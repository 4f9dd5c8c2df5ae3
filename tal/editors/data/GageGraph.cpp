// The graph of one gage's stored series over its current window.
#include "tal/editors/data/GageDialogs.h"

#include "platform/text/Text.h"
#include "tal/core/Messages.h"
#include "tal/graphs/GraphCurve.h"
#include "tal/graphs/GraphicsWindowNT.h"
#include "tal/graphs/PanelGraph.h"
#include "tal/graphs/PlotPanel.h"

namespace tal {

namespace {

// The colours of the result curves: precipitation and flow.
constexpr int kPrecipCurveColour = 4;
constexpr int kFlowCurveColour = 2;

} // namespace

// Reads the gage's stored series over its current window and stops with a notice when nothing
// usable comes back. Otherwise it builds an offscreen page holding one selection graph with one
// curve, hands the page to a new window named after the gage, and opens that window at 500 by 400
// at position 300, 300.
void plotGageData(Gage *gage) {
    if (!gage)
        return;
    TimeSeriesRecord &record = gage->record();
    const std::string units = plat::text::upper(gage->units());
    int unitSystem = 1;
    DateTimeArray times;
    PrecisionNumberArray values;
    record.timesChanged();
    int status = 0;
    // Upper-cased CFS or INCHES are read with flag 1 and plotted in unit system 1. Any other units
    // are read with flag 0, empty units get the gage's defaults, and the units found then pick
    // system 1 for CFS or INCHES and system 2 otherwise.
    if (units == "CFS" || units == "INCHES") {
        status = record.retrieveNumbersWithTimes(times, values, 1);
    } else {
        status = record.retrieveNumbersWithTimes(times, values, 0);
        if (gage->units().empty())
            gage->setDefaultUnits();
        const std::string now = gage->units();
        unitSystem = now == "CFS" || now == "INCHES" ? 1 : 2;
    }
    int lo = 0, hi = 0;
    // A status below -1 counts as nothing to show, and so does a series whose returned maximum
    // equals its returned minimum.
    if (status < -1 || values.maximum(hi) == values.minimum(lo)) {
        postMessage("No values available for specified time window.", kSeverityNote, kMessageNotice);
        return;
    }
    GraphicsWindowNT *window = GraphicsWindowNT::create(gage->name());
    auto page = std::make_unique<GraphPage>(window->box());
    page->setOutputMode(kPageOffscreen);
    auto owned = std::make_unique<SelectionGraph>(page.get());
    SelectionGraph *graph = owned.get();
    page->addGraph(std::move(owned));
    page->initGraphs();
    const bool flow = gage->type() == kFlowGage;
    // Only precipitation gages can be incremental, so a flow gage always gets an unfilled curve in
    // the flow colour.
    const bool incremental = !flow && gage->precipitationType() == kPrecipIncremental;
    if (PlotPanel *panel = graph->panel())
        if (GraphAxis *axis = panel->leftAxis())
            axis->setAxisLabel(flow ? "Flow " : incremental ? "Incremental Precip " : "Cumulative Precip ");
    record.timesChanged();
    if (GraphCurve *curve = graph->addCurve(record, unitSystem, gage->name())) {
        curve->setLineColour(flow ? kFlowCurveColour : kPrecipCurveColour);
        curve->setFilled(incremental ? 1 : 0);
        curve->setLegendText(gage->name());
    }
    graph->setHeader(gage->name(), flow ? "Flow Gage" : "Precipitation Gage", "");
    // The page is filled before it is moved, because after the move only the window holds it.
    window->setPage(std::move(page));
    window->setSize(500, 400);
    window->setPosition(300, 300);
    window->open();
}

} // namespace tal
