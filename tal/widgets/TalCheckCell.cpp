// The flipping check-mark cell.
#include "tal/widgets/TalCheckCell.h"

#include <QCheckBox>

namespace tal {

std::unique_ptr<htableCell> TalCheckCell::clone(htable *table) const {
    return std::make_unique<TalCheckCell>(table);
}

int TalCheckCell::beginEdit(int row, int column, int, const QRect &rect) {
    // Returns 0, starting no edit, when the editor item is not a check box.
    auto *check = qobject_cast<QCheckBox *>(editorItem());
    if (!check)
        return 0;
    check->setChecked(table()->effectiveCellText(row, column) != QLatin1String("True"));
    check->setGeometry(rect);
    check->show();
    // Raised and focused so the mark sits above the cell and takes the keys at once.
    check->raise();
    check->setFocus(Qt::OtherFocusReason);
    return 1;
}

} // namespace tal
