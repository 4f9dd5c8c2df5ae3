// Runs the kit's tests headless with one application and preferences in a temporary folder.
#include "platform/kit/Kit.h"
#include "platform/kit/Preferences.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

// Read by the leak checker of sanitizer builds: the system's font configuration keeps a few
// allocations for the life of the process.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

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
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    plat::kit::setPreferenceFile(QString());
    delete kit;
    return result;
}
