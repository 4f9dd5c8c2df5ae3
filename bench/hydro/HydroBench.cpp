// Nanoseconds per ordinate of the routing and loss routines beside plain loops.
#include "libHydro/LossRates.h"
#include "libHydro/Routing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace hydro;

namespace {

constexpr int32_t kInterval = 5;
// 365 × 288 gives 105,120 five-minute ordinates.
constexpr int32_t kYear = 365 * 288; // one year of 5-minute ordinates
volatile double gSink = 0;           // keeps the optimiser from dropping the work

// Returns the fastest of seven runs; 1e9 s starts above any real time.
double bestSeconds(const std::function<void()>& run) {
    double best = 1e9;
    for (int rep = 0; rep < 7; ++rep) {
        auto t0 = std::chrono::steady_clock::now();
        run();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

// Both times are turned into nanoseconds per ordinate, so a ratio above 1 means the routine is
// slower than the plain loop.
void report(const char* name, double ours, double plain, double ordinates) {
    double a = ours * 1e9 / ordinates, b = plain * 1e9 / ordinates;
    std::printf("%-28s %10.2f ns/ord   plain %10.2f ns/ord   ratio %5.2f\n", name, a, b, a / b);
}

std::vector<double> inflowYear() {
    std::vector<double> q(kYear);
    for (int32_t i = 0; i < kYear; ++i)
        q[static_cast<size_t>(i)] = 20 + 300 * std::pow(std::sin(i * 0.0007), 8.0);
    return q;
}

std::vector<double> rainYear() {
    std::vector<double> p(kYear);
    for (int32_t i = 0; i < kYear; ++i) {
        // Rain falls only where the product of two slow sines exceeds 0.6, at 3 × the excess, so
        // most ordinates are zero and the largest is 1.2.
        double s = std::sin(i * 0.0011) * std::sin(i * 0.00031);
        p[static_cast<size_t>(i)] = s > 0.6 ? 3.0 * (s - 0.6) : 0.0;
    }
    return p;
}

void benchMuskingum(const std::vector<double>& in) {
    const int32_t sub = 10;
    const double k = 2.0, x = 0.2;
    // start holds one starting outflow per subreach, each equal to the first inflow.
    std::vector<double> out(in.size()), start(sub, in[0]), end(sub);
    MessageBuffer msg;
    double ours = bestSeconds([&] {
        int32_t code = 0;
        RouteMuskingum({k, x},
                       {kInterval, sub, start.data(), end.data(), kYear, in.data(), out.data()},
                       code, msg);
        gSink = out.back();
    });
    std::vector<double> plainOut(in.size());
    double plain = bestSeconds([&] {
        // dt is in hours and ks is K per subreach. With dt = 0.0833, ks = 0.2 and x = 0.2, d ≈
        // 0.403, c0 ≈ 0.008, c1 ≈ 0.405 and c2 ≈ 0.587, which sum to 1.
        const double dt = kInterval / 60.0, ks = k / sub, d = dt + 2 * ks * (1 - x);
        const double c0 = (dt - 2 * ks * x) / d, c1 = (dt + 2 * ks * x) / d, c2 = 1 - c0 - c1;
        std::copy(in.begin(), in.end(), plainOut.begin());
        // Each subreach routes plainOut in place, so it takes the previous subreach's outflow as
        // its inflow, and its first ordinate becomes its own starting outflow.
        for (int32_t j = 0; j < sub; ++j) {
            double i1 = plainOut[0], o1 = start[static_cast<size_t>(j)];
            plainOut[0] = o1;
            for (size_t t = 1; t < plainOut.size(); ++t) {
                double i2 = plainOut[t];
                o1 = c0 * i2 + c1 * i1 + c2 * o1;
                plainOut[t] = o1;
                i1 = i2;
            }
        }
        gSink = plainOut.back();
    });
    report("Muskingum, 10 subreaches", ours, plain, kYear);
}

// Linear interpolation by bisection, the plain counterpart of the table lookup.
double lookup(const std::vector<double>& x, const std::vector<double>& y, double v) {
    // k is the first entry above v, clamped to 1..size−1, so values past either end extrapolate
    // along the first or last segment; for x = {0, 8, 16} and v = 12, k = 2 and the result lies
    // between 8 and 16. This needs at least two ascending entries.
    size_t k = static_cast<size_t>(std::upper_bound(x.begin(), x.end(), v) - x.begin());
    k = std::clamp<size_t>(k, 1, x.size() - 1);
    return y[k - 1] + (y[k] - y[k - 1]) * (v - x[k - 1]) / (x[k] - x[k - 1]);
}

void benchPuls(const std::vector<double>& in) {
    // A 100-row table of outflow 0 to 792 in steps of 8 against storage 4e4·k^1.3, which rises
    // with k.
    std::vector<double> s(100), o(100);
    for (size_t k = 0; k < 100; ++k) {
        o[k] = static_cast<double>(k) * 8.0;
        s[k] = 4.0e4 * std::pow(static_cast<double>(k), 1.3);
    }
    std::vector<double> out(in.size());
    const double start = in[0];
    double end = 0;
    MessageBuffer msg;
    double ours = bestSeconds([&] {
        int32_t code = 0;
        RoutePulsChannel({100, s.data(), o.data()},
                         {kInterval, 1, &start, &end, kYear, in.data(), out.data()}, code, msg);
        gSink = out.back();
    });
    // Like the routine, the plain loop routes in place in a copy of the inflow and tests every
    // operand for the undefined value before it is used.
    std::vector<double> plainOut(in.size());
    double plain = bestSeconds([&] {
        // The 5-minute interval converted through hours to seconds, about 300.
        const double seconds = kInterval * f32(1.0f / 60.0f) * 3600.0;
        std::vector<double> si(100);
        for (size_t k = 0; k < 100; ++k)
            si[k] = s[k] / seconds + 0.5 * o[k];
        std::copy(in.begin(), in.end(), plainOut.begin());
        // The indication starts from the starting outflow, and the first ordinate takes that
        // outflow.
        double q = start, ind = lookup(o, si, q), i1 = plainOut[0];
        plainOut[0] = q;
        for (size_t t = 1; t < plainOut.size(); ++t) {
            double i2 = plainOut[t];
            if (q == kUndefined || i1 == kUndefined || i2 == kUndefined) {
                ind = kUndefined;
                q = kUndefined;
            } else {
                // The new indication is the mean inflow minus the last outflow plus the last
                // indication, floored at 0; the outflow is then read back from the table and also
                // kept non-negative.
                ind = std::max(0.5 * (i1 + i2) - q + ind, 0.0);
                q = std::max(lookup(si, o, ind), 0.0);
            }
            plainOut[t] = q;
            i1 = i2;
        }
        gSink = plainOut.back();
    });
    report("Modified Puls, 100 rows", ours, plain, kYear);
    // Both must have routed the same hydrograph, or the ratio compares different work.
    if (out != plainOut)
        std::printf("  warning: the plain Modified Puls loop gives other outflows\n");
}

void benchLosses(const std::vector<double>& p) {
    std::vector<double> e(p.size());
    MessageBuffer msg;
    double ours = bestSeconds([&] {
        GreenAmptState state;
        int32_t code = 0;
        LossGreenAmpt({kInterval, 5.0, 0.3, 110.0, 3.0, 0.0, 0.05, kYear, p.data(), e.data()},
                      state, code, msg);
        gSink = e.back() + state.infiltrationOut;
    });
    // The plain loop does the same dimensionless Green and Ampt arithmetic without the frame.
    std::vector<double> pe(p.size());
    double plain = bestSeconds([&] {
        auto g = [](double t) {
            double a = (t + std::sqrt(t * (t + 8.0))) / 2.0;
            return (a + 1.0) * std::sqrt(a * a + 2.0 * (t - a + std::log(1.0 + a))) - a * a;
        };
        // s = 110 × 0.3 = 33 is the depth scale, tau = 3 × (5/60) / 33 ≈ 0.0076 is the
        // dimensionless step, and ratio is the 5% share of rain passed straight through.
        const double s = 110.0 * 0.3, tau = 3.0 * kInterval / 60.0 / s, ratio = 0.05;
        double f = 0, il = 5.0, t = 0, shift = 0, tb = 0, fb = 0;
        // state 0 fills the initial loss, 1 is rain before ponding, and 2 is after ponding, when
        // infiltration follows g.
        int state = 0;
        for (size_t i = 0; i < p.size(); ++i) {
            double x = p[i];
            // While ponded, the step's infiltration is g(tb) − g(ta). If that exceeds the rain
            // depth scaled by s, ponding ends and time is moved back by shift into state 1;
            // otherwise the excess over infiltration becomes runoff.
            if (state == 2) {
                double fa = fb, ta = tb;
                tb = ta + tau;
                fb = g(tb);
                if (fb - fa > x / s) {
                    state = 1;
                    t = ta - shift;
                } else {
                    f += fb - fa;
                    pe[i] = (1 - ratio) * (x - (fb - fa) * s) + ratio * p[i];
                    continue;
                }
            }
            if (state == 0) {
                // The initial loss absorbs whole ordinates while they fit; with il = 5 and x = 3,
                // 2 remains and only the direct share passes.
                if (x <= il) {
                    il -= x;
                    pe[i] = ratio * p[i];
                    continue;
                }
                x -= il;
                il = 0;
                state = 1;
            }
            double r = x / s, q = r / tau;
            // All rain infiltrates when its scaled rate q is at most 1, or when the depth still
            // needed to pond, 1/(q−1) − f, is at least this step's rain q·tau.
            if (q <= 1 || 1 / (q - 1) - f >= tau * q) {
                f += r;
                t += tau;
                pe[i] = ratio * p[i];
                continue;
            }
            // dfp is the depth infiltrated before ponding within the step and tp the time it
            // takes; shift aligns the remainder of the step with the curve g.
            double dfp = std::max(1 / (q - 1) - f, 0.0), tp = dfp / q;
            x -= dfp * s;
            f += dfp;
            shift = f - std::log(1 + f) - (t + tp);
            double ta = t + tp + shift;
            tb = t + tau + shift;
            fb = g(tb);
            double d = fb - g(ta);
            f += d;
            x = std::max(x - d * s, 0.0);
            state = 2;
            pe[i] = (1 - ratio) * x + ratio * p[i];
        }
        gSink = pe.back() + f;
    });
    report("Green and Ampt loss", ours, plain, kYear);

    ours = bestSeconds([&] {
        double pcOut = 0;
        int32_t code = 0;
        LossSCSCurveNumber({75.0, 16.9, 0.0, 0.05, kYear, p.data(), e.data()}, pcOut, code, msg);
        gSink = e.back() + pcOut;
    });
    plain = bestSeconds([&] {
        // s = 25400/CN − 254; CN 75 gives 84.67 mm, and ia is the fixed initial abstraction.
        const double cn = 75.0, ia = 16.9, s = (25400 - 254 * cn) / cn, ratio = 0.05;
        double pc = 0, qPrev = 0;
        for (size_t i = 0; i < p.size(); ++i) {
            pc += p[i];
            // Cumulative runoff; with pc = 30 it is 13.1² / (13.1 + 84.67) ≈ 1.76, and each
            // ordinate gets the increase since the last step.
            double q = pc > ia ? (pc - ia) * (pc - ia) / (pc - ia + s) : 0.0;
            pe[i] = (1 - ratio) * (q - qPrev) + ratio * p[i];
            qPrev = q;
        }
        gSink = pe.back();
    });
    report("SCS curve number loss", ours, plain, kYear);
}

} // namespace

int main() {
    std::printf("one year of 5-minute ordinates (%d), best of 7 runs\n", kYear);
    const std::vector<double> in = inflowYear();
    const std::vector<double> p = rainYear();
    benchMuskingum(in);
    benchPuls(in);
    benchLosses(p);
    return 0;
}
