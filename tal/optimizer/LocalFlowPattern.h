// LocalFlowPattern: spreads the volume that a reach's observed flow has beyond its inflow over
// the window, in the shape of a pattern, and adds it to the reach's outflow.
#pragma once

#include "tal/core/TimeSeries.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tal {

class HydrologicElement;

enum PatternKind {
    kPatternNone = 0,
    kPatternInflow = 1,
    kPatternUserDefined = 2,
    kPatternObserved = 3,
};

class LocalFlowPattern {
public:
    LocalFlowPattern(HydrologicElement *reach, int kind);
    LocalFlowPattern(const LocalFlowPattern &) = delete;
    LocalFlowPattern &operator=(const LocalFlowPattern &) = delete;

    void setPatternKind(int kind) { kind_ = kind; }
    int patternKind() const { return kind_; }
    HydrologicElement *reach() const { return reach_; }

    // Computes the local and combined flow for the reach's present window: 0, or -1 when the
    // reach's series cannot be read. Kind 0 computes nothing.
    int compute();
    // The same over series in hand (inflow, outflow, observed and pattern of equal length);
    // missing ordinates of any of them are left out of the sums.
    void combine(const std::vector<double> &inflow, const std::vector<double> &outflow,
                 const std::vector<double> &observed, const std::vector<double> &pattern);

    // The combined flow of the last compute, kept in memory for the objective function.
    const std::vector<double> &combined() const { return combined_; }
    const std::vector<double> &local() const { return local_; }
    double ratio() const { return ratio_; }
    TimeSeriesRecord *patternRecord() { return pattern_.get(); }
    TimeSeriesRecord &ensurePatternRecord();

    int saveValues(std::ostream &out);

private:
    HydrologicElement *reach_;
    int kind_;
    std::unique_ptr<TimeSeriesRecord> pattern_;
    std::unique_ptr<TimeSeriesRecord> localRecord_;
    std::unique_ptr<TimeSeriesRecord> combinedRecord_;
    std::vector<double> local_;
    std::vector<double> combined_;
    double ratio_ = 0.0;
};

} // namespace tal
