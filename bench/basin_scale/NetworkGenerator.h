// Writes a project whose basin model is a binary tree of subbasins, for the scale benchmark.
#pragma once

#include <string>

namespace bench {

// The tree of n subbasins: subbasin Si drains to junction Ji; for i > 1 junction Ji drains to
// reach Ri and Ri to junction J(i/2), so J1 is the outlet and every junction but the leaves
// takes two reaches. 3n - 1 elements. Subbasins lose by SCS curve number, transform by the SCS
// unit graph and keep a recession baseflow; reaches route by Muskingum. The meteorologic model
// gives every subbasin the hourly series of the gage "Rain" (a year of storms, stored in the
// project's KST file); the control specifications are one year at 1-hour steps.
struct NetworkFiles {
    std::string home;      // the projects home: its list, the script and the project folder
    std::string directory; // the project's folder, "Bench" in the home
    std::string project;   // "Bench"
    std::string run;       // "Run 1"
    std::string script;    // a batch script that opens the project and computes the run
};

// Writes the projects home (made if missing); false with a note on stderr on failure.
bool writeNetworkProject(int n, const std::string &home, NetworkFiles &files);

// Element counts of a network of n subbasins.
inline int networkElements(int n) { return 3 * n - 1; }

} // namespace bench
