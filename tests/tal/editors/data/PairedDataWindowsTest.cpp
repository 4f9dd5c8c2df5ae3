// The unit hydrograph and S-graph windows as a user reaches them from the main window's
// Components menu: new records with their refusals, the ordinates editor with its checks and
// rows, the table view and the manager's rows; flows are kept as typed.
#include "DataTestSupport.h"

#include "tal/editors/data/DataListDialog.h"
#include "tal/editors/data/PairedDataDialogs.h"
#include "tal/paireddata/PairedDataManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"

#include <QAbstractButton>
#include <QComboBox>

using namespace tal;
using namespace data_test;

namespace {

class PairedDataWindows : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        start(project_);
    }
    PairedDataManager *tables() const { return currentPairedDataManager(); }

    // Triggers the menu command and returns the manager keyed by its kind; callers assert it is
    // non-null before use.
    PairedDataListDialog *manager(const char *command, const char *key) {
        trigger(QString::fromUtf8(command));
        return openOf<PairedDataListDialog>("gageListDialog", key);
    }
    // The editor is keyed by the selected table's name, so the row must be selected before Edit is
    // pressed.
    GraphDataEditorDialog *editorOf(PairedDataListDialog *list, int row) {
        list->selectRow(row);
        press(list, "gageListEditGageData");
        return openOf<GraphDataEditorDialog>("graphDataEditorDialog", list->selectedName());
    }
    // readOrdinates returns the count; undefined values become empty strings, so stored texts such
    // as "100.0" can be compared exactly.
    static std::vector<std::string> ordinates(PairedDataTable *table) {
        PrecisionNumberArray values;
        const int n = table->readOrdinates(values);
        std::vector<std::string> texts;
        for (int i = 0; i < n; ++i)
            texts.push_back(values.at(i).isDefined() ? values.at(i).text() : "");
        return texts;
    }
};

TEST_F(PairedDataWindows, NewUnitHydrographIsMadeFromTheEmptyManagerAndRefusesBadNames) {
    // The units follow the open basin model's unit system (English here).
    ASSERT_NE(app_->projectManager()->currentProject()->openBasinModel("Cedar Creek"), nullptr);
    PairedDataListDialog *list = manager("editUnitHydrographsMenu", "Unit Hydrograph");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->title(), "TAL * Unit Hydrograph Manager");
    EXPECT_EQ(list->table()->columnTitle(0), QStringLiteral("Unit Hydrograph ID"));
    auto *record = openOf<NewUHRecordDialog>("newUHRecordDialog", "Unit Hydrograph");
    ASSERT_NE(record, nullptr);
    QWidget *id = record->findItem(QStringLiteral("newUHGraphIDText"));
    EXPECT_EQ(asTalTextitem(id)->text(), "Table 1");
    // Adding Table 1 through the model makes the dialog's offered default name a duplicate for the
    // second case.
    tables()->addTable("Table 1", kUnitHydrographTable);
    newNotices();
    struct Case {
        const char *typed;
        const char *notice;
    };
    // Blank spaces count as no name, and "TABLE 1" is refused as a duplicate of "Table 1", so the
    // name check ignores case; each refusal returns -1 with exactly one notice.
    for (const Case &c : {Case{"  ", "Unit Hydrograph must have a name.\n Enter a name."},
                          Case{"TABLE 1", "Duplicate Unit Hydrograph names not allowed.\nChange name."}}) {
        typeIn(id, QString::fromUtf8(c.typed));
        EXPECT_EQ(press(record, "newUHGraphOKButton"), -1);
        EXPECT_EQ(newNotices(), QStringList{QString::fromUtf8(c.notice)});
    }
    typeIn(id, QStringLiteral("Quarter Hour"));
    // Entry 7 of the interval popdown is the one the new row later shows as "15 minutes".
    qobject_cast<QComboBox *>(record->findItem(QStringLiteral("newUHGraphIntervalPopdown")))->setCurrentIndex(7);
    // An accepted record returns 1.
    EXPECT_EQ(press(record, "newUHGraphOKButton"), 1);
    PairedDataTable *made = tables()->getTable("Quarter Hour", kUnitHydrographTable);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->units(), "cfs");
    ASSERT_EQ(list->table()->rowCount(), 2);
    EXPECT_EQ(list->table()->cellText(1, 0, 0), "Quarter Hour");
    EXPECT_EQ(list->table()->cellText(1, 1, 0), "15 minutes");
    // An S-graph named like a listed unit hydrograph leaves this manager's rows alone.
    tables()->addTable("Quarter Hour", kSGraphTable);
    EXPECT_EQ(list->table()->rowCount(), 2);
}

TEST_F(PairedDataWindows, IntervalTextsAndEntries) {
    struct Case {
        int minutes;
        const char *text;
    };
    // Intervals under an hour are written in minutes, singular at 1; 60 gives "1 hour" and 120
    // gives "2 hours".
    for (const Case c : {Case{1, "1 minute"}, Case{45, "45 minutes"}, Case{60, "1 hour"},
                         Case{90, "1 hours"}, Case{120, "2 hours"}})
        EXPECT_EQ(PairedDataListDialog::intervalText(c.minutes), c.text) << c.minutes;
    // Entry -1 falls back to 1 minute, while entry 12 gives 180 minutes.
    EXPECT_EQ(NewPairedDataDialog::intervalOfEntry(-1), 1);
    EXPECT_EQ(NewPairedDataDialog::intervalOfEntry(12), 180);
    // Rows are timed at row times interval minutes on a daily clock: row 1 at 15 minutes is
    // "00:15", row 97 is 1455 minutes, or one day and 15 minutes, so it shows "00:15" again, and
    // row 0 is midnight shown as "24:00".
    EXPECT_EQ(unitHydrographTime(0, 15), "24:00");
    EXPECT_EQ(unitHydrographTime(1, 15), "00:15");
    EXPECT_EQ(unitHydrographTime(97, 15), "00:15");
}

TEST_F(PairedDataWindows, FlowsStayAsTypedWhenAnotherRowIsEdited) {
    PairedDataTable *table = tables()->addTable("Typed", kUnitHydrographTable);
    table->setTimeInterval(15);
    table->setUnits("cfs");
    PairedDataListDialog *list = manager("editUnitHydrographsMenu", "Unit Hydrograph");
    ASSERT_NE(list, nullptr);
    GraphDataEditorDialog *editor = editorOf(list, 0);
    ASSERT_NE(editor, nullptr);
    TalTable *data = editor->dataTable();
    // A table with no ordinates yet opens with 8 editable rows.
    EXPECT_EQ(data->rowCount(), 8);
    EXPECT_EQ(data->columnTitle(1), QStringLiteral("Flow (cfs)"));
    EXPECT_EQ(data->cellText(0, 0, 0), "24:00");
    // Row 2 at a 15-minute interval is 30 minutes, shown as "00:30".
    EXPECT_EQ(data->cellText(2, 0, 0), "00:30");
    typeInCell(data, 0, 1, QStringLiteral("100"));
    typeInCell(data, 1, 1, QStringLiteral("12.5"));
    typeInCell(data, 2, 1, QStringLiteral("50"));
    EXPECT_EQ(editor->apply(), 0);
    // Whole flows are stored with one decimal ("100" becomes "100.0") while "12.5" keeps its typed
    // text.
    EXPECT_EQ(ordinates(table), (std::vector<std::string>{"100.0", "12.5", "50.0"}));
    editor->close();

    // Opened again, another row edited: 12.5 is still 12.5.
    editor = editorOf(list, 0);
    ASSERT_NE(editor, nullptr);
    data = editor->dataTable();
    EXPECT_EQ(data->cellText(1, 1, 0), "12.5");
    typeInCell(data, 0, 1, QStringLiteral("110"));
    // OK both applies and closes the editor.
    press(editor, "graphDataEditorOKButton");
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(ordinates(table), (std::vector<std::string>{"110.0", "12.5", "50.0"}));

    // The view lists the stored flows.
    list->selectRow(0);
    press(list, "gageListViewTable");
    auto *view = openOf<PairedDataViewDialog>("gageTimeSeriesViewDialog", "Typed");
    ASSERT_NE(view, nullptr);
    // The view lists only the 3 stored ordinates, not the editor's 8 rows.
    EXPECT_EQ(view->dataTable()->rowCount(), 3);
    EXPECT_EQ(view->dataTable()->cellText(1, 1, 0), "12.5");
}

TEST_F(PairedDataWindows, SGraphChecksItsColumnsAndGrowsItsRows) {
    PairedDataListDialog *list = manager("editSGraphsMenu", "S-Graph");
    ASSERT_NE(list, nullptr);
    auto *record = openOf<NewSGraphDialog>("newSGraphDialog", "S-Graph");
    ASSERT_NE(record, nullptr);
    // Accepting the defaults makes an S-graph named "Table 1".
    EXPECT_EQ(press(record, "newSGraphOKButton"), 1);
    PairedDataTable *table = tables()->getTable("Table 1", kSGraphTable);
    ASSERT_NE(table, nullptr);
    // A new S-graph is stored at once as the single point (0, 0).
    PrecisionNumberArray lag, depth;
    // readTable returns the number of points stored.
    ASSERT_EQ(table->readTable(lag, depth), 1);
    EXPECT_DOUBLE_EQ(lag.at(0).value(), 0.0);
    ASSERT_EQ(list->table()->rowCount(), 1);

    GraphDataEditorDialog *editor = editorOf(list, 0);
    ASSERT_NE(editor, nullptr);
    TalTable *data = editor->dataTable();
    EXPECT_EQ(data->rowCount(), 8);
    struct Case {
        std::vector<const char *> lags, depths;
        const char *notice;
    };
    // Each case breaks one check and expects that check's notice; in the last, "abc" as the first
    // depth still yields the not-increasing notice because 50 is followed by 40, while "abc" as a
    // lag gives the invalid-data notice.
    const Case cases[] = {
        {{"0", "10", "10"}, {"0", "50", "60"}, "Lag time values are not increasing. Please re-check data values."},
        {{"0", "10", "20"}, {"0", "50", "50"}, "Unit depth values are not increasing. Please re-check data values."},
        {{"0", "10", "20"}, {"0", "50", "100.5"}, "Unit depth value greater than 100 percent not allowed. Please re-check data value."},
        {{"0", "abc", "20"}, {"0", "50", "100"}, "Invalid data has been entered.  Please re-check data values."},
        {{"0", "5", "10"}, {"abc", "50", "40"}, "Unit depth values are not increasing. Please re-check data values."},
    };
    newNotices();
    for (const Case &c : cases) {
        for (int r = 0; r < 3; ++r) {
            typeInCell(data, r, 0, QString::fromUtf8(c.lags[static_cast<std::size_t>(r)]));
            typeInCell(data, r, 1, QString::fromUtf8(c.depths[static_cast<std::size_t>(r)]));
        }
        // Each refused apply returns -1 and shows one notice, and the table keeps its single
        // stored point.
        EXPECT_EQ(editor->apply(), -1) << c.notice;
        EXPECT_EQ(newNotices(), QStringList{QString::fromUtf8(c.notice)});
    }
    EXPECT_EQ(table->readTable(lag, depth), 1); // nothing stored
    // A row without a lag is skipped; 100 is a depth allowed.
    const char *rowsTyped[3][2] = {{"0", "0"}, {"10", "50"}, {"20", "100"}};
    for (int r = 0; r < 3; ++r) {
        typeInCell(data, r, 0, QString::fromUtf8(rowsTyped[r][0]));
        typeInCell(data, r, 1, QString::fromUtf8(rowsTyped[r][1]));
    }
    // Row 3 gets a depth of 99 but no lag, so apply stores only the three rows above it.
    typeInCell(data, 3, 1, QStringLiteral("99"));
    EXPECT_EQ(editor->apply(), 0);
    ASSERT_EQ(table->readTable(lag, depth), 3);
    EXPECT_DOUBLE_EQ(depth.at(2).value(), 100.0);
    // Filling a row leaves one empty row: the table grows by one.
    const int rows = data->rowCount();
    for (int r = 3; r < rows - 1; ++r) {
        typeInCell(data, r, 0, QString::number(30 + r));
        typeInCell(data, r, 1, QString::number(r));
    }
    EXPECT_EQ(data->rowCount(), rows + 1);
}

TEST_F(PairedDataWindows, DeletingTheSelectedTableEmptiesItsFields) {
    tables()->addTable("Only", kUnitHydrographTable);
    PairedDataListDialog *list = manager("editUnitHydrographsMenu", "Unit Hydrograph");
    ASSERT_NE(list, nullptr);
    list->selectRow(0);
    // Selecting the row fills the pathname field; Edit Source stays disabled because this table is
    // not set to use an external file.
    EXPECT_FALSE(list->pathItem()->text().empty());
    EXPECT_TRUE(list->commandSpace()->isCommandEnabled(QStringLiteral("gageListEditGageData")));
    EXPECT_FALSE(list->commandSpace()->isCommandEnabled(QStringLiteral("gageListEditSourceData")));
    // The queued "Ok" answers the delete confirmation, whose title and label are checked below.
    answerer.answers << QStringLiteral("Ok");
    press(list, "gageListDeleteGage");
    ASSERT_FALSE(answerer.asked.empty());
    EXPECT_EQ(answerer.asked.back().title, QStringLiteral("Delete Unit Hydrograph"));
    EXPECT_TRUE(answerer.asked.back().labels.contains(QStringLiteral("Data for Unit Hydrograph Only will be deleted.")));
    EXPECT_EQ(list->table()->rowCount(), 0);
    // With the only row gone, no table is selected and the path field is emptied.
    EXPECT_EQ(list->pathItem()->text(), "");
    EXPECT_EQ(tables()->getTable("Only", kUnitHydrographTable), nullptr);
    newNotices();
    press(list, "gageListViewGraph");
    // View Graph with nothing selected is refused with a notice instead of opening a plot.
    EXPECT_EQ(newNotices(), QStringList{QStringLiteral("Select table before plotting paired data.")});
}

// The pathname list opened from the manager follows the tables of its kind that are added and
// deleted while it is open; a table of the other kind does not join it.
TEST_F(PairedDataWindows, PathnameListFollowsTablesAddedAndDeleted) {
    tables()->addTable("First", kUnitHydrographTable);
    PairedDataListDialog *list = manager("editUnitHydrographsMenu", "Unit Hydrograph");
    ASSERT_NE(list, nullptr);
    press(list, "gageListViewPathnames");
    auto *paths = openOf<PairedDataPathnameListDialog>("gageFilePathnameDialog", "Unit Hydrograph");
    ASSERT_NE(paths, nullptr);
    // Reads column 0 afresh on each call, so each check sees the list as it stands after the last
    // model change.
    auto names = [paths] {
        std::vector<std::string> shown;
        for (int r = 0; r < paths->table()->rowCount(); ++r)
            shown.push_back(paths->table()->cellText(r, 0).toStdString());
        return shown;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"First"}));
    tables()->addTable("Second", kUnitHydrographTable);
    // "Curve" is an S-graph, so it does not join the unit hydrograph list.
    tables()->addTable("Curve", kSGraphTable);
    EXPECT_EQ(names(), (std::vector<std::string>{"First", "Second"}));
    // Column 6 holds the table's file, filled for a table added while the list was open.
    EXPECT_FALSE(paths->table()->cellText(1, 6).isEmpty()); // its file
    // deleteTable returns 0 when the table existed and was removed; the list then drops its row.
    ASSERT_EQ(tables()->deleteTable("First", kUnitHydrographTable), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"Second"}));
    ASSERT_EQ(tables()->deleteTable("Second", kUnitHydrographTable), 0);
    EXPECT_TRUE(names().empty());
}

} // namespace
