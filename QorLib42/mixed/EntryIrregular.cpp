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

// Each text reaches the store cut at its declared length by in(); a null text or a length of 0 or
// less gives an empty text. The times and values arrays go through as pointers, with *nvalue
// entries each, and ZSITSX writes its status straight into *istat.
void zsits_(std::int32_t *ifltab, const char *cpath, std::int32_t *itimes, float *values,
            std::int32_t *nvalue, std::int32_t *ibsdat, const char *cunits, const char *ctype,
            std::int32_t *inflag, std::int32_t *istat, std::int32_t lpath, std::int32_t lunits,
            std::int32_t ltype) {
    qor::kst::IrrStore request;
    request.path = in(cpath, lpath), request.times = itimes, request.nvalue = *nvalue;
    request.baseDay = *ibsdat;
    request.run.values = values;
    request.units = in(cunits, lunits), request.type = in(ctype, ltype), request.inflag = *inflag;
    qor::kst::ZSITSX(ifltab, request, *istat);
}

// Retrieves the values between day *juls at minute *istime and day *jule at minute *ietime into
// itimes and values, which hold *kvalue entries each. The count, base day and status come back
// only after ZRITSX returns.
void zrits_(std::int32_t *ifltab, const char *cpath, std::int32_t *juls, std::int32_t *istime,
            std::int32_t *jule, std::int32_t *ietime, std::int32_t *itimes, float *values,
            std::int32_t *kvalue, std::int32_t *nvalue, std::int32_t *ibsdat, char *cunits,
            char *ctype, std::int32_t *istat, std::int32_t lpath, std::int32_t lunits,
            std::int32_t ltype) {
    qor::kst::IrrRetrieve request;
    request.path = in(cpath, lpath), request.startDay = *juls, request.startMinutes = *istime;
    request.endDay = *jule, request.endMinutes = *ietime;
    request.times = itimes, request.values = values, request.capacity = *kvalue;
    request.quiet = *istat == -1; // no capacity warning
    qor::kst::IrrRetrieved result;
    // A base day and texts that the retrieval does not set keep the caller's.
    result.baseDay = *ibsdat, result.units = in(cunits, lunits), result.type = in(ctype, ltype);
    qor::kst::ZRITSX(ifltab, request, result);
    *nvalue = result.nvalue, *ibsdat = result.baseDay, *istat = result.status;
    // copyOut fills the whole declared field: "CFS" written into a units field of 8 characters
    // becomes "CFS" followed by five blanks.
    copyOut(result.units, cunits, lunits);
    copyOut(result.type, ctype, ltype);
}

} // extern "C"
