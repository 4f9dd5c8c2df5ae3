// Muskingum routing through subreaches by the library's Muskingum routine.
#include "tal/routing/MuskingumRouting.h"

#include "tal/core/Messages.h"
#include "libHydro/Routing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tal {

namespace {

PrecisionNumber getStepCount(const RoutingMethod &method, int) {
    return PrecisionNumber(static_cast<const MuskingumRouting &>(method).steps());
}

// Truncates toward zero: 3.9 gives 3 and -0.5 gives 0, which setStepsValue rejects with -1.
int setStepCount(RoutingMethod &method, int, const PrecisionNumber &number) {
    return static_cast<MuskingumRouting &>(method).setStepsValue(
        static_cast<int>(std::trunc(number.storedValue())));
}

} // namespace

// The steps are a count the method files and checks itself.
RoutingMethod::Table MuskingumRouting::parameterTable() {
    // K and x are read straight from the members with their own messages. The step count goes
    // through the getter and setter above and is marked as a whole number.
    static const Parameter kTable[] = {
        {kParamMuskingumK, "Muskingum K", "Muskingum K", "No Muskingum k set for reach %s",
         "Invalid Muskingum k for reach %s", parameterMember<RoutingMethod>(&MuskingumRouting::k_)},
        {kParamMuskingumX, "Muskingum X", "Muskingum x", "No Muskingum x set for reach %s",
         "Invalid Muskingum x for reach %s", parameterMember<RoutingMethod>(&MuskingumRouting::x_)},
        {.code = kParamStepCount,
         .optimiserName = "Number of Steps",
         .get = getStepCount,
         .set = setStepCount,
         .whole = true},
    };
    return kTable;
}

MuskingumRouting::MuskingumRouting(RoutingHost *owner) : RoutingMethod(owner) {
    initialiseParameters();
}

MuskingumRouting::MuskingumRouting(const MuskingumRouting &other, RoutingHost *owner)
    : RoutingMethod(other, owner), steps_(other.steps_), state_(other.state_), saved_(other.saved_),
      startFromInflow_(other.startFromInflow_) {
    copyParameterValues(other);
}

int MuskingumRouting::validate() {
    int errors = RoutingMethod::validate();
    // An unset count and an out-of-range count, which must be from 1 to kMaxSteps, get separate
    // messages.
    if (steps_ == kStepsUnset)
        errors += postError("The number of steps is not set for reach %s");
    else if (steps_ < 1 || steps_ > kMaxSteps)
        errors += postError("Invalid number of Muskingum steps for reach %s");
    return errors;
}

int MuskingumRouting::prepare(int &startFromState) {
    // One flow per subreach; a negative step count gives an empty state.
    state_.assign(static_cast<std::size_t>(std::max(steps_, 0)), 0.0);
    // Only a value of 1 restores, and only when the saved list has one flow per step. Otherwise
    // the state is filled from the first inflow at the first route.
    if (startFromState == 1 && !saved_.empty()) {
        if (saved_.size() != state_.size())
            return refuseSavedState("it holds " + std::to_string(saved_.size()) +
                                    " subreach flows for " + std::to_string(steps_) + " steps");
        state_ = saved_;
        startFromInflow_ = 0;
    } else {
        startFromInflow_ = 1;
    }
    return 0;
}

void MuskingumRouting::copyFrom(const RoutingMethod &other) {
    if (other.kind() != kind())
        return;
    copyParameterValues(other);
    steps_ = static_cast<const MuskingumRouting &>(other).steps_;
}

int MuskingumRouting::setSteps(const std::string &text) {
    // Non-numeric text gives 0, which is stored and returns -1.
    return setStepsValue(std::atoi(text.c_str()));
}

// A value of zero or less is still stored and marked changed, but returns -1; an unchanged value
// returns 0 without calling changed.
int MuskingumRouting::setStepsValue(int steps) {
    if (steps == steps_)
        return 0;
    steps_ = steps;
    changed();
    return steps_ > 0 ? 0 : -1;
}

void MuskingumRouting::write(std::ostream &out) {
    RoutingMethod::write(out);
    out << "     Muskingum Steps: " << steps_ << "\n";
}

void MuskingumRouting::readKeys(KeywordList &lines) {
    RoutingMethod::readKeys(lines);
    for (auto &line : lines)
        if (line.key == "muskingumsteps") {
            setSteps(line.value);
            line.used = 1;
        }
}

void MuskingumRouting::saveState(std::ostream &out) {
    saveValueListState(out, state_);
}

int MuskingumRouting::loadState(std::istream &in) {
    // Reads at most kMaxSteps flows into saved_; prepare decides whether they are used.
    return loadValueListState(in, kMaxSteps, saved_);
}

int MuskingumRouting::beginRoute() {
    if (steps_ <= 0)
        return -1;
    // Rebuilds the state from scratch when the step count changed after prepare, so a saved state
    // is not used then.
    if (static_cast<int>(state_.size()) != steps_) { // steps changed since prepare
        int fresh = 0;
        prepare(fresh);
    }
    // The interval is in minutes and K is compared in hours; for example a 120 minute interval
    // with K = 1.5 (90 minutes) gets the warning.
    if (intervalMinutes() > k_.value() * 60.0)
        postMessage2("Error in routing for %s\n     Control specifications time interval "
                     "exceeds Muskingum k for reach %s",
                     ownerName(), ownerName(), kSeverityWarning, kMessageList);
    return 0;
}

int MuskingumRouting::routeFromState(const double *inflow, int count, double *outflow) {
    // Done once, so that later blocks continue from the routed subreach flows.
    if (startFromInflow_ == 1) {
        std::fill(state_.begin(), state_.end(), inflow[0]);
        startFromInflow_ = 0;
    }
    std::vector<double> final(state_.size());
    int32_t code = 0;
    hydro::MessageBuffer message;
    hydro::RouteMuskingum({k_.value(), x_.value()},
                          {intervalMinutes(), steps_, state_.data(), final.data(), count, inflow,
                           outflow},
                          code, message.field());
    if (code != 0 && postLibraryError("Error in routing for %s", ownerName(),
                                      message.str(), code) != 0)
        return -1;
    // The library's final subreach flows become the state for the next block. They are also kept
    // after a reported warning, but not after an error.
    state_ = final;
    return 0;
}

void registerMuskingumRouting() {
    registerRoutingKind(
        {kRouteMuskingum, "Muskingum", "muskingum",
         [](RoutingHost *owner) { return std::make_unique<MuskingumRouting>(owner); },
         MuskingumRouting::parameterTable});
}

} // namespace tal
