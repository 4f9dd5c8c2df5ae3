// The splash window and its timer.
#include "tal/app/SplashWindow.h"

#include "platform/kit/Kit.h"
#include "tal/widgets/ProgramVersion.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace tal {

namespace {

// Centres on the primary screen's available area, so a 440 by 200 window on a 1920 by 1080 area
// moves to 739, 439; with no primary screen it stays where it is.
void centreOnScreen(QWidget *window) {
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
}

} // namespace

int SplashTimer::deliver() {
    if (target_)
        target_->expire();
    // The QPointer is null once the splash is destroyed, so a late timer does nothing yet still
    // reports the event as handled.
    return 1;
}

SplashWindow::SplashWindow(QWidget *leader) : QorDialog(leader) {
    loadInit(QStringLiteral("TalDictionary"), QStringLiteral("SplashDialog"));
    setItemValue(findItem(QStringLiteral("VersionLabel")),
                 QString::fromStdString("Version: " + shortVersionText()));
    setWindowFlag(Qt::FramelessWindowHint, true);
    setMinimumSize(440, 200);
    // Sizing must come before centring, which reads the window's final width and height.
    adjustSize();
    centreOnScreen(this);
}

void SplashWindow::setExpiry(Expiry expiry) {
    expiry_ = std::move(expiry);
    open();
    plat::kit::blockWindow(this, true);
}

void SplashWindow::expire() {
    if (expired_)
        return;
    // The flag is set before the expiry runs, so a timer that fires during it returns at once.
    expired_ = true;
    if (expiry_)
        expiry_(this);
}

bool SplashWindow::event(QEvent *event) {
    // Each drawing posts a timer; the first to fire ends the splash and the others find it
    // expired or gone.
    if (event->type() == QEvent::Paint && !expired_) {
        ++timersPosted_;
        // The lambda's shared pointer keeps the timer object alive until it fires, after this
        // method returns.
        auto timer = std::make_shared<SplashTimer>(this);
        plat::kit::startTimer(kShowMilliseconds, this, [timer] { timer->deliver(); });
    }
    return QorDialog::event(event);
}

void splashExpired(SplashWindow *splash) {
    if (!splash)
        return;
    QWidget *window = splash->windowToOpen();
    if (window) {
        centreOnScreen(window);
        if (auto *dialog = qobject_cast<QorDialog *>(window))
            dialog->open();
        else
            window->show();
    }
    // The deletion is deferred because this runs inside the splash's own expire call.
    splash->close();
    plat::kit::destroyLater(splash);
}

} // namespace tal
