/*
 * Dialog that edits a basin's description, map and grid-cell file names, its default loss-rate,
 * transform, routing and baseflow method codes, its unit system and its flow-ratio and local-flow
 * switches. open remembers the current basin by name and copies its defaults into defaults_,
 * filling unset codes from the program's defaults, then selects the menu entries whose codes
 * match. Menu choices pass through chooseEntry and change only defaults_; isModified compares the
 * dialog against the basin, and apply writes the differences back, with ok closing only after a
 * successful apply. Buttons are bound by item name to the command table, and each file chooser is
 * created once and reused.
 */
#include "tal/editors/basin/BasinAttributes.h"

#include "tal/basin/BasinManager.h"
#include "tal/editors/basin/EditorSupport.h"
#include "tal/project/Project.h"
#include "tal/widgets/LayoutItems.h"
#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalOptionMenu.h"
#include "tal/widgets/TalTextitem.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>

namespace tal::basined {

namespace {

// Layout items the dialog loads by name from BasinDictionary.
const LayoutItemDeclaration kItems{
    {"BasinDictionary", "basinAttributesDialog", "basinAttribNameText", "QLineEdit"},
    {"BasinDictionary", "basinAttributesDialog", "basinAttribDescText", "QLineEdit"},
    {"BasinDictionary", "basinAttributesDialog", "basinAttribMapFileText", "QLineEdit"},
    {"BasinDictionary", "basinAttributesDialog", "basinAttribCellFileText", "QLineEdit"},
    {"BasinDictionary", "basinAttributesDialog", "basinAttribLossRateOptionMenu", "TalControlOptionMenu"},
    {"BasinDictionary", "basinAttributesDialog", "basinAttribTransformOptionMenu", "TalControlOptionMenu"},
    {"BasinDictionary", "basinAttributesDialog", "basinAttribRoutingOptionMenu", "TalControlOptionMenu"},
    {"BasinDictionary", "basinAttributesDialog", "basinAttribBaseflowOptionMenu", "TalControlOptionMenu"},
    {"BasinDictionary", "basinAttributesDialog", "radioEnglish", "QRadioButton"},
    {"BasinDictionary", "basinAttributesDialog", "radioSI", "QRadioButton"},
    {"BasinDictionary", "basinAttributesDialog", "flowRatiosOptionsCheck", "QCheckBox"},
    {"BasinDictionary", "basinAttributesDialog", "localFlowOptionsCheck", "QCheckBox"},
};

// One option-menu entry: the menu that holds it, its entry name, the title shown and the method
// code stored in the defaults.
struct Entry {
    const char *menu;
    const char *entry;
    const char *title;
    int code;
};
// Titles repeat across menus ("Kinematic Wave" for transform and routing), but entry names differ,
// and open and chooseEntry match on entry name and code, never on title.
const Entry kEntries[] = {
    {"basinAttribLossRateOptionMenu", "basinAttribLossNoMenuItem", "No Loss Rate", 201},
    {"basinAttribLossRateOptionMenu", "basinAttribLossICMenuItem", "Initial/Constant", 203},
    {"basinAttribLossRateOptionMenu", "basinAttribLossSCSMenuItem", "SCS Curve Number", 204},
    {"basinAttribLossRateOptionMenu", "basinAttribLossGAMenuItem", "Green and Ampt", 205},
    {"basinAttribLossRateOptionMenu", "basinAttribLossDCMenuItem", "Deficit/Constant", 206},
    {"basinAttribLossRateOptionMenu", "basinAttribLossGriddedSCSMenuItem", "Gridded SCS Curve Number", 207},
    {"basinAttribLossRateOptionMenu", "basinAttribLossSMAMenuItem", "Soil Moisture Accounting", 208},
    {"basinAttribLossRateOptionMenu", "basinAttribLossGriddedSMAMenuItem", "Gridded Soil Moisture Accounting", 209},
    {"basinAttribTransformOptionMenu", "basinAttribTransformSnyderMenuItem", "Snyder UH", 302},
    {"basinAttribTransformOptionMenu", "basinAttribTransformClarkMenuItem", "Clark UH", 303},
    {"basinAttribTransformOptionMenu", "basinAttribTransformSCSMenuItem", "SCS UH", 304},
    {"basinAttribTransformOptionMenu", "basinAttribTransformInputOrdsMenuItem", "User-Specified UH", 305},
    {"basinAttribTransformOptionMenu", "basinAttribTransformModClarkMenuItem", "ModClark", 306},
    {"basinAttribTransformOptionMenu", "basinAttribTransformKinWaveMenuItem", "Kinematic Wave", 307},
    {"basinAttribTransformOptionMenu", "basinAttribTransformSGraphMenuItem", "User-Specified S-Graph", 308},
    {"basinAttribRoutingOptionMenu", "basinAttribRoutingNoneMenuItem", "No Routing", 501},
    {"basinAttribRoutingOptionMenu", "basinAttribRoutingMuskMenuItem", "Muskingum", 503},
    {"basinAttribRoutingOptionMenu", "basinAttribRoutingLagMenuItem", "Lag", 504},
    {"basinAttribRoutingOptionMenu", "basinAttribRoutingMCStdMenuItem", "Muskingum-Cunge Standard", 505},
    {"basinAttribRoutingOptionMenu", "basinAttribRoutingMC8MenuItem", "Muskingum-Cunge 8-Point", 506},
    {"basinAttribRoutingOptionMenu", "basinAttribRoutingModPulsMenuItem", "Modified Puls", 507},
    {"basinAttribRoutingOptionMenu", "basinAttribRoutingKinWaveMenuItem", "Kinematic Wave", 508},
    {"basinAttribBaseflowOptionMenu", "basinAttribBaseflowNoMenuItem", "No Baseflow", 401},
    {"basinAttribBaseflowOptionMenu", "basinAttribBaseflowRecessionMenuItem", "Recession", 402},
    {"basinAttribBaseflowOptionMenu", "basinAttribBaseflowConstMenuItem", "Constant Monthly", 403},
    {"basinAttribBaseflowOptionMenu", "basinAttribBaseflowSMAMenuItem", "Linear Reservoir", 404},
};

// Any menu name other than the first three falls to baseflowCode.
int DefaultAttributes::*field(const std::string &menu) {
    if (menu == "basinAttribLossRateOptionMenu")
        return &DefaultAttributes::lossCode;
    if (menu == "basinAttribTransformOptionMenu")
        return &DefaultAttributes::transformCode;
    if (menu == "basinAttribRoutingOptionMenu")
        return &DefaultAttributes::routeCode;
    return &DefaultAttributes::baseflowCode;
}

// Null when the context's dialog is not a BasinAttributesDialog, so each command checks before
// using it.
BasinAttributesDialog *attributesOf(const plat::kit::CommandContext &context) {
    return qobject_cast<BasinAttributesDialog *>(context.dialog);
}

// Each handler returns 1 whether or not the dialog was found; the table ends at the null entry.
const plat::kit::CommandEntry kCommands[] = {
    {"basinAttribOKButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = attributesOf(c))
             d->ok();
         return 1;
     }},
    {"basinAttribCancelButton",
     [](const QString &, plat::kit::CommandContext &c) {
         // Cancel closes without applying; the next open reloads defaults_ from the basin, so
         // unapplied menu choices are lost.
         if (auto *d = attributesOf(c))
             d->close();
         return 1;
     }},
    {"basinAttribHelpButton",
     [](const QString &, plat::kit::CommandContext &) {
         if (TalApplication *app = TalApplication::instance())
             app->help().showContents();
         return 1;
     }},
    {"basinAttribDescButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = attributesOf(c))
             openDescriptionEditor(d, asTalTextitem(d->findItem(QStringLiteral("basinAttribDescText"))),
                                   "Basin Description :");
         return 1;
     }},
    {"basinAttribMapFileSelectButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = attributesOf(c))
             d->chooseFile(0);
         return 1;
     }},
    {"basinAttribCellFileSelectButton",
     [](const QString &, plat::kit::CommandContext &c) {
         if (auto *d = attributesOf(c))
             d->chooseFile(1);
         return 1;
     }},
    {nullptr, nullptr},
};

// An item with no value counts as unchecked; only the value "1" is checked.
bool checked(QWidget *item) { return QorDialog::itemValue(item).value_or(QStringLiteral("0")) == QLatin1String("1"); }

} // namespace

BasinAttributesDialog::BasinAttributesDialog(QWidget *leader) : QorDialog(leader) {
    nameText_ = newTalTextitem(this, QStringLiteral("basinAttribNameText"));
    descText_ = newTalTextitem(this, QStringLiteral("basinAttribDescText"));
    mapText_ = newTalTextitem(this, QStringLiteral("basinAttribMapFileText"));
    cellText_ = newTalTextitem(this, QStringLiteral("basinAttribCellFileText"));
    auto *message = newTalTextitem(this, QStringLiteral("messageText"));
    for (const char *menu : {"basinAttribLossRateOptionMenu", "basinAttribTransformOptionMenu",
                             "basinAttribRoutingOptionMenu", "basinAttribBaseflowOptionMenu"})
        newTalControlOptionMenu(this, QString::fromUtf8(menu));
    loadInit(QStringLiteral("BasinDictionary"), QStringLiteral("basinAttributesDialog"));
    setObjectName(QStringLiteral("basinAttributesDialog"));
    setDestroyOnClose(true);
    setCategoryFlags(kCategoryBasin);
    message->setupAsMessageArea();
    nameText_->setReadOnly(true);
    nameText_->setFocusPolicy(Qt::NoFocus);
    descText_->setFieldIndex(0);
    mapText_->setFieldIndex(1);
    cellText_->setFieldIndex(2);
    // Entries are added in table order; a menu not found is skipped.
    for (const Entry &e : kEntries)
        if (auto *menu = qobject_cast<TalControlOptionMenu *>(findItem(QString::fromUtf8(e.menu))))
            menu->addItem(e.title, e.entry);
    for (const char *name : {"basinAttribLossRateOptionMenu", "basinAttribTransformOptionMenu",
                             "basinAttribRoutingOptionMenu", "basinAttribBaseflowOptionMenu"})
        if (auto *menu = qobject_cast<TalControlOptionMenu *>(findItem(QString::fromUtf8(name))))
            connect(menu, &QComboBox::activated, this, [this, menu](int index) {
                chooseEntry(menu->itemData(index).toString().toStdString());
            });
    commandSpace()->addDictionary(makeCommandDict(kCommands));
    commandSpace()->bindItems();
}

// The basin is looked up by the name saved in open, so apply acts on the basin that was current
// then, and gets null if it no longer exists.
BasinManager *BasinAttributesDialog::basin() const { return basinNamed(basinName_); }

void BasinAttributesDialog::open() {
    BasinManager *b = currentBasin();
    // With no current basin the name is empty, the texts are blank and defaults_ keeps its earlier
    // codes.
    basinName_ = b ? b->name() : std::string();
    if (b)
        defaults_ = b->defaults();
    showText(nameText_, b ? b->name() : std::string());
    showText(descText_, b ? b->description() : std::string());
    showText(mapText_, b ? b->mapFileName() : std::string());
    showText(cellText_, b ? b->gridCellFileName() : std::string());
    TalApplication *app = TalApplication::instance();
    const DefaultAttributes program = app ? app->defaultAttributes() : DefaultAttributes{};
    // A code equal to its family's unset value or to 0 takes the program's code: a basin lossCode
    // of 200 becomes the program's lossCode.
    for (auto [member, unset] : {std::pair{&DefaultAttributes::lossCode, 200},
                                 std::pair{&DefaultAttributes::transformCode, 300},
                                 std::pair{&DefaultAttributes::routeCode, 500},
                                 std::pair{&DefaultAttributes::baseflowCode, 400}})
        if (defaults_.*member == unset || defaults_.*member == 0)
            defaults_.*member = program.*member;
    for (const char *name : {"basinAttribLossRateOptionMenu", "basinAttribTransformOptionMenu",
                             "basinAttribRoutingOptionMenu", "basinAttribBaseflowOptionMenu"}) {
        auto *menu = qobject_cast<TalControlOptionMenu *>(findItem(QString::fromUtf8(name)));
        if (!menu)
            continue;
        // The selection is cleared first, so a code with no entry leaves nothing selected;
        // clearing modified keeps the shown defaults from counting as an edit.
        menu->setCurrentIndex(-1);
        for (const Entry &e : kEntries)
            if (std::string(e.menu) == name && e.code == defaults_.*field(name))
                menu->selectName(e.entry);
        menu->setModified(false);
    }
    // SI is checked when unitSystem() returns 2 and English otherwise.
    const bool metric = unitSystem() == 2;
    setItemValue(findItem(QStringLiteral("radioSI")), metric ? "1" : "0");
    setItemValue(findItem(QStringLiteral("radioEnglish")), metric ? "0" : "1");
    // Each switch is checked only when a basin exists and its switch is 1.
    setItemValue(findItem(QStringLiteral("flowRatiosOptionsCheck")), b && b->flowRatioSwitch() == 1 ? "1" : "0");
    setItemValue(findItem(QStringLiteral("localFlowOptionsCheck")), b && b->localFlowSwitch() == 1 ? "1" : "0");
    QorDialog::open();
    countOpened();
}

void BasinAttributesDialog::close() {
    const bool wasOpen = isOpen();
    // Open file choosers are deleted later rather than at once.
    for (auto &chooser : choosers_)
        if (chooser)
            chooser->deleteLater();
    QorDialog::close();
    // countClosed runs only for a dialog that was open, so it pairs with countOpened in open.
    if (wasOpen)
        countClosed();
}

// Every entry with that name sets the code in its menu's field; an unknown name changes nothing.
void BasinAttributesDialog::chooseEntry(const std::string &entry) {
    for (const Entry &e : kEntries)
        if (entry == e.entry)
            defaults_.*field(e.menu) = e.code;
}

// With no basin the result is false once the dialog items and the three texts are unmodified.
bool BasinAttributesDialog::isModified() const {
    if (QorDialog::isModified() || descText_->isModified() || mapText_->isModified() ||
        cellText_->isModified())
        return true;
    BasinManager *b = basin();
    if (!b)
        return false;
    const DefaultAttributes &own = b->defaults();
    if (defaults_.lossCode != own.lossCode || defaults_.transformCode != own.transformCode ||
        defaults_.routeCode != own.routeCode || defaults_.baseflowCode != own.baseflowCode ||
        defaults_.basinUnitSystem != own.basinUnitSystem)
        return true;
    if (checked(findItem(QStringLiteral("radioSI"))) != (b->unitSystem() == 2))
        return true;
    return checked(findItem(QStringLiteral("flowRatiosOptionsCheck"))) != (b->flowRatioSwitch() == 1) ||
           checked(findItem(QStringLiteral("localFlowOptionsCheck"))) != (b->localFlowSwitch() == 1);
}

// 0 when there is nothing to apply or all was applied; -1 without a basin or on a conflicting
// choice, which keeps the dialog open because ok closes only on 0.
int BasinAttributesDialog::apply() {
    if (!isModified())
        return 0;
    BasinManager *b = basin();
    if (!b)
        return -1;
    // Gridded SCS loss (207) needs the ModClark transform (306); otherwise nothing is written.
    if (defaults_.lossCode == 207 && defaults_.transformCode != 306) {
        note("Modified Clark Transform Method must be selected\nwhen Gridded SCS Curve Loss Method is selected.");
        return -1;
    }
    bool files = false;
    // Each modified text is written and then accepted, so it no longer counts as modified; the
    // description goes to the project, not the basin.
    if (descText_->isModified()) {
        if (Project *project = currentProject())
            project->setBasinModelDescription(fieldText(descText_));
        acceptText(descText_);
        files = true;
    }
    if (mapText_->isModified()) {
        b->setMapFileName(fieldText(mapText_));
        acceptText(mapText_);
        files = true;
    }
    if (cellText_->isModified()) {
        b->setGridCellFileName(fieldText(cellText_));
        acceptText(cellText_);
        files = true;
    }
    // The defaults are written with the basin's current switches, so the checkboxes below decide
    // the switches on their own.
    DefaultAttributes written = defaults_;
    written.enableFlowRatio = b->flowRatioSwitch();
    written.computeLocalFlowAtJunctions = b->localFlowSwitch();
    b->setDefaultAttributes(written);
    b->setUnitSystem(checked(findItem(QStringLiteral("radioSI"))) ? 2 : 1);
    const int ratios = checked(findItem(QStringLiteral("flowRatiosOptionsCheck"))) ? 1 : 0;
    // The flow-ratio switch is set only when it changes, the local-flow switch every time.
    if (ratios != b->flowRatioSwitch())
        b->setEnableFlowRatio(ratios);
    b->setComputeLocalFlow(checked(findItem(QStringLiteral("localFlowOptionsCheck"))) ? 1 : 0);
    // Only text changes mark the model dirty here.
    if (files)
        b->setModelDirty(1);
    // Reloading from the basin makes isModified compare against what was actually stored.
    defaults_ = b->defaults();
    return 0;
}

void BasinAttributesDialog::ok() {
    if (apply() == 0)
        close();
}

void BasinAttributesDialog::chooseFile(int which) {
    // Any nonzero which uses the grid-cell chooser slot.
    QPointer<QFileDialog> &chooser = choosers_[which == 0 ? 0 : 1];
    if (!chooser) {
        chooser = new QFileDialog(this, which == 0 ? QStringLiteral("Basin Map Files")
                                                   : QStringLiteral("Grid Cell Files"));
        chooser->setFileMode(QFileDialog::ExistingFile);
        chooser->setOption(QFileDialog::DontUseNativeDialog);
        if (which == 0)
            chooser->setNameFilter(QStringLiteral("Map Files (*.map)"));
        connect(chooser, &QFileDialog::fileSelected, this, [this, which](const QString &path) {
            fileChosen(which, QDir::toNativeSeparators(path).toStdString());
        });
    }
    // A reused chooser is centred and shown again, keeping its connection from creation.
    centreOver(chooser, this);
    chooser->show();
    chooser->raise();
}

void BasinAttributesDialog::fileChosen(int which, const std::string &path) {
    TalTextitem *item = which == 0 ? mapText_ : cellText_;
    item->setText(path);
    // Choosing the stored path again clears the modified mark instead of setting it.
    item->setModified(path != item->storedText() ? 1 : 0);
}

} // namespace tal::basined
