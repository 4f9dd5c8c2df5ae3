// The loss-method global editors reached from the basin setup window's Parameters menu: each
// edits, sorts, applies and is read back from the basin file; then what they must not get
// wrong: recovery rates that stay with their subbasin, a unit choice that reaches the basin
// model, units the project does not have, and refusals in the editors' own words.
#include "GlobalTestSupport.h"

#include "tal/basin/Subbasin.h"
#include "tal/editors/global/FormEditors.h"
#include "tal/editors/global/LossEditors.h"
#include "tal/methods/BoundedRecessionBaseflow.h"
#include "tal/methods/DeficitConstantLoss.h"
#include "tal/methods/SMALoss.h"
#include "tal/methods/SoilMoistureUnit.h"
#include "tal/methods/SoilMoistureUnitList.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/TalTextitem.h"

#include <QTabWidget>

using namespace tal;
using namespace tal::globaled;
using global_test::cell;
using global_test::chooseInCell;
using global_test::typeInCell;

namespace {

// Adds loss-method setup on top of GlobalFixture: method codes for the example's four subbasins,
// typed access to a subbasin's loss method, two soil moisture units, and a row lookup by name.
class LossFixture : public global_test::GlobalFixture {
protected:
    // "Upper Cedar" and "Pine Fork" given the loss method of the code, the example's other
    // subbasins none.
    void twoSubbasinsWith(int code) {
        startCedarCreek();
        // All four subbasins are set, not just the chosen two, so an editor lists exactly "Upper
        // Cedar" and "Pine Fork"; the rowNames expectations depend on this.
        for (const char *name : {"Upper Cedar", "Pine Fork", "Mill Run", "Lake Shore"}) {
            auto *subbasin = dynamic_cast<Subbasin *>(basin()->getElement(name));
            ASSERT_NE(subbasin, nullptr) << name;
            const bool chosen = std::string(name) == "Upper Cedar" || std::string(name) == "Pine Fork";
            ASSERT_NE(subbasin->setLossRateMethod(chosen ? code : kNoLoss), nullptr) << code;
        }
    }
    // The code given to the subbasins that must not show in any loss editor.
    static constexpr int kNoLoss = 201;
    template <class Method> Method *lossOf(const char *name) const {
        // Null when the element is missing, is not a subbasin, or has a loss method of another
        // type; callers that dereference it rely on the right code having been set.
        auto *subbasin = dynamic_cast<Subbasin *>(basin()->getElement(name));
        return subbasin ? dynamic_cast<Method *>(subbasin->lossRate()) : nullptr;
    }
    // Units "Loam" and "Clay" with canopy capacities 0.25 and 0.75 and soil capacities 4 and 9.
    void twoUnits() {
        // Needs a started project; the unit list is null before one is open.
        SoilMoistureUnitList *units = currentSoilMoistureUnits();
        ASSERT_NE(units, nullptr);
        SoilMoistureUnit *loam = units->createUnit("Loam");
        SoilMoistureUnit *clay = units->createUnit("Clay");
        ASSERT_TRUE(loam && clay);
        loam->setSoilParameter(SoilMoistureUnit::kCanopyCapacity, "0.25");
        loam->setSoilParameter(SoilMoistureUnit::kSoilCapacity, "4");
        clay->setSoilParameter(SoilMoistureUnit::kCanopyCapacity, "0.75");
        clay->setSoilParameter(SoilMoistureUnit::kSoilCapacity, "9");
    }
    // The row of the name in the table's column 0; -1 when none.
    static int rowNamed(htable *table, const std::string &name) {
        // Compares the trimmed column-0 text, and the first match wins.
        for (int r = 0; r < table->rowCount(); ++r)
            if (cell(table, r, 0) == name)
                return r;
        return -1;
    }
};

// One editor under test: its window name, its loss code, the setup menu command that opens it, the
// column edited, the text typed, and the line expected in the saved file.
struct LossEditorsCase {
    const char *dialog;
    int code;
    const char *launcher;
    int column;
    const char *typed;
    const char *savedLine;
    bool sortAppliesFirst; // "Ok" to the sort question writes the edits before the rows move
};

// Google Test uses this to print a case in failure messages, so it shows only the dialog name
// instead of the struct's bytes.
void PrintTo(const LossEditorsCase &c, std::ostream *os) {
    *os << c.dialog;
}

class EachLossEditor : public LossFixture, public ::testing::WithParamInterface<LossEditorsCase> {};

// Each case types into row 0 (Upper Cedar), sorts by name with the edit pending, applies, and
// checks that only Upper Cedar's saved block holds the new line.
TEST_P(EachLossEditor, EditsSortsAppliesAndReadsTheFileBack) {
    const LossEditorsCase &c = GetParam();
    twoSubbasinsWith(c.code);
    // Only the case with code 208, the SMA editor in the list below, gets the two units.
    if (c.code == 208)
        twoUnits();
    // Turned on before the editor opens; savedBlock later reads the file this apply writes.
    app_->setSaveToDisk(1);
    GlobalEditor *editor = openFromSetup(c.launcher, c.dialog);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->rowNames(), (std::vector<std::string>{"Upper Cedar", "Pine Fork"}));
    EXPECT_FALSE(editor->isModified());

    typeInCell(editor->table(), 0, c.column, c.typed);
    EXPECT_TRUE(editor->isModified());
    // Sorting with a pending edit asks a question, so the answer is queued before the press.
    answerer.answers = {QStringLiteral("Ok")};
    press(editor, editor->description().sortCommand);
    EXPECT_EQ(editor->rowNames(), (std::vector<std::string>{"Pine Fork", "Upper Cedar"}));
    // The edit went with its row: still pending, or already applied by the answer.
    EXPECT_EQ(cell(editor->table(), 1, c.column), c.typed);
    // With sortAppliesFirst false (Initial/Constant), the editor stays modified; with true
    // (Gridded SCS), the "Ok" has already applied the edit.
    EXPECT_EQ(editor->isModified(), !c.sortAppliesFirst);
    press(editor, editor->description().applyCommand);
    EXPECT_FALSE(editor->isModified());
    const std::string upper = savedBlock("Subbasin: Upper Cedar");
    // Saved lines are indented by five blanks, so "     Initial Loss: 0.75" must appear followed
    // by a newline.
    EXPECT_NE(upper.find(std::string("     ") + c.savedLine + "\n"), std::string::npos) << upper;
    // Pine Fork was never edited, so the line must be absent from its block.
    EXPECT_EQ(savedBlock("Subbasin: Pine Fork").find(c.savedLine), std::string::npos);
    editor->close();
}

// Test names end in the dialog name, e.g.
// Loss/EachLossEditor.EditsSortsAppliesAndReadsTheFileBack/bmInitConstDialog.
INSTANTIATE_TEST_SUITE_P(
    Loss, EachLossEditor,
    ::testing::Values(LossEditorsCase{"bmInitConstDialog", 203, "bm_mmDEdLRInit", 1, "0.75",
                                      "Initial Loss: 0.75", false},
                      LossEditorsCase{"bmSCSCurveDialog", 204, "bm_mmDEdLRSCS", 1, "78.5",
                                      "Curve Number: 78.5", false},
                      LossEditorsCase{"bmGriddedSCSCurveDialog", 207, "bm_mmDEdLRGriddedSCS", 2,
                                      "1.25", "Potential Retention Scale Factor: 1.25", true},
                      LossEditorsCase{"bmGreenAmptDialog", 205, "bm_mmDEdLRGreen", 3, "4.33",
                                      "Wetting Front Suction: 4.33", false},
                      LossEditorsCase{"bmDeficitConstantDialog", 206, "bm_mmDEdLRDefConst", 2,
                                      "2.40", "Maximum Deficit: 2.40", true},
                      LossEditorsCase{"bmSMALossRateDialog", 208, "bm_mmDEdLRSMA", 4, "35",
                                      "Initial Surface Storage Percent: 35", true},
                      LossEditorsCase{"bmGriddedSMALossDialog", 209, "bm_mmDEdLRGriddedSMA", 5,
                                      "12.5", "Initial Gw2 Storage Percent: 12.5", true}),
    [](const ::testing::TestParamInfo<LossEditorsCase> &info) {
        // Google Test needs names made of letters, digits and underscores, and unique within the
        // suite; the dialog names are.
        return std::string(info.param.dialog);
    });

// What each editor shows, in the basin's unit system, and the field help of its columns.
TEST_F(LossFixture, TitlesAndHelpFollowTheUnitSystem) {
    twoSubbasinsWith(203);
    // The expectations below show this unit system's titles in millimetres.
    basin()->setUnitSystem(2);
    GlobalEditor *editor = openFromSetup("bm_mmDEdLRInit", "bmInitConstDialog");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle().toStdString(), "TAL * Basin Model * Initial/Constant Loss");
    EXPECT_EQ(editor->table()->columnTitle(1).toStdString(), "Initial Loss (mm)");
    EXPECT_EQ(editor->table()->columnTitle(2).toStdString(), "Constant Loss Rate (mm/hr)");
    auto *first = editor->table()->talCell(0, 1);
    ASSERT_NE(first, nullptr);
    // The cell's help function is called with the cell's own help index to get its text.
    EXPECT_STREQ(first->helpFunction()(static_cast<unsigned>(first->helpIndex())),
                 "Initial loss (volume) in millimeters.");
    editor->close();
}

TEST_F(LossFixture, TheInitialConstantEditorRefusesATextThatIsNoNumber) {
    twoSubbasinsWith(203);
    // Known starting values, so the test can show that the refused apply changed neither subbasin.
    lossOf<LossRateMethod>("Upper Cedar")->setPercentImperviousArea(std::string("3"));
    lossOf<LossRateMethod>("Pine Fork")->setPercentImperviousArea(std::string("5"));
    GlobalEditor *editor = openFromSetup("bm_mmDEdLRInit", "bmInitConstDialog");
    ASSERT_NE(editor, nullptr);
    typeInCell(editor->table(), 0, 3, "12");
    typeInCell(editor->table(), 1, 3, "7%");
    // Drains earlier notices, so the next comparison sees only what the apply reports.
    takeNotices();
    press(editor, "bm_editApplyButton");
    EXPECT_EQ(takeNotices(), (std::vector<std::string>{"\"7%\" is not a number: Imperviousness (%) of Pine Fork."}));
    // Nothing was written, not even the good row.
    EXPECT_EQ(lossOf<LossRateMethod>("Upper Cedar")->percentImperviousArea().text(), "3");
    EXPECT_EQ(lossOf<LossRateMethod>("Pine Fork")->percentImperviousArea().text(), "5");
    // Row 0 still holds "12" from before the refusal, so the second apply writes both rows.
    typeInCell(editor->table(), 1, 3, "7");
    press(editor, "bm_editApplyButton");
    EXPECT_EQ(lossOf<LossRateMethod>("Upper Cedar")->percentImperviousArea().text(), "12");
    EXPECT_EQ(lossOf<LossRateMethod>("Pine Fork")->percentImperviousArea().text(), "7");
    editor->close();
}

TEST_F(LossFixture, NoSubbasinWithTheMethodGivesTheEditorsNote) {
    // In the unchanged example, no subbasin uses these three methods.
    startCedarCreek();
    QorDialog *setup = openSetup();
    ASSERT_NE(setup, nullptr);
    const std::pair<const char *, const char *> launches[] = {
        {"bm_mmDEdLRGriddedSCS",
         "The Gridded SCS Curve Number loss rate method is not currently selected for any subbasins."},
        {"bm_mmDEdLRSMA", "The Soil Moisture Account loss rate method is not currently selected for any subbasins."},
        {"bm_mmDEdLRGriddedSMA",
         "The Gridded Soil Moisture Account loss rate method is not currently selected for any subbasins."},
    };
    for (const auto &[command, note] : launches) {
        // Each press must give exactly its editor's note; earlier notices are drained first.
        takeNotices();
        press(setup, command);
        EXPECT_EQ(takeNotices(), (std::vector<std::string>{note})) << command;
    }
    // No editor window opens after the note; only the SMA window is checked.
    EXPECT_EQ(openDialog("bmSMALossRateDialog"), nullptr);
}

// --- deficit and constant ---

TEST_F(LossFixture, RecoveryRatesStayWithTheirSubbasinAfterASort) {
    twoSubbasinsWith(206);
    // Pine Fork's January rate as it stands, or empty if undefined, to show later that the apply
    // left it alone.
    const std::string pineJanuary = lossOf<DeficitConstantLoss>("Pine Fork")->recoveryRate(0).isDefined()
                                        ? lossOf<DeficitConstantLoss>("Pine Fork")->recoveryRate(0).text()
                                        : std::string();
    auto *editor =
        qobject_cast<DeficitConstantEditor *>(openFromSetup("bm_mmDEdLRDefConst", "bmDeficitConstantDialog"));
    ASSERT_NE(editor, nullptr);
    TalTable *monthly = editor->monthlyTable();
    ASSERT_NE(monthly, nullptr);
    EXPECT_EQ(monthly->columnTitle(1).toStdString(), "JAN");
    EXPECT_EQ(monthly->columnGroups().front().title.toStdString(), "Recovery Rate (in/day)");
    // Nothing is edited yet, so no question is asked and no answer is queued.
    press(editor, "bmDefConstSortByNameMenu"); // nothing edited: no question
    ASSERT_EQ(editor->rowNames(), (std::vector<std::string>{"Pine Fork", "Upper Cedar"}));
    // The monthly page shows the same order.
    EXPECT_EQ(cell(monthly, 0, 0), "Pine Fork");
    auto *notebook = qobject_cast<QTabWidget *>(editor->findItem(QStringLiteral("bmDefConstNotebook")));
    ASSERT_NE(notebook, nullptr);
    // Page 1 of the notebook is the monthly page.
    notebook->setCurrentIndex(1);
    // Looked up by name because the sort has moved Upper Cedar to row 1.
    const int upper = rowNamed(monthly, "Upper Cedar");
    ASSERT_GE(upper, 0);
    typeInCell(monthly, upper, 1, "0.15");
    // Column 1 is January and column 12 is December, read back below as recoveryRate(0) and
    // recoveryRate(11).
    typeInCell(monthly, upper, 12, "0.2");
    EXPECT_TRUE(editor->isModified()); // a change on the monthly page alone
    // Put the monthly rows back in their first order: the rates still follow the names.
    monthly->reorderRows({1, 0});
    press(editor, "bmDefConstApplyButton");
    EXPECT_FALSE(editor->isModified());
    auto *cedar = lossOf<DeficitConstantLoss>("Upper Cedar");
    EXPECT_EQ(cedar->recoveryRate(0).text(), "0.15");
    EXPECT_EQ(cedar->recoveryRate(11).text(), "0.2");
    const ParameterValue &pine = lossOf<DeficitConstantLoss>("Pine Fork")->recoveryRate(0);
    EXPECT_EQ(pine.isDefined() ? pine.text() : std::string(), pineJanuary);
    editor->close();
}

TEST_F(LossFixture, TheDeficitEditorRefusesARateThatIsNoNumberAndTheResetSortKeepsTheOrder) {
    twoSubbasinsWith(206);
    auto *editor =
        qobject_cast<DeficitConstantEditor *>(openFromSetup("bm_mmDEdLRDefConst", "bmDeficitConstantDialog"));
    ASSERT_NE(editor, nullptr);
    auto *notebook = qobject_cast<QTabWidget *>(editor->findItem(QStringLiteral("bmDefConstNotebook")));
    notebook->setCurrentIndex(1);
    // Row 1 is Pine Fork; column 3 is March, which is recoveryRate(2) below.
    typeInCell(editor->monthlyTable(), 1, 3, "fast");
    // Sorting asks first; "Cancel" leaves the order.
    answerer.answers = {QStringLiteral("Cancel")};
    press(editor, "bmDefConstSortByNameMenu");
    EXPECT_EQ(editor->rowNames(), (std::vector<std::string>{"Upper Cedar", "Pine Fork"}));
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].title.toStdString(), "Deficit/Constant Loss");
    takeNotices();
    press(editor, "bmDefConstApplyButton");
    EXPECT_EQ(takeNotices(),
              (std::vector<std::string>{"\"fast\" is not a number: recovery rate for March of Pine Fork."}));
    // The refused text stays pending, so the editor is still modified.
    EXPECT_TRUE(editor->isModified());
    typeInCell(editor->monthlyTable(), 1, 3, "0.3");
    answerer.answers = {QStringLiteral("Ok")};
    // "Ok" applies the now valid rate first; resetting the sort leaves the first order, which was
    // never changed.
    press(editor, "bmDefConstSortResetMenu");
    EXPECT_EQ(editor->rowNames(), (std::vector<std::string>{"Upper Cedar", "Pine Fork"}));
    EXPECT_EQ(lossOf<DeficitConstantLoss>("Pine Fork")->recoveryRate(2).text(), "0.3"); // "Ok" applied first
    editor->close();
}

// --- soil-moisture accounting ---

TEST_F(LossFixture, ChoosingAUnitShowsItsCapacitiesAndMarksTheBasinModelModified) {
    twoSubbasinsWith(208);
    twoUnits();
    for (const char *name : {"Upper Cedar", "Pine Fork"})
        lossOf<SMALoss>(name)->setSoilMoistureUnit("Loam");
    // Saved first so the model is clean; the dirty flag checked after the apply can then only come
    // from the editor.
    ASSERT_EQ(currentProject()->saveBasinModel(), 0);
    ASSERT_FALSE(basin()->isModelDirty());
    GlobalEditor *editor = openFromSetup("bm_mmDEdLRSMA", "bmSMALossRateDialog");
    ASSERT_NE(editor, nullptr);
    TalTable *t = editor->table();
    // Column 1 is the unit, column 3 its canopy capacity and column 7 its soil capacity; Loam
    // gives 0.25 and 4.
    EXPECT_EQ(cell(t, 0, 1), "Loam");
    EXPECT_EQ(cell(t, 0, 3), "0.25");
    EXPECT_EQ(cell(t, 0, 7), "4");
    EXPECT_EQ(t->effectiveCellReadOnly(0, 3), 1); // capacities belong to the unit
    // Picking "Clay" for Upper Cedar must refill its capacities with 0.75 and 9.
    chooseInCell(t, 0, 1, "Clay");
    EXPECT_EQ(cell(t, 0, 3), "0.75"); // at once, before any apply
    EXPECT_EQ(cell(t, 0, 7), "9");
    EXPECT_TRUE(editor->isModified());
    press(editor, "bm_editApplyButton");
    EXPECT_EQ(lossOf<SMALoss>("Upper Cedar")->soilMoistureUnitName(), "Clay");
    // Pine Fork was not touched, so it keeps Loam.
    EXPECT_EQ(lossOf<SMALoss>("Pine Fork")->soilMoistureUnitName(), "Loam");
    EXPECT_TRUE(basin()->isModelDirty());
    EXPECT_FALSE(editor->isModified());
    editor->close();
}

TEST_F(LossFixture, AProjectWithoutUnitsOrAMissingUnitGetsANote) {
    twoSubbasinsWith(208);
    takeNotices();
    GlobalEditor *editor = openFromSetup("bm_mmDEdLRSMA", "bmSMALossRateDialog");
    ASSERT_NE(editor, nullptr);
    std::vector<std::string> notes = takeNotices();
    ASSERT_EQ(notes.size(), 1u);
    // The note must begin with this text; whatever follows is not checked.
    EXPECT_EQ(notes[0].find("This project has no soil moisture units"), 0u) << notes[0];
    EXPECT_EQ(cell(editor->table(), 0, 1), "");
    editor->close();

    // A unit named by a subbasin but gone from the project.
    twoUnits();
    lossOf<SMALoss>("Upper Cedar")->setSoilMoistureUnit("Silt");
    lossOf<SMALoss>("Pine Fork")->setSoilMoistureUnit("Clay");
    editor = openFromSetup("bm_mmDEdLRSMA", "bmSMALossRateDialog");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(takeNotices(), (std::vector<std::string>{"The soil moisture unit Silt of subbasin Upper Cedar is not "
                                                       "among the project's soil moisture units."}));
    EXPECT_EQ(cell(editor->table(), 0, 1), "");
    EXPECT_EQ(cell(editor->table(), 0, 3), "");
    // Pine Fork's unit Clay exists, so its canopy capacity 0.75 shows.
    EXPECT_EQ(cell(editor->table(), 1, 3), "0.75");
    // An empty unit cell leaves the subbasin's unit as it is.
    typeInCell(editor->table(), 0, 2, "40");
    press(editor, "bm_editApplyButton");
    EXPECT_EQ(lossOf<SMALoss>("Upper Cedar")->soilMoistureUnitName(), "Silt");
    EXPECT_EQ(lossOf<SMALoss>("Upper Cedar")->initialCanopyStorage().text(), "40");
    editor->close();
}

// --- texts kept whole ---

TEST_F(LossFixture, AFieldLongerThanAThousandCharactersIsReadWhole) {
    startCedarCreek();
    for (const char *name : {"Upper Cedar", "Pine Fork"})
        ASSERT_NE(dynamic_cast<Subbasin *>(basin()->getElement(name))->setBaseflowMethod(405), nullptr);
    QorDialog *setup = openSetup();
    ASSERT_NE(setup, nullptr);
    press(setup, "bm_mmDEdBaseflowBoundedRecession");
    auto *editor = qobject_cast<BoundedRecessionEditor *>(openDialog("bmBoundedRecessionDialog"));
    ASSERT_NE(editor, nullptr);
    auto *field = qobject_cast<TalTextitem *>(editor->findItem(QStringLiteral("bmBRRecessionText")));
    ASSERT_NE(field, nullptr);
    // Blanks before the number push it past the first 1024 characters.
    field->setText(std::string(1100, ' ') + "0.85");
    // Marked modified explicitly, so the apply takes this field up.
    field->setModified(1);
    press(editor, "bmBREditApplyButton");
    auto *subbasin = dynamic_cast<Subbasin *>(basin()->getElement("Upper Cedar"));
    auto *bounded = dynamic_cast<BoundedRecessionBaseflow *>(subbasin->baseflow());
    ASSERT_NE(bounded, nullptr);
    // The leading blanks must be dropped and the number kept whole.
    EXPECT_EQ(bounded->recessionFactor().text(), "0.85");
    editor->close();
}

} // namespace
