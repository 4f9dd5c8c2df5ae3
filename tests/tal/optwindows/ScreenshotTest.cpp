// Opens the optimisation windows on a real display (Xvfb in the build), reached the way a user
// reaches them, and saves each as build/screenshots/<window>.png.
#include "OptimizerWindowsTestSupport.h"
#include "tests/support/ScreenshotSupport.h"

#include "tal/optwindows/OptimizerViewDialog.h"
#include "tal/schematic/SmGlyph.h"

#include <QGuiApplication>

using namespace tal;
using screenshot_test::save;

namespace {

class Screenshot : public optimizer_windows_test::OptimizerFixture {};

TEST_F(Screenshot, OptimizerWindowsOnTheDisplay) {
    // The offscreen platform draws nothing that could be captured, so the test stops here instead
    // of saving blank images.
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    // The storm run is computed first, because its flow at Upper Cedar is the observed hydrograph
    // that the trial fits.
    startComputed();
    trigger(QStringLiteral("optimizerControlMenu"));
    QorDialog *config = openDialog("opRunConfigurationDialog");
    ASSERT_NE(config, nullptr);
    clickRowNamed(table(config, "runConfigBasinIdTable"), "Cedar Creek");
    // This picture is taken when only the basin row is chosen, before the other two rows are
    // picked.
    save(config, "opRunConfigurationDialog");
    clickRowNamed(table(config, "runConfigPrecipIdTable"), "100-Year Storm");
    clickRowNamed(table(config, "runConfigControlIdTable"), "Storm Day");
    click(config, "runConfigOKButton");
    auto *control = qobject_cast<OpControlDialog *>(openDialog("opControlDialog"));
    ASSERT_NE(control, nullptr);
    setUpConstantLossTrial(control);
    click(control, "opControlSaveButton");

    click(control, "opControlOptimizeButton");
    auto *compute = qobject_cast<OptimizerComputeDialog *>(openDialog("talOptimizerComputeDialog"));
    ASSERT_NE(compute, nullptr);
    // waitForCompute gives up after 120 seconds even while the result is still -2, so the check
    // below catches a search that has not ended.
    waitForCompute(compute);
    ASSERT_EQ(compute->result(), 0);
    save(compute, "talOptimizerComputeDialog");
    click(compute, "talClose");
    // Notices raised during the compute are closed so they do not cover the manager's window in
    // its picture.
    for (const auto &n : answerer.notices)
        if (n.notice)
            n.notice->close();
    plat::kit::processEvents();
    save(control, "opControlDialog");
    EXPECT_GE(control->table()->rowCount(), 2);

    issue(control, "opControlViewResultsMenu");
    save(openDialog("opResultsDialog"), "opResultsDialog");
    issue(control, "opControlViewParameterSummary");
    QorDialog *log = openDialog("opLogDialog");
    ASSERT_NE(log, nullptr);
    choose(combo(log, "opLogElementPopdown"), "Upper Cedar");
    choose(combo(log, "opLogParamPopdown"), "Constant Loss Rate");
    // Once the element and the parameter are chosen, the log lists one row, the single trial of
    // the run.
    EXPECT_EQ(table(log, "opLogTable")->rowCount(), 1);
    save(log, "opLogDialog");

    issue(control, "opControlViewSchematicMenu");
    OptimizerViewDialog *view = nullptr;
    // The loop keeps the last OptimizerViewDialog among the open dialogs.
    for (QorDialog *d : QorDialog::openDialogs())
        if (auto *v = qobject_cast<OptimizerViewDialog *>(d))
            view = v;
    save(view, "smOptimizerDialog");
    // The trial's summary of its subbasin, titled with the trial.
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->domain()->glyphs().size(), 1u);
    // The single glyph is made current so that the summary command below acts on it.
    view->view()->setCurrentObject(view->domain()->glyphs()[0]);
    view->view()->issueCommand(QStringLiteral("ViewElementSummaryTable"));
    // The window is found by the trial's key, not by the element's name, which would give the
    // run's own summary.
    QorDialog *trialSummary =
        openDialog("talSubbasinSummary_New", "Upper Cedar @ Upper Cedar_Opt 1_1");
    ASSERT_NE(trialSummary, nullptr);
    save(trialSummary, "talSubbasinSummary_New-trial");

    // The two delete dialogs are only opened and pictured; nothing in them is clicked, so the
    // trial and the run remain.
    issue(control, "opControlEditDeleteTrialMenu");
    save(openDialog("opDeleteTrialDialog"), "opDeleteTrialDialog");
    issue(control, "opControlEditDeleteRunMenu");
    save(openDialog("opDeleteRunDialog"), "opDeleteRunDialog");
}

} // namespace
