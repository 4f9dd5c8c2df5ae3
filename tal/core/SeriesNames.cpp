// Names of the program's series, their data types and units, and the current-model texts.
#include "tal/core/SeriesNames.h"

namespace tal {

// Part C texts of the model's series. unitsAndTypeForPartC matches by fragment, so "PRECIP-INC"
// and "PRECIP-CUM" both get precipitation units and type PER-CUM, and "FLOW-SIM" gets flow units.
const std::string kPrecipIncName = "PRECIP-INC";
const std::string kPrecipCumName = "PRECIP-CUM";
const std::string kEtPotentialName = "ET-POTENTIAL";
const std::string kPrecipExcessName = "PRECIP-EXCESS";
const std::string kFlowDirectName = "FLOW-DIRECT";
const std::string kFlowBaseName = "FLOW-BASE";
const std::string kFlowName = "FLOW";
const std::string kFlowCombineName = "FLOW-COMBINE";
const std::string kFlowLocalName = "FLOW-LOCAL";
const std::string kFlowSimName = "FLOW-SIM";
const std::string kFlowLocalSimName = "FLOW-LOCAL-SIM";
// Same text as kStorageFlowName below, so the two names compare equal and no code can tell them
// apart by text.
const std::string kReachStorageFlowName = "STORAGE-FLOW";
const std::string kFlowDiversionName = "FLOW-DIVERSION";
const std::string kStorageName = "STORAGE";
const std::string kElevationName = "ELEVATION";
const std::string kStageName = "STAGE";
const std::string kAreaName = "AREA";
const std::string kElevationAreaName = "ELEVATION-AREA";
const std::string kElevationStorageName = "ELEVATION-STORAGE";
const std::string kStorageFlowName = "STORAGE-FLOW";
const std::string kElevationFlowName = "ELEVATION-FLOW";
const std::string kStorageElevationName = "STORAGE-ELEVATION";
const std::string kStageFlowName = "STAGE-FLOW";
const std::string kSGraphName = "S-GRAPH";
// Unlike the other names, this one holds a blank; it contains FLOW, so it takes flow units.
const std::string kUnitGraphName = "FLOW-UNIT GRAPH";
const std::string kStorageCanopyName = "STORAGE-CANOPY";
const std::string kExcessCanopyName = "EXCESS-CANOPY";
const std::string kEtCanopyName = "ET-CANOPY";
const std::string kStorageSurfaceName = "STORAGE-SURFACE";
const std::string kEtSurfaceName = "ET-SURFACE";
const std::string kInfiltrationName = "INFILTRATION";
const std::string kStorageSoilName = "STORAGE-SOIL";
const std::string kEtSoilName = "ET-SOIL";
const std::string kPercSoilName = "PERC-SOIL";
const std::string kStorageGwName = "STORAGE-GW";
const std::string kOutflowGwName = "OUTFLOW-GW";
const std::string kPercGwName = "PERC-GW";

// Data types padded with blanks to 8 characters, the width label8 gives stored labels. The
// trailing blank of kPerCumType lets it compare equal to a label read back from the store.
const std::string kInstValType = "INST-VAL";
const std::string kInstCumType = "INST-CUM";
const std::string kPerCumType = "PER-CUM ";
const std::string kPerAverType = "PER-AVER";

namespace {

// One row per fragment: units in the English and metric systems and the data type, each text
// padded to 8 characters.
struct PartCUnits {
    const char *fragment;
    const char *english;
    const char *metric;
    const char *type;
};

// Searched in this order: the first fragment that part C contains decides, so
// "STORAGE-FLOW" is a storage and "ELEVATION-AREA" an area.
constexpr PartCUnits kPartCUnits[] = {
    {"PRECIP", "INCHES  ", "MM      ", "PER-CUM "},
    {"STORAGE", "ACFT    ", "THOU M3 ", "INST-VAL"},
    {"AREA", "ACRES   ", "THOU M2 ", "INST-VAL"},
    {"ELEV", "FEET    ", "METERS  ", "INST-VAL"},
    {"STAGE", "FEET    ", "METERS  ", "INST-VAL"},
    {"FLOW", "CFS     ", "M3/S    ", "INST-VAL"},
    {"MOISTURE DEFICIT", "INCHES  ", "MM      ", "INST-VAL"},
    {"ET-POTENTIAL", "INCHES  ", "MM      ", "PER-CUM "},
};

// Names start empty and directories at ".", until a setter stores a text.
struct CurrentTexts {
    std::string basin, met, control;
    std::string home = ".", project = ".", optimizer = ".", states = ".", scripts = ".";
};

// Built on the first call, so the texts exist before any getter or setter uses them, whatever
// order other statics are built in.
CurrentTexts &current() {
    static CurrentTexts texts;
    return texts;
}

} // namespace

// Example: "OUTFLOW-GW" contains FLOW and gets CFS (or M3/S) and INST-VAL, while "INFILTRATION",
// "ET-CANOPY" and "PERC-SOIL" match no row. The search is case-sensitive, so a lower-case part C
// matches nothing.
int unitsAndTypeForPartC(const std::string &partC, int unitSystem, std::string &units,
                         std::string &type) {
    for (const PartCUnits &row : kPartCUnits) {
        if (partC.find(row.fragment) != std::string::npos) {
            // Unit system 2 takes the metric units; any other value, 0 included, takes the English
            // units.
            units = unitSystem == 2 ? row.metric : row.english;
            type = row.type;
            return 0;
        }
    }
    // An unmatched part C still gets 8-character labels to store, and -3 tells the caller that no
    // row matched.
    units = "UNSPECIF";
    type = "INST-VAL";
    return -3;
}

std::string currentBasinName() { return current().basin; }
std::string currentMetName() { return current().met; }
std::string currentControlName() { return current().control; }
std::string projectsHomeDirectory() { return current().home; }
std::string currentProjectDirectory() { return current().project; }
std::string currentOptimizerDirectory() { return current().optimizer; }
std::string currentStatesDirectory() { return current().states; }
std::string currentScriptsDirectory() { return current().scripts; }
// Each setter stores the text as given, without checks or trimming, and every later getter call
// returns it.
void setCurrentBasinName(const std::string &name) { current().basin = name; }
void setCurrentMetName(const std::string &name) { current().met = name; }
void setCurrentControlName(const std::string &name) { current().control = name; }
void setProjectsHomeDirectory(const std::string &directory) { current().home = directory; }
void setCurrentProjectDirectory(const std::string &directory) { current().project = directory; }
void setCurrentOptimizerDirectory(const std::string &directory) {
    current().optimizer = directory;
}
void setCurrentStatesDirectory(const std::string &directory) { current().states = directory; }
void setCurrentScriptsDirectory(const std::string &directory) { current().scripts = directory; }

} // namespace tal
