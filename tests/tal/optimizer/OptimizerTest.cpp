// The trial base and its parameters: kinds by name, iteration list, rounding, locking and the
// sensitivity probe.
#include "tal/optimizer/ObjectiveFunction.h"
#include "tal/optimizer/Optimizer.h"
#include "tal/optimizer/SearchMethod.h"

#include <gtest/gtest.h>

using namespace tal;

namespace {

// An objective that is the probed value itself, recording the probes.
class ProbeObjective : public ObjectiveFunction {
public:
    double value() override {
        const double x = currentValues()[0].storedValue();
        probes.push_back(x);
        return f(x);
    }
    std::function<double(double)> f = [](double x) { return x; };
    std::vector<double> probes;
};

OptimizerValue optimizerValueOf(double x) {
    OptimizerValue v;
    v.set(x, -1);
    return v;
}

TEST(Optimizer, KindsByExactName) {
    Optimizer trial;
    EXPECT_EQ(trial.searchMethod(), nullptr);
    trial.setSearchMethodByName("nelder mead");
    EXPECT_EQ(trial.searchMethod(), nullptr);
    trial.setSearchMethodByName("Nelder Mead");
    ASSERT_NE(trial.searchMethod(), nullptr);
    EXPECT_EQ(trial.searchMethod()->kind(), 1);
    trial.setObjectiveFunctionByName("Percent Error in Volume");
    EXPECT_EQ(trial.objectiveFunction()->kind(), 5);
    trial.setObjectiveFunction(7);
    EXPECT_EQ(trial.objectiveFunction(), nullptr);
    EXPECT_EQ(trial.needsSaving(), 1);
    EXPECT_EQ(trial.resultsOutOfDate(), 1);

    Optimizer copy(trial);
    EXPECT_EQ(copy.searchMethod()->kind(), 1);
    EXPECT_EQ(copy.objectiveFunction(), nullptr);
}

TEST(Optimizer, KindNameTablesListEveryKindInMenuOrder) {
    const std::vector<std::pair<int, std::string>> search{{1, "Nelder Mead"}, {2, "Univariate Gradient"}};
    const std::vector<std::pair<int, std::string>> objective{
        {1, "Peak-Weighted RMS Error"},    {2, "Sum of Squared Residuals"}, {3, "Sum of Absolute Residuals"},
        {4, "Percent Error in Peak Flow"}, {5, "Percent Error in Volume"},  {6, "Time-Weighted RMS Error"}};
    auto pairs = [](const std::vector<OptimizerKindName> &table) {
        std::vector<std::pair<int, std::string>> out;
        for (const OptimizerKindName &e : table)
            out.emplace_back(e.kind, e.name);
        return out;
    };
    EXPECT_EQ(pairs(searchMethodNames()), search);
    EXPECT_EQ(pairs(objectiveFunctionNames()), objective);
    // Only the exact name: a trailing blank or another case finds nothing, and the trial
    // keeps what it had.
    Optimizer trial;
    trial.setSearchMethodByName("Univariate Gradient");
    for (const char *near : {"Nelder Mead ", "nelder Mead", "Nelder  Mead", ""}) {
        EXPECT_FALSE(kindOfName(searchMethodNames(), near).has_value()) << near;
        trial.setSearchMethodByName(near);
        EXPECT_EQ(trial.searchMethod()->kind(), 2) << near;
    }
    EXPECT_EQ(kindOfName(objectiveFunctionNames(), "Time-Weighted RMS Error"), 6);
}

TEST(Optimizer, IterationListKeepsEveryValueAndGrowsGeometrically) {
    Optimizer trial;
    EXPECT_EQ(trial.iterationCount(), 0);
    EXPECT_GE(trial.iterationCapacity(), 30u);
    int reallocations = 0;
    std::size_t capacity = trial.iterationCapacity();
    for (int i = 0; i < 100000; ++i) {
        trial.recordIteration(i * 0.5);
        if (trial.iterationCapacity() != capacity) {
            ++reallocations;
            capacity = trial.iterationCapacity();
        }
    }
    EXPECT_EQ(trial.iterationCount(), 100000);
    EXPECT_EQ(trial.iterationValues()[30], 15.0);
    EXPECT_EQ(trial.iterationValues().back(), 49999.5);
    // Growing by a fixed step of 10 would reallocate about 10000 times.
    EXPECT_LT(reallocations, 40);
}

TEST(OptimizerParameter, IntegerValuesRoundHalvesAwayFromZero) {
    OptimizerParameter p;
    p.setIntegerValued(1);
    EXPECT_EQ(p.setInitialValue("12.5"), 0);
    EXPECT_EQ(p.initialValue().text(), "13");
    p.setInitialValue("-12.5");
    EXPECT_EQ(p.initialValue().text(), "-13");
    p.setMinimum("1.4");
    EXPECT_EQ(p.minimum().text(), "1");
}

TEST(OptimizerParameter, InitialValueSetsOptimizedDecimalsAndLockingClearsResults) {
    Optimizer trial;
    OptimizerParameter p;
    p.setOptimizer(&trial);
    p.setOptimizedValue("2.3");
    p.setInitialValue("2.25");
    p.setSensitivity("4.5");
    EXPECT_EQ(p.optimizedValue().decimals(), 3);
    trial.setSaveNeeded(0);
    p.setLocked(1);
    EXPECT_EQ(p.optimizedValue().isDefined(), 0);
    EXPECT_EQ(p.sensitivity().isDefined(), 0);
    EXPECT_EQ(trial.needsSaving(), 1);
}

TEST(OptimizerParameter, SensitivityProbesAroundTheValue) {
    struct Case {
        double v;
        const char *minimum;
        const char *maximum;
        double low, high;
    };
    const std::vector<Case> cases{
        {10.0, "", "", 9.95, 10.05},
        // 0.3 % above the minimum: probed at the minimum and the minimum plus twice the step.
        {10.03, "10", "", 10.0, 10.0 + 2 * 0.005 * 10.03},
        // Near the maximum: the maximum and the maximum less twice the step.
        {10.0, "", "10.02", 10.02 - 0.1, 10.02},
        // Zero at its minimum: an absolute step.
        {0.0, "0", "", 0.0, 0.01},
        // A negative value is probed below and above itself.
        {-10.0, "", "", -10.05, -9.95},
    };
    for (const Case &c : cases) {
        OptimizerParameter p;
        p.setMinimum(c.minimum);
        p.setMaximum(c.maximum);
        ProbeObjective f;
        p.computeSensitivity(f, optimizerValueOf(c.v));
        ASSERT_EQ(f.probes.size(), 2u) << c.v;
        EXPECT_NEAR(f.probes[0], c.low, 1e-12) << c.v;
        EXPECT_NEAR(f.probes[1], c.high, 1e-12) << c.v;
    }
}

TEST(OptimizerParameter, SensitivityKeepsItsSignForNegativeValues) {
    // f(x) = x^2 rises away from 0 on both sides: at 10 and at -10 the change across the
    // step is an increase of the magnitude, which the probe must show as the same sign.
    for (double v : {10.0, -10.0}) {
        OptimizerParameter p;
        ProbeObjective f;
        f.f = [](double x) { return x * x + 1; };
        p.computeSensitivity(f, optimizerValueOf(v));
        const double lo = v - 0.05, hi = v + 0.05;
        const double expected = ((hi * hi + 1) - (lo * lo + 1)) / (lo * lo + 1) * 100.0;
        EXPECT_NEAR(p.sensitivity().storedValue(), expected, 1e-9) << v;
        EXPECT_EQ(p.sensitivity().decimals(), 1);
    }
    // Zero above its minimum has no step to take.
    OptimizerParameter p;
    p.setMinimum("-1");
    ProbeObjective f;
    p.computeSensitivity(f, optimizerValueOf(0.0));
    EXPECT_TRUE(f.probes.empty());
    EXPECT_EQ(p.sensitivity().isDefined(), 0);
    // A zero objective at the low probe.
    OptimizerParameter q;
    ProbeObjective g;
    g.f = [](double x) { return x < 5 ? 0.0 : 3.0; };
    q.computeSensitivity(g, optimizerValueOf(5.0));
    EXPECT_EQ(q.sensitivity().storedValue(), 1e10);
}

} // namespace
