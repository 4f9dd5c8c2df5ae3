// The basin setup window reached from the main window's Basin Model menu on the example: its
// table, the two-pass apply (renames and new elements before links), insert with its type
// locks, delete at once, sorting, refusals, and the launchers' notes.
#include "BasinEditorsTestSupport.h"

#include "tal/basin/Reach.h"
#include "tal/basin/Subbasin.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"

using namespace tal;
using basin_test::BasinFixture;

namespace {

using BasinSetup = BasinFixture;

TEST_F(BasinSetup, ShowsEveryElementWithItsKindMethodsAndDownstream) {
    startCedarCreek();
    basined::BasinSetupDialog *setup = openSetup();
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(shown(setup, "bm_idText"), "Cedar Creek");
    TalTable *t = setup->table();
    ASSERT_EQ(t->rowCount(), 8);
    struct Row {
        const char *name, *type, *down, *loss, *transform, *routing;
    };
    const Row rows[] = {
        {"Upper Cedar", "SUB", "Cedar Reach", "I/C", "CLARK", ""},
        {"Pine Fork", "SUB", "Forks Junction", "SCS", "SCS", ""},
        {"Mill Run", "SUB", "Forks Junction", "G&A", "SNY", ""},
        {"Lake Shore", "SUB", "Cedar Lake", "D/C", "SCS", ""},
        {"Cedar Reach", "RCH", "Forks Junction", "", "", "MUSK"},
        {"Forks Junction", "JCT", "Cedar Lake", "", "", ""},
        {"Cedar Lake", "RES", "Outlet", "", "", ""},
        {"Outlet", "SNK", "", "", "", ""},
    };
    for (int r = 0; r < 8; ++r) {
        const Row &row = rows[r];
        EXPECT_EQ(t->cellText(r, 0, 0), row.name);
        EXPECT_EQ(t->cellText(r, 1, 0), row.type) << row.name;
        EXPECT_EQ(t->cellText(r, 2, 0), row.down) << row.name;
        EXPECT_EQ(t->cellText(r, 3, 0), row.loss) << row.name;
        EXPECT_EQ(t->cellText(r, 4, 0), row.transform) << row.name;
        EXPECT_EQ(t->cellText(r, 5, 0), row.routing) << row.name;
        EXPECT_EQ(t->effectiveCellReadOnly(r, 1), 1) << row.name; // a kind is chosen once
    }
    // The cells a kind does not use are locked: routing of a subbasin, methods of a reach.
    EXPECT_EQ(t->effectiveCellReadOnly(0, 5), 1);
    EXPECT_NE(t->effectiveCellReadOnly(0, 3), 1);
    EXPECT_EQ(t->effectiveCellReadOnly(4, 3), 1);
    EXPECT_NE(t->effectiveCellReadOnly(4, 5), 1);
    EXPECT_FALSE(setup->isModified());
    // Cancel without changes asks nothing.
    press(setup, "bm_setupCancelButton");
    EXPECT_TRUE(answerer.asked.empty());
    EXPECT_EQ(openDialog("bmSetupDialog"), nullptr);
}

TEST_F(BasinSetup, RenamesBeforeItLinksSoANewNameCanBeConnectedInOneApply) {
    startCedarCreek();
    basined::BasinSetupDialog *setup = openSetup();
    TalTable *t = setup->table();
    const int junction = rowOf(t, "Forks Junction");
    t->setCell(junction, 0, "Forks");
    if (TalTableCell *cell = t->talCell(junction, 0)) {
        cell->setStoredString("Forks Junction");
        cell->setModified(1);
    }
    setup->chooseCell(rowOf(t, "Upper Cedar"), 2, "Forks");
    EXPECT_TRUE(setup->isModified());
    press(setup, "bm_setupOKButton");
    EXPECT_EQ(openDialog("bmSetupDialog"), nullptr);
    HydrologicElement *forks = basin()->getElement("Forks");
    ASSERT_NE(forks, nullptr);
    EXPECT_EQ(basin()->getElement("Upper Cedar")->downstreamElement(), forks);
    // The reach no longer has an upstream element; the basin file holds the new network.
    const std::string file = basinFile();
    EXPECT_NE(file.find("Junction: Forks\n"), std::string::npos);
    const auto upper = file.find("Subbasin: Upper Cedar");
    EXPECT_NE(file.find("Downstream: Forks\n", upper), std::string::npos);
}

TEST_F(BasinSetup, InsertedRowTakesItsKindOnceAndApplyMakesTheElementInsideTheMap) {
    startCedarCreek();
    basined::BasinSetupDialog *setup = openSetup();
    TalTable *t = setup->table();
    setup->selectRow(rowOf(t, "Cedar Lake"));
    press(setup, "bm_mmEditInsert");
    const int row = rowOf(t, "Cedar Lake") + 1;
    ASSERT_EQ(t->rowCount(), 9);
    EXPECT_EQ(setup->selectedRow(), row);
    // Nothing is locked before the type is chosen; a reach then locks loss and transform.
    for (int c = 0; c < 6; ++c)
        EXPECT_NE(t->effectiveCellReadOnly(row, c), 1) << c;
    setup->chooseCell(row, 1, "RCH");
    EXPECT_EQ(t->effectiveCellReadOnly(row, 1), 1);
    EXPECT_EQ(t->effectiveCellReadOnly(row, 3), 1);
    EXPECT_EQ(t->effectiveCellReadOnly(row, 4), 1);
    EXPECT_NE(t->effectiveCellReadOnly(row, 5), 1);
    t->setCell(row, 0, "Spillway");
    t->talCell(row, 0)->setModified(1);
    setup->chooseCell(row, 5, "LAG");
    setup->chooseCell(row, 2, "Outlet");
    EXPECT_EQ(basin()->getElement("Spillway"), nullptr); // nothing before apply
    press(setup, "bm_setupApplyButton");
    auto *reach = dynamic_cast<Reach *>(basin()->getElement("Spillway"));
    ASSERT_NE(reach, nullptr);
    EXPECT_EQ(reach->getRoutingType(), 504);
    EXPECT_EQ(reach->downstreamElement(), basin()->getElement("Outlet"));
    // Its upstream end placed at the middle of the others (x from 100 to 600, y from 80 to
    // 250); its downstream end follows the outlet it joins.
    EXPECT_DOUBLE_EQ(reach->location().fromCanvasX(), 350.0);
    EXPECT_DOUBLE_EQ(reach->location().fromCanvasY(), 165.0);
    EXPECT_NE(basinFile().find("Reach: Spillway"), std::string::npos);
}

TEST_F(BasinSetup, DeleteRemovesTheElementAtOnceAndSortOnlyReordersRows) {
    startCedarCreek();
    basined::BasinSetupDialog *setup = openSetup();
    TalTable *t = setup->table();
    setup->selectRow(rowOf(t, "Mill Run"));
    press(setup, "bm_mmEditDelete");
    EXPECT_EQ(basin()->getElement("Mill Run"), nullptr);
    EXPECT_EQ(t->rowCount(), 7);
    EXPECT_EQ(rowOf(t, "Mill Run"), -1);

    press(setup, "bm_mmSortByID");
    std::vector<std::string> names;
    for (int r = 0; r < t->rowCount(); ++r)
        names.push_back(t->cellText(r, 0, 0));
    EXPECT_EQ(names, (std::vector<std::string>{"Cedar Lake", "Cedar Reach", "Forks Junction", "Lake Shore",
                                               "Outlet", "Pine Fork", "Upper Cedar"}));
    press(setup, "bm_mmSortByType");
    EXPECT_EQ(t->cellText(0, 1, 0), "JCT");
    EXPECT_EQ(t->cellText(t->rowCount() - 1, 1, 0), "SUB");
    EXPECT_EQ(basin()->getElements().front()->name(), "Upper Cedar"); // the model's order stays
}

TEST_F(BasinSetup, ADuplicateNameIsRefusedWithItsNoteAndMethodsChangeByKeyword) {
    startCedarCreek();
    basined::BasinSetupDialog *setup = openSetup();
    TalTable *t = setup->table();
    const int pine = rowOf(t, "Pine Fork");
    setup->chooseCell(pine, 3, "G&A");
    const int mill = rowOf(t, "Mill Run");
    t->setCell(mill, 0, "Outlet");
    t->talCell(mill, 0)->setStoredString("Mill Run");
    t->talCell(mill, 0)->setModified(1);
    takeNotices();
    press(setup, "bm_setupOKButton");
    EXPECT_NE(openDialog("bmSetupDialog"), nullptr); // stays open
    const auto notices = takeNotices();
    EXPECT_NE(std::find(notices.begin(), notices.end(), "Outlet is a duplicate name.  Rename."), notices.end());
    // The names are checked before anything is written: the row above keeps its method.
    EXPECT_EQ(static_cast<Subbasin *>(basin()->getElement("Pine Fork"))->getLossRateType(), 204);
    EXPECT_NE(basin()->getElement("Mill Run"), nullptr);
    // With a free name the same apply goes through, the method by its keyword.
    t->setCell(mill, 0, "Mill Brook");
    t->talCell(mill, 0)->setStoredString("Mill Run");
    t->talCell(mill, 0)->setModified(1);
    press(setup, "bm_setupOKButton");
    EXPECT_EQ(openDialog("bmSetupDialog"), nullptr);
    EXPECT_EQ(static_cast<Subbasin *>(basin()->getElement("Pine Fork"))->getLossRateType(), 205);
    EXPECT_NE(basin()->getElement("Mill Brook"), nullptr);
}

TEST_F(BasinSetup, ARenameElsewhereRenamesTheRowAndEveryDownstreamCell) {
    startCedarCreek();
    basined::BasinSetupDialog *setup = openSetup();
    basin()->renameElement(basin()->getElement("Forks Junction"), "The Forks");
    TalTable *t = setup->table();
    EXPECT_NE(rowOf(t, "The Forks"), -1);
    EXPECT_EQ(t->cellText(rowOf(t, "Pine Fork"), 2, 0), "The Forks");
    EXPECT_FALSE(setup->isModified());
}

TEST_F(BasinSetup, LaunchersPostTheirNoteWhenNoElementUsesTheMethod) {
    startCedarCreek();
    basined::BasinSetupDialog *setup = openSetup();
    struct Case {
        const char *command;
        const char *note;
    };
    const Case cases[] = {
        {"bm_mmDEdLRGriddedSCS", "The Gridded SCS Curve Number loss rate method is not currently selected for any subbasins."},
        {"bm_mmDEdRRLag", "The Lag routing method is not currently selected for any reaches."},
        {"bm_mmDEdDivers", "There are no Diversion elements in this basin model."},
    };
    for (const Case &c : cases) {
        takeNotices();
        setup->commandSpace()->setCommandEnabled(QString::fromUtf8(c.command), true);
        press(setup, c.command);
        const auto notices = takeNotices();
        ASSERT_EQ(notices.size(), 1u) << c.command;
        EXPECT_EQ(notices[0], c.note);
    }
}

} // namespace

namespace {

using SetupNames = BasinFixture;

// A new row may not take the name of an element the model already has, as its name index
// compares names (without case): the apply is refused before anything is written.
TEST_F(SetupNames, ANewRowWithATakenNameIsRefusedAndTheElementKeepsItsDescription) {
    startCedarCreek();
    basined::BasinSetupDialog *setup = openSetup();
    TalTable *t = setup->table();
    for (const char *typed : {"Pine Fork", "PINE FORK"}) {
        setup->selectRow(rowOf(t, "Outlet"));
        press(setup, "bm_mmEditInsert");
        const int row = setup->selectedRow();
        setup->chooseCell(row, 1, "JCT");
        t->setCellText(row, 0, QString::fromUtf8(typed)); // typed over the new row's empty name
        t->talCell(row, 0)->setModified(1);
        ASSERT_EQ(t->talCell(row, 0)->storedText(), "");
        const int pine = rowOf(t, "Pine Fork");
        setup->chooseCell(pine, 3, "G&A"); // written only with the whole apply
        takeNotices();
        press(setup, "bm_setupOKButton");
        EXPECT_EQ(takeNotices(), std::vector<std::string>{std::string(typed) + " is a duplicate name.  Rename."});
        EXPECT_EQ(openDialog("bmSetupDialog"), setup);
        HydrologicElement *e = basin()->getElement("Pine Fork");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->kind(), 1);
        EXPECT_EQ(e->description(), "Farmland on the north bank");
        EXPECT_EQ(static_cast<Subbasin *>(e)->getLossRateType(), 204);
        EXPECT_EQ(basin()->getElements().size(), 8u);
        // Cancel, then "Ok" to applying: refused the same way, and the window stays.
        answerer.answers = {QStringLiteral("Ok")};
        press(setup, "bm_setupCancelButton");
        EXPECT_EQ(takeNotices(), std::vector<std::string>{std::string(typed) + " is a duplicate name.  Rename."});
        ASSERT_EQ(openDialog("bmSetupDialog"), setup);
        // The refused row goes; the rest of the table is applied.
        setup->selectRow(row);
        answerer.answers = {QStringLiteral("Reset")};
        press(setup, "bm_mmEditDelete");
    }
    EXPECT_NE(basinFile().find("Farmland on the north bank"), std::string::npos);
}

TEST_F(SetupNames, ARenameThatOnlyChangesCaseRenamesTheElementOfItsRow) {
    startCedarCreek();
    basined::BasinSetupDialog *setup = openSetup();
    TalTable *t = setup->table();
    const int row = rowOf(t, "Outlet");
    t->setCell(row, 0, "OUTLET");
    t->talCell(row, 0)->setStoredString("Outlet");
    t->talCell(row, 0)->setModified(1);
    takeNotices();
    press(setup, "bm_setupOKButton");
    EXPECT_EQ(takeNotices(), std::vector<std::string>{});
    EXPECT_EQ(openDialog("bmSetupDialog"), nullptr);
    HydrologicElement *outlet = basin()->getElement("outlet");
    ASSERT_NE(outlet, nullptr);
    EXPECT_EQ(outlet->name(), "OUTLET");
    EXPECT_EQ(outlet->kind(), 5);
    EXPECT_EQ(basin()->getElements().size(), 8u);
    EXPECT_NE(basinFile().find("Sink: OUTLET\n"), std::string::npos);
}

// Delete refills the table: with other edits pending it asks first. Cancel keeps both the
// element and the edits; Reset drops the edits and deletes; Ok applies them, then deletes.
TEST_F(SetupNames, DeleteWithOtherEditsAsksFirst) {
    startCedarCreek();
    basined::BasinSetupDialog *setup = openSetup();
    TalTable *t = setup->table();
    struct Case {
        const char *answer;
        const char *deleted;
        bool deletes;
        int pineLoss; // after the answer
    };
    const Case cases[] = {
        {"Cancel", "Mill Run", false, 204},
        {"Reset", "Mill Run", true, 204},
        {"Ok", "Lake Shore", true, 205},
    };
    for (const Case &c : cases) {
        setup->chooseCell(rowOf(t, "Pine Fork"), 3, "G&A");
        setup->selectRow(rowOf(t, c.deleted));
        answerer.asked.clear();
        answerer.answers = {QString::fromUtf8(c.answer)};
        press(setup, "bm_mmEditDelete");
        ASSERT_EQ(answerer.asked.size(), 1u) << c.answer;
        EXPECT_EQ(answerer.asked[0].title, QStringLiteral("Basin Setup"));
        EXPECT_EQ(basin()->getElement(c.deleted) == nullptr, c.deletes) << c.answer;
        EXPECT_EQ(static_cast<Subbasin *>(basin()->getElement("Pine Fork"))->getLossRateType(), c.pineLoss)
            << c.answer;
        EXPECT_EQ(setup->isModified(), !c.deletes) << c.answer;
    }
    // With nothing else edited, Delete asks nothing.
    answerer.asked.clear();
    setup->selectRow(rowOf(t, "Upper Cedar"));
    press(setup, "bm_mmEditDelete");
    EXPECT_TRUE(answerer.asked.empty());
    EXPECT_EQ(basin()->getElement("Upper Cedar"), nullptr);
}

} // namespace
