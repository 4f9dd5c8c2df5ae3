// Bounded recession baseflow and Muskingum-Cunge eight-point routing, one element at a time.
#include "tal/editors/global/FormEditors.h"

#include "tal/basin/BasinManager.h"
#include "tal/editors/global/GlobalColumns.h"
#include "tal/graphs/CurvePlots.h"

#include "tal/methods/BoundedRecessionBaseflow.h"
#include "tal/routing/ModifiedPulsRouting.h"
#include "tal/routing/MuskingumCunge8PointRouting.h"

#include <QSpinBox>
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/NamedWindows.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/talGlobal.h"

namespace tal::globaled {

namespace {

// Names every item of the three layouts by dictionary, dialog, item name and widget class.
const LayoutItemDeclaration kItems{
    {"BasinDictionary", "bmBoundedRecessionDialog", "bmBREditIDText", "QLineEdit"},
    {"BasinDictionary", "bmBoundedRecessionDialog", "bmBRSubOptionMenu", "QComboBox"},
    {"BasinDictionary", "bmBoundedRecessionDialog", "bmBRInitBaseflowText", "QLineEdit"},
    {"BasinDictionary", "bmBoundedRecessionDialog", "bmBRInitBaseflowOptionMenu", "QComboBox"},
    {"BasinDictionary", "bmBoundedRecessionDialog", "bmBRRecessionText", "QLineEdit"},
    {"BasinDictionary", "bmBoundedRecessionDialog", "bmBRRecessionBoundTable", "QTableView"},
    {"BasinDictionary", "bmBoundedRecessionDialog", "bmBREditOKButton", "QPushButton"},
    {"BasinDictionary", "bmBoundedRecessionDialog", "bmBREditApplyButton", "QPushButton"},
    {"BasinDictionary", "bmBoundedRecessionDialog", "bmBREditCancelButton", "QPushButton"},
    {"BasinDictionary", "bmMC8PtDialog", "bm_mc8PtBasinIDText", "QLineEdit"},
    {"BasinDictionary", "bmMC8PtDialog", "bm_mc8PtOptionMenu", "QComboBox"},
    {"BasinDictionary", "bmMC8PtDialog", "bm_mc8PtReachLengthText", "QLineEdit"},
    {"BasinDictionary", "bmMC8PtDialog", "bm_mc8PtEnergySlopeText", "QLineEdit"},
    {"BasinDictionary", "bmMC8PtDialog", "bm_mc8PtReachLengthLabel", "QLabel"},
    {"BasinDictionary", "bmMC8PtDialog", "bm_mc8PtEnergySlopeLabel", "QLabel"},
    {"BasinDictionary", "bmMC8PtDialog", "bm_mc8PtCrossSectTable", "QTableView"},
    {"BasinDictionary", "bmMC8PtDialog", "bm_mc8PtManningTable", "QTableView"},
    {"BasinDictionary", "bmMC8PtDialog", "bm_mc8PtOKButton", "QPushButton"},
    {"BasinDictionary", "bmMC8PtDialog", "bm_mc8PtApplyButton", "QPushButton"},
    {"BasinDictionary", "bmMC8PtDialog", "bm_mc8PtCancelButton", "QPushButton"},
    {"BasinDictionary", "bmModPulsRouteDialog", "bm_mpRouteReachOptionMenu", "QComboBox"},
    {"BasinDictionary", "bmModPulsRouteDialog", "bm_mpRouteNumSubreachSpinner", "QSpinBox"},
    {"BasinDictionary", "bmModPulsRouteDialog", "bm_modPulsInitCondOptionMenu", "QComboBox"},
    {"BasinDictionary", "bmModPulsRouteDialog", "bm_mpRouteInitText", "QLineEdit"},
    {"BasinDictionary", "bmModPulsRouteDialog", "bm_mpRouteBasinIDText", "QLineEdit"},
    {"BasinDictionary", "bmModPulsRouteDialog", "bm_mpRouteTable", "QTableView"},
    {"BasinDictionary", "bmModPulsRouteDialog", "bm_mpRouteEditInsert", "QPushButton"},
    {"BasinDictionary", "bmModPulsRouteDialog", "bm_mpRouteEditDelete", "QPushButton"},
    {"BasinDictionary", "bmModPulsRouteDialog", "bm_mpRouteGraphButton", "QPushButton"},
    {"BasinDictionary", "bmModPulsRouteDialog", "bm_mpRouteOKButton", "QPushButton"},
    {"BasinDictionary", "bmModPulsRouteDialog", "bm_mpRouteApplyButton", "QPushButton"},
    {"BasinDictionary", "bmModPulsRouteDialog", "bm_mpRouteCancelButton", "QPushButton"},
};

// No switchQuestion is set, so switching away from an edited reach drops its edits without asking.
GlobalFormDescription modPulsDescription() {
    GlobalFormDescription d;
    d.dialogName = "bmModPulsRouteDialog";
    d.layout = "bmModPulsRouteDialog";
    d.slot = MethodSlot::Routing;
    // Only reaches whose routing method has this code are listed, and methodOf checks it again
    // before every write.
    d.code = 507;
    d.methodName = "Modified Puls";
    d.chooserItem = "bm_mpRouteReachOptionMenu";
    d.basinItem = "bm_mpRouteBasinIDText";
    d.okCommand = "bm_mpRouteOKButton";
    d.applyCommand = "bm_mpRouteApplyButton";
    d.cancelCommand = "bm_mpRouteCancelButton";
    return d;
}

// Makes the shown text the stored one and clears the flag, so the field no longer counts as edited
// after a write.
void acceptText(TalTextitem *item) {
    item->setStoredText(item->QLineEdit::text().toStdString());
    item->setModified(0);
}

// The whole text: a field that takes more than its layout shows is read to its end.
std::string itemText(const TalTextitem *item) { return trimmed(item->QLineEdit::text().toStdString()); }

// The only baseflow form: its slot lists subbasins with this baseflow code, and notes speak of
// subbasins.
GlobalFormDescription boundedDescription() {
    GlobalFormDescription d;
    d.dialogName = "bmBoundedRecessionDialog";
    d.layout = "bmBoundedRecessionDialog";
    d.slot = MethodSlot::Baseflow;
    d.code = 405;
    d.methodName = "Bounded Recession";
    d.chooserItem = "bmBRSubOptionMenu";
    d.basinItem = "bmBREditIDText";
    d.okCommand = "bmBREditOKButton";
    d.applyCommand = "bmBREditApplyButton";
    d.cancelCommand = "bmBREditCancelButton";
    d.switchTitle = "Subbasin";
    // Asked before switching from an edited subbasin; Ok or Apply writes first.
    d.switchQuestion = "Save changes to Bounded Recession before switching?";
    return d;
}

GlobalFormDescription mc8Description() {
    GlobalFormDescription d;
    d.dialogName = "bmMC8PtDialog";
    d.layout = "bmMC8PtDialog";
    d.slot = MethodSlot::Routing;
    d.code = 506;
    d.methodName = "Muskingum Cunge 8-Point";
    d.chooserItem = "bm_mc8PtOptionMenu";
    d.basinItem = "bm_mc8PtBasinIDText";
    d.okCommand = "bm_mc8PtOKButton";
    d.applyCommand = "bm_mc8PtApplyButton";
    d.cancelCommand = "bm_mc8PtCancelButton";
    d.switchTitle = "Reach";
    // As for bounded recession, Ok or Apply in the question writes the reach before switching.
    d.switchQuestion = "Save changes to reach before switching?";
    return d;
}

// Registers an opener under the dialog name. An editor of that name that is already open is
// raised; otherwise a new one is built, opened and placed over the requesting parent. The dialog
// destroys itself on close, as loadLayout sets.
template <class Editor> void install(const char *dialogName) {
    setNamedWindowOpener(dialogName, [dialogName](const NamedWindowRequest &r) {
        if (raiseOpenEditor(dialogName))
            return;
        auto *editor = new Editor;
        editor->open();
        placeOver(editor, r.parent);
    });
}

} // namespace

// Each of the three dialog names gets its own opener.
void installFormEditors() {
    install<BoundedRecessionEditor>("bmBoundedRecessionDialog");
    install<MuskCunge8PointEditor>("bmMC8PtDialog");
    install<ModPulsEditor>("bmModPulsRouteDialog");
}

// --- bounded recession ---

BoundedRecessionEditor::BoundedRecessionEditor() : GlobalFormEditor(boundedDescription()) {
    // The items are registered before loadLayout so the layout binds to them; help hooks and field
    // indices can only be set once the layout is loaded.
    table_ = newTalTable(this, QStringLiteral("bmBRRecessionBoundTable"));
    initial_ = newTalTextitem(this, QStringLiteral("bmBRInitBaseflowText"));
    recession_ = newTalTextitem(this, QStringLiteral("bmBRRecessionText"));
    form_ = newTalControlOptionMenu(this, QStringLiteral("bmBRInitBaseflowOptionMenu"));
    loadLayout();
    initial_->setHelpFunction(userUnitGraphHelp);
    recession_->setHelpFunction(userUnitGraphHelp);
    initial_->setFieldIndex(0);
    recession_->setFieldIndex(1);
    // A user's pick marks the unit menu modified. formModified and writeMethod read this flag, and
    // showMethod and writeMethod clear it.
    connect(form_, &QComboBox::activated, this, [this](int) { form_->setModified(true); });
}

// Runs at every open because the titles follow the basin's unit system: 2 gives metric titles, and
// any other value gives English ones.
void BoundedRecessionEditor::setupForm() {
    const bool metric = unitSystem() == 2;
    // The menu is cleared first so repeated opens do not stack items.
    form_->clear();
    form_->addItem(metric ? "cms" : "cfs", "bmBRLinearMenuItem");
    form_->addItem(metric ? "cms/sq km" : "cfs/sq mi", "bmBRArealMenuItem");
    table_->setColumnCount(2);
    table_->setRowCount(12);
    table_->showColumnHeader(1);
    table_->setColumnHeaderCount(2);
    table_->setColumnsSelectable(0);
    table_->showRowHeader(0);
    table_->setDoubleClickEdit(0);
    table_->setColumnTitle(0, QStringLiteral("Month"));
    table_->setColumnTitle(1, QString::fromUtf8(metric ? "cms" : "cfs"));
    // The group header is added only once, because setupForm runs at every open.
    if (table_->columnGroups().empty())
        table_->addColumnGroup({0, 1, 1, QStringLiteral("Maximum Baseflow")});
    // The month column is read-only and only the value column takes edits.
    table_->setColumnReadOnly(0, 1);
    table_->setColumnReadOnly(1, 0);
    table_->setColumnJustify(0, 0);
    table_->setColumnJustify(1, 2);
    // The table is not laid out before the first show: its widths come from the dialog's.
    const int width = std::max(120, this->width() - 44) / 2;
    table_->setColumnWidth(0, width);
    table_->setColumnWidth(1, width);
    // Month names in column 0 sit on the darker background so they read as labels.
    for (int r = 0; r < 12; ++r) {
        table_->setCellText(r, 0, QString::fromUtf8(kMonthNames[r]));
        table_->setCellBackground(r, 0, nameBackground());
    }
}

// A method of another type is ignored. A per-area initial flow shows the flow/area ratio with menu
// item 1; otherwise it shows the flow with item 0.
void BoundedRecessionEditor::showMethod(const MethodRef &method) {
    const auto *b = method.as<BoundedRecessionBaseflow>();
    if (!b)
        return;
    const bool perArea = b->initialFlowForm() == RecessionBaseflow::kPerArea;
    showNumber(initial_, perArea ? b->flowAreaRatio() : b->initialFlow());
    form_->setCurrentIndex(perArea ? 1 : 0);
    // The flag is cleared after selecting, so showing a method never counts as an edit.
    form_->setModified(false);
    showNumber(recession_, b->recessionFactor());
    PrecisionNumberArray limits;
    // The twelve monthly limits fill column 1, one row per month.
    b->getMonthlyLimits(limits);
    for (int r = 0; r < 12; ++r)
        setTableNumber(table_, r, 1, limits.at(r), 0, userUnitGraphHelp);
}

bool BoundedRecessionEditor::formModified() const {
    return initial_->isModified() || recession_->isModified() || form_->isModified() || anyCellModified(table_);
}

// Fields are checked in order and checking stops at the first failure, so the note names only the
// first bad field: initial baseflow, then recession ratio, then each month in turn.
std::string BoundedRecessionEditor::refusal() const {
    std::string why = numberRefusal(itemText(initial_), "initial baseflow of " + currentName());
    if (why.empty())
        why = numberRefusal(itemText(recession_), "recession ratio of " + currentName());
    for (int r = 0; r < 12 && why.empty(); ++r)
        why = numberRefusal(table_->cellText(r, 1, 0),
                            std::string("maximum baseflow for ") + kMonthNames[r] + " of " + currentName());
    return why;
}

// The initial value and recession factor are written only when edited, and each is then accepted.
// The monthly limits are always written in full from the table.
void BoundedRecessionEditor::writeMethod(MethodRef &method) {
    auto *b = method.as<BoundedRecessionBaseflow>();
    if (!b)
        return;
    // The unit menu decides where the text goes, so a unit pick alone also rewrites the initial
    // value.
    if (initial_->isModified() || form_->isModified()) {
        const std::string unit = form_->selectedText();
        // A flow unit (cfs or cms) sets the initial flow; the per-area items set the ratio.
        // Example: in a metric basin with "cms/sq km" picked, the text goes to setFlowAreaRatio.
        if (unit == "cfs" || unit == "cms")
            b->setInitialFlow(itemText(initial_));
        else
            b->setFlowAreaRatio(itemText(initial_));
        acceptText(initial_);
        form_->setModified(false);
    }
    if (recession_->isModified()) {
        b->setRecessionFactor(itemText(recession_));
        acceptText(recession_);
    }
    // acceptColumn ends any cell edit and reads every month, so empty cells are written as unset
    // limits.
    PrecisionNumberArray limits = acceptColumn(table_, 1, 12);
    b->setMonthlyLimits(limits);
    table_->redrawAll();
}

// --- Muskingum-Cunge eight-point ---

MuskCunge8PointEditor::MuskCunge8PointEditor() : GlobalFormEditor(mc8Description()) {
    section_ = newTalTable(this, QStringLiteral("bm_mc8PtCrossSectTable"));
    manning_ = newTalTable(this, QStringLiteral("bm_mc8PtManningTable"));
    length_ = newTalTextitem(this, QStringLiteral("bm_mc8PtReachLengthText"));
    slope_ = newTalTextitem(this, QStringLiteral("bm_mc8PtEnergySlopeText"));
    // The table and text items must exist before loadLayout binds the layout to them.
    loadLayout();
    length_->setHelpFunction(muskingumCunge8PointHelp);
    slope_->setHelpFunction(muskingumCunge8PointHelp);
}

void MuskCunge8PointEditor::setupForm() {
    const bool metric = unitSystem() == 2;
    // h is 100 in unit system 2 and 0 otherwise. It shifts the help indices, so length and slope
    // use 1 and 2, or 101 and 102.
    const int h = metric ? 100 : 0;
    setItemValue(findItem(QStringLiteral("bm_mc8PtReachLengthLabel")),
                 QString::fromUtf8(metric ? "Reach Length (m)" : "Reach Length (ft)"));
    setItemValue(findItem(QStringLiteral("bm_mc8PtEnergySlopeLabel")),
                 QString::fromUtf8(metric ? "Energy Slope (m/m)" : "Energy Slope (ft/ft)"));
    length_->setFieldIndex(h + 1);
    slope_->setFieldIndex(h + 2);
    section_->setColumnCount(2);
    section_->setRowCount(8);
    section_->showColumnHeader(1);
    section_->setColumnHeaderCount(2);
    section_->setColumnsSelectable(0);
    // Row headers number the eight cross-section points 1 to 8; rows cannot be selected.
    section_->showRowHeader(1);
    section_->setRowsSelectable(0);
    section_->setDoubleClickEdit(0);
    section_->setColumnTitle(0, QString::fromUtf8(metric ? "Station\n(m)" : "Station\n(ft)"));
    section_->setColumnTitle(1, QString::fromUtf8(metric ? "Elevation\n(m)" : "Elevation\n(ft)"));
    for (int r = 0; r < 8; ++r)
        section_->setRowTitle(r, QString::number(r + 1));
    // Example: a 400-pixel dialog gives (400-76)/2 = 162 per column; below 396 pixels the floor of
    // 160 gives 80.
    const int width = std::max(160, this->width() - 76) / 2;
    for (int c = 0; c < 2; ++c) {
        section_->setColumnWidth(c, width);
        section_->setColumnJustify(c, 2);
        section_->setColumnReadOnly(c, 0);
    }
    // One row of three editable cells: left overbank, channel and right overbank.
    manning_->setColumnCount(3);
    manning_->setRowCount(1);
    manning_->showColumnHeader(1);
    manning_->setColumnHeaderCount(3);
    manning_->setColumnsSelectable(0);
    manning_->showRowHeader(0);
    manning_->setDoubleClickEdit(0);
    const char *titles[] = {"Left\nOverbank", " \nChannel", "Right\nOverbank"};
    // Example: a 500-pixel dialog gives (500-44)/3 = 152; below 764 pixels the floor of 240 gives
    // 80 per column.
    const int third = std::max(240, this->width() - 44) / 3;
    for (int c = 0; c < 3; ++c) {
        manning_->setColumnTitle(c, QString::fromUtf8(titles[c]));
        manning_->setColumnWidth(c, third);
        manning_->setColumnJustify(c, 2);
        manning_->setColumnReadOnly(c, 0);
    }
}

// Fills length, slope, the three n values (help indices 3 to 5) and eight station/elevation pairs.
// The pairs use help indices 6 and 7, or 106 and 107 in unit system 2.
void MuskCunge8PointEditor::showMethod(const MethodRef &method) {
    const auto *m = method.as<MuskingumCunge8PointRouting>();
    if (!m)
        return;
    const int h = unitSystem() == 2 ? 100 : 0;
    showNumber(length_, m->length());
    showNumber(slope_, m->energySlope());
    for (int c = 0; c < 3; ++c)
        setTableNumber(manning_, 0, c, m->manningN(c), 3 + c, muskingumCunge8PointHelp);
    PrecisionNumberArray stations, elevations;
    m->getCrossSection(stations, elevations);
    for (int r = 0; r < 8; ++r) {
        setTableNumber(section_, r, 0, stations.at(r), h + 6, muskingumCunge8PointHelp);
        setTableNumber(section_, r, 1, elevations.at(r), h + 7, muskingumCunge8PointHelp);
    }
}

bool MuskCunge8PointEditor::formModified() const {
    return length_->isModified() || slope_->isModified() || anyCellModified(section_) || anyCellModified(manning_);
}

// Checking stops at the first failure, in this order: length, slope, the three n values, then each
// station before its elevation.
std::string MuskCunge8PointEditor::refusal() const {
    const std::string of = " of " + currentName();
    std::string why = numberRefusal(itemText(length_), "reach length" + of);
    if (why.empty())
        why = numberRefusal(itemText(slope_), "energy slope" + of);
    const char *sides[] = {"left overbank", "channel", "right overbank"};
    for (int c = 0; c < 3 && why.empty(); ++c)
        why = numberRefusal(manning_->cellText(0, c, 0), std::string("Manning's n of the ") + sides[c] + of);
    for (int r = 0; r < 8 && why.empty(); ++r) {
        why = numberRefusal(section_->cellText(r, 0, 0), "station " + std::to_string(r + 1) + of);
        if (why.empty())
            why = numberRefusal(section_->cellText(r, 1, 0), "elevation " + std::to_string(r + 1) + of);
    }
    return why;
}

// Length and slope are written only when edited. The cross-section and the three n values are
// always written from the tables.
void MuskCunge8PointEditor::writeMethod(MethodRef &method) {
    auto *m = method.as<MuskingumCunge8PointRouting>();
    if (!m)
        return;
    if (length_->isModified()) {
        m->setLength(itemText(length_));
        acceptText(length_);
    }
    if (slope_->isModified()) {
        m->setEnergySlope(itemText(slope_));
        acceptText(slope_);
    }
    PrecisionNumberArray stations = acceptColumn(section_, 0, 8);
    PrecisionNumberArray elevations = acceptColumn(section_, 1, 8);
    m->setCrossSection(stations, elevations);
    // The Manning cells are read directly rather than through acceptColumn, so an open cell edit
    // is ended here first.
    if (manning_->isEditing())
        manning_->endEdit();
    m->setLeftOverbankN(manning_->cellText(0, 0, 1));
    m->setMainChannelN(manning_->cellText(0, 1, 1));
    m->setRightOverbankN(manning_->cellText(0, 2, 1));
    section_->redrawAll();
    manning_->redrawAll();
}

// --- Modified Puls ---

ModPulsEditor::ModPulsEditor() : GlobalFormEditor(modPulsDescription()) {
    table_ = newTalTable(this, QStringLiteral("bm_mpRouteTable"));
    initial_ = newTalTextitem(this, QStringLiteral("bm_mpRouteInitText"));
    // These items must be registered before loadLayout. The condition items are added after it, in
    // the order whose index 1 means a specified outflow.
    condition_ = newTalControlOptionMenu(this, QStringLiteral("bm_modPulsInitCondOptionMenu"));
    loadLayout();
    initial_->setHelpFunction(modifiedPulsHelp);
    condition_->addItem("Outflow Equals Inflow", "bm_modPulsInitEqualsItem");
    condition_->addItem("Specified Outflow", "bm_modPulsInitSpecifiedItem");
    // The initial outflow field is shown only for "Specified Outflow" (index 1).
    connect(condition_, &QComboBox::activated, this, [this](int index) { initial_->setVisible(index == 1); });
    // Insert, Delete and Graph are bound in a second dictionary, alongside the OK, Apply and
    // Cancel commands added in loadLayout.
    auto commands = std::make_shared<plat::kit::CommandDictionary>();
    commands->add(QStringLiteral("bm_mpRouteEditInsert"), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *e = qobject_cast<ModPulsEditor *>(c.dialog))
            e->insertRow();
        return 1;
    });
    commands->add(QStringLiteral("bm_mpRouteEditDelete"), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *e = qobject_cast<ModPulsEditor *>(c.dialog))
            e->deleteRow();
        return 1;
    });
    commands->add(QStringLiteral("bm_mpRouteGraphButton"), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *e = qobject_cast<ModPulsEditor *>(c.dialog))
            e->graph();
        return 1;
    });
    commandSpace()->addDictionary(commands);
    commandSpace()->bindItems();
}

// Ends any cell edit, writes an edited form (stopping on refusal), then looks the reach up by
// name. When basin() is null because another basin is current, nothing is plotted.
void ModPulsEditor::graph() {
    if (table_->isEditing())
        table_->endEdit();
    // The curve is drawn from the model, so what is typed is written back first.
    if (isModified() && writeBack(0) != 0)
        return;
    BasinManager *b = basin();
    HydrologicElement *reach = b ? b->getElement(currentName()) : nullptr;
    if (reach)
        plotModPulsCurve(*reach, unitSystem(), this);
}

// No row count is set here; showMethod sizes the table from the method's storage-outflow pairs.
void ModPulsEditor::setupForm() {
    const bool metric = unitSystem() == 2;
    // The initial outflow uses help index 2, or 102 in unit system 2.
    initial_->setFieldIndex(metric ? 102 : 2);
    table_->setColumnCount(2);
    table_->showColumnHeader(1);
    table_->setColumnHeaderCount(2);
    table_->setColumnsSelectable(0);
    table_->showRowHeader(0);
    table_->setDoubleClickEdit(0);
    table_->setColumnTitle(0, QString::fromUtf8(metric ? "Storage (1000 cu m)" : "Storage (acre-feet)"));
    table_->setColumnTitle(1, QString::fromUtf8(metric ? "Outflow (cms)" : "Outflow (cfs)"));
    // Example: a 400-pixel dialog gives (400-48)/2 = 176; below 448 pixels the floor of 200 gives
    // 100 per column.
    const int width = std::max(200, this->width() - 48) / 2;
    for (int c = 0; c < 2; ++c) {
        table_->setColumnWidth(c, width);
        table_->setColumnJustify(c, 2);
        table_->setColumnReadOnly(c, 0);
    }
}

// Empty cells keep help indices 0 and 1, or 100 and 101 in unit system 2, so help still works on
// rows the user fills.
void ModPulsEditor::blankRow(int row) {
    const int h = unitSystem() == 2 ? 100 : 0;
    table_->setCell(row, 0, std::string(), h, modifiedPulsHelp);
    table_->setCell(row, 1, std::string(), h + 1, modifiedPulsHelp);
}

void ModPulsEditor::showMethod(const MethodRef &method) {
    auto *m = method.as<ModifiedPulsRouting>();
    if (!m)
        return;
    if (auto *spinner = qobject_cast<QSpinBox *>(findItem(QStringLiteral("bm_mpRouteNumSubreachSpinner")))) {
        // The range is set before the value because QSpinBox clamps to its range, which defaults
        // to 0 to 99. Without it, a stored count of 150 would show as 99.
        spinner->setRange(1, 1000);
        spinner->setValue(m->subreaches());
    }
    // The spinner and menu are compared with these shown values in formModified.
    shownSubreaches_ = m->subreaches();
    shownCondition_ = m->initialOutflowEqualsInflow() ? 0 : 1;
    rowsDeleted_ = false;
    condition_->setCurrentIndex(shownCondition_);
    initial_->setVisible(shownCondition_ == 1);
    // The initial outflow is shown only when it is specified; otherwise the field is empty.
    showNumber(initial_, shownCondition_ == 1 ? static_cast<const PrecisionNumber &>(m->initialFlow())
                                              : PrecisionNumber());
    PrecisionNumberArray storages, outflows;
    m->getStorageOutflowTable(storages, outflows);
    const int n = storages.count();
    const int h = unitSystem() == 2 ? 100 : 0;
    // Shrinking to 0 first drops the previous reach's cells. Example: 5 pairs give 9 rows (4
    // blank); 12 pairs give 13 rows, one of them blank.
    table_->setRowCount(0);
    table_->setRowCount(n >= 8 ? n + 1 : 9);
    for (int k = 0; k < n; ++k) {
        setTableNumber(table_, k, 0, storages.at(k), h, modifiedPulsHelp);
        setTableNumber(table_, k, 1, outflows.at(k), h + 1, modifiedPulsHelp);
    }
    for (int r = n; r < table_->rowCount(); ++r)
        blankRow(r);
}

// Edited when the initial text changed, the spinner or condition differs from what was shown, a
// row was deleted, or any cell changed.
bool ModPulsEditor::formModified() const {
    auto *spinner = qobject_cast<QSpinBox *>(findItem(QStringLiteral("bm_mpRouteNumSubreachSpinner")));
    return initial_->isModified() || (spinner && spinner->value() != shownSubreaches_) ||
           condition_->currentIndex() != shownCondition_ || rowsDeleted_ || anyCellModified(table_);
}

// The initial outflow is checked only when it is specified. Then each row's storage is checked
// before its outflow, stopping at the first failure.
std::string ModPulsEditor::refusal() const {
    std::string why;
    if (condition_->currentIndex() == 1)
        why = numberRefusal(itemText(initial_), "initial outflow of " + currentName());
    for (int r = 0; r < table_->rowCount() && why.empty(); ++r) {
        why = numberRefusal(table_->cellText(r, 0, 0), "storage " + std::to_string(r + 1) + " of " + currentName());
        if (why.empty())
            why = numberRefusal(table_->cellText(r, 1, 0), "outflow " + std::to_string(r + 1) + " of " + currentName());
    }
    return why;
}

void ModPulsEditor::writeMethod(MethodRef &method) {
    auto *m = method.as<ModifiedPulsRouting>();
    if (!m)
        return;
    if (table_->isEditing())
        table_->endEdit();
    // Rows without a storage are blank and skipped; nothing is written when all are.
    PrecisionNumberArray storages, outflows;
    // k counts the rows that are kept. Example: rows 0 and 2 filled and row 1 empty give k = 2,
    // written to slots 0 and 1. An empty outflow beside a storage is still kept.
    int k = 0;
    for (int r = 0; r < table_->rowCount(); ++r) {
        const std::string storage = table_->cellText(r, 0, 1);
        const std::string outflow = table_->cellText(r, 1, 1);
        if (storage.empty())
            continue;
        numberText(storage, storages.at(k));
        numberText(outflow, outflows.at(k));
        ++k;
    }
    // When every storage is empty the model's table is left unchanged.
    if (k > 0)
        m->setStorageOutflowTable(storages, outflows);
    if (auto *spinner = qobject_cast<QSpinBox *>(findItem(QStringLiteral("bm_mpRouteNumSubreachSpinner")))) {
        // The spinner's value is always written, and the shown value is updated to match.
        m->setSubreaches(spinner->value());
        shownSubreaches_ = spinner->value();
    }
    // A specified outflow writes the text and clears the equals flag; otherwise the flow is set to
    // 0 and the flag is set.
    if (condition_->currentIndex() == 1) {
        m->setInitialFlow(itemText(initial_));
        m->setInitialOutflowEqualsInflow(0);
    } else {
        m->setInitialFlow(PrecisionNumber(0));
        m->setInitialOutflowEqualsInflow(1);
    }
    // The shown values are reset so the form reads as unedited after the write.
    shownCondition_ = condition_->currentIndex();
    rowsDeleted_ = false;
    acceptText(initial_);
    table_->redrawAll();
}

// Adds a blank row below the selected row, or below the last row when nothing is selected. The
// blank row is appended, then rows are reordered. Example: 9 rows with row 3 selected gives the
// order 0..3, 9, 4..8, so the blank row lands at index 4.
void ModPulsEditor::insertRow() {
    if (table_->isEditing())
        table_->endEdit();
    int row = -1, column = -1;
    if (!table_->firstSelectedCell(&row, &column))
        row = table_->rowCount() - 1;
    const int rows = table_->rowCount();
    table_->setRowCount(rows + 1);
    blankRow(rows);
    std::vector<int> order;
    for (int r = 0; r <= row; ++r)
        order.push_back(r);
    order.push_back(rows);
    for (int r = row + 1; r < rows; ++r)
        order.push_back(r);
    table_->reorderRows(order);
    // The new cells are marked modified so the insertion counts as an edit, and the new row is
    // selected.
    for (int c = 0; c < 2; ++c)
        if (TalTableCell *cell = table_->talCell(row + 1, c))
            cell->setModified(1);
    table_->selectCell(row + 1, 0);
}

// Needs a selected row. Example: 9 rows with row 2 selected gives the order 0, 1, 3..8, 2; cutting
// to 8 rows removes it.
void ModPulsEditor::deleteRow() {
    if (table_->isEditing())
        table_->endEdit();
    int row = -1, column = -1;
    if (!table_->firstSelectedCell(&row, &column) || row < 0)
        return;
    // The row goes last and is cut off; Apply then writes the shorter table.
    std::vector<int> order;
    for (int r = 0; r < table_->rowCount(); ++r)
        if (r != row)
            order.push_back(r);
    order.push_back(row);
    table_->reorderRows(order);
    table_->setRowCount(table_->rowCount() - 1);
    // No cell changed, so this flag is what makes formModified report the deletion.
    rowsDeleted_ = true;
}

} // namespace tal::globaled
