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
    plat::kit::startKit(argc, argv);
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
    return result;
}
