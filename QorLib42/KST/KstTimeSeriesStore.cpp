// Storing regular-interval time series: blocks, merge plans, flags, precision and compression.
#include "QorLib42/KST/KstTimeSeries.h"

#include "QorLib42/DC/Bits.h"
#include "QorLib42/DC/Compress.h"
#include "QorLib42/GEN/Dates.h"
#include "QorLib42/GEN/Intervals.h"
#include "QorLib42/GEN/Text.h"
#include "QorLib42/KST/KstRecords.h"
#include "QorLib42/KST/KstTimeSeriesSupport.h"

#include <algorithm>
#include <array>
#include <vector>

namespace qor::kst {
using namespace detail;

namespace {

constexpr std::int32_t kCompressWords = 6000;
constexpr std::int32_t kCompressHeader = 300;

// Missing bands of the merge plans.
bool missingInBlock(double v) { return v >= -910.0 && v <= -900.0; }
bool missingNew(double v, bool narrowBand) {
    return narrowBand ? (v > -903.0 && v < -900.0) : (v > -910.0 && v < -900.0);
}

// Process-wide work area: one block in its layout, and the words of the record read.
struct WorkArea {
    std::vector<std::int32_t> block;
    std::vector<std::int32_t> record;
    std::vector<std::int32_t> compressed;
    std::vector<std::int32_t> header;
    std::vector<float> floats;
};
WorkArea& work() {
    static WorkArea w;
    return w;
}

// Makes an area hold at least n elements; it never shrinks, so blocks reuse one allocation.
template <typename V> void grow(std::vector<V>& v, std::int32_t n) {
    if (v.size() < static_cast<std::size_t>(n))
        v.resize(static_cast<std::size_t>(n));
}

void unableToStore(std::int32_t status, std::string_view path) {
    msg(1,
        "(/,' *****KST*** ZSRTS:  ERROR  - UNABLE TO ',' STORE DATA',/,' Status: ',I8,/,' "
        "Pathname: ',A,/)",
        {I(status), A(path)});
}

void schemeError(std::int32_t scheme) {
    msg(1,
        "(/,' *** ERROR:  ZSRTSX;  Illegal Data compression scheme',/,' Setting:',I6,';  Min "
        "Allowed: 0,  Max: 5')",
        {I(scheme)});
}

// Internal header of a block: offset, units, data type and the time zone of the store.
std::array<std::int32_t, TS_INTERNAL_HEADER> internalHeader(std::int32_t offset,
                                                           std::string_view units,
                                                           std::string_view type, bool swap) {
    std::array<std::int32_t, TS_INTERNAL_HEADER> h{};
    h[0] = offset;
    std::string u(units.substr(0, std::min<std::size_t>(units.size(), 8)));
    u.resize(8, ' ');
    std::string d(type.substr(0, std::min<std::size_t>(type.size(), 8)));
    d.resize(8, ' ');
    packChars(&h[1], 1, u, swap);
    packChars(&h[3], 1, d, swap);
    const State& s = S();
    h[5] = s.zoneNumber;
    std::string z = s.zoneText.substr(0, std::min<std::size_t>(s.zoneText.size(), 12));
    z.resize(12, ' ');
    packChars(&h[6], 1, z, swap);
    return h;
}

// Position (1-based) of the next value of the run within the block.
std::int32_t blockPosition(const TsBlockMove& w, std::int32_t nextValue) {
    return gen::NOPERS(w.interval, 0, w.blockJulian, 0, w.startJulian, w.startMinutes) +
           nextValue - 1;
}

// Passes over the run's values that fall into a block left untouched.
void skipBlock(const TsBlockMove& w, std::int32_t& nextValue) {
    const std::int32_t pos = std::max(1, blockPosition(w, nextValue));
    nextValue += std::max(0, std::min(w.blockValues - pos + 1, w.nvals - nextValue + 1));
}

// End of every store: unlock, and the one-store settings go back to their defaults.
void endStore(std::int32_t* t, bool locked) {
    if (locked)
        ZMULTU(t, false, true);
    State& s = S();
    s.tolOn = false;
    s.tolValue = 0.0f;
    s.zoneNumber = -1;
    s.zoneText.assign(12, ' ');
}

} // namespace

void ZSRTS(std::int32_t* ifltab, std::string_view cpath, std::string_view cdate,
           std::string_view ctime, std::int32_t nvals, const float* values,
           std::string_view cunits, std::string_view ctype, std::int32_t iplan,
           std::int32_t& istat) {
    ZSRTSX(ifltab, cpath, cdate, ctime, nvals, values, nullptr, false, cunits, ctype, nullptr, -1,
           iplan, 0, 0.0f, false, false, 0, istat);
}

void ZSRTSX(std::int32_t* ifltab, std::string_view cpath, std::string_view cdate,
            std::string_view ctime, std::int32_t nvals, const float* values,
            const std::int32_t* jqual, bool lqual, std::string_view cunits,
            std::string_view ctype, const std::int32_t* iuhead, std::int32_t nuhead,
            std::int32_t iplan, std::int32_t jcomp, float base, bool lbase, bool lhigh,
            std::int32_t iprec, std::int32_t& istat) {
    ZSRTSI(ifltab, cpath, cdate, ctime, nvals, false, values, nullptr, jqual, lqual, cunits,
           ctype, iuhead, nuhead, iplan, jcomp, base, lbase, lhigh, iprec, istat);
}

void ZMOVBK(const float* values, const double* dvalues, bool ldouble, bool blockDouble,
            const std::int32_t* jqual, bool lqual, bool blockFlags, std::int32_t& nextValue,
            const TsBlockMove& where, std::int32_t* buffer, std::int32_t& istat,
            std::int32_t planSign) {
    const std::int32_t pos = blockPosition(where, nextValue);
    if (pos < 1) {
        std::string sd(12, ' '), bd(12, ' ');
        std::int32_t len = 0;
        gen::JULDAT(where.startJulian, 104, sd, len);
        gen::JULDAT(where.blockJulian, 104, bd, len);
        msg(0,
            "(/,/,' ***** ERROR - ZMOVBK - Illegal Starting Date',4(2X,I6),/,' Start Date: "
            "',A,'  Block Date: ',A,/)",
            {I(where.startJulian), I(where.startMinutes), I(where.blockJulian), I(pos), A(sd),
             A(bd)});
        istat = 21;
        return;
    }
    const std::int32_t count =
        std::max(0, std::min(where.blockValues - pos + 1, where.nvals - nextValue + 1));
    msg(9,
        "(T10,' --- ZMOVBK CALCULATIONS --',/,T5,'NPOS:',I5,T20,'NDATA:',I5,/,T5,'NSTORE:',I5,"
        "T20,'ILIM:',I5)",
        {I(pos), I(where.blockValues), I(count), I(nextValue)});
    const State& s = S();
    // Singles into a plain single block, no plan rule and no tolerance: every value is
    // replaced, so the words are written straight.
    if (!ldouble && !blockDouble && !blockFlags && planSign != -1 && planSign != -4 && !s.tolOn) {
        const float* from = values + (nextValue - 1);
        std::int32_t* to = buffer + (pos - 1);
        for (std::int32_t k = 0; k < count; ++k)
            to[k] = tsFloatWord(tsThroughDouble(from[k]));
        nextValue += count;
        return;
    }
    // The file's words are only touched through the layout; the buffer is in host order.
    TsLayout lay{where.blockValues, blockDouble, blockFlags, false};
    const bool narrowBand = blockDouble && !ldouble;
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t i = pos - 1 + k;           // block index
        const std::int32_t j = nextValue - 1 + k;     // run index
        const double nv = ldouble ? dvalues[j] : static_cast<double>(values[j]);
        const double old = lay.value(buffer, i);
        if (planSign == -1 && !missingInBlock(old))
            continue;
        if (planSign == -4 && missingNew(nv, narrowBand))
            continue;
        const std::int32_t nf = lqual && jqual ? jqual[j] : 0;
        if (s.qpro && lqual && blockFlags && dc::ZTSTQP(lay.flag(buffer, i)) == 1 &&
            dc::ZTSTQP(nf) != 1)
            continue;
        bool equal = false;
        if (s.tolOn)
            equal = blockDouble ? dc::leqnerd(old, nv, s.tolValue)
                                : dc::LEQNER(static_cast<float>(old), static_cast<float>(nv),
                                             s.tolValue);
        if (!equal)
            lay.setValue(buffer, i, nv);
        lay.setFlag(buffer, i, nf);
    }
    nextValue += count;
}

void ZUPRTS(std::int32_t* ifltab, std::string_view blockPath, const TsBlockMove& where,
            std::int32_t& nextValue, bool ldouble, const float* values, const double* dvalues,
            const std::int32_t* jqual, bool lqual, bool recordFlags, bool recordDouble,
            std::int32_t nuhead, std::int32_t& istat) {
    std::int32_t* t = ifltab;
    const std::int32_t pos = blockPosition(where, nextValue);
    if (pos < 1) {
        msg(0,
            "(/,' ****ERROR - ZUPRTS:  Illegal starting date/time',/,' Julian date:',I8,'  "
            "Time:',I8,/)",
            {I(where.startJulian), I(where.startMinutes)});
        istat = 21;
        return;
    }
    const std::int32_t count =
        std::max(0, std::min(where.blockValues - pos + 1, where.nvals - nextValue + 1));
    const std::int32_t npath = static_cast<std::int32_t>(blockPath.size());
    const std::int32_t ndata = tsDataWords(where.blockValues, recordDouble, recordFlags);
    // Same lengths: the information block is updated in place (version, date, program); the
    // pending values it takes must describe the record as it stays.
    State& ps = S();
    ps.recType = recordDouble ? TS_TYPE_DOUBLE : TS_TYPE_SINGLE;
    ps.flagWord = 0;
    ps.quality = recordFlags ? 1 : 0;
    ps.logicalLength = where.blockValues;
    ZOWRIT(t, blockPath, npath, TS_INTERNAL_HEADER, 0, nuhead, ndata);
    if (T(t, KSTAT) != 0) {
        istat = T(t, KSTAT);
        return;
    }
    const auto& info = S().info;
    const int n = wordsFor(npath);
    const std::int32_t dataAddr = info[static_cast<std::size_t>(infoIndex(n, INFO_DATA_ADDR))];
    const bool sw = T(t, KSWAP) != 0;
    const State& s = S();

    // The affected words: values (pairs with flags) and, for doubles with flags, the flags.
    const std::int32_t per = recordDouble ? 2 : (recordFlags ? 2 : 1);
    const std::int32_t first = dataAddr + per * (pos - 1);
    std::vector<std::int32_t> seg(static_cast<std::size_t>(per * count));
    std::vector<std::int32_t> flags;
    const bool dblFlags = recordDouble && recordFlags;
    const std::int32_t flagAddr = dataAddr + 2 * where.blockValues + pos - 1;
    if (dblFlags)
        flags.assign(static_cast<std::size_t>(count), 0);
    if (s.tolOn && count > 0) {
        if (!ZGTREC(t, seg.data(), static_cast<std::int32_t>(seg.size()), first, 0)) {
            istat = T(t, KSTAT);
            return;
        }
    }
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t j = nextValue - 1 + k;
        const double nv = ldouble ? dvalues[j] : static_cast<double>(values[j]);
        const std::int32_t nf = lqual && jqual ? jqual[j] : 0;
        std::int32_t* w = &seg[static_cast<std::size_t>(per * k)];
        if (recordDouble) {
            if (!(s.tolOn && dc::leqnerd(tsGetDouble(w, sw), nv, s.tolValue)))
                tsPutDouble(w, nv, sw);
            if (dblFlags)
                flags[static_cast<std::size_t>(k)] = nf;
        } else {
            const float f = static_cast<float>(nv);
            if (!(s.tolOn && dc::LEQNER(tsWordFloat(w[0]), f, s.tolValue)))
                w[0] = tsFloatWord(f);
            if (recordFlags)
                w[1] = nf;
        }
    }
    if (count > 0) {
        if (!ZPTREC(t, seg.data(), static_cast<std::int32_t>(seg.size()), first, 0) ||
            (dblFlags && !ZPTREC(t, flags.data(), count, flagAddr, 0))) {
            istat = T(t, KSTAT);
            return;
        }
    }
    nextValue += count;
}

void ZSRTPA(std::int32_t* ifltab, std::string_view cpath, const float* values,
            std::int32_t nvals, std::string_view cunits, std::string_view ctype,
            const std::int32_t* iuhead, std::int32_t nuhead, std::int32_t iplan,
            std::int32_t& istat) {
    std::int32_t* t = ifltab;
    const bool sw = T(t, KSWAP) != 0;
    auto full = internalHeader(0, cunits, ctype, sw);
    std::vector<std::int32_t> uh;
    const std::int32_t nuh = std::max(0, nuhead);
    if (nuh > 0 && iuhead != nullptr)
        uh.assign(iuhead, iuhead + nuh);
    else
        uh.assign(1, 0);
    std::vector<std::int32_t> data(static_cast<std::size_t>(std::max(0, nvals)));
    for (std::int32_t i = 0; i < nvals; ++i)
        data[static_cast<std::size_t>(i)] = tsFloatWord(values[i]);
    bool found = false;
    const std::string path = tsTrim(cpath);
    ZWRITX(t, path, static_cast<std::int32_t>(path.size()), full.data(), 5, nullptr, 0, uh.data(),
           nuh, data.data(), nvals, TS_TYPE_PATTERN, iplan, istat, found);
}

void ZSRTSI(std::int32_t* ifltab, std::string_view cpath, std::string_view cdate,
            std::string_view ctime, std::int32_t nvals, bool ldouble, const float* values,
            const double* dvalues, const std::int32_t* jqual, bool lqual,
            std::string_view cunits, std::string_view ctype, const std::int32_t* iuhead,
            std::int32_t nuhead, std::int32_t iplan, std::int32_t jcomp, float base,
            bool lbase, bool lhigh, std::int32_t iprec, std::int32_t& istat) {
    std::int32_t* t = ifltab;
    istat = 0;
    std::int32_t nextValue = 1;
    State& s = S();
    if (s.mlevel >= 7) {
        std::string ignored;
        std::int32_t unit = 0;
        ZINQIR(t, "UNIT", ignored, unit);
        msg(7, "(T10,'----- Enter ZSRTS for unit',I3,' -----',/,T10,'      IPLAN: ',I4)",
            {I(unit), I(iplan)});
    }
    bool locked = false;
    auto finish = [&]() {
        endStore(t, locked);
        if (istat >= 10)
            msg(7, "(T10,'----- Exit ZSRTS, Error return; Status:',I4)", {I(istat)});
        msg(7,
            "(T10,'----- Exit ZSRTS, Number of data values ','stored:',I7,',  Status:',I4,/)",
            {I(nextValue - 1), I(istat)});
    };
    if (!tableOpen(t)) {
        ZERROR(t, 5, "ZSRTSX", 0, "", "");
        istat = t ? T(t, KSTAT) : 70;
        if (istat == 0)
            istat = 70;
        finish();
        return;
    }
    const std::string path = tsTrim(cpath);
    const auto npath = static_cast<std::int32_t>(path.size());
    if (T(t, KREADO) == 1) {
        msg(1, "(' -----KST---ZSRTSX:  ERROR;  File has Read Access Only',/,' Pathname: ',A)",
            {A(path)});
        istat = 30;
        finish();
        return;
    }

    // Pathname and its parts.
    std::string ca, cb, cc, cd, ce, cf;
    std::int32_t na = 0, nb = 0, nc = 0, nd = 0, ne = 0, nf = 0, st = -1;
    if (npath > 1 && npath <= tsPathLimit() && path[0] == '/')
        ZUFPN(ca, na, cb, nb, cc, nc, cd, nd, ce, ne, cf, nf, path, npath, st);
    if (st != 0) {
        msg(1,
            "(/,' *****KST*** ZSRTS:  ERROR  - ILLEGAL PATHNAME',' OR PATHAME LENGTH',/,' "
            "Length: ',I5,/,' Pathname: ',A,/)",
            {I(npath), A(path)});
        istat = 24;
        finish();
        return;
    }
    auto part = [](const std::string& p, std::int32_t n) {
        return p.substr(0, static_cast<std::size_t>(std::clamp<std::int32_t>(
                               n, 0, static_cast<std::int32_t>(p.size()))));
    };
    ca = part(ca, na), cb = part(cb, nb), cc = part(cc, nc);
    cd = part(cd, nd), ce = part(ce, ne), cf = part(cf, nf);
    if (msgOn(7))
        msg(7, "(' Pathname: ',A,/,' Length:',I3)", {A(path), I(npath)});

    // Compression: the caller's, or the file's setting that matches the pathname.
    if (jcomp == 0 && P(t, FCOMPL) > 0) {
        std::array<std::string_view, 6> parts{ca, cb, cc, cd, ce, cf};
        ZGETCI(t, parts, jcomp, base, lbase, lhigh, iprec);
    }
    msg(8,
        "(T5,'Compression Set, Scheme:',I3,', Size:',L2,',  Precision:',I3,', Base:',L2,2X,"
        "F8.2)",
        {I(jcomp), lhigh, I(iprec), lbase, F(base)});

    // Interval. Irregular kinds have no regular blocks and are refused like unknown names.
    std::int32_t interval = 0, perBlock = 0, mode = 1;
    std::string ename = ce;
    gen::ZGINTL(interval, ename, perBlock, mode);
    if (mode != 0 || interval <= 0) {
        msg(1,
            "(/,' *****KST*** ZSRTS:  ERROR  - NON-STANDARD TIME',' INTERVAL',/,' Interval: "
            "',A,2X,I8,/,' Pathname: ',A,/)",
            {A(ce), I(interval), A(path)});
        istat = 12;
        finish();
        return;
    }
    std::string stdName(10, ' ');
    mode = 2;
    gen::ZGINTL(interval, stdName, perBlock, mode);
    stdName = tsTrim(stdName);

    if (nvals < 1) {
        msg(1,
            "(/,' *****KST*** ZSRTS:  ERROR  - NUMBER OF VALUES',' TO STORE IS LESS THAN 1',/,"
            "' NVALS: ',I8,/,' Pathname: ',A,/)",
            {I(nvals), A(path)});
        istat = 11;
        finish();
        return;
    }

    if (upper(cd).rfind("TS-", 0) == 0) {
        std::vector<float> single;
        const float* v = values;
        if (ldouble) {
            single.assign(dvalues, dvalues + nvals);
            v = single.data();
        }
        ZSRTPA(t, path, v, nvals, cunits, ctype, iuhead, nuhead, iplan, istat);
        finish();
        return;
    }

    // Start of the run.
    std::int32_t julian = 0, dstat = 0;
    gen::DATJUL(std::string(cdate), julian, dstat);
    if (dstat != 0) {
        msg(1,
            "(/,' *****KST*** ZSRTS:  ERROR  - ILLEGAL STARTING',' DATE SPECIFIED',/,' Date: "
            "',A,3X,I8,/,' Pathname: ',A,/)",
            {A(cdate), I(julian), A(path)});
        istat = 15;
        finish();
        return;
    }
    std::int32_t minutes = gen::IHM2M(std::string(ctime));
    if (minutes == 0) {
        julian -= 1;
        minutes = 1440;
    }
    if (minutes < 0 || minutes > 1440) {
        msg(1,
            "(/,' *****KST*** ZSRTS:  ERROR  - ILLEGAL STARTING',' TIME SPECIFIED',/,' Time: "
            "',A,3X,I8,/,' Pathname: ',A,/)",
            {A(ctime), I(minutes), A(path)});
        istat = 15;
        finish();
        return;
    }
    std::int32_t offset = 0;
    gen::ZOFSET(julian, minutes, interval, 1, offset);
    std::int32_t endJulian = 0, endMinutes = 0;
    gen::INCTIM(interval, 0, nvals - 1, julian, minutes, endJulian, endMinutes);
    msg(7,
        "(T10,'Time Window set.  Interval:',I6,'  Number of',' data values:',I7)",
        {I(interval), I(nvals)});
    msg(7, "(T10,'Tolerance Set: ',L1,',   Tolerance:',F12.9)",
        {s.tolOn, F(s.tolValue)});

    const std::int32_t planSign = iplan == 1 ? -1 : (iplan == 4 ? -4 : 1);
    const bool sw = T(t, KSWAP) != 0;

    // First and last blocks.
    std::int32_t y = 0, m = 0, d = 0, btype = 0;
    std::int32_t ly = 0, lm = 0, ld = 0, lbtype = 0;
    const std::int32_t version = T(t, KVERS);
    gen::ZBEGDT(julian, interval, y, m, d, btype, version);
    gen::ZBEGDT(endJulian, interval, ly, lm, ld, lbtype, version);
    const std::int32_t lastBlock = gen::IYMDJL(ly, lm, ld);

    ZMULTU(t, true, true);
    locked = true;

    WorkArea& wk = work();
    const std::array<std::int32_t, TS_INTERNAL_HEADER> ihead =
        internalHeader(offset, cunits, ctype, sw);
    bool firstBlock = true;
    std::int32_t blockJulian = gen::IYMDJL(y, m, d);
    while (nextValue <= nvals && blockJulian <= lastBlock) {
        if (!firstBlock)
            ZBDUMP(t, 2);
        firstBlock = false;
        std::string dtext(12, ' ');
        std::int32_t dlen = 0, ystat = 0;
        gen::YMDDAT(y, m, d, 104, dtext, dlen, ystat);
        if (ystat != 0) {
            msg(1,
                "(/,' *****KST*** ZSRTS:  ERROR  - UNABLE TO GENERATE',' BLOCK DATE',/,' "
                "Date: ',A,3X,3I8,/,' Pathname: ',A,/)",
                {A(dtext), I(y), I(m), I(d), A(path)});
            istat = 15;
            break;
        }
        std::string bpath;
        std::int32_t nbpath = 0;
        ZPATH(ca, cb, cc, tsTrim(dtext.substr(0, static_cast<std::size_t>(std::max(0, dlen)))),
              stdName, cf, bpath, nbpath, tsPathLimit());
        bpath.resize(static_cast<std::size_t>(std::clamp<std::int32_t>(
            nbpath, 0, static_cast<std::int32_t>(bpath.size()))));
        // The file keeps pathnames in upper case; the writers must name the record as found.
        for (char& c : bpath)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
        std::int32_t ny = y, nm = m, nd2 = d, jtmp = blockJulian;
        std::int32_t nextJulian = gen::ZINCBK(btype, jtmp, ny, nm, nd2);
        std::int32_t bStart = blockJulian, bNext = nextJulian;
        if (interval == 10080) {
            // Weekly blocks hold whole weeks ending on Saturday 24:00.
            bStart = bStart + 1 - gen::IDAYWK(bStart);
            bNext = bNext + 1 - gen::IDAYWK(bNext);
        }
        const std::int32_t nblock = gen::NOPERS(interval, 0, bStart, 0, bNext, 0);
        TsBlockMove where{julian, minutes, interval, bStart, nblock, nvals};

        const bool bypass = julian < bStart && endJulian > bNext && iplan == 0 && !s.qpro &&
                            !s.tolOn;
        if (bypass)
            msg(8, "(T10,'Bypass Read because time window spans entire block')");

        // Look the block up.
        std::int32_t nhead = 0, ndata = 0, rstat = 0;
        ZRDINF(t, bpath, nhead, ndata, rstat);
        if (T(t, KSTAT) != 0) {
            istat = T(t, KSTAT);
            unableToStore(istat, bpath);
            break;
        }
        const bool found = rstat == 0 || rstat == 3;
        bool recDouble = false, recFlags = false;
        std::int32_t recScheme = 0, recIhead = 0, recNuhead = 0, recNdata = 0, recDataAddr = 0,
                     recCheadAddr = 0, recNchead = 0, recUheadAddr = 0, recLogical = 0;
        const int pw = wordsFor(static_cast<std::int32_t>(bpath.size()));
        if (found) {
            const auto& info = s.info;
            auto iw = [&](int k) { return info[static_cast<std::size_t>(infoIndex(pw, k))]; };
            recDouble = iw(INFO_TYPE) == TS_TYPE_DOUBLE;
            recScheme = iw(INFO_COMP);
            recIhead = iw(INFO_NIHEAD);
            recFlags = iw(INFO_QUAL) != 0;
            recNuhead = iw(INFO_NUHEAD);
            recNdata = iw(INFO_NDATA);
            recDataAddr = iw(INFO_DATA_ADDR);
            recCheadAddr = iw(INFO_CHEAD_ADDR);
            recNchead = iw(INFO_NCHEAD);
            recUheadAddr = iw(INFO_UHEAD_ADDR);
            recLogical = iw(INFO_LOGICAL);
        }

        // Layout of the block after the store.
        bool blockDouble = ldouble, blockFlags = lqual, accepted = true;
        if (found) {
            if (!recFlags && !lqual) {
                blockDouble = recDouble || ldouble;
                blockFlags = false;
            } else if (recFlags && !lqual) {
                accepted = !recDouble && !ldouble;
                blockFlags = true;
            } else if (recFlags && recDouble == ldouble) {
                blockDouble = recDouble;
            } else {
                accepted = !recDouble && !ldouble;
            }
        }
        if (!accepted) {
            msg(1,
                "(/,' *****KST*** ZSRTS:  ERROR  - Attempting ',' to store',/,' a different "
                "type of data set than',' what already exists.',/,' Pathname: ',A,/)",
                {A(bpath)});
            istat = TS_STATUS_TYPE_MISMATCH;
            break;
        }

        // Scheme for this block; plain layouts only.
        std::int32_t scheme = jcomp;
        std::int32_t precision = iprec;
        bool high = lhigh;
        if (scheme == 0 && recScheme > 0) {
            scheme = recScheme;
        }
        if (blockFlags || blockDouble)
            scheme = 0;
        // A block that keeps its record's coding keeps the precision it was coded with, even
        // when the run covers the block and its values are not read.
        if (scheme > 0 && jcomp == 0 && recScheme > 0 && recNchead > 0 &&
            recNchead <= kCompressHeader) {
            std::vector<std::int32_t> h(static_cast<std::size_t>(recNchead));
            if (ZGTREC(t, h.data(), recNchead, recCheadAddr, 0)) {
                if (sw) {
                    tsReverseBytes(h.data(), recNchead);
                    tsHeaderBase(h.data(), recNchead);
                }
                dc::CompressionInfo ci;
                std::int32_t hs = 0;
                dc::DHINFO(h.data(), recNchead, ci, hs);
                if (hs == 0) {
                    precision = ci.precision;
                    high = ci.size >= 2;
                }
            }
        }

        // Write protection and flag protection leave an existing block untouched.
        if (found && s.protect) {
            msg(2,
                "(' -----KST---ZSRTSX:  Write Protection for Existing',' Record (no data "
                "written)',/,' Pathname: ',A)",
                {A(bpath)});
            skipBlock(where, nextValue);
        } else if (found && recFlags && !lqual && s.qpro) {
            msg(2,
                "(' -----KST---ZSRTSX:  Write Protection for Existing',' Record (no data "
                "written)',/,' Pathname: ',A)",
                {A(bpath)});
            skipBlock(where, nextValue);
        } else {
            if (found && lqual && !recFlags)
                msg(3,
                    "(' -----KST---ZSRTS: Caution:  Writing flags to an',' existing data set "
                    "that does not have flags.',/,' Pathname: ',A)",
                    {A(bpath)});
            if (found && !lqual && recFlags)
                msg(3,
                    "(' -----KST---ZSRTS: Caution:  Writing data without',' flags to an "
                    "existing data set that has flags.',/,' Pathname: ',A)",
                    {A(bpath)});

            const std::int32_t layoutWords = tsDataWords(nblock, blockDouble, blockFlags);
            const bool inPlace = found && recScheme == 0 && scheme == 0 &&
                                 blockFlags == recFlags && blockDouble == recDouble &&
                                 recIhead == TS_INTERNAL_HEADER &&
                                 (nuhead < 0 || nuhead == recNuhead) && iplan == 0 &&
                                 !(s.qpro && recFlags) && recNdata == layoutWords &&
                                 recLogical == nblock;
            if (inPlace) {
                std::int32_t ust = 0;
                ZUPRTS(t, bpath, where, nextValue, ldouble, values, dvalues, jqual, lqual,
                       recFlags, recDouble, recNuhead, ust);
                if (ust != 0) {
                    istat = ust;
                    break;
                }
                const std::int32_t ihAddr =
                    s.info[static_cast<std::size_t>(infoIndex(pw, INFO_IHEAD_ADDR))];
                auto ih = ihead;
                if (!ZPTREC(t, ih.data(), TS_INTERNAL_HEADER, ihAddr, 0)) {
                    istat = T(t, KSTAT);
                    unableToStore(istat, bpath);
                    break;
                }
                logRecordWritten(t, bpath);
            } else {
                if (layoutWords > TS_WORK_WORDS) {
                    msg(1,
                        "(/,' *****KST*** ZSRTS:  ERROR  - Insufficent',' internal memory to "
                        "store data',/,' NVALS: ',I8,/,' Pathname: ',A,/)",
                        {I(nblock), A(bpath)});
                    istat = 16;
                    break;
                }
                TsLayout lay{nblock, blockDouble, blockFlags, false};
                if (!blockDouble && !blockFlags) {
                    wk.block.assign(static_cast<std::size_t>(layoutWords), tsFloatWord(TS_MISSING));
                } else {
                    wk.block.assign(static_cast<std::size_t>(layoutWords), 0);
                    for (std::int32_t i = 0; i < nblock; ++i)
                        lay.setValue(wk.block.data(), i, TS_MISSING);
                }

                // Existing values come into the buffer unless the run covers the block.
                if (found && !bypass) {
                    const std::int32_t recN = std::min(recLogical, nblock);
                    if (recScheme == 0) {
                        if (recNdata > TS_WORK_WORDS) {
                            msg(1,
                                "(/,' *****KST*** ZSRTS:  ERROR  - Insufficent',' internal "
                                "memory to store data',/,' NVALS: ',I8,/,' Pathname: ',A,/)",
                                {I(recNdata), A(bpath)});
                            istat = 16;
                            break;
                        }
                        wk.record.assign(static_cast<std::size_t>(std::max(recNdata, 1)), 0);
                        if (!ZGTREC(t, wk.record.data(), recNdata, recDataAddr, 0)) {
                            istat = T(t, KSTAT);
                            unableToStore(istat, bpath);
                            break;
                        }
                        TsLayout rl{recLogical, recDouble, recFlags, sw};
                        const std::int32_t fits =
                            std::min(recN, recNdata / std::max(1, tsDataWords(1, recDouble,
                                                                                recFlags)));
                        for (std::int32_t i = 0; i < fits; ++i) {
                            lay.setValue(wk.block.data(), i, rl.value(wk.record.data(), i));
                            lay.setFlag(wk.block.data(), i, rl.flag(wk.record.data(), i));
                        }
                    } else {
                        bool ok = recNchead > 0 && recNchead <= kCompressHeader &&
                                  recNdata > 0 && recNdata <= kCompressWords;
                        std::int32_t ustat = -1;
                        if (ok) {
                            wk.header.assign(static_cast<std::size_t>(kCompressHeader), 0);
                            wk.compressed.assign(
                                static_cast<std::size_t>(std::max(recNdata, nblock) + 8), 0);
                            ok = ZGTREC(t, wk.header.data(), recNchead, recCheadAddr, 0) &&
                                 ZGTREC(t, wk.compressed.data(), recNdata, recDataAddr, 0);
                            if (!ok) {
                                istat = T(t, KSTAT);
                                unableToStore(istat, bpath);
                                break;
                            }
                            if (sw)
                                tsCompressedFromFile(wk.header.data(), recNchead,
                                                     wk.compressed.data(), recNdata, recScheme);
                            wk.floats.assign(static_cast<std::size_t>(
                                                 std::max(nblock, recLogical) + 1),
                                             TS_MISSING);
                            std::int32_t count = 0;
                            dc::DUREAL(wk.floats.data(),
                                       static_cast<std::int32_t>(wk.floats.size()), 1, count,
                                       wk.compressed.data(), recNdata,
                                       static_cast<std::int32_t>(wk.compressed.size()),
                                       wk.header.data(), recNchead, ustat);
                            ok = ustat == 0;
                            if (ok) {
                                const std::int32_t c = std::min(count, nblock);
                                for (std::int32_t i = 0; i < c; ++i)
                                    lay.setValue(wk.block.data(), i,
                                                 wk.floats[static_cast<std::size_t>(i)]);
                            }
                        }
                        if (!ok) {
                            schemeError(recScheme);
                            istat = 51;
                            break;
                        }
                    }
                }

                std::int32_t mstat = 0;
                ZMOVBK(values, dvalues, ldouble, blockDouble, jqual, lqual, blockFlags,
                       nextValue, where, wk.block.data(), mstat, planSign);
                if (mstat != 0) {
                    istat = mstat;
                    if (mstat >= 10) {
                        unableToStore(istat, bpath);
                        break;
                    }
                }

                // Compression, kept only when it saves space.
                std::int32_t nchead = 0, nout = 0;
                const std::int32_t* dataWords = wk.block.data();
                std::int32_t ndataWords = layoutWords;
                std::int32_t usedScheme = 0;
                if (scheme > 0) {
                    if (scheme > 5) {
                        schemeError(scheme);
                        istat = 51;
                        break;
                    }
                    if ((scheme == 2 || scheme == 3) && (precision < -6 || precision > 6)) {
                        msg(1,
                            "(/,' *** ERROR:  ZSRTSX;  Illegal Data Compression',' Precision "
                            "Value',/,' Value:',I6,';  Min Allowed: -6,  Max: 6')",
                            {I(precision)});
                        istat = 52;
                        break;
                    }
                    const std::int32_t deltaSize = (scheme == 2 || scheme == 3) && high ? 2 : 0;
                    grow(wk.floats, nblock);
                    for (std::int32_t i = 0; i < nblock; ++i)
                        wk.floats[static_cast<std::size_t>(i)] =
                            static_cast<float>(lay.value(wk.block.data(), i));
                    // The coder writes every word it reports, so the areas need no clearing.
                    grow(wk.compressed, kCompressWords);
                    grow(wk.header, kCompressHeader);
                    std::int32_t cstat = 0;
                    std::int32_t tryScheme = scheme;
                    for (int attempt = 0; attempt < 2; ++attempt) {
                        float b = base;
                        nout = 0;
                        nchead = 0;
                        dc::DCREAL(wk.floats.data(), nblock, tryScheme, b, lbase ? 1 : 0,
                                   deltaSize, precision, wk.compressed.data(), nout,
                                   kCompressWords, wk.header.data(), nchead, kCompressHeader,
                                   cstat);
                        msg(9, "(T5,'Compression;  NRB:',I6,'  NCHEAD:',I6,', STATUS:',I6)",
                            {I(nout), I(nchead), I(cstat)});
                        if (cstat == 0 || (tryScheme != 3 && tryScheme != 5))
                            break;
                        tryScheme = 1;
                    }
                    if (cstat != 0 || nout <= 0 || nout + nchead >= nblock) {
                        if (msgOn(2))
                            msg(2,
                                "(' -----KST---ZSRTSX;  WARNING:  Unable to Compress',' Data.  "
                                "Status:',I6,/,' Pathname: ',A)",
                                {I(cstat != 0 ? cstat : -1), A(bpath)});
                        nchead = 0;
                    } else {
                        usedScheme = tryScheme;
                        dataWords = wk.compressed.data();
                        ndataWords = nout;
                        if (sw)
                            tsCompressedToFile(wk.header.data(), nchead, wk.compressed.data(),
                                               nout, usedScheme);
                    }
                }

                // The block goes to the file in the file's word order for doubles.
                if (usedScheme == 0 && blockDouble && sw) {
                    TsLayout fileLay{nblock, true, blockFlags, true};
                    wk.record.assign(static_cast<std::size_t>(layoutWords), 0);
                    for (std::int32_t i = 0; i < nblock; ++i) {
                        fileLay.setValue(wk.record.data(), i, lay.value(wk.block.data(), i));
                        fileLay.setFlag(wk.record.data(), i, lay.flag(wk.block.data(), i));
                    }
                    dataWords = wk.record.data();
                }

                // Keep the record's user header when none is given.
                std::vector<std::int32_t> uh;
                std::int32_t nuh = 0;
                if (nuhead >= 0) {
                    nuh = nuhead;
                    if (nuh > 0 && iuhead != nullptr)
                        uh.assign(iuhead, iuhead + nuh);
                    else
                        nuh = 0;
                } else if (found && recNuhead > 0) {
                    nuh = recNuhead;
                    uh.assign(static_cast<std::size_t>(nuh), 0);
                    if (!ZGTREC(t, uh.data(), nuh, recUheadAddr, 0)) {
                        istat = T(t, KSTAT);
                        unableToStore(istat, bpath);
                        break;
                    }
                }

                s.recType = blockDouble ? TS_TYPE_DOUBLE : TS_TYPE_SINGLE;
                s.flagWord = usedScheme;
                s.quality = blockFlags ? 1 : 0;
                s.logicalLength = nblock;
                const auto nb2 = static_cast<std::int32_t>(bpath.size());
                if (found)
                    ZOWRIT(t, bpath, nb2, TS_INTERNAL_HEADER, nchead, nuh, ndataWords);
                else
                    ZNWRIT(t, bpath, nb2, TS_INTERNAL_HEADER, nchead, nuh, ndataWords);
                if (T(t, KSTAT) != 0) {
                    istat = T(t, KSTAT);
                    unableToStore(istat, bpath);
                    break;
                }
                auto iw = [&](int k) {
                    return s.info[static_cast<std::size_t>(infoIndex(pw, k))];
                };
                auto ih = ihead;
                bool ok = ZPTREC(t, ih.data(), TS_INTERNAL_HEADER, iw(INFO_IHEAD_ADDR), 0);
                if (ok && nchead > 0)
                    ok = ZPTREC(t, wk.header.data(), nchead, iw(INFO_CHEAD_ADDR), 0);
                if (ok && nuh > 0)
                    ok = ZPTREC(t, uh.data(), nuh, iw(INFO_UHEAD_ADDR), 0);
                if (ok)
                    ok = ZPTREC(t, const_cast<std::int32_t*>(dataWords), ndataWords,
                                iw(INFO_DATA_ADDR), 0);
                if (!ok || T(t, KSTAT) != 0) {
                    istat = T(t, KSTAT);
                    unableToStore(istat, bpath);
                    break;
                }
                logRecordWritten(t, bpath);
            }
        }

        y = ny;
        m = nm;
        d = nd2;
        blockJulian = nextJulian;
    }
    finish();
}

} // namespace qor::kst
