/*
 * Dialogs that the soil-moisture-unit editor opens over the project's unit list: add a unit, copy
 * one, delete one, and a table of each unit's twelve monthly flags for evapotranspiration in the
 * tension zone. Each dialog links itself to the current project's list through an SmaUnitListLink
 * on its first open and works on that list from then on. Its buttons reach member calls through a
 * static command table. Its open and close raise and lower the application's count of open dialogs
 * in matching pairs. Add and copy empty their name field once a name has been used, and share the
 * helpers in the unnamed namespace.
 */
#include "tal/editors/global/SoilMoistureUnitDialogs.h"

#include "tal/editors/global/SoilMoistureUnitSupport.h"

#include "platform/kit/Notices.h"
#include "tal/core/Messages.h"
#include "tal/methods/SoilMoistureUnitList.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

namespace tal {

namespace {

// The widgets each dialog's layout holds, as dictionary, dialog name, item name and widget class.
const LayoutItemDeclaration kSoilMoistureUnitDialogsItems{
    {"BasinDictionary", "bmSmaUnitAddDialog", "SmaUnitNameText", "QLineEdit"},
    {"BasinDictionary", "bmSmaUnitCopyDialog", "SmaUnitNameText", "QLineEdit"},
    {"BasinDictionary", "bmSmaUnitCopyDialog", "smaUnitCopyOptionMenu", "TalControlOptionMenu"},
    {"BasinDictionary", "bmSmaUnitDeleteDialog", "bmSmaUnitDeleteTable", "QTableWidget"},
    {"BasinDictionary", "bmSmaUnitETDialog", "bmSmaETTable", "QTableWidget"},
    {"BasinDictionary", "bmSmaUnitEditorDialog", "bmSmaUnitTable", "QTableWidget"},
    {"BasinDictionary", "bmSmaUnitEditorDialog", "bm_smaEditorNotebook", "QTabWidget"},
    {"BasinDictionary", "bmSmaUnitEditorDialog", "EditETButton", "QPushButton"},
};

const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Each successful open adds one to the application's count of open dialogs; with no application
// nothing is counted.
void countOpened() {
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
}

// Takes one off the count only if the dialog was open before its close, so closing a dialog that
// never opened leaves the count balanced.
void countClosed(bool wasOpen) {
    if (TalApplication *app = TalApplication::instance(); app && wasOpen)
        app->dialogClosed();
}

TalTextitem *nameField(const QorDialog *dialog) {
    return asTalTextitem(dialog->findItem(QStringLiteral("SmaUnitNameText")));
}

// The field emptied, not modified, with its help.
void resetNameField(TalTextitem *field) {
    if (!field)
        return;
    // Both the stored and the shown text are emptied, and the modified flag is cleared, so the
    // next name starts from a clean field.
    field->setStoredText(std::string());
    field->setText(std::string());
    field->setModified(0);
    // One helper serves both dialogs: the window that holds the field decides which help text it
    // shows.
    const bool copying = qobject_cast<const BmSmaUnitCopyDialog *>(field->window()) != nullptr;
    field->setHelpFunction(copying ? copySmaUnitHelp : addSmaUnitHelp);
    field->setFieldIndex(0);
}

// The new unit's name as typed, without blanks at its ends; the field is emptied for the next
// name. The add and the copy dialog take their names this way.
std::string takeNewUnitName(const QorDialog *dialog) {
    TalTextitem *field = nameField(dialog);
    const std::string name = field ? field->text() : std::string();
    resetNameField(field);
    return name;
}

} // namespace

// ---------------------------------------------------------------------------------------------

class SmaUnitListLink::Observer : public SoilMoistureUnitListObserver {
public:
    using SoilMoistureUnitListObserver::SoilMoistureUnitListObserver;
};

SmaUnitListLink::SmaUnitListLink() = default;
SmaUnitListLink::~SmaUnitListLink() = default;

// Replaces any earlier link; a null list leaves the link empty.
void SmaUnitListLink::link(SoilMoistureUnitList *list) {
    observer_ = list ? std::make_unique<Observer>(list) : nullptr;
}

SoilMoistureUnitList *SmaUnitListLink::linked() const {
    return observer_ ? observer_->list() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Add

BmSmaUnitAddDialog::BmSmaUnitAddDialog(QWidget *leader) : QorDialog(leader) {
    newTalTextitem(this, QStringLiteral("SmaUnitNameText"));
    loadInit(QStringLiteral("BasinDictionary"), QStringLiteral("bmSmaUnitAddDialog"));
    setObjectName(QStringLiteral("bmSmaUnitAddDialog"));
    setDestroyOnClose(true);
    // Static, so every add dialog shares one table; OK adds and closes when done, Apply adds and
    // stays open. The null pair ends the table.
    static const plat::kit::CommandEntry commands[] = {
        {"bm_smaUnitAddOKButton", smaunits::forwardAndCloseWhenDone<BmSmaUnitAddDialog, &BmSmaUnitAddDialog::addNamedUnit>},
        {"bm_smaUnitAddApplyButton", smaunits::forward<BmSmaUnitAddDialog, &BmSmaUnitAddDialog::addNamedUnit>},
        {nullptr, nullptr},
    };
    commandSpace()->addDictionary(makeCommandDict(commands));
    commandSpace()->bindItems();
}

void BmSmaUnitAddDialog::open() {
    // Only the first open links to the current project's list; later opens keep working on that
    // same list.
    if (!list_.linked())
        list_.link(currentSoilMoistureUnits());
    resetNameField(nameField(this));
    QorDialog::open();
    countOpened();
    setCategoryFlags(kCategoryBasin);
}

void BmSmaUnitAddDialog::close() {
    const bool wasOpen = isOpen();
    QorDialog::close();
    countClosed(wasOpen);
}

// Returns 0 when a name already in use is refused, and 1 otherwise, including when there is no
// list or no name, in which case nothing is added.
int BmSmaUnitAddDialog::addNamedUnit() {
    SoilMoistureUnitList *list = list_.linked();
    TalTextitem *field = nameField(this);
    // A name in use (in any letter case) is told and kept in the field for a correction;
    // nothing is added.
    if (const std::string typed = field ? field->text() : std::string();
        list && !typed.empty() && list->find(typed)) {
        postMessage1("Soil moisture unit %s already exists", typed, kSeverityError, kMessageNotice);
        return 0;
    }
    // The field is read again here, because takeNewUnitName also empties it for the next name.
    const std::string name = takeNewUnitName(this);
    if (list && !name.empty())
        list->createUnit(name);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Copy

BmSmaUnitCopyDialog::BmSmaUnitCopyDialog(QWidget *leader) : QorDialog(leader) {
    newTalTextitem(this, QStringLiteral("SmaUnitNameText"));
    newTalControlOptionMenu(this, QStringLiteral("smaUnitCopyOptionMenu"));
    loadInit(QStringLiteral("BasinDictionary"), QStringLiteral("bmSmaUnitCopyDialog"));
    setObjectName(QStringLiteral("bmSmaUnitCopyDialog"));
    setDestroyOnClose(true);
    static const plat::kit::CommandEntry commands[] = {
        {"bm_smaUnitCopyOKButton", smaunits::forwardAndCloseWhenDone<BmSmaUnitCopyDialog, &BmSmaUnitCopyDialog::copyNamedUnit>},
        {"bm_smaUnitCopyApplyButton", smaunits::forward<BmSmaUnitCopyDialog, &BmSmaUnitCopyDialog::copyNamedUnit>},
        {nullptr, nullptr},
    };
    commandSpace()->addDictionary(makeCommandDict(commands));
    commandSpace()->bindItems();
}

// Links and empties the name field the same way as the add dialog.
void BmSmaUnitCopyDialog::open() {
    if (!list_.linked())
        list_.link(currentSoilMoistureUnits());
    resetNameField(nameField(this));
    SoilMoistureUnitList *list = list_.linked();
    // With no list or no unit the dialog returns before QorDialog::open and countOpened, so it
    // never shows and the open count is not raised.
    if (!list || list->unitCount() == 0)
        return;
    auto *menu = qobject_cast<TalControlOptionMenu *>(findItem(QStringLiteral("smaUnitCopyOptionMenu")));
    if (menu) {
        // The source menu lists every unit in list order and starts on the first one.
        menu->clear();
        for (int i = 0; i < list->unitCount(); ++i)
            menu->addItem(list->unit(i)->name());
        menu->selectText(list->unit(0)->name());
    }
    QorDialog::open();
    countOpened();
    setCategoryFlags(kCategoryBasin);
}

void BmSmaUnitCopyDialog::close() {
    const bool wasOpen = isOpen();
    QorDialog::close();
    countClosed(wasOpen);
}

int BmSmaUnitCopyDialog::copyNamedUnit() {
    TalTextitem *field = nameField(this);
    auto *menu = qobject_cast<TalControlOptionMenu *>(findItem(QStringLiteral("smaUnitCopyOptionMenu")));
    const std::string source = menu ? menu->selectedText() : std::string();
    SoilMoistureUnitList *list = list_.linked();
    const std::string typed = field ? field->text() : std::string();
    // With no list, no source or no typed name nothing is copied, but 1 is still returned.
    if (!list || source.empty() || typed.empty())
        return 1;
    // A refused copy (a name in use) keeps the name in the field for a correction.
    if (!list->copyUnit(source, typed))
        return 0;
    // The field is emptied only after the copy has succeeded.
    resetNameField(field);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Delete

BmSmaUnitDeleteDialog::BmSmaUnitDeleteDialog(QWidget *leader) : QorDialog(leader) {
    newTalTable(this, QStringLiteral("bmSmaUnitDeleteTable"));
    loadInit(QStringLiteral("BasinDictionary"), QStringLiteral("bmSmaUnitDeleteDialog"));
    setObjectName(QStringLiteral("bmSmaUnitDeleteDialog"));
    setDestroyOnClose(true);
    static const plat::kit::CommandEntry commands[] = {
        {"bm_smaUnitDeleteButton",
         smaunits::forward<BmSmaUnitDeleteDialog, &BmSmaUnitDeleteDialog::deleteSelectedUnit>},
        {nullptr, nullptr},
    };
    commandSpace()->addDictionary(makeCommandDict(commands));
    commandSpace()->bindItems();
}

TalTable *BmSmaUnitDeleteDialog::table() const {
    return qobject_cast<TalTable *>(findItem(QStringLiteral("bmSmaUnitDeleteTable")));
}

void BmSmaUnitDeleteDialog::open() {
    if (!list_.linked())
        list_.link(currentSoilMoistureUnits());
    setupColumns();
    fillRows();
    QorDialog::open();
    countOpened();
    setCategoryFlags(kCategoryBasin);
}

void BmSmaUnitDeleteDialog::close() {
    const bool wasOpen = isOpen();
    QorDialog::close();
    countClosed(wasOpen);
}

void BmSmaUnitDeleteDialog::setupColumns() {
    // A single read-only, left-justified column of unit names with no row header. Its width
    // follows the dialog's width but is never less than 80.
    TalTable *t = table();
    t->setColumnCount(1);
    t->setColumnHeaderCount(1);
    t->showColumnHeader(1);
    t->setColumnsSelectable(0);
    t->showRowHeader(0);
    t->setColumnEditor(0, std::make_unique<TalTableCell>(t));
    t->setColumnTitle(0, QStringLiteral("SMA Unit"));
    t->setColumnReadOnly(0, 1);
    t->setColumnJustify(0, 0);
    t->setColumnWidth(0, std::max(80, width() - 48));
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void BmSmaUnitDeleteDialog::fillRows() {
    TalTable *t = table();
    SoilMoistureUnitList *list = list_.linked();
    if (!list)
        return;
    // The table is emptied first and then grown one row at a time, so no row from an earlier fill
    // survives.
    t->setRowCount(0);
    for (int i = 0; i < list->unitCount(); ++i) {
        if (i >= t->rowCount())
            t->setRowCount(i + 1);
        t->clearCell(i, 0);
        t->setCell(i, 0, list->unit(i)->name(), 0, deleteSmaUnitHelp);
    }
}

int BmSmaUnitDeleteDialog::deleteSelectedUnit() {
    TalTable *t = table();
    SoilMoistureUnitList *list = list_.linked();
    if (!list || !t)
        return 1;
    // An edit in progress is ended first, so the selection and the cell text are read after it.
    if (t->isEditing())
        t->endEdit();
    int row = -1, column = -1;
    if (t->firstSelectedCell(&row, &column)) {
        // The unit's name comes from column 0 of the row of the first selected cell, whichever
        // column that cell is in.
        const std::string name = t->cellText(row, 0, 1);
        auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                      QStringLiteral("editConfirm"), this);
        // If the confirmation dialog cannot be loaded, nothing is deleted.
        if (!confirm)
            return 1;
        confirm->setWindowTitle(QStringLiteral("Delete SMA Unit"));
        confirm->setLabelText(QStringLiteral("editConfirmLabel"), QString());
        confirm->setLabelText(QStringLiteral("confirmLabel1"),
                              QString::fromStdString("SMA Unit " + name + " will be deleted."));
        confirm->setButtonTitle(QStringLiteral("Ok"), QStringLiteral("OK"));
        confirm->setButtonTitle(QStringLiteral("Cancel"), QStringLiteral("Cancel"));
        // The confirmation's Apply and Reset buttons are hidden, leaving only OK and Cancel.
        for (const char *hidden : {"Apply", "Reset"})
            if (auto *b = confirm->findChild<QWidget *>(QString::fromUtf8(hidden)))
                b->hide();
        confirm->move(pos() + QPoint(6, 6));
        // Any answer that is not an acceptance leaves both the table and the list untouched.
        if (!smaunits::accepted(confirm->run()))
            return 1;
        // The modified call before the row removal is matched by the one that clears it after the
        // colours are reset, below.
        itemModified(1, -1, t);
        smaunits::removeRow(t, row);
        t->clearCellSelection();
        // The unit leaves the list here; the caller of removeUnit owns it and lets it go.
        list->removeUnit(name);
    }
    // Reached with or without a selection: colours are reset and the table is marked unmodified
    // either way.
    smaunits::resetColours(t);
    itemModified(0, -1, t);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Evapotranspiration in the tension zone

BmSmaUnitETDialog::BmSmaUnitETDialog(QWidget *leader) : QorDialog(leader) {
    // OK writes back and closes; Apply runs the shared apply-only command.
    newTalTable(this, QStringLiteral("bmSmaETTable"));
    loadInit(QStringLiteral("BasinDictionary"), QStringLiteral("bmSmaUnitETDialog"));
    setObjectName(QStringLiteral("bmSmaUnitETDialog"));
    setDestroyOnClose(true);
    static const plat::kit::CommandEntry commands[] = {
        {"bm_smaETOKButton", smaunits::forwardAndClose<BmSmaUnitETDialog, &BmSmaUnitETDialog::applyChanges>},
        {"bm_smaETApplyButton", smaunits::applyOnly<BmSmaUnitETDialog>},
        {nullptr, nullptr},
    };
    commandSpace()->addDictionary(makeCommandDict(commands));
    commandSpace()->bindItems();
}

TalTable *BmSmaUnitETDialog::table() const {
    return qobject_cast<TalTable *>(findItem(QStringLiteral("bmSmaETTable")));
}

// Unlike the other three dialogs, this one sets no category flags on open.
void BmSmaUnitETDialog::open() {
    if (!list_.linked())
        list_.link(currentSoilMoistureUnits());
    setupColumns();
    fillRows();
    QorDialog::open();
    countOpened();
}

void BmSmaUnitETDialog::close() {
    // A close reached again while one is already under way returns at once.
    if (closing_)
        return;
    closing_ = true;
    // Asks only when the dialog is open and has real changes. An accepted answer writes them back;
    // any other answer drops them.
    if (isOpen() && isModified() && smaunits::accepted(smaunits::ask(this, "SMA Unit Editor", {})))
        writeBack();
    const bool wasOpen = isOpen();
    QorDialog::close();
    countClosed(wasOpen);
    closing_ = false;
}

void BmSmaUnitETDialog::setupColumns() {
    TalTable *t = table();
    // Thirteen columns: the unit name, then one column per month from kMonths, so column c shows
    // month c − 1.
    t->setColumnCount(13);
    t->setColumnHeaderCount(13);
    t->showColumnHeader(1);
    t->setColumnsSelectable(0);
    t->showRowHeader(0);
    for (int c = 0; c < 13; ++c) {
        t->setColumnEditor(c, std::make_unique<TalTableCell>(t));
        t->setColumnTitle(c, c == 0 ? QStringLiteral("\nSMA Unit\n") : QString::fromUtf8(kMonths[c - 1]));
        t->setColumnReadOnly(c, c == 0 ? 1 : 0);
        t->setColumnJustify(c, c == 0 ? 0 : 2);
    }
    // The table is laid out only once the dialog shows: its share of the dialog's width.
    const int p = std::max(34, (width() - 40) / 15);
    t->setColumnWidth(0, 2 * p);
    for (int c = 1; c < 13; ++c)
        t->setColumnWidth(c, p);
    t->setColumnBackground(0, shadedColor(0.9375));
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void BmSmaUnitETDialog::makeRow(int row) {
    TalTable *t = table();
    if (row >= t->rowCount())
        t->setRowCount(row + 1);
    for (int c = 0; c < 13; ++c)
        t->clearCell(row, c);
    // Many units: room for the horizontal bar, taken from the name column, once.
    if (row > 8 && t->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOn) {
        t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        t->setColumnWidth(0, std::max(24, t->columnWidth(0) - 24));
    }
}

void BmSmaUnitETDialog::fillRows() {
    TalTable *t = table();
    SoilMoistureUnitList *list = list_.linked();
    const int count = list ? list->unitCount() : 0;
    // Every cell of every row is cleared before it is filled again.
    t->setRowCount(count);
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < 13; ++c)
            t->clearCell(r, c);
    int made = 0;
    for (int i = 0; i < count; ++i) {
        SoilMoistureUnit *unit = list->unit(i);
        makeRow(made);
        t->setCell(made, 0, unit->name());
        std::vector<std::string> flags;
        // The unit writes its flags as text, and a month counts as set only when its text is
        // exactly "Yes".
        unit->etInTensionZoneToText(flags, SoilMoistureUnit::kFlagCount);
        for (int m = 1; m <= 12; ++m) {
            // Each month cell gets its own Yes/No toggle editor. The table owns it, and the raw
            // pointer is used only to set the starting state.
            auto cell = std::make_unique<TalToggleCell>(t, "Yes", "No");
            TalToggleCell *raw = cell.get();
            raw->setHelpIndex(1);
            t->setCellEditor(made, m, std::move(cell));
            raw->setState(made, m, flags[static_cast<std::size_t>(m - 1)] == "Yes" ? 1 : 0);
        }
        ++made;
    }
    t->setRowCount(made);
    // Once the rows are filled, the name column is fitted to the names, with its current width as
    // the starting value.
    t->setColumnWidth(0, smaunits::fittedWidth(t, 0, t->columnWidth(0)));
}

bool BmSmaUnitETDialog::isModified() const {
    TalTable *t = table();
    if (!t)
        return false;
    // An edit in progress is ended even though this is a const query, so the typed text counts as
    // a change.
    if (t->isEditing())
        t->endEdit();
    // A month clicked twice shows its applied text again: no longer a change.
    for (int r = 0; r < t->rowCount(); ++r)
        for (int c = 1; c < 13; ++c)
            if (TalTableCell *cell = t->talCell(r, c);
                cell && cell->isModified() && t->cellText(r, c, 0) != cell->storedText())
                return true;
    return false;
}

// Writes back and stays open, always returning 0.
int BmSmaUnitETDialog::applyChanges() {
    writeBack();
    return 0;
}

int BmSmaUnitETDialog::writeBack() {
    TalTable *t = table();
    SoilMoistureUnitList *list = list_.linked();
    if (!list || !t)
        return 0;
    if (t->isEditing())
        t->endEdit();
    std::string gone;
    for (int r = 0; r < t->rowCount(); ++r) {
        // Rows with an empty name are skipped.
        const std::string name = t->cellText(r, 0, 1);
        if (name.empty())
            continue;
        // A unit deleted while the dialog was open is said; the other rows are still theirs.
        SoilMoistureUnit *unit = list->find(name);
        if (!unit) {
            gone += std::string(gone.empty() ? "" : "\n") + "The soil moisture unit " + name +
                    " is no longer in the project: its months were not applied.";
            continue;
        }
        std::vector<std::string> texts;
        for (int m = 1; m <= 12; ++m) {
            // A month whose cell is in its first state writes "Yes". Any other state, or a cell
            // that is not a toggle, writes "No".
            auto *toggle = dynamic_cast<TalToggleCell *>(t->talCell(r, m));
            texts.emplace_back(toggle && toggle->isFirstState(r, m, 1) ? "Yes" : "No");
        }
        unit->setETInTensionZone(texts);
    }
    // All missing units are reported together in one note, one line each.
    if (!gone.empty())
        postMessage(gone, kSeverityNote, kMessageNotice);
    smaunits::resetColours(t);
    return 0;
}

} // namespace tal
