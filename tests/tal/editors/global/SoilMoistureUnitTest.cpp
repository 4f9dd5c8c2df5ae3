// The soil-moisture-unit editor and its add, copy, delete and evapotranspiration dialogs,
// reached from the main window's menu on a copy of the example project (which has no units).
#include "SmaUnitTestSupport.h"

#include "tal/editors/global/SoilMoistureUnitDialogs.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/widgets/NamedWindows.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalOptionMenu.h"

#include <QFileInfo>
#include <QWidget>

#include <filesystem>

using namespace tal;

namespace {

using SmaUnits = sma_test::SmaUnitFixture;

// What a column of the unit table edits, read from a unit.
struct ColumnCase {
    // Index of the table column; column 0 holds the unit's name.
    int column;
    const char *typed;
    // Reads the unit's value for that column as text, to compare with typed.
    std::string (*read)(const SoilMoistureUnit &);
};

// Each typed value is different, so a value that lands in the wrong column fails the check.
// Columns 7 to 9 read groundwater layer 1 and columns 10 to 12 read layer 2.
const ColumnCase kColumnCases[] = {
    {1, "0.11", [](const SoilMoistureUnit &u) { return u.canopyStorageCapacity().text(); }},
    {2, "0.22", [](const SoilMoistureUnit &u) { return u.surfaceStorageCapacity().text(); }},
    {3, "0.33", [](const SoilMoistureUnit &u) { return u.soilMaximumInfiltrationRate().text(); }},
    {4, "4.4", [](const SoilMoistureUnit &u) { return u.soilStorageCapacity().text(); }},
    {5, "2.5", [](const SoilMoistureUnit &u) { return u.soilTensionStorageCapacity().text(); }},
    {6, "0.06", [](const SoilMoistureUnit &u) { return u.soilMaximumPercolationRate().text(); }},
    {7, "1.7", [](const SoilMoistureUnit &u) { return u.groundwaterStorageCapacity(1).text(); }},
    {8, "0.08", [](const SoilMoistureUnit &u) { return u.groundwaterPercolationRate(1).text(); }},
    {9, "90", [](const SoilMoistureUnit &u) { return u.groundwaterStorageCoefficient(1).text(); }},
    {10, "3.10", [](const SoilMoistureUnit &u) { return u.groundwaterStorageCapacity(2).text(); }},
    {11, "0.011", [](const SoilMoistureUnit &u) { return u.groundwaterPercolationRate(2).text(); }},
    {12, "120", [](const SoilMoistureUnit &u) { return u.groundwaterStorageCoefficient(2).text(); }},
};

TEST_F(SmaUnits, AProjectThatNeverHadUnitsStartsByNamingOne) {
    startCedarCreek();
    // A list that never held a unit is the case in which the editor opens the add dialog by
    // itself.
    ASSERT_FALSE(units()->everHeldUnits());
    BmSmaUnitEditorDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // No add command was issued, so this dialog was opened by the editor itself.
    QorDialog *add = openDialog("bmSmaUnitAddDialog");
    ASSERT_NE(add, nullptr);

    typeIn(add, "SmaUnitNameText", "Sandy Loam");
    press(add, "bm_smaUnitAddApplyButton");
    EXPECT_EQ(column(editor->table(), 0), std::vector<std::string>{"Sandy Loam"});
    // After Apply the name field is cleared for the next name, and the dialog stays open.
    EXPECT_EQ(asTalTextitem(add->findItem(QStringLiteral("SmaUnitNameText")))->text(), "");

    // Names compare without regard to case: a name in use is told, nothing is added or
    // written, and the dialog keeps the name for a correction, with Apply and with OK.
    const std::string unitsFile = units()->path();
    // Records whether the units file exists before the refused adds, so the loop can check that no
    // refused add creates or removes it.
    const bool fileThere = std::filesystem::exists(unitsFile);
    for (const char *button : {"bm_smaUnitAddApplyButton", "bm_smaUnitAddOKButton"}) {
        SCOPED_TRACE(button);
        typeIn(add, "SmaUnitNameText", "SANDY LOAM");
        press(add, button);
        EXPECT_EQ(units()->unitCount(), 1);
        EXPECT_EQ(column(editor->table(), 0), std::vector<std::string>{"Sandy Loam"});
        EXPECT_EQ(takeNotices(), std::vector<std::string>{"Soil moisture unit SANDY LOAM already exists"});
        // The same dialog pointer shows that both Apply and OK leave the dialog open when the name
        // is refused.
        EXPECT_EQ(openDialog("bmSmaUnitAddDialog"), add);
        EXPECT_EQ(asTalTextitem(add->findItem(QStringLiteral("SmaUnitNameText")))->text(), "SANDY LOAM");
        EXPECT_EQ(std::filesystem::exists(unitsFile), fileThere);
    }
    typeIn(add, "SmaUnitNameText", "Silt");
    // OK with a new name adds the unit and closes the dialog, as the check on openDialog below
    // shows.
    press(add, "bm_smaUnitAddOKButton");
    EXPECT_EQ(column(editor->table(), 0), (std::vector<std::string>{"Sandy Loam", "Silt"}));
    EXPECT_TRUE(takeNotices().empty());
    EXPECT_EQ(openDialog("bmSmaUnitAddDialog"), nullptr);
    units()->removeUnit("Silt");

    // All units deleted: the editor opens on an empty table and does not ask for a name.
    editor->close();
    // Removed while the editor is closed, so the reopened editor starts from a list that is now
    // empty but has held units.
    units()->removeUnit("Sandy Loam");
    editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->table()->rowCount(), 0);
    EXPECT_EQ(openDialog("bmSmaUnitAddDialog"), nullptr);
}

TEST_F(SmaUnits, WithoutAProjectTheEditorSaysWhyInsteadOfOpening) {
    // Starting with no project leaves no current unit list.
    start("");
    ASSERT_EQ(currentSoilMoistureUnits(), nullptr);
    // Opening by window name, not by the menu, so the refusal must come from the editor itself.
    openNamedWindow("bmSmaUnitEditorDialog", {});
    EXPECT_EQ(openDialog("bmSmaUnitEditorDialog"), nullptr);
    EXPECT_EQ(takeNotices(), std::vector<std::string>{
                                 "There is no current project: open a project to edit its soil moisture units."});
}

TEST_F(SmaUnits, ApplyWritesEveryColumnToItsUnitAndTheUnitsFile) {
    startCedarCreek();
    makeUnits({"Clay", "Loam"});
    // With save-to-disk on, Apply writes the units file at once.
    TalApplication::instance()->setSaveToDisk(1);
    BmSmaUnitEditorDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // The list already holds units, so no add dialog opens.
    EXPECT_EQ(openDialog("bmSmaUnitAddDialog"), nullptr);
    for (const ColumnCase &c : kColumnCases) {
        // Chooses the page that holds the column: 1 is page 0, 2–3 page 1, 4–6 page 2, 7–9 page 3,
        // 10–12 page 4; for example column 8 gives page 3. The cells of other pages have zero
        // width, so they cannot be clicked.
        choosePage(editor, c.column <= 1 ? 0 : c.column <= 3 ? 1 : c.column <= 6 ? 2 : c.column <= 9 ? 3 : 4);
        // Row 1 is Loam, as the checks below expect; Clay in row 0 is not touched.
        typeInCell(editor->table(), 1, c.column, c.typed);
    }
    EXPECT_TRUE(editor->isModified());
    press(editor, "bm_smaEditorApplyButton");
    EXPECT_FALSE(editor->isModified());

    const std::string path = units()->path();
    ASSERT_TRUE(std::filesystem::exists(path));
    // A second list read from the file's folder, so the checks cover what was written and not only
    // what is in memory.
    SoilMoistureUnitList reread(currentProject()->name(), 1, std::filesystem::path(path).parent_path().string());
    ASSERT_EQ(reread.unitCount(), 2);
    // The same checks run against the list in memory and the list read from the file.
    for (SoilMoistureUnitList *list : {units(), &reread}) {
        const SoilMoistureUnit *loam = list->find("Loam");
        const SoilMoistureUnit *clay = list->find("Clay");
        ASSERT_NE(loam, nullptr);
        ASSERT_NE(clay, nullptr);
        for (const ColumnCase &c : kColumnCases) {
            EXPECT_EQ(c.read(*loam), c.typed) << "column " << c.column;
            EXPECT_EQ(c.read(*clay), "") << "column " << c.column;
        }
    }

    // Apply again with nothing changed: every setter finds its text equal, nothing is written.
    ASSERT_EQ(units()->isChanged(), 0);
    // If the second Apply wrote anything, the file would appear again.
    std::filesystem::remove(path);
    press(editor, "bm_smaEditorApplyButton");
    EXPECT_EQ(units()->isChanged(), 0);
    EXPECT_FALSE(std::filesystem::exists(path));

    // Save-to-disk off: the edit stays in memory until the project is saved.
    TalApplication::instance()->setSaveToDisk(0);
    choosePage(editor, 0);
    // Row 0, column 1 is Clay's canopy storage capacity.
    typeInCell(editor->table(), 0, 1, "0.5");
    press(editor, "bm_smaEditorOKButton");
    EXPECT_EQ(units()->find("Clay")->canopyStorageCapacity().text(), "0.5");
    EXPECT_FALSE(std::filesystem::exists(path));
    // OK applies the edit and closes the editor.
    EXPECT_EQ(openDialog("bmSmaUnitEditorDialog"), nullptr);
}

TEST_F(SmaUnits, EachPageShowsItsOwnColumnsAndOnlyTheSoilPageItsEtButton) {
    startCedarCreek();
    makeUnits({"Clay"});
    BmSmaUnitEditorDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    struct PageCase {
        int page;
        std::vector<int> shown;
        bool etButton;
    };
    // Page 2 comes first, so the first choosePage moves away from the page the editor opened on.
    // Column 0, the name, is shown on every page.
    const PageCase cases[] = {
        {2, {0, 4, 5, 6}, true}, {0, {0, 1}, false}, {1, {0, 2, 3}, false},
        {3, {0, 7, 8, 9}, false}, {4, {0, 10, 11, 12}, false},
    };
    QWidget *et = editor->findItem(QStringLiteral("EditETButton"));
    ASSERT_NE(et, nullptr);
    EXPECT_FALSE(et->isVisible());
    for (const PageCase &p : cases) {
        choosePage(editor, p.page);
        std::vector<int> shown;
        // A column counts as shown when its width is above zero; hidden columns are given zero
        // width.
        for (int c = 0; c < BmSmaUnitEditorDialog::kColumnCount; ++c)
            if (editor->table()->columnWidth(c) > 0)
                shown.push_back(c);
        EXPECT_EQ(shown, p.shown) << "page " << p.page;
        EXPECT_EQ(et->isVisible(), p.etButton) << "page " << p.page;
        // The ET button must be enabled as well as visible, and only on the soil page.
        EXPECT_EQ(et->isEnabled(), p.etButton) << "page " << p.page;
    }
}

TEST_F(SmaUnits, TitlesFollowTheUnitSystemOfTheList) {
    startCedarCreek();
    makeUnits({"Clay"});
    // The list is set to unit system 2 before the editor opens; the switch to 1 below happens
    // while it is open, so the titles must follow the list live.
    units()->setUnitSystem(2);
    BmSmaUnitEditorDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    TalTable *t = editor->table();
    EXPECT_EQ(t->columnTitle(1).toStdString(), "Storage\nCapacity\n(mm)");
    EXPECT_EQ(t->columnTitle(3).toStdString(), "Soil Infiltration\nMax. Rate\n(mm/hr)");
    EXPECT_EQ(t->columnTitle(9).toStdString(), "Storage\nCoefficient\n(hr)");
    units()->setUnitSystem(1);
    EXPECT_EQ(t->columnTitle(1).toStdString(), "Storage\nCapacity\n(in)");
    EXPECT_EQ(t->columnTitle(6).toStdString(), "Percolation\nMax. Rate\n(in/hr)");
    // The name column does not depend on the unit system.
    EXPECT_EQ(column(t, 0), std::vector<std::string>{"Clay"});
}

TEST_F(SmaUnits, CopyAndDeleteShowAtOnceInTheOpenEditor) {
    startCedarCreek();
    makeUnits({"Clay", "Silt"});
    // Gives Clay a value so the copy can be checked to carry it.
    units()->find("Clay")->setSoilParameter(SoilMoistureUnit::kCanopyCapacity, "0.5");
    BmSmaUnitEditorDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);

    press(editor, "bm_smaEditCopyUnit");
    QorDialog *copy = openDialog("bmSmaUnitCopyDialog");
    ASSERT_NE(copy, nullptr);
    auto *menu = qobject_cast<TalControlOptionMenu *>(copy->findItem(QStringLiteral("smaUnitCopyOptionMenu")));
    ASSERT_NE(menu, nullptr);
    // The copy menu lists one entry for each unit and starts on Clay.
    EXPECT_EQ(menu->selectedText(), "Clay");
    EXPECT_EQ(menu->count(), 2);
    typeIn(copy, "SmaUnitNameText", "Clay Copy");
    press(copy, "bm_smaUnitCopyApplyButton");
    EXPECT_EQ(column(editor->table(), 0), (std::vector<std::string>{"Clay", "Silt", "Clay Copy"}));
    // Row 2, column 1 holds the copy's canopy capacity, 0.5 as taken from Clay.
    EXPECT_EQ(editor->table()->cellText(2, 1, 0), "0.5");

    // "silt" matches the existing Silt without regard to case; the notice repeats the name as
    // typed.
    typeIn(copy, "SmaUnitNameText", "silt");
    press(copy, "bm_smaUnitCopyOKButton");
    EXPECT_EQ(takeNotices(), std::vector<std::string>{"Soil moisture unit silt already exists"});
    EXPECT_EQ(units()->unitCount(), 3);
    // The refused copy keeps its dialog open with the name typed, for a correction.
    EXPECT_TRUE(copy->isOpen());
    EXPECT_EQ(qobject_cast<TalTextitem *>(copy->findItem(QStringLiteral("SmaUnitNameText")))->text(), "silt");
    copy->close();

    press(editor, "bm_smaEditDeleteUnit");
    auto *remove = qobject_cast<BmSmaUnitDeleteDialog *>(openDialog("bmSmaUnitDeleteDialog"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(column(remove->table(), 0), (std::vector<std::string>{"Clay", "Silt", "Clay Copy"}));
    // Row 1 is Silt.
    remove->table()->selectCell(1, 0);
    // The scripted answer to the confirmation; Cancel leaves all three units.
    answerer.answers = {QStringLiteral("Cancel")};
    press(remove, "bm_smaUnitDeleteButton");
    EXPECT_EQ(units()->unitCount(), 3);
    ASSERT_FALSE(answerer.asked.empty());
    EXPECT_EQ(answerer.asked.back().title.toStdString(), "Delete SMA Unit");
    EXPECT_TRUE(answerer.asked.back().labels.contains(QStringLiteral("SMA Unit Silt will be deleted.")));

    // Selects Silt again so that the run answered with Ok deletes the same unit.
    remove->table()->selectCell(1, 0);
    answerer.answers = {QStringLiteral("Ok")};
    press(remove, "bm_smaUnitDeleteButton");
    EXPECT_EQ(units()->find("Silt"), nullptr);
    EXPECT_EQ(column(remove->table(), 0), (std::vector<std::string>{"Clay", "Clay Copy"}));
    // The delete dialog's table and the editor's table both lose the row at once.
    EXPECT_EQ(column(editor->table(), 0), (std::vector<std::string>{"Clay", "Clay Copy"}));
    // Nothing selected: nothing asked, nothing deleted.
    const std::size_t asked = answerer.asked.size();
    remove->table()->clearCellSelection();
    press(remove, "bm_smaUnitDeleteButton");
    EXPECT_EQ(answerer.asked.size(), asked);
    EXPECT_EQ(units()->unitCount(), 2);
}

TEST_F(SmaUnits, PendingEditsAreOfferedForSavingBeforeAUnitCommand) {
    startCedarCreek();
    makeUnits({"Clay"});
    BmSmaUnitEditorDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // An unapplied edit of Clay's canopy capacity, which makes the editor modified.
    typeInCell(editor->table(), 0, 1, "0.7");

    answerer.answers = {QStringLiteral("Cancel")};
    press(editor, "bm_smaEditAddUnit");
    ASSERT_FALSE(answerer.asked.empty());
    EXPECT_EQ(answerer.asked.back().title.toStdString(), "SMA Unit Editor");
    EXPECT_TRUE(answerer.asked.back().labels.contains(QStringLiteral("Save current changes to SMA Units?")));
    // Declining to save cancels the add: no add dialog opens.
    EXPECT_EQ(openDialog("bmSmaUnitAddDialog"), nullptr);
    answerer.answers = {QStringLiteral("Cancel")};
    press(editor, "bm_smaEditCopyUnit");
    EXPECT_EQ(openDialog("bmSmaUnitCopyDialog"), nullptr);
    // Declining does not stop a deletion.
    answerer.answers = {QStringLiteral("Cancel")};
    press(editor, "bm_smaEditDeleteUnit");
    ASSERT_NE(openDialog("bmSmaUnitDeleteDialog"), nullptr);
    openDialog("bmSmaUnitDeleteDialog")->close();
    // After the prompts that were declined, the typed 0.7 is still not applied.
    EXPECT_EQ(units()->find("Clay")->canopyStorageCapacity().text(), "");

    // Ok saves the pending edit first, and then the add goes ahead.
    answerer.answers = {QStringLiteral("Ok")};
    press(editor, "bm_smaEditAddUnit");
    EXPECT_EQ(units()->find("Clay")->canopyStorageCapacity().text(), "0.7");
    EXPECT_NE(openDialog("bmSmaUnitAddDialog"), nullptr);
    EXPECT_FALSE(editor->isModified());
}

TEST_F(SmaUnits, EtMonthsAreWrittenAsClickedAndAskedForOnClose) {
    startCedarCreek();
    makeUnits({"Clay", "Silt"});
    // Clears the list's changed state so the change flags read after Apply come from the ET
    // dialog.
    units()->setChanged(0);
    BmSmaUnitEditorDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    choosePage(editor, 2);
    press(editor, "EditETButton");
    auto *et = qobject_cast<BmSmaUnitETDialog *>(openDialog("bmSmaUnitETDialog"));
    ASSERT_NE(et, nullptr);
    TalTable *t = et->table();
    ASSERT_EQ(t->rowCount(), 2);
    // One name column and one column per month: month m is column m and index m−1 of
    // etInTensionZone. For example, column 2 (February) is index 1.
    ASSERT_EQ(t->columnCount(), 13);
    EXPECT_EQ(t->columnTitle(1).toStdString(), "Jan");
    EXPECT_EQ(t->columnTitle(12).toStdString(), "Dec");
    // A new unit takes its ET from the tension zone in every month.
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(t->cellText(0, m, 0), "Yes") << m;

    clickCell(t, 0, 1);
    clickCell(t, 0, 1);
    // The second click toggles the cell back, so the dialog counts no change.
    EXPECT_FALSE(et->isModified());
    // Row 1, column 2 is Silt's February, read back below as etInTensionZone(1).
    clickCell(t, 1, 2);
    EXPECT_EQ(t->cellText(1, 2, 0), "No");
    EXPECT_TRUE(et->isModified());
    press(et, "bm_smaETApplyButton");
    EXPECT_FALSE(et->isModified());
    EXPECT_EQ(units()->find("Silt")->etInTensionZone(1), 0);
    EXPECT_EQ(units()->find("Silt")->etInTensionZone(0), 1);
    EXPECT_EQ(units()->find("Clay")->etInTensionZone(0), 1);
    EXPECT_EQ(units()->find("Clay")->isChanged(), 0);
    // Only Silt is flagged as changed; Clay, toggled back to where it was, is not.
    EXPECT_EQ(units()->find("Silt")->isChanged(), 1);

    // Closing with a change asks; any answer but Ok or Apply drops it.
    clickCell(t, 0, 12);
    answerer.answers = {QStringLiteral("Cancel")};
    et->close();
    // The change answered with Cancel was dropped, so December stays 1.
    EXPECT_EQ(units()->find("Clay")->etInTensionZone(11), 1);
    EXPECT_EQ(answerer.asked.back().title.toStdString(), "SMA Unit Editor");

    press(editor, "EditETButton");
    et = qobject_cast<BmSmaUnitETDialog *>(openDialog("bmSmaUnitETDialog"));
    ASSERT_NE(et, nullptr);
    clickCell(et->table(), 0, 12);
    answerer.answers = {QStringLiteral("Ok")};
    et->close();
    // Answered with Ok, the close applies the change, and December becomes 0.
    EXPECT_EQ(units()->find("Clay")->etInTensionZone(11), 0);
}

TEST_F(SmaUnits, AUnitDeletedUnderTheEtDialogIsSaidAndTheOtherRowsAreApplied) {
    startCedarCreek();
    makeUnits({"Clay", "Silt", "Loam"});
    BmSmaUnitEditorDialog *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    choosePage(editor, 2);
    press(editor, "EditETButton");
    auto *et = qobject_cast<BmSmaUnitETDialog *>(openDialog("bmSmaUnitETDialog"));
    ASSERT_NE(et, nullptr);
    // Rows follow creation order: Clay 0, Silt 1, Loam 2.
    clickCell(et->table(), 0, 1); // Clay, January
    clickCell(et->table(), 2, 1); // Loam, January
    ASSERT_TRUE(units()->removeUnit("Clay"));
    // Discards any notice raised by the removal, so the check below sees only what Apply reports.
    takeNotices();
    press(et, "bm_smaETApplyButton");
    // Loam's January still reaches Loam after Clay's row has lost its unit.
    EXPECT_EQ(units()->find("Loam")->etInTensionZone(0), 0); // the row below the gone unit
    EXPECT_EQ(units()->find("Silt")->etInTensionZone(0), 1);
    // Exactly one notice, naming the unit that was gone.
    EXPECT_EQ(takeNotices(), std::vector<std::string>{
                                 "The soil moisture unit Clay is no longer in the project: its months were not applied."});
    et->close();
}

} // namespace
