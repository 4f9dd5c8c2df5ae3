// Standard project storm and frequency-based hypothetical storm.
#include "libHydro/DesignStorm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

using namespace hydro;

namespace {

struct Storm {
    std::vector<double> p;
    int32_t ordinates = 0, code = -1;
    std::string message;
    double total() const { return std::accumulate(p.begin(), p.begin() + ordinates, 0.0); }
};

Storm sps(int32_t interval, double indexMm, double transposition, double areaKm2, int32_t nwq,
          int32_t size) {
    Storm s;
    s.p.assign(static_cast<size_t>(size), -3.0);
    MessageBuffer msg;
    StandardProjectStorm({interval, indexMm, transposition, areaKm2, nwq, size, s.p.data()},
                         s.ordinates, s.code, msg);
    s.message = msg.str();
    return s;
}

Storm frequency(int32_t interval, int32_t returnPeriod, double area, std::vector<double> depths,
                int32_t peak, int32_t size) {
    Storm s;
    s.p.assign(static_cast<size_t>(std::max(size, 1)), -3.0);
    MessageBuffer msg;
    FreqBasedHypStorm1({interval, returnPeriod, area, static_cast<int32_t>(depths.size()),
                        depths.data(), peak, size, s.p.data()},
                       s.ordinates, s.code, msg);
    s.message = msg.str();
    return s;
}

const std::vector<double> kDepths = {12, 25, 45, 55, 62, 75, 90, 105, 120, 140, 155, 165};

} // namespace

TEST(StandardProjectStorm, DistributesTheIndexDepthOverFourDays) {
    const double indexMm = 400, area = 500, transposition = 0.9;
    const double sqmi = area * 0.38610215854244584;
    const double r = f32(182.15f) - f32(14.3537f) * std::log(sqmi + 80.0);
    const double total = (3.5 + 15.5 + r + 6.0) * transposition * indexMm * f32(0.01f);
    for (int32_t interval : {5, 6, 10, 12, 15, 20, 30, 60, 120, 180, 360}) {
        for (int32_t nwq : {0, 1}) {
            const int32_t e = 360 / interval;
            Storm s = sps(interval, indexMm, transposition, area, nwq, 16 * e + 1);
            ASSERT_EQ(s.code, 0) << interval << " " << s.message;
            EXPECT_EQ(s.ordinates, 16 * e + 1);
            EXPECT_EQ(s.p[0], 0.0);
            // Every peak-period table sums to one, so the storm holds the whole depth.
            EXPECT_NEAR(s.total() / total, 1.0, 1e-6) << interval << " nwq " << nwq;
            // The first 6-hour period is spread evenly.
            for (int32_t j = 2; j <= e; ++j)
                EXPECT_DOUBLE_EQ(s.p[static_cast<size_t>(j)], s.p[1]);
        }
    }
    // Hourly: each day's third period is shaped by the hourly fractions, largest in hour 4.
    Storm hourly = sps(60, indexMm, transposition, area, 0, 97);
    auto day2peak = hourly.p.begin() + 1 + 24 + 12;
    EXPECT_EQ(std::max_element(day2peak, day2peak + 6) - day2peak, 3);
}

TEST(StandardProjectStorm, RejectsIntervalsIndexDepthsAndShortArrays) {
    struct Case {
        int32_t interval;
        double indexMm;
        int32_t size, message;
        const char* text;
    } cases[] = {
        {45, 400, 200, 12, "Invalid time interval for SPS: 45 minutes"},
        {24, 400, 300, 12, nullptr},
        {72, 400, 200, 12, nullptr},
        {90, 400, 200, 12, nullptr},
        {60, 150, 97, 13, "Index precipitation is less than 6 inches for SPS: 5.906 inches"},
        {60, 400, 50, 11, "Number of precipitation ordinates, 97, for SPS\nis greater than array dimension, 50"},
    };
    for (const Case& c : cases) {
        Storm s = sps(c.interval, c.indexMm, 1.0, 100, 0, c.size);
        EXPECT_EQ(s.code, encodeErrorCode(routine::StandardProjectStorm, c.message, kError))
            << c.interval;
        if (c.text) {
            EXPECT_EQ(s.message, c.text);
        }
        EXPECT_EQ(s.ordinates, 2);
        EXPECT_EQ(s.p[0], 0.0);
        EXPECT_EQ(s.p[1], kUndefined);
    }
}

TEST(FreqBasedHypStorm1, HoldsTheReducedDepthAroundThePeak) {
    struct Case {
        int32_t interval, returnPeriod;
        double area;
        double factor;
    } cases[] = {{60, 0, 0, 1.0}, {60, 5, 0, f32(0.96f)}, {30, 2, 0, f32(0.88f)}, {15, 10, 0, f32(0.99f)}};
    for (const Case& c : cases) {
        const int32_t n = 14400 / c.interval;
        Storm s = frequency(c.interval, c.returnPeriod, c.area, kDepths, 50, n + 1);
        ASSERT_EQ(s.code, 0) << s.message;
        EXPECT_EQ(s.ordinates, n + 1);
        EXPECT_EQ(s.p[0], 0.0);
        EXPECT_NEAR(s.total(), c.factor * kDepths.back(), 1e-9 * kDepths.back());
        // The largest increment sits just after the peak position.
        EXPECT_EQ(std::max_element(s.p.begin(), s.p.end()) - s.p.begin() + 1, n / 2 + 2);
    }
    // A storm area reduces the depth.
    Storm areal = frequency(60, 0, 500, kDepths, 50, 241);
    EXPECT_LT(areal.total(), kDepths.back());
}

TEST(FreqBasedHypStorm1, ShortDepthListsStayInsideTheirDepths) {
    // One depth lasts 5 minutes, two last 15 minutes; each storm holds its last depth.
    Storm one = frequency(5, 0, 0, {12}, 50, 10);
    EXPECT_EQ(one.code, 0);
    EXPECT_EQ(one.ordinates, 2);
    EXPECT_NEAR(one.p[1], 12.0, 1e-9);

    Storm two = frequency(5, 0, 0, {12, 25}, 50, 10);
    EXPECT_EQ(two.code, 0);
    EXPECT_EQ(two.ordinates, 4);
    EXPECT_NEAR(two.total(), 25.0, 1e-9);

    // A zero 5-minute depth: the first minutes take a uniform share of the 15-minute depth.
    Storm late = frequency(5, 0, 0, {0, 30, 45}, 0, 20);
    EXPECT_EQ(late.code, 0);
    EXPECT_EQ(late.ordinates, 13);
    EXPECT_NEAR(late.total(), 45.0, 1e-9);
}

TEST(FreqBasedHypStorm1, ReportsBadDepthsAreasAndTruncation) {
    struct Case {
        double area;
        std::vector<double> depths;
        int32_t message;
        const char* text;
    } cases[] = {
        {-1, kDepths, 13, "Storm area is less than zero: -1."},
        {0, {0, 0, 0}, 11, "No positive depths for depth-duration data"},
        {0, {10, 20, 15}, 12, "Depth decreases with duration: 20. 15."},
    };
    for (const Case& c : cases) {
        Storm s = frequency(60, 0, c.area, c.depths, 50, 100);
        EXPECT_EQ(s.code, encodeErrorCode(routine::FreqBasedHypStorm1, c.message, kError));
        EXPECT_EQ(s.message, c.text);
        EXPECT_EQ(s.ordinates, 1);
        EXPECT_EQ(s.p[0], kUndefined);
    }
    Storm cut = frequency(60, 0, 0, kDepths, 50, 100);
    EXPECT_EQ(cut.code, encodeErrorCode(routine::FreqBasedHypStorm1, 1, kWarning));
    EXPECT_EQ(cut.message, "Storm is truncated from 240 periods to 99 periods");
    EXPECT_EQ(cut.ordinates, 100);
    for (double v : cut.p)
        EXPECT_GE(v, 0.0);
}

TEST(FreqBasedHypStorm1, InterpolatesTheShortDurationsAroundThePeak) {
    // Worked by hand from NOAA Technical Memorandum NWS HYDRO-35 (1977), which gives the
    // 10-minute depth as 0.41 x (5-min) + 0.59 x (15-min) and the 30-minute depth as
    // 0.51 x (15-min) + 0.49 x (60-min). With three depths at 5-minute intervals the storm
    // lasts 60 minutes (12 periods) and, with the peak at 50 %, the 5-minute depth sits at
    // position 8, the 5-to-10-minute increment before it and the 10-to-15-minute one after.
    // The 15-to-30-minute increments sit at positions 6, 10 and 5.
    struct Case {
        double w5, w15, w60; // mm
        double area;         // km2
        int32_t returnPeriod;
        double scale; // partial-duration factor times the areal reduction at 30 minutes
    } cases[] = {
        {12, 25, 45, 0, 0, 1.0},
        // 100 km2 = 38.6102 sq mi; reduction 1 - (1 - exp(-0.015 x 38.6102)) x 0.48 = 0.78897,
        // times 0.96 for a 5-year partial-duration depth.
        {20, 32, 60, 100, 5, 0.96 * (1.0 - (1.0 - std::exp(-0.015 * 38.6102)) * 0.48)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w5);
        Storm s = frequency(5, c.returnPeriod, c.area, {c.w5, c.w15, c.w60}, 50, 13);
        ASSERT_EQ(s.code, 0) << s.message;
        ASSERT_EQ(s.ordinates, 13);
        auto at = [&](int position) { return s.p[static_cast<size_t>(position - 1)]; };
        const double tol = 1e-5 * c.w60;
        EXPECT_NEAR(at(8), c.scale * c.w5, tol);
        EXPECT_NEAR(at(7), c.scale * 0.59 * (c.w15 - c.w5), tol);
        EXPECT_NEAR(at(9), c.scale * 0.41 * (c.w15 - c.w5), tol);
        EXPECT_NEAR(at(6) + at(10) + at(5), c.scale * 0.49 * (c.w60 - c.w15), tol);
    }
}
