// Linear, extrapolating, log-log and Akima interpolation.
#include "libHydro/Interpolate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace hydro;

namespace {

struct Result {
    std::vector<double> y;
    int32_t code = 0;
    std::string message;
};

// Runs one table through either linear routine; y gets at least one slot so y.back() stays
// readable when xv is empty, and the tests expect kUndefined to be left there.
Result linear(bool extrap, const std::vector<double>& x, const std::vector<double>& y,
              const std::vector<double>& xv) {
    Result r;
    r.y.assign(std::max<size_t>(xv.size(), 1), 0.0);
    MessageBuffer msg;
    int32_t pairs = static_cast<int32_t>(x.size()), values = static_cast<int32_t>(xv.size());
    if (extrap)
        InterpolateLinearExtrap({pairs, x.data(), y.data()}, values, xv.data(), r.y.data(), r.code,
                                msg);
    else
        InterpolateLinear({pairs, x.data(), y.data()}, values, xv.data(), r.y.data(), r.code, msg);
    r.message = msg.str();
    return r;
}

} // namespace

TEST(InterpolateLinear, ReproducesPiecewiseLinesInAnyOrder) {
    const std::vector<double> x = {0, 1, 2.5, 4, 10, 11};
    std::vector<double> y;
    for (double v : x)
        y.push_back(v <= 4 ? 3 * v + 2 : 14 - 0.5 * (v - 4)); // a line with a kink at 4
    // The values come out of order and include both table ends, a knot and an undefined value that
    // must come back undefined; all of them lie inside the table, so both routines must agree.
    const std::vector<double> xv = {0.5, 10.5, 2.5, 0, 11, 3.9, kUndefined, 1.25, 6};
    for (bool extrap : {false, true}) {
        Result r = linear(extrap, x, y, xv);
        EXPECT_EQ(r.code, 0);
        for (size_t i = 0; i < xv.size(); ++i) {
            double want = isUndefinedDbl(xv[i]) ? kUndefined
                          : xv[i] <= 4          ? 3 * xv[i] + 2
                                                : 14 - 0.5 * (xv[i] - 4);
            EXPECT_NEAR(r.y[i], want, 1e-12) << xv[i];
        }
    }
}

TEST(InterpolateLinear, ReportsEachKindOfFailure) {
    struct Case {
        const char* name;
        std::vector<double> x, y, xv;
        double want; // result of the last value
        int32_t message;
        const char* text;
    } cases[] = {
        {"below", {1, 2}, {5, 6}, {0.5}, kUndefined, 11,
         "Independent variable, 0.5, is below minimum table value, 1."},
        {"above", {1, 2}, {5, 6}, {1.5, 3}, kUndefined, 12,
         "Independent variable, 3., is above maximum table value, 2."},
        {"step", {1, 2, 2, 3}, {1, 2, 5, 6}, {2}, kUndefined, 13,
         "Independent variable, 2., has two dependent values: 2. and 5."},
        {"one pair, other x", {4}, {7}, {4, 5}, kUndefined, 15, "Not enough x-y pairs for interpolation"},
        {"no pairs", {}, {}, {1}, kUndefined, 15, "Not enough x-y pairs for interpolation"},
        {"no values", {1, 2}, {1, 2}, {}, kUndefined, 14, "No independent variable for interpolation"},
    };
    for (const Case& c : cases) {
        Result r = linear(false, c.x, c.y, c.xv);
        EXPECT_EQ(r.code, encodeErrorCode(routine::InterpolateLinear, c.message, kError)) << c.name;
        // want is compared with the last entry only; in the above case 1.5 succeeds and the
        // failing 3 comes last.
        EXPECT_EQ(r.y.back(), c.want) << c.name;
        EXPECT_EQ(r.message, c.text) << c.name;
    }
    // A one-pair table answers its own x, and a failing value does not stop the others.
    Result one = linear(false, {4}, {7}, {4, 9, 4});
    // The one-pair table answers x = 4 with 7, fails only the 9, and still answers the second 4.
    EXPECT_EQ(one.y, (std::vector<double>{7, kUndefined, 7}));
}

TEST(InterpolateLinear, RepeatedXWithEqualYIsAnErrorOnlyWhenExtrapolating) {
    const std::vector<double> x = {1, 2, 2, 3}, y = {1, 4, 4, 6};
    // InterpolateLinear accepts the repeated x = 2 because both of its y values are 4.
    Result plain = linear(false, x, y, {2});
    EXPECT_EQ(plain.code, 0);
    EXPECT_EQ(plain.y[0], 4);
    Result extrap = linear(true, x, y, {2});
    EXPECT_EQ(extrap.code, encodeErrorCode(routine::InterpolateLinearExtrap, 13, kError));
    EXPECT_EQ(extrap.y[0], kUndefined);
}

TEST(InterpolateLinearExtrap, ExtendsTheEndSegments) {
    Result r = linear(true, {1, 2, 4}, {10, 20, 30}, {0, 6, kUndefined});
    EXPECT_EQ(r.code, 0);
    // The first segment rises 10 per unit, so one unit left of (1, 10) gives 0.
    EXPECT_DOUBLE_EQ(r.y[0], 0);  // below y(1) on the rising first segment
    // The last segment rises (30 - 20) / (4 - 2) = 5 per unit, so x = 6 gives 30 + 2 x 5 = 40.
    EXPECT_DOUBLE_EQ(r.y[1], 40); // along the last segment
    EXPECT_EQ(r.y[2], kUndefined);

    // Two equal x values give a vertical segment with no slope to extend.
    Result vertical = linear(true, {1, 1}, {10, 20}, {5});
    EXPECT_EQ(vertical.code, encodeErrorCode(routine::InterpolateLinearExtrap, 13, kError));
    EXPECT_EQ(vertical.y[0], kUndefined);
}

TEST(InterpolateLogLog, ReproducesPowerLawsAndRejectsNonPositiveValues) {
    const std::vector<double> x = {1, 10, 100, 1000};
    std::vector<double> y;
    for (double v : x)
        y.push_back(2 * std::pow(v, 1.5));
    for (double xv : {1.0, 3.0, 42.0, 999.0, 1000.0}) {
        double yv = 0;
        int32_t code = -1;
        MessageBuffer msg;
        InterpolateLogLog({4, x.data(), y.data()}, xv, yv, code, msg);
        EXPECT_EQ(code, 0);
        EXPECT_NEAR(yv / (2 * std::pow(xv, 1.5)), 1.0, 1e-12) << xv;
    }
    struct Case {
        std::vector<double> x, y;
        double xv;
        int32_t message;
    } failures[] = {{{0, 10}, {1, 2}, 5, 14},  {{1, 10}, {0, 2}, 5, 14},
                    {{1, 10}, {1, 2}, 0, 11},  {{1, 10}, {1, 2}, 11, 12},
                    {{5}, {1}, 5, 15}};
    for (const Case& c : failures) {
        double yv = 0;
        int32_t code = 0;
        MessageBuffer msg;
        InterpolateLogLog({static_cast<int32_t>(c.x.size()), c.x.data(), c.y.data()}, c.xv, yv,
                          code, msg);
        EXPECT_EQ(code, encodeErrorCode(routine::InterpolateLogLog, c.message, kError)) << c.xv;
        EXPECT_EQ(yv, kUndefined);
    }
}

TEST(Akima, ReproducesLinesAndHitsTablePoints) {
    // On a straight line every Akima slope equals the line's slope, 2, and interpolation returns
    // 2x + 1, including at both table ends.
    const std::vector<double> x = {0, 1, 3, 4, 7, 8}, y = {1, 3, 7, 9, 15, 17}; // y = 2x + 1
    std::vector<double> t(x.size());
    int32_t code = -1;
    MessageBuffer msg;
    const int32_t six = 6;
    akimacoefficients_(&six, x.data(), y.data(), t.data(), &code, msg.field().data(), 199);
    EXPECT_EQ(code, 0);
    for (double s : t)
        EXPECT_NEAR(s, 2.0, 1e-12);
    for (double xv : {0.0, 0.5, 3.0, 5.5, 8.0}) {
        double yv = 0;
        AkimaInterpolate(6, x.data(), y.data(), t.data(), xv, yv, code, msg);
        EXPECT_EQ(code, 0);
        EXPECT_NEAR(yv, 2 * xv + 1, 1e-12);
    }
    // Table points come back exactly on a curved table too.
    const std::vector<double> cx = {0, 1, 2, 3, 4}, cy = {0, 1, 8, 27, 64};
    std::vector<double> ct(5);
    AkimaCoefficients(5, cx.data(), cy.data(), ct.data(), code, msg);
    for (size_t i = 0; i < cx.size(); ++i) {
        double yv = -1;
        AkimaInterpolate(5, cx.data(), cy.data(), ct.data(), cx[i], yv, code, msg);
        // The check uses exact equality, because at a table point the spline must return the
        // tabled y itself.
        EXPECT_EQ(yv, cy[i]);
    }
}

TEST(Akima, ThreePointsStayInsideTheirArrays) {
    // s(1) = 1, s(2) = 3: the ends follow their rules, the middle weighs both sides alike.
    const double x[3] = {0, 1, 2}, y[3] = {0, 1, 4};
    std::vector<double> t(3);
    int32_t code = -1;
    MessageBuffer msg;
    AkimaCoefficients(3, x, y, t.data(), code, msg);
    EXPECT_EQ(code, 0);
    EXPECT_DOUBLE_EQ(t[0], (3 * 1.0 - 3.0) / 2);
    EXPECT_DOUBLE_EQ(t[1], 2.0);
    EXPECT_DOUBLE_EQ(t[2], (3.0 + 2 * 3.0 - 1.0) / 2);
}

TEST(Akima, ReportsFailuresAndExtrapolation) {
    // x repeats 1, so the table is not strictly increasing.
    const double x[4] = {0, 1, 1, 2}, y[4] = {0, 1, 2, 3};
    double t[4] = {7, 7, 7, 7};
    int32_t code = 0;
    MessageBuffer msg;
    AkimaCoefficients(4, x, y, t, code, msg);
    EXPECT_EQ(code, encodeErrorCode(routine::AkimaCoefficients, 12, kError));
    EXPECT_EQ(msg.str(), "Independent variable is not unique and increasing.");
    // t keeps its 7s, which shows the routine stops before writing any slope.
    EXPECT_EQ(t[0], 7); // no slope computed

    double yv = 123;
    // A one-point table cannot be interpolated, so yv keeps its 123.
    AkimaInterpolate(1, x, y, t, 0.5, yv, code, msg);
    EXPECT_EQ(code, encodeErrorCode(routine::AkimaInterpolate, 11, kError));
    EXPECT_EQ(yv, 123);

    const double lx[3] = {0, 1, 2}, ly[3] = {0, 2, 4};
    double lt[3];
    AkimaCoefficients(3, lx, ly, lt, code, msg);
    MessageBuffer note;
    AkimaInterpolate(3, lx, ly, lt, 5.0, yv, code, note);
    // Extrapolation still returns code 0 and is reported only through the message text.
    EXPECT_EQ(code, 0);
    EXPECT_NEAR(yv, 10.0, 1e-12);
    EXPECT_EQ(note.str(), "Value is extrapolated from cubic spline");
    // With n = 2 the table is (0, 0) and (1, 2); x = -1 lies to the left of it, and the line y =
    // 2x gives -2.
    AkimaInterpolate(2, lx, ly, lt, -1.0, yv, code, note);
    EXPECT_EQ(code, 0);
    EXPECT_NEAR(yv, -2.0, 1e-12);
}
