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

// One table to store: nord ordinates and ncurve curves. The values hold the ordinates, then
// each curve in turn ((ncurve + 1) * nord values).
struct PdStore {
    std::string_view path;
    std::int32_t nord = 0, ncurve = 0;
    std::int32_t ihoriz = 1; // which axis the ordinates go on when drawn: 1 or 2
    std::string_view c1unit, c1type, c2unit, c2type; // of the ordinates and of the curves
    const float *values = nullptr;   // single precision, unless isDouble
    const double *doubles = nullptr; // double precision (the record then is), when isDouble
    bool isDouble = false;
    const std::string *labels = nullptr; // ncurve labels, used when withLabels
    bool withLabels = false;
    const std::int32_t *userHeader = nullptr;
    std::int32_t userHeaderWords = 0; // negative: the record's user header is kept
    std::int32_t plan = 0; // of the record writer: 0 any, 1 new records only, 2 existing only
};

// Stores a table in single precision (isDouble is ignored).
void ZSPD(std::int32_t *ifltab, const PdStore &request, std::int32_t &istat);
// Stores a table in the precision the request gives.
void ZSPDI(std::int32_t *ifltab, const PdStore &request, std::int32_t &istat);

// Where a retrieval puts a table: the capacities of the caller's arrays.
struct PdRetrieve {
    std::string_view path;
    float *values = nullptr;   // single precision out, unless isDouble
    double *doubles = nullptr; // double precision out, when isDouble
    bool isDouble = false;
    std::int32_t capacity = 0;       // values
    std::string *labels = nullptr;   // 12 characters each
    std::int32_t labelCapacity = 0;
    std::int32_t *userHeader = nullptr;
    std::int32_t userHeaderCapacity = 0; // words
};

// A table as retrieved. The four texts come back as their stored 8 characters (a failed
// retrieval leaves them as they were); labels tells whether any curve carries a label.
struct PdTable {
    std::int32_t nord = 0, ncurve = 0, ihoriz = 0;
    std::string c1unit, c1type, c2unit, c2type;
    std::int32_t nvals = 0; // values filled
    bool labels = false;
    std::int32_t userHeaderWords = 0;
    std::int32_t status = 0;
};

// Retrieves a table in single precision (isDouble is ignored).
void ZRPD(std::int32_t *ifltab, const PdRetrieve &request, PdTable &table);
// Retrieves a table in the precision the request asks for.
void ZRPDI(std::int32_t *ifltab, const PdRetrieve &request, PdTable &table);

} // namespace qor::kst
