// The result plots as a user reaches them from the main window: the example project open and
// its run computed, then the View menu's element graph entries.
#include "WindowsTestSupport.h"

#include "platform/kit/Kit.h"
#include "tal/graphs/GraphicsWindowNT.h"
#include "tal/graphs/PanelGraph.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/ElementWindows.h"

#include <QMenu>

using namespace tal;

namespace {

class ResultPlotsMenu : public windows_test::ProgramFixture {
protected:
    void computeExample() {
        start(project_);
        Project *project = app_->projectManager()->currentProject();
        ASSERT_NE(project, nullptr);
        ASSERT_EQ(project->selectRun("Storm Run"), 0);
        ASSERT_EQ(project->computeRun(1), 0);
    }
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
    std::vector<QorDialog *> opened(const char *name, const std::string &key) const {
        std::vector<QorDialog *> found;
        for (QorDialog *d : QorDialog::openDialogs())
            if (d->objectName() == QLatin1String(name) && d->instanceKey() == key)
                found.push_back(d);
        return found;
    }
};

TEST_F(ResultPlotsMenu, ElementGraphEntriesOpenEachElementsResultsGraphOnce) {
    computeExample();
    EXPECT_TRUE(hasElementWindowOpener(ElementWindow::ResultsGraph));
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

} // namespace
