// The main window's command table and its handlers.
#include "tal/app/MainCommands.h"

#include "tal/app/CsSimManager.h"
#include "tal/app/ImportDialogs.h"
#include "tal/app/MessageLogWindow.h"
#include "tal/app/ModelDialogs.h"
#include "tal/app/OpenProjectDialog.h"
#include "tal/app/ProjectDialogs.h"
#include "tal/app/Qor1ImportDialog.h"
#include "tal/app/ModelList.h"
#include "tal/app/RunDialogs.h"
#include "tal/app/RunWindows.h"
#include "tal/app/TalMainDialog.h"
#include "tal/app/TalProjAttributesDialog.h"
#include "tal/basin/BasinManager.h"
#include "tal/editors/basin/BasinAttributes.h"
#include "tal/editors/basin/BasinSetup.h"
#include "tal/editors/data/DataWindows.h"
#include "tal/editors/global/SoilMoistureUnitEditor.h"
#include "tal/editors/met/ControlSpecsDialogs.h"
#include "tal/graphs/CurvePlots.h"
#include "tal/graphs/ElementPlots.h"
#include "tal/graphs/FlowStagePlots.h"
#include "tal/graphs/SmaPlotDialog.h"
#include "tal/optwindows/OptimizerWindows.h"
#include "tal/graphs/maps/MapSetupDialogs.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/results/GlobalSummary.h"
#include "tal/results/ResultsMenu.h"
#include "tal/results/SmaTSSummary.h"
#include "tal/project/Run.h"
#include "tal/widgets/ElementWindows.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/TextDialogs.h"
#include "tal/widgets/talGlobal.h"

#include "platform/kit/Kit.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>

#include <algorithm>
#include <cstring>

namespace tal {

namespace {

using plat::kit::CommandContext;

// Null when the command did not come from the main window. Every handler below checks this first.
TalMainDialog *mainOf(const CommandContext &context) {
    return qobject_cast<TalMainDialog *>(context.dialog);
}

// The attributes window is made for whatever project main holds. Its table row needs a project, so
// windowCommand does not reach here without one.
QorDialog *makeProjectAttributes(TalMainDialog &main) {
    auto *dialog = new TalProjAttributesDialog;
    dialog->setProject(main.project());
    return dialog;
}

// Null without an open basin model. windowCommand then tells the user to open one.
QorDialog *makeGlobalSummary(TalMainDialog &main) {
    Project *project = main.project();
    return project && project->currentBasinModel() ? new GlobalSummary : nullptr;
}

QorDialog *makeSmaTable(TalMainDialog &main) {
    Project *project = main.project();
    return project && project->currentBasinModel() ? new SmaTSSummary : nullptr;
}

// The plot reads the current basin model's results for the current run, or for the name "" when
// there is no run.
QorDialog *makeSmaPlot(TalMainDialog &main) {
    Project *project = main.project();
    BasinManager *basin = project ? project->currentBasinModel() : nullptr;
    if (!basin)
        return nullptr;
    auto *plot = new SmaPlotDialog;
    plot->setSource(
        plotSourceOf(*basin, project->currentRun() ? project->currentRun()->name() : ""));
    return plot;
}

// Needs only an open project, not a basin model.
QorDialog *makeBasinPropsMap(TalMainDialog &main) {
    return main.project() ? new ViewBasinPropsDialog : nullptr;
}

QorDialog *makeBasinSetup(TalMainDialog &main) {
    Project *project = main.project();
    return project && project->currentBasinModel() ? new basined::BasinSetupDialog : nullptr;
}

QorDialog *makeBasinAttributes(TalMainDialog &main) {
    Project *project = main.project();
    return project && project->currentBasinModel() ? new basined::BasinAttributesDialog : nullptr;
}

QorDialog *makeSmaUnitEditor(TalMainDialog &main) {
    return main.project() ? new BmSmaUnitEditorDialog : nullptr;
}

QorDialog *makePrecipGageManager(TalMainDialog &) { return makeGageManager(2); }
QorDialog *makeDischargeGageManager(TalMainDialog &) { return makeGageManager(1); }
QorDialog *makeUnitHydrographManager(TalMainDialog &) { return makePairedDataManager(1); }
QorDialog *makeSGraphManager(TalMainDialog &) { return makePairedDataManager(2); }

// The tal:: qualifier calls the namespace's maker, which takes a Project, rather than this
// function of the same name.
QorDialog *makeControlChooser(TalMainDialog &main) {
    return main.project() ? tal::makeControlChooser(*main.project()) : nullptr;
}

// Ignores the main window and makes the window with no arguments.
QorDialog *makeDeleteControl(TalMainDialog &) { return makeDeleteControlDialog(); }

// Both optimizer windows take the main window as their leader and need no basin model here.
QorDialog *makeOptimizationManager(TalMainDialog &main) { return makeOptimizationManagerWindow(&main); }
QorDialog *makeOptimizationRunConfig(TalMainDialog &main) { return makeOptimizationRunConfigWindow(&main); }

// The windows the main window opens. A null maker is a window of a later piece of work: the
// command stays disabled until its maker is named here.
const WindowCommand kWindowCommands[] = {
    {"fileOpenProjectMenu", ChangeCheck::AllCategories, "talOpenProjectDialog", " ", false, makeOpenProjectDialog},
    {"fileNewProjectMenu", ChangeCheck::AllCategories, "talNewProjectDialog", " ", false, makeNewProjectDialog},
    {"fileCopyProjectMenu", ChangeCheck::AllCategories, "talCopyProjectDialog", " ", true, makeCopyProjectDialog},
    {"fileRenameProjectMenu", ChangeCheck::AllCategories, "talRenameProjectDialog", " ", true, makeRenameProjectDialog},
    {"fileDeleteProjectMenu", ChangeCheck::None, "talDeleteProjectDialog", " ", true, makeDeleteProjectDialog},
    {"editImportQOR1Menu", ChangeCheck::Qor1Import, "qor1ImportDialog", " ", true, makeQor1ImportDialog},
    {"editBMOpenMenu", ChangeCheck::BasinModel, "basinIdDialog", "basin", true, makeBasinIdDialog},
    {"editBMNewMenu", ChangeCheck::BasinModel, "talNewBasinDialog", " ", true, makeNewBasinDialog},
    {"editBMDeleteMenu", ChangeCheck::None, "talDeleteBasinDialog", " ", true, makeDeleteBasinDialog},
    {"editBMImportMenu", ChangeCheck::BasinModel, "talImportBasinDialog", " ", true, makeImportBasinDialog},
    {"editBMSetupMenu", ChangeCheck::None, "bmSetupDialog", " ", true, makeBasinSetup},
    {"editBMAttributesMenu", ChangeCheck::None, "basinAttributesDialog", " ", true, makeBasinAttributes},
    {"editPMOpenMenu", ChangeCheck::None, "precipIdDialog", "precip", true, makeMetIdDialog},
    {"editPMNewMenu", ChangeCheck::None, "talNewPrecipDialog", " ", true, makeNewMetDialog},
    {"editPMDeleteMenu", ChangeCheck::None, "talDeletePrecipDialog", " ", true, makeDeleteMetDialog},
    {"editPMImportMenu", ChangeCheck::MetModel, "talImportMetDialog", " ", true, makeImportMetDialog},
    {"editCSOpenMenu", ChangeCheck::None, "controlIdDialog", "control", true, makeControlChooser},
    {"editCSNewMenu", ChangeCheck::None, "talNewControlDialog", " ", true, makeNewControlDialog},
    {"editCSDeleteMenu", ChangeCheck::None, "talDeleteControlDialog", " ", true, makeDeleteControl},
    {"editBMSaveAsMenu", ChangeCheck::None, "talSaveBasinAsDialog", " ", true, makeSaveBasinAsDialog},
    {"editBMRenameMenu", ChangeCheck::BasinModel, "talRenameBasinDialog", " ", true, makeRenameBasinDialog},
    {"editPMSaveAsMenu", ChangeCheck::None, "talSavePrecipAsDialog", " ", true, makeSaveMetAsDialog},
    {"editPMRenameMenu", ChangeCheck::None, "talRenamePrecipDialog", " ", true, makeRenameMetDialog},
    {"editCSSaveAsMenu", ChangeCheck::None, "talSaveControlAsDialog", " ", true, makeSaveControlAsDialog},
    {"editGageDataPrecipMenu", ChangeCheck::None, "gageListDialog", "Precip Gage", true, makePrecipGageManager},
    {"editGageDataDischargeMenu", ChangeCheck::None, "gageListDialog", "Flow Gage", true, makeDischargeGageManager},
    {"soilMoistureAccountingMenu", ChangeCheck::None, "bmSmaUnitEditorDialog", " ", true, makeSmaUnitEditor},
    {"editUnitHydrographsMenu", ChangeCheck::None, "gageListDialog", "Unit Hydrograph", true, makeUnitHydrographManager},
    {"editSGraphsMenu", ChangeCheck::None, "gageListDialog", "S-Graph", true, makeSGraphManager},
    {"optionsDefaultMenu", ChangeCheck::None, "talProjectAttribDialog", " ", true, makeProjectAttributes},
    {"toolsRunConfigMenu", ChangeCheck::None, "runConfigurationDialog", " ", true, makeRunConfigDialog},
    {"toolsSimManagerMenu", ChangeCheck::None, "runManagerDialog", " ", true, makeRunManager},
    {"toolsSimulationManagerMenu", ChangeCheck::None, "csSimulationManagerDialog", " ", true, makeSimulationManager},
    {"optimizerRunConfigMenu", ChangeCheck::None, "opRunConfigurationDialog", " ", true, makeOptimizationRunConfig},
    {"optimizerControlMenu", ChangeCheck::None, "opControlDialog", " ", true, makeOptimizationManager},
    {"viewGlobalSummaryMenu", ChangeCheck::None, "talGlobalSummary", " ", true, makeGlobalSummary},
    {"viewSmaTableMenu", ChangeCheck::None, "talSmaTSSummary", " ", true, makeSmaTable},
    {"viewSmaGraphMenu", ChangeCheck::None, "SmaPlotDialog", " ", true, makeSmaPlot},
    {"viewBasinPropsMenu", ChangeCheck::None, "viewBasinPropsDialog", " ", true, makeBasinPropsMap},
    {nullptr, ChangeCheck::None, nullptr, nullptr, false, nullptr},
};

// The other commands that need an open project.
const char *const kProjectCommands[] = {
    "fileSaveProjectMenu",  "viewProjectLog",       "talMainDescContinButton",
    "checklistMoveUp",      "checklistMoveDown",    "checklistSortAscending",
    "checklistSortDescending",
};

// 0 go on, 1 stop.
int runChangeCheck(ChangeCheck check, TalMainDialog &main) {
    // BasinModel and MetModel ask about unsaved changes only when such a model is open. With
    // nothing open there is nothing to lose, so the command goes on. Qor1Import asks about basin,
    // met and control changes together, and AllCategories asks about everything.
    Project *project = main.project();
    switch (check) {
    case ChangeCheck::None:
        return 0;
    case ChangeCheck::AllCategories:
        return runDirtyCheck(kCategoryAll, &main);
    case ChangeCheck::Qor1Import:
        return runDirtyCheck(kCategoryBasin | kCategoryMet | kCategoryControl, &main);
    case ChangeCheck::BasinModel:
        if (!project || !project->currentBasinModel())
            return 0;
        return runDirtyCheck(kCategoryBasin, &main);
    case ChangeCheck::MetModel:
        if (!project || !project->currentMetModel())
            return 0;
        return runDirtyCheck(kCategoryMet, &main);
    }
    return 0;
}

// Every window command of the table runs through here, in this order. It refuses rows without a
// maker, and rows needing a project when none is open. It then does nothing when a dialog with the
// row's name and instance key is already open, runs the change check, and finally makes and opens
// the window. The four rows sharing "gageListDialog" differ in key ("Precip Gage", "Flow Gage" and
// so on), so each of them can be open once at the same time.
int windowCommand(const QString &name, CommandContext &context) {
    TalMainDialog *main = mainOf(context);
    const WindowCommand *row = findWindowCommand(name);
    if (!main || !row || !row->make || (row->needsProject && !main->project()))
        return 1;
    if (findOpenDialog(row->dialogName, row->instanceKey, 0))
        return 1;
    if (runChangeCheck(row->check, *main) != 0)
        return 1;
    if (QorDialog *dialog = row->make(*main)) {
        // The key is set before open, so findOpenDialog finds this window on the next request.
        dialog->setInstanceKey(row->instanceKey);
        dialog->open();
    } else if (Project *project = main->project(); project && !project->currentBasinModel()) {
        // The window shows the open basin model: without one, the user learns what to do.
        main->setMessage("Open a basin model first (Components > Basin Model > Open...).");
    }
    return 1;
}

// Returns 1 whether or not a main window was found.
int saveProjectCommand(const QString &, CommandContext &context) {
    if (TalMainDialog *main = mainOf(context))
        main->saveProject();
    return 1;
}

int exitCommand(const QString &, CommandContext &context) {
    if (TalMainDialog *main = mainOf(context))
        main->close();
    return 1;
}

// A recent project of the File menu.
int recentProjectCommand(const QString &, CommandContext &context) {
    // First asks about unsaved changes in every category, then releases the run observers before
    // any project is switched. The project name is the action's data when set, otherwise its text,
    // trimmed.
    TalMainDialog *main = mainOf(context);
    auto *action = qobject_cast<QAction *>(context.operand);
    if (!main || !action || !main->projectManager())
        return 1;
    if (runDirtyCheck(kCategoryAll, main) != 0)
        return 1;
    main->releaseRunObservers();
    // The entry keeps the project's name; its text also names the folder.
    const std::string name = toTrimmedString(
        action->data().isValid() ? action->data().toString() : action->text());
    ProjectManager *projects = main->projectManager();
    const auto &entries = projects->entries();
    const bool listed = std::any_of(entries.begin(), entries.end(),
                                    [&](const ProjectListEntry &e) { return e.name == name; });
    // A name missing from the project manager's list stops here, before any window is closed.
    if (!listed) {
        main->setMessage("Project not found on project list");
        return 1;
    }
    // Every dialog but the main window is closed while the main window is blocked, then the
    // project is opened by name.
    plat::kit::blockWindow(main, true);
    for (QorDialog *dialog : QorDialog::openDialogs())
        if (dialog != main)
            dialog->close();
    Project *opened = projects->openProject(name);
    plat::kit::blockWindow(main, false);
    // The name is added to the recent projects even when opening fails; the failure then shows
    // only as the message.
    if (TalApplication *app = TalApplication::instance())
        app->addRecentProject(name, 0);
    if (!opened)
        main->setMessage("Project not found on project list");
    return 1;
}

// Always a freshly read log: an open one is closed first.
int projectLogCommand(const QString &, CommandContext &context) {
    TalMainDialog *main = mainOf(context);
    Project *project = main ? main->project() : nullptr;
    if (!project)
        return 1;
    findOpenDialog("errorMessageDialog", "projectLog", 1);
    // A new window reading the project's log file, keyed "projectLog" so the lookup above finds it
    // next time.
    auto *window = new MessageLogWindow(main);
    window->setLogFileName(project->logFilePath());
    window->setInstanceKey("projectLog");
    window->setTitle("TAL * Message Log for " + project->name());
    window->open();
    return 1;
}

// The editor's key is the description item's object name, so only one editor per item is open at a
// time. It starts from the item's text cut to 1023 characters, and the main window records it as a
// dependent.
int descriptionEditorCommand(const QString &, CommandContext &context) {
    TalMainDialog *main = mainOf(context);
    TalTextitem *item = main ? main->descriptionItem() : nullptr;
    if (!item)
        return 0;
    const std::string key = item->objectName().toStdString();
    if (findOpenDialog("textEdDialog", key, 0))
        return 0;
    // QLineEdit::text is named explicitly, so the base class's text is read even if TalTextitem
    // declares its own text.
    const std::string text = item->QLineEdit::text().left(1023).toStdString();
    auto *editor = new TextEdDialog(main);
    editor->setInstanceKey(key);
    editor->setTarget(item);
    QorDialog::setItemValue(editor->findItem(QStringLiteral("leftLabel")),
                            QStringLiteral("Project Description :"));
    QorDialog::setItemValue(editor->findItem(QStringLiteral("rightLabel")), QString());
    editor->setEditedText(text);
    editor->setStartingText(text);
    main->addDependent(editor);
    editor->open();
    return 0;
}

// The label follows the selected rows of the three model lists, and a later check overrides an
// earlier one. With rows selected in both the basin and control lists, the label reads "Control
// Specifications Description :".
int componentDescriptionCommand(const QString &, CommandContext &context) {
    TalMainDialog *main = mainOf(context);
    if (!main)
        return 0;
    QWidget *descriptionItem = main->findItem(QStringLiteral("talMainComponentDescText"));
    const QString text = QorDialog::itemValue(descriptionItem).value_or(QString());
    QString label = QStringLiteral("Component Description :");
    if (main->modelList(kModelListBasin)->selectedRow() >= 0)
        label = QStringLiteral("Basin Model Description :");
    if (main->modelList(kModelListMet)->selectedRow() >= 0)
        label = QStringLiteral("Meteorologic Model Description :");
    if (main->modelList(kModelListControl)->selectedRow() >= 0)
        label = QStringLiteral("Control Specifications Description :");
    const std::string key = "talMainComponentDescText";
    if (findOpenDialog("textViewDialog", key, 0))
        return 0;
    auto *viewer = new TextViewDialog(main);
    viewer->setInstanceKey(key);
    QorDialog::setItemValue(viewer->findItem(QStringLiteral("leftLabel")), label);
    QorDialog::setItemValue(viewer->findItem(QStringLiteral("rightLabel")), QString());
    QorDialog::setItemValue(viewer->findItem(QStringLiteral("textViewTextItem")), text);
    main->addDependent(viewer);
    viewer->open();
    return 0;
}

// Maps a model list kind to the matching list of the project; any other kind gives null.
std::vector<ModelListEntry> *projectEntries(Project &project, int kind) {
    switch (kind) {
    case kModelListBasin:
        return &project.basinList();
    case kModelListMet:
        return &project.metList();
    case kModelListControl:
        return &project.controlList();
    }
    return nullptr;
}

// Moves the selected row of the focused list by step and swaps the same two places in the
// project's list. For example, row 0 with step -1 gives target -1, so nothing moves. The project
// is marked changed whenever one is open, even when no row moved.
void moveCommand(CommandContext &context, int step) {
    TalMainDialog *main = mainOf(context);
    Project *project = main ? main->project() : nullptr;
    if (!project)
        return;
    if (ModelList *list = main->focusedModelList()) {
        const int row = list->selectedRow();
        const int target = row + step;
        if (row >= 0 && target >= 0 && target < list->rowCount()) {
            list->moveRow(row, target);
            // The project's list follows, so the order is kept with the project.
            if (std::vector<ModelListEntry> *entries = projectEntries(*project, list->listKind()))
                if (row < static_cast<int>(entries->size()) &&
                    target < static_cast<int>(entries->size()))
                    std::swap((*entries)[row], (*entries)[target]);
        }
    }
    project->setModelDirty(1);
}

int moveUpCommand(const QString &, CommandContext &context) {
    moveCommand(context, -1);
    return 0;
}

int moveDownCommand(const QString &, CommandContext &context) {
    moveCommand(context, 1);
    return 0;
}

// order lists the old row indices in sorted sequence and starts as 0, 1, 2, and so on. The view is
// sorted with the name comparers, while the project's list is sorted by plain string order on its
// names. Both sorts are stable, so equal names keep their relative order.
void sortCommand(CommandContext &context, bool ascending) {
    TalMainDialog *main = mainOf(context);
    Project *project = main ? main->project() : nullptr;
    ModelList *list = main ? main->focusedModelList() : nullptr;
    if (!project || !list)
        return;
    std::vector<int> order(list->rowCount());
    for (int i = 0; i < static_cast<int>(order.size()); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QString na = list->rowName(a), nb = list->rowName(b);
        return (ascending ? compareNamesAscending(na, nb) : compareNamesDescending(na, nb)) < 0;
    });
    list->reorderRows(order);
    if (std::vector<ModelListEntry> *entries = projectEntries(*project, list->listKind()))
        std::stable_sort(entries->begin(), entries->end(),
                         [&](const ModelListEntry &a, const ModelListEntry &b) {
                             return ascending ? a.name < b.name : b.name < a.name;
                         });
    project->setModelDirty(1);
}

int sortAscendingCommand(const QString &, CommandContext &context) {
    sortCommand(context, true);
    return 0;
}

int sortDescendingCommand(const QString &, CommandContext &context) {
    sortCommand(context, false);
    return 0;
}

// Hands the trimmed run name from the entry's data to the main window and returns whatever it
// returns.
int runLogEntryCommand(const QString &, CommandContext &context) {
    TalMainDialog *main = mainOf(context);
    auto *action = qobject_cast<QAction *>(context.operand);
    if (!main || !action)
        return 1;
    return main->viewRunLogEntry(toTrimmedString(action->data().toString()));
}

// Same as the run log entry, but plots the run's outflow.
int runOutflowEntryCommand(const QString &, CommandContext &context) {
    TalMainDialog *main = mainOf(context);
    auto *action = qobject_cast<QAction *>(context.operand);
    if (!main || !action)
        return 1;
    return main->plotRunOutflow(toTrimmedString(action->data().toString()));
}

// An element entry of the result submenus: its data is the element's name.
std::string elementOf(const CommandContext &context) {
    auto *action = qobject_cast<QAction *>(context.operand);
    return action ? action->data().toString().toStdString() : std::string();
}

int elementSummaryEntryCommand(const QString &, CommandContext &context) {
    viewElementSummary(elementOf(context));
    return 1;
}

int timeSeriesEntryCommand(const QString &, CommandContext &context) {
    viewTimeSeries(elementOf(context));
    return 1;
}

// Opens a results graph for the element named by the entry. The graph uses the current basin model
// and the current run, or an empty run name when there is none.
int elementGraphEntryCommand(const QString &, CommandContext &context) {
    TalMainDialog *main = mainOf(context);
    Project *project = main ? main->project() : nullptr;
    BasinManager *basin = project ? project->currentBasinModel() : nullptr;
    if (!basin)
        return 1;
    ElementWindowRequest request;
    request.basinModel = basin->name();
    request.element = elementOf(context);
    request.run = project->currentRun() ? project->currentRun()->name() : std::string();
    request.parent = main;
    openElementWindow(ElementWindow::ResultsGraph, request);
    return 1;
}

int curveEntryCommand(const QString &, CommandContext &context) {
    auto *action = qobject_cast<QAction *>(context.operand);
    if (action)
        openCurveEntry(action->data().toString(), mainOf(context));
    return 1;
}

// Does nothing without an open basin model.
int flowStageEntryCommand(const QString &, CommandContext &context) {
    TalMainDialog *main = mainOf(context);
    Project *project = main ? main->project() : nullptr;
    BasinManager *basin = project ? project->currentBasinModel() : nullptr;
    if (basin)
        openFlowStagePlot(basin->name(), elementOf(context),
                          project->currentRun() ? project->currentRun()->name() : "", main);
    return 1;
}

// Handlers not in the window table. The window table's commands are added to the same dictionary
// in makeMainCommandDictionary.
const plat::kit::CommandEntry kOwnCommands[] = {
    {"viewElementSummaryEntry", elementSummaryEntryCommand},
    {"viewTimeSeriesEntry", timeSeriesEntryCommand},
    {"viewElementGraphEntry", elementGraphEntryCommand},
    {"viewFlowStageEntry", flowStageEntryCommand},
    {"viewCurveGraphEntry", curveEntryCommand},
    {"fileSaveProjectMenu", saveProjectCommand},
    {"projectNameMenuTag", recentProjectCommand},
    {"fileExitMenu", exitCommand},
    {"viewProjectLog", projectLogCommand},
    {"talMainDescContinButton", descriptionEditorCommand},
    {"talMainComponentDescContinButton", componentDescriptionCommand},
    {"checklistMoveUp", moveUpCommand},
    {"checklistMoveDown", moveDownCommand},
    {"checklistSortAscending", sortAscendingCommand},
    {"checklistSortDescending", sortDescendingCommand},
    {"viewRunLogEntry", runLogEntryCommand},
    {"viewRunOutflowEntry", runOutflowEntryCommand},
    {nullptr, nullptr},
};

} // namespace

const WindowCommand *windowCommands() { return kWindowCommands; }

// A linear search up to the sentinel row, comparing the UTF-8 bytes of the name with each row's
// command, so case must match exactly.
const WindowCommand *findWindowCommand(const QString &command) {
    const QByteArray name = command.toUtf8();
    for (const WindowCommand *row = kWindowCommands; row->command; ++row)
        if (name == row->command)
            return row;
    return nullptr;
}

// Every window row maps to the same handler, windowCommand, which finds its row again by the
// command's name.
std::shared_ptr<plat::kit::CommandDictionary> makeMainCommandDictionary() {
    auto dictionary = makeCommandDict(kOwnCommands);
    for (const WindowCommand *row = kWindowCommands; row->command; ++row)
        dictionary->add(QString::fromUtf8(row->command), windowCommand);
    return dictionary;
}

// Window rows decide by their own flag; any other command needs a project only if it is in
// kProjectCommands. So "fileOpenProjectMenu" gives false, "viewProjectLog" gives true, and
// "fileExitMenu" gives false.
bool commandNeedsProject(const QString &command) {
    if (const WindowCommand *row = findWindowCommand(command))
        return row->needsProject;
    const QByteArray name = command.toUtf8();
    return std::any_of(std::begin(kProjectCommands), std::end(kProjectCommands),
                       [&](const char *c) { return name == c; });
}

// Each submenu is rebuilt every time it is about to show, from the elements of the current basin
// model. Each entry's object name is a command of kOwnCommands, and bindItems is called afterwards
// so the new entries get bound to those commands.
void installResultsMenus(TalMainDialog &main) {
    struct Submenu {
        const char *menu;
        const char *entry;
        std::string (*dialogName)(int kind);
    };
    static const Submenu submenus[] = {
        {"viewElementSummary", "viewElementSummaryEntry", elementSummaryDialogName},
        {"viewTimeSeriesTable", "viewTimeSeriesEntry", timeSeriesDialogName},
        {"viewElementGraph", "viewElementGraphEntry", resultsGraphDialogName},
        {"viewFlowStageGraph", "viewFlowStageEntry", resultsGraphDialogName},
    };
    for (const Submenu &sub : submenus) {
        QMenu *menu = main.findChild<QMenu *>(QString::fromLatin1(sub.menu));
        if (!menu)
            continue;
        QPointer<TalMainDialog> window(&main);
        // The lambda captures the submenu row by value, and the window through a QPointer, so it
        // never uses a main window that is already destroyed.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, window, sub] {
            menu->clear();
            Project *project = window ? window->project() : nullptr;
            BasinManager *basin = project ? project->currentBasinModel() : nullptr;
            if (basin)
                for (const HydrologicElement *e : basin->getElements()) {
                    // An element kind for which this submenu has no dialog name gets no entry.
                    if (sub.dialogName(e->kind()).empty())
                        continue;
                    // The name is the entry's data: an element's name never names a command.
                    QAction *action = menu->addAction(QString::fromStdString(e->name()));
                    action->setObjectName(QString::fromLatin1(sub.entry));
                    action->setData(QString::fromStdString(e->name()));
                }
            // When no entry was added, one disabled placeholder is shown. This happens with no
            // basin model open, and also when the model has no element of a fitting kind.
            if (menu->actions().isEmpty())
                menu->addAction(QStringLiteral("(no basin model open)"))->setEnabled(false);
            if (window)
                if (plat::kit::CommandSpace *space = window->commandSpace())
                    space->bindItems();
        });
    }
    // The curves of the project: reservoirs, rating tables, unit hydrographs and S-graphs.
    if (QMenu *curves = main.findChild<QMenu *>(QStringLiteral("viewCurveGraph"))) {
        QPointer<TalMainDialog> window(&main);
        QObject::connect(curves, &QMenu::aboutToShow, curves, [curves, window] {
            fillCurveMenu(*curves, QStringLiteral("viewCurveGraphEntry"));
            if (window)
                if (plat::kit::CommandSpace *space = window->commandSpace())
                    space->bindItems();
        });
    }
}

// A window row without a maker is never available. Any other command is available unless it needs
// a project and none is open, so "fileExitMenu" is always available.
bool isMainCommandAvailable(const TalMainDialog &main, const QString &command) {
    if (const WindowCommand *row = findWindowCommand(command))
        if (!row->make)
            return false;
    return !commandNeedsProject(command) || main.project() != nullptr;
}

} // namespace tal
