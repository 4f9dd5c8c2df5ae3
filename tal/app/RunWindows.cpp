// The Run Manager and the compute dialog.
#include "tal/app/RunWindows.h"

#include "tal/app/DialogSupport.h"
#include "tal/app/RunDialogs.h"
#include "tal/app/RunLogDialog.h"
#include "tal/app/TalMainDialog.h"
#include "tal/basin/BasinManager.h"
#include "tal/core/ComputeStop.h"
#include "tal/core/FilePaths.h"
#include "tal/core/Messages.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/talGlobal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tal {

// ---- the percent gauge ----

void TalPercentGauge::setPercent(int percent) {
    // The gauge only moves forward. A value shows if it is above the last one, if it is 0 while
    // last_ is -1, or if it is 100: after 40, a 35 is ignored and 100 always shows. The clamp
    // bounds only the display, because last_ keeps the raw value; 150 stores 150 and blocks every
    // later value up to 150.
    if (percent > last_ || (percent == 0 && last_ == -1) || percent == 100) {
        showPercent(std::clamp(percent, 0, 100));
        last_ = percent;
    }
}

// ---- the compute dialog ----

// Follows the project's progress for the dialog during its compute.
class ComputeDialog::Observer : public ProjectObserver {
public:
    Observer(Project *project, ComputeDialog *dialog) : ProjectObserver(project), dialog_(dialog) {}
    // The second argument is ignored; the percent goes straight to progress().
    void computeProgress(double percent, int) override { dialog_->progress(percent); }

private:
    ComputeDialog *dialog_;
};

// The gauge is made and registered under talComputeGauge before loadInit loads the layout that
// names that item.
ComputeDialog::ComputeDialog(QWidget *parent, const std::string &runName)
    : ComputeDialogBase(parent), runName_(runName), parent_(parent) {
    gauge_ = new TalPercentGauge;
    registerItemForLoad(QStringLiteral("talComputeGauge"), gauge_);
    loadInit(QStringLiteral("TalMainDictionary"), QStringLiteral("talComputeDialog"));
    setDestroyOnClose(true);
    setCategoryFlags(kCategoryBasin);
    results_ = qobject_cast<QLabel *>(findItem(QStringLiteral("talComputeResultsText")));
    setItemLink(QStringLiteral("talComputeRunText"), QString::fromStdString(runName));
    gauge_->setPercent(0);
    if (plat::kit::CommandSpace *space = commandSpace()) {
        // The table is static and shared by every compute dialog. Each handler finds its dialog
        // through the command context and does nothing when that context holds no compute dialog.
        // Stop answers 1 and View Log answers 0.
        static const plat::kit::CommandEntry table[] = {
            {"talComputeStop",
             [](const QString &, plat::kit::CommandContext &c) {
                 if (auto *d = qobject_cast<ComputeDialog *>(commandDialog(c)))
                     d->stop();
                 return 1;
             }},
            {"talViewLog",
             [](const QString &, plat::kit::CommandContext &c) {
                 if (auto *d = qobject_cast<ComputeDialog *>(commandDialog(c)))
                     d->viewLog();
                 return 0;
             }},
            {nullptr, nullptr}};
        space->addDictionary(makeCommandDict(table));
    }
}

ComputeDialog::~ComputeDialog() = default;

// adjustSize gives the dialog its final size first, so the move centres it on the parent's frame.
void ComputeDialog::open() {
    if (parent_) {
        adjustSize();
        const QRect over = parent_->frameGeometry();
        move(over.center() - QPoint(width() / 2, height() / 2));
    }
    QorDialog::open();
    // Until the compute ends only Stop works.
    if (plat::kit::CommandSpace *space = commandSpace(); space && result_ == -2) {
        space->setCommandEnabled(QStringLiteral("talClose"), false);
        space->setCommandEnabled(QStringLiteral("talViewLog"), false);
    }
}

void ComputeDialog::setProgress(double value) {
    // Values below 1.0 are read as fractions: 0.25 shows 25, while 25.0 shows 25 as it stands, and
    // 1.0 is taken as a percent and shows 1.
    gauge_->setPercent(static_cast<int>(value < 1.0 ? value * 100.0 : value));
}

// Each report moves the gauge, passes the percent to onProgress when one is set, and gives pending
// events a turn so the window can answer input during the compute.
void ComputeDialog::progress(double percent) {
    gauge_->setPercent(static_cast<int>(percent));
    if (onProgress)
        onProgress(percent);
    giveEventsTurn();
}

// When beginCompute refuses, Close is turned back on so the window can still be dismissed, and
// result_ becomes -1.
void ComputeDialog::compute() {
    Project *project = programProject();
    if (!beginCompute()) {
        // Another window computes now: this one tells why it did not start.
        if (results_)
            results_->setText(QStringLiteral("Compute Failed."));
        postMessage("A compute is already running", kSeverityError, kMessageList);
        if (plat::kit::CommandSpace *space = commandSpace())
            space->setCommandEnabled(QStringLiteral("talClose"), true);
        result_ = -1;
        return;
    }
    // Earlier messages are cleared only once the compute has been granted, so afterwards the list
    // holds only this compute's messages.
    if (messageCount() > 0)
        clearMessages();
    int result = -1;
    if (project) {
        // The observer lives only for this block, so progress reaches the dialog only while
        // computeRun runs.
        Observer observer(project, this);
        // The compute stamps its run with the times it ran. That is a record of the compute,
        // not an edit: when the runs held no edits before, the stamps are written at once, so
        // that nothing asks to save them later.
        const bool runsEdited = project->runManager().isModified() != 0;
        result = project->computeRun(1);
        if (!runsEdited && project->runManager().isModified())
            project->runManager().writeRunFile(project->runFile(), 0);
    } else {
        postMessage("Compute failed; Run has not been selected", kSeverityError, kMessageList);
    }
    // endCompute runs on both the project and the no-project path, pairing the beginCompute that
    // succeeded.
    endCompute();
    result_ = result;

    // Any error in the message list opens the run log over this dialog straight away.
    showOutcome(results_, result, QStringLiteral("talComputeStop"));
    if (errorCount() > 0)
        viewLog();
}

void ComputeDialog::viewLog() { openRunLog(this); }

// ---- the Run Manager ----

namespace {

// The Last Compute text: the run's last basin execution, in the numeric date style.
QString computeText(Run &run) {
    return QString::fromStdString(run.basinLastExecution().dateTimeText(kDateStyleNumeric));
}

// A cell with no item reads as empty. Trimming lets names match even when a cell's text has spaces
// around it.
QString trimmedCellText(const QTableWidget *table, int row, int column) {
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text().trimmed() : QString();
}

} // namespace

// An add or a delete rebuilds the whole table, row observers included. An access selects the run's
// row. A rename finds cells by the name the run still holds and writes the new name into them.
class RunManagerDialog::ManagerObserver : public RunManagerObserver {
public:
    ManagerObserver(RunManager *manager, RunManagerDialog *dialog)
        : RunManagerObserver(manager), dialog_(dialog) {}
    void runAdded(Run &) override { refill(); }
    void runDeleted(const std::string &) override { refill(); }
    void runAccessed(Run &run) override { dialog_->selectRun(run.name()); }
    void runRenaming(Run &run, const std::string &newName) override {
        QTableWidget *table = dialog_->table();
        const QString old = QString::fromStdString(run.name());
        for (int row = 0; row < table->rowCount(); ++row)
            if (trimmedCellText(table, row, 0) == old)
                setCell(table, row, 0, QString::fromStdString(newName));
    }

private:
    // clearTable must come first: it detaches the old row observers before fill attaches a new
    // set.
    void refill() {
        dialog_->clearTable();
        dialog_->fill();
    }
    RunManagerDialog *dialog_;
};

// One row's run: its new description and its computes show in the row.
class RunManagerDialog::RowObserver : public RunObserver {
public:
    // Registers itself with the run here. Detaching is done by clearTable, not by this class.
    RowObserver(Run *run, RunManagerDialog *dialog) : run_(run), dialog_(dialog) {
        run_->addObserver(this);
    }
    void descriptionChanged(const std::string &) override { dialog_->runChanged(*run_); }
    void basinExecutionChanged(const DateTime &) override { dialog_->runChanged(*run_); }
    Run *run() const { return run_; }

private:
    Run *run_;
    RunManagerDialog *dialog_;
};

RunManagerDialog::RunManagerDialog(QWidget *leader) : QorDialog(leader) {
    loadInit(QStringLiteral("ControlDictionary"), QStringLiteral("runManagerDialog"));
    setDestroyOnClose(true);
    setCategoryFlags(kCategoryNone);
    table_ = qobject_cast<QTableWidget *>(findItem(QStringLiteral("runManagerTable")));
    message_ = qobject_cast<QLabel *>(findItem(QStringLiteral("messageText")));
    // Compute and Run Options answer with their method's result, or 0 when there is no dialog;
    // every other handler answers 1.
    if (plat::kit::CommandSpace *space = commandSpace()) {
        static const plat::kit::CommandEntry table[] = {
            {"runManagerCompute",
             [](const QString &, plat::kit::CommandContext &c) {
                 auto *d = qobject_cast<RunManagerDialog *>(commandDialog(c));
                 return d ? d->compute() : 0;
             }},
            {"runManagerSortByRun",
             [](const QString &, plat::kit::CommandContext &c) {
                 if (auto *d = qobject_cast<RunManagerDialog *>(commandDialog(c)))
                     d->sortByColumn(0);
                 return 1;
             }},
            {"runManagerNewRun",
             [](const QString &, plat::kit::CommandContext &c) {
                 if (auto *d = qobject_cast<RunManagerDialog *>(commandDialog(c)))
                     d->openRunDialog(RunDialogKind::New);
                 return 1;
             }},
            {"runManagerCopyRun",
             [](const QString &, plat::kit::CommandContext &c) {
                 if (auto *d = qobject_cast<RunManagerDialog *>(commandDialog(c)))
                     d->openRunDialog(RunDialogKind::Copy);
                 return 1;
             }},
            {"runManagerRenameRun",
             [](const QString &, plat::kit::CommandContext &c) {
                 if (auto *d = qobject_cast<RunManagerDialog *>(commandDialog(c)))
                     d->openRunDialog(RunDialogKind::Rename);
                 return 1;
             }},
            {"runManagerDeleteRun",
             [](const QString &, plat::kit::CommandContext &c) {
                 if (auto *d = qobject_cast<RunManagerDialog *>(commandDialog(c)))
                     d->openRunDialog(RunDialogKind::Delete);
                 return 1;
             }},
            {"runManagerRunOptions",
             [](const QString &, plat::kit::CommandContext &c) {
                 auto *d = qobject_cast<RunManagerDialog *>(commandDialog(c));
                 return d ? d->openRunDialog(RunDialogKind::Options) : 0;
             }},
            {"runManagerSortCompute",
             [](const QString &, plat::kit::CommandContext &c) {
                 if (auto *d = qobject_cast<RunManagerDialog *>(commandDialog(c)))
                     d->sortByColumn(2);
                 return 1;
             }},
            {nullptr, nullptr}};
        space->addDictionary(makeCommandDict(table));
    }
    initialise();
}

// clearTable runs while observer_ still gives it the manager to check runs against. Resetting
// observer_ first would make clearTable skip every removeObserver.
RunManagerDialog::~RunManagerDialog() {
    clearTable();
    observer_.reset();
}

Project *RunManagerDialog::project() const { return programProject(); }

// Without the table nothing is set up. Without a project the table gets its headers but no
// observer and no rows.
void RunManagerDialog::initialise() {
    if (!table_)
        return;
    table_->setColumnCount(3);
    table_->setHorizontalHeaderLabels({QStringLiteral("Run"), QStringLiteral("Description"),
                                       QStringLiteral("Last Compute")});
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A selection change only updates the message line; a double click may also make the run
    // current.
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { rowSelected(false); });
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { rowSelected(true); });
    // The filter sends the Delete key pressed on the table to deleteSelectedRun.
    table_->installEventFilter(this);
    Project *p = project();
    if (!p)
        return;
    observer_ = std::make_unique<ManagerObserver>(&p->runManager(), this);
    // If the manager already holds runs, they are shown. Otherwise addFirstRun may add "Run 1",
    // and runAdded then refills the table, so fill is called here only when no rows came of it.
    if (!p->runManager().runs().empty()) {
        fill();
        return;
    }
    // A project of one model of each kind gets its first run at once.
    addFirstRun(*p);
    if (table_->rowCount() == 0)
        fill();
}

// Only a project with no runs and exactly one basin, one met and one control gets a run: with two
// basin models nothing is added. Models that are not current are opened, and the run takes the
// names of the current ones.
void addFirstRun(Project &p) {
    if (!p.runManager().runs().empty() || p.basinList().size() != 1 || p.metList().size() != 1 ||
        p.controlList().size() != 1)
        return;
    if (!p.currentBasinModel())
        p.openBasinModel(p.basinList().front().name);
    if (!p.currentMetModel())
        p.openMetModel(p.metList().front().name);
    if (!p.currentControlSpecs())
        p.openControlSpecs(p.controlList().front().name);
    Run run("Run 1");
    if (BasinManager *basin = p.currentBasinModel())
        run.setBasinName(static_cast<ProjectComponent *>(basin)->name());
    if (PrecipManager *met = p.currentMetModel())
        run.setMetName(static_cast<ProjectComponent *>(met)->name());
    if (ControlManager *control = p.currentControlSpecs())
        run.setControlName(control->name());
    p.addRun(run);
}

void RunManagerDialog::clearTable() {
    // removeObserver is called only for a run the manager still holds.
    RunManager *manager = observer_ ? observer_->manager() : nullptr;
    for (auto &row : rows_) {
        // A run deleted meanwhile took its observer list with it.
        if (manager && std::any_of(manager->runs().begin(), manager->runs().end(),
                                   [&](const std::unique_ptr<Run> &r) { return r.get() == row->run(); }))
            row->run()->removeObserver(row.get());
    }
    rows_.clear();
    if (table_) {
        table_->clearSelection();
        table_->setRowCount(0);
    }
}

// Rows follow the manager's order, and each row gets a RowObserver on its run. fill appends to
// rows_, so callers empty it first with clearTable.
void RunManagerDialog::fill() {
    RunManager *manager = observer_ ? observer_->manager() : nullptr;
    if (!table_ || !manager)
        return;
    const auto &runs = manager->runs();
    table_->setRowCount(static_cast<int>(runs.size()));
    for (int row = 0; row < static_cast<int>(runs.size()); ++row) {
        Run &run = *runs[row];
        setCell(table_, row, 0, QString::fromStdString(run.name()));
        setCell(table_, row, 1, QString::fromStdString(run.description()));
        setCell(table_, row, 2, computeText(run));
        rows_.push_back(std::make_unique<RowObserver>(&run, this));
    }
    fitColumns();
}

// Each column takes the largest of its current width, its header and its cells, each text plus a
// margin of 10, 10 or 16. If the total fits, the leftover goes to the Run column; otherwise the
// horizontal bar turns on. With a 600 viewport and 16 rows, 576 is usable, and widths 100, 300 and
// 120 (520) give the Run column 156.
void RunManagerDialog::fitColumns() {
    const QFontMetrics metrics(table_->font());
    const int margins[3] = {10, 10, 16};
    int widths[3];
    for (int column = 0; column < 3; ++column) {
        int widest = table_->columnWidth(column);
        if (const QTableWidgetItem *header = table_->horizontalHeaderItem(column))
            widest = std::max(widest, metrics.horizontalAdvance(header->text()) + margins[column]);
        for (int row = 0; row < table_->rowCount(); ++row)
            widest =
                std::max(widest, metrics.horizontalAdvance(trimmedCellText(table_, row, column)) +
                                     margins[column]);
        widths[column] = widest;
    }
    int usable = table_->viewport()->width();
    // At 16 rows or more the vertical bar shows and 24 pixels are kept back for it.
    const bool vertical = table_->rowCount() >= 16;
    table_->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    if (vertical)
        usable -= 24;
    const int total = widths[0] + widths[1] + widths[2];
    if (total > usable) {
        table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        widths[0] += usable - total;
    }
    for (int column = 0; column < 3; ++column)
        table_->setColumnWidth(column, widths[column]);
}

// Selects the first row whose trimmed name matches; a name not in the table leaves the selection
// as it was.
void RunManagerDialog::selectRun(const std::string &name) {
    if (!table_)
        return;
    const QString wanted = QString::fromStdString(name);
    for (int row = 0; row < table_->rowCount(); ++row)
        if (trimmedCellText(table_, row, 0) == wanted) {
            table_->selectRow(row);
            return;
        }
}

// Only the description and Last Compute cells that differ are rewritten. A column only ever grows,
// to the new text's width plus 10.
void RunManagerDialog::runChanged(Run &run) {
    const QString name = QString::fromStdString(run.name());
    const QFontMetrics metrics(table_->font());
    for (int row = 0; row < table_->rowCount(); ++row) {
        if (trimmedCellText(table_, row, 0) != name)
            continue;
        const QString texts[2] = {QString::fromStdString(run.description()), computeText(run)};
        for (int i = 0; i < 2; ++i) {
            const int column = i + 1;
            if (trimmedCellText(table_, row, column) == texts[i].trimmed())
                continue;
            setCell(table_, row, column, texts[i]);
            table_->setColumnWidth(column, std::max(table_->columnWidth(column),
                                                    metrics.horizontalAdvance(texts[i]) + 10));
        }
        return;
    }
}

// The selection is one row, so the first selected item's row gives the name from column 0; the
// result is empty when nothing is selected.
std::string RunManagerDialog::selectedRunName() const {
    if (!table_)
        return {};
    const QList<QTableWidgetItem *> selected = table_->selectedItems();
    if (selected.isEmpty())
        return {};
    return trimmedCellText(table_, selected.front()->row(), 0).toStdString();
}

// Passes when no basin model is current or the current one is the run's. Otherwise runDirtyCheck
// on the basin category decides, and only an answer of 0 lets the run go ahead.
bool RunManagerDialog::basinChangeGuard(Run &run) {
    Project *p = project();
    BasinManager *basin = p ? p->currentBasinModel() : nullptr;
    if (!basin || static_cast<ProjectComponent *>(basin)->name() == run.basinName())
        return true;
    return runDirtyCheck(kCategoryBasin, this) == 0;
}

void RunManagerDialog::rowSelected(bool doubleClick) {
    Project *p = project();
    const std::string name = selectedRunName();
    if (!p || name.empty())
        return;
    // The run counts only when findRun returns one whose name equals the selected name exactly.
    Run *run = p->runManager().findRun(name);
    if (!run || run->name() != name)
        return;
    if (message_)
        message_->setText(QString::fromStdString("Basin: " + run->basinName() + "   Met: " +
                                                 run->metName() + "   Control: " +
                                                 run->controlName()));
    if (doubleClick && basinChangeGuard(*run))
        p->selectRun(name);
}

// Nothing starts without a project or a selection, or while another compute runs. The access
// notice selects the run's row, and a refused basin check still answers 1.
int RunManagerDialog::compute() {
    Project *p = project();
    const std::string name = selectedRunName();
    if (!p || name.empty() || ComputeDialog::computeRunning())
        return 0;
    Run *run = p->runManager().findRun(name);
    if (!run || run->name() != name)
        return 0;
    p->runManager().notifyRunAccessed(*run);
    if (!basinChangeGuard(*run))
        return 1;
    p->selectRun(name);
    auto *dialog = new ComputeDialog(this, name);
    dialog->open();
    return 1;
}

// Sorting is always ascending.
void RunManagerDialog::sortByColumn(int column) {
    if (table_)
        table_->sortItems(column, Qt::AscendingOrder);
}

void RunManagerDialog::open() {
    QorDialog::open();
    if (table_) {
        // Now that the window has its size the columns share the table's width.
        if (QLayout *l = layout())
            l->activate();
        // Widths are set to 0 so fitColumns measures from the texts rather than from the earlier
        // widths.
        for (int column = 0; column < table_->columnCount(); ++column)
            table_->setColumnWidth(column, 0);
        fitColumns();
    }
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
}

void RunManagerDialog::close() {
    const bool wasOpen = isOpen();
    // The observers are dropped before the base close, so no notice reaches the table after it
    // closes.
    clearTable();
    observer_.reset();
    QorDialog::close();
    if (wasOpen)
        if (TalApplication *app = TalApplication::instance())
            app->dialogClosed();
}

// Run Options needs a selected run that still exists, and its window is keyed by run name, so each
// run can have its own. The other kinds share the key " " and so get one window each. An open
// window of the same kind and key is raised instead of making another.
int RunManagerDialog::openRunDialog(RunDialogKind kind) {
    const std::string name = selectedRunName();
    const char *dialogName = kind == RunDialogKind::New      ? "runConfigurationDialog"
                             : kind == RunDialogKind::Copy   ? "talSaveRunAsDialog"
                             : kind == RunDialogKind::Rename ? "talRenameRunDialog"
                             : kind == RunDialogKind::Delete ? "talDeleteRunDialog"
                                                             : "runOptionsDialog";
    if (kind == RunDialogKind::Options) {
        if (name.empty()) {
            postMessage("Select a run from the list before opening Run Options.", kSeverityNote, kMessageNotice);
            return 0;
        }
        Project *p = project();
        Run *run = p ? p->runManager().findRun(name) : nullptr;
        // Answers 1 without opening anything when the selected run is gone.
        if (!run || run->name() != name)
            return 1;
    }
    const std::string key = kind == RunDialogKind::Options ? name : std::string(" ");
    if (QorDialog *open = findOpenDialog(dialogName, key, 0)) {
        open->raise();
        return 1;
    }
    QorDialog *dialog = nullptr;
    switch (kind) {
    case RunDialogKind::New:
        dialog = new RunConfigDialog(this);
        break;
    case RunDialogKind::Copy: {
        auto *copy = new TalSaveRunAsDialog(this);
        copy->setRun(name);
        dialog = copy;
        break;
    }
    case RunDialogKind::Rename: {
        auto *rename = new TalRenameRunDialog(this);
        rename->setRun(name);
        dialog = rename;
        break;
    }
    case RunDialogKind::Delete:
        dialog = new TalDeleteRunDialog(this);
        break;
    case RunDialogKind::Options: {
        auto *options = new CsRunOptionsDialog(this);
        options->setRun(name);
        dialog = options;
        break;
    }
    }
    dialog->open();
    return 1;
}

// Needs a selection and a confirmation; the deletion itself goes through the project, whose notice
// rebuilds the table.
int RunManagerDialog::deleteSelectedRun() {
    const std::string name = selectedRunName();
    if (name.empty()) {
        postMessage("Must select a Run before deleting.", kSeverityNote, kMessageNotice);
        return 0;
    }
    if (!confirmRunDelete(this, name))
        return 0;
    if (Project *p = project())
        p->deleteRun(name);
    return 1;
}

// The Delete key on the table is consumed whether or not a run was deleted.
bool RunManagerDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == table_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        deleteSelectedRun();
        return true;
    }
    return QorDialog::eventFilter(watched, event);
}

QorDialog *makeRunManager(TalMainDialog &main) { return new RunManagerDialog(&main); }

} // namespace tal
