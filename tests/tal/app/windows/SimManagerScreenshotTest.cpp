// The Simulation Manager, its run configuration and the run properties on a real display
// (Xvfb in the build), saved as build/screenshots/<window>.png.
#include "WindowsTestSupport.h"
#include "tests/support/ScreenshotSupport.h"

#include "tal/app/CsSimManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/project/Run.h"

#include <QGuiApplication>
#include <QTableWidget>
#include <QTabWidget>

using namespace tal;
using screenshot_test::save;

namespace {

using Screenshot = windows_test::ProgramFixture;

TEST_F(Screenshot, SimulationManagerWindowsOnTheDisplay) {
    // The saved images need a real display, so the offscreen platform is refused.
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    start(project_);
    Project *project = app_->projectManager()->currentProject();
    ASSERT_NE(project, nullptr);
    trigger(QStringLiteral("toolsSimulationManagerMenu"));
    auto *manager = qobject_cast<CsSimManagerDialog *>(openDialog("csSimulationManagerDialog"));
    ASSERT_NE(manager, nullptr);
    QTableWidget *runs = manager->table();
    // At least one run must be listed; row 0 is selected so the screenshot shows a selected run.
    ASSERT_GE(runs->rowCount(), 1);
    runs->selectRow(0);
    save(manager, "csSimulationManagerDialog");

    manager->commandSpace()->issue(QStringLiteral("csSimManagerNewRunMenu"));
    QorDialog *config = openDialog("csRunConfigurationDialog");
    ASSERT_NE(config, nullptr);
    // The first row of each of the three model tables is selected, so the image shows a picked
    // basin, met and control model. The cast is not checked, so each table must exist under its
    // name.
    for (const char *table : {"csRunConfigBasinIdTable", "csRunConfigPrecipIdTable", "csRunConfigControlIdTable"})
        qobject_cast<QTableWidget *>(config->findItem(QString::fromUtf8(table)))->selectRow(0);
    save(config, "csRunConfigurationDialog");
    // The new-run dialog counts as modified, so closing it asks a question; Cancel is queued so it
    // closes without adding a run.
    answerer.answers = {QStringLiteral("Cancel")};
    config->close();

    // The project's first run gets a flow ratio and a start-state name. A ratio type other than
    // none brings the ratio page into the properties dialog, and a start-state name brings the
    // start-states page.
    tal::Run *storm = project->runManager().runs().front().get();
    storm->setRatioType(kRatioFlow);
    storm->setRatio("0.8");
    storm->setStartStateName("Wet Start");
    storm->setStartStateDescription("After the spring rains");
    storm->setSaveStateName("End State");
    manager->commandSpace()->issue(QStringLiteral("csSimManagerPropertiesButton"));
    QorDialog *properties = openDialog("csRunPropertiesDialog");
    ASSERT_NE(properties, nullptr);
    save(properties, "csRunPropertiesDialog");
    auto *notebook = qobject_cast<QTabWidget *>(properties->findItem(QStringLiteral("Notebook")));
    ASSERT_NE(notebook, nullptr);
    // The ratio page is made current and saved as a second image of the same dialog.
    notebook->setCurrentWidget(properties->findItem(QStringLiteral("RatioPage")));
    save(properties, "csRunPropertiesDialog-ratio");
    properties->close();
}

} // namespace
