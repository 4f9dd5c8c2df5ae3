// Collector, subcollector and main channels of the kinematic-wave runoff transform.
#pragma once

#include "libHydro/HydroFrame.h"
#include "libHydro/KinematicWave.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace hydro {

// The channels of one subbasin (components 3 to componentCount of the parameter table) and
// what routing them adds to the transform's volume accounts (m3, whole subbasin).
struct KWaveChannels {
    double timeStep = 0.0; // s
    double area = 0.0;     // subbasin area, km2
    int32_t componentCount = 0;
    double* table = nullptr;
    std::string_view shapes; // 4 characters per component
    int32_t routeUpstream = 0;
    const double* upstream = nullptr; // count values at timeStep
    const int32_t* profileCounts = nullptr;
    int32_t keepGrid = 0;
    const double* startProfiles = nullptr; // components by points, component-fastest
    double* endProfiles = nullptr;
    int32_t count = 0;        // N, points of upstream and outflow
    double* outflow = nullptr; // count values
    double endTime = 0.0;
    double profileTime = 0.0;
    // Eight-point main channel for Muskingum-Cunge routing.
    const double* stations = nullptr;
    const double* elevations = nullptr;
    const double* manningN = nullptr;
    // Accumulated by the routing.
    double initialStorage = 0.0;
    double finalStorage = 0.0;
    double inflowVolume = 0.0;
};

// Every channel by the kinematic-wave router. The plane outflow arrives as a cumulative depth
// per metre of the first channel at variable steps. Message 1 (nothing flows) is a warning.
void KWaveCollectorRouteKWave(KWaveChannels& channels, double lateralEnd,
                              std::vector<double> lateral, std::vector<double> lateralSteps,
                              int32_t& messageNumber, TextField message);

// Every channel by Muskingum-Cunge. The plane outflow arrives as a flow per metre of the first
// channel at variable steps.
void KWaveCollectorRouteMCunge(KWaveChannels& channels, KWaveSeries planeFlow,
                               int32_t& messageNumber, TextField message);

} // namespace hydro
