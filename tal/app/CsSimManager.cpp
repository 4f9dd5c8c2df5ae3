// The Simulation Manager, its run configuration dialog and the run properties dialog.
#include "tal/app/CsSimManager.h"

#include "platform/kit/Notices.h"
#include "tal/app/DialogSupport.h"
#include "tal/app/RunWindows.h"
#include "tal/app/TalMainDialog.h"
#include "tal/basin/BasinManager.h"
#include "tal/core/DateTime.h"
#include "tal/project/Project.h"
#include "tal/project/Run.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLayout>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <array>
#include <vector>

namespace tal {

namespace {

// Each entry lists a dictionary, a dialog, an item name and the item's Qt class. The entries cover
// the items of the three dialogs in this file.
const LayoutItemDeclaration kItems{
    {"ControlDictionary", "csSimulationManagerDialog", "csSimManagerTable", "QTableWidget"},
    {"ControlDictionary", "csSimulationManagerDialog", "csSimManagerRunIdText", "QLineEdit"},
    {"ControlDictionary", "csSimulationManagerDialog", "csSimManagerRunDescText", "QLineEdit"},
    {"ControlDictionary", "csSimulationManagerDialog", "messageText", "QLineEdit"},
    {"ControlDictionary", "csSimulationManagerDialog", "csSimManagerCompute", "QPushButton"},
    {"ControlDictionary", "csSimulationManagerDialog", "csSimManagerPropertiesButton", "QPushButton"},
    {"ControlDictionary", "csSimulationManagerDialog", "csSimManagerDeleteButton", "QPushButton"},
    {"ControlDictionary", "csRunConfigurationDialog", "csRunConfigRunIdText", "QLineEdit"},
    {"ControlDictionary", "csRunConfigurationDialog", "csRunConfigRunDescText", "QLineEdit"},
    {"ControlDictionary", "csRunConfigurationDialog", "csRunConfigBasinIdTable", "QTableWidget"},
    {"ControlDictionary", "csRunConfigurationDialog", "csRunConfigPrecipIdTable", "QTableWidget"},
    {"ControlDictionary", "csRunConfigurationDialog", "csRunConfigControlIdTable", "QTableWidget"},
    {"ControlDictionary", "csRunConfigurationDialog", "csRunConfigAddButton", "QPushButton"},
    {"ControlDictionary", "csRunConfigurationDialog", "csRunConfigOptionsButton", "QPushButton"},
    {"ControlDictionary", "csRunPropertiesDialog", "Notebook", "QTabWidget"},
    {"ControlDictionary", "csRunPropertiesDialog", "RatioPage", "QWidget"},
    {"ControlDictionary", "csRunPropertiesDialog", "StartStatesPage", "QWidget"},
    {"ControlDictionary", "csRunPropertiesDialog", "SaveStatesPage", "QWidget"},
    {"ControlDictionary", "csRunPropertiesDialog", "csRunPropPrecipitationRadio", "QRadioButton"},
    {"ControlDictionary", "csRunPropertiesDialog", "csRunPropFlowRadio", "QRadioButton"},
    {"ControlDictionary", "csRunPropertiesDialog", "csRunPropSubbasinsCheck", "QCheckBox"},
    {"ControlDictionary", "csRunPropertiesDialog", "csRunPropSourcesCheck", "QCheckBox"},
};

// The three columns are Run ID, Description and Date, in that order. The width and text arrays
// below are all sized by this value.
constexpr int kColumns = 3;

// The project's run of that name, looked up without telling the run list's observers.
Run *projectRun(const std::string &name) {
    // Names are compared exactly and the first match is returned. An empty name or no open project
    // gives nullptr.
    Project *project = openProjectNow();
    if (!project || name.empty())
        return nullptr;
    for (const auto &run : project->runManager().runs())
        if (run->name() == name)
            return run.get();
    return nullptr;
}

// A cell with no item reads as an empty string, so callers treat it like a blank cell.
QString cellText(const QTableWidget *table, int row, int column) {
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

// Empty texts go last; the others in the order of their bytes.
bool cellBefore(const std::string &a, const std::string &b) {
    // Two empty texts are neither before the other, so the ordering stays strict. For "b", "" and
    // "a" the sort gives "a", "b", "". Byte order also puts "Z" before "a".
    if (a.empty())
        return false;
    if (b.empty())
        return true;
    return a < b;
}

} // namespace

// ---- the Simulation Manager ----

// Keeps the table in step with the project's runs: rebuilt when a run comes or goes, its row
// selected whenever a run is looked up.
class CsSimManagerDialog::Observer : public RunManagerObserver {
public:
    // The RunManagerObserver base is given the manager. The dialog is only pointed to, not owned.
    Observer(RunManager *manager, CsSimManagerDialog *dialog)
        : RunManagerObserver(manager), dialog_(dialog) {}
    // Adding or deleting a run rebuilds the whole table. Any sort order and the current selection
    // are lost.
    void runAdded(Run &) override { rebuild(); }
    void runDeleted(const std::string &) override { rebuild(); }
    void runAccessed(Run &run) override { dialog_->selectRun(run.name()); }

private:
    // The table is cleared first, which also empties the Run ID and description fields. Then it is
    // refilled in the run manager's order.
    void rebuild() {
        dialog_->clearTable();
        dialog_->loadRuns();
    }
    CsSimManagerDialog *dialog_;
};

// Without the table, the constructor returns after adding the commands and no observer is made.
// Without an open project, the table is set up but stays empty.
CsSimManagerDialog::CsSimManagerDialog(QWidget *leader) : QorDialog(leader) {
    loadInit(QStringLiteral("ControlDictionary"), QStringLiteral("csSimulationManagerDialog"));
    setDestroyOnClose(true);
    setCategoryFlags(kCategoryControl);
    table_ = qobject_cast<QTableWidget *>(findItem(QStringLiteral("csSimManagerTable")));
    // The list ends with a null entry. The sort commands return 1 even when the context holds no
    // CsSimManagerDialog. 0 sorts by Run ID and 2 sorts by date.
    static const plat::kit::CommandEntry commands[] = {
        {"csSimManagerNewRunMenu", dialogCommand<CsSimManagerDialog, &CsSimManagerDialog::newRun>},
        {"csSimManagerPropertiesButton", dialogCommand<CsSimManagerDialog, &CsSimManagerDialog::properties>},
        {"csSimManagerEditPropertiesMenu", dialogCommand<CsSimManagerDialog, &CsSimManagerDialog::properties>},
        {"csSimManagerDeleteButton", dialogCommand<CsSimManagerDialog, &CsSimManagerDialog::deleteRun>},
        {"csSimManagerFileDeleteRunMenu", dialogCommand<CsSimManagerDialog, &CsSimManagerDialog::deleteRun>},
        {"csSimManagerCompute", dialogCommand<CsSimManagerDialog, &CsSimManagerDialog::compute>},
        {"csSimManagerEditSortRunMenu",
         [](const QString &, plat::kit::CommandContext &c) {
             if (auto *d = dynamic_cast<CsSimManagerDialog *>(c.dialog))
                 d->sortRows(0);
             return 1;
         }},
        {"csSimManagerEditSortComputeMenu",
         [](const QString &, plat::kit::CommandContext &c) {
             if (auto *d = dynamic_cast<CsSimManagerDialog *>(c.dialog))
                 d->sortRows(2);
             return 1;
         }},
        {"csSimManagerRunDescContinButton",
         dialogCommand<CsSimManagerDialog, &CsSimManagerDialog::viewDescription>},
        {nullptr, nullptr}};
    commandSpace()->addDictionary(makeCommandDict(commands));
    if (!table_)
        return;
    setUpTable();
    fitTitles();
    Project *project = openProjectNow();
    if (!project)
        return;
    // The observer exists before addFirstRun is called, so the new run reaches runAdded and
    // rebuilds the table.
    observer_ = std::make_unique<Observer>(&project->runManager(), this);
    if (!project->runManager().runs().empty())
        loadRuns();
    else
        addFirstRun(*project); // the observer shows it
}

// The observer is dropped first, so no run change calls back into the dialog while it is being
// destroyed.
CsSimManagerDialog::~CsSimManagerDialog() { observer_.reset(); }

// The table allows one whole-row selection and no editing. A selection change calls
// rowClicked(false) and a double click calls rowClicked(true). setUpTable must run before
// fitTitles, which reads the header items made here.
void CsSimManagerDialog::setUpTable() {
    table_->setColumnCount(kColumns);
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Run ID"), QStringLiteral("Description"), QStringLiteral("Date")});
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { rowClicked(false); });
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { rowClicked(true); });
}

// Each column as wide as its title and 10 pixels; while they fit, they grow by 1, 4 and 1
// pixels at a time until they fill the table.
void CsSimManagerDialog::fitTitles() {
    // The width left for columns is the table width minus 32. For example, with titles 40, 70 and
    // 30 pixels wide and 190 available, the starting widths are 50, 80 and 40 (sum 170). Four
    // passes of 6 give 54, 96 and 44, a sum of 194. The do-while always runs at least one pass and
    // can end up to 5 pixels past the available width.
    const QFontMetrics metrics(table_->font());
    const int available = table_->width() - 32;
    std::array<int, kColumns> widths{};
    int sum = 0;
    for (int column = 0; column < kColumns; ++column) {
        widths[column] = metrics.horizontalAdvance(table_->horizontalHeaderItem(column)->text()) + 10;
        sum += widths[column];
    }
    if (sum > available) {
        table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const std::array<int, kColumns> steps{1, 4, 1};
        do {
            for (int column = 0; column < kColumns; ++column)
                widths[column] += steps[column];
            sum += 6;
        } while (sum < available);
    }
    for (int column = 0; column < kColumns; ++column)
        table_->setColumnWidth(column, widths[column]);
}

// Each column keeps its current width and only grows to fit its text plus a margin (10, 10 and
// 26). When everything fits, all the slack goes to Run ID. For example, with 300 available and
// widths 54, 96 and 44, column 0 grows by 106 to 160.
void CsSimManagerDialog::loadRuns() {
    Project *project = openProjectNow();
    if (!table_ || !project)
        return;
    const auto &runs = project->runManager().runs();
    const QFontMetrics metrics(table_->font());
    std::array<int, kColumns> widths{};
    for (int column = 0; column < kColumns; ++column)
        widths[column] = table_->columnWidth(column);
    const std::array<int, kColumns> margins{10, 10, 26};
    // Blocking signals keeps itemSelectionChanged from calling rowClicked while the rows are half
    // filled.
    QSignalBlocker quiet(table_);
    table_->setRowCount(static_cast<int>(runs.size()));
    for (int row = 0; row < static_cast<int>(runs.size()); ++row) {
        Run &run = *runs[row];
        const QString texts[kColumns] = {
            QString::fromStdString(run.name()), QString::fromStdString(run.description()),
            QString::fromStdString(run.basinLastExecution().dateText(kDateStyleNumeric))};
        for (int column = 0; column < kColumns; ++column) {
            setCell(table_, row, column, texts[column]);
            widths[column] =
                std::max(widths[column], metrics.horizontalAdvance(texts[column]) + margins[column]);
        }
    }
    const int available = table_->width() - 32;
    const int sum = widths[0] + widths[1] + widths[2];
    if (sum > available) {
        table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        widths[0] += available - sum;
    }
    for (int column = 0; column < kColumns; ++column)
        table_->setColumnWidth(column, widths[column]);
}

// The message field is left as it is. Only the selection, the rows and the two run fields are
// reset.
void CsSimManagerDialog::clearTable() {
    if (table_) {
        QSignalBlocker quiet(table_);
        table_->clearSelection();
        table_->setRowCount(0);
    }
    setItemValue(findItem(QStringLiteral("csSimManagerRunIdText")), QString());
    setItemValue(findItem(QStringLiteral("csSimManagerRunDescText")), QString());
}

void CsSimManagerDialog::open() {
    QorDialog::open();
    if (table_) {
        // Now that the window has its size the columns share the table's width.
        if (QLayout *l = layout())
            l->activate();
        fitTitles();
        loadRuns();
    }
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
}

void CsSimManagerDialog::close() {
    // wasOpen is read before the base close. dialogClosed then matches a dialogOpened from open,
    // and is not called for a dialog that never opened.
    const bool wasOpen = isOpen();
    // Dropping the observer here stops run changes from rebuilding a table that is being closed.
    observer_.reset();
    QorDialog::close();
    if (wasOpen)
        if (TalApplication *app = TalApplication::instance())
            app->dialogClosed();
}

// Cells in column 0 are compared after trimming. An already selected row returns early, so the
// selection signal is not raised again. If no row matches, nothing changes.
void CsSimManagerDialog::selectRun(const std::string &name) {
    if (!table_)
        return;
    const QString wanted = QString::fromStdString(name);
    for (int row = 0; row < table_->rowCount(); ++row)
        if (cellText(table_, row, 0).trimmed() == wanted) {
            if (table_->selectionModel()->isRowSelected(row, QModelIndex()))
                return;
            table_->clearSelection();
            table_->selectRow(row);
            return;
        }
}

// The name comes from the row of the first selected item, trimmed. It is empty when there is no
// table or no selection.
std::string CsSimManagerDialog::selectedRunName() const {
    if (!table_)
        return {};
    const QList<QTableWidgetItem *> selected = table_->selectedItems();
    if (selected.isEmpty())
        return {};
    return cellText(table_, selected.front()->row(), 0).trimmed().toStdString();
}

// A single click copies the untrimmed Run ID cell into the id field and the run's description into
// the description field. The description is left empty when the run no longer exists.
void CsSimManagerDialog::rowClicked(bool doubleClick) {
    if (!table_)
        return;
    const std::string name = selectedRunName();
    if (doubleClick) {
        // A double click makes the run current, after the same question as Compute.
        Project *project = openProjectNow();
        if (project && !name.empty() && basinChangeGuard(name))
            project->selectRun(name);
        return;
    }
    if (table_->rowCount() == 0 || table_->selectedItems().isEmpty())
        return;
    Run *run = projectRun(name);
    setItemValue(findItem(QStringLiteral("csSimManagerRunIdText")),
                 cellText(table_, table_->selectedItems().front()->row(), 0));
    setItemValue(findItem(QStringLiteral("csSimManagerRunDescText")),
                 run ? QString::fromStdString(run->description()) : QString());
}

// Returns true without asking when the run or the current basin model is missing, or when the
// basin model's name equals the run's basin name. Otherwise runDirtyCheck for the basin category
// must return 0.
bool CsSimManagerDialog::basinChangeGuard(const std::string &runName) {
    Project *project = openProjectNow();
    const Run *run = projectRun(runName);
    BasinManager *basin = project ? project->currentBasinModel() : nullptr;
    if (!run || !basin || static_cast<ProjectComponent *>(basin)->name() == run->basinName())
        return true;
    return runDirtyCheck(kCategoryBasin, this) == 0;
}

// Returns 0 when there is no project, no selection or a compute already running. It returns 1
// otherwise, even when the run is missing or the guard declines.
int CsSimManagerDialog::compute() {
    Project *project = openProjectNow();
    const std::string name = selectedRunName();
    if (!project || name.empty())
        return 0;
    // One compute at a time, whichever window started it.
    if (ComputeDialog::computeRunning())
        return 0;
    if (!project->runManager().findRun(name) || !basinChangeGuard(name))
        return 1;
    // The run is made current before the compute dialog opens on it.
    project->selectRun(name);
    auto *dialog = new ComputeDialog(this, name);
    dialog->open();
    return 1;
}

int CsSimManagerDialog::properties() {
    // An open properties dialog is only raised, even if it shows a different run from the selected
    // one.
    if (QorDialog *open = findOpenDialog("csRunPropertiesDialog", " ", 0)) {
        open->raise();
        return 1;
    }
    const std::string name = selectedRunName();
    Project *project = openProjectNow();
    if (name.empty() || !project || !project->runManager().findRun(name))
        return 1;
    auto *dialog = new CsRunPropertiesDialog(this);
    dialog->setRun(name);
    dialog->open();
    return 1;
}

// The confirmed delete goes through the project. The observer's runDeleted then rebuilds the
// table.
int CsSimManagerDialog::deleteRun() {
    const std::string name = selectedRunName();
    if (name.empty()) {
        setItemValue(findItem(QStringLiteral("messageText")),
                     QStringLiteral("Must select a Run before deleting..."));
        return 1;
    }
    // A run goes with its log file and its results: never without the user's word.
    if (!confirmRunDelete(this, name))
        return 1;
    if (Project *project = openProjectNow())
        project->deleteRun(name);
    return 1;
}

int CsSimManagerDialog::newRun() {
    // Only one run configuration dialog is kept. A second request raises the open one instead.
    if (QorDialog *open = findOpenDialog("csRunConfigurationDialog", " ", 0)) {
        open->raise();
        return 1;
    }
    if (!openProjectNow())
        return 1;
    (new CsRunConfigDialog(this))->open();
    return 1;
}

int CsSimManagerDialog::viewDescription() {
    openDescriptionViewer(this, "csSimManagerRunDescText", "Run Description :");
    return 1;
}

// Only the cell texts move. The rows are read out, sorted and written back, so nothing links them
// to Run objects except the Run ID text.
void CsSimManagerDialog::sortRows(int column) {
    if (!table_)
        return;
    using Row = std::array<QString, kColumns>;
    std::vector<Row> rows(static_cast<std::size_t>(table_->rowCount()));
    for (int row = 0; row < table_->rowCount(); ++row)
        for (int c = 0; c < kColumns; ++c)
            rows[row][c] = cellText(table_, row, c);
    if (column == 2) {
        // Dates sort as dates, earliest first: the column's "mm/dd/yy" texts would put December
        // of one year before January of the next. Runs never computed (or gone) go last.
        Project *project = openProjectNow();
        // The date key comes from the run's last basin execution, not from the cell text. A run
        // that is no longer found gets a default DateTime.
        auto computed = [project](const Row &row) {
            Run *run = project ? project->runManager().findRun(row[0].toStdString()) : nullptr;
            return run ? run->basinLastExecution() : DateTime();
        };
        std::vector<std::pair<DateTime, Row>> keyed;
        keyed.reserve(rows.size());
        for (Row &row : rows)
            keyed.emplace_back(computed(row), std::move(row));
        // An undefined date is never before anything, and a defined date is before an undefined
        // one. The sort is stable, so equal or undefined rows keep their table order. For runs A
        // (never computed), B (2 January) and C (30 December of the year before), the result is C,
        // B, A.
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
            if (!a.first.isDefined())
                return false;
            return !b.first.isDefined() || a.first < b.first;
        });
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = std::move(keyed[i].second);
    } else {
        std::stable_sort(rows.begin(), rows.end(), [column](const Row &a, const Row &b) {
            return cellBefore(a[column].toStdString(), b[column].toStdString());
        });
    }
    // The selection is cleared with signals blocked. The Run ID and description fields keep
    // whatever they showed before the sort.
    QSignalBlocker quiet(table_);
    table_->clearSelection();
    for (int row = 0; row < static_cast<int>(rows.size()); ++row)
        for (int c = 0; c < kColumns; ++c)
            setCell(table_, row, c, rows[row][c]);
}

// Returns nullptr when the main dialog has no project.
QorDialog *makeSimulationManager(TalMainDialog &main) {
    return main.project() ? new CsSimManagerDialog(&main) : nullptr;
}

// ---- run configuration ----

namespace {
// The table order is basin, precipitation and control. selection(1), selection(2) and selection(3)
// follow that order, and options uses selection(2) as the meteorologic name.
const RunConfigItems kCsRunConfig{
    "csRunConfigurationDialog", "csRunConfigRunIdText", "csRunConfigRunDescText",
    "csRunConfigRunDescButton",
    {"csRunConfigBasinIdTable", "csRunConfigPrecipIdTable", "csRunConfigControlIdTable"}};

// These two commands are always enabled or disabled together.
const char *const kOptionsCommands[] = {"csRunConfigOptionsButton", "csRunConfigOptionsOptionsMenu"};
} // namespace

CsRunConfigDialog::CsRunConfigDialog(QWidget *leader) : RunConfigDialog(leader, kCsRunConfig) {
    static const plat::kit::CommandEntry commands[] = {
        {"csRunConfigAddButton", dialogCommand<RunConfigDialog, &RunConfigDialog::addRun>},
        {"csRunConfigOptionsButton", dialogCommand<CsRunConfigDialog, &CsRunConfigDialog::options>},
        {"csRunConfigOptionsOptionsMenu", dialogCommand<CsRunConfigDialog, &CsRunConfigDialog::options>},
        {nullptr, nullptr}};
    commandSpace()->addDictionary(makeCommandDict(commands));
    // Options stays disabled until picked finds all three kinds chosen.
    for (const char *command : kOptionsCommands)
        commandSpace()->setCommandEnabled(QString::fromUtf8(command), false);
    for (const char *item : {items().idText, items().descText})
        if (TalTextitem *t = textItem(this, item))
            t->setModified(1);
}

// Commands are enabled only once kinds 1 to 3 all have a name. Nothing here disables them again.
void CsRunConfigDialog::picked(int) {
    for (int kind = 1; kind <= 3; ++kind)
        if (selection(kind).name.empty())
            return;
    for (const char *command : kOptionsCommands)
        commandSpace()->setCommandEnabled(QString::fromUtf8(command), true);
}

// After the base apply, the id field gets the project's next new run name, ready for another run.
// The method returns 0 whatever happens.
int CsRunConfigDialog::applyChanges() {
    RunConfigDialog::applyChanges();
    if (Project *project = openProjectNow()) {
        setFieldText(this, items().idText, project->newRunName(), false);
        if (TalTextitem *id = textItem(this, items().idText))
            id->setModified(1);
    }
    return 0;
}

void CsRunConfigDialog::close() {
    // Only "Ok" or "Apply" saves the changes. Any other answer, or a confirm dialog that fails to
    // load, closes without applying.
    if (isOpen() && isModified()) {
        if (auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                          QStringLiteral("editConfirm"), this)) {
            confirm->setWindowTitle(QStringLiteral("Run Configuration"));
            const QString answer = confirm->run();
            if (answer == QLatin1String("Ok") || answer == QLatin1String("Apply"))
                applyChanges();
        }
    }
    RunConfigDialog::close();
}

// The open options dialog is looked up by the current id text. An existing run is edited in place.
// Otherwise an unsaved Run is built from the three selections and owned by the options dialog.
int CsRunConfigDialog::options() {
    const std::string name = fieldText(this, items().idText);
    if (QorDialog *open = findOpenDialog("runOptionsDialog", name, 0)) {
        open->raise();
        return 1;
    }
    auto *dialog = new CsRunOptionsDialog(this);
    if (projectRun(name)) {
        dialog->setRun(name);
    } else {
        // A run still being defined: the options dialog alone holds it.
        auto run = std::make_unique<Run>(name);
        run->setBasinName(selection(1).name);
        run->setControlName(selection(3).name);
        run->setMetName(selection(2).name);
        dialog->setOwnRun(std::move(run));
    }
    // The options dialog is added as a dependent of this dialog.
    addDependent(dialog);
    dialog->open();
    return 1;
}

// ---- run properties ----

namespace {

// Each item is created as a TalTextitem before loadInit. After loadInit each is turned into a
// message area.
const char *const kPropertyItems[] = {
    "csPropRunIdTxt",        "csRunPropRunDescTxt",         "csRunPropBasinTxt",
    "csRunPropBasinDescriptionTxt", "csRunPropMetTxt",      "csRunPropMetDescriptionTxt",
    "cdRunPropControlTxt",   "csRunPropControlDescriptionTxt", "csRunPropRatioTxt",
    "csPropStartStatesIdTxt", "csRunPropStartStatesDescTxt", "csRunPropStartDateTxt",
    "csRunPropStartTimeTxt", "csPropSaveStatesIdTxt",       "csRunPropSaveStatesDescTxt",
    "csRunPropSaveDateTxt",  "csRunPropSaveTimeTxt"};

struct Viewer {
    const char *command, *item, *label;
};
// Each entry ties a button command to the field it shows and the viewer's label. Both state
// buttons share the label "States Description :".
const Viewer kViewers[] = {
    {"csRunPropRunDescButton", "csRunPropRunDescTxt", "Run Description :"},
    {"csRunPropBasinDescButton", "csRunPropBasinDescriptionTxt", "Basin Description :"},
    {"csRunPropMetDescButton", "csRunPropMetDescriptionTxt", "Meteorologic Description :"},
    {"csRunPropControlDescButton", "csRunPropControlDescriptionTxt", "Control Description :"},
    {"csRunPropStartStatesDescButton", "csRunPropStartStatesDescTxt", "States Description :"},
    {"csRunPropSaveStatesDescButton", "csRunPropSaveStatesDescTxt", "States Description :"},
};

// Every viewer whose command matches the name is opened. The result is 1 even when nothing matches
// or the context holds no QorDialog.
int viewCommand(const QString &name, plat::kit::CommandContext &context) {
    auto *dialog = dynamic_cast<QorDialog *>(context.dialog);
    for (const Viewer &v : kViewers)
        if (dialog && name == QLatin1String(v.command))
            openDescriptionViewer(dialog, v.item, v.label);
    return 1;
}

// Only checks the button as asked. An item that is missing or is not a button is ignored.
void setButton(QorDialog *dialog, const char *item, bool on) {
    if (auto *b = qobject_cast<QAbstractButton *>(dialog->findItem(QString::fromUtf8(item))))
        b->setChecked(on);
}

// Nothing happens when the notebook or the page is missing. Otherwise the tab is removed and the
// page hidden.
void removePage(QorDialog *dialog, const char *page) {
    auto *notebook = qobject_cast<QTabWidget *>(dialog->findItem(QStringLiteral("Notebook")));
    QWidget *widget = dialog->findItem(QString::fromUtf8(page));
    if (!notebook || !widget)
        return;
    notebook->removeTab(notebook->indexOf(widget));
    widget->hide();
}

// A date and a time of a state, empty when they are undefined.
std::pair<std::string, std::string> stateTexts(const DateTime &time) {
    // The "Undefined" date text is turned into an empty string, and the time is empty for an
    // undefined DateTime.
    std::string date = time.dateText(kDateStyleDayMonthYear);
    if (date == "Undefined")
        date.clear();
    return {date, time.isDefined() ? time.timeText() : std::string()};
}

} // namespace

CsRunPropertiesDialog::CsRunPropertiesDialog(QWidget *leader) : QorDialog(leader) {
    for (const char *item : kPropertyItems)
        newTalTextitem(this, QString::fromUtf8(item));
    loadInit(QStringLiteral("ControlDictionary"), QStringLiteral("csRunPropertiesDialog"));
    for (const char *item : kPropertyItems)
        if (TalTextitem *t = textItem(this, item))
            t->setupAsMessageArea();
    auto commands = std::make_shared<plat::kit::CommandDictionary>();
    for (const Viewer &v : kViewers)
        commands->add(QString::fromUtf8(v.command), viewCommand);
    commandSpace()->addDictionary(commands);
    // The ratio's toggles show the run's choice; they take no clicks.
    for (const char *item : {"csRunPropPrecipitationRadio", "csRunPropFlowRadio", "csRunPropSubbasinsCheck",
                             "csRunPropSourcesCheck"})
        if (QWidget *toggle = findItem(QString::fromUtf8(item))) {
            // Because these toggles ignore the mouse and take no focus, neither clicks nor the
            // keyboard can change them.
            toggle->setAttribute(Qt::WA_TransparentForMouseEvents);
            toggle->setFocusPolicy(Qt::NoFocus);
        }
    setCategoryFlags(kCategoryControl);
    setDestroyOnClose(true);
}

void CsRunPropertiesDialog::open() {
    Project *project = openProjectNow();
    // Fields are filled only when the run and the project both exist. Otherwise the dialog opens
    // with every field blank and every page still present.
    if (Run *run = projectRun(run_); run && project) {
        setFieldText(this, "csPropRunIdTxt", run->name());
        setFieldText(this, "csRunPropRunDescTxt", run->description());
        setFieldText(this, "csRunPropBasinTxt", run->basinName());
        setFieldText(this, "csRunPropBasinDescriptionTxt", project->basinModelDescription(run->basinName()));
        setFieldText(this, "csRunPropMetTxt", run->metName());
        setFieldText(this, "csRunPropMetDescriptionTxt", project->metModelDescription(run->metName()));
        setFieldText(this, "cdRunPropControlTxt", run->controlName());
        setFieldText(this, "csRunPropControlDescriptionTxt",
                     project->controlSpecsDescription(run->controlName()));
        if (run->ratioType() == kRatioNone) {
            removePage(this, "RatioPage");
        } else {
            setFieldText(this, "csRunPropRatioTxt", run->ratio().text());
            // Precipitation checks the precipitation radio and always the subbasins box, but never
            // the sources box. Flow checks each box only when its flag equals 1.
            const bool precipitation = run->ratioType() == kRatioPrecip;
            setButton(this, precipitation ? "csRunPropPrecipitationRadio" : "csRunPropFlowRadio", true);
            setButton(this, "csRunPropSubbasinsCheck",
                      precipitation || run->useFlowRatioForSubbasins() == 1);
            setButton(this, "csRunPropSourcesCheck",
                      !precipitation && run->useFlowRatioForSources() == 1);
        }
        // A run with no start state name loses the start states page. The same rule applies below
        // to the save states page.
        if (run->startStateName().empty()) {
            removePage(this, "StartStatesPage");
        } else {
            setFieldText(this, "csPropStartStatesIdTxt", run->startStateName());
            setFieldText(this, "csRunPropStartStatesDescTxt", run->startStateDescription());
            const auto [date, time] = stateTexts(run->startStateTime());
            setFieldText(this, "csRunPropStartDateTxt", date);
            setFieldText(this, "csRunPropStartTimeTxt", time);
        }
        if (run->saveStateName().empty()) {
            removePage(this, "SaveStatesPage");
        } else {
            setFieldText(this, "csPropSaveStatesIdTxt", run->saveStateName());
            setFieldText(this, "csRunPropSaveStatesDescTxt", run->saveStateDescription());
            const auto [date, time] = stateTexts(run->saveStateTime());
            setFieldText(this, "csRunPropSaveDateTxt", date);
            setFieldText(this, "csRunPropSaveTimeTxt", time);
        }
    }
    // Long texts show their beginning.
    for (const char *item : kPropertyItems)
        if (TalTextitem *t = textItem(this, item))
            t->setCursorPosition(0);
    // The base open runs after every field has been filled, and then the opening is counted with
    // the application.
    QorDialog::open();
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
}

void CsRunPropertiesDialog::close() {
    // As in the Simulation Manager, dialogClosed is sent only for a dialog that was open.
    const bool wasOpen = isOpen();
    QorDialog::close();
    if (wasOpen)
        if (TalApplication *app = TalApplication::instance())
            app->dialogClosed();
}

} // namespace tal
