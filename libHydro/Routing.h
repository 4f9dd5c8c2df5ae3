// Muskingum and Modified Puls routing, reservoir capacity and recession baseflow.
#pragma once

#include "libHydro/HydroFrame.h"

#include <cstdint>

namespace hydro {

// Flows in m3/s, storages in m3, interval in minutes, K in hours. Routing state travels in
// the per-subreach start/end outflow arrays that the caller keeps from block to block. The
// outflow array may be the inflow array: the inflow is copied into it first.

// A series routed through the equal subreaches of a reach. The arrays belong to the caller.
struct SubreachRun {
    int32_t interval = 0;                 // min
    int32_t subreaches = 0;
    const double* startOutflow = nullptr; // outflow of each subreach at the start, m3/s
    double* endOutflow = nullptr;         // out: outflow of each subreach at the end, m3/s
    int32_t count = 0;
    const double* inflow = nullptr;       // m3/s
    double* outflow = nullptr;            // out: m3/s
};

// The reach's Muskingum parameters; each subreach has K / subreaches.
struct MuskingumParameters {
    double k = 0.0; // travel time, h
    double x = 0.0; // weight of the inflow, 0 to 0.5
};
void RouteMuskingum(const MuskingumParameters& parameters, const SubreachRun& run,
                    int32_t& code, TextField message);

// A storage-outflow table. The arrays belong to the caller.
struct StorageOutflowTable {
    int32_t size = 0;                // rows
    const double* storage = nullptr; // m3
    const double* outflow = nullptr; // m3/s
};

// Modified Puls (storage indication) through subreaches that share the reach's
// storage-outflow table.
void RoutePulsChannel(const StorageOutflowTable& table, const SubreachRun& run, int32_t& code,
                      TextField message);

// A reservoir, its storage-outflow table and the series routed through it.
struct PulsReservoirRequest {
    int32_t interval = 0;                 // min
    int32_t tableSize = 0;                // rows of the storage-outflow table
    const double* storage = nullptr;      // table storages, m3
    const double* outflowTable = nullptr; // table outflows, m3/s
    double startStorage = 0.0;            // m3
    int32_t count = 0;
    const double* inflow = nullptr;       // m3/s
    double* outflow = nullptr;            // out: m3/s
    double* storageSeries = nullptr;      // out: storage at each ordinate, m3
};

// Modified Puls through one reservoir from a start storage.
void RoutePulsReservoir(const PulsReservoirRequest& request, int32_t& code, TextField message);

// Elevation-area to elevation-storage by the conic (frustum) formula.
void ReservoirCapacity(const int32_t& points, const double* elevation, const double* area,
                       double* capacity, int32_t& code, TextField message);

// Recession baseflow; once the total flow falls below a threshold (a fixed flow, or
// ratioToPeak x the peak when the ratio is above 0) the total itself recedes. peakFlow is
// kept by the caller from block to block (0 at the start).
// endBaseflow is the baseflow at the last ordinate.
struct RecessionBaseflowRequest {
    int32_t interval = 0;                 // min
    double recessionBase = 0.0;           // the flow falls by this factor per day
    double startBaseflow = 0.0;           // m3/s
    double ratioToPeak = 0.0;             // threshold as a share of the peak (0: fixed)
    double thresholdFlow = 0.0;           // fixed threshold, m3/s
    int32_t count = 0;
    const double* directRunoff = nullptr; // m3/s
    double* baseflow = nullptr;           // out: m3/s
    double* totalFlow = nullptr;          // out: m3/s
};
void BaseflowQOR1(const RecessionBaseflowRequest& request, double& peakFlow,
                  double& endBaseflow);

} // namespace hydro

extern "C" {
void routemuskingum_(const int32_t* interval, const double* k, const double* x,
                     const int32_t* subreaches, const double* startOutflow, double* endOutflow,
                     const int32_t* count, const double* inflow, double* outflow, int32_t* code,
                     char* message, int32_t messageLength);
void routepulschannel_(const int32_t* interval, const int32_t* tableSize, const double* storage,
                       const double* outflowTable, const int32_t* subreaches,
                       const double* startOutflow, double* endOutflow, const int32_t* count,
                       const double* inflow, double* outflow, int32_t* code, char* message,
                       int32_t messageLength);
void routepulsreservoir_(const int32_t* interval, const int32_t* tableSize,
                         const double* storage, const double* outflowTable,
                         const double* startStorage, const int32_t* count, const double* inflow,
                         double* outflow, double* storageSeries, int32_t* code, char* message,
                         int32_t messageLength);
void reservoircapacity_(const int32_t* points, const double* elevation, const double* area,
                        double* capacity, int32_t* code, char* message, int32_t messageLength);
void baseflowqor1_(const int32_t* interval, const double* recessionBase,
                   const double* startBaseflow, double* endBaseflow, const double* ratioToPeak,
                   double* peakFlow, const double* thresholdFlow, const int32_t* count,
                   const double* directRunoff, double* baseflow, double* totalFlow);
}
