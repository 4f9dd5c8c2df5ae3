// Convolution of precipitation excess with a unit graph, one block at a time with a carry-over.
#pragma once

#include "libHydro/HydroFrame.h"

#include <cstdint>

namespace hydro {

// n ordinates U (m3/s per mm; U[0] is the response at lag zero), carry-in C and carry-out D
// of n values each, m excess values E (mm per interval), runoff R of capacity r (at least
// m + 1). R[0] is the flow at the start of the block, R[k] the flow at the end of excess
// interval k. D[0] equals R[m] without the lag-zero share of the next block's first excess;
// D[k] is what this block and the older carry add k intervals later. An undefined excess (or
// ordinate) makes every runoff and carry value it reaches undefined. C and D may be the same
// array only when the caller no longer needs C.
struct ConvolutionBlock {
    int32_t n = 0;             // unit graph ordinates, and values of each carry
    const double* U = nullptr; // unit graph, m3/s per mm
    const double* C = nullptr; // carry-in, m3/s
    double* D = nullptr;       // out: carry-out, m3/s
    int32_t m = 0;             // excess values
    const double* E = nullptr; // excess, mm per interval
    int32_t r = 0;             // capacity of the runoff array
    double* R = nullptr;       // out: runoff, m3/s
};
void ConvoluteUnitgraph2(const ConvolutionBlock& block, int32_t& code, TextField message);

} // namespace hydro

extern "C" void convoluteunitgraph2_(const int32_t* n, const double* U, const double* C,
                                     double* D, const int32_t* m, const double* E,
                                     const int32_t* r, double* R, int32_t* code, char* message,
                                     int32_t messageLength);
