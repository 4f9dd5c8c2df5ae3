// Opens the program's windows on a real display (Xvfb in the build), reached the way a user
// reaches them, checks where their items sit and saves each as build/screenshots/<window>.png.
#include "WindowsTestSupport.h"
#include "tests/support/ScreenshotSupport.h"

#include "tal/app/ModelList.h"
#include "tal/app/RunWindows.h"
#include "tal/app/SplashWindow.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QWindow>

#include <set>

using namespace tal;
using screenshot_test::save;
using screenshot_test::waitExposed;

namespace {

using Screenshot = windows_test::ProgramFixture;

// Returns the item's rectangle in the window's coordinates: the item's top-left corner is mapped
// up to the window and its size is kept. For example, an item at (10, 20) inside a box at (5, 5)
// gives a rectangle starting at (15, 25). The item must be non-null and must sit inside the
// window.
QRect screenshotPlaceIn(QWidget *item, QWidget *window) {
    return QRect(item->mapTo(window, QPoint(0, 0)), item->size());
}

TEST_F(Screenshot, WindowsOnTheDisplay) {
    // The saved images need a real display, so the run stops at once when Qt chose the offscreen
    // platform.
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    // The splash is looked for among the open dialogs right after the start, so it must still be
    // up; it stays up until its timer is delivered further down.
    start(project_, 1);

    // The splash first, with its version.
    SplashWindow *splash = nullptr;
    // Every open dialog is scanned; if more than one splash were open, the last one found is kept.
    for (QorDialog *d : QorDialog::openDialogs())
        if (auto *s = qobject_cast<SplashWindow *>(d))
            splash = s;
    ASSERT_NE(splash, nullptr);
    save(splash, "SplashDialog");
    EXPECT_EQ(qobject_cast<QLabel *>(splash->findItem(QStringLiteral("VersionLabel")))->text(),
              QStringLiteral("Version: 1.0.0"));
    // The splash's timer is delivered by hand rather than waited for, and only after it is the
    // main window expected open.
    SplashTimer(splash).deliver();

    TalMainDialog *window = main();
    ASSERT_TRUE(window->isOpen());
    // A basin model opened by a double click is marked in its list.
    ModelList *basins = window->modelList(kModelListBasin);
    // The first basin row is selected and the list notified, which the later isMarked(0) check
    // rests on; the screenshot is taken after this, so it shows the mark.
    basins->selectRow(0);
    basins->notify(1, 2);
    save(window, "talMainDialog");
    // The menu bar on top, the project fields under it, the three lists side by side with
    // their titles above them, the component description under the lists.
    const QRect bar =
        screenshotPlaceIn(window->findChild<QMenuBar *>(QStringLiteral("talMainMenuBar")), window);
    const QRect name =
        screenshotPlaceIn(window->findItem(QStringLiteral("talMainProjNameText")), window);
    const QRect description =
        screenshotPlaceIn(window->findItem(QStringLiteral("talMainComponentDescText")), window);
    EXPECT_LT(bar.bottom(), name.top());
    // Starts at -1 so the first list, whose left edge is 0 or more, passes. Each later list must
    // start to the right of the previous one's right edge, so lists at x 10..209 and 210..409
    // pass, and an overlap fails.
    int left = -1;
    for (int kind : {kModelListBasin, kModelListMet, kModelListControl}) {
        ModelList *l = window->modelList(kind);
        const QRect r = screenshotPlaceIn(l, window);
        EXPECT_GT(r.left(), left);
        EXPECT_GT(r.top(), name.bottom());
        EXPECT_LT(r.bottom(), description.top());
        // Each list must be at least 150 pixels wide and must hold the project's single model of
        // its kind.
        EXPECT_GE(r.width(), 150);
        EXPECT_EQ(l->rowCount(), 1);
        left = r.right();
    }
    EXPECT_EQ(qobject_cast<QLabel *>(window->findItem(QStringLiteral("talMainBasinModelLabel")))->text(),
              QStringLiteral("Basin Models"));
    EXPECT_TRUE(basins->isMarked(0));

    trigger(QStringLiteral("optionsDefaultMenu"));
    QorDialog *attributes = openDialog("talProjectAttribDialog");
    ASSERT_NE(attributes, nullptr);
    save(attributes, "talProjectAttribDialog");
    const QRect ok = screenshotPlaceIn(
        attributes->findItem(QStringLiteral("talProjectAttribOkButton")), attributes);
    const QRect notebook =
        screenshotPlaceIn(attributes->findItem(QStringLiteral("Notebook")), attributes);
    // The OK button must lie wholly below the notebook, not beside it or on top of it.
    EXPECT_GT(ok.top(), notebook.bottom());
    attributes->close();

    Project *p = app_->projectManager()->currentProject();
    // The project's log is flushed before the log window opens, so the window is given what has
    // been written so far.
    p->flushLog();
    trigger(QStringLiteral("viewProjectLog"));
    QorDialog *log = openDialog("errorMessageDialog", "projectLog");
    ASSERT_NE(log, nullptr);
    save(log, "errorMessageDialog");
    // The title carries the project's name.
    EXPECT_EQ(log->windowTitle(), QStringLiteral("TAL * Message Log for CedarCreek"));
    log->close();

    trigger(QStringLiteral("toolsSimManagerMenu"));
    auto *runs = qobject_cast<RunManagerDialog *>(openDialog("runManagerDialog"));
    ASSERT_NE(runs, nullptr);
    runs->selectRun("Storm Run");
    save(runs, "runManagerDialog");
    const QRect table = screenshotPlaceIn(runs->table(), runs);
    const QRect computeButton =
        screenshotPlaceIn(runs->findItem(QStringLiteral("runManagerCompute")), runs);
    // The run table must end left of the Compute button, and its second column must be at least
    // 300 pixels wide.
    EXPECT_LT(table.right(), computeButton.left());
    EXPECT_GE(runs->table()->columnWidth(1), 300);
    // Compute is issued through the dialog's command space, the same path its button takes.
    runs->commandSpace()->issue(QStringLiteral("runManagerCompute"));
    ComputeDialog *compute = nullptr;
    for (QorDialog *d : QorDialog::openDialogs())
        if (auto *c = qobject_cast<ComputeDialog *>(d))
            compute = c;
    ASSERT_NE(compute, nullptr);
    QElapsedTimer clock;
    clock.start();
    // The compute reports -2 until it ends. Events are processed in waits of up to 100 ms, so the
    // compute can progress, with a 60-second limit; after that the result must be 0.
    while (compute->result() == -2 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
    ASSERT_EQ(compute->result(), 0);
    save(compute, "talComputeDialog");
    EXPECT_EQ(compute->gauge()->percent(), 100);
    // The gauge must be at least one line of its font tall, so its text is not clipped.
    EXPECT_GE(compute->gauge()->height(), compute->gauge()->fontMetrics().height());
    compute->close();
    runs->close();

    trigger(QStringLiteral("aboutTAL"));
    QorDialog *about = openDialog("AboutBox");
    ASSERT_NE(about, nullptr);
    save(about, "AboutBox");
    about->close();

    // The computed outflow of the run's outlet, from View > Outlet Hydrograph.
    ASSERT_EQ(p->selectRun("Storm Run"), 0);
    ASSERT_EQ(p->computeRun(1), 0);
    QMenu *outflows = window->runOutflowMenu();
    ASSERT_TRUE(outflows && !outflows->actions().isEmpty());
    outflows->actions().front()->trigger();
    QorDialog *plot = nullptr;
    // The plot window has no cast type here, so it is found by its object name.
    for (QorDialog *d : QorDialog::openDialogs())
        if (d->objectName() == QLatin1String("PlotDialog"))
            plot = d;
    ASSERT_NE(plot, nullptr);
    save(plot, "OutletHydrograph");
    const QRect box = screenshotPlaceIn(plot->findItem(QStringLiteral("box")), plot);
    const QRect hardCopy =
        screenshotPlaceIn(plot->findItem(QStringLiteral("HardCopyButton")), plot);
    EXPECT_GT(hardCopy.top(), box.bottom());
    // Integer math: for a plot 800 pixels wide, the box must be wider than 720.
    EXPECT_GT(box.width(), plot->width() * 9 / 10);
}

} // namespace
