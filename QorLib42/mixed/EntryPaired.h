// Entry points of the paired-data store and retrieval.
#pragma once

#include <cstdint>

extern "C" {

// Labels are arrays of fixed-length texts of llabel characters each; label is a logical.
void zspd_(std::int32_t *ifltab, const char *cpath, std::int32_t *nord, std::int32_t *ncurve,
           std::int32_t *ihoriz, const char *c1unit, const char *c1type, const char *c2unit,
           const char *c2type, float *values, const char *clabel, std::int32_t *label,
           std::int32_t *iuhead, std::int32_t *nuhead, std::int32_t *iplan, std::int32_t *istat,
           std::int32_t lpath, std::int32_t l1unit, std::int32_t l1type, std::int32_t l2unit,
           std::int32_t l2type, std::int32_t llabel);
void zrpd_(std::int32_t *ifltab, const char *cpath, std::int32_t *nord, std::int32_t *ncurve,
           std::int32_t *ihoriz, char *c1unit, char *c1type, char *c2unit, char *c2type,
           float *values, std::int32_t *kvals, std::int32_t *nvals, char *clabel,
           std::int32_t *klabel, std::int32_t *label, std::int32_t *iuhead, std::int32_t *kuhead,
           std::int32_t *nuhead, std::int32_t *istat, std::int32_t lpath, std::int32_t l1unit,
           std::int32_t l1type, std::int32_t l2unit, std::int32_t l2type, std::int32_t llabel);

} // extern "C"
