// Fuzz target: model-file text through the keyword-block reader, and the value parsers that
// take its values (dates and times, precision numbers, the lag buffer's saved state).
#include "tal/core/DateTime.h"
#include "tal/core/KeywordBlock.h"
#include "QuietSink.h"
#include "tal/core/Messages.h"
#include "tal/core/PrecisionNumber.h"
#include "tal/core/ProjectComponent.h"
#include "tal/core/RingBuffer.h"

#include <cstdint>
#include <sstream>
#include <string>

using namespace tal;

namespace {

using fuzz::QuietSink;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static QuietSink sink;
    setMessageSink(&sink);
    const std::string text(reinterpret_cast<const char *>(data), size);

    // Blocks as the model readers take them, with the header keys applied to a component.
    {
        std::istringstream in(text);
        KeywordBlock reader;
        ProjectComponent component("Fuzz");
        while (reader.readBlock(in) > 0) {
            reader.applyHeaderKeys(component);
            reader.warnUnusedKeys();
        }
    }
    clearMessages();

    // Every line as a value of each kind.
    std::istringstream lines(text);
    std::string line;
    RingBuffer ring;
    int lag = size > 0 ? data[0] % 97 : 0;
    ring.setLag(lag, 5);
    while (std::getline(lines, line)) {
        DateTime when;
        when.setText(line);
        when.setDate(line);
        when.setTime(line);
        PrecisionNumber number(line);
        number.setText(line);
        std::istringstream tokens(line);
        if (ring.readState(tokens) == 0) {
            int fromSaved = 1;
            ring.setInitialValues(fromSaved);
            for (int i = 0; i < 4; ++i)
                ring.push(static_cast<double>(i));
        }
    }
    clearMessages();
    return 0;
}
