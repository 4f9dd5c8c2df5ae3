// Kinematic-wave routing of a reach: inflow and lateral inflow through a prismatic channel.
#include "libHydro/KinematicWaveReach.h"

#include "libHydro/KinematicWave.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace hydro {

void RouteKinematicWave(const int32_t& interval, const double& length, const double& slope,
                        const double& manningN, std::string_view shape,
                        const double& widthOrDiameter, const double& sideSlope,
                        const int32_t& minIncrements, const int32_t& profilePoints,
                        const int32_t& keepGrid, const double* startProfile, double* endProfile,
                        const int32_t& count, const double* inflow, const double* lateral,
                        double* outflow, double& minStep, double& distanceStep, double& peak,
                        double& peakTime, double& maxCelerity, double& startStorage,
                        double& endStorage, double& inflowVolume, double& outflowVolume,
                        int32_t& code, TextField message)
{
    int32_t number = 0;
    auto finish = [&]() {
        const int32_t severity = number >= 11 ? kError : (number >= 1 ? kWarning : 0);
        EncodeErrorCode(routine::RouteKinematicWave, number, severity, code);
    };
    if (interval <= 0) {
        number = 12;
        AppendIntegerToString("Time interval is zero or negative:", interval, "", message);
        return finish();
    }
    const int n = std::max(count, 0);
    const double dt = 60.0 * interval;
    const double endTime = (n - 1) * dt;
    try {
        // Lateral inflow as a cumulative volume per metre of reach.
        std::vector<double> cumulative(n), steps(n, dt);
        if (n > 0)
            steps[0] = 0.0;
        double lateralEnd = 0.0;
        for (int k = 1; k <= n; ++k) {
            cumulative[k - 1] = k == 1 ? lateral[0]
                                       : cumulative[k - 2] + 0.5 * dt * (lateral[k - 2] + lateral[k - 1]);
            if (cumulative[k - 1] > 0.0)
                lateralEnd = k * dt;
        }
        inflowVolume = 0.0;
        for (int k = 2; k <= n; ++k)
            inflowVolume += 0.5 * (inflow[k - 2] + inflow[k - 1]) * dt;

        if (n < 1 || (cumulative[n - 1] < f32(1e-5f) && inflowVolume < f32(1e-5f))) {
            number = 1;
            message.assign("No flow to route in channel; outflow is zero.");
            std::fill(outflow, outflow + n, 0.0);
            peak = peakTime = startStorage = endStorage = outflowVolume = 0.0;
            return finish();
        }

        // One component of the transform's parameter table holds the channel.
        std::vector<double> table(kKWaveComponents * kKWaveRows, 0.0);
        kwaveParam(table.data(), 1, 1) = length;
        kwaveParam(table.data(), 1, 2) = slope;
        kwaveParam(table.data(), 1, 3) = manningN;
        kwaveParam(table.data(), 1, 5) = minIncrements;
        kwaveParam(table.data(), 1, 6) = widthOrDiameter;
        kwaveParam(table.data(), 1, 7) = sideSlope;
        double alpha = 0.0, m = 0.0;
        KWaveAlphaM(slope, manningN, shape, widthOrDiameter, sideSlope, alpha, m, number, message);
        if (number >= 11)
            return finish();
        kwaveParam(table.data(), 1, 9) = alpha;
        kwaveParam(table.data(), 1, 10) = m;

        const KWaveSeries lateralSeries{cumulative.data(), steps.data(), n};
        const KWaveSeries upstream{inflow, steps.data(), n};
        double gridStep = dt;
        int32_t nodes = 0;
        KWaveFlowGrid(dt, lateralSeries, lateralEnd, upstream, inflowVolume, startProfile,
                      profilePoints, keepGrid, table.data(), 1, gridStep, nodes, number, message);
        if (number >= 11)
            return finish();

        const int capacity = static_cast<int>(
            std::max(std::floor(n * dt / gridStep + 1.5), std::floor(5.0 * n / 2.0)));
        std::vector<double> routed(capacity), routedSteps(capacity);
        startStorage = kwaveStartStorage(nodes, inflow[0], profilePoints, startProfile, alpha, m,
                                         length);

        KWaveRouterResult result;
        KWaveFiniteDiffRouter({.maxStep = dt,
                               .nodes = nodes,
                               .outflow = routed.data(),
                               .outSteps = routedSteps.data(),
                               .capacity = capacity,
                               .lateral = lateralSeries,
                               .upstream = upstream,
                               .endTime = endTime,
                               .lateralEnd = lateralEnd,
                               .followUpstream = 1,
                               .alpha = alpha,
                               .m = m,
                               .length = length,
                               .profilePoints = profilePoints,
                               .startProfile = startProfile,
                               .endProfile = endProfile,
                               .profileTime = endTime},
                              result, number, message);
        if (number >= 11)
            return finish();
        kwaveParam(table.data(), 1, 11) = result.minStep / 60.0;
        minStep = result.minStep;
        distanceStep = kwaveParam(table.data(), 1, 12);
        peak = result.peak;
        peakTime = result.peakTime;
        maxCelerity = result.maxCelerity;
        endStorage = result.endStorage;
        outflowVolume = result.volume;
        KWaveVariableToConstantInterval(dt, n, {routed.data(), routedSteps.data(), result.points},
                                        outflow);
    } catch (const std::bad_alloc&) {
        number = 11;
        message.assign("Cannot allocate memory for dynamic arrays.");
    }
    finish();
}

} // namespace hydro

extern "C" void routekinematicwave_(
    const int32_t* interval, const double* length, const double* slope, const double* manningN,
    const char* shape, const double* widthOrDiameter, const double* sideSlope,
    const int32_t* minIncrements, const int32_t* profilePoints, const int32_t* keepGrid,
    const double* startProfile, double* endProfile, const int32_t* count, const double* inflow,
    const double* lateral, double* outflow, double* minStep, double* distanceStep, double* peak,
    double* peakTime, double* maxCelerity, double* startStorage, double* endStorage,
    double* inflowVolume, double* outflowVolume, int32_t* code, char* message,
    int32_t shapeLength, int32_t messageLength)
{
    // Only the characters the caller gives are read.
    const std::string_view shapeText(shape, shape ? static_cast<size_t>(std::max(shapeLength, 0)) : 0);
    hydro::RouteKinematicWave(*interval, *length, *slope, *manningN, shapeText, *widthOrDiameter,
                              *sideSlope, *minIncrements, *profilePoints, *keepGrid,
                              startProfile, endProfile, *count, inflow, lateral, outflow,
                              *minStep, *distanceStep, *peak, *peakTime, *maxCelerity,
                              *startStorage, *endStorage, *inflowVolume, *outflowVolume, *code,
                              hydro::stubField(message, messageLength));
}
