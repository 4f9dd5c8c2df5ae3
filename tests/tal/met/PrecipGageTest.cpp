// Precipitation gages of a meteorologic model: recording gages turned into run-interval
// series, missing data by the asking method's setting, the spreading of a non-recording
// gage's totals, the list and its blocks.
#include "MetTestSupport.h"

#include "libHydro/IrregularToRegular.h"
#include "tal/core/MissingValue.h"
#include "tal/met/PrecipGage.h"

#include <cmath>
#include <numeric>

using namespace tal;

namespace {

class PrecipGageTest : public MetTest {
protected:
    // The run spans 0000 to 0500 hourly, which gives five interval values, ending 0100 through
    // 0500.
    void SetUp() override {
        MetTest::SetUp();
        gages_ = openGages();
        setRun("01JAN2000", "0000", "01JAN2000", "0500", 60);
    }
    void TearDown() override {
        // The gage manager is released before MetTest clears the current-manager pointer.
        gages_.reset();
        MetTest::TearDown();
    }

    static void setRun(const char *d1, const char *t1, const char *d2, const char *t2, int step) {
        QorDataManager::setDefaultStartTime(at(d1, t1));
        QorDataManager::setDefaultEndTime(at(d2, t2));
        TimeSeriesBase::setDefaultInterval(step);
    }

    // A project precipitation gage with hourly readings from start on.
    Gage *hourly(const std::string &name, int type, const char *start,
                 std::vector<double> readings) {
        // The gage is kept in the project, typed by the caller, and given millimetres.
        Gage *gage = gages_->addGage(name, kPrecipitationGage);
        gage->setLocalToProject(1);
        gage->setPrecipitationType(type);
        gage->setUnits("MM");
        // A missing reading only touches its slot with at(i) and sets no value, so the gap is
        // stored as missing.
        PrecisionNumberArray values;
        for (std::size_t i = 0; i < readings.size(); ++i)
            if (readings[i] != kMissingValue)
                values.at(static_cast<int>(i)).set(readings[i], 2);
            else
                values.at(static_cast<int>(i));
        const DateTime first = at("01JAN2000", start);
        DateTime last = first;
        // The last time is 60 minutes per reading after the first: six readings from 0000 end at
        // 0500.
        last += static_cast<std::int64_t>(60 * (readings.size() - 1));
        // The gage name is streamed into the failure message so that a failing store can be
        // traced.
        EXPECT_GE(gage->storeData(first, last, 60, values), 0) << name;
        return gage;
    }

    std::unique_ptr<GageManager> gages_;
};

double total(const std::vector<double> &values) {
    return std::accumulate(values.begin(), values.end(), 0.0);
}

TEST_F(PrecipGageTest, IncrementalAtTheRunIntervalDropsThePeriodBeforeTheStart) {
    // Six readings from 0000 to 0500. The 0.5 at 0000 belongs to the period before the run starts
    // and is dropped, leaving five values that total 7.
    hourly("Inc", kPrecipIncremental, "0000", {0.5, 1, 2, 0, 3, 1});
    PrecipGageList list(gages_.get());
    PrecipGage *gage = list.createGage("Inc");
    ASSERT_NE(gage, nullptr);
    std::vector<double> values;
    ASSERT_EQ(gage->retrieveSeries(0, values), 5);
    EXPECT_EQ(values, (std::vector<double>{1, 2, 0, 3, 1}));
    EXPECT_EQ(gage->unitMark(), kUnitSystemMetric);
    EXPECT_DOUBLE_EQ(gage->seriesTotal(0), 7.0);
}

TEST_F(PrecipGageTest, CumulativeReadingsBecomeIncrementsThatKeepTheirMass) {
    // Each value is the difference of neighbouring readings: 1, 2, 0, 3, 4. The sum equals the
    // last reading minus the first.
    hourly("Cum", kPrecipCumulative, "0000", {0, 1, 3, 3, 6, 10});
    PrecipGageList list(gages_.get());
    std::vector<double> values;
    ASSERT_EQ(list.createGage("Cum")->retrieveSeries(0, values), 6);
    // The last value covers the period after the run's end.
    EXPECT_EQ(values, (std::vector<double>{1, 2, 0, 3, 4, 0}));
    EXPECT_DOUBLE_EQ(total(values), 10.0);
}

TEST_F(PrecipGageTest, ReadingsADayApartAreInterpolatedOverTheDay) {
    // A 24 mm rise over one day, recorded at irregular times, is interpolated evenly. Each of the
    // seven values, one per hour from 0000 to 0600, is 1 mm.
    setRun("01JAN2000", "0000", "01JAN2000", "0600", 60);
    Gage *daily = gages_->addGage("Daily", kPrecipitationGage);
    daily->setLocalToProject(1);
    daily->setPrecipitationType(kPrecipCumulative);
    daily->setPathnameText("//DAILY/PRECIP-CUM//IR-MONTH/GAGE/");
    TimeSeriesRecord &record = daily->record();
    record.setStartTime(at("01JAN2000", "0000"));
    record.setEndTime(at("02JAN2000", "0000"));
    record.setUnitsLabel("MM");
    record.setDataTypeLabel("INST-CUM");
    const DateTime times[] = {at("01JAN2000", "0000"), at("02JAN2000", "0000")};
    const double readings[] = {0.0, 24.0};
    ASSERT_EQ(record.storeWithTimes(times, readings, 2, 1), 2);
    PrecipGageList list(gages_.get());
    std::vector<double> values;
    ASSERT_EQ(list.createGage("Daily")->retrieveSeries(0, values), 7);
    for (double v : values)
        EXPECT_NEAR(v, 1.0, 1e-9);
}

TEST_F(PrecipGageTest, MissingDataFollowsTheAskingMethodsSetting) {
    // Both the -2 and the missing reading count as invalid.
    hourly("Inc", kPrecipIncremental, "0000", {0, 1, -2, 1, kMissingValue, 1});
    PrecipGageList list(gages_.get());
    PrecipGage *gage = list.createGage("Inc");
    std::vector<double> values;
    // With setting 1, the two invalid values become 0, giving 1, 0, 1, 0, 1, and one message
    // reports the count of 2.
    ASSERT_EQ(gage->retrieveSeries(1, values), 5);
    EXPECT_EQ(values, (std::vector<double>{1, 0, 1, 0, 1}));
    EXPECT_EQ(listedCount("2 missing or invalid precipitation value(s) set to zero for gage Inc"),
              1);
    // A method that keeps missing data missing gets the failure, whatever the other asked.
    EXPECT_EQ(gage->retrieveSeries(0, values), -3);
    EXPECT_EQ(values.front(), kInvalidPrecipMark);
    EXPECT_EQ(listedCount("Invalid precipitation data for gage Inc"), 1);
    // After the failure, asking with setting 1 again still returns the zero-filled series.
    ASSERT_EQ(gage->retrieveSeries(1, values), 5);
}

TEST_F(PrecipGageTest, ANonRecordingGageTakesTheShapeOfTheNearestGageWithData) {
    setRun("01JAN2000", "0000", "01JAN2000", "0400", 60);
    // Near sits at 0,0 and has a gap at 0200. Far sits far away with the readings 5, 3, 5, 5.
    hourly("Near", kPrecipIncremental, "0100", {1, kMissingValue, 1, 2})->setLatitude("0");
    gages_->findGage("Near", kPrecipitationGage)->setLongitude("0");
    hourly("Far", kPrecipIncremental, "0100", {5, 3, 5, 5})->setLatitude("10000");
    gages_->findGage("Far", kPrecipitationGage)->setLongitude("0");
    Gage *pot = gages_->addGage("Pot", kPrecipitationGage);
    pot->setLatitude("0");
    pot->setLongitude("0");
    pot->setLocalToProject(1);
    pot->setPrecipitationType(kPrecipCumulative);
    pot->setPathnameText("//POT/PRECIP-CUM//IR-MONTH/GAGE/");
    pot->record().setUnitsLabel("MM");
    pot->record().setDataTypeLabel("INST-CUM");
    const DateTime times[] = {at("01JAN2000", "0000"), at("01JAN2000", "0400")};
    // The non-recording gage has only a 14 mm total over 0000 to 0400.
    const double readings[] = {0.0, 14.0};
    ASSERT_EQ(pot->record().storeWithTimes(times, readings, 2, 1), 2);

    PrecipGageList list(gages_.get());
    ASSERT_NE(list.createGage("Far"), nullptr);
    ASSERT_NE(list.createGage("Near"), nullptr);
    PrecipGage *spread = list.addGage("Pot", kNonRecordingGage);
    ASSERT_NE(spread, nullptr);
    // Four periods starting at 0100.
    ASSERT_EQ(spread->periodValues(4, at("01JAN2000", "0100")), 0);
    // Pattern 1, 3 (the far gage fills the near one's gap), 1, 2; the 14 mm keep that shape.
    const std::vector<double> expected = {2, 6, 2, 4};
    ASSERT_EQ(spread->values().size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(spread->values()[k], expected[k], 1e-9) << k;
    EXPECT_NEAR(total(spread->values()), 14.0, 1e-9);
}

// The two points differ only by the next representable longitude. The distance has to come out as
// a number near zero, not NaN.
TEST(EarthDistance, NearlyEqualPointsAreZeroApart) {
    const double lat = 0.6981317007977318, lon = -1.8325957145940461;
    const double nearLon = std::nextafter(lon, 0.0);
    // Starting at -1 makes it visible whether earthdistance_ wrote a result.
    double distance = -1.0;
    earthdistance_(&lat, &lon, &lat, &nearLon, &distance);
    EXPECT_FALSE(std::isnan(distance));
    EXPECT_NEAR(distance, 0.0, 1e-6);
}

TEST_F(PrecipGageTest, TheListFindsExactlyAndFollowsTheProjectsGages) {
    hourly("Gage1", kPrecipIncremental, "0000", {0, 1});
    PrecipGageList list(gages_.get());
    ASSERT_NE(list.createGage("Gage1"), nullptr);
    // The list's find compares with case, so "gage1" is not found, even though the manager's
    // delete below takes "gage1".
    EXPECT_EQ(list.findGage("gage1"), nullptr);
    EXPECT_EQ(list.createGage("Gage1"), nullptr);
    EXPECT_EQ(listedCount("Cannot create gage;  gage already exists: Gage1"), 1);
    EXPECT_EQ(list.createGage("Nowhere"), nullptr);
    EXPECT_EQ(listedCount("Precipitation gage Nowhere is not in gage list"), 1);

    // The copy refers to the same project Gage objects, and deleting through the manager empties
    // both the list and the copy.
    PrecipGageList copy(list);
    ASSERT_NE(copy.findGage("Gage1"), nullptr);
    EXPECT_EQ(copy.findGage("Gage1")->gage(), gages_->findGage("Gage1", kPrecipitationGage));
    ASSERT_EQ(gages_->deleteGage("gage1", kPrecipitationGage), 0);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(copy.count(), 0);
}

TEST_F(PrecipGageTest, ValidationAndTheGageBlocks) {
    PrecipGageList list(gages_.get());
    PrecipGage *storm = list.addGage("Storm", kTotalStormGage);
    ASSERT_NE(storm, nullptr);
    // A total of 7000 is rejected with the code 2.
    EXPECT_EQ(storm->setTotalPrecipitation("7000"), 2);
    storm->setLatitude("910000");
    // Three errors: the total, the latitude, and the absence of any recording gage.
    EXPECT_EQ(list.validate(), 3);
    EXPECT_EQ(listedCount("Invalid total precipitation for gage Storm"), 1);
    EXPECT_EQ(listedCount("Invalid latitude for gage Storm"), 1);
    EXPECT_EQ(listedCount("No recording precipitation gages have been defined"), 1);

    storm->setTotalPrecipitation("2.50");
    // The total keeps its text "2.50" for writing and reads as 2.5 in metric for argument 0.
    EXPECT_DOUBLE_EQ(storm->metricTotalPrecipitation(0), 2.5);
    EXPECT_EQ(storm->seriesKind(), 7);
    list.setKstPath("/A/B/C///F/");
    std::ostringstream out;
    list.write(out);
    EXPECT_EQ(out.str(), "     KST Path: /A/B/C///F/\n"
                         "End:\n"
                         "\n"
                         "Gage: Storm\n"
                         "     Type: Total Storm\n"
                         "     Total Precipitation: 2.50\n"
                         "End:\n");
}

} // namespace
