// Saving a project under another name, renaming and deleting it through the project list.
#include "tal/core/Messages.h"
#include "tal/project/ProjectManager.h"
#include "tal/project/SnapshotAlbum.h"

#include "ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using namespace tal;

namespace {

// Each test starts from a saved project Castro in root/Castro that lists one basin and one
// meteorologic model, each with a file on disk. The project list at the root holds just that
// project. Each test then saves, renames or deletes the project through the manager and checks the
// files and the list.
class ProjectMoveTest : public ScratchFolderTest {
protected:
    // With the subfolder Castro, dir is root/Castro, so the project list and files such as
    // shared.kst sit one level above the project's own files.
    ProjectMoveTest() : ScratchFolderTest("project_move_test", "Castro") {}

    void SetUp() override {
        ScratchFolderTest::SetUp();
        // The manager is rooted at root, where the projects file written below lives and is later
        // read back as root/projects.tal.
        manager = std::make_unique<ProjectManager>(root.string());
        Project *project = manager->createProject("Castro", dir.string(), "the valley");
        ASSERT_NE(project, nullptr);
        // The third field names the model file that put writes next in dir, so copies and moves
        // have real files to carry.
        project->basinList().push_back({"Upper", "", "Upper.basin"});
        project->metList().push_back({"Design", "", "Design.met"});
        put(path("Upper.basin"), "Basin: Upper\nEnd:\n");
        put(path("Design.met"), "Precip: Design\nEnd:\n");
        // Each step is asserted, since a fatal failure in SetUp skips the test body instead of
        // running it against a half-made project.
        ASSERT_EQ(project->writeProjectFile(), 0);
        ASSERT_EQ(manager->addCurrentProject(), 0);
        ASSERT_EQ(manager->writeProjectsFile(), 0);
    }
    void TearDown() override {
        // The manager is released before the base removes root, so it is gone before its folder
        // is.
        manager.reset();
        ScratchFolderTest::TearDown();
    }

    // Only regular files count, so the blocking directories some tests create are left out, and a
    // missing folder yields an empty set instead of letting directory_iterator throw.
    static std::set<std::string> namesIn(const fs::path &directory) {
        std::set<std::string> names;
        if (fs::exists(directory))
            for (const auto &entry : fs::directory_iterator(directory))
                if (entry.is_regular_file())
                    names.insert(entry.path().filename().string());
        return names;
    }

    std::unique_ptr<ProjectManager> manager;
};

// Save As writes the copy under target with file names made from the new name, a space becoming an
// underscore: Castro Two gives Castro_Two.tal and Castro_Two.kst.
TEST_F(ProjectMoveTest, SaveAsCopiesTheProjectAndMakesTheCopyCurrent) {
    const fs::path target = root / "Copy";
    ASSERT_EQ(manager->saveProjectAs("Castro Two", target.string(), "second"), 0);
    Project *copy = manager->currentProject();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Castro Two");
    EXPECT_EQ(copy->projectFile(), (target / "Castro_Two.tal").string());
    EXPECT_EQ(copy->defaultKstFile(), (target / "Castro_Two.kst").string());
    const std::set<std::string> copied = namesIn(target);
    for (const char *name : {"Upper.basin", "Design.met", "Castro_Two.tal"})
        EXPECT_TRUE(copied.count(name)) << name;
    // The source is untouched and the copy is not listed until asked.
    EXPECT_TRUE(fs::exists(path("Castro.tal")));
    EXPECT_TRUE(fs::exists(path("Upper.basin")));
    // saveProjectAs alone leaves the project list as it was, with Castro still its only entry.
    ASSERT_EQ(manager->entries().size(), 1u);
    EXPECT_EQ(manager->entries()[0].name, "Castro");
}

TEST_F(ProjectMoveTest, SaveAsThatCannotCopyKeepsTheCurrentProject) {
    const fs::path target = root / "Copy";
    // A non-empty directory named Upper.basin stands in the target where that file's copy must go,
    // so copying fails.
    fs::create_directories(target / "Upper.basin" / "in-the-way");
    Project *before = manager->currentProject();
    EXPECT_EQ(manager->saveProjectAs("Castro Two", target.string(), ""), -1);
    // On failure the manager must still point at the same project object, not at a half-made copy.
    EXPECT_EQ(manager->currentProject(), before);
    EXPECT_TRUE(noticed("Unable to copy project files to directory " + target.string()));
    EXPECT_FALSE(fs::exists(target / "Castro_Two.tal"));
}

TEST_F(ProjectMoveTest, RenameMovesTheFilesAndTheListEntry) {
    const fs::path target = root / "Moved";
    // Storage and catalogue files are written here so the test can check that they leave dir too.
    put(path("Castro.kst"), "storage");
    put(path("Castro.ksc"), "catalogue");
    ASSERT_EQ(manager->renameProject("Valley", target.string(), "renamed"), 0);
    Project *project = manager->currentProject();
    EXPECT_EQ(project->name(), "Valley");
    EXPECT_EQ(project->defaultKstFile(), (target / "Valley.kst").string());
    const std::set<std::string> moved = namesIn(target);
    for (const char *name : {"Upper.basin", "Design.met", "Valley.kst", "Valley.tal"})
        EXPECT_TRUE(moved.count(name)) << name;
    // Every original file, storage and catalogue included, must be gone from dir once the move
    // succeeds.
    for (const char *name : {"Castro.tal", "Castro.kst", "Castro.ksc", "Upper.basin"})
        EXPECT_FALSE(fs::exists(path(name))) << name;
    ASSERT_EQ(manager->entries().size(), 1u);
    EXPECT_EQ(manager->entries()[0].name, "Valley");
    EXPECT_EQ(manager->entries()[0].projectFile, (target / "Valley.tal").string());
    // Saved states follow the project.
    EXPECT_EQ(project->snapshotAlbum()->fileName(),
              (target / "basinStates" / "Valley.stateIndex").string());
}

TEST_F(ProjectMoveTest, RenameThatCannotCopyDeletesNothing) {
    const fs::path target = root / "Moved";
    // A blocking directory at Design.met makes the copy fail; the test then checks that no file in
    // dir was removed and that the list and the current project still say Castro.
    fs::create_directories(target / "Design.met" / "in-the-way");
    const std::set<std::string> before = namesIn(dir);
    // Only a negative result is required, not a particular code.
    EXPECT_LT(manager->renameProject("Valley", target.string(), ""), 0);
    EXPECT_EQ(namesIn(dir), before);
    EXPECT_EQ(manager->currentProject()->name(), "Castro");
    ASSERT_EQ(manager->entries().size(), 1u);
    EXPECT_EQ(manager->entries()[0].name, "Castro");
}

TEST_F(ProjectMoveTest, RenameInTheSameDirectoryKeepsTheModelFiles) {
    // When the target is the project's own directory, the model files keep their names and text
    // while the project's own files take the new name.
    ASSERT_EQ(manager->renameProject("Valley", dir.string(), ""), 0);
    const std::set<std::string> names = namesIn(dir);
    for (const char *name : {"Upper.basin", "Design.met", "Valley.kst", "Valley.tal"})
        EXPECT_TRUE(names.count(name)) << name;
    EXPECT_EQ(get(path("Upper.basin")), "Basin: Upper\nEnd:\n");
    EXPECT_FALSE(names.count("Castro.tal"));
}

TEST_F(ProjectMoveTest, DeleteRemovesTheEntryAndOnlyTheProjectsOwnFiles) {
    // A storage file outside the project folder must survive the deletion even though it has the
    // same .kst extension.
    put(root / "shared.kst", "another project's storage");
    put(path("Castro.kst"), "storage");
    put(path("Castro.ksc"), "catalogue");
    ASSERT_EQ(manager->deleteProject(1, 1), 0);
    EXPECT_EQ(manager->currentProject(), nullptr);
    EXPECT_TRUE(manager->entries().empty());
    EXPECT_EQ(get(root / "projects.tal").find("Project: Castro"), std::string::npos);
    for (const char *name : {"Castro.tal", "Castro.kst", "Castro.ksc", "Upper.basin"})
        EXPECT_FALSE(fs::exists(path(name))) << name;
    EXPECT_TRUE(fs::exists(root / "shared.kst"));
    // Closing the deleted project wrote nothing back.
    EXPECT_TRUE(namesIn(dir).empty());
    // Deletion may leave notices, but none of error severity.
    for (const auto &notice : sink.notices())
        EXPECT_NE(notice.severity, kSeverityError) << notice.text;
}

} // namespace
