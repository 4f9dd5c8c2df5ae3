// Whole runs of the program on binary-tree basins of N subbasins (see NetworkGenerator.h), at
// N = 1,000 and 10,000 unless other sizes are given. For each size the program `tal` computes
// the run from a batch script (wall time and peak memory of that process), then a child of
// this benchmark does the same work through the project to time its phases: load (project,
// basin, meteorologic and control files, run selected), compute (met and basin), summary (the
// summary file after the last element) and close. The last lines give the ratios between the
// largest and the smallest size. Run by hand in a Release build:
//
//   bench_basin_scale [N ...]             the benchmark
//   bench_basin_scale generate N HOME     only writes the projects home (for profiling:
//                                         TALPROJHOME=HOME tal nosplash -s HOME/compute.script)
//   bench_basin_scale phases HOME         the timed phases on a written home, one line
//   bench_basin_scale load HOME           the load phase alone (for profiling), its seconds
//
// The environment variable TAL_PROGRAM names another build of the program to run.
#include "NetworkGenerator.h"

#include "tal/core/Messages.h"
#include "tal/project/Project.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Phases {
    double load = 0, compute = 0, summary = 0, close = 0;
    long peakKb = 0;
    int result = 0;
};

// Notes when the last element step finished and when the run was over: the summary file is
// written between the two.
class RunClock : public tal::ProjectObserver {
public:
    explicit RunClock(tal::Project *project) : ProjectObserver(project) {}
    void computeProgress(double, int) override {
        if (!finished_)
            lastStep_ = Clock::now();
    }
    void runComputed(tal::Run *) override {
        finished_ = true;
        done_ = Clock::now();
    }
    double summarySeconds() const {
        return finished_ ? std::chrono::duration<double>(done_ - lastStep_).count() : 0.0;
    }

private:
    bool finished_ = false;
    Clock::time_point lastStep_ = Clock::now(), done_ = Clock::now();
};

// The script's work through the project, timed phase by phase; the load alone when loadOnly.
Phases runPhases(const std::string &home, bool loadOnly = false) {
    const std::string directory = (fs::path(home) / "Bench").string();
    tal::RecordingMessageSink sink; // notices are kept, not shown
    tal::DefaultAttributes defaults;
    Phases phases;
    auto start = Clock::now();
    auto project =
        std::make_unique<tal::Project>("Bench", directory + "/Bench.tal", "", defaults);
    if (!project->openBasinModel("Net") || !project->openMetModel("Gaged") ||
        !project->openControlSpecs("Year") || project->selectRun("Run 1") != 0) {
        phases.result = -100;
        return phases;
    }
    phases.load = since(start);
    if (loadOnly)
        return phases;
    start = Clock::now();
    {
        RunClock clock(project.get());
        phases.result = project->computeRun(1);
        phases.summary = clock.summarySeconds();
    }
    phases.compute = since(start) - phases.summary;
    start = Clock::now();
    project.reset();
    phases.close = since(start);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    phases.peakKb = usage.ru_maxrss;
    if (phases.result != 0)
        for (const std::string &m : tal::messageList())
            std::fprintf(stderr, "   %s\n", m.c_str());
    return phases;
}

struct Child {
    double seconds = 0;
    long peakKb = 0;
    int status = -1;
    std::string output;
};

// Runs argv with TALPROJHOME set, its standard output captured; wall time and peak memory.
Child runChild(const std::vector<std::string> &args, const std::string &home) {
    Child child;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return child;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        setenv("TALPROJHOME", home.c_str(), 1);
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        child.output.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    child.seconds = since(start);
    child.peakKb = usage.ru_maxrss;
    child.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return child;
}

struct Row {
    int n = 0;
    double whole = 0;
    long wholePeakKb = 0;
    Phases phases;
};

std::string selfPath() {
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).string();
}

} // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "generate") {
        bench::NetworkFiles files;
        return bench::writeNetworkProject(std::atoi(args[1].c_str()), args[2], files) ? 0 : 1;
    }
    if (args.size() == 2 && args[0] == "load") {
        const Phases p = runPhases(args[1], true);
        std::printf("%d %.6f\n", p.result, p.load);
        return p.result == 0 ? 0 : 1;
    }
    if (args.size() == 2 && args[0] == "phases") {
        const Phases p = runPhases(args[1]);
        std::printf("%d %.6f %.6f %.6f %.6f %ld\n", p.result, p.load, p.compute, p.summary,
                    p.close, p.peakKb);
        return p.result == 0 ? 0 : 1;
    }
    std::vector<int> sizes;
    for (const std::string &a : args)
        sizes.push_back(std::atoi(a.c_str()));
    if (sizes.empty())
        sizes = {1000, 10000};

    const fs::path root =
        fs::temp_directory_path() / ("basin-scale-bench-" + std::to_string(::getpid()));
    std::printf("%7s %9s %9s %9s %9s %9s %9s %9s %9s %9s\n", "N", "elements", "whole s",
                "wholeMB", "load s", "compute s", "summary s", "close s", "phases s", "phasesMB");
    std::vector<Row> rows;
    for (int n : sizes) {
        const std::string home = (root / ("N" + std::to_string(n))).string();
        bench::NetworkFiles files;
        if (!bench::writeNetworkProject(n, home, files))
            return 1;
        Row row;
        row.n = n;
        const char *program = std::getenv("TAL_PROGRAM");
        const Child whole =
            runChild({program ? program : TAL_PROGRAM, "nosplash", "-s", files.script}, home);
        if (whole.status != 0) {
            std::printf("N=%d: the program ended with status %d\n", n, whole.status);
            continue;
        }
        row.whole = whole.seconds;
        row.wholePeakKb = whole.peakKb;
        // The phases run on a fresh copy of the project: the program's run wrote results.
        fs::remove_all(home);
        if (!bench::writeNetworkProject(n, home, files))
            return 1;
        const Child timed = runChild({selfPath(), "phases", home}, home);
        if (std::sscanf(timed.output.c_str(), "%d %lf %lf %lf %lf %ld", &row.phases.result,
                        &row.phases.load, &row.phases.compute, &row.phases.summary,
                        &row.phases.close, &row.phases.peakKb) != 6 ||
            row.phases.result != 0) {
            std::printf("N=%d: the timed phases failed (%d)\n", n, timed.status);
            continue;
        }
        const Phases &p = row.phases;
        std::printf("%7d %9d %9.2f %9.1f %9.3f %9.2f %9.3f %9.3f %9.2f %9.1f\n", n,
                    bench::networkElements(n), row.whole, row.wholePeakKb / 1024.0, p.load,
                    p.compute, p.summary, p.close, p.load + p.compute + p.summary + p.close,
                    p.peakKb / 1024.0);
        std::fflush(stdout);
        rows.push_back(row);
        fs::remove_all(home);
    }
    fs::remove_all(root);
    if (rows.size() >= 2) {
        const Row &a = rows.front(), &b = rows.back();
        auto ratio = [](double x, double y) { return y > 0 ? x / y : 0.0; };
        std::printf("\nN=%d against N=%d (work grows %.1f-fold)\n", b.n, a.n,
                    ratio(bench::networkElements(b.n), bench::networkElements(a.n)));
        std::printf("  whole run %.2fx   peak memory %.2fx\n", ratio(b.whole, a.whole),
                    ratio(double(b.wholePeakKb), double(a.wholePeakKb)));
        std::printf("  load %.2fx   compute %.2fx   summary %.2fx   close %.2fx\n",
                    ratio(b.phases.load, a.phases.load), ratio(b.phases.compute, a.phases.compute),
                    ratio(b.phases.summary, a.phases.summary),
                    ratio(b.phases.close, a.phases.close));
    }
    return 0;
}
