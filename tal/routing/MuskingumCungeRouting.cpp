// The Muskingum-Cunge scheme: step choice, resampling and the node iteration.
#include "tal/routing/MuskingumCungeRouting.h"

#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"
#include "tal/core/UnitValue.h"
#include "libHydro/MuskingumCunge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tal {

// Copies the node flows, computation step and saved flows as well as the parameters, so a clone
// continues routing from the same point as its source.
MuskingumCungeRouting::MuskingumCungeRouting(const MuskingumCungeRouting &other,
                                             RoutingHost *owner)
    : RoutingMethod(other, owner), length_(other.length_), slope_(other.slope_),
      indexFlow_(other.indexFlow_), nodeCount_(other.nodeCount_), state_(other.state_),
      step_(other.step_), savedNodeCount_(other.savedNodeCount_),
      savedFlows_(other.savedFlows_) {}

void MuskingumCungeRouting::setUnitSystem(int unitSystem) {
    length_.setUnitSystem(unitSystem);
    slope_.setUnitSystem(unitSystem);
    indexFlow_.setUnitSystem(unitSystem);
}

// The error counts from both checks are summed; the energy-slope check is given 0.0004 as its
// threshold.
int MuskingumCungeRouting::validate() {
    int errors = 0;
    errors += validateParameter(length_, "No length set for reach %s",
                                "Invalid reach length for reach %s");
    errors += validateEnergySlope(slope_, 0.0004,
                                  "Muskingum-Cunge routing may not be accurate when energy "
                                  "slope is less than 0.0004; Reach %s");
    return errors;
}

// Clearing the state and the node count makes routeFromState choose new steps from the first
// block's inflow. A loaded state replaces them only when a start from state is requested; step_
// keeps the value loadState gave it.
int MuskingumCungeRouting::prepare(int &startFromState) {
    state_.clear();
    nodeCount_ = 0;
    if (startFromState != 0 && !savedFlows_.empty()) {
        // routeNodes needs at least two nodes, one upstream and one downstream.
        if (savedNodeCount_ < 2)
            return refuseSavedState("it holds fewer than two nodes");
        // Written as !(step_ > 0.0) so that a NaN step is refused as well as zero or a negative
        // step.
        if (!(step_ > 0.0))
            return refuseSavedState("its computation step is not above 0");
        state_ = savedFlows_;
        nodeCount_ = savedNodeCount_;
    }
    return 0;
}

void MuskingumCungeRouting::copyCommon(const MuskingumCungeRouting &other) {
    length_ = other.length_;
    slope_ = other.slope_;
    indexFlow_ = other.indexFlow_;
}

// Accepts either Muskingum-Cunge kind but copies only the length, slope and index flow that both
// kinds share; section parameters are left as they are.
void MuskingumCungeRouting::copyFrom(const RoutingMethod &other) {
    if (other.kind() == kRouteMuskingumCungeStandard || other.kind() == kRouteMuskingumCunge8Point)
        copyCommon(static_cast<const MuskingumCungeRouting &>(other));
}

void MuskingumCungeRouting::writeCommon(std::ostream &out) {
    if (length_.isDefined())
        out << "     Length: " << length_.text() << "\n";
    if (slope_.isDefined())
        out << "     Energy Slope: " << slope_.text() << "\n";
    if (indexFlow_.isDefined())
        out << "     Index Flow: " << indexFlow_.text() << "\n";
}

void MuskingumCungeRouting::write(std::ostream &out) {
    RoutingMethod::write(out);
    writeCommon(out);
}

// Returns true and marks the line used only for the three shared keys, so a derived readKeys can
// skip those lines and handle the rest.
bool MuskingumCungeRouting::readCommonKey(KeywordLine &line) {
    if (line.key == "length")
        setLength(line.value);
    else if (line.key == "energyslope")
        setEnergySlope(line.value);
    else if (line.key == "indexflow")
        setIndexFlow(line.value);
    else
        return false;
    line.used = 1;
    return true;
}

void MuskingumCungeRouting::readKeys(KeywordList &lines) {
    for (auto &line : lines)
        readCommonKey(line);
}

// The step is written at 17 significant digits so that it reads back as the same double; the
// stream's earlier precision is then restored for the flows. An empty state is written as a single
// 0.
void MuskingumCungeRouting::saveState(std::ostream &out) {
    RoutingMethod::saveState(out);
    const auto precision = out.precision(17);
    out << step_ << ' ';
    out.precision(precision);
    if (state_.empty())
        out << 0;
    else
        writeSavedValues(out, state_);
    out << "\n";
}

// No state line at all returns 0 and changes nothing. step_, savedFlows_ and savedNodeCount_ are
// set only after the step and every flow have been read.
int MuskingumCungeRouting::loadState(std::istream &in) {
    std::vector<std::string> tokens;
    if (!readStateLine(in, tokens))
        return 0;
    if (tokens.empty())
        return refuseSavedState("the line ends before its computation step");
    char *end = nullptr;
    const double step = std::strtod(tokens[0].c_str(), &end);
    // The step token must be used up to its end and be finite; for example "12x" or "inf" is
    // refused.
    if (!end || *end != '\0' || !std::isfinite(step))
        return refuseSavedState("\"" + tokens[0] + "\" is not a computation step");
    std::size_t pos = 1;
    std::vector<double> flows;
    // The cap is kMaxDistanceSteps + 1 because chooseSteps clamps the distance steps to
    // kMaxDistanceSteps, which gives one more node.
    if (takeSavedValues(tokens, pos, kMaxDistanceSteps + 1, flows) != 0)
        return -1;
    step_ = step;
    savedFlows_ = flows;
    savedNodeCount_ = static_cast<int>(flows.size());
    return 0;
}

int MuskingumCungeRouting::hydraulicsError(int code, const std::string &message) const {
    return postLibraryError("Unable to route for %s ", ownerName(), message, code);
}

// A rise runs from the last trough to the highest value after it, and it ends when the flow falls
// below half that peak. Example: values 1,3,5,2,1 at 60 minutes give a trough at 0 and a peak at
// 2. Then 2 < 5/2 closes the rise at 120 minutes and restarts at index 3, and the final 1 moves
// the trough past the peak, so the result is 120.
int MuskingumCungeRouting::meanRiseTime(const double *values, int count, int intervalMinutes) {
    if (count <= 0)
        return 0;
    int trough = 0, peak = 0, rises = 0;
    long sum = 0;
    double low = values[0], top = values[0];
    for (int j = 0; j < count; ++j) {
        const double v = values[j];
        // A value that is not above the low, including a NaN or a flat value, moves the trough
        // forward.
        if (!(v > low)) {
            low = v;
            trough = j;
        } else if (v > top) {
            top = v;
            peak = j;
        } else if (v < top / 2.0) {
            if (peak > trough) {
                ++rises;
                sum += static_cast<long>(peak - trough) * intervalMinutes;
            }
            low = top = v;
            trough = peak = j;
        }
    }
    // Counts a rise that is still open when the hydrograph ends.
    if (peak > trough) {
        ++rises;
        sum += static_cast<long>(peak - trough) * intervalMinutes;
    }
    return rises == 0 ? 0 : static_cast<int>(sum / rises);
}

namespace {

// Rounds halves upward: 2.5 gives 3 and -2.5 gives -2.
long roundHalfUp(double v) {
    return static_cast<long>(std::floor(v + 0.5));
}

// Whole computation steps in an interval of dt0 seconds for a step of about step seconds.
long stepsPerInterval(double dt0, double step) {
    // A non-positive or NaN step, or one at least as long as the interval, gives a single step.
    if (!(step > 0.0) || step >= dt0)
        return 1;
    // The 1e-9 keeps an exact quotient such as 3600 / 900 from rounding up to 5 when floating
    // error leaves it just above 4. Example: dt0 3600 and step 1000 give ceil(3.6) = 4 steps of
    // 900 s.
    return std::max(1L, static_cast<long>(std::ceil(dt0 / step - 1e-9)));
}

} // namespace

// Example: length 10000 m, celerity 2 m/s, dt0 3600 s and no rise time give dt 3600. With q 100,
// top 50 and slope 0.001, q / (top s c) = 1000, so dx = min(7200, 4100) = 4100. That gives m = 2,
// dx 5000 and 3 nodes, and then dx / c = 2500 gives 2 steps of 1800 s.
int MuskingumCungeRouting::chooseSteps(double q, int riseMinutes, double dt0) {
    double depth = 0.0, area = 0.0, top = 0.0, c = 0.0;
    if (channelHydraulics(q, 2.0, depth, area, top, c) != 0)
        return -1;
    // Falls back to 0.15 m/s when the section gives no positive celerity, so that length / c stays
    // finite.
    if (!(c > 0.0))
        c = 0.15;
    const double length = length_.metricValue().value();
    const double s = slope_.value();
    double dt = std::min(length / c, dt0);
    // Limits the step to one twentieth of the mean rise time.
    if (riseMinutes > 0)
        dt = std::min(dt, riseMinutes * 60.0 / 20.0);
    if (dt < dt0)
        dt = dt0 / static_cast<double>(std::max(1L, roundHalfUp(dt0 / dt)));
    double dx = c * dt;
    if (top > 0.0 && s > 0.0)
        dx = std::min(dx, 0.5 * (c * dt + q / (top * s * c)));
    // The distance steps are held between 1 and kMaxDistanceSteps, whatever dx is.
    const long m = std::clamp(roundHalfUp(length / dx), 1L, static_cast<long>(kMaxDistanceSteps));
    dx = length / static_cast<double>(m);
    nodeCount_ = static_cast<int>(m) + 1;
    // The step is made a whole fraction of the interval (not only at most dx / c) so that every
    // block, whatever its length, is computed on the same grid: a run split at a saved state
    // then gives the same outflow as the run in one piece.
    step_ = dt0 / static_cast<double>(stepsPerInterval(dt0, std::min(dt0, dx / c)));
    return 0;
}

int MuskingumCungeRouting::beginRoute() {
    // The section must be in working units before chooseSteps or routeNodes asks for hydraulics.
    prepareSection();
    return 0;
}

int MuskingumCungeRouting::routeFromState(const double *inflow, int n, double *outflow) {
    const double dt0 = intervalMinutes() * 60.0;
    // A node count of 0 means there was no loaded state and no earlier block, so steps are chosen
    // here and every node starts at the first inflow.
    if (nodeCount_ == 0) {
        double q = 0.0;
        int rise = 0;
        // A positive index flow takes precedence; otherwise half the block's inflow range is used,
        // together with its mean rise time.
        if (indexFlow_.isDefined() && indexFlow_.metricValue().value() > 0.0) {
            q = indexFlow_.metricValue().value();
        } else {
            const auto [lo, hi] = std::minmax_element(inflow, inflow + n);
            q = (*hi - *lo) / 2.0;
            rise = meanRiseTime(inflow, n, intervalMinutes());
        }
        if (chooseSteps(q, rise, dt0) != 0)
            return -1;
        state_.assign(static_cast<std::size_t>(nodeCount_), inflow[0]);
    }
    // k is recomputed from step_, which may have come from a saved state rather than from
    // chooseSteps.
    const long k = stepsPerInterval(dt0, step_);
    const double dt = dt0 / static_cast<double>(k);
    // (n - 1) * k + 1 keeps the first and last fine values at the same times as the coarse ones;
    // for example 25 values with k = 2 give 49.
    const long ntLong = static_cast<long>(n - 1) * k + 1;
    const int nt = static_cast<int>(ntLong);
    const bool metric = basinUnitSystem() == kUnitSystemMetric;
    // Uses the length in the basin's units, not the metric value, because it is only reported next
    // to the m or ft label.
    const double dx = length_.value() / (nodeCount_ - 1);
    postMessage(formatMessage("Muskingum-Cunge parameters for reach %s\n     delta t = %.0f sec,  "
                              "delta x = %.0f %s",
                              {ownerName(), dt, dx, std::string(metric ? "m" : "ft")}),
                kSeverityNote, kMessageList);
    std::vector<double> fine(static_cast<std::size_t>(nt)), lateral(fine.size(), 0.0),
        routed(fine.size());
    const int32_t oldCount = n, newCount = nt;
    // Inflow is resampled to the fine step, routed with zero lateral flow, and resampled back to
    // the interval.
    hydro::ChangeTimeInterval(dt0, dt, oldCount, newCount, inflow, fine.data());
    const int answer = routeNodes(dt, nt, fine.data(), lateral.data(), routed.data());
    if (answer != 0)
        return answer;
    hydro::ChangeTimeInterval(dt, dt0, newCount, oldCount, routed.data(), outflow);
    return 0;
}

// The node iteration is this routing's own: it carries the flows at every node from block to
// block and from a saved state, which the library's whole-hydrograph Muskingum-Cunge routine
// does not. The channel hydraulics and the coefficients are the library's.
int MuskingumCungeRouting::routeNodes(double dt, int nt, const double *inflow,
                                      const double *lateral, double *outflow) {
    const int nodes = nodeCount_;
    // The state must hold one flow for each node, as prepare or routeFromState leaves it.
    if (nodes < 2 || static_cast<int>(state_.size()) != nodes)
        return -1;
    const double dx = length_.metricValue().value() / (nodes - 1);
    const double s = slope_.value();
    // f holds the node flows at the previous time. As each node j is computed, f[j-1] is
    // overwritten with the upstream flow at the current time, so once a time step is done f holds
    // that time's flows.
    std::vector<double> f(state_);
    f[0] = inflow[0];
    // Every hydraulics call starts from the same depth guess: the library iterates the depth
    // only to a tolerance, so a guess carried from the last step would make the outflow depend
    // on where blocks begin and on whether the run was restarted from a saved state.
    constexpr double kDepthGuess = 2.0;
    // The first output is the downstream flow carried from the previous block or saved state, not
    // a newly computed value.
    outflow[0] = state_.back();
    for (int i = 1; i < nt; ++i) {
        double u = inflow[i];
        const double ql = lateral[i];
        double qn = kMissingValue;
        for (int j = 1; j < nodes; ++j) {
            const double fu = f[static_cast<std::size_t>(j - 1)];
            const double fd = f[static_cast<std::size_t>(j)];
            // Once any input is missing, qn is missing, and it becomes u for every node further
            // downstream at that time.
            if (isMissing(u) || isMissing(fu) || isMissing(fd) || isMissing(ql)) {
                qn = kMissingValue;
            } else {
                // First reference flow: the mean of the three known corner flows plus the lateral
                // inflow over the subreach.
                double qe = (u + fu + fd) / 3.0 + ql * dx;
                double qp = qe;
                for (int pass = 1;; ++pass) {
                    double courant = 1.0, cell = 1.0;
                    // At or below 0.01 m3/s the hydraulics are skipped, and the Courant and cell
                    // numbers stay at 1.
                    if (qe > 0.01) {
                        double depth = 0.0, area = 0.0, top = 0.0, c = 0.0;
                        if (channelHydraulics(qe, kDepthGuess, depth, area, top, c) != 0)
                            return -1;
                        // A section without celerity or width has no wave to scale by.
                        if (c > 0.0 && top > 0.0) {
                            courant = c * dt / dx;
                            cell = qe / (top * s * c * dx);
                        }
                    }
                    const hydro::MuskingumCungeCoefficients cf =
                        hydro::muskingumCungeCoefficients(courant, cell);
                    qn = cf.c4 * ql * dx + cf.c1 * fu + cf.c3 * fd + cf.c2 * u;
                    // Negative or NaN results are set to 0.
                    if (!(qn >= 0.0))
                        qn = 0.0;
                    // Stops when the estimate changes by no more than 1% of the previous one, or
                    // after the 21st pass.
                    if (!(std::fabs(qp - qn) > 0.01 * qp) || pass > 20)
                        break;
                    qp = qn;
                    // Later passes use the mean of all four corner flows, including the new
                    // estimate.
                    qe = (qn + fu + fd + u) / 4.0;
                }
            }
            f[static_cast<std::size_t>(j - 1)] = u;
            u = qn;
        }
        f[static_cast<std::size_t>(nodes - 1)] = qn;
        outflow[i] = qn;
    }
    // The flows at the last time are kept, so the next block and saveState continue from them.
    state_ = f;
    return 0;
}

} // namespace tal
