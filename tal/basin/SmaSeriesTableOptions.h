// The show flags of the soil-moisture-accounting time-series table, one set for the program.
#pragma once

#include "tal/core/KeywordBlock.h"

namespace tal {

struct SmaTSSummaryOptions {
    int showPrecipitation = 1;
    int showCanopyStorage = 1;
    int showSurfaceStorage = 1;
    int showSoilStorage = 1;
    int showGw1Storage = 1;
    int showGw2Storage = 1;
    int showSurfaceExcess = 1;
    int showGw1Outflow = 1;
    int showGw2Outflow = 1;
    int showCanopyOverflow = 0;
    int showSoilInfiltration = 0;
    int showPercolationToGw1 = 0;
    int showPercolationToGw2 = 0;
    int showDeepPercolation = 0;
    int showCanopyEt = 0;
    int showSurfaceEt = 0;
    int showSoilEt = 0;
    int showTotalEt = 0;

    // Takes the "show..." keys and "end" of a basin-file block (each flag 1 for "yes" in any
    // case, else 0) and marks the lines it took.
    void readBlock(KeywordList &lines);
};

SmaTSSummaryOptions &smaSeriesTableOptions();

} // namespace tal
