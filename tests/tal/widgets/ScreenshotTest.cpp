// Opens a real dialog on the display (Xvfb in the build), saves what the screen shows of it as
// a PNG under the build folder, and checks the shown window against its expected layout: the
// items' places and texts.
#include "WidgetsTestSupport.h"

#include "tal/widgets/TalApplication.h"
#include "tal/widgets/TalTextitem.h"
#include "tal/widgets/TextDialogs.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QScreen>
#include <QWindow>

#include <map>
#include <set>

using namespace tal;

namespace {

using Screenshot = widgets_test::DialogFixture;

// Handles events until the window system has mapped and drawn the window, then saves what the
// screen shows of it as <name>.png in the screenshot folder: the file, or empty when either
// failed (the test says which).
QString shotOnceShown(QWidget *window, const char *name) {
    QElapsedTimer clock;
    clock.start();
    while (!(window->windowHandle() && window->windowHandle()->isExposed()) &&
           clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
    EXPECT_TRUE(window->windowHandle() && window->windowHandle()->isExposed()) << name;
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    const QString folder = QStringLiteral(QOR_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString file = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    QFile::remove(file);
    const bool saved = plat::kit::saveWindowImage(window, file) && QFileInfo(file).size() > 0;
    EXPECT_TRUE(saved) << name;
    return saved ? file : QString();
}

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

    const QString file = shotOnceShown(editor, "textEdDialog");
    ASSERT_FALSE(file.isEmpty());

    // The window is checked against the layout it should have, not against its own image.
    const QImage shot = QImage(file).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    const qreal scale = editor->devicePixelRatio();
    const QRect window = editor->rect();
    struct Item {
        const char *name;
        QString text;
    };
    const std::vector<Item> expected{
        {"leftLabel", QStringLiteral("Subbasin Description :")},
        {"textEdTextItem", QStringLiteral("Upper basin above the gage")},
        {"textEdOKButton", QStringLiteral("OK")},
        {"textEdApplyButton", QStringLiteral("Apply")},
        {"textEdCancelButton", QStringLiteral("Cancel")},
    };
    std::map<std::string, QRect> at;
    for (const Item &item : expected) {
        QWidget *w = editor->findItem(QString::fromLatin1(item.name));
        ASSERT_NE(w, nullptr) << item.name;
        EXPECT_TRUE(w->isVisible()) << item.name;
        const QRect r(w->mapTo(editor, QPoint(0, 0)), w->size());
        at[item.name] = r;
        EXPECT_TRUE(window.contains(r)) << item.name;
        const auto shown = QorDialog::itemValue(w);
        const QString text = shown ? *shown : qobject_cast<QPlainTextEdit *>(w)->toPlainText();
        EXPECT_EQ(text, item.text) << item.name;
        // Its text fits in it: nothing is cut off.
        EXPECT_LE(w->fontMetrics().horizontalAdvance(text), r.width()) << item.name;
        // The screen shows something drawn there, not an empty area.
        std::set<QRgb> colours;
        const QRect pixels(r.topLeft() * scale, r.size() * scale);
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                colours.insert(shot.pixel(x, y));
        EXPECT_GT(colours.size(), 2u) << item.name;
    }
    for (auto a = at.begin(); a != at.end(); ++a)
        for (auto b = std::next(a); b != at.end(); ++b)
            EXPECT_FALSE(a->second.intersects(b->second)) << a->first << " / " << b->first;
    // The label above the text, the text above the buttons, the buttons in a row, in order,
    // at the right.
    EXPECT_LT(at["leftLabel"].bottom(), at["textEdTextItem"].top());
    EXPECT_LT(at["textEdTextItem"].bottom(), at["textEdOKButton"].top());
    EXPECT_EQ(at["textEdOKButton"].top(), at["textEdApplyButton"].top());
    EXPECT_EQ(at["textEdApplyButton"].top(), at["textEdCancelButton"].top());
    EXPECT_LT(at["textEdOKButton"].right(), at["textEdApplyButton"].left());
    EXPECT_LT(at["textEdApplyButton"].right(), at["textEdCancelButton"].left());
    EXPECT_GT(at["textEdCancelButton"].right(), window.width() - 30);
    EXPECT_GT(at["textEdTextItem"].width(), window.width() * 3 / 4);
}

// The help window on the display: titled, the page shown, a Close button inside the window
// that closes it.
TEST_F(Screenshot, HelpWindowOnTheDisplay) {
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "this test needs a display (it runs under xvfb-run)";
    TalHelp &help = widgets_test::application().help();
    help.showContents();
    QWidget *window = help.window();
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(shotOnceShown(window, "talHelpWindow").isEmpty());

    EXPECT_EQ(window->windowTitle(), QStringLiteral("TAL Help"));
    // The window lies on the screen, all of it.
    EXPECT_TRUE(window->screen()->availableGeometry().contains(window->frameGeometry()));
    auto *page = window->findChild<QWidget *>(QStringLiteral("talHelpText"));
    auto *close = window->findChild<QAbstractButton *>(QStringLiteral("talClose"));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(close, nullptr);
    const QRect inside = window->rect();
    const QRect pageAt(page->mapTo(window, QPoint(0, 0)), page->size());
    const QRect closeAt(close->mapTo(window, QPoint(0, 0)), close->size());
    EXPECT_TRUE(inside.contains(pageAt));
    EXPECT_TRUE(inside.contains(closeAt));
    EXPECT_LT(pageAt.bottom(), closeAt.top());
    EXPECT_GT(closeAt.right(), inside.width() - 30);
    EXPECT_LE(close->fontMetrics().horizontalAdvance(close->text()), closeAt.width());
    close->click();
    EXPECT_FALSE(window->isVisible());
}

} // namespace
