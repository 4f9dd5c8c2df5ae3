// Deficit and constant loss: the worked steps, recovery, the starting deficit, split computes,
// the monthly rates in the basin file and the state line.
#include "LossRunSupport.h"

#include "tal/methods/DeficitConstantLoss.h"
#include "tal/methods/InitialConstantLoss.h"

using namespace tal;
using namespace tal::test;

namespace {

// Builds a deficit and constant loss from its initial deficit, maximum deficit and constant rate
// given as text, where an empty text leaves the value unset.
class DeficitTest : public LossRunTest {
protected:
    std::unique_ptr<DeficitConstantLoss> dcLoss(const char *initial, const char *maximum,
                                                const char *rate) {
        auto loss = std::make_unique<DeficitConstantLoss>(owner);
        loss->setInitialDeficit(initial);
        loss->setMaximumDeficit(maximum);
        loss->setConstantLossRate(rate);
        return loss;
    }
    // The count goes in with the rates, so fewer than twelve can be given, starting with January.
    static void setRates(DeficitConstantLoss &loss, std::vector<std::string> rates) {
        loss.setRecoveryRates(rates.data(), static_cast<int>(rates.size()));
    }
};

TEST_F(DeficitTest, RainFillsTheDeficitThenLosesAtTheRateOnTheRestOfTheStep) {
    auto loss = dcLoss("10", "20", "2");
    // With 10 mm of deficit, the first 6 mm all fill it, leaving 4 mm and no excess.
    std::vector<double> e = run(*loss, {6.0, 10.0, 5.0});
    EXPECT_EQ(e[0], 0.0);
    EXPECT_EQ(loss->blockDeficits()[1], 4.0);
    // (10 - 4) - min(6, 2 x 6 / 10)
    EXPECT_NEAR(e[1], 4.8, 1e-12);
    EXPECT_NEAR(loss->blockInfiltration()[1], 1.2, 1e-12);
    // Filled: the whole rate for the whole hour.
    EXPECT_NEAR(e[2], 3.0, 1e-12);
    // There is one deficit per step plus the starting one.
    EXPECT_EQ(loss->blockDeficits().size(), 4u);
    EXPECT_EQ(loss->moistureDeficit(), 0.0);
}

TEST_F(DeficitTest, ZeroDeficitIsInitialAndConstantWithTheSameRate) {
    auto dc = dcLoss("0", "0", "2.5");
    InitialConstantLoss ic(owner);
    ic.setInitialLoss("0");
    ic.setConstantLossRate("2.5");
    dc->setPercentImperviousArea("15");
    ic.setPercentImperviousArea("15");
    // The series includes a missing value, which both methods must treat alike.
    const std::vector<double> p{1.0, 4.0, 0.0, 7.25, 2.5, kMissingValue, 3.0};
    EXPECT_EQ(run(*dc, p), run(ic, p));
}

TEST_F(DeficitTest, DryHoursRecoverAtTheMonthsRateTimesTheFactorUpToTheMaximum) {
    struct Case {
        const char *factor;
        double recovered;
    };
    // January's rate of 2.4 over one hourly step gives 0.1, the value an unset factor yields. A
    // factor of 2 doubles it to 0.2.
    for (const Case c : {Case{"", 0.1}, Case{"2", 0.2}}) {
        auto loss = dcLoss("10", "20", "2");
        setRates(*loss, {"2.4"});
        loss->setRecoveryFactor(c.factor);
        run(*loss, {0.0});
        EXPECT_NEAR(loss->blockRecovered()[0], c.recovered, 1e-12) << c.factor;
        EXPECT_NEAR(loss->moistureDeficit(), 10.0 + c.recovered, 1e-12);
    }
    auto nearlyFull = dcLoss("19.95", "20", "2");
    setRates(*nearlyFull, {"2.4"});
    run(*nearlyFull, {0.0, 0.0});
    // Two dry hours from 19.95 would reach 20.15, but the deficit stops at the maximum of 20.
    EXPECT_EQ(nearlyFull->moistureDeficit(), 20.0);
    // February's rate is unset: no recovery in February and no message.
    setWindow("01FEB2000", "0000", "02FEB2000", "0000");
    auto february = dcLoss("10", "20", "2");
    setRates(*february, {"2.4"});
    run(*february, {0.0});
    EXPECT_EQ(february->moistureDeficit(), 10.0);
    EXPECT_EQ(messageCount(), 0);
}

// An unset initial deficit starts at the maximum, and the increment is then subtracted, with the
// result kept between 0 and the maximum. For example, 20 - 5 gives 15, 8 - 5 gives 3, 8 - 9 is
// held at 0, and 8 + 30 is held at 20.
TEST_F(DeficitTest, StartingDeficitTakesTheMaximumAndTheIncrement) {
    struct Case {
        const char *initial, *increment;
        double start;
    };
    for (const Case c : {Case{"", "", 20.0}, Case{"", "5", 15.0}, Case{"8", "5", 3.0},
                         Case{"8", "9", 0.0}, Case{"8", "-30", 20.0}}) {
        auto loss = dcLoss(c.initial, "20", "2");
        loss->setInitialMoistureIncrement(c.increment);
        // A value of 0 starts fresh from the parameters and not from a loaded state.
        int fresh = 0;
        loss->initialise(fresh);
        EXPECT_EQ(loss->moistureDeficit(), c.start) << c.initial << " " << c.increment;
    }
}

TEST_F(DeficitTest, ComputeSplitAtAStateSaveEqualsTheUnsplitCompute) {
    const std::vector<double> p{0.3, 0.0, 12.9, 0.0, 0.0, 4.1, 0.07, 0.0, 23.3, 1.0 / 3.0};
    const std::vector<std::string> rates(12, "3.7");
    for (std::size_t cut : {1u, 3u, 7u}) {
        auto whole = dcLoss("7.3", "15.1", "1.37");
        // b's initial deficit of 1 differs from the others, so only the loaded state can make it
        // match.
        auto a = dcLoss("7.3", "15.1", "1.37"), b = dcLoss("1", "15.1", "1.37");
        for (auto *l : {whole.get(), a.get(), b.get()}) {
            setRates(*l, rates);
            l->setRecoveryFactor("1.3");
        }
        // The second half's clock starts where the first half stopped.
        std::vector<double> unsplit = run(*whole, p);
        std::vector<double> head(p.begin(), p.begin() + static_cast<long>(cut));
        std::vector<double> out = run(*a, head);
        std::ostringstream state;
        a->saveState(state);
        StateTokens tokens = afterFirstWord(state.str());
        ASSERT_EQ(b->loadState(tokens), 0);
        // The window start moves to hour cut, so with a cut of 3 it becomes "0300". The one-digit
        // hour text holds for cuts below 10.
        setWindow("01JAN2000", ("0" + std::to_string(cut) + "00").c_str(), "03JAN2000", "0000");
        std::vector<double> tail(p.begin() + static_cast<long>(cut), p.end());
        // The trailing 1 continues from the state loaded into b.
        std::vector<double> rest = run(*b, tail, 1);
        setWindow("01JAN2000", "0000", "03JAN2000", "0000");
        out.insert(out.end(), rest.begin(), rest.end());
        EXPECT_EQ(out, unsplit) << cut;
        EXPECT_EQ(b->moistureDeficit(), whole->moistureDeficit());
    }
}

TEST_F(DeficitTest, RatesAfterAnUnsetJanuaryAreWrittenAndReadBack) {
    auto loss = dcLoss("10", "20", "2");
    // January and March are left unset. The empty January line is still written, so each later
    // rate keeps its month position when read back.
    setRates(*loss, {"", "1.5", "", "2"});
    std::ostringstream file;
    loss->writeParameters(file);
    const std::string text = file.str();
    EXPECT_NE(text.find("     Recovery Rate: \n     Recovery Rate: 1.5\n"), std::string::npos)
        << text;

    DeficitConstantLoss reread(owner);
    KeywordList lines = blockOf(text);
    reread.readKeys(lines);
    EXPECT_FALSE(reread.recoveryRate(0).isDefined());
    EXPECT_EQ(reread.recoveryRate(1).value(), 1.5);
    EXPECT_EQ(reread.recoveryRate(3).value(), 2.0);
    EXPECT_EQ(reread.maximumDeficit().value(), 20.0);

    // No rate at all: no rate lines.
    std::ostringstream none;
    dcLoss("10", "20", "2")->writeParameters(none);
    EXPECT_EQ(none.str().find("Recovery Rate"), std::string::npos);
}

TEST_F(DeficitTest, ThirteenRateLinesTakeTwelveAndPostOneNote) {
    std::string text = "     LossRate: Deficit Constant\n";
    for (int i = 1; i <= 13; ++i)
        text += "     Recovery Rate: " + std::to_string(i) + "\n";
    DeficitConstantLoss loss(owner);
    KeywordList lines = blockOf(text);
    // The sink exists before readKeys, and the test expects it to hold the single note that
    // reading posts.
    RecordingMessageSink notices;
    loss.readKeys(lines);
    // The twelfth rate read is 12, so the first twelve lines are kept and the thirteenth is
    // dropped.
    EXPECT_EQ(loss.recoveryRate(11).value(), 12.0);
    ASSERT_EQ(notices.notices().size(), 1u);
    EXPECT_EQ(notices.notices()[0].text, "Cannot specifiy more than 12 recovery rates for Sub-1");
    PrecisionNumberArray rates;
    // getRecoveryRates returns the count of rates it fills.
    EXPECT_EQ(loss.getRecoveryRates(rates), 12);
    EXPECT_EQ(rates.at(0).value(), 1.0);
}

TEST_F(DeficitTest, ValidationStateLineAndCopies) {
    // The initial deficit of 25 exceeds the maximum of 20, there is no rate, and the factor of 9
    // is out of range, which makes three problems.
    auto loss = dcLoss("25", "20", "");
    loss->setRecoveryFactor("9");
    EXPECT_EQ(loss->validate(), 3);
    EXPECT_TRUE(listed("No constant loss rate set for subbasin Sub-1"));
    EXPECT_TRUE(listed("Initial moisture deficit is greater than maximum moisture deficit for "
                       "subbasin Sub-1"));
    EXPECT_TRUE(listed("Invalid recovery factor for subbasin Sub-1"));

    auto good = dcLoss("10", "20", "2");
    run(*good, {20.0 / 3.0});
    std::ostringstream state;
    good->saveState(state);
    EXPECT_EQ(state.str().rfind("  LossRate: Deficit Constant: ", 0), 0u) << state.str();

    DeficitConstantLoss copy(owner);
    copy.setInitialMoistureIncrement("3");
    // The copy takes the maximum deficit from good but keeps its own initial moisture increment of
    // 3.
    EXPECT_EQ(copy.copyParameters(*good), 0);
    EXPECT_EQ(copy.maximumDeficit().value(), 20.0);
    EXPECT_EQ(copy.initialMoistureIncrement().value(), 3.0);
    auto made = makeLossRateMethod(DeficitConstantLoss::kCode, owner);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name(), "Deficit Constant");
}

} // namespace
