// The diversion: the inflow-diversion table, the flow and volume limits, the volume carried
// over a saved state, the branch that follows the diversion, and validation.
#include "BasinTestSupport.h"
#include "StoredFlowTestSupport.h"

#include "tal/basin/Diversion.h"
#include "tal/basin/Source.h"
#include "tal/core/KindCodes.h"

#include <sstream>

using namespace tal;
using namespace basintest;

namespace {

// Fills positions 0 to n-1 in the order given, passing 2 as the second PrecisionNumber argument
// for every entry; an empty vector leaves the array untouched.
PrecisionNumberArray numbers(const std::vector<double> &values) {
    PrecisionNumberArray a;
    for (std::size_t i = 0; i < values.size(); ++i)
        a.at(static_cast<int>(i)) = PrecisionNumber(values[i], 2);
    return a;
}

class DiversionTest : public BasinTest {
protected:
    // Half of the inflow is diverted.
    void halfTable(Diversion &d) { d.setDiversionTable(numbers({0, 100}), numbers({0, 50})); }
    // The upstream element needs the same run window as the diversion. The -10 and -11 codes let a
    // failing test tell validate and prepareCompute failures apart from compute's own result.
    int run(Diversion &d, StoredFlow &up, const DateTime &start, const DateTime &end,
            const char *runName, int fromState = 0) {
        up.setRunWindow(start, end, runName);
        d.setRunWindow(start, end, runName);
        // validate returns the number of problems it reported, so any nonzero value stops the run.
        if (d.validate() != 0)
            return -10;
        if (d.prepareCompute(fromState) != 0)
            return -11;
        return d.compute();
    }
    // Reads back what the compute stored under part B "D" for the given part C and F, in metric
    // units, after purging the data-block cache. Returns an empty vector when retrieve gives 0 or
    // less.
    std::vector<double> series(const char *partC, const char *partF, const DateTime &start,
                               const DateTime &end) {
        QorDataManager::purgeDataBlockCache();
        TimeSeriesRecord record;
        record.setPartB("D");
        record.setPartC(partC);
        record.setPartF(partF);
        record.setStartTime(start);
        record.setEndTime(end);
        const double *values = nullptr;
        const int n = record.retrieve(values, kUnitSystemMetric);
        return n > 0 ? std::vector<double>(values, values + n) : std::vector<double>{};
    }
};

// Six hourly ordinates from 00:00, so index 2 (the peak of 90) falls at 02:00.
const std::vector<double> kInflow = {10, 40, 90, 60, 30, 20};

// ASSERT_EQ ends only this helper on a size mismatch; each value must lie within 1e-3, and its
// index is printed on failure.
void expectNear(const std::vector<double> &actual, const std::vector<double> &expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-3) << i;
}

} // namespace

// A one-to-one table diverts all inflow up to the 30 cap: min(inflow, 30) gives 10, 30, 30, 30,
// 30, 20, and the outflow is what remains, so 90 - 30 = 60 at 02:00.
TEST_F(DiversionTest, TheMaximumFlowCapsTheDivertedFlow) {
    StoredFlow up("Up", kInflow);
    Diversion d("D", 0, 0, 0, 0);
    d.setDiversionTable(numbers({0, 100}), numbers({0, 100}));
    d.setMaximumFlow("30");
    ASSERT_EQ(d.addUpstream(&up), 0);
    ASSERT_EQ(run(d, up, start_, end_, "RUN"), 0)
        << (messageList().empty() ? "" : messageList().back());
    expectNear(series("FLOW-DIVERSION", "RUN", start_, end_), {10, 30, 30, 30, 30, 20});
    expectNear(series("FLOW", "RUN", start_, end_), {0, 10, 60, 30, 0, 0});
    // Computing the diversion also marks its branch computed.
    EXPECT_EQ(d.branch()->isComputed(), 1);
    DiversionFlowSummary summary;
    ASSERT_EQ(d.getFlowSummary(summary), 0);
    EXPECT_EQ(summary.peakInflow.value(), 90.0);
    EXPECT_EQ(summary.peakDiverted.value(), 30.0);
    EXPECT_EQ(summary.peakOutflow.value(), 60.0);
    EXPECT_EQ(summary.timeOfPeakOutflow, at("01JAN2000", "0200"));
    DiversionSeriesTable table;
    ASSERT_EQ(d.getSeriesTable(table), 0);
    // One row per ordinate of the six-hour window.
    ASSERT_EQ(table.rows, 6);
    ASSERT_EQ(table.diverted.count(), 6);
    EXPECT_EQ(table.diverted.at(1).value(), 30.0);
    EXPECT_EQ(table.outflow.at(2).value(), 60.0);
}

// Every interval after the first ordinate counts: 20 + 45 = 65 m3/s-hours (234,000 m3) by
// 02:00, so a limit of 300,000 m3 leaves 66,000 m3 (18.333 m3/s for the hour) for 03:00.
TEST_F(DiversionTest, TheMaximumVolumeDivertsOnlyTheRemainderThenNothing) {
    StoredFlow up("Up", kInflow);
    Diversion d("D", 0, 0, 0, 0);
    halfTable(d);
    d.setMaximumVolume("300");
    ASSERT_EQ(d.addUpstream(&up), 0);
    ASSERT_EQ(run(d, up, start_, end_, "RUN"), 0);
    // 18.333 m3/s, the remaining 66,000 m3 spread over the 3,600 s of the 03:00 interval.
    const double rest = 66000.0 / 3600.0;
    expectNear(series("FLOW-DIVERSION", "RUN", start_, end_), {5, 20, 45, rest, 0, 0});
    // The outflow keeps whatever is not diverted: 60 - 18.333 = 41.667 at 03:00, and all of the
    // inflow once the limit is reached.
    expectNear(series("FLOW", "RUN", start_, end_), {5, 20, 45, 60 - rest, 30, 20});
    // The limit "300" is read as thousands of m3. The first ordinate's 5 m3/s adds no volume.
    EXPECT_NEAR(d.divertedVolume(), 300000.0, 1e-6);
}

// The first run stops at 02:00 with 20 + 45 = 65 m3/s-hours (234,000 m3) diverted. The resumed run
// starts from that volume. At 03:00 it can divert only 66,000 m3 instead of 60 / 2 = 30 m3/s for
// the hour, and it diverts nothing after that.
TEST_F(DiversionTest, ARunResumedFromAStateDoesNotDivertASecondVolume) {
    const DateTime save = at("01JAN2000", "0200");
    std::stringstream state;
    {
        StoredFlow up("Up", {10, 40, 90});
        Diversion d("D", 0, 0, 0, 0);
        halfTable(d);
        d.setMaximumVolume("300");
        d.addUpstream(&up);
        ASSERT_EQ(run(d, up, start_, save, "ONE"), 0);
        EXPECT_NEAR(d.divertedVolume(), 234000.0, 1e-6);
        d.writeState(state);
    }
    StoredFlow up("Up", {90, 60, 30, 20});
    Diversion d("D", 0, 0, 0, 0);
    halfTable(d);
    d.setMaximumVolume("300");
    d.addUpstream(&up);
    std::string header;
    // readState is handed the stream only after its first two lines are consumed.
    std::getline(state, header);
    std::getline(state, header);
    ASSERT_EQ(d.readState(state), 0);
    // Passing 1 to prepareCompute starts from the state that was read, not from zero.
    ASSERT_EQ(run(d, up, save, end_, "TWO", 1), 0);
    expectNear(series("FLOW-DIVERSION", "TWO", save, end_), {45, 66000.0 / 3600.0, 0, 0});

    // Without the state the run starts from nothing diverted.
    StoredFlow fresh("Fresh", {90, 60, 30, 20});
    Diversion e("D", 0, 0, 0, 0);
    halfTable(e);
    e.setMaximumVolume("300");
    e.addUpstream(&fresh);
    ASSERT_EQ(run(e, fresh, save, end_, "THREE"), 0);
    // Uncapped, because 30 + 15 + 10 = 55 m3/s-hours (198,000 m3) stays under the limit. The 45 at
    // the starting ordinate again adds no volume.
    expectNear(series("FLOW-DIVERSION", "THREE", save, end_), {45, 30, 15, 10});
}

// The branch is a separate object. Its name is the owner's name plus "(br)" and follows renames,
// and it takes the owner's computed flag. A copied diversion gets its own branch, owned by the
// copy.
TEST_F(DiversionTest, TheBranchFollowsTheDiversion) {
    Diversion d("D", 0, 0, 0, 0);
    ASSERT_NE(d.branch(), nullptr);
    EXPECT_EQ(d.branch()->name(), "D(br)");
    EXPECT_EQ(d.branch()->kind(), kElementDiversionBranch);
    d.setName("Canal");
    EXPECT_EQ(d.branch()->name(), "Canal(br)");
    d.setComputed(1);
    EXPECT_EQ(d.branch()->isComputed(), 1);
    Diversion copy(d);
    EXPECT_NE(copy.branch(), d.branch());
    EXPECT_EQ(copy.branch()->owner(), &copy);
}

TEST_F(DiversionTest, ValidationOfTheTableAndLimits) {
    Diversion d("D", 0, 0, 0, 0);
    // The inflows 10, 10 and the diverted values 5, 4, 3 break the ascending order, and 40 exceeds
    // its inflow of 30.
    d.setDiversionTable(numbers({0, 10, 10, 20, 30}), numbers({0, 5, 4, 3, 40}));
    d.setMaximumFlow("-1");
    // Not ascending once however many points descend, one point diverting more than its inflow,
    // and the flow limit.
    EXPECT_EQ(d.validate(), 3);
    // Messages arrive in this order: the flow limit, then the table order, then the table values.
    const auto &m = messageList();
    EXPECT_NE(m[0].find("Invalid maximum diversion flow for D"), std::string::npos);
    EXPECT_NE(m[1].find("Diversion table is not ascending for D"), std::string::npos);
    EXPECT_NE(m[2].find("Diversion flow 40.00 exceeds inflow in diversion table for elementD"),
              std::string::npos);
}

// Each limit is written on its own line with a five-space indent, volume before flow. After the
// write, isModelDirty reports 0.
TEST_F(DiversionTest, BlockLines) {
    Diversion d("D", 0, 0, 0, 0);
    d.setMaximumVolume("300");
    d.setMaximumFlow("25");
    std::ostringstream out;
    d.write(out);
    EXPECT_NE(out.str().find("     Maximum Diversion Volume: 300\n"
                             "     Maximum Diversion Flow: 25\n"),
              std::string::npos);
    EXPECT_EQ(d.isModelDirty(), 0);
}

TEST_F(DiversionTest, ADiversionWithoutATableFailsValidationAndCompute) {
    StoredFlow up("Up", kInflow);
    Diversion d("D", 0, 0, 0, 0);
    ASSERT_EQ(d.addUpstream(&up), 0);
    // The missing table is the only problem reported.
    EXPECT_EQ(d.validate(), 1);
    EXPECT_NE(messageList().back().find("No diversion table set for diversion D"),
              std::string::npos);
    up.setRunWindow(start_, end_, "RUN");
    d.setRunWindow(start_, end_, "RUN");
    // compute is called directly, without validate or prepareCompute. It fails with a negative
    // value and leaves the element uncomputed.
    EXPECT_LT(d.compute(), 0);
    EXPECT_EQ(d.isComputed(), 0);
}
