// Irregular-to-regular time-series conversion and the great-circle distance.
#pragma once

#include "libHydro/HydroFrame.h"

#include <cstdint>
#include <string_view>

namespace hydro {

// Values at times (minutes after the start of baseDay) to arraySize values every interval
// minutes from (startDay - baseDay) x 1440 + startMinute, by data type: "INST-VAL" and
// "INST-CUM" interpolate in time, "PER-CUM" spreads amounts over their periods, "PER-AVER"
// averages over time. The type is a blank-padded text.
void IrregularToRegular(std::string_view dataType, const int32_t& baseDay, const int32_t& count,
                        const int32_t* times, const double* values, const int32_t& interval,
                        const int32_t& startDay, const int32_t& startMinute,
                        const int32_t& arraySize, int32_t& ordinates, double* regular,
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
