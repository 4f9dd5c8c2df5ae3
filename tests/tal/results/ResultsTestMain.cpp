// The result window tests run inside one application object; without a display named they
// run headless (test discovery starts the program without the tests' environment).
#include <QApplication>

#include <gtest/gtest.h>

// Read by the leak checker of sanitizer builds: the system's font configuration and, on a
// display with a session bus, the bus library keep a few allocations for the life of the
// process, as in the other window test programs.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
