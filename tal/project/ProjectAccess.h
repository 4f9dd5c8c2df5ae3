// The open project as the rest of the program reaches it without holding it: the current
// project, the gage, paired-data and soil-moisture lists that exist once per current project,
// the look-ups in them, and the program's version texts.
#pragma once

#include <string>
#include <vector>

namespace tal {

class Gage;
class GageManager;
class PairedDataManager;
class PairedDataTable;
class Project;
class SoilMoistureUnit;
class SoilMoistureUnitList;

// Makes the project current (clearing another one first) and makes its gage, paired-data and
// soil-moisture managers where none exists; setting the same project again keeps them.
void setCurrentProject(Project *project);
// Only when project is the current one: no project is current and its managers are deleted.
void clearCurrentProject(Project *project);
Project *currentProject();

// Null without a current project (the managers themselves: currentGageManager,
// currentPairedDataManager and currentSoilMoistureUnits of the layers below).
std::vector<Gage *> currentFlowGageList();
std::vector<PairedDataTable *> currentUnitHydrographList();
std::vector<PairedDataTable *> currentSGraphList();

// Look-ups by name: null without a current project or when there is none of that name (the
// paired-data look-ups are those of PairedDataManager.h).
Gage *findCurrentProjectFlowGage(const std::string &name);

// The program's version, and the version with its release date.
std::string versionText();
std::string versionWithDateText();

} // namespace tal
