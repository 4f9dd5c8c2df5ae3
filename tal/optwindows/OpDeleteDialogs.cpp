// Deleting optimisation runs (with their trials) and single trials.
#include "tal/optwindows/OptimizerWindows.h"

#include "tal/widgets/talGlobal.h"

#include "platform/kit/Notices.h"

#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>
#include <set>

namespace tal {

namespace {

// Returns the dialog behind a command context, cast to the requested type. The result is null when
// that dialog is of another type, and every command handler below checks for this before acting.
template <class Dialog> Dialog *dialogOf(const plat::kit::CommandContext &c) {
    return qobject_cast<Dialog *>(commandDialog(c));
}

// Makes a read-only cell. The flags leave out Qt::ItemIsEditable, so the user can select the cell
// but not edit it in place.
QTableWidgetItem *item(const std::string &text) {
    auto *i = new QTableWidgetItem(QString::fromStdString(text));
    i->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return i;
}

// Reads a cell's text with surrounding whitespace trimmed. A row with no item gives an empty
// string, so callers get "" for a missing run name or trial number.
std::string text(const QTableWidget *table, int row, int column) {
    const QTableWidgetItem *i = table->item(row, column);
    return i ? i->text().trimmed().toStdString() : std::string();
}

// The rows with a selected cell, top to bottom.
std::vector<int> selectedRows(const QTableWidget *table) {
    // A selected row gives one index per column, so the set collapses these and sorts the rows.
    // For example, two columns with rows 3 and 1 selected give indexes for rows 3, 3, 1, 1 and the
    // result {1, 3}.
    std::set<int> rows;
    for (const QModelIndex &index : table->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    return {rows.begin(), rows.end()};
}

// Hides row numbers and makes a click select the whole row. Shift or Ctrl extends the selection,
// so several runs or trials can be deleted at once, and cells cannot be edited.
void setUpTable(QTableWidget *table, const QStringList &headings) {
    table->setColumnCount(static_cast<int>(headings.size()));
    table->setHorizontalHeaderLabels(headings);
    table->verticalHeader()->setVisible(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

} // namespace

// ---- delete runs ----

OpDeleteRunDialog::OpDeleteRunDialog(QWidget *leader, OptimizationManager *manager)
    : QorDialog(leader), leader_(leader) {
    // Loads the dialog's layout before findItem looks up the table in it.
    loadInit(QStringLiteral("OptimizerDictionary"), QStringLiteral("opDeleteRunDialog"));
    setDestroyOnClose(true);
    table_ = qobject_cast<QTableWidget *>(findItem(QStringLiteral("opDeleteRunTable")));
    setUpTable(table_, {QStringLiteral("Run ID"), QStringLiteral("Description")});
    watch_ = std::make_unique<ManagerWatch>(manager);
    // Calls the base close by its qualified name, so a manager that goes away does not reach
    // OpDeleteRunDialog::close and its hand-off to the run configuration.
    watch_->onGone = [this] { QorDialog::close(); };
    if (plat::kit::CommandSpace *space = commandSpace()) {
        // The command table is static and shared by every instance. Handlers find their dialog
        // through the command context instead of capturing this, and the {nullptr, nullptr} entry
        // ends the table.
        static const plat::kit::CommandEntry table[] = {
            {"opDeleteRunDeleteButton",
             [](const QString &, plat::kit::CommandContext &c) {
                 if (auto *d = dialogOf<OpDeleteRunDialog>(c)) {
                     d->deleteSelected();
                     // Refills after deleting so that removed runs leave the list. deleteSelected
                     // does not refill by itself.
                     d->fillTable();
                 }
                 return 1;
             }},
            {"opDeleteRunCloseButton",
             [](const QString &, plat::kit::CommandContext &c) {
                 if (auto *d = dialogOf<OpDeleteRunDialog>(c))
                     d->close();
                 return 1;
             }},
            {nullptr, nullptr}};
        space->addDictionary(makeCommandDict(table));
    }
}

OpDeleteRunDialog::~OpDeleteRunDialog() = default;

void OpDeleteRunDialog::open() {
    QorDialog::open();
    // Splits the viewport width minus 25 as 40% and 60%. For example, a width of 525 gives 500,
    // which makes columns of 200 and 300. The widths are taken after the base open and before the
    // rows are filled.
    const int w = table_->viewport()->width();
    table_->setColumnWidth(0, static_cast<int>((w - 25) * 0.4));
    table_->setColumnWidth(1, static_cast<int>((w - 25) * 0.6));
    fillTable();
}

void OpDeleteRunDialog::fillTable() {
    // Clears first, so a manager that is gone leaves an empty table instead of stale rows.
    table_->setRowCount(0);
    OptimizationManager *m = watch_ ? watch_->manager() : nullptr;
    if (!m)
        return;
    // One row per run, in the manager's order. Column 0 holds the name, which deleteSelected reads
    // back as the key for deleteRun.
    const auto &runs = m->runs().runs();
    table_->setRowCount(static_cast<int>(runs.size()));
    for (int row = 0; row < static_cast<int>(runs.size()); ++row) {
        Run &run = *runs[static_cast<std::size_t>(row)];
        table_->setItem(row, 0, item(run.name()));
        table_->setItem(row, 1, item(run.description()));
    }
}

int OpDeleteRunDialog::deleteSelected() {
    OptimizationManager *m = watch_ ? watch_->manager() : nullptr;
    if (!m)
        return 1;
    // If the confirmation dialog cannot be loaded (null), each selected run is deleted without
    // asking.
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("OptimizerDictionary"),
                                                  QStringLiteral("opRunDeleteConfirm"), this);
    // Reads every selected name before deleting any, so the confirmations and deletions work from
    // this fixed list and not from a table that may change.
    std::vector<std::string> names;
    for (int row : selectedRows(table_))
        names.push_back(text(table_, row, 0));
    for (const std::string &name : names) {
        if (confirm) {
            confirm->setLabelText(QStringLiteral("opRunDeleteLabel"),
                                  QString::fromStdString("Delete optimization run  " + name +
                                                         "  and its associated trials?"));
            confirm->setWindowTitle(QStringLiteral("Delete Optimizer Run"));
            const QString answer = confirm->run();
            // Only an Ok or Apply answer deletes. Any other answer skips this run alone and goes
            // on to the next selected one.
            if (answer != QStringLiteral("Ok") && answer != QStringLiteral("Apply"))
                continue;
        }
        m->deleteRun(name);
    }
    return 0;
}

void OpDeleteRunDialog::close() {
    // Checks for an empty run list before the watch is reset, because resetting it drops the
    // manager pointer. The QPointer makes a leader that is destroyed during the close read as
    // null.
    OptimizationManager *m = watch_ ? watch_->manager() : nullptr;
    const bool noRuns = m && m->runs().runs().empty();
    QPointer<QWidget> leader = leader_;
    watch_.reset();
    QorDialog::close();
    // Without a run left the user defines one at once.
    if (noRuns && leader) {
        // Only an OpControlDialog leader opens the run configuration; with any other leader the
        // dialog just closes.
        if (auto *control = qobject_cast<OpControlDialog *>(leader.data()))
            control->openRunConfiguration();
    }
}

// ---- delete trials ----

OpDeleteTrialDialog::OpDeleteTrialDialog(QWidget *leader, OptimizationManager *manager)
    : QorDialog(leader) {
    loadInit(QStringLiteral("OptimizerDictionary"), QStringLiteral("opDeleteTrialDialog"));
    setDestroyOnClose(true);
    table_ = qobject_cast<QTableWidget *>(findItem(QStringLiteral("opDeleteTrialTable")));
    setUpTable(table_, {QStringLiteral("Location"), QStringLiteral("Optimizer Run ID"),
                        QStringLiteral("Trial"), QString()});
    // Hidden column 3 holds the trial name. deleteSelected reads only columns 0 to 2 as the key.
    table_->setColumnHidden(3, true);
    watch_ = std::make_unique<ManagerWatch>(manager);
    watch_->onGone = [this] { QorDialog::close(); };
    if (plat::kit::CommandSpace *space = commandSpace()) {
        static const plat::kit::CommandEntry table[] = {
            {"opDeleteTrialDeleteButton",
             [](const QString &, plat::kit::CommandContext &c) {
                 if (auto *d = dialogOf<OpDeleteTrialDialog>(c))
                     d->deleteSelected();
                 return 1;
             }},
            {"opDeleteTrialCloseButton",
             [](const QString &, plat::kit::CommandContext &c) {
                 if (auto *d = dialogOf<OpDeleteTrialDialog>(c))
                     d->close();
                 return 1;
             }},
            {nullptr, nullptr}};
        space->addDictionary(makeCommandDict(table));
    }
}

OpDeleteTrialDialog::~OpDeleteTrialDialog() = default;

void OpDeleteTrialDialog::open() {
    QorDialog::open();
    // The width has a floor of 300. For example, 300 gives (300 − 24) × 0.4545… = 125.45, cut to
    // 125, minus 1 = 124. Location and run are then 124 wide and the trial number is 24 (124 × 0.2
    // = 24.8, cut).
    const int w = std::max(table_->viewport()->width(), 300);
    const int b = static_cast<int>((w - 24) * 0.45454545454545453) - 1;
    table_->setColumnWidth(0, b);
    table_->setColumnWidth(1, b);
    table_->setColumnWidth(2, static_cast<int>(b * 0.2));
    fillTable();
}

void OpDeleteTrialDialog::fillTable() {
    table_->setRowCount(0);
    OptimizationManager *m = watch_ ? watch_->manager() : nullptr;
    if (!m)
        return;
    // Sorts pointers into the manager's list, not the list itself, so the manager's order stays as
    // it is.
    std::vector<const TrialEntry *> entries;
    for (const auto &e : m->trialList().entries())
        entries.push_back(e.get());
    // Sorted by the trial name, empty names last.
    std::stable_sort(entries.begin(), entries.end(), [](const TrialEntry *a, const TrialEntry *b) {
        // Non-empty names come before empty ones, so "b", "", "a" sort as "a", "b", "".
        // stable_sort keeps equal names, including all the empty ones, in list order.
        if (a->name.empty() != b->name.empty())
            return b->name.empty();
        return a->name < b->name;
    });
    table_->setRowCount(static_cast<int>(entries.size()));
    for (int row = 0; row < static_cast<int>(entries.size()); ++row) {
        const TrialEntry &e = *entries[static_cast<std::size_t>(row)];
        table_->setItem(row, 0, item(e.location));
        table_->setItem(row, 1, item(e.run));
        // The number is written as decimal text, and deleteSelected turns it back into an int with
        // std::stoi.
        QTableWidgetItem *number = item(std::to_string(e.number));
        number->setTextAlignment(Qt::AlignCenter);
        table_->setItem(row, 2, number);
        table_->setItem(row, 3, item(e.name));
    }
}

void OpDeleteTrialDialog::deleteSelected() {
    OptimizationManager *m = watch_ ? watch_->manager() : nullptr;
    if (!m)
        return;
    struct Chosen {
        std::string location, run;
        int number;
    };
    // Collects every (location, run, number) key from the table before deleting any, then refills
    // the table once at the end.
    std::vector<Chosen> chosen;
    for (int row : selectedRows(table_)) {
        int number = 0;
        try {
            // std::stoi throws on text with no leading digits, such as an empty cell, so that row
            // is skipped and the rest are still deleted. Text like "12x" parses as 12.
            number = std::stoi(text(table_, row, 2));
        } catch (...) {
            continue;
        }
        chosen.push_back({text(table_, row, 0), text(table_, row, 1), number});
    }
    for (const Chosen &c : chosen)
        m->deleteTrial(c.location, c.run, c.number);
    fillTable();
}

void OpDeleteTrialDialog::close() {
    // Only releases the watch and closes; unlike the run dialog, it opens nothing afterwards.
    watch_.reset();
    QorDialog::close();
}

} // namespace tal
