// Kinematic-wave finite-difference router and its helpers: channel coefficients, grid, series readers.
#pragma once

#include "libHydro/HydroFrame.h"

#include <cstdint>
#include <string_view>

namespace hydro {

// Component parameter table of the kinematic-wave transform: 5 components by 16 rows, stored
// component-fastest; component and row are 1-based.
inline constexpr int kKWaveComponents = 5;
inline constexpr int kKWaveRows = 16;
inline double& kwaveParam(double* table, int component, int row)
{
    return table[(row - 1) * kKWaveComponents + (component - 1)];
}
inline double kwaveParam(const double* table, int component, int row)
{
    return table[(row - 1) * kKWaveComponents + (component - 1)];
}

// A series at variable time steps: steps[0] is 0, point k lies at the sum of steps[0..k].
struct KWaveSeries {
    const double* values = nullptr;
    const double* steps = nullptr;
    int32_t count = 0;
};

// Forward-only read position in a variable-step series: a 1-based point and its time.
struct KWaveCursor {
    int32_t index = 1;
    double time = 0.0;
};

// True when the first characters of a shape text name the given 4-character shape. Only the
// characters given are read; a text of 3 characters ("CIR") names its shape by that prefix.
bool kwaveShapeIs(std::string_view shape, std::string_view name);

// A kinematic-wave channel: "TRAP", "DEEP", "CIRC"; any other shape is a trapezoid.
struct KWaveChannel {
    double slope = 0.0;           // bed slope, m/m
    double manningN = 0.0;        // Manning's n
    std::string_view shape;       // 4 characters
    double widthOrDiameter = 0.0; // bottom width or diameter, m
    double sideSlope = 0.0;       // horizontal per vertical
};

// The flow law Q = alpha * A^m, Q in m3/s and A in m2.
struct KWaveFlowLaw {
    double alpha = 0.0;
    double m = 0.0;
};

// Coefficients of a channel's flow law. Failed checks set message 15 and leave the law as it
// was.
void KWaveAlphaM(const KWaveChannel& channel, KWaveFlowLaw& law, int32_t& messageNumber,
                 TextField message);

// The inflow a channel will carry, for the choice of its grid.
struct KWaveFlowGridRequest {
    double timeStep = 0.0;         // interval of the series, s
    KWaveSeries lateral;           // cumulative lateral inflow per metre of channel, m3 per m
    double lateralEnd = 0.0;       // time of the last lateral inflow, s
    KWaveSeries upstream;          // upstream inflow, m3/s
    double upstreamVolume = 0.0;   // m3
    const double* startProfile = nullptr; // starting flows, m3/s
    int32_t profilePoints = 1;
    int32_t keepGrid = 0;          // 1: the grid has profilePoints - 1 distance steps
    double* table = nullptr;       // in/out: the transform's component table
    int32_t component = 1;         // the channel's component of the table
};

// A channel's computation grid.
struct KWaveGrid {
    double timeStep = 0.0; // s
    int32_t nodes = 0;
};

// Node spacing (written to row 12 of the component), node count and time step of a channel
// from the inflow it will carry; alpha and m are read from rows 9 and 10. A fatal message
// leaves the grid as it was.
void KWaveFlowGrid(const KWaveFlowGridRequest& request, KWaveGrid& grid, int32_t& messageNumber,
                   TextField message);

// Value at time t of a series of instantaneous values (0 past its end); largest receives the
// largest value passed since the cursor, the value at t included.
double KWaveGetInstantValueAtTime(double t, KWaveSeries series, KWaveCursor& cursor,
                                  double& largest);
// Value at time t of a cumulative series (its last value past its end).
double KWaveGetCumulativeValueAtTime(double t, KWaveSeries series, KWaveCursor& cursor);

// Resamples a variable-step series onto count points at a constant interval; points not
// reached are 0.
void KWaveVariableToConstantInterval(const double& interval, const int32_t& capacity,
                                     KWaveSeries series, double* out);

// What the router returns besides its outflow series.
struct KWaveRouterResult {
    int32_t points = 0;       // outflow points written
    double peak = 0.0;        // peak outflow
    double peakTime = 0.0;    // minutes after the start
    double volume = 0.0;      // integral of the outflow
    double endStorage = 0.0;  // integral of the flow variable over the element at the end
    double minStep = 0.0;     // smallest time step used, s
    double maxCelerity = 0.0; // largest celerity met, m/s
};

// What the router is asked to route. The arrays belong to the caller.
struct KWaveRouterRequest {
    double maxStep = 0.0;        // largest and first trial time step, s
    int32_t nodes = 2;           // grid nodes, equally spaced, the outlet last
    double* outflow = nullptr;   // out: outflow at each point, m3/s (per metre of width on a plane)
    double* outSteps = nullptr;  // out: step before each point, s (the first is 0)
    int32_t capacity = 0;        // points that outflow and outSteps can hold
    KWaveSeries lateral;         // cumulative lateral inflow depth, m
    KWaveSeries upstream;        // upstream inflow, m3/s
    double endTime = 0.0;        // end of the routing, s
    double lateralEnd = 0.0;     // time of the last lateral inflow, s; 0: no lateral inflow
    int32_t followUpstream = 0;  // 0: the upstream node keeps the first upstream value
    double alpha = 0.0;          // flow law q = alpha y^m
    double m = 0.0;
    double length = 0.0;         // length of the plane or channel, m
    int32_t profilePoints = 1;   // points of the start and end profiles
    const double* startProfile = nullptr; // flows from the upstream end to the outlet, m3/s
    double* endProfile = nullptr;         // out: the same points at profileTime, m3/s
    double profileTime = 0.0;             // time of the end profile, s
};

// Explicit finite-difference kinematic-wave routing of one plane (per metre of width) or
// channel on nodes equally spaced over its length, with a time step that follows the flow.
// Messages 2 to 5 are warnings, 11 and 14 errors.
void KWaveFiniteDiffRouter(const KWaveRouterRequest& request, KWaveRouterResult& result,
                           int32_t& messageNumber, TextField message);

// The water held by an element when the router starts it from this profile and upstream flow:
// the same node values and the same trapezoid sum as the router's final storage.
double kwaveStartStorage(int32_t nodes, double upstreamFlow, int32_t profilePoints,
                         const double* startProfile, double alpha, double m, double length);

} // namespace hydro
