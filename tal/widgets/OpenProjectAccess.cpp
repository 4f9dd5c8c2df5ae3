// The current project as the save-changes check sees it.
#include "tal/widgets/OpenProjectAccess.h"

#include "tal/basin/BasinManager.h"
#include "tal/paireddata/PairedDataManager.h"
#include "tal/met/GageManager.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/widgets/QorDialog.h"

namespace tal {

namespace {

// Returns null when the project has no current model of that kind.
const ProjectComponent *currentModel(const Project &project, ModelKind kind) {
    switch (kind) {
    case ModelKind::Basin: return project.currentBasinModel();
    case ModelKind::Met: return project.currentMetModel();
    case ModelKind::Control: return project.currentControlSpecs();
    }
    return nullptr;
}

// The control kind, like any value outside the switch, gets the control list.
std::vector<ModelListEntry> &modelList(Project &project, ModelKind kind) {
    switch (kind) {
    case ModelKind::Basin: return project.basinList();
    case ModelKind::Met: return project.metList();
    case ModelKind::Control: break;
    }
    return project.controlList();
}

// A manager that is absent counts as unmodified.
bool gageDataModified() {
    const GageManager *gages = currentGageManager();
    const PairedDataManager *tables = currentPairedDataManager();
    return (gages && gages->isModified()) || (tables && tables->isModified());
}

} // namespace

// With no current project nothing is modified. The checks run in bit order and the first true one
// answers.
bool OpenProjectAccess::isModelModified(int mask) const {
    Project *project = currentProject();
    if (!project)
        return false;
    if ((mask & kCategoryBasin) && project->isBasinModelModified())
        return true;
    if ((mask & kCategoryMet) && project->isMetModelModified())
        return true;
    // The control category holds the runs as well.
    if ((mask & kCategoryControl) &&
        (project->isControlSpecsModified() || project->runManager().isModified()))
        return true;
    if ((mask & kCategoryGage) && gageDataModified())
        return true;
    // The project-wide dirty flag is consulted only when every bit is set. A mask of only the
    // basin and meteorologic bits therefore reports false for a project whose only change is
    // elsewhere.
    return mask == kCategoryAll && project->isModelDirty();
}

int OpenProjectAccess::save() {
    Project *project = currentProject();
    return project ? project->save() : 0;
}

// With no current basin model, nothing is saved and the result is 0, the same as a successful
// save. saveMetModel follows the same rule.
int OpenProjectAccess::saveBasinModel() {
    Project *project = currentProject();
    return project && project->currentBasinModel() ? project->saveBasinModel() : 0;
}

int OpenProjectAccess::saveMetModel() {
    Project *project = currentProject();
    return project && project->currentMetModel() ? project->saveMetModel() : 0;
}

int OpenProjectAccess::saveControlSpecs() {
    Project *project = currentProject();
    if (!project)
        return 0;
    // The run file is written only when the specifications saved with 0 or there were none. A
    // failing specification save returns its own code and leaves the runs unwritten.
    int result = project->currentControlSpecs() ? project->saveControlSpecs() : 0;
    if (result == 0 && project->runManager().isModified())
        result = project->runManager().writeRunFile(project->runFile(), 0);
    return result;
}

int OpenProjectAccess::saveGageData() {
    Project *project = currentProject();
    if (!project)
        return 0;
    // Both files are saved even when the gage save fails. The gage code wins when it is nonzero.
    const int gages = project->saveGages();
    const int tables = project->savePairedData();
    return gages != 0 ? gages : tables;
}

std::string OpenProjectAccess::currentModelName(ModelKind kind) const {
    const Project *project = currentProject();
    const ProjectComponent *model = project ? currentModel(*project, kind) : nullptr;
    return model ? model->name() : std::string();
}

std::string OpenProjectAccess::modelFileName(ModelKind kind, const std::string &name) const {
    Project *project = currentProject();
    if (!project)
        return {};
    // The first entry with that exact name gives the file. No match, or no project, gives "".
    for (const ModelListEntry &entry : modelList(*project, kind))
        if (entry.name == name)
            return entry.fileName;
    return {};
}

std::string OpenProjectAccess::projectDirectory() const {
    const Project *project = currentProject();
    return project ? project->projectDirectory() : std::string();
}

void OpenProjectAccess::deleteModel(ModelKind kind, const std::string &name) {
    Project *project = currentProject();
    if (!project)
        return;
    switch (kind) {
    case ModelKind::Basin: project->deleteBasinModel(name); break;
    case ModelKind::Met: project->deleteMetModel(name); break;
    case ModelKind::Control: project->deleteControlSpecs(name); break;
    }
}

// The fallback is created once and asks for the current project on every call. An
// application-given ProjectAccess, when present, takes precedence each time.
ProjectAccess &dialogProject() {
    static OpenProjectAccess current;
    TalApplication *app = TalApplication::instance();
    ProjectAccess *given = app ? app->currentProject() : nullptr;
    return given ? *given : current;
}

} // namespace tal
