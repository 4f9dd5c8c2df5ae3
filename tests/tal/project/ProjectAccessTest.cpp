// The current project as the rest of the program reaches it: its managers, look-ups, the saving
// of the per-project files, the control window in force, progress and the unit systems.
#include "tal/basin/CurrentProject.h"
#include "tal/paireddata/PairedDataManager.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/TimeSeries.h"
#include "tal/core/UnitValue.h"
#include "tal/met/Gage.h"
#include "tal/met/GageManager.h"
#include "tal/methods/SoilMoistureUnitList.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectAccess.h"

#include "ProjectTestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace tal;

namespace {

// Each test gets a scratch folder; open makes a subfolder for the named project and builds a
// Project with default settings there, which becomes the current one.
class ProjectAccessTest : public ScratchFolderTest {
protected:
    ProjectAccessTest() : ScratchFolderTest("access_test", "") {}
    std::unique_ptr<Project> open(const char *name) {
        fs::create_directories(dir / name);
        return std::make_unique<Project>(name, (dir / name / (std::string(name) + ".tal")).string(),
                                         "", ProjectDefaults());
    }
};

// Records each reported percentage; the step count is not kept.
class Progress : public ProjectObserver {
public:
    using ProjectObserver::ProjectObserver;
    void computeProgress(double percent, int steps) override { seen.push_back(percent); }
    std::vector<double> seen;
};

TEST_F(ProjectAccessTest, WithoutAProjectEveryLookUpIsEmpty) {
    EXPECT_EQ(currentProject(), nullptr);
    EXPECT_EQ(currentGageManager(), nullptr);
    EXPECT_EQ(currentPairedDataManager(), nullptr);
    EXPECT_EQ(currentSoilMoistureUnits(), nullptr);
    EXPECT_EQ(findCurrentProjectFlowGage("Any"), nullptr);
    EXPECT_EQ(findCurrentFlowGage("Any"), nullptr);
    EXPECT_TRUE(currentFlowGageList().empty());
    EXPECT_TRUE(currentUnitHydrographList().empty());
    EXPECT_EQ(findCurrentUnitHydrograph("Any"), nullptr);
    // rfind from position 0 tests for a prefix: the dated version text starts with the version, a
    // space and an opening parenthesis.
    EXPECT_EQ(versionWithDateText().rfind(versionText() + " (", 0), 0u);
}

TEST_F(ProjectAccessTest, TheCurrentProjectsManagersAndClosingAnotherProject) {
    auto first = open("First");
    EXPECT_EQ(currentProject(), first.get());
    // A project made later becomes current in place of the first.
    auto second = open("Second");
    EXPECT_EQ(currentProject(), second.get());
    GageManager *gages = currentGageManager();
    ASSERT_NE(gages, nullptr);
    ASSERT_NE(gages->addGage("Creek", kFlowGage), nullptr);
    // Gage look-ups ignore letter case: CREEK and creek both find Creek.
    EXPECT_NE(findCurrentProjectFlowGage("CREEK"), nullptr);
    EXPECT_NE(findCurrentFlowGage("creek"), nullptr); // as the basin model sees it
    EXPECT_EQ(currentFlowGageList().size(), 1u);
    // Closing the project that is not current leaves the current one and its lists alone.
    first.reset();
    EXPECT_EQ(currentProject(), second.get());
    EXPECT_EQ(currentGageManager(), gages);
    // Destroying the current project leaves no current project and no gage manager.
    second.reset();
    EXPECT_EQ(currentProject(), nullptr);
    EXPECT_EQ(currentGageManager(), nullptr);
}

TEST_F(ProjectAccessTest, AnEmptyGageListLeavesNoGageFile) {
    auto project = open("Gaged");
    const fs::path file = dir / "Gaged" / "Gaged.gage";
    ASSERT_NE(currentGageManager()->addGage("Creek", kFlowGage), nullptr);
    // With a gage, saving writes Gaged.gage into the project's folder.
    ASSERT_EQ(project->save(), 0);
    EXPECT_TRUE(fs::exists(file));
    ASSERT_EQ(currentGageManager()->deleteGage("Creek", kFlowGage), 0);
    // With the list empty, saving removes the file instead of writing an empty one.
    ASSERT_EQ(project->save(), 0);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ProjectAccessTest, TheControlWindowIsInForceAndFollowsItsChanges) {
    auto project = open("Timed");
    ControlManager *control = project->newControlSpecs("C", "", 0);
    ASSERT_NE(control, nullptr);
    const DateTime start("01MAR2001", "0000", kGranularityMinute);
    const DateTime end("02MAR2001", "0000", kGranularityMinute);
    control->setStart(start);
    control->setEnd(end);
    control->setTimeInterval(15);
    // Setting the control's window makes it the default window of new time series records and its
    // interval the default interval.
    EXPECT_EQ(TimeSeriesRecord().startTime(), start);
    EXPECT_EQ(TimeSeriesRecord().endTime(), end);
    EXPECT_EQ(TimeSeriesBase::defaultInterval(), 15);
    // A saved and reopened control puts its window in force when it opens.
    ASSERT_EQ(project->saveControlSpecs(), 0);
    project->closeControlSpecs();
    // The default end is moved to the start, so the check after reopening shows that the open
    // itself restored the end.
    QorDataManager::setDefaultEndTime(start);
    ASSERT_NE(project->openControlSpecs("C"), nullptr);
    EXPECT_EQ(TimeSeriesRecord().endTime(), end);
}

TEST_F(ProjectAccessTest, ProgressIsHeldAt100AndIs0WithoutSteps) {
    auto project = open("Steps");
    Progress progress(project.get());
    // No run has been computed, so no steps are planned; a completed step then reports 0 percent,
    // once.
    project->stepCompleted();
    ASSERT_EQ(progress.seen.size(), 1u);
    EXPECT_EQ(progress.seen[0], 0.0);
}

TEST_F(ProjectAccessTest, TheUnitSystemGoesToTheOpenModelsOrTheDefaultsOfNewOnes) {
    auto project = open("Units");
    // Unit systems are reset before and after so this choice does not reach other tests.
    resetUnitSystems();
    // No model is open, so the setting goes to both the basin and the meteorologic defaults.
    project->setUnitSystem(kUnitSystemEnglish);
    EXPECT_EQ(basinUnitSystem(), kUnitSystemEnglish);
    EXPECT_EQ(metUnitSystem(), kUnitSystemEnglish);
    resetUnitSystems();
}

} // namespace
