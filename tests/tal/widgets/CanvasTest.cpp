// The canvas layer: menu presses on objects and on empty canvas, command resolution through
// view, object and dialog, ownership, object sets, grid arrangement, the 16-bit rectangle
// range, the background maps of the basin view and the icon toggle.
#include "WidgetsTestSupport.h"

#include "platform/kit/Resources.h"
#include "tal/widgets/GxCanvas.h"

#include <QMenu>
#include <QPainter>
#include <QTest>

namespace {

int g_alive = 0;
struct Ran {
    QString name;
    QObject *operand;
    tal::GxObject *current;
    int query;
};
std::vector<Ran> g_ran;
int g_mayRename = 1;

int renameCommand(QObject *operand, plat::kit::CommandContext &c, int query) {
    tal::GxDomainView *view = tal::GxDomainView::fromContext(c);
    g_ran.push_back({c.command, operand, view ? view->currentObject() : nullptr, query});
    return query && c.command == QLatin1String("smRename") ? g_mayRename : 1;
}

std::unique_ptr<tal::GxCommandSpace> glyphCommands() {
    tal::GxCommandTable table;
    table.add(QStringLiteral("smRename"), renameCommand);
    table.add(QStringLiteral("smDelete"), renameCommand);
    return table.install();
}

// A glyph with its own menu and commands; the commands may sit in its second space.
class Glyph : public tal::GxObject {
public:
    explicit Glyph(tal::GxDomain *domain, bool second = false)
        : GxObject(domain), commands(glyphCommands()), second_(second) {
        ++g_alive;
        for (const char *name : {"smRename", "smDelete"})
            menu.addAction(QString::fromLatin1(name))->setObjectName(QString::fromLatin1(name));
    }
    ~Glyph() override { --g_alive; }
    QMenu *popupMenu() override { return &menu; }
    const tal::GxCommandSpace *commandSpace() const override {
        return second_ ? nullptr : commands.get();
    }
    const tal::GxCommandSpace *secondCommandSpace() const override { return commands.get(); }
    GxObject *commandTarget() override { return target; }
    QMenu menu;
    std::unique_ptr<tal::GxCommandSpace> commands;
    GxObject *target = nullptr;

private:
    bool second_;
};

// A target that resolves one more command.
class Target : public tal::GxObject {
public:
    explicit Target(tal::GxDomain *domain) : GxObject(domain) {
        tal::GxCommandTable table;
        table.add(QStringLiteral("smTarget"), renameCommand);
        commands = table.install();
    }
    const tal::GxCommandSpace *commandSpace() const override { return commands.get(); }
    std::unique_ptr<tal::GxCommandSpace> commands;
};

QAction *action(QMenu &menu, const char *name) {
    return menu.findChild<QAction *>(QString::fromLatin1(name));
}

class Canvas : public widgets_test::DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        g_ran.clear();
        g_mayRename = 1;
    }
};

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
    glyph->target = domain->adopt(std::make_unique<Target>(domain));
    glyph->target->setBounds(QRect(200, 20, 10, 10));
    auto *hidden = static_cast<Glyph *>(domain->adopt(std::make_unique<Glyph>(domain)));
    hidden->setBounds(QRect(100, 100, 30, 30));
    hidden->setHidden(true);
    auto *second = static_cast<Glyph *>(domain->adopt(std::make_unique<Glyph>(domain, true)));
    second->setBounds(QRect(150, 100, 30, 30));
    dialog.show();
    plat::kit::processEvents();

    // The query disables the menu item before the menu shows.
    g_mayRename = 0;
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, view->mapFromScene(QPointF(30, 30)));
    EXPECT_EQ(dialog.activeView(), view);
    EXPECT_EQ(view->currentObject(), glyph);
    EXPECT_EQ(view->commandTarget(), glyph->target);
    EXPECT_EQ(view->lastMenu(), &glyph->menu);
    EXPECT_FALSE(action(glyph->menu, "smRename")->isEnabled());
    EXPECT_TRUE(action(glyph->menu, "smDelete")->isEnabled());
    ASSERT_FALSE(g_ran.empty());
    EXPECT_EQ(g_ran.back().query, 1);
    glyph->menu.hide();

    // Chosen from the menu, the command runs on the view, which knows the pressed object.
    g_ran.clear();
    action(glyph->menu, "smDelete")->trigger();
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0].name, QStringLiteral("smDelete"));
    EXPECT_EQ(g_ran[0].operand, view);
    EXPECT_EQ(g_ran[0].current, glyph);
    EXPECT_EQ(g_ran[0].query, 0);
    // The dialog's own commands come before the object's.
    static int dialogRan = 0;
    auto own = std::make_shared<plat::kit::CommandDictionary>();
    own->add(QStringLiteral("smDelete"), [](const QString &, plat::kit::CommandContext &) {
        ++dialogRan;
        return 1;
    });
    plat::kit::commandSpace(&dialog, true)->addDictionary(own);
    action(glyph->menu, "smDelete")->trigger();
    EXPECT_EQ(dialogRan, 1);
    EXPECT_EQ(g_ran.size(), 1u);
    // The command target resolves what the object does not.
    EXPECT_EQ(dialog.issueCommand(QStringLiteral("smTarget")), 1);
    EXPECT_EQ(g_ran.back().name, QStringLiteral("smTarget"));
    // Nobody knows this one: nothing is found, and dialog and view do not ask each other
    // forever.
    EXPECT_FALSE(dialog.resolveCommand(QStringLiteral("noSuchCommand")));
    EXPECT_EQ(view->issueCommand(QStringLiteral("noSuchCommand")), -1);

    // An object whose first command space is none answers through its second.
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, view->mapFromScene(QPointF(160, 110)));
    EXPECT_EQ(view->currentObject(), second);
    EXPECT_EQ(view->issueCommand(QStringLiteral("smRename")), 1);
    second->menu.hide();

    // A hidden object is passed over: empty canvas shows the view's own menu and clears the
    // object and the target.
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, view->mapFromScene(QPointF(110, 110)));
    EXPECT_EQ(view->currentObject(), nullptr);
    EXPECT_EQ(view->commandTarget(), nullptr);
    EXPECT_EQ(view->lastMenu(), &viewMenu);
    viewMenu.hide();
    EXPECT_EQ(view->issueCommand(QStringLiteral("smRename")), -1);
    EXPECT_EQ(dialog.issueCommand(QStringLiteral("smTarget")), -1);
}

TEST_F(Canvas, CommandTablesAndOperands) {
    tal::GxCommandTable table;
    table.add(QStringLiteral("smRename"), renameCommand);
    std::unique_ptr<tal::GxCommandSpace> space = table.install();
    EXPECT_TRUE(space->hasCommands());
    EXPECT_NE(space->find(QStringLiteral("smRename")), nullptr);
    // The table keeps nothing: a second install is an empty space.
    EXPECT_EQ(table.install()->find(QStringLiteral("smRename")), nullptr);

    // Without an operand a command is not run.
    plat::kit::CommandContext bare{nullptr, QStringLiteral("smRename"), nullptr};
    EXPECT_EQ(space->issue(QStringLiteral("smRename"), bare, 0), 0);
    EXPECT_TRUE(g_ran.empty());

    // A view's own canvas commands run on the view.
    tal::GxDomain domain;
    tal::GxDomainView view(&domain);
    view.setCommands(std::move(space));
    EXPECT_EQ(view.issueCommand(QStringLiteral("smRename")), 1);
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0].operand, &view);
    g_mayRename = 0;
    EXPECT_EQ(view.issueCommand(QStringLiteral("smRename"), 1), 0);
}

TEST_F(Canvas, DomainOwnsItsObjectsAndKeepsTheRange) {
    {
        tal::GxDomain domain;
        for (int i = 0; i < 3; ++i)
            domain.adopt(std::make_unique<Glyph>(&domain));
        domain.objects()[2]->setHidden(true);
        EXPECT_EQ(g_alive, 3);
        domain.deleteObject(domain.objects()[0]);
        EXPECT_EQ(g_alive, 2);
        EXPECT_EQ(domain.items().size(), 2);

        tal::GxObjectSet all;
        all.setToAll(domain);
        EXPECT_EQ(all.count(), 2); // the hidden one too
        tal::GxObjectSet one(all.objects()[0]);
        one.add(all.objects()[0]);
        EXPECT_EQ(one.count(), 1);
        tal::GxObjectSet both;
        both.addAll(all);
        both.remove(all.objects()[0]);
        EXPECT_FALSE(both.contains(all.objects()[0]));
        EXPECT_TRUE(both.contains(all.objects()[1]));
        domain.deleteObjects(both);
        EXPECT_EQ(g_alive, 1);
        // Destroying the domain deletes what is left.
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
    tal::GxObjectSet objects;
    for (int i = 0; i < 7; ++i) {
        tal::GxObject *o = domain.adopt(std::make_unique<tal::GxObject>(&domain));
        o->setBounds(QRect(0, 0, 10, 10));
        objects.add(o);
    }
    auto at = [&](int i) {
        return objects.objects()[static_cast<std::size_t>(i)]->bounds().topLeft();
    };
    // 100 x 80 holds 2 x 2 cells: four objects move, three stay.
    EXPECT_EQ(domain.arrangeInGrid(objects, QRect(0, 0, 100, 80), 4, 1), 4);
    EXPECT_EQ(at(0), QPoint(20, 15));
    EXPECT_EQ(at(1), QPoint(70, 15));
    EXPECT_EQ(at(2), QPoint(20, 55));
    EXPECT_EQ(at(4), QPoint(0, 0));
    domain.arrangeInGrid(objects, QRect(0, 0, 100, 80), 2, 2);
    EXPECT_EQ(at(0), QPoint(40, 30));
    domain.arrangeInGrid(objects, QRect(0, 0, 100, 80), 1, 4);
    EXPECT_EQ(at(3), QPoint(50, 40));
}

namespace {
std::vector<std::pair<int, int>> g_drawn; // kind, line width

class Layer : public tal::DomainMapLayer {
public:
    explicit Layer(int kind) : kind_(kind) {}
    int kind() const override { return kind_; }
    void draw(QPainter &painter, int lineWidth) override {
        g_drawn.push_back({kind_, lineWidth});
        painter.fillRect(QRect(kind_ * 50, 60, 20, 20), Qt::blue);
    }

private:
    int kind_;
};
} // namespace

TEST_F(Canvas, BasinViewDrawsTheGridAndTheChosenMaps) {
    tal::GxDomain domain;
    tal::TalDomainView view(&domain);
    EXPECT_EQ(view.mapLineWidth(), 2);
    EXPECT_EQ(view.showElementNames(), 1);
    EXPECT_EQ(view.showFlowDirection(), 0);
    EXPECT_EQ(view.showBoundaryMaps(), 0);
    EXPECT_EQ(view.showRiverMaps(), 0);
    domain.setSceneRect(0, 0, 100, 100);
    domain.setGridSpacing(10, 10);
    domain.addMapLayer(std::make_unique<Layer>(0));
    EXPECT_EQ(view.hasMapLayer(0), 1);
    EXPECT_EQ(view.hasMapLayer(1), 0);
    domain.addMapLayer(std::make_unique<Layer>(1));
    EXPECT_EQ(view.hasMapLayer(1), 1);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(120, 120);
    view.show();
    plat::kit::processEvents();

    auto render = [&] {
        g_drawn.clear();
        return view.viewport()->grab().toImage();
    };
    QImage image = render();
    EXPECT_TRUE(g_drawn.empty());
    // A dot at every grid point, nothing between them.
    EXPECT_EQ(image.pixelColor(view.mapFromScene(QPointF(30, 40))), QColor(Qt::black));
    EXPECT_NE(image.pixelColor(view.mapFromScene(QPointF(35, 40))), QColor(Qt::black));

    view.setShowBoundaryMaps(1);
    view.setMapLineWidth(3);
    image = render();
    EXPECT_EQ(g_drawn, (std::vector<std::pair<int, int>>{{0, 3}}));
    EXPECT_EQ(image.pixelColor(view.mapFromScene(QPointF(5, 65))), QColor(Qt::blue));
    view.setShowRiverMaps(1);
    render();
    EXPECT_EQ(g_drawn, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}}));
    view.setShowBoundaryMaps(0);
    render();
    EXPECT_EQ(g_drawn, (std::vector<std::pair<int, int>>{{1, 3}}));
}

TEST_F(Canvas, IconToggleShowsItsImageInABevel) {
    tal::QorDialog owner;
    tal::GxIconToggle *toggle = tal::newGxIconToggle(&owner, QStringLiteral("smJunctionTool"));
    EXPECT_EQ(toggle->objectName(), QStringLiteral("smJunctionTool"));
    EXPECT_TRUE(tal::GxIconToggle::isKindOf(toggle));
    EXPECT_TRUE(plat::kit::isItemClassRegistered(QStringLiteral("GxIconToggle")));
    QImage red(16, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    toggle->setImage(red);
    EXPECT_EQ(toggle->sizeHint(), QSize(22, 16));
    toggle->resize(toggle->sizeHint());

    auto look = [&] {
        QImage image(toggle->size(), QImage::Format_RGB32);
        toggle->render(&image);
        return image;
    };
    const QImage off = look();
    toggle->setChecked(true);
    const QImage on = look();
    // The image sits in the middle; the frame's top-left edge is light while raised and dark
    // while sunken.
    EXPECT_EQ(off.pixelColor(11, 8), QColor(Qt::red));
    EXPECT_EQ(on.pixelColor(11, 8), QColor(Qt::red));
    EXPECT_EQ(off.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_NE(off.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_GT(qGray(off.pixel(0, 0)), qGray(on.pixel(0, 0)));
    EXPECT_LT(qGray(off.pixel(21, 15)), qGray(on.pixel(21, 15)));
}
