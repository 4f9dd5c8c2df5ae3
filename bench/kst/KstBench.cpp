// Stores and reads back regular time series in KST, SQLite and a raw indexed file; prints MB/s.
#include "QorLib42/KST/Kst.h"
#include "QorLib42/KST/KstTimeSeries.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Shape {
    const char* name;
    int series;
    int values;
    const char* interval;
    const char* startDate;
    const char* startTime;
};

// A hydrograph-like series: base flow held for spells, rises and recessions, 0.1 resolution.
std::vector<float> makeSeries(int id, int n) {
    std::vector<float> v(static_cast<std::size_t>(n));
    std::mt19937 rng(static_cast<unsigned>(id) * 7919u + 17u);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    float q = 20.0f + 10.0f * u(rng);
    for (int i = 0; i < n; ++i) {
        if (u(rng) < 0.01f)
            q += 50.0f * u(rng);
        else if (q > 25.0f && i % 3 == 0)
            q = 25.0f + (q - 25.0f) * 0.9f;
        v[static_cast<std::size_t>(i)] = std::round(q * 10.0f) / 10.0f;
    }
    return v;
}

double mbps(double bytes, double seconds) { return bytes / 1.0e6 / std::max(seconds, 1e-9); }

struct Result {
    double write = 0, read = 0;
};

std::string seriesPath(int i, const Shape& s) {
    return "/BENCH/LOC" + std::to_string(i) + "/FLOW//" + s.interval + "/RUN/";
}

// exclusive: the file is opened for this process alone, which lets the store keep its writes
// in memory until they fill its journal or the file is closed; otherwise the default
// multi-user access puts every update on the disk as it ends.
Result runKst(const std::string& dir, const Shape& s, const std::vector<std::vector<float>>& data,
              const std::vector<int>& order, int scheme, bool exclusive) {
    std::vector<std::int32_t> table(qor::kst::IFLTAB_SIZE, 0);
    qor::kst::ZSET("SIZE", "", 60000);
    if (exclusive)
        qor::kst::ZSET("EXCL", "ON", 0);
    std::int32_t status = 0;
    const std::string file = dir + "/bench_" + s.name + std::to_string(scheme) +
                             (exclusive ? "x" : "") + ".kst";
    qor::kst::ZOPEN(table.data(), file, status);
    if (status != 0) {
        std::fprintf(stderr, "cannot open %s\n", file.c_str());
        std::exit(1);
    }
    Result r;
    auto t0 = Clock::now();
    for (int i = 0; i < s.series; ++i) {
        const auto& v = data[static_cast<std::size_t>(i)];
        const std::string path = seriesPath(i, s);
        qor::kst::TsStore r;
        r.path = path, r.date = s.startDate, r.time = s.startTime;
        r.nvals = static_cast<std::int32_t>(v.size());
        r.run.values = v.data();
        r.units = "CFS", r.type = "INST-VAL";
        r.compression.scheme = scheme;
        r.compression.precision = -1;
        qor::kst::ZSRTSX(table.data(), r, status);
        if (status != 0) {
            std::fprintf(stderr, "store failed: %d\n", status);
            std::exit(1);
        }
    }
    auto t1 = Clock::now();
    std::vector<float> out(static_cast<std::size_t>(s.values));
    for (int i : order) {
        std::string p = seriesPath(i, s);
        qor::kst::TsRetrieved got;
        qor::kst::ZRRTSX(table.data(), p,
                         {.date = s.startDate,
                          .time = s.startTime,
                          .capacity = s.values,
                          .values = out.data(),
                          .quiet = true},
                         got);
        status = got.status;
        if (status > 1 || std::fabs(out[0] - data[static_cast<std::size_t>(i)][0]) > 0.051f) {
            std::fprintf(stderr, "read failed: %d\n", status);
            std::exit(1);
        }
    }
    auto t2 = Clock::now();
    qor::kst::ZCLOSE(table.data());
    const double bytes = 4.0 * s.series * s.values;
    r.write = mbps(bytes, std::chrono::duration<double>(t1 - t0).count());
    r.read = mbps(bytes, std::chrono::duration<double>(t2 - t1).count());
    return r;
}

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

Result runSqlite(const std::string& dir, const Shape& s,
                 const std::vector<std::vector<float>>& data, const std::vector<int>& order,
                 int pass) {
    sqlite3* db = nullptr;
    const std::string file = dir + "/bench_" + s.name + std::to_string(pass) + ".db";
    check(sqlite3_open(file.c_str(), &db), db, "open");
    // KST commits its file to disk only when it is closed, and the raw file never: with
    // synchronous=NORMAL SQLite would still sync the log at every checkpoint, a cost the
    // others do not pay. OFF gives all three the same durability within a run.
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;", nullptr, nullptr,
                       nullptr),
          db, "pragma");
    check(sqlite3_exec(db, "CREATE TABLE series(name TEXT PRIMARY KEY, data BLOB)", nullptr,
                       nullptr, nullptr),
          db, "create");
    sqlite3_stmt* ins = nullptr;
    sqlite3_stmt* sel = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO series VALUES(?, ?)", -1, &ins, nullptr),
          db, "prepare");
    check(sqlite3_prepare_v2(db, "SELECT data FROM series WHERE name = ?", -1, &sel, nullptr), db,
          "prepare");
    Result r;
    auto t0 = Clock::now();
    // One transaction per series, as each KST store is one locked update.
    for (int i = 0; i < s.series; ++i) {
        const auto& v = data[static_cast<std::size_t>(i)];
        const std::string name = seriesPath(i, s);
        sqlite3_bind_text(ins, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(ins, 2, v.data(), static_cast<int>(v.size() * 4), SQLITE_STATIC);
        check(sqlite3_step(ins), db, "insert");
        sqlite3_reset(ins);
    }
    auto t1 = Clock::now();
    std::vector<float> out(static_cast<std::size_t>(s.values));
    for (int i : order) {
        const std::string name = seriesPath(i, s);
        sqlite3_bind_text(sel, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(sel), db, "select");
        const void* blob = sqlite3_column_blob(sel, 0);
        const int len = sqlite3_column_bytes(sel, 0);
        std::memcpy(out.data(), blob, static_cast<std::size_t>(std::min<int>(len, s.values * 4)));
        sqlite3_reset(sel);
        if (out[0] != data[static_cast<std::size_t>(i)][0]) {
            std::fprintf(stderr, "sqlite read mismatch\n");
            std::exit(1);
        }
    }
    auto t2 = Clock::now();
    sqlite3_finalize(ins);
    sqlite3_finalize(sel);
    sqlite3_close(db);
    const double bytes = 4.0 * s.series * s.values;
    r.write = mbps(bytes, std::chrono::duration<double>(t1 - t0).count());
    r.read = mbps(bytes, std::chrono::duration<double>(t2 - t1).count());
    return r;
}

Result runRaw(const std::string& dir, const Shape& s, const std::vector<std::vector<float>>& data,
              const std::vector<int>& order, int pass) {
    const std::string file = dir + "/bench_" + s.name + std::to_string(pass) + ".raw";
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        std::perror("raw open");
        std::exit(1);
    }
    std::unordered_map<std::string, std::pair<off_t, std::size_t>> index;
    Result r;
    off_t end = 0;
    auto t0 = Clock::now();
    for (int i = 0; i < s.series; ++i) {
        const auto& v = data[static_cast<std::size_t>(i)];
        const std::size_t len = v.size() * 4;
        if (::pwrite(fd, v.data(), len, end) != static_cast<ssize_t>(len)) {
            std::perror("raw write");
            std::exit(1);
        }
        index[seriesPath(i, s)] = {end, len};
        end += static_cast<off_t>(len);
    }
    auto t1 = Clock::now();
    std::vector<float> out(static_cast<std::size_t>(s.values));
    for (int i : order) {
        const auto& [off, len] = index.at(seriesPath(i, s));
        if (::pread(fd, out.data(), len, off) != static_cast<ssize_t>(len) ||
            out[0] != data[static_cast<std::size_t>(i)][0]) {
            std::fprintf(stderr, "raw read failed\n");
            std::exit(1);
        }
    }
    auto t2 = Clock::now();
    ::close(fd);
    const double bytes = 4.0 * s.series * s.values;
    r.write = mbps(bytes, std::chrono::duration<double>(t1 - t0).count());
    r.read = mbps(bytes, std::chrono::duration<double>(t2 - t1).count());
    return r;
}

} // namespace

// Arguments, for profiling one side: a shape letter (a or b), a scheme (0 plain, 2
// compressed) and "kst" to skip the baselines. Without arguments every workload runs.
int main(int argc, char** argv) {
    const std::string onlyShape = argc > 1 ? argv[1] : "";
    const int onlyScheme = argc > 2 ? std::atoi(argv[2]) : -1;
    const bool kstOnly = argc > 3 && std::string(argv[3]) == "kst";
    char tmpl[] = "/tmp/bench-kst-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = tmpl;
    qor::kst::ZSET("ABORT", "OFF", 0);
    qor::kst::ZSET("MLEVEL", "", 1); // errors only: no log line per record

    const Shape shapes[] = {
        {"a", 2000, 8760, "1HOUR", "01JAN1991", "0100"},
        {"b", 20000, 96, "1HOUR", "01MAR1991", "0100"},
    };
    std::printf("%-28s %9s %9s %9s %9s %9s %9s %9s %9s\n", "workload (MB/s of values)",
                "KST w", "SQLite w", "raw w", "KST r", "SQLite r", "raw r", "KST/SQL", "KST/raw");
    for (const Shape& s : shapes) {
        if (!onlyShape.empty() && onlyShape != s.name)
            continue;
        std::vector<std::vector<float>> data;
        data.reserve(static_cast<std::size_t>(s.series));
        for (int i = 0; i < s.series; ++i)
            data.push_back(makeSeries(i, s.values));
        std::vector<int> order(static_cast<std::size_t>(s.series));
        for (int i = 0; i < s.series; ++i)
            order[static_cast<std::size_t>(i)] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937(42));
        for (int scheme : {0, 2}) {
            if (onlyScheme >= 0 && onlyScheme != scheme)
                continue;
            const Result k = runKst(dir, s, data, order, scheme, false);
            const Result x = runKst(dir, s, data, order, scheme, true);
            const Result q = kstOnly ? Result{1, 1} : runSqlite(dir, s, data, order, scheme);
            const Result w = kstOnly ? Result{1, 1} : runRaw(dir, s, data, order, scheme);
            for (const bool exclusive : {false, true}) {
                const Result& r = exclusive ? x : k;
                char label[64];
                std::snprintf(label, sizeof label, "(%s) %dx%d %s%s", s.name, s.series,
                              s.values, scheme ? "compr." : "plain",
                              exclusive ? " excl" : "");
                std::printf("%-28s %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %4.2f/%4.2f %4.2f/%4.2f\n",
                            label, r.write, q.write, w.write, r.read, q.read, w.read,
                            r.write / q.write, r.read / q.read, r.write / w.write,
                            r.read / w.read);
            }
            std::fflush(stdout);
        }
    }
    std::printf("ratios: write/read; KST rows: default multi-user access, then exclusive "
                "access (\"excl\")\n");
    std::filesystem::remove_all(dir);
    return 0;
}
