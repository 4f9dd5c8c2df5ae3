// The compute of a run through Project on synthetic networks of N subbasins, beside the same
// hydrology done by calling the routines directly on arrays. Run by hand in a Release build.
//
// Network (a main stem with one lateral subbasin per junction): subbasins S1..SN with initial
// and constant loss, Clark unit graph and recession baseflow; junctions J1..JN; reaches
// R1..R(N-1) with Muskingum routing from Jk to J(k+1); S1 and S2 drain to J1, Sk (k > 2) to
// J(k-1); JN is the outlet. The meteorologic model is an SCS design storm; the window is one
// year. Storage time is the time spent inside the store's series routines and file opening and
// closing (the program is linked with those wrapped); the run must write each of its records once. Faults are the
// fresh memory pages the compute touched, peakMB the process's peak resident memory.
#include "QorLib42/KST/Kst.h"
#include "QorLib42/KST/KstTimeSeriesStart.h"
#include "libHydro/Convolution.h"
#include "libHydro/LossRates.h"
#include "libHydro/Routing.h"
#include "libHydro/Unitgraph.h"
#include "tal/core/Messages.h"
#include "tal/core/SeriesNames.h"
#include "tal/project/Project.h"

#include "ComputeNetwork.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include <sys/resource.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---- storage entry points, timed ----

namespace {
double gStorageSeconds = 0;
long gRecordsWritten = 0;
long gRecordsRead = 0;
// Pathnames written, to see that each record is written once.
std::unordered_set<std::string> gPathnamesWritten;

struct StorageTimer {
    Clock::time_point start = Clock::now();
    ~StorageTimer() {
        gStorageSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
};
} // namespace

// The store's regular-series store and retrieval (the forms with a numeric start that the
// program calls), and opening and closing a file, by their linker names.
#define QOR_STORE _ZN3qor3kst6ZSRTSXEPiRKNS0_7TsStoreERKNS0_7TsStartERi
#define QOR_RETRIEVE                                                                              \
    _ZN3qor3kst6ZRRTSXEPiRNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERKNS0_10TsRetrieveERKNS0_7TsStartERNS0_11TsRetrievedE
#define QOR_OPEN _ZN3qor3kst5ZOPENEPiSt17basic_string_viewIcSt11char_traitsIcEERi
#define QOR_CLOSE _ZN3qor3kst6ZCLOSEEPi
#define QOR_JOIN(a, b) a##b
#define QOR_REAL(name) QOR_JOIN(__real_, name)
#define QOR_WRAP(name) QOR_JOIN(__wrap_, name)

extern "C" {
void QOR_REAL(QOR_STORE)(std::int32_t *, const qor::kst::TsStore &, const qor::kst::TsStart &,
                         std::int32_t &);
void QOR_REAL(QOR_RETRIEVE)(std::int32_t *, std::string &, const qor::kst::TsRetrieve &,
                            const qor::kst::TsStart &, qor::kst::TsRetrieved &);
void QOR_REAL(QOR_OPEN)(std::int32_t *, std::string_view, std::int32_t &);
std::int32_t QOR_REAL(QOR_CLOSE)(std::int32_t *);

void QOR_WRAP(QOR_STORE)(std::int32_t *table, const qor::kst::TsStore &request,
                         const qor::kst::TsStart &start, std::int32_t &status) {
    ++gRecordsWritten;
    gPathnamesWritten.emplace(request.path);
    StorageTimer timer;
    QOR_REAL(QOR_STORE)(table, request, start, status);
}
void QOR_WRAP(QOR_RETRIEVE)(std::int32_t *table, std::string &path,
                            const qor::kst::TsRetrieve &request, const qor::kst::TsStart &start,
                            qor::kst::TsRetrieved &result) {
    StorageTimer timer;
    ++gRecordsRead;
    QOR_REAL(QOR_RETRIEVE)(table, path, request, start, result);
}
void QOR_WRAP(QOR_OPEN)(std::int32_t *table, std::string_view name, std::int32_t &status) {
    StorageTimer timer;
    QOR_REAL(QOR_OPEN)(table, name, status);
}
std::int32_t QOR_WRAP(QOR_CLOSE)(std::int32_t *table) {
    StorageTimer timer;
    return QOR_REAL(QOR_CLOSE)(table);
}
}

namespace {

using namespace compute_bench;

struct Timing {
    double seconds = 0;
    double storage = 0;
    long written = 0;
    long read = 0;
    long distinct = 0; // pathnames written
    long faults = 0;   // fresh pages touched (minor page faults)
    int result = 0;
};

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The peak resident memory of the process so far, in megabytes.
long peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

Timing computeThroughProject(const fs::path &dir) {
    tal::DefaultAttributes defaults;
    tal::Project project("Bench", (dir / "Bench.tal").string(), "", defaults);
    Timing timing;
    if (project.selectRun("Run 1") != 0) {
        timing.result = -100;
        return timing;
    }
    gStorageSeconds = 0;
    gRecordsWritten = gRecordsRead = 0;
    gPathnamesWritten.clear();
    const long faults = minorFaults();
    const auto start = Clock::now();
    timing.result = project.computeRun(1);
    timing.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    timing.faults = minorFaults() - faults;
    timing.storage = gStorageSeconds;
    timing.written = gRecordsWritten;
    timing.distinct = static_cast<long>(gPathnamesWritten.size());
    timing.read = gRecordsRead;
    return timing;
}

// A storm in the first day and nothing after, as the SCS storm gives (mm per interval).
std::vector<double> stormYear(int steps, int interval) {
    std::vector<double> p(static_cast<std::size_t>(steps), 0.0);
    const int stormSteps = std::min(steps, 24 * 60 / interval);
    for (int t = 0; t < stormSteps; ++t) {
        const double x = (t + 0.5) / stormSteps - 0.5;
        p[static_cast<std::size_t>(t)] = 150.0 * 0.1 / stormSteps * 10 * std::exp(-80 * x * x);
    }
    return p;
}

// The same routines on arrays: loss, unit graph and convolution, baseflow, junction sums and
// Muskingum routing, in network order.
double computeDirectly(int n, int interval, int steps) {
    const std::vector<double> rain = stormYear(steps, interval);
    const auto start = Clock::now();
    hydro::MessageBuffer message;
    int32_t code = 0;
    const int32_t count = steps;
    std::vector<double> excess(rain.size()), runoff(rain.size() + 1), base(rain.size()),
        total(rain.size());
    std::vector<double> unitGraph(4096);
    int32_t ordinates = 0;
    hydro::UnitGraphTarget target;
    target.interval = interval;
    target.area = kArea;
    target.arraySize = static_cast<int32_t>(unitGraph.size());
    target.unitGraph = unitGraph.data();
    hydro::UnitgraphClark({kTc, kR}, hydro::TimeAreaCurve{}, target, ordinates, code, message);
    std::vector<double> carryIn(static_cast<std::size_t>(ordinates), 0.0),
        carryOut(static_cast<std::size_t>(ordinates), 0.0);
    std::vector<std::vector<double>> junction(static_cast<std::size_t>(n),
                                              std::vector<double>(rain.size(), 0.0));
    std::vector<double> routed(rain.size());
    std::vector<double> subStart(kMuskSteps), subEnd(kMuskSteps);
    auto addInto = [](std::vector<double> &sum, const std::vector<double> &flow) {
        for (std::size_t t = 0; t < sum.size(); ++t)
            sum[t] += flow[t];
    };
    for (int i = 1; i <= n; ++i) {
        hydro::InitialConstantRequest loss;
        loss.interval = interval;
        loss.initialLossIn = kInitialLoss;
        loss.constantRate = kConstantRate;
        loss.count = count;
        loss.precipitation = rain.data();
        loss.excess = excess.data();
        double lossOut = 0;
        hydro::LossInitialConstant(loss, lossOut, code, message);
        std::fill(carryIn.begin(), carryIn.end(), 0.0);
        hydro::ConvolutionBlock block;
        block.n = ordinates;
        block.U = unitGraph.data();
        block.C = carryIn.data();
        block.D = carryOut.data();
        block.m = count;
        block.E = excess.data();
        block.r = count + 1;
        block.R = runoff.data();
        hydro::ConvoluteUnitgraph2(block, code, message);
        hydro::RecessionBaseflowRequest recession;
        recession.interval = interval;
        recession.recessionBase = 1.0 / kRecession;
        recession.startBaseflow = kInitialFlow;
        recession.ratioToPeak = -1.0;
        recession.thresholdFlow = kThreshold;
        recession.count = count;
        recession.directRunoff = runoff.data() + 1;
        recession.baseflow = base.data();
        recession.totalFlow = total.data();
        double endFlow = 0, peak = 0;
        hydro::BaseflowQOR1(recession, peak, endFlow);
        const int j = i <= 2 ? 1 : i - 1;
        addInto(junction[static_cast<std::size_t>(j - 1)], total);
    }
    for (int k = 1; k < n; ++k) {
        const std::vector<double> &in = junction[static_cast<std::size_t>(k - 1)];
        std::fill(subStart.begin(), subStart.end(), in[0]);
        hydro::SubreachRun run;
        run.interval = interval;
        run.subreaches = kMuskSteps;
        run.startOutflow = subStart.data();
        run.endOutflow = subEnd.data();
        run.count = count;
        run.inflow = in.data();
        run.outflow = routed.data();
        hydro::RouteMuskingum({kMuskK, kMuskX}, run, code, message);
        addInto(junction[static_cast<std::size_t>(k)], routed);
    }
    volatile double sink = junction.back().back();
    (void)sink;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv) {
    const fs::path root = fs::temp_directory_path() / ("compute-bench-" + std::to_string(::getpid()));
    tal::RecordingMessageSink sink; // notices are kept, not shown
    std::printf("%6s %8s %9s %12s %14s %9s %9s %14s %7s %8s %6s %8s %7s\n", "N", "interval",
                "elements", "steps", "element-steps", "seconds", "storage", "elem-steps/s",
                "direct", "written", "read", "faults", "peakMB");
    // "bench_compute N interval" computes that one network only (for profiling).
    std::vector<int> intervals = {60, 15}, sizes = {10, 100, 1000};
    bool keep = false;
    if (argc >= 3) {
        sizes = {std::atoi(argv[1])};
        intervals = {std::atoi(argv[2])};
        keep = argc >= 4;
    }
    double previous = 0;
    for (int interval : intervals) {
        for (int n : sizes) {
            const int steps = 365 * 24 * 60 / interval;
            const fs::path dir = root / ("N" + std::to_string(n) + "_" + std::to_string(interval));
            writeProject(dir, n, interval);
            tal::clearMessages();
            const Timing timing = computeThroughProject(dir);
            if (timing.result != 0) {
                std::printf("N=%d interval %d: compute failed (%d)\n", n, interval,
                            timing.result);
                for (const std::string &m : tal::messageList())
                    std::printf("   %s\n", m.c_str());
                continue;
            }
            const double direct = computeDirectly(n, interval, steps);
            const double elementSteps = double(elementCount(n)) * steps;
            std::printf("%6d %8d %9d %12d %14.0f %9.3f %8.1f%% %14.0f %6.2fx %8ld %6ld %8ld %7ld\n",
                        n, interval, elementCount(n), steps, elementSteps, timing.seconds,
                        100.0 * timing.storage / timing.seconds, elementSteps / timing.seconds,
                        timing.seconds / direct, timing.written, timing.read, timing.faults,
                        peakMegabytes());
            // Precipitation, excess, direct runoff, baseflow and outflow of each subbasin and
            // the outflow of each junction and reach, each written once.
            const long records = 7L * n - 1;
            if (timing.written != records || timing.distinct != records)
                std::printf("%6s %ld writes of %ld records (expected each of %ld once)\n", "",
                            timing.written, timing.distinct, records);
            if (n == 1000 && previous > 0)
                std::printf("%6s time(N=1000) / time(N=100) = %.2f (linear: about 10)\n", "",
                            timing.seconds / previous);
            previous = timing.seconds;
            std::fflush(stdout);
        }
    }
    if (!keep)
        fs::remove_all(root);
    return 0;
}
