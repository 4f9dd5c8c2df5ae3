// The downhill simplex and the univariate parabolic search over OptimizerValue arrays.
#include "tal/optimizer/SearchMethod.h"

#include "tal/core/Messages.h"
#include "tal/optimizer/ObjectiveFunction.h"

#include <algorithm>
#include <cmath>

namespace tal {

const std::vector<OptimizerKindName> &searchMethodNames() {
    static const std::vector<OptimizerKindName> names{
        {kSearchNelderMead, "Nelder Mead"},
        {kSearchUnivariateGradient, "Univariate Gradient"},
    };
    return names;
}

// The first entry with this code gives its name; any code not in the table, 0 included, gives
// "Unspecified".
std::string SearchMethod::kindName(int kind) {
    for (const auto &[code, name] : searchMethodNames())
        if (code == kind)
            return name;
    return "Unspecified";
}

std::unique_ptr<SearchMethod> makeSearchMethod(int kind) {
    if (kind == kSearchNelderMead)
        return std::make_unique<NelderMead>();
    if (kind == kSearchUnivariateGradient)
        return std::make_unique<UnivariateGradient>();
    return nullptr;
}

namespace {

using Point = std::vector<OptimizerValue>;

// A value like the given one (unit, code, limits, decimals) holding x.
OptimizerValue valueLike(const OptimizerValue &like, double x, bool clamp) {
    OptimizerValue v(like);
    // The template's decimals are kept, except -2 (the decimals fail() stores with kMissingValue),
    // which becomes -1 here.
    v.set(x, like.decimals() == -2 ? -1 : like.decimals());
    if (clamp)
        v.clampToLimits();
    return v;
}

double x(const OptimizerValue &v) {
    return v.storedValue();
}

// Copies every field, whatever the two print as.
void copyValue(OptimizerValue &to, const OptimizerValue &from) {
    static_cast<ParameterValue &>(to) = static_cast<const ParameterValue &>(from);
}

double evaluatePoint(ObjectiveFunction &f, const Point &p) {
    return f.evaluate(p.data(), static_cast<int>(p.size()));
}

// The simplex stops when the spread of its values is this small against the misfit it
// started from, so that a perfect fit (a best value of 0) still converges.
constexpr double kRelativeFloor = 1e-9;

} // namespace

// These are the offsets of a regular simplex with edge 0.5 in stored units: for count 2, c ≈
// 0.1768, p ≈ 0.4830 and q ≈ 0.1294, so each pair of vertices lies 0.5 apart before clamping.
void NelderMead::startOffsets(int count, double &p, double &q) {
    const double n = count;
    const double c = 0.5 / (n * std::sqrt(2.0));
    p = c * (n - 1.0 + std::sqrt(n + 1.0));
    q = c * (std::sqrt(n + 1.0) - 1.0);
}

int NelderMead::search(OptimizerValue *values, int count, ObjectiveFunction &objective) {
    iterations_ = 0;
    hitLimit_ = false;
    if (count <= 0)
        return -1;
    const int n = count;
    double p = 0.0, q = 0.0;
    startOffsets(n, p, q);

    // Vertex 0 is the start point; vertex k moves parameter k−1 by p and every other parameter by
    // q, each clamped.
    std::vector<Point> v(static_cast<std::size_t>(n + 1), Point(values, values + n));
    for (int k = 1; k <= n; ++k)
        for (int j = 0; j < n; ++j) {
            copyValue(v[k][j], valueLike(values[j], x(values[j]) + (j == k - 1 ? p : q), true));
        }
    std::vector<double> f(static_cast<std::size_t>(n + 1));
    double scale = 0.0;
    for (int k = 0; k <= n; ++k) {
        f[k] = evaluatePoint(objective, v[k]);
        // A start vertex the model cannot compute returns -1 here, before fail(), so the values
        // and bestValue_ still hold what they held.
        if (isMissingObjective(f[k]))
            return -1;
        // scale, the largest absolute start misfit, anchors the kRelativeFloor test for the whole
        // search.
        scale = std::max(scale, std::fabs(f[k]));
    }

    // Ties keep the lowest index; when all values are equal, best and worst are both vertex 0.
    auto rank = [&](int &best, int &worst) {
        best = worst = 0;
        for (int k = 1; k <= n; ++k) {
            if (f[k] < f[best])
                best = k;
            else if (f[k] > f[worst])
                worst = k;
        }
    };
    // Every failure after the start marks all parameters missing, so no vertex of an unfinished
    // simplex is left in them.
    auto fail = [&]() {
        for (int j = 0; j < n; ++j)
            values[j].set(kMissingValue, -2);
        bestValue_ = kMissingValue;
        return -1;
    };
    auto point = [&](const Point &from, const Point &c, double factor) {
        // c + factor * (from - c), clamped to the hard limits.
        Point r(c);
        for (int j = 0; j < n; ++j)
            copyValue(r[j], valueLike(c[j], x(c[j]) + factor * (x(from[j]) - x(c[j])), true));
        return r;
    };

    bool converged = false;
    // The limit is 50 iterations per parameter (4 parameters allow 200), each costing at least two
    // evaluations.
    const int limit = 50 * n;
    while (iterations_ < limit) {
        ++iterations_;
        int best = 0, worst = 0;
        rank(best, worst);

        // This is the centroid of all vertices but the worst, evaluated only for the stopping
        // test.
        Point c(v[0]);
        for (int j = 0; j < n; ++j) {
            double sum = 0.0;
            for (int k = 0; k <= n; ++k)
                if (k != worst)
                    sum += x(v[k][j]);
            copyValue(c[j], valueLike(v[0][j], sum / n, false));
        }
        const double fc = evaluatePoint(objective, c);
        if (isMissingObjective(fc))
            return fail();
        // sigma is the root mean square of the non-worst vertices' misfits about the centroid's
        // misfit.
        double spread = 0.0;
        for (int k = 0; k <= n; ++k)
            if (k != worst)
                spread += (f[k] - fc) * (f[k] - fc) / n;
        const double sigma = std::sqrt(spread);
        // With the default 0.001 and fc = 200, the search stops once sigma ≤ 0.2; near a perfect
        // fit the scale test still lets it stop.
        if (sigma <= tolerance_ * std::fabs(fc) || sigma <= kRelativeFloor * scale) {
            converged = true;
            break;
        }

        const Point &w = v[worst];
        // Reflection: factor -1 gives 2c − w; w stays valid because v[worst] is not replaced
        // before the contraction reads it.
        Point r = point(w, c, -1.0);
        const double fr = evaluatePoint(objective, r);
        if (isMissingObjective(fr))
            return fail();
        // A reflection at least as good as the best tries the expansion c + 2(r − c), kept only if
        // strictly better than the best.
        if (fr <= f[best]) {
            Point e = point(r, c, 2.0);
            const double fe = evaluatePoint(objective, e);
            if (isMissingObjective(fe))
                return fail();
            if (fe < f[best]) {
                v[worst] = std::move(e);
                f[worst] = fe;
            } else {
                v[worst] = std::move(r);
                f[worst] = fr;
            }
            continue;
        }
        bool someWorse = false;
        for (int k = 0; k <= n; ++k)
            if (k != worst && f[k] > fr)
                someWorse = true;
        if (someWorse) {
            v[worst] = std::move(r);
            f[worst] = fr;
            continue;
        }
        // Otherwise a contraction halfway from the centroid toward the worst vertex is kept if it
        // beats the worst.
        Point t = point(w, c, 0.5);
        const double ft = evaluatePoint(objective, t);
        if (isMissingObjective(ft))
            return fail();
        if (ft < f[worst]) {
            v[worst] = std::move(t);
            f[worst] = ft;
            continue;
        }
        // As a last resort, every vertex but the best moves halfway toward a copy of the best and
        // is evaluated again.
        const Point b = v[best];
        for (int k = 0; k <= n; ++k) {
            if (k == best)
                continue;
            v[k] = point(v[k], b, 0.5);
            f[k] = evaluatePoint(objective, v[k]);
            if (isMissingObjective(f[k]))
                return fail();
        }
    }

    // The best vertex of the simplex as it stands, the last replacement included.
    int best = 0, worst = 0;
    rank(best, worst);
    for (int j = 0; j < n; ++j)
        copyValue(values[j], v[best][j]);
    bestValue_ = f[best];
    // Hitting the limit still returns 0 with the best vertex; hitLimit_ and a notice tell the
    // caller.
    if (!converged) {
        hitLimit_ = true;
        postMessage("Optimization failed to converge", kSeverityNote, kMessageNotice);
    }
    return 0;
}

namespace {

// The relative improvement from fb to f; none when fb is 0 (nothing left to improve).
double improvementOf(double fb, double f) {
    // For example, fb = 10 and f = 9.5 give 0.05; a worse f gives a negative value.
    return fb != 0.0 ? 1.0 - f / fb : 0.0;
}

} // namespace

int UnivariateGradient::search(OptimizerValue *values, int count, ObjectiveFunction &objective) {
    if (count <= 0)
        return -1;
    const int n = count;
    auto evaluate = [&]() { return objective.evaluate(values, n); };
    // A missing start value is caught by the loop's first test, which returns -1 with the values
    // unchanged.
    bestValue_ = evaluate();
    int i = 0;
    int sweep = 0;
    std::vector<double> improvement(static_cast<std::size_t>(n), 0.0);
    // x0 holds parameter i's value at the start of its visit; every probe, step and fallback is
    // built from it.
    OptimizerValue x0(values[0]);

    for (;;) {
        if (isMissingObjective(bestValue_))
            return -1;
        const double fb = bestValue_;
        const double base = x(x0);
        // Two probes at 1% and 2% below the current value are each evaluated with the other
        // parameters unchanged.
        copyValue(values[i], valueLike(x0, 0.99 * base, true));
        const OptimizerValue x1(values[i]);
        const double f1 = evaluate();
        copyValue(values[i], valueLike(x0, 0.98 * base, true));
        const OptimizerValue x2(values[i]);
        const double f2 = evaluate();
        if (isMissingObjective(f1) || isMissingObjective(f2)) {
            // A probe the model could not compute is no ground for a step: back to x0.
            copyValue(values[i], x0);
            bestValue_ = kMissingValue;
            return -1;
        }
        // A parabola is fitted through the three points, which lie one 1% step apart; its minimum
        // lies s percent from base, with s = d1/d2 − 0.5. For fb = 10, f1 = 9, f2 = 8.5: d1 = −1,
        // d2 = 0.5, s = −2.5, so the step goes to 97.5% of base.
        const double d1 = f1 - fb;
        const double d2 = f2 - 2.0 * f1 + fb;
        double s;
        // Without upward curvature there is no minimum: rising toward the probes jumps 50% up, a
        // flat line stays put, and falling drops to two thirds of base.
        if (d2 > 0.0)
            s = d1 / d2 - 0.5;
        else if (d1 > 0.0)
            s = 50.0;
        else if (d1 == 0.0 && d2 == 0.0)
            s = 0.0;
        else
            s = -100.0 / 3.0;

        copyValue(values[i], valueLike(x0, base * (1.0 + 0.01 * s), true));
        double fn = evaluate();
        if (!isMissingObjective(fn) && fn <= fb) {
            improvement[i] = improvementOf(fb, fn);
            bestValue_ = fn;
        } else {
            // Otherwise a shorter step goes 30% of the way from base to the rejected, clamped
            // value: base 10 and step 15 give 11.5.
            copyValue(values[i], valueLike(x0, 0.7 * base + 0.3 * x(values[i]), true));
            fn = evaluate();
            if (!isMissingObjective(fn) && fn <= fb) {
                improvement[i] = improvementOf(fb, fn);
                bestValue_ = fn;
            } else {
                // If both steps failed, keep the 2% probe if it beat the start, else the 1% probe,
                // else the start, then re-evaluate so bestValue_ matches the values held.
                if (fb > f2) {
                    copyValue(values[i], x2);
                    improvement[i] = improvementOf(fb, f2);
                } else if (fb > f1) {
                    copyValue(values[i], x1);
                    improvement[i] = improvementOf(fb, f1);
                } else {
                    copyValue(values[i], x0);
                    improvement[i] = 0.0;
                }
                bestValue_ = evaluate();
            }
        }

        // Four full passes visit every parameter in turn; after that, the parameter with the
        // largest recorded improvement is revisited until none reaches 1%.
        if (sweep < 4) {
            if (++i >= n) {
                i = 0;
                ++sweep;
            }
        } else {
            double largest = 0.0;
            for (int k = 0; k < n; ++k)
                if (improvement[k] > largest) {
                    largest = improvement[k];
                    i = k;
                }
            if (largest < 0.01)
                break;
        }
        copyValue(x0, values[i]);
    }
    return 0;
}

} // namespace tal
