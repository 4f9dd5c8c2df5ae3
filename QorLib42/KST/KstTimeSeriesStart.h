// Regular time series whose first time is given as numbers: the store and the retrieval of
// KstTimeSeries.h, with a day number and minutes in place of the date and time texts.
#pragma once

#include "QorLib42/KST/KstTimeSeries.h"

#include <cstdint>
#include <string>

namespace qor::kst {

// The first time of a run or a window: a day number (days since 31 December 1899) and the
// minutes of that day, 1 to 1440; 0 is taken as 1440 of the day before.
struct TsStart {
    std::int32_t julian = 0;
    std::int32_t minutes = 0;
};

// ZSRTSX with the run starting at start; the request's date and time are not read.
void ZSRTSX(std::int32_t* ifltab, const TsStore& request, const TsStart& start,
            std::int32_t& istat);

// ZRRTSX over the window from start; the request's date and time are not read.
void ZRRTSX(std::int32_t* ifltab, std::string& cpath, const TsRetrieve& request,
            const TsStart& start, TsRetrieved& result);

} // namespace qor::kst
