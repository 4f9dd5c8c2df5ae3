// Kinematic-wave finite-difference router and its helpers: channel coefficients, grid, series readers.
#include "libHydro/KinematicWave.h"

#include "libHydro/Interpolate.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace hydro {

namespace {

const double kTiny = f32(1e-20f);
const double kSmallTime = f32(1e-10f);
const double kRiseThreshold = f32(0.2f);
const double kRiseStart = f32(0.05f);
const double kCourantFraction = f32(0.333f);
const double kDryDepth = f32(1e-8f);
const double kSecantGap = f32(0.001f);
const double kTimeCheck = f32(0.01f);
const double kVolumeTolerance = f32(0.2f);
constexpr int kMaxTrials = 40;

struct FlowLaw {
    double alpha, m;
    double depth(double q) const { return q > 0.0 ? std::pow(q / alpha, 1.0 / m) : 0.0; }
    double flow(double y) const { return y > 0.0 ? alpha * std::pow(y, m) : 0.0; }
    double celerity(double y) const { return y > 0.0 ? alpha * m * std::pow(y, m - 1.0) : 0.0; }
};

// Node values of the router's first row.
void startNodes(const FlowLaw& law, int nodes, double upstreamFlow, int profilePoints,
                const double* profile, std::vector<double>& y)
{
    y.assign(nodes, 0.0);
    y[0] = law.depth(upstreamFlow);
    for (int j = 2; j < nodes; ++j) {
        double q;
        if (profilePoints <= 1)
            q = upstreamFlow + (profile[0] - upstreamFlow) * (j - 1) / (nodes - 1);
        else
            q = valueAtPosition(profile, profilePoints,
                                1.0 + double(j - 1) * (profilePoints - 1) / (nodes - 1));
        y[j - 1] = law.depth(q);
    }
    if (nodes >= 2)
        y[nodes - 1] = law.depth(profile[std::max(profilePoints, 1) - 1]);
}

double nodeStorage(const std::vector<double>& y, double dx)
{
    double sum = 0.0;
    for (size_t j = 1; j < y.size(); ++j)
        sum += 0.5 * (y[j - 1] + y[j]) * dx;
    return sum;
}

double timeOfPoint(const KWaveSeries& s, int index)
{
    double t = 0.0;
    for (int k = 1; k <= index && k <= s.count; ++k)
        t += s.steps[k - 1];
    return t;
}

} // namespace

bool kwaveShapeIs(std::string_view shape, std::string_view name)
{
    const size_t n = std::min<size_t>(shape.size(), 4);
    if (n < 3)
        return false;
    return shape.substr(0, n) == name.substr(0, n);
}

void KWaveAlphaM(const double& slope, const double& manningN, std::string_view shape,
                 const double& widthOrDiameter, const double& sideSlope, double& alpha,
                 double& m, int32_t& messageNumber, TextField message)
{
    const bool circle = kwaveShapeIs(shape, "CIRC");
    if (slope <= 0.0) {
        messageNumber = 15;
        AppendDoubleToString("Channel slope is zero or negative:", slope, "", message);
        return;
    }
    if (manningN <= 0.0) {
        messageNumber = 15;
        AppendDoubleToString("Manning's n is zero or negative:", manningN, "", message);
        return;
    }
    if (circle && widthOrDiameter <= 0.0) {
        messageNumber = 15;
        AppendDoubleToString("Channel diameter is zero or negative:", widthOrDiameter, "",
                             message);
        return;
    }
    const double b = widthOrDiameter;
    const double z = sideSlope;
    const double rootS = std::sqrt(slope);
    int form = 5;
    if (b <= 0.0)
        form = 2;
    else if (z <= 0.0)
        form = 4;
    if (form == 4 && kwaveShapeIs(shape, "DEEP"))
        form = 3;
    if (circle)
        form = 1;
    switch (form) {
    case 1:
        m = 1.25;
        alpha = 0.503 * rootS * std::pow(b, 1.0 / 6.0) / manningN;
        break;
    case 2:
        m = 4.0 / 3.0;
        alpha = 0.63 * rootS / manningN * std::cbrt(z / (1.0 + z * z));
        break;
    case 3:
        m = 4.0 / 3.0;
        alpha = 0.48 * rootS / manningN;
        break;
    case 4:
        m = 5.0 / 3.0;
        alpha = rootS / (manningN * std::pow(b, 2.0 / 3.0));
        break;
    default: {
        // Fitted through the conveyance at two depths, 0.15 m and 1.5 m.
        const double side = 2.0 * std::sqrt(1.0 + z * z);
        const double a1 = (b + 0.15 * z) * 0.15, a2 = (b + 1.5 * z) * 1.5;
        const double p1 = b + 0.15 * side, p2 = b + 1.5 * side;
        const double k1 = std::pow(a1, 1.66667) * std::pow(p1, -0.66667);
        const double k2 = std::pow(a2, 1.66667) * std::pow(p2, -0.66667);
        m = (std::log10(k2) - std::log10(k1)) / (std::log10(a2) - std::log10(a1));
        alpha = rootS / manningN * k2 / std::pow(a2, m);
    }
    }
}

double KWaveGetCumulativeValueAtTime(double t, KWaveSeries s, KWaveCursor& cursor)
{
    if (s.count <= 1)
        return s.count == 1 ? s.values[0] : 0.0;
    double time = cursor.time;
    for (int k = cursor.index + 1; k <= s.count; ++k) {
        const double step = s.steps[k - 1];
        time += step;
        if (time >= t) {
            if (step < kTiny) {
                cursor = {k, time};
                return s.values[k - 1];
            }
            time -= step;
            cursor = {k - 1, time};
            return s.values[k - 2] + (s.values[k - 1] - s.values[k - 2]) * (t - time) / step;
        }
    }
    cursor = {s.count - 1, time - s.steps[s.count - 1]};
    return s.values[s.count - 1];
}

double KWaveGetInstantValueAtTime(double t, KWaveSeries s, KWaveCursor& cursor, double& largest)
{
    largest = 0.0;
    if (s.count <= 1) {
        const double v = (s.count == 1 && t <= cursor.time) ? s.values[0] : 0.0;
        largest = std::max(largest, v);
        return v;
    }
    double time = cursor.time;
    for (int k = cursor.index + 1; k <= s.count; ++k) {
        const double step = s.steps[k - 1];
        time += step;
        if (time >= t) {
            double v;
            if (step < kTiny) {
                cursor = {k, time};
                v = s.values[k - 1];
            } else {
                v = s.values[k - 1] - (s.values[k - 1] - s.values[k - 2]) * (time - t) / step;
                cursor = {k - 1, time - step};
            }
            largest = std::max(largest, v);
            return v;
        }
        largest = std::max(largest, s.values[k - 1]);
    }
    cursor = {s.count - 1, time - s.steps[s.count - 1]};
    return 0.0;
}

void KWaveVariableToConstantInterval(const double& interval, const int32_t& capacity,
                                     KWaveSeries s, double* out)
{
    if (capacity < 1)
        return;
    std::fill(out, out + capacity, 0.0);
    if (s.count < 1)
        return;
    out[0] = s.values[0];
    int written = 1;
    double clock = 0.0;
    for (int k = 2; k <= s.count && written < capacity; ++k) {
        const double before = clock;
        clock += s.steps[k - 1];
        if (k == s.count)
            clock = std::floor(clock + 0.5);
        if (interval > clock)
            continue;
        const int points = static_cast<int>(std::floor(clock / interval));
        const double slope = (s.values[k - 1] - s.values[k - 2]) / s.steps[k - 1];
        double v = s.values[k - 2] + slope * (interval - before);
        for (int p = 0; p < points && written < capacity; ++p) {
            out[written++] = v;
            v += slope * interval;
        }
        clock -= points * interval;
    }
}

void KWaveFlowGrid(const double& timeStep, KWaveSeries lateral, const double& lateralEnd,
                   KWaveSeries upstream, const double& upstreamVolume,
                   const double* startProfile, const int32_t& profilePoints,
                   const int32_t& keepGrid, double* table, const int32_t& component,
                   double& gridTimeStep, int32_t& nodes, int32_t& messageNumber,
                   TextField message)
{
    const double length = kwaveParam(table, component, 1);
    if (length <= 0.0) {
        messageNumber = 15;
        AppendDoubleToString("Channel length is zero or negative:", length, "", message);
        return;
    }
    const double alpha = kwaveParam(table, component, 9);
    const double m = kwaveParam(table, component, 10);

    double qmax = 0.0, largestRate = 0.0, largestRateTime = 0.0;
    int largestRateIndex = 0;
    const bool hasLateral = lateralEnd > kSmallTime && !isUndefinedDbl(lateralEnd);
    auto rateOf = [&](int k) { // lateral rate of step k (2-based), m3/s
        return (lateral.values[k - 1] - lateral.values[k - 2]) * length / lateral.steps[k - 1];
    };
    if (hasLateral) {
        KWaveCursor cursor;
        double time = 0.0, largest = 0.0;
        for (int k = 2; k <= lateral.count; ++k) {
            time += lateral.steps[k - 1];
            if (lateral.steps[k - 1] <= 0.0)
                continue;
            const double up = KWaveGetInstantValueAtTime(time, upstream, cursor, largest);
            const double r = rateOf(k);
            qmax = std::max(qmax, r + up);
            if (r > largestRate) {
                largestRate = r;
                largestRateTime = time;
                largestRateIndex = k;
            }
        }
        double startFlow = upstream.count > 0 ? upstream.values[0] : 0.0;
        for (int p = 2; p <= profilePoints; ++p)
            startFlow = std::max(startFlow, startProfile[p - 1]);
        qmax += startFlow;
    }
    if (qmax <= 0.0 && upstreamVolume < kSmallTime) {
        messageNumber = 13;
        message.assign("Programmer Error in KWaveFlowGrid - No runoff from overland flow planes.");
        return;
    }

    double riseUpstream = 999999.0, riseLateral = 99999.0;
    const double threshold = kRiseThreshold * qmax;
    double upstreamPeak = 0.0;
    if (upstreamVolume > f32(0.01f)) {
        int peakIndex = 1;
        for (int k = 1; k <= upstream.count; ++k) {
            if (upstream.values[k - 1] > upstreamPeak) {
                upstreamPeak = upstream.values[k - 1];
                peakIndex = k;
            }
        }
        const double peakTime = timeOfPoint(upstream, peakIndex);
        if (upstreamPeak > threshold) {
            int start = 1;
            for (int k = peakIndex - 1; k >= 1; --k) {
                if (upstream.values[k - 1] < kRiseStart * upstreamPeak) {
                    start = k;
                    break;
                }
            }
            riseUpstream = (peakTime - timeOfPoint(upstream, start)) / 6.0;
        }
        if (hasLateral && lateralEnd > peakTime && peakTime > 0.0) {
            // The lateral rate of the lateral step that holds the upstream peak.
            double time = 0.0;
            for (int k = 2; k <= lateral.count; ++k) {
                time += lateral.steps[k - 1];
                if (time >= peakTime && lateral.steps[k - 1] > 0.0) {
                    upstreamPeak += rateOf(k);
                    break;
                }
            }
        }
    }
    if (largestRate > threshold && largestRateIndex >= 2) {
        int start = 1;
        for (int k = largestRateIndex - 1; k >= 2; --k) {
            if (lateral.steps[k - 1] > 0.0 && rateOf(k) < kRiseStart * largestRate) {
                start = k;
                break;
            }
        }
        riseLateral = (largestRateTime - timeOfPoint(lateral, start)) / 6.0;
    }
    qmax = std::max(qmax, upstreamPeak);
    const double c = qmax > 0.0 ? alpha * m * std::pow(qmax / alpha, (m - 1.0) / m) : 0.0;

    int increments;
    double dt = timeStep;
    if (c > 0.0) {
        dt = std::min(kCourantFraction * length / c, timeStep);
        const double rise = std::min(riseUpstream, riseLateral);
        if (rise > 0.0)
            dt = std::min(dt, rise);
        increments = keepGrid ? profilePoints - 1
                              : static_cast<int>(std::min(std::llround(length / (dt * c)), 100000LL));
    } else {
        increments = keepGrid ? profilePoints - 1 : 1;
    }
    if (!keepGrid)
        increments = std::max(increments, static_cast<int>(kwaveParam(table, component, 5)));
    increments = std::max(increments, 1);
    const double dx = length / increments;
    kwaveParam(table, component, 12) = dx;
    nodes = increments + 1;
    gridTimeStep = c > 0.0 ? dx / c : timeStep;
}

double kwaveStartStorage(int32_t nodes, double upstreamFlow, int32_t profilePoints,
                         const double* startProfile, double alpha, double m, double length)
{
    if (nodes < 2 || !(alpha > 0.0))
        return 0.0;
    std::vector<double> y;
    startNodes(FlowLaw{alpha, m}, nodes, upstreamFlow, profilePoints, startProfile, y);
    return nodeStorage(y, length / (nodes - 1));
}

void KWaveFiniteDiffRouter(double maxStep, int32_t nodes, double* outflow, double* outSteps,
                           int32_t capacity, KWaveSeries lateral, KWaveSeries upstream,
                           double endTime, double lateralEnd, int32_t followUpstream,
                           double alpha, double m, double length, int32_t profilePoints,
                           const double* startProfile, double* endProfile, double profileTime,
                           KWaveRouterResult& result, int32_t& messageNumber, TextField message)
{
    const FlowLaw law{alpha, m};
    const int N = std::max(nodes, 2);
    const int P = std::max(profilePoints, 1);
    const double dx = length / (N - 1);
    const bool hasLateral = lateralEnd > 0.0;
    result = KWaveRouterResult{};
    result.minStep = 9999999.0;

    std::vector<double> y, old;
    try {
        old.resize(N);
    } catch (const std::bad_alloc&) {
        messageNumber = 11;
    }
    if (messageNumber == 11 || capacity < 2) {
        if (messageNumber != 11) {
            messageNumber = 14;
            message.assign("Arrays are too small for kinematic-wave routing.");
            return;
        }
        message.assign("Cannot allocate memory for dynamic arrays.");
        if (capacity >= 1) {
            outflow[0] = kUndefined;
            outSteps[0] = maxStep;
            result.points = 1;
        }
        if (capacity >= 2) {
            outflow[1] = kUndefined;
            outSteps[1] = maxStep;
            result.points = 2;
        }
        return;
    }

    const double firstUpstream = upstream.count > 0 ? upstream.values[0] : 0.0;
    startNodes(law, N, firstUpstream, P, startProfile, y);

    double tolerance = 999999.0;
    if (followUpstream) {
        double volume = 0.0;
        for (int k = 2; k <= upstream.count; ++k)
            volume += 0.5 * (upstream.values[k - 2] + upstream.values[k - 1]) * upstream.steps[k - 1];
        tolerance = kVolumeTolerance * volume;
    }
    double ymax = *std::max_element(y.begin(), y.end());

    // Starting pair of the secant search for the step at Courant number one.
    double trial = maxStep, trialPrev = 2.0 * maxStep, fPrev = 0.0;
    if (hasLateral) {
        double time = 0.0;
        for (int k = 1; k <= lateral.count; ++k) {
            time += lateral.steps[k - 1];
            if (lateral.values[k - 1] > 0.0) {
                const double step = lateral.steps[k - 1];
                if (step > 0.0) {
                    KWaveCursor probe;
                    const double c0 = KWaveGetCumulativeValueAtTime(0.0, lateral, probe);
                    const double half = KWaveGetCumulativeValueAtTime(time - 0.5 * step, lateral, probe);
                    const double cel = law.celerity(ymax + (half - c0));
                    if (cel > 0.0) {
                        trial = step;
                        trialPrev = 0.5 * step;
                        fPrev = 0.5 * step - dx / cel;
                    }
                }
                break;
            }
        }
    }

    outflow[0] = law.flow(y[N - 1]);
    outSteps[0] = 0.0;
    int written = 1;
    bool profileDone = false;
    int failures = 0;

    auto buildProfile = [&](double fraction) {
        auto flowAt = [&](const std::vector<double>& row, double position) {
            const int i = static_cast<int>(std::floor(position));
            if (i >= N)
                return law.flow(row[N - 1]);
            return law.flow(row[i - 1]) +
                   (position - i) * (law.flow(row[i]) - law.flow(row[i - 1]));
        };
        for (int k = 1; k <= P; ++k) {
            const double position = (P == 1 || k == P) ? N : 1.0 + double(k - 1) * (N - 1) / (P - 1);
            const double before = flowAt(old, position), after = flowAt(y, position);
            endProfile[k - 1] = before + fraction * (after - before);
        }
        profileDone = true;
    };

    KWaveCursor latCursor, upCursor;
    double t = 0.0;
    double cumulativeNow = hasLateral ? KWaveGetCumulativeValueAtTime(0.0, lateral, latCursor) : 0.0;
    double upstreamNow = firstUpstream;
    if (followUpstream) {
        double largest;
        upstreamNow = KWaveGetInstantValueAtTime(0.0, upstream, upCursor, largest);
    }
    double previousStep = maxStep;
    old = y;

    while (t < endTime) {
        const KWaveCursor latSaved = latCursor, upSaved = upCursor;
        auto lateralDepth = [&](double step, KWaveCursor& cursor, double& cumulative) {
            cursor = latSaved;
            cumulative = KWaveGetCumulativeValueAtTime(t + step, lateral, cursor);
            return cumulative - cumulativeNow;
        };

        // 1. The step at which the fastest wave crosses one node spacing.
        bool accepted = false;
        KWaveCursor scratch;
        double cumulative = cumulativeNow, dL = 0.0;
        for (int n = 1; n <= kMaxTrials && !accepted; ++n) {
            dL = hasLateral ? lateralDepth(trial, scratch, cumulative) : 0.0;
            if (followUpstream) {
                KWaveCursor probe = upSaved;
                double largest;
                KWaveGetInstantValueAtTime(t + trial, upstream, probe, largest);
                ymax = std::max(ymax, law.depth(largest));
            }
            const double yhat = ymax + dL;
            if (yhat <= kDryDepth) {
                trial = maxStep;
                accepted = true;
                break;
            }
            const double courantStep = dx / law.celerity(yhat);
            if (std::fabs(courantStep - trial) <= 10.0) {
                trial = std::max(trial, courantStep);
                accepted = true;
                break;
            }
            const double f = trial - courantStep;
            double next;
            if (std::fabs(trial - trialPrev) > kSecantGap && std::fabs(f - fPrev) > kSecantGap) {
                next = trial - f * (trial - trialPrev) / (f - fPrev);
            } else {
                messageNumber = 3;
                message.assign("Estimation procedure for time step size failed to converge.");
                next = courantStep;
            }
            if (next < 1.0) {
                next = courantStep; // keep the previous pair
            } else {
                trialPrev = trial;
                fPrev = f;
            }
            trial = next;
        }
        if (!accepted) {
            trial = std::min(previousStep, maxStep);
            if (++failures >= 11) {
                messageNumber = 2;
                message.assign("Time step calculation failed to converge. Kinematic wave "
                               "routing may be unstable.");
            }
        }
        double step = trial;

        // 2. The returned profile is taken exactly at its time.
        if (!profileDone && t < profileTime && t + step > profileTime)
            step = profileTime - t;
        if (hasLateral) {
            dL = lateralDepth(step, scratch, cumulative);
            latCursor = scratch;
        }

        // 3. Upstream flow at the end of the step, with checks of the stretch passed.
        double upstreamNext = firstUpstream;
        if (followUpstream) {
            KWaveCursor probe = upSaved;
            double largest;
            upstreamNext = KWaveGetInstantValueAtTime(t + step, upstream, probe, largest);
            if (probe.index > upSaved.index) {
                if (probe.time > t + step + kTimeCheck) {
                    messageNumber = 4;
                    AppendDoubleToString("Time check failed in kinematic-wave finite-difference router:",
                                         probe.time, "", message);
                    AppendDoubleToString(message.trimmed(), t + step, "", message);
                }
                double seriesVolume = 0.0, time = t, value = upstreamNow;
                double pointTime = upSaved.time;
                for (int k = upSaved.index + 1; k <= probe.index && k <= upstream.count; ++k) {
                    pointTime += upstream.steps[k - 1];
                    if (pointTime <= t)
                        continue;
                    seriesVolume += 0.5 * (value + upstream.values[k - 1]) * (pointTime - time);
                    time = pointTime;
                    value = upstream.values[k - 1];
                }
                seriesVolume += 0.5 * (value + upstreamNext) * (t + step - time);
                const double stepVolume = 0.5 * (upstreamNow + upstreamNext) * step;
                if (seriesVolume > 0.0 &&
                    std::fabs(seriesVolume - stepVolume) / seriesVolume > tolerance) {
                    messageNumber = 5;
                    AppendDoubleToString("Kinematic-wave finite-difference router failed to "
                                         "conserve upstream hydrograph volume:",
                                         seriesVolume, "", message);
                    AppendDoubleToString(message.trimmed(), stepVolume, "", message);
                }
            }
            upCursor = probe;
            ymax = std::max(ymax, law.depth(largest));
        }

        // 4-5. One more output point.
        if (written + 1 > capacity) {
            messageNumber = 14;
            message.assign("Arrays are too small for kinematic-wave routing.");
            break;
        }
        t += step;
        outSteps[written] = step;
        result.minStep = std::min(result.minStep, step);

        // 6-7. New row: node 1 from the upstream flow, the others marching downstream.
        old = y;
        y[0] = law.depth(upstreamNext);
        result.maxCelerity = std::max(result.maxCelerity, law.celerity(ymax + dL));
        const double ratio = step / dx;
        for (int j = 1; j < N; ++j) {
            const double ystar = j == 1 ? y[0] : old[j - 1];
            const double courant =
                dL > 0.0 ? ratio * alpha * (std::pow(ystar + dL, m) - std::pow(ystar, m)) / dL
                         : ratio * law.celerity(ystar);
            double next;
            if (courant < 1.0) {
                next = old[j] - ratio * (law.flow(old[j]) - law.flow(ystar)) + dL;
            } else {
                double q = law.flow(y[j - 1]) + (dx / step) * (dL - (y[j - 1] - ystar));
                next = law.depth(std::max(q, 0.0));
            }
            y[j] = std::max(next, 0.0);
        }
        ymax = *std::max_element(y.begin(), y.end());

        // 8. Outflow, its volume and peak.
        const double q = law.flow(y[N - 1]);
        outflow[written] = q;
        result.volume += 0.5 * (q + outflow[written - 1]) * step;
        if (q > result.peak) {
            result.peak = q;
            result.peakTime = t;
        }
        ++written;

        // 9. Profile at its time, between the rows before and after this step.
        if (!profileDone && t >= profileTime)
            buildProfile((profileTime - (t - step)) / step);

        cumulativeNow = cumulative;
        upstreamNow = upstreamNext;
        previousStep = step;
    }
    if (!profileDone) {
        old = y;
        buildProfile(1.0);
    }
    result.points = written;
    result.peakTime /= 60.0;
    result.endStorage = nodeStorage(y, dx);
}

} // namespace hydro
