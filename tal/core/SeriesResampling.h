// Resampling regular series to another interval and start through the irregular-to-regular routine.
#pragma once

#include "tal/core/DateTime.h"
#include "tal/core/PrecisionNumber.h"

namespace tal {

// Data-type codes of the resampling routines.
inline constexpr int kSeriesPerAver = 0;
inline constexpr int kSeriesPerCum = 1;
inline constexpr int kSeriesInstVal = 2;
inline constexpr int kSeriesInstCum = 3;

// Turns a regular series into another regular series of newCount values every newInterval
// minutes from newStart. Times outside the input, and missing input, give unset numbers.
// The routine's error code, or -1 for an interval of 0.
int changeSeriesInterval(PrecisionNumberArray &values, const DateTime &start, int interval,
                         const DateTime &newStart, int newInterval, int newCount, int typeCode);
// Both series start at minute 0 of the same day. The routine's error code.
int resampleRegularSeries(const double *input, int inputCount, int inputInterval,
                          double *output, int outputCount, int outputInterval, int typeCode);

} // namespace tal
