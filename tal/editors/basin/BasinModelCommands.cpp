/*
 * Forwards the basin model commands of the setup and schematic windows to the main window. The
 * table from basinModelCommands is the single source. makeBasinModelCommands registers each row's
 * name for the given window with the one runCommand handler. runCommand finds the row again by the
 * issued name and hands its main-window command to runMainWindowCommand, which posts a note
 * instead when the main window cannot take it.
 */
#include "tal/editors/basin/BasinModelCommands.h"

#include "tal/core/Messages.h"
#include "tal/widgets/MainWindowBase.h"
#include "tal/widgets/QorDialog.h"
#include "tal/widgets/TalApplication.h"

namespace tal::basined {

// Built once on first call and kept for the program's life; a null name means the row has no
// command in that window.
const std::vector<BasinModelCommand> &basinModelCommands() {
    static const std::vector<BasinModelCommand> rows{
        {"bm_mmFileOpenNew", "newBasinModel", "editBMNewMenu"},
        {"bm_mmFileOpen", "openBasinModel", "editBMOpenMenu"},
        {nullptr, "saveBasinModelAs", "editBMSaveAsMenu"},
        {nullptr, "renameBasinModel", "editBMRenameMenu"},
        {"bm_mmFileDelete", "deleteBasinModel", "editBMDeleteMenu"},
        {nullptr, "importBasinModel", "editBMImportMenu"},
        {nullptr, "basinAttributes", "editBMAttributesMenu"},
        {nullptr, "smElementList", "editBMSetupMenu"},
    };
    return rows;
}

// Any missing link from application to main window to command space, or a name the space cannot
// resolve, gives the first note. A known but disabled command gives the second. True means the
// command was issued, not that a dialog opened.
bool runMainWindowCommand(const char *mainCommand) {
    TalApplication *app = TalApplication::instance();
    QorDialog *main = app ? app->mainWindow() : nullptr;
    plat::kit::CommandSpace *space = main ? main->commandSpace() : nullptr;
    const QString name = QString::fromUtf8(mainCommand);
    if (!space || !space->resolve(name)) {
        postMessage("The basin model dialogs open from the main window, which is not open.",
                    kSeverityNote, kMessageNotice);
        return false;
    }
    if (!space->isCommandEnabled(name)) {
        postMessage("This dialog opens from the main window, where its command is not "
                    "available now.",
                    kSeverityNote, kMessageNotice);
        return false;
    }
    space->issue(name);
    return true;
}

namespace {

// Matches either window's name, so one lookup serves both dictionaries; every name in the table is
// distinct, so a name finds at most one row.
const BasinModelCommand *findCommand(const QString &name) {
    const std::string command = name.toStdString();
    for (const BasinModelCommand &c : basinModelCommands())
        if ((c.setupCommand && command == c.setupCommand) ||
            (c.schematicCommand && command == c.schematicCommand))
            return &c;
    return nullptr;
}

// Returns 1 whether or not a row was found or the command ran; a failure is told only by
// runMainWindowCommand's note.
int runCommand(const QString &name, plat::kit::CommandContext &) {
    if (const BasinModelCommand *c = findCommand(name))
        runMainWindowCommand(c->mainCommand);
    return 1;
}

} // namespace

// Each call builds a fresh dictionary; rows with no name for this window are skipped.
std::shared_ptr<plat::kit::CommandDictionary> makeBasinModelCommands(LauncherWindow window) {
    auto dictionary = std::make_shared<plat::kit::CommandDictionary>();
    for (const BasinModelCommand &c : basinModelCommands()) {
        const char *name = window == LauncherWindow::Setup ? c.setupCommand : c.schematicCommand;
        if (name)
            dictionary->add(QString::fromUtf8(name), runCommand);
    }
    return dictionary;
}

} // namespace tal::basined
