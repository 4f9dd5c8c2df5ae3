// Runs the dialog tests with one application object, headless unless a display is asked for,
// and with preferences in a temporary folder.
#include "WidgetsTestSupport.h"

#include "tests/platform/kit/KitTestRun.h"

namespace widgets_test {
namespace {
tal::TalApplication *g_app = nullptr;
}
tal::TalApplication &application() { return *g_app; }
} // namespace widgets_test

// Read by the leak checker of sanitizer builds: the system's font configuration keeps a few
// allocations for the life of the process, and so does the session bus of a real display.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

int main(int argc, char **argv) {
    return kit_test::runKitTests(argc, argv, [] {
        tal::TalApplication app;
        widgets_test::g_app = &app;
        const int result = RUN_ALL_TESTS();
        widgets_test::g_app = nullptr;
        return result;
    });
}
