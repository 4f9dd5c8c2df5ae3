// The gage dialogs' refusals, checks and mended faults, each reached from the gage manager of
// the main window on a copy of the example project.
#include "DataTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/editors/data/DataListDialog.h"
#include "tal/editors/data/DataWindows.h"
#include "tal/editors/data/GageDialogs.h"
#include "tal/editors/data/KstPathDialog.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/ElementWindows.h"
#include "tal/widgets/TalOptionMenu.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QTest>

#include <filesystem>
#include <iterator>

using namespace tal;
using namespace data_test;

namespace {

// Dates and times are read from text at minute granularity, for the stored series and the added
// time windows.
DateTime gageDialogsAt(const char *date, const char *time) {
    return DateTime(date, time, kGranularityMinute);
}

// Each test starts the fixture's project in SetUp, so gages() and project() read that started
// project.
class GageDialogs : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        start(project_);
    }
    Project *project() const { return app_->projectManager()->currentProject(); }
    GageManager *gages() const { return currentGageManager(); }

    // A local gage whose series is stored over 1 June 2026 from midnight on.
    Gage *storedGage(const char *name, int type, int precipType, const char *units,
                     const std::vector<const char *> &values, int interval = 60) {
        // The gage is made local (1), unlike the external gages the tests set to 0. Its units are
        // set before the series is stored.
        Gage *gage = gages()->addGage(name, type);
        gage->setLocalToProject(1);
        // Only precipitation gages take a precipitation type. Flow cases pass 0, which is then not
        // used.
        if (type == kPrecipitationGage)
            gage->setPrecipitationType(precipType);
        gage->setUnits(units);
        // Each value is parsed from its text. The table view test passes an empty string and
        // expects that row to show blank.
        PrecisionNumberArray numbers(static_cast<int>(values.size()));
        for (int i = 0; i < static_cast<int>(values.size()); ++i)
            numbers.at(i).setText(values[static_cast<std::size_t>(i)]);
        const DateTime start = gageDialogsAt("1 June 2026", "00:00");
        DateTime end = start;
        // The end lies (n-1) intervals after the start. Four values at 60 put it 180 later; three
        // values at 12 put it 24 later. Every caller here passes at least one value.
        end += static_cast<std::int64_t>(values.size() - 1) * interval;
        // The store's result is checked with EXPECT, so a failed store is reported but the gage is
        // still returned.
        EXPECT_GE(gage->storeData(start, end, interval, numbers), 0);
        return gage;
    }

    // Opens the manager through a main-window menu command and finds it by its key, which is
    // precipitation by default. The discharge test shows that a manager with no gages also opens a
    // new-record dialog under the same key. That dialog is closed here so each test starts from
    // the manager alone.
    GageListDialog *manager(const char *command = "editGageDataPrecipMenu",
                            const char *key = "Precip Gage") {
        trigger(QString::fromUtf8(command));
        auto *m = openOf<GageListDialog>("gageListDialog", key);
        if (auto *record = openOf<NewGageRecordDialog>("newGageRecordDialog", key))
            record->close();
        return m;
    }
};

// A blank name and a name that differs from Gage 1 only in letter case are each refused. An
// external gage with a location is then accepted.
TEST_F(GageDialogs, NewRecordRefusesAnEmptyOrUsedNameAndPassesOnByDataSource) {
    Gage *first = storedGage("Gage 1", kPrecipitationGage, kPrecipIncremental, "INCHES", {"0", "0.5"});
    storedGage("Gage 2", kPrecipitationGage, kPrecipIncremental, "INCHES", {"0", "0.5"});
    GageListDialog *list = manager();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->table()->rowCount(), 2);
    press(list, "gageListAddGage");
    auto *record = openOf<NewGageRecordDialog>("newGageRecordDialog", "Precip Gage");
    ASSERT_NE(record, nullptr);
    QWidget *id = record->findItem(QStringLiteral("newGageRecordIDText"));
    // With Gage 1 and Gage 2 stored, the name field offers the next number, Gage 3.
    EXPECT_EQ(asTalTextitem(id)->text(), "Gage 3");
    // Drops the notices posted so far, so each refused press below is matched with exactly the one
    // notice it posts.
    newNotices();
    struct Case {
        const char *typed;
        const char *notice;
    };
    const Case refused[] = {{"   ", "Gage must have a name.\n Enter a gage name."},
                            {"gage 1", "Duplicate gage names not allowed.\nChange gage name."}};
    for (const Case &c : refused) {
        typeIn(id, QString::fromUtf8(c.typed));
        // press returns -1 for a refused OK; the accepted OK further down returns 1.
        EXPECT_EQ(press(record, "newGageRecordOKButton"), -1) << c.typed;
        EXPECT_EQ(newNotices(), QStringList{QString::fromUtf8(c.notice)}) << c.typed;
        EXPECT_TRUE(record->isOpen());
    }
    // Neither refused press added a gage, so the count is still the two stored ones.
    EXPECT_EQ(gages()->precipitationGages().size(), 2u);
    // Location cells 95 / 3 / 5 pack as 950305; an external gage goes on to its pathname.
    typeIn(id, QStringLiteral("Remote"));
    auto *location = qobject_cast<TalTable *>(record->findItem(QStringLiteral("newGageRecordLocationTable")));
    typeInCell(location, 0, 0, QStringLiteral("95"));
    typeInCell(location, 0, 1, QStringLiteral("3"));
    typeInCell(location, 0, 2, QStringLiteral("5"));
    // Checking the external toggle disables the linear units menu, and the accepted gage is not
    // local (0).
    qobject_cast<QAbstractButton *>(record->findItem(QStringLiteral("newGageRecordExternalKSTToggle")))->setChecked(true);
    EXPECT_FALSE(record->findItem(QStringLiteral("newGageRecordLinearUnitsOptionMenu"))->isEnabled());
    EXPECT_EQ(press(record, "newGageRecordOKButton"), 1);
    Gage *remote = gages()->findGage("Remote", kPrecipitationGage);
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->localToProject(), 0);
    EXPECT_EQ(remote->longitude().packed(), 950305);
    EXPECT_NE(openOf<GageKstPathDialog>("kstPathnameSelectDialog", "Remote"), nullptr);
    EXPECT_EQ(openOf<TimeParametersDialog>("timeParametersDialog", "Remote"), nullptr);
    // The manager's table already lists the new gage as a third row, and the first gage is still
    // local.
    EXPECT_EQ(list->table()->rowCount(), 3);
    EXPECT_EQ(first->localToProject(), 1);
}

// Tab goes through the time parameters in the order they are laid out: the typed fields were
// made before the layout, and used to hand Tab from End Time back to the top of the window.
TEST_F(GageDialogs, TabWalksTheTimeParametersInTheirLaidOutOrder) {
    Gage *gage = gages()->addGage("New", kPrecipitationGage);
    gage->setLocalToProject(1);
    TimeParametersDialog *times = openTimeParametersDialog(gage, TimeParametersDialog::kApplyOnly);
    ASSERT_NE(times, nullptr);
    // The window is activated and awaited so that the Tab keystrokes reach its focus widget.
    times->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(times));
    const char *const order[] = {"timeParamsControlSpecsOptionMenu", "timeParametersSetCSButton",
                                 "timeParamsStartDateText", "timeParamsStartTimeText",
                                 "timeParamsEndDateText", "timeParamsEndTimeText",
                                 "timeParamsTimeIntervalOptionMenu"};
    // Focus starts on the first name. Each Tab goes to whatever holds focus, and the new holder
    // must be the next of the seven names.
    times->findItem(QString::fromUtf8(order[0]))->setFocus(Qt::TabFocusReason);
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // If no widget held focus there would be no name to read, so the test stops here instead.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), order[i])
            << "Tab after " << order[i - 1];
    }
}

TEST_F(GageDialogs, TimeParametersRefuseAnIncompleteOrUnevenWindow) {
    Gage *gage = gages()->addGage("New", kFlowGage);
    gage->setLocalToProject(1);
    gage->setUnits("CFS");
    TimeParametersDialog *times = openTimeParametersDialog(gage, TimeParametersDialog::kApplyOnly);
    ASSERT_NE(times, nullptr);
    newNotices();
    // With nothing typed, OK first reports the missing start date.
    press(times, "timeParamsOKButton");
    EXPECT_EQ(newNotices(), QStringList{QStringLiteral("Starting date for time window must be entered.")});
    struct Case {
        const char *endTime;
        const char *notice;
    };
    // The window starts at 00:00 with one-hour intervals. An end of 01:30 gives 90 minutes, one
    // and a half intervals; an end of 00:00 gives none; abc is not a time at all.
    const Case cases[] = {{"01:30", "Time window contains partial intervals"},
                          {"00:00", "Time window contains no intervals"},
                          {"abc", "Invalid time for End Time"}};
    auto *interval = qobject_cast<TalControlOptionMenu *>(times->findItem(QStringLiteral("timeParamsTimeIntervalOptionMenu")));
    // The entry named tp1Hour is selected, and the checks at the end expect it to give an interval
    // of 60.
    interval->selectName("tp1Hour");
    typeIn(times->findItem(QStringLiteral("timeParamsStartDateText")), QStringLiteral("2 June 2026"));
    typeIn(times->findItem(QStringLiteral("timeParamsStartTimeText")), QStringLiteral("00:00"));
    typeIn(times->findItem(QStringLiteral("timeParamsEndDateText")), QStringLiteral("2 June 2026"));
    for (const Case &c : cases) {
        typeIn(times->findItem(QStringLiteral("timeParamsEndTimeText")), QString::fromUtf8(c.endTime));
        // applyTimeParameters returns zero or less for each refusal, and each refusal posts
        // exactly the listed notice.
        EXPECT_LE(times->applyTimeParameters(), 0) << c.endTime;
        EXPECT_EQ(newNotices(), QStringList{QString::fromUtf8(c.notice)}) << c.endTime;
    }
    // An end of 06:00 makes six whole intervals, so only the date typed next can be refused.
    typeIn(times->findItem(QStringLiteral("timeParamsEndTimeText")), QStringLiteral("06:00"));
    // A day past the month's end is no date (the date library would make it 1 July).
    typeIn(times->findItem(QStringLiteral("timeParamsEndDateText")), QStringLiteral("31 June 2026"));
    EXPECT_LE(times->applyTimeParameters(), 0);
    EXPECT_EQ(newNotices(), QStringList{QStringLiteral("Invalid date for End Date")});
    typeIn(times->findItem(QStringLiteral("timeParamsEndDateText")), QStringLiteral("2 June 2026"));
    press(times, "timeParamsOKButton");
    EXPECT_TRUE(times->isOpen()); // apply only
    // Once accepted, the gage has interval 60 and exactly one time window.
    EXPECT_EQ(gage->interval(), 60);
    EXPECT_EQ(gage->timeWindows().size(), 1u);
}

// A 12-minute series shows 12 Minutes even though the interval list has no such entry, and an
// hourly series shows its list entry. In both cases the menu is disabled in edit mode and
// selectedInterval reports the stored minutes.
TEST_F(GageDialogs, AnIntervalTheListLacksIsShownAndKeptAsItIs) {
    Gage *twelve = storedGage("Twelve", kFlowGage, 0, "CFS", {"1", "2", "3"}, 12);
    Gage *hourly = storedGage("Hourly", kFlowGage, 0, "CFS", {"1", "2", "3"}, 60);
    struct Case {
        Gage *gage;
        const char *shown;
        int minutes;
    };
    for (const Case &c : {Case{twelve, "12 Minutes", 12}, Case{hourly, "1 Hour", 60}}) {
        TimeParametersDialog *times = openTimeParametersDialog(c.gage, TimeParametersDialog::kEdit);
        ASSERT_NE(times, nullptr);
        auto *menu = qobject_cast<TalControlOptionMenu *>(times->findItem(QStringLiteral("timeParamsTimeIntervalOptionMenu")));
        EXPECT_EQ(menu->selectedText(), c.shown);
        EXPECT_FALSE(menu->isEnabled());
        EXPECT_EQ(times->selectedInterval(), c.minutes);
        times->close();
    }
    // The data editor's Reset Time Parameters preselects the series' own interval too.
    openTimeWindowDialog(twelve, TimeWindowDialog::kEdit);
    auto *windows = openOf<TimeWindowDialog>("timeWindowDialog", "Twelve");
    ASSERT_NE(windows, nullptr);
    // The select button closes the time window list and opens the data editor for the same gage.
    press(windows, "timeWindowSelectButton");
    auto *editor = openOf<GageDataEditorDialog>("gageDataEditorDialog", "Twelve");
    ASSERT_NE(editor, nullptr);
    // Three stored values give three rows.
    EXPECT_EQ(editor->table()->rowCount(), 3);
    press(editor, "gageDataEditorResetTimeButton");
    auto *times = openOf<TimeParametersDialog>("timeParametersDialog", "Twelve");
    ASSERT_NE(times, nullptr);
    EXPECT_EQ(times->selectedInterval(), 12);
}

TEST_F(GageDialogs, DataEditorStoresClearedCellsAsMissingAndRefusesLettersBeforeWriting) {
    Gage *flow = storedGage("River", kFlowGage, 0, "CFS", {"10", "20.5", "30", "40"});
    openTimeWindowDialog(flow, TimeWindowDialog::kEdit);
    auto *windows = openOf<TimeWindowDialog>("timeWindowDialog", "River");
    ASSERT_NE(windows, nullptr);
    press(windows, "timeWindowSelectButton");
    // Selecting a window closes the window list and opens the data editor, keyed by the gage name.
    EXPECT_FALSE(windows->isOpen());
    auto *editor = openOf<GageDataEditorDialog>("gageDataEditorDialog", "River");
    ASSERT_NE(editor, nullptr);
    TalTable *table = editor->table();
    ASSERT_EQ(table->rowCount(), 4);
    // The column title carries the gage's units, with CFS shown as cfs.
    EXPECT_EQ(table->columnTitle(2), QStringLiteral("Discharge\ncfs"));
    // Every row of a flow gage is editable and shown with three decimals.
    EXPECT_EQ(table->cellText(0, 2, 0), "10.000");
    EXPECT_EQ(table->cellText(1, 2, 0), "20.500");
    // The table view test expects 1 from effectiveCellReadOnly for a read-only cell; here the
    // value must differ.
    EXPECT_NE(table->effectiveCellReadOnly(0, 2), 1);
    // An empty string is typed as Delete, so row 1 is left blank.
    typeInCell(table, 1, 2, QString());
    typeInCell(table, 2, 2, QStringLiteral("abc"));
    // Earlier notices are dropped so that the refusal's notice is the only one read.
    newNotices();
    press(editor, "gageDataEditorOKButton");
    EXPECT_TRUE(editor->isOpen());
    // The letters refuse the apply before anything is written: the cleared row keeps its old
    // value and the gage says nothing of missing values.
    EXPECT_EQ(newNotices(), QStringList{QStringLiteral("Invalid data has been entered.  Please re-check data values.")});
    EXPECT_TRUE(editor->isModified()); // the refused cell stays modified
    DateTimeArray times;
    PrecisionNumberArray values;
    flow->record().timesChanged();
    // The call returns the count, 4 here, because every stored value is still defined.
    ASSERT_EQ(flow->record().retrieveNumbersWithTimes(times, values, 1), 4);
    EXPECT_DOUBLE_EQ(values.at(1).value(), 20.5);
    EXPECT_DOUBLE_EQ(values.at(2).value(), 30.0);
    // With the letters replaced, OK goes through, closes the editor and reports the one cleared
    // row as undefined.
    typeInCell(table, 2, 2, QStringLiteral("35"));
    press(editor, "gageDataEditorOKButton");
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(newNotices(), QStringList{QStringLiteral("Gage record contains 1 undefined values")});
    flow->record().timesChanged();
    // A series with a missing value reads as -1 with all its values.
    ASSERT_EQ(flow->record().retrieveNumbersWithTimes(times, values, 1), -1);
    ASSERT_EQ(values.count(), 4);
    EXPECT_DOUBLE_EQ(values.at(0).value(), 10.0);
    // Row 1 comes back undefined rather than as a number, while the rows around it hold the typed
    // and old values.
    EXPECT_FALSE(values.at(1).isDefined());
    EXPECT_DOUBLE_EQ(values.at(2).value(), 35.0);
    EXPECT_DOUBLE_EQ(values.at(3).value(), 40.0);
}

// One local and one external precipitation gage give the manager two rows. The test then follows
// selection, deletion, a rename and Close.
TEST_F(GageDialogs, ManagerFollowsItsGagesAndSaysWhenARowNamesNoGage) {
    Gage *local = storedGage("Local", kPrecipitationGage, kPrecipCumulative, "INCHES", {"0", "1"});
    Gage *external = gages()->addGage("Far", kPrecipitationGage);
    external->setLocalToProject(0);
    GageListDialog *list = manager();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->table()->rowCount(), 2);
    // The interval column shows the local gage's 60-minute series as 1HOUR.
    EXPECT_EQ(list->table()->cellText(0, 1, 0), "1HOUR");
    EXPECT_TRUE(list->commandSpace()->isCommandEnabled(QStringLiteral("gageListEditLatLon")));
    // The edit menu follows where the selected gage keeps its series.
    struct Case {
        int row;
        bool data;
    };
    // Row 0 holds the local gage, whose series can be edited directly. Row 1 holds the external
    // one, which offers source data instead.
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        list->selectRow(c.row);
        EXPECT_EQ(list->commandSpace()->isCommandEnabled(QStringLiteral("gageListEditGageData")), c.data);
        EXPECT_EQ(list->commandSpace()->isCommandEnabled(QStringLiteral("gageListEditSourceData")), !c.data);
    }
    // After the loop row 1 is selected, so the path field shows the external gage's record
    // pathname.
    EXPECT_EQ(list->pathItem()->text(), external->record().pathname());

    // A gage added elsewhere under a listed name adds no row.
    gages()->addGage("Far", kFlowGage);
    EXPECT_EQ(list->table()->rowCount(), 2);

    // Deleting the external gage names it as a reference; the selected row's fields empty.
    answerer.answers << QStringLiteral("Ok");
    press(list, "gageListDeleteGage");
    ASSERT_FALSE(answerer.asked.empty());
    EXPECT_EQ(answerer.asked.back().title, QStringLiteral("Delete Gage"));
    EXPECT_TRUE(answerer.asked.back().labels.contains(QStringLiteral("Reference to Gage Far will be deleted.")));
    EXPECT_EQ(list->table()->rowCount(), 1);
    // The deleted gage was the selected one, so the path field empties along with its row.
    EXPECT_EQ(list->pathItem()->text(), "");

    // A description typed for a gage renamed meanwhile: a message, not a crash; the rest applies.
    typeInCell(list->table(), 0, 2, QStringLiteral("Rain at the dam"));
    EXPECT_TRUE(list->isModified());
    local->setName("Dam");
    newNotices();
    // applyChanges still returns 0 when no gage bears the row's name; only the notice reports it.
    EXPECT_EQ(list->applyChanges(), 0);
    EXPECT_EQ(newNotices(), QStringList{QStringLiteral("No gage named Local; its description was not applied.")});

    // Close applies a description and writes the gage file.
    local->setName("Local");
    const std::string file = gages()->filePath();
    std::filesystem::remove(file);
    list->close();
    EXPECT_EQ(local->description(), "Rain at the dam");
    EXPECT_NE(windows_test::readText(file).find("Rain at the dam"), std::string::npos);
}

// The discharge manager uses the key Flow Gage and has its own title and no location command. With
// no discharge gages, its new-record dialog is open at once, with the location table disabled.
TEST_F(GageDialogs, DischargeManagerHasNoLocationsAndOpensTheRecordDialogWhenEmpty) {
    trigger(QStringLiteral("editGageDataDischargeMenu"));
    auto *list = openOf<GageListDialog>("gageListDialog", "Flow Gage");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->title(), "TAL * Discharge Gage Manager");
    EXPECT_FALSE(list->commandSpace()->isCommandEnabled(QStringLiteral("gageListEditLatLon")));
    auto *record = openOf<NewGageRecordDialog>("newGageRecordDialog", "Flow Gage");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->title(), "New Discharge Record");
    EXPECT_FALSE(record->findItem(QStringLiteral("newGageRecordLocationTable"))->isEnabled());
    // Commands that need a selected gage say so.
    record->close();
    // With the record dialog closed and no gage selected, each press posts one notice, in the
    // order of the presses.
    newNotices();
    press(list, "gageListEditGageData");
    press(list, "gageListViewGraph");
    EXPECT_EQ(newNotices(), (QStringList{QStringLiteral("Select gage before editing gage data."),
                                         QStringLiteral("Select gage before plotting gage data.")}));
}

TEST_F(GageDialogs, TimeWindowListShowsAtLeastSixRows) {
    Gage *gage = storedGage("Windows", kFlowGage, 0, "CFS", {"1", "2"});
    struct Case {
        int windows;
        int rows;
    };
    for (const Case c : {Case{2, 6}, Case{5, 5}, Case{7, 7}}) {
        // Windows are added until the gage has c.windows of them, so the cases build on one
        // another as the count grows to 2, then 5, then 7. The window at index n starts n*60 after
        // the base time and ends 120 after its own start.
        while (static_cast<int>(gage->timeWindows().size()) < c.windows) {
            const int n = static_cast<int>(gage->timeWindows().size());
            DateTime start = gageDialogsAt("1 June 2026", "00:00");
            start += static_cast<std::int64_t>(n) * 60;
            DateTime end = start;
            end += 120;
            gage->addTimeWindow(start, end);
        }
        openTimeWindowDialog(gage, TimeWindowDialog::kTable);
        auto *windows = openOf<TimeWindowDialog>("timeWindowDialog", "Windows");
        ASSERT_NE(windows, nullptr);
        EXPECT_EQ(windows->table()->rowCount(), c.rows) << c.windows;
        // The first row is selected when the window table opens.
        EXPECT_EQ(selectedRow(windows->table()), 0);
        windows->close();
        // Pending events run after the close, before the next case opens a table under the same
        // key, Windows.
        plat::kit::processEvents();
    }
}

TEST_F(GageDialogs, TableViewListsTheWindowWithThreeDecimals) {
    // The empty text is stored without a value and shows as a blank cell; the other values show
    // three decimals.
    Gage *gage = storedGage("Depths", kPrecipitationGage, kPrecipCumulative, "MM", {"0", "1.5", "", "4.25"});
    openGageTableView(gage);
    auto *view = openOf<GageTimeSeriesViewDialog>("gageTimeSeriesViewDialog", "Depths");
    ASSERT_NE(view, nullptr);
    TalTable *t = view->table();
    ASSERT_EQ(t->rowCount(), 4);
    // Cumulative precipitation in MM gives the title Cumulative Precip over mm.
    EXPECT_EQ(t->columnTitle(2), QStringLiteral("Cumulative Precip\nmm"));
    const char *expected[4] = {"0.000", "1.500", "", "4.250"};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(t->cellText(r, 2, 0), expected[r]) << r;
    // Unlike in the data editor, the value cell here is read-only (1).
    EXPECT_EQ(t->effectiveCellReadOnly(0, 2), 1);
}

TEST_F(GageDialogs, LocationsApplyAsTypedAndRefuseANonNumber) {
    Gage *gage = gages()->addGage("North", kPrecipitationGage);
    // Latitude and longitude are set as packed text. 383015 shows as 38, 30, 15 and -951000 as
    // -95, 10, 0, with the sign kept on the degrees.
    gage->setLatitude("383015");
    gage->setLongitude("-951000");
    GageListDialog *list = manager();
    ASSERT_NE(list, nullptr);
    press(list, "gageListEditLatLon");
    auto *locations = openOf<GageLocationDialog>("gageLocationDialog", "Precip Gage");
    ASSERT_NE(locations, nullptr);
    TalTable *t = locations->table();
    const char *shown[7] = {"North", "38", "30", "15", "-95", "10", "0"};
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(t->cellText(0, c, 0), shown[c]) << c;
    // Letters in the latitude minutes make applyLocations return -1 and name that field in its
    // notice.
    typeInCell(t, 0, 2, QStringLiteral("3x"));
    newNotices();
    EXPECT_EQ(locations->applyLocations(), -1);
    EXPECT_EQ(newNotices(), QStringList{QStringLiteral("Invalid value for Latitude Minutes")});
    typeInCell(t, 0, 2, QStringLiteral("30"));
    // Column 6 is the longitude seconds. 30 there packs with -95 and 10 into -951030, while the
    // latitude returns unchanged to 383015.
    typeInCell(t, 0, 6, QStringLiteral("30"));
    const std::string file = gages()->filePath();
    // The gage file is removed so that its existence afterwards shows OK wrote it.
    std::filesystem::remove(file);
    press(locations, "gageLocationOKButton");
    EXPECT_FALSE(locations->isOpen());
    EXPECT_EQ(gage->longitude().packed(), -951030);
    EXPECT_EQ(gage->latitude().packed(), 383015);
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(GageDialogs, PathnameListCutsThePartsOfEachPathname) {
    struct Case {
        const char *pathname;
        std::vector<std::string> parts;
    };
    // pathnameParts splits on slashes and keeps the first, second, third, fifth and sixth fields,
    // skipping the date field. /A/B/C yields A, B and three empty parts, and an empty or all-slash
    // pathname yields five empty ones.
    const Case cases[] = {
        {"/BASIN/GAGE1/PRECIP-INC/01JAN2000/1HOUR/GAGE/", {"BASIN", "GAGE1", "PRECIP-INC", "1HOUR", "GAGE"}},
        {"", {"", "", "", "", ""}},
        {"///////", {"", "", "", "", ""}},
        {"/A/B/C", {"A", "B", "", "", ""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GageFilePathnameDialog::pathnameParts(c.pathname), c.parts) << c.pathname;
    storedGage("Listed", kPrecipitationGage, kPrecipIncremental, "INCHES", {"0", "1"});
    GageListDialog *list = manager();
    press(list, "gageListViewPathnames");
    auto *paths = openOf<GageFilePathnameDialog>("gageFilePathnameDialog", "Precip Gage");
    ASSERT_NE(paths, nullptr);
    // The gage name appears upper-cased, Listed as LISTED, in column 2, with the type part in
    // column 3.
    EXPECT_EQ(paths->table()->cellText(0, 2), QStringLiteral("LISTED"));
    EXPECT_EQ(paths->table()->cellText(0, 3), QStringLiteral("PRECIP-INC"));
    // Column 6 starts hidden at width 0. The file-name toggle hides column 1 and shows column 6.
    EXPECT_EQ(paths->table()->columnWidth(6), 0);
    qobject_cast<QAbstractButton *>(paths->findItem(QStringLiteral("gageFileNameToggle")))->setChecked(true);
    EXPECT_EQ(paths->table()->columnWidth(1), 0);
    EXPECT_GT(paths->table()->columnWidth(6), 0);
}

TEST_F(GageDialogs, SelectionListHandsTheChosenNamesToItsTarget) {
    Gage *cumulative = storedGage("Cum", kPrecipitationGage, kPrecipCumulative, "INCHES", {"0", "1"});
    Gage *incremental = storedGage("Inc", kPrecipitationGage, kPrecipIncremental, "INCHES", {"0", "1"});
    incremental->setDescription("Second");
    cumulative->setDescription("First");
    // The target is a TalTextitem inside a host dialog. The selection dialog takes its instance
    // key from the target's object name, gageNameText.
    windows_test::EditsDialog host(kCategoryNone, "hostDialog");
    auto *target = new TalTextitem(&host);
    target->setObjectName(QStringLiteral("gageNameText"));
    QStringList received;
    // textEdited collects, in order, what the dialog hands to the target.
    QObject::connect(target, &QLineEdit::textEdited, [&](const QString &t) { received << t; });
    auto *dialog = new GageSelectionListDialog;
    // Gages are listed in the order given, Cum then Inc, and column 1 shows each gage's
    // precipitation type.
    dialog->setGages({cumulative, incremental});
    dialog->setTarget(target);
    dialog->open();
    EXPECT_EQ(dialog->instanceKey(), "gageNameText");
    EXPECT_EQ(dialog->table()->cellText(0, 1), QStringLiteral("Cumulative Precip"));
    EXPECT_EQ(dialog->table()->cellText(1, 1), QStringLiteral("Incremental Precip"));
    auto description = [&] {
        return asTalTextitem(dialog->findItem(QStringLiteral("gageSelectionListDescriptionText")))->text();
    };
    // The first row is selected on open, so its description shows before any click.
    EXPECT_EQ(description(), "First");
    press(dialog, "gageSelectionListAddButton");
    dialog->table()->selectCell(1, 0);
    // rowSelected is called directly after selectCell, and it changes the description to the
    // second gage's.
    dialog->rowSelected(1);
    EXPECT_EQ(description(), "Second");
    press(dialog, "gageSelectionListAddButton");
    // Each Add handed over the name selected at that moment, and the dialog stays open for more.
    EXPECT_EQ(received, (QStringList{QStringLiteral("Cum"), QStringLiteral("Inc")}));
    EXPECT_TRUE(dialog->isOpen());
    dialog->close();
}

TEST_F(GageDialogs, ObservedFlowKeepsAGageTheListLacks) {
    storedGage("Outlet Gage", kFlowGage, 0, "CFS", {"1", "2"});
    Gage *retired = storedGage("Retired Gage", kFlowGage, 0, "CFS", {"1", "2"});
    ASSERT_NE(project()->openBasinModel("Cedar Creek"), nullptr);
    BasinManager *basin = project()->currentBasinModel();
    std::vector<HydrologicElement *> elements = basin->getElements();
    ASSERT_GE(elements.size(), 2u);
    HydrologicElement *kept = elements[0];
    // setObservedGage returns 0 on success, and the element keeps the gage by name.
    ASSERT_EQ(kept->setObservedGage("Retired Gage"), 0);
    // The gage is renamed; the element still names it by its old name.
    retired->setName("Renamed Gage");
    // After the rename, the element still holds the old name, which no gage now bears.
    ASSERT_EQ(kept->observedGageName(), "Retired Gage");
    ASSERT_TRUE(hasElementWindowOpener(ElementWindow::ObservedFlow));
    ASSERT_TRUE(openElementWindow(ElementWindow::ObservedFlow, {basin->name(), kept->name(), ""}));
    auto *dialog = openOf<ObsFlowDialog>("obsFlowDialog", kept->name());
    ASSERT_NE(dialog, nullptr);
    auto *gagesMenu = qobject_cast<TalControlOptionMenu *>(dialog->findItem(QStringLiteral("obsFlowGageIdMenu")));
    // The menu shows the old name even though no listed gage has it, and the dialog opens
    // modified. OK leaves the element's name unchanged.
    EXPECT_EQ(gagesMenu->selectedText(), "Retired Gage");
    EXPECT_TRUE(dialog->isModified());
    press(dialog, "obsFlowOKButton");
    EXPECT_EQ(kept->observedGageName(), "Retired Gage");

    // Another element: its gage is chosen and applied, the empty entry clears it.
    HydrologicElement *other = elements[1];
    // The second element has no observed gage, so the menu shows the empty entry and the dialog is
    // unmodified until Outlet Gage is chosen and applied.
    ASSERT_TRUE(openObservedFlowDialog(other->name()));
    dialog = openOf<ObsFlowDialog>("obsFlowDialog", other->name());
    ASSERT_NE(dialog, nullptr);
    gagesMenu = qobject_cast<TalControlOptionMenu *>(dialog->findItem(QStringLiteral("obsFlowGageIdMenu")));
    EXPECT_EQ(gagesMenu->selectedText(), "");
    EXPECT_FALSE(dialog->isModified());
    gagesMenu->selectText("Outlet Gage");
    press(dialog, "obsFlowApplyButton");
    EXPECT_EQ(other->observedGageName(), "Outlet Gage");
}

} // namespace
