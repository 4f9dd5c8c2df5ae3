// Modified Puls reach routing: a linear table against Muskingum with X = 0, the table checks,
// the initial condition in one unit system, copies and the saved state.
#include "RoutingTestSupport.h"

#include "tal/routing/ModifiedPulsRouting.h"
#include "tal/routing/MuskingumRouting.h"

#include <gtest/gtest.h>

using namespace tal;
using namespace tal::test;

namespace {

// The host's tables map holds the storage-outflow tables that each routing looks up by the name
// given to setTableName.
class ModifiedPulsRoutingTest : public MetricBasinTest {
protected:
    // Storages (1000 m3) and outflows (m3/s) of a metric table.
    static StorageOutflowTable table(std::vector<double> storages, std::vector<double> outflows,
                                     int unitSystem = kUnitSystemMetric) {
        StorageOutflowTable t;
        t.unitSystem = unitSystem;
        // Pairs go into consecutive table positions from 0, tagged with the given unit system;
        // outflows needs at least as many values as storages.
        for (std::size_t i = 0; i < storages.size(); ++i) {
            t.storages.at(static_cast<int>(i)) = PrecisionNumber(storages[i], 3);
            t.outflows.at(static_cast<int>(i)) = PrecisionNumber(outflows[i], 3);
        }
        return t;
    }
    ArrayHost host;
};

// S = K O with K = 2 h: storage indication S / dt + O / 2 is linear, and the Puls step is
// then exactly Muskingum's with X = 0, subreach by subreach.
TEST_F(ModifiedPulsRoutingTest, ALinearTableAgreesWithMuskingumOfXZero) {
    std::vector<double> s, o;
    // 51 rows from 0 to 500 m3/s; row 10 pairs 100 m3/s with 720 (1000 m3), that is 720000 m3 =
    // 100 m3/s x 7200 s.
    for (int i = 0; i <= 50; ++i) {
        o.push_back(10.0 * i);
        s.push_back(10.0 * i * 7.2); // 2 h = 7200 s: 1000 m3 per m3/s is 7.2
    }
    host.tables["Linear"] = table(s, o);
    host.inflow = floodHydrograph(60);
    // The Muskingum steps are set to the subreach count so both split the reach alike.
    for (int subreaches : {1, 3}) {
        ModifiedPulsRouting puls(&host);
        puls.setTableName("Linear");
        puls.setSubreaches(subreaches);
        ASSERT_EQ(puls.validate(), 0);
        ASSERT_EQ(routeAll(puls), 0);
        // Copied before the Muskingum run replaces host.outflow.
        const auto pulsOut = host.outflow;

        MuskingumRouting muskingum(&host);
        muskingum.setK("2");
        muskingum.setX("0");
        muskingum.setStepsValue(subreaches);
        ASSERT_EQ(routeAll(muskingum), 0);
        ASSERT_EQ(pulsOut.size(), host.outflow.size());
        for (std::size_t i = 0; i < pulsOut.size(); ++i)
            // The library's Puls routine turns minutes into seconds through a single-precision
            // factor, which shifts its interval by about 1e-8 of itself.
            EXPECT_NEAR(pulsOut[i], host.outflow[i], 1e-7 * 200.0) << subreaches << " at " << i;
    }
}

TEST_F(ModifiedPulsRoutingTest, TheTableMustNotFall) {
    struct Case {
        std::vector<double> s, o;
        int errors;
    };
    // The first case shows that equal neighbours pass; the other two fall, in storage and then in
    // outflow, one error each.
    const Case cases[] = {
        {{0, 10, 10}, {0, 5, 5}, 0},
        {{0, 10, 5}, {0, 5, 6}, 1},
        {{0, 10, 20}, {0, 5, 4}, 1},
    };
    for (const auto &c : cases) {
        clearMessages();
        // Assigning over "T" replaces the previous case's table before a fresh routing names it.
        host.tables["T"] = table(c.s, c.o);
        ModifiedPulsRouting puls(&host);
        puls.setTableName("T");
        EXPECT_EQ(puls.validate(), c.errors);
        if (c.errors) {
            EXPECT_TRUE(messagesContain("Routing table is not ascending for reach Reach-1"));
        }
    }
}

TEST_F(ModifiedPulsRoutingTest, SubreachesAndTheMissingTable) {
    ModifiedPulsRouting puls(&host);
    // Zero subreaches plus the missing table name make the two errors validate counts; -1 is
    // refused by the setter itself.
    EXPECT_EQ(puls.setSubreaches(0), 0); // stored, reported by validate
    EXPECT_EQ(puls.validate(), 2);
    EXPECT_TRUE(messagesContain("Invalid number of subreaches for reach Reach-1"));
    EXPECT_TRUE(messagesContain("No routing table specifed for reach Reach-1"));
    EXPECT_EQ(puls.setSubreaches(-1), -1);
    // 1000 subreaches are accepted, but with no table named the route stops with -1.
    puls.setSubreaches(1000);
    host.inflow = {1.0, 2.0};
    EXPECT_EQ(routeAll(puls), -1);
    EXPECT_TRUE(messagesContain("No storage outflow table given for reach Reach-1"));
}

// An English basin with a metric table: 3000 cfs (84.95 m3/s) lies inside a table that ends at
// 100 m3/s, 4000 cfs (113.3 m3/s) does not.
TEST_F(ModifiedPulsRoutingTest, TheInitialFlowIsComparedWithTheTableInOneUnitSystem) {
    setBasinUnitSystem(kUnitSystemEnglish);
    host.tables["T"] = table({0, 100, 1000}, {0, 10, 100});
    struct Case {
        const char *initial;
        int answer;
    };
    // 3000 cfs is 84.95 m3/s, inside the table's 100, and 4000 cfs is 113.3, outside; 50 cfs is
    // 1.42 m3/s, low in the table; state()[0] then holds the initial flow in m3/s.
    for (const Case &c : {Case{"3000", 0}, Case{"4000", -1}, Case{"50", 0}}) {
        clearMessages();
        ModifiedPulsRouting puls(&host);
        puls.setTableName("T");
        puls.setInitialFlow(c.initial);
        // Giving an initial flow turns off the outflow-equals-inflow choice.
        EXPECT_EQ(puls.initialOutflowEqualsInflow(), 0);
        int fresh = 0;
        EXPECT_EQ(puls.prepare(fresh), c.answer) << c.initial;
        if (c.answer == 0)
            EXPECT_NEAR(puls.state()[0], std::atof(c.initial) * 0.028316846592, 1e-4);
        else
            EXPECT_TRUE(messagesContain("Invalid initial condition for reach Reach-1"));
    }
}

TEST_F(ModifiedPulsRoutingTest, AnEnglishTableRoutesLikeItsMetricConversion) {
    // The English table is the metric one converted: 100 thousand m3 is 81.071 acre-feet and 10
    // m3/s is 353.147 cfs, so both route alike within 1e-3.
    host.tables["E"] = table({0, 81.071, 810.71}, {0, 353.147, 3531.47}, kUnitSystemEnglish);
    host.tables["M"] = table({0, 100, 1000}, {0, 10, 100});
    host.inflow = floodHydrograph(40, 5.0, 60.0);
    ModifiedPulsRouting english(&host), metric(&host);
    english.setTableName("E");
    metric.setTableName("M");
    ASSERT_EQ(routeAll(english), 0);
    const auto a = host.outflow;
    ASSERT_EQ(routeAll(metric), 0);
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], host.outflow[i], 1e-3) << i;
    // Switching the table to metric keeps what it routes.
    english.setUnitSystem(kUnitSystemMetric);
    EXPECT_EQ(english.tableUnitSystem(), kUnitSystemMetric);
    ASSERT_EQ(routeAll(english), 0);
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], host.outflow[i], 1e-3) << i;
}

TEST_F(ModifiedPulsRoutingTest, ACopyStoresItsTableUnderItsOwnReach) {
    host.tables["T"] = table({0, 100}, {0, 10});
    ModifiedPulsRouting puls(&host);
    puls.setTableName("T");
    puls.setSubreaches(3);
    ArrayHost other;
    // The clone goes to a host with no tables; it keeps the subreaches, drops the name and is
    // marked edited.
    auto copy = puls.clone(&other);
    auto &c = static_cast<ModifiedPulsRouting &>(*copy);
    EXPECT_EQ(c.subreaches(), 3);
    EXPECT_TRUE(c.tableName().empty());
    EXPECT_EQ(c.tableEdited(), 1);
}

TEST_F(ModifiedPulsRoutingTest, FileLinesReadBack) {
    host.tables["T"] = table({0, 100}, {0, 10});
    ModifiedPulsRouting puls(&host);
    puls.setSubreaches(4);
    puls.setTableName("T");
    puls.setInitialFlow("5");
    std::ostringstream out;
    puls.write(out);
    // Subreaches are written under the key Number of Reaches, ahead of the initial flow and the
    // table name.
    EXPECT_EQ(out.str(), "\n     Route: Modified Puls\n     Number of Reaches: 4\n     Initial "
                         "Flow: 5\n     Storage Outflow Table Name: T\n");
    std::istringstream in("Reach: R\n" + out.str() + "End:\n");
    KeywordList lines;
    readKeywordBlock(in, lines);
    ModifiedPulsRouting back(&host);
    back.readKeys(lines);
    EXPECT_EQ(back.subreaches(), 4);
    EXPECT_EQ(back.initialFlow().text(), "5");
    // A read-back initial flow also leaves outflow-equals-inflow off.
    EXPECT_EQ(back.initialOutflowEqualsInflow(), 0);
    EXPECT_EQ(back.tableName(), "T");
}

TEST_F(ModifiedPulsRoutingTest, ASavedStateForOtherSubreachesIsRefused) {
    host.tables["T"] = table({0, 100}, {0, 10});
    ModifiedPulsRouting puls(&host);
    puls.setTableName("T");
    puls.setSubreaches(3);
    // Two saved values load, but with three subreaches prepare from state refuses them.
    std::istringstream in("  Modified Puls: 2 1 2\n");
    ASSERT_EQ(puls.loadState(in), 0);
    int fromState = 1;
    EXPECT_EQ(puls.prepare(fromState), -1);
    EXPECT_TRUE(messagesContain("Saved state of Modified Puls for reach Reach-1 refused"));
}

} // namespace
