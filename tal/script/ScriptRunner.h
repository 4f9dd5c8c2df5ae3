// ScriptRunner: runs a batch script line by line in the embedded Python interpreter, with the
// commands of the TalScript module working on the script project manager's current project.
#pragma once

#include <string>

namespace tal {

class ProjectManager;

// The project list that every script command works on; set before a script runs.
void setScriptProjectManager(ProjectManager *manager);
ProjectManager *scriptProjectManager();

class ScriptRunner {
public:
    ScriptRunner() = default;
    ScriptRunner(const ScriptRunner &) = delete;
    ScriptRunner &operator=(const ScriptRunner &) = delete;

    void setScriptFile(const std::string &fileName) { scriptFile_ = fileName; }
    const std::string &scriptFile() const { return scriptFile_; }

    // 0 when every line ran (or the script asked to end with TALExit), -1 otherwise.
    int run();

    // Set when a line ended the script on purpose (TALExit, or Python's own exit): the
    // status it asked the program to end with.
    bool exitRequested() const { return exitRequested_; }
    int exitStatus() const { return exitStatus_; }

private:
    int runScript();

    std::string scriptFile_;
    bool exitRequested_ = false;
    int exitStatus_ = 0;
};

} // namespace tal
