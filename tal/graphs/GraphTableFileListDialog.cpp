// The graph table file and pathname list.
#include "tal/graphs/GraphTableFileListDialog.h"

#include "platform/kit/Commands.h"
#include "tal/paireddata/PairedDataManager.h"
#include "tal/paireddata/PairedDataTable.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/talGlobal.h"

#include <QHeaderView>
#include <QRadioButton>
#include <QTableWidget>

namespace tal {

// Walks from the first slash to each following one and stores the text between them. For
// "/A/B/C/D/E/F/" the parts go A, B, C, E, F into slots 0 to 4. For "/A/B/C" the search for a
// slash after C fails, the loop stops, and slots 2 to 4 stay empty. Text before the first slash is
// never read.
std::array<std::string, 5> pathnameParts(const std::string& pathname) {
    std::array<std::string, 5> out;
    // Parts between the slashes, the leading one first; D (the fourth) is not kept.
    size_t at = pathname.find('/');
    // Slot in the result for each part in turn; -1 drops the fourth part.
    const int keep[6] = {0, 1, 2, -1, 3, 4};
    for (int part = 0; part < 6 && at != std::string::npos; ++part) {
        const size_t next = pathname.find('/', at + 1);
        if (next == std::string::npos) break;
        if (keep[part] >= 0) out[static_cast<size_t>(keep[part])] = pathname.substr(at + 1, next - at - 1);
        at = next;
    }
    return out;
}

// Passes the manager's add and delete notices on to the dialog. It lives only while the dialog is
// open.
class GraphTableFileListDialog::ManagerWatch : public PairedDataManagerObserver {
public:
    ManagerWatch(PairedDataManager* manager, GraphTableFileListDialog& dialog)
        : PairedDataManagerObserver(manager), dialog_(&dialog) {}
    void tableAdded(PairedDataTable* table) override {
        if (dialog_) dialog_->tableAdded(table);
    }
    void tableDeleting(PairedDataTable* table) override {
        if (dialog_) dialog_->tableDeleting(table);
    }

private:
    // A QPointer turns null once the dialog is destroyed, so a late notice is dropped instead of
    // reaching a dead widget.
    QPointer<GraphTableFileListDialog> dialog_;
};

namespace {
// Bound to the layout's "CloseButton". It returns 1 whether or not the context held a dialog.
int closeCommand(const QString&, plat::kit::CommandContext& context) {
    if (auto* d = qobject_cast<QorDialog*>(context.dialog)) d->close();
    return 1;
}
// The null pair closes the table.
const plat::kit::CommandEntry kCommands[] = {{"CloseButton", closeCommand}, {nullptr, nullptr}};
}  // namespace

// Both toggles redo the column widths when switched on. The one switched off emits toggled(false)
// and is ignored, so one switch gives one relayout.
GraphTableFileListDialog::GraphTableFileListDialog(QWidget* leader) : QorDialog(leader) {
    loadInit(QStringLiteral("GageDictionary"), QStringLiteral("gageFilePathnameDialog"));
    setObjectName(QStringLiteral("gageFilePathnameDialog"));
    setCategoryFlags(kCategoryAll);
    setDestroyOnClose(true);
    setTitle("Graph File/Pathname List");
    // Either lookup can yield null when the layout lacks the item. Every method checks table_
    // before use.
    table_ = qobject_cast<QTableWidget*>(findItem(QStringLiteral("gageFilePathnameTable")));
    pathnameToggle_ = qobject_cast<QRadioButton*>(findItem(QStringLiteral("gagePathnameToggle")));
    for (const char* name : {"gagePathnameToggle", "gageFileNameToggle"})
        if (auto* toggle = qobject_cast<QRadioButton*>(findItem(QString::fromLatin1(name))))
            connect(toggle, &QRadioButton::toggled, this, [this](bool on) {
                if (on) setColumnWidths();
            });
}

GraphTableFileListDialog::~GraphTableFileListDialog() = default;

void GraphTableFileListDialog::open() {
    // The manager is chosen at the first open unless set before. Each open replaces the watch, so
    // notices start from here.
    if (!manager_) manager_ = currentPairedDataManager();
    watch_ = std::make_unique<ManagerWatch>(manager_, *this);
    // Same key openGraphTableFileList searches for, so a second request finds this dialog.
    setInstanceKey(type_ == kUnitHydrographTable ? "Unit Hydrograph" : "S-graph");
    if (table_) {
        table_->setColumnCount(7);
        table_->setHorizontalHeaderLabels(
            {QString::fromLatin1(type_ == kUnitHydrographTable ? "Unit Hydrograph ID" : "S-graph ID"),
             QStringLiteral("Pathname A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("E"),
             QStringLiteral("F"), QStringLiteral("File Name")});
        // Cell colour keeps the window colour's hue and value and raises saturation by a fifth,
        // capped at 255. Saturation 100 becomes 120; 230 would give 276 and is held at 255.
        const QColor background = palette().color(QPalette::Window);
        QColor cells = QColor::fromHsv(background.hsvHue(), std::min(255, static_cast<int>(background.hsvSaturation() * 1.2)),
                                       background.value());
        QPalette p = table_->palette();
        p.setColor(QPalette::Base, cells);
        table_->setPalette(p);
    }
    // Rows are filled before showing. Widths are set after opening, from the viewport width at
    // that time.
    fill();
    QorDialog::open();
    setColumnWidths();
    if (TalApplication* app = TalApplication::instance()) app->dialogOpened();
    if (plat::kit::CommandSpace* space = plat::kit::commandSpace(this, true)) {
        space->addDictionary(makeCommandDict(kCommands));
        space->bindItems();
    }
}

void GraphTableFileListDialog::close() {
    // Only an open that made a watch counts, so dialogClosed pairs with dialogOpened. A second
    // close sends nothing.
    const bool wasOpen = watch_ != nullptr;
    watch_.reset();
    QorDialog::close();
    if (TalApplication* app = TalApplication::instance(); app && wasOpen) app->dialogClosed();
}

// Rebuilds every row: ID, the five pathname parts, then the file name. Type 1 asks the manager for
// kind 1, any other type asks for kind 2. A null list leaves the table empty and the error text is
// dropped.
void GraphTableFileListDialog::fill() {
    if (!table_ || !manager_) return;
    table_->setRowCount(0);
    std::string ignored;
    const PairedDataTableList* list = manager_->tablesOfType(type_ == kUnitHydrographTable ? 1 : 2, ignored);
    if (!list) return;
    for (const auto& t : *list) {
        const int row = table_->rowCount();
        table_->insertRow(row);
        const auto parts = pathnameParts(t->getKstPathname());
        table_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(t->name())));
        for (int c = 0; c < 5; ++c)
            table_->setItem(row, c + 1, new QTableWidgetItem(QString::fromStdString(parts[static_cast<size_t>(c)])));
        table_->setItem(row, 6, new QTableWidgetItem(QString::fromStdString(t->getKstFileName())));
    }
}

// Linear scan of column 0. It returns the first row whose ID equals name, or -1.
int GraphTableFileListDialog::rowOf(const std::string& name) const {
    if (!table_) return -1;
    for (int r = 0; r < table_->rowCount(); ++r)
        if (table_->item(r, 0) && table_->item(r, 0)->text().toStdString() == name) return r;
    return -1;
}

void GraphTableFileListDialog::tableAdded(PairedDataTable* table) {
    // Any type is listed as it comes: its pathname and file show the next time the list opens.
    if (!table || !table_ || rowOf(table->name()) >= 0) return;
    const int row = table_->rowCount();
    table_->insertRow(row);
    table_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(table->name())));
}

void GraphTableFileListDialog::tableDeleting(PairedDataTable* table) {
    if (!table || !table_) return;
    // Removes only the first row carrying that name.
    if (const int row = rowOf(table->name()); row >= 0) table_->removeRow(row);
}

void GraphTableFileListDialog::setColumnWidths() {
    if (!table_) return;
    // One unit is a seventh of the viewport width less 24 pixels. At 724 pixels u is 100: the ID
    // gets 200, each part 100 and the file 500. Either visible set totals 700 pixels.
    const int u = (table_->viewport()->width() - 24) / 7;
    table_->setColumnWidth(0, 2 * u);
    for (int c = 1; c <= 5; ++c) table_->setColumnWidth(c, u);
    table_->setColumnWidth(6, 5 * u);
    // Parts show only when the pathname toggle exists and is checked. Otherwise the file name
    // column shows.
    const bool parts = pathnameToggle_ && pathnameToggle_->isChecked();
    for (int c = 1; c <= 5; ++c) table_->setColumnHidden(c, !parts);
    table_->setColumnHidden(6, parts);
}

// Looks for an open list of this type by the dialog name and the key open() sets. A found one is
// restored and raised; the cast returns null if it is not this class. With no current manager
// nothing is made and null is returned.
GraphTableFileListDialog* openGraphTableFileList(int type, QWidget* leader) {
    const std::string key = type == kUnitHydrographTable ? "Unit Hydrograph" : "S-graph";
    if (QorDialog* open = findOpenDialog("gageFilePathnameDialog", key, 0)) {
        open->showNormal();
        open->raise();
        return qobject_cast<GraphTableFileListDialog*>(open);
    }
    if (!currentPairedDataManager()) return nullptr;
    auto* d = new GraphTableFileListDialog(leader);
    d->setType(type);
    d->open();
    return d;
}

}  // namespace tal
