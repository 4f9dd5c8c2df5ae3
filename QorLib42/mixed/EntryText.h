// Texts across the entry points: a caller's text comes with its declared length, results go
// back cut at that length and blank-padded to it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qor::mixed {

// A caller's text of declared length; a negative length counts as 0.
inline std::string_view in(const char* text, std::int32_t length) {
    if (text == nullptr || length <= 0)
        return {};
    return {text, static_cast<std::size_t>(length)};
}

inline std::string copyIn(const char* text, std::int32_t length) {
    return std::string(in(text, length));
}

// Writes a result into the caller's text: cut at its length, blank-padded to it.
inline void copyOut(std::string_view value, char* text, std::int32_t length) {
    if (text == nullptr || length <= 0)
        return;
    const auto n = static_cast<std::size_t>(length);
    const std::size_t m = std::min(n, value.size());
    std::memcpy(text, value.data(), m);
    std::memset(text + m, ' ', n - m);
}

} // namespace qor::mixed
