// Scripts that optimise: a trial of the Cedar Creek example whose observed flow at Upper Cedar
// is the example's own computed flow, so the search must find the constant loss rate of the
// example again (0.12 in/hr) after the script has moved it away; then the trial's results go
// into the basin model.
#include "ScriptTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/Subbasin.h"
#include "tal/methods/InitialConstantLoss.h"
#include "tal/optimizer/BasinOptimizer.h"
#include "tal/optimizer/ObjectiveFunction.h"
#include "tal/optimizer/SearchMethod.h"

namespace {

namespace fs = std::filesystem;

constexpr double kExampleConstantLoss = 0.12; // in/hr, the example basin file's value

class ScriptOptimizeTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        project_ = home_ + "/CedarCreek";
        fs::copy(std::string(EXAMPLES_DIR) + "/CedarCreek", project_, fs::copy_options::recursive);
        // Upper Cedar is gauged: its gage holds the flow that the storm run computes.
        std::string basin = readText(project_ + "/CedarCreek.basin");
        const std::string downstream = "     Downstream: Cedar Reach\n";
        basin.replace(basin.find(downstream), downstream.size(),
                      downstream + "     Observed Hydrograph Gage: Upper Cedar Flow\n");
        std::ofstream(project_ + "/CedarCreek.basin") << basin;
        std::ofstream(project_ + "/CedarCreek.gage")
            << "Gage: Upper Cedar Flow\n"
               "     Gage Type: Flow\n"
               "     Local to Project: YES\n"
               "     Pathname: //UPPER CEDAR/FLOW/01JUN2026/15MIN/STORM RUN/\n"
               "End:\n";
    }

    std::string openProject() const { return "OpenProject('CedarCreek', '" + project_ + "')\n"; }

    tal::OptimizationManager &optimizer() {
        auto *m = dynamic_cast<tal::OptimizationManager *>(
            manager_->currentProject()->optimizationManager());
        EXPECT_NE(m, nullptr);
        return *m;
    }

    // An optimisation run of the example's models and its first trial at Upper Cedar with one
    // parameter, the constant loss rate: what the optimiser's windows would set up.
    tal::BasinOptimizer *setUpTrial() {
        tal::Run run("Opt Run");
        run.setBasinName("Cedar Creek");
        run.setMetName("100-Year Storm");
        run.setControlName("Storm Day");
        run.setLogFile("Opt_Run.log");
        tal::OptimizationManager &m = optimizer();
        EXPECT_EQ(m.addRun(run), 0);
        EXPECT_EQ(m.selectBasin("Opt Run"), 0);
        EXPECT_EQ(m.selectLocation("Upper Cedar"), 0);
        tal::BasinOptimizer *trial = m.currentTrial();
        if (!trial)
            return nullptr;
        trial->setSearchMethod(tal::kSearchNelderMead);
        trial->setObjectiveFunction(tal::kObjectivePeakWeightedRms);
        EXPECT_NE(trial->addParameter("Upper Cedar", "Constant Loss Rate"), nullptr);
        trial->basinParameter(0)->setLocked(1);
        return trial;
    }

    double basinConstantLoss() {
        auto *s = dynamic_cast<tal::Subbasin *>(
            manager_->currentProject()->currentBasinModel()->getElement("Upper Cedar"));
        auto *loss = dynamic_cast<tal::InitialConstantLoss *>(s->lossRate());
        return loss->constantLossRate().value();
    }

    std::string project_;
};

TEST_F(ScriptOptimizeTest, OptimisesTheTrialAndUsesItsResults) {
    // The storm run makes the observed flow; then the script moves the parameter away.
    ASSERT_EQ(runScript(openProject() + "Compute('Storm Run')\n"
                                        "SetLossRateValue('Upper Cedar', 'Constant Loss Rate', "
                                        "'0.3')\n"),
              0)
        << messages();
    tal::BasinOptimizer *trial = setUpTrial();
    ASSERT_NE(trial, nullptr) << messages();
    ASSERT_EQ(basinConstantLoss(), 0.3);

    ASSERT_EQ(runScript("SelectOptimizationTrial('Opt Run', 'Upper Cedar', 1)\n"
                        "SetParameterLock('UPPER CEDAR', 'constant loss rate', 'No')\n"
                        "SetPercentMissingAllowed(5)\n"
                        "SetObjectiveFunctionTime('Start', '01Jun2026', '06:00')\n"
                        "SetObjectiveFunctionTime('END', '02Jun2026', '18:00')\n"
                        "Optimize()\n"),
              0)
        << messages();
    trial = optimizer().currentTrial();
    ASSERT_NE(trial, nullptr);
    EXPECT_EQ(trial->basinParameter(0)->isLocked(), 0);
    // Both texts of each time are kept: the date and the time of day.
    EXPECT_EQ(trial->startTime().dateTimeText(2), "1 June 2026, 06:00");
    EXPECT_EQ(trial->endTime().dateTimeText(2), "2 June 2026, 18:00");
    EXPECT_NEAR(trial->basinParameter(0)->optimizedValue().storedValue(), kExampleConstantLoss,
                0.01);
    // Optimising works on the trial's own copies: the basin model keeps its value...
    EXPECT_EQ(basinConstantLoss(), 0.3);

    // ...until the script takes the trial's results.
    ASSERT_EQ(runScript("UseOptimizerTrialResults('Opt Run', 'Upper Cedar', 1)\n"), 0)
        << messages();
    EXPECT_NEAR(basinConstantLoss(), kExampleConstantLoss, 0.01);
}

TEST_F(ScriptOptimizeTest, TrialCommandsFailOnWhatTheyCannotDo) {
    ASSERT_EQ(runScript(openProject() + "OpenBasinModel('Cedar Creek')\n"), 0) << messages();
    ASSERT_NE(setUpTrial(), nullptr) << messages();
    const std::string select = "SelectOptimizationTrial('Opt Run', 'Upper Cedar', 1)\n";
    struct Case {
        std::string line;
        const char *message;
    };
    const Case cases[] = {
        {"SelectOptimizationTrial('No Run', 'Upper Cedar', 1)", nullptr},
        {"SetObjectiveFunctionTime('Middle', '01Jun2026', '06:00')",
         "ERROR:  Time type: Middle is not 'Start' or 'End'"},
        {"SetObjectiveFunctionTime('Start', 'someday', '06:00')",
         "ERROR:  Objective function Start time is not a date and time: someday 06:00"},
        {"UseOptimizerTrialResults('No Run', 'Upper Cedar', 1)", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        tal::clearMessages();
        EXPECT_EQ(runScript(select + c.line + "\n"), -1);
        EXPECT_EQ(tal::messageList().back(), lineFailure(2, c.line + "\n"));
        if (c.message) {
            EXPECT_TRUE(listed(c.message)) << messages();
        }
    }
}

TEST_F(ScriptOptimizeTest, UseOptimizerTrialResultsPlacesAllValuesOrNone) {
    ASSERT_EQ(runScript(openProject() + "OpenBasinModel('Cedar Creek')\n"), 0) << messages();
    tal::BasinOptimizer *trial = setUpTrial();
    ASSERT_NE(trial, nullptr) << messages();
    ASSERT_NE(trial->addParameter("Upper Cedar", "Recession Constant"), nullptr) << messages();
    trial->basinParameter(0)->setOptimizedValue("0.2");
    trial->basinParameter(1)->setOptimizedValue("0.7");

    // Without its recession baseflow Upper Cedar has no place for the recession constant. The
    // trial follows its elements' methods: it drops the constant at once, so that the command
    // then places the value it still has, and only that.
    ASSERT_EQ(runScript("SetBaseflowMethod('Upper Cedar', 'none')\n"), 0) << messages();
    ASSERT_EQ(trial->parameterCount(), 1);
    EXPECT_EQ(trial->basinParameter(0)->parameterName(), "Constant Loss Rate");
    EXPECT_EQ(runScript("UseOptimizerTrialResults('Opt Run', 'Upper Cedar', 1)\n"), 0) << messages();
    EXPECT_DOUBLE_EQ(basinConstantLoss(), 0.2);
}

} // namespace
