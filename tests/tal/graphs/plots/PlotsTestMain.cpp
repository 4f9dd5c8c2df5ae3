// Runs the result plot tests headless (unless a display is asked for) with one application.
#include "tal/widgets/TalApplication.h"
#include "tests/platform/kit/KitTestRun.h"

extern "C" const char *__lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

int main(int argc, char **argv) {
    return kit_test::runKitTests(argc, argv, [] {
        tal::TalApplication app;
        return RUN_ALL_TESTS();
    });
}
