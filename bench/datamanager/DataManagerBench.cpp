// Writes and reads 500 hourly series of one year through the data manager and through the bare
// entry points, side by side in one run, and prints the ratio (target: at most 1.3).
#include "QorLib42/DC/MissingMark.h"
#include "QorLib42/mixed/Entry.h"
#include "QorLib42/mixed/EntryTimeSeries.h"
#include "tal/core/MissingValue.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/TimeSeries.h"

#include <chrono>
#include <cstdio>
#include <algorithm>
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

std::vector<double> series(int r) {
    std::vector<double> v(kValues);
    for (int i = 0; i < kValues; ++i)
        v[static_cast<std::size_t>(i)] = (r % 17) + 0.01 * (i % 240);
    return v;
}

// The same work through the entry points alone: one file, zsrts_ then zrrts_ per record.
double bareEntryPoints(const std::string &dir) {
    std::vector<std::int32_t> table(kFileTableWords, 0);
    const std::string name = dir + "/bare.kst";
    std::int32_t status = 0, zero = 0;
    zset_("ABORT", "OFF", &zero, 5, 3);
    zopen_(table.data(), name.c_str(), &status, static_cast<std::int32_t>(name.size()));
    if (status != 0)
        std::exit(1);
    const auto start = std::chrono::steady_clock::now();
    std::vector<float> buffer(kValues);
    for (int r = 0; r < kRecords; ++r) {
        const std::vector<double> v = series(r);
        for (int i = 0; i < kValues; ++i)
            buffer[static_cast<std::size_t>(i)] = static_cast<float>(v[static_cast<std::size_t>(i)]);
        const std::string path = "//E" + std::to_string(r) + "/FLOW//1HOUR/RUN/";
        std::int32_t n = kValues, plan = 0, st = 0;
        zsrts_(table.data(), path.c_str(), "01JAN2001", "0100", &n, buffer.data(), "CFS     ",
               "INST-VAL", &plan, &st, static_cast<std::int32_t>(path.size()), 9, 4, 8, 8);
    }
    const double written = seconds(start);
    double sum = 0;
    for (int r = 0; r < kRecords; ++r) {
        std::string path = "//E" + std::to_string(r) + "/FLOW//1HOUR/RUN/";
        std::string units(8, ' '), type(8, ' ');
        std::int32_t n = kValues, offset = 0, st = 0;
        zrrts_(table.data(), path.data(), "01JAN2001", "0100", &n, buffer.data(), units.data(),
               type.data(), &offset, &st, static_cast<std::int32_t>(path.size()), 9, 4, 8, 8);
        std::vector<double> values(kValues);
        for (int i = 0; i < kValues; ++i) {
            const float f = buffer[static_cast<std::size_t>(i)];
            values[static_cast<std::size_t>(i)] = (st >= 1 && f == qor::KST_MISSING) ? tal::kMissingValue : f;
        }
        sum += values[kValues - 1];
    }
    const double elapsed = seconds(start);
    zclose_(table.data());
    std::printf("  bare entry points: %.3f s (check %.1f; write %.3f, read %.3f)\n", elapsed,
                sum, written, elapsed - written);
    return elapsed;
}

double dataManager(const std::string &dir) {
    QorDataManager::setDefaultDirectory(dir + "/");
    QorDataManager::setDefaultFileName("managed");
    QorDataManager::setDefaultPartF("RUN");
    QorDataManager::setDefaultStartTime(DateTime("01JAN2001", "0100", kGranularityMinute));
    QorDataManager::setDefaultEndTime(DateTime("01JAN2002", "0000", kGranularityMinute));
    TimeSeriesBase::setDefaultInterval(60);
    const auto start = std::chrono::steady_clock::now();
    {
        std::vector<TimeSeriesRecord> records(kRecords);
        for (int r = 0; r < kRecords; ++r) {
            TimeSeriesRecord &record = records[static_cast<std::size_t>(r)];
            record.setPartB("E" + std::to_string(r));
            record.setPartC("FLOW");
            record.setUnitsLabel("CFS");
            const std::vector<double> v = series(r);
            if (record.store(v.data(), kValues, 1) != kValues)
                std::exit(2);
        }
    }
    const double written = seconds(start);
    // Reads go to the file, as in a later run.
    QorDataManager::purgeDataBlockCache();
    const double purged = seconds(start);
    double sum = 0;
    {
        std::vector<TimeSeriesRecord> records(kRecords);
        for (int r = 0; r < kRecords; ++r) {
            TimeSeriesRecord &record = records[static_cast<std::size_t>(r)];
            record.setPartB("E" + std::to_string(r));
            record.setPartC("FLOW");
            const double *values = nullptr;
            if (record.retrieve(values, 0) != kValues)
                std::exit(3);
            sum += values[kValues - 1];
        }
    }
    const double elapsed = seconds(start);
    QorDataManager::freeDataBlockCache();
    std::printf("  data manager:      %.3f s (check %.1f; write %.3f, purge %.3f, read %.3f)\n",
                elapsed, sum, written, purged - written, elapsed - purged);
    return elapsed;
}

} // namespace

int main() {
    std::int32_t level = 1;
    zset_("MLEVEL", " ", &level, 6, 1); // keep the library's open and close lines quiet
    std::printf("%d records of %d hourly values, written then read\n", kRecords, kValues);
    // Alternating rounds on fresh files; the best round of each side counts, so that a busy
    // machine does not decide the ratio.
    double bare = 1e30, managed = 1e30;
    for (int round = 0; round < 3; ++round) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qor-bench-datamanager-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return 1;
        if (round % 2 == 0) {
            bare = std::min(bare, bareEntryPoints(pattern));
            managed = std::min(managed, dataManager(pattern));
        } else {
            managed = std::min(managed, dataManager(pattern));
            bare = std::min(bare, bareEntryPoints(pattern));
        }
        std::filesystem::remove_all(pattern);
    }
    std::printf("ratio data manager / bare: %.2f (target at most 1.30)\n", managed / bare);
    return 0;
}
