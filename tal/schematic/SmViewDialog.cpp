// The schematic window: construction, refresh, the run menu, the file and run commands, and
// the observers of the project, the project manager and the runs.
#include "tal/schematic/SmViewDialog.h"

#include "platform/kit/Kit.h"
#include "platform/kit/Preferences.h"
#include "tal/basin/BasinManager.h"
#include "tal/core/Messages.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/ControlManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/project/Run.h"
#include "tal/schematic/SmDomain.h"
#include "tal/schematic/SmElementPalette.h"
#include "tal/schematic/SmGlyph.h"
#include "tal/schematic/SmStyleChooser.h"
#include "tal/schematic/SmView.h"
#include "tal/schematic/SmViewPrint.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/talGlobal.h"

#include <QAbstractButton>
#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include <map>

namespace tal {

namespace {

// Compute, run configuration, Run Manager and the separator above the run entries.
constexpr int kFixedSimulateItems = 4;

// Function-local static registry shared by every schematic window, built on first use and keyed by
// command name; setProgramWindow fills it, while hasProgramWindow and openProgramWindow only read
// it.
std::map<std::string, SmViewDialog::ProgramWindow> &programWindows() {
    static std::map<std::string, SmViewDialog::ProgramWindow> windows;
    return windows;
}

// The one installer that buildCommands runs on each new window's command space; it stays empty
// until setProgramCommands is called, and then buildCommands skips it.
SmViewDialog::ProgramCommands &programCommands() {
    static SmViewDialog::ProgramCommands install;
    return install;
}

// Null when the command's dialog is not a schematic window, so every handler below then does
// nothing.
SmViewDialog *schematic(const plat::kit::CommandContext &context) {
    return qobject_cast<SmViewDialog *>(context.dialog);
}

// Returns 1 in every case, even when no window is registered and nothing opens.
int cmdProgramWindow(const QString &command, plat::kit::CommandContext &context) {
    if (SmViewDialog *d = schematic(context)) {
        const std::string name = command.toStdString();
        // "ViewSummaryTable" and "SummaryTable" both open the window registered under
        // "SummaryTable", matching the key used for their enable test in buildCommands.
        SmViewDialog::openProgramWindow(name == "ViewSummaryTable" ? "SummaryTable" : name, d);
    }
    return 1;
}

// The Edit menu's selection commands are the map's own: they run on the window's view.
int cmdViewCommand(const QString &command, plat::kit::CommandContext &context) {
    // Both the window and its view must exist; otherwise the command is dropped.
    if (SmViewDialog *d = schematic(context); d && d->domainView())
        d->domainView()->issueCommand(command);
    return 1;
}

int cmdCompute(const QString &, plat::kit::CommandContext &context) {
    if (SmViewDialog *d = schematic(context))
        d->computeRun();
    return 1;
}

// Saves only when the project has a current basin model; with none the command does nothing.
int cmdSaveBasin(const QString &, plat::kit::CommandContext &context) {
    if (SmViewDialog *d = schematic(context))
        if (Project *p = d->project(); p && p->currentBasinModel())
            p->saveBasinModel();
    return 1;
}

int smViewDialogCmdResetView(const QString &, plat::kit::CommandContext &context) {
    if (SmViewDialog *d = schematic(context); d && d->domain())
        d->domain()->resetView();
    return 1;
}

int cmdStyleChooser(const QString &, plat::kit::CommandContext &context) {
    if (SmViewDialog *d = schematic(context))
        d->openStyleChooser();
    return 1;
}

int cmdPrint(const QString &, plat::kit::CommandContext &context) {
    if (SmViewDialog *d = schematic(context))
        d->printSchematic();
    return 1;
}

int cmdPrintSettings(const QString &, plat::kit::CommandContext &context) {
    if (SmViewDialog *d = schematic(context))
        d->openPrintDialog();
    return 1;
}

// The command name is the run's name, because rebuildRunMenu registers each run entry under that
// name; it is trimmed before the run is looked up.
int cmdSelectRun(const QString &command, plat::kit::CommandContext &context) {
    if (SmViewDialog *d = schematic(context))
        d->selectRunEntry(toTrimmedString(command));
    return 1;
}

} // namespace

// ---- observers ----------------------------------------------------------------------------

class SmViewDialog::ProjectWatch : public ProjectObserver {
public:
    // The project is held by the observer base, and project() casts the observed component back,
    // so this watch is the window's only route to its project.
    ProjectWatch(Project *project, SmViewDialog *window) : ProjectObserver(project), window_(window) {}
    Project *project() const { return static_cast<Project *>(component()); }
    void basinClosed() override { window_->setStatusText("basinIdText", "No Basin"); }
    // Opening a basin triggers a full refresh, which rewrites the title and every status text that
    // has a value.
    void basinOpened(BasinManager *) override { window_->refreshView(); }
    void metClosed() override { window_->setStatusText("precipIdText", "No Precip"); }
    // A null model leaves the previous precipitation text in place.
    void metOpened(PrecipManager *met) override {
        if (met)
            window_->setStatusText("precipIdText", "P: " + met->name());
    }
    void controlClosed() override { window_->setStatusText("controlIdText", "No Control"); }
    void controlOpened(ControlManager *control) override {
        if (control)
            window_->setStatusText("controlIdText", "C: " + control->name());
    }
    void runsChanged(RunManager *) override { window_->rebuildRunMenu(); }
    // With a run, refreshRunMenu rebuilds the entries, which also relabels the compute items from
    // the project's current run; without one, the compute items end up as plain "Compute",
    // disabled.
    void currentRunChanged(Run *run) override {
        if (run) {
            window_->setStatusText("runIdText", "R: " + run->name());
        } else {
            window_->setStatusText("runIdText", "No Run");
            window_->setComputeItems(nullptr, false);
        }
        window_->refreshRunMenu(run);
    }

private:
    SmViewDialog *window_;
};

class SmViewDialog::ManagerWatch : public ProjectManagerObserver {
public:
    ManagerWatch(ProjectManager *manager, SmViewDialog *window)
        : ProjectManagerObserver(manager), window_(window) {}
    // Any project being opened, closed or deleted closes the window, because it only ever shows
    // the project it was built for.
    void projectOpened(Project &) override { window_->close(); }
    void projectClosed(Project &) override { window_->close(); }
    void projectDeleted(Project &) override { window_->close(); }

private:
    SmViewDialog *window_;
};

class SmViewDialog::RunsWatch : public RunManagerObserver {
public:
    RunsWatch(RunManager *runs, SmViewDialog *window) : RunManagerObserver(runs), window_(window) {}
    void runAdded(Run &) override { window_->rebuildRunMenu(); }
    void runAccessed(Run &) override { window_->rebuildRunMenu(); }
    void runDeleted(const std::string &name) override {
        window_->rebuildRunMenu();
        Project *p = window_->project();
        Run *current = p ? p->currentRun() : nullptr;
        // The compute items stay enabled only while a current run exists and is not the deleted
        // one. For example, with "Run 1" current and deleted, the items become "Compute" and are
        // disabled.
        window_->setComputeItems(current, current && current->name() != name);
    }
    void runRenaming(Run &, const std::string &) override {
        // The entries are rebuilt once the new name has been taken.
        QPointer<SmViewDialog> window(window_);
        // The queued call runs after control returns to the event loop; the QPointer turns it into
        // a no-op if the window has been destroyed in the meantime.
        QMetaObject::invokeMethod(
            window_, [window] { if (window) window->rebuildRunMenu(); }, Qt::QueuedConnection);
    }

private:
    SmViewDialog *window_;
};

// ---- construction -------------------------------------------------------------------------

SmViewDialog::SmViewDialog(QWidget *leader) : TalViewDialog(leader) {
    // The view is parented to the window, and the palette is registered for load before loadView
    // reads the "SModel" layout.
    auto *view = new SmView(this);
    registerViewItems(view);
    elementPalette_ = new SmElementPalette(this);
    registerItemForLoad(QStringLiteral("ElementPalette"), elementPalette_);
    loadView(QStringLiteral("SModel"), QStringLiteral("SmViewDialog"));
    // The main window and the program find the schematic by this name.
    setObjectName(QStringLiteral("smViewDialog"));
    styleChooser_ = std::make_unique<SmStyleChooser>(this);

    Project *project = programProject();
    TalApplication *app = TalApplication::instance();
    ProjectManager *manager = app ? app->projectManager() : nullptr;
    // Either argument may be null when there is no current project or no application instance.
    domain_ = std::make_unique<SmDomain>(project, manager);
    view->setSmDomain(domain_.get());
    domain_->onTitle = [this](const std::string &title, const std::string &basin) {
        setTitle(title);
        setStatusText("basinIdText", basin);
    };
    domain_->onSummaryControls = [this](bool on) { showSummaryControls(on); };
    // Each flag enables two command names at once, one menu command and one map command, and only
    // while a command space exists.
    domain_->onMapLayers = [this](bool boundary, bool river) {
        if (plat::kit::CommandSpace *space = commandSpace()) {
            for (const char *name : {"BoundaryMaps", "MapBoundaryMaps"})
                space->setCommandEnabled(QString::fromUtf8(name), boundary);
            for (const char *name : {"RiverMaps", "MapRiverMaps"})
                space->setCommandEnabled(QString::fromUtf8(name), river);
        }
    };
    // This must precede rebuildRunMenu, which removes and replaces the runCommands_ dictionary
    // created here.
    buildCommands();
    domain_->attachView(view);

    if (manager)
        managerWatch_ = std::make_unique<ManagerWatch>(manager, this);
    // project() reads the project from projectWatch_, so this watch must exist before
    // rebuildRunMenu, makeDefaultRun and watchRuns, all of which return early or do nothing
    // without it.
    if (project)
        projectWatch_ = std::make_unique<ProjectWatch>(project, this);
    rebuildRunMenu();
    makeDefaultRun();
    watchRuns();
    // Paired with dialogClosed in close(), which reports only when the window was open.
    if (app)
        app->dialogOpened();
}

// The observers are dropped first so that no project or run notification reaches the window while
// it is being torn down; the scene is then taken off the view before the domain is freed.
SmViewDialog::~SmViewDialog() {
    runsWatch_.reset();
    projectWatch_.reset();
    managerWatch_.reset();
    if (domain_) {
        domain_->detachObservers();
        if (SmView *v = domainView())
            v->setScene(nullptr);
        domain_->setView(nullptr);
        domain_.reset();
    }
}

Project *SmViewDialog::project() const {
    // Null after close(), which resets projectWatch_; from then on every project-dependent command
    // and method is a no-op.
    return projectWatch_ ? projectWatch_->project() : nullptr;
}

void SmViewDialog::buildCommands() {
    auto commands = std::make_shared<plat::kit::CommandDictionary>();
    for (const char *name : {"SummaryTable", "ViewSummaryTable", "smSimManager", "smRunConfiguration",
                             "ViewMessageLog", "ViewGagedPrecip", "ViewGriddedPrecip"}) {
        // The enable test is evaluated on each query, so a program window registered after the
        // window was made still enables its command.
        const std::string key = std::string(name) == "ViewSummaryTable" ? "SummaryTable" : name;
        commands->add(QString::fromUtf8(name), cmdProgramWindow,
                      [key](const plat::kit::CommandContext &) { return hasProgramWindow(key); });
    }
    commands->add(QStringLiteral("smComputeRun"), cmdCompute,
                  [this](const plat::kit::CommandContext &) {
                      Project *p = project();
                      // Compute is enabled only when an opener is registered and the project has a
                      // current run.
                      return hasProgramWindow("smComputeRun") && p && p->currentRun();
                  });
    commands->add(QStringLiteral("saveBasinModel"), cmdSaveBasin);
    for (const char *name : {"SmViewSelectAll", "SmViewDeleteElements"})
        commands->add(QString::fromUtf8(name), cmdViewCommand);
    commands->add(QStringLiteral("ResetView"), smViewDialogCmdResetView);
    commands->add(QStringLiteral("OpenStyleChooser"), cmdStyleChooser);
    commands->add(QStringLiteral("PrintSm"), cmdPrint);
    commands->add(QStringLiteral("SmPrintSettings"), cmdPrintSettings);
    commandSpace()->addDictionary(commands);
    // Program commands are added after the fixed dictionary, on the command space of each window
    // as it is made.
    if (programCommands())
        programCommands()(*commandSpace());
    // Starts empty; rebuildRunMenu fills it with one command per listed run.
    runCommands_ = std::make_shared<plat::kit::CommandDictionary>();
    commandSpace()->addDictionary(runCommands_);
}

void SmViewDialog::makeDefaultRun() {
    Project *p = project();
    // Acts only for a project with no runs and exactly one basin model, one meteorologic model and
    // one control specification. For example, with two basin models nothing is created.
    if (!p || !p->runManager().runs().empty() || p->basinList().size() != 1 ||
        p->metList().size() != 1 || p->controlList().size() != 1)
        return;
    Run run("Run 1");
    // Each model that is not already current is opened from the single list entry; a name is
    // copied into the run only if that model is current afterwards.
    if (!p->currentBasinModel())
        p->openBasinModel(p->basinList().front().name);
    if (!p->currentMetModel())
        p->openMetModel(p->metList().front().name);
    if (!p->currentControlSpecs())
        p->openControlSpecs(p->controlList().front().name);
    if (p->currentBasinModel())
        run.setBasinName(p->currentBasinModel()->name());
    if (p->currentMetModel())
        run.setMetName(p->currentMetModel()->name());
    if (p->currentControlSpecs())
        run.setControlName(p->currentControlSpecs()->name());
    p->addRun(run);
}

void SmViewDialog::watchRuns() {
    Project *p = project();
    // The old watch is dropped before a new one is made, so at most one watch exists and it
    // follows the current project.
    runsWatch_.reset();
    if (p)
        runsWatch_ = std::make_unique<RunsWatch>(&p->runManager(), this);
}

// ---- refresh and status -------------------------------------------------------------------

void SmViewDialog::setStatusText(const char *item, const std::string &text) {
    // Does nothing when no item has that name or the item is not a line edit.
    if (auto *line = qobject_cast<QLineEdit *>(findItem(QString::fromUtf8(item))))
        line->setText(QString::fromStdString(text));
}

void SmViewDialog::showSummaryControls(bool on) {
    if (plat::kit::CommandSpace *space = commandSpace()) {
        space->setCommandEnabled(QStringLiteral("ViewSummaryTable"), on);
        space->setCommandEnabled(QStringLiteral("SummaryTable"), on);
    }
}

void SmViewDialog::refreshView() {
    TalViewDialog::refresh();
    elementPalette_->setWindow(this);
    if (SmView *v = domainView())
        v->setIconStyle(v->iconStyle());
    showViewState();
    Project *p = project();
    BasinManager *basin = p ? p->currentBasinModel() : nullptr;
    // Centres on the scene rectangle inset by the margin on every side. For example, a 1000×800
    // scene at the origin with margin 50 gives the rectangle (50,50,900,700).
    if (domain_ && domainView())
        domainView()->centerOn(domain_->sceneRect().toRect().adjusted(
            domain_->margin(), domain_->margin(), -domain_->margin(), -domain_->margin()));
    // The basin counts as computed when any one of its elements is computed; with none, the
    // summary controls are disabled. This method never re-enables them; that is left to the
    // domain's onSummaryControls callback.
    bool computed = false;
    if (basin)
        for (const HydrologicElement *e : basin->getElements())
            computed = computed || e->isComputed();
    if (!computed)
        showSummaryControls(false);
    if (basin)
        setTitle("TAL * Basin Model -- " + basin->name());
    // The title can be set without a project, but the status texts need one.
    if (!p)
        return;
    if (basin)
        setStatusText("basinIdText", "B: " + basin->name());
    if (p->currentMetModel())
        setStatusText("precipIdText", "P: " + p->currentMetModel()->name());
    if (p->currentControlSpecs())
        setStatusText("controlIdText", "C: " + p->currentControlSpecs()->name());
    if (p->currentRun())
        setStatusText("runIdText", "R: " + p->currentRun()->name());
    else
        setStatusText("runIdText", "No Run");
}

// ---- run menu -----------------------------------------------------------------------------

void SmViewDialog::rebuildRunMenu() {
    auto *menu = findChild<QMenu *>(QStringLiteral("SimulateMenu"));
    Project *p = project();
    if (!menu)
        return;
    // The first kFixedSimulateItems actions are kept; every action after them is a run entry from
    // the previous build.
    const QList<QAction *> actions = menu->actions();
    for (int i = kFixedSimulateItems; i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        // deleteLater rather than delete, because the rebuild can run while the entry that was
        // triggered is still handling its own signal.
        actions[i]->deleteLater();
    }
    commandSpace()->removeDictionary(runCommands_.get());
    runCommands_ = std::make_shared<plat::kit::CommandDictionary>();
    if (p) {
        int i = 0;
        // At most four runs are listed, in sortedRuns order and numbered with mnemonics. For
        // example, runs "A" and "B" give "&1 A" and "&2 B".
        for (Run *run : p->runManager().sortedRuns()) {
            if (++i > 4)
                break;
            const QString name = QString::fromStdString(run->name());
            QAction *entry = menu->addAction(QStringLiteral("&%1 %2").arg(i).arg(name));
            // The action's object name equals the command name, which lets bindItems link the
            // entry to cmdSelectRun.
            entry->setObjectName(name);
            runCommands_->add(name, cmdSelectRun);
        }
    }
    commandSpace()->addDictionary(runCommands_);
    commandSpace()->bindItems();
    // The compute items follow the current run after every rebuild.
    setComputeItems(p ? p->currentRun() : nullptr, p && p->currentRun());
}

void SmViewDialog::refreshRunMenu(Run *run) {
    if (run)
        rebuildRunMenu();
    else
        setComputeItems(nullptr, false);
}

void SmViewDialog::setComputeItems(Run *run, bool enable) {
    // Enabled only with a run, the caller's consent and a registered compute window. For example,
    // "Run 1" gives the label "Compute <Run 1>".
    const bool on = run && enable && hasProgramWindow("smComputeRun");
    // Every action named "smComputeRun" is relabelled, whichever menu or bar holds it.
    for (QAction *a : findChildren<QAction *>(QStringLiteral("smComputeRun"))) {
        a->setText(on ? QStringLiteral("Compute <") + QString::fromStdString(run->name()) +
                            QStringLiteral(">")
                      : QStringLiteral("Compute"));
    }
    commandSpace()->setCommandEnabled(QStringLiteral("smComputeRun"), on);
}

void SmViewDialog::selectRunEntry(const std::string &runName) {
    Project *p = project();
    if (!p)
        return;
    // An unknown name is ignored.
    Run *run = p->runManager().findRun(runName);
    if (!run)
        return;
    BasinManager *basin = p->currentBasinModel();
    // The save-changes question for the basin is asked only when the run uses a different basin
    // model; any nonzero answer cancels the selection.
    if (basin && run->basinName() != basin->name() && runDirtyCheck(kCategoryBasin, this) != 0)
        return;
    p->selectRun(runName);
}

void SmViewDialog::computeRun() {
    Project *p = project();
    if (!p || !p->currentRun())
        return;
    if (runDirtyCheck(kCategoryAll, this) != 0)
        return;
    // The current run is read again after the dirty check, and its name is passed to the compute
    // window.
    if (p->currentRun())
        openProgramWindow("smComputeRun", this, p->currentRun()->name());
}

// ---- view ---------------------------------------------------------------------------------

void SmViewDialog::selectIconStyle(int style) {
    TalViewDialog::selectIconStyle(style);
}

void SmViewDialog::openStyleChooser() {
    // The chooser is pointed at the window's present view each time it opens.
    styleChooser_->setView(domainView());
    styleChooser_->open();
}

int SmViewDialog::printSchematic() {
    Project *p = project();
    BasinManager *basin = p ? p->currentBasinModel() : nullptr;
    SmViewPrint job(domainView(), p ? p->name() : std::string(), basin ? basin->name() : std::string());
    const int status = job.print();
    // A print job the user canceled is not an error and returns 0; any other failure posts the
    // notice and returns -1.
    if (status != 0 && !job.canceled()) {
        postMessage("Unable to Print. Check the printer options", kSeverityNote, kMessageNotice);
        return -1;
    }
    return 0;
}

void SmViewDialog::openPrintDialog() {
    // The dialog is made once. Only at that point are the settings forced to print to a file, when
    // the "printcmd" preference is empty or its first word is not found as an executable.
    if (!printDialog_) {
        printDialog_ = std::make_unique<SmPrintDialog>(this);
        // Without a print command the page can only go to a file.
        const QStringList words =
            QProcess::splitCommand(plat::kit::preference(QStringLiteral("printcmd")));
        if (words.isEmpty() || QStandardPaths::findExecutable(words.first()).isEmpty())
            printSettings_.toFile = true;
    }
    printDialog_->setView(domainView());
    // The dialog receives a pointer to the window's own settings, so its edits persist across
    // openings.
    printDialog_->setSettings(&printSettings_);
    printDialog_->open();
}

void SmViewDialog::closeView() {
    // The question is asked only when a basin model is current; a nonzero answer keeps the window
    // open.
    if (project() && project()->currentBasinModel() && runDirtyCheck(kCategoryBasin, this) != 0)
        return;
    close();
}

void SmViewDialog::open() {
    TalViewDialog::open();
    // The view is reset after the base class has opened the window.
    if (domain_)
        domain_->resetView();
}

void SmViewDialog::close() {
    if (styleChooser_ && styleChooser_->isOpen())
        styleChooser_->close();
    if (printDialog_ && printDialog_->isOpen())
        printDialog_->close();
    // Read before the base class closes the window, so dialogClosed is reported only once, and
    // only for a window that was open.
    const bool wasOpen = isOpen();
    // The observers go before the base close so that no later notification reaches a closed
    // window; project() is null from here on.
    runsWatch_.reset();
    projectWatch_.reset();
    managerWatch_.reset();
    if (domain_)
        domain_->detachObservers();
    TalViewDialog::close();
    if (wasOpen)
        if (TalApplication *app = TalApplication::instance())
            app->dialogClosed();
}

// ---- program windows ----------------------------------------------------------------------

void SmViewDialog::setProgramWindow(const std::string &command, ProgramWindow opener) {
    // An empty function removes the entry instead of storing it.
    if (opener)
        programWindows()[command] = std::move(opener);
    else
        programWindows().erase(command);
}

bool SmViewDialog::hasProgramWindow(const std::string &command) {
    auto it = programWindows().find(command);
    // False both for a missing key and for an entry holding an empty function.
    return it != programWindows().end() && it->second;
}

bool SmViewDialog::openProgramWindow(const std::string &command, QWidget *over,
                                     const std::string &run) {
    auto it = programWindows().find(command);
    if (it == programWindows().end() || !it->second)
        return false;
    // The opener may replace itself; the copy keeps it alive while it runs.
    const ProgramWindow opener = it->second;
    opener(over, run);
    return true;
}

// Replaces the installer; windows that already exist keep the commands they got at construction.
void SmViewDialog::setProgramCommands(ProgramCommands install) {
    programCommands() = std::move(install);
}

SmViewDialog *openSchematicWindow(QWidget *leader) {
    // The first open schematic window is reused. A window that exists but is closed is passed
    // over.
    for (QorDialog *d : QorDialog::allDialogs())
        if (auto *window = qobject_cast<SmViewDialog *>(d); window && window->isOpen()) {
            if (window->isMinimized())
                window->showNormal();
            window->raise();
            window->activateWindow();
            return window;
        }
    Project *p = programProject();
    if (!p || !p->currentBasinModel())
        return nullptr;
    auto *window = new SmViewDialog(leader);
    // The new window is destroyed when it closes. Centring uses the available area. For example,
    // an area of 1920×1040 at the origin places it at (510,200).
    window->setDestroyOnClose(true);
    window->resize(900, 640);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.x() + area.width() / 2 - window->width() / 2,
                     area.y() + area.height() / 2 - window->height() / 2);
    }
    window->open();
    // Refreshed after open(), so the title and status texts reflect the current project.
    window->refreshView();
    return window;
}

} // namespace tal
