// The standard grid projection against values of the PROJ command-line tool.
#include "tal/met/StandardGridProjection.h"
#include "tal/core/MissingValue.h"

#include <gtest/gtest.h>

namespace {

using namespace tal;

// From: proj -f "%.6f" +proj=aea +ellps=GRS80 +lat_0=23.0 +lon_0=-96.0 +lat_1=29.5 +lat_2=45.5
struct Reference {
    double longitude, latitude, x, y;
};
constexpr Reference kReferences[] = {
    {-96.0, 23.0, 0.000000, 0.000000},
    {-90.0, 35.0, 542742.270586, 1343939.731885},
    {-100.0, 40.0, -338390.587551, 1894100.140043},
    {-80.5, 28.25, 1518786.622991, 699710.271889},
    {-120.0, 47.0, -1814348.816578, 2898017.013492},
};

TEST(StandardGridProjection, AgreesWithTheCommandLineTool) {
    EXPECT_EQ(ensureProjection(), 0);
    EXPECT_EQ(ensureProjection(), 0);
    for (const Reference &r : kReferences) {
        // x and y start at 1 rather than 0, so a call that returned 0 without writing would still
        // fail on the first row, whose expected values are 0.
        double x = 1, y = 1;
        ASSERT_EQ(projectForward(degreesToRadians(r.longitude), degreesToRadians(r.latitude), x, y),
                  0);
        EXPECT_NEAR(x, r.x, 1e-3) << r.longitude << " " << r.latitude;
        EXPECT_NEAR(y, r.y, 1e-3) << r.longitude << " " << r.latitude;

        // Back again: within a millimetre on the ground.
        double longitude = 0, latitude = 0;
        ASSERT_EQ(projectInverse(x, y, longitude, latitude), 0);
        EXPECT_NEAR(radiansToDegrees(longitude), r.longitude, 1e-8);
        EXPECT_NEAR(radiansToDegrees(latitude), r.latitude, 1e-8);
        // fromGeographic is handed the radians that came back from projectInverse, so it has to
        // agree with projectForward to within a millimetre.
        ProjectedPoint point;
        ASSERT_EQ(point.fromGeographic(longitude, latitude), 0);
        EXPECT_NEAR(point.x, x, 1e-3);
        EXPECT_NEAR(point.y, y, 1e-3);
    }
}

TEST(StandardGridProjection, ConvertsDegreeListsToSinglePrecision) {
    const double longitudes[] = {-96.0, -90.0, -120.0};
    const double latitudes[] = {23.0, 35.0, 47.0};
    float x[3] = {}, y[3] = {};
    // latLongToGrid takes degrees directly, unlike projectForward, and writes float results for
    // the first n points.
    ASSERT_EQ(latLongToGrid(longitudes, latitudes, x, y, 3), 0);
    EXPECT_FLOAT_EQ(x[0], 0.0f);
    EXPECT_FLOAT_EQ(y[0], 0.0f);
    // At 542742 m a float's spacing is 1/16 m, so this compares the grid value only to float
    // precision and not to the tool's six decimals.
    EXPECT_FLOAT_EQ(x[1], 542742.270586f);
    EXPECT_FLOAT_EQ(y[2], 2898017.013492f);
    float untouched = 5.0f;
    // With a count of zero nothing may be written, so one variable serves as both outputs and its
    // value of 5 must survive.
    EXPECT_EQ(latLongToGrid(longitudes, latitudes, &untouched, &untouched, 0), 0);
    EXPECT_EQ(untouched, 5.0f);
    EXPECT_DOUBLE_EQ(radiansToDegrees(degreesToRadians(-96.0)), -96.0);
}

} // namespace
