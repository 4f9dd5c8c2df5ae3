// The program entry: reads the command line, makes the application and runs a batch script.
#include "tal/app/CommandLine.h"
#include "tal/widgets/TalApplication.h"

#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// The application moves into the projects home before it opens anything, so files named on
// the command line are taken from where the program was started.
std::string fromStartDirectory(const std::string &path) {
    if (path.empty() || path.front() == '/')
        return path;
    char buffer[4096];
    if (!::getcwd(buffer, sizeof buffer))
        return path;
    return std::string(buffer) + "/" + path;
}

} // namespace

int main(int argc, char **argv) {
    tal::registerPreferenceDefaults();
    const tal::CommandLine line = tal::readCommandLine(argc, argv);
    if (line.scriptFile.empty()) {
        std::cerr << "tal: only batch mode exists yet: give a script file with -s <file>\n";
        return 2;
    }
    const std::string scriptFile = fromStartDirectory(line.scriptFile);
    const std::string projectFile = fromStartDirectory(line.projectFile);

    int status = 0;
    {
        tal::TalApplication application;
        application.setScriptFile(scriptFile);
        application.setBatchMode(1);
        application.setProjectFile(projectFile);
        application.startup(line.splash);
        application.setNoSave(line.noSave);
        status = application.scriptStatus();
    }
    return status;
}
