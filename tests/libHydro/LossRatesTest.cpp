// Initial and constant, Green and Ampt, SCS curve number and impervious-area losses.
#include "libHydro/LossRates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

using namespace hydro;

namespace {

// Prefilled with -7 so the tests can tell whether LossGreenAmpt wrote the state outputs.
struct GreenAmptRun {
    std::vector<double> excess;
    double ilOut = -7, fOut = -7;
    int32_t code = -1;
    std::string message;
};

GreenAmptRun greenAmpt(int32_t interval, double il, double deficit, double suction, double k,
                       double f, double impervious, const std::vector<double>& p) {
    GreenAmptRun r;
    r.excess.assign(p.size(), -5);
    MessageBuffer msg;
    // The state is built from the two output fields and read back into them after the call.
    GreenAmptState state{r.ilOut, r.fOut};
    LossGreenAmpt({interval, il, deficit, suction, k, f, impervious,
                   static_cast<int32_t>(p.size()), p.data(), r.excess.data()},
                  state, r.code, msg);
    r.ilOut = state.initialLossOut;
    r.fOut = state.infiltrationOut;
    r.message = msg.str();
    return r;
}

// Sums only defined values, so undefined periods count for nothing on either side of a balance.
double definedSum(const std::vector<double>& v) {
    double s = 0;
    for (double x : v)
        if (!isUndefinedDbl(x))
            s += x;
    return s;
}

} // namespace

TEST(LossInitialConstant, FillsInitialLossThenLosesAConstantRate) {
    const std::vector<double> p = {4, 8, 5, 1, kUndefined, 3};
    std::vector<double> e(p.size());
    double ilOut = -1;
    int32_t code = -1;
    MessageBuffer msg;
    // Traced with a 2 mm loss per 60-minute period: 4 leaves 6 of the 10 mm initial loss; 8 fills
    // it with 6, so only 2/8 of that period loses at the rate, 0.5 mm; 5 − 2 = 3; 1 − 2 floors at
    // 0; the undefined period stays undefined; 3 − 2 = 1.
    LossInitialConstant({60, 10.0, 2.0, 0.0, 6, p.data(), e.data()}, ilOut, code, msg);
    // The filling period loses the rate only on its share after the initial loss.
    EXPECT_EQ(e, (std::vector<double>{0, 2 - 2.0 / 8 * 2, 3, 0, kUndefined, 1}));
    EXPECT_EQ(ilOut, 0.0);
    EXPECT_EQ(code, 0);

    // Passing the same variable as In and Out carries the state.
    double il = 10.0;
    const int32_t interval = 60, one = 1;
    const double rate = 2.0, ratio = 0.0;
    // One period of 4 mm lowers the shared initial loss from 10 to 6.
    lossinitialconstant_(&interval, &il, &il, &rate, &ratio, &one, p.data(), e.data(), &code,
                         msg.field().data(), 199);
    EXPECT_EQ(il, 6.0);
}

TEST(LossGreenAmpt, ZeroDeficitIsInitialAndConstantLoss) {
    const std::vector<double> p = {1, 6, 12, 0.5, kUndefined, 9};
    // With zero moisture deficit, Green and Ampt loses the conductivity, 4, as a constant rate.
    // The same inputs through initial and constant must match, and the infiltration output stays
    // unwritten.
    GreenAmptRun ga = greenAmpt(30, 3.0, 0.0, 110.0, 4.0, 55.0, 0.2, p);
    std::vector<double> ic(p.size());
    double ilOut = 0;
    int32_t code = -1;
    MessageBuffer msg;
    LossInitialConstant({30, 3.0, 4.0, 0.2, 6, p.data(), ic.data()}, ilOut, code, msg);
    EXPECT_EQ(ga.excess, ic);
    EXPECT_EQ(ga.ilOut, ilOut);
    EXPECT_EQ(ga.fOut, -7); // not written
}

TEST(LossGreenAmpt, ConservesRainAsExcessInfiltrationAndInitialLoss) {
    struct Case {
        const char* name;
        int32_t interval;
        double il, deficit, suction, k, f;
        std::vector<double> p;
    } cases[] = {
        {"rain at the conductivity never ponds", 60, 0, 0.3, 100, 5, 0, {5, 5, 5, 5}},
        {"ponds halfway then stays ponded", 15, 2, 0.4, 90, 3, 0, {1, 4, 6, 6, 6, 1, 0, 5}},
        {"ponding ends when the rain drops", 60, 0, 0.2, 50, 10, 20, {40, 30, 1, 0, 25}},
        {"undefined while ponded", 10, 0, 0.35, 80, 2, 5, {3, 4, 4, kUndefined, 4, 4}},
        {"carried infiltration", 5, 0.5, 0.1, 200, 1, 300, {0.2, 2, 2, 2, 0.1}},
    };
    for (const Case& c : cases) {
        GreenAmptRun r = greenAmpt(c.interval, c.il, c.deficit, c.suction, c.k, c.f, 0.0, c.p);
        EXPECT_EQ(r.code, 0) << c.name;
        double rain = definedSum(c.p);
        // Excess plus the infiltration added to the carried state plus the initial loss used must
        // account for all defined rain.
        double kept = definedSum(r.excess) + (r.fOut - c.f) + (c.il - r.ilOut);
        EXPECT_NEAR(kept, rain, 1e-4) << c.name; // up to the 1e-5 excess floor per period
        // Excess stays between zero and that period's rain, and undefined rain gives undefined
        // excess.
        for (size_t i = 0; i < c.p.size(); ++i) {
            if (isUndefinedDbl(c.p[i])) {
                EXPECT_EQ(r.excess[i], kUndefined) << c.name;
            } else {
                EXPECT_GE(r.excess[i], 0.0) << c.name;
                EXPECT_LE(r.excess[i], c.p[i]) << c.name;
            }
        }
    }
    // Rain of 5 mm/h never exceeds the conductivity of 5, so all 20 mm infiltrates and none runs
    // off.
    GreenAmptRun never = greenAmpt(60, 0, 0.3, 100, 5, 0, 0.0, {5, 5, 5, 5});
    EXPECT_EQ(definedSum(never.excess), 0.0);
    EXPECT_NEAR(never.fOut, 20.0, 1e-9);

    // The first hour ponds but infiltrates more than the conductivity alone, and the 1 mm hour
    // afterwards yields no excess.
    GreenAmptRun ponds = greenAmpt(60, 0, 0.2, 50, 10, 20, 0.0, {40, 30, 1, 0, 25});
    EXPECT_GT(ponds.excess[0], 0.0);
    EXPECT_LT(ponds.excess[0], 40 - 10.0); // less than rain minus the conductivity's worth
    EXPECT_EQ(ponds.excess[2], 0.0);      // light rain infiltrates entirely again
}

// Cumulative infiltration F (mm) after t hours of ponding that began with a dry surface:
// the root of F - S ln(1 + F/S) = K t with S the suction times the moisture deficit (mm) and
// K the conductivity (mm/h), found by bisection (the left side grows with F).
double pondedGreenAmpt(double suctionTimesDeficit, double conductivity, double hours) {
    const double S = suctionTimesDeficit, target = conductivity * hours;
    double lo = 0.0, hi = target + 10.0 * S + 1.0;
    // 200 halvings narrow the bracket below double precision; the ternary picks which bound moves
    // to the midpoint.
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (mid - S * std::log(1.0 + mid / S) < target ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

TEST(LossGreenAmpt, PondedFromTheStartFollowsTheImplicitSolution) {
    // Rain far above the conductivity ponds the surface within seconds, so every interval's
    // infiltration is the capacity of a surface ponded since time 0.
    struct {
        double suction, deficit, conductivity; // mm, -, mm/h
        int32_t interval;                      // min
    } const cases[] = {
        {100.0, 0.3, 10.0, 10},
        {250.0, 0.4, 3.0, 15},
        {50.0, 0.2, 25.0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "suction " << c.suction << ", K " << c.conductivity);
        const int count = 8 * 60 / c.interval; // eight hours
        // 2000 mm per interval keeps the surface ponded throughout.
        const std::vector<double> rain(static_cast<size_t>(count), 2000.0);
        const GreenAmptRun r =
            greenAmpt(c.interval, 0.0, c.deficit, c.suction, c.conductivity, 0.0, 0.0, rain);
        ASSERT_EQ(r.code, 0) << r.message;
        double infiltrated = 0.0;
        for (int i = 0; i < count; ++i) {
            // Cumulative infiltration is rain minus excess, checked against the implicit solution
            // at each interval's end.
            infiltrated += rain[static_cast<size_t>(i)] - r.excess[static_cast<size_t>(i)];
            const double hours = (i + 1) * c.interval / 60.0;
            const double expected =
                pondedGreenAmpt(c.suction * c.deficit, c.conductivity, hours);
            EXPECT_NEAR(infiltrated, expected, 0.01 * expected) << "after " << hours << " h";
        }
        // The infiltration state must equal the total infiltrated.
        EXPECT_NEAR(r.fOut, infiltrated, 1e-6 * infiltrated);
    }
}

TEST(LossGreenAmpt, RejectsNonPositiveSuctionOrConductivity) {
    // Zero suction fails with error 11 and a message containing a line break. The excess is
    // undefined, and both state outputs pass the inputs 4 and 11 through unchanged.
    GreenAmptRun r = greenAmpt(60, 4, 0.3, 0.0, 2.5, 11, 0.0, {1, 2});
    EXPECT_EQ(r.code, encodeErrorCode(routine::LossGreenAmpt, 11, kError));
    EXPECT_EQ(r.message, "Suction or conductivity is zero\n or negative: 0.0, 2.5");
    EXPECT_EQ(r.excess, (std::vector<double>{kUndefined, kUndefined}));
    EXPECT_EQ(r.ilOut, 4);
    EXPECT_EQ(r.fOut, 11);
}

TEST(LossSCSCurveNumber, FollowsTheCurveNumberRelation) {
    // Potential retention S = (25400 − 254·CN)/CN mm, and cumulative runoff is (P − Ia)²/(P − Ia +
    // S) once P exceeds Ia.
    auto runoff = [](double cn, double ia, double pc) {
        double s = (25400 - 254 * cn) / cn;
        return pc > ia ? (pc - ia) * (pc - ia) / (pc - ia + s) : 0.0;
    };
    const std::vector<double> p = {2, 0, 7.5, 12, kUndefined, 30, 4};
    for (double cn : {40.0, 75.0, 98.0, 100.0}) {
        for (double pcIn : {0.0, 15.0}) {
            // CN 100 gives S = 0 and a zero initial abstraction; otherwise Ia is 0.2·S.
            const double ia = cn == 100.0 ? 0.0 : 0.2 * (25400 - 254 * cn) / cn;
            std::vector<double> e(p.size());
            double pcOut = 0;
            int32_t code = -1;
            MessageBuffer msg;
            LossSCSCurveNumber({cn, ia, pcIn, 0.0, 7, p.data(), e.data()}, pcOut, code, msg);
            EXPECT_EQ(code, 0);
            EXPECT_DOUBLE_EQ(pcOut, pcIn + definedSum(p));
            EXPECT_EQ(e[4], kUndefined);
            double pc = pcIn;
            for (size_t i = 0; i < p.size(); ++i) {
                if (isUndefinedDbl(p[i]))
                    continue;
                double before = runoff(cn, ia, pc);
                pc += p[i];
                // Each period's excess is the rise in cumulative runoff across it, starting from
                // the carried precipitation; undefined periods do not advance it.
                EXPECT_NEAR(e[i], runoff(cn, ia, pc) - before, 1e-12) << cn << " " << i;
            }
            if (cn == 100.0 && pcIn == 0.0) {
                // With CN 100 and nothing carried, every defined millimetre runs off.
                EXPECT_NEAR(definedSum(e), definedSum(p), 1e-12); // no retention at all
            }
        }
    }
}

TEST(LossSCSCurveNumber, RejectsCurveNumbersOutsideZeroToHundred) {
    // Zero, negative, above-100 and NaN curve numbers all fail with error 11. The excess becomes
    // undefined and the carried precipitation of 8 is returned unchanged.
    for (double cn : {0.0, -5.0, 101.0, std::nan("")}) {
        const double p[2] = {3, 4};
        double e[2] = {0, 0};
        double pcOut = -1;
        int32_t code = 0;
        MessageBuffer msg;
        LossSCSCurveNumber({cn, 1.0, 8.0, 0.5, 2, p, e}, pcOut, code, msg);
        EXPECT_EQ(code, encodeErrorCode(routine::LossSCSCurveNumber, 11, kError)) << cn;
        EXPECT_EQ(e[0], kUndefined);
        EXPECT_EQ(e[1], kUndefined);
        EXPECT_EQ(pcOut, 8.0);
    }
}

TEST(ImperviousAreaExcess, BlendsExcessWithPrecipitation) {
    const std::vector<double> p = {10, kUndefined, 4};
    for (double ratio : {0.0, 0.25, 1.0}) {
        std::vector<double> e = {2, kUndefined, 0};
        int32_t code = -1;
        MessageBuffer msg;
        ImperviousAreaExcess(ratio, 3, p.data(), e.data(), code, msg);
        EXPECT_EQ(code, 0);
        // The blend is (1 − ratio)·excess + ratio·precipitation, and undefined values stay
        // undefined.
        EXPECT_DOUBLE_EQ(e[0], (1 - ratio) * 2 + ratio * 10);
        EXPECT_EQ(e[1], kUndefined);
        EXPECT_DOUBLE_EQ(e[2], ratio * 4);
    }
    // Through a loss: a ratio of 1 gives all precipitation whatever the loss; 1.5 is invalid.
    std::vector<double> e(3);
    double pcOut = 0;
    int32_t code = -1;
    MessageBuffer msg;
    LossSCSCurveNumber({50, 100, 0, 1.0, 3, p.data(), e.data()}, pcOut, code, msg);
    // A ratio of 1 gives all precipitation, whatever the curve number and abstraction.
    EXPECT_EQ(e, p);
    LossSCSCurveNumber({50, 100, 0, 1.5, 3, p.data(), e.data()}, pcOut, code, msg);
    // The error is reported under ImperviousAreaExcess's routine, and the carried precipitation
    // already holds 0 + 10 + 4 = 14.
    EXPECT_EQ(code, encodeErrorCode(routine::ImperviousAreaExcess, 15, kError));
    EXPECT_EQ(msg.str(), "Invalid value for impervious area ratio: 1.5");
    EXPECT_EQ(e, (std::vector<double>{kUndefined, kUndefined, kUndefined}));
    EXPECT_EQ(pcOut, 14.0); // the loss state was already updated
}

TEST(LossRates, EmptyBlocksKeepTheState) {
    double ilOut = -1, fOut = -1, pcOut = -1;
    int32_t code = -1;
    MessageBuffer msg;
    GreenAmptState state{ilOut, fOut};
    // A zero count with null arrays returns code 0 and passes the state inputs 3 and 12 through.
    LossGreenAmpt({15, 3.0, 0.3, 100, 4, 12.0, 0.1, 0, nullptr, nullptr}, state, code, msg);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(state.initialLossOut, 3.0);
    EXPECT_DOUBLE_EQ(state.infiltrationOut, 12.0);
    // The same holds for the curve number: the carried 9 comes back unchanged.
    LossSCSCurveNumber({70, 5, 9.0, 0.1, 0, nullptr, nullptr}, pcOut, code, msg);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(pcOut, 9.0);
}
