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
void LossGreenAmpt(const int32_t& interval, const double& initialLossIn, double& initialLossOut,
                   const double& moistureDeficit, const double& suction,
                   const double& conductivity, const double& infiltrationIn,
                   double& infiltrationOut, const double& imperviousRatio, const int32_t& count,
                   const double* precipitation, double* excess, int32_t& code,
                   TextField message);

void LossInitialConstant(const int32_t& interval, const double& initialLossIn,
                         double& initialLossOut, const double& constantRate,
                         const double& imperviousRatio, const int32_t& count,
                         const double* precipitation, double* excess, int32_t& code,
                         TextField message);

void LossSCSCurveNumber(const double& curveNumber, const double& initialAbstraction,
                        const double& cumulativePrecipIn, double& cumulativePrecipOut,
                        const double& imperviousRatio, const int32_t& count,
                        const double* precipitation, double* excess, int32_t& code,
                        TextField message);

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
