// The application object's start-up with the program: the project list, the project named on
// the command line, the recent projects and, in batch mode, the script.
#include "tal/widgets/TalApplication.h"

#include "platform/kit/Preferences.h"
#include "tal/app/ModelWindows.h"
#include "tal/app/RunWindows.h"
#include "tal/app/SplashWindow.h"
#include "tal/app/TalMainDialog.h"
#include "tal/editors/basin/BasinEditors.h"
#include "tal/editors/basin/BasinModelCommands.h"
#include "tal/app/RunLogDialog.h"
#include "platform/text/Text.h"
#include "tal/core/FilePaths.h"
#include "tal/core/KeywordBlock.h"
#include "tal/core/Messages.h"
#include "tal/editors/data/DataWindows.h"
#include "tal/editors/global/TransformEditors.h"
#include "tal/editors/global/SoilMoistureUnitEditor.h"
#include "tal/editors/global/RoutingBaseflowEditors.h"
#include "tal/editors/global/LossEditors.h"
#include "tal/graphs/ElementPlots.h"
#include "tal/graphs/maps/MapSetupDialogs.h"
#include "tal/import/Qor1Importer.h"
#include "tal/optimizer/OptimizationManager.h"
#include "tal/project/ProjectManager.h"
#include "tal/results/ResultsMenu.h"
#include "tal/schematic/SmViewDialog.h"
#include "tal/script/ScriptRunner.h"
#include "tal/widgets/ElementWindows.h"
#include "tal/app/MessageLogWindow.h"
#include "tal/widgets/NamedWindows.h"
#include "tal/widgets/talGlobal.h"

#include <fstream>

namespace tal {

namespace {

// Joins the file name straight to the reason, so each reason passed here starts with its own
// separator, as in ", does not exist."; it is always posted as an error notice.
void postCommandLineProblem(const std::string &file, const char *what) {
    postMessage("File specified on command line, " + file + what, kSeverityError, kMessageNotice);
}

// The deleter that startup hands to projects_ along with the manager it creates.
void deleteProjectManager(ProjectManager *projects) { delete projects; }

// The windows that the schematic and the element menus open through tables of openers, since
// their layers may not include one another.
void installWindowOpeners() {
    setElementWindowOpener(ElementWindow::SummaryTable,
                           [](const ElementWindowRequest &r) { viewElementSummary(r.element); });
    setElementWindowOpener(ElementWindow::TimeSeriesTable,
                           [](const ElementWindowRequest &r) { viewTimeSeries(r.element); });
    SmViewDialog::setProgramWindow("SummaryTable",
                                   [](QWidget *, const std::string &) { viewGlobalSummary(); });
    // The run name comes from the schematic. While a compute is running nothing opens, so only one
    // ComputeDialog exists at a time; `over` becomes its parent.
    SmViewDialog::setProgramWindow("smComputeRun", [](QWidget *over, const std::string &run) {
        if (!ComputeDialog::computeRunning())
            (new ComputeDialog(over, run))->open();
    });
    // The message log of an optimisation trial: its log file, instance key and title.
    setNamedWindowOpener("trialMessageLog", [](const NamedWindowRequest &r) {
        // The request's elements are positional: 0 is the log file, 1 the instance key and 2 the
        // title. With fewer than three, no window is made.
        if (r.elements.size() < 3)
            return;
        auto *window = new MessageLogWindow(r.parent);
        window->setLogFileName(r.elements[0]);
        window->setInstanceKey(r.elements[1]);
        window->setTitle(r.elements[2]);
        window->setCategoryFlags(kCategoryOptimizer);
        window->open();
    });
    SmViewDialog::setProgramWindow("ViewGagedPrecip", [](QWidget *, const std::string &) {
        // If findOpenDialog already finds a viewer under that name, no second one is created.
        if (!findOpenDialog("viewGagedPrecipDialog", " ", 0))
            (new ViewGagedPrecipDialog)->open();
    });
    SmViewDialog::setProgramWindow("ViewGriddedPrecip", [](QWidget *, const std::string &) {
        if (!findOpenDialog("viewGridPrecipDialog", " ", 0))
            (new ViewGridPrecipDialog)->open();
    });
    SmViewDialog::setProgramWindow("smSimManager", [](QWidget *, const std::string &) {
        basined::runMainWindowCommand("toolsSimManagerMenu");
    });
    SmViewDialog::setProgramWindow("smRunConfiguration", [](QWidget *, const std::string &) {
        basined::runMainWindowCommand("toolsRunConfigMenu");
    });
    SmViewDialog::setProgramWindow("ViewMessageLog",
                                   [](QWidget *over, const std::string &) { openRunLog(over); });
    SmViewDialog::setProgramWindow("ViewSoilMSummary", [](QWidget *, const std::string &) {
        // A false result means no summary was shown. It is reported as a note, not as an error.
        if (!viewSmaSubbasinSummary())
            postMessage("No Subbasins have the loss method SMA Units assigned.", kSeverityNote,
                        kMessageNotice);
    });
    SmViewDialog::setProgramWindow("ViewSoilMTSS",
                                   [](QWidget *, const std::string &) { viewSmaTimeSeries(); });
    // The schematic's method editors and basin model files are the setup window's, under the
    // schematic's own names.
    SmViewDialog::setProgramCommands([](plat::kit::CommandSpace &space) {
        // Both dictionaries are added before updateLauncherStates runs, so the state update sees
        // their commands in the space.
        space.addDictionary(basined::makeBasinModelCommands(basined::LauncherWindow::Schematic));
        space.addDictionary(basined::makeLauncherCommands(basined::LauncherWindow::Schematic));
        basined::updateLauncherStates(space, basined::LauncherWindow::Schematic);
    });
}

} // namespace

// Before startup creates the manager, only the member is set. After that, the flag also goes to
// the live ProjectManager.
void TalApplication::setNoSave(int flag) {
    noSave_ = flag;
    if (projects_)
        projects_->setNoSave(flag);
}

// The order matters. The makers and openers are registered before any project is opened. The
// command-line project is read before the recent projects. Batch mode returns before the editors
// and the main dialog are set up.
void TalApplication::startup(int splash) {
    // Projects reach their optimisation manager and their card-image import through the
    // makers that these register.
    registerOptimization();
    registerQor1Import();
    installWindowOpeners();
    setElementWindowOpener(ElementWindow::ResultsGraph, [](const ElementWindowRequest &r) {
        openElementResultsGraph(r.basinModel, r.element, r.run, r.parent);
    });
    setElementWindowOpener(ElementWindow::ObservedFlow,
                           [](const ElementWindowRequest &r) { openObservedFlowDialog(r.element); });
    installModelEditorOpeners();
    // The manager is created here, so code that reads projects_ must run after this line. That
    // includes openCommandLineProject and runScript.
    projects_ = {new ProjectManager(homeText_), deleteProjectManager};
    // accepted turns true only when the command-line file passes every check in
    // openCommandLineProject. It stays false when no file was given.
    bool accepted = false;
    if (!projectFile_.empty())
        openCommandLineProject(accepted);
    readRecentProjects(!accepted);
    // Only a preference value beginning with "Yes" gives 1. The check is case-sensitive, so "yes"
    // or an empty value gives 0.
    saveToDisk_ = plat::kit::preference(QStringLiteral("SaveToDisk")).startsWith(QLatin1String("Yes"))
                      ? 1
                      : 0;
    // A batch script runs to its end without windows; the program then ends with its status.
    if (batchMode_) {
        // The script runs with just the registrations above. The element editors, the basin
        // windows and the main dialog are never installed in batch mode.
        runScript();
        return;
    }
    // The element editors and the basin windows that other windows open by name.
    setElementWindowOpener(ElementWindow::Editor, basined::elementEditorOpener());
    basined::installBasinWindows();
    installSoilMoistureUnitWindows();
    globaled::installRoutingBaseflowEditors();
    globaled::installLossEditors();
    globaled::installTransformEditors();
    auto *main = new TalMainDialog;
    main->setDestroyOnClose(true);
    // With a splash, the main dialog is not opened here. The splash window holds it as the window
    // to open, and splashExpired is its expiry.
    if (splash) {
        auto *window = new SplashWindow;
        window->setWindowToOpen(main);
        window->setExpiry(splashExpired);
    } else {
        main->open();
    }
}

// Three checks run in order: the file opens for reading, its name contains ".tal" in any case, and
// its first keyword block has a line whose key is exactly "project". The first failed check posts
// its reason and returns.
void TalApplication::openCommandLineProject(bool &accepted) {
    std::ifstream in(projectFile_);
    if (!in.is_open()) {
        postCommandLineProblem(projectFile_, ", does not exist.");
        return;
    }
    std::string directory, name;
    splitPath(projectFile_, directory, name);
    const std::size_t at = plat::text::findNoCase(name, ".tal");
    if (at == std::string::npos) {
        postCommandLineProblem(projectFile_, ", is not a project file.");
        return;
    }
    KeywordList block;
    bool isProject = false;
    if (readKeywordBlock(in, block) > 0)
        for (const KeywordLine &line : block)
            isProject = isProject || line.key == "project";
    if (!isProject) {
        postCommandLineProblem(projectFile_, ", is not a project file.");
        return;
    }
    // accepted is set before createProject is called. The project goes on the recent list only
    // when createProject returns true.
    accepted = true;
    name.erase(at, 4);
    if (projects_->createProject(name, directory, ""))
        recentProjects_.push_back(name);
}

// The script reaches the project manager only while it runs, and the pointer is cleared
// afterwards. An explicit exit request's status wins. Otherwise a result of 0 gives status 0 and
// any other result, such as -3, gives 1.
void TalApplication::runScript() {
    ScriptRunner runner;
    setScriptProjectManager(projects_.get());
    runner.setScriptFile(scriptFile_);
    const int result = runner.run();
    setScriptProjectManager(nullptr);
    if (runner.exitRequested())
        scriptStatus_ = runner.exitStatus();
    else
        scriptStatus_ = result == 0 ? 0 : 1;
}

} // namespace tal
