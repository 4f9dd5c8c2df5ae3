// Text and character routines of the storage library, and packing of characters into words.
#include "QorLib42/GEN/Text.h"

#include "platform/text/Text.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

namespace qor::gen {

namespace {

using i32 = std::int32_t;

// Narrows the size to int32; the positions used by these routines are int32.
i32 size32(const std::string &s) {
    return static_cast<i32>(s.size());
}

// The part [begin, begin+count-1] of a text of length n, cut to 1..n; empty when last < first.
struct Range {
    // Both ends are 1-based and inclusive.
    std::int64_t first;
    std::int64_t last;
};

Range clip(std::int64_t begin, std::int64_t count, std::int64_t n) {
    // For example, begin -2 with count 5 in a text of 10 gives 1..2, and begin 8 with count 5
    // gives 8..10. A count of 0 gives last < first, which is empty.
    Range r{begin, begin + count - 1};
    if (r.first < 1)
        r.first = 1;
    if (r.last > n)
        r.last = n;
    return r;
}

char at(const std::string &s, std::int64_t pos) {
    // The position is 1-based and not checked; callers keep it in 1..n.
    return s[static_cast<std::size_t>(pos - 1)];
}


// The scan positions of ISCAN and NSCAN, in scan order, kept inside the text.
template <typename Visit> i32 scan(const std::string &text, i32 begin, i32 count, Visit visit) {
    const std::int64_t n = size32(text);
    // A positive count scans forward over begin..begin+count-1, and a negative count scans
    // backward over begin..begin+count+1. Positions outside the text are skipped rather than
    // ending the scan. A count of 0 finds nothing.
    if (count > 0) {
        for (std::int64_t p = begin; p < std::int64_t{begin} + count; ++p)
            if (p >= 1 && p <= n && visit(at(text, p)))
                return static_cast<i32>(p);
    } else if (count < 0) {
        for (std::int64_t p = begin; p > std::int64_t{begin} + count; --p)
            if (p >= 1 && p <= n && visit(at(text, p)))
                return static_cast<i32>(p);
    }
    return 0;
}

std::string_view setPart(const std::string &set, i32 setBegin, i32 setCount) {
    // Only the clipped part of the set counts. When that part is empty, ISCAN never matches and
    // NSCAN matches at the first position inside the text.
    const Range r = clip(setBegin, setCount, size32(set));
    if (r.last < r.first)
        return {};
    return std::string_view(set).substr(static_cast<std::size_t>(r.first - 1),
                                        static_cast<std::size_t>(r.last - r.first + 1));
}

void putByte(std::span<i32> packed, std::int64_t position, i32 code) {
    // Four characters fit in each 32-bit word, with position 1 in the low byte. Position 6 is word
    // 1 (0-based) at shift 8. Positions outside the words are ignored, and only the target byte
    // changes.
    if (position < 1 || position > static_cast<std::int64_t>(packed.size()) * 4)
        return;
    const auto word = static_cast<std::size_t>((position - 1) / 4);
    const auto shift = static_cast<unsigned>(((position - 1) % 4) * 8);
    auto w = static_cast<std::uint32_t>(packed[word]);
    w &= ~(std::uint32_t{0xFF} << shift);
    w |= (static_cast<std::uint32_t>(code) & 0xFFu) << shift;
    packed[word] = static_cast<i32>(w);
}

i32 getByte(std::span<const i32> packed, std::int64_t position) {
    // Positions outside the words read as a blank.
    if (position < 1 || position > static_cast<std::int64_t>(packed.size()) * 4)
        return ' ';
    const auto word = static_cast<std::size_t>((position - 1) / 4);
    const auto shift = static_cast<unsigned>(((position - 1) % 4) * 8);
    return static_cast<i32>((static_cast<std::uint32_t>(packed[word]) >> shift) & 0xFFu);
}

// Blanks output(first .. last), kept inside the output.
void blankRange(std::string &output, std::int64_t first, std::int64_t last) {
    // When first > last the count is not positive, so nothing is blanked.
    const Range r = clip(first, last - first + 1, size32(output));
    for (std::int64_t p = r.first; p <= r.last; ++p)
        output[static_cast<std::size_t>(p - 1)] = ' ';
}

void putChar(std::string &output, std::int64_t pos, char c) {
    // Positions outside the output are silently dropped.
    if (pos >= 1 && pos <= size32(output))
        output[static_cast<std::size_t>(pos - 1)] = c;
}

} // namespace

void storeFixed(std::string_view field, std::string &text) {
    // Assigns with fixed length: the field is cut to the text's size or padded with blanks.
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = i < field.size() ? field[i] : ' ';
}

std::int32_t lastNonBlank(std::string_view text) {
    // The length left after stripping trailing blanks is the 1-based position of the last
    // non-blank, and 0 for an empty or all-blank text.
    return static_cast<std::int32_t>(plat::text::stripTrailingView(text, ' ').size());
}

// Reads an integer field as a formatted integer read does: blanks are ignored, a blank field
// reads 0, one sign may lead. False on any other character or on overflow.
bool readIntegerField(std::string_view field, std::int32_t &value) {
    std::int64_t v = 0;
    bool negative = false;
    bool seenSign = false;
    bool seenDigit = false;
    for (char c : field) {
        // Blanks anywhere are skipped, so " 1 2" reads 12. A sign that comes after a digit fails
        // as a non-digit.
        if (c == ' ')
            continue;
        if ((c == '+' || c == '-') && !seenSign && !seenDigit) {
            seenSign = true;
            negative = c == '-';
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        seenDigit = true;
        v = v * 10 + (c - '0');
        // The bound allows a magnitude of 2^31 so that "-2147483648" reads; the positive side is
        // checked after the sign is applied.
        if (v > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min())
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

void CHRLNB(const std::string &text, std::int32_t &position) {
    position = lastNonBlank(text);
}

void CHRFLB(const std::string &text, std::int32_t &first, std::int32_t &last) {
    last = lastNonBlank(text);
    first = 0;
    // Both results are 0 for a blank text. After that, find_first_not_of is sure to find a
    // character.
    if (last == 0)
        return;
    const auto pos = text.find_first_not_of(' ');
    first = static_cast<i32>(pos) + 1;
}

void LFLNB(const std::string &text, const std::int32_t &begin, const std::int32_t &count,
           std::int32_t &first, std::int32_t &length) {
    first = 0;
    length = 0;
    if (count <= 0)
        return;
    // The window is clipped to the text. For example, "  AB  C " with begin 1 and count 8 gives
    // first 3 and length 5.
    const Range r = clip(begin, count, size32(text));
    std::int64_t f = r.first;
    while (f <= r.last && at(text, f) == ' ')
        ++f;
    if (f > r.last)
        return;
    std::int64_t l = r.last;
    // This cannot run past f, because the character at f is not a blank.
    while (at(text, l) == ' ')
        --l;
    first = static_cast<i32>(f);
    length = static_cast<i32>(l - f + 1);
}

// Returns the first position, stepping one character at a time, where the group does not start.
// For example, "aaab" with the group "aa" gives 3. It returns 0 when either text is empty, the
// text is shorter than the group, or every position matches.
std::int32_t NINDX(const std::string &text, const std::string &group) {
    const i32 n = size32(text);
    const i32 g = size32(group);
    if (n <= 0 || g <= 0 || n < g)
        return 0;
    for (i32 p = 1; p <= n - g + 1; ++p)
        if (text.compare(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(g), group) != 0)
            return p;
    return 0;
}

// Works like NINDX but from the right, starting at the last position where the group could fit.
std::int32_t NINDXR(const std::string &text, const std::string &group) {
    const i32 n = size32(text);
    const i32 g = size32(group);
    if (n <= 0 || g <= 0 || n < g)
        return 0;
    for (i32 p = n - g + 1; p >= 1; --p)
        if (text.compare(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(g), group) != 0)
            return p;
    return 0;
}

// Finds the last occurrence, 1-based. For example, "abcabc" with "bc" gives 5. The result is 0 for
// an empty sub or no match.
std::int32_t INDEXR(const std::string &text, const std::string &sub) {
    if (sub.empty() || text.size() < sub.size())
        return 0;
    const auto pos = text.rfind(sub);
    return pos == std::string::npos ? 0 : static_cast<i32>(pos) + 1;
}

std::int32_t ISCAN(const std::string &text, const std::int32_t &begin, const std::int32_t &count,
                   const std::string &set, const std::int32_t &setBegin,
                   const std::int32_t &setCount, std::int32_t &which) {
    const std::string_view members = setPart(set, setBegin, setCount);
    which = 0;
    i32 place = 0;
    const i32 pos = scan(text, begin, count, [&](char c) {
        const auto k = members.find(c);
        if (k == std::string_view::npos)
            return false;
        place = static_cast<i32>(k) + 1;
        return true;
    });
    if (pos != 0)
        which = place;
    return pos;
}

std::int32_t NSCAN(const std::string &text, const std::int32_t &begin, const std::int32_t &count,
                   const std::string &set, const std::int32_t &setBegin,
                   const std::int32_t &setCount) {
    const std::string_view members = setPart(set, setBegin, setCount);
    return scan(text, begin, count,
                [&](char c) { return members.find(c) == std::string_view::npos; });
}

std::int32_t INTGR(const std::string &text, const std::int32_t &begin, const std::int32_t &width,
                   std::int32_t &status) {
    status = -1;
    // A field that reaches past the end of the text is a read failure, not a read of
    // whatever lies beyond it.
    if (begin < 1 || width < 1 || width > 50 ||
        std::int64_t{begin} + width - 1 > static_cast<std::int64_t>(text.size()))
        return -1;
    i32 value = 0;
    if (!readIntegerField(std::string_view(text).substr(static_cast<std::size_t>(begin - 1),
                                                   static_cast<std::size_t>(width)),
                     value))
        return -1;
    status = 0;
    return value;
}

// Returns -1 for an empty text, a text of 1000 or more characters, or an unreadable one, which
// cannot be told apart from the value -1.
std::int32_t INTCHR(const std::string &text) {
    if (text.empty() || text.size() >= 1000)
        return -1;
    i32 value = 0;
    return readIntegerField(text, value) ? value : -1;
}

namespace {

// The non-blank run of a field that LJSTR and RJSTR move, read from a copy of the input cut or
// padded to 200 characters; outLast is the end of the output field.
struct FieldRun {
    // The input is cut or padded to 200 characters, so positions up to 200 read blanks beyond the
    // input.
    std::string scratch;
    i32 first = 0;
    i32 length = 0;
    std::int64_t outLast = 0;
    // i is a 0-based offset into the run that starts at first.
    char operator[](i32 i) const { return scratch[static_cast<std::size_t>(first - 1 + i)]; }
};

// Finds the run; false when there is nothing to move: no field, or a blank one (then the
// output field is blanked).
bool findFieldRun(const std::string &input, i32 begin, i32 count, std::string &output,
                  i32 outBegin, FieldRun &run) {
    // A count of zero or less leaves the output untouched.
    if (count <= 0)
        return false;
    run.scratch = input.substr(0, 200);
    run.scratch.resize(200, ' ');
    LFLNB(run.scratch, begin, count, run.first, run.length);
    // The output field has the same width, count, as the input field.
    run.outLast = std::int64_t{outBegin} + count - 1;
    if (run.length == 0) {
        blankRange(output, outBegin, run.outLast);
        return false;
    }
    return true;
}

} // namespace

// Copies the run with its interior blanks to the start of the output field and blanks the rest.
// For example, "  AB  " with begin 1 and count 6 gives "AB" followed by four blanks.
void LJSTR(const std::string &input, const std::int32_t &begin, const std::int32_t &count,
           std::string &output, const std::int32_t &outBegin) {
    FieldRun run;
    if (!findFieldRun(input, begin, count, output, outBegin, run))
        return;
    for (i32 i = 0; i < run.length; ++i)
        putChar(output, std::int64_t{outBegin} + i, run[i]);
    blankRange(output, std::int64_t{outBegin} + run.length, run.outLast);
}

void RJSTR(const std::string &input, const std::int32_t &begin, const std::int32_t &count,
           std::string &output, const std::int32_t &outBegin) {
    FieldRun run;
    if (!findFieldRun(input, begin, count, output, outBegin, run))
        return;
    // The run's last character lands at outLast, so "  AB  " gives four blanks then "AB".
    const std::int64_t start = run.outLast - run.length + 1;
    blankRange(output, outBegin, start - 1);
    for (i32 i = 0; i < run.length; ++i)
        putChar(output, start + i, run[i]);
}

// Copies non-blanks to the front of the output and stops when the output is full. The rest of the
// output is untouched, and count is the number written. For example, "A B C" gives "ABC" with
// count 3.
void REMBLK(const std::string &input, std::string &output, std::int32_t &count) {
    count = 0;
    for (char c : input) {
        if (c == ' ')
            continue;
        if (count >= size32(output))
            break;
        output[static_cast<std::size_t>(count++)] = c;
    }
}

void UPCASE(std::string &text) {
    // Changes only ASCII lower-case letters.
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
}

void chrfil(std::string &text, const char &fill) {
    for (char &c : text)
        c = fill;
}

void chrblk(std::string &text) {
    chrfil(text, ' ');
}

void PARSEQ(const std::string &line, const std::int32_t &limit, std::int32_t &count,
            std::string &keys, std::vector<std::int32_t> &begins, std::vector<std::int32_t> &ends,
            std::vector<std::int32_t> &lengths) {
    count = 0;
    keys.clear();
    begins.clear();
    ends.clear();
    lengths.clear();
    // Scans only up to the last non-blank.
    const i32 n = lastNonBlank(line);
    const auto c = [&line](i32 pos) { return line[static_cast<std::size_t>(pos - 1)]; };
    const auto add = [&](char key, i32 b, i32 e, i32 len) {
        ++count;
        keys += key;
        begins.push_back(b);
        ends.push_back(e);
        lengths.push_back(len);
    };
    // Starting at 2 keeps the key position at 1 or more.
    i32 search = 2;
    while (count < limit && search <= n) {
        i32 eq = 0;
        for (i32 p = search; p <= n; ++p)
            if (c(p) == '=') {
                eq = p;
                break;
            }
        if (eq == 0)
            break;
        const i32 valueBegin = eq + 1;
        i32 keyPos = eq - 1;
        // One blank between the key and "=" is allowed, as in "A =5".
        if (c(keyPos) == ' ' && keyPos > 1)
            --keyPos;
        char key = c(keyPos);
        // A key counts only at the start of the line or after a blank or a comma.
        if (keyPos > 1 && c(keyPos - 1) != ' ' && c(keyPos - 1) != ',')
            key = ' ';
        // An "=" at the end gives an empty value, with begin = end = eq+1 and length 0.
        if (eq == n) {
            add(key, valueBegin, valueBegin, 0);
            break;
        }
        i32 next = 0;
        for (i32 p = eq + 1; p <= n; ++p)
            if (c(p) == ',' || c(p) == '=') {
                next = p;
                break;
            }
        if (next == 0) {
            add(key, valueBegin, n, n - valueBegin + 1);
            break;
        }
        if (c(next) == ',') {
            add(key, valueBegin, next - 1, next - valueBegin);
            // The search resumes at the comma.
            search = next;
            continue;
        }
        // The next "=" belongs to the next key: the value ends before the separator in
        // front of that key.
        if (next - 2 < valueBegin) {
            add(key, valueBegin, valueBegin - 1, 0);
            search = next;
            continue;
        }
        i32 sep = 0;
        // Walks back from two characters before the next "=", skipping its key, to find a blank or
        // comma. For example, "A=12 B=3" finds the blank at 5, so A's value is 3..4 and B is read
        // next.
        for (i32 p = next - 2; p >= valueBegin; --p)
            if (c(p) == ',' || c(p) == ' ') {
                sep = p;
                break;
            }
        if (sep == 0) {
            // No separator: the character before the "=" is the next (unrecognised) key.
            add(key, valueBegin, next - 2, next - 1 - valueBegin);
            search = next - 1;
            continue;
        }
        add(key, valueBegin, sep - 1, sep - valueBegin);
        search = sep;
    }
}

void PARSLI(const std::string &line, const std::int32_t &limit, std::int32_t &count,
            std::vector<std::int32_t> &begins, std::vector<std::int32_t> &ends,
            std::vector<std::int32_t> &lengths) {
    count = 0;
    begins.clear();
    ends.clear();
    lengths.clear();
    if (limit <= 0)
        return;
    // limit ≤ 0 returns no items.
    const i32 n = lastNonBlank(line);
    const auto c = [&line](i32 pos) { return line[static_cast<std::size_t>(pos - 1)]; };
    i32 i = 1;
    while (count < limit) {
        while (i <= n && c(i) == ' ')
            ++i;
        if (i > n)
            break;
        ++count;
        begins.push_back(i);
        // A comma at the start of an item is an empty item of length 0 at that comma. So "A ,B"
        // and "A,,B" both give A, an empty item and B.
        if (c(i) == ',') {
            ends.push_back(i);
            lengths.push_back(0);
            ++i;
            continue;
        }
        i32 t = 0;
        for (i32 p = i + 1; p <= n; ++p)
            if (c(p) == ' ' || c(p) == ',') {
                t = p;
                break;
            }
        if (t == 0) {
            ends.push_back(n);
            lengths.push_back(n - i + 1);
            break;
        }
        ends.push_back(t - 1);
        lengths.push_back(t - i);
        // Skips the terminator, so a comma that ends an item is consumed.
        i = t + 1;
    }
}

// Writes the low 8 bits of the code into the 1-based byte position.
void PUTHOL(std::span<std::int32_t> packed, const std::int32_t &position,
            const std::int32_t &code) {
    putByte(packed, position, code);
}

// The code is 0..255, or the blank code for a position outside the words.
void GETHOL(std::span<const std::int32_t> packed, const std::int32_t &position,
            std::int32_t &code) {
    code = getByte(packed, position);
}

void CHRHOL(const std::string &text, const std::int32_t &begin, const std::int32_t &count,
            std::span<std::int32_t> packed, const std::int32_t &packedBegin) {
    // Text positions outside the text are skipped, leaving their bytes untouched. The unsigned
    // char cast keeps codes in 0..255.
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t pos = std::int64_t{begin} + i;
        if (pos < 1 || pos > size32(text))
            continue;
        putByte(packed, std::int64_t{packedBegin} + i, static_cast<unsigned char>(at(text, pos)));
    }
}

void HOLCHR(std::span<const std::int32_t> packed, const std::int32_t &packedBegin,
            const std::int32_t &count, std::string &text, const std::int32_t &begin) {
    // Text positions outside the text are dropped, and bytes outside the words read as blanks.
    for (std::int64_t i = 0; i < count; ++i)
        putChar(text, std::int64_t{begin} + i,
                static_cast<char>(getByte(packed, std::int64_t{packedBegin} + i)));
}

void CH2HOL(const std::string &text, std::span<std::int32_t> packed, const std::int32_t &words) {
    const std::int64_t n = size32(text);
    // Fills whole words, limited by words and by the span. Bytes past the text become blanks: 6
    // characters fill 2 words, with bytes 7 and 8 blank.
    std::int64_t used = (n + 3) / 4;
    if (used > words)
        used = words;
    if (used > static_cast<std::int64_t>(packed.size()))
        used = static_cast<std::int64_t>(packed.size());
    for (std::int64_t pos = 1; pos <= used * 4; ++pos)
        putByte(packed, pos, pos <= n ? static_cast<unsigned char>(at(text, pos)) : ' ');
}

void HOL2CH(std::span<const std::int32_t> packed, std::string &text, const std::int32_t &words) {
    // Copies min(words×4, text length) characters; the rest of the text is untouched.
    for (std::int64_t pos = 1; pos <= std::int64_t{words} * 4 && pos <= size32(text); ++pos)
        putChar(text, pos, static_cast<char>(getByte(packed, pos)));
}

void tempname(std::string &text, const std::int32_t &unit) {
    // "('SCRATCH.',I3)": a unit that does not fit three places prints as asterisks.
    std::string number = std::to_string(unit);
    // For example, unit 7 gives "SCRATCH.7", unit -12 gives "SCRATCH.-12", and unit 1234 gives
    // "SCRATCH.***".
    if (number.size() > 3)
        number = "***";
    // The number is right-justified in three places, and REMBLK then squeezes out the blanks.
    std::string field = "SCRATCH." + std::string(3 - number.size(), ' ') + number;
    field.resize(30, ' ');
    chrblk(text);
    i32 count = 0;
    REMBLK(field, text, count);
}

void fullpathname(const std::string &name, std::string &fullName, std::int32_t &length) {
    // Any failure leaves length 0 and fullName all blank.
    length = 0;
    chrblk(fullName);
    const std::string trimmed = name.substr(0, static_cast<std::size_t>(lastNonBlank(name)));
    if (trimmed.empty())
        return;
    std::error_code ec;
    // absolute resolves against the current working directory, and lexically_normal removes "."
    // and ".." without touching the file system.
    const std::filesystem::path full = std::filesystem::absolute(trimmed, ec).lexically_normal();
    if (ec)
        return;
    const std::string s = full.string();
    // A path longer than 260 characters or than fullName is a failure.
    if (s.empty() || s.size() > 260 || s.size() > fullName.size())
        return;
    // The rest of fullName stays blank.
    fullName.replace(0, s.size(), s);
    length = size32(s);
}

} // namespace qor::gen
