/*
 * Exercises RunManager and Run: name rules and generated names, a run's description and state
 * flags, the fields that copies drop, and reading and writing the run file in its keyword-and-End:
 * layout. The file tests share RunFileTest, whose scratch folder puts the run file in root/project
 * so that a log path can point one level above it. Further tests check that deleting or renaming a
 * run removes only its own log, that model renames reach the runs, and that an unreadable run file
 * is not replaced. The last two show that a non-forced write merges with what is on disk, both for
 * two managers in one process and for three forked processes.
 */
#include "tal/core/Messages.h"
#include "tal/project/Run.h"

#include "ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tal;

namespace {

class RunFileTest : public ScratchFolderTest {
protected:
    RunFileTest() : ScratchFolderTest("run_test", "project") {}
};

// Sets all three model names, since a run lacking one, as the meteorologic model in
// RulesAndGeneratedNames, is refused by validateRun.
tal::Run completeRun(const std::string &name) {
    tal::Run run(name);
    run.setBasinName("Basin 1");
    run.setMetName("Met 1");
    run.setControlName("Control 1");
    return run;
}

// Storm A sets every field, Storm B saves state at the end of the run and has the latest basin
// execution, and Storm C has no execution stamp and its own basin, Lower. The text is laid out
// exactly as a forced write produces it, which the line-for-line round trip depends on.
const char *const kRunFile =
    "Run: Storm A\n"
    "     Description: hundred-year storm\n"
    "     Log File: Storm_A.log\n"
    "     Basin: Upper\n"
    "     Precip: Design\n"
    "     Control: Day\n"
    "     Ratio Type: Flow\n"
    "     Ratio: 1.25\n"
    "     Use Flow Ratio for Subbasins: No\n"
    "     Use Flow Ratio for Sources: Yes\n"
    "     Save State Name: peak\n"
    "     Save State Date: 2 January 2000\n"
    "     Save State Time: 06:00\n"
    "     Start State Name: wet\n"
    "     Start State Date: 1 January 2000\n"
    "     Start State Time: 24:00\n"
    "     Precip Last Execution Date: 3 May 2004\n"
    "     Precip Last Execution Time: 10:11:12\n"
    "     Basin Last Execution Date: 3 May 2004\n"
    "     Basin Last Execution Time: 10:11:13\n"
    "End:\n"
    "\n"
    "Run: Storm B\n"
    "     Basin: Upper\n"
    "     Precip: Design\n"
    "     Control: Day\n"
    "     Save State Name: end\n"
    "     Save State At End of Run: Yes\n"
    "     Basin Last Execution Date: 4 May 2004\n"
    "     Basin Last Execution Time: 08:00:00\n"
    "End:\n"
    "\n"
    "Run: Storm C\n"
    "     Basin: Lower\n"
    "     Precip: Design\n"
    "     Control: Day\n"
    "End:\n"
    "\n";

} // namespace

TEST(RunNames, RulesAndGeneratedNames) {
    // An empty path gives a manager with no run file and no runs.
    RunManager manager("");
    EXPECT_EQ(manager.uniqueRunName(), "Run 1");
    tal::Run first = completeRun("run 1");
    ASSERT_EQ(manager.validateRun(first), 0);
    // validateRun stored the run, and names compare without regard to case, so run 1 takes Run 1
    // and the next free generated name is Run 2.
    EXPECT_EQ(manager.uniqueRunName(), "Run 2");

    // The sink collects the notices whose last entry is checked after each refusal.
    RecordingMessageSink sink;
    // Gage and Table are refused in any case but only as the whole name, as gages shows, and RUN 1
    // is refused as a case-blind duplicate of run 1.
    for (const char *refused : {"GAGE", "Table", "RUN 1"})
        EXPECT_FALSE(manager.isValidRunName(refused)) << refused;
    EXPECT_TRUE(manager.isValidRunName("gages"));
    tal::Run gage = completeRun("Gage");
    EXPECT_EQ(manager.validateRun(gage), -1);
    EXPECT_EQ(sink.notices().back().text.find("Runs can not be named Gage") != std::string::npos,
              true);
    tal::Run twin = completeRun("RUN 1");
    EXPECT_EQ(manager.validateRun(twin), -1);
    EXPECT_NE(sink.notices().back().text.find("Run RUN 1 already exists."), std::string::npos);
    tal::Run noMet("lonely");
    noMet.setBasinName("b");
    EXPECT_EQ(manager.validateRun(noMet), -1);
    EXPECT_NE(sink.notices().back().text.find("No meteorologic model set in run lonely"),
              std::string::npos);

    // The log-file name stays with a renamed run, so its old name's log name stays taken.
    tal::Run *added = manager.findRun("run 1");
    ASSERT_NE(added, nullptr);
    // The log file comes from the name with the space turned into an underscore: run 1 gives
    // run_1.log.
    EXPECT_EQ(added->logFile(), "run_1.log");
    ASSERT_EQ(manager.renameRun(*added, "Other"), 0);
    // After the rename to Other the run keeps run_1.log, so run_1, whose log would have that same
    // name, is refused both as a name and as a rename target.
    EXPECT_FALSE(manager.isValidRunName("run_1"));
    EXPECT_EQ(manager.renameRun(*added, "run_1"), -1);
    EXPECT_NE(sink.notices().back().text.find("Run name is already used: run_1"),
              std::string::npos);
}

TEST(RunBasics, DescriptionStatesAndCopies) {
    tal::Run run = completeRun("r");
    // The default description joins the three model names with two spaces on each side of the
    // ampersand; setDescription replaces it.
    EXPECT_EQ(run.description(), "Basin: Basin 1  &  Met: Met 1  &  Control: Control 1");
    EXPECT_EQ(run.savesState(), 0);
    run.setSaveStateName("s");
    // A save-state name alone is not enough: savesState also needs the at-end flag.
    EXPECT_EQ(run.savesState(), 0);
    run.setSaveStateAtEndOfRun(1);
    EXPECT_EQ(run.savesState(), 1);
    run.setStartStateName("w");
    // A start state needs its name, date and time before usesStartState reports it.
    EXPECT_EQ(run.usesStartState(), 0);
    run.setStartStateDate("1 January 2000");
    run.setStartStateTime("12:00");
    EXPECT_EQ(run.usesStartState(), 1);
    run.setStartStateDescription("from last week");
    run.stampBasinExecution();
    // The copy keeps the start-state name but drops the start-state description and the basin
    // execution stamp.
    tal::Run copy(run);
    EXPECT_EQ(copy.startStateName(), "w");
    EXPECT_TRUE(copy.startStateDescription().empty());
    EXPECT_FALSE(copy.basinLastExecution().isDefined());
    run.setDescription("mine");
    EXPECT_EQ(run.description(), "mine");
}

TEST_F(RunFileTest, RunFileRoundTripsLineForLine) {
    put(path("p.run"), kRunFile);
    RunManager manager(path("p.run"));
    // Reading three runs raises no message and leaves the manager unmodified.
    ASSERT_EQ(manager.runs().size(), 3u);
    EXPECT_EQ(messageCount(), 0);
    EXPECT_EQ(manager.isModified(), 0);
    tal::Run &a = *manager.runs()[0];
    // Ratio Type Flow reads as kRatioFlow, and Yes and No read as 1 and 0.
    EXPECT_EQ(a.ratioType(), kRatioFlow);
    EXPECT_EQ(a.useFlowRatioForSubbasins(), 0);
    EXPECT_EQ(a.useFlowRatioForSources(), 1);
    // Latest basin execution first, runs never computed last.
    ASSERT_EQ(manager.sortedRuns().size(), 3u);
    // Storm B's basin execution, 4 May 2004 08:00:00, is later than Storm A's, 3 May 10:11:13, and
    // Storm C, never computed, sorts last.
    EXPECT_EQ(manager.sortedRuns()[0]->name(), "Storm B");
    EXPECT_EQ(manager.sortedRuns()[1]->name(), "Storm A");
    EXPECT_EQ(manager.sortedRuns()[2]->name(), "Storm C");

    // A forced write reproduces the input byte for byte.
    ASSERT_EQ(manager.writeRunFile(path("copy.run"), 1), 0);
    EXPECT_EQ(get(path("copy.run")), kRunFile);
    // Unchanged runs are not written without force.
    fs::remove(path("copy.run"));
    // Without force and with nothing modified, no file is created at all.
    ASSERT_EQ(manager.writeRunFile(path("copy.run"), 0), 0);
    EXPECT_FALSE(fs::exists(path("copy.run")));
}

TEST_F(RunFileTest, OptionalLinesFollowTheirFields) {
    RunManager manager(path("p.run"));
    tal::Run run = completeRun("r");
    run.setRatioType(kRatioPrecip);
    run.setStartStateName("w");
    run.setStartStateDescription("not kept");
    run.setSaveStateAtEndOfRun(0);
    // validateRun stores a copy, and copies drop the start-state description, so the description
    // is set again on the stored run that gets written.
    ASSERT_EQ(manager.validateRun(run), 0);
    manager.runs()[0]->setStartStateDescription("not kept");
    ASSERT_EQ(manager.writeRunFile(path("p.run"), 0), 0);
    std::string text = get(path("p.run"));
    // With the Precip ratio type no line containing Ratio is written, the Use Flow Ratio lines
    // included, and a zero at-end flag writes no at-end line.
    EXPECT_EQ(text.find("Ratio"), std::string::npos);
    EXPECT_EQ(text.find("Save State At End"), std::string::npos);
    EXPECT_NE(text.find("     Start State Description: not kept\n"), std::string::npos);
    // The appended run has an at-end value that is neither Yes nor No, which reads as 0, and an
    // unknown Colour key.
    put(path("p.run"), text + "Run: more\n     Save State At End of Run: sure\n"
                              "     Colour: red\nEnd:\n");
    RunManager back(path("p.run"));
    ASSERT_EQ(back.runs().size(), 2u);
    // The start-state description written to the file is not taken back on reading.
    EXPECT_TRUE(back.runs()[0]->startStateDescription().empty());
    EXPECT_EQ(back.runs()[1]->saveStateAtEndOfRun(), 0);
    ASSERT_EQ(messageList().size(), 1u);
    // The single message shows the unknown key lower-cased, followed by its value, each after a
    // colon and two spaces.
    EXPECT_NE(messageList()[0].find("Unrecognized run file parameter:  colour:  red"),
              std::string::npos);
}

TEST_F(RunFileTest, DamagedRunFileKeepsTheRunsBeforeIt) {
    // A Basin block between runs makes the file invalid: reading stops there, keeps run one with
    // its basin, and drops run two after it.
    put(path("p.run"), "Run: one\n     Basin: b\nEnd:\n\nBasin: stray\nEnd:\n"
                       "Run: two\nEnd:\n");
    RunManager manager(path("p.run"));
    ASSERT_EQ(manager.runs().size(), 1u);
    EXPECT_EQ(manager.runs()[0]->basinName(), "b");
    EXPECT_TRUE(noticed("Invalid run file: "));
}

TEST_F(RunFileTest, LogFilesOutsideTheProjectAreRefusedAndNeverDeleted) {
    put(root / "outside.log", "keep me");
    // A parent path, an absolute path, a subfolder, the parent folder itself and a drive path are
    // each refused.
    for (const char *bad : {"../outside.log", "/tmp/x.log", "sub/x.log", "..", "C:\\x.log"}) {
        SCOPED_TRACE(bad);
        put(path("p.run"), std::string("Run: r\n     Log File: ") + bad +
                               "\n     Basin: b\n     Precip: m\n     Control: c\nEnd:\n");
        RunManager manager(path("p.run"));
        ASSERT_EQ(manager.runs().size(), 1u);
        // The refused field is cleared on reading, so logFile falls back to the name-derived
        // r.log, and deleting the run leaves the file above the project untouched.
        EXPECT_TRUE(manager.runs()[0]->logFileField().empty());
        EXPECT_TRUE(noticed("Log file must be a file of the project directory: "));
        EXPECT_EQ(manager.runs()[0]->logFile(), "r.log");
        EXPECT_EQ(manager.deleteRun("r"), 0);
        EXPECT_EQ(get(root / "outside.log"), "keep me");
    }
    tal::Run run("r");
    // setLogFile refuses the same kind of path with -1 and accepts a plain file name.
    EXPECT_EQ(run.setLogFile("../outside.log"), -1);
    EXPECT_EQ(run.setLogFile("fine.log"), 0);
}

TEST_F(RunFileTest, DeleteAndRenameRemoveOnlyTheRunsOwnLog) {
    put(path("p.run"), kRunFile);
    put(path("Storm_A.log"), "log A");
    put(path("Storm_C.log"), "log C");
    put(path("other.log"), "other");
    RunManager manager(path("p.run"));
    // The observer registers with the manager through its constructor and records each rename as >
    // plus the new name and each deletion as - plus the name, so the order of events can be
    // compared as one string.
    struct Watcher : RunManagerObserver {
        using RunManagerObserver::RunManagerObserver;
        void runDeleted(const std::string &name) override { events += "-" + name; }
        void runRenaming(tal::Run &, const std::string &name) override { events += ">" + name; }
        std::string events;
    } watcher(&manager);

    tal::Run *a = manager.findRun("Storm A");
    ASSERT_NE(a, nullptr);
    // Renaming removes the old log Storm_A.log and clears both execution stamps.
    ASSERT_EQ(manager.renameRun(*a, "Storm Z"), 0);
    EXPECT_FALSE(fs::exists(path("Storm_A.log")));
    EXPECT_EQ(a->name(), "Storm Z");
    EXPECT_FALSE(a->basinLastExecution().isDefined());
    EXPECT_FALSE(a->precipLastExecution().isDefined());

    tal::Run *c = manager.findRun("Storm C");
    ASSERT_NE(c, nullptr);
    c->logFile();
    // Deletion matches the name without regard to case and removes Storm_C.log but not other.log;
    // a second deletion finds nothing and returns -1 with a notice.
    EXPECT_EQ(manager.deleteRun("storm c"), 0);
    EXPECT_FALSE(fs::exists(path("Storm_C.log")));
    EXPECT_TRUE(fs::exists(path("other.log")));
    EXPECT_EQ(manager.deleteRun("Storm C"), -1);
    EXPECT_TRUE(noticed("Run not found in run log, name: Storm C"));

    // UPPER matches Upper without regard to case, so Storm Z and then Storm B, the remaining runs,
    // are removed in list order, which the event string records after the rename and Storm C's
    // deletion.
    manager.deleteRunsOfBasin("UPPER");
    EXPECT_TRUE(manager.runs().empty());
    EXPECT_EQ(watcher.events, ">Storm Z-Storm C-Storm Z-Storm B");
    EXPECT_EQ(manager.isModified(), 1);
}

TEST_F(RunFileTest, ModelRenamesReachTheRuns) {
    put(path("p.run"), kRunFile);
    RunManager manager(path("p.run"));
    // Basin and met names match without regard to case; the control name none matches no run, so
    // Day stays.
    manager.renameBasinInRuns("upper", "Top");
    manager.renameMetInRuns("DESIGN", "Storm");
    manager.renameControlInRuns("none", "x");
    EXPECT_EQ(manager.runs()[0]->basinName(), "Top");
    // Storm C uses Lower, so only the Upper runs take Top.
    EXPECT_EQ(manager.runs()[2]->basinName(), "Lower");
    EXPECT_EQ(manager.runs()[2]->metName(), "Storm");
    EXPECT_EQ(manager.runs()[2]->controlName(), "Day");
    EXPECT_EQ(manager.isModified(), 1);
}

TEST_F(RunFileTest, UnreadableRunFileIsRefusedAndNotReplaced) {
    // A directory where the run file should be makes reading fail with a notice, yet runs can
    // still be added in memory.
    fs::create_directory(path("p.run"));
    RunManager manager(path("p.run"));
    EXPECT_TRUE(noticed("Run file, "));
    tal::Run run = completeRun("r");
    ASSERT_EQ(manager.validateRun(run), 0);
    // Even a forced write fails and leaves the directory in place, and the manager stays modified,
    // so the change is not counted as saved.
    EXPECT_EQ(manager.writeRunFile(path("p.run"), 1), -1);
    EXPECT_TRUE(noticed("Unable to open the run file: "));
    EXPECT_TRUE(fs::is_directory(path("p.run")));
    EXPECT_EQ(manager.isModified(), 1);
}

// Two programs of one project read the run file, each changes its own run, and each writes:
// the second writer keeps what the first wrote, and leaves out only what it removed itself.
TEST_F(RunFileTest, WritersOfOneRunFileKeepEachOthersRuns) {
    put(path("p.run"), kRunFile);
    RunManager first(path("p.run"));
    RunManager second(path("p.run"));
    // Storm C has no stamp in kRunFile, so finding this one afterwards shows that first's change
    // survived second's write.
    DateTime stamp(kGranularitySecond);
    ASSERT_EQ(stamp.setText("9 June 2026, 10:00:00"), 0);
    first.findRun("Storm C")->setBasinLastExecution(stamp);
    first.findRun("Storm C")->setLogFile("C.log");
    tal::Run added = completeRun("Storm D");
    ASSERT_EQ(first.validateRun(added), 0);
    // first is modified, so its write without force stores the new stamp, the log field and the
    // added Storm D.
    ASSERT_EQ(first.writeRunFile(path("p.run"), 0), 0);

    second.findRun("Storm A")->setDescription("second's");
    ASSERT_EQ(second.deleteRun("Storm B"), 0);
    // second read the file before first wrote; its write must keep Storm C's new stamp and log and
    // Storm D, while leaving out Storm B, which second deleted itself.
    ASSERT_EQ(second.writeRunFile(path("p.run"), 0), 0);

    RunManager after(path("p.run"));
    // Storm A, Storm C and Storm D remain, three runs in all.
    ASSERT_EQ(after.runs().size(), 3u);
    EXPECT_EQ(after.findRun("Storm A")->description(), "second's");
    EXPECT_EQ(after.findRun("Storm B"), nullptr);
    ASSERT_NE(after.findRun("Storm C"), nullptr);
    EXPECT_EQ(after.findRun("Storm C")->basinLastExecution(), stamp);
    EXPECT_EQ(after.findRun("Storm C")->logFileField(), "C.log");
    EXPECT_NE(after.findRun("Storm D"), nullptr);
}

// Processes writing one run file at once take turns: every process's last change is there.
TEST_F(RunFileTest, ConcurrentWritersLoseNoChange) {
    put(path("p.run"), kRunFile);
    // Three children each rewrite their own run's description 40 times, reading the file afresh
    // each round.
    constexpr int kRounds = 40;
    const char *const runs[] = {"Storm A", "Storm B", "Storm C"};
    std::vector<pid_t> children;
    for (const char *name : runs) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // In the child, a missing run or any failed write sets failed, which becomes the exit
        // status.
        if (pid == 0) {
            int failed = 0;
            for (int round = 0; round < kRounds; ++round) {
                RunManager manager(path("p.run"));
                tal::Run *run = manager.findRun(name);
                if (!run) {
                    failed = 1;
                    break;
                }
                run->setDescription("round " + std::to_string(round));
                failed |= manager.writeRunFile(path("p.run"), 0) != 0;
            }
            // _exit ends the child at once, so it never goes on into the rest of this test or into
            // the test runner's code in the copied process.
            _exit(failed);
        }
        children.push_back(pid);
    }
    for (pid_t child : children) {
        int status = 0;
        // Each child must exit normally with status 0.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    RunManager after(path("p.run"));
    for (const char *name : runs) {
        ASSERT_NE(after.findRun(name), nullptr) << name;
        // Each run must hold its writer's last round, round 39, so no process's write has
        // overwritten another's last change.
        EXPECT_EQ(after.findRun(name)->description(), "round " + std::to_string(kRounds - 1))
            << name;
    }
}
