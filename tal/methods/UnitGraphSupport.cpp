// The run's interval, parameter messages and the unit-graph size of the synthetic transforms.
#include "tal/methods/UnitGraphSupport.h"

#include "libHydro/HydroFrame.h"
#include "libHydro/Unitgraph.h"
#include "tal/core/Messages.h"
#include "tal/core/TimeSeries.h"

namespace tal {

int runIntervalMinutes() { return TimeSeriesBase::defaultInterval(); }

// Asks the library for the ordinate count at the run's interval. result is reset to 0 and is set
// only when a format is given and the routine answered a nonzero code. The size is 0 whenever that
// code's severity reaches kError, whatever size the library reported.
int unitGraphSize(const char *kind, double p1, double p2, const char *format,
                  const std::string &subbasin, int &result) {
    const int32_t interval = runIntervalMinutes();
    int32_t size = 0, code = 0;
    hydro::MessageBuffer message;
    hydro::UnitgraphSize(interval, kind, p1, p2, size, code, message);
    result = 0;
    if (code != 0 && format)
        result = postLibraryError(format, subbasin, message.str(), code);
    if (code != 0 && hydro::severityOf(code) >= hydro::kError)
        return 0;
    return size > 0 ? size : 0;
}

// Both parameters must be defined. No format is passed, so nothing is posted and the result flag
// is thrown away.
int unitGraphOrdinateLimit(const char *kind, const ParameterValue &p1, const ParameterValue &p2) {
    if (!p1.isDefined() || !p2.isDefined())
        return 0;
    int ignored = 0;
    return unitGraphSize(kind, p1.value(), p2.value(), nullptr, "", ignored);
}

bool makeSyntheticUnitGraph(const char *kind, double p1, double p2, double areaKm2,
                            const std::string &subbasin, const char *sizeFormat,
                            const char *routineFormat, std::vector<double> &ordinates) {
    int posted = 0;
    const int32_t size = unitGraphSize(kind, p1, p2, sizeFormat, subbasin, posted);
    // A negative posted answer or a nonpositive size stops before allocation. A lower-severity
    // code with a positive size carries on.
    if (posted < 0 || size <= 0)
        return false;
    std::vector<double> u(static_cast<std::size_t>(size));
    // Both routines get shape 1 and an empty table: size 0 with one placeholder entry.
    const int32_t interval = runIntervalMinutes(), shape = 1, tableSize = 0;
    const double table[1] = {0.0};
    int32_t count = 0, code = 0;
    hydro::MessageBuffer message;
    // Any kind other than SNYDER takes the Clark routine. The Snyder routine's fitted Clark
    // parameters are discarded.
    if (std::string(kind) == "SNYDER") {
        hydro::ClarkParameters fitted;
        hydro::UnitgraphSnyder({p1, p2}, {shape, tableSize, table},
                               {interval, areaKm2, size, u.data()}, count, fitted, code, message);
    } else {
        hydro::UnitgraphClark({p1, p2}, {shape, tableSize, table},
                              {interval, areaKm2, size, u.data()}, count, code, message);
    }
    // A routine code stops the build only when posting it answers negative; otherwise the graph is
    // kept.
    if (code != 0 && postLibraryError(routineFormat, subbasin, message.str(), code) < 0)
        return false;
    // Trims the allocation to the count actually filled. A nonpositive count leaves an empty
    // vector, and the answer is still true.
    u.resize(static_cast<std::size_t>(count > 0 ? count : 0));
    ordinates = std::move(u);
    return true;
}

} // namespace tal
