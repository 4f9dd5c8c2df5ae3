// Plots of one x-y curve: a reservoir's storage-outflow or area-outflow curve, an element's
// elevation-outflow rating curve, and a unit hydrograph or S-graph table. The points are drawn
// as they are read: nothing is written to the project's storage file to draw them.
#pragma once

#include "tal/graphs/GraphicsWindowNT.h"

#include <string>

class QMenu;
class QWidget;

namespace tal {

class HydrologicElement;
class PairedDataTable;
class PanelGraph;

// The reservoir's curve in a window titled with its name; null when the element is not a
// reservoir (or an open window of the name was raised).
QorDialog* plotReservoirCurves(HydrologicElement& reservoir, int unitSystem, QWidget* leader = nullptr);
// The element's rating curve; nothing opens without a rating table in use.
QorDialog* plotElevationOutflow(HydrologicElement* element, int unitSystem, QWidget* leader = nullptr);

// The storage-outflow table of a reach routed by Modified Puls, in a window titled with the
// reach's name; null when the reach has another routing (or an open window was raised).
QorDialog* plotModPulsCurve(HydrologicElement& reach, int unitSystem, QWidget* leader = nullptr);

// A unit hydrograph (type 1) or S-graph (type 2) table, drawn once when opened. The dialog
// closes when the table is deleted.
class PairedDataPlotDialog : public TalPlotDialog {
    Q_OBJECT
public:
    explicit PairedDataPlotDialog(QWidget* leader = nullptr);
    ~PairedDataPlotDialog() override;

    void setTable(const std::string& name, int type, int unitSystem);
    void open() override;
    void close() override;
    void plot();
    PanelGraph* graph() const { return graph_; }

private:
    class ManagerWatch;
    std::string name_;
    int type_ = 0;
    int unitSystem_ = 1;
    PanelGraph* graph_ = nullptr;
    std::unique_ptr<ManagerWatch> watch_;
};

// The plot of the current project's table of that name and type; an open plot of the table is
// raised instead. Null when there is no such table.
PairedDataPlotDialog* viewPairedDataPlot(const std::string& name, int type, int unitSystem,
                                         QWidget* leader = nullptr);

// A menu of the curves of the current project: its reservoirs, its elements with a rating
// table, its unit hydrographs and S-graphs.
// Every entry is named entryName and carries what it opens as its data.
void fillCurveMenu(QMenu& menu, const QString& entryName);
// Opens what an entry of that menu carries.
void openCurveEntry(const QString& data, QWidget* leader = nullptr);

}  // namespace tal
