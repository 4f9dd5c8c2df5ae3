// The basin model as a container: creating by kind, names, deleting, links by name, copies
// and the conversion between the subbasin kinds.
#include "BasinTestKinds.h"
#include "BasinTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/ElementLink.h"
#include "tal/basin/Junction.h"
#include "tal/basin/Source.h"
#include "tal/core/SeriesNames.h"

#include <sstream>

using namespace tal;
using namespace basintest;

namespace {

class Watcher : public BasinObserver {
public:
    using BasinObserver::BasinObserver;
    void elementAdded(HydrologicElement *e) override { log.push_back("added " + e->name()); }
    void elementDeleted(HydrologicElement *e) override { log.push_back("deleted " + e->name()); }
    void componentChanged() override { ++computed; }
    std::vector<std::string> log;
    int computed = 0;
};

class BasinManagerTest : public BasinTest {
protected:
    BasinManager basin{"Basin", DefaultAttributes{}};
};

// Each kind code with a row in the element table makes its element, and name clashes are checked
// before the kind is looked at.
TEST_F(BasinManagerTest, CreatesKindsFromTheTableAndRefusesTheOthers) {
    Watcher w(&basin);
    HydrologicElement *j = basin.addElement("Junction-1", kElementJunction, 1, 2, 0, 0);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->kind(), kElementJunction);
    // Names are compared without case, so "junction-1" clashes with "Junction-1" and is refused
    // with a notice, whatever the kind asked for.
    EXPECT_EQ(basin.addElement("junction-1", kElementSink, 0, 0, 0, 0), nullptr);
    EXPECT_TRUE(noticed("Component name is already used:  junction-1"));
    // The diversion branch code has no creator row, so the add returns null; defaultElementName
    // also gives an empty name for it.
    EXPECT_EQ(basin.addElement("B", kElementDiversionBranch, 0, 0, 0, 0), nullptr);
    // Every kind of the table is made, the gridded subbasin too; a code with no row is refused,
    // saying so.
    HydrologicElement *g = basin.addElement("Grid", kElementGriddedSubbasin, 0, 0, 0, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind(), kElementGriddedSubbasin);
    // 42 matches no row, and the refusal names the component in its notice.
    EXPECT_EQ(basin.addElement("Odd", 42, 0, 0, 0, 0), nullptr);
    EXPECT_TRUE(noticed("Cannot create component Odd: elements of kind"));
    // A name containing '/' is refused.
    EXPECT_EQ(basin.addElement("a/b", kElementSink, 0, 0, 0, 0), nullptr);
    // Code 0 counts elements of every kind here: only the junction and the gridded subbasin were
    // kept, so each refused add left nothing behind.
    EXPECT_EQ(basin.countOfKind(0), 2);
    // The watcher hears only the adds that succeeded, in the order they were made.
    const std::vector<std::string> log = {"added Junction-1", "added Grid"};
    EXPECT_EQ(w.log, log);
    // New elements are dirty by themselves; the basin's own flags are untouched.
    EXPECT_EQ(j->isModelDirty(), 1);
}

// The default name takes the lowest free number, and a taken name counts in any case: with
// Source-1 and SOURCE-3 taken, 2 is free; once Source-2 exists, 3 is still taken, so the next is
// Source-4.
TEST_F(BasinManagerTest, DefaultNamesSkipTakenOnesInAnyCase) {
    basin.addElement("Source-1", kElementSource, 0, 0, 0, 0);
    basin.addElement("SOURCE-3", kElementSource, 0, 0, 0, 0);
    EXPECT_EQ(basin.defaultElementName(kElementSource), "Source-2");
    EXPECT_EQ(basin.defaultElementName(kElementDiversionBranch), "");
    EXPECT_EQ(basin.addNewElement(kElementSource, 0, 0, 0, 0)->name(), "Source-2");
    EXPECT_EQ(basin.defaultElementName(kElementSource), "Source-4");
}

// renameElement refuses a name taken in any case, even the element's own name in another case ("j"
// for "J"), and a name containing '/'; each refusal returns -1.
TEST_F(BasinManagerTest, RenameRefusesTakenNamesIncludingItsOwn) {
    HydrologicElement *j = basin.addElement("J", kElementJunction, 0, 0, 0, 0);
    basin.addElement("K", kElementJunction, 0, 0, 0, 0);
    EXPECT_EQ(basin.renameElement(j, "j"), -1);
    EXPECT_EQ(basin.renameElement(j, "k"), -1);
    EXPECT_EQ(basin.renameElement(j, "x/y"), -1);
    EXPECT_EQ(basin.renameElement(j, "Confluence"), 0);
    EXPECT_EQ(basin.getElement("CONFLUENCE"), j);
}

TEST_F(BasinManagerTest, FindsElementsByNameInAnyCaseThroughAddsRenamesAndDeletes) {
    HydrologicElement *upper = basin.addElement("Upper Creek", kElementSource, 0, 0, 0, 0);
    HydrologicElement *j = basin.addElement("Junction-1", kElementJunction, 0, 0, 0, 0);
    EXPECT_EQ(basin.getElement("UPPER CREEK"), upper);
    EXPECT_EQ(basin.getElement("junction-1"), j);
    EXPECT_EQ(basin.getElement("Junction-2"), nullptr);

    // Renamed through the basin: the old name is free, in every case.
    ASSERT_EQ(basin.renameElement(j, "Confluence"), 0);
    EXPECT_EQ(basin.getElement("JUNCTION-1"), nullptr);
    EXPECT_EQ(basin.getElement("confluence"), j);
    HydrologicElement *again = basin.addElement("junction-1", kElementJunction, 0, 0, 0, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(basin.getElement("Junction-1"), again);
    // Renamed by the element itself, as an editor may do: found under the new name only.
    ASSERT_EQ(j->setName("Outlet"), 0);
    EXPECT_EQ(basin.getElement("Confluence"), nullptr);
    EXPECT_EQ(basin.getElement("OUTLET"), j);
    // Unlike renameElement, setName accepts a change of case alone to the element's own name.
    ASSERT_EQ(j->setName("OUTLET"), 0);
    EXPECT_EQ(basin.getElement("outlet"), j);
    // The name is still taken after the element renamed itself, so another element cannot take it
    // in lower case.
    EXPECT_EQ(basin.renameElement(upper, "outlet"), -1);

    // Deleted: the name is free again and finds the new element.
    ASSERT_EQ(basin.deleteElement(upper), 0);
    EXPECT_EQ(basin.getElement("Upper Creek"), nullptr);
    HydrologicElement *sink = basin.addElement("upper creek", kElementSink, 0, 0, 0, 0);
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(basin.getElement("Upper Creek"), sink);

    // A copied basin finds its own elements, and renames there leave this basin alone.
    BasinManager copy(basin);
    HydrologicElement *copied = copy.getElement("outlet");
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, j);
    ASSERT_EQ(copy.renameElement(copied, "Mouth"), 0);
    EXPECT_EQ(copy.getElement("Mouth"), copied);
    EXPECT_EQ(basin.getElement("Mouth"), nullptr);
    EXPECT_EQ(basin.getElement("Outlet"), j);
}

// Deleting a middle element clears the upstream element's downstream link and the downstream
// element's upstream list, and the watcher's last entry is the delete.
TEST_F(BasinManagerTest, DeleteElementUnlinksNeighbours) {
    Watcher w(&basin);
    auto *a = basin.addElement("A", kElementSource, 0, 0, 0, 0);
    auto *j = basin.addElement("J", kElementJunction, 0, 0, 0, 0);
    auto *s = basin.addElement("S", kElementSink, 0, 0, 0, 0);
    ASSERT_EQ(basin.linkElements("A", "J"), 0);
    ASSERT_EQ(basin.linkElements("J", "S"), 0);
    EXPECT_EQ(basin.deleteElement(j), 0);
    EXPECT_EQ(a->downstreamLink(), nullptr);
    EXPECT_TRUE(s->upstreamLinks().empty());
    EXPECT_EQ(w.log.back(), "deleted J");
    // An element the basin does not hold cannot be deleted: -1 and a notice naming it.
    Junction stranger("Stranger", 0, 0, 0, 0);
    EXPECT_EQ(basin.deleteElement(&stranger), -1);
    EXPECT_TRUE(noticed("Component to delete does not exist:  Stranger"));
}

// linkElements checks the downstream end first, so with both ends missing only Y is named.
// Results: -1 for a missing downstream end, -2 for a missing upstream end. linkDiversion gives -3
// when both ends exist but the upstream one is a source.
TEST_F(BasinManagerTest, LinksByNameReportTheMissingEndFirstDownstream) {
    basin.addElement("A", kElementSource, 0, 0, 0, 0);
    EXPECT_EQ(basin.linkElements("X", "Y"), -1);
    EXPECT_TRUE(noticed("Cannot link component; downstream component does not exist:  Y"));
    EXPECT_FALSE(noticed("upstream component does not exist"));
    basin.addElement("Y", kElementJunction, 0, 0, 0, 0);
    EXPECT_EQ(basin.linkElements("X", "Y"), -2);
    EXPECT_EQ(basin.linkDiversion("A", "Y"), -3);
    EXPECT_EQ(basin.linkDiversion("Q", "Y"), -2);
    EXPECT_EQ(basin.linkDiversion("A", "Q"), -1);
}

TEST_F(BasinManagerTest, CopiedBasinHasItsOwnLinkedElements) {
    basin.addElement("A", kElementSource, 0, 0, 0, 0);
    basin.addElement("J", kElementJunction, 0, 0, 0, 0);
    basin.linkElements("A", "J");
    // The constant is set as text; the copy holds the parsed 4.0 and its own link to its own J.
    static_cast<Source *>(basin.getElement("A"))->setConstantValue("4");
    BasinManager copy(basin);
    ASSERT_EQ(copy.countOfKind(0), 2);
    HydrologicElement *a = copy.getElement("A");
    EXPECT_NE(a, basin.getElement("A"));
    EXPECT_EQ(a->downstreamElement(), copy.getElement("J"));
    EXPECT_EQ(static_cast<Source *>(a)->constantValue().value(), 4.0);
}

class ConversionTest : public BasinManagerTest {
protected:
    void SetUp() override {
        BasinManagerTest::SetUp();
        registerStandIns();
    }
};

// The converted element replaces the subbasin at the end of the element list. It keeps the
// downstream link, both upstream links in their order with the diversion flag, and the diversion's
// receiver. A sink has no converter, so the call gives null.
TEST_F(ConversionTest, ConvertingASubbasinKeepsItsFlowAndDiversionLinks) {
    auto *up = basin.addElement("Up", kElementSource, 0, 0, 0, 0);
    auto *div = basin.addElement("Div", kElementDiversion, 0, 0, 0, 0);
    auto *sub = basin.addElement("Sub", kElementSubbasin, 0, 0, 0, 0);
    auto *out = basin.addElement("Out", kElementSink, 0, 0, 0, 0);
    ASSERT_EQ(basin.linkElements("Up", "Sub"), 0);
    ASSERT_EQ(basin.linkDiversion("Div", "Sub"), 0);
    ASSERT_EQ(basin.linkElements("Sub", "Out"), 0);
    HydrologicElement *gridded = basin.changeSubbasinKind(sub, kElementGriddedSubbasin);
    ASSERT_NE(gridded, nullptr);
    EXPECT_EQ(gridded->kind(), kElementGriddedSubbasin);
    EXPECT_EQ(basin.getElements().back(), gridded);
    EXPECT_EQ(gridded->downstreamElement(), out);
    ASSERT_EQ(gridded->upstreamLinks().size(), 2u);
    EXPECT_EQ(gridded->upstreamLinks()[0]->upstream(), up);
    EXPECT_EQ(gridded->upstreamLinks()[1]->upstream(), div);
    EXPECT_EQ(gridded->upstreamLinks()[1]->isDiversionLink(), 1);
    EXPECT_EQ(div->diversionReceiver(), gridded);
    EXPECT_EQ(basin.changeSubbasinKind(out, kElementSubbasin), nullptr);
}

TEST_F(ConversionTest, GriddedTransformDefaultMakesGriddedSubbasins) {
    DefaultAttributes defaults;
    // With this transform code in the defaults, a plain subbasin request makes a gridded one, and
    // subbasinStyle reports 1.
    defaults.transformCode = 306;
    BasinManager gridded("G", defaults);
    EXPECT_EQ(gridded.addElement("S", kElementSubbasin, 0, 0, 0, 0)->kind(),
              kElementGriddedSubbasin);
    EXPECT_EQ(gridded.subbasinStyle(), 1);
}

// copyNetwork returns the given element first, then its upstream elements (S1 before R here),
// linked among the copies only. "Other" is not upstream of J, so it is left out, and the original
// links stay.
TEST_F(ConversionTest, CopyNetworkCopiesEverythingUpstreamLinked) {
    basin.addElement("S1", kElementSubbasin, 0, 0, 0, 0);
    basin.addElement("R", kElementReach, 0, 0, 0, 0);
    basin.addElement("J", kElementJunction, 0, 0, 0, 0);
    basin.addElement("Other", kElementSink, 0, 0, 0, 0);
    basin.linkElements("S1", "R");
    basin.linkElements("R", "J");
    auto copies = basin.copyNetwork(basin.getElement("J"));
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[0]->name(), "J");
    EXPECT_EQ(copies[1]->name(), "S1");
    EXPECT_EQ(copies[2]->name(), "R");
    EXPECT_EQ(copies[1]->downstreamElement(), copies[2].get());
    EXPECT_EQ(copies[2]->downstreamElement(), copies[0].get());
    EXPECT_EQ(basin.getElement("R")->downstreamElement(), basin.getElement("J"));
}

struct LossCoded : TestSubbasin {
    using TestSubbasin::TestSubbasin;
    int lossRateCode() const override { return 203; }
};

TEST_F(ConversionTest, QueriesByMethodCodeAndKind) {
    registerElementKind({kElementSubbasin, &createPlainElement<LossCoded>,
                         &copyElementOfKind<LossCoded>, nullptr});
    basin.addElement("S1", kElementSubbasin, 0, 0, 0, 0);
    basin.addElement("R1", kElementReach, 0, 0, 0, 0);
    basin.addElement("S2", kElementGriddedSubbasin, 0, 0, 0, 0);
    basin.addElement("S3", kElementSubbasin, 0, 0, 0, 0);
    ASSERT_EQ(basin.getSubbasinsWithLossRate(203).size(), 2u);
    EXPECT_EQ(basin.getSubbasinsWithLossRate(203)[1]->name(), "S3");
    EXPECT_TRUE(basin.getSubbasinsWithTransform(203).empty());
    EXPECT_EQ(basin.getReachesWithRouting(0).size(), 1u);
    EXPECT_EQ(basin.countOfKinds(kElementSubbasin, kElementGriddedSubbasin), 3);
    EXPECT_EQ(basin.getElementsOfKinds(kElementReach, kElementGriddedSubbasin).size(), 2u);
    EXPECT_EQ(basin.subbasinStyle(), 2);
}

// writeState writes the grid cell file line and "End:". readState returns 0 on lines it does not
// know. A bad stream gives -1 with a notice naming the snapshot file.
TEST_F(BasinManagerTest, StateLinesAndSettings) {
    basin.addElement("J", kElementJunction, 0, 0, 0, 0);
    basin.setGridCellFileName("cells.grid");
    std::ostringstream out;
    EXPECT_EQ(basin.writeState(out, "snap.state"), 0);
    EXPECT_EQ(out.str(), "     Grid Cell File: cells.grid\nEnd:\n");
    std::istringstream in("Junction: J\nnothing here\n");
    EXPECT_EQ(basin.readState(in), 0);

    std::ostringstream broken;
    broken.setstate(std::ios::badbit);
    EXPECT_EQ(basin.writeState(broken, "snap.state"), -1);
    EXPECT_TRUE(noticed("Error during write to snapshot file: snap.state"));

    // Renaming the basin updates the current basin name and marks it for recompute.
    basin.setName("Renamed");
    EXPECT_EQ(currentBasinName(), "Renamed");
    EXPECT_EQ(basin.isComputeDirty(), 1);

    addGage("Gage-1", std::vector<double>(6, 1.0));
    HydrologicElement *j = basin.getElement("J");
    ASSERT_EQ(j->setObservedGage("Gage-1"), 0);
    // Removing a gage clears it from every element that observed it, so the list of observed-gage
    // elements is empty.
    basin.gageRemoved("Gage-1");
    EXPECT_EQ(j->hasObservedGage(), 0);
    EXPECT_TRUE(basin.getObservedGageElements().empty());

    auto *s = static_cast<Source *>(basin.addElement("S", kElementSource, 0, 0, 0, 0));
    basin.setEnableFlowRatio(1);
    s->setFlowRatio("0.5");
    // Turning flow ratios off leaves a set ratio undefined.
    basin.setEnableFlowRatio(0);
    EXPECT_FALSE(s->flowRatio().isDefined());
}

} // namespace
