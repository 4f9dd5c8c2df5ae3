// The keyword-block reader of the model text files and KeywordBlock, the base of file readers.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace tal {

class ProjectComponent;
class ElementKeywordTarget;

// One "key: value" line of a block.
struct KeywordLine {
    std::string key;   // lower case, every blank removed
    std::string value; // blanks removed at both ends
    int used = 0;      // set to 1 by whoever takes the line
};

// A block in file order: its first line is the header (the value is the block's name), and a
// block closed by "End:" ends with the line of key "end".
using KeywordList = std::vector<KeywordLine>;

// Reads the next block into the list (emptied first) and returns its number of lines; 0 when the
// stream held no further line. A last line without a newline is read like any other.
int readKeywordBlock(std::istream &in, KeywordList &block);

// Removes every blank from the text and returns how many it removed.
int removeBlanks(std::string &text);

class KeywordBlock {
public:
    KeywordBlock() = default;
    virtual ~KeywordBlock() = default;

    // Reads the next block of the stream into lines() and clears the cursor; as readKeywordBlock.
    int readBlock(std::istream &in);
    // Description, last-modified date and time, version, KST file name and unit system.
    void applyHeaderKeys(ProjectComponent &component);
    // Description, latitude, longitude and the schematic coordinates of an element.
    void applyLocationKeys(ElementKeywordTarget &element);
    // One warning per line that nobody took; the lines stay unmarked.
    void warnUnusedKeys();

    KeywordList &lines() { return lines_; }
    int unrecognizedCount = 0;
    // The line being looked at; the appliers and the derived readers share it.
    KeywordLine *currentLine = nullptr;

protected:
    KeywordList lines_;
};

} // namespace tal
