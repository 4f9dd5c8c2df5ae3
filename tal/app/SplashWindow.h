// SplashWindow: the window that shows the program's name and version while the program starts;
// five seconds after it first shows, it closes and opens the main window. It takes no input.
#pragma once

#include "tal/widgets/QorDialog.h"

#include <QPointer>

#include <functional>

namespace tal {

class SplashWindow;

// The timed event of the splash: runs the splash's expiry when delivered, and nothing when the
// splash is gone or has expired already.
class SplashTimer {
public:
    explicit SplashTimer(SplashWindow *target) : target_(target) {}
    // 1: the event is handled.
    int deliver();

private:
    QPointer<SplashWindow> target_;
};

class SplashWindow : public QorDialog {
    Q_OBJECT
public:
    static constexpr int kShowMilliseconds = 5000;

    // Loads "SplashDialog" of "TalDictionary", shows the version, centres itself.
    explicit SplashWindow(QWidget *leader = nullptr);

    using Expiry = std::function<void(SplashWindow *)>;
    // Keeps the expiry, opens the window and blocks its input.
    void setExpiry(Expiry expiry);
    void setWindowToOpen(QWidget *window) { windowToOpen_ = window; }
    QWidget *windowToOpen() const { return windowToOpen_; }

    // Runs the expiry once; later calls do nothing.
    void expire();
    bool hasExpired() const { return expired_; }
    // Timers posted so far (one for each time the window was drawn).
    int timersPosted() const { return timersPosted_; }

protected:
    bool event(QEvent *event) override;

private:
    Expiry expiry_;
    QPointer<QWidget> windowToOpen_;
    bool expired_ = false;
    int timersPosted_ = 0;
};

// The expiry that start-up installs: the splash closes and goes; the main window opens.
void splashExpired(SplashWindow *splash);

} // namespace tal
