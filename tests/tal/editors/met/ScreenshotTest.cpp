// Opens the meteorologic and control editors on a real display (Xvfb in the build), reached the
// way a user reaches them, checks that their items are laid out and readable, and saves each
// as build/screenshots/<window>.png.
#include "MetEditorsTestSupport.h"
#include "tests/support/ScreenshotSupport.h"

#include "tal/editors/met/ControlSpecsDialogs.h"
#include "tal/editors/met/CsControlSpecsDialog.h"
#include "tal/editors/met/MetModelDialogs.h"
#include "tal/editors/met/MmMetModelDialog.h"
#include "tal/widgets/TalTable.h"

#include <QAbstractButton>
#include <QTabWidget>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QWindow>

#include <set>

using namespace tal;
using screenshot_test::save;
using screenshot_test::waitExposed;

namespace {

using Screenshot = met_test::EditorFixture;

// Every named field lies inside the window with room for its text.
void expectInside(QWidget *window, const std::vector<const char *> &items) {
    // Each name is searched among all the window's descendants. The item's rectangle is mapped
    // into window coordinates and must lie wholly inside the window. For example, an item at x 300
    // and 120 pixels wide reaches x 419, outside a window 400 pixels wide.
    for (const char *name : items) {
        auto *item = window->findChild<QWidget *>(QString::fromUtf8(name));
        // A missing item ends the helper, so the names after it go unchecked.
        ASSERT_NE(item, nullptr) << name;
        EXPECT_TRUE(item->isVisible()) << name;
        const QRect place(item->mapTo(window, QPoint(0, 0)), item->size());
        EXPECT_TRUE(window->rect().contains(place)) << name;
        // The item must be at least one line of its own font tall, so its text is not clipped
        // vertically.
        EXPECT_GE(item->height(), item->fontMetrics().height()) << name;
    }
}

TEST_F(Screenshot, MetEditorsOnTheDisplay) {
    // The offscreen platform draws nothing to a screen, so the test stops at once there.
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    start(project_);
    // A second set of control specifications is created and saved, so the project lists more than
    // one set when the delete dialog and the chooser are captured.
    ASSERT_NE(project()->newControlSpecs("Week", "Seven days of hourly steps", 0), nullptr);
    ASSERT_EQ(project()->saveControlSpecs(), 0);
    // Storm Day is opened again, so it is the current set when its editor opens from the list.
    ASSERT_NE(project()->openControlSpecs("Storm Day"), nullptr);

    doubleClick(kModelListControl, QStringLiteral("Storm Day"));
    auto *editor = find<CsControlSpecsDialog>("csControlSpecsDialog");
    ASSERT_NE(editor, nullptr);
    expectInside(editor, {"csControlSpecsCSIdText", "csControlSpecsCSDescText",
                          "csControlSpecsStartDateText", "csControlSpecsStartTimeText",
                          "csControlSpecsEndDateText", "csControlSpecsEndTimeText",
                          "csControlSpecsTimeIntOptionMenu", "csControlSpecsOKButton"});
    save(editor, "csControlSpecsDialog");

    // The rename dialog is only captured and then closed without OK, so nothing is renamed.
    press(editor, "csControlSpecsFileRenameMenu");
    auto *rename = find<TalRenameControlDialog>("talRenameControlDialog");
    ASSERT_NE(rename, nullptr);
    save(rename, "talRenameControlDialog");
    rename->close();

    // The delete dialog is reached from the main window's Edit menu while the editor stays open.
    // It is closed without confirming.
    trigger(QStringLiteral("editCSDeleteMenu"));
    auto *remove = find<TalDeleteControlDialog>("talDeleteControlDialog");
    ASSERT_NE(remove, nullptr);
    expectInside(remove, {"talDeleteControlNameText", "talDeleteControlListTable"});
    save(remove, "talDeleteControlDialog");
    remove->close();

    editor->close();
    // The editor is closed before the chooser is opened from the Edit menu. The chooser is looked
    // up under the key "control" rather than the default key.
    trigger(QStringLiteral("editCSOpenMenu"));
    auto *chooser = find<ControlIdDialog>("controlIdDialog", "control");
    ASSERT_NE(chooser, nullptr);
    expectInside(chooser, {"talIdTable", "talIdOkButton"});
    save(chooser, "controlIdDialog");
    chooser->close();

    // The meteorologic model editor on the example's SCS storm.
    doubleClick(kModelListMet, QStringLiteral("100-Year Storm"));
    auto *met = find<MmMetModelDialog>("mmMetModelDialog");
    ASSERT_NE(met, nullptr);
    expectInside(met, {"mmMetModelNameText", "mmMetModelDescText", "mmMetModelPrecipMethodCombo",
                       "mmSCSStormTypeOptionMenu", "mmSCSStormDepthText", "mmMetModelOKButton"});
    save(met, "mmMetModelDialog");

    press(met, "mmMetModelSubbasinListMenu");
    auto *subbasins = find<MmSubbasinListDialog>("mmSubbasinListDialog");
    ASSERT_NE(subbasins, nullptr);
    // The example basin has four subbasins, so the list table must show four rows.
    EXPECT_EQ(qobject_cast<TalTable *>(subbasins->findItem(QStringLiteral("mmSubbasinListTable")))->rowCount(), 4);
    save(subbasins, "mmSubbasinListDialog");
    subbasins->close();

    press(met, "mmMetModelAttributesMenu");
    auto *attributes = find<MeteorologicAttributesDialog>("meteorologicAttributesDialog");
    ASSERT_NE(attributes, nullptr);
    save(attributes, "meteorologicAttributesDialog");
    // The attributes dialog is captured as it first appears, before transpiration is turned on and
    // confirmed.
    qobject_cast<QAbstractButton *>(attributes->findItem(QStringLiteral("transpirationCheck")))->setChecked(true);
    press(attributes, "metAttributesOKButton");

    // Monthly evaporation: the zone list opens for a method without zones.
    qobject_cast<QTabWidget *>(met->findItem(QStringLiteral("mmPrecipEvapNotebook")))->setCurrentIndex(1);
    answerer.answers = {QStringLiteral("Ok")};
    choose(met, "mmEvapotranspirationMethodCombo", "mmEvapotranspirationMethodCombo");
    auto *zones = find<MmETZoneListDialog>("mmETZoneListDialog");
    ASSERT_NE(zones, nullptr);
    // Three zones are added, so the zone list and then the editor's zone option menu hold several
    // entries when captured.
    for (const char *zone : {"Valley", "Ridge", "Lakeside"}) {
        type(zones, "mmETZoneTxt", QString::fromUtf8(zone));
        press(zones, "mmETZoneAddButton");
    }
    save(zones, "mmETZoneListDialog");
    press(zones, "mmETZoneOKButton");
    // After the zone list closes with OK, the editor's monthly evaporation page must show the zone
    // option menu and the evaporation table.
    expectInside(met, {"mmMonthlyEvapETZoneOptionMenu", "mmMonthlyEvapEvaporationTable"});
    save(met, "mmMetModelDialog-monthlyEvaporation");

    // The copy-zone dialog is reached through the editor's own command and only captured, then
    // closed; the editor is closed last.
    press(met, "mmEditCopyETZone");
    auto *copy = find<MmETZoneCopyDialog>("mmETZoneCopyDialog");
    ASSERT_NE(copy, nullptr);
    save(copy, "mmETZoneCopyDialog");
    copy->close();
    met->close();
}

} // namespace
