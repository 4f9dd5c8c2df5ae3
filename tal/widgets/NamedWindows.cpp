/*
 * Keeps the table of window openers keyed by dialog name. setNamedWindowOpener fills or clears an
 * entry, hasNamedWindowOpener asks whether one is there, and openNamedWindow looks one up and runs
 * a copy of it.
 */
#include "tal/widgets/NamedWindows.h"

#include <map>

namespace tal {

namespace {

// A function-local static is built on first use, so installing openers at start-up does not depend
// on the order of static initialisation.
std::map<std::string, NamedWindowOpener> &namedWindowsOpeners() {
    static std::map<std::string, NamedWindowOpener> table;
    return table;
}

} // namespace

void setNamedWindowOpener(const std::string &dialogName, NamedWindowOpener opener) {
    if (opener)
        namedWindowsOpeners()[dialogName] = std::move(opener);
    else
        namedWindowsOpeners().erase(dialogName);
}

bool hasNamedWindowOpener(const std::string &dialogName) {
    return namedWindowsOpeners().count(dialogName) != 0;
}

bool openNamedWindow(const std::string &dialogName, const NamedWindowRequest &request) {
    auto it = namedWindowsOpeners().find(dialogName);
    if (it == namedWindowsOpeners().end())
        return false;
    // A copy: the opener may replace itself while it runs.
    NamedWindowOpener call = it->second;
    call(request);
    return true;
}

} // namespace tal
