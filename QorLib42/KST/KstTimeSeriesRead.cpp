// Retrieving regular-interval time series over a window of blocks, and time-series patterns.
#include "QorLib42/KST/KstTimeSeries.h"
#include "QorLib42/KST/KstTimeSeriesStart.h"

#include "QorLib42/DC/Compress.h"
#include "QorLib42/GEN/Dates.h"
#include "QorLib42/GEN/Intervals.h"
#include "QorLib42/GEN/Text.h"
#include "QorLib42/KST/KstRecordInternal.h"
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
ReadArea &area() {
    static ReadArea a;
    return a;
}

// Makes an area hold at least n elements; it never shrinks, so blocks reuse one allocation.
// Whether any of n values is the missing mark, and whether any is neither that nor the mark of
// an absent block. Both marks are nonzero numbers, so comparing bit patterns gives what
// comparing the values gives (NaN included); in whole chunks the compiler can vectorise it, and
// this pass runs over every value read.
template <typename R>
void scanMarks(const R *values, std::int32_t n, bool &anyMissing, bool &anyValue) {
    using W = std::conditional_t<sizeof(R) == 4, std::uint32_t, std::uint64_t>;
    auto bits = [](R v) {
        W w;
        std::memcpy(&w, &v, sizeof w);
        return w;
    };
    const W missing = bits(static_cast<R>(KST_MISSING)),
            noBlock = bits(static_cast<R>(TS_NO_BLOCK));
    // Chunks of a fixed size, each folded into two words: the compiler makes a chunk a few
    // vector operations. The scan stops once both answers are known.
    constexpr std::int32_t kChunk = 64;
    W m = 0, v = 0;
    std::int32_t i = 0;
    for (; i + kChunk <= n && !(m != 0 && v != 0); i += kChunk) {
        W word[kChunk];
        std::memcpy(word, values + i, sizeof word);
        W cm = 0, cv = 0;
        for (std::int32_t k = 0; k < kChunk; ++k) {
            cm |= static_cast<W>(word[k] == missing);
            cv |= static_cast<W>(word[k] != missing) & static_cast<W>(word[k] != noBlock);
        }
        m |= cm;
        v |= cv;
    }
    for (; i < n && !(m != 0 && v != 0); ++i) {
        const W w = bits(values[i]);
        m |= static_cast<W>(w == missing);
        v |= static_cast<W>(w != missing) & static_cast<W>(w != noBlock);
    }
    anyMissing = anyMissing || m != 0;
    anyValue = anyValue || v != 0;
}

// Stores one value (and its flag when wanted) at output index i.
void put(bool ldouble, float *values, double *dvalues, std::int32_t i, double v) {
    if (ldouble)
        dvalues[i] = v;
    else
        values[i] = static_cast<float>(v);
}

std::string blank8() {
    return std::string(8, ' ');
}

} // namespace

void ZRRTSX(std::int32_t *ifltab, std::string &cpath, const TsRetrieve &request,
            TsRetrieved &result) {
    TsRetrieve r = request;
    r.isDouble = false;
    r.doubles = nullptr;
    ZRRTSI(ifltab, cpath, r, result);
}

std::int32_t ZRRTSB(std::int32_t *ifltab, const TsBlockRead &where, const TsRetrieve &request,
                    TsBlockLayout record, bool found, std::int32_t &nextOut, std::int32_t &jcomp) {
    std::int32_t *t = ifltab;
    const bool ldouble = request.isDouble, recordDouble = record.isDouble;
    const bool recordFlags = record.flags, lqual = request.withFlags;
    float *values = request.values;
    double *dvalues = request.doubles;
    std::int32_t *jqual = request.flags;
    const std::int32_t pos = gen::NOPERS(where.interval, 0, where.blockJulian, 0, where.startJulian,
                                         where.startMinutes) +
                             nextOut - 1;
    if (pos < 1) {
        msg(0,
            "(/,' **** ERROR - ZRRTSB:  Illegal starting date/time',/,' Julian date:',I8,'  "
            "Time:',I8,/)",
            {I(where.startJulian), I(where.startMinutes)});
        return TS_BAD_DATE;
    }
    const std::int32_t n = where.blockValues;
    const std::int32_t count = std::max(0, std::min(n - pos + 1, where.nvals - nextOut + 1));
    msg(9, "(T10,'---ZRRTSB Calculations:  ','NPOS:',I5,'  NDATA:',I5,'  NREAD:',I5,'  ILIM:',I5)",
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
        return 0;
    }

    const State &s = S();
    const int pw = wordsFor(s.info.size() > 2 ? s.info[2] : 0);
    auto iw = [&](int k) { return s.info[static_cast<std::size_t>(infoIndex(pw, k))]; };
    const std::int32_t dataAddr = iw(INFO_DATA_ADDR);
    const std::int32_t scheme = iw(INFO_COMP);
    const bool sw = T(t, KSWAP) != 0;
    ReadArea &a = area();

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
            return TS_UNCOMPRESS_MEMORY;
        }
        // The areas only growTo: the decoder reads no word past the nchead and nwords read
        // here before writing it, and returns every value of the block, so what earlier
        // blocks left beyond those is never seen.
        growTo(a.header, kHeaderWords);
        growTo(a.words, std::max(nwords, room) + 8);
        if (!ZGTREC(t, a.header.data(), nchead, iw(INFO_CHEAD_ADDR), 0) ||
            !ZGTREC(t, a.words.data(), nwords, dataAddr, 0)) {
            return T(t, KSTAT);
        }
        if (sw)
            tsCompressedFromFile(a.header.data(), nchead, a.words.data(), nwords, scheme);
        growTo(a.floats, room);
        std::int32_t decoded = 0, st = 0;
        dc::DUREAL(a.floats.data(), room, 1,
                   {a.words.data(), nwords, std::max(nwords, room) + 8, a.header.data(), nchead},
                   decoded, st);
        if (st != 0) {
            msg(1, "(/,' **** ERROR - ZRRTSB:  Unable to Uncompress Data',/,' Status:',I6,/)",
                {I(st)});
            return TS_UNCOMPRESS_FAILED;
        }
        for (std::int32_t k = 0; k < count; ++k) {
            const std::int32_t i = pos - 1 + k;
            const double v =
                i < std::min(decoded, room) ? a.floats[static_cast<std::size_t>(i)] : KST_MISSING;
            put(ldouble, values, dvalues, out0 + k, v);
            flagOut(k, 0);
        }
        jcomp = scheme;
        nextOut += count;
        return 0;
    }

    // Plain layouts: read only the words of the wanted positions.
    const std::int32_t per = recordDouble ? 2 : (recordFlags ? 2 : 1);
    const std::int32_t held = std::max(
        0, std::min(count, std::min(n, where.dataWords /
                                           std::max(1, tsDataWords(1, recordDouble, recordFlags))) -
                               pos + 1));
    growTo(a.words, std::max(1, per * held));
    if (held > 0 && !ZGTREC(t, a.words.data(), per * held, dataAddr + per * (pos - 1), 0)) {
        return T(t, KSTAT);
    }
    const bool dblFlags = recordDouble && recordFlags && lqual;
    if (dblFlags && held > 0) {
        growTo(a.flags, held);
        if (!ZGTREC(t, a.flags.data(), held, dataAddr + 2 * n + pos - 1, 0)) {
            return T(t, KSTAT);
        }
    }
    // Plain singles into singles, the common case, without the per-value layout choices.
    if (per == 1 && !recordDouble && !ldouble) {
        tsQuietCopy(a.words.data(), values + out0, held);
        for (std::int32_t k = held; k < count; ++k)
            values[out0 + k] = static_cast<float>(KST_MISSING);
        if (lqual && jqual != nullptr)
            std::fill(jqual + out0, jqual + out0 + count, 0);
        nextOut += count;
        return 0;
    }
    for (std::int32_t k = 0; k < count; ++k) {
        if (k >= held) {
            put(ldouble, values, dvalues, out0 + k, KST_MISSING);
            flagOut(k, 0);
            continue;
        }
        const std::int32_t *w = &a.words[static_cast<std::size_t>(per * k)];
        const double v = recordDouble ? tsGetDouble(w, sw) : tsWordFloat(w[0]);
        put(ldouble, values, dvalues, out0 + k, v);
        if (recordDouble)
            flagOut(k, dblFlags ? a.flags[static_cast<std::size_t>(k)] : 0);
        else
            flagOut(k, recordFlags ? w[1] : 0);
    }
    nextOut += count;
    return 0;
}

void ZRRTPA(std::int32_t *ifltab, std::string_view cpath, const TsRetrieve &request, float *values,
            TsRetrieved &result) {
    std::int32_t &nvals = result.nvals;
    nvals = request.capacity;
    std::string &cunits = result.units, &ctype = result.type;
    std::int32_t *iuhead = request.userHeader;
    const std::int32_t kuhead = request.userHeaderCapacity;
    std::int32_t &nuhead = result.userHeaderWords, &istat = result.status;
    std::int32_t *t = ifltab;
    std::array<std::int32_t, kHeaderWords> ih{};
    std::int32_t dummy = 0;
    std::vector<std::int32_t> data(static_cast<std::size_t>(std::max(1, nvals)));
    std::int32_t uh0 = 0;
    RecordReadResult read;
    ZREADX(t, cpath,
           {.internalHeader = {ih.data(), kHeaderWords},
            .compressionHeader = {&dummy, 0},
            .userHeader = {iuhead != nullptr ? iuhead : &uh0,
                           iuhead != nullptr ? std::max(0, kuhead) : 0},
            .data = {data.data(), std::max(0, nvals)}},
           read);
    const std::int32_t nihead = read.stored.nihead, ndata = read.stored.ndata;
    nuhead = read.stored.nuhead;
    const bool found = read.found;
    istat = 0;
    if (T(t, KSTAT) != 0) {
        istat = T(t, KSTAT);
        nvals = 0;
        return;
    }
    if (!found) {
        istat = TS_NOT_FOUND;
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

namespace {

// What the checks of a retrieval settle before the blocks are read.
// The first time of the retrieval in progress when its caller gave it as numbers.
const TsStart *gReadStart = nullptr;

struct ReadPlan {
    std::string path;                       // the pathname, its D part upper-cased
    std::array<std::int32_t, 6> ib{}, il{}; // parts: first position (1-based) and length
    std::int32_t interval = 0, perBlock = 0;
    bool window = false; // a window from a date, else the D part's block
    bool pattern = false;
    std::int32_t nvals = 0;               // values wanted
    std::int32_t julian = 0, minutes = 0; // first time
    std::string part(int k) const {
        return il[k] > 0 ? path.substr(static_cast<std::size_t>(ib[k] - 1),
                                       static_cast<std::size_t>(il[k]))
                         : std::string();
    }
};

std::int32_t readRefusal(std::int32_t status, std::string_view fmt,
                         std::initializer_list<plat::units::FmtValue> values) {
    msg(1, fmt, values);
    return status;
}

std::int32_t illegalPath(const ReadPlan &plan) {
    return readRefusal(TS_BAD_PATH,
                       "(/,' *****KST*** ZRRTS:  ERROR  - ILLEGAL PATHNAME',' OR PATHAME "
                       "LENGTH',/,' Length: ',I5,/,' Pathname: ',A,/)",
                       {I(static_cast<std::int64_t>(plan.path.size())), A(plan.path)});
}

// The pathname, its interval and the count wanted; the D part is upper-cased in cpath too.
std::int32_t checkRead(std::string &cpath, const TsRetrieve &request, ReadPlan &plan) {
    std::int32_t npath = 0;
    gen::CHRLNB(cpath, npath);
    plan.path = cpath.substr(0, static_cast<std::size_t>(npath));
    std::array<std::int32_t, 6> ie{};
    std::int32_t ust = -1;
    if (npath >= 2 && npath <= tsPathLimit() && plan.path[0] == '/')
        ZUPATH(plan.path, plan.ib.data(), ie.data(), plan.il.data(), ust);
    if (ust != 0)
        return illegalPath(plan);
    const std::string ePart = plan.part(4);
    if (plan.il[4] <= 3)
        return readRefusal(TS_BAD_INTERVAL,
                           "(/,' *****KST*** ZRRTS:  ERROR  - NO TIME',' INTERVAL',/,' "
                           "Pathname: ',A,/)",
                           {A(plan.path)});
    std::int32_t mode = 1;
    std::string ename = ePart;
    gen::ZGINTL(plan.interval, ename, plan.perBlock, mode);
    // Irregular kinds have no regular blocks: refused like unknown names.
    if (mode != 0 || plan.interval <= 0)
        return readRefusal(TS_BAD_INTERVAL,
                           "(/,' *****KST*** ZRRTS:  ERROR  - NON-STANDARD TIME',' INTERVAL',/,"
                           "' Interval: ',A,2X,I8,/,' Pathname: ',A,/)",
                           {A(ePart), I(plan.interval), A(plan.path)});
    plan.window =
        gReadStart != nullptr || plat::text::stripTrailing(request.date, ' ').size() > 4;
    plan.nvals = request.capacity;
    if (plan.nvals < 1)
        return readRefusal(TS_BAD_COUNT,
                           "(/,' *****KST*** ZRRTS:  ERROR  - NUMBER OF VALUES',' REQUESTED "
                           "LESS THAN 1',/,' NVALS: ',I8,/,' Pathname: ',A,/)",
                           {I(plan.nvals), A(plan.path)});
    if (plan.il[3] > 3) {
        const std::string d = upper(plan.part(3));
        cpath.replace(static_cast<std::size_t>(plan.ib[3] - 1), d.size(), d);
        plan.path.replace(static_cast<std::size_t>(plan.ib[3] - 1), d.size(), d);
        plan.pattern = d.rfind("TS-", 0) == 0;
    }
    return 0;
}

// A time-series pattern, read whole into the request's output.
void readPattern(std::int32_t *t, const ReadPlan &plan, const TsRetrieve &request,
                 TsRetrieved &result) {
    std::vector<float> single;
    float *out = request.values;
    std::int32_t nvals = plan.nvals;
    if (request.isDouble) {
        single.assign(static_cast<std::size_t>(nvals), 0.0f);
        out = single.data();
    }
    TsRetrieve q = request;
    q.capacity = nvals;
    ZRRTPA(t, plan.path, q, out, result);
    nvals = result.nvals;
    if (request.isDouble)
        for (std::int32_t i = 0; i < nvals; ++i)
            request.doubles[i] = single[static_cast<std::size_t>(i)];
    result.nvals = nvals;
    result.offset = 0;
    result.flagsRead = false;
    result.compression = 0;
}

// The first time of a window from the request's date and time; 0 or 15.
std::int32_t windowStart(const TsRetrieve &request, ReadPlan &plan) {
    std::int32_t dstat = 0;
    if (gReadStart != nullptr)
        plan.julian = gReadStart->julian;
    else
        gen::DATJUL(std::string(request.date), plan.julian, dstat);
    if (dstat != 0)
        return readRefusal(TS_BAD_DATE,
                           "(/,' *****KST*** ZRRTS:  ERROR  - ILLEGAL STARTING',' DATE "
                           "SPECIFIED',/,' Date: ',A,3X,I8,/,' Pathname: ',A,/)",
                           {A(request.date), I(plan.julian), A(plan.path)});
    plan.minutes =
        gReadStart != nullptr ? gReadStart->minutes : gen::IHM2M(std::string(request.time));
    if (plan.minutes == 0) {
        plan.julian -= 1;
        plan.minutes = 1440;
    }
    if (plan.minutes < 0 || plan.minutes > 1440)
        return readRefusal(TS_BAD_DATE,
                           "(/,' *****KST*** ZRRTS:  ERROR  - ILLEGAL STARTING',' TIME "
                           "SPECIFIED',/,' Time: ',A,3X,I8,/,' Pathname: ',A,/)",
                           {A(request.time), I(plan.minutes), A(plan.path)});
    std::int32_t offset = 0;
    gen::ZOFSET(plan.julian, plan.minutes, plan.interval, 1, offset);
    msg(7, "(T10,'Time Window set.  Interval:',I6,'  Number of',' data values:',I7)",
        {I(plan.interval), I(plan.nvals)});
    return 0;
}

// The first time of the block the D part names; 0 or 24.
std::int32_t blockStart(ReadPlan &plan) {
    msg(7,
        "(T10,'No time Window set.  Interval:',I7,'  Maximum',' number of data values:',"
        "I7,/,T10,'Computed Maximum Times:')",
        {I(plan.interval), I(plan.nvals)});
    if (plan.nvals < plan.perBlock)
        msg(5,
            "(' -----KST--- ZRRTS:  Warning - More data available',' than requested',/,' "
            "Pathname: ',A,/,' Number requested:',I5,'  Number Available:',I5)",
            {A(plan.path), I(plan.nvals), I(plan.perBlock)});
    const std::string d = plan.part(3);
    std::int32_t dj = 0, dstat = -1;
    if (d.size() > 4)
        gen::DATJUL(d, dj, dstat);
    if (dstat != 0)
        return illegalPath(plan);
    gen::INCTIM(plan.interval, 0, 1, dj, 0, plan.julian, plan.minutes);
    plan.nvals = std::min(plan.nvals, plan.perBlock);
    return 0;
}

// One block's record as the look-up found it, its headers read.
struct ReadBlock {
    bool found = false;
    TsBlockLayout layout;
    std::int32_t values = 0, dataWords = 0, nihead = 0, scheme = 0;
    std::array<std::int32_t, TS_INTERNAL_HEADER> ih{};
};

// Reads the found block's information, internal header and user header; 0 or a status.
std::int32_t readBlockHeaders(std::int32_t *t, const std::string &bpath, const TsRetrieve &request,
                              ReadBlock &b, TsRetrieved &result) {
    const State &s = S();
    const int pw = wordsFor(static_cast<std::int32_t>(bpath.size()));
    auto iw = [&](int k) { return s.info[static_cast<std::size_t>(infoIndex(pw, k))]; };
    const std::int32_t type = iw(INFO_TYPE);
    if (type != TS_TYPE_SINGLE && type != TS_TYPE_DOUBLE)
        return readRefusal(TS_NOT_REGULAR,
                           "(/,' *****KST*** ZRRTS:  ERROR  - The Data is not',' "
                           "Regular-Interval Time Series',/,' Pathname: ',A,/,' Data Type:',"
                           "I5,/)",
                           {A(bpath), I(type)});
    b.layout = {type == TS_TYPE_DOUBLE, iw(INFO_QUAL) != 0};
    b.values = iw(INFO_LOGICAL);
    b.dataWords = iw(INFO_NDATA);
    b.nihead = iw(INFO_NIHEAD);
    b.scheme = iw(INFO_COMP);
    result.doubleRead = result.doubleRead || b.layout.isDouble;
    msg(8,
        "(T10,'Number of actual data:',I5,'  Header length:',I4,/,T10,'Compression:',"
        "I4,'  Quality:',I4,'  Double:',L2)",
        {I(b.values), I(b.nihead), I(iw(INFO_COMP)), I(iw(INFO_QUAL)), b.layout.isDouble});
    if (!request.quiet && msgOn(4)) {
        if (s.col80)
            msg(4, "(' --ZREAD:  ',A)", {A(bpath)});
        else
            msg(4, "(' -----KST--- ZREAD Unit',I4,'; Vers.',I5,':',2X,A)",
                {I(T(t, KUNIT)), I(iw(INFO_VERSION)), A(bpath)});
    }
    b.ih.fill(0);
    const std::int32_t nread = std::clamp<std::int32_t>(b.nihead, 0, TS_INTERNAL_HEADER);
    bool ok = nread == 0 || ZGTREC(t, b.ih.data(), nread, iw(INFO_IHEAD_ADDR), 0);
    const std::int32_t nuh = iw(INFO_NUHEAD);
    if (ok && request.userHeader != nullptr && request.userHeaderCapacity > 0 && nuh > 0) {
        result.userHeaderWords = std::min(nuh, request.userHeaderCapacity);
        ok = ZGTREC(t, request.userHeader, result.userHeaderWords, iw(INFO_UHEAD_ADDR), 0);
    }
    return ok ? 0 : T(t, KSTAT);
}

std::int32_t unableToRetrieve(std::int32_t status, std::string_view path) {
    msg(1,
        "(/,' *****KST*** ZRRTS:  ERROR  - UNABLE TO ',' RETRIEVE DATA',/,' Status: "
        "',I8,/,' Pathname: ',A,/)",
        {I(status), A(path)});
    return status;
}

// The texts and zone of a found block's internal header become the result's.
void takeHeader(std::int32_t *t, const ReadBlock &b, const TsRetrieve &request,
                TsRetrieved &result) {
    State &s = S();
    const bool sw = T(t, KSWAP) != 0;
    result.offset = b.ih[0];
    result.units = unpackChars(&b.ih[1], 1, 8, sw);
    result.type = unpackChars(&b.ih[3], 1, 8, sw);
    s.zoneReadNumber = b.nihead >= 6 ? b.ih[5] : -1;
    s.zoneReadText = b.nihead >= 9 ? unpackChars(&b.ih[6], 1, 12, sw) : std::string(12, ' ');
    if (b.layout.flags && request.withFlags)
        result.flagsRead = true;
}

// How a retrieval's walk over the blocks ends.
enum class WalkEnd { Complete, MissingBlock, Failed };

// Walks the blocks of the window (or the one block) and reads them.
// The pathname of the block that starts on y-m-d: head, the date as its D part, tail. False
// when the date cannot be written (dtext then holds what came back, for the report).
bool seriesBlockPathname(const std::string &head, const std::string &tail, std::int32_t y,
                         std::int32_t m, std::int32_t d, std::string &dtext, std::string &out) {
    dtext.assign(12, ' ');
    std::int32_t dlen = 0, ystat = 0;
    gen::YMDDAT(y, m, d, 104, dtext, dlen, ystat);
    if (ystat != 0)
        return false;
    out.assign(head);
    out.append(
        trimRight(std::string_view(dtext).substr(0, static_cast<std::size_t>(std::max(0, dlen)))));
    out.append(tail);
    return true;
}

struct BlockReader {
    std::int32_t *t;
    const TsRetrieve &request;
    ReadPlan &plan;
    TsRetrieved &result;
    bool anyFound = false;

    // One block; Complete to go on, or how the walk ends.
    WalkEnd readOne(const std::string &bpath, std::int32_t bStart, std::int32_t bNext,
                    std::int32_t &nextOut) {
        const RecordReadScope scope{t};
        std::int32_t nhead = 0, ndata = 0, rstat = 0;
        ZRDINF(t, bpath, nhead, ndata, rstat);
        if (T(t, KSTAT) != 0)
            return failed(unableToRetrieve(T(t, KSTAT), bpath));
        ReadBlock b;
        b.found = rstat == 0;
        if (msgOn(8))
            msg(8, "(T10,'After ZRDINF, Record found:',L2,/,T10,'Pathname: ',A)",
                {b.found, A(bpath)});
        if (b.found) {
            if (const std::int32_t st = readBlockHeaders(t, bpath, request, b, result); st != 0)
                return failed(st);
            // A block holds the values of its span: a larger count would read the words of
            // the records after it, a smaller one or fewer data words leave values unread.
            const std::int32_t room = gen::NOPERS(plan.interval, 0, bStart, 0, bNext, 0);
            if (!tsBlockCountsAgree(b.values, room, b.scheme, b.dataWords, b.layout.isDouble,
                                    b.layout.flags)) {
                ZERROR(t, ZERROR_DAMAGED, "ZRRTS", b.values, bpath, bpath);
                return failed(T(t, KSTAT) != 0 ? T(t, KSTAT) : KST_DAMAGED);
            }
            anyFound = true;
        } else {
            b.values = gen::NOPERS(plan.interval, 0, bStart, 0, bNext, 0);
        }
        if (!plan.window)
            plan.nvals = std::min(plan.nvals, b.values);
        const TsBlockRead where{plan.julian, plan.minutes, plan.interval, bStart,
                                b.values,    b.dataWords,  plan.nvals};
        const std::int32_t bstat =
            ZRRTSB(t, where, request, b.layout, b.found, nextOut, result.compression);
        if (bstat != 0 || T(t, KSTAT) != 0)
            return failed(unableToRetrieve(bstat != 0 ? bstat : T(t, KSTAT), bpath));
        ZBDUMP(t, 1);
        if (b.found) {
            takeHeader(t, b, request, result);
            return WalkEnd::Complete;
        }
        return missingBlock(bpath);
    }

    WalkEnd failed(std::int32_t status) {
        result.status = status;
        return WalkEnd::Failed;
    }

    WalkEnd missingBlock(const std::string &bpath) {
        State &s = S();
        if (result.status == 0 && msgOn(2))
            msg(2,
                "(' -----KST*** ZRRTS:  CAUTION - Data block not ','found in file.  "
                "Unit:',I4,/,' Pathname: ',A)",
                {I(T(t, KUNIT)), A(bpath)});
        if (plan.window) {
            result.status = TS_BLOCK_ABSENT;
            return WalkEnd::Complete;
        }
        result.status = TS_NOT_FOUND;
        result.offset = 0;
        plan.nvals = 0;
        result.units = blank8();
        result.type = blank8();
        s.zoneReadNumber = -1;
        s.zoneReadText.assign(12, ' ');
        return WalkEnd::MissingBlock;
    }

    // The blocks of a window are looked up first, each bin read once (or none, when the
    // look-up index answers from its copies of their entries), and the records those bins
    // name are then read in one call when they lie together. Every record is still read after
    // the bin that names it (or after the proof that the index's copy is current), as when a
    // block is read on its own: a record read before its bin could be older than the bin
    // (another process may rewrite it in place between the two reads). The blocks' reads then
    // take the same look-ups again.
    void lookUpFirst(const std::string &head, const std::string &tail, std::int32_t y,
                     std::int32_t m, std::int32_t d, std::int32_t btype, std::int32_t blockJulian,
                     std::int32_t lastBlock) {
        constexpr int kMostBlocks = 64;
        constexpr std::int64_t kMostRecords = 2048; // one read of at most 1 MiB
        State &s = S();
        // A window of one block is looked up here too: the index may answer it without a bin.
        if (s.lockedUpdate)
            return;
        std::vector<std::string> paths;
        std::string dtext;
        for (std::int32_t julian = blockJulian; julian <= lastBlock;) {
            if (static_cast<int>(paths.size()) == kMostBlocks)
                return;
            if (!seriesBlockPathname(head, tail, y, m, d, dtext, paths.emplace_back()))
                return;
            std::int32_t jtmp = julian;
            julian = gen::ZINCBK(btype, jtmp, y, m, d);
        }
        std::int64_t lo = INT64_MAX, hi = 0, words = 0;
        int found = 0;
        s.recordingLookups = true;
        struct ReleaseBins {
            ~ReleaseBins() { releaseBins(); }
        } releaseBinsAtEnd;
        // The look-ups the index answers without reading bins (their pathnames folded as a
        // look-up folds them); the others are made the usual way.
        std::vector<std::string> folded = paths;
        for (std::string &p : folded)
            p = foldPath(p);
        s.retrievalLookups.clear();
        s.lookupsRetrieval = s.retrieval;
        s.lookupsHandle = T(t, KHANDL);
        if (!indexedRetrieval(t, folded, s.retrievalLookups))
            return;
        const std::size_t answered = s.retrievalLookups.size();
        auto answerOf = [&](std::size_t i) -> const RetrievalLookup * {
            for (std::size_t k = 0; k < answered; ++k)
                if (s.retrievalLookups[k].path == folded[i])
                    return &s.retrievalLookups[k];
            return nullptr;
        };
        std::vector<std::int32_t> bins;
        bool firstLookUp = true;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            std::string &p = paths[i];
            std::int32_t nhead = 0, ndata = 0, lfound = 0;
            std::int64_t info = 0;
            if (const RetrievalLookup *r = answerOf(i)) {
                const int nw = wordsFor(static_cast<std::int32_t>(p.size()));
                const std::int32_t *tail = &r->bin[static_cast<std::size_t>(r->entryPos + 1 + nw)];
                info = tail[0], nhead = tail[1], ndata = tail[2], lfound = 1;
            } else {
                ZCHECK(t, p, static_cast<std::int32_t>(p.size()), nhead, ndata, lfound);
                if (T(t, KSTAT) != 0)
                    break;
                // The first look-up proved the index current: the other blocks' bins come
                // together, nearby ones in one call.
                if (firstLookUp) {
                    firstLookUp = false;
                    for (std::size_t k = i + 1; k < paths.size(); ++k)
                        if (answerOf(k) == nullptr)
                            if (const std::int32_t b = indexedBin(t, folded[k]); b != 0)
                                bins.push_back(b);
                    holdBins(t, bins);
                }
                info = T(t, KINFAD);
            }
            if (lfound != 1 || info < 1 || info >= P(t, FNXFRE))
                continue;
            // The information block, the headers (the internal one and room for the others)
            // and the data.
            const std::int64_t extent = INFO_FIXED + wordsFor(static_cast<std::int32_t>(p.size())) +
                                        TS_INTERNAL_HEADER + 16 + std::max(0, nhead) +
                                        std::max(0, ndata);
            lo = std::min(lo, info);
            hi = std::max(hi, info + extent - 1);
            words += extent;
            ++found;
        }
        s.recordingLookups = false;
        if (T(t, KSTAT) != 0 || found < 2)
            return;
        const std::int64_t first = (lo - 1) / WPR + 1, last = (hi - 1) / WPR + 1;
        // Only blocks that lie together: a read of what lies between them costs more than
        // the calls it spares.
        if (last - first + 1 > kMostRecords || hi - lo + 1 > 2 * words + 2 * WPR)
            return;
        holdReadAhead(t, static_cast<std::int32_t>(first),
                      static_cast<std::int32_t>(last - first + 1));
    }

    // Every block from the first time to the last.
    WalkEnd readAll() {
        std::int32_t endJulian = 0, endMinutes = 0;
        gen::INCTIM(plan.interval, 0, plan.nvals - 1, plan.julian, plan.minutes, endJulian,
                    endMinutes);
        const std::int32_t version = T(t, KVERS);
        std::int32_t y = 0, m = 0, d = 0, btype = 0, ly = 0, lm = 0, ld = 0, lbtype = 0;
        gen::ZBEGDT(plan.julian, plan.interval, y, m, d, btype, version);
        gen::ZBEGDT(endJulian, plan.interval, ly, lm, ld, lbtype, version);
        const std::int32_t lastBlock = gen::IYMDJL(ly, lm, ld);
        std::int32_t blockJulian = gen::IYMDJL(y, m, d);
        std::int32_t nextOut = 1;
        // The path around the D part: up to the slash after C, and from the slash before E.
        const std::string head = plan.path.substr(0, static_cast<std::size_t>(plan.ib[3] - 1));
        const std::string tail = plan.path.substr(static_cast<std::size_t>(plan.ib[4] - 2));
        std::string bpath;
        bpath.reserve(head.size() + 12 + tail.size());
        struct Release {
            std::int32_t handle;
            ~Release() {
                State &s = S();
                s.recordingLookups = false;
                s.retrievalLookups.clear();
                s.lookupsRetrieval = 0;
                releaseReadAhead(handle);
            }
        } release{T(t, KHANDL)};
        if (plan.window)
            lookUpFirst(head, tail, y, m, d, btype, blockJulian, lastBlock);
        while (true) {
            std::string dtext;
            if (!seriesBlockPathname(head, tail, y, m, d, dtext, bpath))
                return failed(readRefusal(TS_BAD_DATE,
                                          "(/,' *****KST*** ZRRTS:  ERROR  - UNABLE TO "
                                          "GENERATE',' BLOCK DATE',/,' Date: ',A,3X,3I8,/,' "
                                          "Pathname: ',A,/)",
                                          {A(dtext), I(y), I(m), I(d), A(plan.path)}));
            std::int32_t ny = y, nm = m, nd2 = d, jtmp = blockJulian;
            const std::int32_t nextJulian = gen::ZINCBK(btype, jtmp, ny, nm, nd2);
            std::int32_t bStart = blockJulian, bNext = nextJulian;
            if (plan.interval == 10080) {
                bStart = bStart + 1 - gen::IDAYWK(bStart);
                bNext = bNext + 1 - gen::IDAYWK(bNext);
            }
            if (const WalkEnd end = readOne(bpath, bStart, bNext, nextOut);
                end != WalkEnd::Complete)
                return end;
            if (!plan.window || nextOut > plan.nvals || nextJulian > lastBlock)
                return WalkEnd::Complete;
            y = ny, m = nm, d = nd2;
            blockJulian = nextJulian;
        }
    }
};

// The statuses of a read from what came back: 1 some missing, 3 some missing and a block
// absent, 4 nothing but missing, 5 no block at all.
void finalStatus(const TsRetrieve &request, bool anyFound, TsRetrieved &result) {
    if (result.status <= TS_MISSING_AND_ABSENT) {
        bool anyMissing = false, anyValue = false;
        if (request.isDouble)
            scanMarks(request.doubles, result.nvals, anyMissing, anyValue);
        else
            scanMarks(request.values, result.nvals, anyMissing, anyValue);
        if (anyMissing)
            result.status =
                result.status == TS_BLOCK_ABSENT ? TS_MISSING_AND_ABSENT : TS_SOME_MISSING;
        if (!anyValue)
            result.status = TS_ALL_MISSING;
        if (!anyFound) {
            result.status = TS_NOT_FOUND;
            result.offset = 0;
        }
    }
    if (result.status > TS_ALL_MISSING) {
        result.units = blank8();
        result.type = blank8();
    }
}

} // namespace

void ZRRTSI(std::int32_t *ifltab, std::string &cpath, const TsRetrieve &request,
            TsRetrieved &result) {
    std::int32_t *t = ifltab;
    result.status = 0;
    result.flagsRead = false;
    result.userHeaderWords = 0;
    result.compression = 0;
    result.doubleRead = false;
    result.nvals = request.capacity;
    msg(7, "(T10,'----- Entering ZRRTSX for unit',I3,' -----')",
        {I(t != nullptr ? T(t, KUNIT) : 0)});
    auto fail = [&](std::int32_t status) {
        result.status = status;
        result.nvals = 0;
        msg(7, "(T10,'----- Exiting ZRRTS, Error return; Status:',I4)", {I(status)});
    };
    if (!tableOpen(t)) {
        ZERROR(t, ZERROR_NOT_OPEN, "ZRRTSX", 0, "", "");
        fail(t != nullptr && T(t, KSTAT) != 0 ? T(t, KSTAT) : KST_BAD_ADDRESS);
        return;
    }
    ReadPlan plan;
    std::int32_t st = checkRead(cpath, request, plan);
    if (st == 0 && plan.pattern) {
        readPattern(t, plan, request, result);
        return;
    }
    if (st == 0)
        st = plan.window ? windowStart(request, plan) : blockStart(plan);
    if (st != 0) {
        fail(st);
        return;
    }
    result.offset = 0;
    result.units = blank8();
    result.type = blank8();
    // The blocks are read without the lock, as one block is: one proof that the look-up
    // index is current serves the whole retrieval.
    struct Retrieval {
        std::uint64_t outer = S().retrieval;
        Retrieval() {
            if (outer == 0)
                S().retrieval = ++S().retrievals;
        }
        ~Retrieval() { S().retrieval = outer; }
    } retrieval;
    BlockReader reader{t, request, plan, result};
    const WalkEnd end = reader.readAll();
    if (end == WalkEnd::Failed) {
        fail(result.status);
        return;
    }
    result.nvals = plan.nvals;
    if (end == WalkEnd::MissingBlock)
        return;
    finalStatus(request, reader.anyFound, result);
    if (msgOn(7))
        msg(7,
            "(T8,'----- Exiting ZRRTS, Number of data values:',I7,',  Status:',I3,/,T10,"
            "'Offset:',I8,',  Units: ',A,',  Type:',A)",
            {I(result.nvals), I(result.status), I(result.offset), A(result.units), A(result.type)});
}

void ZRRTSX(std::int32_t *ifltab, std::string &cpath, const TsRetrieve &request,
            const TsStart &start, TsRetrieved &result) {
    gReadStart = &start;
    ZRRTSX(ifltab, cpath, request, result);
    gReadStart = nullptr;
}

} // namespace qor::kst
