// DefaultAttributes: the defaults a basin model takes its new elements' methods from.
#pragma once

#include "tal/core/KindCodes.h"
#include "tal/core/UnitValue.h"

#include <string>

namespace tal {

// Metric units for basin and meteorology, unspecified loss, transform, route and baseflow codes,
// flow ratio, evapotranspiration and junction local flow off, warnings on deletes and method
// changes on. Both file names start empty.
struct DefaultAttributes {
    int basinUnitSystem = kUnitSystemMetric;
    int metUnitSystem = kUnitSystemMetric;
    int lossCode = kLossUnspecified;
    int transformCode = kTransformUnspecified;
    int routeCode = kRouteUnspecified;
    int baseflowCode = kBaseflowUnspecified;
    int precipCode = 508;
    int evapotranspirationCode = 1;
    int enableFlowRatio = 0;
    int enableEvapotranspiration = 0;
    int computeLocalFlowAtJunctions = 0;
    int warnOnDelete = 1;
    int warnOnChangeMethod = 1;
    std::string mapFileName;
    std::string gridCellFileName;
};

} // namespace tal
