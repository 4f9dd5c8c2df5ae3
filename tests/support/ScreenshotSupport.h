// Saving a window shown on a virtual display as build/screenshots/<name>.png, for the screenshot
// tests of every window program: waits until the window is on the screen, saves it, and checks
// that the picture is the window and not a blank area.
#pragma once

#include "platform/kit/Kit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <set>

#ifndef QOR_SCREENSHOT_DIR
#error "screenshot tests are built through qor_screenshot_test, which names the folder"
#endif

namespace screenshot_test {

inline void waitExposed(QWidget *window) {
    QElapsedTimer clock;
    clock.start();
    while (!(window->windowHandle() && window->windowHandle()->isExposed()) && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

inline void save(QWidget *window, const char *name) {
    ASSERT_NE(window, nullptr) << name;
    waitExposed(window);
    ASSERT_TRUE(window->windowHandle() && window->windowHandle()->isExposed()) << name;
    const QString folder = QStringLiteral(QOR_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString file = folder + QLatin1Char('/') + QString::fromUtf8(name) + QStringLiteral(".png");
    QFile::remove(file);
    ASSERT_TRUE(plat::kit::saveWindowImage(window, file)) << name;
    const QImage shot(file);
    ASSERT_FALSE(shot.isNull()) << name;
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 3u) << name;
}

} // namespace screenshot_test
