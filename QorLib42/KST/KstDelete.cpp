// Deleting records and telling a record's data type.
#include "QorLib42/GEN/Intervals.h"
#include "QorLib42/KST/KstRecordInternal.h"

#include <algorithm>

namespace qor::kst {

using namespace detail;

// Marks the pathname's entry in its bin and its information block as deleted. The work happens
// under the multi-user update lock. lfound turns true only when the look-up found the entry and
// the file status was 0.
void ZDELET(std::int32_t *t, std::string_view cpath, std::int32_t npath, bool &lfound) {
    State &s = S();
    lfound = false;
    if (!tableOpen(t)) {
        ZERROR(t, ZERROR_NOT_OPEN, "ZDELET", 0, "", "");
        return;
    }
    msg(12, "(T3,'-----KST---Debug:  Enter ZDELET')");
    // Clamping keeps substr inside the view: an npath of 50 on a 10-character cpath becomes 10,
    // and a negative one becomes 0.
    npath = std::clamp<std::int32_t>(npath, 0, static_cast<std::int32_t>(cpath.size()));
    std::string path(cpath.substr(0, static_cast<std::size_t>(npath)));
    // Every path past the open check reaches the unlock at the end, so the lock is always
    // released.
    ZMULTU(t, true, true);
    s.lockedUpdate = true;
    std::int32_t nh = 0, nd = 0, found = 0;
    ZCHECK(t, path, npath, nh, nd, found);
    // n is the number of packed pathname words, e.g. 9 characters give (9-1)/4+1 = 3. The entry's
    // header and data lengths lie at e+n+3 and e+n+4.
    const int n = wordsFor(npath);
    if (found == 1 && T(t, KSTAT) == 0) {
        lfound = true;
        // entryPos counts from 1 within the bin.
        const auto e = static_cast<std::size_t>(s.entryPos - 1);
        std::int32_t &entryStatus = s.bin[e];
        // A status of 11 becomes 12 and any other status becomes 2.
        entryStatus = entryStatus == 11 ? 12 : 2;
        const std::int32_t nuhead = s.bin[e + n + 3], ndata = s.bin[e + n + 4];
        std::string pathRead;
        // The bin holding the new status is written back first. The information block is changed
        // only if that write succeeds.
        if (ZPTREC(t, s.bin.data(), WPR, s.binAddress, 0)) {
            if (!readInfoBlock(t, T(t, KINFAD), path, &pathRead)) {
                if (T(t, KSTAT) == 0)
                    ZERROR(t, ZERROR_DAMAGED, "ZDELET", s.info.size() > 2 ? s.info[2] : 0, path, pathRead);
            } else {
                // Word 1 of the information block is its status, written back alone at KINFAD+1.
                s.info[1] = s.info[1] == 11 ? 12 : 2;
                // A deleted record is no longer the current one.
                s.infoValid = false;
                if (ZPTREC(t, &s.info[1], 1, T(t, KINFAD) + 1, 0)) {
                    indexDeleted(t, path);
                    T(t, KPNLEN) = 1;
                    T(t, KRBPNL) = 0;
                    addToCount(P(t, FNRECS), -1);
                    // The dead words are INFO_FIXED plus the path words plus both lengths, with a
                    // negative length counted as 0. For example, n=3, nuhead=10 and ndata=-1 add
                    // INFO_FIXED+13. Both counters saturate.
                    addToCount(P(t, FDEAD), std::int64_t{INFO_FIXED} + n + std::max(0, nuhead) +
                                                  std::max(0, ndata));
                    // The whole permanent section goes back to record 1 so the new counts persist.
                    ZPTREC(t, &P(t, 1), NPERM, 1, 0);
                    msg(3, "(1X,'-----KST---ZDELETE Unit',I4,':  ',A)", {I(T(t, KUNIT)), A(path)});
                    if (P(t, FNRECS) <= 0)
                        msg(2,
                            "(1X,'-----KST---ZDELETE Unit',I4,':  WARNING:','  KST File Now "
                            "Empty.')",
                            {I(T(t, KUNIT))});
                }
            }
        }
    } else if (T(t, KSTAT) == 0) {
        msg(2, "(' -----KST---ZDELETE; Record Not Found, Unit:',I4,/,' Pathname: ',A)",
            {I(T(t, KUNIT)), A(path)});
    }
    ZMULTU(t, false, true);
    s.lockedUpdate = false;
    msg(12, "(T3,'-----KST---Debug:  Exit ZDELET')");
}

void ZDTYPE(std::int32_t *t, std::string_view cpath, std::int32_t &ndata, bool &lexist,
            std::string &ctype, std::int32_t &itype) {
    // All outputs are reset first, so an unopened table or an error status returns them as zeros.
    itype = 0;
    ndata = 0;
    lexist = false;
    ctype = dataTypeName(0);
    if (!tableOpen(t)) {
        ZERROR(t, ZERROR_NOT_OPEN, "ZDTYPE", 0, "", "");
        return;
    }
    const std::int32_t npath = lastNonBlank(cpath);
    std::string path(cpath.substr(0, static_cast<std::size_t>(npath)));
    std::int32_t nh = 0, found = 0;
    ZCHECK(t, path, npath, nh, ndata, found);
    if (T(t, KSTAT) != 0)
        return;
    if (found == 1) {
        lexist = true;
        itype = T(t, KTYPE);
        // A type of 0 in the table is looked up in the record's information block.
        if (itype == 0) {
            std::int32_t nhead = 0, nd = 0, istat = 0;
            ZRDINF(t, path, nhead, nd, istat);
            if (S().infoValid)
                itype = infoWord(INFO_TYPE);
        }
    } else {
        ndata = 0;
        itype = 0;
        std::int32_t ib[6], ie[6], il[6], status = 0;
        ZUPATH(path, ib, ie, il, status);
        // For an absent record, the type is inferred from part 5 of the pathname when it is longer
        // than 3 characters. Mode 0 gives 100 and mode 1 gives 110, plus 1 when part 4 starts with
        // "TS-".
        if (status == 0 && il[4] > 3) {
            std::string epart =
                path.substr(static_cast<std::size_t>(ib[4] - 1), static_cast<std::size_t>(il[4]));
            std::int32_t minutes = 0, perBlock = 0, mode = 1;
            gen::ZGINTL(minutes, epart, perBlock, mode);
            if (mode == 0 || mode == 1) {
                itype = mode == 0 ? 100 : 110;
                if (il[3] >= 3 && path.compare(static_cast<std::size_t>(ib[3] - 1), 3, "TS-") == 0)
                    itype += 1;
            }
        }
    }
    ctype = dataTypeName(itype);
}

} // namespace qor::kst
