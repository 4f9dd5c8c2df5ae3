#include "tal/widgets/ElementWindows.h"

#include <array>

namespace tal {

namespace {

constexpr std::size_t kKinds = 4;

std::array<ElementWindowOpener, kKinds> &openers() {
    static std::array<ElementWindowOpener, kKinds> table;
    return table;
}

} // namespace

void setElementWindowOpener(ElementWindow kind, ElementWindowOpener opener) {
    openers()[static_cast<std::size_t>(kind)] = std::move(opener);
}

bool hasElementWindowOpener(ElementWindow kind) {
    return static_cast<bool>(openers()[static_cast<std::size_t>(kind)]);
}

bool openElementWindow(ElementWindow kind, const ElementWindowRequest &request) {
    const ElementWindowOpener &opener = openers()[static_cast<std::size_t>(kind)];
    if (!opener)
        return false;
    // A copy: the opener may replace itself while it runs.
    ElementWindowOpener call = opener;
    call(request);
    return true;
}

} // namespace tal
