// The prints of the optimisation windows: their layouts of "TalPrintDictionary" filled with the
// window's texts, and the window's table as the printer reads it.
#pragma once

#include "tal/results/SummaryPrinter.h"

#include <functional>
#include <set>
#include <string>

class QTableWidget;
class QWidget;

namespace tal {

// A window's table as the printer reads it; the columns named are left out (an internal
// column), and so are hidden ones unless asked to keep them (a print that places columns by
// their index needs all of them).
class WidgetPrintTable : public PrintTable {
public:
    WidgetPrintTable(const QTableWidget *table, std::set<int> leftOut = {},
                     bool keepHidden = false);
    int printColumnCount() const override;
    int printRowCount() const override;
    std::string printHeading(int column) const override;
    int printJustify(int column) const override;
    std::string printCell(int row, int column) const override;

private:
    int source(int column) const;
    const QTableWidget *table_;
    std::vector<int> columns_;
};

// The print of the optimiser's summaries. Its table is the manager's table of parameters,
// nine columns by index (element, parameter, units, an unprinted column, initial value, the
// minimum and maximum constraints, optimised value, sensitivity), printed under a heading of
// two levels with "Constraints" over the two constraints and the columns fitted to the page.
class OptimizerSummaryPrint : public SummaryPrinter {
public:
    explicit OptimizerSummaryPrint(const std::string &layoutName)
        : SummaryPrinter(layoutName) {}

    // The widths of the nine columns fitted to the page: the excess over the printable width
    // shared by every column but the units, then the fixed corrections; column 3 takes none.
    static std::vector<double> fittedWidths(std::vector<double> widths, double printable);

protected:
    int markerGap() const override { return 4; }
    void drawTable(const PrintTable &table, int points, Area &area) override;
    // The rows of the table under a heading band of the height, repeated on every page with a
    // blank line above it; header draws the band's cells from its left edge and top. The
    // column skip (-1 for none) is not printed.
    void drawPagedRows(const PrintTable &table, const std::vector<double> &widths, int skip,
                       double bandHeight, const Metrics &m, Area &area,
                       const std::function<void(double left, double top)> &header);
    // The widths the fitting starts from: the widest text of each column with room to spare.
    static std::vector<double> paddedWidths(const PrintTable &table, const Metrics &m);
    // A heading cell: its lines from the cell's top, one under the other, centred across it.
    static void drawHeading(const std::string &text, double x, double top, double width,
                            const Metrics &m);
};

// The print of the parameter log's table: the trial identifier, the start date and time, the
// end date and time and the values, with "Start" and "End" over their two columns and every
// column widened or narrowed by the same amount to fill the page.
class OptimizerTrialTablePrint : public OptimizerSummaryPrint {
public:
    explicit OptimizerTrialTablePrint(const std::string &layoutName)
        : OptimizerSummaryPrint(layoutName) {}

    static std::vector<double> fittedWidths(std::vector<double> widths, double printable);

protected:
    void drawTable(const PrintTable &table, int points, Area &area) override;
};

// The unit of the printed tables' fixed distances, in millimetres.
constexpr double kPrintUnit = 0.1;

// Prints the layout with the values through the print settings with the job of the kind; a
// failed print is told in a notice. 0 when printed.
enum class OptimizerPrintKind { Summary, TrialTable };
int printOptimizerSummary(const std::string &layout, const SummaryValues &values, QWidget *over,
                          OptimizerPrintKind kind = OptimizerPrintKind::Summary);

} // namespace tal
