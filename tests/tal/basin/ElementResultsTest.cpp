// Element results arithmetic: volumes and depths over the drainage area against the unit
// identities, flow summaries of stored series, residuals and their statistics.
#include "../paireddata/PairedDataTestSupport.h"

#include "tal/basin/ElementResults.h"
#include "tal/core/MissingValue.h"
#include "tal/core/TimeSeries.h"

using namespace tal;

namespace {

// Checks the free result functions against hand-worked unit identities. depthFactors gives the
// volume of one depth unit over the area, the volume unit divisor and the depth decimals.
// flowVolumeAndDepth and summarizeFlowRecord use these factors to turn flow into volume and depth.
// flowResiduals, definedMean and definedMeanAbsolute skip missing values, and
// summarizeObservedAndResiduals combines all of them. Each function returns 0 on success and -1
// when the area is zero or missing; summarizeFlowRecord returns -2 when a record has no defined
// value.
TEST(DepthFactors, EnglishAndMetricAreasAndAMissingArea) {
    DepthFactors f;
    ASSERT_EQ(depthFactors(1.0, kUnitSystemEnglish, f), 0);
    EXPECT_DOUBLE_EQ(f.areaVolume, 27878400.0 / 12.0); // cubic feet per inch over 1 sq mi
    // The English unit factor is cubic feet per acre-foot; the metric one, 1000, gives volumes in
    // thousands of cubic metres.
    EXPECT_DOUBLE_EQ(f.unitFactor, 43560.0);
    EXPECT_EQ(f.decimals, 2);
    ASSERT_EQ(depthFactors(2.5, kUnitSystemMetric, f), 0);
    EXPECT_DOUBLE_EQ(f.areaVolume, 2500.0); // cubic metres per mm over 2.5 sq km
    EXPECT_DOUBLE_EQ(f.unitFactor, 1000.0);
    EXPECT_EQ(f.decimals, 1);
    // A zero or missing area fails, yet it still leaves areaVolume at 1.0 rather than zero.
    for (double area : {0.0, kMissingValue}) {
        EXPECT_EQ(depthFactors(area, kUnitSystemEnglish, f), -1);
        EXPECT_DOUBLE_EQ(f.areaVolume, 1.0);
    }
}

TEST(FlowVolume, OneCfsForADayOverOneSquareMile) {
    // 1 cfs for one day = 86400 cubic feet = 1.98347 acre-feet = 0.0372 in over 1 sq mi.
    PrecisionNumber volume, depth;
    // Traced: 86400 ft3 / 43560 = 1.98347 acre-feet, and 86400 / (27878400 / 12) = 0.0372 in,
    // which shows as "0.04" at the two English depth decimals.
    ASSERT_EQ(flowVolumeAndDepth(1.0, 86400.0, 1.0, kUnitSystemEnglish, 5, volume, depth), 0);
    EXPECT_NEAR(volume.value(), 1.98347, 5e-5);
    EXPECT_EQ(volume.text(), "1.9835");
    EXPECT_NEAR(depth.value(), 0.0372, 5e-5);
    EXPECT_EQ(depth.text(), "0.04");

    // 1 m3/s for a day over 1 sq km: 86.4 thousand m3 and 86.4 mm.
    ASSERT_EQ(flowVolumeAndDepth(1.0, 86400.0, 1.0, kUnitSystemMetric, 5, volume, depth), 0);
    // Metric: 86400 m3 / 1000 = 86.400 thousand m3, and 86400 m3 over 1000 m3 per mm gives 86.4 mm
    // at one decimal.
    EXPECT_EQ(volume.text(), "86.400");
    EXPECT_EQ(depth.text(), "86.4");

    // Without an area the volume is still given, the depth not.
    EXPECT_EQ(flowVolumeAndDepth(1.0, 86400.0, 0.0, kUnitSystemEnglish, 5, volume, depth), -1);
    EXPECT_EQ(volume.text(), "1.9835");
    EXPECT_FALSE(depth.isDefined());
    // A missing flow leaves the volume undefined; the return code is not checked here.
    flowVolumeAndDepth(kMissingValue, 86400.0, 1.0, kUnitSystemEnglish, 5, volume, depth);
    EXPECT_FALSE(volume.isDefined());
}

class FlowSummaryTest : public PairedDataTest {
protected:
    // An hourly instantaneous flow from 01JAN2000 00:00 on, stored and read back.
    TimeSeriesRecord stored(const std::vector<double> &values, const char *units) {
        TimeSeriesRecord record;
        record.setPathname("//OUTLET/FLOW//1HOUR/RUN/");
        const DateTime start("01JAN2000", "0000", kGranularityMinute);
        DateTime end = start;
        // The end lies 60 minutes for each value after the first, so five values span 00:00 to
        // 04:00.
        end += static_cast<std::int64_t>(60 * (values.size() - 1));
        record.setStartTime(start);
        record.setEndTime(end);
        record.setUnitsLabel(units);
        record.setDataTypeLabel("INST-VAL");
        // store returns the number of values written, which must be all of them.
        EXPECT_EQ(record.store(values.data(), static_cast<int>(values.size()), 1),
                  static_cast<int>(values.size()));
        // The record handed back is a copy with its window reset, so the summary reads the stored
        // values rather than the ones just set.
        TimeSeriesRecord back(record);
        back.resetWindow();
        return back;
    }
};

// Trapezoids over the five points: 5 + 15 + 15 + 5 = 40 cfs-hours. The shape is symmetric, so the
// centroid falls on the peak hour.
TEST_F(FlowSummaryTest, ATriangularHydrograph) {
    // 0 to 20 cfs and back over 4 hours: 40 cfs-hours, centred at 02:00.
    TimeSeriesRecord record = stored({0, 10, 20, 10, 0}, "CFS");
    FlowSummary summary;
    ASSERT_EQ(summarizeFlowRecord(record, 1.0, kUnitSystemEnglish, summary), 0);
    EXPECT_EQ(summary.peak.text(), "20.000");
    EXPECT_EQ(summary.timeOfPeak.timeText(), "02:00");
    EXPECT_EQ(summary.centroidTime.timeText(), "02:00");
    EXPECT_NEAR(summary.volume.value(), 40.0 * 3600.0 / 43560.0, 1e-9);
    EXPECT_NEAR(summary.depth.value(), 40.0 * 3600.0 * 12.0 / 27878400.0, 1e-12);
}

TEST_F(FlowSummaryTest, AConstantDayOfOneCfs) {
    // Twenty-five hourly points of 1 cfs span 24 hours, which is 86400 ft3.
    TimeSeriesRecord record = stored(std::vector<double>(25, 1.0), "CFS");
    FlowSummary summary;
    ASSERT_EQ(summarizeFlowRecord(record, 1.0, kUnitSystemEnglish, summary), 0);
    EXPECT_NEAR(summary.volume.value(), 86400.0 / 43560.0, 1e-9);
    EXPECT_NEAR(summary.depth.value(), 86400.0 * 12.0 / 27878400.0, 1e-12);

    // With every value missing the call returns -2 and clears the peak and the volume.
    TimeSeriesRecord empty = stored(std::vector<double>(3, kMissingValue), "CFS");
    EXPECT_EQ(summarizeFlowRecord(empty, 1.0, kUnitSystemEnglish, summary), -2);
    EXPECT_FALSE(summary.peak.isDefined());
    EXPECT_FALSE(summary.volume.isDefined());
}

TEST(Residuals, MissingOnEitherSideGivesMissing) {
    const double computed[] = {5, kMissingValue, 7, 9};
    const double observed[] = {4, 3, kMissingValue, 10};
    // Each residual is computed minus observed: 5 - 4 = 1 and 9 - 10 = -1.
    const std::vector<double> r = flowResiduals(computed, observed, 4);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_DOUBLE_EQ(r[0], 1.0);
    EXPECT_EQ(r[1], kMissingValue);
    EXPECT_EQ(r[2], kMissingValue);
    EXPECT_DOUBLE_EQ(r[3], -1.0);
}

TEST(Residuals, MeansDivideByTheDefinedValues) {
    // Only the defined values count: (10 + 30) / 2 = 20, (|-2| + 4) / 2 = 3 and (-2 + 4) / 2 = 1.
    // With no defined value the result is kMissingValue.
    const double values[] = {10, kMissingValue, 30, kMissingValue};
    EXPECT_DOUBLE_EQ(definedMean(values, 4), 20.0);
    const double signedValues[] = {-2, kMissingValue, 4};
    EXPECT_DOUBLE_EQ(definedMeanAbsolute(signedValues, 3), 3.0);
    EXPECT_DOUBLE_EQ(definedMean(signedValues, 3), 1.0);
    const double none[] = {kMissingValue, kMissingValue};
    EXPECT_EQ(definedMean(none, 2), kMissingValue);
}

TEST(ObservedSummary, VolumesDepthsAndTheMeanAbsoluteResidual) {
    // Observed 2 cfs all day but one missing hour; the model runs 1 cfs high throughout.
    std::vector<double> observed(25, 2.0), residuals(25, 1.0);
    observed[7] = kMissingValue;
    residuals[7] = kMissingValue;
    ObservedFlowSummary summary;
    // The peak is set beforehand so the empty call at the end can show that it gets cleared.
    summary.peak.set(2.0, 3);
    ASSERT_EQ(summarizeObservedAndResiduals(observed, residuals, 86400.0, 1.0,
                                            kUnitSystemEnglish, summary),
              0);
    // The mean of the 24 defined readings, 2 cfs, is taken over the whole 86400 s: 172800 / 43560
    // = 3.967 acre-feet at three decimals.
    EXPECT_NEAR(summary.observedVolume.value(), 2.0 * 86400.0 / 43560.0, 1e-9);
    EXPECT_EQ(summary.observedVolume.text(), "3.967");
    EXPECT_EQ(summary.residualVolume.text(), "1.983");
    EXPECT_NEAR(summary.observedDepth.value(), 2.0 * 0.0371901, 1e-6);
    EXPECT_NEAR(summary.residualDepth.value(), 0.0371901, 1e-6);
    EXPECT_EQ(summary.meanAbsoluteResidual.text(), "1.000");

    // No area: volumes and depths unset, -1; nothing observed: everything unset.
    EXPECT_EQ(summarizeObservedAndResiduals(observed, residuals, 86400.0, 0.0,
                                            kUnitSystemEnglish, summary),
              -1);
    EXPECT_FALSE(summary.observedVolume.isDefined());
    EXPECT_FALSE(summary.residualDepth.isDefined());
    // Empty inputs return -1 and clear every member, including the peak set earlier.
    EXPECT_EQ(summarizeObservedAndResiduals({}, {}, 86400.0, 1.0, kUnitSystemEnglish, summary),
              -1);
    EXPECT_FALSE(summary.peak.isDefined());
    EXPECT_FALSE(summary.meanAbsoluteResidual.isDefined());
}

} // namespace
