// Editing the basin on its map: pop-up menus, deleting elements and links, placing new
// elements, moving glyphs and names, linking by menu and by dragging link ends, the element
// palette, and the faults around diversions, empty pop-ups and far-away coordinates.
#include "SchematicTestSupport.h"

#include "tal/basin/ElementLink.h"
#include "tal/core/KindCodes.h"
#include "tal/schematic/SmElementPalette.h"
#include "tal/schematic/SmToolPalette.h"

#include <QTest>

#include <algorithm>

using namespace tal;

namespace {

using SchematicEditing = schematic_test::SchematicFixture;

// Every link glyph joins glyphs that are on the canvas, and its upstream glyph holds it.
void expectLinksSound(SmDomain *domain) {
    const std::vector<SmGlyph *> glyphs = domain->glyphs();
    auto onCanvas = [&](SmGlyph *g) { return std::find(glyphs.begin(), glyphs.end(), g) != glyphs.end(); };
    for (SmLinkGlyph *l : domain->links()) {
        if (l->fromGlyph())
            EXPECT_TRUE(onCanvas(l->fromGlyph()));
        if (l->toGlyph())
            EXPECT_TRUE(onCanvas(l->toGlyph()));
        if (l->state() == SmLinkGlyph::kFromModel)
            EXPECT_TRUE(l->fromGlyph()->flowLink() == l || l->fromGlyph()->diversionLinkGlyph() == l);
    }
    for (SmGlyph *g : glyphs) {
        const std::vector<SmLinkGlyph *> links = domain->links();
        if (g->flowLink())
            EXPECT_NE(std::find(links.begin(), links.end(), g->flowLink()), links.end());
        if (g->diversionLinkGlyph())
            EXPECT_NE(std::find(links.begin(), links.end(), g->diversionLinkGlyph()), links.end());
    }
}

TEST_F(SchematicEditing, DeletingFromThePopUpAsksThenTakesTheGlyphNameAndLinks) {
    ASSERT_NE(openSchematic(), nullptr);
    QMenu *menu = rightClick("Forks Junction");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QStringLiteral("JunctionMenu"));
    // The right click made the junction (glyph and name) the selection.
    EXPECT_TRUE(glyph("Forks Junction")->isSelected());
    EXPECT_TRUE(glyph("Forks Junction")->label()->isSelected());
    // Nothing is computed yet: no results to show.
    EXPECT_FALSE(entry(menu, "ViewElementSummaryTable")->isEnabled());
    EXPECT_FALSE(entry(menu, "ViewTimeSeries")->isEnabled());

    answerer.answers << QStringLiteral("Cancel");
    choose(menu, "DeleteElement");
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_TRUE(answerer.asked[0].labels.contains(QStringLiteral("Delete Forks Junction?")));
    EXPECT_NE(glyph("Forks Junction"), nullptr);

    menu = rightClick("Forks Junction");
    answerer.answers << QStringLiteral("Ok");
    choose(menu, "DeleteElement");
    ASSERT_NE(window(), nullptr);
    ASSERT_NE(basin(), nullptr);
    EXPECT_EQ(basin()->getElement("Forks Junction"), nullptr);
    EXPECT_EQ(domain()->glyphs().size(), 7u);
    for (GxObject *o : domain()->objects())
        if (o->domainObjectCode() == kCodeNameLabel)
            EXPECT_NE(static_cast<SmLabelGlyph *>(o)->text(), "Forks Junction");
    EXPECT_EQ(glyph("Pine Fork")->flowLink(), nullptr);
    EXPECT_EQ(glyph("Mill Run")->flowLink(), nullptr);
    EXPECT_NE(glyph("Cedar Lake")->flowLink(), nullptr);
    expectLinksSound(domain());
}

TEST_F(SchematicEditing, DeletingADiversionOrItsReceiverLeavesNoLinkBehind) {
    // The diversion takes Pine Fork's flow, sends it on to Forks Junction and diverts to the
    // element of the case; then one end goes.
    struct Case {
        const char *receiver;
        const char *deleted;
        bool diverts = true;
    };
    const Case cases[] = {
        {"Outlet", "Outlet"},          // the divert-to element
        {"Outlet", "Fork Diversion"},  // the diversion itself
        {"Cedar Lake", "Cedar Lake"},  // a receiver that is also downstream of others
        // Flow and diverted flow to the same element: the receiver refuses the second link.
        {"Forks Junction", "Forks Junction", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.deleted + std::string(" of ") + c.receiver);
        ASSERT_NE(openSchematic(), nullptr);
        BasinManager *b = basin();
        HydrologicElement *d = b->addNewElement(kElementDiversion, 350, 120, 0, 0);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(b->renameElement(d, "Fork Diversion"), 0);
        HydrologicElement *pine = b->getElement("Pine Fork");
        pine->deleteLink(b->getElement("Forks Junction"));
        ASSERT_EQ(pine->connectDownstream(d), 0);
        ASSERT_EQ(d->connectDownstream(b->getElement("Forks Junction")), 0);
        SmGlyph *dg = nullptr;
        if (!c.diverts) {
            EXPECT_NE(d->divertTo(b->getElement(c.receiver)), 0);
            dg = glyph("Fork Diversion");
            ASSERT_NE(dg, nullptr);
            EXPECT_EQ(dg->diversionLinkGlyph(), nullptr);
            expectLinksSound(domain());
            TearDown();
            SetUp();
            continue;
        }
        ASSERT_EQ(d->divertTo(b->getElement(c.receiver)), 0);
        dg = glyph("Fork Diversion");
        ASSERT_NE(dg, nullptr);
        ASSERT_NE(dg->diversionLinkGlyph(), nullptr);
        ASSERT_NE(dg->flowLink(), nullptr);
        expectLinksSound(domain());

        ASSERT_EQ(b->deleteElement(b->getElement(c.deleted)), 0);
        expectLinksSound(domain());
        if (std::string(c.deleted) != "Fork Diversion") {
            dg = glyph("Fork Diversion");
            ASSERT_NE(dg, nullptr);
            EXPECT_EQ(dg->diversionLinkGlyph(), nullptr);
            // Rebuilding the diversion's links afterwards deletes nothing twice.
            dg->downstreamChanged();
            expectLinksSound(domain());
        }
        // The next case starts from a fresh copy of the example.
        TearDown();
        SetUp();
    }
}

TEST_F(SchematicEditing, CommandsOfAPopUpWithoutAnElementDoNothing) {
    ASSERT_NE(openSchematic(), nullptr);
    const int before = static_cast<int>(basin()->getElements().size());
    const int links = linkCount();
    view()->setMenuGlyph(nullptr);
    for (const char *command : {"DeleteElement", "DeleteFlowLink", "DisconnectDiversionLink",
                                "NewFlowLink", "NewDiversionLink", "DuplicateElement",
                                "ViewResults", "ViewElementSummaryTable", "ViewTimeSeries"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(view()->issueCommand(QString::fromUtf8(command), 1), 0) << "offered";
        view()->issueCommand(QString::fromUtf8(command));
        EXPECT_EQ(view()->mode(), SmView::kSelect);
    }
    // A diversion without its diversion link: nothing to disconnect, nothing asked.
    HydrologicElement *d = basin()->addNewElement(kElementDiversion, 350, 120, 0, 0);
    ASSERT_NE(d, nullptr);
    QMenu *menu = rightClick(d->name());
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(entry(menu, "DisconnectDiversionLink")->isEnabled());
    view()->issueCommand(QStringLiteral("DisconnectDiversionLink"));
    menu->hide();
    EXPECT_TRUE(answerer.asked.empty());
    EXPECT_EQ(static_cast<int>(basin()->getElements().size()), before + 1);
    EXPECT_EQ(linkCount(), links);
    // An element without a downstream element is told so when asked anyway.
    menu = rightClick("Outlet");
    menu->hide();
    EXPECT_EQ(view()->issueCommand(QStringLiteral("DeleteFlowLink")), 0);
    ASSERT_FALSE(answerer.notices.empty());
    EXPECT_EQ(answerer.notices.back().text, QStringLiteral("No Downstream Element Connection."));
}

TEST_F(SchematicEditing, PlacingFromTheViewMenuPutsTheElementAtTheClick) {
    ASSERT_NE(openSchematic(), nullptr);
    const QPoint empty = glyph("Outlet")->anchor() + QPoint(0, 120);
    // A right click on empty canvas shows the view's own menu.
    QTest::mouseClick(view()->viewport(), Qt::RightButton, {}, onScreen(empty));
    QMenu *menu = view()->lastMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QStringLiteral("SmViewMenu"));
    // It opens beside the pointer (on whichever side the screen leaves room), never under it.
    const QPoint pointer = view()->viewport()->mapToGlobal(onScreen(empty));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(menu->geometry().contains(pointer));
    EXPECT_TRUE(menu->geometry().adjusted(-2, -2, 2, 2).contains(pointer));
    choose(menu, "SmViewNewJunction");
    EXPECT_EQ(view()->mode(), SmView::kPlace);
    click(empty);
    EXPECT_EQ(view()->mode(), SmView::kSelect);
    HydrologicElement *made = view()->elementAt(empty);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind(), kElementJunction);
    const QPointF world = domain()->toWorld(QPointF(empty));
    EXPECT_DOUBLE_EQ(made->location().canvasX(), world.x());
    EXPECT_DOUBLE_EQ(made->location().canvasY(), world.y());
    EXPECT_EQ(glyph(made->name())->anchor(), empty);

    // A reach: its downstream end 20 left and 40 up of the click, its upstream end 20 right
    // and 40 down.
    const QPoint at = empty + QPoint(-150, 0);
    view()->issueCommand(QStringLiteral("SmViewNewReach"));
    click(at);
    HydrologicElement *reach = nullptr;
    for (HydrologicElement *e : basin()->getElementsOfKind(kElementReach))
        if (e->name() != "Cedar Reach")
            reach = e;
    ASSERT_NE(reach, nullptr);
    const QPointF down = domain()->toWorld(QPointF(at + QPoint(-20, -40)));
    const QPointF up = domain()->toWorld(QPointF(at + QPoint(20, 40)));
    EXPECT_DOUBLE_EQ(reach->location().canvasX(), down.x());
    EXPECT_DOUBLE_EQ(reach->location().canvasY(), down.y());
    EXPECT_DOUBLE_EQ(reach->location().fromCanvasX(), up.x());
    EXPECT_DOUBLE_EQ(reach->location().fromCanvasY(), up.y());

    // After a placing command, a click that places nothing still returns to selecting.
    view()->issueCommand(QStringLiteral("NewFlowLink"));
    EXPECT_EQ(view()->mode(), SmView::kSelect); // nothing popped up: not offered
    rightClick("Outlet")->hide();
    view()->issueCommand(QStringLiteral("SmViewNewSink"));
    EXPECT_EQ(view()->mode(), SmView::kPlace);
}

TEST_F(SchematicEditing, DraggingMovesTheElementAndDraggingItsNameMovesTheNameAlone) {
    ASSERT_NE(openSchematic(), nullptr);
    SmGlyph *pine = glyph("Pine Fork");
    const QPoint from = pine->anchor();
    const QPoint labelOffset = pine->label()->labelOrigin() - from;
    basin()->setModelDirty(0);
    drag(from, from + QPoint(30, 20));
    EXPECT_EQ(pine->anchor(), from + QPoint(30, 20));
    const QPointF world = domain()->toWorld(QPointF(from + QPoint(30, 20)));
    HydrologicElement *e = basin()->getElement("Pine Fork");
    EXPECT_DOUBLE_EQ(e->location().canvasX(), world.x());
    EXPECT_DOUBLE_EQ(e->location().canvasY(), world.y());
    EXPECT_EQ(pine->label()->labelOrigin() - pine->anchor(), labelOffset);
    EXPECT_TRUE(basin()->isModelDirty());
    // Its link followed it.
    ASSERT_NE(pine->flowLink(), nullptr);
    EXPECT_EQ(pine->flowLink()->upstreamEnd(), pine->anchor());

    // The selected element's name, dragged, moves alone and keeps its new offset.
    const QPoint name = pine->label()->bounds().center();
    drag(name, name + QPoint(0, 25));
    EXPECT_EQ(pine->anchor(), from + QPoint(30, 20));
    EXPECT_EQ(e->location().labelX(), labelOffset.x());
    EXPECT_EQ(e->location().labelY(), labelOffset.y() + 25);

    // A change of the location from elsewhere moves the glyph.
    e->location().setCanvasXY(world.x() + 10 / 1.0, world.y());
    EXPECT_NE(pine->anchor(), from + QPoint(30, 20));
}

TEST_F(SchematicEditing, LinksAreDeletedAndMadeFromThePopUp) {
    ASSERT_NE(openSchematic(), nullptr);
    QMenu *menu = rightClick("Lake Shore");
    answerer.answers << QStringLiteral("Ok");
    choose(menu, "DeleteFlowLink");
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_TRUE(answerer.asked[0].labels.contains(
        QStringLiteral("Delete connection between Lake Shore and Cedar Lake?")));
    HydrologicElement *shore = basin()->getElement("Lake Shore");
    EXPECT_EQ(shore->downstreamLink(), nullptr);
    EXPECT_EQ(glyph("Lake Shore")->flowLink(), nullptr);

    menu = rightClick("Lake Shore");
    choose(menu, "NewFlowLink");
    EXPECT_EQ(view()->mode(), SmView::kFlowLink);
    click(glyph("Outlet")->anchor());
    EXPECT_EQ(view()->mode(), SmView::kSelect);
    ASSERT_NE(shore->downstreamElement(), nullptr);
    EXPECT_EQ(shore->downstreamElement()->name(), "Outlet");
    ASSERT_NE(glyph("Lake Shore")->flowLink(), nullptr);
    EXPECT_EQ(glyph("Lake Shore")->flowLink()->toGlyph(), glyph("Outlet"));
    expectLinksSound(domain());
}

TEST_F(SchematicEditing, ALinkDroppedFromThePaletteConnectsOnceBothEndsAreDraggedOntoElements) {
    SmViewDialog *w = openSchematic();
    ASSERT_NE(w, nullptr);
    HydrologicElement *shore = basin()->getElement("Lake Shore");
    shore->deleteLink(basin()->getElement("Cedar Lake"));
    SmElementPalette *palette = w->elementPalette();
    const QPoint free = glyph("Mill Run")->anchor() + QPoint(-120, -10);
    const QPoint windowPoint = view()->viewport()->mapTo(w, onScreen(free));

    // An item the palette does not have is ignored; so is a drop outside the map.
    palette->selectItem(QStringLiteral("CloudElement"));
    EXPECT_FALSE(palette->dropAt(windowPoint));
    palette->selectItem(QStringLiteral("JunctionElement"));
    EXPECT_FALSE(palette->dropAt(QPoint(w->width() - 2, w->height() - 2)));
    EXPECT_TRUE(palette->selectedItem().isEmpty());
    EXPECT_EQ(linkCount(SmLinkGlyph::kPending), 0);

    palette->selectItem(QStringLiteral("FlowLinkElement"));
    ASSERT_TRUE(palette->dropAt(windowPoint));
    EXPECT_TRUE(palette->selectedItem().isEmpty());
    ASSERT_EQ(linkCount(SmLinkGlyph::kPending), 1);
    SmLinkGlyph *link = nullptr;
    for (SmLinkGlyph *l : domain()->links())
        if (l->state() == SmLinkGlyph::kPending)
            link = l;
    EXPECT_EQ(link->upstreamEnd(), free + QPoint(20, 40));
    EXPECT_EQ(link->downstreamEnd(), free + QPoint(-20, -40));

    // Its downstream end dropped on a subbasin stays free.
    view()->clearSelection();
    view()->select(link, true);
    drag(link->downstreamEnd(), glyph("Mill Run")->anchor());
    EXPECT_EQ(link->toGlyph(), nullptr);
    // Nor is a sink that already has an element upstream taken.
    view()->select(link, true);
    drag(link->downstreamEnd(), glyph("Outlet")->anchor());
    EXPECT_EQ(link->toGlyph(), nullptr);
    // Its upstream end onto Lake Shore, then its downstream end onto Forks Junction (a junction
    // takes any number of links).
    view()->select(link, true);
    drag(link->upstreamEnd(), glyph("Lake Shore")->anchor());
    EXPECT_EQ(link->fromGlyph(), glyph("Lake Shore"));
    view()->select(link, true);
    drag(link->downstreamEnd(), glyph("Forks Junction")->anchor());
    // The model connected them; the drawn link gave way to the model's.
    ASSERT_NE(shore->downstreamElement(), nullptr);
    EXPECT_EQ(shore->downstreamElement()->name(), "Forks Junction");
    EXPECT_EQ(linkCount(SmLinkGlyph::kPending), 0);
    EXPECT_EQ(linkCount(SmLinkGlyph::kCompleted), 0);
    ASSERT_NE(glyph("Lake Shore")->flowLink(), nullptr);
    expectLinksSound(domain());

    // A junction dropped from the palette lands where it was dropped.
    palette->selectItem(QStringLiteral("JunctionElement"));
    ASSERT_TRUE(palette->dropAt(windowPoint));
    HydrologicElement *made = view()->elementAt(free);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind(), kElementJunction);
}

TEST_F(SchematicEditing, ElementsFarOutsideTheMapStayOnTheCanvas) {
    ASSERT_NE(openSchematic(), nullptr);
    // Far beyond the 16-bit canvas: held at its edge, never wrapped round to the other side.
    HydrologicElement *far = basin()->addNewElement(kElementJunction, 1e9, -1e9, 0, 0);
    ASSERT_NE(far, nullptr);
    SmGlyph *g = glyph(far->name());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->anchor().x(), kCanvasPositionLimit);
    EXPECT_EQ(g->anchor().y(), -kCanvasPositionLimit);
    EXPECT_GT(g->bounds().left(), 0);
    // Fitting the basin again takes the far element in.
    domain()->resetView();
    EXPECT_LT(std::abs(g->anchor().x()), kCanvasPositionLimit);
    EXPECT_TRUE(domain()->sceneRect().contains(g->anchor()));
}

TEST_F(SchematicEditing, DeleteKeyAsksForTheSelectedElements) {
    ASSERT_NE(openSchematic(), nullptr);
    view()->clearSelection();
    view()->select(glyph("Outlet"), true);
    view()->select(glyph("Lake Shore"), true);
    answerer.answers << QStringLiteral("Ok");
    QTest::keyClick(view(), Qt::Key_Delete);
    ASSERT_EQ(answerer.asked.size(), 1u);
    EXPECT_TRUE(answerer.asked[0].labels.contains(QStringLiteral("Delete Selected Elements?")));
    EXPECT_EQ(basin()->getElement("Outlet"), nullptr);
    EXPECT_EQ(basin()->getElement("Lake Shore"), nullptr);
    EXPECT_EQ(glyph("Cedar Lake")->flowLink(), nullptr);
    expectLinksSound(domain());
}

TEST_F(SchematicEditing, ResultsEntriesOpenTheElementsTablesOnceComputed) {
    ASSERT_NE(openSchematic(), nullptr);
    basin()->getElement("Cedar Lake")->setComputed(1);
    QMenu *menu = rightClick("Cedar Lake");
    ASSERT_TRUE(entry(menu, "ViewElementSummaryTable")->isEnabled());
    ASSERT_TRUE(entry(menu, "ViewTimeSeries")->isEnabled());
    choose(menu, "ViewElementSummaryTable");
    EXPECT_NE(openDialog("talReservoirSummary", "Cedar Lake"), nullptr);
    menu = rightClick("Cedar Lake");
    choose(menu, "ViewTimeSeries");
    EXPECT_NE(openDialog("talReservoirTSSummary", "Cedar Lake"), nullptr);
    // The window's summary controls follow the results.
    EXPECT_TRUE(window()->commandSpace()->isCommandEnabled(QStringLiteral("SummaryTable")));
}

} // namespace
