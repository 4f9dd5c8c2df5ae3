/*
 * Lists every element of the basin model that is current when the window opens, one row each: name
 * and type are read-only, while latitude, longitude (packed whole numbers) and reference discharge
 * can be edited. open records the basin by name and observes it. fill builds the rows and attaches
 * one ElementWatch per element, so a rename rewrites the name cell and a deletion marks the row in
 * the hidden sixth column. apply checks every live row before it writes any of them, then writes
 * the angles and the flow and may save the basin. Sorting only reorders rows. close asks about
 * unapplied edits and stays open when the apply is refused.
 */
#include "tal/editors/basin/ReferenceLocations.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/ElementLocation.h"
#include "tal/basin/ElementObserver.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/core/DmsAngle.h"
#include "tal/editors/basin/EditorSupport.h"
#include "tal/widgets/EditorObserver.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include "platform/kit/Notices.h"

#include <QLayout>
#include <QMenuBar>
#include <QPointer>

#include <algorithm>
#include <cctype>
#include <numeric>

namespace tal::basined {

namespace {

// The table and the ID field that the "bmEditorDialog" layout is expected to hold, with their
// widget classes.
const LayoutItemDeclaration kReferenceLocationsItems{
    {"BasinDictionary", "bmEditorDialog", "bmEditTable", "QTableView"},
    {"BasinDictionary", "bmEditorDialog", "bm_editIDText", "QLineEdit"},
};

// The parameter row of a reference discharge.
constexpr int kReferenceDischargeCode = 41;

// Type text for an element kind code. Any code not listed, 7 among them, gives an empty text, and
// before() sorts empty texts after all others.
const char *abbreviation(int kind) {
    switch (kind) {
    case 1:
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
    case 9:
        return "GSUB";
    default:
        return "";
    }
}

// An undefined angle and a packed value of 0 both show as an empty cell. apply writes an empty
// cell back as a default DmsAngle, so a 0 angle is not kept as 0 once its row is applied.
std::string packedText(const DmsAngle &angle) {
    if (!angle.isDefined() || angle.packed() == 0)
        return {};
    return std::to_string(angle.packed());
}

ReferenceLocationsDialog *dialogOf(const plat::kit::CommandContext &c) {
    return qobject_cast<ReferenceLocationsDialog *>(c.dialog);
}

// Turns a member with no arguments into a command. It runs only when the command's dialog is a
// ReferenceLocationsDialog and returns 1 either way.
template <void (ReferenceLocationsDialog::*Action)()>
int referenceLocationsRun(const QString &, plat::kit::CommandContext &c) {
    if (auto *d = dialogOf(c))
        (d->*Action)();
    return 1;
}

// apply returns a value and sortRows takes an argument, so those entries are lambdas rather than
// the template. The list ends with a null entry.
const plat::kit::CommandEntry kReferenceLocationsCommands[] = {
    {"bm_editOKButton", referenceLocationsRun<&ReferenceLocationsDialog::ok>},
    {"bm_editApplyButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = dialogOf(c))
             d->apply();
         return 1;
     }},
    {"bm_editCancelButton", referenceLocationsRun<&ReferenceLocationsDialog::cancel>},
    {"bm_edSortById20",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = dialogOf(c))
             d->sortRows(0);
         return 1;
     }},
    {"bm_edSortByType20",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = dialogOf(c))
             d->sortRows(1);
         return 1;
     }},
    {nullptr, nullptr},
};

// Empty texts after all others; otherwise byte by byte.
bool before(const std::string &a, const std::string &b) {
    // Example: before("", "RCH") is false and before("RCH", "") is true, so rows with an empty key
    // move to the end.
    if (a.empty() != b.empty())
        return !a.empty();
    return a < b;
}

} // namespace

// One watch per row's element. It keeps the last name it passed on, so elementRenamed and
// elementGone can find the row by the name the table shows. QPointer stops calls into a dialog
// that is already destroyed.
class ReferenceLocationsDialog::ElementWatch : public ElementObserver {
public:
    ElementWatch(HydrologicElement *e, ReferenceLocationsDialog *d) : ElementObserver(e), dialog_(d), name_(e->name()) {}
    void nameChanged(const std::string &newName) override {
        if (dialog_)
            dialog_->elementRenamed(name_, newName);
        // Updated after the call, so the next rename looks up the row by the name now in the cell.
        name_ = newName;
    }
    void elementDestroyed() override {
        if (dialog_)
            dialog_->elementGone(name_);
    }

private:
    QPointer<ReferenceLocationsDialog> dialog_;
    std::string name_;
};

// Closes the dialog when the basin model it observes is destroyed.
class ReferenceLocationsDialog::BasinWatch : public BasinEditorObserver {
public:
    using BasinEditorObserver::BasinEditorObserver;
    void subjectDestroyed() override {
        if (auto *d = dialogAs<ReferenceLocationsDialog>())
            d->close();
    }
};

ReferenceLocationsDialog::ReferenceLocationsDialog(QWidget *leader) : QorDialog(leader) {
    table_ = newTalTable(this, QStringLiteral("bmEditTable"));
    newTalTextitem(this, QStringLiteral("bm_editIDText"));
    newTalTextitem(this, QStringLiteral("messageText"));
    loadInit(QStringLiteral("BasinDictionary"), QStringLiteral("bmEditorDialog"));
    setObjectName(QStringLiteral("bmRefLocationsDialog"));
    // The window is destroyed on close, so openReferenceLocations builds a new one each time no
    // window is open.
    setDestroyOnClose(true);
    setCategoryFlags(kCategoryBasin);
    setTitle("TAL * Basin Model * Reference Locations");
    if (TalTextitem *m = asTalTextitem(findItem(QStringLiteral("messageText"))))
        m->setupAsMessageArea();
    // The layout's menu bar when it has one, else one of the window's own.
    auto *bar = qobject_cast<QMenuBar *>(findItem(QStringLiteral("bm_menuBar")));
    // The bar is put into the layout only when this constructor made it. A bar that the layout
    // provides is already placed.
    const bool own = !bar;
    if (own) {
        bar = new QMenuBar(this);
        bar->setObjectName(QStringLiteral("bm_menuBar"));
    }
    bar->setNativeMenuBar(false);
    QMenu *sort = bar->addMenu(QStringLiteral("&Sort"));
    QAction *byId = sort->addAction(QStringLiteral("&By ID"));
    byId->setObjectName(QStringLiteral("bm_edSortById20"));
    QAction *byType = sort->addAction(QStringLiteral("By &Type"));
    byType->setObjectName(QStringLiteral("bm_edSortByType20"));
    connect(byId, &QAction::triggered, this, [this] { sortRows(0); });
    connect(byType, &QAction::triggered, this, [this] { sortRows(1); });
    if (own && layout())
        layout()->setMenuBar(bar);
    commandSpace()->addDictionary(makeCommandDict(kReferenceLocationsCommands));
    commandSpace()->bindItems();
}

// The observers are released first, while the dialog is still a ReferenceLocationsDialog.
ReferenceLocationsDialog::~ReferenceLocationsDialog() {
    watches_.clear();
    basinWatch_.reset();
}

// With no current basin model nothing is set up and the window does not open. Later lookups go
// through basinName_, not through this pointer.
void ReferenceLocationsDialog::open() {
    BasinManager *basin = currentBasin();
    if (!basin)
        return;
    basinName_ = basin->name();
    basinWatch_ = std::make_unique<BasinWatch>(basin, this);
    if (TalTextitem *id = asTalTextitem(findItem(QStringLiteral("bm_editIDText")))) {
        showText(id, basin->name());
        id->setReadOnly(true);
    }
    const bool metric = isMetric();
    table_->setColumnCount(6);
    table_->showColumnHeader(1);
    table_->showRowHeader(0);
    const char *titles[] = {"Hydrologic Element\nName", "Type", "Latitude\n(d/m/s)", "Longitude\n(d/m/s)",
                            metric ? "Reference Discharge\n(cms)" : "Reference Discharge\n(cfs)", ""};
    for (int c = 0; c < 6; ++c)
        table_->setColumnTitle(c, QString::fromUtf8(titles[c]));
    // Example: a table 700 wide counts as 760, so w = (760 - 30) / 5 = 146 and the widths are 170,
    // 134, 142, 142, 142 and 0. The zero width hides the marker column.
    const int w = (std::max(table_->width(), 760) - 30) / 5;
    const int widths[] = {w + 24, w - 12, w - 4, w - 4, w - 4, 0};
    for (int c = 0; c < 6; ++c)
        table_->setColumnWidth(c, widths[c]);
    // Name, type and the hidden deleted marker cannot be edited. Only columns 2 to 4 are user
    // data.
    for (int c : {0, 1, 5})
        table_->setColumnReadOnly(c, 1);
    fill();
    QorDialog::open();
    countOpened();
}

// Watches and rows are dropped first, so a missing basin leaves an empty table with nothing
// observed. In metric units the field indexes are shifted by 100.
void ReferenceLocationsDialog::fill() {
    BasinManager *basin = basinNamed(basinName_);
    watches_.clear();
    table_->setRowCount(0);
    if (!basin)
        return;
    const std::vector<HydrologicElement *> elements = basin->getElements();
    table_->setRowCount(static_cast<int>(elements.size()));
    const int help = isMetric() ? 100 : 0;
    for (int r = 0; r < static_cast<int>(elements.size()); ++r) {
        HydrologicElement *e = elements[r];
        const ParameterValue &q = e->referenceFlow();
        table_->setCell(r, 0, e->name(), 0, referenceLocationsHelp);
        table_->setCell(r, 1, abbreviation(e->kind()), 1 + help, referenceLocationsHelp);
        table_->setCell(r, 2, packedText(e->latitude()), 2 + help, referenceLocationsHelp);
        table_->setCell(r, 3, packedText(e->longitude()), 3 + help, referenceLocationsHelp);
        table_->setCell(r, 4, q.isDefined() ? q.text() : std::string(), 4 + help, referenceLocationsHelp);
        // An empty marker cell means the row stands for a live element. elementGone writes
        // "deleted" here.
        table_->setCell(r, 5, "");
        watches_.push_back(std::make_unique<ElementWatch>(e, this));
    }
}

void ReferenceLocationsDialog::close() {
    // Asks only about an open, modified window. On Ok or Apply, a refused apply returns and keeps
    // the window and its edits. Any other answer, or no confirm dialog, closes and drops the
    // edits.
    if (isOpen() && isModified()) {
        auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"), QStringLiteral("editConfirm"), this);
        if (confirm) {
            confirm->setWindowTitle(QStringLiteral("Reference Locations / Flows"));
            const QString answer = confirm->run();
            // A refused value keeps the window open with the edits.
            if ((answer == QLatin1String("Ok") || answer == QLatin1String("Apply")) && apply() != 0)
                return;
        }
    }
    // Recorded before the base close, so countClosed is paired only with a window that was open.
    const bool wasOpen = isOpen();
    watches_.clear();
    basinWatch_.reset();
    QorDialog::close();
    if (wasOpen)
        countClosed();
}

bool ReferenceLocationsDialog::isModified() const {
    // Ends any edit in progress so that the cell being typed counts. Only columns 1 to 4 are
    // checked, because the name and marker cells are set by the code.
    if (table_->isEditing())
        table_->endEdit();
    for (int r = 0; r < table_->rowCount(); ++r)
        for (int c = 1; c <= 4; ++c)
            if (TalTableCell *cell = table_->talCell(r, c); cell && cell->isModified())
                return true;
    return QorDialog::isModified();
}

namespace {

// A latitude or longitude as its setter reads it: a leading whole number (anything after it is
// ignored). A text without digits would be read as 0, losing what was typed, and -1 or a number
// that no int holds is refused by the setter.
bool anglePacks(const std::string &text) {
    // Skips leading blanks and then one sign, and needs a digit right after them. "  -1234" goes
    // on to parseLeadingInteger, while "N45" and a text of only blanks are refused here.
    std::size_t i = text.find_first_not_of(" \t");
    if (i != std::string::npos && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (i == std::string::npos || i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return false;
    int packed = 0;
    return parseLeadingInteger(text, packed) == 0 && packed != -1;
}

} // namespace

// Ends the edit first so the typed text is read. A basin model that is gone returns -1 with
// nothing written.
int ReferenceLocationsDialog::apply() {
    if (table_->isEditing())
        table_->endEdit();
    BasinManager *basin = basinNamed(basinName_);
    if (!basin)
        return -1;
    std::vector<std::pair<int, HydrologicElement *>> rows;
    for (int r = 0; r < table_->rowCount(); ++r) {
        const std::string name = table_->cellText(r, 0, 0);
        // Skipped rows: those with an empty name and those marked deleted.
        if (name.empty() || !table_->cellText(r, 5, 0).empty())
            continue;
        HydrologicElement *e = basin->getElement(name);
        // Only an element whose name matches the cell exactly is written.
        if (e && e->name() == name)
            rows.emplace_back(r, e);
    }
    // Every row is checked before any element is written.
    for (const auto &[r, e] : rows) {
        for (int c : {2, 3}) {
            const std::string text = table_->cellText(r, c, 0);
            if (!text.empty() && !anglePacks(text)) {
                table_->clearCellSelection();
                table_->selectCell(r, c);
                note(c == 2 ? "Invalid value for Latitude" : "Invalid value for Longitude");
                return -1;
            }
        }
        // The reference discharge is checked as parameter row 41. Its note and cell selection are
        // left to checkCell.
        if (checkCell(table_, r, 4, kReferenceDischargeCode, "Invalid value for Reference Discharge") != 0)
            return -1;
    }
    // Reached only when every kept row passed, so elements are either all written or none is.
    for (const auto &[r, e] : rows) {
        const std::string latitude = table_->cellText(r, 2, 1);
        if (latitude.empty())
            e->setLatitude(DmsAngle());
        else
            e->setLatitudeText(latitude);
        const std::string longitude = table_->cellText(r, 3, 1);
        if (longitude.empty())
            e->setLongitude(DmsAngle());
        else
            e->setLongitudeText(longitude);
        e->setReferenceFlow(table_->cellText(r, 4, 1));
    }
    // Whether apply also saves the basin model follows saveToDisk().
    if (saveToDisk())
        saveBasin();
    table_->redrawAll();
    return 0;
}

void ReferenceLocationsDialog::ok() {
    if (apply() == 0)
        close();
}

void ReferenceLocationsDialog::cancel() {
    // The edit in progress is dropped, not kept. close() may still ask about other modified cells.
    if (table_->isEditing())
        table_->cancelEdit();
    close();
}

void ReferenceLocationsDialog::sortRows(int byType) {
    if (table_->isEditing())
        table_->endEdit();
    // The sort-specific question comes from BasinDictionary, with the generic edit question as the
    // fallback. Cancel or Reset stops the sort. Any other answer sorts without applying.
    if (isModified()) {
        auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("BasinDictionary"),
                                                      QStringLiteral("bmSetupSortConfirm"), this);
        if (!confirm)
            confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"), QStringLiteral("editConfirm"), this);
        if (confirm) {
            confirm->setWindowTitle(QStringLiteral("Reference Locations / Qs"));
            const QString answer = confirm->run();
            if (answer == QLatin1String("Cancel") || answer == QLatin1String("Reset"))
                return;
        }
    }
    const int count = table_->rowCount();
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    auto key = [this](int row, int column) { return table_->cellText(row, column, 0); };
    // Two stable sorts: first by name, then by type, so rows of one type stay in name order.
    // Example: (b, RCH), (a, SUB), (c, JCT) becomes (c, JCT), (b, RCH), (a, SUB).
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return before(key(a, 0), key(b, 0)); });
    if (byType)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return before(key(a, 1), key(b, 1)); });
    table_->reorderRows(order);
}

// The first live row with that name. Rows marked deleted never match, so a name taken again is not
// matched to a deleted element's row.
int ReferenceLocationsDialog::rowOf(const std::string &name) const {
    for (int r = 0; r < table_->rowCount(); ++r)
        if (table_->cellText(r, 0, 0) == name && table_->cellText(r, 5, 0).empty())
            return r;
    return -1;
}

void ReferenceLocationsDialog::elementRenamed(const std::string &oldName, const std::string &newName) {
    const int row = rowOf(oldName);
    if (row >= 0)
        table_->setCellText(row, 0, QString::fromStdString(newName));
}

void ReferenceLocationsDialog::elementGone(const std::string &name) {
    const int row = rowOf(name);
    if (row < 0)
        return;
    // The row stays (the rows are those of the opening) but no longer stands for an element:
    // its hidden last cell marks it, so that an element that takes the name later is not
    // written through it.
    table_->setCellText(row, 5, QStringLiteral("deleted"));
    // The dead row's data cells become read-only as well, so it can no longer be edited.
    for (int c = 1; c <= 4; ++c)
        table_->setCellReadOnly(row, c, 1);
}

ReferenceLocationsDialog *openReferenceLocations(QWidget *parent) {
    // A window already open is raised rather than a second one built.
    if (QorDialog *open = findOpenDialog("bmRefLocationsDialog", " ", 0)) {
        open->show();
        open->raise();
        return qobject_cast<ReferenceLocationsDialog *>(open);
    }
    BasinManager *basin = currentBasin();
    // No current basin model returns null without a note.
    if (!basin)
        return nullptr;
    if (basin->getElements().empty()) {
        note("There are no hydrologic elements in this basin model.");
        return nullptr;
    }
    auto *dialog = new ReferenceLocationsDialog;
    dialog->open();
    centreOver(dialog, parent);
    return dialog;
}

} // namespace tal::basined
