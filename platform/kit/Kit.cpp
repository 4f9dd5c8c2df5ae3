// The application object, event loop, filter, timers and text measures over Qt.
#include "platform/kit/Kit.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPixmap>
#include <QScreen>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace plat::kit {

namespace {

bool isInputEvent(const QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

// One application-wide filter: the program's own filter first, then the blocked windows.
class KitFilter : public QObject {
public:
    EventFilter programFilter;
    std::vector<QPointer<QWidget>> blocked;

    bool isBlocked(const QWidget *window) const {
        return std::any_of(blocked.begin(), blocked.end(),
                           [window](const QPointer<QWidget> &w) { return w == window; });
    }

protected:
    bool eventFilter(QObject *target, QEvent *event) override {
        if (programFilter && programFilter(target, event))
            return true;
        if (!blocked.empty() && isInputEvent(event) && target->isWidgetType()) {
            const QWidget *window = static_cast<QWidget *>(target)->window();
            if (isBlocked(window))
                return true;
        }
        return false;
    }
};

KitFilter *kitFilter() {
    static KitFilter *filter = nullptr;
    if (!filter && QCoreApplication::instance()) {
        filter = new KitFilter;
        filter->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
    return filter;
}

} // namespace

QApplication *startKit(int &argc, char **argv) {
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return app;
    auto *app = new QApplication(argc, argv);
    kitFilter();
    return app;
}

int runEventLoop() { return QApplication::exec(); }

void stopEventLoop(int code) { QCoreApplication::exit(code); }

void processEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void startTimer(int ms, QObject *context, std::function<void()> fn) {
    QTimer::singleShot(ms, context, std::move(fn));
}

void destroyLater(QObject *object) {
    if (object)
        object->deleteLater();
}

void setEventFilter(EventFilter filter) {
    if (KitFilter *f = kitFilter())
        f->programFilter = std::move(filter);
}

void blockWindow(QWidget *window, bool blocked) {
    KitFilter *f = kitFilter();
    if (!f || !window)
        return;
    auto &list = f->blocked;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [window](const QPointer<QWidget> &w) { return !w || w == window; }),
               list.end());
    if (blocked)
        list.emplace_back(window);
}

bool isWindowBlocked(const QWidget *window) {
    const KitFilter *f = kitFilter();
    return f && window && f->isBlocked(window);
}

namespace {
int g_bells = 0;
}

void ringBell() {
    ++g_bells;
    QApplication::beep();
}

int bellCount() { return g_bells; }

QColor kitColor(quint16 red, quint16 green, quint16 blue) {
    return QColor::fromRgba64(red, green, blue);
}

int textWidth(const QFont &font, const QString &text) {
    return static_cast<int>(std::lround(QFontMetricsF(font).horizontalAdvance(text)));
}

int lineHeight(const QFont &font) {
    return static_cast<int>(std::lround(QFontMetricsF(font).lineSpacing()));
}

bool saveWindowImage(QWidget *window, const QString &path) {
    if (!window)
        return false;
    // On a real display the screen's own pixels of the window are taken, so the image shows
    // what the window system shows; without one the widget renders itself.
    QPixmap image;
    if (QGuiApplication::platformName() != QLatin1String("offscreen") && window->screen() &&
        window->isVisible())
        image = window->screen()->grabWindow(window->winId());
    if (image.isNull())
        image = window->grab();
    return !image.isNull() && image.save(path, "PNG");
}

} // namespace plat::kit
