/*
 * Keeps one opener per window kind in a fixed table indexed by the enum's value. Setting stores or
 * clears a slot, and opening calls a copy of the stored function. Kinds at or past Count are
 * ignored.
 */
#include "tal/widgets/ElementWindows.h"

#include <array>

namespace tal {

namespace {

constexpr std::size_t kKinds = static_cast<std::size_t>(ElementWindow::Count);

std::array<ElementWindowOpener, kKinds> &openers() {
    // A function-local static, built on first use, so openers installed at start-up find it ready.
    static std::array<ElementWindowOpener, kKinds> table;
    return table;
}

} // namespace

void setElementWindowOpener(ElementWindow kind, ElementWindowOpener opener) {
    if (kind >= ElementWindow::Count)
        return;
    openers()[static_cast<std::size_t>(kind)] = std::move(opener);
}

bool hasElementWindowOpener(ElementWindow kind) {
    if (kind >= ElementWindow::Count)
        return false;
    return static_cast<bool>(openers()[static_cast<std::size_t>(kind)]);
}

bool openElementWindow(ElementWindow kind, const ElementWindowRequest &request) {
    if (!hasElementWindowOpener(kind))
        return false;
    const ElementWindowOpener &opener = openers()[static_cast<std::size_t>(kind)];
    if (!opener)
        return false;
    // A copy: the opener may replace itself while it runs.
    ElementWindowOpener call = opener;
    call(request);
    return true;
}

} // namespace tal
