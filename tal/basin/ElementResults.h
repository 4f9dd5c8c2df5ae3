// Element results: the records the summaries, tables and graphs read after a compute (flow
// summary, observed flow summary, summary rows, hydrograph data) and the arithmetic behind
// them: volumes and depths over the drainage area, residuals and their statistics.
#pragma once

#include "tal/core/DateTime.h"
#include "tal/core/PrecisionNumber.h"

#include <string>
#include <vector>

namespace tal {

class BasinManager;
class HydrologicElement;
class InflowElement;
class TimeSeriesRecord;

// Peaks and outflow volumes keep 5 significant digits, observed volumes 4.
inline constexpr int kPeakSignificantDigits = 5;
inline constexpr int kObservedVolumeSignificantDigits = 4;

// One element's outflow or observed flow. Volumes are acre-feet (English) or thousands of
// cubic metres (SI); depths inches or millimetres.
struct FlowSummary {
    PrecisionNumber peak;
    DateTime timeOfPeak{kGranularityMinute};
    PrecisionNumber volume;
    PrecisionNumber depth;
    DateTime centroidTime{kGranularityMinute};
    PrecisionNumber peakStage; // outflow summaries only
};

// One line of the basin's summary table.
struct SummaryRow {
    std::string name;
    PrecisionNumber peakFlow;
    DateTime timeOfPeak{kGranularityMinute};
    PrecisionNumber volume;
    PrecisionNumber depth;
    PrecisionNumber drainageArea;
    PrecisionNumber subbasinNumbers[3]; // filled by subbasins only
    PrecisionNumber peakStage;
};

struct ObservedFlowSummary {
    std::string gageName; // the observed record's part B
    PrecisionNumber peak;
    DateTime timeOfPeak{kGranularityMinute};
    PrecisionNumber observedVolume;
    PrecisionNumber observedDepth;
    DateTime centroidTime{kGranularityMinute};
    PrecisionNumber residualVolume;
    PrecisionNumber residualDepth;
    PrecisionNumber meanAbsoluteResidual;
};

struct HydrographData {
    int count = 0;
    DateTimeArray times;
    PrecisionNumberArray outflow;
    int observed = 0;
    PrecisionNumberArray observedValues;
    PrecisionNumberArray residualValues;
    int stage = 0;
    PrecisionNumberArray stageValues;
};

struct UpstreamHydrograph {
    std::string name;
    PrecisionNumberArray outflow;
};

struct InflowHydrographData : HydrographData {
    PrecisionNumberArray inflow;
    std::vector<UpstreamHydrograph> upstream;
};

// What turns a volume in cubic units into the volume and the depth shown.
struct DepthFactors {
    double areaVolume = 1.0; // cubic units per unit of depth over the whole area
    double unitFactor = 1.0; // cubic units per unit of volume shown
    int decimals = 1;        // decimals of the depth
};

// Factors of a drainage area (square miles or square kilometres) in a unit system: 0, or -1
// when the area is missing or zero (the area volume is then 1).
int depthFactors(double drainageArea, int unitSystem, DepthFactors &factors);

// Seconds from start to end (0 when either is undefined).
double windowSeconds(const DateTime &start, const DateTime &end);

// Volume and depth of a flow whose mean over windowSeconds is mean (cubic units per second).
// The volume gets volumeDigits significant digits; the depth is unset when the area is not
// usable. 0, or -1 without a usable area.
int flowVolumeAndDepth(double mean, double seconds, double drainageArea, int unitSystem,
                       int volumeDigits, PrecisionNumber &volume, PrecisionNumber &depth);

// Fills the summary from the record's series summary over its window (already read in the
// unit system wanted). 0, or -2 when the record holds no value.
int summarizeFlowRecord(TimeSeriesRecord &record, double drainageArea, int unitSystem,
                        FlowSummary &summary);

// Computed minus observed; a missing value on either side gives a missing residual.
std::vector<double> flowResiduals(const double *computed, const double *observed, int count);

// Means over the values that are defined: a missing value counts neither in the sum nor in the
// divisor. -1e38 when no value is defined.
double definedMean(const double *values, int count);
double definedMeanAbsolute(const double *values, int count);

// Steps of the observed summary after the observed record's own summary: observed and
// residual volumes and depths, and the mean absolute residual with the peak's decimals.
// 0, or -1 when there are no observed values, no residuals, or no usable area (the
// quantities that cannot be had are unset).
int summarizeObservedAndResiduals(const std::vector<double> &observed,
                                  const std::vector<double> &residuals, double seconds,
                                  double drainageArea, int unitSystem,
                                  ObservedFlowSummary &summary);

// ---- what an element gives after a compute; every figure is read again from storage ----

// The summary of one of the element's flow records over its window, in the basin's unit
// system: 0, -1 when the element is not computed, -2 without a record.
int summarizeRecord(HydrologicElement &element, TimeSeriesRecord *record, FlowSummary &summary);
// The outflow's summary with the peak of the stage series (unset without one).
int getOutflowSummary(HydrologicElement &element, FlowSummary &summary);
// The stage series of an element with a rating table (computed when there is none yet);
// null without a rating table.
TimeSeriesRecord *getStageRecord(HydrologicElement &element);
// The stages over the window with 2 decimals; the count (0 without a rating table).
int getStageValues(HydrologicElement &element, PrecisionNumberArray &values);
// The largest stage with 5 significant digits: 0, -1 not computed, -2 without a record.
int stagePeak(HydrologicElement &element, TimeSeriesRecord *record, PrecisionNumber &peak);
// The basin's summary table: for each outlet its upstream elements (diversions included) and
// then the outlet, one row per computed element. -1 (and no rows) when nothing is computed,
// else the number of rows.
int getSummaryTable(BasinManager &basin, std::vector<SummaryRow> &rows);
// The element's row of the summary table: -1 when it is not computed.
int getSummary(HydrologicElement &element, SummaryRow &row);
// Computed minus observed over the outflow's window, both read in the basin's unit system
// (so the observed flow is converted once, on reading); stored as the element's
// "FLOW-RESIDUAL" series. The count; 0 without an observed gage, a compute or equal lengths.
int getResidualValues(HydrologicElement &element, std::vector<double> &values);
// 0, or -1 (no observed data, no residuals, or no drainage area).
int getObservedFlowSummary(HydrologicElement &element, ObservedFlowSummary &summary);
// Times and outflow (5 significant digits), and the observed flow and residuals when the
// element has an observed gage. -1 with count 0 when the element is not computed.
int getHydrographData(HydrologicElement &element, HydrographData &data);
// The outflow's times, the inflow and the outflow; -1 with empty times when not computed.
int getInflowAndOutflow(InflowElement &element, DateTimeArray &times, PrecisionNumberArray &inflow,
                        PrecisionNumberArray &outflow);
// As for a hydrologic element, with the inflow and every upstream element's outflow.
int getHydrographData(InflowElement &element, InflowHydrographData &data);
// A stored series over its whole window as a table column, read in the given unit system (0:
// as stored); each value with the given decimals and, above 0, significant digits; missing
// values stay unset. The count of values; 0 without a record.
int storedSeriesColumn(const TimeSeriesRecord *stored, int unitSystem, int significantDigits,
                       int decimals, PrecisionNumberArray &column);

} // namespace tal
