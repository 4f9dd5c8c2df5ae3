// The first read of a reopened file through the data manager against the bare entry points:
// 500 hourly series of one year are written once (not timed) and the file is closed; then each
// side opens the file afresh and reads every series once, checking every value, as a summary or
// a plot does after a run. Printed: the time of each side (open included), their ratio (target
// at most 1.3) and the heap each side holds after its reads. Run by hand in Release.
#include "QorLib42/mixed/Entry.h"
#include "QorLib42/mixed/EntryTimeSeries.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/TimeSeries.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace tal;

namespace {

constexpr int kRecords = 500;
constexpr int kValues = 8760; // one year, hourly

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A value the store keeps exactly in single precision; every tenth of record 7 is missing.
double expected(int r, int i) {
    if (r == 7 && i % 10 == 0)
        return kMissingValue;
    return (r % 17) + 0.25 * (i % 240);
}

std::string pathOf(int r) { return "//E" + std::to_string(r) + "/FLOW//1HOUR/RUN/"; }

// Bytes the heap holds now.
double heapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

void fail(const char *what, int r, int i) {
    std::fprintf(stderr, "%s: record %d value %d differs\n", what, r, i);
    std::exit(4);
}

// The file table of the store opened through the entry points; exits when it cannot be opened.
std::vector<std::int32_t> openStore(const std::string &name) {
    std::vector<std::int32_t> table(kFileTableWords, 0);
    std::int32_t status = 0;
    zopen_(table.data(), name.c_str(), &status, static_cast<std::int32_t>(name.size()));
    if (status != 0)
        std::exit(1);
    return table;
}

void writeFile(const std::string &name) {
    std::vector<std::int32_t> table = openStore(name);
    std::vector<float> buffer(kValues);
    for (int r = 0; r < kRecords; ++r) {
        for (int i = 0; i < kValues; ++i)
            buffer[static_cast<std::size_t>(i)] = toStoredValue(expected(r, i));
        const std::string path = pathOf(r);
        std::int32_t n = kValues, plan = 0, st = 0;
        zsrts_(table.data(), path.c_str(), "01JAN2001", "0100", &n, buffer.data(), "CFS     ",
               "INST-VAL", &plan, &st, static_cast<std::int32_t>(path.size()), 9, 4, 8, 8);
        if (st != 0)
            std::exit(1);
    }
    zclose_(table.data());
}

struct Side {
    double seconds = 0;
    double held = 0; // heap bytes held after the reads
};

// The entry points alone: open, then zrrts_ per series into a buffer, as doubles with the
// model's missing value, as every user of the values needs them.
Side bareEntryPoints(const std::string &name) {
    Side side;
    const double heapBefore = heapBytes();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::int32_t> table = openStore(name);
    std::vector<float> buffer(kValues);
    std::vector<double> values(kValues);
    for (int r = 0; r < kRecords; ++r) {
        std::string path = pathOf(r);
        std::string units(8, ' '), type(8, ' ');
        std::int32_t n = kValues, offset = 0, st = 0;
        zrrts_(table.data(), path.data(), "01JAN2001", "0100", &n, buffer.data(), units.data(),
               type.data(), &offset, &st, static_cast<std::int32_t>(path.size()), 9, 4, 8, 8);
        for (int i = 0; i < kValues; ++i) {
            const float f = buffer[static_cast<std::size_t>(i)];
            values[static_cast<std::size_t>(i)] =
                (st >= 1 && f == kStoredMissing) ? kMissingValue : f;
        }
        for (int i = 0; i < kValues; ++i)
            if (values[static_cast<std::size_t>(i)] != expected(r, i))
                fail("entry points", r, i);
    }
    side.seconds = seconds(start);
    side.held = heapBytes() - heapBefore;
    zclose_(table.data());
    return side;
}

// The data manager: the file named as the project's, one record per series made, read and
// dropped, as the summaries do.
Side dataManager(const std::string &dir) {
    Side side;
    QorDataManager::setDefaultDirectory(dir + "/");
    QorDataManager::setDefaultFileName("data");
    QorDataManager::setDefaultPartF("RUN");
    QorDataManager::setDefaultStartTime(DateTime("01JAN2001", "0100", kGranularityMinute));
    QorDataManager::setDefaultEndTime(DateTime("01JAN2002", "0000", kGranularityMinute));
    TimeSeriesBase::setDefaultInterval(60);
    const double heapBefore = heapBytes();
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < kRecords; ++r) {
        TimeSeriesRecord record;
        record.setPartB("E" + std::to_string(r));
        record.setPartC("FLOW");
        const double *values = nullptr;
        const int n = record.retrieve(values, 0);
        if (n != kValues && !(r == 7 && n == -1))
            std::exit(3);
        for (int i = 0; i < kValues; ++i)
            if (values[i] != expected(r, i))
                fail("data manager", r, i);
    }
    side.seconds = seconds(start);
    side.held = heapBytes() - heapBefore;
    return side;
}


// One side in a process of its own, so that each read is a first read with a fresh heap, as
// in a program that has just opened a project.
Side inChild(bool managed, const std::string &dir, const std::string &file) {
    std::fflush(stdout); // the child must not print the parent's buffered lines again
    int fds[2];
    if (pipe(fds) != 0)
        std::exit(1);
    const pid_t pid = fork();
    if (pid < 0)
        std::exit(1);
    if (pid == 0) {
        close(fds[0]);
        const Side side = managed ? dataManager(dir) : bareEntryPoints(file);
        const ssize_t wrote = write(fds[1], &side, sizeof side);
        _exit(wrote == static_cast<ssize_t>(sizeof side) ? 0 : 1);
    }
    close(fds[1]);
    Side side;
    const ssize_t got = read(fds[0], &side, sizeof side);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != static_cast<ssize_t>(sizeof side) || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        std::exit(5);
    return side;
}

} // namespace

int main() {
    std::int32_t level = 1, zero = 0;
    zset_("MLEVEL", " ", &level, 6, 1); // keep the library's open and close lines quiet
    zset_("ABORT", "OFF", &zero, 5, 3);
    std::string dir =
        (std::filesystem::temp_directory_path() / "qor-bench-datamanager-XXXXXX").string();
    if (!mkdtemp(dir.data()))
        return 1;
    const std::string file = dir + "/data.kst";
    writeFile(file);
    std::printf("first read of a reopened file: %d series of %d hourly values, every value "
                "checked, each read in a fresh process\n",
                kRecords, kValues);
    // Alternating rounds; the best round of each side counts, so that a busy machine does not
    // decide the ratio. Memory is the largest a round held.
    Side bare{1e30, 0}, managed{1e30, 0};
    for (int round = 0; round < 7; ++round) {
        Side b, m;
        if (round % 2 == 0) {
            b = inChild(false, dir, file);
            m = inChild(true, dir, file);
        } else {
            m = inChild(true, dir, file);
            b = inChild(false, dir, file);
        }
        std::printf("  round %d: entry points %.4f s, data manager %.4f s\n", round, b.seconds,
                    m.seconds);
        bare.seconds = std::min(bare.seconds, b.seconds);
        managed.seconds = std::min(managed.seconds, m.seconds);
        bare.held = std::max(bare.held, b.held);
        managed.held = std::max(managed.held, m.held);
    }
    std::filesystem::remove_all(dir);
    std::printf("entry points: %.4f s (%.1f us per series), heap held %.1f MB\n", bare.seconds,
                1e6 * bare.seconds / kRecords, bare.held / 1e6);
    std::printf("data manager: %.4f s (%.1f us per series), heap held %.1f MB\n",
                managed.seconds, 1e6 * managed.seconds / kRecords, managed.held / 1e6);
    std::printf("ratio data manager / entry points: %.2f (target at most 1.30)\n",
                managed.seconds / bare.seconds);
    return 0;
}
