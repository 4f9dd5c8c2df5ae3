// Muskingum and Modified Puls routing, reservoir capacity and recession baseflow.
#pragma once

#include "libHydro/HydroFrame.h"

#include <cstdint>

namespace hydro {

// Flows in m3/s, storages in m3, interval in minutes, K in hours. Routing state travels in
// the per-subreach start/end outflow arrays that the caller keeps from block to block. The
// outflow array may be the inflow array: the inflow is copied into it first.

void RouteMuskingum(const int32_t& interval, const double& k, const double& x,
                    const int32_t& subreaches, const double* startOutflow, double* endOutflow,
                    const int32_t& count, const double* inflow, double* outflow, int32_t& code,
                    TextField message);

// Modified Puls (storage indication) through subreaches that share the reach's
// storage-outflow table.
void RoutePulsChannel(const int32_t& interval, const int32_t& tableSize, const double* storage,
                      const double* outflowTable, const int32_t& subreaches,
                      const double* startOutflow, double* endOutflow, const int32_t& count,
                      const double* inflow, double* outflow, int32_t& code, TextField message);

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
void BaseflowQOR1(const int32_t& interval, const double& recessionBase,
                  const double& startBaseflow, double& endBaseflow, const double& ratioToPeak,
                  double& peakFlow, const double& thresholdFlow, const int32_t& count,
                  const double* directRunoff, double* baseflow, double* totalFlow);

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
