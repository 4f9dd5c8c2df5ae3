// The basin model's index of element names.
#include "tal/basin/ElementNames.h"

#include "tal/basin/HydrologicElement.h"

namespace tal {

ElementNames::~ElementNames() { clear(); }

std::string ElementNames::key(const std::string &name) {
    std::string folded = name;
    for (char &c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

HydrologicElement *ElementNames::find(const std::string &name) const {
    const auto found = byKey_.find(key(name));
    return found == byKey_.end() ? nullptr : found->second;
}

void ElementNames::add(HydrologicElement *element) {
    element->setNameIndex(this);
    // An element joins at the end of the basin: one already holding the key comes first.
    if (!byKey_.emplace(key(element->name()), element).second)
        shared_ = true;
}

void ElementNames::remove(HydrologicElement *element) {
    element->setNameIndex(nullptr);
    const std::string k = key(element->name());
    const auto found = byKey_.find(k);
    if (found == byKey_.end() || found->second != element)
        return;
    byKey_.erase(found);
    if (shared_)
        settle(k);
}

void ElementNames::clear() {
    for (const auto &[k, element] : byKey_)
        element->setNameIndex(nullptr);
    byKey_.clear();
    // Elements that shared a key with another are not in the map: let go of them too.
    if (shared_)
        for (const auto &element : elements_)
            element->setNameIndex(nullptr);
    shared_ = false;
}

void ElementNames::elementRenamed(Element &element, const std::string &oldName) {
    auto *renamed = static_cast<HydrologicElement *>(&element);
    const std::string oldKey = key(oldName), newKey = key(element.name());
    if (oldKey == newKey)
        return;
    const auto found = byKey_.find(oldKey);
    if (found != byKey_.end() && found->second == renamed) {
        byKey_.erase(found);
        if (shared_)
            settle(oldKey);
    }
    if (!byKey_.emplace(newKey, renamed).second) {
        shared_ = true;
        settle(newKey);
    }
}

void ElementNames::settle(const std::string &k) {
    for (const auto &element : elements_) {
        if (element->nameIndex() == this && key(element->name()) == k) {
            byKey_[k] = element.get();
            return;
        }
    }
    byKey_.erase(k);
}

} // namespace tal
