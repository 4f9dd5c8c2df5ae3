/*
 * Edits a reservoir's routing curve and initial condition inside the shared element frame, which
 * kReservoir describes. The curve type sets the table columns: 1 storage–outflow, 2
 * elevation–storage–outflow, 3 elevation–area–outflow. fillFields reads the type and initial
 * condition and builds the table. checkFields reads the columns into checked_ after the ascending
 * checks. writeFields stores the type, then writes the arrays the last checkFields left in
 * checked_, then the initial condition. chooseCurveType asks first and rebuilds the table from the
 * reservoir without writing. cellEdited keeps two empty rows in the table, and guard_ mutes it
 * while the code itself fills or changes cells.
 */
#include "tal/editors/basin/ReservoirEditor.h"

#include "tal/basin/Reservoir.h"
#include "tal/editors/basin/EditorSupport.h"
#include "tal/graphs/CurvePlots.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/TalTextitem.h"

#include "platform/kit/Notices.h"

#include <QAbstractButton>
#include <QStandardItemModel>

namespace tal::basined {

namespace {

// The widgets the "beReservoirRouteDialog" layout is expected to hold, with their classes.
const LayoutItemDeclaration kReservoirEditorItems{
    {"BasinDictionary", "beReservoirRouteDialog", "be_resRouteResNamePopdown", "QComboBox"},
    {"BasinDictionary", "beReservoirRouteDialog", "be_resRouteResDescText", "QLineEdit"},
    {"BasinDictionary", "beReservoirRouteDialog", "be_resRouteInitialOptsTable", "QTableView"},
    {"BasinDictionary", "beReservoirRouteDialog", "be_resRouteInitialOptionMenu",
     "TalControlOptionMenu"},
    {"BasinDictionary", "beReservoirRouteDialog", "be_resRouteInitialText", "QLineEdit"},
    {"BasinDictionary", "beReservoirRouteDialog", "be_resRouteInputOptionsStorOut", "QRadioButton"},
    {"BasinDictionary", "beReservoirRouteDialog", "be_resRouteInputOptionsElevStorOut",
     "QRadioButton"},
    {"BasinDictionary", "beReservoirRouteDialog", "be_resRouteInputOptionsElevAreaOut",
     "QRadioButton"},
};

// The frame's layout, its buttons, the question asked before switching elements, the description
// label and the field help.
const FrameKind kReservoir{"beReservoirRouteDialog", 8, "be_resRouteResNamePopdown", "be_resRouteResDescText",
                           "be_resRouteOKButton", "be_resRouteApplyButton", "be_resRouteCancelButton",
                           "be_resRouteResDescButton", "Reservoir", "Save changes to reservoir before switching?",
                           "Reservoir Description :", 20, reservoirFieldHelp, true};

// Quantities of the columns: 3 elevation, 4 storage, 5 outflow, 6 area (their help indexes).
enum Quantity { kElevation = 3, kStorage = 4, kOutflow = 5, kArea = 6 };

// Types 2 and 3 have three columns. Any other type, 1 included, has storage and outflow.
std::vector<int> quantities(int type) {
    switch (type) {
    case 2:
        return {kElevation, kStorage, kOutflow};
    case 3:
        return {kElevation, kArea, kOutflow};
    default:
        return {kStorage, kOutflow};
    }
}

const char *columnTitle(int quantity, bool metric) {
    switch (quantity) {
    case kElevation:
        return metric ? "Elevation (m)" : "Elevation (ft)";
    case kStorage:
        return metric ? "Storage\n(1000 cu m)" : "Storage\n(acre-feet)";
    case kArea:
        return metric ? "Area (1000 sq m)" : "Area (acres)";
    default:
        return metric ? "Outflow (cms)" : "Outflow (cfs)";
    }
}

// Note shown when the column of that quantity is not in ascending order.
const char *descendingNote(int quantity) {
    switch (quantity) {
    case kElevation:
        return "Elevation values not ascending. Check and re-enter in ascending order.";
    case kStorage:
        return "Storage values not ascending. Check and re-enter in ascending order.";
    case kArea:
        return "Area values not ascending. Check and re-enter in ascending order.";
    default:
        return "Outflow values not ascending. Check and re-enter in ascending order.";
    }
}

// Returns the getter's result. setUpTable uses the array's count only when that result is
// positive.
int readArray(Reservoir &r, int quantity, PrecisionNumberArray &values) {
    switch (quantity) {
    case kElevation:
        return r.getElevations(values);
    case kStorage:
        return r.getStorages(values);
    case kArea:
        return r.getAreas(values);
    default:
        return r.getOutflows(values);
    }
}

void writeArray(Reservoir &r, int quantity, const PrecisionNumberArray &values) {
    switch (quantity) {
    case kElevation:
        r.setElevations(values);
        break;
    case kStorage:
        r.setStorages(values);
        break;
    case kArea:
        r.setAreas(values);
        break;
    default:
        r.setOutflows(values);
        break;
    }
}

ReservoirEditor *reservoirOf(const plat::kit::CommandContext &c) { return qobject_cast<ReservoirEditor *>(c.dialog); }

// Runs when a cell edit ends and passes it to the editor that owns the table, if there is one.
void reservoirEditorCellHook(htable *table) {
    if (auto *editor = qobject_cast<ReservoirEditor *>(table->window()))
        editor->cellEdited();
}

// Kinds stored for the positions of the initial-condition menu.
constexpr int kInitialKinds[] = {1, 3, 2, 0};

} // namespace

ReservoirEditor::ReservoirEditor(QWidget *leader) : ElementFrameDialog(kReservoir, leader) { finishLoading(); }

// The message area is made without keeping a pointer. loaded() finds it again by name.
void ReservoirEditor::makeFields() {
    table_ = newTalTable(this, QStringLiteral("be_resRouteInitialOptsTable"));
    initialText_ = newTalTextitem(this, QStringLiteral("be_resRouteInitialText"));
    initialMenu_ = newTalControlOptionMenu(this, QStringLiteral("be_resRouteInitialOptionMenu"));
    newTalTextitem(this, QStringLiteral("messageText"));
}

void ReservoirEditor::loaded() {
    if (TalTextitem *m = asTalTextitem(findItem(QStringLiteral("messageText"))))
        m->setupAsMessageArea();
    initialText_->setHelpFunction(reservoirFieldHelp);
    // The 24-character limit matches the length that writeFields reads with fieldText.
    initialText_->setFieldIndex(3);
    initialText_->setMaximumLength(24);
    const bool metric = isMetric();
    // The order of these items must match the positions in kInitialKinds.
    initialMenu_->addItem(metric ? "Storage (1000 cu m)" : "Storage (acre-feet)", "be_resRouteInitialStorageMenu");
    initialMenu_->addItem(metric ? "Outflow (cms)" : "Outflow (cfs)", "be_resRouteInitialOutflowMenu");
    initialMenu_->addItem(metric ? "Elevation (m)" : "Elevation (ft)", "be_resRouteInitialElevMenu");
    initialMenu_->addItem("Inflow = Outflow", "be_resRouteInflowOutflowMenu");
    connect(initialMenu_, &QComboBox::activated, this, [this](int i) { chooseInitialCondition(i); });
    const char *buttons[] = {"be_resRouteInputOptionsStorOut", "be_resRouteInputOptionsElevStorOut",
                             "be_resRouteInputOptionsElevAreaOut"};
    for (int i = 0; i < 3; ++i)
        if (auto *b = qobject_cast<QAbstractButton *>(findItem(QString::fromUtf8(buttons[i]))))
            connect(b, &QAbstractButton::clicked, this, [this, i] { chooseCurveType(i + 1); });
    auto commands = std::make_shared<plat::kit::CommandDictionary>();
    commands->add(QStringLiteral("be_resRouteInsert"), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *d = reservoirOf(c))
            d->insertRow();
        return 1;
    });
    commands->add(QStringLiteral("be_resRouteDelete"), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *d = reservoirOf(c))
            d->deleteRow();
        return 1;
    });
    commands->add(QStringLiteral("be_resRoutePlotButton"), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *d = reservoirOf(c))
            d->plot();
        return 1;
    });
    commandSpace()->addDictionary(commands);
    commandSpace()->bindItems();
}

void ReservoirEditor::plot() {
    // A refused apply is not waited for: the graph then shows the reservoir's applied curve.
    if (isModified())
        apply();
    // The graph is drawn from the element, not from the table.
    if (HydrologicElement *element = currentElement())
        plotReservoirCurves(*element, unitSystem(), this);
}

// Sets every radio button from curveType_, so a refused change puts the old button back.
void ReservoirEditor::showCurveButtons() {
    const char *buttons[] = {"be_resRouteInputOptionsStorOut", "be_resRouteInputOptionsElevStorOut",
                             "be_resRouteInputOptionsElevAreaOut"};
    for (int i = 0; i < 3; ++i)
        setItemValue(findItem(QString::fromUtf8(buttons[i])), curveType_ == i + 1 ? "1" : "0");
}

int ReservoirEditor::columnQuantity(int column) const {
    const auto q = quantities(curveType_);
    // A column past the type's count gets 7.
    return column >= 0 && column < static_cast<int>(q.size()) ? q[column] : 7;
}

void ReservoirEditor::addEmptyRow(int at) {
    // guard_ keeps the setCell calls from reaching cellEdited. The hook is attached to each new
    // cell so later edits do reach it.
    guard_ = true;
    if (table_->rowCount() <= at)
        table_->setRowCount(at + 1);
    const int help = isMetric() ? 100 : 0;
    for (int c = 0; c < table_->columnCount(); ++c) {
        table_->setCell(at, c, "", columnQuantity(c) + help, reservoirFieldHelp);
        if (TalTableCell *cell = table_->talCell(at, c))
            cell->setEndEditHook(reservoirEditorCellHook);
    }
    guard_ = false;
}

void ReservoirEditor::setUpTable(HydrologicElement &element) {
    auto &reservoir = static_cast<Reservoir &>(element);
    const auto q = quantities(curveType_);
    const int columns = static_cast<int>(q.size());
    table_->setRowCount(0);
    table_->setColumnCount(columns);
    table_->showColumnHeader(1);
    table_->showRowHeader(0);
    // Example: a 300-wide table counts as 420, which gives (420 - 26) / 3 = 131 per column for
    // type 2 and 197 for type 1.
    const int width = (std::max(table_->width(), 420) - 26) / columns;
    for (int c = 0; c < columns; ++c) {
        table_->setColumnTitle(c, QString::fromUtf8(columnTitle(q[c], isMetric())));
        table_->setColumnWidth(c, width);
    }
    // The arrays of the shown type: the reservoir's type is set for the reading only.
    const int stored = reservoir.getRoutingCurveType();
    if (stored != curveType_)
        reservoir.setRoutingCurveType(curveType_);
    std::vector<PrecisionNumberArray> arrays(columns);
    int n = 0;
    for (int c = 0; c < columns; ++c)
        n = std::max(n, readArray(reservoir, q[c], arrays[c]) > 0 ? arrays[c].count() : 0);
    if (stored != curveType_)
        reservoir.setRoutingCurveType(stored);
    guard_ = true;
    // At least 9 rows, and one more than the longest array: 12 values give 13 rows, 3 values give
    // 9.
    const int rows = std::max(9, n + 1);
    table_->setRowCount(rows);
    const int help = isMetric() ? 100 : 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // A cell beyond a shorter array's end, or one holding an undefined value, shows empty.
            const std::string text = r < arrays[c].count() && arrays[c].at(r).isDefined() ? arrays[c].at(r).text() : "";
            table_->setCell(r, c, text, q[c] + help, reservoirFieldHelp);
            if (TalTableCell *cell = table_->talCell(r, c))
                cell->setEndEditHook(reservoirEditorCellHook);
        }
    guard_ = false;
}

void ReservoirEditor::fillFields(HydrologicElement &element) {
    auto &reservoir = static_cast<Reservoir &>(element);
    curveType_ = reservoir.getRoutingCurveType();
    // A stored type outside 1 to 3 is shown as 1.
    if (curveType_ < 1 || curveType_ > 3)
        curveType_ = 1;
    showCurveButtons();
    int position = 3;
    switch (reservoir.getInitialConditionType()) {
    case 1:
        position = 0;
        break;
    case 2:
        position = 2;
        break;
    case 3:
        position = 1;
        break;
    default:
        break;
    }
    initialMenu_->setCurrentIndex(position);
    // The menu is marked unmodified, so fieldsModified compares the chosen kind with the stored
    // one instead.
    initialMenu_->setModified(false);
    const ParameterValue *value = reservoir.getInitialValue();
    showText(initialText_, position < 3 && value && value->isDefined() ? value->text() : std::string());
    // Inflow = outflow has no value, so its field is locked and shown empty.
    initialText_->setReadOnly(position == 3);
    setUpTable(element);
}

int ReservoirEditor::initialPosition() const { return initialMenu_->currentIndex(); }

bool ReservoirEditor::fieldsModified() const {
    // Without a current reservoir nothing counts as modified.
    auto *reservoir = dynamic_cast<Reservoir *>(currentElement());
    if (!reservoir)
        return false;
    if (initialText_->isModified() || table_->anyCellModified())
        return true;
    if (reservoir->getRoutingCurveType() != curveType_)
        return true;
    const int position = initialPosition();
    // Position 3 against a stored kind of 0 or less is not a change, because both mean inflow =
    // outflow. Example: stored -1 with position 3 is unmodified.
    return position >= 0 && position < 4 && kInitialKinds[position] != reservoir->getInitialConditionType() &&
           !(position == 3 && reservoir->getInitialConditionType() <= 0);
}

int ReservoirEditor::checkFields(HydrologicElement &) {
    std::vector<std::string> messages;
    // At most three columns are checked, each with the note for its own quantity. The result of
    // readAscendingColumns is returned as it is.
    for (int c = 0; c < table_->columnCount() && c < 3; ++c)
        messages.push_back(descendingNote(columnQuantity(c)));
    std::vector<PrecisionNumberArray> columns;
    const int answer = readAscendingColumns(table_, CurveRows::EachColumn, messages, columns);
    // Each entry of checked_ gets its read column, or an empty array when that column was not
    // read.
    for (std::size_t c = 0; c < checked_.size(); ++c)
        checked_[c] = c < columns.size() ? columns[c] : PrecisionNumberArray();
    return answer;
}

int ReservoirEditor::writeFields(HydrologicElement &element) {
    auto &reservoir = static_cast<Reservoir &>(element);
    // The shown type is stored here, so a type chosen with chooseCurveType reaches the reservoir
    // only through an apply.
    reservoir.setRoutingCurveType(curveType_);
    for (int c = 0; c < table_->columnCount() && c < 3; ++c) {
        writeArray(reservoir, columnQuantity(c), checked_[c]);
        for (int r = 0; r < table_->rowCount(); ++r)
            table_->cellText(r, c, 1);
    }
    const int position = initialPosition();
    // Position 3, or no choice at all, stores inflow = outflow, and the value field is not read.
    if (position == 3 || position < 0) {
        reservoir.setInitialOutflowEqualsInflow(1);
    } else {
        reservoir.setInitialCondition(kInitialKinds[position], fieldText(initialText_, 24));
        acceptText(initialText_);
    }
    initialMenu_->setModified(false);
    table_->redrawAll();
    return 0;
}

void ReservoirEditor::chooseCurveType(int type) {
    // Choosing the shown type again does nothing. No confirm dialog counts as Cancel.
    if (type == curveType_)
        return;
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                  QStringLiteral("resTypeChangeConfirm"), this);
    const QString answer = confirm ? confirm->run() : QStringLiteral("Cancel");
    confirm.reset();
    HydrologicElement *element = currentElement();
    // A refused change, or no current element, puts the old radio button back and keeps the table
    // as it was.
    if ((answer != QLatin1String("Ok") && answer != QLatin1String("Apply")) || !element) {
        showCurveButtons();
        return;
    }
    curveType_ = type;
    showCurveButtons();
    // The table is rebuilt from the reservoir's arrays of the new type. Edits made under the old
    // type are not carried over.
    setUpTable(*element);
    auto *model = qobject_cast<QStandardItemModel *>(initialMenu_->model());
    auto enable = [model](int row, bool on) {
        if (model && model->item(row))
            model->item(row)->setEnabled(on);
    };
    // Type 3 has no storage column, so Storage is disabled. Type 1 has no elevation column, so
    // Elevation is disabled. A current choice on a disabled item moves to the other value item.
    enable(0, type != 3);
    enable(2, type != 1);
    if (type == 1 && initialPosition() == 2)
        initialMenu_->setCurrentIndex(0);
    if (type == 3 && initialPosition() == 0)
        initialMenu_->setCurrentIndex(2);
}

void ReservoirEditor::chooseInitialCondition(int position) {
    // Inflow = outflow clears and locks the value field. Other choices unlock it and keep its
    // text.
    if (position == 3) {
        initialText_->setText(std::string());
        initialText_->setReadOnly(true);
    } else {
        initialText_->setReadOnly(false);
    }
}

void ReservoirEditor::insertRow() {
    // New rows are made through addEmptyRow, so they get the end-edit hook.
    insertRowBelowSelection(table_, [this](int row) { addEmptyRow(row); });
}

void ReservoirEditor::deleteRow() {
    // guard_ stops the row deletion from triggering cellEdited.
    guard_ = true;
    deleteSelectedRow(table_);
    guard_ = false;
}

void ReservoirEditor::cellEdited() {
    if (guard_)
        return;
    // Counts rows that are empty in every column, wherever they are in the table. With fewer than
    // two, one row is appended. Example: 9 rows with 8 filled give 1 empty row, so a tenth row is
    // added. Each call adds at most one row.
    int empty = 0;
    for (int r = 0; r < table_->rowCount(); ++r) {
        bool all = true;
        for (int c = 0; c < table_->columnCount(); ++c)
            if (!table_->cellText(r, c, 0).empty())
                all = false;
        empty += all ? 1 : 0;
    }
    if (empty < 2)
        addEmptyRow(table_->rowCount());
}

// Factory for the frame, which gets a new editor each call.
ElementFrameDialog *makeReservoirEditor(QWidget *leader) { return new ReservoirEditor(leader); }

} // namespace tal::basined
