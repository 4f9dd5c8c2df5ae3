// The main window: loading, the project shown, the observers that keep it current, the run log
// submenu, saving the project and the end of the program.
#include "tal/app/TalMainDialog.h"

#include "platform/kit/Kit.h"
#include "platform/kit/Notices.h"
#include "platform/kit/Preferences.h"
#include "tal/widgets/OpenProjectAccess.h"
#include "tal/app/MainCommands.h"
#include "tal/app/MessageLogWindow.h"
#include "tal/app/ModelList.h"
#include "tal/basin/BasinManager.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/core/FilePaths.h"
#include "tal/core/Messages.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/TimeSeries.h"
#include "tal/graphs/RecordPlot.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/ControlManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileInfo>
#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

namespace tal {

namespace {

// The three list kinds, in the order the lists are built and set up. kListItems is indexed by
// listIndex(kind), so its object names must follow the kinds' numeric order.
constexpr int kListKinds[] = {kModelListBasin, kModelListMet, kModelListControl};
const char *const kListItems[] = {"talMainBasinModelList", "talMainPrecipModelList",
                                  "talMainControlSpecList"};

// Maps a list kind to its slot in lists_ and observers_->models. It assumes kinds are numbered 1
// to 3, which modelList also checks. Kind 1 goes to slot 0 and kind 3 to slot 2.
int listIndex(int listKind) { return listKind - 1; }

// The categories asked about at exit, each once, in this order.
struct ExitCategory {
    // The bits tested against the current project's isModelModified and against each open dialog's
    // categoryFlags.
    int mask;
    // The text put into the exit confirm's label when this category has unsaved changes.
    const char *label;
};
// resolveChangesBeforeExit walks this table from top to bottom. If any answer makes
// resolveModifiedDialogs fail, the exit stops there, and the later categories are never asked
// about.
const ExitCategory kExitCategories[] = {
    {kCategoryBasin, "The basin model has changed.  Save changes before exiting?"},
    {kCategoryMet, "The meteorologic model has changed.  Save changes before exiting?"},
    {kCategoryControl, "The control specifications or runs have changed.  Save changes before exiting?"},
    {kCategoryGage, "Gage or paired data have changed.  Save changes before exiting?"},
    {kCategoryOptimizer, "The optimization trials have changed.  Save changes before exiting?"},
};

} // namespace

// The observers of the main window: each forwards what it hears to the window.
struct TalMainDialog::Observers {
    // Deleting the current project is handled the same way as closing it: both release the
    // window's project-bound observers.
    struct ManagerObserver : ProjectManagerObserver {
        ManagerObserver(ProjectManager *m, TalMainDialog *w) : ProjectManagerObserver(m), window(w) {}
        void projectOpened(Project &) override { window->projectOpened(); }
        void projectClosed(Project &) override { window->projectClosed(); }
        void projectDeleted(Project &) override { window->projectClosed(); }
        TalMainDialog *window;
    };
    // Turns each project event into a window call keyed by list kind, so one set of window methods
    // serves the basin, met and control lists alike.
    struct ProjectWatch : ProjectObserver {
        ProjectWatch(Project *p, TalMainDialog *w) : ProjectObserver(p), window(w) {}
        void nameChanged(const std::string &) override { window->projectNameChanged(); }
        void descriptionChanged(const std::string &text) override {
            window->projectDescriptionChanged(text);
        }
        void basinClosed() override { window->modelClosed(kModelListBasin); }
        void basinOpened(BasinManager *) override { window->modelOpened(kModelListBasin); }
        void basinDeleted(const std::string &n) override { window->modelDeleted(kModelListBasin, n); }
        void metClosed() override { window->modelClosed(kModelListMet); }
        void metOpened(PrecipManager *) override { window->modelOpened(kModelListMet); }
        void metDeleted(const std::string &n) override { window->modelDeleted(kModelListMet, n); }
        void controlClosed() override { window->modelClosed(kModelListControl); }
        void controlOpened(ControlManager *) override { window->modelOpened(kModelListControl); }
        void controlDeleted(const std::string &n) override {
            window->modelDeleted(kModelListControl, n);
        }
        // A new run manager for the project also rebuilds both run submenus.
        void runsChanged(RunManager *) override { window->updateRunLogMenu(); }
        TalMainDialog *window;
    };
    // A model's new name or description refills its list.
    struct ModelWatch : ComponentObserver {
        // k is a list kind. It is passed back unchanged to refillModelList, which uses it to pick
        // the list.
        ModelWatch(ProjectComponent *c, TalMainDialog *w, int k)
            : ComponentObserver(c), window(w), kind(k) {}
        void nameChanged(const std::string &name) override { window->refillModelList(kind, name); }
        void descriptionChanged(const std::string &) override {
            // component() is checked for null. With no component the selection name is empty, so
            // refillModelList selects only row 0.
            ProjectComponent *model = component();
            window->refillModelList(kind, model ? model->name() : std::string());
        }
        TalMainDialog *window;
        int kind;
    };
    // Every add, delete or access of a run rebuilds both run submenus from the run manager's
    // current list.
    struct RunsWatch : RunManagerObserver {
        RunsWatch(RunManager *m, TalMainDialog *w) : RunManagerObserver(m), window(w) {}
        void runAdded(Run &) override { window->updateRunLogMenu(); }
        void runDeleted(const std::string &) override { window->updateRunLogMenu(); }
        void runAccessed(Run &) override { window->updateRunLogMenu(); }
        // The run still has its old name at this point. retitleRunLogEntry finds the menu entries
        // by that old name and gives them the new one.
        void runRenaming(Run &run, const std::string &newName) override {
            window->retitleRunLogEntry(run.name(), newName);
        }
        TalMainDialog *window;
    };

    // Lives as long as the window. It is created only after the constructor's own project opening,
    // so that opening is not reported back here.
    std::unique_ptr<ManagerObserver> manager;
    // Replaced on each project opening and released on closing, so at most one project is watched.
    std::unique_ptr<ProjectWatch> project;
    // One watch per list kind, indexed by listIndex. A new open of that kind replaces the watch in
    // its slot.
    std::unique_ptr<ModelWatch> models[3];
    // Watches the current project's run manager. clearView, projectClosed and close release it.
    std::unique_ptr<RunsWatch> runs;
    // Lent to the application as its current project through a raw pointer. The destructor clears
    // that pointer only if it still points here.
    std::unique_ptr<OpenProjectAccess> access;
};

// The order matters. The project is opened before readDefaultMethods, so the defaults come from
// that project. The manager observer is attached only afterwards, so that first opening does not
// call projectOpened. List kinds are set before anything fills the lists.
TalMainDialog::TalMainDialog(QWidget *leader)
    : MainWindowBase(leader), observers_(std::make_unique<Observers>()) {
    for (int kind : kListKinds)
        lists_[listIndex(kind)] = newModelList(this, QString::fromUtf8(kListItems[listIndex(kind)]));
    description_ = newTalTextitem(this, QStringLiteral("talMainDescriptionText"));
    message_ = newTalTextitem(this, QStringLiteral("messageText"));
    loadInit(QStringLiteral("TalDictionary"), QStringLiteral("talMainDialog"));
    // The window's own layout gets no margins, so the menu bar can reach its edges.
    if (layout())
        layout()->setContentsMargins(0, 0, 0, 0);
    // The menu bar spans the window's top edge; the rest keeps the layout's margins.
    if (auto *bar = findChild<QMenuBar *>(QStringLiteral("talMainMenuBar")))
        if (QWidget *form = bar->parentWidget(); form && form->layout()) {
            // The bar is taken out of the form's ordinary flow before setMenuBar places it above
            // every other item.
            form->layout()->removeWidget(bar);
            form->layout()->setMenuBar(bar);
            // Margins in pixels: 10 left, 4 top, 10 right, 6 bottom.
            form->layout()->setContentsMargins(10, 4, 10, 6);
        }
    // The project's description field uses help field index 1 and the main project help.
    message_->setupAsMessageArea();
    description_->setHelpFunction(mainProjectHelp);
    description_->setFieldIndex(1);
    // The separator marks where the recent-project entries begin in the File menu.
    // updateRecentProjects removes everything after it and refills from there.
    if (auto *separator = findChild<QAction *>(QStringLiteral("fileProjectNameSeparator")))
        separator->setSeparator(true);
    // Each list must be set up after loadInit has built the form it belongs to.
    for (ModelList *list : lists_)
        list->setup();

    // The access object is created even without an application instance, so the destructor's
    // pointer comparison always has something to compare with.
    TalApplication *app = TalApplication::instance();
    observers_->access = std::make_unique<OpenProjectAccess>();
    if (app) {
        app->setMainWindow(this);
        app->setCurrentProject(observers_->access.get());
    }
    chooseProjectToOpen();
    readDefaultMethods();
    if (projectManager())
        observers_->manager = std::make_unique<Observers::ManagerObserver>(projectManager(), this);
    setUpLists();
    if (Project *p = project()) {
        observers_->project = std::make_unique<Observers::ProjectWatch>(p, this);
        observers_->runs = std::make_unique<Observers::RunsWatch>(&p->runManager(), this);
    }
    // Commands are registered after the project and its observers are in place, and the results
    // menus are added last.
    auto commands = makeMainCommandDictionary();
    commandSpace()->addDictionary(commands);
    installResultsMenus(*this);
}

// Each registration is undone only if it still names this window. This keeps a later main window's
// registration from being cleared.
TalMainDialog::~TalMainDialog() {
    if (TalApplication *app = TalApplication::instance()) {
        if (app->mainWindow() == this)
            app->setMainWindow(nullptr);
        if (app->currentProject() == observers_->access.get())
            app->setCurrentProject(nullptr);
    }
}

// Returns null when there is no application instance. project() and every caller through it then
// behave as if no project were open.
ProjectManager *TalMainDialog::projectManager() const {
    TalApplication *app = TalApplication::instance();
    return app ? app->projectManager() : nullptr;
}

// Null when there is no manager or the manager has no current project.
Project *TalMainDialog::project() const {
    ProjectManager *projects = projectManager();
    return projects ? projects->currentProject() : nullptr;
}

// Any kind outside 1 to 3 gives null instead of indexing outside lists_.
ModelList *TalMainDialog::modelList(int listKind) const {
    return listKind >= 1 && listKind <= 3 ? lists_[listIndex(listKind)] : nullptr;
}

// The list with keyboard focus wins. Otherwise the first list, in slot order, that has a selected
// row is returned. When neither exists the result is null.
ModelList *TalMainDialog::focusedModelList() const {
    for (ModelList *list : lists_)
        if (list->hasFocus())
            return list;
    for (ModelList *list : lists_)
        if (list->selectedRow() >= 0)
            return list;
    return nullptr;
}

// message_ is set in the constructor, so the check matters only if creating it failed.
void TalMainDialog::setMessage(const std::string &text) {
    if (message_)
        message_->setText(text);
}

// Each menu is looked up by object name in the loaded form and is null if the form has no such
// menu.
QMenu *TalMainDialog::fileMenu() const { return findChild<QMenu *>(QStringLiteral("FileMenu")); }

QMenu *TalMainDialog::runOutflowMenu() const {
    return findChild<QMenu *>(QStringLiteral("viewRunOutflow"));
}

QMenu *TalMainDialog::runLogMenu() const {
    return findChild<QMenu *>(QStringLiteral("viewRunLog"));
}

// Does nothing if a project is already current. The recent projects are tried in order, but only
// names on the manager's list are opened, and the search stops at the first one that becomes
// current. Once the recent list is non-empty, the known list is not walked, even if no recent name
// opened.
void TalMainDialog::chooseProjectToOpen() {
    ProjectManager *projects = projectManager();
    TalApplication *app = TalApplication::instance();
    if (!projects || !app || projects->currentProject())
        return;
    const auto &known = projects->entries();
    if (!app->recentProjects().empty()) {
        for (const std::string &name : app->recentProjects()) {
            if (projects->currentProject())
                break;
            for (const ProjectListEntry &entry : known)
                if (entry.name == name) {
                    projects->openProject(name);
                    // This break leaves only the inner search. The outer loop moves on unless a
                    // project is now current.
                    break;
                }
        }
        return;
    }
    // With no recent projects, the known list is tried from its last entry backwards. For entries
    // A, B, C, the first try is C, then B if C did not become current.
    for (auto it = known.rbegin(); it != known.rend() && !projects->currentProject(); ++it)
        projects->openProject(it->name);
}

// Starts from the project's defaults, or the manager's when no project is open. Each of the four
// method preferences may override its code. The result is then published to the application, along
// with the unit system.
void TalMainDialog::readDefaultMethods() {
    DefaultAttributes settings;
    if (Project *p = project())
        settings = p->defaultAttributes();
    else if (ProjectManager *projects = projectManager())
        settings = projects->defaults();
    struct Key {
        const char *preference;
        int (*code)(const std::string &);
        // A pointer to member lets one loop write four different fields of settings.
        int DefaultAttributes::*field;
    };
    const Key keys[] = {
        {"LossMethod", lossMethodFromKeyword, &DefaultAttributes::lossCode},
        {"TransformMethod", transformMethodFromKeyword, &DefaultAttributes::transformCode},
        {"RouteMethod", routeMethodFromKeyword, &DefaultAttributes::routeCode},
        {"BaseflowMethod", baseflowMethodFromKeyword, &DefaultAttributes::baseflowCode},
    };
    for (const Key &key : keys) {
        const std::string value =
            plat::kit::preference(QString::fromUtf8(key.preference)).toStdString();
        // Only the first five characters are compared. A value of "-None" or "-None-" leaves the
        // starting default in place, and other values are trimmed before being converted to a
        // code.
        if (!value.empty() && value.compare(0, 5, "-None") != 0)
            settings.*key.field = key.code(toTrimmedString(QString::fromStdString(value)));
    }
    // Only these five fields are copied. Every other field of the published attributes keeps the
    // value it had on default construction.
    DefaultAttributes methods;
    methods.basinUnitSystem = settings.basinUnitSystem;
    methods.lossCode = settings.lossCode;
    methods.transformCode = settings.transformCode;
    methods.routeCode = settings.routeCode;
    methods.baseflowCode = settings.baseflowCode;
    if (TalApplication *app = TalApplication::instance()) {
        app->setDefaultAttributes(methods);
        // The unit system always comes from the project or manager defaults, since no preference
        // is read for it.
        app->setUnitSystem(methods.basinUnitSystem);
    }
}

// modelList is not null for these kinds, because the constructor filled every slot.
void TalMainDialog::setUpLists() {
    for (int kind : kListKinds)
        modelList(kind)->setListKind(kind);
}

// The window is made at least 640 by 460 pixels, centred across the primary screen's free area,
// and placed 40 pixels below its top. Without a project, the view is emptied, commands are greyed
// to match, and the user is asked what to do.
void TalMainDialog::open() {
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(sizeHint().expandedTo(QSize(640, 460)));
        move(area.center().x() - width() / 2, area.top() + 40);
    }
    QorDialog::open();
    // The menu is rebuilt here, before the current project is added to the recent list just below.
    updateRecentProjects();
    if (Project *p = project()) {
        if (TalApplication *app = TalApplication::instance())
            app->addRecentProject(p->name(), 0);
        // The constructor creates this watch only if a project was already open then. Any later
        // opening goes through projectOpened.
        if (!observers_->project)
            observers_->project = std::make_unique<Observers::ProjectWatch>(p, this);
        showProject();
    } else {
        clearView();
        updateCommandStates();
        askWithoutProject();
    }
}

// The window is blocked while the confirm runs. Ok, Cancel and Apply are relabelled Open, New and
// Exit.
void TalMainDialog::askWithoutProject() {
    plat::kit::blockWindow(this, true);
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                  QStringLiteral("noProjectConfirm"), this);
    if (!confirm) {
        plat::kit::blockWindow(this, false);
        return;
    }
    confirm->setButtonTitle(QStringLiteral("Ok"), QStringLiteral("Open"));
    confirm->setButtonTitle(QStringLiteral("Cancel"), QStringLiteral("New"));
    confirm->setButtonTitle(QStringLiteral("Apply"), QStringLiteral("Exit"));
    // Open and New lead to the project dialogs; while those are not there only Exit is offered.
    const bool canOpen = isMainCommandAvailable(*this, QStringLiteral("fileOpenProjectMenu"));
    const bool canCreate = isMainCommandAvailable(*this, QStringLiteral("fileNewProjectMenu"));
    if (auto *b = confirm->findChild<QWidget *>(QStringLiteral("Ok")))
        b->setEnabled(canOpen);
    if (auto *b = confirm->findChild<QWidget *>(QStringLiteral("Cancel")))
        b->setEnabled(canCreate);
    const QString answer = confirm->run();
    // The confirm is destroyed before any command is issued or the window is closed.
    confirm.reset();
    plat::kit::CommandSpace *space = commandSpace();
    // Availability is checked again here, so an Ok or Cancel answer whose button was disabled
    // falls through to the last branch. That branch only unblocks the window.
    if (answer == QLatin1String("Ok") && canOpen) {
        space->issue(QStringLiteral("fileOpenProjectMenu"));
    } else if (answer == QLatin1String("Cancel") && canCreate) {
        space->issue(QStringLiteral("fileNewProjectMenu"));
    } else if (answer == QLatin1String("Apply")) {
        plat::kit::blockWindow(this, false);
        // This is the window's own close, so the exit still asks about unsaved changes and may be
        // refused.
        close();
    } else {
        // Nothing that could open a project was chosen: the window stays, greyed where it
        // needs a project.
        plat::kit::blockWindow(this, false);
    }
}

// bindItems runs first so that resolve sees actions added since the last binding, such as
// recent-project and run entries. Actions and buttons with no name, or whose name is not a
// command, are left as they are.
void TalMainDialog::updateCommandStates() {
    plat::kit::CommandSpace *space = commandSpace();
    if (!space)
        return;
    space->bindItems();
    for (QAction *action : findChildren<QAction *>()) {
        const QString name = action->objectName();
        if (name.isEmpty() || !space->resolve(name))
            continue;
        space->setCommandEnabled(name, isMainCommandAvailable(*this, name));
    }
    for (QAbstractButton *button : findChildren<QAbstractButton *>()) {
        const QString name = button->objectName();
        if (!name.isEmpty() && space->resolve(name))
            space->setCommandEnabled(name, isMainCommandAvailable(*this, name));
    }
}

// Both the stored and the shown description are set and marked unmodified. The exit check
// therefore sees no change until the user edits the text.
void TalMainDialog::showProject() {
    Project *p = project();
    if (!p)
        return;
    cleared_ = false;
    setItemValue(findItem(QStringLiteral("talMainProjNameText")), QString::fromStdString(p->name()));
    description_->setStoredText(p->description());
    description_->setText(p->description());
    description_->setModified(0);
    description_->setCursorPosition(0);
    updateRunLogMenu();
    // Only the basin list selects a row and writes the shared description field. The met and
    // control lists are filled without a selection, so the field shows the basin model's
    // description.
    fillList(kModelListBasin, true);
    fillList(kModelListMet, false);
    fillList(kModelListControl, false);
    updateCommandStates();
}

// Selection and rows are cleared first. A null entry vector leaves the list empty.
void TalMainDialog::fillList(int listKind, bool selectFirst) {
    ModelList *list = modelList(listKind);
    Project *p = project();
    std::vector<ModelListEntry> *entries = modelEntries(p, listKind);
    list->clearRowSelection();
    list->removeAllRows();
    if (!entries)
        return;
    const ProjectComponent *open = openModel(p, listKind);
    QWidget *descriptionItem = findItem(QStringLiteral("talMainComponentDescText"));
    for (int i = 0; i < static_cast<int>(entries->size()); ++i) {
        const ModelListEntry &entry = (*entries)[i];
        list->setRow(i, QString::fromStdString(entry.name), false);
        // Row 0 is selected first. If the open model's row comes later, that row is selected after
        // it, and its description is the one left in the field.
        if (selectFirst && (i == 0 || (open && open->name() == entry.name))) {
            setItemValue(descriptionItem, QString::fromStdString(entry.description));
            list->selectRow(i);
        }
    }
    // The scroll bar appears only with five or more rows.
    list->setScrollBarShown(list->rowCount() > 4);
}

namespace {
// An entry may be the one whose command is running: entries go once it has returned.
void clearMenuLater(QMenu *menu) {
    // actions() returns a copy, so removing entries inside the loop is fine. The menu looks empty
    // at once, even though the actions are deleted later.
    for (QAction *action : menu->actions()) {
        menu->removeAction(action);
        action->deleteLater();
    }
}
} // namespace

// cleared_ records that the view holds no project. projectNameChanged restores it, and a
// successful saveProject resets it.
void TalMainDialog::clearView() {
    cleared_ = true;
    setItemValue(findItem(QStringLiteral("talMainProjNameText")), QString());
    description_->setStoredText("");
    description_->setText("");
    description_->setModified(0);
    for (ModelList *list : lists_)
        list->removeAllRows();
    setItemValue(findItem(QStringLiteral("talMainComponentDescText")), QString());
    // Run events are not heard after this point until a new RunsWatch is made.
    releaseRunObservers();
    for (QMenu *menu : {runLogMenu(), runOutflowMenu()}) {
        if (!menu)
            continue;
        clearMenuLater(menu);
        // Disabling the submenu's own action greys its entry in the parent menu.
        menu->menuAction()->setEnabled(false);
    }
}

// Returns -1 when there is no project or manager. Otherwise it returns p->save()'s status, and
// zero means success. resolveChangesBeforeExit lets the exit go ahead only on zero.
int TalMainDialog::saveProject() {
    Project *p = project();
    ProjectManager *projects = projectManager();
    if (!p || !projects)
        return -1;
    // The qualified call reads the line edit's raw text, without any override the text item may
    // have. The text is cut to 1022 characters before trimming, so a 1030-character description
    // keeps its first 1022 characters, less any trailing spaces.
    const std::string text =
        toTrimmedString(description_->QLineEdit::text().left(1022));
    // A project opened from its file alone is not on the project list: it keeps the text itself.
    if (projects->setProjectDescription(text) != 0)
        p->setDescription(text);
    // The project file is written before the save, whatever the save's outcome.
    p->writeProjectFile();
    const int status = p->save();
    // Only on success is the projects file written and the description taken as saved, so a failed
    // save leaves the change pending for the exit check.
    if (status == 0) {
        projects->writeProjectsFile();
        description_->setStoredText(text);
        description_->setModified(0);
        cleared_ = false;
        itemModified(0, 1, description_);
    } else {
        postMessage("Error saving project.", kSeverityError, kMessageNotice);
    }
    return status;
}

// Any kind that is neither Basin nor Met maps to the control list. An empty list gives an empty
// name. With no row selected, the first row's name is returned, trimmed.
std::string TalMainDialog::selectedModelName(ModelKind kind) const {
    const int listKind = kind == ModelKind::Basin ? kModelListBasin
                         : kind == ModelKind::Met ? kModelListMet
                                                  : kModelListControl;
    ModelList *list = modelList(listKind);
    if (!list || list->rowCount() == 0)
        return {};
    const int row = list->selectedRow();
    return toTrimmedString(list->rowName(row >= 0 ? row : 0));
}

// ---- observers' reports ----

void TalMainDialog::projectOpened() {
    Project *p = project();
    // The old watch is released before the new one is made, so no event from the previous project
    // reaches the window afterwards.
    observers_->project.reset();
    if (p)
        observers_->project = std::make_unique<Observers::ProjectWatch>(p, this);
    clearView();
    showProject();
}

// The view is left as it is. Only the observers bound to the closed project are released, and
// commands are greyed to match.
void TalMainDialog::projectClosed() {
    for (auto &m : observers_->models)
        m.reset();
    releaseRunObservers();
    observers_->project.reset();
    updateCommandStates();
}

// showProject always clears cleared_, so it is saved and restored. A view that was blank before
// the rename stays marked as cleared afterwards.
void TalMainDialog::projectNameChanged() {
    const bool wasCleared = cleared_;
    clearView();
    showProject();
    cleared_ = wasCleared;
}

// The new text is both stored and shown unmodified, so a description changed elsewhere does not
// count as an unsaved edit here.
void TalMainDialog::projectDescriptionChanged(const std::string &text) {
    description_->setText(text);
    description_->setStoredText(text);
    description_->setModified(0);
    description_->setCursorPosition(0);
}

// Watches the newly opened model and marks its row, adding the row if it is missing. It also takes
// the mark off every other row.
void TalMainDialog::modelOpened(int listKind) {
    Project *p = project();
    ProjectComponent *model = openModel(p, listKind);
    ModelList *list = modelList(listKind);
    if (!model || !list)
        return;
    observers_->models[listIndex(listKind)] =
        std::make_unique<Observers::ModelWatch>(model, this, listKind);
    const QString name = QString::fromStdString(model->name());
    int found = -1;
    // found ends on the last row whose trimmed name matches, and every marked row is unmarked
    // along the way.
    for (int row = 0; row < list->rowCount(); ++row) {
        if (list->rowName(row).trimmed() == name)
            found = row;
        if (list->isMarked(row))
            list->setRow(row, list->rowName(row), false);
    }
    const int selected = list->selectedRow();
    // If the opened model is already the selected row, it is only marked again. The description
    // field is left alone.
    if (selected >= 0 && selected == found) {
        list->setRow(found, list->rowName(found), true);
        return;
    }
    list->clearRowSelection();
    // The row is added as a new last row, at index rowCount. The scroll bar is shown once there
    // are more than five rows.
    if (found < 0) {
        found = list->rowCount();
        list->setRow(found, name, true);
        if (list->rowCount() > 5)
            list->setScrollBarShown(true);
    } else {
        list->setRow(found, list->rowName(found), true);
    }
    list->selectRow(found);
    setItemValue(findItem(QStringLiteral("talMainComponentDescText")),
                 QString::fromStdString(model->description()));
}

// Only the watch is dropped. The list keeps its rows and marks.
void TalMainDialog::modelClosed(int listKind) { observers_->models[listIndex(listKind)].reset(); }

// The model's watch is released when the project has no open model of this kind, or when the
// deleted model is the open one. The first row with exactly this name is then removed.
void TalMainDialog::modelDeleted(int listKind, const std::string &name) {
    Project *p = project();
    const ProjectComponent *open = openModel(p, listKind);
    if (!open || open->name() == name)
        observers_->models[listIndex(listKind)].reset();
    ModelList *list = modelList(listKind);
    const int before = list->rowCount();
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->rowName(row).toStdString() == name) {
            // The description shown is the selected model's: it goes with the model.
            const bool shown = list->selectedRow() == row;
            list->removeRow(row);
            if (shown) {
                list->clearRowSelection();
                setItemValue(findItem(QStringLiteral("talMainComponentDescText")), QString());
            }
            break;
        }
    // This uses the count from before the removal. With 6 rows, 6 - 1 = 5 < 6, so the bar is
    // hidden. With 7 rows it stays.
    if (before - 1 < 6)
        list->setScrollBarShown(false);
}

// Rebuilds a list after a rename or a new description. Row 0 is always selected and marked first.
// If a later row matches selectionName, row 0 is unselected and unmarked, and that row takes the
// selection, the mark and the description field.
void TalMainDialog::refillModelList(int listKind, const std::string &selectionName) {
    Project *p = project();
    ModelList *list = modelList(listKind);
    std::vector<ModelListEntry> *entries = modelEntries(p, listKind);
    list->clearRowSelection();
    list->removeAllRows();
    if (!entries)
        return;
    const ProjectComponent *open = openModel(p, listKind);
    QWidget *descriptionItem = findItem(QStringLiteral("talMainComponentDescText"));
    for (int i = 0; i < static_cast<int>(entries->size()); ++i) {
        // entry is a reference into the project's own vector, so an empty description filled in
        // from the open model is kept there too.
        ModelListEntry &entry = (*entries)[i];
        list->setRow(i, QString::fromStdString(entry.name), false);
        if (i == 0 || entry.name == selectionName) {
            if (entry.description.empty() && open && entry.name == open->name())
                entry.description = open->description();
            setItemValue(descriptionItem, QString::fromStdString(entry.description));
            // Example: with selectionName "B" at row 2, row 0 is marked at i = 0. At i = 2 that
            // mark is cleared, and row 2 is selected and marked.
            if (i != 0) {
                list->clearRowSelection();
                list->setRow(0, list->rowName(0), false);
            }
            list->selectRow(i);
            list->setRow(i, list->rowName(i), true);
        }
    }
}

// ---- the run log submenu ----

void TalMainDialog::releaseRunObservers() { observers_->runs.reset(); }

// Both run submenus are rebuilt from the run manager, in its order. They are disabled when there
// is no project or no run.
void TalMainDialog::updateRunLogMenu() {
    Project *p = project();
    const bool any = p && !p->runManager().runs().empty();
    // Entries carry the run's name as their data: every entry issues one command, so a run's
    // name can never stand for another command of the window.
    const std::pair<QMenu *, const char *> menus[] = {{runLogMenu(), "viewRunLogEntry"},
                                                      {runOutflowMenu(), "viewRunOutflowEntry"}};
    for (const auto &[menu, command] : menus) {
        if (!menu)
            continue;
        clearMenuLater(menu);
        // When there are no runs, the submenu is left empty and disabled, and no binding is done.
        menu->menuAction()->setEnabled(any);
        if (!any)
            continue;
        for (const auto &run : p->runManager().runs()) {
            auto *action = menu->addAction(QString::fromStdString(run->name()));
            // Every entry in a submenu shares one object name, the command it issues. The data
            // holds the run's name, so the command knows which run was chosen.
            action->setObjectName(QString::fromLatin1(command));
            action->setData(QString::fromStdString(run->name()));
        }
    }
    // New entries are bound only after both menus are filled.
    if (any)
        if (plat::kit::CommandSpace *space = commandSpace())
            space->bindItems();
}

// Compares each entry's trimmed text with the old name and changes only the first match in each
// menu. Text and data are both updated, so the command receives the new name.
void TalMainDialog::retitleRunLogEntry(const std::string &oldName, const std::string &newName) {
    for (QMenu *menu : {runLogMenu(), runOutflowMenu()}) {
        if (!menu)
            continue;
        for (QAction *action : menu->actions())
            if (toTrimmedString(action->text()) == oldName) {
                action->setText(QString::fromStdString(newName));
                action->setData(QString::fromStdString(newName));
                break;
            }
    }
}

// Returns 1 whether or not the run exists. A missing run just opens nothing.
int TalMainDialog::viewRunLogEntry(const std::string &name) {
    Project *p = project();
    Run *run = p ? p->runManager().findRun(name) : nullptr;
    if (!run)
        return 1;
    // The log file's name is joined onto the project's directory.
    const std::string log = joinPath(p->projectDirectory(), run->logFile());
    findOpenDialog("errorMessageDialog", name, 1);
    // The log window has this window as its parent and is keyed by the run's name.
    auto *window = new MessageLogWindow(this);
    window->setLogFileName(log);
    window->setInstanceKey(name);
    window->setTitle("TAL * Message Log for " + name);
    window->open();
    return 1;
}

// Returns 1 in every case. Nothing is plotted when the run cannot be selected, or when there is no
// control specification or no outlet.
int TalMainDialog::plotRunOutflow(const std::string &name) {
    Project *p = project();
    if (!p || p->selectRun(name) != 0)
        return 1;
    BasinManager *basin = p->currentBasinModel();
    ControlManager *control = p->currentControlSpecs();
    const std::vector<HydrologicElement *> outlets =
        basin ? basin->getOutlets() : std::vector<HydrologicElement *>{};
    if (!control || outlets.empty()) {
        postMessage1("Run %s has no outlet to plot.", name, kSeverityNote, kMessageNotice);
        return 1;
    }
    // Only the first outlet the basin reports is plotted.
    HydrologicElement *outlet = outlets.front();
    // A reader of its own: the plot reads the series afresh from the run's storage file.
    TimeSeriesRecord record(outlet->outflowRecord(), WithoutData{});
    // The record covers the control specification's time window. timesChanged is called after both
    // ends are set.
    record.setStartTime(control->start());
    record.setEndTime(control->end());
    record.timesChanged();
    RecordPlotRequest request;
    // For an outlet "J1" and a run "R", the title is "J1 Outflow - R" and the legend is "J1
    // Outflow".
    request.title = outlet->name() + " Outflow - " + name;
    request.location = basin->name();
    request.runName = name;
    request.runTime = control->start().dateTimeText(kDateStyleRecord);
    request.records = {&record};
    request.legends = {outlet->name() + " Outflow"};
    openRecordPlot(request, this);
    return 1;
}

// ---- recent projects and the end ----

void TalMainDialog::updateRecentProjects() {
    // Nothing changes unless the File menu, its separator and the application are all present.
    QMenu *menu = fileMenu();
    auto *separator = findChild<QAction *>(QStringLiteral("fileProjectNameSeparator"));
    TalApplication *app = TalApplication::instance();
    if (!menu || !separator || !app)
        return;
    const QList<QAction *> actions = menu->actions();
    // at is -1 if the separator is not in this menu, and the loop condition then removes nothing.
    const qsizetype at = actions.indexOf(separator);
    // The entry chosen may be the one whose command is running: entries go once it has
    // returned.
    for (qsizetype i = at + 1; at >= 0 && i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        actions[i]->deleteLater();
    }
    // Each entry names its project and the project's folder, so that projects of the same
    // name in different folders are told apart; the entry keeps the project's name.
    const auto &recent = app->recentProjects();
    // At most four recent projects are listed, in the order the application keeps them.
    for (std::size_t i = 0; i < recent.size() && i < 4; ++i) {
        QString shown = QString::fromStdString(recent[i]);
        QString folder;
        if (ProjectManager *projects = projectManager())
            for (const ProjectListEntry &entry : projects->entries())
                if (entry.name == recent[i] && !entry.projectFile.empty()) {
                    // The folder is the one holding the project file on the manager's list.
                    folder = QFileInfo(QString::fromStdString(entry.projectFile)).absolutePath();
                    break;
                }
        // The trailing slash makes absolutePath return the project directory itself. For example,
        // "/p/Alpha" + "/" gives "/p/Alpha".
        if (folder.isEmpty())
            if (Project *open = project(); open && open->name() == recent[i])
                folder = QFileInfo(QString::fromStdString(open->projectDirectory() + "/"))
                             .absolutePath();
        if (!folder.isEmpty())
            shown += QStringLiteral("  (") + folder + QStringLiteral(")");
        // Doubling '&' stops the menu from treating it as a shortcut marker. "R&D" is stored as
        // "R&&D" and shown as "R&D".
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *action = menu->addAction(shown);
        // The data keeps only the bare project name, without the folder shown in the entry's text.
        action->setData(QString::fromStdString(recent[i]));
        // All the entries share one object name, so a single command serves them, once bindItems
        // has bound them.
        action->setObjectName(QStringLiteral("projectNameMenuTag"));
    }
    if (plat::kit::CommandSpace *space = commandSpace())
        space->bindItems();
}

// Asks about each changed category in table order. A category counts as changed when the current
// project reports its model modified, or any other open dialog of that category is modified.
// Project-level changes are asked about last. Returns true only when the exit may go ahead.
bool TalMainDialog::resolveChangesBeforeExit() {
    for (const ExitCategory &category : kExitCategories) {
        TalApplication *app = TalApplication::instance();
        ProjectAccess *access = app ? app->currentProject() : nullptr;
        const bool modelChanged = access && access->isModelModified(category.mask);
        bool dialogChanged = false;
        for (QorDialog *d : QorDialog::openDialogs())
            if (d != this && (d->categoryFlags() & category.mask) && d->isModified())
                dialogChanged = true;
        if (!modelChanged && !dialogChanged)
            continue;
        // Met changes use the precipitation confirm. Every other category uses the basin one.
        const QString name = category.mask == kCategoryMet ? QStringLiteral("dirtyPrecipConfirm")
                                                           : QStringLiteral("dirtyBasinConfirm");
        auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"), name, this);
        // A confirm that cannot be loaded stops the exit rather than skipping the question.
        if (!confirm)
            return false;
        confirm->setButtonTitle(QStringLiteral("Ok"), QStringLiteral("Save Changes"));
        confirm->setButtonTitle(QStringLiteral("Apply"), QStringLiteral("Forget Changes"));
        confirm->setButtonTitle(QStringLiteral("Cancel"), QStringLiteral("Cancel"));
        const QString label = name == QLatin1String("dirtyPrecipConfirm")
                                  ? QStringLiteral("precipDirtyLabel")
                                  : QStringLiteral("basinDirtyLabel");
        confirm->setLabelText(label, QString::fromUtf8(category.label));
        const QString answer = confirm->run();
        confirm.reset();
        if (resolveModifiedDialogs(category.mask, answer) != 0)
            return false;
    }
    Project *p = project();
    ProjectManager *projects = projectManager();
    // The project counts as changed when the manager's list is edited, the description has unsaved
    // edits, or the project reports a dirty model.
    const bool projectChanged =
        p && projects && (projects->isEdited() || description_->isModified() || p->isModelDirty());
    if (!projectChanged)
        return true;
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("TalDictionary"),
                                                  QStringLiteral("talGeneralConfirm"), this);
    if (!confirm)
        return false;
    const QString answer = confirm->run();
    confirm.reset();
    // Ok saves, and the exit goes ahead only if the save returned zero. Apply goes ahead without
    // saving. Any other answer stops the exit.
    if (answer == QLatin1String("Ok"))
        return saveProject() == 0;
    return answer == QLatin1String("Apply");
}

// Writes the recent projects, the method defaults, the save-to-disk setting and the projects home,
// then syncs the preferences.
void TalMainDialog::storePreferences() {
    TalApplication *app = TalApplication::instance();
    if (!app)
        return;
    using plat::kit::setPreference;
    const auto &recent = app->recentProjects();
    // Project1 to Project4 are written only when the recent list is non-empty, and missing slots
    // get "-None-". With two recent projects, Project3 and Project4 are "-None-". An empty list
    // leaves the stored values alone.
    if (!recent.empty())
        for (std::size_t i = 0; i < 4; ++i)
            setPreference(QStringLiteral("Project%1").arg(i + 1),
                          i < recent.size() ? QString::fromStdString(recent[i])
                                            : QStringLiteral("-None-"));
    DefaultAttributes settings;
    if (Project *p = project())
        settings = p->defaultAttributes();
    else if (ProjectManager *projects = projectManager())
        settings = projects->defaults();
    // Only a value of exactly 1 is written as "Yes".
    setPreference(QStringLiteral("SaveToDisk"), app->saveToDisk() == 1 ? QStringLiteral("Yes")
                                                                       : QStringLiteral("No"));
    setPreference(QStringLiteral("LossMethod"), QString::fromStdString(lossMethodKeyword(settings.lossCode)));
    setPreference(QStringLiteral("TransformMethod"),
                  QString::fromStdString(transformMethodKeyword(settings.transformCode)));
    setPreference(QStringLiteral("RouteMethod"),
                  QString::fromStdString(routeMethodKeyword(settings.routeCode)));
    setPreference(QStringLiteral("BaseflowMethod"),
                  QString::fromStdString(baseflowMethodKeyword(settings.baseflowCode)));
    setPreference(QStringLiteral("TALPROJHOME"), QString::fromStdString(projectsHomeDirectory()));
    plat::kit::syncPreferences();
}

// closing_ is set only once the exit is confirmed. A refused close can therefore be tried again,
// but repeat calls during the shutdown return at once. Exit from askWithoutProject comes here too.
void TalMainDialog::close() {
    if (closing_)
        return;
    releaseRunObservers();
    if (!resolveChangesBeforeExit())
        return;
    closing_ = true;
    storePreferences();
    TalApplication *app = TalApplication::instance();
    if (app)
        app->setNoticeOwner(nullptr);
    // Other dialogs are closed first, then any other visible top-level window that is not a
    // dialog. The window itself closes last, and the application quits after it.
    for (QorDialog *dialog : QorDialog::openDialogs())
        if (dialog != this)
            dialog->close();
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible() && !qobject_cast<QorDialog *>(window))
            window->close();
    QorDialog::close();
    if (app)
        app->quit();
}

} // namespace tal
