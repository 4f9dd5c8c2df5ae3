// The graphics-kit session: the kit is opened once, on the main window's window device.
#include "tal/graphs/AgxSession.h"

#include "platform/draw/Agx.h"
#include "tal/core/FileReplace.h"
#include "tal/graphs/GraphPage.h"

namespace tal {

using namespace plat::agx;

namespace {
PageWindow* gMainWindow = nullptr;
int gOpened = 0;

bool writeThroughReplace(const std::string& path, const std::string& bytes, std::string* error) {
    return replaceFile(path, bytes, error);
}
}  // namespace

AgxSession::AgxSession(PageWindow* window) { gMainWindow = window; }

AgxSession::~AgxSession() {
    if (gOpened) {
        XuClose();
        gOpened = 0;
        GraphPage::forgetContextDevices();
    }
}

void AgxSession::open() {
    if (gOpened && XuSessionOpen()) return;
    // Opened before but closed since (a print job ends the kit's session when it is done):
    // open it again, and the pages take the new window context.
    if (gOpened) GraphPage::forgetContextDevices();
    gOpened = 1;
    WindowImage* handle = gMainWindow ? gMainWindow->nativeWindow() : nullptr;
    // Every file the kit writes (hard copy, exports) goes through the program's file helper.
    setFileWriter(writeThroughReplace);
    XuDeviceSelect("sel lwin;exit");
    XuOpen(handle);
    // The kit's own messages are kept quiet.
    XuMessageTypes(0, 0);
    XuMessageLevels(2, 2, 0, 0);
    XuColorTableCreate(2, 50, 3, 2, 255.0);
    XuColorTableActivate(1);
}

bool AgxSession::isOpen() { return gOpened != 0; }
PageWindow* AgxSession::mainWindow() { return gMainWindow; }

}  // namespace tal
