// Opens the reach, rating-table, source, diversion and reference-location windows and the curve
// plots on a real display (Xvfb in the build), reached the way a user reaches them, and saves
// each as build/screenshots/<window>.png.
#include "BasinEditorsTestSupport.h"
#include "tests/support/ScreenshotSupport.h"

#include "tal/basin/Diversion.h"
#include "tal/basin/Reach.h"
#include "tal/basin/Subbasin.h"
#include "tal/editors/basin/ReachEditor.h"
#include "tal/editors/basin/RatingTableEditor.h"
#include "tal/routing/ModifiedPulsRouting.h"
#include "tal/widgets/ElementWindows.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/talGlobal.h"

#include <QGuiApplication>

using namespace tal;
using screenshot_test::save;

namespace {

using Screenshot = basin_test::BasinFixture;

// Sets the text and then marks the cell as modified, so the editor treats the value as typed by a
// user. The mark is set only when talCell returns a cell for that position.
void typeCell(TalTable *t, int row, int column, const std::string &text) {
    t->setCell(row, column, text);
    if (TalTableCell *cell = t->talCell(row, column))
        cell->setModified(1);
}

// Picks an entry in an option menu found by its item name. It then emits activated with the new
// index, so the editor's handler runs as if the user had made the choice. If the menu is missing,
// the ASSERT ends only this helper, not the test.
void elementEditorsScreenshotChoose(QorDialog *editor, const char *menu, const char *entry) {
    auto *m = qobject_cast<TalControlOptionMenu *>(editor->findItem(QString::fromUtf8(menu)));
    ASSERT_NE(m, nullptr);
    m->selectName(entry);
    emit m->activated(m->currentIndex());
}

TEST_F(Screenshot, ElementEditorsOnTheDisplay) {
    // Screenshots need a real window system: under the offscreen platform, windows are never drawn
    // to a display.
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    startCedarCreek();
    // Adds "Spring" and "Mill Race" so the source and diversion windows saved near the end have an
    // element to show.
    ASSERT_NE(basin()->addElement("Spring", 4, 100, 300, 0, 0), nullptr);
    auto *race = static_cast<Diversion *>(basin()->addElement("Mill Race", 6, 300, 300, 0, 0));
    PrecisionNumberArray in, out;
    // Four pairs, for example i = 3 gives inflow 300 and diverted 90, so the diversion window
    // shows a filled table.
    for (int i = 0; i < 4; ++i) {
        in.at(i) = PrecisionNumber(100.0 * i, 0);
        out.at(i) = PrecisionNumber(30.0 * i, 0);
    }
    race->setDiversionTable(in, out);

    // The reach is shot first with the routing method it was loaded with. It is closed before the
    // method is changed, so the reopened editor is built for the new method.
    QorDialog *reach = openEditor("Cedar Reach", "beRoutingReachDialog", "Cedar Reach");
    save(reach, "beRoutingReachDialog");
    reach->close();
    // setRoutingMethod returns the new method object. It is cast to ModifiedPulsRouting so its
    // storage-outflow table can be filled before the editor is reopened.
    auto *puls = static_cast<ModifiedPulsRouting *>(
        static_cast<Reach *>(basin()->getElement("Cedar Reach"))->setRoutingMethod(kRouteModifiedPuls));
    PrecisionNumberArray s, o;
    // Five ascending storage and outflow pairs, so the curve plot has a rising line to draw.
    const double storages[] = {0, 120, 400, 900, 1800};
    const double flows[] = {0, 150, 600, 1400, 3000};
    for (int i = 0; i < 5; ++i) {
        s.at(i) = PrecisionNumber(storages[i], 0);
        o.at(i) = PrecisionNumber(flows[i], 0);
    }
    puls->setStorageOutflowTable(s, o);
    reach = openEditor("Cedar Reach", "beRoutingReachDialog", "Cedar Reach");
    save(reach, "beRoutingReachDialog-modpuls");
    reach->commandSpace()->issue(QStringLiteral("beRRModPulsPlotButton"));
    // The plot window is looked up by type and element name twice: once to save it and once to
    // close it, so it does not stay on screen in later shots.
    save(findOpenDialog("PlotDialog", "Cedar Reach", 0), "modPulsCurveGraph");
    findOpenDialog("PlotDialog", "Cedar Reach", 0)->close();
    // The method is switched through the menu inside the open editor, so each shot shows the panel
    // that the menu choice brings up.
    elementEditorsScreenshotChoose(reach, "be_RRMethodOptionMenu", "be_RRMuskC8MenuItem");
    save(reach, "beRoutingReachDialog-8point");
    elementEditorsScreenshotChoose(reach, "be_RRMethodOptionMenu", "be_RRKinWaveStdMenuItem");
    save(reach, "beRoutingReachDialog-kinematic");
    reach->close();

    QorDialog *reservoir = openEditor("Cedar Lake", "beReservoirRouteDialog");
    reservoir->commandSpace()->issue(QStringLiteral("be_resRoutePlotButton"));
    save(findOpenDialog("PlotDialog", "Cedar Lake", 0), "reservoirCurveGraph");
    findOpenDialog("PlotDialog", "Cedar Lake", 0)->close();
    reservoir->close();

    // The cells are typed and saved before Apply, so the shot shows the entered values. Apply then
    // writes the table to the element, which the plot window needs for its data.
    auto *rating = basined::openRatingTableEditor("Forks Junction");
    ASSERT_NE(rating, nullptr);
    const char *stages[] = {"0", "1.5", "3", "4.5"};
    const char *discharges[] = {"0", "400", "1500", "3600"};
    for (int r = 0; r < 4; ++r) {
        typeCell(rating->table(), r, 0, stages[r]);
        typeCell(rating->table(), r, 1, discharges[r]);
    }
    save(rating, "beRatingTableDialog");
    rating->commandSpace()->issue(QStringLiteral("be_ratingTableApplyButton"));
    rating->commandSpace()->issue(QStringLiteral("be_ratingTablePlotButton"));
    save(findOpenDialog("PlotDialog", "Forks Junction", 0), "ratingCurveGraph");
    findOpenDialog("PlotDialog", "Forks Junction", 0)->close();
    rating->close();

    // These two editors are saved and left open; nothing later depends on them being closed.
    save(openEditor("Spring", "beSourceDialog"), "beSourceDialog");
    save(openEditor("Mill Race", "bmDiversionDialog"), "bmDiversionDialog");
    basined::BasinSetupDialog *setup = openSetup();
    // The reference-location window is reached through the setup window's launcher command, as a
    // user would reach it.
    press(setup, "bm_mmDEdFlows");
    save(openDialog("bmRefLocationsDialog"), "bmRefLocationsDialog");

    auto *pine = static_cast<Subbasin *>(basin()->getElement("Pine Fork"));
    // Both methods are set on the model before the editor opens, so the editor is built with them
    // and offers the two edit buttons pressed below.
    pine->setLossRateMethod(206);
    pine->setTransformMethod(307);
    QorDialog *subbasin = openEditor("Pine Fork", "beSubbasinDialog", "Pine Fork");
    press(subbasin, "beSubDCRecoveryEditButton");
    save(openDialog("beDeficitRecoveryDialog", "Pine Fork"), "beDeficitRecoveryDialog");
    press(subbasin, "beSubTransKWEditPlanesButton");
    save(openDialog("beKWFPDialog", "Pine Fork"), "beKWFPDialog");
}

} // namespace
