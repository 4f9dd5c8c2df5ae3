/*
 * Holds one program-wide set of show flags for the soil-moisture-accounting series table and fills
 * it from a basin-file keyword block. smaSeriesTableOptions returns a function-local static, so
 * every caller reads and changes the same flags, which start at the defaults in the header.
 * readBlock matches each unused line against a table of key and member-pointer pairs.
 */
#include "tal/basin/SmaSeriesTableOptions.h"

#include "tal/core/KindCodes.h"

#include <cstring>

namespace tal {

SmaTSSummaryOptions &smaSeriesTableOptions() {
    static SmaTSSummaryOptions options;
    return options;
}

void SmaTSSummaryOptions::readBlock(KeywordList &lines) {
    struct Flag {
        const char *key;
        // A pointer to an int member lets one loop set whichever flag matched through this->*.
        int SmaTSSummaryOptions::*flag;
    };
    static const Flag kFlags[] = {
        {"showprecipitation", &SmaTSSummaryOptions::showPrecipitation},
        {"showcanopystorage", &SmaTSSummaryOptions::showCanopyStorage},
        {"showsurfacestorage", &SmaTSSummaryOptions::showSurfaceStorage},
        {"showsoilstorage", &SmaTSSummaryOptions::showSoilStorage},
        {"showgw1storage", &SmaTSSummaryOptions::showGw1Storage},
        {"showgw2storage", &SmaTSSummaryOptions::showGw2Storage},
        {"showsurfaceexcess", &SmaTSSummaryOptions::showSurfaceExcess},
        {"showgw1outflow", &SmaTSSummaryOptions::showGw1Outflow},
        {"showgw2outflow", &SmaTSSummaryOptions::showGw2Outflow},
        {"showcanopyoverflow", &SmaTSSummaryOptions::showCanopyOverflow},
        {"showsoilinfiltration", &SmaTSSummaryOptions::showSoilInfiltration},
        {"showpercolationtogw1", &SmaTSSummaryOptions::showPercolationToGw1},
        {"showpercolationtogw2", &SmaTSSummaryOptions::showPercolationToGw2},
        {"showdeeppercolation", &SmaTSSummaryOptions::showDeepPercolation},
        {"showcanopyet", &SmaTSSummaryOptions::showCanopyEt},
        {"showsurfaceet", &SmaTSSummaryOptions::showSurfaceEt},
        {"showsoilet", &SmaTSSummaryOptions::showSoilEt},
        {"showtotalet", &SmaTSSummaryOptions::showTotalEt},
    };
    for (KeywordLine &line : lines) {
        // Lines another reader already took are left alone.
        if (line.used)
            continue;
        if (line.key == "end") {
            line.used = 1;
            continue;
        }
        // Keys compare exactly with the lower-case table; a line that matches nothing stays unused
        // for other readers.
        for (const Flag &flag : kFlags) {
            if (line.key == flag.key) {
                this->*flag.flag = isYes(line.value);
                line.used = 1;
                break;
            }
        }
    }
}

} // namespace tal
