// Reading a basin file block by block into a basin model.
#include "tal/basin/BasinFile.h"

#include "platform/text/Text.h"
#include "tal/basin/BasinManager.h"
#include "tal/basin/Diversion.h"
#include "tal/basin/GriddedSubbasin.h"
#include "tal/basin/Reach.h"
#include "tal/basin/Reservoir.h"
#include "tal/basin/SmaSeriesTableOptions.h"
#include "tal/basin/Source.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/FilePaths.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/methods/SoilMoistureUnitList.h"
#include "tal/routing/ReservoirRouting.h"
#include "tal/routing/RoutingMethod.h"

#include <cctype>
#include <cerrno>
#include <fstream>

#include <unistd.h>

namespace tal {

namespace {

// Trims white space at both ends and lowers the case, so " Yes\r" becomes "yes". An all-blank
// value gives an empty word, which matches none of the accepted words.
std::string foldedWord(const std::string &text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    std::string word = text.substr(begin, end - begin);
    for (char &c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

// The switches of a basin file that are Yes or No (anything else would be read as No): the
// name a switch has in the file, or null for a key that is no switch.
const char *switchName(const std::string &key) {
    static const std::pair<const char *, const char *> kSwitches[] = {
        {"enableflowratio", "Enable Flow Ratio"},
        {"computelocalflowatjunctions", "Compute Local Flow At Junctions"},
        {"ratingtableinkst", "Rating Table in KST"},
        {"diversiontableinkst", "Diversion Table in KST"},
        {"initialoutflowequalsinflow", "Initial Outflow Equals Inflow"},
        {"routingtableinkst", "Routing Table in KST"},
        {"showlaginhours", "Show Lag in Hours"}};
    // A linear search over the seven entries. The key must already be in the lower-case,
    // space-free form of the first column, as the keys of lines_ are compared throughout this
    // file.
    for (const auto &entry : kSwitches)
        if (key == entry.first)
            return entry.second;
    return nullptr;
}

// Takes text by value so that it can lower the copy. It is a substring test, so the word must be
// given in lower case: "Basin SI" contains "si", and so does any longer word with those letters.
bool containsNoCase(std::string text, const char *word) {
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find(word) != std::string::npos;
}

// These are the kinds that have a block of their own in the file. Any other result of the keyword
// lookup, an unknown word included, falls through to the other branches of read.
bool isElementBlockKind(int kind) {
    switch (kind) {
    case kElementSubbasin:
    case kElementGriddedSubbasin:
    case kElementReach:
    case kElementJunction:
    case kElementSource:
    case kElementSink:
    case kElementDiversion:
    case kElementReservoir:
        return true;
    default:
        return false;
    }
}

// The losses a subbasin can hold only as its first loss.
bool isFirstLossOnly(int code) {
    // readSubbasinKeys uses this to send such a code, when it is given on a second-loss line, to
    // the first loss instead.
    return code == 207 || code == 209;
}

} // namespace

// Works on the name's parts, separated by '/' or '\', and counts depth. "maps/x.map" ends at depth
// 2 and is accepted. "maps/../../x" goes 1, 0, -1 and is refused as soon as the depth falls below
// zero. A leading separator or a "C:" drive prefix is refused before any part is looked at.
bool isInsideDirectory(const std::string &name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    int depth = 0;
    std::size_t start = 0;
    // The bound is <= so that the part after the last separator is also examined. An empty part,
    // as after a trailing slash or a doubled one, changes nothing.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0)
                return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    // The depth must end above zero. "." and "a/.." both stay at 0 and are refused, because they
    // name the directory itself, not a file in it.
    return depth > 0;
}

// Only the header's map and grid-cell names pass through here. When a name is refused, the basin
// keeps the name it had.
bool BasinFileReader::acceptProjectFileName(const std::string &name, const char *what) {
    if (isInsideDirectory(name))
        return true;
    postMessage2("The %s file, %s, is not inside the project directory; it is not used", what,
                 name, kSeverityError, kMessageNotice);
    return false;
}

// The order is header block, then each further block in file order, then links. Links wait to the
// end so that a block may name an element whose block comes later in the file.
int BasinFileReader::read(const std::string &path, BasinManager &basin) {
    // Starts from empty link lists and a zero count. defaults_ takes a copy of the basin's
    // defaults, which is the base for every element block's method codes.
    upstreamPairs_.clear();
    downstreamPairs_.clear();
    diversionPairs_.clear();
    unrecognizedCount = 0;
    basin_ = &basin;
    element_ = nullptr;
    defaults_ = basin.defaults();
    std::string name;
    // Only the directory part is kept in projectDirectory_; the file name is discarded.
    splitPath(path, projectDirectory_, name);

    // Only a refused permission stops the read here. Any other failure of access, such as a
    // missing file, goes on to the open below, which then reports it.
    if (::access(path.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
        postMessage1("Basin file, %s, does not have read and write permission", path,
                     kSeverityError, kMessageNotice);
        return -1;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        postMessage1("Cannot open parameter file: %s", path, kSeverityError, kMessageNotice);
        return -1;
    }
    // The first block must be the header, whose first key is "basin". A zero result from
    // readBlock, or any other first block, makes the whole file invalid, and nothing of it is
    // read.
    if (readBlock(in) == 0 || lines_.empty() || lines_.front().key != "basin") {
        postMessage1("Invalid basin file: %s", path, kSeverityError, kMessageNotice);
        return -1;
    }
    // Each unreadable word is recorded as a file fault on the basin, but reading goes on.
    refuseUnreadableWords();
    readHeader();
    warnUnusedKeys();

    // An empty block is skipped and does not end the loop; only a zero result from readBlock does.
    while (readBlock(in) > 0) {
        if (lines_.empty())
            continue;
        refuseUnreadableWords();
        const std::string &first = lines_.front().key;
        const int kind = elementKindFromKeyword(first);
        if (first == "defaultattributes" || first == "defaultmethods") {
            readDefaultAttributes();
        } else if (first == "smatime-seriestable") {
            // The first line is marked used here because the options reader is handed every line
            // of the block.
            lines_.front().used = 1;
            smaSeriesTableOptions().readBlock(lines_);
        } else if (isElementBlockKind(kind)) {
            readElementBlock(kind);
        } else if (first == "soilmoistureunit" && currentSoilMoistureUnits()) {
            readSoilMoistureUnit();
        } else {
            // Without a project there is no unit list: a unit block is reported like any
            // other block of an unknown kind.
            postMessage2("Unrecognized line in basin file:  %s: %s", lines_.front().key,
                         lines_.front().value, kSeverityNote, kMessageNotice);
        }
        // Runs after every block, so lines left unused are reported against the block they came
        // from.
        warnUnusedKeys();
    }
    makeLinks();
    element_ = nullptr;
    // 0 for a file in which every line was taken; the links made above do not change this count.
    return unrecognizedCount;
}

// A unit system or a switch that is none of its words is not read as the default: the basin
// would compute in other units, or without a table it names, and look computed.
void BasinFileReader::refuseUnreadableWords() {
    // The first line's value, such as the basin or element name, identifies the block in each
    // fault text.
    const std::string &block = lines_.front().value;
    for (const KeywordLine &line : lines_) {
        const std::string word = foldedWord(line.value);
        // Example: "Metric" is accepted and "Imperial" records a fault. A switch value of "yes
        // please" also records a fault, even though the readers below would take it as Yes.
        if (line.key == "unitsystem" && word != "english" && word != "si" && word != "metric")
            basin_->addFileFault(formatMessage("Unit system of %s is neither English nor SI: %s",
                                               {block, line.value}));
        else if (switchName(line.key) && word != "yes" && word != "no")
            basin_->addFileFault(formatMessage("%s of %s is neither Yes nor No: %s",
                                               {switchName(line.key), block, line.value}));
    }
}

void BasinFileReader::readSoilMoistureUnit() {
    KeywordLine &first = lines_.front();
    first.used = 1;
    // A unit of that name (in any case) already in the project's list reads the block.
    if (SoilMoistureUnit *unit = currentSoilMoistureUnits()->createUnit(first.value))
        unit->read(lines_);
}

void BasinFileReader::readHeader() {
    // The "Basin:" line itself carries the basin's name; it is marked used so that it is not
    // reported as unused.
    lines_.front().used = 1;
    for (KeywordLine &line : lines_) {
        if (line.used)
            continue;
        currentLine = &line;
        if (line.key == "mapfile") {
            // A refused name is still marked used below, so it is reported once, by
            // acceptProjectFileName, and not again as an unused key.
            if (acceptProjectFileName(line.value, "map"))
                basin_->setMapFileName(line.value);
        } else if (line.key == "gridcellfile") {
            if (acceptProjectFileName(line.value, "grid cell"))
                basin_->setGridCellFileName(line.value);
        } else if (line.key == "enableflowratio") {
            // Any value containing "yes" in any case sets the switch; "No" or anything else clears
            // it.
            basin_->setEnableFlowRatio(plat::text::containsNoCase(line.value, "yes") ? 1 : 0);
        } else if (line.key == "computelocalflowatjunctions") {
            basin_->setComputeLocalFlow(plat::text::containsNoCase(line.value, "yes") ? 1 : 0);
        } else {
            // Other keys stay unused, for applyHeaderKeys and the unused-key report.
            continue;
        }
        line.used = 1;
    }
    // The unit system applies before any element exists, so element values are read in it.
    applyHeaderKeys(*basin_);
}

void BasinFileReader::readDefaultAttributes() {
    // Starts from the basin's current defaults, so a method code whose line is missing from the
    // block keeps its value.
    DefaultAttributes defaults = basin_->defaults();
    // Stays 0 unless a unit-system line names SI or English; the basin's unit system is then left
    // as it is.
    int unitSystem = 0;
    int flowRatio = basin_->flowRatioSwitch();
    int localFlow = basin_->localFlowSwitch();
    for (KeywordLine &line : lines_) {
        if (line.used)
            continue;
        currentLine = &line;
        const std::string &key = line.key;
        const std::string &value = line.value;
        if (key == "defaultbasinunitsystem" || key == "defaultunitsystem") {
            // "si" is tested first. "english" does not contain it, so "English" still reaches the
            // second test.
            if (containsNoCase(value, "si"))
                unitSystem = kUnitSystemMetric;
            else if (containsNoCase(value, "english"))
                unitSystem = kUnitSystemEnglish;
        } else if (key == "defaultlossrate") {
            defaults.lossCode = lossKindFromKeyword(value);
        } else if (key == "defaulttransform") {
            defaults.transformCode = transformKindFromKeyword(value);
        } else if (key == "defaultbaseflow") {
            defaults.baseflowCode = baseflowKindFromKeyword(value);
        } else if (key == "defaultroute") {
            defaults.routeCode = routeKindFromKeyword(value);
        } else if (key == "enableflowratio") {
            flowRatio = isYes(value);
        } else if (key == "computelocalflowatjunctions") {
            localFlow = isYes(value);
        } else if (key != "defaultattributes" && key != "defaultmethods" &&
                   key != "defaultmeteorologyunitsystem" && key != "defaultprecip" &&
                   key != "defaultevapotrans" && key != "defaultmapfile" &&
                   key != "defaultgridcellfile" && key != "enableevapotranspiration" &&
                   key != "warningondeletecomponent" && key != "warningonchangemethod" &&
                   key != "end") {
            continue;
        }
        line.used = 1;
    }
    // The method codes only; the two switches are stored as they stand, so that no element
    // loses the flow ratio it was just given.
    defaults.enableFlowRatio = basin_->flowRatioSwitch();
    defaults.computeLocalFlowAtJunctions = basin_->localFlowSwitch();
    basin_->setDefaultAttributes(defaults);
    // Applied after the defaults are stored; without an SI or English line, the unit system that
    // was set from the header stands.
    if (unitSystem != 0)
        basin_->setUnitSystem(unitSystem);
    basin_->storeSwitches(flowRatio, localFlow);
}

// Only lines not yet used are scanned, and a later line wins over an earlier one. "lossrate1"
// counts as the first loss, and "lossrate2" is not scanned, so a second loss never decides the
// block's loss code.
void BasinFileReader::scanMethodKeys() {
    // Every block starts from the basin's defaults.
    const DefaultAttributes &basinDefaults = basin_->defaults();
    defaults_.lossCode = basinDefaults.lossCode;
    defaults_.transformCode = basinDefaults.transformCode;
    defaults_.baseflowCode = basinDefaults.baseflowCode;
    defaults_.routeCode = basinDefaults.routeCode;
    for (const KeywordLine &line : lines_) {
        if (line.used)
            continue;
        if (line.key == "lossrate" || line.key == "lossrate1")
            defaults_.lossCode = lossKindFromKeyword(line.value);
        else if (line.key == "transform")
            defaults_.transformCode = transformKindFromKeyword(line.value);
        else if (line.key == "baseflow")
            defaults_.baseflowCode = baseflowKindFromKeyword(line.value);
        else if (line.key == "route")
            defaults_.routeCode = routeKindFromKeyword(line.value);
    }
}

void BasinFileReader::readElementBlock(int kind) {
    KeywordLine &first = lines_.front();
    elementName_ = first.value;
    first.used = 1;
    // Only subbasins and reaches scan their method lines. The codes reach createElement, which
    // makes a gridded subbasin when the transform code is the gridded one.
    if (kind == kElementSubbasin || kind == kElementGriddedSubbasin || kind == kElementReach)
        scanMethodKeys();
    // The element is made at zero canvas coordinates; applyLocationKeys then takes its location
    // from the block's lines.
    element_ = basin_->createElement(elementName_, kind, defaults_, 0.0, 0.0, 0.0, 0.0);
    // createElement gives null for a refused or duplicate name or an unavailable kind. The block's
    // remaining lines are then left unused.
    if (!element_) {
        basin_->addFileFault(formatMessage("Element %s could not be made from the basin file",
                                           {elementName_}));
        return;
    }

    applyLocationKeys(*element_);
    for (KeywordLine &line : lines_) {
        if (line.used)
            continue;
        currentLine = &line;
        const std::string &key = line.key;
        const std::string &value = line.value;
        // A "downstream" line stores (this, value) and an "upstream" line stores (value, this), so
        // both lists hold (upstream, downstream) pairs for makeLinks.
        if (key == "downstream")
            downstreamPairs_.emplace_back(elementName_, value);
        else if (key == "upstream")
            upstreamPairs_.emplace_back(value, elementName_);
        else if (key == "referenceflow")
            element_->setReferenceFlow(value);
        else if (key == "referenceflowlabel")
            element_->setReferenceFlowLabel(value);
        else if (key == "observedhydrographgage") {
            // A non-zero result posts a warning; the line is still marked used.
            if (element_->setObservedGage(value) != 0)
                postMessage2("Observed hydrograph gage %s of element %s is not a flow gage of "
                             "the project; the element has no observed flow",
                             value, elementName_, kSeverityWarning, kMessageList);
        }
        else if (key == "ratingtableinkst")
            element_->setRatingTableInKst(plat::text::containsNoCase(value, "yes") ? 1 : 0);
        else if (key == "ratingtablename")
            element_->setRatingTableName(value);
        else if (key == "blendmethod")
            element_->setBlendMethod(value);
        else if (key == "blendtaperduration")
            element_->setBlendTaperDuration(value);
        else if (key == "blendmaximumtimespan")
            element_->setBlendMaximumTimeSpan(value);
        else if (key == "blendpercentmissingflow")
            element_->setBlendPercentMissing(value);
        else
            continue;
        line.used = 1;
    }

    // After the keys every element shares, the element's own type reads what is left. An element
    // of none of these five types takes only the shared keys.
    if (auto *subbasin = dynamic_cast<Subbasin *>(element_))
        readSubbasinKeys(*subbasin);
    else if (auto *reach = dynamic_cast<Reach *>(element_))
        readReachKeys(*reach);
    else if (auto *reservoir = dynamic_cast<Reservoir *>(element_))
        readReservoirKeys(*reservoir);
    else if (auto *source = dynamic_cast<Source *>(element_))
        readSourceKeys(*source);
    else if (auto *diversion = dynamic_cast<Diversion *>(element_))
        readDiversionKeys(*diversion);
}

void BasinFileReader::readSubbasinKeys(Subbasin &subbasin) {
    // Each line is checked for used when the loop reaches it, so lines that a method's readKeys
    // marks used are not read again as subbasin keys.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        KeywordLine &line = lines_[i];
        if (line.used)
            continue;
        currentLine = &line;
        const std::string &key = line.key;
        if (key == "area") {
            line.used = 1;
            subbasin.setArea(line.value);
        } else if (key == "flowratio") {
            // Kept whether or not the basin uses flow ratios now: the switch decides whether a
            // run applies it, and a later save must not lose it.
            line.used = 1;
            subbasin.setFlowRatio(line.value);
        } else if (key == "lossrate" || key == "lossrate1" || key == "lossrate2") {
            line.used = 1;
            const int code = lossKindFromKeyword(line.value);
            // Example: a "lossrate2" line naming code 207 goes to setLossRateMethod and so
            // replaces the first loss. Any other code on that line sets the second loss.
            const bool second = key == "lossrate2" && !isFirstLossOnly(code);
            if (LossRateMethod *loss =
                    second ? subbasin.setSecondLossRateMethod(code) : subbasin.setLossRateMethod(code))
                loss->readKeys(lines_);
        } else if (key == "transform") {
            line.used = 1;
            if (TransformMethod *t =
                    subbasin.setTransformMethod(transformKindFromKeyword(line.value)))
                t->readKeys(lines_);
        } else if (key == "baseflow") {
            line.used = 1;
            if (BaseflowMethod *b = subbasin.setBaseflowMethod(baseflowKindFromKeyword(line.value)))
                b->readKeys(lines_);
        }
    }
}

// Each route line that is not yet used is handled in turn, so with two route lines the second
// method replaces the first.
void BasinFileReader::readReachKeys(Reach &reach) {
    for (KeywordLine &line : lines_) {
        if (line.used || line.key != "route")
            continue;
        line.used = 1;
        const int code = routeKindFromKeyword(line.value);
        // Controlled outflow is a reservoir routing; a reach given it gets no method from that
        // line, and the line is still marked used.
        if (code == kReservoirRouteControlledOutflow)
            continue;
        if (RoutingMethod *routing = reach.setRoutingMethod(code))
            routing->readKeys(lines_);
    }
}

void BasinFileReader::readReservoirKeys(Reservoir &reservoir) {
    int code = kRouteUnspecified;
    // Every route line is marked used, but only the last one's code is kept. Example: "Route:
    // Controlled Outflow" followed by "Route: Modified Puls" reads as Modified Puls.
    for (KeywordLine &line : lines_) {
        if (line.used || line.key != "route")
            continue;
        line.used = 1;
        code = routeKindFromKeyword(line.value);
    }
    // No route line, or one that names no method, reads as Modified Puls; a reach routing
    // reads nothing.
    if (code == kRouteUnspecified)
        code = kReservoirRouteModifiedPuls;
    // For example, a reach routing code returns here, and the reservoir keeps the routing it was
    // made with.
    if (code != kReservoirRouteModifiedPuls && code != kReservoirRouteControlledOutflow)
        return;
    if (ReservoirRouting *routing = reservoir.setRoutingMethod(code))
        routing->readKeys(lines_);
}

void BasinFileReader::readSourceKeys(Source &source) {
    for (KeywordLine &line : lines_) {
        if (line.used)
            continue;
        currentLine = &line;
        const std::string &key = line.key;
        // Keys other than these four stay unused, for the unused-key report.
        if (key == "constantvalue")
            source.setConstantValue(line.value);
        else if (key == "flowratio")
            source.setFlowRatio(line.value); // kept whatever the switch, as for subbasins
        else if (key == "flowgage")
            source.setFlowGage(line.value);
        else if (key == "area")
            source.setArea(line.value);
        else
            continue;
        line.used = 1;
    }
}

void BasinFileReader::readDiversionKeys(Diversion &diversion) {
    for (KeywordLine &line : lines_) {
        if (line.used)
            continue;
        currentLine = &line;
        const std::string &key = line.key;
        // The receiver is linked in makeLinks, after every block is read, so the receiver's block
        // may come later in the file.
        if (key == "divertto")
            diversionPairs_.emplace_back(elementName_, line.value);
        else if (key == "maximumdiversionvolume")
            diversion.setMaximumVolume(line.value);
        else if (key == "maximumdiversionflow")
            diversion.setMaximumFlow(line.value);
        else if (key == "inflowdiversiontablename")
            diversion.setTableName(line.value);
        else if (key == "diversiontableinkst")
            diversion.setTableStored(plat::text::containsNoCase(line.value, "yes") ? 1 : 0);
        else
            continue;
        line.used = 1;
    }
}

void BasinFileReader::makeLinks() {
    std::vector<LinkPair> pairs;
    // Swapping moves each list out, so the member lists end empty and a second call links nothing
    // again. Diversion links are made first, then downstream pairs, then upstream pairs.
    pairs.swap(diversionPairs_);
    for (const LinkPair &pair : pairs)
        if (basin_->linkDiversion(pair.first, pair.second) != 0) {
            // The receiving, downstream name is given first. Each failure is both posted and
            // stored as a file fault, and linking goes on with the next pair.
            postMessage2("Invalid diversion link between components %s and %s", pair.second,
                         pair.first, kSeverityError, kMessageList);
            basin_->addFileFault(formatMessage(
                "Invalid diversion link between components %s and %s", {pair.second, pair.first}));
        }
    for (std::vector<LinkPair> *list : {&downstreamPairs_, &upstreamPairs_}) {
        pairs.clear();
        pairs.swap(*list);
        for (const LinkPair &pair : pairs)
            if (basin_->linkElements(pair.first, pair.second) != 0) {
                postMessage2("Invalid link between components %s and %s", pair.second,
                             pair.first, kSeverityError, kMessageList);
                basin_->addFileFault(formatMessage("Invalid link between components %s and %s",
                                                   {pair.second, pair.first}));
            }
    }
}

} // namespace tal
