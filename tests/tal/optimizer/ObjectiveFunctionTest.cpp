// Objective functions against closed forms, their window rules and the evaluation's penalty.
#include "tal/optimizer/ObjectiveFunction.h"
#include "tal/optimizer/Optimizer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tal;

namespace {

const DateTime kT0("01JAN2000", "0000", kGranularityMinute);

struct Case {
    int kind;
    std::vector<double> s;
    std::vector<double> o;
    double expected;
};

double valueOf(int kind, const std::vector<double> &s, const std::vector<double> &o,
               const DateTime &start, const DateTime &end, int interval = 60) {
    auto f = makeObjectiveFunction(kind);
    f->setSimulatedValues(s.data(), static_cast<int>(s.size()), kT0, interval);
    f->setObserved(&o);
    f->setStartTime(start);
    f->setEndTime(end);
    return f->value();
}

double wholeSeries(int kind, const std::vector<double> &s, const std::vector<double> &o) {
    return valueOf(kind, s, o, kT0, kT0 + 60 * static_cast<long>(s.size() - 1));
}

TEST(ObjectiveFunction, KindsAgreeWithClosedForms) {
    const std::vector<Case> cases{
        // s = 1, 2, 3 against o = 1, 1, 1.
        {kObjectiveSumSquaredResiduals, {1, 2, 3}, {1, 1, 1}, 5.0},
        {kObjectiveSumAbsoluteResiduals, {1, 2, 3}, {1, 1, 1}, 3.0},
        {kObjectivePercentErrorPeak, {1, 2, 3}, {1, 1, 1}, 200.0},
        {kObjectivePeakWeightedRms, {1, 2, 3}, {1, 1, 1}, std::sqrt(5.0 / 3.0)},
        // Weights i/(N-1) = 0, 0.5, 1: sqrt((0 + 0.25 + 4) / 3).
        {kObjectiveTimeWeightedRms, {1, 2, 3}, {1, 1, 1}, std::sqrt(4.25 / 3.0)},
        // Observed 10, 20, 30 against 12, 18, 33.
        {kObjectiveSumSquaredResiduals, {12, 18, 33}, {10, 20, 30}, 17.0},
        {kObjectivePeakWeightedRms,
         {12, 18, 33},
         {10, 20, 30},
         std::sqrt((4 * 0.75 + 4 * 1.0 + 9 * 1.25) / 3.0)},
        {kObjectivePercentErrorVolume, {12, 18, 33}, {10, 20, 30}, 1.25},
        // Missing observations are skipped.
        {kObjectiveSumAbsoluteResiduals, {5, 7, 9}, {4, kMissingValue, 10}, 2.0},
        {kObjectiveSumSquaredResiduals, {5, 7}, {kMissingValue, kMissingValue}, 0.0},
        {kObjectivePeakWeightedRms, {5, 7}, {kMissingValue, kMissingValue}, kMissingValue},
        {kObjectivePercentErrorVolume, {5, 7}, {kMissingValue, kMissingValue}, kMissingValue},
        {kObjectiveTimeWeightedRms, {5, 7}, {kMissingValue, kMissingValue}, kMissingValue},
        {kObjectivePercentErrorPeak, {5, 7}, {kMissingValue, kMissingValue}, kMissingValue},
        {kObjectivePercentErrorPeak, {5, 7}, {0, 0}, kMissingValue},
        // A step with a missing end is no trapezoid: only the step 10 -> 20 counts.
        {kObjectivePercentErrorVolume, {10, 20, 99, 40}, {10, 20, kMissingValue, 40}, 0.0},
        // One valid ordinate weighs 1 rather than dividing by zero.
        {kObjectiveTimeWeightedRms, {4, 9}, {kMissingValue, 6}, 3.0},
    };
    for (const Case &c : cases) {
        const double v = wholeSeries(c.kind, c.s, c.o);
        if (c.expected == kMissingValue)
            EXPECT_EQ(v, kMissingValue) << objectiveFunctionKindName(c.kind);
        else
            EXPECT_NEAR(v, c.expected, 1e-9) << objectiveFunctionKindName(c.kind);
    }
    EXPECT_NEAR(wholeSeries(kObjectivePeakWeightedRms, {1, 2, 3}, {1, 1, 1}), 1.290994, 1e-6);
}

TEST(ObjectiveFunction, WindowIsClippedToTheSeriesAndUsesSeriesIndexes) {
    const std::vector<double> s{1, 1, 1, 1, 5};
    const std::vector<double> o{0, 0, 0, 0, 0};
    // Starting before and ending after the series: the whole series.
    EXPECT_EQ(valueOf(kObjectiveSumAbsoluteResiduals, s, o, kT0 - 600, kT0 + 6000), 9.0);
    // A window of the last two ordinates (start 3 hours 30 minutes in truncates to index 3).
    EXPECT_EQ(valueOf(kObjectiveSumAbsoluteResiduals, s, o, kT0 + 210, kT0 + 240), 6.0);
    // End before start: nothing to sum.
    EXPECT_EQ(valueOf(kObjectiveSumAbsoluteResiduals, s, o, kT0 + 240, kT0 + 60), 0.0);
    // A one-ordinate window has no volume step.
    EXPECT_EQ(valueOf(kObjectivePercentErrorVolume, s, o, kT0 + 60, kT0 + 60), kMissingValue);
    // The time weight counts from the series start: a window from index 2 with N = 3 valid
    // ordinates weighs its first ordinate (2/2)^2.
    const std::vector<double> s2{0, 0, 1, 1, 1};
    const std::vector<double> o2{0, 0, 0, 0, 0};
    EXPECT_NEAR(valueOf(kObjectiveTimeWeightedRms, s2, o2, kT0 + 120, kT0 + 240),
                std::sqrt((1.0 + 2.25 + 4.0) / 3.0), 1e-12);
}

TEST(ObjectiveFunction, NamesAndKinds) {
    EXPECT_EQ(objectiveFunctionKindName(6), "Time-Weighted RMS Error");
    EXPECT_EQ(objectiveFunctionKindName(0), "Unspecified");
    EXPECT_EQ(objectiveFunctionKindName(7), "Unspecified");
    EXPECT_EQ(makeObjectiveFunction(7), nullptr);
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(makeObjectiveFunction(k)->kind(), k);
}

// A trial that puts nothing anywhere and charges a fixed penalty.
class PenaltyTrial : public Optimizer {
public:
    int setParameters(const OptimizerValue *, int, double &penalty) override {
        penalty = penaltyToCharge;
        return fail ? -1 : 0;
    }
    double penaltyToCharge = 1.0;
    bool fail = false;
};

TEST(ObjectiveFunction, EvaluationPenalisesButNeverTurnsMissingIntoAnOptimum) {
    PenaltyTrial trial;
    const std::vector<double> s{1, 2, 3};
    std::vector<double> o{1, 1, 1};
    SumSquaredResiduals f;
    f.setSimulatedValues(s.data(), 3, kT0, 60);
    f.setObserved(&o);
    f.setStartTime(kT0);
    f.setEndTime(kT0 + 120);
    f.setOptimizer(&trial);
    OptimizerValue v;
    trial.penaltyToCharge = 9.0;
    EXPECT_EQ(f.evaluate(&v, 1), 45.0);

    PercentErrorPeak peak;
    std::vector<double> zeros{0, 0, 0};
    peak.setSimulatedValues(s.data(), 3, kT0, 60);
    peak.setObserved(&zeros);
    peak.setStartTime(kT0);
    peak.setEndTime(kT0 + 120);
    peak.setOptimizer(&trial);
    EXPECT_EQ(peak.evaluate(&v, 1), kMissingValue);

    trial.fail = true;
    EXPECT_EQ(f.evaluate(&v, 1), kMissingValue);
    // Recorded: the two computed evaluations, not the failed recompute.
    EXPECT_EQ(trial.iterationValues(), (std::vector<double>{45.0, kMissingValue}));
}

} // namespace
