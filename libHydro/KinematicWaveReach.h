// Kinematic-wave routing of a reach: inflow and lateral inflow through a prismatic channel.
#pragma once

#include "libHydro/HydroFrame.h"

#include <cstdint>
#include <string_view>

namespace hydro {

// A reach for kinematic-wave routing, its series and its flow profiles. The arrays belong to
// the caller; the flow profile (profilePoints flows, upstream end first) carries the
// channel's state from one compute to the next.
struct KWaveReachRequest {
    int32_t interval = 0;         // interval of every series, min
    double length = 0.0;          // m
    double slope = 0.0;           // m/m
    double manningN = 0.0;
    std::string_view shape;       // "TRAP", "DEEP" or "CIRC"
    double widthOrDiameter = 0.0; // bottom width or diameter, m
    double sideSlope = 0.0;       // horizontal per vertical
    int32_t minIncrements = 0;    // fewest distance steps
    int32_t profilePoints = 1;
    int32_t keepGrid = 0;         // 1: the grid has profilePoints - 1 distance steps
    const double* startProfile = nullptr; // m3/s
    double* endProfile = nullptr;         // out: m3/s
    int32_t count = 0;                    // ordinates of inflow, lateral and outflow
    const double* inflow = nullptr;       // m3/s
    const double* lateral = nullptr;      // lateral inflow per metre, m2/s
    double* outflow = nullptr;            // out: m3/s
};

// What the routing returns besides its outflow and end profile; each field is written only
// when the routing gets as far as computing it. Storages and volumes balance: inflow + start
// storage = outflow + end storage, up to the scheme.
struct KWaveReachResult {
    double minStep = 0.0;       // smallest time step, s
    double distanceStep = 0.0;  // m
    double peak = 0.0;          // peak outflow, m3/s
    double peakTime = 0.0;      // min after the start
    double maxCelerity = 0.0;   // m/s
    double startStorage = 0.0;  // m3
    double endStorage = 0.0;    // m3
    double inflowVolume = 0.0;  // m3
    double outflowVolume = 0.0; // m3
};

// Routes inflow and lateral inflow through a prismatic channel by the kinematic wave.
void RouteKinematicWave(const KWaveReachRequest& request, KWaveReachResult& result,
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
