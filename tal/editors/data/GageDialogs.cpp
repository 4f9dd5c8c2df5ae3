// The dialogs of one gage and of the gages of one type.
#include "tal/editors/data/GageDialogs.h"

#include "platform/kit/Notices.h"
#include "platform/text/Text.h"
#include "tal/basin/BasinManager.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/core/Messages.h"
#include "tal/editors/data/KstPathDialog.h"
#include "tal/project/ControlManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QResizeEvent>

#include <cerrno>
#include <cstdlib>

namespace tal {

namespace {

// One typed part of a gage location: a blank leaves the value as it is; a whole number sets
// it, and for the degrees its sign (so "-0" stands for an angle between -1 and 0 degrees);
// false for any other text and for negative minutes or seconds.
bool readGageLocationPart(const std::string &typed, bool degrees, int &value, bool &negative) {
    // Surrounding blanks are trimmed first. An empty text returns true without touching value or
    // negative, which keeps the part that was there before. For example, " 45 " sets 45. "12x", a
    // number beyond ±100000, or "-3" in the minutes gives false.
    const std::string text = plat::text::trim(typed);
    if (text.empty())
        return true;
    char *end = nullptr;
    errno = 0;
    const long read = std::strtol(text.c_str(), &end, 10);
    if (!end || *end != '\0' || errno == ERANGE || read > 100000 || read < -100000)
        return false;
    if (!degrees && read < 0)
        return false;
    value = static_cast<int>(read);
    // Only the degrees carry the sign, and it is read from the first character, not from the
    // number. So "-0" sets 0 with negative true, while "+5" and "5" both clear it.
    if (degrees)
        negative = text.front() == '-';
    return true;
}

// The angle of the parts, the sign kept apart from the degrees so that it survives 0 degrees.
DmsAngle gageLocationAngle(bool negative, int degrees, int minutes, int seconds) {
    // The sign comes only from negative, never from the sign of degrees, because the size is taken
    // as an absolute value.
    DmsAngle angle;
    const int size = degrees < 0 ? -degrees : degrees;
    // A negative angle with zero degrees is packed as minutes*100+seconds, negated: 30 minutes and
    // 15 seconds give -3015. This path needs both parts below 100. Any other angle is built from
    // signed degrees, minutes and seconds.
    if (negative && size == 0 && minutes < 100 && seconds < 100)
        angle.setPacked(-(minutes * 100 + seconds));
    else
        angle.set(negative ? -size : size, minutes, seconds);
    return angle;
}

// Null when the command came from a dialog that is not a D, so one command table cannot act on the
// wrong window type.
template <class D> D *as(const plat::kit::CommandContext &c) { return qobject_cast<D *>(c.dialog); }

// Runs the member command on a matching dialog and returns 1 whatever happens, so the command's
// own outcome is never reported through this wrapper.
template <class D, void (D::*Command)()>
int gageDialogsRun(const QString &, plat::kit::CommandContext &c) {
    if (D *d = as<D>(c))
        (d->*Command)();
    return 1;
}

template <class D> int closeIt(const QString &, plat::kit::CommandContext &c) {
    if (D *d = as<D>(c))
        d->close();
    return 1;
}

// Paired with closed(): the open() methods below call it after QorDialog::open, and their close()
// calls closed() after QorDialog::close. The application's count of open dialogs therefore depends
// on both calls being kept together.
void opened() {
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
}

void closed() {
    if (TalApplication *app = TalApplication::instance())
        app->dialogClosed();
}

void setupMessageArea(QorDialog *dialog) {
    if (auto *message = asTalTextitem(dialog->findItem(QStringLiteral("messageText"))))
        message->setupAsMessageArea();
}

QAbstractButton *button(const QorDialog *dialog, const char *name) {
    return qobject_cast<QAbstractButton *>(dialog->findItem(QString::fromUtf8(name)));
}

// Minutes of the date-time units of minute granularity.
DateTime minutesLater(const DateTime &start, std::int64_t minutes) {
    // Starts from a minute-granularity date-time, takes the start, and adds the count.
    // readGageRows relies on this to step by the gage's interval, so 90 added to 00:00 should land
    // on 01:30.
    DateTime t(kGranularityMinute);
    t = start;
    t += minutes;
    return t;
}

} // namespace

// ---- a dialog of one gage ----

GageDialog::GageDialog(QWidget *leader) : QorDialog(leader) {}
GageDialog::~GageDialog() = default;

// Passing null drops both links. The manager link is made only when there is both a gage and a
// current manager. Its deletion notice closes this window when the deleted gage is the one it
// shows, compared at the moment of deletion.
void GageDialog::setGage(Gage *gage) {
    link_ = gage ? std::make_unique<GageLink>(gage) : nullptr;
    managerLink_.reset();
    if (GageManager *manager = currentGageManager(); gage && manager) {
        managerLink_ = std::make_unique<GageManagerLink>(manager);
        managerLink_->onDeleted = [this](Gage *deleted) {
            if (deleted == this->gage())
                close();
        };
    }
}

// ---- the new gage record ----

namespace {

// The command table ends with a null entry. OK hands back ok()'s result, which is -1 when no gage
// was created and the dialog stays open. Cancel just closes.
const plat::kit::CommandEntry kNewGageCommands[] = {
    {"newGageRecordDescContinButton", [](const QString &, plat::kit::CommandContext &c) {
         // Opens a larger editor on the description text item, with the given label and title, so
         // a long description can be typed there.
         if (auto *d = as<NewGageRecordDialog>(c))
             if (auto *item = asTalTextitem(d->findItem(QStringLiteral("newGageRecordDescriptionText"))))
                 openDescriptionEditor(d, item, "Gage Description :", "TAL * Gage Description Editor");
         return 1;
     }},
    {"newGageRecordOKButton", [](const QString &, plat::kit::CommandContext &c) {
         auto *d = as<NewGageRecordDialog>(c);
         return d ? d->ok() : 1;
     }},
    {"newGageRecordCancelButton", closeIt<NewGageRecordDialog>},
    {nullptr, nullptr},
};

} // namespace

// Field indices 0 and 1 are for the ID and the description, and the location cells get 2 to 4 in
// open(). The ID is held to 20 characters. Toggling the external source re-runs sourceChanged so
// that the data type and units menus follow it.
NewGageRecordDialog::NewGageRecordDialog(QWidget *leader) : QorDialog(leader) {
    idItem_ = newTalTextitem(this, QStringLiteral("newGageRecordIDText"));
    descItem_ = newTalTextitem(this, QStringLiteral("newGageRecordDescriptionText"));
    location_ = newTalTable(this, QStringLiteral("newGageRecordLocationTable"));
    loadInit(QStringLiteral("GageDictionary"), QStringLiteral("newGageRecordDialog"));
    setObjectName(QStringLiteral("newGageRecordDialog"));
    setupMessageArea(this);
    idItem_->setHelpFunction(gageFieldHelp);
    idItem_->setFieldIndex(0);
    idItem_->setMaximumLength(20);
    idItem_->setMaxLength(20);
    descItem_->setHelpFunction(gageFieldHelp);
    descItem_->setFieldIndex(1);
    plat::kit::commandSpace(this, true)->addDictionary(makeCommandDict(kNewGageCommands));
    if (QAbstractButton *external = button(this, "newGageRecordExternalKSTToggle"))
        connect(external, &QAbstractButton::toggled, this, [this] { sourceChanged(); });
    // Clears and refills one combo box by layout name. A name the layout lacks is skipped rather
    // than failing.
    auto fill = [this](const char *name, std::initializer_list<const char *> entries) {
        if (auto *menu = qobject_cast<QComboBox *>(findItem(QString::fromUtf8(name)))) {
            menu->clear();
            for (const char *e : entries)
                menu->addItem(QString::fromUtf8(e));
        }
    };
    fill("newGageRecordDataTypePopdown", {"Incremental Precip", "Cumulative Precip"});
    fill("newGageRecordLinearUnitsOptionMenu", {"Inches", "Millimeters"});
    fill("newGageRecordVolumeUnitsOptionMenu", {"Cubic Feet per Second", "Cubic Meters per Second"});
    setDestroyOnClose(true);
}

// A missing toggle counts as a local source, so createGage then stores the type and units typed
// here.
bool NewGageRecordDialog::external() const {
    QAbstractButton *toggle = button(this, "newGageRecordExternalKSTToggle");
    return toggle && toggle->isChecked();
}

// With no manager set, the current one is used. Type 0 is keyed "Unknown Gage", and flow and
// precipitation use their own key. The ID starts as the manager's unique name for the type, or
// empty without a manager.
void NewGageRecordDialog::open() {
    if (!manager_)
        manager_ = currentGageManager();
    if (gageType_ == 0)
        setInstanceKey("Unknown Gage");
    else if (gageType_ == kFlowGage || gageType_ == kPrecipitationGage)
        setInstanceKey(gageKey(gageType_));
    showStored(idItem_, manager_ ? manager_->uniqueGageName(gageType_) : std::string());
    // Precipitation shows the data type menu, the linear units and the location. Discharge shows
    // the observed flow label and the volume units. The unused widgets are both hidden and
    // disabled, and the visible units menu is reset to its first entry.
    const bool precip = gageType_ == kPrecipitationGage;
    QWidget *popdown = findItem(QStringLiteral("newGageRecordDataTypePopdown"));
    QWidget *flowLabel = findItem(QStringLiteral("newGageRecordObservedFlowLabel"));
    QWidget *linear = findItem(QStringLiteral("newGageRecordLinearUnitsOptionMenu"));
    QWidget *volume = findItem(QStringLiteral("newGageRecordVolumeUnitsOptionMenu"));
    if (auto *p = qobject_cast<QComboBox *>(popdown))
        p->setCurrentIndex(0);
    popdown->setVisible(precip);
    popdown->setEnabled(precip);
    flowLabel->setVisible(!precip);
    flowLabel->setEnabled(!precip);
    linear->setVisible(precip);
    linear->setEnabled(precip);
    volume->setVisible(!precip);
    volume->setEnabled(!precip);
    qobject_cast<QComboBox *>(precip ? linear : volume)->setCurrentIndex(0);
    setTitle(precip ? "New Precipitation Record" : "New Discharge Record");
    location_->setColumnCount(3);
    location_->setRowCount(2);
    location_->setRowTitle(0, QStringLiteral("Longitude"));
    location_->setRowTitle(1, QStringLiteral("Latitude"));
    const int header = textWidthIn(location_, "Longitude");
    location_->setRowHeaderWidth(header);
    // Splits what is left after the row header and a 20-pixel margin into three equal columns. A
    // width of 320 with an 80-pixel header gives 73 each.
    followTableWidth(location_, [this, header] {
        for (int c = 0; c < 3; ++c)
            location_->setColumnWidth(c, (location_->width() - header - 20) / 3);
    }, true);
    const char *titles[3] = {"DEG", "MIN", "SEC"};
    // The DEG, MIN and SEC cells start blank. They are editable only for precipitation, which is
    // the only type createGage reads a location from.
    for (int c = 0; c < 3; ++c) {
        location_->setColumnTitle(c, QString::fromUtf8(titles[c]));
        location_->setColumnJustify(c, Qt::AlignCenter);
        location_->setColumnReadOnly(c, precip ? 0 : 1);
        for (int r = 0; r < 2; ++r)
            location_->setCell(r, c, "", 2 + c, gageFieldHelp);
    }
    findItem(QStringLiteral("newGageRecordLocationBox"))->setEnabled(precip);
    location_->setEnabled(precip);
    QorDialog::open();
    opened();
}

void NewGageRecordDialog::close() {
    QorDialog::close();
    closed();
}

// An external source greys the data type and both units menus. A local one enables the units menu
// that matches the gage type. The data type menu is also enabled for discharge, but open() keeps
// it hidden there.
void NewGageRecordDialog::sourceChanged() {
    const bool ext = external();
    findItem(QStringLiteral("newGageRecordDataTypePopdown"))->setEnabled(!ext);
    findItem(QStringLiteral("newGageRecordLinearUnitsOptionMenu"))
        ->setEnabled(!ext && gageType_ == kPrecipitationGage);
    findItem(QStringLiteral("newGageRecordVolumeUnitsOptionMenu"))
        ->setEnabled(!ext && gageType_ != kPrecipitationGage);
    update();
}

// Each check refuses before anything is made: an empty name, then a missing manager (with no
// note), then a name already used by this type. Precipitation locations are checked next, and only
// after all that is the gage added to the manager.
Gage *NewGageRecordDialog::createGage() {
    const std::string name = idItem_->text();
    if (name.empty()) {
        postDataNote("Gage must have a name.\n Enter a gage name.");
        return nullptr;
    }
    if (!manager_)
        return nullptr;
    if (manager_->findGage(name, gageType_)) {
        postDataNote("Duplicate gage names not allowed.\nChange gage name.");
        return nullptr;
    }
    // The location is read before the gage is made: a part that is no whole number refuses
    // the OK and nothing is created. Degrees typed alone are whole degrees.
    DmsAngle angles[2];
    if (gageType_ == kPrecipitationGage) {
        static const char *const kInvalidNewLocation[2][3] = {
            {"Invalid value for Longitude Degrees", "Invalid value for Longitude Minutes",
             "Invalid value for Longitude Seconds"},
            {"Invalid value for Latitude Degrees", "Invalid value for Latitude Minutes",
             "Invalid value for Latitude Seconds"}};
        // Ends any cell still being typed, so its text is what gets checked.
        location_->endEdit();
        // Row 0 is Longitude and row 1 is Latitude, as titled in open(). So angles[0] becomes the
        // longitude and angles[1] the latitude. The first bad part posts its own message and stops
        // the whole create.
        for (int r = 0; r < 2; ++r) {
            int parts[3] = {0, 0, 0};
            bool negative = false;
            for (int c = 0; c < 3; ++c)
                if (!readGageLocationPart(location_->cellText(r, c, 0), c == 0, parts[c], negative)) {
                    postDataNote(kInvalidNewLocation[r][c]);
                    return nullptr;
                }
            angles[r] = gageLocationAngle(negative, parts[0], parts[1], parts[2]);
        }
    }
    // The manager may still refuse to add the gage. Nothing else is set in that case, and OK
    // fails.
    Gage *gage = manager_->addGage(name, gageType_);
    if (!gage)
        return nullptr;
    gage->setDescription(descItem_->text());
    // An external gage is marked not local and keeps no data type or units from this dialog. A
    // local one takes them from the menus.
    if (external()) {
        gage->setLocalToProject(0);
    } else {
        gage->setLocalToProject(1);
        if (gageType_ == kPrecipitationGage) {
            auto *popdown = qobject_cast<QComboBox *>(findItem(QStringLiteral("newGageRecordDataTypePopdown")));
            // A missing data type menu or its first entry means incremental, and any later entry
            // means cumulative.
            gage->setPrecipitationType(!popdown || popdown->currentIndex() <= 0 ? kPrecipIncremental
                                                                                 : kPrecipCumulative);
            auto *units = qobject_cast<QComboBox *>(findItem(QStringLiteral("newGageRecordLinearUnitsOptionMenu")));
            // A missing menu, no selection, or the "Inches" entry all give "INCHES". Any other
            // entry gives "MM". The volume units below follow the same rule with "CFS" and "M3/S".
            const bool inches = !units || units->currentIndex() < 0 ||
                                units->currentText() == QStringLiteral("Inches");
            gage->setUnits(inches ? "INCHES" : "MM");
        } else {
            auto *units = qobject_cast<QComboBox *>(findItem(QStringLiteral("newGageRecordVolumeUnitsOptionMenu")));
            const bool cfs = !units || units->currentIndex() < 0 ||
                             units->currentText() == QStringLiteral("Cubic Feet per Second");
            gage->setUnits(cfs ? "CFS" : "M3/S");
        }
    }
    // The location is stored for precipitation whether or not the source is external. Discharge
    // gages get no location here.
    if (gageType_ == kPrecipitationGage) {
        gage->setLongitude(angles[0]);
        gage->setLatitude(angles[1]);
    }
    return gage;
}

// -1 keeps the dialog open after a refused create. A local gage goes on to its time window in edit
// mode and an external one to its source path window. This dialog closes in both cases.
int NewGageRecordDialog::ok() {
    Gage *gage = createGage();
    if (!gage)
        return -1;
    if (!external())
        openTimeParametersDialog(gage, TimeParametersDialog::kEdit);
    else
        openGageKstPathDialog(gage);
    close();
    return 1;
}

// ---- time parameters ----

namespace {

// One interval choice: the menu item name used to select it, the label shown, and its length in
// minutes.
struct IntervalEntry {
    const char *item;
    const char *label;
    int minutes;
};
const IntervalEntry kIntervals[] = {
    {"tp1Minute", "1 Minute", 1},       {"tp2Minutes", "2 Minutes", 2},
    {"tp3Minutes", "3 Minutes", 3},     {"tp4Minutes", "4 Minutes", 4},
    {"tp5Minutes", "5 Minutes", 5},     {"tp6Minutes", "6 Minutes", 6},
    {"tp10Minutes", "10 Minutes", 10},  {"tp15Minutes", "15 Minutes", 15},
    {"tp20Minutes", "20 Minutes", 20},  {"tp30Minutes", "30 Minutes", 30},
    {"tp1Hour", "1 Hour", 60},          {"tp2Hours", "2 Hours", 120},
    {"tp3Hours", "3 Hours", 180},       {"tp4Hours", "4 Hours", 240},
    {"tp6Hours", "6 Hours", 360},       {"tp8Hours", "8 Hours", 480},
    {"tp12Hours", "12 Hours", 720},     {"tp24Hours", "24 Hours", 1440},
};

const plat::kit::CommandEntry kTimeParameterCommands[] = {
    {"timeParametersSetCSButton",
     gageDialogsRun<TimeParametersDialog, &TimeParametersDialog::setFromControlSpecs>},
    {"timeParamsOKButton", gageDialogsRun<TimeParametersDialog, &TimeParametersDialog::ok>},
    {"timeParamsCancelButton", gageDialogsRun<TimeParametersDialog, &TimeParametersDialog::cancel>},
    {nullptr, nullptr},
};

// The order here fixes fields_: 0 start date, 1 start time, 2 end date, 3 end time. The steps in
// applyTimeParameters index them this way.
const char *const kTimeFields[4] = {"timeParamsStartDateText", "timeParamsStartTimeText",
                                    "timeParamsEndDateText", "timeParamsEndTimeText"};

} // namespace

TimeParametersDialog::TimeParametersDialog(QWidget *leader) : GageDialog(leader) {
    for (int i = 0; i < 4; ++i)
        fields_[i] = newTalTextitem(this, QString::fromUtf8(kTimeFields[i]));
    loadInit(QStringLiteral("GageDictionary"), QStringLiteral("timeParametersDialog"));
    setObjectName(QStringLiteral("timeParametersDialog"));
    setupMessageArea(this);
    // Help field indices run 1 to 4, in the order of kTimeFields.
    for (int i = 0; i < 4; ++i) {
        fields_[i]->setHelpFunction(timeParametersFieldHelp);
        fields_[i]->setFieldIndex(i + 1);
    }
    // Each interval is added with its label as text and its item name as data, so it can be
    // selected by item name.
    if (TalControlOptionMenu *menu = intervalMenu()) {
        menu->clear();
        for (const IntervalEntry &e : kIntervals)
            menu->addItem(e.label, e.item);
    }
    setDestroyOnClose(true);
}

TalControlOptionMenu *TimeParametersDialog::intervalMenu() const {
    return qobject_cast<TalControlOptionMenu *>(findItem(QStringLiteral("timeParamsTimeIntervalOptionMenu")));
}

// A listed length is selected by item name. Zero or less falls back to 1 minute. Any other length,
// such as 90, is shown as "90 Minutes" under the data "tpOther"; it is added only when that label
// is not already in the menu.
void TimeParametersDialog::selectInterval(int minutes) {
    TalControlOptionMenu *menu = intervalMenu();
    for (const IntervalEntry &e : kIntervals)
        if (e.minutes == minutes) {
            menu->selectName(e.item);
            return;
        }
    if (minutes <= 0) {
        menu->selectName("tp1Minute");
        return;
    }
    // An interval of a series that the list does not hold is shown as it is, never as another.
    const std::string label = std::to_string(minutes) + " Minutes";
    if (menu->selectText(label) < 0) {
        menu->addItem(label, "tpOther");
        menu->selectText(label);
    }
}

// Works back from the selected label: no menu or no selection gives 1, and a listed label gives
// its minutes. A "tpOther" entry gives the number at the start of its label, so "90 Minutes" gives
// 90. Anything else gives 0.
int TimeParametersDialog::selectedInterval() const {
    TalControlOptionMenu *menu = intervalMenu();
    if (!menu || menu->currentIndex() < 0)
        return 1;
    const std::string label = menu->selectedText();
    for (const IntervalEntry &e : kIntervals)
        if (label == e.label)
            return e.minutes;
    if (menu->itemData(menu->currentIndex()).toString() == QStringLiteral("tpOther"))
        return std::atoi(label.c_str());
    return 0;
}

// Records the gage's interval so that apply can tell whether it changed. A gage that already has
// an interval shows it and locks the menu. Otherwise the control specifications' positive interval
// is chosen and also given to a manager that has none; without specifications, the manager's own
// interval is used.
void TimeParametersDialog::selectDefaultInterval(ControlManager *control) {
    GageManager *manager = currentGageManager();
    intervalAtOpen_ = gage() ? gage()->interval() : kUndefinedGageInterval;
    TalControlOptionMenu *menu = intervalMenu();
    if (intervalAtOpen_ != kUndefinedGageInterval) {
        selectInterval(intervalAtOpen_);
        menu->setEnabled(false);
        return;
    }
    menu->setEnabled(true);
    if (control) {
        if (control->timeInterval() > 0) {
            selectInterval(control->timeInterval());
            if (manager && manager->timeInterval() == kUndefinedGageInterval)
                manager->setTimeInterval(control->timeInterval());
        }
    } else if (manager && manager->timeInterval() != kUndefinedGageInterval) {
        selectInterval(manager->timeInterval());
    }
}

// The instance key is the gage name, or empty without a gage. The control specification menu lists
// the project's specifications and selects the current one, else the first, else none. The set
// button works only when the list has entries.
void TimeParametersDialog::open() {
    Gage *g = gage();
    const std::string name = g ? g->name() : std::string();
    setInstanceKey(name);
    plat::kit::commandSpace(this, true)->addDictionary(makeCommandDict(kTimeParameterCommands));
    Project *project = currentProject();
    auto *controls = qobject_cast<TalControlOptionMenu *>(findItem(QStringLiteral("timeParamsControlSpecsOptionMenu")));
    controls->clear();
    ControlManager *current = project ? project->currentControlSpecs() : nullptr;
    if (project)
        for (const ModelListEntry &entry : project->controlList())
            controls->addItem(entry.name, "controlListMenu");
    if (!current || controls->selectText(current->name()) < 0)
        controls->setCurrentIndex(controls->count() > 0 ? 0 : -1);
    commandSpace()->setCommandEnabled(QStringLiteral("timeParametersSetCSButton"),
                                      controls->count() > 0);
    // The interval is reset to 1 minute before selectDefaultInterval, which changes it only when
    // the gage, the specifications or the manager supply one.
    intervalMenu()->selectName("tp1Minute");
    setTitle(name.empty() ? "TAL * Time Parameters" : "TAL * Time Parameters for " + name);
    QorDialog::open();
    // The four time fields are blanked as both their shown and stored text after the window opens,
    // so the user must type or fetch a whole window.
    for (TalTextitem *field : fields_)
        showStored(field, "");
    selectDefaultInterval(current);
}

void TimeParametersDialog::close() { QorDialog::close(); }

// Takes the selected specification, or the first when none is selected. A value the specifications
// define is used and is also given to the manager when the manager lacks its own. An undefined one
// falls back to the manager's, or stays undefined without a manager.
void TimeParametersDialog::setFromControlSpecs() {
    Project *project = currentProject();
    auto *controls = qobject_cast<TalControlOptionMenu *>(findItem(QStringLiteral("timeParamsControlSpecsOptionMenu")));
    if (!project || controls->count() == 0)
        return;
    const std::string name = controls->currentIndex() >= 0 ? controls->selectedText() : controls->textAt(0);
    ControlManager *control = project->openControlSpecs(name);
    if (!control)
        return;
    GageManager *manager = currentGageManager();
    auto windowEnd = [&](const DateTime &value, bool start) -> DateTime {
        if (value.isDefined()) {
            if (manager) {
                const DateTime &own = start ? manager->start() : manager->end();
                if (!own.isDefined()) {
                    if (start)
                        manager->setStart(value);
                    else
                        manager->setEnd(value);
                }
            }
            return value;
        }
        if (manager)
            return start ? manager->start() : manager->end();
        return DateTime(kGranularityMinute);
    };
    const DateTime start = windowEnd(control->start(), true);
    const DateTime end = windowEnd(control->end(), false);
    fields_[0]->setText(start.isDefined() ? start.dateText(kDateStyleGageTable) : "");
    fields_[1]->setText(start.isDefined() ? start.timeText() : "");
    fields_[2]->setText(end.isDefined() ? end.dateText(kDateStyleGageTable) : "");
    fields_[3]->setText(end.isDefined() ? end.timeText() : "");
    // The fields are marked modified so that applyTimeParameters checks and stores these filled-in
    // texts as if they had been typed.
    for (TalTextitem *field : fields_)
        field->setModified(1);
    selectDefaultInterval(control);
}

// Returns -1 without a manager or gage, -1 to -4 for a bad or missing field, -5 when the change of
// interval is declined, 0 when the manager rejects the window, and 1 once the gage has its new
// window.
int TimeParametersDialog::applyTimeParameters() {
    GageManager *manager = currentGageManager();
    Gage *g = gage();
    if (!manager || !g)
        return -1;
    const int newInterval = selectedInterval();
    // The interval change is confirmed only in edit mode, and only for a gage that had an interval
    // before. If the confirmation layout does not load, the change goes ahead without asking.
    if (intervalAtOpen_ != kUndefinedGageInterval && newInterval != intervalAtOpen_ &&
        mode_ == kEdit) {
        auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                      QStringLiteral("editConfirm"), this);
        if (confirm) {
            confirm->setWindowTitle(QStringLiteral("Gage Time Parameters"));
            confirm->setLabelText(QStringLiteral("editConfirmLabel"), QString());
            confirm->setLabelText(QStringLiteral("confirmLabel1"),
                                  QStringLiteral("Changing the time interval will result in loss of current time series data."));
            confirm->setLabelText(QStringLiteral("confirmLabel2"), QStringLiteral("Do you wish to continue?"));
            confirm->setButtonTitle(QStringLiteral("Cancel"), QStringLiteral("No"));
            confirm->setButtonTitle(QStringLiteral("Ok"), QStringLiteral("Yes"));
            const QString answer = confirm->run();
            // Cancel and Reset stop the apply. Any other answer goes on.
            if (answer == QStringLiteral("Cancel") || answer == QStringLiteral("Reset"))
                return -5;
        }
    }
    // Start date, end date, start time, end time.
    struct Step {
        int field;
        bool date;
        bool start;
        const char *invalid;
        const char *missing;
        int code;
    };
    const Step steps[4] = {
        {0, true, true, "Invalid date for Start Date", "Starting date for time window must be entered.", -1},
        {2, true, false, "Invalid date for End Date", "Ending date for time window must be entered.", -2},
        {1, false, true, "Invalid time for Start Time", "Starting time for time window must be entered.", -3},
        {3, false, false, "Invalid time for End Time", "Ending time for time window must be entered.", -4},
    };
    // Start date, end date, start time, end time are checked in that order, so the first bad field
    // is the one reported. A field that was not modified is not sent again. If it is empty, the
    // missing note is posted and -1 is returned for each of the four.
    for (const Step &s : steps) {
        TalTextitem *field = fields_[s.field];
        const std::string text = field->text();
        if (field->isModified()) {
            DateTime probe(kGranularityMinute);
            // A day past the month's end would roll into the next month: refused as no date.
            const int bad = s.date ? (isCalendarDate(text) ? probe.setDate(text) : -1)
                                   : probe.setTime(text);
            // An empty field counts as invalid even when the parser accepts it.
            if (bad != 0 || text.empty()) {
                postDataNote(s.invalid);
                return s.code;
            }
            if (s.date)
                s.start ? manager->setStartDate(text) : manager->setEndDate(text);
            else
                s.start ? manager->setStartTime(text) : manager->setEndTime(text);
            // The text becomes the stored one and the field unmodified, so a later apply does not
            // send it again.
            field->setStoredText(text);
            field->setModified(0);
        } else if (text.empty()) {
            postDataNote(s.missing);
            return -1;
        }
    }
    // The interval reaches the manager before the window is validated. Updating intervalAtOpen_
    // means a second apply with the same choice asks no confirmation.
    manager->setTimeInterval(newInterval);
    intervalAtOpen_ = newInterval;
    // A manager that rejects the window gets 0, and the gage keeps its old window.
    if (manager->validateTimeWindow() != 0)
        return 0;
    // The window is recorded in the gage's list of windows, then made the current one with the new
    // interval.
    g->addTimeWindow(manager->start(), manager->end());
    g->setTimeWindow(manager->start(), manager->end(), newInterval);
    g->setModified(1);
    return 1;
}

// The dialog is disabled while applying, because the apply can run a modal confirmation. Nothing
// follows unless the apply returned 1 and the gage still exists.
void TimeParametersDialog::ok() {
    setEnabled(false);
    const int applied = applyTimeParameters();
    setEnabled(true);
    Gage *g = gage();
    if (applied <= 0 || !g)
        return;
    switch (mode_) {
    case kEdit: {
        // An open data editor is shown and refilled rather than a second one being made. Only when
        // none is open is a new one made for this gage.
        GageDataEditorDialog *editor = nullptr;
        for (QorDialog *d : QorDialog::openDialogs())
            if (auto *e = qobject_cast<GageDataEditorDialog *>(d))
                editor = e;
        if (!editor) {
            editor = new GageDataEditorDialog;
            editor->setGage(g);
            editor->open();
        } else {
            editor->show();
            editor->raiseAndRefill();
        }
        close();
        return;
    }
    // Apply-only leaves this dialog open after storing the window.
    case kApplyOnly:
        return;
    case kGraph:
        // A graph needs values in the window and the right data type. Without them the dialog
        // stays open.
        if (!checkGageSeries(g, true))
            return;
        findOpenDialog("PlotDialog", g->name(), 1);
        plotGageData(g);
        close();
        return;
    case kTable:
        // The table opens even when the check fails. The check's note is still posted.
        checkGageSeries(g, false);
        openGageTableView(g);
        close();
        return;
    }
}

// In edit mode the list of time windows comes back, either the open one or a new one in edit mode,
// before this dialog closes. Other modes just close.
void TimeParametersDialog::cancel() {
    if (mode_ == kEdit && gage()) {
        TimeWindowDialog *list = nullptr;
        for (QorDialog *d : QorDialog::openDialogs())
            if (auto *w = qobject_cast<TimeWindowDialog *>(d))
                list = w;
        if (list) {
            list->show();
            list->raise();
        } else {
            openTimeWindowDialog(gage(), TimeWindowDialog::kEdit);
        }
    }
    close();
}

// Refreshes the record's times and reads its values with unit system 0. Status -2 (no values)
// refuses only when values are needed. The trimmed type label must be PER-AVER or INST-VAL for
// discharge, or PER-CUM or INST-CUM otherwise.
bool checkGageSeries(Gage *gage, bool needValues) {
    TimeSeriesRecord &record = gage->record();
    record.timesChanged();
    DateTimeArray times;
    PrecisionNumberArray values;
    const int status = record.retrieveNumbersWithTimes(times, values, 0);
    if (needValues && status == -2) {
        postDataNote("No values available for the selected time window.");
        return false;
    }
    const std::string type = plat::text::trim(record.dataBlock().typeLabel);
    const bool valid = gage->type() == kFlowGage ? (type == "PER-AVER" || type == "INST-VAL")
                                                 : (type == "PER-CUM" || type == "INST-CUM");
    if (!valid) {
        postDataNote("Invalid data type (" + type + ") for gage.");
        return false;
    }
    return true;
}

// Null without a gage or when a time parameters window for that gage name is already open. A
// positive interval is selected before open(), which then makes its own choice of interval as
// described there.
TimeParametersDialog *openTimeParametersDialog(Gage *gage, int mode, int interval) {
    if (!gage || findOpenDialog("timeParametersDialog", gage->name(), 0))
        return nullptr;
    auto *dialog = new TimeParametersDialog;
    dialog->setGage(gage);
    dialog->setMode(mode);
    if (interval > 0)
        dialog->selectInterval(interval);
    dialog->open();
    return dialog;
}

// ---- time windows ----

namespace {

const plat::kit::CommandEntry kTimeWindowCommands[] = {
    {"timeWindowSelectButton", gageDialogsRun<TimeWindowDialog, &TimeWindowDialog::selectWindow>},
    {"timeWindowNewButton", gageDialogsRun<TimeWindowDialog, &TimeWindowDialog::newWindow>},
    {"timeWindowCancelButton", closeIt<TimeWindowDialog>},
    {nullptr, nullptr},
};

} // namespace

// The ID, interval and description fields are only shown here, never edited.
TimeWindowDialog::TimeWindowDialog(QWidget *leader) : GageDialog(leader) {
    table_ = newHtable(this, QStringLiteral("timeWindowTable"));
    loadInit(QStringLiteral("GageDictionary"), QStringLiteral("timeWindowDialog"));
    setObjectName(QStringLiteral("timeWindowDialog"));
    plat::kit::commandSpace(this, true)->addDictionary(makeCommandDict(kTimeWindowCommands));
    for (const char *name : {"timeWindowGageIdText", "timeWindowIntervalText", "timeWindowDescriptionText"})
        if (auto *field = qobject_cast<QLineEdit *>(findItem(QString::fromUtf8(name))))
            field->setReadOnly(true);
    setDestroyOnClose(true);
}

// Without a gage nothing is shown. The interval reads as "N Minutes", or is blank when the gage
// has none.
void TimeWindowDialog::open() {
    Gage *g = gage();
    if (!g)
        return;
    setInstanceKey(g->name());
    setItemValue(findItem(QStringLiteral("timeWindowGageIdText")), QString::fromStdString(g->name()));
    const int interval = g->interval();
    setItemValue(findItem(QStringLiteral("timeWindowIntervalText")),
                 interval == kUndefinedGageInterval ? QString()
                                                    : QString::number(interval) + QStringLiteral(" Minutes"));
    setItemValue(findItem(QStringLiteral("timeWindowDescriptionText")),
                 QString::fromStdString(g->description()));
    table_->setColumnCount(4);
    followTableWidth(table_, [this] {
        // Dates get 12 pixels more than a quarter and times 12 less. A width of 424 gives quarters
        // of 100, so the columns are 112 and 88 wide.
        const int q = (table_->width() - 24) / 4;
        for (int c = 0; c < 4; ++c)
            table_->setColumnWidth(c, c % 2 == 0 ? q + 12 : q - 12);
    });
    const char *titles[4] = {"Date", "Time", "Date", "Time"};
    for (int c = 0; c < 4; ++c) {
        table_->setColumnTitle(c, QString::fromUtf8(titles[c]));
        table_->setColumnJustify(c, Qt::AlignLeft | Qt::AlignVCenter);
        table_->setColumnEditor(c, newHtableTextCell(table_));
        table_->setColumnReadOnly(c, 1);
    }
    // The Start and End headers are added only once, so a second open() does not repeat them.
    if (table_->columnGroups().empty()) {
        table_->addColumnGroup({0, 1, 1, QStringLiteral("Start")});
        table_->addColumnGroup({2, 3, 1, QStringLiteral("End")});
    }
    const auto &windows = g->timeWindows();
    // Fewer than five windows leave six rows, some of them blank. Five or more give exactly one
    // row per window.
    const int rows = windows.size() < 5 ? 6 : static_cast<int>(windows.size());
    table_->setRowCount(rows);
    for (int r = 0; r < static_cast<int>(windows.size()); ++r) {
        const auto &[start, end] = windows[static_cast<std::size_t>(r)];
        table_->setCellText(r, 0, QString::fromStdString(start.dateText(kDateStyleGageTable)));
        table_->setCellText(r, 1, QString::fromStdString(start.timeText()));
        table_->setCellText(r, 2, QString::fromStdString(end.dateText(kDateStyleGageTable)));
        table_->setCellText(r, 3, QString::fromStdString(end.timeText()));
    }
    if (!windows.empty())
        table_->selectCell(0, 0);
    QorDialog::open();
    opened();
}

void TimeWindowDialog::close() {
    QorDialog::close();
    closed();
}

// A selected row with a start date gives the window. No selection or a blank row passes an
// undefined start and end. Either way the window and the gage's interval are set on both the gage
// and the manager before the mode's window opens, and this dialog always closes.
void TimeWindowDialog::selectWindow() {
    Gage *g = gage();
    if (!g) {
        close();
        return;
    }
    DateTime start(kGranularityMinute), end(kGranularityMinute);
    const int row = selectedRow(table_);
    if (row >= 0 && !table_->cellText(row, 0).isEmpty()) {
        start.setDate(table_->cellText(row, 0).toStdString());
        start.setTime(table_->cellText(row, 1).toStdString());
        end.setDate(table_->cellText(row, 2).toStdString());
        end.setTime(table_->cellText(row, 3).toStdString());
    }
    const int interval = g->interval();
    g->setTimeWindow(start, end, interval);
    if (GageManager *manager = currentGageManager()) {
        manager->setStart(start);
        manager->setEnd(end);
        manager->setTimeInterval(interval);
    }
    switch (mode_) {
    case kEdit:
        // A data editor already open for this gage is left as it is instead of being opened again.
        if (!findOpenDialog("gageDataEditorDialog", g->name(), 0)) {
            auto *editor = new GageDataEditorDialog;
            editor->setGage(g);
            editor->open();
        }
        break;
    case kGraph:
        if (checkGageSeries(g, true)) {
            findOpenDialog("PlotDialog", g->name(), 1);
            plotGageData(g);
        }
        break;
    case kTable:
        if (checkGageSeries(g, false))
            openGageTableView(g);
        break;
    }
    close();
}

// Modes other than edit and graph open the table. This list stays open, so a cancel in the time
// parameters window finds it again.
void TimeWindowDialog::newWindow() {
    if (Gage *g = gage())
        openTimeParametersDialog(g, mode_ == kEdit ? TimeParametersDialog::kEdit
                                     : mode_ == kGraph ? TimeParametersDialog::kGraph
                                                       : TimeParametersDialog::kTable);
}

// At most one list per gage name is opened this way.
void openTimeWindowDialog(Gage *gage, int mode) {
    if (!gage || findOpenDialog("timeWindowDialog", gage->name(), 0))
        return;
    auto *dialog = new TimeWindowDialog;
    dialog->setGage(gage);
    dialog->setMode(mode);
    dialog->open();
}

// ---- the gage's values as rows ----

namespace {

// The times of the gage's window and its values (missing where none is stored), read in the
// unit system of its units.
struct GageRows {
    std::vector<DateTime> times;
    PrecisionNumberArray values;
};

// Values are read in the unit system of the gage's units. Times run from the record's start to its
// end in steps of the interval: a start of 00:00, an end of 02:00 and a 60-minute interval give n
// = 120/60+1 = 3 rows. The count is capped at one million.
GageRows readGageRows(Gage &gage) {
    GageRows rows;
    TimeSeriesRecord &record = gage.record();
    record.timesChanged();
    DateTimeArray times;
    const int count = record.retrieveNumbersWithTimes(times, rows.values, gageUnitSystem(gage));
    const DateTime start = record.startTime();
    const DateTime end = record.endTime();
    const int interval = gage.interval();
    // A missing start or end, an interval of zero or less, or an end before the start gives no
    // times at all.
    if (start.isDefined() && end.isDefined() && interval > 0 && !(end < start)) {
        const std::int64_t n = (end - start).units() / interval + 1;
        for (std::int64_t i = 0; i < n && i < 1000000; ++i)
            rows.times.push_back(minutesLater(start, i * interval));
    }
    // A read with missing values among the present ones reports -1 and still gives them all.
    if (count < -1 || rows.values.count() != static_cast<int>(rows.times.size())) {
        rows.values.setSize(static_cast<int>(rows.times.size()));
        rows.values.setUndefined();
    }
    return rows;
}

// A missing value is blank. A defined one is shown through a copy built with a precision argument
// of 3.
std::string valueText(const PrecisionNumber &value) {
    if (!value.isDefined())
        return {};
    PrecisionNumber shown(value.value(), 3);
    return shown.text();
}

void setUpValueColumns(TalTable *table, Gage &gage, bool editable) {
    table->setColumnCount(3);
    table->setColumnTitle(0, QStringLiteral("Date"));
    table->setColumnTitle(1, QStringLiteral("Time"));
    table->setColumnTitle(2, QString::fromStdString(gageValueHeader(gage)));
    // The date column fits a sample date text. The value column takes half of what is left after
    // 26 pixels, and time takes the other half less the date, but at least 40. A width of 426 with
    // a 90-pixel date gives 90, 110 and 200.
    followTableWidth(table, [table] {
        const int w = table->width();
        const int date = textWidthIn(table, "66 Www 6666");
        table->setColumnWidth(0, date);
        table->setColumnWidth(1, std::max(40, (w - 26) / 2 - date));
        table->setColumnWidth(2, (w - 26) / 2);
    });
    for (int c = 0; c < 3; ++c)
        table->setColumnJustify(c, Qt::AlignCenter);
    // Date and time are never editable. The value column is editable only when asked.
    setColumnEditing(table, 0, false);
    setColumnEditing(table, 1, false);
    setColumnEditing(table, 2, editable);
}

} // namespace

// ---- the data editor ----

namespace {

// The print command does nothing and always returns 1. Apply ignores applyData's result, while OK
// closes only on success.
const plat::kit::CommandEntry kEditorCommands[] = {
    {"gageDataEditorOKButton", gageDialogsRun<GageDataEditorDialog, &GageDataEditorDialog::ok>},
    {"gageDataEditorApplyButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = as<GageDataEditorDialog>(c))
             d->applyData();
         return 1;
     }},
    {"gageDataEditorCancelButton", closeIt<GageDataEditorDialog>},
    {"gageDataEditorPrintButton", [](const QString &, plat::kit::CommandContext &) { return 1; }},
    {"gageDataEditorPlotButton", gageDialogsRun<GageDataEditorDialog, &GageDataEditorDialog::plot>},
    {"gageDataEditorResetTimeButton",
     gageDialogsRun<GageDataEditorDialog, &GageDataEditorDialog::resetTime>},
    {"gageDataEditorDescContinButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = as<GageDataEditorDialog>(c))
             if (auto *item = asTalTextitem(d->findItem(QStringLiteral("gageDataEditorDescText"))))
                 openDescriptionEditor(d, item, "Gage Description :", "TAL * Gage Description");
         return 1;
     }},
    {nullptr, nullptr},
};

} // namespace

GageDataEditorDialog::GageDataEditorDialog(QWidget *leader) : GageDialog(leader) {
    table_ = newTalTable(this, QStringLiteral("gageDataEditorDataTable"));
    idItem_ = newTalTextitem(this, QStringLiteral("gageDataEditorGageIDText"));
    descItem_ = newTalTextitem(this, QStringLiteral("gageDataEditorDescText"));
    loadInit(QStringLiteral("GageDictionary"), QStringLiteral("gageDataEditorDialog"));
    setObjectName(QStringLiteral("gageDataEditorDialog"));
    setupMessageArea(this);
    idItem_->setHelpFunction(gageDataEditorFieldHelp);
    idItem_->setFieldIndex(0);
    idItem_->setReadOnly(true);
    descItem_->setHelpFunction(gageDataEditorFieldHelp);
    descItem_->setFieldIndex(1);
    setCategoryFlags(kCategoryGage);
    plat::kit::commandSpace(this, true)->addDictionary(makeCommandDict(kEditorCommands));
    setDestroyOnClose(true);
    resize(480, 560);
}

// The interval callback is installed after the first fill. It refills the table when the gage's
// interval changes, but not while filled_ is false, which is during a fill or an apply.
void GageDataEditorDialog::open() {
    Gage *g = gage();
    if (!g)
        return;
    showStored(idItem_, g->name());
    setInstanceKey(g->name());
    showStored(descItem_, g->description());
    setTitle("TAL * Gage Data Editor");
    fillTable();
    link()->onInterval = [this](int) {
        if (!filled_)
            return;
        fillTable();
    };
    QorDialog::open();
}

// filled_ stays false while the rows are rebuilt, so the interval callback cannot start a second
// fill. The rows are emptied before the columns are set up again.
void GageDataEditorDialog::fillTable() {
    Gage *g = gage();
    if (!g)
        return;
    filled_ = false;
    table_->setRowCount(0);
    setUpValueColumns(table_, *g, true);
    // Help index 2 is for discharge, 3 for incremental precipitation and 4 for cumulative
    // precipitation.
    const int help = g->type() == kFlowGage ? 2 : g->precipitationType() == kPrecipIncremental ? 3 : 4;
    const GageRows rows = readGageRows(*g);
    table_->setRowCount(static_cast<int>(rows.times.size()));
    for (int i = 0; i < static_cast<int>(rows.times.size()); ++i) {
        const DateTime &t = rows.times[static_cast<std::size_t>(i)];
        table_->setCell(i, 0, t.dateText(kDateStyleGageTable));
        table_->setCell(i, 1, t.timeText());
        table_->setCell(i, 2, valueText(const_cast<PrecisionNumberArray &>(rows.values).at(i)), help,
                        gageDataEditorFieldHelp);
    }
    // The first incremental value is blanked and locked because applyData always stores 0 there.
    if (g->type() != kFlowGage && g->precipitationType() == kPrecipIncremental && table_->rowCount() > 0) {
        table_->clearCell(0, 2);
        table_->setCellReadOnly(0, 2, 1);
        table_->setCellBackground(0, 2, readOnlyColour());
    }
    filled_ = true;
}

// Rebuilding the rows drops any value edits still in the table. The description item is not
// refilled.
void GageDataEditorDialog::raiseAndRefill() {
    fillTable();
    raise();
    activateWindow();
}

// The window's own close is refused, and the dialog closes only when datadlg::mayCloseWithEdits
// allows it. Escape goes through the same check in reject().
void GageDataEditorDialog::closeEvent(QCloseEvent *event) {
    event->ignore();
    if (datadlg::mayCloseWithEdits(this))
        close();
}

void GageDataEditorDialog::reject() {
    if (datadlg::mayCloseWithEdits(this))
        close();
}

// Counts the ID, the description, and any value cell that is modified and not locked, so the
// locked first incremental cell never counts.
bool GageDataEditorDialog::isModified() const {
    if (descItem_->isModified() || idItem_->isModified())
        return true;
    for (int r = 0; r < table_->rowCount(); ++r)
        if (TalTableCell *cell = table_->talCell(r, 2);
            cell && cell->isModified() && table_->effectiveCellReadOnly(r, 2) != 1)
            return true;
    return false;
}

// Returns 1 without a gage, with nothing modified, or after storing. Returns 0 when any value is
// not a number.
int GageDataEditorDialog::applyData() {
    Gage *g = gage();
    if (!g)
        return 1;
    // A value still being typed counts as an edit of its cell.
    table_->endEdit();
    if (!isModified())
        return 1;
    // For incremental precipitation the first value is always 0, and the reading of the table
    // starts at row 1.
    const bool incremental = g->type() != kFlowGage && g->precipitationType() == kPrecipIncremental;
    PrecisionNumberArray values(table_->rowCount());
    int first = 0;
    if (incremental && table_->rowCount() > 0) {
        values.at(0).set(0.0, -1);
        first = 1;
    }
    // Every cell is read before anything is written: a text that is not a number refuses the
    // whole apply, so that neither the description nor any other row is written with it and
    // the old value is not replaced by a missing one.
    std::vector<int> invalidRows;
    for (int r = first; r < table_->rowCount(); ++r)
        if (values.at(r).setText(table_->cellText(r, 2, 0)) < 0)
            invalidRows.push_back(r);
    // Bad cells are coloured as modified and kept modified, so they still count after the note.
    // The table scrolls to the first one.
    if (!invalidRows.empty()) {
        for (int r : invalidRows) {
            table_->setCellForeground(r, 2, modifiedColour());
            if (TalTableCell *cell = table_->talCell(r, 2))
                cell->setModified(1);
        }
        table_->scrollTo(table_->model()->index(invalidRows.front(), 2));
        postDataNote("Invalid data has been entered.  Please re-check data values.");
        return 0;
    }
    // filled_ is cleared while storing, so an interval notice raised by the store does not refill
    // the table mid-apply.
    filled_ = false;
    if (descItem_->isModified()) {
        g->setDescription(descItem_->text());
        descItem_->setStoredText(descItem_->text());
        descItem_->setModified(0);
        g->setModified(1);
    }
    const QColor normal = table_->palette().color(QPalette::Text);
    // Each value cell is read again with the flag 1, as applyLocations does for its applied cells,
    // and its text colour is set back to normal.
    for (int r = first; r < table_->rowCount(); ++r) {
        table_->cellText(r, 2, 1);
        table_->setCellForeground(r, 2, normal);
    }
    TimeSeriesRecord &record = g->record();
    // The whole column is stored over the record's start and end with the gage's interval, not
    // only the edited rows.
    g->storeData(record.startTime(), record.endTime(), g->interval(), values);
    g->setModified(1);
    filled_ = true;
    return 1;
}

void GageDataEditorDialog::ok() {
    if (applyData() == 1)
        close();
}

// Any edit is applied first. The plot window for this gage is handled by findOpenDialog either
// way, but a new plot is drawn only when the apply succeeded.
void GageDataEditorDialog::plot() {
    const int applied = applyData();
    Gage *g = gage();
    if (!g)
        return;
    findOpenDialog("PlotDialog", g->name(), 1);
    if (applied == 1)
        plotGageData(g);
}

// Needs a successful apply. Leading digits of the record's E part give the length, kept as minutes
// when "MIN" follows and otherwise taken as hours times 60: "15MIN" gives 15 and "6HOUR" gives
// 360. A part with no digits gives 0, which leaves the interval unchosen.
void GageDataEditorDialog::resetTime() {
    if (applyData() != 1)
        return;
    Gage *g = gage();
    if (!g)
        return;
    const std::string e = g->record().partE();
    int minutes = std::atoi(e.c_str());
    std::size_t k = 0;
    while (k < e.size() && std::isdigit(static_cast<unsigned char>(e[k])))
        ++k;
    if (e.compare(k, 3, "MIN") != 0)
        minutes *= 60;
    openTimeParametersDialog(g, TimeParametersDialog::kEdit, minutes);
}

// ---- the table view ----

namespace {

const plat::kit::CommandEntry kGageViewCommands[] = {
    {"gageTSViewPrintButton",
     gageDialogsRun<GageTimeSeriesViewDialog, &GageTimeSeriesViewDialog::print>},
    {"gageTSViewCloseButton", closeIt<GageTimeSeriesViewDialog>},
    {"gageDescripButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = as<GageTimeSeriesViewDialog>(c))
             if (Gage *g = d->gage())
                 openDescriptionViewer(d, "gageTSViewDescText", g->description(), "Gage Description :",
                                       "TAL * Gage Description");
         return 1;
     }},
    {nullptr, nullptr},
};

} // namespace

// Both text items are only shown here. The values table is set up read-only in open().
GageTimeSeriesViewDialog::GageTimeSeriesViewDialog(QWidget *leader) : GageDialog(leader) {
    table_ = newTalTable(this, QStringLiteral("gageTSViewContainer"));
    newTalTextitem(this, QStringLiteral("gageTSViewIDText"));
    newTalTextitem(this, QStringLiteral("gageTSViewDescText"));
    loadInit(QStringLiteral("GageDictionary"), QStringLiteral("gageTimeSeriesViewDialog"));
    setObjectName(QStringLiteral("gageTimeSeriesViewDialog"));
    setupMessageArea(this);
    for (const char *name : {"gageTSViewIDText", "gageTSViewDescText"})
        if (auto *item = asTalTextitem(findItem(QString::fromUtf8(name))))
            item->setReadOnly(true);
    setCategoryFlags(kCategoryGage);
    plat::kit::commandSpace(this, true)->addDictionary(makeCommandDict(kGageViewCommands));
    // Printing a gage table goes through the program's summary printer, which this window
    // does not reach yet: the command stays greyed.
    commandSpace()->setCommandEnabled(QStringLiteral("gageTSViewPrintButton"), false);
    setDestroyOnClose(true);
    resize(440, 500);
}

// Without a gage nothing is shown. The rows come from readGageRows, with the value column left
// uneditable.
void GageTimeSeriesViewDialog::open() {
    Gage *g = gage();
    if (!g)
        return;
    showStored(asTalTextitem(findItem(QStringLiteral("gageTSViewIDText"))), g->name());
    setInstanceKey(g->name());
    showStored(asTalTextitem(findItem(QStringLiteral("gageTSViewDescText"))), g->description());
    setTitle("TAL * Gage Table * " + g->name());
    table_->setRowCount(0);
    setUpValueColumns(table_, *g, false);
    setColumnEditing(table_, 2, false);
    GageRows rows = readGageRows(*g);
    table_->setRowCount(static_cast<int>(rows.times.size()));
    for (int i = 0; i < static_cast<int>(rows.times.size()); ++i) {
        const DateTime &t = rows.times[static_cast<std::size_t>(i)];
        table_->setCell(i, 0, t.dateText(kDateStyleGageTable));
        table_->setCell(i, 1, t.timeText());
        table_->setCell(i, 2, valueText(rows.values.at(i)));
    }
    // A gage with no units gets its defaults once the rows are filled.
    if (g->units().empty())
        g->setDefaultUnits();
    QorDialog::open();
}

void GageTimeSeriesViewDialog::print() {}

// findOpenDialog is called for this gage name with the flag 1, and a new view is made for it every
// time.
void openGageTableView(Gage *gage) {
    if (!gage)
        return;
    findOpenDialog("gageTimeSeriesViewDialog", gage->name(), 1);
    auto *view = new GageTimeSeriesViewDialog;
    view->setGage(gage);
    view->open();
}

// ---- gage locations ----

namespace {

// OK closes only when applyLocations returns 0, so a refused part keeps the edits open. Apply
// stays open in both cases.
const plat::kit::CommandEntry kLocationCommands[] = {
    {"gageLocationOKButton", [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = as<GageLocationDialog>(c))
             if (d->applyLocations() == 0)
                 d->close();
         return 1;
     }},
    {"gageLocationApplyButton", [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = as<GageLocationDialog>(c))
             d->applyLocations();
         return 1;
     }},
    {"gageLocationCancelButton", closeIt<GageLocationDialog>},
    {nullptr, nullptr},
};

// An undefined part shows as an empty cell.
std::string partText(int part) {
    return part == DmsAngle::kUndefinedPart ? std::string() : std::to_string(part);
}

} // namespace

GageLocationDialog::GageLocationDialog(QWidget *leader) : QorDialog(leader) {
    table_ = newTalTable(this, QStringLiteral("gageLocationTable"));
    loadInit(QStringLiteral("GageDictionary"), QStringLiteral("gageLocationDialog"));
    setObjectName(QStringLiteral("gageLocationDialog"));
    setupMessageArea(this);
    plat::kit::commandSpace(this, true)->addDictionary(makeCommandDict(kLocationCommands));
    setCategoryFlags(kCategoryGage);
    setDestroyOnClose(true);
    resize(520, 360);
}

GageLocationDialog::~GageLocationDialog() = default;

// The ID takes a third of the width less 32 pixels, and each of the six parts a ninth of that. A
// width of 512 gives 160 for the ID and 53 for each part.
void GageLocationDialog::setWidths() {
    const int g = (table_->width() - 32) / 3;
    table_->setColumnWidth(0, g);
    for (int c = 1; c < 7; ++c)
        table_->setColumnWidth(c, g / 3);
}

void GageLocationDialog::resizeEvent(QResizeEvent *event) {
    QorDialog::resizeEvent(event);
    // Widths are set only once open() has made the seven columns.
    if (table_->columnCount() == 7)
        setWidths();
}

// Columns 1 to 3 hold latitude and 4 to 6 longitude, with help indices matching the columns. An
// undefined angle leaves all three cells blank.
void GageLocationDialog::writeLocation(int row, Gage *gage) {
    const DmsAngle *angles[2] = {&gage->latitude(), &gage->longitude()};
    for (int a = 0; a < 2; ++a) {
        const DmsAngle &angle = *angles[a];
        const bool defined = angle.isDefined() != 0;
        int degrees = angle.degreesPart();
        // Degrees are shown negated when the angle is negative, and an angle between -1 and 0
        // shows "-0". A -12 30 0 latitude therefore reads -12, 30, 0.
        if (defined && angle.isNegative() && degrees > 0)
            degrees = -degrees;
        const int parts[3] = {defined ? degrees : DmsAngle::kUndefinedPart,
                              defined ? angle.minutesPart() : DmsAngle::kUndefinedPart,
                              defined ? angle.secondsPart() : DmsAngle::kUndefinedPart};
        for (int p = 0; p < 3; ++p) {
            // An angle between -1 and 0 degrees shows its sign on the degrees.
            const std::string text =
                p == 0 && defined && degrees == 0 && angle.isNegative() ? "-0" : partText(parts[p]);
            table_->setCell(row, 1 + a * 3 + p, text, 1 + a * 3 + p, gageLocationFieldHelp);
        }
    }
}

void GageLocationDialog::open() {
    // A manager set before opening is used, else the current one. Without a manager the table
    // stays empty.
    GageManager *manager = pending_ ? pending_ : currentGageManager();
    const bool flow = gageType_ == kFlowGage;
    setTitle(flow ? "TAL * Discharge Gage Location" : "TAL * Precipitation Gage Location");
    setInstanceKey(gageKey(gageType_));
    table_->setColumnCount(7);
    const char *titles[7] = {"Gage ID", "Deg", "Min", "Sec", "Deg", "Min", "Sec"};
    for (int c = 0; c < 7; ++c) {
        table_->setColumnTitle(c, QString::fromUtf8(titles[c]));
        table_->setColumnJustify(c, c == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter));
        setColumnEditing(table_, c, c != 0);
    }
    // The Latitude and Longitude headers are added only on the first open.
    if (table_->columnGroups().empty()) {
        table_->addColumnGroup({1, 3, 1, QStringLiteral("Latitude")});
        table_->addColumnGroup({4, 6, 1, QStringLiteral("Longitude")});
    }
    followTableWidth(table_, [this] { setWidths(); });
    if (manager) {
        managerLink_ = std::make_unique<GageManagerLink>(manager);
        // A gage of this type that is added later gets its name row and a link, but no location
        // cells are written for it.
        managerLink_->onAdded = [this](Gage *gage) {
            if (gage->type() != gageType_ || findRowByName(table_, gage->name()) >= 0)
                return;
            table_->setCell(table_->rowCount(), 0, gage->name());
            rowLinks_.push_back(std::make_unique<GageLink>(gage));
        };
        // A deleted gage loses its row and its link, so no callback is left pointing at it.
        managerLink_->onDeleted = [this](Gage *gage) {
            if (gage->type() != gageType_)
                return;
            tal::removeRow(table_, findRowByName(table_, gage->name()));
            std::erase_if(rowLinks_, [gage](const auto &l) { return l->gage() == gage; });
        };
        const GageList &list = flow ? manager->flowGages() : manager->precipitationGages();
        for (const auto &gage : list) {
            const int row = table_->rowCount();
            table_->setCell(row, 0, gage->name());
            writeLocation(row, gage.get());
            auto link = std::make_unique<GageLink>(gage.get());
            GageLink *raw = link.get();
            // Rows are looked up by name each time, because deletions shift their positions.
            link->onLocation = [this, raw](const DmsAngle &, const DmsAngle &) {
                if (raw->gage())
                    if (const int r = findRowByName(table_, raw->gage()->name()); r >= 0)
                        writeLocation(r, raw->gage());
            };
            rowLinks_.push_back(std::move(link));
        }
    }
    QorDialog::open();
    opened();
}

bool GageLocationDialog::isModified() const { return table_->anyCellModified(); }

void GageLocationDialog::closeEvent(QCloseEvent *event) {
    event->ignore();
    if (datadlg::mayCloseWithEdits(this))
        close();
}

void GageLocationDialog::reject() {
    if (datadlg::mayCloseWithEdits(this))
        close();
}

// Returns -1 without a manager or on the first bad part, and 0 once the changes are written and
// the manager saved. Rows naming no gage are noted only after every row has passed.
int GageLocationDialog::applyLocations() {
    table_->endEdit();
    GageManager *manager = managerLink_ ? managerLink_->manager() : nullptr;
    if (!manager)
        return -1;
    static const char *const kInvalid[6] = {
        "Invalid value for Latitude Degrees",  "Invalid value for Latitude Minutes",
        "Invalid value for Latitude Seconds",  "Invalid value for Longitude Degrees",
        "Invalid value for Longitude Minutes", "Invalid value for Longitude Seconds"};
    // Every row is read and checked before any gage is written: a refused part leaves every
    // gage, the gage file and the edits as they were.
    struct Located {
        int row;
        Gage *gage;
        DmsAngle latitude, longitude;
    };
    std::vector<Located> changed;
    std::vector<std::string> missing;
    for (int r = 0; r < table_->rowCount(); ++r) {
        const std::string name = table_->cellText(r, 0, 0);
        Gage *gage = manager->findGage(name, gageType_);
        if (!gage) {
            missing.push_back(name);
            continue;
        }
        const DmsAngle &lat = gage->latitude();
        const DmsAngle &lon = gage->longitude();
        // Each part starts from the gage's current value, with undefined parts taken as 0, so a
        // blank cell keeps what was there.
        auto fix = [](int v) { return v == DmsAngle::kUndefinedPart ? 0 : v; };
        // The sign is kept apart from the degrees: editing only the minutes of an angle
        // between -1 and 0 degrees keeps it negative.
        int work[6] = {fix(lat.degreesPart()), fix(lat.minutesPart()), fix(lat.secondsPart()),
                       fix(lon.degreesPart()), fix(lon.minutesPart()), fix(lon.secondsPart())};
        bool negative[2] = {lat.isNegative(), lon.isNegative()};
        bool edited = false;
        for (int c = 1; c <= 6; ++c) {
            if (!readGageLocationPart(table_->cellText(r, c, 0), c == 1 || c == 4, work[c - 1],
                                      negative[(c - 1) / 3])) {
                table_->scrollTo(table_->model()->index(r, c));
                postDataNote(kInvalid[c - 1]);
                return -1;
            }
            if (TalTableCell *cell = table_->talCell(r, c); cell && cell->isModified())
                edited = true;
        }
        // Only rows with a modified part are written. Unmodified rows are checked but left alone.
        if (edited)
            changed.push_back({r, gage, gageLocationAngle(negative[0], work[0], work[1], work[2]),
                               gageLocationAngle(negative[1], work[3], work[4], work[5])});
    }
    for (const std::string &name : missing)
        postMessage1("No gage named %s; its location was not applied.", name, kSeverityNote,
                     kMessageNotice);
    const QColor normal = table_->palette().color(QPalette::Text);
    for (const Located &l : changed) {
        for (int c = 1; c <= 6; ++c)
            if (TalTableCell *cell = table_->talCell(l.row, c); cell && cell->isModified()) {
                table_->cellText(l.row, c, 1);
                table_->setCellForeground(l.row, c, normal);
            }
        l.gage->setLatitude(l.latitude);
        l.gage->setLongitude(l.longitude);
        l.gage->setModified(1);
    }
    // The manager is saved even when no row changed.
    manager->save();
    return 0;
}

// The links go before the window closes, so no later gage notice writes into this table.
void GageLocationDialog::close() {
    rowLinks_.clear();
    managerLink_.reset();
    QorDialog::close();
    closed();
}

// ---- gage files and pathnames ----

namespace {

const plat::kit::CommandEntry kPathnameListCommands[] = {
    {"gageFilePathnameCloseButton", closeIt<QorDialog>},
    {nullptr, nullptr},
};

} // namespace

// Returns five parts: A, B, C, E and F. A path not starting with '/' gives five blanks.
// "/A/B/C/D/E/F/" gives A, B, C, E and F, but without the closing slash F stays blank because each
// part needs a '/' after it.
std::vector<std::string> GageFilePathnameDialog::pathnameParts(const std::string &pathname) {
    std::vector<std::string> parts(5);
    if (pathname.empty() || pathname[0] != '/')
        return parts;
    // A, B, C, (D skipped), E, F.
    std::size_t at = 1;
    int slot = 0;
    for (int part = 0; part < 6; ++part) {
        const std::size_t next = pathname.find('/', at);
        if (next == std::string::npos)
            break;
        if (part != 3)
            parts[static_cast<std::size_t>(slot++)] = pathname.substr(at, next - at);
        at = next + 1;
    }
    return parts;
}

// Either toggle re-runs showColumns, which switches between the pathname parts and the file name.
GageFilePathnameDialog::GageFilePathnameDialog(QWidget *leader) : QorDialog(leader) {
    table_ = newHtable(this, QStringLiteral("gageFilePathnameTable"));
    loadInit(QStringLiteral("GageDictionary"), QStringLiteral("gageFilePathnameDialog"));
    setObjectName(QStringLiteral("gageFilePathnameDialog"));
    plat::kit::commandSpace(this, true)->addDictionary(makeCommandDict(kPathnameListCommands));
    for (const char *name : {"gagePathnameToggle", "gageFileNameToggle"})
        if (QAbstractButton *toggle = button(this, name))
            connect(toggle, &QAbstractButton::toggled, this, [this] { showColumns(); });
    setCategoryFlags(kCategoryGage);
    setDestroyOnClose(true);
    resize(700, 360);
}

GageFilePathnameDialog::~GageFilePathnameDialog() = default;

// The width less 24 is split into sevenths: the ID takes 2, each part 1 and the file name 5. A
// width of 724 gives 200, 100 and 500. A checked pathname toggle hides the file name, and
// otherwise the parts are hidden, so either view spans seven sevenths.
void GageFilePathnameDialog::showColumns() {
    const int u = (table_->width() - 24) / 7;
    table_->setColumnWidth(0, 2 * u);
    for (int c = 1; c <= 5; ++c)
        table_->setColumnWidth(c, u);
    table_->setColumnWidth(6, 5 * u);
    QAbstractButton *pathnames = button(this, "gagePathnameToggle");
    if (pathnames && pathnames->isChecked()) {
        table_->setColumnWidth(6, 0);
    } else {
        for (int c = 1; c <= 5; ++c)
            table_->setColumnWidth(c, 0);
    }
}

void GageFilePathnameDialog::open() {
    GageManager *manager = pending_ ? pending_ : currentGageManager();
    setInstanceKey(gageKey(gageType_));
    table_->setColumnCount(7);
    const char *titles[7] = {"Gage ID", "A", "B", "C", "E", "F", "File Name"};
    // Every column is read-only and shaded, because this window only shows the files and
    // pathnames.
    QColor shade = readOnlyColour();
    for (int c = 0; c < 7; ++c) {
        table_->setColumnTitle(c, QString::fromUtf8(titles[c]));
        table_->setColumnJustify(c, Qt::AlignLeft | Qt::AlignVCenter);
        table_->setColumnEditor(c, newHtableTextCell(table_));
        table_->setColumnReadOnly(c, 1);
        table_->setColumnBackground(c, shade);
    }
    if (table_->columnGroups().empty())
        table_->addColumnGroup({1, 5, 1, QStringLiteral("Pathname")});
    followTableWidth(table_, [this] { showColumns(); });
    if (manager) {
        managerLink_ = std::make_unique<GageManagerLink>(manager);
        // A gage added later shows only its name, with no parts or file name.
        managerLink_->onAdded = [this](Gage *gage) {
            if (gage->type() == gageType_ && findRowByName(table_, gage->name()) < 0)
                table_->setCellText(table_->rowCount(), 0, QString::fromStdString(gage->name()));
        };
        managerLink_->onDeleted = [this](Gage *gage) {
            if (gage->type() == gageType_)
                tal::removeRow(table_, findRowByName(table_, gage->name()));
        };
        const GageList &list =
            gageType_ == kFlowGage ? manager->flowGages() : manager->precipitationGages();
        for (const auto &gage : list) {
            const int row = table_->rowCount();
            table_->setCellText(row, 0, QString::fromStdString(gage->name()));
            const auto parts = pathnameParts(gage->record().pathname());
            for (int p = 0; p < 5; ++p)
                table_->setCellText(row, p + 1, QString::fromStdString(parts[static_cast<std::size_t>(p)]));
            table_->setCellText(row, 6, QString::fromStdString(gage->record().fileName()));
        }
    }
    QorDialog::open();
    opened();
}

void GageFilePathnameDialog::close() {
    managerLink_.reset();
    QorDialog::close();
    closed();
}

// ---- gage selection list ----

namespace {

const plat::kit::CommandEntry kSelectionCommands[] = {
    {"gageSelectionListAddButton",
     gageDialogsRun<GageSelectionListDialog, &GageSelectionListDialog::add>},
    {"gageSelectionListCloseButton", closeIt<GageSelectionListDialog>},
    {"gageSelectionListDescContinButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = as<GageSelectionListDialog>(c))
             openDescriptionViewer(d, "gageSelectionListDescriptionText",
                                   QorDialog::itemValue(d->findItem(QStringLiteral("gageSelectionListDescriptionText")))
                                       .value_or(QString())
                                       .toStdString(),
                                   "Gage Description :", "");
         return 1;
     }},
    {nullptr, nullptr},
};

} // namespace

GageSelectionListDialog::GageSelectionListDialog(QWidget *leader) : QorDialog(leader) {
    table_ = newHtable(this, QStringLiteral("gageSelectionListTable"));
    description_ = newTalTextitem(this, QStringLiteral("gageSelectionListDescriptionText"));
    loadInit(QStringLiteral("GageDictionary"), QStringLiteral("gageSelectionListDialog"));
    setObjectName(QStringLiteral("gageSelectionListDialog"));
    description_->setReadOnly(true);
    plat::kit::commandSpace(this, true)->addDictionary(makeCommandDict(kSelectionCommands));
    connect(table_, &htable::selectionNotified, this, [this](int row, int) {
        if (row >= 0)
            rowSelected(row);
    });
    setCategoryFlags(kCategoryGage);
    setDestroyOnClose(true);
}

std::string GageSelectionListDialog::dataTypeText(Gage &gage) {
    if (gage.type() == kFlowGage)
        return "Observed Flow";
    return gage.precipitationType() == kPrecipIncremental ? "Incremental Precip" : "Cumulative Precip";
}

// Names and types are kept rather than pointers, so a gage deleted since is simply not found
// later. Null entries are skipped.
void GageSelectionListDialog::setGages(const std::vector<Gage *> &gages) {
    gages_.clear();
    for (Gage *g : gages)
        if (g)
            gages_.emplace_back(g->name(), g->type());
}

// The first entry of that name is looked up by name and type. Null without a manager or once the
// gage is gone.
Gage *GageSelectionListDialog::gageNamed(const std::string &name) const {
    GageManager *manager = currentGageManager();
    for (const auto &[n, type] : gages_)
        if (n == name)
            return manager ? manager->findGage(n, type) : nullptr;
    return nullptr;
}

void GageSelectionListDialog::open() {
    table_->setColumnCount(2);
    followTableWidth(table_, [this] {
        for (int c = 0; c < 2; ++c)
            table_->setColumnWidth(c, (table_->width() - 24) / 2);
    });
    table_->setColumnTitle(0, QStringLiteral("Gage ID"));
    table_->setColumnTitle(1, QStringLiteral("Data Type"));
    for (int c = 0; c < 2; ++c) {
        table_->setColumnJustify(c, Qt::AlignLeft | Qt::AlignVCenter);
        table_->setColumnEditor(c, newHtableTextCell(table_));
        table_->setColumnReadOnly(c, 1);
    }
    // Gages no longer found are skipped without leaving gaps in the row numbers. The first row is
    // then selected and its description shown.
    int row = 0;
    for (const auto &[name, type] : gages_) {
        Gage *g = gageNamed(name);
        if (!g)
            continue;
        table_->setCellText(row, 0, QString::fromStdString(name));
        table_->setCellText(row, 1, QString::fromStdString(dataTypeText(*g)));
        ++row;
    }
    if (row > 0) {
        table_->clearCellSelection();
        table_->selectCell(0, 0);
        rowSelected(0);
    }
    if (target_)
        setInstanceKey(target_->objectName().toStdString());
    QorDialog::open();
    opened();
}

void GageSelectionListDialog::rowSelected(int row) {
    if (Gage *g = gageNamed(table_->cellText(row, 0).trimmed().toStdString()))
        showStored(description_, g->description());
}

// Writes the selected name into the target item, then emits textEdited with the item's text so
// that its listeners act as if it had been typed.
void GageSelectionListDialog::add() {
    const int row = selectedRow(table_);
    if (row < 0 || !target_)
        return;
    target_->setText(table_->cellText(row, 0).trimmed().toStdString());
    emit target_->textEdited(target_->QLineEdit::text());
}

void GageSelectionListDialog::close() {
    QorDialog::close();
    closed();
}

// ---- observed flow ----

namespace {

const plat::kit::CommandEntry kObsFlowCommands[] = {
    {"obsFlowOKButton",
     [](const QString &, plat::kit::CommandContext &c) {
         // OK applies and then closes whatever the apply did.
         if (auto *d = as<ObsFlowDialog>(c)) {
             d->applyGage();
             d->close();
         }
         return 1;
     }},
    {"obsFlowApplyButton", gageDialogsRun<ObsFlowDialog, &ObsFlowDialog::applyGage>},
    {"obsFlowCancelButton", closeIt<ObsFlowDialog>},
    {nullptr, nullptr},
};

BasinManager *currentBasin() {
    Project *project = currentProject();
    return project ? project->currentBasinModel() : nullptr;
}

} // namespace

ObsFlowDialog::ObsFlowDialog(QWidget *leader) : QorDialog(leader) {
    newTalTextitem(this, QStringLiteral("obsFlowBasinNameText"));
    loadInit(QStringLiteral("MiscDictionary"), QStringLiteral("obsFlowDialog"));
    setObjectName(QStringLiteral("obsFlowDialog"));
    setupMessageArea(this);
    if (auto *name = asTalTextitem(findItem(QStringLiteral("obsFlowBasinNameText"))))
        name->setReadOnly(true);
    setCategoryFlags(kCategoryBasin);
    plat::kit::commandSpace(this, true)->addDictionary(makeCommandDict(kObsFlowCommands));
    if (auto *menu = qobject_cast<QComboBox *>(findItem(QStringLiteral("obsFlowBasinElementOptionMenu"))))
        connect(menu, &QComboBox::activated, this, [this] { elementChosen(); });
}

// Without a current basin model nothing opens. An element given beforehand is selected; otherwise
// the first element is used, and it also becomes the instance key.
void ObsFlowDialog::open() {
    BasinManager *basin = currentBasin();
    if (!basin)
        return;
    showStored(asTalTextitem(findItem(QStringLiteral("obsFlowBasinNameText"))), basin->name());
    auto *elements = qobject_cast<TalControlOptionMenu *>(findItem(QStringLiteral("obsFlowBasinElementOptionMenu")));
    elements->clear();
    for (HydrologicElement *e : basin->getElements())
        elements->addItem(e->name());
    if (element_.empty() && elements->count() > 0)
        element_ = elements->textAt(0);
    elements->selectText(element_);
    selectElementGage();
    setInstanceKey(element_);
    setDestroyOnClose(true);
    QorDialog::open();
    opened();
}

// The first entry is blank, meaning no gage, and is selected first. The project's discharge gages
// follow, and the element's own gage is selected when it has one.
void ObsFlowDialog::selectElementGage() {
    auto *gages = qobject_cast<TalControlOptionMenu *>(findItem(QStringLiteral("obsFlowGageIdMenu")));
    gages->clear();
    gages->addItem("");
    if (GageManager *manager = currentGageManager())
        for (const auto &g : manager->flowGages())
            gages->addItem(g->name());
    gages->setCurrentIndex(0);
    BasinManager *basin = currentBasin();
    HydrologicElement *element = basin ? basin->getElement(element_) : nullptr;
    const std::string observed = element ? element->observedGageName() : std::string();
    if (observed.empty())
        return;
    // A gage the project's list does not hold stays the element's gage: it is listed as it is,
    // so that OK keeps it instead of clearing it.
    if (gages->selectText(observed) < 0) {
        gages->addItem(observed);
        gages->selectText(observed);
    }
}

void ObsFlowDialog::elementChosen() {
    auto *elements = qobject_cast<TalControlOptionMenu *>(findItem(QStringLiteral("obsFlowBasinElementOptionMenu")));
    element_ = plat::text::trim(elements->selectedText());
    selectElementGage();
}

// True whenever either the chosen name or the element's current name is non-empty, even when the
// two are the same. Only both blank counts as unchanged.
bool ObsFlowDialog::isModified() const {
    auto *gages = qobject_cast<TalControlOptionMenu *>(findItem(QStringLiteral("obsFlowGageIdMenu")));
    const std::string chosen = gages ? plat::text::trim(gages->selectedText()) : std::string();
    BasinManager *basin = currentBasin();
    HydrologicElement *element = basin ? basin->getElement(element_) : nullptr;
    const std::string current = element ? element->observedGageName() : std::string();
    return !(chosen.empty() && current.empty());
}

// The gage is applied and 0 is returned every time.
int ObsFlowDialog::applyChanges() {
    applyGage();
    return 0;
}

// Nothing happens without the element or the menu. A blank choice is passed on as the empty name.
void ObsFlowDialog::applyGage() {
    auto *gages = qobject_cast<TalControlOptionMenu *>(findItem(QStringLiteral("obsFlowGageIdMenu")));
    BasinManager *basin = currentBasin();
    HydrologicElement *element = basin ? basin->getElement(element_) : nullptr;
    if (!element || !gages)
        return;
    const std::string chosen = plat::text::trim(gages->selectedText());
    // The element's own gage, listed as it is when the project lacks it, stays as it is.
    if (chosen == element->observedGageName())
        return;
    element->setObservedGage(chosen);
}

void ObsFlowDialog::close() {
    QorDialog::close();
    closed();
}

} // namespace tal
