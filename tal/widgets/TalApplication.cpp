// The application object: the projects home, notices, dialog count, help window, recent
// projects and default methods.
#include "tal/widgets/TalApplication.h"

#include "platform/kit/Kit.h"
#include "platform/kit/Preferences.h"
#include "platform/text/Text.h"
#include "tal/basin/DefaultAttributes.h"
#include "tal/core/SeriesNames.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/MainWindowBase.h"
#include "tal/widgets/TalNotice.h"
#include "tal/widgets/talGlobal.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace tal {

namespace {
// Set by the constructor; the destructor clears it only while it still points to that application.
TalApplication *g_application = nullptr;

// Preference keys whose default is "-None-".
const char *const kPreferencesWithNoneDefault[] = {
    "Project1", "Project2", "Project3", "Project4", "SaveToDisk",
    "LossMethod", "TransformMethod", "RouteMethod", "BaseflowMethod"};
} // namespace

void registerPreferenceDefaults() {
    for (const char *key : kPreferencesWithNoneDefault)
        plat::kit::registerPreferenceDefault(QString::fromUtf8(key), QStringLiteral("-None-"));
}

// The help window has no parent, so nothing else deletes it. If it is already gone, the QPointer
// is null and the delete does nothing.
TalHelp::~TalHelp() { delete window_.data(); }

void TalHelp::showContents() { show("contents"); }
void TalHelp::showSearch() { show("search"); }
void TalHelp::showHelpOnHelp() { show("helponhelp"); }

// The window is built on the first call and reused after that. Each call points the browser at
// qrc:/help/<topic>.html and raises the window.
void TalHelp::show(const std::string &topic) {
    lastTopic_ = topic;
    if (!window_) {
        // A window of its own: titled, with the page and a Close button (Escape closes too),
        // so that it can be closed under any window manager.
        auto *window = new QWidget(nullptr, Qt::Window);
        window->setObjectName(QStringLiteral("talHelpWindow"));
        window->setWindowTitle(QStringLiteral("TAL Help"));
        auto *layout = new QVBoxLayout(window);
        auto *browser = new QTextBrowser(window);
        browser->setObjectName(QStringLiteral("talHelpText"));
        browser->setAccessibleName(QStringLiteral("Help text"));
        layout->addWidget(browser);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        auto *close = new QPushButton(QStringLiteral("Close"), window);
        close->setObjectName(QStringLiteral("talClose"));
        QObject::connect(close, &QPushButton::clicked, window, &QWidget::close);
        buttons->addWidget(close);
        layout->addLayout(buttons);
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
        QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
        window->resize(520, 460);
        window_ = window;
    }
    if (auto *browser = window_->findChild<QTextBrowser *>(QStringLiteral("talHelpText")))
        browser->setSource(
            QUrl(QStringLiteral("qrc:/help/%1.html").arg(QString::fromStdString(topic))));
    window_->show();
    window_->raise();
    window_->activateWindow();
}

// Sets the notice hooks and the projects home before it takes over as message sink.
TalApplication::TalApplication() : defaults_(std::make_unique<DefaultAttributes>()) {
    g_application = this;
    setNoticeOkHook(tal::noticeDoneHook);
    setNoticeCancelHook(tal::noticeCancelHook);
    findProjectsHome();
    // Notices are windows: without a window system (batch mode) the message facility keeps
    // writing them to the standard error stream.
    if (QApplication::instance()) {
        setMessageSink(this);
        sinkRegistered_ = true;
    }
}

// The owner and main-window pointers are dropped before the project list is deleted, so nothing
// reaches them while the list shuts down.
TalApplication::~TalApplication() {
    noticeOwner_ = nullptr;
    if (sinkRegistered_)
        releaseMessageSink(this);
    mainWindow_ = nullptr;
    mainWindowWidget_ = nullptr;
    projects_.reset();
    help_.reset();
    if (g_application == this)
        g_application = nullptr;
}

TalApplication *TalApplication::instance() { return g_application; }

// Example: TALPROJHOME=" /data/p " is trimmed to "/data/p". If neither the environment nor the
// preference gives a value, HOME is used, or "/" when HOME is unset or empty.
void TalApplication::findProjectsHome() {
    // The environment wins over a stored preference of the same name.
    std::string home;
    if (const char *value = std::getenv("TALPROJHOME"))
        home = value;
    else
        home = plat::kit::preference(QStringLiteral("TALPROJHOME")).toStdString();
    home = plat::text::trim(home);
    if (home.empty()) {
        const char *user = std::getenv("HOME");
        home = plat::text::trim(user && *user ? user : "/");
    }
    homeText_ = home;
    homePath_ = home;
    // One level only; a folder that is there, or that we may not look into, is left as it
    // is. Any other failure leaves the program in the root folder, and then the text that
    // names the projects home says so too: the projects file is looked for where the program
    // really is.
    if (::mkdir(homePath_.c_str(), 0700) != 0 && errno != EEXIST && errno != EACCES)
        homePath_ = "/";
    // If changing to the folder fails, the program falls back to "/". A failure to enter "/"
    // itself is not handled.
    if (::chdir(homePath_.c_str()) != 0 && homePath_ != "/") {
        homePath_ = "/";
        (void)::chdir("/");
    }
    // The projects-home text is overwritten with the path actually used, so a fallback to "/"
    // shows in it.
    homeText_ = homePath_;
    setProjectsHomeDirectory(homeText_);
}

// mainWindowWidget_ becomes null when the window is destroyed, so the raw mainWindow_ is never
// returned after that.
MainWindowBase *TalApplication::mainWindow() const {
    return mainWindowWidget_ ? mainWindow_ : nullptr;
}

void TalApplication::setMainWindow(MainWindowBase *window) {
    mainWindow_ = window;
    mainWindowWidget_ = window;
}

// Starts from the built-in defaults and copies only the unit system and the four method codes.
DefaultAttributes TalApplication::defaultAttributes() const {
    DefaultAttributes attributes;
    attributes.basinUnitSystem = defaults_->basinUnitSystem;
    attributes.lossCode = defaults_->lossCode;
    attributes.transformCode = defaults_->transformCode;
    attributes.routeCode = defaults_->routeCode;
    attributes.baseflowCode = defaults_->baseflowCode;
    return attributes;
}

void TalApplication::setDefaultMethods(const DefaultAttributes &attributes) {
    defaults_->basinUnitSystem = attributes.basinUnitSystem;
    defaults_->lossCode = attributes.lossCode;
    defaults_->transformCode = attributes.transformCode;
    defaults_->routeCode = attributes.routeCode;
    defaults_->baseflowCode = attributes.baseflowCode;
}

void TalApplication::readRecentProjects(bool includeFourth) {
    const int last = includeFourth ? 4 : 3;
    for (int i = 1; i <= last; ++i) {
        const std::string value =
            plat::kit::preference(QStringLiteral("Project%1").arg(i)).toStdString();
        // The "-None-" check is a prefix test on the untrimmed value. A value with leading spaces
        // is therefore trimmed and listed.
        if (value.compare(0, 6, "-None-") == 0)
            continue;
        // A project is listed once, wherever it was named first (the command line or an
        // earlier entry).
        const std::string name = plat::text::trim(value);
        // Example: Project1="a" and Project2=" a " give one entry, "a". Names already in the list,
        // such as one from the command line, are also skipped.
        if (!name.empty() &&
            std::find(recentProjects_.begin(), recentProjects_.end(), name) == recentProjects_.end())
            recentProjects_.push_back(name);
    }
}

// Example: the list {b,a} with addRecentProject("a",0) becomes {a,b}. With remove 1 it becomes
// {b}.
void TalApplication::addRecentProject(const std::string &name, int remove) {
    recentProjects_.erase(std::remove(recentProjects_.begin(), recentProjects_.end(), name),
                          recentProjects_.end());
    if (remove != 1)
        recentProjects_.insert(recentProjects_.begin(), name);
    if (MainWindowBase *window = mainWindow())
        window->updateRecentProjects();
}

// A null window only clears the owner. Otherwise, only visible notices named InfoNotice,
// WarningNotice or CriticalNotice are moved over the new owner.
void TalApplication::setNoticeOwner(QWidget *window) {
    noticeOwner_ = window;
    if (!window)
        return;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *notice = qobject_cast<TalNotice *>(w);
        if (!notice || !notice->isVisible())
            continue;
        const QString name = notice->objectName();
        if (name == QLatin1String("InfoNotice") || name == QLatin1String("WarningNotice") ||
            name == QLatin1String("CriticalNotice")) {
            notice->placeOver(window);
            notice->show();
            notice->raise();
        }
    }
}

TalNotice *TalApplication::openNotice(int kind, const char *name, const char *title,
                                      const std::string &text) {
    const QString shown = QString::fromStdString(text);
    // Any visible TalNotice with the same text counts as a duplicate, whatever its name or kind.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *open = qobject_cast<TalNotice *>(w))
            if (open->isVisible() && open->text() == shown)
                return open;
    // The notice is parented to the current owner and given the application's OK and Cancel hooks.
    auto *notice = new TalNotice(static_cast<plat::kit::NoticeKind>(kind),
                                 QString::fromUtf8(title), shown, false, noticeOwner_);
    notice->setObjectName(QString::fromUtf8(name));
    notice->setOkHook(okHook_);
    notice->setCancelHook(cancelHook_);
    notice->open();
    return notice;
}

TalNotice *TalApplication::openInformation(const std::string &text) {
    return openNotice(static_cast<int>(plat::kit::NoticeKind::Information), "InfoNotice",
                      "TAL * Information", text);
}

TalNotice *TalApplication::openWarning(const std::string &text) {
    return openNotice(static_cast<int>(plat::kit::NoticeKind::Warning), "WarningNotice",
                      "TAL * Warning", text);
}

TalNotice *TalApplication::openCriticalError(const std::string &text) {
    return openNotice(static_cast<int>(plat::kit::NoticeKind::Critical), "CriticalNotice",
                      "TAL * Critical Error", text);
}

// The count never goes below zero, even when closes outnumber opens.
void TalApplication::dialogClosed() {
    if (openDialogs_ > 0)
        --openDialogs_;
}

// The help window object is made on first use.
TalHelp &TalApplication::help() {
    if (!help_)
        help_ = std::make_unique<TalHelp>();
    return *help_;
}

// Stops the event loop with status 0.
void TalApplication::quit() { plat::kit::stopEventLoop(0); }

// Returns null when there is no application, no project manager or no current project.
Project *programProject() {
    TalApplication *app = TalApplication::instance();
    ProjectManager *projects = app ? app->projectManager() : nullptr;
    return projects ? projects->currentProject() : nullptr;
}

} // namespace tal
