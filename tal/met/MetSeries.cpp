// The computed series of a meteorologic object: readied over a run window, stored in the
// meteorology unit system.
#include "tal/met/MetSeries.h"

#include "tal/core/MissingValue.h"
#include "tal/core/UnitValue.h"

namespace tal {

void resetMetSeries(TimeSeriesRecord &series, std::vector<double> &values,
                    const std::string &partB, const char *partC, const DateTime &start,
                    const DateTime &end) {
    series = TimeSeriesRecord();
    series.setPartB(partB);
    series.setPartC(partC);
    series.setStartTime(start);
    series.setEndTime(end);
    series.setUnitSystem(metUnitSystem());
    series.timesChanged();
    series.resetWindow();
    values.clear();
}

int storeMetSeries(ProgressSubject &subject, TimeSeriesRecord &series,
                   std::vector<double> &values) {
    if (metUnitSystem() != kUnitSystemMetric)
        for (double &v : values)
            if (v != kMissingValue)
                v /= kMillimetresPerInch;
    series.setUnitSystem(metUnitSystem());
    const int stored = series.storeTaking(values, 1);
    values.clear();
    // The basin model reads each series once, later in the run: from the file, so that a run
    // holds the series of one subbasin at a time, not of all of them.
    series.releaseValues();
    subject.setState(1);
    if (ProgressSubject::computeStopped() != 0)
        return -1;
    return stored < 0 ? stored : 0;
}

} // namespace tal
