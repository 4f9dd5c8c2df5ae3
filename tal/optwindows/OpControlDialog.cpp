// The optimization manager: chooses the optimisation run, location and trial, edits the
// trial's objective set-up and its table of parameters, saves and optimises the trial and
// opens the windows of its results.
#include "tal/optwindows/OptimizerViewDialog.h"
#include "tal/optwindows/OptimizerWindows.h"

#include "tal/basin/HydrologicElement.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/UnitValue.h"
#include "tal/graphs/OptimizerPlots.h"
#include "tal/optwindows/OptimizerPrint.h"
#include "tal/project/ControlManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/core/FilePaths.h"
#include "tal/core/QorDataManager.h"
#include "tal/widgets/EditorObserver.h"
#include "tal/widgets/NamedWindows.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/TextDialogs.h"
#include "tal/widgets/talGlobal.h"

#include "platform/kit/Notices.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include <algorithm>

namespace tal {

namespace {

using plat::kit::CommandContext;

// Column indices of the parameter table; kColumns is the count. The order matters: loops run from
// kInitial to kMaximum over the three values the user edits, and from kInitial to kSensitivity
// over all five value columns.
enum Column {
    kComponent = 0,
    kParameter = 1,
    kUnits = 2,
    kLocked = 3,
    kInitial = 4,
    kMinimum = 5,
    kMaximum = 6,
    kOptimized = 7,
    kSensitivity = 8,
    kColumns = 9,
};

// Posts the text as a message of note severity and notice kind.
void note(const char *text) {
    postMessage(text, kSeverityNote, kMessageNotice);
}

// Yields null when the command's dialog is not an OpControlDialog, and the command templates then
// do nothing.
OpControlDialog *controlOf(const CommandContext &c) {
    return qobject_cast<OpControlDialog *>(commandDialog(c));
}

// A command of the dialog: a member to call, whatever it returns.
template <auto Act> int command(const QString &, CommandContext &c) {
    // The member's own return value is dropped, and the command reports 1 even when no dialog was
    // found.
    if (OpControlDialog *d = controlOf(c))
        (d->*Act)();
    return 1;
}

// A plot command: 0 the hydrographs, 1 the scatter, 2 the differences, 3 the objective
// function by iteration.
template <int Which> int plotCommand(const QString &, CommandContext &c) {
    // Which is passed straight to viewPlot, which uses it as an index into its plot table, so the
    // numbering here must follow the order of that table.
    if (OpControlDialog *d = controlOf(c))
        d->viewPlot(Which);
    return 1;
}

// Builds a cell item whose text is also stored under Qt::UserRole. That stored copy is the
// baseline that valueEdited and rowModified compare the shown text against to see whether the user
// changed the cell; writeRowsIntoTrial refreshes it on save.
QTableWidgetItem *textItem(const std::string &text, bool editable) {
    auto *item = new QTableWidgetItem(QString::fromStdString(text));
    item->setData(Qt::UserRole, QString::fromStdString(text));
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (editable)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    return item;
}

// The element and parameter columns hold combo box widgets rather than items, so their text comes
// from the combo. Any other column is read from its item. A missing widget or item gives an empty
// string, and the text is trimmed, so "  Lag " reads as "Lag".
std::string cell(const QTableWidget *table, int row, int column) {
    if (column == kComponent || column == kParameter) {
        auto *combo = qobject_cast<QComboBox *>(table->cellWidget(row, column));
        return combo ? combo->currentText().trimmed().toStdString() : std::string();
    }
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text().trimmed().toStdString() : std::string();
}

// The blank first entry is selected, so a new cell starts with no choice. An empty choices vector
// gives a combo with only that blank entry.
QComboBox *choiceCell(const std::vector<std::string> &choices) {
    auto *combo = new QComboBox;
    combo->addItem(QString());
    for (const std::string &c : choices)
        combo->addItem(QString::fromStdString(c));
    combo->setCurrentIndex(0);
    return combo;
}

} // namespace

// Hears the compute of the trial end, and the control model close down.
class OpControlDialog::ProjectWatch : public ProjectObserver {
public:
    ProjectWatch(Project *project, OpControlDialog *dialog)
        : ProjectObserver(project), dialog_(dialog) {}
    // afterCompute acts only while optimizing_ is set, so computes the dialog did not start are
    // ignored.
    void runComputed(Run *) override { dialog_->afterCompute(); }
    // Drops the ControlWatch when the control model closes; controlOpened makes a new one through
    // watchControl.
    void controlClosed() override { dialog_->controlWatch_.reset(); }
    void controlOpened(ControlManager *) override { dialog_->watchControl(); }

private:
    OpControlDialog *dialog_;
};

// Hears the control model's window move.
class OpControlDialog::ControlWatch : public ControlEditorObserver {
public:
    // The dialog is passed to the base so that dialogAs can recover it later; when dialogAs yields
    // null, the events are ignored.
    ControlWatch(ControlManager *control, OpControlDialog *dialog)
        : ControlEditorObserver(control, dialog) {}
    void startChanged(const DateTime &start) override {
        if (auto *d = dialogAs<OpControlDialog>())
            d->controlWindowChanged(true, start);
    }
    void endChanged(const DateTime &end) override {
        if (auto *d = dialogAs<OpControlDialog>())
            d->controlWindowChanged(false, end);
    }
};

// The old watcher is reset first, so at most one ControlWatch exists. A new one is made only while
// the project has current control specs.
void OpControlDialog::watchControl() {
    controlWatch_.reset();
    Project *project = programProject();
    if (project && project->currentControlSpecs())
        controlWatch_ = std::make_unique<ControlWatch>(project->currentControlSpecs(), this);
}

// Runs when the control model's start or end moves. It acts only if a trial with an objective
// function exists and the new time differs from the one shown in the dialog's date and time
// fields, read at minute granularity. After a Yes it writes the time into the trial and into the
// fields.
void OpControlDialog::controlWindowChanged(bool start, const DateTime &time) {
    OptimizationManager *m = manager();
    BasinOptimizer *trial = m ? m->currentTrial() : nullptr;
    if (!trial || !trial->objectiveFunction())
        return;
    TalTextitem *date = start ? startDate_ : endDate_;
    TalTextitem *clock = start ? startTime_ : endTime_;
    const DateTime shown(date->text(), clock->text(), kGranularityMinute);
    if (shown == time)
        return;
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                  QStringLiteral("editConfirm"), this);
    if (!confirm)
        return;
    // An equal time never reaches this line, because it returned above. For the end, the negated
    // "less than" therefore also means later.
    const bool later = start ? time > shown : !(time < shown);
    const char *which = start ? "Start" : "End";
    confirm->setWindowTitle(QStringLiteral("OPTIMIZER CONTROL - Objective Function Time"));
    confirm->setLabelText(QStringLiteral("editConfirmLabel"), QString());
    confirm->setLabelText(QStringLiteral("confirmLabel1"),
                          QStringLiteral("The %1 Date/Time for the Control Specification has been "
                                         "changed to %2 time.")
                              .arg(QString::fromUtf8(which),
                                   later ? QStringLiteral("a later") : QStringLiteral("an earlier")));
    confirm->setLabelText(QStringLiteral("confirmLabel2"),
                          QStringLiteral("Change the Objective function %1 Date/Time to this value?")
                              .arg(QString::fromUtf8(which)));
    confirm->setButtonTitle(QStringLiteral("Ok"), QStringLiteral("Yes"));
    confirm->setButtonTitle(QStringLiteral("Cancel"), QStringLiteral("No"));
    const QString answer = confirm->run();
    // Only Ok or Apply accept; any other answer leaves the trial and the fields untouched.
    if (answer != QStringLiteral("Ok") && answer != QStringLiteral("Apply"))
        return;
    if (start)
        trial->setStartTime(time);
    else
        trial->setEndTime(time);
    // The stored text is set to the new value, yet each field is flagged modified, so isModified
    // still reports the dialog as changed and save writes the time again.
    for (const auto &[item, text] : {std::pair{date, time.dateText(kDateStyleDayMonthYear)},
                                     std::pair{clock, time.timeText()}}) {
        item->setText(text);
        item->setStoredText(text);
        item->setModified(1);
    }
}

// The named widgets are created before loadInit loads the "opControlDialog" layout. The message
// label and the table are looked up by name only after it. trials_ is editable so a trial number
// can be typed; trialChosen parses that text.
OpControlDialog::OpControlDialog(QWidget *leader) : QorDialog(leader) {
    runs_ = newTalComboboxPopdown(this, QStringLiteral("opControlRunIdPopdown"));
    locations_ = newTalComboboxPopdown(this, QStringLiteral("opControlLocationPopdown"));
    trials_ = newTalComboboxPopdown(this, QStringLiteral("opControlTrialPopdown"));
    trials_->setEditable(true);
    description_ = newTalTextitem(this, QStringLiteral("opControlTrialDescText"));
    search_ = newTalControlOptionMenu(this, QStringLiteral("opControlSearchMethod"));
    function_ = newTalControlOptionMenu(this, QStringLiteral("ObjectiveFunctionType"));
    startDate_ = newTalTextitem(this, QStringLiteral("ObjectiveFuncStartDateText"));
    startTime_ = newTalTextitem(this, QStringLiteral("ObjectiveFuncStartTimeText"));
    endDate_ = newTalTextitem(this, QStringLiteral("ObjectiveFuncEndDateText"));
    endTime_ = newTalTextitem(this, QStringLiteral("ObjectiveFuncEndTimeText"));
    value_ = newTalTextitem(this, QStringLiteral("ObjectiveFuncValue_ti"));
    loadInit(QStringLiteral("OptimizerDictionary"), QStringLiteral("opControlDialog"));
    value_->setupAsMessageArea();
    description_->setMaximumLength(1024);
    setDestroyOnClose(true);
    setCategoryFlags(kCategoryOptimizer);
    message_ = qobject_cast<QLabel *>(findItem(QStringLiteral("messageText")));
    table_ = qobject_cast<QTableWidget *>(findItem(QStringLiteral("opControlTable")));
    table_->setColumnCount(kColumns);
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Element"), QStringLiteral("Parameter"), QStringLiteral("Units"),
         QStringLiteral("Locked"), QStringLiteral("Initial\nValue"), QStringLiteral("Minimum"),
         QStringLiteral("Maximum"), QStringLiteral("Optimized\nValue"),
         QStringLiteral("Objective Function\nSensitivity")});
    table_->verticalHeader()->setVisible(false);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);

    // Runs and locations pass the selected entry, while trials pass currentText, because an
    // editable combo can hold typed text that is not one of its entries.
    connect(runs_, &QComboBox::activated, this,
            [this](int) { runChosen(runs_->selectedText()); });
    connect(locations_, &QComboBox::activated, this,
            [this](int) { locationChosen(locations_->selectedText()); });
    connect(trials_, &QComboBox::activated, this,
            [this](int) { trialChosen(trials_->currentText().toStdString()); });
    // While the function choice is flagged modified, the shown objective value is drawn in red,
    // since it was computed under the stored choice.
    connect(function_, &QComboBox::activated, this, [this](int) {
        value_->setStyleSheet(function_->isModified() ? QStringLiteral("color: #b00000")
                                                      : QString());
    });
    // Changes made while filling_ is set are programmatic and are ignored. A toggle of the lock
    // checkbox only rewrites the cell text to "Yes" or "No". That setText fires itemChanged again,
    // and the scoped filling_ stops the repeat. Edits in any other column go to valueEdited.
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (filling_)
            return;
        if (item->column() == kLocked) {
            const bool on = item->checkState() == Qt::Checked;
            const QString text = on ? QStringLiteral("Yes") : QStringLiteral("No");
            if (item->text() != text) {
                const QScopedValueRollback<bool> filling(filling_, true);
                item->setText(text);
            }
            return;
        }
        valueEdited(item->row(), item->column());
    });

    if (plat::kit::CommandSpace *space = commandSpace()) {
        // Maps menu and button names to actions. Several names share one action, for example the
        // menu and the button that both optimise. The null pair ends the table.
        static const plat::kit::CommandEntry table[] = {
            {"opControlEditDeleteRunMenu", command<&OpControlDialog::openDeleteRun>},
            {"opControlEditDeleteTrialMenu", command<&OpControlDialog::openDeleteTrial>},
            {"opControlSimRunConfigMenu", command<&OpControlDialog::openRunConfiguration>},
            {"opControlSimOptimizeMenu", command<&OpControlDialog::optimize>},
            {"opControlOptimizeButton", command<&OpControlDialog::optimize>},
            {"opControlOptionsDefaultTimes", command<&OpControlDialog::setDefaultTimes>},
            {"opControlTrialDescButton", command<&OpControlDialog::editDescription>},
            {"opControlNewTrialButton", command<&OpControlDialog::newTrial>},
            {"opControlViewResultsMenu", command<&OpControlDialog::viewResults>},
            {"opControlViewParameterSummary", command<&OpControlDialog::viewParameterSummary>},
            {"opControlViewTrialMessageLog", command<&OpControlDialog::viewTrialLog>},
            {"opControlViewSchematicMenu", command<&OpControlDialog::viewSchematic>},
            {"SchematicViewButton", command<&OpControlDialog::viewSchematic>},
            {"opControlHydrographPlot", plotCommand<0>},
            {"HydrographPlotButton", plotCommand<0>},
            {"opControlScatterPlot", plotCommand<1>},
            {"ScatterPlotButton", plotCommand<1>},
            {"opControlDifferencePlot", plotCommand<2>},
            {"DifferencePlotButton", plotCommand<2>},
            {"opControlObjFunctionPlot", plotCommand<3>},
            {"ObjectiveFunctionPlotButton", plotCommand<3>},
            {"opControlCloseButton", command<&OpControlDialog::closeAsking>},
            {"opControlSaveButton", command<&OpControlDialog::save>},
            {"opEditorCancelButton", command<&OpControlDialog::closeWithoutSaving>},
            {"opControlInsertRow", command<&OpControlDialog::insertRow>},
            {"opControlDeleteRow", command<&OpControlDialog::deleteRow>},
            {nullptr, nullptr}};
        space->addDictionary(makeCommandDict(table));
    }
}

OpControlDialog::~OpControlDialog() = default;

// Null before open and after close, since the manager is reached only through watch_.
OptimizationManager *OpControlDialog::manager() const {
    return watch_ ? watch_->manager() : nullptr;
}

// Does nothing unless there is a current optimization manager. The watcher's callbacks rebuild the
// dialog only when filling_ is clear, so changes the dialog itself makes during a save or fill do
// not rebuild it midway.
void OpControlDialog::open() {
    OptimizationManager *m = currentOptimizationManager();
    if (!m)
        return;
    watch_ = std::make_unique<ManagerWatch>(m);
    auto refreshLater = [this] {
        if (!filling_)
            refreshAll();
    };
    watch_->onRuns = refreshLater;
    watch_->onTrials = refreshLater;
    watch_->onCurrent = refreshLater;
    // When the manager goes away, the table and row state are emptied. The dialog closes itself
    // unless close() is already running, which prevents a re-entered close.
    watch_->onGone = [this] {
        rows_.clear();
        table_->setRowCount(0);
        if (!closing_)
            QorDialog::close();
    };
    m->currentTrial();
    refreshAll();
    QorDialog::open();
    // Columns in units of the table's width: names and values one unit, the parameter and
    // the sensitivity a quarter more, units and the lock flag 0.4.
    const int u = static_cast<int>((table_->viewport()->width() - 24) * 0.12048192771084336) - 1;
    const double shares[kColumns] = {1.0, 1.25, 0.4, 0.4, 1.0, 1.0, 1.0, 1.0, 1.25};
    for (int c = 0; c < kColumns; ++c)
        table_->setColumnWidth(c, std::max(64, static_cast<int>(shares[c] * u + 0.5)));
    projectWatch_ = std::make_unique<ProjectWatch>(programProject(), this);
    watchControl();
    // A manager with no runs opens the run configuration straight away, so a run can be made.
    if (m->runs().runs().empty())
        openRunConfiguration();
}

// ---- refreshing ----

void OpControlDialog::showRunText(const std::string &runName) {
    // Does nothing when there is no message label or the name matches no run.
    OptimizationManager *m = manager();
    Run *run = m ? m->runs().findRun(runName) : nullptr;
    if (message_ && run)
        message_->setText(QString::fromStdString("Basin: " + run->basinName() + "   Met: " +
                                                 run->metName() + "   Control: " +
                                                 run->controlName()));
}

// Rebuilds every list and the table with filling_ set. With no current run, the first run is both
// selected and made current through selectBasin. currentTrialNumber_ becomes -1 when there is no
// trial entry; trialChosen restores that value after a bad entry. The table and objective fields
// are filled only when a trial exists, and otherwise stay emptied.
void OpControlDialog::refreshAll() {
    OptimizationManager *m = manager();
    if (!m)
        return;
    const QScopedValueRollback<bool> filling(filling_, true);
    table_->setRowCount(0);
    rows_.clear();
    runs_->clear();
    for (const auto &run : m->runs().runs())
        runs_->addItem(run->name());
    if (Run *current = m->currentRun()) {
        runs_->selectText(current->name());
    } else if (!m->runs().runs().empty()) {
        const std::string first = m->runs().runs().front()->name();
        runs_->selectText(first);
        m->selectBasin(first);
    }
    showRunText(runs_->selectedText());
    trials_->clear();
    for (int number : m->trialNumbers())
        trials_->addItem(std::to_string(number));
    TrialEntry *entry = m->currentTrialEntry();
    currentTrialNumber_ = entry ? entry->number : -1;
    if (entry)
        trials_->selectText(std::to_string(entry->number));
    const std::string text = entry ? entry->description : std::string("No Current Trial");
    description_->setText(text);
    description_->setStoredText(text);
    description_->setModified(0);
    locations_->clear();
    locations_->addItems(m->locations());
    BasinOptimizer *trial = m->currentTrial();
    std::string location = trial && trial->location() ? trial->location()->name() : m->location();
    // selectText returns a negative index when the location is not listed; the first listed
    // location is then used instead.
    if (locations_->selectText(location) < 0 && !m->locations().empty()) {
        location = m->locations().front();
        locations_->selectText(location);
    }
    locationName_ = location;
    if (trial) {
        fillTable();
        fillObjective();
    }
}

// Reloads the function and search lists and selects the trial's choices. The four time fields get
// their stored text equal to their shown text and are marked unmodified, making them the new
// baseline. The modified flags and the red value style are cleared in every case, even with no
// trial.
void OpControlDialog::fillObjective() {
    OptimizationManager *m = manager();
    BasinOptimizer *trial = m ? m->currentTrial() : nullptr;
    const QScopedValueRollback<bool> filling(filling_, true);
    function_->clear();
    for (const auto &kind : objectiveFunctionNames())
        function_->addItem(kind.name);
    search_->clear();
    for (const auto &kind : searchMethodNames())
        search_->addItem(kind.name);
    if (trial) {
        if (trial->objectiveFunction())
            function_->selectText(trial->objectiveFunction()->kindName());
        if (trial->searchMethod())
            search_->selectText(SearchMethod::kindName(trial->searchMethod()->kind()));
        const struct {
            TalTextitem *item;
            std::string text;
        } window[] = {{startDate_, trial->startTime().dateText(kDateStyleDayMonthYear)},
                      {startTime_, trial->startTime().timeText()},
                      {endDate_, trial->endTime().dateText(kDateStyleDayMonthYear)},
                      {endTime_, trial->endTime().timeText()}};
        for (const auto &w : window) {
            w.item->setText(w.text);
            w.item->setStoredText(w.text);
            w.item->setModified(0);
        }
        value_->setText(trial->objectiveFunctionValue().text());
    }
    function_->setModified(false);
    search_->setModified(false);
    value_->setStyleSheet(QString());
}

// ---- the parameter table ----

// Empties a row's units, lock flag and values.
void OpControlDialog::blankValues(int row) {
    // A blank row defaults to unlocked.
    table_->setItem(row, kUnits, textItem("", false));
    table_->setItem(row, kLocked, textItem("No", false));
    for (int c = kInitial; c <= kSensitivity; ++c)
        table_->setItem(row, c, textItem("", false));
}

// Puts a pop-down of choices in a row's element or parameter cell; a choice goes to
// componentChosen or parameterChosen for the row the pop-down stands in when it is made.
QComboBox *OpControlDialog::placeChoice(int row, int column,
                                        const std::vector<std::string> &choices) {
    QComboBox *combo = choiceCell(choices);
    const bool element = column == kComponent;
    combo->setAccessibleName(element ? QStringLiteral("Element") : QStringLiteral("Parameter"));
    table_->setCellWidget(row, column, combo);
    connect(combo, &QComboBox::activated, this, [this, combo, column, element](int) {
        for (int r = 0; r < table_->rowCount(); ++r) {
            if (table_->cellWidget(r, column) != combo)
                continue;
            const std::string choice = combo->currentText().toStdString();
            if (element)
                componentChosen(r, choice);
            else
                parameterChosen(r, choice);
        }
    });
    return combo;
}

// Grows the table and rows_ as needed so that row exists, then resets its state. The combos are
// placed only when a trial exists. The parameter combo stays disabled until an element is chosen.
void OpControlDialog::makeRow(int row) {
    OptimizationManager *m = manager();
    BasinOptimizer *trial = m ? m->currentTrial() : nullptr;
    const QScopedValueRollback<bool> filling(filling_, true);
    if (row >= table_->rowCount())
        table_->setRowCount(row + 1);
    if (static_cast<int>(rows_.size()) < table_->rowCount())
        rows_.resize(static_cast<std::size_t>(table_->rowCount()));
    rows_[static_cast<std::size_t>(row)] = Row{};
    if (trial) {
        placeChoice(row, kComponent, trial->componentNames());
        placeChoice(row, kParameter, {})->setEnabled(false);
    }
    blankValues(row);
}

// Rebuilds the table from the trial's parameters. Each row records the element and parameter it
// was filled with, so later choices can be compared with them. componentChosen is called to load
// that element's parameter names. componentModified is cleared afterwards, and the values come
// from the trial.
void OpControlDialog::fillTable() {
    OptimizationManager *m = manager();
    BasinOptimizer *trial = m ? m->currentTrial() : nullptr;
    const QScopedValueRollback<bool> filling(filling_, true);
    table_->setRowCount(0);
    rows_.clear();
    if (trial) {
        const int count = trial->parameterCount();
        for (int i = 0; i < count; ++i) {
            BasinOptimizerParameter *p = trial->basinParameter(i);
            if (!p)
                continue;
            const int row = table_->rowCount();
            makeRow(row);
            auto *component = qobject_cast<QComboBox *>(table_->cellWidget(row, kComponent));
            component->setCurrentText(QString::fromStdString(p->componentName()));
            rows_[static_cast<std::size_t>(row)].filledComponent = p->componentName();
            componentChosen(row, p->componentName());
            auto *parameter = qobject_cast<QComboBox *>(table_->cellWidget(row, kParameter));
            parameter->setCurrentText(QString::fromStdString(p->parameterName()));
            rows_[static_cast<std::size_t>(row)].filledParameter = p->parameterName();
            rows_[static_cast<std::size_t>(row)].componentModified = 0;
            fillRowFromParameter(row);
        }
        // Keeps a blank row at the end for a new pair; a table left with no rows gets one too.
        if (table_->rowCount() == 0 ||
            !cell(table_, table_->rowCount() - 1, kComponent).empty())
            makeRow(table_->rowCount());
        // With no parameters, row 0 is made current, so insertRow, which needs a current row,
        // works at once.
        if (count == 0)
            table_->setCurrentCell(0, kUnits);
    }
}

// A changed element makes the old parameter and values meaningless. The parameter combo is rebuilt
// with the element's parameter names, or left empty and disabled for the blank choice, and the
// values are blanked.
void OpControlDialog::componentChosen(int row, const std::string &component) {
    OptimizationManager *m = manager();
    BasinOptimizer *trial = m ? m->currentTrial() : nullptr;
    if (!trial || row < 0 || row >= table_->rowCount())
        return;
    {
        const QScopedValueRollback<bool> filling(filling_, true);
        Row &state = rows_[static_cast<std::size_t>(row)];
        state.componentModified = component != state.filledComponent ? 1 : 0;
        placeChoice(row, kParameter,
                    component.empty() ? std::vector<std::string>{} : trial->parameterNames(component))
            ->setEnabled(!component.empty());
        blankValues(row);
    }
    // Choosing an element in the last row appends a fresh blank row, so there is always an empty
    // row to choose into.
    if (row == table_->rowCount() - 1 && !component.empty())
        makeRow(row + 1);
}

void OpControlDialog::parameterChosen(int row, const std::string &parameter) {
    if (row < 0 || row >= table_->rowCount())
        return;
    Row &state = rows_[static_cast<std::size_t>(row)];
    // The flag compares with the name the row was filled or saved with, so choosing the original
    // again clears it.
    state.parameterModified = parameter != state.filledParameter ? 1 : 0;
    fillRowFromParameter(row);
}

// Does nothing until the row has both an element and a parameter, or when addParameter yields
// null. Otherwise it shows that parameter's units, lock state and five values.
void OpControlDialog::fillRowFromParameter(int row) {
    OptimizationManager *m = manager();
    BasinOptimizer *trial = m ? m->currentTrial() : nullptr;
    const std::string component = cell(table_, row, kComponent);
    const std::string name = cell(table_, row, kParameter);
    if (!trial || component.empty() || name.empty())
        return;
    BasinOptimizerParameter *p = trial->addParameter(component, name);
    if (!p)
        return;
    const QScopedValueRollback<bool> filling(filling_, true);
    table_->setItem(row, kUnits, textItem(unitLabel(p->parameterCode(), basinUnitSystem()), false));
    // The lock cell is a checkbox whose text mirrors its state; the itemChanged handler keeps the
    // two in step.
    QTableWidgetItem *locked = textItem(p->isLocked() ? "Yes" : "No", false);
    locked->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    locked->setCheckState(p->isLocked() ? Qt::Checked : Qt::Unchecked);
    table_->setItem(row, kLocked, locked);
    // The user sets the start value and the bounds; the search fills in the rest.
    const std::pair<int, std::string> values[] = {
        {kInitial, p->initialValue().text()},     {kMinimum, p->minimum().text()},
        {kMaximum, p->maximum().text()},          {kOptimized, p->optimizedValue().text()},
        {kSensitivity, p->sensitivity().text()}};
    // Only the columns up to kMaximum are editable: initial, minimum and maximum.
    for (const auto &[column, text] : values)
        table_->setItem(row, column, textItem(text, column <= kMaximum));
    // A parameter without an optimized value or a sensitivity has no result to go with the shown
    // objective value, so that value is cleared.
    if (!p->optimizedValue().isDefined() || !p->sensitivity().isDefined())
        value_->setText(std::string());
}

// Reacts only to the initial, minimum and maximum columns. A cell counts as edited when its text
// differs from its UserRole baseline.
void OpControlDialog::valueEdited(int row, int column) {
    if (column < kInitial || column > kMaximum)
        return;
    auto modifiedAt = [this, row](int c) {
        const QTableWidgetItem *item = table_->item(row, c);
        return item && item->text() != item->data(Qt::UserRole).toString();
    };
    const bool any = modifiedAt(kInitial) || modifiedAt(kMinimum) || modifiedAt(kMaximum);
    // If any of the three values in the row differs from its baseline, the optimized value and
    // sensitivity are coloured as stale. Otherwise they return to the normal text colour.
    const QColor colour = any ? modifiedColour() : palette().color(QPalette::Text);
    {
        const QScopedValueRollback<bool> filling(filling_, true);
        for (int c : {kOptimized, kSensitivity})
            if (QTableWidgetItem *item = table_->item(row, c))
                item->setForeground(colour);
    }
    // An edited cell turns the objective value red. Reverting one cell clears the red only when no
    // value in the row still differs.
    if (modifiedAt(column))
        value_->setStyleSheet(QStringLiteral("color: #b00000"));
    else if (!any)
        value_->setStyleSheet(QString());
}

// Needs a current row. The new row goes below it, and rows_ gets a matching entry, so both stay
// the same length.
void OpControlDialog::insertRow() {
    const int row = table_->currentRow();
    if (row < 0)
        return;
    table_->insertRow(row + 1);
    rows_.insert(rows_.begin() + row + 1, Row{});
    makeRow(row + 1);
    value_->setText(std::string());
}

void OpControlDialog::deleteRow() {
    const int row = table_->currentRow();
    OptimizationManager *m = manager();
    if (row < 0 || !m)
        return;
    // A deleted row can no longer be seen by rowModified, so the change is recorded on the manager
    // to make save and askToSave still act.
    m->setModified(1);
    table_->removeRow(row);
    rows_.erase(rows_.begin() + row);
    // The table never stays empty; a blank row is made in its place.
    if (table_->rowCount() == 0)
        makeRow(0);
    value_->setText(std::string());
}

// A row is changed if its element or parameter choice differs from the filled one, or its lock
// text disagrees with the trial's matching parameter. Any initial, minimum or maximum text that
// differs from its baseline also counts. The row must be within rows_.
bool OpControlDialog::rowModified(int row) const {
    const Row &state = rows_[static_cast<std::size_t>(row)];
    if (state.componentModified || state.parameterModified)
        return true;
    OptimizationManager *m = manager();
    BasinOptimizer *trial = m ? m->currentTrial() : nullptr;
    const std::string component = cell(table_, row, kComponent);
    const std::string name = cell(table_, row, kParameter);
    if (trial && !component.empty() && !name.empty()) {
        for (int i = 0; i < trial->parameterCount(); ++i) {
            BasinOptimizerParameter *p = trial->basinParameter(i);
            if (p && p->componentName() == component && p->parameterName() == name) {
                const std::string locked = cell(table_, row, kLocked);
                if ((!p->isLocked() && locked == "Yes") || (p->isLocked() && locked == "No"))
                    return true;
            }
        }
    }
    for (int c = kInitial; c <= kMaximum; ++c)
        if (const QTableWidgetItem *item = table_->item(row, c))
            if (item->text() != item->data(Qt::UserRole).toString())
                return true;
    return false;
}

bool OpControlDialog::isModified() const {
    if (QorDialog::isModified() || function_->isModified() || search_->isModified())
        return true;
    for (TalTextitem *item : {description_, startDate_, startTime_, endDate_, endTime_})
        if (item->isModified())
            return true;
    // Rows beyond rows_ are not checked, which keeps rowModified within range.
    for (int row = 0; row < table_->rowCount() && row < static_cast<int>(rows_.size()); ++row)
        if (rowModified(row))
            return true;
    return false;
}

// Replaces all of the trial's parameters with the complete rows, in table order. Rows that lack an
// element or a parameter are skipped.
void OpControlDialog::writeRowsIntoTrial() {
    OptimizationManager *m = manager();
    BasinOptimizer *trial = m ? m->currentTrial() : nullptr;
    if (!trial)
        return;
    trial->deleteParameters();
    for (int row = 0; row < table_->rowCount(); ++row) {
        const std::string component = cell(table_, row, kComponent);
        const std::string name = cell(table_, row, kParameter);
        if (component.empty() || name.empty())
            continue;
        BasinOptimizerParameter *p = trial->addParameter(component, name);
        if (!p)
            continue;
        p->setLocked(cell(table_, row, kLocked) == "Yes" ? 1 : 0);
        {
            const QScopedValueRollback<bool> filling(filling_, true);
            // Each value cell's shown text becomes its new baseline before being written, so the
            // saved row no longer counts as edited.
            for (int c = kInitial; c <= kMaximum; ++c)
                if (QTableWidgetItem *item = table_->item(row, c))
                    item->setData(Qt::UserRole, item->text());
        }
        p->setInitialValue(cell(table_, row, kInitial));
        p->setMinimum(cell(table_, row, kMinimum));
        p->setMaximum(cell(table_, row, kMaximum));
    }
}

// ---- saving ----

int OpControlDialog::save() {
    OptimizationManager *m = manager();
    BasinOptimizer *trial = m ? m->currentTrial() : nullptr;
    if (!trial || (!isModified() && !m->isModified()))
        return 0;
    writeRowsIntoTrial();
    // After the rows are written, the filled element and parameter become what the table now
    // shows, so rowModified compares against the saved pair.
    for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
        rows_[static_cast<std::size_t>(row)].componentModified = 0;
        rows_[static_cast<std::size_t>(row)].parameterModified = 0;
        rows_[static_cast<std::size_t>(row)].filledComponent = cell(table_, row, kComponent);
        rows_[static_cast<std::size_t>(row)].filledParameter = cell(table_, row, kParameter);
    }
    const DateTime start(startDate_->text(), startTime_->text(), kGranularityMinute);
    const DateTime end(endDate_->text(), endTime_->text(), kGranularityMinute);
    trial->setStartTime(start);
    trial->setEndTime(end);
    for (TalTextitem *item : {startDate_, startTime_, endDate_, endTime_}) {
        item->setStoredText(item->text());
        item->setModified(0);
    }
    trial->setObjectiveFunctionByName(function_->selectedText());
    trial->setSearchMethodByName(search_->selectedText());
    function_->setModified(false);
    search_->setModified(false);
    trial->markChanged();
    const std::string text = description_->text();
    m->setTrialDescription(text);
    description_->setStoredText(text);
    description_->setModified(0);
    int result = 0;
    {
        // filling_ is set while the manager saves, so its callbacks do not call refreshAll midway
        // through the save.
        const QScopedValueRollback<bool> filling(filling_, true);
        result = m->saveTrial();
    }
    itemModified(0, -1, this);
    return result;
}

// Always returns true, so callers go on with their action after a Yes or a No. The prompt is
// skipped when there is no trial or nothing has changed. Only Ok or Apply saves.
bool OpControlDialog::askToSave() {
    OptimizationManager *m = manager();
    if (!m || !m->currentTrial())
        return true;
    if (!isModified() && !m->isModified())
        return true;
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                  QStringLiteral("editConfirm"), this);
    if (!confirm)
        return true;
    confirm->setWindowTitle(QStringLiteral("Optimization Manager"));
    confirm->setLabelText(QStringLiteral("editConfirmLabel"), QString());
    confirm->setLabelText(QStringLiteral("confirmLabel1"),
                          QStringLiteral("Save changes to the current optimization trial?"));
    const QString answer = confirm->run();
    if (answer == QStringLiteral("Ok") || answer == QStringLiteral("Apply"))
        save();
    return true;
}

// ---- choices ----

void OpControlDialog::runChosen(const std::string &name) {
    OptimizationManager *m = manager();
    if (!m)
        return;
    // Choosing the run that is already current does nothing but refresh the run text. Otherwise
    // the control watcher is dropped before the basin switch and made again afterwards, for the
    // control specs of the new selection.
    if (m->currentRun() && m->currentRun()->name() != name) {
        askToSave();
        controlWatch_.reset();
        showAfter([&] { m->selectBasin(name); });
        watchControl();
    }
    showRunText(name);
}

void OpControlDialog::locationChosen(const std::string &name) {
    OptimizationManager *m = manager();
    // Compared with the location the dialog last showed, so reselecting it does nothing.
    if (!m || name == locationName_)
        return;
    askToSave();
    locationName_ = name;
    showAfter([&] { m->selectLocation(name); });
}

// Parses a typed or chosen trial number. std::stoi reads leading digits, so "3x" gives 3, while
// "abc" throws and becomes 0.
void OpControlDialog::trialChosen(const std::string &text) {
    OptimizationManager *m = manager();
    int number = 0;
    try {
        number = std::stoi(text);
    } catch (...) {
        number = 0;
    }
    // Numbers below 1 restore the current trial number in the combo instead of switching.
    if (number < 1) {
        trials_->selectText(std::to_string(currentTrialNumber_));
        trials_->setCurrentText(QString::number(currentTrialNumber_));
        return;
    }
    // The trial already shown, or a manager without a current run, leaves everything as it is.
    if (number == currentTrialNumber_ || !m || !m->currentRun())
        return;
    askToSave();
    showAfter([&] {
        m->selectTrialNumber(number);
        currentTrialNumber_ = number;
    });
}

// ---- commands ----

OptimizationManager *OpControlDialog::managerWithRun() {
    // Posts a notice and yields null when there is no manager or no current run.
    OptimizationManager *m = manager();
    if (m && m->currentRun())
        return m;
    note("No current Run. You must select a Run before optimizing.");
    return nullptr;
}

void OpControlDialog::newTrial() {
    // Offers to save before checking for a run, so the prompt may come even when no trial can be
    // made.
    askToSave();
    OptimizationManager *m = managerWithRun();
    if (!m)
        return;
    showAfter([&] { m->newTrial(); });
}

void OpControlDialog::optimize() {
    askToSave();
    OptimizationManager *m = managerWithRun();
    if (!m)
        return;
    // Only one compute window is opened at a time.
    if (findOpenDialog("talOptimizerComputeDialog", " ", 0))
        return;
    // Set so that afterCompute, called when a run computes, refreshes the table for this
    // optimisation only.
    optimizing_ = 1;
    auto *dialog = new OptimizerComputeDialog(this, m->currentRun()->name(), m);
    dialog->open();
}

// Refills the table and objective fields with the results of the optimisation started here. When
// there are no control specs, a notice is posted and optimizing_ stays set.
void OpControlDialog::afterCompute() {
    if (!optimizing_)
        return;
    Project *project = programProject();
    if (!project || !project->currentControlSpecs()) {
        note("No Control Manager currently available.");
        return;
    }
    fillTable();
    fillObjective();
    optimizing_ = 0;
}

// Copies the control specification's window into the four time fields. Each field is marked
// modified only when its text differs from its stored text. The trial changes only on save.
void OpControlDialog::setDefaultTimes() {
    Project *project = programProject();
    ControlManager *control = project ? project->currentControlSpecs() : nullptr;
    if (!control)
        return;
    const struct {
        TalTextitem *item;
        std::string text;
    } window[] = {{startDate_, control->start().dateText(kDateStyleDayMonthYear)},
                  {startTime_, control->start().timeText()},
                  {endDate_, control->end().dateText(kDateStyleDayMonthYear)},
                  {endTime_, control->end().timeText()}};
    for (const auto &w : window) {
        w.item->setText(w.text);
        w.item->setModified(w.text != w.item->storedText() ? 1 : 0);
    }
}

void OpControlDialog::editDescription() {
    // Cut to 1024 characters, the same limit set on the field. The text is also the editor's
    // instance key, so only one editor is open for a given description.
    const std::string text = description_->QLineEdit::text().left(1024).toStdString();
    if (findOpenDialog("textEdDialog", text, 0))
        return;
    auto *editor = new TextEdDialog(this);
    editor->setInstanceKey(text);
    editor->setTarget(description_);
    setItemValue(editor->findItem(QStringLiteral("leftLabel")), QStringLiteral("Trial Description :"));
    setItemValue(editor->findItem(QStringLiteral("rightLabel")), QString());
    editor->setEditedText(text);
    editor->setStartingText(text);
    editor->setCategoryFlags(kCategoryOptimizer);
    addDependent(editor);
    editor->open();
}

// Closes every other dialog in the optimizer category. Optimizer views have their domain cleared
// before closing.
void OpControlDialog::closeOptimizerWindows() {
    for (QorDialog *d : QorDialog::openDialogs()) {
        if (d == this)
            continue;
        if (auto *view = qobject_cast<OptimizerViewDialog *>(d)) {
            view->domain()->clear();
            view->close();
        } else if (d->categoryFlags() & kCategoryOptimizer) {
            d->close();
        }
    }
}

void OpControlDialog::closeAsking() {
    OptimizationManager *m = manager();
    // Prompts only when something has changed, then closes either way.
    if (isModified() || (m && m->isModified()))
        askToSave();
    closeWithoutSaving();
}

void OpControlDialog::closeWithoutSaving() {
    close();
}

// closing_ stops re-entry, including the onGone callback. Child windows and watchers go first,
// then the project's optimization manager is closed, then the dialog itself. Clearing closing_
// lets the dialog be closed again if it is reopened.
void OpControlDialog::close() {
    if (closing_)
        return;
    closing_ = true;
    closeOptimizerWindows();
    controlWatch_.reset();
    projectWatch_.reset();
    watch_.reset();
    locations_->clear();
    rows_.clear();
    table_->setRowCount(0);
    if (Project *project = programProject())
        project->closeOptimizationManager();
    QorDialog::close();
    closing_ = false;
}

// ---- views ----

void OpControlDialog::viewResults() {
    OptimizationManager *m = manager();
    BasinOptimizer *trial = m ? m->currentTrial() : nullptr;
    if (!trial)
        return;
    if (!trial->isOptimized()) {
        note("No Computed Results currently available.");
        return;
    }
    if (findOpenDialog("opResultsDialog", " ", 0))
        return;
    auto *dialog = new OpResultsDialog(this, m);
    dialog->open();
}

// Opens the parameter summary for the current trial, one window at a time.
void OpControlDialog::viewParameterSummary() {
    OptimizationManager *m = manager();
    if (!m || !m->currentTrial())
        return;
    if (findOpenDialog("opLogDialog", " ", 0))
        return;
    auto *dialog = new OpLogDialog(this, m);
    dialog->open();
}

void OpControlDialog::viewSchematic() {
    OptimizationManager *m = manager();
    if (m && m->currentTrial())
        openOptimizerView(*m, this);
}

// Needs a current run. The log is the run's log file in the optimizer directory, shown under the
// trial's name.
void OpControlDialog::viewTrialLog() {
    OptimizationManager *m = manager();
    Run *run = m ? m->currentRun() : nullptr;
    if (!run)
        return;
    findOpenDialog("errorMessageDialog", "trial log", 1);
    NamedWindowRequest request;
    // The log file, the window's instance key and its title.
    request.elements = {joinPath(m->optimizerDirectory(), run->logFile()), "trial log",
                        "TAL * Message Log for " + m->trialName()};
    request.parent = this;
    openNamedWindow("trialMessageLog", request);
}

// which indexes the plot table in the same order as plotCommand: 0 hydrograph, 1 observed against
// simulated, 2 residual, 3 objective function. The trial's location name is the window key, so
// each kind of plot opens once per location.
void OpControlDialog::viewPlot(int which) {
    OptimizationManager *m = manager();
    BasinOptimizer *trial = m ? m->currentTrial() : nullptr;
    if (!trial)
        return;
    if (!trial->isOptimized()) {
        note("No Computed Results currently available.");
        return;
    }
    static const OptimizerPlot plots[] = {OptimizerPlot::Hydrograph, OptimizerPlot::ObsVsSim,
                                          OptimizerPlot::Residual,
                                          OptimizerPlot::ObjectiveFunction};
    const OptimizerPlot plot = plots[which];
    const std::string key = trial->location() ? trial->location()->name() : std::string();
    if (findOpenDialog(optimizerPlotName(plot), key, 0))
        return;
    QorDialog *made = nullptr;
    switch (plot) {
    case OptimizerPlot::Hydrograph:
        made = plotOptimizerHydrograph(*trial, this);
        break;
    case OptimizerPlot::ObsVsSim:
        made = plotObsVsSim(*trial, this);
        break;
    case OptimizerPlot::Residual:
        made = plotResidual(*trial, this);
        break;
    case OptimizerPlot::ObjectiveFunction:
        // The objective function plot takes the manager rather than the trial.
        made = plotObjectiveFunction(*m, this);
        break;
    }
    // A plot shows the trial of the moment: it closes with the manager's other windows.
    if (made)
        made->setCategoryFlags(made->categoryFlags() | kCategoryOptimizer);
}

// Needs a current trial and opens at most one delete window at a time.
void OpControlDialog::openDeleteRun() {
    OptimizationManager *m = manager();
    if (!m || !m->currentTrial() || findOpenDialog("opDeleteRunDialog", " ", 0))
        return;
    auto *dialog = new OpDeleteRunDialog(this, m);
    dialog->open();
}

void OpControlDialog::openDeleteTrial() {
    OptimizationManager *m = manager();
    if (!m || !m->currentTrial() || findOpenDialog("opDeleteTrialDialog", " ", 0))
        return;
    auto *dialog = new OpDeleteTrialDialog(this, m);
    dialog->open();
}

// Opens even without a current run, since the run configuration is how runs are made.
void OpControlDialog::openRunConfiguration() {
    if (findOpenDialog("opRunConfigurationDialog", " ", 0))
        return;
    auto *dialog = new OpRunConfigDialog(this);
    dialog->setManager(manager());
    dialog->open();
}

// Prints what the dialog shows, including unsaved edits, rather than the trial's stored values.
// The parameter table is printed from the widget.
void OpControlDialog::print() {
    SummaryValues values;
    values.texts = {{"LocationName", locations_->selectedText()},
                    {"RunName", runs_->selectedText()},
                    {"TrialNumber", trials_->currentText().toStdString()},
                    {"StartDate", startDate_->text()},
                    {"StartTime", startTime_->text()},
                    {"EndDate", endDate_->text()},
                    {"EndTime", endTime_->text()},
                    {"FunctionValue", value_->text()},
                    {"FunctionType", function_->selectedText()},
                    {"SearchName", search_->selectedText()}};
    WidgetPrintTable table(table_, {}, true);
    values.tables["TSTable"] = &table;
    printOptimizerSummary("talPrintOptimizerSummary", values, this);
}

} // namespace tal
