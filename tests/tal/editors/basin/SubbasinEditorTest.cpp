// The subbasin editor reached from the setup window on the example: its pages filled from the
// methods, values written as typed, refusals that write nothing, the method-change question,
// the conversion to a gridded subbasin and back, a subbasin renamed or deleted while the
// editor is open, and a curve number changed, applied and computed.
#include "BasinEditorsTestSupport.h"

#include "tal/basin/Subbasin.h"
#include "tal/editors/basin/SubbasinEditor.h"
#include "tal/methods/GreenAmptLoss.h"
#include "tal/methods/SCSCurveNumberLoss.h"
#include "tal/methods/SCSTransform.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalOptionMenu.h"

#include <QLabel>

#include <cmath>

using namespace tal;
using basin_test::BasinFixture;

namespace {

class SubbasinEditing : public BasinFixture {
protected:
    // The name is passed again as the instance key, so the editor returned is the one keyed by
    // that subbasin's name; the result is null if the dialog is not a SubbasinEditor.
    basined::SubbasinEditor *openSubbasin(const std::string &name) {
        return qobject_cast<basined::SubbasinEditor *>(openEditor(name, "beSubbasinDialog", name.c_str()));
    }
    // dynamic_cast gives null when the named element is missing or is not a Subbasin.
    Subbasin *subbasin(const std::string &name) { return dynamic_cast<Subbasin *>(basin()->getElement(name)); }
    // Selects the entry by name, then emits activated with the new index so the editor reacts as
    // it would to a user's pick. The first ASSERT fails when the menu is missing, and the second
    // when the entry is missing.
    static void choose(basined::SubbasinEditor *editor, const char *menu, const char *entry) {
        auto *m = qobject_cast<TalControlOptionMenu *>(editor->findItem(QString::fromUtf8(menu)));
        ASSERT_NE(m, nullptr);
        ASSERT_GE(m->selectName(entry), 0) << entry;
        emit m->activated(m->currentIndex());
    }
    // Returns false for a missing item as well as for one that is hidden or disabled.
    static bool shownAndEnabled(QorDialog *d, const char *item) {
        QWidget *w = d->findItem(QString::fromUtf8(item));
        return w && !w->isHidden() && w->isEnabled();
    }
};

TEST_F(SubbasinEditing, PagesShowTheSubbasinsMethodsInItsUnits) {
    startCedarCreek();
    basined::SubbasinEditor *editor = openSubbasin("Pine Fork");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->instanceKey(), "Pine Fork");
    EXPECT_EQ(shown(editor, "beSubbasinNameText"), "Pine Fork");
    EXPECT_EQ(shown(editor, "beSubbasinAreaText"), "8.2");
    EXPECT_EQ(qobject_cast<QLabel *>(editor->findItem(QStringLiteral("beSubbasinAreaLabel")))->text(),
              QStringLiteral("Area (sq. mi.)"));
    EXPECT_TRUE(shownAndEnabled(editor, "beSubbasinLRSCSContainer"));
    EXPECT_FALSE(shownAndEnabled(editor, "beSubbasinLRInitConstContainer"));
    EXPECT_EQ(shown(editor, "beSubSCSCurveNoText"), "74");
    EXPECT_EQ(shown(editor, "beSubSCSImpervText"), "5");
    EXPECT_EQ(shown(editor, "beSubSCSInlAbstText"), "0.7");
    EXPECT_EQ(qobject_cast<QLabel *>(editor->findItem(QStringLiteral("beSubSCSAbstractLabel")))->text(),
              QStringLiteral("Initial Loss (in):"));
    EXPECT_TRUE(shownAndEnabled(editor, "beSubTransSCSContainer"));
    EXPECT_EQ(shown(editor, "beSubTransSCSLagText"), "120");
    EXPECT_TRUE(shownAndEnabled(editor, "beSubbasinBaseflowContainer"));
    EXPECT_EQ(shown(editor, "beSubBFRecessInitialText"), "8");
    EXPECT_EQ(shown(editor, "beSubBFRecessThreshText"), "30");
    EXPECT_FALSE(editor->isModified());
    // Flow ratios are off in the example: their items are hidden.
    EXPECT_FALSE(editor->findItem(QStringLiteral("beFlowRatioTxt"))->isVisibleTo(editor));
}

TEST_F(SubbasinEditing, ValuesAreWrittenAsTypedAndHoursBecomeMinutes) {
    startCedarCreek();
    basined::SubbasinEditor *editor = openSubbasin("Pine Fork");
    type(editor, "beSubTransSCSLagText", "12.5");
    press(editor, "beSubbasinApplyButton");
    auto *scs = dynamic_cast<SCSTransform *>(subbasin("Pine Fork")->transform());
    ASSERT_NE(scs, nullptr);
    EXPECT_EQ(scs->lag().text(), "12.5");
    // Two hours are 120 minutes.
    editor->setScsLagInHours(true);
    type(editor, "beSubTransSCSLagText", "2");
    press(editor, "beSubbasinApplyButton");
    EXPECT_DOUBLE_EQ(scs->lag().value(), 120.0);
    editor->setScsLagInHours(false);
    EXPECT_EQ(shown(editor, "beSubTransSCSLagText"), "120");
}

// A conductivity of 0 refuses the whole OK. The initial loss 0.4 and the description typed with it
// are not written, they keep the file's 0.3 and text, and the editor stays open.
TEST_F(SubbasinEditing, ARefusedValueWritesNothingAndKeepsTheEditorOpen) {
    startCedarCreek();
    basined::SubbasinEditor *editor = openSubbasin("Mill Run");
    auto *ga = dynamic_cast<GreenAmptLoss *>(subbasin("Mill Run")->lossRate());
    ASSERT_NE(ga, nullptr);
    type(editor, "beSubbasinDescText", "Changed");
    type(editor, "beSubGAInitLossText", "0.4");
    type(editor, "beSubGAHydConductText", "0"); // below 0.01 mm/hr
    // Clears earlier notices so that only this apply's notice is compared.
    takeNotices();
    press(editor, "beSubbasinOKButton");
    EXPECT_NE(openDialog("beSubbasinDialog", "Mill Run"), nullptr);
    EXPECT_EQ(takeNotices(), std::vector<std::string>{"Invalid value for Conductivity"});
    EXPECT_EQ(ga->initialLoss().text(), "0.3");
    EXPECT_EQ(ga->hydraulicConductivity().text(), "0.15");
    EXPECT_EQ(subbasin("Mill Run")->description(), "Mixed woods and pasture");
    // A text that is no number is refused the same way.
    type(editor, "beSubGAHydConductText", "fast");
    press(editor, "beSubbasinApplyButton");
    EXPECT_EQ(takeNotices(), std::vector<std::string>{"Invalid value for Conductivity"});
    // Once the conductivity is valid, the OK writes all three typed values and closes the editor.
    type(editor, "beSubGAHydConductText", "0.2");
    press(editor, "beSubbasinOKButton");
    EXPECT_EQ(openDialog("beSubbasinDialog", "Mill Run"), nullptr);
    EXPECT_EQ(ga->initialLoss().text(), "0.4");
    EXPECT_EQ(ga->hydraulicConductivity().text(), "0.2");
    EXPECT_EQ(subbasin("Mill Run")->description(), "Changed");
}

TEST_F(SubbasinEditing, ChangingAMethodWithDataAsksFirst) {
    startCedarCreek();
    basined::SubbasinEditor *editor = openSubbasin("Upper Cedar");
    choose(editor, "beSubbasinLROptionMenu", "beSubLRSCSMenuItem");
    EXPECT_TRUE(shownAndEnabled(editor, "beSubbasinLRSCSContainer"));
    EXPECT_EQ(shown(editor, "beSubSCSImpervText"), "0.0");
    // Choosing a method only changes the page. The subbasin keeps the loss type code it was read
    // with until an apply is accepted.
    EXPECT_EQ(subbasin("Upper Cedar")->getLossRateType(), 203); // nothing before apply
    answerer.answers = {QStringLiteral("Cancel")};
    // Cancel on the method-change question leaves the loss type unchanged and asks only once.
    press(editor, "beSubbasinApplyButton");
    ASSERT_EQ(answerer.asked.size(), 1u);
    const QStringList expected{QStringLiteral("Loss Rate Method has changed from"),
                               QStringLiteral("Initial+Constant to SCS."),
                               QStringLiteral("Data will be lost for old Loss Rate Method.")};
    EXPECT_EQ(answerer.asked[0].labels, expected);
    EXPECT_EQ(subbasin("Upper Cedar")->getLossRateType(), 203);
    // With Ok answered, the same apply replaces the loss method and writes the curve number typed
    // on the new page.
    answerer.answers = {QStringLiteral("Ok")};
    type(editor, "beSubSCSCurveNoText", "80");
    press(editor, "beSubbasinApplyButton");
    auto *scs = dynamic_cast<SCSCurveNumberLoss *>(subbasin("Upper Cedar")->lossRate());
    ASSERT_NE(scs, nullptr);
    EXPECT_EQ(scs->curveNumber().text(), "80");
    // Switching to a method and back before apply asks nothing.
    answerer.asked.clear();
    choose(editor, "beSubbasinBaseflowOptionMenu", "beSubbasinBFNoBaseMenuItem");
    choose(editor, "beSubbasinBaseflowOptionMenu", "beSubbasinBFRecessionMenuItem");
    press(editor, "beSubbasinApplyButton");
    EXPECT_TRUE(answerer.asked.empty());
}

// Accepting ModClark replaces the element with one of kind 9 that keeps the downstream link to
// Cedar Reach. The editor then points at that replacement, and choosing Clark with its two values
// turns it back into kind 1 with transform type 303.
TEST_F(SubbasinEditing, ModClarkMakesAGriddedSubbasinAndAnotherTransformAPlainOneAgain) {
    startCedarCreek();
    basined::SubbasinEditor *editor = openSubbasin("Upper Cedar");
    choose(editor, "beSubTransOptionMenu", "beSubbasinTransformModClarkMenuItem");
    answerer.answers = {QStringLiteral("Ok")};
    press(editor, "beSubbasinApplyButton");
    HydrologicElement *gridded = basin()->getElement("Upper Cedar");
    ASSERT_NE(gridded, nullptr);
    EXPECT_EQ(gridded->kind(), 9);
    EXPECT_EQ(gridded->downstreamElement(), basin()->getElement("Cedar Reach"));
    EXPECT_EQ(editor->subbasin(), gridded); // the editor follows the replacement
    choose(editor, "beSubTransOptionMenu", "beSubbasinTransformClarkMenuItem");
    type(editor, "beSubClarkTimeText", "3");
    type(editor, "beSubClarkStorageText", "4");
    answerer.answers = {QStringLiteral("Ok")};
    press(editor, "beSubbasinOKButton");
    HydrologicElement *plain = basin()->getElement("Upper Cedar");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->kind(), 1);
    EXPECT_EQ(static_cast<Subbasin *>(plain)->getTransformType(), 303);
}

// The gridded loss with a non-ModClark transform is refused before anything is written. The area
// typed as 9 stays 8.2, and the loss type stays 204.
TEST_F(SubbasinEditing, AGriddedLossWithoutModClarkIsRefusedBeforeAnythingIsWritten) {
    startCedarCreek();
    basined::SubbasinEditor *editor = openSubbasin("Pine Fork");
    type(editor, "beSubbasinAreaText", "9");
    choose(editor, "beSubbasinLROptionMenu", "beSubLRGriddedSCSMenuItem");
    EXPECT_EQ(shown(editor, "beSubGriddedSCSInlAbstText"), "0.2");
    EXPECT_EQ(shown(editor, "beSubGriddedSCSRetentionScaleText"), "1.0");
    takeNotices();
    press(editor, "beSubbasinApplyButton");
    EXPECT_EQ(takeNotices(), std::vector<std::string>{"Gridded loss method can only\nbe used with Mod Clark "
                                                      "transform.\nChange loss method or transform to be compatible."});
    EXPECT_EQ(subbasin("Pine Fork")->getLossRateType(), 204);
    EXPECT_EQ(subbasin("Pine Fork")->area().text(), "8.2");
}

// After a rename the editor shows the new name and is keyed by it. After a delete through the
// setup window, subbasin() is null, apply returns nonzero, and the editor is gone once pending
// events have run.
TEST_F(SubbasinEditing, FollowsARenameElsewhereAndClosesWhenTheSubbasinIsDeleted) {
    startCedarCreek();
    basined::SubbasinEditor *editor = openSubbasin("Lake Shore");
    basin()->renameElement(basin()->getElement("Lake Shore"), "Lakeside");
    EXPECT_EQ(shown(editor, "beSubbasinNameText"), "Lakeside");
    EXPECT_EQ(editor->instanceKey(), "Lakeside");
    type(editor, "beSubbasinAreaText", "4");
    basined::BasinSetupDialog *setup = qobject_cast<basined::BasinSetupDialog *>(openDialog("bmSetupDialog"));
    ASSERT_NE(setup, nullptr);
    setup->selectRow(rowOf(setup->table(), "Lakeside"));
    press(setup, "bm_mmEditDelete");
    EXPECT_EQ(editor->subbasin(), nullptr);
    EXPECT_NE(editor->apply(), 0); // nothing is written through the deleted subbasin
    // Lets pending events run before checking that no editor is open for the deleted subbasin.
    plat::kit::processEvents();
    EXPECT_EQ(openDialog("beSubbasinDialog", "Lakeside"), nullptr);
}

// SCS runoff of Pine Fork by hand: Q = f P + (1 - f) (P - Ia)^2 / (P - Ia + S), S = 1000/CN - 10
// (inches), f the impervious fraction, P the storm's depth on the subbasin.
double scsExcess(double p, double cn, double ia, double impervious) {
    // Example: CN 74 gives S = 13.514 − 10 = 3.514 in. With P = 3, Ia = 0.7 and f = 0.05, the
    // pervious part is 2.3² / 5.814 ≈ 0.910 and Q ≈ 0.15 + 0.95 × 0.910 ≈ 1.014. When P ≤ Ia, only
    // f P runs off.
    const double s = 1000.0 / cn - 10.0;
    const double pervious = p > ia ? (p - ia) * (p - ia) / (p - ia + s) : 0.0;
    return impervious * p + (1.0 - impervious) * pervious;
}

TEST_F(SubbasinEditing, ACurveNumberAppliedAndComputedRaisesTheRunoffAsTheScsFormulaSays) {
    startCedarCreek();
    // Save-to-disk is on, so the OK below writes the basin file that basinFile() reads back.
    TalApplication::instance()->setSaveToDisk(1);
    Project *project = currentProject();
    ASSERT_EQ(project->selectRun("Storm Run"), 0);
    ASSERT_EQ(project->computeRun(1), 0);
    SubbasinVolumeSummary before;
    ASSERT_EQ(subbasin("Pine Fork")->getVolumeSummary(before), 0);
    // Peak of the outlet's computed series. maximum fills at with the peak's index, which is not
    // used.
    auto outletPeak = [&] {
        PrecisionNumberArray flows;
        basin()->getElement("Outlet")->getOutflowValues(flows);
        int at = 0;
        return flows.maximum(at).value();
    };
    const double peakBefore = outletPeak();
    const double p = before.precipitationDepth.value();
    // P must exceed the initial loss of 0.7 so the pervious term is nonzero and a change of curve
    // number shows in the excess.
    ASSERT_GT(p, 0.7);
    // The hand-computed excess must match within 1 percent. With CN 85, S drops to about 1.765,
    // and for P = 3 the excess rises to about 1.386.
    EXPECT_NEAR(before.excessDepth.value(), scsExcess(p, 74, 0.7, 0.05), 0.01 * scsExcess(p, 74, 0.7, 0.05));

    basined::SubbasinEditor *editor = openSubbasin("Pine Fork");
    type(editor, "beSubSCSCurveNoText", "85");
    press(editor, "beSubbasinOKButton");
    EXPECT_NE(basinFile().find("Curve Number: 85\n"), std::string::npos);
    ASSERT_EQ(project->computeRun(1), 0);
    SubbasinVolumeSummary after;
    ASSERT_EQ(subbasin("Pine Fork")->getVolumeSummary(after), 0);
    const double expected = scsExcess(p, 85, 0.7, 0.05);
    EXPECT_NEAR(after.excessDepth.value(), expected, 0.01 * expected);
    // Beyond the formula, the change must add at least 0.1 in of excess and raise the outlet's
    // peak.
    EXPECT_GT(after.excessDepth.value() - before.excessDepth.value(), 0.1);
    EXPECT_GT(outletPeak(), peakBefore);
}

// The example's basin model with one curve number changed in the editor and saved: the file
// is the old one with that value changed and nothing else moved or added. The save stamps the
// last-modified date and time, so those two values are left out of the comparison.
TEST_F(SubbasinEditing, SavingOneChangedCurveNumberRewritesThatValueOnly) {
    // Save-to-disk is on, so the OK below rewrites the basin file compared at the end.
    startCedarCreek();
    TalApplication::instance()->setSaveToDisk(1);
    const std::string original = basinFile();
    basined::SubbasinEditor *editor = openSubbasin("Pine Fork");
    type(editor, "beSubSCSCurveNoText", "81");
    press(editor, "beSubbasinOKButton");

    // Cuts each stamp line back to its key, up to the newline or to the end of the text when there
    // is none, so both files compare without stamp values. A missing key leaves the text as it
    // was.
    const auto unstamped = [](std::string text) {
        for (const char *key : {"     Last Modified Date: ", "     Last Modified Time: "}) {
            const std::size_t at = text.find(key);
            if (at != std::string::npos)
                text.replace(at, text.find('\n', at) - at, key);
        }
        return text;
    };
    std::string expected = unstamped(original);
    // Only the first line of this exact form is changed to 81; the ASSERT stops the test if the
    // original file has no such line.
    const std::string before = "     Curve Number: 74\n";
    const std::size_t at = expected.find(before);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, before.size(), "     Curve Number: 81\n");
    EXPECT_EQ(unstamped(basinFile()), expected);
}

} // namespace
