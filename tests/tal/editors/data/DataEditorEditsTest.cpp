// What the gage and paired-data editors do with what the user typed: a refused value writes
// nothing and keeps the editor open, Cancel drops the edits, and the window frame's close asks
// before it drops them; each checked in the model, in the files on disk and in the notices.
// Then the typed descriptions of the manager, the pathname selection's file, an empty unit
// hydrograph and the degrees of a new gage's location.
#include "DataTestSupport.h"

#include "tal/editors/data/DataListDialog.h"
#include "tal/editors/data/GageDialogs.h"
#include "tal/editors/data/KstPathDialog.h"
#include "tal/editors/data/PairedDataDialogs.h"
#include "tal/paireddata/PairedDataManager.h"
#include "tal/core/QorDataManager.h"

#include <QAbstractButton>

#include <filesystem>
#include <functional>

using namespace tal;
using namespace data_test;

namespace {

// Each test begins with the fixture's project already open, so the managers and file paths below
// all refer to that project. The helpers turn model and file state into strings so a test can
// compare them before and after an edit.
class DataEditorEdits : public DataFixture {
protected:
    // The base SetUp has to run first. start(project_) then opens the project whose gage and
    // paired-data managers gages() and tables() return.
    void SetUp() override {
        DataFixture::SetUp();
        start(project_);
    }
    GageManager *gages() const { return currentGageManager(); }
    PairedDataManager *tables() const { return currentPairedDataManager(); }
    std::string kstFile() const { return home_ + "/CedarCreek/CedarCreek.kst"; }
    std::string pairedDataFile() const { return home_ + "/CedarCreek/CedarCreek.pdata"; }
    // A missing file reads as "(none)" instead of failing. A file that a later save creates still
    // differs from its earlier state.
    static std::string readFile(const std::string &path) {
        return std::filesystem::exists(path) ? windows_test::readText(path) : std::string("(none)");
    }

    // Both table kinds open a list dialog under the same object name "gageListDialog". The key
    // passed in is what tells the unit hydrograph manager from the S-graph manager.
    PairedDataListDialog *tableManager(const char *command, const char *key) {
        trigger(QString::fromUtf8(command));
        return openOf<PairedDataListDialog>("gageListDialog", key);
    }
    // Opens the manager, selects each row whose first cell equals name (the last match stays
    // selected), and presses the edit button. The editor is then looked up under the table's name.
    // It returns null when the manager itself did not open.
    GraphDataEditorDialog *tableEditor(const char *command, const char *key, const char *name) {
        PairedDataListDialog *list = tableManager(command, key);
        if (!list)
            return nullptr;
        for (int r = 0; r < list->table()->rowCount(); ++r)
            if (list->table()->cellText(r, 0, 0) == name)
                list->selectRow(r);
        press(list, "gageListEditGageData");
        return openOf<GraphDataEditorDialog>("graphDataEditorDialog", name);
    }
    // Joins the stored ordinates with single spaces and writes "-" for an undefined one. As the
    // expectations below show, ordinates 100, 260, 100 come back as "100.0 260.0 100.0".
    static std::string ordinatesOf(PairedDataTable *table) {
        PrecisionNumberArray values;
        const int n = table->readOrdinates(values);
        std::string out;
        for (int i = 0; i < n; ++i)
            out += (i ? " " : "") + (values.at(i).isDefined() ? values.at(i).text() : std::string("-"));
        return out;
    }
    // Writes each pair as lag:depth, separated by spaces. Unlike ordinatesOf, it does not mark
    // undefined values, so it is used only on fully defined curves.
    static std::string curveOf(PairedDataTable *table) {
        PrecisionNumberArray lag, depth;
        const int n = table->readTable(lag, depth);
        std::string out;
        for (int i = 0; i < n; ++i)
            out += (i ? " " : "") + lag.at(i).text() + ":" + depth.at(i).text();
        return out;
    }
    // The window frame's close, as the user clicks it.
    static void closeFromFrame(QorDialog *d) { static_cast<QWidget *>(d)->close(); }
};

// One editor of the family: how to reach it, a value it refuses with its notice, a value it
// takes, and where its data live.
struct EditorRow {
    const char *name;
    // Opens a fresh editor through whatever dialogs lead to it. Returns null when any step fails,
    // which the loop treats as a fatal assertion.
    std::function<QorDialog *()> open;
    // Types a value the editor must refuse. refusal is the exact notice text that OK must then
    // produce.
    std::function<void(QorDialog *)> typeRefused;
    QString refusal;
    std::function<void(QorDialog *)> typeTaken;
    // Renders the editor's part of the model as text. It is compared with its own earlier result,
    // or with stored after a taken save.
    std::function<std::string()> model;
    std::string stored; // the model after the taken value
    // Concatenated contents of every file the editor writes. Only equality with the baseline is
    // checked, plus a change after a save.
    std::function<std::string()> file;
    // Object names of the editor's OK and Cancel buttons, pressed by name.
    const char *okCommand, *cancelCommand;
};

// Every row of the table goes through the same five rounds: a refused OK, then Cancel; a refused
// frame close answered Ok; a taken value dropped with Cancel; a taken value saved with Ok; and a
// frame close with nothing typed.
TEST_F(DataEditorEdits, EveryEditorRefusesBeforeWritingAndAsksBeforeDroppingEdits) {
    // The unit hydrograph holds 100, 250, 100 at an interval of 60. The taken value 260 replaces
    // the middle ordinate, giving "100.0 260.0 100.0".
    PairedDataTable *uh = tables()->addTable("Storm UH", kUnitHydrographTable);
    uh->setTimeInterval(60);
    uh->setUnits("cfs");
    PrecisionNumberArray flows(3);
    for (int i = 0; i < 3; ++i)
        flows.at(i).setText(i == 1 ? "250" : "100");
    ASSERT_GE(uh->writeOrdinates(60, flows), 0);
    // The S-graph has lags 0, 50, 100 and depths 0, 40, 100. The refusal notice shows depth is a
    // percent, so 120 in row 1 is refused and 60 is taken.
    PairedDataTable *sg = tables()->addTable("Ridge S", kSGraphTable);
    PrecisionNumberArray lag(3), depth(3);
    for (int i = 0; i < 3; ++i) {
        lag.at(i).setText(std::to_string(i * 50));
        depth.at(i).setText(i == 0 ? "0" : i == 1 ? "40" : "100");
    }
    ASSERT_GE(sg->writePairedData(lag, depth), 0);
    // A flow gage local to the project, holding the values 10, 20 and 30.
    Gage *river = gages()->addGage("River", kFlowGage);
    river->setLocalToProject(1);
    river->setUnits("CFS");
    {
        PrecisionNumberArray values(3);
        for (int i = 0; i < 3; ++i)
            values.at(i).setText(std::to_string(10 * (i + 1)));
        const DateTime from("1 June 2026", "00:00", kGranularityMinute);
        DateTime to = from;
        // The end lies 120 after the start at minute granularity. At a step of 60, that holds
        // exactly the three values stored.
        to += 120;
        ASSERT_GE(river->storeData(from, to, 60, values), 0);
    }
    // Renders the description followed by every stored value. The taken edit of "Gauged" and 25 in
    // row 1 therefore reads "Gauged 10.000 25.000 30.000".
    auto riverValues = [river] {
        river->record().timesChanged();
        DateTimeArray times;
        PrecisionNumberArray values;
        const int n = river->record().retrieveNumbersWithTimes(times, values, 1);
        std::string out = river->description();
        for (int i = 0; i < n; ++i)
            out += " " + values.at(i).text();
        return out;
    };
    // North's longitude is -951000. The taken edit types 30 into the longitude-seconds cell, which
    // makes it -951030 while the latitude stays 383015.
    Gage *north = gages()->addGage("North", kPrecipitationGage);
    north->setLatitude(std::string("383015"));
    north->setLongitude(std::string("-951000"));
    // The save makes sure the gage file exists with these values before its contents are taken as
    // a baseline.
    ASSERT_EQ(gages()->save(), 0);

    const EditorRow rows[] = {
        {"gage data",
         [&]() -> QorDialog * {
             // The gage data editor is reached through the time window dialog in edit mode; its
             // Select button opens the editor.
             openTimeWindowDialog(river, TimeWindowDialog::kEdit);
             auto *windows = openOf<TimeWindowDialog>("timeWindowDialog", "River");
             if (!windows)
                 return nullptr;
             press(windows, "timeWindowSelectButton");
             return openOf<GageDataEditorDialog>("gageDataEditorDialog", "River");
         },
         [](QorDialog *d) {
             typeIn(d->findItem(QStringLiteral("gageDataEditorDescText")), QStringLiteral("Gauged"));
             // "2O" ends in the letter O, not a zero, so the cell is no number, even though the
             // description typed beside it is valid.
             typeInCell(static_cast<GageDataEditorDialog *>(d)->table(), 1, 2, "2O");
         },
         QStringLiteral("Invalid data has been entered.  Please re-check data values."),
         [](QorDialog *d) {
             typeIn(d->findItem(QStringLiteral("gageDataEditorDescText")), QStringLiteral("Gauged"));
             typeInCell(static_cast<GageDataEditorDialog *>(d)->table(), 1, 2, "25");
         },
         riverValues, "Gauged 10.000 25.000 30.000", [&] { return readFile(kstFile()) + readFile(gages()->filePath()); },
         "gageDataEditorOKButton", "gageDataEditorCancelButton"},
        {"unit hydrograph",
         [&] { return static_cast<QorDialog *>(tableEditor("editUnitHydrographsMenu", "Unit Hydrograph", "Storm UH")); },
         [](QorDialog *d) { typeInCell(static_cast<GraphDataEditorDialog *>(d)->dataTable(), 1, 1, "2x0"); },
         QStringLiteral("Invalid data has been entered.  Please re-check data values."),
         [](QorDialog *d) { typeInCell(static_cast<GraphDataEditorDialog *>(d)->dataTable(), 1, 1, "260"); },
         [&] { return ordinatesOf(uh); }, "100.0 260.0 100.0", [&] { return readFile(kstFile()); },
         "graphDataEditorOKButton", "graphDataEditorCancelButton"},
        {"S-graph",
         [&] { return static_cast<QorDialog *>(tableEditor("editSGraphsMenu", "S-Graph", "Ridge S")); },
         [](QorDialog *d) { typeInCell(static_cast<GraphDataEditorDialog *>(d)->dataTable(), 1, 1, "120"); },
         QStringLiteral("Unit depth value greater than 100 percent not allowed. Please re-check data value."),
         [](QorDialog *d) { typeInCell(static_cast<GraphDataEditorDialog *>(d)->dataTable(), 1, 1, "60"); },
         [&] { return curveOf(sg); }, "0.0:0.0 50.0:60.0 100.0:100.0", [&] { return readFile(kstFile()); },
         "graphDataEditorOKButton", "graphDataEditorCancelButton"},
        {"gage locations",
         [&]() -> QorDialog * {
             trigger(QStringLiteral("editGageDataPrecipMenu"));
             auto *list = openOf<GageListDialog>("gageListDialog", "Precip Gage");
             if (!list)
                 return nullptr;
             press(list, "gageListEditLatLon");
             return openOf<GageLocationDialog>("gageLocationDialog", "Precip Gage");
         },
         // The longitude's seconds are fine; the latitude's minutes are not: nothing is written.
         [](QorDialog *d) {
             typeInCell(static_cast<GageLocationDialog *>(d)->table(), 0, 6, "20");
             typeInCell(static_cast<GageLocationDialog *>(d)->table(), 0, 2, "3x");
         },
         QStringLiteral("Invalid value for Latitude Minutes"),
         [](QorDialog *d) { typeInCell(static_cast<GageLocationDialog *>(d)->table(), 0, 6, "30"); },
         [&] { return std::to_string(north->latitude().packed()) + " " + std::to_string(north->longitude().packed()); },
         "383015 -951030", [&] { return readFile(gages()->filePath()); }, "gageLocationOKButton",
         "gageLocationCancelButton"},
    };

    // Every round reopens the editor. Each round leaves it closed, either by Cancel or by the
    // frame, so one round's edits never carry into the next.
    for (const EditorRow &row : rows) {
        SCOPED_TRACE(row.name);
        // Baselines taken before any edit. An empty model string would make the later equality
        // checks meaningless, so it stops the row.
        const std::string model = row.model();
        const std::string file = row.file();
        ASSERT_NE(model, "");

        // A refused value: the notice, nothing written, the editor open with the texts; then
        // Cancel drops them without a word.
        QorDialog *editor = row.open();
        ASSERT_NE(editor, nullptr);
        // Drains notices left over from opening the editor, so the next call returns only what
        // this OK produced.
        newNotices();
        row.typeRefused(editor);
        press(editor, row.okCommand);
        EXPECT_EQ(newNotices(), QStringList{row.refusal});
        EXPECT_TRUE(editor->isOpen());
        EXPECT_TRUE(editor->isModified()) << "a refused apply keeps the edits for the next one";
        EXPECT_EQ(row.model(), model);
        EXPECT_EQ(row.file(), file);
        // OK again with nothing changed is refused again, never taken as nothing to do.
        press(editor, row.okCommand);
        EXPECT_EQ(newNotices(), QStringList{row.refusal});
        EXPECT_TRUE(editor->isOpen());
        press(editor, row.cancelCommand);
        EXPECT_FALSE(editor->isOpen());
        EXPECT_TRUE(newNotices().isEmpty());
        EXPECT_EQ(row.model(), model);
        EXPECT_EQ(row.file(), file);

        // Closed from the frame with a refused value and Save answered: refused, still open.
        editor = row.open();
        ASSERT_NE(editor, nullptr);
        row.typeRefused(editor);
        // The frame close with edits asks one question, "editConfirm". The answer Ok means save,
        // which then goes through the same check and refusal as the OK button.
        answerer.asked.clear();
        answerer.answers = {QStringLiteral("Ok")};
        closeFromFrame(editor);
        ASSERT_EQ(answerer.asked.size(), 1u);
        EXPECT_EQ(answerer.asked[0].name, QStringLiteral("editConfirm"));
        EXPECT_EQ(newNotices(), QStringList{row.refusal});
        EXPECT_TRUE(editor->isOpen());
        EXPECT_EQ(row.model(), model);
        EXPECT_EQ(row.file(), file);
        // Cancel closes the editor that the refusal kept open, so the next round opens a fresh
        // one.
        press(editor, row.cancelCommand);

        // A value taken, closed from the frame and not saved: asked, dropped.
        editor = row.open();
        ASSERT_NE(editor, nullptr);
        row.typeTaken(editor);
        answerer.asked.clear();
        // Cancel to the close question drops the edits: the editor closes and neither the model
        // nor the file changes.
        answerer.answers = {QStringLiteral("Cancel")};
        closeFromFrame(editor);
        EXPECT_EQ(answerer.asked.size(), 1u);
        EXPECT_FALSE(editor->isOpen());
        EXPECT_EQ(row.model(), model);
        EXPECT_EQ(row.file(), file);

        // The same, saved: written to the model and to its file.
        editor = row.open();
        ASSERT_NE(editor, nullptr);
        row.typeTaken(editor);
        answerer.asked.clear();
        answerer.answers = {QStringLiteral("Ok")};
        closeFromFrame(editor);
        EXPECT_EQ(answerer.asked.size(), 1u);
        EXPECT_FALSE(editor->isOpen());
        EXPECT_TRUE(newNotices().isEmpty());
        EXPECT_EQ(row.model(), row.stored);
        // Only a change in the file is checked here, not its contents; the exact written value is
        // checked through the model just above.
        EXPECT_NE(row.file(), file);

        // Nothing typed: the frame's close asks nothing.
        editor = row.open();
        ASSERT_NE(editor, nullptr);
        answerer.asked.clear();
        // With nothing typed, the editor is not modified, so the frame close neither asks nor
        // needs an answer.
        closeFromFrame(editor);
        EXPECT_TRUE(answerer.asked.empty());
        EXPECT_FALSE(editor->isOpen());
    }
}

TEST_F(DataEditorEdits, AUnitHydrographWithoutAnyFlowIsRefusedAndKeepsItsDescription) {
    // The table gets an interval and a description but no ordinates, so the editor opens on an
    // empty data table.
    PairedDataTable *uh = tables()->addTable("Blank UH", kUnitHydrographTable);
    uh->setTimeInterval(30);
    uh->setDescription("as made");
    GraphDataEditorDialog *editor = tableEditor("editUnitHydrographsMenu", "Unit Hydrograph", "Blank UH");
    ASSERT_NE(editor, nullptr);
    // Baseline for the file, which must stay the same after the refusal.
    const std::string kst = readFile(kstFile());
    typeIn(editor->findItem(QStringLiteral("graphDataEditorDescText")), QStringLiteral("typed"));
    // A flow typed and cleared again: the table holds no flow at all.
    typeInCell(editor->dataTable(), 0, 1, QStringLiteral("5"));
    // Typing 5 and then clearing the cell leaves the cell modified but with no flow, which is the
    // case OK must still refuse.
    typeInCell(editor->dataTable(), 0, 1, QString());
    newNotices();
    press(editor, "graphDataEditorOKButton");
    EXPECT_EQ(newNotices(), QStringList{QStringLiteral(
                                "A unit hydrograph must have at least one flow value.  Please enter data values.")});
    EXPECT_TRUE(editor->isOpen());
    // The typed description is not written either: the refusal stops the whole apply, not only the
    // data.
    EXPECT_EQ(uh->description(), "as made");
    EXPECT_EQ(ordinatesOf(uh), "");
    EXPECT_EQ(readFile(kstFile()), kst);

    // A flow of 0 followed by 35 is taken. Both ordinates are stored, and the description typed
    // earlier is written along with them.
    typeInCell(editor->dataTable(), 0, 1, QStringLiteral("0"));
    typeInCell(editor->dataTable(), 1, 1, QStringLiteral("35"));
    press(editor, "graphDataEditorOKButton");
    EXPECT_TRUE(newNotices().isEmpty());
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(ordinatesOf(uh), "0.0 35.0");
    EXPECT_EQ(uh->description(), "typed");
}

// A description typed into the manager's table and the window closed is applied, as the gage
// manager does, and written to the paired-data file.
TEST_F(DataEditorEdits, TheTableManagerAppliesADescriptionTypedBeforeItCloses) {
    struct Case {
        const char *command, *key, *table;
        int type;
    };
    const Case cases[] = {{"editUnitHydrographsMenu", "Unit Hydrograph", "Upper UH", kUnitHydrographTable},
                          {"editSGraphsMenu", "S-Graph", "Upper S", kSGraphTable}};
    // Each case adds a fresh table with its own name, so the two passes do not find each other's
    // rows.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        PairedDataTable *table = tables()->addTable(c.table, c.type);
        table->setDescription("old words");
        // The write puts the old description in the paired-data file first, so finding the new
        // text afterwards proves a second write happened.
        tables()->write();
        PairedDataListDialog *list = tableManager(c.command, c.key);
        ASSERT_NE(list, nullptr);
        // The description is edited in the last column of the manager's table.
        const int column = list->table()->columnCount() - 1;
        int row = -1;
        for (int r = 0; r < list->table()->rowCount(); ++r)
            if (list->table()->cellText(r, 0, 0) == c.table)
                row = r;
        ASSERT_GE(row, 0);
        typeInCell(list->table(), row, column, QStringLiteral("Typed, then closed"));
        // The close comes from the frame, not from an OK button, so the test shows that closing
        // alone applies the typed description.
        closeFromFrame(list);
        EXPECT_FALSE(list->isOpen());
        EXPECT_EQ(table->description(), "Typed, then closed");
        EXPECT_NE(readFile(pairedDataFile()).find("Typed, then closed"), std::string::npos);
    }
}

// A gage that reads an external file already opens the pathname selection on that file, not
// on the file applied last for another gage; a gage without one starts from that last file.
TEST_F(DataEditorEdits, PathnameSelectionOpensOnTheGagesOwnFile) {
    const std::string first = home_ + "/CedarCreek/first.kst";
    const std::string second = home_ + "/CedarCreek/second.kst";
    // Each file is opened once through its own record before any gage refers to it; openFile must
    // return 0 for both.
    for (const std::string &file : {first, second}) {
        QorDataManager record;
        ASSERT_EQ(record.openFile(file, 0), 0) << file;
    }
    // Clears the file remembered from earlier applies, so the last applied file starts empty in
    // this test.
    GageKstPathDialog::remembered().clear();
    Gage *upper = gages()->addGage("Upper", kFlowGage);
    upper->setLocalToProject(0);
    // Upper reads second before any dialog opens, so it has a file of its own.
    ASSERT_EQ(upper->openKstFile(second), 0);
    Gage *lower = gages()->addGage("Lower", kFlowGage);
    lower->setLocalToProject(0);
    Gage *fresh = gages()->addGage("Fresh", kFlowGage);
    fresh->setLocalToProject(0);

    // Applying first for Lower makes first the last applied file.
    openGageKstPathDialog(lower);
    auto *dialog = openOf<GageKstPathDialog>("kstPathnameSelectDialog", "Lower");
    ASSERT_NE(dialog, nullptr);
    typeIn(dialog->fileItem(), QString::fromStdString(first));
    typeIn(dialog->pathItem(), QStringLiteral("/CEDAR/LOWER/FLOW///1HOUR/OBS/"));
    press(dialog, "kstPSOKButton");
    ASSERT_EQ(lower->record().fileName(), first);

    openGageKstPathDialog(upper);
    dialog = openOf<GageKstPathDialog>("kstPathnameSelectDialog", "Upper");
    ASSERT_NE(dialog, nullptr);
    // Upper opens on its own second, although first was applied last for another gage.
    EXPECT_EQ(dialog->fileItem()->text(), second);
    dialog->close();

    openGageKstPathDialog(fresh);
    dialog = openOf<GageKstPathDialog>("kstPathnameSelectDialog", "Fresh");
    ASSERT_NE(dialog, nullptr);
    // Fresh has no file of its own, so it starts from first, the last one applied.
    EXPECT_EQ(dialog->fileItem()->text(), first);
}

// The location typed for a new precipitation gage: degrees typed alone are whole degrees, a
// sign on the degrees holds for the whole angle (between -1 and 0 degrees too), and a part
// that is no whole number refuses the gage before it is made.
TEST_F(DataEditorEdits, NewGageLocationReadsEachPartForWhatItIs) {
    struct Case {
        const char *degrees, *minutes, *seconds;
        int packed;        // the longitude afterwards
        double size;       // in degrees
    };
    // Each pair of packed and size follows from the parts: 4°7'30" is 4 + 7/60 + 30/3600 = 4.125,
    // and "-0" with 30 minutes packs as -3000 for -0.5. A blank degrees cell reads as 0, so 45
    // minutes alone gives 0.75.
    const Case taken[] = {
        {"40", "", "", 400000, 40.0},        {"-96", "30", "", -963000, -96.5},
        {"-0", "30", "", -3000, -0.5},       {"4", "7", "30", 40730, 4.125},
        {"", "45", "", 4500, 0.75},          {"120", "", "36", 1200036, 120.01},
    };
    trigger(QStringLiteral("editGageDataPrecipMenu"));
    // Counts the gages added, so each pass names a new gage.
    int n = 0;
    for (const Case &c : taken) {
        SCOPED_TRACE(std::string(c.degrees) + "/" + c.minutes + "/" + c.seconds);
        auto *list = openOf<GageListDialog>("gageListDialog", "Precip Gage");
        ASSERT_NE(list, nullptr);
        press(list, "gageListAddGage");
        auto *record = openOf<NewGageRecordDialog>("newGageRecordDialog", "Precip Gage");
        ASSERT_NE(record, nullptr);
        const std::string name = "Site " + std::to_string(++n);
        typeIn(record->findItem(QStringLiteral("newGageRecordIDText")), QString::fromStdString(name));
        auto *location = qobject_cast<TalTable *>(record->findItem(QStringLiteral("newGageRecordLocationTable")));
        // Row 0 of the location table is the longitude. Nothing is typed in the latitude row, so
        // it stays 0, as checked below.
        typeInCell(location, 0, 0, QString::fromUtf8(c.degrees));
        typeInCell(location, 0, 1, QString::fromUtf8(c.minutes));
        typeInCell(location, 0, 2, QString::fromUtf8(c.seconds));
        // The external KST toggle is checked. The pathname selection this can open for the new
        // gage is closed further down if it appears.
        qobject_cast<QAbstractButton *>(record->findItem(QStringLiteral("newGageRecordExternalKSTToggle")))->setChecked(true);
        // Pressing OK returns 1 when the gage is made; the refused cases below expect -1.
        EXPECT_EQ(press(record, "newGageRecordOKButton"), 1);
        Gage *gage = gages()->findGage(name, kPrecipitationGage);
        ASSERT_NE(gage, nullptr);
        EXPECT_EQ(gage->longitude().packed(), c.packed);
        EXPECT_NEAR(gage->longitude().degrees(), c.size, 1e-9);
        EXPECT_EQ(gage->latitude().packed(), 0);
        if (auto *kst = openOf<GageKstPathDialog>("kstPathnameSelectDialog", name))
            kst->close();
    }

    struct Refused {
        int row, column;
        const char *typed, *notice;
    };
    // Row 1 is the latitude. Minutes of -5 are refused because only the degrees may carry a sign,
    // and seconds of 3.5 are refused because they are no whole number.
    const Refused refused[] = {{0, 0, "4x", "Invalid value for Longitude Degrees"},
                               {1, 1, "-5", "Invalid value for Latitude Minutes"},
                               {1, 2, "3.5", "Invalid value for Latitude Seconds"}};
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.typed);
        auto *list = openOf<GageListDialog>("gageListDialog", "Precip Gage");
        ASSERT_NE(list, nullptr);
        press(list, "gageListAddGage");
        auto *record = openOf<NewGageRecordDialog>("newGageRecordDialog", "Precip Gage");
        ASSERT_NE(record, nullptr);
        typeIn(record->findItem(QStringLiteral("newGageRecordIDText")), QStringLiteral("Refused"));
        auto *location = qobject_cast<TalTable *>(record->findItem(QStringLiteral("newGageRecordLocationTable")));
        typeInCell(location, r.row, r.column, QString::fromUtf8(r.typed));
        newNotices();
        EXPECT_EQ(press(record, "newGageRecordOKButton"), -1);
        EXPECT_EQ(newNotices(), QStringList{QString::fromUtf8(r.notice)});
        EXPECT_TRUE(record->isOpen());
        // A refusal makes no gage at all, so the name typed stays free.
        EXPECT_EQ(gages()->findGage("Refused", kPrecipitationGage), nullptr);
        record->close();
    }
}

// Editing only the minutes of a location between -1 and 0 degrees keeps it negative.
TEST_F(DataEditorEdits, LocationMinutesEditedAloneKeepTheSign) {
    Gage *gage = gages()->addGage("Greenwich", kPrecipitationGage);
    // A longitude of -3000 lies between -1 and 0 degrees: zero degrees and 30 minutes, negative.
    gage->setLatitude(std::string("513000"));
    gage->setLongitude(std::string("-3000"));
    trigger(QStringLiteral("editGageDataPrecipMenu"));
    auto *list = openOf<GageListDialog>("gageListDialog", "Precip Gage");
    ASSERT_NE(list, nullptr);
    // Any new-gage record dialog open at this point is closed, so only the location editor is
    // worked below.
    if (auto *record = openOf<NewGageRecordDialog>("newGageRecordDialog", "Precip Gage"))
        record->close();
    press(list, "gageListEditLatLon");
    auto *locations = openOf<GageLocationDialog>("gageLocationDialog", "Precip Gage");
    ASSERT_NE(locations, nullptr);
    // The degrees cell shows "-0", so the sign of an angle under one degree stays visible on the
    // degrees.
    EXPECT_EQ(locations->table()->cellText(0, 4, 0), "-0");
    EXPECT_EQ(locations->table()->cellText(0, 5, 0), "30");
    // Only the minutes change to 45. The sign read from "-0" still holds, giving -4500, which is
    // -0.75 degrees.
    typeInCell(locations->table(), 0, 5, QStringLiteral("45"));
    press(locations, "gageLocationOKButton");
    EXPECT_FALSE(locations->isOpen());
    EXPECT_EQ(gage->longitude().packed(), -4500);
    EXPECT_NEAR(gage->longitude().degrees(), -0.75, 1e-12);
    EXPECT_EQ(gage->latitude().packed(), 513000);
}

} // namespace
