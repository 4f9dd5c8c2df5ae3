// Kinematic-wave runoff transform: overland flow planes draining into collector and main channels.
#pragma once

#include "libHydro/HydroFrame.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace hydro {

// Turns the rainfall excess of one or two overland flow planes (components 1 and 2 of the
// 5-by-16 parameter table) into the subbasin's direct runoff through up to three channels
// (components 3 to componentCount, the last the main channel), optionally carrying upstream
// inflow through the main channel. balance: upstream inflow, excess, outflow, change of
// storage (all m3 over the whole subbasin) and the percent error of those four.
void KWaveRunoffTransform(const int32_t& interval, const double& area,
                          const int32_t& componentCount, double* table, std::string_view shapes,
                          const int32_t& muskingumCunge, const double* stations,
                          const double* elevations, const double* manningN,
                          const int32_t& excessCount, const double* excess1,
                          const double* excess2, double* weightedExcess,
                          const int32_t& routeUpstream, const double& upstreamArea,
                          double& totalArea, const int32_t* profileCounts,
                          const int32_t& keepGrid, const double* startProfiles,
                          double* endProfiles, const int32_t& count, const double* upstream,
                          double* outflow, double* summary, double* balance, int32_t& code,
                          TextField message);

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
