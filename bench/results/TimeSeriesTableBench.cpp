// The Cedar Creek example computed over a whole year (35,041 rows of 15-minute values), then
// the time-series table of its reach opened and scrolled to its last row, over and over: the
// median of the open-and-scroll times against the median time of a plain loop that only
// formats every outflow value of the same series once (what a table copying its cells into
// items would do at the least).
#include "tal/basin/BasinManager.h"
#include "tal/basin/Reach.h"
#include "tal/core/QorDataManager.h"
#include "tal/project/ProjectManager.h"
#include "tal/results/ElementTSSummary.h"
#include "tal/results/ResultsMenu.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    namespace fs = std::filesystem;
    std::string home = (fs::temp_directory_path() / "tal-bench-results-XXXXXX").string();
    if (!mkdtemp(home.data()))
        return 1;
    fs::copy(std::string(EXAMPLES_DIR) + "/CedarCreek", home + "/CedarCreek",
             fs::copy_options::recursive);
    std::ofstream(home + "/CedarCreek/Storm_Day.control")
        << "Control: Storm Day\n     Start Date: 1 June 2026\n     Start Time: 00:00\n"
           "     End Date: 1 June 2027\n     End Time: 00:00\n     Time Interval: 15\nEnd:\n";
    int status = 0;
    {
        tal::ProjectManager manager(home);
        manager.setNoSave(1);
        tal::Project *project = manager.createProject("CedarCreek", home + "/CedarCreek", "");
        if (!project || project->selectRun("Storm Run") != 0 || project->computeRun(1) != 0) {
            std::fprintf(stderr, "the year's run could not be computed\n");
            return 1;
        }
        const int runs = 15;
        std::vector<double> open, loop;
        int rows = 0;
        for (int i = 0; i < runs; ++i) {
            const auto start = std::chrono::steady_clock::now();
            auto *window = qobject_cast<tal::ReachTSSummary *>(tal::viewTimeSeries("Cedar Reach"));
            if (!window) {
                status = 1;
                break;
            }
            window->table()->scrollToBottom();
            QApplication::processEvents();
            window->table()->viewport()->repaint();
            open.push_back(millisecondsSince(start));
            rows = window->seriesModel()->rowCount();
            const std::string last = window->seriesModel()->cellText(rows - 1, 1);
            if (last != "2400" || window->table()->verticalScrollBar()->value() !=
                                      window->table()->verticalScrollBar()->maximum())
                status = 1;
            delete window;

            // The baseline: the same series read and every value formatted once.
            const auto loopStart = std::chrono::steady_clock::now();
            auto *reach = dynamic_cast<tal::Reach *>(
                project->currentBasinModel()->getElement("Cedar Reach"));
            tal::ReachSeriesTable table;
            reach->getSeriesTable(table);
            std::size_t characters = 0;
            for (int r = 0; r < table.rows; ++r)
                characters += table.outflow.at(r).text().size() + table.inflow.at(r).text().size();
            loop.push_back(millisecondsSince(loopStart));
            if (characters == 0)
                status = 1;
        }
        if (!open.empty())
            std::printf("time-series table of %d rows, opened and scrolled to its end: median "
                        "%.1f ms (of %d); reading and formatting the same two series once: "
                        "median %.1f ms; ratio %.2f\n",
                        rows, median(open), runs, median(loop), median(open) / median(loop));
    }
    tal::QorDataManager::freeDataBlockCache();
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return status;
}
