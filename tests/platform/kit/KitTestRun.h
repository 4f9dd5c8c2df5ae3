// Runs a GUI test program headless (unless a display is asked for) with one application and
// preferences in a temporary folder; shared by the test mains of the kit and of the widgets.
#pragma once

#include "platform/kit/Kit.h"
#include "platform/kit/Preferences.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kit_test {

// The headless platform reports every window operation it lacks; those lines say nothing.
inline void quietHandler(QtMsgType type, const QMessageLogContext &context,
                         const QString &message) {
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    qt_message_output(type, context, message);
}

// Starts the kit, then runs the tests through runTests (which calls RUN_ALL_TESTS, inside
// whatever it has to set up around them) and answers its result.
template <class RunTests> int runKitTests(int argc, char **argv, RunTests runTests) {
    qInstallMessageHandler(quietHandler);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication *kit = plat::kit::startKit(argc, argv);
    QTemporaryDir preferences;
    plat::kit::setPreferenceFile(preferences.filePath(QStringLiteral("tal.ini")));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = runTests();
    plat::kit::setPreferenceFile(QString());
    delete kit;
    return result;
}

} // namespace kit_test
