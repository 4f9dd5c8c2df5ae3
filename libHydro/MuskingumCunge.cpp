// Variable-parameter Muskingum-Cunge routing of prismatic, circular and eight-point reaches.
#include "libHydro/MuskingumCunge.h"

#include "libHydro/ChannelDepth.h"
#include "libHydro/Interpolate.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <vector>

namespace hydro {

namespace {

const double kFlowThreshold = f32(0.01f);
const double kDefaultCelerity = f32(0.15f);
constexpr int kMaxPasses = 20;
constexpr int kMaxReaches = 200;

bool defined(double v) { return !isUndefinedDbl(v); }

// One call of a depth routine: flow and starting depth in, section properties out.
struct Depth {
    double depth = 0.0, area = 0.0, top = 0.0, celerity = 0.0;
    int32_t code = 0;
};
using DepthRoutine = std::function<void(double flow, double start, Depth& out, TextField msg)>;

struct Reach {
    int32_t routineNumber;
    double startDepthReference; // starting depth of the reference and profile calls
    double startDepthGrid;      // first depth estimate of every grid point
    bool profileChainsDepth;    // prism: the profile's first call starts at 1.0
    DepthRoutine depth;
};

void routeMuskingumCunge(const Reach& reach, int32_t interval, double length, double slope,
                         int32_t profilePoints, int32_t useProfileSpacing,
                         const double* startProfile, double* endProfile, int32_t count,
                         const double* upstream, const double* lateral, double* outflow,
                         double& timeStep, double& distanceStep, double& peak,
                         double& peakTime, double& maxCelerity, double& startStorage,
                         double& endStorage, double& inflowVolume, double& outflowVolume,
                         int32_t& code, TextField message)
{
    RoutineReport report;
    const int n = count;
    const int P = std::max<int32_t>(profilePoints, 1);
    auto failOutputs = [&]() {
        for (int i = 0; i < n; ++i)
            outflow[i] = kUndefined;
        inflowVolume = outflowVolume = endStorage = kUndefined;
    };
    if (n < 1) {
        code = 0;
        return;
    }
    // A step of no length would ask for endless arrays; say so instead.
    if (interval <= 0 || !(length > 0.0)) {
        if (interval <= 0) {
            report.set(14, kError);
            AppendIntegerToString("Time interval is zero or negative:", interval, "", message);
        } else {
            report.set(13, kError);
            AppendDoubleToString("Reach length is zero or negative:", length, "", message);
        }
        failOutputs();
        report.encode(reach.routineNumber, code);
        return;
    }
    peak = 0.0;

    try {
        // 1. Total inflow, its range and the number of rises give the reference flow.
        auto total = [&](int i) {
            return defined(upstream[i]) && defined(lateral[i]) ? upstream[i] + lateral[i] * length
                                                               : kUndefined;
        };
        double qmin = total(0), qmax = total(0);
        if (!defined(qmin)) {
            qmin = 1e10;
            qmax = 0.0;
        }
        int rises = 0;
        for (int i = 1; i < n; ++i) {
            const double q = total(i);
            if (!defined(q))
                continue;
            if (q > qmax) {
                qmax = q;
                ++rises;
            }
            if (q < qmin)
                qmin = q;
        }
        const double qref = qmin + (qmax - qmin) / 2.0;

        // 2. Section at the reference flow; the call's warning stays as this routine's.
        Depth ref;
        reach.depth(qref, reach.startDepthReference, ref, message);
        if (severityOf(ref.code) >= kError) {
            failOutputs();
            EncodeErrorCode(reach.routineNumber, messageOf(ref.code), severityOf(ref.code), code);
            return;
        }
        report.set(messageOf(ref.code), severityOf(ref.code));
        double c = ref.celerity > 0.0 ? ref.celerity : kDefaultCelerity;
        const double top = ref.top;

        // 3-4. Time and distance steps.
        const double dt0 = 60.0 * interval;
        double dt = std::min(dt0, length / c);
        const double riseStep = 0.05 * rises * dt0;
        if (riseStep > 0.0)
            dt = std::min(dt, riseStep);
        double dx = c * dt;
        if (top > 0.0) {
            const double reduced = 0.5 * (c * dt + qref / (slope * top * c));
            if (reduced < dx)
                dx = reduced;
        }
        long long reaches = useProfileSpacing ? P - 1 : std::llround(length / dx);
        reaches = std::clamp<long long>(reaches, 1, kMaxReaches);
        const int N = static_cast<int>(reaches);
        dx = length / N;
        timeStep = dt;
        distanceStep = dx;

        // 5. Number of computation steps, bounded before any array is made.
        const double steps = std::floor((n - 1) * dt0 / dt + 1.0);
        if (!(steps <= static_cast<double>(kMaxMuskingumCungeSteps))) {
            report.set(12, kError);
            AppendDoubleToString("Muskingum-Cunge routing needs too many time steps:", steps,
                                 "; the limit is 5000000.", message);
            failOutputs();
            report.encode(reach.routineNumber, code);
            return;
        }
        const int M = static_cast<int>(steps);
        std::vector<double> up(M), lat(M), out(M);
        ChangeTimeInterval(dt0, dt, n, M, upstream, up.data());
        ChangeTimeInterval(dt0, dt, n, M, lateral, lat.data());

        // 6. Storage of the starting profile.
        {
            Depth d;
            TextField quiet;
            double weighted = 0.0;
            double start = reach.profileChainsDepth ? 1.0 : reach.startDepthReference;
            for (int p = 0; p < P; ++p) {
                reach.depth(startProfile[p], start, d, quiet);
                const double w = (p == 0 || p == P - 1) ? 0.5 : 1.0;
                weighted += (P == 1 ? 1.0 : w) * d.area;
                start = d.depth;
            }
            startStorage = P == 1 ? weighted * length : length / (P - 1) * weighted;
        }

        // 7. Grid at the first step.
        std::vector<double> prev(N + 1), cur(N + 1), depthAt(N + 1, reach.startDepthGrid);
        for (int k = 1; k <= N; ++k) {
            const float position =
                1.0f + static_cast<float>(k - 1) * static_cast<float>(P - 1) / static_cast<float>(N);
            prev[k - 1] = valueAtPosition(startProfile, P, position);
        }
        prev[N] = startProfile[P - 1];
        out[0] = prev[N];

        double endSum = 0.0;
        double lastCelerity = c;
        maxCelerity = 0.0;
        bool warned = false;
        TextField quiet;
        for (int j = 1; j < M; ++j) {
            cur[0] = up[j];
            const double q = lat[j];
            for (int k = 1; k <= N; ++k) {
                const double i1 = prev[k - 1], i2 = cur[k - 1], o1 = prev[k];
                if (!defined(i1) || !defined(i2) || !defined(o1) || !defined(q)) {
                    cur[k] = kUndefined;
                    continue;
                }
                double estimate = (i1 + o1 + i2) / 3.0 + q * dx;
                double previous = estimate;
                double o2 = 0.0;
                for (int pass = 1;; ++pass) {
                    double C = 1.0, D = 1.0;
                    if (estimate > kFlowThreshold) {
                        Depth d;
                        reach.depth(estimate, depthAt[k], d, quiet);
                        depthAt[k] = d.depth;
                        lastCelerity = d.celerity;
                        C = d.celerity * dt / dx;
                        D = estimate / (slope * d.top * d.celerity * dx);
                    }
                    const MuskingumCungeCoefficients cf = muskingumCungeCoefficients(C, D);
                    o2 = cf.c1 * i1 + cf.c2 * i2 + cf.c3 * o1 + cf.c4 * q * dx;
                    if (o2 < 0.0)
                        o2 = 0.0;
                    maxCelerity = std::max(maxCelerity, lastCelerity);
                    if (std::fabs(previous - o2) <= kFlowThreshold * previous)
                        break;
                    if (pass == kMaxPasses) {
                        if (!warned) {
                            message.assign("Muskingum-Cunge routing solution failed to converge "
                                           "for one or more periods.");
                            warned = true;
                        }
                        report.set(1, kWarning);
                        break;
                    }
                    estimate = (i1 + o1 + o2 + i2) / 4.0;
                    previous = o2;
                }
                cur[k] = o2;
            }
            if (j == M - 1) {
                for (int k = 1; k <= N; ++k) {
                    Depth d;
                    reach.depth(cur[k], depthAt[k], d, quiet);
                    endSum += (k == N ? 0.5 : 1.0) * d.area;
                }
            }
            out[j] = cur[N];
            std::swap(prev, cur);
        }
        // After the loop prev holds the last step's grid.
        const std::vector<double>& last = prev;

        // 9-10. Volumes, peak and its time.
        double outSum = 0.0, inSum = 0.0;
        for (int j = 0; j < M && M > 1; ++j) {
            const double w = (j == 0 || j == M - 1) ? 0.5 : 1.0;
            if (defined(out[j]))
                outSum += w * out[j];
            if (defined(up[j]) && defined(lat[j]))
                inSum += w * (up[j] + lat[j] * length);
            if (j > 0 && defined(out[j]) && out[j] > peak) {
                peak = out[j];
                peakTime = j * dt / 60.0;
            }
        }
        inflowVolume = dt * inSum;
        outflowVolume = dt * outSum;
        endStorage = M > 1 ? dx * endSum : startStorage;

        // 11. Back to the input interval.
        ChangeTimeInterval(dt, dt0, M, n, out.data(), outflow);

        // 12. Final profile read at the grid points.
        const std::vector<double>& grid = last;
        for (int p = 2; p < P; ++p)
            endProfile[p - 1] =
                valueAtPosition(grid.data(), N + 1, 1.0 + (p - 1) * double(N) / (P - 1));
        endProfile[0] = grid[0];
        endProfile[P - 1] = grid[N];
    } catch (const std::bad_alloc&) {
        report.set(11, kError);
        message.assign("Cannot allocate memory for dynamic arrays");
        failOutputs();
    }
    report.encode(reach.routineNumber, code);
}

} // namespace

MuskingumCungeCoefficients muskingumCungeCoefficients(double courant, double reynolds)
{
    const double den = 1.0 + courant + reynolds;
    MuskingumCungeCoefficients c{(1.0 + courant - reynolds) / den,
                                 (courant + reynolds - 1.0) / den,
                                 (1.0 - courant + reynolds) / den, 2.0 * courant / den};
    if (c.c2 < 0.0) {
        c.c1 += 0.5 * c.c2;
        c.c3 += 0.5 * c.c2;
        c.c2 = 0.0;
    }
    return c;
}

void ChangeTimeInterval(const double& oldInterval, const double& newInterval,
                        const int32_t& oldCount, const int32_t& newCount, const double* in,
                        double* out)
{
    if (oldCount < 1 || newCount < 1)
        return;
    out[0] = in[0];
    for (int j = 2; j <= newCount - 1; ++j) {
        const double t = (j - 1) * newInterval;
        const double k = std::floor(t / oldInterval) + 1.0;
        if (k < oldCount) {
            const int i = static_cast<int>(k);
            const double a = in[i - 1], b = in[i];
            out[j - 1] = defined(a) && defined(b)
                             ? a + (t - (i - 1) * oldInterval) * (b - a) / oldInterval
                             : kUndefined;
        } else {
            out[j - 1] = in[oldCount - 1];
        }
    }
    out[newCount - 1] = in[oldCount - 1];
}

void RouteMuskingumCungePrism(const int32_t& interval, const double& length, const double& slope,
                              const double& manningN, std::string_view shape,
                              const double& widthOrDiameter, const double& sideSlope,
                              const int32_t& profilePoints, const int32_t& useProfileSpacing,
                              const double* startProfile, double* endProfile,
                              const int32_t& count, const double* upstream,
                              const double* lateral, double* outflow, double& timeStep,
                              double& distanceStep, double& peak, double& peakTime,
                              double& maxCelerity, double& startStorage, double& endStorage,
                              double& inflowVolume, double& outflowVolume, int32_t& code,
                              TextField message)
{
    const bool circle = shape.substr(0, 4) == "CIRC";
    const double s = slope, nn = manningN, w = widthOrDiameter, z = sideSlope;
    Reach reach{routine::RouteMuskingumCungePrism, 2.0, 2.0, true,
                [=](double flow, double start, Depth& d, TextField msg) {
                    if (circle)
                        ChannelDepthCircle(s, nn, w, flow, d.depth, d.area, d.top, d.celerity,
                                           d.code, msg);
                    else
                        ChannelDepthPrism(s, nn, w, z, flow, start, d.depth, d.area, d.top,
                                          d.celerity, d.code, msg);
                }};
    routeMuskingumCunge(reach, interval, length, slope, profilePoints, useProfileSpacing,
                        startProfile, endProfile, count, upstream, lateral, outflow, timeStep,
                        distanceStep, peak, peakTime, maxCelerity, startStorage, endStorage,
                        inflowVolume, outflowVolume, code, message);
}

void RouteMuskingumCunge8Point(const int32_t& interval, const double& length,
                               const double& slope, const double* x, const double* z,
                               const double* n, const int32_t& profilePoints,
                               const int32_t& useProfileSpacing, const double* startProfile,
                               double* endProfile, const int32_t& count,
                               const double* upstream, const double* lateral, double* outflow,
                               double& timeStep, double& distanceStep, double& peak,
                               double& peakTime, double& maxCelerity, double& startStorage,
                               double& endStorage, double& inflowVolume, double& outflowVolume,
                               int32_t& code, TextField message)
{
    const double s = slope;
    Reach reach{routine::RouteMuskingumCunge8Point, 2.0, 1.0, false,
                [=](double flow, double start, Depth& d, TextField msg) {
                    ChannelDepth8Point(s, x, z, n, flow, start, d.depth, d.area, d.top,
                                       d.celerity, d.code, msg);
                }};
    routeMuskingumCunge(reach, interval, length, slope, profilePoints, useProfileSpacing,
                        startProfile, endProfile, count, upstream, lateral, outflow, timeStep,
                        distanceStep, peak, peakTime, maxCelerity, startStorage, endStorage,
                        inflowVolume, outflowVolume, code, message);
}

} // namespace hydro

extern "C" void changetimeinterval_(const double* oldInterval, const double* newInterval,
                                    const int32_t* oldCount, const int32_t* newCount,
                                    const double* in, double* out)
{
    hydro::ChangeTimeInterval(*oldInterval, *newInterval, *oldCount, *newCount, in, out);
}
