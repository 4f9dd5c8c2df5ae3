// Runs the kit's tests headless with one application and preferences in a temporary folder.
#include "platform/kit/Kit.h"
#include "platform/kit/Preferences.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    plat::kit::startKit(argc, argv);
    QTemporaryDir preferences;
    plat::kit::setPreferenceFile(preferences.filePath(QStringLiteral("tal.ini")));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    plat::kit::setPreferenceFile(QString());
    return result;
}
