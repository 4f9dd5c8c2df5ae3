// The optimisation run configuration: a name, a description and one basin model,
// meteorologic model and control model of the project, added to the optimisation
// runs of the project's optimization manager.
#include "tal/optwindows/OptimizerWindows.h"

#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/TextDialogs.h"
#include "tal/widgets/talGlobal.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>

namespace tal {

namespace {

using plat::kit::CommandContext;

// Gives the OpRunConfigDialog behind a command's context, or null when the command came from
// another kind of dialog, so each handler checks it before use.
OpRunConfigDialog *configOf(const CommandContext &c) {
    return qobject_cast<OpRunConfigDialog *>(commandDialog(c));
}

// Indexed by table number: 0 lists basin models, 1 meteorologic models and 2 control models, the
// same order that fillTable and addRun use for chosen_.
const char *const kTableNames[] = {"runConfigBasinIdTable", "runConfigPrecipIdTable",
                                   "runConfigControlIdTable"};
const char *const kHeadings[] = {"Basin ID", "Met Model ID", "Control ID"};

} // namespace

// The two text items are made before loadInit; the tables are found after it, among the items of
// the loaded layout.
OpRunConfigDialog::OpRunConfigDialog(QWidget *leader) : QorDialog(leader) {
    name_ = newTalTextitem(this, QStringLiteral("runConfigRunIdText"));
    description_ = newTalTextitem(this, QStringLiteral("runConfigRunDescText"));
    loadInit(QStringLiteral("ControlDictionary"), QStringLiteral("runConfigurationDialog"));
    // Opened by this name, beside the project's own run configuration.
    setObjectName(QStringLiteral("opRunConfigurationDialog"));
    setCategoryFlags(kCategoryControl);
    setDestroyOnClose(true);
    setTitle("TAL * Optimization Run Configuration");
    name_->setMaximumLength(20);
    description_->setMaximumLength(1023);
    // Each table shows a name and a description per row, with one whole row selectable at a time
    // and no cell editable; a click on any cell of a row selects that row through selectRow.
    for (int i = 0; i < 3; ++i) {
        QTableWidget *t = qobject_cast<QTableWidget *>(findItem(QString::fromUtf8(kTableNames[i])));
        tables_[i] = t;
        t->setColumnCount(2);
        t->setHorizontalHeaderLabels({QString::fromUtf8(kHeadings[i]), QStringLiteral("Description")});
        t->verticalHeader()->setVisible(false);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(t, &QTableWidget::cellClicked, this, [this, i](int row, int) { selectRow(i, row); });
    }
    if (plat::kit::CommandSpace *space = commandSpace()) {
        // The handlers are static and shared by every open dialog, so each one finds its own
        // dialog from the command context instead of capturing this.
        static const plat::kit::CommandEntry table[] = {
            {"runConfigOKButton",
             [](const QString &, CommandContext &c) {
                 // OK adds the run and closes only when the manager accepts it with 0; on -1 (no
                 // manager) or any other result the dialog stays open with what was typed.
                 if (OpRunConfigDialog *d = configOf(c); d && d->addRun() == 0)
                     d->close();
                 return 1;
             }},
            {"runConfigAddRun",
             [](const QString &, CommandContext &c) {
                 if (OpRunConfigDialog *d = configOf(c))
                     d->addRun();
                 return 1;
             }},
            {"runConfigApplyButton",
             [](const QString &, CommandContext &c) {
                 if (OpRunConfigDialog *d = configOf(c))
                     d->addRun();
                 return 1;
             }},
            {"runConfigRunDescButton",
             [](const QString &, CommandContext &c) {
                 OpRunConfigDialog *d = configOf(c);
                 auto *field = d ? asTalTextitem(d->findItem(QStringLiteral("runConfigRunDescText")))
                                 : nullptr;
                 if (!field)
                     return 1;
                 // The editor is keyed by the first 1024 characters of the description; when an
                 // editor with that key is already open, no second one is made.
                 const std::string text = field->QLineEdit::text().left(1024).toStdString();
                 if (findOpenDialog("textEdDialog", text, 0))
                     return 1;
                 auto *editor = new TextEdDialog(d);
                 editor->setInstanceKey(text);
                 editor->setTarget(field);
                 setItemValue(editor->findItem(QStringLiteral("leftLabel")),
                              QStringLiteral("Run Description :"));
                 setItemValue(editor->findItem(QStringLiteral("rightLabel")), QString());
                 editor->setEditedText(text);
                 editor->setStartingText(text);
                 // The editor is made a dependent of this dialog and has the description field as
                 // the target of its edits.
                 d->addDependent(editor);
                 editor->open();
                 return 1;
             }},
            {nullptr, nullptr}};
        space->addDictionary(makeCommandDict(table));
    }
}

OpRunConfigDialog::~OpRunConfigDialog() = default;

// Any earlier watch is replaced; once the watched manager goes, the dialog closes itself.
void OpRunConfigDialog::setManager(OptimizationManager *manager) {
    watch_ = std::make_unique<ManagerWatch>(manager);
    watch_->onGone = [this] { QorDialog::close(); };
}

void OpRunConfigDialog::open() {
    // Attaches the current optimization manager when none is watched or the watched one has gone;
    // if there is still none, the name field keeps what it held.
    if (!watch_ || !watch_->manager())
        setManager(currentOptimizationManager());
    OptimizationManager *m = watch_->manager();
    if (m) {
        const std::string name = m->newRunName();
        // The proposed name is stored and marked unmodified, so it counts as the field's saved
        // value and not as a user edit.
        name_->setText(name);
        name_->setStoredText(name);
        name_->setModified(0);
    }
    QorDialog::open();
    // Filled once shown: the description column takes the width the table has then.
    for (int i = 0; i < 3; ++i)
        fillTable(i);
}

// Refilling drops the choice made from this table before, so a name picked from an older list
// never reaches addRun; with no project the table stays empty.
void OpRunConfigDialog::fillTable(int which) {
    Project *project = programProject();
    QTableWidget *t = tables_[which];
    t->setRowCount(0);
    chosen_[which].clear();
    chosenDescription_[which].clear();
    if (!project)
        return;
    const std::vector<ModelListEntry> &list =
        which == 0 ? project->basinList() : which == 1 ? project->metList() : project->controlList();
    t->setRowCount(static_cast<int>(list.size()));
    const QFontMetrics metrics(t->font());
    int widest = metrics.horizontalAdvance(QStringLiteral("Description"));
    for (int row = 0; row < static_cast<int>(list.size()); ++row) {
        const ModelListEntry &e = list[static_cast<std::size_t>(row)];
        t->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(e.name)));
        t->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(e.description)));
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(e.description)));
    }
    // The name column is fixed at 180. The description column fills the rest of the viewport when
    // the widest text fits, and otherwise takes the text's width so the table scrolls. With a
    // viewport of 600, a widest text of 200 gives 390 < 600, so 420; a widest text of 500 gives
    // 690, so 510.
    t->setColumnWidth(0, 180);
    const int width = t->viewport()->width();
    t->setColumnWidth(1, widest + 190 < width ? width - 180 : widest + 10);
}

void OpRunConfigDialog::selectRow(int table, int row) {
    QTableWidget *t = tables_[table];
    // Rows outside the table are ignored; a row without an item gives an empty name or
    // description.
    if (row < 0 || row >= t->rowCount())
        return;
    t->selectRow(row);
    chosen_[table] = t->item(row, 0) ? t->item(row, 0)->text().toStdString() : std::string();
    chosenDescription_[table] = t->item(row, 1) ? t->item(row, 1)->text().toStdString() : std::string();
    // Focus goes back to the name field after each pick.
    name_->setFocus();
}

// Returns -1 with no manager, and otherwise the manager's result. A table never clicked leaves its
// model name empty in the run.
int OpRunConfigDialog::addRun() {
    OptimizationManager *m = watch_ ? watch_->manager() : nullptr;
    if (!m)
        return -1;
    const std::string name = name_->QLineEdit::text().left(79).toStdString();
    // Both fields are stored and marked unmodified before the add, whether or not the manager then
    // accepts the run.
    name_->setStoredText(name);
    name_->setModified(0);
    const std::string description = description_->QLineEdit::text().left(1023).toStdString();
    description_->setStoredText(description);
    description_->setModified(0);
    Run run(name);
    run.setDescription(description);
    run.setBasinName(chosen_[0]);
    run.setMetName(chosen_[1]);
    run.setControlName(chosen_[2]);
    run.setBasinLastExecution(DateTime(kGranularityMinute));
    run.setPrecipLastExecution(DateTime(kGranularityMinute));
    const int result = m->addRun(run);
    // After a successful add, the manager's next proposed name is shown, so a further Apply starts
    // from a new name.
    if (result == 0) {
        const std::string next = m->newRunName();
        name_->setText(next);
        name_->setStoredText(next);
    }
    return result;
}

void OpRunConfigDialog::close() {
    OptimizationManager *m = watch_ ? watch_->manager() : nullptr;
    // The manager window opens again only when reopen_ is set, a manager is still watched and it
    // holds at least one run; an opControlDialog that is already open is not duplicated.
    const bool openManager = reopen_ && m && !m->runs().runs().empty();
    watch_.reset();
    // The leader is read before the close, so the manager window opens under the same parent.
    QWidget *leader = parentWidget();
    QorDialog::close();
    if (openManager && !findOpenDialog("opControlDialog", " ", 0)) {
        auto *manager = new OpControlDialog(leader);
        manager->open();
    }
}

} // namespace tal
