// The current project and the lists that exist once per current project: gages, paired-data
// tables and soil moisture units; their look-ups by name and the saving of their files.
#include "tal/project/ProjectAccess.h"

#include "tal/basin/CurrentProject.h"
#include "tal/paireddata/PairedDataManager.h"
#include "tal/paireddata/PairedDataTable.h"
#include "tal/met/Gage.h"
#include "tal/met/GageManager.h"
#include "tal/methods/SoilMoistureUnitList.h"
#include "tal/project/Project.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace tal {

namespace {

// The basin model finds its flow gages through this.
class ProjectFlowGages : public CurrentProjectServices {
public:
    // Forwards to the free look-up below, so it answers from whichever gage manager is current at
    // call time, and returns null when no project is current.
    FlowGage *findFlowGage(const std::string &name) override {
        return findCurrentProjectFlowGage(name);
    }
};

// One instance serves the whole program. The three managers are owned here and exist only while a
// project is set: setCurrentProject makes them and clearCurrentProject destroys them.
struct CurrentState {
    Project *project = nullptr;
    std::unique_ptr<GageManager> gages;
    std::unique_ptr<PairedDataManager> pairedData;
    std::unique_ptr<SoilMoistureUnitList> soilMoisture;
    ProjectFlowGages flowGages;
};

// The state is a function-local static, so it is built on first use rather than at program start.
CurrentState &current() {
    static CurrentState state;
    return state;
}

// A missing file, or one that cannot be removed, is not an error for the callers. The error code
// is discarded so nothing throws.
void removeIfPresent(const std::string &path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Returns raw pointers into the manager's tables, which stay valid only until the manager or its
// tables change. The list is empty when no project is current or the type has no tables.
std::vector<PairedDataTable *> tablesOf(int type) {
    std::vector<PairedDataTable *> list;
    PairedDataManager *manager = current().pairedData.get();
    std::string text;
    if (const PairedDataTableList *tables = manager ? manager->tablesOfType(type, text) : nullptr)
        for (const auto &table : *tables)
            list.push_back(table.get());
    return list;
}

} // namespace

void setCurrentProject(Project *project) {
    CurrentState &state = current();
    // Switching projects frees the previous project's managers before any are made for the new
    // one. Setting the same project again skips this and keeps them.
    if (state.project && state.project != project)
        clearCurrentProject(state.project);
    state.project = project;
    if (!project)
        return;
    // Each manager is made only when none exists, so a second call with the same project neither
    // rebuilds it nor loses its lists.
    if (!state.gages) {
        state.gages = std::make_unique<GageManager>(project);
        setCurrentGageManager(state.gages.get());
    }
    if (!state.pairedData) {
        state.pairedData = std::make_unique<PairedDataManager>(project);
        setCurrentPairedDataManager(state.pairedData.get());
    }
    if (!state.soilMoisture) {
        state.soilMoisture = std::make_unique<SoilMoistureUnitList>(project->name(), 1,
                                                                    project->projectDirectory());
        setCurrentSoilMoistureUnits(state.soilMoisture.get());
    }
    setCurrentProjectServices(&state.flowGages);
}

void clearCurrentProject(Project *project) {
    CurrentState &state = current();
    if (!project || state.project != project)
        return;
    // The pointers given to the other layers are cleared before the objects are reset, so no layer
    // is left holding a deleted manager.
    setCurrentProjectServices(nullptr);
    setCurrentGageManager(nullptr);
    setCurrentPairedDataManager(nullptr);
    setCurrentSoilMoistureUnits(nullptr);
    state.gages.reset();
    state.pairedData.reset();
    state.soilMoisture.reset();
    state.project = nullptr;
}

Project *currentProject() {
    return current().project;
}

std::vector<Gage *> currentFlowGageList() {
    std::vector<Gage *> list;
    if (GageManager *gages = current().gages.get())
        for (const auto &gage : gages->flowGages())
            list.push_back(gage.get());
    return list;
}

std::vector<PairedDataTable *> currentUnitHydrographList() {
    return tablesOf(kUnitHydrographTable);
}
std::vector<PairedDataTable *> currentSGraphList() {
    return tablesOf(kSGraphTable);
}

Gage *findCurrentProjectFlowGage(const std::string &name) {
    GageManager *gages = current().gages.get();
    return gages ? gages->findGage(name, kFlowGage) : nullptr;
}

std::string versionText() {
    const std::string version = "1.0";
    const std::string qualifier;
    return qualifier.empty() ? version : version + " " + qualifier;
}

std::string versionWithDateText() {
    return versionText() + " (13 Dec 2026)";
}

// ---- the project's own lists ----

int Project::saveGages() {
    // Only the current project has these lists. For any other project the save does nothing and
    // reports success.
    GageManager *gages = current().project == this ? current().gages.get() : nullptr;
    if (!gages)
        return 0;
    const int result = gages->save();
    // An empty gage list leaves no file behind: any file written by this save or an earlier one is
    // deleted.
    if (gages->flowGages().empty() && gages->precipitationGages().empty())
        removeIfPresent(gages->filePath());
    // Only a negative result is passed on as a failure; any other value becomes 0.
    return result < 0 ? result : 0;
}

int Project::savePairedData() {
    PairedDataManager *manager = current().project == this ? current().pairedData.get() : nullptr;
    if (!manager)
        return 0;
    const int result = manager->write();
    bool empty = true;
    // Type codes run from 1 to kPairedDataTypeCount, and the file is removed only if no type has a
    // table. For example, with one unit hydrograph table the file stays.
    for (int type = 1; type <= kPairedDataTypeCount; ++type)
        if (!tablesOf(type).empty())
            empty = false;
    if (empty)
        removeIfPresent(manager->filePath());
    return result < 0 ? result : 0;
}

int Project::saveSoilMoistureUnits() {
    SoilMoistureUnitList *units =
        current().project == this ? current().soilMoisture.get() : nullptr;
    if (!units)
        return 0;
    const int result = units->save();
    // The same rule as for the gages applies: with no units, no file is kept.
    if (units->unitCount() == 0)
        removeIfPresent(units->path());
    return result < 0 ? result : 0;
}

} // namespace tal
