// The loss-method global editors as descriptions over the frame, with the unit choice of the
// soil-moisture-accounting editor and the monthly page of the deficit and constant editor.
#include "tal/editors/global/LossEditors.h"

#include "tal/editors/global/GlobalColumns.h"

#include "tal/basin/HydrologicElement.h"
#include "tal/core/Messages.h"
#include "tal/methods/DeficitConstantLoss.h"
#include "tal/methods/GriddedSCSLoss.h"
#include "tal/methods/GriddedSMALoss.h"
#include "tal/methods/SMALoss.h"
#include "tal/methods/SoilMoistureUnit.h"
#include "tal/methods/SoilMoistureUnitList.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/talGlobal.h"

#include <algorithm>

namespace tal::globaled {

namespace {

// Declares the items of the deficit-and-constant layout: the basin name field, a tab widget with a
// deficit page and a monthly page, a table on each page, and the three buttons named in that
// editor's description below.
const LayoutItemDeclaration kLossEditorsItems{
    {"BasinDictionary", "bmDeficitConstantDialog", "bmDefConstBasinIdText", "QLineEdit"},
    {"BasinDictionary", "bmDeficitConstantDialog", "bmDefConstNotebook", "QTabWidget"},
    {"BasinDictionary", "bmDeficitConstantDialog", "bmDefConstDeficitPage", "QWidget"},
    {"BasinDictionary", "bmDeficitConstantDialog", "bmDefConstMonthlyPage", "QWidget"},
    {"BasinDictionary", "bmDeficitConstantDialog", "bmDefConstDeficitTable", "QTableView"},
    {"BasinDictionary", "bmDeficitConstantDialog", "bmDefConstMonthlyTable", "QTableView"},
    {"BasinDictionary", "bmDeficitConstantDialog", "bmDefConstOKButton", "QPushButton"},
    {"BasinDictionary", "bmDeficitConstantDialog", "bmDefConstApplyButton", "QPushButton"},
    {"BasinDictionary", "bmDeficitConstantDialog", "bmDefConstCancelButton", "QPushButton"},
};

// --- columns ---

GlobalColumn imperviousColumn(const char *title, int help, bool metricHelp = true) {
    // The imperviousness is not looked up by parameter key. It is read and written through
    // LossRateMethod's own accessors, so one column serves every loss method. The metric help flag
    // defaults to true, except where the deficit-and-constant editor passes false.
    return valueColumn<LossRateMethod>(title, nullptr, help, metricHelp, &LossRateMethod::percentImperviousArea,
                                       &LossRateMethod::setPercentImperviousArea);
}

// Takes the column by value and returns the copy with only its share of the table's width changed.
GlobalColumn widened(GlobalColumn column, int width) {
    column.width = width;
    return column;
}

// The five storages of the soil-moisture-accounting methods, by the optimiser's names of the
// method's parameter rows.
const char *const kStorageNames[5] = {"Init Canopy Storage", "Init Surface Storage", "Init Soil Storage",
                                      "GW1 Init Storage", "GW2 Init Storage"};
// The group title over each storage's pair of columns, indexed like kStorageNames: entry s heads
// the initial-percent and capacity columns of storage s.
const char *const kStorageGroups[5] = {"Canopy Interception", "Surface Depression", "Soil Profile",
                                       "Groundwater Storage 1", "Groundwater Storage 2"};

// Builds every loss editor's description once, each paired with a maker. A null maker leaves the
// frame's plain editor. The makers call findLossEditor only when an editor opens, after this list
// has been built, so the lookup never re-enters its own construction.
std::vector<EditorEntry> makeEditors() {
    std::vector<EditorEntry> editors;
    {
        GlobalEditorDescription d;
        d.dialogName = "bmInitConstDialog";
        d.title = "TAL * Basin Model * Initial/Constant Loss";
        d.slot = MethodSlot::Loss;
        d.code = 203;
        d.methodName = "Initial Constant";
        d.sortCommand = "bm_edSortById4";
        d.sortConfirmTitle = "Initial / Constant Loss";
        d.help = initialConstantLossHelp;
        d.extraWidth = 80;
        // Column 0 is the name; the three value columns take help indices 1 to 3, and widened sets
        // each one's share of the table's width.
        d.columns = {nameColumn("Subbasin Name", 0, 3),
                     widened(parameterColumn("Initial Loss (in)", "Initial Loss (mm)", {kParamLossDepth}, 1, true), 3),
                     widened(parameterColumn("Constant Loss Rate (in/hr)", "Constant Loss Rate (mm/hr)",
                                             {kParamLossRate}, 2, true),
                             4),
                     widened(imperviousColumn("Imperviousness (%)", 3), 3)};
        // A ChangedCellsEditor writes only the cells the user modified, so untouched values in the
        // method are left exactly as stored.
        editors.push_back({d, [] { return new ChangedCellsEditor(findLossEditor("bmInitConstDialog")); }});
    }
    {
        GlobalEditorDescription d;
        d.dialogName = "bmSCSCurveDialog";
        d.title = "TAL * Basin Model * SCS Curve Number";
        d.slot = MethodSlot::Loss;
        d.code = 204;
        d.methodName = "SCS Curve Number";
        // There is no sortConfirmTitle, so this editor sorts without first asking about unapplied
        // edits.
        d.sortCommand = "bm_edSortById5";
        d.help = scsCurveNumberHelp;
        d.extraWidth = 80;
        d.columns = {nameColumn("Subbasin Name", 0, 3),
                     widened(parameterColumn("SCS Curve Number", nullptr, {kParamCurveNumber}, 1, true), 3),
                     widened(parameterColumn("Initial Abstraction (in)", "Initial Abstraction (mm)",
                                             {kParamAbstraction}, 2, true),
                             4),
                     widened(imperviousColumn("Imperviousness (%)", 3), 3)};
        editors.push_back({d, nullptr});
    }
    {
        using G = GriddedSCSLoss;
        GlobalEditorDescription d;
        d.dialogName = "bmGriddedSCSCurveDialog";
        d.title = "TAL * Basin Model * Gridded SCS Curve";
        d.slot = MethodSlot::Loss;
        d.code = G::kCode;
        d.methodName = "Gridded SCS Curve Number";
        d.sortCommand = "bm_edGridSortById5";
        d.sortConfirmTitle = "Gridded SCS Loss";
        // Answering "Ok" to the sort question applies the edits before the rows move.
        // saveWhenChanged writes the basin file after a changed Apply, whatever the save setting.
        d.applyBeforeSort = true;
        d.saveWhenChanged = true;
        d.help = griddedScsHelp;
        d.columns = {nameColumn("Subbasin Name", 0, 3),
                     widened(valueColumn<G>("Initial Abstraction Ratio", nullptr, 1, false,
                                            &G::initialAbstractionRatio, &G::setInitialAbstractionRatio),
                             3),
                     widened(valueColumn<G>("Potential Retention Scale Factor", nullptr, 2, false,
                                            &G::potentialRetentionScaleFactor,
                                            &G::setPotentialRetentionScaleFactor),
                             4)};
        editors.push_back({d, nullptr});
    }
    {
        GlobalEditorDescription d;
        d.dialogName = "bmGreenAmptDialog";
        d.title = "TAL * Basin Model * Green And Ampt Loss";
        d.slot = MethodSlot::Loss;
        d.code = 205;
        d.methodName = "Green Ampt";
        d.sortCommand = "bm_edSortById6";
        d.sortConfirmTitle = "Green And Ampt Loss";
        d.help = greenAmptLossHelp;
        d.extraWidth = 160;
        d.columns = {nameColumn("Subbasin Name", 0, 3),
                     widened(parameterColumn("Initial Loss\n(in)", "Initial Loss\n(mm)", {kParamLossDepth}, 1, true),
                             2),
                     widened(parameterColumn("Volumetric\nMoisture Deficit", nullptr, {kParamMoistureDeficit}, 2,
                                             true),
                             3),
                     widened(parameterColumn("Wetting Front\nSuction (in)", "Wetting Front\nSuction (mm)",
                                             {kParamSuction}, 3, true),
                             3),
                     widened(parameterColumn("Hydraulic\nConductivity\n(in/hr)", "Hydraulic\nConductivity\n(mm/hr)",
                                             {kParamConductivity}, 4, true),
                             3),
                     widened(imperviousColumn("Imperviousness (%)", 5), 3)};
        editors.push_back({d, nullptr});
    }
    {
        GlobalEditorDescription d;
        d.dialogName = "bmDeficitConstantDialog";
        // Uses its own two-page layout rather than the shared one, so the table, basin field and
        // buttons all need their item names.
        d.layout = "bmDeficitConstantDialog";
        d.tableItem = "bmDefConstDeficitTable";
        d.basinItem = "bmDefConstBasinIdText";
        // The monthly table is made a program table as well, and DeficitConstantEditor fills it
        // beside the deficit rows.
        d.otherTables = {"bmDefConstMonthlyTable"};
        d.slot = MethodSlot::Loss;
        d.code = DeficitConstantLoss::kCode;
        d.methodName = "Deficit Constant";
        d.okCommand = "bmDefConstOKButton";
        d.applyCommand = "bmDefConstApplyButton";
        d.cancelCommand = "bmDefConstCancelButton";
        d.sortCommand = "bmDefConstSortByNameMenu";
        d.sortConfirmTitle = "Deficit/Constant Loss";
        d.applyBeforeSort = true;
        d.alwaysSave = true;
        d.help = deficitConstantLossHelp;
        d.columns = {nameColumn("Subbasin Name", 0, 2),
                     parameterColumn("Initial Deficit\n(in)", "Initial Deficit\n(mm)", {kParamLossDepth}, 1, true),
                     parameterColumn("Maximum\nDeficit\n(in)", "Maximum\nDeficit\n(mm)", {kParamMaximumDeficit}, 2,
                                     true),
                     parameterColumn("Constant\nLoss Rate\n(in/hr)", "Constant\nLoss Rate\n(mm/hr)", {kParamLossRate},
                                     3, true),
                     widened(imperviousColumn("Imperviousness\n(%)", 4, false), 1)};
        editors.push_back({d, [] { return new DeficitConstantEditor; }});
    }
    {
        GlobalEditorDescription d;
        d.dialogName = "bmSMALossRateDialog";
        d.title = "TAL * Basin Model * Soil Moisture Accounting";
        d.slot = MethodSlot::Loss;
        d.code = SMALoss::kCode;
        d.methodName = "Soil Moisture Account";
        d.sortCommand = "bm_edSMASortById";
        d.sortConfirmTitle = "Soil Moisture Accounting";
        d.applyBeforeSort = true;
        d.help = smaLossHelp;
        d.namesInRowHeaders = true;
        d.extraWidth = 480;
        GlobalColumn unit;
        unit.title = "SMA Unit";
        unit.kind = CellKind::Choice;
        unit.width = 2;
        // The unit column carries no choices of its own: SmaLossEditor::fillCell gives each row a
        // choice cell over the project's unit names.
        d.columns = {nameColumn(" \n \n ", 0, 0), unit};
        for (int s = 0; s < 5; ++s) {
            // For storage s the initial percent sits in column 2+2s and the capacity in 3+2s, with
            // the help index equal to the column. For the soil profile (s = 2) that gives columns
            // 6 and 7.
            GlobalColumn initial = parameterColumn("Initial\n%", nullptr, {kParamPercentStorage, kStorageNames[s]},
                                                   2 + 2 * s);
            // The capacity columns have an empty parameter key; their cells show the chosen unit's
            // capacities, not values of the method.
            GlobalColumn capacity = parameterColumn("Capacity\n(in)", "Capacity\n(mm)", {}, 3 + 2 * s);
            initial.group = capacity.group = kStorageGroups[s];
            d.columns.push_back(initial);
            d.columns.push_back(capacity);
        }
        editors.push_back({d, [] { return new SmaLossEditor; }});
    }
    {
        GlobalEditorDescription d;
        d.dialogName = "bmGriddedSMALossDialog";
        d.title = "TAL * Basin Model * Gridded Soil Moisture Accounting";
        d.slot = MethodSlot::Loss;
        d.code = GriddedSMALoss::kCode;
        d.methodName = "Gridded Soil Moisture Account";
        d.sortCommand = "bm_edSMASortById";
        d.sortConfirmTitle = "Gridded Soil Moisture Accounting";
        d.applyBeforeSort = true;
        d.help = smaUnitHelp;
        d.namesInRowHeaders = true;
        d.extraWidth = 120;
        // Unlike the non-gridded editor there is no unit or capacity column: columns 1 to 5 hold
        // the five initial percents under one group title.
        d.columns = {nameColumn(" \n \n ", 0, 0)};
        const char *titles[5] = {"Canopy\nInterception", "Surface\nDepression", "Soil\nProfile",
                                 "Groundwater\nLayer 1", "Groundwater\nLayer 2"};
        for (int s = 0; s < 5; ++s) {
            GlobalColumn c = parameterColumn(titles[s], nullptr, {kParamPercentStorage, kStorageNames[s]}, 2 + s);
            c.group = "Percent of Initial Capacity";
            d.columns.push_back(c);
        }
        editors.push_back({d, [] {
                               auto *e = new ChangedCellsEditor(findLossEditor("bmGriddedSMALossDialog"));
                               // The maker sets the hidden label's text before the editor opens,
                               // because ChangedCellsEditor has no columnsReady of its own to do
                               // it.
                               if (QWidget *label = e->findItem(QStringLiteral("hiddenLabel")))
                                   QorDialog::setItemValue(label, QStringLiteral("Subbasin Name"));
                               return e;
                           }});
    }
    return editors;
}

} // namespace

const std::vector<EditorEntry> &lossEditors() {
    // Built on the first call and kept for the program's life, so the descriptions that
    // installLossEditors hands out stay valid.
    static const std::vector<EditorEntry> editors = makeEditors();
    return editors;
}

// A name not in the list yields one shared default description rather than failing.
const GlobalEditorDescription &findLossEditor(const std::string &dialogName) {
    for (const EditorEntry &e : lossEditors())
        if (dialogName == e.description.dialogName)
            return e.description;
    static const GlobalEditorDescription none;
    return none;
}

// Installs an opener for every loss editor under its dialog name, each with its own maker.
void installLossEditors() {
    for (const EditorEntry &e : lossEditors())
        installGlobalEditor(e.description, e.maker);
}

// --- editors that write only what was changed ---

void ChangedCellsEditor::writeCell(int row, int column, const std::string &text, MethodRef &method) {
    // Cells the user did not modify are skipped, so the frame writes nothing for them.
    if (cellModified(row, column))
        GlobalEditor::writeCell(row, column, text, method);
}

// --- soil-moisture accounting ---

namespace {

// Column 0 is the hidden name column; the choice of unit is column 1.
constexpr int kUnitColumn = 1;

// True only for 3, 5, 7, 9 and 11, the capacity columns: for example 7 is the soil capacity, while
// 6 and 13 are not.
bool isCapacityColumn(int column) { return column >= 3 && column <= 11 && column % 2 == 1; }

// Maps a capacity column to the unit's matching capacity. Columns 3, 5 and 7 map to canopy,
// surface and soil, 9 to groundwater layer 1, and any other column to layer 2.
const ParameterValue &capacityOf(const SoilMoistureUnit &unit, int column) {
    switch (column) {
    case 3: return unit.canopyStorageCapacity();
    case 5: return unit.surfaceStorageCapacity();
    case 7: return unit.soilStorageCapacity();
    case 9: return unit.groundwaterStorageCapacity(1);
    default: return unit.groundwaterStorageCapacity(2);
    }
}

// Empty when the project has no current unit list, as well as when the list holds no units.
std::vector<std::string> unitNames() {
    std::vector<std::string> names;
    if (SoilMoistureUnitList *list = currentSoilMoistureUnits())
        for (int i = 0; i < list->unitCount(); ++i)
            names.push_back(list->unit(i)->name());
    return names;
}

SoilMoistureUnit *findUnit(const std::string &name) {
    SoilMoistureUnitList *list = currentSoilMoistureUnits();
    // An empty name is answered null without searching the list.
    return list && !name.empty() ? list->find(name) : nullptr;
}

} // namespace

SmaLossEditor::SmaLossEditor() : ChangedCellsEditor(findLossEditor("bmSMALossRateDialog")) {}

void SmaLossEditor::open() {
    ChangedCellsEditor::open();
    // A unit the editor cannot show is said, never passed over: the project has none to choose
    // from, or a subbasin names one the project does not hold.
    std::string text;
    // The missing-list line comes first. Since findUnit then finds nothing, every subbasin that
    // names a unit is also reported as missing.
    if (unitNames().empty())
        text = "This project has no soil moisture units: add them with Soil Moisture Accounting Units "
               "before choosing a unit for a subbasin.";
    // Each problem subbasin adds its own line, joined by newlines. Two subbasins without a unit
    // therefore give one note of two lines.
    for (HydrologicElement *e : elementsWithMethod()) {
        std::unique_ptr<MethodRef> method = MethodRef::of(*e, MethodSlot::Loss);
        const auto *sma = method ? method->as<SMALoss>() : nullptr;
        if (!sma)
            continue;
        const std::string &name = sma->soilMoistureUnitName();
        if (name.empty())
            text += std::string(text.empty() ? "" : "\n") + "Subbasin " + e->name() + " has no soil moisture unit.";
        else if (!findUnit(name))
            text += std::string(text.empty() ? "" : "\n") + "The soil moisture unit " + name + " of subbasin " +
                    e->name() + " is not among the project's soil moisture units.";
    }
    // One notice carries every line, and only when there is something to say.
    if (!text.empty())
        postMessage(text, kSeverityNote, kMessageNotice);
}

// The five capacity columns are made read-only because their values come from the unit. Column 0
// is shrunk to nothing, since this editor shows the names in the row headers.
void SmaLossEditor::columnsReady() {
    for (int c = 3; c <= 11; c += 2)
        table()->setColumnReadOnly(c, 1);
    table()->setColumnWidth(0, 0);
    if (QWidget *label = findItem(QStringLiteral("hiddenLabel")))
        setItemValue(label, QStringLiteral("Subbasin Name"));
}

void SmaLossEditor::fillCell(int row, int column, const MethodRef &method) {
    const auto *sma = method.as<SMALoss>();
    // The cell shows the stored unit name only when the project holds that unit, and is empty
    // otherwise.
    if (column == kUnitColumn) {
        const std::string name = sma ? sma->soilMoistureUnitName() : std::string();
        SoilMoistureUnit *unit = findUnit(name);
        table()->setCellEditor(row, column, std::make_unique<GlobalChoiceCell>(table(), this, unitNames()));
        table()->setCellText(row, column, QString::fromStdString(unit ? unit->name() : std::string()));
        return;
    }
    // Each capacity cell is blanked on its own turn. Column 11 is the row's last column, and
    // reaching it fills all five capacities together from the method's unit.
    if (isCapacityColumn(column)) {
        setTextCell(row, column, std::string());
        table()->setCellBackground(row, column, nameBackground());
        if (column == 11)
            showCapacities(row, sma ? sma->soilMoistureUnitName() : std::string());
        return;
    }
    ChangedCellsEditor::fillCell(row, column, method);
}

// Shows the unit's five capacities in the row's read-only columns, or blanks them when the name
// matches no unit. The shading marks the cells as not editable.
void SmaLossEditor::showCapacities(int row, const std::string &unitName) {
    SoilMoistureUnit *unit = findUnit(unitName);
    for (int c = 3; c <= 11; c += 2) {
        // Capacities in the basin's unit system, whatever system the unit list keeps.
        if (unit)
            table()->setParameterCell(row, c, capacityOf(*unit, c), helpIndex(c), description().help);
        else
            setTextCell(row, c, std::string());
        table()->setCellBackground(row, c, nameBackground());
    }
    table()->redrawRow(row);
}

// Picking a unit redraws the row's capacities from the chosen name at once, before anything is
// applied.
void SmaLossEditor::choiceChanged(int row, int column) {
    if (column == kUnitColumn)
        showCapacities(row, trimmed(table()->cellText(row, column, 0)));
}

// An empty unit cell is accepted and later skipped by writeCell, so a subbasin with no known unit
// can still be applied.
std::string SmaLossEditor::refusal(int row, int column, const std::string &text) const {
    // An empty unit cell leaves the subbasin's unit as it is.
    if (column == kUnitColumn && text.empty())
        return {};
    return ChangedCellsEditor::refusal(row, column, text);
}

void SmaLossEditor::writeCell(int row, int column, const std::string &text, MethodRef &method) {
    if (column != kUnitColumn) {
        ChangedCellsEditor::writeCell(row, column, text, method);
        return;
    }
    auto *sma = method.as<SMALoss>();
    // Nothing is written when the method is not a SMALoss, the cell is empty, or the name is
    // unchanged.
    if (!sma || text.empty() || text == sma->soilMoistureUnitName())
        return;
    sma->setSoilMoistureUnit(text);
    // The method keeps the name without telling its subbasin; the basin model must know it
    // changed, or the new unit would not reach its file.
    sma->owner().lossRateChanged();
}

// --- deficit and constant ---

namespace {

// Column 0 holds the name, columns 1 to 12 the months, and column 13 is read-only and zero wide.
constexpr int kMonthlyColumns = 14; // the name, twelve months, a hidden last column

// Leaves the rates untouched when the method is not a DeficitConstantLoss.
void monthlyRates(const MethodRef &method, PrecisionNumberArray &rates) {
    if (const auto *d = method.as<DeficitConstantLoss>())
        d->getRecoveryRates(rates);
}

} // namespace

DeficitConstantEditor::DeficitConstantEditor() : GlobalEditor(findLossEditor("bmDeficitConstantDialog")) {
    // The result is null when the layout has no such table or it is not a TalTable, and every
    // monthly method checks for that.
    monthly_ = qobject_cast<TalTable *>(findItem(QStringLiteral("bmDefConstMonthlyTable")));
    auto commands = std::make_shared<plat::kit::CommandDictionary>();
    // The reset-sort menu command reaches this editor through the command context. It returns 1
    // when the context's dialog is not a DeficitConstantEditor.
    commands->add(QStringLiteral("bmDefConstSortResetMenu"), [](const QString &, plat::kit::CommandContext &c) {
        auto *e = qobject_cast<DeficitConstantEditor *>(c.dialog);
        return e ? e->resetSort() : 1;
    });
    commandSpace()->addDictionary(commands);
    // Binding comes after the dictionary is added, so the new command is among those bound to the
    // layout's items.
    commandSpace()->bindItems();
}

void DeficitConstantEditor::columnsReady() {
    if (!monthly_)
        return;
    const bool metric = unitSystem() == 2;
    monthly_->setColumnCount(kMonthlyColumns);
    monthly_->showColumnHeader(1);
    // One header for each column except the hidden last one, that is 13.
    monthly_->setColumnHeaderCount(kMonthlyColumns - 1);
    monthly_->setColumnsSelectable(0);
    monthly_->showRowHeader(0);
    monthly_->setDoubleClickEdit(0);
    monthly_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    monthly_->setColumnTitle(0, QStringLiteral("Subbasin Name"));
    for (int k = 1; k <= 12; ++k) {
        monthly_->setColumnTitle(k, QString::fromUtf8(kMonthShortNames[k - 1]).toUpper());
        monthly_->setColumnReadOnly(k, 0);
        monthly_->setColumnJustify(k, 2);
    }
    monthly_->setColumnReadOnly(0, 1);
    monthly_->setColumnJustify(0, 0);
    monthly_->setColumnReadOnly(kMonthlyColumns - 1, 1);
    // The recovery-rate group is added only when none exists yet, so a second call does not stack
    // another group.
    if (monthly_->columnGroups().empty())
        monthly_->addColumnGroup(
            {1, 12, 1, QString::fromUtf8(metric ? "Recovery Rate (mm/day)" : "Recovery Rate (in/day)")});
    // The page's table is not laid out before the dialog shows: its widths come from the dialog's.
    const int width = std::max(480, this->width() - 110);
    monthly_->setColumnWidth(0, width / 4);
    for (int k = 1; k <= 12; ++k)
        monthly_->setColumnWidth(k, width / 16);
    monthly_->setColumnWidth(kMonthlyColumns - 1, 0);
    // Emptying the table before sizing it drops old rows. Afterwards there is one row for each
    // element using the method now.
    monthly_->setRowCount(0);
    monthly_->setRowCount(static_cast<int>(elementsWithMethod().size()));
}

void DeficitConstantEditor::fillCell(int row, int column, const MethodRef &method) {
    GlobalEditor::fillCell(row, column, method);
    // The monthly row is built on the deficit row's column 1, by which point the name in column 0
    // is already set. Rows beyond the monthly table's count are skipped.
    if (column != 1 || !monthly_ || row >= monthly_->rowCount())
        return;
    // The subbasin's monthly row, made with its deficit row.
    monthly_->setCell(row, 0, trimmed(table()->cellText(row, 0, 0)), 0, description().help);
    monthly_->setCellBackground(row, 0, nameBackground());
    PrecisionNumberArray rates;
    monthlyRates(method, rates);
    for (int k = 1; k <= 12; ++k) {
        const PrecisionNumber &rate = rates.at(k - 1);
        // Month k takes help index k + 4, so January is 5 and December is 16. An undefined rate
        // shows as an empty cell.
        monthly_->setCell(row, k, rate.isDefined() ? rate.text() : std::string(), k + 4, description().help);
    }
}

// Finds the monthly row whose trimmed name matches, taking the first of any duplicates. Returns -1
// for an empty name, a missing table or no match.
int DeficitConstantEditor::monthlyRow(const std::string &name) const {
    if (!monthly_ || name.empty())
        return -1;
    for (int r = 0; r < monthly_->rowCount(); ++r)
        if (trimmed(monthly_->cellText(r, 0, 0)) == name)
            return r;
    return -1;
}

bool DeficitConstantEditor::isModified() const {
    if (GlobalEditor::isModified())
        return true;
    if (!monthly_)
        return false;
    // An edit in progress is ended first so that its typed text counts as a change.
    if (monthly_->isEditing())
        monthly_->endEdit();
    for (int r = 0; r < monthly_->rowCount(); ++r)
        for (int k = 1; k <= 12; ++k)
            if (TalTableCell *cell = monthly_->talCell(r, k); cell && cell->isModified())
                return true;
    return false;
}

// Beyond the frame's checks, column 1 also checks the subbasin's twelve monthly rates. The first
// rate that is not a number is selected and refuses the whole apply.
std::string DeficitConstantEditor::refusal(int row, int column, const std::string &text) const {
    std::string why = GlobalEditor::refusal(row, column, text);
    if (!why.empty() || column != 1)
        return why;
    const std::string name = trimmed(table()->cellText(row, 0, 0));
    const int m = monthlyRow(name);
    for (int k = 1; m >= 0 && k <= 12; ++k) {
        const std::string rate = trimmed(monthly_->cellText(m, k, 0));
        PrecisionNumber number;
        // An empty rate reads as 1 in numberText and is not refused; only a text that is no number
        // is.
        if (numberText(rate, number) < 0) {
            monthly_->selectCell(m, k);
            return "\"" + rate + "\" is not a number: recovery rate for " + kMonthNames[k - 1] + " of " + name + ".";
        }
    }
    return {};
}

void DeficitConstantEditor::writeCell(int row, int column, const std::string &text, MethodRef &method) {
    GlobalEditor::writeCell(row, column, text, method);
    if (column != 1)
        return;
    // The rates of the monthly row of this subbasin's name, wherever a sort has put it.
    auto *d = method.as<DeficitConstantLoss>();
    // The monthly row is found by name rather than by index, because the two tables need not share
    // an order.
    const int m = monthlyRow(trimmed(table()->cellText(row, 0, 0)));
    if (!d || m < 0)
        return;
    std::string texts[12];
    for (int k = 1; k <= 12; ++k)
        texts[k - 1] = monthly_->cellText(m, k, 1);
    // All twelve rates are written with column 1, whether or not any of them was edited.
    d->setRecoveryRates(texts, 12);
}

// Rebuilds the monthly order from the deficit page's names. Monthly rows with no deficit row keep
// their relative order at the end. For example, deficit rows B, A against monthly rows A, B, C
// give the order 1, 0, 2.
void DeficitConstantEditor::rowsSorted() {
    if (!monthly_)
        return;
    // The monthly page shows the subbasins in the deficit page's order.
    std::vector<int> order;
    for (const std::string &name : rowNames())
        if (const int m = monthlyRow(name); m >= 0)
            order.push_back(m);
    for (int r = 0; r < monthly_->rowCount(); ++r)
        if (std::find(order.begin(), order.end(), r) == order.end())
            order.push_back(r);
    monthly_->reorderRows(order);
}

void DeficitConstantEditor::written() {
    if (!monthly_)
        return;
    // A subbasin whose deficit row left the table leaves the monthly page too.
    const std::vector<std::string> names = rowNames();
    // Goes bottom-up: removing row r shifts only rows below it, and those have already been
    // visited.
    for (int r = monthly_->rowCount() - 1; r >= 0; --r) {
        const std::string name = trimmed(monthly_->cellText(r, 0, 0));
        if (std::find(names.begin(), names.end(), name) != names.end())
            continue;
        std::vector<int> order;
        for (int i = 0; i < monthly_->rowCount(); ++i)
            if (i != r)
                order.push_back(i);
        // Moves row r to the bottom; cutting the count by one then drops it.
        order.push_back(r);
        monthly_->reorderRows(order);
        monthly_->setRowCount(monthly_->rowCount() - 1);
    }
    // Sets every monthly cell's text colour back to the palette's text colour after a write-back.
    const QColor text = palette().color(QPalette::Text);
    for (int r = 0; r < monthly_->rowCount(); ++r)
        for (int k = 0; k < kMonthlyColumns; ++k)
            monthly_->setCellForeground(r, k, text);
    monthly_->redrawAll();
}

// Returns 1 when the sort question lets the sort go on and 0 when it is answered "Cancel" or
// "Reset", or its first apply is refused. No rows are moved either way.
int DeficitConstantEditor::resetSort() {
    // Nothing to reorder by: the rows keep the order they have.
    return confirmSort() ? 1 : 0;
}

} // namespace tal::globaled
