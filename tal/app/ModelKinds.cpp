// The kinds of project models: their texts and the project's operations by kind.
#include "tal/app/ModelKinds.h"

#include "tal/basin/BasinManager.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/Project.h"
#include "tal/widgets/QorDialog.h"
#include "tal/widgets/talGlobal.h"

namespace tal {

namespace {

// One row per kind, in the enum's order. modelKindTexts picks a row by the kind's value minus one,
// so the rows must stay in the order Basin, Met, Control. The second field, the main window's list
// kind, runs 1, 2, 3 in step with them.
const ModelKindTexts kTexts[] = {
    {ModelKindCode::Basin, 1, kCategoryBasin, "Basin", "smViewDialog", "Basin ID", "basinIdDialog", "basin",
     "TAL * Basin Model * Open", "Basin Name", "Basin Model", "Must have a name for the new Basin Model.",
     "Basin Manager must have a name.\n Enter a basin name.", "Must enter a new basin name.",
     "Duplicate basin name.  Use different name.",
     "Basin name not found in project.  Re-enter basin name.", "Delete Basin Model",
     "The selected Basin is used in one or more runs.", "Deleting the Basin will delete the computed results.",
     "Do you wish to delete the Basin?", "Basin Description :", ".basin", "basin model"},
    {ModelKindCode::Met, 2, kCategoryMet, "Precip", "mmMetModelDialog", "Met Model ID", "precipIdDialog", "precip",
     "TAL * Meteorologic Model * Open", "Meteorologic Model", "Meteorologic Model",
     "Must have a name for the new Meteorologic Model.",
     "Precipitation Manager must have a name.\n Enter a precip name.", "Must enter a new precip name.",
     "Duplicate precip name.  Use different name.",
     "Precip name not found in project.  Re-enter precip name.", "Delete Meteorologic Model",
     "The selected Met Model is used in one or more runs.",
     "Deleting the Met Model will delete the computed results.", "Do you wish to delete the Met Model?",
     "Precip Description :", ".met", "meteorologic model"},
    {ModelKindCode::Control, 3, kCategoryControl, "Control", "csControlSpecsDialog", "Control ID",
     "controlIdDialog", "control", "TAL * Control Specifications * Open", "Control Spec",
     "Control Specifications", "Must specify name for new Control Spec.",
     "Control Specifications must have a name.\n Enter a control specs name.",
     "Must enter a new control specs name.", "Duplicate control specs name.  Use different name.",
     "Control specs name not found in project.  Re-enter control specs name.",
     "Delete Control Specifications", "The selected Control Spec is used in one or more runs.",
     "Deleting the Control Spec will delete the computed results.",
     "Do you wish to delete the Control Specification?", "Control Description :", ".control",
     "control specifications"},
};

} // namespace

// Maps the kind to a row by its value minus one: Basin (1) gives row 0, Met (2) row 1 and Control
// (3) row 2. The kind must be one of the three enumerators, because the index is not checked
// against the table's size.
const ModelKindTexts &modelKindTexts(ModelKindCode kind) { return kTexts[static_cast<int>(kind) - 1]; }

// Control breaks out of the switch and falls to the return after it. Any value that is not listed
// does the same, so every kind other than Basin and Met gets the control list. The dispatchers
// below follow the same pattern.
std::vector<ModelListEntry> &modelList(Project &project, ModelKindCode kind) {
    switch (kind) {
    case ModelKindCode::Basin:
        return project.basinList();
    case ModelKindCode::Met:
        return project.metList();
    case ModelKindCode::Control:
        break;
    }
    return project.controlList();
}

// Hands back whatever the project holds as its current model of the kind; no model is opened here.
ProjectComponent *currentModel(Project &project, ModelKindCode kind) {
    switch (kind) {
    case ModelKindCode::Basin:
        return project.currentBasinModel();
    case ModelKindCode::Met:
        return project.currentMetModel();
    case ModelKindCode::Control:
        break;
    }
    return project.currentControlSpecs();
}

// The project may be null here, unlike in the other operations. An empty string stands for both a
// missing project and no current model.
std::string currentModelName(Project *project, ModelKindCode kind) {
    ProjectComponent *model = project ? currentModel(*project, kind) : nullptr;
    return model ? model->name() : std::string();
}

// The ModelList openers treat a null result of the project's open calls as a failed read.
ProjectComponent *openModelByName(Project &project, ModelKindCode kind, const std::string &name) {
    switch (kind) {
    case ModelKindCode::Basin:
        return project.openBasinModel(name);
    case ModelKindCode::Met:
        return project.openMetModel(name);
    case ModelKindCode::Control:
        break;
    }
    return project.openControlSpecs(name);
}

// Every kind passes 0 as the project maker's last argument; only the name and description vary.
ProjectComponent *newModel(Project &project, ModelKindCode kind, const std::string &name,
                           const std::string &description) {
    switch (kind) {
    case ModelKindCode::Basin:
        return project.newBasinModel(name, description, 0);
    case ModelKindCode::Met:
        return project.newMetModel(name, description, 0);
    case ModelKindCode::Control:
        break;
    }
    return project.newControlSpecs(name, description, 0);
}

// No source name is passed: only the new name and 0 reach the project's copy call.
ProjectComponent *copyModel(Project &project, ModelKindCode kind, const std::string &newName) {
    switch (kind) {
    case ModelKindCode::Basin:
        return project.copyBasinModel(newName, 0);
    case ModelKindCode::Met:
        return project.copyMetModel(newName, 0);
    case ModelKindCode::Control:
        break;
    }
    return project.copyControlSpecs(newName, 0);
}

// Returns the project's int status unchanged, so callers must read it as the project defines it.
int renameModel(Project &project, ModelKindCode kind, const std::string &newName) {
    switch (kind) {
    case ModelKindCode::Basin:
        return project.renameBasinModel(newName);
    case ModelKindCode::Met:
        return project.renameMetModel(newName);
    case ModelKindCode::Control:
        break;
    }
    return project.renameControlSpecs(newName);
}

// Like renameModel, it passes on the project's int result as it is.
int setModelDescription(Project &project, ModelKindCode kind, const std::string &text) {
    switch (kind) {
    case ModelKindCode::Basin:
        return project.setBasinModelDescription(text);
    case ModelKindCode::Met:
        return project.setMetModelDescription(text);
    case ModelKindCode::Control:
        break;
    }
    return project.setControlSpecsDescription(text);
}

// Here Control has its own case and returns. A value outside the three enumerators matches no case
// and closes nothing, unlike the other dispatchers, which fall through to the control call.
void closeModel(Project &project, ModelKindCode kind) {
    switch (kind) {
    case ModelKindCode::Basin:
        project.closeBasinModel();
        return;
    case ModelKindCode::Met:
        project.closeMetModel();
        return;
    case ModelKindCode::Control:
        project.closeControlSpecs();
        return;
    }
}

// The project's save status is returned unchanged.
int saveModel(Project &project, ModelKindCode kind) {
    switch (kind) {
    case ModelKindCode::Basin:
        return project.saveBasinModel();
    case ModelKindCode::Met:
        return project.saveMetModel();
    case ModelKindCode::Control:
        break;
    }
    return project.saveControlSpecs();
}

// Deletes by name, so the model need not be the current one.
int deleteModel(Project &project, ModelKindCode kind, const std::string &name) {
    switch (kind) {
    case ModelKindCode::Basin:
        return project.deleteBasinModel(name);
    case ModelKindCode::Met:
        return project.deleteMetModel(name);
    case ModelKindCode::Control:
        break;
    }
    return project.deleteControlSpecs(name);
}

// The project's int answer becomes a bool: any nonzero value counts as a new, unused name.
bool isNewModelName(const Project &project, ModelKindCode kind, const std::string &name) {
    switch (kind) {
    case ModelKindCode::Basin:
        return project.isNewBasinModelName(name) != 0;
    case ModelKindCode::Met:
        return project.isNewMetModelName(name) != 0;
    case ModelKindCode::Control:
        break;
    }
    return project.isNewControlSpecsName(name) != 0;
}

// The default name comes from the project, per kind, and is not checked here against the kind's
// list.
std::string defaultModelName(const Project &project, ModelKindCode kind) {
    switch (kind) {
    case ModelKindCode::Basin:
        return project.defaultBasinModelName();
    case ModelKindCode::Met:
        return project.defaultMetModelName();
    case ModelKindCode::Control:
        break;
    }
    return project.defaultControlSpecsName();
}

// A model counts as used when ordinary runs or optimization runs refer to it. The || skips the
// optimization check once ordinary runs already use it.
bool isModelUsed(Project &project, ModelKindCode kind, const std::string &name) {
    switch (kind) {
    case ModelKindCode::Basin:
        return project.isBasinModelUsedByRuns(name) || project.isBasinModelUsedByOptimizationRuns(name);
    case ModelKindCode::Met:
        return project.isMetModelUsedByRuns(name) || project.isMetModelUsedByOptimizationRuns(name);
    case ModelKindCode::Control:
        break;
    }
    return project.isControlSpecsUsedByRuns(name) || project.isControlSpecsUsedByOptimizationRuns(name);
}

// Any nonzero answer from the project counts as modified.
bool isModelModified(const Project &project, ModelKindCode kind) {
    switch (kind) {
    case ModelKindCode::Basin:
        return project.isBasinModelModified() != 0;
    case ModelKindCode::Met:
        return project.isMetModelModified() != 0;
    case ModelKindCode::Control:
        break;
    }
    return project.isControlSpecsModified() != 0;
}

// Runs the dirty check on the kind's category flags with `over` as the parent of any question.
// Only a zero result counts as settled; any other result returns false, and the caller must then
// leave the model as it is.
bool settleModelWindows(ModelKindCode kind, QWidget *over) {
    return runDirtyCheck(modelKindTexts(kind).category, over) == 0;
}

} // namespace tal
