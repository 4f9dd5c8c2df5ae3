// The optimisation compute: the search of the current trial runs once the window is on the
// screen, in steps of the event loop, with a percent gauge, the count of its iterations and a
// Stop button that works at any time.
#include "tal/optwindows/OptimizerWindows.h"

#include "tal/core/ComputeStop.h"
#include "tal/core/FilePaths.h"
#include "tal/core/Messages.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/NamedWindows.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace tal {

namespace {

// Looks up the compute dialog from the command context; null when the command reached another
// dialog.
OptimizerComputeDialog *computeOf(const plat::kit::CommandContext &c) {
    return qobject_cast<OptimizerComputeDialog *>(commandDialog(c));
}

} // namespace

// ---- the gauge ----

void TalOptimizePercentGauge::setPercent(int p) {
    // Taken only in steps of more than 5 over the percentage shown before the current one.
    if (p != 0 && p != 100 && p <= previous_ + 5)
        return;
    // Example: with previous_ 0 and 3 shown, 5 is dropped (5 <= 0+5) and 6 is shown, making
    // previous_ 3; then 8 is dropped and 9 is shown. 0 and 100 always pass.
    previous_ = percent();
    showPercent(p);
}

// ---- the dialog ----

class OptimizerComputeDialog::Observer : public ProjectObserver {
public:
    // Forwards the project's compute events to the dialog while compute() holds it; a finished run
    // shows as value 1.0.
    Observer(Project *project, OptimizerComputeDialog *dialog)
        : ProjectObserver(project), dialog_(dialog) {}
    void runComputed(Run *) override { dialog_->setProgress(1.0); }
    void computeProgress(double percent, int) override { dialog_->setProgress(percent); }

private:
    OptimizerComputeDialog *dialog_;
};

OptimizerComputeDialog::OptimizerComputeDialog(QWidget *owner, const std::string &runName,
                                               OptimizationManager *manager)
    : ComputeDialogBase(owner), runName_(runName), owner_(owner) {
    // The gauge is registered before loadInit so the layout places it under that name.
    gauge_ = new TalOptimizePercentGauge;
    registerItemForLoad(QStringLiteral("talComputeGauge"), gauge_);
    newTalTextitem(this, QStringLiteral("talComputeRunText"));
    loadInit(QStringLiteral("OptimizerDictionary"), QStringLiteral("talOptimizerComputeDialog"));
    setDestroyOnClose(true);
    results_ = qobject_cast<QLabel *>(findItem(QStringLiteral("talComputeResultsText")));
    iterationText_ = qobject_cast<QLabel *>(findItem(QStringLiteral("talComputeIterationText")));
    setItemLink(QStringLiteral("talComputeRunText"), QString::fromStdString(runName));
    if (auto *run = asTalTextitem(findItem(QStringLiteral("talComputeRunText"))))
        run->setupAsMessageArea();
    gauge_->setPercent(0);
    watch_ = std::make_unique<ManagerWatch>(manager);
    // The trial is taken once, here; a later change of the manager's current trial does not reach
    // this dialog.
    trial_ = manager ? manager->currentTrial() : nullptr;
    // The dialog never outlives the trial it computes.
    watch_->onClosing = [this](BasinOptimizer *trial) {
        if (trial == trial_) {
            trial_ = nullptr;
            // While a compute runs, the dialog stays open; compute() closes it afterwards if it
            // finds neither trial nor manager left.
            if (!isComputing())
                QorDialog::close();
        }
    };
    watch_->onGone = [this] {
        trial_ = nullptr;
        if (!isComputing())
            QorDialog::close();
    };
    if (plat::kit::CommandSpace *space = commandSpace()) {
        static const plat::kit::CommandEntry table[] = {
            {"talStopCompute",
             [](const QString &, plat::kit::CommandContext &c) {
                 if (OptimizerComputeDialog *d = computeOf(c))
                     d->stop();
                 return 1;
             }},
            {"talViewLog",
             [](const QString &, plat::kit::CommandContext &c) {
                 if (OptimizerComputeDialog *d = computeOf(c))
                     d->viewLog();
                 return 1;
             }},
            {nullptr, nullptr}};
        space->addDictionary(makeCommandDict(table));
    }
}

OptimizerComputeDialog::~OptimizerComputeDialog() = default;

void OptimizerComputeDialog::open() {
    adjustSize();
    // adjustSize runs first so the centring uses the final size. The dialog is centred over the
    // owner's frame, or over the screen's free area when there is no owner.
    const QRect over = owner_ ? owner_->frameGeometry() : screen()->availableGeometry();
    move(over.center() - QPoint(width() / 2, height() / 2));
    QorDialog::open();
    // While result_ is -2, Close and View Log start disabled; compute() enables Close when it
    // cannot start.
    if (plat::kit::CommandSpace *space = commandSpace(); space && result_ == -2) {
        space->setCommandEnabled(QStringLiteral("talClose"), false);
        space->setCommandEnabled(QStringLiteral("talViewLog"), false);
    }
}

void OptimizerComputeDialog::showIterations() {
    // Shows zero once the trial has gone.
    iterations_ = trial_ ? trial_->iterationCount() : 0;
    if (iterationText_)
        iterationText_->setText(QStringLiteral("Iterations: %1").arg(iterations_));
}

void OptimizerComputeDialog::setProgress(double value) {
    const int percent = value < 1.0 ? static_cast<int>(value) * 100 : static_cast<int>(value);
    gauge_->setPercent(percent);
    showIterations();
    if (onProgress)
        onProgress(value);
    // Each progress report gives the event loop a turn, which is how Stop and repaints get through
    // during the search.
    giveEventsTurn();
}

void OptimizerComputeDialog::compute() {
    if (!beginCompute()) {
        // Another window computes now: this one tells why it did not start.
        result_ = -1;
        if (results_)
            results_->setText(QStringLiteral("Compute Failed."));
        postMessage("A compute is already running", kSeverityError, kMessageList);
        if (plat::kit::CommandSpace *space = commandSpace())
            space->setCommandEnabled(QStringLiteral("talClose"), true);
        return;
    }
    if (messageCount() > 0)
        clearMessages();
    // Clears any earlier stop request, so a Stop left from a previous compute does not end this
    // one at once.
    setComputeStop(0);
    OptimizationManager *manager = watch_ ? watch_->manager() : nullptr;
    Project *project = programProject();
    // One turn of the event loop before the search, so the window is drawn first.
    QCoreApplication::processEvents();
    // Stays -1 when there is no manager or no project.
    int result = -1;
    if (manager && project) {
        // The observer lives only for the computeTrial call, so progress reaches the dialog only
        // during the search.
        Observer observer(project, this);
        result = manager->computeTrial();
    }
    // Pairs with the successful beginCompute above, before the outcome is shown.
    endCompute();
    result_ = result;
    showIterations();
    showOutcome(results_, result, QStringLiteral("talStopCompute"));
    // The trial went while the search ran (its manager closed): nothing of it is left to show.
    if (!trial_ && !(watch_ && watch_->manager())) {
        QorDialog::close();
        return;
    }
    // If the search logged errors, the log opens at once.
    if (errorCount() > 0)
        viewLog();
}

void OptimizerComputeDialog::viewLog() {
    findOpenDialog("errorMessageDialog", " ", 1);
    OptimizationManager *manager = watch_ ? watch_->manager() : nullptr;
    // With no manager, or no run of that name, the log path is empty; with no manager the title
    // falls back to the run name.
    Run *run = manager ? manager->runs().findRun(runName_) : nullptr;
    NamedWindowRequest request;
    request.elements = {run ? joinPath(manager->optimizerDirectory(), run->logFile()) : std::string(),
                        " ", "TAL * Message Log for " + (manager ? manager->trialName() : runName_)};
    request.parent = this;
    openNamedWindow("trialMessageLog", request);
}

} // namespace tal
