// Reading blocks of "key: value" lines and applying the keys that components and elements share.
#include "tal/core/KeywordBlock.h"

#include "platform/text/Text.h"
#include "tal/core/ElementInterface.h"
#include "tal/core/Messages.h"
#include "tal/core/ProjectComponent.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <streambuf>
#include <string_view>

namespace tal {

namespace {

// Peeks with sgetc and consumes with sbumpc, stopping at the first non-space character and leaving
// it for getline. At the end of input it sets eofbit, which makes the caller's next getline fail
// and end the block.
void skipWhiteSpace(std::istream &in) {
    // Through the buffer: a large basin file has millions of these characters. A buffer that
    // cannot read (a folder opened as a file) leaves the stream bad, as the stream's own
    // reads would.
    std::streambuf *buffer = in.rdbuf();
    if (!buffer || !in.good()) {
        in.setstate(std::ios::failbit);
        return;
    }
    try {
        while (true) {
            const int c = buffer->sgetc();
            if (c == std::char_traits<char>::eof()) {
                in.setstate(std::ios::eofbit);
                return;
            }
            if (!std::isspace(c))
                return;
            buffer->sbumpc();
        }
    } catch (...) {
        // An exception thrown by the buffer is turned into badbit instead of escaping.
        in.setstate(std::ios::badbit);
    }
}

// Only the space character counts as a blank here, not tabs. For example, "  a b  " gives "a b",
// and an all-blank text gives an empty view.
std::string_view stripBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The key as lines keep it: lower case, every blank removed.
void foldKey(std::string_view text, std::string &key) {
    // Only ASCII A to Z are folded. For example, "Canvas X" becomes "canvasx".
    key.clear();
    key.reserve(text.size());
    for (const char c : text)
        if (c != ' ')
            key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
}

} // namespace

// For example, "a b c" becomes "abc" and the result is 2.
int removeBlanks(std::string &text) {
    const std::size_t before = text.size();
    text = plat::text::removeAll(text, ' ');
    return static_cast<int>(before - text.size());
}

// White space is skipped before every line, so blank lines vanish, and indented "*" or "#" comment
// lines are skipped like unindented ones. Lines without a colon, or with nothing before it, are
// neither stored nor counted. The value splits at the first colon: "Time: 12:00" gives key "time"
// and value "12:00".
int readKeywordBlock(std::istream &in, KeywordList &block) {
    block.clear();
    int count = 0;
    std::string line;
    while (true) {
        skipWhiteSpace(in);
        // A last line without its newline still counts: getline fails only when nothing is left.
        if (!std::getline(in, line))
            break;
        std::string_view text = line;
        // Files written on another system may end their lines with a carriage return.
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        if (text.empty() || text[0] == '*' || text[0] == '#')
            continue;
        text = stripBlanks(text);
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos || colon == 0)
            continue;
        KeywordLine record;
        foldKey(text.substr(0, colon), record.key);
        ++count;
        // The end line is stored with an empty value.
        if (record.key == "end") {
            block.push_back(std::move(record));
            break;
        }
        record.value = std::string(stripBlanks(text.substr(colon + 1)));
        block.push_back(std::move(record));
    }
    return count;
}

// currentLine points into lines_, which the read replaces, so it is cleared first rather than left
// pointing at a line that is gone.
int KeywordBlock::readBlock(std::istream &in) {
    currentLine = nullptr;
    return readKeywordBlock(in, lines_);
}

// Lines already taken are skipped, so the order in which appliers run decides who takes a shared
// key such as "description". currentLine is set before each setter so the setter can see which
// line it came from. Version, KST file name and end are marked used without any action, so that
// they raise no warning. Any other key stays unmarked for later appliers or warnUnusedKeys.
void KeywordBlock::applyHeaderKeys(ProjectComponent &component) {
    for (KeywordLine &line : lines_) {
        if (line.used)
            continue;
        currentLine = &line;
        const std::string &key = line.key;
        if (key == "description")
            component.setDescription(line.value);
        else if (key == "lastmodifieddate")
            component.setLastModifiedDate(line.value);
        else if (key == "lastmodifiedtime")
            component.setLastModifiedTime(line.value);
        else if (key == "unitsystem")
            component.setUnitSystemText(line.value);
        else if (key != "version" && key != "defaultkstfilename" && key != "end")
            continue;
        line.used = 1;
    }
}

// The return codes of the canvas setters are ignored, so a line is marked used even when its text
// was not a number.
void KeywordBlock::applyLocationKeys(ElementKeywordTarget &element) {
    for (KeywordLine &line : lines_) {
        if (line.used)
            continue;
        currentLine = &line;
        const std::string &key = line.key;
        const std::string &value = line.value;
        if (key == "description")
            element.setDescription(value);
        else if (key == "latitude")
            element.setLatitude(value);
        else if (key == "longitude")
            element.setLongitude(value);
        else if (key == "canvasx")
            element.location().setCanvasXText(value);
        else if (key == "canvasy")
            element.location().setCanvasYText(value);
        else if (key == "fromcanvasx")
            element.location().setFromCanvasXText(value);
        else if (key == "fromcanvasy")
            element.location().setFromCanvasYText(value);
        else if (key == "labelx")
            element.location().setLabelXText(value);
        else if (key == "labely")
            element.location().setLabelYText(value);
        else if (key != "end")
            continue;
        line.used = 1;
    }
}

// The block name is the first line's value. An empty list warns nothing. unrecognizedCount is
// never reset here, so it adds up over every block this object warns about.
void KeywordBlock::warnUnusedKeys() {
    const std::string blockName = lines_.empty() ? std::string() : lines_.front().value;
    for (const KeywordLine &line : lines_) {
        if (line.used)
            continue;
        postMessage2("Unrecognized parameter for %s;  %s", blockName, line.key + ": " + line.value,
                     kSeverityWarning, kMessageList);
        ++unrecognizedCount;
    }
}

} // namespace tal
