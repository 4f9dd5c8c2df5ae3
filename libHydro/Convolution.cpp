// Block convolution of excess with a unit graph, carrying the unfinished response onward.
#include "libHydro/Convolution.h"

#include <algorithm>
#include <vector>

namespace hydro {

namespace {

// Flow at 1-based time index i of the block: the carry, then the excess of this block in
// order, the lag-zero ordinate included (it holds part of the unit volume when not zero).
double runoffAt(int32_t i, int32_t n, const double* U, const double* C, int32_t m,
                const double* E) {
    double value = i <= n ? C[i - 1] : 0.0;
    const int32_t first = std::max(1, i - n + 1);
    const int32_t last = std::min(i, m);
    for (int32_t j = first; j <= last; ++j) {
        const double u = U[i - j];
        if (u == 0.0)
            continue; // no response at this lag, so an undefined excess does not reach it
        if (isUndefinedDbl(value) || isUndefinedDbl(E[j - 1]) || isUndefinedDbl(u))
            return kUndefined;
        value += u * E[j - 1];
    }
    return value;
}

} // namespace

void ConvoluteUnitgraph2(const ConvolutionBlock& block, int32_t& code, TextField message) {
    const int32_t n = block.n, m = block.m, r = block.r;
    const double *U = block.U, *C = block.C, *E = block.E;
    double *D = block.D, *R = block.R;
    code = 0;
    if (r < m + 1 || r < 1) {
        message.assign("Programmer Error: Runoff array is too small");
        if (r >= 1)
            R[0] = kUndefined;
        if (n >= 1)
            D[0] = kUndefined;
        EncodeErrorCode(routine::ConvoluteUnitgraph2, 11, kError, code);
        return;
    }
    // The carry-in is read after the carry-out is written, so keep a copy when they share.
    std::vector<double> carry;
    if (C == D && n > 0) {
        carry.assign(C, C + n);
        C = carry.data();
    }
    for (int32_t i = 1; i <= m + 1; ++i)
        R[i - 1] = runoffAt(i, n, U, C, m, E);
    // The lag-zero share of R[m] belongs to the next block's first excess, not to this one:
    // runoffAt(m + 1) has none, since this block has no excess m + 1.
    for (int32_t k = 1; k <= n; ++k)
        D[k - 1] = runoffAt(m + k, n, U, C, m, E);
}

} // namespace hydro

extern "C" void convoluteunitgraph2_(const int32_t* n, const double* U, const double* C,
                                     double* D, const int32_t* m, const double* E,
                                     const int32_t* r, double* R, int32_t* code, char* message,
                                     int32_t messageLength) {
    hydro::ConvoluteUnitgraph2({*n, U, C, D, *m, E, *r, R}, *code,
                               hydro::stubField(message, messageLength));
}
