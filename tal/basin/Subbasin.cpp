// Subbasin: its method objects, validation, preparation and compute, flow ratios, file and
// state lines.
#include "tal/basin/Subbasin.h"

#include "tal/basin/ElementResults.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/ParameterValue.h"
#include "tal/core/UnitValue.h"
#include "tal/methods/GriddedSCSLoss.h"
#include "tal/methods/ModClarkTransform.h"
#include "tal/methods/SMALoss.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace tal {

// The three methods are made in the order loss, transform, baseflow, each through its setter, so
// each also marks the element changed and notifies observers.
Subbasin::Subbasin(const std::string &name, double canvasX, double canvasY, double fromCanvasX,
                   double fromCanvasY, const DefaultAttributes &defaults)
    : InflowElement(name, canvasX, canvasY, fromCanvasX, fromCanvasY),
      flowRatio_(kFlowRatioParameter, kBasinModelKind) {
    setLossRateMethod(defaults.lossCode);
    setTransformMethod(defaults.transformCode);
    setBaseflowMethod(defaults.baseflowCode);
}

// MethodOwner starts fresh; each method is cloned to answer to this subbasin through the copy
// helpers, where a transform may turn from Clark to modified Clark or back to fit this subbasin's
// kind.
Subbasin::Subbasin(const Subbasin &other)
    : InflowElement(other), MethodOwner(), flowRatio_(other.flowRatio_),
      runFlowRatio_(other.runFlowRatio_) {
    if (other.loss_)
        copyLossRateElement(*other.loss_, 1);
    if (other.secondLoss_)
        copyLossRateElement(*other.secondLoss_, 2);
    if (other.transform_)
        copyTransformElement(*other.transform_);
    if (other.baseflow_)
        copyBaseflowElement(*other.baseflow_);
    Subbasin::initInflowRecord();
}

Subbasin::~Subbasin() = default;

// Missing when the area is unset, else the area converted into the basin's unit system.
double Subbasin::areaInBasinUnits() const {
    return area().isDefined() ? area().valueIn(basinUnitSystem()).value() : kMissingValue;
}

int Subbasin::ownerSecondLossHasParameters() const {
    return secondLoss_ && secondLoss_->hasParameters() ? 1 : 0;
}

// Example: an own area of 10 and a metric total of 25 give 15; an English total is first
// multiplied by the area factor. A missing area or total gives 0, and a total below the own area
// is clamped to 0.
double Subbasin::ownerUpstreamAreaKm2() {
    const PrecisionNumber total = totalDrainageArea();
    const double own = ownerAreaKm2();
    if (!total.isDefined() || own == kMissingValue)
        return 0.0;
    // The areas add up in the unit system of the element's area.
    const double factor =
        area().unitSystem() == kUnitSystemEnglish ? unitKindFactor(kUnitKindArea) : 1.0;
    return std::max(total.value() * factor - own, 0.0);
}

double Subbasin::ownerAreaKm2() const {
    return area().isDefined() ? area().metricValue().value() : kMissingValue;
}

// ---- method objects ----

void Subbasin::numberLosses() {
    // With two losses they are numbered 1 and 2; a lone first loss is numbered 0; a lone second
    // loss keeps its number.
    if (secondLoss_) {
        secondLoss_->setLossNumber(2);
        if (loss_)
            loss_->setLossNumber(1);
    } else if (loss_) {
        loss_->setLossNumber(0);
    }
}

// Returns the first loss's type code when it is not soil-moisture accounting (0 with no loss), and
// 0 once the units reach every SMA loss; a second SMA loss gets them only when the first is SMA
// too.
int Subbasin::setSoilMoistureUnits(SoilMoistureUnitList *units) {
    const int code = loss_ ? loss_->type() : 0;
    if (code != SMALoss::kCode)
        return code;
    static_cast<SMALoss &>(*loss_).setSoilMoistureUnits(units);
    if (secondLoss_ && secondLoss_->type() == SMALoss::kCode)
        static_cast<SMALoss &>(*secondLoss_).setSoilMoistureUnits(units);
    return 0;
}

LossRateMethod *Subbasin::setLossRateMethod(int code) {
    // A code of 0 is compared as 201, so asking for 0 keeps an existing loss of type 201; the same
    // type keeps the method and its parameters.
    if (loss_ && loss_->type() == (code == 0 ? 201 : code))
        return loss_.get();
    // Any other code replaces the method and its parameters; pointers handed out for the old one
    // no longer hold.
    loss_ = makeLossRateMethod(code, *this);
    numberLosses();
    lossRateChanged();
    return loss_.get();
}

LossRateMethod *Subbasin::setSecondLossRateMethod(int code) {
    if (secondLoss_ && secondLoss_->type() == (code == 0 ? 201 : code))
        return secondLoss_.get();
    secondLoss_ = makeLossRateMethod(code, *this);
    numberLosses();
    lossRateChanged();
    return secondLoss_.get();
}

TransformMethod *Subbasin::setTransformMethod(int code) {
    if (transform_ && transform_->type() == code)
        return transform_.get();
    // The old transform goes first; any transform other than kinematic wave also drops the second
    // loss. The answer is null when a modified Clark transform is asked of a plain subbasin.
    transform_.reset();
    if (code != kKinematicWaveCode && secondLoss_) {
        secondLoss_.reset();
        numberLosses();
    }
    if (kind() == kElementGriddedSubbasin) {
        // The cells of a gridded subbasin route their excess themselves: whatever is asked,
        // its transform holds the modified Clark parameters.
        transform_ = makeGriddedTransformMethod(kModClarkCode, *this);
    } else if (code == kModClarkCode) {
        // The modified Clark transform works on grid cells; it is not quietly replaced by
        // another transform.
        postMessage2("The %s transform needs a gridded subbasin; subbasin %s has no transform",
                     transformKindName(code), name(), kSeverityError, kMessageNotice);
    } else {
        transform_ = makeTransformMethod(code, *this);
    }
    transformChanged();
    return transform_.get();
}

BaseflowMethod *Subbasin::setBaseflowMethod(int code) {
    if (baseflow_ && baseflow_->type() == code)
        return baseflow_.get();
    baseflow_ = makeBaseflowMethod(code, *this);
    baseflowChanged();
    return baseflow_.get();
}

// Each getter answers its unspecified code when that method is absent.
int Subbasin::getLossRateType() const { return loss_ ? loss_->type() : kLossUnspecified; }
int Subbasin::getTransformType() const {
    return transform_ ? transform_->type() : kTransformUnspecified;
}
int Subbasin::getBaseflowType() const {
    return baseflow_ ? baseflow_->type() : kBaseflowUnspecified;
}

void Subbasin::dropSecondLoss() {
    if (!secondLoss_)
        return;
    secondLoss_.reset();
    numberLosses();
}

// Any index other than 1 or 2 is ignored; the clone answers to this subbasin.
void Subbasin::copyLossRateElement(const LossRateMethod &source, int index) {
    if (index != 1 && index != 2)
        return;
    (index == 1 ? loss_ : secondLoss_) = source.clone(*this);
    numberLosses();
}

void Subbasin::copyTransformElement(const TransformMethod &source) {
    const int code = source.type();
    if (kind() == kElementGriddedSubbasin) {
        // Clark's parameters carry over to the cells' routing; any other transform leaves a
        // modified Clark transform with its parameters unset.
        if (code == ClarkTransform::kCode || code == ModClarkTransform::kCode)
            transform_ = std::make_unique<ModClarkTransform>(
                static_cast<const ClarkTransform &>(source), *this);
        else
            transform_ = makeGriddedTransformMethod(kModClarkCode, *this);
    } else if (code == ModClarkTransform::kCode) {
        // A plain subbasin has no cells: the modified Clark parameters become Clark's.
        transform_ = std::make_unique<ClarkTransform>(static_cast<const ClarkTransform &>(source),
                                                      *this);
    } else {
        // Any other pairing clones the transform unchanged.
        transform_ = source.clone(*this);
    }
}

void Subbasin::copyBaseflowElement(const BaseflowMethod &source) {
    baseflow_ = source.clone(*this);
}

// Both losses get the model; the transform and baseflow do not.
void Subbasin::setMeteorologicModel(PrecipManager *model) {
    if (loss_)
        loss_->setMeteorologicModel(model);
    if (secondLoss_)
        secondLoss_->setMeteorologicModel(model);
}

int Subbasin::canAddUpstream(HydrologicElement *candidate) {
    // Only a kinematic-wave subbasin takes inflow, and then under the rules of any element:
    // no second link from the same element and no loop back through itself.
    if (!transform_ || transform_->type() != kKinematicWaveCode)
        return 0;
    return HydrologicElement::canAddUpstream(candidate);
}

// ---- notices ----

void Subbasin::markChanged() {
    setModelDirty(1);
    setComputeDirty(1);
    setComputed(0);
}

// Same flags as markChanged, but computed is cleared only after observers see the new loss.
void Subbasin::lossRateChanged() {
    setModelDirty(1);
    setComputeDirty(1);
    notifyObserversOfKind<SubbasinObserver>(
        kObserverSubbasin, [&](SubbasinObserver &o) { o.lossRateChanged(loss_.get()); });
    setComputed(0);
}

void Subbasin::transformChanged() {
    markChanged();
    notifyObserversOfKind<SubbasinObserver>(
        kObserverSubbasin, [&](SubbasinObserver &o) { o.transformChanged(transform_.get()); });
}

void Subbasin::baseflowChanged() {
    markChanged();
    notifyObserversOfKind<SubbasinObserver>(
        kObserverSubbasin, [&](SubbasinObserver &o) { o.baseflowChanged(baseflow_.get()); });
}

// ---- flow ratios ----

int Subbasin::setFlowRatio(const std::string &text) {
    PrecisionNumber number;
    // A parse failure returns the parse status, and the ratio is left alone.
    const int parsed = number.setText(text);
    if (parsed < 0)
        return parsed;
    return setFlowRatioValue(number);
}

int Subbasin::setFlowRatioValue(const PrecisionNumber &ratio) {
    if (flowRatio_.text() == ratio.text())
        return 0;
    int result = flowRatio_.assignValidated(ratio);
    if (result < 0)
        result = 0; // an unset ratio is no ratio
    markChanged();
    notifyObserversOfKind<SubbasinObserver>(
        kObserverSubbasin, [&](SubbasinObserver &o) { o.flowRatioChanged(flowRatio_); });
    return result;
}

// Example: a ratio of 0.8 turns outflow 10, missing, 20 into 8, missing, 16. A missing ratio or 1
// changes nothing. A read of -1 or -2 takes its count from the data block; when nothing is there,
// a read below -2 is returned and anything else answers 0.
int Subbasin::applyFlowRatio(double ratio) {
    if (isMissing(ratio) || ratio == 1.0)
        return 0;
    int reload = 1;
    const double *values = nullptr;
    const int read = getOutflow(reload, values);
    const int count = read == -1 || read == -2 ? outflowRecord_.dataBlock().count : read;
    if (count <= 0 || !values)
        return read < -2 ? read : 0;
    std::vector<double> scaled(values, values + count);
    for (double &v : scaled)
        if (!isMissing(v))
            v *= ratio;
    outflowRecord_.timesChanged();
    // The store answers a count, so any result of 0 or more becomes 0, which compute() needs to
    // carry on.
    const int stored = outflowRecord_.store(scaled.data(), count, 1);
    return stored < 0 ? stored : 0;
}

// ---- validation, preparation, compute ----

int Subbasin::validate() {
    // Counts problems rather than stopping, so one pass reports every absent or invalid part; a
    // method's validate adds its own count.
    int errors = 0;
    if (!area().isDefined()) {
        postMessage1("No area defined for subbasin %s", name(), kSeverityError, kMessageList);
        ++errors;
    } else if (area().validate() != 0) {
        postMessage1("Invalid area for subbasin %s", name(), kSeverityError, kMessageList);
        ++errors;
    }
    if (!loss_) {
        postMessage1("No loss rate for %s", name(), kSeverityError, kMessageList);
        ++errors;
    } else {
        errors += loss_->validate();
        // Gridded SCS loss works only with the modified Clark transform; without a transform this
        // check is skipped, as the transform check below reports it.
        if (loss_->type() == GriddedSCSLoss::kCode && transform_ &&
            transform_->type() != kModClarkCode) {
            postMessage2("Gridded SCS Loss cannot be used with %s transform for Subbasin %s",
                         transform_->name(), name(), kSeverityError, kMessageList);
            ++errors;
        }
    }
    // A second loss without parameters is neither validated, initialised nor computed.
    if (secondLoss_ && secondLoss_->hasParameters())
        errors += secondLoss_->validate();
    if (!transform_) {
        postMessage1("No transform for %s", name(), kSeverityError, kMessageList);
        ++errors;
    } else {
        errors += transform_->validate();
    }
    if (!baseflow_) {
        postMessage1("No baseflow for %s", name(), kSeverityError, kMessageList);
        ++errors;
    } else {
        errors += baseflow_->validate();
    }
    return errors;
}

// -1 when any method is absent; the methods are initialised in the order they compute, and the
// first nonzero answer stops the rest.
int Subbasin::prepareCompute(int &startState) {
    if (!loss_ || !transform_ || !baseflow_)
        return -1;
    int result = loss_->initialise(startState);
    if (result == 0 && secondLoss_ && secondLoss_->hasParameters())
        result = secondLoss_->initialise(startState);
    if (result == 0)
        result = transform_->initialise(startState);
    if (result == 0)
        result = baseflow_->initialise(startState);
    return result;
}

int Subbasin::compute() {
    int result = 1;
    // With upstream links the inflow is summed first, and an up-to-date inflow on a clean element
    // answers 1. Without links, a clean element finishes at once.
    if (!upstreamLinks().empty()) {
        result = InflowElement::compute();
        if (result < 0)
            return result;
        if (result == 1 && !isComputeDirty())
            return 1;
    } else if (!isComputeDirty()) {
        computeFinished(1);
        return 1;
    }
    computeStarting();
    // Loss, second loss, transform and baseflow run in that order, and the first nonzero answer is
    // returned as it is, leaving the compute unfinished.
    if (!loss_)
        return -1;
    if (int r = loss_->compute(); r != 0)
        return r;
    if (secondLoss_ && secondLoss_->hasParameters())
        if (int r = secondLoss_->compute(); r != 0)
            return r;
    if (!transform_)
        return -1;
    if (int r = transform_->compute(); r != 0)
        return r;
    if (!baseflow_)
        return -1;
    if (int r = baseflow_->compute(); r != 0)
        return r;
    // Both ratios scale the outflow in turn: a flow ratio of 0.5 and a run ratio of 2 leave it as
    // it was.
    if (flowRatio_.isDefined())
        if (int r = applyFlowRatio(flowRatio_.value()); r != 0)
            return r;
    if (!isMissing(runFlowRatio_))
        if (int r = applyFlowRatio(runFlowRatio_); r != 0)
            return r;
    return finishCompute(0);
}

// Releases the values of the intermediate series: each loss's excess, the transform's direct
// runoff and the baseflow series.
void Subbasin::releaseSpentSeries() {
    for (LossRateMethod *loss : {loss_.get(), secondLoss_.get()})
        if (loss)
            loss->excessRecord().releaseValues();
    if (transform_)
        transform_->directRunoffRecord().releaseValues();
    if (baseflow_)
        baseflow_->baseflowRecord().releaseValues();
}

// ---- windows, units, results ----

void Subbasin::setUnitSystem(int unitSystem) {
    HydrologicElement::setUnitSystem(unitSystem);
    for (LossRateMethod *loss : {loss_.get(), secondLoss_.get()})
        if (loss)
            loss->setUnitSystem(unitSystem);
    if (transform_)
        transform_->setUnitSystem(unitSystem);
    if (baseflow_)
        baseflow_->setUnitSystem(unitSystem);
    // All three change notices follow, so observers hear of the new units and the next compute
    // starts afresh.
    lossRateChanged();
    transformChanged();
    baseflowChanged();
}

void Subbasin::setTimeWindow(const DateTime &start, const DateTime &end) {
    InflowElement::setTimeWindow(start, end);
    for (LossRateMethod *loss : {loss_.get(), secondLoss_.get()})
        if (loss)
            loss->setTimeWindow(start, end);
    if (transform_)
        transform_->setTimeWindow(start, end);
    if (baseflow_)
        baseflow_->setTimeWindow(start, end);
    // Summaries will be reread for the new window.
    setReloadResults(1);
}

void Subbasin::setRunWindow(const DateTime &start, const DateTime &end,
                            const std::string &runName) {
    InflowElement::setRunWindow(start, end, runName);
    for (LossRateMethod *loss : {loss_.get(), secondLoss_.get()})
        if (loss)
            loss->setPathnamesAndWindow(start, end, runName);
    if (transform_)
        transform_->setPathnamesAndWindow(start, end, runName);
    if (baseflow_)
        baseflow_->setPathnamesAndWindow(start, end, runName);
    // The cached excess and loss records are dropped, so the next getExcessRecord or getLossRecord
    // copies the records as the new run named them.
    combinedExcess_.reset();
    combinedLoss_.reset();
}

std::unique_ptr<ElementObserver> Subbasin::createObserver() {
    return std::make_unique<SubbasinObserver>(this);
}

// Only the first loss's excess record is copied and kept until the next run window; null with no
// loss.
TimeSeriesRecord *Subbasin::getExcessRecord() {
    if (!loss_)
        return nullptr;
    if (!combinedExcess_)
        combinedExcess_ = std::make_unique<TimeSeriesRecord>(loss_->excessRecord());
    return combinedExcess_.get();
}

int Subbasin::getVolumeSummary(SubbasinVolumeSummary &summary) {
    const int system = basinUnitSystem();
    const double area = areaInBasinUnits();
    TimeSeriesRecord outflow = outflowRecord_;
    // Works on a local copy of the outflow with its window reset, so the element's own record is
    // untouched.
    outflow.resetWindow();
    FlowSummary flow;
    if (int status = summarizeFlowRecord(outflow, area, system, flow); status != 0)
        return status;
    summary.peakDischarge = flow.peak;
    summary.timeOfPeak = flow.timeOfPeak;
    summary.dischargeVolume = flow.volume;
    summary.dischargeDepth = flow.depth;
    if (!loss_)
        return -1;
    PrecisionNumber precipitation, excess;
    if (int status = loss_->getTotals(precipitation, excess); status != 0)
        return status;
    summary.precipitationDepth = precipitation;
    summary.excessDepth = excess;
    // Loss depth is precipitation minus excess: 50 and 20 give 30.
    summary.lossDepth = precipitation - excess;
    if (!baseflow_)
        return -1;
    PrecisionNumber base, direct, total;
    if (int status = baseflow_->getVolumes(base, direct, total); status != 0)
        return status;
    DepthFactors factors;
    const int factorStatus = depthFactors(area, system, factors);
    // Volumes divide the cubic value by the unit factor and keep 4 significant digits; depths
    // divide by the area volume with the factor's decimals.
    auto volume = [&](const PrecisionNumber &cubic) {
        PrecisionNumber v(cubic.value() / factors.unitFactor, -1);
        v.setSignificantDigits(4);
        return v;
    };
    auto depth = [&](const PrecisionNumber &cubic) {
        return PrecisionNumber(cubic.value() / factors.areaVolume, factors.decimals);
    };
    summary.directRunoffVolume = volume(direct);
    summary.baseflowVolume = volume(base);
    // Volumes are filled even when the factors fail; depths and the stage are not, and results
    // stay marked for reload.
    if (factorStatus != 0)
        return factorStatus;
    summary.directRunoffDepth = depth(direct);
    summary.baseflowDepth = depth(base);
    summary.stageAtPeak = PrecisionNumber();
    setReloadResults(0);
    return 0;
}

namespace {

// A record's whole window in the basin's units (or as stored, for system 0).
void readColumn(TimeSeriesRecord record, int system, PrecisionNumberArray &values,
                DateTime &first) {
    // The record comes by value, so its time recount and retrieval leave the caller's record
    // alone; a retrieval status of -3 or below empties the column.
    record.timesChanged();
    first = record.startTime();
    if (record.retrieveNumbers(values, system) <= -3)
        values.setSize(0);
}

// The column laid on the outflow rows: rows before the series starts are unset.
void alignColumn(PrecisionNumberArray &series, const DateTime &seriesStart,
                 const DateTime &outflowStart, int interval, int rows, PrecisionNumberArray &column) {
    column.setSize(0);
    if (interval <= 0 || !seriesStart.isDefined() || !outflowStart.isDefined())
        return;
    // k is the series start's offset from the outflow start in whole intervals: a difference of
    // 120 with an interval of 60 gives k = 2, so rows 0 and 1 stay unset and row 2 takes the
    // series' first value; rows and series length both bound the copy.
    const long long k = static_cast<long long>((seriesStart - outflowStart).units()) / interval;
    if (k <= 0)
        return;
    column.setSize(rows);
    for (int i = static_cast<int>(k), j = 0; i < rows && j < series.count(); ++i, ++j)
        column.at(i) = series.at(j);
}

} // namespace

int Subbasin::getSeriesTable(SubbasinSeriesTable &table) {
    // Resetting first means a failed call leaves an empty table, not the last one.
    table = SubbasinSeriesTable();
    if (!isComputed() || !loss_ || !baseflow_)
        return -1;
    const int system = basinUnitSystem();
    TimeSeriesRecord outflow = outflowRecord_;
    outflow.timesChanged();
    const int read = outflow.retrieveNumbersWithTimes(table.times, table.outflow, system);
    // Row count is the retrieval's answer when positive, else however many outflow values arrived.
    table.rows = read > 0 ? read : table.outflow.count();
    const DateTime outflowStart = outflow.startTime();
    const int interval = outflow.interval();

    // Depth columns show 2 decimals in English units and 1 otherwise.
    const int depthDecimals = system == kUnitSystemEnglish ? 2 : 1;
    struct Depth {
        TimeSeriesRecord *record;
        int unitSystem;
        PrecisionNumberArray *column;
    } depths[] = {{&loss_->precipitationRecord(), system, &table.precipitation},
                  {getLossRecord(), kUnitSystemNone, &table.loss},
                  {getExcessRecord(), system, &table.excess}};
    for (const Depth &d : depths) {
        PrecisionNumberArray series;
        DateTime first(kGranularityMinute);
        readColumn(*d.record, d.unitSystem, series, first);
        alignColumn(series, first, outflowStart, interval, table.rows, *d.column);
        for (int i = 0; i < d.column->count(); ++i)
            if (d.column->at(i).isDefined())
                d.column->at(i).setDecimals(depthDecimals);
        // A first value of 0 is the start of the series, not a measured depth.
        if (d.column->count() > 0 && d.column->at(0).isDefined() && d.column->at(0).value() == 0.0)
            d.column->at(0) = PrecisionNumber();
    }

    DateTime ignored(kGranularityMinute);
    // Direct runoff and baseflow are not aligned to the outflow rows; their start times are not
    // used.
    readColumn(baseflow_->directRunoffRecord(), system, table.directRunoff, ignored);
    readColumn(baseflow_->baseflowRecord(), system, table.baseflow, ignored);
    // Outflow keeps 5 significant digits, and its largest decimal count is used for every other
    // flow column, observed and residual included.
    table.outflow.setSignificantDigits(5);
    const int flowDecimals = table.outflow.maxDecimals();
    table.directRunoff.setDecimals(flowDecimals);
    table.baseflow.setDecimals(flowDecimals);

    std::vector<double> observed;
    if (getObservedFlows(observed) > 0) {
        // The computed outflow goes into a plain vector and the observed flows are padded with
        // missing values to the same length, so flowResiduals sees two arrays of rows entries; a
        // missing observed value or residual leaves its cell unset.
        std::vector<double> computed(static_cast<std::size_t>(table.rows), kMissingValue);
        for (int i = 0; i < table.rows; ++i)
            computed[static_cast<std::size_t>(i)] = table.outflow.at(i).value();
        observed.resize(computed.size(), kMissingValue);
        const std::vector<double> residuals =
            flowResiduals(computed.data(), observed.data(), table.rows);
        table.observed = 1;
        table.observedFlow.setSize(table.rows);
        table.residuals.setSize(table.rows);
        for (int i = 0; i < table.rows; ++i) {
            const auto at = static_cast<std::size_t>(i);
            if (!isMissing(observed[at]))
                table.observedFlow.at(i).set(observed[at], flowDecimals);
            if (!isMissing(residuals[at]))
                table.residuals.at(i).set(residuals[at], flowDecimals);
        }
    }
    return 0;
}

// A copy of the first loss's precipitation-loss series, kept until the next run window; null with
// no loss.
TimeSeriesRecord *Subbasin::getLossRecord() {
    if (!loss_)
        return nullptr;
    if (!combinedLoss_)
        combinedLoss_ = std::make_unique<TimeSeriesRecord>(loss_->precipLossSeries());
    return combinedLoss_.get();
}

// Only the methods' pathnames are set here; the base class's inflow record is not touched.
void Subbasin::initInflowRecord() {
    for (LossRateMethod *loss : {loss_.get(), secondLoss_.get()})
        if (loss)
            loss->setPathnames();
    if (transform_)
        transform_->setPathnames();
    if (baseflow_)
        baseflow_->setPathnames();
}

void Subbasin::setReloadResults(int flag) {
    // A flag of 0 reaches only the base class; a nonzero flag also marks the losses' totals and
    // the baseflow volumes stale.
    HydrologicElement::setReloadResults(flag);
    if (flag == 0)
        return;
    for (LossRateMethod *loss : {loss_.get(), secondLoss_.get()})
        if (loss)
            loss->setTotalsStale(flag);
    if (baseflow_)
        baseflow_->setVolumesStale(flag);
}

// After clearing, each method's window is reset and results are marked for reload.
void Subbasin::clearResults() {
    HydrologicElement::clearResults();
    for (LossRateMethod *loss : {loss_.get(), secondLoss_.get()})
        if (loss)
            loss->resetTimeWindow();
    if (transform_)
        transform_->resetRunoffWindow();
    if (baseflow_)
        baseflow_->resetTimeWindow();
    setReloadResults(1);
}

// Another kind answers 0 without copying. The methods' parameters are copied only where both
// subbasins have that method; method types are not changed, and the run ratio is not copied.
int Subbasin::copyFrom(HydrologicElement &other) {
    if (other.kind() != kind())
        return 0;
    auto &source = static_cast<Subbasin &>(other);
    copyHydrologicValues(other);
    flowRatio_.copyFrom(source.flowRatio_);
    if (loss_ && source.loss_) {
        loss_->copyParameters(*source.loss_);
        lossRateChanged();
    }
    if (secondLoss_ && source.secondLoss_) {
        secondLoss_->copyParameters(*source.secondLoss_);
        lossRateChanged();
    }
    if (transform_ && source.transform_) {
        transform_->copyParameters(*source.transform_);
        transformChanged();
    }
    if (baseflow_ && source.baseflow_) {
        baseflow_->copyParameters(*source.baseflow_);
        baseflowChanged();
    }
    return 0;
}

// ---- file and state lines ----

void Subbasin::write(std::ostream &out) {
    HydrologicElement::write(out);
    if (loss_)
        loss_->writeParameters(out);
    // The second loss is written only with a kinematic-wave transform.
    if (secondLoss_ && getTransformType() == kKinematicWaveCode)
        secondLoss_->writeParameters(out);
    if (transform_) {
        out << '\n';
        transform_->writeParameters(out);
    }
    if (baseflow_)
        baseflow_->writeParameters(out);
    if (flowRatio_.isDefined())
        out << "     Flow Ratio: " << flowRatio_ << '\n';
    setModelDirty(0);
}

void Subbasin::readMethodKeys(KeywordList &lines) {
    // Indexed so that each method's readKeys can take its own keys from the same list while this
    // loop runs; the used flags stop a line being taken twice.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        KeywordLine &line = lines[i];
        if (line.used)
            continue;
        if (line.key == "lossrate" || line.key == "lossrate1" || line.key == "lossrate2") {
            line.used = 1;
            const int code = lossKindFromKeyword(line.value);
            // lossrate2 makes the second loss except for codes 207 and 209, which go to the first
            // loss; lossrate and lossrate1 always set the first.
            const bool second = line.key == "lossrate2" && code != 207 && code != 209;
            LossRateMethod *loss =
                second ? setSecondLossRateMethod(code) : setLossRateMethod(code);
            if (loss)
                loss->readKeys(lines);
        } else if (line.key == "transform") {
            line.used = 1;
            // When no transform results, as for modified Clark on a plain subbasin, its keys are
            // left unused.
            if (TransformMethod *t = setTransformMethod(transformKindFromKeyword(line.value)))
                t->readKeys(lines);
        } else if (line.key == "baseflow") {
            line.used = 1;
            if (BaseflowMethod *b = setBaseflowMethod(baseflowKindFromKeyword(line.value)))
                b->readKeys(lines);
        } else if (line.key == "flowratio") {
            line.used = 1;
            setFlowRatio(line.value);
        }
    }
}

// The methods' state follows the base class's in the order loss, second loss, transform, baseflow,
// closed by "End:", which readState stops at.
void Subbasin::writeState(std::ostream &out) {
    HydrologicElement::writeState(out);
    if (loss_)
        loss_->saveState(out);
    if (secondLoss_)
        secondLoss_->saveState(out);
    if (transform_)
        transform_->saveState(out);
    if (baseflow_)
        baseflow_->saveState(out);
    out << "End:\n";
}

// Reads lines up to "End:" or the end of the stream; a line whose first word matches no part, or
// names a method the subbasin lacks, is skipped. The first negative answer is kept and returned,
// while later lines are still loaded.
int Subbasin::readState(std::istream &in) {
    int result = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "End:")
            break;
        // A subbasin with two losses numbers their lines "LossRate 1:" and "LossRate 2:".
        LossRateMethod *loss = nullptr;
        if (first == "LossRate:") {
            loss = loss_.get();
        } else if (first == "LossRate") {
            std::string number;
            words >> number;
            // "LossRate 3:" or a number with no matching loss skips the line.
            loss = number == "1:" ? loss_.get() : number == "2:" ? secondLoss_.get() : nullptr;
            if (!loss)
                continue;
        }
        std::string rest;
        std::getline(words, rest);
        StateTokens tokens(rest);
        int answer = 0;
        if (loss)
            answer = loss->loadState(tokens);
        else if (first == "Transform:" && transform_)
            answer = transform_->loadState(tokens);
        else if (first == "Baseflow:" && baseflow_)
            answer = baseflow_->loadState(tokens);
        if (answer < 0 && result == 0)
            result = answer;
    }
    return result;
}

} // namespace tal
