// Sorted catalogues: entry keys, the sort of the key file, sorted and condensed output.
#include "QorLib42/KST/KstCatalog.h"

#include "QorLib42/GEN/Dates.h"
#include "QorLib42/GEN/Intervals.h"
#include "QorLib42/GEN/Text.h"
#include "QorLib42/KST/KstInternal.h"
#include "QorLib42/KST/KstRecords.h"
#include "QorLib42/KST/LineSort.h"
#include "platform/units/Units.h"

#include <cstdlib>
#include <filesystem>
#include <span>
#include <system_error>

namespace qor::kst {
using namespace detail;
namespace units = plat::units;
namespace fs = std::filesystem;

namespace {

// Entry lines are kept one per direct-access record; wide enough for the longest pathname
// after the long form's 48 leading columns.
constexpr std::size_t kStoredLineLength = 48 + MAX_PATHNAME;

// Repeat mark for the condensed catalogue; width-1 characters of it are taken for a part equal to
// the one on the line above.
const char* const kDashes = "- - - - - - - - - - - - - - - -                                  - ";

// Zero-padded decimal of fixed width: negatives become 0 and a value too wide becomes asterisks.
// For example digits(45, 6) is "000045" and digits(1234567, 6) is "******".
std::string digits(std::int64_t value, std::size_t width) {
    std::string s = std::to_string(value < 0 ? 0 : value);
    if (s.size() < width)
        s.insert(0, width - s.size(), '0');
    return s.size() > width ? std::string(width, '*') : s;
}

// Parts of a pathname as texts; empty parts stay empty.
bool splitParts(const std::string& path, std::array<std::string, 6>& parts) {
    // ZUPATH gives 1-based begins and lengths; when its status is nonzero, every part comes back
    // empty and the result is false.
    std::array<std::int32_t, 6> b{}, e{}, l{};
    std::int32_t status = 0;
    ZUPATH(path, b.data(), e.data(), l.data(), status);
    for (std::size_t i = 0; i < 6; ++i)
        parts[i] = status == 0 && l[i] > 0
                       ? path.substr(static_cast<std::size_t>(b[i] - 1), static_cast<std::size_t>(l[i]))
                       : std::string();
    return status == 0;
}

// Start of the block after the one that holds `day`, for the interval name `ePart`.
bool nextBlockStart(std::int32_t* t, std::int32_t day, const std::string& ePart,
                    std::int32_t& next) {
    // The interval name sets mode through ZGINTL: mode 0 finds the block with ZBEGDT, mode 1 with
    // ZIRBEG over the first 400 words of t, and any other mode gives no next block. A block type
    // of 0 or less also gives none; otherwise ZINCBK steps from the block's first day to the next
    // block.
    std::int32_t minutes = 0, perBlock = 0, mode = 1;
    std::string name = ePart;
    gen::ZGINTL(minutes, name, perBlock, mode);
    std::int32_t y = 0, m = 0, d = 0, blockType = 0;
    if (mode == 0) {
        gen::ZBEGDT(day, minutes, y, m, d, blockType, T(t, KVERS));
    } else if (mode == 1) {
        gen::IrregularBlock block{y, m, d, blockType};
        gen::ZIRBEG(std::span<const std::int32_t>(t, 400), day, ePart, block);
        y = block.year, m = block.month, d = block.day, blockType = block.blockType;
    } else {
        return false;
    }
    if (blockType <= 0)
        return false;
    std::int32_t julian = gen::IYMDJL(y, m, d);
    next = gen::ZINCBK(blockType, julian, y, m, d);
    return true;
}

// Writer of the condensed catalogue, fed one entry at a time in sorted order.
class CondensedWriter {
public:
    // The writer holds only t and the state; the pending line, date range and last shown parts
    // live in CatalogState, so they carry from one add to the next.
    CondensedWriter(std::int32_t* t, CatalogState& st) : t_(t), st_(st) {}

    // A line holds the tag and the first five parts in st.order. The sixth ordered part is not
    // shown as a column but as the date range at the end of the line.
    bool add(const std::string& stored, const std::string& path) {
        const std::string tag =
            fixedText(stored, 8).substr(0, static_cast<std::size_t>(std::min(8, st_.tagWidth)));
        std::array<std::string, 6> parts;
        splitParts(path, parts);
        bool anyEmpty = false;
        for (const auto& p : parts)
            anyEmpty = anyEmpty || p.empty();
        // Empty parts are shown as "(null)": the pathname is rebuilt with that text in their place
        // and split again.
        if (anyEmpty) {
            std::string rebuilt = "/";
            for (const auto& p : parts)
                rebuilt += (p.empty() ? std::string("(null)") : p) + "/";
            splitParts(rebuilt, parts);
        }
        std::string line = fixedText(tag, static_cast<std::size_t>(st_.tagWidth));
        // Parts equal to the line above are shown as dashes only while every earlier part was
        // equal too. The first differing part ends the dashes for the rest of the line, and from
        // there lastShown is updated. For example, after /A/B/C/, the parts /A/B/X/ give dashes,
        // dashes, X.
        bool dashes = true;
        for (std::size_t k = 0; k < 5; ++k) {
            const std::size_t p = static_cast<std::size_t>(st_.order[k] - 1);
            const std::size_t width = static_cast<std::size_t>(st_.displayWidth[p]);
            line += "  ";
            if (dashes && st_.havePending && parts[p] == st_.lastShown[p]) {
                line += fixedText(std::string(kDashes).substr(0, width > 0 ? width - 1 : 0), width);
            } else {
                dashes = false;
                st_.lastShown[p] = parts[p];
                line += fixedText(parts[p], width);
            }
        }
        const std::size_t dIndex = static_cast<std::size_t>(st_.order[5] - 1);
        const std::string& dPart = parts[dIndex];
        const std::string& ePart = parts[4];
        std::int32_t day = 0, status = -1;
        // The date is read only when the ordered date part has at least seven characters and part
        // E at least four; otherwise status stays -1 and the entry is not a date.
        if (dPart.size() >= 7 && ePart.size() >= 4)
            gen::DATJUL(dPart, day, status);
        const bool isDate = status == 0;
        // An entry joins the pending line only when all five shown parts were equal and its date
        // parses. Its day must be the start of the block after the last joined one, or S().ccda
        // allows a gap, which marks the line. A pending line begun with no date has lastJoinedDay
        // 0 and takes no joins.
        if (dashes && st_.havePending && isDate) {
            std::int32_t expected = 0;
            const bool haveExpected = st_.lastJoinedDay != 0 &&
                                      nextBlockStart(t_, st_.lastJoinedDay, ePart, expected);
            if (haveExpected && (expected == day || S().ccda)) {
                if (expected != day)
                    st_.pendingMarked = true;
                st_.rangeEnd = dPart;
                st_.lastJoinedDay = day;
                return true;
            }
        }
        // Otherwise the pending line is written first and this entry becomes the new pending line,
        // its date part opening the range.
        if (!flush())
            return false;
        st_.pendingLine = line + "  ";
        st_.rangeStart = dPart;
        st_.rangeEnd.clear();
        st_.lastJoinedDay = isDate ? day : 0;
        st_.pendingMarked = false;
        st_.havePending = true;
        return true;
    }

    // Writes the pending line plus "start - end", or the start alone when nothing joined, with "
    // *" for a gap. havePending is cleared before the write, so a failed write is not tried again.
    bool flush() {
        if (!st_.havePending)
            return true;
        std::string text = st_.pendingLine + st_.rangeStart;
        if (!st_.rangeEnd.empty())
            text += " - " + st_.rangeEnd;
        text = std::string(trimRight(text));
        if (st_.pendingMarked) {
            text += " *";
            st_.anyMarked = true;
        }
        st_.havePending = false;
        return units::writeFormatted(st_.condensedUnit, "(1X,A)", {A(text)}) == 0;
    }

    // The footnote explaining '*' is written once, after the last line, only if some line was
    // marked.
    bool finish() {
        if (!flush())
            return false;
        if (st_.anyMarked)
            return units::writeFormatted(st_.condensedUnit,
                                         "('   *  Record time span has missing periods.')", {}) == 0;
        return true;
    }

private:
    std::int32_t* t_;
    CatalogState& st_;
};

// Writes the catalogue (and the condensed catalogue) in the order of the lines of unit 67.
bool writeOutput(std::int32_t* t, CatalogState& st, bool condensed) {
    // Each sorted key line carries, after its first totalKeyWidth columns, the six-digit record
    // number written by catalogStoreEntry. The stored line is read back by that number, so output
    // follows the sorted keys while the text comes from the entry file.
    State& s = S();
    const std::size_t column = static_cast<std::size_t>(st.totalKeyWidth);
    units::rewind(kSortOutUnit);
    CondensedWriter writer(t, st);
    bool ok = true;
    for (int i = 1; i <= st.entries && ok; ++i) {
        std::string key;
        if (units::readLine(kSortOutUnit, key) != 0) {
            ok = false;
            break;
        }
        std::int32_t status = 0;
        const std::int32_t n =
            gen::INTGR(fixedText(key.size() > column ? key.substr(column) : "", 6), 1, 6, status);
        std::string stored;
        if (status != 0 || units::readRecord(kEntryUnit, n, stored) != 0) {
            ok = false;
            break;
        }
        const std::string line(trimRight(stored));
        if (units::writeFormatted(st.catalogUnit, "(I6,2X,A)", {I(i), A(line)}) != 0) {
            ok = false;
            break;
        }
        // The pathname starts after the 48 leading columns of the long form, or after the tag and
        // two blanks (10 columns) of the short form.
        const std::size_t from = st.longForm ? 48 : 10;
        const std::string path = line.size() > from ? line.substr(from) : std::string();
        if (s.mapOn && s.mapUnit > 0)
            units::writeFormatted(s.mapUnit, "(A)", {A(path)});
        if (condensed && !writer.add(line, path))
            ok = false;
    }
    if (ok && condensed)
        ok = writer.finish();
    if (!ok)
        msg(1, "(/,' **** ERROR - ZCAT:   Error during write to',' the catalog file ****',/,' "
               "Unable to complete catalog ')");
    // ccda is cleared after every catalogue, so allowing gaps lasts for one write only.
    s.ccda = false;
    return ok;
}

} // namespace

// Any "O=" turns the condensed catalogue off and is blanked out of the instructions. "O=OFF" turns
// sorting off. Letters A to F give the order; parts not named follow in the order A, B, C, F, E,
// D. For example "O=BA" gives {2,1,3,6,5,4}. With no letters after "O=", the order is unchanged.
void catalogOrderInstruction(CatalogState& st, std::string& instr) {
    const std::size_t at = instr.find("O=");
    if (at == std::string::npos)
        return;
    st.condensed = false;
    instr[at] = ' ';
    instr[at + 1] = ' ';
    std::size_t p = at + 2;
    if (instr.compare(p, 3, "OFF") == 0) {
        instr.replace(p, 3, "   ");
        st.sort = false;
        return;
    }
    std::array<int, 6> order{};
    std::size_t n = 0;
    while (n < 6 && p < instr.size() && instr[p] >= 'A' && instr[p] <= 'F') {
        order[n++] = instr[p] - 'A' + 1;
        instr[p++] = ' ';
    }
    if (n == 0)
        return;
    for (int d : {1, 2, 3, 6, 5, 4}) {
        if (n >= 6)
            break;
        if (std::find(order.begin(), order.begin() + static_cast<long>(n), d) == order.begin() + static_cast<long>(n))
            order[n++] = d;
    }
    st.order = order;
}

// The scratch files go in a new private temporary directory from mkdtemp. The sort input is opened
// sequential and the entry file direct-access with records of kStoredLineLength. Any failure
// reports the error number, unit and name, removes what was made and returns false.
bool catalogSortSetup(CatalogState& st) {
    std::string tmpl = (fs::temp_directory_path() / "kstcat-XXXXXX").string();
    std::string failedName;
    int failedUnit = 0, error = 0;
    if (::mkdtemp(tmpl.data()) == nullptr) {
        error = errno;
        failedUnit = kSortInUnit;
        failedName = tmpl;
    } else {
        st.scratchDir = tmpl;
        st.sortInName = tmpl + "/SCRATCH.66";
        st.sortOutName = tmpl + "/SCRATCH.67";
        st.entryName = tmpl + "/SCRATCH.68";
        units::OpenOptions seq;
        seq.status = units::OpenStatus::New;
        units::OpenOptions direct = seq;
        direct.access = units::Access::Direct;
        direct.recordLength = kStoredLineLength;
        if ((error = units::open(kSortInUnit, st.sortInName, seq)) != 0) {
            failedUnit = kSortInUnit;
            failedName = st.sortInName;
        } else if ((error = units::open(kEntryUnit, st.entryName, direct)) != 0) {
            failedUnit = kEntryUnit;
            failedName = st.entryName;
        }
    }
    if (failedUnit != 0) {
        msg(1,
            "(' *** ERROR - ZCAT:  Unable to Access Needed Scratch',' Files for Sort ***',/,' "
            "The Catalog is NOT Sorted;  Error:',I5,/,' Unit:',I5,'  File: ',A,/)",
            {I(error), I(failedUnit), A(failedName)});
        catalogSortCleanup(st);
        return false;
    }
    // Key columns follow the sort order. For example, with order {1,2,3,6,5,4} and every key width
    // 10, A starts at 1, B at 11, C at 21, F at 31, E at 41 and D at 51, for a total of 60.
    int column = 1;
    for (int p : st.order) {
        st.keyColumn[static_cast<std::size_t>(p - 1)] = column;
        column += st.keyWidth[static_cast<std::size_t>(p - 1)];
    }
    st.totalKeyWidth = column - 1;
    // Display widths start at 6 and the tag width at 3; catalogWidenDisplay only ever raises them.
    st.displayWidth.fill(6);
    st.tagWidth = 3;
    return true;
}

// Clearing scratchDir after removal makes a second cleanup close the units but leave the file
// system alone; removal errors are ignored through the error_code.
void catalogSortCleanup(CatalogState& st) {
    units::close(kSortInUnit, true);
    units::close(kSortOutUnit, true);
    units::close(kEntryUnit, true);
    if (!st.scratchDir.empty()) {
        std::error_code ec;
        fs::remove_all(st.scratchDir, ec);
        st.scratchDir.clear();
    }
}

void catalogWidenDisplay(CatalogState& st, const CatalogEntry& entry,
                         const std::array<int, 6>& lengths) {
    for (std::size_t i = 0; i < 6; ++i)
        st.displayWidth[i] = std::max(st.displayWidth[i], lengths[i]);
    // The tag width counts at most eight characters, trimmed at the right.
    const int tagLength = static_cast<int>(trimRight(entry.tag.substr(0, std::min<std::size_t>(8, entry.tag.size()))).size());
    st.tagWidth = std::max(st.tagWidth, tagLength);
}

bool catalogStoreEntry(CatalogState& st, const CatalogEntry& e, const std::string& /*line*/,
                       const std::array<int, 6>& beginsIn, const std::array<int, 6>& endsIn) {
    // The entry's record number is st.entries as it stands at this call; the same number goes at
    // the end of the key, which is how writeOutput finds the line again.
    const int n = st.entries;
    std::string stored;
    int w = 0;
    if (st.longForm)
        w = units::writeText(stored, kStoredLineLength, "(A8,2X,A6,2X,A7,1X,A5,2X,A3,I4,I5,3X,A)",
                             {A(fixedText(e.tag, 8)), A(fixedText(e.program, 6)),
                              A(fixedText(e.date, 7)), A(fixedText(e.time, 5)),
                              A(fixedText(e.typeName, 3)), I(e.version), I(e.logicalLength),
                              A(e.path)});
    else
        w = units::writeText(stored, kStoredLineLength, "(A8,2X,A)",
                             {A(fixedText(e.tag, 8)), A(e.path)});
    if (w != 0 || units::writeRecord(kEntryUnit, n, stored) != 0)
        return false;

    // The key: each part in its column, dates and intervals as numbers so they sort by time.
    std::string copy = e.path;
    std::array<int, 6> begins = beginsIn, ends = endsIn;
    // An end before its begin is raised to the begin, so partText of an empty part yields one
    // character rather than nothing.
    for (std::size_t i = 0; i < 6; ++i)
        if (ends[i] < begins[i])
            ends[i] = begins[i];
    auto partText = [&](std::size_t i) {
        if (begins[i] < 1 || ends[i] < begins[i] || static_cast<std::size_t>(ends[i]) > copy.size())
            return std::string();
        return copy.substr(static_cast<std::size_t>(begins[i] - 1),
                           static_cast<std::size_t>(ends[i] - begins[i] + 1));
    };
    // Lengths use the unclamped ends, so an empty part has length 0 and stays out of the key.
    std::array<int, 6> lengths{};
    for (std::size_t i = 0; i < 6; ++i)
        lengths[i] = begins[i] >= 1 && endsIn[i] >= begins[i] ? endsIn[i] - begins[i] + 1 : 0;
    bool eWidened = false;
    std::int32_t type = e.type;
    // A type of -1 with a nine-character D part is sorted as a type in 100 to 199.
    if (type == -1 && lengths[3] == 9)
        type = 100;
    // For types 100 to 199, D becomes the day plus 100000 and E the interval's minutes plus 100,
    // each as six digits, so a text sort orders them by number. For example, day 45000 gives
    // "145000" and 60 minutes gives "000160".
    if (type >= 100 && type <= 199 && lengths[3] > 0 && lengths[4] > 0) {
        std::string ename = partText(4);
        std::int32_t minutes = 0, perBlock = 0, mode = 1;
        gen::ZGINTL(minutes, ename, perBlock, mode);
        std::int32_t day = 0, status = -1;
        gen::DATJUL(partText(3), day, status);
        if ((mode == 0 || mode == 1) && status == 0) {
            const std::size_t db = static_cast<std::size_t>(begins[3] - 1);
            const std::size_t dl = static_cast<std::size_t>(lengths[3]);
            copy.replace(db, dl, fixedText(digits(day + 100000, 6), dl));
            // The E part is widened over its two slashes to hold six digits.
            begins[4] -= 1;
            ends[4] += 1;
            eWidened = true;
            const std::size_t eb = static_cast<std::size_t>(begins[4] - 1);
            const std::size_t el = static_cast<std::size_t>(ends[4] - begins[4] + 1);
            copy.replace(eb, el, fixedText(digits(minutes + 100, 6), el));
        }
    } else if (type >= 400 && type <= 499) {
        for (std::size_t i : {std::size_t{3}, std::size_t{4}}) {
            // Only a part that holds all nine characters is rewritten, so the number never
            // runs into the next part.
            if (lengths[i] < 9)
                continue;
            std::int32_t day = 0, status = -1;
            gen::DATJUL(partText(i).substr(0, 9), day, status);
            if (status == 0)
                copy.replace(static_cast<std::size_t>(begins[i] - 1), 9, digits(day + 100000, 9));
        }
    }
    std::string key(static_cast<std::size_t>(st.totalKeyWidth), ' ');
    for (int p : st.order) {
        const std::size_t i = static_cast<std::size_t>(p - 1);
        const std::size_t width = static_cast<std::size_t>(st.keyWidth[i]);
        // The widened E part is taken over its new span, which includes its slashes.
        const std::string text = lengths[i] > 0 || (i == 4 && eWidened) ? partText(i) : std::string();
        key.replace(static_cast<std::size_t>(st.keyColumn[i] - 1), width, fixedText(text, width));
    }
    // The key is followed by the record number in six columns, read back from column
    // totalKeyWidth.
    return units::writeFormatted(kSortInUnit, "(A,I6)", {A(key), I(n)}) == 0;
}

void catalogWriteCondensedTitle(std::int32_t* t, CatalogState& st, bool& error) {
    ZCATIT(t, st.condensedUnit, st, true, st.instructions, error);
}

// The sort counts as failed when its status or the output size check fails, or when the output is
// smaller than the input. The unsorted input file is then opened on the sorted-output unit, the
// title is rewritten with sorting off, and entries are written in stored order with no condensed
// catalogue.
bool catalogSortAndWrite(std::int32_t* t, CatalogState& st) {
    msg(3, "('Sorting...')");
    units::endFile(kSortInUnit);
    units::close(kSortInUnit);
    std::int32_t status = 0;
    sortFileByKeys(st.sortInName, st.sortOutName, status);
    int code = 0;
    std::int64_t inSize = 0, outSize = 0;
    std::int32_t s1 = 0, s2 = 0;
    filesizen(st.sortInName, inSize, s1);
    filesizen(st.sortOutName, outSize, s2);
    if (status != 0 || s2 != 0 || outSize < inSize) {
        code = -2;
    } else {
        units::OpenOptions o;
        o.status = units::OpenStatus::Old;
        code = units::open(kSortOutUnit, st.sortOutName, o);
    }
    if (code != 0) {
        msg(1, "(' ZCAT:  Unable to Sort Catalog,  Error:',I6,/)", {I(code)});
        st.condensed = false;
        units::OpenOptions o;
        o.status = units::OpenStatus::Old;
        bool error = units::open(kSortOutUnit, st.sortInName, o) != 0;
        if (!error) {
            st.sort = false;
            ZCATIT(t, st.catalogUnit, st, false, st.instructions, error);
        }
        if (error || !writeOutput(t, st, false)) {
            msg(1, "(/,' **** ERROR - ZCAT:  Error During Write to',' the Catalog File ***',/,' "
                   "Unable to Complete Catalog',/)");
            return false;
        }
        return true;
    }
    // A condensed title that cannot be written turns the condensed catalogue off, and the plain
    // catalogue is still written.
    if (st.condensed) {
        bool error = false;
        catalogWriteCondensedTitle(t, st, error);
        if (error)
            st.condensed = false;
    }
    return writeOutput(t, st, st.condensed);
}

} // namespace qor::kst
