// The texts that identify the build of the program: the splash window and the About box show
// them.
#pragma once

#include <string>

namespace tal {

inline constexpr const char *kVersionNumber = "1.0.0";
inline constexpr const char *kVersionSuffix = "";
inline constexpr const char *kBuildDate = "13 Dec 2026";
inline constexpr const char *kBuildNumber = "1";

// The version number, then a blank and the suffix when there is one.
inline std::string shortVersionText(const std::string &number = kVersionNumber,
                                    const std::string &suffix = kVersionSuffix) {
    return suffix.empty() ? number : number + " " + suffix;
}

// The short text, then the build date in brackets.
inline std::string fullVersionText(const std::string &number = kVersionNumber,
                                   const std::string &suffix = kVersionSuffix,
                                   const std::string &date = kBuildDate) {
    return shortVersionText(number, suffix) + " (" + date + ")";
}

// What the About box shows.
inline std::string aboutVersionText() {
    return "QOR Runoff Workbench\nVersion: " + fullVersionText() + " Build " + kBuildNumber;
}

} // namespace tal
