// The table in which a method declares each of its parameters once, and the walks over it that
// reading, writing, validation, copying, the optimiser and the script commands share.
#pragma once

#include "tal/core/KeywordBlock.h"
#include "tal/core/ParameterValue.h"

#include <algorithm>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tal {

// Named rows of the parameter-limits table. A row gives a parameter its bounds and unit kind;
// the optimiser's files know a parameter by its row.
enum ParameterCode : int {
    kParamArea = 1,
    kParamLossDepth = 2,
    kParamLossRate = 3,
    kParamPercentImpervious = 4,
    kParamPercentStorage = 5,
    kParamMoistureDeficit = 6,
    kParamSuction = 7,
    kParamConductivity = 8,
    kParamCurveNumber = 9,
    kParamAbstraction = 10,
    kParamAbstractionRatio = 11,
    kParamRetentionScale = 12,
    kParamDeficit = 13,
    kParamMaximumDeficit = 14,
    kParamRecoveryFactor = 15,
    kParamSnyderLag = 18,
    kParamPeakingCoefficient = 19,
    kParamTimeOfConcentration = 20,
    kParamStorageCoefficient = 21,
    kParamScsLag = 22,
    kParamRecessionConstant = 24,
    kParamInitialFlow = 25,
    kParamInitialFlowPerArea = 26,
    kParamThresholdFlow = 27,
    kParamThresholdRatio = 28,
    kParamMuskingumK = 30,
    kParamMuskingumX = 31,
    kParamManningsN = 38,
    kParamRoughnessFactor = 39,
    kParamStepCount = 40,
    kParamLagMinutes = 42,
    kParamLayerCapacity = 52,
    kParamInfiltrationRate = 53,
    kParamPercolationRate = 54,
    kParamLayerCoefficient = 55,
    kParamScaleFactor = 73,
    kParamPercentMissing = 74,
};

// One parameter of a method of the family Base. A parameter the method keeps as a value names
// it (value); the basin file then carries it under its label, and the walks below read, write,
// validate and copy it. A parameter kept otherwise (a count, a plane's roughness, a soil layer's
// figure) gives get and set instead, and the method files it itself.
template <class Base> struct MethodParameter {
    ParameterCode code;
    // The basin-file label ("Initial Loss"); the reader matches it folded, as the file's keys are.
    std::string_view label = {};
    // The optimiser's name for it; empty when the optimiser may not set it.
    std::string_view optimiserName = {};
    // The validation messages, with %s for the element's name. A parameter without unset
    // message may stay unset; one without either is validated by the method itself.
    const char *unsetMessage = nullptr;
    const char *outsideMessage = nullptr;
    ParameterValue Base::*value = nullptr;
    // Part is the plane or layer a parameter of several belongs to (0 the first).
    PrecisionNumber (*get)(const Base &, int part) = nullptr;
    int (*set)(Base &, int part, const PrecisionNumber &) = nullptr;
    // Where set() only overrides a value of the model for a trial (a soil-moisture unit's), the
    // setting that changes the model itself.
    int (*setInModel)(Base &, int part, const PrecisionNumber &) = nullptr;
    // The optimiser varies it in whole steps.
    bool whole = false;
    // A factor the optimiser sets on every subbasin of a kind at once, not a value of one
    // element.
    bool factorOfAll = false;
    // A figure of the whole element that the optimiser names under one of its parts; -1 none.
    int namedPart = -1;
    // The trial's list of names: whether it offers the parameter (the optimiser takes the name
    // either way), its place in the list (rows of one place keep the table's order) and, where
    // set, the set-up of the method that the offer waits for (a soil layer that is there).
    bool offered = true;
    int offerPlace = 0;
    bool (*offeredWhen)(const Base &) = nullptr;
    // Where set, the form the method must be in for the parameter to hold at all (the initial
    // flow given per area, say): a trial neither offers nor keeps it in another form.
    bool (*inForm)(const Base &) = nullptr;

    int unitKind() const { return parameterLimit(code).unitKind; }
    // Bounds in metric units.
    double minimum() const { return parameterLimit(code).minimum; }
    double maximum() const { return parameterLimit(code).maximum; }
    bool optimisable() const { return !optimiserName.empty(); }
    // A row with no way to the value only names it: the optimiser lists the name but sets
    // nothing through it.
    bool reachesValue() const { return value || get || set; }
};

// A member of a method as a member of its family's base, for the method's own table.
template <class Base, class Method>
ParameterValue Base::*parameterMember(ParameterValue Method::*member) {
    return static_cast<ParameterValue Base::*>(member);
}

// Get and set through a method's own accessors, for rows of values it keeps otherwise.
template <class Base, class Method, auto getter>
PrecisionNumber getThrough(const Base &method, int) {
    return (static_cast<const Method &>(method).*getter)();
}
template <class Base, class Method, auto setter>
int setThrough(Base &method, int, const PrecisionNumber &number) {
    return (static_cast<Method &>(method).*setter)(number);
}

// The folded form of a label, as the file's keys are read ("Muskingum K" -> "muskingumk").
inline std::string foldedLabel(std::string_view label) {
    std::string key;
    for (char c : label)
        if (c != ' ' && c != '\t')
            key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return key;
}

template <class Base>
const MethodParameter<Base> *findParameter(std::span<const MethodParameter<Base>> table,
                                           ParameterCode code) {
    for (const auto &row : table)
        if (row.code == code)
            return &row;
    return nullptr;
}

// By the optimiser's name alone.
template <class Base>
const MethodParameter<Base> *findOptimiserParameter(std::span<const MethodParameter<Base>> table,
                                                    std::string_view name) {
    for (const auto &row : table)
        if (!row.optimiserName.empty() && row.optimiserName == name && row.reachesValue())
            return &row;
    return nullptr;
}

// The optimiser's names a trial offers from a method's table, in the list's order: the factors
// of every subbasin of the method's kind (factorOfAll), or else the parameters of the method as
// it stands (method; null when only the kind is known).
template <class Base>
std::vector<std::string> offeredNames(std::span<const MethodParameter<Base>> table,
                                      const Base *method, bool factorOfAll) {
    std::vector<const MethodParameter<Base> *> rows;
    for (const auto &row : table) {
        if (row.optimiserName.empty() || !row.offered || row.factorOfAll != factorOfAll)
            continue;
        if (method && ((row.offeredWhen && !row.offeredWhen(*method)) ||
                       (row.inForm && !row.inForm(*method))))
            continue;
        rows.push_back(&row);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto *a, const auto *b) { return a->offerPlace < b->offerPlace; });
    std::vector<std::string> names;
    for (const auto *row : rows)
        names.emplace_back(row->optimiserName);
    return names;
}

// By the optimiser's name, or else by the label, as the script commands name parameters.
template <class Base>
const MethodParameter<Base> *findParameter(std::span<const MethodParameter<Base>> table,
                                           std::string_view name) {
    for (const auto &row : table)
        if (!row.optimiserName.empty() && row.optimiserName == name && row.reachesValue())
            return &row;
    for (const auto &row : table)
        if (!row.label.empty() && row.label == name && row.reachesValue())
            return &row;
    return nullptr;
}

template <class Base>
PrecisionNumber parameterNumber(const Base &method, const MethodParameter<Base> &row,
                                int part = 0) {
    if (row.get)
        return row.get(method, part);
    if (row.value)
        return method.*row.value;
    return PrecisionNumber();
}

// What every method family gains from its methods' tables. Base derives from
// ParameterTable<Base> and supplies takeNumber and takeText (its setter convention, which tells
// the owner of a change) and postUnset (a validation message with the owner's name; 1).
template <class Base> class ParameterTable {
public:
    using Parameter = MethodParameter<Base>;
    using Table = std::span<const Parameter>;

    virtual ~ParameterTable() = default;
    // The method's parameters, declared once; empty for a method without any.
    virtual Table parameters() const { return {}; }

    const Parameter *parameter(ParameterCode code) const {
        return findParameter(parameters(), code);
    }
    const Parameter *parameter(std::string_view name) const {
        return findParameter(parameters(), name);
    }
    PrecisionNumber parameterNumber(const Parameter &row, int part = 0) const {
        return tal::parameterNumber(self(), row, part);
    }
    // The setter convention of the family: 0, or the validation answer of the value.
    int setParameter(const Parameter &row, const PrecisionNumber &number, int part = 0) {
        if (row.set)
            return row.set(self(), part, number);
        if (row.value)
            return self().takeNumber(self().*row.value, number);
        return -1;
    }
    int setParameterInModel(const Parameter &row, const PrecisionNumber &number, int part = 0) {
        return row.setInModel ? row.setInModel(self(), part, number)
                              : setParameter(row, number, part);
    }

protected:
    // Every value its limits row and the basin's unit system: the methods' constructors.
    void initialiseParameters() {
        for (const auto &row : parameters())
            if (row.value)
                (self().*row.value).setParameter(row.code, kBasinModelKind);
    }
    void copyParameterValues(const Base &other) {
        for (const auto &row : parameters())
            if (row.value)
                self().*row.value = other.*row.value;
    }
    void setParameterUnitSystem(int unitSystem) {
        for (const auto &row : parameters())
            if (row.value)
                (self().*row.value).setUnitSystem(unitSystem);
    }
    // 1 when any value of the table is set.
    int anyParameterSet() const {
        for (const auto &row : parameters())
            if (row.value && (self().*row.value).isDefined())
                return 1;
        return 0;
    }
    // Every value with a message, in table order; the errors posted.
    int validateParameters() {
        int errors = 0;
        for (const auto &row : parameters()) {
            if (!row.value || !row.outsideMessage)
                continue;
            const ParameterValue &v = self().*row.value;
            if (!v.isDefined()) {
                if (row.unsetMessage)
                    errors += self().postInvalid(row.unsetMessage);
            } else if (v.validate() != 0) {
                errors += self().postInvalid(row.outsideMessage);
            }
        }
        return errors;
    }
    // "     Label: text" for every set value of the table, in table order.
    void writeParameterLines(std::ostream &os) const {
        for (const auto &row : parameters()) {
            if (!row.value || row.label.empty())
                continue;
            const ParameterValue &v = self().*row.value;
            if (v.isDefined())
                os << "     " << row.label << ": " << v.text() << "\n";
        }
    }
    // Takes a line whose key is a label of the table; false for any other line.
    bool takeParameterKey(const KeywordLine &line) {
        for (const auto &row : parameters())
            if (row.value && !row.label.empty() && foldedLabel(row.label) == line.key) {
                self().takeText(self().*row.value, line.value);
                return true;
            }
        return false;
    }

private:
    Base &self() { return static_cast<Base &>(*this); }
    const Base &self() const { return static_cast<const Base &>(*this); }
};

} // namespace tal
