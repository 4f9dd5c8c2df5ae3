// The dialogs the soil-moisture-unit editor opens: add a unit under a new name, copy a unit
// under a new name, delete a unit, and the monthly evapotranspiration-in-tension-zone flags of
// every unit. None writes the units file: the editor's apply or the project's save does.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <memory>
#include <string>

namespace tal {

class SoilMoistureUnitList;
class TalTable;

// Holds the project's unit list without owning it: null once the list is gone.
class SmaUnitListLink {
public:
    SmaUnitListLink();
    ~SmaUnitListLink();
    void link(SoilMoistureUnitList *list);
    SoilMoistureUnitList *linked() const;

private:
    class Observer;
    std::unique_ptr<Observer> observer_;
};

class BmSmaUnitAddDialog : public QorDialog {
    Q_OBJECT
public:
    explicit BmSmaUnitAddDialog(QWidget *leader = nullptr);
    void open() override;
    void close() override;
    // Adds a unit of the typed name (an existing name, in any letter case, adds nothing) and
    // empties the field.
    int addNamedUnit();

private:
    SmaUnitListLink list_;
};

class BmSmaUnitCopyDialog : public QorDialog {
    Q_OBJECT
public:
    explicit BmSmaUnitCopyDialog(QWidget *leader = nullptr);
    // Does not open when the list holds no unit.
    void open() override;
    void close() override;
    int copyNamedUnit();

private:
    SmaUnitListLink list_;
};

class BmSmaUnitDeleteDialog : public QorDialog {
    Q_OBJECT
public:
    explicit BmSmaUnitDeleteDialog(QWidget *leader = nullptr);
    void open() override;
    void close() override;
    TalTable *table() const;
    // Asks, then deletes the unit of the selected row.
    int deleteSelectedUnit();

private:
    void setupColumns();
    void fillRows();
    SmaUnitListLink list_;
};

class BmSmaUnitETDialog : public QorDialog {
    Q_OBJECT
public:
    explicit BmSmaUnitETDialog(QWidget *leader = nullptr);
    void open() override;
    // With changes, asks whether to keep them first.
    void close() override;
    bool isModified() const override;
    int applyChanges() override;
    TalTable *table() const;
    int writeBack();

private:
    void setupColumns();
    void fillRows();
    void makeRow(int row);
    SmaUnitListLink list_;
    bool closing_ = false;
};

} // namespace tal
