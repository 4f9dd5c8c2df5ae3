// Irregular-interval time series: block records of (time, value[, flag]) elements by calendar
// block.
#include "QorLib42/KST/KstIrregular.h"

#include "QorLib42/DC/Bits.h"
#include "QorLib42/GEN/Dates.h"
#include "QorLib42/GEN/Intervals.h"
#include "QorLib42/KST/KstInternal.h"
#include "QorLib42/KST/KstRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

namespace qor::kst {
using namespace detail;

namespace {

// Record type codes: a write stamps one of these by the caller's precision, and a read refuses any
// record whose info type word matches neither.
constexpr std::int32_t TYPE_SINGLE = 110;
constexpr std::int32_t TYPE_DOUBLE = 115;
// Words of internal header read back when a block is read for a store; retrieval reads only
// READ_HEADER_CAPACITY words and cuts that to what the record holds.
constexpr std::int32_t STORE_HEADER_CAPACITY = 300;
constexpr std::int32_t READ_HEADER_CAPACITY = 20;
// The search for the element before or after a window gives up after this many blocks, so
// that a series with nothing on that side does not walk the calendar for ever.
constexpr int NEIGHBOUR_SEARCH_BLOCKS = 1000;

// Widened to 64 bits so day times 1440 cannot overflow; day 10 minute 1440 gives 15840, the same
// instant as day 11 minute 0.
std::int64_t absMinutes(std::int32_t julian, std::int64_t minutes) {
    return static_cast<std::int64_t>(julian) * 1440 + minutes;
}

// Day of an absolute time, midnight belonging to the day before (minutes 1..1440).
std::int32_t dayOf(std::int64_t abs) {
    // Floor division of abs - 1, so an instant on a day boundary counts as minute 1440 of the
    // earlier day: abs 1440 gives day 0 and abs 1441 gives day 1.
    std::int64_t q = (abs - 1) / 1440;
    // C++ division truncates toward zero, so a negative remainder steps the quotient down: abs 0
    // gives (-1)/1440 = 0, remainder -1, so day -1.
    if ((abs - 1) % 1440 < 0)
        --q;
    return static_cast<std::int32_t>(q);
}

// Always 1..1440 because dayOf floors from abs - 1: abs 1440 gives 1440 and abs 1441 gives 1.
std::int32_t minutesOf(std::int64_t abs) {
    return static_cast<std::int32_t>(abs - static_cast<std::int64_t>(dayOf(abs)) * 1440);
}

// JULDAT fills a 20-blank buffer with style 104 and reports the length used; the text is cut to
// that length, and a negative length gives an empty string.
std::string dateText(std::int32_t julian) {
    std::string text(20, ' ');
    std::int32_t length = 0;
    gen::JULDAT(julian, 104, text, length);
    // A negative length is clamped to 0 before the size_t cast, so it gives an empty string
    // instead of a huge substr count.
    return text.substr(0, static_cast<std::size_t>(std::max<std::int32_t>(length, 0)));
}

// Four characters of hours and minutes written in place by M2IHM.
std::string timeText(std::int32_t minutes) {
    std::string text(4, ' ');
    gen::M2IHM(minutes, text);
    return text;
}

// NaN and any value within float range are cast directly; anything larger becomes infinity of the
// same sign, where a plain cast would be undefined behaviour.
float narrow(double d) {
    if (std::isnan(d) || std::fabs(d) <= std::numeric_limits<float>::max())
        return static_cast<float>(d);
    return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

// With no table there is no KSTAT word to report, so a null pointer gives KST_BAD_ADDRESS.
std::int32_t statusAfterNotOpen(std::int32_t *ifltab) {
    return ifltab ? T(ifltab, KSTAT) : KST_BAD_ADDRESS;
}

// The word of the current information block at position n + k.
std::int32_t currentInfoWord(int k) {
    // Reads the info block held in the shared State, not the record just passed in. Any word it
    // cannot reach reads as 0, and 0 matches neither type code nor a nonzero quality flag.
    const State &s = S();
    if (!s.infoValid || s.info.size() < 3)
        return 0;
    // The position comes from infoIndex with a width taken from info[2]; an index past the stored
    // words still reads as 0.
    const auto idx = static_cast<std::size_t>(infoIndex(wordsFor(s.info[2]), k));
    return idx < s.info.size() ? s.info[idx] : 0;
}

// Element shape: the time in word 0, the value from word 1 (one word single, two double), and when
// flags is set a flag in the last word.
struct Layout {
    bool dbl = false;
    bool flags = false;
    std::int32_t words() const { return irregularElementWords(dbl, flags); }
};

// Rewrites count elements from one layout to another: precision by ZIRDBL, new flag words 0.
std::vector<std::int32_t> convertElements(const std::int32_t *data, std::int32_t count, Layout from,
                                          Layout to) {
    // The output starts zeroed, so a flag word the source lacks stays 0 unless copied.
    std::vector<std::int32_t> out(static_cast<std::size_t>(count) * to.words(), 0);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t *src = data + static_cast<std::ptrdiff_t>(i) * from.words();
        std::int32_t *dst = out.data() + static_cast<std::ptrdiff_t>(i) * to.words();
        dst[0] = src[0];
        // Same precision copies the raw value words; otherwise ZIRDBL widens a float into two
        // words when the target is double, or narrows a double.
        if (from.dbl == to.dbl) {
            dst[1] = src[1];
            if (to.dbl)
                dst[2] = src[2];
        } else {
            ZIRDBL(src + 1, dst + 1, to.dbl ? 1 : 0);
        }
        // A flag survives only when both layouts have one. A target without flags simply loses the
        // source flag.
        if (to.flags)
            dst[to.words() - 1] = from.flags ? src[from.words() - 1] : 0;
    }
    return out;
}

// In a file of the other byte order the record layer reverses every word, so the two words of
// a double come back exchanged: they are put back in place after reading and exchanged again
// before writing, so that the file holds the double as its own machine lays it down.
void exchangeDoubleHalves(std::int32_t *data, std::int32_t count, Layout layout) {
    // Single-precision values fill one word and are left as they are.
    if (!layout.dbl)
        return;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t *slot = data + static_cast<std::ptrdiff_t>(i) * layout.words();
        std::swap(slot[1], slot[2]);
    }
}

// The pathname's parts when it names an irregular series, with the block that holds a day.
struct IrregularPath : gen::IrregularBlock {
    // The six pathname parts as split, kept so block pathnames can be rebuilt with a new D part.
    std::string a, b, c, d, e, f;
};

// Fails without a leading slash or when ZUFPN reports a nonzero status. Otherwise ZIRBEG, given
// the first 400 table words, the day and the upper-cased E part, fills the block fields used
// later. These include block type, start year/month/day, minimum size and increment.
bool splitIrregular(std::int32_t *ifltab, std::string_view path, std::int32_t julian,
                    IrregularPath &p) {
    if (path.empty() || path[0] != '/')
        return false;
    PathnameParts split;
    std::int32_t status = 0;
    ZUFPN(path, static_cast<std::int32_t>(path.size()), split, status);
    if (status != 0)
        return false;
    // Each part's text is exactly its length.
    auto &[a, b, c, d, e, f] = split.text;
    p.a = std::move(a), p.b = std::move(b), p.c = std::move(c);
    p.d = std::move(d), p.e = std::move(e), p.f = std::move(f);
    // The day chosen here decides which block's start date lands in year, month and day. Store
    // passes the first element's day; retrieval passes the window start's day.
    gen::ZIRBEG(std::span<const std::int32_t>(ifltab, 400), julian, upper(p.e), p);
    // A block type of 0 or below means the E part did not name an irregular interval.
    return p.blockType > 0;
}

// The same pathname with the D part replaced by the block start date, cut to the length ZPATH
// reports.
std::string blockPathname(const IrregularPath &p, std::int32_t blockStart) {
    std::string path;
    std::int32_t npath = 0;
    const std::string date = dateText(blockStart);
    ZPATH({p.a, p.b, p.c, date, p.e, p.f}, path, npath);
    return path.substr(0, static_cast<std::size_t>(std::max(npath, 0)));
}

// Block size for a number of elements, kept within what the block buffer can read back.
std::int32_t blockSize(std::int32_t count, std::int32_t minSize, std::int32_t increment,
                       std::int32_t elementWords) {
    // Sizes grow in whole increments strictly past count. For count 250, minimum 100 and increment
    // 50: 100 + 50 * (150/50 + 1) = 300 slots, leaving room for later inserts.
    std::int32_t size = std::max(minSize, 1);
    if (count > size) {
        const std::int32_t inc = std::max(increment, 1);
        size = size + inc * ((count - size) / inc + 1);
    }
    // Capped at the elements the buffer holds, but never below count. The store has already
    // refused a count over the buffer.
    return std::max(count, std::min(size, IRR_BUFFER_WORDS / elementWords));
}

// One block record as read for retrieval, in the caller's precision.
struct Block {
    // Values are in the caller's precision while the flag word is kept as the record stored it.
    // Missing blocks have found false and no elements.
    bool found = false;
    std::int32_t start = 0; // julian day of the block start
    Layout layout;
    std::int32_t count = 0;
    std::vector<std::int32_t> header;
    std::vector<std::int32_t> data;
    // Minutes relative to the block's start day, as stored in word 0 of the element.
    std::int32_t time(std::int32_t i) const {
        return data[static_cast<std::size_t>(i) * layout.words()];
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Element helpers

bool ZIRCPY(std::int32_t *slot, std::int32_t &time, const IrrElements &caller, std::int32_t index,
            bool lqelem, std::int32_t direction) {
    // Index is 1-based into the caller's arrays. Direction 1 moves caller to slot and only reads
    // the caller arrays; any other direction moves slot to caller.
    double *dvalues = caller.doubles;
    float *values = caller.values;
    std::int32_t *jqual = caller.flags;
    const bool ldouble = caller.isDouble, lqual = caller.withFlags;
    const std::int32_t flagPos = irregularElementWords(ldouble, lqelem) - 1;
    const auto i = static_cast<std::size_t>(index - 1);
    if (direction == 1) {
        // When protection is on and both sides carry flags, a slot whose flag ZTSTQP reports is
        // not overwritten by an element whose flag it does not report. False tells the caller the
        // old element stayed.
        if (S().qpro && lqual && lqelem && dc::ZTSTQP(slot[flagPos]) != 0 &&
            dc::ZTSTQP(jqual[i]) == 0)
            return false;
        // Values are copied as raw bits, one word for float and two for double, so the slot must
        // already be in the caller's precision.
        slot[0] = time;
        if (ldouble)
            std::memcpy(&slot[1], &dvalues[i], sizeof(double));
        else
            std::memcpy(&slot[1], &values[i], sizeof(float));
        // A slot with a flag word gets 0 when the caller supplies no flags.
        if (lqelem)
            slot[flagPos] = lqual ? jqual[i] : 0;
        return true;
    }
    // Reading back, the element's relative time is returned through time.
    time = slot[0];
    if (ldouble)
        std::memcpy(&dvalues[i], &slot[1], sizeof(double));
    else
        std::memcpy(&values[i], &slot[1], sizeof(float));
    // Caller flags read as 0 for an element stored without a flag word.
    if (lqual)
        jqual[i] = lqelem ? slot[flagPos] : 0;
    return true;
}

bool zircpyCompare(const float *values, const double *dvalues, std::int32_t index, bool ldouble,
                   float constant) {
    // Index is 1-based; a double is compared with the constant widened, so the test is exact
    // equality.
    const auto i = static_cast<std::size_t>(index - 1);
    return ldouble ? dvalues[i] == static_cast<double>(constant) : values[i] == constant;
}

void ZIRDOW(std::int32_t first, std::int32_t last, std::int32_t shift, std::int32_t elementWords,
            std::int32_t *data) {
    // Does nothing for an empty range, a zero shift, or a destination before element 1. The caller
    // must have room up to element last + shift.
    if (first > last || shift == 0 || first + shift < 1)
        return;
    // memmove copies overlapping ranges as a move from the far end would.
    std::memmove(data + static_cast<std::ptrdiff_t>(first - 1 + shift) * elementWords,
                 data + static_cast<std::ptrdiff_t>(first - 1) * elementWords,
                 static_cast<std::size_t>(last - first + 1) * elementWords * sizeof(std::int32_t));
}

// Through memcpy, so the words are never read through a float or double pointer. Direction 1
// widens a float into two words; any other direction narrows through narrow.
void ZIRDBL(const std::int32_t *value, std::int32_t *result, std::int32_t direction) {
    if (direction == 1) {
        float f = 0.0f;
        std::memcpy(&f, value, sizeof f);
        const double d = f;
        std::memcpy(result, &d, sizeof d);
    } else {
        double d = 0.0;
        std::memcpy(&d, value, sizeof d);
        const float f = narrow(d);
        std::memcpy(result, &f, sizeof f);
    }
}

// ---------------------------------------------------------------------------------------------
// Store

void ZSITSX(std::int32_t *ifltab, const IrrStore &request, std::int32_t &istat) {
    // The single-precision entry: the request is copied with double data turned off, then stored
    // like any other.
    IrrStore r = request;
    r.run.isDouble = false;
    r.run.doubles = nullptr;
    ZSITSI(ifltab, r, istat);
}

namespace {

// One store, checked, with the calendar blocks it touches.
struct IrrStoreJob {
    // Borrows the table, the request and the caller's status; istat set through storeError reaches
    // the caller directly.
    std::int32_t *t;
    const IrrStore &r;
    std::string_view path;
    IrregularPath parts;
    // These bound the replace span and the blocks visited, and are taken from the first and last
    // elements even when those are marks.
    std::int64_t firstAbs = 0, lastAbs = 0; // absolute minutes of the first and last element
    bool replace = false;
    std::int32_t &istat;

    // Element i is 0-based. Base day 100 with time 1500 gives 100*1440 + 1500 = 145500.
    std::int64_t absOf(std::int32_t i) const { return absMinutes(r.baseDay, r.times[i]); }
    // A -902 at either end only marks where the data begin or end.
    bool isMark(std::int32_t i) const {
        // A mark is never stored as an element, but its time still widens the span that a replace
        // clears.
        return (i == 0 || i == r.nvalue - 1) &&
               zircpyCompare(r.run.values, r.run.doubles, i + 1, r.run.isDouble, IRR_MARK);
    }
    // Logs the block's pathname with the status and passes the status to the caller.
    void storeError(std::string_view blockPath, std::int32_t status) {
        msg(1,
            "(/,' *****KST*** ZSITS:  ERROR  - UNABLE TO ',' STORE DATA',/,' Status: ',I8,/,' "
            "Pathname: ',A,/)",
            {I(status), A(blockPath)});
        istat = status;
    }
};

// Only at message level 9 and with data; at most the first 25 elements are listed.
void logStoreEntry(const IrrStore &r, std::string_view path) {
    if (r.nvalue < 1 || S().mlevel < 9)
        return;
    const std::int64_t a0 = absMinutes(r.baseDay, r.times[0]);
    const std::int64_t a1 = absMinutes(r.baseDay, r.times[r.nvalue - 1]);
    msg(9,
        "(T10,'----- ENTERING ZSITS-----',/,T5,'Starting date and time: ',3X,2I8,2X,A,/,T5,"
        "'Ending date and time:   ',3X,2I8,2X,A,/,T5,'Pathname: ',A)",
        {I(dayOf(a0)), I(minutesOf(a0)), A(dateText(dayOf(a0))), I(dayOf(a1)), I(minutesOf(a1)),
         A(dateText(dayOf(a1))), A(path)});
    msg(9, "(T5,'BUFF DIM:',I5,'  NUMBER OF DATA:',I6,',  INFLAG:',I4)",
        {I(IRR_BUFFER_WORDS), I(r.nvalue), I(r.inflag)});
    for (std::int32_t i = 0; i < std::min(r.nvalue, 25); ++i)
        msg(9, "(' Element',I4,',  Time:',I8,',  Value:',F10.1)",
            {I(i + 1), I(r.times[i]), F(r.run.value(i))});
}

// The checks of a store before the file is touched; 0 or the status of the refusal.
std::int32_t checkIrregularStore(std::int32_t *ifltab, const IrrStore &r, std::string_view path) {
    // Checks run in this order: the table open, at least one value, then times strictly ascending.
    if (!tableOpen(ifltab)) {
        ZERROR(ifltab, ZERROR_NOT_OPEN, "ZSITS", 0, path, "");
        return statusAfterNotOpen(ifltab);
    }
    if (r.nvalue < 1)
        return IRR_NO_DATA;
    for (std::int32_t i = 1; i < r.nvalue; ++i) {
        // Equal times also fail, so each new element has its own minute. The merge relies on this.
        if (r.times[i] > r.times[i - 1])
            continue;
        msg(0,
            "(' -----KST*** ZSITS:  Error - Times are not Ascending:',/,' Pathname: ',A,/,' "
            "Relative Times: ',2I10)",
            {A(path), I(r.times[i - 1]), I(r.times[i])});
        const std::int64_t a0 = absMinutes(r.baseDay, r.times[i - 1]);
        const std::int64_t a1 = absMinutes(r.baseDay, r.times[i]);
        msg(0,
            "(2(' Element',I4,', Value:',F8.3,' Time offset',I6,',  has a date of ',A,', and "
            "time ',A,/))",
            {I(i), F(r.run.value(i - 1)), I(r.times[i - 1]), A(dateText(dayOf(a0))),
             A(timeText(minutesOf(a0))), I(i + 1), F(r.run.value(i)), I(r.times[i]),
             A(dateText(dayOf(a1))), A(timeText(minutesOf(a1)))});
        return IRR_NOT_ASCENDING;
    }
    return 0;
}

// One calendar block of the store and the caller's elements k0..k1-1 that fall into it.
struct IrrBlock {
    // k0..k1 is a half-open range of 0-based caller indices; an empty range with replace still
    // rewrites the block.
    std::string path;
    std::int32_t start = 0, next = 0; // julian days of this block's and the next one's start
    // elems holds count elements in layout; found tells whether the record existed, which decides
    // whether its user header can be kept.
    std::int32_t k0 = 0, k1 = 0;
    bool found = false;
    Layout layout;
    std::vector<std::int32_t> elems;
    std::int32_t count = 0;      // elements in elems
    std::int32_t storedUser = 0; // words of the record's user header
};

// How reading a block for the store ends.
enum class BlockRead { Merge, Skip, Fail };

// The block's existing elements, in the layout the store writes; a bypassed block (the new
// elements replace its whole span) is only looked up for its user header.
BlockRead readStoredBlock(IrrStoreJob &job, IrrBlock &b) {
    // Returns Merge to go on (also for a missing record), Skip to leave a protected record
    // untouched, and Fail with istat set.
    const State &s = S();
    const IrrStore &r = job.r;
    // Dropped when replacing without protection and the new span runs from before this block's
    // start through past its end. The replace would then drop every old element, so the data need
    // not be read.
    const bool bypass =
        job.replace && !s.qpro && dayOf(job.firstAbs) < b.start && dayOf(job.lastAbs) >= b.next;
    b.layout = Layout{r.run.isDouble, r.run.withFlags};
    if (bypass) {
        // A negative user header size asks to keep the stored one, so only then is the record
        // looked up, for its size.
        if (r.userHeaderWords < 0) {
            std::int32_t nh = 0, nd = 0, st = 0;
            ZRDINF(job.t, b.path, nh, nd, st);
            b.found = st == 0;
            b.storedUser = b.found ? nh : 0;
        }
        return BlockRead::Merge;
    }
    // Read fresh on each call, so an empty or missing record leaves no elements from an earlier
    // block.
    std::vector<std::int32_t> header(STORE_HEADER_CAPACITY, 0);
    std::vector<std::int32_t> data(IRR_BUFFER_WORDS, 0);
    RecordReadResult read;
    ZREADX(job.t, b.path,
           {.internalHeader = {header.data(), STORE_HEADER_CAPACITY},
            .compressionHeader = {},
            .userHeader = {},
            .data = {data.data(), IRR_BUFFER_WORDS},
            .plan = 2},
           read);
    b.storedUser = read.stored.nuhead;
    const std::int32_t ndata = read.stored.ndata;
    b.found = read.found;
    // Checked before found, so a failed read ends the store even if the record was located.
    if (T(job.t, KSTAT) != 0) {
        job.storeError(b.path, T(job.t, KSTAT));
        return BlockRead::Fail;
    }
    // A record larger than the buffer cannot be merged without losing elements, so the store
    // stops.
    if (b.found && ndata > IRR_BUFFER_WORDS) {
        msg(0,
            "(/,' ***** ERROR - ZSITS;  The Buffer Array is not',' Large Enough to Read "
            "Record',/,' Record: ',A,/,' Buffer Size Required:',I6,'  Size Provided',I6,/)",
            {A(b.path), I(ndata), I(IRR_BUFFER_WORDS)});
        job.istat = IRR_BUFFER;
        return BlockRead::Fail;
    }
    if (!b.found)
        return BlockRead::Merge;
    // Type and quality come from the info block that the read just left in State.
    const std::int32_t type = currentInfoWord(INFO_TYPE);
    if (type != TYPE_SINGLE && type != TYPE_DOUBLE) {
        msg(1,
            "(/,' *****KST*** ZRITS:  ERROR  - The Data is not',' Irregular-Interval "
            "Time Series',/,' Pathname: ',A,/,' Data Type:',I5,/)",
            {A(b.path), I(type)});
        job.istat = IRR_NOT_IRREGULAR;
        return BlockRead::Fail;
    }
    const Layout old{type == TYPE_DOUBLE, currentInfoWord(INFO_QUAL) != 0};
    // The header's count is trusted only as far as whole elements fit in the words read. Header 40
    // with 90 words of 3-word elements gives 30.
    b.count = std::clamp(header[1], 0, std::max(ndata, 0) / old.words());
    // Words come back exchanged from a file of the other byte order, and are put right before
    // conversion.
    if (T(job.t, KSWAP) != 0)
        exchangeDoubleHalves(data.data(), b.count, old);
    msg(9, "(' RECORD READ; NPAIRS, IBSIZE = ',2I8)", {I(b.count), I(header[0])});
    // With flags onto a record without them, the block takes the caller's layout, so old elements
    // gain flag 0.
    if (r.run.withFlags && !old.flags) {
        msg(3,
            "(' -----KST---ZSITS: Caution:  Writing flags to an',' existing data set "
            "that does not have flags.',/,' Pathname: ',A)",
            {A(b.path)});
    } else if (!r.run.withFlags && old.flags) {
        // Under protection a record with flags is never rewritten without them; the block is
        // skipped with no status.
        if (s.qpro) {
            msg(2,
                "(' -----KST---ZSRTSX:  Write Protection for',' Existing Record (no "
                "data written)',/,' Cannot write data without flags to an existing',"
                "' data set that has flags.',/,' Pathname: ',A)",
                {A(b.path)});
            return BlockRead::Skip;
        }
        msg(3,
            "(' -----KST---ZSITS: Caution:  Writing data without',' flags to an "
            "existing data set that has flags.',/,' Pathname: ',A)",
            {A(b.path)});
        // Otherwise the flag words are kept, so old flags survive and new elements get flag 0.
        b.layout.flags = true;
    }
    // From here the elements are in the precision and flag layout the record will be written with.
    b.elems = convertElements(data.data(), b.count, old, b.layout);
    return BlockRead::Merge;
}

// The new elements merged into the block in time order (equal times replace, others insert);
// with replace, old elements within the span of the new data go first, except protected ones.
// Returns the number of elements stored.
std::int32_t mergeElements(const IrrStoreJob &job, IrrBlock &b) {
    // Old and new elements are both ascending, so one forward pass places every new one. Example:
    // old 60, 180 and new 120, 180 give 60, 120, 180, with the 180 replaced.
    const IrrStore &r = job.r;
    const std::int32_t ew = b.layout.words();
    auto slot = [&](std::int32_t i) {
        return b.elems.data() + static_cast<std::ptrdiff_t>(i) * ew;
    };
    auto timeAt = [&](std::int32_t i) { return slot(i)[0]; };
    // True only when protection is on and both the caller and the block have flags.
    const bool protectFlags = S().qpro && r.run.withFlags && b.layout.flags;
    std::int32_t stored = 0;
    // Room is made for every non-mark element as if each were an insert; resize fills the new
    // slots with zeros.
    for (std::int32_t k = b.k0; k < b.k1; ++k)
        if (!job.isMark(k))
            ++stored;
    b.elems.resize(static_cast<std::size_t>(b.count + stored) * ew, 0);
    const std::int64_t blockAbs = absMinutes(b.start, 0);
    if (job.replace) {
        // lo and hi are the span in minutes relative to this block's start. With lo negative or hi
        // past the block, the span clears the whole block.
        const std::int64_t lo = job.firstAbs - blockAbs, hi = job.lastAbs - blockAbs;
        std::int32_t kept = 0;
        // Survivors are packed toward the front in their order. Elements outside the span are
        // kept, and so are protected ones inside it.
        for (std::int32_t i = 0; i < b.count; ++i) {
            const bool inSpan = timeAt(i) >= lo && timeAt(i) <= hi;
            if (inSpan && !(protectFlags && dc::ZTSTQP(slot(i)[ew - 1]) != 0))
                continue;
            if (kept != i)
                std::memmove(slot(kept), slot(i),
                             static_cast<std::size_t>(ew) * sizeof(std::int32_t));
            ++kept;
        }
        b.count = kept;
    }
    std::int32_t p = 0;
    for (std::int32_t k = b.k0; k < b.k1; ++k) {
        if (job.isMark(k))
            continue;
        // Fits in 32 bits since the element falls within this block's range.
        std::int32_t rel = static_cast<std::int32_t>(job.absOf(k) - blockAbs);
        // p never moves back, because the caller's times ascend strictly.
        while (p < b.count && timeAt(p) < rel)
            ++p;
        if (p >= b.count || timeAt(p) != rel) {
            // Elements at p and after move up one to open slot p; room exists because of the
            // resize above.
            ZIRDOW(p + 1, b.count, 1, ew, b.elems.data());
            // Zeroed so the new slot's flag reads as not protected when ZIRCPY tests it.
            std::fill(slot(p), slot(p) + ew, 0);
            ++b.count;
        }
        // ZIRCPY takes non-const pointers, but direction 1 only reads the caller arrays.
        const IrrElements caller{
            const_cast<double *>(r.run.doubles), const_cast<float *>(r.run.values),
            const_cast<std::int32_t *>(r.run.flags), r.run.isDouble, r.run.withFlags};
        // The result is not checked: a protected old element at an equal time stays as it was.
        ZIRCPY(slot(p), rel, caller, k + 1, b.layout.flags, 1);
        ++p;
    }
    return stored;
}

// Writes the merged block as one record; false when the store ends here (status set).
bool writeIrregularBlock(IrrStoreJob &job, IrrBlock &b) {
    const IrrStore &r = job.r;
    const State &s = S();
    const std::int32_t ew = b.layout.words();
    // The product is taken in 64 bits, and a block over the buffer is refused before anything is
    // written.
    if (static_cast<std::int64_t>(b.count) * ew > IRR_BUFFER_WORDS) {
        msg(1,
            "(/,' ***** ERROR - ZSITS;  Buffer size not large enough',' to store this amount "
            "of data *****',/,' Pathname: ',A,/,' Buffer Size:',I6,/)",
            {A(b.path), I(IRR_BUFFER_WORDS)});
        job.istat = IRR_BUFFER;
        return false;
    }
    // The record gets spare zero slots beyond count, sized by the path's minimum and increment.
    const std::int32_t size = blockSize(b.count, job.parts.minBlockSize, job.parts.blockIncrement, ew);
    msg(9, "(T5,'NUMBER OF PAIRS THIS RECORD = ',I5,' BLOCK SIZE =',I5)", {I(b.count), I(size)});
    b.elems.resize(static_cast<std::size_t>(size) * ew, 0);
    // Compaction during a replace can leave old words past count, so the whole tail is zeroed, not
    // just the part resize added.
    std::fill(b.elems.begin() + static_cast<std::ptrdiff_t>(b.count) * ew, b.elems.end(), 0);

    const bool swap = T(job.t, KSWAP) != 0;
    std::vector<std::int32_t> header(IRR_HEADER_WORDS, 0);
    // Internal header: block size, element count, block start day, and the last element's relative
    // time (0 when empty). Units, type and zone text are packed from character positions 21, 29
    // and 41, with the zone number in word 9.
    header[0] = size;
    header[1] = b.count;
    header[2] = b.start;
    header[3] = b.count > 0 ? b.elems[static_cast<std::size_t>(b.count - 1) * ew] : 0;
    packChars(header.data(), 21, fixedText(r.units, 8), swap);
    packChars(header.data(), 29, fixedText(r.type, 8), swap);
    header[9] = s.zoneNumber;
    packChars(header.data(), 41, fixedText(s.zoneText, 12), swap);

    RecordWrite w;
    std::vector<std::int32_t> user;
    if (r.userHeaderWords >= 0) {
        if (r.userHeader != nullptr)
            user.assign(r.userHeader, r.userHeader + r.userHeaderWords);
    } else if (b.found && b.storedUser > 0) {
        // Keeping a stored user header passes a zeroed buffer of its size with keepUserHeader set,
        // and no user words in the write areas.
        user.assign(static_cast<std::size_t>(b.storedUser), 0);
        w.keepUserHeader = b.storedUser;
    }
    // Exchanged last, since the elements are not read again after this.
    if (swap)
        exchangeDoubleHalves(b.elems.data(), b.count, b.layout);
    w.path = b.path;
    w.internalHeader = header.data();
    w.userHeader = user.data();
    w.data = b.elems.data();
    // The data area is the full block size in elements times their width, zero slots included.
    w.areas = {IRR_HEADER_WORDS, 0,
               w.keepUserHeader > 0 ? 0 : static_cast<std::int32_t>(user.size()), size * ew};
    // The type follows the caller's precision, which the elements were converted to. The quality
    // word is 1 for a block with flags, else the shared quality setting.
    w.stamp = RecordStamp{r.run.isDouble ? TYPE_DOUBLE : TYPE_SINGLE, 0,
                          b.layout.flags ? 1 : s.quality, -1};
    const RecordWriteResult written = writeRecord(job.t, w);
    if (written.status != 0) {
        job.storeError(b.path, written.status);
        return false;
    }
    return true;
}

// The work of one store, so that every way out clears the one-store settings alike.
void storeIrregular(std::int32_t *ifltab, const IrrStore &r, std::string_view path,
                    std::int32_t &istat, std::int32_t &written) {
    // The entry log comes first so it shows even when the checks refuse the store.
    logStoreEntry(r, path);
    istat = checkIrregularStore(ifltab, r, path);
    if (istat != 0)
        return;
    // inflag 1 selects replace; any other value only merges.
    IrrStoreJob job{ifltab, r, path, {}, 0, 0, r.inflag == 1, istat};
    job.firstAbs = job.absOf(0);
    job.lastAbs = job.absOf(r.nvalue - 1);
    // A pathname that is not an irregular series, or whose block pathnames would pass the limit.
    const auto badPath = [&] {
        msg(0,
            "(' -----KST*** ZSITS:  Error - Unable to ',' Recognize Pathname as Irregular "
            "Time-Series',/,' Pathname: ',A)",
            {A(path)});
        istat = IRR_BAD_PATH;
    };
    // Split using the first element's day, so the parts' year, month and day are the start of the
    // block that holds it.
    if (!splitIrregular(ifltab, path, dayOf(job.firstAbs), job.parts)) {
        badPath();
        return;
    }
    const std::int32_t lastDay = dayOf(job.lastAbs);
    std::int32_t year = job.parts.year, month = job.parts.month, day = job.parts.day;
    // From here blockStart only moves forward by ZINCBK.
    std::int32_t blockStart = gen::IYMDJL(year, month, day);
    std::int32_t next = 0; // index of the first element not yet placed
    // Blocks are visited until one starts after the last element's day.
    while (blockStart <= lastDay) {
        IrrBlock b;
        b.start = blockStart;
        b.next = blockStart;
        // next becomes the following block's start day, and year/month/day advance with it.
        gen::ZINCBK(job.parts.blockType, b.next, year, month, day);
        b.path = blockPathname(job.parts, blockStart);
        // A block pathname cut to the limit could name another series' block: refused
        // before anything is written.
        const std::int64_t full = pathnameLength({job.parts.a, job.parts.b, job.parts.c,
                                                  dateText(blockStart), job.parts.e, job.parts.f});
        // The uncut length is compared, because a cut pathname could name another series' block.
        // Blocks already written stay written.
        if (full > S().maxPath) {
            badPath();
            return;
        }
        const std::int64_t nextAbs = absMinutes(b.next, 0);
        b.k0 = next;
        b.k1 = b.k0;
        // Elements up to and including the next block's start instant belong here, matching dayOf:
        // minute 0 of next is minute 1440 of this block's last day.
        while (b.k1 < r.nvalue && job.absOf(b.k1) <= nextAbs)
            ++b.k1;
        next = b.k1;
        blockStart = b.next;
        // Merging nothing changes nothing; a replace may still empty the block's span.
        if (b.k1 == b.k0 && !job.replace)
            continue;
        // The block is read and rewritten under one lock, so that another program's update
        // between the two is not lost.
        ZMULTU(ifltab, true, true);
        if (T(ifltab, KSTAT) != 0) {
            job.storeError(b.path, T(ifltab, KSTAT));
            return;
        }
        // Marked in State for the span of the locked read and write.
        S().lockedUpdate = true;
        const BlockRead read = readStoredBlock(job, b);
        bool ok = read != BlockRead::Fail;
        // Nothing in the file and nothing to add: no empty record is made.
        if (read == BlockRead::Merge && (b.found || b.k1 != b.k0)) {
            const std::int32_t stored = mergeElements(job, b);
            ok = writeIrregularBlock(job, b);
            if (ok)
                written += stored;
        }
        // Cleared and unlocked on every path out of the locked part, failure included.
        S().lockedUpdate = false;
        ZMULTU(ifltab, false, true);
        // The block's records go to the disk when the lock is given up.
        if (ok && T(ifltab, KSTAT) != 0) {
            // Only the first error is reported: a failed write already set istat.
            job.storeError(b.path, T(ifltab, KSTAT));
            ok = false;
        }
        if (!ok)
            return;
    }
}

} // namespace

// Every store starts from a zero status, and values count only blocks whose write succeeded.
void ZSITSI(std::int32_t *ifltab, const IrrStore &request, std::int32_t &istat) {
    ensureInit();
    istat = 0;
    std::int32_t written = 0;
    IrrStore r = request;
    // Flags are written only when the caller also passed a flag array.
    r.run.withFlags = r.run.withFlags && r.run.flags != nullptr;
    storeIrregular(ifltab, r, trimRight(request.path), istat, written);
    msg(9, "(T5,'----- Exiting ZSITS; Values Written:',I5,',  Status:',I4)",
        {I(written), I(istat)});
    // Zone number and text are set per store, so they are reset after it whatever the outcome.
    State &s = S();
    s.zoneNumber = -1;
    s.zoneText.assign(12, ' ');
}

// ---------------------------------------------------------------------------------------------
// Retrieve

void ZRITSX(std::int32_t *ifltab, const IrrRetrieve &request, IrrRetrieved &result) {
    // The single-precision entry: the request is copied with double output turned off.
    IrrRetrieve q = request;
    q.isDouble = false;
    q.doubles = nullptr;
    ZRITSI(ifltab, q, result);
}

namespace {

// Holds one retrieval. q is the request as adjusted by ZRITSI, and r is the caller's result,
// filled in place.
struct Retrieval {
    std::int32_t *ifltab;
    const IrrRetrieve &q;
    IrrRetrieved &r;
    std::string_view path;
    // Output times are minutes relative to this day, so an element before it gets a negative time.
    std::int32_t base = 0;
    std::int32_t status = 0;
    // Set once a record of irregular type is read. A record that exists but has no elements still
    // counts.
    bool anyBlock = false;
    // Set when capacity is reached; later reads and searches stop on it.
    bool full = false;
    // Header of the last record read; finish takes units, type and zone from it.
    std::vector<std::int32_t> lastHeader;

    // Reads one block record; false ends the retrieval with the status set.
    bool read(std::string_view blockPath, Block &b) {
        // Reset first, so a failed or missing read never leaves elements from the previous block.
        b = Block{};
        std::vector<std::int32_t> header(READ_HEADER_CAPACITY, 0);
        std::vector<std::int32_t> data(IRR_BUFFER_WORDS, 0);
        // User header words go straight into the caller's buffer, up to its capacity, or none
        // without a buffer.
        const std::int32_t kuser = q.userHeader != nullptr ? std::max(q.userHeaderCapacity, 0) : 0;
        RecordReadResult read;
        ZREADX(ifltab, blockPath,
               {.internalHeader = {header.data(), READ_HEADER_CAPACITY},
                .compressionHeader = {},
                .userHeader = {q.userHeader, kuser},
                .data = {data.data(), IRR_BUFFER_WORDS},
                .plan = 2},
               read);
        const std::int32_t nihead = read.stored.nihead, nuStored = read.stored.nuhead;
        const std::int32_t ndata = read.stored.ndata;
        b.found = read.found;
        if (T(ifltab, KSTAT) != 0) {
            status = T(ifltab, KSTAT);
            msg(1,
                "(/,' *****KST*** ZRITS:  ERROR  - UNABLE TO ',' RETRIEVE DATA',/,' Status: ',I8,"
                "/,' Pathname: ',A,/)",
                {I(status), A(blockPath)});
            return false;
        }
        // A missing block is not an error: the caller walks on to the next.
        if (!b.found)
            return true;
        const std::int32_t type = currentInfoWord(INFO_TYPE);
        if (type != TYPE_SINGLE && type != TYPE_DOUBLE) {
            msg(1,
                "(/,' *****KST*** ZRITS:  ERROR  - The Data is not',' Irregular-Interval Time "
                "Series',/,' Pathname: ',A,/,' Data Type:',I5,/)",
                {A(blockPath), I(type)});
            status = IRR_NOT_IRREGULAR;
            return false;
        }
        if (ndata > IRR_BUFFER_WORDS) {
            msg(1,
                "(/,' ***** Error:  ZRITS:  Buffer size not large enough',/,' to read the record "
                "specified',/,' Buffer size:',I6,'  Record size:',I6,/,' Pathname: ',A,/)",
                {I(IRR_BUFFER_WORDS), I(ndata), A(blockPath)});
            status = IRR_BUFFER;
            return false;
        }
        // Every block found replaces the user header count, so the last block read decides it.
        anyBlock = true;
        r.userHeaderWords = std::min(nuStored, kuser);
        const Layout stored{type == TYPE_DOUBLE, currentInfoWord(INFO_QUAL) != 0};
        if (stored.flags && q.withFlags)
            r.flagsRead = true;
        // Count bounded by the whole elements the read words hold, as in the store.
        b.count = std::clamp(header[1], 0, std::max(ndata, 0) / stored.words());
        if (T(ifltab, KSWAP) != 0)
            exchangeDoubleHalves(data.data(), b.count, stored);
        b.start = header[2];
        // Values in the caller's precision; flags kept as the record has them, and ZIRCPY supplies
        // 0 when there are none.
        b.layout = Layout{q.isDouble, stored.flags};
        b.data = convertElements(data.data(), b.count, stored, b.layout);
        // Cut to the words the record stored, so finish can tell which fields exist.
        header.resize(static_cast<std::size_t>(std::clamp(nihead, 0, READ_HEADER_CAPACITY)));
        b.header = header;
        lastHeader = std::move(header);
        return true;
    }

    // Copies element i of the block out; false when the capacity is reached.
    bool put(const Block &b, std::int32_t i) {
        // Once full, status becomes the capacity status and every later call fails. The warning is
        // given once, unless quiet.
        if (r.nvalue >= q.capacity) {
            if (!full && !q.quiet)
                msg(3,
                    "(' ***** WARNING - ZRITS;  Number of Data Found Exceeds',' Dimension "
                    "Limit;',/,T26,'Reading Terminated *****',/,' Dimension Limit: ',I6,/,' "
                    "Pathname: ',A)",
                    {I(q.capacity), A(path)});
            full = true;
            status = IRR_CAPACITY;
            return false;
        }
        std::int32_t time = 0;
        auto *slot = const_cast<std::int32_t *>(b.data.data()) +
                     static_cast<std::ptrdiff_t>(i) * b.layout.words();
        ZIRCPY(slot, time, IrrElements{q.doubles, q.values, q.flags, q.isDouble, q.withFlags},
               r.nvalue + 1, b.layout.flags, 0);
        // Example: base 100, block start 103, time 30 gives 103*1440 + 30 - 100*1440 = 4350.
        q.times[r.nvalue] =
            static_cast<std::int32_t>(absMinutes(b.start, time) - absMinutes(base, 0));
        ++r.nvalue;
        return true;
    }

    // The statuses and texts of the end of a retrieval.
    void finish() {
        // Runs once at the end of every retrieval after the path was accepted.
        State &s = S();
        // Reaching capacity counts as a normal end, so an empty result still turns into the
        // no-data status.
        if (status == 0 || status == IRR_CAPACITY) {
            // With no record read the base day means nothing and is returned as 0.
            if (!anyBlock) {
                r.baseDay = 0;
                msg(2,
                    "(' -----KST*** ZRITS:  Caution - Missing Block of Data;',' Unit:',I4,/,' "
                    "Pathname: ',A)",
                    {I(T(ifltab, KUNIT)), A(path)});
                status = IRR_NO_DATA;
            } else if (r.nvalue == 0) {
                // Records existed but nothing fell into the window.
                status = IRR_NO_DATA;
            }
        }
        const std::vector<std::int32_t> &h = lastHeader;
        const bool swap = T(ifltab, KSWAP) != 0;
        // Units and type need 9 header words, the zone number 10, and the zone text all
        // IRR_HEADER_WORDS; anything shorter leaves the reset values.
        if (h.size() >= 9) {
            r.units = unpackChars(h.data(), 21, 8, swap);
            r.type = unpackChars(h.data(), 29, 8, swap);
            s.zoneReadNumber = h.size() >= 10 ? h[9] : -1;
            if (h.size() >= IRR_HEADER_WORDS)
                s.zoneReadText = unpackChars(h.data(), 41, 12, swap);
        }
        // Set after the no-data checks so the log and caller see the final status.
        r.status = status;
        if (s.mlevel >= 9)
            logExit();
    }

    // Logs the first and last element's absolute day and minute, rebuilt from the base day.
    void logExit() const {
        msg(9, "(T5,'----- Exiting ZRITS;  Number of Data:',I7,',  Status:',I4)",
            {I(r.nvalue), I(r.status)});
        if (r.nvalue > 0) {
            const std::int64_t a0 = absMinutes(r.baseDay, q.times[0]);
            const std::int64_t a1 = absMinutes(r.baseDay, q.times[r.nvalue - 1]);
            msg(9,
                "(T10,'Date of first value: ',2I8,2X,A,/,T10,'Date of Last value:  ',2I8,"
                "2X,A,/,T10,'Base date: ',I8,/)",
                {I(dayOf(a0)), I(minutesOf(a0)), A(dateText(dayOf(a0))), I(dayOf(a1)),
                 I(minutesOf(a1)), A(dateText(dayOf(a1))), I(r.baseDay)});
        }
    }

    // The one record the pathname names, whole; its block start becomes the base day.
    void readWholeRecord() {
        // Chosen when the start minutes are -2; the pathname is read as given, with no block walk.
        Block block;
        if (!read(path, block))
            return;
        // A missing record leaves base day and count at 0; finish then reports no data.
        if (block.found) {
            r.baseDay = block.start;
            base = block.start;
            // put stops the copy at capacity.
            for (std::int32_t i = 0; i < block.count && put(block, i); ++i) {
            }
        }
    }

    // The last element before the window, searched from the window's first block backwards;
    // false when a read failed.
    bool searchBefore(const IrregularPath &parts, std::int64_t startAbs) {
        // Starts at the block holding the window start, because splitIrregular was given that day.
        Block block;
        std::int32_t y = parts.year, m = parts.month, d = parts.day;
        std::int32_t jul = gen::IYMDJL(y, m, d);
        // Walks back one block at a time at most NEIGHBOUR_SEARCH_BLOCKS times, each block scanned
        // from its last element.
        for (int n = 0; n < NEIGHBOUR_SEARCH_BLOCKS; ++n) {
            if (!read(blockPathname(parts, jul), block))
                return false;
            if (block.found) {
                for (std::int32_t i = block.count - 1; i >= 0; --i) {
                    if (absMinutes(block.start, block.time(i)) < startAbs) {
                        // Put before any window element, so it becomes element 0. With capacity 0
                        // it fails and marks the retrieval full.
                        put(block, i);
                        return true;
                    }
                }
            }
            // The negated block type steps jul and the date back one block.
            gen::ZINCBK(-parts.blockType, jul, y, m, d);
        }
        // Finding nothing is not a failure; only a failed read returns false.
        return true;
    }

    // The window's elements (and the first one after it when asked); false when a read
    // failed. lastJul returns the last block read, after whether the element after was met.
    bool readWindow(const IrregularPath &parts, std::int64_t startAbs, std::int64_t endAbs,
                    std::int32_t &lastJul, bool &after) {
        Block block;
        std::int32_t y = parts.year, m = parts.month, d = parts.day;
        // Begins at the same block as the search before, the one holding the window start.
        std::int32_t jul = gen::IYMDJL(y, m, d);
        const std::int32_t endDay = dayOf(endAbs);
        lastJul = jul;
        // Every block from the start through the one holding the end day is read, unless capacity
        // ends it sooner.
        while (jul <= endDay && !full) {
            if (!read(blockPathname(parts, jul), block))
                return false;
            lastJul = jul;
            if (block.found) {
                for (std::int32_t i = 0; i < block.count; ++i) {
                    const std::int64_t t = absMinutes(block.start, block.time(i));
                    // Earlier elements were either skipped here or taken by the search before.
                    if (t < startAbs)
                        continue;
                    // Elements are ascending, so the first past the end closes this block's scan.
                    // It is kept when bit 2 of the read flag asks for the element after.
                    if (t > endAbs) {
                        if ((q.readFlag & 2) != 0 && !after && !full)
                            put(block, i);
                        // Set even when not kept, so a later block cannot add a second element
                        // after.
                        after = true;
                        break;
                    }
                    // Capacity reached: the scan stops, and the while ends on full.
                    if (!put(block, i))
                        break;
                }
            }
            // Moves to the next block start, the same step the store uses.
            gen::ZINCBK(parts.blockType, jul, y, m, d);
        }
        return true;
    }

    // The first element after the window, searched onwards from the block after lastJul.
    void searchAfter(const IrregularPath &parts, std::int64_t endAbs, std::int32_t lastJul) {
        Block block;
        // The block after lastJul is rebuilt from its date, since the window's y/m/d values are
        // not passed in.
        std::int32_t jul = lastJul, y = 0, m = 0, d = 0;
        gen::JLIYMD(jul, y, m, d);
        gen::ZINCBK(parts.blockType, jul, y, m, d);
        for (int n = 0; n < NEIGHBOUR_SEARCH_BLOCKS; ++n) {
            if (!read(blockPathname(parts, jul), block))
                return;
            if (block.found) {
                for (std::int32_t i = 0; i < block.count; ++i) {
                    if (absMinutes(block.start, block.time(i)) > endAbs) {
                        // Only the first element past the end is taken; a failed read ends the
                        // search with its status kept.
                        put(block, i);
                        return;
                    }
                }
            }
            gen::ZINCBK(parts.blockType, jul, y, m, d);
        }
    }
};

// Logged only at message level 9, before the table check, so refused calls also show.
void logRetrievalEntry(const IrrRetrieve &q, std::string_view path) {
    if (S().mlevel < 9)
        return;
    msg(9,
        "(T10,'----- ENTERING ZRITSX-----',/,T5,'Starting date and time:',3X,2I8,2X,A,/,T5,"
        "'Ending date and time:  ',3X,2I8,2X,A)",
        {I(q.startDay), I(q.startMinutes), A(dateText(q.startDay)), I(q.endDay), I(q.endMinutes),
         A(dateText(q.endDay))});
    msg(9, "(T5,'Pathname: ',A)", {A(path)});
    msg(9, "(T5,'Data dimension limit:',I6,'  INFLAG:',I3)", {I(q.capacity), I(q.readFlag)});
}

} // namespace

void ZRITSI(std::int32_t *ifltab, const IrrRetrieve &request, IrrRetrieved &result) {
    ensureInit();
    State &s = S();
    // Results and the read-zone state are reset first, so a refused or failed call returns no
    // stale values.
    result.flagsRead = false;
    result.status = 0;
    result.nvalue = 0;
    result.userHeaderWords = 0;
    s.zoneReadNumber = -1;
    s.zoneReadText.assign(12, ' ');
    const std::string_view path = trimRight(request.path);
    logRetrievalEntry(request, path);
    if (!tableOpen(ifltab)) {
        ZERROR(ifltab, ZERROR_NOT_OPEN, "ZRITS", 0, path, "");
        result.status = statusAfterNotOpen(ifltab);
        return;
    }
    IrrRetrieve q = request;
    // A negative capacity is treated as 0, so any element found ends at once with the capacity
    // status.
    q.capacity = std::max(request.capacity, 0);
    // Flags are read only when the caller passed a flag array.
    q.withFlags = request.withFlags && request.flags != nullptr;
    Retrieval r{ifltab, q, result, path, 0, 0, false, false, {}};
    // Start minutes of -2 select the whole-record read; its base day comes from the record.
    if (q.startMinutes == -2) {
        r.readWholeRecord();
        r.finish();
        return;
    }
    // In window mode times are relative to the start day at minute 0.
    result.baseDay = q.startDay;
    r.base = q.startDay;
    // Start and end as absolute minutes; an end before the start reads every block up to the end
    // day's and keeps nothing.
    const std::int64_t startAbs = absMinutes(q.startDay, q.startMinutes);
    const std::int64_t endAbs = absMinutes(q.endDay, q.endMinutes);
    IrregularPath parts;
    // The length limit is checked on the pathname with the start day's date, before any record is
    // read.
    if (!splitIrregular(ifltab, path, dayOf(startAbs), parts) ||
        pathnameLength({parts.a, parts.b, parts.c, dateText(q.startDay), parts.e, parts.f}) >
            S().maxPath) {
        msg(1,
            "(' -----KST*** ZRITS;  ERROR:  Unable to Recognize',' Pathname as Irregular "
            "Time-Series',/,' Pathname: ',A)",
            {A(path)});
        result.status = IRR_BAD_PATH;
        return;
    }
    // Bit 1 asks for the last element before the window; a failed read there ends the retrieval.
    if ((q.readFlag & 1) != 0 && !r.searchBefore(parts, startAbs)) {
        r.finish();
        return;
    }
    std::int32_t lastJul = 0;
    bool after = false; // the first element after the window has been met
    // The element after is searched for past the window only when the window read succeeded, bit 2
    // asks, none was met inside the window's blocks, and capacity remains.
    if (r.readWindow(parts, startAbs, endAbs, lastJul, after) && (q.readFlag & 2) != 0 && !after &&
        !r.full)
        r.searchAfter(parts, endAbs, lastJul);
    r.finish();
}

} // namespace qor::kst
