// The main window's commands: one table binds each menu entry and button of the main window to
// what it does. The windows that a command opens are listed in one table of window commands;
// a row without a maker is a window that is not built yet, and its command stays disabled.
// Building such a window means writing its maker and naming it in its row.
#pragma once

#include "platform/kit/Commands.h"

#include <memory>

namespace tal {

class QorDialog;
class TalMainDialog;

// What a command asks before it opens its window.
enum class ChangeCheck {
    None,
    AllCategories, // every category, the project's own label
    BasinModel,    // when a basin model is open: its dialogs and the model
    MetModel,      // when a meteorologic model is open: its dialogs and the model
    Qor1Import,    // basin, meteorologic, control and run dialogs, the project's own label
};

// Makes (does not open) the window of a command for the main window.
using WindowMaker = QorDialog *(*)(TalMainDialog &main);

struct WindowCommand {
    const char *command;
    ChangeCheck check;
    const char *dialogName; // open-or-raise looks for an open dialog of this name and key
    const char *instanceKey;
    bool needsProject;
    WindowMaker make; // null: the window does not exist yet
};

// The table of window commands, ended by a row whose command is null.
const WindowCommand *windowCommands();
const WindowCommand *findWindowCommand(const QString &command);

// The dictionary of every main-window command.
std::shared_ptr<plat::kit::CommandDictionary> makeMainCommandDictionary();

// Whether a command can be issued now (its window exists; a project is open when it needs one).
bool isMainCommandAvailable(const TalMainDialog &main, const QString &command);

// The names of the commands that need a current project.
bool commandNeedsProject(const QString &command);

// The View menu's element submenus of the result windows ("viewElementSummary",
// "viewTimeSeriesTable", "viewElementGraph", "viewFlowStageGraph"): each lists the open basin
// model's elements when it is shown.
void installResultsMenus(TalMainDialog &main);

} // namespace tal
