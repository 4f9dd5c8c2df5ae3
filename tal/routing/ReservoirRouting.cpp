/*
 * Holds the state shared by the reservoir routing methods: the initial condition, the curve type,
 * four curve arrays with their unit system, the names of their paired-data tables, and the output
 * records. Curves are read on demand from a named project table or a stored paired-data record.
 * prepareCurves then turns them into metric working vectors, with storage in m3, for the routing
 * to use. Results are converted back to the basin's unit system as they are stored. Setters
 * compare against the held value first and notify the owning reservoir only on a change.
 */
#include "tal/routing/ReservoirRouting.h"

#include "libHydro/Interpolate.h"
#include "libHydro/Routing.h"
#include "libHydro/UnitConversion.h"
#include "platform/text/Text.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/core/PairedDataRecord.h"
#include "tal/core/SeriesNames.h"
#include "tal/paireddata/PairedDataManager.h"
#include "tal/routing/ControlledOutflowRouting.h"
#include "tal/routing/ModifiedPulsReservoirRouting.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tal {

namespace {

using plat::text::containsNoCase;

// An empty or one-element array counts as ascending, and so do equal neighbours.
bool ascending(PrecisionNumberArray &a) {
    for (int i = 1; i < a.count(); ++i)
        if (a.at(i).value() < a.at(i - 1).value())
            return false;
    return true;
}

// Converts an array through a parameter of the given code from one unit system to another.
void convertArray(PrecisionNumberArray &a, int code, int from, int to) {
    // Each element gets a fresh value: it is set in the old system, assigned the number, then
    // switched to the new system. The result is read back with the parameter's own decimals, and
    // the parameter code decides which units apply.
    for (int i = 0; i < a.count(); ++i) {
        ParameterValue v(code, kBasinModelKind);
        v.setUnitSystem(from);
        v.assignNumber(a.at(i));
        v.setUnitSystem(to);
        a.at(i) = PrecisionNumber(v.storedValue(), v.decimals());
    }
}

// Interpolates yv at each point of xv from the (x, y) pairs. The pair count is the shorter of x
// and y, yv is sized to match xv and zeroed first, and the library's code is returned with message
// filled in.
int interpolate(bool extrapolate, const std::vector<double> &x, const std::vector<double> &y,
                std::vector<double> &xv, std::vector<double> &yv, char *message) {
    const int32_t pairs = static_cast<int32_t>(std::min(x.size(), y.size()));
    const int32_t n = static_cast<int32_t>(xv.size());
    yv.assign(xv.size(), 0.0);
    int32_t code = 0;
    if (extrapolate)
        hydro::InterpolateLinearExtrap({pairs, x.data(), y.data()}, n, xv.data(), yv.data(), code,
                                       {message, static_cast<int32_t>(kRoutineMessageLength)});
    else
        hydro::InterpolateLinear({pairs, x.data(), y.data()}, n, xv.data(), yv.data(), code,
                                 {message, static_cast<int32_t>(kRoutineMessageLength)});
    return code;
}

} // namespace

// Performs a one-point interpolation, with or without extrapolation as asked. code receives the
// library status.
double interpolateOne(bool extrapolate, const std::vector<double> &x, const std::vector<double> &y,
                      double at, int &code, char *message) {
    std::vector<double> xv{at};
    std::vector<double> yv;
    code = interpolate(extrapolate, x, y, xv, yv, message);
    return yv.empty() ? kMissingValue : yv.front();
}

// Any other code answers null, so callers must check the result.
std::unique_ptr<ReservoirRouting> makeReservoirRouting(int code, ReservoirHost *reservoir,
                                                       TimeSeriesRecord &inflow,
                                                       TimeSeriesRecord &outflow) {
    if (code == kReservoirRouteModifiedPuls)
        return std::make_unique<ModifiedPulsReservoirRouting>(reservoir, inflow, outflow);
    if (code == kReservoirRouteControlledOutflow)
        return std::make_unique<ControlledOutflowRouting>(reservoir, inflow, outflow);
    return nullptr;
}

ReservoirRouting::ReservoirRouting(ReservoirHost *reservoir, TimeSeriesRecord &inflow,
                                   TimeSeriesRecord &outflow)
    : reservoir_(reservoir), inflowRecord_(inflow), outflowRecord_(outflow),
      initialStorage_(49, kBasinModelKind), initialElevation_(50, kBasinModelKind),
      initialOutflow_(51, kBasinModelKind) {}

// Copies settings, curves and work vectors but binds to the new reservoir and records.
// curvesChanged_ is forced to 1 so the copy writes its curves out again on write. The optional
// elevation and area records are deep-copied.
ReservoirRouting::ReservoirRouting(const ReservoirRouting &other, ReservoirHost *reservoir,
                                   TimeSeriesRecord &inflow, TimeSeriesRecord &outflow)
    : reservoir_(reservoir), inflowRecord_(inflow), outflowRecord_(outflow),
      storageRecord_(other.storageRecord_), curveType_(other.curveType_),
      initialKind_(other.initialKind_), outflowEqualsInflow_(other.outflowEqualsInflow_),
      initialStorage_(other.initialStorage_), initialElevation_(other.initialElevation_),
      initialOutflow_(other.initialOutflow_), storageOutflowTable_(other.storageOutflowTable_),
      elevationAreaTable_(other.elevationAreaTable_),
      elevationStorageTable_(other.elevationStorageTable_),
      elevationOutflowTable_(other.elevationOutflowTable_), storages_(other.storages_),
      outflows_(other.outflows_), elevations_(other.elevations_), areas_(other.areas_),
      curvesChanged_(1), routingTableInKst_(other.routingTableInKst_),
      curveUnitSystem_(other.curveUnitSystem_), workOutflows_(other.workOutflows_),
      workStorages_(other.workStorages_), workAreas_(other.workAreas_),
      workElevations_(other.workElevations_) {
    if (other.elevationRecord_)
        elevationRecord_ = std::make_unique<TimeSeriesRecord>(*other.elevationRecord_);
    if (other.areaRecord_)
        areaRecord_ = std::make_unique<TimeSeriesRecord>(*other.areaRecord_);
}

std::string ReservoirRouting::reservoirName() const {
    return reservoir_ ? reservoir_->reservoirName() : std::string();
}

void ReservoirRouting::routingChanged() {
    if (reservoir_)
        reservoir_->routingChanged();
}

// The record is created on first use and renamed on every call, so it follows a renamed reservoir.
void ReservoirRouting::makeElevationRecord() {
    if (!elevationRecord_)
        elevationRecord_ = std::make_unique<TimeSeriesRecord>();
    elevationRecord_->setPartB(reservoirName());
    elevationRecord_->setPartC("ELEVATION");
}

void ReservoirRouting::makeAreaRecord() {
    if (!areaRecord_)
        areaRecord_ = std::make_unique<TimeSeriesRecord>();
    areaRecord_->setPartB(reservoirName());
    areaRecord_->setPartC("AREA");
}

// Curve types 2 to 5 carry elevations and get an elevation record, and types 3 and 5 carry areas
// as well. For example, type 1 (Storage-Outflow) gets only the flow and storage records.
void ReservoirRouting::setRunWindow(const DateTime &start, const DateTime &end,
                                    const std::string &runPart) {
    outflowRecord_.setPartB(reservoirName());
    outflowRecord_.setPartC("FLOW");
    outflowRecord_.setPartF(runPart);
    storageRecord_.setPartB(reservoirName());
    storageRecord_.setPartC("STORAGE");
    storageRecord_.setPartF(runPart);
    if (curveType_ >= 2 && curveType_ <= 5) {
        makeElevationRecord();
        elevationRecord_->setPartF(runPart);
    }
    if (curveType_ == 3 || curveType_ == 5) {
        makeAreaRecord();
        areaRecord_->setPartF(runPart);
    }
    setTimeWindow(start, end);
}

// Only types 2 and 3 get an elevation record here, and no area record is made.
void ReservoirRouting::initRecords() {
    outflowRecord_.setPartB(reservoirName());
    outflowRecord_.setPartC("FLOW");
    storageRecord_.setPartB(reservoirName());
    storageRecord_.setPartC("STORAGE");
    if (curveType_ == 2 || curveType_ == 3)
        makeElevationRecord();
}

void ReservoirRouting::setTimeWindow(const DateTime &start, const DateTime &end) {
    // The optional records may be null and are skipped.
    for (TimeSeriesRecord *r :
         {&outflowRecord_, &storageRecord_, elevationRecord_.get(), areaRecord_.get()}) {
        if (!r)
            continue;
        r->setStartTime(start);
        r->setEndTime(end);
        r->resetWindow();
    }
}

void ReservoirRouting::setUnitSystem(int system) {
    // A defined, non-zero value goes through ParameterValue's setUnitSystem. An undefined or zero
    // value goes only through the base UnitValue version.
    for (ParameterValue *v : {&initialStorage_, &initialElevation_, &initialOutflow_})
        if (v->isDefined() && v->value() != 0.0)
            v->setUnitSystem(system);
        else
            v->UnitValue::setUnitSystem(system);
}

// Any kind other than storage or elevation, including none, answers the initial outflow.
const ParameterValue &ReservoirRouting::initialValue() const {
    if (initialKind_ == kInitialStorage)
        return initialStorage_;
    if (initialKind_ == kInitialElevation)
        return initialElevation_;
    return initialOutflow_;
}

int ReservoirRouting::setInitialCondition(int kind, const std::string &text) {
    // Giving the same kind with the same text does nothing, so reading the same input again does
    // not notify the reservoir.
    if (kind == initialKind_ && kind >= 1 && kind <= 3 && initialValue().text() == text)
        return 0;
    initialKind_ = kind;
    int result = 0;
    // Kinds 1, 2 and 3 are storage, elevation and outflow; any other kind only sets initialKind_.
    // The value is labelled with the basin's unit system before its text is parsed.
    if (kind >= 1 && kind <= 3) {
        ParameterValue &v = kind == 1   ? initialStorage_
                            : kind == 2 ? initialElevation_
                                        : initialOutflow_;
        v.UnitValue::setUnitSystem(basinUnitSystem());
        result = v.setTextValidated(text);
    }
    // An explicit initial condition always turns off outflow-equals-inflow, and setting that flag
    // clears the initial kind, so the two never hold together.
    outflowEqualsInflow_ = 0;
    if (reservoir_)
        reservoir_->initialConditionChanged(kind, text);
    return result;
}

void ReservoirRouting::setInitialOutflowEqualsInflow(int flag) {
    if (flag == outflowEqualsInflow_)
        return;
    outflowEqualsInflow_ = flag;
    initialKind_ = kInitialNone;
    routingChanged();
}

// Dropping the optional records lets setRunWindow or prepareCurves rebuild them for the new type.
void ReservoirRouting::setRoutingCurveType(int type) {
    if (type == curveType_)
        return;
    curveType_ = type;
    if (reservoir_)
        reservoir_->routingCurveTypeChanged(type);
    elevationRecord_.reset();
    areaRecord_.reset();
}

void ReservoirRouting::setStorageOutflowTableName(const std::string &name) {
    if (name != storageOutflowTable_) {
        storageOutflowTable_ = name;
        routingChanged();
    }
}
void ReservoirRouting::setElevationAreaTableName(const std::string &name) {
    if (name != elevationAreaTable_) {
        elevationAreaTable_ = name;
        routingChanged();
    }
}
void ReservoirRouting::setElevationStorageTableName(const std::string &name) {
    if (name != elevationStorageTable_) {
        elevationStorageTable_ = name;
        routingChanged();
    }
}
void ReservoirRouting::setElevationOutflowTableName(const std::string &name) {
    if (name != elevationOutflowTable_) {
        elevationOutflowTable_ = name;
        routingChanged();
    }
}

// If the texts are unchanged, nothing happens. Otherwise the curves are marked for rewriting and
// taken to be in the basin's current unit system.
int ReservoirRouting::setOutflows(const PrecisionNumberArray &values) {
    if (sameNumberTexts(outflows_, values))
        return 0;
    outflows_ = values;
    curvesChanged_ = 1;
    curveUnitSystem_ = basinUnitSystem();
    if (reservoir_)
        reservoir_->outflowsChanged();
    return 0;
}

int ReservoirRouting::setStorages(const PrecisionNumberArray &values) {
    if (sameNumberTexts(storages_, values))
        return 0;
    storages_ = values;
    curvesChanged_ = 1;
    curveUnitSystem_ = basinUnitSystem();
    // With no type yet, storages imply Storage-Outflow (type 1). If elevations are already held,
    // they imply Storage-Elevation-Outflow (type 2) instead.
    if (curveType_ == 0)
        curveType_ = elevations_.count() > 0 ? 2 : 1;
    if (reservoir_)
        reservoir_->storagesChanged();
    return 0;
}

int ReservoirRouting::setElevations(const PrecisionNumberArray &values) {
    if (sameNumberTexts(elevations_, values))
        return 0;
    elevations_ = values;
    curvesChanged_ = 1;
    curveUnitSystem_ = basinUnitSystem();
    // A type is inferred only when none is set: held areas give type 3 and held storages give type
    // 2.
    if (curveType_ == 0 && areas_.count() > 0)
        curveType_ = 3;
    else if (curveType_ == 0 && storages_.count() > 0)
        curveType_ = 2;
    if (reservoir_)
        reservoir_->elevationsChanged();
    return 0;
}

int ReservoirRouting::setAreas(const PrecisionNumberArray &values) {
    if (sameNumberTexts(areas_, values))
        return 0;
    areas_ = values;
    curvesChanged_ = 1;
    curveUnitSystem_ = basinUnitSystem();
    // Areas always force type 3, overriding any earlier type.
    curveType_ = 3;
    if (reservoir_)
        reservoir_->areasChanged();
    return 0;
}

namespace {
int copyOut(PrecisionNumberArray &from, PrecisionNumberArray &to) {
    to = from;
    return to.count();
}
} // namespace

// Each getter reads the tables if its array is empty, converts all curves to the basin's unit
// system, then copies the array. It answers the element count.
int ReservoirRouting::getOutflows(PrecisionNumberArray &values) {
    if (outflows_.count() == 0)
        readTables();
    convertCurves(basinUnitSystem());
    return copyOut(outflows_, values);
}
int ReservoirRouting::getStorages(PrecisionNumberArray &values) {
    if (storages_.count() == 0)
        readTables();
    convertCurves(basinUnitSystem());
    return copyOut(storages_, values);
}
int ReservoirRouting::getElevations(PrecisionNumberArray &values) {
    if (elevations_.count() == 0)
        readTables();
    convertCurves(basinUnitSystem());
    return copyOut(elevations_, values);
}
int ReservoirRouting::getAreas(PrecisionNumberArray &values) {
    if (areas_.count() == 0)
        readTables();
    convertCurves(basinUnitSystem());
    return copyOut(areas_, values);
}

// Does nothing when the curves are already in that system or when no system is recorded (0).
// Storage, outflow and elevation use the same parameter codes as the initial storage, outflow and
// elevation values.
void ReservoirRouting::convertCurves(int system) {
    if (system == curveUnitSystem_ || curveUnitSystem_ == 0)
        return;
    convertArray(storages_, 49, curveUnitSystem_, system);
    convertArray(outflows_, 51, curveUnitSystem_, system);
    convertArray(elevations_, 50, curveUnitSystem_, system);
    convertArray(areas_, 48, curveUnitSystem_, system);
    curveUnitSystem_ = system;
}

// Tables are read only when the method's key curve is empty: outflows for Modified Puls,
// elevations for controlled outflow. The work vectors are then made metric: flows in m3/s,
// storages in m3 (metric input is in thousands of m3, hence the factor 1000), elevations in m and
// areas in m2.
int ReservoirRouting::prepareCurves() {
    if ((kind() == kReservoirRouteModifiedPuls && outflows_.count() == 0) ||
        (kind() == kReservoirRouteControlledOutflow && elevations_.count() == 0)) {
        const int read = readTables();
        if (read != 0)
            return read;
    }
    const bool english = curveUnitSystem_ == kUnitSystemEnglish;
    workOutflows_ = numberValues(outflows_);
    if (english && !workOutflows_.empty())
        hydro::englishToMetric(workOutflows_.data(), static_cast<int32_t>(workOutflows_.size()),
                               hydro::units::FT3, hydro::units::M3);
    // Storage comes straight from the table for types 1, 2 and 4. For types 3 and 5 it is computed
    // below from elevation and area.
    if (curveType_ == 1 || curveType_ == 2 || curveType_ == 4) {
        workStorages_ = numberValues(storages_);
        if (english)
            hydro::englishToMetric(workStorages_.data(), static_cast<int32_t>(workStorages_.size()),
                                   hydro::units::AC_FT, hydro::units::M3);
        else
            for (double &s : workStorages_)
                s *= 1000.0;
    }
    if (curveType_ >= 2 && curveType_ <= 5) {
        makeElevationRecord();
        workElevations_ = numberValues(elevations_);
        if (english)
            hydro::englishToMetric(workElevations_.data(),
                                   static_cast<int32_t>(workElevations_.size()), hydro::units::FEET,
                                   hydro::units::M);
    }
    if (curveType_ == 3 || curveType_ == 5) {
        makeAreaRecord();
        workAreas_ = numberValues(areas_);
        if (english)
            hydro::englishToMetric(workAreas_.data(), static_cast<int32_t>(workAreas_.size()),
                                   hydro::units::ACRES, hydro::units::SQ_M);
        else
            for (double &a : workAreas_)
                a *= 1000.0;
        // Capacity is computed over the shorter of the elevation and area arrays.
        const int32_t n = static_cast<int32_t>(std::min(workElevations_.size(), workAreas_.size()));
        workStorages_.assign(static_cast<std::size_t>(n), 0.0);
        int32_t code = 0;
        char message[kRoutineMessageLength] = {};
        hydro::ReservoirCapacity(n, workElevations_.data(), workAreas_.data(),
                                 workStorages_.data(), code,
                                 {message, static_cast<int32_t>(kRoutineMessageLength)});
        // A negative answer from postLibraryError stops preparation. A non-negative answer lets it
        // go on with whatever storages were computed.
        if (code != 0 && postLibraryError("Error in computing storage-outflow for %s",
                                          reservoirName(), message, code) < 0)
            return -1;
        // The computed storages replace storages_ in display units (acre-feet or thousands of m3),
        // rounded to 3 decimals, so the getters and written curves show them.
        PrecisionNumberArray shown;
        for (std::size_t i = 0; i < workStorages_.size(); ++i) {
            double s = workStorages_[i];
            if (english)
                hydro::metricToEnglish(&s, 1, hydro::units::M3, hydro::units::AC_FT);
            else
                s *= 0.001;
            shown.at(static_cast<int>(i)) = PrecisionNumber(s, 3);
        }
        storages_ = shown;
    }
    return 0;
}

// An empty table accepts any value. A value also counts as inside when it equals an end of the
// table at the initial value's display precision. For example, with 2 decimals, 99.996 against a
// first entry of 100.0 shows as 100.00 both ways and passes.
bool ReservoirRouting::insideTable(double value, const std::vector<double> &table) const {
    if (table.empty())
        return true;
    const int decimals = initialValue().decimals();
    for (double bound : {table.front(), table.back()})
        if (PrecisionNumber(value, decimals).text() == PrecisionNumber(bound, decimals).text())
            return true;
    return value >= table.front() && value <= table.back();
}

// Answers a storage in m3, or -1 when the initial value lies outside its table. An elevation or
// outflow is turned into storage by extrapolating interpolation; a negative result is warned about
// and set to 0. With no initial kind the result is 0.
double ReservoirRouting::initialStorage() {
    char message[kRoutineMessageLength] = {};
    int code = 0;
    double s = 0.0;
    if (initialKind_ == kInitialStorage) {
        // The metric initial storage is in thousands of m3, so 2.5 becomes 2500 m3.
        s = initialStorage_.metricValue().value() * 1000.0;
        if (!insideTable(s, workStorages_))
            return -1.0;
    } else if (initialKind_ == kInitialOutflow || initialKind_ == kInitialElevation) {
        const bool byOutflow = initialKind_ == kInitialOutflow;
        const double v = (byOutflow ? initialOutflow_ : initialElevation_).metricValue().value();
        const std::vector<double> &x = byOutflow ? workOutflows_ : workElevations_;
        if (!insideTable(v, x))
            return -1.0;
        s = interpolateOne(true, x, workStorages_, v, code, message);
        if (s < 0.0) {
            postMessage(formatMessage("Computed initial storage %.4e for reservoir %s; storage "
                                      "set to 0.0",
                                      {s, reservoirName()}),
                        kSeverityWarning, kMessageList);
            s = 0.0;
        }
    }
    // code stays 0 unless an interpolation ran.
    if (code != 0 && postLibraryError("Error in computing initial storage for %s", reservoirName(),
                                      message, code) < 0)
        return -1.0;
    return s;
}

// Answers an elevation in m, interpolated from storage or outflow when those are the given kind.
// It answers kMissingValue when the value is out of its table or no initial kind is set.
double ReservoirRouting::initialElevation() {
    char message[kRoutineMessageLength] = {};
    int code = 0;
    double e = kMissingValue;
    if (initialKind_ == kInitialElevation) {
        e = initialElevation_.metricValue().value();
        if (!insideTable(e, workElevations_))
            return kMissingValue;
    } else if (initialKind_ == kInitialStorage) {
        const double s = initialStorage_.metricValue().value() * 1000.0;
        if (!insideTable(s, workStorages_))
            return kMissingValue;
        e = interpolateOne(true, workStorages_, workElevations_, s, code, message);
    } else if (initialKind_ == kInitialOutflow) {
        const double q = initialOutflow_.metricValue().value();
        if (!insideTable(q, workOutflows_))
            return kMissingValue;
        e = interpolateOne(true, workOutflows_, workElevations_, q, code, message);
    }
    if (code != 0 && postLibraryError("Error in computing initial elevation for %s",
                                      reservoirName(), message, code) < 0)
        return kMissingValue;
    return e;
}

// Zeroes every negative inflow in place and warns with the volume removed. For example, two values
// of -1.5 m3/s at 60-minute steps sum to -3, and -3 * 3600 s gives -10800 cu m.
int ReservoirRouting::clearNegativeInflows(double *values, int count, int intervalMinutes) {
    int n = 0;
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        if (values[i] < 0.0) {
            sum += values[i];
            values[i] = 0.0;
            ++n;
        }
    }
    if (n == 0)
        return 0;
    double volume = sum * intervalMinutes * 60.0;
    std::string label = "cu m";
    if (basinUnitSystem() != kUnitSystemMetric) {
        hydro::metricToEnglish(&volume, 1, hydro::units::M3, hydro::units::FT3);
        label = "cu ft";
    }
    postMessage(formatMessage("%d negative inflows to reservoir %s were set to zero.\n     "
                              "Total volume is %.0f %s",
                              {n, reservoirName(), volume, label}),
                kSeverityWarning, kMessageList);
    return n;
}

// Names and labels the outflow and storage records and resets the window of every record that
// exists, including the inflow.
void ReservoirRouting::prepareRecords() {
    outflowRecord_.setPartB(reservoirName());
    outflowRecord_.setPartC("FLOW");
    outflowRecord_.setUnitSystem(basinUnitSystem());
    outflowRecord_.resetWindow();
    storageRecord_.setPartB(reservoirName());
    storageRecord_.setPartC("STORAGE");
    storageRecord_.setUnitSystem(basinUnitSystem());
    storageRecord_.resetWindow();
    for (TimeSeriesRecord *r : {elevationRecord_.get(), areaRecord_.get()})
        if (r) {
            r->setUnitSystem(basinUnitSystem());
            r->resetWindow();
        }
    inflowRecord_.resetWindow();
}

// Returns 0 at the end of the data, the number of values copied into block, or a negative code
// after posting an error.
int ReservoirRouting::readInflowBlock(std::vector<double> &block) {
    const double *values = nullptr;
    const int n = inflowRecord_.retrieve(values, kUnitSystemMetric);
    if (n == 0)
        return 0;
    // A read that fails, or a block with missing inflow, stops the route: routing a gap as if
    // it were flow would put a wrong volume in storage.
    if (n < 0 || !values) {
        postMessage2("Cannot retrieve inflow data for %s\n     Data set name: %s", reservoirName(),
                     inflowRecord_.pathname(), kSeverityError, kMessageList);
        return n < 0 ? n : -1;
    }
    block.assign(values, values + n);
    return n;
}

// With no elevation record there is nothing to write, and the answer is success. Elevations are
// interpolated from storages without extrapolation, then converted to feet if the basin is not
// metric.
int ReservoirRouting::writeElevationSeries(const std::vector<double> &storages) {
    if (!elevationRecord_)
        return 0;
    std::vector<double> s = storages;
    std::vector<double> e;
    char message[kRoutineMessageLength] = {};
    const int code = interpolate(false, workStorages_, workElevations_, s, e, message);
    if (code != 0 && postLibraryError("Error in interpolating elevations for %s", reservoirName(),
                                      message, code) < 0)
        return -1;
    if (basinUnitSystem() != kUnitSystemMetric)
        hydro::metricToEnglish(e.data(), static_cast<int32_t>(e.size()), hydro::units::M,
                               hydro::units::FEET);
    elevationRecord_->setUnitSystem(basinUnitSystem());
    const int stored = elevationRecord_->store(e.data(), static_cast<int>(e.size()), 1);
    return stored < 0 ? stored : 0;
}

// Areas are interpolated from storages like elevations are, then stored in acres or in thousands
// of m2.
int ReservoirRouting::writeAreaSeries(const std::vector<double> &storages) {
    if (!areaRecord_)
        return 0;
    std::vector<double> s = storages;
    std::vector<double> a;
    char message[kRoutineMessageLength] = {};
    const int code = interpolate(false, workStorages_, workAreas_, s, a, message);
    if (code != 0 &&
        postLibraryError("Error in interpolating areas for %s", reservoirName(), message, code) < 0)
        return -1;
    if (basinUnitSystem() != kUnitSystemMetric)
        hydro::metricToEnglish(a.data(), static_cast<int32_t>(a.size()), hydro::units::SQ_M,
                               hydro::units::ACRES);
    else
        for (double &v : a)
            v *= 0.001;
    areaRecord_->setUnitSystem(basinUnitSystem());
    const int stored = areaRecord_->store(a.data(), static_cast<int>(a.size()), 1);
    return stored < 0 ? stored : 0;
}

// The arguments are copies, so the caller's metric vectors stay as they were. Storages go to
// acre-feet or to thousands of m3 (2500 m3 is stored as 2.5), while flows convert only for English
// units. If the flow store fails, the storage store is skipped.
int ReservoirRouting::storeResults(std::vector<double> outflows, std::vector<double> storages) {
    const int32_t n = static_cast<int32_t>(outflows.size());
    if (basinUnitSystem() != kUnitSystemMetric) {
        hydro::metricToEnglish(outflows.data(), n, hydro::units::M3, hydro::units::FT3);
        hydro::metricToEnglish(storages.data(), n, hydro::units::M3, hydro::units::AC_FT);
    } else {
        for (double &s : storages)
            s *= 0.001;
    }
    outflowRecord_.setUnitSystem(basinUnitSystem());
    storageRecord_.setUnitSystem(basinUnitSystem());
    const int stored = outflowRecord_.store(outflows.data(), n, 1);
    if (stored < 0)
        return stored;
    const int storedS = storageRecord_.store(storages.data(), n, 1);
    return storedS < 0 ? storedS : 0;
}

namespace {

// Flow units count as English when they contain CFS; length units count as English when they
// contain FEET or FT.
bool englishUnits(const std::string &units, bool flow) {
    return flow ? containsNoCase(units, "CFS")
                : containsNoCase(units, "FEET") || containsNoCase(units, "FT");
}

// Parts D and E are blank and part F is the current basin name, so reads and writes for one
// reservoir and curve reach the same record.
PairedDataRecord curveRecord(const std::string &reservoir, const char *partC) {
    PairedDataRecord record;
    record.setPartB(reservoir);
    record.setPartC(partC);
    record.setPartD(" ");
    record.setPartE(" ");
    record.setPartF(currentBasinName());
    return record;
}

} // namespace

// A named table takes precedence, and any English mark or AC in its units means English. Otherwise
// the stored record is read. unitTest 0 judges by the y units as flow; 1 swaps x and y and judges
// by the record's y units as length; any other value judges by the x units as length. The data is
// then copied into a project table named after the reservoir and basin, and tableName is cleared
// if no table could be made.
int ReservoirRouting::readCurve(std::string &tableName, int type, const char *partC, int unitTest,
                                PrecisionNumberArray &x, PrecisionNumberArray &y, int &system) {
    if (PairedDataTable *table = tableName.empty() ? nullptr : findCurrentTable(tableName, type)) {
        const int n = table->readTable(x, y);
        const std::string units = table->xUnits() + " " + table->yUnits();
        system =
            englishUnits(units, false) || englishUnits(units, true) || containsNoCase(units, "AC")
                ? kUnitSystemEnglish
                : kUnitSystemMetric;
        // A named table with no rows counts as a failed read.
        return n > 0 ? 0 : -1;
    }
    PairedDataRecord record = curveRecord(reservoirName(), partC);
    PrecisionNumberArray rx;
    PrecisionNumberArray ry;
    if (record.retrieveCurves(rx, ry) < 1)
        return -1;
    const std::string xUnits = record.xUnits();
    const std::string yUnits = record.yUnits();
    const bool swapped = unitTest == 1;
    if (unitTest == 0)
        system = englishUnits(yUnits, true) ? kUnitSystemEnglish : kUnitSystemMetric;
    else
        system = englishUnits(unitTest == 1 ? yUnits : xUnits, false) ? kUnitSystemEnglish
                                                                      : kUnitSystemMetric;
    x = swapped ? ry : rx;
    y = swapped ? rx : ry;
    tableName = reservoirName() + "(" + currentBasinName() + ")";
    PairedDataManager *manager = currentPairedDataManager();
    PairedDataTable *table = manager ? manager->getTable(tableName, type) : nullptr;
    if (!table && manager)
        table = manager->addTable(tableName, type);
    if (table) {
        if (swapped)
            table->setXYUnits(yUnits, xUnits);
        else
            table->setXYUnits(xUnits, yUnits);
        table->writePairedData(x, y);
        routingChanged();
    } else {
        tableName.clear();
    }
    return 0;
}

// Empty curves are skipped. With a table name, the curve goes to that project table, which is
// created if missing. Without one, it is stored as a record only when a part C is given, with x
// and y swapped if asked, and routingTableInKst_ is set when that store succeeds.
int ReservoirRouting::writeCurve(const std::string &tableName, const CurveWrite &how,
                                 PrecisionNumberArray &x, PrecisionNumberArray &y) {
    const char *xUnits = how.xUnits;
    const char *yUnits = how.yUnits;
    const bool swapped = how.swapped;
    if (x.count() == 0 && y.count() == 0)
        return 0;
    if (!tableName.empty()) {
        PairedDataManager *manager = currentPairedDataManager();
        PairedDataTable *table = manager ? manager->getTable(tableName, how.type) : nullptr;
        if (!table && manager)
            table = manager->addTable(tableName, how.type);
        if (!table)
            return -1;
        table->setXYUnits(xUnits, yUnits);
        if (table->writePairedData(x, y) < 0)
            return -1;
        routingChanged();
        return 0;
    }
    if (!how.partC)
        return 0;
    PairedDataRecord record = curveRecord(reservoirName(), how.partC);
    record.setXUnits(swapped ? yUnits : xUnits);
    record.setYUnits(swapped ? xUnits : yUnits);
    record.setXType("UNT");
    record.setYType("UNT");
    const int stored = swapped ? record.storeCurves(y, x, 1) : record.storeCurves(x, y, 1);
    if (stored < 0) {
        postMessage1(how.failure, reservoirName(), kSeverityError, kMessageList);
        return stored;
    }
    routingTableInKst_ = 1;
    return 0;
}

int ReservoirRouting::readStorageOutflowTable() {
    int system = 0;
    PrecisionNumberArray s;
    PrecisionNumberArray o;
    if (readCurve(storageOutflowTable_, 4, "STORAGE-FLOW", 0, s, o, system) < 0) {
        postMessage1("Cannot read storage-outflow table for %s", reservoirName(), kSeverityError,
                     kMessageList);
        return -1;
    }
    storages_ = s;
    outflows_ = o;
    curveUnitSystem_ = system;
    return 0;
}

int ReservoirRouting::readElevationOutflowTable() {
    int system = 0;
    PrecisionNumberArray e;
    PrecisionNumberArray o;
    if (readCurve(elevationOutflowTable_, 3, "ELEVATION-FLOW", 0, e, o, system) < 0) {
        postMessage1("Cannot read Elevation-outflow table for %s", reservoirName(), kSeverityError,
                     kMessageList);
        return -1;
    }
    elevations_ = e;
    outflows_ = o;
    curveUnitSystem_ = system;
    return 0;
}

// With no outflows yet, the table is taken as it is. If its storages match the held ones by text,
// only the elevations are taken. Otherwise elevations are interpolated at the held storages: held
// storage 150 between table pairs (100, 10) and (200, 20) gives 15, rounded to 3 decimals.
int ReservoirRouting::readElevationStorageTable() {
    int system = 0;
    PrecisionNumberArray e;
    PrecisionNumberArray s;
    if (readCurve(elevationStorageTable_, 6, "STORAGE-ELEVATION", 1, e, s, system) < 0) {
        postMessage1("Cannot read Storage-Elevation table for %s", reservoirName(), kSeverityError,
                     kMessageList);
        return -1;
    }
    if (outflows_.count() == 0) {
        elevations_ = e;
        storages_ = s;
        curveUnitSystem_ = system;
        return 0;
    }
    if (sameNumberTexts(s, storages_)) {
        elevations_ = e;
        return 0;
    }
    // Interpolating between tables in different unit systems would mix units, so a mismatch is an
    // error.
    if (curveUnitSystem_ != 0 && system != curveUnitSystem_) {
        postMessage1("Units in routing tables do not match for %s", reservoirName(), kSeverityError,
                     kMessageList);
        return -1;
    }
    std::vector<double> held = numberValues(storages_);
    std::vector<double> found;
    char message[kRoutineMessageLength] = {};
    const int code = interpolate(true, numberValues(s), numberValues(e), held, found, message);
    // If postLibraryError answers negative, the elevations are cleared and the read fails;
    // otherwise the interpolated values are kept.
    if (code != 0 && postLibraryError("Error in interpolating Elevation-Storage-Outflow curve "
                                      "for %s",
                                      reservoirName(), message, code) < 0) {
        elevations_ = PrecisionNumberArray();
        return -1;
    }
    PrecisionNumberArray out;
    for (std::size_t i = 0; i < found.size(); ++i)
        out.at(static_cast<int>(i)) = PrecisionNumber(found[i], 3);
    elevations_ = out;
    return 0;
}

// The units must match any curve already read. The areas are then taken directly, or interpolated
// at the held elevations in the same way as for storage.
int ReservoirRouting::readElevationAreaTable() {
    int system = 0;
    PrecisionNumberArray e;
    PrecisionNumberArray a;
    if (readCurve(elevationAreaTable_, 5, "ELEVATION-AREA", 2, e, a, system) < 0) {
        postMessage1("Cannot read Elevation-Area table for %s", reservoirName(), kSeverityError,
                     kMessageList);
        return -1;
    }
    if (curveUnitSystem_ == 0)
        curveUnitSystem_ = system;
    else if (curveUnitSystem_ != system) {
        postMessage1("Units in routing tables do not match for %s", reservoirName(), kSeverityError,
                     kMessageList);
        return -1;
    }
    if (outflows_.count() == 0) {
        elevations_ = e;
        areas_ = a;
        return 0;
    }
    if (sameNumberTexts(e, elevations_)) {
        areas_ = a;
        return 0;
    }
    std::vector<double> held = numberValues(elevations_);
    std::vector<double> found;
    char message[kRoutineMessageLength] = {};
    const int code = interpolate(true, numberValues(e), numberValues(a), held, found, message);
    if (code != 0 && postLibraryError("Error in interpolating Elevation-Area-Outflow curve for %s",
                                      reservoirName(), message, code) < 0) {
        areas_ = PrecisionNumberArray();
        return -1;
    }
    PrecisionNumberArray out;
    for (std::size_t i = 0; i < found.size(); ++i)
        out.at(static_cast<int>(i)) = PrecisionNumber(found[i], 3);
    areas_ = out;
    return 0;
}

// Writes the curves that the type uses, labelled in the curves' unit system. Only the first
// failure is kept as the result, and curvesChanged_ clears only when every write succeeded.
int ReservoirRouting::writeCurves() {
    const bool en = curveUnitSystem_ == kUnitSystemEnglish;
    const char *flow = en ? "CFS" : "M3/S";
    const char *storage = en ? "ACFT" : "THOU M3";
    const char *elevation = en ? "FEET" : "METERS";
    const char *area = en ? "ACRES" : "THOU M2";
    int result = 0;
    auto keep = [&](int r) {
        if (r < 0 && result == 0)
            result = r;
    };
    auto storageOutflow = [&] {
        keep(writeCurve(storageOutflowTable_,
                        {4, storage, flow, "STORAGE-FLOW", false,
                         "Cannot write storage-outflow curve for %s"},
                        storages_, outflows_));
    };
    // When direct is false, no part C is passed, so without a table name nothing is stored.
    auto elevationStorage = [&](bool direct) {
        keep(writeCurve(elevationStorageTable_,
                        {6, elevation, storage, direct ? "STORAGE-ELEVATION" : nullptr, true,
                         "Cannot write storage-elevation curve for %s"},
                        elevations_, storages_));
    };
    auto elevationArea = [&](bool direct) {
        keep(writeCurve(elevationAreaTable_,
                        {5, elevation, area, direct ? "ELEVATION-AREA" : nullptr, false,
                         "Cannot write elevation-area curve for %s"},
                        elevations_, areas_));
    };
    if (curveType_ == 1) {
        storageOutflow();
    } else if (curveType_ == 2) {
        storageOutflow();
        elevationStorage(true);
    } else if (curveType_ == 3) {
        keep(writeCurve(elevationOutflowTable_,
                        {3, elevation, flow, "ELEVATION-FLOW", false,
                         "Cannot write elevation-outflow curve for %s"},
                        elevations_, outflows_));
        elevationArea(true);
        // Storages computed by prepareCurves for type 3 are also written as a storage-outflow
        // curve.
        if (storages_.count() > 0)
            storageOutflow();
    } else if (curveType_ == 4) {
        // The controlled outflow reads its curve from named project tables only.
        elevationStorage(false);
    } else if (curveType_ == 5) {
        elevationArea(false);
    }
    if (result == 0)
        curvesChanged_ = 0;
    return result;
}

// Posts one message per problem and answers their count. An initial storage conflicts with type 3,
// and an initial elevation with type 1, because those tables have no such column.
int ReservoirRouting::validate() {
    int errors = 0;
    auto error = [&](const char *format) {
        postMessage1(format, reservoirName(), kSeverityError, kMessageList);
        ++errors;
    };
    auto check = [&](const ParameterValue &v, const char *unset, const char *invalid) {
        if (!v.isDefined())
            error(unset);
        else if (v.validate() != 0)
            error(invalid);
    };
    if (initialKind_ == kInitialStorage) {
        check(initialStorage_, "Initial storage is not defined for %s",
              "Invalid initial storage for %s");
        if (curveType_ == 3)
            error("Table type inconsistent with initial variable for %s");
    } else if (initialKind_ == kInitialElevation) {
        check(initialElevation_, "Initial elevation is not defined for %s",
              "Invalid initial elevation for %s");
        if (curveType_ == 1)
            error("Table type inconsistent with initial variable for %s");
    } else if (initialKind_ == kInitialOutflow) {
        check(initialOutflow_, "Initial outflow is not defined for %s",
              "Invalid initial outflow for %s");
    } else if (!outflowEqualsInflow_) {
        error("No initial variable given for %s");
    }
    // For Modified Puls, an empty outflow curve is read first so that the counts below reflect the
    // tables.
    if (outflows_.count() == 0 && kind() == kReservoirRouteModifiedPuls)
        readTables();
    const int ns = storages_.count();
    const int no = outflows_.count();
    const int ne = elevations_.count();
    const int na = areas_.count();
    // Types 1 to 3 need non-empty columns of equal length, each ascending. Types 4 and 5 are not
    // checked here.
    if (curveType_ == 0) {
        error("No routing table specifed for reservoir %s");
    } else if (curveType_ == 1) {
        if (ns == 0 || ns != no)
            error("Invalid storage-outflow table for %s");
        else if (!ascending(storages_) || !ascending(outflows_))
            error("Storage Outflow table is not ascending for %s");
    } else if (curveType_ == 2) {
        if (ns == 0 || ns != no || ns != ne)
            error("Invalid elevation-storage-outflow table for %s");
        else if (!ascending(storages_) || !ascending(outflows_) || !ascending(elevations_))
            error("Storage Outflow table is not ascending for %s");
    } else if (curveType_ == 3) {
        if (no == 0 || no != ne || no != na)
            error("Invalid elevation-area-outflow table for %s");
        else if (!ascending(outflows_) || !ascending(elevations_) || !ascending(areas_))
            error("Elevation Outflow table is not ascending for %s");
    }
    return errors;
}

// Curves changed since the last write are written to their tables before the table names are
// listed.
void ReservoirRouting::write(std::ostream &out) {
    static const char *kCurveNames[] = {"",
                                        "Storage-Outflow",
                                        "Storage-Elevation-Outflow",
                                        "Elevation-Area-Outflow",
                                        "Elevation-Storage",
                                        "Elevation-Area"};
    out << '\n' << "     Route: " << routeKindName(kind()) << '\n';
    if (curveType_ >= 1 && curveType_ <= 5)
        out << "     Routing Curve: " << kCurveNames[curveType_] << '\n';
    if (initialKind_ == kInitialStorage)
        out << "     Initial Storage: " << initialStorage_.text() << '\n';
    else if (initialKind_ == kInitialElevation)
        out << "     Initial Elevation: " << initialElevation_.text() << '\n';
    else if (initialKind_ == kInitialOutflow)
        out << "     Initial Outflow: " << initialOutflow_.text() << '\n';
    if (outflowEqualsInflow_)
        out << "     Initial Outflow Equals Inflow: Yes" << '\n';
    if (curvesChanged_)
        writeCurves();
    if (routingTableInKst_)
        out << "     Routing Table in KST: Yes" << '\n';
    if (!storageOutflowTable_.empty())
        out << "     Storage-Outflow Table: " << storageOutflowTable_ << '\n';
    if (!elevationStorageTable_.empty())
        out << "     Elevation-Storage Table: " << elevationStorageTable_ << '\n';
    if (!elevationAreaTable_.empty())
        out << "     Elevation-Area Table: " << elevationAreaTable_ << '\n';
    if (!elevationOutflowTable_.empty())
        out << "     Elevation-Outflow Table: " << elevationOutflowTable_ << '\n';
}

void ReservoirRouting::saveState(std::ostream &out) {
    // Writes only the kind prefix; saveOneValueState adds the value.
    out << "  " << routeKindName(kind()) << ": ";
}

// The value is written with 17 significant digits so that it reloads exactly, and the stream's
// previous precision is restored afterwards.
void ReservoirRouting::saveOneValueState(std::ostream &out, double value) {
    ReservoirRouting::saveState(out);
    const auto precision = out.precision(17);
    out << " " << value << '\n';
    out.precision(precision);
}

// An empty value leaves saved unchanged; otherwise it is read as metric text. The answer is always
// 0.
int ReservoirRouting::loadOneValueState(std::istream &in, int code, ParameterValue &saved) {
    const std::string value = reservoirStateValue(in, code);
    if (!value.empty()) {
        saved.UnitValue::setUnitSystem(kUnitSystemMetric);
        saved.setTextValidated(value);
    }
    return 0;
}

// The base class keeps no state, so it reads nothing and always answers 0.
int ReservoirRouting::loadState(std::istream &) {
    return 0;
}

// Copies settings and table names only; curve arrays, work vectors and records stay as they were.
void ReservoirRouting::copyBaseFrom(const ReservoirRouting &other) {
    initialElevation_.copyFrom(other.initialElevation_);
    initialOutflow_.copyFrom(other.initialOutflow_);
    outflowEqualsInflow_ = other.outflowEqualsInflow_;
    initialStorage_.copyFrom(other.initialStorage_);
    initialKind_ = other.initialKind_;
    curvesChanged_ = other.curvesChanged_;
    routingTableInKst_ = other.routingTableInKst_;
    curveType_ = other.curveType_;
    storageOutflowTable_ = other.storageOutflowTable_;
    elevationAreaTable_ = other.elevationAreaTable_;
    elevationStorageTable_ = other.elevationStorageTable_;
    elevationOutflowTable_ = other.elevationOutflowTable_;
}

// The base reader accepts curve types up to 3 and also the elevation-outflow table key.
void ReservoirRouting::readKeys(KeywordList &keys) {
    readCurveKeys(keys, 3, true);
}

void ReservoirRouting::readCurveKeys(KeywordList &keys, int highestCurveType,
                                     bool elevationOutflowKey) {
    static const char *kNames[] = {"Storage-Elevation-Outflow", "Storage-Outflow",
                                   "Elevation-Area-Outflow", "Elevation-Storage", "Elevation-Area"};
    static const int kTypes[] = {2, 1, 3, 4, 5};
    for (auto &line : keys) {
        if (line.used)
            continue;
        if (line.key == "routingcurve") {
            // The longer names first: "Storage-Outflow" is inside "Storage-Elevation-Outflow".
            for (int i = 0; i < 5; ++i) {
                // Types above highestCurveType are skipped, so their names leave the line unused
                // for another reader.
                if (kTypes[i] > highestCurveType)
                    continue;
                if (plat::text::upper(line.value) == plat::text::upper(kNames[i])) {
                    setRoutingCurveType(kTypes[i]);
                    line.used = 1;
                    break;
                }
            }
        } else if (line.key == "initialstorage") {
            setInitialCondition(1, line.value);
            line.used = 1;
        } else if (line.key == "initialelevation") {
            setInitialCondition(2, line.value);
            line.used = 1;
        } else if (line.key == "initialoutflow") {
            setInitialCondition(3, line.value);
            line.used = 1;
        } else if (line.key == "initialoutflowequalsinflow") {
            // Any value that contains yes, in any case, turns the flag on.
            setInitialOutflowEqualsInflow(containsNoCase(line.value, "yes") ? 1 : 0);
            line.used = 1;
        } else if (line.key == "routingtableinkst") {
            setRoutingTableInKst(containsNoCase(line.value, "yes") ? 1 : 0);
            line.used = 1;
        } else if (line.key == "storage-outflowtable") {
            setStorageOutflowTableName(line.value);
            line.used = 1;
        } else if (line.key == "elevation-areatable") {
            setElevationAreaTableName(line.value);
            line.used = 1;
        } else if (line.key == "elevation-storagetable") {
            setElevationStorageTableName(line.value);
            line.used = 1;
        } else if (elevationOutflowKey && line.key == "elevation-outflowtable") {
            setElevationOutflowTableName(line.value);
            line.used = 1;
        }
    }
}

} // namespace tal
