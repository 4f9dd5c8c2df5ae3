// The reach: its routing made by code, routed through the store, the change flags, copies,
// state lines and the storage-outflow tables of the project.
#include "BasinTestSupport.h"
#include "StoredFlowTestSupport.h"

#include "tal/basin/ElementFactory.h"
#include "tal/basin/ElementObserver.h"
#include "tal/paireddata/PairedDataManager.h"
#include "tal/basin/Reach.h"
#include "tal/basin/Source.h"
#include "tal/core/KindCodes.h"
#include "tal/core/PairedDataRecord.h"
#include "tal/core/SeriesNames.h"
#include "tal/routing/ModifiedPulsRouting.h"
#include "tal/routing/MuskingumRouting.h"
#include "tal/routing/StraddleStaggerRouting.h"

#include <sstream>

using namespace tal;
using namespace basintest;

namespace {

// Observes a reach and counts its routing-change notices, keeping the routing passed with the
// latest one, so a test can tell a real change of routing from a repeat that should stay silent.
class RoutingWatcher : public ReachObserver {
public:
    using ReachObserver::ReachObserver;
    void routingChanged(const RoutingMethod *routing) override {
        ++notices;
        last = routing;
    }
    // Count of notices; each routingChanged call adds one.
    int notices = 0;
    const RoutingMethod *last = nullptr;
};

class ReachTest : public BasinTest {
protected:
    // Sets Muskingum routing by its code, then K and X as text. If the code yields no routing, the
    // failed ASSERT leaves only this helper, and the calling test goes on.
    void muskingum(Reach &reach, const char *k, const char *x) {
        auto *m = static_cast<MuskingumRouting *>(reach.setRoutingMethod(kRouteMuskingum));
        ASSERT_NE(m, nullptr);
        m->setK(k);
        m->setX(x);
    }
};

// The series are hourly from midnight. With K of one interval and X of 0.5, the Muskingum
// coefficients come to 0, 1 and 0: each outflow is the inflow of the interval before, and the
// first outflow stays at the first inflow of 10.
TEST_F(ReachTest, ARouteThroughTheStoreTranslatesByOneInterval) {
    StoredFlow up("Up", {10, 40, 90, 60, 30, 20});
    Reach reach("R", 0, 0, 0, 0);
    muskingum(reach, "1", "0.5");
    ASSERT_EQ(reach.addUpstream(&up), 0);
    up.setRunWindow(start_, end_, "RUN");
    reach.setRunWindow(start_, end_, "RUN");
    ASSERT_EQ(reach.validate(), 0);
    int fresh = 0;
    ASSERT_EQ(reach.prepareCompute(fresh), 0);
    ASSERT_EQ(reach.compute(), 0) << (messageList().empty() ? "" : messageList().back());
    EXPECT_EQ(readSeries("R", "FLOW"), (std::vector<double>{10, 10, 40, 90, 60, 30}));
    // After a good compute, a second compute returns 1 and does no work, because nothing has
    // changed.
    EXPECT_EQ(reach.isComputed(), 1);
    EXPECT_EQ(reach.compute(), 1); // up to date

    // The table rows follow the run window, and the one-interval shift shows here: the inflow of
    // 90 sits at row 2 and the outflow of 90 at row 3.
    ReachSeriesTable table;
    ASSERT_EQ(reach.getSeriesTable(table), 0);
    ASSERT_EQ(table.rows, 6);
    EXPECT_EQ(table.inflow.at(2).value(), 90.0);
    EXPECT_EQ(table.outflow.at(3).value(), 90.0);
    ReachFlowSummary summary;
    EXPECT_EQ(reach.getFlowSummary(summary), 0);
    EXPECT_EQ(summary.peakInflow.value(), 90.0);
    EXPECT_EQ(summary.peakOutflow.value(), 90.0);
    // The peak outflow is at row 3, three hours after the midnight start.
    EXPECT_EQ(summary.timeOfPeakOutflow, at("01JAN2000", "0300"));
    // Without a rating table, the summary has no stage at the peak.
    EXPECT_FALSE(summary.stageAtPeakOutflow.isDefined());
}

TEST_F(ReachTest, ARatedReachHasItsStageInTheTableAndAtThePeak) {
    StoredFlow up("Up", {10, 40, 90, 60, 30, 20});
    Reach reach("R", 0, 0, 0, 0);
    muskingum(reach, "1", "0.5");
    // A two-point rating, with stage 0 at flow 0 and stage 10 at flow 100. The peak outflow of 90
    // interpolates to a stage of 9, read back with two decimals.
    PrecisionNumberArray stages, flows;
    stages.at(0) = PrecisionNumber(0.0, 1);
    stages.at(1) = PrecisionNumber(10.0, 1);
    flows.at(0) = PrecisionNumber(0.0, 1);
    flows.at(1) = PrecisionNumber(100.0, 1);
    reach.setRatingTable(stages, flows);
    ASSERT_EQ(reach.addUpstream(&up), 0);
    up.setRunWindow(start_, end_, "RUN");
    reach.setRunWindow(start_, end_, "RUN");
    int fresh = 0;
    ASSERT_EQ(reach.prepareCompute(fresh), 0);
    ASSERT_EQ(reach.compute(), 0) << (messageList().empty() ? "" : messageList().back());
    ReachSeriesTable table;
    ASSERT_EQ(reach.getSeriesTable(table), 0);
    // The stage column is flagged only because a rating was set.
    ASSERT_EQ(table.stage, 1);
    EXPECT_EQ(table.stageValues.at(3).text(), "9.00"); // 90 on a line through 0 and 100 -> 10
    ReachFlowSummary summary;
    EXPECT_EQ(reach.getFlowSummary(summary), 0);
    EXPECT_EQ(summary.stageAtPeakOutflow.text(), "9.00");
}

// A reach that has never computed gives -1 and leaves the table empty.
TEST_F(ReachTest, AReachNotComputedHasNoSeriesTable) {
    Reach reach("R", 0, 0, 0, 0);
    ReachSeriesTable table;
    EXPECT_EQ(reach.getSeriesTable(table), -1);
    EXPECT_EQ(table.rows, 0);
}

// A missing value at index 2, which is 02:00, must fail the compute. The message names the first
// missing time and the count, and does not also report the gap as a negative inflow.
TEST_F(ReachTest, AGapInTheInflowFailsTheComputeAndNamesIt) {
    const double M = kMissingValue;
    StoredFlow up("Up", {10, 40, M, 60, 30, 20});
    Reach reach("R", 0, 0, 0, 0);
    muskingum(reach, "1", "0.2");
    ASSERT_EQ(reach.addUpstream(&up), 0);
    up.setRunWindow(start_, end_, "RUN");
    reach.setRunWindow(start_, end_, "RUN");
    int fresh = 0;
    ASSERT_EQ(reach.prepareCompute(fresh), 0);
    EXPECT_LT(reach.compute(), 0);
    EXPECT_EQ(listedCount("Inflow to reach R is missing from 01JAN2000, 02:00 (1 missing values)"),
              1)
        << (messageList().empty() ? "" : messageList().back());
    EXPECT_EQ(listedCount("negative inflows"), 0);
    // The failed compute leaves the reach dirty and writes no outflow series.
    EXPECT_EQ(reach.isComputeDirty(), 1);
    EXPECT_TRUE(readSeries("R", "FLOW").empty());
}

TEST_F(ReachTest, RoutingCodesAndTheirNotices) {
    Reach reach("R", 0, 0, 0, 0);
    EXPECT_EQ(reach.getRoutingType(), kRouteUnspecified);
    // The watcher is attached before the first routing, so every notice from here on is counted.
    RoutingWatcher watcher(&reach);
    RoutingMethod *m = reach.setRoutingMethod(kRouteLag);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(watcher.notices, 1);
    // The present code again: the same object, no notice.
    reach.setModelDirty(0);
    EXPECT_EQ(reach.setRoutingMethod(kRouteLag), m);
    EXPECT_EQ(watcher.notices, 1);
    EXPECT_EQ(reach.isModelDirty(), 0);
    // A code that makes no reach routing drops the routing, and that is a change.
    EXPECT_EQ(reach.setRoutingMethod(kRouteControlledOutflow), nullptr);
    EXPECT_EQ(reach.getRoutingType(), kRouteUnspecified);
    EXPECT_EQ(reach.isModelDirty(), 1);
    EXPECT_EQ(watcher.notices, 2);
    // Nothing to drop: nothing changes.
    reach.setModelDirty(0);
    EXPECT_EQ(reach.setRoutingMethod(kRouteControlledOutflow), nullptr);
    EXPECT_EQ(reach.isModelDirty(), 0);
    // 500 removes and tells.
    EXPECT_EQ(reach.setRoutingMethod(500), nullptr);
    EXPECT_EQ(watcher.notices, 3);
    EXPECT_EQ(reach.validate(), 1);
    EXPECT_EQ(listedCount("No routing specified for R"), 1);
}

TEST_F(ReachTest, SavingAStateKeepsTheUnsavedChangesWritingTheBasinClearsThem) {
    DefaultAttributes defaults;
    // A Muskingum route code in the defaults makes the routing when the reach is built, with no
    // call to setRoutingMethod.
    defaults.routeCode = kRouteMuskingum;
    Reach reach("R", 0, 0, 0, 0, defaults);
    ASSERT_EQ(reach.getRoutingType(), kRouteMuskingum);
    static_cast<MuskingumRouting *>(reach.routingMethod())->setK("3");
    ASSERT_EQ(reach.isModelDirty(), 1);
    std::ostringstream state;
    reach.writeState(state);
    EXPECT_EQ(reach.isModelDirty(), 1);
    EXPECT_NE(state.str().find("  Muskingum: "), std::string::npos);
    std::ostringstream file;
    reach.write(file);
    EXPECT_EQ(reach.isModelDirty(), 0);
    // Keys are written with a five-space indent, with the route name first and then its
    // parameters.
    EXPECT_NE(file.str().find("     Route: Muskingum\n     Muskingum K: 3\n"), std::string::npos);
}

TEST_F(ReachTest, ACopiedReachKeepsItsStraddleStaggerRouting) {
    Reach reach("R", 0, 0, 0, 0);
    auto *s = static_cast<StraddleStaggerRouting *>(reach.setRoutingMethod(kRouteStraddleStagger));
    s->setLag("60");
    s->setStraddleDuration("120");
    // The copy gets its own routing with the same parameters, and that routing's owner is the
    // copy, not the original.
    Reach copy(reach);
    ASSERT_EQ(copy.getRoutingType(), kRouteStraddleStagger);
    auto *c = static_cast<StraddleStaggerRouting *>(copy.routingMethod());
    EXPECT_EQ(c->lag().text(), "60");
    EXPECT_EQ(c->straddleDuration().text(), "120");
    EXPECT_EQ(c->owner(), static_cast<RoutingHost *>(&copy));
    // The kind table copies reaches the same way.
    const ElementKindRow *row = findElementKind(kElementReach);
    ASSERT_NE(row, nullptr);
    // The copy made through the element kind table keeps the routing kind as well.
    auto made = row->copy(reach);
    EXPECT_EQ(static_cast<Reach &>(*made).getRoutingType(), kRouteStraddleStagger);
}

TEST_F(ReachTest, ParametersCopyBetweenReachesOfTheSameRouting) {
    Reach a("A", 0, 0, 0, 0), b("B", 0, 0, 0, 0);
    muskingum(a, "4", "0.1");
    b.setRoutingMethod(kRouteMuskingum);
    // The dirty flag is cleared so the check below shows that copyFrom sets it.
    b.setModelDirty(0);
    EXPECT_EQ(b.copyFrom(a), 0);
    EXPECT_EQ(static_cast<MuskingumRouting *>(b.routingMethod())->k().text(), "4");
    EXPECT_EQ(b.isModelDirty(), 1);
    Source other("S", 0, 0, 0, 0);
    // Copying from an element that is not a reach returns -1.
    EXPECT_EQ(b.copyFrom(other), -1);
}

TEST_F(ReachTest, TheRouteKeyMakesTheRoutingWhichTakesItsOwnKeys) {
    std::istringstream in("Reach: R\n     Route: Lag\n     Lag: 120\n     Other: 1\nEnd:\n");
    KeywordList lines;
    // Each keyword line carries a used flag, and the check below relies on it. Lines the reach or
    // its routing take are marked used.
    readKeywordBlock(in, lines);
    Reach reach("R", 0, 0, 0, 0);
    reach.readRoutingKeys(lines);
    ASSERT_EQ(reach.getRoutingType(), kRouteLag);
    std::ostringstream out;
    reach.routingMethod()->write(out);
    // The routing writes only its own keys, after a leading blank line. The unknown key "Other" is
    // dropped.
    EXPECT_EQ(out.str(), "\n     Route: Lag\n     Lag: 120\n");
    int unused = 0;
    for (const auto &line : lines)
        unused += line.used == 0 ? 1 : 0;
    EXPECT_EQ(unused, 3); // the header, "Other" and "End"
}

// Two-step Muskingum with K of 2 and X of 0.2 is run once over all six hours. It is then run in
// two parts: up to 02:00, saving the state, and from 02:00 to the end, starting from that state.
// The second part must match the whole run from index 2 on.
TEST_F(ReachTest, ARunSplitAtASavedStateEqualsTheWholeRun) {
    const std::vector<double> flow = {10, 40, 90, 60, 30, 20};
    std::vector<double> whole;
    {
        StoredFlow up("Up", flow);
        Reach reach("R", 0, 0, 0, 0);
        muskingum(reach, "2", "0.2");
        static_cast<MuskingumRouting *>(reach.routingMethod())->setStepsValue(2);
        reach.addUpstream(&up);
        up.setRunWindow(start_, end_, "RUN");
        reach.setRunWindow(start_, end_, "RUN");
        int fresh = 0;
        ASSERT_EQ(reach.prepareCompute(fresh), 0);
        ASSERT_EQ(reach.compute(), 0);
        whole = readSeries("R", "FLOW");
    }
    const DateTime save = at("01JAN2000", "0200");
    std::stringstream state;
    {
        // The first part's inflow ends at 02:00, the last of the three values, so the saved state
        // is the routing state at that hour.
        StoredFlow up("Up", {10, 40, 90});
        Reach reach("R", 0, 0, 0, 0);
        muskingum(reach, "2", "0.2");
        static_cast<MuskingumRouting *>(reach.routingMethod())->setStepsValue(2);
        reach.addUpstream(&up);
        up.setRunWindow(start_, save, "ONE");
        reach.setRunWindow(start_, save, "ONE");
        int fresh = 0;
        ASSERT_EQ(reach.prepareCompute(fresh), 0);
        ASSERT_EQ(reach.compute(), 0);
        reach.writeState(state);
    }
    // The second part's inflow starts at 02:00 with 90, the same value the first part ended on.
    StoredFlow up("Up", {90, 60, 30, 20});
    Reach reach("R", 0, 0, 0, 0);
    muskingum(reach, "2", "0.2");
    static_cast<MuskingumRouting *>(reach.routingMethod())->setStepsValue(2);
    reach.addUpstream(&up);
    up.setRunWindow(save, end_, "TWO");
    reach.setRunWindow(save, end_, "TWO");
    std::string header;
    std::getline(state, header); // the blank line
    std::getline(state, header); // "Reach: R"
    ASSERT_EQ(reach.readState(state), 0);
    // A start flag of 1, against 0 in the fresh runs, makes prepareCompute start from the state
    // just read.
    int fromState = 1;
    ASSERT_EQ(reach.prepareCompute(fromState), 0);
    ASSERT_EQ(reach.compute(), 0);
    // Purging the cached blocks makes the retrieve below read what was written to the file, not
    // values still held in memory.
    QorDataManager::purgeDataBlockCache();
    TimeSeriesRecord second;
    second.setPartB("R");
    second.setPartC("FLOW");
    second.setPartF("TWO");
    second.setStartTime(save);
    second.setEndTime(end_);
    const double *values = nullptr;
    // The window from 02:00 to 05:00 holds four hourly values. The tolerance is scaled by the
    // value at index 2.
    ASSERT_EQ(second.retrieve(values, kUnitSystemMetric), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(values[i], whole[static_cast<std::size_t>(2 + i)], 1e-4 * whole[2]) << i;
}

// A table found only under the reach's own record becomes a named table "reach(basin)", and an
// edited table without a name is stored under that record again.
TEST_F(ReachTest, ModifiedPulsTakesATableKeptUnderTheReachsOwnRecord) {
    // The project directory, basin name and paired-data manager are process-wide settings. They
    // are restored at the end so later tests do not see them.
    setCurrentProjectDirectory(dir_);
    setCurrentBasinName("Basin 1");
    auto manager = std::make_unique<PairedDataManager>(nullptr);
    setCurrentPairedDataManager(manager.get());
    {
        // The record is keyed by the reach name and the basin name. Its units of acre-feet and cfs
        // make the table English: storage 0, 10, 20 against flow 0, 100, 200.
        PairedDataRecord record;
        record.setPartB("R");
        record.setPartC("STORAGE-FLOW");
        record.setPartD(" ");
        record.setPartE(" ");
        record.setPartF("Basin 1");
        record.setXUnits("ACFT");
        record.setYUnits("CFS");
        PrecisionNumberArray s, o;
        for (int i = 0; i < 3; ++i) {
            s.at(i) = PrecisionNumber(10.0 * i, 1);
            o.at(i) = PrecisionNumber(100.0 * i, 1);
        }
        ASSERT_GE(record.storeCurves(s, o, 1), 0);
    }
    Reach reach("R", 0, 0, 0, 0);
    auto *puls = static_cast<ModifiedPulsRouting *>(reach.setRoutingMethod(kRouteModifiedPuls));
    // The table is found only under the reach's own record. It is registered in the manager under
    // the name "reach(basin)".
    EXPECT_EQ(puls->readTable(), 0);
    EXPECT_EQ(puls->tableName(), "R(Basin 1)");
    EXPECT_EQ(puls->tableUnitSystem(), kUnitSystemEnglish);
    EXPECT_NE(manager->getTable("R(Basin 1)", 4), nullptr);

    Reach other("Other", 0, 0, 0, 0);
    auto *edited = static_cast<ModifiedPulsRouting *>(other.setRoutingMethod(kRouteModifiedPuls));
    PrecisionNumberArray s, o;
    s.at(0) = PrecisionNumber(0.0, 1);
    s.at(1) = PrecisionNumber(50.0, 1);
    o.at(0) = PrecisionNumber(0.0, 1);
    o.at(1) = PrecisionNumber(5.0, 1);
    // An edited table with no name is stored back under the reach's record when the routing is
    // written, and the edited flag is cleared.
    edited->setStorageOutflowTable(s, o);
    std::ostringstream file;
    edited->write(file);
    EXPECT_EQ(edited->tableEdited(), 0);
    EXPECT_NE(file.str().find("     Routing Table in KST: Yes\n"), std::string::npos);
    // A new reach with the same name reads the stored two-point table back.
    Reach again("Other", 0, 0, 0, 0);
    auto *back = static_cast<ModifiedPulsRouting *>(again.setRoutingMethod(kRouteModifiedPuls));
    EXPECT_EQ(back->readTable(), 0);
    PrecisionNumberArray s2, o2;
    EXPECT_EQ(back->getStorageOutflowTable(s2, o2), 2);
    EXPECT_EQ(o2.at(1).value(), 5.0);
    setCurrentPairedDataManager(nullptr);
    manager.reset();
    setCurrentProjectDirectory(".");
}

TEST_F(ReachTest, ModifiedPulsFindsItsTableInTheProject) {
    setCurrentProjectDirectory(dir_); // the manager keeps its file there
    auto owned = std::make_unique<PairedDataManager>(nullptr);
    PairedDataManager &manager = *owned;
    setCurrentPairedDataManager(&manager);
    PairedDataTable *table = manager.addTable("SO-1", 4);
    ASSERT_NE(table, nullptr) << (sink_->notices().empty() ? "" : sink_->notices().back().text);
    // Thousand cubic metres against cubic metres per second give a metric table. A storage of 36
    // at a flow of 10 is 36,000 m3 over 10 m3/s, which is 3,600 s.
    table->setXYUnits("THOU M3", "M3/S");
    PrecisionNumberArray s, o;
    for (int i = 0; i < 5; ++i) {
        s.at(i) = PrecisionNumber(36.0 * i, 1); // S = 1 h x O
        o.at(i) = PrecisionNumber(10.0 * i, 1);
    }
    ASSERT_GE(table->writePairedData(s, o), 0);
    Reach reach("R", 0, 0, 0, 0);
    auto *puls = static_cast<ModifiedPulsRouting *>(reach.setRoutingMethod(kRouteModifiedPuls));
    puls->setTableName("SO-1");
    // Validation loads the named table from the manager. The five rows then read back, with a last
    // flow of 40.0.
    EXPECT_EQ(puls->validate(), 0) << (messageList().empty() ? "" : messageList().back());
    PrecisionNumberArray s2, o2;
    EXPECT_EQ(puls->getStorageOutflowTable(s2, o2), 5);
    EXPECT_EQ(o2.at(4).text(), "40.0");
    EXPECT_EQ(puls->tableUnitSystem(), kUnitSystemMetric);
    setCurrentPairedDataManager(nullptr);
    owned.reset(); // writes its file in the scratch folder
    setCurrentProjectDirectory(".");
}

} // namespace
