/*
 * Helpers shared by the soil-moisture-unit dialogs: a confirmation run over a dialog, showing or
 * hiding a named button, taking a row out of an htable, fitting a column's width to its text and
 * resetting cell colours. Each works only on the dialog or table it is given and keeps no state
 * between calls.
 */
#include "tal/editors/global/SoilMoistureUnitSupport.h"

#include "platform/kit/Notices.h"
#include "tal/widgets/QorDialog.h"
#include "tal/widgets/htable.h"

#include <QFontMetrics>

#include <algorithm>
#include <numeric>
#include <vector>

namespace tal::smaunits {

QString ask(QorDialog *over, const char *title, const std::string &label) {
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                  QStringLiteral("editConfirm"), over);
    // A confirmation layout that fails to load answers "Cancel", so accepted() is false and the
    // caller goes no further.
    if (!confirm)
        return QStringLiteral("Cancel");
    confirm->setWindowTitle(QString::fromUtf8(title));
    if (!label.empty()) {
        confirm->setLabelText(QStringLiteral("editConfirmLabel"), QString());
        confirm->setLabelText(QStringLiteral("confirmLabel1"), QString::fromStdString(label));
    }
    // Placed 6 pixels right of and below the dialog's corner; without a dialog it stays where the
    // layout puts it.
    if (over)
        confirm->move(over->pos() + QPoint(6, 6));
    confirm->raise();
    return confirm->run();
}

void showButton(QorDialog *dialog, const char *name, bool shown) {
    if (QWidget *button = dialog->findItem(QString::fromUtf8(name))) {
        // Visibility and enabled state move together, so a hidden button is also disabled.
        button->setVisible(shown);
        button->setEnabled(shown);
    }
}

void removeRow(htable *table, int row) {
    const int rows = table->rowCount();
    // A row outside the table leaves it untouched.
    if (row < 0 || row >= rows)
        return;
    std::vector<int> order(static_cast<std::size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    order.erase(order.begin() + row);
    // The row is moved to the end and the count then shrinks by one, which drops it. For example,
    // with 4 rows and row 1 the order is 0, 2, 3, 1 and three rows remain.
    order.push_back(row);
    table->reorderRows(order);
    table->setRowCount(rows - 1);
}

int fittedWidth(const htable *table, int column, int minimum) {
    const QFontMetrics metrics(table->font());
    int widest = 0;
    for (int r = 0; r < table->rowCount(); ++r)
        widest = std::max(widest, metrics.horizontalAdvance(table->effectiveCellText(r, column)));
    // For example, widest text 80 and cell margin 2 give 80 + 8 + 4 = 92, so a minimum of 100
    // wins. An empty table gives the padding alone or the minimum.
    return std::max(minimum, widest + 4 * table->cellMargin() + 4);
}

void resetColours(htable *table) {
    const QColor normal = table->palette().color(QPalette::Text);
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            table->setCellForeground(r, c, normal);
    table->redrawAll();
}

} // namespace tal::smaunits
