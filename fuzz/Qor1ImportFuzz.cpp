// Fuzz target: a damaged card-image input file imported into empty models of a scratch project.
#include "FuzzSupport.h"
#include "QuietSink.h"

#include "tal/basin/BasinManager.h"
#include "tal/core/Messages.h"
#include "tal/core/QorDataManager.h"
#include "tal/core/SeriesNames.h"
#include "tal/core/UnitValue.h"
#include "tal/import/Qor1Importer.h"
#include "tal/met/GageManager.h"
#include "tal/met/PrecipManager.h"
#include "tal/project/ControlManager.h"

#include <cstdint>
#include <filesystem>
#include <string>

using namespace tal;

namespace {

// The store and the gage file an input leaves behind go once its models are gone, so that
// every input starts afresh.
struct FreshFolder {
    ~FreshFolder() {
        QorDataManager::freeDataBlockCache();
        std::error_code ec;
        for (const auto &entry : std::filesystem::directory_iterator(fuzz::scratchDir(), ec))
            std::filesystem::remove_all(entry.path(), ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static fuzz::QuietSink sink;
    setMessageSink(&sink);
    static const bool once = [] {
        QorDataManager::setDefaultDirectory(fuzz::scratchDir() + "/");
        QorDataManager::setDefaultFileName("fuzz");
        setCurrentProjectDirectory(fuzz::scratchDir());
        // An input may ask for a window of millions of steps; the importer refuses one that
        // needs more memory than the program may plan for, which here is a share of what the
        // fuzzer allows the whole process.
        setMemoryCeiling(256LL << 20);
        return true;
    }();
    (void)once;
    FreshFolder fresh;
    const std::string input = fuzz::scratchDir() + "/deck.dat";
    fuzz::writeInput(input, data, size);

    ProjectComponent project("Fuzz");
    GageManager gages(&project);
    DefaultAttributes defaults;
    BasinManager basin("Fuzz", defaults);
    PrecipManager met("Fuzz", defaults);
    met.setGageManager(&gages);
    ControlManager control("Fuzz");
    importQor1File(basin, met, control, &gages, fuzz::scratchDir(), input);
    // Every temporary copy is gone again, whatever the input.
    for (const auto &entry : std::filesystem::directory_iterator(fuzz::scratchDir()))
        if (entry.path().filename().string().rfind("TALtemp", 0) == 0)
            __builtin_trap();
    resetUnitSystems();
    clearMessages();
    return 0;
}
