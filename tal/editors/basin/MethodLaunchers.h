// The launchers of the method editors: one command per method (and per element kind edited as
// a set), bound under one name in the basin setup window and another in the schematic window.
// A launcher lists the current basin model's elements that the editor would show; with none it
// posts its note and opens nothing, else it raises the open editor or opens a new one. A
// launcher whose editor the program does not have stays greyed.
#pragma once

#include "platform/kit/Commands.h"

#include <memory>
#include <string>
#include <vector>

namespace tal::basined {

enum class LauncherWindow { Setup, Schematic };

struct Launcher {
    const char *setupCommand;
    const char *schematicCommand; // null: the setup window's only
    // What the editor shows: 0 all elements of `kind` (0 every element), 1 subbasins (1 and 9),
    // 2 subbasins with the loss `code`, 3 with the transform, 4 reaches with the routing,
    // 5 subbasins with the baseflow;
    // -1 nothing asked.
    int ask;
    int kind;
    int code;
    const char *note;
    const char *editor;
};

const std::vector<Launcher> &launchers();
const Launcher *findLauncher(const std::string &command);

// The elements a launcher asks for, by name in basin order.
std::vector<std::string> launcherElements(const Launcher &launcher);

// Runs a launcher, as its command does.
void launchMethodEditor(const Launcher &launcher, QWidget *from);

// The window's launcher commands.
std::shared_ptr<plat::kit::CommandDictionary> makeLauncherCommands(LauncherWindow window);
// Greys the launchers whose editor the program does not have.
void updateLauncherStates(plat::kit::CommandSpace &space, LauncherWindow window);

} // namespace tal::basined
