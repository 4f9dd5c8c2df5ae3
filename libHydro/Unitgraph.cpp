// Clark, Snyder and SCS unit graphs, the Snyder fit, the size estimate and the time-area curve.
#include "libHydro/Unitgraph.h"

#include "libHydro/Interpolate.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace hydro {

namespace {

// Message numbers of the unit-graph routines. 1 to 9 are warnings, 11 and above errors; each
// routine uses its own few.
enum UnitgraphMessage : int32_t {
    // Values repeat across routines (1, 11 and 12 each name more than one message), so a number
    // only has meaning together with the routine that encoded it.
    kTimeOutsideCurve = 1,      // SynTimeAccumBasinArea
    kBadBasinShape = 12,        // SynTimeAccumBasinArea
    kTcIncreased = 1,           // UnitgraphClark
    kStorageIncreased = 2,      // UnitgraphClark
    kVolumeShort = 9,           // UnitgraphClark, UnitgraphSCS
    kUnitGraphTooLong = 12,     // UnitgraphClark
    kNoTimeAreaTable = 13,      // UnitgraphClark
    kUndefinedOrdinates = 11,   // SnyderParameters
    kBadSnyderCp = 14,          // UnitgraphSnyder
    kNoSnyderConvergence = 6,   // UnitgraphSnyder
    kIntervalTooLong = 4,       // UnitgraphSCS
    kUnitGraphTruncated = 5,    // UnitgraphSCS
    kBadStorageParameter = 12,  // UnitgraphSize
    kUnknownUnitGraphType = 11, // UnitgraphSize
};

// The factor is the single-precision value of 1/60 widened to double, so 60 minutes gives a dt
// close to 1 h but not exactly interval / 60.
double intervalHours(int32_t interval) { return interval * f32(1.0f / 60.0f); }

// The flow that carries 1 mm over the area in one interval.
double unitVolume(double area, double dt) { return area / (f32(3.6f) * dt); }

// Truncation towards zero that saturates instead of overflowing on absurd inputs.
int32_t truncToInt(double v) {
    // The negated test also catches NaN, which compares false with everything: NaN gives 0, and
    // anything from 2147483647 up gives INT32_MAX.
    if (!(v < 2147483647.0))
        return v != v ? 0 : INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// SCS peak time and ordinate count, shared by the builder and the size estimate so that the
// size always holds the whole graph.
double scsPeakTime(double lag, double dt) { return std::max(lag + 0.5 * dt, dt); }
// The dimensionless table ends at t/Tp = 5, so the graph needs 5 tp of time plus two ordinates.
// For example, tp 2.5 h and dt 1 h give trunc(12.5 + 2) = 14.
double scsOrdinates(double tp, double dt) { return std::trunc(5.0 * tp / dt + 2.0); }

// Used on every failure path so the caller always gets a count of 1. The undefined ordinate is
// written only when the array has room for it.
void failOneOrdinate(int32_t arraySize, int32_t& ordinates, double* unitGraph) {
    ordinates = 1;
    if (arraySize >= 1)
        unitGraph[0] = kUndefined;
}

} // namespace

// Only shape 1 is accepted. Its two half-power branches meet at t = 0.5 with area 0.5. For
// example, t = 0.25 gives 1.414214 × 0.125 ≈ 0.177.
void SynTimeAccumBasinArea(const int32_t& shape, const double& t, double& area, int32_t& code,
                           TextField message) {
    RoutineReport report;
    if (shape != 1) {
        report.set(kBadBasinShape, kError);
        AppendIntegerToString("Invalid value for basin shape:", shape, " ", message);
        area = kUndefined;
    } else {
        const double root2 = f32(1.414214f);
        if (t <= 0.0) {
            area = 0.0;
        } else if (t < 0.5) {
            area = root2 * std::pow(t, 1.5);
        } else if (t < 1.0) {
            area = 1.0 - root2 * std::pow(1.0 - t, 1.5);
        } else {
            area = 1.0;
        }
        // Out-of-range times still return the clamped area (0 or 1) and are only warned about, so
        // callers can use the value.
        if (t < 0.0 || t > 1.0) {
            report.set(kTimeOutsideCurve, kWarning);
            message.assign("Time is less than zero, or greater than time of concentration");
        }
    }
    report.encode(routine::SynTimeAccumBasinArea, code);
}

// Turns tc and storage into counts of intervals and raises them to at least one and one-half
// interval. It builds the cumulative translation curve over n steps and differences it into inflow
// increments. It then routes these through a linear reservoir until 99.5 % of the volume has
// passed, and finally rescales to exactly 1 mm.
void UnitgraphClark(const ClarkParameters& clark, const TimeAreaCurve& curve,
                    const UnitGraphTarget& target, int32_t& ordinates, int32_t& code,
                    TextField message) {
    const double tc = clark.tc, storage = clark.storage;
    const int32_t shape = curve.shape, tableSize = curve.tableSize;
    const double* table = curve.table;
    const int32_t interval = target.interval, arraySize = target.arraySize;
    const double area = target.area;
    double* unitGraph = target.unitGraph;
    RoutineReport report;
    const double dt = intervalHours(interval);
    // 1 mm over area km2 is area × 1000 m3. Spread over dt × 3600 s this gives area / (3.6 dt)
    // m3/s; for example, 36 km2 with dt 1 h gives 10. Ordinates of a full graph sum to v.
    const double v = unitVolume(area, dt);
    double tcn = tc / dt;
    double rn = storage / dt;
    // This is the number of translation steps; for example, tc 3.5 h with dt 1 h gives tcn 3.5 and
    // nd 4.
    double nd = std::trunc(tcn + 1.0);
    // A tc of exactly one interval falls a rounding short of one step (dt is the
    // single-precision hour, a little longer than interval / 60): it is one step, not raised.
    const bool oneStep = interval > 0 && tc * 60.0 >= interval * (1.0 - 1e-6);
    // Also taken when tc is NaN, because the negated comparison fails. Both branches give the same
    // tcn and nd; only the warning differs.
    if (!(nd >= 2.0) && oneStep) {
        tcn = 1.0;
        nd = 2.0;
    } else if (!(nd >= 2.0)) {
        tcn = 1.0;
        nd = 2.0;
        report.set(kTcIncreased, kWarning);
        AppendDoubleToString("Time of Concentration increased to one time interval: ", dt, " hr",
                             message);
    }
    // A floor of 0.5 keeps c1 = 1 / (rn + 0.5) at most 1, so c2 is never negative. NaN is raised
    // here too.
    if (!(rn >= 0.5)) {
        rn = 0.5;
        report.set(kStorageIncreased, kWarning);
        AppendDoubleToString("Clark storage parameter increased to 0.5 time interval: ",
                             0.5 * dt, " hr", message);
    }
    // The n + 1 translation increments must each fit in an ordinate of the array.
    if (nd >= arraySize) {
        report.set(kUnitGraphTooLong, kError);
        AppendIntegerToString("Unit hydrograph is longer than available array size:",
                              truncToInt(nd), " ", message);
        // Passing the message's own text as the prefix appends the array size after the length
        // already written.
        AppendIntegerToString(message.view(), arraySize, " ", message);
        failOneOrdinate(arraySize, ordinates, unitGraph);
        report.encode(routine::UnitgraphClark, code);
        return;
    }
    const int32_t n = static_cast<int32_t>(nd);

    // Cumulative translation at (k - 1) / tcn of the time of concentration; C[n] is the
    // whole basin.
    std::vector<double> c(static_cast<size_t>(n) + 1);
    if (shape > 0) {
        for (int32_t k = 1; k <= n; ++k) {
            double fraction = 0.0;
            int32_t inner = 0;
            // The time runs from 0 to (n - 1) / tcn, and that is never above 1 because n - 1 ≤
            // tcn. With tcn 3.5 the times are 0, 0.286, 0.571 and 0.857.
            SynTimeAccumBasinArea(shape, (k - 1) / tcn, fraction, inner, message);
            if (severityOf(inner) >= kError) {
                // Only shape 1 is known: no graph can be built from an undefined curve.
                report.set(messageOf(inner), severityOf(inner));
                failOneOrdinate(arraySize, ordinates, unitGraph);
                report.encode(routine::UnitgraphClark, code);
                return;
            }
            c[static_cast<size_t>(k - 1)] = v * fraction;
        }
    } else {
        // An empty table leaves no curve to interpolate, so this is an error and not a fallback to
        // shape 1.
        if (tableSize < 1) {
            report.set(kNoTimeAreaTable, kError);
            message.assign("Accumulated time vs. basin area was not specified");
            failOneOrdinate(arraySize, ordinates, unitGraph);
            report.encode(routine::UnitgraphClark, code);
            return;
        }
        const double last = table[tableSize - 1];
        for (int32_t k = 1; k <= n; ++k) {
            // p maps step k onto table positions 1 to tableSize. For example, tableSize 5, tcn 3.5
            // and k 3 give p ≈ 3.286, which blends table[2] and table[3] with weights 0.714 and
            // 0.286.
            double p = (k - 1) * (tableSize - 1) / tcn + 1.0;
            int32_t j = truncToInt(p);
            double u;
            if (j < tableSize) {
                double frac = p - j;
                u = (1.0 - frac) * table[j - 1] + frac * table[j];
            } else {
                u = last;
            }
            // Dividing by the last entry makes the table unit-free. A table of one value gives p =
            // 1 for every k, so every step takes the whole area.
            c[static_cast<size_t>(k - 1)] = v * u / last;
        }
    }
    // A non-integer tcn would leave the last sampled fraction below 1, so the whole basin is
    // forced in at step n.
    c[static_cast<size_t>(n)] = v;

    // Translation increments (inc[i - 1] is I(i)), then the linear reservoir.
    std::vector<double> inc(static_cast<size_t>(n) + 1);
    // With shape 1 the area at time 0 is 0, so the first increment is 0. The n + 1 increments
    // always sum to v.
    inc[0] = c[0];
    for (int32_t k = 2; k <= n + 1; ++k)
        inc[static_cast<size_t>(k - 1)] = c[static_cast<size_t>(k - 1)] - c[static_cast<size_t>(k - 2)];
    // Each end-of-interval outflow b mixes the new increment with the previous outflow, and the
    // ordinate is the mean of two successive ends. For example, rn 1.5 gives c1 = c2 = 0.5.
    const double c1 = 1.0 / (rn + 0.5);
    const double c2 = 1.0 - c1;
    double o = inc[0] / rn;
    unitGraph[0] = o;
    double sum = o;
    bool complete = false;
    for (int32_t i = 2; i <= arraySize; ++i) {
        double b = i <= n + 1 ? c1 * inc[static_cast<size_t>(i - 1)] + c2 * o : c2 * o;
        unitGraph[i - 1] = (o + b) / 2.0;
        sum += unitGraph[i - 1];
        // The zero written after the last ordinate is not counted in ordinates. It is written only
        // when the array has room.
        if (sum > f32(0.995f) * v) {
            ordinates = i;
            if (i < arraySize)
                unitGraph[i] = 0.0;
            complete = true;
            break;
        }
        o = b;
    }
    // The array filled before 99.5 % of the volume passed. Only a shortfall below 97 % is
    // reported, but the graph is still rescaled below.
    if (!complete) {
        ordinates = arraySize;
        if (sum / v < f32(0.97f)) {
            report.set(kVolumeShort, kWarning);
            AppendDoubleToString("Unit hydrograph volume is less than 0.97 basin-mm:", sum / v, " ",
                                 message);
        }
    }
    // Rescaling makes the returned ordinates sum to exactly v, which is 1 mm over the basin.
    const double scale = v / sum;
    for (int32_t i = 0; i < ordinates; ++i)
        unitGraph[i] *= scale;
    report.encode(routine::UnitgraphClark, code);
}

// Takes the highest ordinate and refines the peak time tpk (in intervals, with ordinate k at time
// k - 1) from its neighbours. It then derives Cp from the peak flow against v and the lag from
// tpk. A graph needs at least two ordinates, all of them defined.
void SnyderParameters(const int32_t& interval, const double& area, const int32_t& ordinates,
                      const double* unitGraph, double& lagOut, double& peakingOut,
                      int32_t& code, TextField message) {
    RoutineReport report;
    const int32_t count = ordinates;
    bool defined = count > 1;
    for (int32_t i = 0; defined && i < count; ++i)
        defined = !isUndefinedDbl(unitGraph[i]);
    if (!defined) {
        report.set(kUndefinedOrdinates, kError);
        message.assign("Unit hydrograph contains undefined ordinates");
        lagOut = kUndefined;
        peakingOut = kUndefined;
        report.encode(routine::SnyderParameters, code);
        return;
    }
    // Ordinates past the graph's end are the zero that closes a unit graph; they are never
    // read from the array, which may end right after the last ordinate.
    auto u = [&](int32_t i) { return i <= count ? unitGraph[i - 1] : 0.0; };
    // The strict comparison keeps the earliest ordinate when several tie for the peak.
    int32_t k = 1;
    for (int32_t i = 2; i <= count; ++i)
        if (u(i) > u(k))
            k = i;
    const double q = u(k);
    const double d = k - 1;
    double tpk;
    // A peak on the first or second ordinate is refined from ordinates 2 and 3. When the graph has
    // only two ordinates, u(3) reads as 0.
    if (k <= 2) {
        tpk = 1.5 - 0.5 * (u(2) - u(3)) / u(2);
    } else {
        // The peak time shifts up to half an interval towards the higher neighbour. For example, k
        // 4 with neighbours 2 and 4 around 5 gives tpk = 3 + 0.5 - 0.5 × 1 / 3 ≈ 3.333.
        const double a = u(k - 1), h = u(k), b = u(k + 1);
        if (a < b)
            tpk = d + 0.5 - 0.5 * (h - b) / (h - a);
        else if (a > b)
            tpk = d - 0.5 + 0.5 * (h - a) / (h - b);
        else
            tpk = d;
    }
    const double dt = intervalHours(interval);
    // Continuing the example with peak 5, v 10 and dt 1 h: Cp = 2.833 × 5 / 10 ≈ 1.417 and lag =
    // 2.583 × 1.048 ≈ 2.707 h.
    peakingOut = (tpk - 0.5) * q / unitVolume(area, dt);
    lagOut = (tpk - 0.75) * dt * f32(1.048f);
    report.encode(routine::SnyderParameters, code);
}

// Both Clark parameters start at the Snyder lag. Each of up to 30 evaluations builds a Clark graph
// in the caller's array, measures its Snyder lag and Cp, and corrects the parameters until both
// are within 1 % of the targets.
void UnitgraphSnyder(const SnyderCoefficients& snyder, const TimeAreaCurve& curve,
                     const UnitGraphTarget& target, int32_t& ordinates, ClarkParameters& fitted,
                     int32_t& code, TextField message) {
    const int32_t interval = target.interval, arraySize = target.arraySize;
    const double area = target.area;
    double* unitGraph = target.unitGraph;
    RoutineReport report;
    const double cp = snyder.peaking, lag = snyder.lag;
    if (!(cp > 0.0)) {
        report.set(kBadSnyderCp, kError);
        AppendDoubleToString("Snyder Cp is less than or equal to zero:", cp, " ", message);
        failOneOrdinate(arraySize, ordinates, unitGraph);
        report.encode(routine::UnitgraphSnyder, code);
        return;
    }
    const double dt = intervalHours(interval);
    const double low = f32(0.99f), high = f32(1.01f);
    double tc = lag, storage = lag;
    // tc and storage change after each graph is built. These copies hold the parameters of the
    // graph left in the array, which may differ from the last corrected values when the loop runs
    // out.
    double usedTc = tc, usedStorage = storage;
    double lagEst = 0.0, cpEst = 0.0;
    bool converged = false;
    for (int32_t evaluation = 1; evaluation <= 30; ++evaluation) {
        int32_t clarkCode = 0;
        usedTc = tc;
        usedStorage = storage;
        UnitgraphClark({tc, storage}, curve, target, ordinates, clarkCode, message);
        int32_t clarkMessage = 0, clarkSeverity = 0;
        DecodeErrorCode(clarkCode, TextField(), clarkMessage, clarkSeverity);
        // Each Clark result's message and severity are passed to this routine's report, so Clark
        // warnings reach the caller.
        report.set(clarkMessage, clarkSeverity);
        if (clarkSeverity >= kError) {
            converged = true; // the Clark failure is the result
            break;
        }
        int32_t fitCode = 0;
        SnyderParameters(interval, area, ordinates, unitGraph, lagEst, cpEst, fitCode, message);
        converged = true;
        double r = cp / cpEst;
        if (r < low || r > high) {
            // A measured Cp below the target (r > 1) shrinks storage, which sharpens the peak. For
            // example, a target of 0.6 against a measured 0.5 divides storage by 1.2. The floor
            // matches the minimum that UnitgraphClark would impose anyway.
            storage = std::max(storage / r, 0.5 * dt);
            converged = false;
        }
        r = lag / lagEst;
        if (r < low || r > high) {
            // tc is scaled by the lag ratio and held at one interval or more, the same minimum
            // that UnitgraphClark enforces.
            tc = std::max(tc * r, dt);
            converged = false;
        }
        if (converged)
            break;
    }
    if (!converged) {
        report.set(kNoSnyderConvergence, kWarning);
        AppendLineToString("Clark unit hydrograph does not converge to Snyder parameters",
                           "     Estimated Snyder Lag = ", message);
        AppendDoubleToString(message.view(), lagEst, ", Cp = ", message);
        AppendDoubleToString(message.view(), cpEst, " ", message);
    }
    // The parameters of the Clark graph that is returned.
    fitted.tc = usedTc;
    fitted.storage = usedStorage;
    report.encode(routine::UnitgraphSnyder, code);
}

// Peak time tp is lag + dt / 2, but at least dt, and peak flow is 0.208333 × area / tp. Ordinates
// sample the dimensionless table at steps of dt / tp and are then rescaled to 1 mm. For example,
// lag 2 h with dt 1 h gives tp 2.5 and 14 ordinates.
void UnitgraphSCS(const double& lag, const UnitGraphTarget& target, int32_t& ordinates,
                  int32_t& code, TextField message) {
    const int32_t interval = target.interval, arraySize = target.arraySize;
    const double area = target.area;
    double* unitGraph = target.unitGraph;
    // The SCS dimensionless unit hydrograph: t/Tp against q/qp.
    static const double kT[33] = {
        0.0,       f32(0.1f), f32(0.2f), f32(0.3f), f32(0.4f), f32(0.5f), f32(0.6f),
        f32(0.7f), f32(0.8f), f32(0.9f), 1.0,       f32(1.1f), f32(1.2f), f32(1.3f),
        f32(1.4f), 1.5,       f32(1.6f), f32(1.7f), f32(1.8f), f32(1.9f), 2.0,
        f32(2.2f), f32(2.4f), f32(2.6f), f32(2.8f), 3.0,       f32(3.2f), f32(3.4f),
        f32(3.6f), f32(3.8f), 4.0,       4.5,       5.0};
    static const double kQ[33] = {
        0.0,         f32(0.03f),  f32(0.10f),  f32(0.19f),  f32(0.31f),  f32(0.47f),
        f32(0.66f),  f32(0.82f),  f32(0.93f),  f32(0.99f),  1.0,         f32(0.99f),
        f32(0.93f),  f32(0.86f),  f32(0.78f),  f32(0.68f),  f32(0.56f),  f32(0.46f),
        f32(0.39f),  f32(0.33f),  f32(0.28f),  f32(0.207f), f32(0.147f), f32(0.107f),
        f32(0.077f), f32(0.055f), f32(0.040f), f32(0.029f), f32(0.021f), f32(0.015f),
        f32(0.011f), f32(0.005f), 0.0};
    RoutineReport report;
    const double dt = intervalHours(interval);
    if (f32(0.29f) * lag < dt) {
        report.set(kIntervalTooLong, kWarning);
        message.assign("Control specifications time interval is greater than 0.29 * subbasin "
                       "lag; reduce time interval");
    }
    const double tp = scsPeakTime(lag, dt);
    const double qp = f32(0.208333f) * area / tp;
    const double nd = scsOrdinates(tp, dt);
    int32_t n;
    // A truncated graph is still scaled to the full 1 mm below, which raises its remaining
    // ordinates.
    if (arraySize < nd) {
        report.set(kUnitGraphTruncated, kWarning);
        AppendIntegerToString("Unitgraph truncated from", truncToInt(nd), " ordinates to", message);
        AppendIntegerToString(message.view(), arraySize, " ordinates.", message);
        n = arraySize;
    } else {
        n = static_cast<int32_t>(nd);
    }
    ordinates = n;
    double sum = 0.0;
    const int32_t pairs = 33, one = 1;
    for (int32_t i = 1; i <= n; ++i) {
        // Capping at 5 reads the table's closing zero. With 14 ordinates and tp 2.5, the last one
        // falls at 5.2 and is set to 0.
        double x = std::min((i - 1) * dt / tp, 5.0), y = 0.0;
        int32_t inner = 0;
        InterpolateLinear({pairs, kT, kQ}, one, &x, &y, inner, message);
        unitGraph[i - 1] = qp * y;
        sum += unitGraph[i - 1];
    }
    const double v = unitVolume(area, dt);
    if (sum / v < f32(0.97f)) {
        report.set(kVolumeShort, kWarning);
        AppendDoubleToString("Unit hydrograph volume is less than 0.97 basin-mm:", sum / v, " ",
                             message);
    }
    const double scale = v / sum;
    for (int32_t i = 0; i < n; ++i)
        unitGraph[i] *= scale;
    report.encode(routine::UnitgraphSCS, code);
}

// Trailing blanks are stripped and the names match case-sensitively. Each estimate is truncated to
// a whole count of ordinates.
void UnitgraphSize(const int32_t& interval, std::string_view type, const double& p1,
                   const double& p2, int32_t& size, int32_t& code, TextField message) {
    RoutineReport report;
    const double dt = intervalHours(interval);
    const std::string name = plat::text::stripTrailing(type, ' ');
    double estimate = 0.0;
    if (name == "CLARK") {
        if (p2 <= 0.0) {
            report.set(kBadStorageParameter, kError);
            AppendDoubleToString("Invalid unitgraph storage parameter:", p2, " ", message);
        } else {
            // Translation needs tc / dt + 1 steps, and the reservoir tail decays by c2 per
            // interval. For example, tc 3, storage 1.5 and dt 1 give 4 + 7.64 + 2, so size 13. A
            // storage of 0.5 intervals or less makes c2 zero, leaving no tail.
            double m = p1 / dt + 1.0;
            double rn = p2 / dt;
            if (rn <= 0.5)
                rn = 0.5;
            double c2 = 1.0 - 1.0 / (rn + 0.5);
            // Intervals for the reservoir outflow to fall to 0.5 % of its start.
            estimate = c2 <= 0.0 ? m + 2.0 : std::log(f32(0.005f)) / std::log(c2) + m + 2.0;
        }
    } else if (name == "SNYDER") {
        // For example, lag 2, Cp 0.6 and dt 1 give tpk 2.5, g 6.6 and base max(7, 16.5) = 16.5, so
        // size 18.
        double tpk = std::max(p1 + 0.5 * dt, dt);
        double g = std::max(18.0 - 19.0 * p2, 3.25);
        double base = std::max(17.5 - 17.5 * p2, g * tpk);
        estimate = base / dt + 2.0;
    } else if (name == "SCS") {
        // Uses the same helpers as UnitgraphSCS, so the size equals that builder's untruncated
        // ordinate count.
        estimate = scsOrdinates(scsPeakTime(p1, dt), dt);
    } else {
        report.set(kUnknownUnitGraphType, kError);
        std::string text = "Invalid unitgraph type: ";
        // The message shows the type as passed, trailing blanks included.
        text += type;
        message.assign(text);
    }
    // Both messages this routine can set are errors, so any message means no usable size.
    size = report.message != 0 ? kUndefinedInt : truncToInt(estimate);
    report.encode(routine::UnitgraphSize, code);
}

} // namespace hydro

extern "C" {

// Entry point for callers that pass every argument by pointer. The message buffer's length arrives
// as a trailing value after all the pointers.
void unitgraphclark_(const int32_t* interval, const double* tc, const double* storage,
                     const double* area, const int32_t* shape, const int32_t* tableSize,
                     const double* table, const int32_t* arraySize, int32_t* ordinates,
                     double* unitGraph, int32_t* code, char* message, int32_t messageLength) {
    hydro::UnitgraphClark({*tc, *storage}, {*shape, *tableSize, table},
                          {*interval, *area, *arraySize, unitGraph}, *ordinates, *code,
                          hydro::stubField(message, messageLength));
}

void unitgraphsnyder_(const int32_t* interval, const double* snyderLag,
                      const double* peakingCoefficient, const double* area, const int32_t* shape,
                      const int32_t* tableSize, const double* table, const int32_t* arraySize,
                      int32_t* ordinates, double* unitGraph, double* tcOut, double* storageOut,
                      int32_t* code, char* message, int32_t messageLength) {
    // Seeding from the caller's outputs means that when Cp is not above 0 and fitted is left
    // unwritten, tcOut and storageOut are returned unchanged.
    hydro::ClarkParameters fitted{*tcOut, *storageOut};
    hydro::UnitgraphSnyder({*snyderLag, *peakingCoefficient}, {*shape, *tableSize, table},
                           {*interval, *area, *arraySize, unitGraph}, *ordinates, fitted, *code,
                           hydro::stubField(message, messageLength));
    *tcOut = fitted.tc;
    *storageOut = fitted.storage;
}

void unitgraphscs_(const int32_t* interval, const double* lag, const double* area,
                   const int32_t* arraySize, int32_t* ordinates, double* unitGraph,
                   int32_t* code, char* message, int32_t messageLength) {
    hydro::UnitgraphSCS(*lag, {*interval, *area, *arraySize, unitGraph}, *ordinates, *code,
                        hydro::stubField(message, messageLength));
}

void unitgraphsize_(const int32_t* interval, const char* type, const double* p1,
                    const double* p2, int32_t* size, int32_t* code, char* message,
                    int32_t typeLength, int32_t messageLength) {
    // A null or zero-length type becomes an empty text, which UnitgraphSize reports as an invalid
    // type.
    std::string_view typeText(type, type && typeLength > 0 ? static_cast<size_t>(typeLength) : 0);
    hydro::UnitgraphSize(*interval, typeText, *p1, *p2, *size, *code,
                         hydro::stubField(message, messageLength));
}
}
