// Element results: volumes and depths over the drainage area, residuals and their statistics.
#include "tal/basin/ElementResults.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/CurrentProject.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/basin/InflowElement.h"
#include "tal/basin/Subbasin.h"

#include "tal/core/MissingValue.h"
#include "tal/core/TimeSeries.h"
#include "tal/core/UnitValue.h"

#include <algorithm>
#include <cmath>

namespace tal {

namespace {

// Conversion constants; a square mile is 5280 squared square feet, and an acre-foot is 43560 cubic
// feet.
constexpr double kSquareFeetPerSquareMile = 27878400.0;
constexpr double kCubicFeetPerAcreFoot = 43560.0;
constexpr double kSquareMetresPerSquareKilometre = 1000000.0;
constexpr double kCubicMetresPerThousand = 1000.0;

// Wraps a double as a PrecisionNumber with the given count of significant digits.
PrecisionNumber significant(double value, int digits) {
    PrecisionNumber number;
    number = value;
    number.setSignificantDigits(digits);
    return number;
}

} // namespace

// Example: 1 square mile in English units gives an area volume of 27878400 / 12 = 2323200 cubic
// feet per inch and a unit factor of 43560. In SI, 1 square kilometre gives 1000000 * 0.001 = 1000
// cubic metres per millimetre and a unit factor of 1000.
int depthFactors(double drainageArea, int unitSystem, DepthFactors &factors) {
    // A missing area counts as zero, so it ends in the -1 branch below.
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
    // An area this small gives no usable depth; setting the area volume to 1 keeps any later
    // division finite, while -1 tells callers to leave the depth unset.
    if (factors.areaVolume < 0.0001) {
        factors.areaVolume = 1.0;
        return -1;
    }
    return 0;
}

// Whole days and leftover seconds are added; a span of 2 days and 3600 seconds gives 176400.
double windowSeconds(const DateTime &start, const DateTime &end) {
    if (!start.isDefined() || !end.isDefined())
        return 0.0;
    const TimeSpan span = end - start;
    return static_cast<double>(span.days()) * 86400.0 + static_cast<double>(span.seconds());
}

int flowVolumeAndDepth(double mean, double seconds, double drainageArea, int unitSystem,
                       int volumeDigits, PrecisionNumber &volume, PrecisionNumber &depth) {
    // Both outputs are cleared first, so a missing mean returns 0 with both unset.
    volume = PrecisionNumber();
    depth = PrecisionNumber();
    if (mean == kMissingValue)
        return 0;
    // Example: a mean of 100 cubic feet per second over 86400 seconds is 8640000 cubic feet, or
    // about 198.35 acre-feet of volume and, over 1 square mile, about 3.72 inches of depth.
    const double cubic = mean * seconds;
    DepthFactors factors;
    const int result = depthFactors(drainageArea, unitSystem, factors);
    volume = significant(cubic / factors.unitFactor, volumeDigits);
    // The volume is set even when the area is unusable, because it needs only the unit factor;
    // only the depth depends on the area.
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
    // The peak is set only when a maximum exists, but the peak and centroid times are copied
    // either way.
    if (maximum != kMissingValue)
        summary.peak = significant(maximum, kPeakSignificantDigits);
    summary.timeOfPeak = maximumTime;
    summary.centroidTime = centroid;
    // The result is -2 only when the record summary failed badly and found no maximum. Otherwise
    // the result of flowVolumeAndDepth is not used, so an unusable area still returns 0, with the
    // depth unset.
    if (status < -1 && maximum == kMissingValue)
        return -2;
    flowVolumeAndDepth(mean, windowSeconds(record.startTime(), record.endTime()), drainageArea,
                       unitSystem, kPeakSignificantDigits, summary.volume, summary.depth);
    return 0;
}

std::vector<double> flowResiduals(const double *computed, const double *observed, int count) {
    // A count of zero or below gives an empty vector; otherwise every slot starts missing, and
    // both inputs must hold count values.
    std::vector<double> residuals(static_cast<std::size_t>(count > 0 ? count : 0), kMissingValue);
    for (int i = 0; i < count; ++i)
        if (computed[i] != kMissingValue && observed[i] != kMissingValue)
            residuals[static_cast<std::size_t>(i)] = computed[i] - observed[i];
    return residuals;
}

// Example: {2, missing, 4} gives 6 / 2 = 3.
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

// Example: {-2, missing, 4} gives (2 + 4) / 2 = 3.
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
    // The peak and the times are expected from the caller's summary of the observed record; with
    // no defined observed value they are cleared here as well, and -1 is returned.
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
    // The mean absolute residual takes the peak's decimals but never fewer than -1; a peak with 2
    // decimals gives 2, one with -3 gives -1.
    if (haveResiduals)
        summary.meanAbsoluteResidual.set(meanAbsolute, summary.peak.decimals() >= -1
                                                           ? summary.peak.decimals()
                                                           : -1);

    const double observedCubic = seconds * observedMean;
    DepthFactors factors;
    // An unusable area clears the volumes and depths but keeps the mean absolute residual already
    // set.
    if (depthFactors(drainageArea, unitSystem, factors) != 0) {
        summary.observedVolume = summary.observedDepth = PrecisionNumber();
        summary.residualVolume = summary.residualDepth = PrecisionNumber();
        return -1;
    }
    // The observed volume is computed again here from the mean of the observed values, with 4
    // significant digits, and replaces the volume the caller copied from the record summary.
    summary.observedVolume =
        significant(observedCubic / factors.unitFactor, kObservedVolumeSignificantDigits);
    summary.observedDepth.set(observedCubic / factors.areaVolume, factors.decimals);
    // Without residuals the observed volume and depth stay set while -1 is returned.
    if (!haveResiduals)
        return -1;
    const double residualCubic = seconds * residualMean;
    // The residual volume takes the observed volume's decimals, so the two can be compared figure
    // by figure.
    summary.residualVolume.set(residualCubic / factors.unitFactor,
                               summary.observedVolume.decimals());
    summary.residualDepth.set(residualCubic / factors.areaVolume, factors.decimals);
    return 0;
}

} // namespace tal

// ---- element results ----

namespace tal {

namespace {

// A record over the outflow's window, read afresh in the basin's unit system: the
// count, -1 some missing, or below.
int readFresh(TimeSeriesRecord &record, HydrologicElement &element, const double *&values) {
    // The record is given the outflow's window, so any series is read over the same span as the
    // outflow; the times are refreshed and the window reset before the values are retrieved.
    record.setStartTime(element.outflowRecord().startTime());
    record.setEndTime(element.outflowRecord().endTime());
    record.timesChanged();
    record.resetWindow();
    return record.retrieve(values, basinUnitSystem());
}

double areaOf(HydrologicElement &element) {
    const PrecisionNumber area = element.totalDrainageArea();
    // An undefined area becomes the missing value, which depthFactors treats as zero.
    return area.isDefined() ? area.value() : kMissingValue;
}

} // namespace

int summarizeRecord(HydrologicElement &element, TimeSeriesRecord *record, FlowSummary &summary) {
    if (!element.isComputed())
        return -1;
    if (!record)
        return -2;
    // The record is copied without its data, so the stored record itself is not changed by the
    // reading. The summary is then taken from the copy whatever readFresh returns.
    TimeSeriesRecord copy(*record, WithoutData{});
    const double *values = nullptr;
    readFresh(copy, element, values);
    return summarizeFlowRecord(copy, areaOf(element), basinUnitSystem(), summary) == 0 ? 0 : -2;
}

int getOutflowSummary(HydrologicElement &element, FlowSummary &summary) {
    const int result = summarizeRecord(element, &element.outflowRecord(), summary);
    if (result != 0)
        return result;
    // A stage peak that cannot be had does not fail the outflow summary; it only leaves the peak
    // stage unset.
    if (stagePeak(element, getStageRecord(element), summary.peakStage) != 0)
        summary.peakStage = PrecisionNumber();
    return 0;
}

TimeSeriesRecord *getStageRecord(HydrologicElement &element) {
    if (!element.ratingTable())
        return nullptr;
    // The stage series is computed on demand, and only for a computed element; if computeStage
    // fails, the record stays null and null is returned.
    if (!element.stageRecord() && element.isComputed())
        element.computeStage();
    return element.stageRecord();
}

int stagePeak(HydrologicElement &element, TimeSeriesRecord *record, PrecisionNumber &peak) {
    if (!element.isComputed())
        return -1;
    if (!record)
        return -2;
    TimeSeriesRecord copy(*record, WithoutData{});
    const double *values = nullptr;
    const int read = readFresh(copy, element, values);
    // A positive read is the count itself; -1, which means some values are missing, falls back to
    // the data block's count; any other result reads nothing.
    const int count = read > 0 ? read : (read == -1 ? copy.dataBlock().count : 0);
    double largest = kMissingValue;
    // Missing values are skipped, so the peak stays unset when every value is missing.
    for (int i = 0; i < count; ++i)
        if (values[i] != kMissingValue && (largest == kMissingValue || values[i] > largest))
            largest = values[i];
    peak = PrecisionNumber();
    if (largest != kMissingValue)
        peak = significant(largest, kPeakSignificantDigits);
    return 0;
}

int getStageValues(HydrologicElement &element, PrecisionNumberArray &values) {
    values.setSize(0);
    TimeSeriesRecord *record = getStageRecord(element);
    if (!record)
        return 0;
    TimeSeriesRecord copy(*record, WithoutData{});
    // Unlike readFresh, the copy is read over its own whole window and in unit system 0.
    copy.timesChanged();
    copy.resetWindow();
    copy.retrieveNumbers(values, 0);
    values.setDecimals(2);
    return values.count();
}

int getSummaryTable(BasinManager &basin, std::vector<SummaryRow> &rows) {
    rows.clear();
    // Every row asks for its drainage area: one walk of the network serves them all.
    HydrologicElement::DrainageAreaMemo drainageAreas;
    const std::vector<HydrologicElement *> elements = basin.getElements();
    // If no element is computed, -1 is returned and the rows stay empty.
    if (std::none_of(elements.begin(), elements.end(),
                     [](HydrologicElement *e) { return e->isComputed(); }))
        return -1;
    for (HydrologicElement *outlet : basin.getOutlets()) {
        // Each outlet's row comes after its upstream elements. Any element whose summary fails is
        // left out without notice, so the row count can be 0 even when some element is computed.
        std::vector<HydrologicElement *> group = outlet->upstreamOrder(1);
        group.push_back(outlet);
        for (HydrologicElement *element : group) {
            SummaryRow row;
            if (element->isComputed() && getSummary(*element, row) == 0)
                rows.push_back(std::move(row));
        }
    }
    return static_cast<int>(rows.size());
}

int getSummary(HydrologicElement &element, SummaryRow &row) {
    if (!element.isComputed())
        return -1;
    // The name is set before the summary, so a failed row still carries it.
    row.name = element.name();
    FlowSummary summary;
    const int result = getOutflowSummary(element, summary);
    if (result != 0)
        return result;
    row.peakFlow = summary.peak;
    row.timeOfPeak = summary.timeOfPeak;
    row.volume = summary.volume;
    row.depth = summary.depth;
    row.drainageArea = element.totalDrainageArea();
    // The subbasin figures are cleared so that a reused row keeps none of them for elements that
    // are not subbasins.
    for (PrecisionNumber &number : row.subbasinNumbers)
        number = PrecisionNumber();
    row.peakStage = summary.peakStage;
    // A subbasin adds its loss method's totals: precipitation, excess and the loss between.
    auto *subbasin = dynamic_cast<Subbasin *>(&element);
    if (!subbasin || !subbasin->lossRate())
        return 0;
    PrecisionNumber precipitation, excess;
    // If the totals fail, their result is returned with the rest of the row already filled.
    if (const int totals = subbasin->lossRate()->getTotals(precipitation, excess); totals != 0)
        return totals;
    row.subbasinNumbers[0] = precipitation;
    row.subbasinNumbers[1] = excess;
    // Example: precipitation 3.0 and excess 1.2 give a loss of 1.8.
    row.subbasinNumbers[2] = precipitation - excess;
    return 0;
}

int getResidualValues(HydrologicElement &element, std::vector<double> &values) {
    values.clear();
    if (!element.hasObservedGage() || !element.isComputed())
        return 0;
    std::vector<double> observed;
    const int observedCount = element.getObservedFlows(observed);
    if (observedCount <= 0)
        return 0;
    TimeSeriesRecord outflow(element.outflowRecord(), WithoutData{});
    const double *data = nullptr;
    const int read = readFresh(outflow, element, data);
    const int count = read > 0 ? read : (read == -1 ? outflow.dataBlock().count : 0);
    // The lengths must match exactly; otherwise the values stay empty and 0 is returned.
    if (count <= 0 || count != observedCount)
        return 0;
    // The values are copied out of the buffer of the local record before they are used.
    const std::vector<double> computed(data, data + count);
    values = flowResiduals(computed.data(), observed.data(), count);
    // The residual series copies the outflow record's parts and changes only part C; the result of
    // the store is not checked.
    TimeSeriesRecord residual(element.outflowRecord(), WithoutData{});
    residual.setPartC("FLOW-RESIDUAL");
    residual.setStartTime(element.outflowRecord().startTime());
    residual.setEndTime(element.outflowRecord().endTime());
    residual.timesChanged();
    residual.setUnitSystem(basinUnitSystem());
    residual.store(values.data(), count, 1);
    return count;
}

int getObservedFlowSummary(HydrologicElement &element, ObservedFlowSummary &summary) {
    if (!element.hasObservedGage())
        return -1;
    // The gage is looked up in the current project by the name the element holds.
    FlowGage *gage = findCurrentFlowGage(element.observedGageName());
    if (!gage)
        return -1;
    FlowSummary observedSummary;
    // The observed record is summarized over the outflow's window, through the same checks as the
    // outflow.
    const int result = summarizeRecord(element, &gage->seriesRecord(), observedSummary);
    if (result != 0)
        return result;
    summary.gageName = gage->seriesRecord().partB();
    summary.peak = observedSummary.peak;
    summary.timeOfPeak = observedSummary.timeOfPeak;
    summary.observedVolume = observedSummary.volume;
    summary.observedDepth = observedSummary.depth;
    summary.centroidTime = observedSummary.centroidTime;
    // The observed flows and residuals are read again here and their results are not checked;
    // empty vectors lead to the -1 paths of summarizeObservedAndResiduals.
    std::vector<double> observed, residuals;
    element.getObservedFlows(observed);
    getResidualValues(element, residuals);
    const double seconds =
        windowSeconds(element.outflowRecord().startTime(), element.outflowRecord().endTime());
    return summarizeObservedAndResiduals(observed, residuals, seconds, areaOf(element),
                                         basinUnitSystem(), summary);
}

namespace {

// Times and outflow of the window with 5 significant digits: the count, or 0.
int readOutflow(HydrologicElement &element, DateTimeArray &times, PrecisionNumberArray &outflow) {
    // The outflow is read over its whole stored window with its times, in the basin's unit system.
    TimeSeriesRecord record(element.outflowRecord(), WithoutData{});
    record.timesChanged();
    record.resetWindow();
    record.retrieveNumbersWithTimes(times, outflow, basinUnitSystem());
    outflow.setSignificantDigits(kPeakSignificantDigits);
    return outflow.count();
}

void toNumbers(const std::vector<double> &values, int decimals, PrecisionNumberArray &numbers) {
    // After setSize the missing entries keep their default value and are not set.
    numbers.setSize(static_cast<int>(values.size()));
    for (int i = 0; i < static_cast<int>(values.size()); ++i)
        if (values[static_cast<std::size_t>(i)] != kMissingValue)
            numbers.at(i).set(values[static_cast<std::size_t>(i)], decimals);
}

void fillObserved(HydrologicElement &element, HydrographData &data) {
    std::vector<double> observed, residuals;
    // The flags and arrays are cleared first so that no earlier observed data remains. This must
    // run after the outflow is read, because the decimals come from it.
    data.observed = 0;
    data.observedValues.setSize(0);
    data.residualValues.setSize(0);
    if (!element.hasObservedGage() || element.getObservedFlows(observed) <= 0)
        return;
    getResidualValues(element, residuals);
    data.observed = 1;
    const int decimals = data.outflow.maxDecimals();
    toNumbers(observed, decimals, data.observedValues);
    toNumbers(residuals, decimals, data.residualValues);
}

} // namespace

int getHydrographData(HydrologicElement &element, HydrographData &data) {
    data.count = 0;
    if (!element.isComputed())
        return -1;
    data.count = readOutflow(element, data.times, data.outflow);
    fillObserved(element, data);
    // The stage flag is 1 only when at least one stage value was read.
    data.stage = getStageValues(element, data.stageValues) > 0 ? 1 : 0;
    return 0;
}

int getInflowAndOutflow(InflowElement &element, DateTimeArray &times, PrecisionNumberArray &inflow,
                        PrecisionNumberArray &outflow) {
    if (!element.isComputed()) {
        times.setSize(0);
        return -1;
    }
    readOutflow(element, times, outflow);
    // The inflow is read over the outflow's window and takes the outflow's largest decimals; the
    // result of retrieveNumbers is returned as it is.
    TimeSeriesRecord record(element.getInflowRecord(), WithoutData{});
    record.setStartTime(element.outflowRecord().startTime());
    record.setEndTime(element.outflowRecord().endTime());
    record.timesChanged();
    record.resetWindow();
    const int result = record.retrieveNumbers(inflow, basinUnitSystem());
    inflow.setDecimals(outflow.maxDecimals());
    return result;
}

int getHydrographData(InflowElement &element, InflowHydrographData &data) {
    data.count = 0;
    if (!element.isComputed())
        return -1;
    // The result here is not checked; the count is taken from the outflow that was actually read.
    getInflowAndOutflow(element, data.times, data.inflow, data.outflow);
    data.count = data.outflow.count();
    data.upstream.clear();
    for (HydrologicElement *up : element.upstreamElements(1)) {
        UpstreamHydrograph entry;
        entry.name = up->name();
        // Each upstream outflow takes the element's outflow decimals so the columns line up.
        up->getOutflowValues(entry.outflow);
        entry.outflow.setDecimals(data.outflow.maxDecimals());
        data.upstream.push_back(std::move(entry));
    }
    fillObserved(element, data);
    data.stage = getStageValues(element, data.stageValues) > 0 ? 1 : 0;
    return 0;
}

int storedSeriesColumn(const TimeSeriesRecord *stored, int unitSystem, int significantDigits,
                       int decimals, PrecisionNumberArray &column) {
    // The column is reset first, so no record gives an empty column and 0.
    column = PrecisionNumberArray();
    if (!stored)
        return 0;
    TimeSeriesRecord record(*stored, WithoutData{});
    record.timesChanged();
    record.resetWindow();
    const double *values = nullptr;
    const int n = record.retrieve(values, unitSystem);
    // As in stagePeak, -1 falls back to the data block's count and other negative results read
    // nothing.
    const int count = n > 0 ? n : (n == -1 ? record.dataBlock().count : 0);
    for (int i = 0; i < count; ++i) {
        PrecisionNumber v;
        if (!isMissing(values[i])) {
            v.set(values[i], decimals);
            // Significant digits are applied after the decimals, and only when they are above 0.
            if (significantDigits > 0)
                v.setSignificantDigits(significantDigits);
        }
        column.at(i) = v;
    }
    return count;
}

} // namespace tal
