// The routing and baseflow global editors reached from the basin setup window: each edits,
// sorts, applies and is read back from the basin file; then the faults the frame guards
// against: rows whose element is gone or changed method, refused texts, rounding, shapes, and
// observers that must not outlive the window.
#include "GlobalTestSupport.h"

#include "tal/basin/Reach.h"
#include "tal/basin/Subbasin.h"
#include "tal/editors/global/RoutingBaseflowEditors.h"
#include "tal/methods/RecessionBaseflow.h"
#include "tal/routing/KinematicWaveRouting.h"
#include "tal/routing/LagRouting.h"
#include "tal/routing/MuskingumRouting.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/NamedWindows.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/talGlobal.h"

#include <QCoreApplication>

using namespace tal;
using namespace tal::globaled;
using global_test::cell;
using global_test::chooseInCell;
using global_test::typeInCell;

namespace {

// One row per routing or baseflow editor. It holds the object name, the kind of method and the
// code the two elements get, the setup-window command that opens the editor, the column to type
// in, the typed text, and the line the basin file must then hold.
struct Case {
    const char *dialog;
    MethodSlot slot;
    int code;
    const char *launcher;
    int column;
    const char *typed;
    const char *savedLine;
};

// Failing cases print as their dialog name.
void PrintTo(const Case &c, std::ostream *os) { *os << c.dialog; }

class EachEditor : public global_test::GlobalFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(EachEditor, EditsSortsAppliesAndReadsTheFileBack) {
    const Case &c = GetParam();
    twoElementsWith(c.slot, c.code);
    app_->setSaveToDisk(1);
    GlobalEditor *editor = openFromSetup(c.launcher, c.dialog);
    ASSERT_NE(editor, nullptr);
    // Routing editors list reaches and baseflow editors list subbasins, and the shared setup gives
    // the method to two of each.
    const bool routing = c.slot == MethodSlot::Routing;
    const std::string first = routing ? "Cedar Reach" : "Upper Cedar";
    const std::string second = routing ? "Birch Reach" : "Pine Fork";
    std::vector<std::string> names = editor->rowNames();
    // Only the first two names are compared, since a table can hold more rows; the lag editor
    // shows seven rows for two reaches.
    names.resize(2);
    EXPECT_EQ(names, (std::vector<std::string>{first, second}));
    EXPECT_FALSE(editor->isModified());

    typeInCell(editor->table(), 0, c.column, c.typed);
    EXPECT_TRUE(editor->isModified());
    // Editors without a sort command have a null sortCommand and skip the sorting step.
    if (editor->description().sortCommand) {
        // Sorting with edits pending asks a question, and the queued "Ok" lets it go on.
        answerer.answers = {QStringLiteral("Ok")};
        press(editor, editor->description().sortCommand);
        names = editor->rowNames();
        names.resize(2);
        // Sorting puts the second element first, which moves the typed row from index 0 to index
        // 1.
        EXPECT_EQ(names, (std::vector<std::string>{second, first}));
        // The edit went with its row, still an edit.
        EXPECT_EQ(cell(editor->table(), 1, c.column), c.typed);
        EXPECT_TRUE(editor->isModified());
    }
    press(editor, editor->description().applyCommand);
    EXPECT_FALSE(editor->isModified());
    const std::string header = (routing ? "Reach: " : "Subbasin: ");
    // Only the first element's block must hold the saved line, indented by five spaces.
    EXPECT_NE(savedBlock(header + first).find(std::string("     ") + c.savedLine + "\n"), std::string::npos)
        << savedBlock(header + first);
    // The second element's block must not hold the line at all.
    EXPECT_EQ(savedBlock(header + second).find(c.savedLine), std::string::npos) << savedBlock(header + second);
    editor->close();
}

INSTANTIATE_TEST_SUITE_P(
    RoutingAndBaseflow, EachEditor,
    ::testing::Values(
        Case{"bmMuskingumDialog", MethodSlot::Routing, 503, "bm_mmDEdRRMusk", 2, "0.35", "Muskingum X: 0.35"},
        Case{"bmMuskCungeStdDialog", MethodSlot::Routing, 505, "bm_mmDEdRRMCStd", 6, "0.045", "Mannings n: 0.045"},
        Case{"bmLagRouteDialog", MethodSlot::Routing, 504, "bm_mmDEdRRLag", 1, "12.5", "Lag: 12.5"},
        Case{"bmKinWaveRouteDialog", MethodSlot::Routing, 508, "bm_mmDEdRRKinWave", 6, "0.045", "Mannings n: 0.045"},
        Case{"bmRecessionDialog", MethodSlot::Baseflow, 402, "bm_mmDEdBaseflowRecession", 3, "0.78",
             "Recession Factor: 0.78"},
        Case{"bmMonthlyBaseflowDialog", MethodSlot::Baseflow, 403, "bm_mmDEdBaseflowMonthly", 2, "7.5",
             "Monthly rate: 7.5"},
        Case{"bmLinearReservoirBaseflowDialog", MethodSlot::Baseflow, 404, "bm_mmDEdBaseflowLinearReservoir", 1,
             "30", "Groundwater Storage Coefficient: 30"}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.dialog); });

using Faults = global_test::GlobalFixture;

// Returns null when the element is missing (dynamic_cast of a null pointer gives null), is not a
// reach, or routes by another method.
MuskingumRouting *muskingum(BasinManager *b, const char *name) {
    auto *reach = dynamic_cast<Reach *>(b->getElement(name));
    return reach ? dynamic_cast<MuskingumRouting *>(reach->routingMethod()) : nullptr;
}

TEST_F(Faults, ARowWhoseElementIsGoneOrChangedMethodIsSkippedAndReported) {
    twoElementsWith(MethodSlot::Routing, 503);
    // A third reach with the same method makes three rows, so one can be deleted and another
    // switched while the third stays.
    ASSERT_NE(basin()->addElement("Aspen Reach", 2, 300.0, 150.0, 0.0, 0.0), nullptr);
    dynamic_cast<Reach *>(basin()->getElement("Aspen Reach"))->setRoutingMethod(503);
    GlobalEditor *editor = openFromSetup("bm_mmDEdRRMusk", "bmMuskingumDialog");
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->rowNames(), (std::vector<std::string>{"Cedar Reach", "Birch Reach", "Aspen Reach"}));
    // Column 1 of every row gets 7.5, the K value that the Cedar check below reads back.
    for (int r = 0; r < 3; ++r)
        typeInCell(editor->table(), r, 1, "7.5");
    // While the editor is open, one reach is given lag routing and another is deleted.
    auto *birch = dynamic_cast<Reach *>(basin()->getElement("Birch Reach"));
    birch->setRoutingMethod(504);
    ASSERT_EQ(basin()->deleteElement(basin()->getElement("Aspen Reach")), 0);
    takeNotices();
    press(editor, "bm_editApplyButton");
    // Cedar Reach, left alone, is still written even though the other two rows fail.
    EXPECT_EQ(muskingum(basin(), "Cedar Reach")->k().text(), "7.5");
    auto *lag = dynamic_cast<LagRouting *>(birch->routingMethod());
    ASSERT_NE(lag, nullptr);
    EXPECT_FALSE(lag->lag().isDefined()); // nothing of the Muskingum row reached the lag
    const std::vector<std::string> notes = takeNotices();
    // Both failing rows share one notice that names Birch Reach and Aspen Reach.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("The reach Birch Reach is gone or no longer uses the Muskingum routing method"),
              std::string::npos)
        << notes[0];
    EXPECT_NE(notes[0].find("Aspen Reach"), std::string::npos) << notes[0];
    // The failing rows are dropped, and with nothing left to apply the editor is no longer
    // modified.
    EXPECT_EQ(editor->rowNames(), (std::vector<std::string>{"Cedar Reach"}));
    EXPECT_FALSE(editor->isModified());
    editor->close();
}

TEST_F(Faults, ARefusedTextStopsTheApplyBeforeAnythingIsWritten) {
    twoElementsWith(MethodSlot::Routing, 503);
    // Cedar's K starts at "2", so the test can see that a refused apply leaves it as it was.
    muskingum(basin(), "Cedar Reach")->setK(std::string("2"));
    GlobalEditor *editor = openFromSetup("bm_mmDEdRRMusk", "bmMuskingumDialog");
    ASSERT_NE(editor, nullptr);
    typeInCell(editor->table(), 0, 1, "3.25");
    typeInCell(editor->table(), 1, 1, "1.5x");
    takeNotices();
    press(editor, "bm_editApplyButton");
    // Row 0's valid "3.25" is not written either, because the refusal of row 1 comes before any
    // write.
    EXPECT_EQ(muskingum(basin(), "Cedar Reach")->k().text(), "2");
    EXPECT_FALSE(muskingum(basin(), "Birch Reach")->k().isDefined());
    const std::vector<std::string> notes = takeNotices();
    ASSERT_EQ(notes.size(), 1u);
    // The notice gives the typed text in quotes, then the column heading with its unit, then the
    // element name.
    EXPECT_EQ(notes[0], "\"1.5x\" is not a number: Muskingum K (hrs) of Birch Reach.");
    EXPECT_TRUE(editor->isModified()); // the edits are still there to be mended
    typeInCell(editor->table(), 1, 1, "1.5");
    press(editor, "bm_editApplyButton");
    EXPECT_EQ(muskingum(basin(), "Cedar Reach")->k().text(), "3.25"); // decimals as typed
    EXPECT_EQ(muskingum(basin(), "Birch Reach")->k().text(), "1.5");
    editor->close();
}

TEST_F(Faults, TheLagKeepsItsDecimalsInMinutesAndInHours) {
    twoElementsWith(MethodSlot::Routing, 504);
    GlobalEditor *opened = openFromSetup("bm_mmDEdRRLag", "bmLagRouteDialog");
    auto *editor = qobject_cast<LagEditor *>(opened);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->table()->rowCount(), 7); // two reaches and blank rows
    typeInCell(editor->table(), 0, 1, "12.5");
    // This first apply is in minutes, the view the editor opens in.
    press(editor, "bmLagRouteApplyButton");
    auto lagOf = [&](const char *name) {
        return dynamic_cast<LagRouting *>(dynamic_cast<Reach *>(basin()->getElement(name))->routingMethod())->lag();
    };
    EXPECT_EQ(lagOf("Cedar Reach").text(), "12.5");
    // In the hours view, Cedar's 12.5 minutes becomes 0.208333… hours, which has no short decimal
    // form.
    press(editor, "bmLagRouteHoursMenu");
    EXPECT_FALSE(editor->isModified()); // a view of the same lags
    // 0.25 h and 1.5 h are 15 and 90 minutes exactly.
    typeInCell(editor->table(), 1, 1, "0.25");
    press(editor, "bmLagRouteApplyButton");
    // 0.25 h times 60 gives 15 minutes, compared here as a number.
    EXPECT_DOUBLE_EQ(lagOf("Birch Reach").value(), 15.0);
    EXPECT_EQ(lagOf("Cedar Reach").text(), "12.5"); // not rewritten from its rounded view in hours
    typeInCell(editor->table(), 1, 1, "1.5");
    press(editor, "bmLagRouteApplyButton");
    // 1.5 h is stored as the minutes text "90".
    EXPECT_EQ(lagOf("Birch Reach").text(), "90");
    press(editor, "bmLagRouteMinutesMenu");
    // Back in minutes, both lags show their stored texts: 90 and the untouched 12.5.
    EXPECT_EQ(cell(editor->table(), 1, 1), "90");
    EXPECT_EQ(cell(editor->table(), 0, 1), "12.5");
    editor->close();
}

TEST_F(Faults, SwitchingAChannelShapeKeepsTheSideSlope) {
    twoElementsWith(MethodSlot::Routing, 508);
    auto kinematic = [&](const char *name) {
        return dynamic_cast<KinematicWaveRouting *>(dynamic_cast<Reach *>(basin()->getElement(name))->routingMethod());
    };
    // The side slope is set on the model before the editor opens, so the editor reads it in.
    kinematic("Cedar Reach")->setSideSlope("2.5");
    GlobalEditor *editor = openFromSetup("bm_mmDEdRRKinWave", "bmKinWaveRouteDialog");
    ASSERT_NE(editor, nullptr);
    TalTable *t = editor->table();
    EXPECT_EQ(cell(t, 0, 1), "TRAPEZOID");
    EXPECT_EQ(cell(t, 0, 5), "2.5");
    // A deep channel has no side slope, so column 5 turns read-only but keeps its 2.5.
    chooseInCell(t, 0, 1, "DEEP");
    EXPECT_EQ(t->effectiveCellReadOnly(0, 5), 1);
    EXPECT_EQ(cell(t, 0, 5), "2.5");
    press(editor, "bm_kinWaveRouteApplyButton");
    EXPECT_EQ(kinematic("Cedar Reach")->shape(), KinematicWaveRouting::kDeep);
    // The model keeps the slope through the deep shape, ready for the switch back.
    EXPECT_EQ(kinematic("Cedar Reach")->sideSlope().text(), "2.5");
    chooseInCell(t, 0, 1, "TRAPEZOID");
    // Back on a trapezoid, column 5 is editable again and still shows 2.5.
    EXPECT_EQ(t->effectiveCellReadOnly(0, 5), 0);
    EXPECT_EQ(cell(t, 0, 5), "2.5");
    press(editor, "bm_kinWaveRouteApplyButton");
    EXPECT_EQ(kinematic("Cedar Reach")->shape(), KinematicWaveRouting::kTrapezoid);
    EXPECT_EQ(kinematic("Cedar Reach")->sideSlope().text(), "2.5");
    editor->close();
}

TEST_F(Faults, TheRecessionEditorDropsItsObserversWhicheverWayItCloses) {
    twoElementsWith(MethodSlot::Baseflow, 402);
    Element *pine = basin()->getElement("Pine Fork");
    // Pine Fork's observer count before any editor opens.
    const int before = pine->observerCount();
    // Five ways out are tried: Cancel, OK, the window's own close, the basin category's close of
    // unmodified dialogs, and a plain delete. Each must drop the editor's one observer.
    const std::vector<std::function<void(GlobalEditor *)>> closes{
        [&](GlobalEditor *e) { press(e, "bm_editCancelButton"); },
        [&](GlobalEditor *e) { press(e, "bm_editOKButton"); },
        [](GlobalEditor *e) { e->QWidget::close(); }, // the window's own close
        [](GlobalEditor *) { closeDialogsIfNoneModified(kCategoryBasin, 1); },
        [](GlobalEditor *e) { delete e; },
    };
    for (std::size_t i = 0; i < closes.size(); ++i) {
        // Opened as the setup window's launcher opens it, without the setup window's own observers.
        ASSERT_TRUE(openNamedWindow("bmRecessionDialog", NamedWindowRequest{}));
        auto *editor = qobject_cast<RecessionEditor *>(openDialog("bmRecessionDialog"));
        ASSERT_NE(editor, nullptr) << i;
        // Each open editor adds exactly one observer to Pine Fork.
        EXPECT_EQ(pine->observerCount(), before + 1) << i;
        closes[i](editor);
        EXPECT_EQ(pine->observerCount(), before) << i;
        // Deferred deletions are run before the next round, so any editor queued with deleteLater
        // is destroyed before another one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Faults, TheRecessionEditorFollowsTheBasinModel) {
    twoElementsWith(MethodSlot::Baseflow, 402);
    auto *editor = qobject_cast<RecessionEditor *>(openFromSetup("bm_mmDEdBaseflowRecession", "bmRecessionDialog"));
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->rowNames(), (std::vector<std::string>{"Upper Cedar", "Pine Fork"}));
    // A rename shows at once, without running posted events.
    basin()->renameElement(basin()->getElement("Pine Fork"), "Pine Creek");
    EXPECT_EQ(editor->rowNames(), (std::vector<std::string>{"Upper Cedar", "Pine Creek"}));
    dynamic_cast<Subbasin *>(basin()->getElement("Mill Run"))->setBaseflowMethod(402);
    // A change of method shows only after posted events are run.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(editor->rowNames(), (std::vector<std::string>{"Upper Cedar", "Pine Creek", "Mill Run"}));
    // Upper Cedar moves from recession to code 403, so its row goes.
    dynamic_cast<Subbasin *>(basin()->getElement("Upper Cedar"))->setBaseflowMethod(403);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(editor->rowNames(), (std::vector<std::string>{"Pine Creek", "Mill Run"}));
    // A shown subbasin given a new recession method shows the new method's values.
    ASSERT_EQ(cell(editor->table(), 0, 3), "0.9");
    auto *pine = dynamic_cast<Subbasin *>(basin()->getElement("Pine Creek"));
    pine->setBaseflowMethod(403);
    // Setting 403 and then 402 again gives Pine Creek a fresh recession method. Its column 3 is
    // then empty, though the row names stay the same.
    pine->setBaseflowMethod(402);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(editor->rowNames(), (std::vector<std::string>{"Pine Creek", "Mill Run"}));
    EXPECT_EQ(cell(editor->table(), 0, 3), "");
    basin()->setName("Cedar Creek Revised");
    // The basin's new name shows in the editor's ID field.
    EXPECT_EQ(shown(editor, "bm_editIDText"), "Cedar Creek Revised");
    editor->close();
}

TEST_F(Faults, AnEditorWithNoElementOfItsMethodPostsItsNote) {
    startCedarCreek();
    QorDialog *setup = openSetup();
    ASSERT_NE(setup, nullptr);
    takeNotices();
    press(setup, "bm_mmDEdRRLag");
    // With no reach using lag routing, no editor opens and a notice is posted instead.
    EXPECT_EQ(openDialog("bmLagRouteDialog"), nullptr);
    EXPECT_EQ(takeNotices(), (std::vector<std::string>{"The Lag routing method is not currently selected for any reaches."}));
    press(setup, "bm_mmDEdBaseflowMonthly");
    EXPECT_EQ(takeNotices(),
              (std::vector<std::string>{"The Constant Monthly baseflow method is not currently selected for any subbasins."}));
    // A second launch raises the open editor.
    press(setup, "bm_mmDEdRRMusk");
    QorDialog *first = openDialog("bmMuskingumDialog");
    ASSERT_NE(first, nullptr);
    press(setup, "bm_mmDEdRRMusk");
    EXPECT_EQ(openDialog("bmMuskingumDialog"), first);
    int open = 0;
    for (QorDialog *d : QorDialog::openDialogs())
        open += d->objectName() == QLatin1String("bmMuskingumDialog");
    EXPECT_EQ(open, 1);
}

} // namespace

namespace {

TEST(GlobalEditorLayouts, EveryItemTheEditorsLookUpIsInItsLayout) {
    // layoutItemProblems is called twice: once for the check, and once to join its lines with
    // newlines as the failure message.
    EXPECT_TRUE(tal::layoutItemProblems().isEmpty()) << tal::layoutItemProblems().join(QLatin1Char('\n')).toStdString();
}

} // namespace
