// BrentsMethod: bracketing and the van Wijngaarden-Dekker-Brent root search.
#include "tal/core/BrentsMethod.h"

#include "tal/core/Messages.h"
#include "tal/core/MissingValue.h"

#include <cmath>

namespace tal {

// Expands away from whichever end has the smaller |f|, moving that end by 1.6 times the current
// width: with x1 = 0, x2 = 1 and |f1| < |f2|, x1 becomes -1.6. The final ends and their shifted
// values come back through the references.
int BrentsMethod::bracket(RootFunction &function, double target, double &x1, double &x2, double &f1,
                          double &f2) {
    constexpr double kGrowth = 1.6;
    constexpr int kTries = 50;
    // Equal ends would make every expansion step zero, so x2 is moved 1% away first.
    if (x1 == x2)
        x2 = 1.01 * x1;
    f1 = function.value(x1) - target;
    f2 = function.value(x2) - target;
    // An exact zero at either end does not count as a sign change, so the search keeps widening.
    for (int tries = 0; !(f1 * f2 < 0.0); ++tries) {
        if (tries == kTries)
            return 0;
        if (std::fabs(f1) < std::fabs(f2)) {
            x1 += kGrowth * (x1 - x2);
            f1 = function.value(x1) - target;
        } else {
            x2 += kGrowth * (x2 - x1);
            f2 = function.value(x2) - target;
        }
    }
    return 1;
}

double BrentsMethod::solve(RootFunction &function, double target, double lower, double upper,
                           double tolerance) {
    constexpr int kRounds = 100;
    constexpr double kTwoEpsilon = 4.440892098500626e-16;
    double a = lower;
    double b = upper;
    double fa = 0.0;
    double fb = 0.0;
    if (!bracket(function, target, a, b, fa, fb)) {
        postMessage("Root is not bracketed in BrentsMethod::solve", kSeverityError, kMessageList);
        return kMissingValue;
    }
    double c = b;
    double fc = fb;
    double d = 0.0;
    double e = 0.0;
    for (int round = 0; round < kRounds; ++round) {
        // If b and c share a sign, c returns to the previous point a so that [b, c] again holds
        // the root, and the step history is reset to the bracket width.
        if (fb * fc > 0.0) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        // Swaps so that b always holds the end with the smaller |f|, the current best estimate.
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol1 = kTwoEpsilon * std::fabs(b) + 0.5 * tolerance;
        const double xm = 0.5 * (c - b);
        if (std::fabs(xm) <= tolerance || fb == 0.0)
            return b;
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            const double s = fb / fa;
            double p;
            double q;
            // With only two distinct points this is a secant step; otherwise it is inverse
            // quadratic interpolation through a, b and c.
            if (a == c) {
                p = 2.0 * xm * s;
                q = 1.0 - s;
            } else {
                q = fa / fc;
                const double r = fb / fc;
                p = s * (2.0 * xm * q * (q - r) - (b - a) * (r - 1.0));
                q = (q - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0)
                q = -q;
            p = std::fabs(p);
            const double min1 = 3.0 * xm * q - std::fabs(tol1 * q);
            const double min2 = std::fabs(e * q);
            // The interpolated step is kept only if it stays inside the bracket and is under half
            // the step before last; otherwise the code bisects.
            if (2.0 * p < (min1 < min2 ? min1 : min2)) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        // Each step is at least tol1, so b always moves.
        if (std::fabs(d) > tol1)
            b += d;
        else
            b += xm > 0.0 ? tol1 : -tol1;
        fb = function.value(b) - target;
    }
    // After 100 rounds the best estimate b is still returned, with only a note posted.
    postMessage("Root finder failed to converge", kSeverityNote, kMessageList);
    return b;
}

} // namespace tal
