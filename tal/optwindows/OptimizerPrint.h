// The prints of the optimisation windows: their layouts of "TalPrintDictionary" filled with the
// window's texts, and the window's table as the printer reads it.
#pragma once

#include "tal/results/SummaryPrinter.h"

#include <set>
#include <string>

class QTableWidget;
class QWidget;

namespace tal {

// A window's table as the printer reads it; the columns named are left out (a hidden or
// internal column).
class WidgetPrintTable : public PrintTable {
public:
    WidgetPrintTable(const QTableWidget *table, std::set<int> leftOut = {});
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

// Prints the layout with the values through the print settings; a failed print is told in a
// notice over the window. 0 when printed.
int printOptimizerSummary(const std::string &layout, const SummaryValues &values, QWidget *over);

} // namespace tal
