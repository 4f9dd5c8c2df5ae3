// The project attributes dialog: its menus and toggles, the modified test and the apply.
#include "tal/app/TalProjAttributesDialog.h"

#include "platform/kit/Notices.h"
#include "tal/core/Messages.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/TextDialogs.h"
#include "tal/widgets/talGlobal.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace tal {

namespace {

// One menu item: the option menu it belongs to, its item name, title and code. The first item
// of a menu marked other is shown for codes the menu does not list.
struct MenuItem {
    // menu is the object name of the option menu; item is stored as that entry's item data and
    // read back when the user chooses it; code is written into the field that menuField picks for
    // menu; other marks the fallback entry.
    const char *menu;
    const char *item;
    const char *title;
    int code;
    bool other;
};

// Entries are added to each menu in this order. Each of the six menus has exactly one entry marked
// other. The same code can appear in two menus (503 is Muskingum and Inverse Distance) without a
// clash, because every lookup also matches the menu name or the item name, and the item names are
// unique.
const MenuItem kMenuItems[] = {
    {"talProjectAttribLossCombo", "talProjAttribLossNoMenuItem", "No Loss Rate", 201, false},
    {"talProjectAttribLossCombo", "talProjAttribLossICMenuItem", "Initial/Constant", 203, true},
    {"talProjectAttribLossCombo", "talProjAttribLossSCSMenuItem", "SCS Curve Number", 204, false},
    {"talProjectAttribLossCombo", "talProjAttribLossGAMenuItem", "Green and Ampt", 205, false},
    {"talProjectAttribLossCombo", "talProjAttribLossDCMenuItem", "Deficit/Constant", 206, false},
    {"talProjectAttribLossCombo", "talProjAttribLossGriddedSCSMenuItem", "Gridded SCS Curve Number", 207, false},
    {"talProjectAttribLossCombo", "talProjAttribLossSMAMenuItem", "Soil Moisture Accounting", 208, false},
    {"talProjectAttribLossCombo", "talProjAttribLossGriddedSMAMenuItem", "Gridded Soil Moisture Accounting", 209, false},
    {"talProjectAttribTransformCombo", "talProjAttribTransformSnyderMenuItem", "Snyder's Unit Hydrograph", 302, false},
    {"talProjectAttribTransformCombo", "talProjAttribTransformClarkMenuItem", "Clark's Unit Hydrograph", 303, true},
    {"talProjectAttribTransformCombo", "talProjAttribTransformSCSMenuItem", "SCS Unit Hydrograph", 304, false},
    {"talProjectAttribTransformCombo", "talProjAttribTransformInputOrdsMenuItem", "User-Specified Unit Hydrograph", 305, false},
    {"talProjectAttribTransformCombo", "talProjAttribTransformModClarkMenuItem", "ModClark", 306, false},
    {"talProjectAttribTransformCombo", "talProjAttribTransformKinWaveMenuItem", "Kinematic Wave", 307, false},
    {"talProjectAttribTransformCombo", "talProjAttribTransformSGraphMenuItem", "User-Specified S-Graph", 308, false},
    {"talProjectAttribBaseflowCombo", "talProjAttribBaseflowNoMenuItem", "No Baseflow", 401, false},
    {"talProjectAttribBaseflowCombo", "talProjAttribBaseflowRecessionMenuItem", "Recession", 402, true},
    {"talProjectAttribBaseflowCombo", "talProjAttribBaseflowConstMenuItem", "Constant Monthly", 403, false},
    {"talProjectAttribBaseflowCombo", "talProjAttribBaseflowSMAMenuItem", "Linear Reservoir", 404, false},
    {"talProjectAttribRoutingCombo", "talProjAttribRoutingMuskMenuItem", "Muskingum", 503, true},
    {"talProjectAttribRoutingCombo", "talProjAttribRoutingLagMenuItem", "Lag", 504, false},
    {"talProjectAttribRoutingCombo", "talProjAttribRoutingMCStdMenuItem", "Muskingum-Cunge Standard", 505, false},
    {"talProjectAttribRoutingCombo", "talProjAttribRoutingMC8MenuItem", "Muskingum-Cunge 8-point", 506, false},
    {"talProjectAttribRoutingCombo", "talProjAttribRoutingModPulsMenuItem", "Modified Puls", 507, false},
    {"talProjectAttribRoutingCombo", "talProjAttribRoutingKinWaveMenuItem", "Kinematic Wave", 508, false},
    {"precipitationOptionsMenu", "metDefaultsFreqHypothetical", "Frequency Storm", 500, false},
    {"precipitationOptionsMenu", "metDefaultsStandardStorm", "Standard Project Storm", 501, false},
    {"precipitationOptionsMenu", "metDefaultsUserGageWeights", "User Gage Weighting", 502, true},
    {"precipitationOptionsMenu", "metDefaultsInverseDistance", "Inverse Distance", 503, false},
    {"precipitationOptionsMenu", "metDefaultsUserHyetograph", "User Hyetograph", 504, false},
    {"precipitationOptionsMenu", "metDefaultsGriddedStorm", "Gridded Precipitation", 505, false},
    {"precipitationOptionsMenu", "metDefaultsNoPrecip", "No Precipitation", 506, false},
    {"precipitationOptionsMenu", "metDefaultsSCSStorm", "SCS Storm", 507, false},
    {"evapotranspirationOptionsMenu", "metDefaultsConstantMonthly", "Monthly Average", 0, false},
    {"evapotranspirationOptionsMenu", "metDefaultsNoEvapotranspiration", "No Evapotranspiration", 1, true},
};

// Any name not tested above falls through to evapotranspirationCode; the only callers pass the six
// menu names used in kMenuItems.
int DefaultAttributes::*menuField(const std::string &menu) {
    if (menu == "talProjectAttribLossCombo")
        return &DefaultAttributes::lossCode;
    if (menu == "talProjectAttribTransformCombo")
        return &DefaultAttributes::transformCode;
    if (menu == "talProjectAttribBaseflowCombo")
        return &DefaultAttributes::baseflowCode;
    if (menu == "talProjectAttribRoutingCombo")
        return &DefaultAttributes::routeCode;
    if (menu == "precipitationOptionsMenu")
        return &DefaultAttributes::precipCode;
    return &DefaultAttributes::evapotranspirationCode;
}

// A check box and the field it sets to 1 when checked or 0 when cleared.
struct Toggle {
    const char *item;
    int DefaultAttributes::*field;
};
const Toggle kToggles[] = {
    {"allowSubbasinCheck", &DefaultAttributes::enableFlowRatio},
    {"includeEvapotransCheck", &DefaultAttributes::enableEvapotranspiration},
    {"basinLocalFlowOptionsCheck", &DefaultAttributes::computeLocalFlowAtJunctions},
};

// The two radios of a pair share one field. Only the radio being turned on writes its unitSystem,
// so the partner's toggled(false) leaves the field alone.
struct Radio {
    const char *item;
    int DefaultAttributes::*field;
    int unitSystem;
};
const Radio kRadios[] = {
    {"BasinModelMetricRadio", &DefaultAttributes::basinUnitSystem, 2},
    {"BasinModelEnglishRadio", &DefaultAttributes::basinUnitSystem, 1},
    {"MetModelMetricRadio", &DefaultAttributes::metUnitSystem, 2},
    {"MetModelEnglishRadio", &DefaultAttributes::metUnitSystem, 1},
};

// The fields that the modified test compares.
int DefaultAttributes::*const kCompared[] = {
    &DefaultAttributes::lossCode,          &DefaultAttributes::transformCode,
    &DefaultAttributes::routeCode,         &DefaultAttributes::baseflowCode,
    &DefaultAttributes::basinUnitSystem,   &DefaultAttributes::metUnitSystem,
    &DefaultAttributes::precipCode,        &DefaultAttributes::evapotranspirationCode,
    &DefaultAttributes::enableFlowRatio,   &DefaultAttributes::computeLocalFlowAtJunctions,
    &DefaultAttributes::enableEvapotranspiration,
};

// These are the values used until showAttributes finds a project. Codes 200, 300, 400, 500 and 508
// are in no menu, so each menu shows its entry marked other. A unit system of 0 shows the English
// radio.
DefaultAttributes builtInAttributes() {
    DefaultAttributes a;
    a.basinUnitSystem = 0;
    a.metUnitSystem = 0;
    a.lossCode = 200;
    a.transformCode = 300;
    a.routeCode = 500;
    a.baseflowCode = 400;
    a.precipCode = 508;
    a.evapotranspirationCode = 1;
    return a;
}

// Null when the command's dialog is not this class; each handler then does nothing but still
// returns 1.
TalProjAttributesDialog *dialogOf(const plat::kit::CommandContext &c) {
    return qobject_cast<TalProjAttributesDialog *>(c.dialog);
}

// A table ended by a null entry and turned into a command dictionary at the end of the
// constructor.
const plat::kit::CommandEntry kButtons[] = {
    {"talProjectAttribOkButton",
     [](const QString &, plat::kit::CommandContext &c) {
         // OK closes only when the apply returns 0; a refused apply (for example a gridded loss
         // without ModClark) leaves the dialog open with its edits.
         if (auto *d = dialogOf(c))
             if (d->applyChanges() == 0)
                 d->close();
         return 1;
     }},
    {"talProjectAttribCancelButton",
     [](const QString &, plat::kit::CommandContext &c) {
         // Cancel closes without asking, so any unsaved edits are dropped.
         if (auto *d = dialogOf(c))
             d->close();
         return 1;
     }},
    {"talProjectAttribClose",
     [](const QString &, plat::kit::CommandContext &c) {
         // The close command asks first through closeCommand.
         if (auto *d = dialogOf(c))
             d->closeCommand();
         return 1;
     }},
    {nullptr, nullptr},
};

} // namespace

// Builds the project attributes window from "talProjectAttribDialog" of "TalDictionary", fills the
// six option menus from kMenuItems and wires every menu, check box and radio so that a user change
// writes into attributes_. showAttributes copies the project's values into attributes_ and the
// widgets; the filling_ flag keeps those programmatic changes from being written back. isModified
// compares attributes_ with the project, and applyChanges stores them, while the OK, Cancel and
// close commands and closeCommand decide whether the dialog closes. The project is held only by
// name and is looked up again each time it is needed.
TalProjAttributesDialog::TalProjAttributesDialog(QWidget *leader) : QorDialog(leader) {
    projectText_ = newTalTextitem(this, QStringLiteral("talProjAttributesProjectTxt"));
    descriptionText_ = newTalTextitem(this, QStringLiteral("talProjAttributesDescTxt"));
    loadInit(QStringLiteral("TalDictionary"), QStringLiteral("talProjectAttribDialog"));
    attributes_ = builtInAttributes();
    setDestroyOnClose(true);
    setCategoryFlags(kCategoryAll);
    // Each entry's title is shown and its item name is kept as item data, which the activated
    // handler reads back.
    for (const MenuItem &item : kMenuItems)
        if (auto *menu = qobject_cast<TalControlOptionMenu *>(findItem(QString::fromUtf8(item.menu))))
            menu->addItem(item.title, item.item);
    // QComboBox::activated fires only on user choices, not on selectName in showAttributes.
    for (const char *name : {"talProjectAttribLossCombo", "talProjectAttribTransformCombo",
                             "talProjectAttribBaseflowCombo", "talProjectAttribRoutingCombo",
                             "precipitationOptionsMenu", "evapotranspirationOptionsMenu"})
        if (auto *menu = qobject_cast<TalControlOptionMenu *>(findItem(QString::fromUtf8(name))))
            connect(menu, &QComboBox::activated, this, [this, menu](int index) {
                menuItemChosen(menu->itemData(index).toString().toStdString());
            });
    // toggled also fires when showAttributes sets the value, which is why toggleChanged checks
    // filling_.
    for (const Toggle &t : kToggles)
        if (auto *b = qobject_cast<QAbstractButton *>(findItem(QString::fromUtf8(t.item))))
            connect(b, &QAbstractButton::toggled, this,
                    [this, t](bool on) { toggleChanged(t.item, on); });
    for (const Radio &r : kRadios)
        if (auto *b = qobject_cast<QAbstractButton *>(findItem(QString::fromUtf8(r.item))))
            connect(b, &QAbstractButton::toggled, this,
                    [this, r](bool on) { toggleChanged(r.item, on); });
    if (auto *b = findItem(QStringLiteral("talAttribDescriptionButton")))
        if (auto *button = qobject_cast<QAbstractButton *>(b))
            connect(button, &QAbstractButton::clicked, this, [this] { openDescriptionEditor(); });
    commandSpace()->addDictionary(makeCommandDict(kButtons));
}

// Only the name is kept. Passing null clears it, and project() then follows whatever project is
// current.
void TalProjAttributesDialog::setProject(Project *project) {
    projectName_ = project ? project->name() : std::string();
}

// The project is looked up by name each time: the dialog never holds one that may be closed.
Project *TalProjAttributesDialog::project() const {
    // With an empty name this returns the current project. With a name set, it returns null once
    // the current project has another name.
    TalApplication *app = TalApplication::instance();
    ProjectManager *projects = app ? app->projectManager() : nullptr;
    Project *current = projects ? projects->currentProject() : nullptr;
    if (!current)
        return nullptr;
    // For example, a dialog opened for project A returns null after project B becomes current, so
    // isModified and applyChanges then ignore the project.
    return projectName_.empty() || current->name() == projectName_ ? current : nullptr;
}

void TalProjAttributesDialog::menuItemChosen(const std::string &itemName) {
    if (filling_)
        return;
    // Item names are unique, so at most one entry matches and sets its menu's field.
    for (const MenuItem &item : kMenuItems)
        if (itemName == item.item)
            attributes_.*menuField(item.menu) = item.code;
}

void TalProjAttributesDialog::toggleChanged(const std::string &itemName, bool on) {
    if (filling_)
        return;
    for (const Toggle &t : kToggles)
        if (itemName == t.item)
            attributes_.*t.field = on ? 1 : 0;
    // Turning a radio off writes nothing; its partner's toggled(true) sets the field.
    for (const Radio &r : kRadios)
        if (itemName == r.item && on)
            attributes_.*r.field = r.unitSystem;
}

void TalProjAttributesDialog::showAttributes() {
    Project *p = project();
    // filling_ stays set until the end so that the widget updates below do not write back into
    // attributes_.
    filling_ = true;
    projectText_->setText(p ? p->name() : std::string());
    projectText_->setReadOnly(true);
    projectText_->setFocusPolicy(Qt::NoFocus);
    const std::string description = p ? p->description() : std::string();
    // Setting the stored text and clearing the modified mark makes the shown description the
    // baseline that isModified compares with.
    descriptionText_->setStoredText(description);
    descriptionText_->setText(description);
    descriptionText_->setModified(0);
    descriptionText_->setCursorPosition(0);
    // Without a project, attributes_ keeps its earlier values, which are the built-ins on a first
    // open.
    if (p)
        attributes_ = p->defaultAttributes();
    const char *menus[] = {"talProjectAttribLossCombo", "talProjectAttribTransformCombo",
                           "talProjectAttribBaseflowCombo", "talProjectAttribRoutingCombo",
                           "precipitationOptionsMenu", "evapotranspirationOptionsMenu"};
    for (const char *name : menus) {
        auto *menu = qobject_cast<TalControlOptionMenu *>(findItem(QString::fromUtf8(name)));
        if (!menu)
            continue;
        const int code = attributes_.*menuField(name);
        // The item of the code, else the item marked other.
        const MenuItem *shown = nullptr;
        const MenuItem *other = nullptr;
        for (const MenuItem &item : kMenuItems) {
            if (std::string(item.menu) != name)
                continue;
            if (item.code == code)
                shown = &item;
            if (item.other)
                other = &item;
        }
        if (!shown)
            shown = other;
        if (shown)
            menu->selectName(shown->item);
        // Clears the menu's own modified mark after the programmatic selection.
        menu->setModified(false);
    }
    for (const Toggle &t : kToggles)
        setItemValue(findItem(QString::fromUtf8(t.item)), attributes_.*t.field == 1 ? "1" : "0");
    // The metric radio is on only for 2; any other value, including 0 and 1, shows English.
    setItemValue(findItem(QStringLiteral("BasinModelMetricRadio")),
                 attributes_.basinUnitSystem == 2 ? "1" : "0");
    setItemValue(findItem(QStringLiteral("BasinModelEnglishRadio")),
                 attributes_.basinUnitSystem == 2 ? "0" : "1");
    setItemValue(findItem(QStringLiteral("MetModelMetricRadio")),
                 attributes_.metUnitSystem == 2 ? "1" : "0");
    setItemValue(findItem(QStringLiteral("MetModelEnglishRadio")),
                 attributes_.metUnitSystem == 2 ? "0" : "1");
    TalApplication *app = TalApplication::instance();
    setItemValue(findItem(QStringLiteral("saveProjectToDiskCheck")),
                 app && app->saveToDisk() == 1 ? "1" : "0");
    filling_ = false;
}

void TalProjAttributesDialog::open() {
    // With no project bound yet, the dialog binds to the project current at opening; if none is
    // open, the name stays empty.
    if (projectName_.empty())
        setProject(project());
    showAttributes();
    QorDialog::open();
    // This is paired with dialogClosed in close.
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
}

void TalProjAttributesDialog::close() {
    // dialogClosed is reported only when the dialog really was open, so a second close does not
    // report again.
    const bool wasOpen = isOpen();
    QorDialog::close();
    if (wasOpen)
        if (TalApplication *app = TalApplication::instance())
            app->dialogClosed();
}

bool TalProjAttributesDialog::isModified() const {
    if (QorDialog::isModified() || descriptionText_->isModified())
        return true;
    Project *p = project();
    // With no project, the attributes are not compared, and only the widgets, the description and
    // the save-to-disk check count.
    if (p) {
        const DefaultAttributes stored = p->defaultAttributes();
        for (auto field : kCompared)
            if (attributes_.*field != stored.*field)
                return true;
    }
    TalApplication *app = TalApplication::instance();
    const auto saveToDisk = itemValue(findItem(QStringLiteral("saveProjectToDiskCheck")));
    // A change is reported only when the check box exists and its state differs from the
    // application's flag.
    return app && saveToDisk && (saveToDisk->toInt() == 1) != (app->saveToDisk() == 1);
}

int TalProjAttributesDialog::applyChanges() {
    // Nothing modified counts as applied, so OK simply closes.
    if (!isModified())
        return 0;
    Project *p = project();
    // Returns 1 without a message, and OK then leaves the dialog open.
    if (!p)
        return 1;
    TalApplication *app = TalApplication::instance();
    ProjectManager *projects = app ? app->projectManager() : nullptr;
    if (descriptionText_->isModified()) {
        const std::string text = descriptionText_->text();
        // The project manager sets the description when p is its current project and that call
        // returns 0; otherwise the text is set on the project directly.
        if (!projects || projects->currentProject() != p || projects->setProjectDescription(text) != 0)
            p->setDescription(text);
        descriptionText_->setStoredText(text);
        descriptionText_->setModified(0);
    }
    // This check comes after the description is stored. So a refusal (for example loss 207 with
    // transform 303) still keeps the new description but leaves the attributes unapplied.
    if ((attributes_.lossCode == 207 || attributes_.lossCode == 209) &&
        attributes_.transformCode != 306) {
        postMessage("Modified Clark transform method must be selected\nwhen a gridded loss "
                    "method is selected.",
                    kSeverityNote, kMessageNotice);
        return 1;
    }
    p->setDefaultAttributes(attributes_);
    const auto applyToList = itemValue(findItem(QStringLiteral("talProjectAttribApplyCheck")));
    // Only the codes and unit systems are copied into the project list's defaults. The three
    // option flags keep their list values.
    if (projects && applyToList && applyToList->toInt() == 1) {
        DefaultAttributes listDefaults = projects->defaults();
        listDefaults.basinUnitSystem = attributes_.basinUnitSystem;
        listDefaults.metUnitSystem = attributes_.metUnitSystem;
        listDefaults.lossCode = attributes_.lossCode;
        listDefaults.transformCode = attributes_.transformCode;
        listDefaults.baseflowCode = attributes_.baseflowCode;
        listDefaults.routeCode = attributes_.routeCode;
        listDefaults.precipCode = attributes_.precipCode;
        listDefaults.evapotranspirationCode = attributes_.evapotranspirationCode;
        projects->setDefaultAttributes(listDefaults);
    }
    const auto saveToDisk = itemValue(findItem(QStringLiteral("saveProjectToDiskCheck")));
    if (app && saveToDisk)
        app->setSaveToDisk(saveToDisk->toInt() == 1 ? 1 : 0);
    return 0;
}

// "Save Changes" applies (the dialog stays open when the apply is refused), "Forget Changes"
// drops the edits, "Cancel" keeps the dialog open with them.
void TalProjAttributesDialog::closeCommand() {
    // An unmodified dialog closes at once, without asking.
    if (isModified()) {
        auto confirm = plat::kit::ConfirmDialog::load(QStringLiteral("MiscDictionary"),
                                                      QStringLiteral("editConfirm"), this);
        // If the confirmation cannot be loaded, the dialog stays open.
        if (!confirm)
            return;
        confirm->setWindowTitle(QStringLiteral("Project Attributes"));
        confirm->setButtonTitle(QStringLiteral("Ok"), QStringLiteral("Save Changes"));
        confirm->setButtonTitle(QStringLiteral("Apply"), QStringLiteral("Forget Changes"));
        confirm->setButtonTitle(QStringLiteral("Cancel"), QStringLiteral("Cancel"));
        // Hiding Reset leaves three answers: Ok (Save Changes), Apply (Forget Changes) and Cancel.
        if (auto *reset = confirm->findChild<QWidget *>(QStringLiteral("Reset")))
            reset->hide();
        confirm->setLabelText(QStringLiteral("editConfirmLabel"),
                              QStringLiteral("The project attributes have changed.  Save the changes?"));
        const QString answer = confirm->run();
        confirm.reset();
        // A refused apply returns, keeping the dialog open. Apply falls through to close without
        // applying, and any other answer, including Cancel, returns.
        if (answer == QLatin1String("Ok")) {
            if (applyChanges() != 0)
                return;
        } else if (answer != QLatin1String("Apply")) {
            return;
        }
    }
    close();
}

void TalProjAttributesDialog::closeEvent(QCloseEvent *event) {
    // Ignoring the event keeps Qt from closing the window; closeCommand then closes it through
    // close() if the user agrees.
    event->ignore();
    closeCommand();
}

// Escape asks the same question as the close box instead of closing at once.
void TalProjAttributesDialog::reject() { closeCommand(); }

void TalProjAttributesDialog::openDescriptionEditor() {
    const std::string key = descriptionText_->objectName().toStdString();
    // Only one editor is kept per description item, found by its object name; if one is already
    // open, no second one is made.
    if (findOpenDialog("textEdDialog", key, 0))
        return;
    auto *editor = new TextEdDialog(this);
    editor->setTarget(descriptionText_);
    setItemValue(editor->findItem(QStringLiteral("leftLabel")),
                 QStringLiteral("Project Description :"));
    setItemValue(editor->findItem(QStringLiteral("rightLabel")), QString());
    // Takes at most the first 1024 characters of the line edit's text.
    const std::string text = descriptionText_->QLineEdit::text().left(1024).toStdString();
    // The edited text and the starting text are the same, so the editor starts with nothing
    // changed.
    editor->setEditedText(text);
    editor->setStartingText(text);
    // The editor is registered as a dependent of this dialog before it opens.
    addDependent(editor);
    editor->open();
}

} // namespace tal
