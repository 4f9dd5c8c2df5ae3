// The dialogs of the project's unit hydrographs and S-graphs: the two new-record dialogs, the
// ordinates editor, the table view, the list of storage files and pathnames, and the plot of
// one table.
#pragma once

#include "tal/editors/data/DataDialogs.h"
#include "tal/widgets/QorDialog.h"

#include <memory>
#include <string>

namespace tal {

class PairedDataManager;
class TalTable;
class TalTextitem;
class htable;

// A dialog of one table: it follows the table and holds it only while the table lives.
class TableDialog : public QorDialog {
    Q_OBJECT
public:
    explicit TableDialog(QWidget *leader = nullptr);
    ~TableDialog() override;
    virtual void setTable(PairedDataTable *table);
    PairedDataTable *table() const { return link_ ? link_->table() : nullptr; }

private:
    std::unique_ptr<TableLink> link_;
    std::unique_ptr<class TableGoneWatch> watch_;
};

// The new unit hydrograph (type 1) and new S-graph (type 2) dialogs.
class NewPairedDataDialog : public QorDialog {
    Q_OBJECT
public:
    NewPairedDataDialog(int type, QWidget *leader = nullptr);
    void setManager(PairedDataManager *manager) { manager_ = manager; }
    void open() override;
    void close() override;
    // 1 made (and closed), -1 refused.
    int ok();
    PairedDataTable *createTable();
    int type() const { return type_; }

    // Minutes of an entry of the interval list (1 without one).
    static int intervalOfEntry(int position);

private:
    std::string item(const char *suffix) const;
    int type_;
    PairedDataManager *manager_ = nullptr;
    TalTextitem *idItem_;
    TalTextitem *descItem_;
};

class NewUHRecordDialog : public NewPairedDataDialog {
    Q_OBJECT
public:
    explicit NewUHRecordDialog(QWidget *leader = nullptr)
        : NewPairedDataDialog(kUnitHydrographTable, leader) {}
};

class NewSGraphDialog : public NewPairedDataDialog {
    Q_OBJECT
public:
    explicit NewSGraphDialog(QWidget *leader = nullptr)
        : NewPairedDataDialog(kSGraphTable, leader) {}
};

class GraphDataEditorDialog : public TableDialog {
    Q_OBJECT
public:
    explicit GraphDataEditorDialog(QWidget *leader = nullptr);
    void open() override;
    bool isModified() const override;
    int applyChanges() override { return apply() == 0 ? 0 : 1; }
    // 1 nothing to do, 0 stored, below 0 refused or not stored.
    int apply();
    void ok();
    void plot();
    TalTable *dataTable() const { return data_; }
    // Appends one empty row when at most one row has an empty value column.
    void growRows();

protected:
    // The frame's close asks before it drops edits.
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    // Check every row, then store; 0 stored, -1 refused (with its notice) or not stored.
    int storeFlows(PairedDataTable &t);
    int storeCurve(PairedDataTable &t);
    void writeEmptyRow(int row);
    TalTable *data_;
    TalTextitem *idItem_;
    TalTextitem *descItem_;
    int type_ = 0;
    bool growing_ = false;
};

class PairedDataViewDialog : public TableDialog {
    Q_OBJECT
public:
    explicit PairedDataViewDialog(QWidget *leader = nullptr);
    void open() override;
    TalTable *dataTable() const { return data_; }

private:
    TalTable *data_;
};

// The list of the type's tables with their pathnames and files; it follows tables added and
// deleted while it is open.
class PairedDataPathnameListDialog : public QorDialog {
    Q_OBJECT
public:
    explicit PairedDataPathnameListDialog(QWidget *leader = nullptr);
    ~PairedDataPathnameListDialog() override;
    void setManager(PairedDataManager *manager) { manager_ = manager; }
    void setType(int type) { type_ = type; }
    void open() override;
    bool isModified() const override { return false; }
    void showColumns();
    htable *table() const { return table_; }

private:
    class Watch;
    // One row per table of the type, leaving out the one about to be deleted.
    void fillRows(const PairedDataTable *leaving = nullptr);
    PairedDataManager *manager_ = nullptr;
    int type_ = kUnitHydrographTable;
    htable *table_;
    std::unique_ptr<Watch> watch_;
};

// The clock text of i steps of m minutes from midnight ("24:00" for 0, then "00:15" ...).
std::string unitHydrographTime(int step, int minutes);

// Plots the table in the graphs' paired-data plot, keyed by its name (an open one is raised).
void openPairedDataPlot(PairedDataTable *table);

} // namespace tal
