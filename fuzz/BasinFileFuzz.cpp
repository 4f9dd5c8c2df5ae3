// Fuzz target: a basin file read into a basin model, written out, and the text read again.
#include "FuzzSupport.h"

#include "tal/basin/BasinFile.h"
#include "tal/basin/BasinManager.h"
#include "QuietSink.h"
#include "tal/core/Messages.h"
#include "tal/core/QorDataManager.h"

#include <cstdint>
#include <fstream>
#include <string>

using namespace tal;

namespace {

using fuzz::QuietSink;

int readBasin(const std::string &path, const std::string &text, BasinManager &basin) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    BasinFileReader reader;
    return reader.read(path, basin);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static QuietSink sink;
    setMessageSink(&sink);
    static const bool once = [] {
        QorDataManager::setDefaultDirectory(fuzz::scratchDir() + "/");
        QorDataManager::setDefaultFileName("fuzz");
        return true;
    }();
    (void)once;
    const std::string path = fuzz::scratchDir() + "/fuzz.basin";
    const std::string text(reinterpret_cast<const char *>(data), size);

    DefaultAttributes defaults;
    defaults.enableFlowRatio = size > 0 ? data[0] & 1 : 0;
    BasinManager basin("Fuzz", defaults);
    if (readBasin(path, text, basin) >= 0) {
        // What the writer makes of whatever was read must read back.
        const std::string written = basinFileText(basin);
        BasinManager again("Fuzz", defaults);
        if (readBasin(path, written, again) < 0)
            __builtin_trap();
    }
    clearMessages();
    return 0;
}
