// The basin model attributes dialog reached from the main window's Basin Model menu: defaults
// stored on OK, the gridded loss without ModClark refused, units and switches.
#include "BasinEditorsTestSupport.h"

#include "tal/editors/basin/BasinAttributes.h"
#include "tal/widgets/TalOptionMenu.h"

using namespace tal;
using basin_test::BasinFixture;

namespace {

using BasinAttributes = BasinFixture;

// Finds the option menu by name and picks the entry by its name; a negative return from selectName
// means no such entry, which fails the test. Emitting activated with the new index makes the
// dialog react as it does to a user's pick, since selecting by name alone does not signal it.
void choose(QorDialog *d, const char *menu, const char *entry) {
    auto *m = qobject_cast<TalControlOptionMenu *>(d->findItem(QString::fromUtf8(menu)));
    ASSERT_NE(m, nullptr);
    ASSERT_GE(m->selectName(entry), 0);
    emit m->activated(m->currentIndex());
}

// The routing and loss codes expected below are the ones the dialog stores for the two entries
// chosen here; the unit system keeps the English setting the dialog opened with.
TEST_F(BasinAttributes, DefaultsUnitsAndSwitchesAreWrittenOnOk) {
    startCedarCreek();
    trigger(QStringLiteral("editBMAttributesMenu"));
    QorDialog *d = openDialog("basinAttributesDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(shown(d, "basinAttribNameText"), "Cedar Creek");
    EXPECT_EQ(QorDialog::itemValue(d->findItem(QStringLiteral("radioEnglish"))), QStringLiteral("1"));
    choose(d, "basinAttribRoutingOptionMenu", "basinAttribRoutingNoneMenuItem");
    choose(d, "basinAttribLossRateOptionMenu", "basinAttribLossSCSMenuItem");
    QorDialog::setItemValue(d->findItem(QStringLiteral("flowRatiosOptionsCheck")), QStringLiteral("1"));
    EXPECT_TRUE(d->isModified());
    press(d, "basinAttribOKButton");
    // A successful OK closes the dialog, so looking it up by name finds nothing.
    EXPECT_EQ(openDialog("basinAttributesDialog"), nullptr);
    EXPECT_EQ(basin()->defaults().routeCode, 501);
    EXPECT_EQ(basin()->defaults().lossCode, 204);
    EXPECT_EQ(basin()->flowRatioSwitch(), 1);
    EXPECT_EQ(basin()->unitSystem(), 1);
    // The next opening shows what was stored.
    trigger(QStringLiteral("editBMAttributesMenu"));
    d = openDialog("basinAttributesDialog");
    auto *routing = qobject_cast<TalControlOptionMenu *>(d->findItem(QStringLiteral("basinAttribRoutingOptionMenu")));
    // Each entry's item data holds its name, so the current entry is compared by name rather than
    // by its label.
    EXPECT_EQ(routing->itemData(routing->currentIndex()).toString(), QStringLiteral("basinAttribRoutingNoneMenuItem"));
    // A freshly opened dialog is filled from the stored values, so nothing counts as modified yet.
    EXPECT_FALSE(d->isModified());
}

TEST_F(BasinAttributes, GriddedScsWithoutModClarkIsRefusedAndNothingIsWritten) {
    startCedarCreek();
    trigger(QStringLiteral("editBMAttributesMenu"));
    QorDialog *d = openDialog("basinAttributesDialog");
    // Read before anything is typed so the refused OK can be shown to leave the stored loss code
    // unchanged.
    const int lossBefore = basin()->defaults().lossCode;
    type(d, "basinAttribDescText", "New description");
    choose(d, "basinAttribLossRateOptionMenu", "basinAttribLossGriddedSCSMenuItem");
    choose(d, "basinAttribTransformOptionMenu", "basinAttribTransformClarkMenuItem");
    // Drains notices from starting the program so the check after OK sees only the refusal.
    takeNotices();
    press(d, "basinAttribOKButton");
    // The refusal keeps the dialog open.
    EXPECT_NE(openDialog("basinAttributesDialog"), nullptr);
    EXPECT_EQ(takeNotices(), std::vector<std::string>{
                                 "Modified Clark Transform Method must be selected\nwhen Gridded SCS Curve Loss Method is selected."});
    EXPECT_EQ(basin()->defaults().lossCode, lossBefore);
    // The typed description is not written either: the check runs before any field is stored.
    EXPECT_NE(basin()->description(), "New description");
    // Cancel closes without a question.
    press(d, "basinAttribCancelButton");
    EXPECT_TRUE(answerer.asked.empty());
    EXPECT_EQ(openDialog("basinAttributesDialog"), nullptr);
}

} // namespace
