// The scale benchmark's project: files written as a user's project would hold them, and the
// gage series stored through the store's entry points.
#include "NetworkGenerator.h"

#include "QorLib42/mixed/Entry.h"
#include "QorLib42/mixed/EntryTimeSeries.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace bench {

namespace {

// The number of hours in a 365-day year, 8760. This is the length of the gage series, and it
// matches the hourly control year from 1 January 2001 to 1 January 2002.
constexpr int kHours = 365 * 24;

// The stream is closed before it is checked, so a failure while flushing the last bytes is
// reported too.
bool writeText(const fs::path &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// resize cuts a longer text and blank-pads a shorter one, which gives the fixed-length fields the
// entry points expect.
std::string padded(const std::string &text, std::size_t length) {
    std::string field = text;
    field.resize(length, ' ');
    return field;
}

// A year of hourly rain (mm per hour): a 12-hour storm of 40 mm every ten days.
std::vector<float> rainYear() {
    std::vector<float> rain(kHours, 0.0f);
    // Storms start at hour 24 and then every 240 hours, as long as all 12 hours fit. The last
    // start is hour 8664, ending at 8676 of 8760, which makes 37 storms. Within a storm, h = 0..5
    // gives factors 1 to 6 and h = 6..11 gives 6 down to 1, so the two peak hours each get 6 ×
    // 40/36 ≈ 6.67.
    for (int start = 24; start + 12 <= kHours; start += 240)
        for (int h = 0; h < 12; ++h)
            rain[static_cast<std::size_t>(start + h)] =
                static_cast<float>(40.0 / 36.0 * (h < 6 ? h + 1 : 12 - h));
    return rain;
}

bool storeRain(const fs::path &kst) {
    // The table of 600 words is the open file's state. It has to stay alive from zopen_ through
    // zsrts_ to zclose_.
    std::vector<std::int32_t> table(600, 0);
    std::int32_t status = -1, quiet = 0;
    // 4 and 0 are the declared lengths of the two texts.
    zset_("MLEV", "", &quiet, 4, 0); // the store says nothing of its work

    const std::string name = kst.string();
    // The entry points take lengths, not terminators, so the name's size is passed explicitly.
    zopen_(table.data(), name.data(), &status, static_cast<std::int32_t>(name.size()));
    if (status != 0) {
        std::fprintf(stderr, "cannot open %s (%d)\n", name.c_str(), status);
        return false;
    }
    std::vector<float> rain = rainYear();
    const std::string path = padded("/BENCH/RAIN/PRECIP-INC//1HOUR/GAGE/", 80);
    const std::string date = padded("01JAN2001", 20), time = padded("0100", 8);
    const std::string units = padded("MM", 12), type = padded("PER-CUM", 12);
    std::int32_t count = kHours, plan = 0;
    status = -1;
    zsrts_(table.data(), path.data(), date.data(), time.data(), &count, rain.data(),
           units.data(), type.data(), &plan, &status, 80, 20, 8, 12, 12);
    // The file is closed before the status is checked, so it is closed on failure too.
    zclose_(table.data());
    if (status != 0) {
        std::fprintf(stderr, "cannot store the gage series (%d)\n", status);
        return false;
    }
    return true;
}

// Subbasin Si drains to junction Ji, and each Ji with i > 1 drains through reach Ri into J(i/2).
// The junctions therefore form a binary tree with J1 as the outlet; for example, J5 → R5 → J2 → R2
// → J1. Curve numbers run from 60 to 89 and lags from 240 to 420.
std::string basinFile(int n) {
    std::ostringstream b;
    b << "Basin: Net\n     Unit System: SI\nEnd:\n\n";
    for (int i = 1; i <= n; ++i)
        b << "Subbasin: S" << i << "\n     Canvas X: " << i << "\n     Canvas Y: 0"
          << "\n     Area: 10\n     Downstream: J" << i
          << "\n\n     LossRate: SCS\n     Percent Impervious Area: 0\n     Curve Number: "
          << 60 + i % 30 << "\n\n     Transform: SCS\n     Lag: " << 240 + 30 * (i % 7)
          << "\n\n     Baseflow: Recession\n     Recession Factor: 0.85\n     Initial Flow: 0.5"
          << "\n     Threshold Flow: 1\nEnd:\n\n";
    for (int i = 1; i <= n; ++i) {
        b << "Junction: J" << i << "\n     Canvas X: " << i << "\n     Canvas Y: 1\n";
        if (i > 1)
            b << "     Downstream: R" << i << "\n";
        b << "End:\n\n";
    }
    // There are n−1 reaches, one for each junction other than J1.
    for (int i = 2; i <= n; ++i)
        b << "Reach: R" << i << "\n     Canvas X: " << i / 2 << "\n     Canvas Y: 2"
          << "\n     From Canvas X: " << i << "\n     From Canvas Y: 1"
          << "\n     Downstream: J" << i / 2
          << "\n\n     Route: Muskingum\n     Muskingum K: 2\n     Muskingum X: 0.2"
          << "\n     Muskingum Steps: 2\nEnd:\n\n";
    return b.str();
}

std::string metFile(int n) {
    std::ostringstream m;
    m << "Precip: Gaged\n     Unit System: SI\n     Precipitation Method: Specified Average\n"
      << "End:\n\n";
    // Every subbasin takes its rain from the single gage Rain.
    for (int i = 1; i <= n; ++i)
        m << "Subbasin: S" << i << "\n     Gage: Rain\nEnd:\n\n";
    return m.str();
}

} // namespace

// The text files are written in turn, and the store comes last. Each && stops at the first
// failure. An error from create_directories is kept in error and surfaces when the first writeText
// fails.
bool writeNetworkProject(int n, const std::string &home, NetworkFiles &files) {
    const fs::path dir = fs::path(home) / "Bench";
    std::error_code error;
    fs::create_directories(dir, error);
    files.home = home;
    files.directory = dir.string();
    files.project = "Bench";
    files.run = "Run 1";
    files.script = (fs::path(home) / "compute.script").string();
    const std::string project = "Project: Bench\n     Default KST File Name: Bench.kst\nEnd:\n\n"
                                "Precipitation: Gaged\n     FileName: Gaged.met\nEnd:\n\n"
                                "Basin: Net\n     FileName: Net.basin\nEnd:\n\n"
                                "Control: Year\n     FileName: Year.control\nEnd:\n\n";
    const std::string run =
        "Run: Run 1\n     Basin: Net\n     Precip: Gaged\n     Control: Year\nEnd:\n\n";
    const std::string control = "Control: Year\n     Start Date: 1 January 2001\n"
                                "     Start Time: 00:00\n     End Date: 1 January 2002\n"
                                "     End Time: 00:00\n     Time Interval: 60\nEnd:\n";
    const std::string gage = "Gage: Rain\n     Gage Type: Precipitation\n"
                             "     Precipitation Type: Incremental\n     Units: MM\n"
                             "     Local to Project: YES\n"
                             "     Pathname: /BENCH/RAIN/PRECIP-INC//1HOUR/GAGE/\nEnd:\n";
    // The script opens the project from files.directory, computes Run 1 and exits with status 0.
    const std::string script = "OpenProject(\"Bench\", \"" + files.directory +
                               "\")\nCompute(\"Run 1\")\nTALExit(0)\n";
    // projects.tal holds a single newline.
    return writeText(dir / "Bench.tal", project) && writeText(dir / "Bench.run", run) &&
           writeText(dir / "Year.control", control) && writeText(dir / "Bench.gage", gage) &&
           writeText(dir / "Net.basin", basinFile(n)) && writeText(dir / "Gaged.met", metFile(n)) &&
           writeText(files.script, script) &&
           writeText(fs::path(home) / "projects.tal", "\n") &&
           storeRain(dir / "Bench.kst");
}

} // namespace bench
