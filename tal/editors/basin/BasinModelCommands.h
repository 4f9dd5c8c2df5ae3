// The basin model commands that the basin setup window and the schematic window share, each
// under its own name in each window: new, open, save as, rename, delete and import of the basin
// model, its attributes and the basin setup window. They are the main window's commands of the
// same effect (its unsaved-changes question, then its dialog), so every window asks and opens
// alike. When the main window cannot open the dialog the command says why.
#pragma once

#include "platform/kit/Commands.h"
#include "tal/editors/basin/MethodLaunchers.h"

#include <memory>
#include <string>
#include <vector>

namespace tal::basined {

struct BasinModelCommand {
    const char *setupCommand;     // null: not in the setup window
    const char *schematicCommand; // null: not in the schematic window
    const char *mainCommand;      // the main window's command that does the work
};

const std::vector<BasinModelCommand> &basinModelCommands();

// Issues the main window's command; false, with a note saying why, when it cannot.
bool runMainWindowCommand(const char *mainCommand);

// The window's basin model commands.
std::shared_ptr<plat::kit::CommandDictionary> makeBasinModelCommands(LauncherWindow window);

} // namespace tal::basined
