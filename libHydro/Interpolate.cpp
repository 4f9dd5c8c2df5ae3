// Linear, extrapolating, log-log and Akima interpolation in x-y tables.
#include "libHydro/Interpolate.h"

#include <cmath>
#include <new>
#include <vector>

namespace hydro {

namespace {

// Message numbers of the interpolation routines (all errors). The table routines use 11 to 15;
// the Akima coefficients 12 and 13, the Akima interpolation 11.
enum InterpolateMessage : int32_t {
    // Several numbers are shared: 11 also serves kOnePoint, 12 kNotIncreasing, 13 kAkimaNoMemory
    // and 14 kNotPositiveLogLog. Each routine encodes its number together with its own routine
    // identity, so the same number can mean different things in different routines.
    kBelowTable = 11,
    kAboveTable = 12,
    kTwoValues = 13,
    kNoValues = 14,          // linear routines: no independent variable
    kNotPositiveLogLog = 14, // log-log: a value not above zero
    kTooFewPairs = 15,
    kOnePoint = 11,      // Akima interpolation
    kNotIncreasing = 12, // Akima coefficients
    kAkimaNoMemory = 13, // Akima coefficients
};

// The outcome of locating a value: inside a segment, below x[0], or above x[pairs - 1].
enum class Where { Inside, Below, Above };

// Bisection from the middle of the table; k is the 1-based segment (x(k) .. x(k + 1)).
// pairs >= 2. Down moves shrink the upper bound, so the search ends on any table.
Where bisect(int32_t pairs, const double* x, double xv, int32_t& k) {
    // Example with x = {1, 2, 3, 4, 5} (pairs 5) and xv 4.5: k 2 has x[2] = 3 below the value, so
    // k becomes 2 + 3 / 2 = 3; x[3] = 4 is still below, so k becomes 3 + 2 / 2 = 4; x[4] = 5 is
    // not below and x[3] = 4 is not above, so the value is inside segment 4, between x[3] and
    // x[4].
    k = pairs / 2;
    int32_t h = pairs;
    for (;;) {
        if (x[k] < xv) { // x(k + 1) below the value: move up
            if (k + 1 >= pairs)
                return Where::Above;
            k = k + (h - k) / 2;
        } else if (x[k - 1] > xv) { // x(k) above the value: move down
            if (k <= 1)
                return Where::Below;
            h = k;
            k = k / 2;
        } else {
            return Where::Inside;
        }
    }
}

// One segment at a time from the segment of the previous value.
Where step(int32_t pairs, const double* x, double xv, int32_t& k) {
    // Walks one segment at a time from k, so the cost grows with the distance from the previous
    // value. This suits callers whose values come in ascending or nearly ascending order. k must
    // already be a valid segment, 1 .. pairs - 1.
    for (;;) {
        if (x[k] < xv) {
            if (k + 1 >= pairs)
                return Where::Above;
            ++k;
        } else if (x[k - 1] > xv) {
            if (k <= 1)
                return Where::Below;
            --k;
        } else {
            return Where::Inside;
        }
    }
}

// The second call appends the table minimum to the text that the first call has just written.
void belowMessage(double xv, double x1, TextField message) {
    AppendDoubleToString("Independent variable,", xv, ", is below minimum table value,", message);
    AppendDoubleToString(message.view(), x1, " ", message);
}

void aboveMessage(double xv, double xn, TextField message) {
    AppendDoubleToString("Independent variable,", xv, ", is above maximum table value,", message);
    AppendDoubleToString(message.view(), xn, " ", message);
}

// Builds the text in three appends, each continuing the message written so far.
void twoValuesMessage(double xv, double y1, double y2, TextField message) {
    AppendDoubleToString("Independent variable,", xv, ", has two dependent values:", message);
    AppendDoubleToString(message.view(), y1, " and", message);
    AppendDoubleToString(message.view(), y2, " ", message);
}

// The shared loop of the two linear routines; extrapolate selects the second.
void interpolateTable(bool extrapolate, const XYTable& table, int32_t values, const double* xv,
                      double* yv, RoutineReport& report, TextField message) {
    // Each value is handled on its own. An error sets the report and the message but does not stop
    // the loop, so later values are still computed and the message holds the text of the last
    // failure.
    const int32_t pairs = table.pairs;
    const double *x = table.x, *y = table.y;
    // With no values the loop would never run, so the error is reported here and nothing else is
    // done.
    if (values < 1) {
        // The caller's result array holds at least one element by the calling convention.
        if (yv)
            yv[0] = kUndefined;
        report.set(kNoValues, kError);
        message.assign("No independent variable for interpolation");
        return;
    }
    int32_t k = 0; // 0: no segment located yet in this call
    for (int32_t i = 0; i < values; ++i) {
        double v = xv[i];
        // An undefined input gives an undefined output and is not reported as an error.
        if (isUndefinedDbl(v)) {
            yv[i] = kUndefined;
            continue;
        }
        // With no pairs, or with a single pair whose x differs from the value, no answer exists.
        // The error is repeated for every such value.
        if (pairs < 1 || (pairs == 1 && v != x[0])) {
            yv[i] = kUndefined;
            report.set(kTooFewPairs, kError);
            message.assign("Not enough x-y pairs for interpolation");
            continue;
        }
        // A single pair whose x equals the value returns its y directly. Bisection needs at least
        // two pairs.
        if (pairs == 1) {
            yv[i] = y[0];
            continue;
        }
        // Only the first defined value is bisected. Later values step from the segment found for
        // the previous one, since k keeps its value across iterations.
        Where where = k == 0 ? bisect(pairs, x, v, k) : step(pairs, x, v, k);
        if (where == Where::Below) {
            if (extrapolate) {
                // Below the table the first segment is extended. pointOnLine gives undefined only
                // when x[0] equals x[1] and the two y values differ.
                yv[i] = pointOnLine(x[0], y[0], x[1], y[1], v);
                if (isUndefinedDbl(yv[i])) {
                    report.set(kTwoValues, kError);
                    twoValuesMessage(v, y[0], y[1], message);
                }
            } else {
                yv[i] = kUndefined;
                report.set(kBelowTable, kError);
                belowMessage(v, x[0], message);
            }
            continue;
        }
        if (where == Where::Above) {
            if (extrapolate) {
                yv[i] = pointOnLine(x[pairs - 2], y[pairs - 2], x[pairs - 1], y[pairs - 1], v);
                if (isUndefinedDbl(yv[i])) {
                    report.set(kTwoValues, kError);
                    twoValuesMessage(v, y[pairs - 2], y[pairs - 1], message);
                }
            } else {
                yv[i] = kUndefined;
                report.set(kAboveTable, kError);
                aboveMessage(v, x[pairs - 1], message);
            }
            continue;
        }
        // k is 1-based, so the segment runs from x[k - 1] to x[k].
        double x1 = x[k - 1], x2 = x[k], y1 = y[k - 1], y2 = y[k];
        // A value equal to x2 is tested first, so a repeated x is caught here. In the
        // extrapolating routine a repeated x is an error even when both y values are equal.
        if (v == x2) {
            // A vertical step in the table: two answers for one x.
            if (x1 == x2 && (extrapolate || y1 != y2)) {
                yv[i] = kUndefined;
                report.set(kTwoValues, kError);
                twoValuesMessage(v, y1, y2, message);
            } else {
                yv[i] = y2;
            }
        } else if (v == x1) {
            yv[i] = y1;
        } else if (extrapolate) {
            yv[i] = pointOnLine(x1, y1, x2, y2, v);
            if (isUndefinedDbl(yv[i])) {
                report.set(kTwoValues, kError);
                twoValuesMessage(v, y1, y2, message);
            }
        } else {
            // Example: x1 = 2, x2 = 4, y1 = 10, y2 = 20, v = 3 gives 10 + 10 × 1 / 2 = 15.
            yv[i] = y1 + (y2 - y1) * (v - x1) / (x2 - x1);
        }
    }
}

} // namespace

// The line is built from (x2, y2) with the slope of the two points. Example: (0, 0), (2, 4) and xv
// 3 give 4 + 2 × 1 = 6. For a vertical line, equal y values give that y and unequal ones give
// undefined.
double pointOnLine(double x1, double y1, double x2, double y2, double xv) {
    if (x2 != x1)
        return y2 + (y2 - y1) / (x2 - x1) * (xv - x2);
    return y2 == y1 ? y1 : kUndefined;
}

// Example with v = {10, 20, 30, 40} (count 4): position 2.5 floors to 2, giving 20 + 0.5 × 10 =
// 25. Position 4.2 floors to 4 ≥ count and gives 40. Position 0.7 floors to 0 and gives 10, as
// does any negative position.
double valueAtPosition(const double* v, int count, double position) {
    const int i = static_cast<int>(std::floor(position));
    if (i >= count)
        return v[count - 1];
    if (i < 1)
        return v[0];
    return v[i - 1] + (position - i) * (v[i] - v[i - 1]);
}

// Reference-argument form of pointOnLine, writing its result into yv.
void PointOnLine(const double& x1, const double& y1, const double& x2, const double& y2,
                 const double& xv, double& yv) {
    yv = pointOnLine(x1, y1, x2, y2, xv);
}

// The report starts empty on every call and is encoded once, after all values have been processed,
// with this routine's identity.
void InterpolateLinear(const XYTable& table, const int32_t& values, const double* xv,
                       double* yv, int32_t& code, TextField message) {
    RoutineReport report;
    interpolateTable(false, table, values, xv, yv, report, message);
    report.encode(routine::InterpolateLinear, code);
}

void InterpolateLinearExtrap(const XYTable& table, const int32_t& values, const double* xv,
                             double* yv, int32_t& code, TextField message) {
    RoutineReport report;
    interpolateTable(true, table, values, xv, yv, report, message);
    report.encode(routine::InterpolateLinearExtrap, code);
}

// yv is set to undefined first, so every error path leaves it undefined.
void InterpolateLogLog(const XYTable& table, const double& xv, double& yv, int32_t& code,
                       TextField message) {
    const int32_t pairs = table.pairs;
    const double *x = table.x, *y = table.y;
    RoutineReport report;
    yv = kUndefined;
    int32_t k = 0;
    if (pairs < 2) {
        // A line in the logarithms needs two points; a shorter table is not read at all.
        report.set(kTooFewPairs, kError);
        message.assign("Not enough x-y pairs for interpolation");
    } else {
        // A single value, so the table is always bisected and never stepped.
        Where where = bisect(pairs, x, xv, k);
        if (where == Where::Below) {
            report.set(kBelowTable, kError);
            belowMessage(xv, x[0], message);
        } else if (where == Where::Above) {
            report.set(kAboveTable, kError);
            aboveMessage(xv, x[pairs - 1], message);
        } else {
            double x1 = x[k - 1], x2 = x[k], y1 = y[k - 1], y2 = y[k];
            if (xv == x2) {
                // Unlike the extrapolating linear routine, a repeated x with equal y values is
                // accepted.
                if (x1 == x2 && y1 != y2) {
                    report.set(kTwoValues, kError);
                    twoValuesMessage(xv, y1, y2, message);
                } else {
                    yv = y2;
                }
            } else if (xv == x1) {
                yv = y1;
            } else if (x1 > 0 && x2 > 0 && xv > 0 && y1 > 0 && y2 > 0) {
                double lx1 = std::log(x1);
                yv = std::exp(std::log(y1) + (std::log(xv) - lx1) / (std::log(x2) - lx1) *
                                                 (std::log(y2) - std::log(y1)));
            } else {
                report.set(kNotPositiveLogLog, kError);
                message.assign("Zero or negative value in log-log interpolation");
            }
        }
    }
    report.encode(routine::InterpolateLogLog, code);
}

void AkimaCoefficients(const int32_t& points, const double* x, const double* y, double* slopes,
                       int32_t& code, TextField message) {
    RoutineReport report;
    const int32_t n = points;
    // Two points or fewer return code 0 without writing any slopes or message.
    if (n <= 2) {
        code = 0;
        return;
    }
    // n entries are allocated, although only the n - 1 segment slopes are used.
    std::vector<double> s;
    try {
        s.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        report.set(kAkimaNoMemory, kError);
        message.assign("Cannot allocate memory for dynamic array.");
        report.encode(routine::AkimaCoefficients, code);
        return;
    }
    // s[k] is the slope of segment k + 1 (between points k + 1 and k + 2).
    for (int32_t k = 0; k < n - 1; ++k) {
        double dx = x[k + 1] - x[k];
        if (!(dx > 0)) {
            report.set(kNotIncreasing, kError);
            message.assign("Independent variable is not unique and increasing.");
            report.encode(routine::AkimaCoefficients, code);
            return;
        }
        s[static_cast<size_t>(k)] = (y[k + 1] - y[k]) / dx;
    }
    auto S = [&](int32_t k) { return s[static_cast<size_t>(k - 1)]; }; // 1-based segments
    // Weighted mean of the two neighbouring slopes. When both weights are zero, which happens when
    // the slopes on each side agree, it falls back to their plain mean.
    auto blend = [](double left, double right, double wL, double wR) {
        return wL + wR == 0.0 ? (left + right) / 2 : (wR * right + wL * left) / (wL + wR);
    };
    for (int32_t i = 1; i <= n; ++i) {
        double t;
        // Both weights are equal, so the end slope is the mean of S(1) and the extended slope 2
        // S(1) - S(2), that is (3 S(1) - S(2)) / 2. Example: S(1) = 1 and S(2) = 3 give 0.
        if (i == 1) {
            double w = std::fabs(S(2) - S(1));
            t = blend(2 * S(1) - S(2), S(1), w, w);
        } else if (i == n) {
            double w = std::fabs(S(n - 1) - S(n - 2));
            t = blend(S(n - 1), 2 * S(n - 1) - S(n - 2), w, w);
        } else if (i == 2) {
            // With three points there is no third segment; the end rule's extended slope
            // 2 s(2) - s(1) stands in for it, which weighs both sides equally.
            double s3 = n >= 4 ? S(3) : 2 * S(2) - S(1);
            t = blend(S(1), S(2), std::fabs(s3 - S(2)), std::fabs(S(2) - S(1)));
        } else if (i == n - 1) {
            // The slope past the end would be 2 S(n - 1) - S(n - 2). Its distance from S(n - 1) is
            // |S(n - 1) - S(n - 2)|, which is used here as the left weight.
            t = blend(S(n - 2), S(n - 1), std::fabs(S(n - 1) - S(n - 2)),
                      std::fabs(S(n - 2) - S(n - 3)));
        } else {
            // Each weight measures how much the slopes change on the far side. Example: S(i - 2) =
            // 0, S(i - 1) = 0, S(i) = 2 and S(i + 1) = 4 give wL = 2 and wR = 0, so the slope
            // takes the flat left value 0.
            t = blend(S(i - 1), S(i), std::fabs(S(i + 1) - S(i)), std::fabs(S(i - 1) - S(i - 2)));
        }
        slopes[i - 1] = t;
    }
    report.encode(routine::AkimaCoefficients, code);
}

void AkimaInterpolate(const int32_t& points, const double* x, const double* y,
                      const double* slopes, const double& xv, double& yv, int32_t& code,
                      TextField message) {
    RoutineReport report;
    const int32_t n = points;
    // yv is not written on this error.
    if (n <= 1) {
        report.set(kOnePoint, kError);
        message.assign("Only one data point for interpolation");
        report.encode(routine::AkimaInterpolate, code);
        return;
    }
    // The note goes into the message without setting the report, so code does not signal an error.
    if (xv < x[0] || xv > x[n - 1])
        message.assign("Value is extrapolated from cubic spline"); // a note, not an error
    // With two points there are no slopes to use, and the line through them is used, also beyond
    // the ends.
    if (n == 2) {
        yv = pointOnLine(x[0], y[0], x[1], y[1], xv);
    } else {
        // k stops at the first point above xv, capped at n - 1. Values past either end therefore
        // use the first or last segment. Example: x = {0, 1, 2, 3} and xv 1.5 stop at k 2, the
        // segment 1 .. 2. An xv of exactly 1 also gives k 2, and d is then 0.
        int32_t k = 1;
        while (k < n - 1 && x[k] <= xv)
            ++k;
        // The cubic Hermite form on the segment takes value y[k - 1] and slope t1 at d = 0. At d =
        // h the terms sum to y[k - 1] + dy with slope t2.
        const double x1 = x[k - 1], h = x[k] - x1, dy = y[k] - y[k - 1];
        const double t1 = slopes[k - 1], t2 = slopes[k], d = xv - x1;
        if (xv == x[k]) {
            yv = y[k]; // the cubic would only reach it up to rounding
        } else {
            yv = y[k - 1] + t1 * d + ((3 * dy / h - 2 * t1 - t2) / h) * d * d +
                 ((t1 + t2 - 2 * dy / h) / (h * h)) * d * d * d;
        }
    }
    report.encode(routine::AkimaInterpolate, code);
}

} // namespace hydro

extern "C" {

// C entry points take every argument by pointer, with the message buffer's length last. Each one
// builds the table or message field and forwards the call.
void interpolatelinear_(const int32_t* pairs, const double* x, const double* y,
                        const int32_t* values, const double* xv, double* yv, int32_t* code,
                        char* message, int32_t messageLength) {
    hydro::InterpolateLinear({*pairs, x, y}, *values, xv, yv, *code,
                             hydro::stubField(message, messageLength));
}

void interpolatelinearextrap_(const int32_t* pairs, const double* x, const double* y,
                              const int32_t* values, const double* xv, double* yv,
                              int32_t* code, char* message, int32_t messageLength) {
    hydro::InterpolateLinearExtrap({*pairs, x, y}, *values, xv, yv, *code,
                                   hydro::stubField(message, messageLength));
}

void akimacoefficients_(const int32_t* points, const double* x, const double* y, double* slopes,
                        int32_t* code, char* message, int32_t messageLength) {
    hydro::AkimaCoefficients(*points, x, y, slopes, *code,
                             hydro::stubField(message, messageLength));
}

void akimainterpolate_(const int32_t* points, const double* x, const double* y,
                       const double* slopes, const double* xv, double* yv, int32_t* code,
                       char* message, int32_t messageLength) {
    hydro::AkimaInterpolate(*points, x, y, slopes, *xv, *yv, *code,
                            hydro::stubField(message, messageLength));
}
}
