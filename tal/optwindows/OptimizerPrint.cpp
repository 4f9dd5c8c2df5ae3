// The prints of the optimisation windows.
#include "tal/optwindows/OptimizerPrint.h"

#include "platform/draw/Agx.h"
#include "tal/core/Messages.h"

#include <QComboBox>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tal {

namespace {

// All widths here are in print units.
constexpr double kUnit = kPrintUnit;

// A share of a distance in whole units, cut toward zero.
double unitsShare(double distance, int parts) {
    // Example: 95 units shared over 8 parts gives 11.875, cut to 11 units each. A negative
    // distance, when the table is narrower than the page, gives a negative share: -30 units over 8
    // gives -3, so the columns grow.
    return std::trunc(distance / kUnit / parts) * kUnit;
}

double sum(const std::vector<double> &widths) {
    double total = 0;
    for (double w : widths)
        total += w;
    return total;
}

// The headings the summary prints over the columns it fixes; the constraints keep the table's.
const char *const kSummaryHeadings[9] = {"\nHydrologic\nElement",
                                         "\n\nParameter",
                                         "\n\nUnits",
                                         nullptr,
                                         "\nInitial\nValue",
                                         nullptr,
                                         nullptr,
                                         "\nOptimized\nValue",
                                         "Objective\nFunction\nSensitivity"};

} // namespace

// columns_ maps each print column to its source column. It keeps the columns not in leftOut, and
// hidden ones only when keepHidden is set. With four columns, leftOut {1} and column 3 hidden,
// columns_ becomes {0, 2}.
WidgetPrintTable::WidgetPrintTable(const QTableWidget *table, std::set<int> leftOut,
                                   bool keepHidden)
    : table_(table) {
    for (int c = 0; c < table_->columnCount(); ++c)
        if (!leftOut.count(c) && (keepHidden || !table_->isColumnHidden(c)))
            columns_.push_back(c);
}

int WidgetPrintTable::source(int column) const {
    return columns_[static_cast<std::size_t>(column)];
}

int WidgetPrintTable::printColumnCount() const {
    return static_cast<int>(columns_.size());
}

int WidgetPrintTable::printRowCount() const {
    return table_->rowCount();
}

std::string WidgetPrintTable::printHeading(int column) const {
    const QTableWidgetItem *item = table_->horizontalHeaderItem(source(column));
    return item ? item->text().toStdString() : std::string();
}

int WidgetPrintTable::printJustify(int column) const {
    // Numbers line up on the right; the names of the first columns on the left.
    return source(column) <= 1 ? 0 : 1;
}

std::string WidgetPrintTable::printCell(int row, int column) const {
    const int c = source(column);
    // A cell holding a combo box prints the combo's current choice, not the item beneath it.
    if (auto *combo = qobject_cast<QComboBox *>(table_->cellWidget(row, c)))
        return combo->currentText().toStdString();
    const QTableWidgetItem *item = table_->item(row, c);
    return item ? item->text().toStdString() : std::string();
}

// ---- the summary ----

std::vector<double> OptimizerSummaryPrint::paddedWidths(const PrintTable &table, const Metrics &m) {
    // Two characters more than the widest text: the fixed corrections take up to 20 units
    // from a column, and headings centred in their cells must not run together.
    std::vector<double> widths = naturalWidths(table, m);
    for (double &w : widths)
        w += 2 * m.charWidth;
    return widths;
}

// Tables of fewer than 9 columns come back unchanged.
std::vector<double> OptimizerSummaryPrint::fittedWidths(std::vector<double> widths,
                                                        double printable) {
    if (widths.size() < 9)
        return widths;
    // Column 3 is zeroed first so it takes no part in the total, and zeroed again after the
    // corrections.
    widths[3] = 0;
    // The excess over the printable width is cut into eight whole-unit shares, taken from every
    // column except Units, column 2. Example: widths of 1000 units on 900 printable take 12 units
    // off each.
    const double share = unitsShare(sum(widths) - printable, 8);
    for (std::size_t c = 0; c < widths.size(); ++c)
        if (c != 2)
            widths[c] -= share;
    // These are fixed moves between columns. The two name columns gain 20 units each and the
    // sensitivity column 25, while columns 4 to 6 lose 20 each, leaving the table 15 units
    // narrower; any column driven below zero is set to 0.
    widths[0] += 20 * kUnit;
    widths[1] += 20 * kUnit;
    widths[4] -= 20 * kUnit;
    widths[5] -= 20 * kUnit;
    widths[6] -= 20 * kUnit;
    widths[8] += 25 * kUnit;
    widths[3] = 0;
    for (double &w : widths)
        w = std::max(0.0, w);
    return widths;
}

void OptimizerSummaryPrint::drawHeading(const std::string &text, double x, double top,
                                        double width, const Metrics &m) {
    // Each line is centred over the cell, one step below the last. Empty lines are not drawn but
    // still take their step, so leading newlines push short headings down; "\n\nParameter" lands
    // on the third line.
    double y = top;
    for (const std::string &line : splitLines(text)) {
        if (!line.empty())
            drawAt(line, x + width / 2, y, 1);
        y -= m.lineHeight + 2 * kUnit;
    }
}

void OptimizerSummaryPrint::drawPagedRows(
    const PrintTable &table, const std::vector<double> &widths, int skip, double bandHeight,
    const Metrics &m, Area &area, const std::function<void(double left, double top)> &header) {
    using namespace plat::agx;
    const int rows = table.printRowCount();
    const int columns = static_cast<int>(widths.size());
    // Each row takes a line plus 4 units, with its text centred in that height.
    const double rowHeight = m.lineHeight + 4 * kUnit;
    // The page label keeps the last two lines of the page.
    const double bottom = printY_ + 2 * m.lineHeight;
    int row = 0;
    bool fresh = false;
    for (;;) {
        const double bandTop = area.top - m.lineHeight;
        double top = bandTop - bandHeight - 4 * kUnit;
        // Each page draws one row fewer than would fit above the bottom margin.
        int fit = static_cast<int>((top - bottom) / rowHeight) - 1;
        // A page too short for a row under the heading: the rows begin on the next page, and
        // a fresh page takes at least one, so that the job ends.
        if (fit < 1 && !fresh && row < rows) {
            newPage();
            area = Area{printX_, printY_, printW_, printY_ + printH_};
            fresh = true;
            continue;
        }
        fit = std::max(fit, 1);
        // The heading band is drawn at the top of each page and framed by a rectangle across the
        // full area width.
        header(area.left, bandTop);
        XuRectangleDraw(area.left, bandTop - bandHeight, area.left + area.width, bandTop, 1, -1,
                        -1);
        for (int k = 0; k < fit && row < rows; ++k, ++row) {
            double x = area.left;
            const double textTop = top - (rowHeight - m.lineHeight) / 2;
            for (int c = 0; c < columns; ++c) {
                // The skipped column takes no room, so the cells after it close up.
                if (c == skip)
                    continue;
                const double w = widths[static_cast<std::size_t>(c)];
                const double cell = std::max(0.0, w - 2 * kUnit);
                const std::string text = table.printCell(row, c);
                const double textWidth = static_cast<double>(text.size()) * m.charWidth;
                // A cell is right-justified only when its estimated width, characters times the
                // character width, fits the cell less 2 units; longer text is left-aligned and may
                // run over.
                if (table.printJustify(c) == 1 && textWidth <= cell)
                    drawAt(text, x + cell, textTop, 2);
                else
                    drawAt(text, x, textTop, 0);
                x += w;
            }
            top -= rowHeight;
        }
        // area.top is left below the last row drawn, so whatever the caller prints next starts
        // there.
        area.top = top;
        if (row >= rows)
            return;
        newPage();
        area = Area{printX_, printY_, printW_, printY_ + printH_};
        fresh = true;
    }
}

void OptimizerSummaryPrint::drawTable(const PrintTable &table, int points, Area &area) {
    // The parameter table is recognised only by its nine printed columns.
    if (table.printColumnCount() != 9) {
        // Not the table of parameters: printed as any summary table.
        SummaryPrinter::drawTable(table, points, area);
        return;
    }
    const Metrics m = selectFont(points);
    const std::vector<double> widths = fittedWidths(paddedWidths(table, m), printW_);
    std::vector<std::string> headings(9);
    // Column 3 does not print, so its heading does not count toward the band height.
    int lines = 1;
    for (int c = 0; c < 9; ++c) {
        headings[static_cast<std::size_t>(c)] =
            kSummaryHeadings[c] ? kSummaryHeadings[c] : table.printHeading(c);
        if (c == 3)
            continue;
        // The constraints lie under their group's label: one line more.
        lines = std::max(lines, countTextLines(headings[static_cast<std::size_t>(c)]) +
                                    (c == 5 || c == 6 ? 1 : 0));
    }
    const double step = m.lineHeight + 2 * kUnit;
    // Example: a deepest heading of 3 lines, or a constraint heading of 2 lines plus the group
    // line, makes the band 3 steps of a line plus 2 units.
    const double band = lines * step;
    drawPagedRows(table, widths, 3, band, m, area, [&](double left, double top) {
        double x = left;
        auto w = [&](int c) { return widths[static_cast<std::size_t>(c)]; };
        for (int c : {0, 1, 2, 4}) {
            drawHeading(headings[static_cast<std::size_t>(c)], x, top, w(c), m);
            x += w(c);
        }
        // The group label is centred over columns 5 and 6 on the top line, and their own headings
        // start half a band lower.
        drawAt("   Constraints", x + (w(5) + w(6)) / 2, top, 1);
        drawHeading(headings[5], x, top - band / 2, w(5), m);
        x += w(5);
        drawHeading(headings[6], x, top - band / 2, w(6), m);
        x += w(6);
        for (int c : {7, 8}) {
            drawHeading(headings[static_cast<std::size_t>(c)], x, top, w(c), m);
            x += w(c);
        }
    });
}

// ---- the trial table ----

std::vector<double> OptimizerTrialTablePrint::fittedWidths(std::vector<double> widths,
                                                           double printable) {
    if (widths.empty())
        return widths;
    // Unlike in the summary, the excess is shared evenly over all columns, each clamped at 0.
    const double share = unitsShare(sum(widths) - printable, static_cast<int>(widths.size()));
    for (double &w : widths)
        w = std::max(0.0, w - share);
    return widths;
}

void OptimizerTrialTablePrint::drawTable(const PrintTable &table, int points, Area &area) {
    const int n = table.printColumnCount();
    // A table of fewer than five columns prints in the base way, without the Start and End pairs.
    if (n < 5) {
        SummaryPrinter::drawTable(table, points, area);
        return;
    }
    const Metrics m = selectFont(points);
    const std::vector<double> widths = fittedWidths(paddedWidths(table, m), printW_);
    std::vector<std::string> headings(static_cast<std::size_t>(n));
    int lines = 1;
    for (int c = 0; c < n; ++c) {
        headings[static_cast<std::size_t>(c)] = c == 0 ? "\nTrial ID" : table.printHeading(c);
        lines = std::max(lines, countTextLines(headings[static_cast<std::size_t>(c)]));
    }
    const double step = m.lineHeight + 2 * kUnit;
    // The group labels take a line above the dates and times.
    for (int c = 1; c <= 4; ++c)
        lines = std::max(lines, countTextLines(headings[static_cast<std::size_t>(c)]) + 1);
    const double band = lines * step;
    drawPagedRows(table, widths, -1, band, m, area, [&](double left, double top) {
        auto w = [&](int c) { return widths[static_cast<std::size_t>(c)]; };
        double x = left;
        drawHeading(headings[0], x, top, w(0), m);
        x += w(0);
        // Columns 1 and 2 sit under Start, and 3 and 4 under End. Each label is centred over its
        // pair only when the pair's second column is wider than 5 units; otherwise it starts at
        // the pair's left edge.
        for (const auto &[label, first] : {std::pair{"Start", 1}, std::pair{"End", 3}}) {
            const double pair = w(first) + w(first + 1);
            if (w(first + 1) > 5 * kUnit)
                drawAt(label, x + pair / 2, top, 1);
            else
                drawAt(label, x, top, 0);
            drawHeading(headings[static_cast<std::size_t>(first)], x, top - band / 2, w(first), m);
            drawHeading(headings[static_cast<std::size_t>(first + 1)], x + w(first),
                        top - band / 2, w(first + 1), m);
            x += pair;
        }
        // Any columns past 4 take their headings from the top of the band.
        for (int c = 5; c < n; ++c) {
            drawHeading(headings[static_cast<std::size_t>(c)], x, top, w(c), m);
            x += w(c);
        }
    });
}

int printOptimizerSummary(const std::string &layout, const SummaryValues &values, QWidget *,
                          OptimizerPrintKind kind) {
    // The TrialTable kind uses the trial-table printer; every other kind uses the summary printer.
    std::unique_ptr<OptimizerSummaryPrint> printer =
        kind == OptimizerPrintKind::TrialTable
            ? std::make_unique<OptimizerTrialTablePrint>(layout)
            : std::make_unique<OptimizerSummaryPrint>(layout);
    printer->setValues(&values);
    const int result = printer->print();
    // A failed print posts the printer's error unless the printer reports it was cancelled; the
    // result is returned either way.
    if (result != 0 && !printer->canceled())
        postMessage(printer->error(), kSeverityError, kMessageNotice);
    return result;
}

} // namespace tal
