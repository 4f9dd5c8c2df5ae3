// Kinematic-wave finite-difference router and its helpers: channel coefficients, grid, series readers.
#include "libHydro/KinematicWave.h"

#include "libHydro/Interpolate.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace hydro {

namespace {

// Message numbers of the channel coefficients and grid (both errors); the router's own follow
// with their texts further down.
enum ChannelMessage : int32_t { kNoRunoff = 13, kBadChannel = 15 };

// kTiny marks a series step treated as a jump, kRiseThreshold and kRiseStart pick rising limbs in
// KWaveFlowGrid, and kCourantFraction scales the grid step. kDryDepth ends the step search on a
// dry channel, kSecantGap guards the secant search, kTimeCheck allows slack in the time check, and
// kVolumeTolerance scales the upstream volume check.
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

// Flow q = alpha y^m, its inverse and its slope dq/dy. Non-positive input gives zero. Example:
// alpha 2, m 1.5 and y 4 give q 16, depth(16) returns 4, and the celerity is 6.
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
    // Node 1 comes from the upstream flow and the last node from the last profile value. Interior
    // node j reads the profile at position 1 + (j - 1)(P - 1)/(N - 1). Example: N 5 and P 3 give
    // positions 1.5, 2 and 2.5. With one profile value or none, the interior flows follow a
    // straight line from the upstream flow to profile[0].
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

// Trapezoidal sum of node depths over spacing dx. Example: y = {0, 1, 2} and dx 10 give 5 + 15 =
// 20.
double nodeStorage(const std::vector<double>& y, double dx)
{
    double sum = 0.0;
    for (size_t j = 1; j < y.size(); ++j)
        sum += 0.5 * (y[j - 1] + y[j]) * dx;
    return sum;
}

// steps[k - 1] is the time from point k - 1 to point k, so steps[0] is the offset of the first
// point.
double timeOfPoint(const KWaveSeries& s, int index)
{
    double t = 0.0;
    for (int k = 1; k <= index && k <= s.count; ++k)
        t += s.steps[k - 1];
    return t;
}

} // namespace

// Compares the first min(length, 4) characters of shape with name. A shape shorter than 3
// characters never matches, so "CIR" matches "CIRC" but "CI" does not.
bool kwaveShapeIs(std::string_view shape, std::string_view name)
{
    const size_t n = std::min<size_t>(shape.size(), 4);
    if (n < 3)
        return false;
    return shape.substr(0, n) == name.substr(0, n);
}

void KWaveAlphaM(const KWaveChannel& channel, KWaveFlowLaw& law, int32_t& messageNumber,
                 TextField message)
{
    const double slope = channel.slope, manningN = channel.manningN;
    const double widthOrDiameter = channel.widthOrDiameter, sideSlope = channel.sideSlope;
    const std::string_view shape = channel.shape;
    double &alpha = law.alpha, &m = law.m;
    const bool circle = kwaveShapeIs(shape, "CIRC");
    // A failed check sets messageNumber and returns with alpha and m untouched. On success
    // messageNumber is not written.
    if (slope <= 0.0) {
        messageNumber = kBadChannel;
        AppendDoubleToString("Channel slope is zero or negative:", slope, "", message);
        return;
    }
    if (manningN <= 0.0) {
        messageNumber = kBadChannel;
        AppendDoubleToString("Manning's n is zero or negative:", manningN, "", message);
        return;
    }
    if (circle && widthOrDiameter <= 0.0) {
        messageNumber = kBadChannel;
        AppendDoubleToString("Channel diameter is zero or negative:", widthOrDiameter, "",
                             message);
        return;
    }
    const double b = widthOrDiameter;
    const double z = sideSlope;
    const double rootS = std::sqrt(slope);
    // Form 2 needs only the side slope z (b ≤ 0), forms 3 and 4 only the width b (z ≤ 0), form 1
    // the diameter, and form 5 both b and z. A circular shape overrides all the others.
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
        // a1 and a2 are the areas (b + z y) y, and p1 and p2 the wetted perimeters b + 2 y √(1 +
        // z²), at y = 0.15 and 1.5.
        const double a1 = (b + 0.15 * z) * 0.15, a2 = (b + 1.5 * z) * 1.5;
        const double p1 = b + 0.15 * side, p2 = b + 1.5 * side;
        const double k1 = std::pow(a1, 1.66667) * std::pow(p1, -0.66667);
        const double k2 = std::pow(a2, 1.66667) * std::pow(p2, -0.66667);
        // m is the slope of log conveyance against log area between the two depths. alpha makes
        // the power law pass exactly through the second point.
        m = (std::log10(k2) - std::log10(k1)) / (std::log10(a2) - std::log10(a1));
        alpha = rootS / manningN * k2 / std::pow(a2, m);
    }
    }
}

// The cursor holds a 1-based point index and that point's time, and the walk resumes from there,
// so query times should not decrease. A step shorter than kTiny is treated as a jump. Example:
// steps {0, 60, 60}, values {0, 2, 5}, a cursor at the start and t 90 stop at point 3 (time 120).
// They return 2 + 3 × 30 / 60 = 3.5 and leave the cursor at {2, 60}.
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
    // Past the end the last value holds, and the cursor rests on the last segment.
    cursor = {s.count - 1, time - s.steps[s.count - 1]};
    return s.values[s.count - 1];
}

// Works like the cumulative reader, but gives 0 past the last point. largest restarts at 0 on
// every call and collects the values of the points walked past, together with the returned value,
// so it gives the peak of the stretch covered by this call.
double KWaveGetInstantValueAtTime(double t, KWaveSeries s, KWaveCursor& cursor, double& largest)
{
    largest = 0.0;
    if (s.count <= 1) {
        // A single point is returned only while t is not past the cursor's time.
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

// clock measures the time since the last point written. Points written inside one step are spaced
// interval apart along that step's straight line. Example: interval 60, steps {0, 90, 30} and
// values {0, 3, 6} write 0, then 2 at 60, then 6 at 120.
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
        // The last clock is rounded to a whole number so that rounding in the summed steps does
        // not lose the final point.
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

// Reads the length, alpha and m from table parameters 1, 9 and 10, and writes the spacing into
// parameter 12. Example: length 1000, c 2 and time step 300 give dt = min(0.333 × 500, 300) =
// 166.5, increments round(1000 / 333) = 3, dx 333.3 and a grid time step of 166.7.
void KWaveFlowGrid(const KWaveFlowGridRequest& request, KWaveGrid& grid, int32_t& messageNumber,
                   TextField message)
{
    const double timeStep = request.timeStep;
    const KWaveSeries& lateral = request.lateral;
    const double lateralEnd = request.lateralEnd;
    const KWaveSeries& upstream = request.upstream;
    const double upstreamVolume = request.upstreamVolume;
    const double* startProfile = request.startProfile;
    const int32_t profilePoints = request.profilePoints;
    const int32_t keepGrid = request.keepGrid;
    double* table = request.table;
    const int32_t component = request.component;
    const double length = kwaveParam(table, component, 1);
    if (length <= 0.0) {
        messageNumber = kBadChannel;
        AppendDoubleToString("Channel length is zero or negative:", length, "", message);
        return;
    }
    const double alpha = kwaveParam(table, component, 9);
    const double m = kwaveParam(table, component, 10);

    double qmax = 0.0, largestRate = 0.0, largestRateTime = 0.0;
    int largestRateIndex = 0;
    // Lateral inflow counts only when it ends after kSmallTime and its end is defined.
    const bool hasLateral = lateralEnd > kSmallTime && !isUndefinedDbl(lateralEnd);
    // The lateral series is cumulative, so the rate is the depth difference over the step times
    // the length.
    auto rateOf = [&](int k) { // lateral rate of step k (2-based), m3/s
        return (lateral.values[k - 1] - lateral.values[k - 2]) * length / lateral.steps[k - 1];
    };
    if (hasLateral) {
        KWaveCursor cursor;
        double time = 0.0, largest = 0.0;
        for (int k = 2; k <= lateral.count; ++k) {
            time += lateral.steps[k - 1];
            // Zero-length steps are skipped, so rateOf never divides by zero here.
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
        // Profile point 1 is not included in this maximum.
        double startFlow = upstream.count > 0 ? upstream.values[0] : 0.0;
        for (int p = 2; p <= profilePoints; ++p)
            startFlow = std::max(startFlow, startProfile[p - 1]);
        qmax += startFlow;
    }
    if (qmax <= 0.0 && upstreamVolume < kSmallTime) {
        messageNumber = kNoRunoff;
        message.assign("Programmer Error in KWaveFlowGrid - No runoff from overland flow planes.");
        return;
    }

    // The large starting values keep an absent rising limb from limiting dt.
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
        // A rise counts only above 20% of qmax. It is measured from the last point before the peak
        // that lies below 5% of the peak, or from point 1, and a sixth of it is used.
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
        // The lateral rate at the upstream peak time is added, so that qmax covers both inflows
        // together.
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
    // Celerity at the depth of qmax: alpha m y^(m-1) with y = (qmax / alpha)^(1/m).
    const double c = qmax > 0.0 ? alpha * m * std::pow(qmax / alpha, (m - 1.0) / m) : 0.0;

    int increments;
    double dt = timeStep;
    if (c > 0.0) {
        dt = std::min(kCourantFraction * length / c, timeStep);
        const double rise = std::min(riseUpstream, riseLateral);
        if (rise > 0.0)
            dt = std::min(dt, rise);
        // keepGrid keeps the spacing of the start profile. Otherwise the count follows one dt of
        // wave travel per increment, capped at 100000.
        increments = keepGrid ? profilePoints - 1
                              : static_cast<int>(std::min(std::llround(length / (dt * c)), 100000LL));
    } else {
        increments = keepGrid ? profilePoints - 1 : 1;
    }
    // Parameter 5 sets a lower bound on the increment count when the grid is not kept.
    if (!keepGrid)
        increments = std::max(increments, static_cast<int>(kwaveParam(table, component, 5)));
    increments = std::max(increments, 1);
    const double dx = length / increments;
    kwaveParam(table, component, 12) = dx;
    grid.nodes = increments + 1;
    grid.timeStep = c > 0.0 ? dx / c : timeStep;
}

// Storage of the first row exactly as the router builds it. Fewer than two nodes, or an alpha that
// is not positive, give 0.
double kwaveStartStorage(int32_t nodes, double upstreamFlow, int32_t profilePoints,
                         const double* startProfile, double alpha, double m, double length)
{
    if (nodes < 2 || !(alpha > 0.0))
        return 0.0;
    std::vector<double> y;
    startNodes(FlowLaw{alpha, m}, nodes, upstreamFlow, profilePoints, startProfile, y);
    return nodeStorage(y, length / (nodes - 1));
}

namespace {

// Message numbers of the router and their texts: 2 to 5 are warnings, 11 and 14 errors.
enum RouterMessage : int32_t {
    kStepUnstable = 2,
    kStepNotConverged = 3,
    kTimeCheckFailed = 4,
    kUpstreamVolumeLost = 5,
    kRouterNoMemory = 11,
    kArraysTooSmall = 14,
};
constexpr const char* kStepUnstableText =
    "Time step calculation failed to converge. Kinematic wave routing may be unstable.";
constexpr const char* kStepNotConvergedText =
    "Estimation procedure for time step size failed to converge.";
constexpr const char* kTimeCheckFailedText =
    "Time check failed in kinematic-wave finite-difference router:";
constexpr const char* kUpstreamVolumeLostText =
    "Kinematic-wave finite-difference router failed to conserve upstream hydrograph volume:";
constexpr const char* kRouterNoMemoryText = "Cannot allocate memory for dynamic arrays.";
constexpr const char* kArraysTooSmallText = "Arrays are too small for kinematic-wave routing.";

// One routing: the request, the rows of node depths and the clocks and cursors of the march.
// Each stage of a time step is a member so that the march reads as the list of its stages.
class FiniteDiffRouter {
public:
    // N_ is at least 2 and P_ at least 1. Lateral inflow is recognised by lateralEnd > 0, which is
    // a looser test than the one in KWaveFlowGrid.
    FiniteDiffRouter(const KWaveRouterRequest& request, KWaveRouterResult& result,
                     int32_t& messageNumber, TextField message)
        : r_(request), result_(result), number_(messageNumber), message_(message),
          law_{request.alpha, request.m}, N_(std::max(request.nodes, 2)),
          P_(std::max(request.profilePoints, 1)), dx_(request.length / (N_ - 1)),
          hasLateral_(request.lateralEnd > 0.0)
    {
    }

    void run();

private:
    bool allocate();
    void start();
    void firstTrialStep();
    double chooseStep(const KWaveCursor& latSaved, const KWaveCursor& upSaved);
    double lateralDepth(double step, const KWaveCursor& latSaved, KWaveCursor& cursor,
                        double& cumulative) const;
    double upstreamAtStepEnd(double step, const KWaveCursor& upSaved);
    void checkUpstreamStretch(double step, const KWaveCursor& upSaved, const KWaveCursor& probe,
                              double upstreamNext);
    void marchRow(double step, double dL, double upstreamNext);
    void recordOutflow(double step);
    void buildProfile(double fraction);

    // References to the caller's request, result and message number. Outflow, steps and the end
    // profile are written straight into the caller's arrays.
    const KWaveRouterRequest& r_;
    KWaveRouterResult& result_;
    int32_t& number_;
    TextField message_;
    const FlowLaw law_;
    const int N_, P_;
    const double dx_;
    const bool hasLateral_;

    std::vector<double> y_, old_; // node depths after and before the current step, m
    double firstUpstream_ = 0.0;  // m3/s
    double tolerance_ = 999999.0; // allowed relative loss of upstream volume in one step
    double ymax_ = 0.0;           // largest depth met, m
    double trial_ = 0.0, trialPrev_ = 0.0, fPrev_ = 0.0; // secant pair of the step search
    // Next outflow index to write. Index 0 holds the outflow of the starting row.
    int written_ = 1;
    bool profileDone_ = false;
    // Counts steps whose search did not settle. The warning is given from the 11th onward.
    int failures_ = 0;
    // Advanced only by committed steps. Each step works from saved copies, so trial reads can
    // restart from the same place.
    KWaveCursor latCursor_, upCursor_;
    double t_ = 0.0;             // s
    double cumulativeNow_ = 0.0; // lateral depth fallen by t, m
    double upstreamNow_ = 0.0;   // m3/s
    double previousStep_ = 0.0;  // s
};

// Stage 0: the work row and the smallest output. False when the routing cannot start.
bool FiniteDiffRouter::allocate()
{
    // Only old_ is sized here; startNodes sizes y_.
    try {
        old_.resize(N_);
    } catch (const std::bad_alloc&) {
        number_ = kRouterNoMemory;
    }
    // The routing needs room for the starting outflow plus at least one step.
    if (number_ != kRouterNoMemory && r_.capacity >= 2)
        return true;
    if (number_ != kRouterNoMemory) {
        number_ = kArraysTooSmall;
        message_.assign(kArraysTooSmallText);
        return false;
    }
    message_.assign(kRouterNoMemoryText);
    // When memory runs out, up to two undefined ordinates are written so that the caller still
    // sees a point count.
    if (r_.capacity >= 1) {
        r_.outflow[0] = kUndefined;
        r_.outSteps[0] = r_.maxStep;
        result_.points = 1;
    }
    if (r_.capacity >= 2) {
        r_.outflow[1] = kUndefined;
        r_.outSteps[1] = r_.maxStep;
        result_.points = 2;
    }
    return false;
}

// Stage 1: the first row of nodes and the tolerance of the upstream volume check.
void FiniteDiffRouter::start()
{
    const KWaveSeries& up = r_.upstream;
    firstUpstream_ = up.count > 0 ? up.values[0] : 0.0;
    startNodes(law_, N_, firstUpstream_, P_, r_.startProfile, y_);
    // The volume check runs only when the upstream series is followed.
    if (r_.followUpstream) {
        double volume = 0.0;
        for (int k = 2; k <= up.count; ++k)
            volume += 0.5 * (up.values[k - 2] + up.values[k - 1]) * up.steps[k - 1];
        tolerance_ = kVolumeTolerance * volume;
    }
    ymax_ = *std::max_element(y_.begin(), y_.end());
}

// Stage 2: the starting pair of the secant search for the step at Courant number one, from
// the first interval with lateral inflow.
void FiniteDiffRouter::firstTrialStep()
{
    // The default pair is maxStep and 2 maxStep with a zero residual. Without lateral inflow this
    // default is used.
    trial_ = r_.maxStep;
    trialPrev_ = 2.0 * r_.maxStep;
    fPrev_ = 0.0;
    if (!hasLateral_)
        return;
    const KWaveSeries& lateral = r_.lateral;
    double time = 0.0;
    for (int k = 1; k <= lateral.count; ++k) {
        time += lateral.steps[k - 1];
        // The first point with a positive cumulative value decides the pair. The depth guess adds
        // the lateral depth fallen by the middle of its step, and the residual is that of the half
        // step. The function returns here even when no pair can be formed.
        if (lateral.values[k - 1] > 0.0) {
            const double step = lateral.steps[k - 1];
            if (step > 0.0) {
                KWaveCursor probe;
                const double c0 = KWaveGetCumulativeValueAtTime(0.0, lateral, probe);
                const double half =
                    KWaveGetCumulativeValueAtTime(time - 0.5 * step, lateral, probe);
                const double cel = law_.celerity(ymax_ + (half - c0));
                if (cel > 0.0) {
                    trial_ = step;
                    trialPrev_ = 0.5 * step;
                    fPrev_ = 0.5 * step - dx_ / cel;
                }
            }
            return;
        }
    }
}

// The lateral depth that falls between t and t + step, m; cursor and cumulative receive the
// read position and the cumulative depth at t + step.
double FiniteDiffRouter::lateralDepth(double step, const KWaveCursor& latSaved,
                                      KWaveCursor& cursor, double& cumulative) const
{
    // Starting from the saved cursor makes repeated trials of the same step read from the same
    // place.
    cursor = latSaved;
    cumulative = KWaveGetCumulativeValueAtTime(t_ + step, r_.lateral, cursor);
    return cumulative - cumulativeNow_;
}

// Stage 3: the step at which the fastest wave crosses one node spacing (secant search).
double FiniteDiffRouter::chooseStep(const KWaveCursor& latSaved, const KWaveCursor& upSaved)
{
    // Secant search on f(trial) = trial - dx / celerity(ymax + lateral depth in trial). Example:
    // trialPrev 100 with fPrev 40, and trial 60 with f 10, give a next trial of 60 - 10 × (-40) /
    // (-30) = 46.67. trial_ carries over, so each search starts from the step accepted before.
    bool accepted = false;
    KWaveCursor scratch;
    double cumulative = cumulativeNow_, dL = 0.0;
    for (int n = 1; n <= kMaxTrials && !accepted; ++n) {
        dL = hasLateral_ ? lateralDepth(trial_, latSaved, scratch, cumulative) : 0.0;
        if (r_.followUpstream) {
            KWaveCursor probe = upSaved;
            double largest;
            // The largest upstream value inside the trial step raises ymax_, so the depth guess
            // covers peaks that arrive during the step.
            KWaveGetInstantValueAtTime(t_ + trial_, r_.upstream, probe, largest);
            ymax_ = std::max(ymax_, law_.depth(largest));
        }
        const double yhat = ymax_ + dL;
        if (yhat <= kDryDepth) {
            trial_ = r_.maxStep;
            accepted = true;
            break;
        }
        const double courantStep = dx_ / law_.celerity(yhat);
        // The search accepts when the trial is within 10 s of the Courant step, keeping the larger
        // of the two. Example: Courant step 50 and trial 55 accept 55.
        if (std::fabs(courantStep - trial_) <= 10.0) {
            trial_ = std::max(trial_, courantStep);
            accepted = true;
            break;
        }
        const double f = trial_ - courantStep;
        double next;
        if (std::fabs(trial_ - trialPrev_) > kSecantGap && std::fabs(f - fPrev_) > kSecantGap) {
            next = trial_ - f * (trial_ - trialPrev_) / (f - fPrev_);
        } else {
            number_ = kStepNotConverged;
            message_.assign(kStepNotConvergedText);
            next = courantStep;
        }
        // A jump below 1 s falls back to the Courant step without replacing the secant pair.
        if (next < 1.0) {
            next = courantStep; // keep the previous pair
        } else {
            trialPrev_ = trial_;
            fPrev_ = f;
        }
        trial_ = next;
    }
    if (!accepted) {
        // After kMaxTrials the previous step, capped at maxStep, is used.
        trial_ = std::min(previousStep_, r_.maxStep);
        if (++failures_ >= 11) {
            number_ = kStepUnstable;
            message_.assign(kStepUnstableText);
        }
    }
    return trial_;
}

// Stage 5a: the time and volume checks of the stretch of upstream series that a step passes.
void FiniteDiffRouter::checkUpstreamStretch(double step, const KWaveCursor& upSaved,
                                            const KWaveCursor& probe, double upstreamNext)
{
    const KWaveSeries& up = r_.upstream;
    // probe.time is the time of the series point at or before the step end. The check fails if
    // that point lies more than kTimeCheck past the end of the step.
    if (probe.time > t_ + step + kTimeCheck) {
        number_ = kTimeCheckFailed;
        AppendDoubleToString(kTimeCheckFailedText, probe.time, "", message_);
        AppendDoubleToString(message_.trimmed(), t_ + step, "", message_);
    }
    // Integrates the series by trapezoids through every point the step passes, then compares that
    // with the single trapezoid that the step itself assumes.
    double seriesVolume = 0.0, time = t_, value = upstreamNow_;
    double pointTime = upSaved.time;
    for (int k = upSaved.index + 1; k <= probe.index && k <= up.count; ++k) {
        pointTime += up.steps[k - 1];
        // Points at or before t_ lie outside the step.
        if (pointTime <= t_)
            continue;
        seriesVolume += 0.5 * (value + up.values[k - 1]) * (pointTime - time);
        time = pointTime;
        value = up.values[k - 1];
    }
    seriesVolume += 0.5 * (value + upstreamNext) * (t_ + step - time);
    const double stepVolume = 0.5 * (upstreamNow_ + upstreamNext) * step;
    if (seriesVolume > 0.0 && std::fabs(seriesVolume - stepVolume) / seriesVolume > tolerance_) {
        number_ = kUpstreamVolumeLost;
        AppendDoubleToString(kUpstreamVolumeLostText, seriesVolume, "", message_);
        AppendDoubleToString(message_.trimmed(), stepVolume, "", message_);
    }
}

// Stage 5: upstream flow at the end of the step, m3/s.
double FiniteDiffRouter::upstreamAtStepEnd(double step, const KWaveCursor& upSaved)
{
    // Without following the upstream series, the first upstream flow holds for the whole routing.
    if (!r_.followUpstream)
        return firstUpstream_;
    KWaveCursor probe = upSaved;
    double largest;
    const double upstreamNext =
        KWaveGetInstantValueAtTime(t_ + step, r_.upstream, probe, largest);
    // The check runs only when the step has passed at least one series point.
    if (probe.index > upSaved.index)
        checkUpstreamStretch(step, upSaved, probe, upstreamNext);
    // The upstream cursor is committed here. The probes made in chooseStep leave it unchanged.
    upCursor_ = probe;
    ymax_ = std::max(ymax_, law_.depth(largest));
    return upstreamNext;
}

// Stage 6: the new row: node 1 from the upstream flow, the others marching downstream.
void FiniteDiffRouter::marchRow(double step, double dL, double upstreamNext)
{
    const double alpha = r_.alpha, m = r_.m;
    old_ = y_;
    y_[0] = law_.depth(upstreamNext);
    result_.maxCelerity = std::max(result_.maxCelerity, law_.celerity(ymax_ + dL));
    const double ratio = step / dx_;
    for (int j = 1; j < N_; ++j) {
        // Node 1 uses the new upstream depth, and later nodes use the old depth of their upstream
        // neighbour.
        const double ystar = j == 1 ? y_[0] : old_[j - 1];
        // With lateral inflow the Courant number uses the chord slope of the flow law across dL
        // rather than the point celerity.
        const double courant =
            dL > 0.0 ? ratio * alpha * (std::pow(ystar + dL, m) - std::pow(ystar, m)) / dL
                     : ratio * law_.celerity(ystar);
        double next;
        // Below Courant 1 the explicit update moves the old depth by the flow difference. Example:
        // ratio 0.5, q(old) 4, q(ystar) 6, old depth 1 and dL 0.01 give 2.01. At or above Courant
        // 1, the flow is solved from the new depth of the upstream node instead.
        if (courant < 1.0) {
            next = old_[j] - ratio * (law_.flow(old_[j]) - law_.flow(ystar)) + dL;
        } else {
            double q = law_.flow(y_[j - 1]) + (dx_ / step) * (dL - (y_[j - 1] - ystar));
            next = law_.depth(std::max(q, 0.0));
        }
        y_[j] = std::max(next, 0.0);
    }
    ymax_ = *std::max_element(y_.begin(), y_.end());
}

// Stage 7: the outflow of the new row, its volume and the peak.
void FiniteDiffRouter::recordOutflow(double step)
{
    // Flow at the last node. The volume is found by trapezoids with the previous outflow, and the
    // peak time is kept in seconds until run() ends.
    const double q = law_.flow(y_[N_ - 1]);
    r_.outflow[written_] = q;
    result_.volume += 0.5 * (q + r_.outflow[written_ - 1]) * step;
    if (q > result_.peak) {
        result_.peak = q;
        result_.peakTime = t_;
    }
    ++written_;
}

// Stage 8: the end profile, between the rows before and after the step at the given fraction.
void FiniteDiffRouter::buildProfile(double fraction)
{
    // Interpolates flows, not depths, at a 1-based node position.
    auto flowAt = [&](const std::vector<double>& row, double position) {
        const int i = static_cast<int>(std::floor(position));
        if (i >= N_)
            return law_.flow(row[N_ - 1]);
        return law_.flow(row[i - 1]) + (position - i) * (law_.flow(row[i]) - law_.flow(row[i - 1]));
    };
    for (int k = 1; k <= P_; ++k) {
        // Profile point k maps to node position 1 + (k - 1)(N - 1)/(P - 1), with the last point at
        // node N. Example: P 3 and N 5 put point 2 at node 3.
        const double position =
            (P_ == 1 || k == P_) ? N_ : 1.0 + double(k - 1) * (N_ - 1) / (P_ - 1);
        const double before = flowAt(old_, position), after = flowAt(y_, position);
        // fraction blends the rows before and after the step in time.
        r_.endProfile[k - 1] = before + fraction * (after - before);
    }
    profileDone_ = true;
}

void FiniteDiffRouter::run()
{
    result_ = KWaveRouterResult{};
    result_.minStep = 9999999.0;
    if (!allocate())
        return;
    start();
    firstTrialStep();

    // Outflow index 0 is the starting row at time 0.
    r_.outflow[0] = law_.flow(y_[N_ - 1]);
    r_.outSteps[0] = 0.0;
    cumulativeNow_ = hasLateral_ ? KWaveGetCumulativeValueAtTime(0.0, r_.lateral, latCursor_) : 0.0;
    upstreamNow_ = firstUpstream_;
    if (r_.followUpstream) {
        double largest;
        upstreamNow_ = KWaveGetInstantValueAtTime(0.0, r_.upstream, upCursor_, largest);
    }
    previousStep_ = r_.maxStep;
    old_ = y_;

    while (t_ < r_.endTime) {
        // Both cursors are saved so that each trial of this step reads from the same start.
        const KWaveCursor latSaved = latCursor_, upSaved = upCursor_;
        double step = chooseStep(latSaved, upSaved);
        // Stage 4: the returned profile is taken exactly at its time.
        if (!profileDone_ && t_ < r_.profileTime && t_ + step > r_.profileTime)
            step = r_.profileTime - t_;
        double cumulative = cumulativeNow_, dL = 0.0;
        if (hasLateral_)
            dL = lateralDepth(step, latSaved, latCursor_, cumulative);
        const double upstreamNext = upstreamAtStepEnd(step, upSaved);

        // The capacity is checked before anything is written for this step, and breaking leaves t_
        // at its last completed time.
        if (written_ + 1 > r_.capacity) {
            number_ = kArraysTooSmall;
            message_.assign(kArraysTooSmallText);
            break;
        }
        t_ += step;
        r_.outSteps[written_] = step;
        result_.minStep = std::min(result_.minStep, step);
        marchRow(step, dL, upstreamNext);
        recordOutflow(step);
        if (!profileDone_ && t_ >= r_.profileTime)
            buildProfile((r_.profileTime - (t_ - step)) / step);

        // The values at the end of the step become the start of the next one.
        cumulativeNow_ = cumulative;
        upstreamNow_ = upstreamNext;
        previousStep_ = step;
    }
    // When the profile time is never reached, the last row is used. old_ is made equal to y_, so
    // the fraction has no effect.
    if (!profileDone_) {
        old_ = y_;
        buildProfile(1.0);
    }
    result_.points = written_;
    // The peak time is converted from seconds to minutes.
    result_.peakTime /= 60.0;
    result_.endStorage = nodeStorage(y_, dx_);
}

} // namespace

void KWaveFiniteDiffRouter(const KWaveRouterRequest& request, KWaveRouterResult& result,
                           int32_t& messageNumber, TextField message)
{
    // A fresh router serves each call; all its state lives for this one routing.
    FiniteDiffRouter(request, result, messageNumber, message).run();
}

} // namespace hydro
