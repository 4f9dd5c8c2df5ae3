// Design storms: the standard project storm and the frequency-based hypothetical storm.
#pragma once

#include "libHydro/HydroFrame.h"

#include <cstdint>

namespace hydro {

// Both return incremental precipitation (mm per interval) with a leading zero ordinate at
// the start of the storm. Interval in minutes, depths in mm, areas in km2.

// A 96-hour storm from an index precipitation; nwqFlag non-zero selects the NWQ peak set.
void StandardProjectStorm(const int32_t& interval, const double& indexPrecipitation,
                          const double& transposition, const double& area,
                          const int32_t& nwqFlag, const int32_t& arraySize, int32_t& ordinates,
                          double* precipitation, int32_t& code, TextField message);

// A storm from cumulative depths for the standard durations 5 min, 15 min, 1, 2, 3, 6, 12 h,
// 1, 2, 4, 7 and 10 days (the first depthCount of them), arranged around peakPercent of its
// duration. returnPeriod 2, 5 or 10 converts partial-duration depths to the annual series.
void FreqBasedHypStorm1(const int32_t& interval, const int32_t& returnPeriod, const double& area,
                        const int32_t& depthCount, const double* depths,
                        const int32_t& peakPercent, const int32_t& arraySize,
                        int32_t& ordinates, double* precipitation, int32_t& code,
                        TextField message);

} // namespace hydro

extern "C" {
void standardprojectstorm_(const int32_t* interval, const double* indexPrecipitation,
                           const double* transposition, const double* area,
                           const int32_t* nwqFlag, const int32_t* arraySize, int32_t* ordinates,
                           double* precipitation, int32_t* code, char* message,
                           int32_t messageLength);
void freqbasedhypstorm1_(const int32_t* interval, const int32_t* returnPeriod,
                         const double* area, const int32_t* depthCount, const double* depths,
                         const int32_t* peakPercent, const int32_t* arraySize,
                         int32_t* ordinates, double* precipitation, int32_t* code,
                         char* message, int32_t messageLength);
}
