// The snapshot album and its file; saving a run's state and loading a start state.
#include "tal/basin/BasinManager.h"
#include "tal/core/KindCodes.h"
#include "tal/core/Messages.h"
#include "tal/project/BasinStates.h"
#include "tal/project/Run.h"

#include "ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <signal.h>
#include <sys/resource.h>

namespace fs = std::filesystem;
using namespace tal;

namespace {

// Builds a minute-granularity time from date and time text.
DateTime at(const char *date, const char *time) {
    return DateTime(date, time, kGranularityMinute);
}

// True if any listed message contains the text.
bool listed(const std::string &text) {
    for (const std::string &message : messageList())
        if (message.find(text) != std::string::npos)
            return true;
    return false;
}

class SnapshotAlbumTest : public ScratchFolderTest {
protected:
    SnapshotAlbumTest() : ScratchFolderTest("album_test", "basinStates") {}
};

TEST_F(SnapshotAlbumTest, AlbumFileHasOneBlockPerSnapshotAndReadsBack) {
    SnapshotAlbum album(dir.string(), "Castro Valley");
    // The blank in the project name becomes an underscore in the index file's name.
    EXPECT_EQ(album.fileName(), path("Castro_Valley.stateIndex"));
    Snapshot &spring = album.addSnapshot("Spring", at("05Jan1998", "12:00"));
    spring.setDescription("wet spring");
    spring.setRunId("Run 1");
    spring.setBasinName("Castro");
    // The snapshot has an undefined time, so its block has only the header and End lines.
    album.addSnapshot("Bare", DateTime(kGranularityMinute));
    // A second add of the same name changes nothing.
    EXPECT_EQ(&album.addSnapshot("Spring", at("06Jan1998", "12:00")), &spring);
    ASSERT_EQ(album.write(0), 0);
    // Every block ends with a blank line, and fields that are empty are left out. The date is
    // written without a leading zero.
    EXPECT_EQ(get(album.fileName()), "Snapshot: Spring\n"
                                     "     Description: wet spring\n"
                                     "     Run ID: Run 1\n"
                                     "     Snapshot Date: 5 January 1998\n"
                                     "     Snapshot Time: 12:00\n"
                                     "     Basin Name: Castro\n"
                                     "End:\n"
                                     "\n"
                                     "Snapshot: Bare\n"
                                     "End:\n"
                                     "\n");
    EXPECT_EQ(album.isModified(), 0);

    // An extra block with a State Name key and an unknown Colour key is added to the file.
    put(album.fileName(), get(album.fileName()) + "Snapshot: Third\n     State Name: x\n"
                                                  "     Colour: red\nEnd:\n");
    SnapshotAlbum again(dir.string(), "Castro Valley");
    // Unknown keys do not fail the read.
    ASSERT_EQ(again.read(), 0);
    ASSERT_EQ(again.snapshots().size(), 3u);
    Snapshot &read = *again.snapshots()[0];
    EXPECT_EQ(read.description(), "wet spring");
    EXPECT_EQ(read.runId(), "Run 1");
    EXPECT_EQ(read.basinName(), "Castro");
    EXPECT_EQ(read.time(), at("05Jan1998", "12:00"));
    // The Bare snapshot reads back with its time still undefined.
    EXPECT_EQ(again.snapshots()[1]->time().isDefined(), 0);
    EXPECT_EQ(again.isModified(), 0);
    // "statename" is accepted quietly; anything else is listed.
    EXPECT_TRUE(listed("Unrecognized snapshot album parameter:  colour:  red"));
    EXPECT_FALSE(listed("statename"));
    // Lookups by basin name and the isNewName check both ignore case.
    EXPECT_EQ(again.snapshotsOfBasin("CASTRO").size(), 1u);
    EXPECT_EQ(again.isNewName("spring"), 0);
    EXPECT_EQ(again.isNewName("Autumn"), 1);
}

TEST_F(SnapshotAlbumTest, MissingAlbumIsEmptyAndABadOneIsRefused) {
    SnapshotAlbum album(dir.string(), "P");
    // A missing album is read as empty, with no notice and no file created.
    EXPECT_EQ(album.read(), 0);
    EXPECT_TRUE(album.snapshots().empty());
    EXPECT_TRUE(sink.notices().empty());
    EXPECT_FALSE(fs::exists(album.fileName()));

    put(album.fileName(), "Snapshot: A\nEnd:\n\nBasin: B\nEnd:\n");
    // A block that is not a Snapshot fails the read.
    EXPECT_EQ(album.read(), -1);
    EXPECT_TRUE(noticed("Invalid snapshot album file: " + album.fileName()));
    // The snapshot read before the bad block is kept.
    ASSERT_EQ(album.snapshots().size(), 1u);
}

TEST_F(SnapshotAlbumTest, RemovingASnapshotDeletesItsStateFile) {
    SnapshotAlbum album(dir.string(), "P");
    Snapshot &snapshot = album.addSnapshot("Peak Flow", at("01Jan2000", "06:00"));
    // The state file name is the snapshot name with underscores for blanks, plus .state.
    EXPECT_EQ(snapshot.stateFileName(), "Peak_Flow.state");
    put(path("Peak_Flow.state"), "x");
    // Removal ignores case, deletes the state file and marks the album modified.
    EXPECT_EQ(album.removeSnapshot("PEAK flow"), 0);
    EXPECT_FALSE(fs::exists(path("Peak_Flow.state")));
    EXPECT_EQ(album.isModified(), 1);
    // The snapshot is already gone, so a second removal fails.
    EXPECT_EQ(album.removeSnapshot("Peak Flow"), -1);
}

TEST_F(SnapshotAlbumTest, CopyRenamesTheAlbumAndSkipsAnEmptyAlbum) {
    const fs::path other = root / "Elsewhere";
    fs::create_directories(other);
    SnapshotAlbum empty(dir.string(), "P");
    // An album with no snapshots copies nothing and creates no basinStates folder at the target.
    EXPECT_EQ(empty.copyFiles("Q", other.string()), 0);
    EXPECT_FALSE(fs::exists(other / "basinStates"));

    SnapshotAlbum album(dir.string(), "P");
    album.addSnapshot("S1", at("01Jan2000", "06:00"));
    album.addSnapshot("S2", at("01Jan2000", "07:00")); // its state file was never written
    put(path("S1.state"), "state one");
    ASSERT_EQ(album.write(1), 0);
    // The index is copied under the new project name with the same content. State files that exist
    // are copied, and S2, which never had one, is skipped without failing.
    EXPECT_EQ(album.copyFiles("Q", other.string()), 0);
    EXPECT_EQ(get(other / "basinStates" / "S1.state"), "state one");
    EXPECT_EQ(get(other / "basinStates" / "Q.stateIndex"), get(path("P.stateIndex")));
    EXPECT_FALSE(fs::exists(other / "basinStates" / "S2.state"));

    // A target that cannot be written stops the copy with its messages.
    fs::remove(other / "basinStates" / "S1.state");
    // A directory in place of S1.state makes that copy fail, so the whole copy returns -1.
    fs::create_directories(other / "basinStates" / "S1.state" / "in-the-way");
    EXPECT_EQ(album.copyFiles("Q", other.string()), -1);
    EXPECT_TRUE(noticed("Unable to copy project files to directory " + other.string()));

    // deleteFiles removes the album's folder entirely.
    EXPECT_EQ(album.deleteFiles(), 0);
    EXPECT_FALSE(fs::exists(dir));
}

// ---- saved states of a run ----

class BasinStatesTest : public ScratchFolderTest {
protected:
    BasinStatesTest() : ScratchFolderTest("states_test", "basinStates") {}
    void SetUp() override {
        ScratchFolderTest::SetUp();
        // The basin has a single reach R1. Its dirty flag is cleared, because whether a start
        // state is read again depends on it.
        basin = std::make_unique<BasinManager>("Castro", DefaultAttributes{});
        basin->addElement("R1", kElementReach, 0, 0, 0, 0);
        basin->setModelDirty(0);
        run.setBasinName("Castro");
        run.setSaveStateName("Spring");
        run.setSaveStateDescription("after the storm");
        // The second granularity is why the saved header shows 08:30:15.
        run.setBasinLastExecution(DateTime("06Jan1998", "08:30:15", kGranularitySecond));
        states = std::make_unique<BasinStates>(dir.string(), "Castro");
    }
    std::unique_ptr<BasinManager> basin;
    tal::Run run{"Run 1"};
    std::unique_ptr<BasinStates> states;
    BasinModelOpener noOpener;
};

TEST_F(BasinStatesTest, SavedStateHasItsHeaderAndJoinsTheAlbum) {
    // The state file holds a Snapshot header (run, snapshot time, execution time, basin model), a
    // blank line, then one line per element.
    ASSERT_EQ(states->writeSnapshot(run, *basin, at("05Jan1998", "12:00")), 0);
    EXPECT_EQ(get(path("Spring.state")), "Snapshot: Spring\n"
                                         "     Run ID: Run 1\n"
                                         "     Snapshot Time: 5 January 1998,  12:00\n"
                                         "     Execution Time: 6 January 1998,  08:30:15\n"
                                         "     Basin Model: Castro\n"
                                         "End:\n"
                                         "\n"
                                         "Reach: R1\n");
    // Saving also writes the album index, with the run's description.
    EXPECT_EQ(get(path("Castro.stateIndex")), "Snapshot: Spring\n"
                                              "     Description: after the storm\n"
                                              "     Run ID: Run 1\n"
                                              "     Snapshot Date: 5 January 1998\n"
                                              "     Snapshot Time: 12:00\n"
                                              "     Basin Name: Castro\n"
                                              "End:\n\n");
    // Saving again under the name updates the one entry.
    run.setSaveStateDescription("later");
    // Saving again under the same name replaces the one entry's description and time.
    ASSERT_EQ(states->writeSnapshot(run, *basin, at("07Jan1998", "12:00")), 0);
    SnapshotAlbum *album = states->snapshotAlbum();
    ASSERT_EQ(album->snapshots().size(), 1u);
    EXPECT_EQ(album->snapshots()[0]->description(), "later");
    EXPECT_EQ(album->snapshots()[0]->time(), at("07Jan1998", "12:00"));
    EXPECT_EQ(states->snapshotsOfBasin("castro").size(), 1u);
    EXPECT_EQ(states->isNewSnapshotName("SPRING"), 0);
}

TEST_F(BasinStatesTest, FailedSaveFailsWithAMessageAndKeepsTheOldState) {
    // A new state that cannot be written leaves no album entry behind.
    fs::create_directories(path("Spring.state") + "/in-the-way");
    EXPECT_EQ(states->writeSnapshot(run, *basin, at("05Jan1998", "12:00")), -1);
    EXPECT_TRUE(noticed("State file, " + path("Spring.state")));
    // The failed save leaves no album entry behind.
    EXPECT_TRUE(states->snapshotAlbum()->snapshots().empty());
    fs::remove_all(path("Spring.state"));

    // Re-saving a larger state into a disk that runs out keeps the complete old one.
    ASSERT_EQ(states->writeSnapshot(run, *basin, at("05Jan1998", "12:00")), 0);
    const std::string old = get(path("Spring.state"));
    // 38 more reaches make the new state larger than the old one.
    for (int i = 2; i < 40; ++i)
        basin->addElement("R" + std::to_string(i), kElementReach, 0, 0, 0, 0);
    run.setSaveStateDescription("never saved");
    // The file size limit is set to 64 bytes over the old state. SIGXFSZ is ignored, so going past
    // the limit fails the write instead of ending the process. Both are restored before any
    // assertion can return.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previous = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = old.size() + 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = states->writeSnapshot(run, *basin, at("08Jan1998", "12:00"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(noticed("Error during write to snapshot file: " + path("Spring.state")));
    // The old state survives in full, and the album entry keeps its earlier description and time.
    EXPECT_EQ(get(path("Spring.state")), old);
    ASSERT_EQ(states->snapshotAlbum()->snapshots().size(), 1u);
    EXPECT_EQ(states->snapshotAlbum()->snapshots()[0]->description(), "after the storm");
    EXPECT_EQ(states->snapshotAlbum()->snapshots()[0]->time(), at("05Jan1998", "12:00"));
}

TEST_F(BasinStatesTest, StartStateThatDoesNotExistFailsAndAddsNoEntry) {
    run.setStartStateName("Nowhere");
    run.setStartStateDate("05Jan1998");
    run.setStartStateTime("12:00");
    // The failure message gives the requested time. No entry or index file is created, and no
    // state counts as loaded.
    EXPECT_EQ(states->loadStartState(run, basin.get(), noOpener), -1);
    EXPECT_TRUE(listed("Basin state file does not exist for State: Nowhere at time "
                       "5 January 1998,  12:00"));
    EXPECT_TRUE(states->snapshotAlbum()->snapshots().empty());
    EXPECT_FALSE(fs::exists(path("Castro.stateIndex")));
    EXPECT_EQ(states->loadedStateName(), "");
}

TEST_F(BasinStatesTest, StartStateOfAnotherBasinModelIsRefusedNamingBoth) {
    ASSERT_EQ(states->writeSnapshot(run, *basin, at("05Jan1998", "12:00")), 0);
    BasinManager other("Other", DefaultAttributes{});
    run.setStartStateName("Spring");
    // A state saved from Castro is refused for the model Other.
    EXPECT_EQ(states->loadStartState(run, &other, noOpener), -1);
    EXPECT_TRUE(listed("Cannot use saved state from basin model Castro for basin model Other"));

    // A file that starts with a Basin block instead of a Snapshot header is invalid.
    put(path("Broken.state"), "Basin: Castro\nEnd:\n");
    run.setStartStateName("Broken");
    EXPECT_EQ(states->loadStartState(run, basin.get(), noOpener), -1);
    EXPECT_TRUE(listed("Invalid state file: " + path("Broken.state")));
}

TEST_F(BasinStatesTest, WithoutACurrentBasinTheStatesBasinModelIsOpened) {
    ASSERT_EQ(states->writeSnapshot(run, *basin, at("05Jan1998", "12:00")), 0);
    run.setStartStateName("Spring");
    std::string asked;
    // With no basin passed in, the opener is asked for the basin model named in the state.
    // Returning nullptr fails the load.
    BasinModelOpener opener = [&](const std::string &name) -> BasinManager * {
        asked = name;
        return nullptr;
    };
    EXPECT_EQ(states->loadStartState(run, nullptr, opener), -1);
    EXPECT_EQ(asked, "Castro");
    opener = [&](const std::string &name) -> BasinManager * { return basin.get(); };
    EXPECT_EQ(states->loadStartState(run, nullptr, opener), 0);
    EXPECT_EQ(states->loadedStateName(), "Spring");
}

TEST_F(BasinStatesTest, StartStateIsReadAgainOnlyWhenTheBasinModelChanged) {
    ASSERT_EQ(states->writeSnapshot(run, *basin, at("05Jan1998", "12:00")), 0);
    run.setStartStateName("Spring");
    ASSERT_EQ(states->loadStartState(run, basin.get(), noOpener), 0);
    EXPECT_EQ(states->loadedStateName(), "Spring");

    // The state is in the basin model already: the file is not read again.
    put(path("Spring.state"), "not a state\n");
    EXPECT_EQ(states->loadStartState(run, basin.get(), noOpener), 0);

    // An edited model reads it again (and here finds the file spoiled).
    basin->setModelDirty(1);
    EXPECT_EQ(states->loadStartState(run, basin.get(), noOpener), -1);
    EXPECT_EQ(states->loadedStateName(), "");

    // So does a model that was closed and opened again.
    basin->setModelDirty(0);
    ASSERT_EQ(states->writeSnapshot(run, *basin, at("05Jan1998", "12:00")), 0);
    ASSERT_EQ(states->loadStartState(run, basin.get(), noOpener), 0);
    put(path("Spring.state"), "not a state\n");
    // A new model object with the same name and a clean flag still reads the state again and fails
    // on the spoiled file.
    basin = std::make_unique<BasinManager>("Castro", DefaultAttributes{});
    basin->setModelDirty(0);
    EXPECT_EQ(states->loadStartState(run, basin.get(), noOpener), -1);
}

} // namespace
