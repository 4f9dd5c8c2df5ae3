// Names of the program's series (pathname part C), their data types, and the program-wide
// texts naming the current models and the project's directories.
#pragma once

#include <string>

namespace tal {

// Part C names.
extern const std::string kPrecipIncName;       // "PRECIP-INC"
extern const std::string kPrecipCumName;       // "PRECIP-CUM"
extern const std::string kEtPotentialName;     // "ET-POTENTIAL"
extern const std::string kPrecipExcessName;    // "PRECIP-EXCESS"
extern const std::string kFlowDirectName;      // "FLOW-DIRECT"
extern const std::string kFlowBaseName;        // "FLOW-BASE"
extern const std::string kFlowName;            // "FLOW"
extern const std::string kFlowCombineName;     // "FLOW-COMBINE"
extern const std::string kFlowLocalName;       // "FLOW-LOCAL"
extern const std::string kFlowSimName;         // "FLOW-SIM"
extern const std::string kFlowLocalSimName;    // "FLOW-LOCAL-SIM"
extern const std::string kReachStorageFlowName; // "STORAGE-FLOW" (Modified Puls reach)
extern const std::string kFlowDiversionName;   // "FLOW-DIVERSION"
extern const std::string kStorageName;         // "STORAGE"
extern const std::string kElevationName;       // "ELEVATION"
extern const std::string kStageName;           // "STAGE"
extern const std::string kAreaName;            // "AREA"
extern const std::string kElevationAreaName;   // "ELEVATION-AREA"
extern const std::string kElevationStorageName; // "ELEVATION-STORAGE"
extern const std::string kStorageFlowName;     // "STORAGE-FLOW" (reservoir)
extern const std::string kElevationFlowName;   // "ELEVATION-FLOW"
extern const std::string kStorageElevationName; // "STORAGE-ELEVATION"
extern const std::string kStageFlowName;       // "STAGE-FLOW"
extern const std::string kSGraphName;          // "S-GRAPH"
extern const std::string kUnitGraphName;       // "FLOW-UNIT GRAPH"
extern const std::string kStorageCanopyName;   // "STORAGE-CANOPY"
extern const std::string kExcessCanopyName;    // "EXCESS-CANOPY"
extern const std::string kEtCanopyName;        // "ET-CANOPY"
extern const std::string kStorageSurfaceName;  // "STORAGE-SURFACE"
extern const std::string kEtSurfaceName;       // "ET-SURFACE"
extern const std::string kInfiltrationName;    // "INFILTRATION"
extern const std::string kStorageSoilName;     // "STORAGE-SOIL"
extern const std::string kEtSoilName;          // "ET-SOIL"
extern const std::string kPercSoilName;        // "PERC-SOIL"
extern const std::string kStorageGwName;       // "STORAGE-GW"
extern const std::string kOutflowGwName;       // "OUTFLOW-GW"
extern const std::string kPercGwName;          // "PERC-GW"

// Data types of a series: always 8 characters.
extern const std::string kInstValType; // "INST-VAL"
extern const std::string kInstCumType; // "INST-CUM"
extern const std::string kPerCumType;  // "PER-CUM " (trailing blank)
extern const std::string kPerAverType; // "PER-AVER"

// Units label and data type of a new series named by part C in a unit system (2 metric,
// anything else English). 0, or -3 with "UNSPECIF" and "INST-VAL" when part C names nothing.
int unitsAndTypeForPartC(const std::string &partC, int unitSystem, std::string &units,
                         std::string &type);

// The current models and the project's directories.
std::string currentBasinName();
std::string currentMetName();
std::string currentControlName();
std::string projectsHomeDirectory();
std::string currentProjectDirectory();
std::string currentOptimizerDirectory();
std::string currentStatesDirectory();
std::string currentScriptsDirectory();
void setCurrentBasinName(const std::string &name);
void setCurrentMetName(const std::string &name);
void setCurrentControlName(const std::string &name);
void setProjectsHomeDirectory(const std::string &directory);
void setCurrentProjectDirectory(const std::string &directory);
void setCurrentOptimizerDirectory(const std::string &directory);
void setCurrentStatesDirectory(const std::string &directory);
void setCurrentScriptsDirectory(const std::string &directory);

} // namespace tal
