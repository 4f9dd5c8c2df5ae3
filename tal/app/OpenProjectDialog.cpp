// The open-project dialog: its two pages, the scan of a folder and the ways of opening.
#include "tal/app/OpenProjectDialog.h"

#include "platform/kit/Kit.h"
#include "platform/kit/Notices.h"
#include "tal/app/DialogSupport.h"
#include "tal/app/DirectoryChooser.h"
#include "tal/app/TalMainDialog.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QTabWidget>
#include <QTableWidget>

#include <regex>

namespace tal {

namespace {

// Layout items per dictionary, dialog, item name and widget class; the last one belongs to the
// talNewProjectConfirm dialog that askToStayWithoutProject loads.
const LayoutItemDeclaration kOpenProjectDialogItems{
    {"TalDictionary", "talOpenProjectDialog", "talOpenProjectNameText", "QLineEdit"},
    {"TalDictionary", "talOpenProjectDialog", "talOpenProjectNotebook", "QTabWidget"},
    {"TalDictionary", "talOpenProjectDialog", "talOpenProjectListPage", "QWidget"},
    {"TalDictionary", "talOpenProjectDialog", "talOpenProjectListTable", "QTableWidget"},
    {"TalDictionary", "talOpenProjectDialog", "talOpenProjectUnlistedTable", "QTableWidget"},
    {"TalDictionary", "talOpenProjectDialog", "talOpenProjectAddButton", "QCheckBox"},
    {"TalDictionary", "talOpenProjectDialog", "fileChooserDirectoryList", "QListWidget"},
    {"TalDictionary", "talOpenProjectDialog", "fileChooserDirectoryOptionMenu", "QComboBox"},
    {"TalDictionary", "talOpenProjectDialog", "talOpenProjectOpenButton", "QPushButton"},
    {"TalDictionary", "talNewProjectConfirm", "talNewProjectConfirmLabel2", "QLabel"},
};

// The virtual close runs, so the dialog's own close asks about staying without a project; answers
// 1 even when the context holds no QorDialog.
int cancelCommand(const QString &, plat::kit::CommandContext &context) {
    if (auto *d = dynamic_cast<QorDialog *>(context.dialog))
        d->close();
    return 1;
}

// Button names mapped to their handlers, ended by a null pair.
const plat::kit::CommandEntry kCommands[] = {
    {"talOpenProjectOpenButton", dialogCommand<TalOpenProjectDialog, &TalOpenProjectDialog::openButton>},
    {"talOpenProjectCancelButton", cancelCommand},
    {"talOpenProjectHelpButton", showHelpCommand},
    {nullptr, nullptr},
};

} // namespace

// If the confirmation cannot be loaded the program goes on; only the answers Cancel and Reset give
// false.
bool askToStayWithoutProject(QWidget *over) {
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("TalDictionary"),
                                                  QStringLiteral("talNewProjectConfirm"), over);
    if (!confirm)
        return true;
    confirm->setLabelText(QStringLiteral("talNewProjectConfirmLabel2"),
                          QStringLiteral("Press OK to return to Open Project screen."));
    const QString answer = confirm->run();
    return answer != QLatin1String("Cancel") && answer != QLatin1String("Reset");
}

// The name and message items are made before loadInit reads the layout; the name takes at most 79
// characters.
TalOpenProjectDialog::TalOpenProjectDialog(QWidget *leader) : QorDialog(leader) {
    TalTextitem *name = newTalTextitem(this, QStringLiteral("talOpenProjectNameText"));
    newTalTextitem(this, QStringLiteral("messageText"));
    loadInit(QStringLiteral("TalDictionary"), QStringLiteral("talOpenProjectDialog"));
    setDestroyOnClose(true);
    name->setHelpFunction(openProjectHelp);
    name->setFieldIndex(0);
    name->setMaximumLength(79);
    if (TalTextitem *message = textItem(this, "messageText"))
        message->setupAsMessageArea();
    // Each of these is null when the layout lacks the item; the signal hookups below check for
    // that.
    listed_ = qobject_cast<QTableWidget *>(findItem(QStringLiteral("talOpenProjectListTable")));
    unlistedTable_ = qobject_cast<QTableWidget *>(findItem(QStringLiteral("talOpenProjectUnlistedTable")));
    notebook_ = qobject_cast<QTabWidget *>(findItem(QStringLiteral("talOpenProjectNotebook")));
    chooser_ = new DirectoryChooser(this);
    // Every change of folder rescans it, rebuilding unlisted_ and its table.
    chooser_->changed = [this] { scan(); };
    connect(name, &QLineEdit::textEdited, this, [this] { nameTyped(); });
    if (listed_) {
        // A selection only copies the name into the field; a double click opens the project.
        connect(listed_, &QTableWidget::itemSelectionChanged, this, [this] { openListed(false); });
        connect(listed_, &QTableWidget::cellDoubleClicked, this, [this] { openListed(true); });
    }
    if (unlistedTable_) {
        connect(unlistedTable_, &QTableWidget::itemSelectionChanged, this, [this] {
            // The row is checked against unlisted_, whose entries fill the table row for row.
            const int row = pickedRow(unlistedTable_);
            if (row >= 0 && row < static_cast<int>(unlisted_.size()))
                setFieldText(this, "talOpenProjectNameText", unlisted_[row].name, false);
        });
        connect(unlistedTable_, &QTableWidget::cellDoubleClicked, this, [this] { openUnlisted(); });
    }
    commandSpace()->addDictionary(makeCommandDict(kCommands));
}

// Empty without an open project, so then every listed name differs from it.
std::string TalOpenProjectDialog::currentName() const {
    Project *project = openProjectNow();
    return project ? project->name() : std::string();
}

// The listed page is shown and filled with the current project picked; the chooser then goes to
// the projects home, or to the root when that folder cannot be set, and without an application the
// home is the root itself.
void TalOpenProjectDialog::open() {
    setFieldText(this, "talOpenProjectNameText", currentName());
    if (notebook_)
        notebook_->setCurrentIndex(0);
    fillListed();
    TalApplication *app = TalApplication::instance();
    const std::string home = app ? app->projectsHome() : std::string("/");
    if (!chooser_->setDirectory(home))
        chooser_->setDirectory("/");
    QorDialog::open();
}

void TalOpenProjectDialog::fillListed() {
    std::vector<PickRow> rows;
    if (ProjectManager *projects = currentProjectManager())
        for (const ProjectListEntry &e : projects->entries())
            rows.push_back({e.name, e.description});
    // Filling and picking the current row must not fire itemSelectionChanged, which would run
    // openListed.
    QSignalBlocker quiet(listed_);
    fillPickTable(listed_, QStringLiteral("Project ID"), rows, currentName());
}

void TalOpenProjectDialog::scan() {
    unlisted_.clear();
    // The window takes no input while the folder is read and the table refilled.
    plat::kit::blockWindow(this, true);
    // A name must end in tal after at least one character and must not start with projects
    // followed by more: storm.tal is kept, projects.tal and a bare tal are skipped.
    static const std::regex projectFile(".+tal$");
    static const std::regex projectsFile("^projects.+");
    const std::string &folder = chooser_->directory();
    for (const std::string &file : listFiles(folder)) {
        if (!std::regex_search(file, projectFile) || std::regex_search(file, projectsFile))
            continue;
        std::string first, second;
        // Avoids a doubled slash at the root: folder / with file a.tal gives /a.tal, folder /data
        // gives /data/a.tal.
        const std::string path = (folder == "/" ? folder : folder + "/") + file;
        // Files whose two header lines cannot be read are left out; the first line gives the name,
        // the second the description.
        if (!readHeaderLines(path, first, second))
            continue;
        unlisted_.push_back({headerValue(first), headerValue(second), folder});
    }
    std::vector<PickRow> rows;
    for (const UnlistedProject &u : unlisted_)
        rows.push_back({u.name, u.description});
    {
        // Blocked so refilling the table does not copy a name into the name field.
        QSignalBlocker quiet(unlistedTable_);
        fillPickTable(unlistedTable_, QStringLiteral("Project ID"), rows, std::string());
    }
    plat::kit::blockWindow(this, false);
}

void TalOpenProjectDialog::nameTyped() {
    // Picking the row that matches the typed name must not run openListed, which would write the
    // field back while the user types.
    QSignalBlocker quiet(listed_);
    selectPickRow(listed_, fieldText(this, "talOpenProjectNameText"));
}

bool TalOpenProjectDialog::settleOpenProject() {
    // The dirty check runs only when a project is open; any nonzero answer stops the switch.
    if (openProjectNow() && runDirtyCheck(kCategoryAll, this) != 0)
        return false;
    // Every other window closes and the main window drops its run observers before another project
    // opens.
    closeOtherWindows({this});
    if (TalMainDialog *main = programMainWindow())
        main->releaseRunObservers();
    return true;
}

// A single click (doubleClick false) only copies the name and answers 0; an empty selection does
// nothing at all.
int TalOpenProjectDialog::openListed(bool doubleClick) {
    const std::string name = pickedName(listed_);
    if (name.empty())
        return 0;
    setFieldText(this, "talOpenProjectNameText", name, false);
    if (!doubleClick)
        return 0;
    ProjectManager *projects = currentProjectManager();
    if (!projects || !settleOpenProject())
        return 0;
    plat::kit::blockWindow(this, true);
    projects->openProject(name);
    // The project goes to the recent list whatever openProject returned.
    if (TalApplication *app = TalApplication::instance())
        app->addRecentProject(name, 0);
    plat::kit::blockWindow(this, false);
    close();
    return 1;
}

int TalOpenProjectDialog::openUnlisted() {
    const int row = pickedRow(unlistedTable_);
    ProjectManager *projects = currentProjectManager();
    if (row < 0 || row >= static_cast<int>(unlisted_.size()) || !projects)
        return 0;
    // A copy, so the entry stays as picked whatever happens to unlisted_ while the windows are
    // settled.
    const UnlistedProject chosen = unlisted_[row];
    setFieldText(this, "talOpenProjectNameText", chosen.name, false);
    const bool add = isChecked(this, "talOpenProjectAddButton");
    // Uniqueness matters only when the project joins the list: with the box unchecked, a name
    // already on the list still opens.
    if (add && !projects->isUniqueName(chosen.name)) {
        postNote(chosen.name + " is not a unique name.  Unselect \"Add to Project List\" to open.");
        return 0;
    }
    if (!settleOpenProject())
        return 0;
    plat::kit::blockWindow(this, true);
    // The project is made from its folder; only when that succeeds and the box is checked does it
    // go to the recent list and the project list.
    Project *opened = projects->createProject(chosen.name, chosen.directory, chosen.description);
    if (opened && add) {
        if (TalApplication *app = TalApplication::instance())
            app->addRecentProject(chosen.name, 0);
        projects->addCurrentProject();
    }
    plat::kit::blockWindow(this, false);
    close();
    return 1;
}

int TalOpenProjectDialog::openButton() {
    // Page 1 is the folder page: a successful open answers 1; with no row picked the dialog just
    // closes and answers 1; a picked row that did not open (a duplicate name or a stopped settle)
    // answers 0 and the dialog stays.
    if (notebook_ && notebook_->currentIndex() == 1)
        return openUnlisted() == 1 ? 1 : (pickedRow(unlistedTable_) < 0 ? (close(), 1) : 0);
    const std::string name = pickedName(listed_);
    ProjectManager *projects = currentProjectManager();
    // An empty selection, or the project that is already open, only closes the dialog.
    if (!name.empty() && projects && name != currentName()) {
        if (!settleOpenProject())
            return 0;
        plat::kit::blockWindow(this, true);
        std::string description;
        // With several list entries of the name the last description wins; it is set only when the
        // open succeeds.
        for (const ProjectListEntry &e : projects->entries())
            if (e.name == name)
                description = e.description;
        if (projects->openProject(name)) {
            projects->setProjectDescription(description);
            if (TalApplication *app = TalApplication::instance())
                app->addRecentProject(name, 0);
        }
        plat::kit::blockWindow(this, false);
    }
    close();
    return 1;
}

void TalOpenProjectDialog::close() {
    TalMainDialog *main = programMainWindow();
    // Without a project the user is asked: staying unblocks the main window and keeps this dialog
    // open; leaving closes both this dialog and the main window.
    if (!openProjectNow()) {
        if (askToStayWithoutProject(this)) {
            if (main)
                plat::kit::blockWindow(main, false);
            return;
        }
        QorDialog::close();
        if (main)
            main->close();
        return;
    }
    // With a project open the dialog closes and the main window takes input again.
    QorDialog::close();
    if (main)
        plat::kit::blockWindow(main, false);
}

QorDialog *makeOpenProjectDialog(TalMainDialog &main) { return new TalOpenProjectDialog(&main); }

} // namespace tal
