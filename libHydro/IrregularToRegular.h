// Irregular-to-regular time-series conversion and the great-circle distance.
#pragma once

#include "libHydro/HydroFrame.h"

#include <cstdint>
#include <string_view>

namespace hydro {

// An irregular series and the regular one it becomes.
struct IrregularToRegularRequest {
    std::string_view dataType;      // "INST-VAL", "INST-CUM", "PER-CUM" or "PER-AVER", padded
    int32_t baseDay = 0;            // day number the times count from
    int32_t count = 0;
    const int32_t* times = nullptr; // minutes after the start of baseDay
    const double* values = nullptr;
    int32_t interval = 0;           // of the regular series, min
    int32_t startDay = 0;           // day number of the first regular value
    int32_t startMinute = 0;        // minute of that day
    int32_t arraySize = 0;          // values that regular can hold
    double* regular = nullptr;      // out: the regular values
};

// Values at times to arraySize values every interval minutes from (startDay - baseDay) x 1440
// + startMinute, by data type: "INST-VAL" and "INST-CUM" interpolate in time, "PER-CUM"
// spreads amounts over their periods, "PER-AVER" averages over time. ordinates receives the
// count written.
void IrregularToRegular(const IrregularToRegularRequest& request, int32_t& ordinates,
                        int32_t& code, TextField message);

// Great-circle distance (km, sphere of radius 6370 km) between two points given in radians.
void EarthDistance(const double& latitude1, const double& longitude1, const double& latitude2,
                   const double& longitude2, double& distance);

} // namespace hydro

extern "C" {
void irregulartoregular_(const char* dataType, const int32_t* baseDay, const int32_t* count,
                         const int32_t* times, const double* values, const int32_t* interval,
                         const int32_t* startDay, const int32_t* startMinute,
                         const int32_t* arraySize, int32_t* ordinates, double* regular,
                         int32_t* code, char* message, int32_t dataTypeLength,
                         int32_t messageLength);
void earthdistance_(const double* latitude1, const double* longitude1, const double* latitude2,
                    const double* longitude2, double* distance);
}
