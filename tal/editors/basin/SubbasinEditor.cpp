/*
 * Runs the subbasin editor: a dialog that shows one subbasin's name, description, area, flow ratio
 * and its loss, transform and baseflow methods, each method on a container picked from a set, with
 * only one container visible at a time. Tables declared once (the method pages and the menu
 * entries) drive the making of the widgets, the filling of fields, the checking of values and the
 * writing of them. open and showSubbasin fill the dialog from the subbasin, and the choose methods
 * switch pages as menus change. apply checks every value, including those of open part editors,
 * asks about each method change, and only then writes names, part editors, methods and pages in a
 * fixed order. Observers keep the dialog in step with the subbasin and the soil moisture units and
 * stay quiet while applying_ is set; pending methods under a quiet owner hold part-editor values
 * for a method the subbasin does not have yet.
 */
#include "tal/editors/basin/SubbasinEditor.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/KindCodes.h"
#include "tal/core/MethodParameters.h"
#include "tal/core/ParameterValue.h"
#include "tal/editors/basin/EditorSupport.h"
#include "tal/editors/basin/SubbasinPartEditors.h"
#include "tal/core/MissingValue.h"
#include "tal/core/TimeSeries.h"
#include "tal/editors/basin/ChannelEditors.h"
#include "tal/methods/BoundedRecessionBaseflow.h"
#include "tal/methods/DeficitConstantLoss.h"
#include "tal/methods/GriddedSCSLoss.h"
#include "tal/methods/GriddedSMALoss.h"
#include "tal/methods/KinematicWaveTransform.h"
#include "tal/methods/MonthlyConstantBaseflow.h"
#include "tal/methods/RecessionBaseflow.h"
#include "tal/methods/SCSTransform.h"
#include "tal/methods/SGraphTransform.h"
#include "tal/methods/SMAGroundwaterBaseflow.h"
#include "tal/methods/SMALoss.h"
#include "tal/methods/SoilMoistureUnit.h"
#include "tal/methods/SoilMoistureUnitList.h"
#include "tal/methods/SpecifiedUHTransform.h"
#include "tal/paireddata/PairedDataTable.h"
#include "tal/project/ProjectAccess.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include "platform/kit/Notices.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QTabWidget>
#include <QTimer>

#include <cmath>
#include <sstream>

namespace tal::basined {

namespace {

// ---- the pages, declared once ----

// One text field of a method page: the parameter it shows (a row of the method's parameter
// table; the percent impervious belongs to every loss method), its field help and the message
// of a refused value. The second loss page names its items with a "2" after the first page's.
struct PageField {
    // Name of the text field on the first loss page or the transform page; its copy on the second
    // loss page has the same name with "2" appended.
    const char *item;
    // Which value the field shows and sets: a row of the method's parameter table, or one of the
    // special codes that lossValueText and writeLossValue read through the method's own accessors.
    ParameterCode code;
    // Base field-help index passed to setFieldIndex; setLabelsForUnits adds 1000 to it in a metric
    // model when metricHelp is set.
    unsigned help;
    bool metricHelp; // the help index moves by 1000 in a metric basin model
    const char *message;
};
// A label on a loss page whose text names a unit; setLabelsForUnits picks the metric or English
// text and sets it on the label and on its "2" copy.
struct PageLabel {
    const char *item;
    const char *metric;
    const char *english;
};
// One method's page: the kind code (matching kMethodEntries), the container widget shown for it,
// the fields in the order they are shown, checked and written, and the labels that carry units.
struct MethodPage {
    int kind;
    const char *container;
    std::vector<PageField> fields;
    std::vector<PageLabel> labels;
};

// Shared messages: several pages refuse the same kind of value with the same text.
const char *const kImpervious = "Invalid value for Percent Imperviousness";
const char *const kInitialLossMessage = "Invalid value for Initial Loss";

// Pages for the loss kinds whose values are plain text fields, Initial/Constant through Gridded
// SCS (203 to 207); the SMA kinds 208 and 209 use tables and are handled apart. The function-local
// static is built once, so every call returns the same vector and the constructor can compare its
// address.
const std::vector<MethodPage> &lossPages() {
    static const std::vector<MethodPage> pages{
        {203, "beSubbasinLRInitConstContainer",
         {{"beSubICInitLossText", kParamLossDepth, 110, true, kInitialLossMessage},
          {"beSubICImpervText", kParamPercentImpervious, 112, false, kImpervious},
          {"beSubICConLossRateText", kParamLossRate, 111, true, "Invalid value for Constant Rate"}},
         {{"beSubICInitLossLabel", "Initial Loss (mm):", "Initial Loss (in):"},
          {"beSubICRateLabel", "Constant Rate (mm/hr):", "Constant Rate (in/hr):"}}},
        {204, "beSubbasinLRSCSContainer",
         {{"beSubSCSCurveNoText", kParamCurveNumber, 121, false, "Invalid value for SCS Curve Number"},
          {"beSubSCSImpervText", kParamPercentImpervious, 122, false, kImpervious},
          {"beSubSCSInlAbstText", kParamAbstraction, 120, true, kInitialLossMessage}},
         {{"beSubSCSAbstractLabel", "Initial Loss (mm):", "Initial Loss (in):"}}},
        {205, "beSubbasinLRGAContainer",
         {{"beSubGAInitLossText", kParamLossDepth, 101, true, kInitialLossMessage},
          {"beSubGAVolMoistText", kParamMoistureDeficit, 103, false, "Invalid value for Moisture Deficit"},
          {"beSubGAWettingText", kParamSuction, 102, true, "Invalid value for Wetting Front Suction"},
          {"beSubGAHydConductText", kParamConductivity, 104, true, "Invalid value for Conductivity"},
          {"beSubGAImpervText", kParamPercentImpervious, 105, false, kImpervious}},
         {{"beSubGAInitLossLabel", "Initial Loss (mm):", "Initial Loss (in):"},
          {"beSubGASuctionLabel", "Wet. Front Suct. (mm):", "Wet. Front Suct. (in):"},
          {"beSubGAConductLabel", "Conductivity (mm/hr):", "Conductivity (in/hr):"}}},
        {206, "beSubbasinLRDefConstContainer",
         {{"beSubDCInitDeficitText", kParamLossDepth, 140, true, "Invalid value for Initial Deficit"},
          {"beSubDCConstLossRateText", kParamLossRate, 141, true, "Invalid value for Constant Loss Rate"},
          {"beSubDCMaxDeficitText", kParamMaximumDeficit, 142, true, "Invalid value for Maximum Deficit"},
          {"beSubDCImpervText", kParamPercentImpervious, 143, false, kImpervious}},
         {{"beSubDCInitDeficitLabel", "Initial Deficit (mm):", "Initial Deficit (in):"},
          {"beSubDCLossRateLabel", "Loss Rate (mm/hr):", "Loss Rate (in/hr):"},
          {"beSubDCMaxDeficitLabel", "Max. Deficit (mm):", "Max. Deficit (in):"}}},
        {207, "beSubbasinLRGriddedSCSContainer",
         {{"beSubGriddedSCSInlAbstText", kParamAbstractionRatio, 130, false,
           "Invalid value for Initial Abstraction Ratio"},
          {"beSubGriddedSCSRetentionScaleText", kParamRetentionScale, 131, false,
           "Invalid value for Potential Retention Scale Factor"}},
         {}},
    };
    return pages;
}

// Pages for the transform kinds with only text fields (Snyder, Clark, ModClark); SCS,
// user-specified UH, kinematic wave and S-graph have their own cases in the show and apply
// methods.
const std::vector<MethodPage> &transformPages() {
    static const std::vector<MethodPage> pages{
        {302, "beSubTransSnyderContainer",
         {{"beSubSnyStandLagText", kParamSnyderLag, 211, false, "Invalid value for Snyder Standard Lag"},
          {"beSubSnyPeakCoeffText", kParamPeakingCoefficient, 212, false, "Invalid value for Peaking Coefficient"}},
         {}},
        {303, "beSubTransClarkContainer",
         {{"beSubClarkTimeText", kParamTimeOfConcentration, 201, false, "Invalid value for Time of Concentration"},
          {"beSubClarkStorageText", kParamStorageCoefficient, 202, false, "Invalid value for Storage Coefficient"}},
         {}},
        {306, "beSubTransModClarkContainer",
         {{"beSubMCTimeText", kParamTimeOfConcentration, 230, false, "Invalid value for Time of Concentration"},
          {"beSubMCStorageText", kParamStorageCoefficient, 231, false, "Invalid value for Storage Coefficient"}},
         {}},
    };
    return pages;
}

// Linear search by kind; null for a kind with no declared page, which callers take as the cue to
// use their own cases for that kind.
const MethodPage *findPage(const std::vector<MethodPage> &pages, int kind) {
    for (const MethodPage &page : pages)
        if (page.kind == kind)
            return &page;
    return nullptr;
}

// Every loss container, terminated by nullptr so showOnly can walk it; the SMA containers belong
// here even though they have no MethodPage.
const char *const kLossContainers[] = {
    "beSubbasinLRInitConstContainer", "beSubbasinLRSCSContainer", "beSubbasinLRGAContainer",
    "beSubbasinLRDefConstContainer", "beSubbasinLRGriddedSCSContainer", "beSubbasinLRSmaContainer",
    "beSubbasinLRGriddedSmaContainer", nullptr};
// The second loss page's containers, all ending in "2"; no gridded ones appear because the second
// page never shows a gridded method.
const char *const kSecondLossContainers[] = {
    "beSubbasinLRInitConstContainer2", "beSubbasinLRSCSContainer2", "beSubbasinLRGAContainer2",
    "beSubbasinLRDefConstContainer2", "beSubbasinLRSmaContainer2", nullptr};
// Transform containers, null-terminated for showOnly.
const char *const kTransformContainers[] = {
    "beSubTransSnyderContainer", "beSubTransClarkContainer", "beSubTransSCSContainer",
    "beSubTransInputOrdsContainer", "beSubTransModClarkContainer", "beSubTransKWFlowPlanesContainer",
    "beSubTransSGraphContainer", nullptr};
// Baseflow containers, null-terminated for showOnly.
const char *const kBaseflowContainers[] = {
    "beSubbasinBaseflowContainer", "beSubbasinBaseflowConstantContainer",
    "beSubbasinBaseflowSMAContainer", "beSubbasinBFBoundedRecessionContainer", nullptr};

// One item of a method menu: the menu it belongs to, the entry name stored as the item's data, the
// title shown, and the method kind code.
struct MenuEntry {
    const char *menu;
    const char *entry;
    const char *title;
    int code;
};
// The single source for the three method menus: the constructor adds each title with its entry,
// and entryCode and codeEntry translate between entries and codes. Loss codes run 201 to 209,
// transform 302 to 308, baseflow 401 to 405.
const MenuEntry kMethodEntries[] = {
    {"beSubbasinLROptionMenu", "beSubLRNoneMenuItem", "No Loss Rate", 201},
    {"beSubbasinLROptionMenu", "beSubLRInitConstMenuItem", "Initial/Constant", 203},
    {"beSubbasinLROptionMenu", "beSubLRSCSMenuItem", "SCS Curve Number", 204},
    {"beSubbasinLROptionMenu", "beSubLRGAMenuItem", "Green and Ampt", 205},
    {"beSubbasinLROptionMenu", "beSubLRDefConstMenuItem", "Deficit/Constant", 206},
    {"beSubbasinLROptionMenu", "beSubLRGriddedSCSMenuItem", "Gridded SCS Curve Number", 207},
    {"beSubbasinLROptionMenu", "beSubLRSMAMenuItem", "SMA (Soil Moisture Accounting)", 208},
    {"beSubbasinLROptionMenu", "beSubLRGriddedSMAMenuItem", "Gridded SMA (Soil Moisture Accounting)", 209},
    {"beSubTransOptionMenu", "beSubbasinTransformSnyderMenuItem", "Snyder UH", 302},
    {"beSubTransOptionMenu", "beSubbasinTransformClarkMenuItem", "Clark UH", 303},
    {"beSubTransOptionMenu", "beSubbasinTransformSCSMenuItem", "SCS UH", 304},
    {"beSubTransOptionMenu", "beSubbasinTransformInOrdsMenuItem", "User-Specified UH", 305},
    {"beSubTransOptionMenu", "beSubbasinTransformModClarkMenuItem", "ModClark", 306},
    {"beSubTransOptionMenu", "beSubbasinTransformKinWaveMenuItem", "Kinematic Wave", 307},
    {"beSubTransOptionMenu", "beSubbasinTransformSGraphMenuItem", "User-Specified S-Graph", 308},
    {"beSubbasinBaseflowOptionMenu", "beSubbasinBFNoBaseMenuItem", "No Baseflow", 401},
    {"beSubbasinBaseflowOptionMenu", "beSubbasinBFRecessionMenuItem", "Recession", 402},
    {"beSubbasinBaseflowOptionMenu", "beSubbasinBFConstMonthMenuItem", "Constant Monthly", 403},
    {"beSubbasinBaseflowOptionMenu", "beSubbasinBFSmaMenuItem", "Linear Reservoir", 404},
    {"beSubbasinBaseflowOptionMenu", "beSubbasinBFBoundedRecessionMenuItem", "Bounded Recession", 405},
};

// Returns 0 for an entry not in the list, which the range check in each choose method then
// refuses.
int entryCode(const std::string &entry) {
    for (const MenuEntry &e : kMethodEntries)
        if (entry == e.entry)
            return e.code;
    return 0;
}

// Returns null when the menu has no item for the code, for instance an unset family code such as
// 200; showSubbasin then clears that menu's selection.
const char *codeEntry(const char *menu, int code) {
    for (const MenuEntry &e : kMethodEntries)
        if (std::string(menu) == e.menu && e.code == code)
            return e.entry;
    return nullptr;
}

// The named widgets of the "beSubbasinDialog" and "beSubbasinConfirm" layouts with the widget
// class each is declared as.
const LayoutItemDeclaration kSubbasinEditorItems{
    {"BasinDictionary", "beSubbasinDialog", "beSubbasinNameText", "QLineEdit"},
    {"BasinDictionary", "beSubbasinDialog", "beSubbasinDescText", "QLineEdit"},
    {"BasinDictionary", "beSubbasinDialog", "beSubbasinAreaText", "QLineEdit"},
    {"BasinDictionary", "beSubbasinDialog", "beSubbasinAreaLabel", "QLabel"},
    {"BasinDictionary", "beSubbasinDialog", "beFlowRatioTxt", "QLineEdit"},
    {"BasinDictionary", "beSubbasinDialog", "beFlowRatioLbl", "QLabel"},
    {"BasinDictionary", "beSubbasinDialog", "beSubbasinNotebook", "QTabWidget"},
    {"BasinDictionary", "beSubbasinDialog", "beSubbasinSecondLossRatePage", "QWidget"},
    {"BasinDictionary", "beSubbasinDialog", "beSubbasinLROptionMenu", "TalControlOptionMenu"},
    {"BasinDictionary", "beSubbasinDialog", "beSubTransOptionMenu", "TalControlOptionMenu"},
    {"BasinDictionary", "beSubbasinDialog", "beSubbasinBaseflowOptionMenu", "TalControlOptionMenu"},
    {"BasinDictionary", "beSubbasinDialog", "lrSmaInitialStorageTable", "QTableView"},
    {"BasinDictionary", "beSubbasinDialog", "lrSmaInitialStorageTable2", "QTableView"},
    {"BasinDictionary", "beSubbasinDialog", "lrGSmaInitialStorageTable", "QTableView"},
    {"BasinDictionary", "beSubbasinDialog", "beConstMonthlyTable1", "QTableView"},
    {"BasinDictionary", "beSubbasinDialog", "beConstMonthlyTable2", "QTableView"},
    {"BasinDictionary", "beSubbasinDialog", "beSubbasinBRRecessionTable", "QTableView"},
    {"BasinDictionary", "beSubbasinDialog", "beSubTransSCSLagUnitsMenu", "TalControlOptionMenu"},
    {"BasinDictionary", "beSubbasinDialog", "beSubUnitGraphOptionMenu", "TalControlOptionMenu"},
    {"BasinDictionary", "beSubbasinDialog", "beSubSGraphOptionMenu", "TalControlOptionMenu"},
    {"BasinDictionary", "beSubbasinDialog", "beSubbasinLRSmaUnitOptionMenu",
     "TalControlOptionMenu"},
    {"BasinDictionary", "beSubbasinDialog", "beSubbasinLRSmaUnitOptionMenu2",
     "TalControlOptionMenu"},
    {"BasinDictionary", "beSubbasinDialog", "beSubInitRateOptionMenu", "TalControlOptionMenu"},
    {"BasinDictionary", "beSubbasinDialog", "beSubThreshOptionMenu", "TalControlOptionMenu"},
    {"BasinDictionary", "beSubbasinDialog", "beSubbasinBRBaseflowOptionMenu",
     "TalControlOptionMenu"},
    {"BasinDictionary", "beSubbasinDialog", "beSubTransKWUpstreamToggle", "QCheckBox"},
    {"BasinDictionary", "beSubbasinDialog", "beSubTransChannelMCButton", "QRadioButton"},
    {"BasinDictionary", "beSubbasinDialog", "beSubTransChannelKWButton", "QRadioButton"},
    {"BasinDictionary", "beSubbasinConfirm", "confirmText1", "QLabel"},
    {"BasinDictionary", "beSubbasinConfirm", "confirmText2", "QLabel"},
    {"BasinDictionary", "beSubbasinConfirm", "confirmText3", "QLabel"},
};

// Every text field of the dialog by name, made before the layout loads.
const char *const kSubbasinEditorTextItems[] = {"beSubbasinNameText",
                                                "beSubbasinDescText",
                                                "beSubbasinAreaText",
                                                "beFlowRatioTxt",
                                                "beSubbasinLRMethodText",
                                                "beSubTransSCSLagText",
                                                "beSubSGraphLagText",
                                                "beSubBFRecessInitialText",
                                                "beSubBFRecessionText",
                                                "beSubBFRecessThreshText",
                                                "beSubBFStorCoef1_Text",
                                                "beSubBFNumRes1_Text",
                                                "beSubBFStorCoef2_Text",
                                                "beSubBFNumRes2_Text",
                                                "beSubbasinBRInitialBaseflowText",
                                                "beSubbasinBRRecessionText",
                                                "messageText"};
// Tables made as TalTable before loadInit: the SMA initial storages (first and second loss page
// and gridded), the two halves of the constant monthly flows and the bounded recession's monthly
// limits.
const char *const kTables[] = {"lrSmaInitialStorageTable", "lrSmaInitialStorageTable2",
                               "lrGSmaInitialStorageTable", "beConstMonthlyTable1",
                               "beConstMonthlyTable2", "beSubbasinBRRecessionTable"};
// Option menus made as TalControlOptionMenu before loadInit, so that optionMenu can later cast the
// loaded items to that class.
const char *const kSubbasinEditorMenus[] = {
    "beSubbasinLROptionMenu",        "beSubTransOptionMenu",
    "beSubbasinBaseflowOptionMenu",  "beSubTransSCSLagUnitsMenu",
    "beSubUnitGraphOptionMenu",      "beSubSGraphOptionMenu",
    "beSubbasinLRSmaUnitOptionMenu", "beSubbasinLRSmaUnitOptionMenu2",
    "beSubInitRateOptionMenu",       "beSubThreshOptionMenu",
    "beSubbasinBRBaseflowOptionMenu"};

// Name of a field's copy on the second loss page, e.g. "beSubSCSImpervText" gives
// "beSubSCSImpervText2".
std::string second(const char *item) { return std::string(item) + "2"; }

// Parameter rows of the baseflow fields checked before an apply: the linear reservoir's storage
// coefficient and number of reservoirs, the bounded recession's monthly limit, the constant
// monthly flow.
constexpr int kGroundwaterCoefficientCode = 55;
constexpr int kReservoirCountCode = 40;
constexpr int kMonthlyLimitCode = 29;
constexpr int kMonthlyFlowCode = 41;

// Checks a text against the limits of a parameter in the basin model's units, as its setter
// would: 0, -1 not a number, 1 below, 2 above.
int checkText(int code, const std::string &text) { return checkParameterText(code, text); }

// Reads in the same order writeLossValue writes: the percent impervious through its own accessor,
// the two gridded SCS values through the gridded getters, then any row of the parameter table;
// empty text when the method has no such value.
std::string lossValueText(const LossRateMethod &loss, ParameterCode code) {
    if (code == kParamPercentImpervious)
        return loss.percentImperviousArea().text();
    // The dynamic_cast is null for every other loss kind, so their codes fall through to the table
    // lookup.
    if (auto *gridded = dynamic_cast<const GriddedSCSLoss *>(&loss)) {
        if (code == kParamAbstractionRatio)
            return gridded->initialAbstractionRatio().text();
        if (code == kParamRetentionScale)
            return gridded->potentialRetentionScaleFactor().text();
    }
    if (auto *row = loss.parameter(code))
        return loss.parameterNumber(*row).text();
    return {};
}

// Writes the text as typed: its own count of decimals, never a shown rounding.
template <class Base>
int writeTableValue(Base &method, const MethodParameter<Base> &row, const std::string &text) {
    // A text that is not a number is refused with -1 before the method is touched.
    PrecisionNumber number;
    if (number.setText(text) == -1)
        return -1;
    // A text equal to the one the method already shows writes nothing and returns 0, so an
    // untouched field never rewrites its value.
    if (method.parameterNumber(row).text() == text)
        return 0;
    return method.setParameter(row, number);
}

// Mirrors lossValueText's order and returns the setter's result; a code with no row in this method
// returns 0 without writing.
int writeLossValue(LossRateMethod &loss, ParameterCode code, const std::string &text) {
    if (code == kParamPercentImpervious)
        return loss.setPercentImperviousArea(text);
    if (auto *gridded = dynamic_cast<GriddedSCSLoss *>(&loss)) {
        if (code == kParamAbstractionRatio)
            return gridded->setInitialAbstractionRatio(text);
        if (code == kParamRetentionScale)
            return gridded->setPotentialRetentionScaleFactor(text);
    }
    if (auto *row = loss.parameter(code))
        return writeTableValue(loss, *row, text);
    return 0;
}

// Row titles of the SMA storage tables, in the same order as the capacities that
// showUnitCapacities puts in column 1.
const char *const kStorageRows[] = {"Canopy", "Surface", "Soil", "Groundwater 1", "Groundwater 2"};
// Full month names for column 0 of the bounded recession table; kMonthTitles below holds the short
// row titles of the two six-row monthly tables.
const char *const kMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                               "August", "September", "October", "November", "December"};
const char *const kMonthTitles[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// The five initial-storage rows of the soil moisture accounting loss's table, in order.
std::vector<const MethodParameter<LossRateMethod> *> storageRows(const LossRateMethod &loss) {
    // Collects every row coded kParamPercentStorage in the method's table order; the callers use
    // at most the first five.
    std::vector<const MethodParameter<LossRateMethod> *> rows;
    for (const auto &row : loss.parameters())
        if (row.code == kParamPercentStorage)
            rows.push_back(&row);
    return rows;
}

// Null when the context's dialog is not a SubbasinEditor, and each command below then does
// nothing.
SubbasinEditor *subbasinEditorOf(const plat::kit::CommandContext &context) {
    return qobject_cast<SubbasinEditor *>(context.dialog);
}

// Button commands bound by item name. Each handler returns 1 whether or not it acted, and the list
// ends with a null pair.
const plat::kit::CommandEntry kSubbasinEditorCommands[] = {
    {"beSubbasinOKButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = subbasinEditorOf(c))
             d->ok();
         return 1;
     }},
    {"beSubbasinApplyButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = subbasinEditorOf(c))
             d->apply();
         return 1;
     }},
    {"beSubbasinCancelButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = subbasinEditorOf(c))
             d->close();
         return 1;
     }},
    {"beSubDCRecoveryEditButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = subbasinEditorOf(c); d && d->subbasin()) {
             // Makes a pending deficit/constant loss before the recovery-rate editor opens, when
             // the subbasin's loss is not already that kind, so the rates typed there are kept
             // until Apply copies them.
             d->pendingDeficitLoss(true);
             openRecoveryRates(d->subbasin()->name(), d);
         }
         return 1;
     }},
    {"beSubTransKWEditPlanesButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = subbasinEditorOf(c); d && d->subbasin()) {
             // Same as for recovery rates: a pending kinematic wave transform, when the subbasin
             // does not have one yet, holds the flow planes until Apply.
             d->pendingKinematicWave(true);
             openFlowPlanes(d->subbasin()->name(), d);
         }
         return 1;
     }},
    {"beSubTransKWEditChannelsButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = subbasinEditorOf(c); d && d->subbasin()) {
             d->pendingKinematicWave(true);
             // The channels editor opens with the routing the MC radio button shows; a missing
             // value counts as "0", kinematic wave routing.
             const bool mc = QorDialog::itemValue(d->findItem(QStringLiteral("beSubTransChannelMCButton"))).value_or("0") == "1";
             openChannels(d->subbasin()->name(), mc, d);
         }
         return 1;
     }},
    {"beSubbasinDescContinButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = subbasinEditorOf(c))
             openDescriptionEditor(d, asTalTextitem(d->findItem(QStringLiteral("beSubbasinDescText"))),
                                   "Subbasin Description :");
         return 1;
     }},
    {nullptr, nullptr},
};

} // namespace

// ---- observers ----

class SubbasinEditor::Watch : public SubbasinObserver {
public:
    // Passes the subbasin's notices on to the editor; the QPointer turns null once the editor is
    // destroyed, so a notice after that is dropped.
    Watch(Subbasin *subbasin, SubbasinEditor *editor) : SubbasinObserver(subbasin), editor_(editor) {}
    void nameChanged(const std::string &newName) override {
        if (editor_)
            editor_->subbasinRenamed(newName);
    }
    void areaChanged(const ParameterValue &) override {
        if (editor_)
            editor_->areaChanged();
    }
    void lossRateChanged(const LossRateMethod *) override {
        if (editor_)
            editor_->lossChanged();
    }
    void transformChanged(const TransformMethod *) override {
        if (editor_)
            editor_->transformChanged();
    }
    void baseflowChanged(const BaseflowMethod *) override {
        if (editor_)
            editor_->baseflowChanged();
    }
    // The element being destroyed is handed to subbasinGone, which looks for a replacement later
    // instead of closing at once.
    void elementDestroyed() override {
        if (editor_)
            editor_->subbasinGone();
    }

private:
    QPointer<SubbasinEditor> editor_;
};

// Watches the soil moisture unit whose capacities the SMA table shows.
class SubbasinEditor::UnitWatch : public SoilMoistureUnitObserver {
public:
    UnitWatch(SoilMoistureUnit &unit, SubbasinEditor *editor)
        : SoilMoistureUnitObserver(unit), editor_(editor) {}
    // The refresh runs from the event loop: soilMoistureUnitChosen resets unitWatch_, and doing
    // that inside this callback would destroy the observer whose method is running.
    void parametersChanged() override {
        if (editor_)
            QTimer::singleShot(0, editor_, [e = editor_] {
                if (e)
                    e->soilMoistureUnitChosen();
            });
    }

private:
    QPointer<SubbasinEditor> editor_;
};

class SubbasinEditor::UnitListWatch : public SoilMoistureUnitListObserver {
public:
    // Watches the project's list of soil moisture units so the SMA unit menu can be rebuilt when
    // units are added or removed.
    UnitListWatch(SoilMoistureUnitList *list, SubbasinEditor *editor)
        : SoilMoistureUnitListObserver(list), editor_(editor) {}
    void unitAdded(SoilMoistureUnit &) override { later(); }
    void unitRemoved(SoilMoistureUnit &) override { later(); }

private:
    // The list is told before it changes; the menu follows once it has.
    void later() {
        if (editor_)
            QTimer::singleShot(0, editor_, [e = editor_] {
                if (e)
                    e->unitListChanged();
            });
    }
    QPointer<SubbasinEditor> editor_;
};

// ---- the dialog ----

SubbasinEditor::SubbasinEditor(QWidget *leader) : QorDialog(leader) {
    // Every text field, table and option menu is made as its Tal class before loadInit, so
    // findItem later returns widgets of those classes.
    for (const char *name : kSubbasinEditorTextItems)
        newTalTextitem(this, QString::fromUtf8(name));
    // For each page field a text item is made; loss pages other than Gridded SCS (207) also get
    // the "2" copy for the second loss page.
    for (const auto &pages : {&lossPages(), &transformPages()})
        for (const MethodPage &page : *pages)
            for (const PageField &field : page.fields) {
                newTalTextitem(this, QString::fromUtf8(field.item));
                // Both calls return the same static vector, so comparing addresses tells the loss
                // pages from the transform pages.
                if (pages == &lossPages() && page.kind != 207)
                    newTalTextitem(this, QString::fromStdString(second(field.item)));
            }
    for (const char *name : kTables)
        newTalTable(this, QString::fromUtf8(name));
    for (const char *name : kSubbasinEditorMenus)
        newTalControlOptionMenu(this, QString::fromUtf8(name));
    loadInit(QStringLiteral("BasinDictionary"), QStringLiteral("beSubbasinDialog"));
    setObjectName(QStringLiteral("beSubbasinDialog"));
    // The dialog deletes itself on close, so close also releases observers and pending methods.
    setDestroyOnClose(true);
    setCategoryFlags(kCategoryBasin);
    notebook_ = qobject_cast<QTabWidget *>(findItem(QStringLiteral("beSubbasinNotebook")));
    secondLossPage_ = findItem(QStringLiteral("beSubbasinSecondLossRatePage"));
    // The second loss page is taken out of the notebook and hidden; showSecondLossMethod puts it
    // back at tab 1 when the kinematic wave transform is chosen.
    if (notebook_ && secondLossPage_) {
        notebook_->removeTab(notebook_->indexOf(secondLossPage_));
        secondLossPage_->hide();
    }
    // Subbasin names are limited to 20 characters in the field.
    if (TalTextitem *name = text("beSubbasinNameText"))
        name->setMaximumLength(20);
    if (TalTextitem *method = text("beSubbasinLRMethodText"))
        method->setReadOnly(true);
    if (TalTextitem *message = text("messageText"))
        message->setupAsMessageArea();
    // Each title is added with its entry name as item data, which the activation handlers below
    // turn back into a kind code.
    for (const MenuEntry &e : kMethodEntries)
        if (TalControlOptionMenu *menu = optionMenu(e.menu))
            menu->addItem(e.title, e.entry);
    // Index 0 is minutes and index 1 is hours; choosing one converts the lag already shown through
    // setScsLagInHours.
    if (TalControlOptionMenu *units = optionMenu("beSubTransSCSLagUnitsMenu")) {
        units->addItem("Minutes", "scsLagMinutes");
        units->addItem("Hours", "scsLagHours");
        units->setCurrentIndex(0);
        connect(units, &QComboBox::activated, this, [this](int index) { setScsLagInHours(index == 1); });
    }
    // Connects a method menu so that an activated item's data, its entry name, goes to the given
    // choose method.
    auto connectMenu = [this](const char *name, void (SubbasinEditor::*choose)(const std::string &)) {
        if (TalControlOptionMenu *menu = optionMenu(name))
            connect(menu, &QComboBox::activated, this, [this, menu, choose](int index) {
                (this->*choose)(menu->itemData(index).toString().toStdString());
            });
    };
    connectMenu("beSubbasinLROptionMenu", &SubbasinEditor::chooseLossMethod);
    connectMenu("beSubTransOptionMenu", &SubbasinEditor::chooseTransformMethod);
    connectMenu("beSubbasinBaseflowOptionMenu", &SubbasinEditor::chooseBaseflowMethod);
    // Picking another soil moisture unit refreshes the capacity column and moves the unit watch to
    // that unit.
    if (TalControlOptionMenu *units = optionMenu("beSubbasinLRSmaUnitOptionMenu"))
        connect(units, &QComboBox::activated, this, [this] { soilMoistureUnitChosen(); });
    // Field help is set on both copies of each page field; a copy that was never made, such as the
    // gridded "2" fields, is skipped by the null check.
    for (const auto &pages : {&lossPages(), &transformPages()})
        for (const MethodPage &page : *pages)
            for (const PageField &field : page.fields) {
                for (const std::string &name : {std::string(field.item), second(field.item)})
                    if (TalTextitem *t = text(name.c_str())) {
                        t->setHelpFunction(subbasinFieldHelp);
                        t->setFieldIndex(static_cast<int>(field.help));
                    }
            }
    auto help = [this](const char *name, int index) {
        if (TalTextitem *t = text(name)) {
            t->setHelpFunction(subbasinFieldHelp);
            t->setFieldIndex(index);
        }
    };
    help("beSubbasinNameText", 0);
    help("beSubbasinDescText", 1);
    help("beSubClarkTimeText", 201);
    help("beSubTransSCSLagText", 221);
    help("beSubSGraphLagText", 241);
    help("beSubBFRecessionText", 302);
    // Commands are added and bound only after loadInit, once the buttons they name exist.
    commandSpace()->addDictionary(makeCommandDict(kSubbasinEditorCommands));
    commandSpace()->bindItems();
}

// Owns the pending methods: a quiet owner, so that filling them tells no one and marks nothing
// dirty; the subbasin hears of the values only when Apply copies them into its own method.
class SubbasinEditor::PendingOwner : public MethodOwner {
public:
    // The editor is not owned; ownerName follows the editor's current subbasin and is empty once
    // that subbasin is gone.
    explicit PendingOwner(const SubbasinEditor *editor) : editor_(editor) {}
    std::string ownerName() const override {
        const Subbasin *sb = editor_->subbasin();
        return sb ? sb->name() : std::string();
    }
    // A pending method has no area and is never computed; its outflow record is a private one that
    // nothing else reads.
    double ownerAreaKm2() const override { return kMissingValue; }
    int ownerIsComputed() const override { return 0; }
    TimeSeriesRecord &ownerOutflowRecord() override { return outflow_; }
    void lossRateChanged() override {}
    void transformChanged() override {}
    void baseflowChanged() override {}

private:
    const SubbasinEditor *editor_;
    TimeSeriesRecord outflow_;
};

// A pending transform is made only when asked, none exists yet, the subbasin exists and its
// transform is not already kinematic wave; otherwise the current pointer is returned, null
// included.
KinematicWaveTransform *SubbasinEditor::pendingKinematicWave(bool make) {
    Subbasin *sb = subbasin();
    if (make && !pendingKinematicWave_ && sb && sb->getTransformType() != Subbasin::kKinematicWaveCode) {
        if (!pendingOwner_)
            pendingOwner_ = std::make_unique<PendingOwner>(this);
        pendingKinematicWave_ = std::make_unique<KinematicWaveTransform>(*pendingOwner_);
    }
    return pendingKinematicWave_.get();
}

// Same rules as the pending transform, for a subbasin whose loss is not already Deficit/Constant
// (206).
DeficitConstantLoss *SubbasinEditor::pendingDeficitLoss(bool make) {
    Subbasin *sb = subbasin();
    if (make && !pendingDeficitLoss_ && sb && sb->getLossRateType() != 206) {
        if (!pendingOwner_)
            pendingOwner_ = std::make_unique<PendingOwner>(this);
        pendingDeficitLoss_ = std::make_unique<DeficitConstantLoss>(*pendingOwner_);
    }
    return pendingDeficitLoss_.get();
}

// Each open part editor for this subbasin's name is told that the method it edits may have
// changed, e.g. after a pending method is dropped.
void SubbasinEditor::tellPartEditors() {
    for (const char *part : {"beDeficitRecoveryDialog", "beKWFPDialog", "beChannelsDialog", "be8PtCrossSectionDialog"})
        if (auto *open = qobject_cast<SubbasinPartEditor *>(findOpenDialog(part, name_, 0)))
            open->methodChanged();
}

// Nothing is dropped or told when no pending transform exists.
void SubbasinEditor::dropPendingKinematicWave() {
    if (!pendingKinematicWave_)
        return;
    pendingKinematicWave_.reset();
    tellPartEditors();
}

// Nothing is dropped or told when no pending deficit loss exists.
void SubbasinEditor::dropPendingDeficitLoss() {
    if (!pendingDeficitLoss_)
        return;
    pendingDeficitLoss_.reset();
    tellPartEditors();
}

// Pending methods and observers are released first; the hidden second loss page is deleted only
// when it has been left without a parent, since otherwise its parent widget deletes it.
SubbasinEditor::~SubbasinEditor() {
    pendingKinematicWave_.reset();
    pendingDeficitLoss_.reset();
    watch_.reset();
    unitWatch_.reset();
    unitListWatch_.reset();
    if (secondLossPage_ && !secondLossPage_->parent())
        delete secondLossPage_;
}

// Lookup helpers: each returns null when the item is missing or is not of the requested class.
QWidget *SubbasinEditor::item(const char *name) const { return findItem(QString::fromUtf8(name)); }
TalTextitem *SubbasinEditor::text(const char *name) const { return asTalTextitem(item(name)); }
TalControlOptionMenu *SubbasinEditor::optionMenu(const char *name) const {
    return qobject_cast<TalControlOptionMenu *>(item(name));
}
TalTable *SubbasinEditor::tableItem(const char *name) const { return qobject_cast<TalTable *>(item(name)); }

// Records which subbasin the editor shows; nothing is filled until open.
void SubbasinEditor::setSubbasin(const std::string &name) {
    name_ = name;
    setInstanceKey(name);
}

// Looks the subbasin up by name each time, in the basin recorded at open or else in the current
// one; null when the element is missing, has another name, or is not a Subbasin.
Subbasin *SubbasinEditor::subbasin() const {
    BasinManager *basin = basinName_.empty() ? currentBasin() : basinNamed(basinName_);
    if (!basin)
        return nullptr;
    HydrologicElement *e = basin->getElement(name_);
    return e && e->name() == name_ ? dynamic_cast<Subbasin *>(e) : nullptr;
}

// Replaces the observer; a null subbasin leaves the editor watching nothing.
void SubbasinEditor::watch(Subbasin *sb) {
    watch_.reset();
    if (sb)
        watch_ = std::make_unique<Watch>(sb, this);
}

// The kind for an unset method of a family (200 loss, 300 transform, anything else baseflow): the
// basin's default, then the application's, then a fixed fallback.
int SubbasinEditor::defaultKind(int family) const {
    TalApplication *app = TalApplication::instance();
    const DefaultAttributes defaults = app ? app->defaultAttributes() : DefaultAttributes{};
    BasinManager *basin = currentBasin();
    const DefaultAttributes &own = basin ? basin->defaults() : defaults;
    // A code equal to the family's unset code or 0 is passed over. For example, a basin transform
    // default of 300 and an application default of 302 give 302; if both are unset the result is
    // 303, Clark.
    auto pick = [](int ownCode, int appCode, int unset, int fallback) {
        if (ownCode != unset && ownCode != 0)
            return ownCode;
        return appCode != unset && appCode != 0 ? appCode : fallback;
    };
    switch (family) {
    case 200:
        return pick(own.lossCode, defaults.lossCode, 200, 203);
    case 300:
        return pick(own.transformCode, defaults.transformCode, 300, 303);
    default:
        return pick(own.baseflowCode, defaults.baseflowCode, 400, 402);
    }
}

// Walks a null-terminated container list: only the container named by shown is enabled and
// visible, and a null shown hides them all.
void SubbasinEditor::showOnly(const char *const *containers, const char *shown) {
    for (const char *const *c = containers; *c; ++c)
        if (QWidget *w = item(*c)) {
            const bool on = shown && std::string(*c) == shown;
            w->setEnabled(on);
            w->setVisible(on);
        }
}

// Sets the texts and help indices that depend on the model's units.
void SubbasinEditor::setLabelsForUnits() {
    const bool metric = isMetric();
    if (auto *area = qobject_cast<QLabel *>(item("beSubbasinAreaLabel")))
        area->setText(metric ? QStringLiteral("Area (sq. km.)") : QStringLiteral("Area (sq. mi.)"));
    if (TalTextitem *t = text("beSubbasinAreaText")) {
        t->setHelpFunction(subbasinFieldHelp);
        t->setFieldIndex(metric ? 1002 : 2);
    }
    for (const MethodPage &page : lossPages()) {
        for (const PageLabel &label : page.labels)
            for (const std::string &name : {std::string(label.item), second(label.item)})
                if (auto *l = qobject_cast<QLabel *>(item(name.c_str())))
                    l->setText(QString::fromUtf8(metric ? label.metric : label.english));
        for (const PageField &field : page.fields)
            for (const std::string &name : {std::string(field.item), second(field.item)})
                if (TalTextitem *t = text(name.c_str()))
                    t->setFieldIndex(static_cast<int>(field.help + (field.metricHelp && metric ? 1000 : 0)));
    }
    if (auto *l = qobject_cast<QLabel *>(item("beSubSCSLossLabel2")))
        l->setText(metric ? QStringLiteral("Initial Loss (mm):") : QStringLiteral("Initial Loss (in):"));
    if (TalTextitem *t = text("beSubBFRecessInitialText")) {
        t->setHelpFunction(subbasinFieldHelp);
        t->setFieldIndex(metric ? 1301 : 301);
    }
    if (TalTextitem *t = text("beSubBFRecessThreshText")) {
        t->setHelpFunction(subbasinFieldHelp);
        t->setFieldIndex(metric ? 1303 : 303);
    }
    // The two flow menus are rebuilt on every open so their first item shows the model's flow
    // unit; the item data stays the same in either system, and index 1 always means the per-area
    // or ratio form.
    const std::string flow = metric ? "cms" : "cfs";
    const std::string perArea = metric ? "cms/sq km" : "cfs/sq mi";
    for (const char *menu : {"beSubInitRateOptionMenu", "beSubbasinBRBaseflowOptionMenu"})
        if (TalControlOptionMenu *m = optionMenu(menu)) {
            m->clear();
            m->addItem(flow, std::string(menu) == "beSubInitRateOptionMenu" ? "beSubBaseInitRateCFSMenuItem"
                                                                             : "beSubbasinBRLinearMenuItem");
            m->addItem(perArea, std::string(menu) == "beSubInitRateOptionMenu" ? "beSubBaseInitRateSqMiMenuItem"
                                                                                : "beSubbasinBRArealMenuItem");
        }
    if (TalControlOptionMenu *m = optionMenu("beSubThreshOptionMenu")) {
        m->clear();
        m->addItem(flow, "beSubBaseThreshCFSMenuItem");
        m->addItem("Ratio to Peak", "beSubBaseThreshRatioMenuItem");
    }
}

// The current basin's name is kept so that later lookups stay with that basin even if the current
// basin changes.
void SubbasinEditor::open() {
    BasinManager *basin = currentBasin();
    basinName_ = basin ? basin->name() : std::string();
    setLabelsForUnits();
    showSubbasin();
    QorDialog::open();
    // The pages hold a container per method and show one: once shown, the window takes the
    // size of what it shows.
    if (QLayout *l = layout())
        l->activate();
    // The window takes the size its visible container needs, but never less than 480 pixels wide.
    resize(sizeHint().expandedTo(QSize(480, 0)));
    countOpened();
}

void SubbasinEditor::close() {
    // Taken before the close so countClosed is only called for an editor that was open.
    const bool wasOpen = isOpen();
    // Observers are released before the dialog closes so no notice reaches a closing editor.
    watch_.reset();
    unitWatch_.reset();
    unitListWatch_.reset();
    QorDialog::close();
    // The part editors closed with the editor (they are its dependents): nothing is left
    // pending for them.
    pendingKinematicWave_.reset();
    pendingDeficitLoss_.reset();
    if (wasOpen)
        countClosed();
}

// Fills every field from the subbasin; a subbasin that cannot be found leaves the dialog as it is.
void SubbasinEditor::showSubbasin() {
    Subbasin *sb = subbasin();
    if (!sb)
        return;
    // While filling_ is set, the show methods skip their warning notes.
    filling_ = true;
    lossKind_ = sb->getLossRateType();
    transformKind_ = sb->getTransformType();
    baseflowKind_ = sb->getBaseflowType();
    setInstanceKey(name_);
    watch(sb);
    if (SoilMoistureUnitList *units = currentSoilMoistureUnits())
        unitListWatch_ = std::make_unique<UnitListWatch>(units, this);
    setTitle("TAL * Subbasin " + name_);
    showText(text("beSubbasinNameText"), sb->name());
    showText(text("beSubbasinDescText"), sb->description());
    showText(text("beSubbasinAreaText"), sb->area().isDefined() ? sb->area().text() : std::string());
    BasinManager *basin = currentBasin();
    const bool ratios = basin && basin->flowRatioSwitch() == 1;
    for (const char *name : {"beFlowRatioLbl", "beFlowRatioTxt"})
        if (QWidget *w = item(name)) {
            w->setVisible(ratios);
            w->setEnabled(ratios);
        }
    if (ratios)
        showText(text("beFlowRatioTxt"), sb->flowRatio().text());
    // An unset or zero kind is replaced by the default for its family; for transforms 301 is
    // treated as unset too.
    if (lossKind_ == 200 || lossKind_ == 0)
        lossKind_ = defaultKind(200);
    if (transformKind_ == 300 || transformKind_ == 301 || transformKind_ == 0)
        transformKind_ = defaultKind(300);
    if (baseflowKind_ == 400 || baseflowKind_ == 0)
        baseflowKind_ = defaultKind(400);
    for (auto [menu, code] : {std::pair{"beSubbasinLROptionMenu", lossKind_},
                              std::pair{"beSubTransOptionMenu", transformKind_},
                              std::pair{"beSubbasinBaseflowOptionMenu", baseflowKind_}})
        if (TalControlOptionMenu *m = optionMenu(menu)) {
            // A code with no menu item clears the selection (index -1).
            if (const char *entry = codeEntry(menu, code))
                m->selectName(entry);
            else
                m->setCurrentIndex(-1);
            // The menus were set by the program, not the user, so they are marked unmodified.
            m->setModified(false);
        }
    showLossMethod(lossKind_);
    showTransformMethod(transformKind_);
    showBaseflowMethod(baseflowKind_);
    filling_ = false;
}

// ---- loss pages ----

void SubbasinEditor::showLossMethod(int kind) {
    // All loss containers are hidden and the unit watch dropped before the chosen page is shown.
    showOnly(kLossContainers, nullptr);
    unitWatch_.reset();
    // With a kinematic wave transform the second loss page is shown and filled as well.
    if (transformKind_ == Subbasin::kKinematicWaveCode)
        showSecondLossMethod();
    if (kind == 200)
        kind = defaultKind(200);
    Subbasin *sb = subbasin();
    LossRateMethod *loss = sb ? sb->lossRate() : nullptr;
    // Values are shown only when the subbasin's own loss method is of the shown kind; otherwise
    // the fields keep their text and only the percent impervious is reset to "0.0".
    const bool own = loss && loss->type() == kind;
    if (const MethodPage *page = findPage(lossPages(), kind)) {
        for (const PageField &field : page->fields) {
            TalTextitem *t = text(field.item);
            if (own)
                showText(t, lossValueText(*loss, field.code));
            else if (field.code == kParamPercentImpervious)
                showText(t, "0.0");
        }
        // A new Gridded SCS page starts with an abstraction ratio of 0.2 and a retention scale
        // factor of 1.0.
        if (kind == 207 && !own) {
            showText(text("beSubGriddedSCSInlAbstText"), "0.2");
            showText(text("beSubGriddedSCSRetentionScaleText"), "1.0");
        }
        showOnly(kLossContainers, page->container);
    } else if (kind == 208) {
        fillSmaTable(tableItem("lrSmaInitialStorageTable"), optionMenu("beSubbasinLRSmaUnitOptionMenu"),
                     own ? loss : nullptr);
        showOnly(kLossContainers, "beSubbasinLRSmaContainer");
        soilMoistureUnitChosen();
    } else if (kind == 209) {
        TalTable *table = tableItem("lrGSmaInitialStorageTable");
        fillSmaTable(table, nullptr, own ? loss : nullptr);
        showOnly(kLossContainers, "beSubbasinLRGriddedSmaContainer");
    }
}

// Resets the five-row initial-storage table, fills column 0 from the loss's storage rows and, when
// a menu is given, rebuilds the unit menu with the method's unit selected.
void SubbasinEditor::fillSmaTable(TalTable *table, TalControlOptionMenu *menu, LossRateMethod *loss) {
    if (!table)
        return;
    // Dropping to zero rows first clears the cells left from an earlier fill.
    table->setRowCount(0);
    table->setColumnCount(2);
    table->setRowCount(5);
    table->showRowHeader(1);
    table->showColumnHeader(1);
    table->setColumnTitle(0, QStringLiteral("Initial Storage\n(% of Capacity)"));
    table->setColumnTitle(1, isMetric() ? QStringLiteral("Storage Capacity\n(mm)")
                                        : QStringLiteral("Storage Capacity\n(in)"));
    // The capacity column is read-only: its values come from the chosen soil moisture unit.
    table->setColumnReadOnly(1, 1);
    for (int r = 0; r < 5; ++r) {
        table->setRowTitle(r, QString::fromUtf8(kStorageRows[r]));
        table->setCell(r, 0, "");
    }
    // Without a unit menu the capacity column is hidden by setting its width to zero.
    if (!menu) {
        table->setColumnWidth(1, 0);
    }
    std::string unitName;
    if (loss) {
        const auto rows = storageRows(*loss);
        for (std::size_t r = 0; r < rows.size() && r < 5; ++r)
            table->setCell(static_cast<int>(r), 0, loss->parameterNumber(*rows[r]).text());
        if (auto *sma = dynamic_cast<SMALoss *>(loss))
            unitName = sma->soilMoistureUnitName();
    }
    if (!menu)
        return;
    menu->clear();
    if (SoilMoistureUnitList *units = currentSoilMoistureUnits()) {
        for (int i = 0; i < units->unitCount(); ++i)
            menu->addItem(units->unit(i)->name());
        // With no unit named by the method, the first unit in the list is selected.
        if (unitName.empty() && units->unitCount() > 0)
            unitName = units->unit(0)->name();
        menu->selectText(unitName);
    }
    // The menu was filled by the program, so it is not counted as a user change.
    menu->setModified(false);
}

void SubbasinEditor::soilMoistureUnitChosen() {
    unitWatch_.reset();
    showUnitCapacities();
}

// Shows the selected unit's five capacities in column 1 and watches that unit; nothing happens
// when the menu, the list, the unit or the table is missing.
void SubbasinEditor::showUnitCapacities() {
    TalControlOptionMenu *menu = optionMenu("beSubbasinLRSmaUnitOptionMenu");
    TalTable *table = tableItem("lrSmaInitialStorageTable");
    SoilMoistureUnitList *units = currentSoilMoistureUnits();
    SoilMoistureUnit *unit = menu && units ? units->find(menu->selectedText()) : nullptr;
    if (!unit || !table)
        return;
    // The capacities in the order of kStorageRows: canopy, surface, soil, groundwater layer 1,
    // groundwater layer 2.
    const ParameterValue *capacities[] = {&unit->canopyStorageCapacity(), &unit->surfaceStorageCapacity(),
                                          &unit->soilStorageCapacity(), &unit->groundwaterStorageCapacity(1),
                                          &unit->groundwaterStorageCapacity(2)};
    for (int r = 0; r < 5; ++r)
        table->setParameterCell(r, 1, *capacities[r]);
    // From now on a change to this unit's parameters refreshes the column through UnitWatch.
    unitWatch_ = std::make_unique<UnitWatch>(*unit, this);
}

// The menu is rebuilt only while the SMA container is visible in the dialog.
void SubbasinEditor::unitListChanged() {
    QWidget *container = item("beSubbasinLRSmaContainer");
    TalControlOptionMenu *menu = optionMenu("beSubbasinLRSmaUnitOptionMenu");
    SoilMoistureUnitList *units = currentSoilMoistureUnits();
    if (!container || !container->isVisibleTo(this) || !menu || !units)
        return;
    // The chosen name and its position are kept before the menu is cleared, so the choice can be
    // restored after the rebuild.
    const std::string chosen = menu->selectedText();
    const int position = menu->currentIndex();
    menu->clear();
    for (int i = 0; i < units->unitCount(); ++i)
        menu->addItem(units->unit(i)->name());
    if (menu->selectText(chosen) < 0 && menu->count() > 0) {
        // The chosen unit was removed: its neighbour takes its place.
        menu->setCurrentIndex(position <= 0 ? 0 : std::min(position, menu->count() - 1) == position ? position - 1 : 0);
        if (position == 0)
            menu->setCurrentIndex(0);
    }
    // The capacities and the unit watch follow whatever unit is selected now.
    soilMoistureUnitChosen();
}

// Shows the second loss page for the current lossKind_, inserting its tab at index 1 when it is
// not in the notebook.
void SubbasinEditor::showSecondLossMethod() {
    if (notebook_ && secondLossPage_ && notebook_->indexOf(secondLossPage_) < 0)
        notebook_->insertTab(1, secondLossPage_, QStringLiteral("Loss Rate 2"));
    static const std::pair<int, const char *> kNames[] = {
        {203, "Initial/Constant"}, {204, "SCS Loss"}, {205, "Green & Ampt"},
        {206, "Deficit/Constant"}, {208, "Soil Moisture Accounting"}};
    // The read-only method name comes from the short list below; a kind missing from the list
    // keeps this text.
    std::string name = "No Loss Rate";
    for (const auto &[kind, text] : kNames)
        if (kind == lossKind_)
            name = text;
    showText(text("beSubbasinLRMethodText"), name);
    showOnly(kSecondLossContainers, nullptr);
    Subbasin *sb = subbasin();
    LossRateMethod *secondLoss = sb ? sb->secondLossRate() : nullptr;
    // Values are shown only when the subbasin's set loss kind matches the working one; a missing
    // second loss method then shows empty fields.
    const bool own = sb && sb->getLossRateType() == lossKind_;
    if (const MethodPage *page = findPage(lossPages(), lossKind_); page && lossKind_ != 207) {
        for (const PageField &field : page->fields) {
            TalTextitem *t = text(second(field.item).c_str());
            if (own)
                showText(t, secondLoss ? lossValueText(*secondLoss, field.code) : std::string());
            else if (field.code == kParamPercentImpervious)
                showText(t, "0.0");
        }
        // The second container is the first page's container name with "2", e.g.
        // "beSubbasinLRSCSContainer2".
        showOnly(kSecondLossContainers, (std::string(page->container) + "2").c_str());
    } else if (lossKind_ == 208) {
        fillSmaTable(tableItem("lrSmaInitialStorageTable2"), optionMenu("beSubbasinLRSmaUnitOptionMenu2"),
                     own ? secondLoss : nullptr);
        showOnly(kSecondLossContainers, "beSubbasinLRSmaContainer2");
    }
}

// Tells apply whether the old loss method's page holds anything, which decides whether a method
// change is confirmed; the SMA kinds always count as holding data.
bool SubbasinEditor::lossPageHasData(int kind) const {
    if (kind == 208 || kind == 209)
        return true;
    if (const MethodPage *page = findPage(lossPages(), kind))
        for (const PageField &field : page->fields)
            if (TalTextitem *t = text(field.item); t && !t->isEmpty())
                return true;
    return false;
}

// Writes the loss page, and with a kinematic wave transform the second loss page, into the
// subbasin's methods, stopping at the first refused value with its message.
int SubbasinEditor::applyLossPages(Subbasin &sb) {
    LossRateMethod *loss = sb.lossRate();
    const bool kinematic = transformKind_ == Subbasin::kKinematicWaveCode;
    // Writes each field of a page in order; a refusal notes the field's message and returns the
    // setter's result, and each field written is accepted so it is no longer counted as modified.
    auto writePage = [&](LossRateMethod &target, const MethodPage &page, bool secondPage) {
        for (const PageField &field : page.fields) {
            const std::string name = secondPage ? second(field.item) : std::string(field.item);
            TalTextitem *t = text(name.c_str());
            const std::string value = fieldText(t, 39);
            const int result = writeLossValue(target, field.code, value);
            if (result != 0) {
                note(field.message);
                return result;
            }
            acceptText(t);
        }
        return 0;
    };
    if (const MethodPage *page = findPage(lossPages(), lossKind_)) {
        // A page kind with no loss method object on the subbasin is refused with -1.
        if (!loss)
            return -1;
        if (int result = writePage(*loss, *page, false))
            return result;
        // The monthly recovery rates filled before the method was the subbasin's own.
        auto copyRates = [](const DeficitConstantLoss *from, LossRateMethod *to) {
            // Nothing is copied without a pending source, with a target that is not
            // Deficit/Constant, or when source and target are the same object.
            auto *target = dynamic_cast<DeficitConstantLoss *>(to);
            if (!from || !target || from == target)
                return;
            PrecisionNumberArray rates;
            from->getRecoveryRates(rates);
            std::string texts[12];
            // Twelve month texts are always passed; a month missing or undefined in the source
            // becomes an empty text.
            for (int m = 0; m < 12 && m < rates.count(); ++m)
                texts[m] = rates.at(m).isDefined() ? rates.at(m).text() : std::string();
            target->setRecoveryRates(texts, 12);
        };
        if (lossKind_ == 206)
            copyRates(pendingDeficitLoss_.get(), loss);
        // Gridded SCS has no second page; for other page kinds the second loss method is made or
        // replaced when its kind differs from the first.
        if (kinematic && lossKind_ != 207) {
            LossRateMethod *secondLoss = sb.secondLossRate();
            if (!secondLoss || secondLoss->type() != lossKind_)
                secondLoss = sb.setSecondLossRateMethod(lossKind_);
            if (secondLoss)
                if (int result = writePage(*secondLoss, *page, true))
                    return result;
            if (lossKind_ == 206)
                copyRates(pendingDeficitLoss_ ? pendingDeficitLoss_.get() : dynamic_cast<DeficitConstantLoss *>(loss),
                          secondLoss);
        }
        // Once copied, the pending deficit loss is no longer needed and the part editors are told.
        if (lossKind_ == 206)
            dropPendingDeficitLoss();
        return 0;
    }
    // Writes the unit choice and the five initial storages from column 0 of a table; -1 when the
    // method or the table is missing.
    auto writeStorages = [&](LossRateMethod *target, TalTable *table, TalControlOptionMenu *menu) {
        if (!target || !table)
            return -1;
        if (auto *sma = dynamic_cast<SMALoss *>(target); sma && menu)
            sma->setSoilMoistureUnit(menu->selectedText());
        const auto rows = storageRows(*target);
        for (std::size_t r = 0; r < rows.size() && r < 5; ++r)
            writeTableValue(*target, *rows[r], table->cellText(static_cast<int>(r), 0, 1));
        return 0;
    };
    if (lossKind_ == 208) {
        if (writeStorages(loss, tableItem("lrSmaInitialStorageTable"), optionMenu("beSubbasinLRSmaUnitOptionMenu")) != 0)
            return -1;
        if (kinematic) {
            LossRateMethod *secondLoss = sb.secondLossRate();
            if (!secondLoss || secondLoss->type() != 208)
                secondLoss = sb.setSecondLossRateMethod(208);
            writeStorages(secondLoss, tableItem("lrSmaInitialStorageTable2"),
                          optionMenu("beSubbasinLRSmaUnitOptionMenu2"));
        }
        return 0;
    }
    if (lossKind_ == 209)
        return writeStorages(loss, tableItem("lrGSmaInitialStorageTable"), nullptr);
    // No Loss Rate has no values: the methods are only made when the subbasin lacks them.
    if (lossKind_ == 201) {
        if (!sb.lossRate())
            sb.setLossRateMethod(201);
        if (kinematic && !sb.secondLossRate())
            sb.setSecondLossRateMethod(201);
    }
    return 0;
}

// ---- transform page ----

void SubbasinEditor::showTransformMethod(int kind) {
    // The second loss page leaves the notebook whenever the transform page is refilled; the
    // kinematic wave case puts it back.
    if (notebook_ && secondLossPage_ && notebook_->indexOf(secondLossPage_) >= 0) {
        notebook_->removeTab(notebook_->indexOf(secondLossPage_));
        secondLossPage_->hide();
    }
    showOnly(kTransformContainers, nullptr);
    if (kind == 300 || kind == 301)
        kind = defaultKind(300);
    Subbasin *sb = subbasin();
    TransformMethod *transform = sb ? sb->transform() : nullptr;
    // As for loss methods, values are shown only when the subbasin's own transform has the shown
    // kind.
    const bool own = transform && transform->type() == kind;
    if (const MethodPage *page = findPage(transformPages(), kind)) {
        if (own)
            for (const PageField &field : page->fields)
                if (auto *row = transform->parameter(field.code))
                    showText(text(field.item), transform->parameterNumber(*row).text());
        showOnly(kTransformContainers, page->container);
        return;
    }
    switch (kind) {
    case 304:
        // own means the transform's type is 304, which is the SCS transform the cast names.
        if (own)
            showText(text("beSubTransSCSLagText"), static_cast<SCSTransform *>(transform)->lag().text());
        showOnly(kTransformContainers, "beSubTransSCSContainer");
        break;
    case 305: {
        TalControlOptionMenu *menu = optionMenu("beSubUnitGraphOptionMenu");
        if (menu) {
            // The menu lists every unit hydrograph table of the project each time the page is
            // shown.
            menu->clear();
            for (PairedDataTable *table : currentUnitHydrographList())
                menu->addItem(table->name());
            const std::string named = own ? static_cast<SpecifiedUHTransform *>(transform)->unitHydrographName()
                                          : std::string();
            // When the method names no hydrograph, or names one not in the list, the first one is
            // selected; an empty list gives a note, except while filling.
            if (named.empty() || menu->selectText(named) < 0) {
                if (menu->count() > 0)
                    menu->setCurrentIndex(0);
                else if (!filling_)
                    note("No Unit Hydrographs exist.\nAdd a Unit Hydrograph in the Paired Data Manager.");
            }
            menu->setModified(false);
        }
        showOnly(kTransformContainers, "beSubTransInputOrdsContainer");
        break;
    }
    case 307: {
        auto *kw = own ? static_cast<KinematicWaveTransform *>(transform) : nullptr;
        // Without an own kinematic wave transform the radio buttons show kinematic wave channel
        // routing and the upstream toggle is off.
        const bool mc = kw && kw->routeWithMuskingumCunge();
        setItemValue(item("beSubTransChannelMCButton"), mc ? "1" : "0");
        setItemValue(item("beSubTransChannelKWButton"), mc ? "0" : "1");
        setItemValue(item("beSubTransKWUpstreamToggle"), kw && kw->routeUpstream() ? "1" : "0");
        showOnly(kTransformContainers, "beSubTransKWFlowPlanesContainer");
        // The kinematic wave transform has a second loss page, which is shown again here after its
        // removal above.
        showSecondLossMethod();
        break;
    }
    case 308: {
        TalControlOptionMenu *menu = optionMenu("beSubSGraphOptionMenu");
        if (menu) {
            menu->clear();
            for (PairedDataTable *table : currentSGraphList())
                menu->addItem(table->name());
            auto *sg = own ? static_cast<SGraphTransform *>(transform) : nullptr;
            // The method's S-graph is selected when it is named and listed; otherwise the first
            // table, and a note when there is none.
            if (!sg || sg->sGraphName().empty() || menu->selectText(sg->sGraphName()) < 0) {
                if (menu->count() > 0)
                    menu->setCurrentIndex(0);
                else if (!filling_)
                    note("No s-graphs exist.\nAdd a s-graph in the Paired Data Manager.");
            }
            if (sg)
                showText(text("beSubSGraphLagText"), sg->lag().text());
            menu->setModified(false);
        }
        showOnly(kTransformContainers, "beSubTransSGraphContainer");
        break;
    }
    default:
        break;
    }
}

// Tells apply whether the old transform's page holds anything; the user-specified UH and kinematic
// wave pages always count as holding data.
bool SubbasinEditor::transformPageHasData(int kind) const {
    if (const MethodPage *page = findPage(transformPages(), kind)) {
        for (const PageField &field : page->fields)
            if (TalTextitem *t = text(field.item); t && !t->isEmpty())
                return true;
        return false;
    }
    if (kind == 304)
        return text("beSubTransSCSLagText") && !text("beSubTransSCSLagText")->isEmpty();
    return kind == 305 || kind == 307;
}

// The SCS lag in minutes as the setter takes it; 0 for an empty or zero lag (the lag then
// stays as it was); -1 (through the result) for a text that is not a number.
static std::string scsLagMinutesText(const std::string &typed, bool hours, int &status) {
    status = 0;
    if (typed.empty())
        return {};
    PrecisionNumber number;
    if (number.setText(typed) != 0) {
        status = -1;
        return {};
    }
    if (number.value() == 0.0)
        return {};
    // A minutes entry is passed on as typed, e.g. "45" stays "45".
    if (!hours)
        return typed;
    // An hours entry is converted: "2.5" hours gives 150 minutes and the text "150".
    PrecisionNumber minutes(number.value() * 60.0, -1);
    std::ostringstream out;
    out << minutes.value();
    return out.str();
}

// Writes the transform page into the subbasin's transform, stopping at the first refused value
// with its message.
int SubbasinEditor::applyTransformPage(Subbasin &sb) {
    TransformMethod *transform = sb.transform();
    if (const MethodPage *page = findPage(transformPages(), transformKind_)) {
        if (!transform)
            return -1;
        for (const PageField &field : page->fields) {
            TalTextitem *t = text(field.item);
            const auto *row = transform->parameter(field.code);
            // A field whose code has no row in this transform writes nothing and counts as
            // accepted.
            const int result = row ? writeTableValue(*transform, *row, fieldText(t, 39)) : 0;
            if (result != 0) {
                note(field.message);
                return result;
            }
            acceptText(t);
        }
        return 0;
    }
    switch (transformKind_) {
    case 304: {
        TalTextitem *t = text("beSubTransSCSLagText");
        int status = 0;
        // The second argument is true when the lag is shown in hours.
        const std::string minutes = scsLagMinutesText(fieldText(t, 39), !scsLagInMinutes_, status);
        if (status != 0) {
            note("Invalid value for SCS Lag");
            return -1;
        }
        // An empty or zero lag leaves the transform's lag as it was.
        if (!minutes.empty()) {
            auto *scs = dynamic_cast<SCSTransform *>(transform);
            const int result = scs ? scs->setLag(minutes) : -1;
            if (result != 0) {
                note("Invalid value for SCS Lag");
                return result;
            }
        }
        acceptText(t);
        return 0;
    }
    case 305: {
        auto *uh = dynamic_cast<SpecifiedUHTransform *>(transform);
        TalControlOptionMenu *menu = optionMenu("beSubUnitGraphOptionMenu");
        // The hydrograph name is written when the user picked one, or when the transform has none
        // yet, so a new method takes the first table shown.
        if (uh && menu && (menu->isModified() || uh->unitHydrographName().empty())) {
            uh->setUnitHydrographName(menu->selectedText());
            menu->setModified(false);
        }
        return 0;
    }
    case 307: {
        auto *kw = dynamic_cast<KinematicWaveTransform *>(transform);
        if (!kw)
            return 0;
        // The flags are read from the widgets, and each is written only when it differs from the
        // transform's.
        const bool upstream = itemValue(item("beSubTransKWUpstreamToggle")).value_or("0") == "1";
        const bool mc = itemValue(item("beSubTransChannelMCButton")).value_or("0") == "1";
        if (upstream != (kw->routeUpstream() == 1))
            kw->setRouteUpstream(upstream ? 1 : 0);
        if (mc != (kw->routeWithMuskingumCunge() == 1))
            kw->setRouteWithMuskingumCunge(mc ? 1 : 0);
        if (KinematicWaveTransform *pending = pendingKinematicWave_.get()) {
            // What the part editors filled goes into the subbasin's own transform: the planes,
            // the channels and the main channel's cross section.
            for (int p = 1; p <= 2; ++p) {
                // Planes 1 and 2 and channels 1 to 3 are copied with their defined flags, then the
                // cross section and the three Manning's n values; the pending transform is then
                // dropped.
                KinematicWavePlane plane;
                pending->getPlane(p, plane);
                kw->setPlane(p, plane, pending->planeDefined(p));
            }
            for (int ch = 1; ch <= 3; ++ch) {
                KinematicWaveChannel channel;
                pending->getChannel(ch, channel);
                kw->setChannel(ch, channel, pending->channelDefined(ch));
            }
            PrecisionNumberArray stations, elevations;
            pending->getCrossSection(stations, elevations);
            kw->setCrossSection(stations, elevations);
            kw->setLeftOverbankManningsN(pending->leftOverbankN().text());
            kw->setMainChannelManningsN(pending->mainChannelN().text());
            kw->setRightOverbankManningsN(pending->rightOverbankN().text());
            dropPendingKinematicWave();
        }
        return 0;
    }
    case 308: {
        auto *sg = dynamic_cast<SGraphTransform *>(transform);
        TalControlOptionMenu *menu = optionMenu("beSubSGraphOptionMenu");
        if (!sg)
            return 0;
        // As for the unit hydrograph, the S-graph name is written when chosen by the user or when
        // none is set.
        if (menu && (menu->isModified() || sg->sGraphName().empty())) {
            sg->setSGraphName(menu->selectedText());
            menu->setModified(false);
        }
        TalTextitem *t = text("beSubSGraphLagText");
        // The lag is written only when its field was edited.
        if (t && t->isModified()) {
            const int result = sg->setLag(fieldText(t, 39));
            if (result != 0) {
                note("Invalid value for S-Graph Lag");
                return result;
            }
            acceptText(t);
        }
        return 0;
    }
    default:
        return 0;
    }
}

// Nothing happens when the unit already matches. The shown text is converted with the unit: 90
// minutes becomes 1.5 hours (two decimals), and 1.5 hours becomes 90 minutes (no decimals). An
// empty or non-numeric text is left as typed, though the unit still changes.
void SubbasinEditor::setScsLagInHours(bool hours) {
    if (hours == !scsLagInMinutes_)
        return;
    scsLagInMinutes_ = !hours;
    TalTextitem *t = text("beSubTransSCSLagText");
    PrecisionNumber number;
    if (!t || t->isEmpty() || number.setText(fieldText(t)) != 0)
        return;
    const PrecisionNumber converted = hours ? PrecisionNumber(number.value() / 60.0, 2)
                                            : PrecisionNumber(number.value() * 60.0, 0);
    t->setText(converted.text());
    t->textChanged(3);
}

// ---- baseflow page ----

void SubbasinEditor::showBaseflowMethod(int kind) {
    // All baseflow containers are hidden first; values come only from an own method of the shown
    // kind, as on the other pages.
    showOnly(kBaseflowContainers, nullptr);
    if (kind == 400)
        kind = defaultKind(400);
    Subbasin *sb = subbasin();
    BaseflowMethod *baseflow = sb ? sb->baseflow() : nullptr;
    const bool own = baseflow && baseflow->type() == kind;
    switch (kind) {
    case 402: {
        auto *rec = own ? dynamic_cast<RecessionBaseflow *>(baseflow) : nullptr;
        TalControlOptionMenu *initial = optionMenu("beSubInitRateOptionMenu");
        TalControlOptionMenu *threshold = optionMenu("beSubThreshOptionMenu");
        // Both menus start at the flow form and move to the per-area or ratio form only when the
        // own method uses it.
        if (initial)
            initial->setCurrentIndex(0);
        if (threshold)
            threshold->setCurrentIndex(0);
        if (rec) {
            const bool perArea = rec->initialFlowForm() == RecessionBaseflow::kPerArea;
            if (initial)
                initial->setCurrentIndex(perArea ? 1 : 0);
            showText(text("beSubBFRecessInitialText"),
                     perArea ? rec->flowAreaRatio().text() : rec->initialFlow().text());
            showText(text("beSubBFRecessionText"), rec->recessionFactor().text());
            const bool ratio = rec->thresholdForm() == RecessionBaseflow::kRatioToPeak;
            if (threshold)
                threshold->setCurrentIndex(ratio ? 1 : 0);
            showText(text("beSubBFRecessThreshText"),
                     ratio ? rec->flowToPeakRatio().text() : rec->thresholdFlow().text());
        }
        // Menus set by the program are not counted as user changes.
        for (TalControlOptionMenu *m : {initial, threshold})
            if (m)
                m->setModified(false);
        showOnly(kBaseflowContainers, "beSubbasinBaseflowContainer");
        break;
    }
    case 403: {
        PrecisionNumberArray flows;
        if (auto *monthly = own ? dynamic_cast<MonthlyConstantBaseflow *>(baseflow) : nullptr)
            monthly->getMonthlyFlows(flows);
        // Twelve months are split over two six-row tables, filled afresh each time.
        for (int half = 0; half < 2; ++half) {
            TalTable *table = tableItem(half == 0 ? "beConstMonthlyTable1" : "beConstMonthlyTable2");
            if (!table)
                continue;
            table->setRowCount(0);
            table->setColumnCount(1);
            table->setRowCount(6);
            table->showRowHeader(1);
            table->showColumnHeader(1);
            table->setColumnTitle(0, isMetric() ? QStringLiteral("Flow (cms)") : QStringLiteral("Flow (cfs)"));
            for (int r = 0; r < 6; ++r) {
                // Table 1's row r is month r and table 2's is month 6 + r: half 1, row 2 gives
                // month 8, "SEP".
                const int month = half * 6 + r;
                table->setRowTitle(r, QString::fromUtf8(kMonthTitles[month]));
                const std::string value = month < flows.count() && flows.at(month).isDefined()
                                              ? flows.at(month).text()
                                              : std::string();
                table->setCell(r, 0, value, month, monthlyBaseflowFieldHelp);
            }
        }
        showOnly(kBaseflowContainers, "beSubbasinBaseflowConstantContainer");
        break;
    }
    case 404: {
        auto *gw = own ? dynamic_cast<SMAGroundwaterBaseflow *>(baseflow) : nullptr;
        const char *items[2][2] = {{"beSubBFStorCoef1_Text", "beSubBFNumRes1_Text"},
                                   {"beSubBFStorCoef2_Text", "beSubBFNumRes2_Text"}};
        if (gw)
            for (int n = 1; n <= 2; ++n) {
                auto *layer = dynamic_cast<SMALinearReservoir *>(gw->layerTransform(n));
                showText(text(items[n - 1][0]), layer ? layer->storageCoefficient().text() : std::string());
                showText(text(items[n - 1][1]), layer ? layer->numberOfReservoirs().text() : std::string());
            }
        // The note is skipped while filling, so opening a subbasin that already has this pairing
        // shows no warning.
        if (lossKind_ != 208 && lossKind_ != 209 && !filling_)
            note("Linear reservoir baseflow can only be used with soil moisture accounting loss methods.");
        showOnly(kBaseflowContainers, "beSubbasinBaseflowSMAContainer");
        break;
    }
    case 405: {
        TalTable *table = tableItem("beSubbasinBRRecessionTable");
        if (table) {
            table->setRowCount(0);
            table->setColumnCount(2);
            table->setRowCount(12);
            table->showColumnHeader(1);
            table->showRowHeader(0);
            table->setColumnTitle(0, QStringLiteral("Month"));
            table->setColumnTitle(1, isMetric() ? QStringLiteral("cms") : QStringLiteral("cfs"));
            // Column 0 holds the month names and is read-only; column 1 holds the limits, cleared
            // before the own method's are shown.
            table->setColumnReadOnly(0, 1);
            for (int r = 0; r < 12; ++r) {
                table->setCellText(r, 0, QString::fromUtf8(kMonths[r]));
                table->setCell(r, 1, "");
            }
        }
        TalControlOptionMenu *menu = optionMenu("beSubbasinBRBaseflowOptionMenu");
        if (menu) {
            // The initial-flow menu starts at the flow form and moves to per area only for an own
            // method that uses it.
            menu->setCurrentIndex(0);
            menu->setModified(false);
        }
        if (auto *bounded = own ? dynamic_cast<BoundedRecessionBaseflow *>(baseflow) : nullptr) {
            const bool perArea = bounded->initialFlowForm() == RecessionBaseflow::kPerArea;
            if (menu)
                menu->setCurrentIndex(perArea ? 1 : 0);
            showText(text("beSubbasinBRInitialBaseflowText"),
                     perArea ? bounded->flowAreaRatio().text() : bounded->initialFlow().text());
            showText(text("beSubbasinBRRecessionText"), bounded->recessionFactor().text());
            PrecisionNumberArray limits;
            bounded->getMonthlyLimits(limits);
            for (int r = 0; r < 12 && table; ++r)
                table->setCell(r, 1, r < limits.count() && limits.at(r).isDefined() ? limits.at(r).text() : "");
        }
        if (menu)
            menu->setModified(false);
        showOnly(kBaseflowContainers, "beSubbasinBFBoundedRecessionContainer");
        break;
    }
    default:
        break;
    }
}

// Tells apply whether a baseflow page holds anything; linear reservoir (404) always counts as
// holding data.
bool SubbasinEditor::baseflowPageHasData(int kind) const {
    auto anyText = [this](std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (TalTextitem *t = text(n); t && !t->isEmpty())
                return true;
        return false;
    };
    switch (kind) {
    case 402:
        return anyText({"beSubBFRecessInitialText", "beSubBFRecessionText", "beSubBFRecessThreshText"});
    case 403:
        for (const char *name : {"beConstMonthlyTable1", "beConstMonthlyTable2"})
            if (TalTable *t = tableItem(name))
                for (int r = 0; r < t->rowCount(); ++r)
                    if (!t->cellText(r, 0, 0).empty())
                        return true;
        return false;
    case 404:
        return true;
    case 405:
        if (anyText({"beSubbasinBRInitialBaseflowText", "beSubbasinBRRecessionText"}))
            return true;
        if (TalTable *t = tableItem("beSubbasinBRRecessionTable"))
            for (int r = 0; r < t->rowCount(); ++r)
                if (!t->cellText(r, 1, 0).empty())
                    return true;
        return false;
    default:
        return false;
    }
}

// Writes the baseflow page into the subbasin's method; a page with nothing in it writes nothing.
int SubbasinEditor::applyBaseflowPage(Subbasin &sb) {
    if (!baseflowPageHasData(baseflowKind_))
        return 0;
    BaseflowMethod *baseflow = sb.baseflow();
    switch (baseflowKind_) {
    case 402: {
        auto *rec = dynamic_cast<RecessionBaseflow *>(baseflow);
        if (!rec)
            return -1;
        // Index 1 of each menu selects the per-area initial flow and the ratio-to-peak threshold.
        const bool perArea = optionMenu("beSubInitRateOptionMenu") &&
                             optionMenu("beSubInitRateOptionMenu")->currentIndex() == 1;
        const bool ratio = optionMenu("beSubThreshOptionMenu") &&
                           optionMenu("beSubThreshOptionMenu")->currentIndex() == 1;
        struct Write {
            const char *item;
            int (RecessionBaseflow::*set)(const std::string &);
            const char *message;
        };
        // The setter for each field is chosen by the menus, so the same text field writes a flow
        // or a ratio.
        const Write writes[] = {
            {"beSubBFRecessInitialText",
             perArea ? &RecessionBaseflow::setFlowAreaRatio : &RecessionBaseflow::setInitialFlow,
             "Invalid value for Initial Q"},
            {"beSubBFRecessionText", &RecessionBaseflow::setRecessionFactor, "Invalid value for Recession Ratio"},
            {"beSubBFRecessThreshText",
             ratio ? &RecessionBaseflow::setFlowToPeakRatio : &RecessionBaseflow::setThresholdFlow,
             "Invalid value for Threshold Q"},
        };
        for (const Write &w : writes) {
            TalTextitem *t = text(w.item);
            const int result = (rec->*w.set)(fieldText(t, 39));
            if (result != 0) {
                note(w.message);
                return result;
            }
            acceptText(t);
        }
        return 0;
    }
    case 403: {
        auto *monthly = dynamic_cast<MonthlyConstantBaseflow *>(baseflow);
        PrecisionNumberArray flows;
        // The cells are collected in month order, six from each table.
        for (int half = 0; half < 2; ++half)
            if (TalTable *t = tableItem(half == 0 ? "beConstMonthlyTable1" : "beConstMonthlyTable2"))
                for (int r = 0; r < 6; ++r)
                    flows.at(flows.count()) = PrecisionNumber(t->cellText(r, 0, 1));
        // The monthly flows are set only when all twelve were collected.
        if (monthly && flows.count() == 12)
            monthly->setMonthlyFlows(flows);
        return 0;
    }
    case 404: {
        auto *gw = dynamic_cast<SMAGroundwaterBaseflow *>(baseflow);
        if (!gw)
            return 0;
        const char *items[2][2] = {{"beSubBFStorCoef1_Text", "beSubBFNumRes1_Text"},
                                   {"beSubBFStorCoef2_Text", "beSubBFNumRes2_Text"}};
        for (int n = 1; n <= 2; ++n) {
            TalTextitem *coefficient = text(items[n - 1][0]);
            TalTextitem *count = text(items[n - 1][1]);
            if (!coefficient || !count)
                continue;
            // A layer is made, or reused, only when one of its two fields holds text.
            if (!coefficient->isEmpty() || !count->isEmpty()) {
                if (auto *layer = dynamic_cast<SMALinearReservoir *>(
                        gw->layerTransformOrCreate(n, SMALinearReservoir::kKind))) {
                    layer->setStorageCoefficient(fieldText(coefficient, 39));
                    layer->setNumberOfReservoirs(fieldText(count, 39));
                }
            }
            acceptText(coefficient);
            acceptText(count);
        }
        // Layers whose two fields are both empty are removed from the method.
        for (int n = 2; n >= 1; --n)
            if (text(items[n - 1][0])->isEmpty() && text(items[n - 1][1])->isEmpty())
                gw->removeLayerTransform(n);
        return 0;
    }
    case 405: {
        auto *bounded = dynamic_cast<BoundedRecessionBaseflow *>(baseflow);
        if (!bounded)
            return 0;
        TalControlOptionMenu *menu = optionMenu("beSubbasinBRBaseflowOptionMenu");
        TalTextitem *initial = text("beSubbasinBRInitialBaseflowText");
        // The initial baseflow is written when the menu or the text changed; the menu decides
        // between the per-area and the flow setter.
        if ((menu && menu->isModified()) || initial->isModified()) {
            const bool perArea = menu && menu->currentIndex() == 1;
            if (perArea)
                bounded->setFlowAreaRatio(fieldText(initial, 39));
            else
                bounded->setInitialFlow(fieldText(initial, 39));
            acceptText(initial);
            if (menu)
                menu->setModified(false);
        }
        TalTextitem *recession = text("beSubbasinBRRecessionText");
        if (recession->isModified()) {
            bounded->setRecessionFactor(fieldText(recession, 39));
            acceptText(recession);
        }
        // All twelve monthly limits are written on each apply with data on the page.
        PrecisionNumberArray limits;
        if (TalTable *t = tableItem("beSubbasinBRRecessionTable"))
            for (int r = 0; r < 12; ++r)
                limits.at(limits.count()) = PrecisionNumber(t->cellText(r, 1, 1));
        bounded->setMonthlyLimits(limits);
        return 0;
    }
    default:
        return 0;
    }
}

// ---- method choice ----

void SubbasinEditor::chooseLossMethod(const std::string &entry) {
    // An entry outside the family's range, including an unknown entry (code 0), changes nothing.
    const int code = entryCode(entry);
    if (code < 200 || code > 209)
        return;
    lossKind_ = code;
    showLossMethod(code);
    // While the second loss page is in the notebook it follows the new loss kind.
    if (notebook_ && secondLossPage_ && notebook_->indexOf(secondLossPage_) >= 0)
        showSecondLossMethod();
}

void SubbasinEditor::chooseTransformMethod(const std::string &entry) {
    const int code = entryCode(entry);
    if (code < 300 || code > 308)
        return;
    transformKind_ = code;
    showTransformMethod(code);
}

void SubbasinEditor::chooseBaseflowMethod(const std::string &entry) {
    const int code = entryCode(entry);
    if (code < 400 || code > 405)
        return;
    baseflowKind_ = code;
    showBaseflowMethod(code);
}

// ---- apply ----

bool SubbasinEditor::isModified() const {
    // Modified when a field is, when a monthly flow cell is, or when a working kind differs from
    // the subbasin's set one.
    if (QorDialog::isModified())
        return true;
    for (const char *name : {"beConstMonthlyTable1", "beConstMonthlyTable2"})
        if (TalTable *t = tableItem(name); t && t->anyCellModified())
            return true;
    Subbasin *sb = subbasin();
    if (!sb)
        return false;
    // An unset or zero kind on the subbasin is not a difference, so a default picked for a
    // subbasin without a method does not count as a change.
    auto differs = [](int working, int own, int unset) { return own != unset && own != 0 && working != own; };
    return differs(lossKind_, sb->getLossRateType(), 200) ||
           differs(transformKind_, sb->getTransformType(), 300) ||
           differs(baseflowKind_, sb->getBaseflowType(), 400);
}

// Checks every value apply will write, against its parameter's limits, before anything is written;
// returns the first refusal's result after noting its message.
int SubbasinEditor::checkValues(Subbasin &sb) const {
    struct Check {
        const TalTextitem *item;
        int code;
        const char *message;
    };
    std::vector<Check> checks;
    // Area and flow ratio are checked only when edited, and the ratio only when the basin uses
    // flow ratios.
    if (TalTextitem *area = text("beSubbasinAreaText"); area && area->isModified())
        checks.push_back({area, sb.area().parameterCode(), "Invalid value for Subbasin Area"});
    BasinManager *basin = currentBasin();
    if (TalTextitem *ratio = text("beFlowRatioTxt"); ratio && ratio->isModified() && basin &&
                                                      basin->flowRatioSwitch() == 1)
        checks.push_back({ratio, sb.flowRatio().parameterCode(), "Invalid value for Flow Ratio"});
    const bool kinematic = transformKind_ == Subbasin::kKinematicWaveCode;
    // Page fields are always checked, edited or not, for the current transform and loss kinds.
    if (const MethodPage *page = findPage(transformPages(), transformKind_))
        for (const PageField &field : page->fields)
            checks.push_back({text(field.item), field.code, field.message});
    if (const MethodPage *page = findPage(lossPages(), lossKind_))
        for (const PageField &field : page->fields) {
            checks.push_back({text(field.item), field.code, field.message});
            // With kinematic wave the second loss page's copies are checked with the same codes.
            if (kinematic && lossKind_ != 207)
                checks.push_back({text(second(field.item).c_str()), field.code, field.message});
        }
    if (baseflowKind_ == 402 && baseflowPageHasData(402)) {
        const bool perArea = optionMenu("beSubInitRateOptionMenu") &&
                             optionMenu("beSubInitRateOptionMenu")->currentIndex() == 1;
        const bool ratio = optionMenu("beSubThreshOptionMenu") &&
                           optionMenu("beSubThreshOptionMenu")->currentIndex() == 1;
        checks.push_back({text("beSubBFRecessInitialText"), perArea ? kParamInitialFlowPerArea : kParamInitialFlow,
                          "Invalid value for Initial Q"});
        checks.push_back({text("beSubBFRecessionText"), kParamRecessionConstant, "Invalid value for Recession Ratio"});
        checks.push_back({text("beSubBFRecessThreshText"), ratio ? kParamThresholdRatio : kParamThresholdFlow,
                          "Invalid value for Threshold Q"});
    }
    if (baseflowKind_ == 404) {
        // Both layers' linear reservoirs; an empty field leaves its value unset.
        for (const char *item : {"beSubBFStorCoef1_Text", "beSubBFStorCoef2_Text"})
            checks.push_back({text(item), kGroundwaterCoefficientCode, "Invalid value for Storage Coefficient"});
        for (const char *item : {"beSubBFNumRes1_Text", "beSubBFNumRes2_Text"})
            checks.push_back({text(item), kReservoirCountCode, "Invalid value for Number of Reservoirs"});
    }
    if (baseflowKind_ == 405 && baseflowPageHasData(405)) {
        const bool perArea = optionMenu("beSubbasinBRBaseflowOptionMenu") &&
                             optionMenu("beSubbasinBRBaseflowOptionMenu")->currentIndex() == 1;
        checks.push_back({text("beSubbasinBRInitialBaseflowText"),
                          perArea ? kParamInitialFlowPerArea : kParamInitialFlow, "Invalid value for Initial Q"});
        checks.push_back(
            {text("beSubbasinBRRecessionText"), kParamRecessionConstant, "Invalid value for Recession Ratio"});
    }
    if (transformKind_ == 308 && text("beSubSGraphLagText") && text("beSubSGraphLagText")->isModified())
        checks.push_back({text("beSubSGraphLagText"), 23, "Invalid value for S-Graph Lag"});
    // Items that are missing or have no positive code are skipped; the first refused text stops
    // the check.
    for (const Check &check : checks) {
        if (!check.item || check.code <= 0)
            continue;
        if (const int result = checkText(check.code, fieldText(check.item, 39))) {
            note(check.message);
            return result;
        }
    }
    // Table cells: the initial storages of soil moisture accounting, the monthly limits of the
    // bounded recession.
    std::vector<const char *> storageTables;
    if (lossKind_ == 208) {
        storageTables.push_back("lrSmaInitialStorageTable");
        if (kinematic)
            storageTables.push_back("lrSmaInitialStorageTable2");
    } else if (lossKind_ == 209) {
        storageTables.push_back("lrGSmaInitialStorageTable");
    }
    // Table cells are checked per row through checkCell, which returns its own result for a
    // refused cell.
    for (const char *name : storageTables)
        if (TalTable *table = tableItem(name))
            for (int r = 0; r < 5 && r < table->rowCount(); ++r)
                if (const int result = checkCell(table, r, 0, kParamPercentStorage, "Invalid value for Initial Storage"))
                    return result;
    if (baseflowKind_ == 403 && baseflowPageHasData(403))
        for (const char *name : {"beConstMonthlyTable1", "beConstMonthlyTable2"})
            if (TalTable *table = tableItem(name))
                for (int r = 0; r < 6 && r < table->rowCount(); ++r)
                    if (const int result =
                            checkCell(table, r, 0, kMonthlyFlowCode, "Invalid value for Constant Baseflow"))
                        return result;
    if (baseflowKind_ == 405 && baseflowPageHasData(405))
        if (TalTable *table = tableItem("beSubbasinBRRecessionTable"))
            for (int r = 0; r < 12 && r < table->rowCount(); ++r)
                if (const int result = checkCell(table, r, 1, kMonthlyLimitCode, "Invalid value for Maximum Baseflow"))
                    return result;
    // The lag is checked in minutes, converted the same way apply converts it; a non-number gives
    // -1, an out-of-range value gives the check's result.
    if (transformKind_ == 304) {
        int status = 0;
        const std::string minutes =
            scsLagMinutesText(fieldText(text("beSubTransSCSLagText"), 39), !scsLagInMinutes_, status);
        if (status != 0 || checkText(kParamScsLag, minutes) != 0) {
            note("Invalid value for SCS Lag");
            return status != 0 ? -1 : checkText(kParamScsLag, minutes);
        }
    }
    // Gridded SCS and Gridded SMA are accepted only with the ModClark transform (306).
    if ((lossKind_ == 207 || lossKind_ == 209) && transformKind_ != 306) {
        note("Gridded loss method can only\nbe used with Mod Clark transform.\nChange loss method or "
             "transform to be compatible.");
        return 1;
    }
    return 0;
}

// Asks with the "beSubbasinConfirm" dialog, whose three labels show the first text, "<from> to
// <to>." and the last text.
bool SubbasinEditor::confirmChange(const char *first, const std::string &from, const std::string &to,
                                   const char *last) {
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("BasinDictionary"),
                                                  QStringLiteral("beSubbasinConfirm"), this);
    // When the dialog cannot be loaded the change counts as refused.
    if (!confirm)
        return false;
    confirm->setLabelText(QStringLiteral("confirmText1"), QString::fromUtf8(first));
    confirm->setLabelText(QStringLiteral("confirmText2"), QString::fromStdString(from + " to " + to + "."));
    confirm->setLabelText(QStringLiteral("confirmText3"), QString::fromUtf8(last));
    const QString answer = confirm->run();
    // Only an "Ok" or "Apply" answer counts as yes.
    return answer == QLatin1String("Ok") || answer == QLatin1String("Apply");
}

// Returns 0 when everything was written, 1 for a missing subbasin, a refused change or a failed
// rename, and otherwise the result of the first refused value.
int SubbasinEditor::apply() {
    Subbasin *sb = subbasin();
    BasinManager *basin = basinName_.empty() ? currentBasin() : basinNamed(basinName_);
    if (!sb || !basin)
        return 1;
    if (const int refused = checkValues(*sb))
        return refused;
    // The open part editors' values are checked with the editor's own: a value one of them
    // refuses stops the whole apply before anything is written.
    std::vector<QPointer<SubbasinPartEditor>> parts;
    // Only the part editors open for this subbasin's name take part.
    for (const char *part : {"beDeficitRecoveryDialog", "beKWFPDialog", "beChannelsDialog", "be8PtCrossSectionDialog"})
        if (auto *open = qobject_cast<SubbasinPartEditor *>(findOpenDialog(part, sb->name(), 0)))
            parts.emplace_back(open);
    for (const QPointer<SubbasinPartEditor> &part : parts)
        if (const int refused = part->check()) {
            part->raise();
            return refused;
        }
    // While applying_ is set, the observer callbacks leave the fields alone.
    applying_ = true;
    // On every return path this clears applying_ and watches the subbasin found by name again,
    // which may be a new element after a kind change.
    struct Done {
        SubbasinEditor *editor;
        ~Done() {
            editor->applying_ = false;
            editor->watch(editor->subbasin());
        }
    } done{this};

    // Every method-change question is asked before anything is written: a Cancel to the
    // last must leave neither the first method nor the name and description changed.
    const int oldLoss = sb->getLossRateType();
    // A change away from a loss page that holds data needs the user's yes; a no returns 1 before
    // anything is written.
    if (oldLoss != lossKind_ && lossPageHasData(oldLoss) &&
        !confirmChange("Loss Rate Method has changed from", lossKindName(oldLoss), lossKindName(lossKind_),
                       "Data will be lost for old Loss Rate Method."))
        return 1;
    const int oldBaseflow = sb->getBaseflowType();
    if (oldBaseflow != baseflowKind_ && baseflowPageHasData(oldBaseflow) &&
        !confirmChange("Baseflow Method has changed from", baseflowKindName(oldBaseflow),
                       baseflowKindName(baseflowKind_), "Data will be lost for old Baseflow Method."))
        return 1;
    const int oldTransform = sb->getTransformType();
    if (oldTransform != transformKind_ && transformPageHasData(oldTransform) &&
        !confirmChange("Transform Method has changed from", transformKindName(oldTransform),
                       transformKindName(transformKind_), "Data will be lost for old Transform Method."))
        return 1;
    // The name is written first so later steps and the part editors' lookups use the new name.
    TalTextitem *name = text("beSubbasinNameText");
    if (name->isModified()) {
        const std::string newName = fieldText(name, 79);
        if (newName != sb->name()) {
            // A rename refused with -1 stops the apply.
            if (basin->renameElement(sb, newName) == -1)
                return 1;
        }
        acceptText(name);
        // The editor keeps the name the subbasin ended with, the instance key and the title follow
        // it.
        name_ = sb->name();
        setInstanceKey(name_);
        setTitle("TAL * Subbasin " + name_);
    }
    TalTextitem *description = text("beSubbasinDescText");
    if (description->isModified()) {
        acceptText(description);
        sb->setDescription(fieldText(description, 1023));
    }
    TalTextitem *area = text("beSubbasinAreaText");
    if (area->isModified()) {
        if (const int result = sb->setArea(fieldText(area, 23))) {
            note("Invalid value for Subbasin Area");
            return result;
        }
        acceptText(area);
    }
    TalTextitem *ratio = text("beFlowRatioTxt");
    if (basin->flowRatioSwitch() == 1 && ratio->isModified()) {
        if (const int result = sb->setFlowRatio(fieldText(ratio, 255))) {
            note("Invalid value for Flow Ratio");
            return result;
        }
        acceptText(ratio);
    }

    // The part editors write once the user has agreed to every change, into the methods the
    // changes below take over (the subbasin's own, or the pending ones).
    for (const QPointer<SubbasinPartEditor> &part : parts) {
        // A part editor closed since its check is skipped.
        if (!part)
            continue;
        auto *channels = qobject_cast<ChannelsEditor *>(part.data());
        // The channels editor writes through applyTable; the other part editors through apply.
        if (const int refused = channels ? channels->applyTable() : part->apply())
            return refused;
    }
    // The kind is set only when it changed, so an unchanged method keeps its values for the pages
    // below.
    if (oldLoss != lossKind_)
        sb->setLossRateMethod(lossKind_);
    // With kinematic wave the second loss method is made when it is missing or has another kind.
    if (transformKind_ == Subbasin::kKinematicWaveCode &&
        (!sb->secondLossRate() || sb->secondLossRate()->type() != lossKind_))
        sb->setSecondLossRateMethod(lossKind_);
    if (oldBaseflow != baseflowKind_)
        sb->setBaseflowMethod(baseflowKind_);
    if (oldTransform != transformKind_) {
        // Choosing ModClark on a plain subbasin replaces the element with a gridded one, and
        // leaving ModClark on a gridded subbasin replaces it with a plain one before the new
        // transform is set; sb then points at the replacement.
        if (transformKind_ == Subbasin::kModClarkCode && sb->kind() != kElementGriddedSubbasin) {
            // The element is replaced: its editor follows the replacement.
            HydrologicElement *made = basin->changeSubbasinKind(sb, kElementGriddedSubbasin);
            sb = dynamic_cast<Subbasin *>(made);
            if (!sb)
                return 1;
        } else if (oldTransform == Subbasin::kModClarkCode && sb->kind() == kElementGriddedSubbasin) {
            HydrologicElement *made = basin->changeSubbasinKind(sb, kElementSubbasin);
            sb = dynamic_cast<Subbasin *>(made);
            if (!sb)
                return 1;
            sb->setTransformMethod(transformKind_);
        } else {
            sb->setTransformMethod(transformKind_);
        }
    }
    // The pages are written in this order, transform, loss, baseflow, and the first nonzero result
    // stops the apply.
    if (const int result = applyTransformPage(*sb))
        return result;
    // A pending kinematic wave transform not taken over by the transform page is no longer needed.
    if (transformKind_ != Subbasin::kKinematicWaveCode)
        dropPendingKinematicWave();
    if (const int result = applyLossPages(*sb))
        return result;
    if (lossKind_ != 206)
        dropPendingDeficitLoss();
    if (const int result = applyBaseflowPage(*sb))
        return result;
    for (const char *n : {"beConstMonthlyTable1", "beConstMonthlyTable2"})
        if (TalTable *t = tableItem(n))
            for (int r = 0; r < t->rowCount(); ++r)
                t->cellText(r, 0, 1);
    // The basin is saved only when saving to disk is on.
    if (saveToDisk())
        saveBasin();
    return 0;
}

// The dialog closes only when apply returned 0; a refusal or a no leaves it open.
void SubbasinEditor::ok() {
    if (apply() == 0)
        close();
}

// ---- what the subbasin tells ----

void SubbasinEditor::subbasinRenamed(const std::string &newName) {
    name_ = newName;
    setInstanceKey(newName);
    if (applying_)
        return;
    showText(text("beSubbasinNameText"), newName);
    setTitle("TAL * Subbasin " + newName);
}

// Shows an area changed elsewhere; empty text when the area is undefined.
void SubbasinEditor::areaChanged() {
    if (applying_)
        return;
    if (Subbasin *sb = subbasin())
        showText(text("beSubbasinAreaText"), sb->area().isDefined() ? sb->area().text() : std::string());
}

// A method changed elsewhere refills its page from the subbasin's set kind.
void SubbasinEditor::lossChanged() {
    if (!applying_)
        if (Subbasin *sb = subbasin())
            showLossMethod(sb->getLossRateType());
}

void SubbasinEditor::transformChanged() {
    if (!applying_)
        if (Subbasin *sb = subbasin())
            showTransformMethod(sb->getTransformType());
}

void SubbasinEditor::baseflowChanged() {
    if (!applying_)
        if (Subbasin *sb = subbasin())
            showBaseflowMethod(sb->getBaseflowType());
}

// While applying, a kind change is replacing the element, and Done rebinds when apply ends.
void SubbasinEditor::subbasinGone() {
    if (applying_)
        return;
    // A replacement of the same name may be on its way (a kind change): look again once the
    // model has finished.
    QTimer::singleShot(0, this, [this] { rebind(); });
}

// Stops watching without closing; attachWatch starts again unless an apply is running, whose end
// watches anyway.
void SubbasinEditor::detachWatch() { watch_.reset(); }

void SubbasinEditor::attachWatch() {
    if (!applying_)
        watch(subbasin());
}

// Shows the subbasin found by name again, or only watches it when the dialog is not open; closes
// the editor when no subbasin of that name exists.
void SubbasinEditor::rebind() {
    if (Subbasin *sb = subbasin()) {
        if (isOpen())
            showSubbasin();
        else
            watch(sb);
        return;
    }
    close();
}

} // namespace tal::basined
