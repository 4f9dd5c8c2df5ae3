// Tests of the message facility: prefixes, destinations, counters and library error codes.
#include "tal/core/Messages.h"

#include "libHydro/HydroFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace tal;

namespace {

// Every test starts and ends with an empty message list, and the log stream is detached afterwards
// because the tests point it at a local ostringstream that is destroyed when the test returns, so
// the facility is not left holding it.
class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override { clearMessages(); }
    void TearDown() override {
        setMessageLogStream(nullptr);
        clearMessages();
    }
};

// Packs a library error code with the message number in six bits and the severity in the low
// three, and the routine above both. For libraryCode(14, 5, 2): 14 << 6 is 896, OR 5 gives 901,
// shifted by 3 is 7208, OR 2 gives 7210. Message 63 and severity 7, used below, are the largest
// values those fields hold.
int libraryCode(int routine, int message, int severity) {
    return ((routine << 6) | message) << 3 | severity;
}

TEST_F(MessagesTest, DestinationsBySeverityAndKindWithASink) {
    struct Case {
        int severity;
        int kind;
        const char *logLine;  // what the log stream gets
        const char *listLine; // what the message list gets, "" for nothing
        int notice;           // severity of the notice, -1 for none
        int errors, warnings, notes;
    };
    // Read by kind: kind 5 writes the bare text to the log and hands the sink a notice of the same
    // severity, without listing or counting it; kind 4 prefixes the text by severity (2 error, 1
    // warning, 0 note), lists it and bumps the matching counter; kind 3 prefixes it but only logs
    // it. Severities 3, 4 and 7 override that choice, as the last rows show.
    const Case cases[] = {
        {0, 5, "text", "", 0, 0, 0, 0},
        {1, 5, "text", "", 1, 0, 0, 0},
        {2, 5, "text", "", 2, 0, 0, 0},
        {2, 4, "ERROR:  text", "ERROR:  text", -1, 1, 0, 0},
        {1, 4, "WARNING:  text", "WARNING:  text", -1, 0, 1, 0},
        {0, 4, "NOTE:  text", "NOTE:  text", -1, 0, 0, 1},
        {4, 5, "text", "text", -1, 0, 0, 0}, // severity 4 forces the list, counted nowhere
        {3, 4, "text", "", -1, 0, 0, 0},     // severity 3 forces the log
        {1, 3, "WARNING:  text", "", -1, 0, 0, 0},
        {7, 5, "text", "", -1, 0, 0, 0},
    };
    RecordingMessageSink sink;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.severity) + "/" + std::to_string(c.kind));
        // The list and the three counters are reset for each case, so each row's expected counts
        // describe that one post alone.
        clearMessages();
        std::ostringstream log;
        setMessageLogStream(&log);
        // The sink lives across all cases, so notices are checked by how many this post added
        // rather than by the total.
        const std::size_t noticesBefore = sink.notices().size();
        // With a sink registered, no case may write anything to standard error.
        testing::internal::CaptureStderr();
        postMessage("text", c.severity, c.kind);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // Every row, whatever else it reaches, writes exactly one newline-ended line to the log.
        EXPECT_EQ(log.str(), std::string(c.logLine) + "\n");
        if (*c.listLine) {
            ASSERT_EQ(messageCount(), 1);
            EXPECT_EQ(messageList()[0], c.listLine);
        } else {
            EXPECT_EQ(messageCount(), 0);
        }
        if (c.notice >= 0) {
            ASSERT_EQ(sink.notices().size(), noticesBefore + 1);
            EXPECT_EQ(sink.notices().back().severity, c.notice);
            EXPECT_EQ(sink.notices().back().text, "text");
        } else {
            EXPECT_EQ(sink.notices().size(), noticesBefore);
        }
        EXPECT_EQ(errorCount(), c.errors);
        EXPECT_EQ(warningCount(), c.warnings);
        EXPECT_EQ(noteCount(), c.notes);
    }
}

TEST_F(MessagesTest, WithoutASinkEverythingReachesStandardError) {
    const struct {
        int severity;
        int kind;
        const char *stderrText;
    } cases[] = {
        {0, 5, "NOTE:  hello\n"},
        {2, 5, "ERROR:  hello\n"},
        {3, 5, "hello\n"}, // severity 3 forces kind 3
        {6, 5, ""},
        {2, 4, "ERROR:  hello\n"},
        {1, 3, "WARNING:  hello\n"},
    };
    // No RecordingMessageSink exists here and the fixture sets no log stream, so output falls back
    // to standard error; there kind 5 gains the severity prefix it lacks in the log, and severity
    // 6 prints nothing at all.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stderrText);
        testing::internal::CaptureStderr();
        postMessage("hello", c.severity, c.kind);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText);
    }
}

TEST_F(MessagesTest, FormatsArgumentsOfAnyLength) {
    RecordingMessageSink sink;
    const std::string longName(5000, 'n');
    // A 5000-character argument comes back whole, so the formatted text is not cut to any fixed
    // size.
    postMessage1("Invalid constant loss rate for subbasin %s", longName, 2, 4);
    // Argument text is inserted literally: the %s inside "Grid %s" is not expanded a second time.
    postMessage2("%s has %d cells", "Grid %s", 12, 1, 4);
    postMessage2("%-6s|%5.2f", "ab", 2.5, 0, 4);
    postMessage1("%03d%%", 7, 0, 4);
    // Each argument fills the next conversion in order and is printed by its own type, so the
    // string lands in the %d slot and 3 in the %s slot.
    postMessage2("%d and %s", "text", 3, 0, 4); // mismatched: printed, never misread
    postMessage1("%s %s 100%%", "one", 0, 4);   // a conversion without an argument stays
    ASSERT_EQ(messageCount(), 6);
    EXPECT_EQ(messageList()[0], "ERROR:  Invalid constant loss rate for subbasin " + longName);
    EXPECT_EQ(messageList()[1], "WARNING:  Grid %s has 12 cells");
    EXPECT_EQ(messageList()[2], "NOTE:  ab    | 2.50");
    EXPECT_EQ(messageList()[3], "NOTE:  007%");
    EXPECT_EQ(messageList()[4], "NOTE:  text and 3");
    EXPECT_EQ(messageList()[5], "NOTE:  one %s 100%");
    // Counts follow the severity of each kind-4 post: one at 2, one at 1 and four at 0.
    EXPECT_EQ(errorCount(), 1);
    EXPECT_EQ(warningCount(), 1);
    EXPECT_EQ(noteCount(), 4);
}

TEST_F(MessagesTest, LibraryErrorsBecomeWarningsOrErrors) {
    RecordingMessageSink sink;
    // The routine message is built as a fixed-width field padded with blanks and no terminating
    // NUL; the text is copied without its NUL, and the trailing blanks do not appear in the
    // output.
    char message[kRoutineMessageLength];
    std::memset(message, ' ', sizeof message);
    const char text[] = "Muskingum K is too small";
    std::memcpy(message, text, sizeof text - 1);

    // Library severity 2 yields a warning holding only the formatted text and the routine message,
    // and answers 0; severities 3 and 7 yield an error that adds the routine name and message
    // number, and answer -1. Routine 14 is reported as RouteMuskingum and routine 0 as Unknown
    // Subroutine.
    EXPECT_EQ(postLibraryError("Unable to route for %s ", "R1", message, libraryCode(14, 5, 2)), 0);
    EXPECT_EQ(postLibraryError("Unable to route for %s ", "R1", message, libraryCode(14, 5, 3)),
              -1);
    EXPECT_EQ(postLibraryError("Bad %s", "S1", message, libraryCode(0, 63, 7)), -1);
    ASSERT_EQ(messageCount(), 3);
    EXPECT_EQ(messageList()[0], "WARNING: Unable to route for R1 ;\n     Muskingum K is too small");
    EXPECT_EQ(messageList()[1], "ERROR: Unable to route for R1 ;\n     Muskingum K is too small;\n"
                                "     Function: RouteMuskingum  Error number: 5");
    EXPECT_EQ(messageList()[2], "ERROR: Bad S1;\n     Muskingum K is too small;\n"
                                "     Function: Unknown Subroutine  Error number: 63");
    EXPECT_EQ(errorCount(), 2);
    EXPECT_EQ(warningCount(), 1);

    // A message that fills all 199 characters is read by its length, never past it.
    std::memset(message, 'x', sizeof message);
    // Library severity 1 also yields a warning.
    postLibraryError("%s", "E", message, libraryCode(1, 1, 1));
    EXPECT_EQ(messageList()[3], "WARNING: E;\n     " + std::string(kRoutineMessageLength, 'x'));
}

TEST_F(MessagesTest, ListAndSinkRegistration) {
    // appendMessage lists a line without touching any counter.
    appendMessage("read back from a log");
    EXPECT_EQ(messageCount(), 1);
    EXPECT_EQ(errorCount() + warningCount() + noteCount(), 0);
    clearMessages();
    EXPECT_EQ(messageCount(), 0);

    RecordingMessageSink first;
    RecordingMessageSink second; // registered last, so it is the sink now
    // Building a RecordingMessageSink registers it; releasing a sink that is not the current one
    // changes nothing and returns the current sink, so the notice below still reaches second.
    EXPECT_EQ(releaseMessageSink(&first), &second);
    postMessage("still second", 0, 5);
    EXPECT_EQ(second.notices().size(), 1u);
    EXPECT_EQ(first.notices().size(), 0u);
    // Releasing the current sink returns it and leaves none registered, so a second release
    // returns nullptr.
    EXPECT_EQ(releaseMessageSink(&second), &second);
    EXPECT_EQ(releaseMessageSink(&second), nullptr);
}

} // namespace
