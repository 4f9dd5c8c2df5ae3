// Text routines that reach the numbered units: the name of a unit's file and one-line writes.
#include "QorLib42/GEN/Text.h"

#include "platform/units/Units.h"

namespace qor::gen {

void GETNAM(const std::int32_t &unit, std::string &name, std::int32_t &status) {
    chrblk(name);
    std::string found;
    const int s = plat::units::inquireName(unit, found);
    if (s == plat::units::kNotConnected) {
        status = -1;
        return;
    }
    if (s != 0) {
        status = s;
        return;
    }
    // A cut file name would name another file; report it instead.
    if (found.size() > name.size()) {
        status = plat::units::kRecordOverflow;
        return;
    }
    name.replace(0, found.size(), found);
    status = 0;
}

void chrwt(const std::int32_t &unit, const std::string &text, const std::int32_t &count) {
    if (count <= 0)
        return;
    const std::size_t n = static_cast<std::size_t>(count) < text.size()
                              ? static_cast<std::size_t>(count)
                              : text.size();
    plat::units::writeFormatted(unit, "(A)", {text.substr(0, n)});
}

} // namespace qor::gen
