// Links and the network: connect rules, refused links, the cycle test, deleting links, reach
// geometry, upstream orders and drainage areas.
#include "BasinTestKinds.h"
#include "BasinTestSupport.h"

#include "tal/basin/ElementLink.h"
#include "tal/basin/ElementObserver.h"
#include "tal/basin/Junction.h"
#include "tal/basin/Sink.h"
#include "tal/basin/Source.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace tal;
using namespace basintest;

namespace {

class ElementNetworkTest : public BasinTest {};

std::vector<std::string> names(const std::vector<HydrologicElement *> &list) {
    std::vector<std::string> out;
    for (auto *e : list)
        out.push_back(e->name());
    return out;
}

TEST_F(ElementNetworkTest, AddingTheSameUpstreamTwiceMakesOneLink) {
    Source a("A", 0, 0, 0, 0);
    Junction j("J", 0, 0, 0, 0);
    EXPECT_EQ(j.addUpstream(&a), 0);
    EXPECT_EQ(j.addUpstream(&a), 0);
    EXPECT_EQ(j.upstreamLinks().size(), 1u);
    EXPECT_EQ(a.downstreamElement(), &j);
}

TEST_F(ElementNetworkTest, RefusedLinksLeaveNoHalfLink) {
    Source a("A", 0, 0, 0, 0);
    Junction j1("J1", 0, 0, 0, 0), j2("J2", 0, 0, 0, 0);
    Sink s("S", 0, 0, 0, 0);
    ASSERT_EQ(j1.addUpstream(&a), 0);
    // A already drains into J1: J2 may not take it, and keeps no link from it.
    EXPECT_EQ(j2.addUpstream(&a), -1);
    EXPECT_TRUE(j2.upstreamLinks().empty());
    EXPECT_EQ(a.downstreamElement(), &j1);
    EXPECT_TRUE(noticed("Component A is already connected downstream to J1"));
    // Nothing below a sink, nothing above a source.
    EXPECT_EQ(s.connectDownstream(&j2), -1);
    EXPECT_EQ(a.addUpstream(&j2), -1);
    EXPECT_TRUE(j2.upstreamLinks().empty());
    EXPECT_EQ(j2.downstreamLink(), nullptr);
    // A link made directly whose upstream end refuses it is attached to neither end.
    ElementLink stray(&a, &j2);
    EXPECT_NE(stray.connectResult(), 0);
    EXPECT_TRUE(j2.upstreamLinks().empty());
    EXPECT_EQ(stray.upstream(), nullptr);
    EXPECT_EQ(stray.downstream(), nullptr);
}

TEST_F(ElementNetworkTest, CyclesAreRefusedSilentlyThroughAnyChain) {
    Junction a("A", 0, 0, 0, 0), b("B", 0, 0, 0, 0), c("C", 0, 0, 0, 0);
    TestDiversion d("D", 0, 0, 0, 0);
    ASSERT_EQ(b.addUpstream(&a), 0);
    ASSERT_EQ(c.addUpstream(&b), 0);
    EXPECT_EQ(a.addUpstream(&c), -1);
    EXPECT_EQ(c.connectDownstream(&a), -1);
    EXPECT_EQ(a.canConnect(0, &c), 0);
    // Through a diversion link too.
    ASSERT_EQ(d.addUpstream(&c), 0);
    Junction e("E", 0, 0, 0, 0);
    ASSERT_EQ(d.divertTo(&e), 0);
    EXPECT_EQ(a.addUpstream(&e), -1);
    EXPECT_TRUE(sink_->notices().empty());
}

// A diversion may not divert to anything that drains into it, nor to itself: the compute would
// follow the loop for ever.
TEST_F(ElementNetworkTest, DiversionToAnElementUpstreamIsRefused) {
    Junction a("A", 0, 0, 0, 0), b("B", 0, 0, 0, 0);
    TestDiversion d("D", 0, 0, 0, 0);
    ASSERT_EQ(b.addUpstream(&a), 0);
    ASSERT_EQ(d.addUpstream(&b), 0);
    for (HydrologicElement *receiver : std::vector<HydrologicElement *>{&a, &b, &d}) {
        SCOPED_TRACE(receiver->name());
        EXPECT_EQ(d.divertTo(receiver), -1);
        EXPECT_EQ(d.diversionReceiver(), nullptr);
        EXPECT_TRUE(noticed("Cannot create diversion link; " + receiver->name() +
                            " is upstream of diversion D"));
    }
    EXPECT_EQ(a.upstreamLinks().size(), 0u);
    EXPECT_EQ(d.upstreamLinks().size(), 1u);
}

// The receiver's own rule holds for a diversion link as for a flow link: a source takes
// nothing from above, and the element the diversion already drains into would take the same
// flow twice. Either flow would leave the basin unnoticed.
TEST_F(ElementNetworkTest, DiversionToAReceiverThatRefusesItIsRefused) {
    Source spring("Spring", 0, 0, 0, 0);
    Junction below("Below", 0, 0, 0, 0), side("Side", 0, 0, 0, 0);
    TestDiversion d("D", 0, 0, 0, 0);
    ASSERT_EQ(below.addUpstream(&d), 0);
    for (HydrologicElement *receiver : std::vector<HydrologicElement *>{&spring, &below}) {
        SCOPED_TRACE(receiver->name());
        EXPECT_EQ(d.divertTo(receiver), -1);
        EXPECT_EQ(d.diversionReceiver(), nullptr);
    }
    EXPECT_EQ(spring.upstreamLinks().size(), 0u);
    EXPECT_EQ(below.upstreamLinks().size(), 1u);
    // Any other element takes it.
    EXPECT_EQ(d.divertTo(&side), 0);
    EXPECT_EQ(d.diversionReceiver(), &side);
    // Made the other way round, as a basin file links them: the flow link to the receiver is
    // refused, not taken for done.
    TestDiversion e("E", 0, 0, 0, 0);
    Junction receiver("Receiver", 0, 0, 0, 0);
    ASSERT_EQ(e.divertTo(&receiver), 0);
    EXPECT_EQ(receiver.addUpstream(&e), -1);
    EXPECT_EQ(e.downstreamElement(), nullptr);
    EXPECT_EQ(receiver.upstreamLinks().size(), 1u);
}

TEST_F(ElementNetworkTest, DeleteLinkFromEitherSideAndDestroyedElements) {
    Source a("A", 0, 0, 0, 0);
    auto j = std::make_unique<Junction>("J", 0, 0, 0, 0);
    Sink s("S", 0, 0, 0, 0);
    ASSERT_EQ(j->addUpstream(&a), 0);
    ASSERT_EQ(s.addUpstream(j.get()), 0);
    EXPECT_EQ(j->deleteLink(&a), 0);
    EXPECT_EQ(a.downstreamLink(), nullptr);
    EXPECT_TRUE(j->upstreamLinks().empty());
    EXPECT_EQ(j->deleteLink(&a), -1);
    EXPECT_TRUE(noticed("No link to delete between J and A"));

    ASSERT_EQ(j->addUpstream(&a), 0);
    s.setComputeDirty(0);
    j.reset(); // both links go with it
    EXPECT_EQ(a.downstreamLink(), nullptr);
    EXPECT_TRUE(s.upstreamLinks().empty());
    EXPECT_EQ(s.isComputeDirty(), 1);
    EXPECT_EQ(sink_->notices().size(), 1u);
}

TEST_F(ElementNetworkTest, ReachLinksKeepTheReachLineOnItsNeighbours) {
    TestSubbasin sub("Sub", 1, 1, 0, 0);
    Junction up("Up", 10, 20, 0, 0), down("Down", 50, 60, 0, 0);
    TestReach r("R", 0, 0, 0, 0);
    ASSERT_EQ(r.addUpstream(&sub), 0);
    EXPECT_EQ(r.upstreamLinks().front()->isReachLink(), 0);
    ASSERT_EQ(r.deleteLink(&sub), 0);

    ASSERT_EQ(r.addUpstream(&up), 0);
    EXPECT_EQ(r.upstreamLinks().front()->isReachLink(), 1);
    EXPECT_EQ(r.location().fromCanvasX(), 10);
    EXPECT_EQ(r.location().fromCanvasY(), 20);
    ASSERT_EQ(r.connectDownstream(&down), 0);
    EXPECT_EQ(r.location().canvasX(), 50);
    EXPECT_EQ(r.location().canvasY(), 60);
    // Moving a neighbour drags the reach's ends along.
    up.location().setCanvasXY(11, 22);
    EXPECT_EQ(r.location().fromCanvasX(), 11);
    down.location().setCanvasXY(55, 66);
    EXPECT_EQ(r.location().canvasY(), 66);
}

TEST_F(ElementNetworkTest, UpstreamOrdersAndOutlets) {
    Junction outlet("Outlet", 100, 0, 0, 0);
    TestReach right("Right", 0, 0, 80, 0), left("Left", 0, 0, 20, 0);
    TestSubbasin s1("S1", 5, 0, 0, 0), s2("S2", 1, 0, 0, 0), s3("S3", 90, 0, 0, 0);
    right.addUpstream(&s1);
    left.addUpstream(&s2);
    outlet.addUpstream(&s3);
    outlet.addUpstream(&right);
    outlet.addUpstream(&left);
    // Reaches set their from-points from their upstream neighbours; put them back.
    right.location().setFromCanvasXY(80, 0);
    left.location().setFromCanvasXY(20, 0);
    const std::vector<std::string> order = {"S2", "Left", "S1", "Right", "S3"};
    EXPECT_EQ(names(outlet.upstreamOrder(0)), order);
    const std::vector<std::string> all = {"S3", "S1", "Right", "S2", "Left"};
    EXPECT_EQ(names(outlet.allUpstream()), all);
    EXPECT_EQ(s2.getOutlet(), &outlet);
    EXPECT_EQ(outlet.getOutlet(), &outlet);
}

TEST_F(ElementNetworkTest, TotalDrainageAreaAddsHeadwatersAndGoesUnsetWithOne) {
    Junction j("J", 0, 0, 0, 0);
    TestSubbasin a("A", 0, 0, 0, 0), b("B", 0, 0, 0, 0);
    j.addUpstream(&a);
    j.addUpstream(&b);
    a.setArea("10");
    b.setArea("5");
    j.setArea("1000"); // a junction's own area does not count
    EXPECT_DOUBLE_EQ(j.totalDrainageArea().value(), 15.0);
    b.setArea("");
    EXPECT_FALSE(j.totalDrainageArea().isDefined());
}

TEST_F(ElementNetworkTest, ComputedFlagClearsDownstreamAndAcrossDiversions) {
    TestSubbasin head("Head", 0, 0, 0, 0);
    TestDiversion d("D", 0, 0, 0, 0);
    Junction main("Main", 0, 0, 0, 0), side("Side", 0, 0, 0, 0);
    Sink end("End", 0, 0, 0, 0);
    d.addUpstream(&head);
    main.addUpstream(&d);
    ASSERT_EQ(d.divertTo(&side), 0);
    end.addUpstream(&side);
    EXPECT_EQ(d.divertTo(&main), -1); // one diversion link only
    for (Element *e : std::initializer_list<Element *>{&head, &d, &main, &side, &end})
        e->setComputed(1);
    head.setComputed(0);
    for (Element *e : std::initializer_list<Element *>{&head, &d, &main, &side, &end})
        EXPECT_EQ(e->isComputed(), 0) << e->name();
    // A diversion link from an element that is no diversion is refused with its code.
    Junction notADiversion("N", 0, 0, 0, 0);
    EXPECT_EQ(notADiversion.divertTo(&side), -4);
    EXPECT_EQ(side.upstreamLinks().size(), 1u);
}

TEST_F(ElementNetworkTest, ClearingStopsBelowAnElementAlreadyClear) {
    // A chain Head -> J0 -> ... -> J4 -> Outlet; the outlet counts the notices it hears.
    struct Counter : ElementObserver {
        using ElementObserver::ElementObserver;
        void computedChanged(int) override { ++heard; }
        int heard = 0;
    };
    TestSubbasin head("Head", 0, 0, 0, 0);
    std::vector<std::unique_ptr<Junction>> chain;
    for (int i = 0; i < 5; ++i)
        chain.push_back(std::make_unique<Junction>("J" + std::to_string(i), 0, 0, 0, 0));
    Sink outlet("Outlet", 0, 0, 0, 0);
    chain.front()->addUpstream(&head);
    for (std::size_t i = 1; i < chain.size(); ++i)
        chain[i]->addUpstream(chain[i - 1].get());
    outlet.addUpstream(chain.back().get());
    Counter counter(&outlet);

    // Nothing is computed: new links upstream leave the far outlet alone.
    TestSubbasin more("More", 0, 0, 0, 0);
    chain.front()->addUpstream(&more);
    EXPECT_EQ(counter.heard, 0);

    // Computed from the head down: clearing a middle element clears it and everything below,
    // and leaves what lies above computed.
    for (Element *e : std::initializer_list<Element *>{&head, &more})
        e->setComputed(1);
    for (auto &j : chain)
        j->setComputed(1);
    outlet.setComputed(1);
    counter.heard = 0;
    chain[2]->setComputed(0);
    EXPECT_EQ(head.isComputed(), 1);
    EXPECT_EQ(chain[1]->isComputed(), 1);
    for (std::size_t i = 2; i < chain.size(); ++i)
        EXPECT_EQ(chain[i]->isComputed(), 0) << i;
    EXPECT_EQ(outlet.isComputed(), 0);
    EXPECT_EQ(counter.heard, 1);
    // Clearing above reaches down to the first element already clear.
    head.setComputed(0);
    EXPECT_EQ(chain[0]->isComputed(), 0);
    EXPECT_EQ(chain[1]->isComputed(), 0);
    EXPECT_EQ(counter.heard, 1);
}

TEST_F(ElementNetworkTest, DumpListsTheLinks) {
    Source a("A", 0, 0, 0, 0);
    Junction j("J", 0, 0, 0, 0);
    j.addUpstream(&a);
    std::ostringstream out;
    j.dump(out);
    EXPECT_NE(out.str().find("    Upstream Component: A\n    No Downstream Component\n"),
              std::string::npos);
}

} // namespace

TEST_F(ElementNetworkTest, DrainageAreaMemoKeepsTotalsOnlyWhileItLives) {
    // A main stem S1 -> J1 -> J2 with a second headwater S2 on J2.
    Junction j1("J1", 0, 0, 0, 0), j2("J2", 0, 0, 0, 0);
    TestSubbasin s1("S1", 0, 0, 0, 0), s2("S2", 0, 0, 0, 0);
    j1.addUpstream(&s1);
    j2.addUpstream(&j1);
    j2.addUpstream(&s2);
    s1.setArea("2.5");
    s2.setArea("4");
    {
        HydrologicElement::DrainageAreaMemo memo;
        EXPECT_DOUBLE_EQ(j2.totalDrainageArea().value(), 6.5);
        EXPECT_DOUBLE_EQ(j1.totalDrainageArea().value(), 2.5);
        s1.setArea("100"); // inside the memo the totals already taken stand
        EXPECT_DOUBLE_EQ(j1.totalDrainageArea().value(), 2.5);
        {
            HydrologicElement::DrainageAreaMemo inner; // a fresh memo walks again
            EXPECT_DOUBLE_EQ(j1.totalDrainageArea().value(), 100.0);
        }
        EXPECT_DOUBLE_EQ(j2.totalDrainageArea().value(), 6.5);
    }
    // Without a memo every call sees the network as it is.
    EXPECT_DOUBLE_EQ(j2.totalDrainageArea().value(), 104.0);
    s2.setArea("");
    EXPECT_FALSE(j2.totalDrainageArea().isDefined());
}
