// The optimisation manager inside a project: trial names and numbers, the optimise sequence
// with its iteration log and trial files, reading a trial back, and deleting a trial's files
// and records (and nothing else).
#include "../basin/BasinTestSupport.h"
#include "tal/basin/BasinManager.h"
#include "tal/basin/CurrentProject.h"
#include "tal/basin/Subbasin.h"
#include "tal/core/ComputeStop.h"
#include "tal/core/FilePaths.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/core/PairedDataRecord.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/TimeSeries.h"
#include "tal/core/UnitValue.h"
#include "tal/methods/ClarkTransform.h"
#include "tal/methods/InitialConstantLoss.h"
#include "tal/optimizer/OptimizationManager.h"
#include "tal/project/ControlManager.h"
#include "tal/project/ProjectManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace tal;

namespace {

namespace fs = std::filesystem;

// Fixture giving each test its own scratch folder holding a project "Proj" with an "optimizer"
// folder, metric units, and default times from 01JAN2000 0000 to 03JAN2000 0000 at a 60-minute
// interval; TearDown undoes the process-wide settings that SetUp and the tests change.
class OptimizationManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern string itself becomes the
        // folder's path; a null result ends SetUp through the ASSERT before anything is made.
        std::string pattern = (fs::temp_directory_path() / "tal-optman-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // Messages, the compute stop, the unit systems and optimisation registration are reset
        // through free functions, so nothing carries over from an earlier test.
        clearMessages();
        setComputeStop(0);
        resetUnitSystems();
        setBasinUnitSystem(kUnitSystemMetric);
        registerOptimization();
        projects_ = std::make_unique<ProjectManager>(root_);
        projects_->setNoSave(1);
        project_ = projects_->createProject("Proj", root_ + "/Proj", "");
        ASSERT_NE(project_, nullptr);
        // Trial files are written into and looked for in this folder, and one test puts a folder
        // inside it.
        fs::create_directories(root_ + "/Proj/optimizer");
        start_ = DateTime("01JAN2000", "0000", kGranularityMinute);
        end_ = DateTime("03JAN2000", "0000", kGranularityMinute);
        // The store's default window and interval match the control "Day" that syntheticProject
        // makes, so stored series and computes line up.
        QorDataManager::setDefaultStartTime(start_);
        QorDataManager::setDefaultEndTime(end_);
        TimeSeriesBase::setDefaultInterval(60);
    }
    // Saving comes before the project manager is reset; the project services pointer, aimed at the
    // member gages_ by syntheticProject, is cleared so no global refers to it after the test.
    void TearDown() override {
        // Models made here are saved, so that closing the project keeps them.
        if (project_ && project_->currentBasinModel())
            project_->saveBasinModel();
        if (project_ && project_->currentControlSpecs())
            project_->saveControlSpecs();
        setCurrentProjectServices(nullptr);
        projects_.reset();
        QorDataManager::freeDataBlockCache();
        // One test sets a default part F, which would otherwise stay set for the tests after it.
        QorDataManager::setDefaultPartF("");
        std::error_code ignored;
        // The error_code overload is used so that a failed removal does not throw during teardown.
        fs::remove_all(root_, ignored);
    }
    OptimizationManager &manager() {
        // The project hands out an interface; the cast reaches the concrete manager's trial and
        // run methods.
        auto *m = dynamic_cast<OptimizationManager *>(project_->optimizationManager());
        EXPECT_NE(m, nullptr);
        return *m;
    }
    bool noticed(const std::string &text) const {
        // Matches a substring against every notice the sink has recorded, so a notice from any
        // earlier step of the same test also counts.
        for (const auto &n : sink_.notices())
            if (n.text.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Stores hourly values starting at first; the end is the time of the last value, so 48 values
    // from start_ + 60 end at start_ + 60 * 48, which is 03JAN2000 0000.
    void storeSeries(const std::string &b, const std::string &c, const std::string &f,
                     const DateTime &first, const std::vector<double> &values) {
        TimeSeriesRecord record;
        record.setPartB(b);
        record.setPartC(c);
        record.setPartF(f);
        record.setStartTime(first);
        record.setEndTime(first + 60 * static_cast<long>(values.size() - 1));
        record.setUnitSystem(kUnitSystemMetric);
        record.setInterval(60);
        // store is expected to return the count of values it stored.
        ASSERT_EQ(record.store(values.data(), static_cast<int>(values.size()), 1),
                  static_cast<int>(values.size()));
    }
    std::vector<std::string> catalogue() {
        // The cache is purged and the store reopened, so records written or deleted since the last
        // call appear in the listing.
        QorDataManager::purgeDataBlockCache();
        QorDataManager store;
        EXPECT_EQ(store.openFile(project_->defaultKstFile(), 1), 0);
        return store.catalogue("", "", "", "", "", "");
    }
    // The basin and control names match those syntheticProject makes; no meteorologic model named
    // "Met" is ever made, which the compute test depends on.
    static tal::Run optimizationRun(const std::string &name) {
        tal::Run run(name);
        run.setBasinName("Basin");
        run.setMetName("Met");
        run.setControlName("Day");
        run.setLogFile(makeFileName(name, ".log"));
        return run;
    }

    // A project with basin "Basin" (one subbasin whose own flow, computed with constant rate
    // 1.5 and Clark 3 / 2.5, is the observed flow at it) and control "Day"; the subbasin is
    // then perturbed.
    Subbasin *syntheticProject() {
        // The control covers the same 48 hours as the default window, with a 60-minute interval.
        ControlManager *control = project_->newControlSpecs("Day", "", 0);
        EXPECT_NE(control, nullptr);
        control->setStart(start_);
        control->setEnd(end_);
        control->setTimeInterval(60);
        BasinManager *basin = project_->newBasinModel("Basin", "", 0);
        EXPECT_NE(basin, nullptr);
        basin->setUnitSystem(kUnitSystemMetric);
        setCurrentProjectServices(&gages_);
        DefaultAttributes defaults;
        // The casts to InitialConstantLoss and ClarkTransform below dereference without a check,
        // so they rely on these default codes giving those methods.
        defaults.lossCode = 203;
        defaults.transformCode = 303;
        defaults.baseflowCode = 401;
        basin->setDefaultAttributes(defaults);
        auto *s = dynamic_cast<Subbasin *>(basin->addElement("Sub-1", kElementSubbasin, 0, 0, 0, 0));
        s->setArea("50");
        auto *loss = dynamic_cast<InitialConstantLoss *>(s->lossRate());
        loss->setInitialLoss("6");
        loss->setConstantLossRate("1.5");
        auto *clark = dynamic_cast<ClarkTransform *>(s->transform());
        clark->setTimeOfConcentration("3");
        clark->setStorageCoefficient("2.5");
        // Forty-eight hourly zeros with a nine-hour storm at indices 2 to 10; stored from start_ +
        // 60, the storm falls in hours 3 to 11.
        std::vector<double> p(48, 0.0);
        const double storm[] = {1.5, 4.0, 9.5, 17.0, 12.0, 6.5, 3.0, 1.0, 0.5};
        for (int i = 0; i < 9; ++i)
            p[static_cast<std::size_t>(2 + i)] = storm[i];
        // Part F "Opt 1_1" is the trial id of run "Opt 1" trial 1, so the trial's computes read
        // this precipitation.
        storeSeries("Sub-1", "PRECIP-INC", "Opt 1_1", start_ + 60, p);
        int state = 0;
        EXPECT_EQ(basin->prepareCompute(state), 0);
        basin->setRunWindow(start_, end_, "Opt 1_1");
        basin->setTimeWindow(start_, end_);
        // Computes the unperturbed basin once; its outflow becomes the observation, so the optimum
        // is known exactly.
        EXPECT_EQ(basin->computeFlows(1), 0);
        TimeSeriesRecord flow;
        // The compute writes the element name in capitals, hence "SUB-1" rather than "Sub-1".
        flow.setPartB("SUB-1");
        flow.setPartC("FLOW");
        flow.setPartF("Opt 1_1");
        flow.setStartTime(start_);
        flow.setEndTime(end_);
        const double *values = nullptr;
        const int n = flow.retrieve(values, kUnitSystemMetric);
        // Forty-nine values: every hour from start to end, both ends included.
        EXPECT_EQ(n, 49);
        // Makes sure the storm gives a real hydrograph, so the fit has something to match.
        EXPECT_GT(*std::max_element(values, values + n), 10.0);
        auto gage = std::make_unique<basintest::TestGage>("Gage-1", "Gage-1");
        storeSeries("Gage-1", "FLOW", "OBS", start_, std::vector<double>(values, values + n));
        gages_.gages["Gage-1"] = std::move(gage);
        EXPECT_EQ(s->setObservedGage("Gage-1"), 0);
        // Perturbed away from 1.5 and 3; the optimisation test expects to recover those values.
        loss->setConstantLossRate("3");
        clark->setTimeOfConcentration("5");
        return s;
    }

    std::string root_;
    DateTime start_{kGranularityMinute}, end_{kGranularityMinute};
    RecordingMessageSink sink_;
    basintest::TestProject gages_;
    std::unique_ptr<ProjectManager> projects_;
    Project *project_ = nullptr;
};

// A new manager has no runs or trials; run names count up from the runs already added, and each
// failing call posts a notice.
TEST_F(OptimizationManagerTest, StartsEmptyAndNamesRuns) {
    OptimizationManager &m = manager();
    EXPECT_TRUE(m.runs().runs().empty());
    EXPECT_TRUE(m.trialList().entries().empty());
    EXPECT_EQ(m.trialName(), "Unknown");
    EXPECT_EQ(m.trialId(), "");
    EXPECT_EQ(m.newRunName(), "Opt 1");
    tal::Run run = optimizationRun("Opt 1");
    ASSERT_EQ(m.addRun(run), 0);
    EXPECT_EQ(m.newRunName(), "Opt 2");
    // No run has been selected, so there is no configuration to compute.
    EXPECT_EQ(m.computeTrial(), -1);
    EXPECT_TRUE(noticed("Could not find run configuration"));
    EXPECT_EQ(m.optimize(), -1);
    EXPECT_TRUE(noticed("Could not find optimization manager"));
    EXPECT_EQ(m.selectRun("Nope"), -1);
    EXPECT_TRUE(noticed("Cannot find optimization run configuration: Nope"));
}

// The project asks the manager whether a model is used by an optimisation run, and a model
// renamed in the project is renamed in those runs too.
TEST_F(OptimizationManagerTest, ModelsOfOptimisationRunsAreKnownAndFollowARename) {
    OptimizationManager &m = manager();
    tal::Run run = optimizationRun("Opt 1");
    ASSERT_EQ(m.addRun(run), 0);
    // The lookups pass with "BASIN" and "met", so the manager matches these names regardless of
    // case.
    OptimizationService &service = m;
    EXPECT_TRUE(service.usesBasin("BASIN"));
    EXPECT_TRUE(service.usesMet("met"));
    EXPECT_TRUE(service.usesControl("Day"));
    EXPECT_FALSE(service.usesBasin("Other"));
    service.renameBasinInRuns("Basin", "Renamed");
    service.renameMetInRuns("Met", "Wet");
    service.renameControlInRuns("Day", "Week");
    EXPECT_FALSE(service.usesBasin("Basin"));
    EXPECT_TRUE(service.usesBasin("Renamed"));
    ASSERT_NE(m.runs().findRun("Opt 1"), nullptr);
    EXPECT_EQ(m.runs().findRun("Opt 1")->metName(), "Wet");
    EXPECT_EQ(m.runs().findRun("Opt 1")->controlName(), "Week");
}

TEST_F(OptimizationManagerTest, OptimiseSequenceWritesLogAndTrialFileAndReadsThemBack) {
    syntheticProject();
    OptimizationManager &m = manager();
    tal::Run run = optimizationRun("Opt 1");
    ASSERT_EQ(m.addRun(run), 0);
    // Selecting the run picks its location, here the only subbasin; the trial name joins location,
    // run and number, and the id joins run and number.
    ASSERT_EQ(m.selectBasin("Opt 1"), 0);
    EXPECT_EQ(m.location(), "Sub-1");
    EXPECT_EQ(m.trialNumber(), 1);
    EXPECT_EQ(m.trialName(), "Sub-1_Opt 1_1");
    EXPECT_EQ(m.trialId(), "Opt 1_1");
    BasinOptimizer *trial = m.currentTrial();
    ASSERT_NE(trial, nullptr);
    trial->setStartTime(start_);
    trial->setEndTime(end_);
    trial->setSearchMethod(kSearchNelderMead);
    trial->setObjectiveFunction(kObjectiveSumSquaredResiduals);
    ASSERT_NE(trial->addParameter("Sub-1", "Constant Loss Rate"), nullptr);
    ASSERT_NE(trial->addParameter("Sub-1", "Time of Concentration"), nullptr);

    // On failure the last message is printed, to show why.
    ASSERT_EQ(m.optimize(), 0) << (messageList().empty() ? "" : messageList().back());
    const auto *rate = trial->basinParameter(0);
    // Constant rate 1.5 and time of concentration 3 are the values that produced the observed
    // flow.
    EXPECT_NEAR(rate->optimizedValue().storedValue(), 1.5, 0.05);
    EXPECT_NEAR(trial->basinParameter(1)->optimizedValue().storedValue(), 3.0, 0.1);
    EXPECT_TRUE(rate->sensitivity().isDefined());

    // The iteration log: x = 1..n, y the objective of each evaluation of the search.
    std::vector<double> x, y;
    // Returns the count of points and fills x with 1 to n, y with the objectives.
    const int n = m.readIterationLog(x, y);
    ASSERT_GT(n, 10);
    EXPECT_EQ(x.front(), 1.0);
    EXPECT_EQ(x.back(), static_cast<double>(n));

    // The trial file name is the trial name with blanks and '-' turned into '_': "Sub-1_Opt 1_1"
    // gives "Sub_1_Opt_1_1".
    const std::string optim = root_ + "/Proj/optimizer/Sub_1_Opt_1_1.optim";
    ASSERT_TRUE(fs::exists(optim));
    std::ifstream in(optim);
    std::stringstream text;
    text << in.rdbuf();
    // rfind from position 0 returns 0 only if the text begins with the header.
    EXPECT_EQ(text.str().rfind("Trial Name: Sub-1_Opt 1_1\n     Trial ID: Opt 1_1\n", 0), 0u);
    EXPECT_NE(text.str().find("Optimize Location: Sub-1"), std::string::npos);
    // Saving writes the project's trial list and run files alongside the trial files.
    ASSERT_EQ(m.save(), 0);
    EXPECT_TRUE(fs::exists(root_ + "/Proj/optimizer/Proj.trial"));
    EXPECT_TRUE(fs::exists(root_ + "/Proj/optimizer/Proj.optrun"));
    const double optimized = rate->optimizedValue().storedValue();

    // A manager made anew reads the trial from its files, the optimised values exactly.
    project_->closeOptimizationManager();
    OptimizationManager &again = manager();
    ASSERT_EQ(again.selectBasin("Opt 1"), 0);
    BasinOptimizer *back = again.currentTrial();
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->parameterCount(), 2);
    // Exact equality: the stored optimised value must come back unchanged through the file.
    EXPECT_EQ(back->basinParameter(0)->optimizedValue().storedValue(), optimized);
    EXPECT_EQ(back->isOptimized(), 1);

    // A second trial of the run starts as a copy of the current one.
    ASSERT_EQ(again.newTrial(), 0);
    EXPECT_EQ(again.trialNumber(), 2);
    EXPECT_EQ(again.currentTrial()->parameterCount(), 2);
}

TEST_F(OptimizationManagerTest, TrialFileThatCannotBeWrittenFailsTheOptimisation) {
    syntheticProject();
    OptimizationManager &m = manager();
    tal::Run run = optimizationRun("Opt 1");
    ASSERT_EQ(m.addRun(run), 0);
    ASSERT_EQ(m.selectBasin("Opt 1"), 0);
    BasinOptimizer *trial = m.currentTrial();
    trial->setStartTime(start_);
    trial->setEndTime(end_);
    ASSERT_NE(trial->addParameter("Sub-1", "Constant Loss Rate"), nullptr);
    // A folder where the trial's file would go: the file cannot be replaced.
    fs::create_directories(root_ + "/Proj/optimizer/Sub_1_Opt_1_1.optim/x");
    EXPECT_NE(m.optimize(), 0);
    EXPECT_TRUE(noticed("Cannot write optimizer file:"));
    // The failed write leaves the trial still marked as needing saving.
    EXPECT_EQ(trial->needsSaving(), 1);
}

TEST_F(OptimizationManagerTest, ObjectiveWindowMustLieInTheControlWindow) {
    syntheticProject();
    OptimizationManager &m = manager();
    tal::Run run = optimizationRun("Opt 1");
    ASSERT_EQ(m.addRun(run), 0);
    ASSERT_EQ(m.selectBasin("Opt 1"), 0);
    BasinOptimizer *trial = m.currentTrial();
    ASSERT_NE(trial, nullptr);
    struct Case {
        DateTime start, end;
        // Count of errors reported: one for each end outside the control window, one for a
        // reversed window, two when both ends lie outside.
        int errors;
    };
    const std::vector<Case> cases{
        {start_, end_, 0},
        {start_, end_ + 60, 1},
        {start_ - 60, end_, 1},
        {end_, start_, 1},
        {start_ - 60, end_ + 60, 2},
    };
    for (const Case &c : cases) {
        trial->setStartTime(c.start);
        trial->setEndTime(c.end);
        EXPECT_EQ(m.validateObjectiveWindow(), c.errors)
            << c.start.dateTimeText(2) << " - " << c.end.dateTimeText(2);
    }
}

TEST_F(OptimizationManagerTest, LoggedValueGoesIntoTheBasinModel) {
    Subbasin *s = syntheticProject();
    TrialList &trials = manager().trialList();
    EXPECT_EQ(trials.applyParameterValue(*project_, "Basin", "Sub-1", "Constant Loss Rate", "2.25"), 0);
    EXPECT_EQ(dynamic_cast<InitialConstantLoss *>(s->lossRate())->constantLossRate().text(), "2.25");
    EXPECT_EQ(trials.applyParameterValue(*project_, "Basin", "Nowhere", "Lag", "1"), -1);
    // The missing element must be reported exactly once, not once per lookup.
    EXPECT_EQ(std::count_if(messageList().begin(), messageList().end(),
                            [](const std::string &l) {
                                return l.find("Nowhere is not a component of basin Basin") !=
                                       std::string::npos;
                            }),
              1);
    EXPECT_EQ(trials.applyParameterValue(*project_, "Basin", "Sub-1", "Curve Number", "70"), -1);
    // Text that is not a number fails.
    EXPECT_NE(trials.applyParameterValue(*project_, "Basin", "Sub-1", "Constant Loss Rate", "x"), 0);
}

TEST_F(OptimizationManagerTest, ComputeTrialRaisesTheOptimisationFlagOnlyForTheCompute) {
    syntheticProject();
    OptimizationManager &m = manager();
    tal::Run run = optimizationRun("Opt 1");
    ASSERT_EQ(m.addRun(run), 0);
    ASSERT_EQ(m.selectBasin("Opt 1"), 0);
    QorDataManager::setDefaultPartF("elsewhere");
    // The run's meteorologic model does not exist: the compute fails, the flag comes down.
    EXPECT_NE(m.computeTrial(), 0);
    // The optimisation mode is lowered even when the compute fails.
    EXPECT_EQ(project_->optimizationMode(), 0);
    TimeSeriesRecord record;
    record.setPartB("X");
    record.setPartC("FLOW");
    EXPECT_NE(record.pathname().find("/OPT 1_1/"), std::string::npos) << record.pathname();
    // While a trial is current, the run configuration reported is the current run.
    EXPECT_EQ(m.currentRunConfiguration(), m.currentRun());
    // One element, one parameter, the univariate search: 21 element computes.
    ASSERT_NE(m.currentTrial()->addParameter("Sub-1", "Constant Loss Rate"), nullptr);
    EXPECT_EQ(m.estimateSteps(), 21);
    m.currentTrial()->setSearchMethod(kSearchNelderMead);
    // Choosing Nelder Mead instead of the univariate search raises the estimate for the same
    // parameter.
    EXPECT_EQ(m.estimateSteps(), 204);
}

TEST_F(OptimizationManagerTest, DeletingATrialDeletesOnlyItsOwnFilesAndRecords) {
    syntheticProject();
    OptimizationManager &m = manager();
    tal::Run run = optimizationRun("Opt 1");
    ASSERT_EQ(m.addRun(run), 0);
    ASSERT_EQ(m.selectBasin("Opt 1"), 0);
    // Trial 2 of the run has the id "Opt 1_2" and the file Sub_1_Opt_1_2.optim.
    ASSERT_EQ(m.newTrial(), 0);
    storeSeries("X", "FLOW", "Opt 1_2", start_, {1, 2});
    // An id that begins with "Opt 1_2", and an ordinary run, both of which must survive the
    // deletion.
    storeSeries("X", "FLOW", "Opt 1_22", start_, {1, 2});
    storeSeries("X", "FLOW", "Run 1", start_, {1, 2});
    const std::vector<std::string> all = catalogue();
    const std::size_t before = all.size();
    // A trial file written by hand, so the deletion has a file to remove.
    std::ofstream(root_ + "/Proj/optimizer/Sub_1_Opt_1_2.optim") << "x";

    // Entries whose id is empty or a wildcard remove no record at all.
    for (const char *id : {"", "*", " "}) {
        TrialEntry bogus;
        bogus.trialId = id;
        m.deleteTrialFiles(bogus);
        EXPECT_EQ(catalogue().size(), before) << "'" << id << "'";
    }
    // Trials are named by location, run and number.
    ASSERT_EQ(m.deleteTrial("Sub-1", "Opt 1", 2), 0);
    EXPECT_FALSE(fs::exists(root_ + "/Proj/optimizer/Sub_1_Opt_1_2.optim"));
    const auto left = catalogue();
    // Exactly the records of part F "Opt 1_2" went; "Opt 1_22" and the ordinary run's stay.
    std::vector<std::string> expected;
    for (const std::string &p : all)
        if (p.find("/OPT 1_2/") == std::string::npos)
            expected.push_back(p);
    // Ensures at least one record was due to go, so the comparison below is not trivially true.
    EXPECT_LT(expected.size(), before);
    EXPECT_EQ(left, expected);
    // The remaining trial of the same location and run is selected.
    EXPECT_EQ(m.trialNumber(), 1);
    // There is no trial 9 of this location and run.
    EXPECT_EQ(m.deleteTrial("Sub-1", "Opt 1", 9), -1);
}

} // namespace
