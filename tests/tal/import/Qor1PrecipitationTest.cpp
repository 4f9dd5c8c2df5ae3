// Precipitation records: the method chosen, gages of the job block, hyetographs scaled to basin
// totals and shared between subbasins, gage weights and the standard project storm.
#include "ImportTestSupport.h"

#include "tal/met/GriddedPrecip.h"
#include "tal/met/SpecifiedAverage.h"
#include "tal/met/StandardProjectStorm.h"
#include "tal/met/WeightedGages.h"

using namespace tal;

namespace {

// Imports decks through the ImportTest fixture and checks how precipitation cards become a
// meteorologic method, project gages and per-subbasin settings. A hyetograph written for a
// subbasin is stored on a precipitation gage named after that subbasin. hyetograph reads that
// gage's record back in inches over a window that starts one interval after the control start.
// average finds the subbasin's specified-average entry. Most tests open their deck with the shared
// member it, an IT card of 60-minute steps and 12 steps.
class Qor1PrecipitationTest : public ImportTest {
protected:
    // The values of a subbasin's stored hyetograph (inches), n values from one interval on.
    std::vector<double> hyetograph(const std::string &name, int n) {
        // The gage must exist. Its record is narrowed to n steps starting one interval after the
        // control start, with both ends inclusive.
        TimeSeriesRecord &record = gages_->findGage(name, kPrecipitationGage)->record();
        DateTime first = control_->start(), last = control_->start();
        first += control_->timeInterval();
        // The step count is widened to 64 bits before multiplying, so a long window cannot
        // overflow int arithmetic.
        last += static_cast<std::int64_t>(n) * control_->timeInterval();
        record.setStartTime(first);
        record.setEndTime(last);
        record.setInterval(control_->timeInterval());
        const double *values = nullptr;
        const int count = record.retrieve(values, kUnitSystemEnglish);
        // A count of zero or less from retrieve gives an empty vector, which the callers' size
        // checks then catch.
        return count > 0 ? std::vector<double>(values, values + count) : std::vector<double>{};
    }
    SpecifiedAverageSubbasin *average(const std::string &name) {
        MeteorologySubbasin *entry = met_->findMeteorologySubbasin(name);
        // Returns null when the subbasin has no meteorology entry or when its precipitation is not
        // specified-average.
        return entry ? dynamic_cast<SpecifiedAverageSubbasin *>(entry->precipSubbasin())
                     : nullptr;
    }
    const std::string it = card("IT", {"60", "01JAN00", "0000", "12"});
};

TEST_F(Qor1PrecipitationTest, BasinTotalsScaleOnePatternForManySubbasins) {
    // A has PB 2.0 and a PI pattern. B has only PB 3.0 and reuses A's pattern.
    ASSERT_EQ(importDeck({it, text("KK", "  A"), card("UC", {"1", "1"}), card("PB", {"2.0"}),
                          card("PI", {".5", "1", "1.5", "1"}), text("KK", "  B"),
                          card("UC", {"1", "1"}), card("PB", {"3.0"}), "ZZ"}),
              0);
    EXPECT_EQ(met_->precipMethodCode(), kSpecifiedAverageMethod);
    // The values sum to 4.0: the hyetograph of A is half of each.
    const std::vector<double> a = hyetograph("A", 4);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_NEAR(a[0], 0.25, 1e-6);
    EXPECT_NEAR(a[2], 0.75, 1e-6);
    // The hyetograph carries the total; the subbasin's own is cleared.
    ASSERT_NE(average("A"), nullptr);
    EXPECT_FALSE(average("A")->totalStorm().isDefined());
    EXPECT_EQ(average("A")->gage(), gages_->findGage("A", kPrecipitationGage));
    // B's copy of the pattern is scaled by 3.0 / 4.0 = 0.75, giving 0.375, 0.75, 1.125, 0.75,
    // which sum to 3.0.
    const std::vector<double> b = hyetograph("B", 4);
    ASSERT_EQ(b.size(), 4u);
    EXPECT_NEAR(b[0], 0.375, 1e-6);
    EXPECT_NEAR(b[1] + b[0] + b[2] + b[3], 3.0, 1e-6);
}

TEST_F(Qor1PrecipitationTest, AGageTheProjectHasAlreadyKeepsItsData) {
    // Before the import, a project-local incremental gage named A already holds four values of 9.0
    // from 01:00 to 04:00.
    Gage *mine = gages_->addGage("A", kPrecipitationGage);
    mine->setLocalToProject(1);
    mine->setPrecipitationType(kPrecipIncremental);
    mine->setUnits("INCHES");
    PrecisionNumberArray values;
    for (int i = 0; i < 4; ++i)
        values.at(i).set(9.0, 1);
    DateTime first = DateTime("01JAN2000", "0100", kGranularityMinute);
    DateTime last = DateTime("01JAN2000", "0400", kGranularityMinute);
    ASSERT_GE(mine->storeData(first, last, 60, values), 0);

    ASSERT_EQ(importDeck({it, text("KK", "  A"), card("UC", {"1", "1"}), card("PB", {"2.0"}),
                          card("PI", {".5", "1", "1.5", "1"}), "ZZ"}),
              0);
    // The import lists that it did not set A's gage. After the data block cache is freed, the
    // stored 9.0 is still there, not the deck's 0.25.
    EXPECT_EQ(listedCount("Precipitation gage not set for Subbasin A"), 1);
    QorDataManager::freeDataBlockCache();
    const std::vector<double> kept = hyetograph("A", 4);
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_DOUBLE_EQ(kept[0], 9.0);
}

TEST_F(Qor1PrecipitationTest, ACumulativeRunScalesByItsLargestValue) {
    // PC gives the cumulative values .5, 1.5, 2, 2, and PB asks for 1.0 in.
    ASSERT_EQ(importDeck({it, text("KK", "  A"), card("UC", {"1", "1"}), card("PB", {"1.0"}),
                          card("PC", {".5", "1.5", "2", "2"}), "ZZ"}),
              0);
    EXPECT_EQ(gages_->findGage("A", kPrecipitationGage)->precipitationType(), kPrecipCumulative);
    TimeSeriesRecord &record = gages_->findGage("A", kPrecipitationGage)->record();
    DateTime first = control_->start(), last = control_->start();
    first += 60;
    last += 240;
    record.setStartTime(first);
    record.setEndTime(last);
    record.setInterval(60);
    const double *values = nullptr;
    ASSERT_EQ(record.retrieve(values, kUnitSystemEnglish), 4);
    // Scaled by 1.0 / 2 (the largest value), the run reads 0.25, 0.75, 1.0, 1.0. It stays
    // cumulative, so its last value is the total.
    EXPECT_NEAR(values[0], 0.25, 1e-6);
    EXPECT_NEAR(values[3], 1.0, 1e-6);
}

TEST_F(Qor1PrecipitationTest, GagesOfTheJobBlock) {
    // Job-block gages: TOTAL 2.5 and EMPTY 0 with no values, and REC with two PI values. A takes
    // REC on PR, TOTAL and REC on PT, and the weights .7 and .3 on PW.
    ASSERT_EQ(importDeck({it, card("PG", {"TOTAL", "2.5"}), card("PG", {"EMPTY", "0"}),
                          card("PG", {"REC"}), card("PI", {".1", ".2"}), text("KK", "  A"),
                          card("BA", {"4", "30"}), card("UC", {"1", "1"}), card("PR", {"REC"}), card("PT", {"TOTAL", "REC"}),
                          card("PW", {".7", ".3"}), "ZZ"}),
              0);
    ASSERT_EQ(met_->precipMethodCode(), kWeightedGagesMethod);
    // A total without values after it is a total-storm gage with that total.
    PrecipGage *total = met_->findGage("TOTAL");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->gageKind(), kTotalStormGage);
    EXPECT_EQ(total->totalPrecipitationParameter().text(), "2.5");
    EXPECT_EQ(gages_->findGage("TOTAL", kPrecipitationGage), nullptr);
    // A total of 0 without values is still a recording gage, with a project gage without data.
    ASSERT_NE(met_->findGage("EMPTY"), nullptr);
    EXPECT_EQ(met_->findGage("EMPTY")->gageKind(), kRecordingGage);
    EXPECT_NE(gages_->findGage("EMPTY", kPrecipitationGage), nullptr);

    auto *sub = dynamic_cast<WeightedGagesSubbasin *>(
        met_->findMeteorologySubbasin("A")->precipSubbasin());
    ASSERT_NE(sub, nullptr);
    // The second BA field, 30, becomes the index precipitation.
    EXPECT_EQ(sub->indexPrecipitation().text(), "30");
    ASSERT_EQ(sub->weights().size(), 2u);
    for (const auto &w : sub->weights()) {
        // PW's weights follow PT's order: .7 goes to TOTAL and .3 to REC. Only REC is on PR, so it
        // alone carries the timing, with weight 1.0.
        if (w->gage()->name() == "REC") {
            EXPECT_DOUBLE_EQ(w->temporalWeight().value(), 1.0);
            EXPECT_EQ(w->volumeWeight().text(), "0.3");
        } else {
            EXPECT_EQ(w->volumeWeight().text(), "0.7");
            EXPECT_FALSE(w->temporalWeight().isDefined());
        }
    }
}

TEST_F(Qor1PrecipitationTest, AGriddedSubbasinMakesTheMethodGriddedEvenWithPrecipitation) {
    // The UM card makes GRID a gridded subbasin, and the A, B and C parts of the ZR text name the
    // grid record.
    ASSERT_EQ(importDeck({it, text("KK", "  GRID"), card("UM", {"2", "3"}), card("PB", {"2"}),
                          text("ZR", "=PI A=RADAR B=CELLS C=PRECIP"), "ZZ"}),
              0);
    ASSERT_NE(basin_->getElement("GRID"), nullptr);
    EXPECT_EQ(basin_->getElement("GRID")->kind(), kElementGriddedSubbasin);
    auto *gridded = dynamic_cast<GriddedPrecipMethod *>(met_->precipMethod());
    ASSERT_NE(gridded, nullptr);
    EXPECT_EQ(gridded->partA(), "RADAR");
    EXPECT_EQ(gridded->partB(), "CELLS");
    EXPECT_EQ(gridded->partC(), "PRECIP");
}

TEST_F(Qor1PrecipitationTest, AnMdRecordChoosesGriddedPrecipitation) {
    ASSERT_EQ(importDeck({it, card("MD", {"2"}), text("KK", "  A"), card("UC", {"1", "1"}),
                          card("PB", {"2"}), "ZZ"}),
              0);
    auto *gridded = dynamic_cast<GriddedPrecipMethod *>(met_->precipMethod());
    ASSERT_NE(gridded, nullptr);
    // MD's field, 2, is stored unchanged as missingRecordAction.
    EXPECT_EQ(gridded->missingRecordAction(), 2);
}

TEST_F(Qor1PrecipitationTest, ProbableMaximumFallsBackToSpecifiedAverage) {
    ASSERT_EQ(importDeck({it, text("KK", "  A"), card("UC", {"1", "1"}), card("PM", {"20"}),
                          "ZZ"}),
              0);
    // PM is listed once as unsupported, and the method falls back to specified average.
    EXPECT_EQ(listedCount("Unsupported method: probable maximum precipitation"), 1);
    EXPECT_EQ(met_->precipMethodCode(), kSpecifiedAverageMethod);
}

TEST_F(Qor1PrecipitationTest, StandardProjectStormTranspositionCarriesOver) {
    // A carries PS with 10, .9 and a yes field; B has no PS card.
    ASSERT_EQ(importDeck({it, text("KK", "  A"), card("BA", {"12"}), card("UC", {"1", "1"}),
                          card("PS", {"10", ".9", "", "yes"}), text("KK", "  B"),
                          card("UC", {"1", "1"}), "ZZ"}),
              0);
    auto *storm = dynamic_cast<StandardProjectStormMethod *>(met_->precipMethod());
    ASSERT_NE(storm, nullptr);
    EXPECT_EQ(storm->indexPrecipitation().text(), "10");
    // The storm size is taken from A's BA of 12.
    EXPECT_EQ(storm->stormSize().text(), "12");
    EXPECT_EQ(storm->useNWQDistribution(), 1);
    auto *b = dynamic_cast<StandardProjectStormSubbasin *>(
        met_->findMeteorologySubbasin("B")->precipSubbasin());
    ASSERT_NE(b, nullptr);
    // B gets A's transposition of 0.9 without a PS card of its own.
    EXPECT_EQ(b->transposition().text(), "0.9");
}

} // namespace
