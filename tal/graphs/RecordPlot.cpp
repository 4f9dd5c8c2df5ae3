// Plot windows of stored time series.
#include "tal/graphs/RecordPlot.h"

#include "tal/core/Messages.h"
#include "tal/core/TimeSeries.h"
#include "tal/graphs/GraphicsWindowNT.h"
#include "tal/graphs/PanelGraph.h"
#include "tal/graphs/PlotPanel.h"
#include "tal/widgets/talGlobal.h"

namespace tal {

int openRecordPlot(const RecordPlotRequest& request, QWidget* leader, GraphicsWindowNT** window) {
    // Cleared first so every return except kPlotShown leaves the caller's pointer null.
    if (window) *window = nullptr;
    // One window per title: an existing "PlotDialog" of that title is brought forward and nothing
    // new is built.
    if (QorDialog* open = findOpenDialog("PlotDialog", request.title, 0)) {
        open->showNormal();
        open->raise();
        open->activateWindow();
        return kPlotRaised;
    }
    GraphicsWindowNT* w = GraphicsWindowNT::create(request.title, leader);
    auto page = std::make_unique<GraphPage>(w->box());
    page->setOutputMode(kPageOffscreen);
    auto graph = std::make_unique<SelectionGraph>(page.get());
    SelectionGraph* g = graph.get();
    page->addGraph(std::move(graph));
    page->initGraphs();
    int curves = 0;
    for (size_t i = 0; i < request.records.size(); ++i) {
        // Null records are skipped; a legends vector shorter than the records gives the rest an
        // empty legend.
        if (!request.records[i]) continue;
        std::string legend = i < request.legends.size() ? request.legends[i] : std::string();
        // Only the curves addCurve accepts are counted, so records without values do not count.
        if (g->addCurve(*request.records[i], request.unitSystem, legend)) ++curves;
    }
    if (curves == 0) {
        // The window built so far is discarded; page and graph are still owned by their
        // unique_ptrs and are freed on return.
        w->dialog()->deleteLater();
        postMessage1("No results to plot for %s.", request.title, kSeverityNote, kMessageNotice);
        return kPlotEmpty;
    }
    g->setHeader(request.location, request.runName, request.runTime);
    w->setPage(std::move(page));
    w->setSize(500, 400);
    w->setPosition(300, 300);
    // A window that fails to open is reported as kPlotRaised and the pointer stays null.
    if (!w->open()) return kPlotRaised;
    if (window) *window = w;
    return kPlotShown;
}

}  // namespace tal
