// The program's command line: every rule, in the order in which the words are tested.
#include "tal/app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    std::vector<const char *> words; // after the program name
    const char *project;
    const char *script;
    int splash;
    int noSave;
};

TEST(CommandLineTest, Rules) {
    const Case cases[] = {
        {{}, "", "", 1, 0},
        {{"NOSPLASH"}, "", "", 0, 0},
        {{"NoSplash"}, "", "", 0, 0},
        {{"nosplash"}, "", "", 0, 0},
        // Neither equals "nosplash" nor contains "-p" or "-s": ignored.
        {{"nosplash2"}, "", "", 1, 0},
        {{"-nosplash"}, "", "", 1, 0},
        {{"NoSave"}, "", "", 1, 1},
        {{"-p/data/a.tal"}, "/data/a.tal", "", 1, 0},
        {{"-p", "/data/a.tal"}, "/data/a.tal", "", 1, 0},
        {{"-P/data/a.tal"}, "/data/a.tal", "", 1, 0},
        // The file is the word without its first two characters, wherever "-p" stood.
        {{"x-pq"}, "pq", "", 1, 0},
        {{"x-pqr"}, "pqr", "", 1, 0},
        {{"-p-s"}, "-s", "", 1, 0},
        {{"-p"}, "", "", 1, 0},
        {{"-s", "run.script"}, "", "run.script", 1, 0},
        {{"-Srun.script"}, "", "run.script", 1, 0},
        {{"-s"}, "", "", 1, 0},
        // The word after a lone "-p" is the file, whatever it looks like.
        {{"-p", "nosplash"}, "nosplash", "", 1, 0},
        {{"-s", "-p"}, "", "-p", 1, 0},
        // A later value replaces an earlier one.
        {{"-pa.tal", "-pb.tal"}, "b.tal", "", 1, 0},
        {{"-s", "one", "-stwo"}, "", "two", 1, 0},
        {{"-p", "a.tal", "-s", "b.script", "nosplash", "nosave", "other"},
         "a.tal",
         "b.script",
         0,
         1},
    };
    for (const Case &c : cases) {
        std::vector<const char *> argv{"tal"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        std::string trace;
        for (const char *w : c.words)
            trace += std::string(w) + " ";
        SCOPED_TRACE(trace);
        const tal::CommandLine line =
            tal::readCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(line.projectFile, c.project);
        EXPECT_EQ(line.scriptFile, c.script);
        EXPECT_EQ(line.splash, c.splash);
        EXPECT_EQ(line.noSave, c.noSave);
    }
}

} // namespace
