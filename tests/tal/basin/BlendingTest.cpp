// Blending of computed with observed flow on small observed fixtures: step, linear taper,
// the checks that skip a blend, and the failures that fail the element compute.
#include "BasinTestSupport.h"

#include "tal/basin/Blending.h"
#include "tal/basin/Source.h"

#include <cmath>

using namespace tal;
using namespace basintest;

namespace {

constexpr double M = kMissingValue;

class BlendingTest : public BasinTest {
protected:
    // A constant source of the given flow with an observed gage of the given values.
    Source &blended(double constant, const std::vector<double> &observed, const char *method) {
        addGage("OBS", observed);
        source_ = std::make_unique<Source>("S", 0, 0, 0, 0);
        source_->setConstantValue(std::to_string(constant));
        EXPECT_EQ(source_->setObservedGage("OBS"), 0);
        source_->setBlendMethod(method);
        source_->setBlendPercentMissing("50");
        source_->setRunWindow(start_, end_, "RUN");
        return *source_;
    }
    void expectNear(const std::vector<double> &actual, const std::vector<double> &expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-3) << "ordinate " << i;
    }
    std::unique_ptr<Source> source_;
};

TEST_F(BlendingTest, NoneLeavesTheOutflowAndPostsNothing) {
    Source &s = blended(100, {80, 80, M, M, M, M}, "None");
    ASSERT_EQ(s.compute(), 0);
    EXPECT_EQ(readSeries("S", "FLOW"), std::vector<double>(6, 100));
    EXPECT_TRUE(readSeries("S", "FLOW-SIM").empty());
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(BlendingTest, StepCarriesTheDifferenceForward) {
    Source &s = blended(100, {80, 80, 80, M, M, M}, "Step");
    ASSERT_EQ(s.compute(), 0);
    EXPECT_EQ(readSeries("S", "FLOW"), std::vector<double>(6, 80));
    EXPECT_EQ(readSeries("S", "FLOW-SIM"), std::vector<double>(6, 100));
    // Ratio 1.25: a note, not a warning.
    EXPECT_EQ(listedCount("NOTE:  Difference between simulated and observed flow at start of "
                          "blending at element S\n     Observed flow =  80.00 cms,  Simulated "
                          "flow = 100.00 cms"),
              1);
}

TEST_F(BlendingTest, LargeDifferenceIsAWarning) {
    Source &s = blended(300, {100, 100, 100, 100, 100, M}, "step");
    ASSERT_EQ(s.compute(), 0);
    EXPECT_EQ(listedCount("WARNING:  Large difference between simulated and observed flow"), 1);
    EXPECT_EQ(readSeries("S", "FLOW"), std::vector<double>(6, 100));
}

TEST_F(BlendingTest, ObservationsToTheEndReplaceTheFlowWithoutOffset) {
    Source &s = blended(100, {90, M, 90, 90, 90, 100}, "Step");
    ASSERT_EQ(s.compute(), 0);
    EXPECT_EQ(readSeries("S", "FLOW"), (std::vector<double>{90, 100, 90, 90, 90, 100}));
    EXPECT_EQ(listedCount("Difference between"), 0);
}

TEST_F(BlendingTest, LinearTaperFadesTheDifferenceOverItsDuration) {
    setRun("01JAN2000", "0100", "01JAN2000", "0800", 60);
    Source &s = blended(100, {50, 50, M, M, M, M, M, M}, "Linear Taper");
    s.setBlendTaperDuration("240");
    ASSERT_EQ(s.compute(), 0);
    // 0.75, 0.5 and 0.25 of the difference of 50, then nothing.
    expectNear(readSeries("S", "FLOW"), {50, 50, 62.5, 75, 87.5, 100, 100, 100});
}

TEST_F(BlendingTest, TaperOfAFractionalDurationUsesItsWholeMinutesForTheReach) {
    setRun("01JAN2000", "0100", "01JAN2000", "0500", 60);
    Source &s = blended(100, {50, M, M, M, M}, "Linear Taper");
    s.setBlendTaperDuration("90.5");
    ASSERT_EQ(s.compute(), 0);
    expectNear(readSeries("S", "FLOW"), {50, 100 - (1 - 60 / 90.5) * 50, 100, 100, 100});
}

TEST_F(BlendingTest, UnsetTaperDurationIsCheckedEvenWhenBlendIsCalledDirectly) {
    Source &s = blended(100, {50, M, M, M, M, M}, "Linear Taper");
    ASSERT_EQ(s.setBlendTaperDuration(""), 0);
    ASSERT_EQ(s.compute(), 0);
    EXPECT_EQ(readSeries("S", "FLOW"), std::vector<double>(6, 100));
    // The path of the kinds that call blend without validate: the same check, no conversion
    // of the unset value.
    clearMessages();
    EXPECT_EQ(s.blending()->blend(), 0);
    EXPECT_EQ(listedCount("Taper duration is not set for blending at element S\n     No "
                          "blending performed"),
              1);
    EXPECT_EQ(s.setBlendTaperDuration("40000"), 2);
    EXPECT_EQ(s.blending()->validate(), 1);
    EXPECT_EQ(listedCount("ERROR:  Invalid taper duration for blending at element S"), 1);
}

TEST_F(BlendingTest, SkipsThatLeaveTheComputedFlow) {
    struct Case {
        std::vector<double> observed;
        const char *percent;
        const char *span;
        const char *message;
    };
    const Case cases[] = {
        {{80, 80, M, M, M, M}, "50.5", "1440", "greater than 50% at element S"},
        {{80, 80, M, M, M, M}, "", "1440", "Percent missing flow allowed is not set"},
        {{80, 80, M, M, M, M}, "50", "", "Maximum time span is not set"},
        // Three missing hours right before the last observation: longer than 120 minutes.
        {{80, M, M, M, 80, M}, "50", "120", "Maximum time span for blending exceeded"},
        // The same gap earlier does not count for the span, only for the missing share.
        {{80, M, M, M, 80, 80}, "50", "120", "Maximum percent missing observed flow exceeded"},
        {{M, M, M, M, M, M}, "50", "1440", "No valid observed flows for blending"},
    };
    for (const Case &c : cases) {
        QorDataManager::purgeDataBlockCache();
        clearMessages();
        Source &s = blended(100, c.observed, "Step");
        s.setBlendPercentMissing(c.percent);
        s.setBlendMaximumTimeSpan(c.span);
        ASSERT_EQ(s.compute(), 0) << c.message;
        EXPECT_EQ(listedCount(c.message), 1) << c.message;
        EXPECT_EQ(readSeries("S", "FLOW"), std::vector<double>(6, 100)) << c.message;
    }
}

TEST_F(BlendingTest, NoObservedGageIsANote) {
    Source &s = blended(100, {80, M, M, M, M, M}, "Step");
    s.setObservedGage("");
    ASSERT_EQ(s.compute(), 0);
    EXPECT_EQ(listedCount("NOTE:  Cannot blend to observed hydrograph.  There is no observed "
                          "data for element S"),
              1);
}

// A gage that is named but cannot be read is not "no observed data": the blended hydrograph
// asked for would silently be the simulated one.
TEST_F(BlendingTest, AGageThatCannotBeReadFailsTheElement) {
    Source &s = blended(100, {80, 80, 80, M, M, M}, "Step");
    project_.gages.erase("OBS");
    EXPECT_NE(s.compute(), 0);
    EXPECT_EQ(listedCount("ERROR:  Cannot blend to observed hydrograph at element S: the "
                          "observed flow of gage OBS cannot be read"),
              1);
}

TEST_F(BlendingTest, AFailedStoreOfTheBlendFailsTheElement) {
    // A run name that leaves room in the pathname for "FLOW" but not for "FLOW-SIM".
    int failing = 0;
    for (int length = 340; length <= 392 && failing == 0; ++length) {
        QorDataManager::purgeDataBlockCache();
        Source &s = blended(100, {80, 80, M, M, M, M}, "Step");
        s.setRunWindow(start_, end_, std::string(static_cast<std::size_t>(length), 'R'));
        const int result = s.compute();
        if (result == 0)
            continue;
        if (readSeries("S", "FLOW", std::string(static_cast<std::size_t>(length), 'R')).empty())
            break; // the outflow itself no longer fits: no length serves
        failing = result;
        EXPECT_EQ(s.isComputeDirty(), 1);
        EXPECT_EQ(s.isComputed(), 0);
    }
    EXPECT_LT(failing, 0);
}

TEST_F(BlendingTest, MethodNamesBothWays) {
    EXPECT_EQ(Blending::methodFromText("LINEAR TAPER"), Blending::kLinearTaper);
    EXPECT_EQ(Blending::methodFromText("Step"), Blending::kStep);
    EXPECT_EQ(Blending::methodFromText("taper"), Blending::kNone);
    EXPECT_EQ(Blending::methodName(2), "Linear Taper");
    EXPECT_EQ(Blending::methodName(7), "Unknown");
}

} // namespace
