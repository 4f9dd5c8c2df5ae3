// The table of makers of the main window's dialogs that the editors open.
#include "tal/editors/met/MetWindowOpeners.h"

#include "tal/widgets/QorDialog.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/talGlobal.h"

#include <map>

namespace tal {

namespace {

// A function-local static, so the table exists on first use, whatever order start-up code installs
// makers in.
std::map<std::string, EditorDialogMaker> &makers() {
    static std::map<std::string, EditorDialogMaker> table;
    return table;
}

// Null until installGageChooserMaker runs. Until then openGageChooser returns null.
GageChooserMaker &gageChooserMaker() {
    static GageChooserMaker maker = nullptr;
    return maker;
}

} // namespace

void installGageChooserMaker(GageChooserMaker maker) { gageChooserMaker() = maker; }

QorDialog *openGageChooser(QWidget *over, TalTextitem *target, int gageType) {
    // There is one chooser per target. The key is the target's object name, or " " without a
    // target, so asking again for the same target raises the chooser already open.
    const std::string key = target ? target->objectName().toStdString() : std::string(" ");
    if (QorDialog *open = findOpenDialog("gageSelectionListDialog", key, 0))
        return open;
    if (!gageChooserMaker())
        return nullptr;
    QorDialog *dialog = gageChooserMaker()(over, target, gageType);
    if (!dialog)
        return nullptr;
    dialog->setInstanceKey(key);
    dialog->open();
    return dialog;
}

void installEditorDialogMaker(const std::string &dialogName, EditorDialogMaker maker) {
    // A null maker erases the entry, so hasEditorDialogMaker then reports false for that name.
    if (maker)
        makers()[dialogName] = maker;
    else
        makers().erase(dialogName);
}

bool hasEditorDialogMaker(const std::string &dialogName) {
    return makers().count(dialogName) != 0;
}

QorDialog *openEditorDialog(const std::string &dialogName, const std::string &instanceKey,
                            QWidget *over) {
    if (QorDialog *open = findOpenDialog(dialogName, instanceKey, 0))
        return open;
    auto found = makers().find(dialogName);
    if (found == makers().end())
        return nullptr;
    QorDialog *dialog = found->second(over);
    if (!dialog)
        return nullptr;
    dialog->setInstanceKey(instanceKey);
    dialog->open();
    return dialog;
}

} // namespace tal
