// Times filling a table of 10,000 rows (plain cells, then program cells with their editors),
// redrawing it, and scrolling through it page by page.
#include "platform/kit/Kit.h"
#include "tal/widgets/TalTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRows = 10000;
const bool kQuick = std::getenv("BENCH_QUICK") != nullptr;
constexpr int kColumns = 6;

// Only the render into a viewport-sized image is timed; the image is allocated before the timer
// starts, so its allocation is not counted.
double redrawMs(tal::htable &table) {
    QImage image(table.viewport()->size(), QImage::Format_ARGB32);
    QElapsedTimer timer;
    timer.start();
    table.viewport()->render(&image);
    return timer.nsecsElapsed() / 1e6;
}

void run(const char *label, bool programCells) {
    tal::TalTable table;
    table.resize(800, 600);
    table.show();
    // Pending events from showing the table are handled here, before the fill timer starts.
    plat::kit::processEvents();

    QElapsedTimer timer;
    timer.start();
    table.setColumnCount(kColumns);
    table.setRowCount(kRows);
    table.setRowTitle(-1, QStringLiteral("%d"));
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const QString text = QString::number(r * 0.25 + c, 'f', 2);
            if (programCells)
                table.setCellKitText(r, c, text);
            else
                table.setCellText(r, c, text);
        }
    // Events are handled before the fill time is read, so work the fill left queued counts toward
    // it.
    plat::kit::processEvents();
    const double fill = timer.nsecsElapsed() / 1e6;

    // The first redraw is reported on its own; the 20 that follow are averaged separately.
    const double first = redrawMs(table);
    double total = 0;
    const int redraws = 20;
    for (int i = 0; i < redraws; ++i)
        total += redrawMs(table);

    timer.restart();
    QScrollBar *bar = table.verticalScrollBar();
    int pages = 0;
    // The value steps by the page step, at least 1, so a zero page step cannot stall the loop. For
    // example, a maximum of 9500 and a page step of 500 draw the values 0, 500, …, 9500, which is
    // 20 pages. With BENCH_QUICK set, the loop stops after 20 pages.
    for (int v = 0; v <= bar->maximum() && !(kQuick && pages >= 20); v += std::max(1, bar->pageStep()), ++pages) {
        bar->setValue(v);
        QImage image(table.viewport()->size(), QImage::Format_ARGB32);
        table.viewport()->render(&image);
    }
    const double scroll = timer.nsecsElapsed() / 1e6;

    timer.restart();
    table.setCellBackground(-1, -2, Qt::white);
    const double reset = timer.nsecsElapsed() / 1e6;

    timer.restart();
    table.setSortDirection(2);
    table.sortByColumn(0);
    const double sort = timer.nsecsElapsed() / 1e6;

    std::printf("%-14s fill %8.1f ms  first redraw %6.2f ms  redraw %6.2f ms  "
                "scroll %d pages %8.1f ms (%.2f ms/page)  table-wide reset %6.2f ms  sort %7.1f ms\n",
                label, fill, first, total / redraws, pages, scroll, scroll / std::max(1, pages),
                reset, sort);
}

} // namespace

int main(int argc, char **argv) {
    // With no platform chosen, the offscreen platform is used, so the bench runs without a
    // display. A platform set in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication *app = plat::kit::startKit(argc, argv);
    std::printf("table of %d rows x %d columns\n", kRows, kColumns);
    run("plain cells", false);
    run("program cells", true);
    // The application is deleted only after both runs, whose tables are locals of run and already
    // gone.
    delete app;
    return 0;
}
