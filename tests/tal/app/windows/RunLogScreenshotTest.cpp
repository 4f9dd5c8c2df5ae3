// The run's message log after the example's run, on a real display (Xvfb in the build), saved
// as build/screenshots/runLogDialog.png.
#include "WindowsTestSupport.h"
#include "tests/support/ScreenshotSupport.h"

#include "tal/app/RunLogDialog.h"
#include "tal/app/RunWindows.h"

#include <QGuiApplication>
#include <QTest>

using namespace tal;
using screenshot_test::save;

namespace {

using Screenshot = windows_test::ProgramFixture;

TEST_F(Screenshot, RunLogOnTheDisplay) {
    // Fails at once on Qt's offscreen platform, since the test wants a real display.
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    start(project_);
    trigger(QStringLiteral("toolsSimManagerMenu"));
    auto *manager = qobject_cast<RunManagerDialog *>(openDialog("runManagerDialog"));
    ASSERT_NE(manager, nullptr);
    manager->selectRun("Storm Run");
    // Compute is issued as a command through the manager's command space, not by a click.
    manager->commandSpace()->issue(QStringLiteral("runManagerCompute"));
    ComputeDialog *compute = nullptr;
    // The last ComputeDialog among the open dialogs is used.
    for (QorDialog *d : QorDialog::openDialogs())
        if (auto *c = qobject_cast<ComputeDialog *>(d))
            compute = c;
    ASSERT_NE(compute, nullptr);
    // result() stays -2 while the compute runs; the wait gives it up to 60000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return compute->result() != -2; }, 60000));
    // View Log opens the log window that is then saved as the image.
    compute->commandSpace()->issue(QStringLiteral("talViewLog"));
    RunLogDialog *log = nullptr;
    for (QorDialog *d : QorDialog::openDialogs())
        if (auto *l = qobject_cast<RunLogDialog *>(d))
            log = l;
    ASSERT_NE(log, nullptr);
    save(log, "runLogDialog");
    log->close();
}

} // namespace
