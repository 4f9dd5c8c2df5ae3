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
    // Copies the current project to another name or directory and makes the copy current.
    // 0, or -1 when nothing was copied (the current project stays as it was).
    int saveProjectAs(const std::string &name, const std::string &directory,
                      const std::string &description);
    // Moves the current project to a new name and directory: 0, or a negative value (the
    // project keeps its old files when a copy failed).
    int renameProject(const std::string &newName, const std::string &newDirectory,
                      const std::string &newDescription);
    // Forgets the current project; with either flag its files go too (its own storage file and
    // catalogue with includeKst). 0, or the count of failed deletes; -1 without a project.
    int deleteProject(int deleteFlag, int includeKst);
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
    // Changed by a call since the file was read or written; a list that only needs its
    // missing file created is modified but not edited.
    int isEdited() const { return edited_; }
    int isProjectsFileUnreadable() const { return unreadable_; }

private:
    void readProjectsFile();
    void markEdited();
    ProjectListEntry *findEntry(const std::string &name);
    int checkProjectFileAccess(const std::string &path);

    std::unique_ptr<Project> current_;
    ProjectDefaults defaults_;
    std::string projectsFile_;
    int modified_ = 0;
    int edited_ = 0;
    int noSave_ = 0;
    int unreadable_ = 0;
    std::vector<ProjectListEntry> entries_;
    std::vector<ProjectManagerObserver *> listeners_;
};

} // namespace tal
