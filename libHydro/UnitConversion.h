// Conversion of arrays between English and metric units by unit code or unit label.
#pragma once

#include <cstdint>
#include <string_view>

namespace hydro {

// Unit codes; the labels are the upper-case names ("INCHES", "SQ_KM", ...).
namespace units {
inline constexpr int32_t INCHES = 1, FEET = 2, YARDS = 3, MILES = 4, MM = 5, CM = 6, M = 7,
                         KM = 8, SQ_FT = 9, ACRES = 10, SQ_MI = 11, SQ_M = 12, HA = 13,
                         SQ_KM = 14, GALS = 15, FT3 = 16, YD3 = 17, AC_FT = 18, CC = 19, L = 20,
                         M3 = 21, THOU_M3 = 22, MIL_M3 = 23, GAL_MIN = 24, L_S = 25, FT3_IN = 26,
                         M3_MM = 27, FT_DAY = 28, MI_H = 29, CM_S = 30, M_S = 31, DEG_F = 32,
                         DEG_C = 33, HP = 34, W = 35, KW = 36;
} // namespace units

// metric value = factor x English value; -1 (with a note on standard error) for a pair that
// has no factor.
double englishToMetricFactor(int32_t fromUnits, int32_t toUnits);
// English value = factor x metric value; its own table, not the reciprocals of the first.
double metricToEnglishFactor(int32_t fromUnits, int32_t toUnits);

// Convert count values in place; undefined values stay as they are. 1 on success, 0 (values
// untouched) for a pair without a factor. DEG_F <-> DEG_C convert by their own formulas.
int englishToMetric(double* values, int32_t count, int32_t fromUnits, int32_t toUnits);
int metricToEnglish(double* values, int32_t count, int32_t fromUnits, int32_t toUnits);

// The unit code of a NUL-terminated, case-sensitive label; 0 (with a note) when unknown.
void lookupUnitsString(const char* label, int32_t& code);

// Label-driven conversions: labels are blank-padded texts; status 0 or -1.
void FMETRIC(double* values, const int32_t& count, std::string_view fromLabel,
             std::string_view toLabel, int32_t& status);
void FENGLISH(double* values, const int32_t& count, std::string_view fromLabel,
              std::string_view toLabel, int32_t& status);

} // namespace hydro

extern "C" {
int englishtometric_(double* values, const int32_t* count, const int32_t* fromUnits,
                     const int32_t* toUnits);
int metrictoenglish_(double* values, const int32_t* count, const int32_t* fromUnits,
                     const int32_t* toUnits);
void lookupunitsstring_(const char* label, int32_t* code);
}
