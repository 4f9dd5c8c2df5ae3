// Irregular-to-regular conversion by data type, and the great-circle distance.
#include "libHydro/IrregularToRegular.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace hydro;

namespace {

// Shorthand for kUndefined, the marker the converter writes into any slot it cannot fill; the
// expected vectors below use it.
const double U = kUndefined;

// Runs IrregularToRegular with base day 45000 and output day 45001, so input times count minutes
// from the start of day 45000 and startMinute counts from the start of day 45001. It returns the
// regular ordinates and can also report the code and the ordinate count.
std::vector<double> convert(const char* type, const std::vector<int32_t>& times,
                            const std::vector<double>& values, int32_t interval,
                            int32_t startMinute, int32_t size, int32_t* codeOut = nullptr,
                            int32_t* ordinatesOut = nullptr) {
    // Prefilled with -3 so that a slot the routine leaves unwritten fails the comparison instead
    // of matching by chance.
    std::vector<double> out(static_cast<size_t>(size), -3);
    int32_t ordinates = 0, code = -1;
    MessageBuffer msg;
    IrregularToRegular({type, 45000, static_cast<int32_t>(times.size()), times.data(),
                        values.data(), interval, 45001, startMinute, size, out.data()},
                       ordinates, code, msg);
    if (codeOut)
        *codeOut = code;
    if (ordinatesOut)
        *ordinatesOut = ordinates;
    return out;
}

} // namespace

TEST(IrregularToRegular, InstantaneousValuesInterpolateInTime) {
    // Day 45001 minute 0 is minute 1440 after the base day's start.
    const std::vector<int32_t> t = {1500, 1560, 1620, 1800};
    const std::vector<double> v = {10, 20, U, 40};
    int32_t code = -1, n = 0;
    // Ordinates fall at 1470, 1500, …: 1470 lies before the first point and is U; 1530 sits midway
    // between 10 and 20 and gives 15; 1590 through 1770 each have the undefined point at 1620 as a
    // neighbour and stay U; 1800 = 1470 + 11·30 takes 40.
    auto out = convert("INST-VAL", t, v, 30, 30, 14, &code, &n);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(n, 14);
    EXPECT_EQ(out, (std::vector<double>{U, 10, 15, 20, U, U, U, U, U, U, U, 40, U, U}));
    // A single point that lands exactly on an ordinate is kept; the ordinate after the last point
    // gets U.
    EXPECT_EQ(convert("INST-CUM", {1500}, {7}, 60, 60, 2), (std::vector<double>{7, U}));
    EXPECT_EQ(convert("INST-VAL", {}, {}, 60, 60, 2), (std::vector<double>{U, U}));
}

TEST(IrregularToRegular, PeriodAmountsSplitAndSum) {
    const std::vector<int32_t> t = {1440, 1500, 1560, 1620, 1680};
    const std::vector<double> v = {99, 6, 8, 2, 4}; // the first amount has no known start
    // Each amount covers the time since the previous point and is spread evenly: 6 over 1440–1500
    // gives 3 and 3 in the half-hour slots, 8 gives 4 and 4, and nothing past 1680 is known. The
    // trailing blank in the type is accepted.
    EXPECT_EQ(convert("PER-CUM ", t, v, 30, 30, 10),
              (std::vector<double>{3, 3, 4, 4, 1, 1, 2, 2, U, U}));
    // Two-hour periods end at 1560, 1680 and 1800: 6+8 = 14, 2+4 = 6, and the last has no data.
    EXPECT_EQ(convert("PER-CUM", t, v, 120, 120, 3), (std::vector<double>{14, 6, U}));
    EXPECT_EQ(convert("PER-CUM", t, v, 60, 0, 2), (std::vector<double>{U, 6})); // starts before
    std::vector<double> gap = v;
    gap[2] = U;
    // An undefined amount (the 8 at 1560) makes its whole period U, while the next period still
    // sums 2+4.
    EXPECT_EQ(convert("PER-CUM", t, gap, 120, 120, 2), (std::vector<double>{U, 6}));
}

TEST(IrregularToRegular, PeriodAveragesWeighByTime) {
    const std::vector<int32_t> t = {1440, 1470, 1560, 1620};
    const std::vector<double> constant = {0, 5, 5, 5};
    EXPECT_EQ(convert("PER-AVER", t, constant, 60, 60, 4), (std::vector<double>{5, 5, 5, U}));
    const std::vector<double> varying = {0, 2, 6, 1};
    auto out = convert("PER-AVER", t, varying, 60, 60, 3);
    // The first hour, 1440–1500, takes 30 minutes at the 1440–1470 average of 2 and 30 minutes at
    // the 1470–1560 average of 6, which gives 4.
    EXPECT_DOUBLE_EQ(out[0], (30 * 2 + 30 * 6) / 60.0);
    EXPECT_DOUBLE_EQ(out[1], 6);
    EXPECT_DOUBLE_EQ(out[2], 1);
}

TEST(IrregularToRegular, RejectsUnknownTypes) {
    // Matching is case-sensitive, and a blank type is rejected too.
    for (const char* type : {"PER-MAX", "inst-val", ""}) {
        int32_t code = 0, n = 0;
        auto out = convert(type, {1440, 1500}, {1, 2}, 60, 60, 3, &code, &n);
        EXPECT_EQ(code, encodeErrorCode(routine::IrregularToRegular, 11, kError)) << type;
        EXPECT_EQ(n, 1);
        EXPECT_EQ(out[0], U);
    }
    MessageBuffer msg;
    // Through the stub with a zero count and null arrays, the message still names the type without
    // its trailing blank; 8 is the length of "PER-MAX ".
    int32_t n = 0, code = 0, count = 0, day = 1, minute = 0, interval = 60, size = 1;
    double out = 0;
    irregulartoregular_("PER-MAX ", &day, &count, nullptr, nullptr, &interval, &day, &minute,
                        &size, &n, &out, &code, msg.field().data(), 8, 199);
    EXPECT_EQ(msg.str(), "Unrecognized data type for time series: PER-MAX");
}

TEST(EarthDistance, GreatCircleOnTheSphere) {
    const double pi = 3.141592653589793;
    // Angles are in radians and the expected distance is the arc on a sphere of radius 6370 km: a
    // quarter circle along the equator, one from the equator to the pole, and one radian along a
    // meridian.
    struct Case {
        double lat1, lon1, lat2, lon2, km;
    } cases[] = {
        {0.7, -1.2, 0.7, -1.2, 0.0},
        {0, 0, 0, pi / 2, 6370 * pi / 2},
        {0, 0.3, pi / 2, 2.0, 6370 * pi / 2},
        {0.5, 0.1, -0.5, 0.1, 6370 * 1.0},
    };
    for (const Case& c : cases) {
        double d = -1;
        EarthDistance(c.lat1, c.lon1, c.lat2, c.lon2, d);
        EXPECT_NEAR(d, c.km, 1e-6) << c.lat1;
    }
    // Nearly equal points: rounding must not push the cosine past 1 and give NaN.
    for (double lat : {0.0, 0.3, 0.785398, 1.2, 1.5707}) {
        double d = -1;
        // Four identical coordinates must give exactly zero through the stub as well.
        earthdistance_(&lat, &lat, &lat, &lat, &d);
        EXPECT_EQ(d, 0.0);
        // The next representable latitude, plus a 1e-13 rad shift in longitude, gives a separation
        // so small that an unclamped arc cosine would see a value above 1.
        double lat2 = std::nextafter(lat, 2.0), lon2 = lat + 1e-13;
        EarthDistance(lat, lat, lat2, lon2, d);
        EXPECT_FALSE(std::isnan(d)) << lat;
        EXPECT_LT(d, 0.01);
        EXPECT_GE(d, 0.0);
    }
}
