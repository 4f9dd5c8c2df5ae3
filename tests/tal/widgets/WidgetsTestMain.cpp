// Runs the dialog tests with one application object, headless unless a display is asked for,
// and with preferences in a temporary folder.
#include "WidgetsTestSupport.h"

#include "platform/kit/Preferences.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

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

namespace {
// The headless platform reports every window operation it lacks; those lines say nothing.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    qt_message_output(type, context, message);
}
} // namespace

int main(int argc, char **argv) {
    qInstallMessageHandler(quietHandler);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication *kit = plat::kit::startKit(argc, argv);
    QTemporaryDir preferences;
    plat::kit::setPreferenceFile(preferences.filePath(QStringLiteral("tal.ini")));
    int result = 0;
    {
        tal::TalApplication app;
        widgets_test::g_app = &app;
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
        widgets_test::g_app = nullptr;
    }
    plat::kit::setPreferenceFile(QString());
    delete kit;
    return result;
}
