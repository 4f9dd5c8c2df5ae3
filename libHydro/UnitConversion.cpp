// Unit factor tables, array converters and the unit-label lookup.
#include "libHydro/UnitConversion.h"

#include "libHydro/HydroFrame.h"
#include "platform/text/Text.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace hydro {

namespace {

// Converts arrays of values between English and metric units and maps unit labels to unit codes.
// Each direction first handles the temperature pair by formula; otherwise it scans that
// direction's factor table for the from and to codes. A missing pair prints a message to stderr
// and yields -1, which convert rejects: the values stay untouched and 0 comes back. The label
// converters trim trailing blanks, find both codes by binary search in the sorted label table, and
// turn a converter's 1 into status 0 and anything else into -1. Undefined values are skipped by
// every conversion.
struct Factor {
    int32_t from;
    int32_t to;
    // Multiplying a value in the from unit by this gives it in the to unit.
    double factor;
};

// The tables name the unit codes bare; the directive stays inside this namespace so that it
// reaches no other code.
namespace unit_tables {
using namespace units;

// findFactor returns the first row that matches both codes, so a new pair only needs a new row
// here.
constexpr Factor kEnglishToMetric[] = {
    {INCHES, MM, 25.4},
    {INCHES, CM, 2.54},
    {INCHES, M, 0.0254},
    {FEET, M, 0.3048},
    {YARDS, M, 0.9144},
    {MILES, KM, 1.609344},
    {SQ_FT, SQ_M, 0.09290304},
    {ACRES, SQ_M, 4046.8564224000006},
    {ACRES, HA, 0.4046856422400001},
    {SQ_MI, HA, 258.9988110336},
    {SQ_MI, SQ_KM, 2.5899881103360003},
    {GALS, CC, 3785.4},
    {GALS, L, 3.7854},
    {GALS, M3, 0.0037854},
    {FT3, M3, 0.028316846592000004},
    {YD3, M3, 0.764554857984},
    {AC_FT, M3, 1233.4818375475202},
    {AC_FT, THOU_M3, 1.23348183754752},
    {AC_FT, MIL_M3, 0.0012334818375475203},
    {GAL_MIN, L_S, 0.06309},
    {FT3_IN, M3_MM, 0.0011148364800000002},
    {FT_DAY, CM_S, 0.00035277777777777776},
    {MI_H, M_S, 0.44704},
    {HP, W, 745.6999},
    {HP, KW, 0.7456999},
};

// Scanned the same way as the English-to-metric table.
constexpr Factor kMetricToEnglish[] = {
    {MM, INCHES, 0.03937007874015748},
    {CM, INCHES, 0.39370078740157477},
    {M, INCHES, 39.37007874015748},
    {M, FEET, 3.280839895013123},
    {M, YARDS, 1.0936132983377078},
    {KM, MILES, 0.621371192237334},
    {SQ_M, SQ_FT, 10.763910416709722},
    {SQ_M, ACRES, 0.0002471053814671653},
    {HA, ACRES, 2.471053814671653},
    {HA, SQ_MI, 0.003861021585424458},
    {SQ_KM, SQ_MI, 0.38610215854244584},
    {CC, GALS, 0.00026417},
    {L, GALS, 0.26417},
    {M3, GALS, 264.17},
    {M3, FT3, 35.314666721488585},
    {M3, YD3, 1.3079506193143922},
    {M3, AC_FT, 0.0008107131937899124},
    {THOU_M3, AC_FT, 0.8107131937899125},
    {MIL_M3, AC_FT, 810.7131937899125},
    {L_S, GAL_MIN, 15.85},
    {M3_MM, FT3_IN, 896.9925347258101},
    {CM_S, FT_DAY, 2834.6456692913384},
    {M_S, MI_H, 2.2369362920544025},
    {W, HP, 0.0013410220384902829},
    {KW, HP, 1.341022038490283},
};

// Sorted by byte order for the binary search.
struct Label {
    const char* text;
    int32_t code;
};
// The binary search in lookupUnitsString needs this strcmp order. A prefix sorts first ("CM"
// before "CM_S"), and '3' sorts below '_' ("FT3" before "FT_DAY"), so a new label must go where
// its bytes put it.
constexpr Label kLabels[] = {
    {"ACRES", ACRES},   {"AC_FT", AC_FT},     {"CC", CC},         {"CM", CM},
    {"CM_S", CM_S},     {"DEG_C", DEG_C},     {"DEG_F", DEG_F},   {"FEET", FEET},
    {"FT3", FT3},       {"FT3_IN", FT3_IN},   {"FT_DAY", FT_DAY}, {"GALS", GALS},
    {"GAL_MIN", GAL_MIN}, {"HA", HA},         {"HP", HP},         {"INCHES", INCHES},
    {"KM", KM},         {"KW", KW},           {"L", L},           {"L_S", L_S},
    {"M", M},           {"M3", M3},           {"M3_MM", M3_MM},   {"MILES", MILES},
    {"MIL_M3", MIL_M3}, {"MI_H", MI_H},       {"MM", MM},         {"M_S", M_S},
    {"SQ_FT", SQ_FT},   {"SQ_KM", SQ_KM},     {"SQ_M", SQ_M},     {"SQ_MI", SQ_MI},
    {"THOU_M3", THOU_M3}, {"W", W},           {"YARDS", YARDS},   {"YD3", YD3},
};

} // namespace unit_tables

using unit_tables::kEnglishToMetric;
using unit_tables::kLabels;
using unit_tables::kMetricToEnglish;

template <size_t N>
double findFactor(const Factor (&table)[N], int32_t from, int32_t to, const char* name) {
    // Records whether any row has the from code; this picks which of the two messages is printed.
    bool known = false;
    for (const Factor& f : table) {
        if (f.from != from)
            continue;
        known = true;
        if (f.to == to)
            return f.factor;
    }
    // For example, FEET to KM finds FEET rows but none to KM, so the invalid-combination message
    // is printed.
    std::fprintf(stderr,
                 known ? "\nProgrammer error: Invalid combination of fromUnits and toUnits in %s\n"
                       : "\nProgrammer error: Unrecognized value for fromUnits in %s\n",
                 name);
    // -1 fails the factor > 0 test in convert, so the caller sees 0 and nothing is changed.
    return -1;
}

int convert(double* values, int32_t count, double factor) {
    // The negated test also rejects a NaN factor. Returning 0 leaves every value as it was.
    if (!(factor > 0))
        return 0;
    for (int32_t i = 0; i < count; ++i)
        if (!isUndefinedValue(values[i]))
            values[i] *= factor;
    return 1;
}

// A blank-padded label up to its last non-blank character.
std::string trimLabel(std::string_view label) {
    return plat::text::stripTrailing(label, ' ');
}

} // namespace

double englishToMetricFactor(int32_t fromUnits, int32_t toUnits) {
    return findFactor(kEnglishToMetric, fromUnits, toUnits, "englishToMetricFactor");
}

double metricToEnglishFactor(int32_t fromUnits, int32_t toUnits) {
    return findFactor(kMetricToEnglish, fromUnits, toUnits, "metricToEnglishFactor");
}

int englishToMetric(double* values, int32_t count, int32_t fromUnits, int32_t toUnits) {
    // Temperature has an offset, so no single factor can convert it. 0.5555555555555556 is 5/9;
    // for example, 212 becomes (212 - 32) * 5/9 = 100.
    if (fromUnits == units::DEG_F && toUnits == units::DEG_C) {
        for (int32_t i = 0; i < count; ++i)
            if (!isUndefinedValue(values[i]))
                values[i] = (values[i] - 32.0) * 0.5555555555555556;
        return 1;
    }
    return convert(values, count, englishToMetricFactor(fromUnits, toUnits));
}

int metricToEnglish(double* values, int32_t count, int32_t fromUnits, int32_t toUnits) {
    // For example, 100 * 1.8 + 32 = 212.
    if (fromUnits == units::DEG_C && toUnits == units::DEG_F) {
        for (int32_t i = 0; i < count; ++i)
            if (!isUndefinedValue(values[i]))
                values[i] = values[i] * 1.8 + 32.0;
        return 1;
    }
    return convert(values, count, metricToEnglishFactor(fromUnits, toUnits));
}

void lookupUnitsString(const char* label, int32_t& code) {
    code = 0;
    // A null label leaves code at 0 and prints an empty label in the message.
    if (!label) {
        std::fprintf(stderr, "\nInvalid units string in lookupUnitsString: %s\n", "");
        return;
    }
    int low = 0, high = static_cast<int>(std::size(kLabels)) - 1;
    // The search keeps [low, high] as the only range that can still hold the label; a negative cmp
    // means the label sorts before mid.
    while (low <= high) {
        int mid = (low + high) / 2;
        int cmp = std::strcmp(label, kLabels[mid].text);
        if (cmp == 0) {
            code = kLabels[mid].code;
            return;
        }
        if (cmp < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    // Not found: code stays 0 and the label is echoed to stderr.
    std::fprintf(stderr, "\nInvalid units string in lookupUnitsString: %s\n", label);
}

namespace {

void convertByLabels(bool toMetric, double* values, int32_t count, std::string_view fromLabel,
                     std::string_view toLabel, int32_t& status) {
    // No label is longer than 7 characters, so a longer one simply finds no code.
    std::string from = trimLabel(fromLabel), to = trimLabel(toLabel);
    // A failed lookup leaves a code at 0, and the converter then searches for that code like any
    // other.
    int32_t fromCode = 0, toCode = 0;
    lookupUnitsString(from.c_str(), fromCode);
    lookupUnitsString(to.c_str(), toCode);
    int ok = toMetric ? englishToMetric(values, count, fromCode, toCode)
                      : metricToEnglish(values, count, fromCode, toCode);
    // Only a converter result of exactly 1 counts as success.
    status = ok == 1 ? 0 : -1;
}

} // namespace

void FMETRIC(double* values, const int32_t& count, std::string_view fromLabel,
             std::string_view toLabel, int32_t& status) {
    convertByLabels(true, values, count, fromLabel, toLabel, status);
}

void FENGLISH(double* values, const int32_t& count, std::string_view fromLabel,
              std::string_view toLabel, int32_t& status) {
    convertByLabels(false, values, count, fromLabel, toLabel, status);
}

} // namespace hydro

extern "C" {

// C-linkage entry points that take every scalar by pointer and dereference it before delegating.
int englishtometric_(double* values, const int32_t* count, const int32_t* fromUnits,
                     const int32_t* toUnits) {
    return hydro::englishToMetric(values, *count, *fromUnits, *toUnits);
}

int metrictoenglish_(double* values, const int32_t* count, const int32_t* fromUnits,
                     const int32_t* toUnits) {
    return hydro::metricToEnglish(values, *count, *fromUnits, *toUnits);
}

void lookupunitsstring_(const char* label, int32_t* code) { hydro::lookupUnitsString(label, *code); }
}
