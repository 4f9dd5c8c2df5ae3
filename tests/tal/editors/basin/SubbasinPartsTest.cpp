// The recovery-rate and flow-plane editors reached from the subbasin editor's pages: what they
// write into the subbasin's own method, the subbasin editor keeping its unapplied fields while
// they write, and their closing when the method is replaced under them.
#include "BasinEditorsTestSupport.h"

#include "tal/basin/Subbasin.h"
#include "tal/editors/basin/SubbasinEditor.h"
#include "tal/editors/basin/SubbasinPartEditors.h"
#include "tal/methods/DeficitConstantLoss.h"
#include "tal/methods/KinematicWaveTransform.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalOptionMenu.h"

#include <functional>

using namespace tal;
using basin_test::BasinFixture;

namespace {

class SubbasinParts : public BasinFixture {
protected:
    Subbasin *pineFork() const { return dynamic_cast<Subbasin *>(basin()->getElement("Pine Fork")); }
    static void typeCell(TalTable *t, int row, int column, const std::string &text) {
        t->setCell(row, column, text);
        if (TalTableCell *cell = t->talCell(row, column))
            cell->setModified(1);
    }
};

TEST_F(SubbasinParts, RecoveryRatesAreWrittenWithoutRefillingTheSubbasinEditor) {
    startCedarCreek();
    ASSERT_NE(pineFork()->setLossRateMethod(206), nullptr);
    QorDialog *subbasin = openEditor("Pine Fork", "beSubbasinDialog", "Pine Fork");
    ASSERT_NE(subbasin, nullptr);
    EXPECT_TRUE(subbasin->findItem(QStringLiteral("beSubDCRecoveryEditButton"))->isEnabled());
    type(subbasin, "beSubDCMaxDeficitText", "2.5");
    press(subbasin, "beSubDCRecoveryEditButton");
    auto *rates = qobject_cast<basined::RecoveryRatesEditor *>(openDialog("beDeficitRecoveryDialog", "Pine Fork"));
    ASSERT_NE(rates, nullptr);
    EXPECT_EQ(shown(rates, "beDeficitRecoveryBasinText"), "Pine Fork");
    // January is row 0 of the first table, July row 0 of the second, December row 5.
    typeCell(rates->monthTable(0), 0, 0, "0.1");
    typeCell(rates->monthTable(6), 0, 0, "0.25");
    typeCell(rates->monthTable(11), basined::RecoveryRatesEditor::monthRow(11), 0, "0.05");
    EXPECT_TRUE(rates->isModified());
    press(rates, "beDeficitRecoveryOKButton");
    EXPECT_EQ(openDialog("beDeficitRecoveryDialog", "Pine Fork"), nullptr);
    PrecisionNumberArray stored;
    auto *loss = static_cast<DeficitConstantLoss *>(pineFork()->lossRate());
    ASSERT_EQ(loss->getRecoveryRates(stored), 12);
    EXPECT_EQ(stored.at(0).text(), "0.1");
    EXPECT_EQ(stored.at(6).text(), "0.25");
    EXPECT_EQ(stored.at(11).text(), "0.05");
    EXPECT_FALSE(stored.at(3).isDefined());
    // The subbasin editor's unapplied field is still there.
    EXPECT_EQ(shown(subbasin, "beSubDCMaxDeficitText"), "2.5");
}

TEST_F(SubbasinParts, ThePlanesEditorDefinesTheSecondPlaneOnlyWhenTold) {
    startCedarCreek();
    ASSERT_NE(pineFork()->setTransformMethod(KinematicWaveTransform::kCode), nullptr);
    QorDialog *subbasin = openEditor("Pine Fork", "beSubbasinDialog", "Pine Fork");
    ASSERT_NE(subbasin, nullptr);
    press(subbasin, "beSubTransKWEditPlanesButton");
    auto *planes = qobject_cast<basined::FlowPlanesEditor *>(openDialog("beKWFPDialog", "Pine Fork"));
    ASSERT_NE(planes, nullptr);
    TalTable *t = planes->table();
    auto *kw = static_cast<KinematicWaveTransform *>(pineFork()->transform());
    // Second-plane distance steps -> defined: 5 (the default) alone does not define it.
    const std::pair<const char *, int> cases[] = {{"5", 0}, {"6", 1}};
    for (const auto &[steps, defined] : cases) {
        typeCell(t, 0, 1, "400");
        typeCell(t, 2, 1, "0.3");
        for (int r = 0; r < 4; ++r)
            typeCell(t, r, 2, "");
        typeCell(t, 4, 2, steps);
        press(planes, "beKWFPApplyButton");
        EXPECT_EQ(kw->planeDefined(2), defined) << steps;
    }
    KinematicWavePlane first, second;
    kw->getPlane(1, first);
    kw->getPlane(2, second);
    EXPECT_EQ(first.length.text(), "400");
    EXPECT_EQ(first.roughness.text(), "0.3");
    EXPECT_EQ(first.increments, 5);
    EXPECT_EQ(second.increments, 6);
    EXPECT_EQ(kw->planeDefined(1), 1);

    // The transform replaced under the editor closes it.
    pineFork()->setTransformMethod(303);
    QCoreApplication::processEvents();
    EXPECT_EQ(openDialog("beKWFPDialog", "Pine Fork"), nullptr);
}

// The subbasin editor's Apply and OK take the open part editors' values with its own: a value
// a part editor refuses stops the whole apply, and a method change the user cancels writes none
// of the part editors' values either.
TEST_F(SubbasinParts, APartEditorsValuesAreWrittenOnlyWhenTheWholeApplyGoesThrough) {
    struct Case {
        const char *what;
        int transform, loss; // the subbasin's own methods beforehand (0 leaves it)
        // Opens the part editor from the subbasin editor and types into it.
        std::function<void(QorDialog *)> type;
        QStringList answers;
        std::vector<std::string> notices;
        // The value of the part editor's cell in the model afterwards.
        std::function<std::string()> written;
    };
    auto openRates = [this](QorDialog *subbasin) {
        press(subbasin, "beSubDCRecoveryEditButton");
        auto *rates = qobject_cast<basined::RecoveryRatesEditor *>(openDialog("beDeficitRecoveryDialog", "Pine Fork"));
        ASSERT_NE(rates, nullptr);
        typeCell(rates->monthTable(0), 0, 0, "0.2");
        typeCell(rates->monthTable(1), 1, 0, "fast");
    };
    auto january = [this] {
        PrecisionNumberArray rates;
        static_cast<DeficitConstantLoss *>(pineFork()->lossRate())->getRecoveryRates(rates);
        return rates.at(0).isDefined() ? rates.at(0).text() : std::string("unset");
    };
    auto openPlanes = [this](QorDialog *subbasin) {
        press(subbasin, "beSubTransKWEditPlanesButton");
        auto *planes = qobject_cast<basined::FlowPlanesEditor *>(openDialog("beKWFPDialog", "Pine Fork"));
        ASSERT_NE(planes, nullptr);
        typeCell(planes->table(), 0, 1, "444");
        auto *menu = qobject_cast<TalControlOptionMenu *>(subbasin->findItem(QStringLiteral("beSubTransOptionMenu")));
        ASSERT_NE(menu, nullptr);
        ASSERT_GE(menu->selectName("beSubbasinTransformClarkMenuItem"), 0);
        emit menu->activated(menu->currentIndex());
    };
    auto firstPlane = [this] {
        auto *kw = dynamic_cast<KinematicWaveTransform *>(pineFork()->transform());
        if (!kw)
            return std::string("replaced");
        KinematicWavePlane plane;
        kw->getPlane(1, plane);
        return plane.length.isDefined() ? plane.length.text() : std::string("unset");
    };
    const Case cases[] = {
        {"a recovery rate that is no number", 0, 206, openRates, {}, {"Invalid value for recovery rate of February"},
         january},
        {"a transform change cancelled", KinematicWaveTransform::kCode, 0, openPlanes, {QStringLiteral("Cancel")}, {},
         firstPlane},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        startCedarCreek();
        TalApplication::instance()->setSaveToDisk(1);
        if (c.transform)
            ASSERT_NE(pineFork()->setTransformMethod(c.transform), nullptr);
        if (c.loss)
            ASSERT_NE(pineFork()->setLossRateMethod(c.loss), nullptr);
        QorDialog *subbasin = openEditor("Pine Fork", "beSubbasinDialog", "Pine Fork");
        ASSERT_NE(subbasin, nullptr);
        const std::string before = c.written();
        const std::string description = pineFork()->description();
        const std::string file = basinFile();
        c.type(subbasin);
        type(subbasin, "beSubbasinDescText", "Typed beside the part editor");
        takeNotices();
        answerer.answers = c.answers;
        press(subbasin, "beSubbasinOKButton");
        EXPECT_EQ(takeNotices(), c.notices);
        EXPECT_NE(openDialog("beSubbasinDialog", "Pine Fork"), nullptr);
        EXPECT_EQ(c.written(), before);
        EXPECT_EQ(pineFork()->description(), description);
        EXPECT_EQ(basinFile(), file);
    }
}

} // namespace
