// Element results: volumes and depths over the drainage area, residuals and their statistics.
#include "tal/basin/ElementResults.h"

#include "tal/core/MissingValue.h"
#include "tal/core/TimeSeries.h"
#include "tal/core/UnitValue.h"

#include <cmath>

namespace tal {

namespace {

constexpr double kSquareFeetPerSquareMile = 27878400.0;
constexpr double kCubicFeetPerAcreFoot = 43560.0;
constexpr double kSquareMetresPerSquareKilometre = 1000000.0;
constexpr double kCubicMetresPerThousand = 1000.0;

PrecisionNumber significant(double value, int digits) {
    PrecisionNumber number;
    number = value;
    number.setSignificantDigits(digits);
    return number;
}

} // namespace

int depthFactors(double drainageArea, int unitSystem, DepthFactors &factors) {
    const double area = drainageArea == kMissingValue ? 0.0 : drainageArea;
    if (unitSystem == kUnitSystemEnglish) {
        // Square miles to cubic feet per inch of depth.
        factors.areaVolume = area * kSquareFeetPerSquareMile * (1.0 / 12.0);
        factors.unitFactor = kCubicFeetPerAcreFoot;
        factors.decimals = 2;
    } else {
        // Square kilometres to cubic metres per millimetre of depth.
        factors.areaVolume = area * kSquareMetresPerSquareKilometre * 0.001;
        factors.unitFactor = kCubicMetresPerThousand;
        factors.decimals = 1;
    }
    if (factors.areaVolume < 0.0001) {
        factors.areaVolume = 1.0;
        return -1;
    }
    return 0;
}

double windowSeconds(const DateTime &start, const DateTime &end) {
    if (!start.isDefined() || !end.isDefined())
        return 0.0;
    const TimeSpan span = end - start;
    return static_cast<double>(span.days()) * 86400.0 + static_cast<double>(span.seconds());
}

int flowVolumeAndDepth(double mean, double seconds, double drainageArea, int unitSystem,
                       int volumeDigits, PrecisionNumber &volume, PrecisionNumber &depth) {
    volume = PrecisionNumber();
    depth = PrecisionNumber();
    if (mean == kMissingValue)
        return 0;
    const double cubic = mean * seconds;
    DepthFactors factors;
    const int result = depthFactors(drainageArea, unitSystem, factors);
    volume = significant(cubic / factors.unitFactor, volumeDigits);
    if (result == 0)
        depth.set(cubic / factors.areaVolume, factors.decimals);
    return result;
}

int summarizeFlowRecord(TimeSeriesRecord &record, double drainageArea, int unitSystem,
                        FlowSummary &summary) {
    double minimum = kMissingValue, maximum = kMissingValue, mean = kMissingValue;
    DateTime minimumTime(kGranularityMinute), maximumTime(kGranularityMinute),
        centroid(kGranularityMinute);
    int count = 0, missing = 0;
    const int status =
        record.summary(minimum, minimumTime, maximum, maximumTime, mean, centroid, count, missing);
    summary.peak = PrecisionNumber();
    summary.volume = PrecisionNumber();
    summary.depth = PrecisionNumber();
    if (maximum != kMissingValue)
        summary.peak = significant(maximum, kPeakSignificantDigits);
    summary.timeOfPeak = maximumTime;
    summary.centroidTime = centroid;
    if (status < -1 && maximum == kMissingValue)
        return -2;
    flowVolumeAndDepth(mean, windowSeconds(record.startTime(), record.endTime()), drainageArea,
                       unitSystem, kPeakSignificantDigits, summary.volume, summary.depth);
    return 0;
}

std::vector<double> flowResiduals(const double *computed, const double *observed, int count) {
    std::vector<double> residuals(static_cast<std::size_t>(count > 0 ? count : 0), kMissingValue);
    for (int i = 0; i < count; ++i)
        if (computed[i] != kMissingValue && observed[i] != kMissingValue)
            residuals[static_cast<std::size_t>(i)] = computed[i] - observed[i];
    return residuals;
}

double definedMean(const double *values, int count) {
    double sum = 0.0;
    int defined = 0;
    for (int i = 0; i < count; ++i)
        if (values[i] != kMissingValue) {
            sum += values[i];
            ++defined;
        }
    return defined > 0 ? sum / defined : kMissingValue;
}

double definedMeanAbsolute(const double *values, int count) {
    double sum = 0.0;
    int defined = 0;
    for (int i = 0; i < count; ++i)
        if (values[i] != kMissingValue) {
            sum += std::fabs(values[i]);
            ++defined;
        }
    return defined > 0 ? sum / defined : kMissingValue;
}

int summarizeObservedAndResiduals(const std::vector<double> &observed,
                                  const std::vector<double> &residuals, double seconds,
                                  double drainageArea, int unitSystem,
                                  ObservedFlowSummary &summary) {
    const double observedMean = definedMean(observed.data(), static_cast<int>(observed.size()));
    if (observed.empty() || observedMean == kMissingValue) {
        summary.peak = PrecisionNumber();
        summary.timeOfPeak.setUndefined();
        summary.centroidTime.setUndefined();
        summary.observedVolume = summary.residualVolume = PrecisionNumber();
        summary.observedDepth = summary.residualDepth = PrecisionNumber();
        summary.meanAbsoluteResidual = PrecisionNumber();
        return -1;
    }
    const int n = static_cast<int>(residuals.size());
    const double residualMean = definedMean(residuals.data(), n);
    const double meanAbsolute = definedMeanAbsolute(residuals.data(), n);
    const bool haveResiduals = residualMean != kMissingValue;
    summary.residualVolume = summary.residualDepth = PrecisionNumber();
    summary.meanAbsoluteResidual = PrecisionNumber();
    if (haveResiduals)
        summary.meanAbsoluteResidual.set(meanAbsolute, summary.peak.decimals() >= -1
                                                           ? summary.peak.decimals()
                                                           : -1);

    const double observedCubic = seconds * observedMean;
    DepthFactors factors;
    if (depthFactors(drainageArea, unitSystem, factors) != 0) {
        summary.observedVolume = summary.observedDepth = PrecisionNumber();
        summary.residualVolume = summary.residualDepth = PrecisionNumber();
        return -1;
    }
    summary.observedVolume =
        significant(observedCubic / factors.unitFactor, kObservedVolumeSignificantDigits);
    summary.observedDepth.set(observedCubic / factors.areaVolume, factors.decimals);
    if (!haveResiduals)
        return -1;
    const double residualCubic = seconds * residualMean;
    summary.residualVolume.set(residualCubic / factors.unitFactor,
                               summary.observedVolume.decimals());
    summary.residualDepth.set(residualCubic / factors.areaVolume, factors.decimals);
    return 0;
}

} // namespace tal
