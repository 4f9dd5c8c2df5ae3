// The gage and paired-data managers.
#include "tal/editors/data/DataListDialog.h"

#include "platform/kit/Notices.h"
#include "tal/core/Messages.h"
#include "tal/editors/data/GageDialogs.h"
#include "tal/editors/data/KstPathDialog.h"
#include "tal/editors/data/PairedDataDialogs.h"
#include "tal/paireddata/PairedDataManager.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QAction>
#include <QMenu>

namespace tal {

namespace {

// The cast yields null when the command comes from a dialog that is not a DataListDialog; every
// entry below then does nothing.
DataListDialog *listOf(const plat::kit::CommandContext &c) {
    return qobject_cast<DataListDialog *>(c.dialog);
}

// The member to call is a template argument, so each table entry is an ordinary function. Each
// entry returns 1 whether or not a list dialog was found.
template <void (DataListDialog::*Command)()>
int run(const QString &, plat::kit::CommandContext &c) {
    if (DataListDialog *d = listOf(c))
        (d->*Command)();
    return 1;
}

// The table ends with the null entry. The close menu item and the close button both reach the
// virtual close, which applies typed descriptions and writes the data before the window goes.
const plat::kit::CommandEntry kListCommands[] = {
    {"gageListEditGageData", run<&DataListDialog::editData>},
    {"gageListEditSourceData", run<&DataListDialog::editSource>},
    {"gageListEditLatLon", run<&DataListDialog::editLocations>},
    {"gageListAddGage", run<&DataListDialog::addItem>},
    {"gageListDeleteGage", run<&DataListDialog::deleteItem>},
    {"gageListViewGraph", run<&DataListDialog::viewGraph>},
    {"gageListViewTable", run<&DataListDialog::viewTable>},
    {"gageListViewPathnames", run<&DataListDialog::viewPathnames>},
    {"gageListCloseMenu", [](const QString &, plat::kit::CommandContext &c) {
         if (DataListDialog *d = listOf(c))
             d->close();
         return 1;
     }},
    {"gageListCloseButton", [](const QString &, plat::kit::CommandContext &c) {
         if (DataListDialog *d = listOf(c))
             d->close();
         return 1;
     }},
    {nullptr, nullptr},
};

// Runs the delete confirmation with its label; true when answered Ok or Apply.
bool confirmDelete(QWidget *over, const std::string &title, const std::string &label,
                   bool replaceLabel, const std::string &name) {
    // When the confirmation cannot be loaded, false is returned and nothing is deleted.
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("GageDictionary"),
                                                  QStringLiteral("gageDeleteConfirm"), over);
    if (!confirm)
        return false;
    // With replaceLabel the caller's label is used; otherwise the dialog's own "gageDeleteLabel"
    // text is kept. Only the first "%name%" is replaced, and 6 is its length. For example,
    // "Reference to Gage %name% will be deleted." with the name G1 becomes "Reference to Gage G1
    // will be deleted."
    QString text = replaceLabel ? QString::fromStdString(label)
                                : confirm->labelText(QStringLiteral("gageDeleteLabel"));
    const int at = text.indexOf(QStringLiteral("%name%"));
    if (at >= 0)
        text.replace(at, 6, QString::fromStdString(name));
    confirm->setLabelText(QStringLiteral("gageDeleteLabel"), text);
    confirm->setWindowTitle(QString::fromStdString(title));
    const QString answer = confirm->run();
    return answer == QStringLiteral("Ok") || answer == QStringLiteral("Apply");
}

} // namespace

// ---- the shared window ----

DataListDialog::DataListDialog(QWidget *leader) : QorDialog(leader) {
    table_ = newTalTable(this, QStringLiteral("gageListTable"));
    fileItem_ = newTalTextitem(this, QStringLiteral("gageListFileText"));
    pathItem_ = newTalTextitem(this, QStringLiteral("gageListPathText"));
    loadInit(QStringLiteral("GageDictionary"), QStringLiteral("gageListDialog"));
    fileItem_->setReadOnly(true);
    pathItem_->setReadOnly(true);
    if (QAction *separator = dialogAction(this, "secondSeparator"))
        separator->setSeparator(true);
    if (auto *message = asTalTextitem(findItem(QStringLiteral("messageText"))))
        message->setupAsMessageArea();
    plat::kit::commandSpace(this, true)->addDictionary(makeCommandDict(kListCommands));
    setCategoryFlags(kCategoryGage);
    setDestroyOnClose(true);
    // Selection notices with a negative row, meaning no row, are ignored, so the file and path
    // texts stay as they were.
    connect(table_, &htable::selectionNotified, this, [this](int row, int) {
        if (row >= 0)
            rowSelected(row);
    });
    resize(560, 420);
}

// The two edit commands always take opposite states: data editing for items held in the project,
// and source editing for the others.
void DataListDialog::setEditMenu(bool dataCommandsOn) {
    plat::kit::CommandSpace *space = commandSpace();
    space->setCommandEnabled(QStringLiteral("gageListEditGageData"), dataCommandsOn);
    space->setCommandEnabled(QStringLiteral("gageListEditSourceData"), !dataCommandsOn);
}

std::string DataListDialog::selectedName() {
    // The cell edit in progress is ended before the selection is read, so a typed cell is
    // committed first.
    table_->endEdit();
    const int row = selectedRow(table_);
    // An empty name means no selection; every caller treats it that way.
    return row < 0 ? std::string() : table_->cellText(row, 0, 0);
}

void DataListDialog::selectRow(int row) {
    // rowSelected is called directly after the selection is set, so the file and path texts and
    // the edit menu follow the new row.
    table_->selectCell(row, descriptionColumn());
    rowSelected(row);
}

bool DataListDialog::isModified() const {
    return !modifiedDescriptions().empty();
}

std::vector<std::pair<int, std::string>> DataListDialog::modifiedDescriptions() const {
    std::vector<std::pair<int, std::string>> rows;
    // The description is always the last column: column 2 for gages and unit hydrographs, and
    // column 1 for S-graphs. Only that column's modified flag counts as an edit, so isModified
    // ignores every other cell.
    const int column = table_->columnCount() - 1;
    for (int r = 0; r < table_->rowCount(); ++r)
        if (TalTableCell *cell = table_->talCell(r, column); cell && cell->isModified())
            rows.emplace_back(r, table_->cellText(r, 0, 0));
    return rows;
}

void DataListDialog::writeRow(int row, const std::vector<std::string> &texts) {
    // Writing at the row count appends a row, and only as many columns as there are texts are set.
    for (int c = 0; c < static_cast<int>(texts.size()); ++c)
        table_->setCell(row, c, texts[static_cast<std::size_t>(c)]);
}

bool DataListDialog::appendRow(const std::vector<std::string> &texts) {
    // A duplicate name is refused, and the caller then makes no link. This keeps at most one row,
    // and one link, for each name; texts must not be empty.
    if (findRowByName(table_, texts.front()) >= 0)
        return false;
    writeRow(table_->rowCount(), texts);
    return true;
}

void DataListDialog::removeRow(const std::string &name) {
    const int row = findRowByName(table_, name);
    if (row < 0)
        return;
    // When the removed row was the selected one, the selection and the file and path texts are
    // cleared, so they never show a removed item.
    const bool wasSelected = selectedRow(table_) == row;
    tal::removeRow(table_, row);
    if (wasSelected) {
        table_->clearCellSelection();
        setSelectedTexts("", "");
    }
}

void DataListDialog::setSelectedTexts(const std::string &file, const std::string &path) {
    // Both texts are stored as unmodified, so showing them never counts as an edit.
    showStored(fileItem_, file);
    showStored(pathItem_, path);
}

// ---- gages ----

GageListDialog::GageListDialog(QWidget *leader) : DataListDialog(leader) {
    setObjectName(QStringLiteral("gageListDialog"));
}

GageListDialog::~GageListDialog() = default;

// Only remembered here; the manager link is made in open, and until then manager() returns this
// pending pointer.
void GageListDialog::setManager(GageManager *manager) { pendingManager_ = manager; }

GageManager *GageListDialog::manager() const {
    return managerLink_ ? managerLink_->manager() : pendingManager_;
}

void GageListDialog::open() {
    // A manager given through setManager wins over the current one.
    GageManager *gages = pendingManager_ ? pendingManager_ : currentGageManager();
    const bool flow = gageType_ == kFlowGage;
    setTitle(flow ? "TAL * Discharge Gage Manager" : "TAL * Precipitation Gage Manager");
    // For discharge gages the location command is disabled.
    if (flow)
        commandSpace()->setCommandEnabled(QStringLiteral("gageListEditLatLon"), false);
    // The instance key is per gage type, so a flow manager and a precipitation manager can be open
    // together.
    setInstanceKey(gageKey(gageType_));
    if (gages) {
        managerLink_ = std::make_unique<GageManagerLink>(gages);
        // Both callbacks filter by the dialog's gage type, so a precipitation manager ignores flow
        // gages that come and go.
        managerLink_->onAdded = [this](Gage *gage) {
            if (gage->type() == gageType_)
                addGageRow(gage);
        };
        managerLink_->onDeleted = [this](Gage *gage) {
            if (gage->type() == gageType_)
                gageDeleted(gage);
        };
    }
    TalTable *t = table();
    t->setColumnCount(3);
    t->setColumnTitle(0, QStringLiteral("Gage ID"));
    t->setColumnTitle(1, QStringLiteral("Time\nInterval"));
    t->setColumnTitle(2, QStringLiteral("Description"));
    // The widths split the table width minus 24 in sixths (2, 1, 3). For example, a width of 624
    // gives w = 600 and columns of 200, 100 and 300; with integer division, w = 605 gives the same
    // widths and leaves 5 pixels unassigned.
    followTableWidth(t, [t] {
        const int w = t->width() - 24;
        t->setColumnWidth(0, w / 6 * 2);
        t->setColumnWidth(1, w / 6);
        t->setColumnWidth(2, w / 6 * 3);
    });
    t->setColumnJustify(1, Qt::AlignCenter);
    setColumnEditing(t, 0, false);
    setColumnEditing(t, 1, false);
    setColumnEditing(t, 2, true);
    const GageList *list = gages ? (flow ? &gages->flowGages() : &gages->precipitationGages())
                                 : nullptr;
    if (list)
        for (const auto &gage : *list)
            addGageRow(gage.get());
    if (list && !list->empty()) {
        t->clearCellSelection();
        t->selectCell(0, 2);
        // The first row is selected, and the edit menu follows the first gage.
        setEditMenu(list->front()->localToProject() == 1);
    }
    QorDialog::open();
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
    // With a manager but no gages of the type, the new-gage dialog opens right after the manager
    // window.
    if (list && list->empty())
        addItem();
}

void GageListDialog::addGageRow(Gage *gage) {
    // The columns are the name, part E of the record pathname, and the description. A refused
    // duplicate gets no link.
    if (!appendRow({gage->name(), gage->record().partE(), gage->description()}))
        return;
    // The callbacks capture the raw link, which lives as long as its entry in rowLinks_. Each
    // callback checks the gage first, since that pointer is null once the gage is gone, and then
    // finds the row by name again, because rows shift when others are removed.
    auto link = std::make_unique<GageLink>(gage);
    GageLink *raw = link.get();
    link->onDescription = [this, raw](const std::string &text) {
        if (!raw->gage())
            return;
        const int row = findRowByName(table(), raw->gage()->name());
        if (row >= 0)
            table()->setCell(row, 2, text);
    };
    link->onPathname = [this, raw](const std::string &pathname) {
        if (!raw->gage())
            return;
        const int row = findRowByName(table(), raw->gage()->name());
        if (row < 0)
            return;
        // A new pathname reaches the path text only when this gage's row is selected. The interval
        // column always takes the new part E.
        if (row == selectedRow(table()))
            showStored(pathItem(), pathname);
        table()->setCell(row, 1, raw->gage()->record().partE());
    };
    link->onInterval = [this, raw](int) {
        if (!raw->gage())
            return;
        const int row = findRowByName(table(), raw->gage()->name());
        if (row >= 0)
            table()->setCell(row, 1, raw->gage()->record().partE());
    };
    rowLinks_.push_back(std::move(link));
}

void GageListDialog::gageDeleted(Gage *gage) {
    removeRow(gage->name());
    // The row goes first, then every link that follows this gage.
    std::erase_if(rowLinks_, [gage](const auto &link) { return link->gage() == gage; });
}

void GageListDialog::rowSelected(int row) {
    GageManager *gages = manager();
    // The gage is found by the row's column 0 name and the dialog's gage type.
    Gage *gage = gages ? gages->findGage(table()->cellText(row, 0, 0), gageType_) : nullptr;
    if (!gage)
        return;
    const std::string file = gage->record().fileName();
    // A KST file that cannot be opened posts an error, but the file and path texts and the menu
    // still change to this gage.
    if (gage->openKstFile(file) != 0)
        postMessage1("Cannot open KST file for gage %s", gage->name(), kSeverityError,
                     kMessageList);
    setSelectedTexts(file, gage->record().pathname());
    setEditMenu(gage->localToProject() == 1);
}

Gage *GageListDialog::selectedGage(const char *notice) {
    const std::string name = selectedName();
    GageManager *gages = manager();
    // An empty name or a missing manager gives null; the notice is posted only when one is passed.
    Gage *gage = name.empty() || !gages ? nullptr : gages->findGage(name, gageType_);
    if (!gage && notice)
        postDataNote(notice);
    return gage;
}

void GageListDialog::editData() {
    if (Gage *gage = selectedGage("Select gage before editing gage data."))
        openTimeWindowDialog(gage, TimeWindowDialog::kEdit);
}

void GageListDialog::editSource() {
    if (Gage *gage = selectedGage("Select gage before editing gage data."))
        openGageKstPathDialog(gage);
}

void GageListDialog::editLocations() {
    if (findOpenDialog("gageLocationDialog", gageKey(gageType_), 0))
        return;
    auto *dialog = new GageLocationDialog;
    dialog->setManager(manager());
    dialog->setGageType(gageType_);
    dialog->open();
}

void GageListDialog::addItem() {
    if (findOpenDialog("newGageRecordDialog", gageKey(gageType_), 0))
        return;
    auto *dialog = new NewGageRecordDialog;
    dialog->setManager(manager());
    dialog->setGageType(gageType_);
    dialog->open();
}

void GageListDialog::deleteItem() {
    // With no selection, delete does nothing and posts no notice.
    if (selectedName().empty())
        return;
    Gage *gage = selectedGage(nullptr);
    if (!gage) {
        postMessage1("Could not delete gage %s", selectedName(), kSeverityNote, kMessageNotice);
        return;
    }
    const std::string name = gage->name();
    // Gages not local to the project are confirmed with the "Reference to Gage …" label; local
    // ones keep the dialog's own label.
    const bool external = gage->localToProject() != 1;
    if (confirmDelete(this, "Delete Gage", "Reference to Gage %name% will be deleted.", external,
                      name))
        manager()->deleteGage(name, gageType_);
}

void GageListDialog::viewGraph() {
    if (Gage *gage = selectedGage("Select gage before plotting gage data."))
        openTimeWindowDialog(gage, TimeWindowDialog::kGraph);
}

void GageListDialog::viewTable() {
    if (Gage *gage = selectedGage("Select gage before plotting gage data."))
        openTimeWindowDialog(gage, TimeWindowDialog::kTable);
}

void GageListDialog::viewPathnames() {
    if (findOpenDialog("gageFilePathnameDialog", gageKey(gageType_), 0))
        return;
    auto *dialog = new GageFilePathnameDialog;
    dialog->setManager(manager());
    dialog->setGageType(gageType_);
    dialog->open();
}

// Every modified description is tried, even after a failure. The result is -1 when any row's item
// was missing and 0 otherwise; a failed row keeps its modified flag, so a later apply tries it
// again.
int DataListDialog::applyDescriptions(
    const char *missingNotice,
    const std::function<bool(const std::string &name, const std::string &text)> &setOne) {
    table_->endEdit();
    int result = 0;
    for (const auto &[row, name] : modifiedDescriptions()) {
        // The cell is accepted only once its item has taken the text.
        if (!setOne(name, table_->cellText(row, descriptionColumn(), 0))) {
            // A row whose item went away by another way than this window: say so, keep the row.
            postMessage1(missingNotice, name, kSeverityNote, kMessageNotice);
            result = -1;
            continue;
        }
        table_->cellText(row, descriptionColumn(), 1);
    }
    return result;
}

int GageListDialog::applyGageDescriptions() {
    GageManager *gages = manager();
    return applyDescriptions("No gage named %s; its description was not applied.",
                             [&](const std::string &name, const std::string &text) {
                                 // The setter reports success only when a gage of that name and
                                 // type exists.
                                 Gage *gage = gages ? gages->findGage(name, gageType_) : nullptr;
                                 if (gage)
                                     gage->setDescription(text);
                                 return gage != nullptr;
                             });
}

// Apply only sets descriptions; the gage file is written on close.
int GageListDialog::applyChanges() {
    applyGageDescriptions();
    return 0;
}

void GageListDialog::close() {
    // In order: typed descriptions are applied, the gage file is written, and then the row and
    // manager links are dropped before the base close, so no gage notice reaches the window once
    // it has closed.
    applyGageDescriptions();
    writeGageFile(manager());
    rowLinks_.clear();
    managerLink_.reset();
    QorDialog::close();
    if (TalApplication *app = TalApplication::instance())
        app->dialogClosed();
}

// ---- unit hydrographs and S-graphs ----

class PairedDataListDialog::ManagerWatch : public PairedDataEditorObserver {
public:
    ManagerWatch(PairedDataListDialog *dialog, PairedDataManager *manager)
        : PairedDataEditorObserver(dialog, manager) {}
    void tableAdded(PairedDataTable *table) override {
        // The notice is passed on only when the dialog is still there and the table is of the
        // dialog's type.
        if (auto *d = dialogAs<PairedDataListDialog>(); d && table->type() == d->type())
            d->addTableRow(table);
    }
    void tableDeleting(PairedDataTable *table) override {
        if (auto *d = dialogAs<PairedDataListDialog>(); d && table->type() == d->type())
            d->tableDeleting(table);
    }
};

PairedDataListDialog::PairedDataListDialog(QWidget *leader) : DataListDialog(leader) {
    // The same object name as the gage list is used, but with every category flag.
    setObjectName(QStringLiteral("gageListDialog"));
    setCategoryFlags(kCategoryAll);
}

PairedDataListDialog::~PairedDataListDialog() {
    // The row links go before the manager watch.
    rowLinks_.clear();
    managerWatch_.reset();
}

PairedDataManager *PairedDataListDialog::manager() const {
    // Once open, the watched manager is returned; before open, the pending one.
    return managerWatch_ ? managerWatch_->subject() : pendingManager_;
}

std::string PairedDataListDialog::intervalText(int minutes) {
    // For example, 1 gives "1 minute", 15 gives "15 minutes", 60 gives "1 hour" and 120 gives "2
    // hours". Hours come from integer division of the minutes.
    if (minutes == 1)
        return "1 minute";
    if (minutes < 60)
        return std::to_string(minutes) + " minutes";
    if (minutes == 60)
        return "1 hour";
    return std::to_string(minutes / 60) + " hours";
}

std::vector<std::string> PairedDataListDialog::rowTexts(PairedDataTable *table) {
    // S-graph rows have two columns and unit-hydrograph rows three. A missing pattern record, or
    // an interval of 0 or less, leaves the interval cell empty.
    if (type_ == kSGraphTable)
        return {table->name(), table->description()};
    const int minutes = table->patternRecord() ? table->patternRecord()->interval() : 0;
    return {table->name(), minutes > 0 ? intervalText(minutes) : std::string(),
            table->description()};
}

void PairedDataListDialog::open() {
    // A manager given through setManager wins over the current one; with neither, no watch is
    // made.
    PairedDataManager *tables = pendingManager_ ? pendingManager_ : currentPairedDataManager();
    if (tables)
        managerWatch_ = std::make_unique<ManagerWatch>(this, tables);
    // Paired data has no locations, so the location command and its separator are hidden.
    if (QAction *latLon = dialogAction(this, "gageListEditLatLon"))
        latLon->setVisible(false);
    if (QAction *separator = dialogAction(this, "secondSeparator"))
        separator->setVisible(false);
    const bool uh = type_ == kUnitHydrographTable;
    setTitle(uh ? "TAL * Unit Hydrograph Manager" : "TAL * S-Graph Manager");
    // Each command's text is picked by type: index 0 for unit hydrographs and index 1 for
    // S-graphs.
    const char *labels[3][2] = {{"Unit Hydrograph Data", "S-Graph Data"},
                                {"Add Unit Hydrograph", "Add S-Graph"},
                                {"Delete Unit Hydrograph", "Delete S-Graph"}};
    const char *items[3] = {"gageListEditGageData", "gageListAddGage", "gageListDeleteGage"};
    for (int i = 0; i < 3; ++i)
        if (QAction *a = dialogAction(this, items[i]))
            a->setText(QString::fromUtf8(labels[i][uh ? 0 : 1]));
    setInstanceKey(pairedDataKey(type_));
    TalTable *t = table();
    if (uh) {
        t->setColumnCount(3);
        t->setColumnTitle(0, QStringLiteral("Unit Hydrograph ID"));
        t->setColumnTitle(1, QStringLiteral("Time\nInterval"));
        t->setColumnTitle(2, QStringLiteral("Description"));
        t->setColumnJustify(1, Qt::AlignCenter);
        // The interval column exists only for unit hydrographs, and it is read-only.
        setColumnEditing(t, 1, false);
    } else {
        t->setColumnCount(2);
        t->setColumnTitle(0, QStringLiteral("S-Graph ID"));
        t->setColumnTitle(1, QStringLiteral("Description"));
    }
    // S-graph widths split into thirds (1, 2); for example, a width of 624 gives w = 600 and
    // columns of 200 and 400.
    followTableWidth(t, [t, uh] {
        const int w = t->width() - 24;
        if (uh) {
            t->setColumnWidth(0, w / 6 * 2);
            t->setColumnWidth(1, w / 6);
            t->setColumnWidth(2, w / 6 * 3);
        } else {
            t->setColumnWidth(0, w / 3);
            t->setColumnWidth(1, w / 3 * 2);
        }
    });
    setColumnEditing(t, 0, false);
    setColumnEditing(t, descriptionColumn(), true);
    std::string text;
    // tablesOfType also fills a text that is not used here.
    const PairedDataTableList *list = tables ? tables->tablesOfType(type_, text) : nullptr;
    if (list)
        for (const auto &table : *list)
            addTableRow(table.get());
    if (list && !list->empty()) {
        t->clearCellSelection();
        t->selectCell(0, descriptionColumn());
        // The first table's source decides the menu: data editing when it does not use an external
        // KST file.
        setEditMenu(list->front()->useExternalKstFile() != 1);
    }
    QorDialog::open();
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
    // With a manager but no tables of the type, the new-record dialog opens right after the
    // window.
    if (list && list->empty())
        openNewRecord();
}

void PairedDataListDialog::addTableRow(PairedDataTable *added) {
    if (!appendRow(rowTexts(added)))
        return;
    auto link = std::make_unique<TableLink>(added);
    TableLink *raw = link.get();
    // The row is looked up by the table's current name on each call; once the table is gone, it
    // gives -1 and the callbacks do nothing.
    auto rowOf = [this, raw] {
        return raw->table() ? findRowByName(this->table(), raw->table()->name()) : -1;
    };
    link->onDescription = [this, rowOf](const std::string &text) {
        if (const int row = rowOf(); row >= 0)
            table()->setCell(row, descriptionColumn(), text);
    };
    link->onFile = [this, rowOf](const std::string &text) {
        // File and pathname changes reach the texts only when the table's row is selected.
        if (const int row = rowOf(); row >= 0 && row == selectedRow(table()))
            showStored(fileItem(), text);
    };
    link->onPathname = [this, rowOf](const std::string &text) {
        if (const int row = rowOf(); row >= 0 && row == selectedRow(table()))
            showStored(pathItem(), text);
    };
    link->onInterval = [this, rowOf, raw](int) {
        // Only unit-hydrograph rows have an interval column; element 1 of rowTexts is its text.
        if (const int row = rowOf(); row >= 0 && type_ == kUnitHydrographTable)
            table()->setCell(row, 1, rowTexts(raw->table())[1]);
    };
    rowLinks_.push_back(std::move(link));
}

void PairedDataListDialog::tableDeleting(PairedDataTable *table) {
    removeRow(table->name());
    // The row goes first, then every link that follows this table.
    std::erase_if(rowLinks_, [table](const auto &link) { return link->table() == table; });
}

void PairedDataListDialog::rowSelected(int row) {
    PairedDataManager *tables = manager();
    PairedDataTable *table =
        tables ? tables->getTable(this->table()->cellText(row, 0, 0), type_) : nullptr;
    if (!table)
        return;
    // Both texts are stored as unmodified, and the menu follows the table's source as in open.
    setSelectedTexts(table->getKstFileName(), table->getKstPathname());
    setEditMenu(table->useExternalKstFile() != 1);
}

PairedDataTable *PairedDataListDialog::selectedTable(const char *notice) {
    const std::string name = selectedName();
    PairedDataManager *tables = manager();
    PairedDataTable *table = name.empty() || !tables ? nullptr : tables->getTable(name, type_);
    if (!table && notice)
        postDataNote(notice);
    return table;
}

void PairedDataListDialog::openNewRecord() {
    if (type_ == kSGraphTable) {
        if (findOpenDialog("newSGraphDialog", "S-Graph", 0))
            return;
        auto *dialog = new NewSGraphDialog;
        dialog->setManager(manager());
        dialog->open();
    } else {
        if (findOpenDialog("newUHRecordDialog", "Unit Hydrograph", 0))
            return;
        auto *dialog = new NewUHRecordDialog;
        dialog->setManager(manager());
        dialog->open();
    }
}

void PairedDataListDialog::editData() {
    PairedDataTable *table = selectedTable("Select paired data table to edit.");
    // Only one data editor opens per table name.
    if (!table || findOpenDialog("graphDataEditorDialog", table->name(), 0))
        return;
    auto *editor = new GraphDataEditorDialog;
    editor->setTable(table);
    editor->open();
}

void PairedDataListDialog::editSource() {
    if (PairedDataTable *table = selectedTable("Select paired data table to edit."))
        openGraphKstPathDialog(table);
}

void PairedDataListDialog::addItem() { openNewRecord(); }

void PairedDataListDialog::deleteItem() {
    if (selectedName().empty())
        return;
    PairedDataTable *table = selectedTable(nullptr);
    // When no table of the selected name is found, the manager is still asked to delete that name,
    // without confirmation.
    if (!table) {
        manager()->deleteTable(selectedName(), type_);
        return;
    }
    const bool uh = type_ == kUnitHydrographTable;
    const std::string name = table->name();
    // For example, an external unit hydrograph U1 gives "Reference to Unit Hydrograph U1 will be
    // deleted.", and a project S-graph S1 gives "Data for S-Graph S1 will be deleted."; the label
    // holds no "%name%" to replace.
    const std::string label = std::string(table->useExternalKstFile() == 1 ? "Reference to "
                                                                           : "Data for ") +
                              (uh ? "Unit Hydrograph " : "S-Graph ") + name + " will be deleted.";
    if (confirmDelete(this, uh ? "Delete Unit Hydrograph" : "Delete S-Graph", label, true, name))
        manager()->deleteTable(name, type_);
}

void PairedDataListDialog::viewGraph() {
    if (PairedDataTable *table = selectedTable("Select table before plotting paired data."))
        openPairedDataPlot(table);
}

void PairedDataListDialog::viewTable() {
    PairedDataTable *table = selectedTable("Select table before viewing paired data.");
    // Only one view opens per table name.
    if (!table || findOpenDialog("gageTimeSeriesViewDialog", table->name(), 0))
        return;
    auto *view = new PairedDataViewDialog;
    view->setTable(table);
    view->open();
}

void PairedDataListDialog::viewPathnames() {
    // The pathname list is keyed by the type name, so one opens per type.
    if (findOpenDialog("gageFilePathnameDialog", PairedDataTable::typeName(type_), 0))
        return;
    auto *list = new PairedDataPathnameListDialog;
    list->setManager(manager());
    list->setType(type_);
    list->open();
}

int PairedDataListDialog::applyTableDescriptions() {
    PairedDataManager *tables = manager();
    return applyDescriptions("No table named %s; its description was not applied.",
                             [&](const std::string &name, const std::string &text) {
                                 PairedDataTable *table = tables ? tables->getTable(name, type_) : nullptr;
                                 if (table)
                                     table->setDescription(text);
                                 return table != nullptr;
                             });
}

int PairedDataListDialog::applyChanges() {
    // Unlike the gage manager, apply here also writes the tables at once.
    applyTableDescriptions();
    if (PairedDataManager *tables = manager())
        tables->write();
    return 0;
}

void PairedDataListDialog::close() {
    // A description typed and the window closed is applied, as the gage manager does.
    applyTableDescriptions();
    if (PairedDataManager *tables = manager())
        tables->write();
    // The row links and the watch go before the base close, so no table notice reaches the window
    // once it has closed.
    rowLinks_.clear();
    managerWatch_.reset();
    QorDialog::close();
    if (TalApplication *app = TalApplication::instance())
        app->dialogClosed();
}

} // namespace tal
