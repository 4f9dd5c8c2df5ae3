// The Run Manager and the compute dialog as a user reaches them from the main window's
// Simulate menu: the example's run computed with its gauge, a run made for a project without
// runs, a compute stopped part way that leaves the earlier results as they were.
#include "WindowsTestSupport.h"

#include "tal/app/RunWindows.h"
#include "tal/core/DateTime.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/TimeSeries.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTableWidget>
#include <QTest>

#include <filesystem>

using namespace tal;

namespace {

namespace fs = std::filesystem;

class RunWindows : public windows_test::ProgramFixture {
protected:
    // Reached through the Simulate menu's command, as a user reaches it.
    RunManagerDialog *openRunManager() {
        trigger(QStringLiteral("toolsSimManagerMenu"));
        return qobject_cast<RunManagerDialog *>(openDialog("runManagerDialog"));
    }
    // The last ComputeDialog among the open dialogs, or null.
    static ComputeDialog *computeDialog() {
        ComputeDialog *found = nullptr;
        for (QorDialog *d : QorDialog::openDialogs())
            if (auto *c = qobject_cast<ComputeDialog *>(d))
                found = c;
        return found;
    }
    // Presses Compute on the run's row; the compute dialog it opens, before it computes.
    ComputeDialog *pressCompute(RunManagerDialog *manager, const std::string &run) {
        manager->selectRun(run);
        // Checks that the selection took before Compute is issued.
        EXPECT_EQ(manager->selectedRunName(), run);
        manager->commandSpace()->issue(QStringLiteral("runManagerCompute"));
        return computeDialog();
    }
    static void waitForEnd(ComputeDialog *dialog) {
        // result() stays -2 while computing; the wait gives it up to 60000 ms.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->result() != -2; }, 60000));
    }
    static QString text(QorDialog *dialog, const char *item) {
        return QorDialog::itemValue(dialog->findItem(QString::fromUtf8(item))).value_or(QString());
    }
    static std::vector<double> outletFlow(const std::string &run) {
        // The cache is freed first, so the values are read from the record store and not from a
        // block kept by an earlier read.
        QorDataManager::freeDataBlockCache();
        // From 00:15 on 1 June to 00:00 on 3 June inclusive; the 192 values the tests expect fit a
        // 15-minute step, 47 h 45 min / 15 min + 1.
        DateTime start(kGranularityMinute), end(kGranularityMinute);
        EXPECT_EQ(start.setDate("1 June 2026"), 0);
        start.setTime("00:15");
        EXPECT_EQ(end.setDate("3 June 2026"), 0);
        end.setTime("00:00");
        TimeSeriesRecord record;
        record.setPartB("Outlet");
        record.setPartC("FLOW");
        record.setPartF(run);
        record.setStartTime(start);
        record.setEndTime(end);
        const double *values = nullptr;
        const int n = record.retrieve(values, kUnitSystemMetric);
        // A positive n is the count; -1 takes the count from the record's data block; anything
        // else gives no values.
        const int count = n > 0 ? n : (n == -1 ? record.dataBlock().count : 0);
        // No values pointer gives an empty vector.
        return values ? std::vector<double>(values, values + count) : std::vector<double>();
    }
    Project *project() const { return app_->projectManager()->currentProject(); }
};

TEST_F(RunWindows, RunManagerComputesTheExampleRunWithItsGauge) {
    start(project_);
    RunManagerDialog *manager = openRunManager();
    ASSERT_NE(manager, nullptr);
    QTableWidget *table = manager->table();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Storm Run"));
    EXPECT_EQ(table->item(0, 1)->text(),
              QStringLiteral("Basin: Cedar Creek  &  Met: 100-Year Storm  &  Control: Storm Day"));
    // A run not yet computed shows Undefined in the time column.
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("Undefined"));
    EXPECT_TRUE(manager->findItem(QStringLiteral("runManagerNewRun"))->isEnabled());
    EXPECT_TRUE(manager->findItem(QStringLiteral("runManagerCompute"))->isEnabled());
    // A second Run Manager command brings the open one forward.
    trigger(QStringLiteral("toolsSimManagerMenu"));
    int managers = 0;
    for (QorDialog *d : QorDialog::openDialogs())
        managers += qobject_cast<RunManagerDialog *>(d) != nullptr;
    EXPECT_EQ(managers, 1);

    ComputeDialog *compute = pressCompute(manager, "Storm Run");
    ASSERT_NE(compute, nullptr);
    EXPECT_EQ(text(manager, "messageText"),
              QStringLiteral("Basin: Cedar Creek   Met: 100-Year Storm   Control: Storm Day"));
    // pressCompute returns before the compute runs, so the gauge still reads 0 and onProgress can
    // be set in time to see every step.
    EXPECT_EQ(compute->gauge()->percent(), 0);
    std::vector<double> seen;
    compute->onProgress = [&](double percent) { seen.push_back(percent); };
    waitForEnd(compute);
    EXPECT_EQ(compute->result(), 0);
    EXPECT_EQ(text(compute, "talComputeRunText"), QStringLiteral("Storm Run"));
    EXPECT_EQ(text(compute, "talComputeResultsText"), QStringLiteral("Compute Successful."));
    EXPECT_EQ(compute->gauge()->percent(), 100);
    ASSERT_GE(seen.size(), 2u);
    // Progress never goes back and ends at 100.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100.0);
    // Once ended, Close is enabled and Stop is disabled.
    EXPECT_TRUE(compute->findItem(QStringLiteral("talClose"))->isEnabled());
    EXPECT_FALSE(compute->findItem(QStringLiteral("talComputeStop"))->isEnabled());

    // The outlet's hydrograph is in the project's record store, under the run's name.
    EXPECT_TRUE(fs::exists(home_ + "/CedarCreek/CedarCreek.kst"));
    const std::vector<double> flow = outletFlow("Storm Run");
    // 192 values, from 00:15 on 1 June to 00:00 on 3 June.
    ASSERT_EQ(flow.size(), 192u);
    EXPECT_GT(*std::max_element(flow.begin(), flow.end()), 0.0);
    // The row shows the compute's time.
    EXPECT_NE(table->item(0, 2)->text(), QStringLiteral("Undefined"));
    compute->close();
    EXPECT_FALSE(compute->isOpen());
}

TEST_F(RunWindows, StopEndsTheComputeAndKeepsTheEarlierResults) {
    start(project_);
    RunManagerDialog *manager = openRunManager();
    ASSERT_NE(manager, nullptr);
    ComputeDialog *first = pressCompute(manager, "Storm Run");
    ASSERT_NE(first, nullptr);
    waitForEnd(first);
    ASSERT_EQ(first->result(), 0);
    const std::vector<double> before = outletFlow("Storm Run");
    ASSERT_EQ(before.size(), 192u);
    // The first dialog is closed and events are run before the second compute opens its own
    // dialog.
    first->close();
    plat::kit::processEvents();

    ComputeDialog *second = pressCompute(manager, "Storm Run");
    ASSERT_NE(second, nullptr);
    int secondTries = 0;
    // Starts true and becomes false once a close leaves the window open; the check below expects
    // false.
    bool closedWhileRunning = true;
    second->onProgress = [&](double) {
        // Acts only while computing: it tries to close the window, issues a second compute, and
        // then presses Stop.
        if (!second->isComputing())
            return;
        // While it runs, the window cannot be closed and no second compute starts.
        second->close();
        closedWhileRunning = closedWhileRunning && !second->isOpen();
        ++secondTries;
        manager->commandSpace()->issue(QStringLiteral("runManagerCompute"));
        QTest::mouseClick(qobject_cast<QAbstractButton *>(
                              second->findItem(QStringLiteral("talComputeStop"))),
                          Qt::LeftButton);
    };
    waitForEnd(second);
    EXPECT_GE(secondTries, 1);
    EXPECT_FALSE(closedWhileRunning);
    // The extra compute command opened no other dialog.
    EXPECT_EQ(computeDialog(), second);
    EXPECT_NE(second->result(), 0);
    EXPECT_EQ(text(second, "talComputeResultsText"), QStringLiteral("Compute Failed."));
    EXPECT_LT(second->gauge()->percent(), 100);
    // The stopped compute left the outlet's stored flow exactly as the first compute wrote it.
    EXPECT_EQ(outletFlow("Storm Run"), before);
    tal::Run *run = project()->runManager().findRun("Storm Run");
    ASSERT_NE(run, nullptr);
    const std::string log = windows_test::readText(home_ + "/CedarCreek/" + run->logFile());
    // A stopped compute ends as a failed one does: the stop's note, then the run aborted.
    const std::size_t stopped = log.find("NOTE:  Compute stopped by user");
    EXPECT_NE(stopped, std::string::npos) << log;
    // After the stop note, the log says the run was aborted and never reaches its normal end line.
    EXPECT_NE(log.find("Aborted Run: Storm Run", stopped), std::string::npos) << log;
    EXPECT_EQ(log.find("End execution of run: Storm Run", stopped), std::string::npos) << log;
}

TEST_F(RunWindows, AProjectWithoutRunsGetsItsFirstRun) {
    // Without the project's .run file, the project opens with no runs.
    fs::remove(home_ + "/CedarCreek/CedarCreek.run");
    start(project_);
    RunManagerDialog *manager = openRunManager();
    ASSERT_NE(manager, nullptr);
    // The Run Manager makes Run 1 from the project's basin, met and control models.
    ASSERT_EQ(manager->table()->rowCount(), 1);
    EXPECT_EQ(manager->table()->item(0, 0)->text(), QStringLiteral("Run 1"));
    tal::Run *run = project()->currentRun();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->name(), "Run 1");
    EXPECT_EQ(run->basinName(), "Cedar Creek");
    EXPECT_EQ(run->metName(), "100-Year Storm");
    EXPECT_EQ(run->controlName(), "Storm Day");
}

TEST(PercentGauge, NeverGoesBackExceptToAHundred) {
    TalPercentGauge gauge;
    struct Step {
        int given, shown;
    } steps[] = {{0, 0}, {50, 50}, {30, 50}, {100, 100}, {40, 100}, {100, 100}};
    for (const Step &s : steps) {
        gauge.setPercent(s.given);
        EXPECT_EQ(gauge.percent(), s.shown) << s.given;
    }
    ComputeDialog dialog(nullptr, "Run");
    // 0.25 shows as 25 and 57.9 as 57; the fraction is dropped, not rounded.
    dialog.setProgress(0.25);
    EXPECT_EQ(dialog.gauge()->percent(), 25);
    dialog.setProgress(57.9);
    EXPECT_EQ(dialog.gauge()->percent(), 57);
}

} // namespace
