// Bit arrays, bit tests, tolerance comparisons, word copies and fixed-point text of reals.
#include "QorLib42/DC/Bits.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace qor::dc {

// Bit n lives in word (n-1)/32 at position (n-1)%32, so bit 33 is the lowest bit of the second
// word.
void BITS(std::span<std::int32_t> array, std::int32_t bit, std::int32_t &value, std::int32_t mode) {
    // Zero, negative or too-high bit numbers change nothing; a read gives 0.
    if (bit < 1 || static_cast<std::size_t>((bit - 1) / 32) >= array.size()) {
        if (mode != 0)
            value = 0;
        return;
    }
    // The word is handled unsigned so that bit 32 (the sign bit) can be set, cleared and tested
    // like the others.
    auto word = static_cast<std::uint32_t>(array[static_cast<std::size_t>((bit - 1) / 32)]);
    const std::uint32_t mask = 1u << ((bit - 1) % 32);
    if (mode == 0) {
        word = value != 0 ? (word | mask) : (word & ~mask);
        array[static_cast<std::size_t>((bit - 1) / 32)] = static_cast<std::int32_t>(word);
    } else {
        value = (word & mask) != 0 ? 1 : 0;
    }
}

bool LBTEST(std::int32_t word, std::int32_t bit) {
    if (bit < 0 || bit > 31)
        return false;
    // The unsigned shift keeps a negative word from spreading its sign, so bit 31 reads as 1 for
    // any negative word.
    return ((static_cast<std::uint32_t>(word) >> bit) & 1u) != 0;
}

// Returns 1 exactly when the word is negative as a signed integer.
std::int32_t ZTSTQP(std::int32_t word) {
    return LBTEST(word, 31) ? 1 : 0;
}

bool LEQNER(float a, float b, float tolerance) {
    // A NaN on either side always compares false; equality at exactly the tolerance counts as
    // equal.
    return std::fabs(a - b) <= tolerance;
}

bool leqnerd(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance;
}

void CHGTYP(float source, std::int32_t &target) {
    // memcpy copies the bit pattern unchanged, with no numeric conversion.
    std::memcpy(&target, &source, 4);
}

void CHGTYP(std::int32_t source, float &target) {
    std::memcpy(&target, &source, 4);
}

void XREALC(float value, std::string &text, std::int32_t column, std::int32_t width,
            std::int32_t decimals) {
    // A field starting past the text writes nothing, not even stars.
    if (column < 1 || static_cast<std::size_t>(column) > text.size())
        return;
    const std::size_t begin = static_cast<std::size_t>(column - 1);
    auto place = [&](const std::string &field) {
        for (std::size_t k = 0; k < field.size() && begin + k < text.size(); ++k)
            text[begin + k] = field[k];
    };
    if (width < 0 || width > 99)
        return; // no field to fill
    const std::string stars(static_cast<std::size_t>(width), '*');
    if (decimals < 0 || decimals > width - 1 || !std::isfinite(value)) {
        place(stars);
        return;
    }
    // "%#.*f" keeps the decimal point for zero decimals, as the fixed-point edit does.
    const double v = value;
    // The first call only measures the length, so the buffer can be sized exactly.
    const int n = std::snprintf(nullptr, 0, "%#.*f", decimals, v);
    if (n < 0) {
        place(stars);
        return;
    }
    std::string digits(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(digits.data(), digits.size(), "%#.*f", decimals, v);
    digits.resize(static_cast<std::size_t>(n));
    // The zero before the point is dropped when that alone makes the number fit.
    if (static_cast<std::int32_t>(digits.size()) == width + 1) {
        if (digits.rfind("0.", 0) == 0)
            digits.erase(0, 1);
        else if (digits.rfind("-0.", 0) == 0)
            digits.erase(1, 1);
    }
    if (static_cast<std::int32_t>(digits.size()) > width) {
        place(stars);
        return;
    }
    // Numbers shorter than the field are padded with spaces on the left: 1.5 as (F6.2) gives "
    // 1.50".
    place(std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits);
}

} // namespace qor::dc
