// The reference locations window: every element of the basin model in one table with its
// latitude, longitude (packed dddmmss) and reference discharge. The rows are the elements of
// the basin model when the window opened; a row follows its element's renames, and a row
// whose element was deleted is left alone by Apply, so nothing is written to another element
// that took its name.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <memory>
#include <string>
#include <vector>

namespace tal {

class TalTable;

namespace basined {

class ReferenceLocationsDialog : public QorDialog {
    Q_OBJECT
public:
    // Loads "bmEditorDialog" from "BasinDictionary".
    explicit ReferenceLocationsDialog(QWidget *leader = nullptr);
    ~ReferenceLocationsDialog() override;

    void open() override;
    void close() override;
    bool isModified() const override;
    int applyChanges() override { return apply(); }
    // 0 when written; -1 when a value was refused (its cell selected, its note shown) and
    // nothing was written.
    int apply();
    void ok();
    void cancel();
    // 0 by name, 1 by type then name; asks first when something is modified.
    void sortRows(int byType);
    TalTable *table() const { return table_; }

    void elementRenamed(const std::string &oldName, const std::string &newName);
    void elementGone(const std::string &name);

private:
    class ElementWatch;
    class BasinWatch;

    void fill();
    int rowOf(const std::string &name) const;

    TalTable *table_ = nullptr;
    std::string basinName_;
    std::vector<std::unique_ptr<ElementWatch>> watches_;
    std::unique_ptr<BasinWatch> basinWatch_;
};

// Opens the window on the current basin model (an open one is raised); with no element, the
// note "There are no hydrologic elements in this basin model." and nothing opens.
ReferenceLocationsDialog *openReferenceLocations(QWidget *parent = nullptr);

} // namespace basined
} // namespace tal
