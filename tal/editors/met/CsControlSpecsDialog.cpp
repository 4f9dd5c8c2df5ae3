// The control specifications editor: filling, the interval menu, the apply and the File menu.
#include "tal/editors/met/CsControlSpecsDialog.h"

#include "tal/editors/met/ControlSpecsDialogs.h"
#include "tal/editors/met/MetWindowOpeners.h"

#include "platform/kit/Notices.h"
#include "tal/core/Messages.h"
#include "tal/project/ControlManager.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/EditorObserver.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/MainWindowBase.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/TextDialogs.h"
#include "tal/widgets/talGlobal.h"

#include "platform/text/Text.h"

#include <QCloseEvent>
#include <QPointer>

namespace tal {

namespace {

// Each entry names the dictionary, the dialog, the item and the widget class of one item of this
// editor's layout: the six text fields and the interval menu.
const LayoutItemDeclaration kItems{
    {"ControlDictionary", "csControlSpecsDialog", "csControlSpecsCSIdText", "QLineEdit"},
    {"ControlDictionary", "csControlSpecsDialog", "csControlSpecsCSDescText", "QLineEdit"},
    {"ControlDictionary", "csControlSpecsDialog", "csControlSpecsStartDateText", "QLineEdit"},
    {"ControlDictionary", "csControlSpecsDialog", "csControlSpecsStartTimeText", "QLineEdit"},
    {"ControlDictionary", "csControlSpecsDialog", "csControlSpecsEndDateText", "QLineEdit"},
    {"ControlDictionary", "csControlSpecsDialog", "csControlSpecsEndTimeText", "QLineEdit"},
    {"ControlDictionary", "csControlSpecsDialog", "csControlSpecsTimeIntOptionMenu",
     "TalControlOptionMenu"},
};

// Both the start and the end date are shown in this one style, so the two fields always read
// alike.
constexpr int kDateStyleDayMonAbbrev = 7; // "05 Mar 1998"

// One entry of the interval menu: its length in minutes, the item name that selectInterval selects
// by, and the title that selectedInterval matches the shown text against.
struct Interval {
    int minutes;
    const char *item;
    const char *title;
};

// The 18 intervals in ascending minutes, added to the menu in this order by the constructor.
// Minutes and titles must each stay unique: selectInterval looks an entry up by minutes and
// selectedInterval by title.
const Interval kIntervals[] = {
    {1, "cs1Minute", "1 Minute"},      {2, "cs2Minutes", "2 Minutes"},
    {3, "cs3Minutes", "3 Minutes"},    {4, "cs4Minutes", "4 Minutes"},
    {5, "cs5Minutes", "5 Minutes"},    {6, "cs6Minutes", "6 Minutes"},
    {10, "cs10Minutes", "10 Minutes"}, {15, "cs15Minutes", "15 Minutes"},
    {20, "cs20Minutes", "20 Minutes"}, {30, "cs30Minutes", "30 Minutes"},
    {60, "cs1Hour", "1 Hour"},         {120, "cs2Hours", "2 Hours"},
    {180, "cs3Hours", "3 Hours"},      {240, "cs4Hours", "4 Hours"},
    {360, "cs6Hours", "6 Hours"},      {480, "cs8Hours", "8 Hours"},
    {720, "cs12Hours", "12 Hours"},    {1440, "cs24Hours", "24 Hours"},
};

// The item that shows an interval the list does not hold.
constexpr const char *kOtherIntervalItem = "csOtherInterval";

// Builds the title of the extra menu item: whole hours are shown in hours, anything else in
// minutes. For example, 540 gives "9 Hours", 90 gives "90 Minutes" and 1 gives "1 Minute".
// selectedInterval rebuilds this title from storedInterval_ to recognise the extra item, so both
// sides must come from this one function.
std::string otherIntervalTitle(int minutes) {
    if (minutes > 0 && minutes % 60 == 0)
        return std::to_string(minutes / 60) + (minutes == 60 ? " Hour" : " Hours");
    return std::to_string(minutes) + (minutes == 1 ? " Minute" : " Minutes");
}

// The six text fields. The constructor creates them and clearFields empties them; isModified
// checks all of them except the name field.
const char *const kTextItems[] = {
    "csControlSpecsCSIdText",      "csControlSpecsCSDescText", "csControlSpecsStartDateText",
    "csControlSpecsStartTimeText", "csControlSpecsEndDateText", "csControlSpecsEndTimeText",
};

// Null when the command's dialog is not this editor, so that each handler then does nothing.
CsControlSpecsDialog *csControlSpecsDialogOf(const plat::kit::CommandContext &c) {
    return qobject_cast<CsControlSpecsDialog *>(c.dialog);
}

// Adapts an int() member to the command handler signature. The member's result is dropped, and the
// handler always returns 1.
template <int (CsControlSpecsDialog::*Method)()>
int forward(const QString &, plat::kit::CommandContext &c) {
    if (CsControlSpecsDialog *d = csControlSpecsDialogOf(c))
        (d->*Method)();
    return 1;
}

// OK closes the editor only when apply returns 0. A refused entry leaves the editor open, with its
// note posted. apply also returns 0 when there is no project or no specs, so OK closes in that
// case too.
int okCommand(const QString &, plat::kit::CommandContext &c) {
    if (CsControlSpecsDialog *d = csControlSpecsDialogOf(c))
        if (d->apply() == 0)
            d->close();
    return 1;
}

// Maps each menu and button name to its handler; the list ends with a null pair. File Save and
// Apply both run apply without closing. New and Save As are added in the constructor, because they
// need an enabled-state test.
const plat::kit::CommandEntry kCommands[] = {
    {"csControlSpecsFileOpenMenu", forward<&CsControlSpecsDialog::fileOpen>},
    {"csControlSpecsFileSaveMenu", forward<&CsControlSpecsDialog::apply>},
    {"csControlSpecsFileRenameMenu", forward<&CsControlSpecsDialog::fileRename>},
    {"csControlSpecsFileDeleteMenu", forward<&CsControlSpecsDialog::fileDelete>},
    {"csControlSpecsCSDescContinButton", forward<&CsControlSpecsDialog::editDescription>},
    {"csControlSpecsOKButton", okCommand},
    {"csControlSpecsApplyButton", forward<&CsControlSpecsDialog::apply>},
    {"csControlSpecsCancelButton", forward<&CsControlSpecsDialog::cancel>},
    {nullptr, nullptr},
};

// The field holds text not yet applied: marked so, or typed and not yet compared.
bool changed(const TalTextitem *t) {
    // A null item never counts as changed. The trim means a stored "  abc " and a shown "abc"
    // count as unchanged.
    return t && (t->isModified() || t->text() != plat::text::trim(t->storedText()));
}

// A start as the editor shows it: its own day and time of day, midnight as 00:00 of the day
// the run starts on.
std::pair<std::string, std::string> startDateAndTimeTexts(const DateTime &value) {
    // An undefined time shows two empty fields.
    if (!value.isDefined())
        return {};
    return {value.dateText(kDateStyleDayMonAbbrev), value.timeText()};
}

// An end as the editor shows it: midnight is the end of the day before, 24:00.
std::pair<std::string, std::string> dateAndTimeTexts(const DateTime &value) {
    if (!value.isDefined())
        return {};
    // Midnight moves to the day before. For example, a run ending at 00:00 on 06 Mar shows as 05
    // Mar, 24:00, one Julian day earlier.
    if (value.secondsOfDay() == 0) {
        DateTime dayBefore(kGranularityMinute);
        dayBefore.set(value.julian() - 1, 0, 0);
        return {dayBefore.dateText(kDateStyleDayMonAbbrev), "24:00"};
    }
    return {value.dateText(kDateStyleDayMonAbbrev), value.timeText()};
}

bool parseWindowEnd(const std::string &date, const std::string &time, DateTime &value) {
    // value is reset first, so a failed parse never leaves the previous time in it. The checks
    // short-circuit, so a refused date never reaches setTime.
    value = DateTime(kGranularityMinute);
    // The date library rolls a day past the month's end into the next month ("31 Feb" is 3
    // March): a date that is no day of the calendar is refused, not moved.
    return isCalendarDate(date) && value.setDate(date) == 0 && value.setTime(time) == 0;
}

} // namespace

// Watches the program's project and hands each notification on to this editor, but only while
// dialogAs still yields one.
class CsControlSpecsDialog::ProjectLink : public ProjectEditorObserver {
public:
    using ProjectEditorObserver::ProjectEditorObserver;
    // The project closed its control specifications: the fields are emptied and the specs observer
    // is dropped.
    void controlClosed() override {
        if (auto *d = dialogAs<CsControlSpecsDialog>())
            d->specsClosed();
    }
    // Other specifications opened in the project replace the shown ones at once, and the fields
    // are refilled from them.
    void controlOpened(ControlManager *control) override {
        if (auto *d = dialogAs<CsControlSpecsDialog>())
            d->specsOpened(control);
    }
    // specsDeleted closes the editor only when the deleted name is the one shown.
    void controlDeleted(const std::string &name) override {
        if (auto *d = dialogAs<CsControlSpecsDialog>())
            d->specsDeleted(name);
    }
    // The project went (another project opened or the program ends): nothing is left to show.
    void subjectDestroyed() override {
        // The empty name makes specsDeleted close the editor whatever it shows.
        if (auto *d = dialogAs<CsControlSpecsDialog>())
            d->specsDeleted(std::string());
    }
};

// Watches the shown specifications and forwards only their renaming. This observer's lifetime also
// decides what controlSpecs returns.
class CsControlSpecsDialog::SpecsLink : public ControlEditorObserver {
public:
    using ControlEditorObserver::ControlEditorObserver;
    void nameChanged(const std::string &name) override {
        if (auto *d = dialogAs<CsControlSpecsDialog>())
            d->specsNameChanged(name);
    }
};

// Creates the six text items and the menu, loads the layout, fills the menu with the 18 listed
// intervals, attaches the project observer, and binds the commands.
CsControlSpecsDialog::CsControlSpecsDialog(QWidget *leader) : QorDialog(leader) {
    for (const char *name : kTextItems)
        newTalTextitem(this, QString::fromUtf8(name));
    intervalMenu_ = newTalControlOptionMenu(this, QStringLiteral("csControlSpecsTimeIntOptionMenu"));
    loadInit(QStringLiteral("ControlDictionary"), QStringLiteral("csControlSpecsDialog"));
    setObjectName(QStringLiteral("csControlSpecsDialog"));
    // isModified skips this field, so text written here never counts as an edit.
    if (TalTextitem *id = item("csControlSpecsCSIdText"))
        id->setupAsMessageArea();
    for (const Interval &interval : kIntervals)
        intervalMenu_->addItem(interval.title, interval.item);
    setCategoryFlags(kCategoryControl);
    setDestroyOnClose(true);
    // The project observer lives as long as the editor; the specs observer exists only while
    // specifications are shown.
    projectObserver_ = std::make_unique<ProjectLink>(this, programProject());

    // The lambda passed to add is the enabled-state test of its command.
    auto commands = makeCommandDict(kCommands);
    // New and Save As open the main window's dialogs: disabled until the program has them.
    commands->add(QStringLiteral("csControlSpecsFileNewMenu"),
                  forward<&CsControlSpecsDialog::fileNew>,
                  [](const plat::kit::CommandContext &) {
                      return hasEditorDialogMaker("talNewControlDialog");
                  });
    commands->add(QStringLiteral("csControlSpecsFileSaveAsMenu"),
                  forward<&CsControlSpecsDialog::fileSaveAs>,
                  [](const plat::kit::CommandContext &) {
                      return hasEditorDialogMaker("talSaveControlAsDialog");
                  });
    commandSpace()->addDictionary(commands);
    commandSpace()->bindItems();
    // The states are computed once after binding, so New and Save As start enabled or disabled
    // according to whether the main window's dialog makers exist.
    commandSpace()->updateCommandStates();
}

CsControlSpecsDialog::~CsControlSpecsDialog() {
    // The observers go before the dialog's items: a late notification finds no dialog.
    specsObserver_.reset();
    projectObserver_.reset();
}

TalTextitem *CsControlSpecsDialog::item(const char *name) const {
    return asTalTextitem(findItem(QString::fromUtf8(name)));
}

// Replaces the observer. A null specs leaves none, so controlSpecs returns null and both
// fillFromSpecs and apply do nothing.
void CsControlSpecsDialog::setControlSpecs(ControlManager *specs) {
    specsObserver_.reset();
    if (specs)
        specsObserver_ = std::make_unique<SpecsLink>(specs, this);
}

ControlManager *CsControlSpecsDialog::controlSpecs() const {
    // The observer's subject is the only record of the shown specifications; no separate pointer
    // is kept.
    return specsObserver_ ? specsObserver_->subject() : nullptr;
}

void CsControlSpecsDialog::open() {
    QorDialog::open();
    // Filling happens on open, so setControlSpecs must come before open.
    fillFromSpecs();
}

void CsControlSpecsDialog::close() {
    QorDialog::close();
}

// First removes any extra item left by an earlier call, so at most one ever exists. For example,
// 15 selects "cs15Minutes". 90 adds and selects a "90 Minutes" item. Zero or a negative value,
// kNoInterval included, falls back to 1 Minute.
void CsControlSpecsDialog::selectInterval(int minutes) {
    const int other = intervalMenu_->findData(QString::fromUtf8(kOtherIntervalItem));
    if (other >= 0)
        intervalMenu_->removeItem(other);
    for (const Interval &interval : kIntervals)
        if (interval.minutes == minutes) {
            intervalMenu_->selectName(interval.item);
            return;
        }
    // An interval the list does not hold (a file edited by hand) is shown as it is, so that
    // nothing rewrites it unless the user chooses another.
    if (minutes > 0) {
        intervalMenu_->addItem(otherIntervalTitle(minutes), kOtherIntervalItem);
        intervalMenu_->selectName(kOtherIntervalItem);
        return;
    }
    intervalMenu_->selectName("cs1Minute");
}

int CsControlSpecsDialog::selectedInterval() const {
    // No selection counts as one minute.
    if (intervalMenu_->currentIndex() < 0)
        return 1;
    // The selection is matched by its trimmed title, not by its index.
    const std::string title = plat::text::trim(intervalMenu_->selectedText());
    for (const Interval &interval : kIntervals)
        if (title == interval.title)
            return interval.minutes;
    // The extra item counts only while its title still matches storedInterval_. For example, a
    // stored 90 with "90 Minutes" shown gives 90. Anything else gives 0, which apply refuses with
    // -4.
    if (intervalMenu_->currentData().toString() == QLatin1String(kOtherIntervalItem) &&
        storedInterval_ > 0 && title == otherIntervalTitle(storedInterval_))
        return storedInterval_;
    return 0;
}

// Checks the base dialog's flag first, then every text field except the name field, then the
// interval.
bool CsControlSpecsDialog::isModified() const {
    if (QorDialog::isModified())
        return true;
    for (const char *name : kTextItems)
        if (changed(item(name)) && std::string(name) != "csControlSpecsCSIdText")
            return true;
    // The interval counts only while something is loaded, so a cleared editor showing 1 Minute is
    // not modified. A loaded 90 shown through the extra item compares equal and is not modified
    // either.
    return storedInterval_ != kNoInterval && selectedInterval() != storedInterval_;
}

// Does nothing without specs. For each field, show sets both the text and the stored text and
// clears the modified flag, so freshly loaded values never count as edits. A help index of -1
// gives the name field no field help.
void CsControlSpecsDialog::fillFromSpecs() {
    ControlManager *specs = controlSpecs();
    if (!specs)
        return;
    auto show = [this](const char *name, const std::string &text, int help) {
        TalTextitem *t = item(name);
        if (!t)
            return;
        t->setText(text);
        t->setStoredText(text);
        t->setModified(0);
        if (help >= 0) {
            t->setHelpFunction(controlSpecsHelp);
            t->setFieldIndex(help);
        }
    };
    const DateTime &start = specs->start();
    const DateTime &end = specs->end();
    show("csControlSpecsCSIdText", specs->name(), -1);
    show("csControlSpecsCSDescText", specs->description(), 1);
    if (TalTextitem *description = item("csControlSpecsCSDescText"))
        description->setCursorPosition(0);
    const auto [startDate, startTime] = startDateAndTimeTexts(start);
    // The start keeps its own day; the end shows midnight as 24:00 of the day before.
    const auto [endDate, endTime] = dateAndTimeTexts(end);
    show("csControlSpecsStartDateText", startDate, 3);
    show("csControlSpecsEndDateText", endDate, 4);
    show("csControlSpecsStartTimeText", startTime, 5);
    show("csControlSpecsEndTimeText", endTime, 6);
    // This must be set before selectInterval runs: selectedInterval checks the extra item against
    // storedInterval_.
    storedInterval_ = specs->timeInterval();
    selectInterval(storedInterval_);
}

// Dropping the observer makes apply and fillFromSpecs do nothing. kNoInterval makes isModified
// ignore the menu.
void CsControlSpecsDialog::clearFields() {
    specsObserver_.reset();
    storedInterval_ = kNoInterval;
    for (const char *name : kTextItems)
        if (TalTextitem *t = item(name)) {
            t->setText(std::string());
            t->setStoredText(std::string());
            t->setModified(0);
        }
    selectInterval(1);
}

// Checks the start, the end, their order and the interval, in that order. It returns the code of
// the first failure after posting a note. Only after all checks pass does it write the
// description, the window and the interval, and then it saves.
int CsControlSpecsDialog::apply() {
    Project *project = programProject();
    ControlManager *specs = controlSpecs();
    if (!project || !specs)
        return 0;
    TalTextitem *startDate = item("csControlSpecsStartDateText");
    TalTextitem *startTime = item("csControlSpecsStartTimeText");
    TalTextitem *endDate = item("csControlSpecsEndDateText");
    TalTextitem *endTime = item("csControlSpecsEndTimeText");
    DateTime start(kGranularityMinute), end(kGranularityMinute);
    if (!parseWindowEnd(startDate->text(), startTime->text(), start)) {
        postMessage("Invalid date or time for Start Date", kSeverityNote, kMessageNotice);
        return -1;
    }
    if (!parseWindowEnd(endDate->text(), endTime->text(), end)) {
        postMessage("Invalid date or time for End Date", kSeverityNote, kMessageNotice);
        return -2;
    }
    // A start equal to the end is accepted.
    if (start > end) {
        postMessage("Start date/time is later than end date/time.", kSeverityNote,
                    kMessageNotice);
        return -3;
    }
    // A title that is no interval is refused before anything of the window is written, so
    // that the file never receives an interval of 0.
    const int interval = selectedInterval();
    if (interval <= 0) {
        postMessage("Time interval is not valid", kSeverityNote, kMessageNotice);
        return -4;
    }
    // Every check has passed: the description is written only now, so that a refused window
    // leaves the control specifications, their description and the file as they were.
    TalTextitem *description = item("csControlSpecsCSDescText");
    if (changed(description)) {
        // Keeps at most 1024 characters. The project receives the trimmed text.
        const std::string text = description->QLineEdit::text().left(1024).toStdString();
        project->setControlSpecsDescription(plat::text::trim(text));
        description->setModified(0);
        description->setStoredText(text);
    }
    // Start and end are written together, and only if any of the four fields changed. Otherwise
    // the parsed values are discarded and the stored times stay untouched.
    TalTextitem *window[] = {startDate, startTime, endDate, endTime};
    bool windowChanged = false;
    for (TalTextitem *t : window)
        windowChanged = windowChanged || changed(t);
    if (windowChanged) {
        specs->setStart(start);
        specs->setEnd(end);
    }
    // All four fields are marked as stored, whether or not they were written.
    for (TalTextitem *t : window) {
        t->setModified(0);
        t->setStoredText(t->text());
    }
    // After a new interval is written, selectInterval removes the extra item if the new value is a
    // listed one.
    if (interval != storedInterval_) {
        specs->setTimeInterval(interval);
        storedInterval_ = interval;
        selectInterval(interval);
    }
    // Saves after every successful apply, even when nothing was written.
    project->saveControlSpecs();
    return 0;
}

void CsControlSpecsDialog::specsClosed() {
    clearFields();
}

void CsControlSpecsDialog::specsOpened(ControlManager *specs) {
    setControlSpecs(specs);
    fillFromSpecs();
}

// Closes when nothing is shown, when the deleted name is the shown one, or when the name is empty
// (the project is gone). The observer goes first, so controlSpecs is already null while the editor
// closes.
void CsControlSpecsDialog::specsDeleted(const std::string &name) {
    ControlManager *specs = controlSpecs();
    if (!specs || specs->name() == name || name.empty()) {
        specsObserver_.reset();
        if (isOpen())
            close();
    }
}

void CsControlSpecsDialog::specsNameChanged(const std::string &name) {
    // The new name is set as stored text, so a rename never counts as an edit.
    if (TalTextitem *t = item("csControlSpecsCSIdText")) {
        t->setText(name);
        t->setStoredText(name);
        t->setModified(0);
    }
}

// Returns true at once when nothing is modified. If the question dialog cannot be loaded, the
// command stops. Otherwise the answer is resolved for every dialog of the control category, and
// the command goes on only when that returns 0.
bool CsControlSpecsDialog::mayGoOn() {
    if (!isModified())
        return true;
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                  QStringLiteral("dirtyBasinConfirm"), this);
    if (!confirm)
        return false;
    confirm->setWindowTitle(QStringLiteral("Control Specifications"));
    confirm->setButtonTitle(QStringLiteral("Ok"), QStringLiteral("Save Changes"));
    confirm->setButtonTitle(QStringLiteral("Apply"), QStringLiteral("Forget Changes"));
    confirm->setButtonTitle(QStringLiteral("Cancel"), QStringLiteral("Cancel"));
    confirm->setLabelText(QStringLiteral("basinDirtyLabel"),
                          QStringLiteral("Control Specs have changed.  Save specs before continuing?"));
    return resolveModifiedDialogs(kCategoryControl, confirm->run()) == 0;
}

// Asks about unsaved edits first. It returns 1 whether or not the command went on.
int CsControlSpecsDialog::fileNew() {
    if (!mayGoOn())
        return 1;
    openEditorDialog("talNewControlDialog", " ", this);
    return 1;
}

// The chooser opens only when there is a program project.
int CsControlSpecsDialog::fileOpen() {
    if (!mayGoOn())
        return 1;
    if (Project *project = programProject())
        openControlChooser(*project, this);
    return 1;
}

// Does not ask about unsaved edits first.
int CsControlSpecsDialog::fileSaveAs() {
    openEditorDialog("talSaveControlAsDialog", " ", this);
    return 1;
}

int CsControlSpecsDialog::fileRename() {
    // Only one rename dialog exists at a time; if one is already open, nothing new is made.
    if (findOpenDialog("talRenameControlDialog", " ", 0))
        return 1;
    auto *rename = new TalRenameControlDialog(this);
    rename->open();
    return 1;
}

int CsControlSpecsDialog::fileDelete() {
    openDeleteControlDialog(this);
    return 1;
}

int CsControlSpecsDialog::editDescription() {
    TalTextitem *description = item("csControlSpecsCSDescText");
    if (!description)
        return 1;
    // The description editor is handed the field itself.
    openDescriptionEditor(this, description, "Control Specs Description :");
    return 1;
}

// The event is always ignored, so the frame never closes the editor directly. cancel closes it
// only after mayGoOn agrees.
void CsControlSpecsDialog::closeEvent(QCloseEvent *event) {
    event->ignore();
    if (isOpen() && mayGoOn())
        cancel();
}

// Takes the same path as the frame's close, so a reject also asks before edits are dropped.
void CsControlSpecsDialog::reject() {
    if (isOpen() && mayGoOn())
        cancel();
}

int CsControlSpecsDialog::cancel() {
    // The editor is destroyed when it closes. self lets the code check, after dropUnsavedModel,
    // whether the editor still exists before using it.
    QPointer<CsControlSpecsDialog> self(this);
    dropUnsavedModel(static_cast<int>(ModelKind::Control));
    if (self && self->isOpen())
        self->close();
    return 1;
}

// Opens the named specifications in the project. An editor that is already open just gets the
// specs back, since ProjectLink refills it through controlOpened. A new editor is led by the main
// window and placed 30 pixels right and down from over.
ControlManager *openControlSpecsEditor(Project &project, const std::string &name, QWidget *over) {
    ControlManager *specs = project.openControlSpecs(name);
    if (!specs)
        return nullptr;
    if (findOpenDialog("csControlSpecsDialog", " ", 0))
        return specs;
    // The editor outlives the window it was opened from (the chooser closes at once): the main
    // window leads it.
    TalApplication *app = TalApplication::instance();
    auto *editor = new CsControlSpecsDialog(app ? app->mainWindow() : nullptr);
    editor->setControlSpecs(specs);
    editor->open();
    if (over)
        editor->move(over->pos() + QPoint(30, 30));
    return specs;
}

} // namespace tal
