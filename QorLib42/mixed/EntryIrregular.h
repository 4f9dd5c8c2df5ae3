// Entry points of the irregular-interval time-series store and retrieval.
#pragma once

#include <cstdint>

extern "C" {

// Stores *nvalue times and values with base day *ibsdat under pathname cpath. The status comes
// back in *istat.
void zsits_(std::int32_t *ifltab, const char *cpath, std::int32_t *itimes, float *values,
            std::int32_t *nvalue, std::int32_t *ibsdat, const char *cunits, const char *ctype,
            std::int32_t *inflag, std::int32_t *istat, std::int32_t lpath, std::int32_t lunits,
            std::int32_t ltype);
// Reads into arrays of *kvalue entries. It returns *nvalue, *ibsdat, cunits, ctype and *istat, and
// an *istat of -1 on entry silences the capacity warning.
void zrits_(std::int32_t *ifltab, const char *cpath, std::int32_t *juls, std::int32_t *istime,
            std::int32_t *jule, std::int32_t *ietime, std::int32_t *itimes, float *values,
            std::int32_t *kvalue, std::int32_t *nvalue, std::int32_t *ibsdat, char *cunits,
            char *ctype, std::int32_t *istat, std::int32_t lpath, std::int32_t lunits,
            std::int32_t ltype);

} // extern "C"
