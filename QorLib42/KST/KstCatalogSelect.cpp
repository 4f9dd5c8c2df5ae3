// Catalogue selection: the instruction language, date references and the test of one entry.
#include "QorLib42/KST/KstCatalog.h"

#include "QorLib42/GEN/Dates.h"
#include "QorLib42/GEN/Intervals.h"
#include "QorLib42/GEN/Text.h"
#include "QorLib42/KST/KstInternal.h"
#include "QorLib42/KST/KstRecords.h"

#include <cctype>

namespace qor::kst {
using namespace detail;

namespace {

// An empty string is refused, so a date reference with no count never passes as a number; each
// character is cast to unsigned char before the isdigit test.
bool allDigits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Mode and comparison text of one part's value (upper case, cut at its last non-blank).
void partMode(std::string value, int& mode, std::string& text) {
    // An empty value selects by exact match against empty text, so only entries whose part is
    // empty or absent pass.
    if (value.empty()) {
        mode = 2;
        text.clear();
        return;
    }
    // A leading '#' negates whatever test the rest of the value asks for.
    bool negate = false;
    if (value[0] == '#') {
        negate = true;
        value.erase(0, 1);
    }
    bool endsWith = false, beginsWith = false;
    // A trailing '@' means the part must begin with the text and a leading '@' means it must end
    // with it. For example "ABC@" tests the start, "@ABC" the end, and "@ABC@" asks for the text
    // anywhere.
    if (!value.empty() && value.back() == '@') {
        beginsWith = true;
        value.pop_back();
    }
    if (!value.empty() && value[0] == '@') {
        endsWith = true;
        value.erase(0, 1);
    }
    if ((beginsWith || endsWith) && value.empty()) {
        // "@", "@@", "#@" and "#@@" alone select everything.
        mode = 1;
        text.clear();
        return;
    }
    // The whole pattern is kept (up to the 64 characters of a part), so a long pattern selects
    // what it says instead of silently never matching.
    if (value.size() > 64)
        value.resize(64);
    text = value;
    // Modes are 2 exact, 3 begins, 4 ends and 5 contains, with 6 to 9 their negations. For example
    // "#@ABC@" gives 5, negated to 9.
    int m = 2;
    if (beginsWith && endsWith)
        m = 5;
    else if (beginsWith)
        m = 3;
    else if (endsWith)
        m = 4;
    if (negate)
        m = m == 2 ? 6 : m + 4; // 3 -> 7, 4 -> 8, 5 -> 9
    mode = m;
}

// All three tests are worked out before the switch, and the size checks keep substr in range.
// Empty text begins, ends and is contained in any part. Mode 1 passes everything, and an unknown
// mode fails.
bool partMatches(int mode, std::string_view part, std::string_view text) {
    const bool begins = part.size() >= text.size() && part.substr(0, text.size()) == text;
    const bool ends =
        part.size() >= text.size() && part.substr(part.size() - text.size()) == text;
    const bool contains = part.find(text) != std::string_view::npos;
    switch (mode) {
    case 1: return true;
    case 2: return part == text;
    case 3: return begins;
    case 4: return ends;
    case 5: return contains;
    case 6: return part != text;
    case 7: return !begins;
    case 8: return !ends;
    case 9: return !contains;
    default: return false;
    }
}

} // namespace

// Turns a relative date reference such as "T-7D" into a date text. The first letter is T or D
// (count from today), M (first of this month) or Y (first of this year), then a sign, one to three
// digits and the unit D, M or Y. On any refusal, value is left as given and length stays 0.
void ZCATDR(std::string& value, std::int32_t& length) {
    length = 0;
    const std::string v = upper(trimRight(value));
    if (v.size() < 4 || v.size() > 6)
        return;
    const char ref = v[0], sign = v[1], unit = v.back();
    if ((ref != 'T' && ref != 'D' && ref != 'M' && ref != 'Y') || (sign != '+' && sign != '-') ||
        (unit != 'D' && unit != 'M' && unit != 'Y'))
        return;
    // The digits lie between the sign and the unit. For "Y+10Y", size 5 gives substr(2, 2), which
    // is "10".
    const std::string digits = v.substr(2, v.size() - 3);
    if (!allDigits(digits))
        return;
    // The sign is kept in front of the digits, so "T-7D" yields a count of -7 and a result of
    // today minus 7.
    std::int32_t count = gen::INTCHR(std::string(1, sign) + digits);
    std::int32_t today = 0, minutes = 0;
    gen::CURTIM(today, minutes);
    std::int32_t year = 0, month = 0, day = 0;
    gen::JLIYMD(today, year, month, day);
    std::int32_t refDay = today;
    if (ref == 'M')
        refDay = gen::IYMDJL(year, month, 1);
    else if (ref == 'Y')
        refDay = gen::IYMDJL(year, 1, 1);
    std::int32_t result = refDay;
    if (unit == 'D') {
        result = refDay + count;
    } else if (unit == 'M') {
        std::int32_t endMinutes = 0;
        gen::INCTIM(30, 1, count, refDay, 1440, result, endMinutes);
    } else {
        // A year count keeps the reference's month and day and moves only the year.
        std::int32_t y = 0, m = 0, d = 0;
        gen::JLIYMD(refDay, y, m, d);
        result = gen::IYMDJL(y + count, m, d);
    }
    // JULDAT fills at most nine characters and reports how many in n; a non-positive n leaves
    // value unchanged.
    std::string date(9, ' ');
    std::int32_t n = 0;
    gen::JULDAT(result, 104, date, n);
    if (n <= 0)
        return;
    value = date.substr(0, static_cast<std::size_t>(n));
    length = n;
}

// Every call starts from a state that selects everything: mode 1 for all six parts, no date,
// program or filter condition, and select false. Blank instructions return in that state.
void ZSETCA(std::string_view instructions, CatalogState& st) {
    ensureInit();
    st.select = false;
    st.invalid = false;
    st.mode.fill(1);
    for (auto& t : st.text)
        t.clear();
    st.textLength.fill(0);
    st.lastWrite = 0;
    st.lastWriteDay = 0;
    st.program = false;
    st.programName.clear();
    st.filter.clear();

    // Instructions are upper-cased once here, so patterns, keywords and the program name are all
    // compared in upper case.
    const std::string text = upper(instructions);
    if (trimRight(text).empty())
        return;

    std::array<std::string, 6> parts;
    std::array<std::int32_t, 6> lengths{};
    ZGPNP(text, parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], lengths.data());
    // A first length of -10 skips the part patterns altogether. Each part with a negative length
    // keeps mode 1, so it passes any entry.
    if (lengths[0] != -10) {
        for (int i = 0; i < 6; ++i) {
            if (lengths[static_cast<std::size_t>(i)] < 0)
                continue;
            st.select = true;
            std::string value = std::string(trimRight(parts[static_cast<std::size_t>(i)]));
            value.resize(std::min<std::size_t>(value.size(),
                                                static_cast<std::size_t>(lengths[static_cast<std::size_t>(i)])));
            // Only part D, and only when it is at most six characters, is tried as a date
            // reference. When it resolves, the date replaces the pattern before its mode is worked
            // out.
            if (i == 3 && !value.empty() && value.size() <= 6) {
                std::string resolved = value;
                std::int32_t n = 0;
                ZCATDR(resolved, n);
                if (n > 0) {
                    value = resolved;
                    msg(3, "(' -----KST--- ZCATLG: Date reference set to D=',A)", {A(value)});
                }
            }
            partMode(value, st.mode[static_cast<std::size_t>(i)],
                     st.text[static_cast<std::size_t>(i)]);
            st.textLength[static_cast<std::size_t>(i)] =
                static_cast<int>(st.text[static_cast<std::size_t>(i)].size());
        }
    }

    // PARSLI gives up to 20 fields with 1-based begins, hence the -1 in substr.
    std::int32_t count = 0;
    std::vector<std::int32_t> begins, ends, lens;
    gen::PARSLI(text, 20, count, begins, ends, lens);
    for (std::int32_t f = 0; f < count; ++f) {
        if (lens[static_cast<std::size_t>(f)] <= 0)
            continue;
        const std::string field =
            text.substr(static_cast<std::size_t>(begins[static_cast<std::size_t>(f)] - 1),
                        static_cast<std::size_t>(lens[static_cast<std::size_t>(f)]));
        // "LW<", "LW=" or "LW>" followed by a date sets lastWrite to 1, 2 or 3 with that day. A
        // missing operator or a date DATJUL rejects marks the instructions invalid and returns at
        // once, so later fields and any "S=" filter are not read.
        if (field.rfind("LW", 0) == 0) {
            int cond = 0;
            if (field.size() >= 3)
                cond = field[2] == '<' ? 1 : field[2] == '=' ? 2 : field[2] == '>' ? 3 : 0;
            std::int32_t day = 0, status = -1;
            if (cond != 0 && field.size() > 3)
                gen::DATJUL(field.substr(3), day, status);
            if (cond == 0 || status != 0) {
                msg(1,
                    "(' -----KST*** ZCAT:  Unrecognized Last Write Date',/,' Catalog "
                    "Instructions: ',A)",
                    {A(trimRight(text))});
                st.lastWrite = -1;
                st.invalid = true;
                return;
            }
            st.lastWrite = cond;
            st.lastWriteDay = day;
            st.select = true;
        } else if (field.rfind("PR", 0) == 0 && field.find('=') != std::string::npos) {
            const std::size_t eq = field.find('=');
            if (eq + 1 >= field.size()) {
                msg(1,
                    "(' -----KST*** ZCAT:  Unrecognized Program Reference',/,' Catalog "
                    "Instructions: ',A)",
                    {A(trimRight(text))});
                st.invalid = true;
                return;
            }
            st.programName = field.substr(eq + 1, 6);
            st.program = true;
            st.select = true;
        }
    }

    // The filter is the text after the first "S=", at most 100 characters, trimmed at the right.
    if (const std::size_t at = text.find("S="); at != std::string::npos) {
        std::string rest = text.substr(at + 2, 100);
        st.filter = std::string(trimRight(rest));
    }
}

// Tests run in order: the six parts, then the last-write date, then the program, and the first
// failure returns with match still false. The ends array is not used.
void ZMATCA(const CatalogState& st, std::string_view path, const std::array<int, 6>& begins,
            const std::array<int, 6>& /*ends*/, const std::array<int, 6>& lengths,
            std::string_view date, std::string_view program, bool& match) {
    match = false;
    for (std::size_t i = 0; i < 6; ++i) {
        std::string_view part;
        // A part with no length, or whose span runs past the path, is compared as empty text.
        if (lengths[i] > 0 && begins[i] >= 1 &&
            static_cast<std::size_t>(begins[i] - 1 + lengths[i]) <= path.size())
            part = path.substr(static_cast<std::size_t>(begins[i] - 1),
                               static_cast<std::size_t>(lengths[i]));
        if (!partMatches(st.mode[i], part, st.text[i]))
            return;
    }
    if (st.lastWrite > 0) {
        // When a date condition is set, an entry with a blank or unreadable date never matches.
        // For example, with "LW<" the entry's day must be strictly before lastWriteDay.
        const std::string d(trimRight(date));
        if (d.empty())
            return;
        std::int32_t day = 0, status = -1;
        gen::DATJUL(d, day, status);
        if (status != 0)
            return;
        if ((st.lastWrite == 1 && !(day < st.lastWriteDay)) ||
            (st.lastWrite == 2 && day != st.lastWriteDay) ||
            (st.lastWrite == 3 && !(day > st.lastWriteDay)))
            return;
    }
    if (st.program) {
        // Both names are cut or blank-padded to six characters, so a stored name shorter than six
        // still matches the padded entry name.
        std::string want = st.programName, have(program.substr(0, std::min<std::size_t>(6, program.size())));
        want.resize(6, ' ');
        have.resize(6, ' ');
        if (upper(have) != want)
            return;
    }
    match = true;
}

} // namespace qor::kst
