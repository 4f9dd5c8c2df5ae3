// The least of the application object that the dialog layer needs: the notices and their
// owner and hooks, the count of open dialogs, the current project as the dirty check sees it,
// the help window and the recent projects kept in the preferences.
#pragma once

#include "tal/core/Messages.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tal {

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

class TalApplication : public MessageSink {
public:
    // The one application object; registers itself as the message facility's notice sink.
    TalApplication();
    ~TalApplication() override;
    TalApplication(const TalApplication &) = delete;
    TalApplication &operator=(const TalApplication &) = delete;

    // The application, or null when none is made.
    static TalApplication *instance();

    // Notices appear over the owner window; with a window, open notices are moved over it.
    void setNoticeOwner(QWidget *window);
    QWidget *noticeOwner() const { return noticeOwner_; }

    // Hooks run by the OK and the Cancel button of the application's notices.
    using NoticeHook = std::function<int()>;
    void setNoticeOkHook(NoticeHook hook) { okHook_ = std::move(hook); }
    void setNoticeCancelHook(NoticeHook hook) { cancelHook_ = std::move(hook); }
    const NoticeHook &noticeOkHook() const { return okHook_; }
    const NoticeHook &noticeCancelHook() const { return cancelHook_; }

    // "InfoNotice", "WarningNotice" and "CriticalNotice" windows, opened over the owner.
    TalNotice *openInformation(const std::string &text);
    TalNotice *openWarning(const std::string &text);
    TalNotice *openCriticalError(const std::string &text);
    void showInformation(const std::string &text) override { openInformation(text); }
    void showWarning(const std::string &text) override { openWarning(text); }
    void showCriticalError(const std::string &text) override { openCriticalError(text); }

    void dialogOpened() { ++openDialogs_; }
    void dialogClosed();
    int openDialogCount() const { return openDialogs_; }

    ProjectAccess *currentProject() const { return project_; }
    void setCurrentProject(ProjectAccess *project) { project_ = project; }

    TalHelp &help();

    // Registers "-None-" as the default of the program's preferences and reads the recent
    // projects "Project1" to "Project4".
    void startup();
    const std::vector<std::string> &recentProjects() const { return recentProjects_; }
    // Removes the name (exact comparison), then puts it first unless remove is 1.
    void addRecentProject(const std::string &name, int remove);

private:
    TalNotice *openNotice(int kind, const char *name, const char *title, const std::string &text);

    QPointer<QWidget> noticeOwner_;
    NoticeHook okHook_;
    NoticeHook cancelHook_;
    int openDialogs_ = 0;
    ProjectAccess *project_ = nullptr;
    std::unique_ptr<TalHelp> help_;
    std::vector<std::string> recentProjects_;
};

} // namespace tal
