// Kinematic-wave transform: the equilibrium of a plane under steady rain, the profiles carried
// from block to block and through a saved state, validation, and the basin-file lines.
#include "MethodTestSupport.h"

#include "tal/methods/KinematicWaveTransform.h"

#include <algorithm>

using namespace tal;
using namespace tal::test;

namespace {

// Fixture that builds kinematic-wave transforms from text parameter values and runs one compute
// block at a time.
class KinematicWaveTest : public MethodTest {
protected:
    // Packs a plane's length, slope, roughness and percent of area, all as text.
    static KinematicWavePlane plane(const char *length, const char *slope, const char *n,
                                    const char *percent) {
        KinematicWavePlane p;
        p.length = length;
        p.slope = slope;
        p.roughness = n;
        p.percentOfArea = percent;
        return p;
    }
    // Packs a trapezoidal channel's length, slope, Manning's n, bottom width and side slope, all
    // as text.
    static KinematicWaveChannel trapezoid(const char *length, const char *slope, const char *n,
                                          const char *width, const char *sideSlope) {
        KinematicWaveChannel c;
        c.length = length;
        c.slope = slope;
        c.manningsN = n;
        c.width = width;
        c.sideSlope = sideSlope;
        return c;
    }
    // A single 1000 m plane covering 100 % of the area. With a channel, it also gets an 800 m
    // trapezoid set at index 3.
    std::unique_ptr<KinematicWaveTransform> kw(bool withChannel) {
        auto t = std::make_unique<KinematicWaveTransform>(owner);
        t->setPlane(1, plane("1000", "0.01", "0.3", "100"), 1);
        if (withChannel)
            t->setChannel(3, trapezoid("800", "0.01", "0.035", "5", "1"), 1);
        return t;
    }
    // Block of the compute: a leading 0, then the excess values.
    static std::vector<double> run(KinematicWaveTransform &t, const std::vector<double> &e) {
        // runoff[0] is the flow at the start of the block. It is 0 after a fresh start and the
        // last flow of the previous block otherwise, as the tests below check.
        std::vector<double> excess{0.0};
        excess.insert(excess.end(), e.begin(), e.end());
        // Filled with -7 so that any value the routine leaves unwritten shows up.
        std::vector<double> runoff(excess.size(), -7.0);
        EXPECT_EQ(t.computeBlock(excess.data(), nullptr, static_cast<int>(excess.size()),
                                 nullptr, runoff.data()),
                  0);
        return runoff;
    }
};

// With or without a channel, steady rain must build the outflow up to rain times area.
TEST_F(KinematicWaveTest, PlaneUnderSteadyRainReachesRainTimesArea) {
    // 10 mm/h on 1 km2: q = 0.01 m/h x 1e6 m2 / 3600 s.
    owner.area = 1.0;
    // 0.01 m/h x 1e6 m2 / 3600 s ≈ 2.78 m3/s.
    const double equilibrium = 0.01 * 1.0e6 / 3600.0;
    for (bool withChannel : {false, true}) {
        auto t = kw(withChannel);
        int fresh = 0;
        ASSERT_EQ(t->initialise(fresh), 0);
        // 24 hours at 10 mm/h are long enough for the plane, and the channel when present, to
        // reach equilibrium within 0.5 %.
        std::vector<double> q = run(*t, std::vector<double>(24, 10.0));
        EXPECT_EQ(q[0], 0.0);
        EXPECT_NEAR(q.back(), equilibrium, 0.005 * equilibrium) << withChannel;
        // After the first hour the flow is still under half of equilibrium, so the plane stores
        // water before releasing it.
        EXPECT_LT(q[1], 0.5 * equilibrium) << withChannel;
    }
}

TEST_F(KinematicWaveTest, TheSecondBlockStartsFromTheFlowsOfTheFirst) {
    owner.area = 1.0;
    const double equilibrium = 0.01 * 1.0e6 / 3600.0;
    auto t = kw(true);
    int fresh = 0;
    t->initialise(fresh);
    run(*t, std::vector<double>(24, 10.0));
    // No dry restart: the next block goes on at equilibrium.
    std::vector<double> next = run(*t, std::vector<double>(6, 10.0));
    EXPECT_NEAR(next[0], equilibrium, 0.005 * equilibrium);
    EXPECT_NEAR(next[1], equilibrium, 0.005 * equilibrium);
    // After the rain all but stops the planes and the channel drain from where they were.
    std::vector<double> dry = run(*t, std::vector<double>(24, 0.01));
    // The first value of the new block is the last flow of the previous block.
    EXPECT_NEAR(dry[0], next.back(), 1e-12);
    EXPECT_GT(dry[1], 0.5 * equilibrium);
    // After 24 near-dry hours the flow has fallen below a tenth of equilibrium.
    EXPECT_LT(dry.back(), 0.1 * equilibrium);
}

// Splitting the run at a saved state must give exactly the flows of the unsplit run.
TEST_F(KinematicWaveTest, ComputeSplitAtAStateSaveGoesOnFromTheSavedFlows) {
    owner.area = 3.0;
    const std::vector<double> e{0.5, 4.0, 12.0, 7.5, 2.0, 0.0, 0.0, 1.0, 6.0, 3.0,
                                0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    int fresh = 0, fromState = 1;
    for (std::size_t cut : {6u, 12u}) {
        auto a = kw(true), b = kw(true), dry = kw(true), whole = kw(true);
        whole->initialise(fresh);
        // The routine sets its grid by the block's largest excess: compare with an unsplit
        // compute of the same first part and the rest.
        std::vector<double> all = run(*whole, {e.begin(), e.begin() + long(cut)});
        a->initialise(fresh);
        std::vector<double> head = run(*a, {e.begin(), e.begin() + long(cut)});
        // Exact equality: a and whole have the same parameters, a fresh start and the same block.
        EXPECT_EQ(head, all);
        std::vector<double> rest = run(*whole, {e.begin() + long(cut), e.end()});
        std::ostringstream state;
        a->saveState(state);
        // The state line starts with two spaces, the section word, the method name and the value
        // 21.
        EXPECT_EQ(state.str().rfind("  Transform: Kinematic Wave: 21 ", 0), 0u);
        // The tokens after the first word, as loadState reads them.
        StateTokens tokens = afterFirstWord(state.str());
        ASSERT_EQ(b->loadState(tokens), 0);
        ASSERT_EQ(b->initialise(fromState), 0);
        // The loaded transform must carry the same profiles as the saved one before it computes.
        EXPECT_EQ(b->profiles(), a->profiles());
        std::vector<double> tail = run(*b, {e.begin() + long(cut), e.end()});
        EXPECT_EQ(tail, rest) << cut;
        // A dry restart would lose the water on the planes and in the channel.
        dry->initialise(fresh);
        std::vector<double> restart = run(*dry, {e.begin() + long(cut), e.end()});
        // A fresh start begins from 0, while the restored run begins above 0.1, which shows the
        // carried-over water matters.
        EXPECT_EQ(restart[0], 0.0);
        EXPECT_GT(tail[0], 0.1);
    }
}

TEST_F(KinematicWaveTest, BadStateLinesAreRefusedAndOtherMethodsIgnored) {
    auto t = kw(true);
    StateTokens clark(" Clark: 2 1 1");
    // Another method's section answers 0 and is left alone.
    EXPECT_EQ(t->loadState(clark), 0);
    // The right method name but too few values after 21 is refused with -1 and reported.
    StateTokens shortLine(" Kinematic Wave: 21 0 0 0");
    EXPECT_EQ(t->loadState(shortLine), -1);
    EXPECT_TRUE(listed("Invalid Kinematic Wave transform state for subbasin Sub-1"));
    int fromState = 1;
    // With the refused line nothing was loaded, so even a start from state leaves every profile
    // value at 0.
    ASSERT_EQ(t->initialise(fromState), 0); // nothing saved: a dry start
    for (double v : t->profiles())
        EXPECT_EQ(v, 0.0);
}

TEST_F(KinematicWaveTest, ValidationOfPlanesAndChannels) {
    auto t = kw(false);
    t->setPlane(1, plane("150", "0.02", "0.1", "80"), 1);
    // One counted error, for the missing channel. The single plane's 80 % is only warned about and
    // reset to 100 %.
    EXPECT_EQ(t->validate(), 1);
    EXPECT_TRUE(listed("No kinematic wave channel defined for subbasin Sub-1"));
    EXPECT_TRUE(listed("WARNING:  Percent area for first kinematic wave plane set to 100% for Sub-1"));
    KinematicWavePlane p;
    t->getPlane(1, p);
    EXPECT_EQ(p.percentOfArea.value(), 100.0);

    clearMessages();
    auto two = kw(true);
    two->setPlane(1, plane("150", "0.02", "0.1", "60"), 1);
    two->setPlane(2, plane("90", "0.9", "", "30"), 1);
    two->setChannel(1, trapezoid("500", "0.01", "0.05", "2", ""), 1);
    // Six errors for the two planes and the channel below. Plane 2 has no Manning's n and a slope
    // of 0.9, and the percents total 90.
    EXPECT_EQ(two->validate(), 6);
    EXPECT_TRUE(listed("No second loss rate for second kinematic wave plane for subbasin Sub-1"));
    EXPECT_TRUE(listed("Percent area for kinematic wave planes does not total 100% for Sub-1"));
    EXPECT_TRUE(listed("Invalid kinematic wave slope for subbasin Sub-1"));
    EXPECT_TRUE(listed("No mannings N defined for kinematic wave plane for subbasin Sub-1"));
    EXPECT_TRUE(listed("No contributing area defined for kinematic wave channel for subbasin "
                       "Sub-1"));
    EXPECT_TRUE(listed("No side slope defined for kinematic wave channel for subbasin Sub-1"));

    // Setting the same values again does not define an undefined plane.
    KinematicWaveTransform fresh(owner);
    KinematicWavePlane same;
    fresh.getPlane(2, same);
    // Setting plane 2 to the values it already has answers 0 and leaves it undefined. Index 3 is
    // refused with -1.
    EXPECT_EQ(fresh.setPlane(2, same, 1), 0);
    EXPECT_EQ(fresh.planeDefined(2), 0);
    EXPECT_EQ(fresh.setPlane(3, same, 1), -1);
}

TEST_F(KinematicWaveTest, FileLinesReadBack) {
    auto t = kw(true);
    t->setChannel(1, trapezoid("500", "0.01", "0.05", "2", "1.5"), 1);
    t->setRouteUpstream(1);
    std::ostringstream os;
    t->writeParameters(os);
    const std::string text = os.str();
    // "Number of Increments: 5" is written although no test set it.
    EXPECT_NE(text.find("\n     Plane: 1\n     Length: 1000\n     Slope: 0.01\n     Mannings N: "
                        "0.3\n     Percent of Area: 100\n     Number of Increments: 5\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n     Channel: Main\n"), std::string::npos);
    EXPECT_NE(text.find("     Shape: Trapezoid\n"), std::string::npos);
    EXPECT_NE(text.find("     Route Upstream: Yes\n"), std::string::npos);

    std::istringstream in("Subbasin: Sub-1\n" + text + "End:\n");
    KeywordList lines;
    readKeywordBlock(in, lines);
    // The subbasin and transform lines are flagged used before readKeys, so only the transform's
    // own keys remain for it.
    for (KeywordLine &line : lines)
        if (line.key == "subbasin" || line.key == "transform")
            line.used = 1;
    KinematicWaveTransform read(owner);
    read.readKeys(lines);
    EXPECT_EQ(read.planeDefined(1), 1);
    EXPECT_EQ(read.channelDefined(1), 1);
    EXPECT_EQ(read.channelDefined(3), 1);
    EXPECT_EQ(read.routeUpstream(), 1);
    KinematicWaveChannel c;
    read.getChannel(1, c);
    EXPECT_EQ(c.sideSlope.value(), 1.5);
    std::ostringstream again;
    read.writeParameters(again);
    // Reading back and writing again must give the same text, character for character.
    EXPECT_EQ(again.str(), text);
}

TEST_F(KinematicWaveTest, BadPlaneKeyIsReportedAndKeepsWhatWasReadBeforeIt) {
    RecordingMessageSink notices;
    std::istringstream in("Subbasin: Sub-1\n     Transform: Kinematic Wave\n"
                          "     Route Upstream: Yes\n"
                          "     Plane: 1\n     Length: 120\n     Slope: 0.03\n"
                          "     Mannings N: 0.2\n     Percent of Area: 100\n"
                          "     Plane: 3\n     Length: 999\nEnd:\n");
    KeywordList lines;
    readKeywordBlock(in, lines);
    for (KeywordLine &line : lines)
        if (line.key == "subbasin" || line.key == "transform")
            line.used = 1;
    KinematicWaveTransform read(owner);
    read.readKeys(lines);
    // Plane 3 is reported once, with its number in the notice.
    ASSERT_EQ(notices.notices().size(), 1u);
    EXPECT_EQ(notices.notices()[0].text, "Invalid KinematicWave plane specified: 3");
    // Everything read before the bad plane is kept.
    EXPECT_EQ(read.routeUpstream(), 1);
    EXPECT_EQ(read.planeDefined(1), 1);
    KinematicWavePlane p;
    read.getPlane(1, p);
    // Plane 1's length stays 120, so the 999 after plane 3 does not land on plane 1.
    EXPECT_EQ(p.length.value(), 120.0);
    EXPECT_EQ(read.planeDefined(2), 0);
    // The factory builds the method from its code.
    auto made = makeTransformMethod(KinematicWaveTransform::kCode, owner);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name(), "Kinematic Wave");
}

} // namespace
