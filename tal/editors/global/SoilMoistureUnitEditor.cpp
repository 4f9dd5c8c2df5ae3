/*
 * A table editor for the project's soil moisture units: one row per unit, whose parameter columns
 * are split over notebook pages so that only the current page's columns have any width. Rows are
 * read from the list and written back through the kColumns descriptions. While the editor is open,
 * an observer keeps the table in step with units added, removed or switched to another unit
 * system. Add, copy, delete and the evapotranspiration flags open the dialogs of
 * SoilMoistureUnitDialogs, each only once at a time. Add and copy first offer to apply pending
 * edits.
 */
#include "tal/editors/global/SoilMoistureUnitEditor.h"

#include "tal/editors/global/SoilMoistureUnitDialogs.h"
#include "tal/editors/global/SoilMoistureUnitSupport.h"

#include "platform/kit/Notices.h"
#include "tal/core/Messages.h"
#include "tal/core/UnitValue.h"
#include "tal/methods/SoilMoistureUnitList.h"
#include "tal/project/ProjectAccess.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/NamedWindows.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/talGlobal.h"

#include <QAbstractButton>
#include <QTabWidget>

namespace tal {

namespace {

using smaunits::forward;

// Object names of the notebook's pages, in the same order as kPageFirst and kPageColumns.
const char *const kPageNames[] = {"bmSmaEditorCanopyPage", "bmSmaEditorSurfacePage",
                                  "bmSmaEditorSoilProfilePage", "bmSmaEditorGroundwater1Page",
                                  "bmSmaEditorGroundwater2Page"};
// First column and column count of each page.
constexpr int kPageFirst[] = {1, 2, 4, 7, 10};
// The pages cover columns 1 to 12 with no gaps: 1, then 2–3, 4–6, 7–9 and 10–12. For example, page
// 2, the soil profile, shows columns 4, 5 and 6.
constexpr int kPageColumns[] = {1, 2, 3, 3, 3};
// Width of each shown column; every hidden column gets width 0.
constexpr int kShownWidth = 80;

// What a column shows and how it is written: a soil parameter or a groundwater layer's figure.
struct UnitColumn {
    const char *title;   // the name; the unit label follows
    char unit;           // 'L' length, 'R' rate, 'H' hours
    int soil;            // a SoilMoistureUnit::Soil index, or -1
    int layer;           // 1 or 2 for a groundwater column
    int figure;          // 0 capacity, 1 percolation rate, 2 storage coefficient
};

// Indexed by table column, with column 0 holding the name. Its size, 10 + 3 = 13, is the end of
// the last page. For example, column 8 is the percolation rate of groundwater layer 1.
const UnitColumn kColumns[kPageFirst[4] + kPageColumns[4]] = {
    {"SMA Unit", 0, -1, 0, 0},
    {"Storage\nCapacity\n", 'L', SoilMoistureUnit::kCanopyCapacity, 0, 0},
    {"Storage\nCapacity\n", 'L', SoilMoistureUnit::kSurfaceCapacity, 0, 0},
    {"Soil Infiltration\nMax. Rate\n", 'R', SoilMoistureUnit::kInfiltrationRate, 0, 0},
    {"Storage\nCapacity\n", 'L', SoilMoistureUnit::kSoilCapacity, 0, 0},
    {"Tension Zone\nCapacity\n", 'L', SoilMoistureUnit::kTensionCapacity, 0, 0},
    {"Percolation\nMax. Rate\n", 'R', SoilMoistureUnit::kPercolationRate, 0, 0},
    {"Storage\nCapacity\n", 'L', -1, 1, 0},
    {"Percolation\nMax. Rate\n", 'R', -1, 1, 1},
    {"Storage\nCoefficient\n", 'H', -1, 1, 2},
    {"Storage\nCapacity\n", 'L', -1, 2, 0},
    {"Percolation\nMax. Rate\n", 'R', -1, 2, 1},
    {"Storage\nCoefficient\n", 'H', -1, 2, 2},
};

// A soil index picks a soil parameter. Otherwise the layer's figure is read, and any figure other
// than 0 or 1 reads the storage coefficient.
std::string columnText(const SoilMoistureUnit &unit, const UnitColumn &c) {
    if (c.soil >= 0)
        return unit.soilParameter(static_cast<SoilMoistureUnit::Soil>(c.soil)).text();
    switch (c.figure) {
    case 0:
        return unit.groundwaterStorageCapacity(c.layer).text();
    case 1:
        return unit.groundwaterPercolationRate(c.layer).text();
    default:
        return unit.groundwaterStorageCoefficient(c.layer).text();
    }
}

void setColumnValue(SoilMoistureUnit &unit, const UnitColumn &c, const std::string &text) {
    // A text equal to the value's own form changes nothing; checked here as well so that an
    // unchanged empty cell never makes a groundwater layer the unit did not have.
    if (columnText(unit, c) == text)
        return;
    if (c.soil >= 0) {
        unit.setSoilParameter(static_cast<SoilMoistureUnit::Soil>(c.soil), text);
        return;
    }
    switch (c.figure) {
    case 0:
        unit.setGroundwaterStorageCapacity(c.layer, text);
        break;
    case 1:
        unit.setGroundwaterPercolationRate(c.layer, text);
        break;
    default:
        unit.setGroundwaterStorageCoefficient(c.layer, text);
        break;
    }
}

} // namespace

// Follows the list the editor shows.
class BmSmaUnitEditorDialog::Observer : public SoilMoistureUnitListObserver {
public:
    Observer(SoilMoistureUnitList *list, BmSmaUnitEditorDialog &editor)
        : SoilMoistureUnitListObserver(list), editor_(editor) {}
    // An added unit refills the whole table from the list, replacing unapplied edits. A removed
    // unit only loses its own row.
    void unitAdded(SoilMoistureUnit &) override { editor_.refreshUnits(); }
    void unitRemoved(SoilMoistureUnit &unit) override { editor_.removeUnitRow(unit.name()); }
    void unitSystemChanged(int) override { editor_.unitSystemChanged(); }

private:
    BmSmaUnitEditorDialog &editor_;
};

BmSmaUnitEditorDialog::BmSmaUnitEditorDialog(QWidget *leader) : QorDialog(leader) {
    newTalTable(this, QStringLiteral("bmSmaUnitTable"));
    loadInit(QStringLiteral("BasinDictionary"), QStringLiteral("bmSmaUnitEditorDialog"));
    setObjectName(QStringLiteral("bmSmaUnitEditorDialog"));
    setDestroyOnClose(true);
    static const plat::kit::CommandEntry commands[] = {
        {"bm_smaEditorOKButton", smaunits::forwardAndClose<BmSmaUnitEditorDialog, &BmSmaUnitEditorDialog::applyChanges>},
        {"bm_smaEditorApplyButton", smaunits::applyOnly<BmSmaUnitEditorDialog>},
        {"EditETButton", forward<BmSmaUnitEditorDialog, &BmSmaUnitEditorDialog::editET>},
        {"bm_smaEditAddUnit", forward<BmSmaUnitEditorDialog, &BmSmaUnitEditorDialog::addUnit>},
        {"bm_smaEditCopyUnit", forward<BmSmaUnitEditorDialog, &BmSmaUnitEditorDialog::copyUnit>},
        {"bm_smaEditDeleteUnit", forward<BmSmaUnitEditorDialog, &BmSmaUnitEditorDialog::deleteUnit>},
        {"bm_smaEditSortAscending",
         [](const QString &, plat::kit::CommandContext &c) {
             // Direction 1 sorts ascending and 2 descending; both sort through sortUnits.
             if (auto *d = qobject_cast<BmSmaUnitEditorDialog *>(c.dialog))
                 d->sortUnits(1);
             return 1;
         }},
        {"bm_smaEditSortDescending",
         [](const QString &, plat::kit::CommandContext &c) {
             if (auto *d = qobject_cast<BmSmaUnitEditorDialog *>(c.dialog))
                 d->sortUnits(2);
             return 1;
         }},
        {nullptr, nullptr},
    };
    commandSpace()->addDictionary(makeCommandDict(commands));
    commandSpace()->bindItems();
    if (auto *notebook = qobject_cast<QTabWidget *>(findItem(QStringLiteral("bm_smaEditorNotebook"))))
        connect(notebook, &QTabWidget::currentChanged, this, [this, notebook](int index) {
            const QString name = notebook->widget(index) ? notebook->widget(index)->objectName() : QString();
            for (int p = 0; p < kPageCount; ++p)
                if (name == QLatin1String(kPageNames[p]))
                    showPageColumns(p);
        });
}

BmSmaUnitEditorDialog::~BmSmaUnitEditorDialog() = default;

TalTable *BmSmaUnitEditorDialog::table() const {
    return qobject_cast<TalTable *>(findItem(QStringLiteral("bmSmaUnitTable")));
}

// While the editor is open this is the observed list; before the first open and after close, it is
// the current project's list.
SoilMoistureUnitList *BmSmaUnitEditorDialog::unitList() const {
    if (observer_)
        return observer_->list();
    return currentSoilMoistureUnits();
}

void BmSmaUnitEditorDialog::open() {
    SoilMoistureUnitList *list = unitList();
    if (!list) {
        postMessage("There is no current project: open a project to edit its soil moisture units.",
                    kSeverityNote, kMessageNotice);
        return;
    }
    // The evapotranspiration button starts hidden, and showPageColumns shows it again only on the
    // soil-profile page.
    smaunits::showButton(this, "EditETButton", false);
    setupColumns();
    if (auto *notebook = qobject_cast<QTabWidget *>(findItem(QStringLiteral("bm_smaEditorNotebook"))))
        notebook->setCurrentIndex(0);
    showPageColumns(kCanopy);
    fillRows();
    QorDialog::open();
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
    // The editor exists to edit units: a project that never had one starts by naming one.
    if (!list->everHeldUnits())
        addUnit();
    setCategoryFlags(kCategoryNone);
    // The observer is made only after the table is filled. Close resets it before anything else,
    // so later list changes no longer reach the table.
    observer_ = std::make_unique<Observer>(list, *this);
}

void BmSmaUnitEditorDialog::close() {
    if (closing_)
        return;
    closing_ = true;
    const bool wasOpen = isOpen();
    observer_.reset();
    QorDialog::close();
    if (TalApplication *app = TalApplication::instance(); app && wasOpen)
        app->dialogClosed();
    closing_ = false;
}

void BmSmaUnitEditorDialog::setupColumns() {
    TalTable *t = table();
    SoilMoistureUnitList *list = unitList();
    // The labels are in inches unless the list uses the metric system, and also when there is no
    // list.
    const bool metric = list && list->unitSystem() == kUnitSystemMetric;
    t->setColumnsSelectable(0);
    t->showRowHeader(0);
    t->showColumnHeader(1);
    t->setColumnCount(kColumnCount);
    t->setColumnHeaderCount(kColumnCount);
    for (int c = 0; c < kColumnCount; ++c) {
        t->setColumnEditor(c, std::make_unique<TalTableCell>(t));
        std::string title = kColumns[c].title;
        // For example, column 3 in metric reads "Soil Infiltration / Max. Rate / (mm/hr)" on three
        // lines. Hours columns always read "(hr)", and the name column gets no label.
        switch (kColumns[c].unit) {
        case 'L':
            title += metric ? "(mm)" : "(in)";
            break;
        case 'R':
            title += metric ? "(mm/hr)" : "(in/hr)";
            break;
        case 'H':
            title += "(hr)";
            break;
        default:
            break;
        }
        t->setColumnTitle(c, QString::fromStdString(title));
        t->setColumnReadOnly(c, c == 0 ? 1 : 0);
        t->setColumnJustify(c, c == 0 ? 0 : 2);
    }
    t->setColumnBackground(0, shadedColor(0.9375));
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void BmSmaUnitEditorDialog::showPageColumns(int page) {
    // An out-of-range page is ignored.
    if (page < 0 || page >= kPageCount)
        return;
    TalTable *t = table();
    if (t->isEditing())
        t->endEdit();
    // All columns but the name are hidden first, and then only the page's range is widened.
    t->setColumnWidth(0, smaunits::fittedWidth(t, 0, kShownWidth));
    for (int c = 1; c < kColumnCount; ++c)
        t->setColumnWidth(c, 0);
    for (int c = kPageFirst[page]; c < kPageFirst[page] + kPageColumns[page]; ++c)
        t->setColumnWidth(c, kShownWidth);
    smaunits::showButton(this, "EditETButton", page == kSoilProfile);
}

void BmSmaUnitEditorDialog::makeRow(int row) {
    TalTable *t = table();
    if (row >= t->rowCount())
        t->setRowCount(row + 1);
    for (int c = 0; c < kColumnCount; ++c)
        t->clearCell(row, c);
    // From the ninth row on, the vertical scroll bar is always shown.
    if (row > 7)
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void BmSmaUnitEditorDialog::fillRows() {
    SoilMoistureUnitList *list = unitList();
    TalTable *t = table();
    if (!list || !t)
        return;
    const int count = list->unitCount();
    t->setRowCount(count);
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < kColumnCount; ++c)
            t->clearCell(r, c);
    int made = 0;
    for (int r = 0; r < count; ++r) {
        SoilMoistureUnit *unit = list->unit(r);
        // A null unit is skipped, so there can be fewer rows than units. The row count is trimmed
        // to the rows actually made.
        if (!unit)
            continue;
        makeRow(made);
        t->setCell(made, 0, unit->name());
        for (int c = 1; c < kColumnCount; ++c)
            t->setCell(made, c, columnText(*unit, kColumns[c]), c, griddedSmaLossHelp);
        ++made;
    }
    t->setRowCount(made);
    if (made > 7)
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->setColumnWidth(0, smaunits::fittedWidth(t, 0, kShownWidth));
}

void BmSmaUnitEditorDialog::clearTable() {
    TalTable *t = table();
    if (t->isEditing())
        t->endEdit();
    for (int r = 0; r < t->rowCount(); ++r)
        for (int c = 0; c < kColumnCount; ++c)
            t->clearCell(r, c);
}

bool BmSmaUnitEditorDialog::isModified() const {
    TalTable *t = table();
    if (!t)
        return false;
    if (t->isEditing())
        t->endEdit();
    // Any modified cell counts as a change, even one whose text has been put back.
    for (int r = 0; r < t->rowCount(); ++r)
        for (int c = 0; c < kColumnCount; ++c)
            if (TalTableCell *cell = t->talCell(r, c); cell && cell->isModified())
                return true;
    return false;
}

int BmSmaUnitEditorDialog::applyChanges() {
    writeBack();
    return 0;
}

void BmSmaUnitEditorDialog::writeBack() {
    SoilMoistureUnitList *list = unitList();
    TalTable *t = table();
    if (!list || !t)
        return;
    if (t->isEditing())
        t->endEdit();
    // Reading the rows first: a new unit made below refills the table through the observer.
    struct Row {
        std::string name;
        std::string texts[kColumnCount];
    };
    std::vector<Row> rows;
    for (int r = 0; r < t->rowCount(); ++r) {
        Row row;
        row.name = t->cellText(r, 0, 1);
        if (row.name.empty())
            continue;
        for (int c = 1; c < kColumnCount; ++c)
            row.texts[c] = t->cellText(r, c, 1);
        rows.push_back(std::move(row));
    }
    for (const Row &row : rows) {
        // Each named row is passed to createUnit, and its columns are set only if that returns a
        // unit.
        SoilMoistureUnit *unit = list->createUnit(row.name);
        if (!unit)
            continue;
        for (int c = 1; c < kColumnCount; ++c)
            setColumnValue(*unit, kColumns[c], row.texts[c]);
    }
    // The list is written to disk only when the application's save-to-disk setting is 1; otherwise
    // the changes stay in the list in memory.
    if (TalApplication *app = TalApplication::instance(); app && app->saveToDisk() == 1)
        list->save();
    smaunits::resetColours(t);
}

// Returns true when there is nothing to save or when the answer was Ok or Apply, after writing
// back. Any other answer returns false.
bool BmSmaUnitEditorDialog::saveBeforeUnitCommand() {
    if (!isModified())
        return true;
    const QString answer = smaunits::ask(this, "SMA Unit Editor", "Save current changes to SMA Units?");
    if (answer == QLatin1String("Ok") || answer == QLatin1String("Apply")) {
        writeBack();
        return true;
    }
    return false;
}

namespace {

template <class Dialog> void raiseOrOpen(const char *name, QWidget *leader, bool needsUnits,
                                         SoilMoistureUnitList *list) {
    // A dialog of that name that is already open is shown and raised instead of a second being
    // made.
    if (QorDialog *open = findOpenDialog(name, " ", 0)) {
        open->show();
        open->raise();
        return;
    }
    // Copy and delete are not opened when there is no list or no unit.
    if (needsUnits && (!list || list->unitCount() == 0))
        return;
    // Every one of these dialogs is constructed with destroy-on-close set, so closing it deletes
    // it.
    auto *dialog = new Dialog(leader);
    dialog->open();
}

} // namespace

int BmSmaUnitEditorDialog::addUnit() {
    // A declined save cancels the add, and the same holds for copy below.
    if (!saveBeforeUnitCommand())
        return 1;
    raiseOrOpen<BmSmaUnitAddDialog>("bmSmaUnitAddDialog", parentWidget(), false, unitList());
    return 1;
}

int BmSmaUnitEditorDialog::copyUnit() {
    if (!saveBeforeUnitCommand())
        return 1;
    raiseOrOpen<BmSmaUnitCopyDialog>("bmSmaUnitCopyDialog", parentWidget(), true, unitList());
    return 1;
}

int BmSmaUnitEditorDialog::deleteUnit() {
    // Declining to save does not stop a deletion: the unsaved edits stay in the table.
    saveBeforeUnitCommand();
    raiseOrOpen<BmSmaUnitDeleteDialog>("bmSmaUnitDeleteDialog", parentWidget(), true, unitList());
    return 1;
}

// Opens or raises the evapotranspiration dialog without any offer to save first.
int BmSmaUnitEditorDialog::editET() {
    if (QorDialog *open = findOpenDialog("bmSmaUnitETDialog", " ", 0)) {
        open->show();
        open->raise();
        return 1;
    }
    auto *dialog = new BmSmaUnitETDialog(parentWidget());
    dialog->open();
    return 1;
}

int BmSmaUnitEditorDialog::sortUnits(int direction) {
    TalTable *t = table();
    if (t->isEditing())
        t->endEdit();
    // Sorts by the name column in the direction given, after any edit in progress has ended.
    t->setSortDirection(direction);
    t->sortByColumn(0);
    return 1;
}

void BmSmaUnitEditorDialog::refreshUnits() {
    clearTable();
    fillRows();
}

void BmSmaUnitEditorDialog::removeUnitRow(const std::string &name) {
    TalTable *t = table();
    if (t->isEditing())
        t->endEdit();
    // Only the first row whose name matches is removed; with no match the table is unchanged.
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->cellText(r, 0, 0) == name) {
            smaunits::removeRow(t, r);
            return;
        }
}

void BmSmaUnitEditorDialog::unitSystemChanged() {
    // Titles are rebuilt with the new unit labels, and then the rows are filled again from the
    // list.
    clearTable();
    setupColumns();
    fillRows();
}

// Returns the editor that is already open, null when there is no project, or a new editor opened
// over the given widget.
QorDialog *openSoilMoistureUnitEditor(QWidget *over) {
    if (QorDialog *open = findOpenDialog("bmSmaUnitEditorDialog", " ", 0)) {
        open->show();
        open->raise();
        return open;
    }
    if (!currentSoilMoistureUnits()) {
        postMessage("There is no current project: open a project to edit its soil moisture units.",
                    kSeverityNote, kMessageNotice);
        return nullptr;
    }
    auto *editor = new BmSmaUnitEditorDialog(over);
    editor->open();
    return editor;
}

void installSoilMoistureUnitWindows() {
    // The request's parent becomes the new editor's leader.
    setNamedWindowOpener("bmSmaUnitEditorDialog",
                         [](const NamedWindowRequest &r) { openSoilMoistureUnitEditor(r.parent); });
}

} // namespace tal
