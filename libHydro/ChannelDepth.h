// Normal depth, flow area, top width and wave celerity of prismatic, circular and eight-point channels.
#pragma once

#include "libHydro/HydroFrame.h"

#include <cstdint>

namespace hydro {

// All depths from Manning's equation, Q = K * sqrt(S), K = A * R^(2/3) / n, in metres and
// cubic metres per second. A starting depth that is not positive asks for the routine's own
// first estimate. Outputs are undefined after a failed check (severity 4).

// Trapezoid of bottom width b and side slope z (horizontal per vertical); b = 0 is a
// triangle, z = 0 a rectangle.
void ChannelDepthPrism(const double& slope, const double& manningN, const double& bottomWidth,
                       const double& sideSlope, const double& flow, const double& startDepth,
                       double& depth, double& area, double& topWidth, double& celerity,
                       int32_t& code, TextField message);

// Circular conduit of diameter D, with the flow law Q = a * A^1.25.
void ChannelDepthCircle(const double& slope, const double& manningN, const double& diameter,
                        const double& flow, double& depth, double& area, double& topWidth,
                        double& celerity, int32_t& code, TextField message);

// Area, conveyance and top width of an eight-point section (stations x, elevations z, Manning's
// n of left overbank, main channel and right overbank) at water surface elevation h.
void Conveyance8Point(const double& elevation, const double* x, const double* z, const double* n,
                      double& area, double& conveyance, double& topWidth, int32_t& code,
                      TextField message);

// Normal depth above the section's lowest point, by secant steps on the conveyance.
void ChannelDepth8Point(const double& slope, const double* x, const double* z, const double* n,
                        const double& flow, const double& startDepth, double& depth,
                        double& area, double& topWidth, double& celerity, int32_t& code,
                        TextField message);

} // namespace hydro

extern "C" {
void channeldepthprism_(const double* slope, const double* manningN, const double* bottomWidth,
                        const double* sideSlope, const double* flow, const double* startDepth,
                        double* depth, double* area, double* topWidth, double* celerity,
                        int32_t* code, char* message, int32_t messageLength);
void channeldepthcircle_(const double* slope, const double* manningN, const double* diameter,
                         const double* flow, double* depth, double* area, double* topWidth,
                         double* celerity, int32_t* code, char* message, int32_t messageLength);
void channeldepth8point_(const double* slope, const double* x, const double* z, const double* n,
                         const double* flow, const double* startDepth, double* depth,
                         double* area, double* topWidth, double* celerity, int32_t* code,
                         char* message, int32_t messageLength);
}
