// Entry points of irregular time series: caller texts in, blank-padded texts out.
#include "QorLib42/mixed/EntryIrregular.h"
#include "QorLib42/mixed/EntryText.h"

#include "QorLib42/KST/KstIrregular.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

using namespace qor::mixed;

extern "C" {

void zsits_(std::int32_t *ifltab, const char *cpath, std::int32_t *itimes, float *values,
            std::int32_t *nvalue, std::int32_t *ibsdat, const char *cunits, const char *ctype,
            std::int32_t *inflag, std::int32_t *istat, std::int32_t lpath, std::int32_t lunits,
            std::int32_t ltype) {
    qor::kst::ZSITS(ifltab, in(cpath, lpath), itimes, values, *nvalue, *ibsdat, in(cunits, lunits),
                    in(ctype, ltype), *inflag, *istat);
}

void zrits_(std::int32_t *ifltab, const char *cpath, std::int32_t *juls, std::int32_t *istime,
            std::int32_t *jule, std::int32_t *ietime, std::int32_t *itimes, float *values,
            std::int32_t *kvalue, std::int32_t *nvalue, std::int32_t *ibsdat, char *cunits,
            char *ctype, std::int32_t *istat, std::int32_t lpath, std::int32_t lunits,
            std::int32_t ltype) {
    // Texts that the retrieval does not set keep the caller's content.
    std::string units(in(cunits, lunits)), type(in(ctype, ltype));
    qor::kst::ZRITS(ifltab, in(cpath, lpath), *juls, *istime, *jule, *ietime, itimes, values,
                    *kvalue, *nvalue, *ibsdat, units, type, *istat);
    copyOut(units, cunits, lunits);
    copyOut(type, ctype, ltype);
}

} // extern "C"
