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

// The checks made before the file is touched; 0 or the status of the refusal.
std::int32_t checkRequest(std::int32_t *t, const RecordWrite &w, std::int32_t npath) {
    if (!tableOpen(t)) {
        ZERROR(t, ZERROR_NOT_OPEN, "ZWRITX", 0, "", "");
        return T(t, KSTAT) != 0 ? T(t, KSTAT) : -10;
    }
    const std::string_view shown = w.path;
    if (npath < 4 || npath > S().maxPath || npath > static_cast<std::int32_t>(w.path.size()) ||
        static_cast<unsigned char>(w.path[0]) < '/') {
        msg(1, "(' -----KST---ZWRITE:  ERROR;  Invalid Pathname',/,' Pathname: ',A)", {A(shown)});
        return -10;
    }
    if (w.areas.ndata <= 0) {
        msg(1, "(' -----KST---ZWRITE:  ERROR;  Invalid Number of Data:',I8,/,' Pathname: ',A)",
            {I(w.areas.ndata), A(shown)});
        return -11;
    }
    if (T(t, KREADO) != 0) {
        msg(1, "(' -----KST---ZWRITE:  ERROR;  File has Read Access Only',/,' Pathname: ',A)",
            {A(shown)});
        return -12;
    }
    return 0;
}

// The file's error status after a step, reported once; 0 when the step went well.
std::int32_t failure(std::int32_t *t, std::string_view path) {
    if (T(t, KSTAT) == 0)
        return 0;
    msg(1,
        "(' -----KST---ZWRITE:  ERROR;  Unable to store data,','  status:',I5,/,' "
        "Pathname: ',A)",
        {I(T(t, KSTAT)), A(path)});
    return T(t, KSTAT);
}

// Whether the plan lets the write go on; the refusal's status in status otherwise.
bool planAllows(const RecordWrite &w, bool found, std::string_view path, std::int32_t &status) {
    if ((w.plan == 1 && found) || (S().protect && found)) {
        msg(2,
            "(' -----KST---ZWRITE;  Record Already Exists',/,' IPLAN set to write for new "
            "records only (no data written)',/,' Pathname: ',A)",
            {A(path)});
        status = -2;
        return false;
    }
    if (w.plan == 2 && !found) {
        msg(2,
            "(' -----KST---ZWRITE;  Record Does Not Exist',/,' IPLAN',' set to write for "
            "existing records only (no data written)',/,' Pathname: ',A)",
            {A(path)});
        status = -1;
        return false;
    }
    return true;
}

// Reads back as much of the stored user header as asked for into the request's area.
bool keepStoredUserHeader(std::int32_t *t, RecordWrite &w, bool found, std::string_view path,
                          std::int32_t &status) {
    w.areas.nuhead = 0;
    if (!found || w.userHeader == nullptr)
        return true;
    if (!readInfoBlock(t, T(t, KINFAD), path)) {
        status = failure(t, path);
        if (status == 0) {
            ZERROR(t, ZERROR_DAMAGED, "ZWRITX", 0, path, "");
            status = failure(t, path);
        }
        return false;
    }
    w.areas.nuhead = std::min(w.keepUserHeader, std::max(0, infoWord(INFO_NUHEAD)));
    if (w.areas.nuhead > 0 &&
        !ZGTREC(t, w.userHeader, w.areas.nuhead, infoWord(INFO_UHEAD_ADDR), 0)) {
        status = failure(t, path);
        return false;
    }
    return true;
}

// Allocates the record and writes its four areas.
std::int32_t allocateAndWrite(std::int32_t *t, const RecordWrite &w, bool found,
                              std::string_view path) {
    const auto npath = static_cast<std::int32_t>(path.size());
    if (found)
        ZOWRIT(t, path, npath, w.areas, w.stamp);
    else
        ZNWRIT(t, path, npath, w.areas, w.stamp);
    if (const std::int32_t st = failure(t, path); st != 0 || !S().infoValid)
        return st;
    const bool ok =
        putArea(t, w.internalHeader, w.areas.nihead, infoWord(INFO_IHEAD_ADDR)) &&
        putArea(t, w.compressionHeader, w.areas.nchead, infoWord(INFO_CHEAD_ADDR)) &&
        putArea(t, w.userHeader, w.areas.nuhead, infoWord(INFO_UHEAD_ADDR)) &&
        putArea(t, w.data, w.areas.ndata, infoWord(INFO_DATA_ADDR));
    const std::int32_t st = failure(t, path);
    if (ok && st == 0)
        logRecordWritten(t, path);
    return st;
}

} // namespace

RecordWriteResult writeRecord(std::int32_t *t, RecordWrite w) {
    State &s = S();
    RecordWriteResult r;
    const auto npath = static_cast<std::int32_t>(w.path.size());
    r.status = checkRequest(t, w, npath);
    if (r.status != 0)
        return r;
    w.areas.nihead = std::max(w.areas.nihead, 0);
    w.areas.nchead = std::max(w.areas.nchead, 0);

    ZMULTU(t, true, true);
    // Inside a caller's own locked update (a block rewritten after it was read) the lock and
    // the update stay the caller's.
    const bool outerUpdate = s.lockedUpdate;
    s.lockedUpdate = true;
    std::string path(w.path);
    std::int32_t nh = 0, nd = 0, found = 0;
    ZCHECK(t, path, npath, nh, nd, found);
    r.found = found == 1;

    r.status = failure(t, path);
    if (r.status == 0 && planAllows(w, r.found, path, r.status) &&
        (w.keepUserHeader == 0 || keepStoredUserHeader(t, w, r.found, path, r.status)))
        r.status = allocateAndWrite(t, w, r.found, path);
    s.lockedUpdate = outerUpdate;
    if (!outerUpdate)
        ZMULTU(t, false, true);
    s.protect = false;
    // The update's records go to the disk when the lock is given up: a failure there is the
    // write's failure.
    if (r.status == 0 && T(t, KSTAT) != 0)
        r.status = failure(t, path);
    // A file that cannot grow refuses the record, nothing else: it stays open for the rest.
    if (r.status == KST_FILE_FULL && T(t, KSTAT) == KST_FILE_FULL)
        T(t, KSTAT) = 0;
    return r;
}

} // namespace qor::kst
