/*
 * The basin setup window: the current basin model's name and description, and a table of its
 * hydrologic elements (name, type, downstream, loss, transform, routing, description), all edited
 * in place and written to the model on apply. Observers on the basin, the project, the project
 * list and each listed element keep the table in step: a deleted element refills it, a rename
 * rewrites names in place, a closed basin empties it and a gone project closes the window. Choice
 * columns use MethodChoiceCell. Its changed flag, together with the modified name and description
 * cells and text fields, tells isModified and apply what to write. apply first checks the row
 * names, then renames or adds elements, sets their methods, relinks downstream connections, saves
 * the model and clears the change marks.
 */
#include "tal/editors/basin/BasinSetup.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/ElementNames.h"
#include "tal/basin/Reach.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/KindCodes.h"
#include "tal/editors/basin/BasinModelCommands.h"
#include "tal/editors/basin/EditorSupport.h"
#include "tal/editors/basin/MethodLaunchers.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/EditorObserver.h"
#include "tal/widgets/ElementWindows.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/MainWindowBase.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include "platform/kit/Notices.h"

#include <QComboBox>

#include <algorithm>
#include <limits>
#include <map>

namespace tal::basined {

namespace {

const LayoutItemDeclaration kBasinSetupItems{
    {"BasinDictionary", "bmSetupDialog", "bm_idText", "QLineEdit"},
    {"BasinDictionary", "bmSetupDialog", "bm_descText", "QLineEdit"},
    {"BasinDictionary", "bmSetupDialog", "bm_heDescText", "QLineEdit"},
    {"BasinDictionary", "bmSetupDialog", "bm_hydElemTable", "QTableView"},
};

// Column indexes in table order; kColumns is the count, seven. kType through kRouting are the
// choice columns that modifiedBeside scans.
enum Column { kName = 0, kType, kDownstream, kLoss, kTransform, kRouting, kDescription, kColumns };

const std::vector<std::string> kTypeChoices{"SUB", "JCT", "RCH", "DIV", "SRC", "SNK", "RES"};
const std::vector<std::string> kLossChoices{"NONE", "I/C", "SCS", "GSCS", "G&A", "D/C", "SMA", "GSMA"};
// The kNew lists are the narrower choices that a new or retyped row offers through
// resetMethodCells. Existing subbasins get the full lists, so their current method appears among
// the choices.
const std::vector<std::string> kNewLossChoices{"NONE", "I/C", "SCS", "GSCS", "G&A"};
const std::vector<std::string> kTransformChoices{"NONE", "SNY", "CLARK", "SCS", "TAB", "KWAVE", "SGRH"};
const std::vector<std::string> kNewTransformChoices{"NONE", "SNY", "CLARK", "SCS", "TAB"};
const std::vector<std::string> kRoutingChoices{"NONE", "MUSK", "LAG", "MCS", "MC8", "MOD"};

// Kinds 1 and 9 both show as SUB; any kind without a case shows an empty Type cell.
std::string typeKeyword(int kind) {
    switch (kind) {
    case 1:
    case 9:
        return "SUB";
    case 2:
        return "RCH";
    case 3:
        return "JCT";
    case 4:
        return "SRC";
    case 5:
        return "SNK";
    case 6:
        return "DIV";
    case 8:
        return "RES";
    default:
        return "";
    }
}

// Codes 200 and 201 both show as NONE; a code without a case shows an empty cell.
std::string lossKeyword(int code) {
    switch (code) {
    case 200:
    case 201:
        return "NONE";
    case 203:
        return "I/C";
    case 204:
        return "SCS";
    case 205:
        return "G&A";
    case 206:
        return "D/C";
    case 207:
        return "GSCS";
    case 208:
        return "SMA";
    case 209:
        return "GSMA";
    default:
        return "";
    }
}

std::string transformKeyword(int code) {
    switch (code) {
    case 300:
        return "NONE";
    case 302:
        return "SNY";
    case 303:
        return "CLARK";
    case 304:
        return "SCS";
    case 305:
        return "TAB";
    case 306:
        return "MOD";
    case 307:
        return "KWAVE";
    case 308:
        return "SGRH";
    default:
        return "";
    }
}

// The cast selects the overload of elementKindFromKeyword that takes a std::string. A result of 0
// means no kind: apply skips such a row, and setRowLocks leaves all its cells open.
int kindOf(const std::string &keyword) {
    return static_cast<int (*)(const std::string &)>(&tal::elementKindFromKeyword)(keyword);
}

// Reverses lossKeyword by trying each listed code in turn. For example, "SCS" fails at 201
// ("NONE") and 203 ("I/C"), then matches at 204. "NONE" gives 201, and an unmatched keyword gives
// 0, which apply treats as leaving the method alone.
int lossCode(const std::string &keyword) {
    for (int code : {201, 203, 204, 205, 206, 207, 208, 209})
        if (lossKeyword(code) == keyword)
            return code;
    return 0;
}

// Same reverse lookup through transformKeyword; "NONE" gives 300, and 0 means no match.
int transformCode(const std::string &keyword) {
    for (int code : {300, 302, 303, 304, 305, 307, 308})
        if (transformKeyword(code) == keyword)
            return code;
    return 0;
}

// NONE is answered directly with 501, because the loop only tries 503 to 507 through
// routeMethodKeyword; 0 means no match.
int routingCode(const std::string &keyword) {
    if (keyword == "NONE")
        return 501;
    for (int code : {503, 504, 505, 506, 507})
        if (routeMethodKeyword(code) == keyword)
            return code;
    return 0;
}

// A choice cell of the table: the table's shared pop-down with the cell's own choices, and a
// changed mark once a choice differs from the text before it.
class MethodChoiceCell : public htablePopdownCell {
public:
    explicit MethodChoiceCell(htable *table) : htablePopdownCell(table) {}
    // Keeps the text from before the edit, so endEdit marks the cell changed only when the chosen
    // text really differs.
    int beginEdit(int row, int column, int flag, const QRect &rect) override {
        before_ = table()->effectiveCellText(row, column);
        return htablePopdownCell::beginEdit(row, column, flag, rect);
    }
    int endEdit(int row, int column) override {
        // Asked before the base class ends the edit, so only the cell that was being edited takes
        // the result.
        const bool here = editingHere(row, column);
        const int result = htablePopdownCell::endEdit(row, column);
        if (here)
            take(row, column, table()->effectiveCellText(row, column), before_);
        return result;
    }
    // The changed flag is only ever set here and in chooseCell; setting the old text back does not
    // clear it. Clearing is left to clearChanged.
    void take(int row, int column, const QString &text, const QString &before) {
        table()->setCellText(row, column, text);
        if (text != before) {
            changed = true;
            table()->setCellForeground(row, column, modifiedColour());
        }
        // Queued, so the row's cells are reset only after the table has finished the edit. Nothing
        // happens when the table's window is not a BasinSetupDialog.
        if (auto *dialog = qobject_cast<BasinSetupDialog *>(table()->window()))
            QMetaObject::invokeMethod(dialog, [dialog, row, column] {
                dialog->choiceEnded(row, column);
            }, Qt::QueuedConnection);
    }
    bool changed = false;

private:
    QString before_;
};

// Null for cells that have no choice editor, such as the name cell and a filled row's plain-text
// type cell.
MethodChoiceCell *choiceCell(const TalTable *table, int row, int column) {
    return dynamic_cast<MethodChoiceCell *>(table->cellEditor(row, column));
}

BasinSetupDialog *setupOf(const plat::kit::CommandContext &context) {
    return qobject_cast<BasinSetupDialog *>(context.dialog);
}

// Each entry forwards to the dialog's method only when the command context's dialog is a
// BasinSetupDialog, and always returns 1.
#define SETUP_COMMAND(name, call)                                                             \
    {name, [](const QString &, plat::kit::CommandContext &c) {                                \
         if (auto *d = setupOf(c))                                                            \
             d->call;                                                                         \
         return 1;                                                                            \
     }}

// The sort commands pass column 1 (Type) and column 0 (Name); the null pair ends the table.
const plat::kit::CommandEntry kBasinSetupCommands[] = {
    SETUP_COMMAND("bm_mmFileSave", fileSave()),
    SETUP_COMMAND("bm_mmEditInsert", insertRow()),
    SETUP_COMMAND("bm_mmEditDelete", deleteRow()),
    SETUP_COMMAND("bm_mmEditElement", editElement()),
    SETUP_COMMAND("bm_mmSortByType", sortByColumn(1)),
    SETUP_COMMAND("bm_mmSortByID", sortByColumn(0)),
    SETUP_COMMAND("bm_setupOKButton", ok()),
    SETUP_COMMAND("bm_setupApplyButton", apply()),
    SETUP_COMMAND("bm_setupCancelButton", cancel()),
    {"bm_descButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = setupOf(c))
             openDescriptionEditor(d, asTalTextitem(d->findItem(QStringLiteral("bm_descText"))),
                                   "Basin Description :");
         return 1;
     }},
    {"bm_heDescButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = setupOf(c))
             openDescriptionEditor(d, asTalTextitem(d->findItem(QStringLiteral("bm_heDescText"))),
                                   "Hydrologic Element Description :");
         return 1;
     }},
    {nullptr, nullptr},
};

// The macro serves this table alone.
#undef SETUP_COMMAND

} // namespace

// ---- observers ----

class BasinSetupDialog::BasinWatch : public BasinEditorObserver {
public:
    using BasinEditorObserver::BasinEditorObserver;
    // Passing the deleted element makes fillTable leave it out, so it gets no row.
    void elementDeleted(HydrologicElement *element) override {
        if (auto *d = dialogAs<BasinSetupDialog>())
            d->refill(element);
    }
    // Losing the basin object empties the window, the same as the basin model closing.
    void subjectDestroyed() override {
        if (auto *d = dialogAs<BasinSetupDialog>())
            d->basinClosed();
    }
};

class BasinSetupDialog::ProjectWatch : public ProjectEditorObserver {
public:
    ProjectWatch(BasinSetupDialog *dialog, Project *project) : ProjectEditorObserver(dialog, project) {}
    void basinClosed() override {
        if (auto *d = dialogAs<BasinSetupDialog>())
            d->basinClosed();
    }
    void basinOpened(BasinManager *) override {
        if (auto *d = dialogAs<BasinSetupDialog>())
            d->basinOpened();
    }
    // A deleted basin model closes the window, the same as a gone project.
    void basinDeleted(const std::string &) override {
        if (auto *d = dialogAs<BasinSetupDialog>())
            d->projectGone();
    }
    void subjectDestroyed() override {
        if (auto *d = dialogAs<BasinSetupDialog>())
            d->projectGone();
    }
};

class BasinSetupDialog::ProjectListWatch : public ProjectManagerObserver {
public:
    ProjectListWatch(ProjectManager *manager, BasinSetupDialog *dialog)
        : ProjectManagerObserver(manager), dialog_(dialog) {}
    // The QPointer makes the notice do nothing once the dialog is destroyed.
    void projectClosed(Project &) override {
        if (dialog_)
            dialog_->projectGone();
    }
    void projectDeleted(Project &) override {
        if (dialog_)
            dialog_->projectGone();
    }

private:
    QPointer<BasinSetupDialog> dialog_;
};

class BasinSetupDialog::RowWatch : public ElementObserver {
public:
    RowWatch(HydrologicElement *element, BasinSetupDialog *dialog)
        : ElementObserver(element), dialog_(dialog) {}
    // Passes the element's current name as the old one, so rows still holding it can be found and
    // rewritten.
    void nameChanged(const std::string &newName) override {
        if (dialog_ && element())
            dialog_->elementRenaming(element()->name(), newName);
    }

private:
    QPointer<BasinSetupDialog> dialog_;
};

// ---- the window ----

BasinSetupDialog::BasinSetupDialog(QWidget *leader) : QorDialog(leader) {
    idText_ = newTalTextitem(this, QStringLiteral("bm_idText"));
    descText_ = newTalTextitem(this, QStringLiteral("bm_descText"));
    elementDescText_ = newTalTextitem(this, QStringLiteral("bm_heDescText"));
    auto *message = newTalTextitem(this, QStringLiteral("messageText"));
    table_ = newTalTable(this, QStringLiteral("bm_hydElemTable"));
    loadInit(QStringLiteral("BasinDictionary"), QStringLiteral("bmSetupDialog"));
    setObjectName(QStringLiteral("bmSetupDialog"));
    // The window deletes itself on close, so each openBasinSetup after a close builds a new one.
    setDestroyOnClose(true);
    setCategoryFlags(kCategoryBasin);
    message->setupAsMessageArea();
    // Matches the 80-character limit that apply uses when it reads the name field.
    idText_->setMaximumLength(80);
    // All three text fields share the setup help function, each with its own field index.
    for (auto [item, index] : {std::pair{idText_, 7}, std::pair{descText_, 8}, std::pair{elementDescText_, 9}}) {
        item->setHelpFunction(basinSetupHelp);
        item->setFieldIndex(index);
    }
    // Every selection change goes through rowSelected, which swaps the row shown in the
    // description field.
    connect(table_, &htable::selectionNotified, this, [this](int row, int) { rowSelected(row); });
    // The window's own commands, the shared basin model commands and the launchers all join one
    // command space before bindItems connects them to the items.
    commandSpace()->addDictionary(makeCommandDict(kBasinSetupCommands));
    commandSpace()->addDictionary(makeBasinModelCommands(LauncherWindow::Setup));
    commandSpace()->addDictionary(makeLauncherCommands(LauncherWindow::Setup));
    commandSpace()->bindItems();
    // The project-list watch lives from construction, while the project and basin watches are made
    // in open.
    if (TalApplication *app = TalApplication::instance())
        if (ProjectManager *projects = app->projectManager())
            projectListWatch_ = std::make_unique<ProjectListWatch>(projects, this);
}

// Releases the observers explicitly in this order, row watches first, before the rest of the
// dialog goes.
BasinSetupDialog::~BasinSetupDialog() {
    rowWatches_.clear();
    basinWatch_.reset();
    projectWatch_.reset();
    projectListWatch_.reset();
}

// Looked up by name on every call, so a closed or renamed-away model gives null rather than a
// stale pointer.
BasinManager *BasinSetupDialog::basin() const {
    return basinName_.empty() ? nullptr : basinNamed(basinName_);
}

// Re-reads the current basin model, dropping the old watch before making the new one; with no
// current model the name is emptied and nothing is watched.
void BasinSetupDialog::watchBasin() {
    BasinManager *b = currentBasin();
    basinName_ = b ? b->name() : std::string();
    basinWatch_.reset();
    if (b)
        basinWatch_ = std::make_unique<BasinWatch>(b, this);
}

// The project and basin watches are set up before the table is filled; countOpened is paired with
// the countClosed in close.
void BasinSetupDialog::open() {
    Project *project = currentProject();
    if (project)
        projectWatch_ = std::make_unique<ProjectWatch>(this, project);
    watchBasin();
    BasinManager *b = basin();
    showText(idText_, b ? b->name() : std::string());
    showText(descText_, b ? b->description() : std::string());
    updateLauncherStates(*commandSpace(), LauncherWindow::Setup);
    fillTable(nullptr);
    QorDialog::open();
    countOpened();
    table_->setFocus();
}

void BasinSetupDialog::close() {
    // Read before the base close, after which the window no longer reports itself open, so
    // countClosed runs once per real opening.
    const bool wasOpen = isOpen();
    rowWatches_.clear();
    basinWatch_.reset();
    projectWatch_.reset();
    projectListWatch_.reset();
    QorDialog::close();
    if (wasOpen)
        countClosed();
}

// Ends any cell edit in progress so that its text is in the table before anything reads it.
void BasinSetupDialog::commitEdit() {
    if (table_->isEditing())
        table_->endEdit();
}

void BasinSetupDialog::watchElement(HydrologicElement *element) {
    if (element)
        rowWatches_.push_back(std::make_unique<RowWatch>(element, this));
}

// Each call replaces the cell's editor with a new MethodChoiceCell, so the changed flag starts
// false, and resets the foreground; the cell starts unchanged, with the given text.
void BasinSetupDialog::setChoiceCell(int row, int column, const std::vector<std::string> &choices,
                                     const std::string &text) {
    auto cell = std::make_unique<MethodChoiceCell>(table_);
    QStringList list;
    for (const std::string &c : choices)
        list << QString::fromStdString(c);
    cell->setChoices(list);
    table_->setCellEditor(row, column, std::move(cell));
    table_->setCellText(row, column, QString::fromStdString(text));
    table_->setCellForeground(row, column, QColor());
}

// A cell without a choice editor never counts as changed.
bool BasinSetupDialog::cellChanged(int row, int column) const {
    MethodChoiceCell *cell = choiceCell(table_, row, column);
    return cell && cell->changed;
}

void BasinSetupDialog::clearChanged(int row, int column) {
    if (MethodChoiceCell *cell = choiceCell(table_, row, column))
        cell->changed = false;
}

// Kind 0 (no type) leaves all six cells open. Kinds 1 and 9 lock Type and Routing. Kind 2 locks
// Type, Loss and Transform. Any other kind leaves only Name and Downstream open. Locked cells are
// tinted and, apart from Type, emptied and unmarked, so isModified and apply ignore them. The
// Description column is untouched.
void BasinSetupDialog::setRowLocks(int row, int kind) {
    // name, type, downstream, loss, transform, routing
    bool open[6] = {true, true, true, true, true, true};
    if (kind == 1 || kind == 9)
        open[1] = open[5] = false;
    else if (kind == 2)
        open[1] = open[3] = open[4] = false;
    else if (kind != 0)
        open[1] = open[3] = open[4] = open[5] = false;
    const QColor tint = palette().color(QPalette::Window).darker(107);
    for (int c = 0; c < 6; ++c) {
        table_->setCellReadOnly(row, c, open[c] ? 0 : 1);
        table_->setCellBackground(row, c, open[c] ? QColor() : tint);
        if (!open[c] && c != kType) {
            table_->setCellText(row, c, QString());
            clearChanged(row, c);
        }
    }
}

// Rebuilds every row from the model, dropping all row watches and re-watching each listed element.
// Column widths come from max(600, table width) - 46, split by share. For a 700-wide table that is
// 654, so Name gets int(0.22 × 654) = 143 and Downstream int(0.21 × 654) + 4 = 141. The
// description column's share is 0, so it holds the text without taking width while the field below
// shows it.
void BasinSetupDialog::fillTable(const HydrologicElement *leaving) {
    commitEdit();
    rowWatches_.clear();
    table_->setRowCount(0);
    table_->setColumnCount(kColumns);
    table_->showColumnHeader(1);
    table_->showRowHeader(1);
    static const char *const titles[] = {"Hydrologic Element Name", "Type", "Downstream Name", "Loss Method",
                                         "Transform Method", "Routing Method", ""};
    static const double shares[] = {0.22, 0.11, 0.21, 0.13, 0.17, 0.15, 0.0};
    const int width = std::max(600, table_->width()) - 46;
    for (int c = 0; c < kColumns; ++c) {
        table_->setColumnTitle(c, QString::fromUtf8(titles[c]));
        table_->setColumnWidth(c, static_cast<int>(width * shares[c]) + (c == kDownstream ? 4 : 0));
    }
    BasinManager *b = basin();
    std::vector<HydrologicElement *> elements;
    if (b)
        for (HydrologicElement *e : b->getElementsOfKind(0))
            if (e != leaving)
                elements.push_back(e);
    table_->setRowCount(static_cast<int>(elements.size()));
    std::vector<std::string> names;
    for (int row = 0; row < static_cast<int>(elements.size()); ++row) {
        HydrologicElement *e = elements[row];
        names.push_back(e->name());
        table_->setCell(row, kName, e->name(), 0, basinSetupHelp);
        table_->setCell(row, kDescription, e->description());
        // shownRow_ is set to 0 here, so the selectCell(0) at the end finds row 0 already shown
        // and writes nothing back.
        if (row == 0) {
            showText(elementDescText_, e->description());
            shownRow_ = 0;
        }
        table_->setRowTitle(row, QStringLiteral(">"));
        HydrologicElement *down = e->downstreamElement();
        table_->setCellText(row, kType, QString::fromStdString(typeKeyword(e->kind())));
        // Only kinds 1 and 9 get loss and transform choice cells, and only kind 2 a routing cell.
        // Routing codes 500 and 501 both display as NONE.
        if (e->kind() == 1 || e->kind() == 9) {
            auto *sb = static_cast<Subbasin *>(e);
            setChoiceCell(row, kLoss, kLossChoices, lossKeyword(sb->getLossRateType()));
            setChoiceCell(row, kTransform, kTransformChoices, transformKeyword(sb->getTransformType()));
        } else if (e->kind() == 2) {
            setChoiceCell(row, kRouting, kRoutingChoices, routeMethodKeyword(e->routingCode()));
            if (e->routingCode() == 500 || e->routingCode() == 501)
                table_->setCellText(row, kRouting, QStringLiteral("NONE"));
        }
        table_->setCellText(row, kDownstream, QString::fromStdString(down ? down->name() : std::string()));
        watchElement(e);
        setRowLocks(row, e->kind());
    }
    // The downstream choices are built in a second pass because every name must be known first.
    // Each row offers every name but its own: with rows A, B and C, row B offers A and C. The
    // current text is read back because setChoiceCell replaces the cell.
    for (int row = 0; row < static_cast<int>(names.size()); ++row) {
        std::vector<std::string> others;
        for (int i = 0; i < static_cast<int>(names.size()); ++i)
            if (i != row)
                others.push_back(names[i]);
        const QString downstream = table_->effectiveCellText(row, kDownstream);
        setChoiceCell(row, kDownstream, others, downstream.toStdString());
    }
    // With no rows nothing is shown, so no row's description is written back.
    if (!elements.empty())
        table_->selectCell(0, kName);
    else
        shownRow_ = -1;
}

void BasinSetupDialog::refill(const HydrologicElement *leaving) { fillTable(leaving); }

// Used for new or retyped rows: Loss and Transform get the narrower new lists, Routing the full
// list, all with empty, unchanged text.
void BasinSetupDialog::resetMethodCells(int row) {
    for (auto [column, choices] : {std::pair{kLoss, &kNewLossChoices}, std::pair{kTransform, &kNewTransformChoices},
                                   std::pair{kRouting, &kRoutingChoices}})
        setChoiceCell(row, column, *choices, "");
}

// Makes a choice as the pop-down would, but calls choiceEnded directly instead of queueing it.
// Nothing happens for a row or column out of range, a read-only cell or a cell with no choice
// editor.
void BasinSetupDialog::chooseCell(int row, int column, const std::string &text) {
    if (row < 0 || row >= table_->rowCount() || column < 0 || column >= kColumns)
        return;
    if (table_->effectiveCellReadOnly(row, column) == 1)
        return;
    MethodChoiceCell *cell = choiceCell(table_, row, column);
    if (!cell)
        return;
    const QString before = table_->effectiveCellText(row, column);
    table_->setCellText(row, column, QString::fromStdString(text));
    if (QString::fromStdString(text) != before) {
        cell->changed = true;
        table_->setCellForeground(row, column, modifiedColour());
    }
    choiceEnded(row, column);
}

// Any end of a Type choice, even with the same text, resets the row's method cells and reapplies
// the locks for the kind its text names.
void BasinSetupDialog::choiceEnded(int row, int column) {
    if (column != kType)
        return;
    const int kind = kindOf(table_->cellText(row, kType, 0));
    resetMethodCells(row);
    setRowLocks(row, kind);
}

// -1 when no cell is selected.
int BasinSetupDialog::selectedRow() const {
    int row = -1, column = -1;
    return table_->firstSelectedCell(&row, &column) ? row : -1;
}

void BasinSetupDialog::selectRow(int row) {
    table_->selectCell(row, kName);
    rowSelected(row);
}

// Before switching rows, unsaved text in the description field goes into the previously shown
// row's description cell, marked modified. The field then takes the new row's text, stored text
// and modified state, so its isModified reflects that row. The cursor goes to 0 so the start of
// the text shows.
void BasinSetupDialog::rowSelected(int row) {
    if (row == shownRow_)
        return;
    if (shownRow_ >= 0 && shownRow_ < table_->rowCount() && elementDescText_->isModified()) {
        table_->setCellText(shownRow_, kDescription, QString::fromStdString(fieldText(elementDescText_, 1024)));
        if (TalTableCell *cell = table_->talCell(shownRow_, kDescription))
            cell->setModified(1);
    }
    shownRow_ = row;
    if (row < 0 || row >= table_->rowCount())
        return;
    TalTableCell *cell = table_->talCell(row, kDescription);
    elementDescText_->setText(table_->cellText(row, kDescription, 0));
    elementDescText_->setStoredText(cell ? cell->storedText() : std::string());
    elementDescText_->setModified(cell && cell->isModified() ? 1 : 0);
    elementDescText_->setCursorPosition(0);
}

// The new row goes after the selected row, or at 0 when nothing is selected (-1 + 1). Its
// downstream choices are every nonempty name present before the insertion.
void BasinSetupDialog::insertRow() {
    commitEdit();
    const int selected = selectedRow();
    const int at = selected + 1;
    const int count = table_->rowCount();
    std::vector<std::string> others;
    for (int r = 0; r < count; ++r) {
        const std::string name = table_->cellText(r, kName, 0);
        if (!name.empty())
            others.push_back(name);
    }
    insertEmptyRow(table_, at);
    table_->setRowTitle(at, QStringLiteral(">"));
    table_->setCell(at, kName, "", 0, basinSetupHelp);
    table_->setCell(at, kDescription, "");
    setChoiceCell(at, kType, kTypeChoices, "");
    setChoiceCell(at, kDownstream, others, "");
    resetMethodCells(at);
    setRowLocks(at, 0);
    // Cleared first because rows from at onward have moved down, so the old index may no longer
    // name the row the field was showing; it is set to at afterwards in case the selection gives
    // no notice.
    shownRow_ = -1;
    table_->selectCell(at, kName);
    shownRow_ = at;
    showText(elementDescText_, "");
    // The empty field is marked modified, so the new row counts as an edit.
    elementDescText_->setModified(1);
}

void BasinSetupDialog::deleteRow() {
    commitEdit();
    const int row = selectedRow();
    // The delete refills the table: other unapplied edits are applied or dropped as the user
    // says, never lost unasked.
    if (modifiedBeside(row)) {
        auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                      QStringLiteral("editConfirm"), this);
        if (!confirm)
            return;
        confirm->setWindowTitle(QStringLiteral("Basin Setup"));
        confirm->setLabelText(QStringLiteral("editConfirmLabel"), QString());
        confirm->setLabelText(QStringLiteral("confirmLabel1"),
                              QStringLiteral("Other changes in the table are not applied.  Apply them before "
                                             "deleting?"));
        confirm->setButtonTitle(QStringLiteral("Reset"), QStringLiteral("Forget"));
        const QString answer = confirm->run();
        confirm.reset();
        if (answer == QLatin1String("Ok") || answer == QLatin1String("Apply")) {
            if (apply() != 0)
                return;
        } else if (answer != QLatin1String("Reset")) {
            return;
        }
    }
    BasinManager *b = basin();
    if (row >= 0 && b) {
        // A row stands for the element of the name it was filled with: a new row for none,
        // whatever name was typed into it.
        TalTableCell *cell = table_->talCell(row, kName);
        const std::string name = cell ? cell->storedText() : std::string();
        // The element is looked up by the row's stored name and must answer to exactly that name.
        HydrologicElement *e = name.empty() ? nullptr : b->getElement(name);
        if (e && e->name() == name) {
            b->deleteElement(e); // the basin's notice refills the table
            return;
        }
    }
    // A row with no element behind it is removed by rebuilding the table from the model, which
    // also drops any other unapplied edits.
    fillTable(nullptr);
}

void BasinSetupDialog::editElement() {
    commitEdit();
    const int row = selectedRow();
    BasinManager *b = basin();
    if (row < 0 || !b)
        return;
    ElementWindowRequest request;
    request.basinModel = b->name();
    // The element is named by the name cell's shown text, not its stored name.
    request.element = table_->cellText(row, kName, 0);
    request.parent = this;
    openElementWindow(ElementWindow::Editor, request);
}

// A stable sort on the column's text, with empty cells last and others in std::string order. For
// example, "B", "" and "A" become "A", "B", "". Rows with equal keys keep their order. shownRow_
// is reset because indexes have moved, and the first row is then selected and shown.
void BasinSetupDialog::sortByColumn(int column) {
    commitEdit();
    const int count = table_->rowCount();
    std::vector<int> order(count);
    std::vector<std::string> keys(count);
    for (int r = 0; r < count; ++r) {
        order[r] = r;
        keys[r] = table_->cellText(r, column, 0);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (keys[a].empty() != keys[b].empty())
            return keys[b].empty();
        return keys[a] < keys[b];
    });
    table_->reorderRows(order);
    shownRow_ = -1;
    if (count > 0)
        selectRow(0);
}

// -1 matches no row, so every row is examined.
bool BasinSetupDialog::isModified() const { return modifiedBeside(-1); }

// Counts everything but the given row. The description field counts unless it is showing that row,
// and choice cells count only while they are not read-only.
bool BasinSetupDialog::modifiedBeside(int row) const {
    if (QorDialog::isModified() || idText_->isModified() || descText_->isModified())
        return true;
    if (elementDescText_->isModified() && (row < 0 || shownRow_ != row))
        return true;
    for (int r = 0; r < table_->rowCount(); ++r) {
        if (r == row)
            continue;
        if (TalTableCell *cell = table_->talCell(r, kName); cell && cell->isModified())
            return true;
        if (TalTableCell *cell = table_->talCell(r, kDescription); cell && cell->isModified())
            return true;
        for (int c = kType; c <= kRouting; ++c)
            if (table_->effectiveCellReadOnly(r, c) != 1 && cellChanged(r, c))
                return true;
    }
    return false;
}

// Exact text comparison. Both the renamed element's own name cell and any downstream cell naming
// it follow the rename.
void BasinSetupDialog::elementRenaming(const std::string &oldName, const std::string &newName) {
    for (int r = 0; r < table_->rowCount(); ++r) {
        if (table_->cellText(r, kName, 0) == oldName) {
            table_->setCell(r, kName, newName, 0, basinSetupHelp);
        }
        if (table_->cellText(r, kDownstream, 0) == oldName)
            table_->setCellText(r, kDownstream, QString::fromStdString(newName));
    }
}

// Returns -1 after a note and selecting the offending row, 0 when names are acceptable. Names
// collide when ElementNames::key gives them the same key.
int BasinSetupDialog::checkRowNames(const BasinManager *b) {
    const int rows = table_->rowCount();
    auto storedName = [this](int r) {
        TalTableCell *cell = table_->talCell(r, kName);
        return cell ? cell->storedText() : std::string();
    };
    auto refuse = [this](int r) {
        note(table_->cellText(r, kName, 0) + " is a duplicate name.  Rename.");
        selectRow(r);
        return -1;
    };
    // The names the rows will give, as the model's index knows them; of two rows with one name
    // the one whose name was typed is the duplicate.
    std::map<std::string, int> rowOfKey;
    for (int r = 0; r < rows; ++r) {
        const std::string name = table_->cellText(r, kName, 0);
        if (name.empty())
            continue;
        const auto [at, added] = rowOfKey.emplace(ElementNames::key(name), r);
        if (added)
            continue;
        const int other = at->second;
        // Example: row 0 is stored as "A" but now typed "B", while row 1 is stored and shown as
        // "B". At r = 1, row 1 kept its stored name and row 0's differs from its text, so row 0 is
        // refused.
        return refuse(storedName(r) == name && storedName(other) != table_->cellText(other, kName, 0) ? other : r);
    }
    // An element keeps its name unless a row of it gives another: a row may not take it.
    if (b)
        for (HydrologicElement *e : b->getElements()) {
            int own = -1;
            for (int r = 0; r < rows && own < 0; ++r)
                if (storedName(r) == e->name())
                    own = r;
            // A row that shows any nonempty name releases its element's old name. An element whose
            // row is emptied, or that has no row, keeps its name: for example, if element C's row
            // is emptied and another row types C, that other row is refused.
            if (own >= 0 && !table_->cellText(own, kName, 0).empty())
                continue;
            const auto taken = rowOfKey.find(ElementNames::key(e->name()));
            if (taken != rowOfKey.end() && taken->second != own)
                return refuse(taken->second);
        }
    return 0;
}

// Returns 0 on success and -1 when refused. Names are checked before anything in the model
// changes.
int BasinSetupDialog::apply() {
    commitEdit();
    const std::string name = fieldText(idText_, 80);
    const std::string description = fieldText(descText_, 1024);
    if (elementDescText_->isModified()) {
        // Falls back to the selected row when no row is marked as shown.
        const int row = shownRow_ >= 0 ? shownRow_ : selectedRow();
        if (row >= 0 && row < table_->rowCount()) {
            table_->setCellText(row, kDescription, QString::fromStdString(fieldText(elementDescText_, 1024)));
            if (TalTableCell *cell = table_->talCell(row, kDescription))
                cell->setModified(1);
        }
        acceptText(elementDescText_);
    }
    Project *project = currentProject();
    if (!project)
        return -1;
    BasinManager *b = basin();
    if (checkRowNames(b) != 0)
        return -1;
    if (!b) {
        // With no basin model, apply creates one from the name field; an empty name refuses.
        if (name.empty())
            return -1;
        b = project->newBasinModel(name, description, 0);
        if (!b)
            return -1;
        watchBasin();
    } else {
        if (idText_->isModified() && name != b->name()) {
            if (project->renameBasinModel(name) != 0)
                return -1;
            basinName_ = b->name();
        }
        if (descText_->isModified())
            project->setBasinModelDescription(description);
    }
    acceptText(idText_);
    acceptText(descText_);

    // Read after the name and description fields are accepted, so those alone do not start the row
    // pass.
    const bool modified = isModified();
    if (modified) {
        // New elements are placed inside the schematic's extents: at the centre of the
        // elements already placed.
        double minX = std::numeric_limits<double>::max(), minY = minX, maxX = -minX, maxY = -minX;
        for (HydrologicElement *e : b->getElements()) {
            minX = std::min(minX, e->location().canvasX());
            maxX = std::max(maxX, e->location().canvasX());
            minY = std::min(minY, e->location().canvasY());
            maxY = std::max(maxY, e->location().canvasY());
        }
        // Every new element goes at the centre of the bounding box of the existing ones: elements
        // at (10, 20) and (30, 60) give (20, 40). An empty model gives (0, 0).
        const double x = minX <= maxX ? (minX + maxX) / 2 : 0.0;
        const double y = minY <= maxY ? (minY + maxY) / 2 : 0.0;
        for (int r = 0; r < table_->rowCount(); ++r) {
            const std::string rowName = table_->cellText(r, kName, 0);
            if (rowName.empty())
                continue;
            // A row whose name was edited stands for the element of its stored name.
            TalTableCell *nameCell = table_->talCell(r, kName);
            const std::string stored = nameCell ? nameCell->storedText() : std::string();
            HydrologicElement *e = nullptr;
            HydrologicElement *old = stored.empty() ? nullptr : b->getElement(stored);
            // A row whose element still exists under its stored name, and whose text differs from
            // it, is a rename of that element.
            if (old && old->name() == stored && stored != rowName) {
                // A change of case only keeps the element's own name as the basin knows it:
                // the element takes the new spelling (the basin's rename would find the name
                // taken, by the element itself).
                const bool caseOnly = ElementNames::key(stored) == ElementNames::key(rowName);
                if ((caseOnly ? old->setName(rowName) : b->renameElement(old, rowName)) == -1) {
                    note(rowName + " is a duplicate name.  Rename.");
                    return -1;
                }
                e = old;
            } else {
                // Otherwise the element is looked up by the row's text; a lookup that answers with
                // an element of another name counts as none.
                e = b->getElement(rowName);
                if (e && e->name() != rowName)
                    e = nullptr;
            }
            const int kind = kindOf(table_->cellText(r, kType, 0));
            if (!e) {
                // A row for a new element is skipped without a note when it has no type, or when
                // the model does not add the element.
                if (kind == 0)
                    continue;
                e = b->addElement(rowName, kind, x, y, x, y);
                if (!e)
                    continue;
                watchElement(e);
            }
            if (nameCell) {
                // The stored name now matches the element, so the row stands for it under the new
                // name.
                nameCell->setStoredString(e->name());
                nameCell->setModified(0);
            }
            if (TalTableCell *desc = table_->talCell(r, kDescription); desc && desc->isModified()) {
                e->setDescription(table_->cellText(r, kDescription, 1));
            }
            // A method is set only when its cell changed, its text gives a nonzero code and that
            // code differs from the current one; the changed flag is cleared even when nothing is
            // set.
            if (auto *sb = dynamic_cast<Subbasin *>(e)) {
                if (cellChanged(r, kLoss)) {
                    clearChanged(r, kLoss);
                    const int code = lossCode(table_->cellText(r, kLoss, 0));
                    if (code && code != sb->getLossRateType())
                        sb->setLossRateMethod(code);
                }
                if (cellChanged(r, kTransform)) {
                    clearChanged(r, kTransform);
                    const int code = transformCode(table_->cellText(r, kTransform, 0));
                    if (code && code != sb->getTransformType())
                        sb->setTransformMethod(code);
                }
            } else if (auto *reach = dynamic_cast<Reach *>(e)) {
                if (cellChanged(r, kRouting)) {
                    clearChanged(r, kRouting);
                    const int code = routingCode(table_->cellText(r, kRouting, 0));
                    if (code && code != reach->getRoutingType())
                        reach->setRoutingMethod(code);
                }
            }
        }
        // A second pass, so that downstream names can find elements renamed or added in the first.
        // The old link is removed before the new one is connected; rows whose downstream element
        // is unchanged are skipped.
        for (int r = 0; r < table_->rowCount(); ++r) {
            const std::string rowName = table_->cellText(r, kName, 0);
            HydrologicElement *e = rowName.empty() ? nullptr : b->getElement(rowName);
            const std::string downName = table_->cellText(r, kDownstream, 0);
            HydrologicElement *down = downName.empty() ? nullptr : b->getElement(downName);
            clearChanged(r, kDownstream);
            if (!e || e->downstreamElement() == down)
                continue;
            if (HydrologicElement *old = e->downstreamElement())
                e->deleteLink(old);
            if (down)
                e->connectDownstream(down);
        }
    }
    // Saves even when nothing in the table changed, then re-reads the current basin model, which
    // may have just been created.
    project->saveBasinModel();
    watchBasin();
    for (int r = 0; r < table_->rowCount(); ++r)
        for (int c = 0; c < kColumns; ++c)
            if (table_->effectiveCellReadOnly(r, c) != 1)
                table_->setCellForeground(r, c, QColor());
    table_->redrawAll();
    return 0;
}

void BasinSetupDialog::ok() {
    commitEdit();
    if (apply() == 0)
        close();
}

// An edit in progress is cancelled, not committed. With unapplied changes, any answer other than
// Ok or Apply closes and drops them, and a confirm dialog that fails to load closes without
// asking.
void BasinSetupDialog::cancel() {
    if (table_->isEditing())
        table_->cancelEdit();
    if (isModified()) {
        auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                      QStringLiteral("editConfirm"), this);
        if (confirm) {
            confirm->setWindowTitle(QStringLiteral("Basin Setup"));
            confirm->setLabelText(QStringLiteral("editConfirmLabel"),
                                  QStringLiteral("The basin model has changed.  Apply the changes?"));
            const QString answer = confirm->run();
            confirm.reset();
            // A refused apply keeps the window open with the edits and the refusal's note.
            if ((answer == QLatin1String("Ok") || answer == QLatin1String("Apply")) && apply() != 0)
                return;
        }
    }
    close();
}

void BasinSetupDialog::fileSave() {
    commitEdit();
    // Rebuilds after a successful apply so the table shows the model as saved, without rows that
    // added nothing.
    if (apply() == 0)
        fillTable(nullptr);
}

// The window stays open and empty, with no basin name. A later apply then creates a new basin
// model from the name field.
void BasinSetupDialog::basinClosed() {
    basinWatch_.reset();
    rowWatches_.clear();
    basinName_.clear();
    showText(idText_, "");
    showText(descText_, "");
    table_->setRowCount(0);
    shownRow_ = -1;
}

void BasinSetupDialog::basinOpened() {
    watchBasin();
    BasinManager *b = basin();
    showText(idText_, b ? b->name() : std::string());
    showText(descText_, b ? b->description() : std::string());
    fillTable(nullptr);
}

void BasinSetupDialog::projectGone() {
    rowWatches_.clear();
    basinWatch_.reset();
    projectWatch_.reset();
    // Queued, so the window closes after the current notice has returned.
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

} // namespace tal::basined
