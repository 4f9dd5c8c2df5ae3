// PairedDataManager: the project's paired-data tables by type and name, and the .pdata file
// that describes them; the current project's manager and its look-ups.
#pragma once

#include "tal/paireddata/PairedDataTable.h"
#include "tal/core/ProjectComponent.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace tal {

class PairedDataManager;

using PairedDataTableList = std::vector<std::unique_ptr<PairedDataTable>>;

// An observer of the manager that wants to hear of tables coming and going.
class PairedDataManagerObserver : public ComponentObserver {
public:
    explicit PairedDataManagerObserver(PairedDataManager *manager);
    virtual void tableAdded(PairedDataTable *table) {}
    // Sent before the table is deleted, while it can still be looked at.
    virtual void tableDeleting(PairedDataTable *table) {}
};

class PairedDataManager : public ProjectComponent {
public:
    // Reads the project's paired-data file; project is not owned (null: no project, no file).
    explicit PairedDataManager(const ProjectComponent *project);
    // Writes the file first when something changed.
    ~PairedDataManager() override;

    // The text of a type in the manager's messages ("stage-flow" ...), "" for an unknown one.
    static std::string typeText(int type);

    // The table of that type whose name equals the given one ignoring case; null when none.
    PairedDataTable *getTable(const std::string &name, int type) const;
    // A new table at the end of its type's list; null (with an error notice) for an empty
    // name, a name the type already uses (any case) or an unknown type.
    PairedDataTable *addTable(const std::string &name, int type);
    // 0 deleted; -1 (with a note) when there is no such table.
    int deleteTable(const std::string &name, int type);
    // "Table %d" with the smallest number from 1 to 998 that the type does not use; "" when
    // all are used.
    std::string makeUniqueName(int type) const;
    // The type's list and its type text; null, "" and an error notice for an unknown type.
    const PairedDataTableList *tablesOfType(int type, std::string &text) const;

    // Its own flag or any table's.
    int isModified() const;
    void setModified(int flag) { modelDirty_ = flag; }
    // The project's paired-data file: directory of the current project, name of the project.
    std::string filePath() const;

    // Writes the file when modified; 0 when nothing had changed.
    int write();
    // 0 or -1.
    int writeFile(const std::string &path);
    // 0 (read, or no file) or -1.
    int readFile();

private:
    PairedDataTableList *listOf(int type);
    const PairedDataTableList *listOf(int type) const;
    // Whether the file at path may be replaced: not when it is the file that could not be
    // read, which still holds the tables the user had.
    bool mayReplace(const std::string &path) const;

    const ProjectComponent *project_;
    std::array<PairedDataTableList, kPairedDataTypeCount> tables_;
    std::string unreadPath_;
};

// The current project's manager (not owned; the project sets it when it becomes current and
// clears it when it stops being current). Null without a project.
PairedDataManager *currentPairedDataManager();
void setCurrentPairedDataManager(PairedDataManager *manager);

// Tables of the current project by name; null when there is none or no manager.
PairedDataTable *findCurrentTable(const std::string &name, int type);
PairedDataTable *findCurrentUnitHydrograph(const std::string &name);
PairedDataTable *findCurrentSGraph(const std::string &name);
PairedDataTable *findCurrentStageFlowTable(const std::string &name);
PairedDataTable *findCurrentStorageOutflowTable(const std::string &name);
PairedDataTable *findCurrentElevationAreaTable(const std::string &name);
PairedDataTable *findCurrentElevationStorageTable(const std::string &name);
PairedDataTable *findCurrentInflowDiversionTable(const std::string &name);
PairedDataTable *findCurrentDistanceElevationTable(const std::string &name);
// The current project's table of that name and type, added when missing; null without a
// manager or when it cannot be added.
PairedDataTable *findOrAddCurrentTable(const std::string &name, int type);

} // namespace tal
