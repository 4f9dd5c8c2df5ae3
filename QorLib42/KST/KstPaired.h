// Paired data: tables of 1 to 50 curves that share one set of ordinates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qor::kst {

// Status numbers of the paired-data routines (besides the file's own error statuses).
inline constexpr std::int32_t PD_INCOMPLETE = 1; // retrieved, but the value array was too small
inline constexpr std::int32_t PD_NOT_FOUND = -1;
inline constexpr std::int32_t PD_FEW_ORDINATES = -4;
inline constexpr std::int32_t PD_BAD_CURVES = -5;
inline constexpr std::int32_t PD_NOT_PAIRED = 20;

inline constexpr std::int32_t PD_MAX_CURVES = 50;
inline constexpr std::int32_t PD_LABEL_CHARS = 12;

// Internal header words for a number of curves.
inline constexpr std::int32_t pairedHeaderWords(std::int32_t ncurve) {
    return 11 + 3 * ncurve;
}

// Stores nord ordinates and ncurve curves: values holds the ordinates, then each curve in turn
// ((ncurve + 1) * nord values). clabel holds ncurve labels, used when label is true. iplan is the
// plan of the common record writer (0 any, 1 new records only, 2 existing records only).
void ZSPD(std::int32_t *ifltab, std::string_view cpath, std::int32_t nord, std::int32_t ncurve,
          std::int32_t ihoriz, std::string_view c1unit, std::string_view c1type,
          std::string_view c2unit, std::string_view c2type, const float *values,
          const std::string *clabel, bool label, const std::int32_t *iuhead, std::int32_t nuhead,
          std::int32_t iplan, std::int32_t &istat);

// The same with a choice of precision: when ldouble the values come from dvalues and the record
// is stored in double precision.
void ZSPDI(std::int32_t *ifltab, std::string_view cpath, std::int32_t nord, std::int32_t ncurve,
           std::int32_t ihoriz, std::string_view c1unit, std::string_view c1type,
           std::string_view c2unit, std::string_view c2type, const float *values,
           const double *dvalues, bool ldouble, const std::string *clabel, bool label,
           const std::int32_t *iuhead, std::int32_t nuhead, std::int32_t iplan,
           std::int32_t &istat);

// Retrieves a table in single precision. kvals, klabel and kuhead are the capacities of the
// caller's arrays; nvals and nuhead return what was filled. The four texts come back as their
// stored 8 characters, the labels as 12; label tells whether any curve carries a label.
void ZRPD(std::int32_t *ifltab, std::string_view cpath, std::int32_t &nord, std::int32_t &ncurve,
          std::int32_t &ihoriz, std::string &c1unit, std::string &c1type, std::string &c2unit,
          std::string &c2type, float *values, std::int32_t kvals, std::int32_t &nvals,
          std::string *clabel, std::int32_t klabel, bool &label, std::int32_t *iuhead,
          std::int32_t kuhead, std::int32_t &nuhead, std::int32_t &istat);

// The same with a choice of precision: when ldouble the values go to dvalues.
void ZRPDI(std::int32_t *ifltab, std::string_view cpath, std::int32_t &nord, std::int32_t &ncurve,
           std::int32_t &ihoriz, std::string &c1unit, std::string &c1type, std::string &c2unit,
           std::string &c2type, float *values, double *dvalues, bool ldouble, std::int32_t kvals,
           std::int32_t &nvals, std::string *clabel, std::int32_t klabel, bool &label,
           std::int32_t *iuhead, std::int32_t kuhead, std::int32_t &nuhead, std::int32_t &istat);

} // namespace qor::kst
