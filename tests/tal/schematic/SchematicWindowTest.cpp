// The schematic window reached from the main window: what it shows of the example basin, its
// title and status texts, the one-window rule, and closing.
#include "SchematicTestSupport.h"

#include "tal/basin/ElementLink.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectManager.h"

#include "tal/project/Run.h"

#include "tal/schematic/SmStyleChooser.h"
#include "tal/schematic/SmToolPalette.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QMenu>

using namespace tal;

namespace {

using SchematicWindow = schematic_test::SchematicFixture;

QString schematicWindowText(QorDialog *d, const char *item) {
    auto *line = qobject_cast<QLineEdit *>(d->findItem(QString::fromUtf8(item)));
    return line ? line->text() : QStringLiteral("<missing>");
}

TEST_F(SchematicWindow, OpensFromTheMainWindowWithEveryElementWhereTheBasinFilePutsIt) {
    SmViewDialog *w = openSchematic();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isOpen());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("TAL * Basin Model -- Cedar Creek"));
    EXPECT_EQ(schematicWindowText(w, "basinIdText"), QStringLiteral("B: Cedar Creek"));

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
    EXPECT_EQ(schematicWindowText(w, "runIdText"), QStringLiteral("R: Storm Run"));
    EXPECT_EQ(compute->text(), QStringLiteral("Compute <Storm Run>"));
    EXPECT_TRUE(compute->isEnabled());
    EXPECT_EQ(schematicWindowText(w, "precipIdText"), QStringLiteral("P: 100-Year Storm"));
    EXPECT_EQ(schematicWindowText(w, "controlIdText"), QStringLiteral("C: Storm Day"));
}


TEST_F(SchematicWindow, ToolsZoomOnADraggedRectangleAndFitOnADoubleClick) {
    SmViewDialog *w = openSchematic();
    ASSERT_NE(w, nullptr);
    auto *help = qobject_cast<QLineEdit *>(w->findItem(QStringLiteral("SmMsgBox")));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), QStringLiteral("SELECT: Click to select an object, drag to move the object"));
    auto *zoomIn = w->toolPalette()->findChild<QToolButton *>(QStringLiteral("ZoomInTool"));
    ASSERT_NE(zoomIn, nullptr);
    QTest::mouseClick(zoomIn, Qt::LeftButton);
    EXPECT_EQ(view()->tool(), SmView::kZoomInTool);
    EXPECT_EQ(help->text(), QStringLiteral("ZOOM IN: click-and-drag to zoom in.  Dbl-click to reset."));
    const double fitted = domain()->worldToCanvas().a;
    const QPoint at = glyph("Forks Junction")->anchor();
    // 8 units across is no zoom; 9 by 9 is.
    drag(at, at + QPoint(8, 100));
    EXPECT_EQ(domain()->worldToCanvas().a, fitted);
    const QPoint before = glyph("Forks Junction")->anchor();
    drag(at - QPoint(60, 40), at + QPoint(60, 40));
    EXPECT_GT(domain()->worldToCanvas().a, fitted * 2);
    // Glyphs and names follow; the name keeps its offset.
    EXPECT_NE(glyph("Forks Junction")->anchor(), before);
    EXPECT_EQ(glyph("Forks Junction")->label()->labelOrigin() - glyph("Forks Junction")->anchor(), QPoint(16, 0));
    EXPECT_TRUE(view()->viewport()->rect().contains(onScreen(glyph("Forks Junction")->anchor())));
    // A double click with a zoom tool fits the basin again.
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, onScreen(at));
    EXPECT_NEAR(domain()->worldToCanvas().a, fitted, 1e-9);
    // The pan tool pans by dragging; switching back to select stops it.
    w->toolPalette()->selectTool(QStringLiteral("PanTool"));
    EXPECT_EQ(view()->dragMode(), QGraphicsView::ScrollHandDrag);
    w->toolPalette()->selectTool(QStringLiteral("SelectTool"));
    EXPECT_EQ(view()->dragMode(), QGraphicsView::NoDrag);
}

TEST_F(SchematicWindow, IconStylesAndViewToggles) {
    SmViewDialog *w = openSchematic();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(view()->iconStyle(), kStyleImages);
    auto *namesOnly = w->findChild<QToolButton *>(QStringLiteral("NamesOnlyStyle"));
    ASSERT_NE(namesOnly, nullptr);
    QTest::mouseClick(namesOnly, Qt::LeftButton);
    EXPECT_EQ(view()->iconStyle(), kStyleNamesOnly);
    EXPECT_TRUE(w->findChild<QAction *>(QStringLiteral("NamesOnlyStyle"))->isChecked());
    EXPECT_FALSE(w->findChild<QAction *>(QStringLiteral("ImageIconStyle"))->isChecked());
    // In that style a point glyph is the size of its name's box.
    SmGlyph *junction = glyph("Forks Junction");
    EXPECT_EQ(junction->bounds().size(), junction->label()->bounds().size());
    // Small icons: 9 by 9 around the point, names in a smaller font.
    w->commandSpace()->issue(QStringLiteral("SmallIconStyle"));
    EXPECT_EQ(junction->bounds(), QRect(junction->anchor() - QPoint(4, 4), QSize(9, 9)));
    EXPECT_EQ(junction->label()->font().pointSize(), 8);
    w->commandSpace()->issue(QStringLiteral("NormalIconStyle"));
    EXPECT_EQ(junction->bounds(), QRect(junction->anchor() - QPoint(12, 12), QSize(24, 24)));
    EXPECT_NE(junction->label()->font().pointSize(), 8);

    // Element names twice: hidden, then shown again; the entry shows the state.
    QAction *names = w->findChild<QAction *>(QStringLiteral("ElementNames"));
    ASSERT_NE(names, nullptr);
    EXPECT_TRUE(names->isChecked());
    names->trigger();
    EXPECT_EQ(view()->showElementNames(), 0);
    EXPECT_FALSE(names->isChecked());
    names->trigger();
    EXPECT_EQ(view()->showElementNames(), 1);
    EXPECT_TRUE(names->isChecked());
    // The example has no background map: the map toggles are greyed.
    EXPECT_FALSE(w->findChild<QToolButton *>(QStringLiteral("BoundaryMaps"))->isEnabled());

    // The style chooser: Apply sets the style and stays open, OK sets it and closes.
    w->findChild<QAction *>(QStringLiteral("OpenStyleChooser"))->trigger();
    SmStyleChooser *chooser = w->styleChooser();
    ASSERT_TRUE(chooser->isOpen());
    EXPECT_TRUE(chooser->findChild<QRadioButton *>(QStringLiteral("NormalIconStyleItem"))->isChecked());
    chooser->findChild<QRadioButton *>(QStringLiteral("ImageIconStyleItem"))->setChecked(true);
    QTest::mouseClick(chooser->findChild<QPushButton *>(QStringLiteral("Apply")), Qt::LeftButton);
    EXPECT_EQ(view()->iconStyle(), kStyleImages);
    EXPECT_TRUE(chooser->isOpen());
    EXPECT_TRUE(w->findChild<QToolButton *>(QStringLiteral("ImageIconStyle"))->isChecked());
    chooser->findChild<QRadioButton *>(QStringLiteral("SmallIconStyleItem"))->setChecked(true);
    QTest::mouseClick(chooser->findChild<QPushButton *>(QStringLiteral("Ok")), Qt::LeftButton);
    EXPECT_EQ(view()->iconStyle(), kStyleSmallIcons);
    EXPECT_FALSE(chooser->isOpen());
}

TEST_F(SchematicWindow, ClosingAsksAboutUnsavedBasinChangesButTheFrameDoesNot) {
    SmViewDialog *w = openSchematic();
    ASSERT_NE(w, nullptr);
    basin()->setModelDirty(1);
    answerer.answers << QStringLiteral("Cancel");
    w->findChild<QAction *>(QStringLiteral("CloseView"))->trigger();
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_EQ(answerer.asked[0].okTitle, QStringLiteral("Save Changes"));
    EXPECT_EQ(answerer.asked[0].applyTitle, QStringLiteral("Forget Changes"));
    EXPECT_TRUE(w->isOpen());
    answerer.answers << QStringLiteral("Ok");
    w->findChild<QAction *>(QStringLiteral("CloseView"))->trigger();
    EXPECT_FALSE(w->isOpen());
    // Saved: the basin model holds no unsaved changes now.
    Project *p = app_->projectManager()->currentProject();
    ASSERT_TRUE(p && p->currentBasinModel());
    EXPECT_FALSE(p->currentBasinModel()->isModelDirty());

    // Again, closed from the window frame: nothing is asked.
    SmViewDialog *again = openSchematicWindow(main());
    ASSERT_NE(again, nullptr);
    p->currentBasinModel()->setModelDirty(1);
    const std::size_t asked = answerer.asked.size();
    again->QWidget::close();
    EXPECT_FALSE(again->isOpen());
    EXPECT_EQ(answerer.asked.size(), asked);
}

TEST_F(SchematicWindow, AProjectWithoutRunsGetsRunOneWhenTheMapOpens) {
    start(project_);
    Project *p = app_->projectManager()->currentProject();
    ASSERT_NE(p, nullptr);
    p->deleteRun("Storm Run");
    ASSERT_TRUE(p->runManager().runs().empty());
    ASSERT_NE(p->openBasinModel("Cedar Creek"), nullptr);
    SmViewDialog *w = openSchematicWindow(main());
    ASSERT_NE(w, nullptr);
    ASSERT_NE(p->currentRun(), nullptr);
    EXPECT_EQ(p->currentRun()->name(), "Run 1");
    EXPECT_EQ(p->currentRun()->basinName(), "Cedar Creek");
    EXPECT_EQ(p->currentRun()->metName(), "100-Year Storm");
    EXPECT_EQ(p->currentRun()->controlName(), "Storm Day");
    EXPECT_EQ(schematicWindowText(w, "runIdText"), QStringLiteral("R: Run 1"));
}

} // namespace
