// State-line tokens and numbers, the setter convention, the file-key walk and the months.
#include "tal/methods/MethodSupport.h"

#include "tal/core/Messages.h"
#include "tal/core/TimeSeries.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <limits>

namespace tal {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Strips blanks from both ends; an all-blank text gives an empty string.
std::string trim(const std::string &text) {
    std::size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

} // namespace

// Skips delimiters at the cursor, answers the text up to the next one and leaves the cursor on it:
// "::ab:cd" gives "ab" with the cursor before ":cd".
std::string StateTokens::upTo(char delimiter) {
    while (pos_ < text_.size() && text_[pos_] == delimiter)
        ++pos_;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != delimiter)
        ++pos_;
    return text_.substr(start, pos_ - start);
}

std::string StateTokens::word() {
    while (pos_ < text_.size() && isBlank(text_[pos_]))
        ++pos_;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !isBlank(text_[pos_]))
        ++pos_;
    return text_.substr(start, pos_ - start);
}

// True when only blanks remain after the cursor.
bool StateTokens::atEnd() const {
    for (std::size_t i = pos_; i < text_.size(); ++i)
        if (!isBlank(text_[i]))
            return false;
    return true;
}

void writeStateValue(std::ostream &os, double value) {
    const auto flags = os.flags();
    const auto precision = os.precision();
    // max_digits10 digits let parseStateValue read back the same double; the stream's own flags
    // and precision are restored afterwards.
    os << std::setprecision(std::numeric_limits<double>::max_digits10) << value;
    os.flags(flags);
    os.precision(precision);
}

bool parseStateValue(const std::string &word, double &value) {
    if (word.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    // The whole word must be consumed and the result finite: "1.5x", "nan" and an overflowing
    // "1e999" are refused, and value is left unchanged.
    if (end != word.c_str() + word.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool parseStateCount(const std::string &word, long limit, int &count) {
    if (word.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    // Decimal only, from 0 to limit: "-1", "12a" or a number out of long's range is refused.
    if (end != word.c_str() + word.size() || errno == ERANGE || v < 0 || v > limit)
        return false;
    count = static_cast<int>(v);
    return true;
}

std::string takeStateName(StateTokens &tokens) {
    std::string name = trim(tokens.upTo(':'));
    // For "SCS: 12.5" the name is "SCS" and this word is the colon, leaving "12.5" next.
    tokens.word(); // the ":" after the name
    return name;
}

int setParameterText(ParameterValue &parameter, const std::string &text,
                     const std::function<void()> &changed) {
    // Equal text answers 0 with no notice; otherwise changed runs whatever the validation answer.
    if (parameter.equalsText(text))
        return 0;
    const int answer = parameter.setTextValidated(text);
    if (changed)
        changed();
    return answer;
}

int blockValueCount(TimeSeriesRecord &record, int readResult) {
    // A positive read is its own count; a -1 read takes the data block's count, capped at
    // expectedValues when that is positive, e.g. 30 capped to 24; other reads give 0.
    if (readResult > 0)
        return readResult;
    if (readResult == -1) {
        const int count = record.dataBlock().count;
        return record.expectedValues > 0 ? std::min(count, record.expectedValues) : count;
    }
    return 0;
}

int validateParameter(const ParameterValue &p, const char *unsetFormat, const char *outsideFormat,
                      const std::string &name) {
    // At most one message and one error per parameter: unset is checked first, then range.
    if (!p.isDefined()) {
        postMessage1(unsetFormat, name, kSeverityError, kMessageList);
        return 1;
    }
    if (p.validate() != 0) {
        postMessage1(outsideFormat, name, kSeverityError, kMessageList);
        return 1;
    }
    return 0;
}

int setParameterNumber(ParameterValue &parameter, const PrecisionNumber &number,
                       const std::function<void()> &changed) {
    // Compared as numbers; an equal one answers 0 without notice.
    if (static_cast<const PrecisionNumber &>(parameter) == number)
        return 0;
    const int answer = parameter.assignValidated(number);
    if (changed)
        changed();
    return answer;
}

void writeParameterLine(std::ostream &os, std::string_view label, const PrecisionNumber &value) {
    if (value.isDefined())
        os << "     " << label << ": " << value << "\n";
}

bool isMethodKey(const std::string &key) {
    // Keys that open another method's block; readMethodKeys stops at the first unused one.
    return key == "lossrate" || key == "lossrate1" || key == "lossrate2" || key == "transform" ||
           key == "baseflow";
}

void readMethodKeys(KeywordList &lines, const std::function<bool(const KeywordLine &)> &take) {
    for (KeywordLine &line : lines) {
        // Used lines are skipped, the first unused method key ends the walk, and lines that take
        // accepts are marked used.
        if (line.used)
            continue;
        if (isMethodKey(line.key))
            return;
        if (take(line))
            line.used = 1;
    }
}

std::vector<std::string> takeRepeatedKey(KeywordList &lines, const std::string &key) {
    std::vector<std::string> values;
    for (KeywordLine &line : lines) {
        // Every unused line with the key, in list order, is taken and marked used.
        if (line.used || line.key != key)
            continue;
        line.used = 1;
        values.push_back(line.value);
    }
    return values;
}

// The defaults are the times a newly built record starts with.
DateTime defaultWindowStart() { return TimeSeriesRecord().startTime(); }
DateTime defaultWindowEnd() { return TimeSeriesRecord().endTime(); }

const std::array<const char *, 12> &monthNames() {
    static const std::array<const char *, 12> names = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    return names;
}

std::array<bool, 12> monthsOfComputeWindow() {
    std::array<bool, 12> marked{};
    DateTime time = defaultWindowStart();
    const int step = TimeSeriesBase::defaultInterval();
    const int count = TimeSeriesRecord::defaultTimeCount();
    // An undefined start or a non-positive step marks no month.
    if (!time.isDefined() || step <= 0)
        return marked;
    for (int i = 0; i < count; ++i) {
        // Each of the default count of times marks its month, so a window crossing a month's end
        // marks both months.
        const int month = time.month();
        if (month >= 1 && month <= 12)
            marked[static_cast<std::size_t>(month - 1)] = true;
        time += step;
    }
    return marked;
}

} // namespace tal
