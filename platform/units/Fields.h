// Conversions of single fields between values and their text under one edit descriptor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat::units::detail {

// Output: each result is exactly the field's width (asterisks when the value does not fit),
// except that a width of -1 (A) or 0 (I0) takes the value's natural length.
std::string writeInteger(std::int64_t value, int width, int minDigits);
// scale is the factor k of a preceding kP; writeExponent needs -decimals < k < decimals + 2.
std::string writeFixed(double value, int width, int decimals, int scale = 0);
std::string writeExponent(double value, int width, int decimals, int scale = 0);
std::string writeLogical(bool value, int width);
std::string writeCharacters(std::string_view value, int width);

// Input: blanks inside a numeric field count as nothing and an all-blank field reads as zero.
// std::nullopt when the field does not hold its type.
std::optional<std::int64_t> readInteger(std::string_view field);
// Without a decimal point in the field, the last decimals digits are the fraction; without
// an exponent in the field, a scale factor k divides the value by 10^k.
std::optional<double> readReal(std::string_view field, int decimals, int scale = 0);
std::optional<bool> readLogical(std::string_view field);

} // namespace plat::units::detail
