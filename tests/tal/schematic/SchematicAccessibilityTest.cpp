// The schematic as assistive technology reads it: every element a child of the view, by its
// name and kind, at the place its glyph is drawn, following renames and deletions, with the
// element's pop-up menu as its action.
#include "SchematicTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/schematic/SmGlyph.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMenu>

#include <map>
#include <set>

using namespace tal;

namespace {

class SchematicAccessibility : public schematic_test::SchematicFixture {
protected:
    // The elements the view's interface lists, by name.
    std::map<QString, QAccessibleInterface *> readElements() const {
        std::map<QString, QAccessibleInterface *> found;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view());
        for (int i = 0; iface && i < iface->childCount(); ++i) {
            QAccessibleInterface *child = iface->child(i);
            if (child && child->role() == QAccessible::Graphic) {
                EXPECT_EQ(iface->indexOfChild(child), i);
                EXPECT_EQ(child->parent(), iface);
                found[child->text(QAccessible::Name)] = child;
            }
        }
        return found;
    }
};

TEST_F(SchematicAccessibility, EveryElementIsReadByNameKindAndPlace) {
    ASSERT_NE(openSchematic(), nullptr);
    std::set<QString> names;
    for (HydrologicElement *e : basin()->getElements())
        names.insert(QString::fromStdString(e->name()));
    auto read = readElements();
    std::set<QString> listed;
    for (const auto &[name, iface] : read)
        listed.insert(name);
    EXPECT_EQ(listed, names);

    ASSERT_TRUE(read.count(QStringLiteral("Upper Cedar")));
    QAccessibleInterface *upper = read[QStringLiteral("Upper Cedar")];
    EXPECT_EQ(upper->text(QAccessible::Description), QStringLiteral("Subbasin"));
    EXPECT_EQ(read[QStringLiteral("Cedar Reach")]->text(QAccessible::Description),
              QStringLiteral("Reach"));
    // Its place is where its glyph is drawn on the screen, and that point finds it.
    const QPoint centre =
        view()->viewport()->mapToGlobal(onScreen(glyph("Upper Cedar")->bounds().center()));
    EXPECT_TRUE(upper->rect().contains(centre));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view())->childAt(centre.x(), centre.y()),
              upper);
    EXPECT_FALSE(upper->state().invisible);

    // Renamed, it is read by its new name; deleted, it is read no more.
    ASSERT_EQ(basin()->renameElement(basin()->getElement("Upper Cedar"), "Cedar Head"), 0);
    read = readElements();
    EXPECT_FALSE(read.count(QStringLiteral("Upper Cedar")));
    ASSERT_TRUE(read.count(QStringLiteral("Cedar Head")));
    ASSERT_EQ(basin()->deleteElement(basin()->getElement("Cedar Head")), 0);
    read = readElements();
    EXPECT_FALSE(read.count(QStringLiteral("Cedar Head")));
    EXPECT_EQ(read.size(), names.size() - 1);
}

TEST_F(SchematicAccessibility, AnElementsActionShowsItsPopUpMenu) {
    ASSERT_NE(openSchematic(), nullptr);
    QAccessibleInterface *outlet = readElements()[QStringLiteral("Outlet")];
    ASSERT_NE(outlet, nullptr);
    QAccessibleActionInterface *actions = outlet->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::showMenuAction()});
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    QMenu *menu = view()->lastMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu, glyph("Outlet")->popupMenu());
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
}

} // namespace
