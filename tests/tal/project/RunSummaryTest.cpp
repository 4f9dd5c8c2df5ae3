// The run summary file: its layout against a file written by hand, and when none is written.
#include "tal/basin/BasinManager.h"
#include "tal/core/UnitValue.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/ControlManager.h"
#include "tal/project/Run.h"
#include "tal/project/RunSummary.h"

#include "ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace tal;

namespace {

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
    ASSERT_EQ(runSummaryHeader("Castro", &run, &control, header), 0);
    // Midnight is the end of the day before.
    EXPECT_EQ(header.end, "02Jan00 2400");

    std::vector<SummaryRow> rows;
    rows.push_back(row("Upper", 152.3, 1, "01Jan2000", "06:00", 48.2, 3.2));
    rows.back().subbasinNumbers[0] = PrecisionNumber(2.54, 2);
    rows.back().subbasinNumbers[1] = PrecisionNumber(1.12, 2);
    rows.push_back(row("Reach-1", 150.9, 1, "01Jan2000", "07:00", 48.0, 3.2));
    rows.push_back(row("Junction-Outlet-Long", 301.04, 2, "02Jan2000", "00:00", 96.3, 6.4));
    std::ostringstream out;
    writeSummaryText(out, header, rows, kUnitSystemEnglish);
    EXPECT_EQ(out.str(), get(fs::path(TEST_DATA_DIR) / "SmallProject.sum"));

    std::ostringstream metric;
    writeSummaryText(metric, header, {}, kUnitSystemMetric);
    EXPECT_NE(metric.str().find("\n                 (M3/S)                (1000 M3)"
                                "    (SQ KM)     Precip    Precip\n\n"),
              std::string::npos);
}

TEST_F(RunSummaryTest, HeaderNeedsARunAndControlSpecifications) {
    RunSummaryHeader header;
    EXPECT_EQ(runSummaryHeader("Castro", nullptr, &control, header), -1);
    EXPECT_EQ(header.projectName, "Castro");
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
    basin.setComputeDirty(0);
    met.setComputeDirty(0);
    std::string path;

    // An optimisation's trials are not the current run's results.
    inputs.optimizing = 1;
    EXPECT_EQ(writeSummaryFile(inputs, path), -1);
    EXPECT_EQ(path, "");
    inputs.optimizing = 0;

    basin.setComputeDirty(1);
    EXPECT_EQ(writeSummaryFile(inputs, path), -1);
    basin.setComputeDirty(0);
    inputs.met = nullptr;
    EXPECT_EQ(writeSummaryFile(inputs, path), -1);
    inputs.met = &met;
    // Nothing computed: no summary table.
    EXPECT_EQ(writeSummaryFile(inputs, path), -1);
    EXPECT_FALSE(fs::exists(dir / "Run_1.sum"));
}

} // namespace
