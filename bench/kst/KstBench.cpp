// What a user of the store sees, per series, against SQLite and one raw file per series.
//
// Each workload stores N regular series of V values, reads them all back in the writing
// session, closes the file, opens it afresh and reads them all again; every value is checked.
// Times are microseconds per series:
//   write        open + every store + close (the close writes out what the store kept back)
//   read session reads before the close, in random order
//   read reopen  open + reads in random order + close of a file opened afresh
// KST rows: default settings (no size hint: the main row), then exclusive access. SQLite rows:
// one transaction per series (as each store is one locked update), then one transaction for
// all writes. Both use WAL, synchronous=OFF and prepared statements, one BLOB row per series.
//
// Usage: bench_kst [--min-series N] [--max-series N] [--max-values V] [--only kst]
//   --min-series, --max-series and --max-values skip the workloads outside those sizes (to
//   run by hand quickly, or one workload at a time); --only kst skips the baselines.
#include "QorLib42/KST/Kst.h"
#include "QorLib42/KST/KstTimeSeries.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One benchmark size: how many series, how many values each, and the interval text that goes into
// every series path.
struct Workload {
    int series;
    int values;
    const char* interval;
};

// Times in microseconds per series.
struct Times {
    // readSession starts at -1 and stays there when a run has no in-session read. runRaw is such a
    // run, and row then prints "-" in that column.
    double write = 0, readSession = -1, readReopen = 0;
};

// Every check failure ends the process with status 1. An id of -1 marks a failure that belongs to
// no single series, such as an open.
[[noreturn]] void fail(const char* what, int id) {
    std::fprintf(stderr, "%s (series %d)\n", what, id);
    std::exit(1);
}

// Elapsed microseconds divided by the series count. For example, 2 s over 2000 series gives 1000
// µs per series.
double usPer(Clock::time_point from, Clock::time_point to, int series) {
    return std::chrono::duration<double, std::micro>(to - from).count() / series;
}

// A few hydrograph-like series (0.1 resolution: exact in single precision) that the workload's
// series cycle through; the first value of each series is its own number, so no two are alike.
class Data {
public:
    // Each pool entry comes from its own fixed seed (p * 7919 + 17), so every run of the benchmark
    // stores the same data. At each step there is a 1% chance of a rise of up to 50. Otherwise, on
    // every third index a value above 25 keeps 90% of its excess: 30 becomes 25 + 5 * 0.9 = 29.5.
    explicit Data(int values) : values_(values) {
        for (int p = 0; p < kPool; ++p) {
            std::vector<float> v(static_cast<std::size_t>(values));
            std::mt19937 rng(static_cast<unsigned>(p) * 7919u + 17u);
            std::uniform_real_distribution<float> u(0.0f, 1.0f);
            float q = 20.0f + 10.0f * u(rng);
            for (int i = 0; i < values; ++i) {
                if (u(rng) < 0.01f)
                    q += 50.0f * u(rng);
                else if (q > 25.0f && i % 3 == 0)
                    q = 25.0f + (q - 25.0f) * 0.9f;
                // The cast to int truncates to one decimal: q = 37.46 gives 374, which is stored
                // as 37.4.
                v[static_cast<std::size_t>(i)] = static_cast<float>(static_cast<int>(q * 10.0f)) / 10.0f;
            }
            pool_.push_back(std::move(v));
        }
        scratch_.resize(static_cast<std::size_t>(values));
    }
    // The values of series id (valid until the next call).
    const float* series(int id) {
        // Series id reuses pool entry id % 61. Series 61 shares pool 0's values, but its first
        // value is 61 rather than 0.
        const auto& p = pool_[static_cast<std::size_t>(id % kPool)];
        // The 4 is the byte size of a float. scratch_ was sized to the same values count in the
        // constructor, so the copy fits.
        std::memcpy(scratch_.data(), p.data(), p.size() * 4);
        scratch_[0] = static_cast<float>(id);
        // The same buffer is returned on every call. A caller must finish with the pointer, for
        // example by storing or binding and stepping, before asking for the next series.
        return scratch_.data();
    }
    // Whether got holds every value of series id.
    bool matches(int id, const float* got) const {
        const auto& p = pool_[static_cast<std::size_t>(id % kPool)];
        // Value 0 is compared against the id. The rest are compared byte for byte with the pool
        // entry, so the check is bitwise rather than numeric.
        return got[0] == static_cast<float>(id) &&
               std::memcmp(got + 1, p.data() + 1, (p.size() - 1) * 4) == 0;
    }
    int values() const { return values_; }

private:
    // Number of distinct value patterns that the series cycle through.
    static constexpr int kPool = 61;
    int values_;
    std::vector<std::vector<float>> pool_;
    // The one buffer that series() fills and returns.
    std::vector<float> scratch_;
};

// i = 7 with interval 1HOUR gives "/BENCH/LOC7/FLOW//1HOUR/RUN/". The empty part between the two
// slashes is part of every path.
std::string seriesPath(int i, const Workload& w) {
    return "/BENCH/LOC" + std::to_string(i) + "/FLOW//" + w.interval + "/RUN/";
}

// --- KST ---

void kstOpen(std::vector<std::int32_t>& table, const std::string& file, bool exclusive) {
    // The exclusive setting is made only before this open. The reopen in runKst passes false, so
    // it does not make the call.
    if (exclusive)
        qor::kst::ZSET("EXCL", "ON", 0);
    std::int32_t status = 0;
    // table is the open file's state array, and it is passed to every later KST call on this file.
    qor::kst::ZOPEN(table.data(), file, status);
    if (status != 0)
        fail("cannot open the KST file", -1);
}

void kstReadAll(std::vector<std::int32_t>& table, const Workload& w, Data& data,
                const std::vector<int>& order, std::vector<float>& out) {
    for (int i : order) {
        std::string p = seriesPath(i, w);
        qor::kst::TsRetrieved got;
        // Reads from the same start date and time that runKst stores with, into out, which holds
        // at most w.values values.
        qor::kst::ZRRTSX(table.data(), p,
                         {.date = "01JAN1991",
                          .time = "0100",
                          .capacity = w.values,
                          .values = out.data(),
                          .quiet = true},
                         got);
        // A read passes only if its status is 0, it returned exactly w.values values, and those
        // values match the series.
        if (got.status != 0 || got.nvals != w.values || !data.matches(i, out.data()))
            fail("KST read back wrong values", i);
    }
}

// Timeline: t0..t1 covers the open and every store, t1..t2 the in-session reads, t2..t3 the close,
// and t3..t4 the reopen, reads and close. write adds the store span to the close span.
Times runKst(const std::string& dir, const Workload& w, Data& data, const std::vector<int>& order,
             bool exclusive) {
    // The two KST variants use different file names. Removing the file first makes each run start
    // from no file.
    const std::string file = dir + "/bench" + (exclusive ? "x" : "") + ".kst";
    std::filesystem::remove(file);
    // IFLTAB_SIZE zeroed 32-bit words that hold the open file's state across ZOPEN, the stores,
    // the reads and ZCLOSE.
    std::vector<std::int32_t> table(qor::kst::IFLTAB_SIZE, 0);
    std::vector<float> out(static_cast<std::size_t>(w.values));
    Times r;
    const auto t0 = Clock::now();
    kstOpen(table, file, exclusive);
    for (int i = 0; i < w.series; ++i) {
        const std::string path = seriesPath(i, w);
        qor::kst::TsStore s;
        s.path = path, s.date = "01JAN1991", s.time = "0100";
        s.nvals = w.values;
        // This points into Data's buffer, which the next data.series call overwrites. The store
        // must therefore finish with it within this iteration.
        s.run.values = data.series(i);
        s.units = "CFS", s.type = "INST-VAL";
        std::int32_t status = 0;
        qor::kst::ZSRTSX(table.data(), s, status);
        if (status != 0)
            fail("KST store failed", i);
    }
    const auto t1 = Clock::now();
    kstReadAll(table, w, data, order, out);
    const auto t2 = Clock::now();
    // Timed on its own, because the close writes out what the store kept back, and that cost is
    // counted as write time.
    qor::kst::ZCLOSE(table.data());
    const auto t3 = Clock::now();
    // The reopen is always made without exclusive access. That way both variants' reopen reads
    // start from the same kind of open.
    kstOpen(table, file, false);
    kstReadAll(table, w, data, order, out);
    qor::kst::ZCLOSE(table.data());
    const auto t4 = Clock::now();
    r.write = usPer(t0, t1, w.series) + usPer(t2, t3, w.series);
    r.readSession = usPer(t1, t2, w.series);
    r.readReopen = usPer(t3, t4, w.series);
    std::filesystem::remove(file);
    return r;
}

// --- SQLite ---

void check(int rc, sqlite3* db, const char* what) {
    // DONE and ROW count as success alongside OK, because check also guards sqlite3_step results.
    // Any other code prints SQLite's message and exits with status 1.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

sqlite3* sqliteOpen(const std::string& file) {
    sqlite3* db = nullptr;
    check(sqlite3_open(file.c_str(), &db), db, "open");
    // WAL journaling with synchronous=OFF is set on both the first open and the reopen.
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;", nullptr, nullptr,
                       nullptr),
          db, "pragma");
    return db;
}

void sqliteReadAll(sqlite3* db, const Workload& w, Data& data, const std::vector<int>& order,
                   std::vector<float>& out) {
    sqlite3_stmt* sel = nullptr;
    // The select is prepared once per pass and reused for every series through a reset.
    check(sqlite3_prepare_v2(db, "SELECT data FROM series WHERE name = ?", -1, &sel, nullptr), db,
          "prepare");
    for (int i : order) {
        const std::string name = seriesPath(i, w);
        // SQLITE_STATIC means SQLite uses name's bytes without copying them. name lives until the
        // end of the iteration, past the step and the reset.
        sqlite3_bind_text(sel, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
        check(sqlite3_step(sel), db, "select");
        const void* blob = sqlite3_column_blob(sel, 0);
        const int len = sqlite3_column_bytes(sel, 0);
        // Each row must hold exactly values * 4 bytes, for example 384 bytes for 96 values.
        if (len != w.values * 4)
            fail("SQLite read back a wrong length", i);
        // The blob pointer is valid only until the statement is reset, so the copy comes before
        // sqlite3_reset.
        std::memcpy(out.data(), blob, static_cast<std::size_t>(len));
        sqlite3_reset(sel);
        if (!data.matches(i, out.data()))
            fail("SQLite read back wrong values", i);
    }
    sqlite3_finalize(sel);
}

Times runSqlite(const std::string& dir, const Workload& w, Data& data,
                const std::vector<int>& order, bool oneTransaction) {
    // The two SQLite variants use different files. The -wal and -shm side files are removed with
    // the database, so no earlier run's log is left beside it.
    const std::string file = dir + "/bench" + (oneTransaction ? "1" : "") + ".db";
    std::filesystem::remove(file);
    std::filesystem::remove(file + "-wal");
    std::filesystem::remove(file + "-shm");
    std::vector<float> out(static_cast<std::size_t>(w.values));
    Times r;
    const auto t0 = Clock::now();
    sqlite3* db = sqliteOpen(file);
    check(sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS series(name TEXT PRIMARY KEY, data BLOB)",
                       nullptr, nullptr, nullptr),
          db, "create");
    sqlite3_stmt* ins = nullptr;
    // INSERT OR REPLACE on the primary-key name means a repeated name overwrites its row rather
    // than failing.
    check(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO series VALUES(?, ?)", -1, &ins, nullptr),
          db, "prepare");
    // Without this BEGIN, each insert step runs as its own autocommit transaction.
    if (oneTransaction)
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    for (int i = 0; i < w.series; ++i) {
        const std::string name = seriesPath(i, w);
        sqlite3_bind_text(ins, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
        // SQLITE_STATIC on Data's shared buffer is enough, because the step consumes it before the
        // next data.series call.
        sqlite3_bind_blob(ins, 2, data.series(i), w.values * 4, SQLITE_STATIC);
        check(sqlite3_step(ins), db, "insert");
        sqlite3_reset(ins);
    }
    if (oneTransaction)
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_finalize(ins);
    const auto t1 = Clock::now();
    sqliteReadAll(db, w, data, order, out);
    const auto t2 = Clock::now();
    // Counted as write time, matching the KST close.
    check(sqlite3_close(db), db, "close");
    const auto t3 = Clock::now();
    db = sqliteOpen(file);
    sqliteReadAll(db, w, data, order, out);
    sqlite3_close(db);
    const auto t4 = Clock::now();
    // Same timeline and sums as runKst, so the rows can be compared column by column.
    r.write = usPer(t0, t1, w.series) + usPer(t2, t3, w.series);
    r.readSession = usPer(t1, t2, w.series);
    r.readReopen = usPer(t3, t4, w.series);
    std::filesystem::remove(file);
    return r;
}

// --- one raw file per series ---

Times runRaw(const std::string& dir, const Workload& w, Data& data, const std::vector<int>& order) {
    const std::string folder = dir + "/raw";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    // Bytes per file, for example 8760 values gives 35040 bytes.
    const auto bytes = static_cast<std::size_t>(w.values) * 4;
    auto name = [&](int i) { return folder + "/s" + std::to_string(i); };
    std::vector<float> out(static_cast<std::size_t>(w.values));
    Times r;
    const auto t0 = Clock::now();
    for (int i = 0; i < w.series; ++i) {
        // O_TRUNC makes a file left from an earlier workload be overwritten rather than extended.
        const int fd = ::open(name(i).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::write(fd, data.series(i), bytes) != static_cast<ssize_t>(bytes))
            fail("raw write failed", i);
        ::close(fd);
    }
    const auto t1 = Clock::now();
    for (int i : order) {
        const int fd = ::open(name(i).c_str(), O_RDONLY);
        // A short read fails, just like wrong values do.
        if (fd < 0 || ::read(fd, out.data(), bytes) != static_cast<ssize_t>(bytes) ||
            !data.matches(i, out.data()))
            fail("raw read failed", i);
        ::close(fd);
    }
    const auto t2 = Clock::now();
    // Raw files have no session, so the single read pass is recorded as the reopen read and
    // readSession stays -1.
    r.write = usPer(t0, t1, w.series);
    r.readReopen = usPer(t1, t2, w.series);
    std::filesystem::remove_all(folder);
    return r;
}

void row(const char* label, const Times& t) {
    if (t.readSession < 0)
        std::printf("  %-34s %10.1f %10s %10.1f\n", label, t.write, "-", t.readReopen);
    else
        std::printf("  %-34s %10.1f %10.1f %10.1f\n", label, t.write, t.readSession, t.readReopen);
}

} // namespace

int main(int argc, char** argv) {
    long minSeries = 0, maxSeries = 1L << 30, maxValues = 1L << 30;
    bool kstOnly = false;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        // atol turns a non-numeric value into 0.
        if (arg == "--min-series" && a + 1 < argc)
            minSeries = std::atol(argv[++a]);
        else if (arg == "--max-series" && a + 1 < argc)
            maxSeries = std::atol(argv[++a]);
        else if (arg == "--max-values" && a + 1 < argc)
            maxValues = std::atol(argv[++a]);
        else if (arg == "--only" && a + 1 < argc)
            kstOnly = std::string(argv[++a]) == "kst";
        else {
            // An unknown option, or an option with no value after it, prints usage and exits with
            // status 2.
            std::fprintf(stderr,
                         "usage: %s [--min-series N] [--max-series N] [--max-values V] [--only kst]\n",
                         argv[0]);
            return 2;
        }
    }
    // mkdtemp replaces the XXXXXX in this array in place, so dir gets the real directory name.
    char tmpl[] = "/tmp/bench-kst-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = tmpl;
    qor::kst::ZSET("ABORT", "OFF", 0);
    qor::kst::ZSET("MLEVEL", "", 0); // errors only: no open, close or record lines

    const Workload workloads[] = {
        {200, 96, "1HOUR"},   {2000, 96, "1HOUR"},   {20000, 96, "1HOUR"},
        {200000, 96, "1HOUR"}, {2000, 8760, "1HOUR"}, {20000, 8760, "1HOUR"},
    };
    std::printf("microseconds per series; every value checked\n");
    for (const Workload& w : workloads) {
        // A workload runs only if its series count is within the min and max and its value count
        // is at most the max.
        if (w.series < minSeries || w.series > maxSeries || w.values > maxValues)
            continue;
        Data data(w.values);
        std::vector<int> order(static_cast<std::size_t>(w.series));
        for (int i = 0; i < w.series; ++i)
            order[static_cast<std::size_t>(i)] = i;
        // The fixed seed 42 gives the same random read order for every store in a workload and on
        // every run.
        std::shuffle(order.begin(), order.end(), std::mt19937(42));
        std::printf("%d series of %d values\n  %-34s %10s %10s %10s\n", w.series, w.values, "",
                    "write", "read sess.", "read reopen");
        row("KST default", runKst(dir, w, data, order, false));
        // Flushing after each row makes results appear while long workloads are still running.
        std::fflush(stdout);
        row("KST exclusive", runKst(dir, w, data, order, true));
        std::fflush(stdout);
        if (!kstOnly) {
            row("SQLite, a transaction per series", runSqlite(dir, w, data, order, false));
            row("SQLite, one transaction", runSqlite(dir, w, data, order, true));
            row("raw, one file per series", runRaw(dir, w, data, order));
        }
        std::fflush(stdout);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
