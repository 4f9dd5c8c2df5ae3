// Fuzz target: copies a damaged card-image input file into the numbered slot layout.
#include "FuzzSupport.h"
#include "libHydro/CardCopy.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {
std::string g_dir;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (g_dir.empty())
        g_dir = fuzz::scratchDir();
    const std::string in = g_dir + "/input.dat";
    const std::string out = g_dir + "/copy.dat";
    fuzz::writeInput(in, data, size);
    std::int32_t status = 99;
    hydro::copyin(in, out, status);
    if (status != hydro::kCopyDone && status != hydro::kCopyNoEnd)
        std::abort(); // both files are there: any other status is a wrong report
    std::remove(in.c_str());
    std::remove(out.c_str());
    return 0;
}
