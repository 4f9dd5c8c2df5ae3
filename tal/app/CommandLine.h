// The program's command line: the project file, the script file and the two switches.
#pragma once

#include <string>

namespace tal {

struct CommandLine {
    std::string projectFile; // from "-p"
    std::string scriptFile;  // from "-s"; not empty means batch mode
    int splash = 1;          // 0 after "nosplash"
    int noSave = 0;          // 1 after "nosave"
};

// Reads words 1 to argc - 1 (word 0 names the program). Words that match no rule are ignored.
CommandLine readCommandLine(int argc, const char *const *argv);

} // namespace tal
