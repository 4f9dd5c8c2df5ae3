// ProjectManager: the list of known projects in "projects.tal", the defaults of new projects,
// and the one open project.
#pragma once

#include "tal/project/Project.h"
#include "tal/project/ProjectDefaults.h"

#include <memory>
#include <string>
#include <vector>

namespace tal {

struct ProjectListEntry {
    std::string name;
    std::string description;
    std::string projectFile; // full path of the project's ".tal" file
};

class ProjectManager;

// Registers with its manager when made and leaves when destroyed.
class ProjectManagerObserver {
public:
    explicit ProjectManagerObserver(ProjectManager *manager);
    ProjectManagerObserver(const ProjectManagerObserver &) = delete;
    ProjectManagerObserver &operator=(const ProjectManagerObserver &) = delete;
    virtual ~ProjectManagerObserver();

    virtual void projectOpened(Project &project) {}
    virtual void projectRenaming(Project &project) {}
    virtual void projectRenameFinished(Project &project) {}
    virtual void projectClosed(Project &project) {}
    virtual void projectDeleted(Project &project) {}
    virtual void defaultAttributesChanged(const ProjectDefaults &defaults) {}

private:
    friend class ProjectManager;
    ProjectManager *manager_;
};

class ProjectManager {
public:
    // Reads "projects.tal" of the projects home directory, if there is one.
    explicit ProjectManager(const std::string &projectsHome);
    ProjectManager(const ProjectManager &) = delete;
    ProjectManager &operator=(const ProjectManager &) = delete;
    // Writes the list when it changed, then closes the open project.
    ~ProjectManager();

    void setDefaultAttributes(const DefaultAttributes &defaults);
    void setNoSave(int flag) { noSave_ = flag; }
    Project *openProject(const std::string &name);
    Project *createProject(const std::string &name, const std::string &directory,
                           const std::string &description);
    int isUniqueName(const std::string &name) const;
    int addCurrentProject();
    int removeFromList(const std::string &name);
    void closeProject();
    int setProjectDescription(const std::string &text);
    // 0, or -1 after a notice; a projects file that exists but could not be read is kept.
    int writeProjectsFile();

    void addListener(ProjectManagerObserver *observer);
    void removeListener(ProjectManagerObserver *observer);

    Project *currentProject() const { return current_.get(); }
    const std::vector<ProjectListEntry> &entries() const { return entries_; }
    const ProjectDefaults &defaults() const { return defaults_; }
    const std::string &projectsFile() const { return projectsFile_; }
    int isModified() const { return modified_; }
    int isProjectsFileUnreadable() const { return unreadable_; }

private:
    void readProjectsFile();
    ProjectListEntry *findEntry(const std::string &name);
    int checkProjectFileAccess(const std::string &path);

    std::unique_ptr<Project> current_;
    ProjectDefaults defaults_;
    std::string projectsFile_;
    int modified_ = 0;
    int noSave_ = 0;
    int unreadable_ = 0;
    std::vector<ProjectListEntry> entries_;
    std::vector<ProjectManagerObserver *> listeners_;
};

} // namespace tal
