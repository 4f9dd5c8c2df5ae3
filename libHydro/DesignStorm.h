// Design storms: the standard project storm and the frequency-based hypothetical storm.
#pragma once

#include "libHydro/HydroFrame.h"

#include <cstdint>

namespace hydro {

// Both return incremental precipitation (mm per interval) with a leading zero ordinate at
// the start of the storm. Interval in minutes, depths in mm, areas in km2.

// A 96-hour storm from an index precipitation.
struct StandardProjectStormRequest {
    int32_t interval = 0;             // min
    double indexPrecipitation = 0.0;  // mm
    double transposition = 0.0;       // transposition coefficient
    double area = 0.0;                // km2
    int32_t nwqFlag = 0;              // non-zero: the NWQ peak set
    int32_t arraySize = 0;            // ordinates that precipitation can hold
    double* precipitation = nullptr;  // out: mm per interval
};
// ordinates receives the count of ordinates written.
void StandardProjectStorm(const StandardProjectStormRequest& request, int32_t& ordinates,
                          int32_t& code, TextField message);

// A storm from cumulative depths for the standard durations 5 min, 15 min, 1, 2, 3, 6, 12 h,
// 1, 2, 4, 7 and 10 days (the first depthCount of them), arranged around peakPercent of its
// duration.
struct FrequencyStormRequest {
    int32_t interval = 0;            // min
    int32_t returnPeriod = 0;        // years; 2, 5 or 10 turn partial-duration depths annual
    double area = 0.0;               // storm area, km2
    int32_t depthCount = 0;
    const double* depths = nullptr;  // cumulative depths, mm
    int32_t peakPercent = 0;         // position of the peak, percent of the duration
    int32_t arraySize = 0;           // ordinates that precipitation can hold
    double* precipitation = nullptr; // out: mm per interval
};
void FreqBasedHypStorm1(const FrequencyStormRequest& request, int32_t& ordinates, int32_t& code,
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
