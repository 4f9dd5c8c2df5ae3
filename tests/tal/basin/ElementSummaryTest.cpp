// Results of computed elements: flow summaries against the unit identities, summary rows,
// observed flow with its residuals, and hydrograph data.
#include "BasinTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/ElementResults.h"
#include "tal/basin/Junction.h"
#include "tal/basin/Sink.h"
#include "tal/basin/Source.h"
#include "tal/core/MissingValue.h"

using namespace tal;
using namespace basintest;

namespace {

// Checks result queries on real computed elements: single-element summaries, observed-flow
// summaries with residuals, hydrograph data and the basin-wide summary table. Each element gets
// the fixture's run window through window() before compute. Every query returns -1 until the
// element has been computed. Areas are in square miles and flows in cfs for an English basin;
// otherwise they are square kilometres and m3/s, as the expected numbers show.
class ElementSummaryTest : public BasinTest {
protected:
    void window(std::initializer_list<HydrologicElement *> elements) {
        for (HydrologicElement *e : elements)
            e->setRunWindow(start_, end_, "RUN");
    }
};

TEST_F(ElementSummaryTest, OneCfsForADayOverOneSquareMile) {
    setBasinUnitSystem(kUnitSystemEnglish);
    // Twenty-four hours at a 60-minute interval, so 25 values.
    setRun("01JAN2000", "0000", "02JAN2000", "0000", 60);
    Source source("Spring", 0, 0, 0, 0);
    ASSERT_EQ(source.setArea("1"), 0);
    source.setConstantValue("1");
    window({&source});
    SummaryRow row;
    EXPECT_EQ(getSummary(source, row), -1); // not computed yet
    ASSERT_EQ(source.compute(), 0);

    ASSERT_EQ(getSummary(source, row), 0);
    EXPECT_EQ(row.name, "Spring");
    // A constant 1 cfs source peaks at 1.
    EXPECT_DOUBLE_EQ(row.peakFlow.value(), 1.0);
    // 86400 cubic feet: 1.98347 acre-feet, 0.0372 inches over the square mile.
    EXPECT_NEAR(row.volume.value(), 1.98347, 5e-6);
    EXPECT_EQ(row.volume.text(), "1.9835");
    EXPECT_NEAR(row.depth.value(), 0.0372, 5e-5);
    // The two decimals are those that depthFactors gives for English units.
    EXPECT_EQ(row.depth.decimals(), 2);
    EXPECT_DOUBLE_EQ(row.drainageArea.value(), 1.0);
    // A source has no subbasin numbers, and it has no stage without a rating table.
    EXPECT_FALSE(row.subbasinNumbers[0].isDefined());
    EXPECT_FALSE(row.peakStage.isDefined());
}

TEST_F(ElementSummaryTest, AJunctionSumsFlowsAndAreas) {
    // No unit system is set here, so flows and areas are metric, as the expected values show.
    setRun("01JAN2000", "0000", "02JAN2000", "0000", 60);
    Source a("A", 0, 0, 0, 0), b("B", 0, 0, 0, 0);
    Junction j("J", 0, 0, 0, 0);
    a.setArea("2");
    b.setArea("3");
    a.setConstantValue("1");
    b.setConstantValue("4");
    j.addUpstream(&a);
    j.addUpstream(&b);
    window({&a, &b, &j});
    ASSERT_EQ(j.compute(), 0);
    FlowSummary summary;
    ASSERT_EQ(getOutflowSummary(j, summary), 0);
    // 5 m3/s for a day: 432 000 m3 over 5 sq km, 86.4 mm.
    EXPECT_EQ(summary.peak.text(), "5.0000");
    // Flows 1 + 4 = 5 m3/s and areas 2 + 3 = 5 km2, so 432000 m3 / (5 x 1000 m3 per mm) = 86.4 mm.
    EXPECT_NEAR(summary.volume.value(), 432.0, 1e-9);
    EXPECT_NEAR(summary.depth.value(), 86.4, 1e-9);
    EXPECT_EQ(summary.depth.text(), "86.4");

    InflowHydrographData data;
    ASSERT_EQ(getHydrographData(j, data), 0);
    // The hydrograph has 25 points, 00:00 through 00:00 of the next day.
    EXPECT_EQ(data.count, 25);
    ASSERT_EQ(data.upstream.size(), 2u);
    EXPECT_EQ(data.upstream[0].name, "A");
    // Upstream outflows come in the order they were added, each with its own values.
    EXPECT_DOUBLE_EQ(data.upstream[1].outflow.at(3).value(), 4.0);
    EXPECT_DOUBLE_EQ(data.inflow.at(24).value(), 5.0);
    EXPECT_EQ(data.observed, 0);

    // Without an area the volume is still given, the depth is not.
    Source dry("Dry", 0, 0, 0, 0);
    dry.setConstantValue("1");
    window({&dry});
    ASSERT_EQ(dry.compute(), 0);
    ASSERT_EQ(getOutflowSummary(dry, summary), 0);
    // The volume without an area is 86400 m3, that is 86.4 thousand.
    EXPECT_NEAR(summary.volume.value(), 86.4, 1e-9);
    EXPECT_FALSE(summary.depth.isDefined());
}

TEST_F(ElementSummaryTest, ObservedFlowAndResidualsCountDefinedValues) {
    // 00:00 to 05:00 hourly: six values over 18000 seconds.
    addGage("Obs", {8, 8, kMissingValue, 8, 8, 8});
    Source source("S", 0, 0, 0, 0);
    source.setArea("1");
    source.setConstantValue("10");
    ASSERT_EQ(source.setObservedGage("Obs"), 0);
    window({&source});
    ObservedFlowSummary summary;
    // Asking before compute fails even though a gage is set.
    EXPECT_EQ(getObservedFlowSummary(source, summary), -1); // not computed
    ASSERT_EQ(source.compute(), 0);

    std::vector<double> residuals;
    ASSERT_EQ(getResidualValues(source, residuals), 6);
    // Each residual is 10 computed minus 8 observed. The missing reading stays missing, and the
    // series is also stored as FLOW-RESIDUAL.
    EXPECT_DOUBLE_EQ(residuals[0], 2.0);
    EXPECT_EQ(residuals[2], kMissingValue);
    EXPECT_EQ(readSeries("S", "FLOW-RESIDUAL")[5], 2.0);

    ASSERT_EQ(getObservedFlowSummary(source, summary), 0);
    EXPECT_EQ(summary.gageName, "Obs");
    EXPECT_DOUBLE_EQ(summary.peak.value(), 8.0);
    // Means over the five readings there are: 8 observed, 2 residual.
    EXPECT_NEAR(summary.observedVolume.value(), 8.0 * 18000.0 / 1000.0, 1e-9);
    EXPECT_NEAR(summary.observedDepth.value(), 8.0 * 18000.0 / 1000.0, 1e-9);
    EXPECT_NEAR(summary.residualVolume.value(), 2.0 * 18000.0 / 1000.0, 1e-9);
    EXPECT_NEAR(summary.residualDepth.value(), 36.0, 1e-9);
    EXPECT_DOUBLE_EQ(summary.meanAbsoluteResidual.value(), 2.0);

    HydrographData data;
    ASSERT_EQ(getHydrographData(source, data), 0);
    EXPECT_EQ(data.count, 6);
    // The observed flag is 1 when a gage supplied values; a missing reading shows as undefined in
    // observedValues.
    EXPECT_EQ(data.observed, 1);
    EXPECT_FALSE(data.observedValues.at(2).isDefined());
    EXPECT_DOUBLE_EQ(data.residualValues.at(4).value(), 2.0);
}

TEST_F(ElementSummaryTest, AnEnglishBasinSubtractsObservedFlowConvertedOnce) {
    setBasinUnitSystem(kUnitSystemEnglish);
    // The gage's series is metric: 1 m3/s = 35.3147 cfs.
    addGage("Obs", std::vector<double>(6, 1.0));
    Source source("S", 0, 0, 0, 0);
    source.setConstantValue("40");
    ASSERT_EQ(source.setObservedGage("Obs"), 0);
    window({&source});
    ASSERT_EQ(source.compute(), 0);
    std::vector<double> residuals;
    ASSERT_EQ(getResidualValues(source, residuals), 6);
    // The residual is 40 cfs minus the gage's 1 m3/s converted to cfs, so the conversion is
    // applied exactly once.
    EXPECT_NEAR(residuals[0], 40.0 - 35.3147, 1e-3);
}

TEST_F(ElementSummaryTest, TheStagePeakComesFromTheRatingTable) {
    Source source("Gate", 0, 0, 0, 0);
    source.setConstantValue("10");
    PrecisionNumberArray stages, flows;
    // The table runs from stage 0 at flow 0 to stage 2 at flow 20, so a constant flow of 10 peaks
    // at stage 1.
    stages.at(0).set(0.0, 1);
    stages.at(1).set(2.0, 1);
    flows.at(0).set(0.0, 1);
    flows.at(1).set(20.0, 1);
    source.setRatingTable(stages, flows);
    window({&source});
    ASSERT_EQ(source.compute(), 0);
    FlowSummary summary;
    ASSERT_EQ(getOutflowSummary(source, summary), 0);
    EXPECT_DOUBLE_EQ(summary.peakStage.value(), 1.0);
    HydrographData data;
    ASSERT_EQ(getHydrographData(source, data), 0);
    // The stage flag is set because a rating table exists; stage values show two decimals.
    EXPECT_EQ(data.stage, 1);
    EXPECT_EQ(data.stageValues.at(0).text(), "1.00");
}

TEST_F(ElementSummaryTest, TheSummaryTableGroupsElementsByOutlet) {
    BasinManager basin("Basin", DefaultAttributes{});
    std::vector<SummaryRow> rows;
    // Three constant 1-cfs sources; A and B drain to J1, and C drains to S2.
    for (const char *name : {"A", "B", "C"})
        static_cast<Source *>(basin.addElement(name, kElementSource, 0, 0, 0, 0))
            ->setConstantValue("1");
    basin.addElement("J1", kElementJunction, 0, 0, 0, 0);
    basin.addElement("S2", kElementSink, 0, 0, 0, 0);
    ASSERT_EQ(basin.linkElements("A", "J1"), 0);
    ASSERT_EQ(basin.linkElements("B", "J1"), 0);
    ASSERT_EQ(basin.linkElements("C", "S2"), 0);
    EXPECT_EQ(getSummaryTable(basin, rows), -1); // nothing computed yet
    int startState = 0;
    // The basin must be prepared and windowed before computeFlows, and getSummaryTable fails until
    // then.
    basin.prepareCompute(startState);
    basin.setRunWindow(start_, end_, "RUN");
    ASSERT_EQ(basin.computeFlows(1), 0);

    ASSERT_EQ(getSummaryTable(basin, rows), 5);
    std::vector<std::string> names;
    for (const SummaryRow &row : rows)
        names.push_back(row.name);
    const auto j1 = std::find(names.begin(), names.end(), "J1");
    const auto s2 = std::find(names.begin(), names.end(), "S2");
    ASSERT_TRUE(j1 != names.end() && s2 != names.end());
    // Each outlet closes its own group: A and B before J1, C just before S2.
    const auto a = std::find(names.begin(), names.end(), "A");
    const auto b = std::find(names.begin(), names.end(), "B");
    const auto c = std::find(names.begin(), names.end(), "C");
    // The order of the outlet groups is not fixed, so both orders are accepted; within a group,
    // the upstream elements always come before their outlet.
    if (j1 < s2) {
        EXPECT_TRUE(a < j1 && b < j1 && j1 < c && c + 1 == s2) << ::testing::PrintToString(names);
    } else {
        EXPECT_TRUE(c + 1 == s2 && s2 < a && s2 < b && a < j1 && b < j1)
            << ::testing::PrintToString(names);
    }
    // The row of J1 carries the sum of its two 1-cfs sources.
    EXPECT_DOUBLE_EQ(rows[static_cast<std::size_t>(j1 - names.begin())].peakFlow.value(), 2.0);
}

} // namespace
