// The run's interval, parameter messages and the unit-graph size of the synthetic transforms.
#include "tal/methods/UnitGraphSupport.h"

#include "libHydro/HydroFrame.h"
#include "libHydro/Unitgraph.h"
#include "tal/core/Messages.h"
#include "tal/core/TimeSeries.h"

namespace tal {

int runIntervalMinutes() { return TimeSeriesBase::defaultInterval(); }

int validateTransformParameter(const ParameterValue &p, const char *unsetFormat,
                               const char *outsideFormat, const std::string &subbasin) {
    if (!p.isDefined()) {
        postMessage1(unsetFormat, subbasin, kSeverityError, kMessageList);
        return 1;
    }
    if (p.validate() != 0) {
        postMessage1(outsideFormat, subbasin, kSeverityError, kMessageList);
        return 1;
    }
    return 0;
}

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

} // namespace tal
