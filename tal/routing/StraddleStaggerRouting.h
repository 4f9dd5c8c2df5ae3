// StraddleStaggerRouting: the inflow lagged, then averaged over a straddle window centred on
// each time; StraddleWindow holds the window's geometry and its trapezoid average.
#pragma once

#include "tal/routing/RoutingMethod.h"

#include <vector>

namespace tal {

class StraddleWindow {
public:
    // Duration and interval in whole minutes (interval above 0).
    void setDuration(int duration, int interval);
    int size() const { return size_; }
    int middle() const { return size_ / 2; }
    int partialWidth() const { return partial_; }
    double partialFraction() const { return fraction_; }
    // The average over the duration of the piecewise-linear series through the size() values
    // (oldest first) centred on the middle one. A duration of 0 has no width to average over:
    // the middle value itself.
    double average(const double *values) const;

private:
    int size_ = 3;
    int interval_ = 1;
    int duration_ = 0;
    int partial_ = 0;
    double fraction_ = 0.0;
};

class StraddleStaggerRouting : public RoutingMethod {
public:
    explicit StraddleStaggerRouting(RoutingHost *owner) : RoutingMethod(owner) {}
    // A copied reach keeps its straddle-stagger routing with its parameters and state.
    StraddleStaggerRouting(const StraddleStaggerRouting &other, RoutingHost *owner);

    int kind() const override { return kRouteStraddleStagger; }
    void setUnitSystem(int unitSystem) override;
    int validate() override;
    int prepare(int &startFromState) override;
    void copyFrom(const RoutingMethod &other) override;
    std::unique_ptr<RoutingMethod> clone(RoutingHost *owner) const override {
        return std::make_unique<StraddleStaggerRouting>(*this, owner);
    }
    void write(std::ostream &out) override;
    void readKeys(KeywordList &lines) override;
    void saveState(std::ostream &out) override;
    int loadState(std::istream &in) override;

    int setLag(const std::string &text) { return setParameterText(lag_, text); }
    int setStraddleDuration(const std::string &text) { return setParameterText(duration_, text); }
    void setShowTimeInHours(int flag);
    const ParameterValue &lag() const { return lag_; }
    const ParameterValue &straddleDuration() const { return duration_; }
    int showTimeInHours() const { return showTimeInHours_; }

protected:
    int routeBlock(const double *inflow, int count, double *outflow) override;
    // The window reaches past the time it averages for.
    bool routesWholeWindow() const override { return true; }

private:
    // Inflows the route needs before the first new one: enough for the lag and half the window.
    int historySize() const;
    double laggedAt(const std::vector<double> &series, long index) const;
    void geometry();

    ParameterValue lag_{42, kBasinModelKind};
    ParameterValue duration_{75, kBasinModelKind};
    int showTimeInHours_ = 0;
    StraddleWindow window_;
    int lagMinutes_ = 0;
    int interval_ = 0;
    // The inflows before the window, oldest first; its last one is the inflow at the window's
    // start when the run goes on from a saved state.
    std::vector<double> history_;
    std::vector<double> savedHistory_;
    int savedWindowCount_ = 0;
    int startFromInflow_ = 1;
};

} // namespace tal
