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

// Coefficients of the flow law Q = alpha * A^m of a channel ("TRAP", "DEEP", "CIRC"; any other
// shape is a trapezoid). Failed checks set message 15.
void KWaveAlphaM(const double& slope, const double& manningN, std::string_view shape,
                 const double& widthOrDiameter, const double& sideSlope, double& alpha,
                 double& m, int32_t& messageNumber, TextField message);

// Node spacing (written to row 12 of the component), node count and time step of a channel
// from the inflow it will carry; alpha and m are read from rows 9 and 10.
void KWaveFlowGrid(const double& timeStep, KWaveSeries lateral, const double& lateralEnd,
                   KWaveSeries upstream, const double& upstreamVolume,
                   const double* startProfile, const int32_t& profilePoints,
                   const int32_t& keepGrid, double* table, const int32_t& component,
                   double& gridTimeStep, int32_t& nodes, int32_t& messageNumber,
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

// Explicit finite-difference kinematic-wave routing of one plane (per metre of width) or
// channel on nodes equally spaced over length L, with a time step that follows the flow.
// lateral is a cumulative series, read only when lateralEnd > 0; with followUpstream 0 the
// upstream node keeps the first upstream value. Messages 2 to 5 are warnings, 11 and 14 errors.
void KWaveFiniteDiffRouter(double maxStep, int32_t nodes, double* outflow, double* outSteps,
                           int32_t capacity, KWaveSeries lateral, KWaveSeries upstream,
                           double endTime, double lateralEnd, int32_t followUpstream,
                           double alpha, double m, double length, int32_t profilePoints,
                           const double* startProfile, double* endProfile, double profileTime,
                           KWaveRouterResult& result, int32_t& messageNumber, TextField message);

// The water held by an element when the router starts it from this profile and upstream flow:
// the same node values and the same trapezoid sum as the router's final storage.
double kwaveStartStorage(int32_t nodes, double upstreamFlow, int32_t profilePoints,
                         const double* startProfile, double alpha, double m, double length);

} // namespace hydro
