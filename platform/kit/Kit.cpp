// The application object, event loop, filter, timers and text measures over Qt.
#include "platform/kit/Kit.h"

#include "platform/kit/Accessible.h"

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

// Pop-ups, tips and the desktop place themselves; every other window is the user's.
bool isOrdinaryWindow(const QWidget *window) {
    const Qt::WindowType type = window->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}

// The window manager's frame around a window: null until the window has been mapped.
QMargins frameOf(const QWidget *window) {
    const QRect inner = window->geometry(), outer = window->frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

// A window is first shown inside the free area of its screen, title bar and all, whatever
// the window manager does with a place outside it.
void placeOnScreenFirstTime(QWidget *window) {
    static const char *const kPlaced = "platKitPlaced";
    if (!isOrdinaryWindow(window) || window->property(kPlaced).toBool())
        return;
    window->setProperty(kPlaced, true);
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // A window nobody placed is placed here, centred over the window in use (or the screen):
    // a window manager that would otherwise let the user place it by hand, or put it in a
    // corner, shows it where the user is working.
    if (!window->testAttribute(Qt::WA_Moved)) {
        QWidget *over = windowInUse();
        const QRect around = over && over != window && over->isVisible() && !over->isMinimized()
                                 ? over->frameGeometry()
                                 : area;
        window->move(around.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    // The frame is known once a window has been mapped; before that the window manager's
    // title bar is allowed for with the frame sizes of a window already shown.
    QMargins frame = frameOf(window);
    if (frame.isNull())
        for (QWidget *other : QApplication::topLevelWidgets())
            if (other != window && other->isVisible() && !frameOf(other).isNull()) {
                frame = frameOf(other);
                break;
            }
    const int widest = area.width() - frame.left() - frame.right();
    const int tallest = area.height() - frame.top() - frame.bottom();
    QSize size = window->size();
    if (size.width() > widest || size.height() > tallest)
        window->resize(std::min(size.width(), widest), std::min(size.height(), tallest));
    size = window->size();
    const QRect inner = window->geometry();
    const int left = std::clamp(inner.left(), area.left() + frame.left(),
                                std::max(area.left() + frame.left(),
                                         area.right() - frame.right() - size.width() + 1));
    const int top = std::clamp(inner.top(), area.top() + frame.top(),
                               std::max(area.top() + frame.top(),
                                        area.bottom() - frame.bottom() - size.height() + 1));
    if (left != inner.left() || top != inner.top())
        window->setGeometry(left, top, size.width(), size.height());
}

// One application-wide filter: the program's own filter first, then the blocked windows.
class KitFilter : public QObject {
public:
    EventFilter programFilter;
    std::vector<QPointer<QWidget>> blocked;
    QPointer<QWidget> lastActive;
    QPointer<QWidget> lastShown;

    bool isBlocked(const QWidget *window) const {
        return std::any_of(blocked.begin(), blocked.end(),
                           [window](const QPointer<QWidget> &w) { return w == window; });
    }

protected:
    bool eventFilter(QObject *target, QEvent *event) override {
        if ((event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) &&
            target->isWidgetType() && static_cast<QWidget *>(target)->isWindow()) {
            auto *window = static_cast<QWidget *>(target);
            const bool ordinary = isOrdinaryWindow(window);
            if (event->type() == QEvent::Show) {
                placeOnScreenFirstTime(window);
                if (ordinary)
                    lastShown = window;
            } else if (ordinary) {
                lastActive = window;
            }
        }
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
    installAccessibleInterfaces();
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

QWidget *windowInUse() {
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    const KitFilter *f = kitFilter();
    if (!f)
        return nullptr;
    if (f->lastActive && f->lastActive->isVisible())
        return f->lastActive;
    if (f->lastShown && f->lastShown->isVisible())
        return f->lastShown;
    return nullptr;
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
