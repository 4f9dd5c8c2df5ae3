// Loss-rate routines: precipitation per interval (mm) to precipitation excess (mm).
#pragma once

#include "libHydro/HydroFrame.h"

#include <cstdint>

namespace hydro {

// The loss state travels in In/Out pairs: the caller passes one call's Out as the next call's
// In. Undefined precipitation gives undefined excess and leaves the state as it was. The
// precipitation and excess arrays must be distinct.

// Green and Ampt infiltration; a moisture deficit not above 0 falls back to initial and
// constant loss with the conductivity as the rate (infiltrationOut is then not written).
struct GreenAmptRequest {
    int32_t interval = 0;              // min
    double initialLossIn = 0.0;        // initial loss still to be satisfied, mm
    double moistureDeficit = 0.0;      // volume fraction
    double suction = 0.0;              // wetting-front suction, mm
    double conductivity = 0.0;         // saturated hydraulic conductivity, mm/h
    double infiltrationIn = 0.0;       // cumulative infiltration so far, mm
    double imperviousRatio = 0.0;      // 0 to 1
    int32_t count = 0;
    const double* precipitation = nullptr; // mm per interval
    double* excess = nullptr;              // out: mm per interval
};
// The loss state after the block; a field the routine does not reach keeps its value.
struct GreenAmptState {
    double initialLossOut = 0.0;  // mm
    double infiltrationOut = 0.0; // mm
};
void LossGreenAmpt(const GreenAmptRequest& request, GreenAmptState& after, int32_t& code,
                   TextField message);

// Initial loss, then a constant loss rate; initialLossOut is what is left of the initial
// loss after the block, mm.
struct InitialConstantRequest {
    int32_t interval = 0;                  // min
    double initialLossIn = 0.0;            // initial loss still to be satisfied, mm
    double constantRate = 0.0;             // mm/h
    double imperviousRatio = 0.0;          // 0 to 1
    int32_t count = 0;
    const double* precipitation = nullptr; // mm per interval
    double* excess = nullptr;              // out: mm per interval
};
void LossInitialConstant(const InitialConstantRequest& request, double& initialLossOut,
                         int32_t& code, TextField message);

// SCS curve number on the cumulative precipitation; cumulativePrecipOut is the cumulative
// precipitation after the block, mm.
struct SCSCurveNumberRequest {
    double curveNumber = 0.0;              // 0 (excluded) to 100
    double initialAbstraction = 0.0;       // mm
    double cumulativePrecipIn = 0.0;       // precipitation before the block, mm
    double imperviousRatio = 0.0;          // 0 to 1
    int32_t count = 0;
    const double* precipitation = nullptr; // mm per interval
    double* excess = nullptr;              // out: mm per interval
};
void LossSCSCurveNumber(const SCSCurveNumberRequest& request, double& cumulativePrecipOut,
                        int32_t& code, TextField message);

// excess = (1 - ratio) excess + ratio precipitation for every defined ordinate.
void ImperviousAreaExcess(const double& imperviousRatio, const int32_t& count,
                          const double* precipitation, double* excess, int32_t& code,
                          TextField message);

} // namespace hydro

extern "C" {
void lossgreenampt_(const int32_t* interval, const double* initialLossIn, double* initialLossOut,
                    const double* moistureDeficit, const double* suction,
                    const double* conductivity, const double* infiltrationIn,
                    double* infiltrationOut, const double* imperviousRatio, const int32_t* count,
                    const double* precipitation, double* excess, int32_t* code, char* message,
                    int32_t messageLength);
void lossinitialconstant_(const int32_t* interval, const double* initialLossIn,
                          double* initialLossOut, const double* constantRate,
                          const double* imperviousRatio, const int32_t* count,
                          const double* precipitation, double* excess, int32_t* code,
                          char* message, int32_t messageLength);
void lossscscurvenumber_(const double* curveNumber, const double* initialAbstraction,
                         const double* cumulativePrecipIn, double* cumulativePrecipOut,
                         const double* imperviousRatio, const int32_t* count,
                         const double* precipitation, double* excess, int32_t* code,
                         char* message, int32_t messageLength);
}
