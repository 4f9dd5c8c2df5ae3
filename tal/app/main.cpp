// The program entry: reads the command line, makes the application and either runs a batch
// script to its end or starts the windows and their event loop.
#include "platform/kit/Kit.h"
#include "tal/app/CommandLine.h"
#include "tal/graphs/AgxSession.h"
#include "tal/widgets/TalApplication.h"

#include <QApplication>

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

int runBatch(const tal::CommandLine &line, const std::string &projectFile) {
    const std::string scriptFile = fromStartDirectory(line.scriptFile);
    tal::TalApplication application;
    application.setScriptFile(scriptFile);
    application.setBatchMode(1);
    application.setProjectFile(projectFile);
    application.startup(line.splash);
    application.setNoSave(line.noSave);
    return application.scriptStatus();
}

int runWindows(int argc, char **argv, const tal::CommandLine &line,
               const std::string &projectFile) {
    QApplication *kit = plat::kit::startKit(argc, argv);
    // The program ends when the main window closes, not when the splash goes.
    QApplication::setQuitOnLastWindowClosed(false);
    int status = 0;
    {
        tal::TalApplication application;
        application.setScriptFile("");
        application.setBatchMode(0);
        application.setProjectFile(projectFile);
        application.startup(line.splash);
        application.setNoSave(line.noSave);
        // The graphics kit's one session: opened by the first graph, closed when the program
        // ends, before the project list goes.
        tal::AgxSession graphics(nullptr);
        status = plat::kit::runEventLoop();
    }
    delete kit;
    return status;
}

} // namespace

int main(int argc, char **argv) {
    tal::registerPreferenceDefaults();
    const tal::CommandLine line = tal::readCommandLine(argc, argv);
    const std::string projectFile = fromStartDirectory(line.projectFile);
    if (!line.scriptFile.empty())
        return runBatch(line, projectFile);
    return runWindows(argc, argv, line, projectFile);
}
