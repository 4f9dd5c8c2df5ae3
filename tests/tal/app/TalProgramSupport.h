// Running the built program `tal` as a user runs it: in a start folder of its own, with a
// projects home and a user folder of the test's own, its output caught and its status returned.
#pragma once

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

namespace talprogram {

namespace fs = std::filesystem;

inline std::string readText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class TalProgramFixture : public ::testing::Test {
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

    // Starts the program; its output goes to the named file of the test's root. The process
    // id, or -1.
    pid_t start(const std::vector<std::string> &words, bool withProjectsHome = true,
                const std::string &outputName = "out.txt") {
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
        const std::string out = root_ + "/" + outputName;
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        const int spawned =
            posix_spawn(&pid, TAL_PROGRAM, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? pid : -1;
    }

    // Waits for a started program: its exit status, or -1 when it did not end normally.
    static int finish(pid_t pid) {
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    // Runs the program to its end: the exit status (-1 when it did not end normally); its
    // output is in output_.
    int run(const std::vector<std::string> &words, bool withProjectsHome = true) {
        const int status = finish(start(words, withProjectsHome));
        output_ = readText(root_ + "/out.txt");
        return status;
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

    std::string root_, home_, start_, user_;
    std::string output_;
};

} // namespace talprogram
