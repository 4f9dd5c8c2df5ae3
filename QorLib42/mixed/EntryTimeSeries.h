// Entry points of the regular time-series store and retrieval.
#pragma once

#include <cstdint>

extern "C" {

// Stores *nvals values starting at date cdate and time ctime under cpath. Units and type are
// fixed-length texts, and the status comes back in *istat.
void zsrts_(std::int32_t* ifltab, const char* cpath, const char* cdate, const char* ctime,
            std::int32_t* nvals, float* values, const char* cunits, const char* ctype,
            std::int32_t* iplan, std::int32_t* istat, std::int32_t lpath, std::int32_t ldate,
            std::int32_t ltime, std::int32_t lunits, std::int32_t ltype);
// Retrieves up to *nvals values. It returns the count, offset, status, units and type, and it
// rewrites cpath in place.
void zrrts_(std::int32_t* ifltab, char* cpath, const char* cdate, const char* ctime,
            std::int32_t* nvals, float* values, char* cunits, char* ctype,
            std::int32_t* iofset, std::int32_t* istat, std::int32_t lpath, std::int32_t ldate,
            std::int32_t ltime, std::int32_t lunits, std::int32_t ltype);

} // extern "C"
