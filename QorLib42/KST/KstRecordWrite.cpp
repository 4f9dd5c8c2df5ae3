// The general record writer: one complete record in one locked update.
#include "QorLib42/KST/KstRecordInternal.h"

#include <algorithm>
#include <vector>

namespace qor::kst {

using namespace detail;

namespace {

bool putArea(std::int32_t *t, const std::int32_t *words, std::int32_t count, std::int32_t address) {
    if (count <= 0 || words == nullptr)
        return true;
    // The buffer layer takes a writable array; it does not change positive-count writes.
    return ZPTREC(t, const_cast<std::int32_t *>(words), count, address, 0);
}

} // namespace

void ZWRITX(std::int32_t *t, std::string_view cpath, std::int32_t npath, const std::int32_t *iihead,
            std::int32_t nihead, const std::int32_t *ichead, std::int32_t nchead,
            std::int32_t *iuhead, std::int32_t nuhead, const std::int32_t *idata,
            std::int32_t ndata, std::int32_t itype, std::int32_t iplan, std::int32_t &istat,
            bool &lfound) {
    State &s = S();
    istat = 0;
    lfound = false;
    if (!tableOpen(t)) {
        ZERROR(t, 5, "ZWRITX", 0, "", "");
        istat = T(t, KSTAT) != 0 ? T(t, KSTAT) : -10;
        return;
    }
    const std::string_view shown = cpath.substr(
        0, std::min<std::size_t>(cpath.size(), static_cast<std::size_t>(std::max(npath, 0))));
    if (npath < 4 || npath > s.maxPath || npath > static_cast<std::int32_t>(cpath.size()) ||
        static_cast<unsigned char>(cpath[0]) < '/') {
        msg(1, "(' -----KST---ZWRITE:  ERROR;  Invalid Pathname',/,' Pathname: ',A)", {A(shown)});
        istat = -10;
        return;
    }
    if (ndata <= 0) {
        msg(1, "(' -----KST---ZWRITE:  ERROR;  Invalid Number of Data:',I8,/,' Pathname: ',A)",
            {I(ndata), A(shown)});
        istat = -11;
        return;
    }
    if (T(t, KREADO) != 0) {
        msg(1, "(' -----KST---ZWRITE:  ERROR;  File has Read Access Only',/,' Pathname: ',A)",
            {A(shown)});
        istat = -12;
        return;
    }
    nihead = std::max(nihead, 0);
    nchead = std::max(nchead, 0);

    ZMULTU(t, true, true);
    s.lockedUpdate = true;
    std::string path(shown);
    std::int32_t nh = 0, nd = 0, found = 0;
    ZCHECK(t, path, npath, nh, nd, found);
    lfound = found == 1;

    auto finish = [&]() {
        ZMULTU(t, false, true);
        s.lockedUpdate = false;
        s.protect = false;
    };
    auto failed = [&]() {
        if (T(t, KSTAT) == 0)
            return false;
        msg(1,
            "(' -----KST---ZWRITE:  ERROR;  Unable to store data,','  status:',I5,/,' "
            "Pathname: ',A)",
            {I(T(t, KSTAT)), A(path)});
        istat = T(t, KSTAT);
        return true;
    };
    if (failed()) {
        finish();
        return;
    }
    if ((iplan == 1 && lfound) || (s.protect && lfound)) {
        msg(2,
            "(' -----KST---ZWRITE;  Record Already Exists',/,' IPLAN set to write for new "
            "records only (no data written)',/,' Pathname: ',A)",
            {A(path)});
        istat = -2;
        finish();
        return;
    }
    if (iplan == 2 && !lfound) {
        msg(2,
            "(' -----KST---ZWRITE;  Record Does Not Exist',/,' IPLAN',' set to write for "
            "existing records only (no data written)',/,' Pathname: ',A)",
            {A(path)});
        istat = -1;
        finish();
        return;
    }

    // A negative user-header length keeps the stored header (as much of it as asked for).
    if (nuhead < 0) {
        const std::int32_t asked = -nuhead;
        nuhead = 0;
        if (lfound && iuhead != nullptr) {
            if (!readInfoBlock(t, T(t, KINFAD), path)) {
                if (!failed()) {
                    ZERROR(t, 11, "ZWRITX", 0, path, "");
                    failed();
                }
                finish();
                return;
            }
            nuhead = std::min(asked, std::max(0, infoWord(INFO_NUHEAD)));
            if (nuhead > 0 && !ZGTREC(t, iuhead, nuhead, infoWord(INFO_UHEAD_ADDR), 0)) {
                failed();
                finish();
                return;
            }
        }
    }

    s.recType = itype;
    if (lfound)
        ZOWRIT(t, path, npath, nihead, nchead, nuhead, ndata);
    else
        ZNWRIT(t, path, npath, nihead, nchead, nuhead, ndata);
    if (!failed() && s.infoValid) {
        const bool ok = putArea(t, iihead, nihead, infoWord(INFO_IHEAD_ADDR)) &&
                        putArea(t, ichead, nchead, infoWord(INFO_CHEAD_ADDR)) &&
                        putArea(t, iuhead, nuhead, infoWord(INFO_UHEAD_ADDR)) &&
                        putArea(t, idata, ndata, infoWord(INFO_DATA_ADDR));
        if (ok && !failed())
            logRecordWritten(t, path);
    }
    finish();
}

} // namespace qor::kst
