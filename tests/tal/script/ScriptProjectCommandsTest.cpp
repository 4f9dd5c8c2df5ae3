// The project, model, run, compute and subbasin commands on the Cedar Creek example project:
// what each changes, and the failures the script must not step over.
#include "ScriptTestSupport.h"

#include "tal/basin/BasinManager.h"
#include "tal/basin/Blending.h"
#include "tal/basin/Subbasin.h"
#include "tal/met/PrecipManager.h"
#include "tal/methods/DeficitConstantLoss.h"
#include "tal/methods/GreenAmptLoss.h"
#include "tal/methods/InitialConstantLoss.h"
#include "tal/methods/RecessionBaseflow.h"
#include "tal/methods/SCSCurveNumberLoss.h"
#include "tal/project/Project.h"

namespace {

namespace fs = std::filesystem;

// Each test works on a copy of the Cedar Creek example under home_, so commands that save, delete
// or compute write their files there.
class ScriptProjectCommandsTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        fs::copy(std::string(EXAMPLES_DIR) + "/CedarCreek", home_ + "/CedarCreek",
                 fs::copy_options::recursive);
        // project_ is the path that openProject passes to OpenProject as the project's folder.
        project_ = home_ + "/CedarCreek";
    }

    // The script line that opens the example project.
    std::string openProject() const { return "OpenProject('CedarCreek', '" + project_ + "')\n"; }
    std::string openModels() const {
        return openProject() + "OpenBasinModel('Cedar Creek')\nOpenMetModel('100-Year Storm')\n"
                               "OpenControlModel('Storm Day')\n";
    }

    tal::Project *project() const { return manager_->currentProject(); }
    // Before any project is open, project() and so basin() give null. subbasin() does not guard
    // against a null basin. It gives null for an element that is not a Subbasin.
    tal::BasinManager *basin() const {
        return project() ? project()->currentBasinModel() : nullptr;
    }
    tal::Subbasin *subbasin(const std::string &name) const {
        return dynamic_cast<tal::Subbasin *>(basin()->getElement(name));
    }

    std::string project_;
};

// Compute is given no models: the run names them itself. Afterwards the run's basin model is the
// current one. The log and summary files are named after the run, with an underscore for the
// blank.
TEST_F(ScriptProjectCommandsTest, ComputesTheExampleRun) {
    ASSERT_EQ(runScript(openProject() + "Compute('Storm Run')\n"), 0) << messages();
    const std::string log = readText(project_ + "/Storm_Run.log");
    EXPECT_NE(log.find("Begin execution of run: Storm Run"), std::string::npos) << log;
    EXPECT_NE(log.find("Basin Model: Cedar Creek; Meteorologic Model: 100-Year Storm; "
                       "Control Specifications: Storm Day"),
              std::string::npos)
        << log;
    EXPECT_EQ(tal::errorCount(), 0) << messages();
    ASSERT_NE(basin(), nullptr);
    EXPECT_EQ(basin()->name(), "Cedar Creek");
    const std::string summary = readText(project_ + "/Storm_Run.sum");
    EXPECT_NE(summary.find("Cedar Lake"), std::string::npos) << summary;
}

TEST_F(ScriptProjectCommandsTest, ComputeOfAnUnknownRunFails) {
    EXPECT_EQ(runScript(openProject() + "Compute('No Run')\nTALExit(0)\n"), -1);
    EXPECT_TRUE(listed("No run exists for run No Run")) << messages();
    EXPECT_EQ(tal::messageList().back(), lineFailure(2, "Compute('No Run')\n"));
}

// The second argument becomes the run's description. The run takes the three open models, and it
// has never been executed.
TEST_F(ScriptProjectCommandsTest, CreateRunAddsARunOfTheOpenModels) {
    ASSERT_EQ(runScript(openModels() + "CreateRun('Second Run', 'made by a script')\n"), 0)
        << messages();
    tal::Run *run = project()->runManager().findRun("Second Run");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->description(), "made by a script");
    EXPECT_EQ(run->basinName(), "Cedar Creek");
    EXPECT_EQ(run->metName(), "100-Year Storm");
    EXPECT_EQ(run->controlName(), "Storm Day");
    EXPECT_FALSE(run->basinLastExecution().isDefined());
}

TEST_F(ScriptProjectCommandsTest, CreateRunFailsWhenTheRunIsNotAdded) {
    // A run of that name exists; a later Compute must not silently take the old one.
    EXPECT_EQ(runScript(openModels() + "CreateRun('storm run')\nTALExit(0)\n"), -1);
    EXPECT_EQ(tal::messageList().back(), lineFailure(5, "CreateRun('storm run')\n"));
    EXPECT_EQ(runScript(openModels() + "CreateRun('Gage')\nTALExit(0)\n"), -1);
    EXPECT_EQ(tal::messageList().back(), lineFailure(5, "CreateRun('Gage')\n"));
}

TEST_F(ScriptProjectCommandsTest, CreateRunNeedsTheThreeModels) {
    // Only the basin model is open, so the met and control models are still missing.
    EXPECT_EQ(runScript(openProject() + "OpenBasinModel('Cedar Creek')\nCreateRun('R')\n"), -1);
    EXPECT_TRUE(listed("Need to open Basin, Control, and Met models to create a run"));
}

TEST_F(ScriptProjectCommandsTest, OpenModelsByName) {
    EXPECT_EQ(runScript(openModels()), 0) << messages();
    EXPECT_EQ(project()->currentMetModel()->name(), "100-Year Storm");
    EXPECT_EQ(project()->currentControlSpecs()->name(), "Storm Day");
    // 'Dry Year' is not one of the project's met models.
    EXPECT_EQ(runScript(openProject() + "OpenMetModel('Dry Year')\n"), -1);
    EXPECT_TRUE(listed("Meteorologic Model Dry Year could not be opened"));
}

TEST_F(ScriptProjectCommandsTest, DeleteBasinModelOfAnUnknownNameFails) {
    EXPECT_EQ(runScript(openProject() + "DeleteBasinModel('No Such Basin')\nTALExit(0)\n"), -1);
    EXPECT_TRUE(listed("ERROR:  Basin model not on project list: No Such Basin")) << messages();
    // The project stays open after the failed line, and its list still holds only the example's
    // basin.
    EXPECT_EQ(project()->basinList().size(), 1u);
}

// The second script has no OpenProject line: the project and the copy stay current between
// runScript calls.
TEST_F(ScriptProjectCommandsTest, SaveBasinModelAsThenDeleteIt) {
    ASSERT_EQ(runScript(openProject() + "OpenBasinModel('Cedar Creek')\n"
                                        "SaveBasinModelAs('Cedar Copy')\n"),
              0)
        << messages();
    EXPECT_EQ(basin()->name(), "Cedar Copy");
    ASSERT_EQ(project()->basinList().size(), 2u);
    // The copy's file name is read from the list's second entry, not built from the model's name.
    const std::string copyFile = project_ + "/" + project()->basinList()[1].fileName;
    EXPECT_NE(readText(copyFile).find("Subbasin: Mill Run"), std::string::npos);

    ASSERT_EQ(runScript("DeleteBasinModel('Cedar Copy')\n"), 0) << messages();
    EXPECT_EQ(project()->basinList().size(), 1u);
    // Deleting removes both the list entry and the file.
    EXPECT_FALSE(fs::exists(copyFile));
}

// Names are matched regardless of case and blanks around them. unitSystem() is 1 after English and
// 2 after SI or Metric. Other names, and the empty text, are refused.
TEST_F(ScriptProjectCommandsTest, SetBasinUnitSystemTakesOnlyTheSystemsNames) {
    struct Case {
        const char *text;
        int result;
        int system;
    };
    const Case cases[] = {
        {"SI", 0, 2},       {"english", 0, 1}, {"Metric", 0, 2}, {" English ", 0, 1},
        {"Missing", -1, 1}, {"Basin", -1, 1},  {"", -1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        tal::clearMessages();
        // Each case starts from English.
        EXPECT_EQ(runScript(openProject() +
                            "OpenBasinModel('Cedar Creek')\n"
                            "SetBasinUnitSystem('English')\n"
                            "SetBasinUnitSystem('" +
                            std::string(c.text) + "')\n"),
                  c.result)
            << messages();
        // A refused name leaves the English that the line before it set.
        EXPECT_EQ(basin()->unitSystem(), c.system);
        if (c.result != 0) {
            EXPECT_TRUE(listed("Unit system " + std::string(c.text) +
                               " is not 'English', 'SI' or 'Metric'"));
        }
    }
}

// Mill Run becomes recession baseflow, which getBaseflowType() reports as 402. Upper Cedar's own
// method is also 402, so the misspelt 'recesion' leaves it at 402.
TEST_F(ScriptProjectCommandsTest, SetBaseflowMethod) {
    const std::string open = openProject() + "OpenBasinModel('Cedar Creek')\n";
    ASSERT_EQ(runScript(open + "SetBaseflowMethod('Mill Run', 'Recession')\n"), 0) << messages();
    EXPECT_EQ(subbasin("Mill Run")->getBaseflowType(), 402);

    EXPECT_EQ(runScript(open + "SetBaseflowMethod('Forks Junction', 'recession')\n"), -1);
    EXPECT_TRUE(listed("ERROR:  Forks Junction is not a subbasin in basin Cedar Creek"));
    // An unknown method keeps the subbasin's own.
    EXPECT_EQ(runScript(open + "SetBaseflowMethod('Upper Cedar', 'recesion')\n"), -1);
    EXPECT_TRUE(listed("ERROR:  recesion is not a baseflow method"));
    EXPECT_EQ(subbasin("Upper Cedar")->getBaseflowType(), 402);
}

// The third argument is kept as the taper duration's text. 'STEP' shows the method name ignores
// case. An unknown element or a taper that is not a number fails the line.
TEST_F(ScriptProjectCommandsTest, SetBlendMethod) {
    const std::string open = openProject() + "OpenBasinModel('Cedar Creek')\n";
    ASSERT_EQ(runScript(open + "SetBlendMethod('Cedar Lake', 'Linear Taper', '6')\n"), 0)
        << messages();
    tal::HydrologicElement *lake = basin()->getElement("Cedar Lake");
    EXPECT_EQ(lake->blendMethod(), tal::Blending::kLinearTaper);
    EXPECT_EQ(lake->blending()->taperDuration().text(), "6");

    ASSERT_EQ(runScript(open + "SetBlendMethod('Outlet', 'STEP', '6')\n"), 0) << messages();
    EXPECT_EQ(basin()->getElement("Outlet")->blendMethod(), tal::Blending::kStep);

    EXPECT_EQ(runScript(open + "SetBlendMethod('Dam', 'step')\n"), -1);
    EXPECT_TRUE(listed("ERROR:  Specified element Dam is not in this Basin Manager"));
    EXPECT_EQ(runScript(open + "SetBlendMethod('Cedar Lake', 'linear taper', 'six')\n"), -1);
    EXPECT_TRUE(listed("ERROR:  six is not a number: cannot set the taper duration of Cedar Lake"));
}

// Each row: a script line after the basin model is open, whether it succeeds, and a message
// its failure posts.
struct ValueCase {
    const char *line;
    int result;
    // nullptr where the line succeeds. Otherwise it is matched as a substring of some posted
    // message.
    const char *message;
};

// Loss and baseflow parameters must belong to the subbasin's current method. Pine Fork has no
// initial loss and Mill Run no recession factor. Elements that are not subbasins are refused, and
// the not-found texts differ between commands ("No Subbasin" against "No Sub-Basin").
TEST_F(ScriptProjectCommandsTest, SubbasinValueCommands) {
    const ValueCase cases[] = {
        // SetLossRateValue: names with blanks removed, case ignored.
        {"SetLossRateValue('Upper Cedar', 'initial loss', '1.1')", 0, nullptr},
        {"SetLossRateValue('Mill Run', 'InitialLoss', '0.4')", 0, nullptr},
        {"SetLossRateValue('Mill Run', 'Hydraulic Conductivity', '0.2')", 0, nullptr},
        {"SetLossRateValue('Pine Fork', 'SCS Curve Number', '80')", 0, nullptr},
        {"SetLossRateValue('Lake Shore', 'InitialDeficit', '0.75')", 0, nullptr},
        {"SetLossRateValue('Pine Fork', 'initial loss', '1')", -1,
         "ERROR:  initial loss is not a valid loss rate parameter for Subbasin Pine Fork"},
        {"SetLossRateValue('Cedar Reach', 'InitialLoss', '1')", -1,
         "ERROR:  No Subbasin: Cedar Reach"},
        {"SetLossRateValue('Upper Cedar', 'ConstantLossRate', 'fast')", -1,
         "ERROR:  fast is not a number: cannot set ConstantLossRate of Subbasin Upper Cedar"},
        {"SetLossRateValue('Upper Cedar', 'ConstantLossRate', '')", -1, "is not a number"},
        // SetBaseflowValue.
        {"SetBaseflowValue('Upper Cedar', 'Recession Factor', '0.7')", 0, nullptr},
        {"SetBaseflowValue('Pine Fork', 'flowtopeakratio', '0.3')", 0, nullptr},
        {"SetBaseflowValue('Mill Run', 'RecessionFactor', '0.5')", -1,
         "ERROR:  RecessionFactor is not a valid baseflow parameter for Subbasin Mill Run"},
        {"SetBaseflowValue('Outlet', 'RecessionFactor', '0.5')", -1, "ERROR:  No Subbasin: Outlet"},
        {"SetBaseflowValue('Pine Fork', 'ThresholdFlow', '1e')", -1, "1e is not a number"},
        // SetSubbasinValue: the names are exact but for the two that ignore case.
        {"SetSubbasinValue('Lake Shore', 'DC_MAX_DEFICIT', '2')", 0, nullptr},
        {"SetSubbasinValue('Upper Cedar', 'constant loss rate', '0.2')", 0, nullptr},
        {"SetSubbasinValue('Pine Fork', 'PERCENT_IMPERVIOUS_AREA', '10')", 0, nullptr},
        {"SetSubbasinValue('Pine Fork', 'RECESSION_CONSTANT', '0.8')", 0, nullptr},
        {"SetSubbasinValue('Upper Cedar', 'loss_initial', '1')", -1,
         "ERROR:  loss_initial is not a valid variable for Subbasin Upper Cedar"},
        {"SetSubbasinValue('Upper Cedar', 'BASEFLOW_STATE', '1')", -1,
         "ERROR:  BASEFLOW_STATE is not a valid variable for Subbasin Upper Cedar"},
        {"SetSubbasinValue('Mill Run', 'RECESSION_CONSTANT', '0.8')", -1,
         "is not a valid variable for Subbasin Mill Run"},
        {"SetSubbasinValue('Forks Junction', 'LOSS_INITIAL', '1')", -1,
         "ERROR:  No Sub-Basin: Forks Junction"},
        {"SetSubbasinValue('Mill Run', 'GA_MOISTURE_DEFICIT', 'dry')", -1, "dry is not a number"},
    };
    // Every case opens the project and basin model afresh and clears messages, so listed() sees
    // only this case's output.
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.line);
        tal::clearMessages();
        EXPECT_EQ(runScript(openProject() + "OpenBasinModel('Cedar Creek')\n" + c.line + "\n"),
                  c.result)
            << messages();
        if (c.message) {
            EXPECT_TRUE(listed(c.message)) << messages();
        }
    }
}

// The pointers taken below stay valid for the later scripts, which open nothing new and change the
// same method objects.
TEST_F(ScriptProjectCommandsTest, ValuesReachTheMethodsAndRefusedTextsKeepTheOldValue) {
    ASSERT_EQ(runScript(openProject() + "OpenBasinModel('Cedar Creek')\n"
                                        "SetLossRateValue('Upper Cedar', 'initial loss', '1.1')\n"
                                        "SetSubbasinValue('Lake Shore', 'DC_MAX_DEFICIT', '2.5')\n"
                                        "SetBaseflowValue('Pine Fork', 'Flow/Area Ratio', '1.5')\n"
                                        "SetSubbasinValue('Mill Run', 'GA_WETTING_FRONT_SUCTION', "
                                        "'3.9')\n"
                                        "SetLossRateValue('Pine Fork', 'SCSInitialAbstraction', "
                                        "'0.5')\n"),
              0)
        << messages();
    auto *ic = dynamic_cast<tal::InitialConstantLoss *>(subbasin("Upper Cedar")->lossRate());
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(ic->initialLoss().text(), "1.1");
    auto *dc = dynamic_cast<tal::DeficitConstantLoss *>(subbasin("Lake Shore")->lossRate());
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->maximumDeficit().text(), "2.5");
    auto *rb = dynamic_cast<tal::RecessionBaseflow *>(subbasin("Pine Fork")->baseflow());
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->flowAreaRatio().text(), "1.5");
    // Setting the flow/area ratio also switches the initial flow to its per-area form.
    EXPECT_EQ(rb->initialFlowForm(), tal::RecessionBaseflow::kPerArea);
    auto *ga = dynamic_cast<tal::GreenAmptLoss *>(subbasin("Mill Run")->lossRate());
    ASSERT_NE(ga, nullptr);
    EXPECT_EQ(ga->wettingFrontSuction().text(), "3.9");
    auto *scs = dynamic_cast<tal::SCSCurveNumberLoss *>(subbasin("Pine Fork")->lossRate());
    ASSERT_NE(scs, nullptr);
    EXPECT_EQ(scs->initialAbstraction().text(), "0.5");

    // A text that is no number fails the line and leaves the value as it was.
    EXPECT_EQ(runScript("SetLossRateValue('Upper Cedar', 'Initial Loss', 'wet')\n"), -1);
    // 'wet' is refused, and the earlier "1.1" is kept.
    EXPECT_EQ(ic->initialLoss().text(), "1.1");
    // An empty text is refused the same way, and 2.5 stays.
    EXPECT_EQ(runScript("SetSubbasinValue('Lake Shore', 'DC_MAX_DEFICIT', '')\n"), -1);
    EXPECT_EQ(dc->maximumDeficit().text(), "2.5");
}

} // namespace
