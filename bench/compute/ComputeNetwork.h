// The synthetic network of the compute benchmarks: a main stem of N junctions with one lateral
// subbasin each, written as a project (SI units, an SCS design storm, one year's window).
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace compute_bench {

namespace fs = std::filesystem;

// Parameters shared by the project's files and the direct loop (SI units).
constexpr double kArea = 25.0;            // km2
constexpr double kInitialLoss = 10.0;     // mm
constexpr double kConstantRate = 2.5;     // mm/h
constexpr double kTc = 3.0, kR = 4.0;     // h
constexpr double kRecession = 0.8, kInitialFlow = 1.5, kThreshold = 2.0;
constexpr double kMuskK = 2.0, kMuskX = 0.2;
constexpr int kMuskSteps = 3;

// Subbasins, junctions and reaches together, n + n + (n - 1); for example, n = 10 gives 29
// elements.
inline int elementCount(int n) { return 3 * n - 1; }

// S1 and S2 both drain to J1 and each later Sk to J(k-1), so for n = 3, S3 goes to J2 and J3 takes
// only reach R2.
inline std::string subbasinDownstream(int i) { return i <= 2 ? "J1" : "J" + std::to_string(i - 1); }

// Binary mode keeps each "\n" as written; an existing file is replaced.
inline void writeText(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Writes the project file naming the meteorologic, basin and control files, plus a run file that
// ties them together as "Run 1"; ComputeBench opens the project by that name and selects that run.
inline void writeProject(const fs::path &dir, int n, int interval) {
    fs::create_directories(dir);
    writeText(dir / "Bench.tal", "Project: Bench\n     Default KST File Name: Bench.kst\nEnd:\n\n"
                                 "Precipitation: Storm\n     FileName: Storm.met\nEnd:\n\n"
                                 "Basin: Net\n     FileName: Net.basin\nEnd:\n\n"
                                 "Control: Year\n     FileName: Year.control\nEnd:\n\n");
    writeText(dir / "Bench.run", "Run: Run 1\n     Basin: Net\n     Precip: Storm\n"
                                 "     Control: Year\nEnd:\n\n");
    // The window is one calendar year, and the interval is in minutes: ComputeBench counts
    // 365*24*60/interval steps, so 60 gives 8760.
    writeText(dir / "Year.control", "Control: Year\n     Start Date: 1 January 2001\n"
                                    "     Start Time: 00:00\n     End Date: 1 January 2002\n"
                                    "     End Time: 00:00\n     Time Interval: " +
                                        std::to_string(interval) + "\nEnd:\n");
    std::ostringstream met;
    met << "Precip: Storm\n     Unit System: SI\n     Precipitation Method: SCS Storm\nEnd:\n\n"
        << "Method Parameters: SCS Storm\n     Storm Depth: 150\n     Storm Type: Type II\n"
        << "End:\n\n";
    // Each subbasin is listed with an empty block, so each one gets the same 150 mm storm.
    for (int i = 1; i <= n; ++i)
        met << "Subbasin: S" << i << "\nEnd:\n\n";
    writeText(dir / "Storm.met", met.str());

    std::ostringstream basin;
    basin << "Basin: Net\n     Unit System: SI\nEnd:\n\n";
    // The same constants feed computeDirectly in ComputeBench, so the project and the direct loop
    // compute the same hydrology.
    for (int i = 1; i <= n; ++i)
        basin << "Subbasin: S" << i << "\n     Area: " << kArea
              << "\n     Downstream: " << subbasinDownstream(i)
              << "\n\n     LossRate: Initial+Constant\n     Percent Impervious Area: 0"
              << "\n     Initial Loss: " << kInitialLoss
              << "\n     Constant Loss Rate: " << kConstantRate
              << "\n\n     Transform: Clark\n     Time of Concentration: " << kTc
              << "\n     Storage Coefficient: " << kR
              << "\n\n     Baseflow: Recession\n     Recession Factor: " << kRecession
              << "\n     Initial Flow: " << kInitialFlow << "\n     Threshold Flow: " << kThreshold
              << "\nEnd:\n\n";
    for (int k = 1; k <= n; ++k) {
        basin << "Junction: J" << k << "\n";
        // Only JN has no Downstream, which makes it the outlet.
        if (k < n)
            basin << "     Downstream: R" << k << "\n";
        basin << "End:\n\n";
    }
    // Reach Rk takes Jk's outflow and drains to J(k+1), which chains the main stem from J1 to JN.
    for (int k = 1; k < n; ++k)
        basin << "Reach: R" << k << "\n     Downstream: J" << k + 1
              << "\n\n     Route: Muskingum\n     Muskingum K: " << kMuskK
              << "\n     Muskingum X: " << kMuskX << "\n     Muskingum Steps: " << kMuskSteps
              << "\nEnd:\n\n";
    writeText(dir / "Net.basin", basin.str());
}

} // namespace compute_bench
