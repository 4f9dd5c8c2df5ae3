// The local flow pattern's spreading of the missing volume, with missing ordinates skipped.
#include "tal/core/MissingValue.h"
#include "tal/optimizer/LocalFlowPattern.h"

#include <gtest/gtest.h>

using namespace tal;

namespace {

const double M = kMissingValue;

TEST(LocalFlowPattern, SpreadsTheMissingVolumeInThePatternsShape) {
    LocalFlowPattern pattern(nullptr, kPatternInflow);
    // Inflow volume 8, observed 14: 6 to spread over the inflow's shape (sum 8).
    const std::vector<double> inflow{2, 4, 2}, outflow{1, 4, 3}, observed{3, 7, 4};
    pattern.combine(inflow, outflow, observed, inflow);
    EXPECT_DOUBLE_EQ(pattern.ratio(), 6.0 / 8.0);
    EXPECT_EQ(pattern.local(), (std::vector<double>{1.5, 3.0, 1.5}));
    EXPECT_EQ(pattern.combined(), (std::vector<double>{2.5, 7.0, 4.5}));
}

TEST(LocalFlowPattern, EqualVolumesAndEmptyPatternsAddNothing) {
    LocalFlowPattern pattern(nullptr, kPatternObserved);
    const std::vector<double> inflow{2, 4}, outflow{1, 5}, observed{3, 3};
    pattern.combine(inflow, outflow, observed, observed);
    EXPECT_EQ(pattern.combined(), outflow);
    pattern.combine(inflow, outflow, {5, 5}, std::vector<double>{0, 0});
    EXPECT_EQ(pattern.ratio(), 0.0);
    EXPECT_EQ(pattern.combined(), outflow);
}

TEST(LocalFlowPattern, MissingOrdinatesStayOutOfTheSums) {
    LocalFlowPattern pattern(nullptr, kPatternObserved);
    // The second ordinate has no observation: the sums run over the first and third only
    // (inflow 4, observed 8, pattern 8), so the ratio is 0.5 and not spoilt by -1e38.
    const std::vector<double> inflow{2, 9, 2}, outflow{2, 9, 2}, observed{4, M, 4};
    pattern.combine(inflow, outflow, observed, observed);
    EXPECT_DOUBLE_EQ(pattern.ratio(), 0.5);
    EXPECT_EQ(pattern.combined(), (std::vector<double>{4.0, M, 4.0}));
}

} // namespace
