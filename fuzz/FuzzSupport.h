// What the fuzz targets share: a private scratch folder that goes when the fuzzer ends.
#pragma once

#include <cstdint>
#include <cstdio>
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

// Writes the fuzzer's input as the whole of a file (an input that cannot be written leaves the
// file as it was; the target then reads whatever is there).
inline void writeInput(const std::string &path, const std::uint8_t *data, std::size_t size) {
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

} // namespace fuzz
