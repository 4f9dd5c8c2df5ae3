// Reading blocks of "key: value" lines and applying the keys that components and elements share.
#include "tal/core/KeywordBlock.h"

#include "platform/text/Text.h"
#include "tal/core/ElementInterface.h"
#include "tal/core/Messages.h"
#include "tal/core/ProjectComponent.h"

#include <algorithm>
#include <cctype>

namespace tal {

namespace {

void skipWhiteSpace(std::istream &in) {
    while (true) {
        const int c = in.peek();
        if (c == std::char_traits<char>::eof() || !std::isspace(c))
            return;
        in.get();
    }
}

} // namespace

int removeBlanks(std::string &text) {
    const std::size_t before = text.size();
    text = plat::text::removeAll(text, ' ');
    return static_cast<int>(before - text.size());
}

int readKeywordBlock(std::istream &in, KeywordList &block) {
    block.clear();
    int count = 0;
    std::string line;
    while (true) {
        skipWhiteSpace(in);
        // A last line without its newline still counts: getline fails only when nothing is left.
        if (!std::getline(in, line))
            break;
        // Files written on another system may end their lines with a carriage return.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '*' || line[0] == '#')
            continue;
        line = plat::text::strip(line, ' ');
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            continue;
        KeywordLine record;
        record.key = plat::text::lower(line.substr(0, colon));
        removeBlanks(record.key);
        ++count;
        if (record.key == "end") {
            block.push_back(std::move(record));
            break;
        }
        if (colon + 1 < line.size())
            record.value = plat::text::strip(line.substr(colon + 1), ' ');
        block.push_back(std::move(record));
    }
    return count;
}

int KeywordBlock::readBlock(std::istream &in) {
    currentLine = nullptr;
    return readKeywordBlock(in, lines_);
}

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
