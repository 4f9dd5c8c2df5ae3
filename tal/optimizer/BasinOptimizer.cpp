// A trial of a basin model at one location: its element copies, parameters, search and file
// block.
#include "tal/optimizer/BasinOptimizer.h"
#include "platform/text/Text.h"
#include "tal/optimizer/OptimizerElementObservers.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/GriddedSubbasin.h"
#include "tal/basin/HydrologicElement.h"
#include "tal/basin/Reach.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/TextFormat.h"
#include "tal/core/UnitValue.h"
#include "tal/met/GriddedBasinPrecip.h"
#include "tal/methods/BaseflowMethod.h"
#include "tal/methods/LossRateMethod.h"
#include "tal/methods/SMALoss.h"
#include "tal/methods/TransformMethod.h"
#include "tal/routing/RoutingMethod.h"

#include <algorithm>
#include <cmath>
#include <iomanip>

namespace tal {

namespace {

// Plain and gridded subbasin kinds both count, for listing names, marking dirty and finding the
// common loss kind.
bool isSubbasinKind(int kind) {
    return kind == kElementSubbasin || kind == kElementGriddedSubbasin;
}

} // namespace

// Defaults are a univariate-gradient search, a peak-weighted RMS objective, and 0 percent missing
// with 0 decimals. The network copy and its observers are made last, because copyNetwork reads
// basin_ and locationName_.
BasinOptimizer::BasinOptimizer(BasinManager &basin, HydrologicElement &location)
    : basin_(&basin), locationName_(location.name()) {
    search_ = makeSearchMethod(kSearchUnivariateGradient);
    objective_ = makeObjectiveFunction(kObjectivePeakWeightedRms);
    percentMissing_.set(0.0, 0);
    copyNetwork();
}

// The search settings come through Optimizer, but the network is copied afresh from the basin
// model, not from the other trial. Each parameter is rebound by component name to this trial's own
// element copy, so none points into the other trial's copies.
BasinOptimizer::BasinOptimizer(const BasinOptimizer &other)
    : Optimizer(other), basin_(other.basin_), locationName_(other.locationName_),
      commonLossKind_(other.commonLossKind_), percentMissing_(other.percentMissing_) {
    copyNetwork();
    for (int i = 0; i < other.parameterCount(); ++i) {
        auto *source = other.basinParameter(i);
        if (!source)
            continue;
        auto copy = std::make_unique<BasinOptimizerParameter>(*source);
        copy->setOptimizer(this);
        // An all-subbasins parameter has no single element; it is given the element list each time
        // a value is put.
        if (!source->isAllSubbasins())
            copy->setElement(element(source->componentName()));
        parameters_.push_back(std::move(copy));
    }
    // A pattern of its own, bound to this trial's copy of the location.
    if (other.pattern_)
        pattern_ = std::make_unique<LocalFlowPattern>(location_, other.pattern_->patternKind());
}

BasinOptimizer::~BasinOptimizer() {
    // No notice may reach a trial that is going.
    observers_.clear();
    // Parameters and the gridded links point at the element copies: they go first.
    gridded_.reset();
    griddedLinks_.clear();
    parameters_.clear();
    // The pattern is bound to location_, one of the copies, so it too must go before elements_.
    pattern_.reset();
    elements_.clear();
}

// Replaces the copies with the network the basin model copies for the location, and rebuilds the
// observers. The old observers are cleared first so they are not doubled. location_ is looked up
// among the new copies and is null if the location is not among them. Each copy whose name exists
// in the basin model gets an observer on that original, when the factory makes one.
void BasinOptimizer::copyNetwork() {
    observers_.clear();
    elements_ = basin_->copyNetwork(basin_->getElement(locationName_));
    location_ = element(locationName_);
    name_ = locationName_;
    for (const auto &copy : elements_)
        if (HydrologicElement *original = basin_->getElement(copy->name());
            original && original->name() == copy->name())
            if (auto observer = makeOptimizerElementObserver(*original, *this))
                observers_.push_back(std::move(observer));
}

std::string BasinOptimizer::basinName() const {
    return basin_->name();
}

// Raw pointers into elements_, valid until the next copyNetwork or the end of the trial.
std::vector<HydrologicElement *> BasinOptimizer::elementList() const {
    std::vector<HydrologicElement *> list;
    list.reserve(elements_.size());
    for (const auto &e : elements_)
        list.push_back(e.get());
    return list;
}

// Linear search by name: the first match wins, and an unknown name answers null.
HydrologicElement *BasinOptimizer::element(const std::string &name) const {
    for (const auto &e : elements_)
        if (e->name() == name)
            return e.get();
    return nullptr;
}

// Null for a parameter of another class; every caller here skips such entries.
BasinOptimizerParameter *BasinOptimizer::basinParameter(int index) const {
    return dynamic_cast<BasinOptimizerParameter *>(parameter(index));
}

// Lists reaches and subbasins in element order, then kAllSubbasins once if there is at least one
// subbasin. Other kinds are left out, since parameterNames offers nothing for them.
std::vector<std::string> BasinOptimizer::componentNames() const {
    std::vector<std::string> names;
    bool subbasin = false;
    for (const auto &e : elements_) {
        const int kind = e->kind();
        if (isSubbasinKind(kind) || kind == kElementReach)
            names.push_back(e->name());
        subbasin = subbasin || isSubbasinKind(kind);
    }
    if (subbasin)
        names.push_back(BasinOptimizerParameter::kAllSubbasins);
    return names;
}

// Takes the loss kind of the first subbasin in element order, shared by every all-subbasins
// parameter. A nonpositive type, or no subbasin at all, gives kLossUnspecified.
int BasinOptimizer::firstSubbasinLossKind() const {
    for (const auto &e : elements_)
        if (isSubbasinKind(e->kind()))
            if (auto *s = dynamic_cast<Subbasin *>(e.get())) {
                const int kind = s->getLossRateType();
                return kind > 0 ? kind : kLossUnspecified;
            }
    return kLossUnspecified;
}

// The names follow from the tables the method kinds declare (those a trial takes names from):
// the factors of the first subbasin's loss kind for every subbasin; a reach's routing
// parameters; a subbasin's loss, transform and baseflow parameters, in that order.
std::vector<std::string> BasinOptimizer::parameterNames(const std::string &component) {
    std::vector<std::string> names;
    auto append = [&names](auto table, const auto *method) {
        for (std::string &name : offeredNames(table, method, false))
            names.push_back(std::move(name));
    };
    auto add = [&append](auto kinds, const auto *method) {
        const auto *kind = method ? findMethodKind(kinds, method->type()) : nullptr;
        if (kind && kind->parameters)
            append(kind->parameters(), method);
    };
    // This branch also refreshes commonLossKind_, so a later addParameter uses the kind these
    // names came from.
    if (component == BasinOptimizerParameter::kAllSubbasins) {
        commonLossKind_ = firstSubbasinLossKind();
        const auto *kind = findMethodKind(lossRateRegistry(), commonLossKind_);
        if (kind && kind->parameters)
            names = offeredNames<LossRateMethod>(kind->parameters(), nullptr, true);
        return names;
    }
    HydrologicElement *e = element(component);
    // Any element that is neither a reach nor a subbasin, or an unknown name, gives an empty list.
    if (auto *reach = dynamic_cast<Reach *>(e)) {
        const RoutingMethod *routing = reach->routingMethod();
        const RoutingKind *kind = routing ? findRoutingKind(routing->kind()) : nullptr;
        if (kind && kind->parameters)
            append(kind->parameters(), routing);
    } else if (auto *sub = dynamic_cast<Subbasin *>(e)) {
        // A missing method, or a kind without a parameter table, adds nothing for that family.
        add(lossRateRegistry(), sub->lossRate());
        add(transformRegistry(), sub->transform());
        add(baseflowRegistry(), sub->baseflow());
    }
    return names;
}

// Returns an existing parameter when the component matches and the name equals either its
// parameter name or the name it writes, so reading a file twice does not double the list. A new
// parameter is kept only if setParameterByName accepts the name; otherwise it is discarded and
// null is returned.
BasinOptimizerParameter *BasinOptimizer::addParameter(const std::string &component,
                                                      const std::string &name) {
    for (int i = 0; i < parameterCount(); ++i) {
        BasinOptimizerParameter *p = basinParameter(i);
        if (!p)
            continue;
        std::ostringstream named;
        p->writeParameterName(named);
        if (p->componentName() == component &&
            (p->parameterName() == name || named.str() == name))
            return p;
    }
    auto parameter = std::make_unique<BasinOptimizerParameter>();
    parameter->setOptimizer(this);
    if (component == BasinOptimizerParameter::kAllSubbasins) {
        // The loss kind comes from commonLossKind_, found from the first subbasin when it is still
        // unspecified.
        if (commonLossKind_ == kLossUnspecified)
            commonLossKind_ = firstSubbasinLossKind();
        parameter->setAllSubbasins(1);
        parameter->setFamilyAndLossKind(kFamilyLoss, commonLossKind_);
    } else {
        HydrologicElement *e = element(component);
        if (!e) {
            postMessage1("%s is not a valid component name", component, kSeverityError,
                         kMessageNotice);
            return nullptr;
        }
        parameter->setElement(e);
    }
    if (parameter->setParameterByName(name) != 0)
        return nullptr;
    BasinOptimizerParameter *added = parameter.get();
    parameters_.push_back(std::move(parameter));
    // The list is marked changed only for a new parameter; returning a duplicate leaves it
    // untouched.
    markParameterListChanged();
    return added;
}

int BasinOptimizer::setPercentMissing(const std::string &text) {
    return percentMissing_.setTextValidated(text);
}

int BasinOptimizer::setPercentMissing(const PrecisionNumber &number) {
    return percentMissing_.assignValidated(number);
}

// ---- the search ----

void BasinOptimizer::putValue(BasinOptimizerParameter &p, const PrecisionNumber &value) {
    // The methods ignore a number that prints like the one they hold, so a step finer than
    // the value's own decimals would never reach the model: the copies take every value
    // with enough decimals to tell any two search points apart.
    constexpr int kSearchDecimals = 15;
    // An undefined value keeps decimals -2, the same marker the missing objective value is given.
    const PrecisionNumber precise(value.storedValue(),
                                  value.isDefined() ? kSearchDecimals : -2);
    // An all-subbasins value goes to every subbasin in the copied element list.
    if (p.isAllSubbasins())
        p.setAllSubbasinsValue(precise, elementList());
    else
        p.setParameterValue(precise);
}

// With a pattern other than kPatternNone, the objective gets the pattern's combined array, timed
// by the outflow record's start and interval. timesChanged runs first so those times are current.
// Otherwise the objective is pointed at the outflow record itself. A failed pattern compute
// answers -1; a missing objective or location answers 0 with nothing bound.
int BasinOptimizer::bindSimulated() {
    if (!objective_ || !location_)
        return 0;
    TimeSeriesRecord &outflow = location_->outflowRecord();
    if (pattern_ && pattern_->patternKind() != kPatternNone) {
        if (pattern_->compute() != 0)
            return -1;
        outflow.timesChanged();
        objective_->setSimulatedValues(pattern_->combined().data(),
                                       static_cast<int>(pattern_->combined().size()),
                                       outflow.startTime(), outflow.interval());
        return 0;
    }
    objective_->setSimulated(&outflow);
    return 0;
}

int BasinOptimizer::recompute() {
    if (!location_)
        return -1;
    // Every subbasin is marked dirty so it recomputes with the values just put; other elements
    // keep their own flags.
    for (const auto &e : elements_)
        if (isSubbasinKind(e->kind()))
            e->setComputeDirty(1);
    // One start-state flag is shared across all the prepareCompute calls. Any failure stops before
    // the network computes.
    int startState = 0;
    for (const auto &e : elements_)
        if (e->prepareCompute(startState) != 0)
            return -1;
    // The gridded subbasins take their cells' precipitation before the network computes.
    if (gridded_ && gridded_->compute() != 0)
        return -1;
    // Only a negative answer from the location's compute counts as failure; positive answers go on
    // to binding.
    if (location_->compute() < 0)
        return -1;
    return bindSimulated();
}

int BasinOptimizer::setParameters(const OptimizerValue *values, int, double &penalty) {
    penalty = 1.0;
    for (std::size_t i = 0; i < optimized_.size(); ++i) {
        auto *p = static_cast<BasinOptimizerParameter *>(optimized_[i]);
        const double x = values[i].storedValue();
        if (p->minimum().isDefined() && x < p->minimum().storedValue())
            penalty *= (p->minimum().storedValue() - x) + 1.0;
        if (p->maximum().isDefined() && x > p->maximum().storedValue())
            penalty *= (x - p->maximum().storedValue()) + 1.0;
        putValue(*p, values[i]);
    }
    if (penalty > 1.0)
        penalty *= 2.0;
    return recompute();
}

void BasinOptimizer::resetSoilMoistureStates() {
    // The soil-moisture losses start every search from their initial storages, not from
    // what an earlier compute left.
    for (const auto &e : elements_) {
        auto *sub = dynamic_cast<Subbasin *>(e.get());
        if (!sub || sub->getLossRateType() != SMALoss::kCode)
            continue;
        int startState = 0;
        // Both the first and second loss methods are reset, each from a fresh start-state flag.
        for (LossRateMethod *loss : {sub->lossRate(), sub->secondLossRate()})
            if (loss)
                loss->initialise(startState);
    }
}

// Steps the step parameter by whole numbers from its clamped minimum, running the full search over
// working_ at each step. Each search continues from where the previous one left the free
// parameters. It stops when a step's best value is worse than the last, returning to the previous
// step, or at the maximum. The chosen step is then searched once more so working_ and the model
// end there, and it is stored with 0 decimals.
int BasinOptimizer::searchWithSteps(BasinOptimizerParameter &step, SearchMethod &search) {
    SearchMethod *method = &search;
    const int n = static_cast<int>(working_.size());
    auto stepValue = [&](double s) {
        PrecisionNumber v(s, 0);
        putValue(step, v);
    };
    OptimizerValue first(step.minimum());
    first.clampToLimits();
    double s = first.storedValue();
    // Without a defined maximum, the step runs up to the upper limit of its value's range.
    const double maximum =
        step.maximum().isDefined() ? step.maximum().storedValue() : step.maximum().maximumLimit().storedValue();
    stepValue(s);
    int result = method->search(working_.data(), n, *objective_);
    double best = method->bestValue();
    while (result == 0 && s < maximum) {
        const double keptS = s;
        const double keptBest = best;
        s += 1.0;
        stepValue(s);
        result = method->search(working_.data(), n, *objective_);
        if (result != 0)
            return result;
        // A larger best value is worse here, so a tie keeps stepping; stepOnlySearch instead stops
        // on a tie.
        if (method->bestValue() > keptBest) {
            s = keptS;
            break;
        }
        best = method->bestValue();
    }
    if (result == 0) {
        stepValue(s);
        result = method->search(working_.data(), n, *objective_);
        ParameterValue v(step.initialValue());
        v.set(s, 0);
        step.setOptimizedValue(v);
    }
    return result;
}

// With no free parameter, only the step is varied. Each whole step from the clamped minimum is
// evaluated by a full recompute until one does no better than the last, and that step is undone.
// Example: values 10, 8, 9 at steps 1, 2, 3 stop at 3 and settle on 2. The chosen step is
// evaluated again so the model and objective hold its results. Any failed or missing evaluation
// clears both the optimised value and the objective value.
int BasinOptimizer::stepOnlySearch(BasinOptimizerParameter &step) {
    auto fail = [&]() {
        ParameterValue unset;
        step.setOptimizedValue(unset);
        objectiveValue_.set(kMissingValue, -2);
        return -1;
    };
    auto evaluateAt = [&](double s, double &v) {
        putValue(step, PrecisionNumber(s, 0));
        if (recompute() != 0)
            return false;
        v = objective_->value();
        recordIteration(v);
        // A value that cannot be computed is no ground for a step.
        return !isMissingObjective(v);
    };
    OptimizerValue first(step.minimum());
    first.clampToLimits();
    double s = first.storedValue();
    const double maximum =
        step.maximum().isDefined() ? step.maximum().storedValue() : step.maximum().maximumLimit().storedValue();
    double v = 0.0;
    if (!evaluateAt(s, v))
        return fail();
    while (s < maximum) {
        const double keptS = s, keptV = v;
        s += 1.0;
        if (!evaluateAt(s, v))
            return fail();
        if (v >= keptV) {
            s = keptS;
            break;
        }
    }
    if (!evaluateAt(s, v))
        return fail();
    ParameterValue optimized(step.initialValue());
    optimized.set(s, 0);
    step.setOptimizedValue(optimized);
    objectiveValue_.set(v, 1);
    return 0;
}

int BasinOptimizer::prepare() {
    if (!objective_ || !location_)
        return -1;
    objective_->setOptimizer(this);
    objective_->setStartTime(start_);
    objective_->setEndTime(end_);
    int result = 0;
    // A record the file lacks reads as a window of missing values: nothing to compare with.
    if (location_->getObservedFlows(observed_) <= 0 ||
        std::all_of(observed_.begin(), observed_.end(),
                    [](double v) { return v == kMissingValue; })) {
        postMessage1("Cannot find observed flow for %s", location_->name(), kSeverityError,
                     kMessageList);
        result = -1;
    }
    // The observed array is handed to the objective even when the check above failed.
    objective_->setObserved(&observed_);
    if (result == 0 && prepareGridded() != 0)
        result = -1;

    // Free parameters are the unlocked non-integer ones. An unlocked integer parameter is the step
    // when its limits row or code is kParamStepCount; if there are several, the last in the list
    // wins. Other unlocked integer parameters are neither searched nor stepped.
    BasinOptimizerParameter *step = nullptr;
    int free = 0;
    for (int i = 0; i < parameterCount(); ++i) {
        BasinOptimizerParameter *p = basinParameter(i);
        if (!p || p->isLocked())
            continue;
        if (!p->isIntegerValued())
            ++free;
        else if (p->initialValue().limitsRow() == kParamStepCount ||
                 p->parameterCode() == kParamStepCount)
            step = p;
    }
    working_.clear();
    optimized_.clear();
    // With nothing free, the search is skipped and the step, if any and the checks passed, is
    // found alone. Without a step, the answer stands and the trial is not marked optimised.
    if (free == 0) {
        if (step && result == 0) {
            // The iteration log is of this optimisation alone, as for a search.
            iterations_.clear();
            result = stepOnlySearch(*step);
        }
        optimisedFlag_ = result == 0 && step ? 1 : 0;
        return result;
    }

    // Every parameter's initial value is checked, locked ones included. The first bad one posts
    // its message, clears both working lists and fails.
    for (int i = 0; i < parameterCount(); ++i) {
        BasinOptimizerParameter *p = basinParameter(i);
        if (!p)
            continue;
        const char *problem = nullptr;
        switch (p->initialValue().validate()) {
        case -1: problem = "Specified initial value is invalid.\n     Element: %s, Parameter: %s"; break;
        case 1: problem = "Specified initial value is below accepted range.\n     Element: %s, Parameter: %s"; break;
        case 2: problem = "Specified initial value is above accepted range.\n     Element: %s, Parameter: %s"; break;
        default: break;
        }
        if (problem) {
            postMessage2(problem, p->componentName(), p->parameterName(), kSeverityError,
                         kMessageList);
            optimisedFlag_ = 0;
            working_.clear();
            optimized_.clear();
            return -1;
        }
        // Locked and integer parameters are fixed at their initial values before the search;
        // searchWithSteps then moves the step parameter itself.
        if (p->isLocked() || p->isIntegerValued()) {
            putValue(*p, p->initialValue());
            continue;
        }
        OptimizerValue w(p->initialValue());
        w.setDecimals(-1);
        // Each free parameter adds a working value at the same index as its entry in optimized_,
        // the pairing setParameters relies on.
        working_.push_back(w);
        optimized_.push_back(p);
    }

    if (result == 0 && !search_)
        result = -1;
    std::unique_ptr<SearchMethod> temporary;
    SearchMethod *method = search_.get();
    if (result == 0) {
        iterations_.clear();
        // When only one parameter is free, Nelder-Mead is replaced for this call by a univariate
        // gradient search owned here. search_ itself is not changed.
        if (optimized_.size() == 1 && search_->kind() == kSearchNelderMead) {
            temporary = std::make_unique<UnivariateGradient>();
            method = temporary.get();
            postMessage("Only one parameter to be optimized.  Univariate Gradient method will be "
                        "used instead of Nelder Mead.",
                        kSeverityNote, kMessageNotice);
        }
        // Soil-moisture storages are reset once before the search, not between its evaluations.
        resetSoilMoistureStates();
        if (step) {
            result = searchWithSteps(*step, *method);
        } else {
            result = method->search(working_.data(), static_cast<int>(working_.size()),
                                    *objective_);
        }
    }

    if (result == 0) {
        for (std::size_t i = 0; i < optimized_.size(); ++i) {
            auto *p = static_cast<BasinOptimizerParameter *>(optimized_[i]);
            ParameterValue v(p->initialValue());
            const int d = p->initialValue().decimals();
            // The optimised value gets one decimal more than the initial value, when that has 0 to
            // 9 decimals; otherwise -1. Example: an initial value with 2 decimals stores its
            // optimum with 3.
            v.set(working_[i].storedValue(), d >= 0 && d <= 9 ? d + 1 : -1);
            p->setOptimizedValue(v);
        }
        // The value at the optimised point (the last evaluation may have been a probe).
        objectiveValue_.set(method->bestValue(), 1);
    } else {
        // On failure only the searched parameters lose their optimised value and sensitivity; the
        // step parameter keeps what it held.
        for (OptimizerParameter *p : optimized_) {
            ParameterValue unset;
            p->setOptimizedValue(unset);
            p->setSensitivity(unset);
        }
        objectiveValue_.set(kMissingValue, -2);
    }
    optimisedFlag_ = result == 0 ? 1 : 0;
    return result;
}

// Each defined, unlocked, non-integer parameter in turn becomes the sole entry of optimized_, so
// setParameters moves only that one while its sensitivity is found. The model is then put back at
// its optimised value. All other parameters get an unset sensitivity, and optimized_ is left
// holding the last one done.
int BasinOptimizer::computeSensitivities() {
    if (!objective_)
        return -1;
    for (int i = 0; i < parameterCount(); ++i) {
        BasinOptimizerParameter *p = basinParameter(i);
        if (!p)
            continue;
        if (p->isLocked() || p->isIntegerValued() || !p->optimizedValue().isDefined()) {
            p->setSensitivity(ParameterValue());
            continue;
        }
        optimized_.assign(1, p);
        OptimizerValue v(p->optimizedValue());
        p->computeSensitivity(*objective_, v);
        putValue(*p, p->optimizedValue());
    }
    return 0;
}

// Puts every defined optimised value, locked or not, then recomputes so the location's flows match
// them.
int BasinOptimizer::applyOptimizedValues() {
    for (int i = 0; i < parameterCount(); ++i)
        if (BasinOptimizerParameter *p = basinParameter(i); p && p->optimizedValue().isDefined())
            putValue(*p, p->optimizedValue());
    return recompute();
}

// ---- checks ----

int BasinOptimizer::validatePercentMissing() {
    // Counts errors: at most one for the percent itself, one for an observed-flow problem, plus
    // each element's own count. Without a location, the count plus one is returned at once and no
    // element is checked.
    int count = 0;
    if (!percentMissing_.isDefined()) {
        postMessage("Percent missing flow allowed is not set", kSeverityError, kMessageList);
        count = 1;
    } else if (percentMissing_.validate() != 0) {
        postMessage("Invalid percent missing flow allowed", kSeverityError, kMessageList);
        count = 1;
    } else if (percentMissing_.storedValue() > 50.0) {
        postMessage("Percent missing flow allowed is greater than 50%", kSeverityError,
                    kMessageList);
        count = 1;
    }
    if (!location_)
        return count + 1;
    const std::string name = location_->name();
    if (!location_->hasObservedGage()) {
        postMessage1("Observed hydrograph is not defined for location %s", name, kSeverityError,
                     kMessageList);
        ++count;
    } else {
        std::vector<double> values;
        const int n = location_->getObservedFlows(values);
        if (n <= 0) {
            postMessage1("Observed hydrograph is missing for location %s", name, kSeverityError,
                         kMessageList);
            ++count;
        } else {
            const auto defined = std::count_if(values.begin(), values.end(),
                                               [](double v) { return v != kMissingValue; });
            // A value counts as missing when it equals kMissingValue. Example: 95 defined values
            // out of 100 give 5.00. Above the allowed percent this is an error; otherwise any
            // missing share is posted as a note.
            const double missing = 100.0 - static_cast<double>(defined) / n * 100.0;
            const std::string text = formatText("%.2f", missing);
            const char *format = "Observed hydrograph contains %s%% missing data for location %s";
            if (percentMissing_.isDefined() && percentMissing_.storedValue() < missing) {
                postMessage2(format, text, name, kSeverityError, kMessageList);
                ++count;
            } else if (missing > 0.0) {
                postMessage2(format, text, name, kSeverityNote, kMessageList);
            }
        }
    }
    for (const auto &e : elements_)
        count += e->validate();
    return count;
}

// A rough count: the number of elements times a per-parameter factor for the search kind, times
// the maximum of each step-count parameter whose maximum is positive. Example: 3 parameters with
// Nelder-Mead give 612; a step maximum of 4 makes 2448, and 10 elements make 24480. Other search
// kinds use a factor of 1.
int BasinOptimizer::estimatedComputeCount() const {
    const int p = parameterCount();
    int b = 1;
    if (search_ && search_->kind() == kSearchNelderMead)
        b = 204 * p;
    else if (search_ && search_->kind() == kSearchUnivariateGradient)
        b = 21 * p;
    for (int i = 0; i < p; ++i) {
        BasinOptimizerParameter *bp = basinParameter(i);
        if (bp && bp->parameterCode() == kParamStepCount && bp->maximum().isDefined() &&
            bp->maximum().storedValue() > 0)
            b *= static_cast<int>(bp->maximum().storedValue());
    }
    return static_cast<int>(elements_.size()) * b;
}

// ---- keeping in step with the basin model ----

namespace {

// The element copy takes over parameters only within the methods it has: a method the basin
// model's element has changed to is copied in first, so that the trial computes what the
// basin model would.
void adoptMethods(HydrologicElement &copy, HydrologicElement &source) {
    if (auto *to = dynamic_cast<Subbasin *>(&copy)) {
        auto *from = dynamic_cast<Subbasin *>(&source);
        if (!from)
            return;
        // Only a missing method, or one of another type, is copied in. A method of the same type
        // stays, and its values are left to the copyFrom each caller runs next.
        if (from->lossRate() && (!to->lossRate() || to->lossRate()->type() != from->lossRate()->type()))
            to->copyLossRateElement(*from->lossRate(), 1);
        if (from->secondLossRate() &&
            (!to->secondLossRate() ||
             to->secondLossRate()->type() != from->secondLossRate()->type()))
            to->copyLossRateElement(*from->secondLossRate(), 2);
        if (from->transform() &&
            (!to->transform() || to->transform()->type() != from->transform()->type()))
            to->copyTransformElement(*from->transform());
        if (from->baseflow() &&
            (!to->baseflow() || to->baseflow()->type() != from->baseflow()->type()))
            to->copyBaseflowElement(*from->baseflow());
    } else if (auto *to = dynamic_cast<Reach *>(&copy)) {
        auto *from = dynamic_cast<Reach *>(&source);
        // A reach is switched on its routing type alone.
        if (from && to->getRoutingType() != from->getRoutingType())
            to->setRoutingMethod(from->getRoutingType());
    }
}

} // namespace

// For each copy found by name in the given basin: methods are adopted first, then values are
// copied, then parameters the methods no longer offer are dropped. The first nonzero copy answer
// stops the pass, skipping that element's parameter check and all later copies.
int BasinOptimizer::updateFromBasin(BasinManager &basin) {
    for (const auto &e : elements_) {
        HydrologicElement *source = basin.getElement(e->name());
        if (!source)
            continue;
        adoptMethods(*e, *source);
        if (const int r = e->copyFrom(*source); r != 0)
            return r;
        dropInvalidParameters(*e);
    }
    return 0;
}

// Handles one changed element of the basin model; an element outside this trial answers 0. Invalid
// parameters are dropped even when the copy answered nonzero.
int BasinOptimizer::elementMethodChanged(HydrologicElement &basinElement) {
    HydrologicElement *copy = element(basinElement.name());
    if (!copy)
        return 0;
    adoptMethods(*copy, basinElement);
    const int r = copy->copyFrom(basinElement);
    dropInvalidParameters(*copy);
    return r;
}

// Removes this element's parameters whose family no longer matches the element's method kind,
// posting a note for each. All-subbasins parameters are never removed here. Only elements of kind
// kElementSubbasin and reaches are checked. For such a subbasin, routing-family and unknown
// families stay; for a reach, only routing parameters can go.
void BasinOptimizer::dropInvalidParameters(HydrologicElement &copy) {
    bool removed = false;
    for (auto it = parameters_.begin(); it != parameters_.end();) {
        auto *p = dynamic_cast<BasinOptimizerParameter *>(it->get());
        if (!p || p->isAllSubbasins() || p->componentName() != copy.name()) {
            ++it;
            continue;
        }
        bool invalid = false;
        const char *format = nullptr;
        if (auto *sub = dynamic_cast<Subbasin *>(&copy); sub && copy.kind() == kElementSubbasin) {
            format = "Method has changed.\nOptimizer parameter %s is not valid for subbasin %s";
            switch (p->family()) {
            case kFamilyLoss: invalid = sub->getLossRateType() != p->lossKind(); break;
            case kFamilyTransform: invalid = sub->getTransformType() != p->transformKind(); break;
            case kFamilyBaseflow: {
                // Of the same kind, a parameter holds while the method keeps it in its form.
                invalid = sub->getBaseflowType() != p->baseflowKind();
                // A baseflow parameter must also appear in the method's optimiser rows. When that
                // row has an inForm test, the method's present settings must pass it.
                if (BaseflowMethod *baseflow = sub->baseflow(); !invalid && baseflow) {
                    const auto *row =
                        findOptimiserParameter(baseflow->parameters(), p->parameterName());
                    invalid = !row || (row->inForm && !row->inForm(*baseflow));
                }
                break;
            }
            default: break;
            }
        } else if (auto *reach = dynamic_cast<Reach *>(&copy)) {
            format = "Route method has changed.\nOptimizer parameter %s is not valid for reach %s";
            invalid = p->family() == kFamilyRouting && reach->getRoutingType() != p->routingKind();
        }
        if (invalid) {
            postMessage2(format, p->parameterName(), copy.name(), kSeverityNote, kMessageNotice);
            it = parameters_.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    // The list is marked changed once per call, however many parameters were dropped.
    if (removed)
        markParameterListChanged();
}

// Unsaved or stale results clear the flag, and it stays 0 until prepare or readResultKeys sets it
// again.
int BasinOptimizer::isOptimized() {
    if (needsSaving_ || resultsOutOfDate_)
        optimisedFlag_ = 0;
    return optimisedFlag_;
}

void BasinOptimizer::setReloadResults(int flag) {
    for (const auto &e : elements_)
        e->setReloadResults(flag);
}

// The window is kept because prepareGridded gives it to the gridded precipitation it builds. Every
// copy gets both the run window and the time window.
void BasinOptimizer::setElementWindows(const DateTime &start, const DateTime &end,
                                       const std::string &id) {
    windowStart_ = start;
    windowEnd_ = end;
    windowId_ = id;
    for (const auto &e : elements_) {
        e->setRunWindow(start, end, id);
        e->setTimeWindow(start, end);
    }
}

// Drops any prepared grid so the next prepare builds it with this method and cell file.
void BasinOptimizer::setGriddedPrecipMethod(GriddedPrecipMethod *method,
                                            const std::string &gridCellPath) {
    griddedMethod_ = method;
    gridCellPath_ = gridCellPath;
    gridded_.reset();
    griddedLinks_.clear();
}

int BasinOptimizer::griddedSubbasinCount() const {
    return gridded_ ? gridded_->griddedSubbasinCount() : 0;
}

// Rebuilt on every prepare, with one link per gridded subbasin copy in element order. With none,
// it answers 0 and recompute runs no gridded step. A missing method or cell file, or a failed
// read, answers -1 and leaves gridded_ null. gridded_ is set last, so recompute uses it only when
// all steps succeeded.
int BasinOptimizer::prepareGridded() {
    gridded_.reset();
    griddedLinks_.clear();
    std::vector<GriddedCellSubbasin *> subbasins;
    for (const auto &e : elements_)
        if (e->kind() == kElementGriddedSubbasin) {
            griddedLinks_.push_back(
                std::make_unique<GriddedSubbasinLink>(static_cast<GriddedSubbasin &>(*e)));
            subbasins.push_back(griddedLinks_.back().get());
        }
    if (subbasins.empty())
        return 0;
    if (!griddedMethod_) {
        postMessage("Gridded precipitation method not defined for gridded subbasins",
                    kSeverityError, kMessageList);
        return -1;
    }
    if (gridCellPath_.empty()) {
        postMessage1("No grid cell file for basin model %s", basin_ ? basin_->name() : std::string(),
                     kSeverityError, kMessageList);
        return -1;
    }
    auto gridded = std::make_unique<GriddedPrecip>();
    gridded->setGriddedMethod(griddedMethod_);
    gridded->setTimeWindow(windowStart_, windowEnd_);
    if (gridded->readGridCellFile(subbasins, gridCellPath_) < 0)
        return -1;
    for (const auto &link : griddedLinks_)
        if (GriddedSubbasin *sub = link->subbasin())
            sub->prepareCellLosses();
    gridded_ = std::move(gridded);
    return 0;
}

void BasinOptimizer::setMetModel(PrecipManager *met) {
    for (const auto &e : elements_)
        if (auto *sub = dynamic_cast<Subbasin *>(e.get()))
            sub->setMeteorologicModel(met);
}

// ---- results and the file block ----

namespace {

// peakIndex stays -1 when every value is missing; sum and count cover defined values only.
struct SeriesFigures {
    double peak = kMissingValue;
    int peakIndex = -1;
    double sum = 0.0;
    int count = 0;
};

SeriesFigures figuresOf(const double *values, int n) {
    SeriesFigures f;
    for (int i = 0; i < n; ++i) {
        if (values[i] == kMissingValue)
            continue;
        // The strict comparison keeps the first of equal peaks. Example: 3, 7, missing, 7 gives
        // peak 7 at index 1, sum 17 and count 3.
        if (f.peakIndex < 0 || values[i] > f.peak) {
            f.peak = values[i];
            f.peakIndex = i;
        }
        f.sum += values[i];
        ++f.count;
    }
    return f;
}

// Flow times seconds in the basin's volume unit: 1000 m3, or acre-feet.
double volumeOf(double flowSum, int intervalMinutes) {
    // Example: a sum of 100 m3/s over 60-minute intervals is 360000 m3, written as 360. In English
    // units the cubic feet are divided by 43560, the cubic feet in an acre-foot.
    const double cubic = flowSum * intervalMinutes * 60.0;
    return basinUnitSystem() == kUnitSystemEnglish ? cubic / 43560.0 : cubic / 1000.0;
}

void writeField(std::ostream &out, const PrecisionNumber &n) {
    // Right-aligned in 9 columns, using the number's own text and decimals.
    out << std::setw(9) << std::right << n.text() << '\n';
}

} // namespace

// Takes simulated figures from the location's outflow in the basin's unit system, and observed
// figures from observed_, which is read now if empty. Both peak times are counted from the outflow
// record's start and interval. Answers -1, with the simulated part already filled, when no
// observed value is defined.
int BasinOptimizer::fillSummary(TrialSummary &summary) {
    summary.objectiveValue = objectiveValue_;
    if (!location_)
        return -1;
    TimeSeriesRecord &record = location_->outflowRecord();
    record.timesChanged();
    const double *values = nullptr;
    const int got = record.retrieve(values, basinUnitSystem());
    // An answer of -1 from retrieve still uses the record's data-block count; any other
    // nonpositive answer gives no values.
    const int n = got > 0 ? got : (got == -1 ? record.dataBlock().count : 0);
    const int interval = record.interval();
    const DateTime t0 = record.startTime();
    if (n > 0 && values) {
        const SeriesFigures s = figuresOf(values, n);
        if (s.peakIndex >= 0) {
            summary.simulatedPeak.set(s.peak, 2);
            summary.simulatedPeakTime = t0 + static_cast<long>(s.peakIndex) * interval;
            summary.simulatedVolume.set(volumeOf(s.sum, interval), 2);
        }
    }
    if (observed_.empty())
        location_->getObservedFlows(observed_);
    const SeriesFigures o = figuresOf(observed_.data(), static_cast<int>(observed_.size()));
    if (o.peakIndex < 0)
        return -1;
    summary.observedPeak.set(o.peak, 2);
    summary.observedPeakTime = t0 + static_cast<long>(o.peakIndex) * interval;
    summary.observedVolume.set(volumeOf(o.sum, interval), 2);
    return 0;
}

// Writes the trial's block, with its figures only when asked. A parameter whose write fails
// returns its code at once, before End: is written and with needsSaving_ still set. The answer is
// -1 when the stream has failed.
int BasinOptimizer::saveValues(std::ostream &out, int withResults) {
    out << '\n';
    out << "Optimize Location: " << (location_ ? location_->name() : locationName_) << '\n';
    out << "     Search Method: " << SearchMethod::kindName(search_ ? search_->kind() : 0) << '\n';
    out << "     Objective Function: "
        << objectiveFunctionKindName(objective_ ? objective_->kind() : 0) << '\n';
    out << "     Start Time: " << start_.dateTimeText(kDateStyleDayMonthYear) << '\n';
    out << "     End Time: " << end_.dateTimeText(kDateStyleDayMonthYear) << '\n';
    out << "     Percent Missing Flow: " << exactNumberText(percentMissing_) << '\n';
    if (withResults) {
        TrialSummary s;
        fillSummary(s);
        out << '\n';
        out << "     Objective Function Value: " << exactNumberText(objectiveValue_) << '\n';
        auto difference = [](const PrecisionNumber &a, const PrecisionNumber &b) {
            return a.isDefined() && b.isDefined() ? a - b : PrecisionNumber();
        };
        out << "\n     Simulated Peak Flow: ";
        writeField(out, s.simulatedPeak);
        out << "      Observed Peak Flow: ";
        writeField(out, s.observedPeak);
        out << "*             Difference: ";
        // A difference is left blank unless both sides are defined.
        writeField(out, difference(s.simulatedPeak, s.observedPeak));
        out << "\n     Simulated Time of Peak: "
            << s.simulatedPeakTime.dateTimeText(kDateStyleDayMonthYear) << '\n';
        out << "      Observed Time of Peak: "
            << s.observedPeakTime.dateTimeText(kDateStyleDayMonthYear) << '\n';
        out << "*                Difference: ";
        if (s.simulatedPeakTime.isDefined() && s.observedPeakTime.isDefined())
            out << (s.simulatedPeakTime.units() - s.observedPeakTime.units());
        out << " minutes\n";
        out << "\n     Simulated Volume: ";
        writeField(out, s.simulatedVolume);
        out << "      Observed Volume: ";
        writeField(out, s.observedVolume);
        out << "*          Difference: ";
        writeField(out, difference(s.simulatedVolume, s.observedVolume));
    }
    if (pattern_)
        pattern_->saveValues(out);
    for (int i = 0; i < parameterCount(); ++i)
        if (BasinOptimizerParameter *p = basinParameter(i))
            if (const int r = p->write(out); r != 0)
                return r;
    out << "End:\n";
    needsSaving_ = 0;
    return out ? 0 : -1;
}

// Reads the lines in order: a component line names the element for the parameter lines after it,
// and value keys go to the latest parameter. Value keys before any parameter line, and unknown
// keys, are left unused for other readers. The first parameter that cannot be added stops the read
// with -1.
int BasinOptimizer::readParameterKeys(KeywordList &lines) {
    std::string component;
    BasinOptimizerParameter *current = nullptr;
    for (KeywordLine &line : lines) {
        if (line.used)
            continue;
        const std::string &key = line.key;
        if (key == "component") {
            component = line.value;
            line.used = 1;
        } else if (key == "parameter") {
            line.used = 1;
            current = addParameter(component, line.value);
            if (!current)
                return -1;
        } else if (key == "localflowpatterntype") {
            line.used = 1;
            // A pattern line replaces any present pattern, but only at a reach location; its kind
            // is then set from the value.
            if (LocalFlowPattern *pattern = createLocalFlowPattern())
                pattern->setPatternKind(patternKindFromKeyword(line.value));
        } else if (key == "end") {
            line.used = 1;
        } else if (current) {
            if (key == "initialvalue")
                current->setInitialValue(line.value);
            else if (key == "minimumconstraint")
                current->setMinimum(line.value);
            else if (key == "maximumconstraint")
                current->setMaximum(line.value);
            else if (key == "locked")
                current->setLocked(
                    plat::text::lower(line.value).find("yes") != std::string::npos ? 1 : 0);
            else if (key == "optimizedvalue")
                current->setOptimizedValue(line.value);
            else if (key == "partialderivative")
                current->setPartialDerivative(line.value);
            else if (key == "sensitivity")
                current->setSensitivity(line.value);
            else
                continue;
            line.used = 1;
        }
    }
    return 0;
}

// The summary figure keys are consumed but not kept, since fillSummary works them out again.
// needsSaving_ is cleared either way, and the location reloads its results only when the trial is
// marked optimised.
void BasinOptimizer::readResultKeys(KeywordList &lines) {
    int optimized = 0;
    for (KeywordLine &line : lines) {
        if (line.used)
            continue;
        const std::string &key = line.key;
        if (key == "objectivefunctionvalue") {
            setObjectiveFunctionValue(line.value);
            // Zero is a perfect fit: as optimised as any other value.
            if (objectiveValue_.isDefined() && objectiveValue_.storedValue() >= 0.0) {
                objectiveValue_.setDecimals(1);
                optimized = 1;
            }
        } else if (key == "objectivefunction") {
            setObjectiveFunctionByName(line.value);
        } else if (key == "percentmissingflow") {
            setPercentMissing(line.value);
        } else if (key == "searchmethod") {
            setSearchMethodByName(line.value);
        } else if (key == "starttime") {
            setStartTime(DateTime(line.value, kGranularityMinute));
        } else if (key == "endtime") {
            setEndTime(DateTime(line.value, kGranularityMinute));
        } else if (key != "observedpeakflow" && key != "observedvolume" &&
                   key != "observedtimeofpeak" && key != "simulatedpeakflow" &&
                   key != "simulatedvolume" && key != "simulatedtimeofpeak" && key != "end") {
            continue;
        }
        line.used = 1;
    }
    needsSaving_ = 0;
    if (optimized) {
        optimisedFlag_ = 1;
        resultsOutOfDate_ = 0;
        if (location_)
            location_->setReloadResults(1);
    }
}

// A new pattern of kind kPatternObserved replaces any present one. At a location that is not a
// reach, nothing changes and null is returned.
LocalFlowPattern *BasinOptimizer::createLocalFlowPattern() {
    if (!location_ || location_->kind() != kElementReach) {
        postMessage("Local flow can only be used for a reach", kSeverityError, kMessageNotice);
        return nullptr;
    }
    pattern_ = std::make_unique<LocalFlowPattern>(location_, kPatternObserved);
    return pattern_.get();
}

} // namespace tal
