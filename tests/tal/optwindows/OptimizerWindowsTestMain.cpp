// Runs the optimisation window tests headless (unless a display is asked for) with
// preferences in a temporary folder.
#include "tests/platform/kit/KitTestRun.h"

extern "C" const char *__lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

int main(int argc, char **argv) {
    return kit_test::runKitTests(argc, argv, [] { return RUN_ALL_TESTS(); });
}
