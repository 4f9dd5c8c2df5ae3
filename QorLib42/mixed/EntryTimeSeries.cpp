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
    qor::kst::TsStore request;
    request.path = in(cpath, lpath), request.date = in(cdate, ldate);
    request.time = in(ctime, ltime), request.nvals = *nvals;
    request.run.values = values;
    request.units = in(cunits, lunits), request.type = in(ctype, ltype), request.plan = *iplan;
    qor::kst::ZSRTSX(ifltab, request, *istat);
}

void zrrts_(std::int32_t* ifltab, char* cpath, const char* cdate, const char* ctime,
            std::int32_t* nvals, float* values, char* cunits, char* ctype,
            std::int32_t* iofset, std::int32_t* istat, std::int32_t lpath, std::int32_t ldate,
            std::int32_t ltime, std::int32_t lunits, std::int32_t ltype) {
    std::string path(in(cpath, lpath));
    qor::kst::TsRetrieve request;
    request.date = in(cdate, ldate), request.time = in(ctime, ltime), request.capacity = *nvals;
    request.values = values;
    request.quiet = *istat == -1; // no read line in the log
    qor::kst::TsRetrieved result;
    // An offset that a failed read does not set keeps what the caller had.
    result.offset = *iofset;
    qor::kst::ZRRTSX(ifltab, path, request, result);
    *nvals = result.nvals, *iofset = result.offset, *istat = result.status;
    const std::string &units = result.units, &type = result.type;
    // The D part comes back upper-cased in the caller's pathname.
    if (cpath != nullptr && lpath > 0)
        std::memcpy(cpath, path.data(), std::min(path.size(), static_cast<std::size_t>(lpath)));
    copyOut(units, cunits, lunits);
    copyOut(type, ctype, ltype);
}

} // extern "C"
