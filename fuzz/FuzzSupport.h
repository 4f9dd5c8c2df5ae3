// What the fuzz targets share: a private scratch folder that goes when the fuzzer ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz {

// The folder is made once, under a unique name, and removed at exit.
inline const std::string &scratchDir() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/qor-fuzz-XXXXXX";
        if (mkdtemp(tmpl) == nullptr)
            std::abort();
        return std::string(tmpl);
    }();
    static const bool removeAtExit = [] {
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratchDir(), ec);
        });
        return true;
    }();
    (void)removeAtExit;
    return dir;
}

} // namespace fuzz
