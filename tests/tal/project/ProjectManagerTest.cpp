/*
 * Tests ProjectManager, which reads and writes projects.tal in the folder it is given. That file
 * holds the list of projects and a block of default attributes, and the manager also opens,
 * creates and closes projects and tells its observers. The tests keep isModified, meaning the list
 * must be written, apart from isEdited, meaning something changed since the last write. setNoSave
 * stops writing, and the first test shows a manager writes its list when destroyed. Each test
 * writes its own list with put, builds a manager over root, and checks entries, defaults, messages
 * and the written text. The unit-system test changes program-wide settings and resets them at its
 * end.
 */
#include "tal/core/Messages.h"
#include "tal/core/UnitValue.h"
#include "tal/project/ProjectManager.h"

#include "ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tal;

namespace {

class ProjectListTest : public ScratchFolderTest {
protected:
    ProjectListTest() : ScratchFolderTest("projects_test", "") {}
    // The list file sits directly in root, the folder handed to every manager here.
    std::string listFile() const { return (root / "projects.tal").string(); }
};

// The exact text written for unchanged default attributes, trailing spaces after the colons
// included. The first test and the round trip both compare against it.
const char *const kDefaultsBlock = "\nDefault Attributes: \n"
                                   "     Default Basin Unit System: English\n"
                                   "     Default Meteorology Unit System: English\n"
                                   "     Default Loss Rate: Green and Ampt\n"
                                   "     Default Transform: Clark\n"
                                   "     Default Baseflow: Recession\n"
                                   "     Default Route: Muskingum\n"
                                   "     Default Precip: Specified Average\n"
                                   "     Enable Flow Ratio: No\n"
                                   "     Enable Evapotranspiration: No\n"
                                   "     Compute Local Flow At Junctions: No\n"
                                   "     Warning On Delete Component: Yes\n"
                                   "     Warning On Change Method: Yes\n"
                                   "End: \n";

// Joins events into one string in the order they arrive: "+name" on open, "-name" on close, "d" on
// a change of defaults. It is built with the manager it listens to.
struct Recorder : ProjectManagerObserver {
    using ProjectManagerObserver::ProjectManagerObserver;
    void projectOpened(Project &p) override { events += "+" + p.name(); }
    void projectClosed(Project &p) override { events += "-" + p.name(); }
    void defaultAttributesChanged(const ProjectDefaults &) override { events += "d"; }
    std::string events;
};

} // namespace

TEST_F(ProjectListTest, WithoutAFileTheListStartsEmptyAndIsWrittenAtExit) {
    {
        ProjectManager manager(root.string());
        EXPECT_TRUE(manager.entries().empty());
        EXPECT_EQ(manager.defaults().lossCode, 205);
        // A missing file makes the list modified, so it is written at exit.
        EXPECT_EQ(manager.isModified(), 1);
        // Only the file is missing: nothing was edited.
        EXPECT_EQ(manager.isEdited(), 0);
        // Nothing is written while the manager lives; the closing brace destroys it and writes the
        // file.
        EXPECT_FALSE(fs::exists(listFile()));
    }
    EXPECT_EQ(get(listFile()), kDefaultsBlock);
}

// Each change of the list or its defaults is an edit until the list is written again.
TEST_F(ProjectListTest, ChangesAreEditsUntilWritten) {
    const std::string directory = (root / "Castro").string();
    ProjectManager manager(root.string());
    // A current project is needed before addCurrentProject and setProjectDescription can act.
    manager.createProject("Castro", directory, "");
    const std::vector<std::pair<const char *, std::function<void()>>> edits = {
        {"add", [&] { manager.addCurrentProject(); }},
        {"description", [&] { manager.setProjectDescription("changed"); }},
        {"defaults", [&] { manager.setDefaultAttributes(ProjectDefaults()); }},
    };
    for (const auto &[what, edit] : edits) {
        SCOPED_TRACE(what);
        // Each round starts from a fresh write, so the edited flag seen afterwards comes from that
        // one change alone.
        ASSERT_EQ(manager.writeProjectsFile(), 0);
        EXPECT_EQ(manager.isEdited(), 0);
        edit();
        EXPECT_EQ(manager.isEdited(), 1);
        EXPECT_EQ(manager.isModified(), 1);
    }
}

TEST_F(ProjectListTest, NoSaveLeavesTheFileAlone) {
    put(listFile(), "Project: A\nEnd:\n");
    ProjectManager manager(root.string());
    // With no save, writeProjectsFile still returns 0, but the file keeps its text and the list
    // stays modified.
    manager.setNoSave(1);
    manager.setDefaultAttributes(ProjectDefaults());
    EXPECT_EQ(manager.writeProjectsFile(), 0);
    EXPECT_EQ(manager.isModified(), 1);
    EXPECT_EQ(get(listFile()), "Project: A\nEnd:\n");
}

TEST_F(ProjectListTest, ReaderJoinsDescriptionsAndNotesStrayLines) {
    // A File Name before any Project block, and a key the reader does not know, are each reported
    // and skipped. The two Description lines are joined with a space.
    put(listFile(), "     File Name: /x/early.tal\n"
                    "Project: Castro\n"
                    "     Description: Castro\n"
                    "     Description: Valley\n"
                    "     File Name: /p/Castro/Castro.tal\n"
                    "     Colour: red\n"
                    "End:\n"
                    "Default Unit System: SI\n"
                    "Default Loss Rate: SCS\n"
                    "End:\n");
    ProjectManager manager(root.string());
    ASSERT_EQ(manager.entries().size(), 1u);
    EXPECT_EQ(manager.entries()[0].description, "Castro Valley");
    EXPECT_EQ(manager.entries()[0].projectFile, "/p/Castro/Castro.tal");
    EXPECT_EQ(manager.defaults().basinUnitSystem, 2);
    EXPECT_EQ(manager.defaults().lossCode, 204);
    EXPECT_EQ(manager.defaults().transformCode, 303);
    // The reported line shows the key in lower case without its space.
    EXPECT_TRUE(noticed("Unrecognized line in projects file: filename: /x/early.tal"));
    EXPECT_TRUE(noticed("Unrecognized line in projects file: colour: red"));
    // A list just read from its file is not modified.
    EXPECT_EQ(manager.isModified(), 0);
}

TEST_F(ProjectListTest, ListedProjectFilesMustBeTalFilesByFullPath) {
    // Four bad names: a bare name, a path with "..", a file that is not .tal, and a relative path.
    // Each entry is kept with its project file cleared, so it cannot be opened. No save keeps the
    // file the next round rewrites from being replaced.
    for (const char *bad : {"Castro.tal", "/p/../etc/Castro.tal", "/p/Castro.kst", "rel/x.tal"}) {
        SCOPED_TRACE(bad);
        put(listFile(), std::string("Project: Castro\n     File Name: ") + bad + "\nEnd:\n");
        ProjectManager manager(root.string());
        manager.setNoSave(1);
        ASSERT_EQ(manager.entries().size(), 1u);
        EXPECT_TRUE(manager.entries()[0].projectFile.empty());
        EXPECT_TRUE(noticed("Project file must be a \".tal\" file named by its full path: "));
        EXPECT_EQ(manager.openProject("Castro"), nullptr);
    }
}

TEST_F(ProjectListTest, CreateListReopenAndRoundTrip) {
    const std::string directory = (root / "Castro").string();
    {
        ProjectManager manager(root.string());
        Recorder recorder(&manager);
        Project *project = manager.createProject("Castro Valley", directory, "first try");
        ASSERT_NE(project, nullptr);
        // The space in the project name becomes an underscore in its file name.
        EXPECT_EQ(project->projectFile(), directory + "/Castro_Valley.tal");
        ASSERT_EQ(manager.addCurrentProject(), 0);
        // Adding the current project twice leaves one entry.
        ASSERT_EQ(manager.addCurrentProject(), 0);
        EXPECT_EQ(manager.entries().size(), 1u);
        EXPECT_EQ(manager.setProjectDescription("second try"), 0);
        ASSERT_EQ(project->writeProjectFile(), 0);
        ASSERT_EQ(manager.writeProjectsFile(), 0);
        manager.closeProject();
        EXPECT_EQ(recorder.events, "+Castro Valley-Castro Valley");
        // With no current project, setting a description fails.
        EXPECT_EQ(manager.setProjectDescription("x"), -1);
    }
    // The written list is the project block, a blank line, and the defaults block.
    const std::string expected = "Project: Castro Valley\n"
                                 "     Description: second try\n"
                                 "     File Name: " + directory + "/Castro_Valley.tal\n"
                                 "End:\n\n" + kDefaultsBlock;
    EXPECT_EQ(get(listFile()), expected);

    ProjectManager again(root.string());
    // Lookup ignores case and returns the project under its listed name.
    Project *project = again.openProject("CASTRO valley");
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->name(), "Castro Valley");
    EXPECT_EQ(again.openProject("nowhere"), nullptr);
    EXPECT_TRUE(noticed("Project not found on project list: nowhere"));
    // The failed open leaves no current project.
    EXPECT_EQ(again.currentProject(), nullptr);
    ASSERT_EQ(again.writeProjectsFile(), 0);
    // Writing the list read back gives the same text, so reading and writing round-trip.
    EXPECT_EQ(get(listFile()), expected);
}

TEST_F(ProjectListTest, ReservedNameAndUniqueness) {
    put(listFile(), "Project: PROJECTS\n     File Name: /p/projects.tal\nEnd:\n"
                    "Project: Castro\n     File Name: /p/Castro.tal\nEnd:\n");
    ProjectManager manager(root.string());
    manager.setNoSave(1);
    // The reserved name and any listed name are refused in any case.
    EXPECT_EQ(manager.isUniqueName("Projects"), 0);
    EXPECT_EQ(manager.isUniqueName("castro"), 0);
    EXPECT_EQ(manager.isUniqueName("Other"), 1);
    EXPECT_EQ(manager.openProject("projects"), nullptr);
    EXPECT_TRUE(noticed("Project name, projects, is reserved for program use."));
    EXPECT_EQ(manager.createProject("Projects", (root / "x").string(), ""), nullptr);
    // A create refused for its name makes no directory.
    EXPECT_FALSE(fs::exists(root / "x"));
    // A directory whose parent does not exist is refused.
    EXPECT_EQ(manager.createProject("A", (root / "no" / "such" / "dir").string(), ""), nullptr);
    EXPECT_TRUE(noticed("Unable to access or create directory: "));
    // Removal ignores case; the second call finds nothing and returns -1.
    EXPECT_EQ(manager.removeFromList("CASTRO"), 0);
    EXPECT_EQ(manager.removeFromList("Castro"), -1);
}

TEST_F(ProjectListTest, DefaultsChangeTellsListeners) {
    ProjectManager manager(root.string());
    manager.setNoSave(1);
    Recorder recorder(&manager);
    ProjectDefaults defaults;
    defaults.lossCode = 203;
    defaults.enableFlowRatio = 1;
    // Only some fields are taken: lossCode changes, enableFlowRatio does not, and listeners hear
    // exactly one change.
    manager.setDefaultAttributes(defaults);
    EXPECT_EQ(manager.defaults().lossCode, 203);
    EXPECT_EQ(manager.defaults().basinUnitSystem, 0);
    EXPECT_EQ(manager.defaults().enableFlowRatio, 0); // flags are not taken
    EXPECT_EQ(recorder.events, "d");
}

TEST_F(ProjectListTest, UnreadableProjectsFileIsNeverOverwritten) {
    // A directory where the list file should be makes it unreadable.
    fs::create_directory(listFile());
    {
        ProjectManager manager(root.string());
        EXPECT_EQ(manager.isProjectsFileUnreadable(), 1);
        EXPECT_TRUE(noticed("cannot be read"));
        manager.setDefaultAttributes(ProjectDefaults());
        // The write fails, and destroying the manager does not replace the directory either.
        EXPECT_EQ(manager.writeProjectsFile(), -1);
        EXPECT_TRUE(noticed("Cannot open projects file: "));
    }
    EXPECT_TRUE(fs::is_directory(listFile()));
}

TEST_F(ProjectListTest, UnreadableProjectFileIsNotOpened) {
    // A directory in place of the project file makes the open fail with a permission message and
    // leaves it in place.
    fs::create_directories(root / "Castro" / "Castro.tal");
    put(listFile(), "Project: Castro\n     File Name: " + (root / "Castro" / "Castro.tal").string() +
                        "\nEnd:\n");
    ProjectManager manager(root.string());
    manager.setNoSave(1);
    EXPECT_EQ(manager.openProject("Castro"), nullptr);
    EXPECT_TRUE(noticed("does not have read and write permission"));
    EXPECT_TRUE(fs::is_directory(root / "Castro" / "Castro.tal"));
}

// The unit systems are one setting of the whole program; each project opened or created takes
// its own defaults, whatever the project before it (or a model of it) had set.
TEST_F(ProjectListTest, EachProjectOpenedOrCreatedTakesItsOwnUnitSystems) {
    // Each row gives the unit-system words written to a project file and the program values
    // expected once that project is open. Mixed differs between basin and meteorology.
    struct Listed {
        const char *name, *basin, *met;
        int basinSystem, metSystem;
    };
    const Listed listed[] = {
        {"Imperial", "English", "English", kUnitSystemEnglish, kUnitSystemEnglish},
        {"Metric", "SI", "SI", kUnitSystemMetric, kUnitSystemMetric},
        {"Mixed", "SI", "English", kUnitSystemMetric, kUnitSystemEnglish},
    };
    std::string list;
    for (const Listed &l : listed) {
        const fs::path file = root / l.name / (std::string(l.name) + ".tal");
        fs::create_directories(file.parent_path());
        put(file, std::string("Project: ") + l.name + "\nEnd:\n\nDefault Attributes: \n"
                  "     Default Basin Unit System: " + l.basin + "\n"
                  "     Default Meteorology Unit System: " + l.met + "\nEnd: \n");
        list += std::string("Project: ") + l.name + "\n     File Name: " + file.string() + "\nEnd:\n";
    }
    put(listFile(), list);
    ProjectManager manager(root.string());
    manager.setNoSave(1);
    // A model of an earlier project left the program in SI.
    setBasinUnitSystem(kUnitSystemMetric);
    setMetUnitSystem(kUnitSystemMetric);
    // Projects are opened in shifting order, so each open must set both systems whatever the one
    // before had.
    for (const char *order : {"Imperial", "Metric", "Imperial", "Mixed", "Metric", "Mixed"}) {
        SCOPED_TRACE(order);
        const Listed &l = *std::find_if(std::begin(listed), std::end(listed),
                                        [&](const Listed &x) { return std::string(x.name) == order; });
        ASSERT_NE(manager.openProject(order), nullptr);
        EXPECT_EQ(basinUnitSystem(), l.basinSystem);
        EXPECT_EQ(metUnitSystem(), l.metSystem);
    }

    // A new project takes the defaults it is made with: the list's, English here.
    ASSERT_NE(manager.openProject("Metric"), nullptr);
    ASSERT_NE(manager.createProject("Fresh", (root / "Fresh").string(), ""), nullptr);
    EXPECT_EQ(basinUnitSystem(), kUnitSystemEnglish);
    EXPECT_EQ(metUnitSystem(), kUnitSystemEnglish);
    manager.closeProject();
    // The unit systems are program-wide, so they are put back for the tests that follow.
    resetUnitSystems();
}
