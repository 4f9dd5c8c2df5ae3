// Entry points of the record reader, deletion, data types and pathname parts.
#include "QorLib42/mixed/EntryRecords.h"
#include "QorLib42/mixed/EntryText.h"

#include "QorLib42/KST/KstRecords.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

using namespace qor::mixed;

extern "C" {

// Each caller buffer travels with its capacity (the k arguments). The sizes actually stored come
// back in the n arguments, and the found flag comes back as 1 or 0.
void zreadx_(std::int32_t *ifltab, const char *cpath, std::int32_t *iihead, std::int32_t *kihead,
             std::int32_t *nihead, std::int32_t *ichead, std::int32_t *kchead, std::int32_t *nchead,
             std::int32_t *iuhead, std::int32_t *kuhead, std::int32_t *nuhead, std::int32_t *idata,
             std::int32_t *kdata, std::int32_t *ndata, std::int32_t *iplan, std::int32_t *lfound,
             std::int32_t lpath) {
    qor::kst::RecordReadResult r;
    // The designated initializers pair each buffer pointer with its capacity, in the order the
    // request type declares them.
    qor::kst::ZREADX(ifltab, in(cpath, lpath),
                     {.internalHeader = {iihead, *kihead},
                      .compressionHeader = {ichead, *kchead},
                      .userHeader = {iuhead, *kuhead},
                      .data = {idata, *kdata},
                      .plan = *iplan},
                     r);
    *nihead = r.stored.nihead, *nchead = r.stored.nchead, *nuhead = r.stored.nuhead;
    *ndata = r.stored.ndata;
    *lfound = r.found ? 1 : 0;
}

void zdelet_(std::int32_t *ifltab, const char *cpath, std::int32_t *npath, std::int32_t *lfound,
             std::int32_t lpath) {
    *lfound = 0;
    // The flag starts false, so *lfound stays 0 unless ZDELET sets it.
    bool found = false;
    qor::kst::ZDELET(ifltab, in(cpath, lpath), *npath, found);
    *lfound = found ? 1 : 0;
}

void zdtype_(std::int32_t *ifltab, const char *cpath, std::int32_t *ndata, std::int32_t *lexist,
             char *ctype, std::int32_t *itype, std::int32_t lpath, std::int32_t ltype) {
    *lexist = 0;
    bool exists = false;
    std::string type;
    qor::kst::ZDTYPE(ifltab, in(cpath, lpath), *ndata, exists, type, *itype);
    copyOut(type, ctype, ltype);
    *lexist = exists ? 1 : 0;
}

void zupath_(const char *cpath, std::int32_t *ibpart, std::int32_t *iepart, std::int32_t *ilpart,
             std::int32_t *istat, std::int32_t lpath) {
    // ZUPATH writes the begin, end and length of each part through the caller's three arrays.
    qor::kst::ZUPATH(in(cpath, lpath), ibpart, iepart, ilpart, *istat);
}

// Splits a pathname line into six parts. nparts holds one count per part, and a negative count
// marks a part the line did not name.
void zgpnp_(const char *cline, char *ca, char *cb, char *cc, char *cd, char *ce, char *cf,
            std::int32_t *nparts, std::int32_t lline, std::int32_t la, std::int32_t lb,
            std::int32_t lc, std::int32_t ld, std::int32_t le, std::int32_t lf) {
    char *texts[6] = {ca, cb, cc, cd, ce, cf};
    const std::int32_t lengths[6] = {la, lb, lc, ld, le, lf};
    std::string parts[6];
    qor::kst::ZGPNP(in(cline, lline), parts[0], parts[1], parts[2], parts[3], parts[4], parts[5],
                    nparts);
    // Only the parts the text named are written; the others keep the caller's text.
    for (int i = 0; i < 6; ++i) {
        if (nparts[i] < 0)
            continue;
        copyOut(parts[i], texts[i], lengths[i]);
        // The count is clamped to what copyOut actually wrote. A part of 12 characters in a field
        // of 8 gives a count of 8, and a negative field length gives 0.
        nparts[i] = std::min(nparts[i], std::max<std::int32_t>(lengths[i], 0));
    }
}

void zpath_(const char *ca, const char *cb, const char *cc, const char *cd, const char *ce,
            const char *cf, char *cpath, std::int32_t *npath, std::int32_t la, std::int32_t lb,
            std::int32_t lc, std::int32_t ld, std::int32_t le, std::int32_t lf,
            std::int32_t lpath) {
    std::string path;
    // The field length goes in as a limit on the built pathname and is never negative.
    qor::kst::ZPATH({in(ca, la), in(cb, lb), in(cc, lc), in(cd, ld), in(ce, le), in(cf, lf)}, path,
                    *npath, std::max<std::int32_t>(lpath, 0));
    // The pathname is cut at lpath and blank-padded to it.
    copyOut(path, cpath, lpath);
}

} // extern "C"
