// Retrieving regular-interval time series over a window of blocks, and time-series patterns.
#include "QorLib42/KST/KstTimeSeries.h"

#include "QorLib42/DC/Compress.h"
#include "QorLib42/GEN/Dates.h"
#include "QorLib42/GEN/Intervals.h"
#include "QorLib42/GEN/Text.h"
#include "QorLib42/KST/KstRecords.h"
#include "QorLib42/KST/KstTimeSeriesSupport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <vector>

namespace qor::kst {
using namespace detail;

namespace {

constexpr std::int32_t kHeaderWords = 300;
constexpr std::int32_t kUncompressValues = 12000;

struct ReadArea {
    std::vector<std::int32_t> words;
    std::vector<std::int32_t> flags;
    std::vector<std::int32_t> header;
    std::vector<float> floats;
};
ReadArea& area() {
    static ReadArea a;
    return a;
}

// Makes an area hold at least n elements; it never shrinks, so blocks reuse one allocation.
template <typename V> void grow(std::vector<V>& v, std::int32_t n) {
    if (v.size() < static_cast<std::size_t>(n))
        v.resize(static_cast<std::size_t>(n));
}

// Whether any of n values is the missing mark, and whether any is neither that nor the mark of
// an absent block. Both marks are nonzero numbers, so comparing bit patterns gives what
// comparing the values gives (NaN included); in whole chunks the compiler can vectorise it, and
// this pass runs over every value read.
template <typename R>
void scanMarks(const R* values, std::int32_t n, bool& anyMissing, bool& anyValue) {
    using W = std::conditional_t<sizeof(R) == 4, std::uint32_t, std::uint64_t>;
    auto bits = [](R v) {
        W w;
        std::memcpy(&w, &v, sizeof w);
        return w;
    };
    const W missing = bits(static_cast<R>(TS_MISSING)), noBlock = bits(static_cast<R>(TS_NO_BLOCK));
    // One accumulator per lane, so that each chunk is a few vector operations.
    constexpr std::int32_t kChunk = 16;
    W ms[kChunk] = {}, vs[kChunk] = {};
    std::int32_t i = 0;
    for (; i + kChunk <= n; i += kChunk) {
        W word[kChunk];
        std::memcpy(word, values + i, sizeof word);
        for (std::int32_t k = 0; k < kChunk; ++k) {
            ms[k] |= static_cast<W>(word[k] == missing);
            vs[k] |= static_cast<W>(word[k] != missing) & static_cast<W>(word[k] != noBlock);
        }
    }
    W m = 0, v = 0;
    for (std::int32_t k = 0; k < kChunk; ++k) {
        m |= ms[k];
        v |= vs[k];
    }
    for (; i < n; ++i) {
        const W w = bits(values[i]);
        m |= static_cast<W>(w == missing);
        v |= static_cast<W>(w != missing) & static_cast<W>(w != noBlock);
    }
    anyMissing = anyMissing || m != 0;
    anyValue = anyValue || v != 0;
}

// Stores one value (and its flag when wanted) at output index i.
void put(bool ldouble, float* values, double* dvalues, std::int32_t i, double v) {
    if (ldouble)
        dvalues[i] = v;
    else
        values[i] = static_cast<float>(v);
}

std::string blank8() { return std::string(8, ' '); }

} // namespace

void ZRRTS(std::int32_t* ifltab, std::string& cpath, std::string_view cdate,
           std::string_view ctime, std::int32_t& nvals, float* values, std::string& cunits,
           std::string& ctype, std::int32_t& iofset, std::int32_t& istat) {
    bool lqread = false;
    std::int32_t nuhead = 0, jcomp = 0;
    ZRRTSX(ifltab, cpath, cdate, ctime, nvals, values, nullptr, false, lqread, cunits, ctype,
           nullptr, 0, nuhead, iofset, jcomp, istat);
}

void ZRRTSX(std::int32_t* ifltab, std::string& cpath, std::string_view cdate,
            std::string_view ctime, std::int32_t& nvals, float* values, std::int32_t* jqual,
            bool lqual, bool& lqread, std::string& cunits, std::string& ctype,
            std::int32_t* iuhead, std::int32_t kuhead, std::int32_t& nuhead,
            std::int32_t& iofset, std::int32_t& jcomp, std::int32_t& istat) {
    bool ldread = false;
    ZRRTSI(ifltab, cpath, cdate, ctime, nvals, false, values, nullptr, ldread, jqual, lqual,
           lqread, cunits, ctype, iuhead, kuhead, nuhead, iofset, jcomp, istat);
}

void ZRRTSB(std::int32_t* ifltab, const TsBlockRead& where, std::int32_t& nextOut,
            bool ldouble, bool recordDouble, float* values, double* dvalues,
            std::int32_t* jqual, bool recordFlags, bool lqual, std::int32_t& jcomp,
            bool found, std::int32_t& istat) {
    std::int32_t* t = ifltab;
    const std::int32_t pos =
        gen::NOPERS(where.interval, 0, where.blockJulian, 0, where.startJulian,
                    where.startMinutes) +
        nextOut - 1;
    if (pos < 1) {
        msg(0,
            "(/,' **** ERROR - ZRRTSB:  Illegal starting date/time',/,' Julian date:',I8,'  "
            "Time:',I8,/)",
            {I(where.startJulian), I(where.startMinutes)});
        istat = 15;
        return;
    }
    const std::int32_t n = where.blockValues;
    const std::int32_t count = std::max(0, std::min(n - pos + 1, where.nvals - nextOut + 1));
    msg(9,
        "(T10,'---ZRRTSB Calculations:  ','NPOS:',I5,'  NDATA:',I5,'  NREAD:',I5,'  ILIM:',I5)",
        {I(pos), I(n), I(count), I(nextOut)});
    const std::int32_t out0 = nextOut - 1;
    auto flagOut = [&](std::int32_t k, std::int32_t f) {
        if (lqual && jqual != nullptr)
            jqual[out0 + k] = f;
    };
    if (!found) {
        for (std::int32_t k = 0; k < count; ++k) {
            put(ldouble, values, dvalues, out0 + k, TS_NO_BLOCK);
            flagOut(k, 0);
        }
        nextOut += count;
        return;
    }

    const State& s = S();
    const int pw = wordsFor(s.info.size() > 2 ? s.info[2] : 0);
    auto iw = [&](int k) { return s.info[static_cast<std::size_t>(infoIndex(pw, k))]; };
    const std::int32_t dataAddr = iw(INFO_DATA_ADDR);
    const std::int32_t scheme = iw(INFO_COMP);
    const bool sw = T(t, KSWAP) != 0;
    ReadArea& a = area();

    // Values beyond what the record holds read as missing rather than as foreign words.
    if (scheme > 0) {
        const std::int32_t nchead = iw(INFO_NCHEAD);
        const std::int32_t nwords = where.dataWords;
        const std::int32_t room = n > 6000 ? kUncompressValues : 6000;
        if (nchead > kHeaderWords || nchead < 1 || nwords < 1 || nwords > room ||
            (n > 6000 && nwords > kHeaderWords)) {
            msg(1,
                "(/,' **** ERROR - ZRRTSB:  Insufficient internal memory',' to Uncompress "
                "Data',/,' Amount required:',I5,',  Amount available:',I5)",
                {I(nwords), I(kHeaderWords)});
            istat = 54;
            return;
        }
        // The areas only grow: the decoder reads no word past the nchead and nwords read
        // here before writing it, and returns every value of the block, so what earlier
        // blocks left beyond those is never seen.
        grow(a.header, kHeaderWords);
        grow(a.words, std::max(nwords, room) + 8);
        if (!ZGTREC(t, a.header.data(), nchead, iw(INFO_CHEAD_ADDR), 0) ||
            !ZGTREC(t, a.words.data(), nwords, dataAddr, 0)) {
            istat = T(t, KSTAT);
            return;
        }
        if (sw)
            tsCompressedFromFile(a.header.data(), nchead, a.words.data(), nwords, scheme);
        grow(a.floats, room);
        std::int32_t decoded = 0, st = 0;
        dc::DUREAL(a.floats.data(), room, 1, decoded, a.words.data(), nwords,
                   std::max(nwords, room) + 8, a.header.data(), nchead, st);
        if (st != 0) {
            msg(1, "(/,' **** ERROR - ZRRTSB:  Unable to Uncompress Data',/,' Status:',I6,/)",
                {I(st)});
            istat = 53;
            return;
        }
        for (std::int32_t k = 0; k < count; ++k) {
            const std::int32_t i = pos - 1 + k;
            const double v = i < std::min(decoded, room) ? a.floats[static_cast<std::size_t>(i)]
                                                         : TS_MISSING;
            put(ldouble, values, dvalues, out0 + k, v);
            flagOut(k, 0);
        }
        jcomp = scheme;
        nextOut += count;
        return;
    }

    // Plain layouts: read only the words of the wanted positions.
    const std::int32_t per = recordDouble ? 2 : (recordFlags ? 2 : 1);
    const std::int32_t held =
        std::max(0, std::min(count, std::min(n, where.dataWords / std::max(1, tsDataWords(
                                                                      1, recordDouble,
                                                                      recordFlags))) -
                                        pos + 1));
    grow(a.words, std::max(1, per * held));
    if (held > 0 && !ZGTREC(t, a.words.data(), per * held, dataAddr + per * (pos - 1), 0)) {
        istat = T(t, KSTAT);
        return;
    }
    const bool dblFlags = recordDouble && recordFlags && lqual;
    if (dblFlags && held > 0) {
        grow(a.flags, held);
        if (!ZGTREC(t, a.flags.data(), held, dataAddr + 2 * n + pos - 1, 0)) {
            istat = T(t, KSTAT);
            return;
        }
    }
    // Plain singles into singles, the common case, without the per-value layout choices.
    if (per == 1 && !recordDouble && !ldouble) {
        for (std::int32_t k = 0; k < held; ++k)
            values[out0 + k] = static_cast<float>(
                static_cast<double>(tsWordFloat(a.words[static_cast<std::size_t>(k)])));
        for (std::int32_t k = held; k < count; ++k)
            values[out0 + k] = static_cast<float>(TS_MISSING);
        if (lqual && jqual != nullptr)
            std::fill(jqual + out0, jqual + out0 + count, 0);
        nextOut += count;
        return;
    }
    for (std::int32_t k = 0; k < count; ++k) {
        if (k >= held) {
            put(ldouble, values, dvalues, out0 + k, TS_MISSING);
            flagOut(k, 0);
            continue;
        }
        const std::int32_t* w = &a.words[static_cast<std::size_t>(per * k)];
        const double v = recordDouble ? tsGetDouble(w, sw) : tsWordFloat(w[0]);
        put(ldouble, values, dvalues, out0 + k, v);
        if (recordDouble)
            flagOut(k, dblFlags ? a.flags[static_cast<std::size_t>(k)] : 0);
        else
            flagOut(k, recordFlags ? w[1] : 0);
    }
    nextOut += count;
}

void ZRRTPA(std::int32_t* ifltab, std::string_view cpath, float* values, std::int32_t& nvals,
            std::string& cunits, std::string& ctype, std::int32_t* iuhead,
            std::int32_t kuhead, std::int32_t& nuhead, std::int32_t& istat) {
    std::int32_t* t = ifltab;
    std::array<std::int32_t, kHeaderWords> ih{};
    std::int32_t nihead = 0, nchead = 0, ndata = 0;
    std::int32_t dummy = 0;
    std::vector<std::int32_t> data(static_cast<std::size_t>(std::max(1, nvals)));
    bool found = false;
    std::int32_t uh0 = 0;
    ZREADX(t, cpath, ih.data(), kHeaderWords, nihead, &dummy, 0, nchead,
           iuhead != nullptr ? iuhead : &uh0, iuhead != nullptr ? std::max(0, kuhead) : 0,
           nuhead, data.data(), std::max(0, nvals), ndata, 0, found);
    istat = 0;
    if (T(t, KSTAT) != 0) {
        istat = T(t, KSTAT);
        nvals = 0;
        return;
    }
    if (!found) {
        istat = 5;
        nvals = 0;
        nuhead = 0;
        cunits = blank8();
        ctype = blank8();
        return;
    }
    nuhead = std::min(nuhead, std::max(0, kuhead));
    const std::int32_t got = std::min(ndata, nvals);
    for (std::int32_t i = 0; i < got; ++i)
        values[i] = tsWordFloat(data[static_cast<std::size_t>(i)]);
    nvals = got;
    const bool sw = T(t, KSWAP) != 0;
    cunits = nihead >= 3 ? unpackChars(&ih[1], 1, 8, sw) : blank8();
    ctype = nihead >= 5 ? unpackChars(&ih[3], 1, 8, sw) : blank8();
}

void ZRRTSI(std::int32_t* ifltab, std::string& cpath, std::string_view cdate,
            std::string_view ctime, std::int32_t& nvals, bool ldouble, float* values,
            double* dvalues, bool& ldread, std::int32_t* jqual, bool lqual, bool& lqread,
            std::string& cunits, std::string& ctype, std::int32_t* iuhead,
            std::int32_t kuhead, std::int32_t& nuhead, std::int32_t& iofset,
            std::int32_t& jcomp, std::int32_t& istat) {
    std::int32_t* t = ifltab;
    const bool quiet = istat == -1;
    istat = 0;
    lqread = false;
    nuhead = 0;
    jcomp = 0;
    ldread = false;
    State& s = S();
    msg(7, "(T10,'----- Entering ZRRTSX for unit',I3,' -----')",
        {I(t != nullptr ? T(t, KUNIT) : 0)});
    auto fail = [&](std::int32_t status) {
        istat = status;
        nvals = 0;
        msg(7, "(T10,'----- Exiting ZRRTS, Error return; Status:',I4)", {I(istat)});
    };
    if (!tableOpen(t)) {
        ZERROR(t, 5, "ZRRTSX", 0, "", "");
        fail(t != nullptr && T(t, KSTAT) != 0 ? T(t, KSTAT) : 70);
        return;
    }

    std::int32_t npath = 0;
    gen::CHRLNB(cpath, npath);
    std::string path = cpath.substr(0, static_cast<std::size_t>(npath));
    std::array<std::int32_t, 6> ib{}, ie{}, il{};
    std::int32_t ust = -1;
    if (npath >= 2 && npath <= tsPathLimit() && path[0] == '/')
        ZUPATH(path, ib.data(), ie.data(), il.data(), ust);
    auto badPath = [&]() {
        msg(1,
            "(/,' *****KST*** ZRRTS:  ERROR  - ILLEGAL PATHNAME',' OR PATHAME LENGTH',/,' "
            "Length: ',I5,/,' Pathname: ',A,/)",
            {I(npath), A(path)});
        fail(24);
    };
    if (ust != 0) {
        badPath();
        return;
    }
    auto partText = [&](int k) {
        return il[k] > 0 ? path.substr(static_cast<std::size_t>(ib[k] - 1),
                                       static_cast<std::size_t>(il[k]))
                         : std::string();
    };
    const std::string ePart = partText(4);
    if (il[4] <= 3) {
        msg(1, "(/,' *****KST*** ZRRTS:  ERROR  - NO TIME',' INTERVAL',/,' Pathname: ',A,/)",
            {A(path)});
        fail(12);
        return;
    }
    std::int32_t interval = 0, perBlock = 0, mode = 1;
    std::string ename = ePart;
    gen::ZGINTL(interval, ename, perBlock, mode);
    // Irregular kinds have no regular blocks: refused like unknown names.
    if (mode != 0 || interval <= 0) {
        msg(1,
            "(/,' *****KST*** ZRRTS:  ERROR  - NON-STANDARD TIME',' INTERVAL',/,' Interval: "
            "',A,2X,I8,/,' Pathname: ',A,/)",
            {A(ePart), I(interval), A(path)});
        fail(12);
        return;
    }
    const std::string dateText = tsTrim(cdate);
    const bool window = dateText.size() > 4;
    if (nvals < 1) {
        msg(1,
            "(/,' *****KST*** ZRRTS:  ERROR  - NUMBER OF VALUES',' REQUESTED LESS THAN 1',/,' "
            "NVALS: ',I8,/,' Pathname: ',A,/)",
            {I(nvals), A(path)});
        fail(11);
        return;
    }
    if (il[3] > 3) {
        const std::string d = upper(partText(3));
        cpath.replace(static_cast<std::size_t>(ib[3] - 1), d.size(), d);
        path.replace(static_cast<std::size_t>(ib[3] - 1), d.size(), d);
        if (d.rfind("TS-", 0) == 0) {
            std::vector<float> single;
            float* out = values;
            if (ldouble) {
                single.assign(static_cast<std::size_t>(nvals), 0.0f);
                out = single.data();
            }
            ZRRTPA(t, path, out, nvals, cunits, ctype, iuhead, kuhead, nuhead, istat);
            if (ldouble)
                for (std::int32_t i = 0; i < nvals; ++i)
                    dvalues[i] = single[static_cast<std::size_t>(i)];
            iofset = 0;
            lqread = false;
            jcomp = 0;
            return;
        }
    }

    std::int32_t julian = 0, minutes = 0;
    if (window) {
        std::int32_t dstat = 0;
        gen::DATJUL(std::string(cdate), julian, dstat);
        if (dstat != 0) {
            msg(1,
                "(/,' *****KST*** ZRRTS:  ERROR  - ILLEGAL STARTING',' DATE SPECIFIED',/,' "
                "Date: ',A,3X,I8,/,' Pathname: ',A,/)",
                {A(cdate), I(julian), A(path)});
            fail(15);
            return;
        }
        minutes = gen::IHM2M(std::string(ctime));
        if (minutes == 0) {
            julian -= 1;
            minutes = 1440;
        }
        if (minutes < 0 || minutes > 1440) {
            msg(1,
                "(/,' *****KST*** ZRRTS:  ERROR  - ILLEGAL STARTING',' TIME SPECIFIED',/,' "
                "Time: ',A,3X,I8,/,' Pathname: ',A,/)",
                {A(ctime), I(minutes), A(path)});
            fail(15);
            return;
        }
        std::int32_t offset = 0;
        gen::ZOFSET(julian, minutes, interval, 1, offset);
        msg(7, "(T10,'Time Window set.  Interval:',I6,'  Number of',' data values:',I7)",
            {I(interval), I(nvals)});
    } else {
        msg(7,
            "(T10,'No time Window set.  Interval:',I7,'  Maximum',' number of data values:',"
            "I7,/,T10,'Computed Maximum Times:')",
            {I(interval), I(nvals)});
        if (nvals < perBlock)
            msg(5,
                "(' -----KST--- ZRRTS:  Warning - More data available',' than requested',/,' "
                "Pathname: ',A,/,' Number requested:',I5,'  Number Available:',I5)",
                {A(path), I(nvals), I(perBlock)});
        const std::string d = partText(3);
        std::int32_t dj = 0, dstat = -1;
        if (d.size() > 4)
            gen::DATJUL(d, dj, dstat);
        if (dstat != 0) {
            badPath();
            return;
        }
        gen::INCTIM(interval, 0, 1, dj, 0, julian, minutes);
        nvals = std::min(nvals, perBlock);
    }
    std::int32_t endJulian = 0, endMinutes = 0;
    gen::INCTIM(interval, 0, nvals - 1, julian, minutes, endJulian, endMinutes);

    const std::int32_t version = T(t, KVERS);
    std::int32_t y = 0, m = 0, d = 0, btype = 0, ly = 0, lm = 0, ld = 0, lbtype = 0;
    gen::ZBEGDT(julian, interval, y, m, d, btype, version);
    gen::ZBEGDT(endJulian, interval, ly, lm, ld, lbtype, version);
    const std::int32_t lastBlock = gen::IYMDJL(ly, lm, ld);
    std::int32_t blockJulian = gen::IYMDJL(y, m, d);
    std::int32_t nextOut = 1;
    bool anyFound = false;
    iofset = 0;
    cunits = blank8();
    ctype = blank8();
    // The path around the D part: up to the slash after C, and from the slash before E.
    const std::string head = path.substr(0, static_cast<std::size_t>(ib[3] - 1));
    const std::string tail = path.substr(static_cast<std::size_t>(ib[4] - 2));
    std::array<std::int32_t, TS_INTERNAL_HEADER> ih{};
    std::string bpath;
    bpath.reserve(head.size() + 12 + tail.size());

    while (true) {
        std::string dtext(12, ' ');
        std::int32_t dlen = 0, ystat = 0;
        gen::YMDDAT(y, m, d, 104, dtext, dlen, ystat);
        if (ystat != 0) {
            msg(1,
                "(/,' *****KST*** ZRRTS:  ERROR  - UNABLE TO GENERATE',' BLOCK DATE',/,' Date: "
                "',A,3X,3I8,/,' Pathname: ',A,/)",
                {A(dtext), I(y), I(m), I(d), A(path)});
            fail(15);
            return;
        }
        bpath.assign(head);
        bpath.append(trimRight(
            std::string_view(dtext).substr(0, static_cast<std::size_t>(std::max(0, dlen)))));
        bpath.append(tail);
        std::int32_t ny = y, nm = m, nd2 = d, jtmp = blockJulian;
        const std::int32_t nextJulian = gen::ZINCBK(btype, jtmp, ny, nm, nd2);
        std::int32_t bStart = blockJulian, bNext = nextJulian;
        if (interval == 10080) {
            bStart = bStart + 1 - gen::IDAYWK(bStart);
            bNext = bNext + 1 - gen::IDAYWK(bNext);
        }

        std::int32_t nhead = 0, ndata = 0, rstat = 0;
        ZRDINF(t, bpath, nhead, ndata, rstat);
        if (T(t, KSTAT) != 0) {
            msg(1,
                "(/,' *****KST*** ZRRTS:  ERROR  - UNABLE TO ',' RETRIEVE DATA',/,' Status: "
                "',I8,/,' Pathname: ',A,/)",
                {I(T(t, KSTAT)), A(bpath)});
            fail(T(t, KSTAT));
            return;
        }
        const bool found = rstat == 0;
        const int pw = wordsFor(static_cast<std::int32_t>(bpath.size()));
        auto iw = [&](int k) { return s.info[static_cast<std::size_t>(infoIndex(pw, k))]; };
        bool recDouble = false, recFlags = false;
        std::int32_t blockValues = 0, dataWords = 0, nihead = 0;
        if (msgOn(8))
            msg(8, "(T10,'After ZRDINF, Record found:',L2,/,T10,'Pathname: ',A)",
                {found, A(bpath)});
        if (found) {
            const std::int32_t type = iw(INFO_TYPE);
            if (type != TS_TYPE_SINGLE && type != TS_TYPE_DOUBLE) {
                msg(1,
                    "(/,' *****KST*** ZRRTS:  ERROR  - The Data is not',' Regular-Interval "
                    "Time Series',/,' Pathname: ',A,/,' Data Type:',I5,/)",
                    {A(bpath), I(type)});
                fail(20);
                return;
            }
            anyFound = true;
            recDouble = type == TS_TYPE_DOUBLE;
            recFlags = iw(INFO_QUAL) != 0;
            blockValues = iw(INFO_LOGICAL);
            dataWords = iw(INFO_NDATA);
            nihead = iw(INFO_NIHEAD);
            ldread = ldread || recDouble;
            msg(8,
                "(T10,'Number of actual data:',I5,'  Header length:',I4,/,T10,'Compression:',"
                "I4,'  Quality:',I4,'  Double:',L2)",
                {I(blockValues), I(nihead), I(iw(INFO_COMP)), I(iw(INFO_QUAL)), recDouble});
            if (!quiet && msgOn(4)) {
                if (s.col80)
                    msg(4, "(' --ZREAD:  ',A)", {A(bpath)});
                else
                    msg(4, "(' -----KST--- ZREAD Unit',I4,'; Vers.',I5,':',2X,A)",
                        {I(T(t, KUNIT)), I(iw(INFO_VERSION)), A(bpath)});
            }
            ih.fill(0);
            const std::int32_t nread = std::clamp<std::int32_t>(nihead, 0, TS_INTERNAL_HEADER);
            bool ok = nread == 0 || ZGTREC(t, ih.data(), nread, iw(INFO_IHEAD_ADDR), 0);
            const std::int32_t nuh = iw(INFO_NUHEAD);
            if (ok && iuhead != nullptr && kuhead > 0 && nuh > 0) {
                nuhead = std::min(nuh, kuhead);
                ok = ZGTREC(t, iuhead, nuhead, iw(INFO_UHEAD_ADDR), 0);
            }
            if (!ok) {
                fail(T(t, KSTAT));
                return;
            }
        } else {
            blockValues = gen::NOPERS(interval, 0, bStart, 0, bNext, 0);
        }
        if (!window)
            nvals = std::min(nvals, blockValues);

        TsBlockRead where{julian, minutes, interval, bStart, blockValues, dataWords, nvals};
        std::int32_t bstat = 0;
        ZRRTSB(t, where, nextOut, ldouble, recDouble, values, dvalues, jqual, recFlags, lqual,
               jcomp, found, bstat);
        if (bstat != 0 || T(t, KSTAT) != 0) {
            const std::int32_t st = bstat != 0 ? bstat : T(t, KSTAT);
            msg(1,
                "(/,' *****KST*** ZRRTS:  ERROR  - UNABLE TO ',' RETRIEVE DATA',/,' Status: "
                "',I8,/,' Pathname: ',A,/)",
                {I(st), A(bpath)});
            fail(st);
            return;
        }
        ZBDUMP(t, 1);

        if (found) {
            const bool sw = T(t, KSWAP) != 0;
            iofset = ih[0];
            cunits = unpackChars(&ih[1], 1, 8, sw);
            ctype = unpackChars(&ih[3], 1, 8, sw);
            s.zoneReadNumber = nihead >= 6 ? ih[5] : -1;
            s.zoneReadText = nihead >= 9 ? unpackChars(&ih[6], 1, 12, sw) : std::string(12, ' ');
            if (recFlags && lqual)
                lqread = true;
        } else {
            if (istat == 0 && msgOn(2))
                msg(2,
                    "(' -----KST*** ZRRTS:  CAUTION - Data block not ','found in file.  "
                    "Unit:',I4,/,' Pathname: ',A)",
                    {I(T(t, KUNIT)), A(bpath)});
            if (!window) {
                istat = 5;
                iofset = 0;
                nvals = 0;
                cunits = blank8();
                ctype = blank8();
                s.zoneReadNumber = -1;
                s.zoneReadText.assign(12, ' ');
                return;
            }
            istat = 2;
        }
        if (!window || nextOut > nvals || nextJulian > lastBlock)
            break;
        y = ny;
        m = nm;
        d = nd2;
        blockJulian = nextJulian;
    }

    if (istat <= 3) {
        bool anyMissing = false, anyValue = false;
        if (ldouble)
            scanMarks(dvalues, nvals, anyMissing, anyValue);
        else
            scanMarks(values, nvals, anyMissing, anyValue);
        if (anyMissing)
            istat = istat == 2 ? 3 : 1;
        if (!anyValue)
            istat = 4;
        if (!anyFound) {
            istat = 5;
            iofset = 0;
        }
    }
    if (istat > 4) {
        cunits = blank8();
        ctype = blank8();
    }
    if (msgOn(7))
        msg(7,
            "(T8,'----- Exiting ZRRTS, Number of data values:',I7,',  Status:',I3,/,T10,"
            "'Offset:',I8,',  Units: ',A,',  Type:',A)",
            {I(nvals), I(istat), I(iofset), A(cunits), A(ctype)});
}

} // namespace qor::kst
