// Storing regular-interval time series: blocks, merge plans, flags, precision and compression.
#include "QorLib42/KST/KstTimeSeries.h"
#include "QorLib42/KST/KstTimeSeriesStart.h"

#include "QorLib42/DC/Bits.h"
#include "QorLib42/DC/Compress.h"
#include "QorLib42/GEN/Dates.h"
#include "QorLib42/GEN/Intervals.h"
#include "QorLib42/GEN/Text.h"
#include "QorLib42/KST/KstRecords.h"
#include "QorLib42/KST/KstTimeSeriesSupport.h"

#include <algorithm>
#include <optional>
#include <array>
#include <cstring>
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
// Whole blocks of words go through the loops below eight at a time: a loop of a fixed count
// is one the compiler turns into vector instructions.
constexpr std::int32_t kLane = 8;

// The words' n first positions set to value.
void fillWords(std::int32_t* words, std::int32_t n, std::int32_t value) {
    std::int32_t k = 0;
    for (; k + kLane <= n; k += kLane)
        for (std::int32_t i = 0; i < kLane; ++i)
            words[k + i] = value;
    for (; k < n; ++k)
        words[k] = value;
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
    State& s = S();
    if (locked) {
        s.lockedUpdate = false;
        ZMULTU(t, false, true);
    }
    s.tolOn = false;
    s.tolValue = 0.0f;
    s.zoneNumber = -1;
    s.zoneText.assign(12, ' ');
}


// ---------------------------------------------------------------------------------------------
// Checking a store and planning its blocks

// What the checks of a store settle before any block is touched.
// The first time of the store in progress when its caller gave it as numbers.
const TsStart* gStoreStart = nullptr;

struct StorePlan {
    std::string path;                       // the caller's pathname, trimmed
    std::array<std::string, 6> parts;       // its six parts
    TsCompression compression;              // the caller's, or the file's setting
    std::int32_t interval = 0;              // minutes
    std::string intervalName;               // standard name of the interval (E part)
    bool pattern = false;                   // the D part names a time-series pattern
    std::int32_t julian = 0, minutes = 0;   // first time of the run
    std::int32_t endJulian = 0;             // day of the run's last time
    std::int32_t offset = 0;                // offset of the run's times within an interval
};

std::int32_t refuse(std::int32_t status, std::string_view fmt,
                    std::initializer_list<plat::units::FmtValue> values) {
    msg(1, fmt, values);
    return status;
}

// The pathname and its six parts; 0 or status 24.
std::int32_t checkPath(std::string_view cpath, StorePlan& plan) {
    plan.path = plat::text::stripTrailing(cpath, ' ');
    const auto npath = static_cast<std::int32_t>(plan.path.size());
    PathnameParts split;
    std::int32_t st = -1;
    if (npath > 1 && npath <= tsPathLimit() && plan.path[0] == '/')
        ZUFPN(plan.path, npath, split, st);
    if (st != 0)
        return refuse(TS_BAD_PATH,
                      "(/,' *****KST*** ZSRTS:  ERROR  - ILLEGAL PATHNAME',' OR PATHAME "
                      "LENGTH',/,' Length: ',I5,/,' Pathname: ',A,/)",
                      {I(npath), A(plan.path)});
    auto& p = plan.parts;
    p = std::move(split.text);
    for (std::size_t k = 0; k < 6; ++k)
        p[k] = p[k].substr(0, static_cast<std::size_t>(std::clamp<std::int32_t>(
                                  split.length[k], 0, static_cast<std::int32_t>(p[k].size()))));
    if (msgOn(7))
        msg(7, "(' Pathname: ',A,/,' Length:',I3)", {A(plan.path), I(npath)});
    return 0;
}

// The caller's compression, or the file's setting that matches the pathname.
void chooseCompression(std::int32_t* t, const TsStore& r, StorePlan& plan) {
    TsCompression& c = plan.compression;
    c = r.compression;
    if (c.scheme == 0 && P(t, FCOMPL) > 0) {
        const auto& p = plan.parts;
        std::array<std::string_view, 6> parts{p[0], p[1], p[2], p[3], p[4], p[5]};
        ZGETCI(t, parts, c.scheme, c.base, c.useBase, c.high, c.precision);
    }
    msg(8,
        "(T5,'Compression Set, Scheme:',I3,', Size:',L2,',  Precision:',I3,', Base:',L2,2X,"
        "F8.2)",
        {I(c.scheme), c.high, I(c.precision), c.useBase, F(c.base)});
}

// The interval the E part names; 0 or status 12 (irregular kinds have no regular blocks and
// are refused like unknown names).
std::int32_t checkInterval(StorePlan& plan) {
    std::int32_t perBlock = 0, mode = 1;
    std::string ename = plan.parts[4];
    gen::ZGINTL(plan.interval, ename, perBlock, mode);
    if (mode != 0 || plan.interval <= 0)
        return refuse(TS_BAD_INTERVAL,
                      "(/,' *****KST*** ZSRTS:  ERROR  - NON-STANDARD TIME',' INTERVAL',/,' "
                      "Interval: ',A,2X,I8,/,' Pathname: ',A,/)",
                      {A(plan.parts[4]), I(plan.interval), A(plan.path)});
    std::string stdName(10, ' ');
    mode = 2;
    gen::ZGINTL(plan.interval, stdName, perBlock, mode);
    plan.intervalName = plat::text::stripTrailing(stdName, ' ');
    return 0;
}

// The first and last times of the run; 0 or status 15.
std::int32_t checkStart(const TsStore& r, StorePlan& plan) {
    std::int32_t dstat = 0;
    if (gStoreStart != nullptr)
        plan.julian = gStoreStart->julian;
    else
        gen::DATJUL(std::string(r.date), plan.julian, dstat);
    if (dstat != 0)
        return refuse(TS_BAD_DATE,
                      "(/,' *****KST*** ZSRTS:  ERROR  - ILLEGAL STARTING',' DATE SPECIFIED',/,"
                      "' Date: ',A,3X,I8,/,' Pathname: ',A,/)",
                      {A(r.date), I(plan.julian), A(plan.path)});
    plan.minutes = gStoreStart != nullptr ? gStoreStart->minutes : gen::IHM2M(std::string(r.time));
    if (plan.minutes == 0) {
        plan.julian -= 1;
        plan.minutes = 1440;
    }
    if (plan.minutes < 0 || plan.minutes > 1440)
        return refuse(TS_BAD_DATE,
                      "(/,' *****KST*** ZSRTS:  ERROR  - ILLEGAL STARTING',' TIME SPECIFIED',/,"
                      "' Time: ',A,3X,I8,/,' Pathname: ',A,/)",
                      {A(r.time), I(plan.minutes), A(plan.path)});
    gen::ZOFSET(plan.julian, plan.minutes, plan.interval, 1, plan.offset);
    std::int32_t endMinutes = 0;
    gen::INCTIM(plan.interval, 0, r.nvals - 1, plan.julian, plan.minutes, plan.endJulian,
                endMinutes);
    msg(7, "(T10,'Time Window set.  Interval:',I6,'  Number of',' data values:',I7)",
        {I(plan.interval), I(r.nvals)});
    msg(7, "(T10,'Tolerance Set: ',L1,',   Tolerance:',F12.9)", {S().tolOn, F(S().tolValue)});
    return 0;
}

// Every check of a store before the file is locked; 0 or the status of the refusal.
std::int32_t checkStore(std::int32_t* t, const TsStore& r, StorePlan& plan) {
    if (!tableOpen(t)) {
        ZERROR(t, ZERROR_NOT_OPEN, "ZSRTSX", 0, "", "");
        const std::int32_t st = t ? T(t, KSTAT) : KST_BAD_ADDRESS;
        return st == 0 ? KST_BAD_ADDRESS : st;
    }
    if (T(t, KREADO) == 1)
        return refuse(TS_READ_ONLY,
                      "(' -----KST---ZSRTSX:  ERROR;  File has Read Access Only',/,' "
                      "Pathname: ',A)",
                      {A(plat::text::stripTrailing(r.path, ' '))});
    if (const std::int32_t st = checkPath(r.path, plan); st != 0)
        return st;
    chooseCompression(t, r, plan);
    if (const std::int32_t st = checkInterval(plan); st != 0)
        return st;
    if (r.nvals < 1)
        return refuse(TS_BAD_COUNT,
                      "(/,' *****KST*** ZSRTS:  ERROR  - NUMBER OF VALUES',' TO STORE IS LESS "
                      "THAN 1',/,' NVALS: ',I8,/,' Pathname: ',A,/)",
                      {I(r.nvals), A(plan.path)});
    plan.pattern = upper(plan.parts[3]).rfind("TS-", 0) == 0;
    if (plan.pattern)
        return 0;
    return checkStart(r, plan);
}

// ---------------------------------------------------------------------------------------------
// One block

// Walks the calendar blocks that the run touches.
struct BlockCursor {
    std::int32_t y = 0, m = 0, d = 0, type = 0; // block start and kind of block
    std::int32_t julian = 0;                    // day of the block start
    std::int32_t last = 0;                      // day of the last block's start
};

// The block's pathname (upper case, as the file keeps pathnames) and its span; 0 or 15.
struct BlockSpan {
    std::string path;
    std::int32_t start = 0, next = 0; // first day, and first day of the next block
    std::int32_t nextJulian = 0;      // next block start as the calendar steps
    std::int32_t ny = 0, nm = 0, nd = 0;
    std::int32_t values = 0;          // values a block holds
};

std::int32_t blockSpan(const StorePlan& plan, const BlockCursor& c, BlockSpan& b) {
    std::string dtext(12, ' ');
    std::int32_t dlen = 0, ystat = 0;
    gen::YMDDAT(c.y, c.m, c.d, 104, dtext, dlen, ystat);
    if (ystat != 0)
        return refuse(TS_BAD_DATE,
                      "(/,' *****KST*** ZSRTS:  ERROR  - UNABLE TO GENERATE',' BLOCK DATE',/,"
                      "' Date: ',A,3X,3I8,/,' Pathname: ',A,/)",
                      {A(dtext), I(c.y), I(c.m), I(c.d), A(plan.path)});
    const auto& p = plan.parts;
    const std::string date =
        plat::text::stripTrailing(dtext.substr(0, static_cast<std::size_t>(std::max(0, dlen))), ' ');
    // A block pathname cut to the limit could name another series' block: refused.
    const std::int64_t full = pathnameLength({p[0], p[1], p[2], date, plan.intervalName, p[5]});
    if (full > tsPathLimit())
        return refuse(TS_BAD_PATH,
                      "(/,' *****KST*** ZSRTS:  ERROR  - ILLEGAL PATHNAME',' OR PATHAME "
                      "LENGTH',/,' Length: ',I5,/,' Pathname: ',A,/)",
                      {I(full), A(plan.path)});
    std::int32_t nbpath = 0;
    ZPATH({p[0], p[1], p[2], date, plan.intervalName, p[5]}, b.path, nbpath, tsPathLimit());
    b.path.resize(static_cast<std::size_t>(
        std::clamp<std::int32_t>(nbpath, 0, static_cast<std::int32_t>(b.path.size()))));
    for (char& ch : b.path)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 32);
    b.ny = c.y, b.nm = c.m, b.nd = c.d;
    std::int32_t jtmp = c.julian;
    b.nextJulian = gen::ZINCBK(c.type, jtmp, b.ny, b.nm, b.nd);
    b.start = c.julian;
    b.next = b.nextJulian;
    if (plan.interval == 10080) {
        // Weekly blocks hold whole weeks ending on Saturday 24:00.
        b.start = b.start + 1 - gen::IDAYWK(b.start);
        b.next = b.next + 1 - gen::IDAYWK(b.next);
    }
    b.values = gen::NOPERS(plan.interval, 0, b.start, 0, b.next, 0);
    return 0;
}

// The block's record as the look-up found it.
struct StoredBlock {
    bool found = false;
    TsBlockLayout layout;
    std::int32_t type = 0, scheme = 0, nihead = 0, nuhead = 0, ndata = 0, logical = 0;
    std::int32_t dataAddr = 0, cheadAddr = 0, nchead = 0, uheadAddr = 0;
};

StoredBlock storedBlock(const std::string& bpath, std::int32_t rstat) {
    StoredBlock r;
    r.found = rstat == 0 || rstat == 3;
    if (!r.found)
        return r;
    const int pw = wordsFor(static_cast<std::int32_t>(bpath.size()));
    auto iw = [&](int k) { return S().info[static_cast<std::size_t>(infoIndex(pw, k))]; };
    r.type = iw(INFO_TYPE);
    r.layout = {r.type == TS_TYPE_DOUBLE, iw(INFO_QUAL) != 0};
    r.scheme = iw(INFO_COMP);
    r.nihead = iw(INFO_NIHEAD);
    r.nuhead = iw(INFO_NUHEAD);
    r.ndata = iw(INFO_NDATA);
    r.dataAddr = iw(INFO_DATA_ADDR);
    r.cheadAddr = iw(INFO_CHEAD_ADDR);
    r.nchead = iw(INFO_NCHEAD);
    r.uheadAddr = iw(INFO_UHEAD_ADDR);
    r.logical = iw(INFO_LOGICAL);
    return r;
}

// Layout of the block after the store; false when the run's kind cannot join the record's.
bool blockLayout(const StoredBlock& rec, const TsRun& run, TsBlockLayout& out) {
    out = {run.isDouble, run.withFlags};
    if (!rec.found)
        return true;
    const bool recDouble = rec.layout.isDouble, recFlags = rec.layout.flags;
    if (!recFlags && !run.withFlags) {
        out = {recDouble || run.isDouble, false};
        return true;
    }
    if (recFlags && !run.withFlags) {
        out.flags = true;
        return !recDouble && !run.isDouble;
    }
    if (recFlags && recDouble == run.isDouble) {
        out.isDouble = recDouble;
        return true;
    }
    return !recDouble && !run.isDouble;
}

// Scheme, precision and size of the block's coding. A block that keeps its record's coding
// keeps the precision it was coded with, even when the run covers the block and its values
// are not read.
TsCompression blockCoding(std::int32_t* t, const StorePlan& plan, const StoredBlock& rec,
                          TsBlockLayout layout) {
    TsCompression c = plan.compression;
    const std::int32_t asked = c.scheme;
    if (c.scheme == 0 && rec.scheme > 0)
        c.scheme = rec.scheme;
    if (layout.flags || layout.isDouble)
        c.scheme = 0;
    if (c.scheme > 0 && asked == 0 && rec.scheme > 0 && rec.nchead > 0 &&
        rec.nchead <= kCompressHeader) {
        std::vector<std::int32_t> h(static_cast<std::size_t>(rec.nchead));
        if (ZGTREC(t, h.data(), rec.nchead, rec.cheadAddr, 0)) {
            if (T(t, KSWAP) != 0) {
                tsReverseBytes(h.data(), rec.nchead);
                tsHeaderBase(h.data(), rec.nchead);
            }
            dc::CompressionInfo ci;
            std::int32_t hs = 0;
            dc::DHINFO(h.data(), rec.nchead, ci, hs);
            if (hs == 0) {
                c.precision = ci.precision;
                c.high = ci.size >= 2;
            }
        }
    }
    return c;
}

// Everything one block's store needs besides the file.
struct BlockJob {
    const TsStore& request;
    const StorePlan& plan;
    const BlockSpan& span;
    const StoredBlock& record;
    TsBlockLayout layout;    // after the store
    TsCompression coding;    // of the block
    TsBlockMove where;
    bool bypass = false;     // the run covers the block: its values are not read
    std::int32_t planSign = 1;
};

std::int32_t unableToStoreStatus(std::int32_t status, std::string_view path) {
    unableToStore(status, path);
    return status;
}

// The run's part written into the record in place: same layout, plain, same headers.
std::int32_t updateInPlace(std::int32_t* t, const BlockJob& job, std::int32_t& nextValue,
                           const std::array<std::int32_t, TS_INTERNAL_HEADER>& ihead) {
    std::int32_t ust = 0;
    ZUPRTS(t, job.span.path, job.where, job.request.run, job.record.layout, job.record.nuhead,
           nextValue, ust);
    if (ust != 0)
        return ust;
    const int pw = wordsFor(static_cast<std::int32_t>(job.span.path.size()));
    const std::int32_t ihAddr = S().info[static_cast<std::size_t>(infoIndex(pw, INFO_IHEAD_ADDR))];
    auto ih = ihead;
    if (!ZPTREC(t, ih.data(), TS_INTERNAL_HEADER, ihAddr, 0))
        return unableToStoreStatus(T(t, KSTAT), job.span.path);
    logRecordWritten(t, job.span.path);
    return 0;
}

bool insufficientMemory(std::int32_t words, std::string_view path) {
    msg(1,
        "(/,' *****KST*** ZSRTS:  ERROR  - Insufficent',' internal memory to store data',/,' "
        "NVALS: ',I8,/,' Pathname: ',A,/)",
        {I(words), A(path)});
    return false;
}

// The record's plain values into the work block; 0 or a status.
std::int32_t readPlainValues(std::int32_t* t, const BlockJob& job, const TsLayout& lay) {
    const StoredBlock& rec = job.record;
    WorkArea& wk = work();
    if (rec.ndata > TS_WORK_WORDS) {
        insufficientMemory(rec.ndata, job.span.path);
        return TS_NO_MEMORY;
    }
    wk.record.assign(static_cast<std::size_t>(std::max(rec.ndata, 1)), 0);
    if (!ZGTREC(t, wk.record.data(), rec.ndata, rec.dataAddr, 0))
        return unableToStoreStatus(T(t, KSTAT), job.span.path);
    const std::int32_t recN = std::min(rec.logical, job.span.values);
    TsLayout rl{rec.logical, rec.layout.isDouble, rec.layout.flags, T(t, KSWAP) != 0};
    const std::int32_t fits = std::min(
        recN, rec.ndata / std::max(1, tsDataWords(1, rec.layout.isDouble, rec.layout.flags)));
    for (std::int32_t i = 0; i < fits; ++i) {
        lay.setValue(wk.block.data(), i, rl.value(wk.record.data(), i));
        lay.setFlag(wk.block.data(), i, rl.flag(wk.record.data(), i));
    }
    return 0;
}

// The record's compressed values into the work block; 0 or a status.
std::int32_t readCompressedValues(std::int32_t* t, const BlockJob& job, const TsLayout& lay) {
    const StoredBlock& rec = job.record;
    const std::int32_t nblock = job.span.values;
    WorkArea& wk = work();
    if (rec.nchead > 0 && rec.nchead <= kCompressHeader && rec.ndata > 0 &&
        rec.ndata <= kCompressWords) {
        wk.header.assign(static_cast<std::size_t>(kCompressHeader), 0);
        wk.compressed.assign(static_cast<std::size_t>(std::max(rec.ndata, nblock) + 8), 0);
        if (!ZGTREC(t, wk.header.data(), rec.nchead, rec.cheadAddr, 0) ||
            !ZGTREC(t, wk.compressed.data(), rec.ndata, rec.dataAddr, 0))
            return unableToStoreStatus(T(t, KSTAT), job.span.path);
        if (T(t, KSWAP) != 0)
            tsCompressedFromFile(wk.header.data(), rec.nchead, wk.compressed.data(), rec.ndata,
                                 rec.scheme);
        wk.floats.assign(static_cast<std::size_t>(std::max(nblock, rec.logical) + 1),
                         KST_MISSING);
        std::int32_t count = 0, ustat = -1;
        dc::DUREAL(wk.floats.data(), static_cast<std::int32_t>(wk.floats.size()), 1,
                   {wk.compressed.data(), rec.ndata,
                    static_cast<std::int32_t>(wk.compressed.size()), wk.header.data(), rec.nchead},
                   count, ustat);
        if (ustat == 0) {
            const std::int32_t c = std::min(count, nblock);
            for (std::int32_t i = 0; i < c; ++i)
                lay.setValue(wk.block.data(), i, wk.floats[static_cast<std::size_t>(i)]);
            return 0;
        }
    }
    schemeError(rec.scheme);
    return TS_BAD_SCHEME;
}

// The work block filled with missing values, then with the record's values unless the run
// covers the block; 0 or a status.
std::int32_t prepareBlock(std::int32_t* t, const BlockJob& job, const TsLayout& lay) {
    WorkArea& wk = work();
    const std::int32_t layoutWords = lay.words();
    if (!job.layout.isDouble && !job.layout.flags) {
        growTo(wk.block, layoutWords);
        wk.block.resize(static_cast<std::size_t>(layoutWords));
        fillWords(wk.block.data(), layoutWords, tsFloatWord(KST_MISSING));
    } else {
        wk.block.assign(static_cast<std::size_t>(layoutWords), 0);
        for (std::int32_t i = 0; i < lay.n; ++i)
            lay.setValue(wk.block.data(), i, KST_MISSING);
    }
    if (!job.record.found || job.bypass)
        return 0;
    return job.record.scheme == 0 ? readPlainValues(t, job, lay)
                                  : readCompressedValues(t, job, lay);
}

// The data as written: the coded words, or the block itself.
struct EncodedBlock {
    const std::int32_t* words = nullptr;
    std::int32_t count = 0;  // data words
    std::int32_t nchead = 0; // compression header words (in the work area)
    std::int32_t scheme = 0; // compression scheme used, 0 plain
};

// Compression, kept only when it saves space; 0 or a status.
std::int32_t encodeBlock(const BlockJob& job, const TsLayout& lay, EncodedBlock& out) {
    WorkArea& wk = work();
    const TsCompression& c = job.coding;
    const std::int32_t nblock = lay.n;
    out = {wk.block.data(), lay.words(), 0, 0};
    if (c.scheme <= 0)
        return 0;
    if (c.scheme > 5) {
        schemeError(c.scheme);
        return TS_BAD_SCHEME;
    }
    if ((c.scheme == 2 || c.scheme == 3) && (c.precision < -6 || c.precision > 6))
        return refuse(TS_BAD_PRECISION,
                      "(/,' *** ERROR:  ZSRTSX;  Illegal Data Compression',' Precision "
                      "Value',/,' Value:',I6,';  Min Allowed: -6,  Max: 6')",
                      {I(c.precision)});
    const std::int32_t deltaSize = (c.scheme == 2 || c.scheme == 3) && c.high ? 2 : 0;
    growTo(wk.floats, nblock);
    for (std::int32_t i = 0; i < nblock; ++i)
        wk.floats[static_cast<std::size_t>(i)] = static_cast<float>(lay.value(wk.block.data(), i));
    // The coder writes every word it reports, so the areas need no clearing.
    growTo(wk.compressed, kCompressWords);
    growTo(wk.header, kCompressHeader);
    std::int32_t cstat = 0, nout = 0, nchead = 0;
    std::int32_t tryScheme = c.scheme;
    for (int attempt = 0; attempt < 2; ++attempt) {
        dc::DeltaCoding delta{c.precision, c.base, c.useBase ? 1 : 0, deltaSize};
        dc::WordArea output{wk.compressed.data(), kCompressWords, 0};
        dc::WordArea header{wk.header.data(), kCompressHeader, 0};
        dc::DCREAL(wk.floats.data(), nblock, tryScheme, delta, output, header, cstat);
        nout = output.used;
        nchead = header.used;
        msg(9, "(T5,'Compression;  NRB:',I6,'  NCHEAD:',I6,', STATUS:',I6)",
            {I(nout), I(nchead), I(cstat)});
        if (cstat == 0 || (tryScheme != 3 && tryScheme != 5))
            break;
        tryScheme = 1;
    }
    if (cstat != 0 || nout <= 0 || nout + nchead >= nblock) {
        if (msgOn(2))
            msg(2,
                "(' -----KST---ZSRTSX;  WARNING:  Unable to Compress',' Data.  Status:',I6,/,' "
                "Pathname: ',A)",
                {I(cstat != 0 ? cstat : -1), A(job.span.path)});
        return 0;
    }
    out = {wk.compressed.data(), nout, nchead, tryScheme};
    return 0;
}

// Doubles of a plain block go to a file of the other byte order with their words exchanged.
void toFileOrder(std::int32_t* t, const TsLayout& lay, EncodedBlock& out) {
    if (out.scheme == 0 && lay.dbl && T(t, KSWAP) != 0) {
        WorkArea& wk = work();
        TsLayout fileLay{lay.n, true, lay.flags, true};
        wk.record.assign(static_cast<std::size_t>(lay.words()), 0);
        for (std::int32_t i = 0; i < lay.n; ++i) {
            fileLay.setValue(wk.record.data(), i, lay.value(wk.block.data(), i));
            fileLay.setFlag(wk.record.data(), i, lay.flag(wk.block.data(), i));
        }
        out.words = wk.record.data();
    } else if (out.scheme > 0 && T(t, KSWAP) != 0) {
        WorkArea& wk = work();
        tsCompressedToFile(wk.header.data(), out.nchead, wk.compressed.data(), out.count,
                           out.scheme);
    }
}

// The user header to write: the caller's, or the record's when none is given; 0 or a status.
std::int32_t userHeaderFor(std::int32_t* t, const BlockJob& job, std::vector<std::int32_t>& uh) {
    const TsStore& r = job.request;
    uh.clear();
    if (r.userHeaderWords >= 0) {
        if (r.userHeaderWords > 0 && r.userHeader != nullptr)
            uh.assign(r.userHeader, r.userHeader + r.userHeaderWords);
    } else if (job.record.found && job.record.nuhead > 0) {
        uh.assign(static_cast<std::size_t>(job.record.nuhead), 0);
        if (!ZGTREC(t, uh.data(), job.record.nuhead, job.record.uheadAddr, 0))
            return unableToStoreStatus(T(t, KSTAT), job.span.path);
    }
    return 0;
}

// Allocates the block's record and writes its four areas; 0 or a status.
std::int32_t writeBlockRecord(std::int32_t* t, const BlockJob& job, const EncodedBlock& data,
                              const std::vector<std::int32_t>& uh,
                              const std::array<std::int32_t, TS_INTERNAL_HEADER>& ihead) {
    const std::string& bpath = job.span.path;
    const auto nuh = static_cast<std::int32_t>(uh.size());
    const RecordAreas areas{TS_INTERNAL_HEADER, data.nchead, nuh, data.count};
    const RecordStamp stamp{job.layout.isDouble ? TS_TYPE_DOUBLE : TS_TYPE_SINGLE, data.scheme,
                            job.layout.flags ? 1 : 0, job.span.values};
    const auto nb2 = static_cast<std::int32_t>(bpath.size());
    if (job.record.found)
        ZOWRIT(t, bpath, nb2, areas, stamp);
    else
        ZNWRIT(t, bpath, nb2, areas, stamp);
    if (T(t, KSTAT) != 0)
        return unableToStoreStatus(T(t, KSTAT), bpath);
    const int pw = wordsFor(nb2);
    auto iw = [&](int k) { return S().info[static_cast<std::size_t>(infoIndex(pw, k))]; };
    auto ih = ihead;
    bool ok = ZPTREC(t, ih.data(), TS_INTERNAL_HEADER, iw(INFO_IHEAD_ADDR), 0);
    if (ok && data.nchead > 0)
        ok = ZPTREC(t, work().header.data(), data.nchead, iw(INFO_CHEAD_ADDR), 0);
    if (ok && nuh > 0)
        ok = ZPTREC(t, const_cast<std::int32_t*>(uh.data()), nuh, iw(INFO_UHEAD_ADDR), 0);
    if (ok)
        ok = ZPTREC(t, const_cast<std::int32_t*>(data.words), data.count, iw(INFO_DATA_ADDR), 0);
    if (!ok || T(t, KSTAT) != 0)
        return unableToStoreStatus(T(t, KSTAT), bpath);
    logRecordWritten(t, bpath);
    return 0;
}

// Merges the run into the block in the work area and writes the block whole; 0 or a status.
std::int32_t rewriteBlock(std::int32_t* t, const BlockJob& job, std::int32_t& nextValue,
                          const std::array<std::int32_t, TS_INTERNAL_HEADER>& ihead,
                          std::int32_t& istat) {
    const std::int32_t nblock = job.span.values;
    const TsLayout lay{nblock, job.layout.isDouble, job.layout.flags, false};
    if (lay.words() > TS_WORK_WORDS) {
        insufficientMemory(nblock, job.span.path);
        return TS_NO_MEMORY;
    }
    if (const std::int32_t st = prepareBlock(t, job, lay); st != 0)
        return st;
    std::int32_t mstat = 0;
    ZMOVBK(job.request.run, job.where, job.layout, job.planSign, work().block.data(), nextValue,
           mstat);
    if (mstat != 0) {
        istat = mstat;
        if (mstat >= 10)
            return unableToStoreStatus(mstat, job.span.path);
    }
    EncodedBlock data;
    if (const std::int32_t st = encodeBlock(job, lay, data); st != 0)
        return st;
    toFileOrder(t, lay, data);
    std::vector<std::int32_t> uh;
    if (const std::int32_t st = userHeaderFor(t, job, uh); st != 0)
        return st;
    return writeBlockRecord(t, job, data, uh, ihead);
}

void writeProtected(std::string_view path) {
    msg(2,
        "(' -----KST---ZSRTSX:  Write Protection for Existing',' Record (no data written)',/,' "
        "Pathname: ',A)",
        {A(path)});
}

// The run's part of one block, stored; 0 or the status that ends the store.
std::int32_t storeBlock(std::int32_t* t, BlockJob& job, std::int32_t& nextValue,
                        const std::array<std::int32_t, TS_INTERNAL_HEADER>& ihead,
                        std::int32_t& istat) {
    const State& s = S();
    const StoredBlock& rec = job.record;
    const TsStore& r = job.request;
    const bool lqual = r.run.withFlags;
    // Write protection and flag protection leave an existing block untouched.
    if (rec.found && (s.protect || (rec.layout.flags && !lqual && s.qpro))) {
        writeProtected(job.span.path);
        skipBlock(job.where, nextValue);
        return 0;
    }
    if (rec.found && lqual && !rec.layout.flags)
        msg(3,
            "(' -----KST---ZSRTS: Caution:  Writing flags to an',' existing data set that does "
            "not have flags.',/,' Pathname: ',A)",
            {A(job.span.path)});
    if (rec.found && !lqual && rec.layout.flags)
        msg(3,
            "(' -----KST---ZSRTS: Caution:  Writing data without',' flags to an existing data "
            "set that has flags.',/,' Pathname: ',A)",
            {A(job.span.path)});
    const std::int32_t layoutWords =
        tsDataWords(job.span.values, job.layout.isDouble, job.layout.flags);
    const bool inPlace = rec.found && rec.scheme == 0 && job.coding.scheme == 0 &&
                         job.layout.flags == rec.layout.flags &&
                         job.layout.isDouble == rec.layout.isDouble &&
                         rec.nihead == TS_INTERNAL_HEADER &&
                         (r.userHeaderWords < 0 || r.userHeaderWords == rec.nuhead) &&
                         r.plan == 0 && !(s.qpro && rec.layout.flags) &&
                         rec.ndata == layoutWords && rec.logical == job.span.values;
    if (inPlace)
        return updateInPlace(t, job, nextValue, ihead);
    return rewriteBlock(t, job, nextValue, ihead, istat);
}

// Looks the block up and stores the run's part of it; 0 or the status that ends the store.
std::int32_t lookUpAndStore(std::int32_t* t, const TsStore& r, const StorePlan& plan,
                            const BlockSpan& span, std::int32_t& nextValue, std::int32_t& istat) {
    const State& s = S();
    const TsBlockMove where{plan.julian, plan.minutes, plan.interval, span.start, span.values,
                            r.nvals};
    const std::int32_t planSign = r.plan == 1 ? -1 : (r.plan == 4 ? -4 : 1);
    const bool bypass = plan.julian < span.start && plan.endJulian > span.next && r.plan == 0 &&
                        !s.qpro && !s.tolOn;
    if (bypass)
        msg(8, "(T10,'Bypass Read because time window spans entire block')");
    std::int32_t nhead = 0, ndata = 0, rstat = 0;
    ZRDINF(t, span.path, nhead, ndata, rstat);
    if (T(t, KSTAT) != 0)
        return unableToStoreStatus(T(t, KSTAT), span.path);
    const StoredBlock rec = storedBlock(span.path, rstat);
    // A damaged block is reported, not merged with the run: its values cannot be told apart
    // from foreign words.
    if (rec.found && (rec.type == TS_TYPE_SINGLE || rec.type == TS_TYPE_DOUBLE) &&
        !tsBlockCountsAgree(rec.logical, span.values, rec.scheme, rec.ndata, rec.layout.isDouble,
                            rec.layout.flags)) {
        ZERROR(t, ZERROR_DAMAGED, "ZSRTS", rec.logical, span.path, span.path);
        return unableToStoreStatus(T(t, KSTAT) != 0 ? T(t, KSTAT) : KST_DAMAGED, span.path);
    }
    TsBlockLayout layout;
    if (!blockLayout(rec, r.run, layout))
        return refuse(TS_STATUS_TYPE_MISMATCH,
                      "(/,' *****KST*** ZSRTS:  ERROR  - Attempting ',' to store',/,' a "
                      "different type of data set than',' what already exists.',/,' "
                      "Pathname: ',A,/)",
                      {A(span.path)});
    BlockJob full{r, plan, span, rec, layout, blockCoding(t, plan, rec, layout), where, bypass,
                  planSign};
    const std::array<std::int32_t, TS_INTERNAL_HEADER> ihead =
        internalHeader(plan.offset, r.units, r.type, T(t, KSWAP) != 0);
    return storeBlock(t, full, nextValue, ihead, istat);
}

// The blocks from the run's first to its last, under one lock.
void storeBlocks(std::int32_t* t, const TsStore& r, const StorePlan& plan,
                 std::int32_t& nextValue, std::int32_t& istat) {
    BlockCursor c;
    std::int32_t ly = 0, lm = 0, ld = 0, lbtype = 0;
    const std::int32_t version = T(t, KVERS);
    gen::ZBEGDT(plan.julian, plan.interval, c.y, c.m, c.d, c.type, version);
    gen::ZBEGDT(plan.endJulian, plan.interval, ly, lm, ld, lbtype, version);
    c.last = gen::IYMDJL(ly, lm, ld);
    c.julian = gen::IYMDJL(c.y, c.m, c.d);
    bool firstBlock = true;
    while (nextValue <= r.nvals && c.julian <= c.last) {
        if (!firstBlock)
            ZBDUMP(t, 2);
        firstBlock = false;
        BlockSpan span;
        std::int32_t st = blockSpan(plan, c, span);
        if (st == 0)
            st = lookUpAndStore(t, r, plan, span, nextValue, istat);
        if (st != 0) {
            istat = st;
            return;
        }
        c.y = span.ny, c.m = span.nm, c.d = span.nd;
        c.julian = span.nextJulian;
    }
}

} // namespace

void ZSRTSX(std::int32_t* ifltab, const TsStore& request, std::int32_t& istat) {
    TsStore r = request;
    r.run.isDouble = false;
    r.run.doubles = nullptr;
    ZSRTSI(ifltab, r, istat);
}

void ZSRTSX(std::int32_t* ifltab, const TsStore& request, const TsStart& start,
            std::int32_t& istat) {
    gStoreStart = &start;
    ZSRTSX(ifltab, request, istat);
    gStoreStart = nullptr;
}

void ZMOVBK(const TsRun& run, const TsBlockMove& where, TsBlockLayout block,
            std::int32_t planSign, std::int32_t* buffer, std::int32_t& nextValue,
            std::int32_t& istat) {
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
        istat = TS_BAD_POSITION;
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
    if (!run.isDouble && !block.isDouble && !block.flags && planSign != -1 && planSign != -4 &&
        !s.tolOn) {
        tsQuietCopy(run.values + (nextValue - 1), buffer + (pos - 1), count);
        nextValue += count;
        return;
    }
    // The file's words are only touched through the layout; the buffer is in host order.
    TsLayout lay{where.blockValues, block.isDouble, block.flags, false};
    const bool narrowBand = block.isDouble && !run.isDouble;
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t i = pos - 1 + k;           // block index
        const std::int32_t j = nextValue - 1 + k;     // run index
        const double nv = run.value(j);
        const double old = lay.value(buffer, i);
        if (planSign == -1 && !missingInBlock(old))
            continue;
        if (planSign == -4 && missingNew(nv, narrowBand))
            continue;
        const std::int32_t nf = run.flag(j);
        if (s.qpro && run.withFlags && block.flags && dc::ZTSTQP(lay.flag(buffer, i)) == 1 &&
            dc::ZTSTQP(nf) != 1)
            continue;
        bool equal = false;
        if (s.tolOn)
            equal = block.isDouble ? dc::leqnerd(old, nv, s.tolValue)
                                   : dc::LEQNER(static_cast<float>(old), static_cast<float>(nv),
                                                s.tolValue);
        if (!equal)
            lay.setValue(buffer, i, nv);
        lay.setFlag(buffer, i, nf);
    }
    nextValue += count;
}

void ZUPRTS(std::int32_t* ifltab, std::string_view blockPath, const TsBlockMove& where,
            const TsRun& run, TsBlockLayout record, std::int32_t nuhead,
            std::int32_t& nextValue, std::int32_t& istat) {
    std::int32_t* t = ifltab;
    const std::int32_t pos = blockPosition(where, nextValue);
    if (pos < 1) {
        msg(0,
            "(/,' ****ERROR - ZUPRTS:  Illegal starting date/time',/,' Julian date:',I8,'  "
            "Time:',I8,/)",
            {I(where.startJulian), I(where.startMinutes)});
        istat = TS_BAD_POSITION;
        return;
    }
    const bool recordDouble = record.isDouble, recordFlags = record.flags;
    const std::int32_t count =
        std::max(0, std::min(where.blockValues - pos + 1, where.nvals - nextValue + 1));
    const std::int32_t npath = static_cast<std::int32_t>(blockPath.size());
    const std::int32_t ndata = tsDataWords(where.blockValues, recordDouble, recordFlags);
    // Same lengths: the information block is updated in place (version, date, program); the
    // stamp must describe the record as it stays.
    const RecordStamp stamp{recordDouble ? TS_TYPE_DOUBLE : TS_TYPE_SINGLE, 0,
                            recordFlags ? 1 : 0, where.blockValues};
    ZOWRIT(t, blockPath, npath, RecordAreas{TS_INTERNAL_HEADER, 0, nuhead, ndata}, stamp);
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
        const double nv = run.value(j);
        const std::int32_t nf = run.flag(j);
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

void ZSRTPA(std::int32_t* ifltab, const TsStore& request, const float* values,
            std::int32_t& istat) {
    const std::string_view cpath = request.path, cunits = request.units, ctype = request.type;
    const std::int32_t nvals = request.nvals, nuhead = request.userHeaderWords;
    const std::int32_t iplan = request.plan;
    const std::int32_t* iuhead = request.userHeader;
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
    const std::string path = plat::text::stripTrailing(cpath, ' ');
    RecordWrite w;
    w.path = path;
    w.internalHeader = full.data();
    w.userHeader = uh.data();
    w.data = data.data();
    w.areas = {5, 0, nuh, nvals};
    w.stamp = RecordStamp{TS_TYPE_PATTERN, 0, S().quality, -1};
    w.plan = iplan;
    istat = writeRecord(t, w).status;
}

void ZSRTSI(std::int32_t* ifltab, const TsStore& r, std::int32_t& istat) {
    std::int32_t* t = ifltab;
    istat = 0;
    std::int32_t nextValue = 1;
    if (msgOn(7)) {
        std::string ignored;
        std::int32_t unit = 0;
        ZINQIR(t, "UNIT", ignored, unit);
        msg(7, "(T10,'----- Enter ZSRTS for unit',I3,' -----',/,T10,'      IPLAN: ',I4)",
            {I(unit), I(r.plan)});
    }
    StorePlan plan;
    bool locked = false;
    istat = checkStore(t, r, plan);
    if (istat == 0 && plan.pattern) {
        std::vector<float> single;
        const float* v = r.run.values;
        if (r.run.isDouble) {
            single.assign(r.run.doubles, r.run.doubles + r.nvals);
            v = single.data();
        }
        ZSRTPA(t, r, v, istat);
    } else if (istat == 0) {
        ZMULTU(t, true, true);
        locked = true;
        // A locked update: the look-ups renew the entries of deleted blocks and never give
        // the lock up in the middle of the store.
        S().lockedUpdate = true;
        // A store refused part of the way because the file cannot growTo leaves the file as
        // it was: none of its blocks stays. Being able to undo costs copies of what the store
        // changes, so it is prepared only where the file could reach its largest address
        // during the store: its values (three words each at most: doubles with flags) and a
        // generous allowance for the blocks' headers and bins.
        std::optional<UpdateUndo> undo;
        if (static_cast<std::int64_t>(P(t, FNXFRE)) + 3LL * r.nvals + (1LL << 24) >=
            static_cast<std::int64_t>(INT32_MAX) - WPR)
            undo.emplace(t);
        storeBlocks(t, r, plan, nextValue, istat);
        if (undo && istat == KST_FILE_FULL && undo->rollBack())
            nextValue = 1;
        if (undo)
            undo->finish();
    }
    endStore(t, locked);
    // The update's records go to the disk when the lock is given up: a failure there is the
    // store's failure.
    if (locked && istat == 0 && T(t, KSTAT) != 0) {
        istat = T(t, KSTAT);
        unableToStore(istat, plan.path);
    }
    // A file that cannot growTo refuses the record, nothing else: it stays open for the rest.
    if (t != nullptr && istat == KST_FILE_FULL && T(t, KSTAT) == KST_FILE_FULL)
        T(t, KSTAT) = 0;
    if (istat >= 10)
        msg(7, "(T10,'----- Exit ZSRTS, Error return; Status:',I4)", {I(istat)});
    msg(7, "(T10,'----- Exit ZSRTS, Number of data values ','stored:',I7,',  Status:',I4,/)",
        {I(nextValue - 1), I(istat)});
}

} // namespace qor::kst
