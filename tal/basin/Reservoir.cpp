/*
 * Reservoir element that routes its inflow to its outflow through a reservoir routing, which is
 * handed the element's own inflow and outflow records when made or cloned and writes its results
 * into them. Most parameter calls go straight to the routing, giving -1 for setters, 0 for getters
 * and null for records when no routing exists. Each change notification marks the element
 * model-dirty and compute-dirty, clears its computed flag and then tells reservoir observers. When
 * a routing exists it owns the outflow record's run and time windows; otherwise the reservoir sets
 * them itself. Results combine the inflow hydrograph with the stored storage, elevation and stage
 * series.
 */
#include "tal/basin/Reservoir.h"

#include "tal/basin/ElementResults.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/core/SeriesNames.h"

namespace tal {

Reservoir::Reservoir(const std::string &name, double canvasX, double canvasY, double fromCanvasX,
                     double fromCanvasY)
    : InflowElement(name, canvasX, canvasY, fromCanvasX, fromCanvasY) {
    // Runs while no routing exists yet, so only the reservoir's own records are named; the routing
    // made next receives those records.
    Reservoir::initInflowRecord();
    setRoutingMethod(kReservoirRouteModifiedPuls);
}

Reservoir::Reservoir(const Reservoir &other) : InflowElement(other) {
    if (other.routing_)
        routing_ = other.routing_->clone(this, inflowRecord_, outflowRecord_);
    // Now that the clone exists, its records are initialised here as well.
    Reservoir::initInflowRecord();
}

int Reservoir::kind() const {
    return kElementReservoir;
}

int Reservoir::routingCode() const {
    return routing_ ? routing_->kind() : kReservoirRouteNone;
}

ReservoirRouting *Reservoir::setRoutingMethod(int code) {
    // Asking again for the present code keeps the routing and its parameters and sends no
    // notification.
    if (routing_ && routing_->kind() == code)
        return routing_.get();
    routing_.reset();
    // The none code always counts as a change, even when no routing was present.
    if (code == kReservoirRouteNone) {
        routingChanged();
        return nullptr;
    }
    routing_ = makeReservoirRouting(code, this, inflowRecord_, outflowRecord_);
    if (routing_)
        routingChanged();
    return routing_.get();
}

void Reservoir::readRoutingKeys(KeywordList &lines) {
    for (auto &line : lines) {
        if (line.key == "route") {
            setRoutingMethod(routeKindFromKeyword(line.value));
            line.used = 1;
        }
    }
    if (routing_)
        routing_->readKeys(lines);
}

// Shared by every change notification below, so any parameter change forces a new compute.
void Reservoir::markChanged() {
    setModelDirty(1);
    setComputeDirty(1);
    setComputed(0);
}

void Reservoir::routingChanged() {
    markChanged();
    const ReservoirRouting *routing = routing_.get();
    // Observers receive the present routing, null after the none code.
    tellReservoirObservers([&](ReservoirObserver &o) { o.routingChanged(routing); });
}

void Reservoir::initialConditionChanged(int kind, const std::string &value) {
    markChanged();
    tellReservoirObservers([&](ReservoirObserver &o) { o.initialConditionChanged(kind, value); });
}

void Reservoir::routingCurveTypeChanged(int type) {
    markChanged();
    tellReservoirObservers([&](ReservoirObserver &o) { o.routingCurveTypeChanged(type); });
}

// Each curve notification marks the reservoir changed before observers hear of it.
void Reservoir::outflowsChanged() {
    markChanged();
    tellReservoirObservers([](ReservoirObserver &o) { o.outflowsChanged(); });
}
void Reservoir::storagesChanged() {
    markChanged();
    tellReservoirObservers([](ReservoirObserver &o) { o.storagesChanged(); });
}
void Reservoir::elevationsChanged() {
    markChanged();
    tellReservoirObservers([](ReservoirObserver &o) { o.elevationsChanged(); });
}
void Reservoir::areasChanged() {
    markChanged();
    tellReservoirObservers([](ReservoirObserver &o) { o.areasChanged(); });
}

// Setters fail with -1 when no routing exists.
int Reservoir::setInitialCondition(int kind, const std::string &text) {
    return routing_ ? routing_->setInitialCondition(kind, text) : -1;
}
void Reservoir::setInitialOutflowEqualsInflow(int flag) {
    if (routing_)
        routing_->setInitialOutflowEqualsInflow(flag);
}
void Reservoir::setRoutingCurveType(int type) {
    if (routing_)
        routing_->setRoutingCurveType(type);
}
int Reservoir::setOutflows(const PrecisionNumberArray &v) {
    return routing_ ? routing_->setOutflows(v) : -1;
}
int Reservoir::setStorages(const PrecisionNumberArray &v) {
    return routing_ ? routing_->setStorages(v) : -1;
}
int Reservoir::setElevations(const PrecisionNumberArray &v) {
    return routing_ ? routing_->setElevations(v) : -1;
}
int Reservoir::setAreas(const PrecisionNumberArray &v) {
    return routing_ ? routing_->setAreas(v) : -1;
}
// Getters report 0 when no routing exists and leave the array as passed.
int Reservoir::getOutflows(PrecisionNumberArray &v) {
    return routing_ ? routing_->getOutflows(v) : 0;
}
int Reservoir::getStorages(PrecisionNumberArray &v) {
    return routing_ ? routing_->getStorages(v) : 0;
}
int Reservoir::getElevations(PrecisionNumberArray &v) {
    return routing_ ? routing_->getElevations(v) : 0;
}
int Reservoir::getAreas(PrecisionNumberArray &v) {
    return routing_ ? routing_->getAreas(v) : 0;
}
int Reservoir::getInitialConditionType() const {
    return routing_ ? routing_->initialConditionKind() : 0;
}
int Reservoir::getRoutingCurveType() const {
    return routing_ ? routing_->routingCurveType() : 0;
}
const ParameterValue *Reservoir::getInitialValue() const {
    return routing_ ? &routing_->initialValue() : nullptr;
}
TimeSeriesRecord *Reservoir::getStorageRecord() {
    return routing_ ? &routing_->storageRecord() : nullptr;
}
TimeSeriesRecord *Reservoir::getElevationRecord() {
    return routing_ ? routing_->elevationRecord() : nullptr;
}
TimeSeriesRecord *Reservoir::getAreaRecord() {
    const int type = getRoutingCurveType();
    // Only curve types 3 and 5 give an area record; any other type, or no routing, gives null.
    return routing_ && (type == 3 || type == 5) ? routing_->areaRecord() : nullptr;
}

namespace {

// The largest value of a stored series in the basin's units; unset without values.
PrecisionNumber seriesMaximum(TimeSeriesRecord *stored, int significantDigits) {
    PrecisionNumber result;
    if (!stored)
        return result;
    // A data-less copy is read over its whole window in basin units, so the stored record is left
    // as it is.
    TimeSeriesRecord record(*stored, WithoutData{});
    record.timesChanged();
    record.resetWindow();
    const double *values = nullptr;
    const int n = record.retrieve(values, basinUnitSystem());
    // Status -1 still scans the block's values; any other non-positive status scans nothing.
    const int count = n > 0 ? n : (n == -1 ? record.dataBlock().count : 0);
    // Starting at the missing value, any non-missing value above it wins; e.g. 3.2, missing, 5.7
    // gives 5.7.
    double peak = kMissingValue;
    for (int i = 0; i < count; ++i)
        if (!isMissing(values[i]) && values[i] > peak)
            peak = values[i];
    // When no value rose above the start the result stays unset.
    if (peak > kMissingValue) {
        result.set(peak, 0);
        result.setSignificantDigits(significantDigits);
    }
    return result;
}

} // namespace

int Reservoir::getSeriesTable(ReservoirSeriesTable &table) {
    // Reset first, so a reservoir that is not computed returns -1 with zero rows.
    table = ReservoirSeriesTable();
    if (!isComputed())
        return -1;
    InflowHydrographData data;
    const int result = getHydrographData(*this, data);
    if (result < 0)
        return result;
    table.rows = data.count;
    table.times = data.times;
    table.inflow = data.inflow;
    table.outflow = data.outflow;
    storedSeriesColumn(getStorageRecord(), basinUnitSystem(), 5, 0, table.storage);
    storedSeriesColumn(getElevationRecord(), basinUnitSystem(), 5, 0, table.elevation);
    table.observed = data.observed;
    if (data.observed) {
        // Observed values and residuals take the outflow's largest decimal count.
        const int decimals = table.outflow.maxDecimals();
        table.observedValues = data.observedValues;
        table.residuals = data.residualValues;
        table.observedValues.setDecimals(decimals);
        table.residuals.setDecimals(decimals);
    }
    // The stage flag is set only when the stored stage column has values.
    if (storedSeriesColumn(stageRecord(), basinUnitSystem(), 0, 2, table.stageValues) > 0)
        table.stage = 1;
    return 0;
}

int Reservoir::getFlowSummary(ReservoirFlowSummary &summary) {
    FlowSummary inflow;
    FlowSummary outflow;
    const int in = summarizeRecord(*this, &inflowRecord_, inflow);
    // The first failing summary is returned at once, leaving the summary as passed and the reload
    // flag unchanged.
    if (in != 0)
        return in;
    const int out = getOutflowSummary(*this, outflow);
    if (out != 0)
        return out;
    summary.peakInflow = inflow.peak;
    summary.timeOfPeakInflow = inflow.timeOfPeak;
    summary.inflowVolume = inflow.volume;
    summary.inflowDepth = inflow.depth;
    summary.peakOutflow = outflow.peak;
    summary.timeOfPeakOutflow = outflow.timeOfPeak;
    summary.outflowVolume = outflow.volume;
    summary.outflowDepth = outflow.depth;
    summary.peakStorage = seriesMaximum(getStorageRecord(), 5);
    summary.peakElevation = seriesMaximum(getElevationRecord(), 5);
    summary.peakStage = seriesMaximum(stageRecord(), 5);
    // The reload flag is cleared only after a full summary.
    setReloadResults(0);
    return 0;
}

int Reservoir::validate() {
    if (!routing_) {
        postMessage1("Routing method has not been set for reservoir %s", name(), kSeverityError,
                     kMessageList);
        // A missing routing is reported as an error message and status 1; otherwise the status is
        // the routing's own.
        return 1;
    }
    return routing_->validate();
}

int Reservoir::prepareCompute(int &startFromState) {
    if (!routing_) {
        postMessage1("No route method for reservoir %s", name(), kSeverityError, kMessageList);
        return -1;
    }
    // The routing sets its starting condition, optionally from a saved state.
    return routing_->initialCondition(startFromState);
}

int Reservoir::compute() {
    const int inflow = InflowElement::compute();
    if (inflow < 0)
        return inflow;
    // Status 1 with the element not compute-dirty means the stored outflow is current, so routing
    // is skipped.
    if (inflow == 1 && isComputeDirty() == 0)
        return 1;
    computeStarting();
    // The outflow record is named, put in basin units and refreshed before routing, so the route
    // writes into a current record.
    outflowRecord_.setPartB(name());
    outflowRecord_.setPartC(kFlowName);
    outflowRecord_.setUnitSystem(basinUnitSystem());
    outflowRecord_.timesChanged();
    if (!routing_) {
        postMessage1("No route method for reservoir %s", name(), kSeverityError, kMessageList);
        // Finishing with 0 keeps the reservoir uncomputed after a missing routing or a failed
        // route.
        computeFinished(0);
        return -1;
    }
    const int routed = routing_->route();
    freeSummingBuffer();
    if (routed < 0) {
        computeFinished(0);
        return routed;
    }
    return finishCompute(0);
}

void Reservoir::write(std::ostream &out) {
    HydrologicElement::write(out);
    if (routing_)
        routing_->write(out);
    // Cleared only after both the element and its routing are written.
    setModelDirty(0);
}

std::unique_ptr<ElementObserver> Reservoir::createObserver() {
    return std::make_unique<ReservoirObserver>(this);
}

void Reservoir::basinNameChanged(const std::string &basinName) {
    if (routing_)
        routing_->basinRenamed(basinName);
}

void Reservoir::setUnitSystem(int unitSystem) {
    HydrologicElement::setUnitSystem(unitSystem);
    // Unlike other parameter changes, a unit change here sets no dirty flag and tells no observer.
    if (routing_)
        routing_->setUnitSystem(unitSystem);
}

void Reservoir::setTimeWindow(const DateTime &start, const DateTime &end) {
    InflowElement::setTimeWindow(start, end);
    // With a routing, the routing sets the window; otherwise the reservoir sets the outflow
    // record's window and resets it.
    if (routing_) {
        routing_->setTimeWindow(start, end);
    } else {
        outflowRecord_.setStartTime(start);
        outflowRecord_.setEndTime(end);
        outflowRecord_.resetWindow();
    }
}

void Reservoir::setRunWindow(const DateTime &start, const DateTime &end,
                             const std::string &runName) {
    InflowElement::setRunWindow(start, end, runName);
    if (routing_) {
        routing_->setRunWindow(start, end, runName);
        // The routing names its records and sets its window itself, so the reservoir's own naming
        // is skipped.
        return;
    }
    outflowRecord_.setPartB(name());
    outflowRecord_.setPartC(kFlowName);
    outflowRecord_.setPartF(runName);
    Reservoir::setTimeWindow(start, end);
}

void Reservoir::initInflowRecord() {
    InflowElement::initInflowRecord();
    if (routing_)
        routing_->initRecords();
    outflowRecord_.setPartB(name());
    outflowRecord_.setPartC(kFlowName);
}

void Reservoir::writeState(std::ostream &out) {
    HydrologicElement::writeState(out);
    if (routing_)
        routing_->saveState(out);
}

int Reservoir::readState(std::istream &in) {
    if (routing_)
        routing_->loadState(in);
    return 0;
}

int Reservoir::copyFrom(HydrologicElement &other) {
    if (other.kind() != kElementReservoir)
        return 0;
    copyHydrologicValues(other);
    auto &reservoir = static_cast<Reservoir &>(other);
    // Routing parameters are copied only when both reservoirs have a routing, which then counts as
    // a routing change.
    if (routing_ && reservoir.routing_) {
        routing_->copyFrom(*reservoir.routing_);
        routingChanged();
    }
    return 0;
}

} // namespace tal
