// The schematic window reached from the main window: what it shows of the example basin, its
// title and status texts, the one-window rule, and closing.
#include "SchematicTestSupport.h"

#include "tal/basin/ElementLink.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"

#include "tal/project/Run.h"

#include <QLineEdit>
#include <QMenu>

using namespace tal;

namespace {

using SchematicWindow = schematic_test::SchematicFixture;

QString text(QorDialog *d, const char *item) {
    auto *line = qobject_cast<QLineEdit *>(d->findItem(QString::fromUtf8(item)));
    return line ? line->text() : QStringLiteral("<missing>");
}

TEST_F(SchematicWindow, OpensFromTheMainWindowWithEveryElementWhereTheBasinFilePutsIt) {
    SmViewDialog *w = openSchematic();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isOpen());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("TAL * Basin Model -- Cedar Creek"));
    EXPECT_EQ(text(w, "basinIdText"), QStringLiteral("B: Cedar Creek"));

    // The eight elements of the basin file, each a glyph labelled with its name, placed by its
    // canvas coordinates (one scale for both axes, y growing downwards as in the file).
    struct Placed {
        const char *name;
        double x, y;
    };
    const Placed placed[] = {
        {"Upper Cedar", 100, 100}, {"Pine Fork", 300, 80},  {"Mill Run", 300, 250},
        {"Lake Shore", 500, 250},  {"Forks Junction", 400, 160},
        {"Cedar Lake", 500, 160},  {"Outlet", 600, 160},
    };
    EXPECT_EQ(domain()->glyphs().size(), 8u);
    const SmGlyph *upper = glyph("Upper Cedar");
    const SmGlyph *outlet = glyph("Outlet");
    ASSERT_TRUE(upper && outlet);
    // 500 world units between Upper Cedar and Outlet across: the scale of the map.
    const double scale = (outlet->anchor().x() - upper->anchor().x()) / 500.0;
    EXPECT_GT(scale, 0.3);
    for (const Placed &p : placed) {
        SmGlyph *g = glyph(p.name);
        ASSERT_NE(g, nullptr) << p.name;
        ASSERT_NE(g->label(), nullptr);
        EXPECT_EQ(g->label()->text(), p.name);
        EXPECT_NEAR(g->anchor().x() - upper->anchor().x(), (p.x - 100) * scale, 1.0) << p.name;
        EXPECT_NEAR(g->anchor().y() - upper->anchor().y(), (p.y - 100) * scale, 1.0) << p.name;
        // By default the name starts 16 units right of the glyph, on its level.
        const QRect r = g->bounds();
        const QPoint base = g->elementKind() == 2
                                ? QPoint(r.x() + r.width() / 2, r.y() + r.height() / 2)
                                : g->anchor();
        EXPECT_EQ(g->label()->labelOrigin() - base, QPoint(16, 0)) << p.name;
        // On the visible part of the map.
        EXPECT_TRUE(view()->viewport()->rect().contains(onScreen(g->anchor()))) << p.name;
    }

    // The reach is a line down to the junction it drains into (its downstream end follows the
    // junction), from the subbasin above it, since its upstream end was never placed.
    auto *reach = static_cast<SmReachGlyph *>(glyph("Cedar Reach"));
    ASSERT_NE(reach, nullptr);
    EXPECT_EQ(reach->label()->text(), "Cedar Reach");
    EXPECT_EQ(reach->anchor(), glyph("Forks Junction")->anchor());
    EXPECT_EQ(reach->fromPoint(), upper->anchor());

    // A link glyph for every downstream link that is not a reach's own line.
    int expected = 0;
    for (HydrologicElement *e : basin()->getElements())
        if (e->downstreamLink() && !e->downstreamLink()->isReachLink())
            ++expected;
    EXPECT_GT(expected, 0);
    EXPECT_EQ(linkCount(SmLinkGlyph::kFromModel), expected);
    for (SmLinkGlyph *l : domain()->links()) {
        ASSERT_TRUE(l->fromGlyph() && l->toGlyph());
        EXPECT_EQ(l->fromGlyph()->flowLink(), l);
    }
}

TEST_F(SchematicWindow, IsOnlyEverOneWindowAndClosesWithTheProject) {
    SmViewDialog *w = openSchematic();
    ASSERT_NE(w, nullptr);
    // A second double click raises the same window.
    EXPECT_EQ(openSchematicWindow(main()), w);
    int count = 0;
    for (QorDialog *d : QorDialog::openDialogs())
        count += qobject_cast<SmViewDialog *>(d) != nullptr;
    EXPECT_EQ(count, 1);
    app_->projectManager()->closeProject();
    EXPECT_FALSE(w->isOpen());
}

TEST_F(SchematicWindow, RunEntriesSelectTheRunAndNameTheCompute) {
    SmViewDialog *w = openSchematic();
    ASSERT_NE(w, nullptr);
    Project *p = app_->projectManager()->currentProject();
    ASSERT_NE(p, nullptr);
    auto *compute = w->findChild<QAction *>(QStringLiteral("smComputeRun"));
    ASSERT_NE(compute, nullptr);
    if (p->currentRun())
        p->selectRun("");
    // The project's run is listed under Simulate as "1 Storm Run".
    auto *menu = w->findChild<QMenu *>(QStringLiteral("SimulateMenu"));
    ASSERT_NE(menu, nullptr);
    QAction *run = nullptr;
    for (QAction *a : menu->actions())
        if (a->objectName() == QStringLiteral("Storm Run"))
            run = a;
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->text(), QStringLiteral("&1 Storm Run"));
    run->trigger();
    ASSERT_NE(p->currentRun(), nullptr);
    EXPECT_EQ(p->currentRun()->name(), "Storm Run");
    EXPECT_EQ(text(w, "runIdText"), QStringLiteral("R: Storm Run"));
    EXPECT_EQ(compute->text(), QStringLiteral("Compute <Storm Run>"));
    EXPECT_TRUE(compute->isEnabled());
    EXPECT_EQ(text(w, "precipIdText"), QStringLiteral("P: 100-Year Storm"));
    EXPECT_EQ(text(w, "controlIdText"), QStringLiteral("C: Storm Day"));
}

} // namespace
