// Tests of unit systems, UnitValue conversions, parameter limits and OptimizerValue.
#include "tal/core/ParameterValue.h"
#include "tal/core/UnitValue.h"

#include <gtest/gtest.h>

using namespace tal;

namespace {

// Every test starts and ends with reset unit systems, since setBasinUnitSystem and
// setMetUnitSystem change shared state.
class UnitsTest : public ::testing::Test {
protected:
    void SetUp() override { resetUnitSystems(); }
    void TearDown() override { resetUnitSystems(); }

    // Gives a value that holds number in system, for the cases below to convert.
    static UnitValue valueOf(int kind, int system, double number, int decimals) {
        UnitValue v;
        v.setUnitKind(kind);
        v.setUnitSystem(system); // unset, so nothing converts
        v.set(number, decimals);
        return v;
    }
};

TEST_F(UnitsTest, UnitSystemStateFollowsTheModels) {
    // Both systems start out metric, and a new UnitValue takes the basin system.
    EXPECT_EQ(basinUnitSystem(), kUnitSystemMetric);
    EXPECT_EQ(metUnitSystem(), kUnitSystemMetric);
    EXPECT_EQ(UnitValue().unitSystem(), kUnitSystemMetric);
    // setBasinUnitSystem returns the system it set.
    EXPECT_EQ(setBasinUnitSystem(kUnitSystemEnglish), kUnitSystemEnglish);
    EXPECT_EQ(basinUnitSystem(), kUnitSystemEnglish);
    EXPECT_EQ(metUnitSystem(), kUnitSystemEnglish); // no meteorologic system of its own yet
    EXPECT_EQ(UnitValue().unitSystem(), kUnitSystemEnglish);
    // Once it is set, the met system no longer follows the basin system.
    setMetUnitSystem(kUnitSystemMetric);
    EXPECT_EQ(metUnitSystem(), kUnitSystemMetric);
    EXPECT_EQ(basinUnitSystem(), kUnitSystemEnglish);
}

TEST_F(UnitsTest, ConversionAdjustsDecimalsToTheFactor) {
    // Each case converts a number with decimals between systems and compares the printed text. The
    // decimals follow the factor: 2.50 × 25.4 = 63.5 keeps one decimal, and 63.5 / 25.4 = 2.500
    // has three. Decimals -1 print six places, kinds 0 and 1 and a None source keep the number,
    // and -1e38 prints as empty text.
    struct Case {
        int kind;
        int from;
        double number;
        int decimals;
        int to;
        const char *text;
    };
    const Case cases[] = {
        {2, kUnitSystemEnglish, 2.50, 2, kUnitSystemMetric, "63.5"},
        {2, kUnitSystemMetric, 63.5, 1, kUnitSystemEnglish, "2.500"},
        {8, kUnitSystemEnglish, 1000, 0, kUnitSystemMetric, "28.32"},
        {7, kUnitSystemEnglish, 100.0, 1, kUnitSystemMetric, "259.0"},
        {3, kUnitSystemEnglish, 10.0, 1, kUnitSystemMetric, "3.05"},
        {6, kUnitSystemMetric, 4.0, 1, kUnitSystemEnglish, "0.99"},
        {9, kUnitSystemEnglish, 10.0, 1, kUnitSystemMetric, "12.3"},
        {10, kUnitSystemEnglish, 100.0, 0, kUnitSystemMetric, "1.09"},
        {11, kUnitSystemEnglish, 3.0, 1, kUnitSystemMetric, "1.7"},
        {2, kUnitSystemEnglish, 1.5, -1, kUnitSystemMetric, "38.100000"},
        {1, kUnitSystemEnglish, 45.5, 1, kUnitSystemMetric, "45.5"},
        {0, kUnitSystemEnglish, 45.5, 1, kUnitSystemMetric, "45.5"},
        {2, kUnitSystemNone, 3.0, 1, kUnitSystemMetric, "3.0"},
        {2, kUnitSystemEnglish, -1e38, 1, kUnitSystemMetric, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.text);
        UnitValue v = valueOf(c.kind, c.from, c.number, c.decimals);
        // valueIn gives a converted copy, and setUnitSystem converts in place; both must print the
        // same.
        EXPECT_EQ(v.valueIn(c.to).text(), c.text);
        v.setUnitSystem(c.to);
        EXPECT_EQ(v.text(), c.text);
        EXPECT_EQ(v.unitSystem(), c.to);
    }
}

TEST_F(UnitsTest, MetricAndEnglishViewsAndTextInput) {
    const UnitValue inches = valueOf(2, kUnitSystemEnglish, 2.0, 1);
    // 2.0 × 25.4 = 50.8, which prints as 51 with no decimals.
    EXPECT_EQ(inches.metricValue().text(), "51");
    EXPECT_EQ(inches.metricValueCopy().text(), "51");
    EXPECT_EQ(inches.englishValue().text(), "2.0");
    EXPECT_EQ(inches.text(), "2.0"); // the views do not change the value

    UnitValue v = valueOf(2, kUnitSystemEnglish, -1e38, -2);
    // Metric text goes into the English value converted, so 25.4 becomes 1.000.
    v.setText("25.4", kUnitSystemMetric);
    EXPECT_EQ(v.text(), "1.000");
    v.setText("2.5", kUnitSystemEnglish);
    EXPECT_EQ(v.text(), "2.5");
    UnitValue metric = valueOf(2, kUnitSystemMetric, -1e38, -2);
    // English text 2.50 in a metric value gives 63.5, and text that is not a number leaves the
    // value undefined.
    metric.setText("2.50", kUnitSystemEnglish);
    EXPECT_EQ(metric.text(), "63.5");
    metric.setText("abc", kUnitSystemEnglish);
    EXPECT_EQ(metric.isDefined(), 0);
}

// A case gives the parameter code, the unit system of the text, the text and the expected result.
struct ValidationCase {
    int code;
    int system;
    const char *text;
    int result;
};

TEST_F(UnitsTest, ParameterValidationAgainstMetricLimits) {
    // 0 means within limits, 1 below the minimum, 2 above the maximum and -1 text that is not a
    // number; empty text passes. English text converts first, so 20 × 25.4 = 508 is above the 500
    // maximum and 19.5 × 25.4 = 495.3 is not.
    const ValidationCase cases[] = {
        {9, kUnitSystemMetric, "99", 0},     {9, kUnitSystemMetric, "100", 2},
        {9, kUnitSystemMetric, "0.5", 1},    {9, kUnitSystemMetric, "1", 0},
        {9, kUnitSystemMetric, "", 0},       {9, kUnitSystemMetric, "abc", -1},
        {2, kUnitSystemEnglish, "20", 2},    {2, kUnitSystemEnglish, "19.5", 0},
        {2, kUnitSystemMetric, "500", 0},    {2, kUnitSystemMetric, "-0.1", 1},
        {31, kUnitSystemMetric, "0.5", 0},   {31, kUnitSystemMetric, "0.51", 2},
        {16, kUnitSystemEnglish, "-19", 0},  {16, kUnitSystemEnglish, "-20", 1},
        {47, kUnitSystemEnglish, "1000", 0}, {75, kUnitSystemMetric, "30001", 2},
    };
    for (const ValidationCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.text);
        // The second argument is the model kind, 3 throughout these cases.
        ParameterValue v(c.code, 3);
        v.setUnitSystem(c.system);
        EXPECT_EQ(v.setTextValidated(c.text), c.result);
    }
    // A default value, a value whose unit kind is 0 and a value whose number is unset all give -1.
    EXPECT_EQ(ParameterValue().validate(), -1);
    ParameterValue noKind(9, 3);
    noKind.set(50, 0);
    noKind.setUnitKind(0);
    EXPECT_EQ(noKind.validate(), -1);
    ParameterValue direct(31, 3);
    // 0.7 is above code 31's maximum of 0.5, while 0.2 is within it.
    EXPECT_EQ(direct.setValidated(0.7, 1), 2);
    EXPECT_EQ(direct.assignValidated(PrecisionNumber(0.2, 1)), 0);
    direct.assignNumber(PrecisionNumber());
    EXPECT_EQ(direct.validate(), -1);
}

TEST_F(UnitsTest, ParameterCodesSelectRowAndUnitKind) {
    ParameterValue unknown(99, 3);
    // An unknown code falls back to row 0 and unit kind 1 but keeps its own code.
    EXPECT_EQ(unknown.limitsRow(), 0);
    EXPECT_EQ(unknown.unitKind(), 1);
    EXPECT_EQ(unknown.parameterCode(), 99);
    EXPECT_EQ(ParameterValue(25, 3).unitKind(), 8);
    EXPECT_EQ(ParameterValue(63, 3).unitKind(), 11);
    EXPECT_EQ(parameterLimit(48).maximum, 1e6);
    EXPECT_STREQ(parameterLimit(26).englishUnit, "cfs/sq mi");

    // Model kind 1 takes the basin unit system the basin model set, 0 when none did.
    EXPECT_EQ(ParameterValue(2, kBasinModelKind).unitSystem(), kUnitSystemNone);
    setBasinUnitSystem(kUnitSystemEnglish);
    setMetUnitSystem(kUnitSystemMetric);
    // The three-argument form sets the number without decimals, so decimals reads -1.
    const ParameterValue basin(2, kBasinModelKind, 3.5);
    EXPECT_EQ(basin.unitSystem(), kUnitSystemEnglish);
    EXPECT_EQ(basin.decimals(), -1);
    // A met-model value takes the met system, which now differs from the basin one.
    EXPECT_EQ(ParameterValue(2, kMetModelKind).unitSystem(), kUnitSystemMetric);
    const ParameterValue copy(basin);
    EXPECT_EQ(copy.parameterCode(), 2);
    EXPECT_EQ(copy.unitSystem(), kUnitSystemEnglish);
}

TEST_F(UnitsTest, LimitsInTheValuesUnitSystem) {
    ParameterValue k(30, 3);
    k.setUnitSystem(kUnitSystemEnglish);
    k.set(2.25, 2);
    // The minimum becomes 0.016 in English and prints with the value's two decimals as 0.02.
    EXPECT_EQ(k.minimumLimit().text(), "0.02");
    EXPECT_DOUBLE_EQ(k.minimumLimit().value(), 0.016);
    ParameterValue length(32, 3);
    length.setUnitSystem(kUnitSystemEnglish);
    // The metric maximum of 200000 converts at 0.3048 per unit.
    EXPECT_DOUBLE_EQ(length.maximumLimit().value(), 200000 / 0.3048);
    EXPECT_EQ(length.maximumLimit().decimals(), -1); // the value is unset
    EXPECT_EQ(length.maximumLimit().parameterCode(), 32);
}

TEST_F(UnitsTest, OptimizerValueClampsAndComputes) {
    // A default OptimizerValue checks against a wide range: -1e6 passes, and 1e8 + 1 is above it.
    OptimizerValue any;
    any.set(-1e6, 0);
    EXPECT_EQ(any.validate(), 0);
    any.set(1e8 + 1, 0);
    EXPECT_EQ(any.validate(), 2);

    const ParameterValue x(31, 3);
    struct Case {
        double value;
        const char *clamped;
    };
    // Code 31's limits clamp 0.7 down to 0.50 and -0.1 up to 0.00, and leave 0.25 as it is.
    for (const Case c : {Case{0.7, "0.50"}, Case{-0.1, "0.00"}, Case{0.25, "0.25"}}) {
        OptimizerValue v;
        v.assign(c.value, 2, x);
        EXPECT_EQ(v.clampToLimits().text(), c.clamped);
    }
    OptimizerValue unset;
    // An unset value stays unset after clamping.
    unset.assign(-1e38, 2, x);
    EXPECT_EQ(unset.clampToLimits().isDefined(), 0);

    ParameterValue loss(2, 3);
    loss.setUnitSystem(kUnitSystemEnglish);
    OptimizerValue inches;
    // For code 2 in English, 25 is above the limit and clamps to 500 / 25.4.
    inches.assign(25.0, 3, loss);
    EXPECT_DOUBLE_EQ(inches.clampToLimits().value(), 500 / 25.4);

    OptimizerValue a;
    a.assign(1.5, 1, x);
    OptimizerValue b;
    b.assign(0.25, 2, x);
    // Sums and differences take the larger decimals, giving 1.75; with a plain double the left
    // side's single decimal holds, so 1.5 / 2 = 0.75 prints as 0.8.
    EXPECT_EQ((a + b).text(), "1.75");
    EXPECT_EQ((a - b).text(), "1.25");
    EXPECT_EQ((a + 1.0).text(), "2.5");
    EXPECT_EQ((a - 1.0).text(), "0.5");
    EXPECT_EQ((a * 2.0).text(), "3.0");
    EXPECT_EQ((2.0 * a).text(), "3.0");
    EXPECT_EQ((a / 2.0).text(), "0.8");
    // Division by either signed zero gives an undefined result that keeps its code.
    EXPECT_EQ((a / 0.0).isDefined(), 0);
    EXPECT_EQ((a / -0.0).isDefined(), 0);
    EXPECT_EQ((a / 0.0).parameterCode(), 31);

    // Assignment from a value that prints alike changes nothing, not even the code.
    OptimizerValue target;
    target.assign(1.50, 1, x);
    OptimizerValue alike;
    alike.assign(1.5, 1, ParameterValue(9, 3));
    // Both print 1.5, so target keeps code 31, while the different value 2.0 replaces both the
    // value and the code.
    target = alike;
    EXPECT_EQ(target.parameterCode(), 31);
    OptimizerValue other;
    other.assign(2.0, 1, ParameterValue(9, 3));
    target = other;
    EXPECT_EQ(target.parameterCode(), 9);
    EXPECT_EQ(target.text(), "2.0");
}

} // namespace
