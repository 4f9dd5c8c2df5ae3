/*
 * Builds column descriptions field by field and holds the month-name tables the editors share.
 * nameColumn gives a read-only name column with a width share, and parameterColumn a value column
 * bound to a parameter key, with the cell kind defaulting as the header declares.
 */
#include "tal/editors/global/GlobalColumns.h"

namespace tal::globaled {

const char *const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

const char *const kMonthShortNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

GlobalColumn nameColumn(const char *title, int help, int width) {
    GlobalColumn c;
    c.title = title;
    c.kind = CellKind::Name;
    c.help = help;
    c.width = width;
    return c;
}

GlobalColumn parameterColumn(const char *title, const char *metricTitle, ParameterKey key, int help, bool metricHelp,
                             CellKind kind) {
    GlobalColumn c;
    c.title = title;
    // A null metric title is stored as empty, which makes columnTitle fall back to the English
    // title.
    c.metricTitle = metricTitle ? metricTitle : "";
    c.kind = kind;
    c.parameter = key;
    c.help = help;
    c.metricHelp = metricHelp;
    return c;
}

} // namespace tal::globaled
