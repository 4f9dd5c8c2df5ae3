// The control specifications editor, chooser, rename and delete dialogs as a user reaches them
// from the main window of the example project: the window edited and computed, the refusals,
// an interval the list does not hold, the dirty checks and the editor following the project.
#include "MetEditorsTestSupport.h"

#include "tal/editors/met/ControlSpecsDialogs.h"
#include "tal/editors/met/CsControlSpecsDialog.h"
#include "tal/project/ControlManager.h"

#include <filesystem>

using namespace tal;

namespace {

namespace fs = std::filesystem;

// Each test starts the example project and reaches the editor as a user would, by a double click
// on "Storm Day" in the model list. Notices and questions go to the answerer, which records them
// and gives scripted answers, so messages are checked without a user.
class ControlSpecs : public met_test::EditorFixture {
protected:
    // This is the file the editor writes. Tests read it back as text to see what was stored, or
    // that nothing was.
    std::string controlFile() const { return home_ + "/CedarCreek/Storm_Day.control"; }
    // The project is started first. The editor is then looked up by object name, so a double click
    // that opened nothing gives null, and every caller asserts on it.
    CsControlSpecsDialog *openEditor() {
        start(project_);
        doubleClick(kModelListControl, QStringLiteral("Storm Day"));
        return find<CsControlSpecsDialog>("csControlSpecsDialog");
    }
    // qobject_cast gives null if the item of that name is not a TalControlOptionMenu.
    static TalControlOptionMenu *intervalMenu(QorDialog *d) {
        return qobject_cast<TalControlOptionMenu *>(
            d->findItem(QStringLiteral("csControlSpecsTimeIntOptionMenu")));
    }
    // Only the texts are kept, so a test can compare the whole list of notices, in order, with one
    // check.
    QStringList noticeTexts() const {
        QStringList texts;
        for (const auto &n : answerer.notices)
            texts << n.text;
        return texts;
    }
};

TEST_F(ControlSpecs, DoubleClickOpensTheEditorOnTheSpecs) {
    CsControlSpecsDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(value(editor, "csControlSpecsCSIdText"), QStringLiteral("Storm Day"));
    EXPECT_EQ(value(editor, "csControlSpecsCSDescText"),
              QStringLiteral("Two days from midnight, 15-minute steps"));
    // A run starts at 00:00 of its first day; it ends at 24:00 of its last.
    EXPECT_EQ(value(editor, "csControlSpecsStartDateText"), QStringLiteral("01 Jun 2026"));
    EXPECT_EQ(value(editor, "csControlSpecsStartTimeText"), QStringLiteral("00:00"));
    EXPECT_EQ(value(editor, "csControlSpecsEndDateText"), QStringLiteral("02 Jun 2026"));
    EXPECT_EQ(value(editor, "csControlSpecsEndTimeText"), QStringLiteral("24:00"));
    // The end of the day before is the same instant as the file's midnight.
    const DateTime start = project()->currentControlSpecs()->start();
    type(editor, "csControlSpecsStartDateText", QStringLiteral("31 may 2026"));
    type(editor, "csControlSpecsStartTimeText", QStringLiteral("24:00"));
    // apply returns 0 when it accepts the fields. The start typed as 24:00 of the day before must
    // compare equal to the start read before typing.
    ASSERT_EQ(editor->apply(), 0);
    EXPECT_TRUE(project()->currentControlSpecs()->start() == start);
    // After apply the interval is still 15 minutes, the modified flag is cleared and the editor
    // reports the control category.
    EXPECT_EQ(intervalMenu(editor)->selectedText(), "15 Minutes");
    EXPECT_EQ(editor->storedInterval(), 15);
    EXPECT_FALSE(editor->isModified());
    EXPECT_EQ(editor->categoryFlags(), kCategoryControl);
    press(editor, "csControlSpecsFileSaveAsMenu");
    EXPECT_NE(openDialog("talSaveControlAsDialog"), nullptr);
    // A second double click raises the same editor.
    doubleClick(kModelListControl, QStringLiteral("Storm Day"));
    // Open control specs editors are counted; a count of one shows that the second double click
    // reused the first editor.
    int editors = 0;
    for (QorDialog *d : QorDialog::openDialogs())
        editors += qobject_cast<CsControlSpecsDialog *>(d) != nullptr;
    EXPECT_EQ(editors, 1);
}

TEST_F(ControlSpecs, EditedWindowIsTheWindowTheRunComputes) {
    CsControlSpecsDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    type(editor, "csControlSpecsStartDateText", QStringLiteral("01 Jun 2026"));
    type(editor, "csControlSpecsStartTimeText", QStringLiteral("06:00"));
    type(editor, "csControlSpecsEndDateText", QStringLiteral("2 June 2026"));
    type(editor, "csControlSpecsEndTimeText", QStringLiteral("12:00"));
    // choose picks a menu entry by its data key. Any changed field sets the modified flag until
    // apply.
    choose(editor, "csControlSpecsTimeIntOptionMenu", "cs30Minutes");
    EXPECT_TRUE(editor->isModified());
    press(editor, "csControlSpecsApplyButton");
    EXPECT_FALSE(editor->isModified());
    EXPECT_TRUE(answerer.notices.empty());

    // The date was typed with a leading zero and a short month, but the file stores it with
    // neither, so the checks look for the stored form.
    const std::string file = windows_test::readText(controlFile());
    EXPECT_NE(file.find("Start Date: 1 June 2026"), std::string::npos) << file;
    EXPECT_NE(file.find("Start Time: 06:00"), std::string::npos) << file;
    EXPECT_NE(file.find("End Date: 2 June 2026"), std::string::npos) << file;
    EXPECT_NE(file.find("End Time: 12:00"), std::string::npos) << file;
    EXPECT_NE(file.find("Time Interval: 30"), std::string::npos) << file;

    // computedSpan reads a window a day wider on each side. The first and last ordinates found are
    // therefore the run's own bounds: 30 hours at half-hour steps gives 60 steps, plus the start,
    // so 61.
    ASSERT_TRUE(computeRun("Storm Run"));
    // 06:00 on the first day to 12:00 on the next: 30 hours of half-hour steps, 61 ordinates.
    const auto span = computedSpan("Outlet", "FLOW", "STORM RUN", 30, "31 May 2026", "3 June 2026");
    EXPECT_EQ(span.first, "01 Jun 2026 06:00");
    EXPECT_EQ(span.last, "02 Jun 2026 12:00");
    EXPECT_EQ(span.count, 61);
    // Every pathname of the outlet flow must carry the 30-minute part, so no record at another
    // interval is left for the run.
    for (const std::string &path : pathnames("OUTLET", "FLOW", "STORM RUN"))
        EXPECT_NE(path.find("/30MIN/"), std::string::npos) << path;
}

TEST_F(ControlSpecs, BadWindowsAreRefusedAndNothingIsWritten) {
    // Each case names the field, the text typed into it, and the single notice expected when OK is
    // pressed.
    struct Case {
        const char *item;
        const char *text;
        const char *message;
    };
    // A bad time is reported against its date, as the empty start time shows. The last case moves
    // the end a month before the start.
    const Case cases[] = {
        {"csControlSpecsStartDateText", "not a date", "Invalid date or time for Start Date"},
        {"csControlSpecsEndDateText", "31 Feb 2026", "Invalid date or time for End Date"},
        {"csControlSpecsStartTimeText", "", "Invalid date or time for Start Date"},
        {"csControlSpecsEndTimeText", "half past", "Invalid date or time for End Date"},
        {"csControlSpecsEndDateText", "1 May 2026", "Start date/time is later than end date/time."},
    };
    CsControlSpecsDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // Each refused OK must leave the file exactly as it was before the first case.
    const std::string before = windows_test::readText(controlFile());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The shown value is restored after each case, so only one field is wrong at a time and
        // the cases stay independent.
        const QString shown = value(editor, c.item);
        // The list is cleared so that each case sees only its own notice.
        answerer.notices.clear();
        type(editor, c.item, QString::fromUtf8(c.text));
        press(editor, "csControlSpecsOKButton");
        ASSERT_EQ(noticeTexts(), QStringList{QString::fromUtf8(c.message)});
        // The editor stays open and keeps the bad text, so the user can correct it.
        EXPECT_TRUE(editor->isOpen());
        EXPECT_EQ(value(editor, c.item), QString::fromUtf8(c.text));
        EXPECT_EQ(windows_test::readText(controlFile()), before);
        type(editor, c.item, shown);
        // The user dismisses the notice (one that is shown is not shown twice).
        for (const auto &n : answerer.notices)
            if (n.notice)
                n.notice->close();
    }
    // A start equal to the end passes the editor.
    answerer.notices.clear();
    // The end time is still 24:00, so an end on the day before the start day is the same instant
    // as the start's 00:00. apply accepts it with no notice.
    type(editor, "csControlSpecsEndDateText", QStringLiteral("31 May 2026"));
    EXPECT_EQ(editor->apply(), 0);
    EXPECT_TRUE(answerer.notices.empty());
}

// The file is edited before the editor opens, so the editor meets an interval that is not among
// the menu's entries.
TEST_F(ControlSpecs, AnIntervalTheListLacksIsShownAndKept) {
    std::string text = windows_test::readText(controlFile());
    // "Time Interval: 15" is 17 characters long, so the whole setting is replaced by the 7-minute
    // one.
    text.replace(text.find("Time Interval: 15"), 17, "Time Interval: 7");
    windows_test::writeText(controlFile(), text);
    CsControlSpecsDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // The 7-minute entry is added to the menu and selected. It matches the stored value, so the
    // editor is not modified.
    EXPECT_EQ(intervalMenu(editor)->selectedText(), "7 Minutes");
    EXPECT_EQ(editor->selectedInterval(), 7);
    EXPECT_FALSE(editor->isModified());
    ASSERT_EQ(editor->apply(), 0);
    EXPECT_EQ(project()->currentControlSpecs()->timeInterval(), 7);
    // The trailing newline makes sure the value written is 7 and not a longer number that begins
    // with 7.
    EXPECT_NE(windows_test::readText(controlFile()).find("Time Interval: 7\n"), std::string::npos);

    // Choosing a listed interval changes it; the kept one can be chosen back.
    choose(editor, "csControlSpecsTimeIntOptionMenu", "cs10Minutes");
    EXPECT_TRUE(editor->isModified());
    // csOtherInterval is the key of the added entry. Choosing it again matches the stored value,
    // so the modified flag clears.
    choose(editor, "csControlSpecsTimeIntOptionMenu", "csOtherInterval");
    EXPECT_FALSE(editor->isModified());
    choose(editor, "csControlSpecsTimeIntOptionMenu", "cs2Hours");
    ASSERT_EQ(editor->apply(), 0);
    EXPECT_EQ(project()->currentControlSpecs()->timeInterval(), 120);
    // Once 2 hours (120 minutes) is applied, the added entry is removed, so findData finds no item
    // with that key.
    EXPECT_EQ(intervalMenu(editor)->findData(QStringLiteral("csOtherInterval")), -1);
}

TEST_F(ControlSpecs, AnUnknownIntervalTitleIsRefused) {
    CsControlSpecsDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // This entry is added at run time with a title the editor does not know, so selectedInterval
    // gives 0 for it.
    intervalMenu(editor)->addItem("Fortnightly", "csFortnightly");
    choose(editor, "csControlSpecsTimeIntOptionMenu", "csFortnightly");
    EXPECT_EQ(editor->selectedInterval(), 0);
    EXPECT_TRUE(editor->isModified());
    // apply returns -4 with the single notice below. The project and the file keep the 15-minute
    // interval.
    EXPECT_EQ(editor->apply(), -4);
    ASSERT_EQ(answerer.notices.size(), 1u);
    EXPECT_EQ(answerer.notices[0].text, QStringLiteral("Time interval is not valid"));
    EXPECT_EQ(project()->currentControlSpecs()->timeInterval(), 15);
    EXPECT_NE(windows_test::readText(controlFile()).find("Time Interval: 15\n"), std::string::npos);
}

// Modified compares the menu with the stored interval; it does not track whether the menu was
// touched. 1 Hour followed by 15 Minutes ends unmodified.
TEST_F(ControlSpecs, OnlyTheIntervalChangedCountsAsModified) {
    CsControlSpecsDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    choose(editor, "csControlSpecsTimeIntOptionMenu", "cs1Hour");
    EXPECT_TRUE(editor->isModified());
    choose(editor, "csControlSpecsTimeIntOptionMenu", "cs15Minutes");
    EXPECT_FALSE(editor->isModified());
    // Apply with nothing changed still writes the file.
    fs::remove(controlFile());
    // The file is deleted first, so finding it again proves that apply wrote it with nothing
    // changed.
    EXPECT_EQ(editor->apply(), 0);
    EXPECT_TRUE(fs::exists(controlFile()));
}

TEST_F(ControlSpecs, OpenAsksBeforeItDropsChangesAndTheChooserOpensOthers) {
    CsControlSpecsDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // A second specs is saved so the chooser lists two entries. Storm Day is opened again, and the
    // editor must still show it.
    ASSERT_NE(project()->newControlSpecs("Week", "Seven days", 0), nullptr);
    ASSERT_EQ(project()->saveControlSpecs(), 0);
    ASSERT_NE(project()->openControlSpecs("Storm Day"), nullptr);
    EXPECT_EQ(value(editor, "csControlSpecsCSIdText"), QStringLiteral("Storm Day"));

    type(editor, "csControlSpecsCSDescText", QStringLiteral("Changed"));
    // Cancel to the save question abandons the open, so no chooser appears.
    answerer.answers = {QStringLiteral("Cancel")};
    press(editor, "csControlSpecsFileOpenMenu");
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].title, QStringLiteral("Control Specifications"));
    EXPECT_TRUE(answerer.asked[0].labels.contains(
        QStringLiteral("Control Specs have changed.  Save specs before continuing?")));
    EXPECT_EQ(openDialog("controlIdDialog", "control"), nullptr);

    // Forget the change: the chooser opens with the current ones selected.
    answerer.answers = {QStringLiteral("Apply")};
    // With Apply as the answer the open goes on and the chooser appears.
    press(editor, "csControlSpecsFileOpenMenu");
    auto *chooser = find<ControlIdDialog>("controlIdDialog", "control");
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("TAL * Control Specifications * Open"));
    auto *table = qobject_cast<RowListTable *>(chooser->findItem(QStringLiteral("talIdTable")));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->columnTitle(0), QStringLiteral("Control Specification"));
    EXPECT_EQ(table->cellText(1, 0), QStringLiteral("Week"));
    EXPECT_EQ(table->cellText(1, 1), QStringLiteral("Seven days"));
    // Row 0 holds Storm Day, the current specs, and it is preselected.
    EXPECT_EQ(table->selectedRow(), 0);

    // A double click opens the row at once; the editor shows them.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(1, 0).center());
    // A double click opens the row without OK. It closes the chooser and makes Week current, and
    // the editor found by name shows Week's fields.
    EXPECT_FALSE(chooser->isOpen());
    EXPECT_EQ(project()->currentControlSpecs()->name(), "Week");
    auto *shown = find<CsControlSpecsDialog>("csControlSpecsDialog");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(value(shown, "csControlSpecsCSIdText"), QStringLiteral("Week"));
    EXPECT_EQ(value(shown, "csControlSpecsCSDescText"), QStringLiteral("Seven days"));
}

TEST_F(ControlSpecs, ChooserFromTheMainMenuTellsOfAMissingFile) {
    start(project_);
    // This entry names a file that is not on disk, which makes the chooser list two rows.
    project()->controlList().push_back({"Ghost", "", "Ghost.control"});
    trigger(QStringLiteral("editCSOpenMenu"));
    auto *chooser = find<ControlIdDialog>("controlIdDialog", "control");
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isModal());
    auto *table = qobject_cast<RowListTable *>(chooser->findItem(QStringLiteral("talIdTable")));
    ASSERT_EQ(table->rowCount(), 2);
    // Opened from the main menu, the chooser starts with no row selected.
    EXPECT_EQ(table->selectedRow(), -1);
    // OK without a selection does nothing.
    press(chooser, "talIdOkButton");
    EXPECT_TRUE(chooser->isOpen());
    // The Ghost row fails on OK: the chooser stays open and a notice names the entry. The search
    // scans all notices because others may have been recorded.
    table->selectRow(1);
    press(chooser, "talIdOkButton");
    EXPECT_TRUE(chooser->isOpen());
    bool told = false;
    for (const auto &n : answerer.notices)
        told = told || n.text == QStringLiteral("File does not exist for Ghost.");
    EXPECT_TRUE(told);
    // A row whose file exists closes the chooser and opens the editor on it.
    table->selectRow(0);
    press(chooser, "talIdOkButton");
    EXPECT_FALSE(chooser->isOpen());
    EXPECT_NE(find<CsControlSpecsDialog>("csControlSpecsDialog"), nullptr);
}

TEST_F(ControlSpecs, RenameShowsAtOnceAndNeedsAName) {
    CsControlSpecsDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    press(editor, "csControlSpecsFileRenameMenu");
    auto *rename = find<TalRenameControlDialog>("talRenameControlDialog");
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(value(rename, "talRenameControlFromText"), QStringLiteral("Storm Day"));
    press(rename, "talRenameControlOKButton");
    // An empty new name is refused with a notice, and the dialog stays open.
    ASSERT_EQ(answerer.notices.size(), 1u);
    EXPECT_EQ(answerer.notices[0].text, QStringLiteral("Must enter a new control name."));
    EXPECT_TRUE(rename->isOpen());

    type(rename, "talRenameControlToText", QStringLiteral("  A very long name of control specs "));
    // The field holds at most 20 characters, so the long name is cut to that length.
    EXPECT_EQ(value(rename, "talRenameControlToText").size(), 20);
    type(rename, "talRenameControlToText", QStringLiteral("  Storm Night "));
    // The spaces around the name are trimmed before the rename is stored.
    press(rename, "talRenameControlOKButton");
    EXPECT_FALSE(rename->isOpen());
    EXPECT_EQ(project()->currentControlSpecs()->name(), "Storm Night");
    // The empty description field clears the description.
    EXPECT_EQ(project()->currentControlSpecs()->description(), "");
    EXPECT_EQ(value(editor, "csControlSpecsCSIdText"), QStringLiteral("Storm Night"));
    // The open editor follows the rename at once and stays unmodified.
    EXPECT_FALSE(editor->isModified());
}

TEST_F(ControlSpecs, DeleteWarnsWhenRunsUseThemAndClosesTheEditor) {
    CsControlSpecsDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // QPointer becomes null if the editor is deleted, so the last check holds whether the delete
    // closes the editor or destroys it.
    QPointer<CsControlSpecsDialog> watched(editor);
    press(editor, "csControlSpecsFileDeleteMenu");
    auto *dialog = find<TalDeleteControlDialog>("talDeleteControlDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(value(dialog, "talDeleteControlNameText"), QStringLiteral("Storm Day"));
    auto *table = qobject_cast<RowListTable *>(dialog->findItem(QStringLiteral("talDeleteControlListTable")));
    ASSERT_NE(table, nullptr);
    // One entry, padded to six rows.
    EXPECT_EQ(table->rowCount(), 6);
    // The name field starts on the current specs, and its row is selected.
    EXPECT_EQ(table->cellText(0, 0), QStringLiteral("Storm Day"));
    EXPECT_EQ(table->selectedRow(), 0);

    // The comparison is exact.
    type(dialog, "talDeleteControlNameText", QStringLiteral("storm day"));
    // A name differing only in case is not found, and a notice asks for it again.
    press(dialog, "talDeleteControlOKButton");
    ASSERT_EQ(answerer.notices.size(), 1u);
    EXPECT_EQ(answerer.notices[0].text,
              QStringLiteral("Control name not found in project.  Re-enter control name."));

    type(dialog, "talDeleteControlNameText", QStringLiteral("Storm Day"));
    // Storm Day is used by a run, so the dialog asks before deleting. Cancel leaves both the
    // dialog and the file.
    answerer.answers = {QStringLiteral("Cancel")};
    press(dialog, "talDeleteControlOKButton");
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].title, QStringLiteral("Delete Control Specifications"));
    EXPECT_TRUE(answerer.asked[0].labels.contains(
        QStringLiteral("The selected Control Spec is used in one or more runs.")));
    EXPECT_TRUE(answerer.asked[0].labels.contains(
        QStringLiteral("Deleting the Control Spec will delete the computed results.")));
    EXPECT_TRUE(answerer.asked[0].labels.contains(
        QStringLiteral("Do you wish to delete the Control Specification?")));
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_TRUE(fs::exists(controlFile()));

    // Ok deletes the file and the project entry, and closes the dialog and the editor.
    answerer.answers = {QStringLiteral("Ok")};
    press(dialog, "talDeleteControlOKButton");
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_FALSE(fs::exists(controlFile()));
    EXPECT_TRUE(project()->controlList().empty());
    EXPECT_TRUE(!watched || !watched->isOpen());
}

TEST_F(ControlSpecs, DeleteFromTheMainMenuAsksNothingForUnusedSpecs) {
    start(project_);
    ASSERT_NE(project()->newControlSpecs("Week", "Seven days", 0), nullptr);
    ASSERT_EQ(project()->saveControlSpecs(), 0);
    trigger(QStringLiteral("editCSDeleteMenu"));
    auto *dialog = find<TalDeleteControlDialog>("talDeleteControlDialog");
    ASSERT_NE(dialog, nullptr);
    auto *table = qobject_cast<RowListTable *>(dialog->findItem(QStringLiteral("talDeleteControlListTable")));
    // A click on a row takes its name; a click on a padding row does nothing.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(1, 0).center());
    // Clicking a listed row copies its name into the field; clicking row 4, past the listed names,
    // leaves the field as it was.
    EXPECT_EQ(value(dialog, "talDeleteControlNameText"), QStringLiteral("Week"));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(4, 0).center());
    EXPECT_EQ(value(dialog, "talDeleteControlNameText"), QStringLiteral("Week"));
    press(dialog, "talDeleteControlOKButton");
    // Week is used by no run, so the delete goes ahead without a question.
    EXPECT_TRUE(answerer.asked.empty());
    EXPECT_FALSE(dialog->isOpen());
    ASSERT_EQ(project()->controlList().size(), 1u);
    // Only the untouched Storm Day entry remains.
    EXPECT_EQ(project()->controlList()[0].name, "Storm Day");
}

} // namespace
