// The meteorologic model editor: binding to the current model, the method switches, the
// pages, the apply and the dialogs it opens and closes with it.
#include "tal/editors/met/MmMetModelDialog.h"

#include "tal/editors/met/ControlSpecsDialogs.h"
#include "tal/editors/met/CsControlSpecsDialog.h"
#include "tal/editors/met/GageWeightsPage.h"
#include "tal/editors/met/InvDistPage.h"
#include "tal/editors/met/MetModelDialogs.h"
#include "tal/editors/met/MetPages.h"
#include "tal/editors/met/MetWindowOpeners.h"
#include "tal/editors/met/MmMonthlyEvapContainer.h"

#include "platform/kit/Notices.h"
#include "platform/text/Text.h"
#include "tal/core/Messages.h"
#include "tal/met/ETMethod.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/Project.h"
#include "tal/widgets/EditorObserver.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/MainWindowBase.h"
#include "tal/widgets/SmFileChooser.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/TextDialogs.h"
#include "tal/widgets/talGlobal.h"

#include <QAction>
#include <QCloseEvent>
#include <QStandardItemModel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>

namespace tal {

namespace {

// The items the MeteorologyDictionary layout must supply for this editor, each with the widget
// class it is read as.
const LayoutItemDeclaration kMmMetModelDialogItems{
    {"MeteorologyDictionary", "mmMetModelDialog", "mmMetModelNameText", "QLineEdit"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmMetModelDescText", "QLineEdit"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmPrecipEvapNotebook", "QTabWidget"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmPrecipMethodNotebook", "QStackedWidget"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmEvapotranspirationMethodNotebook",
     "QStackedWidget"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmMetModelPrecipMethodCombo",
     "TalControlOptionMenu"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmEvapotranspirationMethodCombo",
     "TalControlOptionMenu"},
    {"MeteorologyDictionary", "mmMetModelDialog", "mmMetModelEditMenu", "QMenu"},
};

// One precipitation method: its model code, the name used in the change confirmation, the command
// its menu item issues, the stacked page that shows it, and the menu title.
struct MethodRow {
    int code;
    const char *confirmName;
    const char *command;
    const char *page;
    const char *title;
};

// The precipitation methods of the option menu, in its order.
const MethodRow kMethods[] = {
    {500, "Frequency-Based Hypothetical", "mmMethodsFreqStorm", "mmMetModelFreqStormPage", "Frequency Storm"},
    {501, "Standard Project Storm", "mmMethodsStandardProjStorm", "mmMetModelStandardStorm", "Standard Project Storm"},
    {502, "User-Specified Gage Weighting", "mmMethodsUserSpecGageWeight", "mmMetModelGagePage", "User Gage Weighting"},
    {503, "Inverse-Distance Weighting", "mmMethodsInvDistGageWeight", "mmMetModelInversePage", "Inverse Distance"},
    {504, "User-Specified Hyetograph", "mmMethodsUserSpecHyet", "mmMetModelHyetographPage", "User Hyetograph"},
    {505, "Grid-Based Precipitation", "mmMethodsGridPrecip", "mmMetModelGridPrecipPage", "Gridded Precipitation"},
    {506, "None", "mmMethodsNoPrecip", "mmMetModelNoPrecipPage", "None"},
    {507, "SCS Storm", "mmMethodsSCSStorm", "mmMetModelSCSStormPage", "SCS Storm"},
};

// A linear search by code. An unknown code falls back to index 6, the "None" row (506), so for
// example code 999 still selects "mmMethodsNoPrecip" and its page.
const MethodRow &methodRow(int code) {
    for (const MethodRow &row : kMethods)
        if (row.code == code)
            return row;
    return kMethods[6];
}

// Null when the command's dialog is not this editor. The command functions below then do nothing
// and still return 1.
MmMetModelDialog *mmMetModelDialogOf(const plat::kit::CommandContext &c) {
    return qobject_cast<MmMetModelDialog *>(c.dialog);
}

// The command table holds plain function pointers, so each member function gets its own instance,
// fixed at compile time. The member's return value is dropped.
template <int (MmMetModelDialog::*Method)()>
int mmMetModelDialogForward(const QString &, plat::kit::CommandContext &c) {
    if (MmMetModelDialog *d = mmMetModelDialogOf(c))
        (d->*Method)();
    return 1;
}

// Code is the model's method code. switchPrecipMethod asks for confirmation before the model
// changes.
template <int Code> int switchPrecip(const QString &, plat::kit::CommandContext &c) {
    if (MmMetModelDialog *d = mmMetModelDialogOf(c))
        d->switchPrecipMethod(Code);
    return 1;
}

// Code 0 is monthly average and 1 is no evapotranspiration, the same pairing selectETItem uses.
template <int Code> int switchET(const QString &, plat::kit::CommandContext &c) {
    if (MmMetModelDialog *d = mmMetModelDialogOf(c))
        d->switchETMethod(Code);
    return 1;
}

int mmMetModelDialogOkCommand(const QString &, plat::kit::CommandContext &c) {
    if (MmMetModelDialog *d = mmMetModelDialogOf(c)) {
        // The result of applyChanges is not checked here. Only lastApplyRefused decides whether
        // the editor stays open.
        d->applyChanges();
        // A refused value keeps the editor open with what the user typed.
        if (!d->lastApplyRefused())
            d->close();
    }
    return 1;
}

// Save and Apply write the changes but leave the editor open.
int saveCommand(const QString &, plat::kit::CommandContext &c) {
    if (MmMetModelDialog *d = mmMetModelDialogOf(c))
        d->applyChanges();
    return 1;
}

int closeCommand(const QString &, plat::kit::CommandContext &c) {
    if (MmMetModelDialog *d = mmMetModelDialogOf(c))
        d->close();
    return 1;
}

// Target of the Insert and Delete Row commands of pages without rows, so the disabled Edit menu
// entries built for them name a registered command.
int nothing(const QString &, plat::kit::CommandContext &) { return 1; }

// Page is the index passed to the monthly container's showPage: 0 for the evaporation radio, 1 for
// the subbasin radio.
template <int Page> int monthlyPage(const QString &, plat::kit::CommandContext &c) {
    if (MmMetModelDialog *d = mmMetModelDialogOf(c))
        d->monthlyContainer()->showPage(Page);
    return 1;
}

// Maps each layout command name to its function. The table ends with a null pair.
const plat::kit::CommandEntry kMmMetModelDialogCommands[] = {
    {"mmMetModelSaveMenu", saveCommand},
    {"mmMetModelAttributesMenu", mmMetModelDialogForward<&MmMetModelDialog::openAttributes>},
    {"mmEditCopyETZone", mmMetModelDialogForward<&MmMetModelDialog::openETZoneCopy>},
    {"mmMethodsFreqStorm", switchPrecip<500>},
    {"mmMethodsStandardProjStorm", switchPrecip<501>},
    {"mmMethodsUserSpecGageWeight", switchPrecip<502>},
    {"mmMethodsInvDistGageWeight", switchPrecip<503>},
    {"mmMethodsUserSpecHyet", switchPrecip<504>},
    {"mmMethodsGridPrecip", switchPrecip<505>},
    {"mmMethodsNoPrecip", switchPrecip<506>},
    {"mmMethodsSCSStorm", switchPrecip<507>},
    {"mmEvapotranspirationMethodCombo", switchET<0>},
    {"mmEvapoMethodNoEvapotranspiration", switchET<1>},
    {"mmMetModelSubbasinListButton", mmMetModelDialogForward<&MmMetModelDialog::openSubbasinList>},
    {"mmMetModelSubbasinListMenu", mmMetModelDialogForward<&MmMetModelDialog::openSubbasinList>},
    {"mmMetModelETZListMenu", mmMetModelDialogForward<&MmMetModelDialog::openETZoneList>},
    {"mmMetModelDescContinButton", mmMetModelDialogForward<&MmMetModelDialog::editDescription>},
    {"mmMetModelOKButton", mmMetModelDialogOkCommand},
    {"mmMetModelApplyButton", saveCommand},
    {"mmMetModelCancelButton", closeCommand},
    {"talClose", closeCommand},
    {"mmGridBrowserButton", mmMetModelDialogForward<&MmMetModelDialog::chooseGridFile>},
    {"mmEvapoMonthlyMethodEvapoRadio", monthlyPage<0>},
    {"mmEvapoMonthlyMethodSubbasinRadio", monthlyPage<1>},
    {"mmGridPreicpInsertRow", nothing},
    {"mmGridPreicpDeleteRow", nothing},
    {"mmNoPrecipInsertRow", nothing},
    {"mmNoPrecipDeleteRow", nothing},
    {"mmNoEvapInsertRow", nothing},
    {"mmNoEvapDeleteRow", nothing},
    {"mmStandardStormInsertRow", nothing},
    {"mmStandardStormDeleteRow", nothing},
    {"mmUserHyetEditInsertRow", nothing},
    {"mmUserHyetEditDeleteRow", nothing},
    {nullptr, nullptr},
};

// The File menu's entries that open the main window's dialogs: (command, dialog, key).
struct OpenerRow {
    const char *command;
    const char *dialog;
    const char *key;
    // The constructor compares this with each file member to pick the matching forwarding
    // instance.
    int (MmMetModelDialog::*method)();
};
// Each dialog name and key here matches what the corresponding file member passes to
// openEditorDialog.
const OpenerRow kOpeners[] = {
    {"mmMetModelNewMenu", "talNewPrecipDialog", " ", &MmMetModelDialog::fileNew},
    {"mmMetModelOpenMenu", "precipIdDialog", "precip", &MmMetModelDialog::fileOpen},
    {"mmMetModelSaveAsMenu", "talSavePrecipAsDialog", " ", &MmMetModelDialog::fileSaveAs},
    {"mmMetModelRenameMenu", "talRenamePrecipDialog", " ", &MmMetModelDialog::fileRename},
    {"mmMetModelDeleteMenu", "talDeletePrecipDialog", " ", &MmMetModelDialog::fileDelete},
};

} // namespace

// Supplies the method name shown in the change confirmation. An unknown code gives "None".
const char *precipMethodConfirmName(int code) { return methodRow(code).confirmName; }

// Relays project events to the editor. Each handler reaches it through dialogAs and does nothing
// when that yields null.
class MmMetModelDialog::ProjectLink : public ProjectEditorObserver {
public:
    using ProjectEditorObserver::ProjectEditorObserver;
    void metClosed() override {
        if (auto *d = dialogAs<MmMetModelDialog>())
            d->metClosed();
    }
    void metOpened(PrecipManager *met) override {
        if (auto *d = dialogAs<MmMetModelDialog>())
            d->metOpened(met);
    }
    void metDeleted(const std::string &name) override {
        if (auto *d = dialogAs<MmMetModelDialog>())
            d->metDeleted(name);
    }
    // The project going away is handled like deleting a model with an empty name, and metDeleted
    // closes on an empty name.
    void subjectDestroyed() override {
        if (auto *d = dialogAs<MmMetModelDialog>())
            d->metDeleted(std::string());
    }
};

// Relays the bound model's events to the editor in the same way.
class MmMetModelDialog::ModelLink : public MetEditorObserver {
public:
    using MetEditorObserver::MetEditorObserver;
    void nameChanged(const std::string &name) override {
        if (auto *d = dialogAs<MmMetModelDialog>())
            d->metNameChanged(name);
    }
    void descriptionChanged(const std::string &description) override {
        if (auto *d = dialogAs<MmMetModelDialog>())
            d->metDescriptionChanged(description);
    }
    // A unit change refills every field from the model, so any text shown but not applied is
    // replaced.
    void unitSystemChanged(int) override {
        if (auto *d = dialogAs<MmMetModelDialog>())
            d->fillFromModel();
    }
    void evapotranspirationSwitched(int flag) override {
        if (auto *d = dialogAs<MmMetModelDialog>())
            d->evapotranspirationSwitched(flag);
    }
    // The model going away only unbinds the editor through metClosed. It does not close the
    // editor.
    void subjectDestroyed() override {
        if (auto *d = dialogAs<MmMetModelDialog>())
            d->metClosed();
    }
};

MmMetModelDialog::MmMetModelDialog(QWidget *leader) : QorDialog(leader) {
    // Pages register commands into this separate dictionary through addPageCommand. The
    // constructor adds it to the command space after the main table.
    pageCommands_ = std::make_shared<plat::kit::CommandDictionary>();
    TalTextitem *name = newTalTextitem(this, QStringLiteral("mmMetModelNameText"));
    TalTextitem *description = newTalTextitem(this, QStringLiteral("mmMetModelDescText"));
    precipMenu_ = newTalControlOptionMenu(this, QStringLiteral("mmMetModelPrecipMethodCombo"));
    etMenu_ = newTalControlOptionMenu(this, QStringLiteral("mmEvapotranspirationMethodCombo"));
    // Pages are made before loadInit and get afterLoad only after it. Code 506 (None) has no page,
    // so page(506) returns null.
    pages_.emplace_back(500, std::make_unique<MmFreqStormPage>(*this));
    pages_.emplace_back(501, std::make_unique<MmSPSPage>(*this));
    pages_.emplace_back(502, std::make_unique<MmUserGageWeightsPage>(*this));
    pages_.emplace_back(503, std::make_unique<MmInvDistPage>(*this));
    pages_.emplace_back(504, std::make_unique<MmHyetographPage>(*this));
    pages_.emplace_back(505, std::make_unique<MmGridPrecipPage>(*this));
    pages_.emplace_back(507, std::make_unique<MmSCSStormPage>(*this));
    monthly_ = std::make_unique<MmMonthlyEvapContainer>(*this);
    loadInit(QStringLiteral("MeteorologyDictionary"), QStringLiteral("mmMetModelDialog"));
    setObjectName(QStringLiteral("mmMetModelDialog"));
    setCategoryFlags(kCategoryMet);
    setDestroyOnClose(true);
    name->setHelpFunction(metFieldHelp);
    name->setFieldIndex(0);
    description->setHelpFunction(metFieldHelp);
    description->setFieldIndex(1);
    name->setupAsMessageArea();
    // Runs after loadInit so that each page and the monthly container can set up the tables and
    // menus the layout created.
    for (auto &[code, page] : pages_)
        page->afterLoad();
    monthly_->afterLoad();

    // Menu items follow kMethods order, and each carries its command name as item data.
    for (const MethodRow &row : kMethods)
        precipMenu_->addItem(row.title, row.command);
    precipMenu_->setTracking(false);
    // Activating an item issues its command. If the confirmation is cancelled, selectPrecipItem
    // puts the menu back on the model's method.
    connect(precipMenu_, &QComboBox::activated, this, [this](int index) {
        commandSpace()->issue(precipMenu_->itemData(index).toString());
    });
    etMenu_->setTracking(false);
    etMenu_->addItem("Monthly Average", "mmEvapotranspirationMethodCombo");
    etMenu_->addItem("No Evapotranspiration", "mmEvapoMethodNoEvapotranspiration");
    connect(etMenu_, &QComboBox::activated, this, [this](int index) {
        commandSpace()->issue(etMenu_->itemData(index).toString());
    });
    // Tab 0 is precipitation and any other index is evapotranspiration. Changing tabs re-shows
    // that tab's method, which also rebuilds the Edit menu for it.
    if (auto *tabs = qobject_cast<QTabWidget *>(findItem(QStringLiteral("mmPrecipEvapNotebook"))))
        connect(tabs, &QTabWidget::currentChanged, this, [this](int index) {
            if (index == 0)
                showPrecipMethod();
            else
                showETMethod();
        });

    auto commands = makeCommandDict(kMmMetModelDialogCommands);
    // Each File command is enabled only while a maker for its dialog is installed. The conditional
    // chain maps the row's member to the forwarding instance, because a template argument must be
    // a constant.
    for (const OpenerRow &row : kOpeners) {
        const std::string dialog = row.dialog;
        commands->add(
            QString::fromUtf8(row.command),
            row.method == &MmMetModelDialog::fileNew
                ? mmMetModelDialogForward<&MmMetModelDialog::fileNew>
            : row.method == &MmMetModelDialog::fileOpen
                ? mmMetModelDialogForward<&MmMetModelDialog::fileOpen>
            : row.method == &MmMetModelDialog::fileSaveAs
                ? mmMetModelDialogForward<&MmMetModelDialog::fileSaveAs>
            : row.method == &MmMetModelDialog::fileRename
                ? mmMetModelDialogForward<&MmMetModelDialog::fileRename>
                : mmMetModelDialogForward<&MmMetModelDialog::fileDelete>,
            [dialog](const plat::kit::CommandContext &) { return hasEditorDialogMaker(dialog); });
    }
    // Main commands go in first, then the page commands. bindItems and updateCommandStates run
    // only once both are in.
    commandSpace()->addDictionary(commands);
    commandSpace()->addDictionary(pageCommands_);
    commandSpace()->bindItems();
    commandSpace()->updateCommandStates();
    // The project is observed last, once every page, menu and command exists, so an event arriving
    // now finds a complete editor.
    projectObserver_ = std::make_unique<ProjectLink>(this, programProject());
}

MmMetModelDialog::~MmMetModelDialog() {
    // Observers and listeners go before the pages and items they reach.
    projectObserver_.reset();
    // The model observer is reset after the project observer, and both go before the pages.
    modelObserver_.reset();
    monthly_.reset();
    pages_.clear();
}

// The bound model is the model observer's subject. With no observer, nothing is bound.
PrecipManager *MmMetModelDialog::metModel() const {
    return modelObserver_ ? modelObserver_->subject() : nullptr;
}

// A linear search over the pages. Null for 506 and for any code without a page.
MetPage *MmMetModelDialog::page(int code) const {
    for (const auto &[c, p] : pages_)
        if (c == code)
            return p.get();
    return nullptr;
}

TalTextitem *MmMetModelDialog::text(const char *name) const {
    return asTalTextitem(findItem(QString::fromUtf8(name)));
}

void MmMetModelDialog::addPageCommand(const char *name, plat::kit::CommandFunction function) {
    pageCommands_->add(QString::fromUtf8(name), function);
}

// Replacing the observer stops the previous model's events. The monthly container follows the same
// model, even when it is null.
void MmMetModelDialog::bind(PrecipManager *met) {
    modelObserver_.reset();
    if (met)
        modelObserver_ = std::make_unique<ModelLink>(met, this);
    monthly_->setMetModel(met);
}

// When nothing is bound, the editor binds the project's current model. With no model it stays
// closed.
void MmMetModelDialog::open() {
    if (!metModel()) {
        Project *project = programProject();
        bind(project ? project->currentMetModel() : nullptr);
    }
    if (!metModel())
        return;
    QorDialog::open();
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
    fillFromModel();
    PrecipManager *met = metModel();
    const int code = met->precipMethodCode();
    // With codes 501 to 504 and no subbasin entries, the subbasin list opens right after the
    // fields are filled.
    if (met->entries().empty() && code >= 501 && code <= 504)
        openSubbasinList();
}

// Closes the subbasin list, zone list, zone copy and attributes dialogs whatever their parent,
// plus any dialog parented to this editor.
void MmMetModelDialog::closeDependentDialogs() {
    for (QorDialog *d : QorDialog::openDialogs())
        if (qobject_cast<MmSubbasinListDialog *>(d) || qobject_cast<MmETZoneListDialog *>(d) ||
            qobject_cast<MmETZoneCopyDialog *>(d) || qobject_cast<MeteorologicAttributesDialog *>(d) ||
            d->parent() == this)
            d->close();
}

// closing_ makes a call that arrives while a close is in progress return at once. A closed editor
// is also left as is.
void MmMetModelDialog::close() {
    if (closing_ || !isOpen())
        return;
    closing_ = true;
    closeDependentDialogs();
    // Notice ownership is given up only if this editor holds it.
    if (TalApplication *app = TalApplication::instance())
        if (app->noticeOwner() == this)
            app->setNoticeOwner(nullptr);
    for (auto &[code, p] : pages_)
        p->pageLeft();
    monthly_->hide();
    QorDialog::close();
    if (TalApplication *app = TalApplication::instance())
        app->dialogClosed();
    closing_ = false;
}

void MmMetModelDialog::closeEvent(QCloseEvent *event) {
    // Qt's close is always ignored, and close() below does the closing, including the dependent
    // dialogs and the application's count.
    event->ignore();
    // Saving was asked for and refused: the editor stays, with what the user typed.
    if (isModified() && metModelEditConfirm() && applyChanges() != 0 && refused_)
        return;
    // Reached when nothing was modified, saving was declined, or the apply ended without a
    // refusal. The unsaved model is dropped in each case.
    dropUnsavedModel(static_cast<int>(ModelKind::Met));
    close();
}

// True when the dialog, the description, the current method's page, or the monthly container (only
// while shown) holds changes.
bool MmMetModelDialog::isModified() const {
    PrecipManager *met = metModel();
    if (!met)
        return false;
    if (QorDialog::isModified() || fieldChanged(text("mmMetModelDescText")))
        return true;
    const int code = met->precipMethodCode();
    if (MetPage *p = page(code))
        if (p->isModified())
            return true;
    return monthly_->isShown() && monthly_->pendingChanges();
}

// Returns 1 on a refusal or on any counted error, and 0 otherwise. refused_ is reset on each call.
int MmMetModelDialog::applyChanges() {
    Project *project = programProject();
    PrecipManager *met = metModel();
    int errors = 0;
    refused_ = false;
    // Every check comes before the first write: a refused evaporation table leaves the
    // description, the pages and the model file as they were.
    if (met && met->etMethod() && met->etMethod()->methodKind() == kMonthlyEvaporation)
        if (const std::string why = monthly_->refusal(); !why.empty()) {
            postMessage(why, kSeverityNote, kMessageNotice);
            refused_ = true;
            return 1;
        }
    TalTextitem *description = text("mmMetModelDescText");
    if (project && met && fieldChanged(description)) {
        // The description is cut to 1024 characters. The field keeps it untrimmed, but the project
        // gets it trimmed: typing "  Storm  " stores "Storm".
        const std::string value = description->QLineEdit::text().left(1024).toStdString();
        description->setModified(0);
        description->setStoredText(value);
        project->setMetModelDescription(plat::text::trim(value));
    }
    if (met) {
        // Only the inverse-distance page's errors count; the other pages report their own.
        if (MetPage *p = page(met->precipMethodCode())) {
            // applyToModel runs only for the page of the model's current method. The None method
            // has no page and writes nothing.
            const int pageErrors = p->applyToModel(met);
            if (met->precipMethodCode() == kInverseDistanceMethod)
                errors += pageErrors;
        }
        if (met->etMethod() && met->etMethod()->methodKind() == kMonthlyEvaporation)
            errors += monthly_->applyToModel();
    }
    // The model is saved even after page errors, and a failed save adds one error.
    if (project && project->saveMetModel() != 0)
        ++errors;
    // Counts collapse to 1: for example, 3 inverse-distance errors plus a failed save return 1.
    return errors > 0 ? 1 : 0;
}

// Binds the project's current model first if none is bound, then shows name, description and both
// methods from it.
void MmMetModelDialog::fillFromModel() {
    if (!metModel()) {
        Project *project = programProject();
        bind(project ? project->currentMetModel() : nullptr);
    }
    PrecipManager *met = metModel();
    if (!met)
        return;
    if (auto *tabs = qobject_cast<QTabWidget *>(findItem(QStringLiteral("mmPrecipEvapNotebook"))))
        tabs->setTabEnabled(1, met->enableEvapotranspiration() != 0);
    showField(text("mmMetModelNameText"), met->name());
    showField(text("mmMetModelDescText"), met->description());
    // Puts the cursor at the start so a long description shows its beginning.
    text("mmMetModelDescText")->setCursorPosition(0);
    showETMethod();
    showPrecipMethod();
}

// An unknown code selects the "None" item, through methodRow's fallback.
void MmMetModelDialog::selectPrecipItem(int code) {
    precipMenu_->selectName(methodRow(code).command);
}

void MmMetModelDialog::selectETItem(int code) {
    etMenu_->selectName(code == 0 ? "mmEvapotranspirationMethodCombo" : "mmEvapoMethodNoEvapotranspiration");
}

void MmMetModelDialog::showPrecipMethod() {
    PrecipManager *met = metModel();
    if (!met)
        return;
    // The page loads before switchPrecipMethod. Since the code equals the model's own, that call
    // skips the confirmation and only shows the page.
    const int code = met->precipMethodCode();
    selectPrecipItem(code);
    if (MetPage *p = page(code))
        p->loadFromModel(met);
    switchPrecipMethod(code);
}

// The page is found by object name among the editor's children. Nothing changes if the stack or
// the page is missing.
void MmMetModelDialog::showPrecipPage(const char *pageName) {
    auto *stack = qobject_cast<QStackedWidget *>(findItem(QStringLiteral("mmPrecipMethodNotebook")));
    if (QWidget *p = findChild<QWidget *>(QString::fromUtf8(pageName)); stack && p)
        stack->setCurrentWidget(p);
}

void MmMetModelDialog::switchPrecipMethod(int code) {
    PrecipManager *met = metModel();
    if (!met)
        return;
    if (!confirmPrecipMethodChange(code))
        return;
    // The bound model is read again after the confirmation, and the switch stops if it is gone.
    met = metModel();
    if (!met)
        return;
    // Every page other than the requested one is told it left.
    for (auto &[c, p] : pages_)
        if (c != code)
            p->pageLeft();
    // After a confirmed change the model's code is the requested one, so this row is the new
    // method's page.
    const MethodRow &row = methodRow(met->precipMethodCode());
    showPrecipPage(row.page);
    MetPage *p = page(row.code);
    if (p) {
        p->pageSelected();
        p->loadFromModel(met);
    } else {
        // The None method has no page, so the Edit menu gets two disabled row entries.
        rebuildEditMenu({{"Insert Row", "mmNoPrecipInsertRow", false},
                         {"Delete Row", "mmNoPrecipDeleteRow", false}});
    }
}

// Returns 1 without asking when code is the current method. A confirmation layout that fails to
// load counts as Cancel.
int MmMetModelDialog::confirmPrecipMethodChange(int code) {
    PrecipManager *met = metModel();
    const int current = met ? met->precipMethodCode() : kNoMethod;
    if (code == current)
        return 1;
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                  QStringLiteral("editConfirm"), this);
    QString answer = QStringLiteral("Cancel");
    if (confirm) {
        confirm->setWindowTitle(QStringLiteral("Confirm Change Precipitation Method"));
        confirm->setButtonTitle(QStringLiteral("Ok"), QStringLiteral("OK"));
        confirm->setButtonTitle(QStringLiteral("Cancel"), QStringLiteral("Cancel"));
        for (const char *hidden : {"Apply", "Reset"})
            if (auto *b = confirm->findChild<QWidget *>(QString::fromUtf8(hidden)))
                b->hide();
        confirm->setLabelText(QStringLiteral("editConfirmLabel"), QString());
        confirm->setLabelText(QStringLiteral("confirmLabel1"),
                              QStringLiteral("Change precipitation method to %1?")
                                  .arg(QString::fromUtf8(precipMethodConfirmName(code))));
        confirm->setLabelText(QStringLiteral("confirmLabel2"),
                              QStringLiteral("All data will be lost for %1.")
                                  .arg(QString::fromUtf8(precipMethodConfirmName(current))));
        answer = confirm->run();
    }
    met = metModel();
    if (met && (answer == QLatin1String("Ok") || answer == QLatin1String("Apply"))) {
        // The model's method is replaced, so the current method's data is lost, as the dialog
        // warns.
        met->createPrecipMethod(code);
        return 1;
    }
    // On cancel the menu goes back to the model's method, since it was showing the user's new
    // choice.
    selectPrecipItem(met ? met->precipMethodCode() : kNoMethod);
    return 0;
}

void MmMetModelDialog::showETMethod() {
    PrecipManager *met = metModel();
    if (!met)
        return;
    // A model without an ET method is treated as code 1, no evapotranspiration.
    const int code = met->etMethod() ? met->etMethod()->methodKind() : 1;
    switchETMethod(code);
}

int MmMetModelDialog::confirmETMethodChange(int code) {
    PrecipManager *met = metModel();
    // Same pattern as the precipitation confirmation: 1 when unchanged, Cancel when the layout is
    // missing, and setETMethod only on Ok or Apply.
    const int current = met && met->etMethod() ? met->etMethod()->methodKind() : 1;
    if (code == current)
        return 1;
    auto name = [](int c) {
        return c == 0 ? QStringLiteral("Monthly Average Evaporation") : QStringLiteral("None");
    };
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                  QStringLiteral("editConfirm"), this);
    QString answer = QStringLiteral("Cancel");
    if (confirm) {
        confirm->setWindowTitle(QStringLiteral("Confirm Change Precipitation Method"));
        confirm->setButtonTitle(QStringLiteral("Ok"), QStringLiteral("OK"));
        confirm->setButtonTitle(QStringLiteral("Cancel"), QStringLiteral("Cancel"));
        for (const char *hidden : {"Apply", "Reset"})
            if (auto *b = confirm->findChild<QWidget *>(QString::fromUtf8(hidden)))
                b->hide();
        confirm->setLabelText(QStringLiteral("editConfirmLabel"), QString());
        confirm->setLabelText(QStringLiteral("confirmLabel1"),
                              QStringLiteral("Change Evapotranspiration Method to %1.").arg(name(code)));
        confirm->setLabelText(QStringLiteral("confirmLabel2"),
                              QStringLiteral("All data will be lost for %1.").arg(name(current)));
        answer = confirm->run();
    }
    met = metModel();
    if (met && (answer == QLatin1String("Ok") || answer == QLatin1String("Apply"))) {
        met->setETMethod(code);
        return 1;
    }
    // On cancel the menu goes back to the method that was current before the question.
    selectETItem(current);
    return 0;
}

void MmMetModelDialog::switchETMethod(int code) {
    if (!metModel() || !confirmETMethodChange(code))
        return;
    PrecipManager *met = metModel();
    auto *stack = qobject_cast<QStackedWidget *>(findItem(QStringLiteral("mmEvapotranspirationMethodNotebook")));
    selectETItem(code);
    // For monthly average, the container is given the model, hidden and shown again. With no zones
    // yet, the zone list opens.
    if (code == 0) {
        if (stack)
            stack->setCurrentIndex(0);
        monthly_->setMetModel(met);
        monthly_->hide();
        monthly_->show();
        if (met->etMethod() && met->etMethod()->zoneCount() == 0)
            openETZoneList();
        return;
    }
    if (stack)
        stack->setCurrentIndex(1);
    monthly_->hide();
    // The Edit menu is rebuilt only while the evapotranspiration tab is current, so the
    // precipitation page's entries stay while its tab shows.
    auto *tabs = qobject_cast<QTabWidget *>(findItem(QStringLiteral("mmPrecipEvapNotebook")));
    if (tabs && tabs->currentIndex() == 1)
        rebuildEditMenu({{"Insert Row", "mmNoEvapInsertRow", false},
                         {"Delete Row", "mmNoEvapDeleteRow", false}});
}

// Every action is removed, but only those owned by the menu are deleted, and deleteLater makes
// that safe if one is still running. An entry with a null command becomes a separator.
void MmMetModelDialog::rebuildEditMenu(const std::vector<EditMenuEntry> &entries) {
    auto *menu = findChild<QMenu *>(QStringLiteral("mmMetModelEditMenu"));
    if (!menu)
        return;
    for (QAction *a : menu->actions()) {
        menu->removeAction(a);
        if (a->parent() == menu)
            a->deleteLater();
    }
    for (const EditMenuEntry &e : entries) {
        if (!e.command) {
            menu->addSeparator();
            continue;
        }
        QAction *a = menu->addAction(QString::fromUtf8(e.title));
        a->setObjectName(QString::fromUtf8(e.command));
        a->setEnabled(e.enabled);
        const QString command = QString::fromUtf8(e.command);
        // Each action issues its command by name through the command space, so enabling and
        // routing follow the dictionaries.
        connect(a, &QAction::triggered, this, [this, command] { commandSpace()->issue(command); });
    }
}

// Lists each Edit menu action's command name in order, with "-" for a separator.
QStringList MmMetModelDialog::editMenuCommands() const {
    QStringList names;
    if (auto *menu = findChild<QMenu *>(QStringLiteral("mmMetModelEditMenu")))
        for (QAction *a : menu->actions())
            names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return names;
}

// A listener already registered is not added twice.
void MmMetModelDialog::addSubbasinListener(MetSubbasinListener *listener) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

// Removes every copy of the listener. A listener that was never added changes nothing.
void MmMetModelDialog::removeSubbasinListener(MetSubbasinListener *listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// True only for Ok or Apply. When the confirmation layout cannot load, saving is treated as
// declined.
bool MmMetModelDialog::metModelEditConfirm() {
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                  QStringLiteral("editConfirm"), this);
    if (!confirm)
        return false;
    confirm->setWindowTitle(QStringLiteral("Meteorologic Model"));
    if (auto *reset = confirm->findChild<QWidget *>(QStringLiteral("Reset")))
        reset->hide();
    confirm->setLabelText(QStringLiteral("editConfirmLabel"), QString());
    confirm->setLabelText(QStringLiteral("confirmLabel1"), QStringLiteral("Met Model may be modified."));
    confirm->setLabelText(QStringLiteral("confirmLabel2"), QStringLiteral("Save Met Model before changing?"));
    const QString answer = confirm->run();
    return answer == QLatin1String("Ok") || answer == QLatin1String("Apply");
}

int MmMetModelDialog::fileNew() {
    // The editor stays only when saving was asked for and refused. Otherwise it drops the unsaved
    // model, opens the new-model dialog and closes itself.
    if (isModified() && metModelEditConfirm() && applyChanges() != 0 && refused_)
        return 1;
    dropUnsavedModel(static_cast<int>(ModelKind::Met));
    openEditorDialog("talNewPrecipDialog", " ", this);
    close();
    return 1;
}

int MmMetModelDialog::fileOpen() {
    if (isModified() && metModelEditConfirm() && applyChanges() != 0 && refused_)
        return 1;
    // Unlike fileNew, the editor stays open but unbound. metOpened binds and refills it once a
    // model is opened.
    bind(nullptr);
    monthly_->hide();
    dropUnsavedModel(static_cast<int>(ModelKind::Met));
    openEditorDialog("precipIdDialog", "precip", this);
    return 1;
}

int MmMetModelDialog::fileSaveAs() {
    openEditorDialog("talSavePrecipAsDialog", " ", this);
    return 1;
}

int MmMetModelDialog::fileRename() {
    openEditorDialog("talRenamePrecipDialog", " ", this);
    return 1;
}

int MmMetModelDialog::fileDelete() {
    openEditorDialog("talDeletePrecipDialog", " ", this);
    return 1;
}

// Opens at most one attributes dialog, and none while no model is bound.
int MmMetModelDialog::openAttributes() {
    if (findOpenDialog("meteorologicAttributesDialog", " ", 0) || !metModel())
        return 1;
    auto *dialog = new MeteorologicAttributesDialog(this);
    dialog->setMetModel(metModel());
    dialog->open();
    return 1;
}

int MmMetModelDialog::openSubbasinList() {
    if (findOpenDialog("mmSubbasinListDialog", " ", 0) || !metModel())
        return 1;
    auto *dialog = new MmSubbasinListDialog(this);
    // The list gets the listener vector's address, so it sees listeners added or removed after it
    // opens.
    dialog->setListeners(&listeners_);
    dialog->open();
    return 1;
}

int MmMetModelDialog::openETZoneList() {
    if (findOpenDialog("mmETZoneListDialog", " ", 0) || !metModel())
        return 1;
    auto *dialog = new MmETZoneListDialog(this);
    dialog->setMetModel(metModel());
    dialog->open();
    return 1;
}

int MmMetModelDialog::openETZoneCopy() {
    if (findOpenDialog("mmETZoneCopyDialog", " ", 0) || !metModel())
        return 1;
    auto *dialog = new MmETZoneCopyDialog(this);
    dialog->setMetModel(metModel());
    dialog->open();
    return 1;
}

int MmMetModelDialog::editDescription() {
    if (TalTextitem *description = text("mmMetModelDescText"))
        openDescriptionEditor(this, description, "Meteorologic Model Description :");
    return 1;
}

// The chooser is made once and then reused. The editor's address travels as an integer and is cast
// back in the apply function.
int MmMetModelDialog::chooseGridFile() {
    if (!gridChooser_) {
        gridChooser_ = new SmFileChooser(reinterpret_cast<std::intptr_t>(this), this);
        gridChooser_->setObjectName(QStringLiteral("mmGridFileChooser"));
        gridChooser_->setSuffix(QStringLiteral(".kst"));
        if (TalApplication *app = TalApplication::instance())
            gridChooser_->setDirectory(QString::fromStdString(app->projectsHome()));
        gridChooser_->setApplyFunction([](const QString &path, std::intptr_t editor) {
            reinterpret_cast<MmMetModelDialog *>(editor)->gridFileChosen(path.toStdString());
        });
    }
    gridChooser_->show();
    return 1;
}

void MmMetModelDialog::gridFileChosen(const std::string &path) {
    if (TalTextitem *file = text("mmGridPrecipFileText")) {
        file->setText(path);
        // Marked modified only when the path differs from the stored text, so choosing the stored
        // file again clears the mark.
        file->setModified(path != file->storedText() ? 1 : 0);
    }
    if (gridChooser_)
        gridChooser_->hide();
}

// Unbinds the editor and hides the monthly container. The editor stays open with its fields.
void MmMetModelDialog::metClosed() {
    modelObserver_.reset();
    monthly_->hide();
}

void MmMetModelDialog::metOpened(PrecipManager *met) {
    bind(met);
    // A null model leaves the editor unbound and shows nothing new.
    if (!met)
        return;
    monthly_->hide();
    fillFromModel();
}

void MmMetModelDialog::metDeleted(const std::string &name) {
    PrecipManager *met = metModel();
    // Closes when nothing is bound, when the name is empty (the project went away), or when the
    // bound model's own name was deleted.
    if (!met || name.empty() || met->name() == name)
        close();
}

void MmMetModelDialog::metNameChanged(const std::string &name) {
    showField(text("mmMetModelNameText"), name);
}

void MmMetModelDialog::metDescriptionChanged(const std::string &description) {
    showField(text("mmMetModelDescText"), description);
}

void MmMetModelDialog::evapotranspirationSwitched(int flag) {
    auto *tabs = qobject_cast<QTabWidget *>(findItem(QStringLiteral("mmPrecipEvapNotebook")));
    if (!tabs)
        return;
    // The precipitation tab is always made current, so the evapotranspiration tab is never left
    // showing while disabled.
    tabs->setTabEnabled(1, flag != 0);
    tabs->setCurrentIndex(0);
}

MmMetModelDialog *openMetModelEditor(QWidget *over) {
    // An editor already open is returned instead of making a second one.
    if (auto *open = qobject_cast<MmMetModelDialog *>(findOpenDialog("mmMetModelDialog", " ", 0)))
        return open;
    Project *project = programProject();
    if (!project || !project->currentMetModel()) {
        postMessage("No meteorologic model is open.", kSeverityNote, kMessageNotice);
        return nullptr;
    }
    TalApplication *app = TalApplication::instance();
    auto *editor = new MmMetModelDialog(app ? app->mainWindow() : nullptr);
    // A new editor is placed 30 pixels right of and below the given window.
    if (over)
        editor->move(over->pos() + QPoint(30, 30));
    editor->open();
    return editor;
}

} // namespace tal
