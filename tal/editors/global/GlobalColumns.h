// The column descriptions every global editor builds its table from, and the texts the editors
// share (the months, the help line of a field without its own text). An editor's description
// lists its columns with these makers, so that a column of one kind is described one way only.
#pragma once

#include "tal/editors/global/GlobalEditor.h"
#include "tal/widgets/FieldHelp.h"

#include <string>

namespace tal::globaled {

// The help line of a field that has no text of its own.
inline constexpr const char *kOtherHelp = kHelpDefaultModel;

// January first.
extern const char *const kMonthNames[12];
// "Jan" .. "Dec".
extern const char *const kMonthShortNames[12];

// Column 0: the element's name, read-only.
GlobalColumn nameColumn(const char *title, int help, int width);

// A parameter of the method's parameter table; a null metric title keeps the English one.
GlobalColumn parameterColumn(const char *title, const char *metricTitle, ParameterKey key, int help,
                             bool metricHelp = false, CellKind kind = CellKind::Number);

// A value the method keeps but does not list in its parameter table, through its own text
// getter and setter (the setters compare by text and keep the typed decimals). Method is the
// concrete method class, or a base of it that declares the getter and setter.
template <class Method>
GlobalColumn valueColumn(const char *title, const char *metricTitle, int help, bool metricHelp,
                         const ParameterValue &(Method::*get)() const, int (Method::*set)(const std::string &)) {
    GlobalColumn c = parameterColumn(title, metricTitle, {}, help, metricHelp);
    c.read = [get](const MethodRef &m) {
        const Method *method = m.as<Method>();
        return method && (method->*get)().isDefined() ? (method->*get)().text() : std::string();
    };
    c.write = [set](MethodRef &m, const std::string &text) {
        Method *method = m.as<Method>();
        return method ? (method->*set)(text) : -1;
    };
    return c;
}

} // namespace tal::globaled
