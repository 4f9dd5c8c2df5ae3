// The script runner: line-by-line execution in one namespace, the first failing line stops the
// script with its message, whole long lines, TALExit and Python's own exit, and an interpreter
// that neither keeps anything between runs nor takes PYTHON* settings from the environment.
#include "ScriptTestSupport.h"

#include <cstdlib>

namespace {

// Adds nothing to ScriptTest: each test gets a fresh scratch home, a cleared message list and a
// project manager installed by SetUp, and TearDown takes them away again.
class ScriptRunnerTest : public ScriptTest {};

TEST_F(ScriptRunnerTest, WithoutProjectManagerNothingRuns) {
    // TearDown sets the manager to null anyway, so nothing needs to be restored here.
    tal::setScriptProjectManager(nullptr);
    EXPECT_EQ(runScript("TALExit(4)\n"), -1);
    // The refusal goes to the recording sink as a notice, not to the message list, which stays
    // empty.
    ASSERT_EQ(sink_->notices().size(), 1u);
    EXPECT_EQ(sink_->notices()[0].text,
              "Programmer Error: ProjectManager must be set before running a script");
    EXPECT_FALSE(runner_->exitRequested());
    EXPECT_EQ(tal::messageCount(), 0);
}

TEST_F(ScriptRunnerTest, MissingScriptFileIsReportedAndNothingRuns) {
    tal::ScriptRunner runner;
    // The space in the name checks that the report carries the whole path as given.
    const std::string path = home_ + "/no such.script";
    runner.setScriptFile(path);
    EXPECT_EQ(runner.run(), -1);
    EXPECT_EQ(messages(), "ERROR:  Cannot open script file " + path + "\n");
}

TEST_F(ScriptRunnerTest, UnknownCommandOnLineTwoStopsTheScript) {
    // Line 1 runs; line 3 would end the program with status 5 if it were reached.
    EXPECT_EQ(runScript("x = 1\nFoo()\nTALExit(5)\n"), -1);
    EXPECT_FALSE(runner_->exitRequested());
    // The Python error comes first, then the line report built by lineFailure; both count as
    // errors.
    ASSERT_EQ(tal::messageList().size(), 2u);
    EXPECT_EQ(tal::messageList()[0], "ERROR:  NameError: name 'Foo' is not defined");
    EXPECT_EQ(tal::messageList()[1], lineFailure(2, "Foo()\n"));
    EXPECT_EQ(tal::errorCount(), 2);
}

TEST_F(ScriptRunnerTest, LastLineWithoutLineEndIsQuotedAsRead) {
    // The lone line is unterminated, so it fails to compile; its quote keeps the "\n" it was read
    // with.
    EXPECT_EQ(runScript("x = (\n"), -1);
    EXPECT_TRUE(listed("SyntaxError"));
    EXPECT_EQ(tal::messageList().back(), lineFailure(1, "x = (\n"));
    tal::clearMessages();
    // Here the failing last line has no line end, so the quoted text ends at "Foo()".
    EXPECT_EQ(runScript("pass\nFoo()"), -1);
    EXPECT_EQ(tal::messageList().back(), lineFailure(2, "Foo()"));
}

TEST_F(ScriptRunnerTest, NamesBoundOnOneLineAreSeenByTheLaterOnes) {
    // The status 21 can only come from a and b bound on the two earlier lines, so all lines share
    // one namespace.
    EXPECT_EQ(runScript("a = 20\nb = a + 1\nTALExit(b)\n"), 0);
    EXPECT_TRUE(runner_->exitRequested());
    EXPECT_EQ(runner_->exitStatus(), 21);
}

TEST_F(ScriptRunnerTest, LineLongerThanAnyBufferRunsWhole) {
    // A line cut after 255 characters would leave an unterminated text: a syntax error.
    const std::string text(300, 'a');
    // len(x) is 300, so the status is 300 - 250 = 50; a text cut short would have failed instead.
    EXPECT_EQ(runScript("x = \"" + text + "\"\nTALExit(len(x) - 250)\n"), 0);
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(runner_->exitStatus(), 50);
}

TEST_F(ScriptRunnerTest, BlankLinesCommentsAndCarriageReturnsDoNothing) {
    // Blank, comment-only and "\r\n" lines all pass, and x still reaches TALExit with its value 2.
    EXPECT_EQ(runScript("\n   \n# a comment\r\nx = 2  # and one after a statement\r\n\r\n"
                        "TALExit(x)\r\n"),
              0);
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(runner_->exitStatus(), 2);
}

TEST_F(ScriptRunnerTest, ScriptWithoutFailureEndsWithZero) {
    EXPECT_EQ(runScript("x = 1\ny = x * 2\n"), 0);
    // A run returning 0 does not by itself mean an exit was asked for; only TALExit or Python's
    // exit sets that flag.
    EXPECT_FALSE(runner_->exitRequested());
    EXPECT_EQ(tal::messageCount(), 0);
}

TEST_F(ScriptRunnerTest, TalExitEndsTheScriptWithItsStatus) {
    // Foo() after TALExit is never reached: no NameError is posted.
    EXPECT_EQ(runScript("TALExit(3)\nFoo()\n"), 0);
    EXPECT_TRUE(runner_->exitRequested());
    EXPECT_EQ(runner_->exitStatus(), 3);
    EXPECT_EQ(tal::messageCount(), 0);
}

TEST_F(ScriptRunnerTest, PythonsOwnExitEndsTheScriptLikeTalExit) {
    struct Case {
        const char *script;
        int status;
        const char *message;
    };
    // sys.exit() with no argument gives 0; SystemExit with a text gives status 1 and posts the
    // text as an error.
    const Case cases[] = {
        {"import sys\nsys.exit(4)\nFoo()\n", 4, nullptr},
        {"import sys\nsys.exit()\n", 0, nullptr},
        {"raise SystemExit('stopped here')\n", 1, "ERROR:  stopped here"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        tal::clearMessages();
        EXPECT_EQ(runScript(c.script), 0);
        EXPECT_TRUE(runner_->exitRequested());
        EXPECT_EQ(runner_->exitStatus(), c.status);
        EXPECT_EQ(messages(), c.message ? std::string(c.message) + "\n" : std::string());
    }
}

TEST_F(ScriptRunnerTest, NothingOfOneRunSurvivesIntoTheNext) {
    EXPECT_EQ(runScript("kept = 9\n"), 0);
    // Each runScript builds a new runner, and kept from the first run is unbound in the second.
    EXPECT_EQ(runScript("TALExit(kept)\n"), -1);
    EXPECT_TRUE(listed("NameError: name 'kept' is not defined"));
}

TEST_F(ScriptRunnerTest, UserTextIsNeverReadAsAFormat) {
    // The %-sequences in both the file name and the line would be format directives; the expected
    // report holds them literally.
    const std::string name = "odd %s %n %d.script";
    EXPECT_EQ(runScript("Foo('%s %n %d %%')\n", name), -1);
    EXPECT_EQ(tal::messageList().back(), "ERROR:  Error occurred in line 1 of script " + home_ +
                                             "/" + name + "\n  --> Foo('%s %n %d %%')\n");
}

TEST_F(ScriptRunnerTest, NullCharacterInALineFailsIt) {
    // The length 18 keeps the '\0' and what follows it, which the char* constructor alone would
    // cut off; TALExit is never reached.
    EXPECT_EQ(runScript(std::string("x = 1\0\nTALExit(x)\n", 18)), -1);
    EXPECT_TRUE(listed("A script line cannot hold a null character"));
    EXPECT_FALSE(runner_->exitRequested());
}

TEST_F(ScriptRunnerTest, EnvironmentPythonPathIsNotUsed) {
    const std::string lib = home_ + "/lib";
    std::filesystem::create_directory(lib);
    std::ofstream(lib + "/shadowmodule.py") << "value = 1\n";
    ::setenv("PYTHONPATH", lib.c_str(), 1);
    // The result is taken before checking so that PYTHONPATH is removed at once and does not reach
    // later tests.
    const int result = runScript("import shadowmodule\n");
    ::unsetenv("PYTHONPATH");
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(listed("ModuleNotFoundError"));
    // The interpreter's own library is there all the same.
    tal::clearMessages();
    // os.path.join('a', 'b') gives "a/b" on this POSIX setup, so the status is 3.
    EXPECT_EQ(runScript("import os\nTALExit(len(os.path.join('a', 'b')))\n"), 0);
    EXPECT_EQ(runner_->exitStatus(), 3);
}

} // namespace
