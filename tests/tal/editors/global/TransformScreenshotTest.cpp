// Opens every transform global editor and the subbasin area editor on a real display (Xvfb in
// the build), reached from the basin setup window with two subbasins of its method, and saves
// each as build/screenshots/<window>.png.
#include "GlobalTestSupport.h"
#include "tests/support/ScreenshotSupport.h"

#include "tal/basin/Subbasin.h"
#include "tal/paireddata/PairedDataManager.h"

#include <QGuiApplication>
#include <QRadioButton>
#include <QTabWidget>

using namespace tal;
using screenshot_test::save;

namespace {

using TransformScreenshot = global_test::GlobalFixture;

// The offscreen platform paints no real pixels, so the test stops at once with a message rather
// than saving blank images.
TEST_F(TransformScreenshot, TransformEditorsOnTheDisplay) {
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    startCedarCreek();
    BasinManager *b = basin();
    b->setEnableFlowRatio(1);
    // Two tables of kind 1 and two of kind 2 are added before any editor opens, so they exist when
    // the editors are reached.
    for (const char *name : {"Unit Graph A", "Unit Graph B"})
        currentPairedDataManager()->addTable(name, 1);
    for (const char *name : {"S-Graph A", "S-Graph B"})
        currentPairedDataManager()->addTable(name, 2);
    // code is the transform method set on the subbasins, with 0 meaning leave them as they are.
    // launcher is the button pressed in the setup window. dialog is both the editor's object name
    // and the name of its image.
    struct Shot {
        int code;
        const char *launcher;
        const char *dialog;
    };
    const Shot shots[] = {
        {303, "bm_mmDEdUHClark", "bmClarkUHDialog"},     {302, "bm_mmDEdUHSnyder", "bmSnyderUHDialog"},
        {304, "bm_mmDEdUHSCS", "bmSCSUHDialog"},         {305, "bm_mmDEdUHInputOrd", "bmSpecUHOrdsDialog"},
        {308, "bm_mmDEdSGraph", "bmSGraphDialog"},       {306, "bm_mmDEdUHModClark", "bmModClarkDialog"},
        {307, "bm_mmDEdUHKW", "bmKinWaveDialog"},        {0, "bm_mmDEdBaseFlow", "bmAreaBaseFlowDialog"},
    };
    QorDialog *setup = openSetup();
    ASSERT_NE(setup, nullptr);
    for (const Shot &shot : shots) {
        // Only gridded subbasins take ModClark.
        if (shot.code == 306) {
            // The two new gridded elements stay in the basin for the later shots. 306 appears once
            // in the table, so they are added only once.
            b->addElement("Upper Grid", 9, 500.0, 100.0, 0.0, 0.0);
            b->addElement("Lower Grid", 9, 500.0, 300.0, 0.0, 0.0);
        } else if (shot.code) {
            // Both named subbasins get the method, so the editor has two subbasins of that method
            // to show.
            for (const char *name : {"Upper Cedar", "Pine Fork"})
                dynamic_cast<Subbasin *>(b->getElement(name))->setTransformMethod(shot.code);
        }
        press(setup, shot.launcher);
        QorDialog *editor = openDialog(shot.dialog);
        ASSERT_NE(editor, nullptr) << shot.dialog;
        save(editor, shot.dialog);
        // Only the kinematic wave editor gets a second image: its second tab with the main channel
        // chosen.
        if (shot.code == 307) {
            // The channels page, main channel.
            editor->findChild<QTabWidget *>(QStringLiteral("bm_kinWaveNotebook"))->setCurrentIndex(1);
            editor->findChild<QRadioButton *>(QStringLiteral("Main_Channel"))->setChecked(true);
            save(editor, "bmKinWaveDialog-channels");
        }
        // Each editor is closed before the next launcher is pressed.
        editor->close();
    }
}

} // namespace
