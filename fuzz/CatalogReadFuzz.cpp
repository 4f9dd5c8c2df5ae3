// Fuzz target: recognises and reads a damaged catalogue (and condensed catalogue) of a KST file.
#include "FuzzSupport.h"
#include "QorLib42/KST/Kst.h"
#include "QorLib42/KST/KstCatalog.h"
#include "platform/units/Units.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string g_dir;

// This runs once per process. A non-empty g_dir marks it as done, and KST output goes to
// /dev/null.
void setUp() {
    g_dir = fuzz::scratchDir();
    qor::kst::ZSET("MLEVEL", "", 0);
    std::int32_t status = 0;
    qor::kst::openKstOutput("/dev/null", status);
}

void writeFile(const std::string &name, const std::uint8_t *data, std::size_t size) {
    fuzz::writeInput(name, data, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace qor::kst;
    if (g_dir.empty())
        setUp();
    const std::string kst = g_dir + "/input.kst";
    // Both catalogue names are derived from the KST name, with the letters 'c' and 'd'. The same
    // input bytes are written to both, so the two readers see identical damage.
    const std::string catalogue = catalogFileName(kst, 'c');
    const std::string condensed = catalogFileName(kst, 'd');
    writeFile(catalogue, data, size);
    writeFile(condensed, data, size);

    CatalogFile catalog{kCatalogUnit}, condensedFile{kSelectedUnit};
    std::int32_t count = 0;
    ZOPNCA(kst, catalog, condensedFile, count);
    // Each unit is read and closed only if ZOPNCA reported its file open.
    if (catalog.open) {
        // Every pathname from the start, then again from a reference taken from the input.
        std::int32_t reference = 0, lastReference = 0, pathLength = 0;
        std::string tag, path;
        bool end = false;
        while (!end)
            ZRDPAT(kCatalogUnit, reference, lastReference, tag, path, pathLength, end);
        reference = 0;
        // The second pass starts from a last reference taken from the first input byte (0 to 255).
        // It stops after three reads or at the end, whichever comes first.
        lastReference = size > 0 ? data[0] : 0;
        end = false;
        for (int i = 0; i < 3 && !end; ++i)
            ZRDPAT(kCatalogUnit, reference, lastReference, tag, path, pathLength, end);
        plat::units::close(kCatalogUnit);
    }
    if (condensedFile.open)
        plat::units::close(kSelectedUnit);
    // Both catalogue files are removed, so the next input does not find them.
    std::remove(catalogue.c_str());
    std::remove(condensed.c_str());
    return 0;
}
