// The result plots as a user reaches them from the main window: the example project open and
// its run computed, then the View menu's element graph entries.
#include "WindowsTestSupport.h"

#include "platform/kit/Kit.h"
#include "tal/graphs/GraphicsWindowNT.h"
#include "tal/graphs/PanelGraph.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/ElementWindows.h"

#include <QComboBox>
#include <QMenu>

#include <map>

using namespace tal;

namespace {

class ResultPlotsMenu : public windows_test::ProgramFixture {
protected:
    // Opens the example project, selects "Storm Run" and computes it, with a return of 0 counting
    // as success. Its assertions return only from this helper, so a test still goes on after one
    // fails here.
    void computeExample() {
        start(project_);
        Project *project = app_->projectManager()->currentProject();
        ASSERT_NE(project, nullptr);
        ASSERT_EQ(project->selectRun("Storm Run"), 0);
        ASSERT_EQ(project->computeRun(1), 0);
    }
    // Emitting aboutToShow lets the submenu fill in its entries before they are searched. The
    // method returns the first action whose text equals the element name, or null if there is no
    // such submenu or entry.
    QAction *entry(const char *submenu, const QString &element) {
        auto *menu = main()->findChild<QMenu *>(QString::fromUtf8(submenu));
        if (!menu)
            return nullptr;
        emit menu->aboutToShow();
        for (QAction *a : menu->actions())
            if (a->text() == element)
                return a;
        return nullptr;
    }
    // Gathers every open dialog with this object name and instance key, so a test can count them
    // and catch a duplicate window as well as a missing one.
    std::vector<QorDialog *> opened(const char *name, const std::string &key) const {
        std::vector<QorDialog *> found;
        for (QorDialog *d : QorDialog::openDialogs())
            if (d->objectName() == QLatin1String(name) && d->instanceKey() == key)
                found.push_back(d);
        return found;
    }
};

TEST_F(ResultPlotsMenu, TheViewMenuHoldsEachSubmenuOnce) {
    start(project_);
    auto *view = main()->findChild<QMenu *>(QStringLiteral("ViewMenu"));
    ASSERT_NE(view, nullptr);
    // Entries are counted by submenu object name. A missing name reads as 0 from the map and fails
    // the check below, and a second copy reads as 2.
    std::map<QString, int> entries;
    for (QAction *a : view->actions())
        if (a->menu())
            ++entries[a->menu()->objectName()];
    for (const char *name : {"viewRunLog", "viewRunOutflow", "viewElementSummary", "viewTimeSeriesTable",
                             "viewElementGraph", "viewFlowStageGraph", "viewCurveGraph"}) {
        EXPECT_EQ(entries[QString::fromUtf8(name)], 1) << name;
        // Counting all QMenu children with the name also catches a copy of the submenu that sits
        // outside the View menu.
        EXPECT_EQ(main()->findChildren<QMenu *>(QString::fromUtf8(name)).size(), 1) << name;
    }
}

TEST_F(ResultPlotsMenu, ElementGraphEntriesOpenEachElementsResultsGraphOnce) {
    computeExample();
    EXPECT_TRUE(hasElementWindowOpener(ElementWindow::ResultsGraph));
    // Each element's entry is triggered twice. The count of its plot dialogs must be 1 after the
    // first trigger and still 1 after the second.
    for (const char *name : {"Upper Cedar", "Cedar Lake", "Forks Junction", "Outlet"}) {
        QAction *graph = entry("viewElementGraph", QString::fromUtf8(name));
        ASSERT_NE(graph, nullptr) << name;
        graph->trigger();
        plat::kit::processEvents();
        ASSERT_EQ(opened("PlotDialog", name).size(), 1u) << name;
        // Chosen again, the open graph is raised.
        entry("viewElementGraph", QString::fromUtf8(name))->trigger();
        plat::kit::processEvents();
        EXPECT_EQ(opened("PlotDialog", name).size(), 1u) << name;
    }
    auto *lake = qobject_cast<PlotDialog *>(opened("PlotDialog", "Cedar Lake").front());
    ASSERT_TRUE(lake && lake->window() && lake->window()->page());
    // The first graph on the page carries the header lines, and their text is compared exactly,
    // including the spacing after "Run:".
    auto *graph = dynamic_cast<PanelGraph *>(lake->window()->page()->graphAt(0));
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->locationLine(), "Basin: Cedar Creek");
    EXPECT_EQ(graph->runLine(), "Run:   Storm Run");
}

TEST_F(ResultPlotsMenu, FlowAndStageEntriesOpenTheElementsPlotDialog) {
    computeExample();
    QAction *reach = entry("viewFlowStageGraph", QStringLiteral("Cedar Reach"));
    ASSERT_NE(reach, nullptr);
    reach->trigger();
    plat::kit::processEvents();
    ASSERT_EQ(opened("SelectionPlotDialog", "Cedar Reach").size(), 1u);
    QorDialog *dialog = opened("SelectionPlotDialog", "Cedar Reach").front();
    EXPECT_EQ(dialog->title(), "Cedar Reach");
    EXPECT_NE(dialog->findItem(QStringLiteral("Selection1")), nullptr);
    // Closing the basin model closes the dialog.
    app_->projectManager()->currentProject()->closeBasinModel();
    plat::kit::processEvents();
    EXPECT_TRUE(opened("SelectionPlotDialog", "Cedar Reach").empty());
}

TEST_F(ResultPlotsMenu, SoilMoistureGraphEntryOpensThePlotOfTheSoilMoistureSubbasin) {
    // Upper Cedar made a soil-moisture subbasin on a unit of one groundwater layer.
    const std::string file = home_ + "/CedarCreek/CedarCreek.basin";
    std::string basin = windows_test::readText(file);
    const std::string loss = "     LossRate: Initial+Constant\n"
                             "     Percent Impervious Area: 2\n"
                             "     Initial Loss: 0.8\n"
                             "     Constant Loss Rate: 0.12\n";
    // The exact loss block must be found in the basin file, otherwise the test stops here rather
    // than running against an unchanged basin.
    const size_t at = basin.find(loss);
    ASSERT_NE(at, std::string::npos);
    basin.replace(at, loss.size(),
                  "     LossRate: Soil Moisture Account\n     Soil Moisture Unit: Loam\n"
                  "     Initial Canopy Storage Percent: 0\n     Initial Surface Storage Percent: 0\n"
                  "     Initial Soil Storage Percent: 40\n     Initial Gw1 Storage Percent: 30\n");
    // Adds a unit named Loam, the same name the subbasin now refers to, with a single groundwater
    // layer.
    basin += "\nSoil Moisture Unit: Loam\n     Canopy Storage Capacity: 0.2\n"
             "     Surface Storage Capacity: 0.4\n     Soil Storage Capacity: 4\n"
             "     Soil Tension Storage Capacity: 1.5\n     Soil Maximum Infiltration Rate: 0.3\n"
             "     Soil Maximum Percolation Rate: 0.15\n     Groundwater Layer: 1\n"
             "     Groundwater Storage Capacity: 2\n     Groundwater Maximum Percolation Rate: 0.08\n"
             "     Groundwater Storage Coefficient: 20\nEnd:\n";
    // The file is written before computeExample, so the project that start() opens reads the
    // changed basin.
    windows_test::writeText(file, basin);
    computeExample();
    // This graph is a main-window action found by its name rather than a submenu entry. The dialog
    // it opens is keyed " ", not by an element name.
    QAction *graph = action(QStringLiteral("viewSmaGraphMenu"));
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->isEnabled());
    graph->trigger();
    plat::kit::processEvents();
    ASSERT_EQ(opened("SmaPlotDialog", " ").size(), 1u);
    QorDialog *plot = opened("SmaPlotDialog", " ").front();
    auto *menu = qobject_cast<QComboBox *>(plot->findItem(QStringLiteral("SubbasinMenu")));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->currentText(), QStringLiteral("Upper Cedar"));
}

TEST_F(ResultPlotsMenu, CurveGraphEntryOpensTheLakesCurve) {
    computeExample();
    // The curve entry is named after its curve, but the dialog it opens is keyed by the lake's
    // name, "Cedar Lake".
    QAction *lake = entry("viewCurveGraph", QStringLiteral("Cedar Lake Storage Curve"));
    ASSERT_NE(lake, nullptr);
    lake->trigger();
    plat::kit::processEvents();
    ASSERT_EQ(opened("PlotDialog", "Cedar Lake").size(), 1u);
    auto *plot = qobject_cast<PlotDialog *>(opened("PlotDialog", "Cedar Lake").front());
    ASSERT_TRUE(plot && plot->window());
    auto *graph = dynamic_cast<PanelGraph *>(plot->window()->page()->graphAt(0));
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->centredText(), "Reservoir");
}

} // namespace
