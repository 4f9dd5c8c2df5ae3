// The prints of the optimisation windows.
#include "tal/optwindows/OptimizerPrint.h"

#include "tal/core/Messages.h"

#include <QComboBox>
#include <QTableWidget>

namespace tal {

WidgetPrintTable::WidgetPrintTable(const QTableWidget *table, std::set<int> leftOut)
    : table_(table) {
    for (int c = 0; c < table_->columnCount(); ++c)
        if (!leftOut.count(c) && !table_->isColumnHidden(c))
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
    if (auto *combo = qobject_cast<QComboBox *>(table_->cellWidget(row, c)))
        return combo->currentText().toStdString();
    const QTableWidgetItem *item = table_->item(row, c);
    return item ? item->text().toStdString() : std::string();
}

int printOptimizerSummary(const std::string &layout, const SummaryValues &values, QWidget *) {
    SummaryPrinter printer(layout);
    printer.setValues(&values);
    const int result = printer.print();
    if (result != 0 && !printer.canceled())
        postMessage(printer.error(), kSeverityError, kMessageNotice);
    return result;
}

} // namespace tal
