// Runs the kit's tests headless with one application and preferences in a temporary folder.
#include "KitTestRun.h"

// Read by the leak checker of sanitizer builds: the system's font configuration keeps a few
// allocations for the life of the process.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char **argv) {
    return kit_test::runKitTests(argc, argv, [] { return RUN_ALL_TESTS(); });
}
