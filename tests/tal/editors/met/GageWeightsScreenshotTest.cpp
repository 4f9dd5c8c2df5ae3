// The gage weights page and the total-storm gage dialog on a real display (Xvfb in the build),
// with gages and weights in their tables, saved as build/screenshots/<window>.png.
#include "MetEditorsTestSupport.h"
#include "tests/support/ScreenshotSupport.h"

#include "tal/editors/met/GageWeightsPage.h"
#include "tal/editors/met/InvDistPage.h"
#include "tal/editors/met/MmMetModelDialog.h"
#include "tal/met/GageManager.h"
#include "tal/met/PrecipManager.h"
#include "tal/widgets/TalTable.h"

#include <QGuiApplication>

using namespace tal;
using screenshot_test::save;

namespace {

using Screenshot = met_test::EditorFixture;

TEST_F(Screenshot, GageWeightsOnTheDisplay) {
    // The offscreen platform cannot produce real window pictures, so the test stops unless a
    // display is present.
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    start(project_);
    for (const char *gage : {"North", "South"})
        ASSERT_NE(currentGageManager()->addGage(gage, 2), nullptr);
    doubleClick(kModelListMet, QStringLiteral("100-Year Storm"));
    auto *met = find<MmMetModelDialog>("mmMetModelDialog");
    ASSERT_NE(met, nullptr);
    // The queued Ok answers the confirmation raised by changing the precipitation method.
    answerer.answers = {QStringLiteral("Ok")};
    choose(met, "mmMetModelPrecipMethodCombo", "mmMethodsUserSpecGageWeight");
    auto *page = dynamic_cast<MmUserGageWeightsPage *>(met->page(kWeightedGagesMethod));
    ASSERT_NE(page, nullptr);
    // Each gage is added through the page's hidden text item: gageKind is set, the name is
    // written, and textEdited is emitted by hand because setText does not emit it.
    TalTextitem *hidden = page->hiddenItem();
    for (const char *gage : {"North", "South"}) {
        hidden->setProperty("gageKind", 1);
        hidden->setText(gage);
        emit hidden->textEdited(hidden->QLineEdit::text());
    }

    press(met, "mmMetModelGageWeightsTotalButton");
    MmTotalStormGageDialog *total = nullptr;
    // The total-storm dialog is picked from the list of open dialogs; if several were open, the
    // last one listed is kept.
    for (QorDialog *d : QorDialog::openDialogs())
        if (auto *t = qobject_cast<MmTotalStormGageDialog *>(d))
            total = t;
    ASSERT_NE(total, nullptr);
    type(total, "mmTotalStormGageIDText", QStringLiteral("Plateau"));
    // The picture is saved before OK so that the typed name appears in it.
    save(total, "mmTotalStormGageDialog");
    press(total, "mmTotalStormOKButton");
    save(met, "mmMetModelDialog-gageWeights");

    press(met, "mmMetModelGageWeightsSubbasinRadio");
    save(met, "mmMetModelDialog-gageWeightsSubbasins");
    press(met, "mmMetModelGageWeightsWeightRadio");
    auto *weights = qobject_cast<TalTable *>(met->findItem(QStringLiteral("mmUserSpecGageWeightsTable")));
    // Three rows, one each for North, South and Plateau.
    ASSERT_EQ(weights->rowCount(), 3);
    save(met, "mmMetModelDialog-gageWeightsWeights");

    // The inverse-distance page with the project's gages and a subbasin's nodes.
    answerer.answers = {QStringLiteral("Ok")};
    choose(met, "mmMetModelPrecipMethodCombo", "mmMethodsInvDistGageWeight");
    auto *inverse = dynamic_cast<MmInvDistPage *>(met->page(kInverseDistanceMethod));
    ASSERT_NE(inverse, nullptr);
    // The model's recording gages are listed already.
    auto *gages = qobject_cast<TalTable *>(met->findItem(QStringLiteral("mmInvDistanceGageTable")));
    ASSERT_NE(gages, nullptr);
    // The inverse-distance gage table already lists the model's recording gages North and South.
    EXPECT_EQ(gages->cellText(0, 0).toStdString(), "North");
    EXPECT_EQ(gages->cellText(1, 0).toStdString(), "South");
    save(met, "mmMetModelDialog-inverseDistance");
    press(met, "mmMetModeNodesRadio");
    auto *nodes = qobject_cast<TalTable *>(met->findItem(QStringLiteral("mmSubbasinNodesTable")));
    ASSERT_EQ(nodes->rowCount(), 8);
    // Nine texts fill row 0 of the nodes table column by column, matching the loop's nine steps.
    const char *node[] = {"A", "0.5", "40", "7", "30", "-96", "30", "0", "2.0"};
    for (int c = 0; c < 9; ++c)
        nodes->setCellText(0, c, QString::fromUtf8(node[c]));
    save(met, "mmMetModelDialog-inverseDistanceNodes");
    // The editor is closed once the last picture is saved.
    met->close();
}

} // namespace
