// The message facility: notes, warnings and errors to the log, the compute's list or the user.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tal {

// What callers hand to the routine library as its last arguments.
inline constexpr std::size_t kRoutineMessageLength = 199;
extern int routineErrorCode;
extern char routineMessage[kRoutineMessageLength];

// Severities.
inline constexpr int kSeverityNote = 0;
inline constexpr int kSeverityWarning = 1;
inline constexpr int kSeverityError = 2;
inline constexpr int kSeverityLogLine = 3;  // forces kind 3, no prefix
inline constexpr int kSeverityListLine = 4; // forces kind 4, no prefix, counted nowhere

// Kinds (destinations).
inline constexpr int kMessageLog = 3;    // the log stream only
inline constexpr int kMessageList = 4;   // the log stream and the compute's message list
inline constexpr int kMessageNotice = 5; // the log stream and a notice to the user

// Where notices reach the user; the application registers the one it has.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void showInformation(const std::string &text) = 0;
    virtual void showWarning(const std::string &text) = 0;
    virtual void showCriticalError(const std::string &text) = 0;
};

// A sink that keeps every notice it is given, for programs without windows and for tests.
// It registers itself while it lives.
class RecordingMessageSink : public MessageSink {
public:
    struct Notice {
        int severity;
        std::string text;
    };
    RecordingMessageSink();
    ~RecordingMessageSink() override;
    RecordingMessageSink(const RecordingMessageSink &) = delete;
    RecordingMessageSink &operator=(const RecordingMessageSink &) = delete;

    void showInformation(const std::string &text) override;
    void showWarning(const std::string &text) override;
    void showCriticalError(const std::string &text) override;

    const std::vector<Notice> &notices() const { return notices_; }

private:
    std::vector<Notice> notices_;
};

// One argument of a message format: a text, an integer or a real number.
struct MessageArg {
    MessageArg(std::string text) : value(std::move(text)) {}
    MessageArg(std::string_view text) : value(std::string(text)) {}
    MessageArg(const char *text) : value(std::string(text ? text : "")) {}
    template <typename T>
    requires std::is_integral_v<T> MessageArg(T number) : value(static_cast<long long>(number)) {}
    MessageArg(double number) : value(number) {}
    std::variant<std::string, long long, double> value;
};

// Formats printf-style conversions with the given arguments. A conversion whose argument is of
// another type is written from that argument as it stands, and a conversion without an argument
// is written as it stands, so a format never reads what it was not given.
std::string formatMessage(std::string_view format, const std::vector<MessageArg> &args);

void postMessage(std::string_view text, int severity, int kind);
void postMessage1(std::string_view format, const MessageArg &arg, int severity, int kind);
void postMessage2(std::string_view format, const MessageArg &arg1, const MessageArg &arg2,
                  int severity, int kind);
void dispatchMessage(const std::string &text, int severity, int kind);

// Turns an encoded error code of the routine library into a warning (result 0) or an error
// (result -1) of the compute's message list. The routine message is the fixed-length,
// blank-padded text that the routine filled; it is read, not changed.
int postLibraryError(std::string_view format, std::string_view argument,
                     std::string_view routineMessage, int errorCode);
// The shared routine message is not terminated: it is read by its fixed length, never up to a
// terminator.
inline int postLibraryError(std::string_view format, std::string_view argument,
                            const char (&message)[kRoutineMessageLength], int errorCode) {
    return postLibraryError(format, argument, std::string_view(message, kRoutineMessageLength),
                            errorCode);
}

int messageCount();
void clearMessages();
void appendMessage(const std::string &text);
// The compute's messages in posting order.
const std::vector<std::string> &messageList();
void setMessageLogStream(std::ostream *stream);
void setMessageSink(MessageSink *sink);
MessageSink *releaseMessageSink(MessageSink *sink);
int errorCount();
int warningCount();
int noteCount();

} // namespace tal
