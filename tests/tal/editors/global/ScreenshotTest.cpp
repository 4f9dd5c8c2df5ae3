// Opens every routing and baseflow global editor on a real display (Xvfb in the build),
// reached from the basin setup window with two elements of its method, and saves each as
// build/screenshots/<window>.png.
#include "GlobalTestSupport.h"
#include "tests/support/ScreenshotSupport.h"

#include "tal/basin/Reach.h"
#include "tal/basin/Subbasin.h"

#include <QGuiApplication>

using namespace tal;
using namespace tal::globaled;
using screenshot_test::save;

namespace {

// Adds nothing to GlobalFixture; it only names the test suite.
class Screenshot : public global_test::GlobalFixture {};

TEST_F(Screenshot, GlobalEditorsOnTheDisplay) {
    // Fails early on the "offscreen" platform, where nothing is drawn to a real display.
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    startCedarCreek();
    BasinManager *b = basin();
    // Added once, before the loop, so every routing shot has two reaches.
    ASSERT_NE(b->addElement("Birch Reach", 2, 260.0, 150.0, 0.0, 0.0), nullptr);
    struct Shot {
        MethodSlot slot;
        int code;
        const char *launcher;
        const char *dialog;
    };
    // Each shot names the slot whose two elements get the code, the setup menu command, and the
    // window to capture.
    const Shot shots[] = {
        {MethodSlot::Routing, 503, "bm_mmDEdRRMusk", "bmMuskingumDialog"},
        {MethodSlot::Routing, 505, "bm_mmDEdRRMCStd", "bmMuskCungeStdDialog"},
        {MethodSlot::Routing, 504, "bm_mmDEdRRLag", "bmLagRouteDialog"},
        {MethodSlot::Routing, 508, "bm_mmDEdRRKinWave", "bmKinWaveRouteDialog"},
        {MethodSlot::Baseflow, 402, "bm_mmDEdBaseflowRecession", "bmRecessionDialog"},
        {MethodSlot::Baseflow, 403, "bm_mmDEdBaseflowMonthly", "bmMonthlyBaseflowDialog"},
        {MethodSlot::Baseflow, 404, "bm_mmDEdBaseflowLinearReservoir", "bmLinearReservoirBaseflowDialog"},
        {MethodSlot::Baseflow, 405, "bm_mmDEdBaseflowBoundedRecession", "bmBoundedRecessionDialog"},
        {MethodSlot::Routing, 506, "bm_mmDEdRRMC8Pt", "bmMC8PtDialog"},
        {MethodSlot::Routing, 507, "bm_mmDEdRRModPuls", "bmModPulsRouteDialog"},
    };
    QorDialog *setup = openSetup();
    ASSERT_NE(setup, nullptr);
    for (const Shot &shot : shots) {
        // Each pass overwrites the method of the same two elements; the other slot's elements keep
        // whatever an earlier pass set.
        if (shot.slot == MethodSlot::Routing) {
            for (const char *name : {"Cedar Reach", "Birch Reach"})
                dynamic_cast<Reach *>(b->getElement(name))->setRoutingMethod(shot.code);
        } else {
            for (const char *name : {"Upper Cedar", "Pine Fork"})
                dynamic_cast<Subbasin *>(b->getElement(name))->setBaseflowMethod(shot.code);
        }
        // Unlike openFromSetup, the command is pressed without first checking that it is enabled.
        press(setup, shot.launcher);
        QorDialog *editor = openDialog(shot.dialog);
        ASSERT_NE(editor, nullptr) << shot.dialog;
        save(editor, shot.dialog);
        // Closed before the next press, so openDialog finds only the window just opened.
        editor->close();
    }
}

} // namespace
