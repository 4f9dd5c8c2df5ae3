// Normal depth, flow area, top width and wave celerity of prismatic, circular and eight-point channels.
#pragma once

#include "libHydro/HydroFrame.h"

#include <cstdint>

namespace hydro {

// All depths from Manning's equation, Q = K * sqrt(S), K = A * R^(2/3) / n, in metres and
// cubic metres per second. A starting depth that is not positive asks for the routine's own
// first estimate. Outputs are undefined after a failed check (severity 4).

// The depth, flow area, top width and wave celerity at normal flow.
struct ChannelDepthResult {
    double depth = 0.0;    // m
    double area = 0.0;     // m2
    double topWidth = 0.0; // m
    double celerity = 0.0; // m/s
};

// Trapezoid of bottom width b and side slope z (horizontal per vertical); b = 0 is a
// triangle, z = 0 a rectangle.
struct PrismDepthRequest {
    double slope = 0.0;       // bed slope, m/m
    double manningN = 0.0;    // Manning's n
    double bottomWidth = 0.0; // m
    double sideSlope = 0.0;   // horizontal per vertical
    double flow = 0.0;        // m3/s
    double startDepth = 0.0;  // first estimate, m (not above 0: the routine's own)
};
void ChannelDepthPrism(const PrismDepthRequest& request, ChannelDepthResult& result,
                       int32_t& code, TextField message);

// Circular conduit of diameter D, with the flow law Q = a * A^1.25.
struct CircleDepthRequest {
    double slope = 0.0;    // bed slope, m/m
    double manningN = 0.0; // Manning's n
    double diameter = 0.0; // m
    double flow = 0.0;     // m3/s
};
void ChannelDepthCircle(const CircleDepthRequest& request, ChannelDepthResult& result,
                        int32_t& code, TextField message);

// An eight-point section: stations x, elevations z and Manning's n of the left overbank,
// main channel and right overbank. The arrays belong to the caller.
struct EightPointSection {
    const double* x = nullptr; // 8 stations, m
    const double* z = nullptr; // 8 elevations, m
    const double* n = nullptr; // 3 values of Manning's n
};

// Area, conveyance and top width of a section at one water surface elevation.
struct SectionConveyance {
    double area = 0.0;       // m2
    double conveyance = 0.0; // K of Q = K * sqrt(S), m3/s
    double topWidth = 0.0;   // m
};
void Conveyance8Point(const double& elevation, const EightPointSection& section,
                      SectionConveyance& result, int32_t& code, TextField message);

// Normal depth above the section's lowest point, by secant steps on the conveyance.
struct EightPointDepthRequest {
    double slope = 0.0;        // bed slope, m/m
    EightPointSection section;
    double flow = 0.0;         // m3/s
    double startDepth = 0.0;   // first estimate, m (not above 0: the routine's own)
};
void ChannelDepth8Point(const EightPointDepthRequest& request, ChannelDepthResult& result,
                        int32_t& code, TextField message);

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
