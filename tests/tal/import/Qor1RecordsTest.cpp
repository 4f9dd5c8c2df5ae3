// The import's frame: the temporary copy, the input path, the job block, the IT and IN records,
// the report of records nobody used and the class-wide defaults an import changes.
#include "ImportTestSupport.h"

#include "tal/basin/Subbasin.h"
#include "tal/core/QorDataManager.h"

#include <fstream>

using namespace tal;

namespace {

// Adds nothing to ImportTest. The tests rely on its basin_, met_, control_ and gages_ models, its
// project directory dir_ and its deck and message helpers.
class Qor1RecordsTest : public ImportTest {};

// This is the smallest deck the importer accepts. It has an IT job record, one station block named
// SUB1 carrying BA and UC records, and a closing ZZ.
const std::vector<std::string> kOneSubbasin = {
    card("IT", {"60", "01JAN00", "0000", "25"}),
    text("KK", "  SUB1"),
    card("BA", {"2.5"}),
    card("UC", {"2", "3"}),
    "ZZ",
};

// The importer's temporary copy must not reuse a fixed name that a user file may already hold. It
// must also be removed after a success and after each kind of failure.
TEST_F(Qor1RecordsTest, TheCopyHasAUniqueNameAndGoesOnEveryWayOut) {
    // A file of the user under the name a temporary copy once had is never touched.
    writeText(dir_ + "/TALtemp.tmp", "user data\n");
    Qor1Importer importer(basin_.get(), met_.get(), control_.get(), gages_.get());
    importer.setProjectDirectory(dir_);
    // A return of 0 means the import succeeded. Each failure below returns its own code.
    ASSERT_EQ(importer.import(writeDeck(kOneSubbasin)), 0);
    EXPECT_NE(importer.temporaryPath(), dir_ + "/TALtemp.tmp");
    // rfind with position 0 checks for a prefix only, so the copy sits directly inside the project
    // directory.
    EXPECT_EQ(importer.temporaryPath().rfind(dir_ + "/", 0), 0u);
    EXPECT_EQ(readText(dir_ + "/TALtemp.tmp"), "user data\n");
    // Only the user's file is left afterwards, so the copy made for this import was deleted.
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{"TALtemp.tmp"});

    // The copy fails (empty input), the file is no card-image file (no station block).
    writeText(dir_ + "/empty.dat", "");
    // An empty input fails during the copy with kCopyNoEnd, and the path is reported exactly once.
    EXPECT_EQ(importer.import(dir_ + "/empty.dat"), hydro::kCopyNoEnd);
    EXPECT_EQ(listedCount("Unable to access QOR-1 file: " + dir_ + "/empty.dat"), 1);
    // An IT record with no KK station block makes the file count as not QOR-1.
    EXPECT_EQ(importer.import(writeDeck({card("IT", {"45"}), "ZZ"}, "jobs.dat")),
              Qor1Importer::kNotQor1File);
    EXPECT_EQ(listedCount("File is not an QOR-1 file: " + dir_ + "/jobs.dat"), 1);
    // A file that does not exist fails with kCopyNoInput, which is a different code from the empty
    // file's.
    EXPECT_EQ(importer.import(dir_ + "/missing.dat"), hydro::kCopyNoInput);
    // None of the three failures left a temporary file behind, and none of them changed the user's
    // file.
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{"TALtemp.tmp"});
    EXPECT_EQ(readText(dir_ + "/TALtemp.tmp"), "user data\n");
}

// The ID and IT records come before the missing stations. They must have no effect, so the
// interval stays 0 and the description stays empty.
TEST_F(Qor1RecordsTest, AFileWithoutStationsIsRefusedBeforeItsJobRecordsApply) {
    EXPECT_EQ(importDeck({text("ID", "  TITLE"), card("IT", {"45"}), "ZZ"}),
              Qor1Importer::kNotQor1File);
    EXPECT_EQ(control_->timeInterval(), 0);
    EXPECT_EQ(basin_->description(), "");
}

TEST_F(Qor1RecordsTest, RelativePathsLieInTheProjectAbsoluteOnesStayAsTheyAre) {
    // A trailing slash on the project directory does not produce a double slash, as the second
    // case shows.
    EXPECT_EQ(resolveImportPath("/p/proj", "deck.dat"), "/p/proj/deck.dat");
    EXPECT_EQ(resolveImportPath("/p/proj/", "in/deck.dat"), "/p/proj/in/deck.dat");
    EXPECT_EQ(resolveImportPath("/p/proj", "/elsewhere/deck.dat"), "/elsewhere/deck.dat");
    // An empty project directory leaves the relative name unchanged.
    EXPECT_EQ(resolveImportPath("", "deck.dat"), "deck.dat");

    // The deck is written into dir_, and only its bare name is passed to import().
    writeDeck(kOneSubbasin, "relative.dat");
    Qor1Importer importer(basin_.get(), met_.get(), control_.get(), gages_.get());
    importer.setProjectDirectory(dir_);
    EXPECT_EQ(importer.import("relative.dat"), 0);
    EXPECT_NE(basin_->getElement("SUB1"), nullptr);
    // An absolute path given by the file chooser is not joined to the project directory.
    DefaultAttributes defaults;
    // A fresh basin is used so that the second SUB1 does not collide with the one imported just
    // before.
    BasinManager other("Other", defaults);
    Qor1Importer again(&other, met_.get(), control_.get(), gages_.get());
    again.setProjectDirectory(dir_);
    EXPECT_EQ(again.import(dir_ + "/relative.dat"), 0);
    EXPECT_NE(other.getElement("SUB1"), nullptr);
}

// Each IT interval field is lowered to the next supported interval, and a warning is given
// whenever the value changes. For example, 45 becomes 30, 8 becomes 6 and 2000 is capped at 1440.
// Zero or an empty field becomes 1 and gets a different warning.
TEST_F(Qor1RecordsTest, TheItIntervalMovesDownToASupportedOne) {
    struct Case {
        const char *field;
        int interval;
        const char *warning;
    };
    const Case cases[] = {
        {"8", 6, "Unsupported interval on IT record, time interval set to 6 minutes"},
        {"2000", 1440, "Unsupported interval on IT record, time interval set to 1440 minutes"},
        {"45", 30, "Unsupported interval on IT record, time interval set to 30 minutes"},
        {"0", 1, "Invalid interval on IT record, time interval set to 1 minute"},
        {"", 1, "Invalid interval on IT record, time interval set to 1 minute"},
        {"15", 15, nullptr},
    };
    // Each case gets new control and basin models and a cleared message list. This keeps the
    // interval and the counts from leaking between cases.
    for (const Case &c : cases) {
        clearMessages();
        ControlManager control("C");
        DefaultAttributes defaults;
        BasinManager basin("B", defaults);
        Qor1Importer importer(&basin, met_.get(), &control, gages_.get());
        importer.setProjectDirectory(dir_);
        // The KK block is required; without a station the deck would be refused before the IT
        // record applied.
        ASSERT_EQ(importer.import(writeDeck({card("IT", {c.field}), text("KK", "  A"), "ZZ"})), 0);
        EXPECT_EQ(control.timeInterval(), c.interval) << c.field;
        if (c.warning)
            EXPECT_EQ(listedCount(c.warning), 1) << c.field;
        else
            EXPECT_EQ(warningCount(), 0) << c.field;
    }
    EXPECT_TRUE(isSupportedInterval(720));
    EXPECT_FALSE(isSupportedInterval(7));
    // Under 239 minutes, the largest supported interval this gives is 180.
    EXPECT_EQ(supportedIntervalBelow(239), 180);
}

TEST_F(Qor1RecordsTest, TheItWindowAndTheTitle) {
    // Both ID lines are joined with one space into the description of the basin, met and control
    // models.
    ASSERT_EQ(importDeck({text("ID", "  FIRST LINE"), text("ID", "  SECOND"),
                          card("IT", {"15", "05MAR99", "1200", "25"}), text("KK", "  A"),
                          "ZZ"}),
              0);
    // Only the date text of the start is compared. The IT fields 05MAR99 and 1200 are read as 5
    // March 1999 at 12:00.
    EXPECT_EQ(control_->start().dateText(1), DateTime("05MAR1999", "1200", kGranularityMinute)
                                                   .dateText(1));
    // 25 ordinates of 15 minutes end 360 minutes after the start.
    EXPECT_EQ((control_->end() - control_->start()).units(), 360);
    EXPECT_EQ(basin_->description(), "FIRST LINE SECOND");
    EXPECT_EQ(met_->description(), "FIRST LINE SECOND");
    EXPECT_EQ(control_->description(), "FIRST LINE SECOND");

    // This control model gets an IT record with only an interval and no date.
    ControlManager undated("U");
    Qor1Importer importer(basin_.get(), met_.get(), &undated, gages_.get());
    importer.setProjectDirectory(dir_);
    ASSERT_EQ(importer.import(writeDeck({card("IT", {"60"}), text("KK", "  B"), "ZZ"}, "u.dat")),
              0);
    // With no date on the IT record, the start comes out as 01JAN3000 0100.
    EXPECT_EQ(undated.start(), DateTime("01JAN3000", "0100", kGranularityMinute));
}

TEST_F(Qor1RecordsTest, UnusedRecordsAreReportedWithTheirNumbers) {
    // JR is a record the importer knows but does not support, while XY is unknown to it. The two
    // are reported with different messages.
    ASSERT_EQ(importDeck({card("IT", {"60", "01JAN00", "0000", "5"}), card("JR", {"1"}),
                          text("KK", "  A"), card("XY", {"1", "2"}), card("UC", {"1", "2"}),
                          "ZZ"}),
              0);
    EXPECT_EQ(listedCount("Unsupported record identifier: JR"), 1);
    // Only one line is reported as unrecognized, so the UC after XY is taken as belonging to
    // station A.
    EXPECT_EQ(listedCount("Unrecognized record on line"), 1);
    EXPECT_EQ(listedCount("Unrecognized record on line 4\n     Line: XY       1       2"), 1);
}

// An import changes two class-wide defaults and must put them back afterwards. These are the
// default pathname, which the ZW record replaces, and the basin's default attributes.
TEST_F(Qor1RecordsTest, DefaultsChangedForTheImportAreRestored) {
    // This sets parts A and F of the default pathname that new records take.
    QorDataManager::setDefaultPathname("A=KEEP F=MINE");
    DefaultAttributes modClark;
    // The basin's default transform code is set to 306.
    modClark.transformCode = 306;
    basin_->setDefaultAttributes(modClark);
    ASSERT_EQ(importDeck({card("IT", {"60"}), text("ZW", "  A=OTHER F=THEIRS"),
                          text("KK", "  SUB1"), card("UC", {"1", "2"}), "ZZ"}),
              0);
    // The subbasin is a plain one, and the default is Modified Clark again.
    ASSERT_NE(basin_->getElement("SUB1"), nullptr);
    EXPECT_EQ(basin_->getElement("SUB1")->kind(), kElementSubbasin);
    // The basin's default transform code is back to 306 after the import.
    EXPECT_EQ(basin_->defaults().transformCode, 306);
    // A record made after the import takes the class-wide default pathname. Its parts A and F show
    // whether the ZW values were undone.
    TimeSeriesRecord record;
    record.setPartB("X");
    record.setPartC("FLOW");
    // Part A comes first in the pathname, so the first six characters hold it between slashes.
    EXPECT_EQ(record.pathname().substr(0, 6), "/KEEP/");
    EXPECT_NE(record.pathname().find("/MINE/"), std::string::npos);

    // Also when the import fails after the copy.
    EXPECT_EQ(importDeck({text("ZW", "  A=OTHER"), "ZZ"}), Qor1Importer::kNotQor1File);
    // The failing deck's ZW record had replaced part A. Finding KEEP again shows the restore also
    // runs on this path.
    EXPECT_EQ(record.pathname().substr(0, 6), "/KEEP/");
}

// Each IN record falls back to the IT settings in its own way.
TEST_F(Qor1RecordsTest, TheInRecordFallsBackToTheControl) {
    ASSERT_EQ(importDeck({card("IT", {"60", "01JAN00", "0000", "5"}), card("PG", {"G1"}),
                          card("IN", {"7", "01JAN00", "0000"}), card("PI", {"1", "2"}),
                          card("IN", {"0"}), text("KK", "  A"), "ZZ"}),
              0);
    // An unsupported IN interval of 7 is replaced by the IT interval of 60.
    EXPECT_EQ(listedCount("Unsupported interval on IN record, interval on IT record used; 60"), 1);
    // An IN interval of 0 is invalid. Both the interval and the start time are then taken from the
    // IT record.
    EXPECT_EQ(listedCount("Invalid interval or time on IN record, interval and time on IT record "
                          "used.\n     Time interval: 60; start time: "),
              1);
}

} // namespace
