// Blending: replaces an element's computed outflow by observed flow where there is some and
// carries the difference at the last observation forward (step or linear taper).
#pragma once

#include "tal/core/DateTime.h"
#include "tal/core/ParameterValue.h"
#include "tal/core/TimeSeries.h"

#include <ostream>
#include <string>
#include <vector>

namespace tal {

class HydrologicElement;

class Blending {
public:
    static constexpr int kNone = 0;
    static constexpr int kStep = 1;
    static constexpr int kLinearTaper = 2;

    // Bound to the element and its outflow record (neither owned).
    Blending(HydrologicElement *element, TimeSeriesRecord *outflow);
    // Method, values and simulated-flow record of other, for a new element.
    Blending(HydrologicElement *element, TimeSeriesRecord *outflow, const Blending &other);
    Blending(const Blending &) = delete;
    Blending &operator=(const Blending &) = delete;
    ~Blending() = default;

    // 0; a new method marks the element changed.
    int setMethod(const std::string &text);
    // 0 inside the limits or empty, -1 not a number, 1 below, 2 above.
    int setTaperDuration(const std::string &text);
    int setPercentMissingFlow(const std::string &text);
    int setMaximumTimeSpan(const std::string &text);
    void setRunWindow(const DateTime &start, const DateTime &end, const std::string &runName);
    // 0 when blending may run, 1 when its taper duration forbids it (with a message).
    int validate();
    // 0 done or skipped with a message; below 0 a failure (counts that differ, or a store
    // that failed). Runs validate() first, so no caller can skip that check.
    int blend();
    void write(std::ostream &out) const;

    static std::string methodName(int code);
    static int methodFromText(std::string text);

    int method() const { return method_; }
    const ParameterValue &taperDuration() const { return taperDuration_; }
    const ParameterValue &percentMissingFlow() const { return percentMissing_; }
    const ParameterValue &maximumTimeSpan() const { return maximumTimeSpan_; }
    TimeSeriesRecord &simulatedRecord() { return simulated_; }
    const std::vector<double> &blendedValues() const { return blended_; }

private:
    int setValue(ParameterValue &value, const std::string &text);
    void markElementChanged();
    // 0 when the observations allow a blend; otherwise the skip message is posted and 1.
    int checkObservations(const std::vector<double> &observed, int last);
    void postStartDifference(double computed, double observed, double siDifference);
    int storeResults(const std::vector<double> &computed);
    // Lowers the values after the last observation by the difference d there (SI units).
    void carryDifference(double d, int last);

    HydrologicElement *element_;
    TimeSeriesRecord *outflow_;
    int method_ = kNone;
    ParameterValue taperDuration_;
    ParameterValue percentMissing_;
    ParameterValue maximumTimeSpan_;
    TimeSeriesRecord simulated_;
    std::vector<double> blended_;
};

} // namespace tal
