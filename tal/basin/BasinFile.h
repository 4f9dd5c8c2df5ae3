// The basin file: the text file a basin model is saved in and read back from.
#pragma once

#include "tal/basin/DefaultAttributes.h"
#include "tal/core/KeywordBlock.h"

#include <string>
#include <utility>
#include <vector>

namespace tal {

class BasinManager;
class HydrologicElement;
class Subbasin;
class Reach;
class Reservoir;
class Source;
class Diversion;

// Reads one basin file into an empty basin model. Made for one read.
class BasinFileReader : public KeywordBlock {
public:
    BasinFileReader() = default;

    // -1 when the file cannot be read (with an error notice); otherwise the number of lines no
    // reader took (0 for a clean file).
    int read(const std::string &path, BasinManager &basin);

    // Element blocks: the method codes of the block's selection lines, over the basin's
    // defaults (a block without a selection line gets the defaults, never another block's).
    void scanMethodKeys();
    // Links named in the blocks, made once every block is read.
    void makeLinks();

private:
    void readHeader();
    void readElementBlock(int kind);
    void readDefaultAttributes();
    void readSoilMoistureUnit();
    void refuseUnreadableWords();
    void readSubbasinKeys(Subbasin &subbasin);
    void readReachKeys(Reach &reach);
    void readReservoirKeys(Reservoir &reservoir);
    void readSourceKeys(Source &source);
    void readDiversionKeys(Diversion &diversion);
    // A map or grid-cell file name of the header must stay inside the project directory;
    // false (with an error notice) for a name that leads outside it.
    bool acceptProjectFileName(const std::string &name, const char *what);

    BasinManager *basin_ = nullptr;
    HydrologicElement *element_ = nullptr;
    std::string elementName_;
    std::string projectDirectory_;
    DefaultAttributes defaults_;
    using LinkPair = std::pair<std::string, std::string>; // from, to
    std::vector<LinkPair> upstreamPairs_;
    std::vector<LinkPair> downstreamPairs_;
    std::vector<LinkPair> diversionPairs_;
};

// The whole basin file's text: header, element blocks, default attributes.
std::string basinFileText(BasinManager &basin);

// True when name, taken relative to a directory, names a file inside it (or below it): not
// empty, not from the root, no drive letter, and no ".." that climbs above the directory.
bool isInsideDirectory(const std::string &name);

} // namespace tal
