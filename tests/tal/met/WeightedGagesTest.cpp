// Weighted gages: volume from weighted gage totals, shape from the recording gages, weights
// normalised for the compute only.
#include "MetTestSupport.h"

#include "tal/met/PrecipManager.h"
#include "tal/met/WeightedGages.h"

#include <numeric>

using namespace tal;

namespace {

// The fixture sets up two hourly incremental gages, A and B, over a three-hour window. It also
// builds a precipitation manager on the weighted gages method with one subbasin, "Sub", which the
// tests weight against those gages.
class WeightedGagesTest : public MetTest {
protected:
    void SetUp() override {
        MetTest::SetUp();
        gages_ = openGages();
        QorDataManager::setDefaultStartTime(at("01JAN2000", "0000"));
        QorDataManager::setDefaultEndTime(at("01JAN2000", "0300"));
        TimeSeriesBase::setDefaultInterval(60);
        // Readings fall at 0000 through 0300, so A gives 1 + 2 + 1 = 4 mm and B gives 2 + 2 + 2 =
        // 6 mm over the three compute hours.
        hourly("A", {0, 1, 2, 1});
        hourly("B", {0, 2, 2, 2});
        DefaultAttributes attributes;
        attributes.precipCode = kWeightedGagesMethod;
        met_ = std::make_unique<PrecipManager>("Gaged", attributes);
        met_->setGageManager(gages_.get());
        met_->createGage("A");
        met_->createGage("B");
        // The cast is sound only because precipCode was set to kWeightedGagesMethod above.
        sub_ = static_cast<WeightedGagesSubbasin *>(
            met_->createMeteorologySubbasin("Sub")->precipSubbasin());
    }
    // met_ is reset before gages_ so the manager never outlives the gage manager it was handed in
    // SetUp.
    void TearDown() override {
        met_.reset();
        gages_.reset();
        MetTest::TearDown();
    }
    void hourly(const std::string &name, std::vector<double> readings) {
        Gage *gage = gages_->addGage(name, kPrecipitationGage);
        gage->setLocalToProject(1);
        gage->setPrecipitationType(kPrecipIncremental);
        gage->setUnits("MM");
        PrecisionNumberArray values;
        for (std::size_t i = 0; i < readings.size(); ++i)
            values.at(static_cast<int>(i)).set(readings[i], 1);
        gage->storeData(at("01JAN2000", "0000"), at("01JAN2000", "0300"), 60, values);
    }
    // Reads back the subbasin's incremental precipitation from 0100 to 0300, which is three hourly
    // ordinates. It returns an empty vector when retrieve yields no values, so size checks fail
    // instead of reading through a null pointer.
    std::vector<double> stored() {
        TimeSeriesRecord record;
        record.setPartB("Sub");
        record.setPartC("PRECIP-INC");
        record.setStartTime(at("01JAN2000", "0100"));
        record.setEndTime(at("01JAN2000", "0300"));
        const double *values = nullptr;
        const int n = record.retrieve(values, kUnitSystemMetric);
        return n > 0 ? std::vector<double>(values, values + n) : std::vector<double>{};
    }

    std::unique_ptr<GageManager> gages_;
    std::unique_ptr<PrecipManager> met_;
    WeightedGagesSubbasin *sub_ = nullptr;
};

TEST_F(WeightedGagesTest, TheVolumeOfTheWeightsInTheShapeOfTheRecordingGage) {
    GageWeight *a = sub_->addGage("A");
    GageWeight *b = sub_->addGage("B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->setVolumeWeight("0.4", 1);
    b->setVolumeWeight("0.4", 1);
    // Only A gets a temporal weight, so the shape comes from A alone while both gages share the
    // volume.
    a->setTemporalWeight("1", 1);
    ASSERT_EQ(met_->computeAll(1), 0);
    // Volume 0.5 x 4 + 0.5 x 6 = 5 mm in the shape 1, 2, 1 of gage A.
    const std::vector<double> values = stored();
    ASSERT_EQ(values.size(), 3u);
    // The 5 mm in A's shares of 1/4, 2/4 and 1/4 gives 1.25, 2.5 and 1.25.
    EXPECT_NEAR(values[0], 1.25, 1e-5);
    EXPECT_NEAR(values[1], 2.5, 1e-5);
    EXPECT_NEAR(std::accumulate(values.begin(), values.end(), 0.0), 5.0, 1e-5);
    // The weights stay as the user typed them.
    EXPECT_EQ(a->volumeWeight().text(), "0.4");
    EXPECT_EQ(b->volumeWeight().text(), "0.4");

    // A ratio of 0.5 halves every ordinate, so the middle one drops from 2.5 to 1.25.
    met_->setPrecipRatio(0.5);
    ASSERT_EQ(met_->computeAll(1), 0);
    EXPECT_NEAR(stored()[1], 1.25, 1e-5);

    // B has no temporal weight, so its block has no Temporal Distribution Weight line.
    std::ostringstream out;
    sub_->writeParameters(out);
    EXPECT_EQ(out.str(), "     Gage: A\n     Volume Weight: 0.4\n"
                         "     Temporal Distribution Weight: 1\n"
                         "     Gage: B\n     Volume Weight: 0.4\n");
}

TEST_F(WeightedGagesTest, MissingWeightsAndUnusableGagesFail) {
    GageWeight *a = sub_->addGage("A");
    a->setVolumeWeight("1", 1);
    // A gage with a volume weight but no temporal weight anywhere fails the compute with -2.
    EXPECT_EQ(met_->computeAll(1), -2);
    EXPECT_EQ(listedCount("No temporal weights for subbasin Sub"), 1);
    EXPECT_EQ(sub_->addGage("Nowhere"), nullptr);
    EXPECT_EQ(listedCount("No gage defined as Nowhere"), 1);

    // A total storm gage has no regular interval, so giving it a temporal weight makes the compute
    // fail with -1.
    PrecipGage *storm = met_->addGage("Storm", kTotalStormGage);
    storm->setTotalPrecipitation("3");
    GageWeight *s = sub_->addGage("Storm");
    s->setVolumeWeight("0", 1);
    s->setTemporalWeight("1", 1);
    EXPECT_EQ(met_->computeAll(1), -1);
    EXPECT_EQ(listedCount("Cannot use an irregular interval gage for temporal weighting, gage "
                          "name: Storm"),
              1);
    // A gage leaving the model takes its weights along.
    met_->deleteGage("Storm");
    // Only A's weight is left once Storm is deleted.
    EXPECT_EQ(sub_->weights().size(), 1u);
}

TEST_F(WeightedGagesTest, TheMethodKeepsItsOwnMissingDataSetting) {
    // The method starts with missing data set to zero. A second manager built on the same method
    // code must not reset this instance's setting.
    auto &method = static_cast<WeightedGagesMethod &>(*met_->precipMethod());
    EXPECT_EQ(method.missingDataToZero(), 1);
    method.setMissingDataToZero(0);
    DefaultAttributes attributes;
    attributes.precipCode = kWeightedGagesMethod;
    PrecipManager other("Other", attributes);
    EXPECT_EQ(method.missingDataToZero(), 0);
    std::ostringstream out;
    method.print(out);
    EXPECT_EQ(out.str(), "\nMethod Parameters: Weighted Gages\n     Use QOR1 Weighting Scheme: "
                         "Yes\n     Set Missing Data to Zero: No\nEnd:\n");
}

} // namespace
