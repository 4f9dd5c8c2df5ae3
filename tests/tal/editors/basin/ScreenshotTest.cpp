// Opens the basin editors on a real display (Xvfb in the build), reached the way a user
// reaches them, and saves each as build/screenshots/<window>.png.
#include "BasinEditorsTestSupport.h"

#include "tal/editors/basin/SubbasinEditor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTabWidget>
#include <QWindow>

#include <set>

using namespace tal;

namespace {

using Screenshot = basin_test::BasinFixture;

void waitExposed(QWidget *window) {
    QElapsedTimer clock;
    clock.start();
    while (!(window->windowHandle() && window->windowHandle()->isExposed()) && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void save(QWidget *window, const char *name) {
    ASSERT_NE(window, nullptr) << name;
    waitExposed(window);
    ASSERT_TRUE(window->windowHandle() && window->windowHandle()->isExposed()) << name;
    const QString folder = QStringLiteral(QOR_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString file = folder + QLatin1Char('/') + QString::fromUtf8(name) + QStringLiteral(".png");
    QFile::remove(file);
    ASSERT_TRUE(plat::kit::saveWindowImage(window, file)) << name;
    const QImage shot(file);
    ASSERT_FALSE(shot.isNull()) << name;
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 3u) << name;
}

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
    notebook->setCurrentIndex(1);
    save(subbasin, "beSubbasinDialog-transform");
    notebook->setCurrentIndex(2);
    save(subbasin, "beSubbasinDialog-baseflow");
    subbasin->close();

    save(openEditor("Forks Junction", "beJunctionDialog"), "beJunctionDialog");
    save(openEditor("Outlet", "beSinkDialog"), "beSinkDialog");
    save(openEditor("Cedar Lake", "beReservoirRouteDialog"), "beReservoirRouteDialog");
    trigger(QStringLiteral("editBMAttributesMenu"));
    save(openDialog("basinAttributesDialog"), "basinAttributesDialog");
}

} // namespace
