// Bit arrays, bit tests, tolerance comparisons, word copies and fixed-point text of reals.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qor::dc {

// Bit n of a bit array counts from 1 at the lowest bit of the first word. Mode 0 sets the
// bit (1 when value is not 0, else 0); any other mode returns the bit in value. A bit outside
// the array is neither set nor read (value 0).
void BITS(std::span<std::int32_t> array, std::int32_t bit, std::int32_t &value, std::int32_t mode);

// True when bit n (0..31 from the least significant) of the word is set.
bool LBTEST(std::int32_t word, std::int32_t bit);

// 1 when bit 32 (the highest bit) of the word is set, else 0.
std::int32_t ZTSTQP(std::int32_t word);

// True when the two numbers differ by at most the tolerance.
bool LEQNER(float a, float b, float tolerance);
bool leqnerd(double a, double b, double tolerance);

// Copies one 32-bit word unchanged between a real and an integer.
void CHGTYP(float source, std::int32_t &target);
void CHGTYP(std::int32_t source, float &target);

// Writes value into text(column : column+width-1) as "(Fw.d)"; a width outside 0..99,
// decimals outside 0..width-1, a column below 1, or a number that does not fit fill the field
// with "*". The text keeps its length: a field reaching past its end is cut there.
void XREALC(float value, std::string &text, std::int32_t column, std::int32_t width,
            std::int32_t decimals);

} // namespace qor::dc
