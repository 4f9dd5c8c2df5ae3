// Field conversions of the edit descriptors I, F, E, L and A.
#include "platform/units/Fields.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace plat::units::detail {

namespace {

// Turns single values into fixed-width field text and back, following the I, F, E, L and A edit
// descriptors. The numeric writers build text with snprintf (printfDouble sizes the buffer with a
// first call on a null buffer). They then pass it through fitWithOptionalZero and rightJustify,
// which pad on the left or fill the field with asterisks on overflow. The readers first drop
// spaces and tabs. readReal rebuilds the field as a C number text with an explicit exponent, reads
// the exponent part with readInteger and leaves the conversion to strtod.
std::string stars(int width) {
    return std::string(static_cast<std::size_t>(width), '*');
}

std::string rightJustify(const std::string &s, int width) {
    // A width of zero or below means no fixed field, so the text keeps its natural length.
    if (width <= 0)
        return s;
    if (s.size() > static_cast<std::size_t>(width))
        return stars(width);
    return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

std::string printfDouble(const char *conversion, int precision, double value) {
    const int n = std::snprintf(nullptr, 0, conversion, precision, value);
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), conversion, precision, value);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Infinity and NaN have no digits to place; they are written by name when there is room.
std::string writeNonFinite(double value, int width) {
    if (std::isnan(value))
        return rightJustify("NaN", width);
    const std::string sign = value < 0 ? "-" : "";
    // The sign plus eight letters fit as "Infinity"; a narrower field gets "Inf", or stars if even
    // that does not fit. Width 9 gives "-Infinity", and width 8 gives "    -Inf".
    if (width >= static_cast<int>(sign.size()) + 8)
        return rightJustify(sign + "Infinity", width);
    return rightJustify(sign + "Inf", width);
}

// The leading zero before the point is optional: it goes first when the field is too narrow.
std::string fitWithOptionalZero(const std::string &s, int width) {
    if (s.size() <= static_cast<std::size_t>(width))
        return rightJustify(s, width);
    const std::size_t zero = (s[0] == '-') ? 1 : 0;
    // The zero of "0." or "-0." is dropped only when that alone makes the text fit: "-0.50" in
    // width 4 becomes "-.50".
    if (s.compare(zero, 2, "0.") == 0 && s.size() - 1 <= static_cast<std::size_t>(width))
        return rightJustify(s.substr(0, zero) + s.substr(zero + 1), width);
    return stars(width);
}

std::string removeBlanks(std::string_view field) {
    std::string out;
    for (char c : field)
        if (c != ' ' && c != '\t')
            out.push_back(c);
    return out;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::string writeInteger(std::int64_t value, int width, int minDigits) {
    // Magnitude as unsigned so that the most negative value has a text too.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // A minimum of zero digits writes zero as no digits at all, so I3.0 of 0 is three blanks.
    std::string digits = (minDigits == 0 && value == 0) ? "" : std::to_string(magnitude);
    if (minDigits > 0 && digits.size() < static_cast<std::size_t>(minDigits))
        digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
    if (value < 0)
        digits.insert(0, 1, '-');
    return rightJustify(digits, width);
}

std::string writeFixed(double value, int width, int decimals, int scale) {
    if (!std::isfinite(value))
        return writeNonFinite(value, width);
    if (scale != 0)
        value *= std::pow(10.0, scale);
    // '#' keeps the point when there are no decimals: F5.0 of 12 is "  12.".
    return fitWithOptionalZero(printfDouble("%#.*f", decimals, value), width);
}

std::string writeExponent(double value, int width, int decimals, int scale) {
    if (!std::isfinite(value))
        return writeNonFinite(value, width);
    // Ew.d writes 0.ddddE+ee; with kP, k > 0 puts k digits before the point and d - k + 1
    // after it, k <= 0 puts -k zeros after the point and d + k significant digits.
    const int significant = scale > 0 ? decimals + 1 : decimals + scale;
    std::string digits(static_cast<std::size_t>(significant), '0');
    int exponent = 0;
    if (value != 0.0) {
        const std::string sci = printfDouble("%.*e", significant - 1, std::fabs(value));
        const std::size_t e = sci.find('e');
        // %e writes d.ddde+xx. The digits on both sides of its point are joined into one run, and
        // with a single significant digit there is no point to skip.
        digits = sci.substr(0, 1) + (e > 2 ? sci.substr(2, e - 2) : "");
        // The exponent from printf places one digit before the point; the 0.ddd form needs one
        // more, and k leading digits take k back. Example: 1234.5 under E10.3 gives "1.23e+03",
        // digits "123" and exponent 4, so the field is " 0.123E+04".
        exponent = std::atoi(sci.c_str() + e + 1) + 1 - scale;
    }
    std::string mantissa;
    if (scale > 0)
        mantissa = digits.substr(0, static_cast<std::size_t>(scale)) + "." +
                   digits.substr(static_cast<std::size_t>(scale));
    else
        mantissa = "0." + std::string(static_cast<std::size_t>(-scale), '0') + digits;
    const int mag = std::abs(exponent);
    char buf[16];
    // An exponent above 99 drops the E so that the exponent still fills four places: 101 is
    // written "+101".
    if (mag <= 99)
        std::snprintf(buf, sizeof buf, "E%c%02d", exponent < 0 ? '-' : '+', mag);
    else
        std::snprintf(buf, sizeof buf, "%c%03d", exponent < 0 ? '-' : '+', mag);
    const std::string s =
        std::string(std::signbit(value) && value != 0.0 ? "-" : "") + mantissa + buf;
    return fitWithOptionalZero(s, width);
}

std::string writeLogical(bool value, int width) {
    return rightJustify(value ? "T" : "F", width);
}

std::string writeCharacters(std::string_view value, int width) {
    if (width < 0)
        return std::string(value);
    const auto w = static_cast<std::size_t>(width);
    if (value.size() >= w)
        return std::string(value.substr(0, w));
    return std::string(w - value.size(), ' ') + std::string(value);
}

std::optional<std::int64_t> readInteger(std::string_view field) {
    const std::string s = removeBlanks(field);
    if (s.empty())
        return 0;
    std::size_t i = 0;
    const bool negative = s[0] == '-';
    if (s[0] == '+' || s[0] == '-')
        ++i;
    if (i == s.size())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    // The limit for negative fields is one higher so that INT64_MIN itself can be read. A
    // magnitude above (limit - digit) / 10 is refused before multiplying, so magnitude * 10 +
    // digit never wraps.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    for (; i < s.size(); ++i) {
        if (!isDigit(s[i]))
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(s[i] - '0');
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (negative)
        return magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                                  : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

std::optional<double> readReal(std::string_view field, int decimals, int scale) {
    const std::string s = removeBlanks(field);
    if (s.empty())
        return 0.0;
    std::size_t i = 0;
    std::string mantissa;
    if (s[i] == '+' || s[i] == '-')
        mantissa.push_back(s[i++]);
    bool point = false;
    bool anyDigit = false;
    for (; i < s.size(); ++i) {
        if (isDigit(s[i])) {
            anyDigit = true;
            mantissa.push_back(s[i]);
        } else if (s[i] == '.' && !point) {
            point = true;
            mantissa.push_back('.');
        } else {
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    long exponent = 0;
    if (i < s.size()) {
        // An exponent: E or D with an optional sign, or a sign alone.
        if (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')
            ++i;
        else if (s[i] != '+' && s[i] != '-')
            return std::nullopt;
        const auto e = readInteger(std::string_view(s).substr(i));
        // i == s.size() catches an E with nothing after it, which readInteger would read as zero.
        // Exponents beyond 9999 in either direction are refused before strtod sees them.
        if (!e || i == s.size() || *e > 9999 || *e < -9999)
            return std::nullopt;
        exponent = static_cast<long>(*e);
    } else {
        exponent -= scale;
    }
    // Example: F6.2 reading "  1234" builds "1234e-2", that is 12.34, while "12.5" keeps its point
    // and ignores decimals.
    if (!point)
        exponent -= decimals;
    const std::string text = mantissa + "e" + std::to_string(exponent);
    errno = 0;
    const double value = std::strtod(text.c_str(), nullptr);
    // Only an overflow to infinity fails; an underflow that strtod flags with ERANGE still returns
    // its tiny or zero value.
    if (errno == ERANGE && std::isinf(value))
        return std::nullopt;
    return value;
}

std::optional<bool> readLogical(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t'))
        ++i;
    // One leading '.' is allowed, as in ".TRUE.". Only the first letter after it decides, so
    // "TOAST" reads as true.
    if (i < field.size() && field[i] == '.')
        ++i;
    if (i == field.size())
        return std::nullopt;
    switch (field[i]) {
    case 'T':
    case 't':
        return true;
    case 'F':
    case 'f':
        return false;
    default:
        return std::nullopt;
    }
}

} // namespace plat::units::detail
