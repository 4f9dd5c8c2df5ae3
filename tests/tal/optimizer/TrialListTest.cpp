// The trial file: round trip, bad blocks, refused file names, failed writes and the
// parameter-summary index of the ".optim" files.
#include "tal/core/Messages.h"
#include "tal/optimizer/TrialList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tal;

namespace {

class TrialListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in the buffer itself, so after the call the pattern
        // string holds the name of the new directory; data() gives the writable buffer it needs.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tal-trials-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/Proj.trial";
        // Messages left by an earlier test are cleared here, so the scan of messageList() at the
        // end of the summary test sees only this test's lines.
        clearMessages();
        sink_ = std::make_unique<RecordingMessageSink>();
    }
    void TearDown() override {
        // The sink goes before the directory; permissions are set back to owner_all so remove_all
        // can enter and delete the directory, and the error_code keeps either call from throwing
        // during teardown.
        sink_.reset();
        std::error_code ignored;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(dir_, ignored);
    }
    void write(const std::string &path, const std::string &text) {
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before the next TrialList reads it.
        std::ofstream(path) << text;
    }
    std::string read(const std::string &path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Matches by substring, so a test can check the leading words of a notice whatever follows
    // them.
    bool noticed(const std::string &text) const {
        for (const auto &n : sink_->notices())
            if (n.text.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Every derived name comes from the three arguments: entry("Outlet", "Opt 1", 7) gives trialId
    // "Opt 1_7", name "Outlet_Opt 1_7" and optimizerFile "Outlet_Opt 1_7.optim".
    static std::unique_ptr<TrialEntry> entry(const std::string &location, const std::string &run,
                                             int number) {
        auto e = std::make_unique<TrialEntry>();
        e->location = location;
        e->run = run;
        e->number = number;
        e->trialId = run + "_" + std::to_string(number);
        e->name = location + "_" + e->trialId;
        e->optimizerFile = e->name + ".optim";
        e->description = "first try";
        return e;
    }

    std::string dir_, path_;
    std::unique_ptr<RecordingMessageSink> sink_;
};

TEST_F(TrialListTest, EntriesRoundTripAndEntriesWithoutLocationAreDropped) {
    {
        // The inner scope ends this list before the file is read back.
        TrialList list(path_);
        EXPECT_TRUE(list.entries().empty());
        list.append(entry("Outlet", "Opt 1", 7));
        // An entry with an empty location is appended but must not come back from the file.
        auto none = entry("", "Opt 1", 8);
        list.append(std::move(none));
        ASSERT_EQ(list.writeFile(), 0);
    }
    // Only the first 64 characters are compared: the whole trial-name line and the start of the
    // optimizer-file line, which pins the block's opening order.
    EXPECT_EQ(read(path_).substr(0, 64),
              std::string("Trial Name: Outlet_Opt 1_7\n     Optimizer File: Outlet_Opt 1_7.optim\n")
                  .substr(0, 64));
    TrialList back(path_);
    ASSERT_EQ(back.entries().size(), 1u);
    const TrialEntry &e = *back.entries()[0];
    EXPECT_EQ(e.location, "Outlet");
    EXPECT_EQ(e.run, "Opt 1");
    EXPECT_EQ(e.number, 7);
    EXPECT_EQ(e.trialId, "Opt 1_7");
    EXPECT_EQ(e.description, "first try");
    EXPECT_EQ(e.optimizerFile, "Outlet_Opt 1_7.optim");
}

TEST_F(TrialListTest, UnmodifiedListWritesNothing) {
    TrialList list(path_);
    // With nothing appended the list is unmodified, so writeFile returns 0 without creating the
    // file.
    ASSERT_EQ(list.writeFile(), 0);
    EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(TrialListTest, BadBlockStopsReadingButItsTextSurvivesTheNextWrite) {
    const std::string tail = "Bogus: block\n     Key: value\nEnd:\n\n"
                             "Trial Name: Later_Opt 1_2\n     Location Name: Later\n"
                             "     Optimization Run: Opt 1\n     Trial Number: 2\nEnd:\n";
    // The first block's trial number "x" is not a number, and the "Bogus:" block that follows is
    // not a trial block.
    write(path_, "Trial Name: First_Opt 1_1\n     Location Name: First\n"
                 "     Optimization Run: Opt 1\n     Trial Number: x\nEnd:\n\n" +
                     tail);
    {
        TrialList list(path_);
        EXPECT_TRUE(noticed("Invalid trial file: " + path_));
        // Only the first block is loaded, with its number left at 0; reading stops at the bad
        // block, so "Later" is not loaded.
        ASSERT_EQ(list.entries().size(), 1u);
        EXPECT_EQ(list.entries()[0]->number, 0);
        list.append(entry("Outlet", "Opt 1", 3));
        ASSERT_EQ(list.writeFile(), 0);
    }
    const std::string text = read(path_);
    EXPECT_NE(text.find("Trial Name: Outlet_Opt 1_3"), std::string::npos);
    // The unread tail, from the bad block on, is written back unchanged after the loaded and
    // appended entries.
    EXPECT_NE(text.find(tail), std::string::npos);
}

TEST_F(TrialListTest, OptimizerFileNamesMustBeBareNames) {
    // Each refused name holds a slash or is "..". The entry is still loaded, but its optimizer
    // file is cleared and a notice is given.
    for (const std::string bad : {"../../etc/passwd", "/tmp/x.optim", "..", "sub/x.optim"}) {
        write(path_, "Trial Name: T\n     Optimizer File: " + bad +
                         "\n     Location Name: L\nEnd:\n");
        TrialList list(path_);
        ASSERT_EQ(list.entries().size(), 1u);
        EXPECT_EQ(list.entries()[0]->optimizerFile, "") << bad;
        EXPECT_TRUE(noticed("outside the optimizer directory")) << bad;
    }
    // Underscores and a dot are allowed in a bare name.
    EXPECT_TRUE(isBareFileName("Outlet_Opt_1_3.optim"));
}

TEST_F(TrialListTest, FailedWriteIsAnError) {
    // The parent folder does not exist, so opening the file fails and writeFile returns -1 with a
    // notice.
    TrialList list(dir_ + "/missing-folder/Proj.trial");
    list.append(entry("Outlet", "Opt 1", 1));
    EXPECT_EQ(list.writeFile(), -1);
    EXPECT_TRUE(noticed("Cannot open trial file:"));
    list.setModified(0);
}

TEST_F(TrialListTest, SummaryIndexCollectsResultsAcrossTrials) {
    // Only the first file has peak flows: 110 simulated against 100 observed gives a peak
    // difference of 10, while the second trial's difference stays undefined.
    const std::string optim1 = "Trial Name: Outlet_Opt 1_1\n     Trial ID: Opt 1_1\nEnd: \n\n"
                               "Optimize Location: Outlet\n     Percent Missing Flow: 0\n"
                               "     Objective Function Value: 12.5\n"
                               "     Simulated Peak Flow: 110\n      Observed Peak Flow: 100\n"
                               "     Component: Sub-1\n     Parameter: Lag\n"
                               "     Initial Value: 60\n     Optimized Value: 72.5\nEnd:\n";
    const std::string optim2 = "Trial Name: Outlet_Opt 2_1\n     Trial ID: Opt 2_1\nEnd: \n\n"
                               "Optimize Location: Outlet\n"
                               "     Component: Sub-1\n     Parameter: Lag\n"
                               "     Initial Value: 60\n     Optimized Value: 80.5\nEnd:\n";
    write(dir_ + "/Outlet_Opt 1_1.optim", optim1);
    write(dir_ + "/Outlet_Opt 2_1.optim", optim2);
    TrialList list(path_);
    list.setOptimizerDirectory(dir_);
    // Both runs map to "Basin A", and basinModels() lists that basin only once.
    list.setRunBasinLookup([](const std::string &) { return std::string("Basin A"); });
    list.append(entry("Outlet", "Opt 1", 1));
    list.append(entry("Outlet", "Opt 2", 1));
    list.setModified(0);
    EXPECT_EQ(list.locations(), (std::vector<std::string>{"Outlet"}));
    EXPECT_EQ(list.components("Outlet"), (std::vector<std::string>{"Sub-1"}));
    EXPECT_EQ(list.parameters("Outlet", "Sub-1"), (std::vector<std::string>{"Lag"}));
    const auto *results = list.trialResults("Outlet", "Sub-1", "Lag");
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->size(), 2u);
    EXPECT_EQ((*results)[0].trialId, "Opt 1_1");
    EXPECT_EQ((*results)[0].peakDifference.storedValue(), 10.0);
    EXPECT_EQ((*results)[1].peakDifference.isDefined(), 0);
    EXPECT_EQ(list.basinModels(), (std::vector<std::string>{"Basin A"}));
    PrecisionNumber mean, minimum, maximum;
    list.statistics(*list.summary("Outlet", "Sub-1", "Lag"), mean, minimum, maximum);
    // The mean of the two optimized values: (72.5 + 80.5) / 2 = 76.5.
    EXPECT_DOUBLE_EQ(mean.storedValue(), 76.5);
    EXPECT_EQ(minimum.text(), "72.5");
    EXPECT_EQ(maximum.text(), "80.5");
    // The known keys of a trial block are not reported.
    for (const auto &line : messageList())
        EXPECT_EQ(line.find("Unrecognized"), std::string::npos) << line;
}

TEST_F(TrialListTest, ResultValuesShowAsTheManagerShowsThem) {
    // The file keeps every digit of the search's value; the log shows it as the manager does.
    struct Case {
        const char *initial, *optimized, *shown;
    };
    // The optimized values are shown rounded, as "0.12", "72.5" and "0.1335", while the initial
    // values are shown as written.
    const Case cases[] = {
        {"0.3", "0.11991987520485259", "0.12"},
        {"60", "72.5413", "72.5"},
        {"0.125", "0.13349999", "0.1335"},
    };
    // The number rises with each case, so every case gets its own trial ID and its own ".optim"
    // file.
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.optimized);
        ++number;
        const std::string id = "Opt 1_" + std::to_string(number);
        write(dir_ + "/Outlet_" + id + ".optim",
              "Trial Name: Outlet_" + id + "\n     Trial ID: " + id + "\nEnd: \n\n"
              "Optimize Location: Outlet\n     Objective Function Value: 0.2749852046026319\n"
              "     Component: Sub-1\n     Parameter: Lag\n"
              "     Initial Value: " + c.initial + "\n     Optimized Value: " + c.optimized +
              "\nEnd:\n");
        // Each case uses a new list, so it indexes only its own trial.
        TrialList list(path_);
        list.setOptimizerDirectory(dir_);
        list.append(entry("Outlet", "Opt 1", number));
        list.setModified(0);
        const auto *results = list.trialResults("Outlet", "Sub-1", "Lag");
        ASSERT_NE(results, nullptr);
        ASSERT_EQ(results->size(), 1u);
        EXPECT_EQ((*results)[0].optimizedValue.text(), c.shown);
        EXPECT_EQ((*results)[0].initialValue.text(), c.initial);
        // The objective value with the manager's one decimal.
        EXPECT_EQ((*results)[0].objectiveValue.text(), "0.3");
    }
}

} // namespace
