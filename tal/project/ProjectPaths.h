// Names of files that project, run and project-list files point at.
#pragma once

#include <string>

namespace tal {

// True for a plain file name of the project directory: not empty, no directory separator, no
// drive, not "." or "..". Names read from files must pass this before they are opened, written
// or deleted, so a file can never steer the program outside its project directory.
bool isBareFileName(const std::string &name);

} // namespace tal
