// The managers of the project's gages and of its unit hydrographs and S-graphs: one window
// (the "gageListDialog" layout) listing the items of one type by name, interval and
// description, with the file and pathname of the selected item and the commands that open the
// item's other windows. DataListDialog holds what both share; GageListDialog lists gages and
// PairedDataListDialog paired-data tables.
#pragma once

#include "tal/editors/data/DataDialogs.h"
#include "tal/widgets/EditorObserver.h"
#include "tal/widgets/QorDialog.h"
#include "tal/widgets/TalTable.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tal {

class PairedDataManager;
class TalTable;
class TalTextitem;

class DataListDialog : public QorDialog {
    Q_OBJECT
public:
    explicit DataListDialog(QWidget *leader = nullptr);

    TalTable *table() const { return table_; }
    TalTextitem *fileItem() const { return fileItem_; }
    TalTextitem *pathItem() const { return pathItem_; }

    // Data commands on (the item's values are in the project's file): edit data enabled and
    // edit source disabled; off the reverse.
    void setEditMenu(bool dataCommandsOn);
    // The name of the selected row after the cell edit in progress is ended; "" without one.
    std::string selectedName();
    // Selects the row as a user does (the selection notice included).
    void selectRow(int row);
    bool isModified() const override;

    // The commands of the menus.
    virtual void editData() = 0;
    virtual void editSource() = 0;
    virtual void editLocations() {}
    virtual void addItem() = 0;
    virtual void deleteItem() = 0;
    virtual void viewGraph() = 0;
    virtual void viewTable() = 0;
    virtual void viewPathnames() = 0;

protected:
    // Fills the file and path items for the selected row.
    virtual void rowSelected(int row) = 0;
    // Writes row r: the texts of its cells, each also its stored text.
    void writeRow(int row, const std::vector<std::string> &texts);
    // Appends a row unless one of that name is listed.
    bool appendRow(const std::vector<std::string> &texts);
    // Removes the row of the name; empties the file and path items when it was selected.
    void removeRow(const std::string &name);
    void setSelectedTexts(const std::string &file, const std::string &path);
    int descriptionColumn() const { return table_->columnCount() - 1; }
    // The rows whose description cell is modified, with their names.
    std::vector<std::pair<int, std::string>> modifiedDescriptions() const;
    // Gives each modified description to its item through setOne (false: no item of that
    // name); a row without one is told with the notice (a format with one %s for the name)
    // and kept. 0, or -1 when a row named no item.
    int applyDescriptions(const char *missingNotice,
                          const std::function<bool(const std::string &name, const std::string &text)> &setOne);

private:
    TalTable *table_;
    TalTextitem *fileItem_;
    TalTextitem *pathItem_;
};

// The gage manager of one type (1 discharge, 2 precipitation).
class GageListDialog : public DataListDialog {
    Q_OBJECT
public:
    explicit GageListDialog(QWidget *leader = nullptr);
    ~GageListDialog() override;

    void setGageType(int type) { gageType_ = type; }
    int gageType() const { return gageType_; }
    void setManager(GageManager *manager);
    GageManager *manager() const;

    void open() override;
    void close() override;
    int applyChanges() override;

    void editData() override;
    void editSource() override;
    void editLocations() override;
    void addItem() override;
    void deleteItem() override;
    void viewGraph() override;
    void viewTable() override;
    void viewPathnames() override;

protected:
    void rowSelected(int row) override;

private:
    Gage *selectedGage(const char *notice);
    void addGageRow(Gage *gage);
    void gageDeleted(Gage *gage);
    // Sets the modified descriptions on their gages; 0, or -1 when a row names no gage.
    int applyGageDescriptions();
    void openTimeWindow(Gage *gage, int mode);

    int gageType_ = kFlowGage;
    GageManager *pendingManager_ = nullptr;
    std::unique_ptr<GageManagerLink> managerLink_;
    std::vector<std::unique_ptr<GageLink>> rowLinks_;
};

// The unit hydrograph (type 1) or S-graph (type 2) manager.
class PairedDataListDialog : public DataListDialog {
    Q_OBJECT
public:
    explicit PairedDataListDialog(QWidget *leader = nullptr);
    ~PairedDataListDialog() override;

    void setType(int type) { type_ = type; }
    int type() const { return type_; }
    void setManager(PairedDataManager *manager) { pendingManager_ = manager; }
    PairedDataManager *manager() const;

    void open() override;
    void close() override;
    int applyChanges() override;

    void editData() override;
    void editSource() override;
    void addItem() override;
    void deleteItem() override;
    void viewGraph() override;
    void viewTable() override;
    void viewPathnames() override;

    // The interval text of a unit hydrograph's rows: "1 minute", "45 minutes", "1 hour",
    // "2 hours" (whole hours, the remainder dropped).
    static std::string intervalText(int minutes);

protected:
    void rowSelected(int row) override;

private:
    class ManagerWatch;
    PairedDataTable *selectedTable(const char *notice);
    std::vector<std::string> rowTexts(PairedDataTable *table);
    void addTableRow(PairedDataTable *table);
    void tableDeleting(PairedDataTable *table);
    void openNewRecord();
    int applyTableDescriptions();

    int type_ = kUnitHydrographTable;
    PairedDataManager *pendingManager_ = nullptr;
    std::unique_ptr<ManagerWatch> managerWatch_;
    std::vector<std::unique_ptr<TableLink>> rowLinks_;
};

} // namespace tal
