// The schematic tests' fixture.
#include "SchematicTestSupport.h"

#include "tal/app/ModelList.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"
#include "tal/widgets/talGlobal.h"

#include <QTest>

using namespace tal;

namespace schematic_test {

// Starts the program on project_ and returns null if no main window comes up. Otherwise it selects
// each basin-model row named "Cedar Creek" and double-clicks its cell in column 1. It then returns
// whatever schematic window is open, which is null if no row matched.
SmViewDialog *SchematicFixture::openSchematic() {
    start(project_);
    if (!main())
        return nullptr;
    ModelList *list = main()->modelList(kModelListBasin);
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->rowName(row) == QStringLiteral("Cedar Creek")) {
            list->selectRow(row);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->cellRect(row, 1).center());
        }
    return window();
}

SmViewDialog *SchematicFixture::window() const {
    return qobject_cast<SmViewDialog *>(findOpenDialog("smViewDialog", " ", 0));
}

SmView *SchematicFixture::view() const {
    return window() ? window()->domainView() : nullptr;
}

// Each accessor in this chain returns null as soon as the window, domain or basin model it depends
// on is missing.
SmDomain *SchematicFixture::domain() const {
    return window() ? window()->domain() : nullptr;
}

BasinManager *SchematicFixture::basin() const {
    return domain() ? domain()->basinModel() : nullptr;
}

SmGlyph *SchematicFixture::glyph(const std::string &element) const {
    BasinManager *b = basin();
    HydrologicElement *e = b ? b->getElement(element) : nullptr;
    return e ? domain()->glyphList().find(e) : nullptr;
}

// A negative state counts every link; any other value counts only links in that state, each match
// adding 1 to the total.
int SchematicFixture::linkCount(int state) const {
    int n = 0;
    for (SmLinkGlyph *l : domain()->links())
        n += state < 0 || l->state() == state;
    return n;
}

QPoint SchematicFixture::onScreen(const QPoint &canvas) const {
    return view()->mapFromScene(QPointF(canvas));
}

QMenu *SchematicFixture::rightClick(const std::string &element) {
    SmGlyph *g = glyph(element);
    if (!g)
        return nullptr;
    const QRect r = g->bounds();
    QTest::mouseClick(view()->viewport(), Qt::RightButton, {}, onScreen(r.center()));
    return view()->lastMenu();
}

// Searches depth-first, checking each action's own name before descending into its submenu, so the
// first match in menu order wins.
QAction *SchematicFixture::entry(QMenu *menu, const char *command) {
    if (!menu)
        return nullptr;
    for (QAction *a : menu->actions()) {
        if (a->objectName() == QLatin1String(command))
            return a;
        if (QAction *inner = a->menu() ? entry(a->menu(), command) : nullptr)
            return inner;
    }
    return nullptr;
}

void SchematicFixture::choose(QMenu *menu, const char *command) {
    QAction *a = entry(menu, command);
    ASSERT_NE(a, nullptr) << command;
    ASSERT_TRUE(a->isEnabled()) << command;
    // The pop-up is hidden first, so the command runs with no menu left open.
    if (menu)
        menu->hide();
    a->trigger();
}

void SchematicFixture::drag(const QPoint &from, const QPoint &to) {
    QWidget *port = view()->viewport();
    QTest::mousePress(port, Qt::LeftButton, {}, onScreen(from));
    // The four intermediate moves go at quarter steps with the left button reported held. A drag
    // from screen (0,0) to (100,40) moves through (25,10), (50,20), (75,30) and (100,40).
    const QPoint a = onScreen(from), b = onScreen(to);
    for (int i = 1; i <= 4; ++i) {
        QMouseEvent move(QEvent::MouseMove, a + (b - a) * i / 4, port->mapToGlobal(a + (b - a) * i / 4),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &move);
    }
    // b is already a viewport point, so it is not mapped again.
    QTest::mouseRelease(port, Qt::LeftButton, {}, b);
}

void SchematicFixture::click(const QPoint &canvas) {
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, onScreen(canvas));
}

} // namespace schematic_test
