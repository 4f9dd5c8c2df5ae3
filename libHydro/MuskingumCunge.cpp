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

// Message numbers of the routing and their texts; 1 is a warning, the others are errors.
// The reference section's own warning passes through with its number.
enum CungeMessage : int32_t {
    kCungeNotConverged = 1,
    kCungeNoMemory = 11,
    kTooManySteps = 12,
    kBadLength = 13,
    kCungeBadInterval = 14,
};
constexpr const char *kCungeNotConvergedText =
    "Muskingum-Cunge routing solution failed to converge for one or more periods.";
constexpr const char *kCungeNoMemoryText = "Cannot allocate memory for dynamic arrays";
constexpr const char* kTooManyStepsText = "Muskingum-Cunge routing needs too many time steps:";
constexpr const char* kTooManyStepsSuffix = "; the limit is 5000000.";
constexpr const char *kBadLengthText = "Reach length is zero or negative:";

bool defined(double v) { return !isUndefinedDbl(v); }

// One call of a depth routine: flow and starting depth in, section properties out.
struct Depth : ChannelDepthResult {
    int32_t code = 0;
};
using DepthRoutine = std::function<void(double flow, double start, Depth& out, TextField msg)>;

struct Reach {
    int32_t routineNumber;
    double slope;               // m/m
    double startDepthReference; // starting depth of the reference and profile calls
    double startDepthGrid;      // first depth estimate of every grid point
    bool profileChainsDepth;    // prism: the profile's first call starts at 1.0
    DepthRoutine depth;
};

// The time and distance steps of the computation grid.
struct Grid {
    double dt0 = 0.0; // input interval, s
    double dt = 0.0;  // computational step, s
    double dx = 0.0;  // distance step, m
    int reaches = 1;  // N: grid points 0..N, N at the outlet
    int steps = 0;    // M: computational steps, the first at the start
};

void failOutputs(const MuskingumCungeRun& run, MuskingumCungeResult& result)
{
    for (int i = 0; i < run.count; ++i)
        run.outflow[i] = kUndefined;
    result.inflowVolume = result.outflowVolume = result.endStorage = kUndefined;
}

// Stage 0: a step of no length would ask for endless arrays; say so instead.
bool argumentsAreUsable(const MuskingumCungeRun& run, RoutineReport& report, TextField message)
{
    if (run.interval <= 0) {
        report.set(kCungeBadInterval, kError);
        AppendIntegerToString(kBadIntervalText, run.interval, "", message);
        return false;
    }
    if (!(run.length > 0.0)) {
        report.set(kBadLength, kError);
        AppendDoubleToString(kBadLengthText, run.length, "", message);
        return false;
    }
    return true;
}

// Stage 1: total inflow, its range and the number of rises give the reference flow.
struct ReferenceFlow {
    double flow = 0.0;
    int rises = 0;
};

ReferenceFlow referenceFlow(const MuskingumCungeRun& run)
{
    auto total = [&](int i) {
        return defined(run.upstream[i]) && defined(run.lateral[i])
                   ? run.upstream[i] + run.lateral[i] * run.length
                   : kUndefined;
    };
    double qmin = total(0), qmax = total(0);
    if (!defined(qmin)) {
        qmin = 1e10;
        qmax = 0.0;
    }
    ReferenceFlow ref;
    for (int i = 1; i < run.count; ++i) {
        const double q = total(i);
        if (!defined(q))
            continue;
        if (q > qmax) {
            qmax = q;
            ++ref.rises;
        }
        if (q < qmin)
            qmin = q;
    }
    ref.flow = qmin + (qmax - qmin) / 2.0;
    return ref;
}

// Stage 2: time and distance steps from the celerity and top width at the reference flow.
Grid planGrid(const Reach& reach, const MuskingumCungeRun& run, const ReferenceFlow& ref,
              double c, double top)
{
    const int P = std::max<int32_t>(run.profilePoints, 1);
    Grid g;
    g.dt0 = 60.0 * run.interval;
    g.dt = std::min(g.dt0, run.length / c);
    const double riseStep = 0.05 * ref.rises * g.dt0;
    if (riseStep > 0.0)
        g.dt = std::min(g.dt, riseStep);
    g.dx = c * g.dt;
    if (top > 0.0) {
        const double reduced = 0.5 * (c * g.dt + ref.flow / (reach.slope * top * c));
        if (reduced < g.dx)
            g.dx = reduced;
    }
    long long reaches = run.useProfileSpacing ? P - 1 : std::llround(run.length / g.dx);
    reaches = std::clamp<long long>(reaches, 1, kMaxReaches);
    g.reaches = static_cast<int>(reaches);
    g.dx = run.length / g.reaches;
    return g;
}

// Stage 3: the number of computation steps, bounded before any array is made.
bool countSteps(const MuskingumCungeRun& run, Grid& g, RoutineReport& report, TextField message)
{
    const double steps = std::floor((run.count - 1) * g.dt0 / g.dt + 1.0);
    if (!(steps <= static_cast<double>(kMaxMuskingumCungeSteps))) {
        report.set(kTooManySteps, kError);
        AppendDoubleToString(kTooManyStepsText, steps, kTooManyStepsSuffix, message);
        return false;
    }
    g.steps = static_cast<int>(steps);
    return true;
}

// Stage 4: the water held by the starting profile, m3.
double startStorageOf(const Reach& reach, const MuskingumCungeRun& run)
{
    const int P = std::max<int32_t>(run.profilePoints, 1);
    Depth d;
    TextField quiet;
    double weighted = 0.0;
    double start = reach.profileChainsDepth ? 1.0 : reach.startDepthReference;
    for (int p = 0; p < P; ++p) {
        reach.depth(run.startProfile[p], start, d, quiet);
        const double w = (p == 0 || p == P - 1) ? 0.5 : 1.0;
        weighted += (P == 1 ? 1.0 : w) * d.area;
        start = d.depth;
    }
    return P == 1 ? weighted * run.length : run.length / (P - 1) * weighted;
}

// Stage 5: the starting profile read at the N + 1 grid points.
std::vector<double> startGrid(const MuskingumCungeRun& run, int N)
{
    const int P = std::max<int32_t>(run.profilePoints, 1);
    std::vector<double> grid(N + 1);
    for (int k = 1; k <= N; ++k) {
        const float position =
            1.0f + static_cast<float>(k - 1) * static_cast<float>(P - 1) / static_cast<float>(N);
        grid[k - 1] = valueAtPosition(run.startProfile, P, position);
    }
    grid[N] = run.startProfile[P - 1];
    return grid;
}

// The march over the grid: the depth estimates of the grid points and what the steps found.
struct March {
    std::vector<double> depthAt; // last depth of each grid point, m
    double lastCelerity = 0.0;   // m/s
    bool warned = false;         // the non-convergence text is written once
};

// What every cell of the march reads and updates.
struct MarchContext {
    const Reach& reach;
    const Grid& g;
    March& march;
    MuskingumCungeResult& result;
    RoutineReport& report;
    TextField message;
};

// The flows around one cell, m3/s: its inflow at the old and new times, its outflow at the
// old time, and the lateral inflow q per metre of reach (m3/s per m).
struct CellFlows {
    double i1, i2, o1, q;
};

// Stage 6: outflow of cell k at the new time from the flows around it; C and D follow the
// flow estimate until two passes agree.
double routeCell(MarchContext& context, int k, const CellFlows& flows)
{
    const Reach& reach = context.reach;
    const Grid& g = context.g;
    March& march = context.march;
    const double i1 = flows.i1, i2 = flows.i2, o1 = flows.o1, q = flows.q;
    TextField quiet;
    double estimate = (i1 + o1 + i2) / 3.0 + q * g.dx;
    double previous = estimate;
    double o2 = 0.0;
    for (int pass = 1;; ++pass) {
        double C = 1.0, D = 1.0;
        if (estimate > kFlowThreshold) {
            Depth d;
            reach.depth(estimate, march.depthAt[k], d, quiet);
            march.depthAt[k] = d.depth;
            march.lastCelerity = d.celerity;
            C = d.celerity * g.dt / g.dx;
            D = estimate / (reach.slope * d.topWidth * d.celerity * g.dx);
        }
        const MuskingumCungeCoefficients cf = muskingumCungeCoefficients(C, D);
        o2 = cf.c1 * i1 + cf.c2 * i2 + cf.c3 * o1 + cf.c4 * q * g.dx;
        if (o2 < 0.0)
            o2 = 0.0;
        context.result.maxCelerity = std::max(context.result.maxCelerity, march.lastCelerity);
        if (std::fabs(previous - o2) <= kFlowThreshold * previous)
            return o2;
        if (pass == kMaxPasses) {
            if (!march.warned) {
                context.message.assign(kCungeNotConvergedText);
                march.warned = true;
            }
            context.report.set(kCungeNotConverged, kWarning);
            return o2;
        }
        estimate = (i1 + o1 + o2 + i2) / 4.0;
        previous = o2;
    }
}

// Stage 7: one time step over the whole grid, from prev to cur.
void routeStep(MarchContext& context, const std::vector<double>& prev, std::vector<double>& cur,
               double upstream, double q)
{
    cur[0] = upstream;
    for (int k = 1; k <= context.g.reaches; ++k) {
        const double i1 = prev[k - 1], i2 = cur[k - 1], o1 = prev[k];
        if (!defined(i1) || !defined(i2) || !defined(o1) || !defined(q)) {
            cur[k] = kUndefined;
            continue;
        }
        cur[k] = routeCell(context, k, {i1, i2, o1, q});
    }
}

// Stage 8: the water held by the last step's grid, m3 per metre of grid step.
double gridStorageSum(const Reach& reach, const std::vector<double>& grid, int N,
                      March& march)
{
    TextField quiet;
    double sum = 0.0;
    for (int k = 1; k <= N; ++k) {
        Depth d;
        reach.depth(grid[k], march.depthAt[k], d, quiet);
        sum += (k == N ? 0.5 : 1.0) * d.area;
    }
    return sum;
}

// Stage 9: volumes by the trapezoid rule, and the peak and its time.
void volumesAndPeak(const MuskingumCungeRun& run, const Grid& g, const std::vector<double>& up,
                    const std::vector<double>& lat, const std::vector<double>& out,
                    MuskingumCungeResult& result)
{
    const int M = g.steps;
    double outSum = 0.0, inSum = 0.0;
    for (int j = 0; j < M && M > 1; ++j) {
        const double w = (j == 0 || j == M - 1) ? 0.5 : 1.0;
        if (defined(out[j]))
            outSum += w * out[j];
        if (defined(up[j]) && defined(lat[j]))
            inSum += w * (up[j] + lat[j] * run.length);
        if (j > 0 && defined(out[j]) && out[j] > result.peak) {
            result.peak = out[j];
            result.peakTime = j * g.dt / 60.0;
        }
    }
    result.inflowVolume = g.dt * inSum;
    result.outflowVolume = g.dt * outSum;
}

// Stage 10: the final profile read at the grid points.
void storeCungeEndProfile(const MuskingumCungeRun &run, const std::vector<double> &grid, int N) {
    const int P = std::max<int32_t>(run.profilePoints, 1);
    for (int p = 2; p < P; ++p)
        run.endProfile[p - 1] =
            valueAtPosition(grid.data(), N + 1, 1.0 + (p - 1) * double(N) / (P - 1));
    run.endProfile[0] = grid[0];
    run.endProfile[P - 1] = grid[N];
}

// The routing proper, from the reference section to the end profile. False (with the outputs
// failed and the report set) when a stage stops it.
bool routeCungeReach(const Reach &reach, const MuskingumCungeRun &run, MuskingumCungeResult &result,
                     RoutineReport &report, int32_t &code, TextField message) {
    const ReferenceFlow ref = referenceFlow(run);
    // The reference section's warning stays as this routine's; its error ends the routing.
    Depth section;
    reach.depth(ref.flow, reach.startDepthReference, section, message);
    if (severityOf(section.code) >= kError) {
        failOutputs(run, result);
        EncodeErrorCode(reach.routineNumber, messageOf(section.code), severityOf(section.code),
                        code);
        return false;
    }
    report.set(messageOf(section.code), severityOf(section.code));
    const double c = section.celerity > 0.0 ? section.celerity : kDefaultCelerity;

    Grid g = planGrid(reach, run, ref, c, section.topWidth);
    result.timeStep = g.dt;
    result.distanceStep = g.dx;
    if (!countSteps(run, g, report, message)) {
        failOutputs(run, result);
        report.encode(reach.routineNumber, code);
        return false;
    }
    const int M = g.steps, N = g.reaches;
    std::vector<double> up(M), lat(M), out(M);
    ChangeTimeInterval(g.dt0, g.dt, run.count, M, run.upstream, up.data());
    ChangeTimeInterval(g.dt0, g.dt, run.count, M, run.lateral, lat.data());
    result.startStorage = startStorageOf(reach, run);

    std::vector<double> prev = startGrid(run, N), cur(N + 1);
    out[0] = prev[N];
    March march{std::vector<double>(N + 1, reach.startDepthGrid), c, false};
    result.maxCelerity = 0.0;
    double endSum = 0.0;
    MarchContext context{reach, g, march, result, report, message};
    for (int j = 1; j < M; ++j) {
        routeStep(context, prev, cur, up[j], lat[j]);
        if (j == M - 1)
            endSum = gridStorageSum(reach, cur, N, march);
        out[j] = cur[N];
        std::swap(prev, cur);
    }
    // After the loop prev holds the last step's grid.
    volumesAndPeak(run, g, up, lat, out, result);
    result.endStorage = M > 1 ? g.dx * endSum : result.startStorage;
    ChangeTimeInterval(g.dt, g.dt0, M, run.count, out.data(), run.outflow);
    storeCungeEndProfile(run, prev, N);
    return true;
}

void routeMuskingumCunge(const Reach& reach, const MuskingumCungeRun& run,
                         MuskingumCungeResult& result, int32_t& code, TextField message)
{
    if (run.count < 1) {
        code = 0;
        return;
    }
    RoutineReport report;
    if (!argumentsAreUsable(run, report, message)) {
        failOutputs(run, result);
        report.encode(reach.routineNumber, code);
        return;
    }
    result.peak = 0.0;
    try {
        if (!routeCungeReach(reach, run, result, report, code, message))
            return;
    } catch (const std::bad_alloc&) {
        report.set(kCungeNoMemory, kError);
        message.assign(kCungeNoMemoryText);
        failOutputs(run, result);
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

void RouteMuskingumCungePrism(const MuskingumCungePrismSection& section,
                              const MuskingumCungeRun& run, MuskingumCungeResult& result,
                              int32_t& code, TextField message)
{
    const bool circle = section.shape.substr(0, 4) == "CIRC";
    const double s = section.slope, nn = section.manningN, w = section.widthOrDiameter,
                 z = section.sideSlope;
    Reach reach{routine::RouteMuskingumCungePrism, s, 2.0, 2.0, true,
                [=](double flow, double start, Depth& d, TextField msg) {
                    if (circle)
                        ChannelDepthCircle({s, nn, w, flow}, d, d.code, msg);
                    else
                        ChannelDepthPrism({s, nn, w, z, flow, start}, d, d.code, msg);
                }};
    routeMuskingumCunge(reach, run, result, code, message);
}

void RouteMuskingumCunge8Point(const MuskingumCungeEightPointSection& section,
                               const MuskingumCungeRun& run, MuskingumCungeResult& result,
                               int32_t& code, TextField message)
{
    const double s = section.slope;
    const EightPointSection points{section.x, section.z, section.n};
    Reach reach{routine::RouteMuskingumCunge8Point, s, 2.0, 1.0, false,
                [=](double flow, double start, Depth& d, TextField msg) {
                    ChannelDepth8Point({s, points, flow, start}, d, d.code, msg);
                }};
    routeMuskingumCunge(reach, run, result, code, message);
}

} // namespace hydro

extern "C" void changetimeinterval_(const double* oldInterval, const double* newInterval,
                                    const int32_t* oldCount, const int32_t* newCount,
                                    const double* in, double* out)
{
    hydro::ChangeTimeInterval(*oldInterval, *newInterval, *oldCount, *newCount, in, out);
}
