// The application object's notices, dialog count, help window and recent projects.
#include "tal/widgets/TalApplication.h"

#include "platform/kit/Preferences.h"
#include "tal/widgets/TalNotice.h"
#include "tal/widgets/talGlobal.h"

#include <QApplication>
#include <QFile>
#include <QTextBrowser>

#include <algorithm>

namespace tal {

namespace {
TalApplication *g_application = nullptr;

const char *const kPreferencesWithNoneDefault[] = {
    "Project1", "Project2", "Project3", "Project4", "SaveToDisk",
    "LossMethod", "TransformMethod", "RouteMethod", "BaseflowMethod"};
} // namespace

TalHelp::~TalHelp() { delete window_.data(); }

void TalHelp::showContents() { show("contents"); }
void TalHelp::showSearch() { show("search"); }
void TalHelp::showHelpOnHelp() { show("helponhelp"); }

void TalHelp::show(const std::string &topic) {
    lastTopic_ = topic;
    auto *browser = qobject_cast<QTextBrowser *>(window_.data());
    if (!browser) {
        browser = new QTextBrowser;
        browser->setObjectName(QStringLiteral("talHelpWindow"));
        browser->setWindowTitle(QStringLiteral("TAL Help"));
        browser->resize(520, 420);
        window_ = browser;
    }
    browser->setSource(QUrl(QStringLiteral("qrc:/help/%1.html").arg(QString::fromStdString(topic))));
    browser->show();
    browser->raise();
}

TalApplication::TalApplication() {
    g_application = this;
    setNoticeOkHook(tal::noticeDoneHook);
    setNoticeCancelHook(tal::noticeCancelHook);
    setMessageSink(this);
}

TalApplication::~TalApplication() {
    releaseMessageSink(this);
    if (g_application == this)
        g_application = nullptr;
}

TalApplication *TalApplication::instance() { return g_application; }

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
    auto *notice = new TalNotice(static_cast<plat::kit::NoticeKind>(kind),
                                 QString::fromUtf8(title), QString::fromStdString(text), false,
                                 noticeOwner_);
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
                      "TAL * Error", text);
}

void TalApplication::dialogClosed() {
    if (openDialogs_ > 0)
        --openDialogs_;
}

TalHelp &TalApplication::help() {
    if (!help_)
        help_ = std::make_unique<TalHelp>();
    return *help_;
}

void TalApplication::startup() {
    for (const char *key : kPreferencesWithNoneDefault)
        plat::kit::registerPreferenceDefault(QString::fromUtf8(key), QStringLiteral("-None-"));
    recentProjects_.clear();
    for (int i = 1; i <= 4; ++i) {
        const std::string value =
            plat::kit::preference(QStringLiteral("Project%1").arg(i)).toStdString();
        if (value.compare(0, 6, "-None-") != 0)
            recentProjects_.push_back(value);
    }
}

void TalApplication::addRecentProject(const std::string &name, int remove) {
    recentProjects_.erase(std::remove(recentProjects_.begin(), recentProjects_.end(), name),
                          recentProjects_.end());
    if (remove != 1)
        recentProjects_.insert(recentProjects_.begin(), name);
}

} // namespace tal
