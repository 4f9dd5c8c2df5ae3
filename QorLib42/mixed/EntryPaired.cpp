// Entry points of paired data: caller texts and label arrays in, blank-padded texts out.
#include "QorLib42/mixed/EntryPaired.h"
#include "QorLib42/mixed/EntryText.h"

#include "QorLib42/KST/KstPaired.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace qor::mixed;

extern "C" {

// The labels in clabel lie end to end, one per curve, each llabel characters wide. With ncurve 3
// and llabel 8, they start at clabel, clabel+8 and clabel+16.
void zspd_(std::int32_t *ifltab, const char *cpath, std::int32_t *nord, std::int32_t *ncurve,
           std::int32_t *ihoriz, const char *c1unit, const char *c1type, const char *c2unit,
           const char *c2type, float *values, const char *clabel, std::int32_t *label,
           std::int32_t *iuhead, std::int32_t *nuhead, std::int32_t *iplan, std::int32_t *istat,
           std::int32_t lpath, std::int32_t l1unit, std::int32_t l1type, std::int32_t l2unit,
           std::int32_t l2type, std::int32_t llabel) {
    // Labels are read only for a count of curves the store accepts; it refuses the others.
    const bool useLabels = *label != 0 && *ncurve >= 1 && *ncurve <= qor::kst::PD_MAX_CURVES;
    std::vector<std::string> labels;
    if (useLabels) {
        // A negative llabel counts as width 0, so every offset stays at clabel and in() returns an
        // empty text for each label.
        const std::size_t width = static_cast<std::size_t>(std::max(llabel, 0));
        for (std::int32_t i = 0; i < *ncurve; ++i)
            labels.emplace_back(in(clabel ? clabel + i * width : nullptr, llabel));
    }
    qor::kst::PdStore r;
    r.path = in(cpath, lpath);
    r.nord = *nord, r.ncurve = *ncurve, r.ihoriz = *ihoriz;
    r.c1unit = in(c1unit, l1unit), r.c1type = in(c1type, l1type);
    r.c2unit = in(c2unit, l2unit), r.c2type = in(c2type, l2type);
    r.values = values;
    // labels.data() points into the local vector, which lives until ZSPD returns at the end of
    // this function.
    r.labels = useLabels ? labels.data() : nullptr;
    r.withLabels = useLabels;
    r.userHeader = iuhead, r.userHeaderWords = *nuhead, r.plan = *iplan;
    qor::kst::ZSPD(ifltab, r, *istat);
}

// The retrieval is seeded with the caller's own header values and texts. Labels land in a local
// vector of *klabel slots and are copied into the fixed-width clabel fields only after ZRPD
// returns.
void zrpd_(std::int32_t *ifltab, const char *cpath, std::int32_t *nord, std::int32_t *ncurve,
           std::int32_t *ihoriz, char *c1unit, char *c1type, char *c2unit, char *c2type,
           float *values, std::int32_t *kvals, std::int32_t *nvals, char *clabel,
           std::int32_t *klabel, std::int32_t *label, std::int32_t *iuhead, std::int32_t *kuhead,
           std::int32_t *nuhead, std::int32_t *istat, std::int32_t lpath, std::int32_t l1unit,
           std::int32_t l1type, std::int32_t l2unit, std::int32_t l2type, std::int32_t llabel) {
    *label = 0;
    const std::int32_t capacity = clabel != nullptr ? std::max(*klabel, 0) : 0;
    std::vector<std::string> labels(static_cast<std::size_t>(capacity));
    qor::kst::PdRetrieve r;
    r.path = in(cpath, lpath);
    r.values = values, r.capacity = *kvals;
    r.labels = labels.data(), r.labelCapacity = capacity;
    r.userHeader = iuhead, r.userHeaderCapacity = *kuhead;
    // Texts that the retrieval does not set keep the caller's content.
    qor::kst::PdTable t;
    // Fields that ZRPD leaves unset come back to the caller with the values they had on entry.
    t.nord = *nord, t.ncurve = *ncurve, t.ihoriz = *ihoriz;
    t.c1unit = in(c1unit, l1unit), t.c1type = in(c1type, l1type);
    t.c2unit = in(c2unit, l2unit), t.c2type = in(c2type, l2type);
    qor::kst::ZRPD(ifltab, r, t);
    *nord = t.nord, *ncurve = t.ncurve, *ihoriz = t.ihoriz;
    *nvals = t.nvals, *nuhead = t.userHeaderWords, *istat = t.status;
    // *label was cleared on entry and is set from this flag only after all texts are written.
    const bool anyLabel = t.labels;
    copyOut(t.c1unit, c1unit, l1unit);
    copyOut(t.c1type, c1type, l1type);
    copyOut(t.c2unit, c2unit, l2unit);
    copyOut(t.c2type, c2type, l2type);
    const std::size_t width = static_cast<std::size_t>(std::max(llabel, 0));
    // Only non-empty labels are copied, so slots left empty keep the caller's text. With llabel 8,
    // label 2 is written at clabel+16.
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (!labels[i].empty())
            copyOut(labels[i], clabel + i * width, llabel);
    *label = anyLabel ? 1 : 0;
}

} // extern "C"
