// Kinematic-wave routing of a reach: inflow and lateral inflow through a prismatic channel.
#pragma once

#include "libHydro/HydroFrame.h"

#include <cstdint>
#include <string_view>

namespace hydro {

// Routes inflow (m3/s) and lateral inflow per metre (m2/s), count values at interval minutes,
// through a "TRAP", "DEEP" or "CIRC" channel; the flow profile (profilePoints flows, upstream
// end first) carries the channel's state from one compute to the next. Storages and volumes
// are in m3 and balance: inflow + start storage = outflow + end storage, up to the scheme.
void RouteKinematicWave(const int32_t& interval, const double& length, const double& slope,
                        const double& manningN, std::string_view shape,
                        const double& widthOrDiameter, const double& sideSlope,
                        const int32_t& minIncrements, const int32_t& profilePoints,
                        const int32_t& keepGrid, const double* startProfile, double* endProfile,
                        const int32_t& count, const double* inflow, const double* lateral,
                        double* outflow, double& minStep, double& distanceStep, double& peak,
                        double& peakTime, double& maxCelerity, double& startStorage,
                        double& endStorage, double& inflowVolume, double& outflowVolume,
                        int32_t& code, TextField message);

} // namespace hydro

extern "C" void routekinematicwave_(
    const int32_t* interval, const double* length, const double* slope, const double* manningN,
    const char* shape, const double* widthOrDiameter, const double* sideSlope,
    const int32_t* minIncrements, const int32_t* profilePoints, const int32_t* keepGrid,
    const double* startProfile, double* endProfile, const int32_t* count, const double* inflow,
    const double* lateral, double* outflow, double* minStep, double* distanceStep, double* peak,
    double* peakTime, double* maxCelerity, double* startStorage, double* endStorage,
    double* inflowVolume, double* outflowVolume, int32_t* code, char* message,
    int32_t shapeLength, int32_t messageLength);
