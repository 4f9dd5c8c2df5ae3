// Reservoir outlets: the closed forms of the orifice, weirs, dam tops and breach, the
// submergence factors, the ogee chart coefficients and the breach's growth.
#include "tal/paireddata/RatingTable.h"
#include "tal/core/Messages.h"
#include "tal/core/UnitValue.h"
#include "tal/routing/DamBreach.h"
#include "tal/routing/DamTop.h"
#include "tal/routing/Orifice.h"
#include "tal/routing/Spillway.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace tal;

namespace {

// SetUp restores metric basin units and an empty message list before every test, so tests that
// switch to English or count messages do not affect each other.
class OutletTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetUnitSystems();
        setBasinUnitSystem(kUnitSystemMetric);
        clearMessages();
    }
};

// A breach from 20 down to 10, triggered above 19, returned after prepare(0), which the growth
// test shows clears started and progress.
DamBreach breach(const char *width, const char *slope, const char *development) {
    DamBreach b(nullptr);
    b.setTopElevation("20");
    b.setBottomElevation("10");
    b.setBottomWidth(width);
    b.setSideSlope(slope);
    b.setTriggerElevation("19");
    b.setDevelopmentTime(development);
    b.prepare(0);
    return b;
}

} // namespace

TEST_F(OutletTest, OrificeDischargesCdATimesRootTwoGH) {
    // Head is measured from the centreline elevation, 2 m at a pool of 102; a pool at or below the
    // centreline gives 0.
    Orifice o(nullptr);
    o.setCoefficient("0.6");
    o.setArea("1");
    o.setCenterlineElevation("100");
    // 0.6 x 1 x sqrt(2 x 9.80665 x 2)
    EXPECT_NEAR(o.outflow(102.0, 0.0, nullptr), 3.758, 5e-4);
    EXPECT_EQ(o.outflow(100.0, 0.0, nullptr), 0.0);
    EXPECT_EQ(o.outflow(99.0, 0.0, nullptr), 0.0);
    EXPECT_EQ(o.validate(), 0);
}

TEST_F(OutletTest, OrificeUnderTailwaterUsesTheHeadToTheTailwater) {
    Orifice o(nullptr);
    o.setCoefficient("0.6");
    o.setArea("1");
    o.setCenterlineElevation("100");
    double q = o.outflow(102.0, 0.0, nullptr);
    o.outflowWithTailwater(102.0, q, 0.0, nullptr); // sets the context only
    EXPECT_NEAR(o.outflowAt(99.0), 3.758, 5e-4);    // tailwater below the centreline
    // 1 m of head to a tailwater of 101 gives 0.6 x sqrt(2 x 9.80665 x 1), and there is no head at
    // all once the tailwater reaches the pool.
    EXPECT_NEAR(o.outflowAt(101.0), 0.6 * std::sqrt(19.6133), 1e-9);
    EXPECT_EQ(o.outflowAt(102.0), 0.0);
}

TEST_F(OutletTest, OrificeSettersAcceptOutOfRangeValuesAndValidateReportsThem) {
    Orifice o(nullptr);
    // With nothing set, validate counts three errors.
    EXPECT_EQ(o.validate(), 3);
    clearMessages();
    // A coefficient of 1.5 is stored and only validate reports it, while unreadable text returns
    // non-zero and keeps the area at 1.
    EXPECT_EQ(o.setCoefficient("1.5"), 0);
    o.setArea("1");
    o.setCenterlineElevation("5");
    EXPECT_NE(o.setArea("abc"), 0);
    EXPECT_EQ(o.area().value(), 1.0);
    EXPECT_EQ(o.validate(), 1);
    ASSERT_FALSE(messageList().empty());
    EXPECT_NE(messageList().back().find("Invalid orifice discharge coefficient for reservoir"),
              std::string::npos);
}

TEST_F(OutletTest, BroadCrestedWeirIsCLHToTheThreeHalves) {
    BroadCrestedSpillway s(nullptr);
    s.setCoefficient("1.7");
    s.setCrestLength("10");
    s.setCrestElevation("50");
    // Q = C L H^1.5: 1.7 x 10 x 1 = 17, and at H = 4, 4^1.5 = 8; no head gives no flow.
    EXPECT_NEAR(s.outflow(51.0, 0.0, nullptr), 17.0, 1e-9);
    EXPECT_NEAR(s.outflow(54.0, 0.0, nullptr), 1.7 * 10 * 8.0, 1e-9);
    EXPECT_EQ(s.outflow(50.0, 0.0, nullptr), 0.0);
}

TEST_F(OutletTest, SubmergenceFactorFollowsItsTable) {
    struct Case {
        double ratio;
        double factor;
    } cases[] = {{0.5, 1.0}, {0.76, 1.0}, {0.90, 0.93}, {0.86, 0.9725}, {1.0, 0.0}, {1.2, 0.0}};
    for (const auto &c : cases)
        EXPECT_NEAR(submergenceFactor(10.0, 0.0, 10.0 * c.ratio), c.factor, 1e-9) << c.ratio;
}

TEST_F(OutletTest, SpillwayGatesAndValidation) {
    BroadCrestedSpillway s(nullptr);
    s.setCrestLength("10");
    s.setCrestElevation("50");
    // Zero gates are stored and reported by validate; -2 returns -2 and leaves the count at 0.
    EXPECT_EQ(s.setNumberOfGates("0"), 0);
    EXPECT_EQ(s.validate(), 1);
    EXPECT_EQ(s.setNumberOfGates("-2"), -2);
    EXPECT_EQ(s.numberOfGates(), 0);
}

TEST_F(OutletTest, OgeeCriticalFlowBranchGivesCriticalDischarge) {
    setBasinUnitSystem(kUnitSystemEnglish);
    OgeeSpillway s(nullptr);
    // The outlet's own unit system is set along with the basin's; outflow still takes metres and
    // returns m3/s, so the head goes in as He x 0.3048 and the answer is turned into cfs.
    s.setUnitSystem(kUnitSystemEnglish);
    s.setCrestLength("100");
    s.setCrestElevation("0");
    s.setDesignHead("10");
    s.setApproachLoss("0");
    s.setApproachDepth("20");
    // He = 13.5 ft, He/Hd above 1.3: Q = L (2/3 He) sqrt(g 2/3 He) = 3.088 L He^1.5 cfs. No pier or
    // abutment contraction lengthens the crest (Kp < 0 with one gate, no abutment).
    const double he = 13.5;
    const double expected = 100.0 * std::pow(2.0 / 3.0 * he, 1.5) * std::sqrt(32.174);
    EXPECT_NEAR(s.outflow(he * 0.3048, 0.0, nullptr) / 0.028316846592, expected, 2e-3 * expected);
    EXPECT_NEAR(expected / (100.0 * std::pow(he, 1.5)), 3.088, 1e-3);
    // The effective head is compared with the 10 ft design head: 13.5 / 10 = 1.35.
    EXPECT_GE(s.effectiveHead() / 10.0, 1.3);
}

TEST_F(OutletTest, OgeeAtDesignHeadUsesTheChartCoefficient) {
    setBasinUnitSystem(kUnitSystemEnglish);
    OgeeSpillway s(nullptr);
    s.setUnitSystem(kUnitSystemEnglish);
    s.setCrestLength("50");
    s.setCrestElevation("0");
    s.setDesignHead("4");
    s.setApproachLoss("0");
    // An approach depth of 2 ft over a design head of 4 gives P/Hd 0.5; a head of 4 ft gives H^1.5
    // = 8.
    s.setApproachDepth("2");
    // He/Hd = 1: C0 4.0, e 0.0241, P/Hd 0.5 -> C = 4.0 x 0.5^0.0241.
    const double c = 4.0 * std::pow(0.5, 0.0241);
    EXPECT_NEAR(s.outflow(4.0 * 0.3048, 0.0, nullptr) / 0.028316846592, c * 50.0 * 8.0, 1e-6);
    // Approach depth above 1.33 Hd counts as 1.33.
    s.setApproachDepth("40");
    const double capped = 4.0 * std::pow(1.33, 0.0241) * 50.0 * 8.0;
    EXPECT_NEAR(s.outflow(4.0 * 0.3048, 0.0, nullptr) / 0.028316846592, capped, 1e-6);
}

TEST_F(OutletTest, OgeeShallowApproachValidatesWithItsOwnMessage) {
    OgeeSpillway s(nullptr);
    s.setCrestLength("10");
    s.setCrestElevation("5");
    s.setDesignHead("2");
    s.setApronElevation("0");
    s.setApronWidth("10");
    s.setApproachLoss("0");
    // 0.1 over a design head of 2 is 5%, below the 7% limit: one error, reported as the last
    // message.
    s.setApproachDepth("0.1");
    EXPECT_EQ(s.validate(), 1);
    EXPECT_NE(messageList().back().find("Approach depth is less than 7% of spillway design head"),
              std::string::npos);
}

TEST_F(OutletTest, OgeeTailwaterChartKeepsItsKnownRowsAndFillsTheOthers) {
    // Known rows are returned unchanged.
    EXPECT_NEAR(ogeeTailwaterReduction(0.05, 1.07), 55.0, 1e-9);
    EXPECT_NEAR(ogeeTailwaterReduction(0.25, 2.0), 4.914, 1e-9);
    EXPECT_NEAR(ogeeTailwaterReduction(0.4, 4.5), 4.5, 1e-9);
    EXPECT_NEAR(ogeeTailwaterReduction(0.0, 3.0), 100.0, 1e-9);
    // Between known rows the chart runs straight in r2.
    EXPECT_NEAR(ogeeTailwaterReduction(0.1, 1.5), 36.5 + (1.5 - 1.07) / 0.93 * (18.88 - 36.5),
                1e-9);
    EXPECT_NEAR(ogeeTailwaterReduction(0.75, 2.0), (0.45 + 0.415) / 2.0, 1e-9);
}

TEST_F(OutletTest, LevelDamTopOverflowsAndLosesTheBreachWidth) {
    LevelDamTop top(nullptr);
    top.setOverflowCoefficient("1.7");
    top.setTopLength("100");
    top.setTopElevation("10");
    top.prepare(0);
    // Q = C L H^1.5 = 1.7 x 100 x 1 = 170.
    EXPECT_NEAR(top.outflow(11.0, 0.0, nullptr), 170.0, 1e-9);
    EXPECT_EQ(top.outflow(10.0, 0.0, nullptr), 0.0);

    // A breach fully open to 4 m below the crest with bottom width 22 m and slope 1 is
    // 22 + 2 x 4 = 30 m wide at the crest: 70 m of crest overflow.
    DamBreach b(nullptr);
    b.setTopElevation("10");
    b.setBottomElevation("6");
    b.setBottomWidth("22");
    b.setSideSlope("1");
    b.setTriggerElevation("9");
    b.setDevelopmentTime("0");
    b.prepare(0);
    // Water at 10.5 is above the trigger of 9, and a development time of 0 opens the breach fully
    // at once.
    b.update(10.5, 0.0);
    ASSERT_EQ(b.progress(), 1.0);
    EXPECT_NEAR(b.widthAt(10.0), 30.0, 1e-12);
    top.setDamBreach(&b);
    EXPECT_NEAR(top.outflow(11.0, 0.0, nullptr), 1.7 * 70.0, 1e-9);
    // A breach bottom of 200 is wider than the 100 m crest; the overflow goes to 0, not below it.
    b.setBottomWidth("200");
    b.update(10.5, 0.0);
    EXPECT_EQ(top.outflow(11.0, 0.0, nullptr), 0.0);
}

TEST_F(OutletTest, NonLevelDamTopSumsItsStrips) {
    NonLevelDamTop top(nullptr);
    top.setOverflowCoefficient("1.5");
    // Stations with their crest elevations: the profile 12, 10, 10, 12 gives the level lists
    // below.
    top.buildLevels({0, 10, 20, 30}, {12, 10, 10, 12});
    EXPECT_EQ(top.levelElevations(), (std::vector<double>{10, 10, 12}));
    EXPECT_EQ(top.levelLengths(), (std::vector<double>{0, 10, 30}));
    // At 12 m: 10 m under 2 m of head (mid 10), 20 m under 1 m (mid 11).
    EXPECT_NEAR(top.outflow(12.0, 0.0, nullptr), 1.5 * 10 * std::pow(2.0, 1.5) + 1.5 * 20 * 1.0,
                1e-9);
    top.buildLevels({0, 5, 10, 15}, {11, 10, 11, 10});
    EXPECT_EQ(top.levelElevations(), (std::vector<double>{10, 10, 11}));
}

TEST_F(OutletTest, BreachDischargeIsTrapezoidalWeir) {
    DamBreach b = breach("10", "1", "0");
    // Water at 19.5 is above the trigger of 19, and a development time of 0 opens the breach at
    // once.
    b.update(19.5, 0.0); // triggered and open at once
    ASSERT_EQ(b.currentBottomElevation(), 10.0);
    // b 10, z 1, H 2: 1.7 x 10 x 2^1.5 + 1.35 x 1 x 2^2.5 = 48.08 + 7.64
    const double q = b.outflow(12.0, 0.0, nullptr);
    EXPECT_NEAR(1.7 * 10 * std::pow(2.0, 1.5), 48.08, 5e-3);
    EXPECT_NEAR(1.35 * std::pow(2.0, 2.5), 7.64, 5e-3);
    EXPECT_NEAR(q, 48.08 + 7.64, 1e-2);
}

TEST_F(OutletTest, BreachTriggersAboveItsElevationAndGrowsLinearly) {
    // 60 minutes of development with times in seconds: triggered at 600 s, half open 1800 s later,
    // with a bottom width of 5 of 10 and a bottom at 15, halfway from 20 to 10.
    DamBreach b = breach("10", "1", "60");
    b.update(19.0, 0.0);
    EXPECT_EQ(b.started(), 0); // equal does not trigger
    EXPECT_EQ(b.outflow(19.0, 0.0, nullptr), 0.0);
    b.update(19.01, 600.0);
    EXPECT_EQ(b.started(), 1);
    EXPECT_EQ(b.progress(), 0.0);
    // Once started, the breach keeps growing with the pool at 19.0, no longer above its trigger.
    b.update(19.0, 600.0 + 1800.0);
    EXPECT_NEAR(b.progress(), 0.5, 1e-12);
    EXPECT_NEAR(b.currentBottomWidth(), 5.0, 1e-12);
    EXPECT_NEAR(b.currentBottomElevation(), 15.0, 1e-12);
    // Sub-minute steps advance it too: 30 s is 1/120 of the development time.
    b.update(19.0, 600.0 + 1830.0);
    EXPECT_NEAR(b.progress(), 0.5 + 1.0 / 120.0, 1e-12);
    // Past the full 3600 s, progress stays at 1 and the bottom at 10.
    b.update(19.0, 600.0 + 7200.0);
    EXPECT_EQ(b.progress(), 1.0);
    EXPECT_EQ(b.currentBottomElevation(), 10.0);
    // prepare(0) resets started and progress for a new run.
    b.prepare(0);
    EXPECT_EQ(b.started(), 0);
    EXPECT_EQ(b.progress(), 0.0);
}

TEST_F(OutletTest, BreachSubmergence) {
    // A tailwater at half the head is free; at 0.77 the factor is 0.9722; a tailwater above the
    // pool gives 0.
    EXPECT_EQ(DamBreach::submergence(10.0, 0.0, 5.0), 1.0);
    EXPECT_NEAR(DamBreach::submergence(10.0, 0.0, 7.7), 1.0 - 27.8 * 0.001, 1e-12);
    EXPECT_EQ(DamBreach::submergence(10.0, 0.0, 12.0), 0.0);
}

TEST_F(OutletTest, BreachValidationNamesTheBreach) {
    DamBreach b(nullptr);
    // An empty breach counts six errors, its first message naming the dam-breach top elevation; no
    // message says Dam top, so breach messages stay apart from the dam-top ones.
    EXPECT_EQ(b.validate(), 6);
    EXPECT_NE(messageList().front().find("Dam-breach top elevation is not set"), std::string::npos);
    for (const auto &m : messageList())
        EXPECT_EQ(m.find("Dam top"), std::string::npos) << m;
}

TEST_F(OutletTest, KindNamesKeywordsAndBlockLines) {
    // Keywords match regardless of case; an unknown word gives kind 0, and kinds 3 and 15 have no
    // name.
    EXPECT_EQ(outletKindFromKeyword("Ogee Spillway"), kOutletOgeeSpillway);
    EXPECT_EQ(outletKindFromKeyword("circular pipe"), kOutletCircularPipe);
    EXPECT_EQ(outletKindFromKeyword("weir"), 0);
    EXPECT_EQ(outletKindName(3), "Unknown");
    EXPECT_EQ(outletKindName(15), "Unknown");
    LevelDamTop top(nullptr);
    std::ostringstream out;
    // An empty dam top still writes every key, with empty values.
    top.write(out);
    EXPECT_EQ(out.str(), "\n     Dam Top: Level Dam\n     Overflow Coefficient: \n"
                         "     Top Length: \n     Top Elevation: \n");
    KeywordList keys = {{"orificearea", "2", 0}, {"conduit", "Orifice", 1}, {"end", "", 0}};
    Orifice o(nullptr);
    // readKeywords marks the entries it takes, here the area and the end line; the conduit line is
    // not checked.
    o.readKeywords(keys);
    EXPECT_EQ(o.area().value(), 2.0);
    EXPECT_EQ(keys[0].used, 1);
    EXPECT_EQ(keys[2].used, 1);
}

TEST_F(OutletTest, UnitSystemChangeConvertsOutletParameters) {
    Orifice o(nullptr);
    o.setArea("10");
    o.setCenterlineElevation("100");
    // Changing the unit system converts stored values, so 100 m becomes 328.084 ft, while
    // controlElevation stays in metres.
    o.setUnitSystem(kUnitSystemEnglish);
    EXPECT_NEAR(o.centerlineElevation().value(), 328.084, 1e-3);
    EXPECT_NEAR(o.controlElevation(), 100.0, 1e-3);
}

namespace {

// Values fill positions from 0 in order.
PrecisionNumberArray numberArray(std::initializer_list<double> values) {
    PrecisionNumberArray a;
    int i = 0;
    for (double v : values)
        a.at(i++) = PrecisionNumber(v, 2);
    return a;
}

} // namespace

// The rating below the dam puts the tailwater where the weir and the channel pass the same
// flow: between the free discharge and the discharge at the first tailwater guess.
TEST_F(OutletTest, TailwaterFromTheRatingSubmergesTheWeir) {
    RatingTable rating("R");
    rating.setStages(numberArray({95, 100.9, 110}));
    rating.setFlows(numberArray({0, 17, 1000}));
    BroadCrestedSpillway s(nullptr);
    s.setCoefficient("1.7");
    s.setCrestLength("10");
    s.setCrestElevation("100");
    // Free flow is 1.7 x 10 x 1 = 17; the rating puts 17 at stage 100.9, which is 0.9 of the head
    // above the crest, factor 0.93, so the balancing flow lies between 17 x 0.93 and 17.
    const double q = s.outflow(101.0, 0.0, &rating);
    EXPECT_EQ(s.freeOutflow(), 17.0);
    EXPECT_LT(q, 17.0);
    EXPECT_GT(q, 17.0 * 0.93);
    const double tailwater = rating.stageFromFlow(q);
    EXPECT_NEAR(q, 17.0 * submergenceFactor(101.0, 100.0, tailwater), 0.1);

    // A tailwater that stays below 0.76 of the head leaves the free discharge.
    RatingTable low("L");
    low.setStages(numberArray({90, 100.5}));
    low.setFlows(numberArray({0, 100}));
    // Here 17 lies at stage 90 + 10.5 x 0.17 = 91.785, below the crest, so the factor stays 1.
    EXPECT_NEAR(s.outflow(101.0, 0.0, &low), 17.0, 1e-12);
}
