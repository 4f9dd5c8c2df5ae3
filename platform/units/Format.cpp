// Parser of format texts into items: literals, positioning, edit descriptors and groups.
#include "platform/units/Format.h"

#include "platform/units/Units.h"

#include <cctype>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>

namespace plat::units::detail {

namespace {

// Parses a parenthesised format text into a Format tree with a recursive-descent Parser that walks
// the text once, left to right, holding its place in pos_. run calls list, list calls item for
// each entry, and item calls list again for a nested group, so depth_ bounds the recursion. Any
// error throws FormatError naming the position. After parsing, run records the index of the last
// top-level group as reversion and records whether any data descriptor was seen. cachedFormat
// keeps the parsed Formats for each thread, keyed by text.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Format run() {
        Format format;
        skipBlanks();
        expect('(');
        format.items = list();
        expect(')');
        skipBlanks();
        if (pos_ != text_.size())
            fail("text after the closing parenthesis");
        for (std::size_t i = 0; i < format.items.size(); ++i)
            if (format.items[i].kind == ItemKind::Group)
                format.reversion = static_cast<int>(i);
        format.hasData = hasData_;
        return format;
    }

private:
    static constexpr int kMaxDepth = 64;

    [[noreturn]] void fail(const std::string &why) const {
        throw FormatError("bad format " + std::string(text_) + ": " + why + " at position " +
                          std::to_string(pos_ + 1));
    }

    void skipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
            ++pos_;
    }

    char peek() {
        skipBlanks();
        // Letters are upper-cased for matching, so "f8.2" parses like "F8.2"; pos_ is left on the
        // character.
        return pos_ < text_.size()
                   ? static_cast<char>(std::toupper(static_cast<unsigned char>(text_[pos_])))
                   : '\0';
    }

    void expect(char c) {
        if (peek() != c)
            fail(std::string("expected '") + c + "'");
        ++pos_;
    }

    bool digitNext() { return std::isdigit(static_cast<unsigned char>(peek())) != 0; }

    // A count of at most 32767 keeps positions and repeats far from overflow.
    int number() {
        if (!digitNext())
            fail("expected a number");
        long value = 0;
        // Blanks between digits are skipped, so "1 2" reads as 12. The test after each digit stops
        // at 32767, long before long could overflow.
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            value = value * 10 + (text_[pos_] - '0');
            if (value > 32767)
                fail("number too large");
            ++pos_;
            skipBlanks();
        }
        return static_cast<int>(value);
    }

    std::vector<Item> list() {
        std::vector<Item> items;
        if (peek() == ')')
            return items;
        for (;;) {
            items.push_back(item());
            const char c = peek();
            if (c == ',') {
                // A comma must be followed by an item: "(I3,)" is refused.
                ++pos_;
                if (peek() == ')')
                    fail("item missing after ','");
            } else if (c == ')') {
                return items;
            } else if (c == '\0') {
                fail("missing ')'");
            }
            // Otherwise the next item follows without a comma, as after '/' or ':'.
        }
    }

    std::string quoted(char quote) {
        ++pos_;
        std::string out;
        for (;;) {
            if (pos_ >= text_.size())
                fail("unterminated literal");
            const char c = text_[pos_++];
            if (c == quote) {
                // A doubled quote inside the literal stands for one quote: 'it''s' gives it's.
                if (pos_ < text_.size() && text_[pos_] == quote) {
                    out.push_back(quote);
                    ++pos_;
                    continue;
                }
                return out;
            }
            out.push_back(c);
        }
    }

    Item item() {
        Item it;
        const char c = peek();
        if (c == '\'' || c == '"') {
            // peek left pos_ on the opening quote, so text_[pos_] is that quote as written.
            it.text = quoted(text_[pos_]);
            return it;
        }
        if (c == '-' || c == '+') {
            // Only a scale factor takes a sign: -2P.
            ++pos_;
            const int k = number();
            // A sign must be followed by digits and then P: "-2P" is a scale of -2, while "-2X"
            // fails.
            if (peek() != 'P')
                fail("sign without a scale factor");
            ++pos_;
            it.kind = ItemKind::Scale;
            it.count = c == '-' ? -k : k;
            return it;
        }
        int repeat = -1;
        if (digitNext()) {
            repeat = number();
            // A count of 0 is allowed only as the factor of 0P.
            if (repeat == 0 && peek() != 'P')
                fail("repeat count of 0");
        }
        const char k = peek();
        if (k == '\0')
            fail("missing ')'");
        ++pos_;
        switch (k) {
        case '/':
            it.kind = ItemKind::Slash;
            it.repeat = repeat < 0 ? 1 : repeat;
            return it;
        case ':':
            noRepeat(repeat);
            it.kind = ItemKind::Colon;
            return it;
        case 'P':
            if (repeat < 0)
                fail("P needs its factor");
            it.kind = ItemKind::Scale;
            it.count = repeat;
            return it;
        case 'X':
            it.kind = ItemKind::TabRight;
            it.count = repeat < 0 ? 1 : repeat;
            return it;
        case 'T':
            noRepeat(repeat);
            if (peek() == 'L' || peek() == 'R') {
                // peek upper-cases, so the raw byte is tested again to tell TL from TR in either
                // case; TRn gives the same item as nX.
                it.kind = text_[pos_] == 'L' || text_[pos_] == 'l' ? ItemKind::TabLeft
                                                                   : ItemKind::TabRight;
                ++pos_;
            } else {
                it.kind = ItemKind::Tab;
            }
            it.count = number();
            // Only T0 is refused; TL0 and TR0 pass.
            if (it.kind == ItemKind::Tab && it.count == 0)
                fail("T0");
            return it;
        case '(':
            // The parser and the writer recurse once a level: a format nested deeper than any
            // the program writes is refused before it can exhaust the stack.
            if (++depth_ > kMaxDepth)
                fail("groups nested too deeply");
            it.kind = ItemKind::Group;
            it.repeat = repeat < 0 ? 1 : repeat;
            it.items = list();
            expect(')');
            --depth_;
            return it;
        case 'A':
        case 'I':
        case 'F':
        case 'E':
        case 'L':
            it.kind = ItemKind::Data;
            it.repeat = repeat < 0 ? 1 : repeat;
            it.code = k;
            dataDescriptor(it);
            hasData_ = true;
            return it;
        default:
            fail(std::string("unknown edit descriptor '") + k + "'");
        }
    }

    void noRepeat(int repeat) {
        if (repeat >= 0)
            fail("repeat count not allowed here");
    }

    void dataDescriptor(Item &it) {
        if (it.code == 'A') {
            // An A without a number keeps the width the Item was made with.
            if (digitNext())
                it.width = positive();
            return;
        }
        it.width = it.code == 'I' ? number() : positive();
        const bool point = peek() == '.';
        if (point) {
            ++pos_;
            it.digits = number();
        }
        if ((it.code == 'F' || it.code == 'E') && !point)
            fail(std::string(1, it.code) + " needs w.d");
        if (it.code == 'E' && it.digits == 0)
            fail("E needs at least one digit");
        if (it.code == 'L' && point)
            fail("L takes no decimals");
        // m may exceed w only under I0, whose width is not fixed.
        if (it.code == 'I' && it.width > 0 && it.digits > it.width)
            fail("Iw.m with m > w");
    }

    int positive() {
        const int n = number();
        if (n == 0)
            fail("width of 0");
        return n;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    bool hasData_ = false;
    int depth_ = 0;
};

} // namespace

Format parseFormat(std::string_view text) {
    return Parser(text).run();
}

namespace {

struct TextHash {
    using is_transparent = void;
    // is_transparent together with std::equal_to<> lets find take a string_view without building a
    // std::string for each lookup.
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

} // namespace

const Format &cachedFormat(std::string_view text) {
    // Texts built at run time (with a number or a name in them) could grow the map without
    // end: past this many texts it starts afresh.
    constexpr std::size_t kMostTexts = 512;
    // Each thread has its own map, so lookups take no lock. A returned reference stays valid only
    // until a later call on the same thread clears the map.
    thread_local std::unordered_map<std::string, Format, TextHash, std::equal_to<>> parsed;
    if (const auto it = parsed.find(text); it != parsed.end())
        return it->second;
    Format format = parseFormat(text); // a text that does not parse is not kept
    // The 513th distinct text empties the map and is then stored as its first entry.
    if (parsed.size() >= kMostTexts)
        parsed.clear();
    return parsed.emplace(std::string(text), std::move(format)).first->second;
}

} // namespace plat::units::detail
