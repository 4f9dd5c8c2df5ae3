// TalApplication: the program's one application object. Every window reaches it through
// TalApplication::instance: the project list, the main window, the save-to-disk flag, the
// projects home, the default methods of new models, the recent projects, the notices with
// their owner and hooks, the help window and the count of open dialogs. Its start-up (the
// project list, the command-line project, the main window or the batch script) is built with
// the program in tal/app; everything the dialogs use is here.
#pragma once

#include "tal/core/Messages.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tal {

struct DefaultAttributes;
class MainWindowBase;
class Project;
class ProjectManager;
class TalNotice;

// Model kinds by their category bit.
enum class ModelKind { Basin = 16, Met = 8, Control = 4 };

// What the program-wide save-changes check needs of the current project. The project layer
// answers it; tests give a fake. Save operations return 0 when the model was written.
class ProjectAccess {
public:
    virtual ~ProjectAccess() = default;
    // Whether the project's own models of the mask (not their dialogs) hold unsaved changes.
    virtual bool isModelModified(int mask) const = 0;
    virtual int save() = 0;
    virtual int saveBasinModel() = 0;
    virtual int saveMetModel() = 0;
    virtual int saveControlSpecs() = 0;
    virtual int saveGageData() = 0;
    // The current model of a kind ("" when none), the file of a listed model ("" when the
    // list has no model of that name), the project's directory.
    virtual std::string currentModelName(ModelKind kind) const = 0;
    virtual std::string modelFileName(ModelKind kind, const std::string &name) const = 0;
    virtual std::string projectDirectory() const = 0;
    virtual void deleteModel(ModelKind kind, const std::string &name) = 0;
};

// The help window: the help pages compiled into the program, opened at a topic.
class TalHelp {
public:
    ~TalHelp();
    void showContents();
    void showSearch();
    void showHelpOnHelp();
    // The topic opened last ("contents", "search", "helponhelp"); "" before any.
    std::string lastTopic() const { return lastTopic_; }
    QWidget *window() const { return window_; }

private:
    void show(const std::string &topic);
    std::string lastTopic_;
    QPointer<QWidget> window_;
};

// Registers "-None-" as the default of the stored recent projects, the save-to-disk switch and
// the default methods.
void registerPreferenceDefaults();

class TalApplication : public MessageSink {
public:
    // Finds the projects home (TALPROJHOME from the environment, else from the preferences,
    // else the user's home folder), makes it when missing and makes it the current folder.
    // With a window system running it also becomes the message facility's notice sink
    // (without one, as in batch mode, notices stay on the standard error stream).
    TalApplication();
    // Forgets the notice owner, releases the sink, forgets the main window, then deletes the
    // project list (which writes the projects file when it changed).
    ~TalApplication() override;
    TalApplication(const TalApplication &) = delete;
    TalApplication &operator=(const TalApplication &) = delete;

    // The application, or null when none is made.
    static TalApplication *instance();

    // ---- the command line ----
    void setScriptFile(const std::string &file) { scriptFile_ = file; }
    const std::string &scriptFile() const { return scriptFile_; }
    void setBatchMode(int flag) { batchMode_ = flag; }
    int batchMode() const { return batchMode_; }
    void setProjectFile(const std::string &file) { projectFile_ = file; }
    const std::string &projectFile() const { return projectFile_; }
    // Keeps the flag and hands it to the project list: with it set no project file is written.
    void setNoSave(int flag);
    int noSave() const { return noSave_; }

    // ---- start-up and shut-down (built with the program, tal/app) ----
    // Makes the project list, opens the command-line project, reads the recent projects and
    // the save-to-disk flag; in batch mode runs the script to its end; otherwise makes the
    // main window and shows the splash (splash 1) or the main window.
    void startup(int splash);
    // The status the program ends with after a batch script: the one TALExit asked for, else 0
    // when every line ran and 1 otherwise.
    int scriptStatus() const { return scriptStatus_; }
    // Stops the event loop, so that the program goes on to its shut-down.
    void quit();

    // ---- what the windows read ----
    ProjectManager *projectManager() const { return projects_.get(); }
    MainWindowBase *mainWindow() const;
    void setMainWindow(MainWindowBase *window);
    // The projects home as text (where "projects.tal" lies) and as the path made current.
    const std::string &projectsHomeText() const { return homeText_; }
    const std::string &projectsHome() const { return homePath_; }

    int saveToDisk() const { return saveToDisk_; }
    void setSaveToDisk(int flag) { saveToDisk_ = flag ? 1 : 0; }
    int unitSystem() const { return unitSystem_; }
    void setUnitSystem(int unitSystem) { unitSystem_ = unitSystem; }
    // The built-in defaults with the basin unit system and the four default methods replaced
    // by the application's.
    DefaultAttributes defaultAttributes() const;
    // Takes the basin unit system and the default loss, transform, route and baseflow methods.
    void setDefaultMethods(const DefaultAttributes &attributes);
    void setDefaultAttributes(const DefaultAttributes &attributes) { setDefaultMethods(attributes); }

    // ---- recent projects ----
    // Reads "Project1" to "Project3", and "Project4" too when includeFourth is set, appending
    // every value that does not begin with "-None-".
    void readRecentProjects(bool includeFourth);
    const std::vector<std::string> &recentProjects() const { return recentProjects_; }
    // Removes the name (exact comparison), then puts it first unless remove is 1; the main
    // window rebuilds its recent-project entries.
    void addRecentProject(const std::string &name, int remove);

    // ---- notices ----
    // Notices appear over the owner window; with a window, open notices are moved over it.
    void setNoticeOwner(QWidget *window);
    QWidget *noticeOwner() const { return noticeOwner_; }

    // Hooks run by the OK and the Cancel button of the application's notices.
    using NoticeHook = std::function<int()>;
    void setNoticeOkHook(NoticeHook hook) { okHook_ = std::move(hook); }
    void setNoticeCancelHook(NoticeHook hook) { cancelHook_ = std::move(hook); }
    const NoticeHook &noticeOkHook() const { return okHook_; }
    const NoticeHook &noticeCancelHook() const { return cancelHook_; }

    // "InfoNotice", "WarningNotice" and "CriticalNotice" windows, opened over the owner. A text
    // that an open notice already shows is not shown twice (the result is then that notice).
    TalNotice *openInformation(const std::string &text);
    TalNotice *openWarning(const std::string &text);
    TalNotice *openCriticalError(const std::string &text);
    void showInformation(const std::string &text) override { openInformation(text); }
    void showWarning(const std::string &text) override { openWarning(text); }
    void showCriticalError(const std::string &text) override { openCriticalError(text); }

    // ---- dialogs and help ----
    void dialogOpened() { ++openDialogs_; }
    void dialogClosed();
    int openDialogCount() const { return openDialogs_; }

    ProjectAccess *currentProject() const { return project_; }
    void setCurrentProject(ProjectAccess *project) { project_ = project; }

    TalHelp &help();

private:
    TalNotice *openNotice(int kind, const char *name, const char *title, const std::string &text);
    void findProjectsHome();
    // Start-up's steps (tal/app).
    void openCommandLineProject(bool &accepted);
    void runScript();

    // Owned; made by the start-up, where the project list is a complete type.
    std::unique_ptr<ProjectManager, void (*)(ProjectManager *)> projects_{nullptr, nullptr};
    QPointer<QWidget> mainWindowWidget_;
    MainWindowBase *mainWindow_ = nullptr;
    std::string scriptFile_;
    int batchMode_ = 0;
    std::string projectFile_;
    int noSave_ = 0;
    int scriptStatus_ = 0;
    std::unique_ptr<DefaultAttributes> defaults_;
    int saveToDisk_ = 0;
    int unitSystem_ = 0;
    std::string homeText_;
    std::string homePath_;
    std::vector<std::string> recentProjects_;
    bool sinkRegistered_ = false;
    QPointer<QWidget> noticeOwner_;
    NoticeHook okHook_;
    NoticeHook cancelHook_;
    int openDialogs_ = 0;
    ProjectAccess *project_ = nullptr;
    std::unique_ptr<TalHelp> help_;
};

// The project open in the program (the application's project manager's current one); null
// without an application or an open project. Windows look it up on every use.
Project *programProject();

} // namespace tal
