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

// The series and grid of one Muskingum-Cunge routing, whatever the cross-section. The arrays
// belong to the caller.
struct MuskingumCungeRun {
    int32_t interval = 0;                 // interval of every series, min
    double length = 0.0;                  // reach length, m
    int32_t profilePoints = 1;            // points of the start and end profiles
    int32_t useProfileSpacing = 0;        // 1: the grid has profilePoints - 1 reaches
    const double* startProfile = nullptr; // flows from the upstream end to the outlet, m3/s
    double* endProfile = nullptr;         // out: the same points at the end, m3/s
    int32_t count = 0;                    // ordinates of upstream, lateral and outflow
    const double* upstream = nullptr;     // upstream inflow, m3/s
    const double* lateral = nullptr;      // lateral inflow per metre of reach, m3/s per m
    double* outflow = nullptr;            // out: outflow, m3/s
};

// What the routing returns besides its outflow and end profile. A field is written only when
// the routing gets as far as computing it (peakTime only when there is a peak above 0).
struct MuskingumCungeResult {
    double timeStep = 0.0;      // computational time step, s
    double distanceStep = 0.0;  // computational distance step, m
    double peak = 0.0;          // peak outflow, m3/s
    double peakTime = 0.0;      // time of the peak after the start, min
    double maxCelerity = 0.0;   // largest wave celerity met, m/s
    double startStorage = 0.0;  // water in the reach at the start, m3
    double endStorage = 0.0;    // water in the reach at the end, m3
    double inflowVolume = 0.0;  // upstream plus lateral inflow, m3
    double outflowVolume = 0.0; // outflow, m3
};

// A trapezoid (side slope 0: a rectangle), or a circle when the shape text starts "CIRC".
struct MuskingumCungePrismSection {
    double slope = 0.0;           // bed slope, m/m
    double manningN = 0.0;        // Manning's n
    std::string_view shape;       // "TRAP" or "CIRC"
    double widthOrDiameter = 0.0; // bottom width or diameter, m
    double sideSlope = 0.0;       // horizontal per vertical
};

// An eight-point cross-section: stations and elevations of 8 points and the n of the left
// overbank, the main channel and the right overbank.
struct MuskingumCungeEightPointSection {
    double slope = 0.0;         // bed slope, m/m
    const double* x = nullptr;  // stations, m
    const double* z = nullptr;  // elevations, m
    const double* n = nullptr;  // Manning's n, 3 values
};

// Routes upstream inflow plus lateral inflow per metre of reach through a trapezoid (or a
// circle). With the profile-spacing flag the grid has profilePoints - 1 reaches.
void RouteMuskingumCungePrism(const MuskingumCungePrismSection& section,
                              const MuskingumCungeRun& run, MuskingumCungeResult& result,
                              int32_t& code, TextField message);

// The same for a reach described by an eight-point cross-section.
void RouteMuskingumCunge8Point(const MuskingumCungeEightPointSection& section,
                               const MuskingumCungeRun& run, MuskingumCungeResult& result,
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
