// Entry points of the record reader, deletion, data types and pathname parts.
#pragma once

#include <cstdint>

extern "C" {

// Reads a record's internal, compression and user headers and its data into buffers of the given
// capacities. It returns the stored sizes and a found flag.
void zreadx_(std::int32_t *ifltab, const char *cpath, std::int32_t *iihead, std::int32_t *kihead,
             std::int32_t *nihead, std::int32_t *ichead, std::int32_t *kchead, std::int32_t *nchead,
             std::int32_t *iuhead, std::int32_t *kuhead, std::int32_t *nuhead, std::int32_t *idata,
             std::int32_t *kdata, std::int32_t *ndata, std::int32_t *iplan, std::int32_t *lfound,
             std::int32_t lpath);
// Deletes the record at pathname cpath. *lfound is 1 if the record was found.
void zdelet_(std::int32_t *ifltab, const char *cpath, std::int32_t *npath, std::int32_t *lfound,
             std::int32_t lpath);
// Reports whether the record exists. The type text goes into ctype and its number into *itype.
void zdtype_(std::int32_t *ifltab, const char *cpath, std::int32_t *ndata, std::int32_t *lexist,
             char *ctype, std::int32_t *itype, std::int32_t lpath, std::int32_t ltype);
// Finds where each part begins and ends in a pathname, and how long it is.
void zupath_(const char *cpath, std::int32_t *ibpart, std::int32_t *iepart, std::int32_t *ilpart,
             std::int32_t *istat, std::int32_t lpath);
// Splits a pathname line into six blank-padded parts and counts their lengths.
void zgpnp_(const char *cline, char *ca, char *cb, char *cc, char *cd, char *ce, char *cf,
            std::int32_t *nparts, std::int32_t lline, std::int32_t la, std::int32_t lb,
            std::int32_t lc, std::int32_t ld, std::int32_t le, std::int32_t lf);
// Joins six parts into a pathname of at most lpath characters.
void zpath_(const char *ca, const char *cb, const char *cc, const char *cd, const char *ce,
            const char *cf, char *cpath, std::int32_t *npath, std::int32_t la, std::int32_t lb,
            std::int32_t lc, std::int32_t ld, std::int32_t le, std::int32_t lf, std::int32_t lpath);

} // extern "C"
