// Undefined values, error-code encoding and decoding, and the message builders.
#include "libHydro/HydroFrame.h"

#include "platform/text/Text.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hydro {

namespace {

// Indexed by routine number minus 1; the array's size is routine::Count, so an extra name will not
// compile.
constexpr std::array<std::string_view, routine::Count> kRoutineNames = {
    "FreqBasedHypStorm",         "FreqBasedHypStorm1",       "StandardProjectStorm",
    "ImperviousAreaExcess",      "LossGreenAmpt",            "LossInitialConstant",
    "LossSCSCurveNumber",        "UnitgraphClark",           "UnitgraphSnyder",
    "UnitgraphSCS",              "UnitgraphSize",            "SnyderParameters",
    "SynTimeAccumBasinArea",     "RouteMuskingum",           "RouteMuskingumCunge8Point",
    "RouteMuskingumCungePrism",  "RoutePulsChannel",         "RoutePulsChannelWithLoss",
    "RoutePulsReservoir",        "ChannelDepth8Point",       "ChannelDepthCircle",
    "ChannelDepthPrism",         "ChannelFlow8Point",        "Conveyance8Point",
    "InterpolateLinear",         "InterpolateLinearExtrap",  "InterpolateLogLog",
    "IrregularToRegular",        "LeastSquareLine",          "LeastSquareParabola",
    "MatrixDecomp",              "ReservoirCapacity",        "StorageOutflow8Point",
    "KWaveRunoffTransform",      "HydrographDepth",          "RouteKinematicWave",
    "AkimaCoefficients",         "AkimaInterpolate",         "ConvoluteUnitgraph2",
};

} // namespace

std::string_view routineName(int32_t number) {
    if (number >= 1 && number <= routine::Count)
        return kRoutineNames[static_cast<size_t>(number - 1)];
    return "Unknown Subroutine";
}

// Scans back from the end; the 1-based position returned is also the 0-based index just past it,
// and 0 means an all-blank or empty field.
int32_t TextField::lastNonBlank() const {
    for (int32_t i = length_; i > 0; --i)
        if (data_[i - 1] != ' ')
            return i;
    return 0;
}

// An empty field ignores the call; longer text is cut, shorter text padded with blanks to the full
// length.
void TextField::assign(std::string_view text) const {
    if (length_ == 0)
        return;
    size_t n = std::min(text.size(), static_cast<size_t>(length_));
    // memmove: the text may be a view of this very field.
    std::memmove(data_, text.data(), n);
    std::memset(data_ + n, ' ', static_cast<size_t>(length_) - n);
}

void TextField::put(int32_t pos, std::string_view text) const {
    // A start outside the field is ignored; nothing is padded, so old text after the written part
    // remains.
    if (pos < 0 || pos >= length_)
        return;
    size_t n = std::min(text.size(), static_cast<size_t>(length_ - pos));
    std::memmove(data_ + pos, text.data(), n);
}

std::string MessageBuffer::str() const {
    return plat::text::stripTrailing(text_, ' ');
}

// Worked: routine 3, message 11, severity 4 give (3 << 6 | 11) = 203, then 203 << 3 | 4 = 1628; <<
// binds tighter than |.
int32_t encodeErrorCode(int32_t routineNumber, int32_t message, int32_t severity) {
    if (message == 0)
        return 0;
    if (message < 0 || message > 63)
        message = 63;
    if (severity < 0 || severity > 7)
        severity = 7;
    // Unsigned shifts: a routine number is never negative in practice, but a shift of a
    // negative value must not be undefined behaviour.
    uint32_t code = ((static_cast<uint32_t>(routineNumber) << 6) | static_cast<uint32_t>(message))
                        << 3 |
                    static_cast<uint32_t>(severity);
    return static_cast<int32_t>(code);
}

void EncodeErrorCode(const int32_t& routineNumber, const int32_t& message, const int32_t& severity,
                     int32_t& code) {
    code = encodeErrorCode(routineNumber, message, severity);
}

// Inverse of encodeErrorCode: 1628 gives severity 4, message 11 and routine 3; the routine part is
// read as 14 bits, and an index outside 1..Count names "Unknown Subroutine".
void DecodeErrorCode(const int32_t& code, TextField name, int32_t& message, int32_t& severity) {
    uint32_t bits = static_cast<uint32_t>(code);
    severity = static_cast<int32_t>(bits & 7u);
    message = static_cast<int32_t>((bits >> 3) & 63u);
    int32_t index = static_cast<int32_t>((bits >> 9) & 16383u);
    name.assign(routineName(index));
}

namespace {

// Rounds the exact decimal expansion of a non-negative value (digits, with or without a
// point) half away from zero at the given count of decimals, as the message format does;
// printf's own rounding sends exact ties to the even digit instead (1234.5 -> 1234).
std::string roundHalfAway(double magnitude, int decimals) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.80f", magnitude); // exact for the magnitudes used here
    std::string digits(buf);
    size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string frac = digits.substr(point + 1);
    // With the expansion exact, the first dropped digit alone decides: 5 or more rounds up.
    bool up = frac[static_cast<size_t>(decimals)] >= '5';
    std::string kept = whole + frac.substr(0, static_cast<size_t>(decimals));
    if (up) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<size_t>(i)] == '9')
            kept[static_cast<size_t>(i--)] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[static_cast<size_t>(i)];
    }
    size_t wholeDigits = kept.size() - static_cast<size_t>(decimals);
    return kept.substr(0, wholeDigits) + "." + kept.substr(wholeDigits);
}

} // namespace

std::string formatDouble(double value) {
    if (value == 0.0)
        return "0.0";
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";

    // The decimal exponent as ten significant digits show it, so 9.99999999996 counts as 10.
    char sci[64];
    std::snprintf(sci, sizeof sci, "%.9e", value);
    const char* ePos = std::strchr(sci, 'e');
    int e = ePos ? std::atoi(ePos + 1) : 0;
    const std::string sign = value < 0 ? "-" : "";
    const double magnitude = std::fabs(value);

    if (e > 7 || e < -3) {
        // One digit before the point and four after; rounding may carry into the exponent.
        int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
        std::string mantissa = roundHalfAway(magnitude / std::pow(10.0, exponent), 4);
        if (mantissa.size() > 6) { // 10.0000
            ++exponent;
            mantissa = roundHalfAway(magnitude / std::pow(10.0, exponent), 4);
        } else if (mantissa[0] == '0') {
            --exponent;
            mantissa = roundHalfAway(magnitude / std::pow(10.0, exponent), 4);
        }
        char exp[16];
        // At least two exponent digits with an explicit sign, as in E+08 or E-05.
        std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return sign + mantissa + exp;
    }
    // From 1000 up to 1e8: whole numbers with a trailing point, e.g. 1234.5 gives "1235.".
    if (e >= 3)
        return sign + roundHalfAway(magnitude, 0);
    // 3 - e decimals, six at e = -3 down to one at e = 2: 123.456 gives "123.5".
    std::string text = roundHalfAway(magnitude, 3 - e);
    size_t point = text.find('.');
    size_t last = text.find_last_not_of('0');
    // Trailing zeros go but the point stays: 12.0 becomes "12.00", then "12.".
    text.erase(std::max(last, point) + 1);
    return sign + text;
}

namespace {

// Writes the number one blank after the prefix's last non-blank, then the suffix.
void appendNumber(std::string_view prefix, const std::string& number, std::string_view suffix,
                  TextField result) {
    std::string head(prefix); // the prefix may be a view of the result
    result.assign(head);
    // n is the 0-based index of the blank after the prefix, so n + 1 leaves one blank; a prefix
    // filling the field drops the number.
    int32_t n = result.lastNonBlank();
    if (n + 1 < result.length())
        result.put(n + 1, number);
    // The suffix starts right after the number: "Storm is truncated from", 240 and " periods to"
    // read "Storm is truncated from 240 periods to".
    result.put(result.lastNonBlank(), suffix);
}

} // namespace

void AppendDoubleToString(std::string_view prefix, double value, std::string_view suffix,
                          TextField result) {
    appendNumber(prefix, formatDouble(value), suffix, result);
}

void AppendIntegerToString(std::string_view prefix, int32_t value, std::string_view suffix,
                           TextField result) {
    appendNumber(prefix, std::to_string(value), suffix, result);
}

// Both texts are copied first because either may view the result; the line feed takes index n,
// right after the last non-blank, and a full field gets neither.
void AppendLineToString(std::string_view text, std::string_view line, TextField result) {
    std::string head(text);
    std::string tail(line);
    result.assign(head);
    int32_t n = result.lastNonBlank();
    if (n < result.length()) {
        result.put(n, "\n");
        if (n + 1 < result.length())
            result.put(n + 1, tail);
    }
}

// Built in a std::string before assign, so line and message may both view the result.
void PrependLineToMessage(std::string_view line, std::string_view message, TextField result) {
    std::string text = plat::text::stripTrailing(line, ' ');
    text += '\n';
    text += plat::text::strip(message, ' ');
    result.assign(text);
}

} // namespace hydro

// Passes the dereferenced pointers and the trailing name length to DecodeErrorCode; a negative
// length gives an empty field.
extern "C" void decodeerrorcode_(const int32_t* code, char* routineName, int32_t* message,
                                 int32_t* severity, int32_t routineNameLength) {
    hydro::DecodeErrorCode(*code, hydro::stubField(routineName, routineNameLength), *message,
                           *severity);
}
