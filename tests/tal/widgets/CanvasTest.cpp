// The canvas layer: menu presses on objects and on empty canvas, command resolution through
// view, object and dialog, ownership, grid arrangement and the 16-bit rectangle range.
#include "WidgetsTestSupport.h"

#include "tal/widgets/GxCanvas.h"

#include <QMenu>
#include <QTest>

namespace {

int g_alive = 0;
int g_ran = 0;

int renameCommand(const QString &, plat::kit::CommandContext &) {
    ++g_ran;
    return 1;
}

// A glyph with its own menu and command.
class Glyph : public tal::GxObject {
public:
    explicit Glyph(tal::GxDomain *domain) : GxObject(domain) {
        ++g_alive;
        commands.add(QStringLiteral("smRename"), renameCommand);
    }
    ~Glyph() override { --g_alive; }
    QMenu *popupMenu() override { return &menu; }
    const plat::kit::CommandDictionary *commandSpace() const override { return &commands; }
    QMenu menu;
    plat::kit::CommandDictionary commands;
};

class Canvas : public widgets_test::DialogFixture {};

} // namespace

TEST_F(Canvas, MenuPressesPickTheObjectAndItsCommands) {
    tal::GxDialog dialog;
    auto *domain = new tal::GxDomain(&dialog);
    auto *view = new tal::TalDomainView(domain, &dialog);
    view->resize(300, 200);
    QMenu viewMenu;
    view->setMenu(&viewMenu);
    domain->setVirtualBounds(true);
    domain->setSceneRect(0, 0, 280, 180);
    auto *glyph = static_cast<Glyph *>(domain->adopt(std::make_unique<Glyph>(domain)));
    ASSERT_TRUE(glyph->setBounds(QRect(20, 20, 40, 30)));
    auto *hidden = static_cast<Glyph *>(domain->adopt(std::make_unique<Glyph>(domain)));
    hidden->setBounds(QRect(100, 100, 30, 30));
    hidden->setHidden(true);
    dialog.show();
    plat::kit::processEvents();

    QTest::mousePress(view->viewport(), Qt::RightButton, {}, view->mapFromScene(QPointF(30, 30)));
    EXPECT_EQ(dialog.activeView(), view);
    EXPECT_EQ(view->currentObject(), glyph);
    EXPECT_EQ(view->lastMenu(), &glyph->menu);
    glyph->menu.hide();
    // The object's command is found through the view and through the dialog.
    EXPECT_EQ(view->issueCommand(QStringLiteral("smRename")), 1);
    EXPECT_EQ(g_ran, 1);
    EXPECT_NE(dialog.resolveCommand(QStringLiteral("smRename")), nullptr);
    // Nobody knows this one: nothing is found, and dialog and view do not ask each other
    // forever.
    EXPECT_EQ(dialog.resolveCommand(QStringLiteral("noSuchCommand")), nullptr);
    EXPECT_EQ(view->issueCommand(QStringLiteral("noSuchCommand")), -1);

    // A hidden object is passed over: empty canvas shows the view's own menu.
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, view->mapFromScene(QPointF(110, 110)));
    EXPECT_EQ(view->currentObject(), nullptr);
    EXPECT_EQ(view->lastMenu(), &viewMenu);
    viewMenu.hide();
    EXPECT_EQ(view->issueCommand(QStringLiteral("smRename")), -1);
}

TEST_F(Canvas, DomainOwnsItsObjectsAndKeepsTheRange) {
    {
        tal::GxDomain domain;
        for (int i = 0; i < 3; ++i)
            domain.adopt(std::make_unique<Glyph>(&domain));
        EXPECT_EQ(g_alive, 3);
        domain.deleteObject(domain.objects()[0]);
        EXPECT_EQ(g_alive, 2);
        EXPECT_EQ(domain.items().size(), 2);
    }
    EXPECT_EQ(g_alive, 0);

    tal::GxDomain domain;
    tal::GxObject *o = domain.adopt(std::make_unique<tal::GxObject>(&domain));
    EXPECT_TRUE(o->setBounds(QRect(-32768, 0, 100, 100)));
    EXPECT_FALSE(o->setBounds(QRect(32700, 0, 100, 10)));
    EXPECT_FALSE(tal::GxObject::error().empty());
    EXPECT_EQ(o->bounds(), QRect(-32768, 0, 100, 100));
    EXPECT_FALSE(o->moveTo(40000, 0));
    // Bounds follow the objects.
    EXPECT_TRUE(o->moveTo(10, 20));
    EXPECT_EQ(domain.bounds(), QRect(10, 20, 100, 100));
    auto copy = o->clone(&domain);
    EXPECT_EQ(copy->bounds(), o->bounds());
}

TEST_F(Canvas, ArrangeInGridFillsCellsRowByRow) {
    tal::GxDomain domain;
    domain.setGridSpacing(50, 40);
    std::vector<tal::GxObject *> objects;
    for (int i = 0; i < 7; ++i) {
        tal::GxObject *o = domain.adopt(std::make_unique<tal::GxObject>(&domain));
        o->setBounds(QRect(0, 0, 10, 10));
        objects.push_back(o);
    }
    // 100 x 80 holds 2 x 2 cells: four objects move, three stay.
    EXPECT_EQ(domain.arrangeInGrid(objects, QRect(0, 0, 100, 80), 4, 1), 4);
    EXPECT_EQ(objects[0]->bounds().topLeft(), QPoint(20, 15));
    EXPECT_EQ(objects[1]->bounds().topLeft(), QPoint(70, 15));
    EXPECT_EQ(objects[2]->bounds().topLeft(), QPoint(20, 55));
    EXPECT_EQ(objects[4]->bounds().topLeft(), QPoint(0, 0));
    domain.arrangeInGrid(objects, QRect(0, 0, 100, 80), 2, 2);
    EXPECT_EQ(objects[0]->bounds().topLeft(), QPoint(40, 30));
}

TEST_F(Canvas, MapOptionsOfTheBasinView) {
    tal::GxDomain domain;
    tal::TalDomainView view(&domain);
    EXPECT_EQ(view.mapLineWidth(), 2);
    EXPECT_EQ(view.showElementNames(), 1);
    EXPECT_EQ(view.showFlowDirection(), 0);
    domain.addMapLayer(0);
    EXPECT_EQ(view.hasMapLayer(0), 1);
    EXPECT_EQ(view.hasMapLayer(1), 0);
}
