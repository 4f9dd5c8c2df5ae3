// What the result windows read from their resource dictionaries (column sets of
// "TalColumnsDictionary", unit sets of "TalUnitsDictionary") and the date and time texts they
// show.
#pragma once

#include "tal/core/DateTime.h"

#include <string>
#include <utility>
#include <vector>

namespace tal {

// The headings of one list of a column-set group; empty when the group or list is missing.
std::vector<std::string> loadColumnList(const std::string &group, const std::string &list);

// The entries (item name, label) of one set of a unit-set group; empty when missing.
std::vector<std::pair<std::string, std::string>> loadUnitSet(const std::string &group,
                                                             const std::string &set);

// The list name for the unit system: the metric name for 2, the English one otherwise.
inline const std::string &byUnitSystem(int unitSystem, const std::string &english,
                                       const std::string &metric) {
    return unitSystem == 2 ? metric : english;
}

// A date in style 17 ("02 Jan 85"); "Undefined" for an undefined time.
std::string summaryDateText(const DateTime &time);
// Hours and minutes as four digits, midnight 2400 of the day that ends; empty when undefined.
std::string summaryTimeOfDay(const DateTime &time);
// The date, two blanks and the time ("Undefined" and two blanks when undefined).
std::string summaryDateTimeText(const DateTime &time);

// The application's count of open dialogs, kept by the result windows as they open and close.
void countResultWindowOpened();
void countResultWindowClosed();

} // namespace tal
