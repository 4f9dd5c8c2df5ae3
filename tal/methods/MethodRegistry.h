// One row per method of a family: code, display name, file keyword, factory and parameters.
#pragma once

#include "tal/core/MethodParameters.h"
#include "tal/methods/MethodOwner.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tal {

template <class Method> struct MethodKind {
    int code;
    std::string_view name;    // what the basin file and the state lines carry
    std::string_view keyword; // the name folded to lower case, as the readers match it
    // Null for codes that name no class (the "All" selection of the editors).
    std::unique_ptr<Method> (*make)(MethodOwner &owner);
    // The method's parameter table; null for codes that name no class.
    std::span<const MethodParameter<Method>> (*parameters)() = nullptr;
};

template <class Method>
const MethodKind<Method> *findMethodKind(std::span<const MethodKind<Method>> rows, int code) {
    for (const auto &row : rows)
        if (row.code == code)
            return &row;
    return nullptr;
}

// The code of a keyword in any case; the family's unspecified code when no row has it.
template <class Method>
int methodKindFromKeyword(std::span<const MethodKind<Method>> rows, std::string keyword,
                          int unspecified) {
    std::transform(keyword.begin(), keyword.end(), keyword.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto &row : rows)
        if (!row.keyword.empty() && row.keyword == keyword)
            return row.code;
    return unspecified;
}

template <class Method>
std::string methodKindName(std::span<const MethodKind<Method>> rows, int code) {
    const auto *row = findMethodKind(rows, code);
    return row ? std::string(row->name) : std::string("Unknown");
}

template <class Method>
std::unique_ptr<Method> makeMethod(std::span<const MethodKind<Method>> rows, int code,
                                   MethodOwner &owner) {
    const auto *row = findMethodKind(rows, code);
    return row && row->make ? row->make(owner) : nullptr;
}

} // namespace tal
