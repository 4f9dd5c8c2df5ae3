// The application, its event loop, timers, deferred destruction, the event filter, blocked
// windows, colours and text measures of the GUI kit.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

class QApplication;
class QEvent;
class QObject;
class QWidget;

namespace plat::kit {

// Makes the one QApplication unless there is one already. argc and argv must outlive it.
QApplication *startKit(int &argc, char **argv);
// Runs the event loop until stopEventLoop; returns the code given there.
int runEventLoop();
void stopEventLoop(int code = 0);
// Handles what is waiting (posted events, timers due, deferred destructions) without blocking.
// Tests use it in place of a running loop.
void processEvents();

// Calls fn once after ms milliseconds from the event loop; nothing happens when context is
// destroyed first.
void startTimer(int ms, QObject *context, std::function<void()> fn);

// Destroys the object once the event that is being handled has returned.
void destroyLater(QObject *object);

// The program's event filter sees every event first; answering true swallows it.
using EventFilter = std::function<bool(QObject *target, QEvent *event)>;
void setEventFilter(EventFilter filter);

// A blocked window receives no mouse or keyboard input (it still draws) until unblocked.
void blockWindow(QWidget *window, bool blocked);
bool isWindowBlocked(const QWidget *window);

// The window the user is working in: the active modal window or the active window, else
// (under a window manager that gives no window the focus, or with the pointer elsewhere) the
// window last activated or, failing that, the one last shown that is still shown. Null when
// there is none.
QWidget *windowInUse();

// Sounds the bell (a refused key); counted so that tests can see it.
void ringBell();
int bellCount();

// Colours are given on the kit's 16-bit scale per component.
QColor kitColor(quint16 red, quint16 green, quint16 blue);

// Width of a text and height of a line in whole pixels, rounded to the nearest.
int textWidth(const QFont &font, const QString &text);
int lineHeight(const QFont &font);

// Renders a window as it is on screen into a PNG file. False when it cannot be written.
bool saveWindowImage(QWidget *window, const QString &path);

} // namespace plat::kit
