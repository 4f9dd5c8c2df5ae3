// Fuzz target: opens an arbitrary file as a KST file and looks pathnames up in it.
#include "FuzzSupport.h"
#include "QorLib42/KST/Kst.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string g_dir;

// The options are set once per process, before any file is opened. Output goes to /dev/null.
void setUp() {
    g_dir = fuzz::scratchDir();
    qor::kst::ZSET("ABORT", "OFF", 0);
    qor::kst::ZSET("MLEVEL", "", 0);
    std::int32_t status = 0;
    qor::kst::openKstOutput("/dev/null", status);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (g_dir.empty())
        setUp();
    const std::string file = g_dir + "/input.kst";
    fuzz::writeInput(file, data, size);
    // A fresh zeroed table of IFLTAB_SIZE words is made for each input, so nothing carries over
    // from the previous file.
    std::vector<std::int32_t> table(qor::kst::IFLTAB_SIZE, 0);
    // Starting from -1 means only an explicit 0 from ZOPEN counts as an open file.
    std::int32_t status = -1;
    qor::kst::ZOPEN(table.data(), file, status);
    if (status == 0) {
        // Pathnames taken from the input itself, then a few fixed ones.
        std::vector<std::string> paths = {"/A/B/C/D/E/F/",
                                          "/BASIN/OUTLET/FLOW/01JAN2000/1HOUR/RUN1/", "/"};
        // The last eight input bytes become a pathname, only when the input is longer than eight
        // bytes.
        if (size > 8)
            paths.emplace_back(reinterpret_cast<const char*>(data) + size - 8, 8);
        for (std::string& p : paths) {
            std::int32_t nhead = 0, ndata = 0, found = 0;
            qor::kst::ZCHECK(table.data(), p, static_cast<std::int32_t>(p.size()), nhead, ndata,
                             found);
            std::string text;
            std::int32_t number = 0;
            qor::kst::ZINQIR(table.data(), "TAG", text, number);
            qor::kst::ZINQIR(table.data(), "CLEA", text, number);
        }
        // The table is closed only when ZOPEN succeeded.
        qor::kst::ZCLOSE(table.data());
    }
    std::string blank;
    std::int32_t zero = 0;
    // This inquiry with a null table runs for every input, whether or not the file opened.
    qor::kst::ZINQIR(nullptr, "CLEA", blank, zero);
    std::remove(file.c_str());
    return 0;
}
