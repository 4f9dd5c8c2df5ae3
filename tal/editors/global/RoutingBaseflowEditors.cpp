// The routing and baseflow global editors as descriptions over the frame, and the few
// behaviours of their own: the lag's minutes and hours, the kinematic wave's locked side slope,
// the recession's forms, the monthly flows and the groundwater layers.
#include "tal/editors/global/RoutingBaseflowEditors.h"

#include "tal/editors/global/FormEditors.h"
#include "tal/editors/global/GlobalColumns.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/Subbasin.h"
#include "tal/methods/MonthlyConstantBaseflow.h"
#include "tal/methods/RecessionBaseflow.h"
#include "tal/methods/SMAGroundwaterBaseflow.h"
#include "tal/routing/KinematicWaveRouting.h"
#include "tal/routing/LagRouting.h"
#include "tal/routing/MuskingumCungeStandardRouting.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalTable.h"

#include <QAction>

#include <climits>

namespace tal::globaled {

namespace {

// Each entry names a layout group, a dialog, an item in that dialog and the widget class of the
// item. The lag and kinematic-wave descriptions below use the names declared here for their
// layout, table, basin-ID text and OK, Apply and Cancel buttons, and the monthly and
// linear-reservoir editors look up "hiddenLabel".
const LayoutItemDeclaration kRoutingBaseflowEditorsItems{
    {"BasinDictionary", "bmEditorDialog", "bmEditTable", "QTableView"},
    {"BasinDictionary", "bmEditorDialog", "bm_editIDText", "QLineEdit"},
    {"BasinDictionary", "bmEditorDialog", "bm_menuBar", "QMenuBar"},
    {"BasinDictionary", "bmEditorDialog", "hiddenLabel", "QLabel"},
    {"BasinDictionary", "bmEditorDialog", "bm_editOKButton", "QPushButton"},
    {"BasinDictionary", "bmEditorDialog", "bm_editApplyButton", "QPushButton"},
    {"BasinDictionary", "bmEditorDialog", "bm_editCancelButton", "QPushButton"},
    {"BasinDictionary", "bmLagRouteDialog", "bmLagRouteTable", "QTableView"},
    {"BasinDictionary", "bmLagRouteDialog", "bmLagRouteBasinIdText", "QLineEdit"},
    {"BasinDictionary", "bmLagRouteDialog", "bmLagRouteOKButton", "QPushButton"},
    {"BasinDictionary", "bmLagRouteDialog", "bmLagRouteApplyButton", "QPushButton"},
    {"BasinDictionary", "bmLagRouteDialog", "bmLagRouteCancelButton", "QPushButton"},
    {"BasinDictionary", "bmKinWaveRouteDialog", "bm_kinWaveRouteTable", "QTableView"},
    {"BasinDictionary", "bmKinWaveRouteDialog", "bm_kinWaveRouteBasinIDText", "QLineEdit"},
    {"BasinDictionary", "bmKinWaveRouteDialog", "bm_menuBar", "QMenuBar"},
    {"BasinDictionary", "bmKinWaveRouteDialog", "bm_kinWaveRouteOKButton", "QPushButton"},
    {"BasinDictionary", "bmKinWaveRouteDialog", "bm_kinWaveRouteApplyButton", "QPushButton"},
    {"BasinDictionary", "bmSetupSortConfirm", "Ok", "QPushButton"},
    {"BasinDictionary", "bmSetupSortConfirm", "Cancel", "QPushButton"},
};

// --- columns ---

std::string kinWaveShapeText(int shape) {
    // Maps the method's integer shape code to one of the texts in the shape column's choices. Any
    // code that is neither deep nor circular, the trapezoid included, shows as TRAPEZOID, so the
    // column always shows one of its three choices.
    if (shape == KinematicWaveRouting::kDeep)
        return "DEEP";
    if (shape == KinematicWaveRouting::kCircular)
        return "CIRCULAR";
    return "TRAPEZOID";
}

// Each block fills one description and pushes it with a maker. The maker builds the editor's own
// class, and it is null for the Muskingum and Muskingum-Cunge entries. Every editor class whose
// constructor calls describe() must have its dialog name listed here.
std::vector<EditorEntry> routingBaseflowEditorsMakeEditors() {
    std::vector<EditorEntry> editors;

    {
        GlobalEditorDescription d;
        d.dialogName = "bmMuskingumDialog";
        d.title = "TAL * Basin Model * Muskingum Routing";
        d.slot = MethodSlot::Routing;
        d.code = kRouteMuskingum;
        d.methodName = "Muskingum";
        d.sortCommand = "bm_edSortById12";
        d.sortConfirmTitle = "Muskingum Routing";
        d.help = muskingumRoutingHelp;
        d.columns = {nameColumn("Reach Name", 0, 4),
                     parameterColumn("Muskingum K\n(hrs)", nullptr, {kParamMuskingumK}, 1, true),
                     parameterColumn("Muskingum X", nullptr, {kParamMuskingumX}, 2, true),
                     parameterColumn("Number of\nSubreaches", nullptr, {kParamStepCount}, 3, true,
                                     CellKind::Whole)};
        // Starts at 1 so the name column keeps the width nameColumn gave it, and only the three
        // parameter columns are set to 3.
        for (std::size_t i = 1; i < d.columns.size(); ++i)
            d.columns[i].width = 3;
        editors.push_back({d, nullptr});
    }
    {
        using M = MuskingumCungeStandardRouting;
        GlobalEditorDescription d;
        d.dialogName = "bmMuskCungeStdDialog";
        d.title = "TAL * Basin Model * Muskingum Cunge Routing Std. Cross Section";
        d.slot = MethodSlot::Routing;
        d.code = kRouteMuskingumCungeStandard;
        d.methodName = "Muskingum Cunge Standard";
        d.sortCommand = "bm_edSortById14";
        d.sortConfirmTitle = "Muskingum Cunge Std. Routing";
        d.help = muskingumCungeHelp;
        d.extraWidth = 120;
        GlobalColumn shape;
        shape.title = "Cross Section\nShape";
        shape.kind = CellKind::Choice;
        shape.choices = {"CIRCLE", "PRISM"};
        // When the row's method is not a MuskingumCungeStandardRouting, reading gives an empty
        // cell and writing returns -1 without calling the setter. A cast that fails never reaches
        // shape() or setShape().
        shape.read = [](const MethodRef &m) { return m.as<M>() ? m.as<M>()->shape() : std::string(); };
        shape.write = [](MethodRef &m, const std::string &t) { return m.as<M>() ? m.as<M>()->setShape(t) : -1; };
        // Length and energy slope are bound through the base MuskingumCungeRouting type, while
        // width and side slope need the standard-section type M. The template argument of each
        // valueColumn decides which cast the column uses.
        d.columns = {nameColumn("Reach Name", 0, 1),
                     shape,
                     valueColumn<MuskingumCungeRouting>("Reach Length\n(ft)", "Reach Length\n(m)", 2, true,
                                                        &MuskingumCungeRouting::length,
                                                        &MuskingumCungeRouting::setLength),
                     valueColumn<MuskingumCungeRouting>("Energy Slope\n(ft/ft)", "Energy Slope\n(m/m)", 3, true,
                                                        &MuskingumCungeRouting::energySlope,
                                                        &MuskingumCungeRouting::setEnergySlope),
                     valueColumn<M>("Bottom Width\nor Diameter (ft)", "Bottom Width\nor Diameter (m)", 4, true,
                                    &M::width, &M::setWidth),
                     valueColumn<M>("Side Slopes\n(xH:1V)", nullptr, 5, true, &M::sideSlope, &M::setSideSlope),
                     parameterColumn("Manning's n", nullptr, {kParamManningsN}, 6, true)};
        editors.push_back({d, nullptr});
    }
    {
        GlobalEditorDescription d;
        d.dialogName = "bmLagRouteDialog";
        d.layout = "bmLagRouteDialog";
        d.tableItem = "bmLagRouteTable";
        d.basinItem = "bmLagRouteBasinIdText";
        d.slot = MethodSlot::Routing;
        d.code = kRouteLag;
        d.methodName = "Lag";
        d.okCommand = "bmLagRouteOKButton";
        d.applyCommand = "bmLagRouteApplyButton";
        d.cancelCommand = "bmLagRouteCancelButton";
        d.help = lagRoutingHelp;
        d.minimumRows = 7;
        d.columns = {nameColumn("Reach Name", 0, 2), parameterColumn("Lag (min)", nullptr, {kParamLagMinutes}, 1)};
        // LagEditor's constructor finds this same description through
        // describe("bmLagRouteDialog"), so the dialog name here and the name in the constructor
        // must stay identical. The same pairing holds for every editor with a maker below.
        editors.push_back({d, [] { return new LagEditor; }});
    }
    {
        using K = KinematicWaveRouting;
        GlobalEditorDescription d;
        d.dialogName = "bmKinWaveRouteDialog";
        d.layout = "bmKinWaveRouteDialog";
        d.tableItem = "bm_kinWaveRouteTable";
        d.basinItem = "bm_kinWaveRouteBasinIDText";
        d.slot = MethodSlot::Routing;
        d.code = kRouteKinematicWave;
        d.methodName = "Kinematic Wave";
        d.okCommand = "bm_kinWaveRouteOKButton";
        d.applyCommand = "bm_kinWaveRouteApplyButton";
        // No cancel command is bound, and kRoutingBaseflowEditorsItems declares no cancel button
        // for this dialog.
        d.cancelCommand = nullptr;
        d.sortCommand = "bmKinWaveSortByIdMenuItem";
        d.help = kinematicWaveHelp;
        d.alwaysSave = true;
        GlobalColumn shape;
        shape.title = "Cross Section\nShape";
        shape.kind = CellKind::Choice;
        shape.choices = {"TRAPEZOID", "DEEP", "CIRCULAR"};
        // Unlike the Muskingum-Cunge shape, this method reports its shape as an integer code, so
        // the text goes through kinWaveShapeText before it is shown.
        shape.read = [](const MethodRef &m) { return m.as<K>() ? kinWaveShapeText(m.as<K>()->shape()) : std::string(); };
        shape.write = [](MethodRef &m, const std::string &t) { return m.as<K>() ? m.as<K>()->setShape(t) : -1; };
        // The column is built with an empty parameter, and its read and write are then replaced so
        // the cell goes through the method's own increments accessors instead of a parameter.
        GlobalColumn increments = parameterColumn("Min Num.\nRoute Incs.", nullptr, {}, 7, false, CellKind::Whole);
        increments.read = [](const MethodRef &m) {
            return m.as<K>() ? std::to_string(m.as<K>()->increments()) : std::string();
        };
        increments.write = [](MethodRef &m, const std::string &t) {
            // Empty text returns 0 without calling setIncrements, so clearing the cell keeps the
            // method's count. A method of another type also gives 0 here, not the -1 the shape
            // column returns.
            return m.as<K>() && !t.empty() ? m.as<K>()->setIncrements(t) : 0;
        };
        d.columns = {nameColumn("Reach Name", 0, 1),
                     shape,
                     valueColumn<K>("Reach\nLength (ft)", "Reach\nLength (m)", 2, false, &K::length, &K::setLength),
                     valueColumn<K>("Energy\nSlope (ft/ft)", "Energy\nSlope (m/m)", 3, false, &K::energySlope,
                                    &K::setEnergySlope),
                     valueColumn<K>("Bottom Width\nor Diameter (ft)", "Bottom Width\nor Diameter (m)", 4, false,
                                    &K::width, &K::setWidth),
                     valueColumn<K>("Side Slope\n(xH:1V)", nullptr, 5, false, &K::sideSlope, &K::setSideSlope),
                     valueColumn<K>("Manning's\nn", nullptr, 6, false, &K::manningN, &K::setManningN),
                     increments};
        editors.push_back({d, [] { return new KinematicWaveEditor; }});
    }
    {
        GlobalEditorDescription d;
        d.dialogName = "bmRecessionDialog";
        d.title = "TAL * Basin Model * Recession Baseflow Editor";
        d.slot = MethodSlot::Baseflow;
        d.code = RecessionBaseflow::kCode;
        d.methodName = "Recession";
        d.sortCommand = "bm_edSortById";
        d.sortEntry = "By Subbasin Name";
        d.help = recessionBaseflowHelp;
        // The unit columns carry no choices of their own. RecessionEditor::fillCell gives each row
        // a choice editor for columns 2 and 5 whose forms depend on the unit system.
        GlobalColumn initialUnits;
        initialUnits.title = "Units";
        initialUnits.kind = CellKind::Choice;
        initialUnits.help = 2;
        initialUnits.group = "Initial Flow";
        // The threshold unit column is a copy of the initial one; only its help index and its
        // group heading differ.
        GlobalColumn thresholdUnits = initialUnits;
        thresholdUnits.help = 5;
        thresholdUnits.group = "Threshold Flow";
        GlobalColumn initial = parameterColumn("Value", nullptr, {kParamInitialFlow}, 1);
        initial.group = "Initial Flow";
        GlobalColumn threshold = parameterColumn("Value", nullptr, {kParamThresholdFlow}, 4);
        threshold.group = "Threshold Flow";
        // The column order is 0 name, 1 initial value, 2 its units, 3 ratio, 4 threshold value, 5
        // its units. RecessionEditor reads each value's unit cell at column + 1, so every unit
        // column must stay directly after its value.
        d.columns = {nameColumn("Subbasin\nName", 0, 2), initial, initialUnits,
                     parameterColumn("Recession\nRatio", nullptr, {kParamRecessionConstant}, 3), threshold,
                     thresholdUnits};
        editors.push_back({d, [] { return new RecessionEditor; }});
    }
    {
        GlobalEditorDescription d;
        d.dialogName = "bmMonthlyBaseflowDialog";
        d.title = "TAL * Basin Model * Monthly Baseflow Editor";
        d.slot = MethodSlot::Baseflow;
        d.code = MonthlyConstantBaseflow::kCode;
        d.methodName = "Constant Monthly";
        d.sortCommand = "bm_edMonthlySortById";
        d.sortConfirmTitle = "Monthly Constant Loss";
        d.help = monthlyBaseflowGlobalHelp;
        d.namesInRowHeaders = true;
        d.extraWidth = 200;
        GlobalColumn names = nameColumn(" \n ", -1, 0);
        d.columns = {names};
        // Month k sits in column k + 1 after the name column. MonthlyBaseflowEditor maps column c
        // back to array index c - 1, so column 1 is index 0. The placeholder titles are replaced
        // by the month's short name with cfs or cms.
        for (int k = 0; k < 12; ++k) {
            GlobalColumn c = parameterColumn("", "", {}, k, true);
            c.title = std::string(kMonthShortNames[k]) + "\n(cfs)";
            c.metricTitle = std::string(kMonthShortNames[k]) + "\n(cms)";
            d.columns.push_back(c);
        }
        editors.push_back({d, [] { return new MonthlyBaseflowEditor; }});
    }
    {
        GlobalEditorDescription d;
        d.dialogName = "bmLinearReservoirBaseflowDialog";
        d.title = "TAL * Basin Model * Linear Reservoir Baseflow Editor";
        d.slot = MethodSlot::Baseflow;
        d.code = 404;
        d.methodName = "Linear Reservoir";
        d.sortCommand = "bm_edSMASortById";
        d.sortConfirmTitle = "SMA Baseflow";
        d.help = linearReservoirBaseflowHelp;
        GlobalColumn name = nameColumn(" \nSubbasin Name\n ", 0, 2);
        // Each layer-1 column carries a parameter code plus a parameter name. The layer-2 copies
        // below change only that name and the group heading, so both layers share one code and one
        // column layout.
        GlobalColumn c1 = parameterColumn("Storage Coefficient\n(hr)", nullptr,
                                          {kParamLayerCoefficient, "BF Res.1 Storage Coef"}, 1);
        GlobalColumn n1 = parameterColumn("Number of\nReservoirs", nullptr, {kParamStepCount, "BF Res.1 Number Steps"},
                                          2, false, CellKind::Whole);
        c1.width = 2;
        c1.group = n1.group = "Groundwater Storage 1";
        GlobalColumn c2 = c1, n2 = n1;
        c2.parameter.name = "BF Res.2 Storage Coef";
        n2.parameter.name = "BF Res.2 Number Steps";
        c2.group = n2.group = "Groundwater Storage 2";
        // LinearReservoirEditor::writeCell treats columns 1 and 2 as layer 1 and columns 3 and 4
        // as layer 2. This order must hold for its layer choice to be right.
        d.columns = {name, c1, n1, c2, n2};
        editors.push_back({d, [] { return new LinearReservoirEditor; }});
    }
    return editors;
}

// Dereferences findEditor's result without a check, so it may only be called with a dialog name
// listed in routingBaseflowEditorsMakeEditors.
const GlobalEditorDescription &describe(const char *dialogName) {
    return findEditor(dialogName)->description;
}

} // namespace

const std::vector<EditorEntry> &routingBaseflowEditors() {
    // A function-local static is built once, on the first call, and C++ makes that first build
    // thread-safe. The vector is never changed afterwards, so the pointers findEditor returns into
    // it stay valid.
    static const std::vector<EditorEntry> editors = routingBaseflowEditorsMakeEditors();
    return editors;
}

// A linear search in list order that returns the first entry with a matching dialog name, or
// nullptr when none matches.
const EditorEntry *findEditor(const std::string &dialogName) {
    for (const EditorEntry &e : routingBaseflowEditors())
        if (dialogName == e.description.dialogName)
            return &e;
    return nullptr;
}

void installRoutingBaseflowEditors() {
    for (const EditorEntry &e : routingBaseflowEditors())
        installGlobalEditor(e.description, e.maker);
    // The form editors are installed by the same call, after every routing and baseflow editor.
    installFormEditors();
}

// --- lag ---

LagEditor::LagEditor() : GlobalEditor(describe("bmLagRouteDialog")) {
    // The two menu commands switch the lag column between minutes and hours. Each returns 1 and
    // does nothing when the command's dialog is not a LagEditor.
    auto commands = std::make_shared<plat::kit::CommandDictionary>();
    commands->add(QStringLiteral("bmLagRouteMinutesMenu"), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *e = qobject_cast<LagEditor *>(c.dialog))
            e->showMinutes(true);
        return 1;
    });
    commands->add(QStringLiteral("bmLagRouteHoursMenu"), [](const QString &, plat::kit::CommandContext &c) {
        if (auto *e = qobject_cast<LagEditor *>(c.dialog))
            e->showMinutes(false);
        return 1;
    });
    commandSpace()->addDictionary(commands);
    commandSpace()->bindItems();
}

void LagEditor::showMinutes(bool minutes) {
    // Finishes any cell being typed in before its text is read and converted, so the typed text is
    // converted along with the rest.
    endCellEdit();
    // Choosing the unit already shown returns early. Otherwise minutes would be converted again as
    // if they were hours, for example 90 becoming 5400.
    if (minutes == minutes_)
        return;
    minutes_ = minutes;
    table()->setColumnTitle(1, QString::fromUtf8(minutes ? "Lag (min)" : "Lag (hrs)"));
    // Only the shown texts change: whether a cell is edited stays. A cell not edited shows the
    // model's lag afresh, so that going to hours and back rounds nothing.
    for (int r = 0; r < table()->rowCount(); ++r) {
        // A cell the user has not edited is filled again from the model's minutes, so no rounding
        // builds up. An edited cell, or a row without a method, has its own text converted below
        // instead.
        if (!cellModified(r, 1)) {
            if (std::unique_ptr<MethodRef> method = methodOfRow(r)) {
                fillCell(r, 1, *method);
                continue;
            }
        }
        const std::string text = trimmed(table()->cellText(r, 1, 0));
        PrecisionNumber number;
        // Empty or unparsable text stays as it is, since there is no number to convert.
        if (text.empty() || numberText(text, number) != 0)
            continue;
        // Worked case: an edited "90" in minutes, with 0 decimals, goes to hours as 1.5 with 2
        // decimals, shown as "1.50". Going back gives 1.50 × 60 = 90 with 1 decimal, shown as
        // "90.0".
        table()->setCellText(r, 1, QString::fromStdString(converted(number, minutes).text()));
    }
    table()->redrawAll();
}

PrecisionNumber LagEditor::converted(const PrecisionNumber &number, bool toMinutes) {
    // Hours with d decimals are minutes with d - 1 decimals exactly; minutes in hours are a
    // view only (never written back unless edited), shown with two more decimals.
    PrecisionNumber shown = toMinutes ? number * 60.0 : number / 60.0;
    // Hours to minutes drops one decimal, with 0 as the floor: 1.5 hours with 1 decimal gives 90
    // with 0. Minutes to hours adds two decimals, kept between 2 and 9: 45 minutes with 0 decimals
    // gives 0.75 with 2.
    shown.setDecimals(toMinutes ? std::max(0, number.decimals() - 1)
                                : std::min(9, std::max(2, number.decimals() + 2)));
    return shown;
}

void LagEditor::fillCell(int row, int column, const MethodRef &method) {
    // Only the lag column in hours view needs care here: the model always holds minutes, and an
    // undefined lag shows as an empty cell. Every other case defers to the frame.
    if (column == 1 && !minutes_) {
        const PrecisionNumber lag = method.number({kParamLagMinutes});
        setTextCell(row, 1, lag.isDefined() ? converted(lag, false).text() : std::string());
        return;
    }
    GlobalEditor::fillCell(row, column, method);
}

void LagEditor::writeCell(int row, int column, const std::string &text, MethodRef &method) {
    // A cell the user did not edit holds the model's lag (or a view of it in hours): writing it
    // back could only round it.
    if (!cellModified(row, column))
        return;
    PrecisionNumber number;
    numberText(text, number);
    // In hours view a typed number is turned back into minutes before it is stored. A number that
    // numberText leaves undefined is passed to setNumber as it is.
    if (number.isDefined() && !minutes_)
        number = converted(number, true);
    method.setNumber({kParamLagMinutes}, number);
}

// --- kinematic wave ---

KinematicWaveEditor::KinematicWaveEditor() : GlobalEditor(describe("bmKinWaveRouteDialog")) {}

// Fills the cell first, then locks or unlocks the side slope whenever column 5 is filled. A row
// whose method is not a KinematicWaveRouting counts as a trapezoid and stays editable.
void KinematicWaveEditor::fillCell(int row, int column, const MethodRef &method) {
    GlobalEditor::fillCell(row, column, method);
    if (column == 5) {
        const auto *k = method.as<KinematicWaveRouting>();
        lockSideSlope(row, !k || k->shape() == KinematicWaveRouting::kTrapezoid);
    }
}

void KinematicWaveEditor::lockSideSlope(int row, bool trapezoid) {
    // A side slope means nothing to a deep or circular channel; the cell is locked but keeps
    // the value, so that switching back to a trapezoid loses nothing.
    table()->setCellReadOnly(row, 5, trapezoid ? 0 : 1);
    // An invalid QColor gives the cell its default background again. A locked cell takes the name
    // column's background so it looks read-only.
    table()->setCellBackground(row, 5, trapezoid ? QColor() : nameBackground());
    table()->redrawRow(row);
}

// Only the shape column matters here. The lock follows the text just chosen rather than the model,
// so it changes before anything is written.
void KinematicWaveEditor::choiceChanged(int row, int column) {
    if (column == 1)
        lockSideSlope(row, trimmed(table()->cellText(row, 1, 0)) == "TRAPEZOID");
}

// --- recession ---

RecessionEditor::RecessionEditor() : FollowingEditor(describe("bmRecessionDialog")) {}

// The value cells show whichever parameter the method's current form uses, and each unit cell gets
// a two-form choice editor of its own. Example: a per-area initial flow under unit system 2 offers
// "cms" and "cms/sq km", with "cms/sq km" shown.
void RecessionEditor::fillCell(int row, int column, const MethodRef &method) {
    const auto *r = method.as<RecessionBaseflow>();
    const bool metric = unitSystem() == 2;
    const std::string flow = metric ? "cms" : "cfs";
    switch (column) {
    case 1:
        setNumberCell(row, 1, method.number({r && r->initialFlowForm() == RecessionBaseflow::kPerArea
                                                 ? kParamInitialFlowPerArea
                                                 : kParamInitialFlow}));
        return;
    case 2: {
        const std::vector<std::string> forms{flow, metric ? "cms/sq km" : "cfs/sq mi"};
        table()->setCellEditor(row, 2, std::make_unique<GlobalChoiceCell>(table(), this, forms));
        table()->setCellText(row, 2, QString::fromStdString(
                                         r && r->initialFlowForm() == RecessionBaseflow::kPerArea ? forms[1] : forms[0]));
        return;
    }
    case 4:
        setNumberCell(row, 4, method.number({r && r->thresholdForm() == RecessionBaseflow::kRatioToPeak
                                                 ? kParamThresholdRatio
                                                 : kParamThresholdFlow}));
        return;
    case 5: {
        const std::vector<std::string> forms{flow, "peak ratio"};
        table()->setCellEditor(row, 5, std::make_unique<GlobalChoiceCell>(table(), this, forms));
        table()->setCellText(row, 5, QString::fromStdString(
                                         r && r->thresholdForm() == RecessionBaseflow::kRatioToPeak ? forms[1] : forms[0]));
        return;
    }
    default:
        GlobalEditor::fillCell(row, column, method);
    }
}

void RecessionEditor::writeCell(int row, int column, const std::string &text, MethodRef &method) {
    if (column == 2 || column == 5)
        return; // the form goes with its value
    if (column == 1 || column == 4) {
        const std::string units = trimmed(table()->cellText(row, column + 1, 0));
        const bool firstForm = units == "cfs" || units == "cms";
        const auto *r = method.as<RecessionBaseflow>();
        const bool formChanged =
            r && (column == 1 ? (r->initialFlowForm() == RecessionBaseflow::kPerArea) == firstForm
                              : (r->thresholdForm() == RecessionBaseflow::kRatioToPeak) == firstForm);
        // Skips the write when neither the value nor its unit was edited and the shown form
        // matches the method. Untouched rows are then never written back.
        if (!cellModified(row, column) && !cellModified(row, column + 1) && !formChanged)
            return;
        PrecisionNumber number;
        numberText(text, number);
        // The form chosen in the unit cell, not the method's current form, decides which parameter
        // gets the number.
        const ParameterCode code = column == 1 ? (firstForm ? kParamInitialFlow : kParamInitialFlowPerArea)
                                               : (firstForm ? kParamThresholdFlow : kParamThresholdRatio);
        writeQuietly([&] { method.setNumber({code}, number); });
        return;
    }
    // Every other column, the recession ratio included, goes through FollowingEditor's write.
    FollowingEditor::writeCell(row, column, text, method);
}

// --- monthly ---

MonthlyBaseflowEditor::MonthlyBaseflowEditor() : GlobalEditor(describe("bmMonthlyBaseflowDialog")) {
    // The label is set only when the layout has it. The subbasin names themselves sit in the row
    // headers, as the description asks.
    if (QWidget *label = findItem(QStringLiteral("hiddenLabel")))
        setItemValue(label, QStringLiteral("Subbasin Name"));
}

void MonthlyBaseflowEditor::fillCell(int row, int column, const MethodRef &method) {
    const auto *m = method.as<MonthlyConstantBaseflow>();
    // Cells outside the twelve month columns, and rows whose method is not a
    // MonthlyConstantBaseflow, are left untouched.
    if (!m || column < 1 || column > 12)
        return;
    PrecisionNumberArray flows;
    m->getMonthlyFlows(flows);
    setNumberCell(row, column, flows.at(column - 1));
}

void MonthlyBaseflowEditor::writeCell(int, int column, const std::string &text, MethodRef &method) {
    auto *m = method.as<MonthlyConstantBaseflow>();
    if (!m || column < 1 || column > 12)
        return;
    // Reads all twelve flows, replaces only the edited month and writes the whole array back, so
    // the other months keep their values. The row number is not needed because the method is the
    // row's own.
    PrecisionNumberArray flows;
    m->getMonthlyFlows(flows);
    PrecisionNumber number;
    numberText(text, number);
    flows.at(column - 1) = number;
    m->setMonthlyFlows(flows);
}

// --- linear reservoir ---

LinearReservoirEditor::LinearReservoirEditor() : GlobalEditor(describe("bmLinearReservoirBaseflowDialog")) {
    if (QWidget *label = findItem(QStringLiteral("hiddenLabel")))
        label->hide();
}

// A method that is not an SMAGroundwaterBaseflow skips the layer step below but is still written
// through the frame.
void LinearReservoirEditor::writeCell(int row, int column, const std::string &text, MethodRef &method) {
    // An empty cell changes nothing; a value for a layer without a reservoir makes one.
    if (text.empty())
        return;
    if (auto *groundwater = method.as<SMAGroundwaterBaseflow>()) {
        // Example: with layer 1 missing, a value typed into column 3 first creates layer 1 and
        // then layer 2. This way a second layer is never made here without a first.
        const int layer = column <= 2 ? 1 : 2;
        if (layer == 2 && !groundwater->layerTransform(1))
            groundwater->layerTransformOrCreate(1, SMALinearReservoir::kKind);
        groundwater->layerTransformOrCreate(layer, SMALinearReservoir::kKind);
    }
    // The frame then writes the number to the column's parameter name, such as "BF Res.2 Storage
    // Coef" in column 3.
    GlobalEditor::writeCell(row, column, text, method);
}

} // namespace tal::globaled
