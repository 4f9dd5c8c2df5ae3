// The compute of a run through the project: a small project made in code computes from end to
// end with its logs, results and progress; the checks that stop a run; states saved inside the
// window; optimisation mode.
#include "tal/basin/BasinManager.h"
#include "tal/basin/Diversion.h"
#include "tal/basin/Reservoir.h"
#include "tal/basin/Source.h"
#include "tal/routing/ReservoirRouting.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/TimeSeries.h"
#include "tal/core/UnitValue.h"
#include "tal/met/PrecipManager.h"
#include "tal/met/Gage.h"
#include "tal/met/GriddedPrecip.h"
#include "tal/met/GageManager.h"
#include "tal/met/SCSStorm.h"
#include "tal/met/SpecifiedAverage.h"
#include "tal/project/OptimizationService.h"
#include "tal/project/Project.h"
#include "tal/project/SnapshotAlbum.h"

#include "../met/GridTestSupport.h"
#include "ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <numeric>

namespace fs = std::filesystem;
using namespace tal;

namespace {

// Builds a DateTime of minute granularity from date and time text; every window and series time in
// these tests comes from it.
DateTime projectComputeAt(const char *date, const char *time) {
    return DateTime(date, time, kGranularityMinute);
}

// Searches every message, not just the newest, since a failing run may add messages after the one
// a test looks for.
bool projectComputeListed(const std::string &text) {
    for (const std::string &message : messageList())
        if (message.find(text) != std::string::npos)
            return true;
    return false;
}

// North drains through a reach to the outlet; South joins projectComputeAt the outlet. No losses
// and no baseflow, so every millimetre of the storm leaves through the outlet.
const char *kBasinText = "Basin: Valley\n"
                         "     Unit System: SI\n"
                         "End:\n\n"
                         "Subbasin: North\n"
                         "     Area: 10\n"
                         "     Downstream: Reach-1\n"
                         "     LossRate: None\n"
                         "     Transform: Clark\n"
                         "     Time of Concentration: 3\n"
                         "     Storage Coefficient: 4\n"
                         "     Baseflow: None\n"
                         "End:\n\n"
                         "Subbasin: South\n"
                         "     Area: 5\n"
                         "     Downstream: Outlet\n"
                         "     LossRate: Initial+Constant\n"
                         "     Initial Loss: 10\n"
                         "     Constant Loss Rate: 1\n"
                         "     Transform: Clark\n"
                         "     Time of Concentration: 2\n"
                         "     Storage Coefficient: 3\n"
                         "     Baseflow: Recession\n"
                         "     Recession Factor: 0.8\n"
                         "     Initial Flow: 1\n"
                         "     Threshold Flow: 0.5\n"
                         "End:\n\n"
                         "Reach: Reach-1\n"
                         "     Downstream: Outlet\n"
                         "     Route: Muskingum\n"
                         "     Muskingum K: 2\n"
                         "     Muskingum X: 0.2\n"
                         "     Muskingum Steps: 2\n"
                         "End:\n\n"
                         "Junction: Outlet\n"
                         "End:\n";

// Keeps every progress percentage, the last step total and the names of computed runs, writing
// null for a null run.
class Listener : public ProjectObserver {
public:
    using ProjectObserver::ProjectObserver;
    void computeProgress(double percent, int steps) override {
        percents.push_back(percent);
        lastSteps = steps;
    }
    void runComputed(tal::Run *run) override { computed.push_back(run ? run->name() : "null"); }
    std::vector<double> percents;
    int lastSteps = 0;
    std::vector<std::string> computed;
};

// Each test starts from project Demo in its scratch folder with basin Valley on disk, a metric 100
// mm storm called Storm for both subbasins, and control Jan from 1 to 4 January 2000 by hours,
// each saved and closed so runs open them from their files.
class ProjectComputeTest : public ScratchFolderTest {
protected:
    ProjectComputeTest() : ScratchFolderTest("compute_test", "Demo") {}

    void SetUp() override {
        ScratchFolderTest::SetUp();
        put(dir / "Valley.basin", kBasinText);
        ProjectDefaults defaults;
        defaults.basinUnitSystem = defaults.metUnitSystem = kUnitSystemMetric;
        project = std::make_unique<Project>("Demo", path("Demo.tal"), "", defaults);
        // The entry gives name, description and file, so Valley.basin is found by name when a run
        // asks for Valley.
        project->basinList().push_back({"Valley", "", "Valley.basin"});
        makeStorm("Storm", {"North", "South"});
        ControlManager *control = project->newControlSpecs("Jan", "three days", 0);
        ASSERT_NE(control, nullptr);
        control->setStart(projectComputeAt("01JAN2000", "0000"));
        control->setEnd(projectComputeAt("04JAN2000", "0000"));
        // Three days by 60 minutes: 72 hourly results follow the start at 00:00 on 1 January.
        control->setTimeInterval(60);
        ASSERT_EQ(project->saveControlSpecs(), 0);
        project->closeControlSpecs();
    }
    void TearDown() override {
        project.reset();
        ScratchFolderTest::TearDown();
    }

    // A 100 mm SCS type II storm with entries for the named subbasins, saved and closed.
    void makeStorm(const std::string &name, const std::vector<std::string> &subbasins) {
        // newMetModel makes the new model current, so saveMetModel and closeMetModel act on it.
        PrecipManager *met = project->newMetModel(name, "", 0);
        ASSERT_NE(met, nullptr);
        // setPrecipMethod returns the method it installs; the cast yields null, stopping the test,
        // if that is not an SCS storm.
        auto *scs = dynamic_cast<SCSStormMethod *>(met->setPrecipMethod(kSCSStormMethod));
        ASSERT_NE(scs, nullptr);
        ASSERT_EQ(scs->setStormDepth("100"), 0);
        ASSERT_EQ(scs->setStormType("Type II"), 0);
        for (const std::string &subbasin : subbasins)
            met->createMeteorologySubbasin(subbasin);
        ASSERT_EQ(project->saveMetModel(), 0);
        project->closeMetModel();
    }

    // Rain from a gage of the project: 6 mm an hour from 04:00 to 10:00 on the second day and
    // from 15:00 to 21:00, nothing else; projectComputeAt noon the flood of the first burst is
    // under way.
    void makeGagedStorm(const std::string &name) {
        Gage *gage = currentGageManager()->addGage("Rain", kPrecipitationGage);
        ASSERT_NE(gage, nullptr);
        gage->setLocalToProject(1);
        gage->setPrecipitationType(kPrecipIncremental);
        gage->setUnits("MM");
        // 73 hourly values from 00:00 on 1 January to 00:00 on 4 January, each the rain of the
        // hour ending at its time: index 24 is 00:00 on 2 January, so 29 to 34 are the hours 04:00
        // to 10:00 and 40 to 45 the hours 15:00 to 21:00.
        std::vector<double> rain(73, 0.0);
        for (int hour : {29, 30, 31, 32, 33, 34, 40, 41, 42, 43, 44, 45})
            rain[static_cast<std::size_t>(hour)] = 6.0;
        PrecisionNumberArray values;
        for (std::size_t i = 0; i < rain.size(); ++i)
            values.at(static_cast<int>(i)).set(rain[i], 1);
        // storeData reports failure as a negative result.
        ASSERT_GE(gage->storeData(projectComputeAt("01JAN2000", "0000"),
                                  projectComputeAt("04JAN2000", "0000"), 60, values),
                  0);
        PrecipManager *met = project->newMetModel(name, "", 0);
        ASSERT_NE(met, nullptr);
        met->setPrecipMethod(kSpecifiedAverageMethod);
        // Each subbasin's specified-average entry takes its rain from gage Rain.
        for (const char *subbasin : {"North", "South"}) {
            auto *sub = dynamic_cast<SpecifiedAverageSubbasin *>(
                met->createMeteorologySubbasin(subbasin)->precipSubbasin());
            ASSERT_NE(sub, nullptr);
            sub->setGage("Rain");
        }
        ASSERT_EQ(project->saveMetModel(), 0);
        project->closeMetModel();
    }

    // Returns the run the project holds, found by name, so setters called on the result change the
    // run that computes.
    tal::Run &addRun(const std::string &name, const std::string &met = "Storm") {
        tal::Run run(name);
        run.setBasinName("Valley");
        run.setMetName(met);
        run.setControlName("Jan");
        EXPECT_EQ(project->addRun(run), 0);
        return *project->runManager().findRun(name);
    }

    // The series as the project's storage file holds it, read with an empty cache.
    std::vector<double> stored(const std::string &element, const std::string &partC,
                               const std::string &runName, const DateTime &start,
                               const DateTime &end) {
        // Emptying the cache makes the values come from the storage file rather than from blocks
        // left in memory by the compute.
        QorDataManager::freeDataBlockCache();
        TimeSeriesRecord record;
        record.setPartB(element);
        record.setPartC(partC);
        record.setPartF(runName);
        record.setStartTime(start);
        record.setEndTime(end);
        const double *values = nullptr;
        const int n = record.retrieve(values, kUnitSystemMetric);
        // A positive result is the count; -1 takes the count from the record's data block; any
        // other result counts as 0, and without values the vector is empty.
        const int count = n > 0 ? n : (n == -1 ? record.dataBlock().count : 0);
        return values ? std::vector<double>(values, values + count) : std::vector<double>();
    }
    std::vector<double> outletFlow(const std::string &runName) {
        // From 01:00, one step after the start, to 00:00 on 4 January: 72 hourly values.
        return stored("Outlet", "FLOW", runName, projectComputeAt("01JAN2000", "0100"),
                      projectComputeAt("04JAN2000", "0000"));
    }

    std::unique_ptr<Project> project;
};

TEST_F(ProjectComputeTest, ARunComputesFromEndToEndWithItsLogsAndResults) {
    tal::Run &run = addRun("Run 1");
    // Adding a run selects it, which opens its basin model.
    ASSERT_EQ(project->currentRun(), &run);
    EXPECT_EQ(project->currentBasinModel()->name(), "Valley");
    Listener listener(project.get());
    // On failure the newest message is printed.
    ASSERT_EQ(project->computeRun(1), 0) << (messageList().empty() ? "" : messageList().back());

    const std::string runLog = get(dir / "Run_1.log");
    // rfind from position 0 checks that the log begins with this text.
    EXPECT_EQ(runLog.rfind("Begin execution of run: Run 1; ", 0), 0u) << runLog;
    EXPECT_NE(runLog.find("\n     Basin Model: Valley; Meteorologic Model: Storm; "
                          "Control Specifications: Jan\n"),
              std::string::npos);
    EXPECT_NE(runLog.find("End execution of run: Run 1;  "), std::string::npos);
    const std::string projectLog = get(dir / "Demo.log");
    // The project log begins with the opening of the project, then records the basin opening and
    // both run lines.
    EXPECT_EQ(projectLog.rfind("Open TAL project: Demo;  ", 0), 0u);
    EXPECT_NE(projectLog.find("Open basin model: Valley"), std::string::npos);
    EXPECT_NE(projectLog.find("Begin execution of run: Run 1; "), std::string::npos);
    EXPECT_NE(projectLog.find("End execution of run: Run 1; "), std::string::npos);

    // North loses nothing: its 100 mm over 10 km2 (1,000,000 m3) all passes the outlet, with
    // South's part on top. South's recession baseflow starts projectComputeAt 1 m3/s.
    const std::vector<double> flow = outletFlow("Run 1");
    ASSERT_EQ(flow.size(), 72u);
    const std::vector<double> north =
        stored("North", "FLOW", "Run 1", projectComputeAt("01JAN2000", "0100"),
               projectComputeAt("04JAN2000", "0000"));
    ASSERT_EQ(north.size(), 72u);
    // Hourly flows in m3/s times 3600 seconds sum to a volume in m3; 100 mm on 10 km2 is 0.1 m x
    // 10,000,000 m2 = 1,000,000 m3, here within half a percent.
    const double northVolume = std::accumulate(north.begin(), north.end(), 0.0) * 3600.0;
    EXPECT_NEAR(northVolume, 1.0e6, 1.0e6 * 0.005);
    const double outletVolume = std::accumulate(flow.begin(), flow.end(), 0.0) * 3600.0;
    // The outlet also carries South's runoff and baseflow, so its volume is larger.
    EXPECT_GT(outletVolume, northVolume);
    EXPECT_TRUE(fs::exists(dir / "Demo.kst"));
    EXPECT_TRUE(fs::exists(dir / "Run_1.sum"));

    // Progress: 2 precipitation subbasins and 4 elements; never above 100, 100 projectComputeAt the
    // end.
    EXPECT_EQ(project->totalSteps(), 6);
    ASSERT_FALSE(listener.percents.empty());
    for (double percent : listener.percents)
        EXPECT_LE(percent, 100.0);
    EXPECT_EQ(listener.percents.back(), 100.0);
    EXPECT_EQ(listener.lastSteps, 6);
    // runComputed was called once, for this run.
    EXPECT_EQ(listener.computed, std::vector<std::string>{"Run 1"});
    // A successful compute sets the run's execution stamps for both basin and meteorology.
    EXPECT_TRUE(run.basinLastExecution().isDefined());
    EXPECT_TRUE(run.precipLastExecution().isDefined());
}

// Turns values into a PrecisionNumberArray at indexes 0, 1, 2 and on, for the diversion and
// reservoir table setters.
PrecisionNumberArray numbers(const std::vector<double> &values) {
    PrecisionNumberArray array;
    for (std::size_t i = 0; i < values.size(); ++i)
        array.at(static_cast<int>(i)) = PrecisionNumber(values[i], 3);
    return array;
}

TEST_F(ProjectComputeTest, EveryElementKindComputesInOneRunAndTheSavedModelComputesAgain) {
    addRun("All");
    BasinManager *basin = project->currentBasinModel();
    ASSERT_NE(basin, nullptr);
    // addElement returns the element as its base type; the cast relies on the kind requested.
    auto *spring = static_cast<Source *>(basin->addElement("Spring", kElementSource, 0, 0, 0, 0));
    ASSERT_EQ(spring->setConstantValue("2"), 0);
    auto *split = static_cast<Diversion *>(basin->addElement("Split", kElementDiversion, 0, 0, 0, 0));
    // The table pairs inflow 0 and 1000 with diverted flow 0 and 1000, and the maximum of 5 caps
    // the diverted flow, as the ditch peak checks below.
    ASSERT_EQ(split->setDiversionTable(numbers({0, 1000}), numbers({0, 1000})), 0);
    ASSERT_EQ(split->setMaximumFlow("5"), 0);
    auto *pond = static_cast<Reservoir *>(basin->addElement("Pond", kElementReservoir, 0, 0, 0, 0));
    // Storage and outflow pairs, read in order, rise together from an empty pond, which starts
    // with storage 0.
    ASSERT_EQ(pond->setStorages(numbers({0, 100, 200, 400, 800, 1600, 100000})), 0);
    ASSERT_EQ(pond->setOutflows(numbers({0, 10, 25, 60, 150, 400, 20000})), 0);
    ASSERT_EQ(pond->setInitialCondition(kInitialStorage, "0"), 0);
    ASSERT_NE(basin->addElement("Sea", kElementSink, 0, 0, 0, 0), nullptr);
    ASSERT_NE(basin->addElement("Ditch", kElementSink, 0, 0, 0, 0), nullptr);
    // Spring's constant 2 now joins the outlet, which passes on through Split to Pond and Sea;
    // Split's diverted part goes to Ditch.
    ASSERT_EQ(basin->linkElements("Spring", "Outlet"), 0);
    ASSERT_EQ(basin->linkElements("Outlet", "Split"), 0);
    ASSERT_EQ(basin->linkElements("Split", "Pond"), 0);
    ASSERT_EQ(basin->linkElements("Pond", "Sea"), 0);
    ASSERT_EQ(basin->linkDiversion("Split", "Ditch"), 0);
    ASSERT_EQ(project->computeRun(1), 0) << (messageList().empty() ? "" : messageList().back());
    // Every element, old and new, must be marked computed.
    for (HydrologicElement *element : basin->getElements())
        EXPECT_EQ(element->isComputed(), 1) << element->name();
    // 2 meteorology subbasins plus 9 elements: Valley's 4 and the 5 added.
    EXPECT_EQ(project->totalSteps(), 2 + 9);
    const DateTime first = projectComputeAt("01JAN2000", "0100"),
                   last = projectComputeAt("04JAN2000", "0000");
    const std::vector<double> ditch = stored("Ditch", "FLOW", "All", first, last);
    ASSERT_EQ(ditch.size(), 72u);
    EXPECT_NEAR(*std::max_element(ditch.begin(), ditch.end()), 5.0, 1e-3);
    EXPECT_EQ(stored("Sea", "FLOW", "All", first, last).size(), 72u);

    // Saved and read back, the model computes the same.
    ASSERT_EQ(project->saveBasinModel(), 0);
    // Results from before closing, read from storage, are kept to compare with a compute from the
    // saved file.
    const std::vector<double> sea = stored("Sea", "FLOW", "All", first, last);
    project->closeBasinModel();
    // Closing the basin model leaves the run selected.
    EXPECT_EQ(project->currentRun(), project->runManager().findRun("All"));
    ASSERT_EQ(project->computeRun(1), 0) << (messageList().empty() ? "" : messageList().back());
    const std::vector<double> again = stored("Sea", "FLOW", "All", first, last);
    ASSERT_EQ(again.size(), sea.size());
    // The tolerance is relative, 1e-3 of one plus the value, so it stays absolute near zero.
    for (std::size_t i = 0; i < sea.size(); ++i)
        EXPECT_NEAR(again[i], sea[i], 1e-3 * (1.0 + sea[i])) << i;
}

TEST_F(ProjectComputeTest, ASubbasinMissingFromTheMeteorologicModelFailsTheRun) {
    // The gage method makes no entries of its own: South gets no precipitation.
    PrecipManager *met = project->newMetModel("Gaged", "", 0);
    ASSERT_NE(met, nullptr);
    met->setPrecipMethod(kSpecifiedAverageMethod);
    // Only North gets an entry.
    met->createMeteorologySubbasin("North");
    ASSERT_EQ(project->saveMetModel(), 0);
    addRun("Dry", "Gaged");
    clearMessages();
    EXPECT_EQ(project->computeRun(1), -1);
    EXPECT_TRUE(
        projectComputeListed("Subbasin in basin model missing from meteorologic model: South"));
    // Only the subbasin that is absent is named.
    EXPECT_FALSE(projectComputeListed("missing from meteorologic model: North"));
    const std::string runLog = get(dir / "Dry.log");
    EXPECT_NE(runLog.find("Aborted Run: Dry;  "), std::string::npos);
    // A failed run logs Aborted and no End line.
    EXPECT_EQ(runLog.find("End execution"), std::string::npos);
    // The basin's execution stamp stays unset after the failure.
    EXPECT_FALSE(project->currentRun()->basinLastExecution().isDefined());
}

TEST_F(ProjectComputeTest, NoPrecipitationComputesABasinWithoutSubbasinsOnly) {
    // Springs has a source and a sink and no subbasin, so it needs no precipitation.
    put(dir / "Springs.basin", "Basin: Springs\n     Unit System: SI\nEnd:\n\n"
                               "Source: Spring\n     Downstream: Sea\n     Constant Value: 3\nEnd:\n\n"
                               "Sink: Sea\nEnd:\n");
    project->basinList().push_back({"Springs", "", "Springs.basin"});
    tal::Run dry("Dry");
    dry.setBasinName("Springs");
    // The met name None asks for no meteorologic model.
    dry.setMetName("None");
    dry.setControlName("Jan");
    ASSERT_EQ(project->addRun(dry), 0);
    ASSERT_EQ(project->computeRun(1), 0) << (messageList().empty() ? "" : messageList().back());
    const std::vector<double> sea =
        stored("Sea", "FLOW", "Dry", projectComputeAt("01JAN2000", "0100"),
               projectComputeAt("04JAN2000", "0000"));
    // The source's constant 3 reaches the sink unchanged at each of the 72 hours.
    EXPECT_EQ(sea, std::vector<double>(72, 3.0));

    tal::Run wet("Wet");
    wet.setBasinName("Valley");
    wet.setMetName("none");
    wet.setControlName("Jan");
    ASSERT_EQ(project->addRun(wet), 0);
    clearMessages();
    // Valley has subbasins, so a run with no meteorologic model does not compute.
    EXPECT_NE(project->computeRun(1), 0);
}

TEST_F(ProjectComputeTest, AGriddedSubbasinTakesItsPrecipitationFromTheGrids) {
    put(dir / "Radar.basin", "Basin: Radar\n     Unit System: SI\n     Grid Cell File: cells.grid\n"
                             "End:\n\n"
                             "Gridded Subbasin: North\n     Area: 4\n     Downstream: Outlet\n"
                             "     LossRate: Initial+Constant\n     Initial Loss: 0\n"
                             "     Constant Loss Rate: 0\n     Transform: Modified Clark\n"
                             "     Time of Concentration: 2\n     Storage Coefficient: 1\n"
                             "     Baseflow: None\nEnd:\n\n"
                             "Sink: Outlet\nEnd:\n");
    put(dir / "cells.grid", "Subbasin: North\n     GridCell: 0 0 1.0 1.0\n"
                            "     GridCell: 1 0 2.0 3.0\nEnd:\n");
    // North's grid cells come from cells.grid, named in the basin file.
    project->basinList().push_back({"Radar", "", "Radar.basin"});
    // One hour of rain on a 2 by 1 grid: 2 mm on the western cell (1 km2), 6 on the eastern
    // (3 km2), then two dry hours.
    const std::string grids = path("grids.kst");
    // Three hourly grids ending at 01:00, 02:00 and 03:00 on 1 March 2001 go into one file,
    // reopened for each record.
    for (int hour = 1; hour <= 3; ++hour) {
        GriddedRecord record;
        ASSERT_EQ(record.openFile(grids, 0), 0);
        record.setPartA("SHG");
        record.setPartB("BASIN");
        record.setPartC("PRECIP");
        record.setPartF("RADAR");
        // Adding minutes to a DateTime: the grid for hour n ends 60n minutes after midnight and
        // starts an hour before that.
        const DateTime end = projectComputeAt("01MAR2001", "0000") + 60 * hour;
        record.setTimes(end - 60, end);
        const float west = hour == 1 ? 2.0f : 0.0f, east = hour == 1 ? 6.0f : 0.0f;
        ASSERT_EQ(grid_test::writeGrid(record, record.pathname(),
                                       grid_test::makeGrid(63, 0, 0, 2, 1, {west, east}), 400),
                  0);
    }
    PrecipManager *met = project->newMetModel("Radar", "", 0);
    // The method reads its grids from the file and path given below.
    auto *method = dynamic_cast<GriddedPrecipMethod *>(met->setPrecipMethod(kGriddedPrecipMethod));
    ASSERT_NE(method, nullptr);
    method->setGriddedPrecipFile(grids);
    // The path parts match those the records were written with, selecting these grids.
    ASSERT_EQ(method->setGriddedPrecipPath("A=SHG B=BASIN C=PRECIP F=RADAR"), 0);
    ControlManager *control = project->newControlSpecs("March", "", 0);
    control->setStart(projectComputeAt("01MAR2001", "0000"));
    // Three hours by 60 minutes, one step for each grid.
    control->setEnd(projectComputeAt("01MAR2001", "0300"));
    control->setTimeInterval(60);
    tal::Run run("Radar run");
    run.setBasinName("Radar");
    run.setMetName("Radar");
    run.setControlName("March");
    ASSERT_EQ(project->addRun(run), 0);
    Listener listener(project.get());
    ASSERT_EQ(project->computeRun(1), 0) << (messageList().empty() ? "" : messageList().back());
    // The three grids count as steps as the two elements do: five steps of 20 percent each,
    // then the end of the run tells the whole once more.
    EXPECT_EQ(project->totalSteps(), 5);
    const std::vector<double> expected = {20, 40, 60, 80, 100, 100};
    ASSERT_EQ(listener.percents.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(listener.percents[i], expected[i]) << i;
    EXPECT_EQ(listener.lastSteps, 5);
    // The cells' mean, 5 mm in the first hour over 4 km2, runs off through the modified Clark
    // unit graph of time of concentration 2 h and storage 1 h.
    const std::vector<double> outlet =
        stored("Outlet", "FLOW", "Radar run", projectComputeAt("01MAR2001", "0100"),
               projectComputeAt("01MAR2001", "0300"));
    // Area-weighted mean: (2 x 1 + 6 x 3) / (1 + 3) = 20 / 4 = 5 mm, 20,000 m3 of runoff with no
    // loss.
    ASSERT_EQ(outlet.size(), 3u);
    // The first hour has no outflow at the outlet yet.
    EXPECT_NEAR(outlet[0], 0.0, 1e-6);
    EXPECT_NEAR(outlet[1], 0.370378, 1e-5);
    EXPECT_NEAR(outlet[2], 0.123459 + 3.333400, 1e-5);
}

TEST_F(ProjectComputeTest, RunSelectionAndItsRefusals) {
    addRun("Run 1");
    clearMessages();
    // An unknown run is refused and leaves no run selected.
    EXPECT_EQ(project->selectRun("Nope"), -1);
    EXPECT_EQ(project->currentRun(), nullptr);
    EXPECT_TRUE(projectComputeListed("No run exists for run Nope"));
    // Without a selected run the compute fails with a notice.
    EXPECT_EQ(project->computeRun(1), -1);
    EXPECT_TRUE(noticed("Compute failed; Run has not been selected"));
    // Reselecting the current run opens nothing again, even a changed model stays.
    ASSERT_EQ(project->selectRun("Run 1"), 0);
    BasinManager *basin = project->currentBasinModel();
    basin->setDescription("edited");
    ASSERT_EQ(project->selectRun("Run 1"), 0);
    // The same basin object stays open, with its unsaved description.
    EXPECT_EQ(project->currentBasinModel(), basin);
    EXPECT_EQ(project->currentBasinModel()->description(), "edited");
    // Opening a model the run does not use deselects the run.
    put(dir / "Other.basin", "Basin: Other\nEnd:\n\nJunction: J\nEnd:\n");
    project->basinList().push_back({"Other", "", "Other.basin"});
    // Names match regardless of case: other opens Other.
    ASSERT_NE(project->openBasinModel("other"), nullptr);
    EXPECT_EQ(project->currentRun(), nullptr);
}

TEST_F(ProjectComputeTest, AStartStateTimeOtherThanTheControlStartAbortsTheRun) {
    tal::Run &run = addRun("Late");
    run.setStartStateName("Spring");
    // The start state is dated 00:00 on 2 January, a day after the control starts.
    ASSERT_EQ(run.setStartStateDate("02JAN2000"), 0);
    ASSERT_EQ(run.setStartStateTime("0000"), 0);
    clearMessages();
    EXPECT_EQ(project->computeRun(1), -1);
    EXPECT_TRUE(projectComputeListed("Simulation and start states do not match"));
    // The check comes after Begin is logged, so the run log holds both lines.
    const std::string runLog = get(dir / "Late.log");
    EXPECT_NE(runLog.find("Begin execution of run: Late"), std::string::npos);
    EXPECT_NE(runLog.find("Aborted Run: Late;  "), std::string::npos);
    // The project log writes aborted in lower case.
    EXPECT_NE(get(dir / "Demo.log").find("Aborted run: Late; "), std::string::npos);
}

TEST_F(ProjectComputeTest, ARunSplitAtAStateSaveEqualsTheWholeRun) {
    makeGagedStorm("Gaged");
    addRun("Whole", "Gaged");
    // Whole, without a state save, is the reference.
    ASSERT_EQ(project->computeRun(1), 0);
    tal::Run &split = addRun("Split", "Gaged");
    // Noon on 2 January is hour 36 of the window; saving state there splits the basin compute into
    // a part before and a part after.
    split.setSaveStateName("Noon");
    ASSERT_EQ(split.setSaveStateDate("02JAN2000"), 0);
    ASSERT_EQ(split.setSaveStateTime("1200"), 0);
    Listener listener(project.get());
    ASSERT_EQ(project->computeRun(1), 0) << (messageList().empty() ? "" : messageList().back());
    // The basin is computed twice: its elements count twice.
    EXPECT_EQ(project->totalSteps(), 2 + 4 + 4);
    // The listener's last step total matches the 10.
    EXPECT_EQ(listener.lastSteps, 10);
    const std::vector<double> whole = outletFlow("Whole");
    const std::vector<double> halves = outletFlow("Split");
    ASSERT_EQ(whole.size(), 72u);
    ASSERT_EQ(halves.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i)
        EXPECT_NEAR(halves[i], whole[i], 1e-4 * (1.0 + whole[i])) << "hour " << i + 1;
    // The summary of the split run covers its whole window, as the whole run's does.
    const auto table = [](const std::string &text) { return text.substr(text.find(" Name ")); };
    ASSERT_TRUE(fs::exists(dir / "Split.sum"));
    EXPECT_EQ(table(get(dir / "Split.sum")), table(get(dir / "Whole.sum")));
    // The state file goes to basinStates in the project folder and the album lists its name.
    EXPECT_TRUE(fs::exists(dir / "basinStates" / "Noon.state"));
    ASSERT_NE(project->snapshotAlbum(), nullptr);
    // isNewName 0 means Noon is already taken in the album.
    EXPECT_EQ(project->snapshotAlbum()->isNewName("Noon"), 0);

    // A run that starts from the saved state continues where the whole run was projectComputeAt
    // noon, and does so each time it computes: the state is read again, not taken from the last
    // compute.
    ControlManager *control = project->copyControlSpecs("Afternoon", 0);
    ASSERT_NE(control, nullptr);
    // Same end, so the window runs 36 hours, from 13:00 on 2 January to 00:00 on 4 January.
    control->setStart(projectComputeAt("02JAN2000", "1200"));
    ASSERT_EQ(project->saveControlSpecs(), 0);
    tal::Run from("From noon");
    from.setBasinName("Valley");
    from.setMetName("Gaged");
    from.setControlName("Afternoon");
    from.setStartStateName("Noon");
    // The start state's date and time equal the new control's start, as the late-state test shows
    // a run requires.
    ASSERT_EQ(from.setStartStateDate("02JAN2000"), 0);
    ASSERT_EQ(from.setStartStateTime("1200"), 0);
    ASSERT_EQ(project->addRun(from), 0);
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(project->computeRun(1), 0)
            << (messageList().empty() ? "" : messageList().back());
        const std::vector<double> later =
            stored("Outlet", "FLOW", "From noon", projectComputeAt("02JAN2000", "1300"),
                   projectComputeAt("04JAN2000", "0000"));
        ASSERT_EQ(later.size(), 36u);
        for (std::size_t i = 0; i < later.size(); ++i)
            EXPECT_NEAR(later[i], whole[36 + i], 1e-4 * (1.0 + whole[36 + i]))
                << "pass " << pass << " hour " << i + 37;
    }
}

TEST_F(ProjectComputeTest, AStateThatCannotBeSavedFailsTheRun) {
    tal::Run &run = addRun("Saver");
    run.setSaveStateName("Blocked");
    run.setSaveStateAtEndOfRun(1);
    // A folder stands where the state file would go.
    fs::create_directories(dir / "basinStates" / "Blocked.state" / "inside");
    clearMessages();
    EXPECT_NE(project->computeRun(1), 0);
    // The path is reported either as a notice or as a message.
    EXPECT_TRUE(noticed("Blocked.state") || projectComputeListed("Blocked.state"));
    // No summary is written when the state cannot be saved.
    EXPECT_FALSE(fs::exists(dir / "Saver.sum"));
}

TEST_F(ProjectComputeTest, ResultsAreCurrentUntilAModelChanges) {
    makeGagedStorm("Gaged");
    addRun("Run 1", "Gaged");
    // Before any compute the results are not current.
    EXPECT_EQ(project->areResultsCurrent(), 0);
    // The models were saved a minute before the compute (a clock of seconds cannot order
    // what happens within one second).
    DateTime before(kGranularitySecond);
    // The current time to the second, moved back 60 seconds.
    before.setCurrent();
    before = before - 60;
    project->currentControlSpecs()->setLastModified(before);
    project->currentMetModel()->setLastModified(before);
    ASSERT_EQ(project->computeRun(1), 0);
    // With the models saved before the compute, results are current after it.
    EXPECT_EQ(project->areResultsCurrent(), 1);
    for (HydrologicElement *element : project->currentBasinModel()->getElements())
        EXPECT_EQ(element->isComputed(), 1);
    // Editing North's area clears the computed mark even of Outlet, two links downstream through
    // Reach-1.
    project->currentBasinModel()->getElement("North")->setArea("11");
    EXPECT_EQ(project->areResultsCurrent(), 0);
    EXPECT_EQ(project->currentBasinModel()->getElement("Outlet")->isComputed(), 0);
}

TEST_F(ProjectComputeTest, ARunNamingAMissingStateFailsAndAddsNoAlbumEntry) {
    ControlManager *control = project->openControlSpecs("Jan");
    ASSERT_NE(control, nullptr);
    tal::Run &run = addRun("Ghost");
    run.setStartStateName("Nowhere");
    ASSERT_EQ(run.setStartStateDate("01JAN2000"), 0);
    ASSERT_EQ(run.setStartStateTime("0000"), 0);
    clearMessages();
    EXPECT_EQ(project->computeRun(1), -1);
    EXPECT_TRUE(projectComputeListed("Basin state file does not exist for State: Nowhere"));
    ASSERT_NE(project->snapshotAlbum(), nullptr);
    // isNewName 1: the failed run left Nowhere out of the album.
    EXPECT_EQ(project->snapshotAlbum()->isNewName("Nowhere"), 1);
    // A failed compute is logged as aborted, never as ended.
    const std::string log = get(dir / "Ghost.log");
    EXPECT_NE(log.find("Aborted Run: Ghost"), std::string::npos) << log;
    EXPECT_EQ(log.find("End execution of run: "), std::string::npos) << log;
}

// An optimisation manager that computes nothing and counts its calls.
class FakeOptimizer : public OptimizationService {
public:
    // The project computes the configuration run this returns and calls optimize once per compute,
    // counted in optimized.
    explicit FakeOptimizer(tal::Run *configuration) : configuration_(configuration) {}
    tal::Run *currentRunConfiguration() override { return configuration_; }
    // Steps the project adds to its total in place of the basin's elements.
    int estimateSteps() override { return 7; }
    void setMetModel(PrecipManager *met) override { met_ = met; }
    void setGriddedPrecipMethod(GriddedPrecipMethod *) override {}
    int optimize() override {
        ++optimized;
        return 0;
    }
    int save() override { return 0; }
    void deleteRunsOfBasin(const std::string &) override {}
    void deleteRunsOfMet(const std::string &) override {}
    void deleteRunsOfControl(const std::string &) override {}
    int copyToOptimizerDirectory(const std::string &, const std::string &) override { return 0; }
    int deleteFiles() override { return 0; }
    int optimized = 0;

private:
    tal::Run *configuration_;
    PrecipManager *met_ = nullptr;
};

TEST_F(ProjectComputeTest, AnOptimisationComputeLeavesTheCurrentRunsSummaryAlone) {
    addRun("Run 1");
    // Run 1 computes normally first, leaving the summary the optimisation compute must not touch.
    ASSERT_EQ(project->computeRun(1), 0);
    const std::string summary = get(dir / "Run_1.sum");
    ASSERT_FALSE(summary.empty());
    // The summary's time is set an hour back, so any rewrite would show even within the same
    // second.
    fs::last_write_time(dir / "Run_1.sum", fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto before = fs::last_write_time(dir / "Run_1.sum");

    tal::Run trial("Trial");
    trial.setBasinName("Valley");
    trial.setMetName("Storm");
    trial.setControlName("Jan");
    FakeOptimizer *fake = nullptr;
    // The maker records the service it builds in fake, so the test can read its count; trial is
    // captured by reference.
    setOptimizationServiceMaker([&](Project &) {
        auto made = std::make_unique<FakeOptimizer>(&trial);
        fake = made.get();
        return made;
    });
    project->setOptimizationMode(1);
    // In optimisation mode the compute runs Trial, the service's configuration, rather than the
    // selected Run 1.
    EXPECT_EQ(project->computeRun(1), 0);
    project->setOptimizationMode(0);
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->optimized, 1);
    // The log of the configuration goes to the optimizer directory; stamps go to it too.
    EXPECT_NE(get(dir / "optimizer" / "Trial.log").find("End execution of run: Trial"),
              std::string::npos);
    // Trial's basin stamp is set, so the configuration itself was computed.
    EXPECT_TRUE(trial.basinLastExecution().isDefined());
    // 2 meteorology subbasins plus the 7 steps the service estimates, without Valley's 4 elements.
    EXPECT_EQ(project->totalSteps(), 2 + 7);
    // Run 1's summary keeps both its time and its text.
    EXPECT_EQ(fs::last_write_time(dir / "Run_1.sum"), before);
    EXPECT_EQ(get(dir / "Run_1.sum"), summary);
    project->closeOptimizationManager();
    // The maker is cleared so later tests are not given the fake.
    setOptimizationServiceMaker(nullptr);
}

} // namespace
