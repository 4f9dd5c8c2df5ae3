// Opens every loss-method global editor on a real display (Xvfb in the build), reached from the
// basin setup window with two subbasins of its method, and saves each as
// build/screenshots/<window>.png; the deficit editor also with its monthly page shown.
#include "GlobalTestSupport.h"
#include "tests/support/ScreenshotSupport.h"

#include "tal/basin/Subbasin.h"
#include "tal/methods/SMALoss.h"
#include "tal/methods/SoilMoistureUnit.h"
#include "tal/methods/SoilMoistureUnitList.h"

#include <QGuiApplication>
#include <QTabWidget>

using namespace tal;
using screenshot_test::save;

namespace {

// Adds nothing to GlobalFixture; it only names the test suite.
class LossScreenshot : public global_test::GlobalFixture {};

TEST_F(LossScreenshot, LossEditorsOnTheDisplay) {
    // The "offscreen" platform has no real display; the test stops here rather than save empty
    // images.
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    startCedarCreek();
    SoilMoistureUnitList *units = currentSoilMoistureUnits();
    ASSERT_NE(units, nullptr);
    // A single unit, Loam, with canopy, surface and soil capacities set, so the SMA editors have
    // unit values to show.
    SoilMoistureUnit *loam = units->createUnit("Loam");
    ASSERT_NE(loam, nullptr);
    loam->setSoilParameter(SoilMoistureUnit::kCanopyCapacity, "0.25");
    loam->setSoilParameter(SoilMoistureUnit::kSurfaceCapacity, "0.5");
    loam->setSoilParameter(SoilMoistureUnit::kSoilCapacity, "4");
    struct Shot {
        int code;
        const char *launcher;
        const char *dialog;
    };
    // Each shot pairs a loss code with its setup menu command and its window name; the same two
    // subbasins are switched to each code in turn.
    const Shot shots[] = {
        {203, "bm_mmDEdLRInit", "bmInitConstDialog"},
        {204, "bm_mmDEdLRSCS", "bmSCSCurveDialog"},
        {207, "bm_mmDEdLRGriddedSCS", "bmGriddedSCSCurveDialog"},
        {205, "bm_mmDEdLRGreen", "bmGreenAmptDialog"},
        {206, "bm_mmDEdLRDefConst", "bmDeficitConstantDialog"},
        {208, "bm_mmDEdLRSMA", "bmSMALossRateDialog"},
        {209, "bm_mmDEdLRGriddedSMA", "bmGriddedSMALossDialog"},
    };
    QorDialog *setup = openSetup();
    ASSERT_NE(setup, nullptr);
    for (const Shot &shot : shots) {
        for (const char *name : {"Upper Cedar", "Pine Fork"}) {
            auto *subbasin = dynamic_cast<Subbasin *>(basin()->getElement(name));
            ASSERT_NE(subbasin->setLossRateMethod(shot.code), nullptr) << shot.code;
            // Whenever the new loss method is an SMALoss, it is given Loam, so its editor finds a
            // unit the project has.
            if (auto *sma = dynamic_cast<SMALoss *>(subbasin->lossRate()))
                sma->setSoilMoistureUnit("Loam");
        }
        // Notices left from the previous shot are drained before each press; the result is not
        // used.
        takeNotices();
        press(setup, shot.launcher);
        QorDialog *editor = openDialog(shot.dialog);
        ASSERT_NE(editor, nullptr) << shot.dialog;
        save(editor, shot.dialog);
        // Only the deficit editor has this notebook, so only it gets a second picture, with its
        // monthly page shown.
        if (auto *notebook = qobject_cast<QTabWidget *>(editor->findItem(QStringLiteral("bmDefConstNotebook")))) {
            notebook->setCurrentIndex(1);
            save(editor, "bmDeficitConstantDialog-monthly");
        }
        editor->close();
    }
}

} // namespace
