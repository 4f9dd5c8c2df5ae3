// The unit hydrograph and S-graph dialogs.
#include "tal/editors/data/PairedDataDialogs.h"

#include "platform/text/Text.h"
#include "tal/core/Messages.h"
#include "tal/core/UnitValue.h"
#include "tal/editors/data/KstPathDialog.h"
#include "tal/graphs/CurvePlots.h"
#include "tal/paireddata/PairedDataManager.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QCloseEvent>
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

namespace tal {

namespace {

// Gives null when the command's dialog is not a D, which turns the command into a no-op.
template <class D> D *pairedDataDialogsAs(const plat::kit::CommandContext &c) {
    return qobject_cast<D *>(c.dialog);
}

// Closes the dialog when it is a D and reports 1 in every case.
template <class D> int closePairedDialog(const QString &, plat::kit::CommandContext &c) {
    if (D *d = pairedDataDialogsAs<D>(c))
        d->close();
    return 1;
}

void setUpPairedMessageArea(QorDialog *dialog) {
    if (auto *message = asTalTextitem(dialog->findItem(QStringLiteral("messageText"))))
        message->setupAsMessageArea();
}

// An undefined number becomes an empty string, so its cell shows blank.
std::string numberText(const PrecisionNumber &n) { return n.isDefined() ? n.text() : std::string(); }

} // namespace

// ---- a dialog of one table ----

class TableGoneWatch : public PairedDataManagerObserver {
public:
    // Closes its dialog when that dialog's table is being deleted. The QPointer becomes null if
    // the dialog is destroyed first, so a late notice does nothing.
    TableGoneWatch(PairedDataManager *manager, TableDialog *dialog)
        : PairedDataManagerObserver(manager), dialog_(dialog) {}
    void tableDeleting(PairedDataTable *table) override {
        if (dialog_ && table == dialog_->table())
            dialog_->close();
    }

private:
    QPointer<TableDialog> dialog_;
};

TableDialog::TableDialog(QWidget *leader) : QorDialog(leader) {}
TableDialog::~TableDialog() = default;

// The old watch is dropped first. A new one is made only when there is both a table and a current
// manager.
void TableDialog::setTable(PairedDataTable *table) {
    link_ = table ? std::make_unique<TableLink>(table) : nullptr;
    watch_.reset();
    if (PairedDataManager *manager = currentPairedDataManager(); table && manager)
        watch_ = std::make_unique<TableGoneWatch>(manager, this);
}

// The clock time of step × minutes within a day, where a whole day shows as 24:00 rather than
// 00:00. For example, step 3 at 30 minutes gives 90, which is "01:30"; step 48 at 30 minutes gives
// 1440, which is "24:00"; and step 0 also gives "24:00". The product is taken in long long so it
// cannot overflow int.
std::string unitHydrographTime(int step, int minutes) {
    const long long total = static_cast<long long>(step) * minutes;
    long long ofDay = total % 1440;
    if (ofDay == 0)
        ofDay = 1440;
    char text[8];
    std::snprintf(text, sizeof text, "%2.2lld:%2.2lld", ofDay / 60, ofDay % 60);
    return text;
}

// ---- new records ----

namespace {

// Interval minutes, in the same order as the popdown entries built from them.
const int kUHIntervals[13] = {1, 2, 3, 4, 5, 6, 10, 15, 20, 30, 60, 120, 180};

// Passes on ok's result, or reports 1 when the dialog is not a new-record dialog.
int newOk(const QString &, plat::kit::CommandContext &c) {
    auto *d = pairedDataDialogsAs<NewPairedDataDialog>(c);
    return d ? d->ok() : 1;
}

int newDescription(const QString &, plat::kit::CommandContext &c) {
    auto *d = pairedDataDialogsAs<NewPairedDataDialog>(c);
    if (!d)
        return 1;
    const bool uh = d->type() == kUnitHydrographTable;
    if (auto *item = asTalTextitem(d->findItem(uh ? QStringLiteral("newUHGraphDescriptionText")
                                                  : QStringLiteral("newSGraphDescriptionText"))))
        openDescriptionEditor(d, item, uh ? "Unit Hydrograph Description :" : "S-graph Description :",
                              uh ? "TAL * Unit Hydrograph Description Editor"
                                 : "TAL * S-graph Description Editor");
    return 1;
}

const plat::kit::CommandEntry kNewTableCommands[] = {
    {"newUHGraphOKButton", newOk},
    {"newSGraphOKButton", newOk},
    {"newUHGraphCancelButton", closePairedDialog<NewPairedDataDialog>},
    {"newSGraphCancelButton", closePairedDialog<NewPairedDataDialog>},
    {"newUHGraphDescContinButton", newDescription},
    {"newSGraphDescContinButton", newDescription},
    {nullptr, nullptr},
};

} // namespace

// A missing popdown (-1) gives 1 minute, positions 0 to 12 index the table, and any later position
// gives 60. For example, position 10 gives 60 and position 11 gives 120.
int NewPairedDataDialog::intervalOfEntry(int position) {
    if (position < 0)
        return 1;
    return position < 13 ? kUHIntervals[position] : 60;
}

// Builds item names under the prefix for this dialog's type, so "IDText" becomes
// "newUHGraphIDText" or "newSGraphIDText".
std::string NewPairedDataDialog::item(const char *suffix) const {
    return std::string(type_ == kUnitHydrographTable ? "newUHGraph" : "newSGraph") + suffix;
}

// Loads the unit hydrograph or S-graph layout and caps the ID at 20 characters. It fills the
// interval popdown with "N min" below an hour and whole hours above that, so 120 shows as "2 hr".
NewPairedDataDialog::NewPairedDataDialog(int type, QWidget *leader) : QorDialog(leader), type_(type) {
    const bool uh = type == kUnitHydrographTable;
    idItem_ = newTalTextitem(this, QString::fromStdString(item("IDText")));
    descItem_ = newTalTextitem(this, QString::fromStdString(item("DescriptionText")));
    const QString layout = uh ? QStringLiteral("newUHRecordDialog") : QStringLiteral("newSGraphDialog");
    loadInit(QStringLiteral("GageDictionary"), layout);
    setObjectName(layout);
    setUpPairedMessageArea(this);
    idItem_->setMaximumLength(20);
    idItem_->setMaxLength(20);
    // The S-graph's texts follow the unit hydrograph's in the help function.
    idItem_->setFieldIndex(uh ? 0 : 2);
    idItem_->setHelpFunction(newUHFieldHelp);
    descItem_->setFieldIndex(uh ? 1 : 3);
    descItem_->setHelpFunction(newUHFieldHelp);
    if (auto *intervals = qobject_cast<QComboBox *>(findItem(QStringLiteral("newUHGraphIntervalPopdown")))) {
        intervals->clear();
        for (int minutes : kUHIntervals)
            intervals->addItem(QString::fromStdString(minutes < 60 ? std::to_string(minutes) + " min"
                                                                   : std::to_string(minutes / 60) + " hr"));
    }
    plat::kit::commandSpace(this, true)->addDictionary(makeCommandDict(kNewTableCommands));
    setDestroyOnClose(true);
}

// Prefills a unique ID from the manager. A unit hydrograph also starts on the first interval and
// on the units option that matches the basin's unit system. The application is told a dialog
// opened, which close() balances.
void NewPairedDataDialog::open() {
    if (!manager_)
        manager_ = currentPairedDataManager();
    showStored(idItem_, manager_ ? manager_->makeUniqueName(type_) : std::string());
    if (type_ == kUnitHydrographTable) {
        setTitle("New Unit Hydrograph Record");
        setItemValue(findItem(QStringLiteral("newUHGraphIDLabel")), QStringLiteral("Unitgraph ID:"));
        if (auto *intervals = qobject_cast<QComboBox *>(findItem(QStringLiteral("newUHGraphIntervalPopdown"))))
            intervals->setCurrentIndex(0);
        if (auto *units = qobject_cast<QComboBox *>(findItem(QStringLiteral("newUHGraphUnitsOptionMenu"))))
            units->setCurrentIndex(basinUnitSystem() == 2 ? 1 : 0);
        setInstanceKey("Unit Hydrograph");
    } else {
        setInstanceKey("S-Graph");
    }
    QorDialog::open();
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
}

void NewPairedDataDialog::close() {
    QorDialog::close();
    if (TalApplication *app = TalApplication::instance())
        app->dialogClosed();
}

// Refuses an empty name and a name already used for this type, posting a note for each; a missing
// manager or a failed add returns null without a note. A unit hydrograph takes its description,
// interval and units. An S-graph is first written with a single 0, 0 pair and then given its
// description. Both record whether an external KST file is used.
PairedDataTable *NewPairedDataDialog::createTable() {
    const bool uh = type_ == kUnitHydrographTable;
    const std::string name = idItem_->text();
    if (name.empty()) {
        postDataNote(uh ? "Unit Hydrograph must have a name.\n Enter a name."
                    : "S-graph must have a name.\n Enter a name.");
        return nullptr;
    }
    if (!manager_)
        return nullptr;
    if (manager_->getTable(name, type_)) {
        postDataNote(uh ? "Duplicate Unit Hydrograph names not allowed.\nChange name."
                    : "Duplicate S-graph names not allowed.\nChange name.");
        return nullptr;
    }
    PairedDataTable *table = manager_->addTable(name, type_);
    if (!table)
        return nullptr;
    auto *external = qobject_cast<QAbstractButton *>(findItem(QString::fromStdString(item("ExternalKSTToggle"))));
    const bool ext = external && external->isChecked();
    if (uh) {
        table->setDescription(descItem_->text());
        auto *intervals = qobject_cast<QComboBox *>(findItem(QStringLiteral("newUHGraphIntervalPopdown")));
        table->setTimeInterval(intervalOfEntry(intervals ? intervals->currentIndex() : -1));
        auto *units = qobject_cast<QComboBox *>(findItem(QStringLiteral("newUHGraphUnitsOptionMenu")));
        table->setUnits(units && units->currentIndex() == 1 ? "cms" : "cfs");
    } else {
        PrecisionNumberArray x(1), y(1);
        x.at(0).set(0.0, -1);
        y.at(0).set(0.0, -1);
        table->writePairedData(x, y);
        table->setDescription(descItem_->text());
    }
    table->setUseExternalKstFile(ext ? 1 : 0);
    return table;
}

// A refused creation returns -1 and keeps the dialog open. With the external toggle checked, the
// KST pathname selection opens for the new table before this dialog closes.
int NewPairedDataDialog::ok() {
    PairedDataTable *table = createTable();
    if (!table)
        return -1;
    auto *external = qobject_cast<QAbstractButton *>(findItem(QString::fromStdString(item("ExternalKSTToggle"))));
    if (external && external->isChecked())
        openGraphKstPathDialog(table);
    close();
    return 1;
}

// ---- the ordinates editor ----

namespace {

// Help text by field index: 0 and 1 for descriptions, 2 for flow, 3 for lag and 4 for unit depth.
// The cells pass these indexes.
const char *graphDataFieldHelp(unsigned index) {
    switch (index) {
    case 0: return "Enter description for Unit Hydrograph";
    case 1: return "Enter description for the S-graph";
    case 2: return "Enter the flow for the Unit Hydrograph";
    case 3: return "Enter the percent of lag";
    case 4: return "Enter the percent of unit depth (between 0.0 and 100.0)";
    default: return "See User's Documentation";
    }
}

// The print entry does nothing. OK, Apply and Plot call the editor's own members.
const plat::kit::CommandEntry kGraphEditorCommands[] = {
    {"graphDataEditorOKButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = pairedDataDialogsAs<GraphDataEditorDialog>(c))
             d->ok();
         return 1;
     }},
    {"graphDataEditorApplyButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = pairedDataDialogsAs<GraphDataEditorDialog>(c))
             d->apply();
         return 1;
     }},
    {"graphDataEditorCancelButton", closePairedDialog<GraphDataEditorDialog>},
    {"graphDataPrintMenu", [](const QString &, plat::kit::CommandContext &) { return 1; }},
    {"graphDataPlotMenu",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = pairedDataDialogsAs<GraphDataEditorDialog>(c))
             d->plot();
         return 1;
     }},
    {"graphDataEditorDescContinButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = pairedDataDialogsAs<GraphDataEditorDialog>(c); d && d->table())
             if (auto *item = asTalTextitem(d->findItem(QStringLiteral("graphDataEditorDescText")))) {
                 const bool uh = d->table()->type() == kUnitHydrographTable;
                 openDescriptionEditor(d, item, uh ? "Unit Hydrograph Description :" : "S-graph Description :",
                                       uh ? "TAL * Unit Hydrograph Description" : "TAL * S-graph Description");
             }
         return 1;
     }},
    {nullptr, nullptr},
};

// Sets titles such as "Flow (cfs)" from the lower-cased units. The widths follow the table's
// width: the editor gives the first column the width of eight W's and the rest, less 24, to the
// second, while the viewer splits the width less 24 evenly. The unit hydrograph's time column is
// never editable, and the viewer edits nothing.
void setUpPairedColumns(TalTable *t, PairedDataTable &table, bool editor) {
    t->setColumnCount(2);
    if (table.type() == kUnitHydrographTable) {
        t->setColumnTitle(0, QStringLiteral("Time"));
        t->setColumnTitle(1, QString::fromStdString("Flow (" + plat::text::lower(table.units()) + ")"));
    } else {
        t->setColumnTitle(0, QStringLiteral("Percent of\nLag"));
        t->setColumnTitle(1, QStringLiteral("Percent of\nUnit Depth"));
    }
    followTableWidth(t, [t, editor] {
        if (editor) {
            const int first = textWidthIn(t, "WWWWWWWW");
            t->setColumnWidth(0, first);
            t->setColumnWidth(1, t->width() - first - 24);
        } else {
            t->setColumnWidth(0, (t->width() - 24) / 2);
            t->setColumnWidth(1, (t->width() - 24) / 2);
        }
    });
    for (int c = 0; c < 2; ++c)
        t->setColumnJustify(c, Qt::AlignCenter);
    const bool uh = table.type() == kUnitHydrographTable;
    setColumnEditing(t, 0, editor && !uh);
    setColumnEditing(t, 1, editor);
}

} // namespace

// The table and text items are made before the layout loads. The ID is read-only because the
// table's name is not edited here.
GraphDataEditorDialog::GraphDataEditorDialog(QWidget *leader) : TableDialog(leader) {
    data_ = newTalTable(this, QStringLiteral("graphDataEditorDataTable"));
    idItem_ = newTalTextitem(this, QStringLiteral("graphDataEditorIDText"));
    descItem_ = newTalTextitem(this, QStringLiteral("graphDataEditorDescText"));
    loadInit(QStringLiteral("GageDictionary"), QStringLiteral("graphDataEditorDialog"));
    setObjectName(QStringLiteral("graphDataEditorDialog"));
    setUpPairedMessageArea(this);
    idItem_->setFieldIndex(0);
    idItem_->setHelpFunction(graphDataFieldHelp);
    idItem_->setReadOnly(true);
    setCategoryFlags(kCategoryAll);
    plat::kit::commandSpace(this, true)->addDictionary(makeCommandDict(kGraphEditorCommands));
    setDestroyOnClose(true);
    resize(440, 520);
}

// A unit hydrograph row gets its derived time from the pattern record's interval, or 60 minutes,
// plus a blank flow. An S-graph row gets two blanks. Finishing an edit in column 1 may add a row.
void GraphDataEditorDialog::writeEmptyRow(int row) {
    if (type_ == kUnitHydrographTable) {
        PairedDataTable *t = table();
        const int minutes = t && t->patternRecord() ? t->patternRecord()->interval() : 60;
        data_->setCell(row, 0, unitHydrographTime(row, minutes));
        data_->setCell(row, 1, "", 2, graphDataFieldHelp);
    } else {
        data_->setCell(row, 0, "", 3, graphDataFieldHelp);
        data_->setCell(row, 1, "", 4, graphDataFieldHelp);
    }
    if (TalTableCell *cell = data_->talCell(row, 1))
        cell->setEndEditHook([](htable *t) {
            if (auto *d = qobject_cast<GraphDataEditorDialog *>(t->window()))
                d->growRows();
        });
}

// Adds a row only when at most one column-1 cell is blank, so editing the last spare row makes
// another. For example, with 8 rows, 7 filled and 1 blank, row 9 is added. growing_ blocks
// re-entry while that row is written.
void GraphDataEditorDialog::growRows() {
    if (growing_)
        return;
    int empty = 0;
    for (int r = 0; r < data_->rowCount(); ++r)
        if (data_->htable::cellText(r, 1).trimmed().isEmpty())
            ++empty;
    if (empty > 1)
        return;
    growing_ = true;
    writeEmptyRow(data_->rowCount());
    growing_ = false;
}

// Needs a table, and takes its type from it. The rows are filled from the stored data, an empty
// S-graph gets a 0.0, 0.0 row, and blank rows are then added up to at least 8, or one spare beyond
// the data when there are more than 7 rows. For example, 3 flows leave rows 3 to 7 blank, and 10
// flows make 11 rows.
void GraphDataEditorDialog::open() {
    PairedDataTable *t = table();
    if (!t)
        return;
    type_ = t->type();
    const bool uh = type_ == kUnitHydrographTable;
    setItemValue(findItem(QStringLiteral("graphDataEditorIDLabel")),
                 uh ? QStringLiteral("Unitgraph ID :") : QStringLiteral("S-graph ID :"));
    descItem_->setFieldIndex(uh ? 0 : 1);
    descItem_->setHelpFunction(graphDataFieldHelp);
    showStored(idItem_, t->name());
    setInstanceKey(t->name());
    showStored(descItem_, t->description());
    setTitle(uh ? "TAL * Unit Hydrograph * " + t->name() : "TAL * S-Graph * " + t->name());
    setUpPairedColumns(data_, *t, true);
    int rows = 0;
    if (uh) {
        PrecisionNumberArray flows;
        const int n = std::max(0, t->readOrdinates(flows));
        for (int i = 0; i < n; ++i) {
            writeEmptyRow(i);
            // Shown pairedDataDialogsAs stored, with the flow's own decimals: a value shown is a
            // value kept.
            data_->setCell(i, 1, numberText(flows.at(i)), 2, graphDataFieldHelp);
        }
        rows = n;
    } else {
        PrecisionNumberArray lag, depth;
        const int n = t->readTable(lag, depth);
        for (int i = 0; i < n; ++i) {
            writeEmptyRow(i);
            data_->setCell(i, 0, numberText(lag.at(i)), 3, graphDataFieldHelp);
            data_->setCell(i, 1, numberText(depth.at(i)), 4, graphDataFieldHelp);
        }
        // A negative count from readTable is treated as zero rows.
        rows = std::max(0, n);
        if (rows == 0) {
            writeEmptyRow(0);
            data_->setCell(0, 0, "0.0", 3, graphDataFieldHelp);
            data_->setCell(0, 1, "0.0", 4, graphDataFieldHelp);
            rows = 1;
        }
    }
    // Sets the grow hook again on the column-1 cell of each filled row, after its values are
    // written.
    for (int r = 0; r < data_->rowCount(); ++r)
        if (TalTableCell *cell = data_->talCell(r, 1))
            cell->setEndEditHook([](htable *table) {
                if (auto *d = qobject_cast<GraphDataEditorDialog *>(table->window()))
                    d->growRows();
            });
    const int total = rows > 7 ? rows + 1 : 8;
    for (int r = rows; r < total; ++r)
        writeEmptyRow(r);
    QorDialog::open();
}

// In rows whose first column is read-only, such as the unit hydrograph's times, only the second
// cell's edit counts.
bool GraphDataEditorDialog::isModified() const {
    if (QorDialog::isModified() || descItem_->isModified())
        return true;
    for (int r = 0; r < data_->rowCount(); ++r) {
        if (data_->effectiveCellReadOnly(r, 0) == 1) {
            if (TalTableCell *cell = data_->talCell(r, 1); cell && cell->isModified())
                return true;
            continue;
        }
        for (int c = 0; c < 2; ++c)
            if (TalTableCell *cell = data_->talCell(r, c); cell && cell->isModified())
                return true;
    }
    return false;
}

// The window close is always ignored here. The dialog closes itself through close() only when
// mayCloseWithEdits agrees.
void GraphDataEditorDialog::closeEvent(QCloseEvent *event) {
    event->ignore();
    if (datadlg::mayCloseWithEdits(this))
        close();
}

void GraphDataEditorDialog::reject() {
    if (datadlg::mayCloseWithEdits(this))
        close();
}

// Returns 1 when there is no table or nothing to store, -1 when storing is refused, and 0 once
// stored. endEdit commits the cell being typed in before anything is read.
int GraphDataEditorDialog::apply() {
    PairedDataTable *t = table();
    if (!t || !isModified())
        return 1;
    data_->endEdit();
    // Every cell is checked before anything is written, and the cells are accepted only with
    // a store that succeeded: a refusal leaves the description, the data and the cells' edits
    // as they were, so that the next OK checks them again.
    const int stored = type_ == kUnitHydrographTable ? storeFlows(*t) : storeCurve(*t);
    if (stored != 0)
        return -1;
    // Reads each editable cell with flag 1 to accept it: column 1 always, and column 0 only for an
    // S-graph.
    for (int r = 0; r < data_->rowCount(); ++r)
        for (int c : {0, 1})
            if (c == 1 || type_ != kUnitHydrographTable)
                data_->cellText(r, c, 1);
    if (descItem_->isModified()) {
        t->setDescription(descItem_->text());
        descItem_->setStoredText(descItem_->text());
        descItem_->setModified(0);
    }
    return 0;
}

// Blank cells are skipped, so the flows are packed. For example, rows "5", "", "7" give flows 5
// and 7 with n = 2. Unreadable text is reported once after the scan, an all-blank table is
// refused, and the flows are written at the pattern record's interval, or 60 minutes.
int GraphDataEditorDialog::storeFlows(PairedDataTable &t) {
    PrecisionNumberArray flows;
    int n = 0;
    bool invalid = false;
    for (int r = 0; r < data_->rowCount(); ++r) {
        const std::string text = data_->cellText(r, 1, 0);
        if (text.empty())
            continue;
        if (flows.at(n++).setText(text) < 0)
            invalid = true;
    }
    if (invalid) {
        postDataNote("Invalid data has been entered.  Please re-check data values.");
        return -1;
    }
    if (n == 0) {
        postDataNote("A unit hydrograph must have at least one flow value.  Please enter data values.");
        return -1;
    }
    const int minutes = t.patternRecord() ? t.patternRecord()->interval() : 60;
    return t.writeOrdinates(minutes, flows) >= 0 ? 0 : -1;
}

// A row with a blank lag is skipped, even when it has a depth. Lag and depth must each rise
// strictly over the previous defined row, and depth may not exceed 100. For example, lags 0, 10,
// 10 are refused at the third row. Ordering and range refusals return at once, while unreadable
// text is reported only after the scan.
int GraphDataEditorDialog::storeCurve(PairedDataTable &t) {
    PrecisionNumberArray lag, depth;
    int n = 0;
    bool invalid = false;
    for (int r = 0; r < data_->rowCount(); ++r) {
        const std::string lagText = data_->cellText(r, 0, 0);
        if (lagText.empty())
            continue;
        if (lag.at(n).setText(lagText) < 0)
            invalid = true;
        else if (n >= 1 && lag.at(n - 1).isDefined() && !(lag.at(n).value() > lag.at(n - 1).value())) {
            postDataNote("Lag time values are not increasing. Please re-check data values.");
            return -1;
        }
        const std::string depthText = data_->cellText(r, 1, 0);
        if (depth.at(n).setText(depthText) < 0) {
            invalid = true;
        } else if (depth.at(n).isDefined()) {
            if (depth.at(n).value() > 100.0) {
                postDataNote("Unit depth value greater than 100 percent not allowed. Please re-check data value.");
                return -1;
            }
            if (n >= 1 && depth.at(n - 1).isDefined() && !(depth.at(n).value() > depth.at(n - 1).value())) {
                postDataNote("Unit depth values are not increasing. Please re-check data values.");
                return -1;
            }
        }
        ++n;
    }
    if (invalid) {
        postDataNote("Invalid data has been entered.  Please re-check data values.");
        return -1;
    }
    return t.writePairedData(lag, depth) >= 0 ? 0 : -1;
}

// A refused apply (-1) keeps the editor open; 0 or 1 closes it.
void GraphDataEditorDialog::ok() {
    if (apply() >= 0)
        close();
}

// Applies first and looks up an open plot of the table with flag 1 whatever the outcome. A new
// plot is opened only when apply was not refused.
void GraphDataEditorDialog::plot() {
    const int result = apply();
    PairedDataTable *t = table();
    if (!t)
        return;
    findOpenDialog("PlotDialog", t->name(), 1);
    if (result >= 0)
        openPairedDataPlot(t);
}

// ---- the table view ----

namespace {

// The print entry does nothing. The description button shows the table's stored description rather
// than the item's text.
const plat::kit::CommandEntry kPairedViewCommands[] = {
    {"gageTSViewPrintButton", [](const QString &, plat::kit::CommandContext &) { return 1; }},
    {"gageTSViewCloseButton", closePairedDialog<PairedDataViewDialog>},
    {"gageDescripButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = pairedDataDialogsAs<PairedDataViewDialog>(c); d && d->table()) {
             const bool uh = d->table()->type() == kUnitHydrographTable;
             openDescriptionViewer(d, "gageTSViewDescText", d->table()->description(),
                                   uh ? "Unit Hydrograph Description :" : "S-graph Description :",
                                   uh ? "TAL * Unit Hydrograph Description" : "TAL * S-graph Description");
         }
         return 1;
     }},
    {nullptr, nullptr},
};

} // namespace

// Both the ID and the description are read-only, since this dialog only shows the table.
PairedDataViewDialog::PairedDataViewDialog(QWidget *leader) : TableDialog(leader) {
    data_ = newTalTable(this, QStringLiteral("gageTSViewContainer"));
    newTalTextitem(this, QStringLiteral("gageTSViewIDText"));
    newTalTextitem(this, QStringLiteral("gageTSViewDescText"));
    loadInit(QStringLiteral("GageDictionary"), QStringLiteral("gageTimeSeriesViewDialog"));
    setObjectName(QStringLiteral("gageTimeSeriesViewDialog"));
    setUpPairedMessageArea(this);
    for (const char *name : {"gageTSViewIDText", "gageTSViewDescText"})
        if (auto *item = asTalTextitem(findItem(QString::fromUtf8(name))))
            item->setReadOnly(true);
    setCategoryFlags(kCategoryAll);
    plat::kit::commandSpace(this, true)->addDictionary(makeCommandDict(kPairedViewCommands));
    setDestroyOnClose(true);
    resize(440, 500);
}

// Fills the rows once from the stored data. Unit hydrograph times use the pattern record's
// interval, or 60 minutes, and an S-graph with no rows shows a single 0.0, 0.0 pair.
void PairedDataViewDialog::open() {
    PairedDataTable *t = table();
    if (!t)
        return;
    const bool uh = t->type() == kUnitHydrographTable;
    setItemValue(findItem(QStringLiteral("gageIdLabel")), uh ? QStringLiteral("Unitgraph ID :")
                                                             : QStringLiteral("S-graph ID :"));
    showStored(asTalTextitem(findItem(QStringLiteral("gageTSViewIDText"))), t->name());
    setInstanceKey(t->name());
    showStored(asTalTextitem(findItem(QStringLiteral("gageTSViewDescText"))), t->description());
    setTitle((uh ? "TAL * Unit Hydrograph Table * " : "TAL * S-Graph Table * ") + t->name());
    setUpPairedColumns(data_, *t, false);
    if (uh) {
        PrecisionNumberArray flows;
        const int n = std::max(0, t->readOrdinates(flows));
        const int minutes = t->patternRecord() ? t->patternRecord()->interval() : 60;
        for (int i = 0; i < n; ++i) {
            data_->setCell(i, 0, unitHydrographTime(i, minutes));
            data_->setCell(i, 1, numberText(flows.at(i)));
        }
    } else {
        PrecisionNumberArray lag, depth;
        const int n = t->readTable(lag, depth);
        for (int i = 0; i < n; ++i) {
            data_->setCell(i, 0, numberText(lag.at(i)));
            data_->setCell(i, 1, numberText(depth.at(i)));
        }
        if (n <= 0) {
            data_->setCell(0, 0, "0.0");
            data_->setCell(0, 1, "0.0");
        }
    }
    QorDialog::open();
}

// ---- storage files and pathnames ----

namespace {

// Casts to QorDialog, so the close works for any dialog using this dictionary.
const plat::kit::CommandEntry kPairedPathCommands[] = {
    {"gageFilePathnameCloseButton", closePairedDialog<QorDialog>},
    {nullptr, nullptr},
};

} // namespace

// Refills the list when a table of its type comes or goes; forgets the manager when it goes.
class PairedDataPathnameListDialog::Watch : public PairedDataManagerObserver {
public:
    Watch(PairedDataManager *manager, PairedDataPathnameListDialog *dialog)
        : PairedDataManagerObserver(manager), dialog_(dialog) {}
    void tableAdded(PairedDataTable *table) override {
        if (dialog_ && table && table->type() == dialog_->type_)
            dialog_->fillRows();
    }
    // The leaving table is still listed by the manager, so it is passed along to be skipped.
    void tableDeleting(PairedDataTable *table) override {
        if (dialog_ && table && table->type() == dialog_->type_)
            dialog_->fillRows(table);
    }
    // Once the manager is gone the dialog forgets it, and the refill leaves the list empty.
    void componentDestroyed() override {
        if (!dialog_)
            return;
        dialog_->manager_ = nullptr;
        dialog_->fillRows();
    }

private:
    QPointer<PairedDataPathnameListDialog> dialog_;
};

PairedDataPathnameListDialog::~PairedDataPathnameListDialog() = default;

// Either toggle changing re-runs showColumns, so the pathname parts and the file column swap.
PairedDataPathnameListDialog::PairedDataPathnameListDialog(QWidget *leader) : QorDialog(leader) {
    table_ = newHtable(this, QStringLiteral("gageFilePathnameTable"));
    loadInit(QStringLiteral("GageDictionary"), QStringLiteral("gageFilePathnameDialog"));
    setObjectName(QStringLiteral("gageFilePathnameDialog"));
    plat::kit::commandSpace(this, true)->addDictionary(makeCommandDict(kPairedPathCommands));
    for (const char *name : {"gagePathnameToggle", "gageFileNameToggle"})
        if (auto *toggle = qobject_cast<QAbstractButton *>(findItem(QString::fromUtf8(name))))
            connect(toggle, &QAbstractButton::toggled, this, [this] { showColumns(); });
    setDestroyOnClose(true);
    resize(700, 360);
}

// Splits the width less 24 into seven units: 2 for the ID, 1 for each of the five parts and 5 for
// the file. One set is then hidden, so seven units show either way. For example, a width of 724
// gives units of 100, showing 200 + 500 either way.
void PairedDataPathnameListDialog::showColumns() {
    const int u = (table_->width() - 24) / 7;
    table_->setColumnWidth(0, 2 * u);
    for (int c = 1; c <= 5; ++c)
        table_->setColumnWidth(c, u);
    table_->setColumnWidth(6, 5 * u);
    auto *pathnames = qobject_cast<QAbstractButton *>(findItem(QStringLiteral("gagePathnameToggle")));
    if (pathnames && pathnames->isChecked())
        table_->setColumnWidth(6, 0);
    else
        for (int c = 1; c <= 5; ++c)
            table_->setColumnWidth(c, 0);
}

// Columns are set up on every open. The Pathname group is added only when no group exists, so
// reopening adds none. The watch is remade for the current manager before the rows are filled.
void PairedDataPathnameListDialog::open() {
    if (!manager_)
        manager_ = currentPairedDataManager();
    setInstanceKey(PairedDataTable::typeName(type_));
    setTitle("TAL * Graph File/Pathname List");
    table_->setColumnCount(7);
    const char *titles[7] = {"Table ID", "A", "B", "C", "E", "F", "File Name"};
    for (int c = 0; c < 7; ++c) {
        table_->setColumnTitle(c, QString::fromUtf8(titles[c]));
        table_->setColumnJustify(c, Qt::AlignLeft | Qt::AlignVCenter);
        table_->setColumnEditor(c, newHtableTextCell(table_));
        table_->setColumnReadOnly(c, 1);
        table_->setColumnBackground(c, readOnlyColour());
    }
    if (table_->columnGroups().empty())
        table_->addColumnGroup({1, 5, 1, QStringLiteral("Pathname")});
    followTableWidth(table_, [this] { showColumns(); });
    watch_.reset();
    if (manager_)
        watch_ = std::make_unique<Watch>(manager_, this);
    fillRows();
    QorDialog::open();
}

// Clears the rows and lists every table of the dialog's type except the leaving one. Each pathname
// is cut from offset 1 at successive slashes for up to six parts, stopping early when a slash is
// missing. For example, "/A/B/C/D/E/F/" fills columns 1 to 5 with A, B, C, E and F.
void PairedDataPathnameListDialog::fillRows(const PairedDataTable *leaving) {
    table_->setRowCount(0);
    std::string text;
    if (const PairedDataTableList *list = manager_ ? manager_->tablesOfType(type_, text) : nullptr)
        for (const auto &t : *list) {
            if (t.get() == leaving)
                continue;
            const int row = table_->rowCount();
            table_->setCellText(row, 0, QString::fromStdString(t->name()));
            // Parts A, B, C, E and F of the pathname (D is skipped).
            const std::string path = t->getKstPathname();
            std::size_t at = path.empty() ? std::string::npos : 1;
            int column = 1;
            for (int part = 0; part < 6 && at != std::string::npos; ++part) {
                const std::size_t next = path.find('/', at);
                if (next == std::string::npos)
                    break;
                if (part != 3)
                    table_->setCellText(row, column++, QString::fromStdString(path.substr(at, next - at)));
                at = next + 1;
            }
            table_->setCellText(row, 6, QString::fromStdString(t->getKstFileName()));
        }
}

// ---- the plot of a table ----

void openPairedDataPlot(PairedDataTable *table) {
    // Plots in unit system 2 only when the application reports 2; otherwise it uses 1, including
    // when there is no application.
    if (!table)
        return;
    // The one plot of a table is the graphs' own: an open one is raised.
    TalApplication *app = TalApplication::instance();
    viewPairedDataPlot(table->name(), table->type(), app && app->unitSystem() == 2 ? 2 : 1);
}

} // namespace tal
