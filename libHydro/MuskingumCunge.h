// Variable-parameter Muskingum-Cunge routing of prismatic, circular and eight-point reaches.
#pragma once

#include "libHydro/HydroFrame.h"

#include <cstdint>
#include <string_view>

namespace hydro {

// The routing asks for (count - 1) * interval / dt + 1 computation steps; beyond this many it
// reports an error instead of asking for work arrays of unbounded length.
inline constexpr int64_t kMaxMuskingumCungeSteps = 5000000;

// Resamples a regular series from one interval to another (same unit) by straight lines; the
// last new value is always the last old one.
void ChangeTimeInterval(const double& oldInterval, const double& newInterval,
                        const int32_t& oldCount, const int32_t& newCount, const double* in,
                        double* out);

// Routes upstream inflow plus lateral inflow per metre of reach through a trapezoid (or a
// circle when the shape text is "CIRC"). The profiles hold profilePoints flows from the
// upstream end to the outlet; with the profile-spacing flag the grid has profilePoints - 1
// reaches.
void RouteMuskingumCungePrism(const int32_t& interval, const double& length, const double& slope,
                              const double& manningN, std::string_view shape,
                              const double& widthOrDiameter, const double& sideSlope,
                              const int32_t& profilePoints, const int32_t& useProfileSpacing,
                              const double* startProfile, double* endProfile,
                              const int32_t& count, const double* upstream,
                              const double* lateral, double* outflow, double& timeStep,
                              double& distanceStep, double& peak, double& peakTime,
                              double& maxCelerity, double& startStorage, double& endStorage,
                              double& inflowVolume, double& outflowVolume, int32_t& code,
                              TextField message);

// The same for a reach described by an eight-point cross-section.
void RouteMuskingumCunge8Point(const int32_t& interval, const double& length,
                               const double& slope, const double* x, const double* z,
                               const double* n, const int32_t& profilePoints,
                               const int32_t& useProfileSpacing, const double* startProfile,
                               double* endProfile, const int32_t& count,
                               const double* upstream, const double* lateral, double* outflow,
                               double& timeStep, double& distanceStep, double& peak,
                               double& peakTime, double& maxCelerity, double& startStorage,
                               double& endStorage, double& inflowVolume, double& outflowVolume,
                               int32_t& code, TextField message);

// The four Muskingum-Cunge coefficients for a Courant number C and a cell Reynolds number D;
// a negative c2 is split between c1 and c3, so c1 + c2 + c3 is always one.
struct MuskingumCungeCoefficients {
    double c1, c2, c3, c4;
};
MuskingumCungeCoefficients muskingumCungeCoefficients(double courant, double reynolds);

} // namespace hydro

extern "C" void changetimeinterval_(const double* oldInterval, const double* newInterval,
                                    const int32_t* oldCount, const int32_t* newCount,
                                    const double* in, double* out);
