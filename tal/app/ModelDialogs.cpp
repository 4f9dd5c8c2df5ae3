// The model dialogs: selection, new, save as, rename and delete, for the three kinds.
#include "tal/app/ModelDialogs.h"

#include "platform/kit/Kit.h"
#include "platform/kit/Notices.h"
#include "tal/app/DialogSupport.h"
#include "tal/app/ModelWindows.h"
#include "tal/app/TalMainDialog.h"
#include "tal/core/ProjectComponent.h"
#include "tal/project/Project.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QTableWidget>
#include <QTimer>

#include <cstdio>

namespace tal {

namespace {

// Each row names a dictionary, a layout, an item in it and that item's widget class.
const LayoutItemDeclaration kModelDialogsItems{
    {"TalDictionary", "talIdDialog", "talIdTable", "QTableWidget"},
    {"TalDictionary", "talIdDialog", "talIdOkButton", "QPushButton"},
    {"TalDictionary", "talNewBasinDialog", "talNewBasinNameText", "QLineEdit"},
    {"TalDictionary", "talNewPrecipDialog", "talNewPrecipFilesText", "QLineEdit"},
    {"TalDictionary", "talNewControlDialog", "talNewControlOKButton", "QPushButton"},
    {"TalDictionary", "talSaveBasinAsDialog", "talSaveBasinListTable", "QTableWidget"},
    {"TalDictionary", "talSavePrecipAsDialog", "talSavePrecipCheckBox", "QCheckBox"},
    {"TalDictionary", "talSaveControlAsDialog", "talSaveControlToText", "QLineEdit"},
    {"TalDictionary", "talRenameBasinDialog", "talRenameBasinToText", "QLineEdit"},
    {"TalDictionary", "talRenamePrecipDialog", "talRenamePrecipDescText", "QLineEdit"},
    {"TalDictionary", "talDeleteBasinDialog", "talDeleteBasinListTable", "QTableWidget"},
    {"TalDictionary", "talDeletePrecipDialog", "talDeletePrecipNameText", "QLineEdit"},
};

// Replaces each "%s" with the prefix and copies every other character. For example,
// "talNew%sNameText" with the prefix "Basin" gives "talNewBasinNameText". A lone '%' at the end is
// copied, since p[1] is then the terminator.
std::string formatted(const char *pattern, const char *prefix) {
    std::string out;
    for (const char *p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += prefix;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Brings up the editor window of the kind's current model.
void showModelWindow(ModelKindCode kind) {
    // Without a main window, nothing is shown.
    if (TalMainDialog *main = programMainWindow())
        openModelWindow(modelKindTexts(kind).listKind, *main);
}

FieldHelpFunction helpOf(ModelKindCode kind, int family) {
    // family: 0 new, 1 save as, 2 rename, 3 delete
    static const FieldHelpFunction table[4][3] = {
        {newBasinHelp, newMetHelp, newControlHelp},
        {saveAsBasinHelp, saveAsMetHelp, saveAsControlHelp},
        {renameBasinHelp, renameMetHelp, renameControlHelp},
        {deleteBasinHelp, deleteMetHelp, deleteControlHelp},
    };
    // The family picks the row. The kind's value minus one picks the column, in the order basin,
    // met, control; Met with family 2, for instance, gives renameMetHelp.
    return table[family][static_cast<int>(kind) - 1];
}

} // namespace

// ---- the base ----

ModelDialog::ModelDialog(QWidget *leader, ModelKindCode kind) : QorDialog(leader), kind_(kind) {}

std::string ModelDialog::itemName(const char *pattern) const { return formatted(pattern, texts().prefix); }

// Creates a text item for each field name and for "messageText", then loads the layout named by
// the pattern with the kind's prefix. The window is destroyed when it closes.
void ModelDialog::load(const char *layoutPattern, std::initializer_list<const char *> fields) {
    for (const char *f : fields)
        newTalTextitem(this, QString::fromStdString(itemName(f)));
    newTalTextitem(this, QStringLiteral("messageText"));
    loadInit(QStringLiteral("TalDictionary"), QString::fromStdString(itemName(layoutPattern)));
    setDestroyOnClose(true);
    if (TalTextitem *message = textItem(this, "messageText"))
        message->setupAsMessageArea();
}

void ModelDialog::bind(std::initializer_list<std::pair<const char *, plat::kit::CommandFunction>> commands) {
    // Every name is built before any c_str() is taken, because growing the vector later could move
    // the strings and leave the table's pointers dangling.
    std::vector<std::string> names;
    for (const auto &c : commands)
        names.push_back(itemName(c.first));
    std::vector<plat::kit::CommandEntry> table;
    std::size_t i = 0;
    for (const auto &c : commands)
        table.push_back({names[i++].c_str(), c.second});
    // The null row ends the table for the dictionary.
    table.push_back({nullptr, nullptr});
    commandSpace()->addDictionary(makeCommandDict(table.data()));
}

QTableWidget *ModelDialog::table(const char *pattern) const {
    return qobject_cast<QTableWidget *>(findItem(QString::fromStdString(itemName(pattern))));
}

// ---- selection ----

TalModelIdDialog::TalModelIdDialog(QWidget *leader, ModelKindCode kind) : ModelDialog(leader, kind) {
    // The selection dialog has no text fields, only the message area.
    load("talIdDialog", {});
    // Found under the kind's own name and key; never counted with the kind's edits, so that
    // the dirty check it runs itself does not close it.
    setObjectName(QString::fromUtf8(texts().idDialogName));
    setInstanceKey(texts().idKey);
    setTitle(texts().idTitle);
    // The table has a fixed name that carries no kind prefix.
    table_ = qobject_cast<QTableWidget *>(findItem(QStringLiteral("talIdTable")));
    if (table_)
        connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { choose(false); });
    bind({{"talIdOkButton", dialogCommand<TalModelIdDialog, &TalModelIdDialog::ok>},
          {"talIdCancelButton", closeCommand}});
}

void TalModelIdDialog::open() {
    Project *project = openProjectNow();
    // Table signals are blocked while the table is refilled with the kind's models and the current
    // one is preselected.
    QSignalBlocker quiet(table_);
    fillPickTable(table_, QString::fromUtf8(texts().idHeading),
                  project ? pickRows(modelList(*project, kind())) : std::vector<PickRow>{},
                  currentModelName(project, kind()));
    ModelDialog::open();
}

int TalModelIdDialog::ok() { return choose(true); }

// Returns 1 on every path. If the picked model differs from the current one, the kind's windows
// are settled and the picked model is opened; a failure shows a file-missing notice and the dialog
// stays up.
int TalModelIdDialog::choose(bool withDescription) {
    Project *project = openProjectNow();
    const int row = pickedRow(table_);
    if (!project || row < 0)
        return 1;
    // Column 0 holds the model name and column 1 its description.
    const std::string name = table_->item(row, 0)->text().toStdString();
    const std::string description = table_->item(row, 1)->text().toStdString();
    const std::string previous = currentModelName(project, kind());
    if (previous != name) {
        // The windows of the model that goes are settled before it closes.
        if (!settleModelWindows(kind(), this))
            return 1;
        // The project is fetched again, because settling the windows can run code that closes it.
        project = openProjectNow();
        if (!project)
            return 1;
        if (!openModelByName(*project, kind(), name)) {
            // Only for basin models, the previous model is reopened when the picked one fails to
            // open; the dialog then closes as if the choice had worked.
            if (kind() == ModelKindCode::Basin && !previous.empty() &&
                openModelByName(*project, kind(), previous)) {
                // The model that was current stays current.
            } else {
                showFileMissingNotice(this, name);
                return 1;
            }
        }
    }
    // The description is stored only for meteorologic models, and only when the picked model
    // really is current, which is not so after the basin fallback.
    if (withDescription && kind() == ModelKindCode::Met && currentModelName(project, kind()) == name)
        setModelDescription(*project, kind(), description);
    close();
    showModelWindow(kind());
    return 1;
}

// ---- new model ----

TalNewModelDialog::TalNewModelDialog(QWidget *leader, ModelKindCode kind) : ModelDialog(leader, kind) {
    load("talNew%sDialog", {"talNew%sNameText", "talNew%sDescText", "talNew%sFilesText"});
    setHelp(this, itemName("talNew%sNameText"), helpOf(kind, 0), 0, 20);
    setHelp(this, itemName("talNew%sDescText"), helpOf(kind, 0), 1);
    setHelp(this, itemName("talNew%sFilesText"), helpOf(kind, 0), 3);
    if (TalTextitem *files = textItem(this, itemName("talNew%sFilesText").c_str()))
        files->setReadOnly(true);
    bind({{"talNew%sDescContinButton", dialogCommand<TalNewModelDialog, &TalNewModelDialog::editDescription>},
          {"talNew%sOKButton", dialogCommand<TalNewModelDialog, &TalNewModelDialog::ok>},
          {"talNew%sCancelButton", closeCommand},
          {"talNew%sHelpButton", noCommand}});
}

void TalNewModelDialog::open() {
    Project *project = openProjectNow();
    setFieldText(this, itemName("talNew%sNameText").c_str(),
                 project ? defaultModelName(*project, kind()) : std::string());
    std::string directory = project ? project->projectDirectory() : std::string();
    // Trailing slashes are stripped but a lone "/" is kept; for example, "/data/proj//" becomes
    // "/data/proj".
    while (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    setFieldText(this, itemName("talNew%sFilesText").c_str(), directory);
    ModelDialog::open();
}

int TalNewModelDialog::editDescription() {
    openDescriptionEditor(this, itemName("talNew%sDescText").c_str(), texts().descriptionLabel);
    return 0;
}

int TalNewModelDialog::ok() {
    // An empty name is refused with a note before a project is even needed.
    const std::string raw = fieldText(this, itemName("talNew%sNameText").c_str(), 79, true);
    if (raw.empty()) {
        postNote(texts().emptyNewName);
        return 0;
    }
    Project *project = openProjectNow();
    if (!project)
        return 0;
    const std::string name = fieldText(this, itemName("talNew%sNameText").c_str());
    const std::string description = fieldText(this, itemName("talNew%sDescText").c_str(), 1023);
    // A name in use is refused before anything closes.
    if (!name.empty() && !isNewModelName(*project, kind(), name)) {
        // newModel is called here only so the project reports its own error; the dialog stays
        // open.
        newModel(*project, kind(), name, description); // the project's own "already used" error
        return 0;
    }
    // The windows are settled only when a model of this kind is current.
    if (currentModel(*project, kind()) && !settleModelWindows(kind(), this))
        return 0;
    project = openProjectNow();
    // If creation fails, the dialog stays open and returns 0.
    if (!project || !newModel(*project, kind(), name, description))
        return 0;
    close();
    showModelWindow(kind());
    return 1;
}

// ---- save as ----

TalSaveModelAsDialog::TalSaveModelAsDialog(QWidget *leader, ModelKindCode kind) : ModelDialog(leader, kind) {
    load("talSave%sAsDialog", {"talSave%sFromText", "talSave%sToText"});
    setHelp(this, itemName("talSave%sFromText"), helpOf(kind, 1), 0);
    setHelp(this, itemName("talSave%sToText"), helpOf(kind, 1), 1, 20);
    table_ = table("talSave%sListTable");
    if (table_)
        connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
            const std::string name = pickedName(table_);
            if (!name.empty())
                setFieldText(this, itemName("talSave%sFromText").c_str(), name, false);
        });
    bind({{"talSave%sAsOKButton", dialogCommand<TalSaveModelAsDialog, &TalSaveModelAsDialog::ok>},
          {"talSave%sAsCancelButton", closeCommand},
          {"talSave%sAsHelpButton", noCommand}});
}

void TalSaveModelAsDialog::open() {
    Project *project = openProjectNow();
    const std::string current = currentModelName(project, kind());
    setFieldText(this, itemName("talSave%sFromText").c_str(), current);
    QSignalBlocker quiet(table_);
    fillPickTable(table_, QString::fromUtf8(texts().saveHeading),
                  project ? pickRows(modelList(*project, kind())) : std::vector<PickRow>{}, current);
    ModelDialog::open();
}

int TalSaveModelAsDialog::ok() {
    if (fieldText(this, itemName("talSave%sToText").c_str(), 79, true).empty()) {
        postNote(texts().emptySaveName);
        // For the control kind, an empty target name also closes the dialog.
        if (kind() == ModelKindCode::Control)
            close();
        return 0;
    }
    Project *project = openProjectNow();
    if (!project)
        return 0;
    const std::string from = fieldText(this, itemName("talSave%sFromText").c_str());
    const std::string newName = fieldText(this, itemName("talSave%sToText").c_str());
    const std::string remembered = currentModelName(project, kind());
    // When From is not the current model, the windows are settled and From is opened, so the copy
    // is made of it.
    if (from != remembered) {
        if (!settleModelWindows(kind(), this))
            return 0;
        project = openProjectNow();
        if (!project || !openModelByName(*project, kind(), from))
            return 0;
    }
    // The copy is saved only if copying succeeded.
    if (copyModel(*project, kind(), newName))
        saveModel(*project, kind());
    // Unless the box is checked, the model that was current before is opened again, provided there
    // was one.
    if (!isChecked(this, itemName("talSave%sCheckBox").c_str()) && !remembered.empty())
        openModelByName(*project, kind(), remembered);
    close();
    showModelWindow(kind());
    return 1;
}

// ---- rename ----

TalRenameModelDialog::TalRenameModelDialog(QWidget *leader, ModelKindCode kind) : ModelDialog(leader, kind) {
    load("talRename%sDialog", {"talRename%sFromText", "talRename%sToText", "talRename%sDescText"});
    setCategoryFlags(texts().category);
    setHelp(this, itemName("talRename%sToText"), helpOf(kind, 2), 1, 20);
    setHelp(this, itemName("talRename%sDescText"), helpOf(kind, 2), 2);
    if (TalTextitem *from = textItem(this, itemName("talRename%sFromText").c_str()))
        from->setupAsMessageArea();
    bind({{"talRename%sDescContinButton", dialogCommand<TalRenameModelDialog, &TalRenameModelDialog::editDescription>},
          {"talRename%sOKButton", dialogCommand<TalRenameModelDialog, &TalRenameModelDialog::ok>},
          {"talRename%sCancelButton", closeCommand},
          {"talRename%sHelpButton", showHelpCommand}});
}

void TalRenameModelDialog::open() {
    setFieldText(this, itemName("talRename%sFromText").c_str(), currentModelName(openProjectNow(), kind()));
    ModelDialog::open();
}

int TalRenameModelDialog::editDescription() {
    openDescriptionEditor(this, itemName("talRename%sDescText").c_str(), texts().descriptionLabel);
    return 0;
}

// Returns 0 on success and 1 on any refusal, each refusal explained by a note or by the project;
// ok() closes only on 0.
int TalRenameModelDialog::applyChanges() {
    Project *project = openProjectNow();
    const std::string newName = fieldText(this, itemName("talRename%sToText").c_str());
    // Blanks only would rename the model to nothing.
    if (newName.empty()) {
        postNote(texts().emptyRename);
        return 1;
    }
    if (!project || !currentModel(*project, kind()))
        return 1;
    // A name already used by another model of this kind is refused.
    if (!isNewModelName(*project, kind(), newName)) {
        postNote(texts().duplicateRename);
        return 1;
    }
    // A refused rename (a file that could not be moved) changes nothing, the description
    // included; the project has said why.
    if (renameModel(*project, kind(), newName) != 0)
        return 1;
    setModelDescription(*project, kind(), fieldText(this, itemName("talRename%sDescText").c_str(), 1023));
    // After a successful rename, each field's stored text is set to what it shows and its modified
    // flag is cleared.
    for (const char *item : {"talRename%sToText", "talRename%sDescText"})
        if (TalTextitem *t = textItem(this, itemName(item).c_str()))
            t->setStoredText(t->QLineEdit::text().toStdString()), t->setModified(0);
    return 0;
}

int TalRenameModelDialog::ok() {
    if (applyChanges() != 0)
        return 0;
    close();
    return 1;
}

// ---- delete ----

TalDeleteModelDialog::TalDeleteModelDialog(QWidget *leader, ModelKindCode kind) : ModelDialog(leader, kind) {
    load("talDelete%sDialog", {"talDelete%sNameText"});
    setHelp(this, itemName("talDelete%sNameText"), helpOf(kind, 3), 0);
    table_ = table("talDelete%sListTable");
    if (table_)
        connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
            const std::string name = pickedName(table_);
            if (!name.empty())
                setFieldText(this, itemName("talDelete%sNameText").c_str(), name, false);
        });
    // A single-shot 2-second timer; while it runs, ok() does nothing, and its timeout closes the
    // dialog.
    closeTimer_ = new QTimer(this);
    closeTimer_->setSingleShot(true);
    closeTimer_->setInterval(2000);
    connect(closeTimer_, &QTimer::timeout, this, &TalDeleteModelDialog::finishClose);
    bind({{"talDelete%sOKButton", dialogCommand<TalDeleteModelDialog, &TalDeleteModelDialog::ok>},
          {"talDelete%sCancelButton", closeCommand},
          {"talDelete%sHelpButton", noCommand}});
}

void TalDeleteModelDialog::open() {
    Project *project = openProjectNow();
    std::string name;
    // The name is preset from the main window's selection, with the kind mapped to the main
    // window's ModelKind.
    if (TalMainDialog *main = programMainWindow())
        name = main->selectedModelName(kind() == ModelKindCode::Basin ? ModelKind::Basin
                                       : kind() == ModelKindCode::Met ? ModelKind::Met
                                                                      : ModelKind::Control);
    setFieldText(this, itemName("talDelete%sNameText").c_str(), name);
    QSignalBlocker quiet(table_);
    fillPickTable(table_, QString::fromUtf8(texts().deleteHeading),
                  project ? pickRows(modelList(*project, kind())) : std::vector<PickRow>{}, name, 6);
    ModelDialog::open();
}

int TalDeleteModelDialog::ok() {
    Project *project = openProjectNow();
    // A second OK during the closing delay is ignored.
    if (!project || closePending())
        return 1;
    const std::string name = fieldText(this, itemName("talDelete%sNameText").c_str());
    bool listed = false;
    // The name must match a listed model exactly; any other name gets a note and nothing is
    // deleted.
    for (const ModelListEntry &e : modelList(*project, kind()))
        listed = listed || e.name == name;
    if (!listed) {
        postNote(texts().notFound);
        return 1;
    }
    // The one question, asked when runs lose their results with the model.
    if (isModelUsed(*project, kind(), name)) {
        // If the confirmation layout fails to load, nothing is deleted.
        auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                      QStringLiteral("editConfirm"), this);
        if (!confirm)
            return 1;
        confirm->setWindowTitle(QString::fromUtf8(texts().usedTitle));
        confirm->setButtonTitle(QStringLiteral("Ok"), QStringLiteral("OK"));
        confirm->setButtonTitle(QStringLiteral("Cancel"), QStringLiteral("Cancel"));
        for (const char *hidden : {"Apply", "Reset"})
            if (auto *b = confirm->findChild<QWidget *>(QString::fromUtf8(hidden)))
                b->hide();
        confirm->setLabelText(QStringLiteral("editConfirmLabel"),
                              QString::fromStdString("Delete " + std::string(texts().what) + " " + name +
                                                     ", its file and the runs that use it."));
        confirm->setLabelText(QStringLiteral("confirmLabel1"), QString::fromUtf8(texts().used1));
        confirm->setLabelText(QStringLiteral("confirmLabel2"), QString::fromUtf8(texts().used2));
        confirm->setLabelText(QStringLiteral("confirmLabel3"), QString::fromUtf8(texts().used3));
        if (confirm->run() == QLatin1String("Cancel"))
            return 1;
        // The project is fetched again after the modal question.
        project = openProjectNow();
        if (!project)
            return 1;
    }
    // The window is blocked while the model is deleted.
    plat::kit::blockWindow(this, true);
    if (currentModelName(project, kind()) == name)
        findOpenDialog(texts().windowName, " ", 1);
    deleteModel(*project, kind(), name);
    plat::kit::blockWindow(this, false);
    // Basin deletes keep the window blocked until the timer's finishClose; the other kinds close
    // at once.
    if (kind() == ModelKindCode::Basin) {
        // Left up a moment so that the user sees the list change.
        plat::kit::blockWindow(this, true);
        closeTimer_->start();
    } else {
        close();
    }
    return 1;
}

bool TalDeleteModelDialog::closePending() const { return closeTimer_->isActive(); }

void TalDeleteModelDialog::finishClose() {
    // The timer is stopped too, so the call also works when made before the timeout.
    closeTimer_->stop();
    plat::kit::blockWindow(this, false);
    // The dialog is closed only if it is still open.
    if (isOpen())
        close();
}

// ---- makers ----

QorDialog *makeBasinIdDialog(TalMainDialog &main) { return new TalModelIdDialog(&main, ModelKindCode::Basin); }
QorDialog *makeMetIdDialog(TalMainDialog &main) { return new TalModelIdDialog(&main, ModelKindCode::Met); }
QorDialog *makeNewBasinDialog(TalMainDialog &main) { return new TalNewModelDialog(&main, ModelKindCode::Basin); }
QorDialog *makeNewMetDialog(TalMainDialog &main) { return new TalNewModelDialog(&main, ModelKindCode::Met); }
QorDialog *makeNewControlDialog(TalMainDialog &main) { return new TalNewModelDialog(&main, ModelKindCode::Control); }

namespace {
// Returns null when no project is open or the project has no current model of the kind; the
// save-as and rename makers then build no window.
Project *projectWithModel(ModelKindCode kind) {
    Project *project = openProjectNow();
    return project && currentModel(*project, kind) ? project : nullptr;
}
} // namespace

QorDialog *makeSaveBasinAsDialog(TalMainDialog &main) {
    return projectWithModel(ModelKindCode::Basin) ? new TalSaveModelAsDialog(&main, ModelKindCode::Basin) : nullptr;
}
QorDialog *makeSaveMetAsDialog(TalMainDialog &main) {
    return projectWithModel(ModelKindCode::Met) ? new TalSaveModelAsDialog(&main, ModelKindCode::Met) : nullptr;
}
QorDialog *makeSaveControlAsDialog(TalMainDialog &main) {
    return projectWithModel(ModelKindCode::Control) ? new TalSaveModelAsDialog(&main, ModelKindCode::Control) : nullptr;
}
QorDialog *makeRenameBasinDialog(TalMainDialog &main) {
    return projectWithModel(ModelKindCode::Basin) ? new TalRenameModelDialog(&main, ModelKindCode::Basin) : nullptr;
}
QorDialog *makeRenameMetDialog(TalMainDialog &main) {
    return projectWithModel(ModelKindCode::Met) ? new TalRenameModelDialog(&main, ModelKindCode::Met) : nullptr;
}
QorDialog *makeDeleteBasinDialog(TalMainDialog &main) { return new TalDeleteModelDialog(&main, ModelKindCode::Basin); }
QorDialog *makeDeleteMetDialog(TalMainDialog &main) { return new TalDeleteModelDialog(&main, ModelKindCode::Met); }

} // namespace tal
