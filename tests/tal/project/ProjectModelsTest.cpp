// The project's model lists and open models: opening, creating, copying, renaming, saving and
// deleting basin models, meteorologic models and control specifications, and what the project's
// listeners hear.
#include "tal/basin/BasinManager.h"
#include "tal/core/Messages.h"
#include "tal/met/PrecipManager.h"
#include "tal/met/PrecipMethod.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"

#include "ProjectTestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace tal;

namespace {

// True when any collected message contains the text. Callers clear messages first so older ones
// cannot match.
bool projectModelsListed(const std::string &text) {
    for (const std::string &message : messageList())
        if (message.find(text) != std::string::npos)
            return true;
    return false;
}

// Records the project's notifications as strings in the order they arrive.
class Events : public ProjectObserver {
public:
    using ProjectObserver::ProjectObserver;
    void basinOpened(BasinManager *basin) override { log.push_back("basin+" + basin->name()); }
    void basinClosed() override { log.push_back("basin-"); }
    void basinDeleted(const std::string &name) override { log.push_back("basinX" + name); }
    void metOpened(PrecipManager *met) override { log.push_back("met+" + met->name()); }
    void controlOpened(ControlManager *control) override {
        log.push_back("control+" + control->name());
    }
    void currentRunChanged(tal::Run *run) override {
        log.push_back("run=" + (run ? run->name() : std::string("none")));
    }
    std::vector<std::string> log;
};

class ProjectModelsTest : public ScratchFolderTest {
protected:
    ProjectModelsTest() : ScratchFolderTest("models_test", "Demo") {}
    void SetUp() override {
        ScratchFolderTest::SetUp();
        // Each test gets a new project over Demo.tal in its own scratch folder.
        project = std::make_unique<Project>("Demo", path("Demo.tal"), "", ProjectDefaults());
    }
    void TearDown() override {
        // The project is closed before the fixture's own teardown runs.
        project.reset();
        ScratchFolderTest::TearDown();
    }
    // The current project is closed before a new one is built on the same file, so the reopened
    // project sees only what was saved.
    std::unique_ptr<Project> reopen() {
        project.reset();
        return std::make_unique<Project>("Demo", path("Demo.tal"), "", ProjectDefaults());
    }
    std::unique_ptr<Project> project;
};

TEST_F(ProjectModelsTest, TheProjectIsCurrentWithItsDirectoriesAndLog) {
    // Building a Project makes it current and creates its subdirectories.
    EXPECT_EQ(currentProject(), project.get());
    for (const char *sub : {"optimizer", "basinStates", "scripts"})
        EXPECT_TRUE(fs::is_directory(dir / sub)) << sub;
    EXPECT_EQ(project->defaultKstFile(), path("Demo.kst"));
    project.reset();
    EXPECT_EQ(currentProject(), nullptr);
    // Closing the project writes the Close line after the Open line in Demo.log.
    const std::string log = get(dir / "Demo.log");
    EXPECT_EQ(log.rfind("Open TAL project: Demo;  ", 0), 0u);
    EXPECT_NE(log.find("\nClose TAL project: Demo;  "), std::string::npos);
}

TEST_F(ProjectModelsTest, NewModelsTakeDefaultNamesAndRefuseUsedOnes) {
    Events events(project.get());
    // An empty name takes the default "Basin 1" with file Basin_1.basin, and the next default
    // becomes "Basin 2".
    BasinManager *first = project->newBasinModel("", "first", 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "Basin 1");
    EXPECT_EQ(project->defaultBasinModelName(), "Basin 2");
    ASSERT_EQ(project->basinList().size(), 1u);
    EXPECT_EQ(project->basinList()[0].fileName, "Basin_1.basin");
    EXPECT_EQ(project->isModelDirty(), 1);
    // A used name (any case) is refused without the overwrite flag...
    EXPECT_EQ(project->newBasinModel("BASIN 1", "", 0), nullptr);
    EXPECT_TRUE(noticed("Basin model name is already used: BASIN 1"));
    // ...and with it makes a new model over the one entry.
    ASSERT_NE(project->newBasinModel("Basin 1", "again", 1), nullptr);
    EXPECT_EQ(project->basinList().size(), 1u);
    EXPECT_EQ(project->defaultMetModelName(), "Met 1");
    EXPECT_EQ(project->defaultControlSpecsName(), "Control 1");
    // The refused call closed the open model already.
    EXPECT_EQ(events.log, (std::vector<std::string>{"basin+Basin 1", "basin-", "basin+Basin 1"}));
    // A name whose file name another entry has is not new either.
    project->basinList().push_back({"Other", "", "x_y.basin"});
    // "x y" maps to file name x_y.basin, which another entry already uses, so the name counts as
    // taken; "x-z" does not collide.
    EXPECT_EQ(project->isNewBasinModelName("x y"), 0);
    EXPECT_EQ(project->isNewBasinModelName("x-z"), 1);
}

TEST_F(ProjectModelsTest, SavedModelsOpenFromTheirFilesAndUnsavedNewOnesDoNotSurvive) {
    BasinManager *basin = project->newBasinModel("Upper", "upper part", 0);
    ASSERT_NE(basin, nullptr);
    ASSERT_NE(basin->addElement("J", kElementJunction, 0, 0, 0, 0), nullptr);
    ASSERT_EQ(project->saveBasinModel(), 0);
    EXPECT_TRUE(fs::exists(dir / "Upper.basin"));
    ASSERT_NE(project->newControlSpecs("Jan", "", 0), nullptr);
    ASSERT_NE(project->newMetModel("Never saved", "", 0), nullptr);
    // The saved basin model survives with its description. The unsaved control and meteorologic
    // models are not on the lists after reopening.
    project = reopen();
    EXPECT_EQ(project->basinList().size(), 1u);
    EXPECT_EQ(project->controlList().size(), 0u); // closed unsaved with the project
    EXPECT_EQ(project->metList().size(), 0u);
    EXPECT_EQ(project->basinModelDescription("Upper"), "upper part");

    // Lookup ignores case.
    BasinManager *again = project->openBasinModel("UPPER");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->name(), "Upper");
    EXPECT_NE(again->getElement("J"), nullptr);
    EXPECT_EQ(again->isModelDirty(), 0);
    // Opening the current model again does not read its file.
    again->setDescription("changed");
    EXPECT_EQ(project->openBasinModel("Upper"), again);
    EXPECT_EQ(again->description(), "changed");

    clearMessages();
    // With an empty meteorologic list the open fails with its own message. An unknown basin leaves
    // no current model and an empty description.
    EXPECT_EQ(project->openMetModel("Rain"), nullptr);
    EXPECT_TRUE(noticed("No meteorologic list to search"));
    EXPECT_EQ(project->openBasinModel("Lower"), nullptr);
    EXPECT_TRUE(projectModelsListed("Could not find basin model: Lower"));
    EXPECT_EQ(project->currentBasinModel(), nullptr);
    EXPECT_EQ(project->basinModelDescription("Lower"), "");
}

TEST_F(ProjectModelsTest, AModelFileThatIsMissingOrOutsideTheProjectIsNotRead) {
    // One entry names a missing file and one names a file in root, reached through "..".
    project->basinList().push_back({"Gone", "", "Gone.basin"});
    project->basinList().push_back({"Outside", "", "../Outside.basin"});
    put(root / "Outside.basin", "Basin: Outside\nEnd:\n");
    clearMessages();
    EXPECT_EQ(project->openBasinModel("Gone"), nullptr);
    EXPECT_TRUE(projectModelsListed("Error loading basin model: Gone"));
    // The outside file exists but is refused for its path, and no model is left current.
    EXPECT_EQ(project->openBasinModel("Outside"), nullptr);
    EXPECT_TRUE(noticed("Model file must be a file of the project directory: ../Outside.basin"));
    EXPECT_EQ(project->currentBasinModel(), nullptr);
}

TEST_F(ProjectModelsTest, TheMeteorologicModelNoneAndOldPrecipFiles) {
    // "NONE" in any case opens a built-in model named "None" without the precipitation method and
    // without adding a list entry.
    PrecipManager *none = project->openMetModel("NONE");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->name(), "None");
    EXPECT_EQ(none->precipMethodCode(), kNoPrecipMethod);
    EXPECT_TRUE(project->metList().empty());

    PrecipManager *met = project->newMetModel("Storm", "", 0);
    met->setPrecipMethod(kSCSStormMethod);
    ASSERT_EQ(project->saveMetModel(), 0);
    project->closeMetModel();
    // The saved model's file is renamed to the .PRECIP form and its entry pointed at it.
    fs::rename(dir / "Storm.met", dir / "Storm.PRECIP");
    project->metList()[0].fileName = "Storm.PRECIP";
    // Opening turns the .PRECIP file back into Storm.met, updates the entry, and rewrites Demo.tal
    // with the new file name.
    ASSERT_NE(project->openMetModel("Storm"), nullptr);
    EXPECT_EQ(project->metList()[0].fileName, "Storm.met");
    EXPECT_TRUE(fs::exists(dir / "Storm.met"));
    EXPECT_FALSE(fs::exists(dir / "Storm.PRECIP"));
    EXPECT_NE(get(dir / "Demo.tal").find("     FileName: Storm.met\n"), std::string::npos);
}

TEST_F(ProjectModelsTest, CopyRenameAndDeleteKeepEntriesFilesAndRunsTogether) {
    ASSERT_NE(project->newControlSpecs("Jan", "winter", 0), nullptr);
    ASSERT_EQ(project->saveControlSpecs(), 0);
    tal::Run run("Run 1");
    run.setControlName("Jan");
    run.setBasinName("B");
    run.setMetName("M");
    // Run 1 uses control Jan, so the rename and delete below must reach it.
    project->runManager().validateRun(run);

    // A copy under a used name falls back to the default name.
    ControlManager *copy = project->copyControlSpecs("JAN", 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Control 1");
    EXPECT_TRUE(projectModelsListed("Using a default name of Control 1"));
    EXPECT_EQ(copy->description(), "winter");
    ASSERT_EQ(project->controlList().size(), 2u);
    // Overwriting a name keeps one entry of it.
    ASSERT_NE(project->copyControlSpecs("Jan", 1), nullptr);
    EXPECT_EQ(project->controlList().size(), 2u);
    ASSERT_EQ(project->saveControlSpecs(), 0);

    // Rename moves the file and renames the model in the runs.
    ASSERT_EQ(project->renameControlSpecs("February"), 0);
    EXPECT_FALSE(fs::exists(dir / "Jan.control"));
    EXPECT_TRUE(fs::exists(dir / "February.control"));
    EXPECT_EQ(project->runManager().findRun("Run 1")->controlName(), "February");
    // The run check ignores case.
    EXPECT_EQ(project->isControlSpecsUsedByRuns("february"), true);

    // A move that fails (a folder holds the new name) changes nothing.
    fs::create_directories(dir / "March.control" / "inside");
    EXPECT_EQ(project->renameControlSpecs("March"), -1);
    EXPECT_TRUE(noticed("Unable to rename control specifications from"));
    EXPECT_EQ(project->currentControlSpecs()->name(), "February");
    EXPECT_EQ(project->controlList()[0].name, "February");
    EXPECT_EQ(project->controlList()[0].fileName, "February.control");
    EXPECT_TRUE(fs::exists(dir / "February.control"));
    EXPECT_EQ(project->runManager().findRun("Run 1")->controlName(), "February");

    // Delete takes the runs, the entry and the file.
    ASSERT_EQ(project->deleteControlSpecs("FEBRUARY"), 0);
    EXPECT_EQ(project->currentControlSpecs(), nullptr);
    EXPECT_EQ(project->runManager().findRun("Run 1"), nullptr);
    EXPECT_FALSE(fs::exists(dir / "February.control"));
    EXPECT_EQ(project->controlList().size(), 1u);
    EXPECT_EQ(project->deleteControlSpecs("February"), -1);
    EXPECT_TRUE(noticed("Control specifications not on project list: February"));
}

TEST_F(ProjectModelsTest, DeletingTheModelOfTheCurrentRunForgetsTheRun) {
    BasinManager *basin = project->newBasinModel("B", "", 0);
    ASSERT_NE(basin->addElement("J", kElementJunction, 0, 0, 0, 0), nullptr);
    ASSERT_EQ(project->saveBasinModel(), 0);
    ControlManager *control = project->newControlSpecs("C", "", 0);
    // A one-day span with an interval of 60 so the run can be added as current.
    control->setStart(DateTime("01JAN2000", "0000", kGranularityMinute));
    control->setEnd(DateTime("02JAN2000", "0000", kGranularityMinute));
    control->setTimeInterval(60);
    ASSERT_EQ(project->saveControlSpecs(), 0);
    tal::Run run("R");
    run.setBasinName("B");
    run.setMetName("none");
    run.setControlName("C");
    ASSERT_EQ(project->addRun(run), 0);
    ASSERT_NE(project->currentRun(), nullptr);
    // The listener is attached only now, so its log holds just what the delete reports.
    Events events(project.get());
    // The lower-case name still matches basin B. Deleting it forgets the current run, removes the
    // run, and reports both.
    ASSERT_EQ(project->deleteBasinModel("b"), 0);
    EXPECT_EQ(project->currentRun(), nullptr);
    EXPECT_EQ(project->runManager().findRun("R"), nullptr);
    EXPECT_NE(std::find(events.log.begin(), events.log.end(), "run=none"), events.log.end());
    EXPECT_NE(std::find(events.log.begin(), events.log.end(), "basinXB"), events.log.end());
}

} // namespace
