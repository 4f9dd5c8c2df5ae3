// The check-mark cell that flips as its edit begins: the mark shown over the cell is already
// the opposite of the cell's value, and ending the edit writes it ("True" or "False").
#pragma once

#include "tal/widgets/htable.h"

namespace tal {

class TalCheckCell : public htableCheckCell {
public:
    explicit TalCheckCell(htable *table) : htableCheckCell(table) {}
    std::unique_ptr<htableCell> clone(htable *table) const override;
    // Only the cell's text decides: exactly "True" starts the mark off, anything else on.
    int beginEdit(int row, int column, int flag, const QRect &rect) override;
};

} // namespace tal
