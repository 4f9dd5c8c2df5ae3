// File names and paths: a file name made safe, and splitting and joining directories and names.
#include "tal/core/FilePaths.h"

#include <algorithm>
#include <cctype>

namespace tal {

std::string makeFileName(const std::string &name, const char *extension) {
    std::string result = name + (extension ? extension : "");
    for (char &c : result) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) || u > 127) {
            if (c != '_' && c != '+' && c != '.')
                c = '_';
        }
    }
    return result;
}

void splitPath(const std::string &path, std::string &directory, std::string &name) {
    const std::size_t back = path.rfind('\\');
    const std::size_t slash = path.rfind('/');
    std::size_t at = std::string::npos;
    if (back != std::string::npos && slash != std::string::npos)
        at = std::max(back, slash);
    else
        at = back != std::string::npos ? back : slash;
    if (at == std::string::npos) {
        directory.clear();
        name = path;
        return;
    }
    directory = path.substr(0, at + 1);
    name = path.substr(at + 1);
}

std::string joinPath(const std::string &directory, const std::string &name) {
    // A name from the root ("\", "/" on this platform) or with a drive letter stands alone.
    if (directory.empty() || name.empty() || name[0] == '\\' || name[0] == '/' ||
        (name.size() > 1 && name[1] == ':'))
        return name;
    const char last = directory.back();
    if (last == '\\' || last == '/')
        return directory + name;
    // The directory's own separator: "\" for a drive path such as C:\p, else this
    // platform's "/".
    const bool backslashes = directory.find('\\') != std::string::npos &&
                             directory.find('/') == std::string::npos;
    return directory + (backslashes ? "\\" : "/") + name;
}

} // namespace tal
