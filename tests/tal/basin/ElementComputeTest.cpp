// The element compute through a hand-made network: inflow gathering, dirty flags, stored
// outflows read back from the store, local flow at junctions and the stop request.
#include "BasinTestSupport.h"

#include "tal/basin/Junction.h"
#include "tal/basin/Sink.h"
#include "tal/basin/Source.h"
#include "tal/core/KindCodes.h"

using namespace tal;
using namespace basintest;

namespace {

// Counts the computes that did work (computeStarting) per element.
class StartCounter : public ElementObserver {
public:
    // Attaching through the ElementObserver constructor makes computeStarting notices reach this
    // counter. Computes that return early as up to date send no notice, so starts stays 0 for
    // them.
    explicit StartCounter(Element *e) : ElementObserver(e) {}
    void computeStarting() override { ++starts; }
    int starts = 0;
};

// A routing element without routing: it stores its inflow as its own outflow.
class PassThrough : public InflowElement {
public:
    using InflowElement::InflowElement;
    // Reporting the reach kind makes junctions treat this element as a routing element when they
    // separate local flow from routed flow.
    int kind() const override { return kElementReach; }
    int prepareCompute(int &) override { return 0; }
    int copyFrom(HydrologicElement &) override { return 0; }
    // The base compute gathers the inflow first. A negative result is a failure, and 1 on an
    // element that is not dirty means up to date; both are returned unchanged without starting any
    // work.
    int compute() override {
        const int inflow = InflowElement::compute();
        if (inflow < 0 || (inflow == 1 && !isComputeDirty()))
            return inflow;
        computeStarting();
        // Taken by value, because with one upstream element getInflowRecord is that element's own
        // outflow record. timesChanged and retrieve then act on the copy only.
        TimeSeriesRecord source = getInflowRecord();
        source.timesChanged();
        const double *values = nullptr;
        const int n = source.retrieve(values, 0);
        if (n <= 0)
            return -1;
        // The values are copied out before the outflow record is named and stored. The stored data
        // then does not rest on the buffer that retrieve pointed into.
        std::vector<double> copy(values, values + n);
        nameOutflowRecord();
        if (outflowRecord_.store(copy.data(), n, 1) < 0)
            return -1;
        freeSummingBuffer();
        // finishCompute(0) produces the return value, 0 on success, as the base elements do.
        return finishCompute(0);
    }
};

// A source whose stored outflow is fine but which hands out one value fewer.
class ShortSource : public Source {
public:
    using Source::Source;
    // A stored outflow of six values is handed out as five. Zero or negative counts pass through
    // unchanged.
    int getOutflow(int &reload, const double *&values) override {
        const int n = Source::getOutflow(reload, values);
        return n > 0 ? n - 1 : n;
    }
};

// Says it computed but never stores an outflow.
class SilentSource : public Source {
public:
    using Source::Source;
    // Reports a finished compute with no outflow in the store, so anything reading its outflow
    // finds nothing.
    int compute() override {
        computeFinished(1);
        return 0;
    }
};

class ElementComputeTest : public BasinTest {
protected:
    // Every element in a chain needs the run window before compute, not only the one computed
    // first.
    void window(std::initializer_list<HydrologicElement *> elements) {
        for (HydrologicElement *e : elements)
            e->setRunWindow(start_, end_, "RUN");
    }
    // Six values, one per ordinate of the test window.
    static std::vector<double> filled(double v) { return std::vector<double>(6, v); }
};

// Two sources summed at a junction: 10 + 2.5 = 12.5, which passes through the sink unchanged.
TEST_F(ElementComputeTest, SourcesJunctionSinkComputeAndStoreEveryOutflow) {
    Source a("A", 0, 0, 0, 0), b("B", 0, 0, 0, 0);
    Junction j("J", 0, 0, 0, 0);
    Sink out("Out", 0, 0, 0, 0);
    a.setConstantValue("10");
    b.setConstantValue("2.5");
    ASSERT_EQ(j.addUpstream(&a), 0);
    ASSERT_EQ(j.addUpstream(&b), 0);
    ASSERT_EQ(out.addUpstream(&j), 0);
    window({&a, &b, &j, &out});

    EXPECT_EQ(out.compute(), 0);
    EXPECT_EQ(readSeries("A", "FLOW"), filled(10));
    EXPECT_EQ(readSeries("B", "FLOW"), filled(2.5));
    EXPECT_EQ(readSeries("J", "FLOW"), filled(12.5));
    EXPECT_EQ(readSeries("OUT", "FLOW"), filled(12.5));
    // A junction with one upstream element still sums, into its own record.
    EXPECT_EQ(out.inflowRecord().partB(), "Out");
    for (Element *e : std::initializer_list<Element *>{&a, &b, &j, &out}) {
        EXPECT_EQ(e->isComputed(), 1) << e->name();
        EXPECT_EQ(e->isComputeDirty(), 0) << e->name();
    }
}

// The first compute does all the work. Afterwards nothing is dirty, so a second compute returns 1
// and starts no element.
TEST_F(ElementComputeTest, SecondComputeIsUpToDateAndAChangeRecomputesOnlyDownstream) {
    Source a("A", 0, 0, 0, 0), b("B", 0, 0, 0, 0);
    Junction j1("J1", 0, 0, 0, 0), j2("J2", 0, 0, 0, 0);
    Sink out("Out", 0, 0, 0, 0);
    a.setConstantValue("1");
    b.setConstantValue("2");
    // A -> J1 -> J2 -> Out, and B -> J2.
    j1.addUpstream(&a);
    j2.addUpstream(&j1);
    j2.addUpstream(&b);
    out.addUpstream(&j2);
    window({&a, &b, &j1, &j2, &out});
    ASSERT_EQ(out.compute(), 0);

    // Attached only after the first compute, so they count just the later computes.
    StartCounter ca(&a), cb(&b), cj1(&j1), cj2(&j2), cout(&out);
    EXPECT_EQ(out.compute(), 1);
    EXPECT_EQ(ca.starts + cb.starts + cj1.starts + cj2.starts + cout.starts, 0);

    // Changing B recomputes B, J2 and Out; A and J1 stay as they were.
    b.setConstantValue("4");
    EXPECT_EQ(out.compute(), 0);
    EXPECT_EQ(ca.starts, 0);
    EXPECT_EQ(cj1.starts, 0);
    EXPECT_EQ(cb.starts, 1);
    EXPECT_EQ(cj2.starts, 1);
    EXPECT_EQ(cout.starts, 1);
    // 1 from A plus the new 4 from B.
    EXPECT_EQ(readSeries("OUT", "FLOW"), filled(5));
}

// With a single upstream element, the reach's inflow record is the very object that holds the
// source's outflow record, not a summed copy.
TEST_F(ElementComputeTest, OneUpstreamElementLendsItsOutflowRecord) {
    Source a("A", 0, 0, 0, 0);
    PassThrough r("R", 0, 0, 0, 0);
    Sink out("Out", 0, 0, 0, 0);
    a.setConstantValue("7");
    r.addUpstream(&a);
    out.addUpstream(&r);
    window({&a, &r, &out});
    // On failure, every message listed so far is printed, one per line.
    ASSERT_EQ(out.compute(), 0) << [] { std::string t; for (auto &m : messageList()) t += m + "\n"; return t; }();
    EXPECT_EQ(r.inflowRecord().pathname(), a.outflowRecord().pathname());
    EXPECT_EQ(&r.getInflowRecord(), &a.outflowRecord());
    EXPECT_EQ(readSeries("OUT", "FLOW"), filled(7));
}

// Quiet reports success but leaves nothing to read. The junction fails, names Quiet in one
// message, and stays dirty and uncomputed.
TEST_F(ElementComputeTest, UnreadableUpstreamFailsTheJunctionAndNamesIt) {
    Source a("A", 0, 0, 0, 0);
    SilentSource quiet("Quiet", 0, 0, 0, 0);
    Junction j("J", 0, 0, 0, 0);
    a.setConstantValue("1");
    j.addUpstream(&a);
    j.addUpstream(&quiet);
    window({&a, &quiet, &j});
    EXPECT_LT(j.compute(), 0);
    EXPECT_EQ(listedCount("One or more outflows missing for element Quiet"), 1);
    EXPECT_EQ(j.isComputeDirty(), 1);
    EXPECT_EQ(j.isComputed(), 0);
}

// C (10) flows through Upper and R into J, and A (3) and B (4) drain straight into J. J's inflow
// is 17.
TEST_F(ElementComputeTest, LocalFlowAtAJunction) {
    Source a("A", 0, 0, 0, 0), b("B", 0, 0, 0, 0), c("C", 0, 0, 0, 0);
    Junction upper("Upper", 0, 0, 0, 0), j("J", 0, 0, 0, 0);
    PassThrough r("R", 0, 0, 0, 0);
    a.setConstantValue("3");
    b.setConstantValue("4");
    c.setConstantValue("10");
    upper.addUpstream(&c);
    r.addUpstream(&upper);
    j.addUpstream(&a);
    j.addUpstream(&r);
    j.addUpstream(&b);
    j.setLocalFlowSwitch(1);
    window({&a, &b, &c, &upper, &r, &j});
    ASSERT_EQ(j.compute(), 0);
    // Inflow 17 less the routed 10 is the local 7, which equals A + B: no simulated series.
    EXPECT_EQ(readSeries("J", "FLOW-LOCAL"), filled(7));
    EXPECT_TRUE(readSeries("J", "FLOW-LOCAL-SIM").empty());

    // A junction with only routing elements above it stores no local flow.
    Junction below("Below", 0, 0, 0, 0);
    // Below's only upstream element is the reach R2, so there is no local flow to store, only the
    // routed 17.
    PassThrough r2("R2", 0, 0, 0, 0);
    r2.addUpstream(&j);
    below.addUpstream(&r2);
    below.setLocalFlowSwitch(1);
    window({&r2, &below});
    ASSERT_EQ(below.compute(), 0);
    EXPECT_EQ(readSeries("BELOW", "FLOW"), filled(17));
    EXPECT_TRUE(readSeries("BELOW", "FLOW-LOCAL").empty());

}

// A's six stored values reach J as five. Summing accepts them, but the local-flow check compares
// counts and fails. The sink never starts, and J stays dirty.
TEST_F(ElementComputeTest, LocalFlowCountMismatchFailsTheJunction) {
    ShortSource a("A", 0, 0, 0, 0);
    Junction j("J", 0, 0, 0, 0);
    Sink out("Out", 0, 0, 0, 0);
    a.setConstantValue("3");
    j.addUpstream(&a);
    out.addUpstream(&j);
    window({&a, &j, &out});
    // The summed inflow adds what it is given; the local flow checks every count.
    j.setLocalFlowSwitch(1);
    StartCounter counter(&out);
    EXPECT_LT(out.compute(), 0);
    EXPECT_EQ(j.isComputeDirty(), 1);
    EXPECT_EQ(counter.starts, 0);
    EXPECT_EQ(listedCount("Number of upstream flows for A does not match number of local flows "
                          "for J"),
              1);
}

// With the stop request set, A still computes and stores its flow. J then returns -1 without
// starting, and the stop message is listed once.
TEST_F(ElementComputeTest, StopRequestEndsTheChainAfterTheFirstElement) {
    Source a("A", 0, 0, 0, 0);
    Junction j("J", 0, 0, 0, 0);
    a.setConstantValue("1");
    j.addUpstream(&a);
    window({&a, &j});
    setComputeStop(1);
    StartCounter cj(&j);
    EXPECT_EQ(j.compute(), -1);
    EXPECT_EQ(a.isComputed(), 1);
    EXPECT_EQ(cj.starts, 0);
    EXPECT_EQ(listedCount("Compute stopped by user"), 1);
    EXPECT_EQ(readSeries("A", "FLOW"), filled(1));
}

TEST_F(ElementComputeTest, StageFromTheRatingTableIsStoredAfterTheOutflow) {
    Source a("A", 0, 0, 0, 0);
    Junction j("J", 0, 0, 0, 0);
    a.setConstantValue("15");
    j.addUpstream(&a);
    window({&a, &j});
    // Without a rating table, computeStage fails with -1 and names the junction.
    EXPECT_EQ(j.computeStage(), -1);
    EXPECT_EQ(listedCount("No rating table defined for J"), 1);

    PrecisionNumberArray stages, flows;
    for (int i = 0; i < 3; ++i) {
        // Stages 100, 101 and 102 pair with flows 0, 10 and 20.
        stages.at(i).set(100.0 + i, 1);
        flows.at(i).set(10.0 * i, 0);
    }
    j.setRatingTable(stages, flows);
    EXPECT_EQ(j.ratingTableFlag(), 1);
    ASSERT_EQ(j.compute(), 0);
    // 15 lies halfway between 10 and 20.
    EXPECT_EQ(readSeries("J", "STAGE"), filled(101.5));
    PrecisionNumberArray s2, f2;
    // getRatingTable returns the number of points, and 0 once the table is deleted.
    EXPECT_EQ(j.getRatingTable(s2, f2), 3);
    j.deleteRatingTable();
    EXPECT_EQ(j.ratingTableFlag(), 0);
    EXPECT_EQ(j.getRatingTable(s2, f2), 0);
}

TEST_F(ElementComputeTest, LocalFlowFollowsTheBlendedJunctionFlow) {
    // The gage observes 10 for the first three hours and is missing after that. With Step blending
    // the junction flow is 10 at all six ordinates, while source A alone gives 3.
    constexpr double M = kMissingValue;
    addGage("OBS", {10, 10, 10, M, M, M});
    Source a("A", 0, 0, 0, 0);
    Junction j("J", 0, 0, 0, 0);
    a.setConstantValue("3");
    j.addUpstream(&a);
    ASSERT_EQ(j.setObservedGage("OBS"), 0);
    j.setBlendMethod("Step");
    j.setLocalFlowSwitch(1);
    window({&a, &j});
    ASSERT_EQ(j.compute(), 0);
    EXPECT_EQ(readSeries("J", "FLOW"), filled(10));
    // The local flow is the blended inflow; the local source's own flow differs by 7.
    EXPECT_EQ(readSeries("J", "FLOW-LOCAL"), filled(10));
    EXPECT_EQ(readSeries("J", "FLOW-LOCAL-SIM"), filled(3));
}

} // namespace
