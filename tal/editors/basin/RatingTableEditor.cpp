/*
 * Edits the stage-discharge rating table of one hydrologic element of the current basin model,
 * chosen by name from a list of every element. The editor keeps the basin model's name and the
 * element's name, and looks both up on each use. `BasinWatch` reports additions, deletions and the
 * basin's destruction. One `ElementWatch` per listed element reports renames. List refreshes run
 * from a zero-delay timer through `later`, after the model has finished changing. Apply ends any
 * cell edit, refuses non-ascending columns, writes both columns to the element and marks the model
 * dirty. The `guard_` flag keeps table filling and row insertion from triggering the automatic
 * extra empty row.
 */
#include "tal/editors/basin/RatingTableEditor.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/ElementObserver.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/editors/basin/EditorSupport.h"
#include "tal/graphs/CurvePlots.h"
#include "tal/widgets/EditorObserver.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/talGlobal.h"

#include "platform/kit/Notices.h"

#include <QTimer>

namespace tal::basined {

namespace {

// Names the two items the layout must provide: the element list and the table, each given by
// dictionary, dialog, item name and widget class.
const LayoutItemDeclaration kRatingTableEditorItems{
    {"BasinDictionary", "beRatingTableDialog", "be_ratingTable_ElementPopdown", "QComboBox"},
    {"BasinDictionary", "beRatingTableDialog", "be_ratingTable_Table", "QTableView"},
};

// This returns null when the command's dialog is not a rating table editor, and each command then
// does nothing.
RatingTableEditor *ratingTableEditorOf(const plat::kit::CommandContext &c) {
    return qobject_cast<RatingTableEditor *>(c.dialog);
}

// Adapts a member function to the command signature. It always returns 1, whether or not the
// editor was found.
template <void (RatingTableEditor::*Action)()> int run(const QString &, plat::kit::CommandContext &c) {
    if (auto *d = ratingTableEditorOf(c))
        (d->*Action)();
    return 1;
}

const plat::kit::CommandEntry kRatingTableEditorCommands[] = {
    {"be_ratingTablePlotButton", run<&RatingTableEditor::plot>},
    {"be_ratingTableOKButton", run<&RatingTableEditor::ok>},
    {"be_ratingTableApplyButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = ratingTableEditorOf(c))
             d->apply(false);
         return 1;
     }},
    {"be_ratingTableCancelButton", run<&RatingTableEditor::close>},
    {"be_ratingTableDeleteButton", run<&RatingTableEditor::deleteTable>},
    {"be_ratingTableInsertRow", run<&RatingTableEditor::insertRow>},
    {"be_ratingTableDeleteRow", run<&RatingTableEditor::deleteRow>},
    {nullptr, nullptr},
};

// This is installed only on stage cells (column 0). It finds its editor through the table's
// window, so a table outside this editor is ignored.
void cellHook(htable *table) {
    if (auto *editor = qobject_cast<RatingTableEditor *>(table->window()))
        editor->cellEdited();
}

// The editor learns of changes once the model has finished making them.
void later(RatingTableEditor *editor) {
    // The QPointer becomes null if the editor is destroyed before the timer fires, so the queued
    // refresh then does nothing.
    QPointer<RatingTableEditor> e = editor;
    QTimer::singleShot(0, editor, [e] {
        if (e)
            e->elementsChanged();
    });
}

} // namespace

// Additions and deletions only queue a refresh. Refreshing inside the notification would read the
// element list while the model is still changing it.
class RatingTableEditor::BasinWatch : public BasinEditorObserver {
public:
    using BasinEditorObserver::BasinEditorObserver;
    void elementAdded(HydrologicElement *) override {
        if (auto *d = dialogAs<RatingTableEditor>())
            later(d);
    }
    void elementDeleted(HydrologicElement *) override {
        if (auto *d = dialogAs<RatingTableEditor>())
            later(d);
    }
    // When the basin model is destroyed, the editor closes rather than keep a name that no longer
    // resolves.
    void subjectDestroyed() override {
        if (auto *d = dialogAs<RatingTableEditor>())
            d->close();
    }
};

// Keeps the element's previous name itself because the notification carries only the new one.
class RatingTableEditor::ElementWatch : public ElementObserver {
public:
    ElementWatch(HydrologicElement *element, RatingTableEditor *editor)
        : ElementObserver(element), editor_(editor), name_(element->name()) {}
    void nameChanged(const std::string &newName) override {
        if (editor_)
            editor_->elementRenamed(name_, newName);
        // The name is updated after the editor is told, so a second rename reports the right old
        // name.
        name_ = newName;
    }

private:
    QPointer<RatingTableEditor> editor_;
    std::string name_;
};

// The list and table are created before `loadInit` so that the layout can take them up by item
// name.
RatingTableEditor::RatingTableEditor(QWidget *leader) : QorDialog(leader) {
    list_ = newTalComboboxPopdown(this, QStringLiteral("be_ratingTable_ElementPopdown"));
    table_ = newTalTable(this, QStringLiteral("be_ratingTable_Table"));
    loadInit(QStringLiteral("BasinDictionary"), QStringLiteral("beRatingTableDialog"));
    setObjectName(QStringLiteral("beRatingTableDialog"));
    setDestroyOnClose(true);
    // Activations are ignored while `fillList` is repopulating the box, so that refilling is not
    // mistaken for a user's choice.
    connect(list_, &QComboBox::activated, this, [this](int index) {
        if (!filling_ && index >= 0)
            chooseElement(list_->itemText(index).toStdString());
    });
    commandSpace()->addDictionary(makeCommandDict(kRatingTableEditorCommands));
    commandSpace()->bindItems();
}

RatingTableEditor::~RatingTableEditor() {
    // Element watches are dropped before the basin watch.
    elementWatches_.clear();
    basinWatch_.reset();
}

// The result is null when the basin model is gone, no element is chosen, or the lookup returns an
// element whose name is not `current_`.
HydrologicElement *RatingTableEditor::currentElement() const {
    BasinManager *basin = basinName_.empty() ? nullptr : basinNamed(basinName_);
    HydrologicElement *e = basin && !current_.empty() ? basin->getElement(current_) : nullptr;
    return e && e->name() == current_ ? e : nullptr;
}

void RatingTableEditor::open() {
    BasinManager *basin = currentBasin();
    // Without a current basin model the editor stays unopened and unwatched.
    if (!basin)
        return;
    basinName_ = basin->name();
    basinWatch_ = std::make_unique<BasinWatch>(basin, this);
    // A blank or " " key is replaced by the shown element's name. `openRatingTableEditor` looks
    // editors up by element name, so it can find this one.
    if (instanceKey().empty() || instanceKey() == " ")
        setInstanceKey(current_);
    fillList();
    // Units are read once at open; the column titles do not follow a later unit change.
    const bool metric = isMetric();
    table_->setColumnCount(2);
    table_->showColumnHeader(1);
    table_->setColumnHeaderCount(4);
    table_->showRowHeader(0);
    table_->setColumnTitle(0, metric ? QStringLiteral(" \nStage\n(meters)\n ") : QStringLiteral(" \nStage\n(feet)\n "));
    table_->setColumnTitle(1, metric ? QStringLiteral(" \nDischarge\n(cms)\n ") : QStringLiteral(" \nDischarge\n(cfs)\n "));
    // The table width is taken as at least 360, less 24, then split in half: a 300-wide table
    // gives (360-24)*0.5 = 168 per column.
    const int width = static_cast<int>((std::max(table_->width(), 360) - 24) * 0.5);
    table_->setColumnWidth(0, width);
    table_->setColumnWidth(1, width);
    fillTable();
    QorDialog::open();
    countOpened();
    setCategoryFlags(kCategoryBasin);
}

void RatingTableEditor::close() {
    // The open state is captured before closing, so `countClosed` runs only for an editor that
    // `countOpened` counted.
    const bool wasOpen = isOpen();
    elementWatches_.clear();
    basinWatch_.reset();
    QorDialog::close();
    if (wasOpen)
        countClosed();
}

// Watches are rebuilt for every element each time the list is refilled. When the shown name is no
// longer present, `current_` falls back to the first element, or to empty for an empty basin
// model.
void RatingTableEditor::fillList() {
    BasinManager *basin = basinNamed(basinName_);
    filling_ = true;
    list_->clear();
    elementWatches_.clear();
    if (basin) {
        const std::vector<HydrologicElement *> elements = basin->getElements();
        bool found = false;
        for (HydrologicElement *e : elements) {
            list_->addItem(e->name());
            elementWatches_.push_back(std::make_unique<ElementWatch>(e, this));
            found = found || e->name() == current_;
        }
        if (!found)
            current_ = elements.empty() ? std::string() : elements.front()->name();
    }
    list_->selectText(current_);
    filling_ = false;
}

// Grows the table when the row is at or past its end. This lets `cellEdited` append by passing the
// row count.
void RatingTableEditor::emptyRow(int row) {
    if (table_->rowCount() <= row)
        table_->setRowCount(row + 1);
    table_->setCell(row, 0, "");
    table_->setCell(row, 1, "");
    if (TalTableCell *cell = table_->talCell(row, 0))
        cell->setEndEditHook(cellHook);
}

// `guard_` keeps `cellEdited` from adding rows while cells are filled. The table keeps max(8, n+1)
// rows. Three stored points give 8 rows with 5 blank, and ten give 11 rows with 1 blank.
void RatingTableEditor::fillTable() {
    guard_ = true;
    table_->setRowCount(0);
    PrecisionNumberArray stages, flows;
    int n = 0;
    if (HydrologicElement *e = currentElement())
        n = std::max(0, e->getRatingTable(stages, flows));
    table_->setRowCount(std::max(8, n + 1));
    for (int r = 0; r < n; ++r) {
        table_->setCell(r, 0, stages.at(r).isDefined() ? stages.at(r).text() : std::string());
        // Flow cells beyond the flows array, or undefined values, are shown blank.
        table_->setCell(r, 1, r < flows.count() && flows.at(r).isDefined() ? flows.at(r).text() : std::string());
        if (TalTableCell *cell = table_->talCell(r, 0))
            cell->setEndEditHook(cellHook);
    }
    for (int r = n; r < std::max(8, n + 1); ++r)
        emptyRow(r);
    guard_ = false;
    table_->redrawAll();
}

bool RatingTableEditor::isModified() const {
    // An unfinished cell edit is committed first, so that text being typed counts as a change.
    if (table_->isEditing())
        table_->endEdit();
    return table_->anyCellModified();
}

// Returns -1 when there is no element, the question is declined or a column check fails, and
// nothing is written then. Returns 0 when nothing was modified or the table was written.
int RatingTableEditor::apply(bool ask) {
    HydrologicElement *e = currentElement();
    if (!e)
        return -1;
    if (table_->isEditing())
        table_->endEdit();
    if (!table_->anyCellModified())
        return 0;
    if (ask) {
        auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                      QStringLiteral("editConfirm"), this);
        if (!confirm)
            return -1;
        confirm->setWindowTitle(QStringLiteral("Rating Table"));
        confirm->setLabelText(QStringLiteral("confirmLabel1"),
                              QStringLiteral("Save changes in Stage-Discharge table before switching Hydrologic Element?"));
        const QString answer = confirm->run();
        // Either "Ok" or "Apply" proceeds; any other answer cancels.
        if (answer != QLatin1String("Ok") && answer != QLatin1String("Apply"))
            return -1;
    }
    // Every row is checked before the table is written.
    std::vector<PrecisionNumberArray> columns;
    if (readAscendingColumns(table_, CurveRows::AllFilled,
                             {"Stage values not ascending. Check and re-enter in ascending order.",
                              "Discharge values not ascending. Check and re-enter in ascending order."},
                             columns) != 0)
        return -1;
    PrecisionNumberArray &stages = columns[0], &flows = columns[1];
    for (int r = 0; r < table_->rowCount(); ++r)
        for (int c = 0; c < 2; ++c)
            table_->cellText(r, c, 1);
    e->setRatingTable(stages, flows);
    // The table belongs to the basin model: its save must not forget it.
    e->setModelDirty(1);
    table_->redrawAll();
    return 0;
}

// The editor closes only on a 0 result, which includes the case where nothing had changed.
void RatingTableEditor::ok() {
    if (apply(false) == 0)
        close();
}

void RatingTableEditor::chooseElement(const std::string &name) {
    // Choosing the shown element again neither asks nor reloads.
    if (name == current_)
        return;
    if (isModified() &&
        !settleEditsBeforeSwitch(this, "Rating Table",
                                 "Save changes in Stage-Discharge table before switching Hydrologic Element?",
                                 [this] { return apply(false); })) {
        // The edits stay, and so does the element they belong to.
        filling_ = true;
        list_->selectText(current_);
        filling_ = false;
        return;
    }
    // A name no longer in the basin model leaves the shown element and its table unchanged.
    BasinManager *basin = basinNamed(basinName_);
    if (basin && basin->getElement(name)) {
        current_ = name;
        fillTable();
    }
}

// The edit is ended before the element lookup so the table's state is settled whether or not
// deletion goes ahead.
void RatingTableEditor::deleteTable() {
    if (table_->isEditing())
        table_->endEdit();
    HydrologicElement *e = currentElement();
    if (!e)
        return;
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"), QStringLiteral("editConfirm"), this);
    if (!confirm)
        return;
    confirm->setWindowTitle(QStringLiteral("Delete Rating Table"));
    // The OK button is retitled "Delete", but the answer still comes back as "Ok".
    confirm->setButtonTitle(QStringLiteral("Ok"), QStringLiteral("Delete"));
    confirm->setButtonTitle(QStringLiteral("Cancel"), QStringLiteral("Cancel"));
    confirm->setLabelText(QStringLiteral("confirmLabel1"),
                          QStringLiteral("Delete the Stage-Discharge table for the Hydrologic Element?"));
    const QString answer = confirm->run();
    if (answer != QLatin1String("Ok") && answer != QLatin1String("Apply"))
        return;
    e->deleteRatingTable();
    e->setModelDirty(1);
    // The table is refilled from the element after deletion, which also drops any unapplied edits.
    fillTable();
}

void RatingTableEditor::insertRow() {
    // The guard stops the new row's hook from appending yet another row during insertion.
    guard_ = true;
    insertRowBelowSelection(table_, [this](int row) { emptyRow(row); });
    guard_ = false;
}

void RatingTableEditor::deleteRow() { deleteSelectedRow(table_); }

// Keeps at least two rows with both cells empty. With 8 rows of which 7 are filled, only 1 is
// empty, so a 9th row is appended. The guard prevents that append from re-entering.
void RatingTableEditor::cellEdited() {
    if (guard_)
        return;
    int empty = 0;
    for (int r = 0; r < table_->rowCount(); ++r)
        empty += table_->cellText(r, 0, 0).empty() && table_->cellText(r, 1, 0).empty() ? 1 : 0;
    if (empty < 2) {
        guard_ = true;
        emptyRow(table_->rowCount());
        guard_ = false;
    }
}

void RatingTableEditor::plot() {
    if (table_->isEditing())
        table_->endEdit();
    // Unapplied edits are offered for saving first. If the user declines, the stored table is
    // plotted as it stands.
    if (isModified())
        apply(true);
    HydrologicElement *e = currentElement();
    // There is nothing to plot for a missing element or one whose rating table flag is 0.
    if (!e || e->ratingTableFlag() == 0)
        return;
    // Any existing plot for this element is raised instead of drawing a second one.
    if (QorDialog *open = findOpenDialog("PlotDialog", e->name(), 0)) {
        open->show();
        open->raise();
        return;
    }
    plotElevationOutflow(e, unitSystem(), this);
}

// The shown name follows the rename at once so `currentElement` keeps resolving. The list text is
// refreshed later.
void RatingTableEditor::elementRenamed(const std::string &oldName, const std::string &newName) {
    if (current_ == oldName)
        current_ = newName;
    later(this);
}

// Refreshes run only while the editor is open. The editor closes when its basin model is gone or
// has no elements left.
void RatingTableEditor::elementsChanged() {
    if (!isOpen())
        return;
    BasinManager *basin = basinNamed(basinName_);
    if (!basin || basin->getElements().empty()) {
        close();
        return;
    }
    // This is captured before `fillList`, which may replace `current_`. The table is reloaded only
    // when the shown element vanished, so edits to an element that still exists survive the
    // refresh.
    const bool shownGone = !currentElement();
    fillList();
    if (shownGone)
        fillTable();
}

// An editor already showing this element is raised instead. The result is null when there is no
// current basin model or it has no element of that name.
RatingTableEditor *openRatingTableEditor(const std::string &element, QWidget *parent) {
    if (QorDialog *open = findOpenDialog("beRatingTableDialog", element, 0)) {
        open->show();
        open->raise();
        return qobject_cast<RatingTableEditor *>(open);
    }
    BasinManager *basin = currentBasin();
    if (!basin || !basin->getElement(element))
        return nullptr;
    auto *editor = new RatingTableEditor;
    editor->setCurrentElement(element);
    // The key is the element name, so a later call for the same element finds this editor.
    editor->setInstanceKey(element);
    editor->open();
    centreOver(editor, parent);
    return editor;
}

} // namespace tal::basined
