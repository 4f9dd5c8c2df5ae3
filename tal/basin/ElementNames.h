// The basin model's elements by name, found in constant time whatever the size of the basin.
#pragma once

#include "tal/basin/Element.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tal {

class HydrologicElement;

// Element names compare without regard to case (ASCII letters only, as the store's pathname
// parts do): the index is keyed by the name in lower case. Every element of the basin is
// added when it joins the basin and removed before it leaves; renames reach the index through
// the element itself, whoever renames it. Two elements whose names differ only in case cannot
// normally both be in a basin; should it happen, the first in basin order is the one found,
// as a walk of the list would find it.
class ElementNames : public ElementNameIndex {
public:
    // elements: the basin's list, in basin order; it outlives the index.
    explicit ElementNames(const std::vector<std::unique_ptr<HydrologicElement>> &elements)
        : elements_(elements) {}
    ElementNames(const ElementNames &) = delete;
    ElementNames &operator=(const ElementNames &) = delete;
    ~ElementNames();

    static std::string key(const std::string &name);

    HydrologicElement *find(const std::string &name) const;
    void add(HydrologicElement *element);
    void remove(HydrologicElement *element);
    // Forgets every element (the basin is letting go of all of them).
    void clear();
    void elementRenamed(Element &element, const std::string &oldName) override;

private:
    // The first element in basin order whose name has the key holds the key.
    void settle(const std::string &key);

    const std::vector<std::unique_ptr<HydrologicElement>> &elements_;
    std::unordered_map<std::string, HydrologicElement *> byKey_;
    bool shared_ = false; // two elements have had the same key: a removal looks for another
};

} // namespace tal
