// Helpers every method family shares: state lines, parameter setters, file keys, month names.
#pragma once

#include "tal/core/DateTime.h"
#include "tal/core/KeywordBlock.h"
#include "tal/core/ParameterValue.h"

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace tal {

class TimeSeriesRecord;

// The values of a block a record's retrieve answered readResult for: the values read, or for
// -1 (some missing values, still usable) the block's count within the expected values; 0 when
// nothing usable was read.
int blockValueCount(TimeSeriesRecord &record, int readResult);

// The rest of a state line after the element has taken its first word.
class StateTokens {
public:
    explicit StateTokens(std::string text) : text_(std::move(text)) {}
    // The text up to the next delimiter (not taken), without leading delimiters; "" at the end.
    std::string upTo(char delimiter);
    // The next blank-delimited word; "" at the end.
    std::string word();
    bool atEnd() const;
    const std::string &text() const { return text_; }
    std::size_t position() const { return pos_; }

private:
    std::string text_;
    std::size_t pos_ = 0;
};

// A state value written so that it reads back to the same double.
void writeStateValue(std::ostream &os, double value);
// A whole word as a double; false for anything else (a number with trailing text included).
bool parseStateValue(const std::string &word, double &value);
// A whole word as a count from 0 to limit; false otherwise.
bool parseStateCount(const std::string &word, long limit, int &count);

// The name part of a method's state line ("Initial+Constant" of " Initial+Constant: 3.5"),
// and the ":" after it taken; the keyword code is compared by the caller.
std::string takeStateName(StateTokens &tokens);

// The setter convention of the method families. The text form: the same text changes nothing
// and answers 0; otherwise the parameter takes the text (0 inside the limits or empty, -1 not a
// number, 1 below, 2 above; the value is kept even outside the limits) and changed() is called
// whatever the answer. The number form compares the printed texts.
int setParameterText(ParameterValue &parameter, const std::string &text,
                     const std::function<void()> &changed);
int setParameterNumber(ParameterValue &parameter, const PrecisionNumber &number,
                       const std::function<void()> &changed);

// One parameter's validation for the subbasin (or other element) of the name: the unset message
// or the out-of-range message posted as an error; answers the errors, 0 or 1.
int validateParameter(const ParameterValue &p, const char *unsetFormat, const char *outsideFormat,
                      const std::string &name);

// "     Label: text" and a line end, only when the parameter is defined.
void writeParameterLine(std::ostream &os, std::string_view label, const PrecisionNumber &value);

// Keys that start the lines of another method of the element block.
bool isMethodKey(const std::string &key);

// Walks the element block from its first line: passes over taken lines, hands every other
// line to take() (which answers whether it took it; a taken line is marked), and stops at the
// first untaken line whose key starts a method. The method's own selecting key must be marked
// taken before the walk.
void readMethodKeys(KeywordList &lines, const std::function<bool(const KeywordLine &)> &take);

// The values of every untaken line with this key, in file order, marked taken; the walk does
// not stop at method keys (monthly lists).
std::vector<std::string> takeRepeatedKey(KeywordList &lines, const std::string &key);

// The data manager's default window (the run's window during a compute).
DateTime defaultWindowStart();
DateTime defaultWindowEnd();

// English month names, January first.
const std::array<const char *, 12> &monthNames();
// Months (index 0 = January) that the data manager's default window touches, stepping by the
// default interval.
std::array<bool, 12> monthsOfComputeWindow();

} // namespace tal
