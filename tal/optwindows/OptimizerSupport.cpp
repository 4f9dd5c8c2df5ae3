// What the optimisation windows share: the project's manager, the watch over it, the openers
// that the main window names and the padding of printed figures.
#include "tal/optwindows/OptimizerWindows.h"

#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/talGlobal.h"

namespace tal {

namespace {

// The items the optimisation windows take from their layouts.
const LayoutItemDeclaration kItems{
    {"OptimizerDictionary", "opControlDialog", "opControlTable", "QTableWidget"},
    {"OptimizerDictionary", "opControlDialog", "messageText", "QLabel"},
    {"OptimizerDictionary", "opControlDialog", "opControlRunIdPopdown", "QComboBox"},
    {"OptimizerDictionary", "opControlDialog", "opControlLocationPopdown", "QComboBox"},
    {"OptimizerDictionary", "opControlDialog", "opControlTrialPopdown", "QComboBox"},
    {"OptimizerDictionary", "opControlDialog", "ObjectiveFuncValue_ti", "QLineEdit"},
    {"OptimizerDictionary", "talOptimizerComputeDialog", "talComputeResultsText", "QLabel"},
    {"OptimizerDictionary", "talOptimizerComputeDialog", "talComputeIterationText", "QLabel"},
    {"OptimizerDictionary", "talOptimizerComputeDialog", "talComputeRunText", "QLineEdit"},
    {"OptimizerDictionary", "opResultsDialog", "opResultsTable", "QTableWidget"},
    {"OptimizerDictionary", "opResultsDialog", "opResultsBoxItem", "QGroupBox"},
    {"OptimizerDictionary", "opResultsDialog", "VolAsDepth", "QAbstractButton"},
    {"OptimizerDictionary", "opResultsDialog", "VolAsVolume", "QAbstractButton"},
    {"OptimizerDictionary", "opLogDialog", "opLogTable", "QTableWidget"},
    {"OptimizerDictionary", "opLogDialog", "opLogExpandedTable", "QCheckBox"},
    {"OptimizerDictionary", "opLogDialog", "opLogNewValueText", "QLineEdit"},
    {"OptimizerDictionary", "opDeleteRunDialog", "opDeleteRunTable", "QTableWidget"},
    {"OptimizerDictionary", "opDeleteTrialDialog", "opDeleteTrialTable", "QTableWidget"},
    {"OptimizerDictionary", "opRunDeleteConfirm", "opRunDeleteLabel", "QLabel"},
    {"ControlDictionary", "runConfigurationDialog", "runConfigBasinIdTable", "QTableWidget"},
    {"ControlDictionary", "runConfigurationDialog", "runConfigPrecipIdTable", "QTableWidget"},
    {"ControlDictionary", "runConfigurationDialog", "runConfigControlIdTable", "QTableWidget"},
};

} // namespace

// Returns the program project's optimisation manager, or null when there is no project or when its
// manager is not an OptimizationManager, since the dynamic_cast then gives null.
OptimizationManager *currentOptimizationManager() {
    Project *project = programProject();
    return project ? dynamic_cast<OptimizationManager *>(project->optimizationManager()) : nullptr;
}

// Picks the window the main window opens for the optimiser. Once the manager holds a run, this is
// the control dialog. Before that, it is the run configuration dialog, marked to reopen. Null
// means there is no manager, or a configuration dialog was already open and has only been marked.
QorDialog *makeOptimizationManagerWindow(QWidget *leader) {
    OptimizationManager *manager = currentOptimizationManager();
    if (!manager)
        return nullptr;
    if (!manager->runs().runs().empty())
        return new OpControlDialog(leader);
    // A configuration dialog that is already open is not duplicated: it is marked to reopen, and
    // null tells the caller that nothing new was made.
    if (QorDialog *open = findOpenDialog("opRunConfigurationDialog", " ", 0)) {
        if (auto *config = qobject_cast<OpRunConfigDialog *>(open))
            config->setReopen(1);
        return nullptr;
    }
    auto *config = new OpRunConfigDialog(leader);
    config->setReopen(1);
    return config;
}

QorDialog *makeOptimizationRunConfigWindow(QWidget *leader) {
    return currentOptimizationManager() ? new OpRunConfigDialog(leader) : nullptr;
}

// A null manager is accepted: the watch then never attaches and stays idle.
ManagerWatch::ManagerWatch(OptimizationManager *manager) : manager_(manager) {
    if (manager_)
        manager_->attach(this);
}

// Detaches only while the manager is still known; managerClosing clears the pointer, so a manager
// that has closed is never touched here.
ManagerWatch::~ManagerWatch() {
    if (manager_)
        manager_->detach(this);
}

// Each notice reaches its callback only when that callback is set; unset callbacks make the notice
// a no-op.
void ManagerWatch::runsChanged(RunManager *) {
    if (onRuns)
        onRuns();
}

void ManagerWatch::trialsChanged(TrialList *) {
    if (onTrials)
        onTrials();
}

void ManagerWatch::currentTrialChanged(TrialEntry *) {
    if (onCurrent)
        onCurrent();
}

void ManagerWatch::trialClosing(BasinOptimizer *trial) {
    if (onClosing)
        onClosing(trial);
}

void ManagerWatch::managerClosing() {
    // Cleared before onGone runs, so manager() reports null from here on and the destructor skips
    // detaching.
    manager_ = nullptr;
    if (onGone)
        onGone();
}

// Pads with spaces up to the width: mode 0 puts them after the text, mode 2 before it, and mode 1
// centres it. Other modes leave the text unchanged. Text longer than the width gives -1 and is
// left as it is; otherwise the result is 0.
int padText(std::string &text, int width, int mode) {
    const int length = static_cast<int>(text.size());
    if (length > width)
        return -1;
    switch (mode) {
    case 0:
        text.append(static_cast<std::size_t>(width - length), ' ');
        break;
    case 2:
        text.insert(0, static_cast<std::size_t>(width - length), ' ');
        break;
    case 1:
        // The side alternates by the current length: an even length gains a trailing space, an odd
        // one a leading space. For example, "ab" to width 5 becomes "ab ", then " ab ", then " ab
        // ", so an odd surplus leaves the extra space on the right.
        while (static_cast<int>(text.size()) < width) {
            if (text.size() % 2 == 0)
                text.push_back(' ');
            else
                text.insert(text.begin(), ' ');
        }
        break;
    default:
        break;
    }
    return 0;
}

} // namespace tal
