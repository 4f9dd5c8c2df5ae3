// The program `tal` run as a user runs it: batch mode, its exit status, the projects home, the
// project named on the command line, and the example project computed from its script.
#include "TalProgramSupport.h"

namespace {

using talprogram::readText;
using TalProgramTest = talprogram::TalProgramFixture;
namespace fs = std::filesystem;

// A script without TALExit ends with status 0 once every line has run; a failing line gives status
// 1 and names its line, even with TALExit(0) after it, since that line is never reached;
// TALExit(7) before the bad line ends the run with status 7.
TEST_F(TalProgramTest, StatusTellsWhetherEveryLineRan) {
    struct Case {
        const char *script;
        int status;
        const char *output;
    };
    const Case cases[] = {
        {"x = 1\ny = x + 1\n", 0, nullptr},
        {"x = 1\nNoSuchCommand()\nTALExit(0)\n", 1, "Error occurred in line 2 of script "},
        {"TALExit(7)\nNoSuchCommand()\n", 7, nullptr},
        {"TALExit(0)\nNoSuchCommand()\n", 0, nullptr},
        {"OpenBasinModel('Basin 1')\n", 1, "Basin Model Basin 1 could not be opened"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        // A script named relative to the folder the program was started in.
        EXPECT_EQ(run({"-s", writeScript("case.script", c.script)}), c.status) << output_;
        if (c.output) {
            EXPECT_NE(output_.find(c.output), std::string::npos) << output_;
        }
    }
}

TEST_F(TalProgramTest, MissingScriptIsNamedFromTheStartFolder) {
    EXPECT_EQ(run({"-smissing.script"}), 1);
    EXPECT_NE(output_.find("Cannot open script file " + start_ + "/missing.script"),
              std::string::npos)
        << output_;
}

// The fixture makes only the start and user folders, so home_ exists afterwards only if the
// program made it.
TEST_F(TalProgramTest, ProjectsHomeIsMadeAndBecomesTheCurrentFolder) {
    const std::string script = writeScript(
        "where.script", "import os\nTALExit(0 if os.getcwd() == '" + home_ + "' else 5)\n");
    EXPECT_EQ(run({"-s", script}), 0) << output_;
    EXPECT_TRUE(fs::is_directory(home_));
}

// TALPROJHOME from the environment wins over tal.ini; without it the ini under XDG_CONFIG_HOME
// decides, and the preferred folder is made; with the ini gone, the program falls back to HOME,
// which run sets to user_.
TEST_F(TalProgramTest, ProjectsHomeFromEnvironmentThenPreferenceThenUserHome) {
    const std::string preferred = root_ + "/preferred";
    fs::create_directories(user_ + "/.config/tal");
    std::ofstream(user_ + "/.config/tal/tal.ini") << "[General]\nTALPROJHOME=" << preferred << "\n";
    auto inFolder = [&](const std::string &folder) {
        return writeScript("where.script",
                           "import os\nTALExit(0 if os.getcwd() == '" + folder + "' else 5)\n");
    };
    EXPECT_EQ(run({"-s", inFolder(home_)}), 0) << output_;
    EXPECT_EQ(run({"-s", inFolder(preferred)}, false), 0) << output_;
    EXPECT_TRUE(fs::is_directory(preferred));
    fs::remove(user_ + "/.config/tal/tal.ini");
    EXPECT_EQ(run({"-s", inFolder(user_)}, false), 0) << output_;
}

// The first run has no project list yet; with "nosave" none may be written.
TEST_F(TalProgramTest, NoSaveKeepsTheProjectListUnwritten) {
    const std::string script = writeScript("empty.script", "x = 1\n");
    EXPECT_EQ(run({"-s", script, "nosave"}), 0) << output_;
    EXPECT_FALSE(fs::exists(home_ + "/projects.tal"));
    // Without the switch the list that was missing is written at the end.
    EXPECT_EQ(run({"-s", script}), 0) << output_;
    EXPECT_TRUE(fs::exists(home_ + "/projects.tal"));
}

// Both forms of the switch are used: "-p" followed by a separate path, and "-p" joined to the
// path.
TEST_F(TalProgramTest, CommandLineProjectIsCheckedAndOpened) {
    copyExample();
    const std::string script = writeScript("basin.script", "OpenBasinModel('Cedar Creek')\n");
    const std::string project = home_ + "/CedarCreek/CedarCreek.tal";

    EXPECT_EQ(run({"-p", project, "-s", script}), 0) << output_;

    EXPECT_EQ(run({"-p" + home_ + "/none.tal", "-s", script}), 1);
    EXPECT_NE(
        output_.find("File specified on command line, " + home_ + "/none.tal, does not exist."),
        std::string::npos)
        << output_;

    // This file exists but is a basin file, so it fails the project-file check rather than the
    // existence check.
    const std::string notProject = home_ + "/CedarCreek/CedarCreek.basin";
    EXPECT_EQ(run({"-p", notProject, "-s", script}), 1);
    EXPECT_NE(
        output_.find("File specified on command line, " + notProject + ", is not a project file."),
        std::string::npos)
        << output_;
}

TEST_F(TalProgramTest, ExampleScriptComputesTheExampleRun) {
    copyExample();
    // "nosplash" must not prevent the compute; the summary must then name the reservoir and the
    // outlet.
    EXPECT_EQ(run({"nosplash", "-s", home_ + "/compute_storm.script"}), 0) << output_;
    const std::string project = home_ + "/CedarCreek/";
    const std::string log = readText(project + "Storm_Run.log");
    EXPECT_NE(log.find("Begin execution of run: Storm Run"), std::string::npos) << log;
    EXPECT_NE(log.find("End execution of run: Storm Run"), std::string::npos) << log;
    const std::string summary = readText(project + "Storm_Run.sum");
    EXPECT_NE(summary.find("Cedar Lake"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Outlet"), std::string::npos) << summary;
}

} // namespace
