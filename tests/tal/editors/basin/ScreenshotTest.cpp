// Opens the basin editors on a real display (Xvfb in the build), reached the way a user
// reaches them, and saves each as build/screenshots/<window>.png.
#include "BasinEditorsTestSupport.h"
#include "tests/support/ScreenshotSupport.h"

#include "tal/editors/basin/SubbasinEditor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTabWidget>
#include <QWindow>

#include <set>

using namespace tal;
using screenshot_test::save;
using screenshot_test::waitExposed;

namespace {

using Screenshot = basin_test::BasinFixture;

// The test fails at once under the offscreen platform, because it needs a real display. Each save
// call writes the window's image under the name it is given.
TEST_F(Screenshot, BasinEditorsOnTheDisplay) {
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    startCedarCreek();
    basined::BasinSetupDialog *setup = openSetup();
    save(setup, "bmSetupDialog");

    QorDialog *subbasin = openEditor("Pine Fork", "beSubbasinDialog", "Pine Fork");
    save(subbasin, "beSubbasinDialog");
    auto *notebook = qobject_cast<QTabWidget *>(subbasin->findItem(QStringLiteral("beSubbasinNotebook")));
    ASSERT_NE(notebook, nullptr);
    // Tabs 1 and 2 of the subbasin notebook are saved as the transform and baseflow images, and
    // the subbasin editor is closed before the next editors open.
    notebook->setCurrentIndex(1);
    save(subbasin, "beSubbasinDialog-transform");
    notebook->setCurrentIndex(2);
    save(subbasin, "beSubbasinDialog-baseflow");
    subbasin->close();

    save(openEditor("Forks Junction", "beJunctionDialog"), "beJunctionDialog");
    save(openEditor("Outlet", "beSinkDialog"), "beSinkDialog");
    save(openEditor("Cedar Lake", "beReservoirRouteDialog"), "beReservoirRouteDialog");
    // The attributes dialog is opened through its menu action and then looked up by name among the
    // open dialogs.
    trigger(QStringLiteral("editBMAttributesMenu"));
    save(openDialog("basinAttributesDialog"), "basinAttributesDialog");
}

} // namespace
