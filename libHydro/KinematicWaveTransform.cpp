// Kinematic-wave runoff transform: overland flow planes draining into collector and main channels.
#include "libHydro/KinematicWaveTransform.h"

#include "libHydro/KinematicWave.h"
#include "libHydro/KinematicWaveCollector.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace hydro {

namespace {

const double kPlaneM = f32(5.0f / 3.0f);
const double kOnePlane = f32(0.995f);
const double kMillimetre = f32(0.001f);
const double kSameTime = f32(1e-10f);

double profilePoint(const double* profiles, int component, int point)
{
    return profiles[(point - 1) * kKWaveComponents + (component - 1)];
}

std::vector<double> profileOf(const double* profiles, const int32_t* counts, int component)
{
    const int points = std::max(counts[component - 1], 1);
    std::vector<double> p(points);
    for (int k = 1; k <= points; ++k)
        p[k - 1] = profilePoint(profiles, component, k);
    return p;
}

std::vector<double> toTimes(const std::vector<double>& steps)
{
    std::vector<double> t(steps.size());
    double sum = 0.0;
    for (size_t k = 0; k < steps.size(); ++k)
        t[k] = (sum += steps[k]);
    return t;
}

} // namespace

void KWaveRunoffGrid(double timeStep, double* table, int32_t excessCount, const double* excess1,
                     const double* excess2, const int32_t* profileCounts, int32_t keepGrid,
                     const double* startProfiles, int32_t& nodes1, int32_t& nodes2,
                     double& gridStep, int32_t& messageNumber, TextField message)
{
    const double share1 = kwaveParam(table, 1, 4), share2 = kwaveParam(table, 2, 4);
    const bool second = share2 > 0.0;
    auto check = [&](int row, const char* text) {
        const double v1 = kwaveParam(table, 1, row), v2 = kwaveParam(table, 2, row);
        if (v1 <= 0.0 || (second && v2 <= 0.0)) {
            messageNumber = 15;
            AppendDoubleToString(text, v1, "", message);
            AppendDoubleToString(message.trimmed(), v2, "", message);
        }
    };
    check(1, "Length is zero or negative for overland flow plane:");
    check(2, "Slope is zero or negative for overland flow plane:");
    check(3, "Manning's n is zero or negative for overland flow plane:");
    if (messageNumber >= 11)
        return;

    double alpha[2];
    for (int k = 0; k < 2; ++k) {
        const double s = kwaveParam(table, k + 1, 2), n = kwaveParam(table, k + 1, 3);
        alpha[k] = (n > 0.0 && s > 0.0) ? std::sqrt(s) / n : 0.0;
        kwaveParam(table, k + 1, 9) = alpha[k];
        kwaveParam(table, k + 1, 10) = kPlaneM;
    }
    const double m = kPlaneM;
    const bool twoPlanes = second && share1 <= 99.5;

    // Undefined excess on a plane that takes part would spread through every result.
    double peakExcess[2] = {0.0, 0.0};
    for (int k = 0; k < 2; ++k) {
        if (k == 1 && !twoPlanes)
            continue;
        const double* e = k == 0 ? excess1 : excess2;
        for (int i = 0; i < excessCount; ++i) {
            if (isUndefinedDbl(e[i])) {
                messageNumber = 13;
                message.assign("Rainfall excess contains undefined values.");
                return;
            }
            peakExcess[k] = std::max(peakExcess[k], e[i]);
        }
    }
    if (peakExcess[0] + peakExcess[1] <= 0.0) {
        messageNumber = 1;
        message.assign("Rainfall excess is zero.");
    }

    double depth[2], intensity[2];
    for (int k = 0; k < 2; ++k) {
        double q0 = 0.0;
        if (k == 0 || twoPlanes) {
            const std::vector<double> p = profileOf(startProfiles, profileCounts, k + 1);
            q0 = *std::max_element(p.begin(), p.end());
        }
        depth[k] = (alpha[k] > 0.0 ? std::pow(std::max(q0, 0.0) / alpha[k], 1.0 / m) : 0.0) +
                   0.001 * peakExcess[k];
        intensity[k] = depth[k] / timeStep;
    }
    if (intensity[0] + intensity[1] <= 0.0) {
        gridStep = timeStep;
        nodes1 = nodes2 = 2;
        kwaveParam(table, 1, 12) = kwaveParam(table, 1, 1);
        kwaveParam(table, 2, 12) = kwaveParam(table, 2, 1);
        return;
    }

    int32_t* nodes[2] = {&nodes1, &nodes2};
    nodes2 = 2;
    for (int k = 0; k < (twoPlanes ? 2 : 1); ++k) {
        const double length = kwaveParam(table, k + 1, 1);
        const double i = intensity[k];
        long long increments = 1;
        if (i > 0.0) {
            const double tc = std::pow(length * std::pow(i, 1.0 - m) / alpha[k], 1.0 / m);
            const double tau = std::min(f32(0.333f) * tc, timeStep);
            const double h = std::pow(0.5 * length * i, 1.0 / m);
            const double travelled = alpha[k] * (std::pow(h + i * tau, m) - std::pow(h, m)) / i;
            increments = std::min(std::llround(length / travelled), 100000LL);
        }
        if (keepGrid)
            increments = profileCounts[k] - 1;
        else
            increments = std::max<long long>(increments, std::llround(kwaveParam(table, k + 1, 5)));
        increments = std::max<long long>(increments, 1);
        kwaveParam(table, k + 1, 12) = length / increments;
        *nodes[k] = static_cast<int32_t>(increments + 1);
    }

    auto stepOf = [&](int k) {
        const double c = alpha[k] * m * std::pow(depth[k], m - 1.0);
        return c > 0.0 ? kwaveParam(table, k + 1, 12) / c : timeStep;
    };
    gridStep = stepOf(0);
    if (twoPlanes)
        gridStep = std::min(gridStep, stepOf(1));
}

void KWaveMatchTime(const std::vector<double>& flow, const std::vector<double>& times,
                    const std::vector<double>& commonTimes, double volume,
                    std::vector<double>& result)
{
    result.assign(commonTimes.size(), 0.0);
    size_t k = 0;
    for (size_t j = 0; j < commonTimes.size(); ++j) {
        const double t = commonTimes[j];
        if (times.empty() || t > times.back())
            continue;
        while (k + 1 < times.size() && times[k + 1] < t)
            ++k;
        if (k + 1 >= times.size() || t <= times[k]) {
            result[j] = flow[k];
            continue;
        }
        const double span = times[k + 1] - times[k];
        result[j] = span > 0.0 ? flow[k] + (flow[k + 1] - flow[k]) * (t - times[k]) / span
                               : flow[k + 1];
    }
    double matched = 0.0;
    for (size_t j = 1; j < result.size(); ++j)
        matched += 0.5 * (result[j - 1] + result[j]) * (commonTimes[j] - commonTimes[j - 1]);
    const double factor = matched > 0.0 ? volume / matched : 1.0;
    for (double& v : result)
        v *= factor;
}

void KWaveCombineTime(double minStep, int32_t capacity, std::vector<double>& flow1,
                      std::vector<double>& steps1, std::vector<double>& flow2,
                      std::vector<double>& steps2, double volume1, double volume2,
                      int32_t& messageNumber, TextField message)
{
    const std::vector<double> t1 = toTimes(steps1), t2 = toTimes(steps2);
    const double end = std::max(t1.empty() ? 0.0 : t1.back(), t2.empty() ? 0.0 : t2.back());
    std::vector<double> common{0.0};
    bool truncated = false;
    auto add = [&](double t) {
        if (static_cast<int32_t>(common.size()) >= capacity) {
            truncated = true;
            return false;
        }
        common.push_back(t);
        if (end - t <= 0.5 * minStep) {
            common.back() = end;
            return false;
        }
        return true;
    };
    size_t i = 1, j = 1;
    bool open = true;
    while (open && i < t1.size() && j < t2.size()) {
        if (std::fabs(t1[i] - t2[j]) <= kSameTime) {
            open = add(t1[i]);
            ++i;
            ++j;
        } else if (t1[i] < t2[j]) {
            open = add(t1[i++]);
        } else {
            open = add(t2[j++]);
        }
    }
    if (open) {
        const std::vector<double>& rest = i < t1.size() ? t1 : t2;
        size_t k = i < t1.size() ? i : j;
        if (k < rest.size()) {
            for (; open && k < rest.size(); ++k) {
                if (rest[k] - rest[k - 1] < minStep)
                    continue;
                open = add(rest[k]);
            }
            if (!truncated)
                common.back() = rest.back();
        }
    }
    if (truncated) {
        messageNumber = 6;
        AppendLineToString("Programmer Error: Array is too small for combined overland flow "
                           "hydrographs.",
                           "Resulting overland flow hydrograph is truncated.", message);
    }

    std::vector<double> q1, q2;
    KWaveMatchTime(flow1, t1, common, volume1, q1);
    KWaveMatchTime(flow2, t2, common, volume2, q2);

    std::vector<double> steps{0.0};
    for (size_t k = 1; k < common.size(); ++k) {
        const double s = common[k] - common[k - 1];
        if (!(s > 0.0))
            break;
        steps.push_back(s);
    }
    q1.resize(steps.size());
    q2.resize(steps.size());
    flow1 = std::move(q1);
    flow2 = std::move(q2);
    steps1 = steps;
    steps2 = std::move(steps);
}

void KWaveRunoffTransform(const int32_t& interval, const double& area,
                          const int32_t& componentCount, double* table, std::string_view shapes,
                          const int32_t& muskingumCunge, const double* stations,
                          const double* elevations, const double* manningN,
                          const int32_t& excessCount, const double* excess1,
                          const double* excess2, double* weightedExcess,
                          const int32_t& routeUpstream, const double& upstreamArea,
                          double& totalArea, const int32_t* profileCounts,
                          const int32_t& keepGrid, const double* startProfiles,
                          double* endProfiles, const int32_t& count, const double* upstream,
                          double* outflow, double* summary, double* balance, int32_t& code,
                          TextField message)
{
    int32_t number = 0;
    const int N = std::max(count, 0);
    const int ne = std::max(excessCount, 0);
    const int components = std::clamp(componentCount, 2, kKWaveComponents);
    int maxPoints = 1;
    for (int c = 0; c < kKWaveComponents; ++c)
        maxPoints = std::max(maxPoints, profileCounts[c]);

    auto finish = [&]() {
        if (number >= 11) {
            if (N > 0)
                outflow[0] = profilePoint(startProfiles, components, 1);
            for (int k = 1; k < N; ++k)
                outflow[k] = kUndefined;
            for (int k = 0; k < kKWaveComponents * maxPoints; ++k)
                endProfiles[k] = kUndefined;
            if (number == 11)
                message.assign("Cannot allocate memory for dynamic arrays.");
        }
        const int32_t severity = number >= 11 ? kError : (number >= 1 ? kWarning : 0);
        EncodeErrorCode(routine::KWaveRunoffTransform, number, severity, code);
    };

    if (interval <= 0) {
        number = 12;
        AppendIntegerToString("Time interval is zero or negative:", interval, "", message);
        return finish();
    }
    try {
        const double dt = 60.0 * interval;
        const int nStar = std::max(N, ne);
        const double endTime = (N - 1) * dt;
        for (int c = 1; c <= kKWaveComponents; ++c)
            for (int row = 8; row <= 16; ++row)
                kwaveParam(table, c, row) = 0.0;

        // Planes take no upstream inflow: a series of zeros at the interval.
        std::vector<double> zeros(nStar, 0.0), intervalSteps(nStar, dt);
        intervalSteps[0] = 0.0;

        int32_t nodes1 = 2, nodes2 = 2;
        double gridStep = dt;
        KWaveRunoffGrid(dt, table, ne, excess1, excess2, profileCounts, keepGrid, startProfiles,
                        nodes1, nodes2, gridStep, number, message);
        if (number >= 11)
            return finish();

        double f1 = kwaveParam(table, 1, 4) / 100.0, f2 = kwaveParam(table, 2, 4) / 100.0;
        if (f1 > kOnePlane) {
            f1 = 1.0;
            f2 = 0.0;
        }
        const bool twoPlanes = f2 > 0.0;
        const double f[2] = {f1, f2};
        const int32_t planeNodes[2] = {nodes1, nodes2};
        // Width of each plane over the whole subbasin: per-metre results times this are m3.
        double planeWidth[2] = {0.0, 0.0};
        double initialStorage = 0.0, finalStorage = 0.0;
        for (int k = 0; k < (twoPlanes ? 2 : 1); ++k) {
            const double length = kwaveParam(table, k + 1, 1);
            planeWidth[k] = area * 1e6 * f[k] / length;
            const std::vector<double> p = profileOf(startProfiles, profileCounts, k + 1);
            initialStorage += planeWidth[k] *
                              kwaveStartStorage(planeNodes[k], 0.0, static_cast<int32_t>(p.size()),
                                                p.data(), kwaveParam(table, k + 1, 9), kPlaneM,
                                                length);
        }

        const int capacity = static_cast<int>(std::max(
            std::floor(1.5 * nStar * dt / gridStep + 1.5), std::floor(5.0 * nStar / 2.0)));

        KWaveChannels ch;
        ch.timeStep = dt;
        ch.area = area;
        ch.componentCount = components;
        ch.table = table;
        ch.shapes = shapes;
        ch.routeUpstream = routeUpstream;
        ch.upstream = upstream;
        ch.profileCounts = profileCounts;
        ch.keepGrid = keepGrid;
        ch.startProfiles = startProfiles;
        ch.endProfiles = endProfiles;
        ch.count = N;
        ch.outflow = outflow;
        ch.endTime = endTime;
        ch.profileTime = endTime;
        ch.stations = stations;
        ch.elevations = elevations;
        ch.manningN = manningN;

        double totalExcess = 0.0, lastExcessTime = 0.0;
        std::vector<double> combined, combinedSteps;
        double combinedWidth = 1.0; // W: turns the combined per-metre flow into the channel's

        if (number == 1 && initialStorage <= 0.0) {
            // Nothing on the planes: only upstream inflow may still flow.
            std::fill(weightedExcess, weightedExcess + ne, 0.0);
            combined.assign(nStar, 0.0);
            combinedSteps = intervalSteps;
            for (int k = 1; k <= 2; ++k) {
                kwaveParam(table, k, 11) = gridStep / 60.0;
                for (int row = 13; row <= 16; ++row)
                    kwaveParam(table, k, row) = 0.0;
            }
        } else {
            double lastPlane[2] = {0.0, 0.0};
            std::vector<double> cumulative[2] = {std::vector<double>(ne, 0.0),
                                                 std::vector<double>(ne, 0.0)};
            if (ne > 0)
                weightedExcess[0] = f1 * excess1[0] + (twoPlanes ? f2 * excess2[0] : 0.0);
            for (int k = 2; k <= ne; ++k) {
                const double e2 = twoPlanes ? excess2[k - 1] : 0.0;
                weightedExcess[k - 1] = f1 * excess1[k - 1] + f2 * e2;
                totalExcess += weightedExcess[k - 1];
                const double t = (k - 1) * dt;
                if (weightedExcess[k - 1] > 0.0)
                    lastExcessTime = t;
                if (excess1[k - 1] > 0.0)
                    lastPlane[0] = t;
                if (e2 > 0.0)
                    lastPlane[1] = t;
                cumulative[0][k - 1] = cumulative[0][k - 2] + kMillimetre * excess1[k - 1];
                cumulative[1][k - 1] = cumulative[1][k - 2] + kMillimetre * e2;
            }

            std::vector<double> q[2], s[2];
            double volume[2] = {0.0, 0.0};
            for (int k = 0; k < (twoPlanes ? 2 : 1); ++k) {
                const int c = k + 1;
                const double length = kwaveParam(table, c, 1);
                std::vector<double> p = profileOf(startProfiles, profileCounts, c);
                std::vector<double> endProfile(p.size());
                q[k].assign(capacity, 0.0);
                s[k].assign(capacity, 0.0);
                KWaveRouterResult r;
                KWaveFiniteDiffRouter({.maxStep = dt,
                                       .nodes = planeNodes[k],
                                       .outflow = q[k].data(),
                                       .outSteps = s[k].data(),
                                       .capacity = capacity,
                                       .lateral = {cumulative[k].data(), intervalSteps.data(), ne},
                                       .upstream = {zeros.data(), intervalSteps.data(), nStar},
                                       .endTime = endTime,
                                       .lateralEnd = lastPlane[k],
                                       .followUpstream = 0,
                                       .alpha = kwaveParam(table, c, 9),
                                       .m = kPlaneM,
                                       .length = length,
                                       .profilePoints = static_cast<int32_t>(p.size()),
                                       .startProfile = p.data(),
                                       .endProfile = endProfile.data(),
                                       .profileTime = endTime},
                                      r, number, message);
                if (number >= 11)
                    return finish();
                for (size_t i = 1; i <= endProfile.size(); ++i)
                    endProfiles[(i - 1) * kKWaveComponents + (c - 1)] = endProfile[i - 1];
                q[k].resize(r.points);
                s[k].resize(r.points);
                volume[k] = r.volume;
                const double w = area * 1e6 * kwaveParam(table, c, 4) / (100.0 * length);
                kwaveParam(table, c, 8) = q[k].back();
                kwaveParam(table, c, 11) = r.minStep / 60.0;
                kwaveParam(table, c, 16) = r.maxCelerity;
                kwaveParam(table, c, 15) = 1000.0 * r.volume / length;
                kwaveParam(table, c, 13) = w * r.peak;
                kwaveParam(table, c, 14) = r.peakTime;
                finalStorage += planeWidth[k] * r.endStorage;
            }

            // Both planes into one lateral inflow for the first channel.
            double a1 = components >= 3 ? kwaveParam(table, 3, 4) : 0.0;
            if (a1 <= 0.0 || components <= 3)
                a1 = area;
            a1 *= 1e6;
            const double v1 = a1 * f1 / kwaveParam(table, 1, 1);
            if (twoPlanes) {
                const double v2 = (a1 - a1 * f1) / kwaveParam(table, 2, 1);
                combinedWidth = f1 * v1 + f2 * v2;
                const double minStep =
                    std::min(kwaveParam(table, 1, 11), kwaveParam(table, 2, 11)) * 60.0;
                KWaveCombineTime(minStep, capacity, q[0], s[0], q[1], s[1], volume[0], volume[1],
                                 number, message);
                combined.assign(q[0].size(), 0.0);
                for (size_t k = 0; k < combined.size(); ++k)
                    combined[k] = q[0][k] * v1 / combinedWidth + q[1][k] * v2 / combinedWidth;
                combinedSteps = s[0];
            } else {
                combinedWidth = v1;
                combined = q[0];
                combinedSteps = s[0];
            }
        }

        double outflowVolume = 0.0;
        if (components >= 3) {
            for (int c = 3; c <= components; ++c) {
                if (kwaveParam(table, c, 1) <= 0.0) {
                    number = 15;
                    AppendDoubleToString("Channel length is zero or negative:",
                                         kwaveParam(table, c, 1), "", message);
                    return finish();
                }
            }
            const double firstLength = kwaveParam(table, 3, 1);
            const double scale = combinedWidth / firstLength;
            int32_t channelMessage = number;
            if (muskingumCunge) {
                std::vector<double> rate(combined.size());
                for (size_t k = 0; k < rate.size(); ++k)
                    rate[k] = combined[k] * scale;
                KWaveCollectorRouteMCunge(
                    ch, {rate.data(), combinedSteps.data(), static_cast<int32_t>(rate.size())},
                    channelMessage, message);
            } else {
                std::vector<double> lateral(combined.size(), 0.0);
                for (size_t k = 1; k < lateral.size(); ++k)
                    lateral[k] = lateral[k - 1] +
                                 0.5 * (combined[k - 1] + combined[k]) * combinedSteps[k] * scale;
                KWaveCollectorRouteKWave(ch, lastExcessTime, lateral, combinedSteps,
                                         channelMessage, message);
            }
            number = channelMessage;
            if (number >= 11)
                return finish();
            initialStorage += ch.initialStorage;
            finalStorage += ch.finalStorage;
        } else {
            // Planes only: they drain the subbasin directly; W times the combined flow is m3/s.
            std::vector<double> flow(combined.size());
            for (size_t k = 0; k < flow.size(); ++k)
                flow[k] = combined[k] * combinedWidth;
            KWaveVariableToConstantInterval(dt, N, {flow.data(), combinedSteps.data(),
                                                    static_cast<int32_t>(flow.size())},
                                            outflow);
            for (size_t k = 1; k < flow.size(); ++k)
                outflowVolume += 0.5 * (flow[k - 1] + flow[k]) * combinedSteps[k];
        }

        totalArea = routeUpstream ? area + upstreamArea : area;
        if (components >= 3) {
            double& row15 = kwaveParam(table, components, 15);
            row15 = totalArea > 0.0 ? row15 * area / totalArea : kUndefined;
            outflowVolume = isUndefinedDbl(row15) ? kUndefined : row15 * totalArea * 1000.0;
        }

        summary[0] = interval;
        summary[1] = 0.0;
        summary[2] = 0.0;
        double sum = 0.0;
        for (int k = 2; k <= N; ++k) {
            if (outflow[k - 1] > summary[1]) {
                summary[1] = outflow[k - 1];
                summary[2] = (k - 1) * dt / 60.0;
            }
            sum += outflow[k - 2] + outflow[k - 1];
        }
        summary[3] = totalArea > 0.0 ? 500.0 * dt * sum / (totalArea * 1e6) : kUndefined;

        const double excessVolume = area * totalExcess * 1000.0;
        const double inflowVolume = ch.inflowVolume;
        const double storageChange = finalStorage - initialStorage;
        balance[0] = inflowVolume;
        balance[1] = excessVolume;
        balance[2] = outflowVolume;
        balance[3] = storageChange;
        if (isUndefinedDbl(outflowVolume))
            balance[4] = kUndefined;
        else if (excessVolume + inflowVolume > 0.0)
            balance[4] = 100.0 * (1.0 - (outflowVolume + storageChange) / (excessVolume + inflowVolume));
        else
            balance[4] = 0.0;
    } catch (const std::bad_alloc&) {
        number = 11;
    }
    finish();
}

} // namespace hydro

extern "C" void kwaverunofftransform_(
    const int32_t* interval, const double* area, const int32_t* componentCount, double* table,
    const char* shapes, const int32_t* muskingumCunge, const double* stations,
    const double* elevations, const double* manningN, const int32_t* excessCount,
    const double* excess1, const double* excess2, double* weightedExcess,
    const int32_t* routeUpstream, const double* upstreamArea, double* totalArea,
    const int32_t* profileCounts, const int32_t* keepGrid, const double* startProfiles,
    double* endProfiles, const int32_t* count, const double* upstream, double* outflow,
    double* summary, double* balance, int32_t* code, char* message, int32_t shapesLength,
    int32_t messageLength)
{
    const std::string_view shapeText(shapes, shapes ? static_cast<size_t>(std::max(shapesLength, 0)) : 0);
    hydro::KWaveRunoffTransform(*interval, *area, *componentCount, table, shapeText,
                                *muskingumCunge, stations, elevations, manningN, *excessCount,
                                excess1, excess2, weightedExcess, *routeUpstream, *upstreamArea,
                                *totalArea, profileCounts, *keepGrid, startProfiles, endProfiles,
                                *count, upstream, outflow, summary, balance, *code,
                                hydro::stubField(message, messageLength));
}
