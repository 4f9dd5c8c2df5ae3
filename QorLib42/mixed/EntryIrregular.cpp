// Entry points of irregular time series: caller texts in, blank-padded texts out.
#include "QorLib42/mixed/EntryIrregular.h"

#include "QorLib42/KST/KstIrregular.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// A caller's text of declared length; a negative length counts as 0.
std::string_view in(const char *text, std::int32_t length) {
    if (text == nullptr || length <= 0)
        return {};
    return {text, static_cast<std::size_t>(length)};
}

// Writes a result into the caller's text: cut at its length, blank-padded to it.
void copyOut(const std::string &value, char *text, std::int32_t length) {
    if (text == nullptr || length <= 0)
        return;
    const auto n = static_cast<std::size_t>(length);
    const std::size_t m = std::min(n, value.size());
    std::memcpy(text, value.data(), m);
    std::memset(text + m, ' ', n - m);
}

} // namespace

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
