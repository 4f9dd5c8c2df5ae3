// Decks imported into models that compute: a subbasin with its methods, a routed network with a
// reservoir, gage precipitation and a frequency storm; and the network the stack replays.
#include "ImportTestSupport.h"

#include "tal/paireddata/PairedDataTable.h"
#include "tal/basin/Reach.h"
#include "tal/basin/Reservoir.h"
#include "tal/basin/Subbasin.h"
#include "tal/met/FrequencyStorm.h"
#include "tal/met/SpecifiedAverage.h"
#include "tal/met/WeightedGages.h"
#include "tal/methods/RecessionBaseflow.h"
#include "tal/methods/SCSCurveNumberLoss.h"
#include "tal/routing/MuskingumCunge8PointRouting.h"

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace tal;

namespace {

// Imports card decks through the ImportTest fixture and checks the models built from them and,
// where a test computes, the series that come out. Each test hands importDeck a list of cards
// ending in ZZ and expects 0, then inspects basin_, met_, gages_ or tables_. Each computing test
// calls computeImported before it reads results with runSeries. The fourth IT field sets how many
// values a run series holds, as the checks for 25 and 49 show. Flows and depths come back metric,
// so English deck values are compared through kCfsToCms (cubic feet to cubic metres) and
// kInchToMm.
constexpr double kCfsToCms = 0.028316846592;
constexpr double kInchToMm = 25.4;

class Qor1ModelsTest : public ImportTest {
protected:
    // Collects the names of the elements that upstreamElements(1) returns for the named element.
    // It sorts them so tests can compare against a fixed list whatever order the basin keeps. The
    // named element is assumed to exist.
    std::vector<std::string> upstreamOf(const std::string &name) {
        std::vector<std::string> names;
        for (HydrologicElement *e : basin_->getElement(name)->upstreamElements(1))
            names.push_back(e->name());
        std::sort(names.begin(), names.end());
        return names;
    }
    static double sum(const std::vector<double> &v) {
        return std::accumulate(v.begin(), v.end(), 0.0);
    }
    // Returns the largest value, or 0.0 for an empty series, so max_element's end iterator is
    // never dereferenced.
    static double peak(const std::vector<double> &v) {
        return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
    }
};

TEST_F(Qor1ModelsTest, RecessionFactorOfAnHourlyRatio) {
    // 1 / 1.05^24.
    EXPECT_EQ(recessionFactorFromRatio("1.05").text(), "0.310068");
    // A ratio below 1 gives a factor above 1: 0.9^24 ≈ 0.0798, so the factor is about 12.53.
    EXPECT_NEAR(recessionFactorFromRatio("0.9").value(), 1.0 / std::pow(0.9, 24), 1e-5);
    // Zero and negative ratios yield an undefined value, not a number.
    EXPECT_FALSE(recessionFactorFromRatio("0").isDefined());
    EXPECT_FALSE(recessionFactorFromRatio("-2").isDefined());
}

TEST_F(Qor1ModelsTest, ASubbasinWithCurveNumberClarkAndRecessionComputes) {
    // One subbasin: LS with curve number 80, BF with initial flow 100 and ratio 1.05, and a PB
    // total of 2 in spread by the PI pattern, over 25 steps of 60 minutes.
    ASSERT_EQ(importDeck({card("IT", {"60", "01JAN00", "0000", "25"}), text("KK", "  SUB1"),
                          text("KM", "  UPPER CREEK"), card("BA", {"10"}), card("LS", {"0", "80"}),
                          card("UC", {"3", "4"}), card("BF", {"100", "-0.1", "1.05"}),
                          card("PB", {"2"}), card("PI", {".1", ".2", ".5", ".8", ".3", ".1"}),
                          "ZZ"}),
              0);
    auto *sub = dynamic_cast<Subbasin *>(basin_->getElement("SUB1"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->description(), "UPPER CREEK");
    EXPECT_EQ(sub->getLossRateType(), 204);
    EXPECT_EQ(sub->getTransformType(), 303);
    auto *recession = dynamic_cast<RecessionBaseflow *>(sub->baseflow());
    ASSERT_NE(recession, nullptr);
    // The BF card's third field, 1.05, comes back as the same factor recessionFactorFromRatio
    // gives above.
    EXPECT_EQ(recession->recessionFactor().text(), "0.310068");
    // The BF card's second field is -0.1; the ratio stored is its magnitude, 0.1.
    EXPECT_EQ(recession->flowToPeakRatio().text(), "0.1");
    // "0" leaves the initial abstraction to the method.
    EXPECT_FALSE(static_cast<SCSCurveNumberLoss *>(sub->lossRate())->initialAbstraction()
                     .isDefined());
    // With PB and PI on the subbasin and no gage cards, the deck selects the specified-average
    // method, and the import raises no warnings.
    EXPECT_EQ(met_->precipMethodCode(), kSpecifiedAverageMethod);
    EXPECT_EQ(warningCount(), 0);

    ASSERT_EQ(computeImported(), 0);
    const std::vector<double> flow = runSeries("SUB1");
    // The fourth IT field, 25, fixes the number of values.
    ASSERT_EQ(flow.size(), 25u);
    // Before any rain the outflow is the initial baseflow of 100 cfs.
    EXPECT_NEAR(flow[0], 100 * kCfsToCms, 1e-3);
    EXPECT_GT(peak(flow), 100 * kCfsToCms);
    // The curve number's runoff of 2 in: S = 1000/80 - 10 = 2.5, Q = (2 - 0.5)^2 / (2 + 2).
    EXPECT_NEAR(sum(runSeries("SUB1", "PRECIP-EXCESS")), 0.5625 * kInchToMm, 0.01);
}

TEST_F(Qor1ModelsTest, ARoutedNetworkWithAReservoirComputes) {
    // Six stations over 49 hourly steps, with SUB1 before R1 and SUB2 before J1. HC 2 makes J1
    // join two inflows, and RES carries SV, SQ and SE rows.
    ASSERT_EQ(importDeck({card("IT", {"60", "01JAN00", "0000", "49"}), text("KK", "  SUB1"),
                          card("BA", {"5"}), card("LS", {"", "75"}), card("UC", {"2", "3"}),
                          card("PB", {"3"}), card("PI", {".5", "1", "1", ".5"}),
                          text("KK", "  R1"), card("RM", {"1", "2", "0.2"}), text("KK", "  SUB2"),
                          card("BA", {"4"}), card("UC", {"2", "2"}), card("PB", {"2"}),
                          text("KK", "  J1"), card("HC", {"2"}), text("KK", "  R2"),
                          card("RK", {"5000", ".001", ".04", "", "TRAP", "50", "1"}),
                          text("KK", "  RES"), card("RS", {"1", "FLOW", "0"}),
                          card("SV", {"0", "100", "500", "1000", "5000"}),
                          card("SQ", {"0", "50", "300", "1000", "5000"}),
                          card("SE", {"100", "101", "103", "105", "110"}), "ZZ"}),
              0);
    // R1 takes SUB1, J1 takes both R1 and SUB2, and R2 and RES each take the station just before
    // them.
    EXPECT_EQ(upstreamOf("R1"), std::vector<std::string>{"SUB1"});
    EXPECT_EQ(upstreamOf("J1"), (std::vector<std::string>{"R1", "SUB2"}));
    EXPECT_EQ(upstreamOf("R2"), std::vector<std::string>{"J1"});
    EXPECT_EQ(upstreamOf("RES"), std::vector<std::string>{"R2"});
    // R1, from an RM card, and R2, from an RK card, get different routing codes.
    EXPECT_EQ(basin_->getElement("R1")->routingCode(), 503);
    EXPECT_EQ(basin_->getElement("R2")->routingCode(), 508);
    auto *res = dynamic_cast<Reservoir *>(basin_->getElement("RES"));
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->getRoutingCurveType(), 2);
    // The second subbasin has no loss record: it takes the first one's.
    EXPECT_EQ(static_cast<Subbasin *>(basin_->getElement("SUB2"))->getLossRateType(), 204);
    // The last station is a reservoir: no outlet is added.
    EXPECT_EQ(basin_->getElement("Outlet"), nullptr);
    // Every element lies in the inner part of the schematic.
    for (HydrologicElement *e : basin_->getElements())
        EXPECT_TRUE(std::isfinite(e->location().canvasX())) << e->name();

    ASSERT_EQ(computeImported(), 0);
    // Each series read after computing has one value per step, 49 here.
    const std::vector<double> j1 = runSeries("J1"), r2 = runSeries("R2"),
                              out = runSeries("RES");
    ASSERT_EQ(out.size(), 49u);
    // The junction adds its inflows; the reservoir attenuates what reaches it.
    const std::vector<double> r1 = runSeries("R1"), s2 = runSeries("SUB2");
    // The junction sum is checked step by step to 1e-4, so a missing or doubled inflow would show
    // at any step.
    for (std::size_t i = 0; i < j1.size(); ++i)
        EXPECT_NEAR(j1[i], r1[i] + s2[i], 1e-4);
    EXPECT_GT(peak(r2), 0.0);
    // The peak must be strictly lower: storage in RES has to flatten what R2 delivers.
    EXPECT_LT(peak(out), peak(r2));
    // The reservoir keeps what it has not yet let out, never more than came in.
    EXPECT_LE(sum(out), sum(r2) + 1e-6);
}

TEST_F(Qor1ModelsTest, ALastRoutingStationLeadsToAnOutlet) {
    // Ten steps, with SUB1 and then R1 and no later station. The import closes the network with a
    // sink named Outlet below R1.
    ASSERT_EQ(importDeck({card("IT", {"60", "01JAN00", "0000", "10"}), text("KK", "  SUB1"),
                          card("UC", {"1", "1"}), text("KK", "  R1"), card("RM", {"1", "1", "0"}),
                          "ZZ"}),
              0);
    ASSERT_NE(basin_->getElement("Outlet"), nullptr);
    EXPECT_EQ(basin_->getElement("Outlet")->kind(), kElementSink);
    EXPECT_EQ(upstreamOf("Outlet"), std::vector<std::string>{"R1"});
}

TEST_F(Qor1ModelsTest, RoutingStationsInARowMeetAtJunctionsWithRealNames) {
    ASSERT_EQ(importDeck({card("IT", {"60", "01JAN00", "0000", "10"}), text("KK", "  SUB1"),
                          card("UC", {"1", "1"}), text("KK", "  R1"), card("RM", {"1", "1", "0"}),
                          text("KK", "  R2"), card("RM", {"1", "1", "0"}), text("KK", "  R3"),
                          card("RM", {"1", "1", "0"}), text("KK", "  OUT"), card("HC", {"1"}),
                          "ZZ"}),
              0);
    const std::vector<HydrologicElement *> junctions = basin_->getElementsOfKind(kElementJunction);
    // R1, R2 and R3 follow one another with no junction given, so a junction is inserted between
    // each pair. With the HC station OUT that makes three.
    ASSERT_EQ(junctions.size(), 3u); // two inserted, one given
    std::vector<std::string> names;
    for (HydrologicElement *j : junctions)
        names.push_back(j->name());
    std::sort(names.begin(), names.end());
    // Inserted junctions are numbered from 1 in order of insertion, and sorting puts them before
    // OUT.
    EXPECT_EQ(names, (std::vector<std::string>{"Junction-1", "Junction-2", "OUT"}));
    EXPECT_EQ(upstreamOf("Junction-1"), std::vector<std::string>{"R1"});
    EXPECT_EQ(upstreamOf("R2"), std::vector<std::string>{"Junction-1"});
    EXPECT_EQ(upstreamOf("R3"), std::vector<std::string>{"Junction-2"});
    // Naming the inserted junctions raised no name-clash or creation messages.
    EXPECT_EQ(listedCount("Element name already in use"), 0);
    EXPECT_EQ(listedCount("Unable to create element"), 0);
}

TEST_F(Qor1ModelsTest, GagePrecipitationFromIncrementalAndCumulativeRuns) {
    // Two job-block gages: G1 with incremental PI values and G2 with cumulative PC values. SUB1
    // names both on PR, and SUB2 has no PR card.
    ASSERT_EQ(importDeck({card("IT", {"60", "01JAN00", "0000", "12"}), card("PG", {"G1"}),
                          card("PI", {".1", ".3", ".6", ".4", ".1"}), card("PG", {"G2"}),
                          card("PC", {".2", ".5", "1.0", "1.2", "1.3"}), text("KK", "  SUB1"),
                          card("BA", {"2"}), card("LU", {".5", ".1"}), card("UC", {"1", "1"}),
                          card("PR", {"G1", "G2"}), text("KK", "  SUB2"), card("BA", {"3"}),
                          card("UC", {"1", "1"}), "ZZ"}),
              0);
    ASSERT_EQ(met_->precipMethodCode(), kWeightedGagesMethod);
    EXPECT_EQ(static_cast<WeightedGagesMethod *>(met_->precipMethod())->useQor1Weighting(), 1);
    auto *sub = dynamic_cast<WeightedGagesSubbasin *>(
        met_->findMeteorologySubbasin("SUB1")->precipSubbasin());
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->weights().size(), 2u);
    for (const auto &w : sub->weights()) {
        // The two recording gages on PR share the timing equally, 0.5 each, and each carries a
        // full volume weight of 1.0.
        EXPECT_DOUBLE_EQ(w->temporalWeight().value(), 0.5);
        EXPECT_DOUBLE_EQ(w->volumeWeight().value(), 1.0);
    }
    // A subbasin without PR records takes the recording gages of the one before.
    auto *sub2 = dynamic_cast<WeightedGagesSubbasin *>(
        met_->findMeteorologySubbasin("SUB2")->precipSubbasin());
    ASSERT_NE(sub2, nullptr);
    EXPECT_EQ(sub2->weights().size(), 2u);

    // The gage's values begin one interval after the data start.
    Gage *g1 = gages_->findGage("G1", kPrecipitationGage);
    ASSERT_NE(g1, nullptr);
    EXPECT_EQ(g1->precipitationType(), kPrecipIncremental);
    EXPECT_EQ(gages_->findGage("G2", kPrecipitationGage)->precipitationType(), kPrecipCumulative);
    TimeSeriesRecord record;
    record.setPartB("G1");
    record.setPartC("PRECIP-INC");
    record.setPartF("GAGE");
    // The window runs from start + 60 to start + 300 minutes at 60-minute steps, both ends
    // inclusive: 5 values, one per PI field.
    DateTime first = control_->start(), last = control_->start();
    first += 60;
    last += 300;
    record.setStartTime(first);
    record.setEndTime(last);
    record.setInterval(60);
    const double *values = nullptr;
    ASSERT_EQ(record.retrieve(values, kUnitSystemMetric), 5);
    // Read in metric units, 0.1 in comes back as 2.54 mm and 0.6 in as 15.24 mm.
    EXPECT_NEAR(values[0], 0.1 * kInchToMm, 1e-4);
    EXPECT_NEAR(values[2], 0.6 * kInchToMm, 1e-4);

    // SUB1 has no PB card, so its rain and flow come from the weighted gages alone.
    ASSERT_EQ(computeImported(), 0);
    EXPECT_GT(sum(runSeries("SUB1", "PRECIP-INC")), 0.0);
    EXPECT_GT(peak(runSeries("SUB1")), 0.0);
}

TEST_F(Qor1ModelsTest, AFrequencyStormFromPhRecordsComputes) {
    // 433 five-minute steps cover 432 × 5 = 2160 minutes, longer than the 1440-minute storm. PH
    // has two empty leading fields and then eight depths, the largest 3.5 in.
    ASSERT_EQ(importDeck({card("IT", {"5", "01JAN00", "0000", "433"}), text("KK", "  SUB1"),
                          card("BA", {"10"}), card("LS", {"0", "70"}), card("UC", {"1", "1"}),
                          card("PH", {"", "", ".5", ".9", "1.5", "2", "2.2", "2.6", "3", "3.5"}),
                          "ZZ"}),
              0);
    // No frequency is given, so the import warns once and uses 1%.
    EXPECT_EQ(listedCount("Storm frequency undefined for SUB1; Frequency set to 1%"), 1);
    auto *storm = dynamic_cast<FrequencyStormMethod *>(met_->precipMethod());
    ASSERT_NE(storm, nullptr);
    // None of the depth fields is empty, so the storm keeps the IT interval of 5 minutes.
    EXPECT_EQ(storm->timeInterval(), 5);
    EXPECT_EQ(storm->totalDuration(), 1440);
    EXPECT_EQ(storm->convertToAnnualSeries(), 0);
    // A storm size of 0 is the subbasin's area.
    EXPECT_EQ(storm->stormSize().text(), "10");
    PrecisionNumberArray depths;
    // depths returns the number of depth fields, 8.
    EXPECT_EQ(storm->depths(depths), 8);

    ASSERT_EQ(computeImported(), 0);
    const std::vector<double> rain = runSeries("SUB1", "PRECIP-INC");
    EXPECT_GT(sum(rain), 0.0);
    // Total rain cannot exceed the largest depth: 3.5 in = 88.9 mm, plus 0.01 for rounding.
    EXPECT_LE(sum(rain), 3.5 * kInchToMm + 0.01);
    EXPECT_GT(peak(runSeries("SUB1")), 0.0);
}

TEST_F(Qor1ModelsTest, ASecondPhRecordContinuesTheDepthsAndTooManyAreReported) {
    // Hourly steps. The first PH card has two empty depth fields before six values, and the second
    // card adds ten more.
    ASSERT_EQ(importDeck({card("IT", {"60", "01JAN00", "0000", "49"}), text("KK", "  SUB1"),
                          card("BA", {"10"}), card("UC", {"1", "1"}),
                          card("PH", {"10", "5", "", "", ".5", ".9", "1.5", "2", "2.2", "2.6"}),
                          card("PH", {"3", "3.5", "4", "4.5", "5", "5.5", "6", "6.5", "7", "7.5"}),
                          "ZZ"}),
              0);
    auto *storm = dynamic_cast<FrequencyStormMethod *>(met_->precipMethod());
    ASSERT_NE(storm, nullptr);
    EXPECT_EQ(storm->convertToAnnualSeries(), 1);
    // Empty leading depths move the storm's interval up to the first given duration.
    EXPECT_EQ(storm->timeInterval(), 60);
    // 14400 minutes is ten days.
    EXPECT_EQ(storm->totalDuration(), 14400);
    PrecisionNumberArray depths;
    // Empty depth slots are counted: the first card's eight depth fields plus the first four
    // values of the second make 12. The second card's other six values are dropped and reported.
    EXPECT_EQ(storm->depths(depths), 12);
    EXPECT_EQ(listedCount("Too many values on PH record; only the first 4 are used"), 1);
}

TEST_F(Qor1ModelsTest, CrossSectionRecordsWithTenFieldsAreReportedNotWrittenPast) {
    // R1 has RD and RC cards, and its RX and RY rows each give ten points where only eight fit.
    ASSERT_EQ(importDeck({card("IT", {"60", "01JAN00", "0000", "10"}), text("KK", "  SUB1"),
                          card("UC", {"1", "1"}), text("KK", "  R1"), card("RD", {}),
                          card("RC", {".06", ".04", ".06", "2000", ".001"}),
                          card("RX", {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90"}),
                          card("RY", {"9", "8", "6", "1", "0", "6", "8", "9", "9", "9"}), "ZZ"}),
              0);
    auto *reach = dynamic_cast<Reach *>(basin_->getElement("R1"));
    ASSERT_NE(reach, nullptr);
    ASSERT_EQ(reach->getRoutingType(), 506);
    // Each over-long row is reported once, and its last two values are dropped, not written past
    // the eighth slot.
    EXPECT_EQ(listedCount("Too many values on RX record; only the first 8 are used"), 1);
    EXPECT_EQ(listedCount("Too many values on RY record; only the first 8 are used"), 1);
    PrecisionNumberArray stations, elevations;
    static_cast<MuskingumCunge8PointRouting *>(reach->routingMethod())
        ->getCrossSection(stations, elevations);
    // The eighth station kept is 70, so 80 and 90 were dropped. Index 4 keeps the lowest
    // elevation, 0.
    ASSERT_EQ(stations.count(), 8);
    EXPECT_EQ(stations.at(7).text(), "70");
    EXPECT_EQ(elevations.at(4).text(), "0");
}

TEST_F(Qor1ModelsTest, UserUnitHydrographBecomesATable) {
    // One subbasin with ten UI ordinates.
    ASSERT_EQ(importDeck({card("IT", {"60", "01JAN00", "0000", "10"}), text("KK", "  SUB1"),
                          card("BA", {"1"}),
                          card("UI", {"10", "50", "120", "90", "60", "40", "25", "15", "8", "3"}),
                          "ZZ"}),
              0);
    PairedDataTable *table = tables_->getTable("SUB1", kUnitHydrographTable);
    ASSERT_NE(table, nullptr);
    PrecisionNumberArray ordinates;
    // A leading zero is added: the ten given ordinates read back as 11, and the third given value,
    // 120, sits at index 3.
    ASSERT_EQ(table->readOrdinates(ordinates), 11);
    EXPECT_EQ(ordinates.at(0).value(), 0.0);
    EXPECT_EQ(ordinates.at(3).value(), 120.0);
}

} // namespace
