/*
 * Routes a reservoir's inflow through its storage-outflow relation with the library's Puls
 * reservoir routine, one inflow block at a time. initialCondition chooses the starting storage: a
 * loaded state, the given initial storage, or a flag that defers it to the first inflow. route
 * then carries the final storage of each block into the next. stateStorage_ is held in units of
 * 1000 m3 and multiplied by 1000 before each call. readTables loads the curve tables that
 * curveType_ selects, and saveState and loadState write and read the single carried storage.
 */
#include "tal/routing/ModifiedPulsReservoirRouting.h"

#include "libHydro/Routing.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"

#include <cctype>
#include <iomanip>
#include <sstream>

namespace tal {

// savedStorage_ is given parameter code 49, the storage code the reach method also uses, so a
// loaded value converts as a storage.
ModifiedPulsReservoirRouting::ModifiedPulsReservoirRouting(ReservoirHost *reservoir,
                                                           TimeSeriesRecord &inflow,
                                                           TimeSeriesRecord &outflow)
    : ReservoirRouting(reservoir, inflow, outflow), savedStorage_(49, kBasinModelKind) {}

// The carried storage and the loaded storage are both copied, so a clone resumes from the same
// point as its source.
ModifiedPulsReservoirRouting::ModifiedPulsReservoirRouting(
    const ModifiedPulsReservoirRouting &other, ReservoirHost *reservoir, TimeSeriesRecord &inflow,
    TimeSeriesRecord &outflow)
    : ReservoirRouting(other, reservoir, inflow, outflow), stateStorage_(other.stateStorage_),
      savedStorage_(other.savedStorage_) {}

std::unique_ptr<ReservoirRouting>
ModifiedPulsReservoirRouting::clone(ReservoirHost *reservoir, TimeSeriesRecord &inflow,
                                    TimeSeriesRecord &outflow) const {
    return std::make_unique<ModifiedPulsReservoirRouting>(*this, reservoir, inflow, outflow);
}

void ModifiedPulsReservoirRouting::setUnitSystem(int system) {
    ReservoirRouting::setUnitSystem(system);
}

// prepareCurves runs first so the work tables exist, both for the first-inflow lookup in route and
// for the routing itself.
int ModifiedPulsReservoirRouting::initialCondition(int useSavedState) {
    prepareCurves();
    // The order sets precedence: a requested and defined saved state wins over the equal-inflow
    // flag, and that flag wins over initialStorage().
    if (useSavedState && savedStorage_.isDefined()) {
        stateStorage_ = savedStorage_.metricValue().value();
        storageFromFirstInflow_ = 0;
        return 0;
    }
    if (outflowEqualsInflow_) {
        storageFromFirstInflow_ = 1;
        return 0;
    }
    // initialStorage() is scaled by 0.001 into the held units. For example, 2500 becomes 2.5, and
    // route turns it back into 2500. A negative value is refused and the method returns -1.
    const double s = initialStorage();
    if (s >= 0.0) {
        storageFromFirstInflow_ = 0;
        stateStorage_ = s * 0.001;
        return 0;
    }
    postMessage1("Invalid initial condition for reservoir %s", reservoirName(), kSeverityError,
                 kMessageList);
    return -1;
}

// Returns the block reader's count once it is zero or less, so a normal end and a read error both
// leave through that value. A library or storage failure returns -1 or the negative store result.
int ModifiedPulsReservoirRouting::route() {
    prepareRecords();
    const int32_t interval = inflowRecord_.interval();
    std::vector<double> block;
    for (;;) {
        const int n = readInflowBlock(block);
        if (n <= 0)
            return n;
        clearNegativeInflows(block.data(), n, interval);
        double s0 = stateStorage_ * 1000.0;
        // Only on the first block after an equal-inflow start: the storage is looked up from the
        // outflow table at the first inflow, so the reservoir starts as if outflow equalled
        // inflow. The flag is then cleared, and later blocks continue from the carried storage.
        if (storageFromFirstInflow_) {
            char message[kRoutineMessageLength] = {};
            int code = 0;
            s0 = interpolateOne(true, workOutflows_, workStorages_, block.front(), code, message);
            // A library code aborts only when postLibraryError returns a negative value; otherwise
            // routing continues with the interpolated storage.
            if (code != 0 && postLibraryError("Error in computing initial storage for %s",
                                              reservoirName(), message, code) < 0)
                return -1;
            if (s0 < 0.0) {
                postMessage2("Initial storage, %s, computed from initial flow, is negative for "
                             "reservoir %s\n",
                             PrecisionNumber(s0, 0).text(), reservoirName(), kSeverityError,
                             kMessageList);
                return -1;
            }
            storageFromFirstInflow_ = 0;
        }
        std::vector<double> outflows(block.size(), 0.0);
        std::vector<double> storages(block.size(), 0.0);
        int32_t code = 0;
        char message[kRoutineMessageLength] = {};
        hydro::RoutePulsReservoir({.interval = interval,
                                   .tableSize = static_cast<int32_t>(workOutflows_.size()),
                                   .storage = workStorages_.data(),
                                   .outflowTable = workOutflows_.data(),
                                   .startStorage = s0,
                                   .count = n,
                                   .inflow = block.data(),
                                   .outflow = outflows.data(),
                                   .storageSeries = storages.data()},
                                  code, {message, static_cast<int32_t>(kRoutineMessageLength)});
        if (code != 0 && postLibraryError("Error in routing through reservoir %s", reservoirName(),
                                          message, code) < 0)
            return -1;
        // The last storage of the series is kept, scaled back to 1000 m3, for the next block and
        // for saveState.
        stateStorage_ = storages.back() * 0.001;
        writeElevationSeries(storages);
        writeAreaSeries(storages);
        const int stored = storeResults(outflows, storages);
        if (stored < 0)
            return stored;
    }
}

// A source of a different kind is ignored, and this method keeps its own settings.
void ModifiedPulsReservoirRouting::copyFrom(const ReservoirRouting &other) {
    if (other.kind() == kind())
        copyBaseFrom(other);
}

void ModifiedPulsReservoirRouting::saveState(std::ostream &out) {
    saveOneValueState(out, stateStorage_);
}

// Reads the next non-blank line, which must look like "keyword: value". It returns the first
// whitespace-separated token after the colon only if the lowercased keyword maps to code. For
// "Method: 12.5 x" the keyword is "method" and the value "12.5". A missing colon, an end of stream
// or a different kind all give an empty string.
std::string reservoirStateValue(std::istream &in, int code) {
    std::string line;
    if (!std::getline(in >> std::ws, line))
        return {};
    const auto colon = line.find(':');
    if (colon == std::string::npos)
        return {};
    std::string method = line.substr(0, colon);
    for (auto &c : method)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (routeKindFromKeyword(method) != code)
        return {};
    std::istringstream rest(line.substr(colon + 1));
    std::string value;
    rest >> value;
    return value;
}

int ModifiedPulsReservoirRouting::loadState(std::istream &in) {
    return loadOneValueState(in, kReservoirRouteModifiedPuls, savedStorage_);
}

// Tables are read only when routingTableInKst_ is set. When curveType_ is 0 but a storage-outflow
// table is named, the type is inferred from the other names present. A successful read clears
// curvesChanged_.
int ModifiedPulsReservoirRouting::readTables() {
    if (!routingTableInKst_)
        return -1;
    if (curveType_ == 0 && !storageOutflowTable_.empty())
        curveType_ = !elevationStorageTable_.empty() ? 2 : !elevationAreaTable_.empty() ? 3 : 1;
    int result = 0;
    // Type 1 reads only storage-outflow, type 2 adds elevation-storage, and type 3 reads
    // elevation-outflow and elevation-area instead. The second table of a pair is read only if the
    // first succeeded.
    if (curveType_ == 1) {
        result = readStorageOutflowTable();
    } else if (curveType_ == 2) {
        result = readStorageOutflowTable();
        if (result == 0)
            result = readElevationStorageTable();
    } else if (curveType_ == 3) {
        result = readElevationOutflowTable();
        if (result == 0)
            result = readElevationAreaTable();
    } else {
        postMessage1("Table type not specified for %s", reservoirName(), kSeverityError,
                     kMessageList);
        return -1;
    }
    if (result == 0)
        curvesChanged_ = 0;
    return result;
}

void ModifiedPulsReservoirRouting::readKeys(KeywordList &keys) {
    // The curve keys are parsed before readTables, so the table choice and names it uses come from
    // this key list.
    readCurveKeys(keys, 3, true);
    readTables();
}

} // namespace tal
