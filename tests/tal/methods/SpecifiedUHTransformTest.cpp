// User-specified unit graph: the table's ordinates, English units, resampling, the volume
// check, the saved carry-over and the file lines.
#include "TableTransformTestSupport.h"

#include "tal/methods/ClarkTransform.h"
#include "tal/methods/SpecifiedUHTransform.h"

#include <numeric>

using namespace tal;
using namespace tal::test;

namespace {

// Fixture that adds a maker for the user-specified transform on the shared owner subbasin.
class SpecifiedUHTest : public TableTransformTest {
protected:
    // Each call builds a fresh method bound to the fixture's owner and names the project table its
    // ordinates come from. For initialise to find that table, it must first be added with
    // unitGraph.
    std::unique_ptr<SpecifiedUHTransform> uh(const char *name) {
        auto t = std::make_unique<SpecifiedUHTransform>(owner);
        t->setUnitHydrographName(name);
        return t;
    }
};

TEST_F(SpecifiedUHTest, OrdinatesAtTheRunIntervalAreUsedAsTheyAre) {
    // 100 km2, one millimetre: 1e5 m3 over 3600 s ordinates.
    unitGraph("UG", "CMS", 60, {0, 10, 12, 5, 0.7777});
    // The lower-case name still finds table "UG" without a warning, so the table lookup ignores
    // case.
    auto t = uh("ug");
    EXPECT_EQ(t->validate(), 0);
    EXPECT_EQ(warningCount(), 0);
    int fresh = 0;
    ASSERT_EQ(t->initialise(fresh), 0);
    // The ordinates sum to 27.7777, and 27.7777 × 3600 s gives about 99,999.7 m3. That is within
    // the volume check of 1e5 m3, so the 60-minute ordinates come back unchanged.
    EXPECT_EQ(t->ordinates(), (std::vector<double>{0, 10, 12, 5, 0.7777}));
    EXPECT_EQ(t->ordinateUnitSystem(), kUnitSystemMetric);
}

TEST_F(SpecifiedUHTest, EnglishOrdinatesArePerInchAndBecomePerMillimetre) {
    // The ordinates are in cubic feet per second per inch.
    unitGraph("UG", "CFS", 60, {0, 1, 0});
    auto t = uh("UG");
    int fresh = 0;
    ASSERT_EQ(t->initialise(fresh), 0);
    ASSERT_EQ(t->ordinates().size(), 3u);
    // One cfs per inch is 0.028316847 m3/s spread over 25.4 mm, about 0.0011148 m3/s per mm. The
    // second check repeats this with rounded factors, which is why its tolerance is looser.
    EXPECT_NEAR(t->ordinates()[1], 0.028316847 / 25.4, 1e-9);
    EXPECT_NEAR(t->ordinates()[1], 0.0283168 * 0.0393701, 1e-8);
}

TEST_F(SpecifiedUHTest, ConvertingGivenOrdinatesChangesTheDepthUnitToo) {
    // A unit graph typed into an English basin model and then converted to metric must give
    // the same flows: converting only the flow would leave it 25.4 times too large.
    setBasinUnitSystem(kUnitSystemEnglish);
    auto t = uh("");
    // Four ordinates typed in the basin's English units, at a 60-minute interval.
    t->setOrdinates(numbers({0, 2540, 1270, 0}), 60);
    int fresh = 0;
    t->initialise(fresh);
    // A copy is kept so the run after the metric conversion can be compared with this English one.
    const std::vector<double> english = t->ordinates();
    ASSERT_EQ(english.size(), 4u);
    t->setUnitSystem(kUnitSystemMetric);
    EXPECT_EQ(t->ordinateUnitSystem(), kUnitSystemMetric);
    PrecisionNumberArray given = t->givenOrdinates();
    // 2540 cfs per inch becomes 2540 × 0.028316847 / 25.4 = 2.8316847 m3/s per mm. Both the flow
    // factor and the depth factor are applied.
    EXPECT_NEAR(given.at(1).value(), 2540 * 0.028316847 / 25.4, 1e-6);
    // Reinitialising from the converted table gives the same per-millimetre ordinates as before,
    // to 1e-9.
    t->initialise(fresh);
    for (std::size_t i = 0; i < english.size(); ++i)
        EXPECT_NEAR(t->ordinates()[i], english[i], 1e-9) << i;
    // And back.
    t->setUnitSystem(kUnitSystemEnglish);
    given = t->givenOrdinates();
    // Converting back to English restores the typed 2540 to within 1e-6.
    EXPECT_NEAR(given.at(1).value(), 2540.0, 1e-6);
}

TEST_F(SpecifiedUHTest, ResamplingKeepsTheVolumeAndStartsAtZero) {
    // A triangle at 30 minutes resampled to 60: m = integer part of 8 x 30 / 60 = 4.
    const std::vector<double> q{0, 5, 10, 15, 10, 5, 0, 0};
    // resample takes the ordinates, their interval and the wanted interval, all in minutes.
    std::vector<double> r = SpecifiedUHTransform::resample(q, 30, 60);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0], 0.0);
    // 45 × 30 = 1350 volume units. The 5 resampled ordinates must therefore sum to 22.5, so that ×
    // 60 gives the same volume.
    const double given = std::accumulate(q.begin(), q.end(), 0.0) * 30;
    const double resampled = std::accumulate(r.begin(), r.end(), 0.0) * 60;
    EXPECT_NEAR(resampled, given, 1e-9 * given);
    // The run interval finer than the table's: 2 x 60 / 15 = 8 intervals, 9 ordinates.
    std::vector<double> fine = SpecifiedUHTransform::resample({0, 6}, 60, 15);
    EXPECT_EQ(fine.size(), 9u);
    EXPECT_NEAR(std::accumulate(fine.begin(), fine.end(), 0.0) * 15, 360.0, 1e-9);
}

TEST_F(SpecifiedUHTest, VolumeCheckWarnsBeyondTwoPercentAndTheIntervalIsChecked) {
    // 13.8889 × 3600 s gives 50,000 m3. That is half of the 1e5 m3 that one millimetre gives over
    // the owner's area, hence 50.0 percent.
    unitGraph("Half", "CMS", 60, {0, 13.8889, 0});
    auto t = uh("Half");
    EXPECT_EQ(t->validate(), 0);
    // The volume mismatch is only a warning, so validate still returns 0.
    EXPECT_EQ(warningCount(), 1);
    EXPECT_TRUE(listed("Unit hydrograph volume does not match subbasin unit volume for Sub-1.  "
                       "\n     Percent Difference: 50.0"));
    clearMessages();
    // A tiny subbasin checks against one cubic metre.
    owner.area = 0.0005;
    auto small = uh("");
    // At 9 decimals, 1/3600 over 3600 s gives exactly 1 m3. That matches the one-cubic-metre
    // floor, so no volume warning is counted.
    small->setOrdinates(numbers({0, 1.0 / 3600.0, 0}, 9), 60);
    EXPECT_EQ(small->validate(), 0); // the unreadable table is posted, not counted
    EXPECT_EQ(warningCount(), 0);
    EXPECT_TRUE(listed("Cannot read unit hyrdrograph for Sub-1"));
    clearMessages();
    // No table of this name exists. The missing table and its interval each count as an error, and
    // initialise then refuses with -1.
    auto none = uh("Missing");
    EXPECT_EQ(none->validate(), 2);
    EXPECT_TRUE(listed("No unit hydrograph for subbasin Sub-1"));
    EXPECT_TRUE(listed("Invalid unit hydrograph time interval for subbasin Sub-1"));
    int fresh = 0;
    EXPECT_EQ(none->initialise(fresh), -1);
}

TEST_F(SpecifiedUHTest, CarryOverIsSavedAndLoaded) {
    unitGraph("UG", "CMS", 60, {0, 10, 12, 5, 0.7777});
    const std::vector<double> excess{0.0, 1.3, 7.7, 12.1, 3.0, 0.25, 0.0, 4.4, 1.0 / 3.0, 0.0};
    // The cuts fall after the first, fourth and eighth of the ten excess values. Each cut gets
    // three fresh methods, because initialise and convolution change a method's state.
    for (std::size_t cut : {1u, 4u, 8u}) {
        auto whole = uh("UG"), a = uh("UG"), b = uh("UG");
        expectSplitEqualsWhole(*whole, *a, *b, excess, cut);
    }
    auto t = uh("UG");
    // A Clark state line is not this method's own: it is accepted with 0 and nothing is kept.
    StateTokens clark(" Clark: 2 1 1");
    EXPECT_EQ(t->loadState(clark), 0);
    EXPECT_TRUE(t->savedCarryOver().empty());
}

TEST_F(SpecifiedUHTest, FileLinesCopiesAndTheRegistry) {
    auto t = uh("My UG");
    std::ostringstream os;
    t->writeParameters(os);
    // Only the method line and the name are written. The interval and KST keys read below do not
    // appear in the output.
    EXPECT_EQ(os.str(), "     Transform: User-Specified UH\n     Unit Hydrograph Name: My UG\n");

    std::istringstream in("Subbasin: Sub-1\n     Transform: User-Specified UH\n"
                          "     Unit Hydrograph Name: Old\n"
                          "     Unit Hydrograph Time Interval: 30\n"
                          "     Unit Hydrograph In KST: yes\nEnd:\n");
    KeywordList lines;
    readKeywordBlock(in, lines);
    // The subbasin and transform lines are marked as consumed, so only the method's own keys are
    // left for readKeys.
    for (KeywordLine &line : lines)
        if (line.key == "subbasin" || line.key == "transform")
            line.used = 1;
    SpecifiedUHTransform read(owner);
    read.readKeys(lines);
    EXPECT_EQ(read.unitHydrographName(), "Old");
    EXPECT_EQ(read.ordinateInterval(), 30);
    // The value "yes" reads as 1.
    EXPECT_EQ(read.inKst(), 1);

    const int changes = owner.transformChanges;
    // A name that differs only in case does not count as a change on the owner.
    read.setUnitHydrographName("OLD");
    EXPECT_EQ(owner.transformChanges, changes);

    SpecifiedUHTransform copy(owner);
    // Copying from another kind of method fails and returns that method's code.
    EXPECT_EQ(copy.copyParameters(ClarkTransform(owner)), ClarkTransform::kCode);
    // Copying from the same kind returns 0 and takes over the name and the interval.
    EXPECT_EQ(copy.copyParameters(read), 0);
    EXPECT_EQ(copy.unitHydrographName(), "Old");
    EXPECT_EQ(copy.ordinateInterval(), 30);
    // The registry builds this method from its code and gives it the same name as in the file
    // lines.
    auto made = makeTransformMethod(SpecifiedUHTransform::kCode, owner);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name(), "User-Specified UH");
}

} // namespace
