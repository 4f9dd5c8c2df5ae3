// Source: a constant flow or a flow gage's record, scaled by the flow ratios.
#include "tal/basin/Source.h"

#include "tal/basin/CurrentProject.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/ParameterValue.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/RecordSupport.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/UnitValue.h"

namespace tal {

namespace {
// The parameter code handed to constantValue_, beside the basin model kind.
constexpr int kFlowCode = 41;
} // namespace

// The constant and flow ratio are parameter values of the basin model kind; runFlowRatio_ starts
// missing, so ratioFactor ignores it until setRunFlowRatio sets one.
Source::Source(const std::string &name, double canvasX, double canvasY, double fromCanvasX,
               double fromCanvasY)
    : HydrologicElement(name, canvasX, canvasY, fromCanvasX, fromCanvasY),
      constantValue_(kFlowCode, kBasinModelKind), flowRatio_(kFlowRatioParameter, kBasinModelKind),
      runFlowRatio_(kMissingValue) {
    initOutflowRecord();
}

Source::Source(const Source &other)
    : HydrologicElement(other), method_(other.method_), constantValue_(other.constantValue_),
      flowRatio_(other.flowRatio_), runFlowRatio_(other.runFlowRatio_),
      flowGageName_(other.flowGageName_) {
    // Sets the outflow record's parts B and C from this element's name.
    initOutflowRecord();
}

int Source::kind() const {
    return kElementSource;
}

// Refuses every upstream candidate: a source only starts a branch.
int Source::canAddUpstream(HydrologicElement *) {
    return 0;
}

// Nothing to prepare, and writeState below writes nothing.
int Source::prepareCompute(int &) {
    return 0;
}

void Source::writeState(std::ostream &) {}

std::unique_ptr<ElementObserver> Source::createObserver() {
    return std::make_unique<SourceObserver>(this);
}

void Source::initOutflowRecord() {
    outflowRecord_.setPartB(name());
    outflowRecord_.setPartC(kFlowName);
}

// Sets all three flags so that the next compute() does the work instead of answering 1.
void Source::markChanged() {
    setModelDirty(1);
    setComputeDirty(1);
    setComputed(0);
}

// ---- setters ----

int Source::setConstantValue(const std::string &text) {
    PrecisionNumber number;
    const int parsed = number.setText(text);
    if (parsed == -1)
        return -1;
    return setConstantValue(number);
}

int Source::setConstantValue(const PrecisionNumber &value) {
    // An unchanged text returns 0 with no dirty flags and no notice.
    if (constantValue_.text() == value.text())
        return 0;
    const int result = constantValue_.assignValidated(value);
    // An invalid constant is kept for the user to correct; it does not turn the source into a
    // gage source behind the user's back.
    if (result == 0)
        method_ = kMethodConstant;
    markChanged();
    // Observers get the method as a number with 0 decimals; they are told even when an invalid
    // value left the method unchanged.
    const PrecisionNumber method(static_cast<double>(method_), 0);
    notifyObserversOfKind<SourceObserver>(kObserverSource,
                                          [&](SourceObserver &o) { o.methodChanged(method); });
    return result;
}

// Changes only the field: no dirty flags and no notice, unlike the other setters.
void Source::setMethod(int method) {
    if (method != method_)
        method_ = method;
}

int Source::setFlowRatio(const std::string &text) {
    PrecisionNumber number;
    if (number.setText(text) == -1)
        return -1;
    return setFlowRatio(number);
}

int Source::setFlowRatio(const PrecisionNumber &ratio) {
    if (flowRatio_.text() == ratio.text())
        return 0;
    // The validation result is returned, and the element is marked changed and observers told
    // whatever it is.
    const int result = flowRatio_.assignValidated(ratio);
    markChanged();
    notifyObserversOfKind<SourceObserver>(kObserverSource,
                                          [&](SourceObserver &o) { o.flowRatioChanged(flowRatio_); });
    return result;
}

void Source::setRunFlowRatio(double ratio) {
    runFlowRatio_ = ratio;
}

void Source::clearFlowRatio() {
    // A default PrecisionNumber is the unset ratio; if the ratio is already unset and the texts
    // match, nothing happens.
    setFlowRatio(PrecisionNumber());
}

int Source::setFlowGage(const std::string &name) {
    if (name == flowGageName_)
        return 0;
    // An unknown gage returns -1 before the name is stored, so the old gage stays.
    if (!findCurrentFlowGage(name))
        return -1;
    flowGageName_ = name;
    markChanged();
    return 0;
}

void Source::setUnitSystem(int unitSystem) {
    // The constant value is told the new system before the base class handles the element.
    constantValue_.setUnitSystem(unitSystem);
    HydrologicElement::setUnitSystem(unitSystem);
}

void Source::setTimeWindow(const DateTime &start, const DateTime &end) {
    HydrologicElement::setTimeWindow(start, end);
    outflowRecord_.setStartTime(start);
    outflowRecord_.setEndTime(end);
    // Recounts the record's times for the new window, which computeConstant and readGageFlows take
    // as their value count.
    outflowRecord_.timesChanged();
}

void Source::setRunWindow(const DateTime &start, const DateTime &end,
                          const std::string &runName) {
    HydrologicElement::setRunWindow(start, end, runName);
    outflowRecord_.setPartB(name());
    outflowRecord_.setPartC(kFlowName);
    outflowRecord_.setPartF(runName);
    // Ends by setting the record's window through setTimeWindow, which repeats the base class's
    // time-window step.
    setTimeWindow(start, end);
}

int Source::copyFrom(HydrologicElement &other) {
    if (other.kind() != kElementSource)
        return -1;
    // The kind check above is what this static_cast relies on. The method, constant and ratio are
    // copied; the gage name and run ratio are not.
    auto &source = static_cast<Source &>(other);
    copyHydrologicValues(other);
    method_ = source.method_;
    constantValue_.copyFrom(source.constantValue_);
    flowRatio_.copyFrom(source.flowRatio_);
    return 0;
}

void Source::write(std::ostream &out) {
    HydrologicElement::write(out);
    out << '\n';
    setModelDirty(0);
    // The constant is written unless the method is the gage method, and the gage name whenever one
    // is set, so a constant source can still carry a gage line.
    if (method_ != kMethodGage && constantValue_.isDefined())
        out << "     Constant Value: " << constantValue_ << '\n';
    if (flowRatio_.isDefined())
        out << "     Flow Ratio: " << flowRatio_ << '\n';
    if (!flowGageName_.empty())
        out << "     Flow Gage: " << flowGageName_ << '\n';
}

// ---- validation and compute ----

int Source::validate() {
    // At most one problem is reported: the constant method checks the value, and any other method
    // needs a gage name that names an existing flow gage. Returns 1 with one error message, else
    // 0.
    const char *problem = nullptr;
    if (method_ == kMethodConstant) {
        if (!constantValue_.isDefined())
            problem = "No constant value is defined for source %s";
        else if (constantValue_.validate() != 0)
            problem = "Invalid constant value for source %s";
    } else if (flowGageName_.empty()) {
        problem = "Discharge gage is not set for source %s";
    } else if (!findCurrentFlowGage(flowGageName_)) {
        problem = "Discharge gage does not exist for source %s";
    }
    if (!problem)
        return 0;
    postMessage1(problem, name(), kSeverityError, kMessageList);
    return 1;
}

double Source::ratioFactor() const {
    double factor = 1.0;
    // Example: flow ratio 0.5 and run ratio 2 give 0.5 × 2 = 1.0; with the run ratio missing the
    // factor is 0.5; unset ratios leave 1.0.
    if (flowRatio_.isDefined() && flowRatio_.value() != 1.0)
        factor *= flowRatio_.value();
    if (!isMissing(runFlowRatio_) && runFlowRatio_ != 1.0)
        factor *= runFlowRatio_;
    return factor;
}

int Source::compute() {
    // An element that is not compute-dirty finishes at once and answers 1, up to date.
    if (isComputeDirty() == 0) {
        computeFinished(1);
        return 1;
    }
    computeStarting();
    nameOutflowRecord();
    // Only kMethodConstant computes a constant; every other method value reads the gage.
    const int result = method_ == kMethodConstant ? computeConstant() : computeFromGage();
    if (result < 0)
        return result;
    return finishCompute(result);
}

namespace {
// A store answers the count written; the compute answers 0 for success, so that the elements
// downstream see a fresh result (a count of 1 or more would read as "up to date").
int storeStatus(int stored) {
    // Example: a store of 24 values answers 24 and the compute sees 0; a store answering -3 passes
    // -3 through.
    return stored < 0 ? stored : 0;
}
} // namespace

int Source::computeConstant() {
    // Example: a constant of 100 in basin units with a factor of 0.5 over 24 times stores 24
    // values of 50.
    const double v = constantValue_.valueIn(basinUnitSystem()).value() * ratioFactor();
    const int n = outflowRecord_.timeCount();
    // The max keeps a negative time count from reaching the vector size.
    const std::vector<double> values(static_cast<std::size_t>(std::max(n, 0)), v);
    return storeStatus(outflowRecord_.store(values.data(), n, 1));
}

int Source::readGageFlows(FlowGage &gage, std::vector<double> &values) {
    // A local record object, so narrowing its window to the source's leaves the gage's own record
    // untouched.
    TimeSeriesRecord record = gage.seriesRecord();
    record.setStartTime(outflowRecord_.startTime());
    record.setEndTime(outflowRecord_.endTime());
    record.timesChanged();
    const int kind = record.recordKind();
    const int n = outflowRecord_.timeCount();
    int step = outflowRecord_.interval();
    // Regular data at the source's own interval is read as one block; regular data at another
    // interval and irregular data are sampled time by time below.
    if (kind == QorDataManager::kKindRegular && record.interval() == step) {
        const double *data = nullptr;
        const int status = record.retrieve(data, basinUnitSystem());
        // A status below -1 or no data is a failure; -1 means the count comes from the data block,
        // and any other status is itself the count.
        if (status < -1 || !data) {
            postMessage2("Cannot retrieve flow data for %s\n     Data set name: %s", name(),
                         gage.pathname(), kSeverityError, kMessageList);
            return -1;
        }
        const int count = status == -1 ? record.dataBlock().count : status;
        values.assign(static_cast<std::size_t>(std::max(n, 0)), kMissingValue);
        // At most n values are copied: a gage with 10 values against 24 times leaves 14 missing,
        // which computeFromGage turns into zero with a warning.
        for (int i = 0; i < std::min(count, n); ++i)
            values[static_cast<std::size_t>(i)] = data[i];
        return 0;
    }
    if (kind != QorDataManager::kKindRegular && kind != QorDataManager::kKindIrregular) {
        postMessage1("Unknown gage data type for source %s", name(), kSeverityError,
                     kMessageList);
        return -1;
    }
    // Instantaneous flows at the source's own times: the gage's value at each of them.
    values.assign(static_cast<std::size_t>(std::max(n, 0)), kMissingValue);
    for (int i = 0; i < n; ++i) {
        int status = 0;
        values[static_cast<std::size_t>(i)] =
            record.valueAt(plusMinutes(outflowRecord_.startTime(),
                                       static_cast<std::int64_t>(i) * step),
                           status);
    }
    const int gageSystem = record.unitSystem();
    // Only this sampled path converts units; the block read above asks retrieve for the basin
    // system. A gage system of 0 is left as stored, and missing values are not scaled.
    if (gageSystem != 0 && gageSystem != basinUnitSystem()) {
        const double factor = basinUnitSystem() == kUnitSystemMetric
                                  ? unitKindFactor(kFlowUnitKind)
                                  : 1.0 / unitKindFactor(kFlowUnitKind);
        for (double &v : values)
            if (!isMissing(v))
                v *= factor;
    }
    return 0;
}

int Source::computeFromGage() {
    // With an empty gage name the error names an unknown method, as the method is not constant and
    // no gage is set.
    if (flowGageName_.empty()) {
        postMessage1("Unknown method for source %s", name(), kSeverityError, kMessageList);
        return -1;
    }
    FlowGage *gage = findCurrentFlowGage(flowGageName_);
    if (!gage) {
        postMessage2("Cannot retrieve flow gage data %s for source %s", flowGageName_, name(),
                     kSeverityError, kMessageList);
        return -1;
    }
    std::vector<double> values;
    if (readGageFlows(*gage, values) != 0)
        return -1;
    bool warned = false;
    const double factor = ratioFactor();
    for (double &v : values) {
        if (isMissing(v)) {
            // The warning is posted once per compute, however many values are missing.
            if (!warned)
                postMessage2("Missing inflow data for source %s set to zero\n     Data set "
                             "name: %s",
                             name(), gage->pathname(), kSeverityWarning, kMessageList);
            warned = true;
            v = 0.0;
        }
        // Zeroed values are scaled too, which leaves them zero.
        v *= factor;
    }
    // values holds exactly timeCount entries, so the whole window is stored.
    return storeStatus(
        outflowRecord_.store(values.data(), static_cast<int>(values.size()), 1));
}

} // namespace tal
