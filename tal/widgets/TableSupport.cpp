/*
 * Implements the table helpers. followTableWidth runs a fit function at once and keeps one
 * WidthFollower event filter on the table that runs it again on each resize. insertRowAfter and
 * removeRow hand reorderRows a list of row positions: insertRowAfter grows the table first, and
 * removeRow shrinks it last. showStoredCell fills a cell and marks its text as stored and not
 * modified.
 */
#include "tal/widgets/TableSupport.h"

#include "tal/widgets/TalTable.h"

#include <QEvent>

#include <numeric>
#include <vector>

namespace tal {

namespace {

// Child of the table, so it is deleted with the table; it is found again by its object name.
class WidthFollower : public QObject {
public:
    WidthFollower(htable *table, std::function<void()> fit) : QObject(table), fit_(std::move(fit)) {
        setObjectName(QStringLiteral("widthFollower"));
        table->installEventFilter(this);
    }
    void setFit(std::function<void()> fit) { fit_ = std::move(fit); }
    // Returns false so that the table still handles its own resize after the fit has run.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Resize && fit_)
            fit_();
        return false;
    }

private:
    std::function<void()> fit_;
};

} // namespace

void followTableWidth(htable *table, std::function<void()> fit, bool rowHeader) {
    table->showRowHeader(rowHeader ? 1 : 0);
    fit();
    // A second call replaces the fit of the existing follower instead of adding another filter, so
    // a resize runs only the latest fit.
    for (QObject *child : table->children())
        if (child->objectName() == QStringLiteral("widthFollower"))
            if (auto *follower = dynamic_cast<WidthFollower *>(child)) {
                follower->setFit(std::move(fit));
                return;
            }
    new WidthFollower(table, std::move(fit));
}

void insertRowAfter(htable *table, int row) {
    const int n = table->rowCount();
    // Any row out of range appends at the bottom. With n=0 the row becomes -1 and the order is
    // {0}.
    if (row < -1 || row >= n)
        row = n - 1;
    table->setRowCount(n + 1);
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // The new row, last after growing, is moved to row+1. For n=3 and row=0 the order is
    // {0,3,1,2}.
    order.insert(order.begin() + (row + 1), n);
    table->reorderRows(order);
}

void removeRow(htable *table, int row) {
    const int n = table->rowCount();
    if (row < 0 || row >= n)
        return;
    // The last row is removed by emptying the table, after the cell selection is cleared.
    if (n == 1) {
        table->clearCellSelection();
        table->setRowCount(0);
        return;
    }
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    order.erase(order.begin() + row);
    // For n=4 and row=1 the order is {0,2,3,1}; the setRowCount below then cuts off the removed
    // row.
    order.push_back(row);
    table->reorderRows(order);
    table->setRowCount(n - 1);
}

void showStoredCell(TalTable *table, int row, int column, const std::string &text, int help,
                    FieldHelpFunction function) {
    table->setCell(row, column, text, help, function);
    // Makes the stored text equal to the shown text, so the cell does not count as edited.
    if (TalTableCell *cell = table->talCell(row, column)) {
        cell->setStoredString(text);
        cell->setModified(0);
    }
    table->setCellForeground(row, column, table->palette().color(QPalette::Text));
}

} // namespace tal
