// Fuzz target: formatted reads and writes with a fuzzed format text and fuzzed records.
#include "platform/units/Units.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace units = plat::units;

// Values of every kind, in an order taken from the input, as the callers seed them.
std::vector<units::FmtValue> seededValues(std::string_view kinds) {
    std::vector<units::FmtValue> values;
    for (char k : kinds.substr(0, 12)) {
        switch (static_cast<unsigned char>(k) % 4) {
        case 0:
            values.emplace_back(std::int64_t{-1234567});
            break;
        case 1:
            values.emplace_back(3.14159e7);
            break;
        case 2:
            values.emplace_back(std::string("TEXT"));
            break;
        default:
            values.emplace_back(true);
            break;
        }
    }
    return values;
}

} // namespace

// Input: the format text, a newline, the record text, a newline, the kinds of the values.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::size_t a = input.find('\n');
    const std::string fmt = input.substr(0, a);
    const std::size_t b = a == std::string::npos ? a : input.find('\n', a + 1);
    const std::string record =
        a == std::string::npos ? std::string() : input.substr(a + 1, b - a - 1);
    const std::string kinds =
        b == std::string::npos ? std::string("\1\2\0\3", 4) : input.substr(b + 1);

    std::vector<units::FmtValue> values = seededValues(kinds);
    std::vector<units::FmtValue> read = values;
    units::readText(record, fmt, read);
    try {
        units::format(fmt, values);
    } catch (const units::FormatError &) {
    }
    // What was read goes back out through the same format.
    try {
        units::format(fmt, read);
    } catch (const units::FormatError &) {
    }
    std::string out;
    units::writeText(out, 80, fmt, values);
    return 0;
}
