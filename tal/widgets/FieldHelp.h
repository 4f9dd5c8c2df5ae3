// Field help texts: one function per dialog from a field index to a one-line help text; the
// metric variant of a text that names a unit has the index plus 100.
#pragma once

namespace tal {

inline constexpr unsigned kMetricHelpOffset = 100;
// In the subbasin element editor, whose own indexes reach into the hundreds.
inline constexpr unsigned kSubbasinEditorMetricHelpOffset = 1000;

// The default texts, spelled as each family of dialogs spells them.
inline constexpr const char *kHelpDefaultModel = "See Users' Documentation";
inline constexpr const char *kHelpDefaultProject = "See User's Documentation";
inline constexpr const char *kHelpDefaultStop = "See Users' Documentation.";
inline constexpr const char *kHelpDefaultBang = "See Users' Documentation!";

const char *mainProjectHelp(unsigned field);
const char *basinSetupHelp(unsigned field);
const char *subbasinGlobalHelp(unsigned field);
const char *recessionBaseflowHelp(unsigned field);

// The index a dialog passes for a field: plus the offset in a metric (2) unit system.
unsigned helpIndex(unsigned field, int unitSystem, unsigned metricOffset = kMetricHelpOffset);

} // namespace tal
