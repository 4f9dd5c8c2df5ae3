// The program `tal` run as a user runs it: batch mode, its exit status, the projects home, the
// project named on the command line, and the example project computed from its script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;

class TalProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tal-program-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        home_ = root_ + "/projects";
        start_ = root_ + "/start";
        user_ = root_ + "/user";
        fs::create_directories(start_);
        fs::create_directories(user_);
    }

    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Runs the program in the start folder with the projects home and a user folder of the
    // test's own; the exit status (-1 when it did not end normally).
    int run(const std::vector<std::string> &words, bool withProjectsHome = true) {
        std::vector<std::string> env;
        for (char **e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("TALPROJHOME=", 0) != 0 && entry.rfind("HOME=", 0) != 0 &&
                entry.rfind("XDG_CONFIG_HOME=", 0) != 0)
                env.push_back(entry);
        }
        if (withProjectsHome)
            env.push_back("TALPROJHOME=" + home_);
        env.push_back("HOME=" + user_);
        env.push_back("XDG_CONFIG_HOME=" + user_ + "/.config");
        std::vector<char *> envp;
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        std::vector<std::string> args{TAL_PROGRAM};
        args.insert(args.end(), words.begin(), words.end());
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, start_.c_str());
        const std::string out = root_ + "/out.txt";
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        const int spawned =
            posix_spawn(&pid, TAL_PROGRAM, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return -1;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        output_ = readText(out);
        return WEXITSTATUS(status);
    }

    std::string writeScript(const std::string &name, const std::string &text) {
        std::ofstream(start_ + "/" + name) << text;
        return name;
    }

    // The example project in the projects home, as a user would have it there.
    void copyExample() {
        fs::create_directories(home_);
        fs::copy(EXAMPLES_DIR, home_, fs::copy_options::recursive);
    }

    static std::string readText(const std::string &path) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string root_, home_, start_, user_;
    std::string output_;
};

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

TEST_F(TalProgramTest, ProjectsHomeIsMadeAndBecomesTheCurrentFolder) {
    const std::string script = writeScript(
        "where.script", "import os\nTALExit(0 if os.getcwd() == '" + home_ + "' else 5)\n");
    EXPECT_EQ(run({"-s", script}), 0) << output_;
    EXPECT_TRUE(fs::is_directory(home_));
}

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

TEST_F(TalProgramTest, NoSaveKeepsTheProjectListUnwritten) {
    const std::string script = writeScript("empty.script", "x = 1\n");
    EXPECT_EQ(run({"-s", script, "nosave"}), 0) << output_;
    EXPECT_FALSE(fs::exists(home_ + "/projects.tal"));
    // Without the switch the list that was missing is written at the end.
    EXPECT_EQ(run({"-s", script}), 0) << output_;
    EXPECT_TRUE(fs::exists(home_ + "/projects.tal"));
}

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

    const std::string notProject = home_ + "/CedarCreek/CedarCreek.basin";
    EXPECT_EQ(run({"-p", notProject, "-s", script}), 1);
    EXPECT_NE(
        output_.find("File specified on command line, " + notProject + ", is not a project file."),
        std::string::npos)
        << output_;
}

TEST_F(TalProgramTest, ExampleScriptComputesTheExampleRun) {
    copyExample();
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
