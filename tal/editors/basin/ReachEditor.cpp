/*
 * Edits one reach's routing method in a dialog that has one container of fields per method and
 * shows only the container of the chosen kind. The editor keeps the reach's name and looks the
 * reach up in the basin model each time it needs it. Filling runs fill, then showMethod, then
 * fillContainer, and the parameterFields table drives both the reading and the writing of the text
 * fields. Applying checks every value on a copy of the method before it renames the reach, changes
 * its description or sets its method, and saving follows. Observers on the reach and on the basin
 * model defer their refills, rebinds and closes through zero-delay timers, and applying_ makes
 * them ignore the changes the editor makes itself.
 */
#include "tal/editors/basin/ReachEditor.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/Reach.h"
#include "tal/core/MethodParameters.h"
#include "tal/editors/basin/EditorSupport.h"
#include "tal/graphs/CurvePlots.h"
#include "tal/routing/KinematicWaveRouting.h"
#include "tal/routing/LagRouting.h"
#include "tal/routing/ModifiedPulsRouting.h"
#include "tal/routing/MuskingumCunge8PointRouting.h"
#include "tal/routing/MuskingumCungeStandardRouting.h"
#include "tal/routing/MuskingumRouting.h"
#include "tal/widgets/EditorObserver.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include "platform/kit/Notices.h"

#include <QLabel>
#include <QLayout>
#include <QSpinBox>
#include <QTimer>

#include <functional>

namespace tal::basined {

namespace {

// Each named layout item of "beRoutingReachDialog" in "BasinDictionary", paired with the widget
// class it is.
const LayoutItemDeclaration kReachEditorItems{
    {"BasinDictionary", "beRoutingReachDialog", "be_RRNameText", "QLineEdit"},
    {"BasinDictionary", "beRoutingReachDialog", "be_RRDescText", "QLineEdit"},
    {"BasinDictionary", "beRoutingReachDialog", "be_RRMethodOptionMenu", "TalControlOptionMenu"},
    {"BasinDictionary", "beRoutingReachDialog", "bmLagIntervalOptionMenu", "TalControlOptionMenu"},
    {"BasinDictionary", "beRoutingReachDialog", "beRRModPulsInitCondsOptionMenu",
     "TalControlOptionMenu"},
    {"BasinDictionary", "beRoutingReachDialog", "beRRMuskCungeXSectMenu", "TalControlOptionMenu"},
    {"BasinDictionary", "beRoutingReachDialog", "beRRKinWaveXSectMenu", "TalControlOptionMenu"},
    {"BasinDictionary", "beRoutingReachDialog", "beRRModPulsTable", "QTableView"},
    {"BasinDictionary", "beRoutingReachDialog", "beRRMuskCunge8MannTable", "QTableView"},
    {"BasinDictionary", "beRoutingReachDialog", "beRRMuskCunge8XSectTable", "QTableView"},
    {"BasinDictionary", "beRoutingReachDialog", "beRRMuskSubreachesSpinner", "QSpinBox"},
    {"BasinDictionary", "beRoutingReachDialog", "beRRModPulsNumSubreachSpinner", "QSpinBox"},
    {"BasinDictionary", "beRoutingReachDialog", "manningsNContainer", "QWidget"},
    {"BasinDictionary", "beRoutingReachDialog", "crossSectionContainer", "QWidget"},
    {"BasinDictionary", "beRoutingReachDialog", "be_RRNoneContainer", "QWidget"},
};

// One choice of the method menu: its item name, its shown title, the routing kind it selects and
// the container widget that holds that kind's fields.
struct MethodEntry {
    const char *entry;
    const char *title;
    int kind;
    const char *container;
};
// The order here is the menu's order: the constructor adds the titles in this order, and an
// activated index i shows kMethods[i].kind, so index 2 shows Modified Puls.
const MethodEntry kMethods[] = {
    {"be_RRLagMenuItem", "Lag", kRouteLag, "be_RRLagMethodContainer"},
    {"be_RRMuskMenuItem", "Muskingum", kRouteMuskingum, "be_RRMuskingumContainer"},
    {"be_RRModPulsMenuItem", "Modified Puls", kRouteModifiedPuls, "be_RRModifiedPulsContainer"},
    {"be_RRMuskCStdMenuItem", "Muskingum-Cunge Standard", kRouteMuskingumCungeStandard,
     "be_RRMuskCungeStdShapeContainer"},
    {"be_RRMuskC8MenuItem", "Muskingum-Cunge 8-Point", kRouteMuskingumCunge8Point, "be_RRMuskCunge8PointContainer"},
    {"be_RRKinWaveStdMenuItem", "Kinematic Wave", kRouteKinematicWave, "be_RRKinWaveContainer"},
    {"beRRNoneMenuItem", "None", kRouteNone, "be_RRNoneContainer"},
};

// Gives the short keyword of a kind for the method-change question, so a change from Lag to
// Modified Puls reads "LAG to MOD."; an unknown kind gives an empty text.
const char *keyword(int kind) {
    switch (kind) {
    case kRouteNone:
        return "NONE";
    case kRouteMuskingum:
        return "MUSK";
    case kRouteLag:
        return "LAG";
    case kRouteMuskingumCungeStandard:
        return "MCS";
    case kRouteMuskingumCunge8Point:
        return "MC8";
    case kRouteModifiedPuls:
        return "MOD";
    case kRouteKinematicWave:
        return "KW";
    default:
        return "";
    }
}

// A parameter read through its method's parameter table; unset when the method has no such row.
std::string tableText(const RoutingMethod &m, ParameterCode code) {
    // A null row means the method has no such parameter, and the field then shows empty.
    const auto *row = m.parameter(code);
    return row ? numberText(m.parameterNumber(*row)) : std::string();
}
// 0, or the refusal: -1 for a text that is no number, else the parameter's limits' answer.
int setThroughTable(RoutingMethod &m, ParameterCode code, const std::string &text) {
    // A method without the row accepts the text without storing it, so the field cannot refuse.
    const auto *row = m.parameter(code);
    if (!row)
        return 0;
    PrecisionNumber number;
    // A text that is not a number stops here, before the method's own limits are checked.
    if (number.setText(text) == -1)
        return -1;
    return m.setParameter(*row, number);
}

// One text field of a method container: what it shows of the method and where a typed text
// goes. Help indexes move by 100 in a metric basin model where metricHelp is set.
struct ParameterField {
    // Only the fields whose kind equals the shown kind are read, written or checked for changes.
    int kind;
    const char *item;
    // This is the English help index: for example, 41 becomes 141 in a metric basin model, while
    // 44 (side slope) stays 44 because its metricHelp is false.
    unsigned help;
    bool metricHelp;
    // read gives the text to show, and write gives 0 or the method's refusal code, which the apply
    // returns after showing the refused note.
    std::function<std::string(RoutingMethod &)> read;
    std::function<int(RoutingMethod &, const std::string &)> write;
    const char *refused; // the note of a text the method refuses
};

// The cast is unchecked, so it needs a method of the concrete class; every caller passes a method
// whose kind matches the field's kind.
template <class M> M &as(RoutingMethod &m) { return static_cast<M &>(m); }

const std::vector<ParameterField> &parameterFields() {
    using MCS = MuskingumCungeStandardRouting;
    using MC8 = MuskingumCunge8PointRouting;
    using KW = KinematicWaveRouting;
    // Built once on the first call; the constructor, fillContainer, isModified and writeParameters
    // all walk it in this same order.
    static const std::vector<ParameterField> fields{
        {kRouteMuskingum, "beRRMuskKText", 20, false,
         [](RoutingMethod &m) { return tableText(m, kParamMuskingumK); },
         [](RoutingMethod &m, const std::string &t) { return setThroughTable(m, kParamMuskingumK, t); },
         "Invalid value for Muskingum K"},
        {kRouteMuskingum, "beRRMuskXText", 21, false,
         [](RoutingMethod &m) { return tableText(m, kParamMuskingumX); },
         [](RoutingMethod &m, const std::string &t) { return setThroughTable(m, kParamMuskingumX, t); },
         "Invalid value for Muskingum X"},
        {kRouteMuskingumCungeStandard, "beRRMuskCungeLengthText", 41, true,
         [](RoutingMethod &m) { return numberText(as<MCS>(m).length()); },
         [](RoutingMethod &m, const std::string &t) { return as<MCS>(m).setLength(t); },
         "Invalid value for Reach Length"},
        {kRouteMuskingumCungeStandard, "beRRMuskCungeEnergyText", 42, true,
         [](RoutingMethod &m) { return numberText(as<MCS>(m).energySlope()); },
         [](RoutingMethod &m, const std::string &t) { return as<MCS>(m).setEnergySlope(t); },
         "Invalid value for Energy Slope"},
        {kRouteMuskingumCungeStandard, "beRRMuskCungeDiameterText", 43, true,
         [](RoutingMethod &m) { return numberText(as<MCS>(m).width()); },
         [](RoutingMethod &m, const std::string &t) { return as<MCS>(m).setWidth(t); },
         "Invalid value for Bottom Width or Diameter"},
        {kRouteMuskingumCungeStandard, "beRRMuskCungeSideText", 44, false,
         [](RoutingMethod &m) { return numberText(as<MCS>(m).sideSlope()); },
         [](RoutingMethod &m, const std::string &t) { return as<MCS>(m).setSideSlope(t); },
         "Invalid value for Side Slope"},
        {kRouteMuskingumCungeStandard, "beRRMuskCungeMannText", 45, false,
         [](RoutingMethod &m) { return tableText(m, kParamManningsN); },
         [](RoutingMethod &m, const std::string &t) { return as<MCS>(m).setManningN(t); },
         "Invalid value for Manning's n"},
        {kRouteMuskingumCunge8Point, "beRRMuskCunge8LengthText", 60, true,
         [](RoutingMethod &m) { return numberText(as<MC8>(m).length()); },
         [](RoutingMethod &m, const std::string &t) { return as<MC8>(m).setLength(t); },
         "Invalid value for Reach Length"},
        {kRouteMuskingumCunge8Point, "beRRMuskCunge8EnergyText", 61, true,
         [](RoutingMethod &m) { return numberText(as<MC8>(m).energySlope()); },
         [](RoutingMethod &m, const std::string &t) { return as<MC8>(m).setEnergySlope(t); },
         "Invalid value for Energy Slope"},
        {kRouteKinematicWave, "beRRKinWaveLengthText", 51, true,
         [](RoutingMethod &m) { return numberText(as<KW>(m).length()); },
         [](RoutingMethod &m, const std::string &t) { return as<KW>(m).setLength(t); },
         "Invalid value for Reach Length"},
        {kRouteKinematicWave, "beRRKinWaveEnergyText", 52, true,
         [](RoutingMethod &m) { return numberText(as<KW>(m).energySlope()); },
         [](RoutingMethod &m, const std::string &t) { return as<KW>(m).setEnergySlope(t); },
         "Invalid value for Energy Slope"},
        {kRouteKinematicWave, "beRRKinWaveDiameterText", 53, true,
         [](RoutingMethod &m) { return numberText(as<KW>(m).width()); },
         [](RoutingMethod &m, const std::string &t) { return as<KW>(m).setWidth(t); },
         "Invalid value for Bottom Width or Diameter"},
        {kRouteKinematicWave, "beRRKinWaveSideText", 54, false,
         [](RoutingMethod &m) {
             // Only the trapezoid has a side slope, so the deep and circular shapes show an empty
             // field.
             return as<KW>(m).shape() == KW::kTrapezoid
                        ? numberText(as<KW>(m).sideSlope())
                        : std::string();
         },
         [](RoutingMethod &m, const std::string &t) { return as<KW>(m).setSideSlope(t); },
         "Invalid value for Side Slope"},
        {kRouteKinematicWave, "beRRKinWaveMannText", 55, false,
         [](RoutingMethod &m) { return numberText(as<KW>(m).manningN()); },
         [](RoutingMethod &m, const std::string &t) { return as<KW>(m).setManningN(t); },
         "Invalid value for Manning's n"},
        {kRouteKinematicWave, "beRRKinWaveIncrementsText", 56, false,
         [](RoutingMethod &m) { return std::to_string(as<KW>(m).increments()); },
         [](RoutingMethod &m, const std::string &t) { return as<KW>(m).setIncrements(t); },
         "Invalid value for Routing Increments"},
    };
    return fields;
}

// The captions are indexed as 0 length, 1 energy slope and 2 width or diameter; fillContainer
// picks the metric or the English set.
const char *const kLabelsEnglish[] = {"Reach Length (ft)", "Energy Slope (ft/ft)", "or Diameter (ft)"};
const char *const kLabelsMetric[] = {"Reach Length (m)", "Energy Slope (m/m)", "or Diameter (m)"};

// The plain text items the constructor creates besides the parameter fields.
const char *const kTextItems[] = {
    "be_RRNameText", "be_RRDescText", "beRRLagText", "beRRModPulsInitialCondsText", "messageText",
};
// The option menus the constructor creates; their entries are added after the layout has loaded.
const char *const kMenus[] = {"be_RRMethodOptionMenu", "bmLagIntervalOptionMenu", "beRRModPulsInitCondsOptionMenu",
                              "beRRMuskCungeXSectMenu", "beRRKinWaveXSectMenu"};

// Null when the command's dialog is not a ReachEditor, and each command then does nothing.
ReachEditor *reachEditorOf(const plat::kit::CommandContext &c) {
    return qobject_cast<ReachEditor *>(c.dialog);
}

// Runs a no-argument member on the command's editor; the command returns 1 whatever happens.
template <void (ReachEditor::*Action)()>
int reachEditorRun(const QString &, plat::kit::CommandContext &c) {
    if (auto *d = reachEditorOf(c))
        (d->*Action)();
    return 1;
}

// Opens the description editor on the dialog's description field, with its caption.
void openDescription(ReachEditor *d) {
    openDescriptionEditor(d, asTalTextitem(d->findItem(QStringLiteral("be_RRDescText"))), "Reach Description :");
}

// Maps item names to actions, ending at the null pair. The Apply button passes 0, so the basin is
// saved only when saveToDisk says so; the save item passes 1, which always saves after a
// successful apply.
const plat::kit::CommandEntry kReachEditorCommands[] = {
    {"be_RROKButton", reachEditorRun<&ReachEditor::ok>},
    {"be_RRApplyButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = reachEditorOf(c))
             d->apply(0);
         return 1;
     }},
    {"be_rrFileSaveBasin",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = reachEditorOf(c))
             d->apply(1);
         return 1;
     }},
    {"be_RRCancelButton", reachEditorRun<&ReachEditor::close>},
    {"be_RRDescButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = reachEditorOf(c))
             openDescription(d);
         return 1;
     }},
    {"beRRModPulsInsert", reachEditorRun<&ReachEditor::insertRow>},
    {"beRRModPulsDelete", reachEditorRun<&ReachEditor::deleteRow>},
    {"beRRModPulsPlotButton", reachEditorRun<&ReachEditor::plot>},
    {nullptr, nullptr},
};

// The end-of-edit hook of every storage-outflow cell; it finds the editor through the cell table's
// window.
void reachEditorCellHook(htable *table) {
    if (auto *editor = qobject_cast<ReachEditor *>(table->window()))
        editor->cellEdited();
}

// Help indexes of the storage and outflow columns, 100 higher in a metric basin model, in the same
// way as the initial outflow field (30 or 130).
int storageHelp(bool metric) { return metric ? 131 : 31; }
int outflowHelp(bool metric) { return metric ? 132 : 32; }

} // namespace

// ---- what the editor observes ----

class ReachEditor::Watch : public ReachObserver {
public:
    // Holds the editor through a QPointer, so a notification that arrives after the editor is
    // destroyed finds null and is dropped.
    Watch(Reach *reach, ReachEditor *editor) : ReachObserver(reach), editor_(editor) {}
    void nameChanged(const std::string &newName) override {
        if (editor_)
            editor_->reachRenamed(newName);
    }
    void routingChanged(const RoutingMethod *) override {
        if (editor_)
            editor_->routingChangedElsewhere();
    }
    void elementDestroyed() override {
        if (editor_)
            editor_->reachGone();
    }

private:
    QPointer<ReachEditor> editor_;
};

class ReachEditor::BasinWatch : public BasinEditorObserver {
public:
    using BasinEditorObserver::BasinEditorObserver;
    // Only an editor that has lost its reach reacts; the rebind waits for the event loop, and the
    // timer's context object drops it if the editor is destroyed first.
    void elementAdded(HydrologicElement *) override {
        // A reach of the editor's name may have come back (a replacement).
        if (auto *d = dialogAs<ReachEditor>())
            if (!d->reach())
                QTimer::singleShot(0, d, [d] { d->rebind(); });
    }
    // With its basin model gone the editor has nothing left to look up, so it closes.
    void subjectDestroyed() override {
        if (auto *d = dialogAs<ReachEditor>())
            d->close();
    }
};

// ---- the dialog ----

ReachEditor::ReachEditor(QWidget *leader) : QorDialog(leader) {
    // Every text item, option menu and table is created under its layout name before loadInit
    // loads the dialog.
    for (const char *name : kTextItems)
        newTalTextitem(this, QString::fromUtf8(name));
    for (const ParameterField &f : parameterFields())
        newTalTextitem(this, QString::fromUtf8(f.item));
    for (const char *name : kMenus)
        newTalControlOptionMenu(this, QString::fromUtf8(name));
    table_ = newTalTable(this, QStringLiteral("beRRModPulsTable"));
    nTable_ = newTalTable(this, QStringLiteral("beRRMuskCunge8MannTable"));
    sectionTable_ = newTalTable(this, QStringLiteral("beRRMuskCunge8XSectTable"));
    loadInit(QStringLiteral("BasinDictionary"), QStringLiteral("beRoutingReachDialog"));
    setObjectName(QStringLiteral("beRoutingReachDialog"));
    setDestroyOnClose(true);
    setCategoryFlags(kCategoryBasin);
    if (TalTextitem *m = text("messageText"))
        m->setupAsMessageArea();
    // The help indexes are chosen once, from the unit system in force at construction.
    const bool metric = isMetric();
    // Fields the layout lacks are skipped; each field gets the reach help function and its index.
    auto help = [this](const char *name, unsigned index) {
        if (TalTextitem *t = text(name)) {
            t->setHelpFunction(reachFieldHelp);
            t->setFieldIndex(static_cast<int>(index));
        }
    };
    help("be_RRNameText", 0);
    help("be_RRDescText", 1);
    help("beRRLagText", 10);
    help("beRRModPulsInitialCondsText", metric ? 130 : 30);
    // Example: beRRMuskCungeLengthText gets 41, or 141 in metric; beRRKinWaveSideText gets 54 in
    // both.
    for (const ParameterField &f : parameterFields())
        help(f.item, f.help + (metric && f.metricHelp ? 100 : 0));
    // The name is limited to 20 characters, the same length apply reads with fieldText.
    text("be_RRNameText")->setMaximumLength(20);

    TalControlOptionMenu *methods = optionMenu("be_RRMethodOptionMenu");
    for (const MethodEntry &m : kMethods)
        methods->addItem(m.title, m.entry);
    // Choosing a method only changes the shown container; the reach keeps its method until apply,
    // and meanwhile displayedKind_ differs from the reach's kind, so isModified reports a change.
    connect(methods, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < static_cast<int>(std::size(kMethods)))
            showMethod(kMethods[i].kind);
    });
    TalControlOptionMenu *lag = optionMenu("bmLagIntervalOptionMenu");
    lag->addItem("Minutes", "bmLagMinutesInterval");
    lag->addItem("Hours", "bmLagHoursInterval");
    // Index 1 is Hours, and setLagInHours converts the typed value.
    connect(lag, &QComboBox::activated, this, [this](int i) { setLagInHours(i == 1); });
    TalControlOptionMenu *initial = optionMenu("beRRModPulsInitCondsOptionMenu");
    initial->addItem("Outflow = Inflow", "beRRModPulsInOutMenuItem");
    initial->addItem("Specified Outflow", "beRRModPulsOutflowMenuItem");
    // Index 1, Specified Outflow, shows the initial outflow field.
    connect(initial, &QComboBox::activated, this, [this](int i) { chooseInitialCondition(i); });
    TalControlOptionMenu *mcShape = optionMenu("beRRMuskCungeXSectMenu");
    mcShape->addItem("PRISM", "bmMCPrismShapeMenu");
    mcShape->addItem("CIRCLE", "bmMCCircleShapeMenu");
    // Index 0, PRISM, enables the side slope and CIRCLE disables it.
    connect(mcShape, &QComboBox::activated, this, [this](int i) { chooseMuskingumCungeShape(i); });
    TalControlOptionMenu *kwShape = optionMenu("beRRKinWaveXSectMenu");
    kwShape->addItem("TRAPEZOID", "bmKWTrapezoidShapeMenu");
    kwShape->addItem("DEEP", "bmKWDeepShapeMenu");
    kwShape->addItem("CIRCULAR", "bmKWCircularShapeMenu");
    // Index 0, TRAPEZOID, makes the side slope editable; DEEP and CIRCULAR clear it and make it
    // read-only.
    connect(kwShape, &QComboBox::activated, this, [this](int i) { chooseKinematicWaveShape(i); });
    // Both subreach spinners take 1 to 1000.
    for (const char *name : {"beRRMuskSubreachesSpinner", "beRRModPulsNumSubreachSpinner"})
        if (QSpinBox *s = spinner(name))
            s->setRange(1, 1000);
    // The command table above is bound to the dialog's items by name.
    commandSpace()->addDictionary(makeCommandDict(kReachEditorCommands));
    commandSpace()->bindItems();
}

ReachEditor::~ReachEditor() {
    // The observers detach while the editor still exists, before the base dialog is torn down.
    watch_.reset();
    basinWatch_.reset();
}

// Name lookups; each gives null when the item is missing or is another class.
QWidget *ReachEditor::item(const char *name) const { return findItem(QString::fromUtf8(name)); }
TalTextitem *ReachEditor::text(const char *name) const { return asTalTextitem(item(name)); }
TalControlOptionMenu *ReachEditor::optionMenu(const char *name) const {
    return qobject_cast<TalControlOptionMenu *>(item(name));
}
QSpinBox *ReachEditor::spinner(const char *name) const { return qobject_cast<QSpinBox *>(item(name)); }

// Must come before open: the instance key lets findOpenDialog find this editor by the reach name.
void ReachEditor::setReach(const std::string &name) {
    name_ = name;
    setInstanceKey(name);
}

// Before open basinName_ is empty and the current basin is used; after open the basin model named
// at open is used. Null when that model is gone, no element has the name, the element found has
// another name, or it is not a Reach.
Reach *ReachEditor::reach() const {
    BasinManager *basin = basinName_.empty() ? currentBasin() : basinNamed(basinName_);
    if (!basin)
        return nullptr;
    HydrologicElement *e = basin->getElement(name_);
    return e && e->name() == name_ ? dynamic_cast<Reach *>(e) : nullptr;
}

// Replaces the reach observer; a null reach leaves none.
void ReachEditor::watch(Reach *r) {
    watch_.reset();
    if (r)
        watch_ = std::make_unique<Watch>(r, this);
}

// Remembers the basin model by name, so later lookups stay on it even if another basin becomes
// current.
void ReachEditor::open() {
    BasinManager *basin = currentBasin();
    basinName_ = basin ? basin->name() : std::string();
    if (basin)
        basinWatch_ = std::make_unique<BasinWatch>(basin, this);
    fill();
    QorDialog::open();
    if (QLayout *l = layout())
        l->activate();
    // Keeps the dialog at least 520 wide after the layout has settled.
    resize(sizeHint().expandedTo(QSize(520, 0)));
    countOpened();
}

// countClosed runs only when the dialog was open, so a second close is not counted again.
void ReachEditor::close() {
    const bool wasOpen = isOpen();
    watch_.reset();
    basinWatch_.reset();
    QorDialog::close();
    if (wasOpen)
        countClosed();
}

// The watch is re-bound even when the reach is gone, so no stale observer remains; with no reach
// the widgets keep what they show.
void ReachEditor::fill() {
    Reach *r = reach();
    watch(r);
    if (!r)
        return;
    showText(text("be_RRNameText"), r->name());
    showText(text("be_RRDescText"), r->description());
    setInstanceKey(r->name());
    const int kind = r->getRoutingType();
    TalControlOptionMenu *methods = optionMenu("be_RRMethodOptionMenu");
    // A kind missing from kMethods leaves the menu's index where it was.
    for (int i = 0; i < static_cast<int>(std::size(kMethods)); ++i)
        if (kMethods[i].kind == kind)
            methods->setCurrentIndex(i);
    // A choice set from the model is not an edit, so isModified does not count it.
    methods->setModified(false);
    showMethod(kind);
}

// Runs once, from the first showMethod: the storage-outflow table has two titled columns, the
// cross section has eight numbered rows, and the Manning's n table has one row of three.
void ReachEditor::setUpTables() {
    const bool metric = isMetric();
    table_->setColumnCount(2);
    table_->showColumnHeader(1);
    table_->setColumnHeaderCount(2);
    table_->showRowHeader(0);
    table_->setColumnTitle(0, metric ? QStringLiteral("Storage\n(1000 cu m)") : QStringLiteral("Storage\n(ac ft)"));
    table_->setColumnTitle(1, metric ? QStringLiteral("Outflow\n(cms)") : QStringLiteral("Outflow\n(cfs)"));
    sectionTable_->setColumnCount(2);
    sectionTable_->setRowCount(8);
    sectionTable_->showColumnHeader(1);
    sectionTable_->setColumnHeaderCount(3);
    sectionTable_->showRowHeader(1);
    for (int r = 0; r < 8; ++r)
        sectionTable_->setRowTitle(r, QString::number(r + 1));
    sectionTable_->setColumnTitle(0, metric ? QStringLiteral("Station\n(m)") : QStringLiteral("Station\n(ft)"));
    sectionTable_->setColumnTitle(1, metric ? QStringLiteral("Elevation\n(m)") : QStringLiteral("Elevation\n(ft)"));
    sectionTable_->setColumnsSelectable(0);
    nTable_->setColumnCount(3);
    nTable_->setRowCount(1);
    nTable_->showColumnHeader(1);
    nTable_->setColumnHeaderCount(2);
    nTable_->showRowHeader(0);
    nTable_->setColumnTitle(0, QStringLiteral("Left\nOverbank"));
    nTable_->setColumnTitle(1, QStringLiteral(" \nChannel"));
    nTable_->setColumnTitle(2, QStringLiteral("Right\nOverbank"));
    nTable_->setColumnsSelectable(0);
    for (TalTable *t : {table_, nTable_, sectionTable_}) {
        const int columns = t->columnCount();
        // Example: a table 300 wide is treated as 360, so each of two columns gets (360 - 30) / 2
        // = 165 and each of three gets 110.
        const int width = (std::max(t->width(), 360) - 30) / columns;
        for (int c = 0; c < columns; ++c)
            t->setColumnWidth(c, width);
    }
    tablesSetUp_ = true;
}

void ReachEditor::showMethod(int kind) {
    // Hides and disables every container, then enables, fills and shows only the one of this kind;
    // the kind is recorded even when nothing is shown.
    displayedKind_ = kind;
    for (const MethodEntry &m : kMethods)
        if (QWidget *w = item(m.container)) {
            w->setVisible(false);
            w->setEnabled(false);
        }
    if (!tablesSetUp_)
        setUpTables();
    const MethodEntry *entry = nullptr;
    for (const MethodEntry &m : kMethods)
        if (m.kind == kind)
            entry = &m;
    Reach *r = reach();
    // An unknown kind or a lost reach leaves every container hidden.
    if (!entry || !r)
        return;
    QWidget *container = item(entry->container);
    if (container)
        container->setEnabled(true);
    fillContainer(*r, kind);
    if (container)
        container->setVisible(true);
}

void ReachEditor::fillContainer(Reach &r, int kind) {
    // Null when the shown kind is not the reach's method; the text fields are then left as they
    // are, while the menus, captions and tables still get their defaults.
    RoutingMethod *routing = r.getRoutingType() == kind ? r.routingMethod() : nullptr;
    const bool metric = isMetric();
    const char *const *captions = metric ? kLabelsMetric : kLabelsEnglish;
    auto caption = [this](const char *name, const char *t) {
        if (auto *l = qobject_cast<QLabel *>(item(name)))
            l->setText(QString::fromUtf8(t));
    };
    if (routing)
        for (const ParameterField &f : parameterFields())
            if (f.kind == kind)
                showText(text(f.item), f.read(*routing));
    switch (kind) {
    case kRouteMuskingum:
        if (routing)
            spinner("beRRMuskSubreachesSpinner")
                ->setValue(std::max(1, static_cast<MuskingumRouting *>(routing)->steps()));
        break;
    case kRouteLag:
        // The method keeps the lag in minutes, so each refill resets the unit menu to Minutes.
        optionMenu("bmLagIntervalOptionMenu")->setCurrentIndex(0);
        lagInMinutes_ = true;
        if (routing)
            showText(text("beRRLagText"), tableText(*routing, kParamLagMinutes));
        break;
    case kRouteMuskingumCungeStandard: {
        caption("beRRMuskCungeLengthLabel", captions[0]);
        caption("beRRMuskCungeEnergyLabel", captions[1]);
        caption("beRRMuskCungeDiameterLabel", captions[2]);
        // With no method to read, CIRCLE is chosen and the side slope field is disabled.
        const bool circle = !routing || static_cast<MuskingumCungeStandardRouting *>(routing)->shape() == "CIRCLE";
        optionMenu("beRRMuskCungeXSectMenu")->setCurrentIndex(circle ? 1 : 0);
        text("beRRMuskCungeSideText")->setEnabled(!circle);
        break;
    }
    case kRouteMuskingumCunge8Point: {
        caption("beRRMuskCunge8LengthLabel", captions[0]);
        caption("beRRMuskCunge8EnergyLabel", captions[1]);
        auto *mc8 = static_cast<MuskingumCunge8PointRouting *>(routing);
        // The three Manning's n cells are left overbank, channel and right overbank, with help
        // indexes 62 to 64.
        for (int c = 0; c < 3; ++c)
            nTable_->setCell(0, c, mc8 ? numberText(mc8->manningN(c)) : std::string(),
                             62 + c, reachFieldHelp);
        PrecisionNumberArray stations, elevations;
        if (mc8)
            mc8->getCrossSection(stations, elevations);
        // Always eight rows; points the method lacks show empty, with help 65 and 66, or 165 and
        // 166 in metric.
        for (int row = 0; row < 8; ++row) {
            sectionTable_->setCell(row, 0,
                                   row < stations.count() ? numberText(stations.at(row))
                                                          : std::string(),
                                   metric ? 165 : 65, reachFieldHelp);
            sectionTable_->setCell(row, 1,
                                   row < elevations.count()
                                       ? numberText(elevations.at(row))
                                       : std::string(),
                                   metric ? 166 : 66, reachFieldHelp);
        }
        break;
    }
    case kRouteModifiedPuls: {
        auto *puls = static_cast<ModifiedPulsRouting *>(routing);
        TalTextitem *initial = text("beRRModPulsInitialCondsText");
        if (puls) {
            spinner("beRRModPulsNumSubreachSpinner")->setValue(std::max(1, puls->subreaches()));
            // Outflow equal to inflow (1) selects index 0 and hides the initial outflow field and
            // its caption.
            const bool equals = puls->initialOutflowEqualsInflow() == 1;
            optionMenu("beRRModPulsInitCondsOptionMenu")->setCurrentIndex(equals ? 0 : 1);
            initial->setEnabled(!equals);
            initial->setVisible(!equals);
            if (QWidget *caption = item("beRRModPulsInitialCondsLabel"))
                caption->setVisible(!equals);
            if (!equals)
                showText(initial, numberText(puls->initialFlow()));
        }
        PrecisionNumberArray storages, outflows;
        // A negative count from the method is treated as an empty table.
        const int n = puls ? std::max(0, puls->getStorageOutflowTable(storages, outflows)) : 0;
        // guard_ stops cellEdited from adding rows while the table is being rebuilt.
        guard_ = true;
        table_->setRowCount(0);
        // At least seven rows, and one spare row past the data from six entries on: 3 entries give
        // 7 rows, 4 of them empty; 10 entries give 11 rows.
        const int rows = n >= 6 ? n + 1 : 7;
        table_->setRowCount(rows);
        for (int row = 0; row < rows; ++row) {
            table_->setCell(row, 0,
                            row < n ? numberText(storages.at(row)) : std::string(),
                            storageHelp(metric), reachFieldHelp);
            table_->setCell(row, 1,
                            row < n && row < outflows.count()
                                ? numberText(outflows.at(row))
                                : std::string(),
                            outflowHelp(metric), reachFieldHelp);
            // Each cell calls cellEdited through the hook when its edit ends.
            for (int c = 0; c < 2; ++c)
                if (TalTableCell *cell = table_->talCell(row, c))
                    cell->setEndEditHook(reachEditorCellHook);
        }
        guard_ = false;
        table_->redrawAll();
        break;
    }
    case kRouteKinematicWave: {
        caption("beRRKinWaveLengthLabel", captions[0]);
        caption("beRRKinWaveEnergyLabel", captions[1]);
        caption("beRRKinWaveDiameterLabel", captions[2]);
        // Shape numbers 0 to 2 match the menu's order; any other value shows as the first item.
        const int shape = routing ? static_cast<KinematicWaveRouting *>(routing)->shape() : 0;
        optionMenu("beRRKinWaveXSectMenu")->setCurrentIndex(shape >= 0 && shape <= 2 ? shape : 0);
        text("beRRKinWaveSideText")->setReadOnly(shape == KinematicWaveRouting::kDeep ||
                                                 shape == KinematicWaveRouting::kCircular);
        break;
    }
    default:
        break;
    }
}

// Converts the typed lag when the unit changes; choosing the unit already in force does nothing.
void ReachEditor::setLagInHours(bool hours) {
    if (hours == !lagInMinutes_)
        return;
    lagInMinutes_ = !hours;
    TalTextitem *lag = text("beRRLagText");
    const std::string typed = fieldText(lag, 40);
    // An empty or non-numeric text keeps its text, and only the unit flag changes.
    if (!isNumericText(typed) || typed.empty())
        return;
    PrecisionNumber n(typed);
    // Example: 90 minutes becomes 90 / 60 = 1.5 hours, and 1.5 hours back to 90 minutes.
    if (hours) {
        n.set(n.value() / 60.0, 2);
        n.setSignificantDigits(2);
    } else {
        n.set(n.value() * 60.0, 0);
        n.setSignificantDigits(0);
    }
    lag->setText(n.text());
}

// Only position 1, Specified Outflow, shows and enables the initial outflow field and its caption.
void ReachEditor::chooseInitialCondition(int position) {
    TalTextitem *initial = text("beRRModPulsInitialCondsText");
    initial->setEnabled(position == 1);
    initial->setVisible(position == 1);
    if (QWidget *caption = item("beRRModPulsInitialCondsLabel"))
        caption->setVisible(position == 1);
}

void ReachEditor::chooseMuskingumCungeShape(int position) { text("beRRMuskCungeSideText")->setEnabled(position == 0); }

// The trapezoid gets back the field's stored text; the other shapes clear the field and lock it,
// and writeParameters skips a read-only field, so the method keeps its side slope.
void ReachEditor::chooseKinematicWaveShape(int position) {
    TalTextitem *side = text("beRRKinWaveSideText");
    if (position == 0) {
        side->setReadOnly(false);
        side->setText(side->storedText());
    } else {
        side->setText(std::string());
        side->setReadOnly(true);
    }
}

// Grows the table when the row lies past its end, then gives the row blank cells with help and the
// end-edit hook; guard_ keeps cellEdited from running meanwhile.
void ReachEditor::addEmptyRow(int at) {
    guard_ = true;
    if (table_->rowCount() <= at)
        table_->setRowCount(at + 1);
    const bool metric = isMetric();
    table_->setCell(at, 0, "", storageHelp(metric), reachFieldHelp);
    table_->setCell(at, 1, "", outflowHelp(metric), reachFieldHelp);
    for (int c = 0; c < 2; ++c)
        if (TalTableCell *cell = table_->talCell(at, c))
            cell->setEndEditHook(reachEditorCellHook);
    guard_ = false;
}

void ReachEditor::insertRow() {
    // The helper inserts below the selected row and calls back to fill the new row.
    insertRowBelowSelection(table_, [this](int row) { addEmptyRow(row); });
}

void ReachEditor::deleteRow() {
    // Deleting a row does not count as an edit, so no row is added back.
    guard_ = true;
    deleteSelectedRow(table_);
    guard_ = false;
}

// After an edit each column must keep two empty cells; if either has fewer, one row is added at
// the end. Example: 7 rows with 6 storages filled leave one empty storage, so an eighth row is
// added.
void ReachEditor::cellEdited() {
    if (guard_)
        return;
    int emptyStorages = 0, emptyOutflows = 0;
    for (int r = 0; r < table_->rowCount(); ++r) {
        emptyStorages += table_->cellText(r, 0, 0).empty() ? 1 : 0;
        emptyOutflows += table_->cellText(r, 1, 0).empty() ? 1 : 0;
    }
    if (std::min(emptyStorages, emptyOutflows) < 2)
        addEmptyRow(table_->rowCount());
}

// Nonzero when a column is not ascending, and the column's message is shown; the values read are
// not kept, since writeParameters reads the table itself.
int ReachEditor::checkStorageOutflow() {
    std::vector<PrecisionNumberArray> columns;
    return readAscendingColumns(table_, CurveRows::FirstFilled,
                                {"Storage values not ascending. Check and re-enter in ascending order.",
                                 "Outflow values not ascending. Check and re-enter in ascending order."},
                                columns);
}

// A missing question dialog counts as a refusal; only the Ok or Apply answer accepts the change.
bool ReachEditor::confirmMethodChange(int from, int to) {
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("BasinDictionary"),
                                                  QStringLiteral("beSubbasinConfirm"), this);
    if (!confirm)
        return false;
    confirm->setLabelText(QStringLiteral("confirmText1"), QStringLiteral("Route Method has changed from"));
    confirm->setLabelText(QStringLiteral("confirmText2"),
                          QString::fromStdString(std::string(keyword(from)) + " to " + keyword(to) + "."));
    confirm->setLabelText(QStringLiteral("confirmText3"), QStringLiteral("Data will be lost for old Route Method."));
    const QString answer = confirm->run();
    return answer == QLatin1String("Ok") || answer == QLatin1String("Apply");
}

// With no reach there is nothing to write, so nothing counts as changed.
bool ReachEditor::isModified() const {
    Reach *r = reach();
    if (!r)
        return false;
    if (QorDialog::isModified())
        return true;
    for (const char *name : {"be_RRNameText", "be_RRDescText", "beRRLagText", "beRRModPulsInitialCondsText"})
        if (TalTextitem *t = text(name); t && t->isModified())
            return true;
    // Only the shown kind's fields count, so edits in a hidden container are ignored.
    for (const ParameterField &f : parameterFields())
        if (f.kind == displayedKind_ && text(f.item)->isModified())
            return true;
    // A different shown method is itself a change.
    if (displayedKind_ != r->getRoutingType())
        return true;
    if (displayedKind_ == kRouteModifiedPuls) {
        auto *puls = static_cast<ModifiedPulsRouting *>(r->routingMethod());
        if (table_->anyCellModified() || spinner("beRRModPulsNumSubreachSpinner")->value() != puls->subreaches())
            return true;
    }
    if (displayedKind_ == kRouteMuskingumCunge8Point &&
        (nTable_->anyCellModified() || sectionTable_->anyCellModified()))
        return true;
    return false;
}

// Closes only when the apply succeeded, so a refused value keeps the dialog open with its note.
void ReachEditor::ok() {
    if (apply(0) == 0)
        close();
}

// Returns 0 on success and -1 or a refusal code otherwise; the reach is touched only after every
// check has passed.
int ReachEditor::apply(int saveFlag) {
    Reach *r = reach();
    BasinManager *basin = basinName_.empty() ? nullptr : basinNamed(basinName_);
    if (!r || !basin)
        return -1;
    // Open cell edits end first, so a value still being typed is checked and written.
    for (TalTable *t : {table_, nTable_, sectionTable_})
        if (t->isEditing())
            t->endEdit();
    // Everything that can refuse is asked before anything is written.
    if (displayedKind_ == kRouteModifiedPuls && checkStorageOutflow() != 0)
        return -1;
    {
        // The values go to a copy of the method (or a new one of the shown kind) first.
        RoutingMethod *own = r->routingMethod();
        // A clone when the kind is unchanged, else a new method of the shown kind; it gets the
        // editor's unit system so that values are checked in the units they were typed in.
        std::unique_ptr<RoutingMethod> trial = own && own->kind() == displayedKind_
                                                   ? own->clone(nullptr)
                                                   : makeRoutingMethod(displayedKind_, nullptr);
        if (trial) {
            trial->setUnitSystem(unitSystem());
            if (const int refused = writeParameters(*trial, false))
                return refused;
        }
    }
    const int oldKind = r->getRoutingType();
    // The method change is asked about only after all values have passed; a refusal writes
    // nothing.
    if (displayedKind_ != oldKind && !confirmMethodChange(oldKind, displayedKind_))
        return -1;
    TalTextitem *name = text("be_RRNameText");
    const std::string newName = fieldText(name, 20);
    // While applying_ is set the observers ignore this apply's own rename and method changes. Done
    // clears it on every return below and watches the reach again under its possibly new name.
    applying_ = true;
    struct Done {
        ReachEditor *editor;
        ~Done() {
            editor->applying_ = false;
            editor->watch(editor->reach());
        }
    } done{this};
    if (!newName.empty() && newName != r->name()) {
        // A refused rename stops the apply before the description and method are written.
        if (basin->renameElement(r, newName) == -1)
            return -1;
        name_ = r->name();
        setInstanceKey(name_);
    }
    acceptText(name);
    TalTextitem *description = text("be_RRDescText");
    r->setDescription(fieldText(description, 1024));
    acceptText(description);
    // Setting the method of a new kind replaces the old one, whose data the question warned would
    // be lost.
    if (displayedKind_ != r->getRoutingType())
        r->setRoutingMethod(displayedKind_);
    if (RoutingMethod *routing = r->routingMethod(); routing && routing->kind() == displayedKind_)
        writeParameters(*routing, true);
    if (saveFlag == 1 || saveToDisk())
        saveBasin();
    return 0;
}

// Writes the shown container's values into the routing method. With accept false nothing of the
// dialog changes: the apply runs it first on a copy of the method, so that a value the method
// refuses stops the apply (with its note) before the reach is touched.
int ReachEditor::writeParameters(RoutingMethod &routing, bool accept) {
    // Shows the note and passes the refusal code up.
    auto refuse = [](int result, const char *message) {
        note(message);
        return result;
    };
    for (const ParameterField &f : parameterFields()) {
        if (f.kind != displayedKind_)
            continue;
        TalTextitem *t = text(f.item);
        // A field the shape has locked (a circle's side slope) keeps the method's value.
        if (!t->isModified() || !t->isEnabled() || t->isReadOnly())
            continue;
        // Fields longer than 40 characters are cut to 40 when read.
        const std::string typed = fieldText(t, 40);
        // An emptied field writes nothing, so the method keeps its value, but the field is still
        // accepted.
        if (!typed.empty())
            if (const int result = f.write(routing, typed))
                return refuse(result, f.refused);
        if (accept)
            acceptText(t);
    }
    switch (displayedKind_) {
    case kRouteMuskingum: {
        auto &m = static_cast<MuskingumRouting &>(routing);
        const int steps = spinner("beRRMuskSubreachesSpinner")->value();
        // The steps are written only when they differ from the method's.
        if (steps != m.steps())
            m.setStepsValue(steps);
        break;
    }
    case kRouteLag: {
        TalTextitem *lag = text("beRRLagText");
        const std::string typed = fieldText(lag, 40);
        // The method keeps minutes: a lag typed in hours is checked as the minutes it makes.
        PrecisionNumber minutes;
        if (!typed.empty()) {
            if (minutes.setText(typed) == -1)
                return refuse(-1, "Invalid value for Lag");
            // Example: 1.5 typed in hours is checked as 90 minutes.
            if (!lagInMinutes_)
                minutes.set(minutes.value() * 60.0, 0);
        }
        // A method without the lag row takes no lag.
        if (const auto *row = routing.parameter(kParamLagMinutes)) {
            const int result = routing.setParameter(*row, minutes);
            if (result != 0 && !typed.empty()) // an emptied lag is left unset
                return refuse(result, "Invalid value for Lag");
        }
        if (accept)
            acceptText(lag);
        break;
    }
    case kRouteMuskingumCungeStandard: {
        auto &m = static_cast<MuskingumCungeStandardRouting &>(routing);
        // The menu text is PRISM or CIRCLE, and the shape is set only when it differs.
        const std::string shape = optionMenu("beRRMuskCungeXSectMenu")->selectedText();
        if (shape != m.shape())
            m.setShape(shape);
        break;
    }
    case kRouteMuskingumCunge8Point: {
        auto &m = static_cast<MuskingumCunge8PointRouting &>(routing);
        // Setters indexed by column: 0 left overbank, 1 channel, 2 right overbank.
        int (MuskingumCunge8PointRouting::*setters[])(const std::string &) = {
            &MuskingumCunge8PointRouting::setLeftOverbankN, &MuskingumCunge8PointRouting::setMainChannelN,
            &MuskingumCunge8PointRouting::setRightOverbankN};
        for (int c = 0; c < 3; ++c) {
            const std::string typed = nTable_->cellText(0, c, 0);
            // An empty Manning's n cell keeps the method's value.
            if (typed.empty())
                continue;
            if (const int result = (m.*setters[c])(typed)) {
                // The refused cell is selected so the user sees which one.
                nTable_->clearCellSelection();
                nTable_->selectCell(0, c);
                return refuse(result, "Invalid value for Manning's n");
            }
            if (accept)
                nTable_->cellText(0, c, 1);
        }
        PrecisionNumberArray stations, elevations;
        for (int row = 0; row < 8; ++row) {
            for (int c = 0; c < 2; ++c) {
                // The points are where the user puts them (an elevation may be below zero); an
                // empty one is left unset, and only a text that is not a number is refused.
                const std::string typed = sectionTable_->cellText(row, c, 0);
                PrecisionNumber number;
                if (!typed.empty() && number.setText(typed) != 0) {
                    sectionTable_->clearCellSelection();
                    sectionTable_->selectCell(row, c);
                    return refuse(-1, c == 0 ? "Invalid value for Station" : "Invalid value for Elevation");
                }
                (c == 0 ? stations : elevations).at(row) = number;
                if (accept)
                    sectionTable_->cellText(row, c, 1);
            }
        }
        // All eight points are passed on each apply, including the unset ones.
        m.setCrossSection(stations, elevations);
        if (accept) {
            nTable_->redrawAll();
            sectionTable_->redrawAll();
        }
        break;
    }
    case kRouteModifiedPuls: {
        auto &m = static_cast<ModifiedPulsRouting &>(routing);
        const int subreaches = spinner("beRRModPulsNumSubreachSpinner")->value();
        if (subreaches != m.subreaches())
            m.setSubreaches(subreaches);
        TalTextitem *initial = text("beRRModPulsInitialCondsText");
        // Index 0 is outflow equal to inflow, and the initial outflow text is then not read.
        if (optionMenu("beRRModPulsInitCondsOptionMenu")->currentIndex() == 0) {
            m.setInitialOutflowEqualsInflow(1);
        } else {
            m.setInitialOutflowEqualsInflow(0);
            if (const int result = m.setInitialFlow(fieldText(initial, 40)))
                return refuse(result, "Invalid value for Initial Outflow");
            if (accept)
                acceptText(initial);
        }
        PrecisionNumberArray storages, outflows;
        int n = 0;
        // Rows with an empty storage are skipped and the others are packed: storages in rows 0, 1
        // and 3 become entries 0, 1 and 2.
        for (int row = 0; row < table_->rowCount(); ++row) {
            if (table_->cellText(row, 0, 0).empty())
                continue;
            storages.at(n) = PrecisionNumber(table_->cellText(row, 0, accept ? 1 : 0));
            outflows.at(n) = PrecisionNumber(table_->cellText(row, 1, accept ? 1 : 0));
            ++n;
        }
        m.setStorageOutflowTable(storages, outflows);
        if (accept)
            table_->redrawAll();
        break;
    }
    case kRouteKinematicWave: {
        auto &m = static_cast<KinematicWaveRouting &>(routing);
        // The names follow the menu's order; the shape is set when the menu text differs or when
        // the method's shape number lies outside 0 to 2.
        const char *names[] = {"TRAPEZOID", "DEEP", "CIRCULAR"};
        const std::string shape = optionMenu("beRRKinWaveXSectMenu")->selectedText();
        const int current = m.shape();
        if (current < 0 || current > 2 || shape != names[current])
            m.setShape(shape);
        break;
    }
    default:
        break;
    }
    return 0;
}

// Any change is applied first so the plot shows the values typed; if the apply refuses, the plot
// uses the stored method, and nothing is drawn unless the reach is Modified Puls.
void ReachEditor::plot() {
    if (table_->isEditing())
        table_->endEdit();
    if (isModified())
        apply(0);
    Reach *r = reach();
    if (r && r->getRoutingType() == kRouteModifiedPuls)
        plotModPulsCurve(*r, unitSystem(), this);
}

// name_ and the instance key always follow the new name so lookups keep finding the reach. An
// apply in progress leaves the field to the apply, and a name the user is editing is kept.
void ReachEditor::reachRenamed(const std::string &newName) {
    name_ = newName;
    setInstanceKey(newName);
    if (applying_)
        return;
    TalTextitem *name = text("be_RRNameText");
    if (!name->isModified())
        showText(name, newName);
}

void ReachEditor::routingChangedElsewhere() {
    // Changes made by this editor's own apply are ignored, and refillPending_ folds many
    // notifications into one refill.
    if (applying_ || refillPending_)
        return;
    // The routing tells its reach while it changes: refill once it has.
    refillPending_ = true;
    QTimer::singleShot(0, this, [this] {
        refillPending_ = false;
        Reach *r = reach();
        if (!r || !isOpen())
            return;
        // The same kind only refills its container; another kind needs the whole fill, which also
        // resets the method menu.
        if (r->getRoutingType() == displayedKind_)
            showMethod(displayedKind_);
        else
            fill();
    });
}

void ReachEditor::reachGone() {
    // During this editor's own apply the notification is ignored.
    if (applying_)
        return;
    // A replacement of the same name may be on its way: look again once the model has
    // finished.
    QTimer::singleShot(0, this, [this] { rebind(); });
}

// A reach of the name found again is shown afresh when the dialog is open; otherwise the editor
// closes.
void ReachEditor::rebind() {
    if (reach()) {
        if (isOpen())
            fill();
        return;
    }
    close();
}

ReachEditor *openReachEditor(const std::string &reachName, QWidget *parent) {
    // An editor already open for this reach name is shown and raised rather than duplicated.
    if (QorDialog *open = findOpenDialog("beRoutingReachDialog", reachName, 0)) {
        open->show();
        open->raise();
        return qobject_cast<ReachEditor *>(open);
    }
    // The reach is bound by name before open, which looks it up and fills the dialog.
    auto *editor = new ReachEditor;
    editor->setReach(reachName);
    editor->open();
    centreOver(editor, parent);
    return editor;
}

} // namespace tal::basined
