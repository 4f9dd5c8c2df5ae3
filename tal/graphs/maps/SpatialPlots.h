// The spatial plots: a window titled "Spatial Graph" showing one map of the basin, of the
// precipitation totals of a meteorologic model's gages (gridded into contours), of a value
// per subbasin (filled outlines with labels), or of grid cells. The plots read the models
// once, while they build the map, and keep nothing of them afterwards.
#pragma once

#include "tal/core/DateTime.h"

#include <string>

class QWidget;

namespace tal {

class BasinManager;
class ControlManager;
class PrecipManager;
class QorDialog;
class SpatialGraph;

// The dialog names of the three plot windows.
inline constexpr const char* kGagedPrecipPlotName = "SpatialGagedPrecipPlot";
inline constexpr const char* kBasinPropPlotName = "SpatialBasinPropPlot";
inline constexpr const char* kGridPrecipPlotName = "SpatialGridPrecipPlot";
inline constexpr const char* kSpatialGraphTitle = "Spatial Graph";

struct GagedPrecipMapSettings {
    BasinManager* basin = nullptr;
    PrecipManager* met = nullptr;
    ControlManager* control = nullptr;
    DateTime start{kGranularityMinute};
    DateTime end{kGranularityMinute};
    int contourMode = 2;    // 0 quick contours, 1 labelled isolines, 2 shaded contours
    int region = 0;         // 0 none, 1 hull of the gages, 2 basin boundary
    int showValues = 1;
    int showNames = 1;
    int dimension = 0;      // 0 flat, 1 three-dimensional
};

struct GridPrecipMapSettings {
    BasinManager* basin = nullptr;
    PrecipManager* met = nullptr;
    ControlManager* control = nullptr;
    DateTime start{kGranularityMinute};
    DateTime end{kGranularityMinute};
    int showValues = 1;
    int showNames = 1;
    int dimension = 0;
};

// Subbasin values the property plot can show.
inline constexpr int kPropertyConstantRate = 0;
inline constexpr int kPropertyInitialLoss = 1;
inline constexpr int kPropertyLosses = 2;
inline constexpr int kPropertyExcess = 3;
inline constexpr int kPropertyPrecip = 4;
// The title of the property map: the property and its unit, e.g. "Constant Loss Rate (in/hr)".
std::string basinPropertyTitle(int property, bool metric);

// Each opens its window and returns its dialog (null when the window could not open).
QorDialog* plotGagedPrecip(const GagedPrecipMapSettings& settings, QWidget* leader = nullptr);
QorDialog* plotBasinProperties(BasinManager* basin, PrecipManager* met, ControlManager* control,
                               const DateTime& start, const DateTime& end, int property,
                               QWidget* leader = nullptr);
QorDialog* plotGriddedPrecip(const GridPrecipMapSettings& settings, QWidget* leader = nullptr);

// The spatial graph a plot window shows; null for another window.
SpatialGraph* spatialGraphOf(QorDialog* plot);

} // namespace tal
