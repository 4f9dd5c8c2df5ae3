// The reach editor reached from the setup window on the example: the Muskingum reach shown as
// its file gives it, a method change that asks first and writes nothing when refused, the lag's
// units, the Modified Puls storage-outflow table with its ascending check, its graph, and the
// editor following a reach renamed, changed, replaced or deleted under it.
#include "BasinEditorsTestSupport.h"

#include "tal/basin/Reach.h"
#include "tal/editors/basin/ReachEditor.h"
#include "tal/routing/LagRouting.h"
#include "tal/routing/ModifiedPulsRouting.h"
#include "tal/routing/MuskingumCungeStandardRouting.h"
#include "tal/routing/MuskingumRouting.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/talGlobal.h"

#include <QApplication>
#include <QSpinBox>

using namespace tal;
using basin_test::BasinFixture;

namespace {

class ReachEditing : public BasinFixture {
protected:
    basined::ReachEditor *openCedarReach() {
        startCedarCreek();
        return qobject_cast<basined::ReachEditor *>(openEditor("Cedar Reach", "beRoutingReachDialog", "Cedar Reach"));
    }
    Reach *cedarReach() const { return dynamic_cast<Reach *>(basin()->getElement("Cedar Reach")); }
    static void choose(QorDialog *editor, const char *menu, const char *entry) {
        auto *m = qobject_cast<TalControlOptionMenu *>(editor->findItem(QString::fromUtf8(menu)));
        ASSERT_NE(m, nullptr) << menu;
        ASSERT_GE(m->selectName(entry), 0) << entry;
        emit m->activated(m->currentIndex());
    }
    static void typeCell(TalTable *t, int row, int column, const std::string &text) {
        t->setCell(row, column, text);
        if (TalTableCell *cell = t->talCell(row, column))
            cell->setModified(1);
    }
    static bool shownContainer(QorDialog *editor, const char *name) {
        QWidget *w = editor->findItem(QString::fromUtf8(name));
        return w && !w->isHidden();
    }
    // Makes the reach a Modified Puls reach with the table of n rows (storage 10 i, outflow 5 i).
    void givePulsTable(int n) {
        auto *puls = static_cast<ModifiedPulsRouting *>(cedarReach()->setRoutingMethod(kRouteModifiedPuls));
        PrecisionNumberArray s, o;
        for (int i = 0; i < n; ++i) {
            s.at(i) = PrecisionNumber(10.0 * i, 0);
            o.at(i) = PrecisionNumber(5.0 * i, 0);
        }
        puls->setStorageOutflowTable(s, o);
    }
};

TEST_F(ReachEditing, TheSetupWindowOpensTheReachAsItsFileGivesIt) {
    basined::ReachEditor *editor = openCedarReach();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->displayedKind(), kRouteMuskingum);
    EXPECT_EQ(shown(editor, "be_RRNameText"), "Cedar Reach");
    EXPECT_EQ(shown(editor, "be_RRDescText"), "Six miles of channel down to the forks");
    EXPECT_EQ(shown(editor, "be_RRMethodOptionMenu"), "Muskingum");
    EXPECT_EQ(shown(editor, "beRRMuskKText"), "2");
    EXPECT_EQ(shown(editor, "beRRMuskXText"), "0.2");
    EXPECT_EQ(qobject_cast<QSpinBox *>(editor->findItem(QStringLiteral("beRRMuskSubreachesSpinner")))->value(), 4);
    EXPECT_TRUE(shownContainer(editor, "be_RRMuskingumContainer"));
    EXPECT_FALSE(shownContainer(editor, "be_RRLagMethodContainer"));
    EXPECT_FALSE(editor->isModified());
    // Asking again raises the open editor.
    EXPECT_EQ(basined::openReachEditor("Cedar Reach"), editor);
}

TEST_F(ReachEditing, AMethodChangeAsksFirstAndARefusalWritesNothing) {
    basined::ReachEditor *editor = openCedarReach();
    ASSERT_NE(editor, nullptr);
    choose(editor, "be_RRMethodOptionMenu", "be_RRLagMenuItem");
    EXPECT_TRUE(shownContainer(editor, "be_RRLagMethodContainer"));
    EXPECT_TRUE(editor->isModified());
    type(editor, "be_RRNameText", "Lower Reach");
    type(editor, "beRRLagText", "90");
    answerer.answers = {QStringLiteral("Cancel")};
    press(editor, "be_RROKButton");
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].labels,
              (QStringList{"Route Method has changed from", "MUSK to LAG.", "Data will be lost for old Route Method."}));
    // Refused: the editor stays open and the reach keeps its name and its Muskingum routing.
    EXPECT_EQ(openDialog("beRoutingReachDialog", "Cedar Reach"), editor);
    ASSERT_NE(cedarReach(), nullptr);
    EXPECT_EQ(cedarReach()->getRoutingType(), kRouteMuskingum);

    // Accepted, with the basin file written (the save-to-disk setting is off: the editor's
    // save command writes it).
    answerer.answers = {QStringLiteral("Ok")};
    press(editor, "be_rrFileSaveBasin");
    EXPECT_NE(basinFile().find("Reach: Lower Reach"), std::string::npos);
    press(editor, "be_RROKButton");
    EXPECT_EQ(answerer.asked.size(), 2u);
    EXPECT_EQ(openDialog("beRoutingReachDialog", "Lower Reach"), nullptr);
    auto *lower = dynamic_cast<Reach *>(basin()->getElement("Lower Reach"));
    ASSERT_NE(lower, nullptr);
    ASSERT_EQ(lower->getRoutingType(), kRouteLag);
    EXPECT_EQ(static_cast<LagRouting *>(lower->routingMethod())->lag().text(), "90");
}

TEST_F(ReachEditing, TheLagIsTypedInMinutesOrHoursAndStoredInMinutes) {
    basined::ReachEditor *editor = openCedarReach();
    ASSERT_NE(editor, nullptr);
    choose(editor, "be_RRMethodOptionMenu", "be_RRLagMenuItem");
    type(editor, "beRRLagText", "90");
    choose(editor, "bmLagIntervalOptionMenu", "bmLagHoursInterval");
    EXPECT_EQ(shown(editor, "beRRLagText"), "1.5");
    choose(editor, "bmLagIntervalOptionMenu", "bmLagMinutesInterval");
    EXPECT_EQ(shown(editor, "beRRLagText"), "90");
    choose(editor, "bmLagIntervalOptionMenu", "bmLagMinutesInterval"); // minutes already: nothing
    EXPECT_EQ(shown(editor, "beRRLagText"), "90");
    choose(editor, "bmLagIntervalOptionMenu", "bmLagHoursInterval");
    type(editor, "beRRLagText", "2.25");
    answerer.answers = {QStringLiteral("Ok")};
    press(editor, "be_RRApplyButton");
    ASSERT_EQ(cedarReach()->getRoutingType(), kRouteLag);
    EXPECT_DOUBLE_EQ(static_cast<LagRouting *>(cedarReach()->routingMethod())->lag().value(), 135.0);
}

TEST_F(ReachEditing, TheStorageOutflowTableShowsItsPairsAndTwoEmptyRowsAtLeast) {
    // Pairs -> rows: at least 7, and one empty row after 6 pairs or more.
    const std::pair<int, int> cases[] = {{0, 7}, {3, 7}, {6, 7}, {10, 11}};
    basined::ReachEditor *editor = openCedarReach();
    ASSERT_NE(editor, nullptr);
    editor->close();
    for (const auto &[pairs, rows] : cases) {
        givePulsTable(pairs);
        auto *again = basined::openReachEditor("Cedar Reach");
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->displayedKind(), kRouteModifiedPuls);
        EXPECT_EQ(again->storageOutflowTable()->rowCount(), rows) << pairs;
        if (pairs > 2)
            EXPECT_EQ(again->storageOutflowTable()->cellText(2, 0, 0), "20");
        again->close();
    }
}

TEST_F(ReachEditing, ADescendingStorageRefusesTheWholeApplyAndAnAscendingTableIsWritten) {
    basined::ReachEditor *editor = openCedarReach();
    ASSERT_NE(editor, nullptr);
    editor->close();
    givePulsTable(0);
    editor = basined::openReachEditor("Cedar Reach");
    TalTable *t = editor->storageOutflowTable();
    type(editor, "be_RRDescText", "Edited");
    const char *storages[] = {"0", "100", "50"};
    const char *outflows[] = {"0", "20", "40"};
    for (int r = 0; r < 3; ++r) {
        typeCell(t, r, 0, storages[r]);
        typeCell(t, r, 1, outflows[r]);
    }
    takeNotices();
    press(editor, "be_RROKButton");
    EXPECT_EQ(takeNotices(),
              std::vector<std::string>{"Storage values not ascending. Check and re-enter in ascending order."});
    int row = -1, column = -1;
    ASSERT_TRUE(t->firstSelectedCell(&row, &column));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(openDialog("beRoutingReachDialog", "Cedar Reach"), editor);
    EXPECT_EQ(cedarReach()->description(), "Six miles of channel down to the forks");
    PrecisionNumberArray s, o;
    EXPECT_EQ(static_cast<ModifiedPulsRouting *>(cedarReach()->routingMethod())->getStorageOutflowTable(s, o), 0);

    // An outflow that goes down is refused the same way.
    typeCell(t, 2, 0, "150");
    typeCell(t, 2, 1, "10");
    press(editor, "be_RRApplyButton");
    EXPECT_EQ(takeNotices(),
              std::vector<std::string>{"Outflow values not ascending. Check and re-enter in ascending order."});

    // A row without storage is skipped; equal neighbours pass.
    typeCell(t, 2, 1, "20");
    typeCell(t, 3, 1, "999");
    typeCell(t, 4, 0, "300.5");
    typeCell(t, 4, 1, "75");
    press(editor, "be_RROKButton");
    EXPECT_TRUE(takeNotices().empty());
    ASSERT_EQ(openDialog("beRoutingReachDialog", "Cedar Reach"), nullptr);
    ASSERT_EQ(static_cast<ModifiedPulsRouting *>(cedarReach()->routingMethod())->getStorageOutflowTable(s, o), 4);
    EXPECT_EQ(s.at(3).text(), "300.5");
    EXPECT_EQ(o.at(2).text(), "20");
    EXPECT_EQ(o.at(3).text(), "75");
    EXPECT_EQ(cedarReach()->description(), "Edited");
}

TEST_F(ReachEditing, RowsGrowAreInsertedAndDeleted) {
    basined::ReachEditor *editor = openCedarReach();
    ASSERT_NE(editor, nullptr);
    editor->close();
    givePulsTable(6);
    editor = basined::openReachEditor("Cedar Reach");
    TalTable *t = editor->storageOutflowTable();
    ASSERT_EQ(t->rowCount(), 7);
    // Typing into the last empty row leaves fewer than two empty rows: one row is appended.
    typeCell(t, 6, 0, "60");
    editor->cellEdited();
    EXPECT_EQ(t->rowCount(), 8);
    t->selectCell(1, 0);
    press(editor, "beRRModPulsInsert");
    EXPECT_EQ(t->rowCount(), 9);
    EXPECT_EQ(t->cellText(2, 0, 0), "");
    EXPECT_EQ(t->cellText(3, 0, 0), "20");
    t->selectCell(0, 0);
    press(editor, "beRRModPulsDelete");
    EXPECT_EQ(t->rowCount(), 8);
    EXPECT_EQ(t->cellText(0, 0, 0), "10");
}

TEST_F(ReachEditing, ThePlotButtonsOpenOneCurveWindowPerElement) {
    basined::ReachEditor *editor = openCedarReach();
    ASSERT_NE(editor, nullptr);
    editor->close();
    givePulsTable(4);
    editor = basined::openReachEditor("Cedar Reach");
    press(editor, "beRRModPulsPlotButton");
    QorDialog *plot = findOpenDialog("PlotDialog", "Cedar Reach", 0);
    ASSERT_NE(plot, nullptr);
    press(editor, "beRRModPulsPlotButton");
    int windows = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QorDialog *>(w); d && d->isOpen() && d->objectName() == QLatin1String("PlotDialog") &&
                                                   d->instanceKey() == "Cedar Reach")
            ++windows;
    EXPECT_EQ(windows, 1);

    // The reservoir editor's plot button draws the reservoir's curve the same way.
    QorDialog *reservoir = openEditor("Cedar Lake", "beReservoirRouteDialog");
    ASSERT_NE(reservoir, nullptr);
    press(reservoir, "be_resRoutePlotButton");
    EXPECT_NE(findOpenDialog("PlotDialog", "Cedar Lake", 0), nullptr);
}

TEST_F(ReachEditing, TheEditorFollowsItsReachRenamedChangedOrDeleted) {
    basined::ReachEditor *editor = openCedarReach();
    ASSERT_NE(editor, nullptr);
    Reach *reach = cedarReach();
    // Renamed elsewhere: the editor shows and applies to the new name.
    ASSERT_EQ(basin()->renameElement(reach, "Upper Channel"), 0);
    EXPECT_EQ(shown(editor, "be_RRNameText"), "Upper Channel");
    EXPECT_EQ(editor->instanceKey(), "Upper Channel");
    // Changed elsewhere: the container is filled again.
    static_cast<MuskingumRouting *>(reach->routingMethod())->setK(std::string("3.5"));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(editor, "beRRMuskKText"), "3.5");
    // Applying writes through the reach of the new name.
    type(editor, "beRRMuskXText", "0.3");
    press(editor, "be_RRApplyButton");
    EXPECT_EQ(static_cast<MuskingumRouting *>(reach->routingMethod())->x().text(), "0.3");
    // Deleted: the editor closes and nothing is written through the gone reach.
    basin()->deleteElement(reach);
    QCoreApplication::processEvents();
    EXPECT_EQ(openDialog("beRoutingReachDialog", "Upper Channel"), nullptr);
}

// A side slope typed, then locked by choosing the circle, is not written: the reach keeps its
// own, while the fields the circle uses are.
TEST_F(ReachEditing, ASideSlopeLockedByTheCircleIsNotWritten) {
    startCedarCreek();
    auto *mcs = static_cast<MuskingumCungeStandardRouting *>(cedarReach()->setRoutingMethod(kRouteMuskingumCungeStandard));
    ASSERT_NE(mcs, nullptr);
    mcs->setSideSlope("1.5");
    auto *editor = qobject_cast<basined::ReachEditor *>(openEditor("Cedar Reach", "beRoutingReachDialog", "Cedar Reach"));
    ASSERT_NE(editor, nullptr);
    type(editor, "beRRMuskCungeSideText", "3");
    type(editor, "beRRMuskCungeDiameterText", "12");
    choose(editor, "beRRMuskCungeXSectMenu", "bmMCCircleShapeMenu");
    press(editor, "be_RRApplyButton");
    EXPECT_EQ(mcs->shape(), "CIRCLE");
    EXPECT_EQ(mcs->width().text(), "12");
    EXPECT_EQ(mcs->sideSlope().text(), "1.5");
}

} // namespace
