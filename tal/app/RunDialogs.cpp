// The run configuration, run options, save run as, rename run and delete run dialogs.
#include "tal/app/RunDialogs.h"

#include "platform/kit/Notices.h"
#include "tal/app/DialogSupport.h"
#include "tal/app/TalMainDialog.h"
#include "tal/core/Messages.h"
#include "tal/project/Project.h"
#include "tal/project/Run.h"
#include "tal/project/SnapshotAlbum.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QRadioButton>
#include <QTableWidget>

namespace tal {

namespace {

const LayoutItemDeclaration kRunDialogsItems{
    {"ControlDictionary", "runConfigurationDialog", "runConfigRunIdText", "QLineEdit"},
    {"ControlDictionary", "runConfigurationDialog", "runConfigBasinIdTable", "QTableWidget"},
    {"ControlDictionary", "runConfigurationDialog", "runConfigPrecipIdTable", "QTableWidget"},
    {"ControlDictionary", "runConfigurationDialog", "runConfigControlIdTable", "QTableWidget"},
    {"ControlDictionary", "runConfigurationDialog", "runConfigAddRun", "QPushButton"},
    {"ControlDictionary", "runOptionsDialog", "runOptionsRatioText", "QLineEdit"},
    {"ControlDictionary", "runOptionsDialog", "runOptionsFlowRadio", "QRadioButton"},
    {"ControlDictionary", "runOptionsDialog", "runOptionsPrecipitationRadio", "QRadioButton"},
    {"ControlDictionary", "runOptionsDialog", "runOptionsSubbasinsCheck", "QCheckBox"},
    {"ControlDictionary", "runOptionsDialog", "runOptionsSourcesCheck", "QCheckBox"},
    {"ControlDictionary", "runOptionsDialog", "runOptionsSaveCheck", "QCheckBox"},
    {"ControlDictionary", "runOptionsDialog", "runOptionsStartStatesTable", "QTableWidget"},
    {"ControlDictionary", "runOptionsDialog", "runOptionsDateText", "QLineEdit"},
    {"TalDictionary", "talSaveRunAsDialog", "talSaveRunListTable", "QTableWidget"},
    {"TalDictionary", "talSaveRunAsDialog", "talSaveRunCheckBox", "QCheckBox"},
    {"TalDictionary", "talRenameRunDialog", "talRenameRunToText", "QLineEdit"},
    {"TalDictionary", "talDeleteRunDialog", "talDeleteRunListTable", "QTableWidget"},
};

// Returns null when no project is open, when the name is empty, or when the run that findRun
// returns carries a name that is not exactly the one asked for.
Run *findRunNamed(const std::string &name) {
    Project *project = openProjectNow();
    Run *run = project && !name.empty() ? project->runManager().findRun(name) : nullptr;
    return run && run->name() == name ? run : nullptr;
}

// Gives one row of name and description for each run, in the order the run manager keeps them. The
// list is empty when no project is open.
std::vector<PickRow> runRows() {
    std::vector<PickRow> rows;
    if (Project *project = openProjectNow())
        for (const auto &run : project->runManager().runs())
            rows.push_back({run->name(), run->description()});
    return rows;
}

// Returns null when the item is missing or is not a button.
QAbstractButton *button(const QorDialog *d, const char *name) {
    return qobject_cast<QAbstractButton *>(d->findItem(QString::fromUtf8(name)));
}

// The text "Undefined" is shown as an empty field.
std::string shownOrEmpty(const std::string &text) { return text == "Undefined" ? std::string() : text; }

} // namespace

// Returns true only when OK is pressed, and false if the confirmation layout fails to load. The
// layout's Apply and Reset buttons are hidden, so only OK and Cancel are left.
bool confirmRunDelete(QWidget *over, const std::string &name) {
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"), QStringLiteral("editConfirm"), over);
    if (!confirm)
        return false;
    confirm->setWindowTitle(QStringLiteral("Delete Run"));
    confirm->setButtonTitle(QStringLiteral("Ok"), QStringLiteral("OK"));
    confirm->setButtonTitle(QStringLiteral("Cancel"), QStringLiteral("Cancel"));
    for (const char *hidden : {"Apply", "Reset"})
        if (auto *b = confirm->findChild<QWidget *>(QString::fromUtf8(hidden)))
            b->hide();
    confirm->setLabelText(QStringLiteral("editConfirmLabel"),
                          QStringLiteral("Delete ") + QString::fromStdString(name) + QStringLiteral("?"));
    confirm->setLabelText(QStringLiteral("confirmLabel1"),
                          QStringLiteral("The run's log file and its computed results are deleted with it."));
    return confirm->run() == QLatin1String("Ok");
}

// ---- run configuration ----

// Keeps the model tables in step with the models the project opens and deletes.
class RunConfigDialog::Observer : public ProjectObserver {
public:
    // Holds the dialog without owning it. The dialog drops the observer in close(), so no refill
    // runs after that.
    Observer(Project *project, RunConfigDialog *dialog) : ProjectObserver(project), dialog_(dialog) {}
    // Table kinds are 1 for basin, 2 for met and 3 for control, matching the order of the tables
    // in the item list.
    void basinOpened(BasinManager *) override { dialog_->refillTable(1); }
    void basinDeleted(const std::string &) override { dialog_->refillTable(1); }
    void metOpened(PrecipManager *) override { dialog_->refillTable(2); }
    void metDeleted(const std::string &) override { dialog_->refillTable(2); }
    void controlOpened(ControlManager *) override { dialog_->refillTable(3); }
    void controlDeleted(const std::string &) override { dialog_->refillTable(3); }

private:
    RunConfigDialog *dialog_;
};

namespace {
// The table names follow the kind order: basin, precipitation, control.
const RunConfigItems kMainRunConfig{
    "runConfigurationDialog", "runConfigRunIdText", "runConfigRunDescText", "runConfigRunDescButton",
    {"runConfigBasinIdTable", "runConfigPrecipIdTable", "runConfigControlIdTable"}};
} // namespace

// The add and apply buttons both add the run and keep the dialog open. OK adds the run and closes.
RunConfigDialog::RunConfigDialog(QWidget *leader) : RunConfigDialog(leader, kMainRunConfig) {
    static const plat::kit::CommandEntry commands[] = {
        {"runConfigOKButton", dialogCommand<RunConfigDialog, &RunConfigDialog::ok>},
        {"runConfigAddRun", dialogCommand<RunConfigDialog, &RunConfigDialog::addRun>},
        {"runConfigApplyButton", dialogCommand<RunConfigDialog, &RunConfigDialog::addRun>},
        {nullptr, nullptr}};
    commandSpace()->addDictionary(makeCommandDict(commands));
}

// The shared constructor. It loads the named layout, fills the tables, and watches the project so
// the tables follow it.
RunConfigDialog::RunConfigDialog(QWidget *leader, const RunConfigItems &items)
    : QorDialog(leader), items_(items) {
    makeFields(this, {items_.idText, items_.descText});
    loadInit(QStringLiteral("ControlDictionary"), QString::fromUtf8(items_.layout));
    finishLoad(this);
    setCategoryFlags(kCategoryControl);
    setHelp(this, items_.idText, runConfigurationHelp, 0, 20);
    setHelp(this, items_.descText, runConfigurationHelp, 1);
    Project *project = openProjectNow();
    // The run ID starts as the project's proposed new run name.
    setFieldText(this, items_.idText, project ? project->newRunName() : std::string());
    for (int kind = 1; kind <= 3; ++kind) {
        QTableWidget *t = table(kind);
        if (!t)
            continue;
        // Picking a row stores its trimmed name and description in the slot for that kind, then
        // calls picked(kind). Focus goes back to the ID field whether or not a row was picked.
        connect(t, &QTableWidget::itemSelectionChanged, this, [this, kind, t] {
            const int row = pickedRow(t);
            if (row >= 0) {
                selections_[kind - 1] = {toTrimmedString(t->item(row, 0)->text()),
                                         toTrimmedString(t->item(row, 1)->text())};
                picked(kind);
            }
            if (TalTextitem *id = textItem(this, items_.idText))
                id->setFocus();
        });
        // The refill comes after the connect. The refill itself blocks the table's signals, so
        // filling it records no selection.
        refillTable(kind);
    }
    if (project)
        observer_ = std::make_unique<Observer>(project, this);
    // The description button's name comes from the item set, so its command is added here rather
    // than through the fixed table.
    auto commands = std::make_shared<plat::kit::CommandDictionary>();
    commands->add(QString::fromUtf8(items_.descButton),
                  dialogCommand<RunConfigDialog, &RunConfigDialog::editDescription>);
    commandSpace()->addDictionary(commands);
}

RunConfigDialog::~RunConfigDialog() = default;

// A kind outside 1 to 3 gives null.
QTableWidget *RunConfigDialog::table(int kind) const {
    return kind >= 1 && kind <= 3
               ? qobject_cast<QTableWidget *>(findItem(QString::fromUtf8(items_.tables[kind - 1])))
               : nullptr;
}

void RunConfigDialog::refillTable(int kind) {
    static const char *const headings[] = {"Basin ID", "Met Model ID", "Control ID"};
    QTableWidget *t = table(kind);
    Project *project = openProjectNow();
    if (!t)
        return;
    std::vector<PickRow> rows;
    if (project) {
        // Picks the model list that matches the kind; any kind other than 1 or 2 falls through to
        // the control list.
        std::vector<ModelListEntry> &list =
            kind == 1 ? project->basinList() : kind == 2 ? project->metList() : project->controlList();
        rows = pickRows(list);
    }
    QSignalBlocker quiet(t);
    // No row is preselected, because the name passed is empty. The first column is then widened to
    // 180.
    fillPickTable(t, QString::fromUtf8(headings[kind - 1]), rows, std::string());
    t->setColumnWidth(0, 180);
}

void RunConfigDialog::dropObserver() { observer_.reset(); }

// The observer is dropped before closing, so later project changes no longer refill this dialog's
// tables.
void RunConfigDialog::close() {
    observer_.reset();
    QorDialog::close();
}

// Takes the widget's raw text, capped at 79 characters for the ID and 1023 for the description,
// and stores it back as the unmodified text. It then adds a run built from the trimmed text and
// the three picked model names. A kind with nothing picked leaves its name as the selection slot
// holds it.
int RunConfigDialog::applyChanges() {
    Project *project = openProjectNow();
    if (!project)
        return 1;
    TalTextitem *id = textItem(this, items_.idText);
    TalTextitem *description = textItem(this, items_.descText);
    const std::string idText = id ? id->QLineEdit::text().left(79).toStdString() : std::string();
    const std::string descText = description ? description->QLineEdit::text().left(1023).toStdString() : std::string();
    if (id) {
        id->setStoredText(idText);
        id->setModified(0);
    }
    if (description) {
        description->setStoredText(descText);
        description->setModified(0);
    }
    Run run(toTrimmedString(QString::fromStdString(idText)));
    run.setDescription(toTrimmedString(QString::fromStdString(descText)));
    run.setBasinName(selections_[0].name);
    run.setMetName(selections_[1].name);
    run.setControlName(selections_[2].name);
    // Both last-execution times are set from DateTime values made with second granularity.
    run.setBasinLastExecution(DateTime(kGranularitySecond));
    run.setPrecipLastExecution(DateTime(kGranularitySecond));
    project->addRun(run);
    return 0;
}

// Adds the run and keeps the dialog open for another one.
int RunConfigDialog::addRun() {
    applyChanges();
    return 1;
}

// Closes whatever applyChanges returns.
int RunConfigDialog::ok() {
    applyChanges();
    close();
    return 1;
}

int RunConfigDialog::editDescription() {
    openDescriptionEditor(this, items_.descText, "Run Description :");
    return 1;
}

// Returns null when the main window has no project, so no dialog is made.
QorDialog *makeRunConfigDialog(TalMainDialog &main) {
    return main.project() ? new RunConfigDialog(&main) : nullptr;
}

// ---- run options ----

CsRunOptionsDialog::CsRunOptionsDialog(QWidget *leader) : QorDialog(leader) {
    makeFields(this, {"runOptionsRunIDText", "runOptionsRunDescriptionText", "runOptionsRatioText",
                      "runOptionsStartStateID", "runOptionsSaveStatesIdText", "runOptionsSaveStatesDescText",
                      "runOptionsDateText", "runOptionsTimeText"});
    loadInit(QStringLiteral("ControlDictionary"), QStringLiteral("runOptionsDialog"));
    finishLoad(this);
    setCategoryFlags(kCategoryControl);
    // The run ID is shown but cannot be edited here.
    if (TalTextitem *id = textItem(this, "runOptionsRunIDText"))
        id->setReadOnly(true);
    // Clicking either ratio radio resets the two checkboxes through ratioChosen.
    for (const char *radio : {"runOptionsPrecipitationRadio", "runOptionsFlowRadio"})
        if (QAbstractButton *b = button(this, radio))
            connect(b, &QAbstractButton::clicked, this, [this] { ratioChosen(); });
    if (QAbstractButton *save = button(this, "runOptionsSaveCheck"))
        connect(save, &QAbstractButton::toggled, this, [this] { saveToggled(); });
    // Clicking a row copies its trimmed ID into the start-state field. Blank padding rows are
    // ignored.
    if (auto *t = qobject_cast<QTableWidget *>(findItem(QStringLiteral("runOptionsStartStatesTable"))))
        connect(t, &QTableWidget::cellClicked, this, [this, t](int row, int) {
            const QTableWidgetItem *item = t->item(row, 0);
            if (item && !item->text().trimmed().isEmpty())
                setFieldText(this, "runOptionsStartStateID", toTrimmedString(item->text()), false);
        });
    static const plat::kit::CommandEntry commands[] = {
        {"runOptionsOkButton", dialogCommand<CsRunOptionsDialog, &CsRunOptionsDialog::ok>},
        {"runOptionsCancelButton", closeCommand},
        {nullptr, nullptr}};
    commandSpace()->addDictionary(makeCommandDict(commands));
}

CsRunOptionsDialog::~CsRunOptionsDialog() = default;

// Switches to a run found by name in the project, releasing any run the dialog owned. The name
// also becomes the instance key.
void CsRunOptionsDialog::setRun(const std::string &name) {
    own_.reset();
    run_ = name;
    setInstanceKey(name);
}

// The dialog owns the given run. A null run leaves an empty name and an empty instance key.
void CsRunOptionsDialog::setOwnRun(std::unique_ptr<Run> run) {
    own_ = std::move(run);
    run_ = own_ ? own_->name() : std::string();
    setInstanceKey(run_);
}

// An owned run takes precedence; otherwise the run is looked up by name each time.
Run *CsRunOptionsDialog::run() const { return own_ ? own_.get() : findRunNamed(run_); }

void CsRunOptionsDialog::open() {
    Run *run = this->run();
    Project *project = openProjectNow();
    // Without a run or a project the dialog is not opened.
    if (!run || !project)
        return;
    setFieldText(this, "runOptionsRunIDText", run->name());
    setFieldText(this, "runOptionsRunDescriptionText", run->description());
    setFieldText(this, "runOptionsRatioText", run->ratio().text());
    QAbstractButton *subbasins = button(this, "runOptionsSubbasinsCheck");
    QAbstractButton *sources = button(this, "runOptionsSourcesCheck");
    // Ratio type 2 is the flow ratio, which restores both checkboxes as stored. Any other type
    // selects precipitation, and ratioChosen then checks subbasins, clears sources and disables
    // both.
    if (run->ratioType() == 2) {
        button(this, "runOptionsFlowRadio")->setChecked(true);
        subbasins->setEnabled(true);
        sources->setEnabled(true);
        subbasins->setChecked(run->useFlowRatioForSubbasins() == 1);
        sources->setChecked(run->useFlowRatioForSources() == 1);
    } else {
        button(this, "runOptionsPrecipitationRadio")->setChecked(true);
        ratioChosen();
    }
    setFieldText(this, "runOptionsStartStateID", run->startStateName());
    std::vector<Snapshot *> states;
    if (SnapshotAlbum *album = project->snapshotAlbum())
        states = album->snapshotsOfBasin(run->basinName());
    if (auto *t = qobject_cast<QTableWidget *>(findItem(QStringLiteral("runOptionsStartStatesTable")))) {
        t->setColumnCount(3);
        t->setHorizontalHeaderLabels({QStringLiteral("States ID"), QStringLiteral("Description"), QStringLiteral("Date, Time")});
        t->verticalHeader()->hide();
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        const int count = static_cast<int>(states.size());
        // There is always one blank row after the states, and at least 6 rows in all. For example,
        // 2 states give 6 rows and 7 states give 8.
        t->setRowCount(std::max(count + 1, 6));
        for (int r = 0; r < t->rowCount(); ++r) {
            const bool state = r < count;
            const std::string texts[3] = {state ? states[r]->name() : "", state ? states[r]->description() : "",
                                          state ? states[r]->time().dateTimeText(kDateStyleDayMonthYear) : ""};
            for (int c = 0; c < 3; ++c)
                t->setItem(r, c, new QTableWidgetItem(QString::fromStdString(texts[c])));
        }
        t->horizontalHeader()->setStretchLastSection(true);
    }
    setFieldText(this, "runOptionsSaveStatesIdText", run->saveStateName());
    setFieldText(this, "runOptionsSaveStatesDescText", run->saveStateDescription());
    const bool atEnd = run->saveStateAtEndOfRun() == 1;
    button(this, "runOptionsSaveCheck")->setChecked(atEnd);
    // The date and time fields are filled only when the state is not saved at the end of the run.
    // The "Undefined" text shows as empty.
    if (!atEnd) {
        setFieldText(this, "runOptionsDateText", shownOrEmpty(run->saveStateTime().dateText(kDateStyleDayMonthYear)));
        setFieldText(this, "runOptionsTimeText", shownOrEmpty(run->saveStateTime().timeText()));
    }
    // Sets whether the date and time fields are enabled, to match the checkbox.
    saveToggled();
    setDestroyOnClose(true);
    QorDialog::open();
}

// Whichever radio is chosen, the checkboxes return to subbasins checked and sources cleared. They
// can be edited only under the flow ratio.
void CsRunOptionsDialog::ratioChosen() {
    QAbstractButton *subbasins = button(this, "runOptionsSubbasinsCheck");
    QAbstractButton *sources = button(this, "runOptionsSourcesCheck");
    const bool flow = button(this, "runOptionsFlowRadio")->isChecked();
    subbasins->setChecked(true);
    sources->setChecked(false);
    subbasins->setEnabled(flow);
    sources->setEnabled(flow);
}

// A save at the end of the run needs no date or time, so those fields are disabled while it is
// checked.
void CsRunOptionsDialog::saveToggled() {
    const bool atEnd = button(this, "runOptionsSaveCheck")->isChecked();
    for (const char *item : {"runOptionsDateText", "runOptionsTimeText"})
        if (QWidget *w = findItem(QString::fromUtf8(item)))
            w->setEnabled(!atEnd);
}

// Returns -1 when the run or project is gone, 1 when the start state is not found, and 0
// otherwise. Every other option is still applied when the result is 1.
int CsRunOptionsDialog::applyOptions() {
    Run *run = this->run();
    Project *project = openProjectNow();
    if (!run || !project) {
        postNote("Run " + run_ + " is no longer in the project.");
        return -1;
    }
    int result = 0;
    if (TalTextitem *description = textItem(this, "runOptionsRunDescriptionText"); description && description->isModified()) {
        run->setDescription(description->text());
        description->setStoredText(description->text());
        description->setModified(0);
    }
    // The precipitation ratio always stores subbasins 1 and sources 0, whatever the checkboxes
    // show.
    if (button(this, "runOptionsPrecipitationRadio")->isChecked()) {
        run->setRatioType(1);
        run->setUseFlowRatioForSubbasins(1);
        run->setUseFlowRatioForSources(0);
    } else {
        run->setRatioType(2);
        run->setUseFlowRatioForSources(isChecked(this, "runOptionsSourcesCheck") ? 1 : 0);
        run->setUseFlowRatioForSubbasins(isChecked(this, "runOptionsSubbasinsCheck") ? 1 : 0);
    }
    run->setRatio(fieldText(this, "runOptionsRatioText"));
    SnapshotAlbum *album = project->snapshotAlbum();
    const std::string start = fieldText(this, "runOptionsStartStateID");
    if (!start.empty() && album) {
        // The existence check ignores case, but the start state is copied only from a snapshot of
        // the run's basin with exactly that name. A name that matches only in case, or that
        // belongs to another basin, changes nothing and still gives 0.
        if (album->findSnapshotIgnoringCase(start)) {
            for (Snapshot *state : album->snapshotsOfBasin(run->basinName()))
                if (state->name() == start) {
                    run->setStartStateName(start);
                    run->setStartStateDescription(state->description());
                    run->setStartStateDate(state->time().dateText(kDateStyleDayMonthYear));
                    run->setStartStateTime(state->time().timeText());
                }
        } else {
            postMessage1("Start State name %s is not in the list of states", start, kSeverityError, kMessageNotice);
            result = 1;
        }
    }
    const std::string saveId = fieldText(this, "runOptionsSaveStatesIdText");
    // The save-state name is taken only when it is new to the album, or when there is no album;
    // otherwise the old name stays without a note.
    if (!album || album->isNewName(saveId))
        run->setSaveStateName(saveId);
    run->setSaveStateDescription(fieldText(this, "runOptionsSaveStatesDescText"));
    if (isChecked(this, "runOptionsSaveCheck")) {
        run->setSaveStateAtEndOfRun(1);
    } else {
        run->setSaveStateAtEndOfRun(0);
        run->setSaveStateDate(fieldText(this, "runOptionsDateText"));
        run->setSaveStateTime(fieldText(this, "runOptionsTimeText"));
    }
    return result;
}

// Closes unless the start state was not found. A run that has gone (-1) closes the dialog as well.
int CsRunOptionsDialog::ok() {
    const int result = applyOptions();
    if (result != 1)
        close();
    return 1;
}

// ---- save run as ----

TalSaveRunAsDialog::TalSaveRunAsDialog(QWidget *leader) : QorDialog(leader) {
    // The From field is filled from the open run or from a picked table row.
    makeFields(this, {"talSaveRunFromText", "talSaveRunToText"});
    loadInit(QStringLiteral("TalDictionary"), QStringLiteral("talSaveRunAsDialog"));
    finishLoad(this);
    setHelp(this, "talSaveRunFromText", saveAsRunHelp, 0);
    setHelp(this, "talSaveRunToText", saveAsRunHelp, 1, 20);
    table_ = qobject_cast<QTableWidget *>(findItem(QStringLiteral("talSaveRunListTable")));
    if (table_)
        connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
            const std::string name = pickedName(table_);
            if (!name.empty())
                setFieldText(this, "talSaveRunFromText", name, false);
        });
    static const plat::kit::CommandEntry commands[] = {
        {"talSaveRunAsOKButton", dialogCommand<TalSaveRunAsDialog, &TalSaveRunAsDialog::ok>},
        {"talSaveRunAsCancelButton", closeCommand},
        {"talSaveRunAsHelpButton", noCommand},
        {nullptr, nullptr}};
    commandSpace()->addDictionary(makeCommandDict(commands));
}

void TalSaveRunAsDialog::open() {
    setFieldText(this, "talSaveRunFromText", run_);
    // Signals are blocked so that preselecting run_ while filling does not run the selection
    // handler.
    QSignalBlocker quiet(table_);
    fillPickTable(table_, QStringLiteral("Run Spec"), runRows(), run_);
    QorDialog::open();
}

int TalSaveRunAsDialog::ok() {
    Project *project = openProjectNow();
    const std::string from = fieldText(this, "talSaveRunFromText");
    // Only the raw new name decides whether the note is shown. The name that is used is read again
    // below.
    const std::string raw = fieldText(this, "talSaveRunToText", 79, true);
    if (raw.empty() || !project) {
        postNote("Must specify name for new Run.");
        close();
        return 1;
    }
    const std::string newName = fieldText(this, "talSaveRunToText");
    bool added = false;
    // The copy keeps every setting of the source run except its name. It counts as added only when
    // the run manager's validateRun returns 0.
    if (Run *source = findRunNamed(from)) {
        Run copy(*source);
        copy.setName(newName);
        added = project->runManager().validateRun(copy) == 0;
        if (added)
            project->notifyRunsChanged();
    }
    // The new run becomes the selected run unless the checkbox is checked.
    if (added && !isChecked(this, "talSaveRunCheckBox"))
        project->selectRun(newName);
    close();
    return 1;
}

// ---- rename run ----

TalRenameRunDialog::TalRenameRunDialog(QWidget *leader) : QorDialog(leader) {
    makeFields(this, {"talRenameRunFromText", "talRenameRunToText", "talRenameRunDescText"});
    loadInit(QStringLiteral("TalDictionary"), QStringLiteral("talRenameRunDialog"));
    finishLoad(this);
    if (TalTextitem *from = textItem(this, "talRenameRunFromText"))
        from->setReadOnly(true);
    setHelp(this, "talRenameRunToText", renameRunHelp, 1, 20);
    setHelp(this, "talRenameRunDescText", renameRunHelp, 2);
    static const plat::kit::CommandEntry commands[] = {
        {"talRenameRunDescContinButton", dialogCommand<TalRenameRunDialog, &TalRenameRunDialog::editDescription>},
        {"talRenameRunOKButton", dialogCommand<TalRenameRunDialog, &TalRenameRunDialog::ok>},
        {"talRenameRunCancelButton", closeCommand},
        {"talRenameRunHelpButton", noCommand},
        {nullptr, nullptr}};
    commandSpace()->addDictionary(makeCommandDict(commands));
}

// With no run named, the project's current run is used. When neither exists, a note is shown and
// the dialog closes without opening.
void TalRenameRunDialog::open() {
    Project *project = openProjectNow();
    if (run_.empty() && project && project->currentRun())
        run_ = project->currentRun()->name();
    Run *run = findRunNamed(run_);
    if (!run) {
        postNote("Run must be selected in order to rename.");
        close();
        return;
    }
    setFieldText(this, "talRenameRunFromText", run->name());
    setFieldText(this, "talRenameRunDescText", run->description());
    QorDialog::open();
}

int TalRenameRunDialog::editDescription() {
    openDescriptionEditor(this, "talRenameRunDescText", "Run Description :");
    return 1;
}

// An empty new name leaves the dialog open. A run that has gone closes it.
int TalRenameRunDialog::ok() {
    const std::string newName = fieldText(this, "talRenameRunToText");
    if (newName.empty()) {
        postNote("Must enter a new run name.");
        return 1;
    }
    Project *project = openProjectNow();
    Run *run = findRunNamed(run_);
    if (!project || !run) {
        postNote("Run " + run_ + " is no longer in the project.");
        close();
        return 1;
    }
    // On a successful rename, run_ follows the new name and the project reports the change.
    if (project->runManager().renameRun(*run, newName) == 0) {
        run_ = newName;
        project->notifyRunsChanged();
    }
    // The description is stored, up to 1023 characters, even when the rename fails.
    run->setDescription(fieldText(this, "talRenameRunDescText", 1023));
    close();
    return 1;
}

// ---- delete run ----

TalDeleteRunDialog::TalDeleteRunDialog(QWidget *leader) : QorDialog(leader) {
    makeFields(this, {"talDeleteRunNameText"});
    loadInit(QStringLiteral("TalDictionary"), QStringLiteral("talDeleteRunDialog"));
    finishLoad(this);
    setHelp(this, "talDeleteRunNameText", deleteRunHelp, 0);
    table_ = qobject_cast<QTableWidget *>(findItem(QStringLiteral("talDeleteRunListTable")));
    if (table_)
        connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
            const std::string name = pickedName(table_);
            if (!name.empty())
                setFieldText(this, "talDeleteRunNameText", name, false);
        });
    static const plat::kit::CommandEntry commands[] = {
        {"talDeleteRunOKButton", dialogCommand<TalDeleteRunDialog, &TalDeleteRunDialog::ok>},
        {"talDeleteRunCancelButton", closeCommand},
        {"talDeleteRunHelpButton", noCommand},
        {nullptr, nullptr}};
    commandSpace()->addDictionary(makeCommandDict(commands));
}

void TalDeleteRunDialog::open() {
    Project *project = openProjectNow();
    // The current run's name fills the field and is preselected in the table, or is empty when
    // there is none.
    const std::string current = project && project->currentRun() ? project->currentRun()->name() : std::string();
    setFieldText(this, "talDeleteRunNameText", current);
    QSignalBlocker quiet(table_);
    fillPickTable(table_, QStringLiteral("Run ID"), runRows(), current, 6);
    QorDialog::open();
}

int TalDeleteRunDialog::ok() {
    Project *project = openProjectNow();
    const std::string name = fieldText(this, "talDeleteRunNameText");
    Run *run = project ? project->runManager().findRun(name) : nullptr;
    // An unknown name shows a note and closes the dialog.
    if (!run) {
        postNote("Run name not found in project.  Re-select Run name.");
        close();
        return 1;
    }
    // The one question: the run goes with its files.
    const std::string runName = run->name();
    // Cancel leaves this dialog open so another run can be picked.
    if (!confirmRunDelete(this, runName))
        return 1;
    // The project is fetched again after the question before the run is deleted.
    project = openProjectNow();
    if (project)
        project->deleteRun(runName);
    close();
    return 1;
}

} // namespace tal
