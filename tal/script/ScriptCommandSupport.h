// What every group of script commands shares: the failure result with its message, clearing
// the message list before a command, and the project the commands work on.
#pragma once

#include "tal/core/Messages.h"
#include "tal/project/ProjectManager.h"
#include "tal/script/ScriptRunner.h"

#include <string_view>

namespace tal::script_support {

inline constexpr int kFailed = -1;

inline int fail(std::string_view text) {
    postMessage(text, kSeverityError, kMessageList);
    return kFailed;
}

inline int fail1(std::string_view format, const MessageArg &arg) {
    postMessage1(format, arg, kSeverityError, kMessageList);
    return kFailed;
}

inline int fail2(std::string_view format, const MessageArg &arg1, const MessageArg &arg2) {
    postMessage2(format, arg1, arg2, kSeverityError, kMessageList);
    return kFailed;
}

inline void clearList() {
    if (messageCount() > 0)
        clearMessages();
}

// The script's current project, or null.
inline Project *project() {
    ProjectManager *manager = scriptProjectManager();
    return manager ? manager->currentProject() : nullptr;
}

} // namespace tal::script_support
