// Opens the gage and paired-data windows on a real display (Xvfb in the build), reached from
// the main window's Components menu, checks where their items sit and saves each as
// build/screenshots/<window>.png.
#include "DataTestSupport.h"
#include "tests/support/ScreenshotSupport.h"

#include "tal/editors/data/DataListDialog.h"
#include "tal/editors/data/DataWindows.h"
#include "tal/editors/data/GageDialogs.h"
#include "tal/editors/data/KstPathDialog.h"
#include "tal/editors/data/PairedDataDialogs.h"
#include "tal/graphs/GraphicsWindowNT.h"
#include "tal/paireddata/PairedDataManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/basin/BasinManager.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/widgets/TalOptionMenu.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QListView>
#include <QWindow>

#include <set>

using namespace tal;
using screenshot_test::save;
using screenshot_test::waitExposed;
using namespace data_test;

namespace {

using Screenshot = DataFixture;

// Gives the item's rectangle in the window's coordinates by mapping its top-left corner and
// keeping its size, so two items of one window can be compared. An item 200 px tall at y=10 has
// bottom() 209, because QRect's bottom is top plus height minus one.
QRect placeIn(QWidget *item, QWidget *window) { return QRect(item->mapTo(window, QPoint(0, 0)), item->size()); }

// The table lies above the dialog's buttons and its columns fill it.
void tableAboveButton(QorDialog *dialog, htable *table, const char *button) {
    // Both rectangles are placed in the same dialog, so the comparison below holds wherever the
    // dialog sits on the screen.
    const QRect t = placeIn(table, dialog);
    const QRect b = placeIn(dialog->findItem(QString::fromUtf8(button)), dialog);
    // The strict less-than lets the table end just above the button but fails on any overlap. The
    // button name is streamed so that a failure says which dialog it was.
    EXPECT_LT(t.bottom(), b.top()) << button;
    int width = 0;
    // The summed column widths must exceed half the table's width. In a 400 px table, columns of
    // 120 and 90 (210) pass, while 120 and 60 (180) fail.
    for (int c = 0; c < table->columnCount(); ++c)
        width += table->columnWidth(c);
    EXPECT_GT(width, t.width() / 2) << button;
}

TEST_F(Screenshot, DataWindowsOnTheDisplay) {
    // The test stops before opening anything if Qt runs on the offscreen platform plugin.
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    start(project_);
    Project *project = app_->projectManager()->currentProject();
    // Both lookups must succeed, because the observed-flow step near the end takes the first
    // element of the current basin model opened here.
    ASSERT_NE(project->openControlSpecs("Storm Day"), nullptr);
    ASSERT_NE(project->openBasinModel("Cedar Creek"), nullptr);

    // The precipitation gage manager, its new record, time parameters and data editor.
    trigger(QStringLiteral("editGageDataPrecipMenu"));
    // The gage manager stays open through all the gage steps. Its buttons are pressed again below,
    // and it is closed only after the observed-flow screenshot.
    auto *manager = openOf<GageListDialog>("gageListDialog", "Precip Gage");
    auto *record = openOf<NewGageRecordDialog>("newGageRecordDialog", "Precip Gage");
    // Saved before any field is typed, so the image shows the empty record form.
    save(record, "newGageRecordDialog");
    typeIn(record->findItem(QStringLiteral("newGageRecordIDText")), QStringLiteral("Cedar Rain"));
    typeIn(record->findItem(QStringLiteral("newGageRecordDescriptionText")), QStringLiteral("Recording gage at the dam"));
    // Accepting the record creates the gage that the findGage lookup of "Cedar Rain" asserts on
    // below.
    press(record, "newGageRecordOKButton");
    auto *times = openOf<TimeParametersDialog>("timeParametersDialog", "Cedar Rain");
    // A one-hour interval from 1 June 00:00 to 2 June 00:00 spans 24 steps, the same count as the
    // values typed into the data editor.
    qobject_cast<TalControlOptionMenu *>(times->findItem(QStringLiteral("timeParamsTimeIntervalOptionMenu")))->selectName("tp1Hour");
    typeIn(times->findItem(QStringLiteral("timeParamsStartDateText")), QStringLiteral("1 June 2026"));
    typeIn(times->findItem(QStringLiteral("timeParamsStartTimeText")), QStringLiteral("00:00"));
    typeIn(times->findItem(QStringLiteral("timeParamsEndDateText")), QStringLiteral("2 June 2026"));
    typeIn(times->findItem(QStringLiteral("timeParamsEndTimeText")), QStringLiteral("00:00"));
    save(times, "timeParametersDialog");
    press(times, "timeParamsOKButton");
    auto *editor = openOf<GageDataEditorDialog>("gageDataEditorDialog", "Cedar Rain");
    ASSERT_NE(editor, nullptr);
    const double typed[24] = {0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.4, 0.6, 0.9, 1.2, 0.8, 0.5,
                              0.3, 0.2, 0.15, 0.1, 0.1, 0.05, 0.05, 0.05, 0, 0, 0.05, 0.05};
    // The values go into rows 1 to 24 of column 2, leaving row 0 untouched. Each is written with
    // two decimals, so 1.2 becomes "1.20" and 0 becomes "0.00".
    for (int i = 0; i < 24; ++i)
        typeInCell(editor->table(), i + 1, 2, QString::number(typed[i], 'f', 2));
    // Typing into the lower rows scrolls the table, so it is brought back to its first row before
    // the screenshot.
    editor->table()->scrollTo(editor->table()->model()->index(0, 0));
    save(editor, "gageDataEditorDialog");
    tableAboveButton(editor, editor->table(), "gageDataEditorOKButton");
    press(editor, "gageDataEditorPlotButton");
    QorDialog *plot = openOf<PlotDialog>("PlotDialog", "Cedar Rain");
    // When no plot is found by name and title, any open PlotDialog is taken instead, and the last
    // one listed wins.
    if (!plot)
        for (QorDialog *d : QorDialog::openDialogs())
            if (qobject_cast<PlotDialog *>(d))
                plot = d;
    ASSERT_NE(plot, nullptr);
    save(plot, "gageDataGraph");
    plot->close();
    press(editor, "gageDataEditorOKButton");

    // Latitude and longitude are set on the model rather than typed, before the manager and
    // location windows are shot.
    Gage *gage = currentGageManager()->findGage("Cedar Rain", kPrecipitationGage);
    ASSERT_NE(gage, nullptr);
    gage->setLatitude("383015");
    gage->setLongitude("-951000");
    // Row 0 is the only gage, as the rowCount check below confirms, so the view, location and
    // pathname buttons all act on it.
    manager->selectRow(0);
    save(manager, "gageListDialog");
    tableAboveButton(manager, manager->table(), "gageListCloseButton");
    EXPECT_EQ(manager->table()->rowCount(), 1);

    press(manager, "gageListViewTable");
    auto *windows = openOf<TimeWindowDialog>("timeWindowDialog", "Cedar Rain");
    save(windows, "timeWindowDialog");
    press(windows, "timeWindowSelectButton");
    auto *view = openOf<GageTimeSeriesViewDialog>("gageTimeSeriesViewDialog", "Cedar Rain");
    save(view, "gageTimeSeriesViewDialog");
    tableAboveButton(view, view->table(), "gageTSViewCloseButton");
    view->close();

    press(manager, "gageListEditLatLon");
    auto *locations = openOf<GageLocationDialog>("gageLocationDialog", "Precip Gage");
    save(locations, "gageLocationDialog");
    tableAboveButton(locations, locations->table(), "gageLocationOKButton");
    locations->close();

    press(manager, "gageListViewPathnames");
    auto *paths = openOf<GageFilePathnameDialog>("gageFilePathnameDialog", "Precip Gage");
    save(paths, "gageFilePathnameDialog");
    paths->close();

    // The selection list is built directly and handed the one gage, rather than opened from a
    // menu.
    auto *selection = new GageSelectionListDialog;
    selection->setGages({gage});
    selection->open();
    save(selection, "gageSelectionListDialog");
    selection->close();

    // The pathname selection over the project's own file.
    Gage *remote = currentGageManager()->addGage("Remote", kPrecipitationGage);
    // A second gage, marked as not local to the project, is the one the pathname-selection window
    // is opened for.
    remote->setLocalToProject(0);
    openGageKstPathDialog(remote);
    auto *kst = openOf<GageKstPathDialog>("kstPathnameSelectDialog", "Remote");
    ASSERT_NE(kst, nullptr);
    typeIn(kst->fileItem(), QString::fromStdString(home_ + "/CedarCreek/CedarCreek.kst"));
    // The third filter field is cleared before Generate, and the catalogue must then list more
    // than one match from the project's own file.
    typeIn(kst->filterItem(2), QString());
    press(kst, "kstPSGenerateButton");
    EXPECT_GT(kst->catalogue()->matchCount(), 1);
    save(kst, "kstPathnameSelectDialog");
    const QRect list = placeIn(kst->catalogueList(), kst);
    const QRect path = placeIn(kst->pathItem(), kst);
    // The catalogue list must end above the pathname field.
    EXPECT_LT(list.bottom(), path.top());
    kst->close();

    ASSERT_TRUE(openObservedFlowDialog(project->currentBasinModel()->getElements().front()->name()));
    // Every open observed-flow dialog is saved under the same window name.
    for (QorDialog *d : QorDialog::openDialogs())
        if (qobject_cast<ObsFlowDialog *>(d))
            save(d, "obsFlowDialog");
    // The manager is closed only now, after all of its buttons have been used.
    manager->close();

    // The unit hydrograph manager, its new record and its ordinates.
    trigger(QStringLiteral("editUnitHydrographsMenu"));
    auto *uhRecord = openOf<NewUHRecordDialog>("newUHRecordDialog", "Unit Hydrograph");
    ASSERT_NE(uhRecord, nullptr);
    save(uhRecord, "newUHRecordDialog");
    // The record is accepted with its fields untouched, and the data editor below is then found
    // under the title "Table 1".
    press(uhRecord, "newUHGraphOKButton");
    // The unit-hydrograph list shares the gage manager's object name and is told apart by its
    // title.
    auto *uhList = openOf<PairedDataListDialog>("gageListDialog", "Unit Hydrograph");
    ASSERT_NE(uhList, nullptr);
    uhList->selectRow(0);
    press(uhList, "gageListEditGageData");
    auto *data = openOf<GraphDataEditorDialog>("graphDataEditorDialog", "Table 1");
    ASSERT_NE(data, nullptr);
    const char *flows[6] = {"0", "120", "340", "210", "95.5", "30"};
    // Unlike the gage editor, rows start at 0 here: the six flows go down column 1.
    for (int i = 0; i < 6; ++i)
        typeInCell(data->dataTable(), i, 1, QString::fromUtf8(flows[i]));
    save(data, "graphDataEditorDialog");
    tableAboveButton(data, data->dataTable(), "graphDataEditorOKButton");
    press(data, "graphDataEditorOKButton");
    // Shot after the data editor's OK, so the list shows the finished record.
    save(uhList, "unitHydrographManager");

    trigger(QStringLiteral("editSGraphsMenu"));
    // The S-graph record is only shown and saved, never accepted.
    auto *sRecord = openOf<NewSGraphDialog>("newSGraphDialog", "S-Graph");
    ASSERT_NE(sRecord, nullptr);
    save(sRecord, "newSGraphDialog");
}

} // namespace
