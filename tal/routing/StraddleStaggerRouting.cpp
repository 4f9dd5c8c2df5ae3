// Straddle-stagger routing: a lag followed by a centred moving average over the straddle.
#include "tal/routing/StraddleStaggerRouting.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>

namespace tal {

// size_ is the number of whole intervals in the duration, rounded down to an even number, plus 3,
// so the window is always odd and has a middle. partial_ is the leftover minutes of half the
// duration. Example: duration 45 and interval 10 give size 7, partial 2 and fraction 0.2; a
// duration of 0 gives size 3.
void StraddleWindow::setDuration(int duration, int interval) {
    interval_ = interval > 0 ? interval : 1;
    duration_ = duration > 0 ? duration : 0;
    size_ = (duration_ / interval_) / 2 * 2 + 3;
    partial_ = (duration_ / 2) % interval_;
    fraction_ = static_cast<double>(partial_) / interval_;
}

double StraddleWindow::average(const double *v) const {
    const int n = size_;
    if (duration_ <= 0)
        return v[n / 2];
    const double r = partial_, f = fraction_, dt = interval_;
    // The oldest end strip, r minutes wide: a trapezoid from v[1] back to a point f of the way
    // toward v[0].
    double area = r * (v[1] + (v[0] - v[1]) * f / 2.0);
    // Full trapezoids of one interval each between the interior values v[1] to v[n − 2].
    for (int k = 1; k < n - 2; ++k)
        area += (v[k] + v[k + 1]) * dt / 2.0;
    // The newest end strip, the mirror of the first, from v[n − 2] toward v[n − 1].
    area += r * (v[n - 2] + f * (v[n - 1] - v[n - 2]) / 2.0);
    return area / duration_;
}

// Copies the parameters and the routing state (history, saved history and window), so the new
// reach routes on from the same point.
StraddleStaggerRouting::StraddleStaggerRouting(const StraddleStaggerRouting &other,
                                               RoutingHost *owner)
    : RoutingMethod(other, owner), lag_(other.lag_), duration_(other.duration_),
      showTimeInHours_(other.showTimeInHours_), window_(other.window_),
      lagMinutes_(other.lagMinutes_), interval_(other.interval_), history_(other.history_),
      savedHistory_(other.savedHistory_), savedWindowCount_(other.savedWindowCount_),
      startFromInflow_(other.startFromInflow_) {}

void StraddleStaggerRouting::setUnitSystem(int unitSystem) {
    lag_.setUnitSystem(unitSystem);
    duration_.setUnitSystem(unitSystem);
}

int StraddleStaggerRouting::validate() {
    int errors = 0;
    errors += validateParameter(lag_, "No lag set for reach %s", "Invalid lag for reach %s");
    // A straddle of no duration has nothing to average over.
    if (!duration_.isDefined())
        errors += postError("No straddle duration set for reach %s");
    else if (duration_.validate() != 0 || static_cast<int>(duration_.value()) <= 0)
        errors += postError("Invalid straddle duration for reach %s");
    return errors;
}

// A missing or non-positive routing interval becomes 1 minute. Lag and duration are truncated to
// whole minutes, and absent or non-positive values become 0.
void StraddleStaggerRouting::geometry() {
    interval_ = owner() ? owner()->routingInterval() : 0;
    if (interval_ <= 0)
        interval_ = 1;
    lagMinutes_ = lag_.isDefined() && lag_.value() > 0 ? static_cast<int>(lag_.value()) : 0;
    const int duration =
        duration_.isDefined() && duration_.value() > 0 ? static_cast<int>(duration_.value()) : 0;
    window_.setDuration(duration, interval_);
}

// Example: lag 25, interval 10 and a window of 7 (middle 3) need 2 + 3 + 2 = 7 inflows.
int StraddleStaggerRouting::historySize() const {
    return lagMinutes_ / interval_ + window_.middle() + 2;
}

// A saved history is used only when its length and window count match the current lag and
// duration. Otherwise the result of refuseSavedState is returned. Without a saved state,
// startFromInflow_ makes the first routeBlock seed the history from its first inflow.
int StraddleStaggerRouting::prepare(int &startFromState) {
    geometry();
    history_.clear();
    if (startFromState == 1 && !savedHistory_.empty()) {
        if (static_cast<int>(savedHistory_.size()) != historySize() ||
            savedWindowCount_ != window_.size())
            return refuseSavedState("it holds " + std::to_string(savedHistory_.size()) +
                                    " inflows and a window of " +
                                    std::to_string(savedWindowCount_) + " where the lag and "
                                    "duration need " + std::to_string(historySize()) + " and " +
                                    std::to_string(window_.size()));
        history_ = savedHistory_;
        startFromInflow_ = 0;
    } else {
        startFromInflow_ = 1;
    }
    return 0;
}

// The inflow lagged to series position index by the lag ring's rule: linear between the two
// inflows that bracket the delayed time, never below 0. A delayed time past the last inflow
// takes the last inflow: the route never reads beyond the inflow it was given, and wherever
// the lag reaches back far enough the window's far end is the true lagged inflow.
double StraddleStaggerRouting::laggedAt(const std::vector<double> &series, long index) const {
    // Splits the lag into q whole intervals and r leftover minutes. Example: lag 25 and interval
    // 10 give q = 2 and r = 5, halfway between series[index − 3] and series[index − 2]. Indices
    // are clamped into the series.
    const long last = static_cast<long>(series.size()) - 1;
    const long q = lagMinutes_ / interval_;
    const int r = lagMinutes_ % interval_;
    auto at = [&](long i) { return series[static_cast<std::size_t>(std::clamp(i, 0L, last))]; };
    const double a = at(index - q - 1);
    const double b = at(index - q);
    const double lagged = a + (b - a) * static_cast<double>(interval_ - r) / interval_;
    return lagged < 0.0 ? 0.0 : lagged;
}

int StraddleStaggerRouting::routeBlock(const double *inflow, int count, double *outflow) {
    if (count <= 0)
        return 0;
    if (startFromInflow_ == 1 || history_.empty()) {
        // A fresh start assumes the flow was steady at the first inflow for all the history the
        // lag and window need.
        history_.assign(static_cast<std::size_t>(historySize()), inflow[0]);
        startFromInflow_ = 0;
    }
    // The history ends with the inflow at the first time of this window.
    std::vector<double> series = history_;
    // inflow[0] is skipped because the history already ends with it.
    series.insert(series.end(), inflow + 1, inflow + count);
    const long first = static_cast<long>(history_.size()) - 1;
    const int n = window_.size(), h = window_.middle();
    std::vector<double> values(static_cast<std::size_t>(n));
    for (int j = 0; j < count; ++j) {
        // The window is centred on the series position of inflow j, oldest value first.
        for (int i = 0; i < n; ++i)
            values[static_cast<std::size_t>(i)] = laggedAt(series, first + j - h + i);
        outflow[j] = window_.average(values.data());
    }
    // The series holds historySize() + count − 1 values and count is at least 1, so the tail slice
    // always fits.
    history_.assign(series.end() - historySize(), series.end());
    return 0;
}

// Copies the lag and duration only; the routing state stays with this reach.
void StraddleStaggerRouting::copyFrom(const RoutingMethod &other) {
    if (other.kind() != kind())
        return;
    const auto &o = static_cast<const StraddleStaggerRouting &>(other);
    lag_ = o.lag_;
    duration_ = o.duration_;
}

void StraddleStaggerRouting::setShowTimeInHours(int flag) {
    if (flag == showTimeInHours_)
        return;
    showTimeInHours_ = flag;
    changed();
}

void StraddleStaggerRouting::write(std::ostream &out) {
    RoutingMethod::write(out);
    if (lag_.isDefined())
        out << "     Lag: " << lag_.text() << "\n";
    if (duration_.isDefined())
        out << "     Straddle Duration: " << duration_.text() << "\n";
    if (showTimeInHours_ == 1)
        out << "     Show lag in hours: Yes\n";
}

// Unlike the spillway readers, it does not skip lines already used. The show-time flag is set when
// the value contains yes in any letter case.
void StraddleStaggerRouting::readKeys(KeywordList &lines) {
    for (auto &line : lines) {
        if (line.key == "lag") {
            setLag(line.value);
        } else if (line.key == "straddleduration") {
            setStraddleDuration(line.value);
        } else if (line.key == "showtimeinhours" || line.key == "showlaginhours") {
            std::string v = line.value;
            for (auto &c : v)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            setShowTimeInHours(v.find("yes") != std::string::npos ? 1 : 0);
        } else {
            continue;
        }
        line.used = 1;
    }
}

// The line holds the inflow history (the lag's part, oldest first) and the window of lagged
// inflows centred on the last time routed.
void StraddleStaggerRouting::saveState(std::ostream &out) {
    RoutingMethod::saveState(out);
    if (history_.empty()) {
        out << "0 0\n";
        return;
    }
    writeSavedValues(out, history_);
    std::vector<double> window(static_cast<std::size_t>(window_.size()));
    const long last = static_cast<long>(history_.size()) - 1;
    for (int i = 0; i < window_.size(); ++i)
        window[static_cast<std::size_t>(i)] = laggedAt(history_, last - window_.middle() + i);
    out << ' ';
    writeSavedValues(out, window);
    out << "\n";
}

// No state line returns 0 and leaves the saved state as it was. Only the window's count is kept,
// for prepare's size check.
int StraddleStaggerRouting::loadState(std::istream &in) {
    std::vector<std::string> tokens;
    if (!readStateLine(in, tokens))
        return 0;
    std::size_t pos = 0;
    std::vector<double> history, window;
    // 30000 minutes of lag and of straddle at a one-minute interval.
    constexpr int kMaxHistory = 30000 + 15000 + 2;
    if (takeSavedValues(tokens, pos, kMaxHistory, history) != 0 ||
        takeSavedValues(tokens, pos, 30000 + 3, window) != 0)
        return -1;
    savedHistory_ = history;
    savedWindowCount_ = static_cast<int>(window.size());
    return 0;
}

// Registers the display name, the keyword name and a factory that builds a fresh routing for an
// owner.
void registerStraddleStaggerRouting() {
    registerRoutingKind({kRouteStraddleStagger, "Straddle Stagger", "straddle stagger",
                         [](RoutingHost *owner) {
                             return std::make_unique<StraddleStaggerRouting>(owner);
                         }});
}

} // namespace tal
