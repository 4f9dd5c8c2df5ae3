// What the synthetic unit-graph transforms share: the run's interval and the routine calls.
#pragma once

#include "tal/core/ParameterValue.h"

#include <string>
#include <vector>

namespace tal {

class MethodOwner;

// The run's interval in minutes (the class-wide default of the series).
int runIntervalMinutes();

// Ordinates to allocate for kind "SNYDER" or "CLARK"; 0 on an error. With a format the
// routine's message is posted (a negative answer for an error).
int unitGraphSize(const char *kind, double p1, double p2, const char *format,
                  const std::string &subbasin, int &result);

// The ordinate limit of kind "SNYDER" or "CLARK" for the two parameters; 0 while either is
// unset. Posts nothing.
int unitGraphOrdinateLimit(const char *kind, const ParameterValue &p1, const ParameterValue &p2);

// The unit graph of kind "SNYDER" or "CLARK" at the run's interval for a subbasin of the area:
// the size is asked first (its error posted with sizeFormat), then the routine (its error
// posted with routineFormat). False when either error stops the run; ordinates then unset.
bool makeSyntheticUnitGraph(const char *kind, double p1, double p2, double areaKm2,
                            const std::string &subbasin, const char *sizeFormat,
                            const char *routineFormat, std::vector<double> &ordinates);

} // namespace tal
