// Reach: the routing's owner; it forwards the element's operations to its routing method.
#include "tal/basin/Reach.h"

#include "platform/text/Text.h"
#include "tal/basin/ElementFactory.h"
#include "tal/basin/ElementObserver.h"
#include "tal/basin/ElementResults.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/core/PairedDataRecord.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/UnitValue.h"
#include "tal/paireddata/PairedDataManager.h"

#include <algorithm>
#include <cctype>

namespace tal {

namespace {

// Table type used for every paired-data lookup and add of a storage-outflow table below, so a
// table found here is matched under the same type it is added with.
constexpr int kStorageOutflowType = 4;

} // namespace

Reach::Reach(const std::string &name, double canvasX, double canvasY, double fromCanvasX,
             double fromCanvasY, const DefaultAttributes &defaults)
    : InflowElement(name, canvasX, canvasY, fromCanvasX, fromCanvasY) {
    // Names the outflow record after the reach before any routing exists, so a routing made next
    // finds the outflow record already named.
    Reach::initInflowRecord();
    // With no routing yet, an unspecified default code still goes through routingChanged, so the
    // new reach starts model-dirty and compute-dirty.
    setRoutingMethod(defaults.routeCode);
}

Reach::Reach(const Reach &other) : InflowElement(other), basinName_(other.basinName_) {
    // The clone gets this reach as its host, so the copy's routing reads and stores through the
    // new reach rather than the original.
    if (other.routing_)
        routing_ = other.routing_->clone(this);
    // Renames the inflow and outflow records after the copied name.
    Reach::initInflowRecord();
}

int Reach::kind() const {
    return kElementReach;
}

RoutingMethod *Reach::setRoutingMethod(int code) {
    // Asking again for the present code keeps the routing and its parameters, sets no dirty flag
    // and tells no observer.
    if (routing_ && routing_->kind() == code)
        return routing_.get();
    // Recorded before the reset, so replacing an existing routing with a code that makes nothing
    // still reports the change below.
    const bool hadRouting = routing_ != nullptr;
    routing_.reset();
    // The unspecified code always notifies, even when no routing was present.
    if (code == kRouteUnspecified) {
        routingChanged(nullptr);
        return nullptr;
    }
    routing_ = makeRoutingMethod(code, this);
    // A code that makes no routing on a reach that had none changes nothing, so no observer is
    // told.
    if (routing_ || hadRouting)
        routingChanged(routing_.get());
    return routing_.get();
}

int Reach::getRoutingType() const {
    return routing_ ? routing_->kind() : kRouteUnspecified;
}

void Reach::readRoutingKeys(KeywordList &lines) {
    // Every "route" line is applied in turn, so with several lines the last one decides the
    // method; each is marked used.
    for (auto &line : lines) {
        if (line.key == "route") {
            setRoutingMethod(routingCodeFromKeyword(line.value));
            line.used = 1;
        }
    }
    // The routing reads its keys only after all route lines are applied, so they reach the final
    // method.
    if (routing_)
        routing_->readKeys(lines);
}

// The argument is ignored; observers always get the routing the reach holds now, which is null
// after it was dropped.
void Reach::routingChanged(RoutingMethod *) {
    setModelDirty(1);
    setComputeDirty(1);
    setComputed(0);
    RoutingMethod *routing = routing_.get();
    // Only observers that are ReachObserver hear of the change; other element observers are
    // skipped.
    notifyGen([&](GenElementObserver &o) {
        if (auto *reach = dynamic_cast<ReachObserver *>(&o))
            reach->routingChanged(routing);
    });
}

int Reach::validate() {
    if (!routing_) {
        postMessage1("No routing specified for %s", name(), kSeverityError, kMessageList);
        // A missing routing is reported as an error message and status 1; otherwise the status is
        // the routing's own.
        return 1;
    }
    return routing_->validate();
}

int Reach::prepareCompute(int &startFromState) {
    // Without a routing this fails with -1 and posts no message.
    if (!routing_)
        return -1;
    return routing_->prepare(startFromState);
}

int Reach::compute() {
    const int inflow = InflowElement::compute();
    // A negative inflow status is passed on before any routing runs.
    if (inflow < 0)
        return inflow;
    // Status 1 with the element not compute-dirty means the stored outflow is still current, so
    // routing is skipped.
    if (inflow == 1 && isComputeDirty() == 0)
        return 1;
    computeStarting();
    // Without a routing the result is -1.
    const int routed = routing_ ? routing_->route() : -1;
    // Both buffers are released before the status is checked, so failed and successful routes free
    // them alike.
    freeSummingBuffer();
    releaseInflowCopy();
    if (routed < 0) {
        // The reach stays compute-dirty, so nothing downstream keeps stale results.
        computeFinished(0);
        return routed;
    }
    return finishCompute(0);
}

void Reach::write(std::ostream &out) {
    HydrologicElement::write(out);
    if (routing_)
        routing_->write(out);
    // Cleared only after both the element and its routing are written.
    setModelDirty(0);
}

std::unique_ptr<ElementObserver> Reach::createObserver() {
    return std::make_unique<ReachObserver>(this);
}

void Reach::basinNameChanged(const std::string &basinName) {
    basinName_ = basinName;
    // The routing is told of the new basin name.
    if (routing_)
        routing_->basinRenamed(basinName);
}

void Reach::setUnitSystem(int unitSystem) {
    HydrologicElement::setUnitSystem(unitSystem);
    if (routing_) {
        routing_->setUnitSystem(unitSystem);
        // A unit change counts as a routing change, so the reach becomes dirty and observers are
        // told; without a routing no flag is set.
        routingChanged(routing_.get());
    }
}

void Reach::setTimeWindow(const DateTime &start, const DateTime &end) {
    InflowElement::setTimeWindow(start, end);
    // The outflow record follows the same window as the inflow.
    outflowRecord_.setStartTime(start);
    outflowRecord_.setEndTime(end);
    outflowRecord_.resetWindow();
}

void Reach::setRunWindow(const DateTime &start, const DateTime &end, const std::string &runName) {
    InflowElement::setRunWindow(start, end, runName);
    // Part F carries the run name, which initInflowRecord never sets.
    outflowRecord_.setPartB(name());
    outflowRecord_.setPartC(kFlowName);
    outflowRecord_.setPartF(runName);
    // Qualified call, so the reach's own window setting and the outflow reset run here.
    Reach::setTimeWindow(start, end);
}

void Reach::initInflowRecord() {
    InflowElement::initInflowRecord();
    // Parts B and C follow the element name; part F stays as the last run window set it.
    outflowRecord_.setPartB(name());
    outflowRecord_.setPartC(kFlowName);
}

// A saved state is only the state of the compute: the reach's parameters still differ from the
// basin file until that is written.
void Reach::writeState(std::ostream &out) {
    HydrologicElement::writeState(out);
    if (routing_)
        routing_->saveState(out);
}

int Reach::readState(std::istream &in) {
    // Without a routing nothing is read and the status is 0.
    return routing_ ? routing_->loadState(in) : 0;
}

int Reach::copyFrom(HydrologicElement &other) {
    // Another kind is refused with -1 before anything is copied, which makes the static_cast below
    // valid.
    if (other.kind() != kElementReach)
        return -1;
    copyHydrologicValues(other);
    auto &reach = static_cast<Reach &>(other);
    // Routing parameters are copied only when both reaches have a routing; the status is 0 either
    // way.
    if (routing_ && reach.routing_) {
        routing_->copyFrom(*reach.routing_);
        routingChanged(routing_.get());
    }
    return 0;
}

// ---- what the routing asks of its reach ----

std::string Reach::routingOwnerName() const {
    return name();
}

void Reach::prepareRoutingSeries() {
    // Names and times are refreshed on both records before the routing reads its inflow or stores
    // its outflow.
    outflowRecord_.setPartB(name());
    outflowRecord_.setPartC(kFlowName);
    outflowRecord_.timesChanged();
    inflowRecord_.timesChanged();
}

int Reach::routingInterval() {
    return inflowRecord_.interval();
}

int Reach::readInflowBlock(const double *&values, int &unitSystem) {
    // Retrieved with unit system 0; the unit system the record reports is handed back with the
    // values.
    const int result = inflowRecord_.retrieve(values, 0);
    unitSystem = inflowRecord_.unitSystem();
    // A block with missing values is handed on as it is: the routing names the gap.
    if (result == -1 || result == -2)
        return inflowRecord_.dataBlock().count;
    return result;
}

std::string Reach::inflowTimeText(int index) {
    const KstDataBlock &block = inflowRecord_.dataBlock();
    // Listed times are used when the index falls within them.
    if (!block.times.empty() && index < static_cast<int>(block.times.size())) {
        const DateTime &t = block.times[static_cast<std::size_t>(index)];
        return t.dateTimeText(kDateStyleRecord);
    }
    // Otherwise the time is counted from the block start, e.g. index 3 with an interval of 15
    // gives start plus 45.
    const DateTime t = block.start + static_cast<std::int64_t>(index) * inflowRecord_.interval();
    return t.dateTimeText(kDateStyleRecord);
}

std::string Reach::inflowPathname() {
    return inflowRecord_.pathname();
}

int Reach::storeOutflowBlock(const double *values, int count, int unitSystem) {
    // The unit system is set before storing, so the stored values carry it.
    outflowRecord_.setUnitSystem(unitSystem);
    return outflowRecord_.store(values, count, 1);
}

int Reach::storeOutflowTaking(std::vector<double> &values, int unitSystem) {
    outflowRecord_.setUnitSystem(unitSystem);
    return outflowRecord_.storeTaking(values, 1);
}

namespace {

// The record under which a reach keeps a table of its own.
PairedDataRecord reachTableRecord(const std::string &reachName) {
    // Parts B to F are the reach name, "STORAGE-FLOW", a space, a space and the current basin
    // name, so each reach of each basin has its own record.
    PairedDataRecord record;
    record.setPartB(reachName);
    record.setPartC("STORAGE-FLOW");
    record.setPartD(" ");
    record.setPartE(" ");
    record.setPartF(currentBasinName());
    return record;
}

} // namespace

int Reach::findStorageOutflowTable(const std::string &tableName, StorageOutflowTable &table) {
    PairedDataManager *manager = currentPairedDataManager();
    // A table of the project with this name is read first; its y units decide the unit system,
    // English when they contain "CFS" in any case, else metric.
    if (PairedDataTable *found = manager ? manager->getTable(tableName, kStorageOutflowType)
                                         : nullptr) {
        const int count = found->readTable(table.storages, table.outflows);
        table.unitSystem = plat::text::containsNoCase(found->yUnits(), "CFS") ? kUnitSystemEnglish
                                                                              : kUnitSystemMetric;
        table.name = found->name();
        return count;
    }
    // A table kept under the reach's own record becomes a named table of the project.
    PairedDataRecord record = reachTableRecord(name());
    const int count = record.retrieveCurves(table.storages, table.outflows);
    // With neither a named table nor curves in the reach's own record the result is -1.
    if (count < 1)
        return -1;
    table.unitSystem =
        plat::text::containsNoCase(record.yUnits(), "CFS") ? kUnitSystemEnglish : kUnitSystemMetric;
    // The reach's table is named after reach and basin, e.g. reach R1 in basin Main gives
    // "R1(Main)".
    table.name = name() + "(" + currentBasinName() + ")";
    PairedDataTable *named = nullptr;
    // The named table is reused when present, else added, and then overwritten with the curves
    // just read.
    if (manager) {
        named = manager->getTable(table.name, kStorageOutflowType);
        if (!named)
            named = manager->addTable(table.name, kStorageOutflowType);
    }
    if (named) {
        named->setXYUnits(record.xUnits(), record.yUnits());
        named->writePairedData(table.storages, table.outflows);
    } else {
        // With no paired-data manager, or when adding fails, the name is cleared; the curves and
        // their count are still returned.
        table.name.clear();
    }
    return count;
}

int Reach::storeStorageOutflowTable(const std::string &tableName,
                                    const StorageOutflowTable &table) {
    // Only English units give "ACFT" and "CFS"; any other unit system gives "THOU M3" and "M3/S".
    const bool english = table.unitSystem == kUnitSystemEnglish;
    const std::string xUnits = english ? "ACFT" : "THOU M3";
    const std::string yUnits = english ? "CFS" : "M3/S";
    // With a name, the table is found or added and written; the status is 0 even when no table
    // could be had.
    if (!tableName.empty()) {
        PairedDataManager *manager = currentPairedDataManager();
        PairedDataTable *target =
            manager ? manager->getTable(tableName, kStorageOutflowType) : nullptr;
        if (!target && manager)
            target = manager->addTable(tableName, kStorageOutflowType);
        if (target) {
            target->setXYUnits(xUnits, yUnits);
            target->writePairedData(table.storages, table.outflows);
        }
        return 0;
    }
    // Without a name, the curves go to the reach's own record.
    PairedDataRecord record = reachTableRecord(name());
    record.setXUnits(xUnits);
    record.setYUnits(yUnits);
    record.setXType("unt");
    record.setYType("unt");
    // The record is given copies of the arrays, leaving the caller's table untouched.
    PrecisionNumberArray storages = table.storages, outflows = table.outflows;
    return record.storeCurves(storages, outflows, 1) < 0 ? -1 : 0;
}

// ---- results ----

int Reach::getFlowSummary(ReachFlowSummary &summary) {
    FlowSummary inflow, outflow;
    // Both summaries are made and copied out even when one fails, so the caller gets whatever
    // values there are.
    const int in = summarizeRecord(*this, &inflowRecord_, inflow);
    const int out = getOutflowSummary(*this, outflow);
    summary.peakInflow = inflow.peak;
    summary.timeOfPeakInflow = inflow.timeOfPeak;
    summary.inflowVolume = inflow.volume;
    summary.inflowDepth = inflow.depth;
    summary.peakOutflow = outflow.peak;
    summary.timeOfPeakOutflow = outflow.timeOfPeak;
    summary.outflowVolume = outflow.volume;
    summary.outflowDepth = outflow.depth;
    summary.stageAtPeakOutflow = PrecisionNumber();
    std::vector<double> stages;
    // A stage at peak is looked up only with a good outflow summary, stored stages and a defined
    // peak time.
    if (out == 0 && readStages(stages) > 0 && summary.timeOfPeakOutflow.isDefined()) {
        const int interval = outflowRecord_.interval();
        DateTime peak = summary.timeOfPeakOutflow, start = outflowRecord_.startTime();
        peak.setGranularity(kGranularityMinute);
        start.setGranularity(kGranularityMinute);
        // Both times are cut to minutes first; e.g. start 00:00 and peak 02:30 with an interval of
        // 15 give 150 minutes and stage index 10.
        const std::int64_t minutes = peak.units() - start.units();
        const std::int64_t index = interval > 0 ? minutes / interval : -1;
        // An index outside the stages, a non-positive interval or a missing stage leaves the stage
        // at peak unset; otherwise it keeps 2 decimals.
        if (index >= 0 && index < static_cast<std::int64_t>(stages.size()) &&
            !isMissing(stages[static_cast<std::size_t>(index)]))
            summary.stageAtPeakOutflow = PrecisionNumber(stages[static_cast<std::size_t>(index)], 2);
    }
    // The inflow status wins when both fail.
    return in != 0 ? in : out;
}

int Reach::readStages(std::vector<double> &stages) {
    stages.clear();
    TimeSeriesRecord *stored = stageRecord();
    if (!stored)
        return 0;
    // Works on a data-less copy of the stored stage record, so the stored record is not changed by
    // the read.
    TimeSeriesRecord record(*stored, WithoutData{});
    record.timesChanged();
    const double *values = nullptr;
    const int n = record.retrieve(values, basinUnitSystem());
    // Status -1 still hands on the block's values; any other non-positive status gives no stages.
    const int count = n > 0 ? n : (n == -1 ? record.dataBlock().count : 0);
    if (count > 0)
        stages.assign(values, values + count);
    return count;
}

int Reach::getSeriesTable(ReachSeriesTable &table) {
    // Reset first, so any failure returns zero rows.
    table = ReachSeriesTable();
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
    table.observed = data.observed;
    if (data.observed) {
        // Observed values and residuals take the outflow's largest decimal count, so the columns
        // show alike.
        const int decimals = table.outflow.maxDecimals();
        table.observedValues = data.observedValues;
        table.residuals = data.residualValues;
        table.observedValues.setDecimals(decimals);
        table.residuals.setDecimals(decimals);
    }
    std::vector<double> stages;
    // The stage column is filled only when stages exist; missing stages stay unset, others keep 2
    // decimals.
    if (readStages(stages) > 0) {
        table.stage = 1;
        for (std::size_t i = 0; i < stages.size(); ++i)
            table.stageValues.at(static_cast<int>(i)) =
                isMissing(stages[i]) ? PrecisionNumber() : PrecisionNumber(stages[i], 2);
    }
    return 0;
}

} // namespace tal
