// Helpers shared by the store and the retrieval of regular time series: block layouts and words.
#pragma once

#include "QorLib42/KST/KstInternal.h"
#include "QorLib42/KST/KstTimeSeries.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace qor::kst::detail {

// Work arrays only grow: a vector is enlarged to n elements when it is smaller.
template <typename V> void growTo(std::vector<V> &v, std::int32_t n) {
    if (v.size() < static_cast<std::size_t>(n))
        v.resize(static_cast<std::size_t>(n));
}

// Data words of a block of n values in one of the four plain layouts.
inline std::int32_t tsDataWords(std::int32_t n, bool dbl, bool flags) {
    return n * (dbl ? 2 : 1) + (flags ? n : 0);
}

// Whether a stored block's counts agree with one another: it holds the values of its span
// (the writer always writes a whole block), and a plain block holds the data words of its
// layout. A block that fails is damaged: its values are neither returned nor merged.
inline bool tsBlockCountsAgree(std::int32_t values, std::int32_t span, std::int32_t scheme,
                               std::int32_t dataWords, bool dbl, bool flags) {
    return values == span && (scheme != 0 || dataWords == tsDataWords(values, dbl, flags));
}

// Word order of a double inside a file: the two words of a double were written by the file's
// machine, so in a file of the other byte order they come back exchanged.
inline double tsGetDouble(const std::int32_t* w, bool swap) {
    std::int32_t pair[2] = {w[swap ? 1 : 0], w[swap ? 0 : 1]};
    double d;
    std::memcpy(&d, pair, 8);
    return d;
}
inline void tsPutDouble(std::int32_t* w, double d, bool swap) {
    std::int32_t pair[2];
    std::memcpy(pair, &d, 8);
    w[0] = pair[swap ? 1 : 0];
    w[1] = pair[swap ? 0 : 1];
}
inline float tsWordFloat(std::int32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}
inline std::int32_t tsFloatWord(float f) {
    std::int32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}
// A single after a trip through a double, as a store takes its values: a signalling NaN comes
// back quiet. Compilers drop such a trip when they see it whole, so NaNs take it for real.
inline float tsThroughDouble(float f) {
    if (f == f)
        return f;
    volatile double d = f;
    return static_cast<float>(d);
}

// Copies count single-precision words as a trip through a double leaves them: a signalling
// NaN gets its quiet bit, every other value keeps its bits. Whole chunks of a fixed count
// go through one loop, which the compiler turns into vector instructions.
inline void tsQuietCopy(const void* from, void* to, std::int32_t count) {
    auto quiet = [](std::uint32_t w) {
        const std::uint32_t nan = static_cast<std::uint32_t>((w & 0x7f800000u) == 0x7f800000u) &
                                  static_cast<std::uint32_t>((w & 0x007fffffu) != 0);
        return w | (nan << 22);
    };
    constexpr std::int32_t kChunk = 64;
    const auto* in = static_cast<const unsigned char*>(from);
    auto* out = static_cast<unsigned char*>(to);
    std::int32_t k = 0;
    for (; k + kChunk <= count; k += kChunk) {
        std::uint32_t w[kChunk];
        std::memcpy(w, in + 4 * static_cast<std::size_t>(k), sizeof w);
        for (std::int32_t i = 0; i < kChunk; ++i)
            w[i] = quiet(w[i]);
        std::memcpy(out + 4 * static_cast<std::size_t>(k), w, sizeof w);
    }
    for (; k < count; ++k) {
        std::uint32_t w = 0;
        std::memcpy(&w, in + 4 * static_cast<std::size_t>(k), 4);
        w = quiet(w);
        std::memcpy(out + 4 * static_cast<std::size_t>(k), &w, 4);
    }
}

// One block's words in a given layout, read and written value by value.
struct TsLayout {
    std::int32_t n = 0;
    bool dbl = false;
    bool flags = false;
    bool swap = false;
    double value(const std::int32_t* w, std::int32_t i) const {
        if (dbl)
            return tsGetDouble(&w[2 * i], swap);
        return tsWordFloat(w[flags ? 2 * i : i]);
    }
    std::int32_t flag(const std::int32_t* w, std::int32_t i) const {
        if (!flags)
            return 0;
        return dbl ? w[2 * n + i] : w[2 * i + 1];
    }
    void setValue(std::int32_t* w, std::int32_t i, double v) const {
        if (dbl)
            tsPutDouble(&w[2 * i], v, swap);
        else
            w[flags ? 2 * i : i] = tsFloatWord(static_cast<float>(v));
    }
    void setFlag(std::int32_t* w, std::int32_t i, std::int32_t f) const {
        if (flags)
            (dbl ? w[2 * n + i] : w[2 * i + 1]) = f;
    }
    std::int32_t words() const { return tsDataWords(n, dbl, flags); }
};

inline void tsReverseBytes(std::int32_t* w, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        auto u = static_cast<std::uint32_t>(w[i]);
        u = (u >> 24) | ((u >> 8) & 0xff00u) | ((u << 8) & 0xff0000u) | (u << 24);
        w[i] = static_cast<std::int32_t>(u);
    }
}

// Byte k (1-based) of a byte string carried in words: the low byte of word 1 is byte 1.
inline unsigned tsByte(const std::int32_t* w, int k) {
    return (static_cast<std::uint32_t>(w[(k - 1) / 4]) >> (8 * ((k - 1) % 4))) & 0xffu;
}
inline void tsSetByte(std::int32_t* w, int k, unsigned b) {
    auto u = static_cast<std::uint32_t>(w[(k - 1) / 4]);
    const int sh = 8 * ((k - 1) % 4);
    u = (u & ~(0xffu << sh)) | ((b & 0xffu) << sh);
    w[(k - 1) / 4] = static_cast<std::int32_t>(u);
}

// A compression header and the code streams of the delta and significant-digit schemes are byte
// strings in the order in which the writing machine laid them down, while the record layer
// reverses every word of a file of the other byte order. These put such a file's bytes back in
// place after reading, and lay them down the same way before writing. The base inside the header
// (bytes 16 to 19) is a real in the writing machine's order, and the plain reals of the repeat
// scheme are whole words that the record layer already handles.
inline void tsHeaderBase(std::int32_t* header, std::int32_t words) {
    if (words < 5)
        return;
    const unsigned b16 = tsByte(header, 16), b17 = tsByte(header, 17);
    tsSetByte(header, 16, tsByte(header, 19));
    tsSetByte(header, 17, tsByte(header, 18));
    tsSetByte(header, 18, b17);
    tsSetByte(header, 19, b16);
}
inline void tsCompressedFromFile(std::int32_t* header, std::int32_t nheader, std::int32_t* data,
                                 std::int32_t ndata, std::int32_t scheme) {
    tsReverseBytes(header, nheader);
    tsHeaderBase(header, nheader);
    if (scheme != 1)
        tsReverseBytes(data, ndata);
}
inline void tsCompressedToFile(std::int32_t* header, std::int32_t nheader, std::int32_t* data,
                               std::int32_t ndata, std::int32_t scheme) {
    tsHeaderBase(header, nheader);
    tsReverseBytes(header, nheader);
    if (scheme != 1)
        tsReverseBytes(data, ndata);
}

// Pathname limit of the time-series routines (the long-pathname setting).
inline std::int32_t tsPathLimit() { return S().maxPath; }

} // namespace qor::kst::detail
