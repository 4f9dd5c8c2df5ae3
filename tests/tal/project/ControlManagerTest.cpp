/*
 * Tests the control specifications of a run: the memory a time window's series would take, the
 * checks that a window holds whole intervals, the notifications observers receive when the window
 * changes, and the writing and reading of control files. The fixture gives each file test its own
 * folder under the system temporary directory and clears the message list first, so message checks
 * see only that test's messages. The window helper builds a one-day window on 5 March 2001 from
 * two times and an interval in minutes.
 */
#include "tal/core/Messages.h"
#include "tal/project/ControlManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tal;

namespace {

class ControlFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the process id and the test's name, so concurrent test processes
        // and different tests in one process work in different folders.
        dir = fs::temp_directory_path() /
              ("control_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        clearMessages();
    }
    void TearDown() override {
        // Owner permissions on the folder are added back before removal so remove_all can enter
        // it, whatever a test did to its mode.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    std::string path(const std::string &name) const { return (dir / name).string(); }
    void put(const std::string &name, const std::string &text) const {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before anything reads it.
        std::ofstream(path(name)) << text;
    }
    std::string get(const std::string &name) const {
        std::ifstream in(path(name));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
    RecordingMessageSink sink;
};

ControlManager window(const char *start, const char *end, int interval) {
    ControlManager control("c");
    control.setStartDate("5 March 2001");
    control.setStartTime(start);
    control.setEndDate("5 March 2001");
    control.setEndTime(end);
    control.setTimeInterval(interval);
    return control;
}

// Only the newest message is searched, and an empty list gives false.
bool lastMessageHas(const std::string &text) {
    return !messageList().empty() && messageList().back().find(text) != std::string::npos;
}

} // namespace

// What a window's series take: 2000 is a leap year, so a year of minutes is 366 x 1440 + 1 =
// 527,041 steps, and four series of doubles over it 16,865,312 bytes, just over 16 MB.
TEST(ControlManager, TheMemoryOfAWindow) {
    ControlManager year("year");
    year.setStartDate("1 January 2000");
    year.setStartTime("00:00");
    year.setEndDate("1 January 2001");
    year.setEndTime("00:00");
    year.setTimeInterval(1);
    ControlManager::WindowMemory m = year.memoryFor(4);
    EXPECT_EQ(m.steps, 527041);
    EXPECT_EQ(static_cast<long long>(m.needed), 16865312LL);
    // A 16 MB ceiling is 16,777,216 bytes, 88,096 short of the 16,865,312 needed, so the window
    // does not fit and what is available equals the ceiling.
    setMemoryCeiling(16LL << 20);
    EXPECT_FALSE(year.memoryFor(4).fits);
    EXPECT_EQ(static_cast<long long>(year.memoryFor(4).available), 16LL << 20);
    // The messages give whole megabytes: 64 series are 527,041 x 64 x 8 = 269,844,992 bytes,
    // 257.3 MB.
    EXPECT_EQ(year.memoryFor(64).neededMegabytes(), 257);
    EXPECT_EQ(year.memoryFor(64).availableMegabytes(), 16);
    // 17 MB is 17,825,792 bytes, which holds the 16,865,312 needed.
    setMemoryCeiling(17LL << 20);
    EXPECT_TRUE(year.memoryFor(4).fits);
    // With a ceiling of 0, plannable memory is expected to exceed 17 MB, so the 17 MB limit set
    // above is no longer what is reported.
    setMemoryCeiling(0);
    EXPECT_GT(plannableMemory(), 17LL << 20);

    // Over seven thousand years of minutes count more steps than an int holds.
    ControlManager ages("ages");
    ages.setStartDate("1 January 1100");
    ages.setStartTime("00:00");
    ages.setEndDate("1 January 9000");
    ages.setEndTime("00:00");
    ages.setTimeInterval(1);
    // 1 January 1100 to 1 January 9000 are 2,885,416 days of the Gregorian calendar
    // (7,900 x 365 + 1,975 leap years by fours - 59 centuries not divisible by 400); the steps
    // are the minutes between them plus one.
    EXPECT_EQ(ages.stepCount(), 4154999041LL);
    // One series of 8 bytes a step needs 33,239,992,328 bytes, which is expected not to fit.
    EXPECT_FALSE(ages.memoryFor(1).fits);
}

TEST(ControlManager, ValidationOfTheWindow) {
    // Each case gives the window, the interval count expected and the text the last message must
    // hold. The counts behave as whole intervals plus one: 60 minutes by 15 gives 4 + 1 = 5, by 25
    // gives 2 + 1 = 3, an empty or 10-minute window by 15 gives 0 + 1 = 1, 09:00 to 08:00 gives -4
    // + 1 = -3, and an interval of 0 gives -1.
    struct Case {
        const char *start, *end;
        int interval;
        int intervals;
        const char *fault; // null: valid
    } cases[] = {
        {"08:00", "09:00", 15, 5, nullptr},
        {"08:00", "09:00", 25, 3, "Time window contains partial intervals"},
        {"08:00", "08:00", 15, 1, "Time window contains no intervals"},
        {"08:00", "08:10", 15, 1, "Time window contains no intervals"},
        {"09:00", "08:00", 15, -3, "Start time is after End time"},
        {"08:00", "09:00", 0, -1, "Time interval is not valid"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.start) + "-" + c.end + " by " + std::to_string(c.interval));
        clearMessages();
        ControlManager control = window(c.start, c.end, c.interval);
        EXPECT_EQ(control.numberOfIntervals(), c.intervals);
        if (c.fault) {
            EXPECT_EQ(control.validate(), -1);
            EXPECT_TRUE(lastMessageHas(c.fault));
        } else {
            EXPECT_EQ(control.validate(), 0);
            EXPECT_EQ(messageCount(), 0);
        }
    }
    ControlManager fresh("new");
    // A new control has no interval, so its count is -1 and validate refuses it with the interval
    // message.
    EXPECT_EQ(fresh.numberOfIntervals(), -1);
    clearMessages();
    EXPECT_EQ(fresh.validate(), -1);
    EXPECT_TRUE(lastMessageHas("Time interval is not valid"));
}

TEST(ControlManager, SettersTellListenersAndMarkChanges) {
    // Each notification appends a letter, the interval's with its minutes, so the string records
    // which notifications came and in what order.
    struct Recorder : ControlObserver {
        using ControlObserver::ControlObserver;
        void startChanged(const DateTime &) override { calls += "s"; }
        void endChanged(const DateTime &) override { calls += "e"; }
        void intervalChanged(int minutes) override { calls += "i" + std::to_string(minutes); }
        std::string calls;
    };
    ControlManager control("c");
    control.setModelDirty(0);
    control.setComputeDirty(0);
    Recorder recorder(&control);
    control.setStartDate("1 January 2000");
    control.setEndTime("12:00");
    control.setTimeInterval(60);
    // Changing only how the interval is shown notifies nobody, as the string ends at i60.
    control.setShowIntervalInHours(1);
    // setStartDate reports as s and setEndTime as e: a date change and a time change each tell the
    // listener of that end.
    EXPECT_EQ(recorder.calls, "sei60");
    EXPECT_EQ(control.isModelDirty(), 1);
    EXPECT_EQ(control.isComputeDirty(), 1);
}

TEST_F(ControlFileTest, WriteAndReadBackLineForLine) {
    ControlManager control = window("08:00", "24:00", 15);
    control.setDescription("storm of March");
    control.setShowIntervalInHours(1);
    ASSERT_EQ(control.writeFile(path("c.control")), 0);
    EXPECT_EQ(control.isModelDirty(), 0);
    const std::string first = get("c.control");
    EXPECT_NE(first.find("Control: c\n     Description: storm of March\n"), std::string::npos);
    EXPECT_NE(first.find("     Start Date: 5 March 2001\n     Start Time: 08:00\n"
                         "     End Date: 5 March 2001\n     End Time: 24:00\n"
                         "     Time Interval: 15\n     Show interval in hours: Yes\nEnd:\n"),
              std::string::npos);

    ControlManager back("c");
    ASSERT_EQ(readControlFile(path("c.control"), back), 0);
    EXPECT_EQ(back.start(), control.start());
    EXPECT_EQ(back.end(), control.end());
    // 08:00 to 24:00 is 960 minutes, and 960 / 15 + 1 = 65.
    EXPECT_EQ(back.numberOfIntervals(), 65);
    // The object read matches its file and so is not model-dirty, while it is marked
    // compute-dirty.
    EXPECT_EQ(back.isModelDirty(), 0);
    EXPECT_EQ(back.isComputeDirty(), 1);
    ASSERT_EQ(back.writeFile(path("d.control")), 0);
    // A file written from the reread object matches the first byte for byte, so no field is lost
    // or reformatted by the round trip.
    EXPECT_EQ(get("d.control"), first);
}

TEST_F(ControlFileTest, ReaderToleratesOldKeysAndReportsUnknownOnes) {
    // Five quirks at once: another name in the header, a unit word after the interval, a Yes
    // buried among other words in another letter case, the old Use Snapshot key, and an unknown
    // Colour key.
    put("c.control", "Control: other name\n"
                     "     Time Interval: 15 minutes\n"
                     "     Show Interval In Hours: oh YES indeed\n"
                     "     Use Snapshot: Yes\n"
                     "     Colour: blue\n"
                     "End:\n");
    ControlManager control("mine");
    ASSERT_EQ(readControlFile(path("c.control"), control), 0);
    EXPECT_EQ(control.name(), "mine");
    EXPECT_EQ(control.timeInterval(), 15);
    // The hours flag reads as 1 from a value whose words include YES.
    EXPECT_EQ(control.showIntervalInHours(), 1);
    ASSERT_EQ(messageList().size(), 1u);
    // The key is reported lower-cased, as colour: rather than Colour:.
    EXPECT_NE(messageList()[0].find("Unrecognized Control Data Parameter:  colour:  blue"),
              std::string::npos);
    ASSERT_EQ(control.writeFile(path("c.control")), 0);
    EXPECT_EQ(get("c.control").find("Snapshot"), std::string::npos);

    ControlManager fresh("new");
    ASSERT_EQ(fresh.writeFile(path("n.control")), 0);
    EXPECT_NE(get("n.control").find("     Time Interval: 0\n"), std::string::npos);
}

// A date the calendar does not have, or none, leaves that end of the window unset: the window
// is refused, never moved to another day or to the first day the dates can hold.
TEST_F(ControlFileTest, DatesThatAreNotDaysLeaveTheWindowUnset) {
    struct Case {
        const char *start; // the start lines
        const char *message;
    } cases[] = {
        {"     Start Date: 31 February 2026\n     Start Time: 00:00\n",
         "Control specifications c: start date is not a valid date: 31 February 2026"},
        {"     Start Date: 29 February 2026\n", "start date is not a valid date"},
        {"     Start Date: 2/30/2026\n", "start date is not a valid date: 2/30/2026"},
        {"     Start Date: someday\n     Start Time: 00:00\n", "start date is not a valid date"},
        {"     Start Time: 06:00\n", "Control specifications c have no start date"},
        {"     Start Date: 1 June 2026\n     Start Time: noon\n",
         "start time is not a valid time: noon"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        clearMessages();
        // Only the start lines vary; the end and interval are valid in every case, so the start is
        // the sole fault.
        put("c.control", std::string("Control: c\n") + c.start +
                             "     End Date: 3 June 2026\n     End Time: 00:00\n"
                             "     Time Interval: 15\nEnd:\n");
        ControlManager control("c");
        // A bad or missing date still reads with result 0; the fault goes to the messages and the
        // start stays undefined.
        ASSERT_EQ(readControlFile(path("c.control"), control), 0);
        EXPECT_EQ(control.start().isDefined(), 0);
        EXPECT_TRUE(lastMessageHas(c.message)) << (messageList().empty() ? "" : messageList().back());
        EXPECT_EQ(control.validate(), -1);
    }
    // Leap days and the last day of a month are days.
    for (const char *date : {"29 February 2028", "31 January 2026", "30 April 2026", "2/29/2028"})
        EXPECT_TRUE(isCalendarDate(date)) << date;
    // 2100 is a century year not divisible by 400, so it has no 29 February.
    for (const char *date : {"31 April 2026", "29 Feb 2100", "32 May 2026"})
        EXPECT_FALSE(isCalendarDate(date)) << date;
}

TEST_F(ControlFileTest, BadFilesLeaveTheObjectAlone) {
    // The first line is not a Control header, so the file is refused as invalid.
    put("bad.control", "     Description: no header\nControl: x\nEnd:\n");
    ControlManager control("c");
    control.setTimeInterval(30);
    EXPECT_EQ(readControlFile(path("bad.control"), control), -1);
    EXPECT_TRUE(lastMessageHas("Invalid control file: "));
    EXPECT_EQ(readControlFile(path("absent.control"), control), -1);
    EXPECT_TRUE(lastMessageHas("Cannot open control file: "));
    // Neither failed read touched the interval set before it.
    EXPECT_EQ(control.timeInterval(), 30);
}

TEST_F(ControlFileTest, UnreadableFileIsNeverOverwritten) {
    // Something at the path that cannot be read as a file is never replaced.
    fs::create_directory(path("dir.control"));
    ControlManager control("c");
    EXPECT_EQ(control.writeFile(path("dir.control")), -1);
    EXPECT_TRUE(fs::is_directory(path("dir.control")));
    EXPECT_EQ(readControlFile(path("dir.control"), control), -1);

    if (::geteuid() == 0)
        return; // permissions do not bind root; the folder above stands in for it
    put("locked.control", "Control: c\n     Time Interval: 5\nEnd:\n");
    ::chmod(path("locked.control").c_str(), 0200);
    // Mode 0200 leaves write but not read, so the read fails and a notice names the missing
    // permission.
    EXPECT_EQ(readControlFile(path("locked.control"), control), -1);
    ASSERT_FALSE(sink.notices().empty());
    EXPECT_NE(sink.notices().back().text.find("does not have read and write permission"),
              std::string::npos);
    // The write is refused too, though the file is writable: a file that cannot be read is not
    // replaced.
    EXPECT_EQ(control.writeFile(path("locked.control")), -1);
    ::chmod(path("locked.control").c_str(), 0600);
    // With read permission back, the content is as first written.
    EXPECT_EQ(get("locked.control"), "Control: c\n     Time Interval: 5\nEnd:\n");
}
