// Baseflow methods on plain arrays: monthly values and their window, recession and bounded
// recession, computes split at a state save, forms, file and state lines, the registry.
#include "MethodTestSupport.h"

#include "tal/core/KindCodes.h"
#include "tal/methods/BoundedRecessionBaseflow.h"
#include "tal/methods/MonthlyConstantBaseflow.h"
#include "tal/methods/NoBaseflow.h"
#include "tal/methods/RecessionBaseflow.h"

#include <vector>

using namespace tal;
using namespace tal::test;

namespace {

// Baseflow and total flow, one value per direct-flow ordinate.
struct Flows {
    std::vector<double> base, total;
};

class BaseflowTest : public MethodTest {
protected:
    static DateTime at(const char *date, const char *time) {
        return DateTime(date, time, kGranularityMinute);
    }

    // Both outputs are prefilled with -7 so that an ordinate the method fails to write stands out.
    // Each call runs initialise, beginBlocks and a single computeBlock over the whole array. A
    // startFromState of 1 continues from a loaded state instead of from the initial values.
    static Flows run(BaseflowMethod &b, const std::vector<double> &direct, const DateTime &first,
                     int step, int startFromState = 0) {
        Flows f{std::vector<double>(direct.size(), -7.0), std::vector<double>(direct.size(), -7.0)};
        EXPECT_EQ(b.initialise(startFromState), 0);
        EXPECT_EQ(b.beginBlocks(), 0);
        EXPECT_EQ(b.computeBlock(direct.data(), static_cast<int>(direct.size()), first, step,
                                 f.base.data(), f.total.data()),
                  0);
        return f;
    }

    // The save time belongs to both parts of a split run: the first ends at it, the second
    // starts at it.
    static void expectSplitEqualsWhole(BaseflowMethod &whole, BaseflowMethod &a,
                                       BaseflowMethod &b, const std::vector<double> &direct,
                                       std::size_t cut, int step) {
        const DateTime start = at("30JAN2000", "0000");
        Flows all = run(whole, direct, start, step);
        // The head keeps cut + 1 ordinates and the tail starts at the cut ordinate. For example,
        // with cut 4 of 20 ordinates the head is 0 to 4, and the tail is 4 to 19 starting at start
        // + 4 × step minutes.
        Flows head = run(a, {direct.begin(), direct.begin() + long(cut) + 1}, start, step);
        std::ostringstream state;
        a.saveState(state);
        StateTokens tokens = afterFirstWord(state.str());
        // The state is loaded into a separate method b, which for recessions is built with a
        // different initial flow. A match can then only come from the saved state.
        ASSERT_EQ(b.loadState(tokens), 0) << state.str();
        Flows tail = run(b, {direct.begin() + long(cut), direct.end()}, start + long(cut) * step,
                         step, 1);
        for (std::size_t i = 0; i < head.base.size(); ++i) {
            // The comparison is exact, not within a tolerance, so the split compute must repeat
            // the same arithmetic.
            EXPECT_EQ(head.base[i], all.base[i]) << whole.name() << " cut " << cut << " at " << i;
            EXPECT_EQ(head.total[i], all.total[i]) << whole.name() << " cut " << cut;
        }
        for (std::size_t i = 0; i < tail.base.size(); ++i) {
            EXPECT_EQ(tail.base[i], all.base[cut + i]) << whole.name() << " cut " << cut << " at "
                                                       << cut + i;
            EXPECT_EQ(tail.total[i], all.total[cut + i]) << whole.name() << " cut " << cut;
        }
    }

    // Builds an array with one entry per text. An empty text leaves its entry unset, and
    // validation reports such months as not set.
    static PrecisionNumberArray months(std::initializer_list<const char *> texts) {
        PrecisionNumberArray a(static_cast<int>(texts.size()));
        int i = 0;
        for (const char *t : texts)
            a.at(i++).setText(t);
        return a;
    }

    // Each recession helper also chooses a threshold flow of 0, so the threshold form is set.
    std::unique_ptr<RecessionBaseflow> recession(const char *factor, const char *initial) {
        auto r = std::make_unique<RecessionBaseflow>(owner);
        r->setRecessionFactor(factor);
        r->setInitialFlow(initial);
        r->setThresholdFlow("0");
        return r;
    }

    // The same limit goes into all twelve months, and the start flow comes from flow per area.
    std::unique_ptr<BoundedRecessionBaseflow> bounded(const char *factor, const char *perArea,
                                                      const char *limit) {
        auto r = std::make_unique<BoundedRecessionBaseflow>(owner);
        r->setRecessionFactor(factor);
        r->setFlowAreaRatio(perArea);
        PrecisionNumberArray limits = months({limit, limit, limit, limit, limit, limit, limit,
                                              limit, limit, limit, limit, limit});
        EXPECT_EQ(r->setMonthlyLimits(limits), 0);
        return r;
    }
};

// The 20 ordinates hold a main peak of 33 at index 4 and a second event peaking at 7 at index 15.
// The cuts 1, 4, 9 and 15 fall before the rise, at the peak, on the recession and on the second
// event.
const std::vector<double> kDirect{0.0, 0.0, 4.5, 19.0, 33.0, 21.5, 11.0, 6.0, 3.0, 1.25,
                                  0.5, 0.0, 0.0, 0.0, 2.0, 7.0, 3.0, 1.0, 0.0, 0.0};

TEST_F(BaseflowTest, MonthlyConstantTakesTheFlowOfEachOrdinatesMonth) {
    MonthlyConstantBaseflow monthly(owner);
    PrecisionNumberArray flows =
        months({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12.5"});
    EXPECT_EQ(monthly.setMonthlyFlows(flows), 0);
    // Hourly ordinates from 22:00 on 31 December run 22:00, 24:00 (still December), 01:00, so the
    // last one takes January's 1. A missing direct flow makes the total missing, and total[3] is 1
    // + 1.
    Flows f = run(monthly, {1.0, 1.0, kMissingValue, 1.0}, at("31DEC1999", "2200"), 60);
    EXPECT_EQ(f.base[0], 12.5);
    EXPECT_EQ(f.base[1], 12.5); // 24:00 is the end of 31 December
    EXPECT_EQ(f.total[2], kMissingValue);
    EXPECT_EQ(f.base[3], 1.0);
    EXPECT_EQ(f.total[3], 2.0);
}

TEST_F(BaseflowTest, MonthlyValidationLooksOnlyAtTheMonthsOfTheWindow) {
    // The window covers only December and January, so the unset months in between are not
    // reported.
    setWindow("25DEC1999", "0000", "05JAN2000", "0000");
    MonthlyConstantBaseflow monthly(owner);
    PrecisionNumberArray flows = months({"3", "", "", "", "", "", "", "", "", "", "", "4"});
    monthly.setMonthlyFlows(flows);
    EXPECT_EQ(monthly.validate(), 0);

    PrecisionNumberArray gaps = months({"", "", "", "", "", "", "", "", "", "", "", ""});
    monthly.setMonthlyFlows(gaps);
    PrecisionNumberArray high = months({"", "", "", "", "", "", "", "", "", "", "300000", ""});
    // The window from November to January has only November set, to 300000. Validate counts two
    // unset months and does not report that large value as invalid.
    setWindow("25NOV1999", "0000", "05JAN2000", "0000");
    monthly.setMonthlyFlows(high);
    clearMessages();
    EXPECT_EQ(monthly.validate(), 2);
    EXPECT_TRUE(listed("Monthly baseflow rate is not set for December for subbasin Sub-1"));
    EXPECT_TRUE(listed("Monthly baseflow rate is not set for January for subbasin Sub-1"));
    EXPECT_FALSE(listed("Invalid monthly baseflow rates"));

    PrecisionNumberArray eleven = months({"1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1"});
    // Eleven values are refused with -2, and December, the twelfth month, stays unset.
    EXPECT_EQ(monthly.setMonthlyFlows(eleven), -2);
    EXPECT_FALSE(monthly.monthlyFlows()[11].isDefined());
}

TEST_F(BaseflowTest, RecessionOfFactorOneStaysAtTheStartFlow) {
    auto r = recession("1", "5");
    Flows f = run(*r, {0.0, 2.0, 0.0, 0.0}, at("01JAN2000", "0100"), 60);
    for (double b : f.base)
        EXPECT_EQ(b, 5.0);
    EXPECT_EQ(f.total[1], 7.0);
}

TEST_F(BaseflowTest, BoundedRecessionHalvesDailyDownToTheMonthsLimit) {
    // 100 km2 at 0.08 cms/km2 start at 8 cms.
    auto r = bounded("0.5", "0.08", "3");
    Flows f = run(*r, {0.0, 0.0, 0.0, 0.0, 0.0}, at("01MAR2000", "0000"), 1440);
    // Halving daily from 8 gives 8, 4, 2, 1, 0.5, and capping at 3 gives 3, 3, 2, 1, 0.5.
    EXPECT_EQ(f.base, (std::vector<double>{3.0, 3.0, 2.0, 1.0, 0.5}));
    // The state is the receding flow, not the bounded one.
    EXPECT_EQ(r->recessionFlow(), 0.5);

    auto low = bounded("0.5", "0.01", "3"); // 1 cms starts below the limit and stays below
    Flows g = run(*low, {0.0, 0.0}, at("01MAR2000", "0000"), 1440);
    EXPECT_EQ(g.base, (std::vector<double>{1.0, 0.5}));
}

TEST_F(BaseflowTest, ComputeSplitAtAStateSaveEqualsTheUnsplitCompute) {
    for (std::size_t cut : {1u, 4u, 9u, 15u}) {
        // b starts from an initial flow of 99, so the tail can only match if loadState replaces
        // it.
        auto w = recession("0.83", "6.5"), a = recession("0.83", "6.5"),
             b = recession("0.83", "99");
        expectSplitEqualsWhole(*w, *a, *b, kDirect, cut, 60);
        // Below a threshold of 0.4 x the peak the total recedes; the peak is in the state.
        for (auto *r : {w.get(), a.get(), b.get()})
            r->setFlowToPeakRatio("0.4");
        expectSplitEqualsWhole(*w, *a, *b, kDirect, cut, 60);
        // Below a fixed threshold flow likewise.
        for (auto *r : {w.get(), a.get(), b.get()})
            r->setThresholdFlow("9");
        expectSplitEqualsWhole(*w, *a, *b, kDirect, cut, 60);

        auto bw = bounded("0.7", "0.123", "9.5"), ba = bounded("0.7", "0.123", "9.5"),
             bb = bounded("0.7", "0.123", "9.5");
        // The six-hour steps take the 20 ordinates over five days.
        expectSplitEqualsWhole(*bw, *ba, *bb, kDirect, cut, 360);

        // Twenty six-hour steps from 30 January end on 4 February, so a split run crosses from
        // January's 1.5 to February's 2.5.
        MonthlyConstantBaseflow mw(owner), ma(owner), mb(owner);
        PrecisionNumberArray flows =
            months({"1.5", "2.5", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"});
        mw.setMonthlyFlows(flows);
        ma.setMonthlyFlows(flows);
        mb.setMonthlyFlows(flows);
        expectSplitEqualsWhole(mw, ma, mb, kDirect, cut, 360);

        NoBaseflow nw(owner), na(owner), nb(owner);
        expectSplitEqualsWhole(nw, na, nb, kDirect, cut, 60);
    }
}

TEST_F(BaseflowTest, FlowPerAreaFormContinuesFromTheStateAfterASplit) {
    // The second part must not start again from area x flow per area at the save time.
    auto a = std::make_unique<RecessionBaseflow>(owner);
    a->setRecessionFactor("0.5");
    // A ratio of 0.01 gives a start of 1.0 here, halving each day to 0.5 and then 0.25.
    a->setFlowAreaRatio("0.01");
    a->setThresholdFlow("0");
    Flows head = run(*a, {0.0, 0.0, 0.0}, at("01JAN2000", "0000"), 1440);
    EXPECT_EQ(head.base[0], 1.0);
    EXPECT_NEAR(head.base[1], 0.5, 1e-7);
    EXPECT_NEAR(head.base[2], 0.25, 1e-7);
    std::ostringstream state;
    a->saveState(state);
    auto b = std::make_unique<RecessionBaseflow>(owner);
    b->copyParameters(*a);
    StateTokens tokens = afterFirstWord(state.str());
    ASSERT_EQ(b->loadState(tokens), 0);
    // The tail starts at 03JAN 0000, which is the head's last ordinate, and must continue 0.25 and
    // then 0.125.
    Flows tail = run(*b, {0.0, 0.0}, at("03JAN2000", "0000"), 1440, 1);
    EXPECT_EQ(tail.base[0], head.base[2]);
    EXPECT_NEAR(tail.base[1], 0.125, 1e-7);
}

TEST_F(BaseflowTest, FormsFollowTheLastSetterAndTheFileKeepsOnlyTheirLines) {
    RecessionBaseflow r(owner);
    r.setRecessionFactor("0.9");
    r.setInitialFlow("2");
    r.setFlowToPeakRatio("0.3");
    r.setThresholdFlow("abc"); // refused, but the form follows it
    EXPECT_EQ(r.thresholdForm(), RecessionBaseflow::kThresholdFlow);
    r.setThresholdFlow("4.5");
    // Setting a valid threshold again returns 0 and keeps the threshold flow form.
    EXPECT_EQ(r.setThresholdFlow("4.5"), 0);
    std::ostringstream file;
    r.writeParameters(file);
    // Only the lines of the forms last chosen are written: the initial flow and the threshold
    // flow, with no flow-to-peak ratio.
    EXPECT_EQ(file.str(), "\n     Baseflow: Recession\n     Recession Factor: 0.9\n"
                          "     Initial Flow: 2\n     Threshold Flow: 4.5\n");

    // A bounded recession read back keeps no threshold and needs none.
    auto b = bounded("0.9", "0.05", "4");
    std::ostringstream boundedFile;
    b->writeParameters(boundedFile);
    std::istringstream in("Subbasin: Sub-1\n" + boundedFile.str() + "End:\n");
    KeywordList lines;
    readKeywordBlock(in, lines);
    // The first two keyword lines are marked used before readKeys, so only the method's own lines
    // remain for it.
    lines[0].used = lines[1].used = 1;
    BoundedRecessionBaseflow back(owner);
    back.readKeys(lines);
    // Reading back restores the flow-per-area form for the start, chooses no threshold form and
    // still validates cleanly.
    EXPECT_EQ(back.initialFlowForm(), RecessionBaseflow::kPerArea);
    EXPECT_EQ(back.thresholdForm(), RecessionBaseflow::kNotChosen);
    EXPECT_EQ(back.monthlyLimits()[11].text(), "4");
    clearMessages();
    EXPECT_EQ(back.validate(), 0);
}

TEST_F(BaseflowTest, RecessionValidationByForm) {
    RecessionBaseflow r(owner);
    // A bare recession reports three problems: no factor, no initial flow and no threshold.
    EXPECT_EQ(r.validate(), 3);
    EXPECT_TRUE(listed("No recession ratio set for subbasin Sub-1"));
    EXPECT_TRUE(listed("No initial baseflow set for subbasin Sub-1"));
    EXPECT_TRUE(listed("No recession threshold for subbasin Sub-1"));
    clearMessages();
    r.setRecessionFactor("2");
    // Each value here is out of range, so the count is again three, each for an invalid value.
    r.setFlowAreaRatio("600");
    r.setFlowToPeakRatio("1.5");
    EXPECT_EQ(r.validate(), 3);
    EXPECT_TRUE(listed("Invalid recession ratio for subbasin Sub-1"));
    EXPECT_TRUE(listed("Invalid initial baseflow rate for subbasin Sub-1"));
    EXPECT_TRUE(listed("Invalid recession threshold flow to peak ratio for subbasin Sub-1"));

    // The window lies inside March, so a bounded recession needs only March's limit.
    setWindow("02MAR2000", "0000", "20MAR2000", "0000");
    BoundedRecessionBaseflow b(owner);
    b.setRecessionFactor("0.9");
    b.setInitialFlow("1");
    PrecisionNumberArray onlyMarch = months({"", "", "2", "", "", "", "", "", "", "", "", ""});
    b.setMonthlyLimits(onlyMarch);
    clearMessages();
    EXPECT_EQ(b.validate(), 0);
}

TEST_F(BaseflowTest, StateLinesKeepEveryDigitAndIgnoreOtherMethods) {
    auto r = recession("0.77", "3.3");
    // A 17-minute step with a direct flow of 1/3 leaves a recession flow that is not round. Exact
    // equality after the reload then shows the state line keeps every digit.
    run(*r, {0.0, 1.0 / 3.0, 0.0}, at("01JAN2000", "0100"), 17);
    std::ostringstream state;
    r->saveState(state);
    // An rfind at position 0 checks that the line starts with this prefix.
    EXPECT_EQ(state.str().rfind("  Baseflow: Recession: ", 0), 0u);
    RecessionBaseflow back(owner);
    StateTokens tokens = afterFirstWord(state.str());
    back.loadState(tokens);
    int fromState = 1;
    back.initialise(fromState);
    EXPECT_EQ(back.recessionFlow(), r->recessionFlow());

    // A state line for another method is accepted with 0 but changes nothing, so initialise keeps
    // the set initial flow of 2.
    StateTokens other(" Bounded Recession: 5");
    RecessionBaseflow untouched(owner);
    untouched.setInitialFlow("2");
    EXPECT_EQ(untouched.loadState(other), 0);
    untouched.initialise(fromState);
    EXPECT_EQ(untouched.recessionFlow(), 2.0);

    NoBaseflow none(owner);
    std::ostringstream noneState;
    none.saveState(noneState);
    EXPECT_EQ(noneState.str(), "  Baseflow: None: \n");
}

TEST_F(BaseflowTest, RegistryRowsAgreeWithTheKindTables) {
    // For each registry row, the name must match the kind table and a keyword, when present, must
    // map back to the code. The factory, when it makes a method, must make that kind.
    for (const auto &row : baseflowRegistry()) {
        EXPECT_EQ(std::string(row.name), baseflowKindName(row.code));
        if (!row.keyword.empty()) {
            EXPECT_EQ(baseflowKindFromKeyword(std::string(row.keyword)), row.code);
        }
        if (auto made = makeBaseflowMethod(row.code, owner)) {
            EXPECT_EQ(made->type(), row.code);
        }
    }
    auto copy = bounded("0.9", "0.05", "4")->clone(owner);
    RecessionBaseflow plain(owner);
    // Copying from a bounded recession into a plain one returns 405, and the recession factor
    // stays unset.
    EXPECT_EQ(plain.copyParameters(*copy), 405);
    EXPECT_FALSE(plain.recessionFactor().isDefined());
}

} // namespace

namespace {

TEST_F(BaseflowTest, BelowTheThresholdTheTotalFlowRecedes) {
    // The split tests above run through this regime: make sure it is reached.
    auto plain = recession("0.83", "6.5");
    auto held = recession("0.83", "6.5");
    held->setThresholdFlow("9");
    const DateTime start = at("30JAN2000", "0000");
    // The same direct flow is run with and without a threshold flow of 9, and the totals are
    // compared ordinate by ordinate.
    Flows a = run(*plain, kDirect, start, 60), b = run(*held, kDirect, start, 60);
    int changed = 0;
    for (std::size_t i = 1; i < kDirect.size(); ++i)
        if (b.total[i] != a.total[i]) {
            // The first changed ordinate is where the total fell below 9 and now recedes.
            if (changed++ == 0) {
                EXPECT_LT(b.total[i], b.total[i - 1]) << i;
                EXPECT_LT(a.total[i], 9.0) << i;
            }
        }
    // More than three changed ordinates shows the receding regime lasts beyond a single step.
    EXPECT_GT(changed, 3);
}

} // namespace
