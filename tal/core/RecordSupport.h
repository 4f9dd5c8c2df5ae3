// Small helpers shared by the sources of the record classes (series, patterns, paired data).
#pragma once

#include "tal/core/DateTime.h"
#include "tal/core/PrecisionNumber.h"
#include "tal/core/QorDataManager.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tal {

// A time moved by whole minutes; an undefined time stays undefined.
inline DateTime plusMinutes(const DateTime &time, std::int64_t minutes) {
    DateTime result(kGranularityMinute);
    if (!time.isDefined())
        return result;
    result = time;
    result += minutes;
    return result;
}

// A time as a count of minutes since 31 December 1899 00:00.
inline std::int64_t minutesOf(const DateTime &time) {
    DateTime t(kGranularityMinute);
    t = time;
    return t.units();
}

// A label as the store keeps it: cut or padded with blanks to 8 characters.
inline std::string label8(const std::string &text) {
    std::string out = text.substr(0, std::min<std::size_t>(text.size(), 8));
    out.resize(8, ' ');
    return out;
}

// Copies the values of the numbers into buffer and gives the block the precision of their
// most decimals; the block keeps its precision when no number knows its decimals.
inline void valuesAndPrecision(PrecisionNumberArray &numbers, std::vector<double> &buffer,
                               KstDataBlock &block) {
    buffer.assign(static_cast<std::size_t>(numbers.count()), 0.0);
    for (int i = 0; i < numbers.count(); ++i)
        buffer[static_cast<std::size_t>(i)] = numbers.at(i).value();
    const int decimals = numbers.maxDecimals();
    // 0 would read back as "no precision known".
    if (decimals >= 0)
        block.precision = decimals == 0 ? 1 : decimals;
}

} // namespace tal
