// The files of a project: which are listed, copied under which names, and deleted.
#include "tal/core/Messages.h"
#include "tal/project/BasinStates.h"
#include "tal/project/Project.h"
#include "tal/project/ProjectFiles.h"

#include "ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using namespace tal;

namespace {

// Fixture that builds one project in the scratch folder and can list the regular files a directory
// holds.
class ProjectFilesTest : public ScratchFolderTest {
protected:
    ProjectFilesTest() : ScratchFolderTest("project_files_test", "Castro") {}

    // A project whose files are all there except ".smu"; storage names its storage file.
    std::unique_ptr<Project> makeProject(const std::string &storage = "Castro.kst") {
        // The storage line comes from the argument, so a test can point it at shared.kst.
        // Odd.tal.basin has ".tal" inside its name, which lets the copy test tell a real extension
        // from a name that only contains one.
        put(path("Castro.tal"), "Project: Castro\n"
                                "     Default KST File Name: " + storage + "\n"
                                "End:\n\n"
                                "Precipitation: Design\n     FileName: Design.met\nEnd:\n\n"
                                "Basin: Upper\n     FileName: Upper.basin\nEnd:\n\n"
                                "Basin: Odd\n     FileName: Odd.tal.basin\nEnd:\n\n"
                                "Control: Day\n     FileName: Day.control\nEnd:\n\n");
        // One run, "Run 1". Its outputs below are Run_1.sum and Run_1.log, with the space turned
        // into an underscore.
        put(path("Castro.run"), "Run: Run 1\n     Basin: Upper\n     Precip: Design\n"
                                "     Control: Day\nEnd:\n\n");
        // Each file holds its own name as its text, so a later get shows which original a copy
        // came from. Castro.smu is left out, yet the list test still expects it, so the listing
        // does not depend on a file existing.
        for (const char *name : {"Design.met", "Upper.basin", "Odd.tal.basin", "Day.control",
                                 "Run_1.sum", "Run_1.log", "Castro.kst", "Castro.ksc",
                                 "shared.kst", "shared.ksc", "Castro.gage", "Castro.pdata",
                                 "Castro.out", "Castro.log"})
            put(path(name), name);
        // A storage file in root, outside the project directory, which no delete may remove.
        put(root / "outside.kst", "not the project's");
        return std::make_unique<Project>("Castro", path("Castro.tal"), "", DefaultAttributes{});
    }

    // Only regular files directly in the directory count, so subdirectories and blocking folders
    // never show. The set makes comparisons ignore order.
    static std::set<std::string> namesIn(const fs::path &directory) {
        std::set<std::string> names;
        for (const auto &entry : fs::directory_iterator(directory))
            if (entry.is_regular_file())
                names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(ProjectFilesTest, ListHoldsModelsRunsStorageAndTheProjectsOwnFilesInOrder) {
    auto project = makeProject();
    // The expected order is basin models, the meteorologic model, control, run outputs, the
    // storage file and its catalogue, then the project's own files with the .tal file last.
    const std::vector<std::string> expected = {
        path("Upper.basin"), path("Odd.tal.basin"), path("Design.met"), path("Day.control"),
        path("Run_1.sum"),   path("Run_1.log"),     path("Castro.kst"), path("Castro.ksc"),
        path("Castro.gage"), path("Castro.pdata"),  path("Castro.smu"), path("Castro.run"),
        path("Castro.out"),  path("Castro.log"),    path("Castro.tal")};
    EXPECT_EQ(projectFiles(*project, 1), expected);
    std::vector<std::string> withoutStorage = expected;
    // Positions 6 and 7 are Castro.kst and Castro.ksc. With a second argument of 0, only that pair
    // drops out and the rest keep their order.
    withoutStorage.erase(withoutStorage.begin() + 6, withoutStorage.begin() + 8);
    EXPECT_EQ(projectFiles(*project, 0), withoutStorage);
}

TEST_F(ProjectFilesTest, NamesThatLeadOutOfTheDirectoryAreNeitherListedNorDeleted) {
    auto project = makeProject();
    put(root / "outside.basin", "another project's model");
    // Four escaping names are appended as basin entries: up a level, an absolute path, the parent
    // itself and an empty name.
    for (const char *name : {"../outside.basin", "/tmp/outside.basin", "..", ""})
        project->basinList().push_back({"Escape", "", name});
    const std::vector<std::string> files = projectFiles(*project, 1);
    for (const std::string &file : files)
        EXPECT_EQ(file.rfind(dir.string() + "/", 0), 0u) << file;
    // Even with all = 1 the delete succeeds, and the model in root survives it.
    EXPECT_EQ(deleteProjectFiles(*project, {}, 1), 0);
    EXPECT_TRUE(fs::exists(root / "outside.basin"));
}

TEST_F(ProjectFilesTest, ExtensionsAreTheRealOnes) {
    const struct {
        const char *name, *extension, *catalogue;
    } cases[] = {
        {"a.kst", ".kst", "a.ksc"},
        {"/p/my.kst.d/a.kst", ".kst", "/p/my.kst.d/a.ksc"},
        {"/p/my.kst.d/a.dat", ".dat", ""},
        {"Odd.tal.basin", ".basin", ""},
        {"/p.q/noextension", "", ""},
    };
    // The extension comes from the last path component only. The ".kst.d" folder does not make
    // a.dat a storage file, the last dot of Odd.tal.basin decides, and a dot in a folder name
    // gives no extension. storageCatalogue gives the .ksc beside a .kst and an empty string
    // otherwise.
    for (const auto &c : cases) {
        EXPECT_EQ(fileExtension(c.name), c.extension) << c.name;
        EXPECT_EQ(storageCatalogue(c.name), c.catalogue) << c.name;
    }
}

TEST_F(ProjectFilesTest, CopyRenamesTheProjectsOwnFilesAndLeavesLogsAndCataloguesBehind) {
    auto project = makeProject();
    const fs::path target = root / "Copy";
    fs::create_directories(target);
    // "Copy Two" becomes Copy_Two in file names. Run_1.log, Castro.ksc and Castro.log are not
    // copied, and Castro.smu does not exist to be copied.
    ASSERT_EQ(copyProjectFiles(*project, {}, "Copy Two", target.string()), 0);
    // A model file whose name merely contains ".tal" keeps its name; nothing overwrote the
    // copy's project file.
    const std::set<std::string> expected = {
        "Upper.basin",   "Odd.tal.basin",  "Design.met",   "Day.control",
        "Run_1.sum",     "Copy_Two.kst",   "Copy_Two.gage", "Copy_Two.pdata",
        "Copy_Two.run",  "Copy_Two.out",   "Copy_Two.tal"};
    EXPECT_EQ(namesIn(target), expected);
    EXPECT_EQ(get(target / "Odd.tal.basin"), "Odd.tal.basin");
    // The copy's .tal file has the original project file's text.
    EXPECT_EQ(get(target / "Copy_Two.tal"), get(path("Castro.tal")));
}

TEST_F(ProjectFilesTest, CopyStopsAtTheFirstFailureAndKeepsTheOriginals) {
    auto project = makeProject();
    const fs::path target = root / "Copy";
    // A folder named Upper.basin in the target blocks the first file of the listed order.
    fs::create_directories(target / "Upper.basin" / "in-the-way");
    const std::set<std::string> before = namesIn(dir);
    EXPECT_EQ(copyProjectFiles(*project, {}, "Copy", target.string()), -1);
    EXPECT_TRUE(noticed("Cannot copy file " + path("Upper.basin")));
    EXPECT_TRUE(noticed("Unable to copy project files to directory " + target.string()));
    // The blocking folder is not a regular file, so this shows no file reached the target and the
    // originals are unchanged.
    EXPECT_TRUE(namesIn(target).empty());
    EXPECT_EQ(namesIn(dir), before);
}

TEST_F(ProjectFilesTest, ASharedStorageFileIsNeitherCopiedNorDeleted) {
    auto project = makeProject("shared.kst");
    const fs::path target = root / "Copy";
    fs::create_directories(target);
    ASSERT_EQ(copyProjectFiles(*project, {}, "Copy", target.string()), 0);
    EXPECT_FALSE(fs::exists(target / "shared.kst"));
    EXPECT_FALSE(fs::exists(target / "Copy.kst"));

    // Castro.kst and Castro.ksc remain because this project's file names shared.kst as its
    // storage, and shared.kst itself is not deleted either.
    EXPECT_EQ(deleteProjectFiles(*project, {}, 1), 0);
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"shared.kst", "shared.ksc", "Castro.kst",
                                                   "Castro.ksc"}));
    EXPECT_TRUE(fs::exists(root / "outside.kst"));
}

TEST_F(ProjectFilesTest, DeleteRemovesOnlyFilesOfTheProjectDirectory) {
    auto project = makeProject();
    fs::create_directories(dir / "basinStates");
    fs::create_directories(dir / "optimizer");
    // The storage file of a project may be named by another directory: it is not the
    // project's to delete.
    project->setDefaultKstFile((root / "outside.kst").string());
    // With the storage file outside, neither outside.kst nor the Castro storage pair is deleted.
    EXPECT_EQ(deleteProjectFiles(*project, {}, 1), 0);
    EXPECT_TRUE(fs::exists(root / "outside.kst"));
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"shared.kst", "shared.ksc", "Castro.kst",
                                                   "Castro.ksc"}));

    // The project's own storage file and its catalogue go with all = 1, and the emptied
    // directories after them.
    project->setDefaultKstFile(path("Castro.kst"));
    // Removing the shared pair leaves Castro.kst and Castro.ksc as the directory's only files.
    fs::remove(path("shared.kst"));
    fs::remove(path("shared.ksc"));
    fs::create_directories(dir / "optimizer");
    // With all = 0 the storage file and the optimizer folder stay. With all = 1 the whole
    // directory goes.
    EXPECT_EQ(deleteProjectFiles(*project, {}, 0), 0);
    EXPECT_TRUE(fs::exists(path("Castro.kst")));
    EXPECT_TRUE(fs::exists(dir / "optimizer"));
    EXPECT_EQ(deleteProjectFiles(*project, {}, 1), 0);
    EXPECT_FALSE(fs::exists(dir));
}

} // namespace

namespace {

TEST_F(ProjectFilesTest, MoveDeletesTheOriginalsOnlyAfterEveryCopySucceeded) {
    auto project = makeProject();
    const fs::path target = root / "Moved";
    fs::create_directories(target / "Castro_Moved.gage" / "in-the-way");
    const std::set<std::string> before = namesIn(dir);
    // The folder named Castro_Moved.gage blocks the renamed gage copy, so the move fails and
    // deletes no original.
    EXPECT_EQ(moveProjectFiles(*project, {}, "Castro Moved", target.string()), -1);
    EXPECT_EQ(namesIn(dir), before);

    fs::remove_all(target / "Castro_Moved.gage");
    EXPECT_EQ(moveProjectFiles(*project, {}, "Castro Moved", target.string()), 0);
    // Every project file is gone, including Run_1.log, Castro.ksc and Castro.log, which the copy
    // test shows are not copied. The shared pair is not the project's and stays.
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"shared.kst", "shared.ksc"}));
    EXPECT_TRUE(fs::exists(target / "Castro_Moved.kst"));
    EXPECT_TRUE(fs::exists(target / "Upper.basin"));
}

TEST_F(ProjectFilesTest, MoveWithinTheDirectoryKeepsTheFilesThatKeepTheirNames) {
    auto project = makeProject();
    BasinStates states(path("basinStates"), "Castro");
    fs::create_directories(path("basinStates"));
    states.snapshotAlbum()->addSnapshot("Spring", DateTime(kGranularityMinute));
    ASSERT_EQ(states.snapshotAlbum()->write(1), 0);
    put(path("basinStates/Spring.state"), "state");
    ProjectFileServices services;
    // Handing the basin states to the move through the services lets it rename the states index as
    // well.
    services.states = &states;
    // The move stays in the same directory under a new name. Upper.basin still holds its own text,
    // so files that keep their names are not lost when the originals are deleted.
    EXPECT_EQ(moveProjectFiles(*project, services, "Renamed", dir.string()), 0);
    const std::set<std::string> expected = {
        "Upper.basin", "Odd.tal.basin", "Design.met", "Day.control", "Run_1.sum",
        "Renamed.kst", "Renamed.gage", "Renamed.pdata", "Renamed.run", "Renamed.out",
        "Renamed.tal", "shared.kst",   "shared.ksc"};
    EXPECT_EQ(namesIn(dir), expected);
    EXPECT_EQ(get(path("Upper.basin")), "Upper.basin");
    EXPECT_EQ(namesIn(dir / "basinStates"),
              (std::set<std::string>{"Spring.state", "Renamed.stateIndex"}));
}

} // namespace
