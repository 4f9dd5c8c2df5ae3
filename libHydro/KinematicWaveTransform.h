// Kinematic-wave runoff transform: overland flow planes draining into collector and main channels.
#pragma once

#include "libHydro/HydroFrame.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace hydro {

// A subbasin for the kinematic-wave transform: its planes and channels, their excess and
// the upstream inflow, and where the results go. The arrays belong to the caller.
struct KWaveTransformRequest {
    int32_t interval = 0;               // min
    double area = 0.0;                  // subbasin area, km2
    int32_t componentCount = 3;         // 2: planes only; 3 to 5: channels, the last the main one
    double* table = nullptr;            // in/out: the 5-by-16 component parameter table
    std::string_view shapes;            // 4 characters per component ("TRAP", "CIRC", "8PNT")
    int32_t muskingumCunge = 0;         // 1: the channels are routed by Muskingum-Cunge
    const double* stations = nullptr;   // eight-point main channel: 8 stations, m
    const double* elevations = nullptr; // 8 elevations, m
    const double* manningN = nullptr;   // n of left overbank, main channel, right overbank
    int32_t excessCount = 0;            // excess values, the first at the start
    const double* excess1 = nullptr;    // excess of plane 1, mm per interval
    const double* excess2 = nullptr;    // excess of plane 2, mm per interval
    double* weightedExcess = nullptr;   // out: area-weighted excess, mm per interval
    int32_t routeUpstream = 0;          // 1: the upstream inflow goes through the main channel
    double upstreamArea = 0.0;          // area upstream of the subbasin, km2
    const int32_t* profileCounts = nullptr; // points of each component's profiles, 5 values
    int32_t keepGrid = 0;               // 1: the profile counts are the node counts
    const double* startProfiles = nullptr;  // starting flows, m3/s, component-fastest
    double* endProfiles = nullptr;      // out: final flows, m3/s, the same layout
    int32_t count = 0;                  // ordinates of upstream and outflow
    const double* upstream = nullptr;   // upstream inflow, m3/s
    double* outflow = nullptr;          // out: outflow of the subbasin, m3/s
    double* summary = nullptr; // out: interval, peak (m3/s), its time (min), depth (mm)
    double* balance = nullptr; // out: inflow, excess, outflow, storage change (m3), error (%)
};

// Turns the rainfall excess of one or two overland flow planes (components 1 and 2 of the
// table) into the subbasin's direct runoff through up to three channels (components 3 to
// componentCount, the last the main channel), optionally carrying upstream inflow through the
// main channel. totalArea receives the subbasin area plus the upstream area when routing
// upstream (km2).
void KWaveRunoffTransform(const KWaveTransformRequest& request, double& totalArea,
                          int32_t& code, TextField message);

// Checks of the planes, their coefficients (rows 9, 10), grids (row 12) and the
// computational time step.
void KWaveRunoffGrid(double timeStep, double* table, int32_t excessCount, const double* excess1,
                     const double* excess2, const int32_t* profileCounts, int32_t keepGrid,
                     const double* startProfiles, int32_t& nodes1, int32_t& nodes2,
                     double& gridStep, int32_t& messageNumber, TextField message);

// Moves an outflow from its own times onto common times by straight lines (0 past its end),
// scaled so that its trapezoid volume on the common times is the given volume.
void KWaveMatchTime(const std::vector<double>& flow, const std::vector<double>& times,
                    const std::vector<double>& commonTimes, double volume,
                    std::vector<double>& result);

// Puts two plane outflows (values and step arrays) on one time base no finer than minStep;
// both flows are rewritten on the common steps, which replace both step arrays.
void KWaveCombineTime(double minStep, int32_t capacity, std::vector<double>& flow1,
                      std::vector<double>& steps1, std::vector<double>& flow2,
                      std::vector<double>& steps2, double volume1, double volume2,
                      int32_t& messageNumber, TextField message);

} // namespace hydro

extern "C" void kwaverunofftransform_(
    const int32_t* interval, const double* area, const int32_t* componentCount, double* table,
    const char* shapes, const int32_t* muskingumCunge, const double* stations,
    const double* elevations, const double* manningN, const int32_t* excessCount,
    const double* excess1, const double* excess2, double* weightedExcess,
    const int32_t* routeUpstream, const double* upstreamArea, double* totalArea,
    const int32_t* profileCounts, const int32_t* keepGrid, const double* startProfiles,
    double* endProfiles, const int32_t* count, const double* upstream, double* outflow,
    double* summary, double* balance, int32_t* code, char* message, int32_t shapesLength,
    int32_t messageLength);
