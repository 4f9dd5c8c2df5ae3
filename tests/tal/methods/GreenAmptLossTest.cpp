// Green and Ampt loss: the ponded infiltration curve, the constant-rate fallback, split
// computes, state and file lines.
#include "LossRunSupport.h"

#include "tal/methods/GreenAmptLoss.h"
#include "tal/methods/InitialConstantLoss.h"

#include <cmath>
#include <numeric>

using namespace tal;
using namespace tal::test;

namespace {

// Fixture for the Green and Ampt tests; `owner` comes from LossRunTest and is the subbasin each
// loss is built for.
class GreenAmptTest : public LossRunTest {
protected:
    // Builds a loss with its four parameters given as text. Percent impervious area stays unset
    // unless a test sets it.
    std::unique_ptr<GreenAmptLoss> gaLoss(const char *initial, const char *deficit,
                                          const char *suction, const char *conductivity) {
        auto loss = std::make_unique<GreenAmptLoss>(owner);
        loss->setInitialLoss(initial);
        loss->setMoistureDeficit(deficit);
        loss->setWettingFrontSuction(suction);
        loss->setHydraulicConductivity(conductivity);
        return loss;
    }
};

// Cumulative infiltration of a soil ponded from time 0: the root of
// F - s ln(1 + F / s) = K t, s = suction x deficit, by bisection.
double pondedInfiltration(double s, double k, double hours) {
    // The left side F - s ln(1 + F/s) rises with F for F > 0, so bisection on [0, 1e6] mm finds
    // the single root. 200 halvings shrink the bracket far below double precision.
    double lo = 0.0, hi = 1e6;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        // A left side below K t means the root lies above mid, so the lower bound moves up.
        if (mid - s * std::log(1.0 + mid / s) < k * hours)
            lo = mid;
        else
            hi = mid;
    }
    // The midpoint of the last bracket. For s = 33.03 and K = 10.9, one hour gives about 34.5 mm.
    return 0.5 * (lo + hi);
}

// Checks that hourly losses under steady heavy rain track the ponded closed form hour by hour.
TEST_F(GreenAmptTest, PondedFromTimeZeroFollowsTheImplicitSolution) {
    // Heavy rain on a soil without initial loss ponds at once: what does not run off is
    // the ponded infiltration F(t).
    const double suction = 110.1, deficit = 0.3, k = 10.9, s = suction * deficit;
    // s = 110.1 x 0.3 = 33.03 mm, the product that pondedInfiltration takes.
    auto loss = gaLoss("0", "0.3", "110.1", "10.9");
    // 200 mm each hour is far above the roughly 34.5 mm the soil can take in the first hour, so
    // the surface stays ponded throughout.
    const std::vector<double> p(12, 200.0);
    std::vector<double> e = run(*loss, p);
    double infiltrated = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // The loss of each hour is rain less excess. Their running sum is compared with F at the
        // end of that hour, within 0.5 % of F.
        infiltrated += p[i] - e[i];
        const double expected = pondedInfiltration(s, k, static_cast<double>(i + 1));
        EXPECT_NEAR(infiltrated, expected, 0.005 * expected) << "hour " << i + 1;
    }
    // The loss's own counter must agree with the summed hourly losses.
    EXPECT_NEAR(loss->cumulativeInfiltration(), infiltrated, 1e-9);
    EXPECT_EQ(loss->remainingInitialLoss(), 0.0);
}

// With deficit 0, s = suction x 0 = 0, so the suction term drops out and only the conductivity
// limits the loss.
TEST_F(GreenAmptTest, ZeroDeficitIsInitialAndConstantWithTheConductivity) {
    auto ga = gaLoss("7.5", "0", "50", "2.25");
    InitialConstantLoss ic(owner);
    ic.setInitialLoss("7.5");
    ic.setConstantLossRate("2.25");
    ga->setPercentImperviousArea("10");
    ic.setPercentImperviousArea("10");
    const std::vector<double> p{3.0, 6.0, 0.0, 9.5, 1.0, 4.0};
    // Exact vector equality, with 10 % impervious on both, so both methods must give identical
    // doubles.
    EXPECT_EQ(run(*ga, p), run(ic, p));
}

TEST_F(GreenAmptTest, RainBelowTheCapacityInfiltratesAllAndTheInitialLossFillsFirst) {
    // The 2 + 3 mm of the first two hours fill the 5 mm initial loss. The later 2 mm/h all
    // infiltrate, so the counter holds 4 mm and leaves out the initial loss.
    auto loss = gaLoss("5", "0.4", "100", "5");
    // 5 mm fill the initial loss; 2 mm/h later never reaches the capacity (above K).
    std::vector<double> e = run(*loss, {2.0, 3.0, 2.0, 2.0});
    for (double v : e)
        EXPECT_EQ(v, 0.0);
    EXPECT_EQ(loss->remainingInitialLoss(), 0.0);
    EXPECT_NEAR(loss->cumulativeInfiltration(), 4.0, 1e-9);
}

TEST_F(GreenAmptTest, ComputeSplitAtAStateSaveEqualsTheUnsplitCompute) {
    // 1/3 and the uneven depths make the values carried across the cut non-round.
    const std::vector<double> p{0.3, 1.7, 12.9, 0.0, 31.3, 4.1, 0.07, 0.0, 23.3, 1.0 / 3.0};
    for (std::size_t cut : {1u, 3u, 5u, 9u}) {
        auto whole = gaLoss("2.3", "0.31", "88.9", "3.7");
        // b's initial loss of 99 differs from a's 2.3, so matching the unsplit run depends on b
        // starting from what a left, not from its own parameter.
        auto a = gaLoss("2.3", "0.31", "88.9", "3.7"), b = gaLoss("99", "0.31", "88.9", "3.7");
        // The 7 % impervious area is set on all three losses so that the impervious split does not
        // differ between them.
        for (auto *l : {whole.get(), a.get(), b.get()})
            l->setPercentImperviousArea("7");
        std::vector<double> split = runSplit(*a, *b, p, cut);
        std::vector<double> unsplit = run(*whole, p);
        for (std::size_t i = 0; i < p.size(); ++i)
            EXPECT_NEAR(split[i], unsplit[i], 1e-9) << cut << " " << i;
    }
}

TEST_F(GreenAmptTest, StateLineCarriesBothValuesAndAnotherMethodsLineIsIgnored) {
    auto loss = gaLoss("10", "0.3", "100", "5");
    // 11/3 + 40/7 ≈ 9.38 mm leave about 0.62 mm of the 10 mm initial loss, so the third hour fills
    // it and starts infiltration. The exact comparisons below then depend on the state line
    // reproducing these doubles exactly.
    run(*loss, {11.0 / 3.0, 40.0 / 7.0, 9.0});
    std::ostringstream state;
    loss->saveState(state);
    const std::string line = state.str();
    EXPECT_EQ(line.rfind("  LossRate: Green and Ampt: ", 0), 0u) << line;

    auto reread = gaLoss("10", "0.3", "100", "5");
    // A line for another method makes loadState answer 0 and take nothing, so the real line loads
    // afterwards.
    StateTokens other(" Initial+Constant: 2.5");
    EXPECT_EQ(reread->loadState(other), 0);
    StateTokens tokens = afterFirstWord(line);
    EXPECT_EQ(reread->loadState(tokens), 0);
    int fromState = 1;
    // fromState = 1 makes initialise start from the loaded values instead of the parameters.
    reread->initialise(fromState);
    EXPECT_EQ(reread->remainingInitialLoss(), loss->remainingInitialLoss());
    EXPECT_EQ(reread->cumulativeInfiltration(), loss->cumulativeInfiltration());

    // The method's own name with only one value is refused with -1 and counted as one error.
    StateTokens bad(" Green and Ampt: 2.5");
    EXPECT_EQ(reread->loadState(bad), -1);
    EXPECT_EQ(errorCount(), 1);
}

TEST_F(GreenAmptTest, ValidationFileLinesAndCopies) {
    GreenAmptLoss loss(owner);
    loss.setMoistureDeficit("0.3");
    loss.setWettingFrontSuction("2000");
    loss.setHydraulicConductivity("5");
    // Two errors: the initial loss is unset and a suction of 2000 is refused. Deficit 0.3 and
    // conductivity 5 pass.
    EXPECT_EQ(loss.validate(), 2);
    EXPECT_TRUE(listed("No Green and Ampt initial loss set for subbasin Sub-1"));
    EXPECT_TRUE(listed("Invalid Green and Ampt wetting front suction for subbasin Sub-1"));

    std::ostringstream file;
    loss.writeParameters(file);
    const std::string text = file.str();
    // An unset initial loss writes no line at all.
    EXPECT_EQ(text.find("Initial Loss"), std::string::npos);
    EXPECT_NE(text.find("     Moisture Deficit: 0.3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("     Wetting Front Suction: 2000\n"), std::string::npos);
    EXPECT_NE(text.find("     Hydraulic Conductivity: 5\n"), std::string::npos);

    GreenAmptLoss reread(owner);
    // The added line completes the written block, so all four parameters are read back.
    KeywordList lines = blockOf(text + "     Initial Loss: 4\n");
    reread.readKeys(lines);
    EXPECT_EQ(reread.initialLoss().value(), 4.0);
    EXPECT_EQ(reread.wettingFrontSuction().value(), 2000.0);

    GreenAmptLoss copy(owner);
    InitialConstantLoss ic(owner);
    // Copying from another method answers that method's code and leaves the copy without
    // parameters. Copying from the same method answers 0.
    EXPECT_EQ(copy.copyParameters(ic), InitialConstantLoss::kCode);
    EXPECT_FALSE(copy.hasParameters());
    EXPECT_EQ(copy.copyParameters(reread), 0);
    EXPECT_EQ(copy.moistureDeficit().value(), 0.3);
    auto made = makeLossRateMethod(GreenAmptLoss::kCode, owner);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name(), "Green and Ampt");
}

} // namespace
