// The map set-up dialogs.
#include "tal/graphs/maps/MapSetupDialogs.h"

#include "tal/basin/BasinManager.h"
#include "tal/core/Messages.h"
#include "tal/graphs/maps/SpatialPlots.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/ControlManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QAction>

namespace tal {

namespace {

const LayoutItemDeclaration kItems{
    {"PrecipDictionary", "viewGagedPrecipDialog", "viewGagedPrecipBasinOptionMenu", "TalControlOptionMenu"},
    {"PrecipDictionary", "viewGagedPrecipDialog", "viewGagedPrecipStartDateText", "QLineEdit"},
    {"PrecipDictionary", "viewGagedPrecipDialog", "viewGagedPrecipModeOptionMenu", "TalControlOptionMenu"},
    {"PrecipDictionary", "viewGagedPrecipDialog", "viewGagedPrecipRegionOptionMenu", "TalControlOptionMenu"},
    {"PrecipDictionary", "viewGagedPrecipDialog", "viewGagedPrecipDimensionOptionMenu", "TalControlOptionMenu"},
    {"PrecipDictionary", "viewGagedPrecipDialog", "viewGagedPrecipOKButton", "QPushButton"},
    {"PrecipDictionary", "viewGridPrecipDialog", "viewGridPrecipBasinOptionMenu", "TalControlOptionMenu"},
    {"PrecipDictionary", "viewGridPrecipDialog", "viewGridPrecipDimensionOptionMenu", "TalControlOptionMenu"},
    {"PrecipDictionary", "viewGridPrecipDialog", "viewGridPrecipOKButton", "QPushButton"},
    {"BasinDictionary", "viewBasinPropsDialog", "viewBasinPropsBasinOptionMenu", "TalControlOptionMenu"},
    {"BasinDictionary", "viewBasinPropsDialog", "viewBasinPropertyOptionMenu", "TalControlOptionMenu"},
    {"BasinDictionary", "viewBasinPropsDialog", "viewBasinPropsOKButton", "QPushButton"},
};

// Removes leading and trailing spaces only, not tabs; an empty or all-space string gives "". For
// example "  Run 1 " becomes "Run 1". Menu texts and time fields pass through it before they are
// compared with model names or parsed.
std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The date part in day-month-year style, the form the two date fields hold.
std::string dateTextOf(const DateTime& t) { return t.dateText(kDateStyleDayMonthYear); }

// One command callback per MapSetupDialog member. It calls that member on the context's dialog
// only when that dialog is a MapSetupDialog, and returns 1 either way. This lets each dialog's
// table bind its OK and Cancel button names to ok and cancel.
template <void (MapSetupDialog::*F)()>
int forward(const QString&, plat::kit::CommandContext& context) {
    if (auto* d = dynamic_cast<MapSetupDialog*>(context.dialog)) (d->*F)();
    return 1;
}

// Replacing the current control model asks first when it (or an open control
// dialog) holds unsaved edits. 0 go on, 1 stop.
int controlCheck(Project& project, QWidget* over) {
    // With no current control model there is nothing to lose, so replacing goes on without asking.
    if (!project.currentControlSpecs()) return 0;
    // No question is asked when the specs themselves are unmodified and closeDialogsIfNoneModified
    // reports 1 for the control category.
    if (!project.isControlSpecsModified() && closeDialogsIfNoneModified(kCategoryControl, 1) == 1) return 0;
    // Otherwise the user's answer decides, and its result is returned as it stands, 0 meaning go
    // on.
    return runDirtyCheck(kCategoryControl, over);
}

}  // namespace

// The constructor gives the four time items field indexes 0 to 3 in the order start date, start
// time, end date, end time. Any other index gets the general text.
const char* mapSetupHelp(unsigned field) {
    switch (field) {
    case 0: return "Enter the Time Window Start Date.";
    case 1: return "Enter the Time Window Start Time.";
    case 2: return "Enter the Time Window End Date.";
    case 3: return "Enter the Time Window End Time.";
    }
    return "See Users' Documentation";
}

MapSetupDialog::MapSetupDialog(const QString& dictionary, const QString& layout, const QString& prefix,
                               const QString& controlMenu, QWidget* leader)
    : QorDialog(leader), prefix_(prefix), controlMenu_(controlMenu) {
    // Every dialog gets all six prefixed menus; prefix "viewGridPrecip", for example, gives
    // "viewGridPrecipModeOptionMenu". The property menu below has a fixed name that does not
    // depend on the prefix.
    for (const char* suffix : {"BasinOptionMenu", "PrecipOptionMenu", "ControlOptionMenu", "ModeOptionMenu",
                               "RegionOptionMenu", "DimensionOptionMenu"})
        newTalControlOptionMenu(this, prefix + QString::fromLatin1(suffix));
    newTalControlOptionMenu(this, QStringLiteral("viewBasinPropertyOptionMenu"));
    startDate_ = newTalTextitem(this, prefix + QStringLiteral("StartDateText"));
    startTime_ = newTalTextitem(this, prefix + QStringLiteral("StartTimeText"));
    endDate_ = newTalTextitem(this, prefix + QStringLiteral("EndDateText"));
    endTime_ = newTalTextitem(this, prefix + QStringLiteral("EndTimeText"));
    // The items are created before loadInit reads the layout. The help, field indexes and menu
    // texts are set only after it.
    loadInit(dictionary, layout);
    setObjectName(layout);
    setDestroyOnClose(true);
    int index = 0;
    // Field indexes 0 to 3 follow mapSetupHelp's cases. The 19-character bound matches the
    // substr(0, 19) takeChoices applies before parsing.
    for (TalTextitem* t : {startDate_, startTime_, endDate_, endTime_}) {
        t->setHelpFunction(mapSetupHelp);
        t->setFieldIndex(index++);
        t->setMaximumLength(19);
    }
    // Only the control menu acts on a choice at once, making that model current and reloading the
    // time window. Basin and meteorologic choices take effect only at OK, through takeChoices.
    if (TalControlOptionMenu* control = menu(prefix + QStringLiteral("ControlOptionMenu")))
        connect(control, &QComboBox::activated, this, [this] { controlChosen(); });
    // Replaces a menu's entries with fixed texts and selects the first; a menu that does not exist
    // is skipped. The entry order matters, because each showMap turns the selected index into a
    // setting.
    auto fill = [this](const QString& name, std::initializer_list<const char*> texts) {
        if (TalControlOptionMenu* m = menu(name)) {
            m->clear();
            for (const char* t : texts) m->addItem(t);
            m->setCurrentIndex(0);
        }
    };
    // The gaged showMap maps these indexes through {2, 1, 0}, so "Contours" gives contour mode 2
    // and "Quick Contours" gives mode 0.
    fill(prefix + QStringLiteral("ModeOptionMenu"), {"Contours", "Isolines", "Quick Contours"});
    fill(prefix + QStringLiteral("RegionOptionMenu"), {"None", "Gage Hull", "Basin Boundary"});
    fill(prefix + QStringLiteral("DimensionOptionMenu"), {"2 Dimensional", "3 Dimensional"});
    // This order must match the properties array in ViewBasinPropsDialog::showMap: index 0 gives
    // kPropertyExcess, and so on to index 4, kPropertyConstantRate.
    fill(QStringLiteral("viewBasinPropertyOptionMenu"),
         {"Excess", "Losses", "Precipitation", "Initial Loss", "Constant Loss Rate"});
}

// Null when no item has that name or the item is not a TalControlOptionMenu.
TalControlOptionMenu* MapSetupDialog::menu(const QString& name) const {
    return qobject_cast<TalControlOptionMenu*>(findItem(name));
}

// A missing menu reads as index 0. An empty menu can give -1, which every showMap range-checks
// before using an index.
int MapSetupDialog::selectedIndex(const QString& name) const {
    TalControlOptionMenu* m = menu(name);
    return m ? m->currentIndex() : 0;
}

// False when no QAction child has that name, so a missing toggle counts as off.
bool MapSetupDialog::toggled(const QString& actionName) const {
    auto* a = findChild<QAction*>(actionName);
    return a && a->isChecked();
}

// The menus are refilled on every open so they list the project's models and select the current
// ones. fillControlMenu may open a control model as it does so.
void MapSetupDialog::open() {
    fillBasinMenu();
    fillMetMenu();
    fillControlMenu();
    QorDialog::open();
    if (TalApplication* app = TalApplication::instance()) app->dialogOpened();
}

// dialogClosed is sent only when the dialog was open, which keeps it paired with the dialogOpened
// sent from open().
void MapSetupDialog::close() {
    const bool wasOpen = isOpen();
    QorDialog::close();
    if (wasOpen)
        if (TalApplication* app = TalApplication::instance()) app->dialogClosed();
}

void MapSetupDialog::fillBasinMenu() {
    TalControlOptionMenu* m = menu(prefix_ + QStringLiteral("BasinOptionMenu"));
    Project* project = currentProject();
    if (!m || !project) return;
    m->clear();
    for (const ModelListEntry& e : project->basinList()) m->addItem(e.name, "basinListMenu");
    BasinManager* current = project->currentBasinModel();
    // The current model is selected by name. With no current model, or a name not in the list, the
    // first entry is selected, or -1 when the list is empty.
    if (!current || m->selectText(current->name()) < 0) m->setCurrentIndex(m->count() ? 0 : -1);
}

void MapSetupDialog::fillMetMenu() {
    TalControlOptionMenu* m = menu(prefix_ + QStringLiteral("PrecipOptionMenu"));
    Project* project = currentProject();
    if (!m || !project) return;
    m->clear();
    for (const ModelListEntry& e : project->metList()) m->addItem(e.name, "precipListMenu");
    PrecipManager* current = project->currentMetModel();
    // Same rule as the basin menu: the current model's name is selected, else the first entry,
    // else -1.
    if (!current || m->selectText(current->name()) < 0) m->setCurrentIndex(m->count() ? 0 : -1);
}

void MapSetupDialog::fillControlMenu() {
    TalControlOptionMenu* m = menu(prefix_ + QStringLiteral("ControlOptionMenu"));
    Project* project = currentProject();
    if (!m || !project) return;
    m->clear();
    for (const ModelListEntry& e : project->controlList()) m->addItem(e.name, "controlListMenu");
    // Unlike the other two menus, this one opens the first control model when none is current. The
    // time fields can then be filled whenever the project has any control specifications.
    if (!project->currentControlSpecs() && !project->controlList().empty())
        project->openControlSpecs(project->controlList().front().name);
    ControlManager* current = project->currentControlSpecs();
    if (!current || m->selectText(current->name()) < 0) m->setCurrentIndex(m->count() ? 0 : -1);
    // With no control model at all, the time fields keep whatever text they held.
    if (current) showControlWindow(*current);
}

void MapSetupDialog::showControlWindow(const ControlManager& c) {
    // Text and stored text are set alike and the modified flag is cleared, so the loaded window
    // counts as unedited.
    auto show = [](TalTextitem* t, const std::string& text) {
        t->setText(text);
        t->setStoredText(text);
        t->setModified(0);
    };
    show(startDate_, dateTextOf(c.start()));
    show(startTime_, c.start().timeText());
    show(endDate_, dateTextOf(c.end()));
    show(endTime_, c.end().timeText());
}

void MapSetupDialog::controlChosen() {
    TalControlOptionMenu* m = menu(prefix_ + QStringLiteral("ControlOptionMenu"));
    Project* project = currentProject();
    if (!m || !project) return;
    // Choosing the entry that is already current does nothing more than return.
    const std::string name = trimmed(m->selectedText());
    ControlManager* current = project->currentControlSpecs();
    if (current && current->name() == name) return;
    // A refusal puts the current model's name back in the menu. A failed open leaves the fields
    // showing the previous window.
    if (controlCheck(*project, this) != 0) {
        // Kept: the menu shows the control model that stays current.
        if (current) m->selectText(current->name());
        return;
    }
    if (ControlManager* chosen = project->openControlSpecs(name)) showControlWindow(*chosen);
}

// The dialog becomes the notice owner before the note is posted. The -1 lets showMap return it;
// takeChoices pairs it with false through the comma operator.
int MapSetupDialog::refuse(const std::string& text) {
    if (TalApplication* app = TalApplication::instance()) app->setNoticeOwner(this);
    postMessage(text, kSeverityNote, kMessageNotice);
    return -1;
}

bool MapSetupDialog::takeChoices(DateTime& start, DateTime& end) {
    Project* project = currentProject();
    if (!project) return false;
    // Names are read first. A model is replaced only when its name differs from the current one,
    // and the dirty check runs only when a model of that kind is already current. A failed open
    // returns false with no notice. Models replaced before a later refusal stay replaced.
    const std::string basinName = trimmed(menu(prefix_ + QStringLiteral("BasinOptionMenu"))->selectedText());
    const std::string metName = trimmed(menu(prefix_ + QStringLiteral("PrecipOptionMenu"))->selectedText());
    const std::string controlName = trimmed(menu(prefix_ + QStringLiteral("ControlOptionMenu"))->selectedText());
    if (basinName.empty() || metName.empty() || controlName.empty()) {
        refuse("The project needs a basin model, a meteorologic model and control specifications for a map.");
        return false;
    }
    // Another model replaces the current one only once its unsaved edits are saved or
    // forgotten by the user's answer.
    BasinManager* basin = project->currentBasinModel();
    if (!basin || basin->name() != basinName) {
        if (basin && runDirtyCheck(kCategoryBasin, this) != 0) return false;
        if (!project->openBasinModel(basinName)) return false;
    }
    PrecipManager* met = project->currentMetModel();
    if (!met || met->name() != metName) {
        if (met && runDirtyCheck(kCategoryMet, this) != 0) return false;
        if (!project->openMetModel(metName)) return false;
    }
    ControlManager* control = project->currentControlSpecs();
    if (!control || control->name() != controlName) {
        if (controlCheck(*project, this) != 0) return false;
        if (!project->openControlSpecs(controlName)) return false;
    }
    control = project->currentControlSpecs();
    if (!control) return false;

    // Each bound is parsed at its control model's granularity: text cut to 19 characters, trimmed,
    // then setDate and setTime, where nonzero means invalid. The start may not come before the
    // control model's start, nor the end after its end.
    DateTime s(control->start().granularity());
    if (s.setDate(trimmed(startDate_->text().substr(0, 19))) != 0) return refuse("Invalid start date in Time Window."), false;
    if (s.setTime(trimmed(startTime_->text().substr(0, 19))) != 0) return refuse("Invalid start time in Time Window."), false;
    if (compareDateTimes(s, control->start()) < 0)
        return refuse("Start Date and/or Time is before the start\nof the Control Specifications' Time Window."), false;
    DateTime e(control->end().granularity());
    if (e.setDate(trimmed(endDate_->text().substr(0, 19))) != 0) return refuse("Invalid end date in Time Window."), false;
    if (e.setTime(trimmed(endTime_->text().substr(0, 19))) != 0) return refuse("Invalid end time in Time Window."), false;
    if (compareDateTimes(e, control->end()) > 0)
        return refuse("Start Date and/or Time is after the end\nof the Control Specifications' Time Window."), false;
    start = DateTime(kGranularityMinute);
    end = DateTime(kGranularityMinute);
    start = s;
    end = e;
    return true;
}

// A nonzero showMap keeps the dialog open, with the notice owned by it; on success the dialog
// closes and releases the notice.
void MapSetupDialog::ok() {
    if (showMap() != 0) return;
    close();
    if (TalApplication* app = TalApplication::instance()) app->setNoticeOwner(nullptr);
}

void MapSetupDialog::cancel() {
    close();
    if (TalApplication* app = TalApplication::instance()) app->setNoticeOwner(nullptr);
}

// ---- gaged precipitation ---------------------------------------------------------------------

ViewGagedPrecipDialog::ViewGagedPrecipDialog(QWidget* leader)
    : MapSetupDialog(QStringLiteral("PrecipDictionary"), QStringLiteral("viewGagedPrecipDialog"),
                     QStringLiteral("viewGagedPrecip"), QStringLiteral("controlListMenu"), leader) {
    // The table ends at the {nullptr, nullptr} entry. Being static, it is built once and shared by
    // every dialog of this class.
    static const plat::kit::CommandEntry commands[] = {
        {"viewGagedPrecipOKButton", forward<&MapSetupDialog::ok>},
        {"viewGagedPrecipCancelButton", forward<&MapSetupDialog::cancel>},
        {nullptr, nullptr}};
    commandSpace()->addDictionary(makeCommandDict(commands));
}

int ViewGagedPrecipDialog::showMap() {
    GagedPrecipMapSettings s;
    if (!takeChoices(s.start, s.end)) return -1;
    Project* project = currentProject();
    s.basin = project->currentBasinModel();
    s.met = project->currentMetModel();
    s.control = project->currentControlSpecs();
    static const int modes[] = {2, 1, 0};
    const int mode = selectedIndex(QStringLiteral("viewGagedPrecipModeOptionMenu"));
    // Out-of-range indexes fall back to mode 2, the same as "Contours", and to region 0, "None".
    // Region indexes pass unchanged: 0 None, 1 Gage Hull, 2 Basin Boundary.
    s.contourMode = mode >= 0 && mode < 3 ? modes[mode] : 2;
    const int region = selectedIndex(QStringLiteral("viewGagedPrecipRegionOptionMenu"));
    s.region = region >= 0 && region < 3 ? region : 0;
    s.showValues = toggled(QStringLiteral("viewGagedOptionsValuesToggle")) ? 1 : 0;
    s.showNames = toggled(QStringLiteral("viewGagedPrecipNamesToggle")) ? 1 : 0;
    // Any index above 0, that is "3 Dimensional", gives dimension 1.
    s.dimension = selectedIndex(QStringLiteral("viewGagedPrecipDimensionOptionMenu")) > 0 ? 1 : 0;
    findOpenDialog(kGagedPrecipPlotName, kSpatialGraphTitle, 1);
    plotGagedPrecip(s);
    return 0;
}

// ---- gridded precipitation -------------------------------------------------------------------

ViewGridPrecipDialog::ViewGridPrecipDialog(QWidget* leader)
    : MapSetupDialog(QStringLiteral("PrecipDictionary"), QStringLiteral("viewGridPrecipDialog"),
                     QStringLiteral("viewGridPrecip"), QStringLiteral("controlListMenu"), leader) {
    static const plat::kit::CommandEntry commands[] = {
        {"viewGridPrecipOKButton", forward<&MapSetupDialog::ok>},
        {"viewGridPrecipCancelButton", forward<&MapSetupDialog::cancel>},
        {nullptr, nullptr}};
    commandSpace()->addDictionary(makeCommandDict(commands));
}

// Same flow as the gaged dialog, but without mode or region. Only the value and name toggles and
// the dimension are read.
int ViewGridPrecipDialog::showMap() {
    GridPrecipMapSettings s;
    if (!takeChoices(s.start, s.end)) return -1;
    Project* project = currentProject();
    s.basin = project->currentBasinModel();
    s.met = project->currentMetModel();
    s.control = project->currentControlSpecs();
    s.showValues = toggled(QStringLiteral("viewGageOptionsValuesToggle")) ? 1 : 0;
    s.showNames = toggled(QStringLiteral("viewGagePrecipNamesToggle")) ? 1 : 0;
    s.dimension = selectedIndex(QStringLiteral("viewGridPrecipDimensionOptionMenu")) > 0 ? 1 : 0;
    findOpenDialog(kGridPrecipPlotName, kSpatialGraphTitle, 1);
    plotGriddedPrecip(s);
    return 0;
}

// ---- subbasin properties ---------------------------------------------------------------------

ViewBasinPropsDialog::ViewBasinPropsDialog(QWidget* leader)
    : MapSetupDialog(QStringLiteral("BasinDictionary"), QStringLiteral("viewBasinPropsDialog"),
                     QStringLiteral("viewBasinProps"), QStringLiteral("controlListMenu"), leader) {
    static const plat::kit::CommandEntry commands[] = {
        {"viewBasinPropsOKButton", forward<&MapSetupDialog::ok>},
        {"viewBasinPropsCancelButton", forward<&MapSetupDialog::cancel>},
        {nullptr, nullptr}};
    commandSpace()->addDictionary(makeCommandDict(commands));
}

int ViewBasinPropsDialog::showMap() {
    // Minute granularity is the starting value; takeChoices replaces both with the parsed window.
    DateTime start(kGranularityMinute), end(kGranularityMinute);
    if (!takeChoices(start, end)) return -1;
    Project* project = currentProject();
    static const int properties[] = {kPropertyExcess, kPropertyLosses, kPropertyPrecip, kPropertyInitialLoss,
                                     kPropertyConstantRate};
    const int item = selectedIndex(QStringLiteral("viewBasinPropertyOptionMenu"));
    // Out-of-range indexes fall back to kPropertyExcess.
    const int property = item >= 0 && item < 5 ? properties[item] : kPropertyExcess;
    // Read, though the plot always draws labels and names.
    (void)toggled(QStringLiteral("viewBasinPropsLabelsToggle"));
    (void)toggled(QStringLiteral("viewBasinPropsNamesToggle"));
    findOpenDialog(kBasinPropPlotName, kSpatialGraphTitle, 1);
    // The models passed here are the ones takeChoices has just made current.
    plotBasinProperties(project->currentBasinModel(), project->currentMetModel(), project->currentControlSpecs(),
                        start, end, property);
    return 0;
}

} // namespace tal
