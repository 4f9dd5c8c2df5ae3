// What the synthetic unit-graph transforms share: the run's interval and the routine calls.
#pragma once

#include "tal/core/ParameterValue.h"

#include <string>
#include <vector>

namespace tal {

class MethodOwner;

// The run's interval in minutes (the class-wide default of the series).
int runIntervalMinutes();

// One parameter's validation: the unset message or the out-of-range message, 0 or 1 error.
int validateTransformParameter(const ParameterValue &p, const char *unsetFormat,
                               const char *outsideFormat, const std::string &subbasin);

// Ordinates to allocate for kind "SNYDER" or "CLARK"; 0 on an error. With a format the
// routine's message is posted (a negative answer for an error).
int unitGraphSize(const char *kind, double p1, double p2, const char *format,
                  const std::string &subbasin, int &result);

} // namespace tal
