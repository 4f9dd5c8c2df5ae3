// The message facility: prefixes, destinations, counters and library error codes.
#include "tal/core/Messages.h"

#include "tal/core/EndLine.h"
#include "tal/core/TextFormat.h"

#include "libHydro/HydroFrame.h"

#include <cstdio>
#include <iostream>

namespace tal {

// Zero-filled at start. postLibraryError trims trailing blanks and zero bytes, so a buffer no
// routine has written reads as empty text.
int routineErrorCode = 0;
char routineMessage[kRoutineMessageLength] = {};

namespace {

// All facility state lives in one function-local static, built on first use. The three counters
// count only list-kind messages.
struct FacilityState {
    std::ostream *log = nullptr;
    MessageSink *sink = nullptr;
    std::vector<std::string> list;
    int errors = 0;
    int warnings = 0;
    int notes = 0;
};

FacilityState &facility() {
    static FacilityState state;
    return state;
}

// Log-line and list-line severities (3, 4) and any unknown value get no prefix.
const char *prefixOf(int severity) {
    switch (severity) {
    case kSeverityNote:
        return "NOTE:  ";
    case kSeverityWarning:
        return "WARNING:  ";
    case kSeverityError:
        return "ERROR:  ";
    default:
        return "";
    }
}

std::string startMessage(int severity, int kind) {
    // Notices carry no prefix: the notice window's title tells the severity.
    return kind == kMessageNotice ? std::string() : std::string(prefixOf(severity));
}

// Drops trailing blanks and zero bytes, so a padded fixed buffer yields just its text: "abc  \0\0"
// gives "abc". Inner blanks stay.
std::string_view cutAfterLastNonBlank(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0'))
        --end;
    return text.substr(0, end);
}

// Writes one printf conversion (flags, width and precision kept) with the given argument.
std::string convert(const std::string &flags, const std::string &widthPrecision, char type,
                    const MessageArg &arg) {
    // Exactly one of these is non-null, since the variant holds one alternative.
    const auto *text = std::get_if<std::string>(&arg.value);
    const auto *integer = std::get_if<long long>(&arg.value);
    const auto *real = std::get_if<double>(&arg.value);
    // Text conversions take only the "-" flag; the others are undefined for them.
    const std::string textSpec =
        "%" + std::string(flags.find('-') != std::string::npos ? "-" : "") + widthPrecision + "s";
    // Used for %s: integers print in decimal and reals through %g, so 2.5 gives "2.5".
    auto asText = [&]() -> std::string {
        if (text)
            return *text;
        if (integer)
            return std::to_string(*integer);
        return formatText("%g", *real);
    };
    const std::string spec = "%" + flags + widthPrecision;
    switch (type) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
        // A text under a numeric conversion is printed as text with that conversion's width and
        // '-' flag, so "%5d" with "ab" gives "   ab".
        if (text)
            return formatText(textSpec.c_str(), text->c_str());
        // A real under an integer conversion is truncated toward zero, so 3.7 prints as 3. The ll
        // modifier matches the value's widening to long long.
        const long long v = integer ? *integer : static_cast<long long>(*real);
        return formatText((spec + "ll" + type).c_str(), v);
    }
    case 'c': {
        if (text)
            return formatText(textSpec.c_str(), text->c_str());
        // %c takes no precision, so only the width before any '.' is kept, together with the '-'
        // flag.
        const int v = static_cast<int>(integer ? *integer : static_cast<long long>(*real));
        return formatText(("%" + std::string(flags.find('-') != std::string::npos ? "-" : "") +
                           widthPrecision.substr(0, widthPrecision.find('.')) + "c")
                              .c_str(),
                          v);
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G': {
        if (text)
            return formatText(textSpec.c_str(), text->c_str());
        // An integer under a real conversion is widened, so "%.1f" with 3 gives "3.0".
        const double v = real ? *real : static_cast<double>(*integer);
        return formatText((spec + type).c_str(), v);
    }
    default: // 's'
        return formatText(textSpec.c_str(), asText().c_str());
    }
}

} // namespace

// Arguments are used left to right, one for each filled conversion. "%%" writes one percent sign
// and uses none.
std::string formatMessage(std::string_view format, const std::vector<MessageArg> &args) {
    std::string out;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // flags, width and precision (digits only), then length modifiers, then the type
        std::size_t j = i + 1;
        std::string flags;
        std::string widthPrecision;
        while (j < format.size() && std::string_view("-+ #0").find(format[j]) != std::string::npos)
            flags += format[j++];
        while (j < format.size() && format[j] >= '0' && format[j] <= '9')
            widthPrecision += format[j++];
        if (j < format.size() && format[j] == '.') {
            widthPrecision += format[j++];
            while (j < format.size() && format[j] >= '0' && format[j] <= '9')
                widthPrecision += format[j++];
        }
        // Length modifiers in the format are skipped because convert supplies its own (ll for
        // integers).
        while (j < format.size() &&
               std::string_view("hlLqjzt").find(format[j]) != std::string::npos)
            ++j;
        const std::string_view types = "diouxXcsfFeEgG";
        if (j >= format.size() || types.find(format[j]) == std::string::npos ||
            next >= args.size()) {
            // Not a conversion we can fill: written as it stands.
            const std::size_t end = j < format.size() ? j + 1 : j;
            // For example, "%d of %d" with the single argument 5 gives "5 of %d". An unknown type
            // such as "%y" is copied with its letter, and a trailing "%" is copied alone.
            out.append(format.substr(i, end - i));
            i = end;
            continue;
        }
        out += convert(flags, widthPrecision, format[j], args[next++]);
        i = j + 1;
    }
    return out;
}

// Severities 3 and 4 override the kind. Every message goes to the log stream when one is set, and
// list messages are also stored. With a sink registered, only notices go further, to the sink.
// Without one, notices of severity 0 to 2 and every other kind go to standard error.
void dispatchMessage(const std::string &text, int severity, int kind) {
    FacilityState &f = facility();
    if (severity == kSeverityListLine)
        kind = kMessageList;
    else if (severity == kSeverityLogLine)
        kind = kMessageLog;

    if (f.log)
        *f.log << text << endLine;

    if (kind == kMessageList) {
        f.list.push_back(text);
        // List lines (severity 4) are stored but match no branch, so no counter moves.
        if (severity == kSeverityError)
            ++f.errors;
        else if (severity == kSeverityWarning)
            ++f.warnings;
        else if (severity == kSeverityNote)
            ++f.notes;
    }

    if (f.sink) {
        if (kind == kMessageNotice) {
            if (severity == kSeverityNote)
                f.sink->showInformation(text);
            else if (severity == kSeverityWarning)
                f.sink->showWarning(text);
            else if (severity == kSeverityError)
                f.sink->showCriticalError(text);
        }
        // Returning here keeps every kind off standard error while a sink is registered.
        return;
    }

    if (kind == kMessageNotice) {
        if (severity >= kSeverityNote && severity <= kSeverityError)
            std::cerr << prefixOf(severity) << text << '\n';
    } else {
        std::cerr << text << '\n';
    }
    std::cerr.flush();
}

// Unlike postMessage1 and postMessage2, the text is not formatted, so a '%' in it is written
// literally.
void postMessage(std::string_view text, int severity, int kind) {
    std::string message = startMessage(severity, kind);
    message.append(text);
    dispatchMessage(message, severity, kind);
}

void postMessage1(std::string_view format, const MessageArg &arg, int severity, int kind) {
    dispatchMessage(startMessage(severity, kind) + formatMessage(format, {arg}), severity, kind);
}

void postMessage2(std::string_view format, const MessageArg &arg1, const MessageArg &arg2,
                  int severity, int kind) {
    dispatchMessage(startMessage(severity, kind) + formatMessage(format, {arg1, arg2}), severity,
                    kind);
}

// A decoded severity above 2 makes an error that reports the routine's name and message number,
// and returns -1. Otherwise it makes a warning with only the routine's text and returns 0. Both go
// to the list and are counted.
int postLibraryError(std::string_view format, std::string_view argument,
                     std::string_view routineMessageText, int errorCode) {
    int code = errorCode;
    char name[33];
    int messageNumber = 0;
    int severity = 0;
    hydro::DecodeErrorCode(code, {name, static_cast<std::int32_t>(sizeof name)}, messageNumber,
                           severity);
    // The name is read by its full 33 bytes and trimmed, not read up to a terminator.
    const std::string_view routineName = cutAfterLastNonBlank(std::string_view(name, sizeof name));
    const std::string_view text = cutAfterLastNonBlank(routineMessageText);

    const bool isError = severity > 2;
    // These prefixes have one space after the colon, where prefixOf uses two.
    std::string message = isError ? "ERROR: " : "WARNING: ";
    message += formatMessage(format, {argument});
    if (isError) {
        message += ";\n     ";
        message.append(text);
        message += ";\n     Function: ";
        message.append(routineName);
        message += "  Error number: " + std::to_string(messageNumber);
    } else {
        message += ";\n     ";
        message.append(text);
    }
    dispatchMessage(message, isError ? kSeverityError : kSeverityWarning, kMessageList);
    return isError ? -1 : 0;
}

// This includes list lines and appendMessage text, so it can exceed the sum of the three counters.
int messageCount() {
    return static_cast<int>(facility().list.size());
}

// Only the list and the counters are reset. The log stream and the sink stay registered.
void clearMessages() {
    FacilityState &f = facility();
    f.list.clear();
    f.errors = f.warnings = f.notes = 0;
}

// Adds to the list without writing to the log or changing any counter.
void appendMessage(const std::string &text) {
    facility().list.push_back(text);
}

const std::vector<std::string> &messageList() {
    return facility().list;
}

void setMessageLogStream(std::ostream *stream) {
    facility().log = stream;
}

void setMessageSink(MessageSink *sink) {
    facility().sink = sink;
}

// Unregisters only when the given sink is the current one, so an older sink going away leaves a
// newer one in place. Returns whichever sink was registered.
MessageSink *releaseMessageSink(MessageSink *sink) {
    MessageSink *before = facility().sink;
    if (before == sink)
        facility().sink = nullptr;
    return before;
}

int errorCount() {
    return facility().errors;
}
int warningCount() {
    return facility().warnings;
}
int noteCount() {
    return facility().notes;
}

// Constructing one replaces any registered sink. The destructor clears the registration only if
// this sink is still current, and it does not restore the earlier sink.
RecordingMessageSink::RecordingMessageSink() {
    setMessageSink(this);
}
RecordingMessageSink::~RecordingMessageSink() {
    releaseMessageSink(this);
}

// Notices are kept in arrival order, each with the severity that chose the method.
void RecordingMessageSink::showInformation(const std::string &text) {
    notices_.push_back({kSeverityNote, text});
}
void RecordingMessageSink::showWarning(const std::string &text) {
    notices_.push_back({kSeverityWarning, text});
}
void RecordingMessageSink::showCriticalError(const std::string &text) {
    notices_.push_back({kSeverityError, text});
}

} // namespace tal
