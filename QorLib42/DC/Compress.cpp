// Compression of time-series blocks: header, repeat flags, deltas and significant digits.
#include "QorLib42/DC/Compress.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace qor::dc {

namespace {

// Word and byte access through memcpy: the arrays may be reals or words and may overlap.
std::uint32_t loadWord(const void *base, std::int64_t index) {
    std::uint32_t w;
    std::memcpy(&w, static_cast<const unsigned char *>(base) + 4 * index, 4);
    return w;
}

void storeWord(void *base, std::int64_t index, std::uint32_t w) {
    std::memcpy(static_cast<unsigned char *>(base) + 4 * index, &w, 4);
}

float loadReal(const void *base, std::int64_t index) {
    float x;
    std::memcpy(&x, static_cast<const unsigned char *>(base) + 4 * index, 4);
    return x;
}

void storeReal(void *base, std::int64_t index, float x) {
    std::memcpy(static_cast<unsigned char *>(base) + 4 * index, &x, 4);
}

// Byte pos (from 1) of a word array: the (pos-1) mod 4'th byte of the word value, low first.
unsigned getByte(const void *base, std::int64_t pos) {
    const std::uint32_t w = loadWord(base, (pos - 1) / 4);
    return (w >> (8 * ((pos - 1) % 4))) & 0xFFu;
}

void putByte(void *base, std::int64_t pos, unsigned byte) {
    const std::int64_t index = (pos - 1) / 4;
    const unsigned shift = 8 * static_cast<unsigned>((pos - 1) % 4);
    std::uint32_t w = loadWord(base, index);
    w = (w & ~(0xFFu << shift)) | ((byte & 0xFFu) << shift);
    storeWord(base, index, w);
}

std::uint32_t realBits(float x) {
    std::uint32_t u;
    std::memcpy(&u, &x, 4);
    return u;
}

float bitsReal(std::uint32_t u) {
    float x;
    std::memcpy(&x, &u, 4);
    return x;
}

void putInt32(void *base, std::int64_t pos, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        putByte(base, pos + k, (v >> (8 * k)) & 0xFFu);
}

std::uint32_t getInt32(const void *base, std::int64_t pos) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
        v |= static_cast<std::uint32_t>(getByte(base, pos + k)) << (8 * k);
    return v;
}

std::int64_t wordsFor(std::int64_t bytes) {
    return (bytes + 3) / 4;
}

bool isMissing(float v) {
    return v == KST_MISSING || v == MISSING2;
}

// Halves away from zero, as std::round, without the library call, which took much of the time
// of a compressed store. The sign of a zero result follows x, as std::round's does.
double roundHalfAway(double x) {
    // From 2^52 on every double is whole; NaN and infinities pass through as well.
    if (!(std::fabs(x) < 4503599627370496.0))
        return x;
    auto whole = static_cast<std::int64_t>(x);              // toward zero, exact here
    const double fraction = x - static_cast<double>(whole); // exact
    // Without branches: the fractions of a series are anyone's guess.
    whole +=
        static_cast<std::int64_t>(fraction >= 0.5) - static_cast<std::int64_t>(fraction <= -0.5);
    return std::copysign(static_cast<double>(whole), x);
}

// 10^p, the same double that pow gives, looked up for the exponents that precisions use: pow
// per value was a tenth of the time of a compressed store.
double powerOfTen(std::int32_t p) {
    constexpr std::int32_t lo = -64, hi = 64;
    static const auto table = [] {
        std::array<double, hi - lo + 1> powers{};
        for (std::int32_t e = lo; e <= hi; ++e)
            powers[static_cast<std::size_t>(e - lo)] = std::pow(10.0, static_cast<double>(e));
        return powers;
    }();
    if (p < lo || p > hi)
        return std::pow(10.0, static_cast<double>(p));
    return table[static_cast<std::size_t>(p - lo)];
}

// v / 10^p and c * 10^p, always through an exact power of ten so that decimal steps such as
// 0.01 come out as near as a double allows.
double scaleDown(double v, std::int32_t p) {
    return p <= 0 ? v * powerOfTen(-p) : v / powerOfTen(p);
}
double scaleUp(double c, std::int32_t p) {
    return p <= 0 ? c / powerOfTen(-p) : c * powerOfTen(p);
}

// A value rounded to a multiple of 10^p.
double roundToPrecision(double v, std::int32_t p) {
    return scaleUp(roundHalfAway(scaleDown(v, p)), p);
}

// scaleDown and scaleUp for one precision over many values: the power is looked up once.
struct Scale {
    bool multiplyDown; // p <= 0: down multiplies by 10^-p, up divides by it
    double power;
    explicit Scale(std::int32_t p) : multiplyDown(p <= 0), power(powerOfTen(p <= 0 ? -p : p)) {}
    double down(double v) const { return multiplyDown ? v * power : v / power; }
    double up(double c) const { return multiplyDown ? c / power : c * power; }
    double round(double v) const { return up(roundHalfAway(down(v))); }
};

// Scratch for the rounded values of a block, kept between calls.
std::vector<double> &roundedScratch() {
    thread_local std::vector<double> scratch;
    return scratch;
}

// Scratch for decoded values, kept between calls.
std::vector<float> &decodedScratch() {
    thread_local std::vector<float> scratch;
    return scratch;
}

// Code i of codes of SIZE bytes that start at the first byte: bytes are taken from word values,
// low byte first.
template <int SIZE> std::uint32_t wholeCode(const std::int32_t *codes, std::int32_t i) {
    if constexpr (std::endian::native == std::endian::little) {
        // Low byte first in a word is memory order here: a plain load of SIZE bytes.
        using Code = std::conditional_t<SIZE == 1, std::uint8_t,
                                        std::conditional_t<SIZE == 2, std::uint16_t, std::uint32_t>>;
        Code c;
        std::memcpy(&c, reinterpret_cast<const unsigned char *>(codes) + SIZE * i, SIZE);
        return c;
    } else {
        constexpr int perWord = 4 / SIZE;
        constexpr std::uint32_t mask = SIZE == 4 ? 0xFFFFFFFFu : (1u << (8 * SIZE)) - 1;
        return (loadWord(codes, i / perWord) >> (8 * SIZE * (i % perWord))) & mask;
    }
}

// Values of count codes of SIZE bytes from the first byte: the code times the precision's
// power of ten plus the base, the all-ones code missing.
template <int SIZE>
void decodeWholeCodes(const std::int32_t *codes, std::int32_t count, const Scale &scale,
                      double b, float *out) {
    constexpr std::uint32_t mask = SIZE == 4 ? 0xFFFFFFFFu : (1u << (8 * SIZE)) - 1;
    // Codes of one and two bytes convert as signed integers, which machines convert many at
    // a time; the value is the same.
    auto real = [](std::uint32_t c) {
        if constexpr (SIZE < 4)
            return static_cast<double>(static_cast<std::int32_t>(c));
        else
            return static_cast<double>(c);
    };
    // The missing mark where the code is all ones, chosen without a branch.
    auto pick = [](bool missing, float v) {
        const std::uint32_t all = 0u - static_cast<std::uint32_t>(missing);
        return std::bit_cast<float>((std::bit_cast<std::uint32_t>(v) & ~all) |
                                    (std::bit_cast<std::uint32_t>(KST_MISSING) & all));
    };
    const double power = scale.power;
    if (scale.multiplyDown) {
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint32_t c = wholeCode<SIZE>(codes, i);
            const auto v = static_cast<float>(real(c) / power + b);
            out[i] = pick(c == mask, v);
        }
    } else {
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint32_t c = wholeCode<SIZE>(codes, i);
            const auto v = static_cast<float>(real(c) * power + b);
            out[i] = pick(c == mask, v);
        }
    }
}

// Whole-word bit-map words for count flags.
std::int32_t bitmapWordsFor(std::int32_t count) {
    return (count + 31) / 32;
}

bool flagOf(const std::int32_t *bitmap, std::int32_t i) {
    return (getByte(bitmap, (i - 1) / 8 + 1) >> ((i - 1) % 8)) & 1u;
}

} // namespace

void DHINIT(std::int32_t *header, std::int32_t scheme, std::int32_t count, std::int32_t deltaSize,
            std::int32_t precision, float base, std::int32_t baseGiven) {
    for (int w = 0; w < HEADER_WORDS; ++w)
        header[w] = 0;
    putByte(header, 1, 'C');
    putByte(header, 2, 16);
    putByte(header, 3, 8);
    putByte(header, 4, static_cast<unsigned>(scheme));
    putInt32(header, 5, static_cast<std::uint32_t>(count));
    putByte(header, 9, 'D');
    putByte(header, 10, 16);
    putByte(header, 11, 13);
    putByte(header, 12, static_cast<unsigned>(deltaSize));
    putByte(header, 13, static_cast<unsigned>(precision + 10));
    putByte(header, 14, baseGiven != 0 ? 1 : 0);
    putByte(header, 15, 4);
    putInt32(header, 16, baseGiven != 0 ? realBits(base) : 0u);
    putByte(header, 22, 'S');
    putByte(header, 23, 16);
    putByte(header, 24, 4);
    putByte(header, 25, static_cast<unsigned>(deltaSize));
    putByte(header, 26, 'R');
    putByte(header, 27, 16);
    putByte(header, 28, 7);
    putByte(header, 33, 'E');
}

void DHCHEK(std::int32_t &position, const std::int32_t *header, std::int32_t headerWords,
            std::int32_t &status) {
    status = 0;
    position = 0;
    if (headerWords <= 0) {
        status = DC_HEADER_EMPTY;
        return;
    }
    const std::int64_t bytes = 4 * static_cast<std::int64_t>(headerWords);
    if (getByte(header, 2) != 16) {
        status = DC_HEADER_FORMAT;
        return;
    }
    static constexpr char letters[] = {'C', 'D', 'S', 'R', 'E'};
    std::int64_t pos = 1;
    for (char letter : letters) {
        if (pos > bytes) {
            status = DC_HEADER_SHORT; // a section runs past the end of the header
            return;
        }
        if (getByte(header, pos) != static_cast<unsigned char>(letter)) {
            status = DC_HEADER_SECTION;
            return;
        }
        if (letter == 'E')
            break;
        const std::int64_t needed = pos + (letter == 'R' ? 4 : 2);
        if (needed > bytes) {
            status = DC_HEADER_SHORT;
            return;
        }
        std::int64_t length = getByte(header, pos + 2);
        if (letter == 'R')
            length += 256 * static_cast<std::int64_t>(getByte(header, pos + 4));
        if (length <= 0) {
            status = DC_HEADER_SECTION;
            return;
        }
        pos += length;
    }
    position = static_cast<std::int32_t>(pos);
}

void DHINFO(const std::int32_t *header, std::int32_t headerWords, CompressionInfo &info,
            std::int32_t &status) {
    info = CompressionInfo{};
    std::int32_t position = 0;
    DHCHEK(position, header, headerWords, status);
    if (status != 0)
        return;
    info.scheme = static_cast<std::int32_t>(getByte(header, 4));
    if (info.scheme < 1 || info.scheme > 5) {
        status = DC_HEADER_SCHEME;
        return;
    }
    info.repeat = (info.scheme & SCHEME_REPEAT) != 0;
    info.delta = (info.scheme & SCHEME_DELTA) != 0;
    info.significant = (info.scheme & SCHEME_SIGNIFICANT) != 0;
    info.count = static_cast<std::int32_t>(getInt32(header, 5));
    if (info.count <= 0) {
        status = DC_HEADER_NO_VALUES;
        return;
    }
    info.stored = info.count;
    if (info.repeat) {
        // The bit map must lie inside both the R section and the header.
        const std::int32_t mapWords = bitmapWordsFor(info.count);
        const std::int64_t sectionLength =
            getByte(header, 28) + 256 * static_cast<std::int64_t>(getByte(header, 30));
        if (sectionLength < 8 + 4 * static_cast<std::int64_t>(mapWords) ||
            headerWords < BITMAP_WORD + mapWords - 1) {
            status = DC_HEADER_MAP;
            return;
        }
        const std::int32_t *bitmap = header + (BITMAP_WORD - 1);
        info.stored = 1;
        for (std::int32_t i = 2; i <= info.count; ++i)
            if (!flagOf(bitmap, i))
                ++info.stored;
    }
    if (info.delta) {
        if (getByte(header, 9) != 'D') {
            status = DC_HEADER_NO_DELTA;
            return;
        }
        info.size = static_cast<std::int32_t>(getByte(header, 12));
        info.precision = static_cast<std::int32_t>(getByte(header, 13)) - 10;
        info.baseGiven = static_cast<std::int32_t>(getByte(header, 14));
        info.base = bitsReal(getInt32(header, 16));
    }
    if (info.significant)
        info.size = static_cast<std::int32_t>(getByte(header, 25));
}

void DCREPT(const float *values, std::int32_t count, std::int32_t *output,
            std::int32_t outputCapacity, std::int32_t *bitmap, std::int32_t bitmapCapacity,
            std::int32_t &stored, std::int32_t &status) {
    status = 0;
    stored = 0;
    if (count <= 0) {
        status = DC_REPEAT_NO_VALUES;
        return;
    }
    const std::int32_t mapWords = bitmapWordsFor(count);
    if (bitmapCapacity < mapWords) {
        status = DC_REPEAT_MAP_FULL;
        return;
    }
    for (std::int32_t w = 0; w < mapWords; ++w)
        bitmap[w] = 0;
    float previous = 0.0f;
    for (std::int32_t i = 1; i <= count; ++i) {
        const float v = loadReal(values, i - 1);
        if (i > 1 && v == previous) {
            putByte(bitmap, (i - 1) / 8 + 1,
                    getByte(bitmap, (i - 1) / 8 + 1) | (1u << ((i - 1) % 8)));
        } else {
            if (stored >= outputCapacity) {
                status = DC_REPEAT_OUTPUT_FULL;
                return;
            }
            storeWord(output, stored, loadWord(values, i - 1));
            ++stored;
        }
        previous = v;
    }
}

void DUREPT(float *values, std::int32_t count, const std::int32_t *stored, std::int32_t storedCount,
            const std::int32_t *bitmap, std::int32_t bitmapWords, std::int32_t &status) {
    status = 0;
    if (storedCount <= 0) {
        status = DC_UNREPEAT_NO_STORED;
        return;
    }
    if (bitmapWords <= 0) {
        status = DC_UNREPEAT_NO_MAP;
        return;
    }
    if (count <= 0) {
        status = DC_UNREPEAT_NO_VALUES;
        return;
    }
    if (bitmapWords < bitmapWordsFor(count)) {
        status = DC_UNREPEAT_MAP_SHORT;
        return;
    }
    // The stored value behind value i is the k-th, k counting value 1 and the 0 flags up to i.
    std::int32_t k = 1;
    for (std::int32_t i = 2; i <= count; ++i)
        if (!flagOf(bitmap, i))
            ++k;
    if (k > storedCount) {
        status = DC_UNREPEAT_TOO_MANY; // the bit map asks for more values than were stored
        return;
    }
    // Backwards: word i is written only after every stored word at or below it has been read.
    for (std::int32_t i = count; i >= 1; --i) {
        storeWord(values, i - 1, loadWord(stored, k - 1));
        if (i == 1 || !flagOf(bitmap, i))
            --k;
    }
}

void DCDLTR(const float *values, std::int32_t count, DeltaCoding &delta, WordArea &area,
            std::int32_t startByte, std::int32_t &status) {
    const std::int32_t precision = delta.precision, baseGiven = delta.baseGiven;
    float &base = delta.base;
    std::int32_t &size = delta.size;
    std::int32_t *output = area.words;
    std::int32_t &outputWords = area.used;
    const std::int32_t capacity = area.capacity;
    status = 0;
    outputWords = 0;
    if (count > capacity) {
        status = DC_DELTA_OVER_CAPACITY;
        return;
    }
    if (count <= 0) {
        status = DC_DELTA_NO_VALUES;
        return;
    }
    if (precision < -6 || precision > 6) {
        status = DC_DELTA_BAD_PRECISION;
        return;
    }
    bool any = false;
    double largest = 0.0;
    double smallest = 0.0;
    const Scale scale(precision);
    // Each value rounded once, for the range and again for its code.
    std::vector<double> &rounded = roundedScratch();
    if (rounded.size() < static_cast<std::size_t>(count))
        rounded.resize(static_cast<std::size_t>(count));
    // Series hold runs of equal values: a value like the one before takes its result.
    std::uint32_t lastBits = 0;
    double lastRounded = 0.0;
    bool haveLast = false;
    for (std::int32_t i = 0; i < count; ++i) {
        const float v = loadReal(values, i);
        if (isMissing(v))
            continue;
        // NaN cannot be coded either; refuse it like an out-of-range value.
        if (!(v < 1.0e12f && v > -1.0e12f)) {
            status = DC_DELTA_UNCODABLE;
            return;
        }
        const std::uint32_t bits = realBits(v);
        if (!haveLast || bits != lastBits) {
            lastBits = bits;
            lastRounded = scale.round(v);
            haveLast = true;
        }
        const double r = lastRounded;
        rounded[static_cast<std::size_t>(i)] = r;
        if (!any || r > largest)
            largest = r;
        if (!any || r < smallest)
            smallest = r;
        any = true;
    }
    // The base as it will be read back: the header holds a single-precision real.
    double b;
    if (baseGiven != 0) {
        b = roundToPrecision(base, precision);
    } else {
        // The nearest real may lie above the smallest value; step down until it does not.
        float chosen = static_cast<float>(smallest);
        while (roundHalfAway(scaleDown(smallest - chosen, precision)) < 0.0)
            chosen = std::nextafter(chosen, -HUGE_VALF);
        base = chosen;
        b = base;
    }
    // A value below the base would give a negative code, which has no byte form (its bytes
    // could even read back as the missing mark).
    if (any && roundHalfAway(scaleDown(smallest - b, precision)) < 0.0) {
        status = DC_VALUE_BELOW_BASE;
        return;
    }
    const double r = any ? scaleDown(largest - b, precision) : 0.0;
    // The all-ones code marks a missing value: the largest real code must stay below it.
    if (r >= 65535.0 || roundHalfAway(r) >= 65535.0) {
        status = DC_DELTA_RANGE_TOO_WIDE;
        return;
    }
    const std::int64_t n = static_cast<std::int64_t>(r + 1.0);
    std::int32_t found = n <= 254 ? 1 : 2;
    if (size == 1 || size == 2) {
        if (size > found)
            found = size;
    } else if (size != 0) {
        status = DC_DELTA_SIZE_TOO_SMALL;
        return;
    }
    size = found;
    if (startByte < 1)
        startByte = 1;
    const std::int64_t words = wordsFor(static_cast<std::int64_t>(count) * size);
    const std::int64_t firstWord = wordsFor(startByte);
    const std::int64_t lastByte = startByte + static_cast<std::int64_t>(count) * size - 1;
    if (firstWord > capacity || wordsFor(lastByte) > capacity) {
        status = DC_DELTA_OUTPUT_FULL;
        return;
    }
    const std::uint32_t mark = size == 1 ? 0xFFu : 0xFFFFu;
    // The code follows from the value's bits alone, so runs reuse the last one.
    std::uint32_t codeBits = 0, lastCode = 0;
    bool haveCode = false;
    auto codeOf = [&](std::int32_t i) {
        const float v = loadReal(values, i);
        if (isMissing(v))
            return mark;
        const std::uint32_t bits = realBits(v);
        if (!haveCode || bits != codeBits) {
            codeBits = bits;
            lastCode = static_cast<std::uint32_t>(
                roundHalfAway(scale.down(rounded[static_cast<std::size_t>(i)] - b)));
            haveCode = true;
        }
        return lastCode;
    };
    if (startByte == 1) {
        // Codes from the first byte fill whole words: each word is assembled and stored once,
        // after the values it covers have been read (word w holds codes from index w on), so
        // the values may still share the output array. The unused end of the last word is 0.
        const int perWord = 4 / size;
        for (std::int32_t first = 0; first < count; first += perWord) {
            std::uint32_t word = 0;
            const std::int32_t end = std::min(count, first + perWord);
            for (std::int32_t i = first; i < end; ++i)
                word |= (codeOf(i) & mark) << (8 * size * (i - first));
            storeWord(output, first / perWord, word);
        }
        outputWords = static_cast<std::int32_t>(words);
        return;
    }
    // Forwards: code i lies in words up to i, so the values may share the output array.
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t code = codeOf(i);
        const std::int64_t pos = startByte + static_cast<std::int64_t>(i) * size;
        for (std::int32_t k = 0; k < size; ++k)
            putByte(output, pos + k, (code >> (8 * k)) & 0xFFu);
    }
    // Clear the rest of the last word so that equal blocks give equal words.
    for (std::int64_t pos = lastByte + 1; pos <= 4 * wordsFor(lastByte); ++pos)
        putByte(output, pos, 0);
    outputWords = static_cast<std::int32_t>(words);
}

void DUDLTR(float *values, std::int32_t count, const DeltaCoding &delta,
            const std::int32_t *codes, std::int32_t codeWords, std::int32_t startByte,
            std::int32_t &status) {
    const std::int32_t precision = delta.precision, baseGiven = delta.baseGiven;
    const std::int32_t size = delta.size;
    const float base = delta.base;
    status = 0;
    if (size < 1 || size > 6) {
        status = DC_UNDELTA_BAD_SIZE;
        return;
    }
    if (count < 1) {
        status = DC_UNDELTA_NO_VALUES;
        return;
    }
    if (precision < -6 || precision > 6) {
        status = DC_UNDELTA_BAD_PRECISION;
        return;
    }
    if (startByte < 1) {
        status = DC_UNDELTA_BAD_START;
        return;
    }
    const std::int64_t lastByte = startByte + static_cast<std::int64_t>(count) * size - 1;
    if (wordsFor(lastByte) > codeWords) {
        status = DC_UNDELTA_SHORT; // the codes run past the compressed words
        return;
    }
    // Codes wider than a word would be overwritten by the values before them when both share
    // one array; decode those from a copy.
    std::vector<std::int32_t> copy;
    const unsigned char *vBegin = reinterpret_cast<const unsigned char *>(values);
    const unsigned char *cBegin = reinterpret_cast<const unsigned char *>(codes);
    if (size > 4 && vBegin < cBegin + 4 * static_cast<std::int64_t>(codeWords) &&
        cBegin < vBegin + 4 * static_cast<std::int64_t>(count)) {
        copy.resize(static_cast<std::size_t>(codeWords));
        std::memcpy(copy.data(), codes, copy.size() * 4);
        codes = copy.data();
    }
    const double b = baseGiven != 0 ? roundToPrecision(base, precision) : static_cast<double>(base);
    const std::uint64_t mark = (std::uint64_t{1} << (8 * size)) - 1;
    const Scale scale(precision);
    if (startByte == 1 && (size == 1 || size == 2 || size == 4)) {
        // Codes from the first byte never straddle a word. They are decoded forwards into a
        // scratch area and copied (the values may share the array with the codes), in a loop
        // without branches that the compiler can run several values at a time.
        std::vector<float> &out = decodedScratch();
        if (out.size() < static_cast<std::size_t>(count))
            out.resize(static_cast<std::size_t>(count));
        switch (size) {
        case 1: decodeWholeCodes<1>(codes, count, scale, b, out.data()); break;
        case 2: decodeWholeCodes<2>(codes, count, scale, b, out.data()); break;
        default: decodeWholeCodes<4>(codes, count, scale, b, out.data()); break;
        }
        std::memcpy(values, out.data(), static_cast<std::size_t>(count) * 4);
        return;
    }
    for (std::int32_t i = count; i >= 1; --i) {
        const std::int64_t pos = startByte + static_cast<std::int64_t>(i - 1) * size;
        std::uint64_t c = 0;
        for (std::int32_t k = 0; k < size; ++k)
            c |= static_cast<std::uint64_t>(getByte(codes, pos + k)) << (8 * k);
        const float v = c == mark
                            ? KST_MISSING
                            : static_cast<float>(scaleUp(static_cast<double>(c), precision) + b);
        storeReal(values, i - 1, v);
    }
}

std::int32_t R2SD3(float x) {
    if (std::isnan(x))
        return 0;
    if (x == 0.0f)
        return 1001;
    const bool negative = x < 0.0f;
    const double a = std::fabs(static_cast<double>(x));
    if (std::isinf(a))
        return negative ? 1005 : 1004;
    const int t = static_cast<int>(std::trunc(std::log10(a)));
    const int d = t - 2;
    int e = t + 13;
    if (e <= 0)
        return negative ? 1003 : 1002;
    if (e >= 32)
        return negative ? 1005 : 1004;
    int m = static_cast<int>(std::floor(scaleDown(a, d) + 0.5));
    if (m == 1000) {
        m = 100;
        ++e;
        // A negative magnitude pushed to exponent 32 has no 16-bit code (32 + 32 = 64).
        if (negative && e >= 32)
            return 1005;
    }
    if (negative)
        e += 32;
    return e * 1024 + m;
}

namespace {
bool isSignificantCode(std::int32_t code) {
    return (code >= 1001 && code <= 1005) || (code >= 1024 && code <= 65535);
}
} // namespace

float SD32R(std::int32_t code) {
    switch (code) {
    case 1001:
        return 0.0f;
    case 1002:
        return 1.0e-38f;
    case 1003:
        return -1.0e-38f;
    case 1004:
        return 1.0e38f;
    case 1005:
        return -1.0e38f;
    default:
        break;
    }
    if (!isSignificantCode(code))
        return KST_MISSING;
    int e = code / 1024;
    const int m = code % 1024;
    bool negative = false;
    if (e > 32) {
        negative = true;
        e -= 32;
    }
    const double v = scaleUp(m, e - 15);
    return static_cast<float>(negative ? -v : v);
}

void DCSD3R(const float *values, std::int32_t count, std::int32_t *output,
            std::int32_t &outputWords, std::int32_t capacity, std::int32_t startByte,
            std::int32_t &status) {
    status = 0;
    outputWords = 0;
    if (count <= 0) {
        status = DC_SD3_NO_VALUES;
        return;
    }
    if (startByte <= 0) {
        status = DC_SD3_BAD_START;
        return;
    }
    const std::int64_t words = wordsFor(2 * static_cast<std::int64_t>(count));
    const std::int64_t lastByte = startByte + 2 * static_cast<std::int64_t>(count) - 1;
    if (capacity < wordsFor(startByte) || capacity < wordsFor(lastByte)) {
        status = DC_SD3_OUTPUT_FULL;
        return;
    }
    for (std::int32_t i = 0; i < count; ++i)
        if (std::isnan(loadReal(values, i))) {
            status = DC_SD3_NAN; // no code for NaN
            return;
        }
    for (std::int32_t i = 0; i < count; ++i) {
        const auto code = static_cast<std::uint32_t>(R2SD3(loadReal(values, i)));
        const std::int64_t pos = startByte + 2 * static_cast<std::int64_t>(i);
        putByte(output, pos, code & 0xFFu);
        putByte(output, pos + 1, (code >> 8) & 0xFFu);
    }
    for (std::int64_t pos = lastByte + 1; pos <= 4 * wordsFor(lastByte); ++pos)
        putByte(output, pos, 0);
    outputWords = static_cast<std::int32_t>(words);
}

void DUSD3R(float *values, std::int32_t count, const std::int32_t *codes, std::int32_t codeWords,
            std::int32_t startByte, std::int32_t &status) {
    status = 0;
    if (count <= 0) {
        status = DC_UNSD3_NO_VALUES;
        return;
    }
    if (startByte <= 0) {
        status = DC_UNSD3_BAD_START;
        return;
    }
    const std::int64_t lastByte = startByte + 2 * static_cast<std::int64_t>(count) - 1;
    if (wordsFor(lastByte) > codeWords) {
        status = DC_UNSD3_SHORT; // the codes run past the compressed words
        return;
    }
    for (std::int32_t i = count; i >= 1; --i) {
        const std::int64_t pos = startByte + 2 * static_cast<std::int64_t>(i - 1);
        const auto code =
            static_cast<std::int32_t>(getByte(codes, pos) | (getByte(codes, pos + 1) << 8));
        if (!isSignificantCode(code)) {
            status = DC_UNSD3_BAD_CODE; // a code that no real produces
            return;
        }
        storeReal(values, i - 1, SD32R(code));
    }
}

void DCREAL(const float *values, std::int32_t count, std::int32_t scheme, DeltaCoding &delta,
            WordArea &outputArea, WordArea &headerArea, std::int32_t &status) {
    const std::int32_t baseGiven = delta.baseGiven, deltaSize = delta.size;
    const std::int32_t precision = delta.precision;
    const float &base = delta.base;
    std::int32_t *output = outputArea.words, *header = headerArea.words;
    std::int32_t &outputWords = outputArea.used, &headerWords = headerArea.used;
    const std::int32_t outputCapacity = outputArea.capacity, headerCapacity = headerArea.capacity;
    status = 0;
    outputWords = 0;
    headerWords = 0;
    if (count <= 0) {
        status = DC_NO_VALUES;
        return;
    }
    if (outputCapacity <= 0) {
        status = DC_NO_OUTPUT;
        return;
    }
    if (scheme < 1 || scheme > 5) {
        status = DC_BAD_SCHEME;
        return;
    }
    const bool repeat = (scheme & SCHEME_REPEAT) != 0;
    const std::int32_t mapWords = bitmapWordsFor(count);
    if (headerCapacity < HEADER_WORDS || (repeat && headerCapacity < HEADER_WORDS + mapWords)) {
        status = DC_HEADER_CAPACITY;
        return;
    }
    DHINIT(header, scheme, count, deltaSize, precision, base, baseGiven);
    headerWords = HEADER_WORDS;

    const float *work = values;
    std::int32_t workCount = count;
    if (repeat) {
        std::int32_t *bitmap = header + (BITMAP_WORD - 1);
        DCREPT(values, count, output, outputCapacity, bitmap, mapWords + 1, workCount, status);
        if (status != 0)
            return;
        // The R section: bit map, one spare byte, then the end letter in the next word.
        header[BITMAP_WORD - 1 + mapWords] = 0;
        const std::int32_t length = 8 + 4 * mapWords;
        putByte(header, 28, length & 0xFF);
        putByte(header, 29, static_cast<unsigned>(count % 32));
        putByte(header, 30, (length >> 8) & 0xFF);
        putByte(header, 26 + length, 'E');
        headerWords = HEADER_WORDS + mapWords;
        if (scheme == 1) {
            outputWords = workCount;
            return;
        }
        work = reinterpret_cast<const float *>(output);
    }
    if ((scheme & SCHEME_DELTA) != 0) {
        // The size used goes to the header; the caller's delta.size stays as given.
        DeltaCoding coding = delta;
        DCDLTR(work, workCount, coding, outputArea, 1, status);
        delta.base = coding.base;
        if (status != 0)
            return;
        putByte(header, 12, static_cast<unsigned>(coding.size));
        if (baseGiven == 0)
            putInt32(header, 16, realBits(base));
    } else if ((scheme & SCHEME_SIGNIFICANT) != 0) {
        DCSD3R(work, workCount, output, outputWords, outputCapacity, 1, status);
    }
}

void DUREAL(float *values, std::int32_t valuesCapacity, std::int32_t firstValue,
            const CompressedBlock &block, std::int32_t &count, std::int32_t &status) {
    std::int32_t *compressed = block.words;
    const std::int32_t compressedWords = block.wordCount, compressedCapacity = block.capacity;
    const std::int32_t *header = block.header;
    const std::int32_t headerWords = block.headerWords;
    status = 0;
    if (firstValue < 1) {
        status = DC_RESTORE_BAD_FIRST;
        return;
    }
    CompressionInfo info;
    DHINFO(header, headerWords, info, status);
    if (status != 0)
        return;
    count = info.count;
    if (info.count > valuesCapacity || firstValue > info.count) {
        status = DC_RESTORE_TOO_MANY; // the block does not fit the values array
        return;
    }
    if (compressedWords > compressedCapacity) {
        status = DC_RESTORE_SHORT;
        return;
    }
    // With repeat flags the second method restores the stored values in place in the
    // compressed array; without them it writes the values directly.
    float *target = info.repeat ? reinterpret_cast<float *>(compressed) : values;
    if (info.repeat && (info.delta || info.significant) && info.stored > compressedCapacity) {
        status = DC_RESTORE_SHORT;
        return;
    }
    if (info.delta) {
        DUDLTR(target, info.stored, {info.precision, info.base, info.baseGiven, info.size},
               compressed, compressedWords, 1, status);
    } else if (info.significant) {
        DUSD3R(target, info.stored, compressed, compressedWords, 1, status);
    } else if (info.stored > compressedWords) {
        status = DC_RESTORE_SHORT; // fewer stored values than the bit map asks for
    }
    if (status != 0)
        return;
    if (info.repeat) {
        DUREPT(values, info.count, compressed, info.stored, header + (BITMAP_WORD - 1),
               headerWords - (BITMAP_WORD - 1), status);
        if (status != 0)
            return;
    }
    if (firstValue > 1)
        std::memmove(values, values + (firstValue - 1),
                     4 * static_cast<std::size_t>(info.count - firstValue + 1));
}

} // namespace qor::dc
