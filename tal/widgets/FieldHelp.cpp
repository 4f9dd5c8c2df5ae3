// The field help texts of every dialog with text fields or table cells.
#include "tal/widgets/FieldHelp.h"

#include <cstddef>

namespace tal {

namespace {

// One row of a help table: a field index and its text. The texts are string literals, so the
// pointers stay valid for the whole run.
struct HelpText {
    unsigned field;
    const char *text;
};

// Scans front to back and returns the first matching row, so with a duplicated field the earlier
// row wins; a field with no row yields fallback. N comes from the array reference, so tables need
// no end marker. Example: newProjectHelp's table returns the directory text for 2 and
// kHelpDefaultProject for 3.
template <std::size_t N>
const char *lookUp(const HelpText (&texts)[N], unsigned field, const char *fallback) {
    for (const HelpText &t : texts)
        if (t.field == field)
            return t.text;
    return fallback;
}

} // namespace

// Only field 1 gets the description text; every other value, 0 included, gets the click text.
const char *mainProjectHelp(unsigned field) {
    return field == 1 ? "Enter the Project's description."
                      : "Click component for description; double click to edit.";
}

// A switch rather than a table: fields 0 to 9 each have a text, and anything else, such as 10,
// falls to kHelpDefaultModel.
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

// Fields 100 to 102 mirror 0 to 2, as helpIndex gives them with an offset of 100. Only the area
// text differs: square miles at 1, square kilometers at 101. Name and flow ratio share one text in
// both unit systems.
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

// No rows above 5, so a shifted field such as 103 gets kHelpDefaultModel.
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

// From here on the dialogs use a static constexpr table and lookUp. They differ only in their rows
// and their fallback.
const char *openProjectHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter name of project to open or select name from list."},
    };
    return lookUp(texts, field, kHelpDefaultProject);
}

// Rows 0 to 2 in dialog order; 3 or any higher index returns kHelpDefaultProject.
const char *newProjectHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter a name for the new project."},
        {1, "Enter a description for the new project."},
        {2, "Enter directory where project files will be stored."},
    };
    return lookUp(texts, field, kHelpDefaultProject);
}

// The directory text is field 1 here but field 2 in newProjectHelp and renameProjectHelp, so
// indexes belong to each dialog and are not shared.
const char *copyProjectHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter name of new project."},
        {1, "Enter directory where project files will be stored."},
    };
    return lookUp(texts, field, kHelpDefaultProject);
}

// Same three fields as newProjectHelp, with texts for renaming.
const char *renameProjectHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter new name for project."},
        {1, "Enter new description for project."},
        {2, "Enter directory where project files will be stored."},
    };
    return lookUp(texts, field, kHelpDefaultProject);
}

// Single row: field 0 gets the text, any other index the project fallback.
const char *deleteProjectHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter name of project to delete or select name from list."},
    };
    return lookUp(texts, field, kHelpDefaultProject);
}

// Ignores the field and gives kHelpDefaultProject for every index; the void cast keeps the unused
// parameter from drawing a compiler warning.
const char *newBasinHelp(unsigned field) {
    (void)field;
    return kHelpDefaultProject;
}

// One text for every field, as in newBasinHelp.
const char *newMetHelp(unsigned field) {
    (void)field;
    return kHelpDefaultProject;
}

// One text for every field, as in newBasinHelp.
const char *newControlHelp(unsigned field) {
    (void)field;
    return kHelpDefaultProject;
}

// One text for every field, as in newBasinHelp.
const char *importBasinHelp(unsigned field) {
    (void)field;
    return kHelpDefaultProject;
}

// One text for every field, as in newBasinHelp.
const char *importMetHelp(unsigned field) {
    (void)field;
    return kHelpDefaultProject;
}

// Single row for field 0; any other index gets kHelpDefaultProject.
const char *deleteBasinHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the name of the basin to be deleted."},
    };
    return lookUp(texts, field, kHelpDefaultProject);
}

// Single row for field 0, as in deleteBasinHelp.
const char *deleteMetHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the name of the meteorologic model to be deleted."},
    };
    return lookUp(texts, field, kHelpDefaultProject);
}

// Single row for field 0, as in deleteBasinHelp.
const char *deleteControlHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the name of the control spec to be deleted."},
    };
    return lookUp(texts, field, kHelpDefaultProject);
}

// Single row for field 0, as in deleteBasinHelp.
const char *deleteRunHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the name of the run to be deleted."},
    };
    return lookUp(texts, field, kHelpDefaultProject);
}

// Field 0 is the existing name and field 1 the new one. renameBasinHelp has the same rows in its
// own table, so a change to one dialog's texts leaves the other's as they are.
const char *saveAsBasinHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the original Basin Name."},
        {1, "Enter the new Basin Name."},
    };
    return lookUp(texts, field, kHelpDefaultProject);
}

const char *renameBasinHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the original Basin Name."},
        {1, "Enter the new Basin Name."},
    };
    return lookUp(texts, field, kHelpDefaultProject);
}

// Same two-field layout as saveAsBasinHelp: old name at 0, new name at 1.
const char *saveAsMetHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the original Meteorologic Model Name."},
        {1, "Enter the new Meteorologic Model Name."},
    };
    return lookUp(texts, field, kHelpDefaultProject);
}

const char *renameMetHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the original Meteorologic Model Name."},
        {1, "Enter the new Meteorologic Model Name."},
    };
    return lookUp(texts, field, kHelpDefaultProject);
}

// Same two-field layout as saveAsBasinHelp, for control specifications.
const char *saveAsControlHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the original Control Specifications Name."},
        {1, "Enter the new Control Specifications Name."},
    };
    return lookUp(texts, field, kHelpDefaultProject);
}

const char *renameControlHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the original Control Specifications Name."},
        {1, "Enter the new Control Specifications Name."},
    };
    return lookUp(texts, field, kHelpDefaultProject);
}

// Same two-field layout as saveAsBasinHelp, for runs.
const char *saveAsRunHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the original Run Name."},
        {1, "Enter the new Run Name."},
    };
    return lookUp(texts, field, kHelpDefaultProject);
}

const char *renameRunHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the original Run Name."},
        {1, "Enter the new Run Name."},
    };
    return lookUp(texts, field, kHelpDefaultProject);
}

// Element tables fall back to kHelpDefaultModel, not to the project fallback used by the project
// and model-management dialogs above.
const char *referenceLocationsHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Subbasin name (read only field)."},
        {1, "Type"},
        {2, "Latitude (d/m/s)"},
        {3, "Longitude (d/ms/)"},
        {4, "Reference Discharge"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Rows 0 to 3 and no metric rows, so an index shifted by helpIndex gets the fallback.
const char *clarkUnitGraphHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Subbasin name (read only field)."},
        {1, "Time of concentration"},
        {2, "Storage coefficent"},
        {3, "User defined time area"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Rows 0 to 3, the same layout as clarkUnitGraphHelp.
const char *snyderUnitGraphHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Subbasin name (read only field)."},
        {1, "Snyder Standard Lag (tp)"},
        {2, "Snyder Peaking Coeffienct (cp)"},
        {3, "User Defined Time Area (Y or N)"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Only two rows: subbasin name and lag.
const char *scsUnitGraphHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Subbasin name (read only field)."},
        {1, "SCS Lag"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// The only table whose fallback is kHelpDefaultProjectStop.
const char *userUnitGraphHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Subbasin name."},
        {1, "Select Unit Hydrograph from list."},
        {2, "Enter Lag time in hours."},
        {3, "Select associated S-Graph from list."},
    };
    return lookUp(texts, field, kHelpDefaultProjectStop);
}

// Fields 0 and 2 both describe the subbasin name, as two separate rows.
const char *modClarkGlobalHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Subbasin name (read only field)."},
        {1, "Select the grid cell file of the subbasin."},
        {2, "Subbasin Name (read-only)"},
        {3, "Enter Time of Concentration in hours"},
        {4, "Enter Storage Coefficient in hours"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Fields 0 and 1 have no row and fall back to kHelpDefaultStop. Fields 2 to 5 give cfs texts and
// 102 to 105 the cms ones. Example: field 4 under unit system 2 with offset 100 becomes 104,
// thousand cubic meters.
const char *diversionHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {2, "Inflow to Diversion (cfs)."},
        {3, "Diverted Flow (cfs)."},
        {4, "Maximum Volume of Total Diverted Flow (in ac/ft)."},
        {5, "Maximum Flow in any Computation Interval in cfs."},
        {102, "Inflow to Diversion (cms)."},
        {103, "Diverted Flow (in cms)."},
        {104, "Maximum Volume of Total Diverted Flow (in thousand cubic meters)."},
        {105, "Maximum Flow in any Computation Interval in cms."},
    };
    return lookUp(texts, field, kHelpDefaultStop);
}

// Only the discharge field has a metric row, 104. Fields 2 and 3 have no row and fall back.
const char *sourceHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the Source name"},
        {1, "Enter the Source description"},
        {4, "Enter a Constant Discharge Value in cfs"},
        {5, "Enter the area of the source"},
        {104, "Enter a Constant Discharge Value in cms"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Name and description only, with the element fallback.
const char *junctionHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the Junction Name"},
        {1, "Enter the Junction Description"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Name and description only, the same layout as junctionHelp.
const char *sinkHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the name of the Sink"},
        {1, "Enter the description of the Sink"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Rows 100 to 103 repeat 0 to 3 with millimeters in place of inches. helpIndex(2, 2, 100) = 102
// gives the millimeters/hour rate; any other unit system keeps 2 and the inches/hour text.
const char *initialConstantLossHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Subbasin name (read only field)."},
        {1, "Initial loss (volume) in inches."},
        {2, "Constant loss rate in inches/hour."},
        {3, "Precent imperviousness (range: 0 - 100)."},
        {100, "Subbasin name (read only field)."},
        {101, "Initial loss (volume) in millimeters."},
        {102, "Constant loss rate in millimeters/hour."},
        {103, "Precent imperviousness (range: 0 - 100)."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Fields 5 to 16 are the months' recovery rates in calendar order, 5 for January and 16 for
// December. Metric rows exist only for fields 1 to 3, as 101 to 103.
const char *deficitConstantLossHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Subbasin name (read only field)."},
        {1, "Enter the Initial Deficit in inches."},
        {2, "Enter the Maximum Deficit in inches."},
        {3, "Enter the Constant Loss Rate in inches/hour."},
        {4, "Enter the Precent Imperviousness (range: 0 - 100)."},
        {5, "Enter the Recovery Rate for January."},
        {6, "Enter the Recovery Rate for February."},
        {7, "Enter the Recovery Rate for March."},
        {8, "Enter the Recovery Rate for April."},
        {9, "Enter the Recovery Rate for May."},
        {10, "Enter the Recovery Rate for June."},
        {11, "Enter the Recovery Rate for July."},
        {12, "Enter the Recovery Rate for August."},
        {13, "Enter the Recovery Rate for September."},
        {14, "Enter the Recovery Rate for October."},
        {15, "Enter the Recovery Rate for November."},
        {16, "Enter the Recovery Rate for December."},
        {101, "Enter the Initial Deficit in millimeters."},
        {102, "Enter the Maximum Deficit in millimeters."},
        {103, "Enter the Constant Loss Rate in millimeters/hour."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Month m, counting January as 0, is field m in cfs and m + 100 in cms. Example: June is 5, and
// helpIndex(5, 2, 100) = 105 gives the cms text.
const char *monthlyBaseflowGlobalHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the baseflow for January in cfs."},
        {1, "Enter the baseflow for February in cfs."},
        {2, "Enter the baseflow for March in cfs."},
        {3, "Enter the baseflow for April in cfs."},
        {4, "Enter the baseflow for May in cfs."},
        {5, "Enter the baseflow for June in cfs."},
        {6, "Enter the baseflow for July in cfs."},
        {7, "Enter the baseflow for August in cfs."},
        {8, "Enter the baseflow for September in cfs."},
        {9, "Enter the baseflow for October in cfs."},
        {10, "Enter the baseflow for November in cfs."},
        {11, "Enter the baseflow for December in cfs."},
        {100, "Enter the baseflow for January in cms."},
        {101, "Enter the baseflow for February in cms."},
        {102, "Enter the baseflow for March in cms."},
        {103, "Enter the baseflow for April in cms."},
        {104, "Enter the baseflow for May in cms."},
        {105, "Enter the baseflow for June in cms."},
        {106, "Enter the baseflow for July in cms."},
        {107, "Enter the baseflow for August in cms."},
        {108, "Enter the baseflow for September in cms."},
        {109, "Enter the baseflow for October in cms."},
        {110, "Enter the baseflow for November in cms."},
        {111, "Enter the baseflow for December in cms."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// The same single row as copySmaUnitHelp, in a table of its own.
const char *addSmaUnitHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter name for new Soil Moisture Unit"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// The same single row as addSmaUnitHelp.
const char *copySmaUnitHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter name for new Soil Moisture Unit"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Single row for the unit to delete.
const char *deleteSmaUnitHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Select Soil Moisture Unit to be deleted"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Rows start at 2, so fields 0 and 1 fall back to kHelpDefaultModel.
const char *smaUnitHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {2, "Enter the percent of initial capacity for canopy storage"},
        {3, "Enter the percent of initial capacity for surface storage"},
        {4, "Enter the percent of initial capacity for soil profile"},
        {5, "Enter the percent of initial capacity for groundwater layer 1"},
        {6, "Enter the percent of initial capacity for groundwater layer 2"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Rows 1 to 12. Fields 7 to 9 and 10 to 12 repeat the same three texts, capacity, percolation rate
// and storage coefficient, for groundwater layers 1 and 2.
const char *griddedSmaLossHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {1, "Enter the canopy storage capacity"},
        {2, "Enter the surface storage capacity"},
        {3, "Enter the maximum surface soil infiltration rate"},
        {4, "Enter the soil profile storage capacity"},
        {5, "Enter the tension zone capacity"},
        {6, "Enter the maximum percolation rate"},
        {7, "Enter the storage capacity of groundwater layer 1"},
        {8, "Enter the maximum percolation rate of groundwater layer 1"},
        {9, "Enter the storage coefficient for groundwater layer 1"},
        {10, "Enter the storage capacity of groundwater layer 2"},
        {11, "Enter the maximum percolation rate of groundwater layer 2"},
        {12, "Enter the storage coefficient for groundwater layer 2"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Field 1 and the even fields 2 to 10 have texts; the odd fields between them, such as 3, fall
// back.
const char *smaLossHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {1, "Select the Soil Moisture Unit"},
        {2, "Enter the Canopy Interception Initial Percentage"},
        {4, "Enter the Surface Depression Initial Percentage"},
        {6, "Enter the Soil Profile Initial Percentage"},
        {8, "Enter the Upper Groundwater Initial Percentage"},
        {10, "Enter the Lower Groundwater Initial Percentage"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Only fields 1 and 2; field 0 falls back.
const char *linearReservoirBaseflowHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {1, "Enter the Storage Coefficient in hours"},
        {2, "Enter the number of reservoirs for this groundwater storage layer"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Full metric set 100 to 105. The dimensionless deficit and the percentage rows repeat unchanged.
const char *greenAmptLossHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Subbasin name (read only field)."},
        {1, "Initial loss in inches."},
        {2, "Volumetric moisture deficit (dimensionless)."},
        {3, "Wetting front suction in inches."},
        {4, "Hydraulic conductivity in inches/hour."},
        {5, "Percent imperviousness (range: 0 - 100)."},
        {100, "Subbasin name (read only field)."},
        {101, "Initial loss in millimeters."},
        {102, "Volumetric moisture deficit (dimensionless)."},
        {103, "Wetting front suction in millimeters."},
        {104, "Hydraulic conductivity in millimeters/hour."},
        {105, "Percent imperviousness (range: 0 - 100)."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// The only table whose fallback is kHelpDefaultBang.
const char *scsCurveNumberHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Subbasin name (read only field)."},
        {1, "SCS Curve Number."},
        {2, "Initial abstraction in inches."},
        {3, "Percent imperviousness (range: 0 - 100)."},
        {100, "Subbasin name (read only field)."},
        {101, "SCS Curve Number."},
        {102, "Initial abstraction in millimeters."},
        {103, "Percent imperviousness (range: 0 - 100)."},
    };
    return lookUp(texts, field, kHelpDefaultBang);
}

// Rows 1 and 2 only; the name field 0 falls back.
const char *griddedScsHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {1, "Initial Abstraction Ratio"},
        {2, "Potential Retention Scale Factor"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Field 0 states the 12-character limit on reach IDs; field 1 is in hours.
const char *lagRoutingHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Reach ID (12 characters maximum)"},
        {1, "Value for Lag in hrs"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Rows 0 to 3 with no metric rows. The hours and the 0 to .5 range appear in the text itself.
const char *muskingumRoutingHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Reach ID (12 characters maximum)"},
        {1, "Value for Muskingum \"K\" (total travel time) in hrs."},
        {2, "Value for Muskingum \"X\" (dimensionless).  Range 0 to .5"},
        {3, "Number of subreaches into which total reach is divided."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Rows 0 to 7 with no unit and no metric rows.
const char *kinematicWaveHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Reach ID (12 characters maximum)"},
        {1, "Cross Section Shape - One of:"},
        {2, "Reach Length"},
        {3, "Energy Slope"},
        {4, "Bottom Width or Diameter"},
        {5, "Side Slopes"},
        {6, "Manning's n"},
        {7, "Minimum Number of Routing Increments"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Metric rows exist only for the fields with units, 1, 2, 6 and 7 (101, 102, 106, 107). The
// overbank and channel rows 3 to 5 carry no unit.
const char *muskingumCunge8PointHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Select a Subbasin"},
        {1, "Enter the Reach Length (ft)"},
        {2, "Enter the Energy Slope (ft/ft)"},
        {3, "Enter the Left Overbank"},
        {4, "Enter the Channel"},
        {5, "Enter the Right Overbank"},
        {6, "Enter the Station (ft)"},
        {7, "Enter the Elevation (ft)"},
        {101, "Enter the Reach Length (m)"},
        {102, "Enter the Energy Slope (m/m)"},
        {106, "Enter the Station (m)"},
        {107, "Enter the Elevation (m)"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Rows 100 to 106 mirror 0 to 6. Only length, slope and width change units; the others repeat
// unchanged.
const char *muskingumCungeHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Reach ID (12 characters maximum)"},
        {1, "Cross Section Shape - One of:"},
        {2, "Reach Length (ft)"},
        {3, "Energy Slope (ft/ft)"},
        {4, "Bottom Width or Diameter (ft)"},
        {5, "Side Slopes (xH:1V)"},
        {6, "Manning's n"},
        {100, "Reach ID (12 characters maximum)"},
        {101, "Cross Section Shape - One of:"},
        {102, "Reach Length (m)"},
        {103, "Energy Slope (m/m)"},
        {104, "Bottom Width or Diameter (m)"},
        {105, "Side Slopes (xH:1V)"},
        {106, "Manning's n"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Field 0 is storage in ac ft and 100 in 1000 cu m; outflow and initial outflow follow the same
// +100 pattern.
const char *modifiedPulsHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Storage (ac ft)"},
        {1, "Outflow (cfs)"},
        {2, "Initial Outflow in cfs"},
        {100, "Storage (1000 cu m)"},
        {101, "Outflow (cms)"},
        {102, "Initial Outflow in cms"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Fields 3 to 6 carry English units and 103 to 106 metric ones. Fields 1 and 2 have no unit and no
// metric row.
const char *reservoirFieldHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {1, "Select Input Options"},
        {2, "Enter Initial Value"},
        {3, "Enter Elevation in feet"},
        {4, "Enter Storage in acre-feet"},
        {5, "Enter Outflow in cubic feet per second"},
        {6, "Enter Area in acres"},
        {103, "Enter Elevation in meters"},
        {104, "Enter Storage in thousand cubic meters"},
        {105, "Enter Outflow in cubic meters per second"},
        {106, "Enter Area in thousand square meters"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Keys group by hundreds: loss parameters in the 100s, time-of-concentration, lag and storage
// texts in the 200s, and initial, recession and threshold flow in the 300s. Metric texts sit 1000
// higher, so this table takes an offset of 1000: helpIndex(110, 2, 1000) = 1110, "Initial loss in
// millimeters."
const char *subbasinFieldHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Subbasin name"},
        {1, "Subbasin description"},
        {2, "Subbasin area"},
        {101, "Initial loss in inches."},
        {102, "Wetting front suction in inches."},
        {103, "Volumetric moisture deficit (dimensionless)."},
        {104, "Hydraulic conductivity in inches/hour."},
        {105, "Percent imperviousness (range: 0 - 100)."},
        {110, "Initial loss in inches."},
        {111, "Constant Loss Rate in inches/hour."},
        {112, "Percent imperviousness (range : 0 - 100)."},
        {120, "Initial loss in inches."},
        {121, "SCS Curve Number."},
        {122, "Percent imperviousness (range : 0 - 100)."},
        {130, "Initial Abstraction Ratio."},
        {131, "Potential Retention Scale Factor."},
        {140, "Initial loss in inches."},
        {141, "Constant Loss Rate in inches/hour."},
        {142, "Maximum Deficit in inches."},
        {143, "Percent imperviousness (range : 0 - 100)."},
        {201, "Time of concentration"},
        {202, "Storage coefficent"},
        {211, "Snyder \"Standard\" Lag, tp"},
        {212, "Snyder Peaking Coefficient, Cp"},
        {221, "SCS Lag in selected time units"},
        {230, "Time of Concentration"},
        {231, "Storage Coefficient"},
        {301, "Initial Flow in cubic feet per second"},
        {302, "Recession Ratio"},
        {303, "Threshold Flow in cubic feet per second or ratio-to-peak"},
        {1101, "Initial loss in millimeters."},
        {1102, "Wetting front suction in millimeters."},
        {1104, "Hydraulic conductivity in millimeters/hour."},
        {1110, "Initial loss in millimeters."},
        {1111, "Constant Loss Rate in millimeters/hour."},
        {1120, "Initial loss in millimeters."},
        {1140, "Initial loss in millimeters."},
        {1141, "Constant Loss Rate in millimeters/hour."},
        {1142, "Maximum Deficit in millimeters."},
        {1301, "Initial Flow in cubic meters per second"},
        {1303, "Threshold Flow in cubic meters per second or ratio-to-peak"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Each routing method takes a block of ten keys (10s, 20s, 30s, 40s, 50s, 60s), and metric texts
// sit 100 higher. Example: 41 is reach length in ft and 141 in m.
const char *reachFieldHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the Reach Name"},
        {1, "Enter the Reach Description"},
        {10, "Enter the Lag time in the selected units"},
        {20, "Value for Muskingum \"K\" (total travel time) in hrs."},
        {21, "Value for Muskingum \"X\" (dimensionless).  Range 0 to .5"},
        {30, "Initial Outflow in cfs"},
        {31, "Storage (ac ft)"},
        {32, "Outflow (cfs)"},
        {41, "Reach Length (ft)"},
        {42, "Energy Slope (ft/ft)"},
        {43, "Bottom Width or Diameter (ft)"},
        {44, "Side Slopes (xH:1V)"},
        {45, "Manning's n"},
        {51, "Reach Length (ft)"},
        {52, "Energy Slope (ft/ft)"},
        {53, "Bottom Width or Diameter (ft)"},
        {54, "Side Slopes (xH:1V)"},
        {55, "Manning's n"},
        {56, "Minimum number of Routing Increments"},
        {60, "Enter the Reach Length (ft)"},
        {61, "Enter the Energy Slope (ft/ft)"},
        {62, "Enter the Left Overbank"},
        {63, "Enter the Channel"},
        {64, "Enter the Right Overbank"},
        {65, "Enter the Station (ft)"},
        {66, "Enter the Elevation (ft)"},
        {130, "Initial Outflow in cms"},
        {131, "Storage (1000 cu m)"},
        {132, "Outflow (cms)"},
        {141, "Reach Length (m)"},
        {142, "Energy Slope (m/m)"},
        {143, "Bottom Width or Diameter (m)"},
        {151, "Reach Length (m)"},
        {152, "Energy Slope (m/m)"},
        {153, "Bottom Width or Diameter (m)"},
        {160, "Enter the Reach Length (m)"},
        {161, "Enter the Energy Slope (m/m)"},
        {165, "Enter the Station (m)"},
        {166, "Enter the Elevation (m)"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Collector fields 1 to 8 and main-channel fields 11 to 18 follow one pattern, so field n + 10 is
// field n's main-channel counterpart. Fields 9 and 10 have no row.
const char *channelsFieldHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Subbasin name"},
        {1, "Enter the Length of the Collector Channel."},
        {2, "Enter the Slope of the Collector Channel."},
        {3, "Enter Manning's N value for the Collector Channel."},
        {4, "Select the Shape of the Collector Channel."},
        {5, "Enter the Width or Diameter of the Collector Channel."},
        {6, "Enter the Side Slope of the Collector Channel."},
        {7, "Enter the Contributing Area of the Collector Channel."},
        {8, "Enter the Minimum Number of Distance Steps of the Collector Channel."},
        {11, "Enter the Length of the Main Channel."},
        {12, "Enter the Slope of the Main Channel."},
        {13, "Enter Manning's N value for the Main Channel."},
        {14, "Select the Shape of the Main Channel."},
        {15, "Enter the Width or Diameter of the Main Channel."},
        {16, "Enter the Side Slope of the Main Channel."},
        {17, "Enter the Contributing Area of the Main Channel."},
        {18, "Enter the Minimum Number of Distance Steps of the Main Channel."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Fields 1 to 3 are the Manning's n zones from left to right; fields 4 to 11 are coordinates from
// far left to far right.
const char *crossSectionFieldHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {1, "Enter the Left Overbank for manning's n."},
        {2, "Enter the Main Channel for manning's n."},
        {3, "Enter the Right Overbank for manning's n."},
        {4, "Enter the far left coordinates."},
        {5, "Enter the left overbank coordinates."},
        {6, "Enter the left bank coordinates."},
        {7, "Enter the left channel coordinates."},
        {8, "Enter the right channel coordinates."},
        {9, "Enter the right bank coordinates."},
        {10, "Enter the right overbank coordinates."},
        {11, "Enter the far right coordinates."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Rows 0 to 4; only field 4 is marked optional.
const char *planesFieldHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the length."},
        {1, "Enter the slope."},
        {2, "Enter the manning's n."},
        {3, "Enter the percentage of the subbasin area."},
        {4, "Enter the minimum number of distance steps (optional)."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Month index 0 to 11 with no unit in the text, so no metric rows.
const char *monthlyBaseflowFieldHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the constant baseflow for January."},
        {1, "Enter the constant baseflow for February."},
        {2, "Enter the constant baseflow for March."},
        {3, "Enter the constant baseflow for April."},
        {4, "Enter the constant baseflow for May."},
        {5, "Enter the constant baseflow for June."},
        {6, "Enter the constant baseflow for July."},
        {7, "Enter the constant baseflow for August."},
        {8, "Enter the constant baseflow for September."},
        {9, "Enter the constant baseflow for October."},
        {10, "Enter the constant baseflow for November."},
        {11, "Enter the constant baseflow for December."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// The same 0 to 11 month layout as monthlyBaseflowFieldHelp; deficitConstantLossHelp puts these
// months at 5 to 16 instead.
const char *recoveryRateFieldHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the recovery rate for January."},
        {1, "Enter the recovery rate for February."},
        {2, "Enter the recovery rate for March."},
        {3, "Enter the recovery rate for April."},
        {4, "Enter the recovery rate for May."},
        {5, "Enter the recovery rate for June."},
        {6, "Enter the recovery rate for July."},
        {7, "Enter the recovery rate for August."},
        {8, "Enter the recovery rate for September."},
        {9, "Enter the recovery rate for October."},
        {10, "Enter the recovery rate for November."},
        {11, "Enter the recovery rate for December."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Two rows: a description and the location used for matching.
const char *optimizationManagerHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter a description of the optimization run."},
        {1, "Select the location whose observed flow the trial matches."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Fields 0 and 1 describe the unit hydrograph, 2 and 3 the S-graph.
const char *newUHFieldHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Unit Hydrograph ID"},
        {1, "Unit Hydrograph Description"},
        {2, "S-graph ID"},
        {3, "S-graph Description"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Fields 3 to 6 have no row and fall back; field 7 is point precipitation in inches.
const char *metModelFieldHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Meteorologic Model Name"},
        {1, "Meteorologic Model Description"},
        {2, "Enter the Area of the Storm Size"},
        {7, "Enter Point Precipitation in Inches."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Gage ID and two weights, then the subbasin.
const char *gageWeightsHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter Gage ID"},
        {1, "Enter Total Storm Gage Weight"},
        {2, "Enter Time Gage Weight"},
        {3, "Enter Precip Subbasin"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Only fields 2 and 4 carry units, with metric rows 102 and 104; field 3 is a percentage and has
// none.
const char *standardProjectStormHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Meteorologic Model Name"},
        {1, "Meteorologic Model Description"},
        {2, "Enter the Index Precipitation in inches."},
        {3, "Enter the Storm Center Distribution Percentage."},
        {4, "Enter the Storm Area in square miles."},
        {102, "Enter the Index Precipitation in millimeters."},
        {104, "Enter the Storm Area in square kilometers."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Sparse keys; any field between them, such as 3 or 20, gets kHelpDefaultModel.
const char *metFieldHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Meteorologic Model Name"},
        {1, "Meteorologic Model Description"},
        {2, "Enter the KST File Name"},
        {12, "Enter Gage ID"},
        {13, "Toggle Recording/Non-Recording Gage Type"},
        {25, "Enter Index Precipitation for Gage"},
        {32, "Enter Precip Subbasin"},
        {33, "Current Number of Subbasin Nodes (read only field)"},
        {41, "Enter ID for Subbasin Node"},
        {42, "Enter Weight for Subbasin Node"},
        {49, "Enter Index Precipitation for Subbasin Node"},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Pathname parts A to F are fields 3 to 8 in order.
const char *userHyetographHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Meteorologic Model Name"},
        {1, "Meteorologic Model Description"},
        {2, "Enter the KST File Name"},
        {3, "Enter the pathname Part A."},
        {4, "Enter the pathname Part B."},
        {5, "Enter the pathname Part C."},
        {6, "Enter the pathname Part D."},
        {7, "Enter the pathname Part E."},
        {8, "Enter the pathname Part F."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Falls back to kHelpDefaultStop, as diversionHelp does.
const char *etZoneFieldHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter name for new ET zone."},
        {1, "ET Zone name."},
    };
    return lookUp(texts, field, kHelpDefaultStop);
}

// Fields 3 to 6 alternate by kind: dates at 3 and 4, times at 5 and 6.
const char *controlSpecsHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter a Control Specification Name."},
        {1, "Enter a Control Specification Description."},
        {2, "Select the time interval."},
        {3, "Enter a starting date."},
        {4, "Enter an ending date."},
        {5, "Enter a starting time."},
        {6, "Enter an ending time."},
        {7, "Enter the number of time steps to compute."},
        {8, "Enter the date and time of the forecast."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Name and description with the kHelpDefaultStop fallback.
const char *runConfigurationHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter a name for this Run."},
        {1, "Enter a description for this Run."},
    };
    return lookUp(texts, field, kHelpDefaultStop);
}

// The element at 0, then its gage at 1.
const char *observedFlowHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Select the element whose observed flow is shown."},
        {1, "Select the flow gage of the element."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// The basin model and element first, then the start and end of the time window.
const char *plotBasinChooserHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Select a Basin Model."},
        {1, "Select an Element."},
        {2, "Enter the start of the time window."},
        {3, "Enter the end of the time window."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// The same layout as plotBasinChooserHelp, for a meteorologic model and control specification.
const char *plotModelChooserHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Select a Meteorologic Model."},
        {1, "Select a Control Specification."},
        {2, "Enter the start of the time window."},
        {3, "Enter the end of the time window."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// The time window is at 2 and 3, as in the two chooser tables.
const char *griddedPrecipViewerHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the KST File Name"},
        {1, "Enter the pathname Part B."},
        {2, "Enter the start of the time window."},
        {3, "Enter the end of the time window."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Fields 2 to 4 are degrees, minutes and seconds of one angle.
const char *gageFieldHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the Gage Name."},
        {1, "Enter the Gage Description."},
        {2, "Enter the Degrees."},
        {3, "Enter the Minutes."},
        {4, "Enter the Seconds."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Rows start at 1: latitude at 1 to 3 and longitude at 4 to 6.
const char *gageLocationFieldHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {1, "Enter the Latitude Degrees."},
        {2, "Enter the Latitude Minutes."},
        {3, "Enter the Latitude Seconds."},
        {4, "Enter the Longitude Degrees."},
        {5, "Enter the Longitude Minutes."},
        {6, "Enter the Longitude Seconds."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Start date and time at 1 and 2, then the end at 3 and 4, a different order from
// controlSpecsHelp.
const char *timeParametersFieldHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Select a Control Specification"},
        {1, "Enter a starting date."},
        {2, "Enter a starting time."},
        {3, "Enter an ending date."},
        {4, "Enter an ending time."},
        {5, "Enter a time interval."},
        {6, "Select Hours or Minutes."},
    };
    return lookUp(texts, field, kHelpDefaultModel);
}

// Falls back to kHelpDefaultProject, unlike the other editor tables.
const char *gageDataEditorFieldHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter the name of the gage"},
        {1, "Enter the description of the gage"},
        {2, "Enter the observed flow"},
        {3, "Enter the incremental precip"},
        {4, "Enter the cumulative precip"},
    };
    return lookUp(texts, field, kHelpDefaultProject);
}

// One row per model created: basin, meteorologic, control.
const char *qor1ImportHelp(unsigned field) {
    static constexpr HelpText texts[] = {
        {0, "Enter name for new basin model."},
        {1, "Enter name for new meteorologic model."},
        {2, "Enter name for new control specifications."},
    };
    return lookUp(texts, field, kHelpDefaultProject);
}

// Built on the first call and kept for the rest of the run; callers get a reference, not a copy.
// It pairs each function above, in the order defined, with its identifier as text.
const std::vector<FieldHelpEntry> &fieldHelpFunctions() {
    static const std::vector<FieldHelpEntry> all{
    {"mainProjectHelp", mainProjectHelp},
    {"basinSetupHelp", basinSetupHelp},
    {"subbasinGlobalHelp", subbasinGlobalHelp},
    {"recessionBaseflowHelp", recessionBaseflowHelp},
    {"openProjectHelp", openProjectHelp},
    {"newProjectHelp", newProjectHelp},
    {"copyProjectHelp", copyProjectHelp},
    {"renameProjectHelp", renameProjectHelp},
    {"deleteProjectHelp", deleteProjectHelp},
    {"newBasinHelp", newBasinHelp},
    {"newMetHelp", newMetHelp},
    {"newControlHelp", newControlHelp},
    {"importBasinHelp", importBasinHelp},
    {"importMetHelp", importMetHelp},
    {"deleteBasinHelp", deleteBasinHelp},
    {"deleteMetHelp", deleteMetHelp},
    {"deleteControlHelp", deleteControlHelp},
    {"deleteRunHelp", deleteRunHelp},
    {"saveAsBasinHelp", saveAsBasinHelp},
    {"renameBasinHelp", renameBasinHelp},
    {"saveAsMetHelp", saveAsMetHelp},
    {"renameMetHelp", renameMetHelp},
    {"saveAsControlHelp", saveAsControlHelp},
    {"renameControlHelp", renameControlHelp},
    {"saveAsRunHelp", saveAsRunHelp},
    {"renameRunHelp", renameRunHelp},
    {"referenceLocationsHelp", referenceLocationsHelp},
    {"clarkUnitGraphHelp", clarkUnitGraphHelp},
    {"snyderUnitGraphHelp", snyderUnitGraphHelp},
    {"scsUnitGraphHelp", scsUnitGraphHelp},
    {"userUnitGraphHelp", userUnitGraphHelp},
    {"modClarkGlobalHelp", modClarkGlobalHelp},
    {"diversionHelp", diversionHelp},
    {"sourceHelp", sourceHelp},
    {"junctionHelp", junctionHelp},
    {"sinkHelp", sinkHelp},
    {"initialConstantLossHelp", initialConstantLossHelp},
    {"deficitConstantLossHelp", deficitConstantLossHelp},
    {"monthlyBaseflowGlobalHelp", monthlyBaseflowGlobalHelp},
    {"addSmaUnitHelp", addSmaUnitHelp},
    {"copySmaUnitHelp", copySmaUnitHelp},
    {"deleteSmaUnitHelp", deleteSmaUnitHelp},
    {"smaUnitHelp", smaUnitHelp},
    {"griddedSmaLossHelp", griddedSmaLossHelp},
    {"smaLossHelp", smaLossHelp},
    {"linearReservoirBaseflowHelp", linearReservoirBaseflowHelp},
    {"greenAmptLossHelp", greenAmptLossHelp},
    {"scsCurveNumberHelp", scsCurveNumberHelp},
    {"griddedScsHelp", griddedScsHelp},
    {"lagRoutingHelp", lagRoutingHelp},
    {"muskingumRoutingHelp", muskingumRoutingHelp},
    {"kinematicWaveHelp", kinematicWaveHelp},
    {"muskingumCunge8PointHelp", muskingumCunge8PointHelp},
    {"muskingumCungeHelp", muskingumCungeHelp},
    {"modifiedPulsHelp", modifiedPulsHelp},
    {"reservoirFieldHelp", reservoirFieldHelp},
    {"subbasinFieldHelp", subbasinFieldHelp},
    {"reachFieldHelp", reachFieldHelp},
    {"channelsFieldHelp", channelsFieldHelp},
    {"crossSectionFieldHelp", crossSectionFieldHelp},
    {"planesFieldHelp", planesFieldHelp},
    {"monthlyBaseflowFieldHelp", monthlyBaseflowFieldHelp},
    {"recoveryRateFieldHelp", recoveryRateFieldHelp},
    {"optimizationManagerHelp", optimizationManagerHelp},
    {"newUHFieldHelp", newUHFieldHelp},
    {"metModelFieldHelp", metModelFieldHelp},
    {"gageWeightsHelp", gageWeightsHelp},
    {"standardProjectStormHelp", standardProjectStormHelp},
    {"metFieldHelp", metFieldHelp},
    {"userHyetographHelp", userHyetographHelp},
    {"etZoneFieldHelp", etZoneFieldHelp},
    {"controlSpecsHelp", controlSpecsHelp},
    {"runConfigurationHelp", runConfigurationHelp},
    {"observedFlowHelp", observedFlowHelp},
    {"plotBasinChooserHelp", plotBasinChooserHelp},
    {"plotModelChooserHelp", plotModelChooserHelp},
    {"griddedPrecipViewerHelp", griddedPrecipViewerHelp},
    {"gageFieldHelp", gageFieldHelp},
    {"gageLocationFieldHelp", gageLocationFieldHelp},
    {"timeParametersFieldHelp", timeParametersFieldHelp},
    {"gageDataEditorFieldHelp", gageDataEditorFieldHelp},
    {"qor1ImportHelp", qor1ImportHelp},
    };
    return all;
}

// Only unit system 2 shifts the field; any other value returns it unchanged. Example: field 3 with
// offset 100 gives 103 under system 2 and 3 otherwise. The sum is unsigned, so a very large offset
// wraps around.
unsigned helpIndex(unsigned field, int unitSystem, unsigned metricOffset) {
    return unitSystem == 2 ? field + metricOffset : field;
}

} // namespace tal
