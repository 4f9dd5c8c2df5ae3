// The catalogue query of the data manager: pathnames of a record's file that match parts.
#include "tal/core/QorDataManager.h"

#include "QorLib42/mixed/EntryCatalog.h"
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

    std::string name = entry->fileName;
    std::int32_t count = 0, unit = 0;
    makekstcatalog_(name.c_str(), entry->fileTable.data(), selection.c_str(), &count, &unit,
                    static_cast<std::int32_t>(name.size()),
                    static_cast<std::int32_t>(selection.size()));
    if (unit == 0)
        return list;
    if (count > 0) {
        std::int32_t position = 0, number = 0;
        std::string tag(8, ' ');
        std::string path(static_cast<std::size_t>(kMaxPathnameLength), ' ');
        for (;;) {
            std::int32_t length = 0, status = 0;
            zrdpat_(&unit, &position, &number, tag.data(), path.data(), &length, &status, 8,
                    static_cast<std::int32_t>(path.size()));
            if (status != 0)
                break;
            list.push_back(path.substr(
                0, std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)),
                                         path.size())));
        }
    }
    closekstcatalog_(&unit);
    return list;
}

} // namespace tal
