// The program's one session of the graphics kit, opened on the main window before the first
// graph is drawn and closed when the application ends.
#pragma once

namespace plat::agx {
class WindowImage;
}

namespace tal {

// A toolkit window as the graphs see it: the image its native window shows.
class PageWindow {
public:
    virtual ~PageWindow() = default;
    virtual plat::agx::WindowImage* nativeWindow() = 0;
};

class AgxSession {
public:
    explicit AgxSession(PageWindow* mainWindow);
    virtual ~AgxSession();
    AgxSession(const AgxSession&) = delete;
    AgxSession& operator=(const AgxSession&) = delete;

    // Opens the kit once per program run; later calls do nothing.
    static void open();
    static bool isOpen();
    static PageWindow* mainWindow();
};

}  // namespace tal
