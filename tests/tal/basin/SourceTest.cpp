// Source: constant and gage methods, flow ratios, missing gage data, other gage intervals and
// the basin-file lines.
#include "BasinTestSupport.h"

#include "tal/basin/Source.h"

#include <sstream>

using namespace tal;
using namespace basintest;

namespace {

// The fixture adds nothing to BasinTest.
class SourceTest : public BasinTest {};

TEST_F(SourceTest, OutOfRangeConstantKeepsTheMethod) {
    Source s("S", 0, 0, 0, 0);
    // A new source uses the gage method. A valid constant returns 0 and switches the method to
    // constant.
    EXPECT_EQ(s.method(), Source::kMethodGage);
    EXPECT_EQ(s.setConstantValue("12"), 0);
    EXPECT_EQ(s.method(), Source::kMethodConstant);
    // Above the limit of a flow: kept for the user to correct, still a constant source.
    EXPECT_EQ(s.setConstantValue("300000"), 2);
    EXPECT_EQ(s.constantValue().value(), 300000);
    EXPECT_EQ(s.method(), Source::kMethodConstant);
    // Only the constant is faulted. There is no gage complaint, since the method is constant.
    EXPECT_EQ(s.validate(), 1);
    EXPECT_EQ(listedCount("Invalid constant value for source S"), 1);
    EXPECT_EQ(listedCount("Discharge gage"), 0);
    // Text that is not a number returns -1 and keeps the previous value.
    EXPECT_EQ(s.setConstantValue("ten"), -1);
    EXPECT_EQ(s.constantValue().value(), 300000);

    Source fresh("F", 0, 0, 0, 0);
    // On a fresh source, -1 returns 1 and the method stays gage.
    EXPECT_EQ(fresh.setConstantValue("-1"), 1);
    EXPECT_EQ(fresh.method(), Source::kMethodGage);
}

TEST_F(SourceTest, RatiosScaleTheConstant) {
    struct Case {
        const char *ratio;
        double run;
        double expected;
    };
    // The ratio and the run ratio multiply the constant of 8: 0.5 gives 4, 0.25 gives 2, and both
    // together give 8 × 0.5 × 0.25 = 1.
    const Case cases[] = {
        {"1", kMissingValue, 8.0}, {"0.5", kMissingValue, 4.0}, {"", 1.0, 8.0},
        {"", 0.25, 2.0},           {"0.5", 0.25, 1.0},
    };
    for (const Case &c : cases) {
        Source s("S", 0, 0, 0, 0);
        s.setConstantValue("8");
        s.setFlowRatio(c.ratio);
        s.setRunFlowRatio(c.run);
        s.setRunWindow(start_, end_, "RUN");
        ASSERT_EQ(s.compute(), 0);
        EXPECT_EQ(readSeries("S", "FLOW"), std::vector<double>(6, c.expected)) << c.ratio;
    }
}

TEST_F(SourceTest, GageGapsBecomeZeroWithOneWarning) {
    // Each gap becomes 0, and the ratio of 2 doubles the rest, so 5 becomes 10 and 7 becomes 14.
    // The two gaps give a single warning.
    addGage("G", {5, kMissingValue, 7, kMissingValue, 9, 10});
    Source s("S", 0, 0, 0, 0);
    ASSERT_EQ(s.setFlowGage("G"), 0);
    // An unknown gage returns -1 and keeps the gage already set.
    EXPECT_EQ(s.setFlowGage("Nowhere"), -1);
    EXPECT_EQ(s.flowGageName(), "G");
    s.setFlowRatio("2");
    s.setRunWindow(start_, end_, "RUN");
    EXPECT_EQ(s.validate(), 0);
    ASSERT_EQ(s.compute(), 0);
    EXPECT_EQ(readSeries("S", "FLOW"), (std::vector<double>{10, 0, 14, 0, 18, 20}));
    EXPECT_EQ(listedCount("Missing inflow data for source S set to zero"), 1);
}

TEST_F(SourceTest, GageOfAShorterIntervalIsReadAtTheSourcesTimes) {
    // A 15-minute gage rising 1 per 15 minutes from 00:00; the run is hourly from 01:00.
    setRun("01JAN2000", "0000", "01JAN2000", "0400", 15);
    std::vector<double> rising;
    // Seventeen quarter-hour values cover 00:00 to 04:00 inclusive, the value at each time being
    // its index.
    for (int i = 0; i < 17; ++i)
        rising.push_back(i);
    addGage("G15", rising);
    setRun("01JAN2000", "0100", "01JAN2000", "0400", 60);
    Source s("S", 0, 0, 0, 0);
    ASSERT_EQ(s.setFlowGage("G15"), 0);
    s.setRunWindow(start_, end_, "RUN");
    ASSERT_EQ(s.compute(), 0) << messageList().size();
    // 01:00 is the fifth quarter-hour sample, value 4, and each following hour adds 4.
    EXPECT_EQ(readSeries("S", "FLOW"), (std::vector<double>{4, 8, 12, 16}));
}

TEST_F(SourceTest, GageErrorsFailBeforeAnythingIsStored) {
    Source s("S", 0, 0, 0, 0);
    s.setRunWindow(start_, end_, "RUN");
    // With no gage set, compute fails with -1 and validate reports the missing gage. No flow
    // series is written.
    EXPECT_EQ(s.compute(), -1);
    EXPECT_EQ(listedCount("Unknown method for source S"), 1);
    EXPECT_EQ(s.validate(), 1);
    EXPECT_EQ(listedCount("Discharge gage is not set for source S"), 1);
    EXPECT_TRUE(readSeries("S", "FLOW").empty());
}

TEST_F(SourceTest, BasinFileLinesCarryNoMethod) {
    Source s("Source-1", 1, 2, 0, 0);
    s.setConstantValue("12.5");
    s.setFlowRatio("0.8");
    std::ostringstream out;
    s.write(out);
    // Canvas coordinates are written with three decimals, the constant and ratio follow a blank
    // line, and no method line is written.
    EXPECT_EQ(out.str(), "Source: Source-1\n"
                         "     Canvas X: 1.000\n"
                         "     Canvas Y: 2.000\n"
                         "\n"
                         "     Constant Value: 12.5\n"
                         "     Flow Ratio: 0.8\n");
    // The source is not model-dirty after writing.
    EXPECT_EQ(s.isModelDirty(), 0);
}

TEST_F(SourceTest, CopyFromTakesTheMethodButNotTheGage) {
    addGage("G", std::vector<double>(6, 1));
    Source a("A", 0, 0, 0, 0), b("B", 0, 0, 0, 0);
    a.setFlowGage("G");
    a.setConstantValue("3");
    // copyFrom takes the constant method and its value, but the gage name is left empty.
    EXPECT_EQ(b.copyFrom(a), 0);
    EXPECT_EQ(b.method(), Source::kMethodConstant);
    EXPECT_EQ(b.constantValue().value(), 3.0);
    EXPECT_EQ(b.flowGageName(), "");
}

} // namespace
