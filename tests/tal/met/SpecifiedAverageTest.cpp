// Specified Average and No Precipitation: a gage's hyetograph per subbasin, rescaled to a
// total when one is given; a model without precipitation.
#include "MetTestSupport.h"

#include "tal/met/PrecipManager.h"
#include "tal/met/SpecifiedAverage.h"

#include <numeric>

using namespace tal;

namespace {

class SpecifiedAverageTest : public MetTest {
protected:
    // The gage Rain has incremental millimetres 0, 1, 2, 3 at 0000 to 0300, on an hourly run over
    // the same span.
    void SetUp() override {
        MetTest::SetUp();
        gages_ = openGages();
        run("0300", 60);
        Gage *gage = gages_->addGage("Rain", kPrecipitationGage);
        gage->setLocalToProject(1);
        gage->setPrecipitationType(kPrecipIncremental);
        gage->setUnits("MM");
        PrecisionNumberArray values = numbers({0, 1, 2, 3}, 1);
        ASSERT_GE(gage->storeData(at("01JAN2000", "0000"), at("01JAN2000", "0300"), 60, values),
                  0);
    }
    void TearDown() override {
        // The model holds the gage manager through setGageManager, so it is released before the
        // manager.
        met_.reset();
        gages_.reset();
        MetTest::TearDown();
    }
    static void run(const char *end, int interval) {
        QorDataManager::setDefaultStartTime(at("01JAN2000", "0000"));
        QorDataManager::setDefaultEndTime(at("01JAN2000", end));
        TimeSeriesBase::setDefaultInterval(interval);
    }
    // Each call builds a new model in place of met_. Any earlier reference returned by this method
    // belongs to the model that is released.
    SpecifiedAverageSubbasin &subbasin(int system = kUnitSystemMetric) {
        DefaultAttributes attributes;
        attributes.metUnitSystem = system;
        attributes.precipCode = kSpecifiedAverageMethod;
        met_ = std::make_unique<PrecipManager>("Hyetograph", attributes);
        met_->setGageManager(gages_.get());
        auto *sub = static_cast<SpecifiedAverageSubbasin *>(
            met_->createMeteorologySubbasin("Sub")->precipSubbasin());
        // Given as "RAIN", yet writeParameters later prints "Gage: Rain".
        sub->setGage("RAIN");
        return *sub;
    }
    // This reads count values from one interval after the start to count intervals after it.
    std::vector<double> stored(int count, int interval, int system) {
        TimeSeriesRecord record;
        record.setPartB("Sub");
        record.setPartC("PRECIP-INC");
        DateTime start = at("01JAN2000", "0000"), end = start;
        start += interval;
        end += static_cast<std::int64_t>(count) * interval;
        record.setStartTime(start);
        record.setEndTime(end);
        PrecisionNumberArray numbers;
        record.retrieveNumbers(numbers, system);
        std::vector<double> values;
        for (int i = 0; i < numbers.count(); ++i)
            values.push_back(numbers.at(i).value());
        return values;
    }

    std::unique_ptr<GageManager> gages_;
    std::unique_ptr<PrecipManager> met_;
};

TEST_F(SpecifiedAverageTest, AGageAtTheRunIntervalIsCopiedValueForValue) {
    SpecifiedAverageSubbasin &sub = subbasin();
    ASSERT_NE(sub.gage(), nullptr);
    ASSERT_EQ(met_->computeAll(1), 0);
    // The 0 at 0000 is the period before the run and is dropped.
    EXPECT_EQ(stored(3, 60, kUnitSystemMetric), (std::vector<double>{1, 2, 3}));
}

TEST_F(SpecifiedAverageTest, AShorterRunIntervalTakesPeriodValues) {
    run("0300", 30);
    subbasin();
    ASSERT_EQ(met_->computeAll(1), 0);
    const std::vector<double> halves = stored(6, 30, kUnitSystemMetric);
    ASSERT_EQ(halves.size(), 6u);
    // Each hourly depth is split between its two halves: 1 + 2 + 3 = 6 in total.
    EXPECT_NEAR(std::accumulate(halves.begin(), halves.end(), 0.0), 6.0, 1e-6);
    EXPECT_NEAR(halves[0] + halves[1], 1.0, 1e-6);
    EXPECT_NEAR(halves[4] + halves[5], 3.0, 1e-6);
}

TEST_F(SpecifiedAverageTest, ATotalStormRescalesTheShape) {
    SpecifiedAverageSubbasin &sub = subbasin(kUnitSystemEnglish);
    // The shape 1, 2, 3 sums to 6, so a 2-inch total scales it by 1/3 to 1/3, 2/3 and 1.
    ASSERT_EQ(sub.setTotalStorm("2"), 0); // inches, whatever the gage's units
    ASSERT_EQ(met_->computeAll(1), 0);
    const std::vector<double> inches = stored(3, 60, 0);
    ASSERT_EQ(inches.size(), 3u);
    EXPECT_NEAR(std::accumulate(inches.begin(), inches.end(), 0.0), 2.0, 1e-5);
    EXPECT_NEAR(inches[2], 1.0, 1e-5);
    std::ostringstream out;
    sub.writeParameters(out);
    EXPECT_EQ(out.str(), "     Gage: Rain\n     Total Storm Precipitation: 2\n");
}

TEST_F(SpecifiedAverageTest, AllZerosCannotCarryATotal) {
    Gage *dry = gages_->addGage("Dry", kPrecipitationGage);
    dry->setLocalToProject(1);
    dry->setPrecipitationType(kPrecipIncremental);
    PrecisionNumberArray zeros = numbers({0, 0, 0, 0}, 1);
    dry->storeData(at("01JAN2000", "0000"), at("01JAN2000", "0300"), 60, zeros);
    SpecifiedAverageSubbasin &sub = subbasin();
    sub.setGage("Dry");
    sub.setTotalStorm("10");
    // A shape that sums to zero cannot be scaled to 10, so the compute fails.
    EXPECT_EQ(met_->computeAll(1), -1);
    EXPECT_EQ(listedCount("Invalid precipitation for Sub"), 1);
}

TEST_F(SpecifiedAverageTest, ADeletedGageLeavesTheSubbasinWithout) {
    SpecifiedAverageSubbasin &sub = subbasin();
    // Deleting the gage from the manager clears the subbasin's pointer to it.
    ASSERT_EQ(gages_->deleteGage("Rain", kPrecipitationGage), 0);
    EXPECT_EQ(sub.gage(), nullptr);
    // The missing gage is one validation error, and no compute runs.
    EXPECT_EQ(met_->computeAll(1), 1);
    EXPECT_EQ(listedCount("Hyetograph gage not specified for Sub"), 1);
    // Called directly, without validation, the compute fails on the missing data.
    EXPECT_EQ(sub.computePrecip(1.0), -1);
    EXPECT_EQ(listedCount("Precipitation data not defined for subbasin Sub"), 1);
    sub.setGage("Nowhere");
    // An unknown gage name is refused with a notice.
    EXPECT_TRUE(noticed("Precipitation gage Nowhere is not in gage list"));
}

TEST_F(SpecifiedAverageTest, NoPrecipitationMakesNothingAndSucceeds) {
    DefaultAttributes attributes;
    attributes.precipCode = kNoPrecipMethod;
    PrecipManager none("None", attributes);
    // Without a precip method, neither entries nor subbasin objects can be created, each refusal
    // listing its own message.
    EXPECT_EQ(none.meteorologySubbasin("Sub"), nullptr);
    EXPECT_EQ(listedCount("Cannot create subbasin precipitation without a precip method: Sub"), 1);
    EXPECT_EQ(none.createPrecipSubbasin("Other"), nullptr);
    EXPECT_EQ(listedCount("Cannot create a precipitation subbasin without a precip method: Other"),
              1);
    // With nothing to compute, the run still succeeds.
    EXPECT_EQ(none.computeAll(1), 0);
}

} // namespace
