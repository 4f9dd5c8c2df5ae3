// Entry points of the catalogue routines: texts in as (text, length) views, out blank-padded.
#include "QorLib42/mixed/EntryCatalog.h"
#include "QorLib42/mixed/EntryText.h"

#include "QorLib42/KST/KstCatalog.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

using namespace qor::mixed;

extern "C" {

void makekstcatalog_(const char* cname, std::int32_t* ifltab, const char* cinstr,
                     std::int32_t* count, std::int32_t* unit, std::int32_t lname,
                     std::int32_t linstr) {
    qor::kst::makekstcatalog(in(cname, lname), ifltab, in(cinstr, linstr), *count, *unit);
}

void closekstcatalog_(std::int32_t* unit) { qor::kst::closekstcatalog(*unit); }

void zrdpat_(std::int32_t* unit, std::int32_t* reference, std::int32_t* lastReference,
             char* ctag, char* cpath, std::int32_t* npath, std::int32_t* end, std::int32_t ltag,
             std::int32_t lpath) {
    *end = 0;
    std::string tag, path;
    bool lend = false;
    qor::kst::ZRDPAT(*unit, *reference, *lastReference, tag, path, *npath, lend);
    if (lend) {
        *end = 1;
        return;
    }
    copyOut(tag, ctag, ltag);
    copyOut(path, cpath, lpath);
    // A pathname longer than the caller's field is cut to it.
    *npath = std::min(*npath, std::max<std::int32_t>(lpath, 0));
}

} // extern "C"
