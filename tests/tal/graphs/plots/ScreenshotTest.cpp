// The result plots on a virtual display: each window opened on the computed example (one
// subbasin made a soil-moisture subbasin), shown, and saved to build/screenshots/<window>.png
// for a look by eye; the saved image must show a graph, not a blank box.
#include "PlotsTestSupport.h"

#include "platform/kit/Kit.h"
#include "tal/basin/BasinManager.h"
#include "tal/graphs/CurvePlots.h"
#include "tal/graphs/ElementPlots.h"
#include "tal/graphs/FlowStagePlots.h"
#include "tal/graphs/SmaPlotDialog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QWindow>

#include <set>

namespace tal {
namespace {

// Only the first initial+constant loss block is replaced, by a soil-moisture loss that names the
// unit Loam. A Loam unit with two groundwater layers is then appended. If the block is absent, the
// basin is left unchanged, and the SMA plot later finds no subbasin to show.
void smaSubbasin(std::string &basin) {
    const std::string loss = "     LossRate: Initial+Constant\n"
                             "     Percent Impervious Area: 2\n"
                             "     Initial Loss: 0.8\n"
                             "     Constant Loss Rate: 0.12\n";
    const size_t at = basin.find(loss);
    if (at == std::string::npos)
        return;
    basin.replace(at, loss.size(),
                  "     LossRate: Soil Moisture Account\n     Soil Moisture Unit: Loam\n"
                  "     Initial Canopy Storage Percent: 0\n     Initial Surface Storage Percent: 0\n"
                  "     Initial Soil Storage Percent: 40\n     Initial Gw1 Storage Percent: 30\n"
                  "     Initial Gw2 Storage Percent: 50\n");
    basin += "\nSoil Moisture Unit: Loam\n     Canopy Storage Capacity: 0.2\n"
             "     Surface Storage Capacity: 0.4\n     Soil Storage Capacity: 4\n"
             "     Soil Tension Storage Capacity: 1.5\n     Soil Maximum Infiltration Rate: 0.3\n"
             "     Soil Maximum Percolation Rate: 0.15\n     Groundwater Layer: 1\n"
             "     Groundwater Storage Capacity: 2\n     Groundwater Maximum Percolation Rate: 0.08\n"
             "     Groundwater Storage Coefficient: 20\n     Groundwater Layer: 2\n"
             "     Groundwater Storage Capacity: 3\n     Groundwater Maximum Percolation Rate: 0.02\n"
             "     Groundwater Storage Coefficient: 100\nEnd:\n";
}

// Samples every third pixel along both axes, so a 300 x 300 image gives 100 x 100 = 10000 samples,
// and counts the distinct RGB values. A blank box yields only a handful.
int distinctColours(const QImage &image) {
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

class Screenshot : public plots_test::ExamplePlots {
protected:
    // Waits up to 10 s for the window to be exposed, sleeping 100 ms per round for new events.
    // Twenty further 20 ms rounds let painting finish. An old file is removed so that a stale
    // image cannot pass. Closing and settling leave the next window alone on the display.
    void save(QorDialog *dialog, const QString &name) {
        ASSERT_NE(dialog, nullptr) << name.toStdString();
        dialog->raise();
        QElapsedTimer clock;
        clock.start();
        while (!(dialog->windowHandle() && dialog->windowHandle()->isExposed()) && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
        ASSERT_TRUE(dialog->windowHandle() && dialog->windowHandle()->isExposed()) << name.toStdString();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // QOR_SCREENSHOT_DIR is a build-time macro; mkpath creates the folder when it is missing.
        const QString folder = QStringLiteral(QOR_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        QFile::remove(file);
        ASSERT_TRUE(plat::kit::saveWindowImage(dialog, file)) << name.toStdString();
        const QImage shot(file);
        ASSERT_FALSE(shot.isNull());
        // More than 8 sampled colours is taken as a drawn graph rather than an empty frame.
        EXPECT_GT(distinctColours(shot), 8) << name.toStdString();
        dialog->close();
        plots_test::settle();
    }
};

TEST_F(Screenshot, ResultPlotsOnTheDisplay) {
    // Exposure and window images need a real display, which the offscreen platform does not give.
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    // Computing with one SMA subbasin gives openSmaPlot a result to draw; all other windows use
    // the same computed run.
    openAndCompute(smaSubbasin);
    BasinManager *basin = project_->currentBasinModel();
    const PlotSource source = plotSourceOf(*basin, "Storm Run");
    // The outlet's hydrograph at the size it opens at (500 x 400): legend, header and mark
    // must read at that size.
    save(viewElementResults(*basin->getElement("Outlet"), source), QStringLiteral("PlotDialog-Outlet"));
    save(viewElementResults(*basin->getElement("Cedar Lake"), source), QStringLiteral("PlotDialog-Reservoir"));
    save(viewElementResults(*basin->getElement("Pine Fork"), source), QStringLiteral("PlotDialog-Subbasin"));
    save(viewElementResults(*basin->getElement("Forks Junction"), source), QStringLiteral("PlotDialog-Junction"));
    // The flow-stage plot is saved under the name SelectionPlotDialog.
    save(viewFlowStagePlot(*basin->getElement("Forks Junction"), source), QStringLiteral("SelectionPlotDialog"));
    // openSmaPlot returns null when no SMA result exists; save's ASSERT_NE then names the window
    // that failed.
    save(openSmaPlot("Storm Run"), QStringLiteral("SmaPlotDialog"));
    // Reservoir curves take the basin's unit system, not the run's plot source.
    save(plotReservoirCurves(*basin->getElement("Cedar Lake"), basin->unitSystem()),
         QStringLiteral("PlotDialog-ReservoirCurve"));
}

} // namespace
} // namespace tal
