// Opens the global editors and the soil-moisture-unit dialogs on a real display (Xvfb in the
// build), reached the way a user reaches them, and saves each as build/screenshots/<window>.png.
#include "SmaUnitTestSupport.h"
#include "tests/support/ScreenshotSupport.h"

#include <QGuiApplication>

using namespace tal;
using screenshot_test::save;

namespace {

using SmaUnitScreenshot = sma_test::SmaUnitFixture;

TEST_F(SmaUnitScreenshot, SoilMoistureUnitWindowsOnTheDisplay) {
    // Without a real display there is nothing to capture, so the test fails at once.
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    startCedarCreek();
    makeUnits({"Clay Loam", "Sandy Loam", "Silt"});
    // unit(i) gets values[i]: canopy capacity, soil capacity and percolation rate; the canopy
    // value is reused as tension capacity, e.g. 0.25 for both on the third unit.
    const char *values[][3] = {{"0.3", "4.5", "0.05"}, {"0.2", "3.1", "0.4"}, {"0.25", "5.2", "0.02"}};
    for (int i = 0; i < 3; ++i) {
        SoilMoistureUnit *unit = units()->unit(i);
        unit->setSoilParameter(SoilMoistureUnit::kCanopyCapacity, values[i][0]);
        unit->setSoilParameter(SoilMoistureUnit::kSoilCapacity, values[i][1]);
        unit->setSoilParameter(SoilMoistureUnit::kTensionCapacity, values[i][0]);
        unit->setSoilParameter(SoilMoistureUnit::kPercolationRate, values[i][2]);
    }
    BmSmaUnitEditorDialog *editor = openEditor();
    save(editor, "bmSmaUnitEditorDialog");
    // Page 2 is saved as the "-soil" picture.
    choosePage(editor, 2);
    save(editor, "bmSmaUnitEditorDialog-soil");
    press(editor, "EditETButton");
    // Each sub-dialog is captured and closed before the next button press, so one window does not
    // cover the next.
    save(openDialog("bmSmaUnitETDialog"), "bmSmaUnitETDialog");
    openDialog("bmSmaUnitETDialog")->close();
    press(editor, "bm_smaEditAddUnit");
    save(openDialog("bmSmaUnitAddDialog"), "bmSmaUnitAddDialog");
    openDialog("bmSmaUnitAddDialog")->close();
    press(editor, "bm_smaEditCopyUnit");
    save(openDialog("bmSmaUnitCopyDialog"), "bmSmaUnitCopyDialog");
    openDialog("bmSmaUnitCopyDialog")->close();
    press(editor, "bm_smaEditDeleteUnit");
    save(openDialog("bmSmaUnitDeleteDialog"), "bmSmaUnitDeleteDialog");
}

} // namespace
