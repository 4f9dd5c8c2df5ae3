// The basin setup window: the current basin model as one table, a row per element with its
// name, kind, downstream element, loss, transform and routing method and description. Edits
// stay in the table until OK, Apply or File Save, which write them in two passes (names, new
// elements, descriptions and methods first, then the downstream links) and save the basin
// file. Delete removes an element at once. Its menus open the basin model commands and the
// launchers of the method editors.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <memory>
#include <string>
#include <vector>

namespace tal {

class BasinManager;
class HydrologicElement;
class TalTable;
class TalTextitem;

namespace basined {

class BasinSetupDialog : public QorDialog {
    Q_OBJECT
public:
    // Loads "bmSetupDialog" from "BasinDictionary".
    explicit BasinSetupDialog(QWidget *leader = nullptr);
    ~BasinSetupDialog() override;

    void open() override;
    void close() override;
    bool isModified() const override;
    int applyChanges() override { return apply(); }

    // 0 applied, -1 a rename was refused.
    int apply();
    void ok();
    void cancel();
    void fileSave();
    void insertRow();
    void deleteRow();
    // Opens the editor of the selected row's element.
    void editElement();
    void sortByColumn(int column);
    // The user's choice in a choice cell, as the shared pop-down reports it.
    void chooseCell(int row, int column, const std::string &text);
    // A choice cell's edit ended (its type choice locks the row's cells for the kind).
    void choiceEnded(int row, int column);
    // Selects a row, as a click in it does.
    void selectRow(int row);
    int selectedRow() const;

    TalTable *table() const { return table_; }
    // The window's basin model (by name; null once it is closed).
    BasinManager *basin() const;

    // What the window observes tells it.
    void refill(const HydrologicElement *leaving = nullptr);
    void elementRenaming(const std::string &oldName, const std::string &newName);
    void basinClosed();
    void basinOpened();
    void projectGone();

private:
    class BasinWatch;
    class ProjectWatch;
    class ProjectListWatch;
    class RowWatch;

    void fillTable(const HydrologicElement *leaving);
    void setRowLocks(int row, int kind);
    void resetMethodCells(int row);
    void rowSelected(int row);
    void watchBasin();
    void watchElement(HydrologicElement *element);
    void commitEdit();
    void setChoiceCell(int row, int column, const std::vector<std::string> &choices,
                       const std::string &text);
    bool cellChanged(int row, int column) const;
    void clearChanged(int row, int column);
    // Whether anything but the row's own cells (and its description) holds unapplied edits;
    // row -1: anything at all.
    bool modifiedBeside(int row) const;
    // Refuses, before anything is written, a row whose name another row or an element that
    // keeps its name already has: its row is selected, the duplicate note shown, -1 answered.
    int checkRowNames(const BasinManager *basin);

    TalTable *table_ = nullptr;
    TalTextitem *idText_ = nullptr;
    TalTextitem *descText_ = nullptr;
    TalTextitem *elementDescText_ = nullptr;
    std::string basinName_;
    int shownRow_ = -1;
    std::unique_ptr<BasinWatch> basinWatch_;
    std::unique_ptr<ProjectWatch> projectWatch_;
    std::unique_ptr<ProjectListWatch> projectListWatch_;
    std::vector<std::unique_ptr<RowWatch>> rowWatches_;
};

} // namespace basined
} // namespace tal
