// Inverse distance squared: quadrants, the nearest gage with data, a gage on the node, gaps,
// node weights and the distance checks.
#include "MetTestSupport.h"

#include "tal/met/InverseDistance.h"
#include "tal/met/PrecipManager.h"

#include <cmath>
#include <cstdlib>

using namespace tal;

namespace {

// Shorthand for the missing value, used in the reading lists passed to gage().
constexpr double M = kMissingValue;

// Each test starts with one inverse-distance subbasin "Sub" and one node "Centre" at latitude and
// longitude 0 with weight 1. The runs are hourly from 00:00 to 03:00.
class InverseDistanceTest : public MetTest {
protected:
    void SetUp() override {
        MetTest::SetUp();
        gages_ = openGages();
        QorDataManager::setDefaultStartTime(at("01JAN2000", "0000"));
        QorDataManager::setDefaultEndTime(at("01JAN2000", "0300"));
        TimeSeriesBase::setDefaultInterval(60);
        DefaultAttributes attributes;
        attributes.precipCode = kInverseDistanceMethod;
        met_ = std::make_unique<PrecipManager>("Distance", attributes);
        met_->setGageManager(gages_.get());
        // The static_cast relies on precipCode selecting the inverse distance method, which makes
        // this subbasin an InverseDistanceSubbasin.
        sub_ = static_cast<InverseDistanceSubbasin *>(
            met_->createMeteorologySubbasin("Sub")->precipSubbasin());
        node_ = sub_->precipitationNode("Centre");
        node_->setLatitude("0");
        node_->setLongitude("0");
        node_->setWeight("1");
    }
    void TearDown() override {
        met_.reset();
        gages_.reset();
        MetTest::TearDown();
    }
    // A recording gage at a packed location with hourly readings for 01:00 to 03:00.
    PrecipGage *gage(const std::string &name, const char *lat, const char *lon,
                     std::vector<double> readings) {
        Gage *g = gages_->addGage(name, kPrecipitationGage);
        g->setLocalToProject(1);
        g->setPrecipitationType(kPrecipIncremental);
        g->setUnits("MM");
        g->setLatitude(lat);
        g->setLongitude(lon);
        PrecisionNumberArray values;
        // Slot 0 is 00:00 and is set to 0. Reading i goes into slot i+1, so the first reading is
        // the hour ending 01:00.
        values.at(0).set(0.0, 1);
        for (std::size_t i = 0; i < readings.size(); ++i)
            if (readings[i] == M)
                values.at(static_cast<int>(i) + 1);
            else
                values.at(static_cast<int>(i) + 1).set(readings[i], 1);
        g->storeData(at("01JAN2000", "0000"), at("01JAN2000", "0300"), 60, values);
        // The gage is added to the gage manager and then made known to the met model, which is the
        // one the compute uses.
        return met_->createGage(name);
    }
    std::vector<double> stored() {
        TimeSeriesRecord record;
        record.setPartB("Sub");
        record.setPartC("PRECIP-INC");
        record.setStartTime(at("01JAN2000", "0100"));
        record.setEndTime(at("01JAN2000", "0300"));
        const double *values = nullptr;
        const int n = record.retrieve(values, kUnitSystemMetric);
        // Both 3 and -1 from retrieve yield the three values. Any other count yields an empty
        // vector, so callers check the size before indexing.
        return n == 3 || n == -1 ? std::vector<double>(values, values + 3) : std::vector<double>{};
    }
    double distanceTo(const char *lat, const char *lon) {
        DmsAngle a, b;
        a.setPacked(std::atoi(lat));
        b.setPacked(std::atoi(lon));
        // The same great-circle distance the method uses gives the expected weights in the tests.
        return greatCircleKm(node_->latitude(), node_->longitude(), a, b);
    }

    std::unique_ptr<GageManager> gages_;
    std::unique_ptr<PrecipManager> met_;
    InverseDistanceSubbasin *sub_ = nullptr;
    PrecipitationNode *node_ = nullptr;
};

TEST_F(InverseDistanceTest, NearestGagePerQuadrantByInverseSquareDistance) {
    gage("NE", "600", "600", {2, M, 2});
    gage("SW", "-300", "-300", {1, 1, 1});
    // With weights of 1/d², if the north-east gage were twice as far away as the south-west one,
    // then w1 = w2/4 and the first hour would be (2*0.25+1)/1.25 = 1.2.
    gage("SW far", "-900", "-900", {7, 7, 7}); // same quadrant, farther: never used
    ASSERT_EQ(met_->computeAll(1), 0);
    const double w1 = 1.0 / std::pow(distanceTo("600", "600"), 2);
    const double w2 = 1.0 / std::pow(distanceTo("-300", "-300"), 2);
    const std::vector<double> values = stored();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NEAR(values[0], (2 * w1 + 1 * w2) / (w1 + w2), 1e-5);
    // The north-east gage has no reading in the second hour: the other quadrant alone.
    EXPECT_NEAR(values[1], 1.0, 1e-5);
}

TEST_F(InverseDistanceTest, AGageOnTheNodeOutweighsEveryOther) {
    gage("On", "0", "0", {5, 5, 5});
    gage("Near", "1", "1", {1, 1, 1}); // about 40 metres away
    ASSERT_EQ(met_->computeAll(1), 0);
    // At distance zero the gage on the node gives its own reading, 5, and the nearer gage adds
    // nothing.
    EXPECT_NEAR(stored()[0], 5.0, 1e-5);
}

TEST_F(InverseDistanceTest, IntervalsWithoutAnyDataFollowTheMethodsSetting) {
    gage("NE", "600", "600", {2, M, 2});
    ASSERT_EQ(met_->computeAll(1), 0);
    // By default, an hour with no gage data is stored as 0.
    EXPECT_EQ(stored()[1], 0.0);
    // This cast relies on the model having been built with the inverse distance method.
    auto &method = static_cast<InverseDistanceMethod &>(*met_->precipMethod());
    method.setMissingDataToZero(0);
    ASSERT_EQ(met_->computeAll(1), 0);
    // Once missing data is no longer set to zero, the compute still returns 0 but lists one
    // invalid-data message.
    EXPECT_EQ(listedCount("Invalid precipitation data for subbasin Sub"), 1);
}

TEST_F(InverseDistanceTest, NodeWeightsAreNormalisedForTheComputeOnly) {
    // An empty name gives the new node the name "2", its place in the list.
    PrecipitationNode *second = sub_->precipitationNode("");
    EXPECT_EQ(second->name(), "2");
    std::vector<double> weights;
    node_->setWeight("0");
    second->setWeight("0");
    ASSERT_EQ(sub_->normalizedNodeWeights(weights), 0);
    // Weights that are all zero are shared equally.
    EXPECT_EQ(weights, (std::vector<double>{0.5, 0.5}));
    node_->setWeight("0.3");
    second->setWeight("0.3");
    ASSERT_EQ(sub_->normalizedNodeWeights(weights), 0);
    EXPECT_DOUBLE_EQ(weights[0], 0.5);
    // Normalising does not change the weight as entered: 0.3 and 0.3 compute as 0.5 each, but the
    // text stays "0.3".
    EXPECT_EQ(node_->weight().text(), "0.3");
    // A node built with no parent supplies a weight that was never set, which makes normalising
    // fail with -1.
    PrecipitationNode unset("x", nullptr);
    second->weight() = unset.weight();
    EXPECT_EQ(sub_->normalizedNodeWeights(weights), -1);
}

TEST_F(InverseDistanceTest, DistantGagesWarnOrFail) {
    gage("Here", "0", "0", {1, 1, 1});
    gage("Far", "20000", "0", {1, 1, 1}); // 2 degrees: about 222 km
    ASSERT_EQ(met_->computeAll(1), 0);
    EXPECT_EQ(listedCount("Excessive distance between gages;"), 1);
    // A gage about 222 km away passes with a single warning.
    EXPECT_EQ(warningCount(), 1);
    gage("Very far", "300000", "0", {1, 1, 1}); // 30 degrees: about 3335 km
    // A gage about 3335 km away makes the compute return 1.
    EXPECT_EQ(met_->computeAll(1), 1);
}

} // namespace
