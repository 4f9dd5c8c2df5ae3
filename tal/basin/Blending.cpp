// Blending of an element's computed outflow with its observed flow.
#include "tal/basin/Blending.h"

#include "tal/basin/HydrologicElement.h"
#include "tal/core/Messages.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/UnitValue.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tal {

namespace {

constexpr int kPercentMissingCode = 74;
constexpr int kTimeSpanCode = 75;

// Cubic feet per second to cubic metres per second.
double cfsToCms() {
    return unitKindFactor(kFlowUnitKind);
}

// True when the value's own validate() reports 0, that is, the number lies within the limits its
// parameter code sets. Callers test isDefined() first, so an empty value never gets here.
bool inLimits(const ParameterValue &value) {
    return value.validate() == 0;
}

} // namespace

// Labels the outflow record and the private simulated record with the element name and different
// part C names. This keeps the blended flow and the untouched computed flow as two separate series
// of one element.
Blending::Blending(HydrologicElement *element, TimeSeriesRecord *outflow)
    : element_(element), outflow_(outflow), taperDuration_(kTimeSpanCode, kBasinModelKind, 0.0),
      percentMissing_(kPercentMissingCode, kBasinModelKind, 0.0),
      maximumTimeSpan_(kTimeSpanCode, kBasinModelKind, 1440.0) {
    outflow_->setPartB(element_->name());
    outflow_->setPartC(kFlowName);
    simulated_.setPartB(element_->name());
    simulated_.setPartC(kFlowSimName);
}

// Only the simulated record is renamed here. The outflow record is relabelled later, by
// setRunWindow or blend.
Blending::Blending(HydrologicElement *element, TimeSeriesRecord *outflow, const Blending &other)
    : element_(element), outflow_(outflow), method_(other.method_),
      taperDuration_(other.taperDuration_), percentMissing_(other.percentMissing_),
      maximumTimeSpan_(other.maximumTimeSpan_), simulated_(other.simulated_) {
    simulated_.setPartB(element_->name());
}

// Reverses methodFromText for the three known codes. Any other code gives "Unknown", which
// methodFromText would read back as kNone.
std::string Blending::methodName(int code) {
    switch (code) {
    case kNone:
        return "None";
    case kStep:
        return "Step";
    case kLinearTaper:
        return "Linear Taper";
    default:
        return "Unknown";
    }
}

// Matching ignores case, so "STEP" and "Linear Taper" are accepted. Any other text, including
// empty text, maps to kNone and turns blending off without a message.
int Blending::methodFromText(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (text == "step")
        return kStep;
    if (text == "linear taper")
        return kLinearTaper;
    return kNone;
}

// Setting all three flags makes the next run compute the element again, and so blend again.
void Blending::markElementChanged() {
    element_->setModelDirty(1);
    element_->setComputeDirty(1);
    element_->setComputed(0);
}

// Always returns 0. Text that maps to the current method leaves the element unmarked.
int Blending::setMethod(const std::string &text) {
    const int code = methodFromText(text);
    if (code != method_) {
        method_ = code;
        markElementChanged();
    }
    return 0;
}

// Identical text returns 0 with no validation. Any other text marks the element changed whatever
// validation reports, and that report is returned.
int Blending::setValue(ParameterValue &value, const std::string &text) {
    if (value.text() == text)
        return 0;
    const int result = value.setTextValidated(text);
    markElementChanged();
    return result;
}

int Blending::setTaperDuration(const std::string &text) {
    return setValue(taperDuration_, text);
}
int Blending::setPercentMissingFlow(const std::string &text) {
    return setValue(percentMissing_, text);
}
int Blending::setMaximumTimeSpan(const std::string &text) {
    return setValue(maximumTimeSpan_, text);
}

// Both records get the run name as part F and the new window. Part C is set again after the loop
// so that each record keeps its own name.
void Blending::setRunWindow(const DateTime &start, const DateTime &end,
                            const std::string &runName) {
    for (TimeSeriesRecord *record : {outflow_, &simulated_}) {
        record->setPartB(element_->name());
        record->setPartF(runName);
        record->setStartTime(start);
        record->setEndTime(end);
        record->timesChanged();
    }
    outflow_->setPartC(kFlowName);
    simulated_.setPartC(kFlowSimName);
}

// Only a linear taper needs a duration, so Step and None always pass. blend() reads a 1 as a skip,
// not a failure.
int Blending::validate() {
    if (method_ != kLinearTaper)
        return 0;
    if (!taperDuration_.isDefined()) {
        postMessage1("Taper duration is not set for blending at element %s\n     No blending "
                     "performed",
                     element_->name(), kSeverityWarning, kMessageList);
        return 1;
    }
    if (!inLimits(taperDuration_)) {
        postMessage1("Invalid taper duration for blending at element %s", element_->name(),
                     kSeverityError, kMessageList);
        return 1;
    }
    return 0;
}

// last is the index of the last non-missing observation, or -1. The checks run in the order shown,
// and the first one that fails posts its warning and returns 1.
int Blending::checkObservations(const std::vector<double> &observed, int last) {
    const std::string &name = element_->name();
    auto skip = [&](const char *format) {
        postMessage1(format, name, kSeverityWarning, kMessageList);
        return 1;
    };
    if (!percentMissing_.isDefined())
        return skip("Percent missing flow allowed is not set for blending at element %s; No "
                    "blending performed");
    if (!inLimits(percentMissing_))
        return skip("Invalid percent missing flow allowed for blending at element %s; No "
                    "blending performed");
    if (percentMissing_.value() > 50.0)
        return skip("Percent missing flow allowed for blending is greater than 50% at element "
                    "%s; No blending performed");
    if (!maximumTimeSpan_.isDefined())
        return skip("Maximum time span is not set for blending at element %s; No blending "
                    "performed");
    if (!inLimits(maximumTimeSpan_))
        return skip("Invalid maximum time span for blending at element %s; No blending "
                    "performed");
    // With last at 0 or -1 there is no stretch before the last observation to measure. For -1,
    // blend() then reports that there are no valid flows.
    if (last <= 0)
        return 0; // nothing stands before the last observation
    int missing = 0;
    for (int i = 0; i < last; ++i)
        if (isMissing(observed[static_cast<std::size_t>(i)]))
            ++missing;
    // gap counts only the missing values directly before last, while missing counts every missing
    // value before it. Example: observed [5, M, M, 7, M] gives last 3, missing 2 and gap 2. With
    // an interval of 60, the gap spans 120; the percentage is 2*100/3 = 66.7, which is above the
    // 50 allowed at most, so the blend is skipped.
    int gap = 0;
    for (int i = last - 1; i >= 0 && isMissing(observed[static_cast<std::size_t>(i)]); --i)
        ++gap;
    if (static_cast<double>(gap) * TimeSeriesBase::defaultInterval() > maximumTimeSpan_.value())
        return skip("Maximum time span for blending exceeded at element %s; No blending "
                    "performed");
    if (missing * 100.0 / last > percentMissing_.value())
        return skip("Maximum percent missing observed flow exceeded at element %s; No blending "
                    "performed");
    return 0;
}

// A zero SI difference posts nothing. The ratio uses the basin-unit values. A zero observed flow,
// or a ratio outside 0.5 to 2, gives a warning; otherwise a note is posted. Example: computed 30
// and observed 10 give a ratio of 3, so a warning.
void Blending::postStartDifference(double computed, double observed, double siDifference) {
    if (siDifference == 0.0)
        return;
    const bool ratioFormed = observed != 0.0;
    const double ratio = ratioFormed ? computed / observed : 0.0;
    const bool large = !ratioFormed || ratio > 2.0 || ratio < 0.5;
    const std::string unit = basinUnitSystem() == kUnitSystemEnglish ? "cfs" : "cms";
    std::string text = formatMessage(
        large ? "Large difference between simulated and observed flow at start of blending at "
                "element %s"
              : "Difference between simulated and observed flow at start of blending at "
                "element %s",
        {element_->name()});
    text += formatMessage("\n     Observed flow = %6.2f %s,  Simulated flow = %6.2f %s",
                          {observed, unit, computed, unit});
    postMessage(text, large ? kSeverityWarning : kSeverityNote, kMessageList);
}

// blended_ is held in SI units, so in an English basin each non-missing value is divided back to
// cfs. computed is stored as it came. The simulated record takes the outflow's window first, and a
// failed simulated store stops before the outflow is stored.
int Blending::storeResults(const std::vector<double> &computed) {
    const bool english = basinUnitSystem() == kUnitSystemEnglish;
    if (english)
        for (double &v : blended_)
            if (!isMissing(v))
                v /= cfsToCms();
    const int n = static_cast<int>(computed.size());
    simulated_.setStartTime(outflow_->startTime());
    simulated_.setEndTime(outflow_->endTime());
    simulated_.timesChanged();
    const int simStored = simulated_.store(computed.data(), n, 1);
    if (simStored < 0)
        return simStored;
    outflow_->timesChanged();
    const int stored = outflow_->store(blended_.data(), n, 1);
    return stored < 0 ? stored : 0;
}

// d is computed minus observed at last, in SI units. A negative d raises the later values. Missing
// values are left alone, and lowered values stop at 0.
void Blending::carryDifference(double d, int last) {
    const int n = static_cast<int>(blended_.size());
    auto lower = [&](int i, double amount) {
        double &v = blended_[static_cast<std::size_t>(i)];
        if (isMissing(v))
            return;
        v = std::max(0.0, v - amount);
    };
    if (d == 0.0)
        return;
    // Step: every value after last is lowered by the full difference.
    if (method_ == kStep) {
        for (int i = last + 1; i < n; ++i)
            lower(i, d);
        return;
    }
    // validate() has made sure that the taper duration is set and within 0 to 30000 minutes.
    const double taper = taperDuration_.value();
    const long long whole = static_cast<long long>(taper);
    const long long dt = TimeSeriesBase::defaultInterval();
    // A zero interval or a zero taper carries nothing.
    if (dt <= 0 || taper <= 0.0)
        return;
    // The value k intervals after last is lowered by (1 - k*dt/taper)*d while k*dt is below the
    // whole taper. Example: taper 180, dt 60 and d 6 give lowerings of 4 at k=1 and 2 at k=2, and
    // the loop stops at k=3 because 180 is not below 180.
    for (int k = 1; last + k < n && k * dt < whole; ++k)
        lower(last + k, (1.0 - static_cast<double>(k * dt) / taper) * d);
}

// The steps run in this order: validate, label the records, fetch the computed outflow and the
// observed flow, compare counts, find the last observation, check it, build blended_, carry the
// difference, and store.
int Blending::blend() {
    if (method_ == kNone)
        return 0;
    if (validate() != 0)
        return 0;
    const std::string &name = element_->name();
    for (TimeSeriesRecord *record : {outflow_, &simulated_}) {
        record->setPartB(name);
        record->setUnitSystem(basinUnitSystem());
        record->timesChanged();
    }
    outflow_->setPartC(kFlowName);
    simulated_.setPartC(kFlowSimName);
    blended_.clear();

    // reload 1 asks getOutflow for fresh values. Counts of -1 and -2 are still used, with the
    // length taken from the outflow record's data block. Anything below -2 is returned as a
    // failure.
    int reload = 1;
    const double *values = nullptr;
    const int n = element_->getOutflow(reload, values);
    if (n < -2)
        return n;
    std::vector<double> computed;
    if (n > 0)
        computed.assign(values, values + n);
    else if (n == -1 || n == -2)
        computed.assign(values, values + element_->outflowRecord().dataBlock().count);

    std::vector<double> observed;
    if (element_->getObservedFlows(observed) <= 0) {
        // A gage named but not read is not "no observed data": the blended hydrograph the
        // run asked for would silently be the simulated one.
        if (element_->hasObservedGage()) {
            postMessage2("Cannot blend to observed hydrograph at element %s: the observed flow "
                         "of gage %s cannot be read",
                         name, element_->observedGageName(), kSeverityError, kMessageList);
            return -1;
        }
        postMessage1("Cannot blend to observed hydrograph.  There is no observed data for "
                     "element %s",
                     name, kSeverityNote, kMessageList);
        return 0;
    }
    if (observed.size() != computed.size()) {
        postMessage1("Number of observed values does not match number of simulated values at "
                     "element %s",
                     name, kSeverityError, kMessageList);
        return -1;
    }
    int last = -1;
    for (int i = static_cast<int>(observed.size()) - 1; i >= 0; --i)
        if (!isMissing(observed[static_cast<std::size_t>(i)])) {
            last = i;
            break;
        }
    // The failed check has already posted its warning. Nothing is stored, so the outflow record
    // keeps what it held.
    if (checkObservations(observed, last) != 0)
        return 0;

    // Observed values are used where present and computed values elsewhere. Both are scaled to SI,
    // and missing values are kept as missing rather than scaled.
    const double toSi = basinUnitSystem() == kUnitSystemEnglish ? cfsToCms() : 1.0;
    auto si = [&](double v) { return isMissing(v) ? v : v * toSi; };
    blended_.resize(computed.size());
    for (std::size_t i = 0; i < computed.size(); ++i)
        blended_[i] = isMissing(observed[i]) ? si(computed[i]) : si(observed[i]);

    // With no observation at all, the blended series equals the computed one and is still stored.
    if (last < 0) {
        postMessage1("No valid observed flows for blending at element %s; No blending performed",
                     name, kSeverityWarning, kMessageList);
        return storeResults(computed);
    }
    const auto at = static_cast<std::size_t>(last);
    // A missing computed value at last gives a zero difference, so nothing is carried and no start
    // message is posted.
    const double d = isMissing(computed[at]) ? 0.0 : si(computed[at]) - si(observed[at]);
    postStartDifference(computed[at], observed[at], d);
    carryDifference(d, last);
    return storeResults(computed);
}

} // namespace tal

namespace tal {

// The method line is always written. Each value line is written only when that value is defined.
void Blending::write(std::ostream &out) const {
    out << '\n';
    out << "     Blend Method: " << methodName(method_) << '\n';
    if (taperDuration_.isDefined())
        out << "     Blend Taper Duration: " << taperDuration_ << '\n';
    if (percentMissing_.isDefined())
        out << "     Blend Percent Missing Flow: " << percentMissing_ << '\n';
    if (maximumTimeSpan_.isDefined())
        out << "     Blend Maximum Time Span: " << maximumTimeSpan_ << '\n';
}

} // namespace tal
