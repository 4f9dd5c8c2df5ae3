// The run summary file (the run name with ".sum" in the project directory) and the eight
// header texts that the result windows share with it.
#pragma once

#include "tal/basin/ElementResults.h"

#include <string>
#include <vector>

namespace tal {

class BasinManager;
class ControlManager;
class PrecipManager;
class Run;

struct RunSummaryHeader {
    std::string projectName;
    std::string runName;
    std::string start;         // date style 14, a blank, HHMM (midnight 2400 of the day before)
    std::string end;
    std::string executionTime; // the run's basin last execution
    std::string basinName;     // the names the run holds, not those of the open models
    std::string metName;
    std::string controlName;
};

// Fills the header; the project name always. 0, or -1 without a run or control specifications.
int runSummaryHeader(const std::string &projectName, Run *run, ControlManager *control,
                     RunSummaryHeader &header);

// A time as the summary shows it: date style 14, a blank and the four-digit time.
std::string summaryTimeText(const DateTime &time);

// Writes the summary text of the header and rows (unitSystem 1 English, otherwise metric).
void writeSummaryText(std::ostream &out, const RunSummaryHeader &header,
                      const std::vector<SummaryRow> &rows, int unitSystem);

// What the project hands to writeSummaryFile: its current models and run.
struct RunSummaryInputs {
    std::string projectName;
    std::string projectDirectory;
    Run *run = nullptr;               // the project's current run
    ControlManager *control = nullptr;
    BasinManager *basin = nullptr;
    PrecipManager *met = nullptr;
    // 1 while the optimisation manager computes: its trials are not the current run's
    // results, so no summary file is written then.
    int optimizing = 0;
};

// Writes the current run's summary file after a successful basin compute; path gets the
// file's path (empty when nothing was written). 0, -1 when there are no results to write
// (no run, models missing or compute-needed, no summary table, optimisation mode), -2 when
// the file cannot be written. Posts no message.
int writeSummaryFile(const RunSummaryInputs &inputs, std::string &path);

} // namespace tal
