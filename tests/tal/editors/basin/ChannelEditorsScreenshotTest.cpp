// Opens the kinematic-wave channels and cross-section editors on a real display (Xvfb in the
// build), reached from the subbasin editor the way a user reaches them, and saves each as
// build/screenshots/<window>.png.
#include "BasinEditorsTestSupport.h"
#include "tests/support/ScreenshotSupport.h"

#include "tal/basin/Subbasin.h"
#include "tal/methods/KinematicWaveTransform.h"

#include <QAbstractButton>
#include <QGuiApplication>

using namespace tal;
using screenshot_test::save;

namespace {

using Screenshot = basin_test::BasinFixture;

// Screenshots need a real window system, so the test fails at once on the offscreen platform.
TEST_F(Screenshot, ChannelEditorsOnTheDisplay) {
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    startCedarCreek();
    auto *pine = dynamic_cast<Subbasin *>(basin()->getElement("Pine Fork"));
    ASSERT_NE(pine, nullptr);
    // setTransformMethod returns the method it installed; the cast is null when that is not a
    // kinematic-wave transform.
    auto *kw = dynamic_cast<KinematicWaveTransform *>(pine->setTransformMethod(KinematicWaveTransform::kCode));
    ASSERT_NE(kw, nullptr);
    kw->setRouteWithMuskingumCunge(1);
    KinematicWaveChannel collector;
    collector.length = PrecisionNumber(1200.0, 0);
    collector.slope = PrecisionNumber(0.02, 2);
    collector.manningsN = PrecisionNumber(0.05, 2);
    collector.width = PrecisionNumber(3.0, 0);
    collector.sideSlope = PrecisionNumber(1.5, 1);
    collector.contributingArea = PrecisionNumber(0.4, 1);
    // Channel index 1 is the first collector and index 3 is the main channel, the indices the
    // channel tests read back. The main channel's shape 3 is the one they find written as Eight
    // Point.
    kw->setChannel(1, collector, 1);
    KinematicWaveChannel main;
    main.length = PrecisionNumber(6000.0, 0);
    main.slope = PrecisionNumber(0.004, 3);
    main.manningsN = PrecisionNumber(0.035, 3);
    main.shape = 3;
    kw->setChannel(3, main, 1);
    kw->setLeftOverbankManningsN("0.06");
    kw->setMainChannelManningsN("0.035");
    kw->setRightOverbankManningsN("0.07");
    // Eight station/elevation pairs fill the whole cross section, so the editor shows no empty
    // rows.
    PrecisionNumberArray xs, ys;
    const double stations[] = {0, 50, 100, 110, 130, 140, 190, 240};
    const double elevations[] = {20, 12, 10, 2, 2, 10, 12, 20};
    for (int i = 0; i < 8; ++i) {
        xs.at(i) = PrecisionNumber(stations[i], 0);
        ys.at(i) = PrecisionNumber(elevations[i], 0);
    }
    kw->setCrossSection(xs, ys);

    // The editor is keyed by the element's name, and so are the part editors opened from it.
    QorDialog *editor = openEditor("Pine Fork", "beSubbasinDialog", "Pine Fork");
    ASSERT_NE(editor, nullptr);
    press(editor, "beSubTransKWEditChannelsButton");
    QorDialog *channels = openDialog("beChannelsDialog", "Pine Fork");
    ASSERT_NE(channels, nullptr);
    // Captured before the cross-section editor opens, so that window is not in front of this one.
    save(channels, "beChannelsDialog");
    press(channels, "beChannelsEdit8PtButton");
    QorDialog *section = openDialog("be8PtCrossSectionDialog", "Pine Fork");
    ASSERT_NE(section, nullptr);
    save(section, "be8PtCrossSectionDialog");
}

} // namespace
