// Allocation of new and rewritten records: bin entries, information blocks, tags.
#include "QorLib42/KST/KstRecordInternal.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qor::kst {

namespace detail {

std::string foldPath(std::string_view path) {
    std::string out(path);
    for (char &c : out) {
        auto u = static_cast<unsigned char>(c);
        if (u >= 'a' && u <= 'z')
            c = static_cast<char>(u - 32);
        else if (u < 32)
            c = '?';
    }
    return out;
}

bool isLongPath(std::string_view path) {
    if (path.size() > 80)
        return true;
    if (path.empty() || path[0] != '/')
        return false;
    std::int32_t ib[6], ie[6], il[6], status = 0;
    ZUPATH(path, ib, ie, il, status);
    for (int i = 0; i < 6; ++i)
        if (il[i] > 32)
            return true;
    return false;
}

namespace {

// Whether the areas of the current information block (pathname of n words) lie inside the
// file: lengths not negative, addresses from 1, ends before the next free word, and the last
// word on the file (a file cut short keeps its header's next free word).
bool areasInsideFile(std::int32_t *t, int n) {
    const State &s = S();
    const std::int64_t end = std::max<std::int64_t>(P(t, FNXFRE), T(t, KFSIZE));
    auto w = [&](int k) { return s.info[static_cast<std::size_t>(infoIndex(n, k))]; };
    const int areas[4][2] = {{INFO_IHEAD_ADDR, INFO_NIHEAD},
                             {INFO_CHEAD_ADDR, INFO_NCHEAD},
                             {INFO_UHEAD_ADDR, INFO_NUHEAD},
                             {INFO_DATA_ADDR, INFO_NDATA}};
    std::int64_t last = 0;
    for (const auto &area : areas) {
        const std::int64_t address = w(area[0]), length = w(area[1]);
        if (length < 0 || (length > 0 && (address < 1 || address + length > end)))
            return false;
        if (length > 0)
            last = std::max(last, address + length - 1);
    }
    return last == 0 || wordOnFile(t, last);
}

} // namespace

bool readInfoBlock(std::int32_t *t, std::int32_t address, std::string_view foldedPath,
                   std::string *pathRead) {
    State &s = S();
    const auto npath = static_cast<std::int32_t>(foldedPath.size());
    const int n = wordsFor(npath);
    s.info.assign(static_cast<std::size_t>(INFO_FIXED + n), 0);
    s.infoValid = false;
    if (address < 1 || !ZGTREC(t, s.info.data(), INFO_FIXED + n, address, 0))
        return false;
    const bool sw = T(t, KSWAP) != 0;
    const std::int32_t len = s.info[2];
    // Compared in place: a look-up that finds its record builds no text.
    bool same = s.info[0] == INFO_MARK && len == npath;
    const auto *bytes = reinterpret_cast<const unsigned char *>(&s.info[3]);
    for (std::int32_t i = 0; same && i < npath; ++i) {
        const int k = i % 4;
        same = static_cast<char>(bytes[4 * (i / 4) + (sw ? 3 - k : k)]) ==
               foldedPath[static_cast<std::size_t>(i)];
    }
    if (!same) {
        if (pathRead)
            *pathRead =
                len > 0 ? unpackChars(&s.info[3], 1, std::min(len, npath), sw) : std::string();
        return false;
    }
    // The four areas must lie inside the file before anything reads them: a damaged length
    // would otherwise hand out the words of other records. Another process may have grown
    // the file since its size was read.
    if (!areasInsideFile(t, n) && (s.lockedUpdate || (ZRDPRM(t, 0), !areasInsideFile(t, n)))) {
        if (pathRead)
            *pathRead = std::string(foldedPath);
        return false;
    }
    s.infoValid = true;
    return true;
}

std::int32_t &infoWord(int k) {
    State &s = S();
    const int n = wordsFor(s.info.size() > 2 ? s.info[2] : 0);
    return s.info[static_cast<std::size_t>(infoIndex(n, k))];
}

void clearPendingWriteValues() {
    State &s = S();
    s.recType = 0;
    s.quality = 0;
    s.recTag.clear();
}

} // namespace detail

using namespace detail;

namespace {

// Tag slot k (1..8) of the file's tag scheme: its code in file word 21 + k, its offset in
// file word 29 + k.
std::int32_t tagCode(std::int32_t *t, int k) {
    return P(t, FTAGSC + k - 1);
}
std::int32_t tagOffset(std::int32_t *t, int k) {
    return P(t, FTAGSC + 8 + k - 1);
}

// Raises the file's longest-part bytes (file words 53 and 54) to the parts of a pathname.
void raisePartLengths(std::int32_t *t, std::string_view path, bool &isLong) {
    std::int32_t ib[6], ie[6], il[6], status = 0;
    ZUPATH(path, ib, ie, il, status);
    if (status != 0)
        return;
    const bool sw = T(t, KSWAP) != 0;
    for (int i = 0; i < 6; ++i) {
        if (il[i] > 32)
            isLong = true;
        auto *bytes = reinterpret_cast<unsigned char *>(&P(t, FPARTL));
        const int word = i / 4, k = i % 4;
        unsigned char &b = bytes[word * 4 + (sw ? 3 - k : k)];
        // One byte holds a part length; longer parts are recorded as 255.
        const int len = std::min(il[i], 255);
        if (len > b)
            b = static_cast<unsigned char>(len);
    }
}

// The tag stored with a new record: the pending one, or one built from the tag scheme.
std::string newRecordTag(std::int32_t *t, std::string_view path) {
    State &s = S();
    std::string tag = fixedText(s.recTag, 12);
    if (static_cast<unsigned char>(tag[0]) < 32)
        tag.assign(12, ' ');
    if (trimRight(tag).empty()) {
        std::string generated;
        ZGETAG(t, path, static_cast<std::int32_t>(path.size()), generated);
        tag = fixedText(generated, 12);
    }
    tag.resize(8);
    for (char &c : tag)
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    return tag;
}

// Fills the fields of an information block that a write stamps.
void stampInfo(std::int32_t *t, std::vector<std::int32_t> &info, int n, const RecordStamp &stamp) {
    State &s = S();
    const bool sw = T(t, KSWAP) != 0;
    auto w = [&](int k) -> std::int32_t & {
        return info[static_cast<std::size_t>(infoIndex(n, k))];
    };
    packChars(&w(INFO_PROGRAM), 1, fixedText(s.program, 8), sw);
    packChars(&w(INFO_DATE), 1, fixedText(s.curDate, 8), sw);
    packChars(&w(INFO_TIME), 1, fixedText(s.curTime, 8), sw);
    w(INFO_TYPE) = stamp.type;
    w(INFO_COMP) = stamp.compression;
    w(INFO_QUAL) = stamp.quality;
    w(INFO_PREC) = s.precision;
}

// Lays the four areas out from the first address; returns the address after them.
std::int32_t layOut(std::vector<std::int32_t> &info, int n, std::int32_t first,
                    const RecordAreas &areas) {
    const auto [nihead, nchead, nuhead, ndata] = areas;
    auto w = [&](int k) -> std::int32_t & {
        return info[static_cast<std::size_t>(infoIndex(n, k))];
    };
    std::int32_t a = first;
    w(INFO_IHEAD_ADDR) = a;
    w(INFO_NIHEAD) = nihead;
    a += nihead;
    w(INFO_CHEAD_ADDR) = a;
    w(INFO_NCHEAD) = nchead;
    a += nchead;
    w(INFO_UHEAD_ADDR) = a;
    w(INFO_NUHEAD) = nuhead;
    a += nuhead;
    w(INFO_DATA_ADDR) = a;
    w(INFO_NDATA) = ndata;
    a += ndata;
    return a;
}

// Whether a record of the given areas can go at the next free word: every address of the
// file, and the word after its last record, must stay within 32 bits. Refused (status
// KST_FILE_FULL, nothing written) otherwise.
bool roomForRecord(std::int32_t *t, std::string_view path, int n, const RecordAreas &areas) {
    const std::int64_t end = static_cast<std::int64_t>(P(t, FNXFRE)) + INFO_FIXED + n +
                             std::max(0, areas.nihead) + std::max(0, areas.nchead) +
                             std::max(0, areas.nuhead) + std::max(0, areas.ndata);
    if (P(t, FNXFRE) >= 1 && end <= static_cast<std::int64_t>(INT32_MAX) - WPR)
        return true;
    msg(1,
        "(/,' -----KST---ERROR:  The file cannot grow past its largest address.',/,' Next free "
        "word:',I12,',  Words needed:',I12,/,' Pathname: ',A)",
        {I(P(t, FNXFRE)), I(end - P(t, FNXFRE)), A(path)});
    T(t, KSTAT) = KST_FILE_FULL;
    return false;
}

// A file cut short keeps the next free word of its header: a record placed there would leave a
// hole of zeros where the cut records' words were, which would then read as values.
bool fileReachesNextFree(std::int32_t *t, std::string_view path, std::string_view routine) {
    if (P(t, FNXFRE) <= 1 || wordOnFile(t, std::int64_t{P(t, FNXFRE)} - 1))
        return true;
    ZERROR(t, ZERROR_DAMAGED, routine, P(t, FNXFRE), path, path);
    return false;
}

void writePermanent(std::int32_t *t) {
    ZPTREC(t, &P(t, 1), NPERM, 1, 0);
}

} // namespace

void ZNWRIT(std::int32_t *t, std::string_view cpath, std::int32_t npath, const RecordAreas &areas,
            const RecordStamp &stamp) {
    State &s = S();
    const std::int32_t nuhead = areas.nuhead, ndata = areas.ndata;
    msg(12, "(T3,'-----KST---Debug:  Enter ZNWRIT')");
    npath = std::clamp<std::int32_t>(npath, 0, static_cast<std::int32_t>(cpath.size()));
    const std::string path = foldPath(cpath.substr(0, static_cast<std::size_t>(npath)));
    const bool sw = T(t, KSWAP) != 0;
    const int n = wordsFor(npath);
    if (!roomForRecord(t, path, n, areas) || !fileReachesNextFree(t, path, "ZNWRIT"))
        return;
    T(t, KFSIZE) = P(t, FNXFRE);
    T(t, KPNLEN) = -1;
    bool isLong = npath > 80;

    if (s.examined == 0) {
        addToCount(P(t, FHCUSE), 1);
        if (P(t, FTTYPE) == 2)
            addToCount(P(t, FBINUS), 1);
    }
    if (s.examined > P(t, FMXCH)) {
        P(t, FMXCH) = s.examined;
        P(t, FMXHC) = s.hashCode;
    }
    if (!path.empty() && path[0] == '/')
        raisePartLengths(t, path, isLong);
    if (s.updateClock)
        readClock();

    // Place the entry: at the chain's free position when it fits, else in a new bin (the
    // continuation mark left behind is an entry of the chain too).
    std::int32_t added = 1;
    if (s.inTable) {
        if (s.entryPos < 1 || s.entryPos > 125) {
            ZERROR(t, ZERROR_DAMAGED, "ZNWRIT", s.entryPos, path, "");
            return;
        }
        if (WPR < s.entryPos + 11 + n + 2) {
            s.bin[static_cast<std::size_t>(s.entryPos - 1)] = -1;
            added = 2;
            msg(14, "(T5,'-ZNWRIT:  Add another path bin')");
            ZNWBIN(t);
        }
    } else {
        msg(14, "(T5,'-ZNWRIT:  Write new path bin')");
        ZNWBIN(t);
        if (T(t, KSTAT) != 0)
            return;
        msg(14, "(T5,'-ZNWRIT:  Save bin add in index')");
        std::int32_t address = s.binAddress;
        ZPTREC(t, &address, 1, NPERM + s.hashCode, 0);
    }
    if (T(t, KSTAT) != 0)
        return;

    const std::string tag = newRecordTag(t, path);
    const std::int32_t logical = stamp.logicalLength >= 0 ? stamp.logicalLength : ndata;
    const std::int32_t status = isLong ? 11 : 1;
    const auto e = static_cast<std::size_t>(s.entryPos - 1);
    auto &bin = s.bin;
    bin[e] = status;
    bin[e + 1] = npath;
    // The word that holds the end of the pathname is filled with blanks.
    std::string padded = path;
    padded.resize(static_cast<std::size_t>(4 * n), ' ');
    packChars(&bin[e + 2], 1, padded, sw);
    bin[e + n + 2] = P(t, FNXFRE);
    bin[e + n + 3] = nuhead;
    bin[e + n + 4] = ndata;
    bin[e + n + 5] = logical;
    bin[e + n + 6] = stamp.type;
    packChars(&bin[e + n + 7], 1, tag, sw);
    bin[e + n + 9] = s.hashCode;
    bin[e + n + 10] = 0;
    addToCount(P(t, FNRECS), 1);
    msg(14, "(T5,'-ZNWRIT:  Store path bin')");
    if (!ZPTREC(t, bin.data(), WPR, s.binAddress, 1))
        return;
    indexAdded(t, path, added);

    const std::int32_t infoAddress = P(t, FNXFRE);
    // Built in place as the current block: nothing below reads the old one.
    std::vector<std::int32_t> &info = s.info;
    info.assign(static_cast<std::size_t>(INFO_FIXED + n), 0);
    info[0] = INFO_MARK;
    info[1] = status;
    info[2] = npath;
    packChars(&info[3], 1, padded, sw);
    P(t, FNXFRE) = layOut(info, n, infoAddress + INFO_FIXED + n, areas);
    info[static_cast<std::size_t>(infoIndex(n, INFO_LOGICAL))] = logical;
    info[static_cast<std::size_t>(infoIndex(n, INFO_VERSION))] =
        std::clamp<std::int32_t>(s.recVersion, 1, 999);
    packChars(&info[static_cast<std::size_t>(infoIndex(n, INFO_TAG))], 1, tag, sw);
    stampInfo(t, info, n, stamp);
    s.infoValid = true;
    msg(14, "(T5,'-ZNWRIT:  Store info block')");
    if (!ZPTREC(t, s.info.data(), INFO_FIXED + n, infoAddress, 1))
        return;
    msg(14, "(T5,'-ZNWRIT:  Update root')");
    writePermanent(t);
    clearPendingWriteValues();
    msg(12, "(T3,'-----KST---Debug:  Exit ZNWRIT')");
}

void ZOWRIT(std::int32_t *t, std::string_view cpath, std::int32_t npath, const RecordAreas &areas,
            const RecordStamp &stamp) {
    State &s = S();
    const auto [nihead, nchead, nuhead, ndata] = areas;
    msg(12, "(T3,'-----KST---Debug:  Enter ZOWRIT')");
    npath = std::clamp<std::int32_t>(npath, 0, static_cast<std::int32_t>(cpath.size()));
    const std::string path = foldPath(cpath.substr(0, static_cast<std::size_t>(npath)));
    const int n = wordsFor(npath);
    T(t, KFSIZE) = P(t, FNXFRE);
    if (s.updateClock)
        readClock();
    if (!ZGTREC(t, s.bin.data(), WPR, s.binAddress, 1))
        return;

    const std::int32_t oldAddress = T(t, KINFAD);
    std::string pathRead;
    if (!readInfoBlock(t, oldAddress, path, &pathRead)) {
        if (T(t, KSTAT) != 0)
            return;
        msg(0,
            "(/,' KST Debug Information:',/,'  JPNBIN:',I5,'  Hash:',I6,'  Bin Address:',I9,/,"
            "' INFO Block:')",
            {I(s.entryPos), I(s.hashCode), I(s.binAddress)});
        ZDEBUG(s.munit, s.info.data(), oldAddress, static_cast<std::int32_t>(s.info.size()));
        msg(0, "(/,' Pathname Bin:')");
        ZDEBUG(s.munit, s.bin.data(), s.binAddress, std::min(WPR, n + 10));
        ZERROR(t, ZERROR_DAMAGED, "ZOWRIT", s.info.size() > 2 ? s.info[2] : 0, path, pathRead);
        s.infoValid = false;
        return;
    }
    std::vector<std::int32_t> info = s.info;
    auto w = [&](int k) -> std::int32_t & {
        return info[static_cast<std::size_t>(infoIndex(n, k))];
    };
    const std::int32_t oldNdata = w(INFO_NDATA), oldNuhead = w(INFO_NUHEAD);
    const std::int32_t oldSpare = std::max(0, w(INFO_SPARE));
    const std::int64_t oldSpace = static_cast<std::int64_t>(oldNdata) + w(INFO_NIHEAD) +
                                  w(INFO_NCHEAD) + oldNuhead + oldSpare;
    const std::int64_t needed = static_cast<std::int64_t>(nihead) + nchead + nuhead + ndata;
    const std::int32_t logical = stamp.logicalLength >= 0 ? stamp.logicalLength : ndata;
    const std::int32_t oldDead = P(t, FDEAD);
    const bool moved = needed > oldSpace;
    std::int32_t infoAddress = oldAddress;
    if (moved && (!roomForRecord(t, path, n, areas) || !fileReachesNextFree(t, path, "ZOWRIT")))
        return;

    // Space that was already spare is counted dead once; a rewrite frees or reuses it.
    if (moved) {
        info[1] = -1;
        if (!ZPTREC(t, &info[1], 1, oldAddress + 1, 0))
            return;
        info[1] = isLongPath(path) ? 11 : 1;
        P(t, FDEAD) = static_cast<std::int32_t>(
            std::max<std::int64_t>(0, P(t, FDEAD) + n + oldSpace - oldSpare + INFO_FIXED));
        infoAddress = P(t, FNXFRE);
        P(t, FNXFRE) = layOut(info, n, infoAddress + INFO_FIXED + n, areas);
        w(INFO_SPARE) = 0;
        w(INFO_LOGICAL) = logical;
    } else {
        // The record's words are rewritten where they lie.
        journalCoverRewrites(T(t, KHANDL));
        layOut(info, n, w(INFO_IHEAD_ADDR), areas);
        w(INFO_SPARE) = static_cast<std::int32_t>(oldSpace - needed);
        P(t, FDEAD) = static_cast<std::int32_t>(
            std::max<std::int64_t>(0, P(t, FDEAD) + (oldSpace - needed) - oldSpare));
        // The count of values follows the data when the caller says so or the data changed
        // size, so that the block and the bin entry agree.
        if (stamp.logicalLength >= 0 || ndata != oldNdata)
            w(INFO_LOGICAL) = logical;
    }

    if (moved || ndata != oldNdata || nuhead != oldNuhead) {
        const auto e = static_cast<std::size_t>(s.entryPos - 1);
        if (moved)
            s.bin[e + n + 2] = infoAddress;
        s.bin[e + n + 3] = nuhead;
        s.bin[e + n + 4] = ndata;
        s.bin[e + n + 5] = logical;
        s.bin[e + n + 6] = stamp.type;
        const bool written = ZPTREC(t, s.bin.data(), WPR, s.binAddress, 1);
        indexRewritten(t, path);
        if (!written)
            return;
        T(t, KPNLEN) = 0;
    }

    w(INFO_VERSION) = std::clamp<std::int32_t>(w(INFO_VERSION) + 1, 1, 999);
    stampInfo(t, info, n, stamp);
    s.info = info;
    s.infoValid = true;
    T(t, KINFAD) = infoAddress;
    msg(14, "(T5,'-ZOWRIT:  Store info block')");
    if (!ZPTREC(t, s.info.data(), INFO_FIXED + n, infoAddress, 1))
        return;
    if (moved || P(t, FDEAD) != oldDead) {
        msg(14, "(T5,'-ZOWRIT:  Update root')");
        writePermanent(t);
    }
    clearPendingWriteValues();
    msg(12, "(T3,'-----KST---Debug:  Exit ZOWRIT')");
}

void ZGETAG(std::int32_t *t, std::string_view cpath, std::int32_t npath, std::string &ctag) {
    npath = std::clamp<std::int32_t>(npath, 0, static_cast<std::int32_t>(cpath.size()));
    const std::string_view path = cpath.substr(0, static_cast<std::size_t>(npath));
    ctag.clear();
    if (tagCode(t, 1) < 1) {
        addToCount(P(t, FNTAGS), 1);
        ctag = "T" + std::to_string(P(t, FNTAGS));
        return;
    }
    std::int32_t ib[6], ie[6], il[6], status = 0;
    ZUPATH(path, ib, ie, il, status);
    for (int k = 1; k <= 8; ++k) {
        const std::int32_t code = tagCode(t, k);
        const std::int32_t offset = tagOffset(t, k);
        if (code >= 7) {
            if (code <= 255)
                ctag += static_cast<char>(code);
        } else if (code >= 1 && status == 0) {
            const int i = code - 1;
            if (offset >= 1 && offset <= il[i])
                ctag += path[static_cast<std::size_t>(ib[i] + offset - 2)];
        } else if (code <= -1 && code >= -6 && status == 0) {
            const int i = -code - 1;
            if (il[i] <= 0)
                continue;
            const std::string_view part =
                path.substr(static_cast<std::size_t>(ib[i] - 1), static_cast<std::size_t>(il[i]));
            const auto mark = part.find_first_of(" -@&_+.:;");
            if (mark == std::string_view::npos)
                continue;
            const std::int64_t at = static_cast<std::int64_t>(mark) + offset;
            if (at >= 0 && at < static_cast<std::int64_t>(part.size()))
                ctag += part[static_cast<std::size_t>(at)];
        }
    }
    std::erase(ctag, ' ');
}

void ZGETCI(std::int32_t *t, const std::array<std::string_view, 6> &parts, std::int32_t &icomp,
            float &base, bool &lbase, bool &lhigh, std::int32_t &iprec) {
    msg(10, "(T5,'----KST--- Entering ZGETCI')");
    const bool wantPosition = iprec == -99;
    icomp = 0;
    std::int32_t position = 0;
    const std::int32_t length = P(t, FCOMPL);
    const std::int32_t address = P(t, FCOMPA);
    // The settings area must lie inside the file: a damaged length is no reason to allocate.
    std::int64_t bytes = 0;
    filesize(T(t, KHANDL), bytes);
    bytes = std::max(bytes, journalEndBytes(T(t, KHANDL))); // records not yet written out
    const std::int64_t end = std::min<std::int64_t>(P(t, FNXFRE), bytes / 4 + WPR);
    const bool inside = static_cast<std::int64_t>(address) + length <= end;
    if (length > 0 && address > 0 && inside) {
        // The first 75 words stay cached in the table; the rest is read when needed.
        constexpr int kCache = 75;
        std::vector<std::int32_t> area(static_cast<std::size_t>(length), 0);
        std::int32_t *cache = &T(t, KCOMPS);
        const int cached = std::min(length, kCache);
        bool ok = true;
        if (std::all_of(cache, cache + kCache, [](std::int32_t v) { return v == 0; }))
            ok = ZGTREC(t, cache, cached, address, 0);
        std::copy(cache, cache + cached, area.begin());
        if (ok && length > kCache)
            ok = ZGTREC(t, area.data() + kCache, length - kCache, address + kCache, 0);
        const bool sw = T(t, KSWAP) != 0;
        std::int32_t p = 1;
        // Counted wide: a damaged chain word may name the largest word number there is.
        while (ok && p >= 1 && static_cast<std::int64_t>(p) + 2 <= length) {
            const std::int32_t next = area[static_cast<std::size_t>(p - 1)];
            if (next == 0)
                break;
            // Bytes of the entry, counted from 1 at word p + 2; none may lie past the area.
            const std::int64_t byteRoom = static_cast<std::int64_t>(length - p - 1) * 4;
            auto byte = [&](std::int64_t b) -> int {
                if (b < 1 || b > byteRoom)
                    return -1;
                return static_cast<unsigned char>(unpackChars(
                    &area[static_cast<std::size_t>(p + 1)], static_cast<int>(b), 1, sw)[0]);
            };
            const int method = byte(1);
            bool matches = method > 0;
            if (matches) {
                const int npat = byte(5);
                std::int64_t b = 6;
                for (int k = 0; k < npat && matches; ++k) {
                    const int part = byte(b), plen = byte(b + 1);
                    if (part < 1 || part > 6 || plen < 0 || (plen > 0 && byte(b + 1 + plen) < 0)) {
                        matches = false;
                        break;
                    }
                    std::string pattern;
                    for (int c = 0; c < plen; ++c)
                        pattern += static_cast<char>(byte(b + 2 + c));
                    b += 2 + plen;
                    const std::string_view value =
                        trimRight(parts[static_cast<std::size_t>(part - 1)]);
                    bool ok1;
                    if (!wantPosition && !pattern.empty() && pattern[0] == '@') {
                        ok1 = pattern.size() == 1 ||
                              value.find(std::string_view(pattern).substr(1)) !=
                                  std::string_view::npos;
                    } else if (!wantPosition && pattern.size() > 1 && pattern.back() == '@') {
                        ok1 = value.starts_with(
                            std::string_view(pattern).substr(0, pattern.size() - 1));
                    } else {
                        ok1 = value == pattern;
                    }
                    matches = ok1;
                }
            }
            if (matches) {
                icomp = method;
                position = p;
                if (method == 2 || method == 3) {
                    iprec = byte(4) - 50;
                    if (byte(2) == 1) {
                        std::int32_t bits = area[static_cast<std::size_t>(p)];
                        std::memcpy(&base, &bits, 4);
                        lbase = true;
                    }
                    lhigh = byte(3) == 2;
                }
                break;
            }
            // A chain must move forward; anything else would loop.
            if (next <= p)
                break;
            p = next;
        }
    }
    if (wantPosition)
        iprec = position;
    msg(10, "(T5,'----KST--- Exiting ZGETCI;  JCOMP:',I4,',   Position:',I4)",
        {I(icomp), I(position)});
}

void logRecordWritten(std::int32_t *t, std::string_view cpath) {
    State &s = S();
    if (!msgOn(3))
        return;
    if (s.col80) {
        msg(3, "(' --ZWRITE: ',A)", {A(cpath)});
    } else {
        const std::int32_t version = s.infoValid ? infoWord(INFO_VERSION) : 0;
        msg(3, "(' -----KST---ZWRITE Unit',I4,'; Vers.',I5,':',2X,A) ",
            {I(T(t, KUNIT)), I(version), A(cpath)});
    }
}

} // namespace qor::kst
