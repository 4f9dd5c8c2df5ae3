// Unit factors, array conversion and unit-label lookup.
#include "libHydro/UnitConversion.h"

#include "libHydro/HydroFrame.h"

#include <gtest/gtest.h>

#include <vector>

using namespace hydro;
using namespace hydro::units;

// englishToMetricFactor and metricToEnglishFactor read separate tables, so one factor need not be
// the reciprocal of the other.
TEST(UnitConversion, FactorsOfBothTables) {
    struct Case {
        int32_t from, to;
        double toMetric;
    } english[] = {{INCHES, MM, 25.4}, {FT3, M3, 0.028316846592000004},
                   {AC_FT, M3, 1233.4818375475202}, {SQ_MI, SQ_KM, 2.5899881103360003},
                   {HP, KW, 0.7456999}};
    for (const Case& c : english)
        EXPECT_EQ(englishToMetricFactor(c.from, c.to), c.toMetric);
    EXPECT_EQ(metricToEnglishFactor(L, GALS), 0.26417); // its own table, not 1 / 3.7854
    EXPECT_EQ(metricToEnglishFactor(M3, AC_FT), 0.0008107131937899124);

    // Invalid pairs return −1 and print to stderr, which is captured so the messages can be
    // checked.
    testing::internal::CaptureStderr();
    // MM is not an English from-code; INCHES to KM is a known code with no factor; DEG_C has no
    // entry in the metric factor table.
    EXPECT_EQ(englishToMetricFactor(MM, INCHES), -1);
    EXPECT_EQ(englishToMetricFactor(INCHES, KM), -1);
    EXPECT_EQ(metricToEnglishFactor(DEG_C, DEG_F), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Unrecognized value for fromUnits in englishToMetricFactor"), std::string::npos);
    EXPECT_NE(err.find("Invalid combination of fromUnits and toUnits in englishToMetricFactor"),
              std::string::npos);
    EXPECT_NE(err.find("Unrecognized value for fromUnits in metricToEnglishFactor"), std::string::npos);
}

// Array conversion returns 1 on success and skips undefined ordinates. Temperature uses an offset,
// so 32 °F becomes 0 and 212 °F becomes 100.
TEST(UnitConversion, ArraysKeepUndefinedValuesAndFailWithoutChange) {
    std::vector<double> v = {1.0, kUndefined, 2.0};
    EXPECT_EQ(englishToMetric(v.data(), 3, INCHES, MM), 1);
    EXPECT_EQ(v, (std::vector<double>{25.4, kUndefined, 50.8}));
    EXPECT_EQ(metricToEnglish(v.data(), 3, MM, INCHES), 1);
    EXPECT_NEAR(v[0], 1.0, 1e-15);
    EXPECT_EQ(v[1], kUndefined);

    std::vector<double> t = {32.0, 212.0, kUndefined};
    EXPECT_EQ(englishToMetric(t.data(), 3, DEG_F, DEG_C), 1);
    EXPECT_NEAR(t[0], 0.0, 1e-12);
    EXPECT_NEAR(t[1], 100.0, 1e-12);
    EXPECT_EQ(t[2], kUndefined);
    // Only the first two values are converted back.
    EXPECT_EQ(metricToEnglish(t.data(), 2, DEG_C, DEG_F), 1);
    EXPECT_NEAR(t[1], 212.0, 1e-12);

    std::vector<double> g = {10.0};
    englishToMetric(g.data(), 1, GALS, L);
    metricToEnglish(g.data(), 1, L, GALS);
    EXPECT_DOUBLE_EQ(g[0], 10.0 * 3.7854 * 0.26417); // the stored factors, not exactly 10

    std::vector<double> w = {7.0};
    testing::internal::CaptureStderr();
    // Failure returns 0 and leaves the value as it was.
    EXPECT_EQ(englishToMetric(w.data(), 1, MM, INCHES), 0); // a metric from-code
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(w[0], 7.0);
}

TEST(UnitConversion, LabelsAndLabelDrivenConversion) {
    struct Case {
        const char* label;
        int32_t code;
    } cases[] = {{"ACRES", ACRES}, {"AC_FT", AC_FT}, {"INCHES", INCHES}, {"M", M},
                 {"M3_MM", M3_MM}, {"THOU_M3", THOU_M3}, {"YD3", YD3},   {"W", W}};
    for (const Case& c : cases) {
        int32_t code = -1;
        lookupUnitsString(c.label, code);
        EXPECT_EQ(code, c.code) << c.label;
    }
    testing::internal::CaptureStderr();
    int32_t code = -1;
    // A lowercase label is rejected: the code becomes 0 and stderr gets a message.
    lookupunitsstring_("inches", &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Invalid units string in lookupUnitsString: inches"),
              std::string::npos);

    double v[2] = {1.0, kUndefined};
    int32_t status = -9;
    // Labels padded with trailing blanks are accepted, status 0 marks success, and the undefined
    // ordinate is kept.
    FMETRIC(v, 2, "SQ_MI   ", "SQ_KM   ", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(v[0], 2.5899881103360003);
    EXPECT_EQ(v[1], kUndefined);
    testing::internal::CaptureStderr();
    FENGLISH(v, 1, "SQ_KM", "INCHES", status); // no factor for the pair
    // A pair with no factor gives status −1 and leaves the value unchanged.
    EXPECT_EQ(status, -1);
    FENGLISH(v, 1, "SQ_KILOMETRES", "SQ_MI", status); // longer than any label
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, -1);
    EXPECT_EQ(v[0], 2.5899881103360003);
}
