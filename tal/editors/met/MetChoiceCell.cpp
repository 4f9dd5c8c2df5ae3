// The choice cell of the meteorologic pages' tables.
#include "tal/editors/met/MetChoiceCell.h"

#include "tal/widgets/TalTextitem.h"

#include <QComboBox>

namespace tal {

MetChoiceCell::MetChoiceCell(htable *table) : htablePopdownCell(table) {
    // Picking an entry ends the edit at once, as the user expects of a choice.
    QComboBox *box = sharedPopdown();
    // The property marks a combo box already wired, so each box gets only one connection however
    // many cells share it; the lambda keeps the table of the cell that wired it.
    if (box && !box->property("endsEditOnChoice").toBool()) {
        box->setProperty("endsEditOnChoice", true);
        QObject::connect(box, &QComboBox::activated, box, [table](int) { table->endEdit(); });
    }
}

// Only the choice list is copied to the new cell bound to the given table.
std::unique_ptr<htableCell> MetChoiceCell::clone(htable *table) const {
    auto copy = std::make_unique<MetChoiceCell>(table);
    copy->setChoices(choices());
    return copy;
}

int MetChoiceCell::beginEdit(int row, int column, int flag, const QRect &rect) {
    // The text before editing is kept so endEdit can tell a real change from re-picking the same
    // entry.
    before_ = table()->effectiveCellText(row, column);
    return htablePopdownCell::beginEdit(row, column, flag, rect);
}

int MetChoiceCell::endEdit(int row, int column) {
    const int result = htablePopdownCell::endEdit(row, column);
    // Once set, modified_ stays true even if a later edit restores the old text.
    if (table()->effectiveCellText(row, column) != before_) {
        modified_ = true;
        table()->setCellForeground(row, column, modifiedColour());
    }
    return result;
}

void MetChoiceCell::setChoiceTexts(const std::vector<std::string> &choices) {
    QStringList list;
    for (const std::string &c : choices)
        list << QString::fromStdString(c);
    setChoices(list);
}

std::vector<std::string> MetChoiceCell::choiceTexts() const {
    std::vector<std::string> out;
    // A cell with no choice list gives an empty vector.
    if (choices())
        for (const QString &c : *choices())
            out.push_back(c.toStdString());
    return out;
}

} // namespace tal
