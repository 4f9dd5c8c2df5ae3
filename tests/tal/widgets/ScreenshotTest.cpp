// Opens a real dialog on the display (Xvfb in the build) and saves what the screen shows of it
// as a PNG under the build folder.
#include "WidgetsTestSupport.h"

#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/TextDialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QWindow>

#include <set>

using namespace tal;

namespace {

using Screenshot = widgets_test::DialogFixture;

TEST_F(Screenshot, TextEditorOnTheDisplay) {
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    auto *owner = new widgets_test::EditorDialog(kCategoryBasin, "beSubbasinDialog");
    auto *field = asTalTextitem(owner->findItem(QStringLiteral("descriptionText")));
    field->setText("Upper basin above the gage");
    auto *editor = new TextEdDialog;
    editor->setTarget(field);
    QorDialog::setItemValue(editor->findItem(QStringLiteral("leftLabel")),
                            QStringLiteral("Subbasin Description :"));
    editor->setEditedText("Upper basin above the gage");
    editor->move(20, 20);
    editor->open();

    // Handle events until the window system has mapped and drawn the window.
    QElapsedTimer clock;
    clock.start();
    while (!(editor->windowHandle() && editor->windowHandle()->isExposed()) &&
           clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
    ASSERT_TRUE(editor->windowHandle()->isExposed());
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    const QString folder = QStringLiteral(QOR_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/textEdDialog.png");
    QFile::remove(file);
    ASSERT_TRUE(plat::kit::saveWindowImage(editor, file));
    ASSERT_GT(QFileInfo(file).size(), 0);

    const QImage shot(file);
    ASSERT_FALSE(shot.isNull());
    const QImage own = editor->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage screen = shot.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(screen.size(), own.size() * own.devicePixelRatio());
    // The screen shows the window's own pixels, and they are not a blank area.
    std::set<QRgb> colours;
    long same = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            colours.insert(screen.pixel(x, y));
            same += screen.pixel(x, y) == own.pixel(x, y);
        }
    EXPECT_GT(colours.size(), 8u);
    EXPECT_GT(same, 9L * screen.width() * screen.height() / 10);
}

} // namespace
