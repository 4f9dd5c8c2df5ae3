/*
 * Decides whether a name read from a file may be used as a plain project-directory file name.
 */
#include "tal/project/ProjectPaths.h"

namespace tal {

bool isBareFileName(const std::string &name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of("/\\:") == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace tal
