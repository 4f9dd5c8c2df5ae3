// The computed series of a meteorologic object (an evapotranspiration zone, a subbasin's
// precipitation): readied over a run window and stored in the meteorology unit system.
#pragma once

#include "tal/core/ProgressSubject.h"
#include "tal/core/TimeSeries.h"

#include <string>
#include <vector>

namespace tal {

// Empties the record and the values, then readies the record for part B partB and part C
// partC from start to end in the meteorology unit system.
void resetMetSeries(TimeSeriesRecord &series, std::vector<double> &values,
                    const std::string &partB, const char *partC, const DateTime &start,
                    const DateTime &end);

// Stores the values (millimetres; missing ones kept) in the meteorology unit system, empties
// them and sets the subject's state to computed. 0, the store's negative result, or -1 on a
// stop request.
int storeMetSeries(ProgressSubject &subject, TimeSeriesRecord &series,
                   std::vector<double> &values);

} // namespace tal
