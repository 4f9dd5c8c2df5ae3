// Recession baseflow: parameters and their forms, messages, file and state lines, and the
// block compute of the routine library.
#include "tal/methods/RecessionBaseflow.h"

#include "libHydro/Routing.h"
#include "tal/core/Messages.h"

namespace tal {

namespace {
constexpr int kFactorCode = 24, kInitialFlowCode = 25, kFlowPerAreaCode = 26,
              kThresholdCode = 27, kRatioCode = 28;
}

namespace {

// These predicates cast to RecessionBaseflow, so they hold only for table entries asked of a
// recession method.
bool initialPerArea(const BaseflowMethod &m) {
    return static_cast<const RecessionBaseflow &>(m).initialFlowForm() ==
           RecessionBaseflow::kPerArea;
}
// Being a negation, this is true for the given form and also when no initial form has been set.
bool initialAsFlow(const BaseflowMethod &m) { return !initialPerArea(m); }
bool thresholdAsRatio(const BaseflowMethod &m) {
    return static_cast<const RecessionBaseflow &>(m).thresholdForm() ==
           RecessionBaseflow::kRatioToPeak;
}
bool thresholdAsFlow(const BaseflowMethod &m) { return !thresholdAsRatio(m); }

} // namespace

// The method files its values itself: which of the initial and threshold forms it writes
// follows the one last set. A trial lists the initial flow first, in the method's form.
BaseflowMethod::Table RecessionBaseflow::parameterTable() {
    using R = RecessionBaseflow;
    // The array is static, so every call answers the same table. Each inForm predicate picks which
    // entry of a flow/ratio pair applies to the method's current form.
    static const Parameter kTable[] = {
        {.code = kParamRecessionConstant,
         .optimiserName = "Recession Constant",
         .get = getThrough<BaseflowMethod, R, &R::recessionFactor>,
         .set = setThrough<BaseflowMethod, R, &R::setRecessionFactorValue>},
        {.code = kParamInitialFlow,
         .optimiserName = "Initial Baseflow",
         .get = getThrough<BaseflowMethod, R, &R::initialFlow>,
         .set = setThrough<BaseflowMethod, R, &R::setInitialFlowValue>,
         .offerPlace = -1,
         .inForm = initialAsFlow},
        {.code = kParamInitialFlowPerArea,
         .optimiserName = "Initial Baseflow Rate",
         .get = getThrough<BaseflowMethod, R, &R::flowAreaRatio>,
         .set = setThrough<BaseflowMethod, R, &R::setFlowAreaRatioValue>,
         .offerPlace = -1,
         .inForm = initialPerArea},
        // The bounded recession has no threshold: these two are the plain recession's alone.
        {.code = kParamThresholdFlow,
         .optimiserName = "Recession Threshold Flow",
         .get = getThrough<BaseflowMethod, R, &R::thresholdFlow>,
         .set = setThrough<BaseflowMethod, R, &R::setThresholdFlowValue>,
         .inForm = thresholdAsFlow},
        {.code = kParamThresholdRatio,
         .optimiserName = "Recession Threshold Ratio",
         .get = getThrough<BaseflowMethod, R, &R::flowToPeakRatio>,
         .set = setThrough<BaseflowMethod, R, &R::setFlowToPeakRatioValue>,
         .inForm = thresholdAsRatio},
    };
    return kTable;
}

RecessionBaseflow::RecessionBaseflow(MethodOwner &owner)
    : BaseflowMethod(owner), factor_(kFactorCode, kBasinModelKind),
      initialFlow_(kInitialFlowCode, kBasinModelKind),
      flowPerArea_(kFlowPerAreaCode, kBasinModelKind), threshold_(kThresholdCode, kBasinModelKind),
      ratioToPeak_(kRatioCode, kBasinModelKind),
      savedRecessionFlow_(kInitialFlowCode, kBasinModelKind) {
    // The saved flow stays metric: loadState stores state flows into it, and initialise reads it
    // back through metricValue.
    savedRecessionFlow_.setUnitSystem(kUnitSystemMetric);
}

RecessionBaseflow::RecessionBaseflow(const RecessionBaseflow &other, MethodOwner &owner)
    : BaseflowMethod(other, owner) {
    // Unlike copyParameters, this also copies the run state: the current and saved recession flow
    // and the peaks.
    copyRecessionFields(other);
}

void RecessionBaseflow::copyRecessionFields(const RecessionBaseflow &other) {
    factor_ = other.factor_;
    initialFlow_ = other.initialFlow_;
    flowPerArea_ = other.flowPerArea_;
    threshold_ = other.threshold_;
    ratioToPeak_ = other.ratioToPeak_;
    initialForm_ = other.initialForm_;
    thresholdForm_ = other.thresholdForm_;
    recessionFlow_ = other.recessionFlow_;
    savedRecessionFlow_ = other.savedRecessionFlow_;
    peak_ = other.peak_;
    savedPeak_ = other.savedPeak_;
}

std::unique_ptr<BaseflowMethod> RecessionBaseflow::clone(MethodOwner &owner) const {
    return std::make_unique<RecessionBaseflow>(*this, owner);
}

void RecessionBaseflow::setUnitSystem(int unitSystem) {
    // savedRecessionFlow_ is left out, so it keeps its metric units.
    for (ParameterValue *p : {&factor_, &initialFlow_, &flowPerArea_, &threshold_, &ratioToPeak_})
        p->setUnitSystem(unitSystem);
}

int RecessionBaseflow::validateFactorAndInitialFlow() {
    const std::string name = owner_->ownerName();
    int errors = 0;
    // Each checked parameter adds 0 or 1 to the count.
    auto check = [&](const ParameterValue &p, const char *unset, const char *outside) {
        errors += validateParameter(p, unset, outside, name);
    };
    check(factor_, "No recession ratio set for subbasin %s",
          "Invalid recession ratio for subbasin %s");
    // Only the form set last is checked. With no form set, one error is posted without checking
    // either value.
    if (initialForm_ == kPerArea)
        check(flowPerArea_, "No initial baseflow rate set for subbasin %s",
              "Invalid initial baseflow rate for subbasin %s");
    else if (initialForm_ == kGiven)
        check(initialFlow_, "No initial baseflow set for subbasin %s",
              "Invalid initial baseflow for subbasin %s");
    else {
        postMessage1("No initial baseflow set for subbasin %s", name, kSeverityError,
                     kMessageList);
        ++errors;
    }
    return errors;
}

// Adds the threshold check in the same way. With the factor unset and neither form set, this
// answers 3.
int RecessionBaseflow::validate() {
    int errors = validateFactorAndInitialFlow();
    const std::string name = owner_->ownerName();
    auto check = [&](const ParameterValue &p, const char *unset, const char *outside) {
        errors += validateParameter(p, unset, outside, name);
    };
    if (thresholdForm_ == kRatioToPeak)
        check(ratioToPeak_, "No recession threshold flow to peak ratio set for subbasin %s",
              "Invalid recession threshold flow to peak ratio for subbasin %s");
    else if (thresholdForm_ == kThresholdFlow)
        check(threshold_, "No recession threshold flow set for subbasin %s",
              "Invalid recession threshold flow for subbasin %s");
    else {
        postMessage1("No recession threshold for subbasin %s", name, kSeverityError,
                     kMessageList);
        ++errors;
    }
    return errors;
}

double RecessionBaseflow::initialFlowCms() const {
    // Per-area form: area × rate, so 50 km² at 0.02 gives 1.0 m³/s. A missing area or unset rate
    // gives 0, and so does an unset form or an unset given flow.
    if (initialForm_ == kPerArea) {
        const double area = owner_->ownerAreaKm2();
        if (isMissing(area) || !flowPerArea_.isDefined())
            return 0.0;
        return area * flowPerArea_.metricValue().value();
    }
    if (initialForm_ == kGiven && initialFlow_.isDefined())
        return initialFlow_.metricValue().value();
    return 0.0;
}

int RecessionBaseflow::initialise(int &startFromState) {
    // A run that starts from a state goes on from the saved flow whatever the form.
    if (startFromState == 1 && savedRecessionFlow_.isDefined()) {
        recessionFlow_ = savedRecessionFlow_.metricValue().value();
        peak_ = savedPeak_;
    } else {
        recessionFlow_ = initialFlowCms();
        peak_ = 0.0;
    }
    return 0;
}

int RecessionBaseflow::copyParameters(const BaseflowMethod &other) {
    // Comparing with the virtual type() keeps another recession variant from copying into this
    // one. The run state is not copied.
    if (other.type() != type())
        return other.type();
    const auto &source = static_cast<const RecessionBaseflow &>(other);
    factor_ = source.factor_;
    initialFlow_ = source.initialFlow_;
    flowPerArea_ = source.flowPerArea_;
    threshold_ = source.threshold_;
    ratioToPeak_ = source.ratioToPeak_;
    initialForm_ = source.initialForm_;
    thresholdForm_ = source.thresholdForm_;
    return 0;
}

int RecessionBaseflow::setWithForm(ParameterValue &p, const std::string &text, int &form,
                                   int value) {
    // The form switches only inside the changed callback. The same text leaves it alone, while any
    // new text switches it, even text that is rejected or out of range.
    return setParameterText(p, text, [&] {
        form = value;
        changed();
    });
}

int RecessionBaseflow::setWithForm(ParameterValue &p, const PrecisionNumber &number, int &form,
                                   int value) {
    return setParameterNumber(p, number, [&] {
        form = value;
        changed();
    });
}

int RecessionBaseflow::setRecessionFactor(const std::string &text) {
    return setParameterText(factor_, text, [this] { changed(); });
}
int RecessionBaseflow::setRecessionFactorValue(const PrecisionNumber &number) {
    return setParameterNumber(factor_, number, [this] { changed(); });
}
int RecessionBaseflow::setInitialFlow(const std::string &text) {
    return setWithForm(initialFlow_, text, initialForm_, kGiven);
}
int RecessionBaseflow::setInitialFlowValue(const PrecisionNumber &number) {
    return setWithForm(initialFlow_, number, initialForm_, kGiven);
}
int RecessionBaseflow::setFlowAreaRatio(const std::string &text) {
    return setWithForm(flowPerArea_, text, initialForm_, kPerArea);
}
int RecessionBaseflow::setFlowAreaRatioValue(const PrecisionNumber &number) {
    return setWithForm(flowPerArea_, number, initialForm_, kPerArea);
}
int RecessionBaseflow::setThresholdFlow(const std::string &text) {
    return setWithForm(threshold_, text, thresholdForm_, kThresholdFlow);
}
int RecessionBaseflow::setThresholdFlowValue(const PrecisionNumber &number) {
    return setWithForm(threshold_, number, thresholdForm_, kThresholdFlow);
}
int RecessionBaseflow::setFlowToPeakRatio(const std::string &text) {
    return setWithForm(ratioToPeak_, text, thresholdForm_, kRatioToPeak);
}
int RecessionBaseflow::setFlowToPeakRatioValue(const PrecisionNumber &number) {
    return setWithForm(ratioToPeak_, number, thresholdForm_, kRatioToPeak);
}

void RecessionBaseflow::writeParameters(std::ostream &os) {
    BaseflowMethod::writeParameters(os);
    writeParameterLine(os, "Recession Factor", factor_);
    // Only the value of the form set last is written, and nothing is written when no form is set.
    // writeParameterLine also skips an undefined value.
    if (initialForm_ == kPerArea)
        writeParameterLine(os, "Flow / Area Ratio", flowPerArea_);
    else if (initialForm_ == kGiven)
        writeParameterLine(os, "Initial Flow", initialFlow_);
    if (thresholdForm_ == kRatioToPeak)
        writeParameterLine(os, "Flow to Peak Ratio", ratioToPeak_);
    else if (thresholdForm_ == kThresholdFlow)
        writeParameterLine(os, "Threshold Flow", threshold_);
}

void RecessionBaseflow::saveState(std::ostream &os) {
    writeStateHead(os);
    // The state line holds the head, the flow, a space and the peak. loadState reads the two
    // numbers in that order.
    writeStateValue(os, recessionFlow_);
    // The peak since the direct runoff last stopped lets a ratio threshold go on unchanged.
    os << ' ';
    writeStateValue(os, peak_);
    os << "\n";
}

int RecessionBaseflow::loadState(StateTokens &tokens) {
    const std::string name = takeStateName(tokens);
    // A line for another method answers 0 and changes nothing.
    if (methodKindFromKeyword(baseflowRegistry(), name, BaseflowMethod::kCode) != type())
        return 0;
    double flow = 0.0, peak = 0.0;
    if (!parseStateValue(tokens.word(), flow)) {
        postMessage2("Invalid %s baseflow state for subbasin %s", this->name(),
                     owner_->ownerName(), kSeverityError, kMessageList);
        return -1;
    }
    // A missing peak word is accepted with the peak at 0, so a line holding only a flow still
    // loads.
    const std::string peakWord = tokens.word();
    if (!peakWord.empty() && !parseStateValue(peakWord, peak)) {
        postMessage2("Invalid %s baseflow state for subbasin %s", this->name(),
                     owner_->ownerName(), kSeverityError, kMessageList);
        return -1;
    }
    // Nothing is stored until both words have parsed, so a bad line leaves the previous saved
    // state.
    savedRecessionFlow_.set(flow, -1);
    savedPeak_ = peak;
    return 0;
}

// The line counts as taken whatever the setter answers, so a rejected value is not handed on.
bool RecessionBaseflow::takeCommonKey(const KeywordLine &line) {
    if (line.key == "initialflow")
        setInitialFlow(line.value);
    else if (line.key == "recessionfactor")
        setRecessionFactor(line.value);
    else if (line.key == "flow/arearatio")
        setFlowAreaRatio(line.value);
    else
        return false;
    return true;
}

void RecessionBaseflow::readKeys(KeywordList &lines) {
    readMethodKeys(lines, [this](const KeywordLine &line) {
        if (takeCommonKey(line))
            return true;
        // The threshold keys are taken here, on top of the shared keys of takeCommonKey.
        if (line.key == "thresholdflow")
            setThresholdFlow(line.value);
        else if (line.key == "flowtopeakratio")
            setFlowToPeakRatio(line.value);
        else
            return false;
        return true;
    });
}

int RecessionBaseflow::beginBlocks() { return 0; }

int RecessionBaseflow::computeBlock(const double *direct, int count, const DateTime &, int step,
                                    double *baseflow, double *total) {
    const int32_t interval = step, n = count;
    // The routine receives the reciprocal of the factor: 0.8 gives 1.25, and an unset factor gives
    // 1.
    const double argument = factor_.isDefined() ? 1.0 / factor_.value() : 1.0;
    // ratio stays -1 and threshold 0 unless the matching threshold form is set.
    double ratio = -1.0, threshold = 0.0;
    if (thresholdForm_ == kRatioToPeak) {
        ratio = ratioToPeak_.value();
    } else if (thresholdForm_ == kThresholdFlow && threshold_.isDefined()) {
        threshold = threshold_.metricValue().value();
    }
    // A missing recession flow starts the block from 0.
    const double start = isMissing(recessionFlow_) ? 0.0 : recessionFlow_;
    double end = start;
    // end receives the flow at the block's end, which becomes the next block's start.
    hydro::BaseflowQOR1({interval, argument, start, ratio, threshold, n, direct, baseflow, total},
                        peak_, end);
    // The routine gives the first ordinate (direct + start) - direct, which rounds; the start
    // flow itself is the baseflow there, so a compute split at a state save repeats it.
    if (count >= 1 && !isMissing(direct[0]))
        baseflow[0] = start;
    // This carries the flow across blocks and into saveState.
    recessionFlow_ = end;
    return 0;
}

} // namespace tal
