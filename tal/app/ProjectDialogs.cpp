// The new, copy, rename and delete project dialogs.
#include "tal/app/ProjectDialogs.h"

#include "platform/kit/Kit.h"
#include "platform/kit/Notices.h"
#include "tal/app/DialogSupport.h"
#include "tal/app/OpenProjectDialog.h"
#include "tal/app/TalMainDialog.h"
#include "tal/core/FilePaths.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalNotice.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QTableWidget>

#include <algorithm>

namespace tal {

namespace {

// Layout items of the five dialogs, per dictionary, dialog, item name and widget class.
const LayoutItemDeclaration kProjectDialogsItems{
    {"TalDictionary", "talNewProjectDialog", "talNewProjProjNameText", "QLineEdit"},
    {"TalDictionary", "talNewProjectDialog", "talNewProjDirectoryText", "QLineEdit"},
    {"TalDictionary", "talNewProjectDialog", "talNewProjOKButton", "QPushButton"},
    {"TalDictionary", "talCopyProjectDialog", "talCopyProjectToText", "QLineEdit"},
    {"TalDictionary", "talCopyProjectDialog", "talCopyProjectAddButton", "QCheckBox"},
    {"TalDictionary", "talRenameProjectDialog", "talRenameProjectToText", "QLineEdit"},
    {"TalDictionary", "talRenameProjectDialog", "talRenameProjectDirectoryText", "QLineEdit"},
    {"TalDictionary", "talDeleteProjectDialog", "talDeleteProjectTable", "QTableWidget"},
    {"TalDictionary", "talDeleteProjectConfirmDialog", "talDeleteProjectFilesCheckbox",
     "QCheckBox"},
    {"TalDictionary", "talDeleteProjectConfirmDialog", "talDeleteProjectDirectoryText",
     "QLineEdit"},
};

// Always ends in a slash: /data/projects gives /data/projects/, and an empty home or no
// application gives /.
std::string homeWithSeparator() {
    TalApplication *app = TalApplication::instance();
    std::string home = app ? app->projectsHome() : std::string();
    if (home.empty() || home.back() != '/')
        home += '/';
    return home;
}

// Settles the windows of the project that is open before it closes: false to stop.
bool settleProjectWindows(const QorDialog *keep) {
    // The dirty check is asked over the main window; a nonzero answer stops, otherwise every
    // window but keep closes and the main window drops its run observers.
    if (openProjectNow() && runDirtyCheck(kCategoryAll, programMainWindow()) != 0)
        return false;
    closeOtherWindows({keep});
    if (TalMainDialog *main = programMainWindow())
        main->releaseRunObservers();
    return true;
}

// An exact, case-sensitive match on the list's names; false when there is no project manager.
bool isListed(const std::string &name) {
    ProjectManager *projects = currentProjectManager();
    if (!projects)
        return false;
    const auto &entries = projects->entries();
    return std::any_of(entries.begin(), entries.end(),
                       [&](const ProjectListEntry &e) { return e.name == name; });
}

} // namespace

// The directory item keeps a stored base folder and shows a path that followedDirectory builds
// from that base and the name.
void followNameInDirectory(QorDialog *dialog, const char *nameItem, const char *directoryItem) {
    TalTextitem *directory = textItem(dialog, directoryItem);
    if (!directory)
        return;
    const std::string name = fieldText(dialog, nameItem);
    std::string base = directory->storedText();
    const std::string shown = directory->text();
    const QString shownText = QString::fromStdString(shown);
    // When the shown path no longer contains the trimmed base, ignoring case, the base becomes the
    // shown text up to and including its last slash, or all of it without a slash. Example: base
    // /p/ shown as /q/x gives base /q/; shown as /p/old it keeps /p/.
    if (!shownText.contains(QString::fromStdString(toTrimmedString(QString::fromStdString(base))),
                            Qt::CaseInsensitive)) {
        const std::size_t slash = shown.find_last_of('/');
        base = slash == std::string::npos ? shown : shown.substr(0, slash + 1);
        directory->setStoredText(base);
    }
    directory->setText(followedDirectory(base, name));
    directory->setModified(1);
}

// ---- new project ----

TalNewProjectDialog::TalNewProjectDialog(QWidget *leader) : QorDialog(leader) {
    // The three fields are made before loadInit reads the layout.
    makeFields(this, {"talNewProjProjNameText", "talNewProjProjDescText", "talNewProjDirectoryText"});
    loadInit(QStringLiteral("TalDictionary"), QStringLiteral("talNewProjectDialog"));
    finishLoad(this);
    setHelp(this, "talNewProjProjNameText", newProjectHelp, 0, 20);
    setHelp(this, "talNewProjProjDescText", newProjectHelp, 1);
    setHelp(this, "talNewProjDirectoryText", newProjectHelp, 2);
    if (TalTextitem *name = textItem(this, "talNewProjProjNameText")) {
        // Each change of the name, typed or set, rebuilds the directory path.
        connect(name, &QLineEdit::textChanged, this, [this] {
            followNameInDirectory(this, "talNewProjProjNameText", "talNewProjDirectoryText");
        });
        name->setFocus();
    }
    // Static, so one table serves every instance; the null pair ends it.
    static const plat::kit::CommandEntry commands[] = {
        {"talNewProjDescContinButton", dialogCommand<TalNewProjectDialog, &TalNewProjectDialog::editDescription>},
        {"talNewProjDirectorySelectButton", dialogCommand<TalNewProjectDialog, &TalNewProjectDialog::chooseFolder>},
        {"talNewProjOKButton", dialogCommand<TalNewProjectDialog, &TalNewProjectDialog::ok>},
        {"talNewProjCancelButton", closeCommand},
        {"talNewProjHelpButton", showHelpCommand},
        {nullptr, nullptr}};
    commandSpace()->addDictionary(makeCommandDict(commands));
}

void TalNewProjectDialog::open() {
    setFieldText(this, "talNewProjDirectoryText", homeWithSeparator());
    QorDialog::open();
}

// Does not close the dialog; answers 0.
int TalNewProjectDialog::editDescription() {
    openDescriptionEditor(this, "talNewProjProjDescText", "Project Description :");
    return 0;
}

int TalNewProjectDialog::chooseFolder() {
    // The callback checks the QPointer, so it does nothing if the dialog has been destroyed by the
    // time it runs.
    QPointer<TalNewProjectDialog> self(this);
    browseForFolder(this, QStringLiteral("Location for renamed project :"), [self](const std::string &folder) {
        if (!self)
            return;
        TalTextitem *directory = textItem(self, "talNewProjDirectoryText");
        if (!directory)
            return;
        // A trailing slash is added unless present, so /data gives /data/; the folder becomes the
        // stored base that later name changes build on.
        const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + '/';
        directory->setStoredText(base);
        directory->setText(followedDirectory(base, fieldText(self, "talNewProjProjNameText")));
    });
    return 0;
}

// Answers 0 for an empty name or a stopped settle, -1 for a duplicate name, a missing manager or a
// failed create, and 1 once the project is made and the dialog closed.
int TalNewProjectDialog::ok() {
    // A name of blanks only is refused as an empty one: it would make no project at all.
    if (fieldText(this, "talNewProjProjNameText").empty()) {
        postNote("Project must have a name.\n Enter a project name.");
        return 0;
    }
    const std::string name = fieldText(this, "talNewProjProjNameText");
    ProjectManager *projects = currentProjectManager();
    // Without a project manager the name is reported as a duplicate.
    if (!projects || !projects->isUniqueName(name)) {
        postNote("Duplicate project names are not allowed.\nEnter a different project name.");
        return -1;
    }
    // Settled only after the checks, so a refused name leaves the open project's windows alone.
    if (!settleProjectWindows(this))
        return 0;
    const std::string description = fieldText(this, "talNewProjProjDescText", 1023);
    const std::string directory = fieldText(this, "talNewProjDirectoryText", 1023);
    // On failure the dialog stays open and nothing is listed.
    if (!projects->createProject(name, directory, description))
        return -1;
    projects->addCurrentProject();
    if (TalApplication *app = TalApplication::instance())
        app->addRecentProject(name, 0);
    close();
    return 1;
}

void TalNewProjectDialog::close() {
    TalMainDialog *main = programMainWindow();
    ProjectManager *projects = currentProjectManager();
    // With a project open, or without a manager, it simply closes and the main window takes input
    // again.
    if (openProjectNow() || !projects) {
        QorDialog::close();
        if (main)
            plat::kit::blockWindow(main, false);
        return;
    }
    // No project and an empty list: Cancel, Reset or a confirmation that cannot be loaded closes
    // this dialog and the main window; any other answer unblocks the main window and this dialog
    // stays open.
    if (projects->entries().empty()) {
        auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("TalDictionary"),
                                                      QStringLiteral("talNewProjectConfirm"), this);
        const QString answer = confirm ? confirm->run() : QStringLiteral("Cancel");
        if (answer == QLatin1String("Cancel") || answer == QLatin1String("Reset")) {
            QorDialog::close();
            if (main)
                main->close();
        } else if (main) {
            plat::kit::blockWindow(main, false);
        }
        return;
    }
    // No project but a nonempty list: the open-project dialog is raised or made before this one
    // closes, so there is still a way to open a project.
    if (QorDialog *open = findOpenDialog("talOpenProjectDialog", " ", 0)) {
        open->raise();
    } else {
        auto *dialog = new TalOpenProjectDialog(main);
        dialog->open();
    }
    QorDialog::close();
}

QorDialog *makeNewProjectDialog(TalMainDialog &main) { return new TalNewProjectDialog(&main); }

// ---- copy project ----

TalCopyProjectDialog::TalCopyProjectDialog(QWidget *leader) : QorDialog(leader) {
    // The From field is read-only; open fills it with the current project's name.
    makeFields(this, {"talCopyProjectFromText", "talCopyProjectToText", "talCopyProjectDescriptionText",
                      "talCopyProjectDirectoryText"});
    loadInit(QStringLiteral("TalDictionary"), QStringLiteral("talCopyProjectDialog"));
    finishLoad(this);
    setHelp(this, "talCopyProjectToText", copyProjectHelp, 0, 20);
    setHelp(this, "talCopyProjectDirectoryText", copyProjectHelp, 1);
    setHelp(this, "talCopyProjectDescriptionText", copyProjectHelp, 3);
    if (TalTextitem *from = textItem(this, "talCopyProjectFromText"))
        from->setReadOnly(true);
    if (TalTextitem *name = textItem(this, "talCopyProjectToText")) {
        connect(name, &QLineEdit::textChanged, this, [this] {
            followNameInDirectory(this, "talCopyProjectToText", "talCopyProjectDirectoryText");
        });
        name->setFocus();
    }
    static const plat::kit::CommandEntry commands[] = {
        {"talCopyProjectDirectorySelectButton", dialogCommand<TalCopyProjectDialog, &TalCopyProjectDialog::chooseFolder>},
        {"talCopyProjectOKButton", dialogCommand<TalCopyProjectDialog, &TalCopyProjectDialog::ok>},
        {"talCopyProjectCancelButton", closeCommand},
        {"talCopyProjectHelpButton", showHelpCommand},
        {nullptr, nullptr}};
    commandSpace()->addDictionary(makeCommandDict(commands));
}

void TalCopyProjectDialog::open() {
    Project *project = openProjectNow();
    // Empty without an open project; ok then does nothing.
    setFieldText(this, "talCopyProjectFromText", project ? project->name() : std::string());
    setFieldText(this, "talCopyProjectDirectoryText", homeWithSeparator());
    QorDialog::open();
}

int TalCopyProjectDialog::chooseFolder() {
    QPointer<TalCopyProjectDialog> self(this);
    // Only the shown directory is set here, with a trailing slash added; the stored base stays,
    // and followNameInDirectory takes a new base from the shown text once that no longer holds the
    // old one.
    browseForFolder(this, QStringLiteral("Location for copied project :"), [self](const std::string &folder) {
        if (self)
            setFieldText(self, "talCopyProjectDirectoryText",
                         folder.empty() || folder.back() == '/' ? folder : folder + '/');
    });
    return 0;
}

// Answers 0 for an empty name, a missing manager or open project, or a stopped settle, -1 when a
// listed name is to be added, and 1 once the dialog has closed.
int TalCopyProjectDialog::ok() {
    if (fieldText(this, "talCopyProjectToText", 1023).empty()) {
        postNote("Project must have a name.\n Enter a project name.");
        return 0;
    }
    const std::string name = fieldText(this, "talCopyProjectToText", 1023);
    const bool add = isChecked(this, "talCopyProjectAddButton");
    ProjectManager *projects = currentProjectManager();
    Project *project = openProjectNow();
    if (!projects || !project)
        return 0;
    // A duplicate name is refused only when the copy joins the list; the notice opens on its own
    // and the dialog stays.
    if (add && isListed(name)) {
        auto *notice = new TalNotice(plat::kit::NoticeKind::Information,
                                     QStringLiteral("Copy Project Notice"),
                                     QStringLiteral("A project cannot be copied and added to the project list "
                                                    "using a duplicate name.  Change name or deselect Add "
                                                    "Project button."),
                                     false, this);
        notice->setObjectName(QStringLiteral("copyProjectNotice"));
        notice->open();
        return -1;
    }
    std::string description = fieldText(this, "talCopyProjectDescriptionText", 1023);
    if (description.empty())
        description = project->description();
    const std::string directory = fieldText(this, "talCopyProjectDirectoryText", 1023);
    // Settled only after every check passes, so a refused copy leaves the windows open.
    if (!settleProjectWindows(this))
        return 0;
    plat::kit::blockWindow(this, true);
    // A result of 0 counts as copied; only then, and only with the box checked, is the copy added
    // to the recent list and the project list and the projects file written. The dialog closes
    // whatever the result.
    const int copied = projects->saveProjectAs(name, directory, description);
    if (copied == 0 && add) {
        if (TalApplication *app = TalApplication::instance())
            app->addRecentProject(name, 0);
        projects->addCurrentProject();
        projects->writeProjectsFile();
    }
    plat::kit::blockWindow(this, false);
    close();
    return 1;
}

QorDialog *makeCopyProjectDialog(TalMainDialog &main) { return new TalCopyProjectDialog(&main); }

// ---- rename project ----

TalRenameProjectDialog::TalRenameProjectDialog(QWidget *leader) : QorDialog(leader) {
    makeFields(this, {"talRenameProjectFromText", "talRenameProjectToText",
                      "talRenameProjectDescriptionText", "talRenameProjectDirectoryText"});
    loadInit(QStringLiteral("TalDictionary"), QStringLiteral("talRenameProjectDialog"));
    finishLoad(this);
    setHelp(this, "talRenameProjectToText", renameProjectHelp, 0, 20);
    setHelp(this, "talRenameProjectDescriptionText", renameProjectHelp, 1);
    setHelp(this, "talRenameProjectDirectoryText", renameProjectHelp, 2);
    if (TalTextitem *from = textItem(this, "talRenameProjectFromText"))
        from->setReadOnly(true);
    if (TalTextitem *name = textItem(this, "talRenameProjectToText")) {
        connect(name, &QLineEdit::textChanged, this, [this] {
            followNameInDirectory(this, "talRenameProjectToText", "talRenameProjectDirectoryText");
        });
        name->setFocus();
    }
    static const plat::kit::CommandEntry commands[] = {
        {"talRenameProjectDescContinButton", dialogCommand<TalRenameProjectDialog, &TalRenameProjectDialog::editDescription>},
        {"talRenameProjectDirectorySelectButton", dialogCommand<TalRenameProjectDialog, &TalRenameProjectDialog::chooseFolder>},
        {"talRenameProjectOKButton", dialogCommand<TalRenameProjectDialog, &TalRenameProjectDialog::ok>},
        {"talRenameProjectCancelButton", closeCommand},
        {"talRenameProjectHelpButton", showHelpCommand},
        {nullptr, nullptr}};
    commandSpace()->addDictionary(makeCommandDict(commands));
}

void TalRenameProjectDialog::open() {
    Project *project = openProjectNow();
    setFieldText(this, "talRenameProjectFromText", project ? project->name() : std::string());
    // The directory starts at the projects home, not at the project's present folder.
    setFieldText(this, "talRenameProjectDirectoryText", homeWithSeparator());
    QorDialog::open();
}

int TalRenameProjectDialog::editDescription() {
    openDescriptionEditor(this, "talRenameProjectDescriptionText", "Project Description :");
    return 0;
}

int TalRenameProjectDialog::chooseFolder() {
    QPointer<TalRenameProjectDialog> self(this);
    browseForFolder(this, QStringLiteral("Location for renamed project :"), [self](const std::string &folder) {
        if (self)
            setFieldText(self, "talRenameProjectDirectoryText",
                         folder.empty() || folder.back() == '/' ? folder : folder + '/');
    });
    return 0;
}

// Unlike the new-project dialog, every refusal here answers 0, and an open project is required.
int TalRenameProjectDialog::ok() {
    const std::string name = fieldText(this, "talRenameProjectToText");
    ProjectManager *projects = currentProjectManager();
    if (!projects || !openProjectNow())
        return 0;
    // An empty name would leave a project that the list cannot name.
    if (name.empty()) {
        postNote("Project must have a name.\n Enter a project name.");
        return 0;
    }
    // Uniqueness is checked against the project list before any window is settled.
    if (!projects->isUniqueName(name)) {
        postNote("Duplicate project names are not allowed.\nEnter a different project name.");
        return 0;
    }
    if (!settleProjectWindows(this))
        return 0;
    const std::string directory = fieldText(this, "talRenameProjectDirectoryText", 1023);
    const std::string description = fieldText(this, "talRenameProjectDescriptionText", 1023);
    // The result of renameProject is not looked at; the dialog closes either way.
    projects->renameProject(name, directory, description);
    close();
    return 1;
}

QorDialog *makeRenameProjectDialog(TalMainDialog &main) { return new TalRenameProjectDialog(&main); }

// ---- delete project ----

TalDeleteProjectDialog::TalDeleteProjectDialog(QWidget *leader) : QorDialog(leader) {
    makeFields(this, {"talDeleteProjectNameText"});
    loadInit(QStringLiteral("TalDictionary"), QStringLiteral("talDeleteProjectDialog"));
    finishLoad(this);
    setHelp(this, "talDeleteProjectNameText", deleteProjectHelp, 0);
    // Null when the layout lacks the table; the connection is then skipped.
    table_ = qobject_cast<QTableWidget *>(findItem(QStringLiteral("talDeleteProjectTable")));
    // A selection copies its name into the field; an empty one leaves the field as typed.
    if (table_)
        connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
            const std::string name = pickedName(table_);
            if (!name.empty())
                setFieldText(this, "talDeleteProjectNameText", name, false);
        });
    static const plat::kit::CommandEntry commands[] = {
        {"talDeleteProjectDeleteButton", dialogCommand<TalDeleteProjectDialog, &TalDeleteProjectDialog::deleteButton>},
        {"talDeleteProjectCancelButton", closeCommand},
        {"talDeleteProjectHelpButton", showHelpCommand},
        {nullptr, nullptr}};
    commandSpace()->addDictionary(makeCommandDict(commands));
}

void TalDeleteProjectDialog::open() {
    Project *project = openProjectNow();
    const std::string name = project ? project->name() : std::string();
    // The field and the table start on the open project, or on no name without one.
    setFieldText(this, "talDeleteProjectNameText", name);
    std::vector<PickRow> rows;
    if (ProjectManager *projects = currentProjectManager())
        for (const ProjectListEntry &e : projects->entries())
            rows.push_back({e.name, e.description});
    // Keeps the initial pick from running the selection handler.
    QSignalBlocker quiet(table_);
    fillPickTable(table_, QStringLiteral("Project ID"), rows, name, 6);
    QorDialog::open();
}

// Answers 1 without a manager, 0 when the name is not listed, the settle is stopped or the project
// fails to open, and 1 once the confirmation is up and this dialog has closed.
int TalDeleteProjectDialog::deleteButton() {
    ProjectManager *projects = currentProjectManager();
    Project *project = openProjectNow();
    if (!projects)
        return 1;
    // The project open now, empty when none; the confirmation returns to it after a delete or a
    // cancel.
    const std::string returnTo = project ? project->name() : std::string();
    const std::string name = fieldText(this, "talDeleteProjectNameText");
    // Only a listed project: a failed open would close the current project and leave nothing
    // (or the wrong project) to delete.
    if (!isListed(name)) {
        postNote("Project not found on project list: " + name);
        return 0;
    }
    // The confirmation deletes whichever project is open, so a project other than the current one
    // is opened first, after its windows are settled.
    if (name != returnTo) {
        if (!settleProjectWindows(this))
            return 0;
        if (!projects->openProject(name))
            return 0;
    }
    // One confirmation per project name, found through its instance key; an open one is raised
    // instead of a second being made.
    if (QorDialog *open = findOpenDialog("talDeleteProjectConfirmDialog", name, 0)) {
        open->raise();
    } else {
        // Made over the main window, not over this dialog, which closes next.
        auto *confirm = new TalDeleteProjectConfirmDialog(programMainWindow(), name, returnTo);
        confirm->open();
    }
    close();
    return 1;
}

QorDialog *makeDeleteProjectDialog(TalMainDialog &main) { return new TalDeleteProjectDialog(&main); }

// ---- the confirmation ----

TalDeleteProjectConfirmDialog::TalDeleteProjectConfirmDialog(QWidget *leader, const std::string &project,
                                                             const std::string &returnTo)
    : QorDialog(leader), project_(project), returnTo_(returnTo) {
    makeFields(this, {"talDeleteProjectNameText", "talDeleteProjectDirectoryText"});
    loadInit(QStringLiteral("TalDictionary"), QStringLiteral("talDeleteProjectConfirmDialog"));
    finishLoad(this);
    for (const char *item : {"talDeleteProjectNameText", "talDeleteProjectDirectoryText"})
        if (TalTextitem *t = textItem(this, item))
            t->setReadOnly(true);
    // The key lets deleteButton find this confirmation by the project name.
    setInstanceKey(project);
    static const plat::kit::CommandEntry commands[] = {
        {"talDeleteProjectOKButton", dialogCommand<TalDeleteProjectConfirmDialog, &TalDeleteProjectConfirmDialog::ok>},
        {"talDeleteProjectCancelButton", dialogCommand<TalDeleteProjectConfirmDialog, &TalDeleteProjectConfirmDialog::cancel>},
        {"talDeleteProjectHelpButton", noCommand},
        {nullptr, nullptr}};
    commandSpace()->addDictionary(makeCommandDict(commands));
}

void TalDeleteProjectConfirmDialog::open() {
    Project *project = openProjectNow();
    setFieldText(this, "talDeleteProjectNameText", project_);
    // The folder is shown only while the open project is the one named; otherwise the field is
    // empty.
    setFieldText(this, "talDeleteProjectDirectoryText",
                 project && project->name() == project_ ? project->projectDirectory() : std::string());
    QorDialog::open();
}

int TalDeleteProjectConfirmDialog::ok() {
    ProjectManager *projects = currentProjectManager();
    Project *project = openProjectNow();
    // Only the project this dialog names: another may have been opened meanwhile.
    if (!projects || !project || project->name() != project_) {
        postNote("Project " + project_ + " is not open; nothing was deleted.");
        close();
        return 1;
    }
    // The one checkbox sets both arguments of deleteProject.
    const int withFiles = isChecked(this, "talDeleteProjectFilesCheckbox") ? 1 : 0;
    // No dirty check runs here: the other windows close at once and the main window drops its run
    // observers before the delete.
    closeOtherWindows({this});
    if (TalMainDialog *main = programMainWindow())
        main->releaseRunObservers();
    plat::kit::blockWindow(this, true);
    projects->deleteProject(withFiles, withFiles);
    plat::kit::blockWindow(this, false);
    // The deleted name goes to the recent list with flag 1, where every other call in these
    // dialogs passes 0.
    if (TalApplication *app = TalApplication::instance())
        app->addRecentProject(project_, 1);
    QorDialog::close();
    // Example: with A open and B deleted, returnTo_ is A and A reopens if still listed; deleting A
    // itself, or an unlisted returnTo_, brings up the open-project dialog unless one is already
    // open.
    if (returnTo_ != project_ && isListed(returnTo_)) {
        projects->openProject(returnTo_);
    } else if (!findOpenDialog("talOpenProjectDialog", " ", 0)) {
        auto *dialog = new TalOpenProjectDialog(programMainWindow());
        dialog->open();
    }
    return 1;
}

int TalDeleteProjectConfirmDialog::cancel() {
    ProjectManager *projects = currentProjectManager();
    Project *project = openProjectNow();
    // Example: with A open and B picked, deleteButton opened B, and cancel reopens A. Nothing
    // reopens when returnTo_ is empty, already open or no longer listed, and no windows are
    // settled first.
    if (projects && !returnTo_.empty() && (!project || project->name() != returnTo_) && isListed(returnTo_))
        projects->openProject(returnTo_);
    close();
    return 1;
}

} // namespace tal
