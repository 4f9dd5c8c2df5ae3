// The run summary file: its layout against a file written by hand, and when none is written.
#include "tal/basin/BasinManager.h"
#include "tal/core/UnitValue.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/ControlManager.h"
#include "tal/project/Project.h"
#include "tal/project/Run.h"
#include "tal/project/RunSummary.h"

#include "ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

namespace fs = std::filesystem;
using namespace tal;

namespace {

// Builds one summary row with the peak to the given number of decimals, volume and area to one
// decimal, and the time of peak at minute granularity; the subbasin numbers stay unset unless a
// test sets them.
SummaryRow row(const char *name, double peak, int peakDecimals, const char *date,
               const char *time, double volume, double area) {
    SummaryRow r;
    r.name = name;
    r.peakFlow = PrecisionNumber(peak, peakDecimals);
    r.timeOfPeak = DateTime(date, time, kGranularityMinute);
    r.volume = PrecisionNumber(volume, 1);
    r.drainageArea = PrecisionNumber(area, 1);
    return r;
}

// With an empty subfolder, dir is root itself. SetUp gives the control a window from 01:00 on 1
// January to midnight ending 2 January 2000, and gives the run its three model names and a basin
// execution stamp.
class RunSummaryTest : public ScratchFolderTest {
protected:
    RunSummaryTest() : ScratchFolderTest("summary_test", "") {}
    void SetUp() override {
        ScratchFolderTest::SetUp();
        control.setStart(DateTime("01Jan2000", "01:00", kGranularityMinute));
        control.setEnd(DateTime("03Jan2000", "00:00", kGranularityMinute));
        run.setBasinName("Castro Basin");
        run.setMetName("Storm");
        run.setControlName("Two Days");
        run.setBasinLastExecution(DateTime("05Feb2001", "13:45:30", kGranularitySecond));
    }
    ControlManager control{"Two Days"};
    tal::Run run{"Run 1"};
};

TEST_F(RunSummaryTest, SummaryOfASmallProjectMatchesTheHandWrittenFile) {
    RunSummaryHeader header;
    // The header is filled from the project name, the run and the control.
    ASSERT_EQ(runSummaryHeader("Castro", &run, &control, header), 0);
    // Midnight is the end of the day before.
    EXPECT_EQ(header.end, "02Jan00 2400");

    std::vector<SummaryRow> rows;
    rows.push_back(row("Upper", 152.3, 1, "01Jan2000", "06:00", 48.2, 3.2));
    // Only the first row sets the two subbasin numbers, to two decimals.
    rows.back().subbasinNumbers[0] = PrecisionNumber(2.54, 2);
    rows.back().subbasinNumbers[1] = PrecisionNumber(1.12, 2);
    rows.push_back(row("Reach-1", 150.9, 1, "01Jan2000", "07:00", 48.0, 3.2));
    // A name longer than the others and a peak with two decimals check the column layout for wide
    // values against SmallProject.sum in TEST_DATA_DIR.
    rows.push_back(row("Junction-Outlet-Long", 301.04, 2, "02Jan2000", "00:00", 96.3, 6.4));
    std::ostringstream out;
    writeSummaryText(out, header, rows, kUnitSystemEnglish);
    EXPECT_EQ(out.str(), get(fs::path(TEST_DATA_DIR) / "SmallProject.sum"));

    std::ostringstream metric;
    // An empty row list leaves just the header, which is enough to check the metric unit line.
    writeSummaryText(metric, header, {}, kUnitSystemMetric);
    EXPECT_NE(metric.str().find("\n                 (M3/S)                (1000 M3)"
                                "    (SQ KM)     Precip    Precip\n\n"),
              std::string::npos);
}

TEST_F(RunSummaryTest, HeaderNeedsARunAndControlSpecifications) {
    RunSummaryHeader header;
    // With no run the call fails, yet it has already set the project name.
    EXPECT_EQ(runSummaryHeader("Castro", nullptr, &control, header), -1);
    EXPECT_EQ(header.projectName, "Castro");
    // With no control the call fails before the run name is set, leaving it empty.
    EXPECT_EQ(runSummaryHeader("Castro", &run, nullptr, header), -1);
    EXPECT_EQ(header.runName, "");
}

TEST_F(RunSummaryTest, NothingIsWrittenWithoutCurrentResultsOrDuringAnOptimisation) {
    BasinManager basin("Castro Basin", DefaultAttributes{});
    PrecipManager met("Storm", DefaultAttributes{});
    RunSummaryInputs inputs;
    inputs.projectName = "Castro";
    inputs.projectDirectory = dir.string();
    inputs.run = &run;
    inputs.control = &control;
    inputs.basin = &basin;
    inputs.met = &met;
    // Both models are marked clean so that each check below fails for one reason only.
    basin.setComputeDirty(0);
    met.setComputeDirty(0);
    std::string path;

    // An optimisation's trials are not the current run's results.
    inputs.optimizing = 1;
    // During an optimisation the call fails before choosing a path, leaving the path empty.
    EXPECT_EQ(writeSummaryFile(inputs, path), -1);
    EXPECT_EQ(path, "");
    inputs.optimizing = 0;

    // A basin that needs recomputing blocks the summary.
    basin.setComputeDirty(1);
    EXPECT_EQ(writeSummaryFile(inputs, path), -1);
    basin.setComputeDirty(0);
    // A missing meteorologic model blocks it too.
    inputs.met = nullptr;
    EXPECT_EQ(writeSummaryFile(inputs, path), -1);
    inputs.met = &met;
    // Nothing computed: no summary table.
    EXPECT_EQ(writeSummaryFile(inputs, path), -1);
    EXPECT_FALSE(fs::exists(dir / "Run_1.sum"));
}

// A computed run's summary through the project: a subbasin without losses under a 150 mm
// design storm that falls inside the window shows 150 mm of precipitation and of excess.
TEST_F(RunSummaryTest, AComputedRunWritesItsSummaryWithTheSubbasinsPrecipitation) {
    // The project file lists the three models by file name, and the run file ties Run 1 to them.
    put(dir / "Storm.tal", "Project: Storm\nEnd:\n\n"
                           "Precipitation: Design\n     FileName: Design.met\nEnd:\n\n"
                           "Basin: Hill\n     FileName: Hill.basin\nEnd:\n\n"
                           "Control: Day\n     FileName: Day.control\nEnd:\n\n");
    put(dir / "Storm.run", "Run: Run 1\n     Basin: Hill\n     Precip: Design\n"
                           "     Control: Day\nEnd:\n\n");
    // The control runs two days from midnight on 1 January at a 60 minute interval, so the storm
    // falls inside it.
    put(dir / "Day.control", "Control: Day\n     Start Date: 1 January 2000\n"
                             "     Start Time: 00:00\n     End Date: 3 January 2000\n"
                             "     End Time: 00:00\n     Time Interval: 60\nEnd:\n");
    put(dir / "Design.met", "Precip: Design\n     Unit System: SI\n"
                            "     Precipitation Method: SCS Storm\nEnd:\n\n"
                            "Method Parameters: SCS Storm\n     Storm Depth: 150\n"
                            "     Storm Type: Type II\nEnd:\n\nSubbasin: Upland\nEnd:\n\n");
    // With zero initial and constant loss, all 150 mm becomes excess on the 10 km2 subbasin, which
    // drains to the Outlet junction.
    put(dir / "Hill.basin", "Basin: Hill\n     Unit System: SI\nEnd:\n\n"
                            "Subbasin: Upland\n     Area: 10\n     Downstream: Outlet\n"
                            "     LossRate: Initial+Constant\n     Initial Loss: 0\n"
                            "     Constant Loss Rate: 0\n     Transform: Clark\n"
                            "     Time of Concentration: 3\n     Storage Coefficient: 4\n"
                            "     Baseflow: None\nEnd:\n\nJunction: Outlet\nEnd:\n\n");
    {
        // The project is kept to this block, so it is destroyed before the summary is read.
        Project project("Storm", (dir / "Storm.tal").string(), "", DefaultAttributes{});
        ASSERT_EQ(project.selectRun("Run 1"), 0);
        // Computing the selected run writes Run_1.sum, the run name with its space made an
        // underscore, into the project folder.
        ASSERT_EQ(project.computeRun(1), 0);
    }
    std::istringstream summary(get(dir / "Run_1.sum"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(summary, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[1], "           Project: Storm                Run: Run 1");
    // A start of 00:00 on 1 January 2000 shows as 31Dec99 2400, midnight written as the end of the
    // day before.
    EXPECT_EQ(lines[3].rfind(" Start of Simulation: 31Dec99 2400       Basin Model: Hill", 0),
              0u);
    EXPECT_EQ(lines[8], "                 (M3/S)                (1000 M3)"
                        "    (SQ KM)     Precip    Precip");
    std::istringstream upland(lines[10]), outlet(lines[11]);
    std::vector<std::string> words{std::istream_iterator<std::string>(upland), {}};
    // Name, peak, date and time of peak, volume, area, precipitation and excess.
    ASSERT_EQ(words.size(), 8u) << lines[10];
    EXPECT_EQ(words[0], "Upland");
    // 150 mm over 10 km2 is 1500 thousand cubic metres.
    EXPECT_NEAR(std::stod(words[4]), 1500.0, 1.0);
    EXPECT_NEAR(std::stod(words[6]), 150.0, 0.05);
    EXPECT_NEAR(std::stod(words[7]), 150.0, 0.05);
    words.assign(std::istream_iterator<std::string>(outlet), {});
    // The junction row has six words, lacking the two precipitation columns that end a subbasin
    // row.
    EXPECT_EQ(words.size(), 6u) << lines[11];
    EXPECT_EQ(words[0], "Outlet");
}

} // namespace
