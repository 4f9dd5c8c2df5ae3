// The three kinds of project models (basin, meteorologic and control models) as the model
// dialogs see them: one table of texts and one set of project
// operations chosen by kind, so that the dialogs of the three kinds are one code.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace tal {

class Project;
class ProjectComponent;
class TalMainDialog;
struct ModelListEntry;

enum class ModelKindCode { Basin = 1, Met = 2, Control = 3 };

struct ModelKindTexts {
    ModelKindCode kind;
    int listKind;         // the main window's list of the kind
    int category;         // the category flags of the kind's dialogs
    const char *prefix;   // "Basin", "Precip", "Control": the items' names
    const char *windowName; // the kind's editor window
    const char *idHeading;  // the selection table's name column
    const char *idDialogName;
    const char *idKey;
    const char *idTitle;
    const char *saveHeading; // the save-as table's name column
    const char *deleteHeading;
    const char *emptySaveName;
    const char *emptyNewName;
    const char *emptyRename;
    const char *duplicateRename;
    const char *notFound;
    const char *usedTitle, *used1, *used2, *used3;
    const char *descriptionLabel;
    const char *extension;
    const char *what; // "basin model", ... in the program's own notes
};

const ModelKindTexts &modelKindTexts(ModelKindCode kind);

// The project's operations on the current model of a kind.
std::vector<ModelListEntry> &modelList(Project &project, ModelKindCode kind);
ProjectComponent *currentModel(Project &project, ModelKindCode kind);
std::string currentModelName(Project *project, ModelKindCode kind);
ProjectComponent *openModelByName(Project &project, ModelKindCode kind, const std::string &name);
ProjectComponent *newModel(Project &project, ModelKindCode kind, const std::string &name,
                           const std::string &description);
ProjectComponent *copyModel(Project &project, ModelKindCode kind, const std::string &newName);
int renameModel(Project &project, ModelKindCode kind, const std::string &newName);
int setModelDescription(Project &project, ModelKindCode kind, const std::string &text);
void closeModel(Project &project, ModelKindCode kind);
int saveModel(Project &project, ModelKindCode kind);
int deleteModel(Project &project, ModelKindCode kind, const std::string &name);
bool isNewModelName(const Project &project, ModelKindCode kind, const std::string &name);
std::string defaultModelName(const Project &project, ModelKindCode kind);
bool isModelUsed(Project &project, ModelKindCode kind, const std::string &name);
bool isModelModified(const Project &project, ModelKindCode kind);

// Settles the open windows of the kind before its current model closes or changes: their
// edits are saved, forgotten or the change is cancelled (false).
bool settleModelWindows(ModelKindCode kind, QWidget *over);

} // namespace tal
