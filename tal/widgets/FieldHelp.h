// Field help texts: one function per dialog (or family of pages) from a field index to a
// one-line help text; the metric variant of a text that names a unit has the index plus 100
// (plus 1000 in the subbasin element editor). An index a function does not list gives its
// family's default text.
#pragma once

#include <vector>

namespace tal {

inline constexpr unsigned kMetricHelpOffset = 100;
// In the subbasin element editor, whose own indexes reach into the hundreds.
inline constexpr unsigned kSubbasinEditorMetricHelpOffset = 1000;

// The default texts, spelled as each family of dialogs spells them.
inline constexpr const char *kHelpDefaultModel = "See Users' Documentation";
inline constexpr const char *kHelpDefaultProject = "See User's Documentation";
inline constexpr const char *kHelpDefaultStop = "See Users' Documentation.";
inline constexpr const char *kHelpDefaultBang = "See Users' Documentation!";
inline constexpr const char *kHelpDefaultProjectStop = "See User's Documentation.";

const char *mainProjectHelp(unsigned field);
const char *basinSetupHelp(unsigned field);
const char *subbasinGlobalHelp(unsigned field);
const char *recessionBaseflowHelp(unsigned field);
const char *openProjectHelp(unsigned field); // open project
const char *newProjectHelp(unsigned field); // new project
const char *copyProjectHelp(unsigned field); // copy project
const char *renameProjectHelp(unsigned field); // rename project
const char *deleteProjectHelp(unsigned field); // delete project
const char *newBasinHelp(unsigned field); // new basin model
const char *newMetHelp(unsigned field); // new meteorologic model
const char *newControlHelp(unsigned field); // new control specifications
const char *importBasinHelp(unsigned field); // import basin model
const char *importMetHelp(unsigned field); // import meteorologic model
const char *deleteBasinHelp(unsigned field); // delete basin model
const char *deleteMetHelp(unsigned field); // delete meteorologic model
const char *deleteControlHelp(unsigned field); // delete control specifications
const char *deleteRunHelp(unsigned field); // delete run
const char *saveAsBasinHelp(unsigned field); // save basin as
const char *renameBasinHelp(unsigned field); // rename basin
const char *saveAsMetHelp(unsigned field); // save meteorologic model as
const char *renameMetHelp(unsigned field); // rename meteorologic model
const char *saveAsControlHelp(unsigned field); // save control specifications as
const char *renameControlHelp(unsigned field); // rename control specifications
const char *saveAsRunHelp(unsigned field); // save run as
const char *renameRunHelp(unsigned field); // rename run
const char *referenceLocationsHelp(unsigned field); // reference locations editor
const char *clarkUnitGraphHelp(unsigned field); // Clark unit hydrograph editor
const char *snyderUnitGraphHelp(unsigned field); // Snyder unit hydrograph editor
const char *scsUnitGraphHelp(unsigned field); // SCS unit hydrograph editor
const char *userUnitGraphHelp(unsigned field); // user unit hydrograph and S-graph editors
const char *modClarkGlobalHelp(unsigned field); // ModClark global editor
const char *diversionHelp(unsigned field); // diversion element editor
const char *sourceHelp(unsigned field); // source element editor
const char *junctionHelp(unsigned field); // junction element editor
const char *sinkHelp(unsigned field); // sink element editor
const char *initialConstantLossHelp(unsigned field); // initial and constant loss editor
const char *deficitConstantLossHelp(unsigned field); // deficit and constant loss editor
const char *monthlyBaseflowGlobalHelp(unsigned field); // monthly baseflow global editor
const char *addSmaUnitHelp(unsigned field); // add SMA unit
const char *copySmaUnitHelp(unsigned field); // copy SMA unit
const char *deleteSmaUnitHelp(unsigned field); // delete SMA unit
const char *smaUnitHelp(unsigned field); // SMA unit editor
const char *griddedSmaLossHelp(unsigned field); // gridded SMA loss editor
const char *smaLossHelp(unsigned field); // SMA loss editor
const char *linearReservoirBaseflowHelp(unsigned field); // linear-reservoir baseflow editor
const char *greenAmptLossHelp(unsigned field); // Green and Ampt loss editor
const char *scsCurveNumberHelp(unsigned field); // SCS curve number editor
const char *griddedScsHelp(unsigned field); // gridded SCS curve number editor
const char *lagRoutingHelp(unsigned field); // lag routing editor
const char *muskingumRoutingHelp(unsigned field); // Muskingum routing editor
const char *kinematicWaveHelp(unsigned field); // kinematic-wave transform and routing editors
const char *muskingumCunge8PointHelp(unsigned field); // Muskingum-Cunge 8-point reach editor
const char *muskingumCungeHelp(unsigned field); // Muskingum-Cunge standard editor
const char *modifiedPulsHelp(unsigned field); // Modified Puls editor
const char *reservoirFieldHelp(unsigned field); // reservoir element editor
const char *subbasinFieldHelp(unsigned field); // subbasin element editor (metric indexes plus 1000)
const char *reachFieldHelp(unsigned field); // reach routing editor
const char *channelsFieldHelp(unsigned field); // kinematic-wave channels editor
const char *crossSectionFieldHelp(unsigned field); // 8-point cross-section editor
const char *planesFieldHelp(unsigned field); // kinematic-wave flow-plane editor
const char *monthlyBaseflowFieldHelp(unsigned field); // constant monthly baseflow editor and the subbasin editor's baseflow page
const char *recoveryRateFieldHelp(unsigned field); // deficit recovery editor
const char *optimizationManagerHelp(unsigned field); // optimization manager
const char *newUHFieldHelp(unsigned field); // new unit hydrograph (0, 1) or S-graph (2, 3) record
const char *metModelFieldHelp(unsigned field); // meteorologic model editor and its frequency storm page
const char *gageWeightsHelp(unsigned field); // gage weights page
const char *standardProjectStormHelp(unsigned field); // standard project storm page
const char *metFieldHelp(unsigned field); // meteorologic model editor, its inverse-distance page and its subbasin list
const char *userHyetographHelp(unsigned field); // user hyetograph page
const char *etZoneFieldHelp(unsigned field); // ET zone list and its dialogs
const char *controlSpecsHelp(unsigned field); // control specifications
const char *runConfigurationHelp(unsigned field); // run configuration (three dialogs)
const char *observedFlowHelp(unsigned field); // observed flow
const char *plotBasinChooserHelp(unsigned field); // basin model and element chooser of plots
const char *plotModelChooserHelp(unsigned field); // model and time-window chooser of plots
const char *griddedPrecipViewerHelp(unsigned field); // gridded precipitation viewer
const char *gageFieldHelp(unsigned field); // new gage record and gage location
const char *gageLocationFieldHelp(unsigned field); // gage location table
const char *timeParametersFieldHelp(unsigned field); // time parameters
const char *gageDataEditorFieldHelp(unsigned field); // gage data editor
const char *qor1ImportHelp(unsigned field); // QOR-1 import

// Every help function by its name, for the dialogs' tests and a look-up by name.
struct FieldHelpEntry {
    const char *name;
    const char *(*function)(unsigned field);
};
const std::vector<FieldHelpEntry> &fieldHelpFunctions();

// The index a dialog passes for a field: plus the offset in a metric (2) unit system.
unsigned helpIndex(unsigned field, int unitSystem, unsigned metricOffset = kMetricHelpOffset);

} // namespace tal
