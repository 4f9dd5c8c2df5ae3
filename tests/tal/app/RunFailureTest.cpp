// Runs of the example project that fail say so: one damaged file per case, the program's exit
// status, its message, the run log and the results of the earlier compute left as they were;
// a project moved as a folder; two programs computing two runs of one project.
#include "TalProgramSupport.h"

#include <map>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using talprogram::readText;
namespace fs = std::filesystem;

// Opens in binary mode so the bytes of an edit, NUL and 0xff among them, reach the file unchanged;
// any earlier contents of the file are replaced.
void writeText(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The lines of a text that begin with the given words, in order.
std::string linesStartingWith(const std::string &text, const std::string &start) {
    // Keeps each line that holds the words anywhere, indented lines such as "     Basin Last
    // Execution Date: ..." included, each ending in "\n" and in file order; the result is empty
    // when no line matches.
    std::istringstream in(text);
    std::string line, found;
    while (std::getline(in, line))
        if (line.find(start) != std::string::npos)
            found += line + "\n";
    return found;
}

// Each test starts from the example as computed once in SetUp; the copy kept under root_/computed
// is what restore() puts back before each case.
class RunFailureTest : public talprogram::TalProgramFixture {
protected:
    // The example, computed once as a user would have it before damaging a file.
    void SetUp() override {
        // The base SetUp makes root_ and sets home_, which copyExample and run use, so it has to
        // come first.
        TalProgramFixture::SetUp();
        copyExample();
        // The earlier compute whose results the failing runs must leave alone; an ASSERT failure
        // here ends SetUp and the test does not run.
        ASSERT_EQ(run({"nosplash", "-s", home_ + "/compute_storm.script"}), 0) << output_;
        // The snapshot is taken after the compute, so restore() brings back the summary and
        // execution stamps as well as the inputs.
        fs::copy(home_, root_ + "/computed", fs::copy_options::recursive);
        summary_ = readText(project("Storm_Run.sum"));
        ASSERT_NE(summary_.find("Outlet"), std::string::npos) << summary_;
        // The run file's execution stamps after the good compute; a failed run must leave these
        // exact lines.
        stamps_ = linesStartingWith(readText(project("CedarCreek.run")), "Basin Last Execution");
        ASSERT_FALSE(stamps_.empty());
    }

    // Paths inside the example's project folder, e.g. project("Storm_Run.log") is home_ +
    // "/CedarCreek/Storm_Run.log".
    std::string project(const std::string &name) const { return home_ + "/CedarCreek/" + name; }

    // The projects home as it was after the first compute.
    void restore() {
        // The old home is removed first: a recursive fs::copy without overwrite_existing fails on
        // files that are already there, and removing it also drops anything the previous case's
        // run created.
        fs::remove_all(home_);
        fs::copy(root_ + "/computed", home_, fs::copy_options::recursive);
    }

    std::string summary_, stamps_;
};

// One textual change: the first occurrence of from in the file is replaced by to.
struct Edit {
    const char *file; // in the project folder
    std::string from, to;
};

struct RunFailureCase {
    const char *what;
    std::vector<Edit> edits;
    int status;
    std::string message;       // in the program's output
    // When true, the run log must say "Aborted Run: Storm Run" and must not say the run ended; the
    // date cases fail before any run begins and leave this false.
    bool aborted;              // the compute failed: the log says so and nothing is replaced
    // When set, these lines run after the project is opened, in place of the example's compute
    // script.
    const char *script = nullptr; // instead of computing the example run
};

const std::string kBasin = "CedarCreek.basin";

TEST_F(RunFailureTest, DamagedFilesFailTheRunAndKeepTheEarlierResults) {
    // A 100-character element name, long enough for the basin file to be refused.
    const std::string longName(100, 'X');
    // Each case's script opens the project from the current folder, which the program sets to the
    // projects home.
    const std::string openAndSave = "import os\n"
                                    "OpenProject('CedarCreek', os.path.join(os.getcwd(), "
                                    "'CedarCreek'))\n";
    const RunFailureCase cases[] = {
        {"duplicate element name",
         {{kBasin.c_str(), "Subbasin: Mill Run", "Subbasin: Pine Fork"}},
         1,
         "Basin model Cedar Creek cannot be computed: Element Pine Fork could not be made from "
         "the basin file",
         true},
        {"name too long",
         {{kBasin.c_str(), "Subbasin: Lake Shore", "Subbasin: " + longName}},
         1,
         "cannot be computed: Element " + longName,
         true},
        {"name holding a NUL",
         {{kBasin.c_str(), "Subbasin: Lake Shore", std::string("Subbasin: Lake\0Shore", 20)}},
         1,
         "Element name cannot hold a control character or a byte that is not UTF-8 text",
         true},
        {"name that is not UTF-8",
         {{kBasin.c_str(), "Subbasin: Lake Shore", "Subbasin: Lake\xffShore"}},
         1,
         "Element name cannot hold a control character or a byte that is not UTF-8 text",
         true},
        {"link to an unknown element",
         {{kBasin.c_str(), "Downstream: Cedar Reach", "Downstream: Nowhere"}},
         1,
         "Basin model Cedar Creek cannot be computed: Invalid link between components Nowhere "
         "and Upper Cedar",
         true},
        {"element linked to itself",
         {{kBasin.c_str(), "Canvas Y: 160.000\n     Downstream: Forks Junction",
           "Canvas Y: 160.000\n     Downstream: Cedar Reach"}},
         1,
         "cannot be computed: Invalid link between components Cedar Reach and Cedar Reach",
         true},
        {"links closing a cycle",
         {{kBasin.c_str(), "Downstream: Outlet", "Downstream: Forks Junction"}},
         1,
         "cannot be computed: Invalid link between components Forks Junction and Cedar Lake",
         true},
        {"diversion to itself",
         {{kBasin.c_str(), "Junction: Forks Junction",
           "Diversion: Canal\n     Divert To: Canal\nEnd:\n\nJunction: Forks Junction"}},
         1,
         "Cannot create diversion link; Canal is upstream of diversion Canal",
         true},
        {"element that cannot be computed",
         {{kBasin.c_str(), "Muskingum X: 0.2", "Muskingum X: 0.9"}},
         1,
         "Invalid Muskingum x for reach Cedar Reach",
         true},
        {"day that is not in its month",
         {{"Storm_Day.control", "Start Date: 1 June 2026", "Start Date: 31 February 2026"}},
         1,
         "start date is not a valid date: 31 February 2026",
         false},
        {"unreadable date",
         {{"Storm_Day.control", "End Date: 3 June 2026", "End Date: someday"}},
         1,
         "end date is not a valid date: someday",
         false},
        {"time without its date",
         {{"Storm_Day.control", "     Start Date: 1 June 2026\n", ""}},
         1,
         "Control specifications Storm Day have no start date",
         false},
        {"subbasin without precipitation",
         {{"100-Year_Storm.met", "Precipitation Method: SCS Storm",
           "Precipitation Method: Specified Average"},
          {"100-Year_Storm.met", "Subbasin: Mill Run\nEnd:\n", ""}},
         1,
         "ERROR:  Subbasin in basin model missing from meteorologic model: Mill Run",
         true},
        {"save as without a basin model",
         {},
         1,
         "Cannot save basin model as Copy: no basin model is open",
         false,
         "SaveBasinModelAs('Copy')\n"},
        {"save as without a name",
         {},
         1,
         "Cannot save basin model: the new name is empty",
         false,
         "OpenBasinModel('Cedar Creek')\nSaveBasinModelAs('')\n"},
    };
    // Every case starts from the restored snapshot, so the edits of one case never carry into the
    // next.
    for (const RunFailureCase &c : cases) {
        SCOPED_TRACE(c.what);
        restore();
        for (const Edit &edit : c.edits) {
            const std::string path = project(edit.file);
            std::string text = readText(path);
            // Only the first occurrence is changed; if the example no longer holds the text, the
            // ASSERT ends the whole test rather than computing an unedited project.
            const std::size_t at = text.find(edit.from);
            ASSERT_NE(at, std::string::npos) << edit.from;
            text.replace(at, edit.from.size(), edit.to);
            writeText(path, text);
        }
        // Custom scripts get TALExit(0) appended, so status 1 can come only from a command that
        // failed before it.
        const std::string script =
            c.script ? writeScript("case.script", openAndSave + c.script + "TALExit(0)\n")
                     : home_ + "/compute_storm.script";
        EXPECT_EQ(run({"-s", script}), c.status) << output_;
        // Only part of the message is matched, e.g. the long-name case checks just "cannot be
        // computed: Element " followed by the name.
        EXPECT_NE(output_.find(c.message), std::string::npos) << output_;
        const std::string log = readText(project("Storm_Run.log"));
        if (c.aborted) {
            EXPECT_NE(log.find("Aborted Run: Storm Run"), std::string::npos) << log;
            EXPECT_EQ(log.find("End execution of run: "), std::string::npos) << log;
        }
        // A failed run must not touch the earlier results: the summary must match byte for byte,
        // and the execution-stamp lines must match exactly.
        if (c.status != 0) {
            EXPECT_EQ(readText(project("Storm_Run.sum")), summary_);
            EXPECT_EQ(linesStartingWith(readText(project("CedarCreek.run")),
                                        "Basin Last Execution"),
                      stamps_);
        }
    }
}

// With the default SCS Storm method, a subbasin missing from the meteorologic model gives only a
// warning and the run completes; the "subbasin without precipitation" case above switches the
// method and the same gap aborts it.
TEST_F(RunFailureTest, DesignStormNamesTheSubbasinItWasNotGiven) {
    const std::string met = project("100-Year_Storm.met");
    std::string text = readText(met);
    // 24 is the length of "Subbasin: Mill Run\nEnd:\n": 18 characters of the header, its newline,
    // "End:" and the final newline.
    text.erase(text.find("Subbasin: Mill Run\nEnd:\n"), 24);
    writeText(met, text);
    ASSERT_EQ(run({"-s", home_ + "/compute_storm.script"}), 0) << output_;
    const std::string log = readText(project("Storm_Run.log"));
    EXPECT_NE(log.find("WARNING:  Subbasin in basin model missing from meteorologic model: "
                       "Mill Run"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("End execution of run: Storm Run"), std::string::npos) << log;
}

TEST_F(RunFailureTest, ProjectSavedByAScriptCanBeMovedAsAFolder) {
    const std::string save = writeScript(
        "save.script", "import os\n"
                       "OpenProject('CedarCreek', os.path.join(os.getcwd(), 'CedarCreek'))\n"
                       "OpenBasinModel('Cedar Creek')\n"
                       "SaveBasinModelAs('Cedar Copy')\n"
                       "TALExit(0)\n");
    ASSERT_EQ(run({"-s", save}), 0) << output_;
    // Both the project file and the saved copy name the storage file by its bare name, so it is
    // found relative to the project folder wherever the folder is moved.
    EXPECT_NE(readText(project("CedarCreek.tal")).find("Default KST File Name: CedarCreek.kst\n"),
              std::string::npos);
    const std::string copy = readText(project("Cedar_Copy.basin"));
    EXPECT_NE(copy.find("Default KST File Name: CedarCreek.kst\n"), std::string::npos) << copy;

    // The project folder is renamed but the project keeps its name, so the script below opens
    // CedarCreek from Moved.
    fs::rename(home_ + "/CedarCreek", home_ + "/Moved");
    const std::string compute = writeScript(
        "moved.script", "import os\n"
                        "OpenProject('CedarCreek', os.path.join(os.getcwd(), 'Moved'))\n"
                        "Compute('Storm Run')\n"
                        "TALExit(0)\n");
    EXPECT_EQ(run({"-s", compute}), 0) << output_;
    // The storage-file warning must not appear: the moved project still finds its own storage
    // file.
    EXPECT_EQ(output_.find("Storage file must be"), std::string::npos) << output_;
    EXPECT_NE(readText(home_ + "/Moved/Storm_Run.log").find("End execution of run: Storm Run"),
              std::string::npos);
}

// The block of a model file that the given header line opens, to its "End:".
std::string blockOf(const std::string &text, const std::string &header) {
    // The header is matched with its newline, so "Run: Storm Run" does not match a longer name
    // that begins with it; a missing header gives an empty block.
    const std::size_t at = text.find(header + "\n");
    if (at == std::string::npos)
        return {};
    // The block runs from the header up to the next "End:", or to the end of the text when no
    // "End:" follows.
    return text.substr(at, text.find("End:", at) - at);
}

// Both programs have read the run file before either computes: each tells the test it has
// opened the project, then computes when the test lets it, the first program to its end (it
// writes the run file as it ends) before the second begins.
TEST_F(RunFailureTest, TwoProgramsComputingTwoRunsKeepBothRuns) {
    // The run file holds both runs, Storm Run and Second Run, before either program starts.
    const std::string runs = project("CedarCreek.run");
    // Neither run computed yet, so that each run's execution lines come from its program.
    writeText(runs, readText(std::string(EXAMPLES_DIR) + "/CedarCreek/CedarCreek.run") +
                        "Run: Second Run\n     Basin: Cedar Creek\n"
                        "     Precip: 100-Year Storm\n     Control: Storm Day\nEnd:\n\n");
    // The test holds every pipe open both ways, so that no program waits to open one.
    std::map<std::string, int> pipes;
    // Opened O_RDWR, each FIFO has both ends held by the test, so its open does not block and the
    // programs' own opens find a partner; O_CLOEXEC keeps these descriptors out of the started
    // programs.
    for (const char *name : {"ready", "first", "second"}) {
        const std::string path = root_ + "/" + name;
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        pipes[name] = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(pipes[name], 0);
    }
    // Each program opens the project, which reads the run file, writes its name into the ready
    // pipe, then blocks reading one byte from its own pipe until the test sends one.
    auto script = [&](const std::string &name, const std::string &runName) {
        return writeScript(name + ".script",
                           "import os\n"
                           "OpenProject('CedarCreek', os.path.join(os.getcwd(), 'CedarCreek'))\n"
                           "open('" + root_ + "/ready', 'w').write('" + name + "')\n"
                           "open('" + root_ + "/" + name + "').read(1)\n"
                           "Compute('" + runName + "')\n"
                           "TALExit(0)\n");
    };
    std::map<std::string, pid_t> programs;
    // Each program writes its output to a file of its own, so a failure can show the output of the
    // right program.
    programs["first"] = start({"-s", script("first", "Storm Run")}, true, "first.txt");
    programs["second"] = start({"-s", script("second", "Second Run")}, true, "second.txt");
    // Both have read the run file: their names have come down the ready pipe.
    std::string ready;
    // Only the byte count is checked, since the names may arrive as "firstsecond" or "secondfirst"
    // (11 bytes either way); a 120000 ms poll timeout or a failed read ends the wait.
    while (ready.size() < std::string("firstsecond").size()) {
        pollfd wait{pipes["ready"], POLLIN, 0};
        if (poll(&wait, 1, 120000) != 1)
            break;
        char bytes[16];
        const ssize_t n = ::read(pipes["ready"], bytes, sizeof bytes);
        if (n <= 0)
            break;
        ready.append(bytes, static_cast<std::size_t>(n));
    }
    const bool bothReady = ready.size() == std::string("firstsecond").size();
    EXPECT_TRUE(bothReady) << ready;
    // First is released and waited for before second is released, so the first program has written
    // the run file before the second computes; when not both were ready, each is killed so finish
    // cannot hang, and finish then returns -1.
    for (const char *name : {"first", "second"}) {
        if (bothReady) {
            EXPECT_EQ(::write(pipes[name], "g", 1), 1);
        } else {
            kill(programs[name], SIGKILL);
        }
        EXPECT_EQ(finish(programs[name]), 0) << readText(root_ + "/" + name + ".txt");
    }
    for (const auto &pipe : pipes)
        ::close(pipe.second);
    const std::string text = readText(runs);
    // Second read the run file before first computed, so its rewrite must keep first's execution
    // date as well as adding its own.
    for (const char *run : {"Run: Storm Run", "Run: Second Run"})
        EXPECT_NE(blockOf(text, run).find("Basin Last Execution Date"), std::string::npos)
            << run << "\n" << text;
    EXPECT_NE(readText(project("Second_Run.log")).find("End execution of run: Second Run"),
              std::string::npos);
    EXPECT_NE(readText(project("Storm_Run.log")).find("End execution of run: Storm Run"),
              std::string::npos);
}

} // namespace
