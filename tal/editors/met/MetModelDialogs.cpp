// The attributes, subbasin list, ET zone list and ET zone copy dialogs of a meteorologic model.
#include "tal/editors/met/MetModelDialogs.h"

#include "tal/editors/met/CsControlSpecsDialog.h"
#include "tal/editors/met/MetPages.h"

#include "platform/kit/Notices.h"
#include "platform/text/Text.h"
#include "tal/core/Messages.h"
#include "tal/core/UnitValue.h"
#include "tal/met/ETMethod.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/Project.h"
#include "tal/widgets/EditorObserver.h"
#include "tal/widgets/FieldHelp.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTable.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/TextDialogs.h"
#include "tal/widgets/talGlobal.h"

#include <QAbstractButton>
#include <QPointer>
#include <QRadioButton>

#include <algorithm>

namespace tal {

namespace {

// Each entry names a dictionary, a dialog, an item in that dialog and a widget class name: the two
// unit radios and the evapotranspiration check belong to the attributes dialog, and the option
// menus belong to the subbasin list and ET zone copy dialogs.
const LayoutItemDeclaration kMetModelDialogsItems{
    {"MeteorologyDictionary", "meteorologicAttributesDialog", "radioSI", "QRadioButton"},
    {"MeteorologyDictionary", "meteorologicAttributesDialog", "radioEnglish", "QRadioButton"},
    {"MeteorologyDictionary", "meteorologicAttributesDialog", "transpirationCheck",
     "QAbstractButton"},
    {"MeteorologyDictionary", "mmSubbasinListDialog", "mmSubbasinListOptionMenu",
     "TalControlOptionMenu"},
    {"MeteorologyDictionary", "mmETZoneCopyDialog", "mmETZoneCopyOptionMenu",
     "TalControlOptionMenu"},
};

// Resolves the dialog a command came from. The result is null when the context's dialog is absent
// or of another class, and every handler below then does nothing.
template <class Dialog> Dialog *metModelDialogOf(const plat::kit::CommandContext &c) {
    return qobject_cast<Dialog *>(c.dialog);
}

// Binds a button or menu command to a member that takes no arguments. The member's result is
// dropped, and the handler returns 1 in every case, as all handlers in this file do.
template <class Dialog, int (Dialog::*Method)()>
int metModelDialogsForward(const QString &, plat::kit::CommandContext &c) {
    if (Dialog *d = metModelDialogOf<Dialog>(c))
        (d->*Method)();
    return 1;
}

// OK-button handler. It applies first, so the edits reach the model before close() releases the
// model or asks about unapplied changes.
template <class Dialog> int applyAndClose(const QString &, plat::kit::CommandContext &c) {
    if (Dialog *d = metModelDialogOf<Dialog>(c)) {
        d->applyChanges();
        d->close();
    }
    return 1;
}

// Apply-button handler: the edits are written and the dialog stays open.
template <class Dialog> int applyOnly(const QString &, plat::kit::CommandContext &c) {
    if (Dialog *d = metModelDialogOf<Dialog>(c))
        d->applyChanges();
    return 1;
}

// Close handler that applies nothing; any question about unapplied edits is left to the dialog's
// own close().
template <class Dialog> int closeOnly(const QString &, plat::kit::CommandContext &c) {
    if (Dialog *d = metModelDialogOf<Dialog>(c))
        d->close();
    return 1;
}

// True only when the named item exists, is a button and is checked; a missing item or one of
// another class reads as unchecked.
bool checked(QorDialog *d, const char *name) {
    auto *b = qobject_cast<QAbstractButton *>(d->findItem(QString::fromUtf8(name)));
    return b && b->isChecked();
}

// The question asked before unapplied changes are dropped: true when they are to be applied.
bool askToApply(QorDialog *over, const char *title) {
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                  QStringLiteral("editConfirm"), over);
    // If the confirm dialog can't be loaded, the answer counts as "don't apply", so pending edits
    // are dropped.
    if (!confirm)
        return false;
    confirm->setWindowTitle(QString::fromUtf8(title));
    // Placed 6 pixels right of and below the owning dialog, so both stay visible.
    confirm->move(over->pos() + QPoint(6, 6));
    const QString answer = confirm->run();
    // Ok and Apply both mean apply; any other answer, including an empty one, drops the changes.
    return answer == QLatin1String("Ok") || answer == QLatin1String("Apply");
}

// Makes the table a single read-only, left-justified, shaded column of names, with a column
// header, no row header and no column selection.
void prepareNameTable(TalTable *t, const char *title) {
    t->setColumnCount(1);
    t->setColumnHeaderCount(1);
    t->showColumnHeader(1);
    t->showRowHeader(0);
    t->setColumnsSelectable(0);
    t->setColumnTitle(0, QString::fromUtf8(title));
    t->setColumnReadOnly(0, 1);
    t->setColumnJustify(0, 0);
    // Width follows the table's width less 24 but never drops below 80: a table 200 wide gets 176,
    // and one 90 wide gets 80 rather than 66.
    t->setColumnWidth(0, std::max(80, t->width() - 24));
    t->setColumnBackground(0, shadedColor(0.9375));
}

} // namespace

// ---------------------------------------------------------------------------------------------

class MetModelHolder::Link : public MetEditorObserver {
public:
    // Observer that hands the model's name and zone notifications on to its holder's virtual
    // hooks, so each dialog only overrides the hooks it needs.
    Link(PrecipManager *met, QorDialog *dialog, MetModelHolder &holder)
        : MetEditorObserver(met, dialog), holder_(holder) {}
    void nameChanged(const std::string &name) override { holder_.modelNameChanged(name); }
    void zoneAdded(const std::string &name) override { holder_.modelZoneAdded(name); }
    void zoneDeleted(const std::string &name) override { holder_.modelZoneDeleted(name); }

private:
    // A reference is enough: the holder owns the link through link_, so the link never outlives
    // it.
    MetModelHolder &holder_;
};

MetModelHolder::~MetModelHolder() = default;

// The model is reached through the link's subject; null when nothing is held.
PrecipManager *MetModelHolder::heldModel() const { return link_ ? link_->subject() : nullptr; }

// Any earlier link is dropped first, so at most one model is observed at a time; a null model
// leaves the holder empty.
void MetModelHolder::holdModel(PrecipManager *met, QorDialog *dialog) {
    link_.reset();
    if (met)
        link_ = std::make_unique<Link>(met, dialog, *this);
}

// Destroying the link ends the notifications to this holder.
void MetModelHolder::releaseModel() { link_.reset(); }

// ---------------------------------------------------------------------------------------------
// Attributes

MeteorologicAttributesDialog::MeteorologicAttributesDialog(QWidget *leader) : QorDialog(leader) {
    newTalTextitem(this, QStringLiteral("descriptionText"));
    newTalTextitem(this, QStringLiteral("nameText"));
    loadInit(QStringLiteral("MeteorologyDictionary"), QStringLiteral("meteorologicAttributesDialog"));
    setObjectName(QStringLiteral("meteorologicAttributesDialog"));
    setCategoryFlags(kCategoryMet);
    setDestroyOnClose(true);
    // Both fields become message areas; a field that is missing or not a text item is skipped.
    for (const char *name : {"descriptionText", "nameText"})
        if (TalTextitem *t = asTalTextitem(findItem(QString::fromUtf8(name))))
            t->setupAsMessageArea();
    // Static and ended by a null entry. The handlers find their dialog through the command context
    // rather than capturing it, so one table serves every instance.
    static const plat::kit::CommandEntry commands[] = {
        {"metAttributesOKButton", applyAndClose<MeteorologicAttributesDialog>},
        {"metAttributesCancelButton", closeOnly<MeteorologicAttributesDialog>},
        {"metAttributesDescriptionButton",
         metModelDialogsForward<MeteorologicAttributesDialog,
                                &MeteorologicAttributesDialog::showDescription>},
        {nullptr, nullptr},
    };
    commandSpace()->addDictionary(makeCommandDict(commands));
    // Bound after the dictionary is added, so the named buttons find their commands.
    commandSpace()->bindItems();
}

void MeteorologicAttributesDialog::open() {
    PrecipManager *met = heldModel();
    // Without a model there is nothing to show, so the dialog isn't opened at all.
    if (!met)
        return;
    showField(asTalTextitem(findItem(QStringLiteral("nameText"))), met->name());
    showField(asTalTextitem(findItem(QStringLiteral("descriptionText"))), met->description());
    // The radio comes from metUnitSystem(), not from the model; any value other than metric
    // selects English.
    const char *unit = metUnitSystem() == kUnitSystemMetric ? "radioSI" : "radioEnglish";
    if (auto *b = qobject_cast<QAbstractButton *>(findItem(QString::fromUtf8(unit))))
        b->setChecked(true);
    // Checked only when the model's flag is exactly 1.
    if (auto *b = qobject_cast<QAbstractButton *>(findItem(QStringLiteral("transpirationCheck"))))
        b->setChecked(met->enableEvapotranspiration() == 1);
    QorDialog::open();
    // Paired with the dialogClosed report in close().
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
}

void MeteorologicAttributesDialog::close() {
    // Read before the base close, so dialogClosed is reported only for a dialog that was open and
    // the opened/closed reports stay paired.
    const bool wasOpen = isOpen();
    // Released before closing, so no notifications arrive while the dialog closes.
    releaseModel();
    QorDialog::close();
    if (TalApplication *app = TalApplication::instance(); app && wasOpen)
        app->dialogClosed();
}

bool MeteorologicAttributesDialog::isModified() const {
    PrecipManager *met = heldModel();
    // With no model held, nothing can be applied, so nothing counts as modified.
    if (!met)
        return false;
    if (QorDialog::isModified())
        return true;
    // checked() takes a non-const dialog but only reads the buttons.
    auto *self = const_cast<MeteorologicAttributesDialog *>(this);
    // The check is compared with the model's flag. For example, the check on while the flag is 0
    // counts as a change.
    const bool et = checked(self, "transpirationCheck");
    if (et != (met->enableEvapotranspiration() == 1))
        return true;
    const int unit = metUnitSystem();
    // A radio counts as changed only when it disagrees with the current unit system: radioSI
    // checked while the system is English gives true.
    return (checked(self, "radioSI") && unit != kUnitSystemMetric) ||
           (checked(self, "radioEnglish") && unit != kUnitSystemEnglish);
}

// Writes the evapotranspiration switch and the unit system, each only when it differs from the
// model, so an unchanged setting calls no setter. It returns 0 in every case.
int MeteorologicAttributesDialog::applyChanges() {
    PrecipManager *met = heldModel();
    if (!met || !isModified())
        return 0;
    const bool et = checked(this, "transpirationCheck");
    if (et && met->enableEvapotranspiration() != 1)
        met->setEnableEvapotranspiration(1);
    if (!et && met->enableEvapotranspiration() != 0)
        met->setEnableEvapotranspiration(0);
    // An else-if, so at most one unit change is made; with neither radio checked, the unit system
    // is left alone.
    if (checked(this, "radioSI") && metUnitSystem() != kUnitSystemMetric)
        met->setUnitSystem(kUnitSystemMetric);
    else if (checked(this, "radioEnglish") && metUnitSystem() != kUnitSystemEnglish)
        met->setUnitSystem(kUnitSystemEnglish);
    return 0;
}

int MeteorologicAttributesDialog::showDescription() {
    TalTextitem *description = asTalTextitem(findItem(QStringLiteral("descriptionText")));
    // At most one viewer per description field, found by the field's object name as instance key;
    // if one is already open, nothing more happens.
    if (!description || findOpenDialog("textViewDialog", description->objectName().toStdString(), 0))
        return 1;
    auto *viewer = new TextViewDialog(this);
    viewer->setInstanceKey(description->objectName().toStdString());
    setItemValue(viewer->findItem(QStringLiteral("leftLabel")), QStringLiteral("Meteorologic Description :"));
    setItemValue(viewer->findItem(QStringLiteral("rightLabel")), QString());
    // Only the first 1024 characters of the description are shown.
    setItemValue(viewer->findItem(QStringLiteral("textViewTextItem")), description->QLineEdit::text().left(1024));
    addDependent(viewer);
    viewer->open();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Subbasin list

MmSubbasinListDialog::MmSubbasinListDialog(QWidget *leader) : QorDialog(leader) {
    // The name field gets the meteorologic field help at field index 0 and is made a message area
    // after the layout is loaded.
    TalTextitem *name = newTalTextitem(this, QStringLiteral("mmMetModelNameText"));
    newTalTable(this, QStringLiteral("mmSubbasinListTable"));
    newTalControlOptionMenu(this, QStringLiteral("mmSubbasinListOptionMenu"));
    loadInit(QStringLiteral("MeteorologyDictionary"), QStringLiteral("mmSubbasinListDialog"));
    setObjectName(QStringLiteral("mmSubbasinListDialog"));
    setCategoryFlags(kCategoryMet);
    setDestroyOnClose(true);
    name->setHelpFunction(metFieldHelp);
    name->setFieldIndex(0);
    name->setupAsMessageArea();
    // Add, delete, sort, OK, Apply and Cancel commands. Both the delete menu item and the delete
    // button run deleteSelected.
    static const plat::kit::CommandEntry commands[] = {
        {"mmSubbasinListAddButton",
         metModelDialogsForward<MmSubbasinListDialog, &MmSubbasinListDialog::addSubbasins>},
        {"mmDeleteSubbasinMenuItem",
         metModelDialogsForward<MmSubbasinListDialog, &MmSubbasinListDialog::deleteSelected>},
        {"mmDeleteSubbasinButton",
         metModelDialogsForward<MmSubbasinListDialog, &MmSubbasinListDialog::deleteSelected>},
        {"mmSortAscendingMenuItem",
         [](const QString &, plat::kit::CommandContext &c) {
             if (auto *d = metModelDialogOf<MmSubbasinListDialog>(c))
                 d->sort(1);
             return 1;
         }},
        {"mmSortDescendingMenuItem",
         [](const QString &, plat::kit::CommandContext &c) {
             if (auto *d = metModelDialogOf<MmSubbasinListDialog>(c))
                 d->sort(2);
             return 1;
         }},
        {"mmSubbasinListOKButton", applyAndClose<MmSubbasinListDialog>},
        {"mmSubbasinListApplyButton", applyOnly<MmSubbasinListDialog>},
        {"mmSubbasinListCancelButton", closeOnly<MmSubbasinListDialog>},
        {nullptr, nullptr},
    };
    commandSpace()->addDictionary(makeCommandDict(commands));
    commandSpace()->bindItems();
}

MmSubbasinListDialog::~MmSubbasinListDialog() = default;

PrecipManager *MmSubbasinListDialog::metModel() const {
    // By name: the dialog holds no model that may be replaced under it.
    Project *project = programProject();
    PrecipManager *met = project ? project->currentMetModel() : nullptr;
    // The project's current model counts only while its name still equals the one captured at
    // open. A switched or renamed model gives null, which stops the name display, the deletes and
    // the apply.
    return met && met->name() == metName_ ? met : nullptr;
}

TalTable *MmSubbasinListDialog::table() const {
    return qobject_cast<TalTable *>(findItem(QStringLiteral("mmSubbasinListTable")));
}

void MmSubbasinListDialog::open() {
    Project *project = programProject();
    PrecipManager *met = project ? project->currentMetModel() : nullptr;
    // The name is captured before anything else; metModel() later matches against it. With no
    // current model it is empty.
    metName_ = met ? met->name() : std::string();
    QorDialog::open();
    TalApplication *app = TalApplication::instance();
    if (app)
        app->dialogOpened();
    // Subbasins need a basin model, so without a project or any basin the dialog posts a note and
    // closes at once. modified_ is still false then, so the close asks nothing.
    if (!project || project->basinList().empty()) {
        if (app)
            app->setNoticeOwner(this);
        postMessage("A basin model must be defined before subbasins\n(and associated gage weights) can be specified.",
                    kSeverityNote, kMessageNotice);
        close();
        return;
    }
    working_.clear();
    // The working list comes from the precipitation method's subbasins when the model has that
    // method, otherwise from the model's entries. It stays empty without a model.
    if (met && met->precipMethod())
        for (PrecipSubbasin *s : met->precipMethod()->precipSubbasins())
            working_.push_back(s->name());
    else if (met)
        for (const auto &entry : met->entries())
            working_.push_back(entry->name());
    // The snapshot that applyChanges diffs the working list against.
    base_ = working_;
    prepareNameTable(table(), "Subbasin");
    table()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *basins = qobject_cast<TalControlOptionMenu *>(findItem(QStringLiteral("mmSubbasinListOptionMenu")));
    basins->clear();
    // Every basin model is offered, and the first one is selected.
    for (const ModelListEntry &entry : project->basinList())
        basins->addItem(entry.name);
    basins->setCurrentIndex(0);
    fill();
}

void MmSubbasinListDialog::fill() {
    if (PrecipManager *met = metModel())
        showField(asTalTextitem(findItem(QStringLiteral("mmMetModelNameText"))), met->name());
    TalTable *t = table();
    // Cleared to zero rows first, so no old row survives the rebuild.
    t->setRowCount(0);
    t->setRowCount(static_cast<int>(working_.size()));
    for (std::size_t i = 0; i < working_.size(); ++i)
        t->setCell(static_cast<int>(i), 0, working_[i], 1, metFieldHelp);
    // Sorted in the table's current direction, so row order need not match working_;
    // deleteSelected reads a row's name from its cell for that reason.
    t->sortByColumn(0);
}

int MmSubbasinListDialog::addSubbasins() {
    Project *project = programProject();
    auto *basins = qobject_cast<TalControlOptionMenu *>(findItem(QStringLiteral("mmSubbasinListOptionMenu")));
    const std::string basin = basins ? basins->selectedText() : std::string();
    if (!project || basin.empty())
        return 1;
    // Without a named basin, or without names for it, the list is left as it was.
    auto names = project->elementNamesOfBasinModel(basin, 1, 9);
    if (!names)
        return 1;
    // Only absent names are added. Working {A,B} with basin names {B,C} becomes {A,B,C} and is
    // marked modified; adding the same basin again changes nothing and leaves the flag as it was.
    for (const std::string &name : *names)
        if (std::find(working_.begin(), working_.end(), name) == working_.end()) {
            working_.push_back(name);
            modified_ = true;
        }
    fill();
    return 1;
}

int MmSubbasinListDialog::deleteSelected() {
    TalTable *t = table();
    // Ends any cell edit in progress before the selection is read.
    t->endEdit();
    int row = -1, column = -1;
    if (!metModel() || !t->firstSelectedCell(&row, &column))
        return 1;
    // The name is read from the cell, because the sorted table's row index doesn't match working_.
    // Only the first selected cell is deleted.
    const std::string name = t->cellText(row, 0, 1);
    if (name.empty())
        return 1;
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                  QStringLiteral("editConfirm"), this);
    if (!confirm)
        return 1;
    confirm->setWindowTitle(QStringLiteral("Delete Subbasin From List"));
    confirm->setButtonTitle(QStringLiteral("Ok"), QStringLiteral("Yes"));
    confirm->setButtonTitle(QStringLiteral("Cancel"), QStringLiteral("No"));
    // Apply and Reset are hidden, so only Yes and No remain.
    for (const char *hidden : {"Apply", "Reset"})
        if (auto *b = confirm->findChild<QWidget *>(QString::fromUtf8(hidden)))
            b->hide();
    confirm->setLabelText(QStringLiteral("editConfirmLabel"), QString());
    confirm->setLabelText(QStringLiteral("confirmLabel1"),
                          QString::fromStdString("The Subbasin " + name + " will be deleted."));
    confirm->move(pos() + QPoint(6, 6));
    // Only Ok, retitled Yes, deletes; the first matching name is removed, and a name not in the
    // list changes nothing.
    if (confirm->run() == QLatin1String("Ok")) {
        auto found = std::find(working_.begin(), working_.end(), name);
        if (found != working_.end()) {
            working_.erase(found);
            modified_ = true;
        }
    }
    // The table is rebuilt whatever the answer.
    fill();
    return 1;
}

void MmSubbasinListDialog::sort(int direction) {
    // The direction is stored in the table, so the sorts in later fill() calls keep it.
    table()->setSortDirection(direction);
    table()->sortByColumn(0);
}

int MmSubbasinListDialog::applyChanges() {
    PrecipManager *met = metModel();
    if (!modified_ || !met)
        return 0;
    // Diffs the snapshot against the working list. Base {A,B} and working {B,C} give removed {A}
    // and added {C}; removals reach the model before additions.
    std::vector<std::string> removed, added;
    for (const std::string &n : base_)
        if (std::find(working_.begin(), working_.end(), n) == working_.end())
            removed.push_back(n);
    for (const std::string &n : working_)
        if (std::find(base_.begin(), base_.end(), n) == base_.end())
            added.push_back(n);
    // A copy: a listener may leave the list while it is told.
    const MetSubbasinListeners listeners = listeners_ ? *listeners_ : MetSubbasinListeners{};
    for (const std::string &n : removed) {
        met->deleteMeteorologySubbasin(n);
        // Listeners hear of each deletion right after the model makes it.
        for (MetSubbasinListener *l : listeners)
            l->subbasinDeleted(n);
    }
    for (const std::string &n : added)
        if (MeteorologySubbasin *entry = met->createMeteorologySubbasin(n))
            for (MetSubbasinListener *l : listeners)
                l->subbasinAdded(entry);
    // The working list becomes the new snapshot, so a later apply diffs from here.
    base_ = working_;
    modified_ = false;
    return 0;
}

void MmSubbasinListDialog::close() {
    // closing_ makes any close() nested inside the question or the apply return at once; a dialog
    // that isn't open is left alone.
    if (closing_ || !isOpen())
        return;
    closing_ = true;
    // The question is asked only when the list has unapplied edits; a No drops them.
    if (modified_ && askToApply(this, "TAL Meteorology Model * Subbasin List"))
        applyChanges();
    QorDialog::close();
    if (TalApplication *app = TalApplication::instance())
        app->dialogClosed();
    closing_ = false;
}

// ---------------------------------------------------------------------------------------------
// ET zone list

MmETZoneListDialog::MmETZoneListDialog(QWidget *leader) : QorDialog(leader) {
    newTalTextitem(this, QStringLiteral("mmMetModelNameText"));
    newTalTable(this, QStringLiteral("mmETZoneTable"));
    TalTextitem *zone = newTalTextitem(this, QStringLiteral("mmETZoneTxt"));
    loadInit(QStringLiteral("MeteorologyDictionary"), QStringLiteral("mmETZoneListDialog"));
    setObjectName(QStringLiteral("mmETZoneListDialog"));
    setCategoryFlags(kCategoryMet);
    setDestroyOnClose(true);
    // The model name field becomes a message area, and the zone entry field gets the ET zone field
    // help at index 0.
    asTalTextitem(findItem(QStringLiteral("mmMetModelNameText")))->setupAsMessageArea();
    zone->setHelpFunction(etZoneFieldHelp);
    zone->setFieldIndex(0);
    // Add, delete, copy, OK, Apply and Cancel commands. Cancel goes through cancel(), which may
    // ask about unapplied rows before closing.
    static const plat::kit::CommandEntry commands[] = {
        {"mmETZoneAddButton",
         metModelDialogsForward<MmETZoneListDialog, &MmETZoneListDialog::addZone>},
        {"mmAddETZoneMenuItem",
         metModelDialogsForward<MmETZoneListDialog, &MmETZoneListDialog::addZone>},
        {"mmDeleteETZoneButton",
         metModelDialogsForward<MmETZoneListDialog, &MmETZoneListDialog::deleteZone>},
        {"mmDeleteETZoneMenuItem",
         metModelDialogsForward<MmETZoneListDialog, &MmETZoneListDialog::deleteZone>},
        {"mmCopyETZoneMenuItem",
         metModelDialogsForward<MmETZoneListDialog, &MmETZoneListDialog::openCopy>},
        {"mmETZoneOKButton", applyAndClose<MmETZoneListDialog>},
        {"mmETZoneApplyButton", applyOnly<MmETZoneListDialog>},
        {"mmETZoneCancelButton",
         metModelDialogsForward<MmETZoneListDialog, &MmETZoneListDialog::cancel>},
        {nullptr, nullptr},
    };
    commandSpace()->addDictionary(makeCommandDict(commands));
    commandSpace()->bindItems();
}

// Released here so the link is gone before this class's part is destroyed, and no zone
// notification reaches its overrides mid-destruction.
MmETZoneListDialog::~MmETZoneListDialog() { releaseModel(); }

TalTable *MmETZoneListDialog::table() const {
    return qobject_cast<TalTable *>(findItem(QStringLiteral("mmETZoneTable")));
}

void MmETZoneListDialog::open() {
    // A model set before open is kept; otherwise the project's current model is taken.
    if (!heldModel())
        if (Project *project = programProject())
            setMetModel(project->currentMetModel());
    prepareNameTable(table(), "ET Zone");
    table()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QorDialog::open();
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
    fill();
}

void MmETZoneListDialog::fill() {
    PrecipManager *met = heldModel();
    // Without a model the table is left untouched.
    if (!met)
        return;
    showField(asTalTextitem(findItem(QStringLiteral("mmMetModelNameText"))), met->name());
    table()->setRowCount(0);
    // Rebuilt from the model's ET zones in their order; with no ET method the table stays empty.
    if (ETMethod *et = met->etMethod())
        for (const auto &zone : et->zones())
            appendRow(zone->name());
}

void MmETZoneListDialog::appendRow(const std::string &name) {
    TalTable *t = table();
    const int row = t->rowCount();
    t->setRowCount(row + 1);
    t->setCell(row, 0, name, 1, etZoneFieldHelp);
}

// Names in table order; this table is never sorted, so a selected row index also indexes this
// vector.
std::vector<std::string> MmETZoneListDialog::rows() const {
    std::vector<std::string> names;
    for (int r = 0; r < table()->rowCount(); ++r)
        names.push_back(table()->cellText(r, 0, 0));
    return names;
}

bool MmETZoneListDialog::isModified() const {
    // Rows added or deleted and not yet applied count as edits: the dirty checks ask before
    // they are dropped.
    return QorDialog::isModified() || rowsChanged_;
}

int MmETZoneListDialog::addZone() {
    TalTextitem *field = asTalTextitem(findItem(QStringLiteral("mmETZoneTxt")));
    const std::string name = field ? field->text() : std::string();
    // An empty name is ignored.
    if (name.empty())
        return 1;
    const auto names = rows();
    PrecipManager *met = heldModel();
    // Both the table and the model are checked. The table may hold unapplied rows, and a zone
    // deleted from the table but not yet applied still blocks its name in the model.
    const bool used = std::find(names.begin(), names.end(), name) != names.end() ||
                      (met && met->etMethod() && met->etMethod()->hasZone(name));
    if (used) {
        postMessage("ET Zone name " + name + " already in use.", kSeverityNote, kMessageNotice);
        return 1;
    }
    // The field is cleared only once the name is accepted, so a rejected name stays in the field
    // to be edited.
    showField(field, std::string());
    table()->endEdit();
    appendRow(name);
    // The row exists only in the table until applyChanges writes it.
    rowsChanged_ = true;
    return 1;
}

int MmETZoneListDialog::deleteZone() {
    TalTable *t = table();
    t->endEdit();
    int row = -1, column = -1;
    // Only the first selected cell's row is deleted; with no selection nothing happens.
    if (!t->firstSelectedCell(&row, &column))
        return 1;
    auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                  QStringLiteral("editConfirm"), this);
    if (!confirm)
        return 1;
    confirm->setWindowTitle(QStringLiteral("Delete Evapotranspiration Zone"));
    confirm->setButtonTitle(QStringLiteral("Ok"), QStringLiteral("OK"));
    confirm->setButtonTitle(QStringLiteral("Cancel"), QStringLiteral("Cancel"));
    for (const char *hidden : {"Apply", "Reset"})
        if (auto *b = confirm->findChild<QWidget *>(QString::fromUtf8(hidden)))
            b->hide();
    confirm->setLabelText(QStringLiteral("editConfirmLabel"), QString());
    confirm->setLabelText(QStringLiteral("confirmLabel1"),
                          QString::fromStdString("Delete ET Zone " + t->cellText(row, 0, 0) + "?"));
    confirm->move(pos() + QPoint(6, 6));
    const QString answer = confirm->run();
    // Ok or Apply deletes; any other answer leaves the table as it was.
    if (answer != QLatin1String("Ok") && answer != QLatin1String("Apply"))
        return 1;
    std::vector<std::string> names = rows();
    // The table is rebuilt from its names with the selected row's entry erased. Row 1 of
    // {Z1,Z2,Z3} leaves {Z1,Z3}.
    names.erase(names.begin() + row);
    t->setRowCount(0);
    for (const std::string &n : names)
        appendRow(n);
    rowsChanged_ = true;
    return 1;
}

int MmETZoneListDialog::applyChanges() {
    PrecipManager *met = heldModel();
    if (!met)
        return 0;
    // applying_ mutes this dialog's own zone notifications while its apply runs, so rows the table
    // already shows are neither added twice nor removed.
    applying_ = true;
    std::vector<std::string> before;
    if (ETMethod *et = met->etMethod())
        for (const auto &zone : et->zones())
            before.push_back(zone->name());
    // Model zones {Z1,Z2} and rows {Z2,Z3} create Z3 and delete Z1; creations come before
    // deletions.
    const auto names = rows();
    for (const std::string &n : names)
        if (std::find(before.begin(), before.end(), n) == before.end())
            met->createETZone(n);
    for (const std::string &n : before)
        if (std::find(names.begin(), names.end(), n) == names.end())
            met->deleteETZone(n);
    applying_ = false;
    // Cleared only when a model was held; without one, the rows stay marked as changed.
    rowsChanged_ = false;
    return 0;
}

int MmETZoneListDialog::cancel() {
    // The only place the ET zone list asks about unapplied rows; its close() asks nothing.
    if (isModified() && askToApply(this, "TAL Meteorology Model * ET Zone List"))
        applyChanges();
    close();
    return 1;
}

int MmETZoneListDialog::openCopy() {
    // At most one copy dialog is open at a time, looked up under the key " ".
    if (findOpenDialog("mmETZoneCopyDialog", " ", 0))
        return 1;
    // The copy dialog is parented to this dialog's parent and gets the same model. Zones it copies
    // come back to this list through modelZoneAdded.
    auto *copy = new MmETZoneCopyDialog(parentWidget());
    copy->setMetModel(heldModel());
    copy->open();
    return 1;
}

void MmETZoneListDialog::close() {
    // Read before the base close, so dialogClosed is reported only for a dialog that was open.
    const bool wasOpen = isOpen();
    releaseModel();
    QorDialog::close();
    if (TalApplication *app = TalApplication::instance(); app && wasOpen)
        app->dialogClosed();
}

void MmETZoneListDialog::modelNameChanged(const std::string &name) {
    // Keeps the shown name in step when the model is renamed.
    showField(asTalTextitem(findItem(QStringLiteral("mmMetModelNameText"))), name);
}

void MmETZoneListDialog::modelZoneAdded(const std::string &name) {
    // Its own apply adds what the table already shows.
    if (applying_)
        return;
    // Ends any cell edit first, so the appended row doesn't disturb it.
    table()->endEdit();
    appendRow(name);
}

void MmETZoneListDialog::modelZoneDeleted(const std::string &name) {
    if (applying_)
        return;
    // Removes the first row with that name by rebuilding the table; a name not in the table
    // changes nothing.
    std::vector<std::string> names = rows();
    auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end())
        return;
    names.erase(found);
    table()->setRowCount(0);
    for (const std::string &n : names)
        appendRow(n);
}

// ---------------------------------------------------------------------------------------------
// ET zone copy

MmETZoneCopyDialog::MmETZoneCopyDialog(QWidget *leader) : QorDialog(leader) {
    newTalTextitem(this, QStringLiteral("ETZoneCopyNameText"));
    newTalControlOptionMenu(this, QStringLiteral("mmETZoneCopyOptionMenu"));
    loadInit(QStringLiteral("MeteorologyDictionary"), QStringLiteral("mmETZoneCopyDialog"));
    setObjectName(QStringLiteral("mmETZoneCopyDialog"));
    setDestroyOnClose(true);
    // OK copies and closes, Apply copies and stays open, and talClose closes without copying.
    static const plat::kit::CommandEntry commands[] = {
        {"mmETZoneCopyOKButton",
         [](const QString &, plat::kit::CommandContext &c) {
             if (auto *d = metModelDialogOf<MmETZoneCopyDialog>(c)) {
                 d->copyZone();
                 d->close();
             }
             return 1;
         }},
        {"mmETZoneCopyApplyButton",
         metModelDialogsForward<MmETZoneCopyDialog, &MmETZoneCopyDialog::copyZone>},
        {"talClose", closeOnly<MmETZoneCopyDialog>},
        {nullptr, nullptr},
    };
    commandSpace()->addDictionary(makeCommandDict(commands));
    commandSpace()->bindItems();
    auto *menu = qobject_cast<TalControlOptionMenu *>(findItem(QStringLiteral("mmETZoneCopyOptionMenu")));
    // Remembers the index the user last picked; copyZone falls back to it when the menu reports no
    // selected text.
    connect(menu, &QComboBox::activated, this, [this](int index) { selectedIndex_ = index; });
}

MmETZoneCopyDialog::~MmETZoneCopyDialog() { releaseModel(); }

void MmETZoneCopyDialog::open() {
    // A model set before open is kept; otherwise the project's current model is taken.
    if (!heldModel())
        if (Project *project = programProject())
            setMetModel(project->currentMetModel());
    // The new-name field starts empty on each open.
    showField(asTalTextitem(findItem(QStringLiteral("ETZoneCopyNameText"))), std::string());
    auto *menu = qobject_cast<TalControlOptionMenu *>(findItem(QStringLiteral("mmETZoneCopyOptionMenu")));
    menu->clear();
    PrecipManager *met = heldModel();
    if (met && met->etMethod())
        for (const auto &zone : met->etMethod()->zones())
            menu->addItem(zone->name());
    // The first zone is selected, or -1 when the model has no zones.
    menu->setCurrentIndex(menu->count() > 0 ? 0 : -1);
    QorDialog::open();
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
    setCategoryFlags(kCategoryMet);
}

int MmETZoneCopyDialog::copyZone() {
    auto *menu = qobject_cast<TalControlOptionMenu *>(findItem(QStringLiteral("mmETZoneCopyOptionMenu")));
    TalTextitem *name = asTalTextitem(findItem(QStringLiteral("ETZoneCopyNameText")));
    // The source is the menu's selected text, else the text at the last picked index.
    std::string source = menu->selectedText();
    if (source.empty())
        source = menu->textAt(selectedIndex_);
    const std::string newName = name->text();
    PrecipManager *met = heldModel();
    // The model tells the user why it refuses a name or a source.
    if (met && !source.empty() && !newName.empty())
        met->copyETZone(source, newName);
    // The name field is cleared whether or not the copy was made, so a second Apply doesn't resend
    // the same name.
    showField(name, std::string());
    return 1;
}

void MmETZoneCopyDialog::close() {
    // Read before the base close, so dialogClosed is reported only for a dialog that was open.
    const bool wasOpen = isOpen();
    releaseModel();
    QorDialog::close();
    if (TalApplication *app = TalApplication::instance(); app && wasOpen)
        app->dialogClosed();
}

void MmETZoneCopyDialog::modelZoneAdded(const std::string &name) {
    // A new zone, including one this dialog just copied, becomes a possible source at once.
    qobject_cast<TalControlOptionMenu *>(findItem(QStringLiteral("mmETZoneCopyOptionMenu")))->addItem(name);
}

void MmETZoneCopyDialog::modelZoneDeleted(const std::string &name) {
    auto *menu = qobject_cast<TalControlOptionMenu *>(findItem(QStringLiteral("mmETZoneCopyOptionMenu")));
    // Only the first entry with that name is removed.
    for (int i = 0; i < menu->count(); ++i)
        if (menu->textAt(i) == name) {
            menu->removeItem(i);
            break;
        }
}

} // namespace tal
