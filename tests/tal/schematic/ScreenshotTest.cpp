// Opens the schematic window on a real display (Xvfb in the build) the way a user opens it,
// checks where its items sit and saves it as build/screenshots/smViewDialog.png.
#include "SchematicTestSupport.h"

#include "tal/schematic/SmPrintDialog.h"
#include <QAction>

#include "platform/kit/Kit.h"
#include "tal/schematic/SmStyleChooser.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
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

    // The print settings, reached from the File menu.
    w->findChild<QAction *>(QStringLiteral("SmPrintSettings"))->trigger();
    ASSERT_TRUE(w->printDialog() && w->printDialog()->isOpen());
    save(w->printDialog(), "SmPrintDialog");
    w->printDialog()->close();

    // The names-only style, for the record.
    w->commandSpace()->issue(QStringLiteral("NamesOnlyStyle"));
    save(w, "smViewDialogNamesOnly");
}

// A right click on a glyph, as the display delivers it (xdotool's X events when the machine
// has it, else Qt's test events on the shown window): the first click shows the element's
// pop-up menu, one menu, with its entries; the screen is saved with the menu on it.
TEST_F(Screenshot, RightClickOnAGlyphShowsItsPopUpAtOnce) {
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    SmViewDialog *w = openSchematic();
    ASSERT_NE(w, nullptr);
    waitExposed(w);
    SmGlyph *g = glyph("Cedar Lake");
    ASSERT_NE(g, nullptr);
    const QPoint local = onScreen(g->bounds().center());
    const QPoint global = view()->viewport()->mapToGlobal(local);
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (!xdotool.isEmpty()) {
        QProcess::execute(xdotool, {QStringLiteral("mousemove"), QString::number(global.x()),
                                    QString::number(global.y()), QStringLiteral("click"),
                                    QStringLiteral("3")});
    } else {
        QTest::mouseMove(view()->viewport(), local);
        QTest::mouseClick(view()->viewport(), Qt::RightButton, {}, local);
    }
    QElapsedTimer clock;
    clock.start();
    while (!QApplication::activePopupWidget() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no pop-up after the first right click";
    EXPECT_EQ(menu->objectName(), QStringLiteral("ReservoirMenu"));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(g->isSelected());
    int popups = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        popups += top->isVisible() && qobject_cast<QMenu *>(top) != nullptr;
    EXPECT_EQ(popups, 1);
    QStringList texts;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts.first(), QStringLiteral("Edit Reservoir..."));
    EXPECT_TRUE(texts.contains(QStringLiteral("Observed Flow...")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Delete")));
    // The menu lies where the pointer was, so it is drawn over the map.
    EXPECT_LE((menu->geometry().topLeft() - global).manhattanLength(), 40);

    QScreen *screen = w->screen();
    ASSERT_NE(screen, nullptr);
    const QPixmap shot = screen->grabWindow(0);
    const QString folder = QStringLiteral(QOR_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    ASSERT_TRUE(shot.copy(w->frameGeometry().united(menu->geometry()))
                    .save(folder + QStringLiteral("/smViewPopUpMenu.png")));
    menu->hide();
}

} // namespace
