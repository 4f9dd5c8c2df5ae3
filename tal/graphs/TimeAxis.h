// The date-and-time axis of the time-series panels: calendar ticks, a row of tick labels, a row
// of period labels between separator strokes, and the optimisation window and observed-peak
// markers across the panel.
#pragma once

#include "tal/core/DateTime.h"
#include "tal/graphs/Caxis.h"
#include "tal/graphs/GraphAxis.h"

#include <string>
#include <vector>

namespace tal {

class TimeAxis : public GraphAxis {
public:
    explicit TimeAxis(int axisCode);

    int draw(const Viewport& viewport) override;
    bool isA(int code) const override { return code == kTimeAxisType; }
    int typeCode() const override { return kTimeAxisType; }

    int drawGrid(const Viewport& viewport) override;
    double labelSpace() override;
    int adjustRange(double& minimum, double& maximum) override;
    int niceRange(double first, double last, double& outFirst, double& outLast) override;
    // Times are minutes since day 0. With autoRange the calendar widens them.
    void setRange(double first, double last, double step, int autoRange) override;
    void prepare(const Viewport& viewport) override;
    virtual void drawTexts(std::vector<TextAttributes>& texts, const std::vector<double>& positions);

    void setOptimisationWindow(const DateTime& start, const DateTime& end);
    void setObservedPeak(const DateTime& peak) { observedPeak_ = peak; }
    void setTimeOrigin(double origin) {
        if (origin != timeOrigin_) ticksComputed_ = 0;
        timeOrigin_ = origin;
    }
    double timeOrigin() const { return timeOrigin_; }

    // What the last tick computation gave (positions less the time origin).
    const std::vector<float>& majorPositions() const { return majorPositions_; }
    const std::vector<float>& minorPositions() const { return minorPositions_; }
    const std::vector<std::string>& tickLabels() const { return tickLabels_; }
    const std::vector<std::string>& periodLabels() const { return periodLabels_; }
    const std::vector<int>& periodStarts() const { return periodStarts_; }
    // Every how many tick labels one was drawn at the last draw (1, 2 or 4).
    int labelEvery() const { return labelEvery_; }
    void computeTicks();

    TextAttributes periodLabel;

private:
    void drawTicks(const TickAttributes& tick, double length, double width, const std::vector<float>& at,
                   bool skipAtMajors);
    void drawTickLabels(const AxisSizes& sizes);
    void drawPeriodLabels(const AxisSizes& sizes);
    double outward() const;   // +1 when "away from the panel" is up in world units
    void marker(const DateTime& time, int colour, int style, const std::string& text);

    CalendarTime start_{}, end_{};
    DateTime observedPeak_;
    double worldPerMm_ = 1.0, mmPerWorld_ = 1.0;
    std::vector<int> periodStarts_;
    int reversed_ = 0;
    std::vector<std::string> tickLabels_, periodLabels_;
    int rangeSet_ = 0;
    double labelOffset_ = 0.0, rowOffset_ = 0.0, rowEnd_ = 0.0;
    int ticksComputed_ = 0;
    double timeOrigin_ = kMissingValue;
    std::vector<float> minorPositions_, majorPositions_;
    DateTime optimisationStart_, optimisationEnd_;
    int windowFlag_ = 0;
    int labelEvery_ = 1;
    double tickLabelHeight_ = 2.0;
};

}  // namespace tal
