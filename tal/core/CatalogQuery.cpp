// The catalogue query of the data manager: pathnames of a record's file that match parts.
#include "tal/core/QorDataManager.h"

#include "QorLib42/KST/KstCatalog.h"
#include "platform/text/Text.h"
#include "tal/core/Messages.h"

#include <cctype>

namespace tal {

namespace {

// A typed part must stay one value of one key: a blank, comma or "=" would let it start
// further fields (other parts, a text filter "S=", last-write or program conditions).
bool isSafeCataloguePart(const std::string &part) {
    for (char c : part) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || c == ' ' || c == ',' || c == '=')
            return false;
    }
    return true;
}

} // namespace

int normaliseCataloguePart(std::string &part) {
    part = plat::text::strip(part, ' ');
    if (part.empty())
        return 0;
    if (part == "*") {
        part.clear();
        return 0;
    }
    part = plat::text::upper(part);
    if (part.front() == '*')
        part.front() = '@';
    if (part.back() == '*')
        part.back() = '@';
    return static_cast<int>(part.size());
}

std::vector<std::string> QorDataManager::catalogue(const std::string &a, const std::string &b,
                                                   const std::string &c, const std::string &d,
                                                   const std::string &e, const std::string &f) {
    std::vector<std::string> list;
    KstFileEntry *entry = ensureOpenFile();
    if (!entry || !entry->isOpen) {
        postMessage("QorDataManager:  KST file not opened!", kSeverityError, kMessageNotice);
        return list;
    }
    const std::string *parts[6] = {&a, &b, &c, &d, &e, &f};
    std::string selection;
    for (int i = 0; i < 6; ++i) {
        std::string part = *parts[i];
        if (part.empty() || part == "*")
            continue;
        if (normaliseCataloguePart(part) <= 0)
            continue;
        if (!isSafeCataloguePart(part)) {
            postMessage1("Pathname part may not contain blanks, commas or \"=\": %s", part,
                         kSeverityError, kMessageNotice);
            return list;
        }
        selection += ' ';
        selection += static_cast<char>('A' + i);
        selection += '=';
        selection += part;
    }
    selection += "  ";

    std::int32_t count = 0, unit = 0;
    qor::kst::makekstcatalog(entry->fileName, entry->fileTable.data(), selection, count, unit);
    if (unit == 0)
        return list;
    if (count > 0) {
        std::int32_t position = 0, number = 0;
        for (;;) {
            std::string tag, path;
            std::int32_t length = 0;
            bool end = false;
            qor::kst::ZRDPAT(unit, position, number, tag, path, length, end);
            if (end)
                break;
            // A pathname is never longer than the store allows.
            const auto kept = std::min<std::size_t>(
                static_cast<std::size_t>(std::max(length, 0)),
                std::min(path.size(), static_cast<std::size_t>(kMaxPathnameLength)));
            list.push_back(path.substr(0, kept));
        }
    }
    qor::kst::closekstcatalog(unit);
    return list;
}

} // namespace tal
