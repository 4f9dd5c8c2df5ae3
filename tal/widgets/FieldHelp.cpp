// The field help texts of the main window, the basin setup, the subbasin global editor and the
// recession baseflow editor.
#include "tal/widgets/FieldHelp.h"

namespace tal {

const char *mainProjectHelp(unsigned field) {
    return field == 1 ? "Enter the Project's description."
                      : "Click component for description; double click to edit.";
}

const char *basinSetupHelp(unsigned field) {
    switch (field) {
    case 0: return "Hydrologic Element ID (12 chars max).  Enter Type first for default ID";
    case 1: return "Type is one of the following: SUB, JCT, RCH, DIV, SRC, SNK, RES.";
    case 2: return "Downstream ID";
    case 3: return "Loss Rates: NONE, I/C, SCS, G&A";
    case 4: return "Transform Method: NONE, SNY, CLARK, SCS, TAB";
    case 5: return "Routing: NONE, MUSK, LAG, MCS, MC8, MOD";
    case 6: return "Diversion ID (optional)";
    case 7: return "Enter a Basin Model ID.";
    case 8: return "Enter a Basin Model description.";
    case 9: return "Enter a Basin Element description.";
    default: return kHelpDefaultModel;
    }
}

const char *subbasinGlobalHelp(unsigned field) {
    switch (field) {
    case 0:
    case 100: return "Subbasin name.";
    case 1: return "Subbasin area in square miles.";
    case 101: return "Subbasin area in square kilometers.";
    case 2:
    case 102: return "Flow ratio.";
    default: return kHelpDefaultModel;
    }
}

const char *recessionBaseflowHelp(unsigned field) {
    switch (field) {
    case 0: return "Subbasin Name";
    case 1: return "Initial Flow or Rate";
    case 2: return "Select flow or rate";
    case 3: return "Recession Ratio";
    case 4: return "Threshold Flow or ratio";
    case 5: return "Select flow or peak ratio";
    default: return kHelpDefaultModel;
    }
}

unsigned helpIndex(unsigned field, int unitSystem, unsigned metricOffset) {
    return unitSystem == 2 ? field + metricOffset : field;
}

} // namespace tal
