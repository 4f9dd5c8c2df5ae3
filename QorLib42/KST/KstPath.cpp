// Pathname parts: locating, splitting, building and reading them from "A=..." texts.
#include "QorLib42/GEN/Text.h"
#include "QorLib42/KST/KstRecordInternal.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qor::kst {

using namespace detail;

// Finds the six parts of a pathname between its first seven slashes and gives each a 1-based
// begin, end and length. Text before the first slash or after the seventh is ignored.
void ZUPATH(std::string_view cpath, std::int32_t *ib, std::int32_t *ie, std::int32_t *il,
            std::int32_t &istat) {
    istat = 0;
    for (int i = 0; i < 6; ++i)
        il[i] = 0;
    const auto nsig = static_cast<std::int64_t>(trimRight(cpath).size());
    const auto slash = cpath.find('/');
    // A path with no slash, or with only blanks after its first slash, fails with istat -1 before
    // any part is set.
    if (slash == std::string_view::npos || static_cast<std::int64_t>(slash) >= nsig) {
        istat = -1;
        return;
    }
    std::int64_t at = static_cast<std::int64_t>(slash) + 1; // 1-based position of the slash
    for (int i = 0; i < 6; ++i) {
        const std::int64_t begin = at + 1;
        if (begin > nsig) {
            istat = -1;
            return;
        }
        std::int64_t next = 0;
        for (std::int64_t p = begin; p <= nsig; ++p)
            if (cpath[static_cast<std::size_t>(p - 1)] == '/') {
                next = p;
                break;
            }
        // A part with no closing slash fails with -1. The parts already found keep their ib, ie
        // and il, and the later ones keep il of 0.
        if (next == 0) {
            istat = -1;
            return;
        }
        const std::int64_t len = next - begin;
        ib[i] = static_cast<std::int32_t>(begin);
        // For an empty part, ie equals ib, so only il tells it apart from a one-character part.
        // For "/A//C/D/E/F/", part 1 begins at 2 with length 1, and part 2 begins at 4 with length
        // 0 and ie 4.
        ie[i] = static_cast<std::int32_t>(len == 0 ? begin : next - 1);
        il[i] = static_cast<std::int32_t>(len);
        at = next;
    }
}

void ZUFPN(std::string_view cpath, std::int32_t npath, PathnameParts &parts, std::int32_t &istat) {
    for (int i = 0; i < 6; ++i) {
        parts.text[i].clear();
        parts.length[i] = 0;
    }
    // The path is cut at npath and at its trailing blanks. An empty or blank path leaves all six
    // parts empty.
    const std::int32_t nsig = std::min(npath, lastNonBlank(cpath));
    if (nsig <= 0)
        return;
    const std::string_view path = cpath.substr(0, static_cast<std::size_t>(nsig));
    std::int32_t ib[6], ie[6], il[6];
    ZUPATH(path, ib, ie, il, istat);
    if (istat != 0)
        return;
    for (int i = 0; i < 6; ++i) {
        parts.length[i] = il[i];
        // Part text is taken from the 1-based ib, so it is shifted by one.
        if (il[i] > 0)
            parts.text[i].assign(
                path.substr(static_cast<std::size_t>(ib[i] - 1), static_cast<std::size_t>(il[i])));
    }
}

void ZPATH(const std::array<std::string_view, 6> &parts, std::string &cpath, std::int32_t &npath,
           std::int32_t maxLength) {
    ensureInit();
    // The limit is the smaller of the caller's maximum and the state's maxPath, never below 0.
    const std::int32_t maxLen = std::max(0, std::min(maxLength, S().maxPath));
    std::string out;
    std::size_t room = 7;
    for (std::string_view part : parts)
        room += part.size();
    out.reserve(room);
    for (int i = 0; i < 6; ++i) {
        std::string_view part = trimRight(parts[i]);
        const auto first = part.find_first_not_of(' ');
        part = first == std::string_view::npos ? std::string_view() : part.substr(first);
        out += '/';
        const std::size_t from = out.size();
        out += part;
        // Control characters and slashes inside a part become '?', so the result always splits
        // back into the same six parts.
        for (std::size_t k = from; k < out.size(); ++k)
            if (static_cast<unsigned char>(out[k]) < 32 || out[k] == '/')
                out[k] = '?';
        // Slashes still owed: one per later part and the closing one.
        const auto owed = static_cast<std::size_t>(6 - i);
        // Truncation keeps all seven slashes by overwriting the tail with the slashes still owed.
        // With maxLen 10 and a first part "AAAA": out is "/AAAA" (5), and 5 + 6 > 10. It is padded
        // to 10 with slashes, and slashes fill from position 4, giving "/AAA//////".
        if (out.size() + owed > static_cast<std::size_t>(maxLen)) {
            out.resize(static_cast<std::size_t>(maxLen), '/');
            const std::size_t from = out.size() > owed ? out.size() - owed : 0;
            std::fill(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), '/');
            cpath = out;
            npath = maxLen;
            return;
        }
    }
    out += '/';
    npath = static_cast<std::int32_t>(out.size());
    cpath = std::move(out);
}

// Returns the length ZPATH builds before any truncation: seven slashes plus each part without
// leading or trailing blanks.
std::int64_t pathnameLength(const std::array<std::string_view, 6> &parts) {
    std::int64_t length = 7;
    for (std::string_view part : parts) {
        part = trimRight(part);
        const auto first = part.find_first_not_of(' ');
        if (first != std::string_view::npos)
            length += static_cast<std::int64_t>(part.size() - first);
    }
    return length;
}

void ZGPNP(std::string_view cline, std::string &ca, std::string &cb, std::string &cc,
           std::string &cd, std::string &ce, std::string &cf, std::int32_t *nparts) {
    std::string *parts[6] = {&ca, &cb, &cc, &cd, &ce, &cf};
    std::int32_t incoming[6];
    for (int i = 0; i < 6; ++i) {
        // Each count starts at -1, meaning the part was not named. A part passed in as -2 is
        // skipped even when the line names it.
        incoming[i] = nparts[i];
        nparts[i] = -1;
    }
    std::int32_t count = 0;
    std::string keys;
    std::vector<std::int32_t> begins, ends, lengths;
    gen::PARSEQ(std::string(cline), 12, count, keys, begins, ends, lengths);
    bool any = false;
    // A key named twice keeps its last value, and keys outside A to F are ignored.
    for (std::int32_t k = 0; k < count; ++k) {
        const char key = keys[static_cast<std::size_t>(k)];
        if (key < 'A' || key > 'F')
            continue;
        const int i = key - 'A';
        if (incoming[i] == -2)
            continue;
        std::string value;
        const auto len = lengths[static_cast<std::size_t>(k)];
        if (len > 0)
            value.assign(
                cline.substr(static_cast<std::size_t>(begins[static_cast<std::size_t>(k)] - 1),
                             static_cast<std::size_t>(len)));
        // A value is cut to 64 characters before trailing blanks are trimmed, so the count never
        // exceeds 64.
        if (value.size() > 64)
            value.resize(64);
        *parts[i] = std::string(trimRight(value));
        nparts[i] = static_cast<std::int32_t>(parts[i]->size());
        any = true;
    }
    // -10 in the first count means the line set no part at all.
    if (!any)
        nparts[0] = -10;
}

} // namespace qor::kst
