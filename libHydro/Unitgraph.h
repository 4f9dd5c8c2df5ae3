// Unit graphs: Clark, Snyder (a fitted Clark graph) and SCS, their sizes and time-area curve.
#pragma once

#include "libHydro/HydroFrame.h"

#include <cstdint>
#include <string_view>

namespace hydro {

// A unit graph holds flows (m3/s per mm) at the end of each interval for 1 mm of excess over
// the area in the first interval; every builder scales it to exactly that volume. Interval
// in minutes, times in hours, area in km2. Shape 1 is the built-in time-area curve; a shape
// not above 0 takes the caller's table of cumulative areas.

// The basin a graph is built for and the caller's array it is written to; every builder
// also returns the number of ordinates it wrote.
struct UnitGraphTarget {
    int32_t interval = 0;        // min
    double area = 0.0;           // km2
    int32_t arraySize = 0;       // ordinates the array holds
    double* unitGraph = nullptr; // out: m3/s per mm
};

// The time-area curve of a Clark graph.
struct TimeAreaCurve {
    int32_t shape = 1;             // 1: the built-in curve; not above 0: the table
    int32_t tableSize = 0;         // values in the table
    const double* table = nullptr; // cumulative areas at equal steps of time, any unit
};

struct ClarkParameters {
    double tc = 0.0;      // time of concentration, h
    double storage = 0.0; // storage coefficient, h
};

struct SnyderCoefficients {
    double lag = 0.0;     // Snyder lag, h
    double peaking = 0.0; // peaking coefficient Cp
};

void UnitgraphClark(const ClarkParameters& clark, const TimeAreaCurve& curve,
                    const UnitGraphTarget& target, int32_t& ordinates, int32_t& code,
                    TextField message);

// fitted: the Clark parameters of the graph returned (not written when Cp is not above 0).
void UnitgraphSnyder(const SnyderCoefficients& snyder, const TimeAreaCurve& curve,
                     const UnitGraphTarget& target, int32_t& ordinates, ClarkParameters& fitted,
                     int32_t& code, TextField message);

// Snyder lag (hours) and peaking coefficient of a unit graph.
void SnyderParameters(const int32_t& interval, const double& area, const int32_t& ordinates,
                      const double* unitGraph, double& lagOut, double& peakingOut,
                      int32_t& code, TextField message);

// lag in hours.
void UnitgraphSCS(const double& lag, const UnitGraphTarget& target, int32_t& ordinates,
                  int32_t& code, TextField message);

// Ordinates to reserve for a unit graph of type "CLARK", "SNYDER" or "SCS" (blank-padded).
// p1: time of concentration or lag; p2: storage or peaking coefficient.
void UnitgraphSize(const int32_t& interval, std::string_view type, const double& p1,
                   const double& p2, int32_t& size, int32_t& code, TextField message);

// Cumulative fraction of the area contributing after t (a fraction of the time of
// concentration).
void SynTimeAccumBasinArea(const int32_t& shape, const double& t, double& area, int32_t& code,
                           TextField message);

} // namespace hydro

extern "C" {
void unitgraphclark_(const int32_t* interval, const double* tc, const double* storage,
                     const double* area, const int32_t* shape, const int32_t* tableSize,
                     const double* table, const int32_t* arraySize, int32_t* ordinates,
                     double* unitGraph, int32_t* code, char* message, int32_t messageLength);
void unitgraphsnyder_(const int32_t* interval, const double* snyderLag,
                      const double* peakingCoefficient, const double* area, const int32_t* shape,
                      const int32_t* tableSize, const double* table, const int32_t* arraySize,
                      int32_t* ordinates, double* unitGraph, double* tcOut, double* storageOut,
                      int32_t* code, char* message, int32_t messageLength);
void unitgraphscs_(const int32_t* interval, const double* lag, const double* area,
                   const int32_t* arraySize, int32_t* ordinates, double* unitGraph,
                   int32_t* code, char* message, int32_t messageLength);
void unitgraphsize_(const int32_t* interval, const char* type, const double* p1,
                    const double* p2, int32_t* size, int32_t* code, char* message,
                    int32_t typeLength, int32_t messageLength);
}
