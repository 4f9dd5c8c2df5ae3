// The result windows as a user reaches them from the main window: the example project open
// and its run computed, then the View menu's global summary, element summary and time-series
// table entries.
#include "WindowsTestSupport.h"

#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/results/ElementTSSummary.h"
#include "tal/results/GlobalSummary.h"
#include "tal/results/ObservedHydrographSummary.h"

#include <QMenu>

using namespace tal;

namespace {

class ResultsMenu : public windows_test::ProgramFixture {
protected:
    void computeExample() {
        start(project_);
        Project *project = app_->projectManager()->currentProject();
        ASSERT_NE(project, nullptr);
        ASSERT_EQ(project->selectRun("Storm Run"), 0);
        ASSERT_EQ(project->computeRun(1), 0);
    }
    // The entry of that element in a View submenu, as the menu lists it when shown.
    QAction *entry(const char *submenu, const QString &element) {
        auto *menu = main()->findChild<QMenu *>(QString::fromUtf8(submenu));
        if (!menu)
            return nullptr;
        emit menu->aboutToShow();
        for (QAction *a : menu->actions())
            if (a->text() == element)
                return a;
        return nullptr;
    }
};

TEST_F(ResultsMenu, ViewMenuOpensTheResultWindowsOfTheRun) {
    computeExample();
    trigger("viewGlobalSummaryMenu");
    auto *global = qobject_cast<GlobalSummary *>(openDialog("talGlobalSummary"));
    ASSERT_NE(global, nullptr);
    const ResultTableModel *rows = global->textModel();
    ASSERT_EQ(rows->rowCount(), 8); // every element of the example
    const int outlet = rows->rowCount() - 1;
    ASSERT_EQ(rows->cellText(outlet, 0), "Outlet");

    QAction *summary = entry("viewElementSummary", "Outlet");
    ASSERT_NE(summary, nullptr);
    summary->trigger();
    auto *sink = qobject_cast<SinkSummary *>(openDialog("talSinkSummary", "Outlet"));
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(sink->itemText("PeakDischargeText"), rows->cellText(outlet, 1));
    EXPECT_EQ(sink->itemText("DischargeDateTimeText"), rows->cellText(outlet, 2));

    QAction *table = entry("viewTimeSeriesTable", "Cedar Reach");
    ASSERT_NE(table, nullptr);
    table->trigger();
    auto *reach = qobject_cast<ReachTSSummary *>(openDialog("talReachTSSummary", "Cedar Reach"));
    ASSERT_NE(reach, nullptr);
    EXPECT_EQ(reach->seriesModel()->rowCount(), 2 * 96 + 1);
    // A second choice raises the open window.
    table->trigger();
    int open = 0;
    for (QorDialog *d : QorDialog::openDialogs())
        open += d->objectName() == QLatin1String("talReachTSSummary");
    EXPECT_EQ(open, 1);

    trigger("viewSmaTableMenu");
    EXPECT_NE(openDialog("talSmaTSSummary"), nullptr);
}

} // namespace
