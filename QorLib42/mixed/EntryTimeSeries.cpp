// Entry points of regular time series: caller texts in, blank-padded texts out.
#include "QorLib42/mixed/EntryTimeSeries.h"
#include "QorLib42/mixed/EntryText.h"

#include "QorLib42/KST/KstTimeSeries.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

using namespace qor::mixed;

extern "C" {

void zsrts_(std::int32_t* ifltab, const char* cpath, const char* cdate, const char* ctime,
            std::int32_t* nvals, float* values, const char* cunits, const char* ctype,
            std::int32_t* iplan, std::int32_t* istat, std::int32_t lpath, std::int32_t ldate,
            std::int32_t ltime, std::int32_t lunits, std::int32_t ltype) {
    qor::kst::ZSRTS(ifltab, in(cpath, lpath), in(cdate, ldate), in(ctime, ltime), *nvals, values,
                    in(cunits, lunits), in(ctype, ltype), *iplan, *istat);
}

void zrrts_(std::int32_t* ifltab, char* cpath, const char* cdate, const char* ctime,
            std::int32_t* nvals, float* values, char* cunits, char* ctype,
            std::int32_t* iofset, std::int32_t* istat, std::int32_t lpath, std::int32_t ldate,
            std::int32_t ltime, std::int32_t lunits, std::int32_t ltype) {
    std::string path(in(cpath, lpath));
    std::string units, type;
    qor::kst::ZRRTS(ifltab, path, in(cdate, ldate), in(ctime, ltime), *nvals, values, units, type,
                    *iofset, *istat);
    // The D part comes back upper-cased in the caller's pathname.
    if (cpath != nullptr && lpath > 0)
        std::memcpy(cpath, path.data(), std::min(path.size(), static_cast<std::size_t>(lpath)));
    copyOut(units, cunits, lunits);
    copyOut(type, ctype, ltype);
}

} // extern "C"
