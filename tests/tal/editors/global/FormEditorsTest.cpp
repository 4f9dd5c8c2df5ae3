// The one-element-at-a-time editors: bounded recession baseflow and Muskingum-Cunge
// eight-point routing, reached from the basin setup window.
#include "GlobalTestSupport.h"

#include "tal/basin/Reach.h"
#include "tal/editors/global/FormEditors.h"
#include "tal/routing/ModifiedPulsRouting.h"
#include "tal/routing/MuskingumRouting.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/talGlobal.h"

#include <QComboBox>
#include <QSpinBox>

using namespace tal;
using namespace tal::globaled;
using global_test::typeInCell;

namespace {

using FormEditors = global_test::GlobalFixture;

// Chooses an entry of a named combo box by its visible text. A failed ASSERT here returns from
// pick only, and the calling test goes on.
void pick(QorDialog *dialog, const char *menu, const char *text) {
    auto *box = qobject_cast<QComboBox *>(dialog->findItem(QString::fromUtf8(menu)));
    ASSERT_NE(box, nullptr) << menu;
    const int index = box->findText(QString::fromUtf8(text));
    ASSERT_GE(index, 0) << text;
    // setCurrentIndex emits currentIndexChanged but not activated, which Qt sends only for a
    // user's choice. So activated is emitted by hand to run whatever the dialog connected to it.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

TEST_F(FormEditors, BoundedRecessionAsksBeforeSwitchingAndWritesTheSubbasinLeft) {
    twoElementsWith(MethodSlot::Baseflow, 405);
    // Writes go to disk so that savedBlock can read back each element's block of the basin file.
    app_->setSaveToDisk(1);
    QorDialog *setup = openSetup();
    ASSERT_NE(setup, nullptr);
    press(setup, "bm_mmDEdBaseflowBoundedRecession");
    auto *editor = qobject_cast<BoundedRecessionEditor *>(openDialog("bmBoundedRecessionDialog"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->elementNames(), (std::vector<std::string>{"Upper Cedar", "Pine Fork"}));
    EXPECT_EQ(editor->currentName(), "Upper Cedar");
    EXPECT_FALSE(editor->isModified());
    // Two edits, one in table row 1 and one in the recession text, make the form modified.
    typeInCell(editor->table(), 1, 1, "45.5");
    type(editor, "bmBRRecessionText", "0.9");
    EXPECT_TRUE(editor->isModified());
    // The queued "Ok" answers the one question asked when the option menu leaves a modified
    // subbasin.
    answerer.answers = {QStringLiteral("Ok")};
    pick(editor, "bmBRSubOptionMenu", "Pine Fork");
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].title, QStringLiteral("Subbasin"));
    EXPECT_EQ(editor->currentName(), "Pine Fork");
    // After "Ok" the form no longer counts as modified: Upper Cedar's edits were written, and the
    // form now shows Pine Fork.
    EXPECT_FALSE(editor->isModified());
    const std::string upper = savedBlock("Subbasin: Upper Cedar");
    EXPECT_NE(upper.find("     Recession Factor: 0.9\n"), std::string::npos) << upper;
    EXPECT_NE(upper.find("     Monthly limit: 45.5\n"), std::string::npos) << upper;
    // Pine Fork's block must not hold the monthly value written for Upper Cedar.
    EXPECT_EQ(savedBlock("Subbasin: Pine Fork").find("45.5"), std::string::npos);

    // "Cancel" drops the edits of the subbasin being left.
    typeInCell(editor->table(), 0, 1, "12");
    answerer.answers = {QStringLiteral("Cancel")};
    pick(editor, "bmBRSubOptionMenu", "Upper Cedar");
    EXPECT_EQ(editor->currentName(), "Upper Cedar");
    // Upper Cedar's written 45.5 shows again in row 1 after switching back.
    EXPECT_EQ(global_test::cell(editor->table(), 1, 1), "45.5");
    // Pine Fork's typed 12 never reached its block.
    EXPECT_EQ(savedBlock("Subbasin: Pine Fork").find("Monthly limit: 12\n"), std::string::npos);
    editor->close();
}

TEST_F(FormEditors, EightPointRoutingWritesOnlyAReachThatStillUsesIt) {
    twoElementsWith(MethodSlot::Routing, 506);
    app_->setSaveToDisk(1);
    QorDialog *setup = openSetup();
    ASSERT_NE(setup, nullptr);
    press(setup, "bm_mmDEdRRMC8Pt");
    auto *editor = qobject_cast<MuskCunge8PointEditor *>(openDialog("bmMC8PtDialog"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->currentName(), "Cedar Reach");
    type(editor, "bm_mc8PtReachLengthText", "5280");
    typeInCell(editor->manning(), 0, 1, "0.035");
    typeInCell(editor->crossSection(), 3, 0, "150.25");
    // A refused text: nothing is written.
    typeInCell(editor->crossSection(), 4, 1, "12..5");
    // Notices posted so far are drained, so only the apply's own notices are compared.
    takeNotices();
    press(editor, "bm_mc8PtApplyButton");
    // The refused cell at row index 4 is reported as elevation 5, counting from one.
    EXPECT_EQ(takeNotices(),
              (std::vector<std::string>{"\"12..5\" is not a number: elevation 5 of Cedar Reach."}));
    // One refused cell stops the whole apply, so the length typed in the same form is not written
    // either.
    EXPECT_EQ(savedBlock("Reach: Cedar Reach").find("5280"), std::string::npos);
    typeInCell(editor->crossSection(), 4, 1, "12.5");
    press(editor, "bm_mc8PtApplyButton");
    const std::string cedar = savedBlock("Reach: Cedar Reach");
    EXPECT_NE(cedar.find("     Length: 5280\n"), std::string::npos) << cedar;
    EXPECT_NE(cedar.find("     Main Channel Mannings n: 0.035\n"), std::string::npos) << cedar;
    EXPECT_NE(cedar.find("     Station: 150.25\n"), std::string::npos) << cedar;
    // Each saved line sits five spaces into the reach's block.
    EXPECT_NE(cedar.find("     Elevation: 12.5\n"), std::string::npos) << cedar;

    // The reach takes Muskingum routing while the form shows it: the edit is not applied.
    dynamic_cast<Reach *>(basin()->getElement("Cedar Reach"))->setRoutingMethod(503);
    type(editor, "bm_mc8PtReachLengthText", "100");
    takeNotices();
    press(editor, "bm_mc8PtApplyButton");
    EXPECT_EQ(takeNotices(), (std::vector<std::string>{"The reach Cedar Reach is gone or no longer uses the Muskingum "
                                                       "Cunge 8-Point routing method: its edits were not applied."}));
    // The reach that left the method is dropped from the form, leaving Birch Reach as the current
    // one.
    EXPECT_EQ(editor->elementNames(), (std::vector<std::string>{"Birch Reach"}));
    EXPECT_EQ(editor->currentName(), "Birch Reach");
    auto *muskingum =
        dynamic_cast<MuskingumRouting *>(dynamic_cast<Reach *>(basin()->getElement("Cedar Reach"))->routingMethod());
    ASSERT_NE(muskingum, nullptr);
    // None of the form's values reached the new Muskingum method, so its K stays undefined.
    EXPECT_FALSE(muskingum->k().isDefined());
    editor->close();
}

TEST_F(FormEditors, ModifiedPulsChecksTheInitialOutflowBeforeWritingTheTable) {
    twoElementsWith(MethodSlot::Routing, 507);
    QorDialog *setup = openSetup();
    ASSERT_NE(setup, nullptr);
    press(setup, "bm_mmDEdRRModPuls");
    auto *editor = qobject_cast<ModPulsEditor *>(openDialog("bmModPulsRouteDialog"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->table()->rowCount(), 9); // an empty table shows nine blank rows
    auto puls = [&] {
        return dynamic_cast<ModifiedPulsRouting *>(
            dynamic_cast<Reach *>(basin()->getElement("Cedar Reach"))->routingMethod());
    };
    // The subreach count before editing is kept. It must be unchanged after the refused apply and
    // two higher after the accepted one.
    const int subreaches = puls()->subreaches();
    const char *rows[][2] = {{"0", "0"}, {"120.5", "300"}, {"480", "1250.75"}};
    for (int r = 0; r < 3; ++r) {
        typeInCell(editor->table(), r, 0, rows[r][0]);
        typeInCell(editor->table(), r, 1, rows[r][1]);
    }
    auto *spinner = qobject_cast<QSpinBox *>(editor->findItem(QStringLiteral("bm_mpRouteNumSubreachSpinner")));
    ASSERT_NE(spinner, nullptr);
    spinner->setValue(subreaches + 2);
    pick(editor, "bm_modPulsInitCondOptionMenu", "Specified Outflow");
    // "25 cfs" carries a unit, so the initial outflow is refused as not a number.
    type(editor, "bm_mpRouteInitText", "25 cfs");
    takeNotices();
    press(editor, "bm_mpRouteApplyButton");
    EXPECT_EQ(takeNotices(), (std::vector<std::string>{"\"25 cfs\" is not a number: initial outflow of Cedar Reach."}));
    PrecisionNumberArray storages, outflows;
    puls()->getStorageOutflowTable(storages, outflows);
    EXPECT_EQ(storages.count(), 0); // neither the table nor the subreaches were written
    // The subreach count is unchanged too, because the initial outflow is checked before any
    // write.
    EXPECT_EQ(puls()->subreaches(), subreaches);

    type(editor, "bm_mpRouteInitText", "25");
    press(editor, "bm_mpRouteApplyButton");
    puls()->getStorageOutflowTable(storages, outflows);
    ASSERT_EQ(storages.count(), 3);
    for (int r = 0; r < 3; ++r) {
        // Values are kept as typed text, so "1250.75" stays "1250.75".
        EXPECT_EQ(storages.at(r).text(), rows[r][0]);
        EXPECT_EQ(outflows.at(r).text(), rows[r][1]);
    }
    EXPECT_EQ(puls()->subreaches(), subreaches + 2);
    EXPECT_EQ(puls()->initialFlow().text(), "25");
    // "Specified Outflow" was picked, so the flag for outflow equal to inflow is 0 and the typed
    // 25 is the initial flow.
    EXPECT_EQ(puls()->initialOutflowEqualsInflow(), 0);
    // After a successful apply the form is no longer modified.
    EXPECT_FALSE(editor->isModified());
    editor->close();
}

// The Graph button writes what is typed back, then draws the reach's storage-outflow curve.
TEST_F(FormEditors, ModifiedPulsGraphDrawsTheTypedTable) {
    twoElementsWith(MethodSlot::Routing, 507);
    QorDialog *setup = openSetup();
    ASSERT_NE(setup, nullptr);
    press(setup, "bm_mmDEdRRModPuls");
    auto *editor = qobject_cast<ModPulsEditor *>(openDialog("bmModPulsRouteDialog"));
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->currentName(), "Cedar Reach");
    const char *rows[][2] = {{"0", "0"}, {"200", "650"}};
    for (int r = 0; r < 2; ++r) {
        typeInCell(editor->table(), r, 0, rows[r][0]);
        typeInCell(editor->table(), r, 1, rows[r][1]);
    }
    // No plot for the reach is open before the Graph button is pressed.
    EXPECT_EQ(tal::findOpenDialog("PlotDialog", "Cedar Reach", 0), nullptr);
    press(editor, "bm_mpRouteGraphButton");
    auto *puls = dynamic_cast<ModifiedPulsRouting *>(
        dynamic_cast<Reach *>(basin()->getElement("Cedar Reach"))->routingMethod());
    ASSERT_NE(puls, nullptr);
    PrecisionNumberArray storages, outflows;
    puls->getStorageOutflowTable(storages, outflows);
    ASSERT_EQ(storages.count(), 2);
    EXPECT_EQ(outflows.at(1).text(), "650");
    // The Graph button's write-back clears the modified state, just as Apply does.
    EXPECT_FALSE(editor->isModified());
    // The plot is found by its object name, with the reach's name as its title.
    QorDialog *plot = tal::findOpenDialog("PlotDialog", "Cedar Reach", 0);
    ASSERT_NE(plot, nullptr);
    plot->close();
    editor->close();
}

} // namespace
