// The map set-up dialogs and the three maps on a real display (Xvfb in the build), reached the
// way a user reaches them, saved as build/screenshots/<window>.png for a look by eye.
#include "MapWindowsTestSupport.h"
#include "tests/support/ScreenshotSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/schematic/SmViewDialog.h"

#include <QGuiApplication>

#include <fstream>
#include <tuple>

using namespace tal;
using screenshot_test::save;

namespace {

using Screenshot = maps_test::MapFixture;

// Each named child must exist, since the ASSERT leaves this helper at the first missing one, and
// must be visible. Its rectangle, mapped into the window's own coordinates, must lie wholly inside
// the window, so a widget clipped at an edge fails.
void expectInside(QWidget* window, const std::vector<const char*>& items) {
    for (const char* name : items) {
        auto* item = window->findChild<QWidget*>(QString::fromUtf8(name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_TRUE(item->isVisible()) << name;
        const QRect place(item->mapTo(window, QPoint(0, 0)), item->size());
        EXPECT_TRUE(window->rect().contains(place)) << name;
    }
}

TEST_F(Screenshot, MapWindowsOnTheDisplay) {
    // The assertion ends the test before any project file below is rewritten.
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    // A map file whose boundary segments carry the subbasins' names (written without blanks,
    // as the map file names segments by one word).
    const std::string dir = home_ + "/CedarCreek/";
    // The find loop searches from the start after each replacement. It still ends, because
    // "UpperCedar" no longer contains "Upper Cedar"; every occurrence is rewritten.
    std::string basin = windows_test::readText(dir + "CedarCreek.basin");
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"Upper Cedar", "UpperCedar"}, {"Lake Shore", "LakeShore"}}) {
        for (size_t at; (at = basin.find(from)) != std::string::npos;) basin.replace(at, from.size(), to);
    }
    // The map file line goes just ahead of the first "End:" in the basin file.
    const size_t end = basin.find("End:");
    basin.insert(end, "     Map File: Cedar.map\n");
    windows_test::writeText(dir + "CedarCreek.basin", basin);
    // The meteorologic model gets the same renames, so the subbasin names it uses match the
    // rewritten basin file.
    std::string met = windows_test::readText(dir + "100-Year_Storm.met");
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"Upper Cedar", "UpperCedar"}, {"Lake Shore", "LakeShore"}}) {
        for (size_t at; (at = met.find(from)) != std::string::npos;) met.replace(at, from.size(), to);
    }
    windows_test::writeText(dir + "100-Year_Storm.met", met);
    // Each segment is a header naming it closed or open, followed by one "x y" pair per line. The
    // two closed boundaries carry the one-word subbasin names.
    windows_test::writeText(dir + "Cedar.map",
                            "MapGeo: BoundaryMap\n"
                            "MapSegment: closed UpperCedar\n40 40\n200 40\n220 170\n40 170\n"
                            "MapSegment: closed LakeShore\n420 180\n580 180\n580 320\n420 320\n"
                            "MapGeo: RiverMap\n"
                            "MapSegment: open Creek\n100 100\n200 150\n400 160\n600 160\n");

    // The project is started before the gages are added, as each gage goes into the current
    // meteorologic model.
    start(project_);
    addGages();
    // Two more gages, so that every gridding method has the points it needs.
    for (const auto& [name, total, x, y] : std::vector<std::tuple<const char*, const char*, double, double>>{
             {"East", "3.2", 560, 120}, {"West", "1.6", 60, 260}}) {
        PrecipGage* gage = project()->currentMetModel()->addGage(name, kTotalStormGage);
        ASSERT_NE(gage, nullptr);
        // A result of 0 is required, so a rejected total stops the test.
        ASSERT_EQ(gage->setTotalPrecipitation(total), 0);
        gage->location().setCanvasXY(x, y);
    }
    trigger(QStringLiteral("viewBasinPropsMenu"));
    QorDialog* props = openDialog("viewBasinPropsDialog");
    ASSERT_NE(props, nullptr);
    expectInside(props, {"viewBasinPropsBasinOptionMenu", "viewBasinPropsPrecipOptionMenu",
                         "viewBasinPropsControlOptionMenu", "viewBasinPropsStartDateText",
                         "viewBasinPropsEndTimeText", "viewBasinPropertyOptionMenu", "viewBasinPropsOKButton"});
    save(props, "viewBasinPropsDialog");
    // The map is made for Initial Loss, and settle() lets the plot window open before it is
    // counted.
    choose(props, "viewBasinPropertyOptionMenu", QStringLiteral("Initial Loss"));
    press(props, "viewBasinPropsOKButton");
    settle();
    auto open = plots(kBasinPropPlotName);
    ASSERT_EQ(open.size(), 1u);
    save(open[0], "SpatialBasinPropPlot");

    doubleClick(kModelListBasin, QStringLiteral("Cedar Creek"));
    settle();
    // The schematic opened by the double-click is found among all open dialogs. If several are
    // open, the last one listed is used.
    SmViewDialog* schematic = nullptr;
    for (QorDialog* d : QorDialog::openDialogs())
        if (auto* s = qobject_cast<SmViewDialog*>(d)) schematic = s;
    ASSERT_NE(schematic, nullptr);
    press(schematic, "ViewGagedPrecip");
    QorDialog* gaged = openDialog("viewGagedPrecipDialog");
    ASSERT_NE(gaged, nullptr);
    expectInside(gaged, {"viewGagedPrecipBasinOptionMenu", "viewGagedPrecipStartDateText",
                         "viewGagedPrecipModeOptionMenu", "viewGagedPrecipRegionOptionMenu",
                         "viewGagedPrecipDimensionOptionMenu", "viewGagedPrecipOKButton"});
    save(gaged, "viewGagedPrecipDialog");
    press(gaged, "viewGagedPrecipOKButton");
    settle();
    open = plots(kGagedPrecipPlotName);
    ASSERT_EQ(open.size(), 1u);
    save(open[0], "SpatialGagedPrecipPlot");

    // The schematic's menu is pressed again to open a fresh set-up dialog, because the OK press
    // closes the previous one.
    press(schematic, "ViewGagedPrecip");
    gaged = openDialog("viewGagedPrecipDialog");
    ASSERT_NE(gaged, nullptr);
    choose(gaged, "viewGagedPrecipDimensionOptionMenu", QStringLiteral("3 Dimensional"));
    press(gaged, "viewGagedPrecipOKButton");
    settle();
    // The 3D map replaces the 2D one rather than opening beside it, so still exactly one gaged
    // plot is expected.
    open = plots(kGagedPrecipPlotName);
    ASSERT_EQ(open.size(), 1u);
    save(open[0], "SpatialGagedPrecipPlot3D");

    // The gridded map is saved with the dialog's default settings. The East and West gages added
    // earlier give the gridding its points.
    press(schematic, "ViewGriddedPrecip");
    QorDialog* grid = openDialog("viewGridPrecipDialog");
    ASSERT_NE(grid, nullptr);
    save(grid, "viewGridPrecipDialog");
    press(grid, "viewGridPrecipOKButton");
    settle();
    open = plots(kGridPrecipPlotName);
    ASSERT_EQ(open.size(), 1u);
    save(open[0], "SpatialGridPrecipPlot");
}

} // namespace
