// The open project as the save-changes check sees it.
#include "tal/app/CurrentProjectAccess.h"

#include "tal/basin/BasinManager.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"

namespace tal {

// Looked up again on every call, so each member acts on whatever project is open at that moment;
// with no project list or no open project, the members fall back to false, 0, an empty string or
// doing nothing.
Project *CurrentProjectAccess::project() const {
    return projects_ ? projects_->currentProject() : nullptr;
}

bool CurrentProjectAccess::isModelModified(int mask) const {
    Project *p = project();
    if (!p)
        return false;
    // A kind counts only when its bit is set in the mask. For Control, changes to the run list
    // count as well, so a mask naming only Control answers true when only a run was added.
    return ((mask & static_cast<int>(ModelKind::Basin)) && p->isBasinModelModified()) ||
           ((mask & static_cast<int>(ModelKind::Met)) && p->isMetModelModified()) ||
           ((mask & static_cast<int>(ModelKind::Control)) &&
            (p->isControlSpecsModified() || p->runManager().isModified()));
}

int CurrentProjectAccess::save() {
    Project *p = project();
    return p ? p->save() : 0;
}

int CurrentProjectAccess::saveBasinModel() {
    Project *p = project();
    // With no current basin model there is nothing to save, and the answer is 0. That is the same
    // value after which saveControlSpecs and saveGageData go on to their next step.
    return p && p->currentBasinModel() ? p->saveBasinModel() : 0;
}

int CurrentProjectAccess::saveMetModel() {
    Project *p = project();
    return p && p->currentMetModel() ? p->saveMetModel() : 0;
}

int CurrentProjectAccess::saveControlSpecs() {
    Project *p = project();
    if (!p)
        return 0;
    int result = p->currentControlSpecs() ? p->saveControlSpecs() : 0;
    // The run file is written only when the specs answered 0 (or none were current) and the run
    // list has changed; a nonzero answer from the specs skips it and is returned.
    if (result == 0 && p->runManager().isModified())
        result = p->runManager().writeRunFile(p->runFile(), 0);
    return result;
}

int CurrentProjectAccess::saveGageData() {
    Project *p = project();
    if (!p)
        return 0;
    // Paired data is saved only after the gages answered 0; otherwise the gages' result is
    // returned unchanged.
    int result = p->saveGages();
    if (result == 0)
        result = p->savePairedData();
    return result;
}

std::string CurrentProjectAccess::currentModelName(ModelKind kind) const {
    Project *p = project();
    if (!p)
        return {};
    const ProjectComponent *model = nullptr;
    switch (kind) {
    case ModelKind::Basin:
        model = p->currentBasinModel();
        break;
    case ModelKind::Met:
        model = p->currentMetModel();
        break;
    case ModelKind::Control:
        model = p->currentControlSpecs();
        break;
    }
    return model ? model->name() : std::string();
}

std::string CurrentProjectAccess::modelFileName(ModelKind kind, const std::string &name) const {
    Project *p = project();
    if (!p)
        return {};
    // Any kind other than Basin or Met reads the control list.
    const std::vector<ModelListEntry> &list = kind == ModelKind::Basin ? p->basinList()
                                              : kind == ModelKind::Met ? p->metList()
                                                                       : p->controlList();
    // The first entry whose name matches exactly wins; no match gives an empty string.
    for (const ModelListEntry &entry : list)
        if (entry.name == name)
            return entry.fileName;
    return {};
}

std::string CurrentProjectAccess::projectDirectory() const {
    Project *p = project();
    return p ? p->projectDirectory() : std::string();
}

void CurrentProjectAccess::deleteModel(ModelKind kind, const std::string &name) {
    Project *p = project();
    if (!p)
        return;
    switch (kind) {
    case ModelKind::Basin:
        p->deleteBasinModel(name);
        break;
    case ModelKind::Met:
        p->deleteMetModel(name);
        break;
    case ModelKind::Control:
        p->deleteControlSpecs(name);
        break;
    }
}

} // namespace tal
