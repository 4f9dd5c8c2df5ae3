// Opens the schematic window on a real display (Xvfb in the build) the way a user opens it,
// checks where its items sit and saves it as build/screenshots/smViewDialog.png.
#include "SchematicTestSupport.h"

#include "platform/kit/Kit.h"
#include "tal/schematic/SmStyleChooser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QWindow>

#include <set>

using namespace tal;

namespace {

using Screenshot = schematic_test::SchematicFixture;

void waitExposed(QWidget *window) {
    QElapsedTimer clock;
    clock.start();
    while (!(window->windowHandle() && window->windowHandle()->isExposed()) &&
           clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

QImage save(QWidget *window, const char *name) {
    waitExposed(window);
    EXPECT_TRUE(window->windowHandle() && window->windowHandle()->isExposed()) << name;
    const QString folder = QStringLiteral(QOR_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString file = folder + QLatin1Char('/') + QString::fromUtf8(name) + QStringLiteral(".png");
    QFile::remove(file);
    EXPECT_TRUE(plat::kit::saveWindowImage(window, file)) << name;
    return QImage(file);
}

QRect placeIn(QWidget *item, QWidget *window) {
    return QRect(item->mapTo(window, QPoint(0, 0)), item->size());
}

TEST_F(Screenshot, SchematicOnTheDisplay) {
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    SmViewDialog *w = openSchematic();
    ASSERT_NE(w, nullptr);
    const QImage shot = save(w, "smViewDialog");
    ASSERT_FALSE(shot.isNull());

    // Menu bar on top, the bars under it, the palette left of the map, the help line and the
    // status texts below the map.
    const QRect bar = placeIn(w->findChild<QMenuBar *>(QStringLiteral("Menu Bar")), w);
    const QRect tools = placeIn(w->findItem(QStringLiteral("ToolPalette")), w);
    const QRect palette = placeIn(w->findItem(QStringLiteral("ElementPalette")), w);
    const QRect map = placeIn(view(), w);
    const QRect help = placeIn(w->findItem(QStringLiteral("SmMsgBox")), w);
    const QRect status = placeIn(w->findItem(QStringLiteral("basinIdText")), w);
    EXPECT_LT(bar.bottom(), tools.top());
    EXPECT_LT(tools.bottom(), map.top());
    EXPECT_LT(palette.right(), map.left());
    EXPECT_LT(map.bottom(), help.top());
    EXPECT_LT(help.bottom(), status.top());
    EXPECT_GE(map.width(), 480);

    // Every element is drawn where its glyph is: the picture differs from the map's white
    // ground at each anchor, and the label right of it carries dark text.
    const QPoint viewOrigin = view()->viewport()->mapTo(w, QPoint(0, 0));
    for (SmGlyph *g : domain()->glyphs()) {
        const QPoint at = viewOrigin + onScreen(g->elementKind() == 2 ? g->bounds().center() : g->anchor());
        ASSERT_TRUE(shot.rect().contains(at));
        std::set<QRgb> around;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                around.insert(shot.pixel(at + QPoint(dx, dy)));
        EXPECT_FALSE(around.size() == 1 && *around.begin() == qRgb(255, 255, 255))
            << g->label()->text();
        const QRect label = g->label()->bounds().translated(onScreen(QPoint(0, 0)) + viewOrigin);
        int dark = 0;
        for (int y = label.top(); y <= label.bottom(); ++y)
            for (int x = label.left(); x <= label.right(); ++x)
                if (shot.rect().contains(x, y) && qGray(shot.pixel(x, y)) < 128)
                    ++dark;
        EXPECT_GT(dark, 10) << g->label()->text();
    }

    // The icon style chooser, reached from the View menu.
    w->commandSpace()->issue(QStringLiteral("OpenStyleChooser"));
    SmStyleChooser *chooser = w->styleChooser();
    ASSERT_TRUE(chooser && chooser->isOpen());
    save(chooser, "SmStyleChooser");
    chooser->close();

    // The names-only style, for the record.
    w->commandSpace()->issue(QStringLiteral("NamesOnlyStyle"));
    save(w, "smViewDialogNamesOnly");
}

} // namespace
