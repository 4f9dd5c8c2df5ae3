// The result windows on a real display: each is opened as a user opens it, laid out, and
// saved as build/screenshots/<window>.png; the layout is checked by its items.
#include "ExampleRunTest.h"

#include "platform/kit/Kit.h"
#include "tal/results/ElementTSSummary.h"
#include "tal/results/ResultsMenu.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>

namespace {

class Screenshot : public ExampleRunTest {
protected:
    void save(QWidget *window, const std::string &name) {
        ASSERT_NE(window, nullptr);
        window->raise();
        QApplication::processEvents();
        std::filesystem::create_directories(QOR_SCREENSHOT_DIR);
        const std::string path = std::string(QOR_SCREENSHOT_DIR) + "/" + name + ".png";
        EXPECT_TRUE(plat::kit::saveWindowImage(window, QString::fromStdString(path))) << path;
        EXPECT_GT(std::filesystem::file_size(path), 1000u);
    }
};

TEST_F(Screenshot, ResultWindowsOnTheDisplay) {
    QWidget *global = tal::viewGlobalSummary();
    ASSERT_NE(global, nullptr);
    QApplication::processEvents();
    // The table shows its rows below the header texts, inside the window.
    auto *table = global->findChild<QTableView *>("TSTable");
    auto *project = global->findChild<QLabel *>("ProjectName");
    ASSERT_TRUE(table && project);
    EXPECT_EQ(project->text(), "CedarCreek");
    EXPECT_GT(table->y(), project->y());
    EXPECT_GT(table->model()->rowCount(), 5);
    EXPECT_GT(table->visualRect(table->model()->index(4, 0)).bottom(), 0);
    EXPECT_LE(table->geometry().right(), global->width());
    save(global, "talGlobalSummary");

    QWidget *outlet = tal::viewElementSummary("Outlet");
    save(outlet, "talSinkSummary");
    QWidget *subbasin = tal::viewElementSummary("Upper Cedar");
    save(subbasin, "talSubbasinSummary_New");
    QWidget *reservoir = tal::viewElementSummary("Cedar Lake");
    save(reservoir, "talReservoirSummary");
    QWidget *reach = tal::viewTimeSeries("Cedar Reach");
    save(reach, "talReachTSSummary");
    auto *junction = qobject_cast<tal::JunctionTSSummary *>(tal::viewTimeSeries("Forks Junction"));
    ASSERT_NE(junction, nullptr);
    // Every heading line of the inflow columns fits its column.
    auto *view = junction->table();
    for (int c = 0; c < view->model()->columnCount(); ++c)
        EXPECT_GE(view->columnWidth(c), 40) << c;
    save(junction, "talJunctionTSSummary");
    save(tal::viewTimeSeries("Upper Cedar"), "talSubbasinTSSummary");
    save(tal::viewSmaTimeSeries(), "talSmaTSSummary");
}

} // namespace
