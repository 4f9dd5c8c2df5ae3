// Text operations over std::string.
#include "platform/text/Text.h"

#include <algorithm>

namespace plat::text {

// Byte-level text helpers over std::string_view: ASCII case folding, comparison, search, trimming,
// splitting and line reading. Every comparison goes through one template, compareWith, which takes
// a folding function. compare passes the identity fold, and the no-case forms (compareNoCase,
// equalsNoCase, findNoCase, startsWithNoCase) pass toLower. Results are new strings, except that
// stripTrailingView returns a view into the caller's text and so must not outlive it.
char toUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char toLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), toUpper);
    return out;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), toLower);
    return out;
}

namespace {

template <typename Fold> int compareWith(std::string_view a, std::string_view b, Fold fold) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Bytes compare as unsigned, so bytes above 0x7F sort after every ASCII byte, as with
        // strcmp.
        const auto ca = static_cast<unsigned char>(fold(a[i]));
        const auto cb = static_cast<unsigned char>(fold(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter sorts first: compare("ab", "abc") is -1.
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

char same(char c) {
    return c;
}

bool equalFolded(std::string_view a, std::string_view b) {
    // The size test is a shortcut: texts of different lengths are unequal without any byte being
    // folded.
    return a.size() == b.size() && compareWith(a, b, toLower) == 0;
}

} // namespace

int compare(std::string_view a, std::string_view b) {
    return compareWith(a, b, same);
}
int compareNoCase(std::string_view a, std::string_view b) {
    return compareWith(a, b, toLower);
}
bool equalsNoCase(std::string_view a, std::string_view b) {
    return equalFolded(a, b);
}

bool contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

std::size_t findNoCase(std::string_view s, std::string_view part, std::size_t from) {
    // The test is written as part.size() > s.size() - from so that it cannot overflow. An empty
    // part returns from, even when from equals s.size().
    if (from > s.size() || part.size() > s.size() - from)
        return std::string_view::npos;
    for (std::size_t i = from; i + part.size() <= s.size(); ++i)
        if (equalFolded(s.substr(i, part.size()), part))
            return i;
    return std::string_view::npos;
}

bool containsNoCase(std::string_view s, std::string_view part) {
    return findNoCase(s, part) != std::string_view::npos;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.starts_with(prefix);
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalFolded(s.substr(0, prefix.size()), prefix);
}

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.ends_with(suffix);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool isAllBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), isBlank);
}

std::string trimLeading(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && isBlank(s[b]))
        ++b;
    return std::string(s.substr(b));
}

std::string trimTrailing(std::string_view s) {
    std::size_t e = s.size();
    while (e > 0 && isBlank(s[e - 1]))
        --e;
    return std::string(s.substr(0, e));
}

std::string trim(std::string_view s) {
    return trimLeading(trimTrailing(s));
}

std::string strip(std::string_view s, char c) {
    const std::size_t b = s.find_first_not_of(c);
    // A text made only of c, or an empty text, gives an empty string.
    if (b == std::string_view::npos)
        return {};
    const std::size_t e = s.find_last_not_of(c);
    // e is at least b here, because some character other than c exists: strip("xxabxx", 'x') has b
    // = 2 and e = 3, giving "ab".
    return std::string(s.substr(b, e - b + 1));
}

std::string stripLeading(std::string_view s, char c) {
    const std::size_t b = s.find_first_not_of(c);
    return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string stripTrailing(std::string_view s, char c) {
    return std::string(stripTrailingView(s, c));
}

std::string_view stripTrailingView(std::string_view s, char c) {
    const std::size_t e = s.find_last_not_of(c);
    return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

std::string removeAll(std::string_view s, char c) {
    std::string out;
    out.reserve(s.size());
    for (char k : s)
        if (k != c)
            out.push_back(k);
    return out;
}

std::string removeBlanks(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (!isBlank(c))
            out.push_back(c);
    return out;
}

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
    // An empty from would match at every position without advancing, so the text is returned
    // unchanged.
    if (from.empty())
        return std::string(s);
    std::string out;
    std::size_t pos = 0;
    // The search resumes after each match, so matches never overlap: replaceAll("aaa", "aa", "b")
    // gives "ba".
    for (std::size_t hit; (hit = s.find(from, pos)) != std::string_view::npos;
         pos = hit + from.size()) {
        out.append(s.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(s.substr(pos));
    return out;
}

std::string fitToLength(std::string_view s, std::size_t length) {
    // The text is cut to length first, and resize pads with spaces only when s was shorter:
    // fitToLength("abc", 5) is "abc  ".
    std::string out(s.substr(0, std::min(s.size(), length)));
    out.resize(length, ' ');
    return out;
}

std::vector<std::string> split(std::string_view s, char separator) {
    std::vector<std::string> pieces;
    std::size_t pos = 0;
    for (std::size_t hit; (hit = s.find(separator, pos)) != std::string_view::npos; pos = hit + 1)
        pieces.emplace_back(s.substr(pos, hit - pos));
    // The piece after the last separator is always added, so n separators give n + 1 pieces and
    // "a," gives "a" and "".
    pieces.emplace_back(s.substr(pos));
    return pieces;
}

std::vector<std::string> tokenize(std::string_view s, std::string_view delimiters) {
    std::vector<std::string> tokens;
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t b = s.find_first_not_of(delimiters, pos);
        if (b == std::string_view::npos)
            break;
        std::size_t e = s.find_first_of(delimiters, b);
        if (e == std::string_view::npos)
            e = s.size();
        tokens.emplace_back(s.substr(b, e - b));
        // pos lands on a delimiter or on the end. The next find_first_not_of skips the whole run,
        // and trailing delimiters leave through the break.
        pos = e;
    }
    return tokens;
}

bool readLine(std::istream &in, std::string &line) {
    line.clear();
    // getline fails only when it extracts nothing, so a last line without a newline still returns
    // true. Only one trailing '\r' is removed.
    if (!std::getline(in, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

} // namespace plat::text
