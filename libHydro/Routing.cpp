// Muskingum and Modified Puls routing, reservoir capacity and recession baseflow.
#include "libHydro/Routing.h"

#include "libHydro/Interpolate.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace hydro {

namespace {

// Message numbers of the routing routines: 1 is a warning, the others errors; 11 of the
// reservoir capacity is posted with severity 0, as a note.
enum RoutingMessage : int32_t {
    kMuskingumUnstable = 1,
    kRoutingNoMemory = 11,
    kNegativeReservoirArea = 11,
    kBadTable = 12, // a storage-outflow interpolation failed
    kBadMuskingumParameters = 12,
};

void copyInflow(int32_t count, const double* inflow, double* outflow) {
    if (inflow != outflow && count > 0)
        std::copy(inflow, inflow + count, outflow);
}

void fillUndefined(int32_t count, double* values) {
    for (int32_t i = 0; i < count; ++i)
        values[i] = kUndefined;
}

// One value from a table; a failure is reported and the undefined value comes back.
double tableValue(int32_t tableSize, const double* x, const double* y, double xv,
                  RoutineReport& report, TextField message) {
    double yv = kUndefined;
    int32_t code = 0;
    const int32_t one = 1;
    InterpolateLinear({tableSize, x, y}, one, &xv, &yv, code, message);
    if (code > 0) {
        report.set(kBadTable, kError);
        PrependLineToMessage("Error in Storage-Outflow interpolation.", message.view(), message);
    }
    return yv;
}

// Table lookup for the routing loops. On a strictly increasing table a value inside it is
// found by stepping from the previous segment (the routed values change little from step to
// step) with the arithmetic of InterpolateLinear; anything else goes through
// InterpolateLinear itself, which reports it.
class TableLookup {
public:
    TableLookup(int32_t n, const double* x, const double* y) : n_(n), x_(x), y_(y) {
        increasing_ = n >= 2 && !isUndefinedDbl(x[0]);
        for (int32_t i = 1; increasing_ && i < n; ++i)
            increasing_ = x[i - 1] < x[i];
        if (increasing_) {
            lo_ = x[0];
            hi_ = x[n - 1];
        }
    }

    double operator()(double v, RoutineReport& report, TextField message) {
        if (!inside(v)) [[unlikely]]
            return tableValue(n_, x_, y_, v, report, message);
        return valueInside(v);
    }

    bool steppable() const { return increasing_; }

    // True when valueInside may be used for v.
    bool inside(double v) const { return increasing_ && v >= lo_ && v <= hi_; }

    double valueInside(double v) {
        int32_t k = k_;
        while (k < n_ - 1 && v >= x_[k])
            ++k;
        while (v < x_[k - 1])
            --k;
        k_ = k;
        const double x1 = x_[k - 1], x2 = x_[k], y1 = y_[k - 1], y2 = y_[k];
        // Exact hits give the table value itself; inside, the formula of InterpolateLinear.
        if (v == x1)
            return y1;
        if (v == x2) // only at the table's top
            return y2;
        return y1 + (y2 - y1) * (v - x1) / (x2 - x1);
    }

private:
    int32_t n_;
    const double* x_;
    const double* y_;
    bool increasing_ = false;
    double lo_ = 0.0, hi_ = 0.0;
    int32_t k_ = 1; // segment between x(k) and x(k + 1), 1-based
};

// The storage indication S/dt + O/2 of each row of a storage-outflow table, the storage split
// among shares equal subreaches. False, with message 11, when there is no memory for it.
bool indicationTable(int32_t tableSize, const double* storage, const double* outflowTable,
                     int32_t shares, double seconds, std::vector<double>& indication,
                     RoutineReport& report, TextField message) {
    try {
        indication.resize(static_cast<size_t>(std::max(tableSize, 0)));
    } catch (const std::bad_alloc&) {
        report.set(kRoutingNoMemory, kError);
        message.assign("Cannot allocate memory for dynamic arrays.");
        return false;
    }
    for (int32_t k = 0; k < tableSize; ++k)
        indication[static_cast<size_t>(k)] =
            (shares == 1 ? storage[k] : storage[k] / shares) / seconds + 0.5 * outflowTable[k];
    return true;
}

bool anyUndefined(double a, double b, double c) {
    return isUndefinedDbl(a) || isUndefinedDbl(b) || isUndefinedDbl(c);
}

// Routes steps t, t + 1, ... of a Modified Puls subreach for as long as every outflow lookup
// falls inside the table; returns the first step it could not take (count when it took them
// all), with i1 (the inflow at the start of the step), o (the outflow at the start) and s (the
// storage indication) as they were before that step.
// The loop makes no call: on x86-64 every floating-point register is caller-saved, and a call
// anywhere in the loop, even on a path never taken, made the compiler keep the state in memory,
// so that every step paid a store and a reload on its dependency chain. It is kept out of line
// so that the calls of the caller's loop do not reach it either, and the state comes in three
// separate references because, as one struct, the compiler packed i1 and o into one vector
// register and paid two shuffles a step. Local copies of the state and the table keep them in
// registers, out of reach of the outflow stores.
[[gnu::noinline]] int32_t pulsStepsInside(TableLookup& outflowAt, int32_t t, int32_t count,
                                          double* outflow, double& i1State, double& oState,
                                          double& sState) {
    TableLookup table = outflowAt;
    double i1 = i1State, o = oState, s = sState;
    for (; t < count; ++t) {
        const double i2 = outflow[t];
        if (anyUndefined(o, i1, i2)) {
            s = kUndefined;
            o = kUndefined;
        } else {
            const double next = std::max(0.5 * (i1 + i2) - o + s, 0.0);
            if (!table.inside(next)) [[unlikely]]
                break;
            s = next;
            o = std::max(table.valueInside(s), 0.0);
        }
        outflow[t] = o;
        i1 = i2;
    }
    i1State = i1;
    oState = o;
    sState = s;
    outflowAt = table; // carries the segment found last
    return t;
}

} // namespace

void RouteMuskingum(const MuskingumParameters& parameters, const SubreachRun& run,
                    int32_t& code, TextField message) {
    const double k = parameters.k, x = parameters.x;
    const int32_t interval = run.interval, subreaches = run.subreaches, count = run.count;
    const double *startOutflow = run.startOutflow, *inflow = run.inflow;
    double *endOutflow = run.endOutflow, *outflow = run.outflow;
    RoutineReport report;
    const double dt = interval * (1.0 / 60.0);
    const int32_t n = count;
    if (!(dt > 0.0) || !(k > 0.0) || subreaches <= 0 || !(x >= 0.0) || x > 0.5) {
        report.set(kBadMuskingumParameters, kError);
        AppendDoubleToString("Invalid Muskingum parameters: K = ", k, ", x = ", message);
        AppendDoubleToString(message.view(), x, ", Number of reaches = ", message);
        AppendIntegerToString(message.view(), subreaches, " ", message);
        fillUndefined(n, outflow);
        fillUndefined(subreaches, endOutflow);
        report.encode(routine::RouteMuskingum, code);
        return;
    }
    const double ks = k / subreaches;
    const double d = dt + 2.0 * ks * (1.0 - x);
    const double a = 2.0 * dt / d;
    const double b = (dt - 2.0 * ks * x) / d;
    if (a > 1.0 || b < 0.0) {
        report.set(kMuskingumUnstable, kWarning);
        message.assign("Muskingum routing is unstable with the given parameters.");
    }
    // Coefficients of the inflow at the start of the step, the outflow at the start and the
    // inflow at the end.
    const double cI1 = a - b, cO1 = 1.0 - a, cI2 = b;
    copyInflow(n, inflow, outflow);
    for (int32_t j = 0; j < subreaches; ++j) {
        double o1 = startOutflow[j];
        if (n < 1) {
            endOutflow[j] = o1;
            continue;
        }
        double i1 = outflow[0];
        outflow[0] = o1;
        // Once an operand is undefined every later outflow of the subreach is undefined, so
        // the loop tests only the inflow it reads and fills the rest after the first gap.
        int32_t t = 1;
        if (!isUndefinedDbl(i1) && !isUndefinedDbl(o1)) {
            for (; t < n; ++t) {
                const double i2 = outflow[t];
                if (isUndefinedDbl(i2))
                    break;
                o1 = (cI1 * i1 + cI2 * i2) + cO1 * o1;
                outflow[t] = o1;
                i1 = i2;
            }
        }
        if (t < n || isUndefinedDbl(o1) || isUndefinedDbl(i1)) {
            for (; t < n; ++t)
                outflow[t] = kUndefined;
            if (n > 1)
                o1 = kUndefined;
        }
        endOutflow[j] = o1;
    }
    report.encode(routine::RouteMuskingum, code);
}

void RoutePulsChannel(const StorageOutflowTable& table, const SubreachRun& run, int32_t& code,
                      TextField message) {
    const int32_t tableSize = table.size;
    const double *storage = table.storage, *outflowTable = table.outflow;
    const int32_t interval = run.interval, subreaches = run.subreaches, count = run.count;
    const double *startOutflow = run.startOutflow, *inflow = run.inflow;
    double *endOutflow = run.endOutflow, *outflow = run.outflow;
    RoutineReport report;
    code = 0;
    const int32_t n = count;
    std::vector<double> indication;
    const double seconds = interval * f32(1.0f / 60.0f) * 3600.0;
    // Each subreach holds its share of the reach's storage.
    if (!indicationTable(tableSize, storage, outflowTable, subreaches, seconds, indication,
                         report, message)) {
        fillUndefined(n, outflow);
        fillUndefined(subreaches, endOutflow);
        report.encode(routine::RoutePulsChannel, code);
        return;
    }
    const double* si = indication.data();
    TableLookup indicationAt(tableSize, outflowTable, si);
    TableLookup outflowAt(tableSize, si, outflowTable);

    copyInflow(n, inflow, outflow);
    for (int32_t j = 0; j < subreaches; ++j) {
        double o = startOutflow[j];
        if (n < 1) {
            endOutflow[j] = o;
            continue;
        }
        double i1 = outflow[0];
        outflow[0] = o;
        double s = indicationAt(o, report, message);
        for (int32_t t = 1; t < n; ++t) {
            if (outflowAt.steppable()) {
                t = pulsStepsInside(outflowAt, t, n, outflow, i1, o, s);
                if (t == n)
                    break;
            }
            // A step whose lookup needs the reporting path.
            const double i2 = outflow[t];
            if (anyUndefined(o, i1, i2)) {
                s = kUndefined;
                o = kUndefined;
            } else {
                // A failed lookup is the undefined value, which these floors turn into 0.
                s = std::max(0.5 * (i1 + i2) - o + s, 0.0);
                o = std::max(outflowAt(s, report, message), 0.0);
            }
            outflow[t] = o;
            i1 = i2;
        }
        endOutflow[j] = o;
    }
    report.encode(routine::RoutePulsChannel, code);
}

void RoutePulsReservoir(const PulsReservoirRequest& request, int32_t& code, TextField message) {
    const int32_t interval = request.interval;
    const int32_t tableSize = request.tableSize;
    const double* storage = request.storage;
    const double* outflowTable = request.outflowTable;
    const double startStorage = request.startStorage;
    const int32_t count = request.count;
    const double* inflow = request.inflow;
    double* outflow = request.outflow;
    double* storageSeries = request.storageSeries;
    RoutineReport report;
    code = 0;
    const int32_t n = count;
    std::vector<double> indication;
    const double seconds = interval * f32(1.0f / 60.0f) * 3600.0;
    if (!indicationTable(tableSize, storage, outflowTable, 1, seconds, indication, report,
                         message)) {
        fillUndefined(n, outflow);
        fillUndefined(n, storageSeries);
        report.encode(routine::RoutePulsReservoir, code);
        return;
    }
    const double* si = indication.data();
    TableLookup outflowAt(tableSize, si, outflowTable);

    const double start = startStorage;
    double o = tableValue(tableSize, storage, outflowTable, start, report, message);
    double s = tableValue(tableSize, storage, si, start, report, message);
    if (n >= 1) {
        // Inflows are read before the same ordinate of the outflow is written, so the
        // outflow array may be the inflow array.
        double i1 = inflow[0];
        outflow[0] = o;
        storageSeries[0] = start;
        for (int32_t t = 1; t < n; ++t) {
            const double i2 = inflow[t];
            double volume;
            if (anyUndefined(o, i1, i2)) {
                s = kUndefined;
                o = kUndefined;
                volume = kUndefined;
            } else {
                s = std::max(0.5 * (i1 + i2) - o + s, 0.0);
                o = std::max(outflowAt(s, report, message), 0.0);
                volume = (s - 0.5 * o) * seconds;
            }
            outflow[t] = o;
            storageSeries[t] = volume;
            i1 = i2;
        }
    }
    report.encode(routine::RoutePulsReservoir, code);
}

void ReservoirCapacity(const int32_t& points, const double* elevation, const double* area,
                       double* capacity, int32_t& code, TextField message) {
    RoutineReport report;
    if (points >= 1) {
        capacity[0] = 0.0;
        if (area[0] < 0.0) {
            report.set(kNegativeReservoirArea, 0);
            AppendDoubleToString("Reservoir area is negative:", area[0], " ", message);
        }
        double ep = elevation[0];
        double ap = area[0];
        for (int32_t k = 1; k < points; ++k) {
            if (elevation[k] > ep) {
                if (area[k] < 0.0) {
                    report.message = 11;
                    AppendDoubleToString("Reservoir area is negative:", area[k], " ", message);
                }
                if (report.message == 11) {
                    capacity[k] = kUndefined;
                    report.severity = kError;
                } else {
                    capacity[k] = capacity[k - 1] +
                                  (elevation[k] - ep) * (ap + area[k] + std::sqrt(ap * area[k])) / 3.0;
                }
                ap = area[k];
            } else {
                capacity[k] = capacity[k - 1];
            }
            ep = elevation[k];
        }
    }
    report.encode(routine::ReservoirCapacity, code);
}

void BaseflowQOR1(const RecessionBaseflowRequest& request, double& peakFlow,
                  double& endBaseflow) {
    const int32_t interval = request.interval, count = request.count;
    const double recessionBase = request.recessionBase, startBaseflow = request.startBaseflow;
    const double ratioToPeak = request.ratioToPeak, thresholdFlow = request.thresholdFlow;
    const double* directRunoff = request.directRunoff;
    double *baseflow = request.baseflow, *totalFlow = request.totalFlow;
    const double c = std::pow(recessionBase, interval * f32(-1.0f / 1440.0f));
    const double ratio = ratioToPeak, fixedThreshold = thresholdFlow;
    double qb = startBaseflow;
    double thr = fixedThreshold;
    double peak = peakFlow;
    if (count >= 1) {
        double total;
        if (isUndefinedDbl(directRunoff[0])) {
            total = kUndefined;
            baseflow[0] = kUndefined;
        } else {
            total = directRunoff[0] + qb;
            baseflow[0] = total - directRunoff[0];
        }
        totalFlow[0] = total;
        for (int32_t t = 1; t < count; ++t) {
            qb *= c;
            const double prev = totalFlow[t - 1];
            const double dr = directRunoff[t];
            if (isUndefinedDbl(dr) || isUndefinedDbl(prev)) {
                baseflow[t] = kUndefined;
                totalFlow[t] = kUndefined;
                continue;
            }
            total = dr + qb;
            if (ratio > 0.0) {
                if (dr <= 0.0)
                    peak = 0.0;
                peak = std::max(peak, total);
                thr = peak * ratio;
            } else if (fixedThreshold < total) {
                thr = fixedThreshold;
            }
            if (total < thr) {
                if (prev <= thr) {
                    thr = prev * c; // the recession goes on from the previous total
                } else {
                    // The crossing lies inside this interval.
                    const double d = prev - total;
                    const double f = d <= f32(0.0001f) ? 1.0 : (prev - thr) / d;
                    thr *= std::pow(c, 1.0 - f);
                }
                if (total < thr) {
                    qb = thr - dr;
                    total = thr;
                } else {
                    thr = fixedThreshold;
                }
            }
            baseflow[t] = qb;
            totalFlow[t] = total;
        }
    }
    peakFlow = peak;
    endBaseflow = qb;
}

} // namespace hydro

extern "C" {

void routemuskingum_(const int32_t* interval, const double* k, const double* x,
                     const int32_t* subreaches, const double* startOutflow, double* endOutflow,
                     const int32_t* count, const double* inflow, double* outflow, int32_t* code,
                     char* message, int32_t messageLength) {
    hydro::RouteMuskingum({*k, *x},
                          {*interval, *subreaches, startOutflow, endOutflow, *count, inflow,
                           outflow},
                          *code, hydro::stubField(message, messageLength));
}

void routepulschannel_(const int32_t* interval, const int32_t* tableSize, const double* storage,
                       const double* outflowTable, const int32_t* subreaches,
                       const double* startOutflow, double* endOutflow, const int32_t* count,
                       const double* inflow, double* outflow, int32_t* code, char* message,
                       int32_t messageLength) {
    hydro::RoutePulsChannel({*tableSize, storage, outflowTable},
                            {*interval, *subreaches, startOutflow, endOutflow, *count, inflow,
                             outflow},
                            *code, hydro::stubField(message, messageLength));
}

void routepulsreservoir_(const int32_t* interval, const int32_t* tableSize,
                         const double* storage, const double* outflowTable,
                         const double* startStorage, const int32_t* count, const double* inflow,
                         double* outflow, double* storageSeries, int32_t* code, char* message,
                         int32_t messageLength) {
    hydro::RoutePulsReservoir({.interval = *interval,
                               .tableSize = *tableSize,
                               .storage = storage,
                               .outflowTable = outflowTable,
                               .startStorage = *startStorage,
                               .count = *count,
                               .inflow = inflow,
                               .outflow = outflow,
                               .storageSeries = storageSeries},
                              *code, hydro::stubField(message, messageLength));
}

void reservoircapacity_(const int32_t* points, const double* elevation, const double* area,
                        double* capacity, int32_t* code, char* message, int32_t messageLength) {
    hydro::ReservoirCapacity(*points, elevation, area, capacity, *code,
                             hydro::stubField(message, messageLength));
}

void baseflowqor1_(const int32_t* interval, const double* recessionBase,
                   const double* startBaseflow, double* endBaseflow, const double* ratioToPeak,
                   double* peakFlow, const double* thresholdFlow, const int32_t* count,
                   const double* directRunoff, double* baseflow, double* totalFlow) {
    hydro::BaseflowQOR1({*interval, *recessionBase, *startBaseflow, *ratioToPeak, *thresholdFlow,
                         *count, directRunoff, baseflow, totalFlow},
                        *peakFlow, *endBaseflow);
}
}
