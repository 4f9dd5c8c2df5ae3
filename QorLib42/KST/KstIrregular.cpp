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

constexpr std::int32_t TYPE_SINGLE = 110;
constexpr std::int32_t TYPE_DOUBLE = 115;
constexpr std::int32_t STORE_HEADER_CAPACITY = 300;
constexpr std::int32_t READ_HEADER_CAPACITY = 20;
// The search for the element before or after a window gives up after this many blocks, so
// that a series with nothing on that side does not walk the calendar for ever.
constexpr int NEIGHBOUR_SEARCH_BLOCKS = 1000;

std::int64_t absMinutes(std::int32_t julian, std::int64_t minutes) {
    return static_cast<std::int64_t>(julian) * 1440 + minutes;
}

// Day of an absolute time, midnight belonging to the day before (minutes 1..1440).
std::int32_t dayOf(std::int64_t abs) {
    std::int64_t q = (abs - 1) / 1440;
    if ((abs - 1) % 1440 < 0)
        --q;
    return static_cast<std::int32_t>(q);
}

std::int32_t minutesOf(std::int64_t abs) {
    return static_cast<std::int32_t>(abs - static_cast<std::int64_t>(dayOf(abs)) * 1440);
}

std::string dateText(std::int32_t julian) {
    std::string text(20, ' ');
    std::int32_t length = 0;
    gen::JULDAT(julian, 104, text, length);
    return text.substr(0, static_cast<std::size_t>(std::max<std::int32_t>(length, 0)));
}

std::string timeText(std::int32_t minutes) {
    std::string text(4, ' ');
    gen::M2IHM(minutes, text);
    return text;
}

std::string fixedText(std::string_view text, std::size_t n) {
    std::string s(text.substr(0, std::min(n, text.size())));
    s.resize(n, ' ');
    return s;
}

float narrow(double d) {
    if (std::isnan(d) || std::fabs(d) <= std::numeric_limits<float>::max())
        return static_cast<float>(d);
    return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

std::int32_t statusAfterNotOpen(std::int32_t *ifltab) {
    return ifltab ? T(ifltab, KSTAT) : 70;
}

// The word of the current information block at position n + k.
std::int32_t currentInfoWord(int k) {
    const State &s = S();
    if (!s.infoValid || s.info.size() < 3)
        return 0;
    const auto idx = static_cast<std::size_t>(infoIndex(wordsFor(s.info[2]), k));
    return idx < s.info.size() ? s.info[idx] : 0;
}

struct Layout {
    bool dbl = false;
    bool flags = false;
    std::int32_t words() const { return irregularElementWords(dbl, flags); }
};

// Rewrites count elements from one layout to another: precision by ZIRDBL, new flag words 0.
std::vector<std::int32_t> convertElements(const std::int32_t *data, std::int32_t count, Layout from,
                                          Layout to) {
    std::vector<std::int32_t> out(static_cast<std::size_t>(count) * to.words(), 0);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t *src = data + static_cast<std::ptrdiff_t>(i) * from.words();
        std::int32_t *dst = out.data() + static_cast<std::ptrdiff_t>(i) * to.words();
        dst[0] = src[0];
        if (from.dbl == to.dbl) {
            dst[1] = src[1];
            if (to.dbl)
                dst[2] = src[2];
        } else {
            ZIRDBL(src + 1, dst + 1, to.dbl ? 1 : 0);
        }
        if (to.flags)
            dst[to.words() - 1] = from.flags ? src[from.words() - 1] : 0;
    }
    return out;
}

// The pathname's parts when it names an irregular series, with the block that holds a day.
struct IrregularPath {
    std::string a, b, c, d, e, f;
    std::int32_t blockType = -1, minSize = 0, increment = 0;
    std::int32_t year = 0, month = 0, day = 0;
};

bool splitIrregular(std::int32_t *ifltab, std::string_view path, std::int32_t julian,
                    IrregularPath &p) {
    if (path.empty() || path[0] != '/')
        return false;
    std::int32_t na = 0, nb = 0, nc = 0, nd = 0, ne = 0, nf = 0, status = 0;
    ZUFPN(p.a, na, p.b, nb, p.c, nc, p.d, nd, p.e, ne, p.f, nf, path,
          static_cast<std::int32_t>(path.size()), status);
    if (status != 0)
        return false;
    const std::string ePart = upper(p.e.substr(0, static_cast<std::size_t>(std::max(ne, 0))));
    gen::ZIRBEG(std::span<const std::int32_t>(ifltab, 400), julian, ePart, p.year, p.month, p.day,
                p.blockType, p.minSize, p.increment);
    p.a.resize(static_cast<std::size_t>(std::max(na, 0)));
    p.b.resize(static_cast<std::size_t>(std::max(nb, 0)));
    p.c.resize(static_cast<std::size_t>(std::max(nc, 0)));
    p.e.resize(static_cast<std::size_t>(std::max(ne, 0)));
    p.f.resize(static_cast<std::size_t>(std::max(nf, 0)));
    return p.blockType > 0;
}

std::string blockPathname(const IrregularPath &p, std::int32_t blockStart) {
    std::string path;
    std::int32_t npath = 0;
    ZPATH(p.a, p.b, p.c, dateText(blockStart), p.e, p.f, path, npath);
    return path.substr(0, static_cast<std::size_t>(std::max(npath, 0)));
}

// Block size for a number of elements, kept within what the block buffer can read back.
std::int32_t blockSize(std::int32_t count, std::int32_t minSize, std::int32_t increment,
                       std::int32_t elementWords) {
    std::int32_t size = std::max(minSize, 1);
    if (count > size) {
        const std::int32_t inc = std::max(increment, 1);
        size = size + inc * ((count - size) / inc + 1);
    }
    return std::max(count, std::min(size, IRR_BUFFER_WORDS / elementWords));
}

// One block record as read for retrieval, in the caller's precision.
struct Block {
    bool found = false;
    std::int32_t start = 0; // julian day of the block start
    Layout layout;
    std::int32_t count = 0;
    std::vector<std::int32_t> header;
    std::vector<std::int32_t> data;
    std::int32_t time(std::int32_t i) const {
        return data[static_cast<std::size_t>(i) * layout.words()];
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Element helpers

bool ZIRCPY(std::int32_t *slot, std::int32_t &time, double *dvalues, float *values,
            std::int32_t *jqual, std::int32_t index, bool ldouble, bool lqual, bool lqelem,
            std::int32_t direction) {
    const std::int32_t flagPos = irregularElementWords(ldouble, lqelem) - 1;
    const auto i = static_cast<std::size_t>(index - 1);
    if (direction == 1) {
        if (S().qpro && lqual && lqelem && dc::ZTSTQP(slot[flagPos]) != 0 &&
            dc::ZTSTQP(jqual[i]) == 0)
            return false;
        slot[0] = time;
        if (ldouble)
            std::memcpy(&slot[1], &dvalues[i], sizeof(double));
        else
            std::memcpy(&slot[1], &values[i], sizeof(float));
        if (lqelem)
            slot[flagPos] = lqual ? jqual[i] : 0;
        return true;
    }
    time = slot[0];
    if (ldouble)
        std::memcpy(&dvalues[i], &slot[1], sizeof(double));
    else
        std::memcpy(&values[i], &slot[1], sizeof(float));
    if (lqual)
        jqual[i] = lqelem ? slot[flagPos] : 0;
    return true;
}

bool zircpyCompare(const float *values, const double *dvalues, std::int32_t index, bool ldouble,
                   float constant) {
    const auto i = static_cast<std::size_t>(index - 1);
    return ldouble ? dvalues[i] == static_cast<double>(constant) : values[i] == constant;
}

void ZIRDOW(std::int32_t first, std::int32_t last, std::int32_t shift, std::int32_t elementWords,
            std::int32_t *data) {
    if (first > last || shift == 0 || first + shift < 1)
        return;
    // memmove copies overlapping ranges as a move from the far end would.
    std::memmove(data + static_cast<std::ptrdiff_t>(first - 1 + shift) * elementWords,
                 data + static_cast<std::ptrdiff_t>(first - 1) * elementWords,
                 static_cast<std::size_t>(last - first + 1) * elementWords * sizeof(std::int32_t));
}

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

void ZSITS(std::int32_t *ifltab, std::string_view cpath, const std::int32_t *itimes,
           const float *values, std::int32_t nvalue, std::int32_t ibsdat, std::string_view cunits,
           std::string_view ctype, std::int32_t inflag, std::int32_t &istat) {
    ZSITSX(ifltab, cpath, itimes, values, nvalue, ibsdat, nullptr, false, cunits, ctype, nullptr,
           -1, inflag, istat);
}

void ZSITSX(std::int32_t *ifltab, std::string_view cpath, const std::int32_t *itimes,
            const float *values, std::int32_t nvalue, std::int32_t ibsdat,
            const std::int32_t *jqual, bool lsqual, std::string_view cunits, std::string_view ctype,
            const std::int32_t *iuhead, std::int32_t nuhead, std::int32_t inflag,
            std::int32_t &istat) {
    ZSITSI(ifltab, cpath, itimes, values, nullptr, false, nvalue, ibsdat, jqual, lsqual, cunits,
           ctype, iuhead, nuhead, inflag, istat);
}

namespace {

// The work of one store, so that every way out clears the one-store settings alike.
void storeIrregular(std::int32_t *ifltab, std::string_view path, const std::int32_t *itimes,
                    const float *values, const double *dvalues, bool ldouble, std::int32_t nvalue,
                    std::int32_t ibsdat, const std::int32_t *jqual, bool lsqual,
                    std::string_view cunits, std::string_view ctype, const std::int32_t *iuhead,
                    std::int32_t nuhead, std::int32_t inflag, std::int32_t &istat,
                    std::int32_t &written) {
    State &s = S();
    auto value = [&](std::int32_t i) -> double {
        return ldouble ? dvalues[i] : static_cast<double>(values[i]);
    };
    auto absOf = [&](std::int32_t i) { return absMinutes(ibsdat, itimes[i]); };

    if (nvalue >= 1 && s.mlevel >= 9) {
        const std::int64_t a0 = absOf(0), a1 = absOf(nvalue - 1);
        msg(9,
            "(T10,'----- ENTERING ZSITS-----',/,T5,'Starting date and time: ',3X,2I8,2X,A,/,T5,"
            "'Ending date and time:   ',3X,2I8,2X,A,/,T5,'Pathname: ',A)",
            {I(dayOf(a0)), I(minutesOf(a0)), A(dateText(dayOf(a0))), I(dayOf(a1)), I(minutesOf(a1)),
             A(dateText(dayOf(a1))), A(path)});
        msg(9, "(T5,'BUFF DIM:',I5,'  NUMBER OF DATA:',I6,',  INFLAG:',I4)",
            {I(IRR_BUFFER_WORDS), I(nvalue), I(inflag)});
        for (std::int32_t i = 0; i < std::min(nvalue, 25); ++i)
            msg(9, "(' Element',I4,',  Time:',I8,',  Value:',F10.1)",
                {I(i + 1), I(itimes[i]), F(value(i))});
    }
    if (!tableOpen(ifltab)) {
        ZERROR(ifltab, 5, "ZSITS", 0, path, "");
        istat = statusAfterNotOpen(ifltab);
        return;
    }
    if (nvalue < 1) {
        istat = IRR_NO_DATA;
        return;
    }
    for (std::int32_t i = 1; i < nvalue; ++i) {
        if (itimes[i] > itimes[i - 1])
            continue;
        msg(0,
            "(' -----KST*** ZSITS:  Error - Times are not Ascending:',/,' Pathname: ',A,/,' "
            "Relative Times: ',2I10)",
            {A(path), I(itimes[i - 1]), I(itimes[i])});
        const std::int64_t a0 = absOf(i - 1), a1 = absOf(i);
        msg(0,
            "(2(' Element',I4,', Value:',F8.3,' Time offset',I6,',  has a date of ',A,', and "
            "time ',A,/))",
            {I(i), F(value(i - 1)), I(itimes[i - 1]), A(dateText(dayOf(a0))),
             A(timeText(minutesOf(a0))), I(i + 1), F(value(i)), I(itimes[i]),
             A(dateText(dayOf(a1))), A(timeText(minutesOf(a1)))});
        istat = IRR_NOT_ASCENDING;
        return;
    }

    const std::int64_t firstAbs = absOf(0), lastAbs = absOf(nvalue - 1);
    const std::int32_t lastDay = dayOf(lastAbs);
    IrregularPath parts;
    if (!splitIrregular(ifltab, path, dayOf(firstAbs), parts)) {
        msg(0,
            "(' -----KST*** ZSITS:  Error - Unable to ',' Recognize Pathname as Irregular "
            "Time-Series',/,' Pathname: ',A)",
            {A(path)});
        istat = IRR_BAD_PATH;
        return;
    }

    const bool replace = inflag == 1;
    const bool swap = T(ifltab, KSWAP) != 0;
    const Layout target{ldouble, false};
    std::int32_t year = parts.year, month = parts.month, day = parts.day;
    std::int32_t blockStart = gen::IYMDJL(year, month, day);
    std::int32_t next = 0; // index of the first element not yet placed

    // A -902 at either end only marks where the data begin or end.
    auto isMark = [&](std::int32_t i) {
        return (i == 0 || i == nvalue - 1) &&
               zircpyCompare(values, dvalues, i + 1, ldouble, IRR_MARK);
    };
    auto storeError = [&](std::string_view blockPath, std::int32_t status) {
        msg(1,
            "(/,' *****KST*** ZSITS:  ERROR  - UNABLE TO ',' STORE DATA',/,' Status: ',I8,/,' "
            "Pathname: ',A,/)",
            {I(status), A(blockPath)});
        istat = status;
    };

    while (blockStart <= lastDay) {
        std::int32_t nextStart = blockStart;
        gen::ZINCBK(parts.blockType, nextStart, year, month, day);
        const std::string blockPath = blockPathname(parts, blockStart);
        const std::int64_t blockAbs = absMinutes(blockStart, 0);
        const std::int64_t nextAbs = absMinutes(nextStart, 0);
        const std::int32_t k0 = next;
        std::int32_t k1 = k0;
        while (k1 < nvalue && absOf(k1) <= nextAbs)
            ++k1;
        next = k1;
        const std::int32_t thisBlock = blockStart;
        blockStart = nextStart;
        // Merging nothing changes nothing; a replace may still empty the block's span.
        if (k1 == k0 && !replace)
            continue;

        // The block is read and rewritten under one lock, so that another program's update
        // between the two is not lost.
        ZMULTU(ifltab, true, true);
        auto unlock = [&]() { ZMULTU(ifltab, false, true); };
        if (T(ifltab, KSTAT) != 0) {
            storeError(blockPath, T(ifltab, KSTAT));
            return;
        }

        const bool bypass =
            replace && !s.qpro && dayOf(firstAbs) < thisBlock && dayOf(lastAbs) >= nextStart;
        bool found = false;
        Layout layout = target;
        layout.flags = lsqual;
        std::vector<std::int32_t> elems;
        std::int32_t count = 0;
        std::int32_t storedUser = 0;
        if (bypass) {
            if (nuhead < 0) {
                std::int32_t nh = 0, nd = 0, st = 0;
                ZRDINF(ifltab, blockPath, nh, nd, st);
                found = st == 0;
                storedUser = found ? nh : 0;
            }
        } else {
            std::vector<std::int32_t> header(STORE_HEADER_CAPACITY, 0);
            std::vector<std::int32_t> data(IRR_BUFFER_WORDS, 0);
            std::int32_t nihead = 0, nchead = 0, ndata = 0;
            ZREADX(ifltab, blockPath, header.data(), STORE_HEADER_CAPACITY, nihead, nullptr, 0,
                   nchead, nullptr, 0, storedUser, data.data(), IRR_BUFFER_WORDS, ndata, 2, found);
            if (T(ifltab, KSTAT) != 0) {
                storeError(blockPath, T(ifltab, KSTAT));
                unlock();
                return;
            }
            if (found && ndata > IRR_BUFFER_WORDS) {
                msg(0,
                    "(/,' ***** ERROR - ZSITS;  The Buffer Array is not',' Large Enough to Read "
                    "Record',/,' Record: ',A,/,' Buffer Size Required:',I6,'  Size Provided',I6,/)",
                    {A(blockPath), I(ndata), I(IRR_BUFFER_WORDS)});
                istat = IRR_BUFFER;
                unlock();
                return;
            }
            if (found) {
                const std::int32_t type = currentInfoWord(INFO_TYPE);
                if (type != TYPE_SINGLE && type != TYPE_DOUBLE) {
                    msg(1,
                        "(/,' *****KST*** ZRITS:  ERROR  - The Data is not',' Irregular-Interval "
                        "Time Series',/,' Pathname: ',A,/,' Data Type:',I5,/)",
                        {A(blockPath), I(type)});
                    istat = IRR_NOT_IRREGULAR;
                    unlock();
                    return;
                }
                const Layout old{type == TYPE_DOUBLE, currentInfoWord(INFO_QUAL) != 0};
                count = std::clamp(header[1], 0, std::max(ndata, 0) / old.words());
                msg(9, "(' RECORD READ; NPAIRS, IBSIZE = ',2I8)", {I(count), I(header[0])});
                if (lsqual && !old.flags) {
                    msg(3,
                        "(' -----KST---ZSITS: Caution:  Writing flags to an',' existing data set "
                        "that does not have flags.',/,' Pathname: ',A)",
                        {A(blockPath)});
                } else if (!lsqual && old.flags) {
                    if (s.qpro) {
                        msg(2,
                            "(' -----KST---ZSRTSX:  Write Protection for',' Existing Record (no "
                            "data written)',/,' Cannot write data without flags to an existing',"
                            "' data set that has flags.',/,' Pathname: ',A)",
                            {A(blockPath)});
                        unlock();
                        continue;
                    }
                    msg(3,
                        "(' -----KST---ZSITS: Caution:  Writing data without',' flags to an "
                        "existing data set that has flags.',/,' Pathname: ',A)",
                        {A(blockPath)});
                    layout.flags = true;
                }
                elems = convertElements(data.data(), count, old, layout);
            }
        }
        if (!found && k1 == k0) {
            // Nothing in the file and nothing to add: no empty record is made.
            unlock();
            continue;
        }

        const std::int32_t ew = layout.words();
        auto slot = [&](std::int32_t i) {
            return elems.data() + static_cast<std::ptrdiff_t>(i) * ew;
        };
        auto timeAt = [&](std::int32_t i) { return slot(i)[0]; };
        const bool protectFlags = s.qpro && lsqual && layout.flags;
        std::int32_t stored = 0;
        for (std::int32_t k = k0; k < k1; ++k)
            if (!isMark(k))
                ++stored;
        elems.resize(static_cast<std::size_t>(count + stored) * ew, 0);

        if (replace) {
            // Old elements within the span of the new data go, except protected ones.
            const std::int64_t lo = firstAbs - blockAbs, hi = lastAbs - blockAbs;
            std::int32_t kept = 0;
            for (std::int32_t i = 0; i < count; ++i) {
                const bool inSpan = timeAt(i) >= lo && timeAt(i) <= hi;
                if (inSpan && !(protectFlags && dc::ZTSTQP(slot(i)[ew - 1]) != 0))
                    continue;
                if (kept != i)
                    std::memmove(slot(kept), slot(i),
                                 static_cast<std::size_t>(ew) * sizeof(std::int32_t));
                ++kept;
            }
            count = kept;
        }

        // Merge the block's new elements in time order: equal times replace, others insert.
        std::int32_t p = 0;
        for (std::int32_t k = k0; k < k1; ++k) {
            if (isMark(k))
                continue;
            std::int32_t rel = static_cast<std::int32_t>(absOf(k) - blockAbs);
            while (p < count && timeAt(p) < rel)
                ++p;
            if (p >= count || timeAt(p) != rel) {
                ZIRDOW(p + 1, count, 1, ew, elems.data());
                std::fill(slot(p), slot(p) + ew, 0);
                ++count;
            }
            ZIRCPY(slot(p), rel, const_cast<double *>(dvalues), const_cast<float *>(values),
                   const_cast<std::int32_t *>(jqual), k + 1, ldouble, lsqual, layout.flags, 1);
            ++p;
        }

        if (static_cast<std::int64_t>(count) * ew > IRR_BUFFER_WORDS) {
            msg(1,
                "(/,' ***** ERROR - ZSITS;  Buffer size not large enough',' to store this amount "
                "of data *****',/,' Pathname: ',A,/,' Buffer Size:',I6,/)",
                {A(blockPath), I(IRR_BUFFER_WORDS)});
            istat = IRR_BUFFER;
            unlock();
            return;
        }
        const std::int32_t size = blockSize(count, parts.minSize, parts.increment, ew);
        msg(9, "(T5,'NUMBER OF PAIRS THIS RECORD = ',I5,' BLOCK SIZE =',I5)", {I(count), I(size)});
        elems.resize(static_cast<std::size_t>(size) * ew, 0);
        std::fill(elems.begin() + static_cast<std::ptrdiff_t>(count) * ew, elems.end(), 0);

        std::vector<std::int32_t> header(IRR_HEADER_WORDS, 0);
        header[0] = size;
        header[1] = count;
        header[2] = thisBlock;
        header[3] = count > 0 ? timeAt(count - 1) : 0;
        packChars(header.data(), 21, fixedText(cunits, 8), swap);
        packChars(header.data(), 29, fixedText(ctype, 8), swap);
        header[9] = s.zoneNumber;
        packChars(header.data(), 41, fixedText(s.zoneText, 12), swap);

        std::vector<std::int32_t> user;
        std::int32_t nuser = 0;
        if (nuhead >= 0) {
            user.assign(iuhead != nullptr ? iuhead : nullptr,
                        iuhead != nullptr ? iuhead + nuhead : nullptr);
            nuser = static_cast<std::int32_t>(user.size());
        } else if (found && storedUser > 0) {
            user.assign(static_cast<std::size_t>(storedUser), 0);
            nuser = -storedUser;
        }
        if (layout.flags)
            s.quality = 1;
        std::int32_t status = 0;
        bool recordFound = false;
        ZWRITX(ifltab, blockPath, static_cast<std::int32_t>(blockPath.size()), header.data(),
               IRR_HEADER_WORDS, nullptr, 0, user.data(), nuser, elems.data(), size * ew,
               ldouble ? TYPE_DOUBLE : TYPE_SINGLE, 0, status, recordFound);
        if (status != 0) {
            storeError(blockPath, status);
            unlock();
            return;
        }
        written += stored;
    }
}

} // namespace

void ZSITSI(std::int32_t *ifltab, std::string_view cpath, const std::int32_t *itimes,
            const float *values, const double *dvalues, bool ldouble, std::int32_t nvalue,
            std::int32_t ibsdat, const std::int32_t *jqual, bool lsqual, std::string_view cunits,
            std::string_view ctype, const std::int32_t *iuhead, std::int32_t nuhead,
            std::int32_t inflag, std::int32_t &istat) {
    ensureInit();
    istat = 0;
    std::int32_t written = 0;
    storeIrregular(ifltab, trimRight(cpath), itimes, values, dvalues, ldouble, nvalue, ibsdat,
                   jqual, lsqual && jqual != nullptr, cunits, ctype, iuhead, nuhead, inflag, istat,
                   written);
    msg(9, "(T5,'----- Exiting ZSITS; Values Written:',I5,',  Status:',I4)",
        {I(written), I(istat)});
    State &s = S();
    s.zoneNumber = -1;
    s.zoneText.assign(12, ' ');
}

// ---------------------------------------------------------------------------------------------
// Retrieve

void ZRITS(std::int32_t *ifltab, std::string_view cpath, std::int32_t juls, std::int32_t istime,
           std::int32_t jule, std::int32_t ietime, std::int32_t *itimes, float *values,
           std::int32_t kvalue, std::int32_t &nvalue, std::int32_t &ibsdat, std::string &cunits,
           std::string &ctype, std::int32_t &istat) {
    bool lqread = false;
    std::int32_t nuhead = 0;
    ZRITSX(ifltab, cpath, juls, istime, jule, ietime, itimes, values, kvalue, nvalue, ibsdat,
           nullptr, false, lqread, cunits, ctype, nullptr, 0, nuhead, 0, istat);
}

void ZRITSX(std::int32_t *ifltab, std::string_view cpath, std::int32_t juls, std::int32_t istime,
            std::int32_t jule, std::int32_t ietime, std::int32_t *itimes, float *values,
            std::int32_t kvalue, std::int32_t &nvalue, std::int32_t &ibsdat, std::int32_t *jqual,
            bool lqual, bool &lqread, std::string &cunits, std::string &ctype, std::int32_t *iuhead,
            std::int32_t kuhead, std::int32_t &nuhead, std::int32_t inflag, std::int32_t &istat) {
    ZRITSI(ifltab, cpath, juls, istime, jule, ietime, itimes, values, nullptr, false, kvalue,
           nvalue, ibsdat, jqual, lqual, lqread, cunits, ctype, iuhead, kuhead, nuhead, inflag,
           istat);
}

namespace {

struct Retrieval {
    std::int32_t *ifltab;
    std::string_view path;
    std::int32_t *itimes;
    float *values;
    double *dvalues;
    bool ldouble;
    std::int32_t kvalue;
    std::int32_t &nvalue;
    std::int32_t base = 0;
    std::int32_t *jqual;
    bool lqual;
    bool &lqread;
    std::int32_t *iuhead;
    std::int32_t kuhead;
    std::int32_t &nuhead;
    bool quietCapacity = false;
    std::int32_t status = 0;
    bool anyBlock = false;
    bool full = false;
    std::vector<std::int32_t> lastHeader;

    // Reads one block record; false ends the retrieval with the status set.
    bool read(std::string_view blockPath, Block &b) {
        b = Block{};
        std::vector<std::int32_t> header(READ_HEADER_CAPACITY, 0);
        std::vector<std::int32_t> data(IRR_BUFFER_WORDS, 0);
        std::int32_t nihead = 0, nchead = 0, ndata = 0, nuStored = 0;
        const std::int32_t kuser = iuhead != nullptr ? std::max(kuhead, 0) : 0;
        ZREADX(ifltab, blockPath, header.data(), READ_HEADER_CAPACITY, nihead, nullptr, 0, nchead,
               iuhead, kuser, nuStored, data.data(), IRR_BUFFER_WORDS, ndata, 2, b.found);
        if (T(ifltab, KSTAT) != 0) {
            status = T(ifltab, KSTAT);
            msg(1,
                "(/,' *****KST*** ZRITS:  ERROR  - UNABLE TO ',' RETRIEVE DATA',/,' Status: ',I8,"
                "/,' Pathname: ',A,/)",
                {I(status), A(blockPath)});
            return false;
        }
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
        anyBlock = true;
        nuhead = std::min(nuStored, kuser);
        const Layout stored{type == TYPE_DOUBLE, currentInfoWord(INFO_QUAL) != 0};
        if (stored.flags && lqual)
            lqread = true;
        b.count = std::clamp(header[1], 0, std::max(ndata, 0) / stored.words());
        b.start = header[2];
        b.layout = Layout{ldouble, stored.flags};
        b.data = convertElements(data.data(), b.count, stored, b.layout);
        header.resize(static_cast<std::size_t>(std::clamp(nihead, 0, READ_HEADER_CAPACITY)));
        b.header = header;
        lastHeader = std::move(header);
        return true;
    }

    // Copies element i of the block out; false when the capacity is reached.
    bool put(const Block &b, std::int32_t i) {
        if (nvalue >= kvalue) {
            if (!full && !quietCapacity)
                msg(3,
                    "(' ***** WARNING - ZRITS;  Number of Data Found Exceeds',' Dimension "
                    "Limit;',/,T26,'Reading Terminated *****',/,' Dimension Limit: ',I6,/,' "
                    "Pathname: ',A)",
                    {I(kvalue), A(path)});
            full = true;
            status = IRR_CAPACITY;
            return false;
        }
        std::int32_t time = 0;
        auto *slot = const_cast<std::int32_t *>(b.data.data()) +
                     static_cast<std::ptrdiff_t>(i) * b.layout.words();
        ZIRCPY(slot, time, dvalues, values, jqual, nvalue + 1, ldouble, lqual, b.layout.flags, 0);
        itimes[nvalue] = static_cast<std::int32_t>(absMinutes(b.start, time) - absMinutes(base, 0));
        ++nvalue;
        return true;
    }
};

} // namespace

void ZRITSI(std::int32_t *ifltab, std::string_view cpath, std::int32_t juls, std::int32_t istime,
            std::int32_t jule, std::int32_t ietime, std::int32_t *itimes, float *values,
            double *dvalues, bool ldouble, std::int32_t kvalue, std::int32_t &nvalue,
            std::int32_t &ibsdat, std::int32_t *jqual, bool lqual, bool &lqread,
            std::string &cunits, std::string &ctype, std::int32_t *iuhead, std::int32_t kuhead,
            std::int32_t &nuhead, std::int32_t inflag, std::int32_t &istat) {
    ensureInit();
    State &s = S();
    const bool quiet = istat == -1;
    lqread = false;
    istat = 0;
    nvalue = 0;
    nuhead = 0;
    s.zoneReadNumber = -1;
    s.zoneReadText.assign(12, ' ');
    const std::string_view path = trimRight(cpath);
    if (s.mlevel >= 9) {
        msg(9,
            "(T10,'----- ENTERING ZRITSX-----',/,T5,'Starting date and time:',3X,2I8,2X,A,/,T5,"
            "'Ending date and time:  ',3X,2I8,2X,A)",
            {I(juls), I(istime), A(dateText(juls)), I(jule), I(ietime), A(dateText(jule))});
        msg(9, "(T5,'Pathname: ',A)", {A(path)});
        msg(9, "(T5,'Data dimension limit:',I6,'  INFLAG:',I3)", {I(kvalue), I(inflag)});
    }
    if (!tableOpen(ifltab)) {
        ZERROR(ifltab, 5, "ZRITS", 0, path, "");
        istat = statusAfterNotOpen(ifltab);
        return;
    }

    Retrieval r{ifltab,
                path,
                itimes,
                values,
                dvalues,
                ldouble,
                std::max(kvalue, 0),
                nvalue,
                0,
                jqual,
                lqual && jqual != nullptr,
                lqread,
                iuhead,
                kuhead,
                nuhead,
                quiet,
                0,
                false,
                false,
                {}};
    Block block;

    auto finish = [&]() {
        if (r.status == 0 || r.status == IRR_CAPACITY) {
            if (!r.anyBlock) {
                ibsdat = 0;
                msg(2,
                    "(' -----KST*** ZRITS:  Caution - Missing Block of Data;',' Unit:',I4,/,' "
                    "Pathname: ',A)",
                    {I(T(ifltab, KUNIT)), A(path)});
                r.status = IRR_NO_DATA;
            } else if (nvalue == 0) {
                r.status = IRR_NO_DATA;
            }
        }
        const std::vector<std::int32_t> &h = r.lastHeader;
        const bool swap = T(ifltab, KSWAP) != 0;
        if (h.size() >= 9) {
            cunits = unpackChars(h.data(), 21, 8, swap);
            ctype = unpackChars(h.data(), 29, 8, swap);
            s.zoneReadNumber = h.size() >= 10 ? h[9] : -1;
            if (h.size() >= IRR_HEADER_WORDS)
                s.zoneReadText = unpackChars(h.data(), 41, 12, swap);
        }
        istat = r.status;
        if (s.mlevel >= 9) {
            msg(9, "(T5,'----- Exiting ZRITS;  Number of Data:',I7,',  Status:',I4)",
                {I(nvalue), I(istat)});
            if (nvalue > 0) {
                const std::int64_t a0 = absMinutes(ibsdat, itimes[0]);
                const std::int64_t a1 = absMinutes(ibsdat, itimes[nvalue - 1]);
                msg(9,
                    "(T10,'Date of first value: ',2I8,2X,A,/,T10,'Date of Last value:  ',2I8,"
                    "2X,A,/,T10,'Base date: ',I8,/)",
                    {I(dayOf(a0)), I(minutesOf(a0)), A(dateText(dayOf(a0))), I(dayOf(a1)),
                     I(minutesOf(a1)), A(dateText(dayOf(a1))), I(ibsdat)});
            }
        }
    };

    if (istime == -2) {
        // The one record the pathname names, whole.
        if (!r.read(path, block)) {
            finish();
            return;
        }
        if (block.found) {
            ibsdat = block.start;
            r.base = block.start;
            for (std::int32_t i = 0; i < block.count && r.put(block, i); ++i) {
            }
        }
        finish();
        return;
    }

    ibsdat = juls;
    r.base = juls;
    const std::int64_t startAbs = absMinutes(juls, istime);
    const std::int64_t endAbs = absMinutes(jule, ietime);
    IrregularPath parts;
    if (!splitIrregular(ifltab, path, dayOf(startAbs), parts)) {
        msg(1,
            "(' -----KST*** ZRITS;  ERROR:  Unable to Recognize',' Pathname as Irregular "
            "Time-Series',/,' Pathname: ',A)",
            {A(path)});
        istat = IRR_BAD_PATH;
        return;
    }
    const std::int32_t endDay = dayOf(endAbs);
    const std::int32_t firstBlock = gen::IYMDJL(parts.year, parts.month, parts.day);

    // The last element before the window, searched from the window's first block backwards.
    if ((inflag & 1) != 0) {
        std::int32_t y = parts.year, m = parts.month, d = parts.day, jul = firstBlock;
        bool done = false;
        for (int n = 0; n < NEIGHBOUR_SEARCH_BLOCKS && !done; ++n) {
            if (!r.read(blockPathname(parts, jul), block)) {
                finish();
                return;
            }
            if (block.found) {
                for (std::int32_t i = block.count - 1; i >= 0; --i) {
                    if (absMinutes(block.start, block.time(i)) < startAbs) {
                        r.put(block, i);
                        done = true;
                        break;
                    }
                }
            }
            gen::ZINCBK(-parts.blockType, jul, y, m, d);
        }
    }

    // The window.
    std::int32_t y = parts.year, m = parts.month, d = parts.day, jul = firstBlock;
    bool after = false; // the first element after the window has been met
    std::int32_t lastJul = jul;
    while (jul <= endDay && !r.full) {
        if (!r.read(blockPathname(parts, jul), block)) {
            finish();
            return;
        }
        lastJul = jul;
        if (block.found) {
            for (std::int32_t i = 0; i < block.count; ++i) {
                const std::int64_t t = absMinutes(block.start, block.time(i));
                if (t < startAbs)
                    continue;
                if (t > endAbs) {
                    if ((inflag & 2) != 0 && !after && !r.full)
                        r.put(block, i);
                    after = true;
                    break;
                }
                if (!r.put(block, i))
                    break;
            }
        }
        gen::ZINCBK(parts.blockType, jul, y, m, d);
    }

    // The first element after the window, searched onwards from the block after the last read.
    if ((inflag & 2) != 0 && !after && !r.full) {
        jul = lastJul;
        y = 0, m = 0, d = 0;
        gen::JLIYMD(jul, y, m, d);
        gen::ZINCBK(parts.blockType, jul, y, m, d);
        for (int n = 0; n < NEIGHBOUR_SEARCH_BLOCKS && !after; ++n) {
            if (!r.read(blockPathname(parts, jul), block)) {
                finish();
                return;
            }
            if (block.found) {
                for (std::int32_t i = 0; i < block.count; ++i) {
                    if (absMinutes(block.start, block.time(i)) > endAbs) {
                        r.put(block, i);
                        after = true;
                        break;
                    }
                }
            }
            gen::ZINCBK(parts.blockType, jul, y, m, d);
        }
    }
    finish();
}

} // namespace qor::kst
