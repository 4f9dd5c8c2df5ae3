// The curve plots.
#include "tal/graphs/CurvePlots.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/Reach.h"
#include "tal/basin/Reservoir.h"
#include "tal/routing/ModifiedPulsRouting.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/core/TsPatternRecord.h"
#include "tal/graphs/ElementPlots.h"
#include "tal/graphs/PanelGraph.h"
#include "tal/graphs/PlotPanels.h"
#include "tal/paireddata/PairedDataManager.h"
#include "tal/paireddata/PairedDataTable.h"
#include "tal/widgets/talGlobal.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

namespace tal {

namespace {

// Only spaces are trimmed. An empty or all-space text gives "".
std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The curve's legend text, its x and y axis labels, and the text centred on the graph.
struct Labels {
    std::string legend, x, y, centred;
};

// One curve in an x-y panel filling the graph, with its axis labels and centred text.
GraphCurve* drawCurve(PanelGraph& g, PrecisionNumberArray& x, PrecisionNumberArray& y, const Labels& labels) {
    int panel = g.addPanel(kXYPanelKind, kPlotWholePage);
    // A curve is added only when both arrays hold points. Otherwise the panel is drawn with its
    // labels but no curve, and null is returned.
    GraphCurve* c = x.count() > 0 && y.count() > 0 ? g.addPointCurve(x, y, panel) : nullptr;
    if (c) {
        c->setLineColour(curveColor(13));
        c->setFilled(0);
        c->setLegendText(labels.legend);
    }
    if (PlotPanel* p = g.panel(panel)) {
        if (p->bottomAxis()) p->bottomAxis()->setAxisLabel(labels.x);
        if (p->leftAxis()) p->leftAxis()->setAxisLabel(labels.y);
    }
    g.setCentredText(labels.centred);
    return c;
}

QorDialog* curveWindow(const std::string& title, PrecisionNumberArray& x, PrecisionNumberArray& y,
                       const Labels& labels, QWidget* leader) {
    // The page is built offscreen, and the graph is handed to the page and initialised before the
    // curve is drawn. The window then takes the page. The window's dialog is returned, or null
    // when the window does not open.
    GraphicsWindowNT* w = GraphicsWindowNT::create(title, leader);
    w->setSize(500, 400);
    w->setPosition(300, 300);
    auto page = std::make_unique<GraphPage>(w->box());
    page->setOutputMode(kPageOffscreen);
    auto graph = std::make_unique<PanelGraph>(1, 1, page.get());
    PanelGraph* g = graph.get();
    page->addGraph(std::move(graph));
    page->initGraphs();
    drawCurve(*g, x, y, labels);
    g->setText1(title);
    w->setPage(std::move(page));
    if (!w->open()) return nullptr;
    return w->dialog();
}

// Unit system 2 gives metric labels; any other value gives English units.
std::string outflowLabel(int system) { return system == 2 ? "Outflow (cms)" : "Outflow (cfs)"; }

}  // namespace

QorDialog* plotReservoirCurves(HydrologicElement& element, int unitSystem, QWidget* leader) {
    auto* res = dynamic_cast<Reservoir*>(&element);
    if (!res) return nullptr;
    const bool metric = unitSystem == 2;
    PrecisionNumberArray x, y;
    Labels labels{"", "", outflowLabel(unitSystem), "Reservoir"};
    // Curve types 1 and 2 both plot storage, and 3 plots area. Any other type leaves both arrays
    // empty, so the window opens with only the outflow label and no curve.
    switch (res->getRoutingCurveType()) {
    case 1:
    case 2:
        res->getStorages(x);
        res->getOutflows(y);
        labels.legend = "Storage vs. Outflow";
        labels.x = std::string("Storage ") + (metric ? "(1000 cu m)" : "(acre-feet)");
        break;
    case 3:
        res->getAreas(x);
        res->getOutflows(y);
        labels.legend = "Area vs. Outflow";
        labels.x = std::string("Area ") + (metric ? "(1000 sq m)" : "(acres)");
        break;
    default: break;
    }
    return curveWindow(element.name(), x, y, labels, leader);
}

QorDialog* plotModPulsCurve(HydrologicElement& element, int unitSystem, QWidget* leader) {
    auto* reach = dynamic_cast<Reach*>(&element);
    // Only a reach whose routing method is Modified Puls is plotted; anything else gives null.
    auto* puls = reach ? dynamic_cast<ModifiedPulsRouting*>(reach->routingMethod()) : nullptr;
    if (!puls) return nullptr;
    PrecisionNumberArray storages, outflows;
    puls->getStorageOutflowTable(storages, outflows);
    const Labels labels{"Storage vs. Outflow", std::string("Storage ") + (unitSystem == 2 ? "(1000 cu m)" : "(acre-feet)"),
                        outflowLabel(unitSystem), "Modified Puls"};
    return curveWindow(element.name(), storages, outflows, labels, leader);
}

QorDialog* plotElevationOutflow(HydrologicElement* element, int unitSystem, QWidget* leader) {
    // A null element, or one whose rating table flag is 0, gives null without opening a window.
    if (!element || element->ratingTableFlag() == 0) return nullptr;
    PrecisionNumberArray elevations, flows;
    element->getRatingTable(elevations, flows);
    const Labels labels{"Elevation vs. Outflow",
                        std::string("Elevation ") + (unitSystem == 2 ? "(meters)" : "(feet)"),
                        outflowLabel(unitSystem), "Elevation-Outflow"};
    return curveWindow(element->name(), elevations, flows, labels, leader);
}

// ---- paired-data plot dialog ----------------------------------------------------------------

class PairedDataPlotDialog::ManagerWatch : public PairedDataManagerObserver {
public:
    ManagerWatch(PairedDataManager* manager, PairedDataPlotDialog& dialog)
        : PairedDataManagerObserver(manager), dialog_(&dialog) {}
    // Only a deleted table with the same name and type as the plotted one closes the dialog.
    void tableDeleting(PairedDataTable* table) override {
        if (table && dialog_ && table->name() == dialog_->name_ && table->type() == dialog_->type_) closeLater();
    }
    void componentDestroyed() override { closeLater(); }

private:
    // The close runs on a zero-delay timer, after the manager's notification has returned. The
    // guarded pointer skips it if the dialog is already gone by then.
    void closeLater() {
        QPointer<PairedDataPlotDialog> d = dialog_;
        QTimer::singleShot(0, [d] {
            if (d) d->close();
        });
    }
    QPointer<PairedDataPlotDialog> dialog_;
};

PairedDataPlotDialog::PairedDataPlotDialog(QWidget* leader) : TalPlotDialog(leader) {
    // viewPairedDataPlot finds open plots through this object name and the instance key set in
    // setTable.
    setObjectName(QStringLiteral("PlotDialog"));
    setCategoryFlags(kCategoryGage);
}

PairedDataPlotDialog::~PairedDataPlotDialog() = default;

void PairedDataPlotDialog::setTable(const std::string& name, int type, int unitSystem) {
    name_ = name;
    type_ = type;
    unitSystem_ = unitSystem;
    setInstanceKey(name);
}

void PairedDataPlotDialog::open() {
    if (!canvas()) return;
    // The watch exists before the dialog opens and the first plot is drawn, so a table deleted
    // from then on closes it.
    watch_ = std::make_unique<ManagerWatch>(currentPairedDataManager(), *this);
    TalPlotDialog::open();
    plot();
}

void PairedDataPlotDialog::close() {
    // The watch goes first, so no notification reaches a closing dialog. graph_ is cleared because
    // the page owns the graph.
    watch_.reset();
    graph_ = nullptr;
    TalPlotDialog::close();
}

void PairedDataPlotDialog::plot() {
    PairedDataTable* table = findCurrentTable(name_, type_);
    if (!table || !canvas()) return;
    setTitle(table->name());
    // Each plot resets the page and adds a new graph, so a replot replaces the last one rather
    // than adding to it.
    canvas()->resetPage();
    GraphPage* page = canvas()->page();
    auto graph = std::make_unique<PanelGraph>(1, 1, page);
    graph_ = graph.get();
    page->addGraph(std::move(graph));
    page->initGraphs();
    PrecisionNumberArray x, y;
    Labels labels;
    labels.legend = table->name();
    if (type_ == kSGraphTable) {
        table->readTable(x, y);
        labels.x = "Percent of Lag";
        labels.y = "Percent of Unit Depth";
        labels.centred = "S-Graph";
    } else {
        PrecisionNumberArray ordinates;
        const int n = table->readOrdinates(ordinates);
        TsPatternRecord* pattern = table->patternRecord();
        const int interval = pattern ? pattern->interval() : 0;
        // Intervals of 60 minutes or more are plotted in hours. With a 60-minute interval the
        // ordinates fall at 1, 2, 3 hours; with a 15-minute interval, at 15, 30, 45 minutes.
        const bool hours = interval > 59;
        // The ordinates stand at the ends of their intervals.
        for (int i = 0; i < n; ++i) {
            const double minutes = static_cast<double>(i + 1) * interval;
            x.at(i).set(hours ? minutes / 60.0 : minutes, 2);
            y.at(i) = ordinates.at(i);
        }
        labels.x = hours ? "Time in hours" : "Time in minutes";
        // With no pattern record the interval is 0, so every x is 0 and the label reads "Flow ()".
        labels.y = "Flow (" + trimmed(pattern ? pattern->dataBlock().unitsLabel : std::string()) + ")";
        labels.centred = "Unit Hydrograph";
    }
    drawCurve(*graph_, x, y, labels);
    graph_->setText1(table->name());
    canvas()->redraw();
}

PairedDataPlotDialog* viewPairedDataPlot(const std::string& name, int type, int unitSystem, QWidget* leader) {
    if (!findCurrentTable(name, type)) return nullptr;
    // An open plot is matched by its object name and table name only. It is raised and returned
    // when it is a paired-data plot; otherwise a new dialog is made.
    if (QorDialog* open = findOpenDialog("PlotDialog", name, 0)) {
        open->showNormal();
        open->raise();
        if (auto* d = qobject_cast<PairedDataPlotDialog*>(open)) return d;
    }
    auto* d = new PairedDataPlotDialog(leader);
    d->setTable(name, type, unitSystem);
    d->open();
    return d;
}

namespace {
// Entry data: a kind letter, a tab, the name.
QString entryData(char kind, const std::string& name) {
    // Kind 'r' with the name "Res1" gives "r", a tab, then "Res1". openCurveEntry reads the kind
    // and the name back from this text.
    return QString(QChar(kind)) + QChar('\t') + QString::fromStdString(name);
}
}  // namespace

void fillCurveMenu(QMenu& menu, const QString& entryName) {
    // Each element of the current basin may add a storage entry, when it is a reservoir, and a
    // rating entry, when its flag is 1. Unit hydrograph tables and then S-graph tables follow,
    // each after a separator when the list is not empty.
    menu.clear();
    auto add = [&](const std::string& text, char kind, const std::string& name) {
        QAction* a = menu.addAction(QString::fromStdString(text));
        a->setObjectName(entryName);
        a->setData(entryData(kind, name));
    };
    Project* project = currentProject();
    BasinManager* basin = project ? project->currentBasinModel() : nullptr;
    if (basin) {
        for (HydrologicElement* e : basin->getElements()) {
            if (dynamic_cast<Reservoir*>(e)) add(e->name() + " Storage Curve", 'r', e->name());
            if (e->ratingTableFlag() == 1) add(e->name() + " Rating Curve", 'e', e->name());
        }
    }
    const std::pair<std::vector<PairedDataTable*>, char> tables[] = {{currentUnitHydrographList(), 'u'},
                                                                     {currentSGraphList(), 's'}};
    for (const auto& [list, kind] : tables) {
        if (!list.empty()) menu.addSeparator();
        for (PairedDataTable* t : list) add(t->name(), kind, t->name());
    }
    // When nothing was added, a single disabled entry stands in the menu.
    if (menu.actions().isEmpty()) menu.addAction(QStringLiteral("(no project open)"))->setEnabled(false);
}

void openCurveEntry(const QString& data, QWidget* leader) {
    if (data.size() < 2) return;
    const char kind = data.at(0).toLatin1();
    // The name starts after the kind letter and its tab.
    const std::string name = data.mid(2).toStdString();
    Project* project = currentProject();
    BasinManager* basin = project ? project->currentBasinModel() : nullptr;
    // Without a basin model the units default to 1, the English labels.
    const int units = basin ? basin->unitSystem() : 1;
    switch (kind) {
    case 'r':
        // A reservoir entry is plotted only when the current basin still holds an element of that
        // name.
        if (HydrologicElement* e = basin ? basin->getElement(name) : nullptr) plotReservoirCurves(*e, units, leader);
        break;
    case 'e': plotElevationOutflow(basin ? basin->getElement(name) : nullptr, units, leader); break;
    case 'u': viewPairedDataPlot(name, kUnitHydrographTable, units, leader); break;
    case 's': viewPairedDataPlot(name, kSGraphTable, units, leader); break;
    default: break;
    }
}

}  // namespace tal
