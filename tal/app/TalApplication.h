// TalApplication: the one application object. It finds and makes the projects home, keeps the
// project list, opens a project named on the command line and, in batch mode, runs the script.
#pragma once

#include <memory>
#include <string>

namespace tal {

class ProjectManager;

class TalApplication {
public:
    // Finds the projects home (TALPROJHOME from the environment, else from the preferences,
    // else the user's home directory), makes it when missing and makes it the current
    // directory.
    TalApplication();
    TalApplication(const TalApplication &) = delete;
    TalApplication &operator=(const TalApplication &) = delete;
    // Deletes the project list, which writes the projects file when it changed.
    ~TalApplication();

    static TalApplication *instance();

    void setScriptFile(const std::string &file) { scriptFile_ = file; }
    void setBatchMode(int flag) { batchMode_ = flag; }
    void setProjectFile(const std::string &file) { projectFile_ = file; }
    void setNoSave(int flag);

    // Makes the project list, opens the command-line project and, in batch mode, runs the
    // script to its end.
    void startup(int splash);

    // The status the program ends with after a batch script: the one TALExit asked for, else 0
    // when every line ran and 1 otherwise.
    int scriptStatus() const { return scriptStatus_; }

    ProjectManager *projectManager() const { return projects_.get(); }
    // The projects home as text (where "projects.tal" lies) and as the path made current.
    const std::string &projectsHomeText() const { return homeText_; }
    const std::string &projectsHomePath() const { return homePath_; }

private:
    void findProjectsHome();
    void openCommandLineProject();
    void runScript();

    std::string scriptFile_;
    std::string projectFile_;
    int batchMode_ = 0;
    int scriptStatus_ = 0;
    std::string homeText_;
    std::string homePath_;
    std::unique_ptr<ProjectManager> projects_;
};

// Registers "-None-" as the default of the stored recent projects, the save-to-disk switch and
// the default methods.
void registerPreferenceDefaults();

} // namespace tal
