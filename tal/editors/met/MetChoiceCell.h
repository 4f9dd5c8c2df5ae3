// The choice cell of the meteorologic pages' tables (a subbasin's gage, a subbasin's ET zone):
// a pop-down of fixed choices that marks a changed choice in the modified colour.
#pragma once

#include "tal/widgets/htable.h"

#include <string>
#include <vector>

namespace tal {

class MetChoiceCell : public htablePopdownCell {
public:
    explicit MetChoiceCell(htable *table);
    std::unique_ptr<htableCell> clone(htable *table) const override;
    int beginEdit(int row, int column, int flag, const QRect &rect) override;
    int endEdit(int row, int column) override;

    void setChoiceTexts(const std::vector<std::string> &choices);
    std::vector<std::string> choiceTexts() const;
    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }

private:
    QString before_;
    bool modified_ = false;
};

} // namespace tal
