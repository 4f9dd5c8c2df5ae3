// Project: a named directory with lists of basin models, meteorologic models and
// control specifications, its runs, its storage file and its default attributes; and its
// project file.
#pragma once

#include "tal/core/ProjectComponent.h"
#include "tal/project/ProjectDefaults.h"
#include "tal/project/Run.h"

#include <memory>
#include <string>
#include <vector>

namespace tal {

// A model of one of the project's lists; the file lies in the project directory.
struct ModelListEntry {
    std::string name;
    std::string description;
    std::string fileName;
};

class Project : public ProjectComponent {
public:
    // Reads the project file when there is one and the run file beside it.
    Project(const std::string &name, const std::string &projectFile,
            const std::string &description, const DefaultAttributes &defaults);
    ~Project() override;

    int writeFile(const std::string &, const std::string &) override { return 0; }

    // 0, or -1 after a notice when the file cannot be written (or could not be read: a file
    // that exists but was unreadable is never replaced).
    int writeProjectFile();
    void readProjectFile();

    const std::string &projectFile() const { return projectFile_; }
    const std::string &projectDirectory() const { return directory_; }
    const std::string &defaultKstFile() const { return kstFile_; }
    void setDefaultKstFile(const std::string &path) { kstFile_ = path; }
    std::vector<ModelListEntry> &basinList() { return basins_; }
    std::vector<ModelListEntry> &metList() { return mets_; }
    std::vector<ModelListEntry> &controlList() { return controls_; }
    RunManager &runManager() { return *runs_; }
    // The run file: the project name with ".run" in the project directory.
    std::string runFile() const;

    ProjectDefaults defaultAttributes() const { return defaults_; }
    void setDefaultAttributes(const DefaultAttributes &defaults);

    // Names of the models that are open now; their descriptions reach the file when it is
    // written.
    struct OpenModel {
        std::string name;
        std::string description;
    };
    void setOpenModels(const OpenModel &basin, const OpenModel &met, const OpenModel &control);

    // 1 when the project file exists but could not be read.
    int isProjectFileUnreadable() const { return unreadable_; }

private:
    std::string projectFile_;
    std::string directory_;
    std::string kstFile_;
    std::vector<ModelListEntry> basins_, mets_, controls_;
    ProjectDefaults defaults_;
    std::unique_ptr<RunManager> runs_;
    OpenModel openBasin_, openMet_, openControl_;
    int unreadable_ = 0;
};

// The text the program writes as its version into model and project files.
std::string projectFileVersion();

} // namespace tal
