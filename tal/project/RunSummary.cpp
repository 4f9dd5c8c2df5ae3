/*
 * Builds the run summary text and writes it as the run's ".sum" file in the project directory.
 * writeSummaryFile first rejects optimisation mode, missing models and models that still need
 * computing. It then fills the header through runSummaryHeader, gets the rows from
 * getSummaryTable, renders both with writeSummaryText into a string stream and only then replaces
 * the file. summaryTimeText gives every time in the summary the same form. It writes midnight as
 * 2400 of the day before.
 */
#include "tal/project/RunSummary.h"

#include "tal/basin/BasinManager.h"
#include "tal/core/FilePaths.h"
#include "tal/core/FileReplace.h"
#include "tal/core/KindCodes.h"
#include "tal/core/TextFormat.h"
#include "tal/core/UnitValue.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/ControlManager.h"
#include "tal/project/Run.h"

#include <cstdio>
#include <sstream>

namespace tal {

namespace {

// printf-style formatting of texts of any length (names are not cut, only padded).
template <typename... Texts> std::string format(const char *layout, const Texts &...texts) {
    // With a null buffer and size 0, snprintf only measures: it returns the length the text needs,
    // without the terminator, so "%20s" with "Project: " gives 20.
    const int size = std::snprintf(nullptr, 0, layout, texts.c_str()...);
    // A negative size, from an encoding error, leaves room for the terminator only, so the result
    // ends up empty.
    std::string result(static_cast<std::size_t>(size > 0 ? size : 0) + 1, '\0');
    std::snprintf(result.data(), result.size(), layout, texts.c_str()...);
    // Drops the terminator that snprintf wrote into the last byte.
    result.resize(result.size() - 1);
    return result;
}

} // namespace

std::string summaryTimeText(const DateTime &time) {
    if (!time.isDefined())
        return std::string();
    // Midnight ends the day before: 00:00 of the 3rd is 2400 of the 2nd.
    if (time.secondsOfDay() == 0) {
        DateTime dayBefore(time);
        // Only the date text of dayBefore is used, so the time passed here never shows.
        dayBefore.set(time.julian() - 1, 0, 0);
        return dayBefore.dateText(kDateStyleShort) + " 2400";
    }
    return time.dateText(kDateStyleShort) + " " + time.timeTextHHMM();
}

int runSummaryHeader(const std::string &projectName, Run *run, ControlManager *control,
                     RunSummaryHeader &header) {
    header.projectName = projectName;
    // The project name is stored before this check, so the header carries it even when -1 is
    // returned.
    if (!run || !control)
        return -1;
    header.runName = run->name();
    header.start = summaryTimeText(control->start());
    header.end = summaryTimeText(control->end());
    header.executionTime = summaryTimeText(run->basinLastExecution());
    header.basinName = run->basinName();
    header.metName = run->metName();
    header.controlName = run->controlName();
    return 0;
}

void writeSummaryText(std::ostream &out, const RunSummaryHeader &header,
                      const std::vector<SummaryRow> &rows, int unitSystem) {
    out << format("%45s", std::string("SUMMARY OF RESULTS")) << '\n';
    out << format("%20s%-20s", std::string("Project: "), header.projectName) << " Run: "
        << header.runName << '\n';
    out << '\n';
    out << " Start of Simulation: " << header.start << "       Basin Model: " << header.basinName
        << '\n';
    out << " End of Simulation:   " << header.end << "       Precipitation Model: "
        << header.metName << '\n';
    out << " Execution Time:      " << header.executionTime << "       Control: "
        << header.controlName << '\n';
    out << '\n';
    out << " Name             Peak    Time of Peak"
        << "   Volume  Drainage Area   Total    Excess" << '\n';
    if (unitSystem == kUnitSystemEnglish)
        out << "                  (CFS)                  (AC FT)"
            << "    (SQ MI)     Precip    Precip" << '\n';
    else
        out << "                 (M3/S)                (1000 M3)"
            << "    (SQ KM)     Precip    Precip" << '\n';
    out << '\n';
    for (const SummaryRow &row : rows) {
        out << format(" %-14s%8s   ", row.name, row.peakFlow.text());
        out << summaryTimeText(row.timeOfPeak);
        out << format("%10s%11s", row.volume.text(), row.drainageArea.text());
        // Total and excess precipitation are printed only when the row has a defined total;
        // otherwise the line ends after the drainage area column.
        const PrecisionNumber &total = row.subbasinNumbers[0];
        const PrecisionNumber &excess = row.subbasinNumbers[1];
        if (total.isDefined())
            out << format(" %10s%10s", total.text(), excess.text());
        out << '\n';
    }
}

int writeSummaryFile(const RunSummaryInputs &inputs, std::string &path) {
    path.clear();
    // An optimisation computes trials of its own run configuration; the project's current
    // run, whose name the file would bear, did not produce these results.
    if (inputs.optimizing)
        return -1;
    if (!inputs.met || !inputs.basin || !inputs.control || !inputs.run)
        return -1;
    // The results are those of the basin's subbasins: a subbasin that only the meteorologic
    // model lists was never asked for, and must not hold back the summary of what was computed.
    std::vector<Element *> subbasins;
    for (HydrologicElement *subbasin : inputs.basin->getElementsOfKind(kElementSubbasin))
        subbasins.push_back(subbasin);
    // With no subbasins the meteorologic check is skipped, so the basin's dirty flag alone
    // decides.
    if ((!subbasins.empty() && inputs.met->isComputeNeededFor(subbasins)) ||
        inputs.basin->isComputeDirty())
        return -1;
    RunSummaryHeader header;
    if (runSummaryHeader(inputs.projectName, inputs.run, inputs.control, header) != 0)
        return -1;
    std::vector<SummaryRow> rows;
    if (getSummaryTable(*inputs.basin, rows) < 0)
        return -1;
    const std::string file =
        joinPath(inputs.projectDirectory, makeFileName(inputs.run->name(), ".sum"));
    // The path is set before the text is written, so a -2 result still names the file that could
    // not be written.
    path = file;
    std::ostringstream out;
    writeSummaryText(out, header, rows, basinUnitSystem());
    // The stream check catches formatting failures. replaceFile receives the whole text at once,
    // so it never gets a partial summary.
    if (!out || !replaceFile(file, out.str()))
        return -2;
    return 0;
}

} // namespace tal
