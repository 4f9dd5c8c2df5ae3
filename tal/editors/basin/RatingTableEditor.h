// The rating table editor: the stage-discharge table of one element of the basin model, both
// columns ascending. The element list moves to any other element (asking first about unapplied
// changes); Delete removes the element's table at once; Plot draws the rating curve.
//
// The editor keeps element names, never pointers: every use looks the element up in the
// current basin model. It observes the basin model: an element deleted or renamed elsewhere
// leaves or renames its entry; when the shown one goes, the editor shows the first element
// left, or closes when none is left.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <memory>
#include <string>
#include <vector>

namespace tal {

class HydrologicElement;
class TalComboboxPopdown;
class TalTable;

namespace basined {

class RatingTableEditor : public QorDialog {
    Q_OBJECT
public:
    // Loads "beRatingTableDialog" from "BasinDictionary".
    explicit RatingTableEditor(QWidget *leader = nullptr);
    ~RatingTableEditor() override;

    // Before open: the element shown first (else the first of the basin model).
    void setCurrentElement(const std::string &name) { current_ = name; }
    HydrologicElement *currentElement() const;
    const std::string &currentName() const { return current_; }

    void open() override;
    void close() override;
    bool isModified() const override;
    int applyChanges() override { return apply(true) == 0 ? 0 : 1; }

    // 0 when written (or nothing to write), -1 when refused; ask: the question first.
    int apply(bool ask);
    void ok();
    // The element list's choice.
    void chooseElement(const std::string &name);
    void deleteTable();
    void insertRow();
    void deleteRow();
    void plot();
    // A stage cell edit ended: the table keeps two empty rows.
    void cellEdited();

    TalTable *table() const { return table_; }

    // The basin model told of an element deleted, renamed or the model gone.
    void elementsChanged();
    void elementRenamed(const std::string &oldName, const std::string &newName);

private:
    class BasinWatch;
    class ElementWatch;

    void fillList();
    void fillTable();
    void emptyRow(int row);
    void watchCurrent();

    TalTable *table_ = nullptr;
    TalComboboxPopdown *list_ = nullptr;
    std::string basinName_;
    std::string current_;
    bool guard_ = false;
    bool filling_ = false;
    std::unique_ptr<BasinWatch> basinWatch_;
    std::vector<std::unique_ptr<ElementWatch>> elementWatches_;
};

// Opens the editor on the element (an open editor for it is raised).
RatingTableEditor *openRatingTableEditor(const std::string &element, QWidget *parent = nullptr);

} // namespace basined
} // namespace tal
