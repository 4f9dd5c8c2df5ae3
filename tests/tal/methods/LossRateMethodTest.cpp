// Loss methods on plain arrays: closed forms, missing precipitation, split computes, state and
// file lines, the setter convention and the registry.
#include "LossRunSupport.h"

#include "tal/core/KindCodes.h"
#include "tal/methods/InitialConstantLoss.h"
#include "tal/methods/NoLoss.h"
#include "tal/methods/SCSCurveNumberLoss.h"

#include <cmath>
#include <numeric>
#include <vector>

using namespace tal;
using namespace tal::test;

namespace {

// Fixture whose helpers build each method for the shared owner, named Sub-1 in every message
// checked below, and set parameters from text as a file would.
class LossTest : public LossRunTest {
protected:
    // Both parameters are set as text; the setters' return codes are not checked here.
    std::unique_ptr<InitialConstantLoss> icLoss(const char *initial, const char *rate) {
        auto loss = std::make_unique<InitialConstantLoss>(owner);
        loss->setInitialLoss(initial);
        loss->setConstantLossRate(rate);
        return loss;
    }

    std::unique_ptr<SCSCurveNumberLoss> scsLoss(const char *cn) {
        auto loss = std::make_unique<SCSCurveNumberLoss>(owner);
        loss->setCurveNumber(cn);
        return loss;
    }
};

// Five 25.4 mm ordinates make the 5 inches of the closed form, so dividing the summed excess by
// 25.4 gives Q in inches.
TEST_F(LossTest, ScsCurveNumberExcessEqualsTheClosedForm) {
    // CN 80, 5 inches of rain: S = 2.5 in, Ia = 0.2 S = 0.5 in, Q = 4.5^2 / 7 = 2.893 in.
    auto loss = scsLoss("80");
    const std::vector<double> p(5, 25.4);
    std::vector<double> e = run(*loss, p);
    // In millimetres S = 2.5 x 25.4 = 63.5, and the abstraction used with none given is 0.2 x 63.5
    // = 12.7.
    EXPECT_NEAR(loss->abstractionInUse(), 12.7, 1e-12);
    const double q = std::accumulate(e.begin(), e.end(), 0.0) / 25.4;
    EXPECT_NEAR(q, 20.25 / 7.0, 1e-9);
    EXPECT_NEAR(q, 2.89, 0.005);
    // The first inch already passes Ia: (25.4 - 12.7)^2 / (25.4 - 12.7 + 63.5) mm.
    EXPECT_NEAR(e[0], 12.7 * 12.7 / 76.2, 1e-12);
    // The running total covers all five ordinates: 5 x 25.4 = 127 mm.
    EXPECT_NEAR(loss->cumulativePrecipitation(), 127.0, 1e-9);
    EXPECT_EQ(messageCount(), 0); // no ratio message without a given abstraction
}

TEST_F(LossTest, ScsInitialAbstractionRatioIsANoteInsideItsRangeAndAWarningOutside) {
    struct Case {
        const char *abstraction;
        const char *text;
        int warnings;
    };
    for (const Case c : {Case{"12.7", "Initial abstraction ratio for subbasin Sub-1 is 0.200", 0},
                         Case{"3.175", "Initial abstraction ratio for subbasin Sub-1 is 0.050", 1}}) {
        // Cleared for each case so that both counts below hold that case's messages alone.
        clearMessages();
        auto loss = scsLoss("80");
        loss->setInitialAbstraction(c.abstraction);
        // One ordinate is enough to raise the ratio message.
        run(*loss, {1.0});
        EXPECT_TRUE(listed(c.text)) << c.abstraction;
        EXPECT_EQ(warningCount(), c.warnings) << c.abstraction;
        // In both cases the ratio line is the only message.
        EXPECT_EQ(messageCount(), 1);
    }
}

// Initial 10 mm, rate 2: hour 1 (4 mm) leaves 6 mm of initial loss and no excess.
TEST_F(LossTest, InitialConstantFillsTheInitialLossThenLosesAtTheRate) {
    auto loss = icLoss("10", "2");
    std::vector<double> e = run(*loss, {4.0, 8.0, 5.0, 1.0});
    EXPECT_EQ(e[0], 0.0);
    // Hour 2 (8 mm) finishes the initial loss with 2 mm to spare, so its excess can only lie
    // between 0 and 2.
    EXPECT_GE(e[1], 0.0);
    EXPECT_LE(e[1], 2.0);
    // Hour 3: 5 - 2 = 3 mm. Hour 4: 1 mm is below the rate, so nothing is left.
    EXPECT_DOUBLE_EQ(e[2], 3.0);
    EXPECT_EQ(e[3], 0.0);
    EXPECT_EQ(loss->remainingInitialLoss(), 0.0);

    // With zero initial loss and zero rate each ordinate, the zero one included, passes through
    // unchanged.
    auto none = icLoss("0", "0");
    const std::vector<double> p{0.3, 2.5, 0.0, 7.25};
    EXPECT_EQ(run(*none, p), p);
}

TEST_F(LossTest, MissingHourInTheMiddleOfAStormStaysMissing) {
    const std::vector<double> p{4.0, 8.0, kMissingValue, 5.0, 1.0};
    const std::vector<double> dry{4.0, 8.0, 5.0, 1.0};
    // The same check runs for three kinds through the base class.
    std::vector<std::unique_ptr<LossRateMethod>> losses;
    losses.push_back(icLoss("10", "2"));
    losses.push_back(scsLoss("75"));
    losses.push_back(std::make_unique<NoLoss>(owner));
    for (auto &loss : losses) {
        std::vector<double> e = run(*loss, p);
        EXPECT_EQ(e[2], kMissingValue) << loss->name();
        // The hours around it are those of the same storm without the missing hour.
        auto again = loss->clone(owner);
        std::vector<double> d = run(*again, dry);
        EXPECT_EQ(e[0], d[0]) << loss->name();
        EXPECT_EQ(e[1], d[1]) << loss->name();
        // The indexes shift by one after the gap, so the missing hour neither used up loss nor
        // moved the state on.
        EXPECT_EQ(e[3], d[2]) << loss->name();
        EXPECT_EQ(e[4], d[3]) << loss->name();
    }
}

TEST_F(LossTest, ComputeSplitAtAStateSaveEqualsTheUnsplitCompute) {
    const std::vector<double> p{0.3, 1.7, 2.9, 0.0, 11.3, 4.1, 0.07, 0.0, 3.3, 1.0 / 3.0};
    // Cuts early, mid-storm and late in the series.
    for (std::size_t cut : {1u, 4u, 7u}) {
        auto whole = icLoss("7.3", "1.37");
        // The second method has a different initial loss, so the tail only matches if loading the
        // state replaces it with the saved remaining loss.
        auto a = icLoss("7.3", "1.37"), b = icLoss("99", "1.37");
        // Exact equality: the saved state must read back to the very same doubles.
        EXPECT_EQ(runSplit(*a, *b, p, cut), run(*whole, p)) << cut;

        auto scsWhole = scsLoss("83");
        auto c = scsLoss("83"), d = scsLoss("83");
        // The impervious share is set on all three so that only the split differs.
        scsWhole->setPercentImperviousArea("12.5");
        c->setPercentImperviousArea("12.5");
        d->setPercentImperviousArea("12.5");
        EXPECT_EQ(runSplit(*c, *d, p, cut), run(*scsWhole, p)) << cut;

        // Three separate instances, so the whole run does not reuse either half.
        NoLoss n1(owner), n2(owner), n3(owner);
        EXPECT_EQ(runSplit(n1, n2, p, cut), run(n3, p)) << cut;
    }
}

TEST_F(LossTest, StateLinesCarryEveryDigitAndNumberedHeads) {
    auto loss = icLoss("10", "2");
    // One third of a millimetre leaves 10 - 1/3, a value with no short decimal form, so exact
    // equality shows every digit was written.
    run(*loss, {1.0 / 3.0});
    std::ostringstream state;
    loss->saveState(state);
    const std::string line = state.str();
    EXPECT_EQ(line.rfind("  LossRate: Initial+Constant: ", 0), 0u) << line;
    double written = 0.0;
    // The value is the last word of the line, taken without the line's final character.
    ASSERT_TRUE(parseStateValue(line.substr(line.rfind(' ') + 1, line.size() - line.rfind(' ') - 2), written));
    EXPECT_EQ(written, loss->remainingInitialLoss());

    // Loss number 2 goes into the state head, the file line and part B of the excess record.
    loss->setLossNumber(2);
    std::ostringstream numbered, file;
    loss->saveState(numbered);
    loss->writeParameters(file);
    EXPECT_EQ(numbered.str().rfind("  LossRate 2: Initial+Constant: ", 0), 0u);
    EXPECT_NE(file.str().find("\n     LossRate 2: Initial+Constant\n"), std::string::npos);
    EXPECT_EQ(loss->excessRecord().partB(), "Sub-1-2");
}

TEST_F(LossTest, StateOfAnotherMethodIsIgnoredAndABadValueIsRefused) {
    auto loss = icLoss("10", "2");
    // A line tagged for another method is taken without error and leaves nothing loaded.
    StateTokens other(" SCS: 25.5");
    EXPECT_EQ(loss->loadState(other), 0);
    int fromState = 1;
    // Starting from state with nothing loaded leaves the remaining initial loss missing.
    loss->initialise(fromState);
    EXPECT_EQ(loss->remainingInitialLoss(), kMissingValue);

    // Trailing letters after the number make the value unreadable: -1 and one error message.
    StateTokens bad(" Initial+Constant: 2.5abc");
    EXPECT_EQ(loss->loadState(bad), -1);
    EXPECT_EQ(errorCount(), 1);
}

TEST_F(LossTest, RoutineErrorLeavesTheStateAndStoresNothing) {
    auto loss = icLoss("10", "2");
    // An out-of-range percent is taken with return code 2, and validation then counts it as the
    // one problem.
    EXPECT_EQ(loss->setPercentImperviousArea("150"), 2);
    EXPECT_EQ(loss->validate(), 1);
    EXPECT_TRUE(listed("Impervious area ratio exceeds range for subbasin Sub-1"));
    int fresh = 0;
    loss->initialise(fresh);
    loss->beginBlocks();
    const double p[2] = {4.0, 20.0};
    double e[2] = {0.0, 0.0};
    // Computing anyway fails with -1 and reports an error.
    EXPECT_EQ(loss->computeBlock(p, 2, e), -1);
    // The remaining initial loss keeps its starting 10 mm.
    EXPECT_EQ(loss->remainingInitialLoss(), 10.0);
    EXPECT_TRUE(listed("Error in computing initial/constant loss for Sub-1"));
}

TEST_F(LossTest, ValidationNamesEachMissingOrOutOfRangeParameter) {
    InitialConstantLoss ic(owner);
    // Validation returns the number of problems found: here both parameters are unset.
    EXPECT_EQ(ic.validate(), 2);
    EXPECT_TRUE(listed("No constant loss rate set for subbasin Sub-1"));
    EXPECT_TRUE(listed("No initial loss set for subbasin Sub-1"));
    clearMessages();
    ic.setConstantLossRate("301");
    // Rate 301 and initial loss -1 are both out of range.
    ic.setInitialLoss("-1");
    EXPECT_EQ(ic.validate(), 2);
    EXPECT_TRUE(listed("Constant loss rate exceeds range for subbasin Sub-1"));
    EXPECT_TRUE(listed("Initial loss exceeds range for subbasin Sub-1"));

    clearMessages();
    SCSCurveNumberLoss scs(owner);
    EXPECT_EQ(scs.validate(), 1);
    EXPECT_TRUE(listed("No SCS curve number set for subbasin Sub-1"));
    scs.setCurveNumber("100"); // the routine would take it; the limits do not
    // An abstraction of 600 is refused along with the curve number.
    scs.setInitialAbstraction("600");
    clearMessages();
    EXPECT_EQ(scs.validate(), 2);
    EXPECT_TRUE(listed("Invalid SCS curve number for subbasin Sub-1"));
    EXPECT_TRUE(listed("Invalid initial abstraction for subbasin Sub-1"));
}

TEST_F(LossTest, SettersFollowTheFamilyConvention) {
    InitialConstantLoss loss(owner);
    // A fresh method already holds 0.0, so setting it again is no change and the owner is not
    // told.
    EXPECT_EQ(loss.setPercentImperviousArea("0.0"), 0);
    EXPECT_EQ(owner.lossChanges, 0);
    EXPECT_EQ(loss.setPercentImperviousArea("25"), 0);
    EXPECT_EQ(owner.lossChanges, 1);
    EXPECT_EQ(loss.imperviousFraction(), 0.25);
    // Unreadable text returns -1, still tells the owner and leaves the value undefined.
    EXPECT_EQ(loss.setPercentImperviousArea("abc"), -1);
    EXPECT_EQ(owner.lossChanges, 2);
    EXPECT_FALSE(loss.percentImperviousArea().isDefined());
    EXPECT_EQ(loss.setInitialLoss("5"), 0);
    // The count rises by one across these two calls, so 5 at precision 0 after text 5 is no
    // change.
    EXPECT_EQ(loss.setInitialLossValue(PrecisionNumber(5.0, 0)), 0);
    EXPECT_EQ(owner.lossChanges, 3);
    // The same value at precision 1 counts as a change.
    EXPECT_EQ(loss.setInitialLossValue(PrecisionNumber(5.0, 1)), 0);
    EXPECT_EQ(owner.lossChanges, 4);
}

TEST_F(LossTest, ImperviousAreaIsWhatTheFileSaysAndZeroIsKept) {
    // A refused percent leaves no line in the file, so the compute must not keep the old one.
    auto loss = icLoss("0", "0");
    // The refused text must not leave the earlier 25 percent behind.
    loss->setPercentImperviousArea("25");
    loss->setPercentImperviousArea("abc");
    EXPECT_EQ(loss->imperviousFraction(), 0.0);
    std::ostringstream file;
    loss->writeParameters(file);
    EXPECT_EQ(file.str().find("Percent Impervious Area"), std::string::npos);
    InitialConstantLoss reread(owner);
    // The written block is read back with the subbasin and loss-rate keys already taken.
    KeywordList lines = blockOf(file.str());
    reread.readKeys(lines);
    const std::vector<double> p{1.0, 2.0};
    // With no impervious line the reread method computes exactly as the original.
    EXPECT_EQ(run(reread, p), run(*loss, p));

    // Zero is a value: written, and read back over another.
    InitialConstantLoss zero(owner);
    std::ostringstream zeroFile;
    zero.writeParameters(zeroFile);
    // A fresh method's zero percent is written as a line.
    EXPECT_NE(zeroFile.str().find("     Percent Impervious Area: 0.0\n"), std::string::npos);
    InitialConstantLoss other(owner);
    other.setPercentImperviousArea("40");
    KeywordList zeroLines = blockOf(zeroFile.str());
    // Reading zero replaces the 40 percent set earlier.
    other.readKeys(zeroLines);
    EXPECT_EQ(other.percentImperviousArea().text(), "0.0");
    EXPECT_EQ(other.imperviousFraction(), 0.0);

    NoLoss none(owner);
    std::ostringstream noneFile;
    none.writeParameters(noneFile);
    // NoLoss writes only its header line.
    EXPECT_EQ(noneFile.str(), "\n     LossRate: None\n");
}

TEST_F(LossTest, FileLinesReadBackAndStopAtTheNextMethod) {
    auto loss = scsLoss("72.5");
    loss->setInitialAbstraction("8.25");
    loss->setPercentImperviousArea("3.5");
    std::ostringstream file;
    loss->writeParameters(file);
    // The lines follow a fixed order: header, impervious area, curve number, initial abstraction.
    EXPECT_EQ(file.str(), "\n     LossRate: SCS\n     Percent Impervious Area: 3.5\n"
                          "     Curve Number: 72.5\n     Initial Abstraction: 8.25\n");
    // A transform key and a second curve number follow the loss lines, to show that reading stops
    // at the next method.
    KeywordList lines = blockOf(file.str() + "     Transform: Clark\n     Curve Number: 10\n");
    SCSCurveNumberLoss reread(owner);
    reread.readKeys(lines);
    // The later Curve Number: 10 was not taken: the value is still 72.5.
    EXPECT_EQ(reread.curveNumber().text(), "72.5");
    EXPECT_EQ(reread.initialAbstraction().text(), "8.25");
    EXPECT_EQ(reread.percentImperviousArea().text(), "3.5");
    EXPECT_EQ(lines.back().used, 0); // the end line
    EXPECT_EQ(lines[lines.size() - 2].used, 0); // after the transform key: not this method's
}

TEST_F(LossTest, CopiesKeepTheParametersOfTheirOwnCodeOnly) {
    auto ic = icLoss("10", "2");
    auto scs = scsLoss("80");
    // Copying from another kind returns that kind's code and leaves the target's values unchanged.
    EXPECT_EQ(ic->copyParameters(*scs), 204);
    EXPECT_EQ(ic->initialLoss().text(), "10");
    InitialConstantLoss target(owner);
    // The same kind copies both parameters and returns 0.
    EXPECT_EQ(target.copyParameters(*ic), 0);
    EXPECT_EQ(target.initialLoss().text(), "10");
    EXPECT_EQ(target.constantLossRate().text(), "2");

    TestOwner other;
    other.name = "Sub-2";
    // The clone keeps the kind and parameters but takes the new owner.
    auto copy = scs->clone(other);
    EXPECT_EQ(copy->type(), 204);
    // Pathnames are built again from the new owner, so part B becomes Sub-2.
    copy->setPathnames();
    EXPECT_EQ(copy->excessRecord().partB(), "Sub-2");
    EXPECT_EQ(static_cast<SCSCurveNumberLoss &>(*copy).curveNumber().text(), "80");
}

TEST_F(LossTest, RegistryRowsAgreeWithTheKindTablesAndMakeTheirClasses) {
    // Each registry row's name and keyword must match the kind tables.
    for (const auto &row : lossRateRegistry()) {
        EXPECT_EQ(std::string(row.name), lossKindName(row.code));
        if (!row.keyword.empty()) {
            EXPECT_EQ(lossKindFromKeyword(std::string(row.keyword)), row.code);
        }
        auto made = makeLossRateMethod(row.code, owner);
        // Some codes have no class and make null; only those that make an object are checked for
        // their code.
        if (made) {
            EXPECT_EQ(made->type(), row.code);
        }
    }
    // Code 0 gives kind 201, 202 has no class and 999 is unknown.
    EXPECT_EQ(makeLossRateMethod(0, owner)->type(), 201);
    EXPECT_EQ(makeLossRateMethod(202, owner), nullptr);
    EXPECT_EQ(makeLossRateMethod(999, owner), nullptr);
}

} // namespace

namespace {

TEST_F(LossTest, TotalsBeforeAComputeAndExcessOrdinatesOutsideTheBlock) {
    InitialConstantLoss loss(owner);
    PrecisionNumber precipitation(1.0, 1), excess(2.0, 1);
    // Before any compute the totals fail and both arguments, though set, come back undefined.
    EXPECT_EQ(loss.getTotals(precipitation, excess), -1);
    EXPECT_FALSE(precipitation.isDefined());
    EXPECT_FALSE(excess.isDefined());

    // The gridded subbasin fills the excess ordinate by ordinate over the window's count.
    loss.setTimeWindow(DateTime("01JAN2000", "0000", kGranularityMinute),
                       DateTime("01JAN2000", "0500", kGranularityMinute));
    // The window 0000 to 0500 at the fixture's 60-minute interval gives five ordinates, indexes 0
    // to 4; 5 and -1 are refused.
    EXPECT_EQ(loss.setExcessOrdinate(1.5, 0), 0);
    EXPECT_EQ(loss.setExcessOrdinate(1.5, 4), 0);
    EXPECT_EQ(loss.setExcessOrdinate(1.5, 5), -1);
    EXPECT_EQ(loss.setExcessOrdinate(1.5, -1), -1);
}

} // namespace
