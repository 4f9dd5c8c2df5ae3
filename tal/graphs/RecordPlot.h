// A plot window of stored time series: the records' curves in one time-series panel under a
// title block, the way the result plots open them.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace tal {

class GraphicsWindowNT;
class TimeSeriesRecord;

struct RecordPlotRequest {
    std::string title;   // window title; one open window per title
    std::string location, runName, runTime;
    int unitSystem = 0;  // 1 English, 2 metric, 0 as stored
    std::vector<TimeSeriesRecord*> records;
    std::vector<std::string> legends;   // one per record; empty: the record's parts B and C
};

inline constexpr int kPlotShown = 0;
inline constexpr int kPlotRaised = 1;   // a window of that title was open: it is raised
inline constexpr int kPlotEmpty = -1;   // no record gave values; a note says so

// Opens the plot window; window, when given, receives it (null unless shown).
int openRecordPlot(const RecordPlotRequest& request, QWidget* leader = nullptr,
                   GraphicsWindowNT** window = nullptr);

}  // namespace tal
