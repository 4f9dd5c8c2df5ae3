// The soil-moisture-unit editor: every unit of the project's list in one table, one notebook
// page per storage zone choosing the columns shown. It follows the list while open (units
// added, copied or deleted elsewhere appear or vanish at once) and opens the add, copy, delete
// and evapotranspiration dialogs.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <memory>
#include <string>

namespace tal {

class SoilMoistureUnit;
class SoilMoistureUnitList;
class TalTable;

class BmSmaUnitEditorDialog : public QorDialog {
    Q_OBJECT
public:
    // The zones of the notebook, in page order.
    enum Page { kCanopy, kSurface, kSoilProfile, kGroundwater1, kGroundwater2, kPageCount };
    static constexpr int kColumnCount = 13;

    explicit BmSmaUnitEditorDialog(QWidget *leader = nullptr);
    ~BmSmaUnitEditorDialog() override;

    void open() override;
    void close() override;
    bool isModified() const override;
    int applyChanges() override;

    TalTable *table() const;
    // The list the editor shows: the current project's while the editor is closed, the one it
    // observes while open (null once that list is gone).
    SoilMoistureUnitList *unitList() const;

    // Shows column 0 and the page's columns only; the ET button only on the soil profile page.
    void showPageColumns(int page);
    int addUnit();
    int copyUnit();
    int deleteUnit();
    int editET();
    int sortUnits(int direction);

    // What the observer of the list answers.
    void refreshUnits();
    void removeUnitRow(const std::string &name);
    void unitSystemChanged();

private:
    class Observer;
    void setupColumns();
    void fillRows();
    void makeRow(int row);
    void clearTable();
    void writeBack();
    // Before a unit command: with edits pending asks whether to save them; true when saved or
    // nothing was pending, false when the user declined.
    bool saveBeforeUnitCommand();
    std::unique_ptr<Observer> observer_;
    bool closing_ = false;
};

// Opens the editor (an open one is raised). Without a project nothing opens and a note says
// why; null then.
QorDialog *openSoilMoistureUnitEditor(QWidget *over = nullptr);
// Installs the opener of "bmSmaUnitEditorDialog" for the windows that open it by name.
void installSoilMoistureUnitWindows();

} // namespace tal
