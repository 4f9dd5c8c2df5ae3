// The basin compute: validation and outlets, several outlets in basin order, dirty flags
// between computes, force, progress notices and the stop request.
#include "BasinTestKinds.h"
#include "BasinTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/Junction.h"
#include "tal/basin/Source.h"

#include <sstream>

using namespace tal;
using namespace basintest;

namespace {

// Counts componentChanged calls on the basin. The several-outlets test expects one for each of its
// four elements.
class Progress : public BasinObserver {
public:
    using BasinObserver::BasinObserver;
    void componentChanged() override { ++count; }
    int count = 0;
};

// Which elements did work, in the order they did it.
class WorkLog : public ElementObserver {
public:
    // log_ refers to the fixture's vector. work is declared before logs_, so the observers are
    // destroyed before the vector they write to.
    WorkLog(Element *e, std::vector<std::string> &log) : ElementObserver(e), log_(log) {}
    void computeStarting() override { log_.push_back(element()->name()); }

private:
    std::vector<std::string> &log_;
};

class BasinComputeTest : public BasinTest {
protected:
    void SetUp() override {
        BasinTest::SetUp();
        // Sends the message log into log_, so tests can find text that goes only to the log and
        // never to the message list.
        setMessageLogStream(&log_);
    }
    void TearDown() override {
        // Detached before the base teardown so the message log no longer writes into this
        // fixture's stream.
        setMessageLogStream(nullptr);
        BasinTest::TearDown();
    }
    Source *source(const char *name, const char *value) {
        // Each source sits at 0,0,0,0 with a constant flow. A value of "1" reads back as six
        // values of 1.0 over the fixture's run window.
        auto *s = static_cast<Source *>(basin.addElement(name, kElementSource, 0, 0, 0, 0));
        s->setConstantValue(value);
        return s;
    }
    // Readies and computes the basin as a run does.
    int run(int force) {
        int startState = 0;
        // A nonzero preparation result, for example 1 when validation fails, is returned without
        // setting the window or computing.
        const int prepared = basin.prepareCompute(startState);
        if (prepared != 0)
            return prepared;
        // Follows the order of a run: prepare, then set the window, then compute.
        basin.setRunWindow(start_, end_, "RUN");
        return basin.computeFlows(force);
    }
    void watch() {
        // Watches only the elements that exist now, so it is called after the network is built.
        for (HydrologicElement *e : basin.getElements())
            logs_.push_back(std::make_unique<WorkLog>(e, work));
    }

    std::ostringstream log_;
    BasinManager basin{"Basin", DefaultAttributes{}};
    std::vector<std::string> work;
    std::vector<std::unique_ptr<WorkLog>> logs_;
};

TEST_F(BasinComputeTest, EmptyNetworkIsAFailedComputeThatSaysWhy) {
    // An empty basin fails at every stage: validate gives 1, prepare gives 1 and computeFlows
    // gives a negative value. The reason is written to the log.
    EXPECT_EQ(basin.validate(), 1);
    EXPECT_EQ(listedCount("No model components to compute"), 1);
    int startState = 0;
    EXPECT_EQ(basin.prepareCompute(startState), 1);
    EXPECT_LT(basin.computeFlows(0), 0);
    EXPECT_NE(log_.str().find("Basin model Basin has no elements; nothing was computed"),
              std::string::npos);
}

TEST_F(BasinComputeTest, SeveralOutletsAreNotedAndComputedInBasinOrder) {
    // B's network is made first.
    source("B1", "1");
    basin.addElement("B", kElementJunction, 0, 0, 0, 0);
    source("A1", "2");
    basin.addElement("A", kElementSink, 0, 0, 0, 0);
    basin.linkElements("B1", "B");
    basin.linkElements("A1", "A");
    watch();
    Progress progress(&basin);
    ASSERT_EQ(run(0), 0);
    // The outlets are named in the order they were added. The note goes to the log only, not to
    // the message list.
    EXPECT_NE(log_.str().find("Multiple outlets:  B,  A"), std::string::npos);
    EXPECT_EQ(listedCount("Multiple outlets"), 0); // the log only
    // Each outlet's network is computed source first, and the outlets go in basin order: B1, B,
    // then A1, A.
    const std::vector<std::string> order = {"B1", "B", "A1", "A"};
    EXPECT_EQ(work, order);
    // One progress notice for each of the four elements computed.
    EXPECT_EQ(progress.count, 4);
    EXPECT_EQ(readSeries("B", "FLOW"), std::vector<double>(6, 1.0));
    EXPECT_EQ(readSeries("A", "FLOW"), std::vector<double>(6, 2.0));
    // The progress observers are gone after the compute.
    for (HydrologicElement *e : basin.getElements())
        EXPECT_EQ(e->observerCount(), 1);
}

TEST_F(BasinComputeTest, AnOutletFedOnlyByADiversionIsNotCounted) {
    registerStandIns();
    source("Up", "3");
    basin.addElement("Div", kElementDiversion, 0, 0, 0, 0);
    basin.addElement("Main", kElementJunction, 0, 0, 0, 0);
    basin.addElement("Spill", kElementSink, 0, 0, 0, 0);
    basin.linkElements("Up", "Div");
    basin.linkElements("Div", "Main");
    // linkDiversion returns 0 on success. Spill gets only Div's diverted flow, so validation does
    // not warn about several outlets.
    ASSERT_EQ(basin.linkDiversion("Div", "Spill"), 0);
    EXPECT_EQ(basin.validate(), 0);
    EXPECT_EQ(log_.str().find("Multiple outlets"), std::string::npos);
    // getOutlets still lists both Main and Spill. Only the warning leaves out the outlet fed by a
    // diversion.
    EXPECT_EQ(basin.getOutlets().size(), 2u);
}

TEST_F(BasinComputeTest, UnchangedSecondComputeDoesNothingAndForceRedoesAll) {
    source("S1", "1");
    source("S2", "2");
    basin.addElement("J", kElementJunction, 0, 0, 0, 0);
    basin.addElement("Out", kElementSink, 0, 0, 0, 0);
    basin.linkElements("S1", "J");
    basin.linkElements("S2", "J");
    basin.linkElements("J", "Out");
    watch();
    ASSERT_EQ(run(0), 0);
    EXPECT_EQ(work.size(), 4u);

    work.clear();
    // Nothing changed since the first compute, so no element does work and every computed flag
    // stays 1.
    EXPECT_EQ(basin.computeFlows(0), 0);
    EXPECT_TRUE(work.empty());
    for (HydrologicElement *e : basin.getElements())
        EXPECT_EQ(e->isComputed(), 1) << e->name();

    // The new value dirties only S2 and what lies downstream of it, while S1 keeps its result. Out
    // then reads 1 + 5 = 6 at every step.
    static_cast<Source *>(basin.getElement("S2"))->setConstantValue("5");
    EXPECT_EQ(basin.computeFlows(0), 0);
    const std::vector<std::string> downstreamOfS2 = {"S2", "J", "Out"};
    EXPECT_EQ(work, downstreamOfS2);
    EXPECT_EQ(readSeries("OUT", "FLOW"), std::vector<double>(6, 6.0));

    work.clear();
    // A forced compute redoes all four elements even though none is dirty.
    EXPECT_EQ(basin.computeFlows(1), 0);
    EXPECT_EQ(work.size(), 4u);
}

// What an element's observers hear of its computed flag before its compute starts.
class FlagNotices : public ElementObserver {
public:
    using ElementObserver::ElementObserver;
    // Counts only clears heard before this element's compute starts. A clear after computeStarting
    // does not count.
    void computedChanged(int flag) override {
        if (flag == 0 && !started)
            ++cleared;
    }
    void computeStarting() override { started = true; }
    int cleared = 0;
    bool started = false;
};

TEST_F(BasinComputeTest, EveryElementHearsItsFlagClearedOnceAsTheComputeStarts) {
    // A source, a chain of junctions and a sink: the first compute finds every flag clear,
    // the second finds every flag set; either way each element is told once that it is clear.
    source("S", "1");
    // Builds the chain S → J1 → J2 → J3 → J4 → Out.
    std::string up = "S";
    for (int k = 1; k <= 4; ++k) {
        const std::string name = "J" + std::to_string(k);
        basin.addElement(name, kElementJunction, 0, 0, 0, 0);
        basin.linkElements(up, name);
        up = name;
    }
    basin.addElement("Out", kElementSink, 0, 0, 0, 0);
    basin.linkElements(up, "Out");
    // The force 0 pass runs with every flag clear, and the force 1 pass runs with every flag set
    // by the first. New observers are made each pass, so each count starts at zero.
    for (int force : {0, 1}) {
        SCOPED_TRACE(force);
        std::vector<std::unique_ptr<FlagNotices>> notices;
        for (HydrologicElement *e : basin.getElements())
            notices.push_back(std::make_unique<FlagNotices>(e));
        ASSERT_EQ(run(force), 0);
        for (const auto &n : notices)
            EXPECT_EQ(n->cleared, 1) << n->element()->name();
    }
}

TEST_F(BasinComputeTest, StopRequestEndsTheComputeBetweenElements) {
    source("S", "1");
    basin.addElement("J", kElementJunction, 0, 0, 0, 0);
    source("T", "1");
    basin.linkElements("S", "J");
    watch();
    // The stop is set before the run, yet S still computes. It is seen only after an element
    // finishes, so run returns -1 with J and the unconnected T left dirty.
    setComputeStop(1);
    EXPECT_EQ(run(0), -1);
    const std::vector<std::string> onlyTheFirst = {"S"};
    EXPECT_EQ(work, onlyTheFirst);
    EXPECT_EQ(basin.getElement("J")->isComputeDirty(), 1);
    EXPECT_EQ(basin.getElement("T")->isComputeDirty(), 1);
}

TEST_F(BasinComputeTest, ValidationErrorsStopThePreparation) {
    auto *s = static_cast<Source *>(basin.addElement("S", kElementSource, 0, 0, 0, 0));
    int startState = 0;
    // A source with no value fails preparation with the gage message.
    EXPECT_EQ(basin.prepareCompute(startState), 1);
    EXPECT_EQ(listedCount("Discharge gage is not set for source S"), 1);
    s->setConstantValue("-3");
    // Cleared so the count below holds only the second preparation. A negative constant still
    // fails with the same message.
    clearMessages();
    EXPECT_EQ(basin.prepareCompute(startState), 1);
    EXPECT_EQ(listedCount("Discharge gage is not set for source S"), 1);
}

TEST_F(BasinComputeTest, JunctionsTakeTheBasinsLocalFlowSwitch) {
    basin.addElement("J", kElementJunction, 0, 0, 0, 0);
    // Checked after prepareCompute, which is where the junction is seen to take the basin's
    // switch.
    basin.setComputeLocalFlow(1);
    int startState = 0;
    ASSERT_EQ(basin.prepareCompute(startState), 0);
    EXPECT_EQ(static_cast<Junction *>(basin.getElement("J"))->localFlowSwitch(), 1);
}

TEST_F(BasinComputeTest, UnconnectedElementsAreReportedExceptSinks) {
    source("S", "1");
    basin.addElement("Out", kElementSink, 0, 0, 0, 0);
    basin.addElement("Lost", kElementJunction, 0, 0, 0, 0);
    // S and Lost have no downstream link, and the sink Out is not counted. That gives 2, and one
    // notice lists both names, each on its own line.
    EXPECT_EQ(basin.reportUnconnected(), 2);
    EXPECT_TRUE(noticed("These basin element(s) do not have a downstream connection \nS\nLost"));
}

} // namespace
