// Reading records: the information block, whole records and records in pieces.
#include "QorLib42/KST/KstRecordInternal.h"

#include <algorithm>
#include <cstdint>

namespace qor::kst {

using namespace detail;

namespace {

// Only this many characters of the pathname are packed into the table at KRBPTH. A longer pathname
// matches there on its first 160 characters only, so the rest is confirmed against the current
// information block before a read continues.
constexpr int kKeptPath = 160; // characters of the pathname kept for reading in pieces

// Reads count words from address into words, for counts of at least 1.
bool readWords(std::int32_t *t, std::int32_t *words, std::int32_t count, std::int32_t address) {
    // A count of zero or less reads nothing and counts as success, so an empty area or a zero
    // capacity never reaches ZGTREC.
    if (count <= 0)
        return true;
    return ZGTREC(t, words, count, address, 0);
}

} // namespace

void ZRDINF(std::int32_t *t, std::string_view cpath, std::int32_t &nhead, std::int32_t &ndata,
            std::int32_t &istat) {
    State &s = S();
    // Starts as "not found", so every early return below reports -1.
    istat = -1;
    if (!tableOpen(t)) {
        ZERROR(t, ZERROR_NOT_OPEN, "ZRDINF", 0, "", "");
        return;
    }
    msg(11, "(T3,'-----KST---Debug:  Enter ZRDINF')");
    const std::int32_t npath = lastNonBlank(cpath);
    std::string path(cpath.substr(0, static_cast<std::size_t>(npath)));
    std::int32_t lfound = 0;
    // A hit (lfound 1 with KSTAT 0) leaves the address of the record's information block in
    // KINFAD.
    ZCHECK(t, path, npath, nhead, ndata, lfound);
    if (lfound == 1 && T(t, KSTAT) == 0) {
        std::string pathRead;
        if (!readInfoBlock(t, T(t, KINFAD), path, &pathRead)) {
            // A failed read returns with istat -1 and no damage report; only a block that carries
            // another pathname is reported as damaged.
            if (T(t, KSTAT) != 0)
                return;
            // With abort on, up to 30 words of the block go to the message unit before the error
            // is raised.
            if (s.abortOn)
                ZDEBUG(s.munit, s.info.data(), T(t, KINFAD),
                       std::min<std::int32_t>(30, static_cast<std::int32_t>(s.info.size())));
            ZERROR(t, ZERROR_DAMAGED, "ZRDINF", s.info.size() > 2 ? s.info[2] : 0, path, pathRead);
            // Marking the block invalid keeps ZRDBUF's continuation check and ZINQIR's block
            // lookups off the mismatched block.
            s.infoValid = false;
            return;
        }
        // The file's version matters only for a marked record.
        istat =
            (infoWord(INFO_CHK) != 0 && unpackChars(&P(t, FVERS), 1, 4, T(t, KSWAP) != 0)[2] >= 'E')
                ? 3
                : 0;
    } else {
        // Not found: both lengths are zeroed so the caller sees an empty record.
        nhead = 0;
        ndata = 0;
    }
    msg(11, "(T3,'-----KST---Debug:  Exit ZRDINF;  Status:',I4)", {I(istat)});
}

void ZRDBUF(std::int32_t *t, std::string_view cpath, const PieceRead &request,
            PieceReadResult &result) {
    State &s = S();
    msg(11, "(T3,'-----KST---Debug:  Enter ZRDBUF')");
    // The defaults (end true, found false, counts 0) are what every early return below reports.
    result = PieceReadResult{};
    auto &[nuhead, ndata, lend, lfound] = result;
    const std::int32_t iplan = request.plan;
    if (!tableOpen(t)) {
        ZERROR(t, ZERROR_NOT_OPEN, "ZRDBUF", 0, "", "");
        return;
    }
    const std::int32_t npath = lastNonBlank(cpath);
    const std::string_view path = cpath.substr(0, static_cast<std::size_t>(npath));
    const int kept = std::min(npath, kKeptPath);
    // Negative capacities act as 0, so nothing is read into that area.
    const std::int32_t kuhead = std::max(request.userHeader.capacity, 0);
    const std::int32_t kdata = std::max(request.data.capacity, 0);

    // A pathname longer than the kept part still continues: the current block must carry it.
    bool carried = false;
    // The block must be valid, begin with INFO_MARK, store npath in word 2, be long enough for the
    // fixed words plus the pathname's words, and hold the folded pathname.
    if (s.infoValid && s.info.size() > 3) {
        const std::string folded = foldPath(path);
        carried = s.info[0] == INFO_MARK && s.info[2] == npath &&
                  static_cast<int>(s.info.size()) >= INFO_FIXED + wordsFor(npath) &&
                  unpackChars(&s.info[3], 1, npath, T(t, KSWAP) != 0) == folded;
    }
    // KRBPNL of 0 (finished or failed) or -1 (set by ZREADX) never equals a positive npath, so
    // either one forces a fresh look-up.
    const bool continuing = npath > 0 && T(t, KRBPNL) == npath &&
                            unpackChars(&T(t, KRBPTH), 1, kept, false) == path.substr(0, kept) &&
                            carried;
    if (continuing) {
        msg(10, "(' --ZRDBUF:  Second Read')");
    } else {
        msg(10, "(' --ZRDBUF:  New Record')");
        std::int32_t nh = 0, nd = 0, istat = 0;
        ZRDINF(t, cpath, nh, nd, istat);
        if (T(t, KSTAT) != 0)
            return;
        // Any nonzero istat ends the read as not found, including 3 for a marked record.
        if (istat != 0) {
            T(t, KRBPNL) = 0;
            // Plan 2 silences the not-found message below message level 5.
            if (s.mlevel >= 2 && (iplan != 2 || s.mlevel >= 5))
                msg(0,
                    "(' -----KST--- ZREAD:  Cannot Find Record Specified;','  Unit:',I3,/,' "
                    "Pathname: ',A)",
                    {I(T(t, KUNIT)), A(path)});
            msg(11, "(T3,'-----KST---Debug:  Exit ZRDBUF')");
            return;
        }
        const std::int32_t nuh = std::max(0, infoWord(INFO_NUHEAD));
        const std::int32_t nda = std::max(0, infoWord(INFO_NDATA));
        T(t, KRBPNL) = npath;
        // The whole kept area is zeroed first so a shorter pathname leaves no characters of an
        // earlier one behind.
        std::fill(&T(t, KRBPTH), &T(t, KRBPTH) + wordsFor(kKeptPath), 0);
        packChars(&T(t, KRBPTH), 1, path.substr(0, kept), false);
        T(t, KRBNHD) = infoWord(INFO_UHEAD_ADDR);
        // Cursor pairs are next and last address. For example, an address of 1000 with 5 words
        // gives a last address of 1004. With 0 words the last address is 999, so the area is
        // already exhausted.
        T(t, KRBLHD) = saturated(std::int64_t{infoWord(INFO_UHEAD_ADDR)} + nuh - 1);
        T(t, KRBNDA) = infoWord(INFO_DATA_ADDR);
        T(t, KRBLDA) = saturated(std::int64_t{infoWord(INFO_DATA_ADDR)} + nda - 1);
        if ((s.mlevel >= 4 && iplan != 2) || s.mlevel >= 6) {
            if (s.col80)
                msg(0, "(' --ZREAD:  ',A)", {A(path)});
            else
                msg(0, "(' -----KST--- ZREAD Unit',I4,'; Vers.',I5,':',2X,A)",
                    {I(T(t, KUNIT)), I(infoWord(INFO_VERSION)), A(path)});
        }
    }
    lfound = true;
    // The remaining words are capped by the capacity. For example, with next 1000, last 1004 and
    // capacity 3, this call reads 3 and next becomes 1003. The following call reads 2, leaving
    // next at 1005, past the last address.
    nuhead = saturated(
        std::clamp<std::int64_t>(std::int64_t{T(t, KRBLHD)} - T(t, KRBNHD) + 1, 0, kuhead));
    if (!readWords(t, request.userHeader.words, nuhead, T(t, KRBNHD)))
        return;
    T(t, KRBNHD) = saturated(std::int64_t{T(t, KRBNHD)} + nuhead);
    ndata = saturated(
        std::clamp<std::int64_t>(std::int64_t{T(t, KRBLDA)} - T(t, KRBNDA) + 1, 0, kdata));
    if (!readWords(t, request.data.words, ndata, T(t, KRBNDA)))
        return;
    T(t, KRBNDA) = saturated(std::int64_t{T(t, KRBNDA)} + ndata);
    // Once both areas are past their last address, KRBPNL is cleared so the next call starts the
    // record again.
    lend = T(t, KRBNHD) > T(t, KRBLHD) && T(t, KRBNDA) > T(t, KRBLDA);
    if (lend)
        T(t, KRBPNL) = 0;
    msg(11, "(T3,'-----KST---Debug:  Exit ZRDBUF')");
}

void ZREADX(std::int32_t *t, std::string_view cpath, const RecordRead &request,
            RecordReadResult &result) {
    msg(11, "(T3,'-----KST---Debug:  Enter ZREADX')");
    result = RecordReadResult{};
    auto &[nihead, nchead, nuhead, ndata] = result.stored;
    bool &lfound = result.found;
    if (!tableOpen(t)) {
        ZERROR(t, ZERROR_NOT_OPEN, "ZREADX", 0, "", "");
        return;
    }
    // -1 ensures ZRDBUF treats this as a new record, never a continuation of an earlier piece
    // read.
    T(t, KRBPNL) = -1;
    // The information block and the areas after it come in as few calls as they span. While
    // another process may write the file, what was read ahead is forgotten when the read ends.
    const RecordReadScope scope{t};
    PieceReadResult located;
    // With no areas and zero capacities, this call only locates the record, loads its information
    // block and sets the cursors.
    ZRDBUF(t, cpath, PieceRead{.userHeader = {}, .data = {}, .plan = request.plan}, located);
    lfound = located.found;
    if (T(t, KSTAT) != 0 || !lfound) {
        lfound = lfound && T(t, KSTAT) == 0;
        return;
    }
    nihead = infoWord(INFO_NIHEAD);
    nchead = infoWord(INFO_NCHEAD);
    nuhead = infoWord(INFO_NUHEAD);
    ndata = infoWord(INFO_NDATA);
    const std::int32_t aih = infoWord(INFO_IHEAD_ADDR), ach = infoWord(INFO_CHEAD_ADDR);
    const std::int32_t auh = infoWord(INFO_UHEAD_ADDR), ada = infoWord(INFO_DATA_ADDR);
    // Reads the lesser of capacity and stored length, and skips the area when no buffer is given.
    // The stored lengths returned in result may therefore exceed what was read.
    auto part = [&](const ReadInto &area, std::int32_t length, std::int32_t address) {
        const std::int32_t count = std::min(std::max(area.capacity, 0), length);
        return area.words == nullptr || readWords(t, area.words, count, address);
    };
    // The chain stops at the first failed area; data is read only while the file status is still
    // clear.
    if (part(request.internalHeader, nihead, aih) && part(request.compressionHeader, nchead, ach) &&
        part(request.userHeader, nuhead, auh) && T(t, KSTAT) == 0)
        part(request.data, ndata, ada);
    msg(11, "(T3,'-----KST---Debug:  Exit ZREADX')");
}

} // namespace qor::kst
