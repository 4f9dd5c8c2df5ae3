/*
 * Tests reading and writing a whole project file in a scratch folder: the project header, model
 * list entries, the default-attributes block and the run file beside it. Each test puts or removes
 * the project file with the fixture's helpers, builds a Project from that path, checks its lists
 * and the messages raised, and often writes and reads it again. Together they cover exact round
 * trips, joining repeated descriptions, refusing file names that leave the project directory, and
 * leaving an invalid or unreadable file untouched.
 */
#include "tal/core/Messages.h"
#include "tal/met/MetFile.h"
#include "tal/basin/BasinManager.h"
#include "tal/project/Project.h"

#include "ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tal;

namespace {

class ProjectFileTest : public ScratchFolderTest {
protected:
    ProjectFileTest() : ScratchFolderTest("project_test", "Castro") {}
    // The exact text that writeProjectFile produces for these entries, except that here the
    // storage file name is absolute.
    std::string projectText() const {
        return "Project: Castro\n"
               "     Description: Castro Valley\n"
               "     Version: " + modelFileVersion() + "\n"
               "     Default KST File Name: " + path("Castro.kst") + "\n"
               "End:\n\n"
               "Precipitation: Design\n"
               "     FileName: Design.met\n"
               "     Description: \n"
               "End:\n\n"
               "Basin: Upper\n"
               "     FileName: Upper.basin\n"
               "     Description: upper reaches\n"
               "End:\n\n"
               "Basin: Lower\n"
               "     FileName: Lower.basin\n"
               "     Description: \n"
               "End:\n\n"
               "Control: Day\n"
               "     FileName: Day.control\n"
               "     Description: one day\n"
               "End:\n\n"
               "\nDefault Attributes: \n"
               "     Default Basin Unit System: English\n"
               "     Default Meteorology Unit System: Unset\n"
               "     Default Loss Rate: Initial+Constant\n"
               "     Enable Flow Ratio: No\n"
               "     Enable Evapotranspiration: No\n"
               "     Compute Local Flow At Junctions: Yes\n"
               "     Warning On Delete Component: Yes\n"
               "     Warning On Change Method: Yes\n"
               "End: \n";
    }
};

} // namespace

TEST_F(ProjectFileTest, ProjectFileRoundTripsLineForLine) {
    put(path("Castro.tal"), projectText());
    // Name, description and defaults come from the file; the empty description passed here is
    // replaced by Castro Valley.
    Project project("Castro", path("Castro.tal"), "", ProjectDefaults());
    EXPECT_EQ(project.description(), "Castro Valley");
    EXPECT_EQ(project.defaultKstFile(), path("Castro.kst"));
    ASSERT_EQ(project.basinList().size(), 2u);
    EXPECT_EQ(project.basinList()[0].fileName, "Upper.basin");
    ASSERT_EQ(project.metList().size(), 1u);
    ASSERT_EQ(project.controlList().size(), 1u);
    EXPECT_EQ(project.defaultAttributes().basinUnitSystem, 1);
    EXPECT_EQ(project.defaultAttributes().metUnitSystem, 0);
    EXPECT_EQ(project.defaultAttributes().lossCode, 203);
    EXPECT_EQ(messageCount(), 0);
    // Removing the file first shows that writeProjectFile creates it anew rather than leaving the
    // old copy in place.
    fs::remove(path("Castro.tal"));
    ASSERT_EQ(project.writeProjectFile(), 0);
    // The storage file is written relative to the project directory, and read back the same.
    std::string relative = projectText();
    const std::string absolute = "File Name: " + path("Castro.kst") + "\n";
    // The absolute storage line is the only difference, so swapping in its relative form must give
    // the written text exactly.
    relative.replace(relative.find(absolute), absolute.size(), "File Name: Castro.kst\n");
    EXPECT_EQ(get(path("Castro.tal")), relative);
    Project again("Castro", path("Castro.tal"), "", ProjectDefaults());
    // The relative name is resolved against the project directory again when read.
    EXPECT_EQ(again.defaultKstFile(), path("Castro.kst"));
}

TEST_F(ProjectFileTest, ReaderJoinsDescriptionsAndReportsStrayBlocks) {
    // The header renames the project, its unknown Colour line raises no message, and the lines
    // after the basin block's End: form a stray block with no header.
    put(path("Castro.tal"), "Project: Renamed\n     Colour: red\nEnd:\n"
                            "Basin: B\n     Description: first\n     Description: second\n"
                            "     FileName: B.basin\nEnd:\n"
                            "     Description: orphan\n     Colour: blue\nEnd:\n");
    Project project("Castro", path("Castro.tal"), "", ProjectDefaults());
    EXPECT_EQ(project.name(), "Renamed");
    ASSERT_EQ(project.basinList().size(), 1u);
    // The two Description lines are joined with one space, in file order.
    EXPECT_EQ(project.basinList()[0].description, "first second");
    // Exactly one message comes out, for the stray Colour line, reported lower-cased; the stray
    // Description raises none.
    ASSERT_EQ(messageList().size(), 1u);
    EXPECT_NE(messageList()[0].find("Unrecognized line in project file: colour: blue"),
              std::string::npos);
}

TEST_F(ProjectFileTest, OpenModelDescriptionsReachTheFile) {
    // No project file exists yet; the description new passed here is kept and written out.
    Project project("Castro", path("Castro.tal"), "new", ProjectDefaults());
    project.basinList().push_back({"Upper", "old words", "Upper.basin"});
    // This entry differs from the first only in case and must keep its own description, so the
    // open model is matched to its entry case-sensitively.
    project.basinList().push_back({"upper", "other", "upper.basin"});
    // The open model's description is newer than its entry's.
    ASSERT_NE(project.newBasinModel("Upper", "old words", 1), nullptr);
    project.currentBasinModel()->setDescription("new words");
    ASSERT_EQ(project.writeProjectFile(), 0);
    Project back("Castro", path("Castro.tal"), "", ProjectDefaults());
    ASSERT_EQ(back.basinList().size(), 2u);
    EXPECT_EQ(back.basinList()[0].description, "new words");
    EXPECT_EQ(back.basinList()[1].description, "other");
    EXPECT_EQ(back.description(), "new");
}

TEST_F(ProjectFileTest, PathsOutsideTheProjectDirectoryAreRefused) {
    // Parent-relative, absolute and backslash paths are each refused for model files, and an
    // absolute storage name is refused, while a plain met file name is kept.
    put(path("Castro.tal"),
        "Project: Castro\n     Default KST File Name: /etc/shadow\nEnd:\n"
        "Basin: A\n     FileName: ../other/A.basin\nEnd:\n"
        "Basin: B\n     FileName: /abs/B.basin\nEnd:\n"
        "Control: C\n     FileName: sub\\C.control\nEnd:\n"
        "Precipitation: M\n     FileName: M.met\nEnd:\n");
    Project project("Castro", path("Castro.tal"), "", ProjectDefaults());
    // The refused name leaves the project its own storage file.
    EXPECT_EQ(project.defaultKstFile(), path("Castro.kst"));
    EXPECT_TRUE(noticed("Storage file must be a file of the project directory: /etc/shadow"));
    ASSERT_EQ(project.basinList().size(), 2u);
    // A refused model path leaves its entry in the list with an empty file name.
    EXPECT_TRUE(project.basinList()[0].fileName.empty());
    EXPECT_TRUE(project.basinList()[1].fileName.empty());
    EXPECT_TRUE(project.controlList()[0].fileName.empty());
    EXPECT_TRUE(noticed("Model file must be a file of the project directory: ../other/A.basin"));
    EXPECT_EQ(project.metList()[0].fileName, "M.met");

    // A bare relative storage name is accepted and resolved inside the project directory.
    put(path("Castro.tal"), "Project: Castro\n     Default KST File Name: store.kst\nEnd:\n");
    Project bare("Castro", path("Castro.tal"), "", ProjectDefaults());
    EXPECT_EQ(bare.defaultKstFile(), path("store.kst"));
}

// writeProjectFile returns -1 both when the file did not parse as a project and when it could not
// be read, so the file on disk is never replaced.
TEST_F(ProjectFileTest, UnreadableOrInvalidProjectFileIsNeverOverwritten) {
    const std::string invalid = "Basin: first block is not a project\nEnd:\n";
    put(path("Castro.tal"), invalid);
    {
        Project project("Castro", path("Castro.tal"), "", ProjectDefaults());
        EXPECT_TRUE(noticed("Invalid project file: "));
        EXPECT_TRUE(project.basinList().empty());
        EXPECT_EQ(project.writeProjectFile(), -1);
        EXPECT_EQ(get(path("Castro.tal")), invalid);
    }
    fs::remove(path("Castro.tal"));
    // A directory at the project path makes the project file unreadable.
    fs::create_directory(path("Castro.tal"));
    Project project("Castro", path("Castro.tal"), "", ProjectDefaults());
    EXPECT_EQ(project.isProjectFileUnreadable(), 1);
    EXPECT_EQ(project.writeProjectFile(), -1);
    EXPECT_TRUE(noticed("Cannot write to project file "));
    EXPECT_TRUE(fs::is_directory(path("Castro.tal")));
}

// Runs go to a file named after the project with the .run extension, and a new project built from
// the same path reads the run back.
TEST_F(ProjectFileTest, RunsAreWrittenBesideTheProjectFile) {
    Project project("Castro", path("Castro.tal"), "", ProjectDefaults());
    tal::Run run("r1");
    run.setBasinName("Upper");
    run.setMetName("Design");
    run.setControlName("Day");
    ASSERT_EQ(project.runManager().validateRun(run), 0);
    ASSERT_EQ(project.writeProjectFile(), 0);
    EXPECT_NE(get(path("Castro.run")).find("Run: r1\n"), std::string::npos);
    Project back("Castro", path("Castro.tal"), "", ProjectDefaults());
    ASSERT_EQ(back.runManager().runs().size(), 1u);
}
