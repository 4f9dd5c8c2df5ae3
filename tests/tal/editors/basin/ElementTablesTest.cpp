// The source, diversion, rating-table and reference-location windows, reached from the setup
// window, its launchers and the schematic's pop-up table of openers on the example with a
// source and a diversion added: what they show, the ascending checks that refuse a whole apply,
// and their following elements renamed or deleted under them.
#include "BasinEditorsTestSupport.h"

#include "tal/basin/Diversion.h"
#include "tal/basin/Source.h"
#include "tal/editors/basin/RatingTableEditor.h"
#include "tal/editors/basin/ReferenceLocations.h"
#include "tal/editors/basin/SourceDiversionEditors.h"
#include "tal/widgets/ElementWindows.h"
#include "tal/widgets/talGlobal.h"

#include <QAction>

using namespace tal;
using basin_test::BasinFixture;

namespace {

// Fixture adding a source and a diversion to the example, plus helpers for typing cells and
// running setup-window launchers.
class ElementTables : public BasinFixture {
protected:
    // The diversion gets three pairs, (0,0), (100,20) and (250,60), and a maximum volume of 500,
    // which the editor tests read back. An ASSERT failure here ends only this helper.
    void startWithSourceAndDiversion() {
        startCedarCreek();
        ASSERT_NE(basin()->addElement("Spring", 4, 100, 300, 0, 0), nullptr);
        auto *d = static_cast<Diversion *>(basin()->addElement("Mill Race", 6, 300, 300, 0, 0));
        ASSERT_NE(d, nullptr);
        PrecisionNumberArray in, out;
        const double inflows[] = {0, 100, 250};
        const double diverted[] = {0, 20, 60};
        for (int i = 0; i < 3; ++i) {
            in.at(i) = PrecisionNumber(inflows[i], 0);
            out.at(i) = PrecisionNumber(diverted[i], 0);
        }
        d->setDiversionTable(in, out);
        d->setMaximumVolume(std::string("500"));
    }
    // Returns null when "Mill Race" is missing or is not a Diversion.
    Diversion *millRace() const { return dynamic_cast<Diversion *>(basin()->getElement("Mill Race")); }
    // Same cell-typing helper as in the other tests: sets the text, then marks the cell modified
    // when talCell finds one.
    static void typeCell(TalTable *t, int row, int column, const std::string &text) {
        t->setCell(row, column, text);
        if (TalTableCell *cell = t->talCell(row, column))
            cell->setModified(1);
    }
    // Runs a launcher command of the setup window.
    void launch(const char *command) {
        basined::BasinSetupDialog *setup = openSetup();
        ASSERT_NE(setup, nullptr);
        press(setup, command);
    }
};

TEST_F(ElementTables, TheDiversionEditorShowsItsTableAndRefusesDescendingValuesWhole) {
    startWithSourceAndDiversion();
    launch("bm_mmDEdDivers");
    auto *editor = qobject_cast<basined::DiversionEditor *>(openDialog("bmDiversionDialog"));
    ASSERT_NE(editor, nullptr);
    TalTable *t = editor->table();
    // 3 pairs and 3 empty rows.
    ASSERT_EQ(t->rowCount(), 6);
    EXPECT_EQ(t->cellText(2, 0, 0), "250");
    EXPECT_EQ(t->cellText(2, 1, 0), "60");
    EXPECT_EQ(shown(editor, "bm_diversionMaxVolText"), "500");
    EXPECT_EQ(shown(editor, "bm_diversionToText"), " ");

    // The first inflow below 0, then a descending inflow, then a descending diverted flow.
    struct Case {
        int row, column;
        const char *text;
        const char *note;
    };
    // Each case breaks ascending order by a single cell. The first is a first inflow below zero;
    // the others are row 2 values set lower than row 1 (50 < 100 and 10 < 20).
    const Case cases[] = {
        {0, 0, "-5", "Inflow values not ascending. Check and re-enter in ascending order."},
        {2, 0, "50", "Inflow values not ascending. Check and re-enter in ascending order."},
        {2, 1, "10", "Diverted flow values not ascending. Check and re-enter in ascending order."},
    };
    // These valid edits are typed before the refused applies, so the later checks show that a
    // refused apply writes no part of the window, not even the valid fields.
    type(editor, "bm_diversionDescriptionText", "Edited");
    type(editor, "bm_diversionMaxFlowText", "80");
    for (const Case &c : cases) {
        // Each case restores its cell afterwards, so every apply holds exactly one fault.
        const std::string before = t->cellText(c.row, c.column, 0);
        typeCell(t, c.row, c.column, c.text);
        takeNotices();
        press(editor, "bm_diversionOKButton");
        EXPECT_EQ(takeNotices(), std::vector<std::string>{c.note}) << c.text;
        // A refused apply leaves the editor open.
        EXPECT_EQ(openDialog("bmDiversionDialog"), editor);
        typeCell(t, c.row, c.column, before);
    }
    // Nothing of a refused apply was written.
    EXPECT_EQ(millRace()->description(), "");
    EXPECT_FALSE(millRace()->maximumFlow().isDefined());

    // An inflow with no diverted flow is kept with an unset one; a diverted flow without
    // inflow is ignored; an emptied maximum leaves it unset.
    typeCell(t, 3, 0, "250");
    typeCell(t, 4, 1, "999");
    // Clearing the maximum-volume field turns the stored 500 into an unset value rather than
    // keeping it.
    type(editor, "bm_diversionMaxVolText", "");
    press(editor, "bm_diversionOKButton");
    EXPECT_EQ(openDialog("bmDiversionDialog"), nullptr);
    PrecisionNumberArray in, out;
    ASSERT_EQ(millRace()->getDiversionTable(in, out), 4);
    EXPECT_EQ(in.at(3).text(), "250");
    EXPECT_FALSE(out.at(3).isDefined());
    EXPECT_FALSE(millRace()->maximumVolume().isDefined());
    EXPECT_EQ(millRace()->maximumFlow().text(), "80");
    EXPECT_EQ(millRace()->description(), "Edited");
}

TEST_F(ElementTables, TheDiversionTableGrowsAndTakesInsertedAndDeletedRows) {
    startWithSourceAndDiversion();
    launch("bm_mmDEdDivers");
    auto *editor = qobject_cast<basined::DiversionEditor *>(openDialog("bmDiversionDialog"));
    ASSERT_NE(editor, nullptr);
    TalTable *t = editor->table();
    // Filling rows 3 and 4 and calling cellEdited makes the table grow from six rows to seven.
    typeCell(t, 3, 0, "300");
    typeCell(t, 4, 0, "400");
    editor->cellEdited();
    EXPECT_EQ(t->rowCount(), 7);
    t->selectCell(0, 0);
    // With row 0 selected, Insert adds the blank row at index 1 and pushes the 100 inflow down to
    // row 2. Deleting row 2 then brings 250 up into its place.
    press(editor, "bm_diversionEditInsert");
    EXPECT_EQ(t->rowCount(), 8);
    EXPECT_EQ(t->cellText(1, 0, 0), "");
    EXPECT_EQ(t->cellText(2, 0, 0), "100");
    t->selectCell(2, 0);
    press(editor, "bm_diversionEditDelete");
    EXPECT_EQ(t->cellText(2, 0, 0), "250");
}

TEST_F(ElementTables, TheSourceEditorRefusesAFlowRatioBeforeWritingAnything) {
    startWithSourceAndDiversion();
    // Flow ratio is switched on for the basin before the editor opens, so the flow-ratio field is
    // part of the check on OK.
    basin()->setEnableFlowRatio(1);
    launch("bm_mmDEdSource");
    auto *editor = qobject_cast<basined::SourceEditor *>(openDialog("beSourceDialog"));
    ASSERT_NE(editor, nullptr);
    auto *spring = static_cast<Source *>(basin()->getElement("Spring"));
    type(editor, "be_SRDescText", "A spring");
    type(editor, "be_FlowRatioTxt", "abc");
    takeNotices();
    press(editor, "be_SROKButton");
    // The bad flow ratio is refused before anything is written: the description typed earlier is
    // still empty on the source.
    EXPECT_EQ(takeNotices(), std::vector<std::string>{"Invalid value for Flow Ratio"});
    EXPECT_EQ(openDialog("beSourceDialog"), editor);
    EXPECT_EQ(spring->description(), "");

    type(editor, "be_FlowRatioTxt", "0.5");
    // The method is chosen before the discharge is typed, so the constant-discharge field the test
    // types into is the one in use.
    editor->chooseMethod(1);
    type(editor, "be_SRConstantDischargeText", "12.5");
    type(editor, "be_SRAreaText", "3.2");
    press(editor, "be_SROKButton");
    EXPECT_EQ(openDialog("beSourceDialog"), nullptr);
    EXPECT_EQ(spring->description(), "A spring");
    EXPECT_EQ(spring->method(), 1);
    EXPECT_EQ(spring->constantValue().text(), "12.5");
    EXPECT_EQ(spring->flowRatio().text(), "0.5");
    EXPECT_EQ(spring->area().text(), "3.2");
}

TEST_F(ElementTables, TheSourceEditorFollowsItsSourceAndClosesWhenItGoes) {
    startWithSourceAndDiversion();
    launch("bm_mmDEdSource");
    auto *editor = qobject_cast<basined::SourceEditor *>(openDialog("beSourceDialog"));
    ASSERT_NE(editor, nullptr);
    HydrologicElement *spring = basin()->getElement("Spring");
    spring->setDescription("Changed elsewhere");
    // A description changed on the model shows in the editor at once, without running events.
    EXPECT_EQ(shown(editor, "be_SRDescText"), "Changed elsewhere");
    ASSERT_EQ(basin()->renameElement(spring, "Well"), 0);
    EXPECT_EQ(editor->nameBox()->currentText().toStdString(), "Well");
    basin()->deleteElement(spring);
    // The editor's close after deletion is seen only once pending events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(openDialog("beSourceDialog"), nullptr);
}

TEST_F(ElementTables, TheRatingTableIsCheckedWholeAndWrittenToTheElement) {
    startCedarCreek();
    ElementWindowRequest request;
    request.basinModel = basin()->name();
    request.element = "Forks Junction";
    // Opens the rating table through the generic element-window request, which names the basin
    // model and the element.
    ASSERT_TRUE(openElementWindow(ElementWindow::RatingTable, request));
    auto *editor = qobject_cast<basined::RatingTableEditor *>(openDialog("beRatingTableDialog", "Forks Junction"));
    ASSERT_NE(editor, nullptr);
    TalTable *t = editor->table();
    EXPECT_EQ(t->rowCount(), 8);
    // Stages 0, 2, 1: the third counted row is refused and nothing is written.
    const char *stages[] = {"0", "2", "", "1"};
    const char *flows[] = {"0", "50", "70", "80"};
    for (int r = 0; r < 4; ++r) {
        typeCell(t, r, 0, stages[r]);
        typeCell(t, r, 1, flows[r]);
    }
    takeNotices();
    press(editor, "be_ratingTableOKButton");
    EXPECT_EQ(takeNotices(),
              std::vector<std::string>{"Stage values not ascending. Check and re-enter in ascending order."});
    int row = -1, column = -1;
    ASSERT_TRUE(t->firstSelectedCell(&row, &column));
    EXPECT_EQ(row, 3);
    HydrologicElement *forks = basin()->getElement("Forks Junction");
    EXPECT_EQ(forks->ratingTableFlag(), 0);
    // A row with a stage but no discharge is skipped; equal neighbours pass.
    typeCell(t, 2, 0, "1");
    typeCell(t, 2, 1, "");
    typeCell(t, 3, 0, "2");
    press(editor, "be_ratingTableApplyButton");
    EXPECT_TRUE(takeNotices().empty());
    PrecisionNumberArray s, q;
    ASSERT_EQ(forks->getRatingTable(s, q), 3);
    EXPECT_EQ(s.at(2).text(), "2");
    EXPECT_EQ(q.at(2).text(), "80");
    EXPECT_EQ(forks->ratingTableFlag(), 1);

    // The rating curve plot, then the table deleted at once.
    press(editor, "be_ratingTablePlotButton");
    EXPECT_NE(findOpenDialog("PlotDialog", "Forks Junction", 0), nullptr);
    // The "Ok" answer confirms the delete question; the table is emptied on the element and in the
    // grid.
    answerer.answers = {QStringLiteral("Ok")};
    press(editor, "be_ratingTableDeleteButton");
    EXPECT_EQ(forks->getRatingTable(s, q), 0);
    EXPECT_EQ(t->cellText(0, 0, 0), "");
}

TEST_F(ElementTables, TheRatingTableEditorFollowsItsElement) {
    startCedarCreek();
    auto *editor = basined::openRatingTableEditor("Forks Junction");
    ASSERT_NE(editor, nullptr);
    HydrologicElement *forks = basin()->getElement("Forks Junction");
    ASSERT_EQ(basin()->renameElement(forks, "Confluence"), 0);
    // The rename reaches the editor only after pending events run.
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->currentName(), "Confluence");
    basin()->deleteElement(forks);
    QCoreApplication::processEvents();
    // The shown element is gone: the editor shows the first one left and writes nothing to
    // the gone one.
    ASSERT_EQ(openDialog("beRatingTableDialog", "Forks Junction"), editor);
    EXPECT_EQ(editor->currentName(), basin()->getElements().front()->name());
}

TEST_F(ElementTables, ReferenceLocationsAreWrittenToTheElementsOfTheirRows) {
    startCedarCreek();
    launch("bm_mmDEdFlows");
    auto *dialog = qobject_cast<basined::ReferenceLocationsDialog *>(openDialog("bmRefLocationsDialog"));
    ASSERT_NE(dialog, nullptr);
    TalTable *t = dialog->table();
    // The window has one row per element in the basin.
    ASSERT_EQ(t->rowCount(), static_cast<int>(basin()->getElements().size()));
    const int reach = rowOf(t, "Cedar Reach");
    ASSERT_GE(reach, 0);
    EXPECT_EQ(t->cellText(reach, 1, 0), "RCH");
    // The latitude is typed as the digits 394530 and is read back below as 39 degrees, 45 minutes
    // and 30 seconds.
    typeCell(t, reach, 2, "394530");
    typeCell(t, reach, 4, "1200");
    // Renamed elsewhere: the row follows; deleted: the row writes to no element.
    HydrologicElement *cedar = basin()->getElement("Cedar Reach");
    ASSERT_EQ(basin()->renameElement(cedar, "Lower Cedar"), 0);
    // A rename elsewhere updates the row's name cell at once. The row stays bound to the same
    // element, whose pointer is checked after OK.
    EXPECT_EQ(t->cellText(reach, 0, 0), "Lower Cedar");
    const int outlet = rowOf(t, "Outlet");
    typeCell(t, outlet, 4, "50");
    // A new "Outlet" is added with the same name after the old one is deleted. The edited row does
    // not write its 50 to it, so rows follow their element, not its name.
    basin()->deleteElement(basin()->getElement("Outlet"));
    ASSERT_NE(basin()->addElement("Outlet", 5, 600, 200, 0, 0), nullptr);
    press(dialog, "bm_editOKButton");
    EXPECT_EQ(openDialog("bmRefLocationsDialog"), nullptr);
    EXPECT_EQ(cedar->latitude().degreesPart(), 39);
    EXPECT_EQ(cedar->latitude().minutesPart(), 45);
    EXPECT_EQ(cedar->latitude().secondsPart(), 30);
    EXPECT_EQ(cedar->referenceFlow().text(), "1200");
    EXPECT_FALSE(basin()->getElement("Outlet")->referenceFlow().isDefined());
}

TEST_F(ElementTables, ReferenceLocationsSortByTypeAfterAskingAboutEdits) {
    startCedarCreek();
    auto *dialog = basined::openReferenceLocations();
    ASSERT_NE(dialog, nullptr);
    TalTable *t = dialog->table();
    typeCell(t, 0, 4, "77");
    const std::string edited = t->cellText(0, 0, 0);
    // "Cancel" on the question before sorting leaves the rows in their old order, so the edited
    // row stays first.
    answerer.answers = {QStringLiteral("Cancel")};
    dialog->findChild<QAction *>(QStringLiteral("bm_edSortByType20"))->trigger();
    EXPECT_EQ(t->cellText(0, 0, 0), edited);
    answerer.answers = {QStringLiteral("Ok")};
    dialog->findChild<QAction *>(QStringLiteral("bm_edSortByType20"))->trigger();
    std::vector<std::string> types;
    for (int r = 0; r < t->rowCount(); ++r)
        types.push_back(t->cellText(r, 1, 0));
    // "Ok" sorts the rows in ascending order of their type text. The typed 77 moves with its
    // element's row, and the window still counts as modified.
    EXPECT_EQ(types, (std::vector<std::string>{"JCT", "RCH", "RES", "SNK", "SUB", "SUB", "SUB", "SUB"}));
    const int moved = rowOf(t, edited);
    EXPECT_EQ(t->cellText(moved, 4, 0), "77");
    EXPECT_TRUE(dialog->isModified());
}

} // namespace
